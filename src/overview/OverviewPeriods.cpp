#include "overview/OverviewPeriods.h"

#include <algorithm>

namespace {

struct PeriodName {
    HistoryRange period;
    const char* key;
};
constexpr PeriodName kKeys[] = {{HistoryRange::Today, "today"}, {HistoryRange::Yesterday, "yesterday"},
    {HistoryRange::Last7Days, "7days"}, {HistoryRange::Last30Days, "30days"}, {HistoryRange::Last90Days, "90days"},
    {HistoryRange::Last12Months, "12months"}};

} // namespace

std::string PeriodKey(HistoryRange period)
{
    for (const PeriodName& name : kKeys)
        if (name.period == period)
            return name.key;
    return {};
}

std::optional<HistoryRange> PeriodOfKey(std::string_view key)
{
    for (const PeriodName& name : kKeys)
        if (key == name.key)
            return name.period;
    return std::nullopt;
}

HourSpan PeriodHours(const HistoryBars& bars)
{
    if (bars.bounds.size() < 2)
        return {};
    const auto start = static_cast<std::size_t>(std::clamp(bars.previousCount, 0, bars.Count()));
    return {FirstHourFrom(bars.bounds[start]), FirstHourFrom(bars.bounds.back()) - kSecondsPerHour};
}

Overview ReadOverview(const HistoryBars& bars, const std::vector<counter::Bucket>& buckets)
{
    Overview overview;
    const auto previous = static_cast<std::size_t>(std::max(bars.previousCount, 0));
    for (std::size_t i = 0; i < buckets.size(); ++i) {
        overview.hits.push_back(buckets[i].hits);
        if (i < previous) {
            overview.previousTotal = SaturatingAdd(overview.previousTotal, buckets[i].hits);
        } else {
            overview.total = SaturatingAdd(overview.total, buckets[i].hits);
            overview.robots = SaturatingAdd(overview.robots, buckets[i].robots);
        }
    }
    return overview;
}

QString OverviewSummary(HistoryRange period, const HistoryBars& bars, const Overview& overview,
    std::int64_t historyFrom, const QTimeZone& zone, const QLocale& locale)
{
    // Without a first hour from the counter there is no history to compare with.
    if (historyFrom <= 0)
        return HistorySummary(period, overview.total, std::nullopt, locale);
    return HistorySummaryFrom(period, bars, overview.hits, HistoryStart{historyFrom, true}, zone, locale);
}

QString RobotsText(std::int64_t robots, const QLocale& locale)
{
    return QStringLiteral("Robots: ") + locale.toString(static_cast<qint64>(robots))
        + (robots == 1 ? QStringLiteral(" view") : QStringLiteral(" views"))
        + QStringLiteral(" in this period (not counted)");
}
