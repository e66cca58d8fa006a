#pragma once

// A branded main window as the program starts it, against one loopback server that plays the
// news server (under "/news/"), the update server (under "/liveupdate/tallywick/") and the
// user's counter server (under "/counter"), so the order of every request shows in one record.

#include "branding/BrandingInfo.h"
#include "shell/FMain.h"
#include "support/FakeLauncher.h"
#include "support/MessageRecorder.h"
#include "support/RecordingServer.h"
#include "support/ResellerServersTest.h"
#include "support/TempDir.h"
#include "support/TestBranding.h"
#include "support/TestMain.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QDialog;

class StartedWindow : public ResellerServersTest {
protected:
    StartedWindow();

    // A main window whose branding is `branding`; its start-up timer is stopped unless asked.
    std::unique_ptr<TfrmMain> Open(const BrandingInfo& branding, bool keepTimer = false);
    std::unique_ptr<TfrmMain> Open(bool keepTimer = false) { return Open(Branding("Master"), keepTimer); }
    // A branding of that tier whose news base URLs point at the test server.
    BrandingInfo Branding(const std::string& tier) const { return TestBranding(tier, NewsBase()); }

    TempDir folder;
    FakeLauncher launcher;
    std::string programDirectory; // the temporary folder unless a test changes it
    MessageRecorder messages;
    std::string storedNewsId; // what the branding file holds as LastNewsId
    std::vector<std::string> writtenNewsIds;
    std::function<int(QDialog&)> answerDialog;
    bool useBrandingFile = false; // LastNewsId and the branding from dbsettings.dat, not from the test
    std::string welcomeText; // a welcome page the window opens on
};
