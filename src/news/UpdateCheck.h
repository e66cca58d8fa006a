#pragma once

// The update check, owned by the main window: fetches mainappupdate.inf from the update
// directory into the program directory, asks the user about a newer version, and starts
// Updater.exe beside the program before the main window closes. Where no updater lies beside
// the program (every Linux copy), it offers the download page in the browser instead.

#include <functional>
#include <string>

class TMessageBox;

namespace net {
class HttpClient;
}
namespace platform {
class Launcher;
}

inline constexpr const char* kUpdateFileName = "mainappupdate.inf";
inline constexpr const char* kUpdaterFileName = "Updater.exe";
inline constexpr const char* kNoUpdateText = "There's no new updates for this application!";
// Before why the update file did not come, when the check was asked for: no server answered,
// or one answered without the file.
inline constexpr const char* kUpdateServerUnreachableText = "The update server could not be reached.";
inline constexpr const char* kUpdateCheckFailedText = "Could not check for updates.";

class TUpdateCheck {
public:
    TUpdateCheck(net::HttpClient& client, std::string programDirectory, std::string updateBaseUrl,
        std::string appVersion, TMessageBox& messages, platform::Launcher& launcher,
        std::function<void()> closeMainWindow);

    // A reseller's update folder (ending in "/") and download page, from his branding; an empty
    // one leaves the built-in folder, and the folder's own address as the download page.
    void UseResellerAddresses(const std::string& updateBaseUrl, const std::string& downloadPageUrl);

    // Silent only keeps the "no update" report back; the questions and the warning always show.
    void CheckForUpdate(bool Silent);

private:
    // Whether the file is in the program directory, and when not, what to tell the user. An
    // empty update address (no server) has nothing to tell: it is the no-update outcome.
    struct Download {
        bool ok = false;
        std::string failure;
    };
    Download DownloadUpdateFile(const std::string& localPath);
    // Without an updater the new version is fetched by hand: its page opens in the browser.
    void OfferDownloadPage(const std::string& version);

    net::HttpClient& client_;
    std::string programDirectory_;
    std::string builtInBaseUrl_;
    std::string updateBaseUrl_; // the one asked: the reseller's, else the built-in one
    std::string downloadPageUrl_;
    std::string appVersion_;
    TMessageBox& messages_;
    platform::Launcher& launcher_;
    std::function<void()> closeMainWindow_;
};
