// The main window with several sites: the chooser, what follows the chosen site, and Settings
// adding, renaming and removing sites and saying how they are watched.
#include "shell/FMain.h"
#include "shell/MainToolbar.h"
#include "shell/SiteChooser.h"
#include "shell/WatchSettingsBox.h"
#include "shell/Watching.h"
#include "site/FPrepare.h"
#include "site/FSettings.h"
#include "stats/StatisticsPanel.h"
#include "support/AppContextBuilder.h"
#include "support/MessageRecorder.h"
#include "support/RecordingServer.h"
#include "support/TempDir.h"
#include "ui/LinkListView.h"
#include "watch/SiteWatcher.h"

#include <QAbstractButton>
#include <QToolButton>
#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

// As a counter of the version before the first screen's actions answers: those refused, as
// any action it does not know, the check "OK", and the page list to the rest.
std::string OlderCounterAnswer(const RecordedRequest& request, const std::string& list)
{
    // Gives the answer by the request's "action" field: "1" gets "OK", "8", "9" and "10" get
    // "BADREQUEST", and every other action, including a missing field, gets `list`.
    const std::string action = request.Field("action");
    if (action == "1")
        return "OK";
    return action == "8" || action == "9" || action == "10" ? "BADREQUEST" : list;
}

// Each test gets two sites on one recording server. The first site's settings sit in the folder
// itself and its name in sites.ini; the second lives under sites/2 with its own name line. Each
// site's URL has a path of its own ("/one", "/two"), so the record of requests shows which site a
// request went to.
class SitesWindow : public testing::Test {
protected:
    SitesWindow()
    {
        // The first site keeps its files at the top of the folder; tests later check this file and
        // a config.php beside it to tell the first site's writes from the second's.
        WriteWholeFile(folder.File("hsettings.dat"), "[Settings]\r\nswebserver=" + server.Url() + "/one\r\n");
        WriteWholeFile(folder.File("sites.ini"), "[Sites]\r\nfirstname=Blog\r\n");
        std::filesystem::create_directories(folder.Path() / "sites" / "2");
        WriteWholeFile(folder.File("sites/2/hsettings.dat"),
            "[Site]\r\nname=Shop\r\n[Settings]\r\nswebserver=" + server.Url() + "/two\r\n");
        // Each site's counter has pages of its own.
        for (const auto& [path, pages] : {std::pair{"/one/actions.php", R"("1","/blog.php","5"^OK)"},
                 std::pair{"/two/actions.php", R"("1","/cart.php","7"^"2","/shop.php","9"^OK)"}}) {
            // The pages are copied into a std::string so that the answer lambda owns its list
            // after the loop's pair is gone.
            const std::string list = pages;
            server.Answer(path, [list](const RecordedRequest& request) {
                return ServerAnswer::Text(OlderCounterAnswer(request, list));
            });
        }
    }

    // Builds a main window over the temporary folder. Every dialog it opens goes to
    // `answerDialog`, or is answered 0 (QDialog::Rejected) while none is set. `watch` also wires
    // watching, for the tests that use Watching().
    std::unique_ptr<TfrmMain> Open(bool watch = false)
    {
        AppContextBuilder builder(folder.Path().string());
        builder.Messages(messages).Dialogs([this](QDialog& dialog) { return answerDialog ? answerDialog(dialog) : 0; });
        if (watch)
            builder.Watching({}, [] { return false; }, [] {});
        auto window = std::make_unique<TfrmMain>(builder.Build());
        // Stopping the start-up timer keeps the start-up checks out of the server record; the one
        // test that wants them starts Timer1 by hand.
        window->Timer1->stop();
        return window;
    }

    // Reads the names in the chooser's combo box, top to bottom, as the user sees them.
    std::vector<std::string> ChooserNames(TfrmMain& window)
    {
        std::vector<std::string> names;
        for (int i = 0; i < window.SiteChooser().cbxSite->count(); ++i)
            names.push_back(window.SiteChooser().cbxSite->itemText(i).toStdString());
        return names;
    }

    // Presses Settings, lets `answer` act in the window, and gives its result.
    int InSettings(TfrmMain& window, const std::function<void(TfrmSettings&)>& answer)
    {
        // `answer` is captured by reference and lives only for this call, so the hook is cleared
        // as soon as the click has returned.
        answerDialog = [&](QDialog& dialog) {
            answer(dynamic_cast<TfrmSettings&>(dialog));
            return dialog.result();
        };
        // The click returns only after the Settings dialog has been answered, because the dialog
        // hook runs inside it.
        window.Toolbar().btnSimple->click();
        answerDialog = {};
        return 0;
    }

    // Each test has a fresh folder and server, so one test's files, requests and watching.ini
    // cannot reach another.
    TempDir folder;
    RecordingServer server;
    MessageRecorder messages;
    std::function<int(QDialog&)> answerDialog;
};

// Each request adds one to the count when its path matches, since a bool converts to 0 or 1.
std::size_t RequestsTo(const RecordingServer& server, const std::string& path)
{
    std::size_t count = 0;
    for (const RecordedRequest& request : server.Requests())
        count += request.path == path;
    return count;
}

} // namespace

// The shop's list has two entries and the blog's one, so the row counts show which site's pages
// are on screen.
TEST_F(SitesWindow, TheChooserSwitchesTheStatisticsToTheSitePickedAndTheNextStartOpensOnIt)
{
    // Kept to show, after the window has closed, that the choice of site was not written into the
    // first site's settings file.
    const std::string firstFile = ReadWholeFile(folder.File("hsettings.dat"));
    std::vector<int> chosen;
    {
        auto window = Open();
        QObject::connect(window.get(), &TfrmMain::SiteChosen, [&](int index) { chosen.push_back(index); });
        EXPECT_EQ(ChooserNames(*window), (std::vector<std::string>{"Blog", "Shop"}));
        EXPECT_EQ(window->SiteChooser().cbxSite->currentIndex(), 0);
        window->Statistics().btnRevfreshSegmentsClick();
        ASSERT_EQ(window->Statistics().lvwPages->RowCount(), 1);

        // setCurrentIndex does not emit activated, which Qt sends only on a user's pick, so the
        // signal is emitted by hand as the user's choice would.
        window->SiteChooser().cbxSite->setCurrentIndex(1);
        emit window->SiteChooser().cbxSite->activated(1);
        EXPECT_EQ(window->ChosenSite(), 1);
        EXPECT_EQ(window->ServerSettings.siteUrl, server.Url() + "/two");
        // Nothing of the first site stays under the second's name: its own pages came at once.
        EXPECT_EQ(window->Statistics().lvwPages->RowCount(), 2);
        // At least two requests to the shop's script show that its pages were fetched again on the
        // switch and not carried over from the blog.
        EXPECT_GE(RequestsTo(server, "/two/actions.php"), 2u);
        EXPECT_EQ(chosen, std::vector<int>{1});

        // Out of range, or the site shown already: nothing happens.
        window->ChooseSite(5);
        window->ChooseSite(1);
        EXPECT_EQ(chosen, std::vector<int>{1});
    }
    // The first window has been destroyed, so this one reads the stored choice from the folder as
    // a new start would.
    auto later = Open();
    EXPECT_EQ(later->ChosenSite(), 1);
    EXPECT_EQ(later->SiteChooser().cbxSite->currentIndex(), 1);
    EXPECT_EQ(later->ServerSettings.siteUrl, server.Url() + "/two");
    EXPECT_EQ(ReadWholeFile(folder.File("hsettings.dat")), firstFile) << "the choice is kept elsewhere";
}

// Each site's showmainpath.php names a different counter path, so the include line shows whose
// path the dialog used.
TEST_F(SitesWindow, PrepareWebPagesNamesTheChosenSiteAndUsesItsIncludeLine)
{
    server.Answer("/one/showmainpath.php", ServerAnswer::Text("/blog/counter/count.php"));
    server.Answer("/two/showmainpath.php", ServerAnswer::Text("/shop/counter/count.php"));
    auto window = Open();
    struct Seen {
        std::string title, siteLine, code;
    };
    std::vector<Seen> seen;
    // Records what the Prepare dialog shows and rejects it, so nothing is applied between the two
    // presses; a hidden site label is recorded as empty.
    answerDialog = [&](QDialog& dialog) {
        auto& prepare = dynamic_cast<TfrmPrepare&>(dialog);
        seen.push_back({prepare.windowTitle().toStdString(),
            prepare.lblSite->isHidden() ? "" : prepare.lblSite->text().toStdString(),
            prepare.edtCode->text().toStdString()});
        return static_cast<int>(QDialog::Rejected);
    };
    window->Toolbar().btnPrepareWebPages->click();
    // The second press comes after the switch to the shop, so the two records stand for the two
    // sites.
    window->ChooseSite(1);
    window->Toolbar().btnPrepareWebPages->click();

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].title, "Prepare Web Pages - Blog");
    EXPECT_EQ(seen[0].siteLine, "For the site \"Blog\"");
    EXPECT_NE(seen[0].code.find("/blog/counter/count.php"), std::string::npos);
    EXPECT_EQ(seen[1].title, "Prepare Web Pages - Shop");
    EXPECT_EQ(seen[1].siteLine, "For the site \"Shop\"");
    EXPECT_NE(seen[1].code.find("/shop/counter/count.php"), std::string::npos);
}

TEST_F(SitesWindow, ASiteWhoseCounterFailsShowsEmptyListsNotTheLastSites)
{
    // The second site's URL is moved to "/gone", which has no answer set up on the server.
    WriteWholeFile(folder.File("sites/2/hsettings.dat"), "[Settings]\r\nswebserver=" + server.Url() + "/gone\r\n");
    auto window = Open();
    TStatisticsPanel& statistics = window->Statistics();
    statistics.btnRevfreshSegmentsClick();
    ASSERT_EQ(statistics.lvwPages->RowCount(), 1);
    // A selected row of the blog's list must not keep any of its details on screen after the
    // switch.
    statistics.lvwPages->SelectRow(0);
    window->ChooseSite(1);
    // Exactly one request shows the window stopped at the first failure and showed nothing of the
    // blog in its place.
    EXPECT_EQ(RequestsTo(server, "/gone/actions.php"), 1u);
    EXPECT_EQ(statistics.lvwPages->RowCount(), 0);
    EXPECT_EQ(statistics.lvwReferers->RowCount(), 0);
    EXPECT_EQ(statistics.lblTotalHits->text(), "Total: 0 hits");
    EXPECT_TRUE(window->PageFiles.empty());
}

TEST_F(SitesWindow, AChoiceMadeWhileARequestRunsWaitsForItsAnswer)
{
    // The first site's answers wait until the choice has been made.
    AnswerGate chosen;
    // The blog's answers come only once the gate is open, so the refresh is still waiting when the
    // timer below fires.
    server.Answer("/one/actions.php", [chosen](const RecordedRequest& request) {
        return ServerAnswer::Text(OlderCounterAnswer(request, R"("1","/blog.php","5"^OK)")).HeldBy(chosen);
    });
    auto window = Open();
    // The all-sites view asks for a site while the first site's list is on its way.
    QTimer::singleShot(100, window.get(), [&] {
        window->ChooseSite(1);
        chosen.Open();
    });
    window->Statistics().btnRevfreshSegmentsClick();
    // The gate could only open inside the timer, so an open gate proves that the choice was made
    // during the refresh.
    EXPECT_TRUE(chosen.IsOpen()) << "the choice came after the refresh";
    // The blog's late answer lands under the blog, and the choice is put off until the refresh
    // ends.
    EXPECT_EQ(window->ChosenSite(), 0) << "the first site's answer is shown as the first site's";
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->ChosenSite() == 1; }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Statistics().lvwPages->RowCount() == 2; }, 20000));
    EXPECT_EQ(window->ServerSettings.siteUrl, server.Url() + "/two");
}

TEST_F(SitesWindow, AChoiceMadeBetweenTheRequestsOfARefreshWaitsForItsEnd)
{
    auto window = Open();
    // The page list is shown, and the window lets pending events run, before the refresh asks
    // for the counter's state: the client is idle there, the refresh is not over.
    QObject::connect(window->Statistics().lvwPages->model(), &QAbstractItemModel::modelReset, window.get(),
        [&] { QTimer::singleShot(0, window.get(), [&] { window->ChooseSite(1); }); }, Qt::SingleShotConnection);
    window->Statistics().btnRevfreshSegmentsClick();
    EXPECT_EQ(window->ChosenSite(), 0);
    // No request to the shop's script during the refresh shows that the choice did not take over
    // the refresh's later requests.
    EXPECT_EQ(RequestsTo(server, "/two/actions.php"), 0u) << "nothing of the refresh went to the other site";
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->ChosenSite() == 1; }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Statistics().lvwPages->RowCount() == 2; }, 20000));
}

TEST_F(SitesWindow, TheNewsBalloonClickedBetweenTheRequestsOfARefreshWaitsForItsEnd)
{
    auto window = Open();
    // The balloon's click opens the news, which asks a server of its own and may show a box.
    QObject::connect(window->Statistics().lvwPages->model(), &QAbstractItemModel::modelReset, window.get(),
        [&] { QTimer::singleShot(0, window.get(), [&] { window->LMDMessageHint1Click(); }); },
        Qt::SingleShotConnection);
    window->Statistics().btnRevfreshSegmentsClick();
    // The news message is shown only after the refresh has returned, and then within five seconds.
    EXPECT_TRUE(messages.shown.empty()) << "the news came in the middle of the refresh";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.shown.empty(); }, 5000));
    EXPECT_EQ(messages.shown.back().text, "There's no news for this application!");
}

TEST_F(SitesWindow, CommandsPressedBetweenTheRequestsOfARefreshAreHeldBackAsDuringThem)
{
    auto window = Open();
    // Settings could remove the site the refresh asks for, News ask a server of its own in the
    // middle of it: pressed as the panel lets the window breathe, neither may run.
    bool pressed = false;
    // Collects the names of commands found enabled; clicking a disabled QAbstractButton does
    // nothing, so this list and the counts below show whether any could run.
    std::vector<std::string> enabled;
    int dialogs = 0;
    answerDialog = [&](QDialog&) {
        ++dialogs;
        return static_cast<int>(QDialog::Rejected);
    };
    QObject::connect(window->Statistics().lvwPages->model(), &QAbstractItemModel::modelReset, window.get(),
        [&] {
            QTimer::singleShot(0, window.get(), [&] {
                pressed = true;
                for (QAbstractButton* command : {static_cast<QAbstractButton*>(window->Toolbar().btnSimple),
                         static_cast<QAbstractButton*>(window->Toolbar().btnNews),
                         static_cast<QAbstractButton*>(window->Toolbar().btnPrepareWebPages),
                         static_cast<QAbstractButton*>(window->Statistics().btnRevfreshSegments)}) {
                    // Each command is clicked whether or not it is enabled, so one left enabled
                    // would open a dialog, show a message or start a second refresh.
                    if (command->isEnabled())
                        enabled.push_back(command->objectName().toStdString());
                    command->click();
                }
            });
        },
        Qt::SingleShotConnection);
    window->Statistics().btnRevfreshSegmentsClick();
    ASSERT_TRUE(pressed);
    EXPECT_EQ(enabled, std::vector<std::string>{});
    EXPECT_EQ(dialogs, 0);
    // gtest streams the message only when the check fails, that is when `shown` holds at least one
    // message, so front() then has an element.
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
    // Once the refresh returns, the commands and the chooser must be enabled again.
    EXPECT_TRUE(window->Toolbar().btnSimple->isEnabled()) << "the refresh over, the commands are back";
    EXPECT_TRUE(window->SiteChooser().cbxSite->isEnabled());
}

TEST_F(SitesWindow, TheStartUpChecksWaitForARefreshUnderWay)
{
    // The blog's answers are delayed by 300 ms, so the timer set for 100 ms fires while the
    // refresh waits.
    server.Answer("/one/actions.php", [](const RecordedRequest& request) {
        return ServerAnswer::Text(OlderCounterAnswer(request, R"("1","/blog.php","5"^OK)"))
            .After(std::chrono::milliseconds(300));
    });
    auto window = Open();
    // The start-up checks' timer comes due while the owner's Refresh waits for its answer.
    QTimer::singleShot(100, window.get(), [&] {
        // Timer1 is started and its handler called by hand, as if the start-up timer had come due.
        window->Timer1->start();
        window->Timer1Timer();
    });
    window->Statistics().btnRevfreshSegmentsClick();
    // The timer still runs after the refresh returns, so the checks were put off instead of being
    // dropped or run inside the refresh.
    EXPECT_TRUE(window->Timer1->isActive()) << "the checks did not run inside the refresh";
    EXPECT_EQ(window->Statistics().lvwPages->RowCount(), 1);
    // The deferred checks then run and stop the timer within five seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Timer1->isActive(); }, 5000));
}

TEST_F(SitesWindow, SettingsEditsTheChosenSiteAndAddsRenamesAndRemovesSites)
{
    auto window = Open();
    int listChanges = 0;
    // Counts SitesChanged: one for the rename, two after Add, three after the confirmed Remove;
    // the refused Remove and the Cancel leave it at three.
    QObject::connect(window.get(), &TfrmMain::SitesChanged, [&] { ++listChanges; });
    // Editing starts on the second site, so the writes below show that Settings edits the chosen
    // site and not the first.
    window->ChooseSite(1);

    InSettings(*window, [](TfrmSettings& settings) {
        EXPECT_EQ(settings.edtSiteName->text(), "Shop");
        EXPECT_TRUE(settings.btnRemoveSite->isEnabled());
        settings.edtSiteName->setText("Shop 2");
        settings.edtDatabase->setText("shopdb");
        settings.btnOk->click();
    });
    const std::string shopFile = ReadWholeFile(folder.File("sites/2/hsettings.dat"));
    EXPECT_NE(shopFile.find("name=Shop 2\r\n"), std::string::npos) << shopFile;
    EXPECT_NE(shopFile.find("sdatabase=shopdb\r\n"), std::string::npos) << shopFile;
    // The shop's config.php is written under sites/2 with the database typed.
    EXPECT_NE(ReadWholeFile(folder.File("sites/2/config.php")).find("$database=\"shopdb\";"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder.File("config.php"))) << "the first site's config.php is not written";
    EXPECT_EQ(window->ServerSettings.database, "shopdb");
    EXPECT_EQ(ChooserNames(*window), (std::vector<std::string>{"Blog", "Shop 2"}));
    EXPECT_EQ(listChanges, 1);

    // Add Site: Ok adds a site with the values typed, and the window works on it.
    window->Watching().SetSiteMuted("2", true);
    // The shop is muted before Settings opens, so the box first shows the chosen site's mute and
    // Add Site must clear it.
    InSettings(*window, [this](TfrmSettings& settings) {
        EXPECT_TRUE(settings.findChild<TWatchSettingsBox*>()->chkMuteSite->isChecked());
        settings.btnAddSite->click();
        EXPECT_FALSE(settings.findChild<TWatchSettingsBox*>()->chkMuteSite->isChecked()) << "a new site starts unmuted";
        EXPECT_EQ(settings.edtSite->text(), "");
        EXPECT_FALSE(settings.btnRemoveSite->isEnabled());
        settings.edtSiteName->setText("News");
        settings.edtSite->setText(QString::fromStdString(server.Url() + "/three"));
        settings.btnOk->click();
    });
    // The new site takes index 2 in the list and gets the folder sites/3, with a key of its own
    // written into its config.php.
    ASSERT_EQ(window->Sites().size(), 3u);
    EXPECT_EQ(window->ChosenSite(), 2);
    EXPECT_EQ(window->ServerSettings.siteUrl, server.Url() + "/three");
    EXPECT_FALSE(window->ServerSettings.key.empty());
    EXPECT_NE(ReadWholeFile(folder.File("sites/3/config.php")).find(window->ServerSettings.key), std::string::npos);
    EXPECT_EQ(ReadWholeFile(folder.File("sites/2/hsettings.dat")), shopFile) << "the site Add began on is as it was";
    EXPECT_EQ(ChooserNames(*window), (std::vector<std::string>{"Blog", "Shop 2", "News"}));
    EXPECT_FALSE(window->Watching().SiteMuted("3"));
    EXPECT_TRUE(window->Watching().SiteMuted("2"));

    // Remove Site asks first; No keeps it, Ok removes it and the first site is shown.
    messages.answers = {false, true};
    InSettings(*window, [](TfrmSettings& settings) { settings.btnRemoveSite->click(); });
    EXPECT_EQ(window->Sites().size(), 3u);
    InSettings(*window, [](TfrmSettings& settings) { settings.btnRemoveSite->click(); });
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_NE(messages.shown[1].text.find("Remove the site \"News\""), std::string::npos) << messages.shown[1].text;
    EXPECT_EQ(window->Sites().size(), 2u);
    // The removed site's folder goes with it, and the window goes back to the first site.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "sites" / "3"));
    EXPECT_EQ(window->ChosenSite(), 0);
    EXPECT_EQ(window->ServerSettings.siteUrl, server.Url() + "/one");
    EXPECT_EQ(listChanges, 3);

    // Cancel changes nothing, whatever was typed.
    InSettings(*window, [](TfrmSettings& settings) {
        settings.btnAddSite->click();
        settings.edtSiteName->setText("Never");
        settings.btnCancel->click();
    });
    // The values typed before Cancel were not kept: still two sites, and no change signalled.
    EXPECT_EQ(window->Sites().size(), 2u);
    EXPECT_EQ(listChanges, 3);
}

TEST_F(SitesWindow, TheOnlySiteCannotBeRemoved)
{
    // Without the sites folder only the first site remains, and Remove is disabled for it.
    std::filesystem::remove_all(folder.Path() / "sites");
    auto window = Open();
    bool removable = true;
    InSettings(*window, [&](TfrmSettings& settings) {
        removable = settings.btnRemoveSite->isEnabled();
        settings.btnCancel->click();
    });
    EXPECT_FALSE(removable);
}

TEST_F(SitesWindow, ADamagedSiteFileIsLeftOutAndSaidOnceTheWindowShows)
{
    std::filesystem::create_directories(folder.Path() / "sites" / "3");
    // The length 10 is passed because the bytes start with NULs; a plain C string would stop at
    // the first one and write an empty file.
    WriteWholeFile(folder.File("sites/3/hsettings.dat"), std::string("\0\0\0garbage", 10));
    auto window = Open();
    EXPECT_EQ(ChooserNames(*window), (std::vector<std::string>{"Blog", "Shop"}));
    EXPECT_TRUE(messages.shown.empty()) << "no box before the window";
    // Loading left the file out in silence; the warning appears only once the window is shown.
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.shown.empty(); }, 5000));
    EXPECT_NE(messages.shown[0].text.find(folder.File("sites/3/hsettings.dat") + " was left out: the file is damaged"),
        std::string::npos)
        << messages.shown[0].text;
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Warning);
}

TEST_F(SitesWindow, ASiteOpenedFromItsNoticeWhileSettingsIsOpenWaitsAndTheValuesTypedStayWithTheirSite)
{
    auto window = Open(true);
    const std::string shopFile = ReadWholeFile(folder.File("sites/2/hsettings.dat"));
    // The dialog runs its own event loop through exec, and the zero-time timer acts inside it, as
    // an event from a notice would arrive while Settings is open.
    answerDialog = [&](QDialog& dialog) {
        auto& settings = dynamic_cast<TfrmSettings&>(dialog);
        QTimer::singleShot(0, &dialog, [&] {
            // A click on the shop's notice, as the owner types into the blog's settings.
            window->ChooseSite(1);
            EXPECT_EQ(window->ChosenSite(), 0) << "the site under the open window stays";
            settings.edtDatabase->setText("blogdb");
            settings.findChild<TWatchSettingsBox*>()->chkMuteSite->setChecked(true);
            settings.btnOk->click();
        });
        return dialog.exec();
    };
    window->Toolbar().btnSimple->click();
    answerDialog = {};

    // The values typed went to the blog's files and its mute, and the shop's files are untouched.
    EXPECT_NE(ReadWholeFile(folder.File("hsettings.dat")).find("sdatabase=blogdb\r\n"), std::string::npos);
    EXPECT_NE(ReadWholeFile(folder.File("config.php")).find("$database=\"blogdb\";"), std::string::npos);
    EXPECT_EQ(ReadWholeFile(folder.File("sites/2/hsettings.dat")), shopFile);
    EXPECT_FALSE(std::filesystem::exists(folder.File("sites/2/config.php")));
    EXPECT_TRUE(window->Watching().SiteMuted(kFirstSiteId));
    EXPECT_FALSE(window->Watching().SiteMuted("2"));
    // The notice is answered once the window has closed: the shop, with its own values.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->ChosenSite() == 1; }, 20000));
    EXPECT_EQ(window->ServerSettings.siteUrl, server.Url() + "/two");
    EXPECT_EQ(window->ServerSettings.database, "");
}

TEST_F(SitesWindow, SettingsSayHowTheSitesAreWatchedAndKeepItInWatchingIni)
{
    // Watching needs the window built with Open(true).
    auto window = Open(true);
    window->ChooseSite(1);
    InSettings(*window, [](TfrmSettings& settings) {
        auto* box = settings.findChild<TWatchSettingsBox*>();
        ASSERT_NE(box, nullptr);
        // The defaults, as a new owner finds them.
        EXPECT_TRUE(box->chkWatch->isChecked());
        // These are the values a folder without watching.ini yields.
        EXPECT_EQ(box->spnInterval->value(), 15);
        EXPECT_EQ(box->spnDropHours->value(), 2);
        EXPECT_EQ(box->spnSpikeFactor->value(), 3.0);
        EXPECT_EQ(box->spnSpikeMargin->value(), 50);
        EXPECT_FALSE(box->chkMuteSite->isChecked());
        box->spnInterval->setValue(30);
        box->spnDropHours->setValue(3);
        box->spnSpikeFactor->setValue(4.5);
        box->spnSpikeMargin->setValue(80);
        box->chkMuteSite->setChecked(true);
        settings.btnOk->click();
    });
    const std::string ini = ReadWholeFile(folder.File("watching.ini"));
    // The shared settings and the chosen site's mute are each written as CRLF lines in
    // watching.ini.
    for (const char* line : {"interval=30\r\n", "drophours=3\r\n", "spikefactor=4.5\r\n", "spikemargin=80\r\n",
             "[Site 2]\r\nmuted=1\r\n"})
        EXPECT_NE(ini.find(line), std::string::npos) << line << " in " << ini;
    // Only the section for site 2 may carry the mute, not a section for the first site.
    EXPECT_EQ(ini.find("[Site hsettings.dat]\r\nmuted=1"), std::string::npos) << "only the chosen site is muted";
    EXPECT_EQ(window->Watching().Settings().intervalMinutes, 30);
    EXPECT_EQ(window->Watching().Settings().thresholds.spikeMargin, 80);
    EXPECT_TRUE(window->Watching().Watcher().State("2")->entry.muted);

    // Watching off stops the watcher at once; the next start reads it so.
    window->Watching().Start();
    ASSERT_TRUE(window->Watching().Watcher().Running());
    InSettings(*window, [](TfrmSettings& settings) {
        settings.findChild<TWatchSettingsBox*>()->chkWatch->setChecked(false);
        settings.btnOk->click();
    });
    EXPECT_FALSE(window->Watching().Enabled());
    EXPECT_FALSE(window->Watching().Watcher().Running());
    // The first window is destroyed before a new one reads watching.ini, as the next start would.
    window.reset();
    auto later = Open(true);
    EXPECT_FALSE(later->Watching().Enabled());
    EXPECT_EQ(later->Watching().Settings().intervalMinutes, 30);
}

TEST_F(SitesWindow, RemovingTheFirstSiteMovesTheNextIntoItsPlaceWithItsMute)
{
    // Site 2 starts muted, and the first site does not.
    WriteWholeFile(folder.File("watching.ini"), "[Site 2]\r\nmuted=1\r\n");
    auto window = Open(true);
    ASSERT_FALSE(window->Watching().SiteMuted(kFirstSiteId));
    // The first site is the chosen one when Settings opens, so Remove removes it.
    InSettings(*window, [](TfrmSettings& settings) { settings.btnRemoveSite->click(); });
    ASSERT_EQ(window->Sites().size(), 1u);
    EXPECT_EQ(ChooserNames(*window), std::vector<std::string>{"Shop"});
    EXPECT_EQ(window->ServerSettings.siteUrl, server.Url() + "/two");
    // The shop's settings now sit in the top-level file, and its mute has moved to the first
    // site's id.
    EXPECT_NE(ReadWholeFile(folder.File("hsettings.dat")).find("swebserver=" + server.Url() + "/two\r\n"),
        std::string::npos);
    EXPECT_TRUE(window->Watching().SiteMuted(kFirstSiteId));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "sites" / "2"));
}
