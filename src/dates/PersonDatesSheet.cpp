/*
 * Builds the form that shows and edits one person's dates, the dialog around it, and the settings
 * list that opens the dialog for an organisation's members. Edits are written to the store at
 * once; its datesChanged signal then runs refresh(), which reads the record again and sets the
 * widgets from it. The form's refresh() also asks for bank holidays, and their arrival brings a
 * further refresh, so drawing and loading take turns until the region is settled. Days in the form
 * start and end in m_zone, while the settings list uses the system's zone.
 */
#include "dates/PersonDatesSheet.h"

#include "dates/AbsenceSheet.h"
#include "dates/DatesLogging.h"
#include "dates/DayOffColors.h"
#include "dates/PeopleDatesStore.h"
#include "dates/RegionPicker.h"
#include "dates/TimeOffModel.h"
#include "dates/WorkPatternSection.h"
#include "details/PersonWork.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Dates.h"
#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "org/SettingsPaneRows.h"
#include "platform/Preferences.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/Avatar.h"
#include "ui/AvatarCache.h"
#include "ui/Kit.h"
#include "ui/SettingsForm.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUuid>

namespace {

// Changes a copy of the label's own palette, so only the role that text is drawn with gets the new
// colour and the rest stay as the theme set them.
void setColour(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

// --- Sections ------------------------------------------------------------------------------------

PersonDatesSections::PersonDatesSections(DatesEnvironment environment, QString org, Person person, QWidget *parent)
    : QWidget(parent)
    , m_env(environment)
    , m_org(std::move(org))
    , m_person(std::move(person))
{
    // Widgets are made once here, mostly without text. Later refreshes change only texts, values
    // and visibility, so each widget that refresh() touches must exist before the call at the end
    // of this constructor.
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);

    const settingsform::Section summary = settingsform::section(QStringLiteral("Summary"), page);
    m_summary = summary.form;
    m_statusRow = new QWidget;
    auto *statusLine = new QHBoxLayout(m_statusRow);
    statusLine->setContentsMargins(0, 0, 0, 0);
    statusLine->setSpacing(6);
    m_statusSymbol = new kit::SymbolView(QStringLiteral("circle.fill"), theme::color(ThemeColor::TextSecondary), 10, m_statusRow);
    statusLine->addWidget(m_statusSymbol);
    m_status = kit::label(QString(), TextStyle::Body, ThemeColor::TextPrimary, m_statusRow);
    statusLine->addWidget(m_status, 1);
    m_summary->addRow(m_statusRow);
    m_sick = kit::label(QString());
    kit::useMonospacedDigits(m_sick);
    m_summary->addRow(QStringLiteral("Sick this year"), m_sick);
    m_nextTimeOff = kit::label(QString());
    m_summary->addRow(QStringLiteral("Next time off"), m_nextTimeOff);
    m_nextBankHoliday = kit::label(QString());
    m_summary->addRow(QStringLiteral("Next bank holiday"), m_nextBankHoliday);

    const settingsform::Section employment = settingsform::section(QStringLiteral("Employment"), page);
    // The checkbox and date field come in as references to the member pointers, so the helper both
    // creates them and stores them. The connected lambdas outlive the constructor and therefore
    // copy `field` instead of referring to it.
    const auto dateRow = [&](const QString &title, QCheckBox *&on, QDateEdit *&edit, PeopleDatesStore::DateField field) {
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        on = new QCheckBox(title);
        edit = new QDateEdit;
        edit->setCalendarPopup(true);
        line->addWidget(on);
        line->addStretch();
        line->addWidget(edit);
        employment.form->addRow(row);
        // clicked() comes from the user alone, not from setChecked(), so showing a stored value
        // does not write it back. Ticking records the start of today, unticking clears the date.
        connect(on, &QCheckBox::clicked, this, [this, field](bool checked) {
            m_env.store.setDate(m_org, m_person.login, field, checked, m_zone);
        });
        // The chosen day is stored as the moment it starts in m_zone. Setting the field from code
        // emits this signal too, which is why showDate in refresh() blocks it.
        connect(edit, &QDateEdit::userDateChanged, this, [this, field](QDate day) {
            const QDateTime start = dates::startOfDay(day, m_zone);
            m_env.store.update(m_org, m_person.login, [&](PersonDates &d) {
                (field == PeopleDatesStore::DateField::Start ? d.startDate : d.endDate) = start;
            });
        });
    };
    dateRow(QStringLiteral("Start date"), m_startOn, m_start, PeopleDatesStore::DateField::Start);
    dateRow(QStringLiteral("End date"), m_endOn, m_end, PeopleDatesStore::DateField::End);
    m_region = new BankHolidayRegionPicker(m_env.holidays, QStringLiteral("Bank holidays"), QStringLiteral("None"));
    // No region clears the person's own choice; the picker's none label, set in refresh(), then
    // tells what applies instead.
    m_region->onChange = [this](const std::optional<BankHolidayRegion> &region) {
        m_env.store.setHolidayRegion(m_org, m_person.login, region);
    };
    employment.form->addRow(m_region);

    // The extras, the factory in them and the widget it returns may each be missing; the page then
    // simply goes on with the work pattern.
    if (m_env.extras && m_env.extras->allowanceSection)
        if (QWidget *allowance = m_env.extras->allowanceSection(m_org, m_person, this))
            page->addWidget(allowance);

    page->addWidget(new WorkPatternSection(m_env.store, m_env.configs, m_org, m_person));

    const settingsform::Section timeOff = settingsform::section(QStringLiteral("Time off"), page);
    auto *list = new QWidget;
    auto *listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    m_none = kit::label(QStringLiteral("No time off recorded."), TextStyle::Body, ThemeColor::TextSecondary);
    listColumn->addWidget(m_none);
    m_timeOffModel = new TimeOffModel(m_env.store, m_org, m_person.login, this);
    m_timeOffList = new RowListView(RowListView::Sizing::FitsContent, list);
    // Rows of time off show no picture; a cache of their own stands in when the window has none.
    AvatarCache *avatars = m_env.avatars ? m_env.avatars : new AvatarCache(this);
    m_timeOffDelegate = new TimeOffDelegate(m_timeOffList, *avatars);
    m_timeOffList->setItemDelegate(m_timeOffDelegate);
    m_timeOffList->setModel(m_timeOffModel);
    listColumn->addWidget(m_timeOffList);
    timeOff.form->addRow(list);
    // Double-clicking a row edits the absence, as "Edit" does.
    connect(m_timeOffList, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        // Setting EditRole stores nothing: it asks the model to emit editRequested, which the next
        // connection turns into an open draft. Double-click and button thus share one path.
        m_timeOffModel->setData(index, true, TimeOffModel::EditRole);
    });
    connect(m_timeOffModel, &TimeOffModel::editRequested, this, &PersonDatesSections::openDraft);
    auto *buttons = new QWidget;
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    // Makes one button per kind. The conditional below yields the member pointer itself, so the
    // assignment fills m_addHoliday or m_addSick, which addButton() hands out later.
    for (const Absence::Kind kind : {Absence::Kind::Holiday, Absence::Kind::Sick}) {
        auto *add = new QPushButton(QStringLiteral("Add ") + peopledates::kindLabel(kind));
        (kind == Absence::Kind::Holiday ? m_addHoliday : m_addSick) = add;
        buttonRow->addWidget(add);
        connect(add, &QPushButton::clicked, this, [this, kind] {
            Absence fresh;
            // A new id matches no recorded absence, so saveAbsence() would append this one rather
            // than replace another.
            fresh.id = QUuid::createUuid();
            fresh.kind = kind;
            // The draft starts out covering today alone. Today is worked out on each click, so a
            // form left open past midnight offers the new day.
            fresh.start = dates::startOfDay(QDateTime::currentDateTimeUtc(), m_zone);
            fresh.end = fresh.start;
            openDraft(fresh);
        });
    }
    buttonRow->addStretch();
    timeOff.form->addRow(buttons);
    m_footer = settingsform::footer(QString(), page);

    connect(&m_env.store, &PeopleDatesStore::datesChanged, this, &PersonDatesSections::refresh);
    connect(&m_env.holidays, &BankHolidayStore::holidaysChanged, this, &PersonDatesSections::refresh);
    connect(&m_env.holidays, &BankHolidayStore::countriesChanged, this, &PersonDatesSections::refresh);
    // The signal names the organisation that changed; others are ignored. The organisation's week
    // matters here because it feeds the calendar and the fallback bank holiday region.
    connect(&m_env.configs, &OrgConfigStore::configChanged, this, [this](const QString &changed) {
        if (changed == m_org)
            refresh();
    });
    refresh();
}

// Read from the configuration on every call rather than cached, so a refresh after configChanged
// works with the new week. Empty when the organisation has set none.
std::optional<WorkWeek> PersonDatesSections::orgWeek() const
{
    return m_env.configs.config(m_org).get<WorkWeekSettings>().workWeek;
}

// Combines the person's record with the organisation's week. The region picker shows only the
// person's own region, so the two can differ.
std::optional<BankHolidayRegion> PersonDatesSections::effectiveRegion() const
{
    return peopledates::effectiveRegion(m_env.store.personDates(m_org, m_person.login), orgWeek());
}

// Covers this year and the next, the same years startHolidayLoad() asks for. On 30 December the
// next bank holiday may be 1 January, which a calendar of one year would miss.
WorkingCalendar PersonDatesSections::personCalendar() const
{
    const int year = dates::localDate(QDateTime::currentDateTimeUtc(), m_zone).year();
    return peopledates::personCalendar(m_env.holidays, m_env.store.personDates(m_org, m_person.login), orgWeek(), year,
                                       year + 1);
}

// Any kind other than Sick gives the holiday button.
QPushButton *PersonDatesSections::addButton(Absence::Kind kind) const
{
    return kind == Absence::Kind::Sick ? m_addSick : m_addHoliday;
}

// Serves both new and existing absences: the id in `absence` decides which it is once saved.
// open() returns at once, so nothing is read back here; a saved change reaches the list through
// datesChanged.
void PersonDatesSections::openDraft(const Absence &absence)
{
    // One draft at a time: the earlier sheet is closed, and deleted through WA_DeleteOnClose,
    // before m_draft takes the new one.
    if (m_draft)
        m_draft->close();
    m_draft = new AbsenceSheet(m_env.store, m_env.configs, m_env.holidays, m_org, absence, m_person, {}, this);
    m_draft->setAttribute(Qt::WA_DeleteOnClose);
    m_draft->open();
}

// Runs at the start of every refresh, but asks for holidays only when the region differs from the
// one last handled.
void PersonDatesSections::startHolidayLoad()
{
    const std::optional<BankHolidayRegion> region = effectiveRegion();
    // Without this check, the refresh that follows an arriving load would ask for the same years
    // again. The separate flag is needed because an empty m_loadedRegion can mean "no region" as
    // well as "not run yet".
    if (m_loadStarted && region == m_loadedRegion)
        return;
    // Noted before the load begins, so a refresh that comes in meanwhile returns early. No region
    // is remembered too: choosing one afterwards differs from it and starts a load.
    m_loadStarted = true;
    m_loadedRegion = region;
    if (!region)
        return;
    const int year = dates::localDate(QDateTime::currentDateTimeUtc(), m_zone).year();
    // The store tells its observers when the years arrive; this view follows that signal.
    async::detach(m_env.holidays.ensureLoaded({*region}, year, year + 1), lcDates(),
                  QStringLiteral("loading a person's bank holidays"));
}

// Sets every shown value from the store and the calendar, keeping nothing from the previous run.
// It must not write to the store, since datesChanged would call it again.
void PersonDatesSections::refresh()
{
    startHolidayLoad();
    // This local shares its name with the dates namespace. The calls to dates:: below still work,
    // because a name in front of :: is looked up only among namespaces and types.
    const PersonDates dates = m_env.store.personDates(m_org, m_person.login);
    const WorkingCalendar calendar = personCalendar();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime today = dates::startOfDay(now, m_zone);
    const QDateTime yearStart = dates::startOfYear(now, m_zone);
    // The start of 1 January next year, so the whole of 31 December falls before it.
    const QDateTime yearEnd = dates::startOfDay(QDate(dates::localDate(now, m_zone).year() + 1, 1, 1), m_zone);
    // Steps by calendar day and then takes that day's start. Adding 24 hours would miss midnight
    // on days when the clocks change, which last 23 or 25 hours.
    const QDateTime tomorrow = dates::startOfDay(dates::localDate(now, m_zone).addDays(1), m_zone);

    // Today: a bank holiday comes before an absence.
    QString status;
    std::optional<QColor> statusColor;
    if (const std::optional<QString> holiday = calendar.holidayOn(today, m_zone)) {
        status = QStringLiteral("Bank holiday today (%1)").arg(*holiday);
        statusColor = dayOffColor(TimelineMark::Tint::BankHoliday);
    } else if (const std::optional<DayStatus> day = peopledates::dayStatus(dates, today, m_zone);
               day && day->kind == DayStatus::Kind::Absence) {
        // A whole day reads "Off today (…)" and a half day "Off this …", with the kind in
        // brackets. The names are lowered because they stand within the sentence. Any day status
        // other than an absence leaves the text empty.
        status = QStringLiteral("Off ")
            + (day->half ? QStringLiteral("this ") + peopledates::halfDayName(*day->half).toLower() : QStringLiteral("today"))
            + QStringLiteral(" (") + peopledates::kindLabel(day->absence).toLower() + u')';
        statusColor = dayOffColor(peopledates::tintOf(day->absence));
    }
    // With nothing to say the row is hidden, so the colour of an earlier status may stay on it
    // unseen; each status that is shown brings its own colour.
    m_summary->setRowVisible(m_statusRow, !status.isEmpty());
    m_status->setText(status);
    if (statusColor) {
        setColour(m_status, *statusColor);
        m_statusSymbol->setSymbol(QStringLiteral("circle.fill"), *statusColor);
    }

    // The two ranges meet at tomorrow, so a sick day today counts as taken. On 31 December
    // tomorrow equals yearEnd and nothing is left to be booked.
    const double taken = peopledates::daysOff(dates, yearStart, tomorrow, calendar, m_zone).value(Absence::Kind::Sick);
    const double booked = peopledates::daysOff(dates, tomorrow, yearEnd, calendar, m_zone).value(Absence::Kind::Sick);
    // With 3 days up to today and 2 later this year, both amounts appear, marked "taken" and
    // "booked". With none later, the first amount stands alone without a word after it.
    m_sick->setText(booked > 0 ? peopledates::daysText(taken) + QStringLiteral(" taken, ") + peopledates::daysText(booked)
                            + QStringLiteral(" booked")
                               : peopledates::daysText(taken));

    // Points into the local record `dates`, so it is valid only within this call and while that
    // record is unchanged.
    const Absence *next = nullptr;
    for (const Absence &absence : dates.absences) {
        const QDateTime start = dates::startOfDay(absence.start, m_zone);
        // Takes the earliest start after today, so an absence already under way does not count. On
        // equal starts the first recorded stays: with 20, 12 and 12 June the pointer moves to the
        // second entry and does not move on to the third.
        if (start > today && (!next || start < dates::startOfDay(next->start, m_zone)))
            next = &absence;
    }
    m_summary->setRowVisible(m_nextTimeOff, next != nullptr);
    if (next)
        m_nextTimeOff->setText(peopledates::kindLabel(next->kind) + QStringLiteral(", ")
                               + peopledates::datesText(*next, m_zone));

    const QString todayKey = bankholidays::dayKey(today, m_zone);
    // Finds the first key greater than today's. If both 25 and 26 December are holidays and today
    // is the 25th, this gives the 26th; the 25th is already in the status row.
    const auto after = calendar.holidays.upperBound(todayKey);
    std::optional<QDateTime> nextHoliday;
    if (after != calendar.holidays.constEnd())
        nextHoliday = bankholidays::dateForDayKey(after.key(), m_zone);
    // The row is hidden when the two years hold no later holiday. The iterator's value is read
    // only when nextHoliday is set, so never at the end of the map.
    m_summary->setRowVisible(m_nextBankHoliday, nextHoliday.has_value());
    if (nextHoliday)
        m_nextBankHoliday->setText(after.value() + QStringLiteral(", ")
                                   + peopledates::abbreviatedDate(*nextHoliday, m_zone, QLocale()));

    const auto showDate = [this](QCheckBox *on, QDateEdit *edit, const std::optional<QDateTime> &value) {
        // Both blockers last until the lambda returns. Without the one on the date field,
        // setDate() would write the shown value to the store and so set off another refresh.
        const QSignalBlocker blockOn(on);
        const QSignalBlocker blockEdit(edit);
        on->setChecked(value.has_value());
        // A date that is not recorded has no field at all, since a date field cannot be empty and
        // would show a day nobody chose.
        edit->setVisible(value.has_value());
        if (value)
            edit->setDate(dates::localDate(*value, m_zone));
    };
    showDate(m_startOn, m_start, dates.startDate);
    showDate(m_endOn, m_end, dates.endDate);
    // Shows the person's own region, not the effective one; otherwise the organisation's region
    // would look like a choice made for this person.
    m_region->setSelection(peopledates::holidayRegion(dates));
    const std::optional<WorkWeek> week = orgWeek();
    // The label of no own region says what applies instead.
    m_region->setNoneLabel(week && week->holidays
                               ? QStringLiteral("The org's (") + m_env.holidays.regionName(*week->holidays) + u')'
                               : QStringLiteral("None"));

    // Passes on the record and calendar used above, so the list and the summary count days from
    // the same data.
    refreshTimeOff(dates, calendar);
    m_footer->setText(m_env.store.whereKept(m_org)
                      + QStringLiteral(" Days count only their working days, so weekends, days outside their pattern and "
                                       "bank holidays are skipped. Days off show on the work log and threads, and are "
                                       "counted on the punchcards."));
}

void PersonDatesSections::refreshTimeOff(const PersonDates &dates, const WorkingCalendar &calendar)
{
    // The model gets its rows first; then the list and the "No time off recorded." line swap
    // places, exactly one of them visible.
    m_timeOffModel->setDates(dates, calendar, m_zone);
    m_none->setVisible(dates.absences.isEmpty());
    m_timeOffList->setVisible(!dates.absences.isEmpty());
}

RowContent TimeOffDelegate::content(const QModelIndex &index) const
{
    // The cast gives null for a model of another type, and the row is then drawn empty instead of
    // reading foreign data.
    const auto *model = qobject_cast<const TimeOffModel *>(index.model());
    const TimeOffRow *row = model ? model->rowAt(index) : nullptr;
    RowContent content;
    if (!row)
        return content;
    // The kind's colour: a dot once booked, a ring while it is only requested.
    content.symbol = row->requested ? QStringLiteral("circle") : QStringLiteral("circle.fill");
    content.symbolSize = 8;
    content.symbolColor = dayOffColor(row->tint);
    content.title = row->title;
    content.detail = row->detail;
    if (row->requested) {
        // Each control pairs a model role with the value meant for it: false for RequestedRole
        // ends the request, while true for EditRole or RemoveRole asks for that action. Only a
        // requested absence gets this button.
        RowControl approve = RowControl::button(TimeOffModel::RequestedRole, false, QStringLiteral("Approve"));
        approve.toolTip = QStringLiteral("Book this time off");
        content.trailing.append(approve);
    }
    content.trailing.append(RowControl::button(TimeOffModel::EditRole, true, QStringLiteral("Edit")));
    content.trailing.append(
        RowControl::symbolButton(TimeOffModel::RemoveRole, true, QStringLiteral("minus.circle"), QStringLiteral("Remove")));
    return content;
}

// --- Sheet ---------------------------------------------------------------------------------------

PersonDatesSheet::PersonDatesSheet(DatesEnvironment environment, QString org, Person person,
                                   std::function<void(const QString &)> showPerson, QWidget *parent)
    : QDialog(parent)
{
    resize(560, 560);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 20, 20, 0);
    header->setSpacing(8);
    // Pictures need the window's cache; without one the header begins with the name.
    if (environment.avatars)
        header->addWidget(new Avatar(person.avatarUrl, 26, *environment.avatars));
    const QString name = settingsrows::displayName(person);
    setWindowTitle(name);
    m_name = kit::label(name, TextStyle::Title3);
    m_name->setFont(theme::font(TextStyle::Title3, QFont::DemiBold));
    header->addWidget(m_name);
    header->addStretch();
    // Callers that pass no function get no profile button, as PeopleDatesSection::edit() does.
    if (showPerson) {
        m_profile = new QPushButton(Symbols::icon(QStringLiteral("person.crop.circle")), QStringLiteral("Open Profile"));
        m_profile->setToolTip(QStringLiteral("Show ") + name + QStringLiteral("'s time off calendar and report"));
        header->addWidget(m_profile);
        // The login and the preferences pointer are copied into the lambda, because `person` is
        // moved from further down and `environment` ends with the constructor.
        connect(m_profile, &QPushButton::clicked, this,
                [this, showPerson, preferences = environment.preferences, login = person.login] {
                    // The person page opens on their time-off calendar.
                    if (preferences) {
                        // Written before showPerson() is called, so a page that reads these
                        // settings as it opens already finds the calendar chosen.
                        preferences->setValue(personwork::partKey, personwork::partText(personwork::Part::TimeOff));
                        preferences->setValue(personwork::timeOffPartKey,
                                              personwork::timeOffPartText(personwork::TimeOffPart::Calendar));
                    }
                    showPerson(login);
                    accept();
                });
    }
    column->addLayout(header);

    auto *scroll = new QScrollArea;
    m_scroll = scroll;
    // Lets the form follow the viewport's width, so only its height scrolls as long as it fits
    // across.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // `org` and `person` are moved away here, so the header above has to be finished with them
    // first.
    m_sections = new PersonDatesSections(environment, std::move(org), std::move(person));
    // The sections sit flush where they are part of a page; on the sheet they keep its margins.
    m_sections->setContentsMargins(20, 12, 20, 12);
    scroll->setWidget(m_sections);
    column->addWidget(scroll, 1);

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(20, 0, 20, 20);
    footer->addStretch();
    // Only closes the sheet: every edit has already been stored, so there is nothing to save and
    // no way to cancel.
    auto *done = new QPushButton(QStringLiteral("Done"));
    done->setDefault(true);
    footer->addWidget(done);
    column->addLayout(footer);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
}

// Sizes the sheet just before it appears, when its contents can be measured. Without a parent
// window it keeps the size from the constructor.
void PersonDatesSheet::showEvent(QShowEvent *event)
{
    // At a fixed 560 the sections of someone with little recorded ran a line or two past the
    // sheet, cutting its footer off; the window a sheet opens over mostly has room for them.
    constexpr int defaultSize = 560;
    constexpr int windowMargin = 40;
    const QWidget *over = parentWidget() ? parentWidget()->window() : nullptr;
    if (over) {
        // The height taken by everything outside the scrolled area, which is the header, the
        // footer and their margins.
        const int chrome = height() - m_scroll->viewport()->height();
        // The wrapped texts grow taller as the width shrinks, so the height is asked for at the
        // real viewport width. A negative answer means the height does not depend on the width,
        // and the size hint serves instead.
        int content = m_sections->heightForWidth(m_scroll->viewport()->width());
        if (content < 0)
            content = m_sections->sizeHint().height();
        const int needed = chrome + content;
        const int room = over->height() - 2 * windowMargin;
        // Over a window 900 high the room is 820: content needing 700 gets 700, 1000 gets 820 and
        // scrolls, and 300 stays at 560. The default also wins over a small window, where the room
        // would be less.
        resize(width(), std::max(defaultSize, std::min(needed, room)));
        // The sheet was placed at its first size; grown, it would run from the top edge of the
        // window (over its menus) instead of standing centred with a margin above and below.
        const QRect frame = over->geometry();
        // For a window 900 high with its top at 100, a sheet of 700 starts at 200. If the sheet is
        // taller than the window, max() keeps its top at the window's top instead of above it.
        setGeometry(QRect(QPoint(frame.left() + (frame.width() - width()) / 2,
                                 frame.top() + std::max(0, (frame.height() - height()) / 2)),
                          size()));
    }
    QDialog::showEvent(event);
}

// --- Settings section ----------------------------------------------------------------------------

PeopleDatesSection::PeopleDatesSection(DatesEnvironment environment, OrgStore &orgs, QString org, QWidget *parent)
    : QWidget(parent)
    , m_env(environment)
    , m_orgs(orgs)
    , m_org(std::move(org))
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    const settingsform::Section section = settingsform::section(QStringLiteral("Dates and time off"), page);
    auto *list = new QWidget;
    m_list = new QVBoxLayout(list);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_empty = kit::label(QStringLiteral("Nothing recorded. Right-click someone on the work log, threads or punchcards, or "
                                        "add them here."),
                         TextStyle::Body, ThemeColor::TextSecondary)
                  ->wrapping();
    m_list->addWidget(m_empty);
    section.form->addRow(list);
    m_add = new kit::MenuButton(QStringLiteral("Add Someone"));
    m_menu = new QMenu(m_add);
    m_add->setMenu(m_menu);
    section.form->addRow(m_add);
    m_footer = settingsform::footer(QString(), page);

    // Holiday and configuration signals are not followed here, because the row summaries are made
    // from the recorded dates and the zone alone.
    connect(&m_env.store, &PeopleDatesStore::datesChanged, this, &PeopleDatesSection::refresh);
    // An empty login names no single organisation, so it is taken to concern this one as well.
    connect(&m_orgs, &OrgStore::snapshotChanged, this, [this](const QString &login) {
        if (login.isEmpty() || login == m_org)
            refresh();
    });
    refresh();
}

// Until the organisation has a snapshot there are no members, so both the list and the "Add
// Someone" menu stay empty.
QList<Person> PeopleDatesSection::people() const
{
    const OrgSnapshot *snapshot = m_orgs.snapshot(m_org);
    return snapshot ? snapshot->members : QList<Person>{};
}

// As of the last refresh(), in the order of the members. It includes people whose file could not
// be read.
QStringList PeopleDatesSection::recordedLogins() const
{
    return m_recorded;
}

// Opens the sheet without waiting for it; what is edited there shows up here through datesChanged.
// An earlier sheet is closed first, so two never stand open together.
void PeopleDatesSection::edit(const Person &person)
{
    if (m_sheet)
        m_sheet->close();
    m_sheet = new PersonDatesSheet(m_env, m_org, person, {}, this);
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet->open();
}

// Rebuilds the list and the menu from nothing. Only members in the snapshot are visited, so dates
// stored for any other login do not appear.
void PeopleDatesSection::refresh()
{
    // Deleting a row also deletes its labels and button and takes it out of the layout. The list
    // must be cleared straight after, or the next refresh would delete the same rows again.
    qDeleteAll(m_rows);
    m_rows.clear();
    m_recorded.clear();
    m_menu->clear();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    for (const Person &person : people()) {
        const PersonDates dates = m_env.store.personDates(m_org, person.login);
        const QString name = settingsrows::displayName(person);
        // A teammate whose file did not read stays listed, with why, rather than passing for
        // someone of whom nothing is recorded.
        const std::optional<QString> unreadable = m_env.store.unreadableReason(m_org, person.login);
        // Puts each member in just one place: the menu if nothing is recorded, otherwise the list.
        // An unreadable file gives an empty record, so the reason has to be checked as well.
        if (dates.isEmpty() && !unreadable) {
            // The person is copied, since the list being looped over is a temporary that is gone
            // before the menu is used.
            m_menu->addAction(kit::buttonText(kit::outsideName(name)), this, [this, person] { edit(person); });
            continue;
        }
        m_recorded.append(person.login);
        auto *row = new QWidget;
        // Lets a row be found by its login.
        row->setObjectName(person.login);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        if (m_env.avatars)
            line->addWidget(new Avatar(person.avatarUrl, 22, *m_env.avatars));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        // Cut to the room the row has, whole on hover: a long name must not widen the settings.
        kit::Label *nameLabel = kit::label(QString());
        // The name goes in through setName() and not as the label's text, which is how it gets cut
        // to the available width.
        nameLabel->setName(name);
        texts->addWidget(nameLabel);
        auto *edit = new QPushButton(QStringLiteral("Edit"));
        if (unreadable) {
            QLabel *notice = kit::label(QStringLiteral("“%1” could not be read: %2. Nothing is written over it until you "
                                                       "choose Write Over Them in this organisation's settings.")
                                            .arg(peopledates::teamFilePath(person.login), *unreadable),
                                        TextStyle::Caption, ThemeColor::Red)
                                 ->wrapping();
            notice->setObjectName(QStringLiteral("unreadable"));
            texts->addWidget(notice);
            // update() refuses to write for a person whose file did not read, so edits made in the
            // sheet would be lost.
            edit->setEnabled(false);
        } else {
            texts->addWidget(kit::label(peopledates::summary(dates, zone), TextStyle::Caption, ThemeColor::TextSecondary));
        }
        line->addLayout(texts, 1);
        line->addWidget(edit);
        // Needs `this->` because the local button named `edit` hides the method.
        connect(edit, &QPushButton::clicked, this, [this, person] { this->edit(person); });
        m_list->addWidget(row);
        m_rows.append(row);
    }
    // Depends on the rows alone: the hint goes as soon as one person is listed, even if only as
    // unreadable.
    m_empty->setVisible(m_recorded.isEmpty());
    // Said as it stands while the dates are this computer's alone; dates kept in the harness are
    // shared, and the footer says where instead.
    m_footer->setText(m_env.store.isShared(m_org)
                          ? QStringLiteral("Start and end dates, holidays and sick days. ") + m_env.store.whereKept(m_org)
                          : QStringLiteral("Start and end dates, holidays and sick days, kept only in this app on this "
                                           "computer."));
}
