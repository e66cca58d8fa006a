#include "shell/Watching.h"

#include "ui/Text.h"
#include "watch/DesktopNotices.h"
#include "watch/SiteWatcher.h"

#include <QAction>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

namespace {

// Today the program keeps one site, known by its settings file.
constexpr const char* kSiteId = "hsettings.dat";

QDBusConnection NoticeBus(const std::string& address)
{
    if (address.empty())
        return QDBusConnection::sessionBus();
    // Named by the address: a name already in use would give the connection to that bus.
    const QString bus = QString::fromStdString(address);
    return QDBusConnection::connectToBus(bus, QStringLiteral("tallywick-notices ") + bus);
}

} // namespace

TWatching::TWatching(WatchingContext context, QObject* parent)
    : QObject(parent),
      context_(std::move(context)),
      settings_(watch::ReadWatchSettingsText(watch::ReadWatchFile(context_.settingsDirectory)))
{
    settings_.enabled = settings_.enabled && context_.watch;
    notices_ = std::make_unique<watch::TDesktopNotices>(NoticeBus(context_.busAddress), QStringLiteral("Tallywick"),
        QGuiApplication::desktopFileName(), this);
    notices_->fallback = [this](const watch::Notice& notice) { ShowInTray(notice); };
    // One site today: a click on any notice brings up the window that shows it.
    notices_->OnOpenSite = [this](const std::string&) { context_.showWindow(); };

    watcher_ = std::make_unique<watch::TSiteWatcher>(watch::WatcherContext{.http = context_.http,
        .clock = context_.clock,
        .mayRequest = context_.mayRequest,
        .notify =
            [this](const watch::Notice& notice) {
                notices_->SetApplicationName(ToDisplay(context_.applicationName()));
                notices_->Show(notice);
            },
        .saveEntry = [this](const std::string& siteId, const watch::SiteEntry& entry) { SaveSiteEntry(siteId, entry); }});
    watcher_->SetThresholds(settings_.thresholds);
    watcher_->SetInterval(std::chrono::minutes(settings_.intervalMinutes));

    menu_ = std::make_unique<QMenu>();
    open_ = menu_->addAction(QStringLiteral("Open"));
    connect(open_, &QAction::triggered, this, [this] { context_.showWindow(); });
    checkNow_ = menu_->addAction(QStringLiteral("Check Site Now"));
    connect(checkNow_, &QAction::triggered, this, [this] { watcher_->CheckNow(); });
    mute_ = menu_->addAction(QStringLiteral("Mute Notices"));
    mute_->setCheckable(true);
    mute_->setChecked(watch::ReadSiteEntry(watch::ReadWatchFile(context_.settingsDirectory), kSiteId).muted);
    connect(mute_, &QAction::toggled, this, [this](bool muted) { watcher_->SetMuted(kSiteId, muted); });
    menu_->addSeparator();
    quit_ = menu_->addAction(QStringLiteral("Quit"));
    connect(quit_, &QAction::triggered, this, [this] { context_.quit(); });
}

void TWatching::ShowTrayIcon()
{
    if (settings_.enabled && context_.trayAvailable())
        ShowTray();
}

TWatching::~TWatching()
{
    // The icon goes before the menu it shows.
    delete tray_;
}

void TWatching::ShowTray()
{
    if (!tray_) {
        tray_ = new QSystemTrayIcon(this);
        tray_->setContextMenu(menu_.get());
        connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                context_.showWindow();
        });
        connect(tray_, &QSystemTrayIcon::messageClicked, this, [this] { context_.showWindow(); });
    }
    tray_->setIcon(context_.window.windowIcon());
    tray_->setToolTip(context_.window.windowTitle());
    tray_->show();
}

void TWatching::Start()
{
    // The settings are read after the window is built; the site is known from here on.
    SitesChanged();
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
    const ServerSettings& server = context_.settings();
    const watch::WatchedSite site{.id = kSiteId, .name = watch::SiteNameOf(server.siteUrl), .siteUrl = server.siteUrl};
    const watch::SiteEntry entry = watch::ReadSiteEntry(watch::ReadWatchFile(context_.settingsDirectory), kSiteId);
    watcher_->SetSites({{site, entry}});
    // A new address is asked at once rather than at the next interval.
    const bool moved = server.siteUrl != watchedUrl_;
    watchedUrl_ = server.siteUrl;
    if (watcher_->Running() && moved)
        watcher_->CheckNow();
}

bool TWatching::KeepRunningOnClose()
{
    if (!settings_.enabled || !context_.trayAvailable())
        return false;
    ShowTray();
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
    tray_->showMessage(ToDisplay(notice.summary), ToDisplay(notice.body),
        notice.kind == watch::NoticeKind::Drop ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information);
}

void TWatching::SaveSiteEntry(const std::string& siteId, const watch::SiteEntry& entry)
{
    // A file that cannot be written costs only a notice repeated after a restart.
    const std::string& folder = context_.settingsDirectory;
    watch::WriteWatchFile(folder, watch::WriteSiteEntry(watch::ReadWatchFile(folder), siteId, entry));
}

void TWatching::SaveSettings()
{
    const std::string& folder = context_.settingsDirectory;
    watch::WriteWatchFile(folder, watch::WriteWatchSettingsText(watch::ReadWatchFile(folder), settings_));
}
