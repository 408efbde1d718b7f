#include "platform/Network.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>

namespace network {

QNetworkAccessManager &shared()
{
    Q_ASSERT_X(QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread(),
               "network::shared", "the HTTP client belongs to the main thread");
    // A QPointer, so that a test program that makes a second application object after the first
    // has gone gets a fresh client instead of a dangling one.
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = new QNetworkAccessManager(QCoreApplication::instance());
        manager->setAutoDeleteReplies(false);
    }
    return *manager;
}

namespace {

ScopedTransferTimeout *innermostOverride = nullptr;

} // namespace

ScopedTransferTimeout::ScopedTransferTimeout(std::chrono::milliseconds timeout)
    : m_timeout(timeout)
    , m_previous(innermostOverride)
{
    innermostOverride = this;
}

ScopedTransferTimeout::~ScopedTransferTimeout()
{
    innermostOverride = m_previous;
}

void setTransferTimeout(QNetworkRequest &request)
{
    const std::chrono::milliseconds timeout = innermostOverride ? innermostOverride->m_timeout : transferTimeout;
    request.setTransferTimeout(int(timeout.count()));
}

bool timedOut(const QNetworkReply &reply)
{
    return reply.error() == QNetworkReply::OperationCanceledError || reply.error() == QNetworkReply::TimeoutError;
}

} // namespace network
