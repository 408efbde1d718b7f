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

template <typename E, std::size_t N>
QString textOf(E value, const json::EnumName<E> (&names)[N])
{
    const std::string_view name = json::enumName(value, names);
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

QDateTime requiredDate(const json::Value &v, std::string_view name)
{
    const double seconds = v.required<double>(name);
    QDateTime instant = dates::fromReferenceSeconds(seconds);
    if (!instant.isValid())
        v[name].fail(QStringLiteral("expected a date"));
    return instant;
}

std::optional<QDateTime> optionalDate(const json::Value &v, std::string_view name)
{
    if (!v.optional<double>(name))
        return std::nullopt;
    return requiredDate(v, name);
}

void dateField(json::Writer &w, std::string_view name, const std::optional<QDateTime> &instant)
{
    if (instant)
        w.field(name, dates::toReferenceSeconds(*instant));
}

} // namespace

void fromJson(const json::Value &v, Absence &out)
{
    const QString id = v.required<QString>("id");
    out.id = QUuid::fromString(id);
    if (out.id.isNull())
        v["id"].fail(QStringLiteral("expected a UUID"));
    out.kind = json::decodeEnum(v["kind"], kindNames);
    out.start = requiredDate(v, "start");
    out.end = requiredDate(v, "end");
    out.note = v.required<QString>("note");
    if (const auto half = v.find("half"); half && !half->isNull())
        out.half = json::decodeEnum(*half, halfNames);
    if (const auto approval = v.find("approval"); approval && !approval->isNull())
        out.approval = json::decodeEnum(*approval, approvalNames);
}

void toJson(json::Writer &w, const Absence &absence)
{
    w.beginObject();
    w.field("id", absence.id.toString(QUuid::WithoutBraces).toUpper());
    w.field("kind", json::enumName(absence.kind, kindNames));
    dateField(w, "start", absence.start);
    dateField(w, "end", absence.end);
    w.field("note", absence.note);
    if (absence.half)
        w.field("half", json::enumName(*absence.half, halfNames));
    if (absence.approval)
        w.field("approval", json::enumName(*absence.approval, approvalNames));
    w.endObject();
}

bool PersonDates::isEmpty() const
{
    return !startDate && !endDate && absences.isEmpty() && !holidayRegion && !workWeek && !timeZone
        && !allowance && !carryOver;
}

void fromJson(const json::Value &v, PersonDates &out)
{
    out.startDate = optionalDate(v, "startDate");
    out.endDate = optionalDate(v, "endDate");
    out.absences = v.required<QList<Absence>>("absences");
    out.holidayRegion = v.optional<json::RawJson>("holidayRegion");
    out.workWeek = v.optional<json::RawJson>("workWeek");
    out.timeZone = v.optional<QString>("timeZone");
    out.allowance = v.optional<double>("allowance");
    out.carryOver = v.optional<QMap<QString, double>>("carryOver");
}

void toJson(json::Writer &w, const PersonDates &dates)
{
    w.beginObject();
    dateField(w, "startDate", dates.startDate);
    dateField(w, "endDate", dates.endDate);
    w.field("absences", dates.absences);
    w.field("holidayRegion", dates.holidayRegion);
    w.field("workWeek", dates.workWeek);
    w.field("timeZone", dates.timeZone);
    w.field("allowance", dates.allowance);
    w.field("carryOver", dates.carryOver);
    w.endObject();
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
    kind = textOf(absence.kind, kindNames);
    start = absence.start;
    end = absence.end;
    half = absence.half ? std::optional<QString>(textOf(*absence.half, halfNames)) : std::nullopt;
    note = absence.note;
    approval = absence.approval ? std::optional<QString>(textOf(*absence.approval, approvalNames)) : std::nullopt;
    updatedAt = QDateTime::currentDateTimeUtc();
}

Absence AbsenceRecord::absence() const
{
    Absence out;
    out.id = id;
    out.kind = kind == u"Sick" ? Absence::Kind::Sick : Absence::Kind::Holiday;
    out.start = start;
    out.end = end;
    out.note = note;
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
            dates = {};
        }
    }
    dates.absences.clear();
    dates.absences.reserve(record.absences.size());
    for (const AbsenceRecord &absence : record.absences)
        dates.absences.push_back(absence.absence());
    std::stable_sort(dates.absences.begin(), dates.absences.end(),
                     [](const Absence &a, const Absence &b) { return a.start < b.start; });
    return dates;
}

} // namespace userrecords
