/*
 * Checks how absences and people's dates pass between their values, the records that store them
 * and JSON text. An AbsenceRecord is built from an Absence and gives one back through absence(),
 * while personDates joins a PersonRecord's details text and its absence records into one
 * PersonDates. detailsJson goes the other way for the details and empties the absences list, since
 * the records hold the absences. The tests share no state, and those with a table run its rows
 * under SCOPED_TRACE, so a failure names its row.
 */
#include "storage/UserRecords.h"

#include "foundation/Dates.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QTime>

namespace {

QDateTime day(int year, int month, int dayOfMonth)
{
    return QDateTime(QDate(year, month, dayOfMonth), QTime(0, 0), Qt::UTC);
}

// Ends on the day after startDay, both in March 2024, so startDay may be at most 30: 31 would ask
// for 32 March, an invalid QDate. The id is random, so a test must keep the value it made and
// compare with that, not build a second one.
Absence absence(int startDay, QString note = {})
{
    Absence a;
    a.id = QUuid::createUuid();
    a.start = day(2024, 3, startDay);
    a.end = day(2024, 3, startDay + 1);
    a.note = std::move(note);
    return a;
}

// Sets just the texts that absence() has to interpret; the id stays the one the record gave
// itself.
AbsenceRecord stored(const QString &kind, std::optional<QString> half, std::optional<QString> approval)
{
    AbsenceRecord record;
    record.kind = kind;
    record.half = std::move(half);
    record.approval = std::move(approval);
    return record;
}

} // namespace

// Reading rejects none of these texts. Case counts, so "sick" falls back to Holiday and
// "afternoon" to a whole day, and an empty approval results from "approved" as well as from no
// text. JSON decoding is stricter and throws on a lower-case kind.
TEST(AbsenceRecordTest, StoredTextsReadExactlyAndLeniently)
{
    struct Case
    {
        const char *name;
        AbsenceRecord record;
        Absence::Kind kind;
        std::optional<Absence::HalfDay> half;
        std::optional<Absence::Approval> approval;
    };
    const std::optional<QString> none;
    const Case cases[] = {
        {"sick", stored("Sick", none, none), Absence::Kind::Sick, {}, {}},
        {"lower-case sick is a holiday", stored("sick", none, none), Absence::Kind::Holiday, {}, {}},
        {"empty kind is a holiday", stored("", none, none), Absence::Kind::Holiday, {}, {}},
        {"unknown kind is a holiday", stored("Vacation", none, none), Absence::Kind::Holiday, {}, {}},
        {"morning", stored("Holiday", QString("Morning"), none), Absence::Kind::Holiday, Absence::HalfDay::Morning, {}},
        {"afternoon", stored("Holiday", QString("Afternoon"), none), Absence::Kind::Holiday,
         Absence::HalfDay::Afternoon, {}},
        {"lower-case afternoon is a whole day", stored("Holiday", QString("afternoon"), none),
         Absence::Kind::Holiday, {}, {}},
        {"PM is a whole day", stored("Holiday", QString("PM"), none), Absence::Kind::Holiday, {}, {}},
        {"requested", stored("Holiday", none, QString("requested")), Absence::Kind::Holiday, {},
         Absence::Approval::Requested},
        {"approved text is approved", stored("Holiday", none, QString("approved")), Absence::Kind::Holiday, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Absence read = c.record.absence();
        EXPECT_EQ(read.kind, c.kind);
        EXPECT_EQ(read.half, c.half);
        EXPECT_EQ(read.approval, c.approval);
        EXPECT_EQ(read.id, c.record.id);
    }
}

TEST(AbsenceRecordTest, WritesTheTextsOfTheValue)
{
    struct Case
    {
        const char *name;
        Absence::Kind kind;
        std::optional<Absence::HalfDay> half;
        std::optional<Absence::Approval> approval;
        QString kindText;
        std::optional<QString> halfText;
        std::optional<QString> approvalText;
    };
    const Case cases[] = {
        {"plain holiday", Absence::Kind::Holiday, {}, {}, "Holiday", {}, {}},
        {"sick morning", Absence::Kind::Sick, Absence::HalfDay::Morning, {}, "Sick", QString("Morning"), {}},
        {"requested afternoon", Absence::Kind::Holiday, Absence::HalfDay::Afternoon, Absence::Approval::Requested,
         "Holiday", QString("Afternoon"), QString("requested")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Absence value = absence(4, QStringLiteral("note"));
        value.kind = c.kind;
        value.half = c.half;
        value.approval = c.approval;
        // Taken before the record is made, to bound its own time stamp from below; an exact
        // comparison would fail as soon as the clock moved between the two calls.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const AbsenceRecord record(value);
        EXPECT_EQ(record.id, value.id) << "carries the absence's id, not a fresh one";
        EXPECT_EQ(record.kind, c.kindText);
        EXPECT_EQ(record.half, c.halfText);
        EXPECT_EQ(record.approval, c.approvalText);
        EXPECT_EQ(record.note, QStringLiteral("note"));
        EXPECT_EQ(record.start, value.start);
        EXPECT_EQ(record.end, value.end);
        EXPECT_GE(record.updatedAt, before);
        EXPECT_FALSE(record.person.has_value());
        EXPECT_EQ(record.absence(), value) << "reads back as the value it was made from";
    }
}

TEST(UserRecordsTest, NewRecordsHaveTheirDefaults)
{
    const PersonRecord person(QStringLiteral("acme"), QStringLiteral("ada"));
    EXPECT_EQ(person.updatedAt, storedtime::distantPast());
    EXPECT_EQ(storedtime::distantPast().date(), QDate(1, 1, 1));
    EXPECT_FALSE(person.details.has_value());
    EXPECT_TRUE(person.absences.isEmpty());

    const AbsenceRecord first;
    const AbsenceRecord second;
    EXPECT_NE(first.id, second.id) << "each absence record starts with a fresh id";
    EXPECT_EQ(first.kind, QStringLiteral("Holiday"));

    const OrgConfigRecord config(QStringLiteral("acme"));
    EXPECT_FALSE(config.config.has_value());
    EXPECT_EQ(config.updatedAt, storedtime::distantPast());

    // Identity, not content, makes two records equal.
    HiddenRecord a(QStringLiteral("k"));
    HiddenRecord b(QStringLiteral("k"));
    a.objectId = 1;
    b.objectId = 2;
    EXPECT_NE(a, b);
    b.objectId = 1;
    b.key = QStringLiteral("other");
    EXPECT_EQ(a, b);
    // Equal values must hash alike, or QSet and QHash would miss them. A hash that took in the key
    // would fail here, where the keys are "k" and "other".
    EXPECT_EQ(qHash(a), qHash(b));
}

TEST(UserRecordsTest, PersonDatesFromARecord)
{
    const Absence early = absence(2);
    const Absence late = absence(20);
    PersonDates withListedAbsences;
    withListedAbsences.timeZone = QStringLiteral("Europe/Oslo");
    withListedAbsences.absences = {absence(9)};
    // Encoded with json::encode because detailsJson would empty the list; this text really holds
    // the absence of 9 March that personDates must leave out.
    const QByteArray listedJson = json::encode(withListedAbsences);

    struct Case
    {
        const char *name;
        std::optional<QByteArray> details;
        QList<Absence> records;
        std::optional<QString> timeZone;
        QList<Absence> expected;
    };
    // Absences come from the records, earliest first, whatever becomes of the details. A failed
    // decode drops the details whole: {"timeZone":"UTC"} lacks absences, so the time zone expected
    // is empty, yet the absence of 2 March comes through.
    const Case cases[] = {
        {"no details, two absences out of order", std::nullopt, {late, early}, {}, {early, late}},
        {"details listing absences read only the records'", listedJson, {late}, QString("Europe/Oslo"), {late}},
        {"undecodable details still give the absences", QByteArray("{not json"), {late, early}, {}, {early, late}},
        {"details without an absences member don't decode", QByteArray(R"({"timeZone":"UTC"})"), {early}, {}, {early}},
        {"no details and no absences", std::nullopt, {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PersonRecord record(QStringLiteral("acme"), QStringLiteral("ada"));
        record.details = c.details;
        for (const Absence &a : c.records)
            record.absences.push_back(AbsenceRecord(a));
        const PersonDates dates = userrecords::personDates(record);
        EXPECT_EQ(dates.absences, c.expected);
        EXPECT_EQ(dates.timeZone, c.timeZone);
        EXPECT_FALSE(dates.startDate.has_value());
        // Holds because no row sets a further field: only an absence or a time zone can make these
        // dates non-empty.
        EXPECT_EQ(dates.isEmpty(), c.expected.isEmpty() && !c.timeZone);
    }
}

TEST(UserRecordsTest, JsonKeepsDatesAsSecondsSince2001AndDetailsWithoutAbsences)
{
    PersonDates dates;
    // One day after 1 January 2001 in UTC, so the text must hold 24 × 3600 = 86400. A local
    // midnight would shift that by the zone's offset.
    dates.startDate = day(2001, 1, 2);
    dates.absences = {absence(5, QStringLiteral("ski \"trip\""))};
    dates.absences[0].half = Absence::HalfDay::Morning;
    dates.holidayRegion = json::RawJson{R"({"country":"NO"})"};
    dates.allowance = 25.5;
    dates.carryOver = QMap<QString, double>{{QStringLiteral("2023"), 3.0}};

    const QByteArray text = json::encode(dates);
    EXPECT_TRUE(text.contains(R"("startDate":86400)")) << text.constData();
    // QUuid prints lower-case digits, hence toUpper: the id is written in upper case and without
    // braces.
    EXPECT_TRUE(text.contains(dates.absences[0].id.toString(QUuid::WithoutBraces).toUpper().toUtf8()));
    EXPECT_TRUE(text.contains(R"("half":"Morning")"));
    EXPECT_EQ(json::decode<PersonDates>(text), dates) << "round-trips whole";

    const QByteArray details = userrecords::detailsJson(dates);
    // The member stays as an empty list instead of being left out, because decoding throws without
    // it, as checked below.
    EXPECT_TRUE(details.contains(R"("absences":[])")) << details.constData();
    const PersonDates fromDetails = json::decode<PersonDates>(details);
    EXPECT_TRUE(fromDetails.absences.isEmpty());
    EXPECT_EQ(fromDetails.holidayRegion, dates.holidayRegion);
    EXPECT_EQ(fromDetails.allowance, dates.allowance);

    EXPECT_THROW(json::decode<PersonDates>(R"({"timeZone":"UTC"})"), json::DecodeError);
    EXPECT_TRUE(json::decode<PersonDates>(R"({"absences":[]})").isEmpty());
    // Zero is a real date here, midnight UTC on 1 January 2001, not a missing one.
    const QByteArray sick = R"({"absences":[{"id":"0F5D3C2B-1A2B-4C3D-8E9F-000000000001","kind":"Sick","start":0,"end":0,"note":""}]})";
    EXPECT_EQ(json::decode<PersonDates>(sick).absences.size(), 1);
    // Alters just the kind in a text that has decoded, so nothing else can cause the throw.
    QByteArray lowerCase = sick;
    lowerCase.replace(R"("kind":"Sick")", R"("kind":"sick")");
    EXPECT_THROW(json::decode<PersonDates>(lowerCase), json::DecodeError) << "kinds are read exactly";
    EXPECT_TRUE(PersonDates{}.isEmpty());
    EXPECT_FALSE(fromDetails.isEmpty());
}
