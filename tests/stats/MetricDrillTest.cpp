/*
 * Checks a drill as a value: a kind plus the payload that kind carries, made through named makers,
 * then compared, hashed and turned into a title and a help text. A list of pairwise different
 * drills is built twice, and comparing the two builds shows that equality and hash follow the
 * content rather than the object. Further tests pin down which accessor answers for which kind,
 * the numeric positions that feed the hash, and the exact texts of the investment scopes. A week's
 * title depends on a locale and a time zone, so both are passed in instead of being taken from the
 * machine.
 */
#include "stats/MetricDrill.h"

#include <QUuid>

#include <QSet>

#include <gtest/gtest.h>

#include <vector>

namespace {

using Kind = MetricDrill::Kind;

// Given in UTC, so that the weeks and ranges derived from it are the same instants on every
// machine.
const QDateTime monday(QDate(2026, 3, 2), QTime(0, 0), Qt::UTC);

// What matters about these two ids is that they differ: platform is the baseline's key, and
// features replaces it in one variant.
const QUuid platform = QUuid::fromString(QStringLiteral("{6f1c2a58-58a4-4d0e-9a53-3c1f0e6b7a01}"));
const QUuid features = QUuid::fromString(QStringLiteral("{0d3b9e27-1c44-4f8b-8c2e-91a7d5f0c302}"));

// The platform category's completed issues of one quarter, one month picked.
InvestmentBalance::Drill platformDrill()
{
    // In order: key, scope, range, period, picked bucket and title. The range spans 91 days,
    // thirteen weeks, and the bucket starts 28 days into it. Each call builds a fresh value, so
    // callers may alter their copy.
    return {InvestmentBalance::Key::of(platform), InvestmentBalance::Scope::Completed,
            {monday, monday.addDays(91)}, Granularity::Month, monday.addDays(28), QStringLiteral("Platform · March")};
}

// The drill of `platformDrill` with one of its six fields changed.
std::vector<InvestmentBalance::Drill> investmentVariants()
{
    // Begins with seven equal copies. Element 0 stays as the baseline, elements 1 to 6 change one
    // field each, and the title variant is pushed after them, which makes eight. The key is varied
    // twice, once by id and once to no category.
    std::vector<InvestmentBalance::Drill> out(7, platformDrill());
    out[1].key = InvestmentBalance::Key::of(features);
    out[2].key = InvestmentBalance::Key::uncategorised();
    out[3].scope = InvestmentBalance::Scope::All;
    // One millisecond is the smallest step a QDateTime holds, so comparing the range by day would
    // miss this variant.
    out[4].range.end = out[4].range.end.addMSecs(1);
    out[5].period = Granularity::Week;
    // Having no bucket picked is a drill of its own, not the same as a picked one.
    out[6].bucket = std::nullopt;
    out.push_back(platformDrill());
    out.back().title = QStringLiteral("Platform · April"); // only the title differs
    return out;
}

// Every drill here differs from every other; made afresh on each call so that equal values built
// apart can be compared.
std::vector<MetricDrill> distinctDrills()
{
    // These 18 entries and the 8 investment variants make 26 drills. A new entry must differ from
    // the rest in kind or payload, or the pairwise comparison and the set size below both fail.
    std::vector<MetricDrill> drills{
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
    for (const InvestmentBalance::Drill &investment : investmentVariants())
        drills.push_back(MetricDrill::investment(investment));
    return drills;
}

TEST(MetricDrillTest, DrillsAreEqualAndHashAlikeExactlyWhenKindAndPayloadAre)
{
    // Two separate builds, so equality can't come from comparing an object with itself.
    const std::vector<MetricDrill> drills = distinctDrills();
    const std::vector<MetricDrill> again = distinctDrills();
    for (std::size_t i = 0; i < drills.size(); ++i) {
        SCOPED_TRACE(drills[i].title(QLocale::c(), QTimeZone::utc()).toStdString());
        EXPECT_EQ(drills[i], again[i]);
        // Both sides use the same seed, since hashes can be compared only under one seed.
        EXPECT_EQ(qHash(drills[i], 7), qHash(again[i], 7));
        // Goes through all 26 by 26 pairs: equal on the diagonal, unequal elsewhere. That catches
        // a payload field left out of the comparison.
        for (std::size_t j = 0; j < drills.size(); ++j)
            EXPECT_EQ(drills[i] == again[j], i == j) << i << " vs " << j;
    }
    // A set drops elements that are equal, so keeping the full count shows that no two drills were
    // merged.
    const QSet<MetricDrill> set(drills.cbegin(), drills.cend());
    EXPECT_EQ(std::size_t(set.size()), drills.size());
    // The lookup needs the hash, too, to depend on the instant: midnight UTC is 01:00 in Oslo on
    // that day.
    EXPECT_TRUE(set.contains(MetricDrill::week(monday.toTimeZone(QTimeZone("Europe/Oslo")))))
        << "a week start is the instant, whatever zone it is written in";
}

// An accessor that belongs to another kind answers with nothing, so a caller may ask without
// looking at the kind first.
TEST(MetricDrillTest, OnlyItsOwnKindCarriesAPayload)
{
    const MetricDrill stage = MetricDrill::stage(CycleStage::Rework);
    EXPECT_EQ(stage.kind(), Kind::Stage);
    EXPECT_EQ(stage.cycleStage(), CycleStage::Rework);
    EXPECT_EQ(stage.weekStart(), std::nullopt);
    EXPECT_EQ(stage.text(), QString());

    const MetricDrill week = MetricDrill::week(monday);
    EXPECT_EQ(week.kind(), Kind::Week);
    EXPECT_EQ(week.weekStart(), monday);
    EXPECT_EQ(week.cycleStage(), std::nullopt);

    EXPECT_EQ(MetricDrill::repo(QStringLiteral("acme/web")).text(), QStringLiteral("acme/web"));
    EXPECT_EQ(MetricDrill::personStats(QStringLiteral("lin")).kind(), Kind::PersonStats);
    EXPECT_EQ(MetricDrill::of(Kind::Merged).cycleStage(), std::nullopt);
    // A default-made drill is a valid one: it lists the open pull requests.
    EXPECT_EQ(MetricDrill(), MetricDrill::of(Kind::OpenPullRequests));

    const MetricDrill investment = MetricDrill::investment(platformDrill());
    EXPECT_EQ(investment.kind(), Kind::Investment);
    EXPECT_EQ(investment.investmentDrill(), platformDrill());
    EXPECT_EQ(investment.text(), QString());
    EXPECT_EQ(MetricDrill::of(Kind::Merged).investmentDrill(), std::nullopt);
}

TEST(MetricDrillTest, TheInvestmentListIsTheFourteenthKind)
{
    // The position is hashed first, so it must not move: the lists without a payload hash as their
    // position alone.
    EXPECT_EQ(int(Kind::Investment), 13);
    EXPECT_EQ(int(Kind::UnansweredRequests), 12);
    // CycleTime sits at position 5 and the seed is 3, so the expected hash combines just those two
    // numbers. Hashing an empty payload as well, or putting a kind in before CycleTime, would
    // change the result.
    EXPECT_EQ(qHash(MetricDrill::of(Kind::CycleTime), 3), QtPrivate::QHashCombine{}(size_t(3), 5));
}

// Reading is strict about letter case: "In progress" is a scope, "In Progress" is not. Text that
// matches no scope gives nullopt instead of falling back to a default.
TEST(MetricDrillTest, InvestmentScopesReadOnlyTheirExactTexts)
{
    const std::vector<std::pair<QString, std::optional<InvestmentBalance::Scope>>> cases{
        {QStringLiteral("Completed"), InvestmentBalance::Scope::Completed},
        {QStringLiteral("In progress"), InvestmentBalance::Scope::InProgress},
        {QStringLiteral("Backlog"), InvestmentBalance::Scope::Backlog},
        {QStringLiteral("All"), InvestmentBalance::Scope::All},
        {QStringLiteral("completed"), std::nullopt},
        {QStringLiteral("In Progress"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto &[text, scope] : cases) {
        EXPECT_EQ(investmentscope::fromText(text), scope) << text.toStdString();
        // A text that was recognised must also come back unchanged, so writing a scope and reading
        // it again loses nothing.
        if (scope) {
            EXPECT_EQ(investmentscope::text(*scope), text);
        }
    }
    EXPECT_TRUE(investmentscope::includesCompleted(InvestmentBalance::Scope::Completed));
    EXPECT_TRUE(investmentscope::includesCompleted(InvestmentBalance::Scope::All));
    EXPECT_FALSE(investmentscope::includesCompleted(InvestmentBalance::Scope::InProgress));
    EXPECT_FALSE(investmentscope::includesCompleted(InvestmentBalance::Scope::Backlog));
}

TEST(MetricDrillTest, TitlesAndHelpComeFromTheKindAndPayload)
{
    struct Case
    {
        MetricDrill drill;
        const char *title;
        const char *help; // nullptr: none
    };
    // Titles come from three sources: the kind or stage by itself, the payload's own text for a
    // repository, a person or an investment, and a formatted date for a week.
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
        {MetricDrill::investment(platformDrill()), "Platform · March",
         "Right-click an issue to choose its investment category by hand; click it to open it in its own window."},
    };
    // British English puts the day first, as in "1 Mar". The check after the loop uses American
    // English, where the month leads.
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        // Decoded as UTF-8 because the investment title contains a middle dot, which is not ASCII.
        EXPECT_EQ(c.drill.title(english, QTimeZone::utc()), QString::fromUtf8(c.title));
        EXPECT_EQ(c.drill.help(), c.help ? std::optional(QString::fromUtf8(c.help)) : std::nullopt);
    }
    EXPECT_EQ(MetricDrill::week(monday).title(QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc()),
              QStringLiteral("Week of Mar 2"))
        << "day and month in the locale's order";
}

} // namespace
