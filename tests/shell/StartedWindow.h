#pragma once

// A branded main window as the program starts it, against one loopback server that plays the
// news server (under "/news/"), the update server (under "/liveupdate/tallywick/") and the
// user's counter server (under "/counter"), so the order of every request shows in one record.

#include "branding/BrandingInfo.h"
#include "shell/FMain.h"
#include "support/FakeLauncher.h"
#include "support/MessageRecorder.h"
#include "support/RecordingServer.h"
#include "support/TempDir.h"
#include "support/TestMain.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QDialog;

inline constexpr const char* kPublisherId = "pub-7";
inline constexpr const char* kProductCode = "TW-100";

// The value of a form field, "" when the request has none.
std::string FieldOf(const RecordedRequest& request, const std::string& name);

class StartedWindow : public testing::Test {
protected:
    StartedWindow();

    // A main window whose branding is `branding`; its start-up timer is stopped unless asked.
    std::unique_ptr<TfrmMain> Open(const BrandingInfo& branding, bool keepTimer = false);
    std::unique_ptr<TfrmMain> Open(bool keepTimer = false) { return Open(Branding("Master"), keepTimer); }
    // A branding of that tier whose news base URLs point at the test server.
    BrandingInfo Branding(const std::string& tier) const;

    std::string NewsBase() const { return server.Url("/news"); }
    std::string UpdateBase() const { return server.Url("/liveupdate/tallywick/"); }
    void AnswerNews(const std::string& script, ServerAnswer answer) { server.Answer("/news/" + script, answer); }
    void PublishVersion(const std::string& fileText)
    {
        server.Answer("/liveupdate/tallywick/mainappupdate.inf", ServerAnswer::Text(fileText));
    }
    std::vector<RecordedRequest> RequestsTo(const std::string& path) const;

    TempDir folder;
    RecordingServer server;
    FakeLauncher launcher;
    std::string programDirectory; // the temporary folder unless a test changes it
    MessageRecorder messages;
    std::string storedNewsId; // what the branding file holds as LastNewsId
    std::vector<std::string> writtenNewsIds;
    std::function<int(QDialog&)> answerDialog;
    bool useBrandingFile = false; // LastNewsId and the branding from dbsettings.dat, not from the test
    std::string welcomeText; // a welcome page the window opens on
};
