/*
 * Connects the site watcher, the desktop notices and the tray icon for the running program. The
 * constructor reads the watch settings from the settings folder and creates the notices first,
 * then the watcher. The watcher's notices go to the desktop, or to the tray balloon as the
 * fallback, and its per-site entries are written back into the same file. The constructor also
 * builds the tray menu. Start hands the current sites to the watcher and starts it, and
 * SitesChanged hands them over again. Per-site entries such as muted are read fresh from the file
 * at each use, so the file rather than any copy holds them.
 */
#include "shell/Watching.h"

#include "ui/Text.h"
#include "watch/DesktopNotices.h"
#include "watch/SiteWatcher.h"

#include <QAction>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QMenu>
#include <QSignalBlocker>
#include <QSystemTrayIcon>
#include <QWidget>

namespace {

// Uses the session bus when no address is given. Otherwise it connects to the given address under
// a connection name built from that address.
QDBusConnection NoticeBus(const std::string& address)
{
    if (address.empty())
        return QDBusConnection::sessionBus();
    // Named by the address: a name already in use would give the connection to that bus.
    const QString bus = QString::fromStdString(address);
    return QDBusConnection::connectToBus(bus, QStringLiteral("tallywick-notices ") + bus);
}

} // namespace

// In the header, context_ is declared before settings_, so the settings read here already sees the
// moved-in folder. Swapping those two members would read through an unset context_.
TWatching::TWatching(WatchingContext context, QObject* parent)
    : QObject(parent),
      context_(std::move(context)),
      settings_(watch::ReadWatchSettingsText(watch::ReadWatchFile(context_.settingsDirectory)))
{
    // Only the in-memory flag is forced off: a file with watching on, run with context_.watch
    // false, gives enabled false here, while the file keeps its value.
    settings_.enabled = settings_.enabled && context_.watch;
    // notices_ is declared before watcher_, so it is destroyed after it and stays valid for any
    // notice the watcher raises until the end.
    notices_ = std::make_unique<watch::TDesktopNotices>(NoticeBus(context_.busAddress), QStringLiteral("Tallywick"),
        QGuiApplication::desktopFileName(), this);
    // ShowInTray drops the notice when no tray icon is visible.
    notices_->fallback = [this](const watch::Notice& notice) { ShowInTray(notice); };
    // A click on a site's notice opens that site; one of the program's own, the window.
    notices_->OnOpenSite = [this](const std::string& siteId) {
        // An empty site id marks one of the program's own notices, such as the "still running" one
        // sent from KeepRunningOnClose.
        if (siteId.empty() || !context_.openSite)
            context_.showWindow();
        else
            context_.openSite(siteId);
    };

    watcher_ = std::make_unique<watch::TSiteWatcher>(watch::WatcherContext{.http = context_.http,
        .clock = context_.clock,
        .mayRequest = context_.mayRequest,
        .notify =
            [this](const watch::Notice& notice) {
                // The name is asked again at every notice, so each notice carries whatever name
                // the context gives at that moment.
                notices_->SetApplicationName(ToDisplay(context_.applicationName()));
                notices_->Show(notice);
            },
        .saveEntry = [this](const std::string& siteId, const watch::SiteEntry& entry) { SaveSiteEntry(siteId, entry); }});
    watcher_->SetThresholds(settings_.thresholds);
    // An interval of 15 in the file becomes 15 minutes here.
    watcher_->SetInterval(std::chrono::minutes(settings_.intervalMinutes));

    menu_ = std::make_unique<QMenu>();
    open_ = menu_->addAction(QStringLiteral("Open"));
    connect(open_, &QAction::triggered, this, [this] { context_.showWindow(); });
    checkNow_ = menu_->addAction(QStringLiteral("Check Site Now"));
    connect(checkNow_, &QAction::triggered, this, [this] { watcher_->CheckNow(); });
    mute_ = menu_->addAction(QStringLiteral("Mute Notices"));
    mute_->setCheckable(true);
    // Every site at once: in the tray the owner sees no site chosen. One by one in Settings.
    connect(mute_, &QAction::toggled, this, [this](bool muted) {
        for (const StoredSite& site : context_.sites())
            SetSiteMuted(site.id, muted);
    });
    menu_->addSeparator();
    quit_ = menu_->addAction(QStringLiteral("Quit"));
    connect(quit_, &QAction::triggered, this, [this] { context_.quit(); });
}

void TWatching::ShowTrayIcon()
{
    if (settings_.enabled && context_.trayAvailable())
        ShowTray();
}

// Members are destroyed before the QObject base deletes its children. Without this delete, tray_,
// a child of this, would outlive menu_.
TWatching::~TWatching()
{
    // The icon goes before the menu it shows.
    delete tray_;
}

void TWatching::ShowTray()
{
    // The icon and its connections are made once; later calls only refresh and show it, so
    // repeated calls add no duplicate handlers.
    if (!tray_) {
        tray_ = new QSystemTrayIcon(this);
        tray_->setContextMenu(menu_.get());
        connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // Only a click or a double click opens the window; the context-menu click is left to
            // the menu.
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                context_.showWindow();
        });
        // The balloon's click carries no site, so the id stored by ShowInTray tells which site to
        // open, and an empty id opens the window.
        connect(tray_, &QSystemTrayIcon::messageClicked, this, [this] { notices_->OnOpenSite(lastTraySite_); });
    }
    // Read on every call, so the tray follows the window's icon and title as they stand at that
    // moment.
    tray_->setIcon(context_.window.windowIcon());
    tray_->setToolTip(context_.window.windowTitle());
    tray_->show();
}

void TWatching::Start()
{
    // At this point the watcher is not running yet, so SitesChanged asks for no immediate check;
    // the first check comes from Start itself.
    SitesChanged();
    // ChangeSettings starts the watcher only once this flag is set, so turning watching on before
    // Start waits for it.
    started_ = true;
    if (settings_.enabled && !watcher_->Running())
        watcher_->Start();
}

void TWatching::Stop()
{
    watcher_->Stop();
    if (tray_)
        tray_->hide();
}

void TWatching::SitesChanged()
{
    const std::string file = watch::ReadWatchFile(context_.settingsDirectory);
    std::vector<std::pair<watch::WatchedSite, watch::SiteEntry>> watched;
    std::map<std::string, std::string> urls;
    bool moved = false;
    for (const StoredSite& site : context_.sites()) {
        watched.push_back({{.id = site.id,
                               .name = SiteDisplayName(site),
                               .siteUrl = site.settings.siteUrl,
                               .key = site.settings.key},
            watch::ReadSiteEntry(file, site.id)});
        urls[site.id] = site.settings.siteUrl;
        const auto known = watchedUrls_.find(site.id);
        // Only new sites and changed addresses count. Going from {a: u1} to {a: u1, b: u2} sets
        // it, while removing b alone leaves it false.
        moved = moved || known == watchedUrls_.end() || known->second != site.settings.siteUrl;
    }
    watcher_->SetSites(watched);
    // The map is replaced whole, so a removed site drops out and would count as new if it were
    // added back.
    watchedUrls_ = std::move(urls);
    ShowMuteState();
    // A new site or address is asked at once rather than at the next interval.
    if (watcher_->Running() && moved)
        watcher_->CheckNow();
}

void TWatching::ShowMuteState()
{
    const std::string file = watch::ReadWatchFile(context_.settingsDirectory);
    // all starts true, so a list with no sites would leave it true; the empty check below shows
    // the box unchecked in that case.
    bool all = true;
    for (const StoredSite& site : context_.sites())
        all = all && watch::ReadSiteEntry(file, site.id).muted;
    // The blocker stops this setChecked from firing toggled, which would mute or unmute every
    // site.
    const QSignalBlocker quiet(mute_);
    mute_->setChecked(all && !context_.sites().empty());
}

bool TWatching::SiteMuted(const std::string& siteId) const
{
    return watch::ReadSiteEntry(watch::ReadWatchFile(context_.settingsDirectory), siteId).muted;
}

void TWatching::SetSiteMuted(const std::string& siteId, bool muted)
{
    // The stored entry is written only when its value actually changes, but the tray's check is
    // refreshed either way.
    if (SiteMuted(siteId) != muted) {
        // The watcher keeps it when it watches the site; a site it does not watch yet is kept here.
        if (watcher_->State(siteId))
            watcher_->SetMuted(siteId, muted);
        // The file is read again after the watcher's change. When the watcher has already stored
        // the new value through saveEntry, the comparison below skips a second write.
        watch::SiteEntry entry = watch::ReadSiteEntry(watch::ReadWatchFile(context_.settingsDirectory), siteId);
        if (entry.muted != muted) {
            entry.muted = muted;
            SaveSiteEntry(siteId, entry);
        }
    }
    ShowMuteState();
}

std::string TWatching::ChangeSettings(const watch::WatchSettings& settings)
{
    watch::WatchSettings kept = settings;
    // Whether the "still running" notice was shown comes from memory, so values from the Settings
    // window never reset it.
    kept.toldOfTray = settings_.toldOfTray;
    const std::string& folder = context_.settingsDirectory;
    const std::string failure
        = watch::WriteWatchFile(folder, watch::WriteWatchSettingsText(watch::ReadWatchFile(folder), kept));
    settings_ = kept;
    // The file keeps the user's choice, while the run's override applies only in memory.
    settings_.enabled = kept.enabled && context_.watch;
    watcher_->SetThresholds(settings_.thresholds);
    watcher_->SetInterval(std::chrono::minutes(settings_.intervalMinutes));
    if (!settings_.enabled) {
        watcher_->Stop();
        if (tray_)
            tray_->hide();
    } else {
        // The tray icon is shown only while the window is visible. Before that, ShowTrayIcon is
        // left to its caller.
        if (started_ && !watcher_->Running())
            watcher_->Start();
        if (context_.window.isVisible())
            ShowTrayIcon();
    }
    return failure;
}

bool TWatching::KeepRunningOnClose()
{
    // False tells the caller to end the program.
    if (!settings_.enabled || !context_.trayAvailable())
        return false;
    ShowTray();
    // toldOfTray is saved, so this notice comes only the first time, across runs too.
    if (!settings_.toldOfTray) {
        const std::string name = context_.applicationName();
        notices_->SetApplicationName(ToDisplay(name));
        notices_->Show({.siteId = {},
            .kind = watch::NoticeKind::Back,
            .summary = name + " is still running",
            .body = "It keeps watching your site from the tray and tells you when its views drop or spike. Choose Quit "
                    "in the tray icon's menu to end it."});
        settings_.toldOfTray = true;
        SaveSettings();
    }
    return true;
}

void TWatching::ShowInTray(const watch::Notice& notice)
{
    // Without a tray there is nowhere left to show it; the next check tells again if need be.
    if (!tray_ || !tray_->isVisible())
        return;
    // Stored before showing, so a click on this balloon opens this notice's site.
    lastTraySite_ = notice.siteId;
    tray_->showMessage(ToDisplay(notice.summary), ToDisplay(notice.body),
        notice.kind == watch::NoticeKind::Drop ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information);
}

void TWatching::SaveSiteEntry(const std::string& siteId, const watch::SiteEntry& entry)
{
    // A file that cannot be written costs only a notice repeated after a restart.
    const std::string& folder = context_.settingsDirectory;
    // Read, change, write: every other line of the file survives the write.
    watch::WriteWatchFile(folder, watch::WriteSiteEntry(watch::ReadWatchFile(folder), siteId, entry));
}

std::string TWatching::SaveSettings()
{
    const std::string& folder = context_.settingsDirectory;
    // Returns an empty text on success; otherwise the text describes the failure.
    return watch::WriteWatchFile(folder, watch::WriteWatchSettingsText(watch::ReadWatchFile(folder), settings_));
}
