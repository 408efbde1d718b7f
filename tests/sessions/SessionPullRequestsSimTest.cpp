#include "sessions/SessionPullRequestsQuery.h"

#include "GitHubSim.h"
#include "foundation/Async.h"
#include "github/GitHubAPI.h"
#include "support/QtPrinters.h"

#include <QJsonObject>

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
