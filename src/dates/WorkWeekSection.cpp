/*
 * Shows the organisation's working week as a form and writes each change through datessettings.
 * The week is read afresh from the configuration whenever it is needed, so the widgets are no
 * source of truth. Edits are passed as functions on the week, and configChanged for this
 * organisation brings the result back through refresh. As in the form for one person, the handlers
 * listen to clicked and activated, which refresh does not set off.
 */
#include "dates/WorkWeekSection.h"
#include "dates/DatesSettings.h"

#include "dates/BankHolidays.h"
#include "dates/PeopleDates.h"
#include "dates/RegionPicker.h"
#include "org/OrgConfigStore.h"
#include "ui/SettingsForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>

WorkWeekSection::WorkWeekSection(OrgConfigStore &configs, BankHolidayStore &holidays, QString org, QWidget *parent)
    : QWidget(parent)
    , m_configs(configs)
    , m_org(std::move(org))
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    const settingsform::Section section = settingsform::section(QStringLiteral("Working week"), page);

    auto *days = new QWidget;
    auto *dayRow = new QHBoxLayout(days);
    dayRow->setContentsMargins(0, 0, 0, 0);
    dayRow->setSpacing(10);
    // The index is the box's place in the row, Monday first; the weekday is the calendar's number
    // the week stores. The handler captures the number, so it doesn't depend on the layout.
    for (int i = 0; i < 7; ++i) {
        const int weekday = workweek::mondayFirst[i];
        m_days[size_t(i)] = new QCheckBox(workweek::shortDayName(weekday));
        dayRow->addWidget(m_days[size_t(i)]);
        connect(m_days[size_t(i)], &QCheckBox::clicked, this, [this, weekday](bool on) {
            datessettings::updateWorkWeek(m_configs, m_org, [weekday, on](WorkWeek &w) {
                if (on)
                    w.days.insert(weekday);
                else
                    w.days.remove(weekday);
            });
        });
    }
    dayRow->addStretch();
    section.form->addRow(QStringLiteral("Working days"), days);

    m_start = new QComboBox;
    for (int hour = 0; hour <= 23; ++hour)
        m_start->addItem(workweek::hourText(hour), hour);
    section.form->addRow(QStringLiteral("Day starts"), m_start);
    // Left empty here: refresh fills it with the hours after the stored start.
    m_end = new QComboBox;
    section.form->addRow(QStringLiteral("Day ends"), m_end);
    connect(m_start, &QComboBox::activated, this, [this](int index) { setHour(true, m_start->itemData(index).toInt()); });
    connect(m_end, &QComboBox::activated, this, [this](int index) { setHour(false, m_end->itemData(index).toInt()); });

    m_region = new BankHolidayRegionPicker(holidays, QStringLiteral("Bank holidays"), QStringLiteral("None"));
    // The region is captured by reference, so the update has to run before this callback returns.
    // An empty optional clears the stored region.
    m_region->onChange = [this](const std::optional<BankHolidayRegion> &region) {
        datessettings::updateWorkWeek(m_configs, m_org, [&region](WorkWeek &w) { w.holidays = region; });
    };
    section.form->addRow(m_region);

    m_reset = new QPushButton(QStringLiteral("Reset to Monday to Friday, 09:00 - 17:00"));
    // The shown week is read when the button is pressed, not when the form is built.
    connect(m_reset, &QPushButton::clicked, this, [this] { datessettings::resetWorkWeek(m_configs, m_org, shownWeek()); });
    section.form->addRow(m_reset);

    settingsform::footer(QStringLiteral("Hours are in each person's own time, taken from their commits. Bank holidays "
                                        "come from %1 (only the country and year are sent), and anyone can have their "
                                        "own in their Time off. The work log shades days off; the punchcards show what "
                                        "falls outside these hours.")
                             .arg(holidays.serviceHost()),
                         page);

    connect(&m_configs, &OrgConfigStore::configChanged, this, [this](const QString &changed) {
        if (changed == m_org)
            refresh();
    });
    // Needs all the widgets above, and gives the end picker its first items.
    refresh();
}

WorkWeek WorkWeekSection::shownWeek() const
{
    return m_configs.config(m_org).get<WorkWeekSettings>().workWeek.value_or(WorkWeek::defaultWeek());
}

// Searches by the calendar's number and gives null for a number outside the week's seven.
QCheckBox *WorkWeekSection::dayBox(int weekday) const
{
    for (int i = 0; i < 7; ++i)
        if (workweek::mondayFirst[i] == weekday)
            return m_days[size_t(i)];
    return nullptr;
}

// Changes one end of the day and keeps the end after the start: with 9 to 17, a start of 17 moves
// the end to 18, and a start of 23 moves it to 24.
void WorkWeekSection::setHour(bool start, int hour)
{
    datessettings::updateWorkWeek(m_configs, m_org, [start, hour](WorkWeek &w) {
        (start ? w.startHour : w.endHour) = hour;
        if (w.startHour >= w.endHour)
            w.endHour = std::min(w.startHour + 1, 24);
    });
}

void WorkWeekSection::refresh()
{
    const WorkWeek week = shownWeek();
    for (int i = 0; i < 7; ++i) {
        const QSignalBlocker block(m_days[size_t(i)]);
        m_days[size_t(i)]->setChecked(week.days.contains(workweek::mondayFirst[i]));
    }
    {
        const QSignalBlocker blockStart(m_start);
        const QSignalBlocker blockEnd(m_end);
        m_start->setCurrentIndex(m_start->findData(week.startHour));
        // Rebuilt for the stored start before the stored end is looked up; a start of 9 offers 10
        // to 24.
        m_end->clear();
        for (int hour = week.startHour + 1; hour <= 24; ++hour)
            m_end->addItem(workweek::hourText(hour), hour);
        // A stored end outside the choices (written elsewhere) shows none chosen; nothing is written.
        m_end->setCurrentIndex(m_end->findData(week.endHour));
    }
    m_region->setSelection(week.holidays);
    // The region is copied into the default week so that it doesn't count in the comparison:
    // Monday to Friday, 9 to 17, with a region chosen still hides the button. Own hours for single
    // weekdays do count.
    WorkWeek standard = WorkWeek::defaultWeek();
    standard.holidays = week.holidays;
    m_reset->setVisible(week != standard);
}
