/*
 * Turns one bucket reply into a row's figures. MakeGlanceBounds lays out the local midnights the
 * period sums need, plus the moments that match the end of this hour 1, 7 and 30 days back, all
 * sorted into one list of bounds. FiguresOf sums the buckets between those bounds for each period,
 * for the equally long stretch before it, and for each of the last 30 days. ChangePercent,
 * ChangeText and FigureText turn a period figure into its text.
 */
#include "allsites/GlanceFigures.h"

#include "history/HistoryAnswer.h"
#include "history/HistoryPeriods.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace allsites {
namespace {

// Twice the longest period, so that the 30 days shown have a whole 30 days before them to compare
// with.
constexpr int kDaysAsked = 2 * kDaysShown;

// The same local time of day, `days` days earlier.
std::int64_t Earlier(std::int64_t moment, int days, const QTimeZone& zone)
{
    // addDays keeps the local time of day, so across a clock change one day earlier can be 23 or
    // 25 hours in seconds.
    return QDateTime::fromSecsSinceEpoch(moment, zone).addDays(-days).toSecsSinceEpoch();
}

// The hits of the buckets that lie in [from, to): both are bounds, so buckets never straddle.
std::int64_t HitsBetween(
    const std::vector<std::int64_t>& bounds, const std::vector<counter::Bucket>& buckets, std::int64_t from, std::int64_t to)
{
    std::int64_t sum = 0;
    // Bucket i spans bounds[i] to bounds[i + 1]; the guard stops at whichever list runs out first.
    for (std::size_t i = 0; i < buckets.size() && i + 1 < bounds.size(); ++i)
        if (bounds[i] >= from && bounds[i + 1] <= to)
            sum = SaturatingAdd(sum, buckets[i].hits);
    return sum;
}

int DaysOf(Period period)
{
    switch (period) {
    case Period::Today: return 1;
    case Period::Last7Days: return 7;
    case Period::Last30Days: return kDaysShown;
    }
    // Reached only for a value outside the three enumerators.
    return 1;
}

} // namespace

GlanceBounds MakeGlanceBounds(std::int64_t now, const QTimeZone& zone)
{
    GlanceBounds glance;
    glance.days = MakeBars(HistoryRange::Last30Days, now, zone).bounds;
    glance.hourEnd = HourOf(now) + kSecondsPerHour;
    glance.bounds = glance.days;
    for (Period period : kAllPeriods) {
        const std::int64_t moment = Earlier(glance.hourEnd, DaysOf(period), zone);
        // Only moments strictly inside the day range are added. One that falls on an inner
        // midnight is removed as a duplicate by the unique below, so the bounds stay strictly
        // ascending.
        if (moment > glance.days.front() && moment < glance.days.back())
            glance.bounds.push_back(moment);
    }
    std::sort(glance.bounds.begin(), glance.bounds.end());
    glance.bounds.erase(std::unique(glance.bounds.begin(), glance.bounds.end()), glance.bounds.end());
    return glance;
}

const PeriodFigure& SiteFigures::Of(Period period) const
{
    switch (period) {
    case Period::Today: return today;
    case Period::Last7Days: return last7Days;
    case Period::Last30Days: return last30Days;
    }
    return today;
}

SiteFigures FiguresOf(
    const GlanceBounds& glance, const std::vector<counter::Bucket>& buckets, std::optional<std::int64_t> historyFrom)
{
    SiteFigures figures;
    // The indexing below needs exactly kDaysAsked + 1 midnights; with any other count every figure
    // stays zero, with no comparison and no days.
    if (glance.days.size() != static_cast<std::size_t>(kDaysAsked) + 1)
        return figures;
    const std::int64_t end = glance.days.back();
    auto figureOf = [&](int days) {
        // For 7 days, start is days[53], seven midnights before tomorrow's (days[60]), and
        // startBefore is days[46]; the period runs from start to end.
        const std::int64_t start = glance.days[kDaysAsked - days];
        const std::int64_t startBefore = glance.days[kDaysAsked - 2 * days];
        // The moment that matches the end of this hour, in the stretch before; when it is not
        // a bound (this hour ends the day) the stretch before is its whole days.
        std::int64_t endBefore = start;
        // Takes the last bound strictly between the two; for each period only its own earlier
        // moment lies in that stretch.
        for (std::int64_t bound : glance.bounds)
            if (bound > startBefore && bound < start)
                endBefore = bound;
        PeriodFigure figure{HitsBetween(glance.bounds, buckets, start, end), std::nullopt};
        // The comparison is kept when the counter did not say where its history begins, or when
        // its first hour is no later than FirstHourFrom(startBefore); a historyFrom of 0 drops
        // every comparison.
        const bool kept = !historyFrom || (*historyFrom > 0 && *historyFrom <= FirstHourFrom(startBefore));
        if (kept)
            figure.before = HitsBetween(glance.bounds, buckets, startBefore, endBefore);
        return figure;
    };
    figures.today = figureOf(1);
    figures.last7Days = figureOf(7);
    figures.last30Days = figureOf(kDaysShown);
    // Days 30 to 59: the first bar runs from days[30] to days[31], and the last from today's
    // midnight to tomorrow's.
    for (int day = kDaysAsked - kDaysShown; day < kDaysAsked; ++day)
        figures.days.push_back(HitsBetween(glance.bounds, buckets, glance.days[day], glance.days[day + 1]));
    return figures;
}

std::optional<std::int64_t> ChangePercent(const PeriodFigure& figure)
{
    // No comparison, or hits after none before: no percentage. Zero hits before and now give 0
    // just below.
    if (!figure.before || (*figure.before == 0 && figure.hits != 0))
        return std::nullopt;
    if (*figure.before == 0)
        return 0;
    // Before 80 and now 100 give +25; before 200 and now 150 give -25.
    const double change = 100.0 * (static_cast<double>(figure.hits) - static_cast<double>(*figure.before)) / static_cast<double>(*figure.before);
    // Counts near the largest int64 make changes no int64 holds.
    constexpr double kLimit = 1e15;
    return static_cast<std::int64_t>(std::llround(std::clamp(change, -kLimit, kLimit)));
}

QString ChangeText(const PeriodFigure& figure)
{
    if (!figure.before)
        return {};
    if (*figure.before == 0 && figure.hits != 0)
        return QStringLiteral("new");
    // Both cases in which ChangePercent gives nothing have returned above, so a value is there.
    const std::int64_t percent = *ChangePercent(figure);
    // Only a rise gets a plus; a fall prints its own minus, and no change prints "0%".
    return (percent > 0 ? QStringLiteral("+") : QString()) + QString::number(percent) + QLatin1Char('%');
}

QString FigureText(const PeriodFigure& figure, const QLocale& locale)
{
    const QString number = locale.toString(static_cast<qint64>(figure.hits));
    const QString change = ChangeText(figure);
    return change.isEmpty() ? number : number + QStringLiteral(" (") + change + QLatin1Char(')');
}

} // namespace allsites
