/*
 * Shows the team calendar or the leave table under a shared toolbar. The chosen tab travels
 * through the preferences: a click just stores the tab's name, and the preferences' changed signal
 * then leads to show(), so pages sharing those preferences switch together. show() borrows the
 * title and controls of the view it displays for the toolbar and gives them back when that view
 * leaves. The calendar is kept between switches, while the leave table is rebuilt from the current
 * people.
 */
#include "timeoff/TimeOffPage.h"

#include "platform/Preferences.h"
#include "ui/Kit.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The names are both button texts and stored values: after renaming one, readTab no longer
// recognises what was stored and the page opens on Calendar.
QString TimeOffPage::tabName(Tab tab)
{
    return tab == Tab::Allowance ? QStringLiteral("Allowance") : QStringLiteral("Calendar");
}

std::optional<TimeOffPage::Tab> TimeOffPage::readTab(const QString &text)
{
    // The match is exact, so "allowance" gives nullopt. A new Tab has to be listed here as well as
    // in the constructor's loop.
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
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // The page's toolbar, pinned above whichever tab is shown: the tab's title leading, the tab
    // picker in the middle, the tab's controls trailing.
    m_toolbar = new QWidget(this);
    m_toolbar->setObjectName(QStringLiteral("timeOffToolbar"));
    // Three columns of equal stretch either side of the picker keep it in the middle whatever the
    // tab puts beside it.
    auto *bar = new QGridLayout(m_toolbar);
    m_bar = bar;
    bar->setContentsMargins(10, 8, 10, 8);
    bar->setHorizontalSpacing(12);
    m_leading = new QHBoxLayout;
    m_leading->setContentsMargins(0, 0, 0, 0);
    bar->addLayout(m_leading, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    auto *picker = new QHBoxLayout;
    picker->setSpacing(0);
    m_tabs = new QButtonGroup(this);
    for (Tab tab : {Tab::Calendar, Tab::Allowance}) {
        auto *button = new QPushButton(tabName(tab), m_toolbar);
        button->setCheckable(true);
        kit::narrowsToText(button);
        // The button's id is the enum's value, Calendar 0 and Allowance 1, which lets idClicked
        // and button() convert with a plain cast.
        m_tabs->addButton(button, int(tab));
        picker->addWidget(button);
    }
    bar->addLayout(picker, 0, 1, Qt::AlignCenter);
    m_trailing = new QHBoxLayout;
    m_trailing->setContentsMargins(0, 0, 0, 0);
    bar->addLayout(m_trailing, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
    bar->setColumnStretch(0, 1);
    bar->setColumnStretch(2, 1);
    m_column->addWidget(m_toolbar);
    m_toolbar->installEventFilter(this);
    m_column->addWidget(kit::divider(Qt::Horizontal, this));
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
    // The calendar is updated even while hidden, since it will be shown again. A leave table
    // exists only while it is the content; the next one is built from m_people.
    if (m_calendarView)
        m_calendarView->setPeople(m_people);
    if (auto *report = qobject_cast<LeaveReportView *>(m_content))
        report->setPeople(m_people);
}

QPushButton *TimeOffPage::tabButton(Tab tab) const
{
    return qobject_cast<QPushButton *>(m_tabs->button(int(tab)));
}

bool TimeOffPage::eventFilter(QObject *watched, QEvent *event)
{
    // LayoutRequest covers a title or controls that change size while the toolbar's width stays
    // the same. The event still goes on to the toolbar.
    if (watched == m_toolbar && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        fitControls();
    return QWidget::eventFilter(watched, event);
}

void TimeOffPage::fitControls()
{
    const QMargins margins = m_bar->contentsMargins();
    QLayoutItem *picker = m_bar->itemAtPosition(0, 1);
    // With margins of 10 and 10, two gaps of 12, a title of 150 and a picker of 160, the others
    // take 354. Controls asking for 300 get all of it in a toolbar 800 wide, 246 at 600 and 0 at
    // 300.
    const int others = margins.left() + margins.right() + 2 * m_bar->horizontalSpacing() + m_leading->sizeHint().width()
                       + (picker ? picker->sizeHint().width() : 0);
    const int room = std::clamp(m_toolbar->width() - others, 0, m_trailing->sizeHint().width());
    // Set only when it changes: setting it asks for another layout, which comes back here.
    if (m_bar->columnMinimumWidth(2) != room)
        m_bar->setColumnMinimumWidth(2, room);
}

void TimeOffPage::show(Tab tab)
{
    // The constructor sets m_tab before its first call, so an equal tab alone does not mean a view
    // is there; without the m_content test the page would stay empty.
    if (m_content && tab == m_tab)
        return;
    m_tab = tab;
    // Checking one button unchecks the other, as the group is exclusive. setChecked does not emit
    // idClicked, so the preference is not written again.
    m_tabs->button(int(tab))->setChecked(true);
    if (m_content) {
        // The leaving tab's title and controls go with it (later: it may be what is calling).
        for (QWidget *item : {m_title.data(), m_controls.data()}) {
            if (item) {
                item->hide();
                // A new parent also takes the widget out of the toolbar's layout. A leave table's
                // pair is then destroyed with it, and the calendar's waits with the kept view.
                item->setParent(m_content);
            }
        }
        m_content->hide();
        if (m_content != m_calendarView)
            m_content->deleteLater();
    }
    // Stays null when the kept calendar returns, as its header was hidden when it was made.
    QWidget *header = nullptr;
    if (tab == Tab::Allowance) {
        auto *report = new LeaveReportView(m_leave, m_org, m_people, this);
        m_title = report->yearTitle();
        m_controls = report->stepper();
        header = report->header();
        m_content = report;
        m_column->addWidget(m_content, 1);
    } else if (m_calendarView) {
        // The calendar is kept while the page lives: made again, its hundreds of people's bars
        // and the widgets around them held the click. Shown again, it starts where a new one would.
        m_calendarView->startAfresh();
        m_title = m_calendarView->rangeTitle();
        m_controls = m_calendarView->controls();
        m_content = m_calendarView;
    } else {
        m_calendarView = new TimeOffCalendarView(m_calendar, m_org, m_people, std::nullopt, this);
        m_title = m_calendarView->rangeTitle();
        m_controls = m_calendarView->controls();
        header = m_calendarView->header();
        m_content = m_calendarView;
        m_column->addWidget(m_content, 1);
    }
    m_title->setParent(m_toolbar);
    m_leading->addWidget(m_title);
    m_controls->setParent(m_toolbar);
    m_trailing->addWidget(m_controls);
    // Changing a widget's parent hides it, so both have to be shown again.
    m_title->show();
    m_controls->show();
    if (header)
        header->hide();
    m_content->show();
}
