#pragma once

#include "dates/WorkWeek.h"

#include <QWidget>

#include <array>

class BankHolidayRegionPicker;
class BankHolidayStore;
class OrgConfigStore;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

//! The organisation's working week in its settings: worked weekdays, the hours of the day and the
//! bank-holiday region. It keeps nothing: it shows the stored week (the default week when none is
//! stored) and writes each change straight back.
class WorkWeekSection final : public QWidget
{
    Q_OBJECT

public:
    WorkWeekSection(OrgConfigStore &configs, BankHolidayStore &holidays, QString org, QWidget *parent = nullptr);

    //! The week shown: the stored one, else the default.
    WorkWeek shownWeek() const;

    QCheckBox *dayBox(int weekday) const;
    QComboBox *startChoice() const { return m_start; }
    QComboBox *endChoice() const { return m_end; }
    BankHolidayRegionPicker *regionPicker() const { return m_region; }
    QPushButton *resetButton() const { return m_reset; }

private:
    void refresh();
    void setHour(bool start, int hour);

    OrgConfigStore &m_configs;
    QString m_org;
    std::array<QCheckBox *, 7> m_days{};
    QComboBox *m_start = nullptr;
    QComboBox *m_end = nullptr;
    BankHolidayRegionPicker *m_region = nullptr;
    QPushButton *m_reset = nullptr;
};
