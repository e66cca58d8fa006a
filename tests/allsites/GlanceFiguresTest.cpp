/*
 * Tests the arithmetic and wording behind each site's row. MakeGlanceBounds turns a moment and a
 * time zone into local midnights, from 59 days back to tomorrow, plus the end of the current hour
 * moved back one, seven and thirty days, all asked in one request. CounterBuckets plays the
 * counter, adding hits hour by hour into those bounds. FiguresOf turns the buckets into today,
 * seven- and thirty-day figures, each with the stretch before it. ChangeText and FigureText put a
 * figure into words, and VerdictOf reads a site's check, bucket and state answers into a health
 * with words and detail.
 */
#include "allsites/GlanceFigures.h"
#include "allsites/SiteAnswers.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <functional>

using namespace allsites;

namespace {

constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 24 * kHour;

// The Unix seconds of a wall-clock time in the given zone.
std::int64_t At(QDate day, int hour, int minute, const QTimeZone& zone)
{
    return QDateTime(day, QTime(hour, minute), zone).toSecsSinceEpoch();
}

// What a counter answers for `bounds`: every hour before `hourEnd` adds hitsOf(hour) to the
// bucket its first second falls in, as the counter adds its hours up.
std::vector<counter::Bucket> CounterBuckets(
    const std::vector<std::int64_t>& bounds, std::int64_t hourEnd, const std::function<std::int64_t(std::int64_t)>& hitsOf)
{
    // n bounds give n - 1 buckets, each starting at its lower bound.
    std::vector<counter::Bucket> buckets;
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        counter::Bucket bucket{bounds[i], 0, 0};
        // Counting starts at the lower bound rounded up to a whole hour, (b + 3599) / 3600 × 3600,
        // so a bound at 10:30 counts from 11:00. Hours from hourEnd on are left out, so today ends
        // with the current hour.
        for (std::int64_t hour = (bounds[i] + kHour - 1) / kHour * kHour; hour < bounds[i + 1] && hour < hourEnd; hour += kHour)
            bucket.hits += hitsOf(hour);
        buckets.push_back(bucket);
    }
    return buckets;
}

} // namespace

// The days are the owner's local days, a daylight-saving change included, and the three
// earlier moments sit inside the days they belong to.
TEST(GlanceBounds, LocalMidnightsAndTheSameTimeOfDayOneSevenAndThirtyDaysBefore)
{
    const QTimeZone berlin("Europe/Berlin");
    // The zone must be in the time zone database; the test stops otherwise.
    ASSERT_TRUE(berlin.isValid());
    // 14:20 on the day after the change to summer time.
    const QDate today(2025, 3, 31);
    const std::int64_t now = At(today, 14, 20, berlin);
    const GlanceBounds glance = MakeGlanceBounds(now, berlin);

    // 59 days back up to today makes 60 days, and tomorrow's midnight closes the last one.
    ASSERT_EQ(glance.days.size(), 61u);
    EXPECT_EQ(glance.days.front(), At(today.addDays(-59), 0, 0, berlin));
    EXPECT_EQ(glance.days[59], At(today, 0, 0, berlin));
    EXPECT_EQ(glance.days.back(), At(today.addDays(1), 0, 0, berlin));
    EXPECT_EQ(glance.days[59] - glance.days[58], 23 * kHour) << "the day of the change has 23 hours";
    // hourEnd is the end of the current hour: 15:00 for 14:20.
    EXPECT_EQ(glance.hourEnd, At(today, 15, 0, berlin));

    EXPECT_TRUE(counter::AreValidBounds(glance.bounds));
    // The 61 midnights plus the three earlier moments, none of which falls on a midnight here.
    EXPECT_EQ(glance.bounds.size(), 64u);
    for (int days : {1, 7, 30})
        EXPECT_NE(std::find(glance.bounds.begin(), glance.bounds.end(), At(today.addDays(-days), 15, 0, berlin)),
            glance.bounds.end())
            << days << " days before";
}

TEST(GlanceBounds, InTheDaysLastHourTheStretchesBeforeAreWholeDays)
{
    const QTimeZone utc = QTimeZone::utc();
    // At 23:59 hourEnd is the next midnight, so the moments one, seven and thirty days back fall
    // on midnights already in the list and add no bounds.
    const GlanceBounds glance = MakeGlanceBounds(At(QDate(2025, 6, 10), 23, 59, utc), utc);
    EXPECT_EQ(glance.bounds, glance.days);
    EXPECT_TRUE(counter::AreValidBounds(glance.bounds));
}

struct FiguresCase {
    const char* name;
    // Gives the hits in the hour starting at hour; today's midnight is passed so a case can place
    // that hour.
    std::function<std::int64_t(std::int64_t hour, std::int64_t today)> hitsOf; // today: its midnight
    std::optional<std::int64_t> historyDaysBack; // before today's midnight; nothing: the counter did not say
    // The expected figures, each a count together with the count of the stretch before when it is
    // known.
    PeriodFigure today, last7Days, last30Days;
};

// Makes gtest print a case by its name.
void PrintTo(const FiguresCase& c, std::ostream* out)
{
    *out << c.name;
}

class Figures : public testing::TestWithParam<FiguresCase> { };

// Now is 10:30 UTC: today has 11 hours so far, and each period is compared with the stretch
// before it up to 11:00 of its last day.
TEST_P(Figures, FromTheBucketsOfOneRequest)
{
    const FiguresCase& c = GetParam();
    const QTimeZone utc = QTimeZone::utc();
    const QDate day(2025, 6, 10);
    const std::int64_t midnight = At(day, 0, 0, utc);
    // 10:30 gives an hourEnd of 11:00, so today and each period's last day cover eleven hours.
    const GlanceBounds glance = MakeGlanceBounds(At(day, 10, 30, utc), utc);
    const auto buckets
        = CounterBuckets(glance.bounds, glance.hourEnd, [&](std::int64_t hour) { return c.hitsOf(hour, midnight); });
    std::optional<std::int64_t> historyFrom;
    if (c.historyDaysBack)
        historyFrom = *c.historyDaysBack < 0 ? 0 : midnight - *c.historyDaysBack * kDay;

    const SiteFigures figures = FiguresOf(glance, buckets, historyFrom);
    EXPECT_EQ(figures.today, c.today);
    EXPECT_EQ(figures.last7Days, c.last7Days);
    EXPECT_EQ(figures.last30Days, c.last30Days);
    ASSERT_EQ(figures.days.size(), 30u);
    std::int64_t todaySoFar = 0;
    // The last of the thirty days is today so far, summed straight from hitsOf.
    for (std::int64_t hour = midnight; hour < glance.hourEnd; hour += kHour)
        todaySoFar += c.hitsOf(hour, midnight);
    EXPECT_EQ(figures.days.back(), todaySoFar);
}

// A period of n days is n - 1 whole days plus today's eleven hours: 6 × 24 + 11 hours for seven
// days and 29 × 24 + 11 for thirty. At 2 hits an hour, today is 22, and so is the same stretch
// yesterday.
INSTANTIATE_TEST_SUITE_P(AllSites, Figures,
    testing::Values(
        FiguresCase{"SteadyHitsChangeNothing", [](std::int64_t, std::int64_t) { return 2; }, 365,
            {22, 22}, {2 * (6 * 24 + 11), 2 * (6 * 24 + 11)}, {2 * (29 * 24 + 11), 2 * (29 * 24 + 11)}},
        // From 30 days ago on, twice the hits: 30 days double, 7 days and today stay the same.
        FiguresCase{"ThirtyDaysOfDoubleHits",
            [](std::int64_t hour, std::int64_t today) { return hour >= today - 29 * kDay ? 2 : 1; }, 365,
            {22, 22}, {2 * (6 * 24 + 11), 2 * (6 * 24 + 11)}, {2 * (29 * 24 + 11), 29 * 24 + 11}},
        // Yesterday's hours after 11:00 do not count against the morning of today.
        FiguresCase{"TodayAgainstYesterdayUpToThisHour",
            [](std::int64_t hour, std::int64_t today) {
                // Yesterday's thirteen hours at 100 add 99 × 13 over the base of 1 an hour to the
                // seven and thirty days. The stretches before are all at 1, and today's eleven
                // hours compare with yesterday's first eleven.
                return hour >= today - kDay + 11 * kHour && hour < today ? 100 : 1;
            },
            365, {11, 11}, {6 * 24 + 11 + 99 * 13, 6 * 24 + 11}, {29 * 24 + 11 + 99 * 13, 29 * 24 + 11}},
        // History since 10 days ago: today and 7 days have a stretch before (13 days back is
        // not covered), 30 days has none.
        FiguresCase{"YoungSiteShowsNoChangeItCannotKnow",
            [](std::int64_t hour, std::int64_t today) { return hour >= today - 10 * kDay ? 1 : 0; }, 10,
            {11, 11}, {6 * 24 + 11, std::nullopt}, {10 * 24 + 11, std::nullopt}},
        FiguresCase{"NoHitsEverNoChange", [](std::int64_t, std::int64_t) { return 0; }, -1,
            {0, std::nullopt}, {0, std::nullopt}, {0, std::nullopt}},
        // A counter that did not say when its history began: the stretches before count as kept.
        FiguresCase{"UnknownStartCountsAsKept",
            [](std::int64_t hour, std::int64_t today) { return hour >= today - 6 * kDay ? 1 : 0; }, std::nullopt,
            {11, 11}, {6 * 24 + 11, 0}, {6 * 24 + 11, 0}}),
    [](const testing::TestParamInfo<FiguresCase>& info) { return std::string(info.param.name); });

// A hostile counter's buckets as large as an int64 holds add up to the largest, not past it.
TEST(Figures, HugeBucketsSaturate)
{
    const QTimeZone utc = QTimeZone::utc();
    // Every bucket holds INT64_MAX; a sum that would pass the int64 range stays at INT64_MAX.
    const GlanceBounds glance = MakeGlanceBounds(At(QDate(2025, 6, 10), 10, 30, utc), utc);
    std::vector<counter::Bucket> buckets;
    for (std::size_t i = 0; i + 1 < glance.bounds.size(); ++i)
        buckets.push_back({glance.bounds[i], INT64_MAX, INT64_MAX});
    const SiteFigures figures = FiguresOf(glance, buckets, std::nullopt);
    EXPECT_EQ(figures.last30Days, (PeriodFigure{INT64_MAX, INT64_MAX}));
    // Now and before both clamp to INT64_MAX, so the seven days read 0%.
    EXPECT_EQ(ChangeText(figures.last7Days), QStringLiteral("0%"));
    EXPECT_EQ(figures.days.back(), INT64_MAX);
}

TEST(Change, InWordsAgainstTheStretchBefore)
{
    // A fixed English locale keeps the thousands separator a comma on any machine.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    struct Case {
        PeriodFigure figure;
        const char* change;
        const char* text;
    };
    // Percentages round to the nearest whole number: 134 / 1100 is 12.2% and gives +12%, and -2 /
    // 3 is -66.7% and gives -67%. A before of 0 gives "new" unless the count is 0 as well, and
    // with no before there is no change at all.
    const Case cases[] = {
        {{1234, 1100}, "+12%", "1,234 (+12%)"},
        {{90, 100}, "-10%", "90 (-10%)"},
        {{1, 3}, "-67%", "1 (-67%)"},
        {{0, 5}, "-100%", "0 (-100%)"},
        {{100, 100}, "0%", "100 (0%)"},
        {{0, 0}, "0%", "0 (0%)"},
        {{5, 0}, "new", "5 (new)"}, // hits after a stretch without any
        {{5, std::nullopt}, "", "5"}, // nothing known before
        // Counts as large as an answer can hold: a change no int64 holds is capped.
        {{INT64_MAX, INT64_MAX}, "0%", "9,223,372,036,854,775,807 (0%)"},
        {{0, INT64_MAX}, "-100%", "0 (-100%)"},
        {{INT64_MAX, 1}, "+1000000000000000%", "9,223,372,036,854,775,807 (+1000000000000000%)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ChangeText(c.figure), QString::fromLatin1(c.change));
        EXPECT_EQ(FigureText(c.figure, english), QString::fromLatin1(c.text));
    }
}

namespace {

// Builds answers in which the check said OK and the buckets request ended with outcome. With no
// answer, the buckets reply carries a refused connection.
SiteAnswers Answered(counter::BucketsReply::Outcome outcome, std::optional<std::string> answer,
    std::optional<counter::CounterState> state = std::nullopt)
{
    SiteAnswers answers;
    answers.siteUrl = "http://example.com/counter";
    answers.check.answer = "OK";
    answers.buckets.outcome = outcome;
    answers.buckets.reply.answer = std::move(answer);
    if (!answers.buckets.reply.answer)
        answers.buckets.reply.failure = {net::FailureCause::Refused, 0, 7, "Connection refused", "http://example.com/counter/actions.php"};
    answers.state = std::move(state);
    return answers;
}

// Both the check and the buckets failed, the check with an HTTP 404 status.
SiteAnswers NotFound()
{
    SiteAnswers answers = Answered(counter::BucketsReply::Outcome::Failed, std::nullopt);
    answers.check = {std::nullopt, {net::FailureCause::Status, 404, 22, "404 Not Found", "http://example.com/counter/actions.php"}};
    return answers;
}

// What the check answered; the buckets asked after it, when it lets on, came.
SiteAnswers Checked(std::optional<std::string> check)
{
    // The buckets came back with OK, so only the check varies. A missing check answer is recorded
    // as a NoData failure.
    SiteAnswers answers = Answered(counter::BucketsReply::Outcome::Buckets, "OK");
    answers.check.answer = std::move(check);
    if (!answers.check.answer)
        answers.check.failure = {net::FailureCause::NoData, 0, 28, "timed out", "http://example.com/counter/actions.php", 10000};
    return answers;
}

} // namespace

TEST(Verdict, TheCountersStateInWords)
{
    using Outcome = counter::BucketsReply::Outcome;
    // A fixed now, so that yesterday and forty days ago sit at fixed distances from it.
    constexpr std::int64_t now = 1'750'000'000;
    counter::CounterState lostYesterday;
    // Twelve views lost in one run a day before now, with SPOOLFULL as the cause; the case expects
    // Lost views and "12 views" in the detail.
    lostYesterday.lost = lostYesterday.lostRun = 12;
    lostYesterday.lostFirst = lostYesterday.lostLast = now - kDay;
    lostYesterday.lostWhy = "SPOOLFULL";
    counter::CounterState lostLongAgo = lostYesterday;
    // The same loss forty days back, which the case expects to read as plain Working.
    lostLongAgo.lostFirst = lostLongAgo.lostLast = now - 40 * kDay;
    counter::CounterState heldBack;
    // Thirty views waiting for an hour with DBFAIL as the cause read as Views waiting; with the
    // cause cleared they read as Working.
    heldBack.waiting = 30;
    heldBack.waitingSince = now - kHour;
    heldBack.waitingWhy = "DBFAIL";
    counter::CounterState waitingForTheNextWrite = heldBack;
    waitingForTheNextWrite.waitingWhy.clear();
    struct Case {
        const char* name;
        SiteAnswers answers;
        Health health;
        const char* words;
        const char* detailHolds;
    };
    // A check with no answer gives Not reachable even though the buckets came, and its detail must
    // mention 10 s. A check answering COUNTFAIL gives Lost views, and WAITING gives Working.
    const Case cases[] = {
        {"no answer to the check", Checked(std::nullopt), Health::NotReachable, "Not reachable", "10 s"},
        {"the check refused", Checked("WRONGKEY"), Health::Refusing, "Refusing", "another key"},
        {"the check finds no database", Checked("DBFAIL"), Health::NotWorking, "Not working", "database"},
        {"no counter answers the check", Checked("<html>Welcome</html>"), Health::NotWorking, "Not working",
            "example.com"},
        {"views cannot be spooled", Checked("COUNTFAIL"), Health::LostViews, "Lost views", "spool"},
        {"views wait for the next write", Checked("WAITING"), Health::Working, "Working", ""},
        {"no connection for the buckets", Answered(Outcome::Failed, std::nullopt), Health::NotReachable, "Not reachable",
            "example.com"},
        {"an error status (a folder moved)", NotFound(), Health::NotWorking, "Not working", "404"},
        {"an older counter", Answered(Outcome::NotSupported, "BADREQUEST"), Health::NotSupported, "Not supported",
            "earlier version"},
        {"another key", Answered(Outcome::NotSupported, "WRONGKEY"), Health::Refusing, "Refusing", "another key"},
        {"no signature", Answered(Outcome::NotSupported, "UNSIGNED"), Health::Refusing, "Refusing", "has a key"},
        {"database down", Answered(Outcome::NotSupported, "DBFAIL"), Health::NotWorking, "Not working", "database"},
        {"a web page", Answered(Outcome::NotSupported, "<html>Not here</html>"), Health::NotWorking, "Not working",
            "example.com"},
        {"broken buckets", Answered(Outcome::Unreadable, "\"1\"^OK"), Health::NotWorking, "Not working", "example.com"},
        {"buckets, no state", Answered(Outcome::Buckets, "OK"), Health::Working, "Working", ""},
        {"lost views lately", Answered(Outcome::Buckets, "OK", lostYesterday), Health::LostViews, "Lost views",
            "12 views"},
        {"lost long ago", Answered(Outcome::Buckets, "OK", lostLongAgo), Health::Working, "Working", ""},
        {"views held back", Answered(Outcome::Buckets, "OK", heldBack), Health::ViewsWaiting, "Views waiting",
            "30 views"},
        {"views on their way", Answered(Outcome::Buckets, "OK", waitingForTheNextWrite), Health::Working, "Working", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // VerdictOf takes now to judge how recent a loss is.
        const SiteVerdict verdict = VerdictOf(c.answers, now);
        EXPECT_EQ(verdict.health, c.health);
        EXPECT_EQ(verdict.words, QString::fromLatin1(c.words));
        EXPECT_TRUE(verdict.detail.contains(QString::fromLatin1(c.detailHolds))) << verdict.detail.toStdString();
        // Every health other than Working carries a detail, and Working carries none.
        EXPECT_EQ(verdict.detail.isEmpty(), c.health == Health::Working);
    }
}
