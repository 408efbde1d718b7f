/*
 * Shows the time off of a team, or of one person, on a year, month or week scale, and lets the
 * user pick days and add, edit, approve or remove absences. A few members hold the state: scale,
 * anchor day, focused person, hidden regions and pick. rebuild() derives a complete CalendarFrame
 * from these (the pick aside) and the stores, and the canvas is laid out again after it. Changes
 * in the stores, the configuration and the two stored preferences come back as requests to one
 * ShownRebuild. A pick is not part of the frame, so it only refreshes the header and redraws.
 * Adding and editing hand over to a sheet that the environment opens, while approving and removing
 * write to the dates store directly.
 */
#include "timeoff/TimeOffCalendarView.h"

#include "timeoff/TimeOffColors.h"
#include "dates/DatesLogging.h"
#include "dates/PeopleDatesStore.h"
#include "dates/WorkWeek.h"
#include "foundation/AsyncGuard.h"
#include "leave/LeaveModel.h"
#include "leave/LeavePolicy.h"
#include "leave/LeaveSections.h"
#include "org/OrgConfigStore.h"
#include "org/RepoProject.h"
#include "platform/Preferences.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/Interaction.h"
#include "ui/Kit.h"
#include "ui/PageScrollArea.h"
#include "ui/PinnedHeader.h"
#include "ui/ShownRebuild.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>

using namespace timeoffcolors;

namespace {

//! A menu button that shows its text beside its icon while its row has room for both, and cuts
//! the text with "…" (the whole of it on hover) when the row runs short, down to its first few
//! letters, so that the buttons beside it keep their whole titles and it still says what it is.
class FoldingToolButton final : public QToolButton
{
public:
    using QToolButton::QToolButton;

    // Measured with the shortened text in place of the whole, so a layout may squeeze the button
    // that far. sizeHint() is left alone and still asks for room for the whole title.
    QSize minimumSizeHint() const override
    {
        // The option is a local copy: changing its text affects this measurement only, and text()
        // stays whole for sizeHint(), the hover text and the next resize.
        QStyleOptionToolButton option;
        initStyleOption(&option);
        option.text = shortest();
        return style()->sizeFromContents(QStyle::CT_ToolButton, &option, sizeFor(option), this);
    }

    //! The text as the button shows it at its width.
    QString shownText() const
    {
        // The size hint less the text's own width is what icon, padding and frame take; the rest
        // of the actual width is left for text. With a hint of 140, a text of 90 and a width of
        // 120, the surroundings take 50 and 70 remains, so the text is cut.
        const int room = width() - (sizeHint().width() - fontMetrics().horizontalAdvance(text()));
        if (room >= fontMetrics().horizontalAdvance(text()))
            return text();
        // The lower bound keeps the first letters even when the button is narrower than its
        // minimum hint, where room could be tiny or negative.
        return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(room, fontMetrics().horizontalAdvance(shortest())));
    }

    //! What the button is for, its hover text; while the title is cut the whole title comes first.
    void setHelp(const QString &help)
    {
        // Stored apart from the tooltip, because showHelp() composes the tooltip anew from the
        // title and this text whenever either the help or the width changes.
        m_help = help;
        showHelp();
    }

protected:
    // Draws the control itself instead of calling the base class, which would paint text() uncut.
    // Only the option's text is swapped, so the style still draws the icon and the pressed and
    // hover states.
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        option.text = shownText();
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
    }

    // Whether the title is cut depends on the width, so the hover text has to be worked out again
    // after a resize.
    void resizeEvent(QResizeEvent *event) override
    {
        QToolButton::resizeEvent(event);
        showHelp();
    }

private:
    //! One hover text from both: a help set after a resize no longer hides the cut title, nor a
    //! resize the help.
    void showHelp()
    {
        // Comparing the strings is enough to tell a cut title, since shownText() returns text()
        // unchanged when it fits.
        if (shownText() == text())
            setToolTip(m_help);
        else
            setToolTip(m_help.isEmpty() ? text() : text() + u'\n' + m_help);
    }

    // The help as last set, without the title that showHelp() may put before it.
    QString m_help;

    //! The first few letters and "…": less would no longer say what the button is.
    QString shortest() const
    {
        // Four letters and the ellipsis make five characters, so a text of up to five gains
        // nothing from cutting: "Bank Holidays" becomes "Bank…", while "Today" would stay whole.
        const QString whole = text();
        return whole.size() <= 5 ? whole : whole.left(4) + u'…';
    }

    //! The contents' size for `option`'s text beside its icon, as QToolButton works it out.
    QSize sizeFor(const QStyleOptionToolButton &option) const
    {
        // The icon and text sit side by side, hence widths are added (with a gap of 4 and two
        // spaces of padding) and the larger height is taken. The frame is not included;
        // sizeFromContents() adds what the style needs.
        const QSize icon = option.iconSize;
        const QSize text = fontMetrics().size(Qt::TextShowMnemonic, option.text);
        const int padding = 2 * fontMetrics().horizontalAdvance(u' ');
        return {icon.width() + 4 + text.width() + padding, std::max(icon.height(), text.height())};
    }
};

} // namespace

// --- The view ------------------------------------------------------------------------------------

QString TimeOffCalendarView::holidaysTitleShown() const
{
    // The button's class is local to this source file, so callers outside it can ask for the
    // visible title only through this method.
    return static_cast<const FoldingToolButton *>(m_holidaysButton)->shownText();
}

// With a fixed person the people are just that one, and the list passed in is ignored. m_people
// reads fixedPerson before m_fixed moves from it; members are initialised in the order the class
// declares them, so m_people has to be declared before m_fixed.
TimeOffCalendarView::TimeOffCalendarView(CalendarEnvironment environment, QString org, QList<Person> people,
                                         std::optional<Person> fixedPerson, QWidget *parent)
    : QWidget(parent)
    , m_env(std::move(environment))
    , m_org(std::move(org))
    , m_people(fixedPerson ? QList<Person>{*fixedPerson} : leave::sortedByName(std::move(people)))
    , m_fixed(std::move(fixedPerson))
{
    setObjectName(QStringLiteral("timeOffCalendar"));
    // Lets the calendar take keyboard focus by click or Tab; without focus, keyPressEvent() would
    // not get the Escape that clears the pick.
    setFocusPolicy(Qt::StrongFocus);
    m_anchor = teamcalendar::startOfDay(now(), m_zone);
    // Has to run before the rebuild() at the end, which takes both the scale and the hidden
    // regions from the members set here.
    readPreferences();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The header controls, in one group: the people page puts them in its toolbar, a person's
    // calendar in its pinned header.
    m_controls = new QWidget(this);
    m_controls->setObjectName(QStringLiteral("calendarControls"));
    m_controls->setFont(theme::font(TextStyle::Body));
    auto *header = new QHBoxLayout(m_controls);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(12);
    m_title = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, this);
    m_title->setObjectName(QStringLiteral("rangeTitle"));
    m_title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_add = new QPushButton(m_controls);
    m_add->setIcon(Symbols::icon(u"plus"));
    m_add->setToolTip(QStringLiteral("Click a day to pick it, Shift-click to pick a run of days"));
    connect(m_add, &QPushButton::clicked, this, [this] { addTimeOff(std::nullopt, std::nullopt); });
    header->addWidget(m_add);
    m_holidaysButton = new FoldingToolButton(m_controls);
    m_holidaysButton->setAccessibleName(QStringLiteral("Bank Holidays"));
    m_holidaysButton->setSizePolicy(QSizePolicy::Preferred, m_holidaysButton->sizePolicy().verticalPolicy());
    m_holidaysButton->setIcon(Symbols::icon(QStringLiteral("flag")));
    m_holidaysButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_holidaysButton->setText(QStringLiteral("Bank Holidays"));
    m_holidaysButton->setPopupMode(QToolButton::InstantPopup);
    // Filled when it is about to open rather than here, since the regions follow the people's
    // dates and the organisation's settings and may have changed since the last opening.
    m_holidaysMenu = new QMenu(m_holidaysButton);
    m_holidaysButton->setMenu(m_holidaysMenu);
    connect(m_holidaysMenu, &QMenu::aboutToShow, this, &TimeOffCalendarView::fillHolidaysMenu);
    header->addWidget(m_holidaysButton);
    if (!m_fixed) {
        m_personPicker = new QComboBox(m_controls);
        m_personPicker->setAccessibleName(QStringLiteral("Person"));
        // Added without data: the handler below reads an invalid QVariant as "no focus". It is
        // also the only item when the minimum width is taken, so the people must be added after
        // that.
        m_personPicker->addItem(QStringLiteral("Everyone"));
        // It may narrow to "Everyone" when room runs short: the longest name would otherwise set
        // the least width of the toolbar, and a long one widened the window.
        m_personPicker->setMinimumWidth(m_personPicker->sizeHint().width());
        // A large organisation's people drop down in a list that scrolls, not over the whole screen.
        kit::dropDownList(m_personPicker);
        // The separator counts as an item, so "Everyone" is 0, the separator 1 and the people
        // start at 2. setPeople() relies on this when it empties the list from index 2.
        m_personPicker->insertSeparator(1);
        for (const Person &person : m_people)
            m_personPicker->addItem(leave::displayName(person), person.login);
        // activated comes only from the user's choice, so refreshHeader() can set the current
        // index without ending up here again.
        connect(m_personPicker, &QComboBox::activated, this, [this](int index) {
            const QVariant login = m_personPicker->itemData(index);
            setFocusedPerson(login.isValid() ? std::optional(login.toString()) : std::nullopt);
        });
        header->addWidget(m_personPicker);
    }
    auto *scales = new QHBoxLayout;
    scales->setSpacing(0);
    m_scales = new QButtonGroup(this);
    for (CalendarScale s : {CalendarScale::Year, CalendarScale::Month, CalendarScale::Week}) {
        auto *button = new QPushButton(teamcalendar::scaleName(s), m_controls);
        button->setCheckable(true);
        kit::narrowsToText(button);
        // The button's id is the scale's number, which idClicked casts back and which
        // refreshHeader() and scaleButton() use to find the button.
        m_scales->addButton(button, int(s));
        scales->addWidget(button);
    }
    connect(m_scales, &QButtonGroup::idClicked, this, [this](int id) { setScale(CalendarScale(id)); });
    header->addLayout(scales);
    auto *navigation = new QHBoxLayout;
    navigation->setSpacing(0);
    m_earlier = new QPushButton(Symbols::icon(QStringLiteral("chevron.left")), QString(), m_controls);
    m_earlier->setToolTip(QStringLiteral("Earlier"));
    m_today = new QPushButton(QStringLiteral("Today"), m_controls);
    kit::narrowsToText(m_today);
    m_later = new QPushButton(Symbols::icon(QStringLiteral("chevron.right")), QString(), m_controls);
    m_later->setToolTip(QStringLiteral("Later"));
    connect(m_earlier, &QPushButton::clicked, this, [this] { step(-1); });
    // Reads the clock at the click, not once at construction, so a calendar left open past
    // midnight still goes to the current day.
    connect(m_today, &QPushButton::clicked, this,
            [this] { setAnchor(teamcalendar::startOfDay(now(), m_zone)); });
    connect(m_later, &QPushButton::clicked, this, [this] { step(1); });
    navigation->addWidget(m_earlier);
    navigation->addWidget(m_today);
    navigation->addWidget(m_later);
    header->addLayout(navigation);
    // A fixed person has no picker, and the header carries its own "Time off" heading. In both
    // branches the title and controls are reparented into the row that lays them out.
    if (m_fixed) {
        auto *row = new QWidget(this);
        auto *items = new QHBoxLayout(row);
        items->setContentsMargins(0, 0, 0, 0);
        items->setSpacing(12);
        items->addWidget(kit::label(QStringLiteral("Time off"), TextStyle::Title3, ThemeColor::TextPrimary, row));
        m_title->setParent(row);
        items->addWidget(m_title);
        items->addStretch(1);
        items->addSpacing(8);
        m_controls->setParent(row);
        items->addWidget(m_controls);
        m_header = new PinnedHeader(row, this);
        outer->addWidget(m_header);
    } else {
        // Standing alone until a page takes the title and controls into its toolbar.
        m_header = new QWidget(this);
        auto *items = new QHBoxLayout(m_header);
        items->setContentsMargins(20, 8, 20, 8);
        items->setSpacing(12);
        m_title->setParent(m_header);
        items->addWidget(m_title);
        items->addStretch(1);
        m_controls->setParent(m_header);
        items->addWidget(m_controls);
        outer->addWidget(m_header);
    }

    m_notice = new HolidayNotice(m_env.holidays, this);
    m_notice->setContentsMargins(20, 6, 20, 0);
    outer->addWidget(m_notice);

    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 14, 20, 28);
    column->setSpacing(16);
    m_canvas = new CalendarCanvas(*this, body);
    column->addWidget(m_canvas);
    auto *legend = new QHBoxLayout;
    legend->setSpacing(16);
    const auto swatch = [this, legend](const QColor &color, const QString &text) {
        auto *item = new QHBoxLayout;
        item->setSpacing(6);
        auto *box = new QWidget(this);
        box->setFixedSize(14, 10);
        // HexArgb keeps the half transparency in the colour's text; the default name() gives only
        // the RGB digits and the swatch would come out opaque.
        box->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(withAlpha(color, 0.5).name(QColor::HexArgb)));
        item->addWidget(box);
        item->addWidget(kit::label(text, TextStyle::Callout, ThemeColor::TextPrimary, this));
        legend->addLayout(item);
    };
    swatch(kindColor(Absence::Kind::Holiday), QStringLiteral("Holiday"));
    swatch(kindColor(Absence::Kind::Sick), QStringLiteral("Sick"));
    swatch(bankColor(), QStringLiteral("Bank holiday"));
    m_hint = kit::label(QString(), TextStyle::Callout, ThemeColor::TextTertiary, this)->wrapping();
    legend->addWidget(m_hint, 1);
    column->addLayout(legend);
    column->addStretch(1);
    if (m_fixed) {
        // One person's calendar stands in their column, which scrolls it.
        outer->addWidget(body, 1);
    } else {
        m_scroll = new PageScrollArea(this);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setWidgetResizable(true);
        m_scroll->setWidget(body);
        outer->addWidget(m_scroll, 1);
    }

    // The stores change mostly while another page is in front: hidden, the page waits until it is
    // shown; shown, it reads each change at once (what the user just did on it shows at once).
    auto *soon = new ShownRebuild(this, [this] { rebuild(); }, ShownRebuild::WhileShown::atOnce);
    // Kept so that startAfresh() can ask for a rebuild by the same route as the stores, waiting
    // while the page is hidden.
    m_soon = soon;
    connect(&m_env.store, &PeopleDatesStore::datesChanged, soon, &ShownRebuild::request);
    connect(&m_env.holidays, &BankHolidayStore::holidaysChanged, soon, &ShownRebuild::request);
    connect(&m_env.holidays, &BankHolidayStore::countriesChanged, soon, &ShownRebuild::request);
    m_env.configs.follow<RepoProjectSettings, LeaveSettings, WorkWeekSettings>(
        soon, [this, soon](const QString &changed) {
            // The settings of other organisations are reported here too; a change there does not
            // touch this calendar.
            if (changed == m_org)
                soon->request();
        });
    // Serves both this calendar's own writes and those of other calendars sharing the preferences.
    // The region menu depends on it: its actions only store the text, and m_hidden is refreshed
    // here.
    connect(&m_env.preferences, &Preferences::changed, soon, [this, soon](const QString &key) {
        if (key != teamcalendar::scaleKey && key != teamcalendar::hiddenRegionsKey)
            return;
        // Compared around the read so that a scale chosen elsewhere clears the pick, while a
        // change of hidden regions leaves it standing.
        const CalendarScale before = m_scale;
        readPreferences();
        if (before != m_scale)
            m_pick.clear();
        soon->request();
    });
    // Comes last because it reaches the notice, the title, the buttons, the hint and the canvas,
    // which must all exist by then.
    rebuild();
}

// A stored scale that readScale() does not recognise falls back to Month. The hidden regions stay
// as stored text and are split into keys when asked for.
void TimeOffCalendarView::readPreferences()
{
    m_scale = teamcalendar::readScale(m_env.preferences.get<QString>(teamcalendar::scaleKey)).value_or(CalendarScale::Month);
    m_hidden = m_env.preferences.get<QString>(teamcalendar::hiddenRegionsKey);
}

void TimeOffCalendarView::setScale(CalendarScale scale)
{
    // Still rebuilds when the scale is unchanged, because openWeek() may have moved the anchor
    // just before; returning without it would leave the old week on screen.
    if (scale == m_scale) {
        rebuild();
        return;
    }
    // Every change of scale clears the pick (pressing the scale shown is no change); the stored
    // scale is shared by every calendar.
    m_pick.clear();
    // Set before the preference is written: when the change handler then reads the same scale
    // back, it sees no difference.
    m_scale = scale;
    m_env.preferences.setValue(teamcalendar::scaleKey, teamcalendar::scaleName(scale));
    rebuild();
}

// The pick survives a move to another period, so a run can be started in one month and extended
// with Shift in the next.
void TimeOffCalendarView::setAnchor(const QDateTime &anchor)
{
    m_anchor = anchor;
    rebuild();
}

void TimeOffCalendarView::setFocusedPerson(const std::optional<QString> &login)
{
    // Taken as given, without checking that the login is among the people; shownPeople() then
    // yields an empty list and the picker shows no choice.
    m_focus = login;
    rebuild();
}

void TimeOffCalendarView::pickDay(const QDateTime &day, const std::optional<QString> &login, bool shift)
{
    m_pick.pick(day, login, shift);
    // The header is refreshed because the add button's title names the picked day or the number of
    // days; the frame itself does not depend on the pick.
    refreshHeader();
    m_canvas->redraw();
}

void TimeOffCalendarView::clearSelection()
{
    m_pick.clear();
    refreshHeader();
    m_canvas->redraw();
}

void TimeOffCalendarView::step(int periods)
{
    // The day of the month is clamped, so stepping on and back need not return to the same day: 31
    // January 2026 goes to 28 February and then back to 28 January.
    setAnchor(teamcalendar::step(m_scale, m_anchor, periods, m_zone));
}

void TimeOffCalendarView::openWeek(const QDateTime &day)
{
    // Assigned directly rather than through setAnchor(), which would first rebuild the old scale
    // around the new day; setScale() rebuilds in either of its branches.
    m_anchor = day;
    setScale(CalendarScale::Week);
}

// The environment can supply its own clock. Otherwise this is the current instant in UTC, which
// callers turn into a day of the user's zone.
QDateTime TimeOffCalendarView::now() const
{
    return m_env.now ? m_env.now() : QDateTime::currentDateTimeUtc();
}

void TimeOffCalendarView::startAfresh()
{
    const QDateTime today = teamcalendar::startOfDay(now(), m_zone);
    // Has to be worked out before the members are reset below. The anchor differs also when the
    // calendar was left on "today" and the date has since changed. The scale is a stored choice
    // and is not reset.
    const bool moved = m_anchor != today || m_focus || !(m_pick == DayPick{});
    m_anchor = today;
    m_focus.reset();
    m_pick.clear();
    if (moved)
        m_soon->request();
}

void TimeOffCalendarView::setPeople(QList<Person> people)
{
    if (m_fixed)
        return;
    // Sorted before comparing, so the same people handed over in another order count as no change
    // and cost no rebuild.
    people = leave::sortedByName(std::move(people));
    if (people == m_people)
        return;
    m_people = std::move(people);
    if (m_personPicker) {
        // Removing items moves the picker's current index; the signals are held back meanwhile,
        // and the rebuild() below sets the index again from m_focus.
        const QSignalBlocker blocker(m_personPicker);
        while (m_personPicker->count() > 2)
            m_personPicker->removeItem(2);
        for (const Person &person : std::as_const(m_people))
            m_personPicker->addItem(leave::displayName(person), person.login);
    }
    rebuild();
}

QList<Person> TimeOffCalendarView::shownPeople() const
{
    if (!m_focus)
        return m_people;
    // Stays empty when the focused login is no longer among the people, so no rows are shown
    // rather than everybody's.
    QList<Person> shown;
    for (const Person &person : m_people)
        if (person.login == *m_focus)
            shown.append(person);
    return shown;
}

QList<BankHolidayRegion> TimeOffCalendarView::holidayRegions() const
{
    // Uses all the people, not only those shown, so narrowing to one person changes neither the
    // menu's regions nor which holidays are loaded.
    return teamcalendar::holidayRegions(m_people, m_org, m_env.store, m_env.configs);
}

QSet<QString> TimeOffCalendarView::hiddenRegions() const
{
    return teamcalendar::hiddenRegions(m_hidden);
}

bool TimeOffCalendarView::isRegionShown(const BankHolidayRegion &region) const
{
    // The preference stores what is hidden, so a region that appears for the first time is shown
    // until someone turns it off.
    return !hiddenRegions().contains(teamcalendar::regionKey(region));
}

void TimeOffCalendarView::setRegionShown(const BankHolidayRegion &region, bool shown)
{
    m_env.preferences.setValue(teamcalendar::hiddenRegionsKey, teamcalendar::setRegionShown(m_hidden, region, shown));
}

void TimeOffCalendarView::fillHolidaysMenu()
{
    m_holidaysMenu->clear();
    const QList<BankHolidayRegion> regions = teamcalendar::sortedRegions(holidayRegions(), m_env.holidays);
    for (const BankHolidayRegion &region : regions) {
        QAction *toggle = m_holidaysMenu->addAction(m_env.holidays.regionName(region));
        toggle->setCheckable(true);
        // Checked before toggled is connected; the other way round, filling the menu would already
        // write the preference.
        toggle->setChecked(isRegionShown(region));
        connect(toggle, &QAction::toggled, this, [this, region](bool on) { setRegionShown(region, on); });
    }
    m_holidaysMenu->addSeparator();
    m_holidaysMenu->addAction(QStringLiteral("Show All"), this,
                              [this] { m_env.preferences.setValue(teamcalendar::hiddenRegionsKey, QString()); });
    // Takes its own copy of the list, which is a local of this method and gone by the time the
    // item is clicked. The keys of the listed regions replace the whole stored text.
    m_holidaysMenu->addAction(QStringLiteral("Show None"), this, [this, regions] {
        m_env.preferences.setValue(teamcalendar::hiddenRegionsKey, teamcalendar::hideAll(regions));
    });
}

void TimeOffCalendarView::loadHolidays()
{
    // Reads the range from m_frame, so rebuild() must have stored the new frame before calling
    // this.
    const auto years = teamcalendar::visibleYears(m_frame.range.first, m_frame.range.second, m_zone);
    const QList<BankHolidayRegion> regions = holidayRegions();
    m_notice->setNeeds(regions, years);
    const auto key = std::pair{years, regions};
    // Stops a loop: holidaysChanged causes a rebuild, which comes back here with the same key and
    // asks for nothing. Going from February to March 2026 also stays within one year and loads
    // nothing, whereas the January grid begins on 29 December 2025 and so needs 2025 as well.
    if (m_loadKey == key)
        return;
    m_loadKey = key;
    if (!regions.isEmpty())
        async::detach(m_env.holidays.ensureLoaded(regions, years.first, years.second), lcDates(),
                      QStringLiteral("loading bank holidays for the time-off calendar"));
}

void TimeOffCalendarView::rebuild()
{
    // Built aside and moved into m_frame only when complete, so nothing reads a frame mixing the
    // old range with new entries.
    CalendarFrame frame;
    frame.scale = m_scale;
    frame.range = teamcalendar::visibleRange(m_scale, m_anchor, m_zone);
    const auto years = teamcalendar::visibleYears(frame.range.first, frame.range.second, m_zone);
    const QList<Person> shown = shownPeople();
    // Made for all the people even when one is in focus, and before the entries, which need them
    // to tell working days.
    frame.calendars = teamcalendar::workingCalendars(m_people, m_org, years, m_env.store, m_env.configs, m_env.holidays);
    const QList<BankHolidayRegion> regions = holidayRegions();
    const QSet<QString> hidden = hiddenRegions();
    // Counted rather than subtracted, as the hidden text may hold keys of regions nobody here
    // keeps: with three regions and four hidden keys of which one applies, two are shown.
    frame.shownRegions = int(std::count_if(regions.cbegin(), regions.cend(), [&hidden](const BankHolidayRegion &r) {
        return !hidden.contains(teamcalendar::regionKey(r));
    }));
    frame.entries = teamcalendar::buildEntries(
        shown, m_org, frame.range.first, frame.range.second, m_env.store, frame.calendars,
        teamcalendar::bankHolidays(m_org, regions, hidden, years, m_env.configs, m_env.holidays), m_zone);
    frame.orgCalendar = teamcalendar::orgCalendar(m_org, years, m_env.configs, m_env.holidays);
    // The year scale needs neither weeks nor rows and works from the day entries alone.
    if (m_scale == CalendarScale::Month) {
        // Steps by calendar days in the user's zone; adding a fixed 168 hours would miss Monday's
        // midnight after a clock change. February 2026 runs from 26 January up to 2 March, which
        // makes five weeks.
        for (QDateTime week = frame.range.first; week < frame.range.second; week = teamcalendar::addDays(week, 7, m_zone))
            frame.weeks.append({week, teamcalendar::buildSpans(shown, m_org, week, m_env.store, m_zone)});
    } else if (m_scale == CalendarScale::Week) {
        // Each person is packed alone, so lanes are counted within their own row and one person's
        // overlapping absences do not make another's row taller.
        for (const Person &person : shown)
            frame.rows.append({person, teamcalendar::buildSpans({person}, m_org, frame.range.first, m_env.store, m_zone)});
    }
    // The steps from here on depend on the stored frame, and frameChanged goes out last, when
    // header and canvas already match it.
    m_frame = std::move(frame);
    loadHolidays();
    refreshHeader();
    m_canvas->relayout();
    Q_EMIT frameChanged();
}

void TimeOffCalendarView::refreshHeader()
{
    m_title->setText(teamcalendar::rangeTitle(m_scale, m_anchor, m_zone));
    m_add->setText(teamcalendar::addTitle(m_pick, m_zone));
    // Its title names the day picked: the row's other buttons give way rather than cut it.
    m_add->setMinimumWidth(m_add->sizeHint().width());
    // Depends on all the people, not those shown: with a focus on someone who has left, time off
    // can still be added for the others.
    m_add->setEnabled(!m_people.isEmpty());
    const bool anyRegion = !holidayRegions().isEmpty();
    m_holidaysButton->setEnabled(anyRegion);
    // A static cast because the class has no Q_OBJECT, which qobject_cast requires. It holds as
    // long as the constructor makes this button a FoldingToolButton.
    static_cast<FoldingToolButton *>(m_holidaysButton)
        ->setHelp(anyRegion ? QStringLiteral("Which regions' bank holidays to show")
                            : QStringLiteral("Set a bank holiday region in Settings > Working week"));
    // Checking a button from code does not emit idClicked, so this does not lead back into
    // setScale().
    if (QAbstractButton *button = m_scales->button(int(m_scale)))
        button->setChecked(true);
    // findData() gives -1 for a login that is not listed, and an index of -1 leaves the picker
    // without a choice.
    if (m_personPicker) {
        // A focus on someone who has left the people names no one: "Everyone" would claim rows
        // that are not shown.
        m_personPicker->setCurrentIndex(m_focus ? m_personPicker->findData(*m_focus) : 0);
    }
    m_hint->setText(m_scale == CalendarScale::Year
                        ? QStringLiteral("Darker days have more people off. Hover a day for who; click to pick, "
                                         "Shift-click for a run, double-click to open its week.")
                        : QStringLiteral("Bars run from first to last day; only working days count towards totals. "
                                         "Click a bar to edit it, click days to pick them (Shift-click for a run), "
                                         "then Add Time Off."));
}

QPushButton *TimeOffCalendarView::scaleButton(CalendarScale scale) const
{
    return qobject_cast<QPushButton *>(m_scales->button(int(scale)));
}

bool TimeOffCalendarView::addTimeOff(const std::optional<QDateTime> &day, const std::optional<QString> &login)
{
    std::optional<teamcalendar::NewTimeOff> made = teamcalendar::addTimeOff(
        m_pick, day, login, m_focus, m_people, shownPeople(), now(), m_zone);
    // Nothing to start from, for instance with no people: no record is kept and no sheet is
    // opened. Otherwise the result is true, whether or not the environment has a sheet to open.
    if (!made)
        return false;
    m_adding = made;
    if (m_env.openAbsence)
        followSheet(m_env.openAbsence(m_org, made->absence, made->person, m_people, this));
    return true;
}

void TimeOffCalendarView::editAbsence(const Person &person, const Absence &absence)
{
    // Not choosable, and the sheet gets an empty list of people, because an existing absence stays
    // with the person it belongs to.
    m_adding = teamcalendar::NewTimeOff{QUuid::createUuid(), person, absence, false};
    if (m_env.openAbsence)
        followSheet(m_env.openAbsence(m_org, absence, person, {}, this));
}

void TimeOffCalendarView::followSheet(QWidget *sheet)
{
    m_sheet = sheet;
    if (!sheet)
        return;
    // The record lives as long as its sheet: saved or cancelled, the next request starts afresh.
    // A sheet that a later request replaced ends nothing.
    const auto closed = [this, sheet] {
        // The captured pointer is only compared, never followed, since this also runs while the
        // sheet is being destroyed. If sheet A was replaced by B, m_sheet is B when A closes, and
        // B's record stays.
        if (!m_sheet || m_sheet == sheet)
            m_adding.reset();
    };
    // A dialog may finish long before it is deleted, so its end is taken from finished; destroyed
    // covers other widgets and a dialog deleted without finishing. When both arrive, the second
    // reset changes nothing.
    if (auto *dialog = qobject_cast<QDialog *>(sheet))
        connect(dialog, &QDialog::finished, this, closed);
    connect(sheet, &QObject::destroyed, this, closed);
}

void TimeOffCalendarView::approveAbsence(const Person &person, const Absence &absence)
{
    // The absence is found by its id within the person's dates as the store holds them, not
    // overwritten with the copy on screen. No rebuild is called here; the display follows the
    // store's datesChanged.
    m_env.store.update(m_org, person.login, [&](PersonDates &dates) { leave::approveAbsence(dates, absence.id); });
}

void TimeOffCalendarView::removeAbsence(const Person &person, const Absence &absence)
{
    // At once and for good: the team's files are rewritten now and nothing offers it back.
    m_env.store.update(m_org, person.login, [&](PersonDates &dates) { leave::removeAbsence(dates, absence.id); });
}

void TimeOffCalendarView::showDates(const Person &person)
{
    if (m_env.showDates)
        m_env.showDates(m_org, person, this);
}

bool TimeOffCalendarView::event(QEvent *event)
{
    // The page stack's Escape (close a drawer, go back) is a window shortcut, which would take the
    // key before it reached the calendar: while days are picked, Escape is the calendar's.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
        && !(m_pick == DayPick{})) {
        // Accepting the override makes Qt send the key on as an ordinary key press, which
        // keyPressEvent() turns into clearing the pick. With nothing picked the event goes to the
        // base class and the window's shortcut keeps its turn.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void TimeOffCalendarView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        clearSelection();
        return;
    }
    QWidget::keyPressEvent(event);
}
