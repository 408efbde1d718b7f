#include "platform/Notifications.h"

#include "foundation/AsyncGuard.h"
#include "foundation/Logging.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QGuiApplication>
#include <QUuid>

#include <QCoro/QCoroDBusPendingCall>

namespace {

// Long enough for a service that is started on demand; short enough that a stuck service does
// not keep a post waiting for minutes.
constexpr int callTimeoutMs = 10'000;

} // namespace

Notifications::Notifications(QObject *parent)
    : QObject(parent)
{ }

Notifications::Notifications(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{ }

Notifications::~Notifications()
{
    if (!m_listening)
        return;
    m_bus->disconnect(serviceName, objectPath, interfaceName, QStringLiteral("ActionInvoked"), this,
        SLOT(onActionInvoked(uint, QString)));
    m_bus->disconnect(serviceName, objectPath, interfaceName, QStringLiteral("NotificationClosed"), this,
        SLOT(onNotificationClosed(uint, uint)));
}

QDBusConnection &Notifications::bus()
{
    // The session bus answers its first call only after a round trip to the daemon; nobody needs
    // it before the first notification.
    if (!m_bus)
        m_bus = QDBusConnection::sessionBus();
    return *m_bus;
}

void Notifications::listen()
{
    if (m_listening || !bus().isConnected())
        return;
    m_listening = true;
    // Bound to the service name, so that only the service's own signals count, whoever owns the
    // name now or later. Answers can only concern notifications posted after this.
    m_bus->connect(serviceName, objectPath, interfaceName, QStringLiteral("ActionInvoked"), this,
        SLOT(onActionInvoked(uint, QString)));
    m_bus->connect(serviceName, objectPath, interfaceName, QStringLiteral("NotificationClosed"), this,
        SLOT(onNotificationClosed(uint, uint)));
}

void Notifications::registerCategory(const QString &category, const QList<NotificationAction> &actions)
{
    m_categories.insert(category, actions);
}

QCoro::Task<bool> Notifications::post(
    QString category, QString title, QString body, QVariantMap userInfo, QString identifier)
{
    listen();
    if (!bus().isConnected())
        co_return false;
    if (identifier.isEmpty())
        identifier = QUuid::createUuid().toString(QUuid::WithoutBraces);

    // The service lists actions as key, label pairs; "default" is what a click on the body sends.
    QStringList actions { defaultAction, QStringLiteral("Open") };
    const QList<NotificationAction> buttons = m_categories.value(category);
    for (const NotificationAction &button : buttons)
        actions << button.identifier << button.title;

    QVariantMap hints;
    if (const QString desktopEntry = QGuiApplication::desktopFileName(); !desktopEntry.isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), desktopEntry);

    QDBusMessage call
        = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Notify"));
    call << QGuiApplication::applicationDisplayName() << m_idByIdentifier.value(identifier, 0u) << QString()
         << title << body << actions << hints << qint32(-1);

    ++m_pending[identifier];
    const async::Guard guard(this);
    const QDBusPendingCall pending = bus().asyncCall(call, callTimeoutMs);
    const QDBusMessage reply = co_await pending;
    if (!guard)
        co_return false;

    const bool withdrawn = m_withdrawnWhilePending.contains(identifier);
    if (--m_pending[identifier] == 0) {
        m_pending.remove(identifier);
        m_withdrawnWhilePending.remove(identifier);
    }
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCWarning(lcPlatform).noquote() << "posting a notification failed:" << reply.errorMessage();
        co_return false;
    }
    const uint id = reply.arguments().constFirst().toUInt();
    if (withdrawn) {
        close(id);
        co_return true;
    }

    if (const auto old = m_idByIdentifier.constFind(identifier); old != m_idByIdentifier.cend() && *old != id)
        forget(*old);
    if (m_shown.contains(id))
        forget(id);
    m_shown.insert(id, Shown { identifier, category, std::move(userInfo) });
    m_idByIdentifier.insert(identifier, id);
    co_return true;
}

void Notifications::withdraw(const QString &identifier)
{
    if (m_pending.contains(identifier))
        m_withdrawnWhilePending.insert(identifier);
    const auto found = m_idByIdentifier.constFind(identifier);
    if (found == m_idByIdentifier.cend())
        return;
    const uint id = *found;
    forget(id);
    close(id);
}

QStringList Notifications::shownIdentifiers() const
{
    return m_idByIdentifier.keys();
}

void Notifications::onActionInvoked(uint notificationId, const QString &actionKey)
{
    // The service broadcasts the answers to every program's notifications; ours are the ones we track.
    const auto found = m_shown.constFind(notificationId);
    if (found == m_shown.cend())
        return;
    const Shown shown = *found;
    Q_EMIT actionInvoked(shown.category, actionKey, shown.userInfo);
}

void Notifications::onNotificationClosed(uint notificationId, uint reason)
{
    Q_UNUSED(reason)
    forget(notificationId);
}

void Notifications::close(uint notificationId)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        serviceName, objectPath, interfaceName, QStringLiteral("CloseNotification"));
    call << notificationId;
    bus().send(call);
}

void Notifications::forget(uint notificationId)
{
    const auto found = m_shown.constFind(notificationId);
    if (found == m_shown.cend())
        return;
    const auto byIdentifier = m_idByIdentifier.constFind(found->identifier);
    if (byIdentifier != m_idByIdentifier.cend() && *byIdentifier == notificationId)
        m_idByIdentifier.erase(byIdentifier);
    m_shown.erase(found);
}
