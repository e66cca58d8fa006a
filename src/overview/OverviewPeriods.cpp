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

std::optional<std::int64_t> SameMomentBefore(const HistoryBars& bars, std::int64_t now)
{
    if (bars.previousCount <= 0 || static_cast<std::size_t>(bars.previousCount) + 1 >= bars.bounds.size())
        return std::nullopt;
    const std::int64_t start = bars.bounds[static_cast<std::size_t>(bars.previousCount)];
    const std::int64_t hourEnd = HourOf(now) + kSecondsPerHour;
    if (hourEnd <= start || hourEnd >= bars.bounds.back())
        return std::nullopt;
    // As many counter hours into the period before as this period has had, so a day after one
    // of 23 or 25 hours still compares like with like.
    const std::int64_t moment = FirstHourFrom(bars.bounds.front()) + (hourEnd - FirstHourFrom(start));
    if (moment <= bars.bounds.front() || moment >= start)
        return std::nullopt;
    return moment;
}

std::vector<std::int64_t> OverviewBounds(const HistoryBars& bars, std::optional<std::int64_t> sameMomentBefore)
{
    std::vector<std::int64_t> bounds = bars.bounds;
    if (sameMomentBefore) {
        const auto at = std::lower_bound(bounds.begin(), bounds.end(), *sameMomentBefore);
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
    for (std::size_t i = 0; i < buckets.size() && i + 1 < bounds.size(); ++i) {
        // The bar whose span holds this bucket: the moment's two buckets go into one bar.
        const auto after = std::upper_bound(bars.bounds.begin(), bars.bounds.end(), bounds[i]);
        const auto bar = static_cast<std::size_t>(after - bars.bounds.begin()) - 1;
        if (after == bars.bounds.begin() || bar >= overview.hits.size())
            continue;
        overview.hits[bar] = SaturatingAdd(overview.hits[bar], buckets[i].hits);
        if (bar < previous) {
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
    QString summary = HistorySummaryOf(
        period, bars, overview.total, overview.previousTotal, HistoryStart{historyFrom, true}, zone, locale);
    // "Yesterday" alone reads as the whole of it; the longer periods before read as stretches.
    if (period == HistoryRange::Today && overview.previousSoFar && (summary.endsWith(QStringLiteral(" than yesterday")) || summary.endsWith(QStringLiteral(" as many as yesterday"))))
        summary += QStringLiteral(" by this hour");
    return summary;
}

QString RobotsText(std::int64_t robots, const QLocale& locale)
{
    return QStringLiteral("Robots: ") + locale.toString(static_cast<qint64>(robots))
        + (robots == 1 ? QStringLiteral(" view") : QStringLiteral(" views"))
        + QStringLiteral(" in this period (not counted)");
}
