#include "sessions/SessionPullRequestsQuery.h"

#include "GitHubSim.h"
#include "foundation/Async.h"
#include "github/GitHubAPI.h"
#include "support/QtPrinters.h"

#include <QJsonObject>

#include <gtest/gtest.h>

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
    ASSERT_EQ(list.size(), 1);
    const SessionPullRequest &pr = list[0];
    EXPECT_EQ(pr.number, pull.value(QStringLiteral("number")).toInt());
    EXPECT_EQ(pr.repo, pull.value(QStringLiteral("repo")).toString());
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
