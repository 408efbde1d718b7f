// The people dates store: local records written through the user data store and read back, one
// signal per change and none for a change that changes nothing, empty records removed, the
// setters' rules, and the harness mode, where the team data is the only source and writes are
// staged as team files.
#include "dates/PeopleDatesStore.h"

#include "foundation/Dates.h"
#include "platform/Preferences.h"
#include "storage/UserDatabase.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QUuid>

namespace {

// A store here has two possible sources, the user database and a harness set with setTeam, and the
// choice is made per organisation. Local tests change one store, count its signals, and check what
// was saved through a second store or the database itself. In the harness test a write only
// reaches the staged list and is not applied to the harness's people, so the test sets up that
// state by hand. Midnights are built in UTC to keep results independent of the machine's zone.
const QTimeZone utc = QTimeZone::utc();
const QString acme = QStringLiteral("acme");
const QString mara = QStringLiteral("mara");

// Both ends are the midnight that begins their day, so a one-day absence has equal start and end.
// Each call makes a new id, so two calls with the same dates give two separate absences.
Absence holiday(QDate first, QDate last)
{
    Absence a;
    a.id = QUuid::createUuid();
    a.start = dates::startOfDay(first, utc);
    a.end = dates::startOfDay(last, utc);
    return a;
}

//! The harness's team data as the harness feature will hand it over: files per organisation.
class FakeHarness final : public HarnessPeople
{
public:
    std::optional<QMap<QString, PersonDates>> people(const QString &org) const override
    {
        // The nullopt tells the store that this organisation has no team data. Returning the
        // lookup alone would give an empty map, the same answer as for a team with nobody
        // recorded.
        if (!orgs.contains(org))
            return std::nullopt;
        return orgs.value(org);
    }
    QMap<QString, QString> unreadablePeople(const QString &org) const override { return unreadable.value(org); }
    // Adds one entry per file, not per call, and leaves orgs alone, so people() keeps giving the
    // old answer after a write.
    void stageChanges(const QString &org, const QMap<QString, std::optional<QByteArray>> &files) override
    {
        for (auto it = files.begin(); it != files.end(); ++it)
            staged.append({org, it.key(), it.value()});
    }
    struct Staged
    {
        QString org;
        QString path;
        // Nullopt asks for the file to be removed.
        std::optional<QByteArray> text;
    };
    QMap<QString, QMap<QString, PersonDates>> orgs;
    QMap<QString, QMap<QString, QString>> unreadable;
    QList<Staged> staged;
};

class PeopleDatesStoreTest : public testing::Test
{
protected:
    Preferences m_preferences;
    UserDatabase m_database{m_preferences};
};

TEST_F(PeopleDatesStoreTest, LocalChangesAreSavedOnceAndReadBack)
{
    PeopleDatesStore store(m_database);
    QSignalSpy changed(&store, &PeopleDatesStore::datesChanged);
    const Absence first = holiday(QDate(2025, 6, 9), QDate(2025, 6, 13));
    store.saveAbsence(acme, mara, first);
    EXPECT_EQ(changed.size(), 1);
    store.saveAbsence(acme, mara, first);
    EXPECT_EQ(changed.size(), 1) << "the same absence again changes nothing";

    Absence earlier = holiday(QDate(2025, 3, 3), QDate(2025, 3, 3));
    store.saveAbsence(acme, mara, earlier);
    EXPECT_EQ(store.personDates(acme, mara).absences, (QList<Absence>{first, earlier})) << "appended, not sorted";
    // The copy keeps its id, which is how the store knows to replace the June absence at index 0
    // instead of appending a third.
    Absence edited = first;
    edited.note = QStringLiteral("Lisbon");
    store.saveAbsence(acme, mara, edited);
    EXPECT_EQ(store.personDates(acme, mara).absences.first(), edited) << "replaced in place";

    // A negative allowance is raised to 0, which is still a set value; only nullopt below takes
    // the allowance away.
    store.setAllowance(acme, mara, -3);
    EXPECT_EQ(store.personDates(acme, mara).allowance, 0.0);
    store.setOwnAllowance(acme, mara, std::nullopt);
    EXPECT_FALSE(store.personDates(acme, mara).allowance);
    // The setters above have signalled too, so the count is compared with a fresh baseline.
    const qsizetype before = changed.size();
    store.editOwnWorkWeek(acme, mara, [](WorkWeek &w) { w.days.insert(7); });
    store.setTimeZone(acme, mara, std::nullopt);
    EXPECT_EQ(changed.size(), before) << "no own week to edit, no zone to clear";

    // With an own week in place, the same edit that was ignored above now takes effect.
    store.setOwnWorkWeek(acme, mara, true, WorkWeek::defaultWeek());
    store.editOwnWorkWeek(acme, mara, [](WorkWeek &w) { w.days.insert(7); });
    EXPECT_TRUE(peopledates::workWeek(store.personDates(acme, mara))->days.contains(7));

    // A new store on the same database can know only what the first one saved. The March absence
    // now leads, although the first store held it second.
    PeopleDatesStore reread(m_database);
    EXPECT_EQ(reread.personDates(acme, mara).absences, (QList<Absence>{earlier, edited}))
        << "read back earliest first";
    EXPECT_EQ(peopledates::workWeek(reread.personDates(acme, mara)), peopledates::workWeek(store.personDates(acme, mara)));
    EXPECT_FALSE(reread.isShared(acme));
    EXPECT_TRUE(reread.whereKept(acme).contains(QStringLiteral("UserData"))) << reread.whereKept(acme).toStdString();
    EXPECT_FALSE(reread.whereKept(acme).contains(QStringLiteral("Mac")));
}

TEST_F(PeopleDatesStoreTest, ClearingTheLastFieldRemovesThePerson)
{
    PeopleDatesStore store(m_database);
    store.setDate(acme, mara, PeopleDatesStore::DateField::Start, true, utc);
    // Switching the date on fills in the start of today: at 15:40 UTC it records 00:00 of that
    // day.
    EXPECT_EQ(*store.personDates(acme, mara).startDate, dates::startOfDay(QDateTime::currentDateTimeUtc(), utc));
    store.setDate(acme, mara, PeopleDatesStore::DateField::Start, false, utc);
    EXPECT_TRUE(store.localDates().contains(acme)) << "the organisation's map stays";
    EXPECT_FALSE(store.localDates().value(acme).contains(mara));
    // Loaded afresh from the database; value() gives an empty map whether the organisation is
    // absent or merely has nobody left.
    EXPECT_TRUE(m_database.loadPeopleDates().value(acme).isEmpty());
}

TEST_F(PeopleDatesStoreTest, HarnessTeamDataIsTheOnlySourceAndWritesAreStaged)
{
    PeopleDatesStore store(m_database);
    // The same zone that holiday() uses, so its midnights are midnights to the store as well.
    store.setZone(utc);
    // Saved before a harness is set, so it goes to the database. It is there to show later that it
    // is neither read nor overwritten.
    store.setTimeZone(acme, mara, QStringLiteral("Europe/Lisbon"));
    FakeHarness harness;
    PersonDates theirs;
    theirs.timeZone = QStringLiteral("Asia/Tokyo");
    harness.orgs[acme][QStringLiteral("kenji")] = theirs;
    store.setTeam(&harness);

    EXPECT_TRUE(store.isShared(acme));
    EXPECT_TRUE(store.personDates(acme, mara).isEmpty()) << "the local record is not consulted";
    EXPECT_EQ(store.orgDates(acme).keys(), QStringList{QStringLiteral("kenji")});
    EXPECT_TRUE(store.whereKept(acme).contains(QStringLiteral("shared")));

    Absence sick = holiday(QDate(2025, 6, 2), QDate(2025, 6, 3));
    sick.kind = Absence::Kind::Sick;
    // Moves the end from 00:00 to 01:00 and leaves the start at midnight, so the text shows both
    // forms: a bare date for the start, a full time for the end.
    sick.end = sick.end.addSecs(3600);
    store.saveAbsence(acme, mara, sick);
    ASSERT_EQ(harness.staged.size(), 1);
    EXPECT_EQ(harness.staged[0].path, u".dovrin/people/mara.json");
    ASSERT_TRUE(harness.staged[0].text);
    const QString text = QString::fromUtf8(*harness.staged[0].text);
    EXPECT_TRUE(text.contains(QStringLiteral("\"start\": \"2025-06-02\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\"end\": \"2025-06-03T01:00:00Z\""))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(u'\n'));
    EXPECT_LT(text.indexOf(u"\"absences\""), text.indexOf(u"\"kind\"")) << "keys sorted, nested after";
    EXPECT_EQ(m_database.loadPeopleDates().value(acme).value(mara).timeZone, QStringLiteral("Europe/Lisbon"))
        << "the local store is untouched";

    // The staged absence never reached orgs, so mara's team record is put there by hand. It holds
    // only a time zone, and clearing that one field empties it.
    harness.orgs[acme][mara] = [] {
        PersonDates d;
        d.timeZone = QStringLiteral("Europe/Paris");
        return d;
    }();
    store.setTimeZone(acme, mara, std::nullopt);
    ASSERT_EQ(harness.staged.size(), 2);
    EXPECT_FALSE(harness.staged[1].text) << "an emptied record removes the file";

    // The harness is still set, but it has no entry for this organisation and answers nullopt.
    EXPECT_FALSE(store.isShared(QStringLiteral("globex"))) << "an organisation without team data stays local";
}

} // namespace
