#pragma once

// The owner's site watched while the program runs, on screen or in the tray: the watcher asks
// its counter after the start-up checks and then every few minutes, its notices go to the
// desktop (or the tray's balloon where the desktop has no notification service), and the tray
// icon's menu opens the window, checks now, mutes the site's notices and quits. Closing the
// window with watching on keeps the program in the tray where there is one.

#include "site/ServerSettings.h"
#include "watch/WatchSettings.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace net {
class HttpClient;
}
namespace watch {
class TDesktopNotices;
class TSiteWatcher;
struct Notice;
} // namespace watch

struct WatchingContext {
    net::HttpClient& http;
    QWidget& window; // its icon and title are the tray's
    std::string settingsDirectory; // watching.ini lives beside hsettings.dat
    std::function<const ServerSettings&()> settings;
    std::function<std::int64_t()> clock;
    // True when a watch request may start now (the client is free, no command waits for it).
    std::function<bool()> mayRequest;
    // True where the desktop offers a tray.
    std::function<bool()> trayAvailable;
    std::string busAddress; // the session bus; empty: the desktop's
    std::function<std::string()> applicationName; // the sender of the notices
    std::function<void()> showWindow;
    std::function<void()> quit;
    bool watch = true; // false: nothing is watched this run, whatever watching.ini says
};

class TWatching : public QObject {
    Q_OBJECT
public:
    explicit TWatching(WatchingContext context, QObject* parent = nullptr);
    ~TWatching() override;

    // The tray icon, where the desktop has a tray and watching is on; once the window wears
    // its branded icon and name.
    void ShowTrayIcon();
    // The first check and the ones every interval after it.
    void Start();
    // No request starts any more and the tray icon goes; for the end of the program.
    void Stop();
    // The site's address may have changed.
    void SitesChanged();
    // Asked when the window is closed: true when the program stays in the tray (the first
    // time, a notice says so), false when it should end.
    bool KeepRunningOnClose();

    bool Enabled() const { return settings_.enabled; }
    // Null without a tray.
    QSystemTrayIcon* Tray() const { return tray_; }
    QAction* actOpen() const { return open_; }
    QAction* actCheckNow() const { return checkNow_; }
    QAction* actMute() const { return mute_; }
    QAction* actQuit() const { return quit_; }
    watch::TSiteWatcher& Watcher() { return *watcher_; }

private:
    void ShowTray();
    void ShowInTray(const watch::Notice& notice);
    void SaveSiteEntry(const std::string& siteId, const watch::SiteEntry& entry);
    void SaveSettings();

    WatchingContext context_;
    watch::WatchSettings settings_;
    std::string watchedUrl_;
    std::unique_ptr<watch::TDesktopNotices> notices_;
    std::unique_ptr<watch::TSiteWatcher> watcher_;
    QSystemTrayIcon* tray_ = nullptr;
    std::unique_ptr<QMenu> menu_;
    QAction* open_ = nullptr;
    QAction* checkNow_ = nullptr;
    QAction* mute_ = nullptr;
    QAction* quit_ = nullptr;
};
