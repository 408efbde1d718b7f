// The lists behind a drill-down: their filters, orders and values; review requests ordered by
// their answers; one person's lists; a merged pull request's timeline and its requests' fates.
#include "stats/DrillLists.h"
#include "stats/PullRequestTimeline.h"

#include "metrics/DeliveryFixtures.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace fixtures;

namespace {

// Reduces a section to its pull requests' ids in the section's own order, so that one comparison
// checks both which ones were kept and how they were sorted.
QStringList ids(const drills::PullRequestSection &section)
{
    QStringList list;
    for (const MetricPullRequest &pr : section.pullRequests)
        list.append(pr.id);
    return list;
}

// Keeps the list's order and its duplicates, so a tie sorted the wrong way round shows up as a
// plain mismatch.
QStringList logins(const QList<ReviewRequestOutcome> &outcomes)
{
    QStringList list;
    for (const ReviewRequestOutcome &outcome : outcomes)
        list.append(outcome.login);
    return list;
}

// Times are seconds passed through the fixtures' at(). Passing {} for responded makes a request
// without an answer; a number makes an answered one, so outcome("b", 0, 600) waited 600 seconds.
ReviewRequestOutcome outcome(const QString &login, qint64 requested, std::optional<qint64> responded)
{
    return {PR(QStringLiteral("P") + login), login, at(requested),
            responded ? std::optional(at(*responded)) : std::nullopt};
}

} // namespace

// A null pointer is a legal argument here. The caller gets empty lists, and the sections still
// carry their titles, so a heading can be shown without a null check first.
TEST(DrillLists, WithoutMetricsEveryListIsEmptyButKeepsItsTitle)
{
    EXPECT_TRUE(drills::merged(nullptr).pullRequests.isEmpty());
    EXPECT_EQ(drills::byStage(nullptr, CycleStage::Rework).title, QStringLiteral("Merged pull requests"));
    const drills::PersonLists person = drills::person(nullptr, QStringLiteral("ana"));
    EXPECT_TRUE(person.waiting.isEmpty() && person.answered.isEmpty() && person.notAnswered.isEmpty());
    EXPECT_EQ(person.merged.title, QStringLiteral("Their merged PRs"));
    EXPECT_TRUE(drills::unanswered(nullptr).isEmpty());
}

// Cycle times are 9000 seconds for c, 7200 for b and d and 3600 for a. Rework runs from first
// review to approval: 1800 - 600 = 1200 for b and d, and 0 for a. A list built on a value leaves
// out a pull request that lacks it, as c lacks a review.
TEST(DrillLists, FilterAndOrderByTheValueTheyShowKeepingTiesInOrder)
{
    OrgMetrics metrics;
    // a: reviewed, approved at once (rework 0); b: reviewed twice; c: never reviewed; d: ties with b.
    metrics.merged = {PR(QStringLiteral("a"), 3600).approve(QStringLiteral("x"), 600),
                      PR(QStringLiteral("b"), 7200).comment(QStringLiteral("x"), 600).approve(QStringLiteral("y"), 1800),
                      PR(QStringLiteral("c"), 9000).repo(QStringLiteral("Acme/Web")),
                      PR(QStringLiteral("d"), 7200).comment(QStringLiteral("x"), 600).approve(QStringLiteral("y"), 1800)};
    // d merges at the same second as b, so the lists sorted by merge time hold a tie too, and b
    // must stay ahead because it was given first.
    metrics.merged[3].mergedAt = at(7200);
    EXPECT_EQ(ids(drills::byCycleTime(&metrics)), (QStringList{"c", "b", "d", "a"}));
    EXPECT_EQ(drills::byCycleTime(&metrics).values.first(), 9000.0);
    // The three first reviews all come at 600 seconds, so the given order alone decides here.
    EXPECT_EQ(ids(drills::byFirstReview(&metrics)), (QStringList{"a", "b", "d"}));
    EXPECT_EQ(ids(drills::byStage(&metrics, CycleStage::Rework)), (QStringList{"b", "d", "a"}));
    // Zero is a value like any other: a stays in the list, at its end, while c has no value and
    // drops out.
    EXPECT_EQ(drills::byStage(&metrics, CycleStage::Rework).values.last(), 0.0);
    // c belongs to Acme/Web and is left out, because the repository's name is compared with its
    // letter case.
    EXPECT_EQ(ids(drills::ofRepo(&metrics, QStringLiteral("acme/web"))), (QStringList{"b", "d", "a"}));
    // Without a value: newest merge first, ties as given.
    EXPECT_EQ(ids(drills::merged(&metrics)), (QStringList{"c", "b", "d", "a"}));
    // values runs parallel to pullRequests. A list that shows no number still has its entry here,
    // and that entry is empty.
    EXPECT_EQ(drills::merged(&metrics).values.first(), std::nullopt);
}

// The week is half-open: a merge at Monday 00:00 counts, one exactly seven days later belongs to
// the next week. The list is drawn from coverage, not from merged, and runs newest first, so day 6
// comes before day 0.
TEST(DrillLists, AWeekHoldsMergesFromItsStartUpToTheNextWeek)
{
    OrgMetrics metrics;
    const QDateTime monday = base.addSecs(-9 * 3600); // Monday 00:00
    metrics.coverage = {PR(QStringLiteral("start")).merged(monday), PR(QStringLiteral("next")).merged(monday.addDays(7)),
                        PR(QStringLiteral("inside")).merged(monday.addDays(6))};
    EXPECT_EQ(ids(drills::ofWeek(&metrics, monday, IsoCalendar{QTimeZone::utc()})), (QStringList{"inside", "start"}));
}

// When every request has an answer the longest wait leads: 60, 600 and 60 seconds give b, then a
// and c as given. One unanswered request has no wait to compare, so the whole list turns to
// request time, oldest first: 300, 200, 100 and 250 give c, b, d, a.
TEST(DrillLists, AnsweredRequestsRunSlowestFirstAndAnyUnansweredOneOrdersAllByRequestTime)
{
    struct Case
    {
        const char *name;
        QList<ReviewRequestOutcome> given;
        QStringList order;
    };
    const QList<Case> cases{
        {"all answered", {outcome("a", 0, 60), outcome("b", 0, 600), outcome("c", 0, 60)}, {"b", "a", "c"}},
        {"none answered", {outcome("a", 300, {}), outcome("b", 100, {}), outcome("c", 300, {})}, {"b", "a", "c"}},
        {"mixed", {outcome("a", 300, 900), outcome("b", 200, {}), outcome("c", 100, 5000), outcome("d", 250, {})},
         {"c", "b", "d", "a"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(logins(drills::orderedOutcomes(c.given)), c.order) << c.name;
}

TEST(DrillLists, APersonsListsMatchTheirLoginExactly)
{
    OrgMetrics metrics;
    // Index 0 is answered, index 1 belongs to somebody else because of its capital letter, and
    // index 2 is unanswered. The caption checks below rely on these positions.
    metrics.reviewOutcomes = {outcome("ana", 0, 60), outcome("Ana", 0, 60), outcome("ana", 100, {})};
    metrics.pendingReviews = {PendingReview{{}, QStringLiteral("ana"), at(0)}, PendingReview{{}, QStringLiteral("bo"), at(0)}};
    // A pull request without an author must match nobody.
    metrics.merged = {PR(QStringLiteral("mine")).author(QStringLiteral("ana")), PR(QStringLiteral("nobody")).noAuthor()};
    const drills::PersonLists lists = drills::person(&metrics, QStringLiteral("ana"));
    EXPECT_EQ(lists.waiting.size(), 1);
    EXPECT_EQ(lists.answered.size(), 1);
    EXPECT_EQ(lists.notAnswered.size(), 1);
    EXPECT_EQ(ids(lists.merged), QStringList{QStringLiteral("mine")});
    // An unanswered request's caption closes with this note as a piece of its own; an answered one
    // without the reviewer's name is a single piece.
    EXPECT_EQ(drills::outcomeCaption(metrics.reviewOutcomes[2], true).last(), QStringLiteral("\u00b7 merged without their review"));
    EXPECT_EQ(drills::outcomeCaption(metrics.reviewOutcomes[0], false).size(), 1);
}

TEST(PullRequestTimeline, RowsFollowTheEventsAndNoticesStandInForAMissingReview)
{
    using K = timeline::Row::Kind;
    const MetricPullRequest reviewed = PR(QStringLiteral("r"), 7200).firstCommit(-600).ready(600).comment(QStringLiteral("x"), 1200).approve(QStringLiteral("y"), 3600);
    const QList<timeline::Row> rows = timeline::rows(reviewed, std::nullopt);
    QStringList labels;
    for (const timeline::Row &row : rows)
        labels.append(row.kind == K::Stage ? QStringLiteral("stage") : row.label);
    EXPECT_EQ(labels, (QStringList{"First commit", "Opened", "Ready for review", "stage", "First review by x", "Approved", "Merged"}));
    // 600 - (-600) = 1200 seconds. The coding length has a row to itself, while the later lengths
    // sit on the row of the event that ends them.
    EXPECT_EQ(rows[3].length, 1200.0); // first commit to ready
    EXPECT_EQ(rows[4].stage, CycleStage::Waiting);
    EXPECT_EQ(rows[4].length, 600.0);
    EXPECT_EQ(rows[6].length, 3600.0);
    // 7200 - (-600) = 7800 seconds, or 2.17 hours. Cycle time counts from the first commit, not
    // from the opening.
    EXPECT_EQ(timeline::header(reviewed), QStringLiteral("Cycle time 2.2h"));

    // No first commit: it shows the opening; reviews only after the merge count as none.
    const MetricPullRequest unreviewed = PR(QStringLiteral("u"), 3600).comment(QStringLiteral("x"), 7200);
    const QList<timeline::Row> bare = timeline::rows(unreviewed, std::nullopt);
    EXPECT_EQ(bare[0].at, base);
    ASSERT_EQ(bare.size(), 5);
    EXPECT_EQ(bare[3].kind, K::NoReview);
    EXPECT_TRUE(bare[3].help.startsWith(QStringLiteral("PRs in acme/web should have a review.")));
    // With no approval to measure from, the merge row carries no stage.
    EXPECT_EQ(bare[4].stage, std::nullopt);
    const QList<timeline::Row> exempt = timeline::rows(unreviewed, NameSet{QStringLiteral("acme/web")});
    EXPECT_EQ(exempt[3].kind, K::NoReviewNeeded);
    EXPECT_EQ(exempt[3].label, QStringLiteral("No review, which acme/web doesn't need"));
}

// The wait starts at the later of the request and the ready time, and ends at the merge or the
// withdrawal. For ana that is 7200 - 3600 = 3600 seconds. The last case gives 20000 - 3600 = 16400
// seconds, shown as 4.6h, because the withdrawal at 30000 came after the review.
TEST(PullRequestTimeline, ARequestIsAnsweredByTheFirstReviewInsideItsWait)
{
    // Ready at 1h, merged at 10h.
    const MetricPullRequest pr = PR(QStringLiteral("p"), 36000)
                                     .ready(3600)
                                     .comment(QStringLiteral("early"), 0)
                                     .approve(QStringLiteral("ana"), 7200)
                                     .comment(QStringLiteral("late"), 36000)
                                     .approve(QStringLiteral("gone"), 20000);
    struct Case
    {
        MetricReviewRequest request;
        QString status;
    };
    const QList<Case> cases{
        {{QStringLiteral("ana"), at(0), {}}, QStringLiteral("reviewed after 1.0h")}, // waits from the ready time
        {{QStringLiteral("early"), at(60), {}}, QStringLiteral("never reviewed")},
        {{QStringLiteral("late"), at(60), {}}, QStringLiteral("reviewed after 9.0h")}, // exactly at the merge
        {{QStringLiteral("gone"), at(60), at(10000)}, QStringLiteral("request withdrawn")},
        {{QStringLiteral("gone"), at(60), at(30000)}, QStringLiteral("reviewed after 4.6h")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(timeline::requestStatus(pr, c.request), c.status) << c.request.login.toStdString();
}

TEST(DrillLists, AnAnsweredRequestsCaptionGivesTheAbbreviatedDateAndTheShortTime)
{
    // Noon UTC on Monday 2 March 2026: the same day in any zone the tests run in.
    const ReviewRequestOutcome asked = outcome("ana", 3 * 3600, 4 * 3600);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QStringList withoutReviewer = drills::outcomeCaption(asked, false, english);
    ASSERT_EQ(withoutReviewer.size(), 1);
    // Hour and minute are left open because they follow the local zone. The \h? accepts an
    // ordinary space, a no-break one or none before AM or PM, since locale data differs there.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^asked Mar 2, 2026 at \\d{1,2}:\\d{2}\\h?[AP]M$"))
                    .match(withoutReviewer.first())
                    .hasMatch())
        << withoutReviewer.first().toStdString();
    // Asking for the reviewer puts the login in front as its own piece and leaves the date piece
    // unchanged.
    EXPECT_EQ(drills::outcomeCaption(asked, true, english), (QStringList{"ana", withoutReviewer.first()}));
}
