/*
 * Turns a person's absences into display rows and carries the row actions back to the store.
 * setDates() replaces the rows and data() reads them, while setData() treats its roles as
 * commands. An accepted command does not touch the row itself: the list changes when the owner
 * calls setDates() again.
 */
#include "dates/TimeOffModel.h"

#include "dates/PeopleDatesStore.h"

#include <algorithm>

namespace timeoff {

QList<TimeOffRow> rows(const PersonDates &dates, const WorkingCalendar &calendar, const QTimeZone &zone)
{
    QList<Absence> sorted = dates.absences;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Absence &a, const Absence &b) { return a.start > b.start; });
    QList<TimeOffRow> rows;
    rows.reserve(sorted.size());
    for (const Absence &absence : std::as_const(sorted)) {
        TimeOffRow row;
        row.absence = absence;
        row.id = absence.id.toString(QUuid::WithoutBraces);
        row.title = peopledates::kindLabel(absence.kind) + QStringLiteral(", ") + peopledates::datesText(absence, zone);
        // daysOff() takes a whole record, so the absence is put alone into an otherwise empty one.
        // Its line then counts its own days, whatever other absences the person has.
        PersonDates only;
        only.absences = {absence};
        const auto [from, to] = peopledates::interval(absence, zone);
        QStringList detail{peopledates::daysText(peopledates::total(peopledates::daysOff(only, from, to, calendar, zone)))};
        // A set approval means still waiting; a booked absence holds none, which is why approving
        // resets it.
        row.requested = absence.approval.has_value();
        if (row.requested)
            detail.append(QStringLiteral("Requested"));
        if (!absence.note.isEmpty())
            detail.append(absence.note);
        row.detail = detail.join(QStringLiteral(" · "));
        row.tint = peopledates::tintOf(absence.kind);
        rows.append(std::move(row));
    }
    return rows;
}

} // namespace timeoff

TimeOffModel::TimeOffModel(PeopleDatesStore &store, QString org, QString login, QObject *parent)
    : KeyedListModel<TimeOffRow>(parent)
    , m_store(store)
    , m_org(std::move(org))
    , m_login(std::move(login))
{
}

void TimeOffModel::setDates(const PersonDates &dates, const WorkingCalendar &calendar, const QTimeZone &zone)
{
    setRows(timeoff::rows(dates, calendar, zone));
}

QVariant TimeOffModel::data(const QModelIndex &index, int role) const
{
    const TimeOffRow *row = rowAt(index);
    if (!row)
        return {};
    switch (role) {
    case Qt::DisplayRole: return row->title;
    case TintRole: return int(row->tint);
    case RequestedRole: return row->requested;
    default: return {};
    }
}

bool TimeOffModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const TimeOffRow *row = rowAt(index);
    if (!row)
        return false;
    // Copies: the row is replaced while the store publishes.
    const Absence absence = row->absence;
    const QUuid id = absence.id;
    switch (role) {
    case RequestedRole:
        // Requested to booked is the one change accepted here. Writing true, or writing to a
        // booked row, changes nothing.
        if (value.toBool() || !row->requested)
            return false;
        // The absence is found by id because the rows are sorted and their positions differ from
        // the store's. If the id is gone, nothing is altered, yet the call still returns true.
        m_store.update(m_org, m_login, [&id](PersonDates &dates) {
            for (Absence &stored : dates.absences)
                if (stored.id == id) {
                    stored.approval.reset();
                    return;
                }
        });
        return true;
    case EditRole:
        if (!value.toBool())
            return false;
        Q_EMIT editRequested(absence);
        return true;
    case RemoveRole:
        if (!value.toBool())
            return false;
        m_store.removeAbsence(m_org, m_login, id);
        return true;
    default: return false;
    }
}
