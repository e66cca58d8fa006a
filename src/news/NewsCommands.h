#pragma once

// The news commands of the main window: "Check News" with the news window, the start-up check
// for a news item newer than the one read last, and the balloon that tells of it at the
// "Check News" button. The branding and the news list stay the window's: each command is
// given the ones it works with.

#include "branding/BrandingInfo.h"
#include "net/HttpClient.h"

#include <functional>
#include <string>
#include <vector>

class QDialog;
class QWidget;
class TMessageBox;
class TMessageHint;

namespace platform {
class Launcher;
}

inline constexpr const char* kNoNewsText = "There's no news for this application!";
inline constexpr const char* kNewMessageText = "You've Got A Message!";

// What the news commands take from the window they serve.
struct NewsContext {
    net::HttpClient& http;
    TMessageBox& messages;
    // Where LastNewsId is kept. An empty read gives "" and an empty write stores nothing.
    std::function<std::string()> readLastNewsId = {};
    std::function<void(const std::string&)> writeLastNewsId = {};
    // The window's balloon, and the window whose client area holds the "Check News" button.
    TMessageHint& hint;
    QWidget* window;
    // Opens links clicked in a news item.
    platform::Launcher& launcher;
    // Shows the news window modally and gives its result; empty: QDialog::exec.
    std::function<int(QDialog&)> showModal = {};
    // The program's own version, which every news request says.
    std::string appVersion = {};
};

class TNewsCommands {
public:
    explicit TNewsCommands(NewsContext context);

    // "Check News": fills `newsList` with the items of the branding's product and shows them in
    // the news window, or says there is no news; a failed request says only why it failed.
    void btnNewsClick(const BrandingInfo& branding, std::vector<std::string>& newsList);
    // Asks for the newest item and, when its id is above LastNewsId, shows the balloon with
    // its title at `btnNews`. Shows no message box, whatever the outcome.
    void CheckForNewMessage(const BrandingInfo& branding, const QWidget& btnNews);
    // The text in the balloon, its pointer on the centre of the "Check News" button.
    void ShowMessageHint(const std::string& text, const QWidget& btnNews);

private:
    NewsContext context_;
};
