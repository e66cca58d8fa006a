#pragma once

// The news commands and the update check on their own, against one loopback server that plays
// the news server (under "/news/") and the update server (under "/liveupdate/tallywick/"), so
// the order of every request shows in one record. The fixture plays the window they serve: its
// client, its balloon, a toolbar with the "Check News" button, and where LastNewsId is kept.

#include "branding/BrandingInfo.h"
#include "net/HttpClient.h"
#include "news/NewsCommands.h"
#include "news/UpdateCheck.h"
#include "support/FakeLauncher.h"
#include "support/MessageRecorder.h"
#include "support/RecordingServer.h"
#include "support/ResellerServersTest.h"
#include "support/TempDir.h"
#include "support/TestBranding.h"
#include "support/TestMain.h"
#include "ui/MessageBox.h"
#include "ui/MessageHint.h"

#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QDialog;

// Bytes for a test's name: quoted and escaped, cut after 60 of them.
std::string Shown(const std::string& bytes);

class NewsFixture : public ResellerServersTest {
protected:
    NewsFixture();

    // A branding of that tier whose news base URLs point at the test server.
    BrandingInfo Branding(const std::string& tier) const { return TestBranding(tier, NewsBase()); }

    // The commands as the window holds them, made at first use.
    TNewsCommands& News();
    // "Check News" with `branding` into `newsList`.
    void CheckNews() { News().btnNewsClick(branding, newsList); }
    // The update check of the program in `programDirectory`, made at first use.
    TUpdateCheck& Updates();

    TempDir folder;
    FakeLauncher launcher;
    std::string programDirectory; // the temporary folder unless a test changes it
    MessageRecorder messages;
    TMessageBox messageBox{messages.Responder()};
    net::HttpClient http;
    // The window: a toolbar at its top left holds the "Check News" button.
    QWidget window;
    QToolButton* btnNews;
    TMessageHint hint{&window};
    bool windowClosed = false; // the update check closed the window
    std::string storedNewsId; // where LastNewsId is kept
    std::vector<std::string> writtenNewsIds;
    std::function<int(QDialog&)> answerDialog;
    BrandingInfo branding;
    std::vector<std::string> newsList;

private:
    std::unique_ptr<TNewsCommands> news_;
    std::unique_ptr<TUpdateCheck> updates_;
};
