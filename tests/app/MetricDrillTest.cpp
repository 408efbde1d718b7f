/*
 * Pins down how a MetricDrill behaves as a value: when two are equal and hash alike, which payload
 * each kind carries, and what title and help text it yields. A drill is made through a named
 * factory, and its kind decides whether a stage, a week start, a text or nothing comes with it.
 * The first test crosses a list of differing drills with a second copy of itself, the second reads
 * the accessors, and the third walks a table of expected wording. Locale and time zone are passed
 * in explicitly, so results don't depend on the machine's settings.
 */
#include "metrics/MetricSelection.h"

#include <QSet>

#include <gtest/gtest.h>

#include <vector>

namespace {

using Kind = MetricDrill::Kind;

// Midnight UTC on a Monday. The tests shift it by a millisecond or a week and rewrite it in
// another zone, so its exact instant matters as well as its date.
const QDateTime monday(QDate(2026, 3, 2), QTime(0, 0), Qt::UTC);

// Every drill here differs from every other; made afresh on each call so that equal values built
// apart can be compared.
std::vector<MetricDrill> distinctDrills()
{
    return {
        MetricDrill::of(Kind::OpenPullRequests),
        MetricDrill::of(Kind::StalePullRequests),
        MetricDrill::of(Kind::AwaitingFirstReview),
        MetricDrill::of(Kind::UnassignedIssues),
        MetricDrill::of(Kind::Merged),
        MetricDrill::of(Kind::CycleTime),
        MetricDrill::of(Kind::TimeToFirstReview),
        MetricDrill::of(Kind::MergedWithoutReview),
        MetricDrill::of(Kind::UnansweredRequests),
        MetricDrill::stage(CycleStage::Coding),
        MetricDrill::stage(CycleStage::Waiting),
        MetricDrill::repo(QStringLiteral("acme/web")),
        // Letter case counts, and the same text is another drill for a person.
        MetricDrill::repo(QStringLiteral("acme/Web")),
        MetricDrill::personStats(QStringLiteral("acme/web")),
        MetricDrill::personStats(QStringLiteral("lin")),
        MetricDrill::week(monday),
        // A millisecond apart, and a week apart.
        MetricDrill::week(monday.addMSecs(1)),
        MetricDrill::week(monday.addDays(7)),
    };
}

TEST(MetricDrillTest, DrillsAreEqualAndHashAlikeExactlyWhenKindAndPayloadAre)
{
    // Two separate calls give values that were built apart but stand at the same index, so
    // drills[i] and again[i] must match although neither was copied from the other.
    const std::vector<MetricDrill> drills = distinctDrills();
    const std::vector<MetricDrill> again = distinctDrills();
    for (std::size_t i = 0; i < drills.size(); ++i) {
        // Titles are not unique in this list: the repository and the person "acme/web" both read
        // "acme/web". The indices printed by the inner loop tell such rows apart.
        SCOPED_TRACE(drills[i].title(QLocale::c(), QTimeZone::utc()).toStdString());
        EXPECT_EQ(drills[i], again[i]);
        // Hashes are comparable only under the same seed, hence 7 on both sides. Unequal drills
        // are not required to hash differently, so that is not asserted.
        EXPECT_EQ(qHash(drills[i], 7), qHash(again[i], 7));
        // Runs over the full square, 18 by 18, so each pair is compared in both directions and a
        // lopsided operator== would show up.
        for (std::size_t j = 0; j < drills.size(); ++j)
            EXPECT_EQ(drills[i] == again[j], i == j) << i << " vs " << j;
    }
    // A set drops duplicates, so an unchanged size means no two drills were merged. The cast
    // matches the set's signed size to the vector's unsigned one.
    const QSet<MetricDrill> set(drills.cbegin(), drills.cend());
    EXPECT_EQ(std::size_t(set.size()), drills.size());
    // Midnight UTC is 01:00 in Oslo on that date. The lookup needs both the hash and the
    // comparison to ignore the zone; if the hash took in the local clock time, the set could miss
    // an equal drill.
    EXPECT_TRUE(set.contains(MetricDrill::week(monday.toTimeZone(QTimeZone("Europe/Oslo")))))
        << "a week start is the instant, whatever zone it is written in";
}

TEST(MetricDrillTest, OnlyItsOwnKindCarriesAPayload)
{
    const MetricDrill stage = MetricDrill::stage(CycleStage::Rework);
    EXPECT_EQ(stage.kind(), Kind::Stage);
    EXPECT_EQ(stage.cycleStage(), CycleStage::Rework);
    // A stage or week that doesn't belong to the kind reads as nullopt, while a missing text reads
    // as an empty string, so text() alone can't tell whether a kind carries one.
    EXPECT_EQ(stage.weekStart(), std::nullopt);
    EXPECT_EQ(stage.text(), QString());

    const MetricDrill week = MetricDrill::week(monday);
    EXPECT_EQ(week.kind(), Kind::Week);
    // Comparing an optional with a plain value is false when the optional is empty, so this checks
    // presence and value together.
    EXPECT_EQ(week.weekStart(), monday);
    EXPECT_EQ(week.cycleStage(), std::nullopt);

    EXPECT_EQ(MetricDrill::repo(QStringLiteral("acme/web")).text(), QStringLiteral("acme/web"));
    EXPECT_EQ(MetricDrill::personStats(QStringLiteral("lin")).kind(), Kind::PersonStats);
    EXPECT_EQ(MetricDrill::of(Kind::Merged).cycleStage(), std::nullopt);
    // A default-made drill is an ordinary one, equal to the open pull requests list, and not a
    // separate empty state that callers must test for.
    EXPECT_EQ(MetricDrill(), MetricDrill::of(Kind::OpenPullRequests));
}

TEST(MetricDrillTest, TitlesAndHelpComeFromTheKindAndPayload)
{
    struct Case
    {
        MetricDrill drill;
        const char *title;
        const char *help; // nullptr: none
    };
    // For a repository or person the title is the payload text itself; for a stage it comes from
    // the stage, as "Waiting for review" does from Waiting. Changing any wording means changing
    // its row here.
    const std::vector<Case> cases{
        {MetricDrill::of(Kind::OpenPullRequests), "Open pull requests", nullptr},
        {MetricDrill::of(Kind::StalePullRequests), "Stale pull requests", "Open PRs with no activity for 7 days."},
        {MetricDrill::of(Kind::AwaitingFirstReview), "Awaiting first review",
         "Open, ready PRs nobody has reviewed yet, oldest first."},
        {MetricDrill::of(Kind::UnassignedIssues), "Unassigned issues", nullptr},
        {MetricDrill::of(Kind::Merged), "Merged", nullptr},
        {MetricDrill::of(Kind::CycleTime), "Cycle time", "First commit to merge, slowest first."},
        {MetricDrill::of(Kind::TimeToFirstReview), "Time to first review",
         "Ready for review to the first review by someone other than the author, slowest first."},
        {MetricDrill::of(Kind::MergedWithoutReview), "Merged without review",
         "Merged with no review from anyone but the author."},
        {MetricDrill::of(Kind::UnansweredRequests), "Unanswered review requests",
         "Requested reviewers who never reviewed before the PR merged. Withdrawn requests aren't counted."},
        {MetricDrill::stage(CycleStage::Coding), "Coding", "First commit to PR opened (or marked ready), slowest first."},
        {MetricDrill::stage(CycleStage::Waiting), "Waiting for review", "Ready for review to first review, slowest first."},
        {MetricDrill::stage(CycleStage::Rework), "Rework",
         "First review to final approval. Zero when the first review is an approval, slowest first."},
        {MetricDrill::stage(CycleStage::Merging), "Merging", "Approval to merge, slowest first."},
        {MetricDrill::repo(QStringLiteral("acme/web")), "acme/web", nullptr},
        {MetricDrill::personStats(QStringLiteral("lin")), "lin",
         "Their PRs merged in the window, and review requests on merged PRs plus open ones waiting on them. "
         "Response time runs from the request (or the PR being marked ready) to their first review."},
        // Monday 00:00 in Oslo is still Sunday in UTC: the zone names the day.
        {MetricDrill::week(QDateTime(QDate(2026, 3, 2), QTime(0, 0), QTimeZone("Europe/Oslo"))), "Week of 1 Mar",
         nullptr},
    };
    // British English puts the day before the month. With UTC as the display zone, the Oslo week
    // start falls at 23:00 on 1 March and so reads "1 Mar".
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(c.drill.title(english, QTimeZone::utc()), QString::fromUtf8(c.title));
        // No help must come back as nullopt: an optional holding an empty string would not equal
        // it and would fail here.
        EXPECT_EQ(c.drill.help(), c.help ? std::optional(QString::fromUtf8(c.help)) : std::nullopt);
    }
    EXPECT_EQ(MetricDrill::week(monday).title(QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc()),
              QStringLiteral("Week of Mar 2"))
        << "day and month in the locale's order";
}

} // namespace
