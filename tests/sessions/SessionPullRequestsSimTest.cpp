#include "sessions/SessionPullRequestsQuery.h"

#include "platform/Preferences.h"
#include "sessions/SessionPullRequests.h"
#include "sessions/SessionStore.h"
#include "support/ScopedEnvironment.h"

#include "GitHubSim.h"
#include "foundation/Async.h"
#include "github/GitHubAPI.h"
#include "support/QtPrinters.h"

#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using State = SessionPullRequest::Check::State;

// The query against the simulated GitHub, which checks it against GitHub's schema: the demo
// session's pull request found by its branch and by its address once, with its checks ordered and
// its open thread as feedback.
TEST(SessionPullRequestsSim, FindsTheSessionsPullRequestByBranchAndAddress)
{
    GitHubSim &sim = GitHubSim::shared();
    sim.useForApplication();
    const QJsonObject pull = sim.info().value(QStringLiteral("sessionPull")).toObject();
    ASSERT_FALSE(pull.isEmpty());
    const QUrl url(pull.value(QStringLiteral("url")).toString());
    const QList<QUrl> reported{url, QUrl(sim.webUrl().toString() + QStringLiteral("/acme/nothing/pull/1"))};

    auto fetching = sessionpullrequests::fetch(GitHubAPI(sim.issueToken()), QStringLiteral("org:acme"),
                                               pull.value(QStringLiteral("headRefName")).toString(), reported);
    const QList<SessionPullRequest> list = async::runToCompletion(std::move(fetching));
    // Another pull request of the organisation can come from a branch of the same name (the
    // generated world draws branch names from titles): the session's own is found once.
    const int number = pull.value(QStringLiteral("number")).toInt();
    const QString repo = pull.value(QStringLiteral("repo")).toString();
    const auto isTheSessions = [&](const SessionPullRequest &candidate) {
        return candidate.number == number && candidate.repo == repo;
    };
    ASSERT_EQ(std::count_if(list.cbegin(), list.cend(), isTheSessions), 1);
    const SessionPullRequest &pr = *std::find_if(list.cbegin(), list.cend(), isTheSessions);
    EXPECT_EQ(pr.state, u"OPEN");
    QStringList checks;
    for (const SessionPullRequest::Check &check : pr.checks)
        checks.append(check.name);
    EXPECT_EQ(checks.join(u','), u"test,ci/coverage,e2e,lint,docs");
    EXPECT_EQ(pr.failedChecks().size(), 2);
    EXPECT_TRUE(pr.failedChecks()[0].runID.has_value());
    ASSERT_FALSE(pr.feedback.isEmpty());
    EXPECT_EQ(pr.feedback[0].location, u"src/session.ts:42");
    EXPECT_EQ(pr.feedback[0].comments.size(), 2);
}

// What the watcher costs while nothing moves: its first pass asks the probe and the whole query,
// every later one only the probe, at the least a request can cost. Every 30 s (a pending check,
// as the demo session's pull request has) that is 120 points an hour instead of 840.
TEST(SessionPullRequestsSim, AWatchedSessionCostsAPointAPassWhileNothingMoves)
{
    GitHubSim &sim = GitHubSim::shared();
    sim.useForApplication();
    const QJsonObject pull = sim.info().value(QStringLiteral("sessionPull")).toObject();
    ASSERT_FALSE(pull.isEmpty());
    QTemporaryDir home;
    const ScopedEnvironment homeVariable{"HOME", home.path().toUtf8()};
    Preferences preferences;
    SessionStore store{preferences, nullptr};
    CodeSession session;
    session.id = QUuid::createUuid();
    session.issue.org = QStringLiteral("acme");
    session.issue.number = 1;
    session.issue.title = QStringLiteral("The session's issue");
    session.branch = pull.value(QStringLiteral("headRefName")).toString();
    session.pullRequests = {QUrl(pull.value(QStringLiteral("url")).toString())};
    session.createdAt = QDateTime::currentDateTimeUtc();
    store.addSession(session);
    const QString token = sim.issueToken();
    SessionPullRequests pullRequests{store, [token] { return std::optional<GitHubAPI>(GitHubAPI(token)); },
                                     [](const QString &login) { return QStringLiteral("org:") + login; }};
    const auto costsSince = [&sim](qsizetype from) {
        QList<qint64> costs;
        for (const QJsonObject &request : sim.requestLog(from, QStringLiteral("path"), QStringLiteral("/graphql"))) {
            EXPECT_EQ(request.value(QStringLiteral("status")).toInt(), 200);
            costs.append(request.value(QStringLiteral("cost")).toInteger(-1));
        }
        return costs;
    };

    qsizetype from = sim.requestLog().size();
    async::runToCompletion(pullRequests.watchPullRequests(session.id));
    EXPECT_EQ(costsSince(from), (QList<qint64>{1, 7})) << "the probe, then the whole query";
    const std::optional<QList<SessionPullRequest>> first = pullRequests.info(session.id);
    ASSERT_TRUE(first.has_value());
    ASSERT_FALSE(first->isEmpty());
    EXPECT_FALSE(pullRequests.error(session.id).has_value());

    for (int pass = 0; pass < 2; ++pass) {
        from = sim.requestLog().size();
        async::runToCompletion(pullRequests.watchPullRequests(session.id));
        EXPECT_EQ(costsSince(from), QList<qint64>{1}) << "pass " << pass;
        EXPECT_EQ(pullRequests.info(session.id), first);
    }

    // The sessions window's refresh of a shown tab asks the whole query.
    from = sim.requestLog().size();
    async::runToCompletion(pullRequests.refreshPullRequests(session.id));
    EXPECT_EQ(costsSince(from), QList<qint64>{7});
}
