#pragma once

// A statistics panel on its own, against a loopback server whose answers each test sets per
// action, with the user's answers to message boxes recorded. The fixture plays the window the
// panel lives in: its client, its status bar, and holding the panel's commands back while the
// client runs a request.

#include "net/HttpClient.h"
#include "stats/StatisticsPanel.h"
#include "support/FakeLauncher.h"
#include "support/MessageRecorder.h"
#include "support/RecordingServer.h"
#include "support/TempDir.h"
#include "ui/LinkListView.h"
#include "ui/MessageBox.h"
#include "ui/StatusBar.h"

#include <QCoreApplication>
#include <QDialog>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

inline const char* kTwoPages = R"("17","/index.php","250"^"18","/contact.php","12"^OK)";
inline const char* kThreePages = R"("17","/a.php","1"^"18","/b.php","2"^"20","/c.php","3"^OK)";

class Statistics : public testing::Test {
protected:
    Statistics()
    {
        settings.siteUrl = server.Url();
        server.Answer("/actions.php", [this](const RecordedRequest& request) {
            const auto answer = answers.find(request.Field("action"));
            return answer == answers.end() ? ServerAnswer::Text("BAD ACTION") : answer->second;
        });
        panel = std::make_unique<TStatisticsPanel>(StatisticsContext{.http = http,
            .settings = [this]() -> const ServerSettings& { return settings; },
            .messages = messageBox,
            .statusBar = statusBar,
            .launcher = launcher,
            .chooseSaveFile =
                [this](QWidget*, const std::string&, const std::string& suggested) {
                    suggestedPaths.push_back(suggested);
                    return savePath;
                },
            .showModal = [this](QDialog& dialog) { return answerDialog ? answerDialog(dialog) : 0; },
            .clock = [] { return std::int64_t(1743417000); },
            .timeZone = "UTC",
            .processPendingEvents = [] { QCoreApplication::processEvents(); }});
        http.OnBusyChanged = [this](bool busy) { panel->SetCommandsEnabled(!busy); };
    }

    // The actions the server received, in order, each as its form fields.
    std::vector<FieldList> Posted() const
    {
        std::vector<FieldList> forms;
        for (const RecordedRequest& request : server.Requests())
            forms.push_back(request.Fields());
        return forms;
    }

    std::vector<std::string> Captions() const
    {
        std::vector<std::string> captions;
        for (int i = 0; i < panel->lvwPages->RowCount(); ++i)
            captions.emplace_back(panel->lvwPages->Cell(i, 0));
        return captions;
    }

    void LoadPages(const char* answer)
    {
        answers["3"] = ServerAnswer::Text(answer);
        ASSERT_TRUE(panel->RefreshPages());
    }

    int RowOf(const std::string& caption) const
    {
        for (int i = 0; i < panel->lvwPages->RowCount(); ++i)
            if (panel->lvwPages->Cell(i, 0) == caption)
                return i;
        return -1;
    }

    TempDir folder;
    RecordingServer server;
    FakeLauncher launcher;
    std::map<std::string, ServerAnswer> answers;
    MessageRecorder messages;
    TMessageBox messageBox{messages.Responder()};
    net::HttpClient http{[] { QCoreApplication::processEvents(); }};
    ServerSettings settings;
    TStatusBar statusBar;
    std::optional<std::string> savePath; // the save dialog's answer; nothing: Cancel
    std::vector<std::string> suggestedPaths;
    std::function<int(QDialog&)> answerDialog;
    std::unique_ptr<TStatisticsPanel> panel;
};
