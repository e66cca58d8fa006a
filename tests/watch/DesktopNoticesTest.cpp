// Notices on a desktop of the test's own: a private session bus with the notification service
// dunst on a virtual display, and dbus-monitor writing down what the service was asked to show.
#include "servers/DesktopSession.h"
#include "support/TempDir.h"
#include "watch/DesktopNotices.h"
#include "watch/NoticeTexts.h"

#include <QDBusConnection>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

using namespace watch;
using namespace std::chrono_literals;

namespace {

Notice DropNotice(const std::string& siteId)
{
    Findings findings;
    findings.siteDropped = true;
    findings.siteUsual = 12;
    const NoticeText text = DropText("example.com", findings, WatchThresholds{});
    return {.siteId = siteId, .kind = NoticeKind::Drop, .summary = text.summary, .body = text.body};
}

Notice BackNotice(const std::string& siteId)
{
    const NoticeText text = BackText("example.com", true);
    return {.siteId = siteId, .kind = NoticeKind::Back, .summary = text.summary, .body = text.body};
}

// Each connection to a bus needs a name of its own in this process.
QDBusConnection ConnectTo(const std::string& address)
{
    static std::atomic<int> count{0};
    return QDBusConnection::connectToBus(
        QString::fromStdString(address), QStringLiteral("notices-test-%1").arg(++count));
}

class DesktopNotices : public testing::Test {
protected:
    void Start(const serverkit::DesktopOptions& options = {})
    {
        desktop.emplace(folder.Path().string(), options);
        notices.emplace(ConnectTo(desktop->BusAddress()), QStringLiteral("Tallywick"),
            QStringLiteral("example.tallywick.Tallywick"));
        notices->fallback = [this](const Notice& notice) { fallbackShown.push_back(notice); };
        notices->OnOpenSite = [this](const std::string& siteId) { opened.push_back(siteId); };
    }

    // Waits with the event loop running, so the answers of the bus arrive meanwhile.
    bool MonitorSaw(const std::string& text)
    {
        return QTest::qWaitFor([&] { return desktop->MonitorLog().find(text) != std::string::npos; }, 10000);
    }

    TempDir folder;
    std::optional<serverkit::DesktopSession> desktop;
    std::optional<TDesktopNotices> notices;
    std::vector<Notice> fallbackShown;
    std::vector<std::string> opened;
};

} // namespace

TEST_F(DesktopNotices, ReachTheServiceWithTheirWordsAndAClickOpensTheirSite)
{
    Start();
    notices->Show(DropNotice("hsettings.dat"));
    ASSERT_TRUE(MonitorSaw("member=Notify")) << desktop->MonitorLog();
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktop->NoticesShown() == 1; }, 10000)) << desktop->MonitorLog();
    const std::string log = desktop->MonitorLog();
    EXPECT_NE(log.find("string \"Tallywick\""), std::string::npos) << log;
    EXPECT_NE(log.find("string \"example.com: no views for 2 hours\""), std::string::npos) << log;
    EXPECT_NE(log.find("The site usually has 12 views an hour at this time of the week. A page may have lost its "
                       "include line, or the counter's folder has moved."),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("string \"default\""), std::string::npos) << log;
    EXPECT_NE(log.find("string \"example.tallywick.Tallywick\""), std::string::npos) << log;

    // The click comes back as a signal; the site it names is the one of the notice. The
    // service's answer, the notice's id, comes a moment after the notice is up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return notices->KnowsNoticeOf("hsettings.dat"); }, 10000));
    ASSERT_EQ(desktop->ClickNewestNotice(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.empty(); }, 10000)) << desktop->MonitorLog();
    EXPECT_EQ(opened, std::vector<std::string>{"hsettings.dat"});
    EXPECT_TRUE(fallbackShown.empty());
}

TEST_F(DesktopNotices, ASitesNextNoticeReplacesTheOneStillShown)
{
    Start();
    notices->Show(DropNotice("hsettings.dat"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktop->NoticesShown() == 1; }, 10000)) << desktop->MonitorLog();
    // The service's answer, the notice's id, comes a moment after the notice is up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return notices->KnowsNoticeOf("hsettings.dat"); }, 10000));
    notices->Show(BackNotice("hsettings.dat"));
    ASSERT_TRUE(MonitorSaw("example.com: back to normal")) << desktop->MonitorLog();
    // Give dunst the time to show a second one, were it to.
    QTest::qWait(300);
    EXPECT_EQ(desktop->NoticesShown(), 1);
    const std::string log = desktop->MonitorLog();
    const std::size_t back = log.find("example.com: back to normal");
    // The call's second argument, the notice it replaces, is the first notice's id (not 0).
    const std::size_t call = log.rfind("member=Notify", back);
    const std::size_t replaces = log.find("uint32 ", call);
    ASSERT_NE(replaces, std::string::npos) << log;
    EXPECT_NE(log.substr(replaces, 9), "uint32 0\n") << log;
    EXPECT_TRUE(fallbackShown.empty());
}

TEST_F(DesktopNotices, GoToTheFallbackWithoutAServiceAndNeverCrash)
{
    Start({.notificationService = false});
    notices->Show(DropNotice("hsettings.dat"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fallbackShown.size() == 1; }, 10000));
    EXPECT_EQ(fallbackShown[0].summary, "example.com: no views for 2 hours");

    // A bus that cannot be reached at all.
    TDesktopNotices unconnected(ConnectTo("unix:path=" + folder.File("no-bus")), QStringLiteral("Tallywick"), {});
    std::vector<Notice> shown;
    unconnected.fallback = [&](const Notice& notice) { shown.push_back(notice); };
    unconnected.Show(BackNotice("hsettings.dat"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].summary, "example.com: back to normal");
    // Without a fallback the notice is dropped quietly.
    unconnected.fallback = nullptr;
    unconnected.Show(BackNotice("hsettings.dat"));
}

TEST_F(DesktopNotices, AServiceThatWentAwayLeavesTheNextNoticeToTheFallback)
{
    Start();
    notices->Show(DropNotice("hsettings.dat"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktop->NoticesShown() == 1; }, 10000)) << desktop->MonitorLog();
    desktop->StopNotificationService();
    notices->Show(BackNotice("hsettings.dat"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fallbackShown.size() == 1; }, 10000));
    EXPECT_EQ(fallbackShown[0].summary, "example.com: back to normal");
}
