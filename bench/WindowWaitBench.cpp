// The real main window, offscreen, refreshing its page list from a loopback counter that
// answers each request after 2 s. A 5 ms timer on the user-interface thread stands for the
// window's events; the longest gap between its ticks while the refresh waits is how long an
// event could have waited. Goal: under 20 ms. Beside it, the same timer in an idle event loop
// for as long: what the machine itself gives, the floor no request can go below.
#include "shell/FMain.h"
#include "stats/StatisticsPanel.h"
#include "support/AppContextBuilder.h"
#include "support/RecordingServer.h"
#include "ui/LinkListView.h"
#include "ui/StatusBar.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The gaps between `start` and the moments in `ticks` (the last one the end): the longest so
// far, and how many exceed 20 ms.
struct Gaps {
    Clock::duration longest{};
    std::size_t over20 = 0;

    void Add(Clock::time_point start, const std::vector<Clock::time_point>& ticks)
    {
        Clock::time_point previous = start;
        for (const Clock::time_point tick : ticks) {
            longest = std::max(longest, tick - previous);
            over20 += tick - previous > 20ms ? 1 : 0;
            previous = tick;
        }
    }
    double LongestMs() const { return std::chrono::duration<double, std::milli>(longest).count(); }
};

// Runs `work` once per iteration and counts the gaps between the ticks of a 5 ms timer.
void MeasureTicks(benchmark::State& state, const std::function<void()>& work)
{
    std::vector<Clock::time_point> ticks;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ticks.push_back(Clock::now()); });
    timer.start();

    Gaps gaps;
    std::size_t tickCount = 0;
    for (auto _ : state) {
        ticks.clear();
        const auto start = Clock::now();
        work();
        const auto end = Clock::now();
        ticks.push_back(end);
        gaps.Add(start, ticks);
        tickCount += ticks.size() - 1;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    timer.stop();
    state.counters["longest_gap_ms"] = gaps.LongestMs();
    state.counters["ticks"] = static_cast<double>(tickCount);
    // Many: the window waits too long; one or two: the machine was busy with other work.
    state.counters["gaps_over_20ms"] = static_cast<double>(gaps.over20);
}

void RefreshWhileTheServerThinks(benchmark::State& state)
{
    RecordingServer server;
    server.Answer("/actions.php", [](const RecordedRequest& request) {
        const auto fields = request.Fields();
        const bool check = !fields.empty() && fields.front().second == "1";
        return ServerAnswer::Text(check ? "OK" : "\"1\",\"/index.php\",\"5\"^OK").After(2s);
    });
    TfrmMain window(AppContextBuilder("/nonexistent")
                        .Messages([](const std::string&, MessageKind, MessageButtons) { return false; })
                        .Build());
    window.Timer1->stop();
    window.ServerSettings.siteUrl = server.Url();
    window.show();
    QCoreApplication::processEvents();

    // Both requests wait 2 s for their answer.
    MeasureTicks(state, [&] { window.Statistics().btnRevfreshSegments->click(); });
    state.counters["rows"] = window.Statistics().lvwPages->RowCount();
}

void IdleEventLoopForAsLong(benchmark::State& state)
{
    QEventLoop loop;
    MeasureTicks(state, [&] {
        QTimer::singleShot(4s, &loop, &QEventLoop::quit);
        loop.exec();
    });
}

// An answer of six bytes, one every 60 ms, read by the bare client.
void ClientPumpsWhileAnAnswerTrickles(benchmark::State& state)
{
    RecordingServer server;
    server.Answer("/slow", ServerAnswer::Text("abcdef").InPieces(1, 60ms));
    std::vector<Clock::time_point> pumps;
    net::HttpClient client([&pumps] { pumps.push_back(Clock::now()); });
    Gaps gaps;
    for (auto _ : state) {
        pumps.clear();
        const auto start = Clock::now();
        const net::HttpResponse response = client.Get(server.Url("/slow"));
        const auto end = Clock::now();
        if (!response.ok) {
            state.SkipWithError(response.error.c_str());
            return;
        }
        pumps.push_back(end);
        gaps.Add(start, pumps);
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["longest_gap_ms"] = gaps.LongestMs();
    state.counters["gaps_over_20ms"] = static_cast<double>(gaps.over20);
}

// A server that never answers; on the third pump the client is aborted (argument 0) or
// destroyed, as when the main window closes (argument 1). Time from then until the request
// returns: goal, at once (a few milliseconds).
void RequestEndsOnceAbortedFromThePump(benchmark::State& state)
{
    const bool destroy = state.range(0) == 1;
    RecordingServer server;
    server.Answer("/silent", ServerAnswer::NeverAnswer());
    Clock::duration longest{};
    for (auto _ : state) {
        int pumps = 0;
        Clock::time_point aborted{};
        std::unique_ptr<net::HttpClient> client;
        client = std::make_unique<net::HttpClient>([&] {
            if (++pumps != 3)
                return;
            aborted = Clock::now();
            if (destroy)
                client.reset();
            else
                client->Disconnect();
        });
        net::HttpClient& running = *client;
        const net::HttpResponse response = running.Get(server.Url("/silent"));
        const auto end = Clock::now();
        if (response.ok || response.error != "aborted") {
            state.SkipWithError(("not ended by the abort: " + response.error).c_str());
            return;
        }
        longest = std::max(longest, end - aborted);
        state.SetIterationTime(std::chrono::duration<double>(end - aborted).count());
    }
    state.counters["longest_ms"] = std::chrono::duration<double, std::milli>(longest).count();
}

BENCHMARK(RefreshWhileTheServerThinks)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(IdleEventLoopForAsLong)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ClientPumpsWhileAnAnswerTrickles)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(RequestEndsOnceAbortedFromThePump)
    ->ArgName("destroyed")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
