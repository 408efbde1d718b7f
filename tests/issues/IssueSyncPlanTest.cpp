// What an issue sync asks GitHub for and how it folds the answers in: the weekly windows from
// local Monday midnight, the changed and open searches' intervals and the low budget, the split of
// searches that match more than 1000 issues, and the merge rules, incomplete passes included.
#include "issues/IssueSync.h"
#include "foundation/IsoCalendar.h"

#include "IssueSamples.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using issuesync::IssueSearch;
using Kind = issuesync::IssueSearch::Kind;

// Every expected search text below begins with `base`, which is handed to text() so that the
// search's own qualifiers follow it. `acme` is the org login given to the histories and merges.
const QString acme = QStringLiteral("acme");
const QString base = QStringLiteral("org:acme archived:false is:issue");
const QTimeZone utcZone = QTimeZone::utc();
const QTimeZone oneHourEast(3600);

// Renders a plan as the exact query strings in plan order, so one list comparison checks the
// number of searches, their order and their intervals.
QStringList textsOf(const issuesync::Plan &plan)
{
    QStringList texts;
    for (const IssueSearch &search : plan.searches)
        texts.push_back(search.text(base));
    return texts;
}

QString closed(const char *range)
{
    return base + QStringLiteral(" closed:") + QString::fromLatin1(range);
}

// Fills in only the moment, the reach in days and the zone. `force` and `budgetLow` keep their
// defaults, and tests that need them set them on the returned value before planning.
issuesync::PlanInput input(const QDateTime &now, int days, const QTimeZone &zone = utcZone)
{
    issuesync::PlanInput in;
    in.now = now;
    in.days = days;
    in.zone = zone;
    return in;
}

// A history synced (open issues included) at `at`, covering closed issues from `coveredFrom`.
IssueHistory syncedHistory(const QDateTime &at, const QDateTime &coveredFrom)
{
    // The two `at` values are the last sync and the last complete open pass, so both intervals
    // count from the same moment. The issue map starts empty.
    return IssueHistory{acme, coveredFrom, at, at, {}};
}

// A set closedAt is the only difference from a bare issue, and it is what makes the merge tests'
// record a closed one that an open pass must not prune.
IssueRecord closedIssue(const QString &id, const QDateTime &closedAt)
{
    IssueRecord record = bareIssue(id);
    record.closedAt = closedAt;
    return record;
}

// --- Windows and the plan --------------------------------------------------------------------------

TEST(IssueSyncPlan, AFirstSyncPlansEveryWeekFromLocalMondayAndTheOpenSearch)
{
    // Wednesday 2025-03-12 10:00, 30 days back: the week of Monday 2025-02-10.
    const QDateTime now = utc(2025, 3, 12, 10);
    // A null history means nothing is held yet, so the plan has closed windows and the open search
    // but no changed search. Thirty days before 12 March is 10 February, itself a Monday, so the
    // window start moves back no further.
    const issuesync::Plan plan = issuesync::plan(nullptr, input(now, 30));
    EXPECT_EQ(plan.windowStart, utc(2025, 2, 10));
    EXPECT_EQ(textsOf(plan), (QStringList{
                                 closed("2025-02-10T00:00:00+00:00..2025-02-16T23:59:59+00:00"),
                                 closed("2025-02-17T00:00:00+00:00..2025-02-23T23:59:59+00:00"),
                                 closed("2025-02-24T00:00:00+00:00..2025-03-02T23:59:59+00:00"),
                                 closed("2025-03-03T00:00:00+00:00..2025-03-09T23:59:59+00:00"),
                                 closed("2025-03-10T00:00:00+00:00..2025-03-12T09:59:59+00:00"),
                                 base + QStringLiteral(" is:open"),
                             }));
    EXPECT_EQ(plan.detail(), QStringLiteral("6 searches"));
    EXPECT_TRUE(plan.hasOpenSearch());

    // The first sync's history: covered from the window start, synced and open-fetched now.
    const IssueHistory history = issuesync::merge(std::nullopt, acme, plan, {}, now);
    EXPECT_EQ(history.orgLogin, acme);
    EXPECT_EQ(history.coveredFrom, utc(2025, 2, 10));
    EXPECT_EQ(history.syncedAt, now);
    EXPECT_EQ(history.openFetchedAt, now);
}

TEST(IssueSyncPlan, WindowsFollowTheLocalCalendarWrittenInUtc)
{
    // One hour east of UTC, the same local Monday starts at 23:00 UTC the day before.
    const issuesync::Plan east = issuesync::plan(nullptr, input(utc(2025, 3, 12, 10), 30, oneHourEast));
    EXPECT_EQ(east.windowStart, utc(2025, 2, 9, 23));
    ASSERT_FALSE(east.searches.isEmpty());
    EXPECT_EQ(east.searches.first().text(base), closed("2025-02-09T23:00:00+00:00..2025-02-16T22:59:59+00:00"));

    // Late on Sunday in UTC is already Monday one hour east: the local day decides the week.
    EXPECT_EQ(IsoCalendar{utcZone}.weekStartDaysBefore(0, utc(2025, 3, 16, 23, 30)), utc(2025, 3, 10));
    EXPECT_EQ(IsoCalendar{oneHourEast}.weekStartDaysBefore(0, utc(2025, 3, 16, 23, 30)), utc(2025, 3, 16, 23));

    // Across a change of the clocks each window still starts at local midnight.
    const QTimeZone berlin("Europe/Berlin");
    // A named zone comes from the time zone data Qt finds on the system. Without it the zone would
    // be invalid and the windows below meaningless, so the test stops here.
    ASSERT_TRUE(berlin.isValid());
    // The clocks go forward on 30 March, so the first window runs from 23:00 UTC on the 23rd to
    // 22:00 UTC on the 30th, 167 hours instead of 168. Stepping by a fixed 168 hours would start
    // the second window at 01:00 local time.
    const QList<issuesync::Window> windows = issuesync::sevenDayWindows(utc(2025, 3, 23, 23), utc(2025, 4, 6, 22), berlin);
    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(windows[0].end, utc(2025, 3, 30, 22)) << "summer time: midnight is 22:00 UTC";
    EXPECT_EQ(windows[1], (issuesync::Window{utc(2025, 3, 30, 22), utc(2025, 4, 6, 22)}));
}

TEST(IssueSyncPlan, SevenDayWindowsShareTheirBoundariesAndCutTheLastOne)
{
    // Windows are half-open: the end of one is the very moment the next begins, unlike the search
    // ranges, which stop a second earlier. The last is cut at the given end, here after five hours
    // of Monday 20 January.
    const QList<issuesync::Window> windows = issuesync::sevenDayWindows(utc(2025, 1, 6), utc(2025, 1, 20, 5), utcZone);
    EXPECT_EQ(windows, (QList<issuesync::Window>{{utc(2025, 1, 6), utc(2025, 1, 13)},
                                                  {utc(2025, 1, 13), utc(2025, 1, 20)},
                                                  {utc(2025, 1, 20), utc(2025, 1, 20, 5)}}));
    // An empty or reversed span gives no windows at all, so a caller gets an empty list, not a
    // window of zero or negative length.
    EXPECT_TRUE(issuesync::sevenDayWindows(utc(2025, 1, 6), utc(2025, 1, 6), utcZone).isEmpty());
    EXPECT_TRUE(issuesync::sevenDayWindows(utc(2025, 1, 7), utc(2025, 1, 6), utcZone).isEmpty());
    EXPECT_EQ(issuesync::searchesDetail(1), QStringLiteral("1 search"));
    EXPECT_EQ(issuesync::searchesDetail(2), QStringLiteral("2 searches"));
}

TEST(IssueSyncPlan, ClosedWindowsAdjoinSoAnIssueClosedOnABoundaryFallsInOneOnly)
{
    // Both ends of a range are inclusive: each window ends one second before the next begins.
    const QDateTime now = utc(2025, 3, 12, 10, 0, 0).addMSecs(250);
    const issuesync::Plan plan = issuesync::plan(nullptr, input(now, 30));
    QList<IssueSearch> closedSearches;
    for (const IssueSearch &search : plan.searches)
        if (search.kind == Kind::Closed)
            closedSearches.push_back(search);
    ASSERT_EQ(closedSearches.size(), 5);
    EXPECT_EQ(closedSearches.first().from, plan.windowStart);
    EXPECT_EQ(closedSearches.last().to, utc(2025, 3, 12, 9, 59, 59)) << "the last whole second before now";
    for (qsizetype i = 1; i < closedSearches.size(); ++i) {
        // Both ends are optionals, since changed and open searches leave some unset, so they are
        // checked before being dereferenced below.
        ASSERT_TRUE(closedSearches[i - 1].to && closedSearches[i].from);
        EXPECT_EQ(closedSearches[i - 1].to->addSecs(1), *closedSearches[i].from) << "window " << i;
        // closedSearchEnd() turns the inclusive range back into the window's exclusive end by
        // giving back the second taken off. The first search ends at 23:59:59 on 16 February, and
        // its window at midnight on the 17th.
        EXPECT_EQ(issuesync::closedSearchEnd(closedSearches[i - 1]), *closedSearches[i].from);
    }

    // Closing times on either side of a handover. Midnight on 17 February belongs to the second
    // window and the second before it to the first; if ranges shared an end, the shared boundary
    // would be counted twice.
    const struct
    {
        const char *what;
        QDateTime closedAt;
    } boundaries[] = {
        {"the first window's start", utc(2025, 2, 10)},
        {"a shared boundary", utc(2025, 2, 17)},
        {"the second before it", utc(2025, 2, 16, 23, 59, 59)},
        {"the last window's start", utc(2025, 3, 10)},
    };
    for (const auto &c : boundaries) {
        SCOPED_TRACE(c.what);
        // Compares with both ends included, the way the search reads a range, so the count below
        // shows how many searches would return an issue closed at that time.
        const auto holds = [&](const IssueSearch &search) { return *search.from <= c.closedAt && c.closedAt <= *search.to; };
        EXPECT_EQ(std::count_if(closedSearches.cbegin(), closedSearches.cend(), holds), 1);
    }
}

TEST(IssueSyncPlan, ChangedEveryTenMinutesOpenEveryHourAndALowBudgetWaits)
{
    const QDateTime last = utc(2025, 3, 12, 10);
    const IssueHistory history = syncedHistory(last, utc(2025, 2, 10));
    // The changed search starts five minutes before the last sync, 09:55 for a sync at 10:00, so
    // the two passes overlap. It has no upper end, which is why one text serves all the cases
    // however much later they run.
    const QString changed = base + QStringLiteral(" updated:>=2025-03-12T09:55:00+00:00");
    const QString open = base + QStringLiteral(" is:open");

    struct Case
    {
        const char *name;
        qint64 secondsLater;
        bool force;
        bool budgetLow;
        int days;
        QStringList expected;
    };
    // The ten minute limit is inclusive: 599 seconds plan nothing, 600 plan the changed search. A
    // low budget holds that search back at 1200 and 3601 seconds but lets the due open search
    // through, and `force` overrides both the intervals and the budget. Closed windows appear only
    // where the days reach behind the coverage: 35 days back is 5 February, in the week of Monday
    // the 3rd, and the range stops a second before the covered 10 February.
    const Case cases[] = {
        {"five minutes later", 300, false, false, 30, {}},
        {"just under ten minutes", 599, false, false, 30, {}},
        {"ten minutes later", 600, false, false, 30, {changed}},
        {"twenty minutes later", 1200, false, false, 30, {changed}},
        {"twenty minutes later, low budget", 1200, false, true, 30, {}},
        {"an hour later", 3600, false, false, 30, {changed, open}},
        {"an hour later, low budget", 3601, false, true, 30, {open}},
        {"forced at once", 0, true, false, 30, {changed, open}},
        {"forced with a low budget", 60, true, true, 30, {changed, open}},
        {"fewer days", 1200, false, false, 7, {changed}},
        {"forced, further back",
         60,
         true,
         false,
         35,
         {closed("2025-02-03T00:00:00+00:00..2025-02-09T23:59:59+00:00"), changed, open}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        issuesync::PlanInput in = input(last.addSecs(c.secondsLater), c.days);
        in.force = c.force;
        in.budgetLow = c.budgetLow;
        const issuesync::Plan plan = issuesync::plan(&history, in);
        EXPECT_EQ(textsOf(plan), c.expected);
        EXPECT_EQ(plan.isEmpty(), c.expected.isEmpty());
    }
    EXPECT_EQ(issuesync::plan(&history, input(last.addSecs(1200), 30)).detail(), QStringLiteral("1 search"));
}

// --- Splitting what matches too many ---------------------------------------------------------------

TEST(IssueSyncPlan, AStoppedBackFillKeepsOnlyWholeWeeksThatReachBackFromTheHistoryWithoutAGap)
{
    const QDateTime covered = QDateTime(QDate(2025, 2, 24), QTime(0, 0), utcZone);
    // The whole week ending `weeksBack - 1` weeks before the coverage starts: week(1) is 17 to 24
    // February and touches the history, week(2) is 10 to 17 February.
    const auto week = [&](int weeksBack) {
        const QDateTime start = covered.addDays(-7 * weeksBack);
        return issuesync::closedWindowSearch({start, start.addDays(7)});
    };
    // The record's id is the text of its search, so each week brings a different issue.
    const auto done = [](const IssueSearch &search, bool complete = true) {
        return issuesync::SearchOutcome{search, {bareIssue(search.text(QString()), 1)}, complete};
    };
    const IssueSearch changed{Kind::Changed, covered, std::nullopt};
    struct Case
    {
        const char *what;
        QList<issuesync::SearchOutcome> finished;
        // Where the coverage would start after keeping what finished, or nothing when no finished
        // week touches the history.
        std::optional<QDateTime> reached;
        qsizetype kept;
    };
    // The chain is followed back from 24 February and stops at the first week that is absent or
    // cut. With weeks 1 and 3 done it reaches 17 February: keeping week 3 too would claim coverage
    // over the gap from 10 to 17 February, and later plans ask for closed windows only before the
    // covered start, so that week would never be fetched.
    const QList<Case> cases{
        {"the two weeks next to the history, in any order", {done(week(2)), done(week(1))}, covered.addDays(-14), 2},
        {"a week beyond a gap", {done(week(1)), done(week(3))}, covered.addDays(-7), 1},
        {"only a week beyond the one that did not come", {done(week(2))}, std::nullopt, 0},
        {"a week cut at a thousand ends the chain", {done(week(1)), done(week(2), false), done(week(3))}, covered.addDays(-7), 1},
        {"no closed week", {done(changed)}, std::nullopt, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto kept = issuesync::keptBackfill(covered, c.finished);
        // Checked as a pair, so that past the `continue` both optionals are known to hold a value.
        ASSERT_EQ(kept.has_value(), c.reached.has_value());
        if (!kept)
            continue;
        EXPECT_EQ(kept->first.windowStart, *c.reached);
        EXPECT_EQ(kept->second.size(), c.kept);
        // The kept plan must not carry an open search: none was completed, and a merge that
        // believed otherwise could drop held open issues and move openFetchedAt.
        EXPECT_FALSE(kept->first.hasOpenSearch());
    }

    // Fetched newest week first, the other searches after them as planned.
    QList<IssueSearch> order{week(3), week(2), week(1), changed, IssueSearch{Kind::Open, std::nullopt, std::nullopt}};
    // Sorts the list in place. Newest first matters because a stopped back-fill keeps only weeks
    // joined to the history: if the fetch ends after two of these three, weeks 1 and 2 can be
    // kept, while weeks 3 and 2 would both be lost.
    issuesync::newestClosedFirst(order);
    EXPECT_EQ(order[0].from, week(1).from);
    EXPECT_EQ(order[2].from, week(3).from);
    EXPECT_EQ(order[3].kind, Kind::Changed);
    EXPECT_EQ(order[4].kind, Kind::Open);
}

TEST(IssueSyncPlan, ASearchMatchingMoreThanAThousandIsSplitIntoAdjoiningRanges)
{
    const QDateTime now = utc(2025, 3, 12, 10);
    const IssueSearch week{Kind::Closed, utc(2025, 3, 3), utc(2025, 3, 10)};
    // No value means the search is to be run unsplit; the limit itself still fits in one search.
    EXPECT_EQ(issuesync::split(week, 1000, now, issuesync::searchEpoch()), std::nullopt) << "1000 fit";

    // 2500 matches need three parts of at most 1000 if spread evenly. Seven days divided by three
    // is 56 hours, so the parts begin at 00:00 on the 3rd, 08:00 on the 5th and 16:00 on the 7th,
    // and the last keeps the original end.
    const auto parts = issuesync::split(week, 2500, now, issuesync::searchEpoch());
    ASSERT_TRUE(parts.has_value());
    ASSERT_EQ(parts->size(), 3);
    EXPECT_EQ(parts->first().from, week.from);
    EXPECT_EQ(parts->last().to, week.to);
    for (qsizetype i = 1; i < parts->size(); ++i)
        EXPECT_EQ((*parts)[i].from, (*parts)[i - 1].to->addSecs(1)) << "no second left out, none in two parts";
    EXPECT_EQ(parts->at(0).text(base), closed("2025-03-03T00:00:00+00:00..2025-03-05T07:59:59+00:00"));
    EXPECT_EQ(parts->at(1).text(base), closed("2025-03-05T08:00:00+00:00..2025-03-07T15:59:59+00:00"));

    // The changed search runs to now; the open search from the oldest issue, by creation date.
    const IssueSearch changed{Kind::Changed, utc(2025, 3, 12, 8), std::nullopt};
    // The missing upper end is filled with `now`, so the text changes from `>=` to a closed range.
    // Two hours in two parts hand over at 09:00, and the last part includes 10:00 itself.
    const auto changedParts = issuesync::split(changed, 1500, now, issuesync::searchEpoch());
    ASSERT_TRUE(changedParts.has_value());
    EXPECT_EQ(changedParts->size(), 2);
    EXPECT_EQ(changedParts->at(1).text(base),
              base + QStringLiteral(" updated:2025-03-12T09:00:00+00:00..2025-03-12T10:00:00+00:00"));
    const IssueSearch open{Kind::Open, std::nullopt, std::nullopt};
    // An open search has no dates of its own, so the last argument supplies the start. From 10
    // March 00:00 to 12 March 10:00 is 58 hours; two parts of 29 hours hand over at 05:00 on the
    // 11th.
    const auto openParts = issuesync::split(open, 1200, now, utc(2025, 3, 10));
    ASSERT_TRUE(openParts.has_value());
    EXPECT_EQ(openParts->at(0).text(base),
              base + QStringLiteral(" is:open created:2025-03-10T00:00:00+00:00..2025-03-11T04:59:59+00:00"));

    // Read as GitHub reads a range, both ends whole seconds included, every second from the
    // oldest issue to now falls in exactly one part: an issue made in the second where one part
    // hands over to the next is counted once.
    const auto holding = [](const QList<IssueSearch> &searches, const QDateTime &at) {
        return std::count_if(searches.cbegin(), searches.cend(),
                             [&at](const IssueSearch &part) { return *part.from <= at && at <= *part.to; });
    };
    for (const QList<IssueSearch> *searches : {&*parts, &*openParts}) {
        for (const IssueSearch &part : *searches) {
            // Probes each part's first and last second and the seconds just outside them, where a
            // gap or an overlap would show.
            for (const QDateTime &at : {part.from->addSecs(-1), *part.from, *part.to, part.to->addSecs(1)}) {
                // Leaves out the probes that fall before the first part or after the last, which
                // no part should hold.
                if (at >= *searches->first().from && at <= *searches->last().to) {
                    EXPECT_EQ(holding(*searches, at), 1) << at.toString(Qt::ISODate).toStdString();
                }
            }
        }
    }

    // A range too short to split is fetched as it is.
    const IssueSearch minute{Kind::Closed, utc(2025, 3, 3), utc(2025, 3, 3, 0, 1, 30)};
    EXPECT_EQ(issuesync::split(minute, 5000, now, issuesync::searchEpoch()), std::nullopt);
}

// --- The merge -------------------------------------------------------------------------------------

class IssueSyncMerge : public testing::Test
{
protected:
    // Three held issues are open and one is closed. Each test gives them a different fate: I_open
    // comes back, I_gone is returned by no search, and I_closing comes back closed.
    IssueSyncMerge()
    {
        m_history = syncedHistory(m_last, utc(2025, 2, 10));
        for (const IssueRecord &record : {bareIssue(QStringLiteral("I_open"), 1), bareIssue(QStringLiteral("I_gone"), 2),
                                          closedIssue(QStringLiteral("I_closed"), utc(2025, 2, 20)),
                                          bareIssue(QStringLiteral("I_closing"), 4)})
            m_history.issues.insert(record.id, record);
    }

    // Thirty days reach back to 10 February, just where the fixture's coverage starts, so these
    // plans have no closed window: the changed search comes first, and the open search second when
    // it is due.
    issuesync::Plan planAt(const QDateTime &now, bool force = false) const
    {
        issuesync::PlanInput in = input(now, 30);
        in.force = force;
        return issuesync::plan(&m_history, in);
    }

    // Pairs a search with its answer. `complete` set to false stands for a search cut before all
    // its matches were fetched.
    static issuesync::SearchOutcome outcome(const IssueSearch &search, QList<IssueRecord> records, bool complete = true)
    {
        return issuesync::SearchOutcome{search, std::move(records), complete};
    }

    const QDateTime m_last = utc(2025, 3, 12, 10);
    IssueHistory m_history;
};

TEST_F(IssueSyncMerge, ACompleteOpenPassDropsOpenIssuesNoSearchReturned)
{
    // Two hours is past both intervals, so the changed and the open search are both planned and
    // can be told apart by index.
    const QDateTime now = m_last.addSecs(7200);
    const issuesync::Plan plan = planAt(now);
    ASSERT_EQ(plan.searches.size(), 2);
    const IssueRecord nowClosed = closedIssue(QStringLiteral("I_closing"), now.addSecs(-60));
    const IssueHistory merged = issuesync::merge(m_history, acme, plan,
                                                 {outcome(plan.searches[0], {nowClosed}),
                                                  outcome(plan.searches[1], {bareIssue(QStringLiteral("I_open"), 1),
                                                                             bareIssue(QStringLiteral("I_new"), 5)})},
                                                 now);
    // The ids are listed in sorted order, which the comparison relies on. I_closed was not
    // returned either, but an open pass says nothing about closed issues, so it must survive.
    EXPECT_EQ(merged.issues.keys(),
              (QList<QString>{QStringLiteral("I_closed"), QStringLiteral("I_closing"), QStringLiteral("I_new"),
                              QStringLiteral("I_open")}))
        << "the open issue no search returned is gone; the closed one stays";
    EXPECT_EQ(merged.issues.value(QStringLiteral("I_closing")).closedAt, nowClosed.closedAt)
        << "an issue that came back closed replaces its open record";
    EXPECT_EQ(merged.openFetchedAt, now);
    EXPECT_EQ(merged.syncedAt, now);
    EXPECT_EQ(merged.coveredFrom, utc(2025, 2, 10));
}

TEST_F(IssueSyncMerge, AChangedPassAloneRemovesNothing)
{
    const QDateTime now = m_last.addSecs(1200);
    const issuesync::Plan plan = planAt(now);
    ASSERT_EQ(plan.searches.size(), 1);
    // An empty answer to a changed search means nothing changed, not that nothing exists. With no
    // open search in the plan, neither the open issues nor openFetchedAt may be touched.
    const IssueHistory merged = issuesync::merge(m_history, acme, plan, {outcome(plan.searches[0], {})}, now);
    EXPECT_EQ(merged.issues.size(), 4);
    EXPECT_EQ(merged.openFetchedAt, m_last);
    EXPECT_EQ(merged.syncedAt, now);
}

TEST_F(IssueSyncMerge, AnOpenPassCutAtAThousandPrunesNothing)
{
    const QDateTime now = m_last.addSecs(7200);
    const issuesync::Plan plan = planAt(now);
    const IssueHistory merged = issuesync::merge(
        m_history, acme, plan,
        {outcome(plan.searches[0], {}), outcome(plan.searches[1], {bareIssue(QStringLiteral("I_new"), 5)}, false)},
        now);
    EXPECT_TRUE(merged.issues.contains(QStringLiteral("I_gone"))) << "the cut pass may simply not have reached it";
    EXPECT_TRUE(merged.issues.contains(QStringLiteral("I_new")));
    EXPECT_EQ(merged.openFetchedAt, m_last) << "the open issues are still owed a complete pass";

    // An organisation's first sync whose open pass was cut asks again at the next one.
    const issuesync::Plan first = issuesync::plan(nullptr, input(now, 3));
    QList<issuesync::SearchOutcome> outcomes;
    // Only the open pass is marked as cut; the closed windows finish, so whatever is still owed
    // afterwards comes from the open search alone.
    for (const IssueSearch &search : first.searches)
        outcomes.push_back(outcome(search, {}, search.kind != Kind::Open));
    const IssueHistory fresh = issuesync::merge(std::nullopt, acme, first, outcomes, now);
    // There is no earlier open pass to fall back on, so the merge has to set a time old enough
    // that the open search is due one second later. An invalid time would not pass, since secsTo()
    // then returns 0.
    EXPECT_GE(fresh.openFetchedAt.secsTo(now.addSecs(1)), issuesync::openInterval);
    EXPECT_TRUE(issuesync::plan(&fresh, input(now.addSecs(1), 3)).hasOpenSearch());
}

TEST_F(IssueSyncMerge, ACutChangedPassKeepsTheSyncedTimeAndACutWindowTheCoverage)
{
    const QDateTime now = m_last.addSecs(1200);
    const issuesync::Plan plan = planAt(now);
    const IssueHistory merged = issuesync::merge(
        m_history, acme, plan, {outcome(plan.searches[0], {bareIssue(QStringLiteral("I_new"), 5)}, false)}, now);
    EXPECT_EQ(merged.syncedAt, m_last) << "the next changed search reaches back to what this one missed";
    EXPECT_TRUE(merged.issues.contains(QStringLiteral("I_new")));
    // Planned at the same moment as the merge: 1200 seconds have passed since the unmoved
    // syncedAt, so the search is due. Had the merge moved it to now, the plan would be empty.
    EXPECT_EQ(issuesync::plan(&merged, input(now, 30)).searches.size(), 1) << "and it is still due";

    // Reaching further back, the window of 2025-02-03 came back cut: coverage stops at its end.
    issuesync::PlanInput back = input(now, 35);
    back.force = true;
    const issuesync::Plan further = issuesync::plan(&m_history, back);
    ASSERT_EQ(further.searches.first().kind, Kind::Closed);
    // The closed window comes first in the plan and is the only one marked as cut, so it alone
    // decides the coverage compared below.
    QList<issuesync::SearchOutcome> outcomes{outcome(further.searches[0], {}, false)};
    for (qsizetype i = 1; i < further.searches.size(); ++i)
        outcomes.push_back(outcome(further.searches[i], {}));
    EXPECT_EQ(issuesync::merge(m_history, acme, further, outcomes, now).coveredFrom, utc(2025, 2, 10));
    // The same answers, now with the window complete and merged again from the untouched fixture
    // history, extend the coverage to the window's start.
    outcomes[0].complete = true;
    EXPECT_EQ(issuesync::merge(m_history, acme, further, outcomes, now).coveredFrom, utc(2025, 2, 3));
}

// A refresh that brings back only what is held changes nothing the pages read: the held records
// are kept as they are (not copied) and only the sync times move. Anything else is a change: a
// record new or different, an open issue a complete open pass no longer returns, coverage that
// grows. Every case merges to the same history merge() makes.
TEST_F(IssueSyncMerge, AMergeTellsWhetherItChangedWhatThePagesRead)
{
    const QDateTime now = m_last.addSecs(7200);
    const issuesync::Plan plan = planAt(now);
    ASSERT_EQ(plan.searches.size(), 2);
    // Built with the same arguments as the fixture's records, so they compare equal to the held
    // ones and bring no change.
    const IssueRecord open = bareIssue(QStringLiteral("I_open"), 1);
    const IssueRecord gone = bareIssue(QStringLiteral("I_gone"), 2);
    const IssueRecord closing = bareIssue(QStringLiteral("I_closing"), 4);
    IssueRecord renamed = open;
    renamed.title = QStringLiteral("Renamed");
    struct Case
    {
        const char *what;
        QList<IssueRecord> changed;
        QList<IssueRecord> opened;
        bool openComplete;
        bool changes;
    };
    // The cut pass leaves out I_gone and I_closing, but since it prunes nothing there is no
    // change; the last case leaves out I_gone from a complete pass, which removes it. Where a
    // record differs, the open pass still brings the old title, and the merge is expected to count
    // as a change all the same.
    const QList<Case> cases{
        {"every open issue again, nothing new", {}, {open, gone, closing}, true, false},
        {"a changed issue as it is held", {open}, {open, gone, closing}, true, false},
        {"an open pass cut short that returns what is held", {}, {open}, false, false},
        {"a record that differs", {renamed}, {open, gone, closing}, true, true},
        {"a new issue", {bareIssue(QStringLiteral("I_new"), 5)}, {open, gone, closing}, true, true},
        {"an open issue no complete pass returned", {}, {open, closing}, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QList<issuesync::SearchOutcome> outcomes{outcome(plan.searches[0], c.changed),
                                                       outcome(plan.searches[1], c.opened, c.openComplete)};
        const issuesync::Merged merged = issuesync::mergeChanges(m_history, acme, plan, outcomes, now);
        EXPECT_EQ(merged.changed, c.changes);
        const IssueHistory plain = issuesync::merge(m_history, acme, plan, outcomes, now);
        EXPECT_EQ(merged.history.issues, plain.issues);
        EXPECT_EQ(merged.history.syncedAt, plain.syncedAt);
        EXPECT_EQ(merged.history.openFetchedAt, plain.openFetchedAt);
        EXPECT_EQ(merged.history.coveredFrom, plain.coveredFrom);
        if (!c.changes) {
            // Qt containers share their data until one of them is written to. Storing even an
            // equal record would detach the map, so equal contents are not enough to pass here.
            EXPECT_TRUE(merged.history.issues.isSharedWith(m_history.issues)) << "the held records, not a copy";
        }
    }

    // Reaching further back covers more: a change, though no record came back.
    issuesync::PlanInput back = input(now, 45);
    back.force = true;
    const issuesync::Plan further = issuesync::plan(&m_history, back);
    QList<issuesync::SearchOutcome> outcomes;
    // The open search returns all three held open issues, so nothing is pruned and the wider
    // coverage is the only thing left that can count as a change.
    for (const IssueSearch &search : further.searches)
        outcomes.push_back(outcome(search, search.kind == Kind::Open ? QList<IssueRecord>{open, gone, closing}
                                                                     : QList<IssueRecord>{}));
    const issuesync::Merged wider = issuesync::mergeChanges(m_history, acme, further, outcomes, now);
    EXPECT_TRUE(wider.changed);
    EXPECT_LT(wider.history.coveredFrom, m_history.coveredFrom);
    // An organisation's first merge is always a change.
    EXPECT_TRUE(issuesync::mergeChanges(std::nullopt, acme, plan, {}, now).changed);
}

TEST_F(IssueSyncMerge, TheRecordMergedLastWinsAndFewerDaysKeepTheCoverage)
{
    const QDateTime now = m_last.addSecs(7200);
    // Three days back lies well inside the coverage, so no closed window is planned, and the merge
    // must not move coveredFrom forward to the shorter period's start.
    issuesync::PlanInput in = input(now, 3);
    in.force = true;
    const issuesync::Plan plan = issuesync::plan(&m_history, in);
    ASSERT_EQ(plan.searches.size(), 2) << "no closed window: the period is covered";
    IssueRecord first = bareIssue(QStringLiteral("I_open"), 1);
    first.title = QStringLiteral("first");
    IssueRecord last = first;
    last.title = QStringLiteral("last");
    // The open search finished first, the changed one last.
    const IssueHistory merged = issuesync::merge(
        m_history, acme, plan, {outcome(plan.searches[1], {first}), outcome(plan.searches[0], {last})}, now);
    EXPECT_EQ(merged.issues.value(QStringLiteral("I_open")).title, QStringLiteral("last"));
    EXPECT_EQ(merged.coveredFrom, utc(2025, 2, 10));
}

} // namespace
