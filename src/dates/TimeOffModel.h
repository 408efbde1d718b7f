#pragma once

#include "dates/PeopleDates.h"
#include "dates/TimelineMarks.h"
#include "foundation/KeyedListModel.h"

#include <QString>
#include <QTimeZone>
#include <QUuid>

class PeopleDatesStore;

//! One line of a person's time off.
struct TimeOffRow
{
    Absence absence;
    //! The absence's id as text (the row's key).
    QString id;
    //! "Holiday, 3 March – 5 March".
    QString title;
    //! "3 days · Requested · Dentist": its working days, whether it is only requested, its note.
    QString detail;
    TimelineMark::Tint tint = TimelineMark::Tint::Holiday;
    bool requested = false;

    const QString &key() const { return id; }
    friend bool operator==(const TimeOffRow &, const TimeOffRow &) = default;
};

namespace timeoff {

//! A person's time off as the list shows it: latest first (equal starts keep their order), each
//! absence's days counted on `calendar` in `zone`.
QList<TimeOffRow> rows(const PersonDates &dates, const WorkingCalendar &calendar, const QTimeZone &zone);

} // namespace timeoff

//! A person's time off in one organisation, latest first. Its owner hands it the person's dates with
//! their working calendar whenever either changes; "Approve" and "Remove" go to the store, whose
//! change comes back as the new rows, and "Edit" asks the owner to open the absence.
class TimeOffModel final : public KeyedListModel<TimeOffRow>
{
    Q_OBJECT

public:
    enum Role
    {
        //! The absence's colour (TimelineMark::Tint as a number).
        TintRole = Qt::UserRole + 1,
        //! Whether it is only requested; writing false books it.
        RequestedRole,
        //! Writing true asks for the absence to be edited (editRequested).
        EditRole,
        //! Writing true removes the absence at once.
        RemoveRole,
    };

    TimeOffModel(PeopleDatesStore &store, QString org, QString login, QObject *parent = nullptr);

    void setDates(const PersonDates &dates, const WorkingCalendar &calendar, const QTimeZone &zone);

    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

Q_SIGNALS:
    void editRequested(const Absence &absence);

private:
    PeopleDatesStore &m_store;
    QString m_org;
    QString m_login;
};
