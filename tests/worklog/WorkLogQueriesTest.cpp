// The work log's queries: the search strings, the selection and by-address texts, git time stamps
// with their offsets, and the conversion of a node (commits whose time reads, submitted reviews).
#include "worklog/WorkLogQueries.h"

#include "WorkLogSamples.h"

#include <gtest/gtest.h>

namespace {

using worklogqueries::RawPullRequest;

// The owner's kind picks the `org:` or `user:` qualifier, and the presence of an end picks the
// form of the range: without one the text is `updated:>=A`, with one it is `updated:A..B`.
TEST(WorkLogQueries, SearchStringsNameTheOwnerAndTheRange)
{
    const QDateTime from = utc(2025, 3, 3);
    const QDateTime to = utc(2025, 3, 10);
    const QList<std::tuple<QString, OwnerKind, std::optional<QDateTime>, QString>> cases{
        {QStringLiteral("acme"), OwnerKind::Organisation, std::nullopt,
         QStringLiteral("org:acme archived:false is:pr updated:>=2025-03-03T00:00:00+00:00")},
        {QStringLiteral("acme"), OwnerKind::Organisation, to,
         QStringLiteral("org:acme archived:false is:pr updated:2025-03-03T00:00:00+00:00..2025-03-10T00:00:00+00:00")},
        {QStringLiteral("mara"), OwnerKind::PersonalAccount, std::nullopt,
         QStringLiteral("user:mara archived:false is:pr updated:>=2025-03-03T00:00:00+00:00")}};
    for (const auto &[login, owner, end, expected] : cases)
        EXPECT_EQ(worklogqueries::searchQuery(login, owner, from, end), expected);
}

TEST(WorkLogQueries, TheSelectionReadsTheAuthorsDate)
{
    const QString &selection = worklogqueries::pullRequestSelection();
    // The length pins the selection as a whole: an edit that makes it longer or shorter fails here
    // even if the fragment below still matches, so this number has to change with the text.
    EXPECT_EQ(selection.size(), 455);
    EXPECT_TRUE(selection.contains(QStringLiteral("author { date user { login } }")));
    EXPECT_TRUE(worklogqueries::searchPageQuery().contains(QStringLiteral("first: 20, after: $cursor")));
    // Variables and aliases are numbered together, p0 reading $u0 and p1 reading $u1. The checks
    // cover the head with both declarations, the seam between two entries and the closing braces.
    EXPECT_TRUE(worklogqueries::byUrlQuery(2).startsWith(
        QStringLiteral("query($u0: URI!, $u1: URI!) {\n  p0: resource(url: $u0) { ... on PullRequest {")));
    EXPECT_TRUE(worklogqueries::byUrlQuery(2).contains(QStringLiteral(" }\n  p1: resource(url: $u1) { ... on PullRequest {")));
    EXPECT_TRUE(worklogqueries::byUrlQuery(2).endsWith(QStringLiteral("}\n}")));
}

TEST(GitTimestamp, ReadsTheInstantAndTheWritersOffset)
{
    // The offset is in seconds east of UTC: 09:15 at -05:30 is 14:45 UTC, and -(5 * 3600 + 30 *
    // 60) is -19800. A fraction of a second, a missing offset and an offset without its colon are
    // all refused; the 0 in those rows is never compared.
    const QList<std::tuple<QString, std::optional<QDateTime>, qint64>> cases{
        {QStringLiteral("2024-03-01T09:15:00-05:30"), utc(2024, 3, 1, 14, 45), -19800},
        {QStringLiteral("2024-03-01T09:15:00+02:00"), utc(2024, 3, 1, 7, 15), 7200},
        {QStringLiteral("2024-03-01T09:15:00+05:30"), utc(2024, 3, 1, 3, 45), 19800},
        {QStringLiteral("2024-03-01T09:15:00-08:00"), utc(2024, 3, 1, 17, 15), -28800},
        {QStringLiteral("2024-03-01T09:15:00Z"), utc(2024, 3, 1, 9, 15), 0},
        {QStringLiteral("2024-03-01T09:15:00.5Z"), std::nullopt, 0},
        {QStringLiteral("2024-03-01T09:15:00"), std::nullopt, 0},
        {QStringLiteral("2024-03-01T09:15:00+0200"), std::nullopt, 0},
        {QStringLiteral("yesterday"), std::nullopt, 0}};
    for (const auto &[text, instant, offset] : cases) {
        const std::optional<GitTimestamp> read = GitTimestamp::parse(text);
        // Has to be an ASSERT: if a text that should be refused were read, going on would
        // dereference an empty `instant`.
        ASSERT_EQ(read.has_value(), instant.has_value()) << text.toStdString();
        if (read) {
            // QDateTime compares instants whatever zone each side is held in, so this cannot
            // notice a lost offset; the next check does.
            EXPECT_EQ(read->date, *instant) << text.toStdString();
            EXPECT_EQ(read->utcOffset, offset) << text.toStdString();
        }
    }
}

// One node holding both kept and dropped entries. The first commit gives the same instant twice,
// as 14:45Z and as 09:15-05:30, so only the offset tells which field was read. The second has a
// fraction in both fields, and the third has no author's date at all.
RawPullRequest rawNode()
{
    return json::decode<RawPullRequest>(QByteArrayLiteral(R"({
      "id": "PR_1", "number": 7, "title": "Fix retries", "url": "https://github.com/acme/api/pull/7",
      "createdAt": "2024-03-01T08:00:00Z", "mergedAt": null, "closedAt": null, "isDraft": null,
      "repository": {"nameWithOwner": "acme/api"}, "author": {"login": "pat"}, "mergedBy": null,
      "commits": {"nodes": [
        {"commit": {"authoredDate": "2024-03-01T14:45:00Z", "additions": 10, "deletions": 4, "messageHeadline": "One",
                    "url": null, "author": {"date": "2024-03-01T09:15:00-05:30", "user": {"login": "pat"}}}},
        {"commit": {"authoredDate": "2024-03-01T15:00:00.123Z", "additions": 1, "deletions": 1, "messageHeadline": "Two",
                    "url": null, "author": {"date": "2024-03-01T15:00:00.123Z", "user": null}}},
        {"commit": {"authoredDate": "2024-03-01T16:00:00Z", "additions": 2, "deletions": 0, "messageHeadline": "Three",
                    "url": null, "author": {"date": null, "user": null}}}]},
      "reviews": {"nodes": [
        {"submittedAt": "2024-03-01T17:00:00Z", "state": "PENDING", "author": {"login": "ola"}},
        {"submittedAt": "2024-03-01T17:10:00Z", "state": "COMMENTED", "author": {"login": "ola"}},
        {"submittedAt": "2024-03-01T17:20:00Z", "state": "APPROVED", "author": null},
        {"submittedAt": null, "state": "APPROVED", "author": {"login": "kim"}}]}
    })"));
}

TEST(WorkLogQueries, ANodeBecomesTheWorkLogsRecord)
{
    const WorkLogPullRequest pull = rawNode().workLogPullRequest();
    EXPECT_EQ(pull.repo, QStringLiteral("acme/api"));
    EXPECT_EQ(pull.author, QStringLiteral("pat"));
    // A null `isDraft` stays unknown instead of turning into false.
    EXPECT_FALSE(pull.isDraft.has_value());
    EXPECT_TRUE(pull.closingIssues.isEmpty());
    ASSERT_EQ(pull.commits.size(), 2) << "a commit with a fraction of a second is left out";
    EXPECT_EQ(pull.commits[0].authoredAt, utc(2024, 3, 1, 14, 45));
    EXPECT_EQ(pull.commits[0].utcOffset, -19800) << "the offset comes from the author's date, not authoredDate";
    EXPECT_EQ(pull.commits[0].author, QStringLiteral("pat"));
    // This is the commit headed "Three": with its author's date null, the time left to read is
    // `authoredDate`, whose Z gives the offset 0.
    EXPECT_EQ(pull.commits[1].utcOffset, 0);
    EXPECT_FALSE(pull.commits[1].author.has_value());
    ASSERT_EQ(pull.reviews.size(), 1) << "pending, authorless and unsubmitted reviews are left out";
    EXPECT_EQ(pull.reviews[0].state, QStringLiteral("COMMENTED"));
}

} // namespace

#include "foundation/Async.h"

namespace {

//! Pages of 20 nodes each, always saying more follow, with a cursor unless `withCursor` says not.
GitHubAPI::PageFunction<int> pages(int *asked, bool withCursor = true)
{
    // The captures live in the closure, not in the coroutine's frame, so the function must stay
    // alive until the page it was asked for has been delivered.
    return [asked, withCursor](std::optional<QString>) -> QCoro::Task<PagedConnection<int>> {
        ++*asked;
        PagedConnection<int> page;
        // The fiftieth page carries five nodes too many: 49 * 20 + 25 = 1,005. With even pages the
        // total would land on exactly 1,000 and the cut would go untested.
        for (int i = 0; i < worklogqueries::pageSize + (*asked == 50 ? 5 : 0); ++i)
            page.nodes.append(i);
        page.pageInfo.hasNextPage = true;
        if (withCursor)
            page.pageInfo.endCursor = QStringLiteral("c%1").arg(*asked);
        co_return page;
    };
}

TEST(WorkLogQueries, ASearchStopsAtAThousandPullRequests)
{
    int asked = 0;
    qint64 highest = 0;
    // The callback and the page function write to `asked` and `highest` in this frame, so the
    // paging has to finish before the test returns. Keeping the maximum catches an overshoot in
    // any report, not just the last.
    auto paging = GitHubAPI::fetchPages<int>(worklogqueries::searchLimit, pages(&asked),
                                             [&](qint64 read, std::optional<qint64>) { highest = std::max(highest, read); });
    const QList<int> nodes = async::runToCompletion(std::move(paging));
    EXPECT_EQ(asked, 50) << "fifty pages of twenty";
    EXPECT_EQ(nodes.size(), 1000) << "the 1,005 gathered are cut to 1,000";
    EXPECT_EQ(highest, 1000) << "the progress never passes 1,000";

    int once = 0;
    auto noCursor = GitHubAPI::fetchPages<int>(worklogqueries::searchLimit, pages(&once, false));
    EXPECT_EQ(async::runToCompletion(std::move(noCursor)).size(), 20);
    EXPECT_EQ(once, 1) << "a page that says more follow but gives no cursor is the last";
}

} // namespace
