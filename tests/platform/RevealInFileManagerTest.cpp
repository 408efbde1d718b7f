/*
 * Sends a folder through desktop::revealInFileManager and checks which of two routes it takes: a
 * ShowItems call over D-Bus when a file manager owns the service name, or the callback with a
 * local file URL when none does. The fake service lives in the test's own process, so its slot
 * runs from the event loop and a test has to spin that loop before it looks at what arrived. The
 * fixture gives the service name back after each test, because the fallback test needs a bus on
 * which nobody owns it.
 */
#include "platform/OpenUrl.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTest>
#include <QUrl>

#include <memory>

namespace {

// A file manager of our own on a connection of its own, answering as the desktop's would.
class FakeFileManager final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // One entry for each call, holding that call's whole list: two folders in one call make one
    // entry of two.
    QList<QStringList> shown;
    QStringList startupIds;

public Q_SLOTS:
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        shown.append(uris);
        startupIds.append(startupId);
    }
};

class RevealInFileManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A skip here keeps the test's body from running, but TearDown still runs, which is why it
        // checks m_serviceBus for null.
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus";
        if (QDBusConnection::sessionBus().interface()->isServiceRegistered(desktop::fileManagerService))
            GTEST_SKIP() << "a real file manager is on this bus: run through ctest";
    }

    void TearDown() override
    {
        if (m_serviceBus) {
            m_serviceBus->unregisterService(desktop::fileManagerService);
            m_serviceBus->unregisterObject(desktop::fileManagerPath);
            // The name is copied out first: it is still needed to disconnect once the connection
            // object is gone.
            const QString name = m_serviceBus->name();
            m_serviceBus.reset();
            QDBusConnection::disconnectFromBus(name);
        }
    }

    void startFakeService()
    {
        m_serviceBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-file-manager")));
        ASSERT_TRUE(m_serviceBus->isConnected());
        // The object goes up before the name is taken, so whoever sees the name owned also finds
        // something there to answer.
        ASSERT_TRUE(m_serviceBus->registerObject(desktop::fileManagerPath, &m_fake, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(m_serviceBus->registerService(desktop::fileManagerService));
    }

    FakeFileManager m_fake;
    std::unique_ptr<QDBusConnection> m_serviceBus;
};

} // namespace

TEST_F(RevealInFileManagerTest, TheFileManagerShowsTheFolderSelected)
{
    startFakeService();
    QList<QUrl> opened;
    desktop::revealInFileManager(QStringLiteral("/home/ann/Dovrin/acme-api.worktrees/42 fix login"),
                                 QDBusConnection::sessionBus(), [&opened](const QUrl &url) { opened.append(url); });
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_fake.shown.isEmpty(); }, 5000));
    // The one space in the path arrives as %20: the service is given encoded URIs, not plain
    // paths.
    EXPECT_EQ(m_fake.shown, QList<QStringList>{{u"file:///home/ann/Dovrin/acme-api.worktrees/42%20fix%20login"_qs}});
    EXPECT_EQ(m_fake.startupIds, QStringList{QString()});
    // Keeps the event loop running a little longer, so that a fallback triggered after the call
    // would still be caught.
    QTest::qWait(50);
    EXPECT_TRUE(opened.isEmpty()) << "the file manager answered: nothing else opens";
}

TEST_F(RevealInFileManagerTest, WithoutAFileManagerTheFolderIsOpenedInstead)
{
    QList<QUrl> opened;
    desktop::revealInFileManager(QStringLiteral("/home/ann/Dovrin/acme-api.worktrees/42-fix"),
                                 QDBusConnection::sessionBus(), [&opened](const QUrl &url) { opened.append(url); });
    ASSERT_TRUE(QTest::qWaitFor([&opened] { return !opened.isEmpty(); }, 5000));
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(u"/home/ann/Dovrin/acme-api.worktrees/42-fix"_qs)});

    // A bus that is not there opens the folder at once.
    opened.clear();
    // A connection name nobody registered gives a disconnected QDBusConnection. There is no wait
    // after this call, so the callback has to run before revealInFileManager returns.
    desktop::revealInFileManager(QStringLiteral("/tmp/x"), QDBusConnection(QStringLiteral("no-such-bus")),
                                 [&opened](const QUrl &url) { opened.append(url); });
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(u"/tmp/x"_qs)});
}

#include "RevealInFileManagerTest.moc"
