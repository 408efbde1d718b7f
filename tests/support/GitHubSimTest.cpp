// The fixture that starts the simulated GitHub for C++ tests: it starts once per executable,
// hands out working URLs and tokens, switches faults per token, and reads the request log.
#include "GitHubSim.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// The initializer registers the environment during static initialization, before RUN_ALL_TESTS()
// can run. GoogleTest takes ownership of the object; the pointer only gives the call a place to
// stand.
[[maybe_unused]] const auto *const g_environment = testing::AddGlobalTestEnvironment(new GitHubSimEnvironment);

// Shared by several tests as a cheap request that needs a valid token. The log test also compares
// it word for word with the logged document, so it must be sent unchanged.
const QString kProfile = QStringLiteral("query { rateLimit { cost remaining limit resetAt } viewer { login name avatarUrl } }");

// Empty when the reply has no "data" object, so the checks on its fields then fail instead of
// crashing.
QJsonObject data(const GitHubSim::Reply &reply)
{
    return reply.json().value(QStringLiteral("data")).toObject();
}

// Percent-encodes the fields for a form body: the space in "read:user read:org" becomes %20.
QByteArray form(const QList<QPair<QString, QString>> &fields)
{
    QUrlQuery query;
    for (const auto &[name, value] : fields)
        query.addQueryItem(name, value);
    return query.toString(QUrl::FullyEncoded).toUtf8();
}

} // namespace

// Compares the URLs built on the C++ side with the port, and then with what the simulator says
// about itself, so that the two sides cannot drift apart unnoticed.
TEST(GitHubSim, StartsOnLoopbackAndHandsOutItsUrls)
{
    GitHubSim &sim = GitHubSim::shared();
    ASSERT_TRUE(sim.isRunning());
    const QString port = QString::number(sim.port());
    EXPECT_GT(sim.port(), 0);
    EXPECT_EQ(sim.apiUrl().toString(), QStringLiteral("http://127.0.0.1:%1/").arg(port));
    EXPECT_EQ(sim.webUrl().toString(), QStringLiteral("http://127.0.0.1:%1").arg(port));
    EXPECT_EQ(sim.graphqlUrl().toString(), QStringLiteral("http://127.0.0.1:%1/graphql").arg(port));
    EXPECT_EQ(GitHubSim::clientId().size(), 20);
    const QJsonObject info = sim.info();
    EXPECT_EQ(info.value(QStringLiteral("preset")).toString(), QStringLiteral("demo"));
    EXPECT_EQ(info.value(QStringLiteral("viewer")).toString(), sim.viewerLogin());
    EXPECT_EQ(info.value(QStringLiteral("graphql")).toString(), sim.graphqlUrl().toString());
}

// Covers three tokens: one with default scopes, one narrowed to a single scope, and one that was
// never issued.
TEST(GitHubSim, AnswersGraphQLForAnIssuedTokenOnly)
{
    GitHubSim &sim = GitHubSim::shared();
    const QString token = sim.issueToken();
    ASSERT_FALSE(token.isEmpty());
    const GitHubSim::Reply reply = sim.graphql(kProfile, {}, token);
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    const QJsonObject d = data(reply);
    EXPECT_EQ(d.value(QStringLiteral("viewer")).toObject().value(QStringLiteral("login")).toString(), sim.viewerLogin());
    EXPECT_EQ(d.value(QStringLiteral("rateLimit")).toObject().value(QStringLiteral("limit")).toInt(), 5000);
    // Asked for in lower case here and in mixed case below; both must find the header, as
    // Reply::header() ignores case.
    EXPECT_EQ(reply.header("x-oauth-scopes"), QByteArray("read:user, read:org, repo, project"));

    // The empty login keeps the default viewer; only the scopes differ from the first token.
    const QString narrow = sim.issueToken({}, {QStringLiteral("read:user")});
    EXPECT_EQ(sim.graphql(kProfile, {}, narrow).header("X-OAuth-Scopes"), QByteArray("read:user"));

    const GitHubSim::Reply refused = sim.graphql(kProfile, {}, QStringLiteral("gho_not_issued"));
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(refused.json().value(QStringLiteral("message")).toString(), QStringLiteral("Bad credentials"));
}

// For each status a fault with count 1 is tied to one token. A request with another token must
// pass, the first with the faulty token must fail, and the next with it must pass again.
TEST(GitHubSim, FaultsHitTheirTokenForTheirCountOnly)
{
    GitHubSim &sim = GitHubSim::shared();
    const QString other = sim.issueToken();
    for (const int status : {502, 503, 504, 401, 403, 429}) {
        // A fresh token for each round, so that a fault left over from one status cannot disturb
        // the next.
        const QString token = sim.issueToken();
        ASSERT_TRUE(sim.addFault({{QStringLiteral("status"), status}, {QStringLiteral("count"), 1}, {QStringLiteral("token"), token}}));
        // Sent while the fault is still pending: if faults ignored the token, this request would
        // take the failure and use up the count.
        EXPECT_EQ(sim.graphql(kProfile, {}, other).status, 200) << status;
        // The failing request goes to a REST path and the later one to GraphQL, so the fault is
        // shown to follow the token and not the endpoint.
        const GitHubSim::Reply failed = sim.send("GET", QStringLiteral("user"), {}, token);
        EXPECT_EQ(failed.status, status);
        EXPECT_FALSE(failed.header("X-RateLimit-Limit").isEmpty()) << status;
        // Only the 429 is expected to say how long to wait.
        if (status == 429) {
            EXPECT_FALSE(failed.header("Retry-After").isEmpty());
        }
        EXPECT_EQ(sim.graphql(kProfile, {}, token).status, 200) << "only the next request fails, status " << status;
    }
}

// Sends one query and looks for it at the end of the log. No other request may come between the
// two, or last() would return that one.
TEST(GitHubSim, RequestLogHoldsWhatWasSent)
{
    GitHubSim &sim = GitHubSim::shared();
    const QString token = sim.issueToken();
    const QString query = QStringLiteral("query($login: String!) { user(login: $login) { login } }");
    const QJsonObject variables{{QStringLiteral("login"), sim.viewerLogin()}};
    ASSERT_EQ(sim.graphql(query, variables, token).status, 200);
    const QList<QJsonObject> log = sim.requestLog();
    ASSERT_FALSE(log.isEmpty());
    const QJsonObject last = log.last();
    EXPECT_EQ(last.value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
    EXPECT_EQ(last.value(QStringLiteral("path")).toString(), QStringLiteral("/graphql"));
    EXPECT_EQ(last.value(QStringLiteral("document")).toString(), query);
    EXPECT_EQ(last.value(QStringLiteral("variables")).toObject(), variables);
    EXPECT_EQ(last.value(QStringLiteral("status")).toInt(), 200);
    EXPECT_EQ(last.value(QStringLiteral("cost")).toInt(), 1);
    // Searches the whole entry as text, so a token would be found in whichever field it stood.
    EXPECT_FALSE(QJsonDocument(last).toJson().contains(token.toUtf8())) << "tokens never reach the log";
}

// Sends GET, GraphQL, GET and then filters the log by path. If the log held N entries before, the
// new ones are N, N+1 and N+2: N and N+2 match /rate_limit, and N+1 matches /graphql.
TEST(GitHubSim, RequestLogPicksOneFieldsEntriesFromAPoint)
{
    GitHubSim &sim = GitHubSim::shared();
    const QString token = sim.issueToken();
    // Taken after the token was issued and before the requests under test. The simulator is
    // shared, so earlier tests have left entries that must not be counted.
    const qsizetype start = sim.requestLog().size();
    ASSERT_EQ(sim.send("GET", QStringLiteral("rate_limit"), {}, token).status, 200);
    ASSERT_EQ(sim.graphql(kProfile, {}, token).status, 200);
    ASSERT_EQ(sim.send("GET", QStringLiteral("rate_limit"), {}, token).status, 200);

    const QList<QJsonObject> limits = sim.requestLog(start, QStringLiteral("path"), QStringLiteral("/rate_limit"));
    ASSERT_EQ(limits.size(), 2);
    for (const QJsonObject &entry : limits)
        EXPECT_EQ(entry.value(QStringLiteral("method")).toString(), QStringLiteral("GET"));
    const QList<QJsonObject> queries = sim.requestLog(start, QStringLiteral("path"), QStringLiteral("/graphql"));
    ASSERT_EQ(queries.size(), 1);
    EXPECT_EQ(queries[0].value(QStringLiteral("document")).toString(), kProfile);
    // Entries before the starting point do not count.
    EXPECT_EQ(sim.requestLog(sim.requestLog().size() - 1, QStringLiteral("path"), QStringLiteral("/rate_limit")).size(), 1);
    // A starting point equal to the size lies just past the last entry, so nothing is looked at.
    EXPECT_TRUE(sim.requestLog(sim.requestLog().size(), QStringLiteral("path"), QStringLiteral("/rate_limit")).isEmpty());
    EXPECT_TRUE(sim.requestLog(start, QStringLiteral("path"), QStringLiteral("/nowhere")).isEmpty());
}

// Walks the whole sign-in: ask for a device code, poll until it is approved, then use the token. A
// foreign client id is refused at the first step.
TEST(GitHubSim, SignsInThroughTheDeviceFlowWithItsClientId)
{
    GitHubSim &sim = GitHubSim::shared();
    // With approveAfter at 1 the first poll is still pending and the second gets the token, so the
    // test needs no waiting.
    ASSERT_TRUE(sim.configureDeviceFlow({{QStringLiteral("approveAfter"), 1}}));
    // No token is passed, since signing in is what yields one, and the body goes out as a form
    // instead of the default JSON.
    const auto post = [&](const QString &path, const QByteArray &body) {
        return sim.send("POST", path, body, {}, "application/x-www-form-urlencoded");
    };
    // Without "Accept: application/json" GitHub answers form-encoded.
    const GitHubSim::Reply code = post(QStringLiteral("login/device/code"),
                                       form({{QStringLiteral("client_id"), GitHubSim::clientId()},
                                             {QStringLiteral("scope"), QStringLiteral("read:user read:org repo project")}}));
    ASSERT_EQ(code.status, 200);
    const QUrlQuery codeReply(QString::fromUtf8(code.body));
    const QString deviceCode = codeReply.queryItemValue(QStringLiteral("device_code"));
    ASSERT_FALSE(deviceCode.isEmpty()) << code.body.toStdString();
    // The same body serves both polls; only the number of polls so far changes the answer.
    const QByteArray poll = form({{QStringLiteral("client_id"), GitHubSim::clientId()},
                                  {QStringLiteral("device_code"), deviceCode},
                                  {QStringLiteral("grant_type"), QStringLiteral("urn:ietf:params:oauth:grant-type:device_code")}});
    EXPECT_EQ(QUrlQuery(QString::fromUtf8(post(QStringLiteral("login/oauth/access_token"), poll).body)).queryItemValue(QStringLiteral("error")),
              QStringLiteral("authorization_pending"));
    // The second poll, past the one pending answer configured above.
    const QUrlQuery granted(QString::fromUtf8(post(QStringLiteral("login/oauth/access_token"), poll).body));
    const QString token = granted.queryItemValue(QStringLiteral("access_token"));
    ASSERT_FALSE(token.isEmpty());
    EXPECT_EQ(sim.graphql(kProfile, {}, token).status, 200);

    // The refusal is read from the "error" field of the form-encoded body, like the pending
    // answer.
    const GitHubSim::Reply stranger = post(QStringLiteral("login/device/code"),
                                           form({{QStringLiteral("client_id"), QStringLiteral("someone-else")}}));
    EXPECT_EQ(QUrlQuery(QString::fromUtf8(stranger.body)).queryItemValue(QStringLiteral("error")),
              QStringLiteral("incorrect_client_credentials"));
    // The simulator is shared, so the changed device-flow setting must not reach later tests.
    ASSERT_TRUE(sim.reset());
}

// The fault names no token and still hits this one. Its count of 5 leaves four failures after the
// first request, so the 200 at the end shows that reset() dropped them and not that they ran out.
// The token dates from before the reset and must still work.
TEST(GitHubSim, ResetClearsFaultsAndKeepsTokens)
{
    GitHubSim &sim = GitHubSim::shared();
    const QString token = sim.issueToken();
    ASSERT_TRUE(sim.addFault({{QStringLiteral("status"), 503}, {QStringLiteral("count"), 5}}));
    EXPECT_EQ(sim.graphql(kProfile, {}, token).status, 503);
    ASSERT_TRUE(sim.reset());
    EXPECT_EQ(sim.graphql(kProfile, {}, token).status, 200);
}

// Reads the variables back through Qt, as text equal to the simulator's own URLs and client id.
// They stay set for the rest of the process.
TEST(GitHubSim, PointsTheApplicationAtItself)
{
    GitHubSim &sim = GitHubSim::shared();
    sim.useForApplication();
    EXPECT_EQ(qEnvironmentVariable("DOVRIN_GITHUB_API_URL"), sim.apiUrl().toString());
    EXPECT_EQ(qEnvironmentVariable("DOVRIN_GITHUB_WEB_URL"), sim.webUrl().toString());
    EXPECT_EQ(qEnvironmentVariable("DOVRIN_GITHUB_CLIENT_ID"), GitHubSim::clientId());
}
