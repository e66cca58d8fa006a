#include "counter/CounterErrors.h"
#include "stats/StatisticsFixture.h"
#include "support/CellRows.h"
#include "ui/ElidedLabel.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <set>

TEST_F(Statistics, RefreshChecksTheServerThenFillsTheSortedListAndTotal)
{
    answers["1"] = ServerAnswer::Text("OK");
    answers["3"] = ServerAnswer::Text(kTwoPages);
    panel->btnRevfreshSegments->click();

    // Then what waits and what was lost: this counter is too old to tell ("BAD ACTION").
    EXPECT_EQ(Posted(),
        (std::vector<FieldList>{
            {{"action", "1"}, {"end", ""}}, {{"action", "3"}, {"end", ""}}, {{"action", "6"}, {"end", ""}}}));
    for (const RecordedRequest& request : server.Requests()) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/actions.php");
        EXPECT_EQ(request.version, "HTTP/1.0");
    }
    EXPECT_EQ(Captions(), (std::vector<std::string>{"/contact.php", "/index.php"}));
    EXPECT_EQ(CellsOf(*panel->lvwPages, 0), (std::vector<std::string>{"/contact.php", "12", "", "18"}));
    EXPECT_EQ(panel->lblTotalHits->text(), "Total: 262 hits");
    EXPECT_EQ(statusBar.MainStatusPanel->text(), counter::OpenCounterText(false));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Statistics, ACheckAnswerOtherThanExactlyOkLoadsNothing)
{
    for (const char* check : {"OK\r\n", "ok", " OK", "BAD"}) {
        answers["1"] = ServerAnswer::Text(check);
        panel->btnRevfreshSegments->click();
    }
    answers["1"] = ServerAnswer::Text("OK", 404);
    panel->btnRevfreshSegments->click();
    EXPECT_EQ(server.RequestCount(), 5u);
    for (const FieldList& form : Posted())
        EXPECT_EQ(form.front().second, "1");
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Statistics, TheCountersErrorWordsShowWhatIsWrongInTheStatusBarAndLoadNothing)
{
    const std::vector<std::string> words = {"NOCONFIG", "DBFAIL", "READONLY", "DENIED", "DISKFULL", "BADREQUEST"};
    std::set<QString> texts;
    for (const std::string& word : words) {
        SCOPED_TRACE(word);
        statusBar.MainStatusPanel->clear();
        answers["1"] = ServerAnswer::Text(word);
        panel->btnRevfreshSegments->click();
        EXPECT_TRUE(texts.insert(statusBar.MainStatusPanel->text()).second) << "a text shared with another word";
        EXPECT_TRUE(statusBar.MainStatusPanel->text().startsWith("Page list not current. The counter "))
            << statusBar.MainStatusPanel->text().toStdString();
    }
    answers["1"] = ServerAnswer::Text("READONLY");
    panel->btnRevfreshSegments->click();
    EXPECT_TRUE(statusBar.MainStatusPanel->text().startsWith(
        "Page list not current. The counter cannot store views: its database is read-only."));
    for (const FieldList& form : Posted())
        EXPECT_EQ(form.front().second, "1") << "a list was asked for after a failed check";
    EXPECT_TRUE(messages.shown.empty());

    // Once the counter works again, loading the list replaces the text.
    answers["1"] = ServerAnswer::Text("OK");
    answers["3"] = ServerAnswer::Text(kTwoPages);
    panel->btnRevfreshSegments->click();
    EXPECT_EQ(statusBar.MainStatusPanel->text(), counter::OpenCounterText(false)) << "a counter without a key";
    EXPECT_EQ(panel->lvwPages->RowCount(), 2);
}

// After a Refresh that succeeded, the owner learns whether a stranger could have read the list:
// always without a key; with one, when the counter answers an unsigned check too. A counter
// that refused a stranger is not asked again for the same key.
TEST_F(Statistics, ARefreshSaysWhenAnyoneCanReadTheStatistics)
{
    settings.key = std::string(64, 'a');
    bool counterHasKey = true;
    server.Answer("/actions.php", [&](const RecordedRequest& request) {
        if (counterHasKey && request.Field("signature").empty())
            return ServerAnswer::Text("UNSIGNED");
        return ServerAnswer::Text(request.Field("action") == "3" ? std::string(kTwoPages) : std::string("OK"));
    });
    panel->btnRevfreshSegments->click();
    EXPECT_EQ(panel->lvwPages->RowCount(), 2);
    EXPECT_EQ(statusBar.MainStatusPanel->text(), "");
    const std::size_t asked = server.Requests().size();
    panel->btnRevfreshSegments->click();
    EXPECT_EQ(server.Requests().size(), asked + 3) << "the check, the list and the state, no stranger's check again";

    // The same program against a counter whose config.php has no key yet.
    counterHasKey = false;
    settings.key = std::string(64, 'b');
    panel->btnRevfreshSegments->click();
    EXPECT_EQ(statusBar.MainStatusPanel->text(), counter::OpenCounterText(true));
}

// A record as the counter's action 6 sends it: STATE_COLUMNS in their order.
std::string StateRecord(const std::string& waiting, const std::string& waitingSince, const std::string& waitingWhy,
    const std::string& lost, const std::string& lostRun, const std::string& lostWhy)
{
    // 1743415200 is 31 Mar 2025 10:00 UTC; the run of losses is 09:10 to 09:42.
    return "\"1743417000\",\"" + waiting + "\",\"" + waitingSince + "\",\"" + waitingWhy + "\",\"" + lost + "\",\""
        + lostRun + "\",\"" + (lostRun == "0" ? "" : "1743412200") + "\",\"" + (lostRun == "0" ? "" : "1743414120")
        + "\",\"" + lostWhy + "\",\"1743415200\",\"0\",\"52428800\"^OK";
}

// While the database works the list loads, whatever waits; what waits and what was lost is said
// beside it, a loss once only; an older counter that knows no state is asked and says nothing.
TEST_F(Statistics, WhileTheDatabaseWorksTheListLoadsAndTheLossIsSaidBesideItOnce)
{
    answers["3"] = ServerAnswer::Text(kTwoPages);
    struct Step {
        const char* name;
        const char* check;
        std::string state;
        std::string said;
    };
    for (const Step& step : {
             Step{"Waiting", "WAITING", StateRecord("2", "1743416880", "", "37", "37", "SPOOLFULL"),
                 "Views still wait to be written to the counter's database: the list shows those written so far. "
                 "2 views since 31 Mar 2025 10:28 are not in the list yet; they are written with the next request. "
                 "The counter lost 37 views between 31 Mar 2025 09:10 and 31 Mar 2025 09:42: they came while the "
                 "counter's spool was full."},
             Step{"SameLossAgain", "OK", StateRecord("0", "", "", "37", "37", "SPOOLFULL"), ""},
             Step{"NewLoss", "COUNTFAIL", StateRecord("0", "", "", "40", "3", "NOSPOOL"),
                 "The counter cannot put views into its spool, so new views are lost: make its folder writable. "
                 "The counter lost 3 views between 31 Mar 2025 09:10 and 31 Mar 2025 09:42: no folder on the server "
                 "could take the counter's spool."},
             Step{"OlderCounter", "OK", "BADREQUEST", ""},
         }) {
        SCOPED_TRACE(step.name);
        panel->lvwPages->Clear();
        answers["1"] = ServerAnswer::Text(step.check);
        answers["6"] = ServerAnswer::Text(step.state);
        statusBar.SetText(QString());
        panel->btnRevfreshSegments->click();
        EXPECT_EQ(panel->lvwPages->RowCount(), 2);
        // The fixture's counter has no key: anyone may read it, which is said last.
        EXPECT_EQ(statusBar.Text().toStdString(),
            step.said + (step.said.empty() ? "" : " ") + counter::OpenCounterText(false));
        EXPECT_EQ(server.LastRequest().Field("action"), "6");
    }
    EXPECT_TRUE(messages.shown.empty());
}

// The usual first mistake, a dead server, a broken one, a foreign page: the list stays, and the
// status bar says it is not current, why, and what the owner can do.
TEST_F(Statistics, AFailedRefreshKeepsTheListAndSaysWhyInTheStatusBar)
{
    LoadPages(kTwoPages);
    int closedPort = 0;
    {
        RecordingServer gone;
        closedPort = gone.Port();
    }
    const std::string site = server.Url();
    const std::string closed = "http://127.0.0.1:" + std::to_string(closedPort);
    struct Case {
        const char* name;
        std::string siteUrl;
        ServerAnswer check;
        std::string said;
    };
    for (const Case& c : {Case{"HomePageAsSiteUrl", site + "/", ServerAnswer::Text(""),
                              "Page list not current. The counter was not found at " + site
                                  + "//actions.php (404). Is the Site URL the counter's folder?"},
             Case{"Refused", closed, ServerAnswer::Text("OK"),
                 "Page list not current. Nothing answers at 127.0.0.1:" + std::to_string(closedPort)
                     + " (connection refused). Is the web server running, and are the host and port of the Site "
                       "URL right?"},
             Case{"ServerError", site, ServerAnswer::Text("OK", 500),
                 "Page list not current. The web server at " + site
                     + "/actions.php failed with an error of its own (500). Look into the web server's error log."},
             Case{"ForeignPage", site, ServerAnswer::Text("<html>Welcome</html>"),
                 "Page list not current. The counter at " + site
                     + "/actions.php gave an answer this program cannot read. Is the Site URL the counter's "
                       "folder?"},
             Case{"PasswordNeverShown", "http://owner:s3cret@127.0.0.1:" + std::to_string(closedPort),
                 ServerAnswer::Text("OK"), "Page list not current. Nothing answers at 127.0.0.1:"},
             Case{"Endless", site, ServerAnswer::EndlessBody(),
                 "Page list not current. The answer from " + site + "/actions.php was larger than 32 MiB"}}) {
        SCOPED_TRACE(c.name);
        settings.siteUrl = c.siteUrl;
        answers["1"] = c.check;
        panel->btnRevfreshSegments->click();
        const std::string said = statusBar.Text().toStdString();
        EXPECT_EQ(said.substr(0, c.said.size()), c.said);
        EXPECT_EQ(said.find("s3cret"), std::string::npos);
        EXPECT_EQ(Captions(), (std::vector<std::string>{"/contact.php", "/index.php"}));
        EXPECT_EQ(panel->lblTotalHits->text(), "Total: 262 hits");
    }
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Statistics, AFailedListAnswerKeepsTheListAndTotalAndSaysItIsNotCurrent)
{
    LoadPages(kTwoPages);
    for (ServerAnswer failure :
        {ServerAnswer::Text("Database error"), ServerAnswer::Text("OK", 500), ServerAnswer::Reset()}) {
        answers["3"] = failure;
        EXPECT_FALSE(panel->RefreshPages());
        EXPECT_EQ(panel->lvwPages->RowCount(), 2);
        EXPECT_EQ(panel->lblTotalHits->text(), "Total: 262 hits");
        EXPECT_TRUE(statusBar.Text().startsWith("Page list not current. ")) << statusBar.Text().toStdString();
    }
    LoadPages(kTwoPages);
    EXPECT_EQ(statusBar.Text(), counter::OpenCounterText(false)) << "a counter without a key";
}

TEST_F(Statistics, OkAloneEmptiesTheListAndKeepsTheTotal)
{
    LoadPages(kTwoPages);
    LoadPages("OK");
    EXPECT_EQ(panel->lvwPages->RowCount(), 0);
    EXPECT_EQ(panel->lblTotalHits->text(), "Total: 262 hits");
    LoadPages("^OK");
    EXPECT_EQ(panel->lblTotalHits->text(), "Total: 0 hits");
}

TEST_F(Statistics, AShortLineStopsTheFillAndKeepsTheTotal)
{
    LoadPages(kTwoPages);
    answers["3"] = ServerAnswer::Text(R"("1","/a","5"^"2","/b"^"3","/c","7"^OK)");
    EXPECT_FALSE(panel->RefreshPages());
    EXPECT_EQ(Captions(), (std::vector<std::string>{"/a", "/b\""}));
    EXPECT_EQ(panel->lblTotalHits->text(), "Total: 262 hits");
}

TEST_F(Statistics, SelectAllAndClearSetEveryCheckBoxWithoutMovingTheSelection)
{
    panel->btnSSelectAll->click(); // an empty list: nothing happens
    LoadPages(kThreePages);
    answers["4"] = ServerAnswer::Text("OK");
    panel->lvwPages->SelectRow(1);
    panel->btnSSelectAll->click();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(panel->lvwPages->IsChecked(i));
    panel->btnSClearAll->click();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(panel->lvwPages->IsChecked(i));
    EXPECT_EQ(panel->lvwPages->SelectedRow(), 1);
}

TEST_F(Statistics, SelectingAPageLoadsItsReferersWithBothChoices)
{
    LoadPages(kTwoPages);
    answers["4"] = ServerAnswer::Text(R"("5","searchsite","","1","40"^OK)");
    panel->cbxQueryType->setCurrentIndex(2);
    panel->cbxRefType->setCurrentIndex(1);
    panel->lvwPages->SelectRow(RowOf("/index.php"));

    EXPECT_EQ(Posted().back(),
        (FieldList{{"action", "4"}, {"querytype", "2"}, {"reftype", "2"}, {"pagecod", "17"}, {"end", ""}}));
    ASSERT_EQ(panel->lvwReferers->RowCount(), 1);
    EXPECT_EQ(
        CellsOf(*panel->lvwReferers, 0), (std::vector<std::string>{"searchsite", "", "No Advertising", "40", "5"}));
    EXPECT_EQ(panel->lblRefersHits->text(), "Total: 40 hits");
    EXPECT_EQ(statusBar.MainStatusPanel->text(), "");

    // A new choice reloads the selected page's referers, once.
    const size_t before = server.RequestCount();
    panel->cbxQueryType->setCurrentIndex(1);
    EXPECT_EQ(server.RequestCount(), before + 1);
    EXPECT_EQ(Posted().back()[1], (FieldList::value_type{"querytype", "1"}));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Statistics, ChoicesWithoutASelectedPageSendNothing)
{
    LoadPages(kTwoPages);
    const size_t before = server.RequestCount();
    panel->cbxQueryType->setCurrentIndex(2);
    panel->cbxRefType->setCurrentIndex(1);
    EXPECT_EQ(server.RequestCount(), before);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Statistics, RefererTroubleWarnsAndKeepsThePreviousReferers)
{
    LoadPages(kTwoPages);
    answers["4"] = ServerAnswer::Text(R"("5","searchsite","","1","40"^OK)");
    panel->lvwPages->SelectRow(0);
    answers["4"] = ServerAnswer::Text("", 404);
    panel->lvwPages->SelectRow(1);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, kAccessTroubleText);
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Warning);
    EXPECT_EQ(panel->lvwReferers->RowCount(), 1);
    EXPECT_EQ(panel->lblRefersHits->text(), "Total: 40 hits");
}

TEST_F(Statistics, DeleteSendsTheCheckedCodesInListOrderThenReloadsOnly)
{
    LoadPages(kThreePages);
    panel->lvwPages->SetChecked(RowOf("/c.php"), true);
    panel->lvwPages->SetChecked(RowOf("/a.php"), true);
    answers["2"] = ServerAnswer::Text("OK");
    answers["3"] = ServerAnswer::Text(R"("18","/b.php","2"^OK)");
    const size_t before = server.RequestCount();
    panel->btnDeleteSeg->click();

    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Delete 2 pages with 4 hits?");
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Warning);
    EXPECT_EQ(messages.shown[0].buttons, MessageButtons::OkCancel);
    std::vector<FieldList> posted = Posted();
    posted.erase(posted.begin(), posted.begin() + static_cast<long>(before));
    EXPECT_EQ(posted,
        (std::vector<FieldList>{
            {{"action", "2"}, {"deleteids", "17,20"}, {"end", ""}}, {{"action", "3"}, {"end", ""}}}));
    EXPECT_EQ(Captions(), std::vector<std::string>{"/b.php"});
}

TEST_F(Statistics, DeleteWithoutCheckedRowsSaysHowToChooseThemAndCancelSendsNothing)
{
    LoadPages(kThreePages);
    answers["4"] = ServerAnswer::Text("OK");
    // A highlighted row is not what Delete takes.
    panel->lvwPages->SelectRow(1);
    const size_t before = server.RequestCount();
    panel->btnDeleteSeg->click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, kCheckPagesToDeleteText);
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Information);
    EXPECT_EQ(messages.shown[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(server.RequestCount(), before);

    panel->lvwPages->SetChecked(0, true);
    messages.answerOk = false;
    panel->btnDeleteSeg->click();
    panel->bsSkinButton4->click();
    EXPECT_EQ(messages.shown.size(), 3u);
    EXPECT_EQ(server.RequestCount(), before);
    EXPECT_TRUE(panel->lvwPages->IsChecked(0));
}

// The question names what goes: how many pages, with how many hits.
TEST_F(Statistics, TheDeleteQuestionsCountThePagesAndTheirHits)
{
    messages.answerOk = false;
    LoadPages(R"("1","/a.php","5000"^"2","/b.php","120"^"3","/c.php","1"^"4","/d.php","not a number"^OK)");
    const auto question = [&](std::initializer_list<const char*> checked, bool all) {
        panel->btnSClearAll->click();
        for (const char* url : checked)
            panel->lvwPages->SetChecked(RowOf(url), true);
        messages.shown.clear();
        (all ? panel->bsSkinButton4 : panel->btnDeleteSeg)->click();
        EXPECT_EQ(messages.shown.size(), 1u);
        return messages.shown.empty() ? std::string() : messages.shown[0].text;
    };
    EXPECT_EQ(question({"/a.php", "/b.php"}, false), "Delete 2 pages with 5,120 hits?");
    EXPECT_EQ(question({"/c.php"}, false), "Delete 1 page with 1 hit?");
    EXPECT_EQ(question({"/d.php"}, false), "Delete 1 page with 0 hits?");
    EXPECT_EQ(question({}, true), "Delete all 4 pages with 5,121 hits?");
    EXPECT_EQ(question({"/c.php"}, true), "Delete all 4 pages with 5,121 hits?");
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Warning);
    LoadPages(R"("1","/a.php","7"^OK)");
    EXPECT_EQ(question({}, true), "Delete 1 page with 7 hits?");
    EXPECT_EQ(server.RequestCount(), 2u);
}

TEST_F(Statistics, DeleteAllNeedsRowsButNoChecks)
{
    panel->bsSkinButton4->click();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(server.RequestCount(), 0u);

    LoadPages(kTwoPages);
    answers["2"] = ServerAnswer::Text("OK");
    answers["3"] = ServerAnswer::Text("OK");
    panel->bsSkinButton4->click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Delete all 2 pages with 262 hits?");
    EXPECT_EQ(Posted().at(1), (FieldList{{"action", "2"}, {"deleteids", "all"}, {"end", ""}}));
    EXPECT_EQ(panel->lvwPages->RowCount(), 0);
    EXPECT_EQ(panel->lblTotalHits->text(), "Total: 262 hits");
}

TEST_F(Statistics, AFailedDeleteWarnsAndLeavesTheRowsAsTheyWere)
{
    LoadPages(kThreePages);
    panel->lvwPages->SetChecked(1, true);
    answers["2"] = ServerAnswer::Text("OK\r\n");
    panel->btnDeleteSeg->click();
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].text, kDeleteTroubleText);
    EXPECT_EQ(messages.shown[1].buttons, MessageButtons::Ok);
    EXPECT_EQ(panel->lvwPages->RowCount(), 3);
    EXPECT_TRUE(panel->lvwPages->IsChecked(1));
}

TEST_F(Statistics, EmptyCodesStillCostCommasAfterTheFirst)
{
    LoadPages(R"("","/a","1"^"5","/b","1"^"","/c","1"^"6","/d","1"^OK)");
    panel->btnSSelectAll->click();
    answers["2"] = ServerAnswer::Text("OK");
    panel->btnDeleteSeg->click();
    EXPECT_EQ(Posted().at(1).at(1).second, "5,,6");
}

TEST_F(Statistics, CommandsAreHeldBackWhileARequestRuns)
{
    // The answer waits for the look at the panel, which runs inside the waiting request.
    AnswerGate looked;
    answers["3"] = ServerAnswer::Text(kTwoPages).HeldBy(looked);
    bool refreshEnabledMeanwhile = true;
    bool listBusyMeanwhile = false;
    QTimer::singleShot(100, [&] {
        refreshEnabledMeanwhile = panel->btnRevfreshSegments->isEnabled() || panel->btnHistory->isEnabled()
            || panel->cbxQueryType->isEnabled() || panel->bsSkinButton4->isEnabled();
        listBusyMeanwhile = panel->lvwPages->IsBusy();
        looked.Open();
    });
    EXPECT_TRUE(panel->RefreshPages());
    EXPECT_FALSE(refreshEnabledMeanwhile);
    EXPECT_TRUE(listBusyMeanwhile);
    EXPECT_TRUE(panel->btnRevfreshSegments->isEnabled());
    EXPECT_FALSE(panel->lvwPages->IsBusy());
}

TEST_F(Statistics, ALinkCellOpensThroughTheShell)
{
    LoadPages(R"("1","http://site.example/index.php","3"^OK)");
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    const QRect cell = panel->lvwPages->visualRect(panel->lvwPages->model()->index(0, 0));
    answers["4"] = ServerAnswer::Text("OK");
    QTest::mouseClick(panel->lvwPages->viewport(), Qt::LeftButton, {}, cell.center() + QPoint(60, 0));
    EXPECT_EQ(launcher.opened, std::vector<std::string>{"http://site.example/index.php"});
}

// The referer list belongs to the selected page: it names it, and empties when no page is
// selected any more, whether a filter, a refresh or a delete took the selection away.
TEST_F(Statistics, TheReferersAreOnlyThoseOfTheSelectedPageWhichTheListNames)
{
    LoadPages(kThreePages);
    EXPECT_EQ(panel->lblReferersOf->FullText(), kNoPageSelectedText);
    answers["4"] = ServerAnswer::Text(R"("5","searchsite","","1","40"^OK)");
    panel->lvwPages->SelectRow(RowOf("/b.php"));
    EXPECT_EQ(panel->lvwReferers->RowCount(), 1);
    EXPECT_EQ(panel->lblReferersOf->FullText(), "Referers of /b.php");
    EXPECT_EQ(panel->lblRefersHits->text(), "Total: 40 hits");

    // A filter that hides the page takes its selection, and clearing it brings none back.
    panel->edtPageFilter->setText("a.php");
    panel->edtPageFilter->clear();
    EXPECT_FALSE(panel->lvwPages->SelectedRow());
    EXPECT_EQ(panel->lvwReferers->RowCount(), 0);
    EXPECT_EQ(panel->lblReferersOf->FullText(), kNoPageSelectedText);
    EXPECT_EQ(panel->lblRefersHits->text(), "Total: 0 hits");

    // Deleting the selected page.
    panel->lvwPages->SelectRow(RowOf("/b.php"));
    EXPECT_EQ(panel->lvwReferers->RowCount(), 1);
    panel->lvwPages->SetChecked(RowOf("/b.php"), true);
    answers["2"] = ServerAnswer::Text("OK");
    answers["3"] = ServerAnswer::Text(R"("17","/a.php","1"^"20","/c.php","3"^OK)");
    panel->btnDeleteSeg->click();
    EXPECT_FALSE(panel->lvwPages->SelectedRow());
    EXPECT_EQ(panel->lvwReferers->RowCount(), 0);
    EXPECT_EQ(panel->lblReferersOf->FullText(), kNoPageSelectedText);

    // Unselecting the page.
    panel->lvwPages->SelectRow(RowOf("/c.php"));
    EXPECT_EQ(panel->lblReferersOf->FullText(), "Referers of /c.php");
    panel->lvwPages->selectionModel()->clearSelection();
    EXPECT_EQ(panel->lvwReferers->RowCount(), 0);
    EXPECT_EQ(panel->lblReferersOf->FullText(), kNoPageSelectedText);
}

TEST_F(Statistics, RefreshKeepsTheSortAndTheSelectedPageAndLoadsItsReferersAgain)
{
    LoadPages(kThreePages);
    // Most hits first.
    panel->lvwPages->ClickHeader(1);
    panel->lvwPages->ClickHeader(1);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"/c.php", "/b.php", "/a.php"}));
    answers["4"] = ServerAnswer::Text(R"("5","searchsite","","1","40"^OK)");
    panel->lvwPages->SelectRow(RowOf("/b.php"));

    answers["1"] = ServerAnswer::Text("OK");
    answers["3"] = ServerAnswer::Text(R"("17","/a.php","9"^"18","/b.php","5"^"20","/c.php","3"^"21","/d.php","4"^OK)");
    answers["4"] = ServerAnswer::Text(R"("5","searchsite","","1","41"^OK)");
    panel->btnRevfreshSegments->click();
    EXPECT_EQ(Captions(), (std::vector<std::string>{"/a.php", "/b.php", "/d.php", "/c.php"}));
    EXPECT_EQ(panel->lvwPages->header()->sortIndicatorSection(), 1);
    EXPECT_EQ(panel->lvwPages->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    ASSERT_TRUE(panel->lvwPages->SelectedRow());
    EXPECT_EQ(panel->lvwPages->Cell(*panel->lvwPages->SelectedRow(), PageCell::Url), "/b.php");
    // The selected page's referers, then the counter's state.
    EXPECT_EQ(Posted().at(Posted().size() - 2),
        (FieldList{{"action", "4"}, {"querytype", "0"}, {"reftype", "1"}, {"pagecod", "18"}, {"end", ""}}));
    EXPECT_EQ(panel->lblRefersHits->text(), "Total: 41 hits");
    EXPECT_EQ(panel->lblReferersOf->FullText(), "Referers of /b.php");

    // A page no longer listed leaves none selected, and no referers.
    answers["3"] = ServerAnswer::Text(R"("17","/a.php","9"^OK)");
    const size_t before = server.RequestCount();
    panel->btnRevfreshSegments->click();
    EXPECT_EQ(server.RequestCount(), before + 3) << "the check, the list and the state";
    EXPECT_FALSE(panel->lvwPages->SelectedRow());
    EXPECT_EQ(panel->lvwReferers->RowCount(), 0);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Statistics, AnotherGroupingStartsTheRefererListAtTheTop)
{
    std::string many;
    for (int i = 0; i < 300; ++i)
        many += "\"" + std::to_string(i) + "\",\"site" + std::to_string(1000 + i) + ".example\",\"\",\"1\",\"1\"^";
    many += "OK";
    LoadPages(kTwoPages);
    panel->resize(832, 400);
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    answers["1"] = ServerAnswer::Text("OK");
    answers["4"] = ServerAnswer::Text(many);
    panel->lvwPages->SelectRow(0);
    QScrollBar& scroll = *panel->lvwReferers->verticalScrollBar();
    ASSERT_GT(scroll.maximum(), 0);
    scroll.setValue(scroll.maximum());

    // The same referers again keep their place.
    panel->btnRevfreshSegments->click();
    EXPECT_EQ(scroll.value(), scroll.maximum());

    panel->cbxQueryType->setCurrentIndex(1);
    EXPECT_EQ(scroll.value(), 0);
    scroll.setValue(scroll.maximum());
    panel->cbxRefType->setCurrentIndex(1);
    EXPECT_EQ(scroll.value(), 0);
}

// Two sites side by side, as a window of several sites holds them: one client and one status
// bar, each panel asking its own counter and showing its own lists.
TEST_F(Statistics, TwoPanelsOnOneClientShowTheirOwnSites)
{
    ServerSettings otherSite;
    otherSite.siteUrl = server.Url("/other");
    server.Answer("/other/actions.php", ServerAnswer::Text(R"("9","/elsewhere.php","4"^OK)"));
    TStatisticsPanel other({.http = http,
        .settings = [&]() -> const ServerSettings& { return otherSite; },
        .messages = messageBox,
        .statusBar = statusBar,
        .launcher = launcher});

    LoadPages(kTwoPages);
    ASSERT_TRUE(other.RefreshPages());
    EXPECT_EQ(Captions(), (std::vector<std::string>{"/contact.php", "/index.php"}));
    EXPECT_EQ(panel->lblTotalHits->text(), "Total: 262 hits");
    ASSERT_EQ(other.lvwPages->RowCount(), 1);
    EXPECT_EQ(other.lvwPages->Cell(0, PageCell::Url), "/elsewhere.php");
    EXPECT_EQ(other.lblTotalHits->text(), "Total: 4 hits");
    EXPECT_EQ(server.LastRequest().path, "/other/actions.php");
    EXPECT_EQ(statusBar.Text(), counter::OpenCounterText(false));
}
