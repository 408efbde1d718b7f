/*
 * Builds small issue histories and field notes in memory, runs them through prioritisationFigures
 * at a fixed moment, and checks the counts, shipped lists and labels that come back. The record
 * builders nest: a plain issue is made first, then closed, labelled or put on the board, and
 * figures() packs the result into PrioritisationInputs with a UTC zone and a British locale.
 * Builders and inputs share one board number and one date field name, which must agree for a field
 * value to be found. The figures point into the issue list they were given, so that list has to
 * outlive them. A last test gives hand-filled figures to overviewTiles and checks texts and
 * colours.
 */
#include "fieldnotes/PrioritisationFigures.h"

#include "dates/WorkWeek.h"
#include "investments/InvestmentConfig.h"
#include "issues/IssueWorkflow.h"
#include "org/OrgConfig.h"

#include <gtest/gtest.h>

#include <list>

namespace {

using namespace fieldnotes;

const QTimeZone utc = QTimeZone::utc();
// Written into a record by onBoard and into the inputs by figures(). If the two differed, the
// status and date cases would have nothing to match.
constexpr qint64 board = 1;
const QString committed = QStringLiteral("Committed");

// The year is fixed at 2026 because the expected weekdays rest on it: 27 February is a Friday, 1
// March a Sunday and 3 March a Tuesday.
QDateTime at(int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), utc);
}

// 2 March 2026 is a Monday.
const QDateTime tuesdayMorning = at(3, 3, 9);
const QDateTime mondayMorning = at(3, 2, 9);

// The number is the id without its first character, so "I7" gives 7. No closing date is set, which
// leaves the issue open until closed() gives it one.
IssueRecord issue(const QString &id, const QString &repo = QStringLiteral("acme/web"))
{
    IssueRecord record;
    record.id = id;
    record.number = id.mid(1).toLongLong();
    record.title = id;
    record.repo = repo;
    record.createdAt = at(1, 1);
    return record;
}

// Sets the two values a shipped issue is judged by, when it closed and why. The default reason
// counts as shipped; the tests pass another to have an issue left out.
IssueRecord closed(const QString &id, const QDateTime &when, const QString &reason = QStringLiteral("COMPLETED"))
{
    IssueRecord record = issue(id);
    record.closedAt = when;
    record.stateReason = reason;
    return record;
}

// Takes the record by value and replaces its labels and type outright, so labels set earlier are
// lost and leaving out the type clears it.
IssueRecord withLabels(IssueRecord record, QStringList labels, std::optional<QString> type = std::nullopt)
{
    record.labels = std::move(labels);
    record.issueType = std::move(type);
    return record;
}

// An issue may be on the board and still have no Status: one board entry is appended whatever the
// values hold, and a caller may leave Status out of them.
IssueRecord onBoard(IssueRecord record, IssueFieldValues values)
{
    record.projectFields.append({board, QStringLiteral("Board"), std::move(values)});
    return record;
}

PrioritisationFigures figures(QList<IssueRecord> issues, const QDateTime &now, const OrgConfig &config = {},
                              QSet<QString> hidden = {}, QList<FieldNote> notes = {})
{
    // The figures point into the issues: keep each call's alive for the test.
    static std::list<QList<IssueRecord>> kept;
    // A std::list never moves the elements it already holds, so adding this call's issues leaves
    // the lists of earlier calls, and the pointers taken into them, where they were.
    kept.push_back(std::move(issues));
    PrioritisationInputs inputs;
    for (const IssueRecord &record : std::as_const(kept.back()))
        inputs.issues.append(&record);
    // A defaulted config is a temporary that lives until the caller's full expression ends, which
    // is long enough for this call. It isn't kept for the test as the issues are.
    inputs.config = &config;
    inputs.hiddenKeys = std::move(hidden);
    inputs.notes = std::move(notes);
    inputs.board = board;
    inputs.dateField = committed;
    inputs.now = now;
    inputs.zone = utc;
    // Fixed so that a date text such as "2 March" comes out the same whatever locale the machine
    // runs in.
    inputs.locale = QLocale(QLocale::English, QLocale::UnitedKingdom);
    return prioritisationFigures(inputs);
}

QStringList ids(const QList<Shipped> &shipped)
{
    QStringList out;
    for (const Shipped &one : shipped)
        out.append(one.record.id);
    return out;
}

// The moment asked about and what the figures should say then. The two id lists are in the
// expected order, latest closing first, and the name becomes part of the test's name.
struct DayCase
{
    const char *name;
    QDateTime now;
    QString dayLabel;
    QString dateText;
    QStringList earlier;
    QStringList today;
    QString todayTitle;
};

class ShippedDays : public ::testing::TestWithParam<DayCase>
{
};

// The history stays the same for all cases and just "now" moves. I7, closed as not planned, and
// I8, whose reason is written in lower case, appear in no expected list: the reason has to match
// exactly, case included.
TEST_P(ShippedDays, SplitsThePreviousWorkingDayFromToday)
{
    const QList<IssueRecord> issues = {
        closed(QStringLiteral("I1"), at(2, 27, 15)),           // Friday
        closed(QStringLiteral("I2"), at(3, 1, 11)),            // Sunday
        closed(QStringLiteral("I3"), at(3, 2, 0)),             // Monday, midnight
        closed(QStringLiteral("I4"), at(3, 2, 16)),            // Monday afternoon
        closed(QStringLiteral("I5"), at(3, 3, 0)),             // Tuesday, midnight
        closed(QStringLiteral("I6"), at(3, 3, 8)),             // Tuesday morning
        closed(QStringLiteral("I7"), at(3, 2, 17), QStringLiteral("NOT_PLANNED")),
        closed(QStringLiteral("I8"), at(3, 2, 17), QStringLiteral("completed")),
        closed(QStringLiteral("I9"), at(3, 1, 23, 59).addMSecs(59'999)), // Sunday's last moment
    };
    // Seen from Tuesday, the earlier part runs from Monday 0:00 up to Tuesday 0:00. I3, at
    // Monday's midnight, is in; I5, at Tuesday's midnight, already belongs to today; I9, one
    // millisecond before Monday, is in neither.
    const DayCase &c = GetParam();
    const PrioritisationFigures f = figures(issues, c.now);
    EXPECT_EQ(f.dayLabel, c.dayLabel);
    EXPECT_EQ(f.earlierDateText, c.dateText);
    EXPECT_EQ(ids(f.earlierShipped), c.earlier);
    EXPECT_EQ(ids(f.todayShipped), c.today);
    EXPECT_EQ(f.shippedCount, c.earlier.size() + c.today.size());
    EXPECT_EQ(f.todayTitle, c.todayTitle);
}

// On Monday the previous working day is Friday, so Friday's I1 and the weekend's I2 and I9 share
// the earlier list. Today's list has no upper end at "now": I4 to I6 close after Monday 9:00 and
// are still expected in it. The title turns exactly at 12:00, as 11:59 still gives "This morning".
INSTANTIATE_TEST_SUITE_P(
    Cases, ShippedDays,
    ::testing::Values(
        DayCase{"tuesday", tuesdayMorning, QStringLiteral("Yesterday"), QStringLiteral("2 March"),
                {QStringLiteral("I4"), QStringLiteral("I3")}, {QStringLiteral("I6"), QStringLiteral("I5")},
                QStringLiteral("This morning")},
        DayCase{"mondayTakesTheWeekend", mondayMorning, QStringLiteral("Friday"), QStringLiteral("27 February"),
                {QStringLiteral("I9"), QStringLiteral("I2"), QStringLiteral("I1")},
                {QStringLiteral("I6"), QStringLiteral("I5"), QStringLiteral("I4"), QStringLiteral("I3")},
                QStringLiteral("This morning")},
        DayCase{"elevenFiftyNine", at(3, 3, 11, 59), QStringLiteral("Yesterday"), QStringLiteral("2 March"),
                {QStringLiteral("I4"), QStringLiteral("I3")}, {QStringLiteral("I6"), QStringLiteral("I5")},
                QStringLiteral("This morning")},
        DayCase{"noon", at(3, 3, 12), QStringLiteral("Yesterday"), QStringLiteral("2 March"),
                {QStringLiteral("I4"), QStringLiteral("I3")}, {QStringLiteral("I6"), QStringLiteral("I5")},
                QStringLiteral("Today so far")}),
    [](const auto &p) { return std::string(p.param.name); });

// With no working day in the week, a search backwards for one can't succeed, so it has to stop
// somewhere. Eight days before Tuesday 3 March is 23 February, and the start is that day's
// midnight.
TEST(PrioritisationFigures, AWeekWithoutWorkingDaysGoesBackEightDays)
{
    OrgConfig config;
    WorkWeek week;
    week.days.clear();
    config.set(WorkWeekSettings{week});
    const PrioritisationFigures f = figures({}, tuesdayMorning, config);
    EXPECT_EQ(f.previousDayStart, at(2, 23));
}

// Of four open issues one is left. I2 is hidden by its id, I3 is in a repository both focused and
// excluded, where the exclusion wins, and I4 is in a repository outside the focus.
TEST(PrioritisationFigures, ScopeLeavesOutHiddenExcludedAndUnfocusedIssues)
{
    OrgConfig config;
    config.excludedRepos.insert(QStringLiteral("acme/old"));
    config.focusRepos = NameSet{QStringLiteral("acme/web"), QStringLiteral("acme/old")};
    const QList<IssueRecord> issues = {issue(QStringLiteral("I1")), issue(QStringLiteral("I2")),
                                       issue(QStringLiteral("I3"), QStringLiteral("acme/old")),
                                       issue(QStringLiteral("I4"), QStringLiteral("acme/api"))};
    const PrioritisationFigures f = figures(issues, tuesdayMorning, config, {QStringLiteral("I2")});
    ASSERT_EQ(f.openScopedIssues.size(), 1);
    EXPECT_EQ(f.openScopedIssues.first()->id, QStringLiteral("I1"));
    EXPECT_EQ(f.waitingForTriageCount, 1);
}

// One issue and what it adds to the counts. An issue can count in two places at once: without a
// Status but with a past date it is both waiting for triage and overdue.
struct OpenCase
{
    const char *name;
    IssueRecord record;
    int inProgress;
    int triage;
    int overdue;
    int dueThisWeek;
    int bugs;
};

class OpenIssueCounts : public ::testing::TestWithParam<OpenCase>
{
};

// The history holds just the case's record, so a count here is 0 or 1 and shows directly where
// that issue went.
TEST_P(OpenIssueCounts, CountsEachOpenIssueWhereItBelongs)
{
    const OpenCase &c = GetParam();
    const PrioritisationFigures f = figures({c.record}, tuesdayMorning);
    EXPECT_EQ(f.inProgressCount, c.inProgress);
    EXPECT_EQ(f.waitingForTriageCount, c.triage);
    EXPECT_EQ(f.overdueCount, c.overdue);
    EXPECT_EQ(f.dueThisWeekCount, c.dueThisWeek);
    EXPECT_EQ(f.openBugCount, c.bugs);
}


// A Status that is set but isn't "In Progress". It keeps the date cases out of the triage and
// progress counts, so that only their date matters.
const IssueFieldValue todo = IssueFieldValue::option(QStringLiteral("Todo"), 0);

// The week covers seven days with today: from 3 March 0:00 to the last millisecond of 9 March. 10
// March counts nowhere and the last millisecond of 2 March is overdue. A Status is compared
// without regard to case but isn't trimmed, a date stored as text isn't read as one, and the label
// "debugging" makes even a Task a bug.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenIssueCounts,
    ::testing::Values(
        OpenCase{"offTheBoard", issue(QStringLiteral("I1")), 0, 1, 0, 0, 0},
        OpenCase{"onBoardWithoutStatus", onBoard(issue(QStringLiteral("I1")), {{committed, IssueFieldValue::date(at(3, 1))}}), 0, 1, 1, 0, 0},
        OpenCase{"inProgressLowerCase", onBoard(issue(QStringLiteral("I1")), {{QStringLiteral("Status"), IssueFieldValue::option(QStringLiteral("in progress"), 1)}}), 1, 0, 0, 0, 0},
        OpenCase{"trailingSpaceIsNotInProgress", onBoard(issue(QStringLiteral("I1")), {{QStringLiteral("Status"), IssueFieldValue::option(QStringLiteral("In Progress "), 1)}}), 0, 0, 0, 0, 0},
        OpenCase{"dueToday", onBoard(issue(QStringLiteral("I1")), {{QStringLiteral("Status"), todo}, {committed, IssueFieldValue::date(at(3, 3))}}), 0, 0, 0, 1, 0},
        OpenCase{"dueInSixDays", onBoard(issue(QStringLiteral("I1")), {{QStringLiteral("Status"), todo}, {committed, IssueFieldValue::date(at(3, 9, 23))}}), 0, 0, 0, 1, 0},
        OpenCase{"dueInSevenDays", onBoard(issue(QStringLiteral("I1")), {{QStringLiteral("Status"), todo}, {committed, IssueFieldValue::date(at(3, 10))}}), 0, 0, 0, 0, 0},
        OpenCase{"overdue", onBoard(issue(QStringLiteral("I1")), {{QStringLiteral("Status"), todo}, {committed, IssueFieldValue::date(at(3, 2, 23))}}), 0, 0, 1, 0, 0},
        OpenCase{"overdueByAMillisecond", onBoard(issue(QStringLiteral("I1")), {{QStringLiteral("Status"), todo}, {committed, IssueFieldValue::date(at(3, 2, 23, 59).addMSecs(59'999))}}), 0, 0, 1, 0, 0},
        OpenCase{"lastMillisecondOfTheWeek", onBoard(issue(QStringLiteral("I1")), {{QStringLiteral("Status"), todo}, {committed, IssueFieldValue::date(at(3, 9, 23, 59).addMSecs(59'999))}}), 0, 0, 0, 1, 0},
        OpenCase{"committedAsText", onBoard(issue(QStringLiteral("I1")), {{QStringLiteral("Status"), todo}, {committed, IssueFieldValue::text(QStringLiteral("2026-03-01"))}}), 0, 0, 0, 0, 0},
        OpenCase{"taskWithDebuggingLabel", withLabels(issue(QStringLiteral("I1")), {QStringLiteral("debugging")}, QStringLiteral("Task")), 0, 1, 0, 0, 1},
        OpenCase{"bugType", withLabels(issue(QStringLiteral("I1")), {}, QStringLiteral("Bug")), 0, 1, 0, 0, 1},
        OpenCase{"closedCountsNowhere", withLabels(closed(QStringLiteral("I1"), at(1, 5)), {QStringLiteral("bug")}), 0, 0, 0, 0, 0}),
    [](const auto &p) { return std::string(p.param.name); });

TEST(PrioritisationFigures, CommittedDatesCountByCalendarDayWestAndEastOfUTC)
{
    // Date-only values, stored as their day's midnight in UTC; "now" is Tuesday 3 March, 9:00 in
    // each zone.
    const struct
    {
        // A day in March 2026. The 2nd is overdue, the 3rd to the 9th are due this week and the
        // 10th is past it, the same in the three zones.
        int day;
        int overdue;
        int dueThisWeek;
    } cases[] = {{2, 1, 0}, {3, 0, 1}, {4, 0, 1}, {9, 0, 1}, {10, 0, 0}};
    for (const QByteArray &zoneName : {QByteArrayLiteral("America/New_York"), QByteArrayLiteral("America/Los_Angeles"),
                                      QByteArrayLiteral("Asia/Tokyo")}) {
        const QTimeZone zone(zoneName);
        // Fails here on a system that doesn't know the zone, instead of further down with counts
        // that are hard to explain.
        ASSERT_TRUE(zone.isValid());
        for (const auto &c : cases) {
            // Midnight UTC on 3 March is 19:00 on 2 March in New York. Converted as a moment, an
            // issue due today would be a day overdue there, so the stored calendar day has to
            // count.
            const QList<IssueRecord> issues = {onBoard(issue(QStringLiteral("I1")), {{committed, IssueFieldValue::date(at(3, c.day))}})};
            PrioritisationInputs inputs;
            // Filled by hand because figures() fixes the zone to UTC. The list above lives to the
            // end of this turn, as long as the figures that point into it.
            inputs.issues = {&issues.first()};
            inputs.board = board;
            inputs.dateField = committed;
            inputs.now = QDateTime(QDate(2026, 3, 3), QTime(9, 0), zone).toUTC();
            inputs.zone = zone;
            inputs.locale = QLocale(QLocale::English, QLocale::UnitedKingdom);
            const PrioritisationFigures f = prioritisationFigures(inputs);
            EXPECT_EQ(f.overdueCount, c.overdue) << zoneName.toStdString() << " day " << c.day;
            EXPECT_EQ(f.dueThisWeekCount, c.dueThisWeek) << zoneName.toStdString() << " day " << c.day;
        }
    }
}

// Four notes, one of them done, leave three open. Two are urgent, but the done one no longer
// counts, which leaves one.
TEST(PrioritisationFigures, OpenNotesAndUrgentOnesFollowDoneAndUrgency)
{
    auto make = [](std::optional<FieldNote::Urgency> urgency, bool done) {
        FieldNote note;
        note.text = QStringLiteral("point");
        note.urgency = urgency;
        if (done)
            note.doneAt = at(3, 1);
        return note;
    };
    const PrioritisationFigures f =
        figures({}, tuesdayMorning, {}, {},
                {make(FieldNote::Urgency::Urgent, false), make(FieldNote::Urgency::Urgent, true), make(std::nullopt, false),
                 make(FieldNote::Urgency::Soon, false)});
    EXPECT_EQ(f.openFieldNotes.size(), 3);
    EXPECT_EQ(f.urgentFieldNoteCount, 1);
}

// The child has no label of its own and so can only get a category through its parent. Hiding the
// parent takes it out of scope even though its record is still in the list, and the child's
// category goes with it.
TEST(PrioritisationFigures, AShippedIssueTakesItsParentsCategoryOnlyFromAParentInScope)
{
    OrgConfig config;
    InvestmentConfig investments;
    InvestmentCategory category;
    category.id = QUuid::createUuid();
    category.name = QStringLiteral("Platform");
    // One rule with one condition, a label equal to "platform". The parent meets it and the child,
    // which has no labels, doesn't.
    category.rules.append({QUuid::createUuid(), {{QUuid::createUuid(), QStringLiteral("label"), std::nullopt,
                                                  QStringLiteral("isEqual"), QStringLiteral("platform")}}});
    investments.categories.append(category);
    config.set(InvestmentSettings{investments});

    IssueRecord child = closed(QStringLiteral("I1"), at(3, 2, 10));
    child.parentID = QStringLiteral("I9");
    const IssueRecord parent = withLabels(issue(QStringLiteral("I9")), {QStringLiteral("platform")});

    const PrioritisationFigures inScope = figures({child, parent}, tuesdayMorning, config);
    ASSERT_EQ(inScope.earlierShipped.size(), 1);
    ASSERT_TRUE(inScope.earlierShipped.first().category.has_value());
    EXPECT_EQ(inScope.earlierShipped.first().category->id, category.id);

    const PrioritisationFigures hiddenParent = figures({child, parent}, tuesdayMorning, config, {QStringLiteral("I9")});
    ASSERT_EQ(hiddenParent.earlierShipped.size(), 1);
    EXPECT_FALSE(hiddenParent.earlierShipped.first().category.has_value());
}

} // namespace

namespace {

// The tiles come in a fixed order, with Shipped first, Committed at index 3 and the field notes
// last. The quiet figures show the calm colours and the busy ones those that warn.
TEST(OverviewTiles, CaptionsAndColoursFollowTheFigures)
{
    fieldnotes::PrioritisationFigures quiet;
    quiet.dayLabel = QStringLiteral("Yesterday");
    // One open note that isn't urgent: its tile counts 1 and says "Open points" without a warning
    // colour.
    quiet.openFieldNotes.append(FieldNote{});
    const QList<fieldnotes::OverviewTile> calm = fieldnotes::overviewTiles(quiet);
    ASSERT_EQ(calm.size(), 6);
    EXPECT_EQ(calm[0], (fieldnotes::OverviewTile{QStringLiteral("Shipped"), 0, QStringLiteral("Since yesterday"), fieldnotes::TileColour::DoneGreen}));
    EXPECT_EQ(calm[1].color, fieldnotes::TileColour::ActiveBlue);
    EXPECT_EQ(calm[2].color, fieldnotes::TileColour::Primary);
    EXPECT_EQ(calm[4].color, fieldnotes::TileColour::Primary);
    EXPECT_EQ(calm[3], (fieldnotes::OverviewTile{QStringLiteral("Committed"), 0, QStringLiteral("overdue · 0 due this week"),
                                                 fieldnotes::TileColour::Primary}));
    EXPECT_EQ(calm[5], (fieldnotes::OverviewTile{QStringLiteral("From the field"), 1, QStringLiteral("Open points"),
                                                 fieldnotes::TileColour::Primary}));

    // Starts as a copy of the quiet figures, so it still has one open note. That is why the last
    // tile's value stays 1 while its caption and colour change.
    fieldnotes::PrioritisationFigures busy = quiet;
    busy.dayLabel = QStringLiteral("Friday");
    busy.waitingForTriageCount = 2;
    busy.overdueCount = 1;
    busy.dueThisWeekCount = 3;
    busy.urgentFieldNoteCount = 1;
    const QList<fieldnotes::OverviewTile> loud = fieldnotes::overviewTiles(busy);
    // A weekday keeps its capital in the caption, while "Yesterday" was put in lower case above.
    EXPECT_EQ(loud[0].caption, QStringLiteral("Since Friday"));
    EXPECT_EQ(loud[2].color, fieldnotes::TileColour::Orange);
    EXPECT_EQ(loud[3], (fieldnotes::OverviewTile{QStringLiteral("Committed"), 1, QStringLiteral("overdue · 3 due this week"),
                                                 fieldnotes::TileColour::AlertRed}));
    EXPECT_EQ(loud[5], (fieldnotes::OverviewTile{QStringLiteral("From the field"), 1, QStringLiteral("1 urgent"), fieldnotes::TileColour::AlertRed}));
}

} // namespace
