#pragma once

#include "foundation/Json.h"

#include <QByteArray>
#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>

// The values the user data store exchanges with the rest of the program (an absence, a person's
// dates) and the records it keeps them in. Dates inside the stored JSON are numbers of seconds
// since 2001-01-01 00:00:00 UTC, the form earlier builds wrote into the preferences and the store.

//! One stretch of time off, compared field by field; `id` tells one absence of a person from
//! another.
struct Absence
{
    enum class Kind : quint8 { Holiday, Sick };
    enum class HalfDay : quint8 { Morning, Afternoon };
    //! Absent means approved.
    enum class Approval : quint8 { Requested };

    QUuid id;
    Kind kind = Kind::Holiday;
    //! The first day.
    QDateTime start;
    //! The last day.
    QDateTime end;
    QString note;
    //! Only for a half day.
    std::optional<HalfDay> half;
    std::optional<Approval> approval;

    friend bool operator==(const Absence &, const Absence &) = default;

    static constexpr auto fields = std::tuple{json::field("id", &Absence::id, json::lenientUuidText),
                                              json::field("kind", &Absence::kind),
                                              json::field("start", &Absence::start, json::referenceDate),
                                              json::field("end", &Absence::end, json::referenceDate),
                                              json::field("note", &Absence::note),
                                              json::optional("half", &Absence::half),
                                              json::optional("approval", &Absence::approval)};
};

//! "Holiday", "Sick"; "Morning", "Afternoon"; "requested".
std::span<const json::EnumName<Absence::Kind>> enumNames(Absence::Kind);
std::span<const json::EnumName<Absence::HalfDay>> enumNames(Absence::HalfDay);
std::span<const json::EnumName<Absence::Approval>> enumNames(Absence::Approval);

//! One person's dates and working settings. The store reads and replaces only `absences`; the
//! region and the working week travel as the JSON they were written as.
struct PersonDates
{
    std::optional<QDateTime> startDate;
    std::optional<QDateTime> endDate;
    QList<Absence> absences;
    std::optional<json::RawJson> holidayRegion;
    std::optional<json::RawJson> workWeek;
    std::optional<QString> timeZone;
    //! Days of leave a year.
    std::optional<double> allowance;
    std::optional<QMap<QString, double>> carryOver;

    //! Records nothing: no dates, no absences and none of the optional settings.
    bool isEmpty() const;

    friend bool operator==(const PersonDates &, const PersonDates &) = default;

    //! Fails when `absences` is missing: text without it is not a person's dates.
    static constexpr auto fields = std::tuple{
        json::optional("startDate", &PersonDates::startDate, json::referenceDate),
        json::optional("endDate", &PersonDates::endDate, json::referenceDate),
        json::field("absences", &PersonDates::absences),
        json::optional("holidayRegion", &PersonDates::holidayRegion),
        json::optional("workWeek", &PersonDates::workWeek),
        json::optional("timeZone", &PersonDates::timeZone),
        json::optional("allowance", &PersonDates::allowance),
        json::optional("carryOver", &PersonDates::carryOver)};
};

//! Instants in the stored form.
namespace storedtime {

//! 0001-01-01 00:00:00 UTC: the time of a record that was never written.
QDateTime distantPast();
//! Seconds since 2001-01-01 00:00:00 UTC.
double toSeconds(const QDateTime &instant);
QDateTime fromSeconds(double seconds);

} // namespace storedtime

// --- Records -------------------------------------------------------------------------------------
// Records live only inside the store: they are compared and hashed by the identity the store gave
// them when it inserted them (`objectId`, 0 before that), never by their attributes.

struct AbsenceRecord;

//! One person's dates in one organisation.
struct PersonRecord
{
    qint64 objectId = 0;
    QString org;
    QString login;
    QDateTime updatedAt = storedtime::distantPast();
    //! JSON of the person's dates with an empty `absences` list.
    std::optional<QByteArray> details;
    //! The person's absences, in no particular order.
    QList<AbsenceRecord> absences;

    PersonRecord() = default;
    PersonRecord(QString org, QString login);

    friend bool operator==(const PersonRecord &a, const PersonRecord &b) { return a.objectId == b.objectId; }
};

//! One absence of one person.
struct AbsenceRecord
{
    qint64 objectId = 0;
    QUuid id = QUuid::createUuid();
    QString kind = QStringLiteral("Holiday");
    QDateTime start = storedtime::distantPast();
    QDateTime end = storedtime::distantPast();
    std::optional<QString> half;
    QString note;
    std::optional<QString> approval;
    QDateTime updatedAt = storedtime::distantPast();
    //! The person record's identity, none while unlinked.
    std::optional<qint64> person;

    AbsenceRecord() = default;
    //! Carries the absence's own id, not a fresh one.
    explicit AbsenceRecord(const Absence &absence);

    //! Writes kind, start, end, half, note and approval from `absence` and sets updatedAt to now;
    //! id and person stay.
    void update(const Absence &absence);
    //! The absence this record holds. Texts it does not know read leniently: any kind but exactly
    //! "Sick" is a holiday, any half but "Morning" or "Afternoon" a whole day, any approval but
    //! "requested" approved.
    Absence absence() const;

    friend bool operator==(const AbsenceRecord &a, const AbsenceRecord &b) { return a.objectId == b.objectId; }
};

//! One organisation's settings, kept as the JSON text the settings were given as.
struct OrgConfigRecord
{
    qint64 objectId = 0;
    QString org;
    QDateTime updatedAt = storedtime::distantPast();
    std::optional<QByteArray> config;

    OrgConfigRecord() = default;
    explicit OrgConfigRecord(QString org);

    friend bool operator==(const OrgConfigRecord &a, const OrgConfigRecord &b) { return a.objectId == b.objectId; }
};

//! One hidden item.
struct HiddenRecord
{
    qint64 objectId = 0;
    QString key;
    QDateTime createdAt = QDateTime::currentDateTimeUtc();

    HiddenRecord() = default;
    explicit HiddenRecord(QString key);

    friend bool operator==(const HiddenRecord &a, const HiddenRecord &b) { return a.objectId == b.objectId; }
};

//! One starred organisation.
struct StarRecord
{
    qint64 objectId = 0;
    QString org;
    QDateTime createdAt = QDateTime::currentDateTimeUtc();

    StarRecord() = default;
    explicit StarRecord(QString org);

    friend bool operator==(const StarRecord &a, const StarRecord &b) { return a.objectId == b.objectId; }
};

inline size_t qHash(const PersonRecord &r, size_t seed = 0) noexcept { return ::qHash(r.objectId, seed); }
inline size_t qHash(const AbsenceRecord &r, size_t seed = 0) noexcept { return ::qHash(r.objectId, seed); }
inline size_t qHash(const OrgConfigRecord &r, size_t seed = 0) noexcept { return ::qHash(r.objectId, seed); }
inline size_t qHash(const HiddenRecord &r, size_t seed = 0) noexcept { return ::qHash(r.objectId, seed); }
inline size_t qHash(const StarRecord &r, size_t seed = 0) noexcept { return ::qHash(r.objectId, seed); }

//! Conversions between person records and people's dates.
namespace userrecords {

//! The JSON kept in `details`: the dates with their absences left out (an empty list).
QByteArray detailsJson(const PersonDates &dates);

//! The person's dates: the decoded details (empty dates when there are none or they don't decode),
//! with the absences replaced by those of `record.absences`, earliest start first. The caller leaves
//! out a result that isEmpty().
PersonDates personDates(const PersonRecord &record);

} // namespace userrecords
