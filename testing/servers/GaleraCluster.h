#pragma once

// A MariaDB Galera cluster of three nodes on loopback, as a site that outgrows one database
// server runs it: node 0 installs a fresh data folder and starts the cluster, nodes 1 and 2
// join it and receive their data by rsync state transfer. Each node is a MariaDbServer in a
// folder of its own under the cluster's folder (node0, node1, node2) with its own client,
// group, incremental and state transfer ports. Everything stops when the cluster goes.
//
// Started by root, the nodes run as root; the joiners' data folders belong to "nobody", as
// whom the joiner's rsync daemon writes them.

#include "servers/ServerProcesses.h"

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace serverkit {

// Why a Galera cluster cannot run here ("... is not installed (Debian package ...)"), or
// empty when it can.
std::string WhyGaleraCannotRun();

class GaleraCluster {
public:
    static constexpr int kNodes = 3;

    // Starts the cluster and waits until every node is synced; `serverOptions` go to every
    // node's mariadbd after the cluster's own. Throws std::runtime_error with the node's log
    // when a node does not come up.
    explicit GaleraCluster(const std::string& folder, const std::vector<std::string>& serverOptions = {});
    ~GaleraCluster();
    GaleraCluster(const GaleraCluster&) = delete;
    GaleraCluster& operator=(const GaleraCluster&) = delete;

    MariaDbServer& Node(int index) { return *nodes_.at(index); }
    // "127.0.0.1:PORT" of a node's client port, as config.php names a host.
    std::string Host(int index) const { return nodes_.at(index)->Host(); }

    // A node's status variable ("wsrep_cluster_size"); empty when the node is not running.
    std::string Status(int index, const std::string& variable);
    // Waits until every running node says Synced and counts all running nodes as the cluster.
    // Throws std::runtime_error with what it saw when `limit` passes.
    void WaitUntilSynced(std::chrono::milliseconds limit = std::chrono::seconds(120));

private:
    std::vector<std::string> NodeOptions(int index) const;

    std::string folder_;
    std::vector<std::string> serverOptions_;
    std::array<int, kNodes> groupPorts_{};
    std::array<int, kNodes> incrementalPorts_{};
    std::array<int, kNodes> transferPorts_{};
    std::array<std::unique_ptr<MariaDbServer>, kNodes> nodes_;
};

} // namespace serverkit
