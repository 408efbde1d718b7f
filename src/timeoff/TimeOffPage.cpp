#include "timeoff/TimeOffPage.h"

#include "platform/Preferences.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

QString TimeOffPage::tabName(Tab tab)
{
    return tab == Tab::Allowance ? QStringLiteral("Allowance") : QStringLiteral("Calendar");
}

std::optional<TimeOffPage::Tab> TimeOffPage::readTab(const QString &text)
{
    for (Tab tab : {Tab::Calendar, Tab::Allowance})
        if (tabName(tab) == text)
            return tab;
    return std::nullopt;
}

TimeOffPage::TimeOffPage(CalendarEnvironment calendar, LeaveEnvironment leave, QString org, QList<Person> people,
                         QWidget *parent)
    : QWidget(parent)
    , m_calendar(std::move(calendar))
    , m_leave(std::move(leave))
    , m_org(std::move(org))
    , m_people(std::move(people))
{
    setObjectName(QStringLiteral("timeOffPage"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 8, 0, 0);
    m_column->setSpacing(0);
    auto *picker = new QHBoxLayout;
    picker->setSpacing(0);
    picker->addStretch(1);
    m_tabs = new QButtonGroup(this);
    for (Tab tab : {Tab::Calendar, Tab::Allowance}) {
        auto *button = new QPushButton(tabName(tab), this);
        button->setCheckable(true);
        m_tabs->addButton(button, int(tab));
        picker->addWidget(button);
    }
    picker->addStretch(1);
    m_column->addLayout(picker);
    connect(m_tabs, &QButtonGroup::idClicked, this, [this](int id) {
        m_calendar.preferences.setValue(tabKey, tabName(Tab(id)));
    });
    connect(&m_calendar.preferences, &Preferences::changed, this, [this](const QString &key) {
        if (key == tabKey)
            show(readTab(m_calendar.preferences.get<QString>(tabKey)).value_or(Tab::Calendar));
    });
    m_tab = readTab(m_calendar.preferences.get<QString>(tabKey)).value_or(Tab::Calendar);
    show(m_tab);
}

void TimeOffPage::setPeople(QList<Person> people)
{
    m_people = std::move(people);
    if (auto *calendar = qobject_cast<TimeOffCalendarView *>(m_content))
        calendar->setPeople(m_people);
    else if (auto *report = qobject_cast<LeaveReportView *>(m_content))
        report->setPeople(m_people);
}

QPushButton *TimeOffPage::tabButton(Tab tab) const
{
    return qobject_cast<QPushButton *>(m_tabs->button(int(tab)));
}

void TimeOffPage::show(Tab tab)
{
    if (m_content && tab == m_tab)
        return;
    m_tab = tab;
    m_tabs->button(int(tab))->setChecked(true);
    if (m_content)
        m_content->deleteLater();
    if (tab == Tab::Allowance)
        m_content = new LeaveReportView(m_leave, m_org, m_people, this);
    else
        m_content = new TimeOffCalendarView(m_calendar, m_org, m_people, std::nullopt, this);
    m_column->addWidget(m_content, 1);
}
