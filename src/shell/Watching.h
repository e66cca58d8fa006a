#pragma once

// The owner's sites watched while the program runs, on screen or in the tray: the watcher asks
// each site's counter after the start-up checks and then every few minutes, its notices name
// the site and go to the desktop (or the tray's balloon where the desktop has no notification
// service), a click on one opens that site, and the tray icon's menu opens the window, checks
// now, mutes every site's notices and quits. Closing the window with watching on keeps the
// program in the tray where there is one.

#include "site/SiteStore.h"
#include "watch/WatchSettings.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>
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
    std::function<const std::vector<StoredSite>&()> sites;
    std::function<std::int64_t()> clock;
    // True when a watch request may start now (the client is free, no command waits for it).
    std::function<bool()> mayRequest;
    // True where the desktop offers a tray.
    std::function<bool()> trayAvailable;
    std::string busAddress; // the session bus; empty: the desktop's
    std::function<std::string()> applicationName; // the sender of the notices
    std::function<void()> showWindow;
    // Shows the window on this site (a notice of it was clicked).
    std::function<void(const std::string& siteId)> openSite;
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
    // A site was added, removed, renamed or its address changed.
    void SitesChanged();

    // How the sites are watched, as watching.ini holds it.
    const watch::WatchSettings& Settings() const { return settings_; }
    // Applies new values at once (on or off, interval, thresholds) and keeps them in
    // watching.ini: an empty text, or what could not be written.
    std::string ChangeSettings(const watch::WatchSettings& settings);
    bool SiteMuted(const std::string& siteId) const;
    // Mutes or unmutes one site's notices and keeps that.
    void SetSiteMuted(const std::string& siteId, bool muted);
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
    const watch::TDesktopNotices& Notices() const { return *notices_; }

private:
    void ShowTray();
    void ShowInTray(const watch::Notice& notice);
    void SaveSiteEntry(const std::string& siteId, const watch::SiteEntry& entry);
    std::string SaveSettings();
    // The tray's Mute Notices: checked while every site is muted.
    void ShowMuteState();

    WatchingContext context_;
    watch::WatchSettings settings_;
    std::map<std::string, std::string> watchedUrls_; // by site id
    bool started_ = false;
    std::string lastTraySite_; // of the last notice shown by the tray
    std::unique_ptr<watch::TDesktopNotices> notices_;
    std::unique_ptr<watch::TSiteWatcher> watcher_;
    QSystemTrayIcon* tray_ = nullptr;
    std::unique_ptr<QMenu> menu_;
    QAction* open_ = nullptr;
    QAction* checkNow_ = nullptr;
    QAction* mute_ = nullptr;
    QAction* quit_ = nullptr;
};
