// The stat records' equality, hashes and identities: a summary that differs anywhere is a
// different summary, equal records hash alike, and the row identities pages list by.
#include "metrics/MetricStats.h"

#include "metrics/DeliveryFixtures.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QSet>

#include <limits>

using namespace fixtures;

namespace {

// The two records in the unequal pair both have a count of 0 and differ only in the first figure,
// nothing against 0.0. A comparison that read an absent figure as zero would call them equal.
TEST(MetricStatsTest, DurationStatsCompareAbsentApartFromZero)
{
    EXPECT_EQ(DurationStat{}, DurationStat{});
    EXPECT_NE((DurationStat{std::nullopt, std::nullopt, 0}), (DurationStat{0.0, std::nullopt, 0}));
    // IEEE zeros compare equal whatever their sign, yet their bits differ. A hash taken over the
    // raw bytes would give these two equal records different hashes, and a set could then keep
    // both.
    EXPECT_EQ((DurationStat{0.0, -0.0, 1}), (DurationStat{-0.0, 0.0, 1}));
    EXPECT_EQ(qHash(DurationStat{0.0, -0.0, 1}), qHash(DurationStat{-0.0, 0.0, 1}));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Doubles compare by their own rules, where NaN is unequal even to itself, so two records
    // built from the same NaN stay unequal.
    EXPECT_NE((DurationStat{nan, 1.0, 1}), (DurationStat{nan, 1.0, 1}));
    EXPECT_NE((StageSummary{{}, {}, 0.5}), (StageSummary{{}, {}, 0.25}));
}

// Each variant departs from the base in one place, so a failure's label names the part that the
// comparison passes over.
TEST(MetricStatsTest, SummariesDifferingInAnyFieldAreNotEqual)
{
    DeliverySummary base;
    base.merged = 3;
    base.cycleTime = DurationStat{100.0, 200.0, 3};
    base.opened = 5;
    base.reworkShare = 0.5;

    std::vector<std::pair<const char *, DeliverySummary>> changed;
    // The change is made on a fresh copy of the base, so variants never build on one another. The
    // labels are kept as bare pointers and must therefore outlive the list, as string literals do.
    const auto variant = [&](const char *what, auto change) {
        DeliverySummary s = base;
        change(s);
        changed.emplace_back(what, s);
    };
    variant("opened", [](DeliverySummary &s) { s.opened = 6; });
    // Only the share inside one stage moves, so the comparison has to reach into the per-stage
    // summaries.
    variant("stages", [](DeliverySummary &s) { s.stages[CycleStage::Rework].share = 0.75; });
    variant("rework share", [](DeliverySummary &s) { s.reworkShare = 0.25; });
    // The base never sets this share, so the variant differs only if an unset share is something
    // other than 0.0.
    variant("unreviewed share", [](DeliverySummary &s) { s.unreviewedShare = 0.0; });
    variant("size", [](DeliverySummary &s) { s.prSizeMedian = 40; });
    variant("answered share", [](DeliverySummary &s) { s.answeredShare = 1.0; });
    variant("repos", [](DeliverySummary &s) { s.repos.insert("acme/web", MergedCount{3, 100.0}); });
    variant("authors", [](DeliverySummary &s) { s.authors.insert("", MergedCount{1, std::nullopt}); });
    // The count alone moves, with no duration beside it: the count takes part in equality by
    // itself.
    variant("time to first review", [](DeliverySummary &s) { s.timeToFirstReview.count = 1; });
    for (const auto &[what, s] : changed)
        EXPECT_NE(s, base) << what;
    // Equal summaries have to hash alike. The changed ones above are asked only to be unequal.
    DeliverySummary same = base;
    EXPECT_EQ(same, base);
    EXPECT_EQ(qHash(same), qHash(base));
}

TEST(MetricStatsTest, RowIdentities)
{
    const MetricPullRequest pr = PR("PR_1");
    const ReviewRequestOutcome whole{pr, "bob", utc(2026, 3, 2, 9), std::nullopt};
    // 09:00 UTC on 2 March 2026 is 1772442000 seconds after the epoch. The time is part of the
    // identity, and a whole second still ends in ".0".
    EXPECT_EQ(whole.id(), QStringLiteral("PR_1-bob-1772442000.0"));
    // The same person asked again on the same pull request 250 ms later gets ".25" and a row of
    // their own. Rounding to whole seconds would fold the two requests into one identity.
    ReviewRequestOutcome later = whole;
    later.requestedAt = whole.requestedAt.addMSecs(250);
    EXPECT_EQ(later.id(), QStringLiteral("PR_1-bob-1772442000.25"));
    EXPECT_NE(later.id(), whole.id());

    PullRequest open;
    open.id = "PR_9";
    // A pending review's identity leaves the time out while its equality counts it. When the start
    // of the wait moves by a day the row stays the same row, but its content has changed.
    const PendingReview a{open, "bob", utc(2026, 3, 2)};
    const PendingReview b{open, "bob", utc(2026, 3, 3)};
    EXPECT_EQ(a.id(), b.id());
    EXPECT_EQ(a.id(), QStringLiteral("PR_9-bob"));
    EXPECT_NE(a, b);

    // The two record types give one person the same identity, so an identity tells rows apart
    // within one kind of list, not across kinds.
    const PersonMetrics person{Person{"lin", std::nullopt, std::nullopt}, 1, {}, {}, 0};
    const ReviewerMetrics reviewer{Person{"lin", std::nullopt, std::nullopt}, 0, 0, {}, 0, std::nullopt, 0};
    EXPECT_EQ(person.id(), reviewer.id());
}

// Equal records land once in a set and records that differ in any one field each land apart, so
// every field feeds the hash as it feeds ==.
template <typename T>
void expectHashFollowsEquality(const T &base, const std::vector<std::pair<const char *, T>> &changed)
{
    // The variants must differ from one another as well as from the base, because the set's final
    // size counts them all.
    const T copy = base;
    EXPECT_EQ(qHash(copy), qHash(base));
    QSet<T> set{base, copy};
    for (const auto &[what, other] : changed) {
        EXPECT_NE(other, base) << what;
        // This asks more than a hash promises, since unequal values may collide. It is what
        // exposes a field left out of the hash, but a new variant that collided by chance would
        // fail here too.
        EXPECT_NE(qHash(other), qHash(base)) << what;
        set.insert(other);
    }
    // The base and its copy take one place and each variant another: three variants must leave
    // four records in the set.
    EXPECT_EQ(set.size(), qsizetype(changed.size()) + 1);
}

// The records are filled by position. Swapping two fields of the same type would still compile,
// but the labels would then name the wrong field.
TEST(MetricStatsTest, EveryRecordHashesByAllItsFields)
{
    const DurationStat some{100.0, 200.0, 3};
    const MetricPullRequest pr = PR("PR_1");
    const MetricPullRequest other = PR("PR_2");
    const Person lin{"lin", std::nullopt, std::nullopt};
    const Person ada{"ada", QStringLiteral("Ada"), std::nullopt};
    const QDateTime at = utc(2026, 3, 2, 9);

    expectHashFollowsEquality(StageSummary{some, some, 0.5},
                              {{"overall", StageSummary{{}, some, 0.5}},
                               {"when it happens", StageSummary{some, {}, 0.5}},
                               {"share", StageSummary{some, some, 0.25}}});
    // The p75 moves by a single line, 80 to 81, and the large list grows from one pull request to
    // two, so the list's contents have to reach the hash.
    expectHashFollowsEquality(SizeStat{40, 80, {pr}}, {{"median", SizeStat{std::nullopt, 80, {pr}}},
                                                       {"p75", SizeStat{40, 81, {pr}}},
                                                       {"large", SizeStat{40, 80, {pr, other}}}});
    expectHashFollowsEquality(WeekMetrics{at, 4, 3, some}, {{"start", WeekMetrics{at.addDays(7), 4, 3, some}},
                                                            {"opened", WeekMetrics{at, std::nullopt, 3, some}},
                                                            {"merged", WeekMetrics{at, 4, 2, some}},
                                                            {"cycle time", WeekMetrics{at, 4, 3, {}}}});
    expectHashFollowsEquality(PersonMetrics{lin, 3, some, some, 2}, {{"person", PersonMetrics{ada, 3, some, some, 2}},
                                                                     {"merged", PersonMetrics{lin, 4, some, some, 2}},
                                                                     {"cycle time", PersonMetrics{lin, 3, {}, some, 2}},
                                                                     {"first review", PersonMetrics{lin, 3, some, {}, 2}},
                                                                     {"reviews", PersonMetrics{lin, 3, some, some, 1}}});
    expectHashFollowsEquality(RepoMetrics{"acme/web", 3, some}, {{"repo", RepoMetrics{"acme/api", 3, some}},
                                                                 {"merged", RepoMetrics{"acme/web", 2, some}},
                                                                 {"cycle time", RepoMetrics{"acme/web", 3, {}}}});
    expectHashFollowsEquality(RepoRisk{"acme/web", 1, {pr}, 500}, {{"repo", RepoRisk{"acme/api", 1, {pr}, 500}},
                                                                   {"large", RepoRisk{"acme/web", 2, {pr}, 500}},
                                                                   {"rushed", RepoRisk{"acme/web", 1, {}, 500}},
                                                                   {"median size", RepoRisk{"acme/web", 1, {pr}, 501}}});
    // The time variants move one end at a time: the request shifts by a second while the response
    // stays put, then the response goes missing altogether.
    expectHashFollowsEquality(ReviewRequestOutcome{pr, "bob", at, at.addSecs(60)},
                              {{"pr", ReviewRequestOutcome{other, "bob", at, at.addSecs(60)}},
                               {"login", ReviewRequestOutcome{pr, "eve", at, at.addSecs(60)}},
                               {"requested at", ReviewRequestOutcome{pr, "bob", at.addSecs(1), at.addSecs(60)}},
                               {"responded at", ReviewRequestOutcome{pr, "bob", at, std::nullopt}}});
    // Both pull requests carry the id PR_9 and differ in title alone. A comparison or hash that
    // stopped at the id would miss the change.
    PullRequest open;
    open.id = "PR_9";
    PullRequest another = open;
    another.title = "Another";
    expectHashFollowsEquality(PendingReview{open, "bob", at}, {{"pr", PendingReview{another, "bob", at}},
                                                               {"login", PendingReview{open, "eve", at}},
                                                               {"since", PendingReview{open, "bob", at.addDays(1)}}});
    // Seven variants follow, one for each value given here, so the set must end with eight
    // records.
    const ReviewerMetrics reviewer{lin, 4, 3, some, 1, at, 2};
    std::vector<std::pair<const char *, ReviewerMetrics>> reviewers;
    const auto variant = [&](const char *what, auto change) {
        ReviewerMetrics r = reviewer;
        change(r);
        reviewers.emplace_back(what, r);
    };
    variant("person", [&](ReviewerMetrics &r) { r.person = ada; });
    variant("requested", [](ReviewerMetrics &r) { r.requested = 5; });
    variant("answered", [](ReviewerMetrics &r) { r.answered = 2; });
    variant("response time", [](ReviewerMetrics &r) { r.responseTime = {}; });
    variant("pending", [](ReviewerMetrics &r) { r.pending = 0; });
    // The date is cleared, not moved, so a present date and an absent one must hash apart.
    variant("oldest pending", [](ReviewerMetrics &r) { r.oldestPendingSince.reset(); });
    variant("unrequested", [](ReviewerMetrics &r) { r.unrequested = 0; });
    expectHashFollowsEquality(reviewer, reviewers);
}

TEST(MetricStatsTest, ZeroAndMinusZeroHashAlikeAndNotANumberEqualsNothing)
{
    EXPECT_EQ((StageSummary{{}, {}, 0.0}), (StageSummary{{}, {}, -0.0}));
    EXPECT_EQ(qHash(StageSummary{{}, {}, 0.0}), qHash(StageSummary{{}, {}, -0.0}));
    // The signed zeros sit one level down, in the nested duration, so the outer hash has to
    // respect the inner record's equality.
    EXPECT_EQ(qHash(WeekMetrics{{}, std::nullopt, 0, {0.0, -0.0, 1}}), qHash(WeekMetrics{{}, std::nullopt, 0, {-0.0, 0.0, 1}}));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A record holding NaN can't be found again in a set, because the lookup ends in a comparison
    // that is never true.
    EXPECT_NE((StageSummary{{}, {}, nan}), (StageSummary{{}, {}, nan}));
    EXPECT_NE((RepoMetrics{"acme/web", 1, {nan, std::nullopt, 1}}), (RepoMetrics{"acme/web", 1, {nan, std::nullopt, 1}}));
}

} // namespace
