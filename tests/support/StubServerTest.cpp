// The scripted loopback server that tests use for replies a real server seldom gives.
#include "QtPrinters.h"
#include "StubServer.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// What the caller sees of one reply. Status and error are kept apart because a reply that breaks
// part-way can have both.
struct Outcome
{
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QByteArray contentType;
    QByteArray extra; //!< the X-Extra header
};

// One request through Qt's network layer, as the application sends them.
class Client
{
public:
    // Takes the method as text, so one call serves GET and POST. The reply belongs to m_network,
    // so the client must outlive it unless wait() has taken it.
    QNetworkReply *send(const QUrl &url, const QByteArray &method = "GET", const QByteArray &body = {})
    {
        QNetworkRequest request(url);
        request.setRawHeader("X-Asked-By", "the test");
        if (!body.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain"));
        return m_network.sendCustomRequest(request, method, body);
    }

    static Outcome wait(QNetworkReply *reply)
    {
        // finished is emitted once. Waiting for it on a reply that is already done would never
        // return, as can happen to the second of two replies while the first is waited for.
        if (!reply->isFinished()) {
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
        }
        // The status is 0 when no HTTP status arrived. Everything is copied out before the reply
        // is scheduled for deletion.
        Outcome outcome{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->error(),
                        reply->readAll(), reply->rawHeader("Content-Type"), reply->rawHeader("X-Extra")};
        reply->deleteLater();
        return outcome;
    }

    Outcome fetch(const QUrl &url, const QByteArray &method = "GET", const QByteArray &body = {})
    {
        return wait(send(url, method, body));
    }

private:
    QNetworkAccessManager m_network;
};

} // namespace

TEST(StubServer, AnswersInScriptOrderAndKeepsTheRequests)
{
    StubServer stub;
    ASSERT_TRUE(stub.isListening());
    EXPECT_EQ(stub.url().host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(stub.url().path(), QStringLiteral("/"));
    // The length is given because the second byte is zero: without it the text would end after one
    // byte instead of five. 0xff is never valid UTF-8, so this also shows that the body passes
    // through as raw bytes.
    stub.add({418, {{"X-Extra", "first"}}, QByteArray("\xff\x00raw", 5)});
    stub.addJson(201, R"({"id":1})", {{"X-Extra", "second"}});

    Client client;
    const Outcome first = client.fetch(stub.url(QStringLiteral("/one?page=2")));
    EXPECT_EQ(first.status, 418);
    EXPECT_EQ(first.body, QByteArray("\xff\x00raw", 5));
    EXPECT_EQ(first.extra, "first");
    // add() sends the headers as given and puts in no content type; only the JSON form does.
    EXPECT_TRUE(first.contentType.isEmpty());

    const Outcome second = client.fetch(stub.url(QStringLiteral("/two")), "POST", "hello body");
    EXPECT_EQ(second.status, 201);
    EXPECT_EQ(second.body, R"({"id":1})");
    EXPECT_EQ(second.extra, "second");
    EXPECT_EQ(second.contentType, "application/json; charset=utf-8");

    ASSERT_EQ(stub.requests().size(), 2);
    const StubServer::Request &get = stub.requests()[0];
    EXPECT_EQ(get.method, "GET");
    EXPECT_EQ(get.target, "/one?page=2");
    // Sent as X-Asked-By and looked up in lower case, so this checks that case is ignored.
    EXPECT_EQ(get.header("x-asked-by"), QByteArray("the test"));
    EXPECT_FALSE(get.header("X-Not-Sent").has_value());
    EXPECT_TRUE(get.body.isEmpty());
    const StubServer::Request &post = stub.requests()[1];
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.target, "/two");
    EXPECT_EQ(post.body, "hello body");
    // "hello body" is 10 bytes; Qt adds this header itself, and the stub relies on it to know when
    // the body is complete.
    EXPECT_EQ(post.header("Content-Length"), QByteArray("10"));
}

TEST(StubServer, WithoutAScriptTheResponderAnswers)
{
    StubServer stub;
    Client client;
    const Outcome unscripted = client.fetch(stub.url(QStringLiteral("/x")));
    EXPECT_EQ(unscripted.status, 500);
    EXPECT_EQ(unscripted.body, R"({"message":"the stub has no reply left"})");

    stub.setResponder([](const StubServer::Request &request) {
        return StubServer::Reply{202, {}, "echo " + request.target};
    });
    // Queued after the responder is set and still used first. It serves /a and leaves the queue
    // empty, so /b reaches the responder.
    stub.addJson(200, "{}");
    EXPECT_EQ(client.fetch(stub.url(QStringLiteral("/a"))).status, 200); // the script comes first
    const Outcome echoed = client.fetch(stub.url(QStringLiteral("/b")));
    EXPECT_EQ(echoed.status, 202);
    EXPECT_EQ(echoed.body, "echo /b");
    // /x, /a and /b: requests are recorded whether the script or the responder answers them.
    EXPECT_EQ(stub.requests().size(), 3);
}

TEST(StubServer, HeldRequestsAreRecordedAndAnsweredOnRelease)
{
    StubServer stub;
    stub.addJson(200, R"("first")");
    stub.addJson(200, R"("second")");
    stub.hold();
    Client client;
    QNetworkReply *first = client.send(stub.url(QStringLiteral("/1")));
    // Waits for the first request to be recorded before sending the second. They travel on
    // separate connections, so their order of arrival would otherwise be open, and replies are
    // given out in that order. Waiting also turns the event loop that both the stub and the client
    // need.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stub.requests().size() == 1; }, 10000));
    QNetworkReply *second = client.send(stub.url(QStringLiteral("/2")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return stub.requests().size() == 2; }, 10000));
    EXPECT_FALSE(first->isFinished());
    EXPECT_FALSE(second->isFinished());

    stub.release();
    EXPECT_EQ(Client::wait(first).body, R"("first")");
    EXPECT_EQ(Client::wait(second).body, R"("second")");
    // Both scripted replies went to the held requests, so an immediate 500 shows the default
    // responder at work.
    EXPECT_EQ(client.fetch(stub.url(QStringLiteral("/3"))).status, 500); // no longer held
}

TEST(StubServer, ACutShortReplyBreaksTheConnectionOnce)
{
    StubServer stub;
    // The head announces 27 bytes, but only the first 5, {"acc, are sent, so the token's value
    // never leaves the stub.
    stub.addCutShort(StubServer::Reply::json(200, R"({"access_token":"gho_lost"})"), 5);
    stub.addJson(200, R"({"ok":true})");
    Client client;
    const Outcome broken = client.fetch(stub.url(QStringLiteral("/cut")));
    EXPECT_NE(broken.error, QNetworkReply::NoError);
    EXPECT_FALSE(broken.body.contains("gho_lost"));
    EXPECT_EQ(stub.requests().size(), 1); // broken part-way: not sent again behind the caller's back

    // The second scripted reply is still there for this request; a silent repeat of /cut would
    // have used it up.
    const Outcome next = client.fetch(stub.url(QStringLiteral("/after")));
    EXPECT_EQ(next.error, QNetworkReply::NoError);
    EXPECT_EQ(next.body, R"({"ok":true})");
}
