#pragma once

// The figures of one row of the all-sites table: today, the last 7 and the last 30 days, each
// against the same stretch of time just before it, and the last 30 days one by one for the
// row's bar line. All of it comes from one request for buckets (action 8) whose bounds are
// local midnights, so a day is the owner's day wherever the counter stands.

#include "counter/SiteBuckets.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <optional>
#include <vector>

namespace allsites {

inline constexpr int kDaysShown = 30; // the bar line's days, and the longest period

struct GlanceBounds {
    // The local midnights of the 60 days before tomorrow (today the last), then tomorrow's.
    std::vector<std::int64_t> days;
    // The end of the hour running now, and that moment 1, 7 and 30 local days earlier: each
    // period is compared with the one before it up to the same time of day, not with a whole
    // day against a day half gone.
    std::int64_t hourEnd = 0;
    // What the counter is asked for: the days and the three earlier moments, in order.
    std::vector<std::int64_t> bounds;
};

// The bounds at the second `now` in `zone`.
GlanceBounds MakeGlanceBounds(std::int64_t now, const QTimeZone& zone);

enum class Period { Today, Last7Days, Last30Days };
inline constexpr Period kAllPeriods[] = {Period::Today, Period::Last7Days, Period::Last30Days};

struct PeriodFigure {
    std::int64_t hits = 0;
    // The same stretch before it; nothing when the counter's history does not reach back over
    // all of it, so a young site shows no made-up growth.
    std::optional<std::int64_t> before;
    bool operator==(const PeriodFigure&) const = default;
};

struct SiteFigures {
    PeriodFigure today, last7Days, last30Days;
    std::vector<std::int64_t> days; // the last kDaysShown days' hits, oldest first, today last

    const PeriodFigure& Of(Period period) const;
    bool operator==(const SiteFigures&) const = default;
};

// The figures from the buckets the counter gave for `glance.bounds`. `historyFrom` is the
// counter's first hour with hits (action 6): 0 when it has none; nothing when it did not say,
// then the periods before count as kept.
SiteFigures FiguresOf(
    const GlanceBounds& glance, const std::vector<counter::Bucket>& buckets, std::optional<std::int64_t> historyFrom);

// The change in whole percent, rounded; nothing when there is nothing to compare with
// (no history before, or no hits before and none now has no change either: 0).
// Hits now after none before have no percentage: see ChangeText.
std::optional<std::int64_t> ChangePercent(const PeriodFigure& figure);

// "+12%", "-5%", "0%", "new" (hits after none before); empty when there is nothing before.
QString ChangeText(const PeriodFigure& figure);

// "1,234 (+12%)", or "1,234" alone without a comparison.
QString FigureText(const PeriodFigure& figure, const QLocale& locale);

} // namespace allsites
