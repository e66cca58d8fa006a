#include "history/HistoryTexts.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

struct SummaryCase {
    HistoryRange range;
    std::int64_t hits;
    std::optional<std::int64_t> previous;
    const char* expected;
};

class Summary : public testing::TestWithParam<SummaryCase> { };

TEST_P(Summary, SaysTheTotalAndItsChangeInWords)
{
    EXPECT_EQ(HistorySummary(GetParam().range, GetParam().hits, GetParam().previous, kEnglish).toStdString(),
        GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Summary,
    testing::Values(SummaryCase{HistoryRange::Last30Days, 4210, 3759,
                        "4,210 hits in the last 30 days, 12% more than the 30 days before"},
        SummaryCase{HistoryRange::Last7Days, 88, 100, "88 hits in the last 7 days, 12% fewer than the 7 days before"},
        SummaryCase{HistoryRange::Last24Hours, 1, 1, "1 hit in the last 24 hours, as many as the 24 hours before"},
        SummaryCase{HistoryRange::Last90Days, 1001, 1000,
            "1,001 hits in the last 90 days, less than 1% more than the 90 days before"},
        SummaryCase{
            HistoryRange::Last12Months, 0, 5, "0 hits in the last 12 months, 100% fewer than the 12 months before"},
        SummaryCase{
            HistoryRange::Last30Days, 3000, 1, "3,000 hits in the last 30 days, 299,900% more than the 30 days before"},
        // Half a percent rounds up to one.
        SummaryCase{HistoryRange::Last7Days, 201, 200, "201 hits in the last 7 days, 1% more than the 7 days before"},
        // No percentage of nothing, and none when there is no period before.
        SummaryCase{HistoryRange::Last30Days, 4210, 0, "4,210 hits in the last 30 days"},
        SummaryCase{HistoryRange::SinceTheHistoryBegan, 52000, std::nullopt, "52,000 hits since the history began"},
        SummaryCase{HistoryRange::Last30Days, INT64_MAX, INT64_MAX,
            "9,223,372,036,854,775,807 hits in the last 30 days, as many as the 30 days before"}));

// The comparison with the period before is made only over hours the counter kept. The last 90
// days to 2025-03-31 in Berlin: the period before runs from 3 October 2024 to 31 December.
struct StartCase {
    const char* name;
    HistoryRange range;
    std::optional<HistoryStart> start; // hour given as hours after the previous period's start
    const char* expected;
};

class SummaryFrom : public testing::TestWithParam<StartCase> { };

TEST_P(SummaryFrom, ComparesOnlyAPeriodBeforeThatLiesWithinTheHistory)
{
    const QTimeZone zone("Europe/Berlin");
    // The whole history runs from the month of its first hits, here 400 days back.
    const std::optional<std::int64_t> firstHits = GetParam().range == HistoryRange::SinceTheHistoryBegan
        ? std::optional<std::int64_t>(1743417000 - 400 * 86400)
        : std::nullopt;
    const HistoryBars bars = MakeBars(GetParam().range, 1743417000, zone, firstHits);
    // 8 hits at the start of the last day (or hour) of the period before, 1,705 at the start of
    // the last of the range.
    HourlyHits hours{.kept = true, .span = RequestSpan(GetParam().range, 1743417000, zone), .hits = {}};
    hours.hits.assign(static_cast<std::size_t>(HourCount(hours.span)), 0);
    const auto hitsAt = [&](std::int64_t second) -> std::int64_t& {
        return hours.hits[static_cast<std::size_t>((FirstHourFrom(second) - hours.span.fromHour) / 3600)];
    };
    if (bars.previousCount > 0)
        hitsAt(bars.bounds[static_cast<std::size_t>(bars.previousCount) - 1]) = 8;
    hitsAt(bars.bounds[bars.bounds.size() - 2]) = 1705;
    std::optional<HistoryStart> start = GetParam().start;
    if (start)
        start->hour = bars.bounds.front() + start->hour * 3600;
    EXPECT_EQ(HistorySummaryFrom(GetParam().range, bars, hours, 1743417000, start, zone, kEnglish).toStdString(),
        GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SummaryFrom,
    testing::Values(
        StartCase{"ToldAtThePeriodsStart", HistoryRange::Last90Days, HistoryStart{0, true},
            "1,705 hits in the last 90 days, 21,213% more than the 90 days before"},
        StartCase{"ToldLongBefore", HistoryRange::Last90Days, HistoryStart{-5000, true},
            "1,705 hits in the last 90 days, 21,213% more than the 90 days before"},
        StartCase{"ToldAnHourLate", HistoryRange::Last90Days, HistoryStart{1, true},
            "1,705 hits in the last 90 days; history since Thu 10/3/24, too short to compare with the 90 days before"},
        StartCase{"ToldOnThePeriodsLastDay", HistoryRange::Last90Days, HistoryStart{89 * 24 + 14, true},
            "1,705 hits in the last 90 days; history since Tue 12/31/24, too short to compare with the 90 days "
            "before"},
        StartCase{"ToldWithinTheRange", HistoryRange::Last90Days, HistoryStart{120 * 24 + 12, true},
            "1,705 hits in the last 90 days; history since Fri 1/31/25, too short to compare with the 90 days before"},
        // A counter that does not say: its first hit in the period's first bar will do.
        StartCase{"FirstHitOnThePeriodsFirstDay", HistoryRange::Last90Days, HistoryStart{20, false},
            "1,705 hits in the last 90 days, 21,213% more than the 90 days before"},
        StartCase{"FirstHitOnThePeriodsLastDay", HistoryRange::Last90Days, HistoryStart{89 * 24 + 14, false},
            "1,705 hits in the last 90 days; hits only since Tue 12/31/24, too short to compare with the 90 days "
            "before"},
        StartCase{"NoStartKnown", HistoryRange::Last90Days, std::nullopt,
            "1,705 hits in the last 90 days, 21,213% more than the 90 days before"},
        // Berlin's clocks went forward that night: 22 hours after 1 PM is 11 AM.
        StartCase{"HoursWithoutSeconds", HistoryRange::Last24Hours, HistoryStart{22, true},
            "1,705 hits in the last 24 hours; history since 3/30/25 11:00 AM, too short to compare with the 24 "
            "hours before"},
        StartCase{"Months", HistoryRange::Last12Months, HistoryStart{24 * 400, false},
            "1,705 hits in the last 12 months; hits only since May 2024, too short to compare with the 12 months "
            "before"},
        StartCase{"NoPeriodBefore", HistoryRange::SinceTheHistoryBegan, HistoryStart{24 * 400, true},
            "1,705 hits since the history began"}),
    [](const auto& info) { return std::string(info.param.name); });

// A site with 100 hits every hour up to this one. A range still running compares its hours so
// far with as many hours of the period before, so nothing has changed; a whole one compares
// whole with whole. `late` more hits in the last hour of the period before count only then.
struct SoFarCase {
    const char* name;
    HistoryRange range;
    const char* zone;
    QDateTime now; // in UTC, read in `zone`
    std::int64_t late;
    const char* expected;
};

void PrintTo(const SoFarCase& c, std::ostream* out)
{
    *out << c.name;
}

class SummarySoFar : public testing::TestWithParam<SoFarCase> { };

TEST_P(SummarySoFar, ARunningRangeComparesWithThePeriodBeforeUpToTheSameMoment)
{
    const SoFarCase& c = GetParam();
    const QTimeZone zone(c.zone);
    const std::int64_t now = c.now.toSecsSinceEpoch();
    const HistoryBars bars = MakeBars(c.range, now, zone);
    HourlyHits hours{.kept = true, .span = RequestSpan(c.range, now, zone), .hits = {}};
    hours.hits.assign(static_cast<std::size_t>(HourCount(hours.span)), 100);
    const std::int64_t lastHourBefore
        = FirstHourFrom(bars.bounds[static_cast<std::size_t>(bars.previousCount)]) - 3600;
    hours.hits[static_cast<std::size_t>((lastHourBefore - hours.span.fromHour) / 3600)] += c.late;
    const HistoryStart start{bars.bounds.front() - 1000 * 3600, true};
    EXPECT_EQ(HistorySummaryFrom(c.range, bars, hours, now, start, zone, kEnglish).toStdString(), c.expected);
}

QDateTime Utc(QDate day, QTime time)
{
    return QDateTime(day, time, QTimeZone::utc());
}

INSTANTIATE_TEST_SUITE_P(Cases, SummarySoFar,
    testing::Values(
        // Ten hours of today against the first ten of yesterday, not all 24 of it (58% fewer).
        SoFarCase{"TodayAtNine", HistoryRange::Today, "UTC", Utc(QDate(2026, 12, 13), QTime(9, 30)), 0,
            "1,000 hits today, as many as yesterday by this hour"},
        SoFarCase{"TodayAtNineAfterABusyEvening", HistoryRange::Today, "UTC", Utc(QDate(2026, 12, 13), QTime(9, 30)),
            5000, "1,000 hits today, as many as yesterday by this hour"},
        // 09:30 in Berlin on the day after the clocks went back: ten hours of it against the
        // first ten of the 25-hour day.
        SoFarCase{"TodayAfterADayOfTwentyFiveHours", HistoryRange::Today, "Europe/Berlin",
            Utc(QDate(2026, 10, 26), QTime(8, 30)), 0, "1,000 hits today, as many as yesterday by this hour"},
        SoFarCase{"Last7DaysHoldingADayOfTwentyThreeHours", HistoryRange::Last7Days, "Europe/Berlin",
            Utc(QDate(2026, 3, 31), QTime(7, 30)), 0, "15,300 hits in the last 7 days, as many as the 7 days before"},
        // December so far is the last bar; the months before stop at the 13th of December.
        SoFarCase{"Last12MonthsInItsLastMonth", HistoryRange::Last12Months, "UTC",
            Utc(QDate(2026, 12, 13), QTime(9, 30)), 5000,
            "831,400 hits in the last 12 months, as many as the 12 months before"},
        SoFarCase{"Last12MonthsOverALeapDay", HistoryRange::Last12Months, "UTC", Utc(QDate(2024, 12, 13), QTime(9, 30)),
            0, "833,800 hits in the last 12 months, as many as the 12 months before"},
        SoFarCase{"Last30DaysInAHalfHourZone", HistoryRange::Last30Days, "Asia/Kolkata",
            Utc(QDate(2026, 12, 13), QTime(6, 30)), 0, "70,800 hits in the last 30 days, as many as the 30 days before"},
        // Periods that are over compare whole with whole, as they always did.
        SoFarCase{"Last24HoursIsWhole", HistoryRange::Last24Hours, "UTC", Utc(QDate(2026, 12, 13), QTime(9, 30)), 2400,
            "2,400 hits in the last 24 hours, 50% fewer than the 24 hours before"},
        SoFarCase{"YesterdayIsWhole", HistoryRange::Yesterday, "UTC", Utc(QDate(2026, 12, 13), QTime(9, 30)), 2400,
            "2,400 hits yesterday, 50% fewer than the day before"}),
    [](const testing::TestParamInfo<SoFarCase>& info) { return std::string(info.param.name); });

TEST(HistoryTexts, AnHourIsNamedWithoutSecondsInEveryLocale)
{
    const QTimeZone zone("UTC");
    const std::int64_t threeOClock = QDateTime(QDate(2025, 3, 30), QTime(3, 0), zone).toSecsSinceEpoch();
    // The C locale, which a program started without LANG gets, writes seconds in its short time.
    EXPECT_EQ(TextsOfBar(BarUnit::Hour, threeOClock, zone, QLocale::c(), false).axis, "03:00");
    EXPECT_EQ(TextsOfBar(BarUnit::Hour, threeOClock, zone, QLocale::c(), false).period.right(5), "03:00");
    const QString english = TextsOfBar(BarUnit::Hour, threeOClock, zone, kEnglish, false).axis;
    EXPECT_TRUE(english.startsWith("3:00") && english.endsWith("AM") && english.size() <= 8) << english.toStdString();
    EXPECT_EQ(HourAndMinuteFormat(QLocale::c()), "HH:mm");
    for (const QLocale& locale : {QLocale::c(), kEnglish, QLocale(QLocale::German, QLocale::Germany),
             QLocale(QLocale::Finnish, QLocale::Finland), QLocale(QLocale::Portuguese, QLocale::Portugal),
             QLocale(QLocale::Chinese, QLocale::China), QLocale(QLocale::Korean, QLocale::SouthKorea)}) {
        const QString format = HourAndMinuteFormat(locale);
        EXPECT_FALSE(format.contains(QLatin1Char('s'))) << format.toStdString();
        EXPECT_TRUE(format.contains(QLatin1Char('m'))) << format.toStdString();
        EXPECT_TRUE(format.contains(QLatin1Char('h'), Qt::CaseInsensitive)) << format.toStdString();
    }
}

TEST(HistoryTexts, TheShortDateLosesItsYearWhereverTheLocalePutsIt)
{
    EXPECT_EQ(DayAndMonthFormat(kEnglish), "M/d");
    EXPECT_EQ(DayAndMonthFormat(QLocale(QLocale::German, QLocale::Germany)), "dd.MM");
    for (const QLocale& locale :
        {QLocale(QLocale::Swedish, QLocale::Sweden), QLocale(QLocale::Japanese, QLocale::Japan),
            QLocale(QLocale::Hungarian, QLocale::Hungary), QLocale(QLocale::French, QLocale::France)}) {
        const QString format = DayAndMonthFormat(locale);
        EXPECT_FALSE(format.contains(QLatin1Char('y'))) << format.toStdString();
        EXPECT_TRUE(format.contains(QLatin1Char('d')) && format.contains(QLatin1Char('M'))) << format.toStdString();
        EXPECT_TRUE(format.front().isLetter() || format.front() == QLatin1Char('\'')) << format.toStdString();
    }
}

TEST(HistoryTexts, BarsAreNamedInTheLocaleAndInIsoForFiles)
{
    const QTimeZone zone("Europe/Berlin");
    const std::int64_t day = QDateTime(QDate(2025, 3, 30), QTime(0, 0), zone).toSecsSinceEpoch();
    const BarTexts dayTexts = TextsOfBar(BarUnit::Day, day, zone, kEnglish, false);
    EXPECT_EQ(dayTexts.axis, "3/30");
    EXPECT_EQ(dayTexts.period, "Sun 3/30/25");
    EXPECT_EQ(dayTexts.iso, "2025-03-30");

    // 3:00 in Berlin on the morning the clocks went forward, with its offset for files.
    const BarTexts hourTexts = TextsOfBar(BarUnit::Hour, day + 2 * 3600, zone, kEnglish, false);
    EXPECT_EQ(hourTexts.iso, "2025-03-30T03:00:00+02:00");
    EXPECT_TRUE(hourTexts.period.startsWith("3/30/25 3:00")) << hourTexts.period.toStdString();

    const std::int64_t march = QDateTime(QDate(2025, 3, 1), QTime(0, 0), zone).toSecsSinceEpoch();
    const std::int64_t january = QDateTime(QDate(2025, 1, 1), QTime(0, 0), zone).toSecsSinceEpoch();
    EXPECT_EQ(TextsOfBar(BarUnit::Month, march, zone, kEnglish, false).axis, "Mar");
    EXPECT_EQ(TextsOfBar(BarUnit::Month, march, zone, kEnglish, true).axis, "Mar 2025");
    EXPECT_EQ(TextsOfBar(BarUnit::Month, january, zone, kEnglish, false).axis, "Jan 2025");
    EXPECT_EQ(TextsOfBar(BarUnit::Month, march, zone, kEnglish, false).period, "March 2025");
    EXPECT_EQ(TextsOfBar(BarUnit::Month, march, zone, kEnglish, false).iso, "2025-03");
    EXPECT_EQ(TextsOfBar(BarUnit::Month, march, zone, QLocale(QLocale::German, QLocale::Germany), false).period,
        "M\u00e4rz 2025");
}

} // namespace
