/*
 * Shows one day of a team's work in three layouts, with controls to step between working days.
 * Every change of day, layout or store data ends in rebuild(), which asks for missing syncs, sets
 * the header and buttons, gets the day's Standup and lays out its rows. The Standup is worked out
 * from a copied set of sources, on the calling thread or a worker, and cached in m_made for one
 * start time; forgetDay() drops it and bumps m_inputs so that a late worker result is ignored. The
 * changelog layout skips the Standup and reads the issue history directly.
 */
#include "worklog/views/StandupPage.h"

#include "claude/ClaudeRunner.h"
#include "dates/PeopleDates.h"
#include "dates/PeopleDatesStore.h"
#include "dates/WorkingDays.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Errors.h"
#include "harness/HarnessConfig.h"
#include "harness/HarnessStore.h"
#include "issues/IssueStore.h"
#include "issues/StandupTimelineList.h"
#include "org/OrgConfigStore.h"
#include "org/OrgSelections.h"
#include "platform/Clipboard.h"
#include "platform/Preferences.h"
#include "platform/Symbols.h"
#include "shell/TeamChoice.h"
#include "storage/HiddenStore.h"
#include "insights/Recap.h"
#include "github/GitHubHosts.h"
#include "insights/views/ClosedIssuesList.h"
#include "insights/views/NotesSheet.h"
#include "insights/views/RecapPage.h"
#include "issues/ItemSelections.h"
#include "platform/Theme.h"
#include "ui/AvatarCache.h"
#include "ui/Banner.h"
#include "ui/Kit.h"
#include "ui/PageScrollArea.h"
#include "ui/Spinner.h"
#include "ui/ChartPalette.h"
#include "workload/WorkloadCache.h"
#include "worklog/StandupNotes.h"
#include "worklog/WorkLogGrid.h"
#include "worklog/WorkLogLogging.h"
#include "worklog/WorkLogStore.h"
#include "ui/ShownRebuild.h"

#include <QButtonGroup>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QToolTip>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

//! Between the legend, the day strip and the timeline of the "Team" layout.
constexpr int teamSpacing = 14;

const QString layoutKey = QStringLiteral("standupLayout");
const QString showCommitsKey = QStringLiteral("standupShowCommits");

// The text is both the button's caption and the value saved under layoutKey, so changing a caption
// leaves choices saved with the old one unmatched, and the page then opens in its default layout.
QString layoutText(StandupLayout layout)
{
    switch (layout) {
    case StandupLayout::ByPerson:
        return QStringLiteral("By Person");
    case StandupLayout::Team:
        return QStringLiteral("Team");
    case StandupLayout::Changelog:
        return QStringLiteral("Changelog");
    }
    // Reached only for a value outside the enumerators; the empty text keeps the function defined
    // for it.
    return {};
}

// The order here is the order of the picker's buttons. A layout missing from this list gets no
// button and can't be restored from the preferences.
constexpr std::array layouts{StandupLayout::ByPerson, StandupLayout::Team, StandupLayout::Changelog};

// The text is read as rich text, so anything put into it that isn't markup has to be escaped by
// the caller. The object name is set only when one is given.
QLabel *textLabel(const QString &html, QWidget *parent, const QString &name = {})
{
    auto *label = new QLabel(html, parent);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

} // namespace

StandupPage::StandupPage(WorkLogPages::Stores stores, PageEnvironment environment, QWidget *parent, DayWork dayWork)
    : QWidget(parent)
    , m_stores(stores)
    , m_environment(std::move(environment))
    , m_clock([] { return QDateTime::currentDateTimeUtc(); })
    , m_worker(lcWorkLog(), QStringLiteral("working out the Standup page's day"))
    , m_background(dayWork == DayWork::InBackground)
{
    setObjectName(QStringLiteral("standupPage"));
    m_people = new StandupPeopleModel(this);
    // The saved layout is found by comparing its text with each caption; a missing or unknown
    // value matches none and leaves m_layout as it was initialised.
    for (StandupLayout option : layouts)
        if (m_stores.preferences.get<QString>(layoutKey) == layoutText(option))
            m_layout = option;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(20, 8, 20, 8);
    layout->addLayout(toolbar);
    toolbar->addStretch();
    m_notes = new QPushButton(Symbols::icon(u"note.text"), QStringLiteral("Notes"), this);
    m_notes->setToolTip(QStringLiteral("The day as notes, per person, to copy, rewrite with Claude, or commit to the harness"));
    toolbar->addWidget(m_notes);
    m_layouts = new QButtonGroup(this);
    auto *picker = new QWidget(this);
    picker->setToolTip(QStringLiteral("A row per person, the whole team on one timeline, or the issues closed as a changelog"));
    auto *pickerRow = new QHBoxLayout(picker);
    pickerRow->setContentsMargins(0, 0, 0, 0);
    pickerRow->setSpacing(0);
    for (StandupLayout option : layouts) {
        auto *button = new QPushButton(layoutText(option), picker);
        button->setCheckable(true);
        button->setChecked(option == m_layout);
        // The button's id is the enumerator's number, which the idClicked handler turns back into
        // a StandupLayout and setLayout() uses to find the button.
        m_layouts->addButton(button, int(option));
        pickerRow->addWidget(button);
    }
    toolbar->addWidget(picker);
    m_commits = new QPushButton(Symbols::icon(u"list.bullet.indent"), QStringLiteral("Commits"), this);
    m_commits->setObjectName(QStringLiteral("standupShowCommits"));
    m_commits->setCheckable(true);
    // Set before toggled is connected: the handler calls rebuild(), which needs the labels, the
    // spinner and m_rows that are made further down.
    m_commits->setChecked(m_stores.preferences.boolValue(showCommitsKey));
    toolbar->addWidget(m_commits);
    connect(m_commits, &QPushButton::toggled, this, [this](bool on) {
        m_stores.preferences.setValue(showCommitsKey, on);
        rebuild();
    });
    m_earlier = new QPushButton(Symbols::icon(u"chevron.left"), QStringLiteral("Earlier"), this);
    m_earlier->setToolTip(QStringLiteral("The working day before"));
    m_defaultDay = new QPushButton(this);
    m_defaultDay->setToolTip(QStringLiteral("The last working day, which the standup looks back on"));
    m_today = new QPushButton(QStringLiteral("Today"), this);
    m_today->setToolTip(QStringLiteral("Today so far"));
    m_later = new QPushButton(Symbols::icon(u"chevron.right"), QStringLiteral("Later"), this);
    m_later->setToolTip(QStringLiteral("The next working day, up to today"));
    for (QPushButton *button : {m_earlier, m_defaultDay, m_today, m_later})
        toolbar->addWidget(button);
    connect(m_earlier, &QPushButton::clicked, this, &StandupPage::previousDay);
    connect(m_defaultDay, &QPushButton::clicked, this, &StandupPage::goToDefaultDay);
    connect(m_today, &QPushButton::clicked, this, &StandupPage::goToday);
    connect(m_later, &QPushButton::clicked, this, &StandupPage::nextDay);
    // idClicked comes from a click and not from setChecked(), so setLayout() can check the button
    // itself without being called again.
    connect(m_layouts, &QButtonGroup::idClicked, this, [this](int id) { setLayout(StandupLayout(id)); });
    connect(m_notes, &QPushButton::clicked, this, [this] { openNotes(); });

    // The day's header, then its content.
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("standupDayHeader"));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 8, 20, 8);
    headerRow->setSpacing(10);
    m_dayLabel = kit::label(QString(), TextStyle::Headline, ThemeColor::TextPrimary, header);
    m_dayLabel->setObjectName(QStringLiteral("standupDay"));
    m_todaySoFar = kit::label(QStringLiteral("today so far"), TextStyle::Headline, ThemeColor::TextSecondary, header);
    QFont regular = m_todaySoFar->font();
    regular.setWeight(QFont::Normal);
    m_todaySoFar->setFont(regular);
    m_spinner = new Spinner(16, header);
    headerRow->addWidget(m_dayLabel);
    headerRow->addWidget(m_todaySoFar);
    headerRow->addWidget(m_spinner);
    headerRow->addStretch();
    layout->addWidget(header);

    auto *scroll = new PageScrollArea(this);
    m_scroll = scroll;
    // End reaches the last person even while their rows are still being made: the view keeps to
    // the end as the rest come, a few a turn, and as their timelines take their heights. Making
    // them all in the key's turn held the window for half a second on a large team.
    scroll->installEventFilter(this);
    // With the end held, a range growing from 800 to 1200 moves the value to 1200. The
    // valueChanged handler below then sees a value that isn't under the maximum and keeps holding;
    // scrolling up to 1100 lets go.
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        if (m_keepToEnd)
            m_scroll->verticalScrollBar()->setValue(maximum);
    });
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value < m_scroll->verticalScrollBar()->maximum())
            m_keepToEnd = false;
    });
    m_content = new QWidget(scroll);
    m_content->setObjectName(QStringLiteral("standupContent"));
    // Its rows come a few a turn at the end: growing repaints only what it uncovers.
    m_content->setAttribute(Qt::WA_StaticContents);
    m_rows = new QVBoxLayout(m_content);
    m_rows->setContentsMargins(20, 14, 20, 28);
    m_rows->setSpacing(20);
    m_rows->setAlignment(Qt::AlignTop);
    scroll->setWidget(m_content);
    layout->addWidget(scroll, 1);

    const QString org = m_environment.org;
    // The stores' changes come in bursts and often while another page is in front.
    auto *soon = new ShownRebuild(this, [this] { rebuild(); });
    // The day is forgotten at once, even if the rebuild comes later, so a worker still running on
    // the old data is already out of date when it lands. m_shown is left alone: if the new data
    // gives an equal day, rebuild() keeps the rows as they are.
    const auto mine = [this, soon, org](const QString &changed) {
        if (changed.isEmpty() || changed == org) {
            forgetDay();
            soon->request();
        }
    };
    connect(&m_stores.workLog, &WorkLogStore::historyChanged, this, mine);
    connect(&m_stores.workLog, &WorkLogStore::errorChanged, this, mine);
    // A sync starting or ending turns the spinner on or off; what it brings comes as a change of
    // the history.
    connect(&m_stores.workLog, &WorkLogStore::syncingChanged, this, [this, org](const QString &changed) {
        if (changed.isEmpty() || changed == org)
            showSyncing();
    });
    connect(&m_stores.workloads, &WorkloadCache::changed, this, mine);
    if (m_stores.issues) {
        connect(m_stores.issues, &IssueStore::historyChanged, this, mine);
        connect(m_stores.issues, &IssueStore::syncingChanged, this, &StandupPage::showSyncing);
        // Issue errors aren't among the day's sources, so the cached day is kept; the text shows
        // in the changelog, which is remade at each rebuild.
        connect(m_stores.issues, &IssueStore::errorsChanged, soon, &ShownRebuild::request);
    }
    // The filters the day's work is read through; the rows follow through the histories' and the
    // workload's changes.
    connect(&m_stores.configs, &OrgConfigStore::configChanged, this, [this, org](const QString &changed) {
        if (changed == org)
            forgetDay();
    });
    // What the rows show beside the histories (who is off, their working hours, the team) makes
    // them again even when the day's work is as it was.
    const auto remake = [this, soon] {
        // These three hold what is on screen for comparison. Without clearing them, rebuild()
        // would return early, or showTeam() and showQuiet() would reuse their parts, when the
        // Standup is equal but something read beside it, such as working hours, has changed.
        m_shown.reset();
        m_teamShown.reset();
        m_quietShown.reset();
        forgetDay();
        soon->request();
    };
    connect(&m_stores.hidden, &HiddenStore::keysChanged, soon, remake);
    connect(&m_stores.peopleDates, &PeopleDatesStore::datesChanged, soon, remake);
    connect(&m_stores.holidays, &BankHolidayStore::holidaysChanged, soon, remake);
    if (m_environment.team)
        connect(m_environment.team, &TeamChoice::changed, soon, remake);
    // Comes last because it uses the widgets made above, and because the syncs it starts report
    // back through the connections above.
    rebuild();
}

// Watches the scroll area's key presses to set or drop m_keepToEnd. The event is passed on in
// either case, so the scroll area still does its own scrolling.
bool StandupPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad flag is masked out so that End on the keypad counts like the main key. End
        // with Shift or Alt, like any other key, lets go of the end.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_End && (modifiers == Qt::NoModifier || modifiers == Qt::ControlModifier)) {
            // The rows made so far ask for their room before the bar is sent to its end.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            m_keepToEnd = true;
        } else {
            m_keepToEnd = false;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// At least one row a turn, since zero would make no progress. The number is also kept in
// m_rowsPerTurn because the rows view is made only when By Person first has work to show, and
// rebuild() hands it over then.
void StandupPage::setRowsPerTurn(int rows)
{
    m_rowsPerTurn = std::max(1, rows);
    if (m_personRows)
        m_personRows->setRowsPerTurn(m_rowsPerTurn);
}

// Goes back to the default day, because a chosen day was picked against the old clock. Clearing
// m_shown makes rebuild() lay the rows out again even if the new day's Standup compares equal.
void StandupPage::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
    m_chosen.reset();
    m_shown.reset();
    forgetDay();
    rebuild();
}

void StandupPage::setZone(QTimeZone zone)
{
    // A chosen day is stored as midnight in the old zone, which may fall on another date in the
    // new one, so it is dropped together with the day worked out from it.
    m_zone = std::move(zone);
    m_chosen.reset();
    m_shown.reset();
    forgetDay();
    rebuild();
}

// Starts from today's midnight in the page's zone, so the result depends on the date there and not
// on the UTC date that the clock returns.
QDateTime StandupPage::lastWorkingDay() const
{
    const QDateTime today(m_clock().toTimeZone(m_zone).date(), QTime(0, 0), m_zone);
    return dates::previousWorkingDay(today, WorkLogPages::orgWeek(m_stores, m_environment.org), m_zone);
}

// With no day chosen this is worked out from the clock at each call, so the default day moves on
// after midnight by itself. A chosen day stays until another is picked.
QDateTime StandupPage::day() const
{
    return m_chosen.value_or(lastWorkingDay());
}

void StandupPage::setLayout(StandupLayout layout)
{
    m_layout = layout;
    m_stores.preferences.setValue(layoutKey, layoutText(layout));
    if (QAbstractButton *button = m_layouts->button(int(layout)))
        button->setChecked(true);
    rebuild();
}

// Steps from the day shown, not from today, so repeated presses keep going back; there is no lower
// limit here.
void StandupPage::previousDay()
{
    m_chosen = dates::previousWorkingDay(day(), WorkLogPages::orgWeek(m_stores, m_environment.org), m_zone);
    rebuild();
}

// The day that Later leads to, or none once today is shown. Only the organisation's weekdays
// decide what is skipped; bank holidays aren't looked at.
std::optional<QDateTime> StandupPage::nextWorkingDay() const
{
    const QDate today = m_clock().toTimeZone(m_zone).date();
    const QDate shown = day().toTimeZone(m_zone).date();
    if (shown >= today)
        return std::nullopt;
    const WorkWeek week = WorkLogPages::orgWeek(m_stores, m_environment.org);
    // With a Monday to Friday week and Friday shown, this starts at Saturday and the loop moves it
    // to Monday. If today is that Sunday, it stops at Sunday, because a day is stepped over only
    // while it is before today. The seven turns bound the loop for a week with no working days.
    QDate next = shown.addDays(1);
    // Days off are stepped over, but never past today, which is shown whatever day it is.
    for (int i = 0; i < 7; ++i)
        if (!week.days.contains(dates::calendarWeekday(next)) && next < today)
            next = next.addDays(1);
    // The date is at most today already, as it starts no later than today and moves on only while
    // before it; the minimum states that limit outright.
    return QDateTime(std::min(next, today), QTime(0, 0), m_zone);
}

void StandupPage::nextDay()
{
    if (const std::optional<QDateTime> next = nextWorkingDay()) {
        m_chosen = *next;
        rebuild();
    }
}

void StandupPage::goToDefaultDay()
{
    // Clears the choice instead of storing the last working day, so the page goes on following the
    // clock. goToday() stores its date, and the page stays on that date after midnight.
    m_chosen.reset();
    rebuild();
}

void StandupPage::goToday()
{
    m_chosen = QDateTime(m_clock().toTimeZone(m_zone).date(), QTime(0, 0), m_zone);
    rebuild();
}

// How many days of issue history to ask for. The division drops the started day and the 2 more
// than makes up for it: a day that began 20 days and 10 hours ago gives 20 + 2 = 22, while one
// from 3 days ago gives 5 and is raised to 14.
int StandupPage::issueWindow() const
{
    const qint64 daysBack = day().secsTo(m_clock()) / 86400;
    return int(std::max<qint64>(14, daysBack + 2));
}

// Works the day out on the calling thread unless m_made already holds it for this start. "No work
// log yet" is cached just the same, so whatever brings the history has to call forgetDay() or the
// page would stay without a day.
std::optional<Standup> StandupPage::standup() const
{
    const QDateTime start = day();
    if (!m_made || m_made->first != start)
        m_made.emplace(start, makeStandup(start));
    return m_made->second;
}

// Needed whenever an input of the day changes. Dropping m_made makes the next request work it out
// again, and the new m_inputs makes the key of a request under way differ from the current one.
void StandupPage::forgetDay()
{
    m_made.reset();
    ++m_inputs;
}

namespace {

//! What a day's stand-up is worked out from, copied so that a worker can read them while the
//! stores change: the histories' copies share their records.
struct DaySources
{
    QDateTime start;
    QDateTime end;
    QList<Person> people;
    // Keyed by login, like the dates below, and covering only the year of the day.
    QHash<QString, WorkingCalendar> calendars;
    QHash<QString, PersonDates> dates;
    WorkLogHistory history;
    // None when there is no issue store or its history hasn't arrived; the day is then worked out
    // from the pull requests alone.
    std::optional<IssueHistory> issues;
    OrgFilters filters;
    QSet<QString> hidden;
    QTimeZone zone;
};

//! None while the work log has not arrived.
std::optional<DaySources> daySources(const WorkLogPages::Stores &stores, const PageEnvironment &environment,
                                     const QDateTime &start, const QTimeZone &zone)
{
    const QString &org = environment.org;
    // Read on the page's thread, where the stores change. The pointer is used only here, and what
    // leaves this function is the copy in `in`.
    const WorkLogHistory *history = stores.workLog.history(org);
    if (!history)
        return std::nullopt;
    const std::optional<QString> team = environment.team ? environment.team->id() : std::nullopt;
    DaySources in;
    in.start = start;
    const QDate date = start.toTimeZone(zone).date();
    // The next midnight by the calendar, not 24 hours on: a day on which the clocks change lasts
    // 23 or 25 hours.
    in.end = QDateTime(date.addDays(1), QTime(0, 0), zone);
    in.people = WorkLogPages::people(stores, org, team);
    in.calendars = WorkLogPages::calendars(stores, org, in.people, date.year(), date.year());
    for (const Person &person : std::as_const(in.people))
        in.dates.insert(person.login, stores.peopleDates.personDates(org, person.login));
    in.history = *history;
    if (stores.issues)
        if (const IssueHistory *issues = stores.issues->history(org))
            in.issues = *issues;
    in.filters = OrgFilters(stores.configs.config(org));
    in.hidden = stores.hidden.keys();
    in.zone = zone;
    return in;
}

//! On any thread: reads only its sources.
Standup workOutDay(const DaySources &in)
{
    // One mark at most per person, by login. People without one get no entry, and that absence is
    // what later sorts them under "Nothing recorded" instead of "Off" when they have no work.
    QHash<QString, TimelineMark> marks;
    for (const Person &person : in.people)
        if (const auto mark = peopledates::timelineMark(in.dates.value(person.login), in.start, in.end, true,
                                                        in.calendars.value(person.login), in.zone))
            marks.insert(person.login, *mark);
    // The pointers lead into in.issues, so the sources have to stay alive and unchanged until
    // Standup::make() has returned.
    QList<const IssueRecord *> issues;
    if (in.issues)
        for (const IssueRecord &record : in.issues->issues)
            issues.append(&record);
    return Standup::make(in.start, in.end, in.people, worklog::visiblePullRequests(in.history, in.filters, in.hidden), issues,
                         in.filters, marks);
}

} // namespace

// Takes the same two steps as the background path, both on the calling thread, so the two give the
// same day for the same sources.
std::optional<Standup> StandupPage::makeStandup(const QDateTime &start) const
{
    const std::optional<DaySources> in = daySources(m_stores, m_environment, start, m_zone);
    return in ? std::optional(workOutDay(*in)) : std::nullopt;
}

// Returns true while a worker is on the day, and rebuild() then leaves what is shown. False means
// rebuild() may call standup() now: the day is in m_made, or standup() works it out on this
// thread.
bool StandupPage::dayInBackground(const QDateTime &start)
{
    if (m_made && m_made->first == start) {
        m_working = false;
        return false;
    }
    const DayKey key{start, m_inputs};
    // Rebuilds come for many reasons while a worker runs; the same day with the same inputs is
    // asked for only once. A new day or a forgetDay() gives another key and a new request.
    if (m_asked == key)
        return m_working;
    std::optional<DaySources> in = daySources(m_stores, m_environment, start, m_zone);
    if (!in) {
        // Nothing to work out before the work log arrives.
        m_made.emplace(start, std::nullopt);
        m_working = false;
        return false;
    }
    m_asked = key;
    m_working = true;
    ++m_dayWorkers;
    m_worker.request(this, key, [in = std::move(*in)] { return std::optional(workOutDay(in)); }, [this, key] {
        // A change since it was asked for asks again when the page rebuilds for it.
        if (key != DayKey{day(), m_inputs})
            return;
        // m_made has to be filled before rebuild() runs: the rebuild looks there first, and
        // finding nothing for this day it would have standup() work it out again on this thread. A
        // result for a day the user has since left was dropped by the check above.
        m_working = false;
        m_made.emplace(key.first, *m_worker.value());
        rebuild();
    });
    return true;
}

// Goes through standup(), so opening the notes before a worker has finished works the day out on
// this thread.
QString StandupPage::notesText() const
{
    const std::optional<Standup> shown = standup();
    return shown ? standupnotes::markdown(*shown, m_zone) : standupnotes::notLoadedText();
}

// Returns null without Claude or the harness store, the same condition under which rebuild()
// disables the button.
NotesSheet *StandupPage::openNotes()
{
    if (!m_stores.claude || !m_stores.harnesses)
        return nullptr;
    const QDate shown = day().toTimeZone(m_zone).date();
    // The sheet keeps the callback that builds the text; the guarded pointer makes it give an
    // empty text if the page is already gone.
    const QPointer<StandupPage> self(this);
    // The notes are built again each time the sheet shows, from what the stores hold then.
    auto *sheet = new NotesSheet({m_stores.configs, *m_stores.harnesses, *m_stores.claude},
                                 {standupnotes::title(shown), m_environment.org, standupnotes::path(shown), standupnotes::message(shown),
                                  standupnotes::rewritePrompt(), [self] { return self ? self->notesText() : QString(); }},
                                 this);
    sheet->open();
    return sheet;
}

// Runs at every rebuild, while the syncs it starts cause rebuilds in turn. The two keys break that
// circle: a load is started only when what the page needs differs from the last request.
void StandupPage::startSyncs()
{
    const QDateTime start = day();
    const int year = start.toTimeZone(m_zone).date().year();
    // The holidays again when the year or the people's regions change, not at every redraw.
    const std::optional<QString> team = m_environment.team ? m_environment.team->id() : std::nullopt;
    const QList<Person> people = WorkLogPages::people(m_stores, m_environment.org, team);
    QStringList regions;
    for (const BankHolidayRegion &region : WorkLogPages::holidayRegions(m_stores, m_environment.org, people))
        regions.append(region.country + u'-' + region.subdivision.value_or(QString()));
    // Sorted so that the same regions met in another order of people give the same key. A country
    // "GB" without a subdivision adds "GB-", so the key for 2025 with only that region is "2025
    // GB-".
    regions.sort();
    const QString holidayKey = QString::number(year) + u' ' + regions.join(u',');
    if (holidayKey != m_holidayKey) {
        m_holidayKey = holidayKey;
        WorkLogPages::loadHolidays(m_stores, m_environment.org, people, year, year);
    }
    // A clear of the work log asks again for what the page shows.
    const QString key = m_environment.org + u' ' + QString::number(start.toSecsSinceEpoch()) + u' '
                        + QString::number(m_stores.workLog.clearCount());
    if (key == m_syncKey)
        return;
    // Stored before the syncs start, so that a rebuild they trigger returns above. A failed sync
    // isn't repeated by later rebuilds for the same key either; the work log's banner has a button
    // for that.
    m_syncKey = key;
    async::detach(m_stores.workLog.sync(m_environment.org, start.addDays(-1), false), lcWorkLog(),
                  QStringLiteral("syncing the work log for the Standup page"));
    if (m_stores.issues)
        async::detach(m_stores.issues->sync(m_environment.org, issueWindow(), false), lcWorkLog(),
                      QStringLiteral("syncing the issues for the Standup page"));
}

// Each action stays empty when the environment doesn't offer it. The functions are captured by
// value, so the actions don't depend on the page staying alive.
PersonLinkActions StandupPage::personActions() const
{
    PersonLinkActions actions;
    if (const auto navigate = m_environment.navigate)
        actions.open = [navigate](const Person &person) { navigate(PersonSelection{person.login}); };
    if (const auto addOpenElsewhere = m_environment.addOpenElsewhere)
        actions.menu = [addOpenElsewhere](QMenu &menu, const Person &person) {
            addOpenElsewhere(menu, PersonSelection{person.login});
        };
    return actions;
}

// Splits people without work by whether the day has a mark for them, and adds a titled group for
// each part that isn't empty. m_quiet has to exist already with a vertical box layout, as
// keptPart() makes it, because the cast isn't checked.
void StandupPage::addQuietPeople(const QList<StandupEntry> &quiet)
{
    QList<StandupEntry> off;
    QList<StandupEntry> nothing;
    for (const StandupEntry &entry : quiet)
        (entry.mark ? off : nothing).append(entry);
    auto *into = static_cast<QVBoxLayout *>(m_quiet->layout());
    const auto group = [this, into](const QString &title, const QString &name, const QList<StandupEntry> &entries, bool notes) {
        if (entries.isEmpty())
            return;
        auto *box = new QWidget(m_quiet);
        box->setObjectName(name);
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        column->addWidget(kit::label(title, TextStyle::Headline, ThemeColor::TextPrimary, box));
        // Both branches have to be the same std::function type. The empty one tells FlowPeople
        // that there are no notes to show, while the other gives the mark's label, such as the
        // reason for being off.
        const auto note = notes ? std::function([](const StandupEntry &entry) -> std::optional<QString> {
            return entry.mark ? std::optional(entry.mark->label) : std::nullopt;
        })
                                : std::function<std::optional<QString>(const StandupEntry &)>();
        column->addWidget(new FlowPeople(entries, note, m_stores.avatars, personActions(), box));
        into->addWidget(box);
    };
    group(QStringLiteral("Off"), QStringLiteral("standupOff"), off, true);
    group(QStringLiteral("Nothing recorded"), QStringLiteral("standupNothing"), nothing, false);
}

// Works straight from the issue history on this thread, without the cached day or the worker, and
// lays its rows out afresh at each rebuild.
void StandupPage::addChangelog(const QDateTime &start, const QDateTime &end)
{
    const QString &org = m_environment.org;
    const IssueHistory *history = m_stores.issues ? m_stores.issues->history(org) : nullptr;
    if (!history) {
        if (const std::optional<QString> error = m_stores.issues ? m_stores.issues->error(org) : std::nullopt) {
            m_rows->addWidget(new Banner(QStringLiteral("Couldn't load issues: ") + *error,
                                         QStringLiteral("exclamationmark.triangle.fill"), theme::color(ThemeColor::Red), {}, m_content));
        } else {
            addStateRow(QStringLiteral("Fetching the issue history."), {});
        }
        return;
    }
    const OrgConfig &config = m_stores.configs.config(org);
    const QList<IssueRecord> closed = recap::closedIssues({start, end}, *history, config, {});
    QList<IssueRecord> completed;
    QList<IssueRecord> rest;
    // The order of the closed issues is kept within both parts. Only the completed ones are
    // grouped by category; the others go to the list separately and are counted apart in the
    // summary.
    for (const IssueRecord &issue : closed)
        (issue.isCompleted() ? completed : rest).append(issue);
    // Two completed and one not planned read "2 issues completed · 1 closed as not planned". With
    // none completed the line still says "0 issues completed", and the second part is left out
    // when there is nothing to count.
    QString summary = QStringLiteral("<span style=\"font-weight:500\">%1</span>")
                          .arg(completed.size() == 1 ? QStringLiteral("1 issue completed")
                                                     : QString::number(completed.size()) + QStringLiteral(" issues completed"));
    if (!rest.isEmpty())
        summary += QStringLiteral(" &nbsp;<span style=\"color:%1\">\u00B7 %2 closed as not planned</span>")
                       .arg(theme::color(ThemeColor::TextSecondary).name(), QString::number(rest.size()));
    QLabel *line = textLabel(summary, m_content, QStringLiteral("standupChangelog"));
    line->setFont(theme::font(TextStyle::Callout));
    m_rows->addWidget(line);

    const std::optional<QString> team = m_environment.team ? m_environment.team->id() : std::nullopt;
    const QList<Person> members = WorkLogPages::people(m_stores, org, team);
    // The recap's list: a heading per category with its swatch, and each issue's symbol, time,
    // caption and pictures. It grows to its rows so that the page scrolls as one.
    auto *list = new ClosedIssuesList(org, m_stores.avatars, m_content, ClosedIssuesList::Sizing::FitsContent);
    list->setObjectName(QStringLiteral("standupClosedIssues"));
    // The page's margins already inset the rows.
    list->delegate()->setInset(0);
    list->setNavigate(m_environment.navigate);
    list->setOpenElsewhere(m_environment.addOpenElsewhere);
    list->model()->setIssues(recap::groupClosedIssues(completed, recap::Grouping::Category, *history, config, members, {}),
                             rest, QStringLiteral("No issues closed on this day."), false, true, members,
                             github::webUrl(m_stores.preferences));
    m_rows->addWidget(list);
}

// The spinner covers three kinds of waiting: a sync of the work log, a sync of the issues, and a
// day being worked out. rebuild() calls this a second time after asking the worker, since the
// first call came before that wait began.
void StandupPage::showSyncing()
{
    const QString &org = m_environment.org;
    m_spinner->setVisible(m_stores.workLog.isSyncing(org) || (m_stores.issues && m_stores.issues->syncing().contains(org))
                          || isWorkingOutDay());
}

void StandupPage::clearRows()
{
    // The person rows are kept, hidden while another layout shows: shown again, a row is updated
    // in place, and leaving the layout deletes no row.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        // Taking an item out of a layout hands over the item but not its widget, so both are dealt
        // with here. The three kept parts stay children of m_content and are added to the layout
        // again when their layout shows them.
        if (QWidget *part = item->widget(); part != m_personRows && part != m_team && part != m_quiet)
            delete part;
        delete item;
    }
    for (QWidget *kept : {static_cast<QWidget *>(m_personRows), m_team, m_quiet})
        if (kept)
            kept->hide();
}

void StandupPage::addStateRow(const QString &text, const QString &name)
{
    auto *row = new QWidget(m_content);
    row->setObjectName(name);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(new Spinner(16, row));
    line->addWidget(kit::label(text, TextStyle::Body, ThemeColor::TextSecondary, row));
    line->addStretch();
    m_rows->addWidget(row);
}

// Safe to call at any time after construction, as it returns early when nothing shown would
// change. The header and buttons are set first, so they follow a new day even while its content is
// still being worked out. After that come the wait for a worker, the comparison with m_shown, and
// finally the rows.
void StandupPage::rebuild()
{
    startSyncs();
    const QString &org = m_environment.org;
    const QDateTime start = day();
    const QDate date = start.toTimeZone(m_zone).date();
    const QDate today = m_clock().toTimeZone(m_zone).date();
    const QDateTime end(date.addDays(1), QTime(0, 0), m_zone);
    m_dayLabel->setText(standupnotes::longDate(date));
    m_todaySoFar->setVisible(date == today);
    showSyncing();

    // The navigation: the default day is named by its weekday unless it was yesterday.
    const QDate lastWorking = lastWorkingDay().toTimeZone(m_zone).date();
    // On a Tuesday after a working Monday the button reads "Yesterday". On a Monday whose last
    // working day was Friday, yesterday is Sunday, so it reads "Friday" in the user's language.
    m_defaultDay->setText(lastWorking == today.addDays(-1) ? QStringLiteral("Yesterday")
                                                           : QLocale().dayName(lastWorking.dayOfWeek(), QLocale::LongFormat));
    m_defaultDay->setEnabled(date != lastWorking);
    m_today->setEnabled(date != today);
    m_later->setEnabled(date < today);
    const bool changelog = m_layout == StandupLayout::Changelog;
    m_notes->setEnabled(!changelog && m_stores.claude && m_stores.harnesses);
    m_commits->setEnabled(!changelog);
    // The tooltip names what a press would do, so it is the opposite of the current state.
    m_commits->setToolTip(m_commits->isChecked() ? QStringLiteral("Fold each PR's commits") : QStringLiteral("List each PR's commits"));

    const bool showCommits = m_stores.preferences.boolValue(showCommitsKey);
    std::optional<Standup> shown;
    if (!changelog && m_background && dayInBackground(start)) {
        // The day shown stays until the new one lands; with none shown yet, the page says so.
        showSyncing();
        if (!m_shown) {
            clearRows();
            addStateRow(QStringLiteral("Working out the day…"));
        }
        return;
    }
    if (!changelog) {
        shown = standup();
        // The error takes part only when there is no day, because only then is it shown. A sync
        // that brings nothing new for this day thus ends at the comparison below, and the rows
        // keep their place and state.
        Shown made{m_layout, showCommits, shown, shown ? std::nullopt : m_stores.workLog.error(org)};
        if (m_shown == made)
            return;
        m_shown = std::move(made);
    } else {
        // Without this, going from By Person to the changelog and back would find the old value
        // equal and return, leaving the changelog on screen.
        m_shown.reset();
    }
    ++m_builds;
    clearRows();
    if (changelog) {
        addChangelog(start, end);
        return;
    }
    if (!shown) {
        if (const std::optional<QString> error = m_stores.workLog.error(org)) {
            auto *banner = new Banner(QStringLiteral("Couldn't load the work log: ") + *error,
                                      QStringLiteral("exclamationmark.triangle.fill"), theme::color(ThemeColor::Red),
                                      [this] {
                                          // Asks without a start date and with the last argument
                                          // true, unlike the sync in startSyncs(), and goes round
                                          // m_syncKey, which would hold back a second request for
                                          // the same day.
                                          async::detach(m_stores.workLog.sync(m_environment.org, std::nullopt, true), lcWorkLog(),
                                                        QStringLiteral("retrying the work log"));
                                      },
                                      m_content);
            banner->setObjectName(QStringLiteral("standupState"));
            m_rows->addWidget(banner);
        } else {
            addStateRow(QStringLiteral("Fetching recent PRs with their commits and reviews."));
        }
        return;
    }
    m_people->setStandup(*shown);
    QList<StandupEntry> working;
    QList<StandupEntry> quiet;
    for (const StandupEntry &entry : shown->entries)
        (entry.hasWork() ? working : quiet).append(entry);
    // One range of hours worked out over everybody with work, so that the strips of different
    // people line up and can be compared.
    const std::pair<double, double> range = standupstrip::hourRange(working, start);
    if (working.isEmpty()) {
        m_rows->addWidget(kit::label(QStringLiteral("Nothing recorded on this day."), TextStyle::Body, ThemeColor::TextSecondary, m_content));
    } else if (m_layout == StandupLayout::ByPerson) {
        QList<Person> people;
        for (const StandupEntry &entry : working)
            people.append(entry.person);
        const QHash<QString, WorkingCalendar> calendars = WorkLogPages::calendars(m_stores, org, people, date.year(), date.year());
        StandupRowsView::Day rowsDay{org, start, range, {}, showCommits};
        for (auto calendar = calendars.cbegin(); calendar != calendars.cend(); ++calendar)
            rowsDay.hours.insert(calendar.key(), standupstrip::workingHours(&calendar.value(), start, m_zone));
        // People without a calendar still get an entry, worked out from no calendar, so each row
        // finds its hours by login.
        for (const Person &person : std::as_const(people))
            if (!calendars.contains(person.login))
                rowsDay.hours.insert(person.login, standupstrip::workingHours(nullptr, start, m_zone));
        // Made once and then updated through setDay(). Its links are given only here, so a change
        // of what they hold would not reach an existing view.
        if (!m_personRows) {
            m_personRows = new StandupRowsView(m_content);
            m_personRows->setRowsPerTurn(m_rowsPerTurn);
            m_personRows->setLinks({m_stores.avatars, personActions(), m_environment.navigate, m_environment.addOpenElsewhere});
        }
        m_personRows->setDay(working, std::move(rowsDay));
        // clearRows() took the view out of the layout and hid it, so it has to be added and shown
        // again each time.
        m_rows->addWidget(m_personRows);
        m_personRows->show();
    } else {
        showTeam(*shown, working, start, range, showCommits);
    }
    showQuiet(*shown, quiet);
}

namespace {

//! A kept part of the page: its pieces one over the other, as far apart as the page's rows.
QWidget *keptPart(QWidget *parent)
{
    auto *part = new QWidget(parent);
    auto *column = new QVBoxLayout(part);
    column->setContentsMargins(0, 0, 0, 0);
    // The same 20 as m_rows has in the constructor; the two need to change together for the pieces
    // to look like rows of the page.
    column->setSpacing(20);
    return part;
}

} // namespace

// Keeps the built part as long as the day and the commits choice are the same, so coming back from
// another layout costs no new timeline. Otherwise the old part is deleted whole and a new one
// filled in the order legend, strip, timeline.
void StandupPage::showTeam(const Standup &shown, const QList<StandupEntry> &working, const QDateTime &start,
                           std::pair<double, double> range, bool showCommits)
{
    if (!m_team || m_teamShown != std::pair(shown, showCommits)) {
        delete m_team;
        m_team = keptPart(m_content);
        m_teamShown.emplace(shown, showCommits);
        QLayout *column = m_team->layout();
        // The legend, the strip and the timeline read as one block, closer than the page's parts.
        column->setSpacing(teamSpacing);
        auto *legend = new StandupLegend(working, true, m_team);
        legend->setObjectName(QStringLiteral("standupLegend"));
        column->addWidget(legend);
        QList<standupstrip::Tick> ticks;
        for (const StandupEntry &entry : working)
            ticks.append(standupstrip::ticks(entry));
        // The strip stands for the whole team, so its shading uses the organisation's week alone
        // and no single person's calendar.
        const WorkingCalendar calendar{WorkLogPages::orgWeek(m_stores, m_environment.org), {}, std::nullopt};
        column->addWidget(new DayStripView(start, ticks, standupstrip::workingHours(&calendar, start, m_zone), range, m_team));
        // The timeline takes the avatar cache by reference, so without one it is left out and the
        // part ends with the strip.
        if (m_stores.avatars) {
            auto *list = new StandupTimelineList(m_environment.org, standup::timelineItems(shown), {showCommits, true},
                                                 *m_stores.avatars, m_team);
            list->setObjectName(QStringLiteral("standupTimeline"));
            list->setNavigate(m_environment.navigate);
            list->setOpenElsewhere(m_environment.addOpenElsewhere);
            column->addWidget(list);
        }
    }
    m_rows->addWidget(m_team);
    showSoon(m_team);
}

// Compared by the day alone, so the Commits button and a switch between By Person and Team keep
// the part. It is built even when nobody is quiet, because the note on where the data comes from
// stands at its end.
void StandupPage::showQuiet(const Standup &shown, const QList<StandupEntry> &quiet)
{
    if (!m_quiet || m_quietShown != shown) {
        delete m_quiet;
        m_quiet = keptPart(m_content);
        m_quietShown = shown;
        addQuietPeople(quiet);
        m_quiet->layout()->addWidget(kit::label(
            QStringLiteral("From the work log and issue history. Commits count for their author when the "
                           "email is linked to GitHub, else the PR's; issue closes and board moves count "
                           "for the issue's assignees."),
            TextStyle::Caption, ThemeColor::TextTertiary, m_quiet));
    }
    m_rows->addWidget(m_quiet);
    showSoon(m_quiet);
}

// The part is the context of the queued call, so the call is dropped if the part is deleted first,
// as happens when another day replaces it. The part is also a descendant of the page, which is why
// capturing `this` holds.
void StandupPage::showSoon(QWidget *part)
{
    // Shown in the next turn, as the layout shows a part new to it: shown in the press's own
    // turn, a large team's timeline held it twice as long. A press of another layout meanwhile
    // leaves it hidden.
    QMetaObject::invokeMethod(
        part,
        [this, part] {
            // Being in the layout is the sign that the part is still wanted: clearRows() takes it
            // out, and indexOf() then gives -1.
            if (m_rows->indexOf(part) >= 0)
                part->show();
        },
        Qt::QueuedConnection);
}
