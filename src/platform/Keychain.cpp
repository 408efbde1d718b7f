#include "platform/Keychain.h"

#include "foundation/AsyncSignals.h"

#include <qt6keychain/keychain.h>

#include <memory>

namespace {

// Jobs are owned here rather than auto-deleted, so that one is still alive when its queued
// finished() reaches us; deleteLater() because the last thing to touch it is its own signal.
struct JobDeleter
{
    void operator()(QKeychain::Job *job) const { job->deleteLater(); }
};
template<class J> using JobPtr = std::unique_ptr<J, JobDeleter>;

template<class J> JobPtr<J> makeJob(const QString &service, const QString &account)
{
    JobPtr<J> job(new J(service));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(account);
    return job;
}

QCoro::Task<> run(QKeychain::Job &job)
{
    // Listen before starting, so that the answer cannot come before anyone waits for it.
    async::Emission finished(&job, &QKeychain::Job::finished);
    job.start();
    co_await finished;
}

enum class Operation
{
    Read,
    Write,
    Remove
};

KeychainError errorOf(const QKeychain::Job &job, Operation operation)
{
    switch (job.error()) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return KeychainError(KeychainError::Reason::Unavailable,
            QStringLiteral("No keychain is available on this computer. Start a keyring "
                           "service such as GNOME Keyring or KWallet, then try again."));
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return KeychainError(KeychainError::Reason::Denied,
            QStringLiteral("Access to the keychain was refused. Unlock the keychain, then "
                           "try again."));
    default:
        break;
    }
    QString sentence;
    switch (operation) {
    case Operation::Read:
        sentence = QStringLiteral("The keychain could not be read (%1).");
        break;
    case Operation::Write:
        sentence = QStringLiteral("The keychain could not save the item (%1).");
        break;
    case Operation::Remove:
        sentence = QStringLiteral("The keychain could not delete the item (%1).");
        break;
    }
    return KeychainError(KeychainError::Reason::Failed, sentence.arg(job.errorString()));
}

} // namespace

namespace keychain {

QCoro::Task<std::optional<QByteArray>> read(QString service, QString account)
{
    const auto job = makeJob<QKeychain::ReadPasswordJob>(service, account);
    co_await run(*job);
    switch (job->error()) {
    case QKeychain::NoError:
        co_return job->binaryData();
    case QKeychain::EntryNotFound:
        co_return std::nullopt;
    default:
        throw errorOf(*job, Operation::Read);
    }
}

QCoro::Task<> write(QString service, QString account, QByteArray secret)
{
    const auto job = makeJob<QKeychain::WritePasswordJob>(service, account);
    job->setBinaryData(secret);
    co_await run(*job);
    if (job->error() != QKeychain::NoError)
        throw errorOf(*job, Operation::Write);
}

QCoro::Task<> remove(QString service, QString account)
{
    const auto job = makeJob<QKeychain::DeletePasswordJob>(service, account);
    co_await run(*job);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw errorOf(*job, Operation::Remove);
}

} // namespace keychain
