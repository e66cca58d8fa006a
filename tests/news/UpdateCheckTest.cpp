/*
 * Checks TUpdateCheck. It downloads the update file into the program directory, compares its
 * Version entry with the running 2.01, and asks through the fixture's message box. Answers queued
 * in messages.answers drive the two questions; accepting both starts Updater.exe through the
 * launcher with the update base, the version and "A", then closes the window. Without Updater.exe,
 * it offers the download page in the browser instead. A failed download warns only on a check that
 * is not silent, and it leaves no update file behind.
 */
#include "news/UpdateCheck.h"
#include "news/NewsFixture.h"

#include <QTest>
#include <QToolButton>
#include <gmock/gmock.h>

#include <filesystem>

namespace {

// Its 2.05 is above the running 2.01, so any check that reads it asks the first question.
const char* kUpdateFile = "[APPLICATION]\r\nName=Counter Pro\r\nVersion=2.05\r\n";

std::string Question(const std::string& version)
{
    return "There is a new update: (version " + version
        + ") available for your application!. Do you want download this update now?";
}

const Message kFirstQuestion{Question("2.05"), MessageKind::Information, MessageButtons::OkCancel};
const Message kSecondQuestion{
    "To update your software the application will close to\n\rreplace some files. Do you want to update now?",
    MessageKind::Information, MessageButtons::OkCancel};
const Message kNoUpdate{kNoUpdateText, MessageKind::Information, MessageButtons::Ok};

// Where no updater lies beside the program.
Message DownloadPageQuestion(const std::string& version)
{
    return {"There is a new update: (version " + version
            + ") available for your application!. Do you want to open its download page in your browser now?",
        MessageKind::Information, MessageButtons::OkCancel};
}

// A Windows copy: Updater.exe lies beside the program unless a test takes it away.
class UpdateCheck : public NewsFixture {
protected:
    // Every test starts with an updater beside the program, so accepting takes the launch path
    // unless RemoveUpdater runs first.
    UpdateCheck() { WriteWholeFile(folder.File("Updater.exe"), "#!/bin/sh\n"); }
    void RemoveUpdater() { std::filesystem::remove(folder.File("Updater.exe")); }
};

// Every byte of the literal, NUL bytes included.
template <std::size_t size> std::string Bytes(const char (&text)[size])
{
    // Subtracting one drops only the literal's terminating NUL. The embedded NUL bytes stay, where
    // a const char* constructor would stop at the first.
    return std::string(text, size - 1);
}

struct PublishedCase {
    const char* name;
    std::string fileText;
    std::string versionShown; // empty: no update
};

void PrintTo(const PublishedCase& value, std::ostream* out)
{
    *out << Shown(value.fileText);
}

class PublishedFile : public UpdateCheck, public testing::WithParamInterface<PublishedCase> { };

} // namespace

TEST_P(PublishedFile, AsksOnlyAboutAHigherVersionAndShowsItAsWritten)
{
    // Only one answer, a decline, is queued, so at most the first question appears.
    PublishVersion(GetParam().fileText);
    messages.answers = {false};
    Updates().CheckForUpdate(false);

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/liveupdate/tallywick/mainappupdate.inf");
    // The downloaded file must be saved byte for byte, even when it is unreadable.
    EXPECT_EQ(ReadWholeFile(folder.File("mainappupdate.inf")), GetParam().fileText);
    if (GetParam().versionShown.empty())
        EXPECT_EQ(messages.shown, std::vector<Message>{kNoUpdate});
    else
        EXPECT_EQ(messages.shown,
            (std::vector<Message>{
                {Question(GetParam().versionShown), MessageKind::Information, MessageButtons::OkCancel}}));
}

// Ten pins a numeric comparison: as text, "10" sorts before "2.01". Blanks shows that the section
// and key match in lower case with spaces around them, and that the version is shown trimmed. A
// decimal comma, an empty value, a missing section, or a 500-digit value gives no update.
INSTANTIATE_TEST_SUITE_P(Versions, PublishedFile,
    testing::Values(PublishedCase{"Same", "[APPLICATION]\r\nVersion=2.01\r\n", ""},
        PublishedCase{"PointOne", "[APPLICATION]\r\nVersion=2.1\r\n", "2.1"},
        PublishedCase{"PointZeroTwo", "[APPLICATION]\nVersion=2.02\n", "2.02"},
        PublishedCase{"Ten", "[APPLICATION]\r\nName=x\r\nVersion=10\r\n", "10"},
        PublishedCase{"Older", "[APPLICATION]\r\nVersion=1.99\r\n", ""},
        PublishedCase{"Empty", "[APPLICATION]\r\nVersion=\r\n", ""},
        PublishedCase{"Absent", "[APPLICATION]\r\nName=Counter Pro\r\n", ""},
        PublishedCase{"DecimalComma", "[APPLICATION]\r\nVersion=2,05\r\n", ""},
        PublishedCase{"NoSection", "Version=9\r\n", ""},
        PublishedCase{"Blanks", "[application]\r\n version = 3.0 \r\n", "3.0"},
        PublishedCase{"LongVersion", "[APPLICATION]\r\nVersion=" + std::string(500, '7') + "\r\n", ""},
        PublishedCase{"Binary", Bytes("\0\xFF\x01[APPLICATION\0\r\n\x80Version=5"), ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A check that could not ask is no "no update": the button says why, the start-up check
// stays silent, and no older file is left to be read as the answer.
TEST_F(UpdateCheck, ADownloadThatFailsSaysWhyUnlessSilentAndLeavesNoFile)
{
    // A server is started and destroyed inside the block, which leaves a port with nothing
    // listening for the Refused case.
    int closedPort = 0;
    {
        RecordingServer gone;
        closedPort = gone.Port();
    }
    const std::string fileUrl = server.Url("/liveupdate/tallywick/mainappupdate.inf");
    struct Case {
        const char* name;
        std::string base; // empty: the fixture's server, answering `answer`
        ServerAnswer answer;
        std::string said;
    };
    for (const Case& c :
        {Case{"Refused", "http://127.0.0.1:" + std::to_string(closedPort) + "/liveupdate/", ServerAnswer::Text(""),
             "The update server could not be reached. Nothing answers at 127.0.0.1:" + std::to_string(closedPort)
                 + " (connection refused)."},
            Case{"NotFound", "", ServerAnswer::Text(kUpdateFile, 404),
                "Could not check for updates. The update information was not found at " + fileUrl + " (404)."},
            Case{"Reset", "", ServerAnswer::Reset(), "Could not check for updates. The connection to 127.0.0.1:"}}) {
        // A stale file offering version 9 is written each pass. Each failed check must delete it,
        // so it is never read as the answer.
        WriteWholeFile(folder.File("mainappupdate.inf"), "[APPLICATION]\r\nVersion=9\r\n");
        server.Answer("/liveupdate/tallywick/mainappupdate.inf", c.answer);
        messages.shown.clear();
        // Each case builds its own TUpdateCheck so it can point at its own base. The silent check
        // must show nothing; the one that follows shows exactly one warning.
        TUpdateCheck check(
            http, programDirectory, c.base.empty() ? UpdateBase() : c.base, "2.01", messageBox, launcher, [] {});
        check.CheckForUpdate(true);
        EXPECT_TRUE(messages.shown.empty()) << c.name;
        check.CheckForUpdate(false);
        ASSERT_EQ(messages.shown.size(), 1u) << c.name;
        EXPECT_THAT(messages.shown[0].text, testing::StartsWith(c.said)) << c.name;
        EXPECT_EQ(messages.shown[0].kind, MessageKind::Warning) << c.name;
        EXPECT_FALSE(std::filesystem::exists(folder.File("mainappupdate.inf"))) << c.name;
    }
}

TEST_F(UpdateCheck, AProgramDirectoryWithoutWriteAccessSaysSoAndAsksNothing)
{
    PublishVersion(kUpdateFile);
    programDirectory = folder.File("not-there");
    UnexpectedErrorsSeen().clear();
    // The file cannot be created, so no request is made. Only the check that is not silent says
    // why.
    Updates().CheckForUpdate(true);
    EXPECT_TRUE(messages.shown.empty());
    Updates().CheckForUpdate(false);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_THAT(messages.shown[0].text, testing::StartsWith("Could not check for updates. Cannot create file"));
    EXPECT_TRUE(UnexpectedErrorsSeen().empty());
    EXPECT_EQ(server.RequestCount(), 0u);
}

// A silent check hides only "no update". A real update still asks.
TEST_F(UpdateCheck, SilentShowsNothingWhenThereIsNoUpdateButStillAsks)
{
    PublishVersion("[APPLICATION]\r\nVersion=2.01\r\n");
    Updates().CheckForUpdate(true);
    EXPECT_TRUE(messages.shown.empty());
    PublishVersion(kUpdateFile);
    messages.answers = {false};
    Updates().CheckForUpdate(true);
    EXPECT_EQ(messages.shown, std::vector<Message>{kFirstQuestion});
}

TEST_F(UpdateCheck, CancelAtEitherQuestionStartsNothing)
{
    PublishVersion(kUpdateFile);
    window.show();

    // Declining the first question ends the check. Accepting it and declining the second shows
    // both questions. Neither path launches anything or closes the window.
    messages.answers = {false};
    Updates().CheckForUpdate(false);
    EXPECT_EQ(messages.shown, std::vector<Message>{kFirstQuestion});

    messages.shown.clear();
    messages.answers = {true, false};
    Updates().CheckForUpdate(false);
    EXPECT_EQ(messages.shown, (std::vector<Message>{kFirstQuestion, kSecondQuestion}));

    EXPECT_TRUE(launcher.startedWith.empty());
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(windowClosed);
}

TEST_F(UpdateCheck, AcceptingStartsTheUpdaterWithThreeArgumentsAndCloses)
{
    PublishVersion(kUpdateFile);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // No answers are queued, and both questions are shown and accepted here.
    Updates().CheckForUpdate(false);

    EXPECT_EQ(messages.shown, (std::vector<Message>{kFirstQuestion, kSecondQuestion}));
    ASSERT_EQ(launcher.startedWith.size(), 1u);
    EXPECT_EQ(launcher.startedWith[0].first, folder.File("Updater.exe"));
    EXPECT_EQ(launcher.startedWith[0].second, (std::vector<std::string>{UpdateBase(), "2.01", "A"}));
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(windowClosed);
}

TEST_F(UpdateCheck, ATenMegabyteFileIsReadToTheEnd)
{
    // 10 MiB of padding sits before the section. The version after it must still be found, and the
    // stored file must match the published size.
    const std::string published = std::string(10 << 20, 'x') + "\r\n[APPLICATION]\r\nVersion=2.5\r\n";
    PublishVersion(published);
    messages.answers = {false};
    Updates().CheckForUpdate(false);
    EXPECT_EQ(
        messages.shown, (std::vector<Message>{{Question("2.5"), MessageKind::Information, MessageButtons::OkCancel}}));
    EXPECT_EQ(std::filesystem::file_size(folder.File("mainappupdate.inf")), published.size());
}

// A reseller's branding names his own update folder: the check and the updater use it.
TEST_F(UpdateCheck, AResellersUpdateFolderIsAskedInPlaceOfTheBuiltInOne)
{
    const std::string resellerFolder = server.Url("/reseller/updates/");
    server.Answer("/reseller/updates/mainappupdate.inf", ServerAnswer::Text(kUpdateFile));
    // The reseller folder replaces the built-in one for the download and for the updater's first
    // argument. Empty keys bring back the built-in folder.
    Updates().UseResellerAddresses(resellerFolder, "");
    Updates().CheckForUpdate(false);

    EXPECT_EQ(messages.shown, (std::vector<Message>{kFirstQuestion, kSecondQuestion}));
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(server.Requests()[0].path, "/reseller/updates/mainappupdate.inf");
    ASSERT_EQ(launcher.startedWith.size(), 1u);
    EXPECT_EQ(launcher.startedWith[0].second, (std::vector<std::string>{resellerFolder, "2.01", "A"}));

    // Without the key, the built-in folder as before.
    Updates().UseResellerAddresses("", "");
    messages.answers = {false};
    PublishVersion(kUpdateFile);
    Updates().CheckForUpdate(false);
    EXPECT_EQ(server.Requests().back().path, "/liveupdate/tallywick/mainappupdate.inf");
}

// Without Updater.exe beside the program (every Linux copy) an accepted update used to end in
// "The updater module is missing": now the question offers the download page, and the
// program stays open.
TEST_F(UpdateCheck, WithoutAnUpdaterTheQuestionOffersTheDownloadPageAndTheProgramStays)
{
    struct Case {
        const char* name;
        std::string downloadPage; // the branding key; empty: none
        std::string opened; // what the browser gets
    };
    // A download page from the branding is opened as given. Without one, the update folder itself
    // is opened.
    const std::vector<Case> cases{
        {"the reseller's page", "https://reseller.example/download.html", "https://reseller.example/download.html"},
        {"no page: the update folder", "", UpdateBase()},
    };
    PublishVersion(kUpdateFile);
    RemoveUpdater();
    window.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        launcher.started.clear();
        launcher.startedWith.clear();
        messages.shown.clear();
        Updates().UseResellerAddresses("", c.downloadPage);
        Updates().CheckForUpdate(true);
        EXPECT_EQ(messages.shown, std::vector<Message>{DownloadPageQuestion("2.05")});
        ASSERT_EQ(launcher.started.size(), 1u);
        EXPECT_EQ(launcher.started[0], (std::pair<std::string, std::string>{launcher.browser, c.opened}));
        EXPECT_TRUE(window.isVisible());
        EXPECT_FALSE(windowClosed);
    }

    // Declined: nothing opens. Without a browser the page's address is shown.
    launcher.started.clear();
    messages.shown.clear();
    // The one queued decline is used by the first check. The next check is accepted with no
    // browser, so the shown messages are two questions and then the warning carrying the address.
    messages.answers = {false};
    Updates().CheckForUpdate(false);
    EXPECT_TRUE(launcher.started.empty());
    launcher.browser.clear();
    Updates().CheckForUpdate(false);
    ASSERT_EQ(messages.shown.size(), 3u);
    EXPECT_EQ(messages.shown[2],
        (Message{"No web browser could be started. The new version is on this page:\n" + UpdateBase(),
            MessageKind::Warning, MessageButtons::Ok}));
    EXPECT_FALSE(windowClosed);
}
