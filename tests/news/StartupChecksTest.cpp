/*
 * Starts the main window as at program launch against the fixture's loopback server and checks the
 * start-up sequence: the news list, then the update file, then counter actions 1 and 3, in that
 * order. Start shows the window, waits until the expected number of requests is recorded and
 * btnRevfreshSegments is enabled again, and expects Timer1 stopped. Steps reduces each recorded
 * request to its method, its path and one distinguishing field, so whole sequences compare against
 * kAllSteps or a slice of it. Parameterised suites vary the news reply and the stored news id.
 */
#include "news/NewsCommands.h"
#include "news/NewsFixture.h"
#include "ui/LinkListView.h"
#include "ui/MessageHint.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// The answer to counter action 3: two quoted, comma-separated records split by '^'. It fills
// lvwPages with two rows.
const char* kTwoPages = R"("17","/index.php","250"^"18","/contact.php","12"^OK)";

// The full start-up order. Tests that skip a check compare a slice of it.
const std::vector<std::string> kAllSteps{"POST /news/getlastnews.php lastcode",
    "GET /liveupdate/tallywick/mainappupdate.inf", "POST /counter/actions.php 1", "POST /counter/actions.php 3"};

// The main window started as the program starts it, against the one loopback server.
class Startup : public BrandedWindow {
protected:
    Startup()
    {
        // The published version matches the running 2.01, so the update check offers nothing and
        // shows no message. Action 1 answers OK; any other action gets the two pages.
        PublishVersion("[APPLICATION]\r\nVersion=2.01\r\n");
        server.Answer("/counter/actions.php", [](const RecordedRequest& request) {
            return ServerAnswer::Text(FieldOf(request, "action") == "1" ? "OK" : kTwoPages);
        });
    }

    // Shows the window and waits until the checks have run and their last request is over.
    std::unique_ptr<TfrmMain> Start(const BrandingInfo& branding, std::size_t requests)
    {
        auto window = Open(branding, true);
        window->show();
        // Both conditions are awaited because the last request is recorded before its reply is
        // handled. The re-enabled button marks that handling as done. The wait is capped at 20 s.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return server.RequestCount() >= requests && window->btnRevfreshSegments->isEnabled(); }, 20000));
        // A stopped Timer1 means the checks will not run again by themselves.
        EXPECT_FALSE(window->Timer1->isActive());
        return window;
    }

    // Each request as its method and script and, for forms, the field that tells them apart.
    std::vector<std::string> Steps() const
    {
        std::vector<std::string> steps;
        for (const RecordedRequest& request : server.Requests()) {
            std::string step = request.method + " " + request.path;
            if (request.path == "/news/getlastnews.php")
                step += " " + FieldOf(request, "conttype");
            if (request.path == "/counter/actions.php")
                step += " " + FieldOf(request, "action");
            steps.push_back(step);
        }
        return steps;
    }

    static QPoint NewsButtonCentre(const TfrmMain& window)
    {
        const QRect button = window.btnNews->geometry();
        // This is the centre of btnNews in global coordinates, the point where the balloon's tip
        // is expected.
        return window.mapToGlobal(QPoint(button.left() + button.width() / 2, button.top() + button.height() / 2));
    }
};

struct NewsAnswerCase {
    const char* name;
    ServerAnswer answer;
};

// Gives gtest a readable name for each parameter in failure output.
void PrintTo(const NewsAnswerCase& value, std::ostream* out)
{
    *out << value.name;
}

class StartupWhateverTheNewsServerSays : public Startup, public testing::WithParamInterface<NewsAnswerCase> { };

} // namespace

// Whatever the news server answers, the other checks run in order. The window loads its pages and
// shows neither a message nor the balloon.
TEST_P(StartupWhateverTheNewsServerSays, RunsTheThreeChecksInOrder)
{
    AnswerNews("getlastnews.php", GetParam().answer);
    auto window = Start(Branding("Gold"), kAllSteps.size());
    EXPECT_EQ(Steps(), kAllSteps);
    EXPECT_EQ(server.Requests()[0].Fields(),
        (FieldList{{"memusername", "pub-7"}, {"prodcode", "TW-100"}, {"prodtype", "BG"}, {"conttype", "lastcode"},
            {"newstarget", "UA"}, {"appversion", "2.01"}, {"something", ""}}));
    EXPECT_EQ(window->lvwPages->RowCount(), 2);
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(window->LMDMessageHint1->IsShowing());
}

INSTANTIATE_TEST_SUITE_P(Answers, StartupWhateverTheNewsServerSays,
    testing::Values(NewsAnswerCase{"Reset", ServerAnswer::Reset()},
        NewsAnswerCase{"ErrorWord", ServerAnswer::Text("INVALIDUSER")},
        NewsAnswerCase{"ServerError", ServerAnswer::Text("42^News\xAFOK", 500)},
        NewsAnswerCase{"NotFound", ServerAnswer::Text("Not Found", 404)},
        NewsAnswerCase{"OkAlone", ServerAnswer::Text("OK")}),
    [](const auto& info) { return std::string(info.param.name); });

// Under Free there is no news request, so only the last three steps are expected.
TEST_F(Startup, WithoutANewsTierTheUpdateAndServerChecksStillRun)
{
    auto window = Start(Branding("Free"), 3);
    EXPECT_EQ(Steps(), std::vector<std::string>(kAllSteps.begin() + 1, kAllSteps.end()));
}

TEST_F(Startup, AFailedServerCheckLoadsNoPages)
{
    // When action 1 answers BAD, action 3 is never sent. The extra 100 ms gives a late request
    // time to be recorded.
    server.Answer("/counter/actions.php", ServerAnswer::Text("BAD"));
    auto window = Start(Branding("Free"), 2);
    QTest::qWait(100);
    EXPECT_EQ(Steps(), std::vector<std::string>(kAllSteps.begin() + 1, kAllSteps.end() - 1));
    EXPECT_TRUE(messages.empty());
}

TEST_F(Startup, AProgramDirectoryWithoutWriteAccessGoesOnToTheServerCheck)
{
    // A directory that does not exist keeps the update file from being written. The update request
    // is not even sent, and the steps start at action 1 with no error or message.
    programDirectory = folder.File("not-there");
    UnexpectedErrorsSeen().clear();
    auto window = Start(Branding("Free"), 2);
    EXPECT_EQ(Steps(), std::vector<std::string>(kAllSteps.begin() + 2, kAllSteps.end()));
    EXPECT_TRUE(UnexpectedErrorsSeen().empty());
    EXPECT_TRUE(messages.empty());
}

TEST_F(Startup, TheCommandsAreHeldBackWhileAStartupRequestRuns)
{
    // The news reply is held for 500 ms, so there is a window in which exactly one request is
    // recorded.
    AnswerNews("getlastnews.php", ServerAnswer::Text("OK").After(std::chrono::milliseconds(500)));
    bool sawNewsRequestRunning = false;
    bool commandsHeldBack = true;
    std::unique_ptr<TfrmMain> window;
    QTimer watch;
    watch.setInterval(20);
    // Every 20 ms while only the news request is recorded, all four commands must be disabled.
    // commandsHeldBack starts true and is ANDed, so a single enabled sighting keeps it false.
    // sawNewsRequestRunning proves the sampling actually happened.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (server.RequestCount() != 1 || !window)
            return;
        sawNewsRequestRunning = true;
        for (QWidget* command : std::initializer_list<QWidget*>{
                 window->btnNews, window->bsSkinSpeedButton1, window->btnRevfreshSegments, window->btnSimple})
            commandsHeldBack = commandsHeldBack && !command->isEnabled();
    });
    watch.start();
    window = Open(Branding("Master"), true);
    window->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.RequestCount() >= 4 && window->btnNews->isEnabled(); }, 20000));
    watch.stop();
    EXPECT_TRUE(sawNewsRequestRunning);
    EXPECT_TRUE(commandsHeldBack);
}

TEST_F(Startup, RunsOnceEvenWhenTheTimerOrTheWelcomeButtonComesAgain)
{
    auto window = Start(Branding("Master"), kAllSteps.size());
    // After the checks have finished, the timer handler and the welcome button both run again.
    // Timer1 restarts, but no request may follow.
    window->Timer1Timer();
    window->WelcomeText = "<p>Welcome</p>";
    window->bsSkinButton1Click();
    EXPECT_TRUE(window->Timer1->isActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->Timer1->isActive(); }, 5000));
    QTest::qWait(100);
    EXPECT_EQ(Steps(), kAllSteps);
}

// The updater must replace the program's files: once the window has closed for it, no check
// may keep the program alive waiting for a server.
TEST_F(Startup, AnAcceptedUpdateEndsTheChecksAndADeclinedOneGoesOn)
{
    // Version 2.5 is above the running 2.01. The first block accepts both questions, so the window
    // hides and only the update request is made.
    PublishVersion("[APPLICATION]\r\nVersion=2.5\r\n");
    WriteWholeFile(folder.File("Updater.exe"), "#!/bin/sh\n");
    {
        auto window = Start(Branding("Free"), 1);
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(launcher.startedWith.size(), 1u);
        EXPECT_FALSE(window->isVisible());
        QTest::qWait(100);
        EXPECT_EQ(Steps(), std::vector<std::string>{kAllSteps[1]});
    }
    // The second run declines at the second question, and the checks go on. Start waits for four
    // requests in total: the first block's one plus three here. The first step is skipped because
    // it is the first block's, and the launch count still holds only that first start.
    answers = {true, false};
    auto window = Start(Branding("Free"), 4);
    EXPECT_EQ(launcher.startedWith.size(), 1u);
    EXPECT_TRUE(window->isVisible());
    const std::vector<std::string> steps = Steps();
    EXPECT_EQ(std::vector<std::string>(steps.begin() + 1, steps.end()),
        std::vector<std::string>(kAllSteps.begin() + 1, kAllSteps.end()));
}

namespace {

struct BalloonCase {
    const char* name;
    std::string reply;
    std::string stored;
    bool shown;
};

void PrintTo(const BalloonCase& value, std::ostream* out)
{
    *out << Shown(value.reply) << " after " << Shown(value.stored);
}

class StartupBalloon : public Startup, public testing::WithParamInterface<BalloonCase> { };

} // namespace

// The balloon shows only for a list id above the stored one. Start-up never writes the stored id.
TEST_P(StartupBalloon, ShowsOnlyForAnIdAboveTheOneReadLast)
{
    AnswerNews("getlastnews.php", ServerAnswer::Text(GetParam().reply));
    storedNewsId = GetParam().stored;
    auto window = Start(Branding("Master"), kAllSteps.size());
    EXPECT_EQ(window->LMDMessageHint1->IsShowing(), GetParam().shown);
    if (GetParam().shown) {
        // 23 characters cover the 21 of the heading plus CR and LF.
        EXPECT_EQ(window->LMDMessageHint1->Text().left(23), "You've Got A Message!\r\n");
        EXPECT_EQ(window->LMDMessageHint1->TipPoint(), NewsButtonCentre(*window));
    }
    EXPECT_TRUE(writtenNewsIds.empty());
    EXPECT_EQ(storedNewsId, GetParam().stored);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Steps(), kAllSteps);
}

// The cases pin the rule. Id 5 shows with nothing stored or with 4 stored, but not with 5 or 12
// stored. OK alone shows only when -1 is stored. A non-numeric stored id counts as nothing. A
// non-numeric id, or one beyond 32 bits, shows nothing.
INSTANTIATE_TEST_SUITE_P(Ids, StartupBalloon,
    testing::Values(BalloonCase{"NothingStored", "5^Hello\xAFOK", "", true},
        BalloonCase{"SameId", "5^Hello\xAFOK", "5", false}, BalloonCase{"OneAbove", "5^Hello\xAFOK", "4", true},
        BalloonCase{"BelowStored", "5^Hello\xAFOK", "12", false}, BalloonCase{"OkAlone", "OK", "", false},
        BalloonCase{"OkAloneNegativeStored", "OK", "-1", true},
        BalloonCase{"StoredNotANumber", "6^T\xAFOK", "six", true},
        BalloonCase{"IdNotANumber", "six^T\xAFOK", "", false},
        BalloonCase{"IdBeyond32Bits", "99999999999^T\xAFOK", "5", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Startup, TheBalloonHoldsTheTitleAsItsSecondLine)
{
    AnswerNews("getlastnews.php", ServerAnswer::Text("42^Autumn prices\xAFOK"));
    auto window = Start(Branding("Platinum"), kAllSteps.size());
    EXPECT_EQ(window->LMDMessageHint1->Text(), "You've Got A Message!\r\nAutumn prices");
    // A Shift key press on the window hides the balloon.
    QTest::keyClick(window.get(), Qt::Key_Shift);
    EXPECT_FALSE(window->LMDMessageHint1->IsShowing());
}

TEST_F(Startup, NoCheckRunsWhileAWelcomePageIsOpen)
{
    // A welcome text holds the checks back. For 400 ms nothing is requested and Timer1 does not
    // run, until bsSkinButton1 is clicked.
    welcomeText = "<p>Welcome to Counter Pro</p>";
    auto window = Open(Branding("Master"), true);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTest::qWait(400);
    EXPECT_EQ(server.RequestCount(), 0u);
    EXPECT_FALSE(window->Timer1->isActive());

    window->bsSkinButton1->click();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return server.RequestCount() >= kAllSteps.size() && window->btnRevfreshSegments->isEnabled(); }, 20000));
    EXPECT_EQ(Steps(), kAllSteps);
}
