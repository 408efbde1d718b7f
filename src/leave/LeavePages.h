#pragma once

#include "leave/LeaveModel.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AvatarCache;
class BankHolidayStore;
class HolidayNotice;
class OrgConfigStore;
class PeopleDatesStore;
class PinnedSections;
class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class ShownRebuild;
class StatsTable;

//! Everything the leave pages read and how they open a person's dates.
class AvatarCache;

struct LeaveEnvironment
{
    PeopleDatesStore &store;
    OrgConfigStore &configs;
    BankHolidayStore &holidays;
    //! Opens the person's dates sheet over `parent`; unset: rows open nothing.
    std::function<void(const QString &org, const Person &person, QWidget *parent)> showDates = {};
    //! Opens an absence's sheet for editing over `parent`; unset: rows open nothing.
    std::function<void(const QString &org, const Person &person, const Absence &absence, QWidget *parent)> editAbsence = {};
    //! People's pictures in the leave table; none: names alone.
    AvatarCache *avatars = nullptr;
};

//! "Earlier", "This Year", "Later": the leave year shown as an offset from the current one.
class LeaveYearStepper final : public QWidget
{
    Q_OBJECT

public:
    explicit LeaveYearStepper(QWidget *parent = nullptr);

    int offset() const { return m_offset; }
    void setOffset(int offset);
    QPushButton *earlier() const { return m_earlier; }
    QPushButton *thisYear() const { return m_thisYear; }
    QPushButton *later() const { return m_later; }

Q_SIGNALS:
    void offsetChanged(int offset);

private:
    int m_offset = 0;
    QPushButton *m_earlier = nullptr;
    QPushButton *m_thisYear = nullptr;
    QPushButton *m_later = nullptr;
};

//! A figure over its caption: "12.5" over "Left".
class FigureTile final : public QWidget
{
    Q_OBJECT

public:
    FigureTile(const QString &caption, QWidget *parent = nullptr);
    void setValue(const QString &value);
    QLabel *value() const { return m_value; }
    QLabel *caption() const { return m_caption; }

private:
    QLabel *m_value = nullptr;
    QLabel *m_caption = nullptr;
};

//! The organisation's leave table for one leave year: totals, one row per person in view who is
//! employed during it, and the leave year's toolbar. A click on a row opens the person's dates.
class LeaveReportView final : public QWidget
{
    Q_OBJECT

public:
    LeaveReportView(LeaveEnvironment environment, QString org, QList<Person> people, QWidget *parent = nullptr);

    LeaveYear shownYear() const;
    LeaveYearStepper *stepper() const { return m_stepper; }
    QLabel *yearTitle() const { return m_yearTitle; }
    //! The row of the leave year and its stepper, above the scrolling part.
    QWidget *header() const { return m_header; }
    StatsTable *table() const { return m_table; }
    const QList<leave::ReportRow> &rows() const { return m_rows; }
    FigureTile *tile(const QString &caption) const;
    HolidayNotice *holidayNotice() const { return m_notice; }
    //! Where the days-left bar of the row shown at `position` is drawn, in the table's viewport.
    QRectF barRect(qsizetype position) const;
    //! The people of the report, by name.
    const QList<Person> &people() const { return m_people; }
    //! The people in view changed (the workload did); the year, sort and sheet stay.
    void setPeople(QList<Person> people);
    //! How often a change from elsewhere (dates, bank holidays, settings) worked the figures out again.
    int rebuilds() const;

private:
    void refresh();
    void loadHolidays();

    ShownRebuild *m_rebuild = nullptr;

    LeaveEnvironment m_env;
    QWidget *m_header = nullptr;
    QString m_org;
    QList<Person> m_people;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
    LeaveYearStepper *m_stepper = nullptr;
    QLabel *m_yearTitle = nullptr;
    QList<FigureTile *> m_tiles;
    StatsTable *m_table = nullptr;
    HolidayNotice *m_notice = nullptr;
    QWidget *m_bars = nullptr;
    QList<leave::ReportRow> m_rows;
    //! What the last bank-holiday load was for.
    std::optional<std::pair<int, QList<BankHolidayRegion>>> m_loadKey;
};

//! The bars of days off in each month of a leave year, holiday under sick.
class MonthChart final : public QWidget
{
    Q_OBJECT

public:
    explicit MonthChart(QWidget *parent = nullptr);
    void setMonths(QList<leave::MonthDaysOff> months);
    const QList<leave::MonthDaysOff> &months() const { return m_months; }
    //! The heights of a month's holiday and sick segments in its 90-point bar area.
    std::pair<double, double> segmentHeights(qsizetype month) const;
    //! The month whose column holds `x`, if any.
    std::optional<qsizetype> monthAt(int x) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    QList<leave::MonthDaysOff> m_months;
    double m_scale = 1;
};

//! One person's leave page: a leave year's figures, days off by month, the time off in the year
//! (each opens for editing; "Remove" takes it away at once) and four years of history.
class PersonLeaveReport final : public QWidget
{
    Q_OBJECT

public:
    PersonLeaveReport(LeaveEnvironment environment, QString org, Person person, QWidget *parent = nullptr);
    ~PersonLeaveReport() override;

    LeaveYear shownYear() const;
    LeaveSummary summary(const LeaveYear &year) const;
    LeaveYearStepper *stepper() const { return m_stepper; }
    QLabel *yearLabel() const { return m_yearLabel; }
    QLabel *rangeLabel() const { return m_range; }
    //! The band of the year and its stepper; it stays at the top of the scroll area the page
    //! stands in while the rest scrolls.
    QWidget *header() const { return m_header; }
    FigureTile *tile(const QString &caption) const;
    QLabel *explanationLabel() const { return m_explanation; }
    MonthChart *chart() const { return m_chart; }
    QLabel *listHeading() const { return m_listHeading; }
    //! The rows of time off, top to bottom.
    QList<QWidget *> absenceRows() const { return m_absenceRows; }
    //! The history's cells, row by row (heading first).
    QGridLayout *history() const { return m_history; }
    //! Removes every absence of the person with `absence`'s id, without asking and without undo.
    void removeAbsence(const Absence &absence);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    WorkingCalendar calendarFor(const LeaveYear &year) const;
    void pinHeader();

    LeaveEnvironment m_env;
    QString m_org;
    Person m_person;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
    LeaveYearStepper *m_stepper = nullptr;
    QLabel *m_yearLabel = nullptr;
    QLabel *m_range = nullptr;
    QWidget *m_header = nullptr;
    QVBoxLayout *m_headerHolder = nullptr;
    QPointer<PinnedSections> m_pins;
    QList<FigureTile *> m_tiles;
    QLabel *m_explanation = nullptr;
    HolidayNotice *m_notice = nullptr;
    MonthChart *m_chart = nullptr;
    QLabel *m_listHeading = nullptr;
    QVBoxLayout *m_list = nullptr;
    QList<QWidget *> m_absenceRows;
    QGridLayout *m_history = nullptr;
    std::optional<std::pair<int, std::optional<BankHolidayRegion>>> m_loadKey;
};
