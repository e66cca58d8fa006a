/*
 * Starts the branded main window with its timer running and checks the requests its start-up makes
 * against one loopback server. Each request is recorded as a "step" (method, path and the field
 * that tells forms apart), and the steps are compared with kAllSteps or a slice of it. Start shows
 * the window and waits for a given number of requests and for the refresh button to be enabled
 * again. The branding tier, the news answer, the program directory, the published version and a
 * welcome page decide which steps run.
 */
#include "shell/MainToolbar.h"
#include "shell/StartedWindow.h"
#include "shell/WelcomePage.h"
#include "stats/StatisticsPanel.h"
#include "ui/LinkListView.h"
#include "ui/MessageHint.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Two entries, so a loaded list has two rows.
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

// The order the start-up checks run in: news first, then the update file, then the counter's
// actions in this order. A tier without news starts at index 1.
const std::vector<std::string> kAllSteps{"POST /news/getlastnews.php lastcode",
    "GET /liveupdate/tallywick/mainappupdate.inf", "POST /counter/actions.php 1", "POST /counter/actions.php 9",
    "POST /counter/actions.php 3", "POST /counter/actions.php 6", "POST /counter/actions.php 8"};

// The main window started as the program starts it, against the one loopback server.
class Startup : public StartedWindow {
protected:
    Startup()
    {
        // The published version equals the appversion the news request sends, so the update check
        // offers nothing.
        PublishVersion("[APPLICATION]\r\nVersion=2.01\r\n");
        server.Answer("/counter/actions.php", [](const RecordedRequest& request) {
            return ServerAnswer::Text(OlderCounterAnswer(request));
        });
    }

    // Shows the window and waits until the checks have run and their last request is over.
    std::unique_ptr<TfrmMain> Start(const BrandingInfo& branding, std::size_t requests)
    {
        // Unlike the other tests, the timer is kept, so the start-up checks run on their own once
        // the window is shown.
        auto window = Open(branding, true);
        window->show();
        // The refresh button being enabled again shows that the last request's handling is over,
        // not just its sending.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return server.RequestCount() >= requests && window->Statistics().btnRevfreshSegments->isEnabled(); },
            20000));
        EXPECT_FALSE(window->Timer1->isActive());
        return window;
    }

    // Each request as its method and script and, for forms, the field that tells them apart.
    std::vector<std::string> Steps() const
    {
        std::vector<std::string> steps;
        for (const RecordedRequest& request : server.Requests()) {
            // The news form's "conttype" and the counter's "action" name the step, since these
            // paths are asked more than once.
            std::string step = request.method + " " + request.path;
            if (request.path == "/news/getlastnews.php")
                step += " " + request.Field("conttype");
            if (request.path == "/counter/actions.php")
                step += " " + request.Field("action");
            steps.push_back(step);
        }
        return steps;
    }

    static QPoint NewsButtonCentre(TfrmMain& window)
    {
        // Maps the news button's centre from window coordinates to the screen, where the balloon's
        // tip point is given.
        const QRect button = window.Toolbar().btnNews->geometry();
        return window.mapToGlobal(QPoint(button.left() + button.width() / 2, button.top() + button.height() / 2));
    }
};

struct NewsAnswerCase {
    const char* name;
    ServerAnswer answer;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const NewsAnswerCase& value, std::ostream* out)
{
    *out << value.name;
}

class StartupWhateverTheNewsServerSays : public Startup, public testing::WithParamInterface<NewsAnswerCase> { };

} // namespace

TEST_P(StartupWhateverTheNewsServerSays, RunsTheThreeChecksInOrder)
{
    // The news answer varies from case to case, yet the steps, the page list and the absence of
    // any message or balloon must stay the same.
    AnswerNews("getlastnews.php", GetParam().answer);
    auto window = Start(Branding("Gold"), kAllSteps.size());
    EXPECT_EQ(Steps(), kAllSteps);
    // The first request is the news; its form fields come from the Gold test branding and the
    // version published above.
    EXPECT_EQ(server.Requests()[0].Fields(),
        (FieldList{{"memusername", "pub-7"}, {"prodcode", "TW-100"}, {"prodtype", "BG"}, {"conttype", "lastcode"},
            {"newstarget", "UA"}, {"appversion", "2.01"}, {"something", ""}}));
    EXPECT_EQ(window->Statistics().lvwPages->RowCount(), 2);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_FALSE(window->LMDMessageHint1->IsShowing());
}

INSTANTIATE_TEST_SUITE_P(Answers, StartupWhateverTheNewsServerSays,
    testing::Values(NewsAnswerCase{"Reset", ServerAnswer::Reset()},
        NewsAnswerCase{"ErrorWord", ServerAnswer::Text("INVALIDUSER")},
        NewsAnswerCase{"ServerError", ServerAnswer::Text("42^News\xAFOK", 500)},
        NewsAnswerCase{"NotFound", ServerAnswer::Text("Not Found", 404)},
        NewsAnswerCase{"OkAlone", ServerAnswer::Text("OK")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Startup, WithoutANewsTierTheUpdateAndServerChecksStillRun)
{
    // The Free tier asks no news, so the steps start with the update check.
    auto window = Start(Branding("Free"), 3);
    EXPECT_EQ(Steps(), std::vector<std::string>(kAllSteps.begin() + 1, kAllSteps.end()));
}

TEST_F(Startup, AFailedServerCheckLoadsNoPages)
{
    // Every counter action now gets "BAD", so the check fails at its first action.
    server.Answer("/counter/actions.php", ServerAnswer::Text("BAD"));
    auto window = Start(Branding("Free"), 2);
    // The short wait lets any request that would wrongly follow show up in the record.
    QTest::qWait(100);
    EXPECT_EQ(Steps(), std::vector<std::string>(kAllSteps.begin() + 1, kAllSteps.begin() + 3));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Startup, AProgramDirectoryWithoutWriteAccessGoesOnToTheServerCheck)
{
    // A folder that does not exist stands for one the program cannot write to; the update step is
    // skipped and the counter steps follow.
    programDirectory = folder.File("not-there");
    UnexpectedErrorsSeen().clear();
    auto window = Start(Branding("Free"), 2);
    EXPECT_EQ(Steps(), std::vector<std::string>(kAllSteps.begin() + 2, kAllSteps.end()));
    EXPECT_TRUE(UnexpectedErrorsSeen().empty());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Startup, TheCommandsAreHeldBackWhileAStartupRequestRuns)
{
    // The news waits until the commands have been looked at while it runs.
    AnswerGate looked;
    // The news answer is held until the watch below has looked at the commands.
    AnswerNews("getlastnews.php", ServerAnswer::Text("OK").HeldBy(looked));
    bool sawNewsRequestRunning = false;
    bool commandsHeldBack = true;
    std::unique_ptr<TfrmMain> window;
    QTimer watch;
    watch.setInterval(20);
    // Polls every 20 ms. With exactly one request recorded, the held news request is running, so
    // this is when the commands must be disabled; then the gate is opened.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (server.RequestCount() != 1 || !window)
            return;
        sawNewsRequestRunning = true;
        for (QWidget* command :
            std::initializer_list<QWidget*>{window->Toolbar().btnNews, window->Toolbar().bsSkinSpeedButton1,
                window->Statistics().btnRevfreshSegments, window->Toolbar().btnSimple})
            commandsHeldBack = commandsHeldBack && !command->isEnabled();
        looked.Open();
    });
    watch.start();
    window = Open(Branding("Master"), true);
    window->show();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return server.RequestCount() >= 4 && window->Toolbar().btnNews->isEnabled(); }, 20000));
    watch.stop();
    EXPECT_TRUE(sawNewsRequestRunning);
    EXPECT_TRUE(commandsHeldBack);
}

TEST_F(Startup, RunsOnceEvenWhenTheTimerOrTheWelcomeButtonComesAgain)
{
    // All seven steps have run before the timer handler and the welcome button are used again.
    auto window = Start(Branding("Master"), kAllSteps.size());
    window->Timer1Timer();
    window->WelcomeText = "<p>Welcome</p>";
    window->bsSkinButton1Click();
    // The timer runs again, but the record below shows that no step was repeated.
    EXPECT_TRUE(window->Timer1->isActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->Timer1->isActive(); }, 20000));
    QTest::qWait(100);
    EXPECT_EQ(Steps(), kAllSteps);
}

// The updater must replace the program's files: once the window has closed for it, no check
// may keep the program alive waiting for a server.
TEST_F(Startup, AnAcceptedUpdateEndsTheChecksAndADeclinedOneGoesOn)
{
    // A newer version and an updater file in the folder make the check offer an update.
    PublishVersion("[APPLICATION]\r\nVersion=2.5\r\n");
    WriteWholeFile(folder.File("Updater.exe"), "#!/bin/sh\n");
    {
        // With the recorder's default answers the update is accepted: the updater is launched, the
        // window is hidden and no step follows the update check.
        auto window = Start(Branding("Free"), 1);
        ASSERT_EQ(messages.shown.size(), 2u);
        EXPECT_EQ(launcher.startedWith.size(), 1u);
        EXPECT_FALSE(window->isVisible());
        QTest::qWait(100);
        EXPECT_EQ(Steps(), std::vector<std::string>{kAllSteps[1]});
    }
    messages.answers = {true, false};
    // The launcher keeps the first run's count, so still one launch means this run launched
    // nothing.
    auto window = Start(Branding("Free"), 4);
    EXPECT_EQ(launcher.startedWith.size(), 1u);
    EXPECT_TRUE(window->isVisible());
    const std::vector<std::string> steps = Steps();
    // Steps[0] is the first run's update check; this run's steps begin at index 1.
    EXPECT_EQ(std::vector<std::string>(steps.begin() + 1, steps.end()),
        std::vector<std::string>(kAllSteps.begin() + 1, kAllSteps.end()));
}

// A reseller who publishes his own updates names his folder in the branding: the start-up
// check asks it, not the built-in one.
TEST_F(Startup, TheUpdateCheckAsksTheResellersFolderWhenTheBrandingNamesOne)
{
    BrandingInfo branding = Branding("Free");
    branding.UpdateBaseURL = server.Url("/reseller/updates/");
    server.Answer("/reseller/updates/mainappupdate.inf", ServerAnswer::Text("[APPLICATION]\r\nVersion=2.01\r\n"));
    auto window = Start(branding, 3);
    const std::vector<std::string> steps = Steps();
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps[0], "GET /reseller/updates/mainappupdate.inf");
    // The built-in update path gets no request at all.
    EXPECT_TRUE(RequestsTo("/liveupdate/tallywick/mainappupdate.inf").empty());
}

TEST_F(Startup, TheBalloonHoldsTheTitleAsItsSecondLine)
{
    AnswerNews("getlastnews.php", ServerAnswer::Text("42^Autumn prices\xAFOK"));
    auto window = Start(Branding("Platinum"), kAllSteps.size());
    // The balloon's first line is fixed and the second is the news title.
    EXPECT_EQ(window->LMDMessageHint1->Text(), "You've Got A Message!\r\nAutumn prices");
    EXPECT_EQ(window->LMDMessageHint1->TipPoint(), NewsButtonCentre(*window));
    // The balloon does not write the news id.
    EXPECT_TRUE(writtenNewsIds.empty());
    // A Shift key press in the window hides the balloon.
    QTest::keyClick(window.get(), Qt::Key_Shift);
    EXPECT_FALSE(window->LMDMessageHint1->IsShowing());
}

TEST_F(Startup, NoCheckRunsWhileAWelcomePageIsOpen)
{
    welcomeText = "<p>Welcome to Counter Pro</p>";
    auto window = Open(Branding("Master"), true);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The wait gives the timer time to start the checks, had it been going to.
    QTest::qWait(400);
    EXPECT_EQ(server.RequestCount(), 0u);
    EXPECT_FALSE(window->Timer1->isActive());

    // Closing the welcome page starts the checks, and all seven steps then run in order.
    window->Welcome()->bsSkinButton1->click();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return server.RequestCount() >= kAllSteps.size() && window->Statistics().btnRevfreshSegments->isEnabled();
        },
        20000));
    EXPECT_EQ(Steps(), kAllSteps);
}
