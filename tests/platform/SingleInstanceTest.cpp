// One instance per data folder, on a private session bus of the test's own.
#include "platform/SingleInstance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QLockFile>
#include <QThread>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

namespace {

using Outcome = SingleInstance::Outcome;

class SingleInstanceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                       QStringLiteral("--print-address=1")});
        ASSERT_TRUE(m_daemon.waitForStarted()) << "dbus-daemon is needed";
        while (!m_daemon.canReadLine())
            ASSERT_TRUE(m_daemon.waitForReadyRead(30000)) << m_daemon.readAllStandardError().toStdString();
        m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
    }

    void TearDown() override
    {
        for (const QString &name : std::as_const(m_connections))
            QDBusConnection::disconnectFromBus(name);
        m_daemon.terminate();
        m_daemon.waitForFinished();
    }

    // A connection of its own on the private bus, as each launch has.
    QDBusConnection connect(const QString &name)
    {
        m_connections.append(name);
        QDBusConnection bus = QDBusConnection::connectToBus(m_address, name);
        EXPECT_TRUE(bus.isConnected()) << bus.lastError().message().toStdString();
        return bus;
    }

    // A connection to no bus at all, as a launch without a session bus has.
    QDBusConnection noBus(const QString &name)
    {
        m_connections.append(name);
        const QDBusConnection bus =
            QDBusConnection::connectToBus(QStringLiteral("unix:path=%1").arg(m_root.filePath(QStringLiteral("none"))), name);
        EXPECT_FALSE(bus.isConnected());
        return bus;
    }

    QString folder(const QString &name) const { return m_root.filePath(name); }

    // Who owns `service` on `bus`, once somebody does (an instance asks for its name on its claim's
    // worker, after its claim has told it that it owns the folder), or nobody after a few seconds.
    static QString ownerOnceOwned(const QDBusConnection &bus, const QString &service)
    {
        const QDeadlineTimer deadline(5000);
        while (!bus.interface()->isServiceRegistered(service).value() && !deadline.hasExpired())
            QThread::msleep(5);
        return bus.interface()->serviceOwner(service).value();
    }

    QTemporaryDir m_root;
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};

TEST_F(SingleInstanceTest, ASecondLaunchOnTheFolderHandsItsArgumentsToTheFirstAndTheFolderIsFreeOnceItEnds)
{
    const QString data = folder(QStringLiteral("data"));
    QDBusConnection firstBus = connect(QStringLiteral("first"));
    auto first = std::make_unique<SingleInstance>(data, firstBus);
    QSignalSpy activated(first.get(), &SingleInstance::activated);
    ASSERT_EQ(first->claim({}).outcome, Outcome::Owned);
    EXPECT_EQ(ownerOnceOwned(firstBus, SingleInstance::serviceName(data)), firstBus.baseService());
    EXPECT_TRUE(QFile::exists(data + QStringLiteral("/dovrin.lock")));
    EXPECT_EQ(activated.size(), 0);

    SingleInstance second(data, connect(QStringLiteral("second")));
    const QStringList arguments{QStringLiteral("--some-option"), QStringLiteral("a value with spaces")};
    const SingleInstance::Claim claim = second.claim(arguments);
    EXPECT_EQ(claim.outcome, Outcome::HandedOver) << claim.message.toStdString();
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated.at(0).at(0).toStringList(), arguments);

    // The first is gone: its name and its lock with it.
    first.reset();
    SingleInstance third(data, connect(QStringLiteral("third")));
    EXPECT_EQ(third.claim({}).outcome, Outcome::Owned);
}

TEST_F(SingleInstanceTest, EachFolderHasItsOwnInstanceAndOtherSpellingsOfAFolderAreTheSameFolder)
{
    const QString a = folder(QStringLiteral("a"));
    ASSERT_TRUE(QDir().mkpath(a));
    ASSERT_TRUE(QFile::link(a, folder(QStringLiteral("link-to-a"))));
    struct Case
    {
        QString folder;
        Outcome expected;
    };
    const Case cases[] = {
        {a, Outcome::Owned},
        {folder(QStringLiteral("b")), Outcome::Owned},
        {folder(QStringLiteral("link-to-a")), Outcome::HandedOver},
        {folder(QStringLiteral("b/../a/")), Outcome::HandedOver},
        {folder(QStringLiteral("c")), Outcome::Owned},
    };
    std::vector<std::unique_ptr<SingleInstance>> running;
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        running.push_back(std::make_unique<SingleInstance>(c.folder, connect(QStringLiteral("launch-%1").arg(++n))));
        EXPECT_EQ(running.back()->claim({}).outcome, c.expected);
    }
    EXPECT_NE(SingleInstance::serviceName(a), SingleInstance::serviceName(folder(QStringLiteral("b"))));
}

TEST_F(SingleInstanceTest, WithoutTheBusTheLockFileKeepsASecondCopyOffTheFolder)
{
    const QString data = folder(QStringLiteral("data"));
    // The first with no bus, or on a bus the second cannot see: either way only the lock tells.
    for (const bool firstHasBus : {false, true}) {
        SCOPED_TRACE(firstHasBus);
        const QString suffix = QString::number(int(firstHasBus));
        auto first = std::make_unique<SingleInstance>(
            data, firstHasBus ? connect(QStringLiteral("first") + suffix) : noBus(QStringLiteral("first") + suffix));
        ASSERT_EQ(first->claim({}).outcome, Outcome::Owned);

        SingleInstance second(data, noBus(QStringLiteral("second") + suffix));
        const SingleInstance::Claim refused = second.claim({QStringLiteral("--x")});
        EXPECT_EQ(refused.outcome, Outcome::Refused);
        EXPECT_TRUE(refused.message.contains(QStringLiteral("already running"))) << refused.message.toStdString();
        EXPECT_TRUE(refused.message.contains(QDir::toNativeSeparators(data))) << refused.message.toStdString();
        EXPECT_TRUE(refused.message.contains(QString::number(QCoreApplication::applicationPid())))
            << refused.message.toStdString();

        first.reset();
        SingleInstance third(data, noBus(QStringLiteral("third") + suffix));
        EXPECT_EQ(third.claim({}).outcome, Outcome::Owned);
    }
}

// A launch begins its claim on a worker, connecting to the bus there, and joins it later: the first
// owns the folder, a second hands over from the main thread, and one begun but never joined is given
// back whole when it ends.
TEST_F(SingleInstanceTest, AClaimBegunOnAWorkerOwnsOrHandsOverOnceJoined)
{
    const QString data = folder(QStringLiteral("data"));
    // Connected on the claim's worker; the name is listed here so that TearDown disconnects it.
    const auto onWorker = [this](const QString &name) {
        m_connections.append(name);
        return [address = m_address, name] { return QDBusConnection::connectToBus(address, name); };
    };

    auto first = std::make_unique<SingleInstance>(data, onWorker(QStringLiteral("first")));
    QSignalSpy activated(first.get(), &SingleInstance::activated);
    first->beginClaim();
    ASSERT_EQ(first->claim({}).outcome, Outcome::Owned);
    EXPECT_TRUE(QFile::exists(data + QStringLiteral("/dovrin.lock")));

    SingleInstance second(data, onWorker(QStringLiteral("second")));
    second.beginClaim();
    const QStringList arguments{QStringLiteral("--from-the-second")};
    const SingleInstance::Claim claim = second.claim(arguments);
    EXPECT_EQ(claim.outcome, Outcome::HandedOver) << claim.message.toStdString();
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated.at(0).at(0).toStringList(), arguments);
    // The second wrote nothing into the folder: the first's lock is all there is.
    EXPECT_EQ(QDir(data).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("dovrin.lock")});

    // Begun, never joined, gone: the name and the lock it took are given back.
    first.reset();
    auto abandoned = std::make_unique<SingleInstance>(data, onWorker(QStringLiteral("abandoned")));
    abandoned->beginClaim();
    abandoned.reset();
    SingleInstance last(data, onWorker(QStringLiteral("last")));
    last.beginClaim();
    EXPECT_EQ(last.claim({}).outcome, Outcome::Owned);
}

TEST_F(SingleInstanceTest, AHolderOfTheNameThatDoesNotAnswerRefusesTheLaunchInsteadOfLettingItStart)
{
    // A copy that hangs: it holds the folder's lock and the name, and answers nothing.
    const QString data = folder(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(data));
    QLockFile hung(data + QStringLiteral("/dovrin.lock"));
    ASSERT_TRUE(hung.tryLock(0));
    QDBusConnection squatter = connect(QStringLiteral("squatter"));
    ASSERT_TRUE(squatter.registerService(SingleInstance::serviceName(data)));

    SingleInstance launch(data, connect(QStringLiteral("launch")));
    const SingleInstance::Claim claim = launch.claim({});
    EXPECT_EQ(claim.outcome, Outcome::Refused);
    EXPECT_TRUE(claim.message.contains(QStringLiteral("did not answer"))) << claim.message.toStdString();
    EXPECT_TRUE(hung.isLocked()) << "the hung copy keeps the folder";
}

TEST_F(SingleInstanceTest, TheLockDecidesWhoOwnsTheFolder)
{
    // A process that holds the name without the folder's lock is no copy on the folder: the launch
    // that takes the lock owns it, and a later launch is kept off by that lock.
    const QString data = folder(QStringLiteral("data"));
    QDBusConnection squatter = connect(QStringLiteral("squatter"));
    ASSERT_TRUE(squatter.registerService(SingleInstance::serviceName(data)));
    auto owner = std::make_unique<SingleInstance>(data, connect(QStringLiteral("owner")));
    EXPECT_EQ(owner->claim({}).outcome, Outcome::Owned);
    EXPECT_TRUE(QFile::exists(data + QStringLiteral("/dovrin.lock")));

    SingleInstance later(data, noBus(QStringLiteral("later")));
    EXPECT_EQ(later.claim({}).outcome, Outcome::Refused);
}

TEST_F(SingleInstanceTest, ALockFileLeftByACopyThatCrashedKeepsNobodyOff)
{
    // A copy that died keeps no lock (the kernel gives it back), only its file, which still names it.
    const QString data = folder(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(data));
    QFile left(data + QStringLiteral("/dovrin.lock"));
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write("2147483000\ndovrin\nsomewhere\n");
    left.close();

    auto launch = std::make_unique<SingleInstance>(data, noBus(QStringLiteral("launch")));
    ASSERT_EQ(launch->claim({}).outcome, Outcome::Owned);
    // The file now names this process, for the sentence a later launch prints.
    SingleInstance later(data, noBus(QStringLiteral("later")));
    const SingleInstance::Claim refused = later.claim({});
    EXPECT_EQ(refused.outcome, Outcome::Refused);
    EXPECT_TRUE(refused.message.contains(QStringLiteral("(process %1)").arg(QCoreApplication::applicationPid())))
        << refused.message.toStdString();

    // Given back whole: the file goes with the lock.
    launch.reset();
    EXPECT_FALSE(QFile::exists(data + QStringLiteral("/dovrin.lock")));
}

TEST_F(SingleInstanceTest, ALaunchRightBehindTheOwnerWaitsForItsNameAndHandsOver)
{
    // The owner is told it owns the folder once it has the lock, and its bus is slow to connect:
    // a launch right behind it finds the lock taken and no name yet, and waits for the name rather
    // than refusing.
    const QString data = folder(QStringLiteral("data"));
    m_connections.append(QStringLiteral("slow owner"));
    SingleInstance owner(data, [address = m_address] {
        QThread::msleep(600);
        return QDBusConnection::connectToBus(address, QStringLiteral("slow owner"));
    });
    QSignalSpy activated(&owner, &SingleInstance::activated);
    QElapsedTimer waited;
    waited.start();
    owner.beginClaim();
    ASSERT_EQ(owner.claim({}).outcome, Outcome::Owned);
    EXPECT_LT(waited.elapsed(), 450) << "the lock alone decided";

    SingleInstance launch(data, connect(QStringLiteral("launch")));
    const SingleInstance::Claim claim = launch.claim({QStringLiteral("--right-behind")});
    EXPECT_EQ(claim.outcome, Outcome::HandedOver) << claim.message.toStdString();
    EXPECT_GE(waited.elapsed(), 450) << "it waited for the name";
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated.at(0).at(0).toStringList(), QStringList{QStringLiteral("--right-behind")});
}

} // namespace
