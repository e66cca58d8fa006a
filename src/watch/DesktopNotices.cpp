/*
 * Sends notices to the freedesktop notification service over D-Bus and links the ids the service
 * returns to site ids, so that a click opens a site and a site's next notice replaces its last.
 * Show asks the service for its capabilities once, without waiting for the answer, and Notify then
 * sends the notice. A bus that is not connected, or any error reply, goes to Fallback, which
 * forgets the capabilities so that the next Show asks again. Notify's reply fills siteOfNotice_
 * and noticeOfSite_. The ActionInvoked slot reads them, and the NotificationClosed slot empties
 * them.
 */
#include "watch/DesktopNotices.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace watch {
namespace {

constexpr const char* kInterface = "org.freedesktop.Notifications";
// A service that has not answered by then is taken for none.
constexpr int kCallTimeoutMs = 5000;

QString ToQString(const std::string& bytes)
{
    // The length is passed explicitly, so a zero byte inside the string does not cut the text
    // short.
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QDBusMessage Call(const char* method)
{
    return QDBusMessage::createMethodCall(kNotificationService, kNotificationPath, kInterface, method);
}

} // namespace

QString EscapeNoticeMarkup(const QString& text)
{
    QString escaped = text;
    // '&' must be replaced first: done after '<', "a<b" would become "a&amp;lt;b" instead of
    // "a&lt;b".
    escaped.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    escaped.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    escaped.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return escaped;
}

TDesktopNotices::TDesktopNotices(QDBusConnection bus, QString applicationName, QString desktopEntry, QObject* parent)
    : QObject(parent),
      bus_(std::move(bus)),
      applicationName_(std::move(applicationName)),
      desktopEntry_(std::move(desktopEntry))
{
    // Without a bus no signal is subscribed, and Show always takes the fallback.
    if (!bus_.isConnected())
        return;
    // From whoever holds the service name, which may change when the desktop's service restarts.
    bus_.connect(QString(), kNotificationPath, kInterface, QStringLiteral("ActionInvoked"), this,
        SLOT(ActionInvoked(uint, QString)));
    bus_.connect(QString(), kNotificationPath, kInterface, QStringLiteral("NotificationClosed"), this,
        SLOT(NotificationClosed(uint, uint)));
}

TDesktopNotices::~TDesktopNotices() = default;

void TDesktopNotices::Show(const Notice& notice)
{
    if (!bus_.isConnected()) {
        Fallback(notice);
        return;
    }
    // Set only after the service has answered since the last fallback.
    if (capabilities_) {
        Notify(notice);
        return;
    }
    // Each Show made before the first answer arrives sends its own GetCapabilities. The notice is
    // captured by value because the reply comes after Show has returned. The watcher is parented
    // to this and deleted through deleteLater once it has finished.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(Call("GetCapabilities"), kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, notice](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QStringList> reply = *call;
        if (reply.isError()) {
            Fallback(notice);
            return;
        }
        capabilities_ = reply.value();
        Notify(notice);
    });
}

void TDesktopNotices::Notify(const Notice& notice)
{
    const auto previous = noticeOfSite_.find(notice.siteId);
    // 0 as replaces_id asks for a new notice; a known id replaces the site's notice that is still
    // shown.
    const uint replaces = previous == noticeOfSite_.end() ? 0 : previous->second;
    QString body = ToQString(notice.body);
    // A service that reads markup would take a raw '<' or '&' in the text for a tag or an entity.
    if (capabilities_->contains(QStringLiteral("body-markup")))
        body = EscapeNoticeMarkup(body);
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), desktopEntry_);
    // A drop costs the owner views: it may stay on screen; a spike or a return is news.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(notice.kind == NoticeKind::Drop ? 2 : 1));
    QDBusMessage message = Call("Notify");
    // Notify's arguments in order: sender name, id to replace, an empty icon (the desktop-entry
    // hint names it), summary, body, actions as key and label pairs, hints, and -1 for the
    // server's own timeout.
    message << applicationName_ << replaces << QString() << ToQString(notice.summary) << body
            << QStringList{QStringLiteral("default"), QStringLiteral("Open")} << hints << -1;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, notice](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<uint> reply = *call;
        if (reply.isError()) {
            Fallback(notice);
            return;
        }
        const uint id = reply.value();
        // The service may answer with a new id instead of the replaced one. The stale id's reverse
        // entry is dropped so that it no longer maps to the site.
        if (const auto old = noticeOfSite_.find(notice.siteId); old != noticeOfSite_.end() && old->second != id)
            siteOfNotice_.erase(old->second);
        siteOfNotice_[id] = notice.siteId;
        noticeOfSite_[notice.siteId] = id;
    });
}

void TDesktopNotices::Fallback(const Notice& notice)
{
    // The service may come back (a desktop restarted): ask it again next time.
    capabilities_.reset();
    if (fallback)
        fallback(notice);
}

void TDesktopNotices::ActionInvoked(uint id, const QString& action)
{
    const auto site = siteOfNotice_.find(id);
    // The subscription hears every sender's notices. Ids not in the map, and actions other than
    // the only one offered, are ignored.
    if (site == siteOfNotice_.end() || action != QLatin1String("default"))
        return;
    // A copy, because OnOpenSite may change the maps and invalidate the iterator.
    const std::string siteId = site->second;
    if (OnOpenSite)
        OnOpenSite(siteId);
}

void TDesktopNotices::NotificationClosed(uint id, uint)
{
    const auto site = siteOfNotice_.find(id);
    if (site == siteOfNotice_.end())
        return;
    // Both directions are removed, so KnowsNoticeOf turns false and the site's next notice starts
    // afresh with replaces 0.
    noticeOfSite_.erase(site->second);
    siteOfNotice_.erase(site);
}

} // namespace watch
