#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <optional>

//! A button of a notification: what the handler receives, and what the user reads.
struct NotificationAction
{
    QString identifier;
    QString title;

    bool operator==(const NotificationAction &) const = default;
};

//! Desktop notifications through the freedesktop Notifications service on the session bus.
//!
//! Each notification belongs to a category, registered once with the buttons it offers. Every
//! answer of the user, a button or a click on the notification itself (the action "default"),
//! arrives through the one signal actionInvoked(), together with the userInfo given when the
//! notification was posted. Without a notification service nothing is shown and nothing fails.
//! Nothing talks to the bus before the first post: making the object costs no D-Bus round trip.
//! Main thread only.
class Notifications final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Notifications)

public:
    //! The action of a click on the notification's body.
    static inline const QString defaultAction = QStringLiteral("default");

    static inline const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
    static inline const QString interfaceName = QStringLiteral("org.freedesktop.Notifications");

    //! Talks to the notification service on `bus` (the session bus by default, connected to at the
    //! first post).
    explicit Notifications(QObject *parent = nullptr);
    explicit Notifications(const QDBusConnection &bus, QObject *parent = nullptr);
    ~Notifications() override;

    //! Declares a category and its buttons, in the order they are shown. Registering it again
    //! replaces its buttons.
    void registerCategory(const QString &category, const QList<NotificationAction> &actions);

    //! Shows a notification. A notification posted with the identifier of one still on screen
    //! replaces it; an empty identifier makes a fresh one. The task ends when the service has
    //! answered, true when it showed the notification; callers may leave it unawaited. Without a
    //! service, or when the service fails, it ends with false and nothing else happens.
    QCoro::Task<bool> post(
        QString category, QString title, QString body, QVariantMap userInfo = {}, QString identifier = {});

    //! Removes the notification posted with `identifier` from the screen, if it is still there.
    void withdraw(const QString &identifier);

    //! The identifiers of the notifications that are on screen as far as we know.
    QStringList shownIdentifiers() const;

Q_SIGNALS:
    //! The user chose `actionId` (a button of the category, or defaultAction) on a notification
    //! posted with `category` and `userInfo`.
    void actionInvoked(const QString &category, const QString &actionId, const QVariantMap &userInfo);

private Q_SLOTS:
    void onActionInvoked(uint notificationId, const QString &actionKey);
    void onNotificationClosed(uint notificationId, uint reason);

private:
    struct Shown
    {
        QString identifier;
        QString category;
        QVariantMap userInfo;
    };

    //! The bus, connected to on first use.
    QDBusConnection &bus();
    //! Subscribes to the service's answers; once, before the first post.
    void listen();
    void close(uint notificationId);
    void forget(uint notificationId);

    std::optional<QDBusConnection> m_bus;
    bool m_listening = false;
    QHash<QString, QList<NotificationAction>> m_categories;
    QHash<uint, Shown> m_shown;
    QHash<QString, uint> m_idByIdentifier;
    // Identifiers whose post is waiting for the service's answer, and those of them withdrawn meanwhile.
    QHash<QString, int> m_pending;
    QSet<QString> m_withdrawnWhilePending;
};
