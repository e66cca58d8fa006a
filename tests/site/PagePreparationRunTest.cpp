/*
 * Drives TPagePreparation through whole runs the way the main window does, against a
 * RecordingServer that answers showmainpath.php and a temporary folder that stands for the site.
 * The modal preparation window is replaced by a callback that records the code, title and site
 * line it shows, then either rejects it like Cancel or fills in the folder and subfolder choice
 * and presses Start. Each time the run lets events through, Pump stores a Moment from the status
 * bar and the last hold request, then calls onPump_, so a test can inspect the disk or start
 * another run at that exact point. Derived fixtures set up a site holding the counter's own
 * folder, leftovers of a killed page write, and page writes that fail.
 */
#include "site/PagePreparationRun.h"

#include "net/HttpClient.h"
#include "site/FPrepare.h"
#include "site/PageFile.h"
#include "site/PagePreparation.h"
#include "support/FileSizeLimit.h"
#include "support/MessageRecorder.h"
#include "support/RecordingServer.h"
#include "support/TempDir.h"
#include "support/TestMain.h"
#include "ui/MessageBox.h"
#include "ui/StatusBar.h"

#include "ui/UnexpectedError.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <filesystem>
#include <optional>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// The path the server hands out in most tests; kLine is the exact include line a prepared page is
// expected to begin with.
const std::string kPath = "/home/u/public_html/counter/count.php";
const std::string kLine = "<?php if (is_file('" + kPath + "')) include '" + kPath + "';?>";

// What the main window showed each time it let events through.
struct Moment {
    // Status panel text at that moment; the gauge fields are copied from the progress bar at the
    // same time.
    std::string status;
    int gauge;
    int gaugeMaximum;
    // True only when holdCommands has been called and its last argument was true; false before any
    // call, because holds_ is still empty then.
    bool held;
};

// The main window's side of a run: the server, the status bar, the message box and a user
// who fills in the preparation window and presses Start or Cancel.
class PagePreparationRunTest : public testing::Test {
protected:
    // run_ is declared last, so every member it is given (client_, messages_, statusBar_,
    // programDir_) is already constructed when it is. Settings and site name are passed as lambdas
    // that read settings_ and siteName_ on each call, so a test can change either after
    // construction and the run sees the new value.
    PagePreparationRunTest()
        : client_([] {}),
          messages_(recorder_.Responder()),
          run_({.client = client_,
              .settings = [this]() -> const ServerSettings& { return settings_; },
              .messages = messages_,
              .siteName = [this] { return siteName_; },
              .folderChooser = nullptr,
              .programDirectory = programDir_.Path().string(),
              .statusBar = statusBar_,
              .parent = nullptr,
              .pump = [this] { Pump(); },
              .holdCommands = [this](bool hold) { holds_.push_back(hold); }})
    {
        // Points the site at /site, so the path request becomes /site/showmainpath.php, the path
        // that AnswerPath serves.
        settings_.siteUrl = server_.Url("/site");
        // A known status before any run, so a test can check that a run which stopped early left
        // the bar as it was.
        status_.setText("Ready");
        // The window is never really shown. siteLineShown_ becomes empty when lblSite is hidden.
        // With no folder_ the callback returns Rejected, as Cancel would; otherwise it fills in
        // the choices, clicks Start and returns whatever result the window holds after that click.
        run_.SetShowModal([this](TfrmPrepare& window) {
            ++windowsShown_;
            codeShown_ = window.edtCode->text().toStdString();
            titleShown_ = window.windowTitle().toStdString();
            siteLineShown_ = window.lblSite->isHidden() ? "" : window.lblSite->text().toStdString();
            if (!folder_)
                return static_cast<int>(QDialog::Rejected);
            window.edtFolder->setText(QString::fromStdString(*folder_));
            window.chkSubFolders->setChecked(subFolders_);
            window.btnStart->click();
            return window.result();
        });
    }

    // The snapshot is taken before onPump_ runs, so inside onPump_ moments_.back() is the moment
    // that is being reached.
    void Pump()
    {
        moments_.push_back(
            {status_.text().toStdString(), gauge_.value(), gauge_.maximum(), !holds_.empty() && holds_.back()});
        if (onPump_)
            onPump_();
    }

    // Registers the text body served for the site's path request; calling it again replaces the
    // answer for later runs.
    void AnswerPath(std::string body) { server_.Answer("/site/showmainpath.php", ServerAnswer::Text(std::move(body))); }

    std::string Site(const std::string& name) const { return site_.File(name); }

    RecordingServer server_;
    TempDir programDir_;
    TempDir site_;
    ServerSettings settings_;
    net::HttpClient client_;
    MessageRecorder recorder_;
    TMessageBox messages_;
    TStatusBar statusBar_;
    // References into the status bar's own panel and gauge, so checks read what the run actually
    // set.
    QLabel& status_ = *statusBar_.MainStatusPanel;
    QProgressBar& gauge_ = *statusBar_.MainGauge;
    // Starts non-empty so every test can see whether Run replaced the list, for example emptying
    // it after a failed path request.
    std::vector<std::string> pageFiles_{"left from the last run"};
    // Every argument the run passed to holdCommands, in call order.
    std::vector<bool> holds_;
    std::vector<Moment> moments_;
    std::function<void()> onPump_;
    std::optional<std::string> folder_; // nothing: the user presses Cancel
    bool subFolders_ = false;
    int windowsShown_ = 0;
    std::string codeShown_;
    std::string titleShown_;
    std::string siteLineShown_; // empty while hidden
    std::string siteName_; // as the main window names the chosen site: only one of several
    TPagePreparation run_;
};

// The body comes back unchanged, leading blank and line break included, from exactly one GET to
// showmainpath.php.
TEST_F(PagePreparationRunTest, GetIncludePathAsksTheSiteAndGivesTheBodyWhole)
{
    AnswerPath(" " + kPath + "\n");
    EXPECT_EQ(run_.GetIncludePath(), " " + kPath + "\n");
    ASSERT_EQ(server_.RequestCount(), 1u);
    EXPECT_EQ(server_.LastRequest().method, "GET");
    EXPECT_EQ(server_.LastRequest().path, "/site/showmainpath.php");
}

// Moving siteUrl to /elsewhere means the registered answer under /site is never reached, and
// GetIncludePath then gives an empty string.
TEST_F(PagePreparationRunTest, GetIncludePathGivesNothingWhenTheRequestFails)
{
    AnswerPath("never used");
    settings_.siteUrl = server_.Url("/elsewhere");
    EXPECT_EQ(run_.GetIncludePath(), "");
}

struct BadAnswer {
    const char* name;
    // Compared against nothing, an empty optional leaves the answer unregistered.
    std::optional<std::string> body; // nothing: 404
};

class NoIncludePathTest : public PagePreparationRunTest, public testing::WithParamInterface<BadAnswer> { };

// Each unusable answer must end the run before the window: one Information message with Ok, no
// window, pageFiles_ emptied, status still Ready, no hold requested, and the page untouched.
TEST_P(NoIncludePathTest, SaysSoAndDoesNothingElse)
{
    // With no body nothing is registered, so the request gets the server's not-found answer.
    if (GetParam().body)
        AnswerPath(*GetParam().body);
    WriteWholeFile(Site("a.php"), "a\n");
    folder_ = site_.Path().string();

    run_.Run(pageFiles_);

    ASSERT_EQ(recorder_.shown.size(), 1u);
    EXPECT_EQ(recorder_.shown[0].text, "There is a problem to get the Code to Insert, please verify your settings.");
    EXPECT_EQ(recorder_.shown[0].kind, MessageKind::Information);
    EXPECT_EQ(recorder_.shown[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(windowsShown_, 0);
    EXPECT_TRUE(pageFiles_.empty());
    EXPECT_EQ(status_.text(), "Ready");
    EXPECT_TRUE(holds_.empty());
    EXPECT_EQ(ReadWholeFile(Site("a.php")), "a\n");
}

// "BADPATH\n" and "\r\n" check that a trailing line break neither rescues the refused word nor
// turns a bare break into a path.
INSTANTIATE_TEST_SUITE_P(Answers, NoIncludePathTest,
    testing::Values(BadAnswer{"NotFound", std::nullopt}, BadAnswer{"Empty", ""}, BadAnswer{"BadPath", "BADPATH"},
        BadAnswer{"BadPathWithBreak", "BADPATH\n"}, BadAnswer{"OnlyABreak", "\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The answer's trailing \r\n is dropped before the line is built, so the line carries no break
// inside it; the page's own \n ending is the one used after it.
TEST_F(PagePreparationRunTest, APathWithATrailingLineBreakGivesAWholeIncludeLine)
{
    AnswerPath(kPath + "\r\n");
    WriteWholeFile(Site("a.php"), "<html>\n");
    folder_ = site_.Path().string();

    run_.Run(pageFiles_);

    EXPECT_EQ(codeShown_, kLine);
    EXPECT_EQ(ReadWholeFile(Site("a.php")), kLine + "\n<html>\n");
}

// An owner with several sites must see whose include line he is about to put into his pages;
// one with a single site sees the window and the message as they always were.
struct SiteNaming {
    // Case label used as the test name.
    const char* name;
    // Empty means one site; the other fields are then the plain forms.
    std::string siteName;
    std::string title;
    std::string siteLine;
    std::string failure;
};

class SiteNamingTest : public PagePreparationRunTest, public testing::WithParamInterface<SiteNaming> { };

// folder_ stays unset, so the first run ends at the window as a Cancel and only what the window
// showed is checked. The second run's BADPATH answer fails before any window, so windowsShown_
// stays at 1 and the message carries the site's name.
TEST_P(SiteNamingTest, TheWindowAndTheFailureNameTheSiteOnlyAmongSeveral)
{
    siteName_ = GetParam().siteName;
    AnswerPath(kPath);
    run_.Run(pageFiles_);
    ASSERT_EQ(windowsShown_, 1);
    EXPECT_EQ(titleShown_, GetParam().title);
    EXPECT_EQ(siteLineShown_, GetParam().siteLine);
    EXPECT_EQ(codeShown_, kLine);

    AnswerPath("BADPATH");
    run_.Run(pageFiles_);
    EXPECT_EQ(windowsShown_, 1);
    ASSERT_EQ(recorder_.shown.size(), 1u);
    EXPECT_EQ(recorder_.shown[0].text, GetParam().failure);
}

// In the several-sites case the name goes into the title after " - ", into "For the site" with its
// own quotes kept unescaped, and into a second paragraph of the failure message, separated by a
// blank line and ending in a full stop.
INSTANTIATE_TEST_SUITE_P(Sites, SiteNamingTest,
    testing::Values(SiteNaming{"OneSite", "", "Prepare Web Pages", "",
                        "There is a problem to get the Code to Insert, please verify your settings."},
        SiteNaming{"OneOfSeveral", "Shop \xe2\x80\x93 \"north\"", "Prepare Web Pages - Shop \xe2\x80\x93 \"north\"",
            "For the site \"Shop \xe2\x80\x93 \"north\"\"",
            "There is a problem to get the Code to Insert, please verify your settings.\n\n"
            "For the site \"Shop \xe2\x80\x93 \"north\"\"."}),
    [](const auto& info) { return std::string(info.param.name); });

// folder_ is unset, so the window is rejected after showing the code.
TEST_F(PagePreparationRunTest, CancelTouchesNothing)
{
    AnswerPath(kPath);
    WriteWholeFile(Site("a.php"), "a\n");

    run_.Run(pageFiles_);

    EXPECT_EQ(windowsShown_, 1);
    EXPECT_EQ(codeShown_, kLine);
    EXPECT_TRUE(recorder_.shown.empty());
    EXPECT_TRUE(pageFiles_.empty());
    EXPECT_EQ(status_.text(), "Ready");
    EXPECT_TRUE(holds_.empty());
    EXPECT_EQ(ReadWholeFile(Site("a.php")), "a\n");
}

// Four pages are found: the one in the dot-named subfolder, an empty one, an upper-case extension
// and a CR-only page, while e.php.bak is not a page. The count says 4 although a.php stays empty
// and b.PHP already starts with the line (after blanks) and keeps its bytes.
TEST_F(PagePreparationRunTest, PreparesEveryPageAndShowsHowFarItGot)
{
    AnswerPath(kPath);
    fs::create_directories(site_.Path() / ".cache");
    const std::vector<std::pair<std::string, std::string>> pages = {
        {".cache/c.php", "<?php echo 1;\n"},
        {"a.php", ""},
        {"b.PHP", "  " + kLine + "\t\r\n<p>\0\xfe</p>"s},
        {"d.php", "x\ry"},
    };
    for (const auto& [name, bytes] : pages)
        WriteWholeFile(Site(name), bytes);
    WriteWholeFile(Site("e.php.bak"), "keep\n");
    folder_ = site_.Path().string();
    subFolders_ = true;
    // At each step the page about to be done is untouched and the one before it done.
    std::vector<std::string> untouchedWhenReached;
    // A gauge of n refers to pages[n-1] because pages lists them in the order the run is expected
    // to visit them, which the checks on pageFiles_ confirm.
    onPump_ = [&] {
        const Moment& now = moments_.back();
        if (now.gauge >= 1 && now.status == "Preparing Pages..." && now.gauge <= 4)
            untouchedWhenReached.push_back(ReadWholeFile(Site(pages[static_cast<size_t>(now.gauge - 1)].first)));
    };

    run_.Run(pageFiles_);

    const std::vector<std::string> expectedPaths = {Site(".cache/c.php"), Site("a.php"), Site("b.PHP"), Site("d.php")};
    // ".cache/c.php" comes first because '.' sorts before 'a' in the expected order.
    EXPECT_EQ(pageFiles_, expectedPaths);
    EXPECT_EQ(ReadWholeFile(Site(".cache/c.php")), kLine + "\n<?php echo 1;\n");
    EXPECT_EQ(ReadWholeFile(Site("a.php")), "");
    EXPECT_EQ(ReadWholeFile(Site("b.PHP")), pages[2].second);
    // The CR-only page gets the line ended by a lone \r, as its own first line ends.
    EXPECT_EQ(ReadWholeFile(Site("d.php")), kLine + "\rx\ry");
    EXPECT_EQ(ReadWholeFile(Site("e.php.bak")), "keep\n");
    EXPECT_EQ(untouchedWhenReached,
        (std::vector<std::string>{pages[0].second, pages[1].second, pages[2].second, pages[3].second}));

    // Six moments: one with the gauge not yet moved as work starts, one per page with gauge 1 to 4
    // out of 4, and one showing the completed count.
    ASSERT_EQ(moments_.size(), 6u);
    EXPECT_EQ(moments_.front().status, "Preparing Pages...");
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(moments_[static_cast<size_t>(n)].gauge, n);
        EXPECT_EQ(moments_[static_cast<size_t>(n)].gaugeMaximum, 4);
    }
    EXPECT_EQ(moments_.back().status, "Process Completed: 4 files modified");
    // Every moment is held, so the hold came before the first pump and the release after the last
    // one.
    for (const Moment& moment : moments_)
        EXPECT_TRUE(moment.held) << "commands were free while the pages were worked on";
    // Exactly one hold and one release for the whole run.
    EXPECT_EQ(holds_, (std::vector<bool>{true, false}));
    EXPECT_EQ(status_.text(), "Process Completed: 4 files modified");
    EXPECT_EQ(gauge_.value(), 4);
    EXPECT_TRUE(recorder_.shown.empty());

    // A second run finds the same pages, counts them again and adds nothing.
    onPump_ = nullptr;
    // Contents after the first run, which the second run must leave byte for byte.
    std::vector<std::string> once;
    for (const std::string& path : expectedPaths)
        once.push_back(ReadWholeFile(path));
    run_.Run(pageFiles_);
    EXPECT_EQ(pageFiles_, expectedPaths);
    EXPECT_EQ(status_.text(), "Process Completed: 4 files modified");
    for (size_t i = 0; i < expectedPaths.size(); ++i)
        EXPECT_EQ(ReadWholeFile(expectedPaths[i]), once[i]) << expectedPaths[i];
}

// Without subfolders the hidden folder is not walked: only a.php is listed and counted, under the
// "1 files modified" wording.
TEST_F(PagePreparationRunTest, WithoutSubfoldersOnlyTheFolderItself)
{
    AnswerPath(kPath);
    fs::create_directories(site_.Path() / ".hidden");
    WriteWholeFile(Site("a.php"), "a");
    WriteWholeFile(Site(".hidden/h.php"), "h");
    folder_ = site_.Path().string();

    run_.Run(pageFiles_);

    EXPECT_EQ(pageFiles_, std::vector<std::string>{Site("a.php")});
    EXPECT_EQ(ReadWholeFile(Site(".hidden/h.php")), "h");
    EXPECT_EQ(status_.text(), "Process Completed: 1 files modified");
}

// An empty folder still ends with a gauge range of at least one step, value 0.
TEST_F(PagePreparationRunTest, AFolderWithoutPagesCompletesWithZero)
{
    AnswerPath(kPath);
    folder_ = site_.Path().string();

    run_.Run(pageFiles_);

    EXPECT_TRUE(pageFiles_.empty());
    EXPECT_EQ(status_.text(), "Process Completed: 0 files modified");
    EXPECT_EQ(gauge_.value(), 0);
    EXPECT_GT(gauge_.maximum(), gauge_.minimum()) << "an empty range makes the bar spin as if still busy";
}

// The first pump starts a second Run while the first is busy; nested stops that from happening
// again. The inner run makes no request (one request in all) and the page gets a single line,
// ended by \r\n because "a" has no line break of its own.
TEST_F(PagePreparationRunTest, AnotherRunPressedMeanwhileDoesNothing)
{
    AnswerPath(kPath);
    WriteWholeFile(Site("a.php"), "a");
    folder_ = site_.Path().string();
    int nested = 0;
    onPump_ = [&] {
        if (nested++ == 0)
            run_.Run(pageFiles_);
    };

    run_.Run(pageFiles_);

    EXPECT_EQ(server_.RequestCount(), 1u);
    EXPECT_EQ(pageFiles_, std::vector<std::string>{Site("a.php")});
    EXPECT_EQ(ReadWholeFile(Site("a.php")), kLine + "\r\na");
}

// A mirrored site as owners keep it: the counter's folder inside, and pages that must begin
// with declare or namespace.
class SiteWithTheCounterTest : public PagePreparationRunTest {
protected:
    // Builds counter/ with the counter's scripts, blog/ with a strict_types page, a plain
    // index.php and two pages the run is expected to leave alone.
    void SetUp() override
    {
        AnswerPath(kPath);
        for (const char* folder : {"counter", "blog"})
            fs::create_directories(site_.Path() / folder);
        for (const auto& [name, bytes] : scripts_)
            WriteWholeFile(Site(name), bytes);
        WriteWholeFile(Site("index.php"), "<p>home</p>\n");
        WriteWholeFile(Site("blog/strict.php"), "<?php\ndeclare(strict_types=1);\necho 1;\n");
        for (const auto& [name, bytes] : leftAlone_)
            WriteWholeFile(Site(name), bytes);
        folder_ = site_.Path().string();
        subFolders_ = true;
    }

    // Checks both the counter's scripts and the pages left alone against the bytes they were
    // written with.
    void ExpectUntouched()
    {
        for (const auto& [name, bytes] : scripts_)
            EXPECT_EQ(ReadWholeFile(Site(name)), bytes) << name;
        for (const auto& [name, bytes] : leftAlone_)
            EXPECT_EQ(ReadWholeFile(Site(name)), bytes) << name;
    }

    // Scripts under counter/, the folder the run is expected to skip entirely, even though they
    // begin with namespace or declare.
    const std::vector<std::pair<std::string, std::string>> scripts_ = {{"counter/count.php", "<?php\nnamespace C;\n"},
        {"counter/actions.php", "<?php\ndeclare(strict_types=1);\n"}, {"counter/showmainpath.php", "<?php\n"}};
    // A braced namespace and a page with bytes before its opening tag; PreparePageTest leaves both
    // of these forms alone.
    const std::vector<std::pair<std::string, std::string>> leftAlone_
        = {{"blog/braced.php", "<?php\nnamespace Blog {\n}\n"}, {"marked.php", "\xEF\xBB\xBF<?php namespace A;\n"}};
};

// pageFiles_ lists four pages, the two left alone among them, but none of the three counter
// scripts. The count is 2: four pages found less two left alone, whereas in the earlier test four
// found and none left alone gave 4.
TEST_F(SiteWithTheCounterTest, SkipsTheCountersFolderAndNamesThePagesLeftAlone)
{
    run_.Run(pageFiles_);

    ExpectUntouched();
    EXPECT_EQ(ReadWholeFile(Site("index.php")), kLine + "\n<p>home</p>\n");
    EXPECT_EQ(ReadWholeFile(Site("blog/strict.php")),
        "<?php\ndeclare(strict_types=1); if (\\is_file('" + kPath + "')) include '" + kPath + "';\necho 1;\n");
    EXPECT_EQ(pageFiles_,
        (std::vector<std::string>{
            Site("blog/braced.php"), Site("blog/strict.php"), Site("index.php"), Site("marked.php")}));
    EXPECT_EQ(status_.text(), "Process Completed: 2 files modified");
    ASSERT_EQ(recorder_.shown.size(), 1u);
    EXPECT_EQ(recorder_.shown[0].kind, MessageKind::Information);
    EXPECT_EQ(recorder_.shown[0].buttons, MessageButtons::Ok);
    const std::string& text = recorder_.shown[0].text;
    // Pages left alone are named relative to the chosen folder, one per line, and a prepared page
    // such as strict.php is not named.
    EXPECT_NE(text.find("\nblog/braced.php\nmarked.php\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("strict.php"), std::string::npos) << text;
    const std::string statement = "if (\\is_file('" + kPath + "')) include '" + kPath + "';";
    // The message ends with the exact statement text, with no trailing break.
    EXPECT_EQ(text.substr(text.size() - statement.size()), statement) << text;
    // The last pump already shows the count, so the status was set before the message box
    // appeared.
    EXPECT_EQ(moments_.back().status, "Process Completed: 2 files modified") << "the message comes after the count";

    // The next run finds everything in place and says the same.
    recorder_.shown.clear();
    const std::string strict = ReadWholeFile(Site("blog/strict.php"));
    run_.Run(pageFiles_);
    EXPECT_EQ(ReadWholeFile(Site("blog/strict.php")), strict);
    EXPECT_EQ(status_.text(), "Process Completed: 2 files modified");
    EXPECT_EQ(recorder_.shown.size(), 1u);
    ExpectUntouched();
}

// Choosing counter/ itself gives one Information message with Ok that mentions the counter's own
// scripts, writes nothing, holds no commands and keeps Ready.
TEST_F(SiteWithTheCounterTest, TheCountersFolderChosenItselfWritesNothingAndSaysWhy)
{
    folder_ = Site("counter");

    run_.Run(pageFiles_);

    ASSERT_EQ(recorder_.shown.size(), 1u);
    EXPECT_NE(recorder_.shown[0].text.find("counter's own scripts"), std::string::npos) << recorder_.shown[0].text;
    EXPECT_EQ(recorder_.shown[0].kind, MessageKind::Information);
    EXPECT_EQ(recorder_.shown[0].buttons, MessageButtons::Ok);
    ExpectUntouched();
    EXPECT_EQ(status_.text(), "Ready");
    EXPECT_TRUE(holds_.empty());
}

// With 25 more braced pages, 27 are left alone. In order they run blog/braced.php, blog/n100 to
// n124, marked.php; the first 20 end at n118, and the 6 from n119 to n124 plus marked.php make "7
// more".
TEST_F(SiteWithTheCounterTest, ALongListNamesTwentyPagesAndCountsTheRest)
{
    for (int n = 0; n < 25; ++n)
        WriteWholeFile(Site("blog/n" + std::to_string(100 + n) + ".php"), "<?php namespace N {\n}\n");

    run_.Run(pageFiles_);

    ASSERT_EQ(recorder_.shown.size(), 1u);
    const std::string& text = recorder_.shown[0].text;
    EXPECT_NE(text.find("blog/n118.php\n... and 7 more\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("n119"), std::string::npos) << text;
}

// What a run killed in the middle of a page write leaves, and what the next run does with it.
class LeftoverTest : public PagePreparationRunTest {
protected:
    // KilledWhileWriting must report that PreparePageFile was cut off, once for each page, leaving
    // a leftover beside index.php and one beside sub/s.php.
    void SetUp() override
    {
        AnswerPath(kPath);
        fs::create_directories(site_.Path() / "sub");
        WriteWholeFile(Site("index.php"), page_);
        WriteWholeFile(Site("sub/s.php"), page_);
        for (const char* page : {"index.php", "sub/s.php"})
            ASSERT_TRUE(KilledWhileWriting([&] { PreparePageFile(Site(page), kPath); }));
        // Near misses: names that are not exactly our temporary's, and things that are not files.
        for (const char* name : {".index.php.tallywick-Q1w2E", "index.php.tallywick-Q1w2E3",
                 ".notes.txt.tallywick-Q1w2E3", ".index.php.Q1w2E3", ".index.php.tallywick-Q1w2E3.bak"})
            WriteWholeFile(Site(name), "the user's");
        // A folder and a link with names of the leftover form; both must survive the cleanup.
        fs::create_directory(site_.Path() / ".b.php.tallywick-Q1w2E3");
        fs::create_symlink(Site("index.php"), site_.Path() / ".c.php.tallywick-Q1w2E3");
        folder_ = site_.Path().string();
    }

    // Names in that folder containing ".php.tallywick-", sorted, so the near misses that carry
    // this text are listed too.
    std::vector<std::string> Leftovers(const fs::path& folder) const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().find(".php.tallywick-") != std::string::npos)
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Sorted to match Leftovers; ".notes.txt..." and ".index.php.Q1w2E3" lack ".php.tallywick-"
    // and so never appear in it.
    const std::vector<std::string> nearMisses_{".b.php.tallywick-Q1w2E3", ".c.php.tallywick-Q1w2E3",
        ".index.php.tallywick-Q1w2E", ".index.php.tallywick-Q1w2E3.bak", "index.php.tallywick-Q1w2E3"};
    const std::string page_ = "<?php $password = 'secret'; ?>\n" + std::string(3000, 'x') + "\n";
};

// The killed write left the page as it was, and the one leftover that is no near miss begins with
// kLine.
TEST_F(LeftoverTest, AKilledWriteLeavesTheSourceBesideThePage)
{
    EXPECT_EQ(ReadWholeFile(Site("index.php")), page_);
    std::vector<std::string> ours;
    for (const std::string& name : Leftovers(site_.Path()))
        if (std::find(nearMisses_.begin(), nearMisses_.end(), name) == nearMisses_.end())
            ours.push_back(name);
    ASSERT_EQ(ours.size(), 1u);
    EXPECT_EQ(ReadWholeFile(Site(ours[0])).substr(0, kLine.size()), kLine);
}

// At the first page's pump, only near misses remain and index.php is still unprepared, so the
// cleanup ran before any page was written.
TEST_F(LeftoverTest, TheNextRunRemovesThemInTheFoldersItWalksBeforeWritingAnyPage)
{
    std::vector<std::string> atFirstPage;
    std::string firstPageThen;
    onPump_ = [&] {
        if (moments_.back().gauge == 1 && atFirstPage.empty()) {
            atFirstPage = Leftovers(site_.Path());
            firstPageThen = ReadWholeFile(Site("index.php"));
        }
    };

    run_.Run(pageFiles_); // without subfolders: sub/ is not walked and keeps its leftover

    EXPECT_EQ(atFirstPage, nearMisses_);
    EXPECT_EQ(firstPageThen, page_) << "a page was written before the leftovers went";
    EXPECT_EQ(Leftovers(site_.Path()), nearMisses_);
    EXPECT_EQ(Leftovers(site_.Path() / "sub").size(), 1u);
    for (const char* name : {".index.php.tallywick-Q1w2E", "index.php.tallywick-Q1w2E3", ".notes.txt.tallywick-Q1w2E3",
             ".index.php.Q1w2E3", ".index.php.tallywick-Q1w2E3.bak"})
        EXPECT_EQ(ReadWholeFile(Site(name)), "the user's") << name;
    // After the cleanup, index.php ends as an ordinary run of PreparePage would leave it.
    EXPECT_EQ(ReadWholeFile(Site("index.php")), PreparePage(page_, kPath).bytes);

    subFolders_ = true;
    // The second run walks sub/, removes its leftover and again counts both pages.
    run_.Run(pageFiles_);
    EXPECT_TRUE(Leftovers(site_.Path() / "sub").empty());
    EXPECT_EQ(Leftovers(site_.Path()), nearMisses_);
    EXPECT_EQ(status_.text(), "Process Completed: 2 files modified");
}

class FailedWriteTest : public PagePreparationRunTest {
protected:
    // 2.php is 4001 bytes, so under a 1024-byte file size limit the prepared 1.php, kLine plus
    // five bytes, can be written while 2.php cannot.
    void SetUp() override
    {
        AnswerPath(kPath);
        WriteWholeFile(Site("1.php"), "one\n");
        WriteWholeFile(Site("2.php"), big_);
        WriteWholeFile(Site("3.php"), "three\n");
        folder_ = site_.Path().string();
    }

    // The run stopped on 2.php: 1.php prepared, 2.php and 3.php as they were, status still
    // "Preparing Pages...", gauge at 2, commands released, and no temporary file left in the
    // folder.
    void ExpectStoppedAtTheSecondPage()
    {
        EXPECT_EQ(ReadWholeFile(Site("1.php")), kLine + "\none\n");
        EXPECT_EQ(ReadWholeFile(Site("2.php")), big_);
        EXPECT_EQ(ReadWholeFile(Site("3.php")), "three\n");
        EXPECT_EQ(status_.text(), "Preparing Pages...");
        EXPECT_EQ(gauge_.value(), 2);
        EXPECT_EQ(holds_, (std::vector<bool>{true, false})) << "commands must come back after a failure";
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(site_.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"1.php", "2.php", "3.php"})) << "temporary file left behind";
    }

    // The run's error text, empty when it ended without one.
    std::string RunAndCatch()
    {
        // Only std::runtime_error is caught; any other exception leaves the test.
        try {
            run_.Run(pageFiles_);
        } catch (const std::runtime_error& failure) {
            return failure.what();
        }
        return {};
    }

    const std::string big_ = std::string(4000, 'x') + "\n";
};

TEST_F(FailedWriteTest, StopsAtThePageAndNamesIt)
{
    std::string error;
    {
        // The limit lasts only for this block, so the checks afterwards run without it.
        FileSizeLimit limit(1024);
        error = RunAndCatch();
    }
    // rfind with position 0 is a starts-with check: the error must begin with the page's full
    // path.
    EXPECT_EQ(error.rfind("Unable to write to " + Site("2.php"), 0), 0u) << error;
    ExpectStoppedAtTheSecondPage();
}

TEST_F(FailedWriteTest, APageItsOwnerMayNotWriteStopsTheRunThere)
{
    // Read-only for everyone; the run must fail on 2.php and leave these permissions as they were.
    fs::permissions(Site("2.php"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string error = RunAndCatch();
    EXPECT_EQ(error.rfind("Unable to write to " + Site("2.php"), 0), 0u) << error;
    ExpectStoppedAtTheSecondPage();
    EXPECT_EQ(fs::status(Site("2.php")).permissions() & fs::perms::all,
        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

TEST_F(FailedWriteTest, FromAButtonTheErrorReachesTheUnexpectedErrorHandler)
{
    QPushButton button;
    // Wired as the main window wires its commands.
    QObject::connect(&button, &QPushButton::clicked, [this] { RunGuarded([this] { run_.Run(pageFiles_); }); });
    // Cleared so only this click's error is counted.
    UnexpectedErrorsSeen().clear();
    {
        FileSizeLimit limit(1024);
        // Queued, so the click travels through the application's event dispatch as a real one does.
        QMetaObject::invokeMethod(
            &button, [&button] { button.click(); }, Qt::QueuedConnection);
        // Delivers the queued click while the size limit is still in force.
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(UnexpectedErrorsSeen().size(), 1u);
    // The handler's text puts "An unexpected error occurred:" and a line break before the run's
    // own error message.
    EXPECT_NE(UnexpectedErrorsSeen()[0].find("An unexpected error occurred:\nUnable to write to " + Site("2.php")),
        std::string::npos)
        << UnexpectedErrorsSeen()[0];
    ExpectStoppedAtTheSecondPage();
}

} // namespace
