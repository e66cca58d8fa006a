/*
 * Turns a history range and the current second into bar bounds in a time zone, the hour span to
 * request, and per-bar sums. MakeBars takes the unit and count from BarUnitOf and BarCountOf. It
 * lays out twice the count of bars so that the previous period comes first. RequestSpan asks from
 * MakeBars' first bound, rounded up to an hour. SameMomentBefore reads the same bounds and
 * previousCount to find where the earlier period is cut. AddUpHours drops each hour with hits into
 * the bar it starts in.
 */
#include "history/HistoryPeriods.h"

#include <QDate>
#include <QDateTime>

namespace {

// The first second of a day, also when a daylight-saving change skips its midnight.
std::int64_t StartOf(QDate day, const QTimeZone& zone)
{
    return day.startOfDay(zone).toSecsSinceEpoch();
}

QDate LocalDate(std::int64_t seconds, const QTimeZone& zone)
{
    return QDateTime::fromSecsSinceEpoch(seconds, zone).date();
}

QDate FirstOfMonth(QDate day)
{
    return QDate(day.year(), day.month(), 1);
}

int MonthsBetween(QDate from, QDate to)
{
    return (to.year() - from.year()) * 12 + to.month() - from.month();
}

} // namespace

QTimeZone TimeZoneNamed(const std::string& name)
{
    if (!name.empty()) {
        QTimeZone zone(QByteArray::fromStdString(name));
        // An unknown name gives an invalid zone, so the system zone is used instead.
        if (zone.isValid())
            return zone;
    }
    return QTimeZone::systemTimeZone();
}

BarUnit BarUnitOf(HistoryRange range)
{
    switch (range) {
    case HistoryRange::Last24Hours:
    case HistoryRange::Today:
    case HistoryRange::Yesterday: return BarUnit::Hour;
    case HistoryRange::Last7Days:
    case HistoryRange::Last30Days:
    case HistoryRange::Last90Days: return BarUnit::Day;
    case HistoryRange::Last12Months:
    case HistoryRange::SinceTheHistoryBegan: return BarUnit::Month;
    }
    // Reached only for a value outside the enum.
    return BarUnit::Day;
}

int BarCountOf(HistoryRange range)
{
    switch (range) {
    case HistoryRange::Last24Hours:
    case HistoryRange::Today:
    case HistoryRange::Yesterday: return 24;
    case HistoryRange::Last7Days: return 7;
    case HistoryRange::Last30Days: return 30;
    case HistoryRange::Last90Days: return 90;
    case HistoryRange::Last12Months: return 12;
    case HistoryRange::SinceTheHistoryBegan: return 0;
    }
    return 0;
}

HistoryBars MakeBars(
    HistoryRange range, std::int64_t now, const QTimeZone& zone, std::optional<std::int64_t> firstHourWithHits)
{
    // previousCount starts as the range's own bar count; the Today and Yesterday branch replaces
    // it.
    HistoryBars bars{.unit = BarUnitOf(range), .bounds = {}, .previousCount = BarCountOf(range)};
    const int count = BarCountOf(range);
    const QDate today = LocalDate(now, zone);
    switch (bars.unit) {
    case BarUnit::Hour: {
        if (range == HistoryRange::Today || range == HistoryRange::Yesterday) {
            // The hours of a local day and of the day before it, from midnight to midnight.
            const QDate day = range == HistoryRange::Today ? today : today.addDays(-1);
            const std::int64_t before = StartOf(day.addDays(-1), zone);
            const std::int64_t start = StartOf(day, zone);
            const std::int64_t end = StartOf(day.addDays(1), zone);
            for (std::int64_t bound = before; bound < end; bound += kSecondsPerHour)
                bars.bounds.push_back(bound);
            bars.bounds.push_back(end);
            // The count is rounded up over the day before. A day before with 25 hours across a
            // change gives 25 previous bars, and the rest of the bounds are the day's own hours.
            bars.previousCount = static_cast<int>((start - before + kSecondsPerHour - 1) / kSecondsPerHour);
            break;
        }
        // For Last24Hours the first bar starts 47 hours before this hour. The 49 bounds then give
        // 48 bars that end at the end of this hour.
        const std::int64_t first = HourOf(now) - (2 * count - 1) * kSecondsPerHour;
        for (int i = 0; i <= 2 * count; ++i)
            bars.bounds.push_back(first + i * kSecondsPerHour);
        break;
    }
    case BarUnit::Day: {
        // For Last7Days the first day is 13 days before today, and 15 day starts give 14 bars
        // ending at tomorrow's midnight.
        const QDate first = today.addDays(1 - 2 * count);
        for (int i = 0; i <= 2 * count; ++i)
            bars.bounds.push_back(StartOf(first.addDays(i), zone));
        break;
    }
    case BarUnit::Month: {
        const QDate thisMonth = FirstOfMonth(today);
        QDate first = thisMonth.addMonths(1 - 2 * count);
        if (range == HistoryRange::SinceTheHistoryBegan) {
            // With no hit known, the bars stay empty and previousCount stays 0.
            if (!firstHourWithHits)
                return bars;
            // previousCount is 0 here from BarCountOf, so these bars have no previous period.
            first = FirstOfMonth(LocalDate(*firstHourWithHits, zone));
        }
        // There is one bar per month, from first to this month included, and one more bound for
        // the start of next month.
        const int months = MonthsBetween(first, thisMonth) + 1;
        for (int i = 0; i <= months; ++i)
            bars.bounds.push_back(StartOf(first.addMonths(i), zone));
        break;
    }
    }
    return bars;
}

HourSpan RequestSpan(HistoryRange range, std::int64_t now, const QTimeZone& zone)
{
    const std::int64_t thisHour = HourOf(now);
    if (range == HistoryRange::SinceTheHistoryBegan)
        return {thisHour - (kMaxHistoryHours - 1) * kSecondsPerHour, thisHour};
    // The first bound is rounded up to a whole hour. An hour starting before it would fall before
    // every bar in AddUpHours anyway.
    return {FirstHourFrom(MakeBars(range, now, zone).bounds.front()), thisHour};
}

std::optional<std::int64_t> SameMomentBefore(const HistoryBars& bars, std::int64_t now)
{
    // There must be a previous period and at least one bar of the current one after it.
    if (bars.previousCount <= 0 || static_cast<std::size_t>(bars.previousCount) + 1 >= bars.bounds.size())
        return std::nullopt;
    const std::int64_t start = bars.bounds[static_cast<std::size_t>(bars.previousCount)];
    const std::int64_t hourEnd = HourOf(now) + kSecondsPerHour;
    // This period must still run past the end of this hour; otherwise whole compares with whole.
    if (hourEnd <= start || hourEnd >= bars.bounds.back())
        return std::nullopt;
    // As many counter hours into the period before as this period has had, so a day after one
    // of 23 or 25 hours still compares like with like.
    const std::int64_t moment = FirstHourFrom(bars.bounds.front()) + (hourEnd - FirstHourFrom(start));
    // The moment must fall strictly inside the previous period.
    if (moment <= bars.bounds.front() || moment >= start)
        return std::nullopt;
    return moment;
}

std::vector<std::int64_t> AddUpHours(const HourlyHits& hours, const std::vector<std::int64_t>& bounds)
{
    std::vector<std::int64_t> sums(bounds.empty() ? 0 : bounds.size() - 1, 0);
    std::size_t bar = 0;
    // Hours come in time order and bounds ascend, so bar only moves forward, and the loop stops
    // once every bar is passed.
    for (std::size_t i = 0; i < hours.hits.size() && bar < sums.size(); ++i) {
        if (hours.hits[i] == 0)
            continue;
        const std::int64_t hour = hours.span.fromHour + static_cast<std::int64_t>(i) * kSecondsPerHour;
        while (bar < sums.size() && hour >= bounds[bar + 1])
            ++bar;
        // An hour before the first bound belongs to no bar and is passed over.
        if (bar < sums.size() && hour >= bounds[bar])
            sums[bar] = SaturatingAdd(sums[bar], hours.hits[i]);
    }
    return sums;
}
