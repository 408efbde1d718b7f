// The issue node selection and the oldest-issue probe against the simulated GitHub: GitHub's schema
// accepts both documents, every issue node decodes, and the records carry what the world holds.
#include "issues/IssueNodes.h"
#include "issues/IssueQueries.h"

#include "GitHubSim.h"
#include "foundation/Async.h"
#include "github/PersonalAccounts.h"
#include "org/RawRecords.h"
#include "org/SnapshotQueries.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QJsonObject>

#include <algorithm>

namespace {

// All tests here share one simulated server, whose request log keeps growing from test to test, so
// a test that counts requests has to count from where the log stood when it began.
class IssueQueriesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs against a
        // server that is down or with an empty token.
        ASSERT_TRUE(m_sim.isRunning());
        // The tests build GitHubAPI from a token alone, with no address, so the application has to
        // be pointed at the simulator before the first request.
        m_sim.useForApplication();
        m_token = m_sim.issueToken();
        ASSERT_FALSE(m_token.isEmpty());
    }

    //! One page of the issue search with the node selection, decoded as the sync decodes it.
    QList<json::Lossy<RawIssueRecord>> searchPage(const QString &query, int pageSize)
    {
        // The search text travels as the GraphQL variable q, while the page size is written into
        // the query document itself.
        const QJsonObject variables{{QStringLiteral("q"), query}};
        auto request = GitHubAPI(m_token).graphQL<SearchResponse<json::Lossy<RawIssueRecord>>>(
            orgqueries::searchPageQuery(pageSize, issueNodeFragment()), variables);
        // Blocks until the request is done. Each node carries either a value or its own error, so
        // one node that fails to decode can be named by the caller without losing the page.
        return async::runToCompletion(std::move(request)).search.nodes;
    }

    GitHubSim &m_sim = GitHubSim::shared();
    QString m_token;
};

TEST_F(IssueQueriesTest, IssueNodesOfTheSearchDecodeAndMapToRecords)
{
    const QList<json::Lossy<RawIssueRecord>> nodes = searchPage(QStringLiteral("org:acme archived:false is:issue is:closed"), 100);
    // A full page is demanded, so the simulated organisation has to hold at least 100 closed
    // issues that are not archived.
    ASSERT_EQ(nodes.size(), 100);
    QList<IssueRecord> records;
    for (const auto &node : nodes) {
        // Fatal, because the next line dereferences the value; the message is the decode error of
        // the node that failed.
        ASSERT_TRUE(node.value.has_value()) << node.error.toStdString();
        records.append(node.value->issueRecord());
    }

    qsizetype statusChanges = 0;
    qsizetype assigned = 0;
    qsizetype withActivity = 0;
    QSet<IssueFieldValue::Kind> kinds;
    for (const IssueRecord &record : records) {
        EXPECT_FALSE(record.isOpen()) << record.id.toStdString();
        EXPECT_TRUE(record.repo.startsWith(u"acme/"));
        // The comparison is strict, so two changes at the same instant count as sorted.
        EXPECT_TRUE(std::is_sorted(record.statusChanges.cbegin(), record.statusChanges.cend(),
                                   [](const auto &a, const auto &b) { return a.at < b.at; }));
        EXPECT_TRUE(std::is_sorted(record.assignedAt.cbegin(), record.assignedAt.cend()));
        statusChanges += record.statusChanges.size();
        for (const IssueStatusChange &change : record.statusChanges) {
            EXPECT_FALSE(change.status.isEmpty());
            // Both members are optional in the record, but a change that comes from this search is
            // expected to name its project in full.
            EXPECT_TRUE(change.projectNumber.has_value() && change.projectTitle.has_value());
        }
        assigned += record.assignedAt.size();
        for (const IssueLinkedPullRequest &pr : record.linkedPullRequests) {
            // Counts pull requests that have some activity, not the instants: one with three
            // instants adds 1.
            withActivity += pr.activityAt.isEmpty() ? 0 : 1;
            EXPECT_TRUE(std::is_sorted(pr.activityAt.cbegin(), pr.activityAt.cend()));
        }
        for (const IssueProjectFields &board : record.projectFields) {
            EXPECT_GT(board.projectNumber, 0);
            for (const auto &[name, value] : board.values)
                kinds.insert(value.kind());
            // The board's Status, when set, is one of its listed options.
            if (const IssueFieldValue *status = board.values.get(QStringLiteral("Status"))) {
                // Fatal, since asOption() is dereferenced next and the value has to be an option
                // for that.
                ASSERT_EQ(status->kind(), IssueFieldValue::Kind::Option);
                EXPECT_LT(status->asOption()->position, IssueFieldValue::unknownPosition);
            }
        }
    }
    // The checks in the loop pass trivially on empty lists. These totals prove that the world held
    // something to check.
    EXPECT_GT(statusChanges, 0);
    EXPECT_GT(assigned, 0);
    EXPECT_GT(withActivity, 0);
    // Text and multiple options are left out of the list, so a world without them still passes.
    for (const IssueFieldValue::Kind kind : {IssueFieldValue::Kind::Option, IssueFieldValue::Kind::Number,
                                             IssueFieldValue::Kind::Date, IssueFieldValue::Kind::Iteration})
        EXPECT_TRUE(kinds.contains(kind)) << int(kind);
}

TEST_F(IssueQueriesTest, TheOldestIssueProbeGivesTheFirstCreatedIssue)
{
    // The kind of owner selects the qualifier: org: for an organisation, user: for a personal
    // account.
    EXPECT_EQ(issuequeries::oldestIssueSearch(u"acme", OwnerKind::Organisation), QStringLiteral("org:acme is:issue sort:created-asc"));
    EXPECT_EQ(issuequeries::oldestIssueSearch(u"mara", OwnerKind::PersonalAccount), QStringLiteral("user:mara is:issue sort:created-asc"));

    auto probing = fetchOldestIssueDate(GitHubAPI(m_token), QStringLiteral("acme"), OwnerKind::Organisation);
    const std::optional<QDateTime> oldest = async::runToCompletion(std::move(probing));
    ASSERT_TRUE(oldest.has_value());
    for (const auto &node : searchPage(QStringLiteral("org:acme is:issue sort:created-asc"), 5)) {
        ASSERT_TRUE(node.value.has_value());
        // Equality has to be allowed, because the page of the five oldest can hold the very issue
        // whose date the probe returned.
        EXPECT_LE(*oldest, node.value->createdAt);
    }
}

} // namespace

namespace {

TEST_F(IssueQueriesTest, IssueRecordsArePagedFifteenAtATimeWithProgressAfterEveryPage)
{
    struct Case
    {
        const char *name;
        QString query;
    };
    const Case cases[] = {
        {"several pages", QStringLiteral("org:acme archived:false is:issue is:open")},
        {"no match", QStringLiteral("org:acme archived:false is:issue closed:2001-01-01T00:00:00+00:00..2001-01-08T00:00:00+00:00")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The expected count comes from a separate query sent straight to the simulator, not from
        // the code under test. Reading it with a default of -1 makes a missing count fail the next
        // check instead of passing for no matches.
        const GitHubSim::Reply counted = m_sim.graphql(
            QStringLiteral("query($q: String!) { search(query: $q, type: ISSUE, first: 1) { issueCount } }"),
            QJsonObject{{QStringLiteral("q"), c.query}}, m_token);
        const qint64 matching = counted.json()[QStringLiteral("data")][QStringLiteral("search")][QStringLiteral("issueCount")].toInteger(-1);
        ASSERT_GE(matching, 0);
        // Below the cap of 1000 the search can be read to its end, which the page count and
        // isCut() checks further down rely on.
        ASSERT_LT(matching, 1000);

        // Taken after the counting query, so that request is not among those counted below.
        const qsizetype logStart = m_sim.requestLog().size();
        QList<qint64> progress;
        const SearchResult<IssueRecord> result = async::runToCompletion(fetchIssueRecords(
            GitHubAPI(m_token), c.query, {}, [&](qint64 read, std::optional<qint64>) { progress.push_back(read); }));
        const QList<QJsonObject> requests = m_sim.requestLog(logStart, QStringLiteral("path"), QStringLiteral("/graphql"));

        // Rounds up to whole pages of 15: 30 matches give 44 / 15 = 2 pages, 31 give 45 / 15 = 3.
        // No match gives 14 / 15 = 0, which is raised to 1.
        const qint64 pages = std::max<qint64>(1, (matching + 14) / 15);
        EXPECT_EQ(requests.size(), pages) << "the first page is always asked for, and none past the last";
        ASSERT_EQ(progress.size(), pages);
        // Progress is a running total, so the last report equals all matches; with no match there
        // is still one report, of 0.
        EXPECT_EQ(progress.last(), matching);
        EXPECT_EQ(result.items.size(), matching);
        EXPECT_EQ(result.nodesRead, matching);
        EXPECT_FALSE(result.isCut());
        for (const QJsonObject &request : requests) {
            EXPECT_EQ(request[QStringLiteral("status")].toInt(), 200);
            EXPECT_EQ(request[QStringLiteral("variables")][QStringLiteral("q")].toString(), c.query);
        }
        // A search that fits on one page has no second request to look at.
        if (requests.size() > 1) {
            EXPECT_TRUE(requests[1][QStringLiteral("variables")].toObject().contains(QStringLiteral("cursor")));
        }
        EXPECT_FALSE(requests.first()[QStringLiteral("variables")].toObject().contains(QStringLiteral("cursor")));
    }
}

// One result is changed step by step, so each expectation builds on the values set before it. The
// cap is 1000 nodes read: below it a search is not cut even at 999 of 5000, and at it the total
// decides.
TEST(IssueSearchResult, ASearchIsCutOnlyWhenTheCapLeftMatchesBehind)
{
    SearchResult<IssueRecord> result;
    result.nodesRead = 999;
    result.total = 5000;
    EXPECT_FALSE(result.isCut()) << "the pages ended before the cap";
    result.nodesRead = 1000;
    result.total = 1000;
    EXPECT_FALSE(result.isCut()) << "exactly the cap, and nothing more";
    result.total = 1001;
    EXPECT_TRUE(result.isCut());
    // With the cap reached and no total known, the result is taken as cut rather than as complete.
    result.total = std::nullopt;
    EXPECT_TRUE(result.isCut()) << "no count to say otherwise";
}

} // namespace
