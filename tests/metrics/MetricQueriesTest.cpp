// The texts the delivery history sends to GitHub, the windows it searches in, how one search node
// becomes a record, and how a window with more merged pull requests than one search returns is
// split so that none is lost.
#include "metrics/MetricQueries.h"

#include "foundation/Async.h"
#include "org/RawRecords.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTimeZone>

namespace {

// Builds times in UTC whatever zone the machine is in; without an hour and minute it gives
// midnight.
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone::utc());
}

using metricqueries::SearchWindow;

TEST(MetricSearchTextTest, SearchStringsNameTheOwnerAndTheUtcDays)
{
    // Only the days go into the text, so the 15:30 of the end is lost and the search covers the
    // whole of 10 March. The kind of owner decides between the org: and user: qualifiers.
    EXPECT_EQ(metricqueries::mergedSearch(u"acme", OwnerKind::Organisation, utc(2024, 3, 4), utc(2024, 3, 10, 15, 30)),
              QStringLiteral("org:acme archived:false is:pr is:merged merged:2024-03-04..2024-03-10"));
    EXPECT_EQ(metricqueries::createdSearch(u"mara", OwnerKind::PersonalAccount, utc(2024, 3, 4), utc(2024, 3, 10, 23, 59)),
              QStringLiteral("user:mara archived:false is:pr created:2024-03-04..2024-03-10"));
}

TEST(MetricSearchTextTest, AWindowOfAZoneEastOfUtcIsWrittenWithTheSundayBefore)
{
    // Monday 4 March starts in Tokyo at 15:00 UTC on 3 March, so the UTC day written is the
    // Sunday. In Chicago, six hours behind UTC on that date, the same Monday starts at 06:00 UTC
    // on 4 March and the written day stays the Monday. Without the earlier day, the first hours of
    // Tokyo's week would be missing from the search.
    const IsoCalendar tokyo{QTimeZone("Asia/Tokyo")};
    const IsoCalendar chicago{QTimeZone("America/Chicago")};
    const QDateTime tuesdayNoon = utc(2024, 3, 5, 12);
    const QList<SearchWindow> east = metricqueries::mergedSearchWindows(tokyo, tokyo.weekStart(tuesdayNoon), tuesdayNoon);
    ASSERT_EQ(east.size(), 1);
    EXPECT_EQ(metricqueries::mergedSearch(u"acme", OwnerKind::Organisation, east[0].start, east[0].end),
              QStringLiteral("org:acme archived:false is:pr is:merged merged:2024-03-03..2024-03-05"));
    const QList<SearchWindow> west = metricqueries::mergedSearchWindows(chicago, chicago.weekStart(tuesdayNoon), tuesdayNoon);
    ASSERT_EQ(west.size(), 1);
    EXPECT_EQ(metricqueries::mergedSearch(u"acme", OwnerKind::Organisation, west[0].start, west[0].end),
              QStringLiteral("org:acme archived:false is:pr is:merged merged:2024-03-04..2024-03-05"));
}

TEST(MetricSearchTextTest, TheDocumentsAskForPagesOf25AndOneCount)
{
    const QString &document = metricqueries::mergedSearchDocument();
    // The text is compared character by character, line breaks and indentation included, so a mere
    // layout change in the document fails here. The cursor is the one optional variable, because a
    // first page has none to send.
    EXPECT_TRUE(document.startsWith(QStringLiteral("query($q: String!, $cursor: String) {\n  search(query: $q, type: ISSUE, first: 25, after: $cursor) {\n    issueCount\n    pageInfo { hasNextPage endCursor }\n    nodes { ... on PullRequest {\n  id number")));
    EXPECT_TRUE(document.contains(metricqueries::pullRequestFragment()));
    // issueCount gives the number of matches whatever the page size, so asking for one node is
    // enough to count.
    EXPECT_EQ(metricqueries::countDocument(),
              QStringLiteral("query($q: String!) { search(query: $q, type: ISSUE, first: 1) { issueCount } }"));
}

TEST(MergedSearchWindowsTest, SevenDayWindowsFromTheMidnightOfTheFirstDay)
{
    // A calendar made without a zone works in UTC, so the expected windows start at UTC midnights.
    const IsoCalendar calendar;
    const QDateTime wednesday = utc(2026, 3, 4, 15);
    const QDateTime end = utc(2026, 3, 25, 9);
    // The start moves back from 15:00 to midnight. A window ends at the midnight of its seventh
    // day, not at the following midnight: the search text names whole days and includes both, so 4
    // to 10 March is seven days and the next window can start on the 11th without searching a day
    // twice. The last window is cut off at the given end.
    EXPECT_EQ(metricqueries::mergedSearchWindows(calendar, wednesday, end),
              (QList<SearchWindow>{{utc(2026, 3, 4), utc(2026, 3, 10)},
                                   {utc(2026, 3, 11), utc(2026, 3, 17)},
                                   {utc(2026, 3, 18), utc(2026, 3, 24)},
                                   {utc(2026, 3, 25), end}}));
    // The end is four hours before the start but on the same day. Because the start is first taken
    // back to midnight, one window remains; an end on the day before gives none.
    EXPECT_EQ(metricqueries::mergedSearchWindows(calendar, utc(2026, 3, 4, 12), utc(2026, 3, 4, 8)),
              (QList<SearchWindow>{{utc(2026, 3, 4), utc(2026, 3, 4, 8)}}));
    EXPECT_TRUE(metricqueries::mergedSearchWindows(calendar, utc(2026, 3, 4, 12), utc(2026, 3, 3, 23)).isEmpty());
}

// One node as the search answers it, with the parts a case changes spliced in.
RawMetricPullRequest node(const QString &author, const QString &timeline, const QString &reviews,
                          const QString &commits = QStringLiteral(R"([{"commit":{"authoredDate":"2026-03-01T08:00:00Z"}}])"))
{
    // The arguments are passed in placeholder order, which is not the parameter order: commits
    // fill %2, the timeline %3. All four go in through one arg call, so a percent sign inside a
    // spliced part is not taken for a placeholder. Each part must be complete JSON, and a caller
    // that wants an absent one passes the text null.
    const QString text = QStringLiteral(R"({"id":"PR_1","number":4,"title":"T","url":"https://github.com/acme/web/pull/4",)"
                                        R"("createdAt":"2026-03-01T09:00:00Z","mergedAt":"2026-03-02T09:00:00Z",)"
                                        R"("additions":3,"deletions":1,"repository":{"nameWithOwner":"acme/web"},)"
                                        R"("author":%1,"commits":{"nodes":%2},"timelineItems":{"nodes":%3},"reviews":%4})")
                             .arg(author, commits, timeline, reviews);
    return json::decode<RawMetricPullRequest>(text.toUtf8());
}

const QString ann = QStringLiteral(R"({"__typename":"User","login":"ann","avatarUrl":"https://a.example/ann"})");

// A null login gives a review without an author, and a null time one that has not been submitted.
// In the first case the type is ignored.
QString review(const char *login, const char *type, const char *state, const char *at)
{
    const QString author = login ? QStringLiteral(R"({"__typename":"%1","login":"%2"})").arg(QLatin1String(type), QLatin1String(login))
                                 : QStringLiteral("null");
    const QString submitted = at ? QStringLiteral(R"("%1")").arg(QLatin1String(at)) : QStringLiteral("null");
    return QStringLiteral(R"({"author":%1,"state":"%2","submittedAt":%3})").arg(author, QLatin1String(state), submitted);
}

// Wraps the items in the nodes object that the search answers with; a case for missing reviews
// passes the text null to node instead of calling this.
QString reviews(const QStringList &items)
{
    return QStringLiteral(R"({"nodes":[)") + items.join(QLatin1Char(',')) + QStringLiteral("]}");
}

// Without a login the requestedReviewer member is left out entirely, which is the form used for
// the ready events.
QString event(const char *type, const char *at, const char *login = nullptr)
{
    QString text = QStringLiteral(R"({"__typename":"%1","createdAt":"%2")").arg(QLatin1String(type), QLatin1String(at));
    if (login)
        text += QStringLiteral(R"(,"requestedReviewer":{"login":"%1"})").arg(QLatin1String(login));
    return text + QLatin1Char('}');
}

TEST(MakeMetricPullRequestTest, KeepsSubmittedReviewsByOthersEarliestFirst)
{
    // The first five reviews each fall to a rule of their own: written by the author, by a bot,
    // still pending, without a submission time, without a reviewer. The three that stay are put in
    // time order, so B at 10:00 moves ahead of A. A and C share 10:05 and keep the order they came
    // in, so the sort must be stable.
    const RawMetricPullRequest raw = node(ann, QStringLiteral("[]"),
                                          reviews({review("ann", "User", "COMMENTED", "2026-03-01T10:00:00Z"),
                                                   review("dependabot", "Bot", "APPROVED", "2026-03-01T10:00:00Z"),
                                                   review("bo", "User", "PENDING", "2026-03-01T10:00:00Z"),
                                                   review("bo", "User", "COMMENTED", nullptr),
                                                   review(nullptr, "User", "APPROVED", "2026-03-01T10:00:00Z"),
                                                   review("A", "User", "APPROVED", "2026-03-01T10:05:00Z"),
                                                   review("B", "User", "COMMENTED", "2026-03-01T10:00:00Z"),
                                                   review("C", "User", "APPROVED", "2026-03-01T10:05:00Z")}));
    const MetricPullRequest pr = makeMetricPullRequest(raw);
    EXPECT_EQ(pr.reviews, (QList<MetricReview>{{"B", "COMMENTED", utc(2026, 3, 1, 10)},
                                               {"A", "APPROVED", utc(2026, 3, 1, 10, 5)},
                                               {"C", "APPROVED", utc(2026, 3, 1, 10, 5)}}));
    ASSERT_TRUE(pr.author.has_value());
    EXPECT_EQ(*pr.author, (Person{"ann", std::nullopt, QUrl(QStringLiteral("https://a.example/ann"))}));
    EXPECT_FALSE(pr.authorIsBot);
    EXPECT_EQ(pr.firstCommitAt, utc(2026, 3, 1, 8));
    EXPECT_EQ(pr.repo, QStringLiteral("acme/web"));
    EXPECT_EQ(pr.additions, 3);
}

TEST(MakeMetricPullRequestTest, WithoutAnAuthorEveryPersonsReviewStaysAndABotAuthorIsMarked)
{
    // The same login was dropped in the test above as the author's own. Here no author is known,
    // so there is nobody to leave out and the review stays.
    const MetricPullRequest none = makeMetricPullRequest(
        node(QStringLiteral("null"), QStringLiteral("[]"), reviews({review("ann", "User", "APPROVED", "2026-03-01T10:00:00Z")}),
             QStringLiteral("[]")));
    EXPECT_FALSE(none.author.has_value());
    EXPECT_FALSE(none.authorIsBot);
    EXPECT_EQ(none.reviews.size(), 1);
    EXPECT_FALSE(none.firstCommitAt.has_value()) << "no commit node";
    const MetricPullRequest bot = makeMetricPullRequest(
        node(QStringLiteral(R"({"__typename":"Bot","login":"renovate","avatarUrl":"https://a.example/r"})"),
             QStringLiteral("[]"), QStringLiteral("null")));
    // A bot's pull request is converted like the others and marked, with its login kept, so
    // leaving it out remains a choice for the code that uses the record.
    EXPECT_TRUE(bot.authorIsBot);
    ASSERT_TRUE(bot.author.has_value());
    EXPECT_EQ(bot.author->login, QStringLiteral("renovate"));
    EXPECT_TRUE(bot.reviews.isEmpty()) << "no reviews member";
}

TEST(MakeMetricPullRequestTest, TheLatestReadyEventCountsWhateverOrderGitHubGives)
{
    // The later event is listed first, so code that simply took the last element would give 09:00.
    const MetricPullRequest pr = makeMetricPullRequest(
        node(ann, QStringLiteral("[%1,%2]").arg(event("ReadyForReviewEvent", "2026-03-01T11:00:00Z"),
                                                event("ReadyForReviewEvent", "2026-03-01T09:00:00Z")),
             QStringLiteral("null")));
    EXPECT_EQ(pr.readyAt, utc(2026, 3, 1, 11));
}

TEST(MakeMetricPullRequestTest, AWithdrawalClosesTheLatestStandingRequestOfThatPerson)
{
    const MetricPullRequest again = makeMetricPullRequest(node(
        ann,
        QStringLiteral("[%1,%2,%3]").arg(event("ReviewRequestedEvent", "2026-03-01T09:00:00Z", "A"),
                                         event("ReviewRequestRemovedEvent", "2026-03-01T10:00:00Z", "A"),
                                         event("ReviewRequestedEvent", "2026-03-01T11:00:00Z", "A")),
        QStringLiteral("null")));
    // The removal at 10:00 closes the request of 09:00. The request of 11:00 then opens a second
    // entry instead of reopening the first, so both waiting periods are kept.
    EXPECT_EQ(again.reviewRequests, (QList<MetricReviewRequest>{{"A", utc(2026, 3, 1, 9), utc(2026, 3, 1, 10)},
                                                                {"A", utc(2026, 3, 1, 11), std::nullopt}}));
    // The removal is listed before both requests but still finds one to close, so the pairing
    // follows the times and not the places in the list.
    const MetricPullRequest twice = makeMetricPullRequest(node(
        ann,
        QStringLiteral("[%1,%2,%3]").arg(event("ReviewRequestRemovedEvent", "2026-03-01T11:00:00Z", "A"),
                                         event("ReviewRequestedEvent", "2026-03-01T09:00:00Z", "A"),
                                         event("ReviewRequestedEvent", "2026-03-01T10:00:00Z", "A")),
        QStringLiteral("null")));
    // At 11:00 two requests for the same reviewer are open. The removal closes the one of 10:00,
    // the latest, and the one of 09:00 stays without an end.
    EXPECT_EQ(twice.reviewRequests, (QList<MetricReviewRequest>{{"A", utc(2026, 3, 1, 9), std::nullopt},
                                                                {"A", utc(2026, 3, 1, 10), utc(2026, 3, 1, 11)}}));
}

TEST(MakeMetricPullRequestTest, TeamsUnmatchedRemovalsAndUnreadableEventsChangeNothing)
{
    // The removal for B has no request to close, the next event names no login, and the third has
    // a number where its type should be. None of them leaves an entry or stops the conversion, and
    // the request for C after them is still recorded.
    const MetricPullRequest pr = makeMetricPullRequest(node(
        ann,
        QStringLiteral(R"([%1,{"__typename":"ReviewRequestedEvent","createdAt":"2026-03-01T09:00:00Z","requestedReviewer":{}},)"
                       R"({"__typename":7},%2])")
            .arg(event("ReviewRequestRemovedEvent", "2026-03-01T08:00:00Z", "B"),
                 event("ReviewRequestedEvent", "2026-03-01T09:30:00Z", "C")),
        QStringLiteral("null")));
    EXPECT_EQ(pr.reviewRequests, (QList<MetricReviewRequest>{{"C", utc(2026, 3, 1, 9, 30), std::nullopt}}));
}

TEST(MakeMetricPullRequestTest, ANodeWithoutItsRepositoryDoesNotRead)
{
    QString text = QStringLiteral(R"({"search":{"issueCount":2,"pageInfo":{"hasNextPage":false},"nodes":[{"id":"PR_1","number":4,)"
                                  R"("title":"T","url":"https://x.example/4","createdAt":"2026-03-01T09:00:00Z",)"
                                  R"("mergedAt":"2026-03-02T09:00:00Z","additions":3,"deletions":1,"repository":null,)"
                                  R"("commits":{"nodes":[]},"timelineItems":{"nodes":[]}},{}]}})");
    // Lossy takes in a decoding failure for a single node: the slot stays, with no value in it,
    // and the rest of the page reads on. Decoded as plain records, either of these nodes would
    // make the whole page throw.
    const auto page = json::decode<SearchResponse<json::Lossy<RawMetricPullRequest>>>(text.toUtf8());
    ASSERT_EQ(page.search.nodes.size(), 2);
    EXPECT_FALSE(page.search.nodes[0].value.has_value());
    EXPECT_FALSE(page.search.nodes[1].value.has_value()) << "a hit of another kind has no fields";
}

// --- Splitting a window ----------------------------------------------------------------------------

//! A search that answers from a table of merged pull requests per (scope, day), as GitHub would:
//! the hits of every day in the range, at most 1000, and the full match count.
class FakeSearch
{
public:
    // Merge times are set to noon UTC, so the date taken from them in the search is the given day.
    // Ids are built from repository, day and index, so adding the same repository and day twice
    // would produce duplicate ids.
    void add(const QString &repo, QDate day, int count)
    {
        for (int i = 0; i < count; ++i) {
            MetricPullRequest pr;
            // The first arg call fills %1 and %2 together and leaves %3 for the number.
            pr.id = QStringLiteral("%1#%2#%3").arg(repo, day.toString(Qt::ISODate)).arg(i);
            pr.repo = repo;
            pr.mergedAt = QDateTime(day, QTime(12, 0), QTimeZone::utc());
            m_all.append(pr);
        }
    }

    // The returned function keeps a pointer to this object and reads its table on each call, so
    // the FakeSearch must outlive it and must not be moved in between.
    MergedSearchFunction function()
    {
        return [this](QString query, RequestContext, GitHubAPI::ProgressCallback progress, bool stop)
                   -> QCoro::Task<MergedSearchResult> {
            // Recorded before anything is worked out, so the list shows the searches in the order
            // they were started.
            queries.append(query);
            // Takes the scope from the first word and the two days from the merged range. For
            // "repo:acme/web archived:false is:pr is:merged merged:2026-03-03..2026-03-03" it
            // gives repo:acme/web and 3 March twice.
            static const QRegularExpression pattern(QStringLiteral(R"(^(\S+) .* merged:(\S+)\.\.(\S+)$)"));
            const QRegularExpressionMatch match = pattern.match(query);
            const QString scope = match.captured(1);
            const QDate first = QDate::fromString(match.captured(2), Qt::ISODate);
            const QDate last = QDate::fromString(match.captured(3), Qt::ISODate);
            MergedSearchResult result;
            qint64 matched = 0;
            for (const MetricPullRequest &pr : std::as_const(m_all)) {
                const QDate day = pr.mergedAt.date();
                // Both end days belong to the range. The prefix repo: has five characters, so
                // mid(5) leaves the repository name to compare; an org: scope takes in the whole
                // table, whatever the owner's name.
                if (day < first || day > last || (scope.startsWith(u"repo:") && scope.mid(5) != pr.repo))
                    continue;
                ++matched;
                result.pullRequests.append(pr);
            }
            // Set to the full count before the list is cut, because the difference between the two
            // is how a caller can tell that something is missing. With 2100 matches and stop set,
            // 25 records go back beside a count of 2100.
            result.matched = matched;
            // A first page over the limit ends the read when asked; otherwise GitHub stops at 1000.
            result.pullRequests = result.pullRequests.mid(0, stop && matched > 1000 ? 25 : 1000);
            // The callback may be empty. Its total is capped at 1000, since one search never
            // delivers more than that.
            if (progress)
                progress(result.pullRequests.size(), std::min<qint64>(matched, 1000));
            co_return result;
        };
    }

    QStringList queries;

private:
    QList<MetricPullRequest> m_all;
};

// Monday to Sunday, with the end at the midnight of the last day, the form in which
// mergedSearchWindows gives its windows.
const SearchWindow week{utc(2026, 3, 2), utc(2026, 3, 8)};

TEST(MergedWindowTest, AWindowWithinTheLimitIsOneSearch)
{
    FakeSearch search;
    search.add(QStringLiteral("acme/web"), QDate(2026, 3, 3), 600);
    QList<qint64> reports;
    const MergedWindowResult result = async::runToCompletion(fetchMergedWindow(
        search.function(), QStringLiteral("org:acme"), week, {}, [&reports](qint64 read) { reports.append(read); }));
    // 600 is below the limit of 1000, so the first answer is complete and no further search
    // follows.
    EXPECT_EQ(result.pullRequests.size(), 600);
    EXPECT_TRUE(result.uncoveredDays.isEmpty());
    EXPECT_EQ(search.queries, QStringList{QStringLiteral("org:acme archived:false is:pr is:merged merged:2026-03-02..2026-03-08")});
}

TEST(MergedWindowTest, AWindowOverTheLimitIsSearchedDayByDayAndNothingIsCut)
{
    // Seven days of 300 make 2100, too many for one search of the week, while a single day fits
    // easily.
    FakeSearch search;
    for (int d = 2; d <= 8; ++d)
        search.add(QStringLiteral("acme/web"), QDate(2026, 3, d), 300);
    QList<qint64> reports;
    const MergedWindowResult result = async::runToCompletion(fetchMergedWindow(
        search.function(), QStringLiteral("org:acme"), week, {}, [&reports](qint64 read) { reports.append(read); }));
    EXPECT_EQ(result.pullRequests.size(), 2100) << "all seven days, not the first thousand";
    EXPECT_TRUE(result.uncoveredDays.isEmpty());
    ASSERT_EQ(search.queries.size(), 8) << "the week, then each day";
    // A single day is written as a range with the same day at both ends.
    EXPECT_EQ(search.queries[1], QStringLiteral("org:acme archived:false is:pr is:merged merged:2026-03-02..2026-03-02"));
    // Counting per search would end at 300. The total is also not 2125: the 25 records of the
    // week's cut-off search come back in the daily ones and are not counted again.
    EXPECT_EQ(reports.last(), 2100) << "progress counts over all the searches";
}

TEST(MergedWindowTest, ADayOverTheLimitIsSearchedByRepositoryAndWhatStaysOutIsNamed)
{
    FakeSearch search;
    // The week holds 2500, so it is split into days. 3 March has 1300 and is split again by
    // repository, where 700 and 600 both fit. 5 March has 1200 in a single repository, so that
    // split cannot help.
    search.add(QStringLiteral("acme/web"), QDate(2026, 3, 3), 700);
    search.add(QStringLiteral("acme/api"), QDate(2026, 3, 3), 600);
    search.add(QStringLiteral("acme/big"), QDate(2026, 3, 5), 1200);
    const MergedWindowResult result =
        async::runToCompletion(fetchMergedWindow(search.function(), QStringLiteral("org:acme"), week, {}, {}));
    // Looks for the query anywhere in the list, so the order of the repository searches is left
    // open.
    EXPECT_TRUE(search.queries.contains(QStringLiteral("repo:acme/web archived:false is:pr is:merged merged:2026-03-03..2026-03-03")));
    EXPECT_TRUE(search.queries.contains(QStringLiteral("repo:acme/api archived:false is:pr is:merged merged:2026-03-03..2026-03-03")));
    // A day's own search and its repository searches can return the same records, so the ids are
    // compared with the list length to show that none is in the result twice.
    QSet<QString> ids;
    for (const MetricPullRequest &pr : result.pullRequests)
        ids.insert(pr.id);
    EXPECT_EQ(ids.size(), result.pullRequests.size()) << "each pull request once";
    EXPECT_EQ(result.pullRequests.size(), 1300 + 1000) << "3 March whole; 5 March as far as one search goes";
    // 3 March is not listed although its own search was over the limit, because the split by
    // repository brought in all of it. A day is named when records are still missing after the
    // last split.
    EXPECT_EQ(result.uncoveredDays, QList<QDate>{QDate(2026, 3, 5)});
}

} // namespace
