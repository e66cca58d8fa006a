#pragma once

// The "Prepare Web Pages" command of the main window: asks the user's server for the include
// path, lets the user pick the folder in TfrmPrepare, and prepares every .php page there while
// the window's status bar shows how far it got. The list of pages is the window's: each run is
// given the one it fills.

#include "site/ServerSettings.h"
#include "ui/FolderChooser.h"

#include <functional>
#include <string>
#include <vector>

class QWidget;
class TfrmPrepare;
class TMessageBox;
class TStatusBar;

namespace net {
class HttpClient;
}

// What the preparation takes from the window it runs for.
struct PreparationContext {
    net::HttpClient& client;
    // The settings of the site, looked up when they are needed.
    std::function<const ServerSettings&()> settings;
    TMessageBox& messages;
    // The name of that site where the owner keeps more than one, so the run says whose include
    // line it puts in; empty (or unset) for a single site, whose texts stay as they always were.
    std::function<std::string()> siteName = {};
    FolderChooser folderChooser = {};
    std::string programDirectory;
    // Says what the run does and how far it got.
    TStatusBar& statusBar;
    // The window TfrmPrepare opens over.
    QWidget* parent = nullptr;
    // Lets pending window events be handled (repaint, input).
    std::function<void()> pump = {};
    // Called with true before the pages are touched and with false when the run ends, however
    // it ends, so the window can hold back every command that would start another request or
    // run meanwhile.
    std::function<void(bool hold)> holdCommands = {};
};

class TPagePreparation {
public:
    using Pump = std::function<void()>;
    using HoldCommands = std::function<void(bool hold)>;
    // Shows the window modally and gives its result (QDialog::Accepted for OK).
    using ShowModal = std::function<int(TfrmPrepare&)>;

    explicit TPagePreparation(PreparationContext context);

    // In place of exec(), for tests that play the user.
    void SetShowModal(ShowModal showModal) { showModal_ = std::move(showModal); }

    // The body of SiteUrl + "/showmainpath.php", or an empty text when the request failed.
    std::string GetIncludePath();
    // Appends the .php pages of the folder (and of its subfolders when asked) to `pageFiles`,
    // and deletes what killed page writes left in the same folders.
    void CollectPageFiles(const std::string& folder, bool subFolders, std::vector<std::string>& pageFiles);
    // The whole command, which empties `pageFiles` first and leaves the pages it prepared there.
    // A page that cannot be read or written throws std::runtime_error naming it: the pages
    // before it keep their change, the rest stay as they were.
    void Run(std::vector<std::string>& pageFiles);
    // What Run does once the user pressed Start: the walk, then every page with the status
    // bar following, then one message naming the pages that had to be left as they were.
    // Throws like Run.
    void PreparePages(const std::string& includePath, const std::string& folder, bool subFolders,
        std::vector<std::string>& pageFiles);

private:
    net::HttpClient& client_;
    std::function<const ServerSettings&()> settings_;
    std::function<std::string()> siteName_;
    TMessageBox& messages_;
    FolderChooser folderChooser_;
    std::string programDirectory_;
    QWidget* parent_;
    TStatusBar& statusBar_;
    Pump pump_;
    HoldCommands holdCommands_;
    ShowModal showModal_;
    bool running_ = false;
};
