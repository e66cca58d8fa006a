#pragma once

// How the owner's first screen reads a period: which periods it offers, the name each is kept
// under between runs, the hours the page list and the referers are asked for, and the site's
// buckets read into the period's bars, total, the total before it and its robots.

#include "counter/SiteBuckets.h"
#include "history/HistoryPeriods.h"
#include "history/HistoryTexts.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// In the order the period box lists them.
inline constexpr HistoryRange kOverviewPeriods[] = {HistoryRange::Today, HistoryRange::Yesterday,
    HistoryRange::Last7Days, HistoryRange::Last30Days, HistoryRange::Last90Days, HistoryRange::Last12Months};
// Until the owner picks another.
inline constexpr HistoryRange kDefaultOverviewPeriod = HistoryRange::Last30Days;

// The word a period is kept under ("30days"), and the period of a kept word; nothing for a word
// that names none of kOverviewPeriods.
std::string PeriodKey(HistoryRange period);
std::optional<HistoryRange> PeriodOfKey(std::string_view key);

// The whole hours of the period itself (not the one before it), as the page list and the
// referers of a period take them: every hour whose first second lies in the period.
HourSpan PeriodHours(const HistoryBars& bars);

// What the counter is asked for: the bars' bounds, and that moment among them.
std::vector<std::int64_t> OverviewBounds(const HistoryBars& bars, std::optional<std::int64_t> sameMomentBefore);

struct Overview {
    std::vector<std::int64_t> hits; // a bar each, the period before first, whole
    std::int64_t total = 0; // of the period itself
    std::int64_t previousTotal = 0; // of the period before it, up to the same moment when there is one
    bool previousSoFar = false; // previousTotal stops at the same moment
    std::int64_t robots = 0; // robots' views in the period, counted nowhere else
};
// The buckets of an answer to OverviewBounds(bars, sameMomentBefore) (counter::ReadSiteBucketsAnswer
// checked them); the bar the moment splits is whole again in `hits`.
Overview ReadOverview(const HistoryBars& bars, const std::vector<counter::Bucket>& buckets,
    std::optional<std::int64_t> sameMomentBefore = std::nullopt);

// "4,210 hits in the last 30 days, 12% more than the 30 days before" ("…, 5% more than yesterday
// by this hour" for today so far), compared only when the
// counter's history (its first hour, 0 when it has none or does not say) covers the period
// before, as the History window does.
QString OverviewSummary(HistoryRange period, const HistoryBars& bars, const Overview& overview,
    std::int64_t historyFrom, const QTimeZone& zone, const QLocale& locale);
// "Robots: 312 views in this period (not counted)".
QString RobotsText(std::int64_t robots, const QLocale& locale);

// In place of the overview when the counter's scripts are older than the program.
inline constexpr const char* kOverviewNotSupportedText
    = "Hits by period, the pages' hits of the period and the site's referers need the new counter scripts: "
      "upload them to your site.";
