// Which review requests count and when each was answered, unrequested reviews, open pull requests
// waiting on someone, and the reviewer rows with their order.
#include "metrics/ReviewerNumbers.h"

#include "metrics/DeliveryFixtures.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// Follows review requests from the pull request fixtures to the finished reviewer rows. A single
// request is judged first, then whole lists become outcomes, from which the answered share is
// taken. Reviews nobody asked for and open pull requests still waiting are gathered on their own,
// and the last case joins all of these into rows. An optional set of logins narrows each gathering
// step by reviewer; without it everyone is included.
constexpr qint64 hour = 3600;
constexpr qint64 day = 86400;

TEST(ReviewerNumbersTest, TheRequestRule)
{
    struct Case
    {
        const char *what;
        MetricPullRequest pr;
        bool counts;
        // Seconds after `base`; nothing if the request stays unanswered.
        std::optional<qint64> answeredAt;
    };
    // An answer is the first review by the asked login from the request on, both ends included. In
    // these rows a standing request can be answered up to the merge, a withdrawn one up to its
    // withdrawal. That is why a review 5 s after the merge answers "f", withdrawn on day 2, while
    // one second after the merge is too late in "c". A request withdrawn without an answer drops
    // out altogether, unlike one that is merely unanswered.
    const Case cases[] = {
        {"answered exactly at the request", PR("a", day).request("bob", hour).comment("bob", hour), true, hour},
        {"answered exactly at the merge", PR("b", day).request("bob", hour).comment("bob", day), true, day},
        {"a review a second after the merge answers nothing", PR("c", day).request("bob", hour).approve("bob", day + 1),
         true, std::nullopt},
        {"withdrawn, never reviewed: does not count", PR("d", day).request("bob", hour, 2 * hour), false, std::nullopt},
        {"withdrawn after the review", PR("e", day).request("bob", hour, 3 * hour).comment("bob", 2 * hour), true,
         2 * hour},
        {"withdrawn after the merge, reviewed between", PR("f", day).request("bob", hour, 2 * day).comment("bob", day + 5),
         true, day + 5},
        {"review before the request only", PR("g", day).comment("bob", 60).request("bob", hour), true, std::nullopt},
        {"another person's review", PR("h", day).request("bob", hour).approve("carol", 2 * hour), true, std::nullopt},
        {"login compared exactly", PR("i", day).request("bob", hour).approve("Bob", 2 * hour), true, std::nullopt},
        {"a comment answers like an approval", PR("j", day).request("bob", hour).comment("bob", 3 * hour)
                                                   .approve("bob", 4 * hour), true, 3 * hour},
    };
    for (const Case &c : cases) {
        // Each row holds exactly one request, so the front one is the one judged.
        const RequestAnswer answer = answerRequest(c.pr, c.pr.reviewRequests.front());
        EXPECT_EQ(answer.counts, c.counts) << c.what;
        EXPECT_EQ(answer.answeredAt, c.answeredAt ? std::optional(at(*c.answeredAt)) : std::nullopt) << c.what;
    }
}

TEST(ReviewerNumbersTest, OutcomesAndTheAnsweredShareLeaveWithdrawnRequestsOut)
{
    const QList<MetricPullRequest> prs{
        PR("a", day).request("bob", hour).comment("bob", 2 * hour).request("carol", hour, 2 * hour),
        PR("b", day).request("bob", hour).request("dan", hour).approve("dan", 3 * hour),
        // Asked twice: two outcomes, one review answers both.
        PR("c", day).request("erin", hour).request("erin", 2 * hour).approve("erin", 5 * hour),
    };
    const QList<ReviewRequestOutcome> outcomes = makeReviewRequestOutcomes(prs, std::nullopt);
    // Each outcome is shortened to pull request, login and a sign for answered or not, so that one
    // comparison covers the selection and the order: pull requests as given, and requests as made
    // within each. Carol's withdrawn request in "a" is absent.
    QStringList seen;
    for (const ReviewRequestOutcome &o : outcomes)
        seen.append(o.pr.id + ':' + o.login + (o.respondedAt ? "+" : "-"));
    EXPECT_EQ(seen, (QStringList{"a:bob+", "b:bob-", "b:dan+", "c:erin+", "c:erin+"}));
    // Five outcomes, of which only bob's on "b" is open. Erin's single review counts twice because
    // she was asked twice.
    EXPECT_DOUBLE_EQ(*answeredShare(outcomes), 4.0 / 5.0);
    // With no outcomes there is no share at all, rather than a share of 0.
    EXPECT_EQ(answeredShare({}), std::nullopt);

    const QSet<QString> team{"dan"};
    const QList<ReviewRequestOutcome> scoped = makeReviewRequestOutcomes(prs, team);
    ASSERT_EQ(scoped.size(), 1);
    EXPECT_EQ(scoped.front().login, "dan") << "the scope is the reviewer's, whoever wrote the pull request";
}

TEST(ReviewerNumbersTest, UnrequestedReviewsCountOncePerPullRequest)
{
    // In "a" bob reviewed twice but counts once, and carol counts although her approval came two
    // days after the merge: the merge sets no limit here.
    const QList<MetricPullRequest> prs{
        PR("a", day).comment("bob", hour).approve("bob", 2 * hour).approve("carol", 3 * day),
        // Requested, withdrawn, then reviewed: never unrequested on this pull request.
        PR("b", day).request("bob", hour, 2 * hour).approve("bob", 3 * hour),
        // Reviewed before the request: neither answered nor unrequested.
        PR("c", day).comment("dan", 60).request("dan", hour),
    };
    const QHash<QString, qint64> counts = countUnrequestedReviews(prs, std::nullopt);
    EXPECT_EQ(counts, (QHash<QString, qint64>{{"bob", 1}, {"carol", 1}}));
    // The scope drops bob's entry entirely; it does not leave him with a count of 0.
    EXPECT_EQ(countUnrequestedReviews(prs, QSet<QString>{"carol"}), (QHash<QString, qint64>{{"carol", 1}}));
}

// Builds an open pull request whose reviewers are called "Name of" and their login, so that a name
// in a result shows where it came from. A reviewer missing from `requestedAt` has no known time of
// request; the cases below expect such a person to have waited since `created`.
PullRequest openPullRequest(const QString &id, const QDateTime &created, QStringList reviewers,
                            FlatMap<QDateTime> requestedAt = {}, bool draft = false)
{
    PullRequest pr;
    pr.id = id;
    pr.createdAt = created;
    pr.isDraft = draft;
    for (const QString &login : reviewers)
        pr.requestedReviewers.append(Person{login, QStringLiteral("Name of ") + login, std::nullopt});
    pr.reviewRequestedAt = std::move(requestedAt);
    return pr;
}

TEST(ReviewerNumbersTest, PendingReviewsSkipDraftsAndBotsAndWaitSinceTheRequest)
{
    OrgFilters filters;
    const QList<PullRequest> open{
        openPullRequest("p1", utc(2026, 3, 1), {"bob", "ci[bot]", "carol"}, {{"bob", utc(2026, 3, 4)}}),
        openPullRequest("p2", utc(2026, 3, 1), {"dan"}, {{"dan", utc(2026, 3, 4)}}),
        openPullRequest("draft", utc(2026, 2, 1), {"bob"}, {}, true),
    };
    // The ids come oldest wait first: carol since 1 March, then bob and dan, both since 4 March.
    // The draft is the oldest of all and still does not appear.
    QStringList seen;
    for (const PendingReview &p : makePendingReviews(open, std::nullopt, filters))
        seen.append(p.id());
    // carol waits since the opening; equal times keep their input order.
    EXPECT_EQ(seen, (QStringList{"p1-carol", "p1-bob", "p2-dan"}));

    // Naming the bot as an included author lifts the rule that skips it: the three people plus the
    // bot make 4. The draft stays out.
    filters.includedAuthors = NameSet{"ci[bot]"};
    EXPECT_EQ(makePendingReviews(open, std::nullopt, filters).size(), 4);
    EXPECT_EQ(makePendingReviews(open, QSet<QString>{"dan"}, filters).size(), 1);
}

TEST(ReviewerNumbersTest, ReviewerRowsAndTheirOrder)
{
    // Seven requests in all: zed 2, Amy 2, amy 2 and hid 1. "Amy" and "amy" differ only in case
    // and are two reviewers.
    const QList<MetricPullRequest> prs{
        PR("a", day).request("zed", hour).approve("zed", 3 * hour).request("Amy", hour),
        PR("b", day).request("zed", hour).request("amy", hour).request("Amy", hour),
        PR("c", day).request("amy", hour).request("hid", hour).approve("hid", 2 * hour).comment("walt", 2 * hour),
    };
    const QList<ReviewRequestOutcome> outcomes = makeReviewRequestOutcomes(prs, std::nullopt);
    // Newbie appears only here and in no merged pull request, so the row has to come from waiting
    // reviews alone. The request to zed has no time of its own.
    const QList<PullRequest> open{openPullRequest("p1", utc(2026, 3, 1), {"newbie"}, {{"newbie", utc(2026, 3, 3)}}),
                                  openPullRequest("p2", utc(2026, 3, 1), {"newbie"}, {{"newbie", utc(2026, 3, 2)}}),
                                  openPullRequest("p3", utc(2026, 3, 1), {"zed"})};
    const QList<PendingReview> pending = makePendingReviews(open, std::nullopt, OrgFilters{});
    // Only zed is known by name; the other rows must find a name elsewhere or go without.
    const QHash<QString, Person> people{{"zed", Person{"zed", QStringLiteral("Zed"), std::nullopt}}};
    // Hidden people are given as "person:" followed by the login, not as the bare login.
    const QList<ReviewerMetrics> rows = makeReviewerMetrics(
        outcomes, pending, countUnrequestedReviews(prs, std::nullopt), people, {"person:hid"});

    QStringList order;
    for (const ReviewerMetrics &r : rows)
        order.append(r.person.login);
    // zed 2+1; Amy, amy and newbie 2 each (capital first, then code-point order); walt only reviewed
    // unasked and hid is hidden: no rows.
    EXPECT_EQ(order, (QStringList{"zed", "Amy", "amy", "newbie"}));

    const ReviewerMetrics &zed = rows[0];
    EXPECT_EQ(zed.person.name, QStringLiteral("Zed"));
    EXPECT_EQ(zed.requested, 2);
    EXPECT_EQ(zed.answered, 1);
    // Asked at 1 h and answered at 3 h on "a": 2 hours. The unanswered request on "b" adds
    // nothing, so the count is 1 and both the median and the upper quartile are that one value.
    EXPECT_EQ(zed.responseTime, (DurationStat{double(2 * hour), double(2 * hour), 1}));
    EXPECT_EQ(zed.pending, 1);
    // Without a time of request, the wait is counted from the opening of "p3".
    EXPECT_EQ(zed.oldestPendingSince, utc(2026, 3, 1));

    const ReviewerMetrics &newbie = rows[3];
    EXPECT_EQ(newbie.person.name, QStringLiteral("Name of newbie")) << "named by the open pull request";
    EXPECT_EQ(newbie.requested, 0);
    EXPECT_EQ(newbie.responseTime, DurationStat{});
    EXPECT_EQ(newbie.pending, 2);
    // The earlier of the two requests, although its pull request comes second in the list.
    EXPECT_EQ(newbie.oldestPendingSince, utc(2026, 3, 2));
    // Amy is neither among the known people nor waiting on an open pull request, so only the login
    // is left.
    EXPECT_EQ(rows[1].person, (Person{"Amy", std::nullopt, std::nullopt}));

    // The hidden reviewer's answer still counts in the share: 2 of 7 answered.
    EXPECT_DOUBLE_EQ(*answeredShare(outcomes), 2.0 / 7.0);
}

} // namespace
