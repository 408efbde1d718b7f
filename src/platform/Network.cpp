#include "platform/Network.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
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

} // namespace network
