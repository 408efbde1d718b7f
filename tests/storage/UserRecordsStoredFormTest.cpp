// The stored forms of people's dates, pinned by texts that earlier builds wrote: a person record's
// details and the older preferences' dates with absences must read back as the same values and be
// written again byte for byte.
#include "storage/UserRecords.h"

#include "support/QtPrinters.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QTime>

namespace {

// Midnight in UTC, so that the instants behind the dates, and with them the stored text, don't
// depend on the time zone of the machine that runs the test.
QDateTime day(int year, int month, int dayOfMonth)
{
    return QDateTime(QDate(year, month, dayOfMonth), QTime(0, 0), Qt::UTC);
}

Absence absence(const char *id, Absence::Kind kind, QDateTime start, QDateTime end, const char *note,
    std::optional<Absence::HalfDay> half, std::optional<Absence::Approval> approval)
{
    Absence a;
    a.id = QUuid::fromString(QString::fromLatin1(id));
    a.kind = kind;
    a.start = std::move(start);
    a.end = std::move(end);
    // Read as UTF-8 because one note below has curly quotes, which fromLatin1 would turn into
    // several wrong characters each.
    a.note = QString::fromUtf8(note);
    a.half = half;
    a.approval = approval;
    return a;
}

// Absences stay unset here, so nothing is lost through detailsJson, which writes an empty list in
// their place.
PersonDates storedDetails()
{
    PersonDates dates;
    dates.startDate = day(2019, 9, 2);
    dates.endDate = day(2025, 6, 30);
    dates.holidayRegion = json::RawJson { R"({"country":"NO","subdivision":null})" };
    dates.workWeek = json::RawJson { R"({"days":[2,3,4],"startHour":9,"endHour":15})" };
    dates.timeZone = QStringLiteral("Europe/Oslo");
    dates.allowance = 27.5;
    // QMap keeps its keys sorted, so 2023 comes before 2024 whatever the insertion order; the
    // bytes written depend on that.
    dates.carryOver = QMap<QString, double> { { QStringLiteral("2023"), 3 }, { QStringLiteral("2024"), 1.5 } };
    return dates;
}

QMap<QString, QMap<QString, PersonDates>> storedPeopleDates()
{
    PersonDates ada;
    ada.startDate = day(2020, 1, 6);
    // The starts run July, March, December: list order is part of the value, so sorting by date on
    // the way in or out would break the match. Between them the three cover a non-ASCII, an empty
    // and a plain note, no half day and both halves, and an absent and a requested approval.
    ada.absences = {
        absence("0F5D3C2B-1A2B-4C3D-8E9F-000000000001", Absence::Kind::Holiday, day(2024, 7, 1), day(2024, 7, 12),
            "Summer “cabin” trip", std::nullopt, std::nullopt),
        absence("0F5D3C2B-1A2B-4C3D-8E9F-000000000002", Absence::Kind::Sick, day(2024, 3, 4), day(2024, 3, 4), "",
            Absence::HalfDay::Afternoon, std::nullopt),
        absence("0F5D3C2B-1A2B-4C3D-8E9F-000000000003", Absence::Kind::Holiday, day(2024, 12, 23), day(2024, 12, 27),
            "Jul", Absence::HalfDay::Morning, Absence::Approval::Requested),
    };
    PersonDates bo;
    bo.timeZone = QStringLiteral("UTC");
    PersonDates cy = storedDetails();
    return { { QStringLiteral("acme"), { { QStringLiteral("ada"), ada }, { QStringLiteral("bo"), bo } } },
        { QStringLiteral("zeta"), { { QStringLiteral("cy"), cy } } } };
}

} // namespace

TEST(UserRecordsStoredForm, PersonDetailsReadBackAndAreWrittenAgainByteForByte)
{
    readStoredForm(QStringLiteral("person-details.json"), storedDetails());
    EXPECT_EQ(userrecords::detailsJson(storedDetails()), testData(QStringLiteral("person-details.json")));
}

TEST(UserRecordsStoredForm, PeopleDatesWithAbsencesReadBackAndAreWrittenAgainByteForByte)
{
    readStoredForm(QStringLiteral("people-dates.json"), storedPeopleDates());
}

