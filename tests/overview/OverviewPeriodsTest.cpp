#include "overview/OverviewPeriods.h"

#include <QDateTime>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t kHour = 3600;

std::int64_t Noon(QDate day, const QTimeZone& zone)
{
    return QDateTime(day, QTime(12, 0), zone).toSecsSinceEpoch();
}

TEST(OverviewPeriods, EveryPeriodIsKeptUnderAWordThatGivesItBackAndNoOtherWordNamesOne)
{
    for (HistoryRange period : kOverviewPeriods)
        EXPECT_EQ(PeriodOfKey(PeriodKey(period)), period) << PeriodKey(period);
    for (const char* word : {"", "30Days", "30days ", "all", "24hours"})
        EXPECT_FALSE(PeriodOfKey(word)) << word;
    // The History window's own ranges are no period of the overview.
    EXPECT_EQ(PeriodKey(HistoryRange::SinceTheHistoryBegan), "");
}

struct HoursCase {
    const char* name;
    HistoryRange period;
    const char* zone;
    QDate first; // the period's first local day
    QDate afterLast; // the local day after its last
};

void PrintTo(const HoursCase& c, std::ostream* out)
{
    *out << c.name;
}

class PeriodHoursOf : public testing::TestWithParam<HoursCase> { };

// The page list and the referers are asked for the whole hours from the period's first local
// midnight up to the hour before the midnight after it; in a half-hour zone the first hour is
// the one that begins after that midnight, as the buckets count it.
TEST_P(PeriodHoursOf, RunFromThePeriodsFirstHourToTheHourBeforeItsEnd)
{
    const HoursCase& c = GetParam();
    const QTimeZone zone(c.zone);
    const QDate today(2026, 12, 13);
    const HourSpan hours = PeriodHours(MakeBars(c.period, Noon(today, zone), zone));
    EXPECT_EQ(hours.fromHour, FirstHourFrom(c.first.startOfDay(zone).toSecsSinceEpoch()));
    EXPECT_EQ(hours.toHour, FirstHourFrom(c.afterLast.startOfDay(zone).toSecsSinceEpoch()) - kHour);
    EXPECT_EQ(hours.fromHour % kHour, 0);
}

INSTANTIATE_TEST_SUITE_P(OverviewPeriods, PeriodHoursOf,
    testing::Values(HoursCase{"Today", HistoryRange::Today, "UTC", QDate(2026, 12, 13), QDate(2026, 12, 14)},
        HoursCase{"Yesterday", HistoryRange::Yesterday, "UTC", QDate(2026, 12, 12), QDate(2026, 12, 13)},
        HoursCase{"Last30DaysEndToday", HistoryRange::Last30Days, "Europe/Berlin", QDate(2026, 11, 14),
            QDate(2026, 12, 14)},
        HoursCase{"Last12MonthsEndWithThisMonth", HistoryRange::Last12Months, "America/New_York", QDate(2026, 1, 1),
            QDate(2027, 1, 1)},
        HoursCase{"TodayInAHalfHourZone", HistoryRange::Today, "Asia/Kolkata", QDate(2026, 12, 13),
            QDate(2026, 12, 14)}),
    [](const testing::TestParamInfo<HoursCase>& info) { return std::string(info.param.name); });

// Seven daily buckets before and seven of the week itself.
struct WeekFixture {
    QTimeZone zone{"UTC"};
    HistoryBars bars = MakeBars(HistoryRange::Last7Days, Noon(QDate(2026, 12, 13), zone), zone);

    std::vector<counter::Bucket> Buckets(std::int64_t previousEach, std::int64_t currentEach, std::int64_t robotsEach)
    {
        std::vector<counter::Bucket> buckets;
        for (int i = 0; i < bars.Count(); ++i)
            buckets.push_back({bars.bounds[static_cast<std::size_t>(i)], i < bars.previousCount ? previousEach : currentEach,
                robotsEach});
        return buckets;
    }
};

TEST(OverviewPeriods, TheTotalIsThePeriodsOwnBucketsAndTheRobotsTooThePeriodBeforeIsApart)
{
    WeekFixture week;
    const Overview overview = ReadOverview(week.bars, week.Buckets(10, 30, 2));
    EXPECT_EQ(overview.total, 210);
    EXPECT_EQ(overview.previousTotal, 70);
    EXPECT_EQ(overview.robots, 14);
    EXPECT_EQ(overview.hits.size(), 14u);
}

struct SummaryCase {
    const char* name;
    std::int64_t previousEach, currentEach;
    int historyFromDay; // days before 2026-12-13 the counter's history began; -1: it does not say
    const char* summary;
};

void PrintTo(const SummaryCase& c, std::ostream* out)
{
    *out << c.name;
}

class SummaryOf : public testing::TestWithParam<SummaryCase> { };

// The change is said only when the history covers the period before as well.
TEST_P(SummaryOf, ComparesOnlyAPeriodBeforeThatTheHistoryCovers)
{
    const SummaryCase& c = GetParam();
    WeekFixture week;
    const Overview overview = ReadOverview(week.bars, week.Buckets(c.previousEach, c.currentEach, 0));
    const std::int64_t historyFrom = c.historyFromDay < 0
        ? 0
        : QDate(2026, 12, 13).addDays(-c.historyFromDay).startOfDay(week.zone).toSecsSinceEpoch();
    EXPECT_EQ(OverviewSummary(HistoryRange::Last7Days, week.bars, overview, historyFrom, week.zone,
                  QLocale(QLocale::English, QLocale::UnitedStates))
                  .toStdString(),
        c.summary);
}

INSTANTIATE_TEST_SUITE_P(OverviewPeriods, SummaryOf,
    testing::Values(SummaryCase{"MoreThanBefore", 10, 30, 100, "210 hits in the last 7 days, 200% more than the 7 days before"},
        SummaryCase{"FewerThanBefore", 100, 50, 13, "350 hits in the last 7 days, 50% fewer than the 7 days before"},
        SummaryCase{"HistoryBeganInsideThePeriodBefore", 10, 30, 10,
            "210 hits in the last 7 days; history since Thu 12/3/26, too short to compare with the 7 days before"},
        SummaryCase{"CounterTellsNoStart", 10, 30, -1, "210 hits in the last 7 days"}),
    [](const testing::TestParamInfo<SummaryCase>& info) { return std::string(info.param.name); });

// What a counter answers for `bounds` when every hour before `hourEnd` had 100 hits: each hour
// goes to the bucket its first second falls in.
std::vector<counter::Bucket> FlatBuckets(const std::vector<std::int64_t>& bounds, std::int64_t hourEnd)
{
    std::vector<counter::Bucket> buckets;
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        counter::Bucket bucket{bounds[i], 0, 0};
        for (std::int64_t hour = FirstHourFrom(bounds[i]); hour < bounds[i + 1] && hour < hourEnd; hour += kHour)
            bucket.hits += 100;
        buckets.push_back(bucket);
    }
    return buckets;
}

struct SoFarCase {
    const char* name;
    HistoryRange period;
    const char* zone;
    QDate day;
    QTime time;
    int historyDaysBack;
    const char* summary;
};

void PrintTo(const SoFarCase& c, std::ostream* out)
{
    *out << c.name;
}

class SoFar : public testing::TestWithParam<SoFarCase> { };

// With the same hits every hour, a period still running has changed nothing: it is compared
// with the period before up to as many hours into it. The chart's bars stay whole.
TEST_P(SoFar, ARunningPeriodComparesWithThePeriodBeforeUpToTheSameMoment)
{
    const SoFarCase& c = GetParam();
    const QTimeZone zone(c.zone);
    const std::int64_t now = QDateTime(c.day, c.time, zone).toSecsSinceEpoch();
    const HistoryBars bars = MakeBars(c.period, now, zone);
    const std::optional<std::int64_t> moment = SameMomentBefore(bars, now);
    const std::vector<std::int64_t> bounds = OverviewBounds(bars, moment);
    ASSERT_TRUE(std::is_sorted(bounds.begin(), bounds.end()));
    const Overview overview = ReadOverview(bars, FlatBuckets(bounds, HourOf(now) + kHour), moment);

    ASSERT_EQ(overview.hits.size(), static_cast<std::size_t>(bars.Count()));
    const std::vector<counter::Bucket> whole = FlatBuckets(bars.bounds, HourOf(now) + kHour);
    for (std::size_t bar = 0; bar < whole.size(); ++bar)
        EXPECT_EQ(overview.hits[bar], whole[bar].hits) << "bar " << bar;
    const std::int64_t historyFrom = c.day.addDays(-c.historyDaysBack).startOfDay(zone).toSecsSinceEpoch();
    EXPECT_EQ(OverviewSummary(c.period, bars, overview, historyFrom, zone, QLocale(QLocale::English, QLocale::UnitedStates))
                  .toStdString(),
        c.summary);
}

INSTANTIATE_TEST_SUITE_P(OverviewPeriods, SoFar,
    testing::Values(SoFarCase{"TodayAtNine", HistoryRange::Today, "UTC", QDate(2026, 12, 13), QTime(9, 30), 365,
                        "1,000 hits today, as many as yesterday by this hour"},
        SoFarCase{"TodayJustAfterMidnight", HistoryRange::Today, "Europe/Berlin", QDate(2026, 12, 13), QTime(0, 30),
            365, "100 hits today, as many as yesterday by this hour"},
        SoFarCase{"TodayLate", HistoryRange::Today, "Europe/Berlin", QDate(2026, 12, 13), QTime(22, 30), 365,
            "2,300 hits today, as many as yesterday by this hour"},
        // In the day's last hour the day has all its hours: whole against whole.
        SoFarCase{"TodayInItsLastHour", HistoryRange::Today, "Europe/Berlin", QDate(2026, 12, 13), QTime(23, 30), 365,
            "2,400 hits today, as many as yesterday"},
        // 09:30 on the day the clocks go back is 11 hours into it.
        SoFarCase{"TodayOfTwentyFiveHours", HistoryRange::Today, "Europe/Berlin", QDate(2026, 10, 25), QTime(9, 30), 365,
            "1,100 hits today, as many as yesterday by this hour"},
        SoFarCase{"TodayAfterADayOfTwentyFiveHours", HistoryRange::Today, "Europe/Berlin", QDate(2026, 10, 26),
            QTime(9, 30), 365, "1,000 hits today, as many as yesterday by this hour"},
        SoFarCase{"Last7DaysAtNine", HistoryRange::Last7Days, "UTC", QDate(2026, 12, 13), QTime(9, 30), 365,
            "15,400 hits in the last 7 days, as many as the 7 days before"},
        SoFarCase{"Last7DaysHoldingADayOfTwentyFiveHours", HistoryRange::Last7Days, "Europe/Berlin",
            QDate(2026, 10, 27), QTime(9, 30), 365, "15,500 hits in the last 7 days, as many as the 7 days before"},
        SoFarCase{"Last30DaysInAHalfHourZone", HistoryRange::Last30Days, "Asia/Kolkata", QDate(2026, 12, 13),
            QTime(12, 0), 365, "70,800 hits in the last 30 days, as many as the 30 days before"},
        // A period that is over compares whole with whole.
        SoFarCase{"YesterdayIsWhole", HistoryRange::Yesterday, "UTC", QDate(2026, 12, 13), QTime(9, 30), 365,
            "2,400 hits yesterday, as many as the day before"},
        SoFarCase{"HistoryTooShortStaysSaid", HistoryRange::Last7Days, "UTC", QDate(2026, 12, 13), QTime(9, 30), 10,
            "15,400 hits in the last 7 days; history since Thu 12/3/26, too short to compare with the 7 days before"}),
    [](const testing::TestParamInfo<SoFarCase>& info) { return std::string(info.param.name); });

TEST(OverviewPeriods, RobotsAreSaidAsViewsNotCounted)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(RobotsText(1, english).toStdString(), "Robots: 1 view in this period (not counted)");
    EXPECT_EQ(RobotsText(4102, english).toStdString(), "Robots: 4,102 views in this period (not counted)");
}

} // namespace
