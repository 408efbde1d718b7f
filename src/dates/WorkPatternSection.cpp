/*
 * Shows one person's own working days, hours and time zone in a form, and hands each edit to the
 * people store instead of keeping it. Data runs in a circle: a click or a pick calls the store,
 * the store's datesChanged calls refresh, and refresh fills the widgets from what is stored. A
 * configChanged for the same organisation leads there too, since the organisation's week is shown
 * or compared against. The handlers hang on clicked and activated, which Qt emits for the user's
 * actions and not for setChecked or setCurrentIndex, so refresh can't write back what it shows.
 */
#include "dates/WorkPatternSection.h"

#include "dates/PeopleDatesStore.h"
#include "org/OrgConfigStore.h"
#include "ui/Kit.h"
#include "ui/SettingsForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QTimeZone>

#include <algorithm>

namespace {

// Every zone the platform knows, sorted, worked out once.
const QStringList &zoneIdentifiers()
{
    // The lambda runs at the first call; the list then lives as long as the program, so the
    // returned reference stays valid.
    static const QStringList zones = [] {
        QStringList list;
        for (const QByteArray &id : QTimeZone::availableTimeZoneIds())
            list.append(QString::fromUtf8(id));
        std::sort(list.begin(), list.end());
        return list;
    }();
    return zones;
}

} // namespace

WorkPatternSection::WorkPatternSection(PeopleDatesStore &store, OrgConfigStore &configs, QString org, Person person,
                                       QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_configs(configs)
    , m_org(std::move(org))
    , m_person(std::move(person))
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    const settingsform::Section section = settingsform::section(QStringLiteral("Working pattern"), page);
    m_form = section.form;
    m_own = new QCheckBox(QStringLiteral("Own working pattern"));
    m_form->addRow(m_own);
    // The organisation's week is read at the click, so the store gets the current one and not the
    // one from when the form was built.
    connect(m_own, &QCheckBox::clicked, this, [this](bool on) {
        m_store.setOwnWorkWeek(m_org, m_person.login, on, organisationWeek());
    });

    // All day rows are built once and stay in m_days; refresh hides or shows them. The end picker
    // gets no items here, because its choices depend on the start hour.
    for (int weekday : workweek::mondayFirst) {
        DayRow day;
        day.weekday = weekday;
        day.row = new QWidget;
        auto *line = new QHBoxLayout(day.row);
        line->setContentsMargins(0, 0, 0, 0);
        day.box = new QCheckBox(workweek::shortDayName(weekday));
        day.box->setFixedWidth(70);
        line->addWidget(day.box);
        line->addStretch();
        day.hours = new QWidget;
        auto *hours = new QHBoxLayout(day.hours);
        hours->setContentsMargins(0, 0, 0, 0);
        day.start = new QComboBox;
        // The row shows no labels for its two pickers; they are named for those who hear them.
        day.start->setAccessibleName(QStringLiteral("Starts"));
        // Starts stop at 23 so that an end one hour later, at most 24, is still possible.
        for (int hour = 0; hour <= 23; ++hour)
            day.start->addItem(workweek::hourText(hour), hour);
        day.end = new QComboBox;
        day.end->setAccessibleName(QStringLiteral("Ends"));
        hours->addWidget(day.start);
        hours->addWidget(kit::label(QStringLiteral("to"), TextStyle::Body, ThemeColor::TextSecondary));
        hours->addWidget(day.end);
        line->addWidget(day.hours);
        day.off = kit::label(QStringLiteral("Not working"), TextStyle::Body, ThemeColor::TextSecondary);
        line->addWidget(day.off);
        m_form->addRow(day.row);
        // The edit is a function on the stored week, so it changes this one weekday and leaves the
        // rest as the store holds it.
        connect(day.box, &QCheckBox::clicked, this, [this, weekday](bool on) {
            m_store.editOwnWorkWeek(m_org, m_person.login, [weekday, on](WorkWeek &w) {
                if (on)
                    w.days.insert(weekday);
                else
                    w.days.remove(weekday);
            });
        });
        // The picker is captured by pointer because `day` is gone after this pass of the loop. The
        // hour comes from the item's data, as an index is not an hour: with a start of 9, index 0
        // of the end picker is 10.
        connect(day.start, &QComboBox::activated, this,
                [this, weekday, box = day.start](int index) { setHour(weekday, true, box->itemData(index).toInt()); });
        connect(day.end, &QComboBox::activated, this,
                [this, weekday, box = day.end](int index) { setHour(weekday, false, box->itemData(index).toInt()); });
        m_days.append(day);
    }
    m_weekly = kit::label(QString());
    kit::useMonospacedDigits(m_weekly);
    m_form->addRow(QStringLiteral("Hours a week"), m_weekly);
    m_orgWeek = kit::label(QString());
    m_form->addRow(QStringLiteral("Org's working week"), m_orgWeek);

    m_zone = new QComboBox;
    // This entry means no zone of their own: its empty data becomes nullopt in the handler below.
    m_zone->addItem(QStringLiteral("From their commits"), QString());
    // The text is for reading and the data for storing: "America/New York" is shown,
    // "America/New_York" is kept and later found by findData.
    for (const QString &zone : zoneIdentifiers())
        m_zone->addItem(QString(zone).replace(u'_', u' '), zone);
    m_form->addRow(QStringLiteral("Time zone"), m_zone);
    connect(m_zone, &QComboBox::activated, this, [this](int index) {
        const QString zone = m_zone->itemData(index).toString();
        m_store.setTimeZone(m_org, m_person.login, zone.isEmpty() ? std::nullopt : std::optional(zone));
    });

    settingsform::footer(QStringLiteral("For part-time or other hours. Hours are in their time zone; set one when their "
                                        "commits don't say (or say wrongly) where they are."),
                         page);

    connect(&m_store, &PeopleDatesStore::datesChanged, this, &WorkPatternSection::refresh);
    connect(&m_configs, &OrgConfigStore::configChanged, this, [this](const QString &changed) {
        if (changed == m_org)
            refresh();
    });
    // Has to come last, as refresh touches all the widgets made above and fills the end pickers
    // for the first time.
    refresh();
}

WorkWeek WorkPatternSection::organisationWeek() const
{
    return m_configs.config(m_org).get<WorkWeekSettings>().workWeek.value_or(WorkWeek::defaultWeek());
}

// Null for a weekday without a row, which the three accessors below pass on. The pointer leads
// into m_days, so it holds only while that list is left unchanged; the constructor alone appends
// to it.
const WorkPatternSection::DayRow *WorkPatternSection::row(int weekday) const
{
    const auto found = std::find_if(m_days.begin(), m_days.end(), [weekday](const DayRow &d) { return d.weekday == weekday; });
    return found == m_days.end() ? nullptr : &*found;
}

QCheckBox *WorkPatternSection::dayBox(int weekday) const
{
    const DayRow *day = row(weekday);
    return day ? day->box : nullptr;
}

QComboBox *WorkPatternSection::startChoice(int weekday) const
{
    const DayRow *day = row(weekday);
    return day ? day->start : nullptr;
}

QComboBox *WorkPatternSection::endChoice(int weekday) const
{
    const DayRow *day = row(weekday);
    return day ? day->end : nullptr;
}

// 20 against 40 hours gives 0.5, written "0.50" and cut to "0.5"; 40 against 40 goes from "1.00"
// over "1." to "1". An organisation's week of no hours gives a ratio of 0 instead of a division by
// zero.
QString WorkPatternSection::hoursText(const WorkWeek &own, const WorkWeek &org, const QLocale &locale)
{
    const int mine = workweek::weeklyHours(own);
    const int theirs = workweek::weeklyHours(org);
    const double ratio = theirs >= 1 ? double(mine) / theirs : 0;
    QString fte = locale.toString(ratio, 'f', 2);
    // No, one or two fraction digits: 0.5, 0.6, 0.75, 1.
    if (fte.contains(locale.decimalPoint())) {
        while (fte.endsWith(u'0'))
            fte.chop(1);
        if (fte.endsWith(locale.decimalPoint()))
            fte.chop(1);
    }
    return QStringLiteral("%1 of %2 (%3 FTE)").arg(mine).arg(theirs).arg(fte);
}

// Starts from the hours that hold for the day now, changes one end and stores both as the day's
// own.
void WorkPatternSection::setHour(int weekday, bool start, int hour)
{
    m_store.editOwnWorkWeek(m_org, m_person.login, [weekday, start, hour](WorkWeek &w) {
        WorkWeek::Hours hours = workweek::hoursOf(w, weekday);
        (start ? hours.start : hours.end) = hour;
        // Keeps the end after the start. With 9 to 17, picking a start of 18 moves the end to 19;
        // a start of 23 gives 24.
        if (hours.start >= hours.end)
            hours.end = std::min(hours.start + 1, 24);
        // The map is optional and must exist before the insert, which replaces an earlier entry
        // for the same weekday.
        if (!w.dayHours)
            w.dayHours = QMap<int, WorkWeek::Hours>{};
        w.dayHours->insert(weekday, hours);
    });
}

void WorkPatternSection::refresh()
{
    const PersonDates dates = m_store.personDates(m_org, m_person.login);
    const std::optional<WorkWeek> own = peopledates::workWeek(dates);
    const WorkWeek org = organisationWeek();
    {
        const QSignalBlocker block(m_own);
        m_own->setChecked(own.has_value());
    }
    for (const DayRow &day : std::as_const(m_days)) {
        m_form->setRowVisible(day.row, own.has_value());
        // Hidden rows keep their old values; they are filled again by the refresh that shows them.
        if (!own)
            continue;
        const bool worked = own->days.contains(day.weekday);
        const QSignalBlocker blockBox(day.box);
        day.box->setChecked(worked);
        day.hours->setVisible(worked);
        day.off->setVisible(!worked);
        const WorkWeek::Hours hours = workweek::hoursOf(*own, day.weekday);
        const QSignalBlocker blockStart(day.start);
        const QSignalBlocker blockEnd(day.end);
        day.start->setCurrentIndex(day.start->findData(hours.start));
        // The choices follow the start: 9 offers 10 to 24. They are rebuilt before the stored end
        // is looked up, or findData would search the list of the previous start.
        day.end->clear();
        for (int hour = hours.start + 1; hour <= 24; ++hour)
            day.end->addItem(workweek::hourText(hour), hour);
        day.end->setCurrentIndex(day.end->findData(hours.end));
    }
    m_form->setRowVisible(m_weekly, own.has_value());
    if (own)
        m_weekly->setText(hoursText(*own, org));
    // The organisation's week takes the place of the weekly hours when the person has no own
    // pattern.
    m_form->setRowVisible(m_orgWeek, !own);
    m_orgWeek->setText(workweek::summary(org));
    const QSignalBlocker blockZone(m_zone);
    // findData gives -1 for a zone the list lacks; max turns that into 0, the first entry. This
    // changes the display, not the store.
    m_zone->setCurrentIndex(std::max(0, m_zone->findData(dates.timeZone.value_or(QString()))));
}
