/*
 * Checks the GraphQL query for a session's pull requests without a network: its text, its
 * variables and the reading of its reply. The reading tests write replies by hand and send them
 * through decode and pullRequestsFrom, then compare the resulting list with what a user should
 * see. Records come from pr, whose last argument splices in checks, threads or reviews. No state
 * is shared, so the tests can run in any order.
 */
#include "sessions/SessionPullRequestsQuery.h"

#include "support/QtPrinters.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace sessionpullrequests;
using State = SessionPullRequest::Check::State;

namespace {

// The document is gone once this returns, so the response must hold nothing that points into it.
SessionPRResponse decode(const QByteArray &json)
{
    const json::Document document = json::parse(json);
    return document.root().as<SessionPRResponse>();
}

// Takes the fields of the reply directly, search and u0, u1 and so on at the top level, with no
// "data" object around them.
QList<SessionPullRequest> pullRequests(const QByteArray &json)
{
    return pullRequestsFrom(decode(json).pullRequests);
}

// Builds one open pull request as JSON. For "PR_a", 7 and "acme/api" the title is "T PR_a" and the
// address ends in acme/api/pull/7. Nothing is escaped, and extra lands just before the closing
// brace, so it has to bring its own leading comma.
QByteArray pr(const char *id, int number, const char *repo, const char *extra = "")
{
    // Starting from a QByteArray makes each + a concatenation; two plain character pointers cannot
    // be added.
    return QByteArray(R"({"id":")") + id + R"(","number":)" + QByteArray::number(number) + R"(,"title":"T )" + id
           + R"(","url":"https://github.com/)" + repo + "/pull/" + QByteArray::number(number) + R"(","state":"OPEN",)"
           + R"("repository":{"nameWithOwner":")" + repo + R"("})" + extra + "}";
}

} // namespace

TEST(SessionPullRequestsQuery, TheQueryTextWithTwoLookups)
{
    const QString text = queryText(2);
    const QStringList lines = text.split(u'\n');
    // GraphQL rejects a variable that is used but not declared, and one declared but not used, so
    // the declarations here and the lookups below must agree in number.
    EXPECT_EQ(lines[0], u"query($q: String!, $u0: URI!, $u1: URI!) {");
    // GitHub searches pull requests under the type ISSUE; the is:pr term in $q keeps issues out.
    EXPECT_EQ(lines[1], u"  search(type: ISSUE, query: $q, first: 10) { nodes { ...SessionPR } }");
    EXPECT_EQ(lines[2], u"  u0: resource(url: $u0) { ...SessionPR }");
    // The two leading blanks belong to the line that holds the lookups, not to each lookup, so u1
    // starts at the margin. GraphQL ignores the difference.
    EXPECT_EQ(lines[3], u"u1: resource(url: $u1) { ...SessionPR }");
    EXPECT_EQ(lines[4], u"}");
    EXPECT_EQ(lines[5], u"fragment SessionPR on PullRequest {");
    EXPECT_EQ(lines.last(), u"}");
    EXPECT_FALSE(text.endsWith(u'\n'));

    const QStringList none = queryText(0).split(u'\n');
    EXPECT_EQ(none[0], u"query($q: String!) {");
    // With no lookups their line stays, holding just its two blanks.
    EXPECT_EQ(none[2], u"  ");
}

TEST(SessionPullRequestsQuery, VariablesSearchTheBranchAndLookUpTenAddresses)
{
    QList<QUrl> urls;
    // Twelve addresses, two more than are looked up. Numbers start at 1, so u9 carries pull
    // request 10.
    for (int i = 0; i < 12; ++i)
        urls.append(QUrl(QStringLiteral("https://github.com/acme/api/pull/%1").arg(i + 1)));
    const QJsonObject variables = sessionpullrequests::variables(QStringLiteral("org:acme"), QStringLiteral("42-fix-login"), urls);
    EXPECT_EQ(variables.value(QStringLiteral("q")).toString(), u"org:acme is:pr head:42-fix-login");
    // The search string q and the ten lookups u0 to u9.
    EXPECT_EQ(variables.size(), 11);
    EXPECT_EQ(variables.value(QStringLiteral("u9")).toString(), u"https://github.com/acme/api/pull/10");
    EXPECT_FALSE(variables.contains(QStringLiteral("u10")));
    EXPECT_EQ(sessionpullrequests::variables(QStringLiteral("user:me"), QStringLiteral("b"), {}).size(), 1);
}

TEST(SessionPullRequestsQuery, SearchAndLookupsAreReadEachOnItsOwn)
{
    // PR_a comes from both the search and u0. Between good records stand three lookups that yield
    // nothing: null, an object without fields, as a fragment on PullRequest gives for another kind
    // of resource, and an id of the wrong type. None of them may cost the records after it.
    const QByteArray data = "{\"rateLimit\":{\"cost\":1},\"search\":{\"nodes\":[" + pr("PR_a", 7, "acme/api") + "," + pr("PR_b", 12, "acme/web")
                            + "]},\"u0\":" + pr("PR_a", 7, "acme/api") + ",\"u1\":null,\"u2\":{},\"u3\":{\"id\":5},\"u4\":"
                            + pr("PR_c", 12, "acme/api") + ",\"u5\":" + pr("PR_d", 3, "acme/api") + "}";
    const QList<SessionPullRequest> list = pullRequests(data);
    QStringList ids;
    for (const SessionPullRequest &item : list)
        ids.append(item.id);
    // Found twice, listed once; equal numbers in two repositories both kept, after higher and
    // before lower numbers.
    EXPECT_EQ(ids, (QStringList{QStringLiteral("PR_c"), QStringLiteral("PR_b"), QStringLiteral("PR_a"), QStringLiteral("PR_d")}));
    EXPECT_EQ(list[0].repo, u"acme/api");
    EXPECT_FALSE(list[0].isDraft);

    const QByteArray brokenSearch = "{\"search\":{\"nodes\":[{\"id\":5}]},\"u0\":" + pr("PR_a", 7, "acme/api") + "}";
    EXPECT_EQ(pullRequests(brokenSearch).size(), 1) << "a search that does not read loses only its own records";
    EXPECT_TRUE(pullRequests("{\"search\":null}").isEmpty());
}

TEST(SessionPullRequestsQuery, ChecksAreSortedByStateFromEveryKindOfContext)
{
    // One check context as GitHub sends it, with the state and name it must turn into.
    struct Case
    {
        const char *context;
        State state;
        const char *name;
    };
    // A check run that is not completed is pending; a completed one goes by its conclusion, and
    // having none counts as failed. NEUTRAL passes, while CANCELLED and STALE count as skipped,
    // not failed. A context without a name of its own is called "Check" or "Status" after its
    // kind.
    const QList<Case> cases{
        {R"({"__typename":"CheckRun","name":"A","status":"COMPLETED","conclusion":"SUCCESS"})", State::passed, "A"},
        {R"({"__typename":"CheckRun","name":"B","status":"COMPLETED","conclusion":"FAILURE"})", State::failed, "B"},
        {R"({"__typename":"CheckRun","name":"C","status":"IN_PROGRESS"})", State::pending, "C"},
        {R"({"__typename":"CheckRun","name":"D","status":"COMPLETED","conclusion":"TIMED_OUT"})", State::failed, "D"},
        {R"({"__typename":"CheckRun","name":"E","status":"COMPLETED","conclusion":"SKIPPED"})", State::skipped, "E"},
        {R"({"__typename":"CheckRun","status":"COMPLETED"})", State::failed, "Check"},
        {R"({"__typename":"CheckRun","name":"N","status":"COMPLETED","conclusion":"NEUTRAL"})", State::passed, "N"},
        {R"({"__typename":"CheckRun","name":"X","status":"COMPLETED","conclusion":"CANCELLED"})", State::skipped, "X"},
        {R"({"__typename":"CheckRun","name":"S","status":"COMPLETED","conclusion":"STALE"})", State::skipped, "S"},
        {R"({"__typename":"StatusContext","context":"ci/p","state":"PENDING"})", State::pending, "ci/p"},
        {R"({"__typename":"StatusContext","state":"ERROR"})", State::failed, "Status"},
        {R"({"__typename":"StatusContext","context":"ci/ok","state":"SUCCESS"})", State::passed, "ci/ok"},
    };
    for (const Case &c : cases) {
        const auto context = json::parse(QByteArray(c.context)).root().as<RawSessionPullRequest::Context>();
        const SessionPullRequest::Check check = context.check();
        EXPECT_EQ(check.state, c.state) << c.context;
        EXPECT_EQ(check.name, QString::fromUtf8(c.name)) << c.context;
    }

    // Given in the order A to E, which is not the order expected back.
    const QByteArray checks = R"(,"commits":{"nodes":[{"commit":{"statusCheckRollup":{"contexts":{"nodes":[)"
                              R"({"__typename":"CheckRun","name":"A","status":"COMPLETED","conclusion":"SUCCESS"},)"
                              R"({"__typename":"CheckRun","name":"B","status":"COMPLETED","conclusion":"FAILURE","detailsUrl":"https://ci/b","checkSuite":{"workflowRun":{"databaseId":99}}},)"
                              R"({"__typename":"CheckRun","name":"C","status":"QUEUED","detailsUrl":"not a url"},)"
                              R"({"__typename":"StatusContext","context":"D","state":"FAILURE","targetUrl":"https://ci/d"},)"
                              R"({"__typename":"CheckRun","name":"E","status":"COMPLETED","conclusion":"SKIPPED"}]}}}}]})";
    const QList<SessionPullRequest> list = pullRequests("{\"u0\":" + pr("PR_a", 1, "acme/api", checks) + "}");
    // Stops the test here on a wrong count, since list[0] below must exist.
    ASSERT_EQ(list.size(), 1);
    QStringList order;
    for (const SessionPullRequest::Check &check : list[0].checks)
        order.append(check.name);
    // Failed checks come first, then pending, passed and skipped ones.
    EXPECT_EQ(order.join(u','), u"B,D,C,A,E");
    EXPECT_EQ(list[0].failedChecks().size(), 2);
    // The run id is the databaseId of the workflow run. D, a status context, has no check suite
    // and so no run id.
    EXPECT_EQ(list[0].failedChecks()[0].runID, 99);
    // A check's id is its name followed by its address; C, whose address was dropped, is left with
    // the name alone.
    EXPECT_EQ(list[0].failedChecks()[0].id(), u"Bhttps://ci/b");
    EXPECT_EQ(list[0].failedChecks()[1].runID, std::nullopt);
    ASSERT_EQ(list[0].pendingChecks().size(), 1);
    EXPECT_EQ(list[0].pendingChecks()[0].url, std::nullopt) << "an address that is not one is dropped";
    EXPECT_EQ(list[0].pendingChecks()[0].id(), u"C");
}

TEST(SessionPullRequestsQuery, FeedbackFromOpenThreadsThenOtherPeoplesReviews)
{
    // T2 is resolved, T3 outdated and T4 without comments, so these threads drop out. Of the
    // reviews, R1 is by the pull request's own author, R2 an approval, even though it has text,
    // and R3 nothing but blanks.
    const QByteArray extra =
        R"(,"author":{"login":"claude-bot"},"reviewThreads":{"nodes":[)"
        R"({"id":"T1","isResolved":false,"isOutdated":false,"path":"src/app.ts","line":42,"originalLine":40,"comments":{"nodes":[{"author":{"login":"ana"},"body":"Why?","url":"https://x/1"},{"author":null,"body":"Gone","url":"https://x/2"}]}},)"
        R"({"id":"T2","isResolved":true,"isOutdated":false,"path":"a","comments":{"nodes":[{"author":{"login":"ana"},"body":"x","url":"https://x/3"}]}},)"
        R"({"id":"T3","isResolved":false,"isOutdated":true,"path":"a","comments":{"nodes":[{"author":{"login":"ana"},"body":"x","url":"https://x/4"}]}},)"
        R"({"id":"T4","isResolved":false,"isOutdated":false,"path":"b","comments":{"nodes":[]}},)"
        R"({"id":"T5","isResolved":false,"isOutdated":false,"path":"src/app.ts","originalLine":40,"comments":{"nodes":[{"author":{"login":"bo"},"body":"y","url":"https://x/5"}]}},)"
        R"({"id":"T6","isResolved":false,"isOutdated":false,"path":"src/app.ts","comments":{"nodes":[{"author":{"login":"bo"},"body":"z","url":"https://x/6"}]}}]},)"
        R"("reviews":{"nodes":[)"
        R"({"id":"R1","author":{"login":"claude-bot"},"state":"COMMENTED","body":"Mine","url":"https://x/r1"},)"
        R"({"id":"R2","author":{"login":"ana"},"state":"APPROVED","body":"LGTM","url":"https://x/r2"},)"
        R"({"id":"R3","author":{"login":"ana"},"state":"COMMENTED","body":"  \n ","url":"https://x/r3"},)"
        R"({"id":"R4","author":null,"state":"CHANGES_REQUESTED","body":"Fix it","url":"https://x/r4"},)"
        R"({"id":"R5","author":{"login":"ana"},"state":"COMMENTED","body":"Also this","url":"https://x/r5"}]})";
    const QList<SessionPullRequest> list = pullRequests("{\"u0\":" + pr("PR_a", 1, "acme/api", extra) + "}");
    ASSERT_EQ(list.size(), 1);
    const QList<SessionPullRequest::Feedback> &feedback = list[0].feedback;
    QStringList ids;
    for (const SessionPullRequest::Feedback &item : feedback)
        ids.append(item.id);
    // Threads first, then reviews, both in the order of the reply.
    EXPECT_EQ(ids.join(u','), u"T1,T5,T6,R4,R5");
    // The current line wins over originalLine: T1 has 42 and 40. T5 has just the original 40, and
    // T6 neither, which leaves the bare path.
    EXPECT_EQ(feedback[0].location, u"src/app.ts:42");
    EXPECT_EQ(feedback[0].author, u"ana");
    // GitHub sends a null author for a deleted account; it shows as "someone".
    EXPECT_EQ(feedback[0].comments[1].author, u"someone");
    EXPECT_EQ(feedback[1].location, u"src/app.ts:40");
    EXPECT_EQ(feedback[2].location, u"src/app.ts");
    EXPECT_EQ(feedback[3].author, u"someone");
    EXPECT_EQ(feedback[3].verdict, u"changes requested");
    EXPECT_EQ(feedback[3].location, std::nullopt);
    // COMMENTED is no verdict, unlike the requested changes of R4.
    EXPECT_EQ(feedback[4].verdict, std::nullopt);
    // A review becomes feedback with a single comment, made of its own author, body and address.
    EXPECT_EQ(feedback[4].comments, (QList<SessionPullRequest::Comment>{{QStringLiteral("ana"), QStringLiteral("Also this"), QUrl(QStringLiteral("https://x/r5"))}}));

    // With no author on the pull request either, a review without an author is the author's own.
    const QByteArray orphan = R"(,"reviews":{"nodes":[{"id":"R4","author":null,"state":"CHANGES_REQUESTED","body":"Fix it","url":"https://x/r4"}]})";
    // R4 is the same review that was kept above; what differs is that this pull request names no
    // author.
    EXPECT_TRUE(pullRequests("{\"u0\":" + pr("PR_a", 1, "acme/api", orphan) + "}")[0].feedback.isEmpty());
}
