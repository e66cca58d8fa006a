#include "servers/GaleraCluster.h"

#include <filesystem>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace serverkit {
namespace {

constexpr const char* kProvider = "/usr/lib/galera/libgalera_smm.so";

// The value of `variable` in the client's "Variable_name\tValue" rows, empty when absent.
std::string ValueOf(const std::string& rows, const std::string& variable)
{
    std::istringstream in(rows);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, variable.size() + 1, variable + "\t") == 0)
            return line.substr(variable.size() + 1);
    }
    return "";
}

} // namespace

std::string WhyGaleraCannotRun()
{
    if (!FindProgram("mariadbd"))
        return "mariadbd is not installed (Debian package mariadb-server)";
    if (!std::filesystem::exists(kProvider))
        return "galera-4 is not installed (Debian package galera-4)";
    if (!FindProgram("rsync"))
        return "rsync is not installed (Debian package rsync)";
    return "";
}

GaleraCluster::GaleraCluster(const std::string& folder, const std::vector<std::string>& serverOptions)
    : folder_(folder),
      serverOptions_(serverOptions)
{
    if (const std::string missing = WhyGaleraCannotRun(); !missing.empty())
        throw std::runtime_error(missing);
    std::set<int> taken;
    const auto freePort = [&taken] {
        int port = 0;
        do
            port = FreeLoopbackPort();
        while (!taken.insert(port).second);
        return port;
    };
    for (int i = 0; i < kNodes; ++i) {
        groupPorts_[i] = freePort();
        incrementalPorts_[i] = freePort();
        transferPorts_[i] = freePort();
    }
    const std::string owner = RunningAsRoot() ? "mysql" : "";
    std::vector<std::string> bootstrap = NodeOptions(0);
    bootstrap.push_back("--wsrep-new-cluster");
    nodes_[0] = std::make_unique<MariaDbServer>(folder_ + "/node0", bootstrap, MariaDbFolder{true, owner});
    nodes_[0]->SetServerOptions(NodeOptions(0)); // started again, it joins the others
    WaitUntilSynced();
    // One at a time: a donor serves one state transfer at once.
    for (int i = 1; i < kNodes; ++i) {
        nodes_[i] = std::make_unique<MariaDbServer>(
            folder_ + "/node" + std::to_string(i), NodeOptions(i), MariaDbFolder{false, owner});
        WaitUntilSynced();
    }
}

GaleraCluster::~GaleraCluster()
{
    // The data go with the folder, so nothing is gained by a clean shutdown.
    for (auto& node : nodes_) {
        if (node)
            node->Kill();
    }
}

std::vector<std::string> GaleraCluster::NodeOptions(int index) const
{
    std::string members;
    for (int port : groupPorts_)
        members += (members.empty() ? "" : ",") + std::string("127.0.0.1:") + std::to_string(port);
    const std::string group = "127.0.0.1:" + std::to_string(groupPorts_[index]);
    std::vector<std::string> options{"--wsrep-on=ON", std::string("--wsrep-provider=") + kProvider,
        "--wsrep-cluster-name=tallywick", "--wsrep-cluster-address=gcomm://" + members,
        "--wsrep-node-name=node" + std::to_string(index), "--wsrep-node-address=" + group,
        "--wsrep-provider-options=gmcast.listen_addr=tcp://" + group
            + ";ist.recv_addr=127.0.0.1:" + std::to_string(incrementalPorts_[index]) + ";gcache.size=32M",
        "--wsrep-sst-method=rsync", "--wsrep-sst-receive-address=127.0.0.1:" + std::to_string(transferPorts_[index]),
        "--binlog-format=ROW", "--default-storage-engine=InnoDB", "--innodb-autoinc-lock-mode=2"};
    options.insert(options.end(), serverOptions_.begin(), serverOptions_.end());
    return options;
}

void GaleraCluster::StopNode(int index)
{
    nodes_.at(index)->Stop();
}

void GaleraCluster::KillNode(int index)
{
    nodes_.at(index)->Kill();
}

void GaleraCluster::StartNode(int index)
{
    nodes_.at(index)->Start();
    WaitUntilSynced();
}

std::string GaleraCluster::Status(int index, const std::string& variable)
{
    MariaDbServer& node = *nodes_.at(index);
    if (!node.Running())
        return "";
    try {
        return ValueOf(node.Execute("SHOW GLOBAL STATUS LIKE " + MariaDbServer::Quoted(variable) + ";\n"), variable);
    } catch (const std::runtime_error&) {
        return ""; // not taking connections yet
    }
}

void GaleraCluster::WaitUntilSynced(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string seen;
    for (;;) {
        int running = 0;
        for (const auto& node : nodes_)
            running += node && node->Running() ? 1 : 0;
        bool synced = true;
        seen.clear();
        for (int i = 0; i < kNodes; ++i) {
            if (!nodes_[i] || !nodes_[i]->Running())
                continue;
            const std::string state = Status(i, "wsrep_local_state_comment");
            const std::string size = Status(i, "wsrep_cluster_size");
            seen += " node" + std::to_string(i) + ": " + (state.empty() ? "?" : state) + ", cluster of "
                + (size.empty() ? "?" : size) + ";";
            synced = synced && state == "Synced" && size == std::to_string(running);
        }
        if (synced)
            return;
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("the Galera cluster did not settle:" + seen);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

} // namespace serverkit
