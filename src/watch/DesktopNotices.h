#pragma once

// Notices on the desktop: through the freedesktop notification service on the session's
// D-Bus (org.freedesktop.Notifications), with a "default" action so that a click on a notice
// opens its site; where no such service answers, through a fallback the window gives (the
// tray icon's message). A site's next notice replaces its last one while that is still shown.

#include "watch/WatchRules.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace watch {

inline constexpr const char* kNotificationService = "org.freedesktop.Notifications";
inline constexpr const char* kNotificationPath = "/org/freedesktop/Notifications";

class TDesktopNotices : public QObject {
    Q_OBJECT
public:
    // `applicationName` names the sender on the desktop; `desktopEntry` is the program's
    // desktop file name without ".desktop", for its icon.
    TDesktopNotices(QDBusConnection bus, QString applicationName, QString desktopEntry, QObject* parent = nullptr);
    ~TDesktopNotices() override;

    void SetApplicationName(QString name) { applicationName_ = std::move(name); }
    // Shows it; the answer comes later, so a missing or hung service never holds the window.
    void Show(const Notice& notice);

    // Shows a notice where no notification service answers (not connected, none on the bus,
    // an error or no answer in time).
    std::function<void(const Notice&)> fallback;
    // The owner clicked a notice of this site.
    std::function<void(const std::string& siteId)> OnOpenSite;
    // True once the service has said which of its notices is this site's last one: from then
    // on a click on it opens the site.
    bool KnowsNoticeOf(const std::string& siteId) const { return noticeOfSite_.count(siteId) > 0; }

private slots:
    void ActionInvoked(uint id, const QString& action);
    void NotificationClosed(uint id, uint reason);

private:
    void Notify(const Notice& notice);
    void Fallback(const Notice& notice);

    QDBusConnection bus_;
    QString applicationName_;
    QString desktopEntry_;
    // What the service said it can do; asked once, before the first notice.
    std::optional<QStringList> capabilities_;
    std::map<uint, std::string> siteOfNotice_;
    std::map<std::string, uint> noticeOfSite_;
};

// The body as a service that reads markup must get it: &, < and > written as entities.
QString EscapeNoticeMarkup(const QString& text);

} // namespace watch
