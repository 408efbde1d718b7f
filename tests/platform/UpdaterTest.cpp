/*
 * Drives the updater against a small HTTP server on loopback and checks the outcome, the message
 * and how many requests were made. A test stores the feed address in the preferences, then starts
 * a check either by calling the updater or by triggering its action. The address may also change
 * while the updater is alive, and its command has to follow. The server runs in the test's own
 * thread, so it can answer only while the event loop is turning, which is why results are waited
 * for.
 */
#include "platform/Updater.h"

#include "foundation/Async.h"
#include "platform/Preferences.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// A one-answer HTTP server on loopback: every request gets `status` and `body`.
class FeedServer final : public QObject
{
public:
    // Listening without a port number lets the system pick a free one, so url() is meaningful only
    // once this has succeeded.
    FeedServer()
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is drained until
            // it returns null.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request can arrive in pieces. They are gathered until the blank line that
                    // ends the headers, so a request split in two is still counted and answered
                    // once.
                    m_request += socket->readAll();
                    if (!m_request.contains("\r\n\r\n"))
                        return;
                    ++requests;
                    m_request.clear();
                    socket->write("HTTP/1.1 " + QByteArray::number(status) + " Answer\r\nContent-Type: application/json\r\n"
                                  + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n"
                                  + body);
                    // The socket closes only after the bytes already queued have been written, so
                    // the answer is not cut short.
                    socket->disconnectFromHost();
                });
                // Sockets belong to the server by default and would otherwise stay until it is
                // destroyed.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/feed.json").arg(m_server.serverPort()); }

    // Both the status and the body are read when a request is answered, so a test can change them
    // between checks.
    int status = 200;
    QByteArray body;
    int requests = 0;

private:
    QTcpServer m_server;
    QByteArray m_request;
};

// Uses the key the updater itself declares, so the tests and the updater cannot drift apart on its
// name.
void setFeed(Preferences &preferences, const QString &url)
{
    preferences.setValue(Updater::feedUrlKey, url);
}

TEST(Updater, ADevelopmentBuildIsNotStartedAndCannotCheck)
{
    Preferences preferences(Preferences::organisationName, Preferences::applicationName);
    FeedServer server;
    setFeed(preferences, server.url());
    // The feed address is usable here, so version 0.0.0 alone is what keeps the updater from
    // starting.
    Updater updater(QStringLiteral("0.0.0"), preferences);
    EXPECT_FALSE(updater.isStarted());
    EXPECT_FALSE(updater.canCheckForUpdates());
    EXPECT_FALSE(updater.checkAction()->isEnabled());
    const UpdateCheck result = async::runToCompletion(updater.checkForUpdates());
    EXPECT_EQ(result.outcome, UpdateCheck::Outcome::Failed);
    // The check failed before reaching the network, not because of an answer.
    EXPECT_EQ(server.requests, 0);
}

TEST(Updater, TheCommandFollowsTheFeedAddress)
{
    Preferences preferences(Preferences::organisationName, Preferences::applicationName);
    Updater updater(QStringLiteral("1.0.0"), preferences);
    EXPECT_TRUE(updater.isStarted());
    EXPECT_EQ(updater.checkAction()->text(), QStringLiteral("Check for Updates"));
    // Being started depends on the version, being able to check also on the address. The test
    // needs the preferences to hold no feed address at this point.
    EXPECT_FALSE(updater.canCheckForUpdates());
    EXPECT_FALSE(updater.checkAction()->isEnabled());

    QSignalSpy changes(&updater, &Updater::canCheckForUpdatesChanged);
    setFeed(preferences, QStringLiteral("https://updates.example.org/dovrin.json"));
    EXPECT_TRUE(updater.canCheckForUpdates());
    EXPECT_TRUE(updater.checkAction()->isEnabled());
    // Well formed, but not a scheme the updater accepts.
    setFeed(preferences, QStringLiteral("ftp://updates.example.org/dovrin.json"));
    EXPECT_FALSE(updater.canCheckForUpdates());
    setFeed(preferences, QStringLiteral("not an address"));
    EXPECT_FALSE(updater.checkAction()->isEnabled());
    // The signal marks changes of state, not of address: https turns checking on (1), ftp turns it
    // off (2), and the last address leaves it off, adding nothing.
    EXPECT_EQ(changes.count(), 2);

    // Nothing is fetched while the command is off.
    QSignalSpy finished(&updater, &Updater::checkFinished);
    // Triggering a disabled QAction does nothing, so no check starts and none finishes.
    updater.checkAction()->trigger();
    EXPECT_EQ(finished.count(), 0);
}

TEST(Updater, ChecksTheFeedAndSaysWhatItFound)
{
    Preferences preferences(Preferences::organisationName, Preferences::applicationName);
    // Answers are judged against running version 1.1.0. Versions compare part by part: 1.10 is
    // newer because 10 > 1, and 1.0 is older, which counts as up to date. Without a download
    // address an update is still reported, with a different message. Only a fragment of each
    // message is matched.
    const struct
    {
        int status;
        QByteArray body;
        UpdateCheck::Outcome outcome;
        const char *messageContains;
    } cases[] = {
        { 200, R"({"version":"1.2.0","url":"https://example.org/dovrin-1.2.0.deb","notes":"Faster"})",
          UpdateCheck::Outcome::Available, "download it from https://example.org/dovrin-1.2.0.deb" },
        { 200, R"({"version":"1.10"})", UpdateCheck::Outcome::Available, "can't install updates itself" },
        { 200, R"({"version":"1.1.0"})", UpdateCheck::Outcome::UpToDate, "1.1.0 is the latest version" },
        { 200, R"({"version":"1.0"})", UpdateCheck::Outcome::UpToDate, "is the latest version" },
        { 200, R"({"version":"banana"})", UpdateCheck::Outcome::Failed, "not a version number" },
        { 200, R"({"url":"https://example.org"})", UpdateCheck::Outcome::Failed, "Couldn't read the update feed" },
        { 200, "<html>", UpdateCheck::Outcome::Failed, "Couldn't read the update feed" },
        { 404, "{}", UpdateCheck::Outcome::Failed, "HTTP status 404" },
    };
    FeedServer server;
    setFeed(preferences, server.url());
    // One updater serves all the cases, so a check must leave nothing behind that spoils the next.
    Updater updater(QStringLiteral("1.1.0"), preferences);
    for (const auto &c : cases) {
        server.status = c.status;
        server.body = c.body;
        const UpdateCheck result = async::runToCompletion(updater.checkForUpdates());
        EXPECT_EQ(result.outcome, c.outcome) << c.body.constData();
        EXPECT_TRUE(result.message.contains(QString::fromUtf8(c.messageContains)))
            << c.body.constData() << " -> " << result.message.toStdString();
        EXPECT_EQ(result.currentVersion, QStringLiteral("1.1.0"));
    }
    // Exactly one request per case, eight in all: nothing is retried or answered from a cache.
    EXPECT_EQ(server.requests, int(std::size(cases)));
}

TEST(Updater, TheActionRunsOneCheckAtATime)
{
    Preferences preferences(Preferences::organisationName, Preferences::applicationName);
    FeedServer server;
    server.body = R"({"version":"2.0.0","notes":"New"})";
    setFeed(preferences, server.url());
    Updater updater(QStringLiteral("1.0.0"), preferences);
    QSignalSpy finished(&updater, &Updater::checkFinished);

    updater.checkAction()->trigger();
    // trigger() returns before the answer arrives, so the busy state can be seen here.
    EXPECT_TRUE(updater.isChecking());
    EXPECT_FALSE(updater.checkAction()->isEnabled());
    // This lands on the disabled action, which is why the server counts one request below.
    updater.checkAction()->trigger();
    // Ten seconds is only the upper limit. The test stops if no signal came, because
    // finished.at(0) below would then be out of range.
    ASSERT_TRUE(finished.wait(10'000));
    EXPECT_EQ(server.requests, 1);
    EXPECT_TRUE(updater.checkAction()->isEnabled());
    const UpdateCheck result = finished.at(0).at(0).value<UpdateCheck>();
    EXPECT_EQ(result.outcome, UpdateCheck::Outcome::Available);
    EXPECT_EQ(result.latestVersion, QStringLiteral("2.0.0"));
    EXPECT_EQ(result.notes, QStringLiteral("New"));
    // The feed gave no url, which leaves this empty without making the check fail.
    EXPECT_TRUE(result.downloadUrl.isEmpty());
}

TEST(Updater, AnUnreachableFeedIsReported)
{
    Preferences preferences(Preferences::organisationName, Preferences::applicationName);
    quint16 port = 0;
    {
        // Borrows a free port from the system and gives it back at the end of the block, leaving a
        // port number with no listener behind it.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        port = closed.serverPort();
    }
    setFeed(preferences, QStringLiteral("http://127.0.0.1:%1/feed.json").arg(port));
    Updater updater(QStringLiteral("1.0.0"), preferences);
    const UpdateCheck result = async::runToCompletion(updater.checkForUpdates());
    EXPECT_EQ(result.outcome, UpdateCheck::Outcome::Failed);
    EXPECT_TRUE(result.message.startsWith(QStringLiteral("Couldn't reach the update feed"))) << result.message.toStdString();
    // A failed check must not switch the command off, so the user can try again.
    EXPECT_TRUE(updater.canCheckForUpdates());
}

} // namespace
