/*
 * Checks the pure functions behind capturing a note and prioritising a board: cleaning a query,
 * ordering notes, matching issues, building board lists and wording dates. Small helpers build
 * records in memory and at() gives fixed UTC times in March 2026, and the functions that depend on
 * the present moment get it as an argument. Records travel as a list, as a history keyed by id, or
 * as pointers into a list, depending on what the function under test takes.
 */
#include "fieldnotes/Capture.h"
#include "foundation/Dates.h"

#include "org/OrgConfig.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QTimeZone>

namespace {

using namespace fieldnotes;

const QTimeZone utc = QTimeZone::utc();
// onBoard() files field values under this id and the list functions look them up by it, so the two
// must agree.
constexpr qint64 board = 1;

QDateTime at(int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), utc);
}

// The id is derived from the number, as in hit(), so hit(3) refers to issue(3, ...). Issues share
// a creation date of 1 March unless a test gives another, which matters wherever results are
// sorted newest first.
IssueRecord issue(qint64 number, const QString &title, const QDateTime &created = at(1))
{
    IssueRecord record;
    record.id = QStringLiteral("I") + QString::number(number);
    record.number = number;
    record.title = title;
    record.repo = QStringLiteral("acme/web");
    record.createdAt = created;
    return record;
}

// Records are filed under their ids, so each record in a test needs its own number.
IssueHistory historyOf(const QList<IssueRecord> &records)
{
    IssueHistory history;
    for (const IssueRecord &record : records)
        history.issues.insert(record.id, record);
    return history;
}

QStringList ids(const QList<CaptureMatch> &matches)
{
    QStringList out;
    for (const CaptureMatch &match : matches)
        out.append(match.record.id);
    return out;
}

// Only the id ties a hit to a record. The double brackets mark the matched word, and the tests
// expect the snippet to come through unchanged.
IssueTextHit hit(qint64 number)
{
    return {QStringLiteral("I") + QString::number(number), QStringLiteral("acme/web"), number, QString(),
            QStringLiteral("a [[b]]")};
}

// Length is measured after the ends are trimmed, and a query that is too short becomes an empty
// string. Spaces inside count: "a b" has three characters and passes, while "  ab \n" shrinks to
// two and does not.
TEST(CaptureQuery, NeedsThreeCharactersOnceTrimmed)
{
    const std::pair<const char *, const char *> cases[] = {
        {"ab", ""}, {"  ab \n", ""}, {"abc", "abc"}, {" abc\n", "abc"}, {"a b", "a b"}, {"", ""}};
    for (const auto &[typed, query] : cases)
        EXPECT_EQ(captureQuery(QString::fromUtf8(typed)), QString::fromUtf8(query)) << typed;
    // Three user-perceived characters, five code units.
    EXPECT_EQ(captureQuery(QStringLiteral("e\u0301e\u0301e")), QStringLiteral("e\u0301e\u0301e"));
    // Each accented letter here is a base letter plus a combining mark, so the text has four code
    // units but two characters. A check on the string's size would wrongly let it through.
    EXPECT_EQ(captureQuery(QStringLiteral("e\u0301e\u0301")), QString());
}

// A note without an urgency ranks level with Soon. That is why "none", raised on the 3rd, lands
// between the Soon notes of the 4th and the 2nd: within one rank only the raised time decides,
// newest first.
TEST(CaptureNotes, OpenNotesGoByUrgencyThenNewest)
{
    auto make = [](const char *text, std::optional<FieldNote::Urgency> urgency, const QDateTime &raised) {
        FieldNote note;
        note.text = QString::fromUtf8(text);
        note.urgency = urgency;
        note.raisedAt = raised;
        return note;
    };
    // It has the highest urgency, so its absence from the result can only come from doneAt being
    // set.
    FieldNote done = make("done", FieldNote::Urgency::Urgent, at(2));
    done.doneAt = at(2, 1);
    const QList<FieldNote> notes = {make("whenever", FieldNote::Urgency::Whenever, at(3)), make("none", std::nullopt, at(3)),
                                    make("urgent", FieldNote::Urgency::Urgent, at(3)), done,
                                    make("soonEarly", FieldNote::Urgency::Soon, at(2)),
                                    make("soonLate", FieldNote::Urgency::Soon, at(4))};
    QStringList order;
    for (const FieldNote &note : sortedOpenNotes(notes))
        order.append(note.text);
    EXPECT_EQ(order, (QStringList{"urgent", "soonLate", "none", "soonEarly", "whenever"}));
}

// The second argument is the start of today, here midnight on 3 March. Note a, done at 00:01,
// counts; b, done at 21:00 the evening before, does not; the open note has no date to compare. The
// result keeps the order of the input, so c stays ahead of a although it was done later.
TEST(CaptureNotes, DealtWithTodayKeepsStoreOrderAndLeavesYesterdayOut)
{
    FieldNote a, b, c, open;
    a.text = QStringLiteral("a");
    a.doneAt = at(3, 0, 1);
    b.text = QStringLiteral("b");
    b.doneAt = at(2, 21);
    c.text = QStringLiteral("c");
    c.doneAt = at(4, 9);
    const QList<FieldNote> done = dealtWithToday({c, open, b, a}, at(3));
    ASSERT_EQ(done.size(), 2);
    EXPECT_EQ(done[0].text, QStringLiteral("c"));
    EXPECT_EQ(done[1].text, QStringLiteral("a"));
}

// Results are filled in two stages up to a total of eight: text hits in their given order, then
// open issues whose words match, newest first. Each issue appears once, even when both stages find
// it.
TEST(CaptureMatches, HitsFirstOnceEachThenWordsNewestFirst)
{
    QList<IssueRecord> records;
    for (int n = 1; n <= 12; ++n)
        records.append(issue(n, QStringLiteral("export fails"), at(n)));
    IssueRecord closed = issue(20, QStringLiteral("export closed"));
    closed.closedAt = at(5);
    records.append(closed);
    const IssueHistory history = historyOf(records);

    // The repeated hit on 3 counts once, 20 is dropped because it is closed, and 99 because the
    // history does not hold it. That leaves I3 and I1, so six places remain for word matches, I12
    // down to I7.
    const QList<CaptureMatch> few = captureMatches(QStringLiteral("export"), {hit(3), hit(3), hit(20), hit(99), hit(1)}, &history);
    EXPECT_EQ(ids(few), (QStringList{"I3", "I1", "I12", "I11", "I10", "I9", "I8", "I7"}));
    EXPECT_EQ(few[0].snippet, QStringLiteral("a [[b]]"));
    // I12 was found by its words and not by a hit, so it has no snippet to show.
    EXPECT_FALSE(few[2].snippet.has_value());

    QList<IssueTextHit> many;
    for (int n = 1; n <= 12; ++n)
        many.append(hit(n));
    // No title contains "zzz", so these results come from the hits alone: twelve are offered and
    // the first eight are kept, in hit order and not by date.
    EXPECT_EQ(ids(captureMatches(QStringLiteral("zzz"), many, &history)),
              (QStringList{"I1", "I2", "I3", "I4", "I5", "I6", "I7", "I8"}));

    // Hits alone are not enough. Without a query, or without a history to look the ids up in, the
    // result is empty.
    EXPECT_TRUE(captureMatches(QString(), many, &history).isEmpty());
    EXPECT_TRUE(captureMatches(QStringLiteral("export"), many, nullptr).isEmpty());
}

// Every word of the query has to be found, but the words may lie in different fields and may be
// parts of longer words: "export" is in the title of I42 and "perf" in its label "performance". I7
// has only the first word and is left out.
TEST(CaptureMatches, WordsMustEachBeFoundAndNumbersMatchAsText)
{
    IssueRecord labelled = issue(42, QStringLiteral("Slow export"));
    labelled.labels = {QStringLiteral("performance")};
    const IssueHistory history = historyOf({labelled, issue(142, QStringLiteral("other")), issue(420, QStringLiteral("more")),
                                            issue(7, QStringLiteral("export only"))});
    EXPECT_EQ(ids(captureMatches(QStringLiteral("export perf"), {}, &history)), (QStringList{"I42"}));
    // "#142" does not hold "#42"; "#420" does, and "42" finds every number that holds it.
    QStringList hashed = ids(captureMatches(QStringLiteral("#42"), {}, &history));
    // Both issues have the same creation date, so newest first does not settle their order;
    // sorting the ids keeps the comparison independent of it.
    hashed.sort();
    EXPECT_EQ(hashed, (QStringList{"I42", "I420"}));
    QStringList plain = ids(captureMatches(captureQuery(QStringLiteral("42 ")), {}, &history));
    EXPECT_TRUE(plain.isEmpty()) << "a query of two characters is no query";
    plain = ids(captureMatches(QStringLiteral("142"), {}, &history));
    EXPECT_EQ(plain, (QStringList{"I142"}));
}

// The pointers refer to the caller's records, so the list passed in must outlive the result and
// stay unchanged. Passing a temporary list would leave them dangling once the statement ends.
QList<const IssueRecord *> pointers(const QList<IssueRecord> &records)
{
    QList<const IssueRecord *> out;
    for (const IssueRecord &record : records)
        out.append(&record);
    return out;
}

// Takes the record by value and returns it, so a call can wrap issue() directly inside a list
// initialiser.
IssueRecord onBoard(IssueRecord record, IssueFieldValues values)
{
    record.projectFields.append({board, QStringLiteral("Board"), std::move(values)});
    return record;
}

// Triage covers issues that are not on the board at all as well as those on it without a status.
// The field name is matched with its case, so I3, whose field is "status", still counts as having
// none. I4 is the newest, but its "Status" keeps it out; the others follow by creation date, the
// 3rd, 2nd and 1st.
TEST(PrioritisationLists, TriageTakesIssuesWithoutStatusNewestFirst)
{
    const QList<IssueRecord> open = {
        issue(1, QStringLiteral("off board"), at(1)),
        onBoard(issue(2, QStringLiteral("no status"), at(3)), {{QStringLiteral("Priority"), IssueFieldValue::text(QStringLiteral("P1"))}}),
        onBoard(issue(3, QStringLiteral("lower-case status"), at(2)), {{QStringLiteral("status"), IssueFieldValue::option(QStringLiteral("Todo"), 0)}}),
        onBoard(issue(4, QStringLiteral("has status"), at(4)), {{QStringLiteral("Status"), IssueFieldValue::option(QStringLiteral("Todo"), 0)}})};
    QStringList order;
    for (const IssueRecord *record : triageIssues(pointers(open), board))
        order.append(record->id);
    EXPECT_EQ(order, (QStringList{"I2", "I3", "I1"}));
}

// All the issues share a creation date, so the order comes from the field's date: the 1st before
// the 20th. A text value under the same field name is left out, as is an issue that is not on the
// board.
TEST(PrioritisationLists, CommittedDatesEarliestFirstAndOnlyDates)
{
    const QString field = QStringLiteral("Committed");
    const QList<IssueRecord> open = {
        onBoard(issue(1, QStringLiteral("later")), {{field, IssueFieldValue::date(at(20))}}),
        onBoard(issue(2, QStringLiteral("overdue")), {{field, IssueFieldValue::date(at(1))}}),
        onBoard(issue(3, QStringLiteral("text")), {{field, IssueFieldValue::text(QStringLiteral("soon"))}}),
        issue(4, QStringLiteral("off board"))};
    const auto dated = committedIssues(pointers(open), board, field);
    // An assertion that ends the test, because the lines below index the list and would read past
    // its end if it were shorter.
    ASSERT_EQ(dated.size(), 2);
    EXPECT_EQ(dated[0].first->id, QStringLiteral("I2"));
    EXPECT_EQ(dated[1].first->id, QStringLiteral("I1"));
}

// Choices are the names of fields that hold a date on some issue, so "Notes" is not offered.
// Upper-case letters come before lower-case ones by code point, hence Alpha, alpha, beta.
TEST(PrioritisationLists, DateFieldChoicesSortByCodePointAndKeepTheCurrentOne)
{
    const QList<IssueRecord> open = {
        onBoard(issue(1, QString()), {{QStringLiteral("beta"), IssueFieldValue::date(at(2))},
                                      {QStringLiteral("Alpha"), IssueFieldValue::date(at(2))}}),
        onBoard(issue(2, QString()), {{QStringLiteral("alpha"), IssueFieldValue::date(at(2))},
                                      {QStringLiteral("Notes"), IssueFieldValue::text(QStringLiteral("x"))}})};
    // No issue has a "Committed" date, so the current choice is added in front of the sorted
    // names; by code point it would come after Alpha. In the next check "beta" is already among
    // the names and keeps its sorted place.
    EXPECT_EQ(dateFieldChoices(pointers(open), board, QStringLiteral("Committed")),
              (QStringList{"Committed", "Alpha", "alpha", "beta"}));
    EXPECT_EQ(dateFieldChoices(pointers(open), board, QStringLiteral("beta")), (QStringList{"Alpha", "alpha", "beta"}));
}

// The lists overlap: I2 has no status and also a committed date, so it is in both triage and
// committed, while I3 has a status and is in committed only.
TEST(PrioritisationLists, OnePassMakesTheThreeListsAndTellsTriageIssuesOnTheBoard)
{
    const QString field = QStringLiteral("Committed");
    const IssueFieldValue todo = IssueFieldValue::option(QStringLiteral("Todo"), 0);
    const QList<IssueRecord> open = {
        issue(1, QStringLiteral("off board"), at(2)),
        onBoard(issue(2, QStringLiteral("no status"), at(3)), {{field, IssueFieldValue::date(at(9, 15))},
                                                                {QStringLiteral("Due"), IssueFieldValue::date(at(4))}}),
        onBoard(issue(3, QStringLiteral("has status"), at(4)), {{QStringLiteral("Status"), todo}, {field, IssueFieldValue::date(at(6))}}),
        onBoard(issue(4, QStringLiteral("no status, older"), at(1)), {{QStringLiteral("Notes"), IssueFieldValue::text(QStringLiteral("x"))}})};
    const BoardLists lists = boardLists(pointers(open), board, field);
    QStringList triage;
    for (const IssueRecord *record : lists.triage)
        triage.append(record->id);
    EXPECT_EQ(triage, (QStringList{"I2", "I1", "I4"}));
    // Runs parallel to triage, index by index: I2 and I4 are on the board, I1 is not. Reordering
    // one list without the other would break the pairing.
    EXPECT_EQ(lists.triageOnBoard, (QList<bool>{true, false, true}));
    ASSERT_EQ(lists.committed.size(), 2);
    EXPECT_EQ(lists.committed[0].first->id, QStringLiteral("I3"));
    EXPECT_EQ(lists.committed[0].second, at(6));
    EXPECT_EQ(lists.committed[1].first->id, QStringLiteral("I2"));
    // The date is handed back with its time of day, not cut to midnight.
    EXPECT_EQ(lists.committed[1].second, at(9, 15));
    EXPECT_EQ(lists.dateChoices, (QStringList{"Committed", "Due"}));
}

// One team member among the assignees is enough, so I3 stays although "zed" is also on it, while
// I2 has only "zed" and goes. I1 stays because nobody is assigned. I4 is closed, and I5 goes
// because its id is in the list of ids to leave out.
TEST(PrioritisationLists, OpenIssuesKeepUnassignedAndTeamIssues)
{
    IssueRecord unassigned = issue(1, QString());
    IssueRecord outsider = issue(2, QString());
    outsider.assignees = {QStringLiteral("zed")};
    IssueRecord mixed = issue(3, QString());
    mixed.assignees = {QStringLiteral("zed"), QStringLiteral("ann")};
    IssueRecord closed = issue(4, QString());
    closed.closedAt = at(2);
    const IssueHistory history = historyOf({unassigned, outsider, mixed, closed, issue(5, QString())});
    const OrgConfig config;
    QStringList kept;
    for (const IssueRecord *record : openIssues(&history, config, {QStringLiteral("I5")}, QSet<QString>{QStringLiteral("ann")}))
        kept.append(record->id);
    kept.sort();
    EXPECT_EQ(kept, (QStringList{"I1", "I3"}));
    // With no team given, assignees are not filtered and nothing is left out by id, so only the
    // closed issue goes: I1, I2, I3 and I5 remain.
    EXPECT_EQ(openIssues(&history, config, {}, std::nullopt).size(), 4);
    EXPECT_TRUE(openIssues(nullptr, config, {}, std::nullopt).isEmpty());
}

// Days are differences between dates, not spans of 24 hours. At 15:00 on the 10th, something due
// at 23:59 on the 9th is about 15 hours late, yet reads "1d overdue". The Soon tone reaches seven
// days ahead, to the 17th; the 18th is Later.
TEST(DueLabels, CountCalendarDays)
{
    const QDateTime now = at(10, 15);
    const QLocale locale(QLocale::English, QLocale::UnitedKingdom);
    const struct
    {
        QDateTime due;
        DueLabel label;
    } cases[] = {
        {at(9, 23, 59), {QStringLiteral("1d overdue"), DueLabel::Tone::Overdue}},
        {at(7), {QStringLiteral("3d overdue"), DueLabel::Tone::Overdue}},
        {at(10, 23, 30), {QStringLiteral("Today"), DueLabel::Tone::Soon}},
        {at(11), {QStringLiteral("Tomorrow"), DueLabel::Tone::Soon}},
        {at(17), {QStringLiteral("17 Mar"), DueLabel::Tone::Soon}},
        {at(18), {QStringLiteral("18 Mar"), DueLabel::Tone::Later}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dueLabel(c.due, now, utc, locale), c.label) << c.due.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(dueLabel(at(17), now, utc, QLocale(QLocale::English, QLocale::UnitedStates)).text, QStringLiteral("Mar 17"));
}

TEST(DueLabels, ADateOnlyValueIsItsCalendarDayInEveryZone)
{
    // A board's date is stored as its day's midnight in UTC; in New York that instant falls on the
    // evening before, which must not move the day. 3:00 p.m. on 10 March in New York.
    const QTimeZone newYork(QByteArrayLiteral("America/New_York"));
    // Fails at once if the system's time zone data lacks this zone, before wrong labels could
    // confuse the cause.
    ASSERT_TRUE(newYork.isValid());
    const QDateTime now = QDateTime(QDate(2026, 3, 10), QTime(15, 0), newYork).toUTC();
    const QLocale locale(QLocale::English, QLocale::UnitedKingdom);
    const struct
    {
        int day;
        DueLabel label;
    } cases[] = {
        {6, {QStringLiteral("4d overdue"), DueLabel::Tone::Overdue}},
        {9, {QStringLiteral("1d overdue"), DueLabel::Tone::Overdue}},
        {10, {QStringLiteral("Today"), DueLabel::Tone::Soon}},
        {11, {QStringLiteral("Tomorrow"), DueLabel::Tone::Soon}},
        {12, {QStringLiteral("12 Mar"), DueLabel::Tone::Soon}},
        {17, {QStringLiteral("17 Mar"), DueLabel::Tone::Soon}},
        {18, {QStringLiteral("18 Mar"), DueLabel::Tone::Later}},
    };
    // The due date keeps its UTC calendar day while today is taken in the viewer's zone.
    // Converting the due date as well would turn midnight UTC on the 10th into 20:00 on the 9th in
    // New York, and "Today" would become "1d overdue".
    for (const QTimeZone &zone : {newYork, QTimeZone(QByteArrayLiteral("Pacific/Auckland")), utc})
        for (const auto &c : cases) {
            // The same wall-clock moment in each zone.
            const QDateTime there = QDateTime(QDate(2026, 3, 10), QTime(15, 0), zone).toUTC();
            EXPECT_EQ(dueLabel(at(c.day), there, zone, locale), c.label) << zone.id().toStdString() << " day " << c.day;
        }
    EXPECT_EQ(dueLabel(at(11), now, newYork, locale).text, QStringLiteral("Tomorrow"));
}

// A note raised on the day it is seen shows its time; one raised the day before, even a minute
// before midnight, shows the day and the month, in the locale's order and the user's zone.
TEST(NoteRows, RaisedTodayShowsTheTimeAndEarlierTheDayAndMonth)
{
    const QLocale british(QLocale::English, QLocale::UnitedKingdom);
    const QDateTime now = at(10, 15);
    // Expected times come from the same formatting helper the locale uses elsewhere, so these
    // cases test the choice between time and date, not the locale's clock format. The December
    // note belongs to the previous year and still shows no year.
    const struct
    {
        QDateTime raised;
        QString text;
    } cases[] = {
        {at(10, 0, 0), dates::shortTime(QTime(0, 0), british)},
        {at(10, 14, 5), dates::shortTime(QTime(14, 5), british)},
        {at(9, 23, 59), QStringLiteral("9 Mar")},
        {QDateTime(QDate(2025, 12, 28), QTime(9, 0), utc), QStringLiteral("28 Dec")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(raisedText(c.raised, now, utc, british), c.text) << c.raised.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(raisedText(at(3), now, utc, QLocale(QLocale::English, QLocale::UnitedStates)), QStringLiteral("Mar 3"));
    // 2:00 UTC on the 10th is today in UTC but the day before in Auckland, where it is already
    // the 11th: the day is the one of the zone it is seen in.
    const QTimeZone auckland(QByteArrayLiteral("Pacific/Auckland"));
    // In Auckland the note was raised at 15:00 on the 10th and it is now 04:00 on the 11th, so the
    // date is shown and not the time.
    EXPECT_EQ(raisedText(at(10, 2), now, auckland, british), QStringLiteral("10 Mar"));
}

} // namespace
