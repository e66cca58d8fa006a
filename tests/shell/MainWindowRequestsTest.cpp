// The main window around its requests: what it holds back while one runs, what closing it does
// to one, and the first load of the page list after start.
#include "allsites/AllSitesModel.h"
#include "allsites/FAllSites.h"
#include "overview/OverviewPanel.h"
#include "shell/AllSitesCommand.h"
#include "shell/FMain.h"
#include "shell/Watching.h"
#include "site/SiteStore.h"
#include "stats/StatisticsPanel.h"
#include "support/AppContextBuilder.h"
#include "support/MessageRecorder.h"
#include "support/RecordingServer.h"
#include "support/TempDir.h"
#include "ui/LinkListView.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <chrono>

namespace {

const char* kTwoPages = R"("17","/index.php","250"^"18","/contact.php","12"^OK)";

// A counter of the version before the first screen's actions: it refuses them as it refuses
// any action it does not know.
std::string OlderCounterAnswer(const RecordedRequest& request)
{
    const std::string action = request.Field("action");
    if (action == "1")
        return "OK";
    return action == "8" || action == "9" || action == "10" ? "BADREQUEST" : kTwoPages;
}

// A window on a counter at the loopback server, its settings read from hsettings.dat.
class WindowRequests : public testing::Test {
protected:
    WindowRequests()
    {
        WriteWholeFile(folder.File("hsettings.dat"), "[Settings]\r\nswebserver=" + server.Url() + "\r\n");
    }

    std::unique_ptr<TfrmMain> Open()
    {
        return std::make_unique<TfrmMain>(AppContextBuilder(folder.Path().string()).Messages(messages).Build());
    }

    TempDir folder;
    RecordingServer server;
    MessageRecorder messages;
};

} // namespace

TEST_F(WindowRequests, TheTimerChecksTheServerAndLoadsThePagesOnce)
{
    server.Answer("/actions.php", [](const RecordedRequest& request) {
        return ServerAnswer::Text(OlderCounterAnswer(request));
    });
    auto window = Open();
    window->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->Statistics().lvwPages->RowCount() == 2; }, 10000));
    // The list is shown before the last requests of the refresh; once they are over, a moment
    // more shows that nothing follows them.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return server.RequestCount() >= 5u && window->Statistics().btnRevfreshSegments->isEnabled(); }, 20000));
    QTest::qWait(300);
    // The check, the list with the period's hits (refused) and the list of all time, what waits
    // and was lost, and the overview (refused).
    EXPECT_EQ(server.RequestCount(), 5u);
    EXPECT_FALSE(window->Timer1->isActive());
}

// Another period asks the page list and the overview again, without the check; a counter of the
// version before refuses both, so the list of all time comes instead and the overview says to
// upload the new scripts. The choice is kept in window.ini at once.
TEST_F(WindowRequests, AnotherPeriodAsksThePageListAndTheOverviewAgain)
{
    server.Answer("/actions.php", [](const RecordedRequest& request) {
        return ServerAnswer::Text(OlderCounterAnswer(request));
    });
    auto window = Open();
    window->Timer1->stop();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->Overview().cbxPeriod->setCurrentIndex(window->Overview().cbxPeriod->findText("Last 7 days"));
    std::vector<std::string> actions;
    for (const RecordedRequest& request : server.Requests())
        actions.push_back(request.Field("action"));
    EXPECT_EQ(actions, (std::vector<std::string>{"9", "3", "8"}));
    EXPECT_EQ(window->Statistics().lvwPages->RowCount(), 2);
    EXPECT_EQ(window->Overview().lblOverviewTotal->text().toStdString(), kOverviewNotSupportedText);
    EXPECT_NE(ReadWholeFile(folder.File("window.ini")).find("Period=7days"), std::string::npos);
}

TEST_F(WindowRequests, EveryCommandThatCouldStartARequestIsHeldBackWhileOneRuns)
{
    // The answers wait for the look at the commands, which runs inside the waiting request.
    AnswerGate looked;
    server.Answer("/actions.php", [looked](const RecordedRequest& request) {
        return ServerAnswer::Text(OlderCounterAnswer(request)).HeldBy(looked);
    });
    auto window = Open();
    window->Timer1->stop();
    TStatisticsPanel& statistics = window->Statistics();
    std::vector<std::string> enabledMeanwhile;
    bool listBusyMeanwhile = false;
    QTimer::singleShot(100, [&] {
        for (QWidget* command : window->findChildren<QWidget*>())
            if ((qobject_cast<QPushButton*>(command) || qobject_cast<QToolButton*>(command)
                    || qobject_cast<QComboBox*>(command))
                && command->isEnabled() && !command->objectName().isEmpty())
                enabledMeanwhile.push_back(command->objectName().toStdString());
        listBusyMeanwhile = statistics.lvwPages->IsBusy();
        looked.Open();
    });
    EXPECT_TRUE(statistics.RefreshPages());
    // Opening a window, a page or the browser starts no request; Cancel ends the one that runs.
    // All Sites asks the counters with clients of its own, never the window's.
    EXPECT_EQ(enabledMeanwhile,
        (std::vector<std::string>{"btnMakeMoney", "btnAbout", "btnAllSites", "bsSkinSpeedButton2", "btnCancel"}));
    EXPECT_TRUE(listBusyMeanwhile);
    for (QWidget* command : std::initializer_list<QWidget*>{statistics.btnRevfreshSegments, statistics.cbxQueryType,
             statistics.bsSkinButton4, window->findChild<QPushButton*>("btnSimple"),
             window->findChild<QToolButton*>("btnNews")})
        EXPECT_TRUE(command->isEnabled()) << command->objectName().toStdString();
    EXPECT_FALSE(statistics.lvwPages->IsBusy());
}

TEST_F(WindowRequests, ClosingTheWindowDuringARequestEndsItQuietly)
{
    server.Answer("/actions.php", ServerAnswer::NeverAnswer());
    auto window = Open();
    window->Timer1->stop();
    window->show();
    QTimer::singleShot(200, [&] { window->close(); });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(window->Statistics().RefreshPages());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)); // not the 60 s limit
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_FALSE(window->isVisible());
}

// A server that answers nothing holds nobody: Cancel in the status bar or Escape ends the
// request at once, and the window is left as a failed request leaves it.
TEST_F(WindowRequests, CancelOrEscapeEndsTheRunningRequestAtOnce)
{
    server.Answer("/actions.php", ServerAnswer::NeverAnswer());
    auto window = Open();
    window->Timer1->stop();
    window->show();
    auto* cancel = window->findChild<QPushButton*>("btnCancel");
    ASSERT_NE(cancel, nullptr);
    EXPECT_FALSE(cancel->isVisible());
    TStatisticsPanel& statistics = window->Statistics();
    const std::vector<std::pair<const char*, std::function<void()>>> ways{
        {"CancelButton", [&] { QTest::mouseClick(cancel, Qt::LeftButton); }},
        {"Escape", [&] { QTest::keyClick(statistics.lvwPages, Qt::Key_Escape); }},
    };
    for (const auto& [name, end] : ways) {
        SCOPED_TRACE(name);
        bool cancelShownMeanwhile = false;
        QTimer::singleShot(300, [&] {
            cancelShownMeanwhile = cancel->isVisible();
            end();
        });
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(statistics.RefreshPages());
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)); // not the 60 s limit
        EXPECT_TRUE(cancelShownMeanwhile);
        EXPECT_FALSE(cancel->isVisible());
        EXPECT_TRUE(statistics.btnRevfreshSegments->isEnabled());
        EXPECT_EQ(window->findChild<QLabel*>("MainStatusPanel")->text().toStdString(),
            "Page list not current. The request to " + server.Url() + "/actions.php was cancelled.");
    }
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(window->isVisible());
}

// All Sites opens the table on every site of the store, also while a request of the window
// runs, asking the counters with a client of its own; Enter on a row shows that site.
TEST_F(WindowRequests, AllSitesListsEverySiteAndOpensTheOneChosen)
{
    // The window's page list waits until All Sites has been opened.
    AnswerGate opened;
    server.Answer("/actions.php", [opened](const RecordedRequest& request) {
        const std::string action = request.Field("action");
        if (action == "3")
            return ServerAnswer::Text(kTwoPages).HeldBy(opened);
        return ServerAnswer::Text(action == "1" ? "OK" : "BADREQUEST");
    });
    ASSERT_EQ(SiteStore(folder.Path().string()).Add("Shop", {.siteUrl = server.Url() + "/shop", .hostname = {}, .database = {}, .username = {}, .password = {}}), "");
    auto window = Open();
    window->Timer1->stop();
    window->show();
    QTimer::singleShot(100, [&] {
        window->findChild<QPushButton*>("btnAllSites")->click();
        opened.Open();
    });
    EXPECT_TRUE(window->Statistics().RefreshPages());
    allsites::TfrmAllSites* frmAllSites = window->AllSites().Window();
    ASSERT_NE(frmAllSites, nullptr);
    EXPECT_TRUE(frmAllSites->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frmAllSites->Query().Running(); }, 20000));
    QTableView& table = frmAllSites->Table();
    const QAbstractItemModel& model = *table.model();
    auto cell = [&](int row, allsites::Column column) {
        return model.index(row, static_cast<int>(column)).data().toString();
    };
    ASSERT_EQ(model.rowCount(), 3); // the two sites and the totals
    EXPECT_EQ(cell(0, allsites::Column::Site), "127.0.0.1:" + QString::number(server.Port()));
    EXPECT_EQ(cell(1, allsites::Column::Site), "Shop");
    EXPECT_EQ(cell(0, allsites::Column::State), "Not supported");
    EXPECT_EQ(cell(1, allsites::Column::Alert), "Normal"); // the watcher knows the site by its id
    // While it stays open it asks again every watch interval, as the owner sets it.
    EXPECT_TRUE(frmAllSites->RefreshPending());
    EXPECT_EQ(frmAllSites->RefreshInterval(), std::chrono::minutes(15));
    watch::WatchSettings every7 = window->Watching().Settings();
    every7.intervalMinutes = 7;
    EXPECT_EQ(window->Watching().ChangeSettings(every7), "");
    EXPECT_EQ(frmAllSites->RefreshInterval(), std::chrono::minutes(7));

    table.setCurrentIndex(model.index(1, 0));
    QTest::keyClick(&table, Qt::Key_Return);
    EXPECT_EQ(window->ChosenSite(), 1);
}
