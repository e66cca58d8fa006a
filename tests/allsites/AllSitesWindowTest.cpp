// The all-sites window as the owner uses it: it fills as the counters answer, and Enter or a
// double click on a site's row asks for that site, also after sorting; the totals row asks for
// nothing.
#include "allsites/AllSitesModel.h"
#include "BucketsAnswer.h"
#include "allsites/FAllSites.h"
#include "support/RecordingServer.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace allsites;
using namespace std::chrono_literals;

namespace {

// A counter that has `perDay` hits every UTC day.
RecordingServer::Responder Counter(int perDay)
{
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
    server.Answer("/small/actions.php", Counter(5));
    server.Answer("/big/actions.php", Counter(500));
    // A counter of an earlier version: its check works, action 8 it does not know.
    server.Answer("/old/actions.php", [](const RecordedRequest& request) {
        return ServerAnswer::Text(request.Field("action") == "1" ? "OK" : "BADREQUEST");
    });
    TfrmAllSites window({.atOnce = 4, .requestLimit = 10s, .limits = {}, .clock = {}, .zone = QTimeZone::utc()});
    window.SetSites({{"small.example", {server.Url("/small"), ""}}, {"big.example", {server.Url("/big"), ""}},
        {"old.example", {server.Url("/old"), ""}}});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Query().Running(); }, 10000));
    EXPECT_EQ(window.Progress(), "3 of 3 sites answered");

    QTableView& table = window.Table();
    table.sortByColumn(static_cast<int>(Column::Last30Days), Qt::DescendingOrder);
    const QAbstractItemModel& model = *table.model();
    auto cell = [&](int row, Column column) { return model.index(row, static_cast<int>(column)).data().toString(); };
    EXPECT_EQ(cell(0, Column::Site), "big.example");
    EXPECT_EQ(cell(0, Column::Last30Days), "15,000 (0%)");
    EXPECT_EQ(cell(2, Column::Site), "old.example");
    EXPECT_EQ(cell(2, Column::State), "Not supported");
    EXPECT_EQ(cell(3, Column::Site), "Total (3 sites)");
    EXPECT_EQ(cell(3, Column::Last30Days), "15,150 (0%)");

    QSignalSpy opened(&window, &TfrmAllSites::OpenSite);
    table.setFocus();
    table.setCurrentIndex(model.index(0, 0));
    QTest::keyClick(&table, Qt::Key_Return);
    ASSERT_EQ(opened.size(), 1);
    const QRect second = table.visualRect(model.index(1, 0));
    // The desktop sends a double click as a click, then the double-click event.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, second.center());
    table.setCurrentIndex(model.index(3, 0));
    QTest::keyClick(&table, Qt::Key_Return);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0][0].toInt(), 1) << "big.example, the second site given";
    EXPECT_EQ(opened[1][0].toInt(), 0);
}
