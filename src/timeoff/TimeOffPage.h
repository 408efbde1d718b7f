#pragma once

#include "leave/LeavePages.h"
#include "timeoff/TimeOffCalendarView.h"

#include <QPointer>
#include <QWidget>

class QButtonGroup;
class QGridLayout;
class QHBoxLayout;
class QPushButton;
class QStackedLayout;

//! The people "Time off" page: the team calendar or the leave table, chosen with "Calendar" and
//! "Allowance" and remembered as "timeOffTab" for every window. Switching shows the other view as
//! new: the leave table is made afresh, the calendar (made once) starts afresh.
class TimeOffPage final : public QWidget
{
    Q_OBJECT

public:
    enum class Tab : quint8 { Calendar, Allowance };
    static inline const QString tabKey = QStringLiteral("timeOffTab");
    static QString tabName(Tab tab);
    static std::optional<Tab> readTab(const QString &text);

    TimeOffPage(CalendarEnvironment calendar, LeaveEnvironment leave, QString org, QList<Person> people,
                QWidget *parent = nullptr);

    Tab tab() const { return m_tab; }
    QPushButton *tabButton(Tab tab) const;
    //! The view shown: a TimeOffCalendarView or a LeaveReportView.
    QWidget *content() const { return m_content; }
    //! The toolbar pinned above the tab: the tab's title, the tab picker and the tab's controls.
    QWidget *toolbar() const { return m_toolbar; }
    //! The workload's people changed: both tabs follow, keeping what the user chose.
    void setPeople(QList<Person> people);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void show(Tab tab);
    //! The tab's controls keep the room they ask for while the toolbar has it, before the picker
    //! keeps to the middle; short of it they take what is left and narrow.
    void fitControls();

    CalendarEnvironment m_calendar;
    LeaveEnvironment m_leave;
    QString m_org;
    QList<Person> m_people;
    Tab m_tab = Tab::Calendar;
    QButtonGroup *m_tabs = nullptr;
    QWidget *m_content = nullptr;
    QPointer<TimeOffCalendarView> m_calendarView;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_toolbar = nullptr;
    QGridLayout *m_bar = nullptr;
    QHBoxLayout *m_leading = nullptr;
    QHBoxLayout *m_trailing = nullptr;
    QPointer<QWidget> m_title;
    QPointer<QWidget> m_controls;
};
