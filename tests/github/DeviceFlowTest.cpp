/*
 * Checks the device sign-in from both ends: what requestDeviceCode and pollForToken return or
 * throw, and which requests and waits they cause on the way. One fixture runs the calls against a
 * simulated GitHub that keeps its own state and request log, the other against a stub that hands
 * out scripted replies in the order they were queued. Both steer the application to their server
 * before a call starts. A scoped sleep override stands in for the waits between polls and records
 * them, so it has to exist before polling begins. Failures are compared as AuthError values and by
 * the sentence the user reads.
 */
#include "github/DeviceFlow.h"
#include "platform/Preferences.h"

#include "GitHubSim.h"
#include "QtPrinters.h"
#include "ScopedEnvironment.h"
#include "StubServer.h"
#include "TaskOutcome.h"
#include "foundation/Async.h"
#include "platform/Network.h"

#include <gtest/gtest.h>

#include <QByteArrayList>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTimer>

#include <chrono>
#include <limits>
#include <optional>
#include <vector>

using namespace std::chrono_literals;

// Readable failures: gtest finds this by argument-dependent lookup.
void PrintTo(const AuthError &error, std::ostream *out)
{
    *out << "AuthError(" << error.what() << ')';
}

namespace {

using Waits = std::vector<std::chrono::milliseconds>;

// Turns whole seconds into the milliseconds that ScopedSleepOverride records, so a list can be
// compared with recorded() directly: seconds({5, 10}) holds 5000 ms and 10000 ms.
Waits seconds(std::initializer_list<qint64> values)
{
    Waits out;
    for (qint64 v : values)
        out.push_back(std::chrono::seconds(v));
    return out;
}

// Replies as GitHub's sign-in host sends them: a JSON content type whatever the body holds.
StubServer::Reply jsonReply(int status, QByteArray body)
{
    return StubServer::Reply::json(status, std::move(body));
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Carries the same values as stubCode() for the same arguments, so a parsed reply can be compared
// with stubCode() as a whole. Change the two together.
QJsonObject deviceCodeReply(qint64 interval = 5, qint64 expiresIn = 900)
{
    return QJsonObject{{QStringLiteral("device_code"), QStringLiteral("dc-123")},
                       {QStringLiteral("user_code"), QStringLiteral("WDJB-MJHT")},
                       {QStringLiteral("verification_uri"), QStringLiteral("https://github.com/login/device")},
                       {QStringLiteral("expires_in"), expiresIn},
                       {QStringLiteral("interval"), interval}};
}

// The parsed counterpart of deviceCodeReply(), which lets a polling test start without requesting
// a code first. The parameters put the interval first, while DeviceCode's initializer takes the
// lifetime before the interval, hence the swapped order in the braces.
DeviceCode stubCode(qint64 interval = 5, qint64 expiresIn = 900)
{
    return DeviceCode{QStringLiteral("dc-123"), QStringLiteral("WDJB-MJHT"),
                      QUrl(QStringLiteral("https://github.com/login/device")), expiresIn, interval};
}

// Tests send this body with status 200: the token endpoint tells its errors in the JSON, so the
// poll has to look there and not at the status alone.
QJsonObject errorReply(const QString &error)
{
    return QJsonObject{{QStringLiteral("error"), error}};
}

// The form's items, whatever their order.
QSet<QByteArray> formItems(const QByteArray &body)
{
    // A set forgets order and repeats, so comparing sets says nothing about how many separators
    // were written. The form test counts those itself.
    const QByteArrayList items = body.split('&');
    return QSet<QByteArray>(items.begin(), items.end());
}

// --- The exact sentences --------------------------------------------------------------------

TEST(AuthError, SentencesAndEquality)
{
    struct Case
    {
        AuthError error;
        AuthError::Kind kind;
        QString sentence;
    };
    // The HTTP rows pin how a body becomes the tail of the sentence. A JSON body gives its
    // "message", a page of markup gives nothing, and text/html as the content type drops even
    // plain words. Other text is trimmed, so "  busy  \n" ends as ": busy". With no text left the
    // colon goes too, as in "GitHub returned HTTP 0".
    const Case cases[] = {
        {AuthError::http(502, QStringLiteral("{\"message\":\"Server Error\"}")), AuthError::Kind::Http,
         QStringLiteral("GitHub returned HTTP 502: Server Error")},
        {AuthError::http(502, QStringLiteral("<!DOCTYPE html><html><body>Unicorn!</body></html>")),
         AuthError::Kind::Http, QStringLiteral("GitHub returned HTTP 502")},
        {AuthError::http(500, QStringLiteral("Server Error"), "text/html; charset=utf-8"), AuthError::Kind::Http,
         QStringLiteral("GitHub returned HTTP 500")},
        {AuthError::http(400, QStringLiteral("  busy  \n")), AuthError::Kind::Http,
         QStringLiteral("GitHub returned HTTP 400: busy")},
        {AuthError::http(0, QString()), AuthError::Kind::Http, QStringLiteral("GitHub returned HTTP 0")},
        {AuthError::network(QStringLiteral("Connection refused")), AuthError::Kind::Network,
         QStringLiteral("Network error: Connection refused")},
        {AuthError::parse(AuthError::notAnObject), AuthError::Kind::Parse,
         QStringLiteral("Could not parse GitHub response: response is not a JSON object")},
        {AuthError::parse(AuthError::deviceCodeFieldsMissing), AuthError::Kind::Parse,
         QStringLiteral("Could not parse GitHub response: device code response missing fields")},
        {AuthError::parse(AuthError::tokenFieldsMissing), AuthError::Kind::Parse,
         QStringLiteral("Could not parse GitHub response: token response missing 'access_token' and 'error'")},
        {AuthError::server(QStringLiteral("bad_verification_code")), AuthError::Kind::Server,
         QStringLiteral("GitHub error: bad_verification_code")},
        {AuthError::denied(), AuthError::Kind::Denied, QStringLiteral("Authorization was denied.")},
        {AuthError::expired(), AuthError::Kind::Expired,
         QStringLiteral("The code expired before you authorized. Try again.")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.error.kind(), c.kind);
        EXPECT_EQ(c.error.message(), c.sentence);
        // what() has to be the UTF-8 form of message(), so code that catches a plain
        // std::exception shows the same sentence.
        EXPECT_STREQ(c.error.what(), c.sentence.toUtf8().constData());
    }
    // Two errors are equal when kind, status and payload all agree. The unequal pairs below differ
    // in one of these at a time: 502 against 503, "x" against "y", then the same "x" under two
    // kinds.
    EXPECT_EQ(AuthError::http(502, QStringLiteral("x")), AuthError::http(502, QStringLiteral("x")));
    EXPECT_FALSE(AuthError::http(502, QStringLiteral("x")) == AuthError::http(503, QStringLiteral("x")));
    EXPECT_FALSE(AuthError::http(502, QStringLiteral("x")) == AuthError::http(502, QStringLiteral("y")));
    EXPECT_FALSE(AuthError::server(QStringLiteral("x")) == AuthError::parse(QStringLiteral("x")));
    EXPECT_EQ(AuthError::denied(), AuthError::denied());
    EXPECT_FALSE(AuthError::denied() == AuthError::expired());
}

TEST(DeviceFlowForm, PercentEncodesAsAQueryComponentWithSpacesAsPercent20AndColonsKept)
{
    struct Case
    {
        QString value;
        QByteArray encoded;
    };
    // A plus sign must become %2B, because a form decoder reads a bare one as a space. Letters
    // outside ASCII are encoded by their UTF-8 bytes, so one "é" gives the two escapes %C3%A9. A
    // null string still sends its key, as "v=".
    const Case cases[] = {
        {QStringLiteral("read:user read:org repo project"), "read:user%20read:org%20repo%20project"},
        {QStringLiteral("urn:ietf:params:oauth:grant-type:device_code"), "urn:ietf:params:oauth:grant-type:device_code"},
        {QStringLiteral("AZaz09-._~"), "AZaz09-._~"},
        {QStringLiteral("a+b&c=d/e?f#g"), "a%2Bb%26c%3Dd%2Fe%3Ff%23g"},
        {QStringLiteral("é"), "%C3%A9"},
        {QString(), ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(deviceflow::formBody({{QStringLiteral("v"), c.value}}), "v=" + c.encoded) << c.value.toStdString();

    // Names are encoded like values: "a b" becomes "a%20b". One separator for two items also rules
    // out a leading or trailing "&".
    const QByteArray two = deviceflow::formBody({{QStringLiteral("a b"), QStringLiteral("1")}, {QStringLiteral("c"), QStringLiteral("2")}});
    EXPECT_EQ(formItems(two), (QSet<QByteArray>{"a%20b=1", "c=2"}));
    EXPECT_EQ(two.count('&'), 1);
}

// --- Against the simulated GitHub -----------------------------------------------------------

class DeviceFlowSimTest : public testing::Test
{
protected:
    // The simulator outlives a single test, so its state is reset before anything else. The log
    // position is taken after that, which keeps earlier entries out of logged(). A failed ASSERT
    // here makes gtest skip the test body.
    void SetUp() override
    {
        ASSERT_TRUE(sim().reset());
        sim().useForApplication();
        m_logStart = sim().requestLog().size();
    }

    static GitHubSim &sim() { return GitHubSim::shared(); }

    // The log entries of this test for one path.
    QList<QJsonObject> logged(const QString &path) const
    {
        return sim().requestLog(m_logStart, QStringLiteral("path"), path);
    }

    // Index of the first log entry that belongs to the running test, used by logged() as its
    // starting point.
    qsizetype m_logStart = 0;
    Preferences m_preferences;
};

TEST_F(DeviceFlowSimTest, RequestsACodeWithTheClientIdAndScope)
{
    // Nothing should wait during a code request. The override is here to prove it, through the
    // empty record checked below.
    async::ScopedSleepOverride sleeps;
    const DeviceCode code = async::runToCompletion(requestDeviceCode(m_preferences));
    EXPECT_FALSE(code.deviceCode.isEmpty());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z2-9]{4}-[A-Z2-9]{4}$")).match(code.userCode).hasMatch())
        << code.userCode.toStdString();
    EXPECT_EQ(code.verificationURI, QUrl(sim().webUrl().toString() + QStringLiteral("/login/device")));
    EXPECT_EQ(code.expiresIn, 900);
    // The simulator's interval when a test configures none. The 1-second waits in the next test
    // rest on it.
    EXPECT_EQ(code.interval, 1);
    EXPECT_TRUE(sleeps.recorded().empty());

    const QList<QJsonObject> posts = logged(QStringLiteral("/login/device/code"));
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
    const QJsonObject form = posts[0].value(QStringLiteral("form")).toObject();
    EXPECT_EQ(form.value(QStringLiteral("client_id")).toString(), GitHubSim::clientId());
    EXPECT_EQ(form.value(QStringLiteral("scope")).toString(), QStringLiteral("read:user read:org repo project"));
}

TEST_F(DeviceFlowSimTest, PollsThroughPendingUntilTheTokenComes)
{
    // approveAfter is the number of polls answered with "pending" before the outcome, so 2 means
    // the third poll brings the token.
    ASSERT_TRUE(sim().configureDeviceFlow({{QStringLiteral("approveAfter"), 2}}));
    async::ScopedSleepOverride sleeps;
    const DeviceCode code = async::runToCompletion(requestDeviceCode(m_preferences));
    const QString token = async::runToCompletion(pollForToken(m_preferences, code));

    // Two pending answers, then the token; a wait of the interval before each poll.
    EXPECT_EQ(sleeps.recorded(), seconds({1, 1, 1}));
    const QList<QJsonObject> polls = logged(QStringLiteral("/login/oauth/access_token"));
    ASSERT_EQ(polls.size(), 3);
    // The client id and grant type have to go with each poll, not just with the first one.
    for (const QJsonObject &poll : polls) {
        const QJsonObject form = poll.value(QStringLiteral("form")).toObject();
        EXPECT_EQ(form.value(QStringLiteral("client_id")).toString(), GitHubSim::clientId());
        EXPECT_EQ(form.value(QStringLiteral("grant_type")).toString(),
                  QStringLiteral("urn:ietf:params:oauth:grant-type:device_code"));
    }
    // The token is a real one: GitHub knows whose it is.
    const QJsonObject viewer = sim().graphql(QStringLiteral("query { viewer { login } }"), {}, token).json();
    EXPECT_EQ(viewer.value(QStringLiteral("data")).toObject().value(QStringLiteral("viewer")).toObject()
                  .value(QStringLiteral("login")).toString(),
              sim().viewerLogin());
}

// Follows the wait from the code's interval through slow_down answers. The simulator gives its
// slow_down answers first, then the pending ones, then the token.
TEST_F(DeviceFlowSimTest, IntervalsOfTheCodeAndOfSlowDown)
{
    struct Case
    {
        const char *name;
        QJsonObject settings;
        Waits waits;
    };
    // Traced for "slow_down with interval": wait 5, slow_down raises the interval to 10; wait 10,
    // pending; wait 10, token. With two slow_downs the second starts from 10, so the waits are 5,
    // 10 and 15.
    const Case cases[] = {
        // 0 is raised to 1, before the first poll and every later one.
        {"interval 0", {{"interval", 0}, {"approveAfter", 1}}, seconds({1, 1})},
        {"interval 5", {{"interval", 5}, {"approveAfter", 0}}, seconds({5})},
        // GitHub's slow_down carries the new interval (5 + 5 here), which wins over our own +5 only when larger.
        {"slow_down with interval", {{"interval", 5}, {"slowDown", 1}, {"approveAfter", 1}}, seconds({5, 10, 10})},
        {"two slow_downs", {{"interval", 5}, {"slowDown", 2}, {"approveAfter", 0}}, seconds({5, 10, 15})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Resets for each row, so that a slowDown or interval set by one row cannot reach the
        // next.
        ASSERT_TRUE(sim().reset());
        ASSERT_TRUE(sim().configureDeviceFlow(c.settings));
        // Lives for one row, so the recorded waits start empty each time.
        async::ScopedSleepOverride sleeps;
        const DeviceCode code = async::runToCompletion(requestDeviceCode(m_preferences));
        EXPECT_FALSE(async::runToCompletion(pollForToken(m_preferences, code)).isEmpty());
        EXPECT_EQ(sleeps.recorded(), c.waits);
    }
}

// Both ways a sign-in can end without a token come after one pending answer, which shows that
// polling was under way when the refusal or expiry arrived.
TEST_F(DeviceFlowSimTest, RefusedAndExpiredCodes)
{
    struct Case
    {
        const char *outcome;
        AuthError expected;
    };
    const Case cases[] = {
        {"deny", AuthError::denied()},
        {"expire", AuthError::expired()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.outcome);
        ASSERT_TRUE(sim().reset());
        ASSERT_TRUE(sim().configureDeviceFlow({{QStringLiteral("outcome"), QString::fromLatin1(c.outcome)},
                                               {QStringLiteral("approveAfter"), 1}}));
        async::ScopedSleepOverride sleeps;
        const DeviceCode code = async::runToCompletion(requestDeviceCode(m_preferences));
        const std::optional<AuthError> error = failureOf<AuthError>(pollForToken(m_preferences, code));
        ASSERT_TRUE(error);
        EXPECT_EQ(*error, c.expected);
        EXPECT_EQ(error->message(), c.expected.message());
        EXPECT_EQ(sleeps.recorded().size(), 2u); // one pending answer, then the outcome
    }
}

// An HTTP error status ends polling at once. This differs from a broken connection, which is
// polled again while the code is still valid; see ANetworkFailureBeforeTheDeadlineIsPolledAgain.
TEST_F(DeviceFlowSimTest, AGatewayFailureOfTheTokenEndpointStopsPolling)
{
    // Tied to the token path, so the code request before it still succeeds.
    ASSERT_TRUE(sim().addFault({{QStringLiteral("status"), 502}, {QStringLiteral("path"), QStringLiteral("/login/oauth/access_token")}}));
    async::ScopedSleepOverride sleeps;
    const DeviceCode code = async::runToCompletion(requestDeviceCode(m_preferences));
    const std::optional<AuthError> error = failureOf<AuthError>(pollForToken(m_preferences, code));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), AuthError::Kind::Http);
    EXPECT_EQ(error->status(), 502);
    // The payload keeps the body as it was sent, here a JSON object, while message() picks out
    // just the "message" text.
    const QJsonObject body = QJsonDocument::fromJson(error->payload().toUtf8()).object();
    EXPECT_EQ(body.value(QStringLiteral("message")).toString(), QStringLiteral("Server Error"));
    EXPECT_EQ(error->message(), QStringLiteral("GitHub returned HTTP 502: Server Error"));
    // A single logged poll proves that the 502 was not retried.
    EXPECT_EQ(logged(QStringLiteral("/login/oauth/access_token")).size(), 1);
}

// A page of markup means nothing to the user, so the sentence stops after the status. The page
// itself stays in the payload for whoever needs to look at it.
TEST_F(DeviceFlowSimTest, AnErrorPageSaysOnlyItsStatus)
{
    for (const int status : {500, 502}) {
        ASSERT_TRUE(sim().addFault({{QStringLiteral("reply"), QStringLiteral("html")},
                                    {QStringLiteral("status"), status},
                                    {QStringLiteral("path"), QStringLiteral("/login/device/code")}}));
        const std::optional<AuthError> error = failureOf<AuthError>(requestDeviceCode(m_preferences));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), AuthError::Kind::Http);
        EXPECT_TRUE(error->payload().contains(QStringLiteral("<html"))) << "the payload keeps the page";
        EXPECT_EQ(error->message(), QStringLiteral("GitHub returned HTTP %1").arg(status));
    }
}

TEST_F(DeviceFlowSimTest, ASilentServerSaysHowLongItWasWaitedFor)
{
    // Cuts the transfer timeout to 200 ms for this scope, so the reply delayed by 3000 ms comes
    // too late and the test does not have to sit through the full time.
    const network::ScopedTransferTimeout shortWait(std::chrono::milliseconds(200));
    ASSERT_TRUE(sim().addFault({{QStringLiteral("delayMs"), 3000}, {QStringLiteral("count"), 1},
                                {QStringLiteral("path"), QStringLiteral("/login/device/code")}}));
    const std::optional<AuthError> error = failureOf<AuthError>(requestDeviceCode(m_preferences));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), AuthError::Kind::Network);
    // The sentence says 60 seconds even under the 200 ms override, so its number does not follow
    // the shortened timeout.
    EXPECT_EQ(error->message(), QStringLiteral("Network error: GitHub did not answer within 60 seconds."));
}

TEST_F(DeviceFlowSimTest, CancellingDuringAWaitSendsNoFurtherRequest)
{
    // Far more pending answers than the test will use, so no token can end the polling before the
    // cancellation does.
    ASSERT_TRUE(sim().configureDeviceFlow({{QStringLiteral("approveAfter"), 100}}));
    CancellationToken token;
    int sleepsSeen = 0;
    // The second wait is cancelled while it runs: one poll has gone out, no other may follow.
    async::ScopedSleepOverride sleeps([&](std::chrono::milliseconds) {
        // Runs inside each wait. The first wait passes and poll one is answered with pending; the
        // second sets the token. The poll therefore has to look at the token again after a wait,
        // before it sends.
        if (++sleepsSeen == 2)
            token.cancel();
    });
    const DeviceCode code = async::runToCompletion(requestDeviceCode(m_preferences));
    EXPECT_THROW(async::runToCompletion(pollForToken(m_preferences, code, token)), CancelledError);
    EXPECT_EQ(sleepsSeen, 2);
    // One request in the log is the poll between the two waits. A second one would mean the
    // cancellation was noticed too late.
    EXPECT_EQ(logged(QStringLiteral("/login/oauth/access_token")).size(), 1);
}

TEST_F(DeviceFlowSimTest, CancellingDuringARequestEndsWithCancellation)
{
    // The 20-second delay is longer than the 15-second limit given to runToCompletion below, so a
    // request that ignored the token could not simply finish and hide it.
    ASSERT_TRUE(sim().addFault({{QStringLiteral("delayMs"), 20000}, {QStringLiteral("path"), QStringLiteral("/login/device/code")}}));
    CancellationToken token;
    // Fires from the event loop while the request is in flight. The lambda holds a copy of the
    // token, so cancelling a copy has to reach the one handed to the request.
    QTimer::singleShot(50, [token] { token.cancel(); });
    EXPECT_THROW(async::runToCompletion(requestDeviceCode(m_preferences, token), 15s), CancelledError);
}

TEST_F(DeviceFlowSimTest, AnAlreadyCancelledTokenSendsNothing)
{
    CancellationToken token;
    token.cancel();
    EXPECT_THROW(async::runToCompletion(requestDeviceCode(m_preferences, token)), CancelledError);
    // There is no sleep override here. The token has to be looked at before the first wait as
    // well, or this call would spend the 5-second interval of stubCode() first.
    EXPECT_THROW(async::runToCompletion(pollForToken(m_preferences, stubCode(), token)), CancelledError);
    EXPECT_TRUE(logged(QStringLiteral("/login/device/code")).isEmpty());
    EXPECT_TRUE(logged(QStringLiteral("/login/oauth/access_token")).isEmpty());
}

// --- Against scripted replies ---------------------------------------------------------------

class DeviceFlowStubTest : public testing::Test
{
protected:
    // A reply whose connection breaks a few bytes into the body.
    void addDroppedReply() { m_stub.addCutShort(jsonReply(200, "{\"access_token\":\"gho_lost\"}"), 5); }

    // Must stay above m_webHost, whose initializer asks the stub for its address: members are
    // built in the order of declaration. They are destroyed in reverse, so the environment
    // settings go before the server does.
    StubServer m_stub;
    Preferences m_preferences;
    const ScopedEnvironment m_webHost{"DOVRIN_GITHUB_WEB_URL", m_stub.url().toString().toUtf8()};
    const ScopedEnvironment m_clientId{"DOVRIN_GITHUB_CLIENT_ID", "Iv1.0123456789abcdef"};
};

TEST_F(DeviceFlowStubTest, SendsFormPostsWithTheirHeadersAndEncoding)
{
    // Replies are used up in the order they are added: this one answers the code request, the next
    // one the first poll.
    m_stub.addJson(200, compact(deviceCodeReply(5)));
    m_stub.addJson(200, compact({{QStringLiteral("access_token"), QStringLiteral("gho_abc")}}));
    async::ScopedSleepOverride sleeps;
    const DeviceCode code = async::runToCompletion(requestDeviceCode(m_preferences));
    // Compares the whole struct, so a field read from the wrong key shows up here.
    EXPECT_EQ(code, stubCode(5));
    EXPECT_EQ(async::runToCompletion(pollForToken(m_preferences, code)), QStringLiteral("gho_abc"));

    ASSERT_EQ(m_stub.requests().size(), 2);
    const StubServer::Request &ask = m_stub.requests()[0];
    EXPECT_EQ(ask.method, "POST");
    EXPECT_EQ(ask.target, "/login/device/code");
    EXPECT_EQ(ask.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(ask.header("Accept"), "application/json");
    EXPECT_EQ(formItems(ask.body),
              (QSet<QByteArray>{"client_id=Iv1.0123456789abcdef", "scope=read:user%20read:org%20repo%20project"}));

    const StubServer::Request &poll = m_stub.requests()[1];
    EXPECT_EQ(poll.method, "POST");
    EXPECT_EQ(poll.target, "/login/oauth/access_token");
    EXPECT_EQ(poll.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(poll.header("Accept"), "application/json");
    // The device code comes from the first reply. The scope belongs to the code request alone and
    // is absent here.
    EXPECT_EQ(formItems(poll.body),
              (QSet<QByteArray>{"client_id=Iv1.0123456789abcdef", "device_code=dc-123",
                                "grant_type=urn:ietf:params:oauth:grant-type:device_code"}));
}

TEST_F(DeviceFlowStubTest, DeviceCodeRepliesThatDoNotFit)
{
    // This and the next helper start from a complete reply and spoil one field, so a failure can
    // come from that field and nothing else.
    const auto without = [](const char *key) {
        QJsonObject reply = deviceCodeReply();
        reply.remove(QString::fromLatin1(key));
        return QJsonDocument(reply).toJson(QJsonDocument::Compact);
    };
    const auto with = [](const char *key, const QJsonValue &value) {
        QJsonObject reply = deviceCodeReply();
        reply.insert(QString::fromLatin1(key), value);
        return QJsonDocument(reply).toJson(QJsonDocument::Compact);
    };
    const AuthError missing = AuthError::parse(AuthError::deviceCodeFieldsMissing);
    const AuthError notObject = AuthError::parse(AuthError::notAnObject);
    struct Case
    {
        const char *name;
        StubServer::Reply reply;
        AuthError expected;
    };
    // Three groups. A JSON object with a field that is absent, of the wrong type or unusable gives
    // the missing-fields error; 5.5 counts as wrong because the interval must be a whole number. A
    // body that is no JSON object gives notAnObject. An error status wins over the body, which
    // becomes the payload, or an empty one if its bytes are not UTF-8.
    const Case cases[] = {
        {"no interval", jsonReply(200, without("interval")), missing},
        {"no device_code", jsonReply(200, without("device_code")), missing},
        {"expires_in as a string", jsonReply(200, with("expires_in", QStringLiteral("900"))), missing},
        {"interval with a fraction", jsonReply(200, with("interval", 5.5)), missing},
        {"user_code a number", jsonReply(200, with("user_code", 1234)), missing},
        {"verification_uri null", jsonReply(200, with("verification_uri", QJsonValue::Null)), missing},
        {"verification_uri not a URL", jsonReply(200, with("verification_uri", QStringLiteral("http://exa mple.com/%zz"))), missing},
        {"verification_uri empty", jsonReply(200, with("verification_uri", QString())), missing},
        {"a JSON array", jsonReply(200, "[1,2,3]"), notObject},
        {"not JSON", jsonReply(200, "<html>hi</html>"), notObject},
        {"an empty body", jsonReply(200, ""), notObject},
        {"a JSON string", jsonReply(200, "\"text\""), notObject},
        {"status 404", jsonReply(404, "{\"error\":\"Not Found\"}"), AuthError::http(404, QStringLiteral("{\"error\":\"Not Found\"}"))},
        // Statuses the network layer files under protocol errors are still GitHub's answer.
        {"status 400", jsonReply(400, "{\"error\":\"bad\"}"), AuthError::http(400, QStringLiteral("{\"error\":\"bad\"}"))},
        {"status 418", jsonReply(418, "teapot"), AuthError::http(418, QStringLiteral("teapot"))},
        {"status 401", jsonReply(401, ""), AuthError::http(401, QString())},
        {"status 500 with a body that is not UTF-8", jsonReply(500, "\xff\xfe"), AuthError::http(500, QString())},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One reply for one request. If a row made no request, its reply would stay in the queue
        // and answer the next row.
        m_stub.add(c.reply);
        const std::optional<AuthError> error = failureOf<AuthError>(requestDeviceCode(m_preferences));
        ASSERT_TRUE(error);
        EXPECT_EQ(*error, c.expected);
        EXPECT_EQ(error->message(), c.expected.message());
    }
    // The sentence the screen shows for a missing field.
    EXPECT_EQ(missing.message(), QStringLiteral("Could not parse GitHub response: device code response missing fields"));
}

TEST_F(DeviceFlowStubTest, DeviceCodeValuesAreTakenAsTheyCome)
{
    // No clamping at this step: the poll raises the interval, not the request.
    m_stub.addJson(200, compact(deviceCodeReply(0, -3)));
    const DeviceCode code = async::runToCompletion(requestDeviceCode(m_preferences));
    // The same 0 becomes a 1-second wait once polling starts, as the "interval 0" row of the
    // simulator test shows.
    EXPECT_EQ(code.interval, 0);
    EXPECT_EQ(code.expiresIn, -3);
}

TEST_F(DeviceFlowStubTest, TokenReplies)
{
    // Without a value the reply has no "interval" key at all. Taking a QJsonValue rather than a
    // number lets a row send the wrong type.
    const auto slowDown = [](std::optional<QJsonValue> interval) {
        QJsonObject reply = errorReply(QStringLiteral("slow_down"));
        if (interval)
            reply.insert(QStringLiteral("interval"), *interval);
        return jsonReply(200, compact(reply));
    };
    const auto json = [](const QJsonObject &o) { return jsonReply(200, compact(o)); };
    const StubServer::Reply token = json({{QStringLiteral("access_token"), QStringLiteral("gho_tok")}});
    const StubServer::Reply pending = json(errorReply(QStringLiteral("authorization_pending")));

    // A row sets either the token or the error, and the loop below picks its branch by the token.
    struct Case
    {
        const char *name;
        std::vector<StubServer::Reply> replies;
        std::optional<QString> token; //!< the result, or
        std::optional<AuthError> error; //!< the failure
        Waits waits;
    };
    // The interval starts at 5, and a slow_down makes it the larger of the current value plus 5
    // and the value asked for. Asking 20 gives 20, asking 7 gives 10, and the string "30" is
    // ignored, which also gives 10. Pending answers leave it alone. A token wins over an error in
    // the same reply, and a description that is text wins over the error's code.
    const std::vector<Case> cases = {
        {"slow_down without interval", {slowDown(std::nullopt), token}, QStringLiteral("gho_tok"), {}, seconds({5, 10})},
        {"slow_down asking 20", {slowDown(20), token}, QStringLiteral("gho_tok"), {}, seconds({5, 20})},
        {"slow_down asking 7", {slowDown(7), token}, QStringLiteral("gho_tok"), {}, seconds({5, 10})},
        {"slow_down interval as a string", {slowDown(QStringLiteral("30")), token}, QStringLiteral("gho_tok"), {}, seconds({5, 10})},
        {"second slow_down builds on the first", {slowDown(std::nullopt), slowDown(std::nullopt), token}, QStringLiteral("gho_tok"), {}, seconds({5, 10, 15})},
        {"slow_down holds for later polls", {slowDown(20), pending, pending, token}, QStringLiteral("gho_tok"), {}, seconds({5, 20, 20, 20})},
        {"token and error together", {json({{"access_token", "gho_both"}, {"error", "access_denied"}})}, QStringLiteral("gho_both"), {}, seconds({5})},
        {"an empty token", {json({{"access_token", ""}})}, QString(), {}, seconds({5})},
        {"other error with description", {json({{"error", "incorrect_client_credentials"}, {"error_description", "The client_id and/or client_secret passed are incorrect."}})},
         {}, AuthError::server(QStringLiteral("The client_id and/or client_secret passed are incorrect.")), seconds({5})},
        {"other error without description", {json(errorReply(QStringLiteral("unsupported_grant_type")))},
         {}, AuthError::server(QStringLiteral("unsupported_grant_type")), seconds({5})},
        {"other error with a description that is no text", {json({{"error", "odd"}, {"error_description", 42}})},
         {}, AuthError::server(QStringLiteral("odd")), seconds({5})},
        {"neither token nor error", {json({{"token_type", "bearer"}})}, {}, AuthError::parse(AuthError::tokenFieldsMissing), seconds({5})},
        {"token that is no text", {json({{"access_token", 12}})}, {}, AuthError::parse(AuthError::tokenFieldsMissing), seconds({5})},
        {"a JSON array", {jsonReply(200, "[{\"access_token\":\"x\"}]")}, {}, AuthError::parse(AuthError::notAnObject), seconds({5})},
        {"status 502", {pending, jsonReply(502, "bad gateway")}, {}, AuthError::http(502, QStringLiteral("bad gateway")), seconds({5, 5})},
        {"expired_token", {pending, json(errorReply(QStringLiteral("expired_token")))}, {}, AuthError::expired(), seconds({5, 5})},
        {"access_denied", {json(errorReply(QStringLiteral("access_denied")))}, {}, AuthError::denied(), seconds({5})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The stub keeps the requests of earlier rows, so each row counts from here.
        const qsizetype before = m_stub.requests().size();
        for (const StubServer::Reply &r : c.replies)
            m_stub.add(r);
        async::ScopedSleepOverride sleeps;
        // Asks whether a token is expected, not whether it has text: the "an empty token" row
        // holds an empty QString and still takes this branch.
        if (c.token) {
            EXPECT_EQ(async::runToCompletion(pollForToken(m_preferences, stubCode(5))), *c.token);
        } else {
            const std::optional<AuthError> error = failureOf<AuthError>(pollForToken(m_preferences, stubCode(5)));
            ASSERT_TRUE(error);
            EXPECT_EQ(*error, *c.error);
            EXPECT_EQ(error->message(), c.error->message());
        }
        EXPECT_EQ(sleeps.recorded(), c.waits);
        // Equal counts mean that each scripted reply was fetched and that no poll followed the one
        // that settled the result.
        EXPECT_EQ(m_stub.requests().size() - before, qsizetype(c.replies.size())); // nothing after the end
    }
}

TEST_F(DeviceFlowStubTest, AnIntervalNearTheIntegerLimitDoesNotOverflow)
{
    // Two below the limit, so adding 5 for the slow_down would pass it by 3. Turning so many
    // seconds into milliseconds would overflow even earlier, at the first wait.
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    m_stub.addJson(200, compact(errorReply(QStringLiteral("slow_down"))));
    m_stub.addJson(200, compact({{QStringLiteral("access_token"), QStringLiteral("gho_late")}}));
    async::ScopedSleepOverride sleeps;
    EXPECT_EQ(async::runToCompletion(pollForToken(m_preferences, stubCode(largest - 2))), QStringLiteral("gho_late"));
    ASSERT_EQ(sleeps.recorded().size(), 2u);
    // The interval cannot grow past the largest wait, and never wraps round to a short one.
    EXPECT_GT(sleeps.recorded()[0], std::chrono::hours(24 * 365));
    // The first wait is already at the cap, so the slow_down has no room to lengthen it and both
    // waits come out the same.
    EXPECT_EQ(sleeps.recorded()[1], sleeps.recorded()[0]);
}

// A connection that breaks says nothing about the sign-in, so polling goes on while the code is
// still valid. The drops come first and again after a pending answer, to show that more than one
// is survived.
TEST_F(DeviceFlowStubTest, ANetworkFailureBeforeTheDeadlineIsPolledAgain)
{
    addDroppedReply();
    m_stub.addJson(200, compact(errorReply(QStringLiteral("authorization_pending"))));
    addDroppedReply();
    m_stub.addJson(200, compact({{QStringLiteral("access_token"), QStringLiteral("gho_after_drop")}}));
    async::ScopedSleepOverride sleeps;
    EXPECT_EQ(async::runToCompletion(pollForToken(m_preferences, stubCode(3, 900))), QStringLiteral("gho_after_drop"));
    // Four replies, four waits. A dropped connection leaves the interval at 3, unlike a slow_down.
    EXPECT_EQ(sleeps.recorded(), seconds({3, 3, 3, 3}));
}

TEST_F(DeviceFlowStubTest, ANetworkFailureAtTheDeadlineReadsAsExpired)
{
    // A lifetime of 0 puts the deadline at the start of polling.
    addDroppedReply();
    async::ScopedSleepOverride sleeps;
    // The same drop that is retried above now ends the polling, and it is told as an expired code
    // rather than a network error, since there is no time left to try again.
    const std::optional<AuthError> error = failureOf<AuthError>(pollForToken(m_preferences, stubCode(1, 0)));
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, AuthError::expired());
    EXPECT_EQ(error->message(), QStringLiteral("The code expired before you authorized. Try again."));
    // The wait comes before the poll even when the deadline has already been reached, so one
    // interval is recorded.
    EXPECT_EQ(sleeps.recorded(), seconds({1}));
}

// One cause, two results: a code request has no deadline and reports the refused connection as it
// is, while polling with a lifetime of 0 turns it into an expired code.
TEST(DeviceFlowNetwork, AClosedPortFailsTheCodeRequestAndExpiresPolling)
{
    quint16 port = 0;
    {
        // Listening on port 0 lets the system choose a free port. The inner block ends the probe's
        // life, and with it the listening, before the port is used below.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    } // closed: nothing listens there now
    // Set by hand because this test has no fixture. It has to come after the probe, which supplies
    // the port.
    const ScopedEnvironment webHost("DOVRIN_GITHUB_WEB_URL", QByteArray("http://127.0.0.1:") + QByteArray::number(port));
    const ScopedEnvironment clientId("DOVRIN_GITHUB_CLIENT_ID", "Iv1.0123456789abcdef");
    Preferences m_preferences;

    const std::optional<AuthError> error = failureOf<AuthError>(requestDeviceCode(m_preferences));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), AuthError::Kind::Network);
    // The wording of the failure depends on the system, so the test asks for some text and builds
    // the expected sentence from it.
    EXPECT_FALSE(error->payload().isEmpty());
    EXPECT_EQ(error->message(), QStringLiteral("Network error: ") + error->payload());

    // Replaces the 2-second wait that comes before the poll.
    async::ScopedSleepOverride sleeps;
    const std::optional<AuthError> polled = failureOf<AuthError>(pollForToken(m_preferences, stubCode(2, 0)));
    ASSERT_TRUE(polled);
    EXPECT_EQ(*polled, AuthError::expired());
}

} // namespace
