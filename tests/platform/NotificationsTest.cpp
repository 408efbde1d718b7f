/*
 * Tests the notification layer over a real session bus, with a fake service standing at the
 * desktop's name. A post travels from the layer to the fake's Notify, which records it and returns
 * an id; the fake then emits signals with that id, and the layer turns them into actionInvoked
 * with the category, action and userInfo of the post. Bus traffic is asynchronous, so tests wait
 * for a signal or a condition before checking what came over it. A test that needs the service
 * calls startFakeService first.
 */
#include "platform/Notifications.h"

#include "foundation/Async.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// A notification service of our own, on a bus connection of its own, so that the layer talks to it
// exactly as it would talk to the desktop's.
class FakeNotificationService final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // What one Notify call brought, along with the id it was answered with.
    struct Received
    {
        QString appName;
        uint replacesId;
        QString summary;
        QString body;
        QStringList actions;
        uint id;
    };

    QList<Received> received;
    QList<uint> closed;

public Q_SLOTS:
    // The name, the parameter types and their order make up the D-Bus signature that callers use,
    // so the unused parameters must stay. A non-zero replacesId is handed back as the id, as for a
    // real replacement; otherwise the counter goes up, so the first new notification gets 101.
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
        const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout)
    {
        Q_UNUSED(appIcon)
        Q_UNUSED(hints)
        Q_UNUSED(expireTimeout)
        const uint id = replacesId != 0 ? replacesId : ++m_lastId;
        received.append({ appName, replacesId, summary, body, actions, id });
        return id;
    }
    // Records the request and announces the closing, so the layer hears of it as it would from a
    // desktop.
    void CloseNotification(uint id)
    {
        closed.append(id);
        Q_EMIT NotificationClosed(id, 3);
    }
    QStringList GetCapabilities() { return { QStringLiteral("actions"), QStringLiteral("body") }; }

Q_SIGNALS:
    void ActionInvoked(uint id, const QString &actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    uint m_lastId = 100;
};

// A name that can be activated counts as present even if nobody owns it yet, because the first
// call to it could start the real service. Without a bus interface the answer is no.
bool serviceIsAround(const QDBusConnection &bus)
{
    QDBusConnectionInterface *busInterface = bus.interface();
    if (busInterface == nullptr)
        return false;
    if (busInterface->isServiceRegistered(Notifications::serviceName))
        return true;
    const QDBusReply<QStringList> activatable = busInterface->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(Notifications::serviceName);
}

class NotificationsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus";
        // This has to come before the layer is made and before the fake claims the name, or test
        // notifications could end up on the user's desktop.
        if (serviceIsAround(QDBusConnection::sessionBus()))
            GTEST_SKIP() << "a real notification service is on this bus: run through ctest";
        // Made before the service appears, as at a login where the app starts first.
        m_notifications = std::make_unique<Notifications>();
        m_notifications->registerCategory(QStringLiteral("review"),
            { { QStringLiteral("open"), QStringLiteral("Open Review") },
                { QStringLiteral("mute"), QStringLiteral("Mute") } });
    }

    // The layer goes first, while its service is still there. The connection's name is kept
    // because the handle must be gone before disconnectFromBus is called with it, and the fake
    // goes last, once it is no longer registered. Tests that never started the fake, or were
    // skipped, have no connection to undo.
    void TearDown() override
    {
        m_notifications.reset();
        if (m_serviceBus) {
            m_serviceBus->unregisterService(Notifications::serviceName);
            m_serviceBus->unregisterObject(Notifications::objectPath);
            const QString name = m_serviceBus->name();
            m_serviceBus.reset();
            QDBusConnection::disconnectFromBus(name);
        }
        m_fake.reset();
    }

    // Call this inside ASSERT_NO_FATAL_FAILURE: a failed ASSERT here leaves only this function,
    // not the test.
    void startFakeService()
    {
        // A named connection is separate from the shared session bus connection, so the fake has
        // its own address on the bus, as another program would.
        m_serviceBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
            QDBusConnection::SessionBus, QStringLiteral("fake-notification-service")));
        ASSERT_TRUE(m_serviceBus->isConnected());
        m_fake = std::make_unique<FakeNotificationService>();
        // The object is registered before the name, so that whoever sees the name appear can
        // already call it. Exporting the signals is what makes an emit on the fake go out over the
        // bus.
        ASSERT_TRUE(m_serviceBus->registerObject(Notifications::objectPath, m_fake.get(),
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        ASSERT_TRUE(m_serviceBus->registerService(Notifications::serviceName));
        // The layer's own connection must have seen the new owner before the fake's signals count.
        ASSERT_TRUE(QTest::qWaitFor([] {
            return QDBusConnection::sessionBus()
                .interface()
                ->isServiceRegistered(Notifications::serviceName)
                .value();
        }));
    }

    // Waits for the post to finish and returns its result, which is false when there is no service
    // to take it.
    bool post(const QString &category, const QString &title, const QString &body, const QVariantMap &userInfo,
        const QString &identifier = {})
    {
        return async::runToCompletion(m_notifications->post(category, title, body, userInfo, identifier));
    }

    std::unique_ptr<Notifications> m_notifications;
    // This and the fake stay null until startFakeService is called.
    std::unique_ptr<QDBusConnection> m_serviceBus;
    std::unique_ptr<FakeNotificationService> m_fake;
};

TEST_F(NotificationsTest, PostSendsTitleBodyAndTheCategoryActions)
{
    ASSERT_NO_FATAL_FAILURE(startFakeService());
    ASSERT_TRUE(post(QStringLiteral("review"), QStringLiteral("Review requested"),
        QStringLiteral("acme/web#12"), { { QStringLiteral("pr"), 12 } }));
    ASSERT_TRUE(post(QStringLiteral("unregistered"), QStringLiteral("Plain"), QString(), {}));

    ASSERT_EQ(m_fake->received.size(), 2);
    const auto &review = m_fake->received[0];
    EXPECT_EQ(review.summary, QStringLiteral("Review requested"));
    EXPECT_EQ(review.body, QStringLiteral("acme/web#12"));
    EXPECT_EQ(review.replacesId, 0u);
    // Actions form one flat list of key and label in turn. The pair for a click on the body comes
    // first, then the category's own in the order they were registered.
    EXPECT_EQ(review.actions,
        (QStringList { QStringLiteral("default"), QStringLiteral("Open"), QStringLiteral("open"),
            QStringLiteral("Open Review"), QStringLiteral("mute"), QStringLiteral("Mute") }));
    EXPECT_FALSE(review.appName.isEmpty());
    // A category nobody registered still answers to a click on its body.
    EXPECT_EQ(
        m_fake->received[1].actions, (QStringList { QStringLiteral("default"), QStringLiteral("Open") }));
    // Neither post named an identifier, yet both are listed, so unnamed posts do not replace each
    // other.
    EXPECT_EQ(m_notifications->shownIdentifiers().size(), 2);
}

TEST_F(NotificationsTest, EveryActionReachesTheOneHandlerWithItsUserInfo)
{
    ASSERT_NO_FATAL_FAILURE(startFakeService());
    const QVariantMap first { { QStringLiteral("pr"), 12 },
        { QStringLiteral("repo"), QStringLiteral("acme/web") } };
    const QVariantMap second { { QStringLiteral("pr"), 13 } };
    ASSERT_TRUE(post(QStringLiteral("review"), QStringLiteral("One"), QString(), first));
    ASSERT_TRUE(post(QStringLiteral("review"), QStringLiteral("Two"), QString(), second));
    ASSERT_EQ(m_fake->received.size(), 2);
    const uint firstId = m_fake->received[0].id;
    const uint secondId = m_fake->received[1].id;

    struct Case
    {
        uint id;
        QString action;
        QVariantMap userInfo;
    };
    // The cases go from the first notification to the second and back, so an answer with the
    // userInfo of the latest post would fail, as would one that forgets a notification after its
    // first action.
    const QList<Case> cases = {
        { firstId, QStringLiteral("default"), first },
        { secondId, QStringLiteral("mute"), second },
        { firstId, QStringLiteral("open"), first },
    };
    QSignalSpy invoked(m_notifications.get(), &Notifications::actionInvoked);
    for (const Case &c : cases) {
        // Another program's notification comes first; only ours may reach the handler.
        Q_EMIT m_fake->ActionInvoked(4242, QStringLiteral("default"));
        Q_EMIT m_fake->ActionInvoked(c.id, c.action);
        ASSERT_TRUE(invoked.wait(5000)) << c.action.toStdString();
        ASSERT_EQ(invoked.size(), 1);
        // Taking the entry out empties the spy, so that the next round can again expect exactly
        // one. Had the foreign id got through, it would have arrived first and failed these
        // checks.
        const QList<QVariant> arguments = invoked.takeFirst();
        EXPECT_EQ(arguments.at(0).toString(), QStringLiteral("review"));
        EXPECT_EQ(arguments.at(1).toString(), c.action);
        EXPECT_EQ(arguments.at(2).toMap(), c.userInfo);
    }

    // Once the service has closed a notification, a late answer for it goes nowhere.
    Q_EMIT m_fake->NotificationClosed(firstId, 2);
    Q_EMIT m_fake->ActionInvoked(firstId, QStringLiteral("open"));
    // This action marks the end of the sequence: signals from one sender arrive in order, so once
    // it is here the late one before it has been dealt with. A single entry, with the second's
    // userInfo, shows that the late one was dropped.
    Q_EMIT m_fake->ActionInvoked(secondId, QStringLiteral("open"));
    ASSERT_TRUE(invoked.wait(5000));
    ASSERT_EQ(invoked.size(), 1);
    EXPECT_EQ(invoked.at(0).at(2).toMap(), second);
}

// Follows one identifier through its life: posted, replaced, answered, withdrawn and posted again.
TEST_F(NotificationsTest, SameIdentifierReplacesAndWithdrawCloses)
{
    ASSERT_NO_FATAL_FAILURE(startFakeService());
    const QString identifier = QStringLiteral("sync-failed");
    ASSERT_TRUE(post(QStringLiteral("review"), QStringLiteral("First"), QString(),
        { { QStringLiteral("n"), 1 } }, identifier));
    ASSERT_TRUE(post(QStringLiteral("review"), QStringLiteral("Second"), QString(),
        { { QStringLiteral("n"), 2 } }, identifier));
    ASSERT_EQ(m_fake->received.size(), 2);
    const uint id = m_fake->received[0].id;
    // The second post carries the id from the first answer, 101 with this fake, and the identifier
    // is still listed once.
    EXPECT_EQ(m_fake->received[1].replacesId, id);
    EXPECT_EQ(m_notifications->shownIdentifiers(), QStringList { identifier });

    // The replacement's userInfo is the one that answers.
    QSignalSpy invoked(m_notifications.get(), &Notifications::actionInvoked);
    Q_EMIT m_fake->ActionInvoked(id, QStringLiteral("default"));
    ASSERT_TRUE(invoked.wait(5000));
    EXPECT_EQ(invoked.at(0).at(2).toMap().value(QStringLiteral("n")).toInt(), 2);

    m_notifications->withdraw(identifier);
    // The identifier is forgotten at once, while the close request still has to cross the bus, so
    // only the latter is waited for.
    EXPECT_TRUE(m_notifications->shownIdentifiers().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_fake->closed.isEmpty(); }));
    EXPECT_EQ(m_fake->closed, QList<uint> { id });

    // Withdrawing what is not shown does nothing, and a new post starts afresh.
    m_notifications->withdraw(identifier);
    m_notifications->withdraw(QStringLiteral("never posted"));
    ASSERT_TRUE(post(QStringLiteral("review"), QStringLiteral("Third"), QString(), {}, identifier));
    // After a withdrawal the old id must not be reused, so the post asks for a new notification.
    // The count of closed ones stays at 1, as the two idle withdrawals sent no request.
    EXPECT_EQ(m_fake->received.last().replacesId, 0u);
    EXPECT_EQ(m_fake->closed.size(), 1);
}

TEST_F(NotificationsTest, WithdrawnWhileThePostIsUnansweredIsClosedOnArrival)
{
    ASSERT_NO_FATAL_FAILURE(startFakeService());
    // The task is kept rather than awaited, so that the withdrawal falls between the request and
    // its answer. No id is known at that point, so the closing has to wait until the answer brings
    // one.
    QCoro::Task<bool> posting = m_notifications->post(
        QStringLiteral("review"), QStringLiteral("Soon gone"), QString(), {}, QStringLiteral("x"));
    m_notifications->withdraw(QStringLiteral("x"));
    // The post itself still counts as delivered: the service took it, and it is closed only
    // afterwards.
    EXPECT_TRUE(async::runToCompletion(std::move(posting)));
    ASSERT_EQ(m_fake->received.size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_fake->closed.isEmpty(); }));
    EXPECT_EQ(m_fake->closed, QList<uint> { m_fake->received[0].id });
    EXPECT_TRUE(m_notifications->shownIdentifiers().isEmpty());
}

// The fake is not started here, so nobody owns the name. The post must report false and leave no
// identifier behind, and withdrawing that identifier must be harmless.
TEST_F(NotificationsTest, WithoutAServicePostingDoesNothing)
{
    QSignalSpy invoked(m_notifications.get(), &Notifications::actionInvoked);
    EXPECT_FALSE(
        post(QStringLiteral("review"), QStringLiteral("Nobody listens"), QString(), {}, QStringLiteral("y")));
    EXPECT_TRUE(m_notifications->shownIdentifiers().isEmpty());
    EXPECT_NO_THROW(m_notifications->withdraw(QStringLiteral("y")));
    EXPECT_TRUE(invoked.isEmpty());

    // A layer on a bus it cannot reach answers at once as well.
    Notifications unconnected(QDBusConnection(QStringLiteral("no such connection")));
    EXPECT_FALSE(
        async::runToCompletion(unconnected.post(QStringLiteral("review"), QStringLiteral("t"), QString())));
}

} // namespace

#include "NotificationsTest.moc"
