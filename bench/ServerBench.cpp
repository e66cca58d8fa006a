// The counter's scripts on PHP's built-in server (8 workers), on SQLite and on a MariaDB
// server over loopback: what one counted view adds to a page (against the same page without
// the include line), with PHP's opcode cache as a production host runs it and without; the
// counted page against the plain one at 20 visitors at once; views at 200 a second through a
// fault (a held row or file, MariaDB killed or frozen, a read-only SQLite folder, a full disk),
// what of them is lost and how long pages take meanwhile; three web servers writing to a
// Galera cluster against three writing to one MariaDB server; how long the page list of
// 100,000 pages and the referers of a page with 100,000 referer records take to come back
// through the program's own request; views counted while the program reads a list of 300,000
// pages from SQLite; the pages a second the site serves with its MariaDB server frozen,
// against the same site healthy; the hits of each hour (action 5) for the whole site and for
// 10 pages over a year, with 5,000,000 page-hour buckets stored, and the bytes a bucket takes; what writing a
// view costs the flusher. Then the requests a
// second that 20 visitors at once get of a plain page and of the same page counted, on SQLite
// and MariaDB, under php -S, Apache with mod_php and nginx with PHP-FPM (8 PHP workers each;
// PHP's own php.ini of each kind, so opcache works under Apache and PHP-FPM and not under php -S).
//
// TALLYWICK_BENCH_COUNTER_SCRIPTS names another folder of counter scripts to measure, such as
// those of an earlier version. TALLYWICK_BENCH_VIEWS_ONLY=1 measures only what concerns views,
// on stacks without the large lists (which take minutes to fill). --benchmark_filter=FirstScreen measures
// only the first screen's three requests (actions 8, 9, 10) on a site of 10,000 pages, a year of
// hours and a million referer days.

#include "net/Requests.h"
#include "servers/CounterSite.h"
#include "servers/GaleraCluster.h"
#include "servers/ServerProcesses.h"
#include "servers/WebServers.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kPages = 100000;
constexpr int kReferers = 100000;
constexpr int kBucketPages = 1000;
constexpr int kBucketHours = 5000;
constexpr int kWorkers = 8;

std::string CounterScripts()
{
    const char* other = std::getenv("TALLYWICK_BENCH_COUNTER_SCRIPTS");
    return other && *other ? other : std::string(TALLYWICK_SERVER_SCRIPTS) + "/counter";
}
const std::string kPage = "<html><head><title>Bench</title></head>\n<body><p>An ordinary page.</p></body></html>\n";
// One host for every server of a stack, so that the page counts as one whichever answered.
const std::vector<serverkit::Header> kVisitor = {{"Host", "bench.example"},
    {"User-Agent", "Mozilla/5.0 (X11; Linux x86_64; rv:115.0) Gecko/20100101 Firefox/115.0"},
    {"Referer", "https://www.google.com/search?q=benchmark+keyword"}};

// The counter's scripts in `site`/counter with config.php from `settings`, and counted.php, an
// ordinary page not yet prepared.
void InstallSite(const fs::path& site, const ServerSettings& settings)
{
    serverkit::InstallScripts(CounterScripts(), (site / "counter").string(), settings);
    std::ofstream(site / "counted.php", std::ios::binary) << kPage;
}

// Prepares counted.php through the site's server, and puts the same page without its include
// line into plain/page.php.
void PrepareSite(net::HttpClient& http, const std::string& counterUrl, const fs::path& site)
{
    serverkit::PreparePages(http, counterUrl, site.string(), {(site / "counter").string()});
    std::ifstream prepared(site / "counted.php", std::ios::binary);
    std::string line;
    std::getline(prepared, line);
    fs::create_directories(site / "plain");
    std::ofstream(site / "plain" / "page.php", std::ios::binary) << prepared.rdbuf();
}

// One database kind with the scripts in front of it, filled for the list answers.
struct Stack {
    std::string name;
    fs::path folder;
    std::optional<serverkit::MariaDbServer> mariadb;
    std::optional<serverkit::PhpServer> web;
    // The same site on a server without PHP's opcode cache, which compiles every script again
    // for every request (the built-in server, like a production host, has it on by default).
    std::optional<serverkit::PhpServer> webWithoutCache;
    std::string counterUrl;
    ServerSettings settings; // what config.php was written from
    std::string popularPage; // the code of the page with the many referers, the first with buckets
    double bucketBytes = 0; // what the page buckets take in the database, as it says
    net::HttpClient http{[] {}};

    std::string Post(const net::Form& fields)
    {
        return net::PostForm(http, net::FormProfile::UserServer, counterUrl, "actions.php", fields);
    }
};

std::unique_ptr<Stack> MakeStack(const std::string& name, const fs::path& folder, const std::string& php, int pages,
    int referers, int bucketPages = 0, int bucketHours = 0, const std::string& sqliteFile = "")
{
    auto stack = std::make_unique<Stack>();
    stack->name = name;
    stack->folder = folder / name;
    ServerSettings settings;
    if (name.compare(0, 7, "MariaDB") == 0) {
        // A buffer pool that holds the tables, as on a host that serves them every day.
        stack->mariadb.emplace(
            (stack->folder / "mariadb").string(), std::vector<std::string>{"--innodb-buffer-pool-size=128M"});
        stack->mariadb->Execute("CREATE DATABASE counter;\nCREATE USER 'bench'@'127.0.0.1' IDENTIFIED BY 'bench';\n"
                                "GRANT ALL ON counter.* TO 'bench'@'127.0.0.1';\n");
        settings = {"", stack->mariadb->Host(), "counter", "bench", "bench"};
    } else {
        fs::create_directories(stack->folder / "data");
        settings = {"", "sqlite:" + (sqliteFile.empty() ? "../../data/counter.sqlite" : sqliteFile), "", "", ""};
    }
    const fs::path site = stack->folder / "site";
    stack->settings = settings;
    InstallSite(site, settings);
    stack->web.emplace(php, site.string(), (stack->folder / "php.log").string(), kWorkers);
    stack->webWithoutCache.emplace(php, site.string(), (stack->folder / "php-uncached.log").string(), kWorkers,
        std::vector<std::string>{"opcache.enable=0"});
    stack->counterUrl = stack->web->Url() + "/counter";
    PrepareSite(stack->http, stack->counterUrl, site);

    const std::string output = (stack->folder / "fill.log").string();
    if (serverkit::RunProgram({php, std::string(TALLYWICK_BENCH_SCRIPTS) + "/fill-counter.php",
                                  (site / "counter").string(), std::to_string(pages), std::to_string(referers),
                                  std::to_string(bucketPages), std::to_string(bucketHours)},
            {output, "", {}})
        != 0)
        throw std::runtime_error("filling the " + name + " tables failed: " + serverkit::ReadLog(output));
    std::ifstream in(output);
    in >> stack->popularPage;
    std::string word;
    if (in >> word && word == "bucket_bytes")
        in >> stack->bucketBytes;
    // The program's check comes first, as at every start of the program.
    stack->Post({{"action", "1"}});
    return stack;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// Each round views the page without the counter, then the same page with it. Medians, so
// that the other work of a shared machine does not blur the difference.
void CountedView(benchmark::State& state, Stack* stack, bool cached)
{
    const int port = cached ? stack->web->Port() : stack->webWithoutCache->Port();
    std::vector<double> plain, counted;
    for (auto _ : state) {
        const auto start = Clock::now();
        const serverkit::HttpReply without = serverkit::Visit(port, "/plain/page.php", kVisitor);
        const auto middle = Clock::now();
        const serverkit::HttpReply with = serverkit::Visit(port, "/counted.php", kVisitor);
        counted.push_back(std::chrono::duration<double, std::milli>(Clock::now() - middle).count());
        plain.push_back(std::chrono::duration<double, std::milli>(middle - start).count());
        if (without.status != 200 || with.body != without.body) {
            state.SkipWithError("the pages did not come back whole");
            return;
        }
    }
    state.counters["plain_ms"] = Median(plain);
    state.counters["counted_ms"] = Median(counted);
    state.counters["added_ms"] = Median(counted) - Median(plain);
}

// The same with MariaDB writing its log to disk once a second instead of at every commit,
// which shows the scripts' own share apart from the server's wait for the disk.
void CountedViewFlushingEachSecond(benchmark::State& state, Stack* stack)
{
    stack->mariadb->Execute("SET GLOBAL innodb_flush_log_at_trx_commit = 2;\n");
    CountedView(state, stack, true);
    stack->mariadb->Execute("SET GLOBAL innodb_flush_log_at_trx_commit = 1;\n");
}

void PageList(benchmark::State& state, Stack* stack)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string answer = stack->Post({{"action", "3"}});
        if (answer.size() < 3 || answer.compare(answer.size() - 3, 3, "^OK") != 0) {
            state.SkipWithError(("no page list: " + answer.substr(0, 100)).c_str());
            return;
        }
        bytes = answer.size();
    }
    state.counters["answer_bytes"] = static_cast<double>(bytes);
}

void Referers(benchmark::State& state, Stack* stack, int queryType)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string answer = stack->Post({{"action", "4"}, {"querytype", std::to_string(queryType)},
            {"reftype", "1"}, {"pagecod", stack->popularPage}});
        if (answer.size() < 3 || answer.compare(answer.size() - 3, 3, "^OK") != 0) {
            state.SkipWithError(("no referer list: " + answer.substr(0, 100)).c_str());
            return;
        }
        bytes = answer.size();
    }
    state.counters["answer_bytes"] = static_cast<double>(bytes);
}

// The hits of each hour of the last 8,760 for the whole site (pages 0) or for that many pages
// with buckets. The bytes a bucket takes: as the database counts its pages, and for MariaDB
// also the size of the table's file.
void History(benchmark::State& state, Stack* stack, int pages)
{
    std::string codes = pages == 0 ? "all" : "";
    for (int i = 0; i < pages; ++i)
        codes += (codes.empty() ? "" : ",") + std::to_string(std::stol(stack->popularPage) + i * 97 % kBucketPages);
    const long to = static_cast<long>(std::time(nullptr)) / 3600 * 3600;
    const long from = to - 8759L * 3600;
    std::size_t records = 0;
    for (auto _ : state) {
        const std::string answer = stack->Post(
            {{"action", "5"}, {"pagecods", codes}, {"fromhour", std::to_string(from)}, {"tohour", std::to_string(to)}});
        if (answer.size() < 3 || answer.compare(answer.size() - 3, 3, "^OK") != 0) {
            state.SkipWithError(("no history: " + answer.substr(0, 100)).c_str());
            return;
        }
        records = static_cast<std::size_t>(std::count(answer.begin(), answer.end(), '^'));
    }
    state.counters["records"] = static_cast<double>(records);
    constexpr double kBuckets = static_cast<double>(kBucketPages) * kBucketHours;
    state.counters["bytes_per_bucket"] = stack->bucketBytes / kBuckets;
    if (stack->mariadb) {
        const fs::path file = stack->folder / "mariadb" / "data" / "counter" / "tallywick_page_hours.ibd";
        std::error_code error;
        const auto size = fs::file_size(file, error);
        if (!error)
            state.counters["file_bytes_per_bucket"] = static_cast<double>(size) / kBuckets;
    }
}

// What writing a view into the database costs the flusher (bench/server/flush-cost.php),
// apart from the page: compare the scripts of two versions on fresh stacks of each.
void FlushCost(benchmark::State& state, Stack* stack, const std::string& php)
{
    const std::string output = (stack->folder / "flush-cost.log").string();
    double microseconds = 0;
    for (auto _ : state) {
        if (serverkit::RunProgram({php, std::string(TALLYWICK_BENCH_SCRIPTS) + "/flush-cost.php",
                                      (stack->folder / "site" / "counter").string()},
                {output, "", {}})
            != 0) {
            state.SkipWithError(("flush-cost.php failed: " + serverkit::ReadLog(output)).c_str());
            return;
        }
        std::ifstream in(output);
        std::string word;
        in >> word >> microseconds;
    }
    state.counters["us_per_view"] = microseconds;
}

// One of the first screen's requests on a site of 10,000 pages, a year of hours and a
// million referer days (bench/server/fill-first-screen.php).
void FirstScreen(benchmark::State& state, Stack* stack, const net::Form& fields)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string answer = stack->Post(fields);
        if (answer != "OK" && (answer.size() < 3 || answer.compare(answer.size() - 3, 3, "^OK") != 0)) {
            state.SkipWithError(("no answer: " + answer.substr(0, 100)).c_str());
            return;
        }
        bytes = answer.size();
    }
    state.counters["answer_bytes"] = static_cast<double>(bytes);
}

// The requests of the first screen for the last 30 days and the last 12 months, as the
// program makes them: the buckets of the period and of the one before in one request.
std::vector<std::pair<std::string, net::Form>> FirstScreenRequests(const std::string& page)
{
    const long hour = static_cast<long>(std::time(nullptr)) / 3600 * 3600;
    const long tomorrow = hour - hour % 86400 + 86400;
    const auto bounds = [](long end, long step, int buckets) {
        std::string joined;
        for (int i = buckets; i >= 0; --i)
            joined += (joined.empty() ? "" : ",") + std::to_string(end - i * step);
        return joined;
    };
    const std::string from30 = std::to_string(tomorrow - 30 * 86400);
    const std::string from365 = std::to_string(tomorrow - 365 * 86400);
    const std::string to = std::to_string(hour);
    return {
        {"Buckets/30days", {{"action", "8"}, {"bounds", bounds(tomorrow, 86400, 60)}}},
        {"Buckets/12months", {{"action", "8"}, {"bounds", bounds(tomorrow, 30 * 86400 + 37800, 24)}}},
        {"PeriodPages/30days", {{"action", "9"}, {"fromhour", from30}, {"tohour", to}}},
        {"PeriodPages/12months", {{"action", "9"}, {"fromhour", from365}, {"tohour", to}}},
        {"PeriodReferers/site/30days/bydomain",
            {{"action", "10"}, {"querytype", "1"}, {"reftype", "1"}, {"pagecod", "all"}, {"fromhour", from30},
                {"tohour", to}}},
        {"PeriodReferers/site/12months/bydomain",
            {{"action", "10"}, {"querytype", "1"}, {"reftype", "1"}, {"pagecod", "all"}, {"fromhour", from365},
                {"tohour", to}}},
        {"PeriodReferers/site/alltime/bydomain",
            {{"action", "10"}, {"querytype", "1"}, {"reftype", "1"}, {"pagecod", "all"}}},
        {"PeriodReferers/page/30days",
            {{"action", "10"}, {"querytype", "0"}, {"reftype", "1"}, {"pagecod", page}, {"fromhour", from30},
                {"tohour", to}}},
    };
}

// Delete All with all of the above stored, as the program waits for it. It empties the stack,
// so it comes last.
void DeleteAll(benchmark::State& state, Stack* stack)
{
    for (auto _ : state) {
        const std::string answer = stack->Post({{"action", "2"}, {"deleteids", "all"}});
        if (answer != "OK") {
            state.SkipWithError(("Delete All failed: " + answer.substr(0, 100)).c_str());
            return;
        }
    }
}

// The hits the page list gives the page counted.php, -1 when it is not listed.
long CountedHits(net::HttpClient& http, const std::string& counterUrl)
{
    const std::string answer
        = net::PostForm(http, net::FormProfile::UserServer, counterUrl, "actions.php", {{"action", "3"}});
    const std::string key = "/counted.php\",\"";
    const std::size_t at = answer.find(key);
    return at == std::string::npos ? (answer.find("OK") == std::string::npos ? -2 : -1)
                                   : std::atol(answer.c_str() + at + key.size());
}

// The hits of every page in the page list together.
long TotalHits(Stack* stack)
{
    const std::string answer = stack->Post({{"action", "3"}});
    long total = 0;
    for (std::size_t at = answer.find("\",\""); at != std::string::npos;) {
        const std::size_t hits = answer.find("\",\"", at + 3);
        if (hits == std::string::npos)
            break;
        total += std::atol(answer.c_str() + hits + 3);
        at = answer.find("\",\"", answer.find('^', hits) + 1);
    }
    return total;
}

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(fraction * values.size()))];
}

// 1,000 views from 20 visitors at once, while the program asks for the whole page list
// again and again (or, for comparison, without it): how many are counted, and how long a
// page takes.
void ViewsWhileTheListIsRead(benchmark::State& state, Stack* stack, bool reading)
{
    constexpr int kVisitors = 20;
    constexpr int kViewsEach = 50;
    for (auto _ : state) {
        const long before = std::max(0L, CountedHits(stack->http, stack->counterUrl));
        std::atomic<bool> viewing = true;
        std::atomic<int> lists = 0;
        std::thread reader([&] {
            net::HttpClient http([] {});
            while (viewing && reading) {
                const std::string answer = net::PostForm(
                    http, net::FormProfile::UserServer, stack->counterUrl, "actions.php", {{"action", "3"}});
                if (answer.find("OK") != std::string::npos)
                    ++lists;
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the reader is at work
        std::vector<std::vector<double>> times(kVisitors);
        std::atomic<int> failed = 0;
        std::vector<std::thread> visitors;
        for (int v = 0; v < kVisitors; ++v) {
            visitors.emplace_back([&, v] {
                for (int i = 0; i < kViewsEach; ++i) {
                    const auto start = Clock::now();
                    if (serverkit::Visit(stack->web->Port(), "/counted.php", kVisitor).status != 200)
                        ++failed;
                    times[v].push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                }
            });
        }
        for (std::thread& visitor : visitors)
            visitor.join();
        viewing = false;
        reader.join();
        std::vector<double> all;
        for (const auto& some : times)
            all.insert(all.end(), some.begin(), some.end());
        state.counters["views"] = static_cast<double>(all.size());
        state.counters["counted"] = static_cast<double>(CountedHits(stack->http, stack->counterUrl) - before);
        state.counters["failed"] = failed.load();
        state.counters["p50_ms"] = Percentile(all, 0.50);
        state.counters["p99_ms"] = Percentile(all, 0.99);
        state.counters["max_ms"] = Percentile(all, 1.0);
        state.counters["lists_read"] = lists.load();
    }
}

// The pages (answered 200) that 20 visitors at once get of `target` for `duration`.
long PagesServed(int port, const std::string& target, std::chrono::seconds duration)
{
    std::atomic<long> pages = 0;
    const auto end = Clock::now() + duration;
    std::vector<std::thread> visitors;
    for (int v = 0; v < 20; ++v) {
        visitors.emplace_back([&] {
            while (Clock::now() < end)
                if (serverkit::Visit(port, target, kVisitor).status == 200)
                    ++pages;
        });
    }
    for (std::thread& visitor : visitors)
        visitor.join();
    return pages;
}

double PagesPerSecond(Stack* stack, std::chrono::seconds duration)
{
    return static_cast<double>(PagesServed(stack->web->Port(), "/counted.php", duration))
        / static_cast<double>(duration.count());
}

// The same visitors against the healthy site, then with its database server frozen.
void PagesWithTheDatabaseHung(benchmark::State& state, Stack* stack)
{
    for (auto _ : state) {
        const double healthy = PagesPerSecond(stack, std::chrono::seconds(10));
        stack->mariadb->Freeze();
        const double hung = PagesPerSecond(stack, std::chrono::seconds(10));
        stack->mariadb->Resume();
        // The check ends the pause and a stored view clears the failure, for the next benchmarks.
        stack->Post({{"action", "1"}});
        serverkit::Visit(stack->web->Port(), "/counted.php", kVisitor);
        state.counters["healthy_pages_per_s"] = healthy;
        state.counters["hung_pages_per_s"] = hung;
        state.counters["hung_share"] = healthy > 0 ? hung / healthy : 0;
    }
}

// ---------------------------------------------------------------------------------------
// Views under load and through faults

// What visitors got from a page: how many requests, how many failed, over how long, and the
// time each took.
struct Load {
    long requests = 0;
    long failed = 0;
    double seconds = 0;
    std::vector<double> times; // milliseconds

    double PerSecond() const { return seconds > 0 ? static_cast<double>(requests) / seconds : 0; }
    Load& operator+=(const Load& other)
    {
        requests += other.requests;
        failed += other.failed;
        seconds += other.seconds;
        times.insert(times.end(), other.times.begin(), other.times.end());
        return *this;
    }
};

// `visitors` at once, each asking again as soon as its page came back (or, with `perSecond`,
// at that pace in all), spread over the ports, for `duration`.
Load Visitors(const std::vector<int>& ports, const std::string& target, std::chrono::milliseconds duration,
    int visitors = 20, int perSecond = 0)
{
    std::vector<Load> loads(visitors);
    const auto start = Clock::now();
    const auto end = start + duration;
    std::vector<std::thread> threads;
    for (int v = 0; v < visitors; ++v) {
        threads.emplace_back([&, v] {
            const int port = ports[v % ports.size()];
            const auto gap = perSecond > 0 ? std::chrono::microseconds(1000000L * visitors / perSecond)
                                           : std::chrono::microseconds(0);
            auto next = start + gap * v / visitors;
            while (Clock::now() < end) {
                if (perSecond > 0) {
                    std::this_thread::sleep_until(next);
                    next += gap;
                }
                const auto before = Clock::now();
                const int status = serverkit::Visit(port, target, kVisitor).status;
                loads[v].times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
                ++loads[v].requests;
                loads[v].failed += status == 200 ? 0 : 1;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    Load all;
    for (const Load& load : loads)
        all += load;
    all.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return all;
}

// Asks the program's check until it says every view is written; false when it never does
// (a counter that loses views says so with another word for good).
bool WaitUntilWritten(Stack* stack)
{
    for (int i = 0; i < 40; ++i) {
        if (stack->Post({{"action", "1"}}) == "OK")
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return false;
}

// The counted page against the same page without the counter, 20 visitors at once, in turns
// of five seconds; then whether every counted view was written.
void CountedAgainstPlain(benchmark::State& state, Stack* stack, bool cached)
{
    const std::vector<int> port{cached ? stack->web->Port() : stack->webWithoutCache->Port()};
    for (auto _ : state) {
        WaitUntilWritten(stack);
        const long before = std::max(0L, CountedHits(stack->http, stack->counterUrl));
        Load plain, counted;
        for (int round = 0; round < 2; ++round) {
            plain += Visitors(port, "/plain/page.php", std::chrono::seconds(5));
            counted += Visitors(port, "/counted.php", std::chrono::seconds(5));
        }
        WaitUntilWritten(stack);
        state.counters["plain_per_s"] = plain.PerSecond();
        state.counters["counted_per_s"] = counted.PerSecond();
        state.counters["counted_share"] = plain.PerSecond() > 0 ? counted.PerSecond() / plain.PerSecond() : 0;
        state.counters["lost"] = static_cast<double>(counted.requests - (CountedHits(stack->http, stack->counterUrl) - before));
        state.counters["failed"] = static_cast<double>(plain.failed + counted.failed);
    }
}

// Something that keeps the database from taking views for `length`.
struct Fault {
    std::string name;
    std::chrono::milliseconds length;
    std::function<void()> make;
    std::function<void()> undo;
};

// 200 views a second for a second, the fault, and three seconds after it; then how many of
// them the page list lacks once the check says all is written, and how long pages took.
void ViewsThroughAFault(benchmark::State& state, Stack* stack, const Fault& fault)
{
    for (auto _ : state) {
        serverkit::Visit(stack->web->Port(), "/counted.php", kVisitor);
        WaitUntilWritten(stack);
        const long before = std::max(0L, CountedHits(stack->http, stack->counterUrl));
        // The fault is made and undone on this thread: a server started again is tied to the
        // thread that starts it, and stops when that thread ends.
        Load load;
        std::thread visitors([&] {
            load = Visitors({stack->web->Port()}, "/counted.php", std::chrono::seconds(4) + fault.length, 20, 200);
        });
        std::this_thread::sleep_for(std::chrono::seconds(1));
        fault.make();
        std::this_thread::sleep_for(fault.length);
        fault.undo();
        visitors.join();
        const bool written = WaitUntilWritten(stack);
        const long counted = CountedHits(stack->http, stack->counterUrl) - before;
        state.counters["views"] = static_cast<double>(load.requests);
        state.counters["lost"] = static_cast<double>(load.requests - counted);
        state.counters["all_written"] = written ? 1 : 0;
        state.counters["p50_ms"] = Percentile(load.times, 0.50);
        state.counters["p99_ms"] = Percentile(load.times, 0.99);
        state.counters["max_ms"] = Percentile(load.times, 1.0);
        state.counters["over_50ms"] = static_cast<double>(
            std::count_if(load.times.begin(), load.times.end(), [](double ms) { return ms > 50; }));
        state.counters["failed"] = static_cast<double>(load.failed);
    }
}

// Takes the right to write a folder away from every process (root's included, through the
// immutable flag), or gives it back.
void SetWritable(const fs::path& folder, bool writable)
{
    if (geteuid() == 0) {
        if (const auto chattr = serverkit::FindProgram("chattr"))
            serverkit::RunProgram({*chattr, writable ? "-i" : "+i", folder.string()}, {});
        return;
    }
    fs::permissions(folder, fs::perms::owner_write, writable ? fs::perm_options::add : fs::perm_options::remove);
}

// The faults of a stack: a held row or file, the server killed or frozen, a read-only folder;
// and none.
std::vector<Fault> FaultsOf(Stack* stack, const std::string& php)
{
    // What the same views get from a healthy database, for comparison.
    std::vector<Fault> faults = {{"None", std::chrono::seconds(10), [] {}, [] {}}};
    auto holder = std::make_shared<std::unique_ptr<serverkit::ChildProcess>>();
    const fs::path holderLog = stack->folder / "holder.log";
    const auto waitForHolder = [holder, holderLog] {
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        for (;;) {
            std::ifstream in(holderLog);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (text.find("holding") != std::string::npos || Clock::now() > deadline || !(*holder)->Running())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    if (stack->mariadb) {
        serverkit::MariaDbServer* mariadb = &*stack->mariadb;
        const fs::path statements = stack->folder / "holder.sql";
        faults.push_back({"RowOfTheHourHeld", std::chrono::milliseconds(1500),
            [=] {
                std::ofstream(statements)
                    << "USE counter;\nBEGIN;\nSELECT hits FROM tallywick_hours WHERE hour = "
                    << std::time(nullptr) / 3600 * 3600 << " FOR UPDATE;\nSELECT 'holding';\nSELECT SLEEP(600);\n";
                fs::remove(holderLog);
                *holder = mariadb->StartClient(statements.string(), holderLog.string());
                waitForHolder();
            },
            [holder] { holder->reset(); }});
        faults.push_back({"ServerKilled", std::chrono::seconds(10), [mariadb] { mariadb->Kill(); },
            [mariadb] { mariadb->Start(); }});
        faults.push_back({"ServerFrozen", std::chrono::seconds(10), [mariadb] { mariadb->Freeze(); },
            [mariadb] { mariadb->Resume(); }});
        return faults;
    }
    const fs::path data = stack->folder / "data";
    faults.push_back({"FileHeld", std::chrono::milliseconds(1500),
        [=] {
            fs::remove(holderLog);
            *holder = std::make_unique<serverkit::ChildProcess>(
                std::vector<std::string>{php, "-r",
                    "$pdo = new PDO('sqlite:' . $argv[1], null, null, [PDO::ATTR_ERRMODE => PDO::ERRMODE_EXCEPTION, "
                    "PDO::ATTR_TIMEOUT => 10]); $pdo->exec('BEGIN IMMEDIATE'); echo \"holding\\n\"; sleep(600);",
                    "--", (data / "counter.sqlite").string()},
                serverkit::ChildOptions{holderLog.string(), "", {}});
            waitForHolder();
        },
        [holder] { holder->reset(); }});
    // The file too: a file with its journals beside it still takes writes in a read-only folder.
    faults.push_back({"FolderReadOnly", std::chrono::seconds(10),
        [data] {
            SetWritable(data, false);
            SetWritable(data / "counter.sqlite", false);
        },
        [data] {
            SetWritable(data / "counter.sqlite", true);
            SetWritable(data, true);
        }});
    return faults;
}

// The same through a full disk: a site of its own keeps its SQLite database on a small file
// system, filled to the brim for the fault.
void ViewsThroughAFullDisk(benchmark::State& state, const std::string& php, const fs::path& folder)
{
    const fs::path disk = folder / "small-disk";
    fs::create_directories(disk);
    const auto mount = serverkit::FindProgram("mount");
    if (!mount || serverkit::RunProgram({*mount, "-t", "tmpfs", "-o", "size=64m", "tmpfs", disk.string()}, {}) != 0) {
        state.SkipWithError("a small file system cannot be mounted here (it takes root)");
        return;
    }
    {
        const std::unique_ptr<Stack> stack
            = MakeStack("SQLite-small-disk", folder, php, 0, 0, 0, 0, (disk / "counter.sqlite").string());
        const fs::path filler = disk / "filler";
        ViewsThroughAFault(state, stack.get(),
            {"DiskFull", std::chrono::seconds(10),
                [filler] {
                    std::ofstream out(filler, std::ios::binary);
                    const std::string block(1 << 16, 'x');
                    while (out.write(block.data(), static_cast<std::streamsize>(block.size())))
                        ;
                },
                [filler] { fs::remove(filler); }});
    }
    serverkit::RunProgram({*serverkit::FindProgram("umount"), "-l", disk.string()}, {});
}

// Three web servers, each with the counter and 4 workers, writing to one MariaDB server or
// each to a node of a Galera cluster: the pages a second 20 visitors get from them at once,
// and how fast the views reach the database (all written, from the first view on).
void GaleraAgainstOneServer(benchmark::State& state, const std::string& php, const fs::path& folder)
{
    for (auto _ : state) {
        for (const bool galera : {false, true}) {
            const fs::path root = folder / (galera ? "galera" : "one-server");
            std::optional<serverkit::MariaDbServer> one;
            std::optional<serverkit::GaleraCluster> cluster;
            if (galera)
                cluster.emplace((root / "cluster").string());
            else
                one.emplace((root / "mariadb").string(), std::vector<std::string>{"--innodb-buffer-pool-size=128M"});
            serverkit::MariaDbServer& first = galera ? cluster->Node(0) : *one;
            first.Execute("CREATE DATABASE counter;\nCREATE USER 'bench'@'127.0.0.1' IDENTIFIED BY 'bench';\n"
                          "GRANT ALL ON counter.* TO 'bench'@'127.0.0.1';\n");
            std::vector<std::unique_ptr<Stack>> sites;
            std::vector<int> ports;
            for (int i = 0; i < 3; ++i) {
                auto site = std::make_unique<Stack>();
                const fs::path files = root / ("site" + std::to_string(i));
                site->settings = {"", galera ? cluster->Host(i) : one->Host(), "counter", "bench", "bench"};
                serverkit::InstallScripts(CounterScripts(), (files / "counter").string(), site->settings);
                std::ofstream(files / "counted.php", std::ios::binary) << kPage;
                site->web.emplace(php, files.string(), (root / ("php" + std::to_string(i) + ".log")).string(), 4);
                site->counterUrl = site->web->Url() + "/counter";
                serverkit::PreparePages(site->http, site->counterUrl, files.string(), {(files / "counter").string()});
                site->Post({{"action", "1"}});
                ports.push_back(site->web->Port());
                sites.push_back(std::move(site));
            }
            const auto start = Clock::now();
            const Load load = Visitors(ports, "/counted.php", std::chrono::seconds(10));
            bool written = true;
            for (const auto& site : sites)
                written = WaitUntilWritten(site.get()) && written;
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            const std::string name = galera ? "galera_" : "one_server_";
            state.counters[name + "pages_per_s"] = load.PerSecond();
            state.counters[name + "written_per_s"] = static_cast<double>(load.requests) / seconds;
            state.counters[name + "lost"] = static_cast<double>(load.requests - TotalHits(sites[0].get()));
            state.counters[name + "all_written"] = written ? 1 : 0;
            sites.clear();
        }
    }
}

enum class WebServer { PhpBuiltIn, Apache, Nginx };

const char* WebServerName(WebServer server)
{
    switch (server) {
    case WebServer::PhpBuiltIn: return "php-S";
    case WebServer::Apache: return "Apache-mod_php";
    case WebServer::Nginx: return "nginx-PHP-FPM";
    }
    return "";
}

// A small site with the counter under one kind of web server, for requests a second. Its
// tables are made by its first views.
struct ServedSite {
    std::optional<serverkit::PhpServer> php;
    std::optional<serverkit::ApacheServer> apache;
    std::optional<serverkit::NginxServer> nginx;
    int port = 0;
    std::string counterUrl;
    net::HttpClient http{[] {}};
};

// `mariadb` null: SQLite. Under Apache and nginx PHP runs as the web user, who then owns the
// site and its database folder, as on a host.
std::unique_ptr<ServedSite> MakeServedSite(
    WebServer server, serverkit::MariaDbServer* mariadb, const fs::path& folder, const std::string& php)
{
    auto served = std::make_unique<ServedSite>();
    const fs::path site = folder / "site";
    ServerSettings settings{"", "sqlite:../../data/counter.sqlite", "", "", ""};
    if (mariadb) {
        const std::string database = folder.filename().string();
        mariadb->Execute("CREATE DATABASE `" + database
            + "`;\nCREATE USER IF NOT EXISTS 'bench'@'127.0.0.1' IDENTIFIED BY 'bench';\nGRANT ALL ON `" + database
            + "`.* TO 'bench'@'127.0.0.1';\n");
        settings = {"", mariadb->Host(), database, "bench", "bench"};
    }
    fs::create_directories(folder / "data");
    InstallSite(site, settings);
    serverkit::WebServerOptions options;
    options.workers = kWorkers;
    if (server == WebServer::PhpBuiltIn) {
        served->port = served->php.emplace(php, site.string(), (folder / "php.log").string(), kWorkers).Port();
    } else {
        if (server == WebServer::Apache)
            served->port = served->apache.emplace(site.string(), (folder / "server").string(), options).Port();
        else
            served->port = served->nginx.emplace(site.string(), (folder / "server").string(), options).Port();
    }
    served->counterUrl = "http://127.0.0.1:" + std::to_string(served->port) + "/counter";
    PrepareSite(served->http, served->counterUrl, site);
    if (server != WebServer::PhpBuiltIn) {
        serverkit::GiveFolderTo(site.string(), serverkit::WebUser());
        serverkit::GiveFolderTo((folder / "data").string(), serverkit::WebUser());
    }
    // The check, then a few views: the tables exist and every worker has run the scripts once.
    net::PostForm(served->http, net::FormProfile::UserServer, served->counterUrl, "actions.php", {{"action", "1"}});
    for (int i = 0; i < 2 * kWorkers; ++i)
        serverkit::Visit(served->port, "/counted.php", kVisitor);
    if (CountedHits(served->http, served->counterUrl) <= 0)
        throw std::runtime_error(std::string("no view was counted under ") + WebServerName(server));
    return served;
}

// Requests a second that 20 visitors at once get of the page without the include line, then of
// the same page counted, back to back; and the share of the counted requests that the page
// list shows afterwards.
void Throughput(benchmark::State& state, ServedSite* site)
{
    constexpr std::chrono::seconds kEach(5);
    for (auto _ : state) {
        const long before = CountedHits(site->http, site->counterUrl);
        const long plain = PagesServed(site->port, "/plain/page.php", kEach);
        const long counted = PagesServed(site->port, "/counted.php", kEach);
        const long after = CountedHits(site->http, site->counterUrl);
        state.counters["plain_per_s"] = static_cast<double>(plain) / kEach.count();
        state.counters["counted_per_s"] = static_cast<double>(counted) / kEach.count();
        state.counters["counted_vs_plain"] = plain > 0 ? static_cast<double>(counted) / plain : 0;
        state.counters["views_listed_share"] = counted > 0 ? static_cast<double>(after - before) / counted : 0;
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const std::optional<std::string> php = serverkit::FindProgram("php");
    if (!php) {
        std::cerr << "php is not installed (php-cli, php-sqlite3, php-mysql); nothing to measure\n";
        return 0;
    }
    std::string pattern = (fs::temp_directory_path() / "tallywick-bench-server-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return 1;
    const fs::path folder = pattern;

    // TALLYWICK_BENCH_VIEWS_ONLY=1: only what a view costs, under load and through faults, on
    // stacks without the large lists (which take minutes to fill).
    const char* viewsOnlySetting = std::getenv("TALLYWICK_BENCH_VIEWS_ONLY");
    const bool viewsOnly = viewsOnlySetting && std::string(viewsOnlySetting) == "1";
    std::vector<std::unique_ptr<Stack>> stacks;
    // Filling takes minutes; --benchmark_filter=Throughput... needs none of it.
    const bool throughputOnly = benchmark::GetBenchmarkFilter().rfind("Throughput", 0) == 0;
    // --benchmark_filter=FirstScreen... fills a site of its own and measures its requests only.
    const bool firstScreenOnly = benchmark::GetBenchmarkFilter().rfind("FirstScreen", 0) == 0;
    std::vector<std::unique_ptr<Stack>> firstScreens;
    try {
        if (firstScreenOnly) {
            std::vector<std::string> names = {"SQLite-firstscreen"};
            if (serverkit::FindProgram("mariadbd"))
                names.push_back("MariaDB-firstscreen");
            for (const std::string& name : names) {
                std::cerr << "Filling the first screen's site on " << name << "..." << std::endl;
                firstScreens.push_back(MakeStack(name, folder, *php, 0, 0));
                const std::string output = (firstScreens.back()->folder / "fill-first-screen.log").string();
                if (serverkit::RunProgram({*php, "-d", "memory_limit=2G",
                                              std::string(TALLYWICK_BENCH_SCRIPTS) + "/fill-first-screen.php",
                                              (firstScreens.back()->folder / "site" / "counter").string()},
                        {output, "", {}})
                    != 0)
                    throw std::runtime_error("filling " + name + " failed: " + serverkit::ReadLog(output));
                std::ifstream(output) >> firstScreens.back()->popularPage;
                std::cerr << serverkit::ReadLog(output);
            }
        } else if (throughputOnly) {
            // the web servers' small sites below are all it measures
        } else if (viewsOnly) {
            stacks.push_back(MakeStack("SQLite", folder, *php, 0, 0));
            if (serverkit::FindProgram("mariadbd"))
                stacks.push_back(MakeStack("MariaDB", folder, *php, 0, 0));
        } else {
            std::cerr << "Filling " << kPages << " pages and " << kReferers << " referer records on SQLite..."
                      << std::endl;
            stacks.push_back(MakeStack("SQLite", folder, *php, kPages, kReferers, kBucketPages, kBucketHours));
            std::cerr << "... 300000 pages on another SQLite..." << std::endl;
            stacks.push_back(MakeStack("SQLite-300000pages", folder, *php, 300000, 0));
            if (serverkit::FindProgram("mariadbd")) {
                std::cerr << "... and on MariaDB..." << std::endl;
                stacks.push_back(MakeStack("MariaDB", folder, *php, kPages, kReferers, kBucketPages, kBucketHours));
            } else {
                std::cerr << "mariadbd is not installed (mariadb-server); measuring SQLite only" << std::endl;
            }
        }
    } catch (const std::exception& error) {
        std::cerr << error.what() << std::endl;
        stacks.clear();
        firstScreens.clear();
        fs::remove_all(folder);
        return 1;
    }
    for (const auto& stack : firstScreens)
        for (const auto& [name, fields] : FirstScreenRequests(stack->popularPage))
            benchmark::RegisterBenchmark(
                ("FirstScreen/" + name + "/" + stack->name).c_str(), FirstScreen, stack.get(), fields)
                ->Unit(benchmark::kMillisecond);
    if (firstScreenOnly) {
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        firstScreens.clear();
        fs::remove_all(folder);
        return 0;
    }
    // The small sites of the requests a second, each database under each web server; the
    // MariaDB sites share one server of their own.
    std::optional<serverkit::MariaDbServer> servedMariaDb;
    std::vector<std::pair<std::string, std::unique_ptr<ServedSite>>> served;
    try {
        std::cerr << "The sites for requests a second under each web server..." << std::endl;
        if (serverkit::FindProgram("mariadbd"))
            servedMariaDb.emplace(
                (folder / "served-mariadb").string(), std::vector<std::string>{"--innodb-buffer-pool-size=128M"});
        std::vector<serverkit::MariaDbServer*> databases{nullptr}; // SQLite
        if (servedMariaDb)
            databases.push_back(&*servedMariaDb);
        for (serverkit::MariaDbServer* mariadb : databases) {
            for (WebServer server : {WebServer::PhpBuiltIn, WebServer::Apache, WebServer::Nginx}) {
                const std::string missing = server == WebServer::Apache ? serverkit::WhyApacheCannotRun()
                    : server == WebServer::Nginx                        ? serverkit::WhyNginxCannotRun()
                                                                        : "";
                if (!missing.empty()) {
                    std::cerr << missing << "; not measured" << std::endl;
                    continue;
                }
                const std::string database = mariadb ? "MariaDB" : "SQLite";
                const std::string name = std::string(WebServerName(server)) + "/" + database;
                served.emplace_back(name,
                    MakeServedSite(server, mariadb,
                        folder / ("served-" + std::string(WebServerName(server)) + "-" + database), *php));
            }
        }
    } catch (const std::exception& error) {
        std::cerr << error.what() << std::endl;
        served.clear();
        servedMariaDb.reset();
        stacks.clear();
        fs::remove_all(folder);
        return 1;
    }
    for (const auto& [name, site] : served)
        benchmark::RegisterBenchmark(("Throughput/20clients/" + name).c_str(), Throughput, site.get())
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseRealTime();
    for (const auto& stack : stacks) {
        Stack* s = stack.get();
        if (s->name == "SQLite-300000pages") {
            for (bool reading : {false, true})
                benchmark::RegisterBenchmark(
                    reading ? "ViewsWhileTheListIsRead/300000pages/SQLite" : "ViewsWithoutAReader/300000pages/SQLite",
                    ViewsWhileTheListIsRead, s, reading)
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(1)
                    ->UseRealTime();
            continue;
        }
        if (s->mariadb)
            benchmark::RegisterBenchmark(("PagesWithTheDatabaseHung/" + s->name).c_str(), PagesWithTheDatabaseHung, s)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->UseRealTime();
        for (const bool cached : {true, false})
            benchmark::RegisterBenchmark(
                ("CountedView/" + s->name + (cached ? "" : "/without-opcache")).c_str(), CountedView, s, cached)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(2.0);
        if (s->mariadb)
            benchmark::RegisterBenchmark(
                ("CountedView/" + s->name + "/log-flushed-each-second").c_str(), CountedViewFlushingEachSecond, s)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(2.0);
        for (const bool cached : {true, false})
            benchmark::RegisterBenchmark(
                ("CountedAgainstPlain/20visitors/" + s->name + (cached ? "" : "/without-opcache")).c_str(),
                CountedAgainstPlain, s, cached)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->UseRealTime();
        benchmark::RegisterBenchmark(("FlushCost/20000views/" + s->name).c_str(), FlushCost, s, *php)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3)
            ->UseRealTime();
        for (const Fault& fault : FaultsOf(s, *php))
            benchmark::RegisterBenchmark(
                ("ViewsThroughAFault/200perSecond/" + fault.name + "/" + s->name).c_str(), ViewsThroughAFault, s, fault)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->UseRealTime();
        if (viewsOnly)
            continue;
        benchmark::RegisterBenchmark(("PageListAnswer/100000pages/" + s->name).c_str(), PageList, s)
            ->Unit(benchmark::kMillisecond);
        if (s->bucketBytes > 0)
            for (int pages : {0, 10})
                benchmark::RegisterBenchmark(("HistoryAnswer/5000000buckets/8760hours/"
                                                 + (pages == 0 ? std::string("site") : "10pages") + "/" + s->name)
                                                 .c_str(),
                    History, s, pages)
                    ->Unit(benchmark::kMillisecond);
        for (int queryType : {0, 1, 2})
            benchmark::RegisterBenchmark(
                ("RefererAnswer/100000records/querytype" + std::to_string(queryType) + "/" + s->name).c_str(), Referers,
                s, queryType)
                ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("DeleteAllAnswer/" + s->name).c_str(), DeleteAll, s)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseRealTime();
    }
    if (geteuid() == 0)
        benchmark::RegisterBenchmark(
            "ViewsThroughAFault/200perSecond/DiskFull/SQLite", ViewsThroughAFullDisk, *php, folder)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseRealTime();
    if (serverkit::WhyGaleraCannotRun().empty())
        benchmark::RegisterBenchmark(
            "GaleraAgainstOneServer/3webservers/20visitors", GaleraAgainstOneServer, *php, folder)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    served.clear();
    servedMariaDb.reset();
    stacks.clear();
    fs::remove_all(folder);
    return 0;
}
