/*
 * Exercises the statistics panel's list commands against the fixture's recording server: copying
 * to the clipboard, CSV export through the save dialog, the page filter, the row menus and the
 * keyboard shortcuts, along with the free helpers that decide which rows can open in the browser.
 * Most tests load a page list by answering action 3. They then act through the panel's
 * TListCommands or its widgets and check the clipboard, the written file, the posted requests or
 * the recorded message boxes. ListKeys also shows and activates the panel so that focus and key
 * clicks behave as they do for a user. An AnswerGate holds an answer back so a test can press keys
 * or inspect the panel while a request is still waiting.
 */
#include "stats/ListCommands.h"
#include "stats/RowAddresses.h"
#include "stats/StatisticsFixture.h"
#include "support/FileSizeLimit.h"
#include "text/TextRoutines.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

// A tab in a URL, a Windows-1252 byte ("café"), a double quote left by the answer's grammar
// and a hit count with leading zeros.
const char* kAwkwardPages = "\"1\",\"/a\tb.php\",\"5\"^\"2\",\"/caf\xe9.php\",\"007\"^\"3\",\"/x\"y.php\",\"2\"^OK";
const char* kFourPages = R"("17","/a.php","1"^"18","/b.php","2"^"20","/ab.php","3"^"21","/c.php","4"^OK)";

// Separators become "-", so a whole menu layout can be compared in one EXPECT_EQ.
std::vector<std::string> MenuTexts(const QMenu& menu)
{
    std::vector<std::string> texts;
    for (const QAction* action : menu.actions())
        texts.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    return texts;
}

// Returns the first action with that text; if none matches, it records a non-fatal failure naming
// the text and returns nullptr.
QAction* ActionOf(const QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions())
        if (action->text() == text)
            return action;
    ADD_FAILURE() << "no " << text.toStdString();
    return nullptr;
}

std::string Clipboard()
{
    return QApplication::clipboard()->text().toStdString();
}

// The names are sorted so the comparisons do not depend on the order of directory iteration.
std::vector<std::string> FilesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class Lists : public Statistics {
protected:
    // The clipboard is cleared so that a command which copies nothing reads as an empty string
    // rather than as text left by an earlier test.
    Lists() { QApplication::clipboard()->clear(); }

    TListCommands& Commands() { return panel->ListCommands(); }
    // setText alone applies the filter: the tests read the filtered rows right after it, without
    // processing events.
    void Type(const QString& text) { panel->edtPageFilter->setText(text); }

    // Each test gets a temporary folder for its export targets and its failure setups.
    TempDir exports;
};

} // namespace

TEST_F(Lists, CopyTakesTheCheckedPagesUnlessOneIsSelected)
{
    LoadPages(kAwkwardPages);
    Commands().CopyPages();
    // The URL cell holding a tab, and the one holding a quote, are wrapped in quotes, with inner
    // quotes doubled; hits keep their leading zeros exactly as received.
    EXPECT_EQ(Clipboard(), ""); // nothing selected, nothing checked: nothing to copy

    panel->lvwPages->SetChecked(RowOf("/a\tb.php"), true);
    panel->lvwPages->SetChecked(RowOf("/caf\xe9.php"), true);
    Commands().CopyPages();
    EXPECT_EQ(Clipboard(), "Web Page URL\tHits\n\"/a\tb.php\"\t5\n/caf\xc3\xa9.php\t007\n");

    // Selecting a page row asks for its referers (action 4), so an answer must be in place before
    // SelectRow.
    answers["4"] = ServerAnswer::Text("OK");
    // Once a row is selected, copy switches from the two checked rows to that row alone.
    panel->lvwPages->SelectRow(RowOf("/x\"y.php"));
    Commands().CopyPages();
    EXPECT_EQ(Clipboard(), "Web Page URL\tHits\n\"/x\"\"y.php\"\t2\n");
}

TEST_F(Lists, ExportWritesEveryRowShownAsCsvThroughTheSaveDialog)
{
    LoadPages(kAwkwardPages);
    savePath = exports.File("march.csv");
    Commands().ExportPages();
    // Unlike the clipboard, the CSV uses CRLF line ends and writes hits as numbers (007 becomes
    // 7); it quotes only the cell holding a quote and leaves the tab bare.
    EXPECT_EQ(
        ReadWholeFile(*savePath), "Web Page URL,Hits\r\n/a\tb.php,5\r\n/caf\xc3\xa9.php,7\r\n\"/x\"\"y.php\",2\r\n");
    // Only the tail is compared: "/pages.csv" is ten characters, so the check fixes the file name
    // and leaves the folder alone.
    EXPECT_EQ(suggestedPaths.back().substr(suggestedPaths.back().size() - 10), "/pages.csv");

    // Under a filter only the rows shown; the next dialog starts in the folder used last.
    Type(QString::fromUtf8("CAF\xc3\x89"));
    // The uppercase filter still matches the lowercase page, so the match ignores case for the
    // non-ASCII letter as well.
    Commands().ExportPages();
    EXPECT_EQ(ReadWholeFile(*savePath), "Web Page URL,Hits\r\n/caf\xc3\xa9.php,7\r\n");
    // The second dialog suggests pages.csv inside the folder of march.csv, the path chosen last.
    EXPECT_EQ(suggestedPaths.back(), exports.File("pages.csv"));
    EXPECT_TRUE(messages.shown.empty());

    savePath.reset(); // Cancel
    // march.csv is removed first so that an empty folder shows the cancelled export wrote nothing.
    std::filesystem::remove(exports.File("march.csv"));
    Commands().ExportPages();
    EXPECT_TRUE(FilesIn(exports.Path()).empty());
}

// Root ignores permission bits, so each failure here is one no user can write past: a folder
// that is a file, a disk that fills up, a file its owner protected.
TEST_F(Lists, AFailedExportSaysWhereAndWhyAndLeavesNothingBehind)
{
    LoadPages(kAwkwardPages);
    WriteWholeFile(exports.File("notes"), "a file");
    WriteWholeFile(exports.File("kept.csv"), "old");
    // Mode 0444 makes the existing kept.csv read-only for the third case.
    chmod(exports.File("kept.csv").c_str(), 0444);
    struct Failure {
        std::string path;
        std::string reason;
        // RLIM_INFINITY leaves file sizes unlimited; 20 bytes is just past the 19-byte header "Web
        // Page URL,Hits\r\n", so writing the first row goes over the limit.
        rlim_t sizeLimit;
    };
    for (const Failure& failure : {Failure{exports.File("notes/pages.csv"), "Not a directory", RLIM_INFINITY},
             Failure{exports.File("pages.csv"), "File too large", 20},
             Failure{exports.File("kept.csv"), "Permission denied", RLIM_INFINITY}}) {
        messages.shown.clear();
        savePath = failure.path;
        {
            // The limit is scoped to the export alone, so the checks and the later cases write
            // without it.
            FileSizeLimit limit(failure.sizeLimit);
            Commands().ExportPages();
        }
        // ASSERT ends the loop on a wrong count, so messages.shown[0] is never read from an empty
        // vector.
        ASSERT_EQ(messages.shown.size(), 1u) << failure.path;
        EXPECT_EQ(messages.shown[0].text,
            "The list could not be exported to \"" + failure.path + "\": " + failure.reason + ".");
        EXPECT_EQ(messages.shown[0].kind, MessageKind::Warning);
        // Only the two files set up beforehand remain, even after the too-large case, which had
        // begun writing pages.csv.
        EXPECT_EQ(FilesIn(exports.Path()), (std::vector<std::string>{"kept.csv", "notes"}));
    }
    // The protected file still holds its earlier content after the failed attempt.
    EXPECT_EQ(ReadWholeFile(exports.File("kept.csv")), "old");
}

TEST_F(Lists, RefererRowsCopyAndExportAsShown)
{
    LoadPages(kTwoPages);
    // Referer records carry code, domain, keyword, type flag and hits; flag "1" shows as No
    // Advertising and "2" as Advertising.
    answers["4"]
        = ServerAnswer::Text("\"5\",\"b.example\",\"blue\tshoes\",\"1\",\"40\"^\"6\",\"a.example\",\"\",\"2\",\"+3\"^"
                             "\"7\",\"\",\"caf\xe9\",\"1\",\"1\"^OK");
    panel->lvwPages->SelectRow(0);
    ASSERT_EQ(panel->lvwReferers->RowCount(), 3);
    // With every referer row selected, CopyReferers takes all three rows, in the list's order: the
    // empty domain first, then a.example, then b.example.
    panel->lvwReferers->selectAll();
    Commands().CopyReferers();
    EXPECT_EQ(Clipboard(),
        "Referer Domain\tKeyword\tType\tHits\n\tcaf\xc3\xa9\tNo Advertising\t1\na.example\t\tAdvertising\t+3\n"
        "b.example\t\"blue\tshoes\"\tNo Advertising\t40\n");
    savePath = exports.File("referers.csv");
    Commands().ExportReferers();
    // As with pages, the export writes hits as numbers ("+3" becomes 3) and leaves the keyword
    // that holds a tab unquoted.
    EXPECT_EQ(ReadWholeFile(*savePath),
        "Referer Domain,Keyword,Type,Hits\r\n,caf\xc3\xa9,No Advertising,1\r\na.example,,Advertising,3\r\n"
        "b.example,blue\tshoes,No Advertising,40\r\n");
}

TEST_F(Lists, TheFilterShowsMatchingPagesAndCountsThemBesideTheField)
{
    LoadPages(kFourPages);
    Type(QStringLiteral("A"));
    EXPECT_EQ(Captions(), (std::vector<std::string>{"/a.php", "/ab.php"}));
    // The label counts the rows shown and their hits, 1 + 3 = 4, while the total beside it still
    // covers all 10 hits of the list.
    EXPECT_EQ(panel->lblPageFilter->text(), "2 of 4 pages, 4 hits");
    EXPECT_EQ(panel->lblTotalHits->text(), "Total: 10 hits");
    // Delete All is disabled while a filter is set, and its tooltip says why; clearing the filter
    // enables it again and empties both the label and the tooltip.
    EXPECT_FALSE(panel->bsSkinButton4->isEnabled());
    EXPECT_EQ(panel->bsSkinButton4->toolTip(), kClearFilterToDeleteAllText);

    Type(QString());
    EXPECT_EQ(panel->lvwPages->RowCount(), 4);
    EXPECT_EQ(panel->lblPageFilter->text(), "");
    EXPECT_TRUE(panel->bsSkinButton4->isEnabled());
    EXPECT_EQ(panel->bsSkinButton4->toolTip(), "");
}

TEST_F(Lists, UnderAFilterTheCommandsActOnThePagesShown)
{
    LoadPages(kFourPages);
    panel->lvwPages->SetChecked(RowOf("/c.php"), true);
    Type(QStringLiteral("a"));
    // Select All checks only the rows shown, /a.php and /ab.php; /c.php was checked before the
    // filter and is now hidden.
    panel->btnSSelectAll->click();
    answers["2"] = ServerAnswer::Text("OK");
    answers["3"] = ServerAnswer::Text(R"("18","/b.php","2"^"21","/c.php","4"^"22","/xa.php","9"^OK)");
    panel->btnDeleteSeg->click();
    // The delete posts 17,20 alone: the hidden but checked /c.php (21) is left out.
    EXPECT_EQ(Posted().at(1), (FieldList{{"action", "2"}, {"deleteids", "17,20"}, {"end", ""}}));

    // The reload keeps the filter.
    EXPECT_EQ(panel->edtPageFilter->text(), "a");
    // Of the reload's three pages, only /xa.php contains "a"; it has 9 hits.
    EXPECT_EQ(Captions(), std::vector<std::string>{"/xa.php"});
    EXPECT_EQ(panel->lblPageFilter->text(), "1 of 3 pages, 9 hits");

    // With no filter, Select All checks every row; Clear All under filter "b" then unchecks only
    // /b.php, so /c.php and /xa.php stay checked.
    Type(QString());
    panel->btnSSelectAll->click();
    Type(QStringLiteral("b"));
    panel->btnSClearAll->click();
    Type(QString());
    EXPECT_FALSE(panel->lvwPages->IsChecked(RowOf("/b.php")));
    EXPECT_TRUE(panel->lvwPages->IsChecked(RowOf("/c.php")));
    EXPECT_TRUE(panel->lvwPages->IsChecked(RowOf("/xa.php")));
}

TEST_F(Lists, DeleteAllStaysHeldBackUnderAFilterAfterARequest)
{
    LoadPages(kFourPages);
    Type(QStringLiteral("b"));
    messages.shown.clear();
    const size_t before = server.RequestCount();
    // Delete All called directly while filter "b" is set does nothing: no question is asked and no
    // request is sent.
    panel->bsSkinButton4Click();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(server.RequestCount(), before);

    LoadPages(kFourPages); // the request held every command back and gave them back
    // Releasing the commands after the reload still leaves Delete All disabled while the filter
    // stands; it comes back only after the filter is cleared and the list reloaded.
    EXPECT_FALSE(panel->bsSkinButton4->isEnabled());
    Type(QString());
    LoadPages(kFourPages);
    EXPECT_TRUE(panel->bsSkinButton4->isEnabled());
}

TEST_F(Lists, APageRowMenuOffersWhatTheRowAllows)
{
    LoadPages(R"("7","http://site.example/a.php","1"^"8","/b.php","2"^OK)");
    const int web = RowOf("http://site.example/a.php");
    // Only a web address opens in the browser; every page has its history.
    EXPECT_EQ(MenuTexts(*Commands().PageMenu(RowOf("/b.php"))),
        (std::vector<std::string>{"Copy Address", "History", "-", "Copy", "Export CSV\u2026"}));
    // Without a row (std::nullopt), only the commands for the whole list remain.
    EXPECT_EQ(MenuTexts(*Commands().PageMenu(std::nullopt)), (std::vector<std::string>{"Copy", "Export CSV\u2026"}));

    std::vector<std::pair<std::string, std::string>> histories;
    // Assigning OnShowHistory records History's trigger, with the row's code and URL.
    Commands().OnShowHistory
        = [&](const std::string& code, const std::string& url) { histories.emplace_back(code, url); };
    std::unique_ptr<QMenu> menu = Commands().PageMenu(web);
    EXPECT_EQ(MenuTexts(*menu),
        (std::vector<std::string>{"Open Page", "Copy Address", "History", "-", "Copy", "Export CSV\u2026"}));
    ActionOf(*menu, "Open Page")->trigger();
    ActionOf(*menu, "History")->trigger();
    ActionOf(*menu, "Copy Address")->trigger();
    // launcher.started holds each program and argument pair that was asked for.
    EXPECT_EQ(launcher.started,
        (std::vector<std::pair<std::string, std::string>>{{"/usr/bin/browser", "http://site.example/a.php"}}));
    EXPECT_EQ(histories, (std::vector<std::pair<std::string, std::string>>{{"7", "http://site.example/a.php"}}));
    EXPECT_EQ(Clipboard(), "http://site.example/a.php");
    // Nothing selected or checked: Copy takes the menu's row.
    ActionOf(*menu, "Copy")->trigger();
    EXPECT_EQ(Clipboard(), "Web Page URL\tHits\nhttp://site.example/a.php\t1\n");

    panel->SetCommandsEnabled(false); // as while a request runs
    // A menu built while the commands are disabled has History disabled.
    EXPECT_FALSE(ActionOf(*Commands().PageMenu(web), "History")->isEnabled());
    panel->SetCommandsEnabled(true);
}

TEST_F(Lists, ARefererRowMenuOpensTheSiteOfADomainRow)
{
    LoadPages(kTwoPages);
    answers["4"] = ServerAnswer::Text(R"("5","search.example","","1","40"^"6","","shoes","1","3"^OK)");
    panel->lvwPages->SelectRow(0);
    // Rows come out with the empty domain first, so row 1 is search.example; row 0, which has only
    // a keyword, gets no Open Site.
    std::unique_ptr<QMenu> domainMenu = Commands().RefererMenu(1);
    EXPECT_EQ(MenuTexts(*domainMenu), (std::vector<std::string>{"Open Site", "-", "Copy", "Export CSV\u2026"}));
    EXPECT_EQ(MenuTexts(*Commands().RefererMenu(0)), (std::vector<std::string>{"Copy", "Export CSV\u2026"}));
    ActionOf(*domainMenu, "Open Site")->trigger();
    EXPECT_EQ(launcher.started,
        (std::vector<std::pair<std::string, std::string>>{{"/usr/bin/browser", "http://search.example"}}));
}

TEST(RowAddresses, WebPagesAndSitesOpenOnlyAsTheyShould)
{
    // Only http or https followed by "://" counts, with the scheme in any case; a relative path,
    // other schemes, "httpx" and "http:/" with a single slash are refused.
    for (const char* url : {"http://site.example/", "HTTPS://site.example/a.php", "Http://x"})
        EXPECT_TRUE(IsWebAddress(url)) << url;
    for (const char* url : {"/index.php", "ftp://site.example/", "mailto:me@site.example", "httpx://a", "http:/a"})
        EXPECT_FALSE(IsWebAddress(url)) << url;

    const std::vector<std::pair<std::string, std::optional<std::string>>> domains{
        {"search.example", "http://search.example"},
        {"search.example:8080", "http://search.example:8080"},
        {"[::1]:80", "http://[::1]:80"},
        {"b\xc3\xbc"
         "cher.example",
            "http://b\xc3\xbc"
            "cher.example"},
        {"", std::nullopt},
        {"...", std::nullopt},
        {"two words", std::nullopt},
        {"http://search.example", std::nullopt},
        {"a\"b", std::nullopt},
    };
    for (const auto& [domain, site] : domains)
        EXPECT_EQ(SiteAddressOf(domain), site) << domain;
}

class ListKeys : public Lists {
protected:
    // The panel is shown and made active so that focus checks and key clicks reach its widgets.
    ListKeys()
    {
        panel->show();
        panel->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(panel.get()));
    }
};

TEST_F(ListKeys, FindEscapeAndRefresh)
{
    LoadPages(kFourPages);
    // Ctrl+F moves focus to the filter field; Escape there clears the filter and brings all four
    // rows back.
    QTest::keyClick(panel->lvwPages, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(panel->edtPageFilter->hasFocus());
    QTest::keyClicks(panel->edtPageFilter, "ab");
    EXPECT_EQ(panel->lvwPages->RowCount(), 1);
    QTest::keyClick(panel->edtPageFilter, Qt::Key_Escape);
    EXPECT_EQ(panel->edtPageFilter->text(), "");
    EXPECT_EQ(panel->lvwPages->RowCount(), 4);

    // F5 refreshes from the filter field too; the refresh begins with action 1, so that action
    // needs an answer.
    answers["1"] = ServerAnswer::Text("OK");
    const size_t before = server.RequestCount();
    QTest::keyClick(panel->edtPageFilter, Qt::Key_F5);
    EXPECT_EQ(server.RequestCount(), before + 3); // the check, the list, what waits and was lost
}

TEST_F(ListKeys, SelectAllCopyAndDeleteInThePageList)
{
    LoadPages(kFourPages);
    answers["4"] = ServerAnswer::Text("OK");
    panel->edtPageFilter->setText(QStringLiteral("a"));
    panel->lvwPages->SelectRow(RowOf("/ab.php"));
    panel->lvwPages->setFocus();
    QTest::keyClick(panel->lvwPages, Qt::Key_A, Qt::ControlModifier);
    // After Ctrl+A no single row is selected, so Copy and Delete act on both filtered rows.
    EXPECT_FALSE(panel->lvwPages->SelectedRow());
    QTest::keyClick(panel->lvwPages, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard(), "Web Page URL\tHits\n/a.php\t1\n/ab.php\t3\n");

    answers["2"] = ServerAnswer::Text("OK");
    QTest::keyClick(panel->lvwPages, Qt::Key_Delete);
    ASSERT_EQ(messages.shown.size(), 1u);
    // The confirmation totals /a.php (1 hit) and /ab.php (3 hits), and the delete that follows
    // posts their codes, 17 and 20.
    EXPECT_EQ(messages.shown[0].text, "Delete 2 pages with 4 hits?");
    EXPECT_EQ(Posted().at(Posted().size() - 2), (FieldList{{"action", "2"}, {"deleteids", "17,20"}, {"end", ""}}));
}

TEST_F(ListKeys, SelectAllAndCopyInTheRefererList)
{
    LoadPages(kTwoPages);
    answers["4"] = ServerAnswer::Text(R"("5","b.example","","1","40"^"6","a.example","","1","3"^OK)");
    panel->lvwPages->SelectRow(0);
    panel->lvwReferers->setFocus();
    QTest::keyClick(panel->lvwReferers, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(panel->lvwReferers, Qt::Key_C, Qt::ControlModifier);
    // Ctrl+A then Ctrl+C in the referer list copies both rows, with a.example listed before
    // b.example.
    EXPECT_EQ(Clipboard(),
        "Referer Domain\tKeyword\tType\tHits\na.example\t\tNo Advertising\t3\nb.example\t\tNo Advertising\t40\n");
}

TEST_F(ListKeys, KeysStartNothingWhileARequestRuns)
{
    LoadPages(kFourPages);
    panel->lvwPages->SetChecked(0, true);
    panel->lvwPages->setFocus();
    answers["1"] = ServerAnswer::Text("OK");
    // The answer waits for the keys, which are pressed inside the waiting request.
    AnswerGate pressed;
    answers["3"] = ServerAnswer::Text(kFourPages).HeldBy(pressed);
    const size_t before = server.RequestCount();
    // It starts as true, so the final check fails if the timer never runs.
    bool checkedMeanwhile = true;
    // The timer fires inside RefreshPages, whose waiting request keeps processing events; the keys
    // are pressed while the commands are held.
    QTimer::singleShot(100, [&] {
        QTest::keyClick(panel->lvwPages, Qt::Key_F5);
        QTest::keyClick(panel->lvwPages, Qt::Key_Delete);
        QTest::keyClick(panel->lvwPages, Qt::Key_A, Qt::ControlModifier);
        checkedMeanwhile = panel->lvwPages->IsChecked(1);
        pressed.Open();
    });
    EXPECT_TRUE(panel->RefreshPages());
    // The count grows only by the refresh's own request: neither F5 nor Delete started another,
    // and Ctrl+A checked nothing.
    EXPECT_EQ(server.RequestCount(), before + 1);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_FALSE(checkedMeanwhile);
}
