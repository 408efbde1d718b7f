#pragma once

#include "dates/BankHolidays.h"
#include "leave/LeaveModel.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class OrgConfigStore;
class PeopleDatesStore;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

//! A number of days typed in the locale's form beside a stepper of half days. The stepper keeps to
//! its range; a typed number is taken as it is. It shows what it is given and says what the user
//! set, never writing anything itself.
class DayCountEditor final : public QWidget
{
    Q_OBJECT

public:
    DayCountEditor(const QString &label, double minimum, double maximum, QWidget *parent = nullptr);

    void setValue(double days);
    double value() const { return m_value; }
    QLineEdit *field() const { return m_field; }
    QToolButton *upButton() const { return m_up; }
    QToolButton *downButton() const { return m_down; }
    //! One step up or down, as the stepper does.
    void stepBy(int steps);

Q_SIGNALS:
    //! The user committed a number, or stepped.
    void edited(double days);

private:
    double m_minimum;
    double m_maximum;
    double m_value = 0;
    QLineEdit *m_field = nullptr;
    QToolButton *m_up = nullptr;
    QToolButton *m_down = nullptr;
};

//! A line under figures worked out without some bank holidays: those whose load failed count as
//! working days until they load, and "Try Again" asks for them again. Hidden while nothing is missing.
class HolidayNotice final : public QWidget
{
    Q_OBJECT

public:
    HolidayNotice(BankHolidayStore &holidays, QWidget *parent = nullptr);

    //! What the figures need; an empty list needs nothing.
    void setNeeds(QList<BankHolidayRegion> regions, std::pair<int, int> years);
    QLabel *text() const { return m_text; }
    QPushButton *tryAgainButton() const { return m_tryAgain; }
    //! "Bank holidays of England for 2026 could not be loaded: …", or empty.
    QString message() const;

private:
    void refresh();
    void load();

    BankHolidayStore &m_holidays;
    QList<BankHolidayRegion> m_regions;
    std::pair<int, int> m_years{0, -1};
    QLabel *m_text = nullptr;
    QPushButton *m_tryAgain = nullptr;
};

//! The organisation's leave rules in its settings: when the leave year starts, the allowance and
//! whether part-time patterns are pro-rated, with the current leave year's dates. Every change is
//! written at once; a policy back at the defaults is not stored.
class LeavePolicySection final : public QWidget
{
    Q_OBJECT

public:
    LeavePolicySection(OrgConfigStore &configs, QString org, QWidget *parent = nullptr);

    QComboBox *monthChoice() const { return m_month; }
    DayCountEditor *allowanceEditor() const { return m_allowance; }
    QCheckBox *proRataBox() const { return m_proRata; }
    QLabel *thisYear() const { return m_thisYear; }
    //! Why the team's leave file is not used; hidden when it is.
    QLabel *problem() const { return m_problem; }

private:
    void refresh();

    OrgConfigStore &m_configs;
    QString m_org;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
    QComboBox *m_month = nullptr;
    DayCountEditor *m_allowance = nullptr;
    QCheckBox *m_proRata = nullptr;
    QLabel *m_thisYear = nullptr;
    QLabel *m_problem = nullptr;
};

//! A person's holiday allowance in their dates form: this leave year's allowance and how much is
//! taken, booked and left, their own allowance and the days carried into this year.
class PersonAllowanceSection final : public QWidget
{
    Q_OBJECT

public:
    PersonAllowanceSection(PeopleDatesStore &store, OrgConfigStore &configs, BankHolidayStore &holidays, QString org,
                           Person person, QWidget *parent = nullptr);

    QLabel *allowanceLabel() const { return m_allowanceLabel; }
    QLabel *allowanceValue() const { return m_allowance; }
    QLabel *used() const { return m_used; }
    QCheckBox *ownAllowance() const { return m_own; }
    DayCountEditor *daysAYear() const { return m_days; }
    QLabel *carryOverLabel() const { return m_carryLabel; }
    DayCountEditor *carryOver() const { return m_carry; }
    QLabel *footer() const { return m_footer; }
    HolidayNotice *holidayNotice() const { return m_notice; }
    //! The figures shown.
    LeaveSummary summary() const;

protected:
    //! The bank holidays the figures need are asked for while the section is on screen only.
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void loadHolidays();
    LeaveYear year() const;

    PeopleDatesStore &m_store;
    OrgConfigStore &m_configs;
    BankHolidayStore &m_holidays;
    QString m_org;
    Person m_person;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
    QLabel *m_allowanceLabel = nullptr;
    QLabel *m_allowance = nullptr;
    QLabel *m_used = nullptr;
    QCheckBox *m_own = nullptr;
    QWidget *m_daysRow = nullptr;
    DayCountEditor *m_days = nullptr;
    QLabel *m_carryLabel = nullptr;
    DayCountEditor *m_carry = nullptr;
    QLabel *m_footer = nullptr;
    HolidayNotice *m_notice = nullptr;
};

namespace leaveviews {
//! The primary text colour, or red for a negative number of days left.
void colourLeft(QLabel *label, double left);
}
