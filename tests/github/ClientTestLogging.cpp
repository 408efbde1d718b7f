// What the GitHub client writes to the log when GitHub fails it: what was asked, the status and
// the wait, and never the token or what was sent.
#include "ClientTestSupport.h"
#include "GitHubSim.h"
#include "support/CapturedLog.h"

#include "github/GitHubAPI.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Initialising this variable at namespace scope registers the environment before main runs the
// tests. GoogleTest takes ownership of the pointer, so nothing here may delete it.
[[maybe_unused]] const auto *const g_environment = testing::AddGlobalTestEnvironment(new GitHubSimEnvironment);

const QString githubCategory = QStringLiteral("dovrin.github");

struct Login
{
    QString login;
};

void fromJson(const json::Value &v, Login &out)
{
    out.login = v.required<QString>("login");
}

struct LoginReply
{
    Login viewer;
};

void fromJson(const json::Value &v, LoginReply &out)
{
    out.viewer = v.required<Login>("viewer");
}

// Text that is only in the body of the query sent, so the log can be searched for it.
const QString queryMarker = QStringLiteral("queryMarkerThatOnlyTheBodyHas");
// The marker fills %1 as the operation name, so the text sent is still a valid query.
const QString loginQuery = QStringLiteral("query %1 { viewer { login } }").arg(queryMarker);

class ClientLogging : public SimTokenTest
{
protected:
    GitHubAPI api() const { return GitHubAPI(m_token); }

    // Every line logged under dovrin.github, whatever its level.
    QStringList githubLines(const CapturedLog &log) const { return log.texts(githubCategory); }

    // Returns void because ASSERT_FALSE can only be used in a void function. A failed assertion
    // leaves this helper alone, and the calling test goes on.
    void expectNothingSecret(const QStringList &lines) const
    {
        // QString::contains finds an empty string in every line, so an empty token would make the
        // search below meaningless.
        ASSERT_FALSE(m_token.isEmpty());
        for (const QString &line : lines) {
            EXPECT_FALSE(line.contains(m_token)) << line.toStdString();
            // The scheme and the header name are searched for as well as the token, so a header
            // logged with its value masked fails too. Header names ignore case, hence the
            // insensitive match.
            EXPECT_FALSE(line.contains(QStringLiteral("Bearer"), Qt::CaseInsensitive)) << line.toStdString();
            EXPECT_FALSE(line.contains(QStringLiteral("Authorization"), Qt::CaseInsensitive)) << line.toStdString();
            EXPECT_FALSE(line.contains(queryMarker)) << line.toStdString();
        }
    }
};

} // namespace

TEST_F(ClientLogging, ARetriedGraphQLRequestLogsTheStatusAndTheWaitButNoToken)
{
    addFault({{QStringLiteral("status"), 502}, {QStringLiteral("count"), 1}});
    const CapturedLog log;
    async::ScopedSleepOverride sleeps;
    const LoginReply reply = async::runToCompletion(api().graphQLRetrying<LoginReply>(loginQuery));
    EXPECT_EQ(reply.viewer.login, m_sim.viewerLogin());

    const QStringList lines = githubLines(log);
    // Comparing the whole list also shows that the successful second attempt adds no line.
    EXPECT_EQ(lines, QStringList{QStringLiteral("GraphQL request answered with HTTP status 502 - trying again in 2 s")});
    expectNothingSecret(lines);
}

TEST_F(ClientLogging, ARetriedRESTRequestLogsTheStatusAndTheWaitButNoToken)
{
    addFault({{QStringLiteral("status"), 429}, {QStringLiteral("count"), 1}, {QStringLiteral("retryAfter"), 5}});
    addFault({{QStringLiteral("status"), 503}, {QStringLiteral("count"), 2}});
    const CapturedLog log;
    async::ScopedSleepOverride sleeps;
    async::runToCompletion(api().restGet<Login>(QStringLiteral("user")));

    const QStringList lines = githubLines(log);
    // The 429 line takes its 5 s from retryAfter. The 503 has none and waits 4 s, the second step
    // of the 2 s, 4 s backoff, so the 429 counted as the first step. The outer parentheses keep
    // the macro from splitting the list at its commas.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("GET /user answered with HTTP status 429 - trying again in 5 s"),
                                  QStringLiteral("GET /user answered with HTTP status 503 - trying again in 4 s")}));
    expectNothingSecret(lines);
}

TEST_F(ClientLogging, ARequestThatKeepsFailingLogsEachRetryThenTheFailure)
{
    // Three faults use up every attempt: two are followed by waits of 2 s and 4 s, and the third
    // ends in the failure line with no wait.
    addFault({{QStringLiteral("status"), 504}, {QStringLiteral("count"), 3}});
    const CapturedLog log;
    async::ScopedSleepOverride sleeps;
    EXPECT_TRUE(failureOf<APIError>(api().graphQLRetrying<LoginReply>(loginQuery)));

    const QStringList lines = githubLines(log);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("GraphQL request answered with HTTP status 504 - trying again in 2 s"),
                                  QStringLiteral("GraphQL request answered with HTTP status 504 - trying again in 4 s"),
                                  QStringLiteral("GraphQL request failed with HTTP status 504")}));
    expectNothingSecret(lines);
}

TEST_F(ClientLogging, AFailedRequestLogsItsStatusButNoToken)
{
    struct Case
    {
        int status;
        QString line;
    };
    // Neither status is retried. With a single fault queued, a second attempt would succeed,
    // leaving failureOf empty and a retry line in the log.
    const Case cases[] = {
        {500, QStringLiteral("GraphQL request failed with HTTP status 500")},
        {401, QStringLiteral("GraphQL request failed with HTTP status 401")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        addFault({{QStringLiteral("status"), c.status}, {QStringLiteral("count"), 1}});
        // Made afresh for each case, so the list compared below holds no line from the case
        // before.
        const CapturedLog log;
        EXPECT_TRUE(failureOf<APIError>(api().graphQLRetrying<LoginReply>(loginQuery)));
        const QStringList lines = githubLines(log);
        EXPECT_EQ(lines, QStringList{c.line});
        expectNothingSecret(lines);
    }
}
