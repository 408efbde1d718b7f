#pragma once

#include "org/OrgRecords.h"
#include "dates/WorkWeek.h"

#include <QWidget>

class OrgConfigStore;
class PeopleDatesStore;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;

//! When one person works, where that differs from the organisation: their own working days and
//! hours, and their time zone. It keeps nothing; every change goes to the store at once.
class WorkPatternSection final : public QWidget
{
    Q_OBJECT

public:
    WorkPatternSection(PeopleDatesStore &store, OrgConfigStore &configs, QString org, Person person,
                       QWidget *parent = nullptr);

    QCheckBox *ownPattern() const { return m_own; }
    QCheckBox *dayBox(int weekday) const;
    QComboBox *startChoice(int weekday) const;
    QComboBox *endChoice(int weekday) const;
    QLabel *hoursAWeek() const { return m_weekly; }
    QLabel *orgWeek() const { return m_orgWeek; }
    QComboBox *timeZoneChoice() const { return m_zone; }

    //! "20 of 40 (0.5 FTE)".
    static QString hoursText(const WorkWeek &own, const WorkWeek &org, const QLocale &locale = QLocale());

private:
    WorkWeek organisationWeek() const;
    void refresh();
    void setHour(int weekday, bool start, int hour);

    PeopleDatesStore &m_store;
    OrgConfigStore &m_configs;
    QString m_org;
    Person m_person;
    QFormLayout *m_form = nullptr;
    QCheckBox *m_own = nullptr;
    struct DayRow
    {
        int weekday = 0;
        QWidget *row = nullptr;
        QCheckBox *box = nullptr;
        QComboBox *start = nullptr;
        QComboBox *end = nullptr;
        QWidget *hours = nullptr;
        QLabel *off = nullptr;
    };
    QList<DayRow> m_days;
    const DayRow *row(int weekday) const;
    QLabel *m_weekly = nullptr;
    QLabel *m_orgWeek = nullptr;
    QComboBox *m_zone = nullptr;
};
