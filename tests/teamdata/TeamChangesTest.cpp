// Pending team-data edits in words: settings files by their labels, people files by what changed
// in their absences, the three shapes of an absence's dates, and the commit message with its
// 72-character headline.
#include "teamdata/TeamChanges.h"

#include "support/FeatureSlices.h"

#include "foundation/Dates.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Zone and locale are pinned so that the expected texts do not depend on the machine running the
// tests; the helpers build day starts in the same zone they are read back in.
const QTimeZone utc = QTimeZone::utc();
const QLocale british(QLocale::English, QLocale::UnitedKingdom);
const QString mara = QStringLiteral("mara");

// Both days are inclusive: the end is the start of the last day, so 5 to 8 Mar ends at 8 Mar 00:00
// UTC and a one-day absence has equal start and end. Each call makes a new id, so a test that
// needs the same absence before and after must copy one, not call this twice.
Absence absence(QDate first, QDate last, Absence::Kind kind = Absence::Kind::Holiday)
{
    Absence a;
    a.id = QUuid::createUuid();
    a.kind = kind;
    a.start = dates::startOfDay(first, utc);
    a.end = dates::startOfDay(last, utc);
    return a;
}

// Leaves the other fields at their defaults, so the lines a test gets come from the absences
// alone.
PersonDates with(QList<Absence> absences)
{
    PersonDates d;
    d.absences = std::move(absences);
    return d;
}

QStringList lines(const PersonDates &before, const PersonDates &after)
{
    return teamchanges::describePersonDates(mara, before, after, utc, british);
}

TEST(TeamChangesTest, DatesTextsHaveThreeShapes)
{
    EXPECT_EQ(teamchanges::datesText(absence(QDate(2025, 3, 5), QDate(2025, 3, 5)), utc, british), u"5 Mar"_qs);
    // Within one month the month is named once, after the last day.
    EXPECT_EQ(teamchanges::datesText(absence(QDate(2025, 3, 5), QDate(2025, 3, 8)), utc, british), u"5 to 8 Mar"_qs);
    EXPECT_EQ(teamchanges::datesText(absence(QDate(2025, 2, 28), QDate(2025, 3, 3)), utc, british), u"28 Feb to 3 Mar"_qs);
    // The year is left out even when the absence runs into the next one.
    EXPECT_EQ(teamchanges::datesText(absence(QDate(2025, 12, 28), QDate(2026, 1, 3)), utc, british), u"28 Dec to 3 Jan"_qs);
}

// Other locales put the month where they write it; only " to " and the day alone before it stay.
TEST(TeamChangesTest, DatesTextsFollowTheLocalesOrderOfDayAndMonth)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(teamchanges::datesText(absence(QDate(2025, 3, 5), QDate(2025, 3, 5)), utc, us), u"Mar 5"_qs);
    EXPECT_EQ(teamchanges::datesText(absence(QDate(2025, 3, 5), QDate(2025, 3, 8)), utc, us), u"5 to Mar 8"_qs);
    EXPECT_EQ(teamchanges::datesText(absence(QDate(2025, 2, 28), QDate(2025, 3, 3)), utc, us), u"Feb 28 to Mar 3"_qs);
    const QLocale german(QLocale::German, QLocale::Germany);
    // The short month name is taken from Qt's own locale data, so the test does not fix its
    // spelling.
    EXPECT_EQ(teamchanges::datesText(absence(QDate(2025, 3, 5), QDate(2025, 3, 5)), utc, german),
              u"5. "_qs + german.monthName(3, QLocale::ShortFormat));
}

TEST(TeamChangesTest, AbsencesAreDescribedByWhatHappenedToThem)
{
    Absence requested = absence(QDate(2025, 3, 5), QDate(2025, 3, 8));
    requested.approval = Absence::Approval::Requested;
    EXPECT_EQ(lines({}, with({requested})), QStringList{u"time off requested for mara, 5 to 8 Mar"_qs});

    // The copy keeps the id, which pairs it with the request; only the approval differs, and that
    // reads as approved.
    Absence approved = requested;
    approved.approval.reset();
    EXPECT_EQ(lines(with({requested}), with({approved})), QStringList{u"time off approved for mara, 5 to 8 Mar"_qs});
    Absence moved = approved;
    moved.end = dates::startOfDay(QDate(2025, 3, 9), utc);
    // Here the approval is cleared and the end moves from 8 to 9 Mar in one step: the change of
    // dates wins over the approval, and the line gives the new dates.
    EXPECT_EQ(lines(with({requested}), with({moved})), QStringList{u"time off changed for mara, 5 to 9 Mar"_qs});
    // A removed absence has no later dates, so the line gives the ones it had.
    EXPECT_EQ(lines(with({requested}), {}), QStringList{u"time off removed for mara, 5 to 8 Mar"_qs});
    EXPECT_TRUE(lines(with({requested}), with({requested})).isEmpty());

    const Absence sick = absence(QDate(2025, 4, 1), QDate(2025, 4, 1), Absence::Kind::Sick);
    EXPECT_EQ(lines({}, with({sick})), QStringList{u"sick for mara, 1 Apr"_qs});
    Absence sickNote = sick;
    // A note alone counts as a change, though the line does not quote it.
    sickNote.note = u"flu"_qs;
    EXPECT_EQ(lines(with({sick}), with({sickNote})), QStringList{u"sick changed for mara, 1 Apr"_qs});
    EXPECT_EQ(lines(with({sick}), {}), QStringList{u"sick removed for mara, 1 Apr"_qs});
    Absence requestedSick = sick;
    requestedSick.approval = Absence::Approval::Requested;
    // A request is worded as time off even when its kind is sick.
    EXPECT_EQ(lines({}, with({requestedSick})), QStringList{u"time off requested for mara, 1 Apr"_qs});
}

TEST(TeamChangesTest, OtherFieldsGiveOneLastLine)
{
    PersonDates started;
    started.startDate = dates::startOfDay(QDate(2025, 1, 6), utc);
    EXPECT_EQ(lines({}, started), QStringList{u"dates for mara"_qs});
    const Absence sick = absence(QDate(2025, 4, 1), QDate(2025, 4, 1), Absence::Kind::Sick);
    started.absences = {sick};
    // The absence lines come first, and the start date adds only the general line, without its
    // value.
    EXPECT_EQ(lines({}, started), (QStringList{u"sick for mara, 1 Apr"_qs, u"dates for mara"_qs}));
}

TEST(TeamChangesTest, ARepeatedIdIsComparedWithItsFirstAbsence)
{
    const Absence first = absence(QDate(2025, 3, 5), QDate(2025, 3, 5));
    Absence second = absence(QDate(2025, 6, 1), QDate(2025, 6, 2));
    second.id = first.id;
    // The id finds the first of the two, which equals the one left, so the loss of the second
    // gives no line.
    EXPECT_TRUE(lines(with({first, second}), with({first})).isEmpty());
    // With the order turned round, the id finds the June absence, which differs from the 5 Mar
    // one, so the same id reads as changed.
    EXPECT_EQ(lines(with({second, first}), with({first})), QStringList{u"time off changed for mara, 5 Mar"_qs});
}

TEST(TeamChangesTest, FilesAreDescribedInPathOrder)
{
    PendingTeamFiles files;
    files.insert(u".dovrin/views.json"_qs, PendingTeamFile{std::nullopt, u"[]\n"_qs});
    // An edit holds the harness's text, then ours; no text of ours removes the file, which is
    // worded as a return to the default.
    files.insert(u".dovrin/investments.json"_qs, PendingTeamFile{u"{}\n"_qs, std::nullopt});
    // No label is registered for this path, so the path itself is shown.
    files.insert(u".dovrin/other.json"_qs, PendingTeamFile{std::nullopt, u"{}\n"_qs});
    const std::optional<QString> person = teamfiles::personText(
        with({absence(QDate(2025, 3, 5), QDate(2025, 3, 5), Absence::Kind::Sick)}), utc);
    ASSERT_TRUE(person);
    // The earlier text does not parse, so the absence is described as added to empty dates.
    files.insert(*teamfiles::personPath(mara), PendingTeamFile{u"not json"_qs, person});
    OrgConfigSlices registered;
    registerFeatureSlices(registered);
    EXPECT_EQ(teamchanges::describe(files, teamfiles::fileLabels(registered), utc, british),
              (QStringList{u"investment categories back to the default"_qs, u".dovrin/other.json"_qs,
                           u"sick for mara, 5 Mar"_qs, u"views"_qs}));
}

TEST(TeamChangesTest, CommitMessages)
{
    EXPECT_EQ(teamchanges::commitMessage({}), u"Dovrin: team data"_qs);
    EXPECT_EQ(teamchanges::commitMessage({u"views"_qs}), u"Dovrin: views"_qs);
    EXPECT_EQ(teamchanges::commitMessage({u"views"_qs, u"working week"_qs}),
              u"Dovrin: views; working week\n\n- views\n- working week"_qs);

    // "Dovrin: " (8) + 30 + "; " (2) + 32 = 72 characters.
    const QString thirty(30, u'a');
    const QStringList exactly{thirty, QString(32, u'b')};
    EXPECT_EQ(teamchanges::commitMessage(exactly).section(u'\n', 0, 0).size(), 72);
    EXPECT_EQ(teamchanges::commitMessage(exactly).section(u'\n', 0, 0), u"Dovrin: "_qs + exactly.join(u"; "_qs));
    const QStringList longer{thirty, QString(33, u'b')};
    // One character more would make 73, so the headline keeps the first entry and counts the rest:
    // 8 + 30 + 12 = 50 characters.
    EXPECT_EQ(teamchanges::commitMessage(longer).section(u'\n', 0, 0), u"Dovrin: "_qs + thirty + u", and 1 more"_qs);
    // Characters as a reader counts them: an accented letter made of two code points is one.
    const QStringList accents{QString(30, u'a'), QString(32, u'b').replace(0, 1, u"e\u0301"_qs)};
    // The headline has 73 UTF-16 units but 72 characters, so a limit checked with size() would
    // wrongly shorten it.
    EXPECT_EQ(teamchanges::commitMessage(accents).section(u'\n', 0, 0), u"Dovrin: "_qs + accents.join(u"; "_qs));
}

} // namespace
