#include "platform/SingleInstance.h"

#include "foundation/Files.h"
#include "foundation/Logging.h"
#include "platform/FolderLock.h"

#include <QCryptographicHash>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

namespace {

const QString kObjectPath = QStringLiteral("/dev/orvik/dovrin/Instance");
const QString kInterface = QStringLiteral("dev.orvik.dovrin.Instance");
// A launch that finds the folder taken waits this long for the running instance to answer.
constexpr int kHandOverTimeoutMs = 10000;
// ... and this long for it to own its name, which it asks for just after taking the lock.
constexpr int kOwnerWaitMs = 3000;

// The folder as the file system names it, so two spellings of one folder (a symbolic link, a
// trailing slash) share one name and one lock.
QString canonicalFolder(const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : canonical;
}

} // namespace

//! What the bus calls: the running instance's one method, exported as a scriptable slot.
class SingleInstanceReceiver final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "dev.orvik.dovrin.Instance")

public:
    explicit SingleInstanceReceiver(SingleInstance *owner)
        : QObject(owner)
        , m_owner(owner)
    {
    }

public Q_SLOTS:
    Q_SCRIPTABLE void Activate(const QStringList &arguments)
    {
        qCInfo(lcPlatform) << "another launch on this data folder handed over its arguments:" << arguments;
        Q_EMIT m_owner->activated(arguments);
    }

private:
    SingleInstance *m_owner;
};

SingleInstance::SingleInstance(QString dataFolder, QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_folder(std::move(dataFolder))
    , m_bus(std::move(bus))
{
}

SingleInstance::SingleInstance(QString dataFolder, std::function<QDBusConnection()> connectBus, QObject *parent)
    : QObject(parent)
    , m_folder(std::move(dataFolder))
    , m_connectBus(std::move(connectBus))
    , m_bus(QString())
{
}

SingleInstance::~SingleInstance()
{
    // A claim begun and never joined still uses this object on its worker, and gives back what it took.
    if (m_start.isValid() && !m_joined)
        join();
    if (m_ownsService && m_bus.isConnected()) {
        m_bus.unregisterService(m_service);
        m_bus.unregisterObject(kObjectPath);
    }
}

QString SingleInstance::serviceName(const QString &dataFolder)
{
    // A bus name element may not start with a digit; 16 bytes of the hash keep names apart.
    const QByteArray digest = QCryptographicHash::hash(canonicalFolder(dataFolder).toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("dev.orvik.dovrin.folder_") + QString::fromLatin1(digest.first(16).toHex());
}

void SingleInstance::beginClaim()
{
    if (m_start.isValid())
        return;
    // Made here, so that it lives on this thread, which answers the calls made to it.
    m_receiver = new SingleInstanceReceiver(this);
    // The lock decides at once, here, in a few system calls; the round trips to the bus go on on a
    // worker, which claim() waits for only when another launch holds the lock.
    files::makeFolder(m_folder);
    m_service = serviceName(m_folder);
    m_lockDecision = takeLock();
    m_start = QtConcurrent::run([this, owned = m_lockDecision.claim.outcome == Outcome::Owned] { return start(owned); });
}

SingleInstance::Start SingleInstance::start(bool owned)
{
    Start found;
    found.bus = m_connectBus ? m_connectBus() : m_bus;
    if (!found.bus.isConnected()) {
        if (owned)
            qCInfo(lcPlatform) << "no session bus; the lock file alone keeps a second copy off the data folder";
        return found;
    }
    if (!owned)
        return found;
    // The object is in place before the name is, so a launch that sees the name can always call.
    found.bus.registerObject(kObjectPath, m_receiver, QDBusConnection::ExportScriptableSlots);
    const auto registered = found.bus.interface()->registerService(
        m_service, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    found.ownsService = registered.isValid() && registered.value() == QDBusConnectionInterface::ServiceRegistered;
    if (!found.ownsService) {
        found.bus.unregisterObject(kObjectPath);
        qCWarning(lcPlatform) << "another process holds the bus name" << m_service
                              << "without the data folder's lock: later launches will not reach this one";
    }
    return found;
}

SingleInstance::Start SingleInstance::join()
{
    Start found = m_start.result();
    m_joined = true;
    m_bus = found.bus;
    m_ownsService = found.ownsService;
    return found;
}

bool SingleInstance::waitForOwner() const
{
    const QDeadlineTimer deadline(kOwnerWaitMs);
    for (;;) {
        const QDBusReply<bool> registered = m_bus.interface()->isServiceRegistered(m_service);
        if (registered.isValid() && registered.value())
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
}

SingleInstance::Claim SingleInstance::claim(const QStringList &arguments)
{
    beginClaim();
    const Lock lock = m_lockDecision;
    if (lock.claim.outcome == Outcome::Owned || !lock.heldElsewhere)
        return lock.claim;
    join();
    if (!m_bus.isConnected() || !waitForOwner())
        return lock.claim;
    delete m_receiver;
    m_receiver = nullptr;

    QDBusMessage call = QDBusMessage::createMethodCall(m_service, kObjectPath, kInterface, QStringLiteral("Activate"));
    call << arguments;
    // BlockWithGui keeps this thread's events flowing while it waits, so an instance in the same
    // process (as in tests) can answer.
    const QDBusMessage reply = m_bus.call(call, QDBus::BlockWithGui, kHandOverTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return {Outcome::HandedOver, {}};
    qCWarning(lcPlatform) << "the running instance did not take the launch:" << reply.errorName() << reply.errorMessage();
    return {Outcome::Refused,
            QStringLiteral("Dovrin is already running with the data folder “%1”, but it did not answer: %2")
                .arg(QDir::toNativeSeparators(m_folder), reply.errorMessage())};
}

SingleInstance::Lock SingleInstance::takeLock()
{
    m_lock = std::make_unique<FolderLock>(m_folder + QStringLiteral("/dovrin.lock"));
    const FolderLock::Result result = m_lock->tryLock();
    if (result == FolderLock::Result::Taken)
        return {{Outcome::Owned, {}}};
    const std::optional<qint64> pid = result == FolderLock::Result::HeldElsewhere ? m_lock->holder() : std::nullopt;
    m_lock.reset();
    if (result == FolderLock::Result::HeldElsewhere) {
        return {{Outcome::Refused,
                 QStringLiteral("Dovrin is already running with the data folder “%1”%2. Only one copy may use a "
                                "data folder at a time.")
                     .arg(QDir::toNativeSeparators(m_folder),
                          pid ? QStringLiteral(" (process %1)").arg(*pid) : QString())},
                true};
    }
    return {{Outcome::Refused,
             QStringLiteral("Dovrin could not lock its data folder “%1”, so it cannot be sure no other copy is "
                            "using it.")
                 .arg(QDir::toNativeSeparators(m_folder))}};
}

#include "SingleInstance.moc"
