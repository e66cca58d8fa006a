// The all-sites window as the owner uses it: it fills as the counters answer, and Enter or a
// double click on a site's row asks for that site, also after sorting; the totals row asks for
// nothing.
#include "allsites/AllSitesModel.h"
#include "BucketsAnswer.h"
#include "allsites/FAllSites.h"
#include "support/RecordingServer.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

using namespace allsites;
using namespace std::chrono_literals;

namespace {

// A counter that has `perDay` hits every UTC day.
RecordingServer::Responder Counter(int perDay)
{
    // Action 1, the check, answers OK, and action 8 gives the buckets. Any other action gets
    // BADREQUEST, which is what an older counter answers.
    return [perDay](const RecordedRequest& request) {
        if (request.Field("action") == "1")
            return ServerAnswer::Text("OK");
        if (request.Field("action") != "8")
            return ServerAnswer::Text("BADREQUEST");
        return ServerAnswer::Text(BucketsAnswer(request.Field("bounds"), perDay));
    };
}

} // namespace

TEST(AllSitesWindow, FillsAsTheCountersAnswerAndOpensTheSiteOfARow)
{
    RecordingServer server;
    // At 500 a day the thirty days make 15,000, and small's 150 brings the total to 15,150.
    server.Answer("/small/actions.php", Counter(5));
    server.Answer("/big/actions.php", Counter(500));
    // A counter of an earlier version: its check works, action 8 it does not know.
    server.Answer("/old/actions.php", [](const RecordedRequest& request) {
        return ServerAnswer::Text(request.Field("action") == "1" ? "OK" : "BADREQUEST");
    });
    // Four at once lets all three sites be asked together. UTC matches BucketsAnswer, which puts
    // the hits at UTC midnights, so every whole day shows its perDay.
    TfrmAllSites window({.atOnce = 4, .requestLimit = 10s, .limits = {}, .clock = {}, .zone = QTimeZone::utc()});
    window.SetSites({{"small.example", {server.Url("/small"), ""}}, {"big.example", {server.Url("/big"), ""}},
        {"old.example", {server.Url("/old"), ""}}});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Query().Running(); }, 10000));
    EXPECT_EQ(window.Progress(), "3 of 3 sites answered");

    QTableView& table = window.Table();
    // The sites with figures sort by their thirty days. old.example, with none, follows them, and
    // the totals row stays last.
    table.sortByColumn(static_cast<int>(Column::Last30Days), Qt::DescendingOrder);
    const QAbstractItemModel& model = *table.model();
    auto cell = [&](int row, Column column) { return model.index(row, static_cast<int>(column)).data().toString(); };
    EXPECT_EQ(cell(0, Column::Site), "big.example");
    // The thirty days before also hold 500 a day, so the change is 0%.
    EXPECT_EQ(cell(0, Column::Last30Days), "15,000 (0%)");
    EXPECT_EQ(cell(2, Column::Site), "old.example");
    // Its check answers OK, but action 8 gets BADREQUEST.
    EXPECT_EQ(cell(2, Column::State), "Not supported");
    EXPECT_EQ(cell(3, Column::Site), "Total (3 sites)");
    EXPECT_EQ(cell(3, Column::Last30Days), "15,150 (0%)");

    QSignalSpy opened(&window, &TfrmAllSites::OpenSite);
    table.setFocus();
    table.setCurrentIndex(model.index(0, 0));
    // Enter on big.example asks for site 1, its index in SetSites, not its view row 0.
    QTest::keyClick(&table, Qt::Key_Return);
    ASSERT_EQ(opened.size(), 1);
    const QRect second = table.visualRect(model.index(1, 0));
    // The desktop sends a double click as a click, then the double-click event.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, second.center());
    // small.example, in view row 1, is site 0; opening it makes the second signal.
    QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, second.center());
    table.setCurrentIndex(model.index(3, 0));
    // Enter on the totals row emits nothing, so the count stays at two.
    QTest::keyClick(&table, Qt::Key_Return);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0][0].toInt(), 1) << "big.example, the second site given";
    EXPECT_EQ(opened[1][0].toInt(), 0);
}

namespace {

// Counts the checks (action 1) sent to one path. A query checks each site once, so this counts how
// often that site was asked.
std::size_t ChecksTo(const RecordingServer& server, const std::string& path)
{
    std::size_t count = 0;
    for (const RecordedRequest& request : server.Requests())
        count += request.path == path && request.Field("action") == "1";
    return count;
}

QueryOptions UtcOptions()
{
    return {.atOnce = 4, .requestLimit = 10s, .limits = {}, .clock = {}, .zone = QTimeZone::utc()};
}

} // namespace

TEST(AllSitesWindow, AnOpenWindowAsksEverySiteAgainOnItsTimerKeepingTheSortAndTheSelection)
{
    RecordingServer server;
    std::atomic<int> shopPerDay{5};
    // The blog answers slowly, so the refresh is seen running with its old figures shown.
    server.Answer("/blog/actions.php", [](const RecordedRequest& request) {
        // The same answer as a counter with 100 hits a day, held back 300 ms.
        ServerAnswer answer = Counter(100)(request);
        answer.delay = 300ms;
        return answer;
    });
    // The responder reads shopPerDay at each request, so a value set later reaches only the
    // requests that follow.
    server.Answer("/shop/actions.php", [&](const RecordedRequest& request) { return Counter(shopPerDay)(request); });
    TfrmAllSites window(UtcOptions());
    // An hour keeps the timer from firing while the first figures are checked.
    window.SetRefreshInterval([] { return std::chrono::milliseconds(std::chrono::hours(1)); });
    window.SetSites({{"blog", {server.Url("/blog"), ""}}, {"shop", {server.Url("/shop"), ""}}});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Query().Running(); }, 10000));
    EXPECT_TRUE(window.RefreshPending()) << "the answers set the next refresh";

    QTableView& table = window.Table();
    // blog's 3,000 sorts above shop's 150.
    table.sortByColumn(static_cast<int>(Column::Last30Days), Qt::DescendingOrder);
    const QAbstractItemModel& model = *table.model();
    auto cell = [&](int row, Column column) { return model.index(row, static_cast<int>(column)).data().toString(); };
    ASSERT_EQ(cell(0, Column::Site), "blog");
    table.selectRow(1);
    // View row 1 holds shop, which is site index 1.
    ASSERT_EQ(window.Model().SiteAt(table.selectionModel()->selectedRows().at(0).row()), 1);

    // The shop gets busy; the next refresh comes at once.
    shopPerDay = 500;
    window.SetRefreshInterval([] { return 10ms; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Query().Running(); }, 5000));
    // The interval goes back to an hour once the refresh runs. That way only one timed refresh
    // happens, and the check counts below stay at two.
    window.SetRefreshInterval([] { return std::chrono::milliseconds(std::chrono::hours(1)); });
    // While the refresh runs, both rows still show the figures and state of the last answers.
    for (int row = 0; row < 2; ++row) {
        EXPECT_NE(cell(row, Column::State), "Asking...") << "a refresh blanked row " << row;
        EXPECT_NE(cell(row, Column::Last30Days), "") << "a refresh blanked row " << row;
    }
    // shop at 15,000 passes blog's 3,000 only once its new answer is in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cell(0, Column::Site) == "shop" && !window.Query().Running(); }, 10000));

    // One check comes from the first query and one from the timed refresh.
    EXPECT_EQ(ChecksTo(server, "/blog/actions.php"), 2u);
    EXPECT_EQ(ChecksTo(server, "/shop/actions.php"), 2u);
    EXPECT_EQ(cell(0, Column::Last30Days), "15,000 (0%)");
    EXPECT_EQ(table.horizontalHeader()->sortIndicatorSection(), static_cast<int>(Column::Last30Days));
    EXPECT_EQ(table.horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    const QModelIndexList selected = table.selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    // shop moved from row 1 to row 0, and its selection moved with it.
    EXPECT_EQ(selected[0].row(), 0) << "the selection moved with its site";
    EXPECT_EQ(window.Model().SiteAt(selected[0].row()), 1);

    // Refresh pressed by hand keeps the selection too; a closed window asks nobody again.
    EXPECT_TRUE(window.RefreshPending());
    // The refresh starts at once, and the selection stays on shop.
    window.Refresh();
    ASSERT_EQ(table.selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(window.Model().SiteAt(table.selectionModel()->selectedRows().at(0).row()), 1);
    window.close();
    // Closing drops the pending refresh and ends the running query.
    EXPECT_FALSE(window.RefreshPending());
    EXPECT_FALSE(window.Query().Running());
}

TEST(AllSitesWindow, TheTimerStartsNoRefreshWhileOneRunsNorForAHiddenWindow)
{
    RecordingServer server;
    server.Answer("/slow/actions.php", [](const RecordedRequest& request) {
        ServerAnswer answer = Counter(5)(request);
        // Holding each answer for 400 ms keeps the first query running after the window is
        // exposed.
        answer.delay = 400ms;
        return answer;
    });
    TfrmAllSites window(UtcOptions());
    window.SetRefreshInterval([] { return std::chrono::milliseconds(std::chrono::hours(1)); });
    window.SetSites({{"slow", {server.Url("/slow"), ""}}});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Showing a window that has sites starts its query.
    ASSERT_TRUE(window.Query().Running());

    // A timer tick during a running query starts nothing.
    window.RefreshOnTimer();
    EXPECT_FALSE(window.RefreshPending()) << "the next is set when this one ends";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Query().Running(); }, 10000));
    EXPECT_EQ(ChecksTo(server, "/slow/actions.php"), 1u) << "the running refresh was started again";
    EXPECT_EQ(window.Model().index(0, static_cast<int>(Column::State)).data().toString(), "Working");
    EXPECT_TRUE(window.RefreshPending());

    window.hide();
    // A tick for a hidden window starts no query.
    window.RefreshOnTimer();
    EXPECT_FALSE(window.Query().Running());
    window.show();
    // Once the window is shown again, the same tick starts a query, which makes the second check.
    window.RefreshOnTimer();
    EXPECT_TRUE(window.Query().Running());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Query().Running(); }, 10000));
    EXPECT_EQ(ChecksTo(server, "/slow/actions.php"), 2u);
}
