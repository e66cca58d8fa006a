// The counter on a three-node MariaDB Galera cluster of the test's own, as a site that
// outgrew one database server runs it: three web servers, each writing to its own node.
// Every view counts, and the hours add up to the pages.

#include "net/HttpClient.h"
#include "net/Requests.h"
#include "servers/CounterSite.h"
#include "servers/GaleraCluster.h"
#include "servers/ServerProcesses.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <optional>
#include <thread>

namespace {

// Sent as the User-Agent header of every visit below, together with a fixed Host and Referer.
constexpr const char* kBrowser = "Mozilla/5.0 (X11; Linux x86_64; rv:115.0) Gecko/20100101 Firefox/115.0";
// A visit's index modulo the size of this list picks its page: index 0 gets /index.php, 1 gets
// /shop.php, 2 gets /blog.php, 3 gets /index.php again, and so on.
const std::vector<std::string> kPages = {"/index.php", "/shop.php", "/blog.php"};

// One web server with the counter, writing to one node.
struct Site {
    // Document root of this web server: the counter scripts go under folder + "/counter", the
    // pages at its top and the PHP log at folder + "/php.log".
    std::string folder;
    // Empty until the test has filled the folder and emplaces the server; CounterUrl dereferences
    // it, so it may only be called after that.
    std::optional<serverkit::PhpServer> web;
    std::string CounterUrl() const { return web->Url() + "/counter"; }
};

// Posts the fields to actions.php under the site's counter URL and returns the raw answer text.
// The one static client serves every call in the test, and all of those calls come from the test
// thread after the visitors have joined.
std::string Action(const Site& site, const net::Form& fields)
{
    static net::HttpClient client([] {});
    return net::PostForm(client, net::FormProfile::UserServer, site.CounterUrl(), "actions.php", fields);
}

// The values of every record of an answer, in order.
std::vector<std::vector<std::string>> Records(const std::string& answer)
{
    // The answer is a run of records, each ended by '^', followed by "OK". Each record loses its
    // first and last character, and its values are split on the three characters quote, comma,
    // quote. Example: the answer "a","b"^OK gives the record a","b and the values a and b, and
    // parsing stops at the "OK" after that record.
    std::vector<std::vector<std::string>> records;
    std::size_t start = 0;
    while (start < answer.size() && answer.compare(start, 2, "OK") != 0) {
        const std::size_t end = answer.find('^', start);
        const std::string record = answer.substr(start + 1, end - start - 2);
        std::vector<std::string> values;
        // The comparison is <= rather than <, so an empty record still gives one empty value, and
        // a separator at the very end gives an empty last value.
        for (std::size_t at = 0; at <= record.size();) {
            const std::size_t next = std::min(record.find("\",\"", at), record.size());
            values.push_back(record.substr(at, next - at));
            at = next + 3;
        }
        records.push_back(values);
        start = end + 1;
    }
    return records;
}

// Asks action 5 for the hour records of the given page codes and adds up the second value of each
// record.
long HoursSum(const Site& site, const std::string& codes)
{
    // Rounds the clock down to a whole hour and adds one hour, so the current hour falls inside
    // the window. Example: 7,300 s becomes 7,200 and then 10,800, and the request asks from 10,800
    // − 172,800.
    const long to = static_cast<long>(std::time(nullptr)) / 3600 * 3600 + 3600;
    const std::string answer = Action(site,
        {{"action", "5"}, {"pagecods", codes}, {"fromhour", std::to_string(to - 48 * 3600)},
            {"tohour", std::to_string(to)}});
    // This is only an EXPECT because the function returns a value: a refused answer still yields a
    // sum built from whatever records parse.
    EXPECT_NE(answer.find("OK"), std::string::npos) << answer;
    long sum = 0;
    for (const auto& record : Records(answer))
        sum += std::atol(record.at(1).c_str());
    return sum;
}

TEST(GaleraSpool, ViewsMadeOnEveryNodeAllCountAndTheHoursAddUpToThePages)
{
    // A machine without php or without Galera skips the test. With php present, a missing
    // pdo_mysql counts as a failure.
    const std::optional<std::string> php = serverkit::FindProgram("php");
    if (!php)
        GTEST_SKIP() << "php is not installed (Debian package php-cli): the server scripts cannot run";
    if (const std::string why = serverkit::WhyGaleraCannotRun(); !why.empty())
        GTEST_SKIP() << why;
    ASSERT_TRUE(serverkit::PhpHasExtension(*php, "pdo_mysql")) << "php lacks pdo_mysql (Debian package php-mysql)";

    TempDir root;
    serverkit::GaleraCluster cluster(root.File("galera"));
    // The database and the user are created on node 0 only. The sites on the other nodes depend on
    // the cluster carrying them over.
    cluster.Node(0).Execute("CREATE DATABASE counter;\nCREATE USER 'tallywick'@'127.0.0.1' IDENTIFIED BY 'secret';\n"
                            "GRANT ALL ON counter.* TO 'tallywick'@'127.0.0.1';\n");

    // One site per node: site i's scripts are configured with cluster.Host(i), so each web server
    // writes to its own node.
    std::vector<Site> sites(serverkit::GaleraCluster::kNodes);
    for (int i = 0; i < serverkit::GaleraCluster::kNodes; ++i) {
        Site& site = sites[i];
        site.folder = root.File("site" + std::to_string(i));
        serverkit::InstallScripts(std::string(TALLYWICK_SERVER_SCRIPTS) + "/counter", site.folder + "/counter",
            ServerSettings{"", cluster.Host(i), "counter", "tallywick", "secret"});
        for (const std::string& page : kPages)
            WriteWholeFile(site.folder + page, "<html><body><p>" + page + "</p></body></html>\n");
        site.web.emplace(*php, site.folder, site.folder + "/php.log", 4);
        net::HttpClient client([] {});
        // Each site's preparation must report exactly one page per entry of kPages.
        ASSERT_EQ(
            serverkit::PreparePages(client, site.CounterUrl(), site.folder, {site.folder + "/counter"}), kPages.size());
    }

    // 6,000 views of three pages: two thousand through each web server, four visitors each;
    // /index.php and /shop.php get 667 of each two thousand, /blog.php 666.
    constexpr int kViewsEach = 2000;
    // Counts visits from all threads whose status was anything but 200.
    std::atomic<int> failed = 0;
    std::vector<std::thread> visitors;
    for (const Site& site : sites) {
        // A per-site counter that hands out the view indices 0 to 1999 to that site's four
        // threads. Fetch-and-increment gives each index to exactly one thread. It is held through
        // shared_ptr because the lambdas outlive this loop iteration.
        auto next = std::make_shared<std::atomic<int>>(0);
        for (int v = 0; v < 4; ++v) {
            // Capturing site by reference is sound here because sites is never resized and every
            // thread is joined before sites goes away.
            visitors.emplace_back([&site, next, &failed] {
                // A thread stops once its fetched index reaches kViewsEach. The counter ends above
                // 2000 by however many threads fetched past the end.
                for (int i = (*next)++; i < kViewsEach; i = (*next)++) {
                    // All sites name their pages by one host, as behind one address.
                    const serverkit::HttpReply reply = serverkit::Visit(site.web->Port(), kPages[i % kPages.size()],
                        {{"Host", "galera.example"}, {"User-Agent", kBrowser},
                            {"Referer", "https://www.google.com/search?q=cluster"}});
                    if (reply.status != 200)
                        ++failed;
                }
            });
        }
    }
    // Every visit must be finished before the spools are written and the counts read.
    for (std::thread& visitor : visitors)
        visitor.join();
    EXPECT_EQ(failed, 0);

    // Each web server's program request writes what waits in its spool.
    for (const Site& site : sites)
        EXPECT_EQ(Action(site, {{"action", "1"}}), "OK");
    // Each site must report all 6,000 views, not only its own 2,000, because every node sees what
    // the other nodes wrote.
    for (const Site& site : sites) {
        const auto pages = Records(Action(site, {{"action", "3"}}));
        ASSERT_EQ(pages.size(), kPages.size());
        long total = 0;
        for (const auto& page : pages) {
            // Keeps the part from the last slash, so a value ending in /shop.php compares as
            // "/shop.php".
            const std::string path = page.at(1).substr(page.at(1).rfind('/'));
            // 2000 / 3 is 666, plus one for /index.php and /shop.php. Across three sites that is 3
            // × 667 = 2001 views for those two pages and 3 × 666 = 1998 for /blog.php.
            const long views = kViewsEach / 3 + (path == "/index.php" || path == "/shop.php" ? 1 : 0);
            EXPECT_EQ(page.at(2), std::to_string(3 * views)) << page.at(1);
            // The hour records of a page's code, summed over the 48-hour window, must equal that
            // page's total.
            EXPECT_EQ(HoursSum(site, page.at(0)), std::atol(page.at(2).c_str())) << page.at(1);
            total += std::atol(page.at(2).c_str());
        }
        EXPECT_EQ(total, 3 * kViewsEach);
        // "all" asks for the hours of every page at once, so the sum must match the 6,000 total.
        EXPECT_EQ(HoursSum(site, "all"), total);
    }
    for (const Site& site : sites) {
        // The logs are read only after every request has finished. Any fatal error, warning or
        // notice fails the test.
        const std::string log = serverkit::ReadLog(site.folder + "/php.log");
        for (const char* complaint : {"PHP Fatal", "PHP Warning", "PHP Notice"})
            EXPECT_EQ(log.find(complaint), std::string::npos) << log;
    }
}

} // namespace
