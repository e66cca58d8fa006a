/*
 * Builds a three-node Galera cluster of MariaDbServer instances on loopback. The constructor
 * checks prerequisites and reserves each node's group, incremental and transfer ports. It then
 * starts the nodes in index order and waits after each one until every running node reports
 * Synced, so that a joiner only joins a settled cluster. NodeOptions turns the reserved ports into
 * each node's mariadbd options. WaitUntilSynced polls Status on the running nodes.
 */
#include "servers/GaleraCluster.h"

#include <filesystem>
#include <stdexcept>
#include <thread>

namespace serverkit {
namespace {

// Looks in two fixed places for the provider library; the first one found wins, and nothing means
// Galera is missing.
std::optional<std::string> GaleraLibrary()
{
    for (const char* path : {"/usr/lib/galera/libgalera_smm.so", "/usr/lib/libgalera_smm.so"})
        if (std::filesystem::exists(path))
            return path;
    return std::nullopt;
}

// Lets the rsync daemon, which drops to "nobody", pass through the folders that hold a
// joiner's data (a test's temporary folder is closed to everyone but its owner). Only
// folders inside the system's temporary folder are opened.
void OpenForNobody(const std::filesystem::path& folder)
{
    const std::filesystem::path temporary = std::filesystem::canonical(std::filesystem::temp_directory_path());
    const std::filesystem::path path = std::filesystem::canonical(folder);
    // Does nothing unless running as root, and nothing for folders outside the temporary folder;
    // the trailing slash keeps /tmp2 from matching /tmp.
    if (!RunningAsRoot() || path.string().rfind(temporary.string() + "/", 0) != 0)
        return;
    // Adds execute-for-others on the folder and each parent below the temporary folder:
    // /tmp/t1/cluster/node1 opens node1, cluster and t1.
    for (std::filesystem::path at = path; at != temporary; at = at.parent_path())
        std::filesystem::permissions(at, std::filesystem::perms::others_exec, std::filesystem::perm_options::add);
}

} // namespace

// Checked in order, so only the first missing piece is reported.
std::string WhyGaleraCannotRun()
{
    if (!FindProgram("mariadbd"))
        return "mariadbd is not installed (Debian package mariadb-server)";
    if (!GaleraLibrary())
        return "the Galera library is not installed (Debian package galera-4)";
    if (!FindProgram("rsync"))
        return "rsync is not installed (Debian package rsync)";
    return "";
}

GaleraCluster::GaleraCluster(const std::string& folder, const std::vector<std::string>& serverOptions)
    : folder_(folder),
      serverOptions_(serverOptions)
{
    if (const std::string why = WhyGaleraCannotRun(); !why.empty())
        throw std::runtime_error(why);
    std::filesystem::create_directories(folder_);
    // All ports are reserved before any node starts, because every node's options name the other
    // nodes' group ports.
    for (int i = 0; i < kNodes; ++i) {
        groupPorts_[i] = FreeLoopbackPort();
        incrementalPorts_[i] = FreeLoopbackPort();
        transferPorts_[i] = FreeLoopbackPort();
    }
    OpenForNobody(folder_);
    for (int i = 0; i < kNodes; ++i) {
        const std::string node = folder_ + "/node" + std::to_string(i);
        MariaDbFolder how;
        // Only node 0 installs a data folder; the joiners start empty, owned by nobody, and
        // receive their data by rsync state transfer.
        if (i > 0)
            how = {false, "nobody"};
        nodes_[i] = std::make_unique<MariaDbServer>(node, NodeOptions(i), how);
        OpenForNobody(node);
        // With nodes 0 and 1 created, nodes_[2] is still null, so the expected cluster size is
        // two, then three after the last node.
        WaitUntilSynced();
    }
}

GaleraCluster::~GaleraCluster()
{
    // The joiners first, so that none waits for a cluster that went.
    for (int i = kNodes - 1; i >= 0; --i)
        nodes_[i].reset();
}

std::vector<std::string> GaleraCluster::NodeOptions(int index) const
{
    std::string peers;
    for (int i = 0; i < kNodes; ++i)
        if (i != index)
            peers += (peers.empty() ? "" : ",") + std::string("127.0.0.1:") + std::to_string(groupPorts_[i]);
    const std::string group = std::to_string(groupPorts_[index]);
    std::vector<std::string> options{"--wsrep-on=ON", "--wsrep-provider=" + *GaleraLibrary(),
        "--wsrep-cluster-name=tallywick", "--wsrep-node-name=node" + std::to_string(index),
        "--wsrep-node-address=127.0.0.1",
        "--wsrep-provider-options=base_port=" + group + ";gmcast.listen_addr=tcp://127.0.0.1:" + group
            + ";ist.recv_addr=127.0.0.1:" + std::to_string(incrementalPorts_[index]) + ";gcache.size=32M",
        "--wsrep-sst-method=rsync", "--wsrep-sst-receive-address=127.0.0.1:" + std::to_string(transferPorts_[index]),
        "--binlog-format=ROW", "--default-storage-engine=InnoDB", "--innodb-autoinc-lock-mode=2",
        // Node 0 begins the cluster; the others find it.
        index == 0 ? "--wsrep-cluster-address=gcomm://" : "--wsrep-cluster-address=gcomm://" + peers};
    if (index == 0)
        options.push_back("--wsrep-new-cluster");
    options.insert(options.end(), serverOptions_.begin(), serverOptions_.end());
    return options;
}

std::string GaleraCluster::Status(int index, const std::string& variable)
{
    MariaDbServer& node = *nodes_.at(index);
    if (!node.Running())
        return "";
    const std::string output = node.Execute("SHOW STATUS LIKE " + MariaDbServer::Quoted(variable) + ";\n");
    // A header line, then "name<TAB>value".
    const std::size_t tab = output.rfind('\t');
    if (tab == std::string::npos)
        return "";
    std::string value = output.substr(tab + 1);
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
        value.pop_back();
    return value;
}

void GaleraCluster::WaitUntilSynced(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int running = 0;
        for (const auto& node : nodes_)
            running += node && node->Running() ? 1 : 0;
        std::string seen;
        bool synced = true;
        for (int i = 0; i < kNodes; ++i) {
            if (!nodes_[i] || !nodes_[i]->Running())
                continue;
            std::string state, size;
            // The client fails while a joiner cannot answer yet; the state then stays empty and
            // this round counts as not synced.
            try {
                state = Status(i, "wsrep_local_state_comment");
                size = Status(i, "wsrep_cluster_size");
            } catch (const std::runtime_error&) {
                // Still receiving its data.
            }
            seen += "node" + std::to_string(i) + ": " + state + " in " + size + "; ";
            synced = synced && state == "Synced" && size == std::to_string(running);
        }
        if (synced)
            return;
        // The deadline is checked only after a full round, so at least one check runs, and the
        // error lists what each node last said.
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("the Galera cluster did not sync: " + seen);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

} // namespace serverkit
