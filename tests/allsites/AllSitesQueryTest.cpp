// The query against counters on loopback: a dead site holds no other, no more sites are asked
// at once than allowed, and real counters' figures come through.
#include "allsites/AllSitesQuery.h"
#include "BucketsAnswer.h"
#include "support/RecordingServer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace allsites;
using namespace std::chrono_literals;

namespace {

// Answers action 8 as a counter does, a hit a day, after `delay`; counts the requests being
// answered at the same time.
struct FakeCounters {
    std::atomic<int> running{0};
    std::atomic<int> most{0};

    RecordingServer::Responder Responder(std::chrono::milliseconds delay)
    {
        return [this, delay](const RecordedRequest& request) {
            const int now = ++running;
            int seen = most;
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::sleep_for(delay);
            --running;
            if (request.Field("action") == "1")
                return ServerAnswer::Text("OK");
            if (request.Field("action") != "8")
                return ServerAnswer::Text("BADREQUEST");
            return ServerAnswer::Text(BucketsAnswer(request.Field("bounds"), 1));
        };
    }
};

std::vector<int> AnsweredOrder(const QSignalSpy& spy)
{
    std::vector<int> order;
    for (const QList<QVariant>& arguments : spy)
        order.push_back(arguments.at(0).toInt());
    return order;
}

} // namespace

TEST(AllSitesQuery, ADeadSiteHoldsNoOtherAndEndsAsNotReachable)
{
    RecordingServer dead;
    dead.Answer("/counter/actions.php", ServerAnswer::NeverAnswer());
    RecordingServer live;
    FakeCounters counters;
    live.Answer("/counter/actions.php", counters.Responder(10ms));
    std::vector<SiteEntry> sites{{"dead", {dead.Url("/counter"), ""}}};
    for (int i = 0; i < 6; ++i)
        sites.push_back({"live " + std::to_string(i), {live.Url("/counter"), ""}});

    // The live sites' eighteen requests in turn take a fraction of the dead one's wait, even on
    // a loaded machine; had they waited for it, they would all come after it.
    TAllSitesQuery query({.atOnce = 2, .requestLimit = 5s, .limits = {}, .clock = {}, .zone = QTimeZone::utc()});
    QSignalSpy answered(&query, &TAllSitesQuery::RowAnswered);
    QSignalSpy finished(&query, &TAllSitesQuery::Finished);
    query.Start(sites);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered.size() == 6; }, 20000));
    const std::vector<int> first = AnsweredOrder(answered);
    EXPECT_EQ(std::count(first.begin(), first.end(), 0), 0) << "the live sites waited for the dead one";
    EXPECT_EQ(finished.size(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 1; }, 20000));
    EXPECT_EQ(AnsweredOrder(answered).back(), 0);

    const SiteRow& row = query.Rows()[0];
    EXPECT_EQ(row.verdict.health, Health::NotReachable);
    EXPECT_TRUE(row.verdict.detail.contains("stopped answering")) << row.verdict.detail.toStdString();
    EXPECT_FALSE(row.figures);
    for (std::size_t i = 1; i < sites.size(); ++i) {
        EXPECT_EQ(query.Rows()[i].verdict.health, Health::Working);
        ASSERT_TRUE(query.Rows()[i].figures);
        EXPECT_EQ(query.Rows()[i].figures->days, std::vector<std::int64_t>(30, 1));
    }
}

TEST(AllSitesQuery, AsksNoMoreSitesAtOnceThanAllowed)
{
    RecordingServer server;
    FakeCounters counters;
    server.Answer("/counter/actions.php", counters.Responder(150ms));
    std::vector<SiteEntry> sites(10, SiteEntry{"site", {server.Url("/counter"), ""}});
    TAllSitesQuery query({.atOnce = 3, .requestLimit = 10s, .limits = {}, .clock = {}, .zone = QTimeZone::systemTimeZone()});
    QSignalSpy finished(&query, &TAllSitesQuery::Finished);
    query.Start(sites);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 1; }, 20000));
    EXPECT_EQ(counters.most, 3);
    // Each site was checked, asked for its buckets and, with those in, for its state.
    EXPECT_EQ(server.RequestCount(), 30u);
}

// Closing the window while a site does not answer ends at once, and a second start forgets
// the rows of the first.
TEST(AllSitesQuery, CancelEndsARequestThatWouldWaitLong)
{
    RecordingServer dead;
    dead.Answer("/counter/actions.php", ServerAnswer::NeverAnswer());
    QElapsedTimer clock;
    {
        TAllSitesQuery query({.atOnce = 2, .requestLimit = 60s, .limits = {}, .clock = {}, .zone = QTimeZone::systemTimeZone()});
        query.Start({{"dead", {dead.Url("/counter"), ""}}, {"dead too", {dead.Url("/counter"), ""}}});
        ASSERT_TRUE(QTest::qWaitFor([&] { return dead.RequestCount() == 2; }, 5000));
        clock.start();
        QSignalSpy finished(&query, &TAllSitesQuery::Finished);
        query.Cancel();
        EXPECT_EQ(finished.size(), 1);
        EXPECT_FALSE(query.Running());
        EXPECT_EQ(query.Rows()[0].verdict.health, Health::Asking);
        query.Start({{"dead", {dead.Url("/counter"), ""}}});
        EXPECT_EQ(query.Rows().size(), 1u);
    } // the destructor ends the second start's request
    EXPECT_LT(clock.elapsed(), 20000); // not the minute of the request limit
}
