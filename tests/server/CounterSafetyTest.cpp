// The counter inside a live site: it never holds a page up, counts only what someone sees,
// lets no visitor flood the lists, and never keeps a failure to itself.

#include "server/CounterFixture.h"

#include "servers/ServerProcesses.h"
#include "support/TempDir.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A request with any method, one optional extra header and an optional form body.
serverkit::HttpReply Send(int port, const std::string& method, const std::string& target,
    const serverkit::Header& header = {}, const std::string& body = "")
{
    // The request line uses HTTP/1.0, and the Host header names the loopback address and the given
    // port; kBrowser goes in as User-Agent so the request looks like a browser's.
    std::string request = method + " " + target + " HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port)
        + "\r\nUser-Agent: " + kBrowser + "\r\n";
    // An empty header name stands for no extra header, which is what the default {} gives.
    if (!header.first.empty())
        request += header.first + ": " + header.second + "\r\n";
    // A form body brings its own Content-Type and a Content-Length of its byte count; for example,
    // "name=value" sends 10.
    if (!body.empty())
        request += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(body.size())
            + "\r\n";
    // The bare "\r\n" closes the header block, and the body follows unchanged.
    return serverkit::SendRequest(port, request + "\r\n" + body);
}

using CounterSafety = CounterServer;

TEST_P(CounterSafety, OnlyGetAndPostRequestsThatShowAPageCount)
{
    struct Case {
        const char* method;
        serverkit::Header header;
        const char* body;
        bool counts;
    };
    // Only plain GET and POST count. Other methods do not count, and neither does a prefetch or
    // prerender hint in Purpose, Sec-Purpose or X-Moz, whatever its case and even inside a list. A
    // hint-free Accept header still counts.
    const std::vector<Case> cases = {
        {"GET", {}, "", true},
        {"POST", {}, "name=value", true},
        {"HEAD", {}, "", false},
        {"OPTIONS", {}, "", false},
        {"PUT", {}, "name=value", false},
        {"DELETE", {}, "", false},
        {"GET", {"Purpose", "prefetch"}, "", false},
        {"GET", {"Sec-Purpose", "prefetch;prerender"}, "", false},
        {"POST", {"Sec-Purpose", "Prefetch"}, "name=value", false},
        {"GET", {"X-Moz", "prefetch"}, "", false},
        {"GET", {"Accept", "text/html"}, "", true},
    };
    // This running tally reaches 2 after the first GET and POST, stays at 2 through the eight
    // requests that do not count, and ends at 3 with the Accept case.
    int expected = 0;
    for (const Case& request : cases) {
        // The trace labels each failure, for example "GET Purpose: prefetch", which tells apart
        // the cases that share a method.
        SCOPED_TRACE(std::string(request.method) + " " + request.header.first + ": " + request.header.second);
        EXPECT_EQ(Send(stack->Port(), request.method, "/index.php", request.header, request.body).status, 200);
        expected += request.counts ? 1 : 0;
        // The count is checked after every request, so a failure points at the exact request that
        // moved it.
        EXPECT_EQ(HitsOf("/index.php"), expected);
    }
}

// Each request gets a 200 from /index.php, so a request that does not count must still be served
// the page.
TEST_P(CounterSafety, AViewCountsForTheScriptThatRanOnTheHostAsALinkWritesIt)
{
    struct Case {
        std::string target;
        std::string host; // empty: the site's own
        std::string page;
    };
    const std::string products = stack->PageUrl("/products.php");
    // Path info after the script, query strings, odd characters and a 10000-character tail all
    // fold into the script that ran, and "/" becomes /index.php. A Host header is lowercased and
    // loses a trailing dot and port 80; other ports are kept, and an IPv6 address stays bracketed.
    const std::vector<Case> cases = {
        {"/products.php/spam1", "", products},
        {"/products.php/spam2?q=1", "", products},
        {"/products.php/a,b%5E%22c'd", "", products},
        {"/products.php/" + std::string(10000, 'p'), "", products},
        {"/blog/post.php/", "", stack->PageUrl("/blog/post.php")},
        {"/?from=home", "", stack->PageUrl("/index.php")},
        {"/index.php", "Example.COM.", "http://example.com/index.php"},
        {"/index.php", "example.com:80", "http://example.com/index.php"},
        {"/index.php", "EXAMPLE.com.:8080", "http://example.com:8080/index.php"},
        {"/index.php", "[::1]:80", "http://[::1]/index.php"},
    };
    // The four /products.php cases add up here to 4 views of one page.
    std::map<std::string, int> expected;
    for (const Case& view : cases) {
        EXPECT_EQ(View(view.target, "", kBrowser, view.host).status, 200) << view.target;
        ++expected[view.page];
    }
    std::map<std::string, int> hits;
    // Only the first member of each page's pair, its hit count, takes part in the comparison.
    for (const auto& [url, page] : Pages())
        hits[url] = page.first;
    // The whole maps are compared, so any page made per path-info variant or per Host spelling
    // fails the test as well.
    EXPECT_EQ(hits, expected);
}

TEST_P(CounterSafety, ViewsWaitWhileTheDatabaseHangsAndAllCountOnceItAnswers)
{
    // This view lands before the hang, so together with the loop's own view of /index.php the test
    // expects 2.
    View("/index.php");
    stack->HangDatabase();
    // Every page comes back whole while the database still hangs: none waited for it.
    for (const std::string& page : kSamplePages) {
        const serverkit::HttpReply counted = View(page);
        EXPECT_EQ(counted.status, 200) << page;
        // Each counted page must come back byte for byte like its /plain copy, so the counter
        // added nothing and cut nothing short while the database hung.
        EXPECT_EQ(counted.body, View("/plain" + page).body) << page;
    }
    stack->ResumeDatabase();

    // The check runs first, so the held views are expected to be written by the time it answers
    // and the list is read.
    EXPECT_EQ(Action({{"action", "1"}}), "OK");
    const auto pages = Pages();
    // The page count equals the sample pages, so the /plain views are expected to make no page of
    // their own.
    EXPECT_EQ(pages.size(), kSamplePages.size());
    EXPECT_EQ(HitsOf("/index.php"), 2);
    // A "waiting" of "0" means no held view is left behind.
    EXPECT_EQ(State()["waiting"], "0");
    ExpectHoursAddUpToThePages();
}

TEST_P(CounterSafety, ARequestOfTheProgramToAHungDatabaseFailsBeforeTheProgramGivesUp)
{
    // Every sample page is counted first, so a delete that wrongly ran would show as fewer pages.
    for (const std::string& page : kSamplePages)
        View(page);
    stack->HangDatabase();
    // The program waits a minute at most; an answer past that would reach it as no answer.
    const std::string answer = Action({{"action", "2"}, {"deleteids", "all"}});
    // The database is resumed before Pages() is read, because that read needs a database that
    // answers.
    stack->ResumeDatabase();
    EXPECT_EQ(answer, "DBFAIL");
    EXPECT_EQ(Pages().size(), kSamplePages.size()) << "a failed delete deleted something";
}

TEST_P(CounterSafety, ADatabaseThatTakesNoWritesIsReportedWhileItsViewsWait)
{
    struct Unwritable {
        std::string name;
        std::string word; // what the check answers meanwhile
        std::function<bool()> make; // false: cannot be done on this machine
        std::function<void()> undo;
        bool readable = true; // SQLite reads in write-ahead logging need a folder that takes files
    };
    std::vector<Unwritable> cases;
    // On MariaDB the right to write is taken away by a server setting or by a user's grants; on
    // SQLite it is taken away by file permissions.
    if (GetParam() == Backend::MariaDb) {
        serverkit::MariaDbServer* mariadb = stack->MariaDb();
        ServerStack* site = stack;
        const ServerSettings settings = stack->CounterSettings();
        const std::string database = serverkit::MariaDbServer::Identifier(ServerStack::kCounterDatabase);
        // asUser creates a user with the password secret, grants it rights on the counter
        // database, and points the counter's config at that user. The captured settings keep the
        // original login so that undo can put it back.
        const auto asUser = [=](const std::string& user, const std::string& grants) {
            mariadb->Execute("CREATE USER IF NOT EXISTS '" + user + "'@'127.0.0.1' IDENTIFIED BY 'secret';\nGRANT "
                + grants + " ON " + database + ".* TO '" + user + "'@'127.0.0.1';\n");
            ServerSettings limited = settings;
            limited.username = user;
            limited.password = "secret";
            site->WriteConfig(site->CounterFolder(), limited);
        };
        cases = {
            {"server in read-only mode", "READONLY",
                [=] {
                    // The writer holds every write grant, so its refusal can only come from
                    // read_only and is answered with READONLY.
                    asUser("writer", "SELECT, INSERT, UPDATE, DELETE, CREATE");
                    mariadb->Execute("SET GLOBAL read_only = 1;\n");
                    return true;
                },
                [=] {
                    mariadb->Execute("SET GLOBAL read_only = 0;\n");
                    site->WriteConfig(site->CounterFolder(), settings);
                }},
            {"user who may only read", "DENIED",
                [=] {
                    // With SELECT alone, reads still work but writes are refused, and the check
                    // answers DENIED.
                    asUser("reader", "SELECT");
                    return true;
                },
                [=] { site->WriteConfig(site->CounterFolder(), settings); }},
        };
    } else {
        const std::string file = stack->CounterSqliteFile();
        const std::string folder = fs::path(file).parent_path().string();
        // The folder case sets readable to false, so the list check below is skipped for it.
        cases = {
            {"read-only file", "READONLY", [file] { return SetWritable(file, false); },
                [file] { SetWritable(file, true); }},
            {"read-only folder", "READONLY", [folder] { return SetWritable(folder, false); },
                [folder] { SetWritable(folder, true); }, false},
        };
    }
    for (const Unwritable& unwritable : cases) {
        SCOPED_TRACE(unwritable.name);
        // Every case starts from a fresh database, so the counts below start again at 1 and 2.
        stack->ResetCounterDatabase();
        View("/index.php");
        EXPECT_EQ(Action({{"action", "1"}}), "OK");
        // GTEST_SKIP leaves the test body, so the cases after this one are not run either.
        if (!unwritable.make())
            GTEST_SKIP() << "this machine cannot take the right to write away from this process (" << unwritable.name
                         << ")";
        // All four readings are taken while writes are refused, then undo restores writing, and
        // only after that is anything compared.
        const std::string check = Action({{"action", "1"}});
        const serverkit::HttpReply waiting = View("/index.php");
        auto state = State();
        const std::string list = Action({{"action", "3"}});
        unwritable.undo();
        EXPECT_EQ(check, unwritable.word);
        EXPECT_EQ(waiting.status, 200);
        // The one view made while unwritable is held rather than dropped, and the reason and the
        // start of the wait are recorded.
        EXPECT_EQ(state["waiting"], "1");
        EXPECT_EQ(state["waitingwhy"], unwritable.word);
        EXPECT_NE(state["waitingsince"], "");
        if (unwritable.readable) {
            // The list must still contain this quoted entry, showing that reads keep working while
            // the view waits.
            EXPECT_NE(list.find("\"1\"^OK"), std::string::npos) << "the list is read while views wait: " << list;
        }

        // Writable again: the view that waited is written before the check answers.
        EXPECT_EQ(Action({{"action", "1"}}), "OK");
        // 2 is the view from before and the held view, written once the database takes writes
        // again.
        EXPECT_EQ(HitsOf("/index.php"), 2);
        state = State();
        EXPECT_EQ(state["waiting"], "0");
        EXPECT_EQ(state["waitingwhy"], "");
        // A "lost" of "0" confirms that no held view was discarded.
        EXPECT_EQ(state["lost"], "0");
    }
}

TEST_P(CounterSafety, NewPagesAreCappedAnHourWhileKnownPagesStillCount)
{
    // A flood of made-up hosts, each a page of its own. Run again should the hour turn meanwhile.
    for (int attempt = 0; attempt < 2; ++attempt) {
        stack->ResetCounterDatabase();
        const long hour = CurrentHour();
        View("/index.php");
        // 1003 flood hosts plus /index.php would make 1004 new pages; the cap expects 1000, which
        // is /index.php plus 999 flood pages.
        constexpr int kFlood = 1003;
        std::atomic<int> next = 0;
        std::atomic<int> failed = 0;
        std::vector<std::thread> visitors;
        for (int t = 0; t < 4; ++t) {
            visitors.emplace_back([&] {
                // next++ hands each index to exactly one thread, and each thread stops once the
                // index reaches kFlood.
                for (int i = next++; i < kFlood; i = next++)
                    if (View("/products.php", "", kBrowser, "flood" + std::to_string(i) + ".example").status != 200)
                        ++failed;
            });
        }
        for (std::thread& visitor : visitors)
            visitor.join();
        // Past the cap, a known page still counts (/index.php reaches 2), while a known host with
        // a new path makes no page.
        View("/index.php");
        View("/index.php", "", kBrowser, "flood0.example");
        // If the hour changed, the cap may have reset partway through, so this attempt's counts
        // are not trusted.
        if (CurrentHour() != hour)
            continue;

        EXPECT_EQ(failed, 0);
        const auto pages = Pages();
        // The four views past the cap still got a 200, as the failed counter shows, but they made
        // no page.
        EXPECT_EQ(pages.size(), 1000u);
        EXPECT_EQ(pages.at(stack->PageUrl("/index.php")).first, 2);
        EXPECT_EQ(pages.at("http://flood0.example/products.php").first, 1);
        EXPECT_FALSE(pages.count("http://flood0.example/index.php")) << "a new page past the cap was made";
        EXPECT_EQ(Action({{"action", "1"}}), "OK") << "a dropped view is no failure";
        return;
    }
    GTEST_SKIP() << "the hour turned twice during the flood";
}

TEST_P(CounterSafety, NewReferersAreCappedAnHourWhileTheirViewsStillCount)
{
    View("/index.php", "https://known.example/");
    // As if this hour had made all but one of the referer records it may make.
    stack->ExecuteCounterSql(
        "UPDATE tallywick_hours SET newreferers = 9999 WHERE hour = " + std::to_string(CurrentHour()) + ";");
    for (const char* referer :
        {"https://first.example/", "https://second.example/", "https://third.example/", "https://known.example/"})
        View("/index.php", referer);

    // 5 is one view before the UPDATE plus all four in the loop, so views whose referer was
    // dropped are still counted.
    EXPECT_EQ(HitsOf("/index.php"), 5);
    EXPECT_EQ(AsSet(Referers(CodeOf("/index.php"), 0, 1)),
        (std::multiset<RefererRow>{
            {"known.example", "", "No Advertising", 2}, {"first.example", "", "No Advertising", 1}}));
}

TEST_P(CounterSafety, TheCountingIncludeLeavesEveryKindOfPageAsItWas)
{
    const std::string count = fs::canonical(stack->CounterFolder() + "/count.php").string();
    const std::string guarded = "if (is_file('" + count + "')) include '" + count + "';";
    // This PHP expression lists the page's defined variable names that do not start with "_". A
    // counter include that leaked a variable into the page scope would change the output against
    // the plain copy.
    const std::string variables
        = "implode(',', array_filter(array_keys(get_defined_vars()), fn ($n) => $n[0] !== '_'))";
    struct Page {
        std::string name;
        std::string opening; // the page's own first statement, which the plain copy keeps
        std::string line; // the counter's, which the plain copy leaves out
        std::string code;
        bool counts;
    };
    // strict_types must be the first statement, so the counter line follows it; the same goes for
    // the namespace declaration. Other pages cover an include in its own block before HTML, an
    // error handler that turns every warning into an exception, and an include of a counter that
    // is missing.
    const std::vector<Page> pages = {
        {"strict.php", "<?php declare(strict_types=1); ", guarded,
            "\n$title = 'Strict';\nfunction twice(int $n): int { return 2 * $n; }\necho $title, ' ', twice(21), ' ', "
                + variables + ";\n",
            true},
        {"namespaced.php", "<?php\nnamespace Shop\\Pages; ", guarded,
            "\nconst NAME = 'Shop';\nfunction title(): string { return NAME; }\necho title(), ' ', __NAMESPACE__, ' ', "
                + variables + ";\n",
            true},
        {"guarded.php", "", "<?php " + guarded + "?>\r\n",
            "<?php $title = 'Guarded'; ?><h1><?php echo $title, ' ', " + variables + "; ?></h1>\n", true},
        {"throwing.php",
            "<?php set_error_handler(static function (int $n, string $s): bool { throw new ErrorException($s); }); ",
            guarded, "\necho 'alive ', " + variables + ";\n", true},
        {"moved.php", "", "<?php if (is_file('/gone/count.php')) include '/gone/count.php';?>\r\n",
            "<p><?php echo 'no counter here'; ?></p>\n", false},
    };
    const std::string folder = stack->Folder() + "/site/handmade";
    fs::create_directories(folder + "/plain");
    for (const Page& page : pages) {
        // The counted copy is opening, then line, then code; the plain copy leaves out line. The
        // plain copies sit in a folder of their own.
        WriteWholeFile(folder + "/" + page.name, page.opening + page.line + page.code);
        WriteWholeFile(folder + "/plain/" + page.name, page.opening + page.code);
    }
    const auto expectAsPlain = [&](const char* when) {
        for (const Page& page : pages) {
            SCOPED_TRACE(page.name + " " + when);
            const serverkit::HttpReply counted = View("/handmade/" + page.name);
            const serverkit::HttpReply plain = View("/handmade/plain/" + page.name);
            EXPECT_EQ(counted.status, 200);
            EXPECT_EQ(plain.status, 200);
            EXPECT_EQ(counted.body, plain.body);
        }
    };

    expectAsPlain("with the database");
    const auto listed = Pages();
    // Each page is listed once if it counts; moved.php, whose include finds no file, is not
    // listed.
    for (const Page& page : pages)
        EXPECT_EQ(listed.count(stack->PageUrl("/handmade/" + page.name)), page.counts ? 1u : 0u) << page.name;

    ServerSettings refusing = stack->CounterSettings();
    // The MariaDB case points at port 1 on the loopback address, and the SQLite case at a file in
    // a folder that does not exist. Either way the pages must still render as the plain copies do.
    refusing.hostname = GetParam() == Backend::MariaDb ? "127.0.0.1:1" : "sqlite:/no/such/folder/counter.sqlite";
    stack->WriteConfig(stack->CounterFolder(), refusing);
    expectAsPlain("with a database that refuses");
    // The original config is written back so that later tests reach the database again.
    stack->WriteConfig(stack->CounterFolder(), stack->CounterSettings());
}

// Only SQLite lets a reader hold writers up.
using SqliteCounterSafety = CounterServer;

TEST_P(SqliteCounterSafety, ViewsCountWhileTheProgramReadsTheList)
{
    View("/index.php");
    {
        // The reader's open transaction lasts until the end of this block, and views made
        // meanwhile must still return 200.
        const auto reader = stack->HoldSqliteTransaction("BEGIN; SELECT COUNT(*) FROM tallywick_pages;");
        EXPECT_EQ(View("/index.php").status, 200);
        EXPECT_EQ(View("/contact.php").status, 200);
    }
    // The counts are read after the reader has ended, and the views made during it must all be
    // there.
    EXPECT_EQ(HitsOf("/index.php"), 2);
    EXPECT_EQ(HitsOf("/contact.php"), 1);
    EXPECT_EQ(Action({{"action", "1"}}), "OK");
}

// CounterSafety runs once per backend, while SqliteCounterSafety runs only on SQLite; BackendName
// names each instance.
INSTANTIATE_TEST_SUITE_P(Sqlite, CounterSafety, testing::Values(Backend::Sqlite), BackendName);
INSTANTIATE_TEST_SUITE_P(MariaDb, CounterSafety, testing::Values(Backend::MariaDb), BackendName);
INSTANTIATE_TEST_SUITE_P(Sqlite, SqliteCounterSafety, testing::Values(Backend::Sqlite), BackendName);

} // namespace
