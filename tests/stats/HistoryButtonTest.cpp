// The History window as the statistics panel opens it: from the History button over the pages
// chosen in the list, and from a page row's menu over that page alone.
#include "history/FHistory.h"
#include "stats/ListCommands.h"
#include "stats/StatisticsFixture.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class HistoryFromTheLists : public Statistics {
protected:
    HistoryFromTheLists()
    {
        answers["5"] = ServerAnswer::Text("OK");
        answerDialog = [this](QDialog& dialog) {
            auto& history = dynamic_cast<TfrmHistory&>(dialog);
            history.show();
            EXPECT_TRUE(QTest::qWaitFor([&] { return history.Loaded(); }, 10000));
            captions.push_back(history.windowTitle());
            if (look)
                look(history);
            history.reject();
            return history.result();
        };
    }

    // The pages each History window asked the counter for.
    std::vector<std::string> HistoriesAskedFor() const
    {
        std::vector<std::string> asked;
        for (const RecordedRequest& request : server.Requests())
            if (request.Field("action") == "5")
                asked.push_back(request.Field("pagecods"));
        return asked;
    }

    std::vector<QString> captions;
    std::function<void(TfrmHistory&)> look;
};

} // namespace

TEST_F(HistoryFromTheLists, TheButtonFollowsRefreshAndOpensTheChosenPages)
{
    EXPECT_EQ(panel->btnHistory->text(), "History");
    EXPECT_EQ(panel->btnHistory->parentWidget(), panel->btnRevfreshSegments->parentWidget());
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    EXPECT_GT(panel->btnHistory->x(), panel->btnRevfreshSegments->x());
    EXPECT_LT(panel->btnHistory->x(), panel->lblTotalHits->x());

    panel->btnHistory->click(); // nothing loaded: the whole site
    LoadPages(kThreePages);
    panel->btnHistory->click(); // nothing chosen: the whole site
    answers["4"] = ServerAnswer::Text("OK");
    panel->lvwPages->SelectRow(RowOf("/b.php"));
    panel->btnHistory->click(); // the selected page
    panel->lvwPages->SetChecked(RowOf("/a.php"), true);
    panel->lvwPages->SetChecked(RowOf("/c.php"), true);
    panel->btnHistory->click(); // the checked pages win over the selected one

    EXPECT_EQ(captions,
        (std::vector<QString>{"History: whole site", "History: whole site", "History: /b.php", "History: 2 pages"}));
    EXPECT_EQ(HistoriesAskedFor(), (std::vector<std::string>{"all", "all", "18", "17,20"}));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(HistoryFromTheLists, WhileTheHistoryWaitsThePanelHoldsItsCommandsAndGivesThemBack)
{
    // The answer waits for the look at the panel.
    AnswerGate looked;
    answers["5"] = ServerAnswer::Text("OK").HeldBy(looked);
    bool heldWhileWaiting = false;
    answerDialog = [&](QDialog& dialog) {
        auto& history = dynamic_cast<TfrmHistory&>(dialog);
        // Runs inside the waiting request, which keeps the windows going.
        QTimer::singleShot(std::chrono::milliseconds(100), &history, [&] {
            heldWhileWaiting = http.Busy() && !panel->btnHistory->isEnabled()
                && !panel->btnRevfreshSegments->isEnabled() && !panel->cbxQueryType->isEnabled()
                && panel->lvwPages->IsBusy();
            looked.Open();
        });
        history.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return history.Loaded(); }, 10000));
        history.reject();
        return history.result();
    };
    panel->btnHistory->click();
    EXPECT_TRUE(heldWhileWaiting);
    EXPECT_TRUE(panel->btnHistory->isEnabled());
    EXPECT_FALSE(panel->lvwPages->IsBusy());
}

TEST_F(HistoryFromTheLists, ThePageMenuOpensTheHistoryOfItsRowAlone)
{
    LoadPages(kThreePages);
    // The checked pages are not asked for: the menu belongs to one row.
    panel->lvwPages->SetChecked(RowOf("/a.php"), true);
    std::unique_ptr<QMenu> menu = panel->ListCommands().PageMenu(RowOf("/b.php"));
    QAction* history = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == "History")
            history = action;
    ASSERT_NE(history, nullptr);
    history->trigger();
    EXPECT_EQ(captions, std::vector<QString>{"History: /b.php"});
    EXPECT_EQ(HistoriesAskedFor(), std::vector<std::string>{"18"});
}
