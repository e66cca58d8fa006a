// The watcher against counters on loopback: what it asks, in which order, and what a dead or
// busy site costs.
#include "support/RecordingServer.h"
#include "watch/SiteWatcher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace watch;
using namespace std::chrono_literals;

namespace {

constexpr std::int64_t kNow = 1'700'000'000 - 1'700'000'000 % kSecondsPerHour + 20 * 60;

struct PageOfCounter {
    std::string code, url;
    std::int64_t total;
};

// Hits of a page code ("all" for the site) in the hour, by hours before the one running now.
using HitsOf = std::function<std::int64_t(const std::string& codes, std::int64_t hoursBack)>;

// Answers as the counter's actions.php does, from the pages and hours it is given.
RecordingServer::Responder Counter(std::vector<PageOfCounter> pages, HitsOf hits)
{
    return [pages, hits](const RecordedRequest& request) {
        const std::string action = request.Field("action");
        if (action == "1")
            return ServerAnswer::Text("OK");
        std::string answer;
        if (action == "3") {
            for (const PageOfCounter& page : pages)
                answer += "\"" + page.code + "\",\"" + page.url + "\",\"" + std::to_string(page.total) + "\"^";
        } else if (action == "5") {
            const std::int64_t from = std::stoll(request.Field("fromhour")), to = std::stoll(request.Field("tohour"));
            for (std::int64_t hour = from; hour <= to; hour += kSecondsPerHour)
                if (const std::int64_t n = hits(request.Field("pagecods"), (HourOf(kNow) - hour) / kSecondsPerHour))
                    answer += "\"" + std::to_string(hour) + "\",\"" + std::to_string(n) + "\"^";
        } else {
            return ServerAnswer::Text("BADREQUEST");
        }
        return ServerAnswer::Text(answer + "OK");
    };
}

class SiteWatcher : public testing::Test {
protected:
    SiteWatcher()
    {
        // Long enough for a loaded machine; the tests of a dead site shorten it.
        watcher.SetRequestLimit(5s);
        http.OnBusyChanged = [this](bool busy) {
            if (busy)
                ++requestsStarted;
        };
    }

    void WatchSites(const std::vector<WatchedSite>& sites)
    {
        std::vector<std::pair<WatchedSite, SiteEntry>> entries;
        for (const WatchedSite& site : sites)
            entries.push_back({site, {}});
        watcher.SetSites(entries);
    }

    // One check of every site, to its end.
    void CheckAll()
    {
        watcher.CheckNow();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !watcher.Checking(); }, 20000));
    }

    net::HttpClient http{[] { QCoreApplication::processEvents(); }};
    std::int64_t now = kNow;
    bool mayRequest = true;
    int requestsStarted = 0;
    std::vector<Notice> notices;
    std::map<std::string, SiteEntry> saved;
    TSiteWatcher watcher{WatcherContext{.http = http,
        .clock = [this] { return now; },
        .mayRequest = [this] { return mayRequest; },
        .notify = [this](const Notice& notice) { notices.push_back(notice); },
        .saveEntry = [this](const std::string& id, const SiteEntry& entry) { saved[id] = entry; }}};
};

} // namespace

TEST_F(SiteWatcher, AsksForTheStateTheSitesHoursThenItsBusiestPagesOneByOne)
{
    RecordingServer site;
    const std::vector<PageOfCounter> pages = {
        {"1", "http://example.com/quiet.php", 5}, {"2", "http://example.com/", 50}, {"3", "http://example.com/shop.php", 20}};
    // The shop page stopped counting two hours ago; the site goes on with the home page.
    site.Answer("/counter/actions.php", Counter(pages, [](const std::string& codes, std::int64_t back) -> std::int64_t {
        if (codes == "3")
            return back <= 2 ? 0 : 10;
        return codes == "all" ? 40 : 30;
    }));
    WatchThresholds thresholds;
    thresholds.watchedPages = 2;
    watcher.SetThresholds(thresholds);
    WatchSites({{"hsettings.dat", "example.com", site.Url("/counter")}});
    CheckAll();

    const HourSpan span = HoursWanted(kNow, thresholds);
    const std::string from = std::to_string(span.fromHour), to = std::to_string(span.toHour);
    std::vector<FieldList> asked;
    for (const RecordedRequest& request : site.Requests())
        asked.push_back(request.Fields());
    EXPECT_EQ(asked,
        (std::vector<FieldList>{{{"action", "1"}, {"end", ""}},
            {{"action", "5"}, {"pagecods", "all"}, {"fromhour", from}, {"tohour", to}, {"end", ""}},
            {{"action", "3"}, {"end", ""}},
            {{"action", "5"}, {"pagecods", "2"}, {"fromhour", from}, {"tohour", to}, {"end", ""}},
            {{"action", "5"}, {"pagecods", "3"}, {"fromhour", from}, {"tohour", to}, {"end", ""}}}));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].kind, NoticeKind::Drop);
    EXPECT_EQ(notices[0].summary, "example.com: no views of http://example.com/shop.php for 2 hours");
    EXPECT_TRUE(saved["hsettings.dat"].dropNoticed);
    EXPECT_EQ(saved["hsettings.dat"].lastNoticeAt, kNow);

    // The page list is not asked again within hours; the drop is not told again.
    now += 15 * 60;
    CheckAll();
    EXPECT_EQ(site.RequestCount(), 5u + 4u);
    EXPECT_EQ(notices.size(), 1u);
}

TEST_F(SiteWatcher, ADeadSiteCostsOneShortWaitAndNeverHoldsTheOthers)
{
    RecordingServer dead, healthy;
    dead.Answer("/actions.php", ServerAnswer::NeverAnswer());
    healthy.Answer("/actions.php", Counter({}, [](const std::string&, std::int64_t) { return 7; }));
    WatchSites({{"dead.dat", "dead.example", dead.Url()}, {"hsettings.dat", "healthy.example", healthy.Url()}});
    // Short against the minute of the client's own limits, yet one the healthy site's answers
    // meet on a loaded machine.
    watcher.SetRequestLimit(2s);
    QElapsedTimer clock;
    clock.start();
    CheckAll();
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_EQ(dead.RequestCount(), 1u);
    EXPECT_EQ(healthy.RequestCount(), 3u); // its state, its hours, its (empty) page list
    EXPECT_TRUE(notices.empty());

    now += 15 * 60;
    CheckAll();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].siteId, "dead.dat");
    EXPECT_EQ(notices[0].summary, "dead.example: the counter does not answer");
    EXPECT_EQ(watcher.State("hsettings.dat")->failedChecksInRow, 0);
}

TEST_F(SiteWatcher, WaitsWhileTheWindowNeedsTheClient)
{
    RecordingServer site;
    site.Answer("/actions.php", Counter({}, [](const std::string&, std::int64_t) { return 7; }));
    WatchSites({{"hsettings.dat", "example.com", site.Url()}});
    mayRequest = false;
    watcher.CheckNow();
    QTest::qWait(300);
    EXPECT_EQ(site.RequestCount(), 0u);
    mayRequest = true;
    ASSERT_TRUE(QTest::qWaitFor([this] { return !watcher.Checking(); }, 10000));
    EXPECT_EQ(site.RequestCount(), 3u);
}

TEST_F(SiteWatcher, AnAnswerThatArrivesAfterStopCountsForNothing)
{
    AnswerGate stopped;
    RecordingServer site;
    site.Answer("/actions.php", ServerAnswer::Text("DBFAIL").HeldBy(stopped));
    WatchSites({{"hsettings.dat", "example.com", site.Url()}});
    // Stopped while the first request waits; its answer comes only after that.
    http.OnBusyChanged = [this, stopped](bool busy) {
        if (busy)
            QTimer::singleShot(0, &watcher, [this, stopped] {
                watcher.Stop();
                stopped.Open();
            });
    };
    watcher.Start();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !watcher.Checking(); }, 20000));
    EXPECT_EQ(site.RequestCount(), 1u);
    EXPECT_EQ(watcher.State("hsettings.dat")->failedChecksInRow, 0);
    EXPECT_FALSE(watcher.Running());
}

TEST_F(SiteWatcher, AMutedSiteIsNotAsked)
{
    RecordingServer site;
    site.Answer("/actions.php", ServerAnswer::Text("DBFAIL"));
    watcher.SetSites({{{"hsettings.dat", "example.com", site.Url()}, {.muted = true}}});
    CheckAll();
    EXPECT_EQ(site.RequestCount(), 0u);
    watcher.SetMuted("hsettings.dat", false);
    EXPECT_FALSE(saved["hsettings.dat"].muted);
    CheckAll();
    EXPECT_EQ(site.RequestCount(), 1u);
}

TEST(SiteNames, AreTheHostWithoutNameAndPassword)
{
    EXPECT_EQ(SiteNameOf("https://name:secret@example.com/counter-k7q2"), "example.com");
    EXPECT_EQ(SiteNameOf("http://127.0.0.1:8080/counter"), "127.0.0.1:8080");
    EXPECT_EQ(SiteNameOf("example.org"), "example.org");
}
