// The snapshot lookups behind the detail columns and the rows of their lists: linked pull
// requests from both sides, outside items, a repository's work in order, and the rows' tags.
#include "details/DetailRows.h"
#include "details/SnapshotItems.h"

#include "SnapshotSamples.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace {

// Keeps the rows' order and any repeats, so one comparison with a literal list checks membership,
// order and duplicates together.
QStringList ids(const QList<DetailRow> &rows)
{
    QStringList out;
    for (const DetailRow &row : rows)
        out.append(row.id);
    return out;
}

// For I_1 the issue's own links PR_1 and PR_X come first, then PR_2, which is found only because
// that pull request names the issue. PR_X stays in the list although the snapshot holds no such
// pull request.
TEST(SnapshotItems, LinkedPullRequestsAreTheIssuesOwnThenTheOnesNamingIt)
{
    const OrgSnapshot snapshot = sampleSnapshot();
    const SnapshotItems items(snapshot);
    const Issue *issue = items.issue(QStringLiteral("I_1"));
    ASSERT_NE(issue, nullptr);
    QStringList linked;
    for (const LinkedItem &item : items.linkedPullRequests(*issue))
        linked.append(item.id);
    EXPECT_EQ(linked, (QStringList{"PR_1", "PR_X", "PR_2"})) << "PR_1 is in both lists and listed once, in the issue's order";
    EXPECT_EQ(items.linkedPullRequests(*items.issue(QStringLiteral("I_2"))).size(), 0);
    // The last entry is the one found from the pull request's side, and it still has to carry that
    // pull request's title.
    EXPECT_EQ(items.linkedPullRequests(*issue).last().title, QStringLiteral("Pull PR_2"));
    EXPECT_NE(items.pullRequest(QStringLiteral("PR_M")), nullptr) << "merged pull requests are held too";
    EXPECT_EQ(items.pullRequest(QStringLiteral("PR_X")), nullptr);
}

// I_3 comes before I_2 because I_2 has no assignee: the assigned group goes first, whatever the
// ids say.
TEST(SnapshotItems, ARepositoryListsAssignedIssuesBeforeUnassignedOnes)
{
    const OrgSnapshot snapshot = sampleSnapshot();
    const SnapshotItems items(snapshot);
    const std::optional<RepositoryItems> web = items.repository(QStringLiteral("acme/web"));
    ASSERT_TRUE(web);
    QStringList issues;
    for (const Issue &issue : web->issues)
        issues.append(issue.id);
    EXPECT_EQ(issues, (QStringList{"I_1", "I_3", "I_2"}));
    EXPECT_EQ(web->openPullRequests.size(), 2);
    EXPECT_EQ(web->mergedPullRequests.size(), 1);
    // A repository the snapshot does not hold gives an empty optional, not a RepositoryItems with
    // empty lists.
    EXPECT_FALSE(items.repository(QStringLiteral("acme/nothing")));
    EXPECT_EQ(items.repository(QStringLiteral("acme/api"))->openPullRequests.size(), 1);
}

TEST(SnapshotItems, APullRequestIsStaleAfterAWeekWithoutActivityUnlessMerged)
{
    PullRequest pull = samplePull(QStringLiteral("PR"), 1, QStringLiteral("acme/web"));
    // Counting from the pull request's own updatedAt makes the ages exact: 6 days is fresh and 8
    // is stale. The exact boundary is left to the next test.
    const QDateTime now = pull.updatedAt;
    EXPECT_FALSE(isStale(pull, now.addDays(6)));
    EXPECT_TRUE(isStale(pull, now.addDays(8)));
    pull.mergedAt = now;
    EXPECT_FALSE(isStale(pull, now.addDays(30)));
}

TEST(SnapshotItems, TheStaleCutoffCountsTheWeekInLocalDaysAcrossAChangeOfClocks)
{
    // London moves to summer time on 29 March 2026: seven local days before noon UTC on 2 April
    // are 13:00 UTC on 26 March, an hour later than seven times 24 hours.
    const QByteArray savedZone = qgetenv("TZ");
    // qgetenv returns an empty array both for an unset and for an empty variable, so this flag
    // decides whether the end of the test sets TZ again or removes it.
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "Europe/London");
    // Makes the C library reread TZ. It has to run before the cutoff is worked out, or the local
    // days could still be counted in the previous zone.
    tzset();
    const QDateTime now = QDateTime::fromString(QStringLiteral("2026-04-02T12:00:00Z"), Qt::ISODate);
    const StaleCutoff cutoff(now);
    PullRequest pull = samplePull(QStringLiteral("PR"), 1, QStringLiteral("acme/web"));
    struct Case
    {
        const char *updatedAt;
        bool stale;
    };
    // The cutoff is 13:00 UTC on 26 March. An update at 12:30 is stale here but would be fresh
    // under a plain 168 hours, whose cutoff is 12:00. An update exactly at the cutoff is still
    // fresh, one second earlier is not.
    for (const Case &c : {Case{"2026-03-26T12:30:00Z", true}, Case{"2026-03-26T13:00:00Z", false},
                          Case{"2026-03-26T12:59:59Z", true}, Case{"2026-03-27T09:00:00Z", false}}) {
        pull.updatedAt = QDateTime::fromString(QString::fromLatin1(c.updatedAt), Qt::ISODate);
        EXPECT_EQ(cutoff.isStale(pull), c.stale) << c.updatedAt;
        // The free function has to agree with the prepared cutoff in every case.
        EXPECT_EQ(isStale(pull, now), c.stale) << c.updatedAt;
    }
    // 1 March is far before the cutoff, so only mergedAt can keep this one from being stale.
    pull.updatedAt = QDateTime::fromString(QStringLiteral("2026-03-01T00:00:00Z"), Qt::ISODate);
    pull.mergedAt = pull.updatedAt;
    EXPECT_FALSE(cutoff.isStale(pull)) << "a merged pull request is never stale";
    // TZ belongs to the whole process, so later tests would run in London time without this. The
    // checks above are all EXPECT, which carry on after a failure; an ASSERT would return before
    // the zone is restored.
    if (hadZone)
        qputenv("TZ", savedZone);
    else
        qunsetenv("TZ");
    tzset();
}

TEST(DetailRows, HeldItemsOpenTheirPageAndOthersAreOutsideRows)
{
    const OrgSnapshot snapshot = sampleSnapshot();
    const SnapshotItems items(snapshot);
    const QList<DetailRow> pulls = detailrows::linkedPullRequestRows(*items.issue(QStringLiteral("I_1")), items);
    // Stops the test on a wrong list, since the indexing below needs all three rows.
    ASSERT_EQ(ids(pulls), (QStringList{"PR_1", "PR_X", "PR_2"}));
    EXPECT_EQ(pulls[0].tag, RowTag(PullRequestSelection{QStringLiteral("PR_1")}));
    EXPECT_EQ(pulls[0].line, QStringLiteral("acme/web#10 \u00b7 In review \u00b7 ada"));
    EXPECT_TRUE(pulls[1].isExternal());
    EXPECT_EQ(pulls[1].symbol, QStringLiteral("arrow.triangle.pull"));
    EXPECT_EQ(pulls[1].symbolColor, ThemeColor::Purple);
    EXPECT_EQ(pulls[1].line, QStringLiteral("other/repo#99 \u00b7 Merged"));
    EXPECT_EQ(pulls[1].url, QUrl(QStringLiteral("https://github.com/other/repo/pull/99")));

    const QList<DetailRow> issues = detailrows::linkedIssueRows(*items.pullRequest(QStringLiteral("PR_1")), items);
    ASSERT_EQ(ids(issues), (QStringList{"I_1", "I_9"}));
    EXPECT_EQ(issues[0].tag, RowTag(IssueSelection{QStringLiteral("I_1")}));
    // The count is PR_1, PR_X and PR_2, so it includes the outside pull request and the one linked
    // only from its own side.
    EXPECT_EQ(issues[0].line, QStringLiteral("acme/web#1 \u00b7 ada \u00b7 3 linked pull requests"))
        << "the same count the issue's own column shows";
    EXPECT_TRUE(issues[1].isExternal());
    EXPECT_EQ(issues[1].symbol, QStringLiteral("smallcircle.filled.circle"));
    EXPECT_EQ(issues[1].symbolColor, ThemeColor::Red);

    const Issue &lone = *items.issue(QStringLiteral("I_2"));
    // The caller passes the link count in; I_2 has 0, and the line then leaves that part out.
    const QList<DetailRow> unlinked{detailrows::issueRow(lone, items.linkedPullRequests(lone).size())};
    EXPECT_EQ(unlinked[0].line, QStringLiteral("acme/web#2 \u00b7 Unassigned")) << "no count without links";
    EXPECT_EQ(unlinked[0].symbolColor, ThemeColor::Gray);
}

TEST(DetailRows, TheModelShowsTheRowsAndChangesOnlyWhatChanged)
{
    const OrgSnapshot snapshot = sampleSnapshot();
    const SnapshotItems items(snapshot);
    DetailRowsModel model(detailrows::linkedPullRequestRows(*items.issue(QStringLiteral("I_1")), items));
    // Stays attached to the model for the rest of the test, so a broken model contract aborts the
    // run, during replace as well.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(1).data(Qt::DisplayRole).toString(), QStringLiteral("Item PR_X"));
    EXPECT_EQ(model.index(1).data(detailrows::External).toBool(), true);
    EXPECT_EQ(model.index(0).data(detailrows::External).toBool(), false);
    EXPECT_EQ(ThemeColor(model.index(1).data(detailrows::SymbolColor).toInt()), ThemeColor::Purple);
    EXPECT_EQ(model.index(1).data(detailrows::Url).toUrl(), QUrl(QStringLiteral("https://github.com/other/repo/pull/99")));

    // The spies start just before the replacement, so their counts cover that call alone.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QList<DetailRow> next = model.rows();
    // Only the title differs and the id stays PR_2, so the model can match the row to the one it
    // already shows.
    next[2].title = QStringLiteral("Renamed");
    model.replace(next);
    // A reset would make attached views drop their selection and current row, so one edited title
    // must arrive as a single dataChanged.
    EXPECT_EQ(reset.count(), 0);
    ASSERT_EQ(changed.count(), 1);
    // The first argument of the first recorded signal is the top-left index, which names the
    // edited third row.
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 2);
}

} // namespace
