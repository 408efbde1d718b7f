/*
 * Translates between the absence and date values the program works with and the records the store
 * keeps. Enum values become text through one name table per enum, and personDates() rebuilds a
 * person from two sources: the settings from the JSON in `details`, the absences from their own
 * records. detailsJson() writes the matching half, so an absence is never kept in both places.
 */
#include "storage/UserRecords.h"

#include "foundation/Dates.h"

#include <QDate>
#include <QTime>

#include <algorithm>

namespace {

constexpr json::EnumName<Absence::Kind> kindNames[] = {{Absence::Kind::Holiday, "Holiday"},
                                                       {Absence::Kind::Sick, "Sick"}};
constexpr json::EnumName<Absence::HalfDay> halfNames[] = {{Absence::HalfDay::Morning, "Morning"},
                                                          {Absence::HalfDay::Afternoon, "Afternoon"}};
constexpr json::EnumName<Absence::Approval> approvalNames[] = {{Absence::Approval::Requested, "requested"}};

// The value also selects the table, since enumNames() is overloaded on the enum type; a new enum
// needs its own overload before it can be used here.
template <typename E>
QString textOf(E value)
{
    const std::string_view name = json::enumName(value, enumNames(value));
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

} // namespace

std::span<const json::EnumName<Absence::Kind>> enumNames(Absence::Kind)
{
    return kindNames;
}

std::span<const json::EnumName<Absence::HalfDay>> enumNames(Absence::HalfDay)
{
    return halfNames;
}

std::span<const json::EnumName<Absence::Approval>> enumNames(Absence::Approval)
{
    return approvalNames;
}

bool PersonDates::isEmpty() const
{
    // The optionals are tested for presence, not value: an allowance of 0 still counts as
    // recorded, so such a person is not empty.
    return !startDate && !endDate && absences.isEmpty() && !holidayRegion && !workWeek && !timeZone
        && !allowance && !carryOver;
}

namespace storedtime {

QDateTime distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

double toSeconds(const QDateTime &instant)
{
    return dates::toReferenceSeconds(instant);
}

QDateTime fromSeconds(double seconds)
{
    return dates::fromReferenceSeconds(seconds);
}

} // namespace storedtime

PersonRecord::PersonRecord(QString org_, QString login_)
    : org(std::move(org_))
    , login(std::move(login_))
{
}

AbsenceRecord::AbsenceRecord(const Absence &absence)
    : id(absence.id)
{
    update(absence);
}

void AbsenceRecord::update(const Absence &absence)
{
    kind = textOf(absence.kind);
    start = absence.start;
    end = absence.end;
    // Assigning nullopt clears an earlier text, so a "Morning" absence changed to a whole day does
    // not stay a half day.
    half = absence.half ? std::optional<QString>(textOf(*absence.half)) : std::nullopt;
    note = absence.note;
    approval = absence.approval ? std::optional<QString>(textOf(*absence.approval)) : std::nullopt;
    updatedAt = QDateTime::currentDateTimeUtc();
}

Absence AbsenceRecord::absence() const
{
    Absence out;
    out.id = id;
    // These literals repeat the texts of the name tables above; a text changed only there would be
    // written but no longer recognised here, and a sick day would read back as a holiday.
    out.kind = kind == u"Sick" ? Absence::Kind::Sick : Absence::Kind::Holiday;
    out.start = start;
    out.end = end;
    out.note = note;
    // An empty optional compares unequal to any text, so a missing half needs no check of its own.
    if (half == u"Morning")
        out.half = Absence::HalfDay::Morning;
    else if (half == u"Afternoon")
        out.half = Absence::HalfDay::Afternoon;
    if (approval == u"requested")
        out.approval = Absence::Approval::Requested;
    return out;
}

OrgConfigRecord::OrgConfigRecord(QString org_)
    : org(std::move(org_))
{
}

HiddenRecord::HiddenRecord(QString key_)
    : key(std::move(key_))
{
}

StarRecord::StarRecord(QString org_)
    : org(std::move(org_))
{
}

namespace userrecords {

QByteArray detailsJson(const PersonDates &dates)
{
    PersonDates withoutAbsences = dates;
    // The list is emptied rather than dropped from the JSON, because decoding fails without an
    // `absences` field.
    withoutAbsences.absences.clear();
    return json::encode(withoutAbsences);
}

PersonDates personDates(const PersonRecord &record)
{
    PersonDates dates;
    if (record.details) {
        try {
            dates = json::decode<PersonDates>(*record.details);
        } catch (const json::DecodeError &) {
            // Unreadable details cost only the settings; the absences below are still filled in
            // from their records.
            dates = {};
        }
    }
    dates.absences.clear();
    dates.absences.reserve(record.absences.size());
    for (const AbsenceRecord &absence : record.absences)
        dates.absences.push_back(absence.absence());
    // Stable, so absences with the same start keep their order in the record: starts 5 May (a), 2
    // May (b), 5 May (c) give b, a, c.
    std::stable_sort(dates.absences.begin(), dates.absences.end(),
                     [](const Absence &a, const Absence &b) { return a.start < b.start; });
    return dates;
}

} // namespace userrecords
