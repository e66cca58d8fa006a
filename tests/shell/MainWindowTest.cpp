#include "branding/BannerPanel.h"
#include "branding/BrandingFile.h"
#include "branding/LinkPanel.h"
#include "counter/RequestSigning.h"
#include "shell/FMain.h"
#include "overview/OverviewPanel.h"
#include "shell/MainToolbar.h"
#include "shell/WelcomePage.h"
#include "shell/WindowPages.h"
#include "site/FPrepare.h"
#include "site/FSettings.h"
#include "site/SettingsFiles.h"
#include "site/SiteUrl.h"
#include "stats/StatisticsPanel.h"
#include "support/AppContextBuilder.h"
#include "support/FakeLauncher.h"
#include "support/MessageRecorder.h"
#include "support/Placement.h"
#include "support/RecordingServer.h"
#include "support/TempDir.h"
#include "support/TestMain.h"
#include "ui/LinkListView.h"
#include "ui/MessageBox.h"
#include "ui/StatusBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

class MainWindow : public testing::Test {
protected:
    std::unique_ptr<TfrmMain> Open(const std::string& programDirectory, const std::string& settingsDirectory = {})
    {
        return std::make_unique<TfrmMain>(
            AppContextBuilder(programDirectory)
                .SettingsDirectory(settingsDirectory)
                .Launcher(launcher)
                .Messages(messages)
                .Dialogs([this](QDialog& dialog) { return answerDialog ? answerDialog(dialog) : 0; })
                .Build());
    }

    TempDir folder;
    FakeLauncher launcher;
    MessageRecorder messages;
    std::function<int(QDialog&)> answerDialog;
};

// Answers the Settings window by typing the values and pressing a button.
std::function<int(QDialog&)> TypeSettings(const ServerSettings& values, bool pressOk)
{
    return [values, pressOk](QDialog& dialog) {
        auto& window = dynamic_cast<TfrmSettings&>(dialog);
        window.edtSite->setText(QString::fromStdString(values.siteUrl));
        window.edtHostname->setText(QString::fromStdString(values.hostname));
        window.edtDatabase->setText(QString::fromStdString(values.database));
        window.edtUsername->setText(QString::fromStdString(values.username));
        window.edtPassword->setText(QString::fromStdString(values.password));
        (pressOk ? window.btnOk : window.btnCancel)->click();
        return dialog.result();
    };
}

} // namespace

TEST_F(MainWindow, OpensOnTheMainPageWithEveryControlWhenNotBranded)
{
    auto window = Open(folder.Path().string());
    EXPECT_TRUE(window->Timer1->isActive());
    EXPECT_EQ(window->Timer1->interval(), 100);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    EXPECT_EQ(window->windowTitle(), "Tallywick");
    EXPECT_EQ(Pages(*window).count(), 1);
    EXPECT_EQ(Pages(*window).currentWidget(), MainPage(*window));
    EXPECT_EQ(window->Welcome(), nullptr);
    // The HTML view is built only for a welcome page to show.
    EXPECT_EQ(window->findChild<QTextBrowser*>(), nullptr);
    EXPECT_EQ(window->size(), QSize(832, 553 + kOverviewHeight));

    const std::vector<std::pair<QString, QString>> buttons{{"btnSimple", "Settings"},
        {"btnPrepareWebPages", "Prepare Web Pages"}, {"btnMakeMoney", "Make Money"}, {"btnAbout", "About"},
        {"btnSSelectAll", "Select All"}, {"btnSClearAll", "Clear Selection"}, {"btnDeleteSeg", "Delete"},
        {"bsSkinButton4", "Delete All"}, {"btnRevfreshSegments", "Refresh"}};
    for (const auto& [name, caption] : buttons) {
        auto* button = window->findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        EXPECT_EQ(button->text(), caption);
        EXPECT_TRUE(button->isVisible());
    }
    const std::vector<std::pair<QString, QString>> pictures{
        {"btnNews", "Check News"}, {"bsSkinSpeedButton1", "Check Updates"}, {"bsSkinSpeedButton2", "Help"}};
    for (const auto& [name, hint] : pictures) {
        auto* button = window->findChild<QToolButton*>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        EXPECT_EQ(button->toolTip(), hint);
        EXPECT_EQ(button->size(), QSize(41, 34));
        EXPECT_TRUE(button->isVisible());
    }
    EXPECT_EQ(window->Statistics().lblTotalHits->text(), "Total: 0 hits");
    EXPECT_EQ(window->Statistics().lblRefersHits->text(), "Total: 0 hits");
    EXPECT_EQ(window->Statistics().cbxQueryType->currentText(), "None");
    EXPECT_EQ(window->Statistics().cbxRefType->currentText(), "No Advertising Sites");
    EXPECT_EQ(window->Statistics().lvwPages->model()->headerData(0, Qt::Horizontal).toString(), "Web Page URL");
    EXPECT_EQ(window->Statistics().lvwReferers->model()->columnCount(), 4);
    EXPECT_TRUE(window->Banner().isVisible());
    EXPECT_EQ(window->Banner().height(), 65);
    EXPECT_TRUE(window->Links().isVisible());
    EXPECT_TRUE(window->Links().lblLink1URL->text().contains("Google"));
    EXPECT_TRUE(window->Links().lblLink2URL->text().contains("Google"));
    EXPECT_EQ(window->StatusBar().MainGauge->width(), 130);
    EXPECT_EQ(window->Statistics().splitter->handleWidth(), 10);
}

TEST_F(MainWindow, OpensCentredOnTheScreen)
{
    auto window = Open(folder.Path().string());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(window->size(), QSize(832, 553 + kOverviewHeight));
    ExpectCentredOn(QRect(window->pos(), window->size()), window->screen()->availableGeometry());
}

// A taller window gives both lists more rows; the window opens again at the size and with the
// splitter the user left, kept in the settings folder.
TEST_F(MainWindow, TheListsShareTheHeightAndTheWindowKeepsItsSizeAndSplitterBetweenRuns)
{
    const std::string settings = (folder.Path() / "settings").string();
    QSize larger;
    QList<int> chosen;
    {
        auto window = Open(folder.Path().string(), settings);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // As large as the test's screen allows, and well above the design size.
        larger = window->screen()->availableGeometry().size().boundedTo(QSize(900, 820));
        ASSERT_GT(larger.height(), 553 + kOverviewHeight + 100);
        QSplitter& splitter = *window->Statistics().splitter;
        const QList<int> designed = splitter.sizes();
        window->resize(larger);
        QCoreApplication::processEvents();
        EXPECT_GT(splitter.sizes()[0], designed[0] + 40);
        EXPECT_GT(splitter.sizes()[1], designed[1] + 40);
        splitter.setSizes({120, splitter.sizes()[0] + splitter.sizes()[1] - 120});
        chosen = splitter.sizes();
        // The overview's period, Last 30 days until the owner picks another, is kept too.
        QComboBox& period = *window->Overview().cbxPeriod;
        EXPECT_EQ(period.currentText(), "Last 30 days");
        window->Overview().SetPeriod(HistoryRange::Last7Days);
        window->close();
    }
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(settings) / "window.ini"));
    {
        auto window = Open(folder.Path().string(), settings);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_EQ(window->size(), larger);
        // Laying out the restored window may take more than one turn of the event loop.
        static_cast<void>(QTest::qWaitFor([&] { return window->Statistics().splitter->sizes() == chosen; }, 5000));
        EXPECT_EQ(window->Statistics().splitter->sizes(), chosen);
        EXPECT_EQ(window->Overview().cbxPeriod->currentText(), "Last 7 days");
        window->close();
    }
    // A file that is not ours leaves the design size.
    WriteWholeFile((std::filesystem::path(settings) / "window.ini").string(), "[MainWindow]\nWidth=-3\nHeight=x\nSplitter=1\n");
    auto window = Open(folder.Path().string(), settings);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(window->size(), QSize(832, 553 + kOverviewHeight));
}

TEST_F(MainWindow, HelpAndAffiliateOpenTheBrowserEvenWithAnEmptyAddress)
{
    auto window = Open(folder.Path().string());
    window->Toolbar().bsSkinSpeedButton2->click();
    window->Toolbar().btnMakeMoney->click();
    ASSERT_EQ(launcher.started.size(), 2u);
    EXPECT_EQ(launcher.started[0].second, "");
    EXPECT_EQ(launcher.started[1].second, "");
}

TEST_F(MainWindow, LinkLabelOpensItsAddressThroughTheShell)
{
    auto window = Open(folder.Path().string());
    window->show();
    emit window->Links().lblLink1URL->linkActivated(QStringLiteral("#"));
    EXPECT_EQ(launcher.opened, std::vector<std::string>{"https://www.google.com/"});
}

TEST_F(MainWindow, BannerViewsStayCentredWhenTheWindowIsResized)
{
    auto window = Open(folder.Path().string());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    for (const QSize size : {QSize(1000, 700), QSize(640, 480)}) {
        window->resize(size);
        QCoreApplication::processEvents();
        for (QLabel* view : {window->Banner().imgBanner, window->Banner().gifBanner}) {
            EXPECT_EQ(view->x(), window->Banner().width() / 2 - view->width() / 2);
            EXPECT_EQ(view->y(), window->Banner().height() / 2 - view->height() / 2);
        }
        EXPECT_EQ(window->Banner().height(), 65);
    }
}

TEST_F(MainWindow, SettingsOkWritesBothFilesWithANewKeyAndALaterStartReadsThemBack)
{
    ServerSettings typed{"http://site.example/counter", "db.host", "stats", "owner", "a\"b$c\\d"};
    {
        auto window = Open(folder.Path().string());
        answerDialog = TypeSettings(typed, true);
        window->Toolbar().btnSimple->click();
        ASSERT_TRUE(counter::IsCounterKey(window->ServerSettings.key));
        typed.key = window->ServerSettings.key;
        EXPECT_EQ(window->ServerSettings, typed);
    }
    EXPECT_EQ(ReadWholeFile(folder.File("hsettings.dat")),
        "[Settings]\r\nswebserver=http://site.example/counter\r\nshostname=db.host\r\nsdatabase=stats\r\n"
        "susername=owner\r\nspassword=a\"b$c\\d\r\nscounterkey="
            + typed.key + "\r\n");
    const std::string config = ReadWholeFile(folder.File("config.php"));
    EXPECT_NE(config.find("  $password=\"a\\\"b\\$c\\\\d\";\r\n"), std::string::npos);
    EXPECT_NE(config.find("$counterkey = \"" + typed.key + "\";"), std::string::npos);

    auto later = Open(folder.Path().string());
    EXPECT_EQ(later->ServerSettings, typed);
}

TEST_F(MainWindow, AnInstalledCopyKeepsSettingsInTheUsersFolderAndBrandingBesideItself)
{
    const std::filesystem::path program = folder.Path() / "usr" / "bin";
    const std::filesystem::path user = folder.Path() / "home" / ".config" / "tallywick"; // not there yet
    std::filesystem::create_directories(program);
    ASSERT_EQ(WriteBrandingFile(program.string(), "<%%ApplicationName%%>Counter Pro<%%/ApplicationName%%>\r\n"), "");
    const std::string stray = "[Settings]\r\nswebserver=http://beside.example\r\n";
    WriteWholeFile((program / "hsettings.dat").string(), stray);

    ServerSettings typed{"http://site.example/counter", "db.host", "stats", "owner", "pw"};
    {
        auto window = Open(program.string(), user.string());
        EXPECT_EQ(window->windowTitle(), "Counter Pro v2.01");
        EXPECT_EQ(window->ServerSettings, ServerSettings{});
        answerDialog = TypeSettings(typed, true);
        window->Toolbar().btnSimple->click();
        typed.key = window->ServerSettings.key;
    }
    EXPECT_EQ(ReadServerSettingsText(ReadWholeFile((user / "hsettings.dat").string())), typed);
    EXPECT_EQ(ReadWholeFile((user / "config.php").string()), MakeConfigPhp(typed));
    EXPECT_EQ(ReadWholeFile((program / "hsettings.dat").string()), stray);
    EXPECT_FALSE(std::filesystem::exists(program / "config.php"));

    EXPECT_EQ(Open(program.string(), user.string())->ServerSettings, typed);
}

TEST_F(MainWindow, SettingsWindowOpensCentredAndFilledWithTheCurrentSettings)
{
    WriteWholeFile(folder.File("hsettings.dat"),
        "[Settings]\r\nswebserver=http://site.example/c\r\nshostname=caf\xe9\r\nsdatabase=st\xc3\xa4ts\r\n"
        "susername=owner\r\nspassword=p\"w$\r\n");
    auto window = Open(folder.Path().string());
    std::vector<QString> shown;
    answerDialog = [&](QDialog& dialog) {
        auto& settings = dynamic_cast<TfrmSettings&>(dialog);
        for (QLineEdit* edit : std::initializer_list<QLineEdit*>
            {settings.edtSite, settings.edtHostname, settings.edtDatabase, settings.edtUsername, settings.edtPassword})
            shown.push_back(edit->text());
        ExpectCentredOn(QRect(dialog.pos(), dialog.size()), dialog.screen()->availableGeometry());
        settings.btnCancel->click();
        return dialog.result();
    };
    window->Toolbar().btnSimple->click();
    EXPECT_EQ(shown,
        (std::vector<QString>{"http://site.example/c", QString::fromUtf8("caf\xc3\xa9"),
            QString::fromUtf8("st\xc3\xa4ts"), "owner", "p\"w$"}));
}

TEST_F(MainWindow, SettingsOkKeepsTheBytesOfEveryValueLeftAsItWas)
{
    // Windows-1252 bytes, shown as their characters: only the edited value comes back as UTF-8.
    WriteWholeFile(folder.File("hsettings.dat"),
        "[Settings]\r\nswebserver=http://site/c\r\nshostname=caf\xe9\r\nsdatabase=d\xe9j\xe0\r\n"
        "susername=old\r\nspassword=\x80uro\r\n");
    auto window = Open(folder.Path().string());
    answerDialog = [](QDialog& dialog) {
        auto& settings = dynamic_cast<TfrmSettings&>(dialog);
        settings.edtUsername->setText(QString::fromUtf8("\xc3\xa9l\xc3\xa8ve"));
        settings.btnOk->click();
        return dialog.result();
    };
    window->Toolbar().btnSimple->click();

    const std::string key = window->ServerSettings.key;
    EXPECT_EQ(window->ServerSettings,
        (ServerSettings{"http://site/c", "caf\xe9", "d\xe9j\xe0", "\xc3\xa9l\xc3\xa8ve", "\x80uro", key}));
    EXPECT_EQ(ReadWholeFile(folder.File("hsettings.dat")),
        "[Settings]\r\nswebserver=http://site/c\r\nshostname=caf\xe9\r\nsdatabase=d\xe9j\xe0\r\n"
        "susername=\xc3\xa9l\xc3\xa8ve\r\nspassword=\x80uro\r\nscounterkey="
            + key + "\r\n");
    const std::string config = ReadWholeFile(folder.File("config.php"));
    EXPECT_NE(config.find("  $hostname=\"caf\xe9\";\r\n"), std::string::npos);
    EXPECT_NE(config.find("  $password=\"\x80uro\";\r\n"), std::string::npos);
}

TEST_F(MainWindow, SettingsCancelWritesNothingAndChangesNothing)
{
    auto window = Open(folder.Path().string());
    answerDialog = TypeSettings({"http://other", "h", "d", "u", "p"}, false);
    window->Toolbar().btnSimple->click();
    EXPECT_EQ(window->ServerSettings, ServerSettings{});
    EXPECT_FALSE(std::filesystem::exists(folder.File("hsettings.dat")));
    EXPECT_FALSE(std::filesystem::exists(folder.File("config.php")));
}

TEST_F(MainWindow, SettingsThatCannotBeWrittenSayWhyAndKeepTheWindowOpenWithWhatWasTyped)
{
    // A folder where hsettings.dat should be, and one whose files may not be written.
    std::filesystem::create_directories(folder.File("hsettings.dat"));
    auto window = Open(folder.Path().string());
    QString siteShownAfterOk;
    int result = -1;
    answerDialog = [&](QDialog& dialog) {
        auto& settings = dynamic_cast<TfrmSettings&>(dialog);
        settings.edtSite->setText("http://site");
        settings.btnOk->click();
        siteShownAfterOk = settings.edtSite->text();
        result = dialog.result();
        settings.btnCancel->click();
        return dialog.result();
    };
    UnexpectedErrorsSeen().clear();
    window->Toolbar().btnSimple->click();
    EXPECT_TRUE(UnexpectedErrorsSeen().empty());
    EXPECT_EQ(result, 0) << "the window stayed open";
    EXPECT_EQ(siteShownAfterOk, "http://site");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Warning);
    EXPECT_NE(messages.Texts()[0].find(folder.File("hsettings.dat")), std::string::npos);
    EXPECT_NE(messages.Texts()[0].find("a folder of that name stands in its place"), std::string::npos);
    EXPECT_EQ(window->ServerSettings, ServerSettings{});
    EXPECT_FALSE(std::filesystem::exists(folder.File("config.php")));
}

TEST(SettingsWindow, HasNoCloseBoxAndTabsThroughTheEditsThenTheButtons)
{
    ServerSettings settings{"a", "b", "c", "d", "e"};
    TfrmSettings window(settings);
    EXPECT_EQ(window.windowTitle(), "Settings");
    EXPECT_FALSE(window.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(window.edtPassword->echoMode(), QLineEdit::Password);
    std::vector<QWidget*> order{window.edtSite};
    for (QWidget* next = window.edtSite->nextInFocusChain(); order.size() < 9; next = next->nextInFocusChain())
        if (next->focusPolicy() & Qt::TabFocus)
            order.push_back(next);
    // Test is hidden without a connection to ask with.
    EXPECT_EQ(order,
        (std::vector<QWidget*>{window.edtSite, window.edtHostname, window.edtDatabase, window.edtUsername,
            window.edtPassword, window.btnOk, window.btnCancel, window.chkShowPasswords, window.btnTest}));
    window.edtHostname->setText("changed");
    window.btnCancel->click();
    EXPECT_EQ(settings.hostname, "b");
    EXPECT_EQ(window.result(), QDialog::Rejected);
}

// What a newcomer meets: grey examples, hidden passwords, a refusal that says what to type,
// and a key that Ok makes once and New key replaces.
TEST(SettingsWindow, RefusesWhatCannotWorkHidesPasswordsAndKeepsOrRenewsTheKey)
{
    MessageRecorder messages;
    TMessageBox box(messages.Responder());
    ServerSettings settings;
    std::vector<ServerSettings> saved;
    TfrmSettings window(settings, {.save = [&](const ServerSettings& s) {
                                       saved.push_back(s);
                                       return std::string();
                                   },
                                      .messages = &box});
    for (QLineEdit* edit : std::initializer_list<QLineEdit*>{
             window.edtSite, window.edtHostname, window.edtDatabase, window.edtUsername, window.edtPassword})
        EXPECT_FALSE(edit->placeholderText().isEmpty()) << edit->objectName().toStdString();
    EXPECT_EQ(window.edtSite->placeholderText(), "https://example.com/counter-k7q2");

    struct Refused {
        const char* site;
        const char* host;
        const char* said;
    };
    for (const Refused& r : {Refused{"example.com/counter", "localhost", kSiteUrlNotWebText},
             Refused{"ftp://example.com/c", "localhost", kSiteUrlNotWebText},
             Refused{"https://example.com/c", "https://db.example.com", kMySqlHostIsWebText}}) {
        window.edtSite->setText(r.site);
        window.edtHostname->setText(r.host);
        window.btnOk->click();
        EXPECT_EQ(window.result(), 0) << r.site;
        ASSERT_FALSE(messages.shown.empty());
        EXPECT_EQ(messages.shown.back(), (Message{r.said, MessageKind::Warning, MessageButtons::Ok}));
    }
    EXPECT_TRUE(saved.empty());

    window.edtSite->setText("https://me:pw@example.com/c");
    window.edtPassword->setText("db secret");
    EXPECT_EQ(window.edtPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(window.edtSite->text(), QString::fromUtf8("https://me:\xe2\x80\xa2\xe2\x80\xa2@example.com/c"));
    window.chkShowPasswords->click();
    EXPECT_EQ(window.edtPassword->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(window.edtSite->text(), "https://me:pw@example.com/c");
    window.chkShowPasswords->click();

    window.edtHostname->setText("localhost");
    window.btnOk->click();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(saved[0].siteUrl, "https://me:pw@example.com/c") << "the address, not the dots";
    EXPECT_TRUE(counter::IsCounterKey(saved[0].key));
    EXPECT_EQ(settings, saved[0]);

    // Opened again: the key stays, until New key replaces it and says to upload config.php.
    TfrmSettings again(settings, {.save = [&](const ServerSettings& s) {
                                      saved.push_back(s);
                                      return std::string();
                                  }});
    EXPECT_TRUE(again.lblKey->text().startsWith("A key is set."));
    again.btnOk->click();
    EXPECT_EQ(saved.back().key, saved[0].key);
    again.btnNewKey->click();
    EXPECT_TRUE(again.lblKey->text().contains("upload the new config.php"));
    again.btnOk->click();
    EXPECT_TRUE(counter::IsCounterKey(saved.back().key));
    EXPECT_NE(saved.back().key, saved[0].key);
}

TEST_F(MainWindow, PrepareWebPagesRunsFromTheToolbarAndReportsInTheStatusBar)
{
    const std::string line
        = "<?php if (is_file('/home/site/counter/main.php')) include '/home/site/counter/main.php';?>";
    RecordingServer server;
    server.Answer("/showmainpath.php", ServerAnswer::Text("/home/site/counter/main.php"));
    TempDir site;
    WriteWholeFile(site.File("index.php"), "<html>\n");
    WriteWholeFile(site.File("notes.txt"), "left alone");
    auto window = Open(folder.Path().string());
    window->Timer1->stop();
    window->ServerSettings.siteUrl = server.Url();
    answerDialog = [&](QDialog& dialog) {
        auto& prepare = dynamic_cast<TfrmPrepare&>(dialog);
        EXPECT_EQ(prepare.edtCode->text().toStdString(), line);
        // One site: nothing to tell apart, so the window is as it always was.
        EXPECT_EQ(prepare.windowTitle(), "Prepare Web Pages");
        EXPECT_TRUE(prepare.lblSite->isHidden());
        prepare.edtFolder->setText(QString::fromStdString(site.Path().string()));
        prepare.btnStart->click();
        return dialog.result();
    };
    window->Toolbar().btnPrepareWebPages->click();

    EXPECT_EQ(server.LastRequest().method, "GET");
    EXPECT_EQ(server.LastRequest().path, "/showmainpath.php");
    EXPECT_EQ(ReadWholeFile(site.File("index.php")), line + "\n<html>\n");
    EXPECT_EQ(ReadWholeFile(site.File("notes.txt")), "left alone");
    EXPECT_EQ(window->StatusBar().MainStatusPanel->text(), "Process Completed: 1 files modified");
    EXPECT_EQ(window->StatusBar().MainGauge->value(), window->StatusBar().MainGauge->maximum());
    EXPECT_EQ(window->PageFiles, std::vector<std::string>{site.File("index.php")});
    EXPECT_TRUE(window->Toolbar().btnPrepareWebPages->isEnabled());
}
