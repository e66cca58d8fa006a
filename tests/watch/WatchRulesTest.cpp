#include "watch/NoticeTexts.h"
#include "watch/WatchRules.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace watch;

namespace {

// A Tuesday, 20 minutes into the hour.
constexpr std::int64_t kNow = 1'700'000'000 - 1'700'000'000 % kSecondsPerHour + 20 * 60;
constexpr std::int64_t kHour = kSecondsPerHour;
constexpr std::int64_t kWeek = kSecondsPerWeek;
const WatchThresholds kDefaults;

// Hits by how many hours before the hour running at `now` (0: that hour, so far; 1: the last
// whole hour; 168: the running hour's hour a week before).
using Pattern = std::function<std::int64_t(std::int64_t hoursBack)>;

HourlyHits Series(std::int64_t now, const Pattern& hits, const WatchThresholds& t = kDefaults)
{
    HourlyHits series{.kept = true, .span = HoursWanted(now, t), .hits = {}};
    for (std::int64_t hour = series.span.fromHour; hour <= series.span.toHour; hour += kHour)
        series.hits.push_back(hits((HourOf(now) - hour) / kHour));
    return series;
}

Pattern Steady(std::int64_t perHour)
{
    return [perHour](std::int64_t) { return perHour; };
}

// `perHour` as usual, with the most recent hours (from the running one back) as listed.
Pattern Recent(std::int64_t perHour, std::vector<std::int64_t> latest)
{
    return [=](std::int64_t back) {
        return back < static_cast<std::int64_t>(latest.size()) ? latest[static_cast<std::size_t>(back)] : perHour;
    };
}

SiteCheck Check(std::int64_t now, const Pattern& site, std::vector<std::pair<std::string, Pattern>> pages = {},
    CounterAnswer::Kind counter = CounterAnswer::Kind::Ok)
{
    SiteCheck check{.now = now, .counter = {.kind = counter}, .site = HourSeries{.page = {}, .hours = Series(now, site)}};
    for (const auto& [url, pattern] : pages)
        check.pages.push_back({.page = url, .hours = Series(now, pattern)});
    return check;
}

std::optional<Notice> Apply(SiteWatchState& state, const SiteCheck& check, const WatchThresholds& t = kDefaults)
{
    return ApplyCheck(state, "hsettings.dat", "example.com", check, t);
}

} // namespace

TEST(WatchRules, UsualIsTheMedianOfTheSameHourOfTheWeeksBefore)
{
    struct Case {
        const char* name;
        std::vector<std::int64_t> weeksBack; // the hour 1, 2, 3, 4 weeks before
        std::int64_t firstKnownWeeksBack; // the counter's first hour, in weeks before the hour
        std::optional<double> usual;
    };
    const Case cases[] = {
        {"four weeks, even count: the middle two", {10, 30, 20, 0}, 10, 15},
        {"one loud week does not make it usual", {0, 0, 0, 500}, 10, 0},
        {"two of four is half of the middle", {0, 30, 0, 30}, 10, 15},
        {"a counter two weeks old: two weeks count", {8, 12, 99, 99}, 2, 10},
        {"three weeks old: the middle one", {5, 7, 40, 99}, 3, 7},
        {"less than a week old: no usual yet", {9, 9, 9, 9}, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t hour = HourOf(kNow) - kHour;
        const HourlyHits series = Series(kNow, [&](std::int64_t back) -> std::int64_t {
            for (std::size_t week = 1; week <= 4; ++week)
                if (back == 1 + static_cast<std::int64_t>(week) * 168)
                    return c.weeksBack[week - 1];
            return 0;
        });
        const std::int64_t firstKnown = hour - c.firstKnownWeeksBack * kWeek;
        EXPECT_EQ(UsualHits(series, hour, 4, firstKnown), c.usual);
    }
}

TEST(WatchRules, OneCheckOfAFreshSite)
{
    struct Case {
        const char* name;
        Pattern site;
        std::vector<std::pair<std::string, Pattern>> pages;
        std::optional<NoticeKind> kind;
        std::string summary;
        std::string body; // checked when not empty
    };
    const auto nightAtLastHours = [](std::int64_t back) -> std::int64_t { return (back % 168 <= 2) ? 0 : 20; };
    const Case cases[] = {
        {"as usual", Steady(20), {}, std::nullopt, "", ""},
        {"none for two whole hours, none so far in this one", Recent(20, {0, 0, 0}), {}, NoticeKind::Drop,
            "example.com: no views for 2 hours",
            "The site usually has 20 views an hour at this time of the week. A page may have lost its include line, "
            "or the counter's folder has moved."},
        {"none for one hour only", Recent(20, {0, 0, 20}), {}, std::nullopt, "", ""},
        {"none for two hours but one view this hour", Recent(20, {1, 0, 0}), {}, std::nullopt, "", ""},
        {"two hours that are always quiet", nightAtLastHours, {}, std::nullopt, "", ""},
        {"a site without a view in four weeks has no usual", Recent(0, {0, 0, 0}), {}, std::nullopt, "", ""},
        {"three times the usual and 50 more", Recent(20, {0, 70}), {}, NoticeKind::Spike,
            "example.com: 70 views in the last hour", "It usually has 20 views an hour at this time of the week."},
        {"three times but not 50 more", Recent(20, {0, 69}), {}, std::nullopt, "", ""},
        {"50 more but not three times", Recent(100, {0, 299}), {}, std::nullopt, "", ""},
        {"the hour running already spikes", Recent(20, {75, 20}), {}, NoticeKind::Spike,
            "example.com: 75 views so far this hour", ""},
        {"a page that usually has views has none", Steady(40), {{"/shop.php", Recent(12, {0, 0, 0})}},
            NoticeKind::Drop, "example.com: no views of /shop.php for 2 hours",
            "It usually has 12 views an hour at this time of the week. Has the page lost its include line?"},
        {"two pages", Steady(40), {{"/a.php", Recent(5, {0, 0, 0})}, {"/b.php", Recent(3, {0, 0, 0})}},
            NoticeKind::Drop, "example.com: no views of /a.php for 2 hours",
            "It usually has 5 views an hour at this time of the week. Has the page lost its include line? /b.php "
            "has none either."},
        {"the site's drop comes before its pages'", Recent(20, {0, 0, 0}), {{"/a.php", Recent(5, {0, 0, 0})}},
            NoticeKind::Drop, "example.com: no views for 2 hours", ""},
        {"a quiet page with a quiet hour", Steady(40), {{"/rare.php", Recent(0, {0, 0, 0})}}, std::nullopt, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SiteWatchState state;
        const std::optional<Notice> notice = Apply(state, Check(kNow, c.site, c.pages));
        ASSERT_EQ(notice.has_value(), c.kind.has_value());
        if (!notice)
            continue;
        EXPECT_EQ(notice->kind, *c.kind);
        EXPECT_EQ(notice->siteId, "hsettings.dat");
        EXPECT_EQ(notice->summary, c.summary);
        if (!c.body.empty()) {
            EXPECT_EQ(notice->body, c.body);
        }
    }
}

TEST(WatchRules, TheCounterFailingTwoChecksInARowIsADrop)
{
    using Kind = CounterAnswer::Kind;
    struct Case {
        const char* name;
        std::vector<CounterAnswer> answers;
        std::optional<std::string> summary; // of the last check's notice
        std::string body;
    };
    const CounterAnswer ok{Kind::Ok, ""}, none{Kind::NoAnswer, ""}, word{Kind::ErrorWord, "DBFAIL"},
        page{Kind::Other, ""};
    const Case cases[] = {
        {"one failure", {none}, std::nullopt, ""},
        {"a failure, an answer, a failure", {none, ok, none}, std::nullopt, ""},
        {"no answer twice", {none, none}, "example.com: the counter does not answer",
            "It did not answer the last 2 checks. Check that the site is up and that this computer is online."},
        {"an error word after no answer", {none, word}, "example.com: the counter reports a fault",
            "The counter cannot reach its database: check the database settings and that the server runs."},
        {"a web page where the counter should be", {page, page}, "example.com: no counter at its address", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SiteWatchState state;
        std::optional<Notice> notice;
        std::int64_t now = kNow;
        for (const CounterAnswer& answer : c.answers) {
            // A counter that fails gives no hours.
            SiteCheck check{.now = now, .counter = answer};
            if (answer.kind == Kind::Ok)
                check = Check(now, Steady(20));
            notice = Apply(state, check);
            now += 15 * 60;
        }
        ASSERT_EQ(notice.has_value(), c.summary.has_value());
        if (notice) {
            EXPECT_EQ(notice->kind, NoticeKind::Drop);
            EXPECT_EQ(notice->summary, *c.summary);
            if (!c.body.empty()) {
                EXPECT_EQ(notice->body, c.body);
            }
        }
    }
}

// Checks every 15 minutes of one site, and the notice each one gives.
TEST(WatchRules, OneNoticePerKindUntilBackAndNeverTwoInAnHour)
{
    struct CheckAt {
        std::int64_t minutes; // after kNow
        Pattern site;
        std::optional<NoticeKind> notice;
        CounterAnswer::Kind counter = CounterAnswer::Kind::Ok;
        bool noHours = false; // the counter keeps no hours (an older one)
    };
    struct Case {
        const char* name;
        std::vector<CheckAt> checks;
        bool muted = false;
    };
    const auto dropped = Recent(20, {0, 0, 0, 0, 0, 0});
    const auto viewsAgain = Recent(20, {3, 0, 0, 0, 0});
    const auto spiking = Recent(20, {0, 200});
    const Case cases[] = {
        {"a drop is told once, and once when views come again",
            {{0, dropped, NoticeKind::Drop}, {15, dropped, std::nullopt}, {60, dropped, std::nullopt},
                {75, viewsAgain, NoticeKind::Back}, {90, Steady(20), std::nullopt}}},
        {"back within the hour of the drop notice waits for the hour",
            {{0, dropped, NoticeKind::Drop}, {15, viewsAgain, std::nullopt}, {45, viewsAgain, std::nullopt},
                {60, viewsAgain, NoticeKind::Back}}},
        {"back and gone again within the hour says nothing",
            {{0, dropped, NoticeKind::Drop}, {15, viewsAgain, std::nullopt}, {30, dropped, std::nullopt},
                {75, dropped, std::nullopt}}},
        {"hours that are always quiet do not end a drop",
            {{0, dropped, NoticeKind::Drop}, {120, Recent(0, {0, 0, 0, 0, 0}), std::nullopt},
                {180, viewsAgain, NoticeKind::Back}}},
        {"a spike, then back to the usual",
            {{0, spiking, NoticeKind::Spike}, {15, spiking, std::nullopt}, {60, Steady(20), NoticeKind::Back}}},
        {"a drop an hour after a spike waits for the hour",
            {{0, Recent(20, {100, 20}), NoticeKind::Spike}, {30, Recent(20, {0, 0, 0, 0}), std::nullopt},
                {60, Recent(20, {0, 0, 0, 0}), NoticeKind::Drop}}},
        {"a counter without hours: its answers alone",
            {{0, Steady(20), std::nullopt, CounterAnswer::Kind::Ok, true},
                {15, Steady(20), std::nullopt, CounterAnswer::Kind::NoAnswer},
                {30, Steady(20), NoticeKind::Drop, CounterAnswer::Kind::NoAnswer},
                {90, Steady(20), NoticeKind::Back, CounterAnswer::Kind::Ok, true}}},
        {"a failed check leaves a drop in the hours as it was",
            {{0, dropped, NoticeKind::Drop}, {75, dropped, std::nullopt, CounterAnswer::Kind::NoAnswer},
                {90, viewsAgain, NoticeKind::Back}}},
        {"a muted site hears nothing", {{0, dropped, std::nullopt}, {75, viewsAgain, std::nullopt}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SiteWatchState state;
        state.entry.muted = c.muted;
        for (const CheckAt& at : c.checks) {
            SCOPED_TRACE(at.minutes);
            const std::int64_t now = kNow + at.minutes * 60;
            SiteCheck check = Check(now, at.site, {}, at.counter);
            if (at.counter != CounterAnswer::Kind::Ok || at.noHours)
                check.site.reset();
            const std::optional<Notice> notice = Apply(state, check);
            EXPECT_EQ(notice ? std::optional(notice->kind) : std::nullopt, at.notice);
        }
    }
}

TEST(WatchRules, UnmutedASiteThatIsStillDownIsToldAnew)
{
    SiteWatchState state;
    const auto dropped = Recent(20, {0, 0, 0, 0});
    ASSERT_TRUE(Apply(state, Check(kNow, dropped)));
    state.entry.muted = true;
    EXPECT_FALSE(Apply(state, Check(kNow + 2 * kHour, dropped)));
    state.entry.muted = false;
    const std::optional<Notice> again = Apply(state, Check(kNow + 2 * kHour + 900, dropped));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->kind, NoticeKind::Drop);
}

TEST(WatchRules, ThresholdsOtherThanTheDefaults)
{
    WatchThresholds t;
    t.dropHours = 3;
    t.spikeFactor = 2;
    t.spikeMargin = 10;
    SiteWatchState state;
    EXPECT_FALSE(ApplyCheck(state, "s", "s", {.now = kNow, .site = HourSeries{{}, Series(kNow, Recent(20, {0, 0, 0, 20}), t)}}, t));
    SiteWatchState three;
    const auto drop = ApplyCheck(three, "s", "s", {.now = kNow, .site = HourSeries{{}, Series(kNow, Recent(20, {0, 0, 0, 0}), t)}}, t);
    ASSERT_TRUE(drop);
    EXPECT_EQ(drop->summary, "s: no views for 3 hours");
    SiteWatchState spike;
    const auto twice = ApplyCheck(spike, "s", "s", {.now = kNow, .site = HourSeries{{}, Series(kNow, Recent(20, {0, 40}), t)}}, t);
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->kind, NoticeKind::Spike);
}

TEST(WatchRules, CounterAnswersAreTold)
{
    using Kind = CounterAnswer::Kind;
    const std::pair<std::optional<std::string>, Kind> cases[] = {
        {"OK", Kind::Ok},
        {"DBFAIL", Kind::ErrorWord},
        {"COUNTFAIL", Kind::ErrorWord},
        {"OK\n", Kind::Other},
        {"<html>Not here</html>", Kind::Other},
        {"", Kind::Other},
        {std::nullopt, Kind::NoAnswer},
    };
    for (const auto& [answer, kind] : cases) {
        SCOPED_TRACE(answer.value_or("(none)"));
        EXPECT_EQ(ClassifyCounterAnswer(answer).kind, kind);
    }
}

TEST(WatchRules, ViewsAreCountedInWords)
{
    EXPECT_EQ(ViewsText(1), "1 view");
    EXPECT_EQ(ViewsText(0.5), "1 view");
    EXPECT_EQ(ViewsText(12.5), "13 views");
    EXPECT_EQ(ViewsText(2), "2 views");
}
