// The balance of work across investment categories: which issues count, the period buckets, the
// in-progress and backlog shares at a range's end, the scopes' lists and the drill-downs; and the
// date ranges of the presets.
#include "investments/InvestmentBalance.h"

#include "investments/InvestmentSettings.h"
#include "issues/IssueWorkflow.h"
#include "org/OrgConfig.h"
#include "org/OrgRecords.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

const QTimeZone utc = QTimeZone::utc();
// Built from the zone above, so it must stay below it: globals in one source file are initialised
// in the order they are written.
const IsoCalendar calendar{utc};

// Month and day come first and the year last, because nearly all dates here fall in 2025: at(3, 1)
// is midnight UTC on 1 March 2025.
QDateTime at(int month, int day, int hour = 0, int minute = 0, int second = 0, int year = 2025)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), utc);
}

// Makes an open issue that has existed since 1 January 2025, before the March range most tests
// use. A test that needs a later creation has to overwrite the date.
IssueRecord issue(const QString &id, QStringList labels = {}, QString repo = QStringLiteral("acme/api"))
{
    IssueRecord record;
    record.id = id;
    // Takes the digits after the first character, so "I3" becomes 3. Ids must keep that one-letter
    // form, or the number is 0.
    record.number = id.mid(1).toInt();
    record.title = id;
    record.repo = std::move(repo);
    record.labels = std::move(labels);
    record.createdAt = at(1, 1);
    return record;
}

// Takes and returns the record by value so that the helpers can be nested, as in
// completed(inProgressSince(issue(...))). Passing "NOT_PLANNED" makes an issue that is closed but
// doesn't count as completed work.
IssueRecord completed(IssueRecord record, const QDateTime &when, const char *reason = "COMPLETED")
{
    record.closedAt = when;
    record.stateReason = QString::fromLatin1(reason);
    return record;
}

// Records the move on the board, not a flag: whether the issue is in progress at some date is
// worked out from this change and the closing date.
IssueRecord inProgressSince(IssueRecord record, const QDateTime &when)
{
    record.statusChanges.append(IssueStatusChange{when, QStringLiteral("In Progress"), 1, std::nullopt});
    return record;
}

IssueHistory historyOf(std::initializer_list<IssueRecord> records)
{
    IssueHistory history;
    history.orgLogin = QStringLiteral("acme");
    for (const IssueRecord &record : records)
        history.issues.insert(record.id, record);
    return history;
}

// Keeps the list's order, so comparisons through it check the order of issues as well as their
// presence.
QStringList ids(const QList<IssueRecord> &issues)
{
    QStringList out;
    for (const IssueRecord &issue : issues)
        out.append(issue.id);
    return out;
}

// The starter categories are in force: "bug" keeps the lights on, "feature" is a new thing.
const InvestmentBalance::Range march{at(3, 1), at(4, 1)};

// With the defaults the present is 1 June, two months after the range ends, so in-progress and
// backlog are judged as of 1 April. A test about the current state must pass a range that reaches
// its own present moment.
InvestmentBalance balanceOf(const IssueHistory &history, const OrgConfig &settings = {}, const Team *team = nullptr,
                            InvestmentBalance::Range range = march, Granularity period = Granularity::Month,
                            QDateTime now = at(6, 1))
{
    // Buckets start in the calendar's zone; the tests run in UTC.
    Q_UNUSED(calendar);
    return InvestmentBalance::compute(history, settings, team, range, period, now);
}

// The question mark makes an unknown key fail a name comparison visibly instead of passing as an
// empty name.
QString nameOfKey(const InvestmentBalance &balance, const InvestmentBalance::Key &key)
{
    for (const InvestmentBalance::Category &category : balance.categories)
        if (category.key == key)
            return category.name;
    return QStringLiteral("?");
}

//! Category name → issue ids, for the shares that hold any.
QMap<QString, QStringList> byName(const QList<InvestmentBalance::Share> &shares)
{
    // Empty shares are skipped, so expected maps name just the categories that hold issues. Shares
    // are keyed by name here, so two categories with one name would hide each other.
    QMap<QString, QStringList> out;
    for (const InvestmentBalance::Share &share : shares)
        if (!share.issues.isEmpty())
            out.insert(share.name, ids(share.issues));
    return out;
}

TEST(InvestmentBalanceTest, WithoutAConfigurationTheStarterCategoriesThenUncategorisedStand)
{
    const InvestmentBalance balance = balanceOf(historyOf({}));
    QStringList names;
    for (const InvestmentBalance::Category &category : balance.categories)
        names.append(category.name);
    EXPECT_EQ(names, (QStringList{"New things", "Improving things", "Keeping the lights on", "Productivity", "Uncategorised"}));
    // The uncategorised entry comes last and has no slot. Tests below rely on that position when
    // they look at the last share.
    EXPECT_EQ(balance.categories.last().slot, std::nullopt);
    EXPECT_TRUE(balance.categories.last().key.isUncategorised());
    // Shares exist even when they hold nothing: four starter categories plus the uncategorised one
    // make 5. Asserting the size stops the test before later checks build on a wrong list.
    ASSERT_EQ(balance.inProgress.size(), 5);
    ASSERT_EQ(balance.backlog.size(), 5);
    EXPECT_TRUE(balance.placements.isEmpty());
    // The single month of the range gets its bucket although no issue was closed in it.
    EXPECT_EQ(balance.buckets.size(), 1);
    EXPECT_TRUE(balance.buckets.first().completed.isEmpty());
}

TEST(InvestmentBalanceTest, CompletedWorkFallsInTheBucketOfItsClosingWithBothEndsOfTheRangeIncluded)
{
    const IssueHistory history = historyOf({
        completed(issue(QStringLiteral("I1"), {"bug"}), at(3, 1)),               // at the start
        completed(issue(QStringLiteral("I2"), {"feature"}), at(4, 1)),           // at the end
        completed(issue(QStringLiteral("I3"), {"bug"}), at(2, 28, 23, 59, 59)),  // a second before
        completed(issue(QStringLiteral("I4"), {"bug"}), at(3, 20), "NOT_PLANNED"),
        completed(issue(QStringLiteral("I5")), at(3, 12)),
    });
    const InvestmentBalance balance = balanceOf(history, {}, nullptr, march, Granularity::Week);
    // Weeks from the Monday holding 1 March 2025 (a Saturday) to the one holding 31 March.
    ASSERT_FALSE(balance.buckets.isEmpty());
    // The first week starts before the range does. I3, closed on 28 February, falls inside that
    // week's dates and is still left out, so the range is checked apart from the buckets.
    EXPECT_EQ(balance.buckets.first().start, at(2, 24));
    // 1 April 2025 is a Tuesday, so the range's end needs the week of 31 March. Without that
    // bucket I2, closed exactly at the end, would have nowhere to go.
    EXPECT_EQ(balance.buckets.last().start, at(3, 31));
    // Each bucket must end where the next begins; a gap would lose issues and an overlap would
    // count them twice.
    for (qsizetype i = 1; i < balance.buckets.size(); ++i)
        EXPECT_EQ(balance.buckets[i - 1].end, balance.buckets[i].start);

    // Without a date the shares add up all buckets. I4 is missing because it was closed as not
    // planned, I3 because it was closed a second too early.
    EXPECT_EQ(byName(balance.completedShares()),
              (QMap<QString, QStringList>{{"Keeping the lights on", {"I1"}}, {"New things", {"I2"}}, {"Uncategorised", {"I5"}}}));
    // A bucket is picked by its own start, 24 February, not by the range's start inside it.
    EXPECT_EQ(byName(balance.completedShares(at(2, 24))), (QMap<QString, QStringList>{{"Keeping the lights on", {"I1"}}}));
    EXPECT_EQ(byName(balance.completedShares(at(3, 31))), (QMap<QString, QStringList>{{"New things", {"I2"}}}));
    // A date that is no bucket's start: one empty share per category.
    const QList<InvestmentBalance::Share> none = balance.completedShares(at(3, 2));
    EXPECT_EQ(none.size(), 5);
    EXPECT_TRUE(byName(none).isEmpty());
    // Every issue that passed the filters is placed, whatever its state.
    EXPECT_EQ(balance.placements.size(), 5);
    // No source means that nothing placed the issue, which is how an uncategorised one differs
    // from one placed by its own label.
    EXPECT_EQ(balance.placements.value(QStringLiteral("I5")).source, std::nullopt);
    EXPECT_EQ(balance.placements.value(QStringLiteral("I1")).source, InvestmentSource::Issue);
    EXPECT_EQ(nameOfKey(balance, balance.placements.value(QStringLiteral("I1")).key), QStringLiteral("Keeping the lights on"));
}

TEST(InvestmentBalanceTest, ARangeFromABoundaryToItselfHasNoBuckets)
{
    // The issue closes at the very instant that is both start and end. Although both ends count as
    // inside, it isn't listed, because completed work is collected in buckets and there are none.
    const InvestmentBalance balance = balanceOf(historyOf({completed(issue(QStringLiteral("I1"), {"bug"}), at(3, 1))}), {}, nullptr,
                                                {at(3, 1), at(3, 1)});
    EXPECT_TRUE(balance.buckets.isEmpty());
    EXPECT_EQ(balance.completedShares().size(), 5);
    EXPECT_TRUE(byName(balance.completedShares()).isEmpty());
}

TEST(InvestmentBalanceTest, TeamsAndRepositoryFiltersDecideWhatCounts)
{
    IssueRecord ana = completed(issue(QStringLiteral("I1"), {"bug"}), at(3, 5));
    ana.assignees = {QStringLiteral("ana")};
    IssueRecord bo = completed(issue(QStringLiteral("I2"), {"bug"}), at(3, 5));
    bo.assignees = {QStringLiteral("bo")};
    // Nobody is assigned, so this issue counts for the organisation but for no team.
    const IssueRecord nobody = completed(issue(QStringLiteral("I3"), {"bug"}), at(3, 5));
    const IssueRecord legacy = completed(issue(QStringLiteral("I4"), {"bug"}, QStringLiteral("acme/legacy")), at(3, 5));
    const IssueHistory history = historyOf({ana, bo, nobody, legacy});
    Team team;
    team.members = {QStringLiteral("ana")};

    // The optional focus has two different empty forms: no value means that no focus is set and
    // all repositories count, while an empty set means that none does.
    struct Case
    {
        const char *name;
        NameSet excluded;
        std::optional<NameSet> focus;
        bool withTeam;
        QStringList counted;
    };
    const Case cases[] = {
        {"everything", {}, std::nullopt, false, {"I1", "I2", "I3", "I4"}},
        {"team", {}, std::nullopt, true, {"I1"}},
        {"excluded", NameSet{QStringLiteral("acme/legacy")}, std::nullopt, false, {"I1", "I2", "I3"}},
        {"focus", {}, NameSet{QStringLiteral("acme/legacy")}, false, {"I4"}},
        {"empty focus", {}, NameSet{}, false, {}},
    };
    for (const Case &c : cases) {
        OrgConfig settings;
        settings.excludedRepos = c.excluded;
        settings.focusRepos = c.focus;
        // A null team stands for the whole organisation.
        const InvestmentBalance balance = balanceOf(history, settings, c.withTeam ? &team : nullptr);
        QStringList placed = balance.placements.keys();
        // Sorted before comparing, so the test doesn't depend on the order in which the placements
        // hand out their keys.
        placed.sort();
        EXPECT_EQ(placed, c.counted) << c.name;
        // With the empty focus the category is absent from the map, and value() then gives an
        // empty list, which is what that case expects.
        QStringList completedIds = byName(balance.completedShares()).value(QStringLiteral("Keeping the lights on"));
        completedIds.sort();
        // Placements and completed work must give the same ids: a filtered issue is dropped from
        // both, not just hidden in the shares.
        EXPECT_EQ(completedIds, c.counted) << c.name;
    }
}

TEST(InvestmentBalanceTest, InProgressAndBacklogAreTakenAtTheRangesEnd)
{
    // Now: in progress by the board, an open bug, and one closed later.
    const IssueRecord working = inProgressSince(issue(QStringLiteral("I1"), {"feature"}), at(2, 1));
    const IssueRecord waiting = issue(QStringLiteral("I2"), {"bug"});
    // Closed on 1 May, so it was still open on 1 April and belongs to that date's backlog,
    // although it was later dropped as not planned.
    const IssueRecord closedLater = completed(issue(QStringLiteral("I3"), {"bug"}), at(5, 1), "NOT_PLANNED");
    IssueRecord createdLater = issue(QStringLiteral("I4"), {"bug"});
    // Overrides the helper's 1 January: on 1 April this issue didn't exist yet, so it may appear
    // in the later balance alone.
    createdLater.createdAt = at(4, 15);
    // Worked on through March and done in April.
    IssueRecord doneLater = completed(inProgressSince(issue(QStringLiteral("I5"), {"bug"}), at(3, 10)), at(4, 10));
    const IssueHistory history = historyOf({working, waiting, closedLater, createdLater, doneLater});

    // A range in the past: as of 1 April.
    const InvestmentBalance past = balanceOf(history);
    // I5 was started on 10 March and closed on 10 April, so on 1 April it was in progress,
    // whatever its state is today.
    EXPECT_EQ(byName(past.inProgress),
              (QMap<QString, QStringList>{{"New things", {"I1"}}, {"Keeping the lights on", {"I5"}}}));
    // I4 is absent because it was created on 15 April, after the range's end.
    EXPECT_EQ(byName(past.backlog), (QMap<QString, QStringList>{{"Keeping the lights on", {"I2", "I3"}}}));

    // A range that reaches now: the clocks as they run now.
    const InvestmentBalance current = balanceOf(history, {}, nullptr, {at(5, 1), at(6, 1)}, Granularity::Month, at(6, 1));
    // By 1 June I5 is closed and gone from here, while I1, started on 1 February and never closed,
    // remains.
    EXPECT_EQ(byName(current.inProgress), (QMap<QString, QStringList>{{"New things", {"I1"}}}));
    // I3 has left since it was closed on 1 May, and I4 has joined.
    EXPECT_EQ(byName(current.backlog), (QMap<QString, QStringList>{{"Keeping the lights on", {"I2", "I4"}}}));

    // An issue stands in one share of the two at most.
    for (const InvestmentBalance &balance : {past, current})
        for (qsizetype i = 0; i < balance.inProgress.size(); ++i)
            for (const IssueRecord &record : balance.inProgress[i].issues)
                EXPECT_FALSE(ids(balance.backlog[i].issues).contains(record.id)) << record.id.toStdString();
}

TEST(InvestmentBalanceTest, TheScopesListsAndAllListsEachIssueOnce)
{
    // Completed in March while... also counted in progress now (reopened clocks aside, a record
    // closed in the range with a running status history).
    IssueRecord both = completed(issue(QStringLiteral("I1"), {"bug"}), at(3, 10));
    const IssueRecord open = issue(QStringLiteral("I2"), {"bug"});
    const IssueRecord working = inProgressSince(issue(QStringLiteral("I3"), {"bug"}), at(3, 1));
    const IssueHistory history = historyOf({both, open, working});
    // Not const, because the test edits a list below. The present moment, 31 March, lies before
    // the range's end, so the current state is used.
    InvestmentBalance balance = balanceOf(history, {}, nullptr, march, Granularity::Month, at(3, 31));
    // Put the completed issue among the in-progress ones as well, as a record can be in both lists.
    const qsizetype lights = 2;
    // Checks that index 2 is the intended category before the list there is changed and compared.
    ASSERT_EQ(balance.inProgress[lights].name, QStringLiteral("Keeping the lights on"));
    // shares() and drillIssues() read these lists when called, so the edit shows in both. It puts
    // I1 in the completed and the in-progress list at once, the overlap that the All scope has to
    // remove.
    balance.inProgress[lights].issues.prepend(both);

    struct Case
    {
        InvestmentBalance::Scope scope;
        std::optional<QDateTime> bucket;
        QStringList lights;
    };
    // In-progress and backlog are states at the range's end, so a bucket date doesn't narrow them:
    // the backlog gives I2 even for 1 February. All without a bucket joins completed, in-progress
    // and backlog in that order and keeps the first of any repeat: I1, then I3, then I2. All with
    // a bucket shows completed work alone, hence nothing for 1 February, which starts no bucket.
    const Case cases[] = {
        {InvestmentBalance::Scope::Completed, std::nullopt, {"I1"}},
        {InvestmentBalance::Scope::Completed, at(3, 1), {"I1"}},
        {InvestmentBalance::Scope::InProgress, std::nullopt, {"I1", "I3"}},
        {InvestmentBalance::Scope::InProgress, at(3, 1), {"I1", "I3"}},
        {InvestmentBalance::Scope::Backlog, at(2, 1), {"I2"}},
        {InvestmentBalance::Scope::All, std::nullopt, {"I1", "I3", "I2"}},
        {InvestmentBalance::Scope::All, at(3, 1), {"I1"}},
        {InvestmentBalance::Scope::All, at(2, 1), {}},
    };
    for (const Case &c : cases) {
        const QList<InvestmentBalance::Share> shares = balance.shares(c.scope, c.bucket);
        ASSERT_EQ(shares.size(), 5);
        EXPECT_EQ(ids(shares[lights].issues), c.lights) << investmentscope::text(c.scope).toStdString();
        EXPECT_TRUE(shares.last().key.isUncategorised());
        // Drills give the same list, whatever their title.
        const InvestmentBalance::Drill drill{shares[lights].key, c.scope, march, Granularity::Month, c.bucket, QStringLiteral("t")};
        EXPECT_EQ(ids(balance.drillIssues(drill)), c.lights);
    }
    // A drill may outlive its category, for example after the category is deleted. An unknown key
    // must give an empty list, not the uncategorised issues.
    const InvestmentBalance::Drill gone{InvestmentBalance::Key::of(QUuid::createUuid()), InvestmentBalance::Scope::All, march,
                                        Granularity::Month, std::nullopt, {}};
    EXPECT_TRUE(balance.drillIssues(gone).isEmpty());
}

TEST(InvestmentBalanceTest, ParentsPlaceTheirSubIssuesAndHandMadeChoicesComeFirst)
{
    InvestmentConfig config = InvestmentConfig::defaultConfig();
    // The fourth starter category. Its id is read from this very configuration, as the manual
    // choice refers to a category by id and must match one in the configuration that is stored in
    // the settings below.
    const QUuid productivity = config.categories.at(3).id;
    config.manual.insert(QStringLiteral("I3"), productivity);
    IssueRecord child = completed(issue(QStringLiteral("I2")), at(3, 3));
    child.parentID = QStringLiteral("I1");
    // Names a parent that the history doesn't hold. It must end up uncategorised without
    // disturbing the others.
    IssueRecord orphan = completed(issue(QStringLiteral("I4")), at(3, 3));
    orphan.parentID = QStringLiteral("missing");
    // I1 is open and so isn't completed work itself, yet its "feature" label still places its
    // closed child I2 under "New things".
    const IssueHistory history = historyOf({issue(QStringLiteral("I1"), {"feature"}), child,
                                            completed(issue(QStringLiteral("I3"), {"bug"}), at(3, 4)), orphan});
    OrgConfig settings;
    settings.set(InvestmentSettings{config});
    const InvestmentBalance balance = balanceOf(history, settings);
    // I3 carries "bug" but stands under "Productivity", because the manual choice is consulted
    // before labels.
    EXPECT_EQ(byName(balance.completedShares()),
              (QMap<QString, QStringList>{{"New things", {"I2"}}, {"Productivity", {"I3"}}, {"Uncategorised", {"I4"}}}));
    // The source tells how a category was found: I2 has no label of its own and got it from I1.
    EXPECT_EQ(balance.placements.value(QStringLiteral("I2")).source, InvestmentSource::Parent);
    EXPECT_EQ(balance.placements.value(QStringLiteral("I3")).source, InvestmentSource::Manual);
    // A drill on the uncategorised key lists them.
    EXPECT_EQ(ids(balance.drillIssues({InvestmentBalance::Key::uncategorised(), InvestmentBalance::Scope::Completed, march,
                                       Granularity::Month, std::nullopt, {}})),
              QStringList{"I4"});
}

TEST(InvestmentRangeTest, PresetsAndTheirTexts)
{
    // Each preset's text must lead back to the same preset, which also requires that no two share
    // a text.
    for (const InvestmentRange range : investmentrange::all)
        EXPECT_EQ(investmentrange::fromText(investmentrange::text(range)), range);
    // A text that matches no preset gives no value, not a default, so the caller can tell the
    // difference.
    EXPECT_EQ(investmentrange::fromText(QStringLiteral("last 30 days")), std::nullopt);
    EXPECT_EQ(investmentrange::text(InvestmentRange::AllTime), QStringLiteral("All time"));
}

TEST(InvestmentRangeTest, EachPresetsInterval)
{
    // The last three members have defaults, so just the all-time and custom cases need to fill
    // them in.
    struct Case
    {
        const char *name;
        InvestmentRange range;
        QDateTime now;
        QDateTime start;
        QDateTime end;
        std::optional<QDateTime> oldest = std::nullopt;
        QDate from = {};
        QDate to = {};
    };
    const QDateTime may20 = at(5, 20, 10, 15, 42);
    // The same moment without its 42 seconds: ranges that run up to the present end on a whole
    // minute.
    const QDateTime may20Minute = at(5, 20, 10, 15);
    // Days are counted back on the calendar, so 30 days before 31 March is 1 March. All time
    // starts at midnight of the oldest issue's day, or a year back without issues, and an oldest
    // date in the future is pulled back to the end. Custom dates are put in order and include
    // their last day: 12 and 10 March become 10 March to midnight on the 13th. An end beyond the
    // present is cut to it, but not below the start, so a custom range in the future is empty.
    const Case cases[] = {
        {"last 30 in whole minutes", InvestmentRange::Last30, may20, at(4, 20, 10, 15), may20Minute},
        {"last 30 from the end of March", InvestmentRange::Last30, at(3, 31, 10, 15), at(3, 1, 10, 15), at(3, 31, 10, 15)},
        {"last 90", InvestmentRange::Last90, may20, at(2, 19, 10, 15), may20Minute},
        {"this quarter", InvestmentRange::ThisQuarter, may20, at(4, 1), may20Minute},
        {"last quarter", InvestmentRange::LastQuarter, may20, at(1, 1), at(4, 1)},
        {"last quarter across a year", InvestmentRange::LastQuarter, at(1, 2, 9, 0, 0, 2027), at(10, 1, 0, 0, 0, 2026),
         at(1, 1, 0, 0, 0, 2027)},
        {"this year", InvestmentRange::ThisYear, may20, at(1, 1), may20Minute},
        {"all time without issues", InvestmentRange::AllTime, may20, at(5, 20, 0, 0, 0, 2024), may20Minute},
        {"all time from the oldest issue", InvestmentRange::AllTime, may20, at(2, 3), may20Minute, at(2, 3, 17)},
        {"all time from the future", InvestmentRange::AllTime, may20, may20Minute, may20Minute, at(7, 1)},
        {"custom reversed", InvestmentRange::Custom, may20, at(3, 10), at(3, 13), std::nullopt, QDate(2025, 3, 12),
         QDate(2025, 3, 10)},
        {"custom to today", InvestmentRange::Custom, may20, at(5, 1), may20Minute, std::nullopt, QDate(2025, 5, 1),
         QDate(2025, 5, 20)},
        {"custom in the future", InvestmentRange::Custom, may20, at(6, 1), at(6, 1), std::nullopt, QDate(2025, 6, 1),
         QDate(2025, 6, 3)},
    };
    for (const Case &c : cases) {
        const InvestmentBalance::Range range = investmentrange::interval(c.range, c.from, c.to, c.oldest, c.now, calendar);
        EXPECT_EQ(range.start, c.start) << c.name;
        EXPECT_EQ(range.end, c.end) << c.name;
    }
}

TEST(InvestmentRangeTest, ThirtyDaysAcrossAClockChangeAreCalendarDays)
{
    const IsoCalendar london{QTimeZone(QByteArrayLiteral("Europe/London"))};
    // 10:15 in London on 20 April 2025 (summer time) is 09:15 UTC; thirty days before is 21 March,
    // 10:15 winter time, 10:15 UTC: 30 days and one hour of UTC time earlier.
    const QDateTime now(QDate(2025, 4, 20), QTime(9, 15), utc);
    // The moment is passed in UTC while the calendar carries London's zone, so the day arithmetic
    // must follow the calendar and not the zone of the time it is given.
    const InvestmentBalance::Range range = investmentrange::interval(InvestmentRange::Last30, {}, {}, std::nullopt, now, london);
    // Subtracting 30 times 24 hours would give 09:15 UTC and fail here. Keeping the local clock
    // time of 10:15 gives 10:15 UTC, as London is on winter time on 21 March.
    EXPECT_EQ(range.start, QDateTime(QDate(2025, 3, 21), QTime(10, 15), utc));
}

} // namespace

namespace {

TEST(InvestmentListsTest, PeriodLabels)
{
    const QDateTime now = at(3, 12, 10);
    // The C locale keeps month names in English on any machine.
    const QLocale c = QLocale::c();
    struct Case
    {
        Granularity period;
        QDateTime start;
        QDateTime end;
        const char *text;
    };
    // The present is 12 March at 10:00. "so far" is added when a period ends after that, as the
    // week to 17 March and the quarter to 1 April do. The day case ends exactly at the present and
    // gets no such addition, so an equal end counts as finished.
    const Case cases[] = {
        {Granularity::Week, at(3, 3), at(3, 10), "the week of 3 Mar"},
        {Granularity::Week, at(3, 10), at(3, 17), "the week of 10 Mar so far"},
        {Granularity::Day, at(3, 11), now, "11 Mar 2025"},
        {Granularity::Month, at(2, 1), at(3, 1), "February 2025"},
        {Granularity::Quarter, at(1, 1), at(4, 1), "Q1 2025 so far"},
        {Granularity::Year, at(1, 1, 0, 0, 0, 2024), at(1, 1), "2024"},
    };
    // The bucket's issue list is left empty, as the label depends on its dates and not on its
    // content.
    for (const Case &x : cases)
        EXPECT_EQ(investmentlists::periodLabel({x.start, x.end, {}}, x.period, now, c, utc), QString::fromLatin1(x.text));
}

TEST(InvestmentListsTest, OrderAndTallies)
{
    // Chosen to collide: two repositories with the same last part, one without an owner, one with
    // a trailing slash, and two labels that differ in case.
    const QList<IssueRecord> issues{issue(QStringLiteral("I1"), {"bug", "Bug"}, QStringLiteral("acme/api")),
                                    completed(issue(QStringLiteral("I2"), {"bug"}, QStringLiteral("other/api")), at(3, 1)),
                                    issue(QStringLiteral("I3"), {}, QStringLiteral("plain")),
                                    completed(issue(QStringLiteral("I4"), {"docs"}, QStringLiteral("acme/web/")), at(3, 5))};
    // Open issues come first, then closed ones from the latest closing back: I4 of 5 March stands
    // before I2 of 1 March.
    EXPECT_EQ(ids(investmentlists::ordered(issues)), (QStringList{"I1", "I3", "I4", "I2"}));
    // Repositories are grouped by the last part of their path, so acme/api and other/api add up to
    // 2, and the trailing slash of "acme/web/" doesn't produce an empty name. Larger counts come
    // first; equal ones follow by name.
    EXPECT_EQ(investmentlists::byRepository(issues),
              (QList<investmentlists::Tally>{{QStringLiteral("api"), 2}, {QStringLiteral("plain"), 1}, {QStringLiteral("web"), 1}}));
    // Labels are compared with their case: I1 adds one to "bug" and one to "Bug", and I2 brings
    // "bug" to 2. I3 has no labels and adds nothing, so these counts needn't sum to the number of
    // issues.
    EXPECT_EQ(investmentlists::byLabel(issues),
              (QList<investmentlists::Tally>{{QStringLiteral("bug"), 2}, {QStringLiteral("Bug"), 1}, {QStringLiteral("docs"), 1}}));
}

} // namespace
