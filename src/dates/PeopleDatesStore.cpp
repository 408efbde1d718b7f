#include "dates/PeopleDatesStore.h"

#include "foundation/Dates.h"
#include "foundation/Files.h"
#include "storage/StorageSettings.h"
#include "storage/UserDatabase.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace peopledates {

QString teamFilePath(const QString &login)
{
    return QStringLiteral(".dovrin/people/") + login + QStringLiteral(".json");
}

namespace {

QJsonValue dateValue(const QDateTime &instant, const QTimeZone &zone)
{
    if (instant == dates::startOfDay(instant, zone))
        return dates::dayKey(instant, zone);
    return dates::toIso8601(instant);
}

QJsonValue rawValue(const json::RawJson &raw)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(raw.text));
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

} // namespace

QByteArray teamFileText(const PersonDates &dates, const QTimeZone &zone)
{
    QJsonObject object;
    if (dates.startDate)
        object.insert(QStringLiteral("startDate"), dateValue(*dates.startDate, zone));
    if (dates.endDate)
        object.insert(QStringLiteral("endDate"), dateValue(*dates.endDate, zone));
    QJsonArray absences;
    for (const Absence &absence : dates.absences) {
        QJsonObject a;
        a.insert(QStringLiteral("id"), absence.id.toString(QUuid::WithoutBraces).toUpper());
        a.insert(QStringLiteral("kind"), kindLabel(absence.kind));
        a.insert(QStringLiteral("start"), dateValue(absence.start, zone));
        a.insert(QStringLiteral("end"), dateValue(absence.end, zone));
        a.insert(QStringLiteral("note"), absence.note);
        if (absence.half)
            a.insert(QStringLiteral("half"), halfDayName(*absence.half));
        if (absence.approval)
            a.insert(QStringLiteral("approval"), QStringLiteral("requested"));
        absences.append(a);
    }
    object.insert(QStringLiteral("absences"), absences);
    if (dates.holidayRegion)
        object.insert(QStringLiteral("holidayRegion"), rawValue(*dates.holidayRegion));
    if (dates.workWeek)
        object.insert(QStringLiteral("workWeek"), rawValue(*dates.workWeek));
    if (dates.timeZone)
        object.insert(QStringLiteral("timeZone"), *dates.timeZone);
    if (dates.allowance)
        object.insert(QStringLiteral("allowance"), *dates.allowance);
    if (dates.carryOver) {
        QJsonObject carry;
        for (auto it = dates.carryOver->constBegin(); it != dates.carryOver->constEnd(); ++it)
            carry.insert(it.key(), it.value());
        object.insert(QStringLiteral("carryOver"), carry);
    }
    // QJsonObject keeps its keys sorted and does not escape "/"; indented output ends in a newline.
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

} // namespace peopledates

PeopleDatesStore::PeopleDatesStore(UserDatabase &database, QObject *parent)
    : QObject(parent)
    , m_database(database)
{
    m_dates = m_database.loadPeopleDates();
    m_database.addListener([self = QPointer<PeopleDatesStore>(this)] {
        if (self)
            self->reload();
    });
}

PeopleDatesStore::~PeopleDatesStore() = default;

bool PeopleDatesStore::isShared(const QString &org) const
{
    return m_team && m_team->people(org).has_value();
}

QString PeopleDatesStore::whereKept(const QString &org) const
{
    if (isShared(org))
        return QStringLiteral("Kept in the organisation's harness (.dovrin/people/), shared with everyone who uses it "
                              "once the team data is committed.");
    return QStringLiteral("Kept only in Dovrin on this computer, in %1.")
        .arg(QDir::toNativeSeparators(QDir(files::bundleFolder()).filePath(QStringLiteral("UserData"))));
}

QMap<QString, PersonDates> PeopleDatesStore::orgDates(const QString &org) const
{
    if (m_team)
        if (std::optional<QMap<QString, PersonDates>> people = m_team->people(org))
            return *people;
    return m_dates.value(org);
}

PersonDates PeopleDatesStore::personDates(const QString &org, const QString &login) const
{
    if (m_team)
        if (std::optional<QMap<QString, PersonDates>> people = m_team->people(org))
            return people->value(login);
    return m_dates.value(org).value(login);
}

std::optional<QString> PeopleDatesStore::unreadableReason(const QString &org, const QString &login) const
{
    if (!isShared(org))
        return std::nullopt;
    const QMap<QString, QString> unreadable = m_team->unreadablePeople(org);
    const auto it = unreadable.constFind(login);
    return it == unreadable.constEnd() ? std::nullopt : std::optional(*it);
}

void PeopleDatesStore::update(const QString &org, const QString &login, const std::function<void(PersonDates &)> &change)
{
    // The empty record shown for a file that did not read is not what the file holds: an edit of
    // it would put that record over the teammate's file.
    if (unreadableReason(org, login))
        return;
    const PersonDates current = personDates(org, login);
    PersonDates changed = current;
    change(changed);
    if (changed == current)
        return;
    if (isShared(org)) {
        const std::optional<QByteArray> text = changed.isEmpty()
            ? std::nullopt
            : std::optional(peopledates::teamFileText(changed, m_zone));
        m_team->stageChanges(org, {{peopledates::teamFilePath(login), text}});
        Q_EMIT datesChanged();
        return;
    }
    QMap<QString, PersonDates> &people = m_dates[org];
    if (changed.isEmpty())
        people.remove(login);
    else
        people.insert(login, changed);
    Q_EMIT datesChanged();
    m_database.savePersonDates(org, login, changed);
}

void PeopleDatesStore::setAllowance(const QString &org, const QString &login, double days)
{
    update(org, login, [days](PersonDates &d) { d.allowance = std::isnan(days) || days < 0 ? 0.0 : days; });
}

void PeopleDatesStore::setOwnAllowance(const QString &org, const QString &login, std::optional<double> days)
{
    update(org, login, [days](PersonDates &d) { d.allowance = days; });
}

void PeopleDatesStore::saveAbsence(const QString &org, const QString &login, const Absence &absence)
{
    update(org, login, [&absence](PersonDates &d) {
        for (Absence &existing : d.absences) {
            if (existing.id == absence.id) {
                existing = absence;
                return;
            }
        }
        d.absences.append(absence);
    });
}

void PeopleDatesStore::removeAbsence(const QString &org, const QString &login, const QUuid &id)
{
    update(org, login, [&id](PersonDates &d) { d.absences.removeIf([&id](const Absence &a) { return a.id == id; }); });
}

void PeopleDatesStore::setHolidayRegion(const QString &org, const QString &login,
                                        const std::optional<BankHolidayRegion> &region)
{
    update(org, login, [&region](PersonDates &d) { peopledates::setHolidayRegion(d, region); });
}

void PeopleDatesStore::setDate(const QString &org, const QString &login, DateField field, bool on, const QTimeZone &zone)
{
    const std::optional<QDateTime> value = on ? std::optional(dates::startOfDay(QDateTime::currentDateTimeUtc(), zone))
                                              : std::nullopt;
    update(org, login, [&](PersonDates &d) { (field == DateField::Start ? d.startDate : d.endDate) = value; });
}

void PeopleDatesStore::setOwnWorkWeek(const QString &org, const QString &login, bool on, const WorkWeek &orgWeek)
{
    update(org, login, [&](PersonDates &d) {
        peopledates::setWorkWeek(d, on ? std::optional(workweek::personalWorkWeek(orgWeek)) : std::nullopt);
    });
}

void PeopleDatesStore::setTimeZone(const QString &org, const QString &login, const std::optional<QString> &identifier)
{
    update(org, login, [&identifier](PersonDates &d) { d.timeZone = identifier; });
}

void PeopleDatesStore::editOwnWorkWeek(const QString &org, const QString &login,
                                       const std::function<void(WorkWeek &)> &change)
{
    update(org, login, [&change](PersonDates &d) {
        std::optional<WorkWeek> week = peopledates::workWeek(d);
        if (!week)
            return;
        change(*week);
        peopledates::setWorkWeek(d, week);
    });
}

void PeopleDatesStore::reload()
{
    QMap<QString, QMap<QString, PersonDates>> loaded = m_database.loadPeopleDates();
    if (loaded == m_dates)
        return;
    m_dates = std::move(loaded);
    Q_EMIT datesChanged();
}

void PeopleDatesStore::registerStorageHooks(StorageHooks &hooks)
{
    hooks.providePeopleDates(
        this,
        [this] {
            StorageHooks::PeopleFigures figures;
            figures.organisations = int(m_dates.size());
            for (const QMap<QString, PersonDates> &people : std::as_const(m_dates)) {
                figures.people += int(people.size());
                for (const PersonDates &dates : people)
                    figures.timeOffEntries += int(dates.absences.size());
            }
            return figures;
        },
        [this] {
            m_database.deleteAllPeople();
            if (!m_dates.isEmpty()) {
                m_dates.clear();
                Q_EMIT datesChanged();
            }
        });
    connect(this, &PeopleDatesStore::datesChanged, &hooks, &StorageHooks::notifyUserDataChanged);
}
