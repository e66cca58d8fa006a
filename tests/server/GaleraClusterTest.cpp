// The counter on a three-node Galera cluster of the test's own, as a site that outgrows one
// database server runs it: three PHP servers, each writing to its own node, count the same
// site. And the cluster itself: a node killed rejoins and brings back what it missed.

#include "server/ServerStack.h"

#include "net/Requests.h"

#include "servers/CounterSite.h"
#include "servers/GaleraCluster.h"
#include "servers/ServerProcesses.h"
#include "site/ServerSettings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using serverkit::GaleraCluster;

constexpr const char* kSite = "www.example.com";
const std::string kPageUrl = std::string("http://") + kSite + "/index.php";

// The cluster, and in front of each node a copy of the site on php -S whose config.php names
// that node. Started once for the suite: the cluster takes seconds.
struct GaleraSite {
    TempDir root;
    std::optional<GaleraCluster> cluster;
    std::array<std::optional<serverkit::PhpServer>, GaleraCluster::kNodes> web;

    explicit GaleraSite(const std::string& php)
    {
        const auto start = std::chrono::steady_clock::now();
        // Causal reads: a node first applies what the others committed before, so views sent one
        // after another through different nodes never race for the same rows.
        cluster.emplace(root.File("cluster"), std::vector<std::string>{"--wsrep-sync-wait=15"});
        std::cerr << "The Galera cluster of three took "
                  << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() << " s to start\n";
        // Accounts and databases reach every node through the cluster.
        cluster->Node(0).Execute("CREATE DATABASE counter;\nCREATE USER 'counter'@'127.0.0.1' IDENTIFIED BY 'pw';\n"
                                 "GRANT ALL ON counter.* TO 'counter'@'127.0.0.1';\n");
        for (int i = 0; i < GaleraCluster::kNodes; ++i) {
            const std::string site = root.File("site" + std::to_string(i));
            serverkit::InstallScripts(std::string(TALLYWICK_SERVER_SCRIPTS) + "/counter", site + "/counter",
                ServerSettings{"", cluster->Host(i), "counter", "counter", "pw"});
            WriteWholeFile(site + "/index.php", "<p>Home</p>\n");
            web[i].emplace(php, site, root.File("php" + std::to_string(i) + ".log"), 2,
                std::vector<std::string>{"opcache.enable=0"});
            serverkit::PreparePages(TestHttpClient(), CounterUrl(i), site, {site + "/counter"});
        }
    }

    std::string CounterUrl(int node) const { return web[node]->Url() + "/counter"; }

    // What each node's counter says of the views that wait in its spool and of any it lost.
    std::string Failures()
    {
        std::string text;
        for (int i = 0; i < GaleraCluster::kNodes; ++i)
            text += "node " + std::to_string(i) + ": " + Ask(i, "6") + "\n";
        return text;
    }

    std::string Ask(int node, const std::string& action)
    {
        return net::PostForm(
            TestHttpClient(), net::FormProfile::UserServer, CounterUrl(node), "actions.php", {{"action", action}});
    }

    // A view of the site's home page through the PHP server in front of `node`.
    int View(int node)
    {
        return serverkit::Visit(web[node]->Port(), "/index.php",
            {{"Host", kSite}, {"User-Agent", "Mozilla/5.0 (X11; Linux x86_64; rv:128.0) Gecko/20100101 Firefox/128.0"}})
            .status;
    }

    // The home page's hits as the counter in front of `node` lists them, once they reach
    // `expected` or after half a minute: a node applies what another committed a moment later.
    int HitsSeenBy(int node, int expected)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            // Each web server keeps the views it took in a spool of its own until its next view
            // or request: a request to every counter writes them all to the cluster.
            for (int i = 0; i < GaleraCluster::kNodes; ++i)
                Ask(i, "1");
            const auto pages = PageHitsAt(CounterUrl(node));
            const int hits = pages.count(kPageUrl) ? pages.at(kPageUrl) : 0;
            if (hits >= expected || std::chrono::steady_clock::now() > deadline)
                return hits;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
};

class GaleraCounter : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const std::optional<std::string> php = serverkit::FindProgram("php");
        if (!php) {
            skipReason_ = "php is not installed (Debian package php-cli): the counter cannot run";
            return;
        }
        skipReason_ = serverkit::WhyGaleraCannotRun();
        if (!skipReason_.empty())
            return;
        if (!serverkit::PhpHasExtension(*php, "pdo_mysql"))
            throw std::runtime_error("php lacks pdo_mysql (Debian package php-mysql)");
        site_ = std::make_unique<GaleraSite>(*php);
    }
    static void TearDownTestSuite() { site_.reset(); }

    void SetUp() override
    {
        if (!site_)
            GTEST_SKIP() << skipReason_;
    }

    static inline std::string skipReason_;
    static inline std::unique_ptr<GaleraSite> site_;
};

TEST_F(GaleraCounter, ViewsThroughEveryNodeAreCountedOnEveryNode)
{
    // One after another: the counter of today turns concurrent conflicts into lost views.
    constexpr int kRounds = 10;
    for (int round = 0; round < kRounds; ++round)
        for (int node = 0; node < GaleraCluster::kNodes; ++node)
            ASSERT_EQ(site_->View(node), 200);
    for (int node = 0; node < GaleraCluster::kNodes; ++node)
        EXPECT_EQ(site_->HitsSeenBy(node, kRounds * GaleraCluster::kNodes), kRounds * GaleraCluster::kNodes)
            << "through node " << node << "\n"
            << site_->Failures();
}

TEST_F(GaleraCounter, AKilledNodeRejoinsWithWhatItMissed)
{
    const int before = site_->HitsSeenBy(0, 0);
    site_->cluster->KillNode(2);
    // The others wait on it until they give it up; then they go on as two.
    site_->cluster->WaitUntilSynced();
    EXPECT_EQ(site_->cluster->Status(0, "wsrep_cluster_size"), "2");
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(site_->View(0), 200);
        ASSERT_EQ(site_->View(1), 200);
    }
    EXPECT_EQ(site_->HitsSeenBy(1, before + 10), before + 10);

    const auto start = std::chrono::steady_clock::now();
    site_->cluster->StartNode(2);
    std::cerr << "The killed node rejoined in "
              << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() << " s\n";
    EXPECT_EQ(site_->cluster->Status(2, "wsrep_cluster_size"), "3");
    EXPECT_EQ(site_->HitsSeenBy(2, before + 10), before + 10);
    ASSERT_EQ(site_->View(2), 200);
    EXPECT_EQ(site_->HitsSeenBy(0, before + 11), before + 11);
}

} // namespace
