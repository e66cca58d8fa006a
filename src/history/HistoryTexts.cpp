/*
 * Words the History window's summary line and the axis and tooltip texts of its bars, in a locale.
 * HistorySummaryFrom sums the bars with AddUpHours and splits them at previousCount into this
 * period and the one before. While the period still runs, it cuts the earlier sum at
 * SameMomentBefore. HistorySummaryOf then compares the two sums with Comparison, or says the
 * history is too short. TextsOfBar formats a bar's start for its unit, using the locale's short
 * formats with the seconds or the year taken out.
 */
#include "history/HistoryTexts.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

struct RangeWords {
    const char* range; // "in the last 30 days"
    const char* before; // "the 30 days before"
};

RangeWords WordsOf(HistoryRange range)
{
    switch (range) {
    case HistoryRange::Last24Hours: return {"in the last 24 hours", "the 24 hours before"};
    case HistoryRange::Last7Days: return {"in the last 7 days", "the 7 days before"};
    case HistoryRange::Last30Days: return {"in the last 30 days", "the 30 days before"};
    case HistoryRange::Last90Days: return {"in the last 90 days", "the 90 days before"};
    case HistoryRange::Last12Months: return {"in the last 12 months", "the 12 months before"};
    case HistoryRange::SinceTheHistoryBegan: return {"since the history began", nullptr};
    case HistoryRange::Today: return {"today", "yesterday"};
    case HistoryRange::Yesterday: return {"yesterday", "the day before"};
    }
    // Reached only for a value outside the enum.
    return {"", nullptr};
}

// Its only caller passes a previousHits above zero, so the division below never divides by zero.
QString Comparison(std::int64_t hits, std::int64_t previousHits, const QLocale& locale, const char* before)
{
    const QString than = QString::fromLatin1(before);
    if (hits == previousHits)
        return QStringLiteral("as many as ") + than;
    const char* direction = hits > previousHits ? " more than " : " fewer than ";
    // Both counts are at most the largest int64, so their difference fits.
    const long double change = static_cast<long double>(hits > previousHits ? hits - previousHits : previousHits - hits)
        * 100 / static_cast<long double>(previousHits);
    // The change is a percentage of the previous count: 150 against 100 gives 50. A change that
    // rounds below 1, such as 1000 against 1001, is worded "less than 1".
    const long double rounded = std::round(change);
    if (rounded < 1)
        return QStringLiteral("less than 1") + locale.percent() + QString::fromLatin1(direction) + than;
    return locale.toString(static_cast<double>(rounded), 'f', 0) + locale.percent() + QString::fromLatin1(direction)
        + than;
}

std::int64_t SumOf(const std::vector<std::int64_t>& sums, std::size_t from, std::size_t to)
{
    std::int64_t total = 0;
    // A `to` past the end is cut to the vector's size.
    for (std::size_t i = from; i < to && i < sums.size(); ++i)
        total = SaturatingAdd(total, sums[i]);
    return total;
}

} // namespace

const char* RangeCaption(HistoryRange range)
{
    switch (range) {
    case HistoryRange::Last24Hours: return "Last 24 hours";
    case HistoryRange::Last7Days: return "Last 7 days";
    case HistoryRange::Last30Days: return "Last 30 days";
    case HistoryRange::Last90Days: return "Last 90 days";
    case HistoryRange::Last12Months: return "Last 12 months";
    case HistoryRange::SinceTheHistoryBegan: return "Since the history began";
    case HistoryRange::Today: return "Today";
    case HistoryRange::Yesterday: return "Yesterday";
    }
    return "";
}

QString HitsText(std::int64_t hits, const QLocale& locale)
{
    // The singular is used only for exactly 1; 0 reads "0 hits".
    return locale.toString(static_cast<qint64>(hits)) + (hits == 1 ? QStringLiteral(" hit") : QStringLiteral(" hits"));
}

QString HistorySummary(
    HistoryRange range, std::int64_t hits, std::optional<std::int64_t> previousHits, const QLocale& locale)
{
    const RangeWords words = WordsOf(range);
    QString summary = HitsText(hits, locale) + QLatin1Char(' ') + QString::fromLatin1(words.range);
    // There is no comparison when the range has no words for before, or when no previous count, or
    // a zero one, is given.
    if (words.before && previousHits && *previousHits > 0)
        summary += QStringLiteral(", ") + Comparison(hits, *previousHits, locale, words.before);
    return summary;
}

QString HistorySummaryFrom(HistoryRange range, const HistoryBars& bars, const HourlyHits& hours, std::int64_t now,
    std::optional<HistoryStart> start, const QTimeZone& zone, const QLocale& locale)
{
    const std::vector<std::int64_t> sums = AddUpHours(hours, bars.bounds);
    // The clamp keeps previous between 0 and Count, so empty bars give 0 and previous never passes
    // the sums.
    const auto previous = static_cast<std::size_t>(std::clamp(bars.previousCount, 0, bars.Count()));
    const std::int64_t hits = SumOf(sums, previous, sums.size());
    if (previous == 0)
        return HistorySummary(range, hits, std::nullopt, locale);
    // The bars stay whole; only the sum compared with stops at the same moment.
    const std::optional<std::int64_t> moment = SameMomentBefore(bars, now);
    const std::int64_t previousHits
        = moment ? AddUpHours(hours, {bars.bounds.front(), *moment}).front() : SumOf(sums, 0, previous);
    return HistorySummaryOf(range, bars, hits, previousHits, moment.has_value(), start, zone, locale);
}

QString HistorySummaryOf(HistoryRange range, const HistoryBars& bars, std::int64_t hits, std::int64_t previousHits,
    bool previousSoFar, std::optional<HistoryStart> start, const QTimeZone& zone, const QLocale& locale)
{
    // There is no previous period, or no bar, to compare with.
    if (bars.previousCount <= 0 || bars.bounds.size() < 2)
        return HistorySummary(range, hits, std::nullopt, locale);
    const RangeWords words = WordsOf(range);
    // A counter that does not say when its history began may have kept it for years: a first
    // hit in the period's first bar is taken as history over all of it.
    const bool wholePreviousPeriod = !start
        || (start->toldByCounter ? start->hour <= FirstHourFrom(bars.bounds.front()) : start->hour < bars.bounds[1]);
    if (!words.before || wholePreviousPeriod) {
        QString summary = HistorySummary(range, hits, previousHits, locale);
        // "Yesterday" alone reads as the whole of it; the longer periods before read as stretches.
        if (previousSoFar && range == HistoryRange::Today && previousHits > 0)
            summary += QStringLiteral(" by this hour");
        return summary;
    }
    // The start is worded as the long period text of the bar unit, such as a month name and year
    // for month bars.
    const QString since = TextsOfBar(bars.unit, start->hour, zone, locale, false).period;
    return HitsText(hits, locale) + QLatin1Char(' ') + QString::fromLatin1(words.range)
        + (start->toldByCounter ? QStringLiteral("; history since ") : QStringLiteral("; hits only since ")) + since
        + QStringLiteral(", too short to compare with ") + QString::fromLatin1(words.before);
}

QString HourAndMinuteFormat(const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // The seconds field, outside quoted text, goes with the separator in front of it:
    // "HH:mm:ss" gives "HH:mm", "h:mm:ss AP" gives "h:mm AP".
    bool quoted = false;
    for (qsizetype at = 0; at < format.size(); ++at) {
        // The quote toggles keep any "s" inside literal text.
        if (format[at] == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted || format[at] != QLatin1Char('s'))
            continue;
        qsizetype to = at;
        while (to < format.size() && format[to] == QLatin1Char('s'))
            ++to;
        qsizetype from = at;
        // Stepping back stops at a letter or a quote, so only the separators before the seconds
        // go.
        while (from > 0 && !format[from - 1].isLetter() && format[from - 1] != QLatin1Char('\''))
            --from;
        format.remove(from, to - from);
        // Resuming at from - 1 rescans the text that now follows the cut.
        at = from - 1;
    }
    return format.trimmed();
}

QString DayAndMonthFormat(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // Only the first run of "y" is removed.
    static const QRegularExpression year(QStringLiteral("y+"));
    const QRegularExpressionMatch found = year.match(format);
    if (!found.hasMatch())
        return format;
    qsizetype from = found.capturedStart();
    qsizetype to = found.capturedEnd();
    const auto isField = [&](qsizetype at) { return format[at].isLetter(); };
    bool fieldAfter = false;
    for (qsizetype at = to; at < format.size(); ++at)
        fieldAfter = fieldAfter || isField(at);
    if (fieldAfter) {
        // A leading year takes the separator after it with it: "yyyy-MM-dd" gives "MM-dd".
        while (to < format.size() && !isField(to))
            ++to;
    } else {
        // A trailing year takes the separator before it: "M/d/yy" gives "M/d".
        while (from > 0 && !isField(from - 1))
            --from;
    }
    format.remove(from, to - from);
    return format.trimmed();
}

BarTexts TextsOfBar(BarUnit unit, std::int64_t start, const QTimeZone& zone, const QLocale& locale, bool firstBar)
{
    // The start is converted in the given zone, so each text shows local time.
    const QDateTime at = QDateTime::fromSecsSinceEpoch(start, zone);
    const QDate date = at.date();
    switch (unit) {
    case BarUnit::Hour: {
        // A bar is a whole hour: its seconds say nothing.
        const QString time = locale.toString(at.time(), HourAndMinuteFormat(locale));
        return {time, locale.toString(date, QLocale::ShortFormat) + QLatin1Char(' ') + time,
            at.toString(Qt::ISODate).toStdString()};
    }
    case BarUnit::Day:
        return {locale.toString(date, DayAndMonthFormat(locale)),
            locale.dayName(date.dayOfWeek(), QLocale::ShortFormat) + QLatin1Char(' ')
                + locale.toString(date, QLocale::ShortFormat),
            date.toString(Qt::ISODate).toStdString()};
    case BarUnit::Month: {
        QString axis = locale.standaloneMonthName(date.month(), QLocale::ShortFormat);
        // The year is added on January and on the first bar, so a run of month bars shows where
        // each year starts.
        if (date.month() == 1 || firstBar)
            axis += QLatin1Char(' ') + locale.toString(date, QStringLiteral("yyyy"));
        return {axis,
            locale.standaloneMonthName(date.month(), QLocale::LongFormat) + QLatin1Char(' ')
                + locale.toString(date, QStringLiteral("yyyy")),
            date.toString(QStringLiteral("yyyy-MM")).toStdString()};
    }
    }
    // Reached only for a value outside the enum.
    return {};
}
