// The program watching its site: the real counter on PHP's built-in server, the notices on a
// desktop of the test's own (a private session bus with dunst, dbus-monitor writing down what
// it was asked to show), and what closing the window and the tray's Quit do.
#include "servers/CounterSite.h"
#include "servers/DesktopSession.h"
#include "servers/ServerProcesses.h"
#include "shell/FMain.h"
#include "shell/Watching.h"
#include "support/AppContextBuilder.h"
#include "support/MessageRecorder.h"
#include "support/TempDir.h"
#include "watch/DesktopNotices.h"
#include "watch/SiteWatcher.h"

#include <QAction>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

constexpr const char* kSiteId = "hsettings.dat";

std::size_t Occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class Watching : public testing::Test {
protected:
    Watching()
    {
        std::filesystem::create_directories(folder.File("site"));
        std::filesystem::create_directories(folder.File("data"));
        std::filesystem::create_directories(folder.File("desktop"));
        serverkit::InstallScripts(TALLYWICK_SERVER_SCRIPTS "/counter", folder.File("site/counter"), kWorking);
        php.emplace(serverkit::FindProgram("php").value_or("php"), folder.File("site"), folder.File("php.log"));
        desktop.emplace(folder.File("desktop"));
        WriteWholeFile(folder.File("hsettings.dat"), "[Settings]\r\nswebserver=" + CounterUrl() + "\r\n");
    }

    std::string CounterUrl() const { return php->Url() + "/counter"; }
    std::string SiteName() const { return "127.0.0.1:" + std::to_string(php->Port()); }

    std::unique_ptr<TfrmMain> Open()
    {
        auto window = std::make_unique<TfrmMain>(AppContextBuilder(folder.Path().string())
                .Messages(messages)
                .Clock([this] { return now; }, "UTC")
                .Watching(desktop->BusAddress(), [this] { return trayAvailable; }, [this] { ++quits; })
                .Build());
        window->Watching().Watcher().OnSiteChecked = [this](const std::string&) { ++checks; };
        return window;
    }

    // Waits for the watcher's next check of the site to end.
    void CheckNow(TfrmMain& window)
    {
        const int before = checks;
        window.Watching().Watcher().CheckNow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return checks > before; }, 20000));
    }

    bool MonitorSaw(const std::string& text)
    {
        return QTest::qWaitFor([&] { return desktop->MonitorLog().find(text) != std::string::npos; }, 10000);
    }

    void WriteCounterConfig(const ServerSettings& settings)
    {
        serverkit::InstallScripts(TALLYWICK_SERVER_SCRIPTS "/counter", folder.File("site/counter"), settings);
    }

    const ServerSettings kWorking{"", "sqlite:../../data/counter.sqlite", "", "", "secret"};
    TempDir folder;
    std::optional<serverkit::PhpServer> php;
    std::optional<serverkit::DesktopSession> desktop;
    MessageRecorder messages;
    std::int64_t now = QDateTime::currentSecsSinceEpoch();
    bool trayAvailable = false;
    int quits = 0;
    int checks = 0;
};

} // namespace

TEST_F(Watching, ACounterThatFailsTwoChecksIsToldOfOnTheDesktopOnceAndAgainWhenItIsBack)
{
    auto window = Open();
    window->show();
    // The first check follows the start-up checks by itself; a working counter is no news.
    ASSERT_TRUE(QTest::qWaitFor([&] { return checks == 1; }, 20000)) << ReadWholeFile(folder.File("php.log"));
    EXPECT_EQ(desktop->MonitorLog().find("member=Notify"), std::string::npos) << desktop->MonitorLog();

    // The counter's database goes where the counter cannot reach it.
    WriteCounterConfig({"", "sqlite:/nonexistent/folder/counter.sqlite", "", "", "secret"});
    CheckNow(*window);
    QTest::qWait(300);
    EXPECT_EQ(desktop->MonitorLog().find("member=Notify"), std::string::npos) << "told after one failed check";
    CheckNow(*window);
    const std::string fault = SiteName() + ": the counter reports a fault";
    ASSERT_TRUE(MonitorSaw(fault)) << desktop->MonitorLog();
    EXPECT_NE(ReadWholeFile(folder.File("watching.ini")).find("dropnoticed=1"), std::string::npos);

    // Still failing an hour later: nothing new.
    now += 3600;
    CheckNow(*window);
    QTest::qWait(300);
    EXPECT_EQ(Occurrences(desktop->MonitorLog(), "member=Notify"), 1u) << desktop->MonitorLog();

    now += 3600;
    WriteCounterConfig(kWorking);
    CheckNow(*window);
    ASSERT_TRUE(MonitorSaw(SiteName() + ": back to normal")) << desktop->MonitorLog();
    EXPECT_NE(ReadWholeFile(folder.File("watching.ini")).find("dropnoticed=0"), std::string::npos);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Watching, ClosingKeepsTheProgramInTheTrayTellingSoOnceAndQuitEndsIt)
{
    trayAvailable = true;
    auto window = Open();
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return checks == 1; }, 20000));
    ASSERT_NE(window->Watching().Tray(), nullptr);
    EXPECT_TRUE(window->Watching().Tray()->isVisible());

    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(quits, 0);
    ASSERT_TRUE(MonitorSaw("Tallywick is still running")) << desktop->MonitorLog();
    EXPECT_TRUE(window->Watching().Watcher().Running());

    // A click on that notice brings the window back. It is up, and the service's answer (its
    // id, by which the click is known) has come, before a person could click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktop->NoticesShown() == 1; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Watching().Notices().KnowsNoticeOf({}); }, 10000));
    ASSERT_EQ(desktop->ClickNewestNotice(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isVisible(); }, 10000));

    // Told once, also in the next run.
    window->close();
    EXPECT_FALSE(window->isVisible());
    window.reset();
    window = Open();
    window->show();
    window->close();
    QTest::qWait(300);
    EXPECT_EQ(Occurrences(desktop->MonitorLog(), "is still running"), 1u) << desktop->MonitorLog();
    EXPECT_EQ(quits, 0);

    window->Watching().actQuit()->trigger();
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(window->Watching().Watcher().Running());
    EXPECT_FALSE(window->Watching().Tray()->isVisible());
}

TEST_F(Watching, WithoutATrayOrWithWatchingOffClosingEndsTheProgram)
{
    {
        auto window = Open();
        window->show();
        window->close();
        EXPECT_EQ(quits, 1);
        EXPECT_EQ(window->Watching().Tray(), nullptr);
        EXPECT_FALSE(window->Watching().Watcher().Running());
    }
    trayAvailable = true;
    WriteWholeFile(folder.File("watching.ini"), "[Watching]\r\nenabled=0\r\n");
    auto window = Open();
    window->show();
    window->close();
    EXPECT_EQ(quits, 2);
    EXPECT_EQ(window->Watching().Tray(), nullptr);
    QTest::qWait(300);
    EXPECT_EQ(desktop->MonitorLog().find("member=Notify"), std::string::npos) << desktop->MonitorLog();
}

TEST_F(Watching, AMutedSiteIsNotAskedAndItsMuteIsKept)
{
    trayAvailable = true;
    auto window = Open();
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return checks == 1; }, 20000));
    window->Watching().actMute()->setChecked(true);
    EXPECT_NE(ReadWholeFile(folder.File("watching.ini")).find("muted=1"), std::string::npos);
    const std::string requests = ReadWholeFile(folder.File("php.log"));
    window->Watching().Watcher().CheckNow();
    QTest::qWait(500);
    EXPECT_EQ(ReadWholeFile(folder.File("php.log")), requests);

    window->Watching().actQuit()->trigger();
    window = Open();
    EXPECT_TRUE(window->Watching().actMute()->isChecked());
}

// Every site is watched with its own key, its notices name it, and a click on one opens it.
TEST_F(Watching, EverySiteIsWatchedItsNoticesNameItAndAClickOpensIt)
{
    std::filesystem::create_directories(folder.File("sites/2"));
    // A second site whose counter folder is not there: every check of it fails.
    WriteWholeFile(folder.File("sites/2/hsettings.dat"),
        "[Site]\r\nname=Shop\r\n[Settings]\r\nswebserver=" + php->Url() + "/no-counter-here\r\n");
    auto window = Open();
    ASSERT_EQ(window->Sites().size(), 2u);
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return checks == 2; }, 20000)) << ReadWholeFile(folder.File("php.log"));
    ASSERT_NE(window->Watching().Watcher().State(kSiteId), nullptr);
    ASSERT_NE(window->Watching().Watcher().State("2"), nullptr);
    CheckNow(*window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return checks == 4; }, 20000));
    ASSERT_TRUE(MonitorSaw("string \"Shop: ")) << desktop->MonitorLog();
    EXPECT_EQ(desktop->MonitorLog().find("string \"" + SiteName() + ":"), std::string::npos) << "the working site is no news";
    EXPECT_EQ(window->ChosenSite(), 0);

    // Clicked once the service's answer, the notice's id, has come.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Watching().Notices().KnowsNoticeOf("2"); }, 10000));
    ASSERT_EQ(desktop->ClickNewestNotice(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->ChosenSite() == 1; }, 10000)) << desktop->MonitorLog();
    EXPECT_EQ(window->ServerSettings.siteUrl, php->Url() + "/no-counter-here");
    EXPECT_TRUE(window->isVisible());
}
