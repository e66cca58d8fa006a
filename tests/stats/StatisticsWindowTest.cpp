/*
 * Drives the statistics window against a recording server through the fixture: each test scripts
 * the server's answer per posted action number in answers, presses buttons or calls RefreshPages,
 * then checks the forms posted, the list rows, the hit totals, the status bar and the messages
 * raised. A refresh posts action 1 as a check and posts action 3 for the page list only when that
 * check answered exactly OK. Action 4 loads a selected page's referers and action 2 deletes. The
 * last test builds a window without the fixture to show that its start timer runs one refresh by
 * itself.
 */
#include "stats/StatisticsFixture.h"
#include "support/CellRows.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <set>

TEST_F(Statistics, RefreshChecksTheServerThenFillsTheSortedListAndTotal)
{
    answers["1"] = ServerAnswer::Text("OK");
    answers["3"] = ServerAnswer::Text(kTwoPages);
    window->btnRevfreshSegments->click();

    // Every form ends with an empty end field, and the list request comes only after the check.
    EXPECT_EQ(Posted(), (std::vector<FieldList>{{{"action", "1"}, {"end", ""}}, {{"action", "3"}, {"end", ""}}}));
    for (const RecordedRequest& request : server.Requests()) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/actions.php");
        EXPECT_EQ(request.version, "HTTP/1.0");
    }
    EXPECT_EQ(Captions(), (std::vector<std::string>{"/contact.php", "/index.php"}));
    // Rows show caption and hits; the third cell holds the page code, the first field of each line
    // in a list answer, which is what the delete tests send back.
    EXPECT_EQ(CellsOf(*window->lvwPages, 0), (std::vector<std::string>{"/contact.php", "12", "18"}));
    EXPECT_EQ(window->lblTotalHits->text(), "Total: 262 hits");
    EXPECT_EQ(window->MainStatusPanel->text(), "");
    EXPECT_TRUE(messages.empty());
}

TEST_F(Statistics, ACheckAnswerOtherThanExactlyOkLoadsNothing)
{
    // A trailing line break, lower case and a leading blank all fail, so the whole body must equal
    // OK.
    for (const char* check : {"OK\r\n", "ok", " OK", "BAD"}) {
        answers["1"] = ServerAnswer::Text(check);
        window->btnRevfreshSegments->click();
    }
    // A right body under a 404 status fails too, so the status is checked as well as the text.
    answers["1"] = ServerAnswer::Text("OK", 404);
    window->btnRevfreshSegments->click();
    // Five clicks make five requests: no list request followed any of them.
    EXPECT_EQ(server.RequestCount(), 5u);
    for (const FieldList& form : Posted())
        EXPECT_EQ(form.front().second, "1");
    EXPECT_TRUE(messages.empty());
}

TEST_F(Statistics, TheCountersErrorWordsShowWhatIsWrongInTheStatusBarAndLoadNothing)
{
    const std::vector<std::string> words
        = {"NOCONFIG", "DBFAIL", "READONLY", "DENIED", "DISKFULL", "COUNTFAIL", "BADREQUEST"};
    std::set<QString> texts;
    for (const std::string& word : words) {
        SCOPED_TRACE(word);
        window->MainStatusPanel->clear();
        answers["1"] = ServerAnswer::Text(word);
        window->btnRevfreshSegments->click();
        // Each word must map to its own text; a shared text would hide which fault the counter
        // reported.
        EXPECT_TRUE(texts.insert(window->MainStatusPanel->text()).second) << "a text shared with another word";
        EXPECT_TRUE(window->MainStatusPanel->text().startsWith("The counter "))
            << window->MainStatusPanel->text().toStdString();
    }
    answers["1"] = ServerAnswer::Text("READONLY");
    window->btnRevfreshSegments->click();
    EXPECT_TRUE(
        window->MainStatusPanel->text().startsWith("The counter cannot store views: its database is read-only."));
    for (const FieldList& form : Posted())
        EXPECT_EQ(form.front().second, "1") << "a list was asked for after a failed check";
    EXPECT_TRUE(messages.empty());

    // Once the counter works again, loading the list replaces the text.
    answers["1"] = ServerAnswer::Text("OK");
    answers["3"] = ServerAnswer::Text(kTwoPages);
    window->btnRevfreshSegments->click();
    // The status text is cleared once the list loads.
    EXPECT_EQ(window->MainStatusPanel->text(), "");
    EXPECT_EQ(window->lvwPages->RowCount(), 2);
}

TEST_F(Statistics, AnyOtherFailedCheckLeavesTheStatusBarAlone)
{
    window->MainStatusPanel->setText("as before");
    // Near misses of an error word, an unknown body, an error word under status 500 and a dropped
    // connection are all plain failed checks.
    for (ServerAnswer answer : {ServerAnswer::Text("READONLY\r\n"), ServerAnswer::Text("readonly"),
             ServerAnswer::Text("Database error"), ServerAnswer::Text("READONLY", 500), ServerAnswer::Reset()}) {
        answers["1"] = answer;
        window->btnRevfreshSegments->click();
        EXPECT_EQ(window->MainStatusPanel->text(), "as before");
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(Statistics, AFailedListAnswerKeepsTheListAndTotal)
{
    LoadPages(kTwoPages);
    for (ServerAnswer failure :
        {ServerAnswer::Text("Database error"), ServerAnswer::Text("OK", 500), ServerAnswer::Reset()}) {
        answers["3"] = failure;
        // RefreshPages posts only the list request and returns false on an error body, a non-200
        // status or a reset, touching neither the rows nor the total.
        EXPECT_FALSE(window->RefreshPages());
        EXPECT_EQ(window->lvwPages->RowCount(), 2);
        EXPECT_EQ(window->lblTotalHits->text(), "Total: 262 hits");
        EXPECT_EQ(window->MainStatusPanel->text(), "");
    }
}

TEST_F(Statistics, OkAloneEmptiesTheListAndKeepsTheTotal)
{
    LoadPages(kTwoPages);
    // OK alone clears the rows but leaves the total label, while "^OK" sets the total to 0 hits.
    LoadPages("OK");
    EXPECT_EQ(window->lvwPages->RowCount(), 0);
    EXPECT_EQ(window->lblTotalHits->text(), "Total: 262 hits");
    LoadPages("^OK");
    EXPECT_EQ(window->lblTotalHits->text(), "Total: 0 hits");
}

TEST_F(Statistics, AShortLineStopsTheFillAndKeepsTheTotal)
{
    LoadPages(kTwoPages);
    // The second line has two fields, so its caption keeps the closing quote ("/b\""), the fill
    // stops there, "/c" never arrives, the call returns false and the total is not replaced.
    answers["3"] = ServerAnswer::Text(R"("1","/a","5"^"2","/b"^"3","/c","7"^OK)");
    EXPECT_FALSE(window->RefreshPages());
    EXPECT_EQ(Captions(), (std::vector<std::string>{"/a", "/b\""}));
    EXPECT_EQ(window->lblTotalHits->text(), "Total: 262 hits");
}

TEST_F(Statistics, SelectAllAndClearSetEveryCheckBoxWithoutMovingTheSelection)
{
    window->btnSSelectAll->click(); // an empty list: nothing happens
    LoadPages(kThreePages);
    // Selecting a row loads its referers, so action 4 needs an answer.
    answers["4"] = ServerAnswer::Text("OK");
    window->lvwPages->SelectRow(1);
    window->btnSSelectAll->click();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(window->lvwPages->IsChecked(i));
    window->btnSClearAll->click();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(window->lvwPages->IsChecked(i));
    // Checking or clearing every row leaves row 1 selected.
    EXPECT_EQ(window->lvwPages->SelectedRow(), 1);
}

TEST_F(Statistics, SelectingAPageLoadsItsReferersWithBothChoices)
{
    LoadPages(kTwoPages);
    answers["4"] = ServerAnswer::Text(R"("5","searchsite","","1","40"^OK)");
    // querytype goes out as the combo index and reftype as the index plus one: indexes 2 and 1
    // post 2 and 2.
    window->cbxQueryType->setCurrentIndex(2);
    window->cbxRefType->setCurrentIndex(1);
    window->lvwPages->SelectRow(RowOf("/index.php"));

    EXPECT_EQ(Posted().back(),
        (FieldList{{"action", "4"}, {"querytype", "2"}, {"reftype", "2"}, {"pagecod", "17"}, {"end", ""}}));
    ASSERT_EQ(window->lvwReferers->RowCount(), 1);
    EXPECT_EQ(
        CellsOf(*window->lvwReferers, 0), (std::vector<std::string>{"searchsite", "", "No Advertising", "40", "5"}));
    EXPECT_EQ(window->lblRefersHits->text(), "Total: 40 hits");
    EXPECT_EQ(window->MainStatusPanel->text(), "");

    // A new choice reloads the selected page's referers, once.
    const size_t before = server.RequestCount();
    window->cbxQueryType->setCurrentIndex(1);
    EXPECT_EQ(server.RequestCount(), before + 1);
    EXPECT_EQ(Posted().back()[1], (FieldList::value_type{"querytype", "1"}));
    EXPECT_TRUE(messages.empty());
}

TEST_F(Statistics, ChoicesWithoutASelectedPageSendNothing)
{
    LoadPages(kTwoPages);
    const size_t before = server.RequestCount();
    // With no page selected, changing either choice posts nothing.
    window->cbxQueryType->setCurrentIndex(2);
    window->cbxRefType->setCurrentIndex(1);
    EXPECT_EQ(server.RequestCount(), before);
    EXPECT_TRUE(messages.empty());
}

TEST_F(Statistics, RefererTroubleWarnsAndKeepsThePreviousReferers)
{
    LoadPages(kTwoPages);
    answers["4"] = ServerAnswer::Text(R"("5","searchsite","","1","40"^OK)");
    window->lvwPages->SelectRow(0);
    // The second page's referer request fails with 404: one warning, and the first page's referer
    // row and total stay.
    answers["4"] = ServerAnswer::Text("", 404);
    window->lvwPages->SelectRow(1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, kAccessTroubleText);
    EXPECT_EQ(messages[0].kind, MessageKind::Warning);
    EXPECT_EQ(window->lvwReferers->RowCount(), 1);
    EXPECT_EQ(window->lblRefersHits->text(), "Total: 40 hits");
}

TEST_F(Statistics, DeleteSendsTheCheckedCodesInListOrderThenReloadsOnly)
{
    LoadPages(kThreePages);
    // Checked in reverse list order; the list shows /a.php before /c.php, so deleteids reads 17,20
    // in row order.
    window->lvwPages->SetChecked(RowOf("/c.php"), true);
    window->lvwPages->SetChecked(RowOf("/a.php"), true);
    answers["2"] = ServerAnswer::Text("OK");
    answers["3"] = ServerAnswer::Text(R"("18","/b.php","2"^OK)");
    const size_t before = server.RequestCount();
    window->btnDeleteSeg->click();

    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Are you sure do you want to delete the selected items?");
    EXPECT_EQ(messages[0].buttons, MessageButtons::OkCancel);
    std::vector<FieldList> posted = Posted();
    // Drops the forms LoadPages posted so only the delete's traffic is compared.
    posted.erase(posted.begin(), posted.begin() + static_cast<long>(before));
    EXPECT_EQ(posted,
        (std::vector<FieldList>{
            {{"action", "2"}, {"deleteids", "17,20"}, {"end", ""}}, {{"action", "3"}, {"end", ""}}}));
    EXPECT_EQ(Captions(), std::vector<std::string>{"/b.php"});
}

TEST_F(Statistics, DeleteAsksNothingWithoutCheckedRowsAndCancelSendsNothing)
{
    LoadPages(kThreePages);
    const size_t before = server.RequestCount();
    window->btnDeleteSeg->click();
    EXPECT_TRUE(messages.empty());

    window->lvwPages->SetChecked(0, true);
    // The message responder now answers Cancel, for the delete and the delete-all confirmation
    // alike.
    answerOk = false;
    window->btnDeleteSeg->click();
    window->bsSkinButton4->click();
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(server.RequestCount(), before);
    // A cancelled delete keeps the checks.
    EXPECT_TRUE(window->lvwPages->IsChecked(0));
}

TEST_F(Statistics, DeleteAllNeedsRowsButNoChecks)
{
    // Delete all on an empty list neither asks nor sends.
    window->bsSkinButton4->click();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(server.RequestCount(), 0u);

    LoadPages(kTwoPages);
    answers["2"] = ServerAnswer::Text("OK");
    answers["3"] = ServerAnswer::Text("OK");
    window->bsSkinButton4->click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Are you sure do you want to delete all?.");
    // at(1) skips the list request LoadPages posted; the delete sends "all" instead of codes.
    EXPECT_EQ(Posted().at(1), (FieldList{{"action", "2"}, {"deleteids", "all"}, {"end", ""}}));
    EXPECT_EQ(window->lvwPages->RowCount(), 0);
    // The reload answered OK empties the rows but keeps the total, as OK alone does.
    EXPECT_EQ(window->lblTotalHits->text(), "Total: 262 hits");
}

TEST_F(Statistics, AFailedDeleteWarnsAndLeavesTheRowsAsTheyWere)
{
    LoadPages(kThreePages);
    window->lvwPages->SetChecked(1, true);
    // OK with a line break is a failed delete: the confirmation is followed by the trouble message
    // with one button.
    answers["2"] = ServerAnswer::Text("OK\r\n");
    window->btnDeleteSeg->click();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].text, kDeleteTroubleText);
    EXPECT_EQ(messages[1].buttons, MessageButtons::Ok);
    EXPECT_EQ(window->lvwPages->RowCount(), 3);
    EXPECT_TRUE(window->lvwPages->IsChecked(1));
}

TEST_F(Statistics, EmptyCodesStillCostCommasAfterTheFirst)
{
    // Codes "", 5, "", 6: a comma goes in only once text has been gathered, so the first empty
    // code adds nothing, 5 starts the list, the next empty code adds one comma and 6 another.
    LoadPages(R"("","/a","1"^"5","/b","1"^"","/c","1"^"6","/d","1"^OK)");
    window->btnSSelectAll->click();
    answers["2"] = ServerAnswer::Text("OK");
    window->btnDeleteSeg->click();
    EXPECT_EQ(Posted().at(1).at(1).second, "5,,6");
}

TEST_F(Statistics, CommandsAreHeldBackWhileARequestRuns)
{
    // The list answer is held back 300 ms so the timer below fires mid-request.
    answers["3"] = ServerAnswer::Text(kTwoPages).After(std::chrono::milliseconds(300));
    bool refreshEnabledMeanwhile = true;
    bool listBusyMeanwhile = false;
    // This timer runs while RefreshPages waits, so the window keeps its event loop going during a
    // request.
    QTimer::singleShot(100, [&] {
        refreshEnabledMeanwhile = window->btnRevfreshSegments->isEnabled() || window->btnSimple->isEnabled()
            || window->cbxQueryType->isEnabled();
        listBusyMeanwhile = window->lvwPages->IsBusy();
    });
    EXPECT_TRUE(window->RefreshPages());
    EXPECT_FALSE(refreshEnabledMeanwhile);
    EXPECT_TRUE(listBusyMeanwhile);
    EXPECT_TRUE(window->btnRevfreshSegments->isEnabled());
    EXPECT_FALSE(window->lvwPages->IsBusy());
}

TEST_F(Statistics, ClosingTheWindowDuringARequestEndsItQuietly)
{
    window->show();
    answers["3"] = ServerAnswer::NeverAnswer();
    answers["4"] = ServerAnswer::NeverAnswer();
    // Closing the window while the request hangs must end RefreshPages early, return false and
    // raise no message.
    QTimer::singleShot(200, [&] { window->close(); });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(window->RefreshPages());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)); // not the 60 s limit
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(Statistics, ALinkCellOpensThroughTheShell)
{
    LoadPages(R"("1","http://site.example/index.php","3"^OK)");
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QRect cell = window->lvwPages->visualRect(window->lvwPages->model()->index(0, 0));
    answers["4"] = ServerAnswer::Text("OK");
    // A click in a link row's caption cell opens its text through the launcher; the click also
    // selects the row, hence the action 4 answer.
    QTest::mouseClick(window->lvwPages->viewport(), Qt::LeftButton, {}, cell.center() + QPoint(60, 0));
    EXPECT_EQ(launcher.opened, std::vector<std::string>{"http://site.example/index.php"});
}

TEST(StatisticsAtStart, TheTimerChecksTheServerAndLoadsThePagesOnce)
{
    TempDir folder;
    RecordingServer server;
    server.Answer("/actions.php",
        [](const RecordedRequest& request) { return ServerAnswer::Text(ActionOf(request) == "1" ? "OK" : kTwoPages); });
    // The settings file points the window at the recording server.
    WriteWholeFile(folder.File("hsettings.dat"), "[Settings]\r\nswebserver=" + server.Url() + "\r\n");
    AppContext context;
    context.programDirectory = folder.Path().string();
    // Every message the window raises is answered OK.
    context.messageResponder = [](const std::string&, MessageKind, MessageButtons) { return true; };
    TfrmMain window(std::move(context));
    window.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.lvwPages->RowCount() == 2; }, 10000));
    // Waiting 300 ms more shows no second refresh: only the check and the list were requested, and
    // the timer has stopped.
    QTest::qWait(300);
    EXPECT_EQ(server.RequestCount(), 2u);
    EXPECT_FALSE(window.Timer1->isActive());
}
