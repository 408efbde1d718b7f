// The people and repository tables as values: row order, cells, sort keys, tooltips, the
// slow-reviewer mark and the guides.
#include "stats/StatsTables.h"

#include <gtest/gtest.h>

namespace {

// A fixed instant in UTC, passed to the tables in place of the clock, so that windows and waiting
// times come out the same on each run.
const QDateTime kNow = QDateTime::fromString(QStringLiteral("2025-05-20T10:00:00Z"), Qt::ISODate);

// Builds a person with a reviewer side and no author side. Without a median the response time
// stays unmeasured, which leaves the share of answered requests as the one thing to judge by.
PersonStatsRow reviewerRow(const QString &login, qint64 requested, qint64 answered, std::optional<double> median = std::nullopt)
{
    ReviewerMetrics reviewer;
    reviewer.person.login = login;
    reviewer.requested = requested;
    reviewer.answered = answered;
    reviewer.responseTime.median = median;
    return {reviewer.person, std::nullopt, reviewer};
}

// Finds a column by its id, so the checks below don't depend on column order. An unknown id gives
// -1, and the callers pass the result straight on as an index, so the id has to exist.
qsizetype columnIndex(const StatsTableContent &content, const QString &id)
{
    for (qsizetype i = 0; i < content.columns.size(); ++i) {
        if (content.columns[i].id == id)
            return i;
    }
    return -1;
}

} // namespace

TEST(PeopleStatsTable, SlowReviewersAnswerUnderHalfOrTakeOverADay)
{
    struct Case
    {
        PersonStatsRow row;
        bool slow;
    };
    // The edges of both rules. One of 3 answered is under half and slow, while 2 of 4 is exactly
    // half and is not. None of 2 is not slow either: two requests are too few to judge by share.
    // The time rule has no such minimum: with the same two requests a median of 86400 seconds,
    // exactly a day, passes and 86401 is slow. Someone without a reviewer side is not slow.
    const QList<Case> cases{
        {reviewerRow(QStringLiteral("a"), 3, 1), true},
        {reviewerRow(QStringLiteral("b"), 4, 2), false},
        {reviewerRow(QStringLiteral("c"), 2, 0), false},
        {reviewerRow(QStringLiteral("d"), 2, 0, 86400), false},
        {reviewerRow(QStringLiteral("e"), 2, 0, 86401), true},
        {PersonStatsRow{{QStringLiteral("f"), std::nullopt, std::nullopt}, PersonMetrics{}, std::nullopt}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(peoplestats::isSlowReviewer(c.row), c.slow) << c.row.person.login.toStdString();
}

// Bea and al tie at 2 merged, so the name decides. A comparison that minded case would put "Bea"
// before "al", since capitals sort first. The input order is bea, al, cy, so rows left unsorted
// fail too.
TEST(PeopleStatsTable, RowsRunMostActiveFirstThenByNameIgnoringCase)
{
    OrgMetrics metrics;
    PersonMetrics bea;
    bea.person = {QStringLiteral("bea"), QStringLiteral("Bea"), std::nullopt};
    bea.merged = 2;
    PersonMetrics al;
    al.person = {QStringLiteral("al"), QStringLiteral("al"), std::nullopt};
    al.merged = 2;
    PersonMetrics cy;
    // An empty name, for which displayName falls back to the login.
    cy.person = {QStringLiteral("cy"), QString(), std::nullopt};
    cy.merged = 5;
    metrics.people = {bea, al, cy};
    const QList<PersonStatsRow> rows = peoplestats::rows(metrics);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].person.login, QStringLiteral("cy"));
    EXPECT_EQ(rows[1].person.login, QStringLiteral("al"));
    EXPECT_EQ(peoplestats::displayName(rows[0].person), QStringLiteral("cy"));
}

// The writer appears among the authors alone, the checker and the idle one among the reviewers
// alone. Each gets one row, and the cells of the missing side must still have a content, a key and
// a tooltip.
TEST(PeopleStatsTable, CellsKeysAndTooltipsOfOneSidedPeople)
{
    OrgMetrics metrics;
    metrics.window = MetricsWindow{30};
    PersonMetrics author;
    author.person.login = QStringLiteral("writer");
    author.merged = 3;
    // Median, 75th percentile and number of PRs, with times in seconds: 7200 shows as 2.0h and
    // 9000 as 2.5h in the tooltip below.
    author.cycleTime = {7200, 9000, 3};
    ReviewerMetrics reviewer;
    reviewer.person.login = QStringLiteral("checker");
    reviewer.pending = 2;
    reviewer.oldestPendingSince = kNow.addSecs(-3600);
    ReviewerMetrics idle;
    idle.person.login = QStringLiteral("idle");
    idle.pending = 1;
    idle.oldestPendingSince = kNow.addDays(-10);
    metrics.people = {author};
    metrics.reviewers = {reviewer, idle};
    const StatsTableContent content = peoplestats::content(metrics, kNow, IsoCalendar{QTimeZone::utc()});
    ASSERT_EQ(content.columns.size(), 9);
    EXPECT_EQ(stats::naturalTableWidth(content.columns), 180 + 20 + 88 + 152 + 152 + 20 + 100 + 84 + 102 + 152 + 142);
    // Rows are looked up by login, so these checks hold whatever order the rows come in.
    const qsizetype writer = content.rowIDs.indexOf(QStringLiteral("writer"));
    const qsizetype checker = content.rowIDs.indexOf(QStringLiteral("checker"));
    const qsizetype lazy = content.rowIDs.indexOf(QStringLiteral("idle"));
    const auto cell = [&](const char *column, qsizetype row) { return content.cell(columnIndex(content, QString::fromLatin1(column)), row); };
    const auto key = [&](const char *column, qsizetype row) { return content.key(columnIndex(content, QString::fromLatin1(column)), row); };

    EXPECT_EQ(cell("merged", writer).tooltip, QStringLiteral("3 PRs they authored were merged in the last 30 days"));
    // The braces name the type of the cell's content, so that both sides of the comparison have
    // the same type. The outer parentheses keep the comma inside the braces from splitting the
    // macro's arguments.
    EXPECT_EQ(cell("merged", checker).content, (decltype(StatsCell::content){NumberCell{QStringLiteral("0"), true}}));
    // A missing time sorts as -1, below any real duration, a zero one included.
    EXPECT_EQ(key("cycle", checker), StatsSortKey::number(-1));
    EXPECT_EQ(cell("cycle", writer).tooltip,
              QStringLiteral("Median cycle time (first commit to merge) of their PRs: 2.0h over 3 PRs, p75 2.5h"));
    // Not being asked shows as a dash, unlike the checker's 0 merged: the writer has no reviewer
    // side to count from.
    EXPECT_EQ(cell("answered", writer).content, (decltype(StatsCell::content){NumberCell{QStringLiteral("-"), true}}));
    EXPECT_EQ(cell("answered", writer).tooltip, QStringLiteral("Not asked to review"));
    EXPECT_EQ(cell("answered", checker).tooltip, QStringLiteral("Reviewed 0 of 0 requests before the PR merged"));
    // The checker has a reviewer side but 0 requests, so there is no share to compute, and the key
    // is -1 instead of the result of 0 / 0.
    EXPECT_EQ(key("answered", checker), StatsSortKey::number(-1));
    EXPECT_EQ(key("waiting", writer), StatsSortKey::number(0));
    // Two waiting for an hour outrank one waiting for ten days.
    EXPECT_TRUE(key("waiting", lazy) < key("waiting", checker));
    EXPECT_EQ(peoplestats::columnGuide().groups.size(), 2);
}

TEST(RepoStatsTable, ShortNamesSortKeysAndTooltips)
{
    OrgMetrics metrics;
    metrics.window = MetricsWindow{7};
    metrics.repos = {RepoMetrics{QStringLiteral("acme/Web"), 4, {3600, std::nullopt, 4}},
                     RepoMetrics{QStringLiteral("tools"), 2, {}}};
    const StatsTableContent content = repostats::content(metrics, kNow, IsoCalendar{QTimeZone::utc()});
    EXPECT_EQ(content.rowIDs, (QList<QString>{QStringLiteral("acme/Web"), QStringLiteral("tools")}));
    // The key is the short name in lower case, so sorting ignores both the owner and the case. The
    // tooltip keeps the full name that the cell cuts.
    EXPECT_EQ(content.key(0, 0), StatsSortKey::text(QStringLiteral("web")));
    EXPECT_EQ(content.cell(0, 0), (StatsCell{TextCell{QStringLiteral("Web")}, QStringLiteral("acme/Web")}));
    EXPECT_EQ(content.cell(0, 1).tooltip, QStringLiteral("tools"));
    EXPECT_EQ(content.cell(1, 1), (StatsCell{NumberCell{QStringLiteral("2"), false}, QStringLiteral("2 PRs merged in the last 7 days")}));
    EXPECT_EQ(content.key(2, 1), StatsSortKey::number(-1));
    EXPECT_EQ(content.cell(2, 1).tooltip, QStringLiteral("Median cycle time (first commit to merge): nothing to measure yet"));
    // Cutting at the slash would leave an empty name here, so the text is kept whole.
    EXPECT_EQ(repostats::shortName(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_FALSE(repostats::columnGuide().groups.first().title);
}

TEST(StatsWindowDays, AreAtLeastOneAndCountPartDays)
{
    const IsoCalendar utc{QTimeZone::utc()};
    EXPECT_EQ(stats::windowDays(MetricsWindow{30}, kNow, utc), 30);
    // Two hours into the first day of May in UTC: the result must be 1, not the fraction of a day
    // gone by.
    const QDateTime earlyFirst = QDateTime::fromString(QStringLiteral("2025-05-01T02:00:00Z"), Qt::ISODate);
    EXPECT_EQ(stats::windowDays(MetricsWindow{-1}, earlyFirst, utc), 1);
    // One decimal at most, and none for a whole number: 30 is not written as "30.0".
    EXPECT_EQ(stats::daysText(19.4166), QStringLiteral("19.4"));
    EXPECT_EQ(stats::daysText(30), QStringLiteral("30"));
}
