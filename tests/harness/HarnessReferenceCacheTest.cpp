// Issue references resolved through the simulated GitHub: an issue and a merged pull request read
// with the one query, a number nobody used, each reference asked once, a failure asked again a
// minute later, nothing asked without a token, and every answer forgotten with the token.
#include "harness/HarnessReferenceCache.h"

#include "GitHubSim.h"
#include "SimTest.h"
#include "foundation/Async.h"
#include "github/AuthStore.h"
#include "platform/Preferences.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <variant>

namespace {

// The value at a path of keys and indexes.
QJsonValue at(QJsonValue value, std::initializer_list<std::variant<const char *, int>> path)
{
    // Each step replaces the value by what lies under the key or index. Qt's conversions give an
    // empty object or array for a value of another kind, and a missing key or index gives an
    // undefined value, so a wrong path ends as an empty string or 0 instead of a crash.
    for (const auto &step : path) {
        if (const auto *key = std::get_if<const char *>(&step))
            value = value.toObject().value(QString::fromUtf8(*key));
        else
            value = value.toArray().at(std::get<int>(step));
    }
    return value;
}

// Signs in and takes its repository, issue and merged pull request from the simulator itself, so
// the tests hold no fixed numbers that the simulated data would have to match.
class HarnessReferenceCacheTest : public SimTest
{
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // looked for here before the simulator is used.
        if (HasFatalFailure())
            return;
        m_auth.setToken(m_token);
        // Ordering by name and taking the first of each list picks the same repository, issue and
        // pull request on each run over the same data.
        const QJsonValue repo = at(m_sim.graphql(QStringLiteral(
            "query { organization(login: \"acme\") { repositories(first: 1, orderBy: { field: NAME, direction: ASC }) { nodes { "
            "nameWithOwner issues(first: 1) { nodes { number title } } "
            "pullRequests(first: 1, states: MERGED) { nodes { number title } } } } } }"), {}, m_token)
                                     .json(), {"data", "organization", "repositories", "nodes", 0});
        m_repo = at(repo, {"nameWithOwner"}).toString();
        m_issue = at(repo, {"issues", "nodes", 0, "number"}).toInteger();
        m_issueTitle = at(repo, {"issues", "nodes", 0, "title"}).toString();
        m_pull = at(repo, {"pullRequests", "nodes", 0, "number"}).toInteger();
        // A path that found nothing shows up here, as an empty name or a number of 0, and stops
        // the test before it runs on bad input.
        ASSERT_FALSE(m_repo.isEmpty());
        ASSERT_GT(m_issue, 0);
        ASSERT_GT(m_pull, 0);
    }

    // Counts the logged requests from m_start on whose document is exactly the reference query as
    // it is sent, with the rate limit added. Other requests, such as the one in SetUp, do not
    // count.
    qsizetype lookups() const
    {
        qsizetype n = 0;
        for (const QJsonObject &entry : m_sim.requestLog().mid(m_start))
            n += entry.value(QStringLiteral("document")).toString()
                 == GitHubAPI::addingRateLimit(harnessrefs::issueOrPullRequestQuery);
        return n;
    }

    Preferences m_preferences;
    // Takes m_preferences by its initialiser, so it must stay declared after it: members are built
    // in the order they are declared.
    AuthStore m_auth{m_preferences};
    QString m_repo;
    qint64 m_issue = 0;
    qint64 m_pull = 0;
    QString m_issueTitle;
    qsizetype m_start = 0;
};

TEST_F(HarnessReferenceCacheTest, ReadsIssuesAndPullRequestsWithTheirStates)
{
    const GitHubAPI api = *m_auth.api();
    const auto issue = async::runToCompletion(harnessrefs::fetchIssueOrPullRequest(api, m_repo, m_issue));
    ASSERT_TRUE(issue.has_value());
    EXPECT_EQ(issue->title, m_issueTitle);
    EXPECT_FALSE(issue->isPullRequest);
    // Which of the two states the first issue has depends on the simulated data, so either will
    // do.
    EXPECT_TRUE(issue->state == u"OPEN" || issue->state == u"CLOSED");
    const auto pull = async::runToCompletion(harnessrefs::fetchIssueOrPullRequest(api, m_repo, m_pull));
    ASSERT_TRUE(pull.has_value());
    EXPECT_TRUE(pull->isPullRequest);
    EXPECT_EQ(pull->state, u"MERGED"_qs);
    EXPECT_TRUE(pull->url.toString().endsWith(QStringLiteral("/pull/%1").arg(m_pull)));

    struct Case
    {
        QString repo;
        qint64 number;
    };
    // Two of these reach GitHub and find nothing: the unused number and the missing repository.
    // The other two have no slash or one too many.
    const std::vector<Case> nothing{{m_repo, 999999}, {QStringLiteral("acme"), 1}, {QStringLiteral("a/b/c"), 1},
                                    {QStringLiteral("acme/no-such-repo"), 1}};
    // Moves the mark past the two reads above, so the count below covers the four cases alone.
    m_start = m_sim.requestLog().size();
    for (const Case &c : nothing) {
        SCOPED_TRACE(c.repo.toStdString());
        EXPECT_FALSE(async::runToCompletion(harnessrefs::fetchIssueOrPullRequest(api, c.repo, c.number)).has_value());
    }
    EXPECT_EQ(lookups(), 2) << "no request for a text that is not owner/name";
}

TEST_F(HarnessReferenceCacheTest, AsksOnceRetriesAFailureLaterAndForgetsWithTheToken)
{
    QDateTime now = QDateTime::fromString(u"2026-03-02T09:00:00Z"_qs, Qt::ISODate);
    HarnessReferenceCache cache(m_auth);
    // The clock reads the local variable by reference, so assigning to now moves the cache's time.
    // It is declared before the cache and outlives it.
    cache.setClock([&now] { return now; });
    m_start = m_sim.requestLog().size();

    async::runToCompletion(cache.resolve(m_repo, m_issue));
    // The second call finds the answer already held, which is why the count below stays at 1.
    async::runToCompletion(cache.resolve(m_repo, m_issue));
    ASSERT_TRUE(cache.item(m_repo, m_issue).has_value());
    EXPECT_EQ(cache.item(m_repo, m_issue)->title, m_issueTitle);
    EXPECT_EQ(lookups(), 1);

    // A number nobody used: asked, not again within the minute, again after it.
    async::runToCompletion(cache.resolve(m_repo, 999999));
    async::runToCompletion(cache.resolve(m_repo, 999999));
    EXPECT_EQ(lookups(), 2);
    // Exactly the waiting time, not a second more: a failure may be asked again as soon as its age
    // reaches the limit.
    now = now.addSecs(HarnessReferenceCache::retryAfterSeconds);
    async::runToCompletion(cache.resolve(m_repo, 999999));
    EXPECT_EQ(lookups(), 3);

    // Signing out forgets the titles; nothing is asked without a token, nor marked.
    m_auth.setToken(std::nullopt);
    EXPECT_FALSE(cache.item(m_repo, m_issue).has_value());
    async::runToCompletion(cache.resolve(m_repo, m_issue));
    EXPECT_EQ(lookups(), 3);
    m_auth.setToken(m_token);
    // The clock has not moved since the call made without a token. Had that call been marked as a
    // failure, this one would still be waiting and the count would stay at 3.
    async::runToCompletion(cache.resolve(m_repo, m_issue));
    EXPECT_EQ(lookups(), 4);
    EXPECT_TRUE(cache.item(m_repo, m_issue).has_value());
}

} // namespace
