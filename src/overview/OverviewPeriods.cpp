/*
 * Maps each offered period to the word it is kept under and back, and reads the counter's buckets
 * into a period's figures. OverviewBounds lists the bounds to ask the counter for, with the same
 * moment of the period before added among them. ReadOverview walks the answer's buckets in that
 * same order, sends each to the bar that holds it, and splits the totals at previousCount bars.
 */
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
    // Fewer than two bounds means no bar at all, so the span is left empty.
    if (bars.bounds.size() < 2)
        return {};
    // The period's own bars follow the previousCount bars of the period before, and clamping keeps
    // the index inside the bounds: previousCount 7 with Count() 14 starts at bounds[7].
    const auto start = static_cast<std::size_t>(std::clamp(bars.previousCount, 0, bars.Count()));
    return {FirstHourFrom(bars.bounds[start]), FirstHourFrom(bars.bounds.back()) - kSecondsPerHour};
}

std::vector<std::int64_t> OverviewBounds(const HistoryBars& bars, std::optional<std::int64_t> sameMomentBefore)
{
    std::vector<std::int64_t> bounds = bars.bounds;
    if (sameMomentBefore) {
        const auto at = std::lower_bound(bounds.begin(), bounds.end(), *sameMomentBefore);
        // The moment is inserted only when it is absent, so the bounds stay sorted and without
        // duplicates: {0, 100, 200} with 150 gives {0, 100, 150, 200}, and with 100 it stays as it
        // is.
        if (at == bounds.end() || *at != *sameMomentBefore)
            bounds.insert(at, *sameMomentBefore);
    }
    return bounds;
}

Overview ReadOverview(
    const HistoryBars& bars, const std::vector<counter::Bucket>& buckets, std::optional<std::int64_t> sameMomentBefore)
{
    Overview overview;
    overview.hits.assign(static_cast<std::size_t>(bars.Count()), 0);
    overview.previousSoFar = sameMomentBefore.has_value();
    const std::vector<std::int64_t> bounds = OverviewBounds(bars, sameMomentBefore);
    const auto previous = static_cast<std::size_t>(std::max(bars.previousCount, 0));
    // Bucket i spans bounds[i] to bounds[i + 1], so buckets beyond the last bound are ignored.
    for (std::size_t i = 0; i < buckets.size() && i + 1 < bounds.size(); ++i) {
        // The bar whose span holds this bucket: the moment's two buckets go into one bar.
        const auto after = std::upper_bound(bars.bounds.begin(), bars.bounds.end(), bounds[i]);
        const auto bar = static_cast<std::size_t>(after - bars.bounds.begin()) - 1;
        if (after == bars.bounds.begin() || bar >= overview.hits.size())
            continue;
        overview.hits[bar] = SaturatingAdd(overview.hits[bar], buckets[i].hits);
        if (bar < previous) {
            // Only buckets that start before the moment count toward the period before's total;
            // the bucket from the moment on still fills its bar in hits.
            if (!sameMomentBefore || bounds[i] < *sameMomentBefore)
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
    return HistorySummaryOf(period, bars, overview.total, overview.previousTotal, overview.previousSoFar,
        HistoryStart{historyFrom, true}, zone, locale);
}

QString RobotsText(std::int64_t robots, const QLocale& locale)
{
    return QStringLiteral("Robots: ") + locale.toString(static_cast<qint64>(robots))
        + (robots == 1 ? QStringLiteral(" view") : QStringLiteral(" views"))
        + QStringLiteral(" in this period (not counted)");
}
