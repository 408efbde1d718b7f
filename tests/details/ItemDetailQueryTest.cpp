// The item detail query: its text, and what it reads of an issue and a pull request of the
// simulated GitHub, which checks the document against GitHub's schema, and of answers shaped by hand.
#include "details/ItemDetailQuery.h"

#include "org/FetchTestSupport.h"
#include "org/OrgListQuery.h"
#include "org/SearchPaging.h"

#include "StubServer.h"

#include <QJsonArray>

namespace {

// Gives the tests against the simulated GitHub a suite name of their own. The base supplies what
// they use: api(), m_sim, m_token and requestsWith().
class ItemDetailQueries : public SimFetchTest
{
};

// Pins the query's exact length, so a change to its text, even in spacing, fails here and has to
// be made on purpose. Update the number together with the query.
TEST(ItemDetailQueryText, IsFourHundredSevenCharacters)
{
    const QString text = orgqueries::itemDetailQuery();
    EXPECT_EQ(text.size(), 407);
    EXPECT_TRUE(text.startsWith(QStringLiteral("query($id: ID!) {\n  node(id: $id) {\n    ... on Issue { body updatedAt comments(last: 5)")));
    // The selection stands twice, once for issues and once for pull requests. If only one of them
    // changed, the two kinds would return different comments.
    EXPECT_EQ(text.count(QStringLiteral("comments(last: 5) { totalCount nodes { url body createdAt author { login avatarUrl } } }")), 2);
}

TEST_F(ItemDetailQueries, ItemDetailOfAnIssueAPullRequestAndOfNeither)
{
    // The ids come from the list searches instead of being written down, and the listed items then
    // serve as the expected values: the detail of an item must agree with its row.
    const SearchResult<PullRequest> prs = async::runToCompletion(
        searchPullRequests(api(), QStringLiteral("org:acme archived:false is:pr is:open sort:updated-desc")));
    const SearchResult<Issue> issues = async::runToCompletion(
        searchIssues(api(), QStringLiteral("org:acme archived:false is:issue is:open sort:updated-desc")));
    // Guards the items[0] below, which must not be read from an empty list.
    ASSERT_FALSE(prs.items.isEmpty());
    ASSERT_FALSE(issues.items.isEmpty());

    const std::optional<ItemDetail> pr = async::runToCompletion(fetchItemDetail(api(), prs.items[0].id));
    ASSERT_TRUE(pr.has_value());
    EXPECT_TRUE(pr->headRef.has_value());
    EXPECT_TRUE(pr->baseRef.has_value());
    // Two different queries read the checks, and both have to arrive at the same state.
    EXPECT_EQ(pr->checks, prs.items[0].checks);
    EXPECT_EQ(pr->updatedAt, prs.items[0].updatedAt);
    EXPECT_LE(pr->recentComments.size(), 5);
    // The total counts the whole discussion, the list at most its last five, so the total can
    // equal the list's size but not fall below it.
    EXPECT_GE(pr->commentCount, pr->recentComments.size());

    const std::optional<ItemDetail> issue = async::runToCompletion(fetchItemDetail(api(), issues.items[0].id));
    ASSERT_TRUE(issue.has_value());
    // An issue has no branches and no checks. They are absent rather than empty, which is how a
    // caller can tell it from a pull request.
    EXPECT_EQ(issue->headRef, std::nullopt);
    EXPECT_EQ(issue->baseRef, std::nullopt);
    EXPECT_EQ(issue->checks, std::nullopt);
    EXPECT_EQ(issue->updatedAt, issues.items[0].updatedAt);

    // Read before the two fetches below, which send the same query and would raise the number from
    // 2 to 4. The requests stand in the order sent, so the first is the pull request's.
    const QList<QJsonObject> sent = requestsWith(QStringLiteral("query($id: ID!)"));
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].value(QStringLiteral("variables")).toObject(), (QJsonObject{{QStringLiteral("id"), prs.items[0].id}}));

    // An organisation's node is neither kind; an id GitHub does not resolve is none, not an error.
    const QList<Organisation> orgs = async::runToCompletion(fetchViewerOrganisations(api()));
    ASSERT_FALSE(orgs.isEmpty());
    // The node exists but matches neither fragment of the query, so the answer is a node without
    // the fields of an item, and that must read as none.
    EXPECT_EQ(async::runToCompletion(fetchItemDetail(api(), orgs[0].id)), std::nullopt);
    EXPECT_EQ(async::runToCompletion(fetchItemDetail(api(), QStringLiteral("I_doesNotExist"))), std::nullopt);
}

TEST_F(ItemDetailQueries, ItemDetailKeepsTheLastFiveCommentsInGitHubsOrder)
{
    // Asks the simulated server directly with a query written here, so the expected values do not
    // pass through the code under test.
    const QJsonObject reply = m_sim->graphql(
        QStringLiteral("query { search(query: \"org:acme is:issue\", type: ISSUE, first: 100) { nodes { ... on Issue { id "
                       "comments(last: 5) { totalCount nodes { url } } } } } }"), {}, m_token).json();
    QString id;
    qint64 total = 0;
    QStringList urls;
    const QJsonArray found = reply.value(QStringLiteral("data")).toObject().value(QStringLiteral("search")).toObject()
                                 .value(QStringLiteral("nodes")).toArray();
    for (const QJsonValue &node : found) {
        const QJsonObject comments = node.toObject().value(QStringLiteral("comments")).toObject();
        // Only a discussion of more than five comments shows that the list is cut. With seven,
        // say, the total must read 7 while five urls are returned.
        if (comments.value(QStringLiteral("totalCount")).toInteger() > 5) {
            id = node.toObject().value(QStringLiteral("id")).toString();
            total = comments.value(QStringLiteral("totalCount")).toInteger();
            for (const QJsonValue &comment : comments.value(QStringLiteral("nodes")).toArray())
                urls.push_back(comment.toObject().value(QStringLiteral("url")).toString());
            break;
        }
    }
    ASSERT_FALSE(id.isEmpty()) << "the demo world should have an issue with more than five comments";
    const std::optional<ItemDetail> detail = async::runToCompletion(fetchItemDetail(api(), id));
    ASSERT_TRUE(detail.has_value());
    EXPECT_EQ(detail->commentCount, total);
    QStringList got;
    for (const Comment &comment : detail->recentComments)
        got.push_back(comment.url.toString());
    // Compares the order too: the five must stay as GitHub lists them, not be sorted or reversed.
    EXPECT_EQ(got, urls);
}

// Answers the simulated world has no item for: a deleted commenter, a commit without checks, a
// state GitHub may add later, an item nobody commented on.
TEST(ItemDetailAnswers, OddShapesReadAsTheirFieldsSay)
{
    // Deliberately unfinished JSON: it stops after the author key, and each case adds the author
    // and the closing brace, either null} or an object.
    const QByteArray comment
        = R"({"url":"https://github.example/acme/api/pull/3#c1","body":"one","createdAt":"2024-05-01T09:00:00Z","author":)";
    // Both arguments are inserted as raw JSON, so a missing rollup is passed as the bare word
    // null, without quotes of its own.
    const auto answer = [](const QByteArray &comments, const QByteArray &rollup) {
        return QByteArray(
                   R"({"data":{"node":{"body":"Body","updatedAt":"2024-05-02T09:00:00Z","headRefName":"feature",)"
                   R"("baseRefName":"main","comments":)")
            + comments + R"(,"commits":{"nodes":[{"commit":{"statusCheckRollup":)" + rollup + "}}]}}}}";
    };
    // When fails is true the call is expected to throw, and the fields after it are not read.
    struct Case
    {
        const char *name;
        QByteArray body;
        bool fails;
        qint64 commentCount;
        std::vector<bool> authors;
        std::optional<ItemDetail::CheckState> checks;
    };
    // In the first case the two comments differ only in their author, so { false, true } shows
    // both that the missing author is accepted and that it does not affect its neighbour. In the
    // last, the lower-case "success" is not taken for a known state.
    const Case cases[] = {
        { "a deleted commenter has no author, the others keep theirs",
            answer("{\"totalCount\":2,\"nodes\":[" + comment + "null}," + comment
                    + R"({"login":"ana","avatarUrl":null}}]})",
                R"({"state":"PENDING"})"),
            false, 2, { false, true }, ItemDetail::CheckState::Pending },
        { "no comments, and a commit without checks", answer(R"({"totalCount":0,"nodes":[]})", "null"), false, 0, {},
            std::nullopt },
        { "a rollup state outside the five fails the call",
            answer(R"({"totalCount":0,"nodes":[]})", R"({"state":"success"})"), true, 0, {}, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each case, so an answer left unused by one can't be served to the next.
        StubServer stub;
        stub.addJson(200, c.body);
        GitHubAPI api(QStringLiteral("token"));
        api.apiRoot = stub.url();
        if (c.fails) {
            EXPECT_THROW(async::runToCompletion(fetchItemDetail(api, QStringLiteral("PR_3"))), AppError);
            // A failed call has no detail to look at.
            continue;
        }
        const std::optional<ItemDetail> detail
            = async::runToCompletion(fetchItemDetail(api, QStringLiteral("PR_3")));
        ASSERT_TRUE(detail.has_value());
        EXPECT_EQ(detail->headRef, QStringLiteral("feature"));
        EXPECT_EQ(detail->commentCount, c.commentCount);
        std::vector<bool> authors;
        for (const Comment &each : detail->recentComments)
            authors.push_back(each.author.has_value());
        // Comparing whole vectors checks the number of comments and their order along with the
        // authors.
        EXPECT_EQ(authors, c.authors);
        EXPECT_EQ(detail->checks, c.checks);
    }
}

// A gateway failure is sent again after the client's wait; an id GitHub resolves to nothing comes
// back as none even when GitHub names the failure beside the data; an item without a comments
// selection has none.
TEST(ItemDetailAnswers, RetriesAGatewayFailureAndReadsANullNodeAsNone)
{
    using namespace std::chrono_literals;
    // Has no comments, branch names or commits at all, unlike the answers above, which give them
    // as empty or null. Missing keys must read as 0, an empty list and absent values.
    const QByteArray issue = R"({"data":{"node":{"body":"Body","updatedAt":"2024-05-02T09:00:00Z"}}})";
    {
        StubServer stub;
        // The answers are served in the order added: the first request meets the 503, the one sent
        // again gets the issue.
        stub.addJson(503, R"({"message":"Unavailable"})");
        stub.addJson(200, issue);
        GitHubAPI api(QStringLiteral("token"));
        api.apiRoot = stub.url();
        // Has to be in place before the fetch so that the client's wait is recorded.
        async::ScopedSleepOverride sleeps;
        const std::optional<ItemDetail> detail = async::runToCompletion(fetchItemDetail(api, QStringLiteral("I_1")));
        ASSERT_TRUE(detail.has_value());
        EXPECT_EQ(detail->body, QStringLiteral("Body"));
        EXPECT_EQ(detail->commentCount, 0);
        EXPECT_TRUE(detail->recentComments.isEmpty());
        EXPECT_EQ(detail->headRef, std::nullopt);
        EXPECT_EQ(detail->checks, std::nullopt);
        // A single wait of two seconds and two requests together show that the call was sent again
        // exactly once.
        EXPECT_EQ(sleeps.recorded(), (std::vector<std::chrono::milliseconds>{2s}));
        EXPECT_EQ(stub.requests().size(), 2);
    }
    {
        StubServer stub;
        stub.addJson(200, R"({"data":{"node":null},"errors":[{"type":"NOT_FOUND","path":["node"],)"
                          R"("message":"Could not resolve to a node with the global id of 'I_gone'"}]})");
        GitHubAPI api(QStringLiteral("token"));
        api.apiRoot = stub.url();
        EXPECT_EQ(async::runToCompletion(fetchItemDetail(api, QStringLiteral("I_gone"))), std::nullopt);
        // Unlike the 503, this answer is final: asking again would not bring the node back, so one
        // request is all that may be sent.
        EXPECT_EQ(stub.requests().size(), 1);
    }
}

} // namespace
