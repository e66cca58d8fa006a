// The program's news commands and update check against a reseller's real services: what the
// user meets when the news service has an outage and comes back, which item counts as read,
// and an update the reseller publishes in his own folder, met by a copy without an updater.

#include "server/NewsSite.h"

#include "news/FNews.h"
#include "news/NewsCommands.h"
#include "news/UpdateCheck.h"
#include "support/FakeLauncher.h"
#include "support/MessageRecorder.h"
#include "support/TempDir.h"
#include "ui/MessageHint.h"

#include <QCoreApplication>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>

namespace {

// The News button of a Master copy of the product, with LastNewsId kept in `storedNewsId`.
class ResellerProgram : public NewsServiceTest {
protected:
    void SetUp() override
    {
        NewsServiceTest::SetUp();
        if (!stack)
            return;
        branding.ApplicationName = "Counter Pro";
        branding.BranderCode = kNewsProduct;
        branding.BranderType = "Master";
        branding.MasterNewsBaseURL = stack->NewsUrl();
        branding.MasterPublID = kNewsPublisher;
        window.resize(832, 553);
        btnNews = new QToolButton(&window);
        btnNews->setGeometry(690, 4, 41, 34);
        commands = std::make_unique<TNewsCommands>(NewsContext{.http = http,
            .messages = messageBox,
            .readLastNewsId = [this] { return storedNewsId; },
            .writeLastNewsId = [this](const std::string& id) { storedNewsId = id; },
            .hint = hint,
            .window = &window,
            .launcher = launcher,
            .showModal =
                [this](QDialog& dialog) {
                    auto& news = dynamic_cast<TfrmNews&>(dialog);
                    news.show();
                    ++windowsOpened;
                    if (inWindow)
                        inWindow(news);
                    return 1;
                },
            .appVersion = "2.01"});
    }

    void PressNews()
    {
        std::vector<std::string> list;
        commands->btnNewsClick(branding, list);
    }

    static void Click(TfrmNews& news, int row)
    {
        QTest::mouseClick(news.lvwItems->viewport(), Qt::LeftButton, {}, news.lvwItems->RowRect(row).center());
    }

    BrandingInfo branding;
    net::HttpClient http{[] { QCoreApplication::processEvents(); }};
    MessageRecorder messages;
    TMessageBox messageBox{messages.Responder()};
    FakeLauncher launcher;
    QWidget window;
    QToolButton* btnNews = nullptr;
    TMessageHint hint{&window};
    std::unique_ptr<TNewsCommands> commands;
    std::string storedNewsId;
    int windowsOpened = 0;
    std::function<void(TfrmNews&)> inWindow;
};

} // namespace

// During the outage a press says only what failed: a "no news" box after the warning stayed on
// screen and read as the answer to the next press, once the service was back.
TEST_P(ResellerProgram, APressDuringAnOutageSaysOnlyWhatFailedAndTheNextOneAsksAgain)
{
    AddItem("Welcome", "<p>Hello</p>");
    stack->StopDatabase();
    PressNews();
    stack->StartDatabase();
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"There is a trouble in the settings file on the news site."});
    EXPECT_EQ(windowsOpened, 0);

    messages.shown.clear();
    PressNews();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(windowsOpened, 1);
}

// Read out of order, the newest item read stays the one read: the next start announces
// nothing, and the window marks as new only what lies above it.
TEST_P(ResellerProgram, ItemsReadOutOfOrderLeaveTheNewestAsRead)
{
    const std::string first = AddItem("Holiday hours", "<p>One</p>");
    const std::string second = AddItem("Autumn prices", "<p>Two</p>");
    const std::string third = AddItem("Version 2.5", "<p>Three</p>");
    storedNewsId = first;
    window.show();

    inWindow = [](TfrmNews& news) {
        ASSERT_EQ(news.lvwItems->RowCount(), 3);
        EXPECT_EQ(news.lvwItems->SelectedRow(), 0);
        EXPECT_EQ(news.prfEditorNews->toPlainText(), "Three");
        const auto* model = news.lvwItems->model();
        EXPECT_EQ(model->index(0, 1).data().toString(), "2024-05-01 (new)");
        EXPECT_EQ(model->index(1, 1).data().toString(), "2024-05-01 (new)");
        EXPECT_EQ(model->index(2, 1).data().toString(), "2024-05-01");
        Click(news, 1);
        EXPECT_EQ(news.prfEditorNews->toPlainText(), "Two");
        Click(news, 2);
        EXPECT_EQ(news.prfEditorNews->toPlainText(), "One");
    };
    PressNews();
    EXPECT_EQ(storedNewsId, third);
    EXPECT_TRUE(messages.shown.empty());

    commands->CheckForNewMessage(branding, *btnNews);
    EXPECT_FALSE(hint.IsShowing());
    AddItem("Winter sale", "<p>Four</p>");
    commands->CheckForNewMessage(branding, *btnNews);
    EXPECT_TRUE(hint.IsShowing());
    EXPECT_EQ(hint.Text(), "You've Got A Message!\r\nWinter sale");
}

// The reseller's folder on his web server holds the update file; the copy has no Updater.exe
// beside it (every Linux copy), where an accepted update used to end in "The updater module is
// missing": the question offers the download page, and the program stays.
TEST_P(ResellerProgram, AnUpdateInTheResellersFolderOffersItsDownloadPageWithoutAnUpdater)
{
    std::filesystem::create_directories(stack->Folder() + "/site/updates");
    WriteWholeFile(stack->Folder() + "/site/updates/mainappupdate.inf", "[APPLICATION]\r\nVersion=2.5\r\n");
    TempDir programFolder;
    bool closed = false;
    TUpdateCheck updates(http, programFolder.Path().string(), "http://127.0.0.1:9/liveupdate/tallywick/", "2.01",
        messageBox, launcher, [&] { closed = true; });
    updates.UseResellerAddresses(stack->PageUrl("/updates/"), "");
    updates.CheckForUpdate(true);

    EXPECT_EQ(messages.Texts(),
        std::vector<std::string>{"There is a new update: (version 2.5) available for your application!. Do you want "
                                 "to open its download page in your browser now?"});
    ASSERT_EQ(launcher.started.size(), 1u);
    EXPECT_EQ(launcher.started[0].second, stack->PageUrl("/updates/"));
    EXPECT_FALSE(closed);
    EXPECT_EQ(ReadWholeFile(programFolder.File("mainappupdate.inf")), "[APPLICATION]\r\nVersion=2.5\r\n");
}

INSTANTIATE_TEST_SUITE_P(Sqlite, ResellerProgram, testing::Values(Backend::Sqlite), BackendName);
INSTANTIATE_TEST_SUITE_P(MariaDb, ResellerProgram, testing::Values(Backend::MariaDb), BackendName);
