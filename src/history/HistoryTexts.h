#pragma once

// What the History window says in words: the total against the previous period, and each
// bar's date in the user's locale (on the axis, in the table, in the hover text) and in
// ISO 8601 for files.

#include "history/HistoryPeriods.h"

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The name a list of ranges shows: "Last 30 days", "Today".
const char* RangeCaption(HistoryRange range);

// "1 hit", "4,210 hits".
QString HitsText(std::int64_t hits, const QLocale& locale);

// "4,210 hits in the last 30 days, 12% more than the 30 days before". The comparison is
// left out when there is no previous period (nothing given) or it had no hits.
QString HistorySummary(
    HistoryRange range, std::int64_t hits, std::optional<std::int64_t> previousHits, const QLocale& locale);

// Where the program learned when the counter's hits over time begin.
struct HistoryStart {
    std::int64_t hour = 0; // the first hour with hits, Unix seconds
    // True: the counter said so. False: the counter does not say, and this is the first hour
    // with hits that its answer shows, which may lie after the real start.
    bool toldByCounter = false;
};

// The summary of the hours that came for `bars` at the second `now` (the range's own hits, and
// the period before's when the range has one) given when the history begins. While the range
// still runs, its hits so far are compared with the period before up to the same moment
// (SameMomentBefore), and today's sentence ends "by this hour"; a period that is over compares
// whole with whole. The percentage against the period before is given only when that period
// lies wholly inside the history: the counter's first hour is at or before the previous
// period's first hour; a first hit shown within its first bar will do for a counter that does
// not say. Otherwise the sentence says since when there are hits: "1,705 hits in the last 90
// days; history since Mon 3/3/25, too short to compare with the 90 days before". No start known
// (no hits at all): as HistorySummary.
QString HistorySummaryFrom(HistoryRange range, const HistoryBars& bars, const HourlyHits& hours, std::int64_t now,
    std::optional<HistoryStart> start, const QTimeZone& zone, const QLocale& locale);
// The same from the range's hits and those of the period before it, for a caller that counts
// them otherwise; `previousSoFar`: the period before is counted up to the same moment only.
QString HistorySummaryOf(HistoryRange range, const HistoryBars& bars, std::int64_t hits, std::int64_t previousHits,
    bool previousSoFar, std::optional<HistoryStart> start, const QTimeZone& zone, const QLocale& locale);

struct BarTexts {
    QString axis; // short, under the bar
    QString period; // the table's and the hover text's name of the bar
    std::string iso; // the bar's start in ISO 8601, for files
};

// The texts of the bar that starts at the second `start`. A month's axis text names the
// year in January and on the first bar.
BarTexts TextsOfBar(BarUnit unit, std::int64_t start, const QTimeZone& zone, const QLocale& locale, bool firstBar);

// The locale's short date without its year ("M/d", "dd.MM").
QString DayAndMonthFormat(const QLocale& locale);
// The locale's short time without its seconds ("h:mm AP", "HH:mm").
QString HourAndMinuteFormat(const QLocale& locale);
