#pragma once

#include "dates/PeopleDates.h"
#include "org/OrgRecords.h"

#include <QDialog>

class BankHolidayStore;
class OrgConfigStore;
class PeopleDatesStore;
class QAbstractButton;
class SegmentedPicker;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

//! The lengths the sheet offers, in the order of its choice.
enum class AbsenceLength : quint8 { FullDay, Morning, Afternoon, Longer };

//! Adds one stretch of time off to a person's dates, or changes one, on a working copy: nothing is
//! stored until "Add" or "Save". A longer absence is entered as a number of working days; the sheet
//! shows the last day and the day back, skipping weekends, days outside the person's pattern and
//! the bank holidays of their region.
class AbsenceSheet final : public QDialog
{
    Q_OBJECT

public:
    //! `choosable` people may be picked from; empty: the person is fixed.
    AbsenceSheet(PeopleDatesStore &store, OrgConfigStore &configs, BankHolidayStore &holidays, QString org,
                 Absence absence, Person person, QList<Person> choosable = {}, QWidget *parent = nullptr);
    ~AbsenceSheet() override;

    //! No absence of the chosen person has this absence's id.
    bool isNew() const;
    //! The chosen person's working calendar for the first day's year and the next.
    WorkingCalendar calendar() const;
    QDateTime lastDay() const;
    QDateTime backOn() const;
    //! Writes the absence into the chosen person's dates and closes.
    void save();
    //! The holiday load of the chosen person and year, then the count of an edited absence's days.
    QCoro::Task<> load();

    QLabel *title() const { return m_title; }
    QComboBox *personChoice() const { return m_people; }
    QAbstractButton *kindButton(Absence::Kind kind) const;
    QDateEdit *firstDay() const { return m_start; }
    QComboBox *lengthChoice() const { return m_length; }
    QSpinBox *workingDays() const { return m_days; }
    QLabel *lastDayText() const { return m_lastDay; }
    QLabel *backOnText() const { return m_backOn; }
    QLabel *warning() const { return m_warning; }
    QLineEdit *note() const { return m_note; }
    QCheckBox *requested() const { return m_requested; }
    QPushButton *confirmButton() const { return m_confirm; }

private:
    const Person &person() const;
    AbsenceLength length() const;
    Absence::Kind kind() const;
    QDateTime startDay() const;
    void refresh();
    void startLoad();

    PeopleDatesStore &m_store;
    OrgConfigStore &m_configs;
    BankHolidayStore &m_holidays;
    QString m_org;
    Absence m_absence;
    Person m_person;
    QList<Person> m_choosable;
    bool m_countedDays = false;
    QTimeZone m_zone = QTimeZone::systemTimeZone();

    QLabel *m_title = nullptr;
    QFormLayout *m_form = nullptr;
    QComboBox *m_people = nullptr;
    SegmentedPicker *m_kinds = nullptr;
    QDateEdit *m_start = nullptr;
    QComboBox *m_length = nullptr;
    QSpinBox *m_days = nullptr;
    QLabel *m_lastDay = nullptr;
    QLabel *m_backOn = nullptr;
    QLabel *m_warning = nullptr;
    QLineEdit *m_note = nullptr;
    QCheckBox *m_requested = nullptr;
    QPushButton *m_confirm = nullptr;
    QString m_loadKey;
};
