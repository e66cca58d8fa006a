// One page record of 1 MB up to just under the 32 MiB answer cap (a page address that long,
// as a broken or hostile counter may send), read and shown in the main window's page list and
// in the referer list: time and memory must grow in proportion to the record's size.
//
// "peak_MiB" is the rise of the process's peak resident memory over what it held before the
// fill (the answer itself, made beforehand, not counted).
#include "PageListWindow.h"
#include "stats/StatisticsPanel.h"
#include "ui/LinkListView.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

TfrmMain& Window()
{
    static TfrmMain& window = ShownWindow();
    return window;
}

// Kibibytes of a line of /proc/self/status ("VmRSS", "VmHWM").
long StatusKiB(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key + ":", 0) == 0)
            return std::stol(line.substr(key.size() + 1));
    return 0;
}

// From now on the peak is measured afresh.
void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void Show(benchmark::State& state, bool referers)
{
    const std::size_t bytes = static_cast<std::size_t>(state.range(0)) * 1000 * 1000;
    const std::string answer = referers ? "\"1\",\"" + std::string(bytes, 'r') + "\",\"keyword\",\"1\",\"5\"^OK"
                                        : "\"1\",\"/" + std::string(bytes, 'p') + ".php\",\"5\"^OK";
    TfrmMain& window = Window();
    TStatisticsPanel& statistics = window.Statistics();
    statistics.FillPageList("OK");
    statistics.FillRefererList("OK");
    QCoreApplication::processEvents();
    const long before = StatusKiB("VmRSS");
    ResetPeakMemory();
    for (auto _ : state) {
        if (referers)
            statistics.FillRefererList(answer);
        else
            statistics.FillPageList(answer);
        // Painted as a person would see it, the row selected and the window resized once.
        TLinkListView& list = referers ? *statistics.lvwReferers : *statistics.lvwPages;
        list.SelectRow(0);
        window.resize(window.width() + 1, window.height());
        QCoreApplication::processEvents();
        list.viewport()->repaint();
        benchmark::DoNotOptimize(list.RowCount());
    }
    state.counters["peak_MiB"] = static_cast<double>(StatusKiB("VmHWM") - before) / 1024.0;
    state.counters["MB"] = static_cast<double>(state.range(0));
    state.SetComplexityN(state.range(0));
    statistics.FillPageList("OK");
    statistics.FillRefererList("OK");
    QCoreApplication::processEvents();
}

void PageRecord(benchmark::State& state)
{
    Show(state, false);
}

void RefererRecord(benchmark::State& state)
{
    Show(state, true);
}

BENCHMARK(PageRecord)->Arg(1)->Arg(3)->Arg(10)->Arg(30)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(RefererRecord)->Arg(1)->Arg(3)->Arg(10)->Arg(30)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
