// The all-sites window filled from 50 counters of 1,000 pages each, every one with 61 days of
// hours, on loopback: one php -S serves the 50 counter folders, each with its SQLite file.
// Each round opens a fresh window, lists the 50 sites and waits until every row is in; then
// the same beside a site that never answers.
#include "allsites/FAllSites.h"
#include "servers/CounterSite.h"
#include "servers/ServerProcesses.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kSites = 50;
constexpr int kPages = 1000;
constexpr int kHours = 61 * 24;
// PHP's built-in server answers this many requests at once (PHP_CLI_SERVER_WORKERS).
constexpr int kWorkers = 4;

struct Counters {
    fs::path folder;
    std::optional<serverkit::PhpServer> web;
    std::vector<allsites::SiteEntry> sites;

    Counters()
    {
        char pattern[] = "/tmp/tallywick-allsites-bench-XXXXXX";
        if (!mkdtemp(pattern))
            throw std::runtime_error("no temporary folder");
        folder = pattern;
        const std::string php = serverkit::FindProgram("php").value_or("php");
        fs::create_directories(folder / "data");
        for (int i = 0; i < kSites; ++i) {
            const std::string name = "site" + std::to_string(i);
            const fs::path counter = folder / "web" / name;
            serverkit::InstallScripts(std::string(TALLYWICK_SERVER_SCRIPTS) + "/counter", counter.string(),
                {"", "sqlite:" + (folder / "data" / (name + ".sqlite")).string(), "", "", ""});
            // The site's hours of 61 days, written as views write them (with one page's beside them).
            const std::string log = (folder / ("fill-" + name + ".log")).string();
            if (serverkit::RunProgram({php, std::string(TALLYWICK_BENCH_SCRIPTS) + "/fill-counter.php", counter.string(),
                                          std::to_string(kPages), "0", "1", std::to_string(kHours)},
                    {log, "", {}})
                != 0)
                throw std::runtime_error("filling " + name + " failed, see " + log);
        }
        web.emplace(php, (folder / "web").string(), (folder / "php.log").string(), kWorkers);
        for (int i = 0; i < kSites; ++i)
            sites.push_back({"site" + std::to_string(i) + ".example", {web->Url() + "/site" + std::to_string(i), ""}});
    }
    ~Counters()
    {
        web.reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

Counters& TheCounters()
{
    static Counters counters;
    return counters;
}

void FillTheTable(benchmark::State& state)
{
    Counters& counters = TheCounters();
    std::int64_t hits = 0;
    for (auto _ : state) {
        allsites::TfrmAllSites window({.atOnce = static_cast<int>(state.range(0))});
        window.SetSites(counters.sites);
        QElapsedTimer limit;
        limit.start();
        while (window.Query().Running() && limit.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        int working = 0;
        hits = 0;
        for (const allsites::SiteRow& row : window.Query().Rows()) {
            working += row.verdict.health == allsites::Health::Working && row.figures ? 1 : 0;
            hits += row.figures ? row.figures->last30Days.hits : 0;
        }
        if (working != kSites) {
            state.SkipWithError(("only " + std::to_string(working) + " of the sites gave their figures").c_str());
            return;
        }
    }
    state.counters["sites"] = kSites;
    // What the 50 rows add up to over 30 days, so a run against empty counters shows.
    state.counters["hits_30_days"] = static_cast<double>(hits);
}

// A port that takes connections and never answers them, as a hung server does.
class SilentPort {
public:
    SilentPort()
    {
        socket_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (socket_ < 0 || bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(socket_, 64) != 0
            || getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("no silent port");
        port_ = ntohs(address.sin_port);
    }
    ~SilentPort() { close(socket_); }
    int Port() const { return port_; }

private:
    int socket_ = -1;
    int port_ = 0;
};

// The same 50 sites behind one that never answers, listed first: the time until the 50 rows
// are in, while the dead one still waits for its 10 seconds.
void FillTheTableBesideADeadSite(benchmark::State& state)
{
    Counters& counters = TheCounters();
    SilentPort dead;
    std::vector<allsites::SiteEntry> sites{{"dead.example", {"http://127.0.0.1:" + std::to_string(dead.Port()) + "/counter", ""}}};
    sites.insert(sites.end(), counters.sites.begin(), counters.sites.end());
    for (auto _ : state) {
        allsites::TfrmAllSites window({.atOnce = 4});
        int answered = 0;
        QObject::connect(&window.Query(), &allsites::TAllSitesQuery::RowAnswered, [&](int site) { answered += site > 0; });
        window.SetSites(sites);
        QElapsedTimer limit;
        limit.start();
        while (answered < kSites && limit.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        if (answered < kSites || !window.Query().Running()) {
            state.SkipWithError("the live sites waited for the dead one");
            return;
        }
    }
    state.counters["sites"] = kSites;
}

} // namespace

BENCHMARK(FillTheTableBesideADeadSite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(FillTheTable)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
