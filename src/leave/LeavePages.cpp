/*
 * Builds the two leave pages, an organisation's table and one person's page, together with the
 * year stepper, figure tiles and month chart they are made of. Both pages work the same way: the
 * stepper's offset shifts the leave year that holds the present moment, and refresh() reads the
 * stores again, has the leave functions work out the figures and hands them to the widgets. A
 * step, a change of dates or holidays, or a change of the organisation's leave or week settings
 * leads back to refresh(). The constructors therefore call it last, since it needs every widget in
 * place and fills the tiles by position.
 */
#include "leave/LeavePages.h"

#include "dates/DatesLogging.h"
#include "dates/DayOffColors.h"
#include "dates/PeopleDatesStore.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Dates.h"
#include "leave/LeaveSections.h"
#include "leave/LeaveTable.h"
#include "org/OrgConfigStore.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "stats/StatsTable.h"
#include "ui/ClampedText.h"
#include "ui/Interaction.h"
#include "ui/Kit.h"
#include "ui/PinnedHeader.h"
#include "ui/PinnedSections.h"
#include "ui/ShownRebuild.h"

#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>

namespace {

// Any kind other than Sick takes the holiday colour. The row dots, the table's bars, the chart and
// its legend all ask here, so they agree.
QColor kindColor(Absence::Kind kind)
{
    return dayOffColor(kind == Absence::Kind::Sick ? TimelineMark::Tint::Sick : TimelineMark::Tint::Holiday);
}

// Changes the label in place and hands the same pointer back, so it can wrap the call that makes
// the label. Working on a copy of the label's font keeps its size and family.
QLabel *semibold(QLabel *label)
{
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

//! One absence of the person's leave page: a click edits it, its menu edits or removes it.
class AbsenceRow final : public QWidget
{
public:
    // The caller works out the day count and the booked flag, because both depend on the year
    // shown and the present moment. The row keeps its own copy of the absence, so its callbacks do
    // not depend on the list it was built from.
    AbsenceRow(const Absence &absence, double days, bool booked, const QTimeZone &zone, QWidget *parent)
        : QWidget(parent)
        , m_absence(absence)
    {
        setObjectName(QStringLiteral("absenceRow"));
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 3, 0, 3);
        row->setSpacing(10);
        auto *dot = new QWidget(this);
        dot->setFixedSize(8, 8);
        // A radius of 4 on an 8 by 8 square makes a circle. The colour is written into the style
        // sheet as text, so it is the one in force when the row is built.
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(kindColor(absence.kind).name()));
        row->addWidget(dot);
        auto *kind = kit::label(peopledates::kindLabel(absence.kind), TextStyle::Body, ThemeColor::TextPrimary, this);
        // The fixed width makes the dates start at the same place in every row, whichever kind
        // stands before them.
        kind->setFixedWidth(60);
        row->addWidget(kind);
        row->addWidget(kit::label(peopledates::datesText(absence, zone), TextStyle::Body, ThemeColor::TextPrimary, this));
        auto *dayCount = kit::label(peopledates::daysText(days), TextStyle::Body, ThemeColor::TextSecondary, this);
        kit::useMonospacedDigits(dayCount);
        row->addWidget(dayCount);
        if (!absence.note.isEmpty()) {
            // A long note stays on its one line, cut at its end, instead of widening the page.
            auto *note = new ClampedText(absence.note, 1, this);
            note->setObjectName(QStringLiteral("absenceNote"));
            kit::setTextStyle(note, TextStyle::Body, ThemeColor::TextSecondary);
            note->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
            // The note takes the spare width here, and an empty stretch takes it in the other
            // branch, so the "Booked" mark ends up at the right edge either way.
            row->addWidget(note, 1);
        } else {
            row->addStretch(1);
        }
        if (booked)
            row->addWidget(kit::label(QStringLiteral("Booked"), TextStyle::Caption, ThemeColor::TextSecondary, this));
    }

    // Both callbacks are set by the owner after construction and may be left empty; they are
    // checked at the moment of use.
    std::function<void(const Absence &)> onEdit;
    std::function<void(const Absence &)> onRemove;
    const Absence &absence() const { return m_absence; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The widget that got the press also gets the release, even outside its bounds, so the
        // rectangle test lets the user cancel a click by dragging off the row.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onEdit)
            onEdit(m_absence);
    }
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        QMenu menu(this);
        menu.addAction(QStringLiteral("Edit"), this, [this] {
            if (onEdit)
                onEdit(m_absence);
        });
        kit::addDestructiveAction(&menu, QStringLiteral("Remove"), this, [this] {
            if (onRemove)
                onRemove(m_absence);
        });
        // Blocks in a nested event loop until the menu closes, so the menu can live on the stack
        // and the actions above run before this returns.
        menu.exec(event->globalPos());
    }

private:
    Absence m_absence;
};

//! The bars of days left over the leave table's "Left" column, beside each row's number: taken,
//! then booked at 40%, over a faint track, each as a share of the allowance (or of what is used,
//! when that is more).
class AllowanceBars final : public QWidget
{
public:
    // The bars are a child of the table's viewport, which puts them over the cells in the
    // viewport's own coordinates. The rows are held by reference: the page replaces the contents
    // of its list and asks for a repaint, without handing anything over again.
    AllowanceBars(StatsTable *table, const QList<leave::ReportRow> &rows)
        : QWidget(table->viewport())
        , m_table(table)
        , m_rows(rows)
    {
        setObjectName(QStringLiteral("allowanceBars"));
        // Clicks, hovering and context menus go through to the table rows underneath; without this
        // the overlay would swallow them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        table->viewport()->installEventFilter(this);
        // Scrolling sideways moves the "Left" column under the overlay, so the bars have to be
        // drawn again at the heading's new place.
        connect(table->horizontalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
        setGeometry(table->viewport()->rect());
    }

    //! Where the bar of the row shown at `position` is drawn; empty when none.
    QRectF barRect(qsizetype position) const
    {
        // The horizontal extent comes from the column heading and the vertical one from the row,
        // so the bars follow column widths and row positions without a layout of their own.
        const QRect heading = m_table->headingRect(QStringLiteral("remaining"));
        const QRect row = m_table->rowRect(position);
        if (heading.isEmpty() || row.isEmpty())
            return {};
        // The start of the cell is kept free for the number. With a heading starting at 400 and a
        // padding of 6, the bar would start at 400 + 6 + 36 + 8 = 450.
        const double left = heading.left() + stats::kCellPadding + 36 + 8;
        const double right = heading.right() - stats::kCellPadding;
        // A column too narrow to leave any width gives an empty rectangle, which paintEvent skips.
        // Otherwise the bar is 8 high, from 4 above the row's centre to 4 below it.
        return right > left ? QRectF(left, row.center().y() - 4, right - left, 8) : QRectF();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The viewport's scrolling moves its children: the bars are put back over it. Whatever the
        // viewport repaints, they are repainted over; asking for it again at its every paint
        // repainted the table without end.
        if (watched == m_table->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Paint)
            && geometry() != m_table->viewport()->rect())
            setGeometry(m_table->viewport()->rect());
        // The filter watches without consuming, so the viewport still handles its own resizing and
        // painting.
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Positions here follow the order the table shows, which the user can change by sorting,
        // while m_rows keeps the order of the report. That is why the two are matched by login and
        // not by index.
        const QList<QString> ids = m_table->displayedIDs();
        QColor track = theme::color(ThemeColor::TextSecondary);
        track.setAlphaF(0.15f);
        const QColor holiday = kindColor(Absence::Kind::Holiday);
        QColor booked = holiday;
        booked.setAlphaF(0.4f);
        for (qsizetype position = 0; position < ids.size(); ++position) {
            const QRectF bar = barRect(position);
            if (bar.isEmpty())
                continue;
            for (const leave::ReportRow &row : m_rows) {
                if (row.person.login != ids[position])
                    continue;
                const leave::AllowanceBarParts parts = leave::allowanceBar(row.summary);
                QPainterPath shape;
                shape.addRoundedRect(bar, 3, 3);
                painter.fillPath(shape, track);
                painter.save();
                // The segments are plain rectangles; clipping them to the track's shape gives the
                // filled bar its rounded ends. The clip is undone by the restore below, before the
                // next row is drawn.
                painter.setClipPath(shape);
                // With shares of 0.6 taken and 0.28 booked, a bar 100 wide is solid from 0 to 60,
                // paler from 60 to 88, and shows the bare track from 88 to 100.
                const double taken = bar.width() * parts.takenShare;
                painter.fillRect(QRectF(bar.left(), bar.top(), taken, bar.height()), holiday);
                painter.fillRect(QRectF(bar.left() + taken, bar.top(), bar.width() * parts.bookedShare, bar.height()), booked);
                painter.restore();
                break;
            }
        }
    }

private:
    StatsTable *m_table;
    // A reference to the page's own list, so that list must stay the same object for as long as
    // the bars can be painted.
    const QList<leave::ReportRow> &m_rows;
};

// Empties a layout so it can be filled again. It handles widgets placed directly in the layout,
// which is all that the absence list and the history grid hold; widgets inside a nested layout
// would not be deleted.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        // Deletion is deferred because a refresh can be set off from one of these rows, by its own
        // click or menu handler, which still has to return into the widget. The layout item has no
        // such tie and goes at once.
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}

} // namespace

// --- Stepper and tiles ---------------------------------------------------------------------------

LeaveYearStepper::LeaveYearStepper(QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_earlier = new QPushButton(Symbols::icon(QStringLiteral("chevron.left")), QStringLiteral("Earlier"), this);
    m_earlier->setToolTip(QStringLiteral("Previous leave year"));
    m_thisYear = new QPushButton(QStringLiteral("This Year"), this);
    m_later = new QPushButton(Symbols::icon(QStringLiteral("chevron.right")), QStringLiteral("Later"), this);
    m_later->setToolTip(QStringLiteral("Next leave year"));
    // The chevron after the word, as it points.
    m_later->setLayoutDirection(Qt::RightToLeft);
    row->addWidget(m_earlier);
    row->addWidget(m_thisYear);
    row->addWidget(m_later);
    connect(m_earlier, &QPushButton::clicked, this, [this] { setOffset(m_offset - 1); });
    connect(m_thisYear, &QPushButton::clicked, this, [this] { setOffset(0); });
    connect(m_later, &QPushButton::clicked, this, [this] { setOffset(m_offset + 1); });
    // The stepper starts on the current leave year, where there is nothing to go back to.
    m_thisYear->setEnabled(false);
}

// The single way the offset changes: 0 is the leave year that holds the present moment, -1 the one
// before it, 1 the one after. No limit is set in either direction.
void LeaveYearStepper::setOffset(int offset)
{
    // Setting the same offset again emits nothing, so listeners do not rebuild their page for an
    // unchanged year.
    if (offset == m_offset)
        return;
    // Stored before the signal goes out, because the pages' refresh() ignores the signal's
    // argument and reads the offset back from the stepper.
    m_offset = offset;
    m_thisYear->setEnabled(offset != 0);
    Q_EMIT offsetChanged(offset);
}

FigureTile::FigureTile(const QString &caption, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // Starts empty; the page's refresh() fills it through setValue().
    m_value = semibold(kit::label(QString(), TextStyle::Title2, ThemeColor::TextPrimary, this));
    kit::useMonospacedDigits(m_value);
    // Room for the semibold digits' fractional advance, which the whole-point measure rounds away.
    m_value->setContentsMargins(0, 0, 2, 0);
    m_caption = kit::label(caption, TextStyle::Caption, ThemeColor::TextSecondary, this);
    column->addWidget(m_value);
    column->addWidget(m_caption);
}

void FigureTile::setValue(const QString &value)
{
    m_value->setText(value);
}

// --- The organisation's table --------------------------------------------------------------------

LeaveReportView::LeaveReportView(LeaveEnvironment environment, QString org, QList<Person> people, QWidget *parent)
    : QWidget(parent)
    , m_env(std::move(environment))
    , m_org(std::move(org))
    , m_people(leave::sortedByName(std::move(people)))
{
    setObjectName(QStringLiteral("leaveReport"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    // Made without a parent, as the scroll area takes ownership of it at setWidget() below.
    // Widgets created with the page as their parent move under this one when their layout joins
    // its column.
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 14, 20, 28);
    column->setSpacing(14);

    // The leave year and its stepper stand above the scrolling part, until a page takes them into
    // its toolbar.
    m_header = new QWidget(this);
    auto *bar = new QHBoxLayout(m_header);
    bar->setContentsMargins(20, 8, 20, 8);
    m_yearTitle = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, m_header);
    m_yearTitle->setContentsMargins(10, 0, 10, 0);
    m_yearTitle->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    bar->addWidget(m_yearTitle);
    bar->addStretch(1);
    m_stepper = new LeaveYearStepper(m_header);
    bar->addWidget(m_stepper);
    // The scroll area was added first, so the header is inserted at index 0 to stand above it.
    outer->insertWidget(0, m_header);

    auto *strip = new QHBoxLayout;
    strip->setSpacing(28);
    // The order matters: refresh() fills the tiles by index, so a caption moved or added here has
    // to be matched there.
    for (const char *caption : {"People", "Allowance", "Taken", "Booked", "Left", "Sick days"}) {
        auto *tile = new FigureTile(QString::fromLatin1(caption), this);
        m_tiles.append(tile);
        strip->addWidget(tile);
    }
    strip->addStretch(1);
    column->addLayout(strip);

    m_notice = new HolidayNotice(m_env.holidays, this);
    column->addWidget(m_notice);

    m_table = new StatsTable(this);
    m_table->setAvatars(m_env.avatars);
    // The page scrolls, not the table: it is as tall as its rows.
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(m_table);
    // Takes m_rows by reference, so refresh() assigns to that member and then asks the bars to
    // repaint.
    m_bars = new AllowanceBars(m_table, m_rows);
    // The table knows its rows by login alone, so the person is looked up in the rows held at the
    // time of the click. Nothing happens when the login is no longer listed or no handler is set.
    connect(m_table, &StatsTable::rowClicked, this, [this](const QString &login) {
        for (const leave::ReportRow &row : m_rows)
            if (row.person.login == login && m_env.showDates)
                m_env.showDates(m_org, row.person, this);
    });
    m_table->setContextMenu([this](QMenu &menu, const QString &login) {
        // The login is captured by value, since the action runs after the function that fills the
        // menu has returned.
        menu.addAction(QStringLiteral("Dates and Time Off"), this, [this, login] {
            for (const leave::ReportRow &row : m_rows)
                if (row.person.login == login && m_env.showDates)
                    m_env.showDates(m_org, row.person, this);
        });
    });

    auto *note = kit::label(
        QStringLiteral("Allowances are in working days, bank holidays on top, pro-rated for start and end dates and "
                       "part-time patterns and rounded up to a half day. Taken is up to today; booked is after it. "
                       "Click someone to edit their time off, allowance or carried-over days; the org's allowance "
                       "and leave year are in Settings."),
        TextStyle::Callout, ThemeColor::TextTertiary, this)->wrapping();
    column->addWidget(note);
    column->addStretch(1);
    scroll->setWidget(body);

    // A step is the user's own action on the page, so it refreshes directly instead of going
    // through the rebuild helper set up below.
    connect(m_stepper, &LeaveYearStepper::offsetChanged, this, &LeaveReportView::refresh);
    // Changes from elsewhere show at once while the tab is on screen and wait for it otherwise.
    m_rebuild = new ShownRebuild(this, [this] { refresh(); }, ShownRebuild::WhileShown::atOnce);
    connect(&m_env.store, &PeopleDatesStore::datesChanged, m_rebuild, m_rebuild->requester());
    connect(&m_env.holidays, &BankHolidayStore::holidaysChanged, m_rebuild, m_rebuild->requester());
    // The leave rules and the working week are all the figures read of the settings: a change of
    // another feature's settings (a field view's layout, say) passes by.
    m_env.configs.follow<LeaveSettings, WorkWeekSettings>(m_rebuild, [this](const QString &changed) {
        // The signal names the organisation whose settings changed; changes to others leave these
        // figures as they are.
        if (changed == m_org)
            m_rebuild->request();
    });
    refresh();
}

void LeaveReportView::setPeople(QList<Person> people)
{
    // Sorted before comparing, because m_people is held sorted: the same people with distinct
    // names arriving in another order then count as no change. A changed field of a person, such
    // as the name, does count.
    people = leave::sortedByName(std::move(people));
    if (people == m_people)
        return;
    m_people = std::move(people);
    refresh();
}

// The rebuild helper's own count. The constructor, the stepper and setPeople() call refresh()
// directly, so those runs do not pass through it.
int LeaveReportView::rebuilds() const
{
    return m_rebuild->rebuilds();
}

// Worked out afresh at every call and not stored, so a new start month in the settings, or the
// turn of the leave year, takes effect at the next refresh.
LeaveYear LeaveReportView::shownYear() const
{
    const LeaveRules rules = leave::effective(m_env.configs, m_org);
    // With years starting in April and today 10 March 2026, offset 0 gives 1 April 2025 to 31
    // March 2026, and offset -1 the twelve months before that.
    return LeaveYear::containing(QDateTime::currentDateTimeUtc(), rules.yearStartMonth, m_zone)
        .shifted(m_stepper->offset(), m_zone);
}

QRectF LeaveReportView::barRect(qsizetype position) const
{
    // The overlay's class is private to this source, so the page holds it under a base type and
    // casts it back here. The constructor puts nothing else in m_bars.
    return static_cast<AllowanceBars *>(m_bars)->barRect(position);
}

// Finds a tile by the caption it shows, matched exactly; null when there is none.
FigureTile *LeaveReportView::tile(const QString &caption) const
{
    for (FigureTile *tile : m_tiles)
        if (tile->caption()->text() == caption)
            return tile;
    return nullptr;
}

void LeaveReportView::loadHolidays()
{
    const LeaveYear year = shownYear();
    const QList<BankHolidayRegion> regions = leave::holidayRegions(m_people, m_org, m_env.store, m_env.configs);
    const auto years = year.calendarYears(m_zone);
    // The notice is told at every refresh, even when no new load is needed, so it speaks of the
    // year and regions now on the page.
    m_notice->setNeeds(regions, years);
    // One load per start year and set of regions: a change of either starts a new one.
    const std::pair<int, QList<BankHolidayRegion>> key{years.first, regions};
    if (m_loadKey == key)
        return;
    // Recorded before the load starts: holidays arriving lead back here through holidaysChanged
    // and refresh(), and the matching key then stops a second load of the same thing.
    m_loadKey = key;
    // Without a region there is nothing to fetch, but the key is still recorded; a region set
    // later makes a different key and so starts a load.
    if (!regions.isEmpty())
        async::detach(m_env.holidays.ensureLoaded(regions, years.first, years.second), lcDates(),
                      QStringLiteral("loading bank holidays for the leave report"));
}

// Draws with the holidays held at this moment. The load started first runs detached and is not
// waited for; when it brings holidays in, holidaysChanged causes another refresh with the
// corrected figures.
void LeaveReportView::refresh()
{
    loadHolidays();
    const LeaveYear year = shownYear();
    m_yearTitle->setText(year.label(m_zone) + QStringLiteral(" \u00B7 ") + year.rangeText(m_zone));
    // One instant serves both the figures and the table's content, so they cannot disagree about
    // what is past and what is still ahead.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    m_rows = leave::reportRows(m_people, m_org, m_env.store, m_env.configs, m_env.holidays, year, now, m_zone);
    const leave::ReportTotals totals = leave::totals(m_rows);
    m_tiles[0]->setValue(QString::number(totals.people));
    m_tiles[1]->setValue(leave::formatLeaveDays(totals.allowance));
    m_tiles[2]->setValue(leave::formatLeaveDays(totals.taken));
    m_tiles[3]->setValue(leave::formatLeaveDays(totals.booked));
    m_tiles[4]->setValue(leave::formatLeaveDays(totals.left));
    m_tiles[5]->setValue(leave::formatLeaveDays(totals.sickDays));
    // The user's chosen sorting is read before the content is replaced and set again afterwards,
    // so a refresh does not depend on what new content does to it.
    const std::optional<StatsSort> sort = m_table->sort();
    m_table->setContent(leave::tableContent(m_rows, now, m_zone));
    m_table->setSort(sort);
    // The new rows may leave the table's size unchanged, so the overlay is told outright to redraw
    // from them.
    m_bars->update();
}

// --- Month chart ---------------------------------------------------------------------------------

MonthChart::MonthChart(QWidget *parent)
    : QWidget(parent)
{
    // 90 for the columns, a gap of 4 and one line of text for the month names; paintEvent uses the
    // same 90 and 94.
    setMinimumHeight(90 + 4 + fontMetrics().height());
    setMouseTracking(true);
}

// The months and their scale are replaced together, because segmentHeights() divides by the scale.
// The scale is at least 1, so a year without absences gives heights of 0 and no division by zero.
void MonthChart::setMonths(QList<leave::MonthDaysOff> months)
{
    m_months = std::move(months);
    m_scale = leave::monthScale(m_months);
    update();
}

// Heights as holiday, then sick, with the busiest month filling the 90. At a scale of 10, a month
// with 5 days holiday and 2 sick gives 45 and 18. The index must be a valid month.
std::pair<double, double> MonthChart::segmentHeights(qsizetype month) const
{
    const leave::MonthDaysOff &m = m_months.at(month);
    return {m.holiday * 90 / m_scale, m.sick * 90 / m_scale};
}

std::optional<qsizetype> MonthChart::monthAt(int x) const
{
    if (m_months.isEmpty() || x < 0 || x >= width())
        return std::nullopt;
    // The distance from one column's start to the next, gap included. At a width of 714 with
    // twelve months it is 720 / 12 = 60, so x = 59, in the gap, still belongs to the first month
    // and x = 60 to the second.
    const double column = (width() + 6.0) / double(m_months.size());
    // The cap keeps a rounding error at the right edge from giving an index past the last month.
    return std::min<qsizetype>(m_months.size() - 1, qsizetype(x / column));
}

void MonthChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qsizetype n = m_months.size();
    if (n == 0)
        return;
    const double gap = 6;
    // The gaps stand between columns and not after the last one: a width of 714 leaves 714 - 66 =
    // 648, or 54 for each of twelve. monthAt() relies on the same gap of 6, so the two must change
    // together.
    const double columnWidth = (width() - gap * double(n - 1)) / double(n);
    const QColor track = [] {
        QColor c = theme::color(ThemeColor::TextSecondary);
        c.setAlphaF(0.06);
        return c;
    }();
    painter.setFont(theme::font(TextStyle::Caption2));
    const QTimeZone zone = QTimeZone::systemTimeZone();
    for (qsizetype i = 0; i < n; ++i) {
        const double x = double(i) * (columnWidth + gap);
        const QRectF area(x, 0, columnWidth, 90);
        QPainterPath clip;
        clip.addRoundedRect(area, 3, 3);
        painter.fillPath(clip, track);
        painter.save();
        // Keeps the coloured segments inside the track's rounded corners, and inside its height
        // when the gap between them makes the stack one point too tall.
        painter.setClipPath(clip);
        const auto [holiday, sick] = segmentHeights(i);
        double bottom = 90;
        if (holiday > 0) {
            painter.fillRect(QRectF(x, bottom - holiday, columnWidth, holiday), kindColor(Absence::Kind::Holiday));
            // Sick days stand on top of the holiday with a point between them. Heights of 45 and
            // 18 put holiday from 45 to 90 and sick from 26 to 44; without holiday, sick starts at
            // the bottom.
            bottom -= holiday + 1;
        }
        if (sick > 0)
            painter.fillRect(QRectF(x, bottom - sick, columnWidth, sick), kindColor(Absence::Kind::Sick));
        painter.restore();
        painter.setPen(theme::color(ThemeColor::TextSecondary));
        // Some locales abbreviate months to more than three characters, so the name is cut to fit
        // its column.
        const QString name = QLocale().toString(dates::localDate(m_months[i].month, zone), QStringLiteral("MMM")).left(3);
        painter.drawText(QRectF(x, 94, columnWidth, height() - 94), Qt::AlignHCenter | Qt::AlignTop, name);
    }
}

bool MonthChart::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (const std::optional<qsizetype> month = monthAt(help->pos().x()))
            QToolTip::showText(help->globalPos(), leave::monthHelp(m_months[*month], QTimeZone::systemTimeZone()), this);
        else
            QToolTip::hideText();
        // Reports the tooltip request as handled in both cases, so it does not pass on to a parent
        // widget.
        return true;
    }
    return QWidget::event(event);
}

// --- One person's page ---------------------------------------------------------------------------

PersonLeaveReport::PersonLeaveReport(LeaveEnvironment environment, QString org, Person person, QWidget *parent)
    : QWidget(parent)
    , m_env(std::move(environment))
    , m_org(std::move(org))
    , m_person(std::move(person))
{
    setObjectName(QStringLiteral("personLeaveReport"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *headerRow = new QWidget(this);
    auto *header = new QHBoxLayout(headerRow);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(12);
    m_yearLabel = semibold(kit::label(QString(), TextStyle::Title3, ThemeColor::TextPrimary, headerRow));
    m_range = kit::label(QString(), TextStyle::Title3, ThemeColor::TextSecondary, headerRow);
    header->addWidget(m_yearLabel);
    header->addWidget(m_range);
    header->addStretch(1);
    m_stepper = new LeaveYearStepper(headerRow);
    m_stepper->setFont(theme::font(TextStyle::Body));
    header->addWidget(m_stepper);
    m_header = new PinnedHeader(headerRow, this);
    // A layout of its own marks the header's place in the page, so the header can be taken out for
    // pinning and put back in the same spot.
    m_headerHolder = new QVBoxLayout;
    m_headerHolder->setContentsMargins(0, 0, 0, 0);
    m_headerHolder->addWidget(m_header);
    outer->addLayout(m_headerHolder);

    // The person's column it stands in scrolls it; the header stays at the column's top (see
    // pinHeader).
    auto *page = new QWidget(this);
    outer->addWidget(page, 1);
    auto *content = new QVBoxLayout(page);
    content->setContentsMargins(20, 14, 20, 28);
    content->setSpacing(24);

    auto *figures = new QHBoxLayout;
    figures->setSpacing(28);
    // refresh() fills these by index, and the last caption changes there between singular and
    // plural.
    for (const char *caption : {"Allowance", "Taken", "Booked", "Left", "Sick days", "Sick spells"}) {
        auto *tile = new FigureTile(QString::fromLatin1(caption), this);
        m_tiles.append(tile);
        figures->addWidget(tile, 0, Qt::AlignTop);
    }
    figures->addStretch(1);
    auto *top = new QVBoxLayout;
    top->setSpacing(8);
    top->addLayout(figures);
    m_explanation = kit::label(QString(), TextStyle::Callout, ThemeColor::TextSecondary, this)->wrapping();
    top->addWidget(m_explanation);
    m_notice = new HolidayNotice(m_env.holidays, this);
    top->addWidget(m_notice);
    content->addLayout(top);

    auto *byMonth = new QVBoxLayout;
    byMonth->setSpacing(8);
    byMonth->addWidget(kit::label(QStringLiteral("By month"), TextStyle::Headline, ThemeColor::TextPrimary, this));
    m_chart = new MonthChart(this);
    byMonth->addWidget(m_chart);
    auto *legend = new QHBoxLayout;
    legend->setSpacing(14);
    for (Absence::Kind kind : {Absence::Kind::Holiday, Absence::Kind::Sick}) {
        auto *swatch = new QWidget(this);
        swatch->setFixedSize(10, 10);
        swatch->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(kindColor(kind).name()));
        auto *item = new QHBoxLayout;
        item->setSpacing(5);
        item->addWidget(swatch);
        item->addWidget(kit::label(peopledates::kindLabel(kind), TextStyle::Caption, ThemeColor::TextPrimary, this));
        legend->addLayout(item);
    }
    legend->addStretch(1);
    byMonth->addLayout(legend);
    content->addLayout(byMonth);

    auto *listColumn = new QVBoxLayout;
    listColumn->setSpacing(8);
    m_listHeading = kit::label(QString(), TextStyle::Headline, ThemeColor::TextPrimary, this);
    listColumn->addWidget(m_listHeading);
    // Starts empty; refresh() clears it and builds its rows anew each time.
    m_list = new QVBoxLayout;
    m_list->setSpacing(0);
    listColumn->addLayout(m_list);
    content->addLayout(listColumn);

    auto *historyColumn = new QVBoxLayout;
    historyColumn->setSpacing(8);
    historyColumn->addWidget(kit::label(QStringLiteral("History"), TextStyle::Headline, ThemeColor::TextPrimary, this));
    m_history = new QGridLayout;
    m_history->setHorizontalSpacing(24);
    m_history->setVerticalSpacing(6);
    // The columns keep to their figures, 24 points apart; what is left stays empty after them.
    m_history->setColumnStretch(6, 1);
    historyColumn->addLayout(m_history);
    content->addLayout(historyColumn);
    content->addStretch(1);

    // These connections call refresh() directly, so unlike the organisation's table this page also
    // recalculates while it is hidden.
    connect(m_stepper, &LeaveYearStepper::offsetChanged, this, &PersonLeaveReport::refresh);
    connect(&m_env.store, &PeopleDatesStore::datesChanged, this, &PersonLeaveReport::refresh);
    connect(&m_env.holidays, &BankHolidayStore::holidaysChanged, this, &PersonLeaveReport::refresh);
    m_env.configs.follow<LeaveSettings, WorkWeekSettings>(this, [this](const QString &changed) {
        if (changed == m_org)
            refresh();
    });
    refresh();
}

PersonLeaveReport::~PersonLeaveReport()
{
    // A header lifted over the column is the column's child: it goes back into the page first.
    if (m_pins) {
        // This has to happen here, while the page's widgets still exist; the base class deletes
        // the remaining children after this body has run.
        m_pins->clear();
        delete m_pins;
    }
}

void PersonLeaveReport::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Tried at every show, since the page may not yet stand in a scroll area when it is
    // constructed. Once the header is pinned, later calls return at once.
    pinHeader();
}

void PersonLeaveReport::pinHeader()
{
    if (m_pins)
        return;
    // The scroll area whose column holds the page: the page is put in it after it is made.
    QScrollArea *area = nullptr;
    // Walks up to the nearest scroll area whose content widget holds this page. The content is
    // checked because an area can be an ancestor without the page being part of what it scrolls.
    for (QWidget *up = parentWidget(); up && !area; up = up->parentWidget())
        if (auto *scroll = qobject_cast<QScrollArea *>(up); scroll && scroll->widget() && scroll->widget()->isAncestorOf(this))
            area = scroll;
    // Without such an area the header stays in the page's own layout, and the next show looks
    // again.
    if (!area)
        return;
    m_pins = new PinnedSections(area);
    // The header leaves its layout before the pinning takes it over; the layout goes along as the
    // place it belongs to.
    m_headerHolder->removeWidget(m_header);
    m_pins->add(m_header, m_headerHolder);
    m_pins->update();
}

LeaveYear PersonLeaveReport::shownYear() const
{
    const LeaveRules rules = leave::effective(m_env.configs, m_org);
    return LeaveYear::containing(QDateTime::currentDateTimeUtc(), rules.yearStartMonth, m_zone)
        .shifted(m_stepper->offset(), m_zone);
}

WorkingCalendar PersonLeaveReport::calendarFor(const LeaveYear &year) const
{
    // Passes the organisation's week as stored, possibly none, because workingCalendar() makes its
    // own choice between the person's week and the organisation's. summary() instead passes
    // orgWeek(), where the default is already filled in.
    return leave::workingCalendar(m_env.holidays, m_env.store.personDates(m_org, m_person.login),
                                  leave::storedOrgWeek(m_env.configs, m_org), year, m_zone);
}

// Serves the shown year and the history alike. The allowance and pro-rata rule are the
// organisation's present ones, so changing them also changes the figures shown for past years.
LeaveSummary PersonLeaveReport::summary(const LeaveYear &year) const
{
    const LeaveRules rules = leave::effective(m_env.configs, m_org);
    return leave::compute(m_env.store.personDates(m_org, m_person.login), rules.proRataPartTime,
                          leave::orgWeek(m_env.configs, m_org), calendarFor(year), year,
                          QDateTime::currentDateTimeUtc(), rules.allowance, m_zone);
}

FigureTile *PersonLeaveReport::tile(const QString &caption) const
{
    // The spells tile reads "Sick spell" or "Sick spells" depending on its count, so asking for
    // either form finds it.
    for (FigureTile *tile : m_tiles)
        if (tile->caption()->text() == caption || (caption.startsWith(QStringLiteral("Sick spell"))
                                                   && tile->caption()->text().startsWith(QStringLiteral("Sick spell"))))
            return tile;
    return nullptr;
}

// Works by id and leaves the list on the page alone; the rows are rebuilt when the store reports
// changed dates.
void PersonLeaveReport::removeAbsence(const Absence &absence)
{
    // At once and for good: the team's files are rewritten and there is nothing to take back.
    m_env.store.update(m_org, m_person.login, [&](PersonDates &d) { leave::removeAbsence(d, absence.id); });
}

void PersonLeaveReport::refresh()
{
    const LeaveYear year = shownYear();
    const PersonDates dates = m_env.store.personDates(m_org, m_person.login);
    const std::optional<BankHolidayRegion> region = leave::personRegion(dates, leave::storedOrgWeek(m_env.configs, m_org));
    // The history shows three years before this one, so their holidays are needed too. For 2025/26
    // the range runs from 2022 to 2026; for a January year 2026, from 2023 to 2026.
    const int firstYear = year.shifted(-3, m_zone).calendarYears(m_zone).first;
    const int lastYear = year.calendarYears(m_zone).second;
    m_notice->setNeeds(region ? QList<BankHolidayRegion>{*region} : QList<BankHolidayRegion>{}, {firstYear, lastYear});
    const std::pair<int, std::optional<BankHolidayRegion>> key{firstYear, region};
    if (m_loadKey != key) {
        // Recorded before the load, so the refresh that follows arriving holidays finds the same
        // key and does not start over.
        m_loadKey = key;
        if (region)
            async::detach(m_env.holidays.ensureLoaded({*region}, firstYear, lastYear), lcDates(),
                          QStringLiteral("loading bank holidays for a person's leave page"));
    }

    const LeaveSummary s = summary(year);
    m_yearLabel->setText(year.label(m_zone));
    m_range->setText(year.rangeText(m_zone));
    m_tiles[0]->setValue(leave::formatLeaveDays(s.allowance));
    m_tiles[1]->setValue(leave::formatLeaveDays(s.taken));
    m_tiles[2]->setValue(leave::formatLeaveDays(s.booked));
    m_tiles[3]->setValue(leave::formatLeaveDays(s.left()));
    leaveviews::colourLeft(m_tiles[3]->value(), s.left());
    m_tiles[4]->setValue(leave::formatLeaveDays(s.sickDays));
    m_tiles[5]->setValue(QString::number(s.sickSpells));
    m_tiles[5]->caption()->setText(s.sickSpells == 1 ? QStringLiteral("Sick spell") : QStringLiteral("Sick spells"));
    m_explanation->setText(leave::explanation(s));

    // One calendar serves both the chart and the absence rows, so they count the same days as
    // working days.
    const WorkingCalendar calendar = calendarFor(year);
    m_chart->setMonths(leave::monthlyDaysOff(dates, calendar, year, m_zone));

    m_listHeading->setText(QStringLiteral("Time off in ") + year.label(m_zone));
    clearLayout(m_list);
    // Dropped together with the widgets, which are now due for deletion; keeping the pointers
    // would leave them dangling.
    m_absenceRows.clear();
    const QList<Absence> listed = leave::absencesInYear(dates, year, m_zone);
    if (listed.isEmpty()) {
        auto *none = kit::label(QStringLiteral("None recorded."), TextStyle::Body, ThemeColor::TextSecondary, this);
        m_list->addWidget(none);
        // The placeholder counts as a row here, so the list holds one entry even when nothing is
        // recorded.
        m_absenceRows.append(none);
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const Absence &absence : listed) {
        // Days are counted inside the shown year alone: with April years and a Monday to Friday
        // week without holidays, time off from 30 March to 3 April 2026 counts 2 days in 2025/26.
        // "Booked" goes by the start, so an absence already under way does not carry it.
        auto *row = new AbsenceRow(absence, leave::absenceDays(absence, calendar, year, m_zone), absence.start > now,
                                   m_zone, this);
        row->onEdit = [this](const Absence &a) {
            if (m_env.editAbsence)
                m_env.editAbsence(m_org, m_person, a, this);
        };
        row->onRemove = [this](const Absence &a) { removeAbsence(a); };
        m_list->addWidget(row);
        m_absenceRows.append(row);
    }

    clearLayout(m_history);
    const QStringList headings{QStringLiteral("Leave year"), QStringLiteral("Allowance"), QStringLiteral("Holiday"),
                               QStringLiteral("Left"), QStringLiteral("Sick days"), QStringLiteral("Spells")};
    for (qsizetype c = 0; c < headings.size(); ++c)
        m_history->addWidget(semibold(kit::label(headings[c], TextStyle::Caption, ThemeColor::TextSecondary, this)), 0,
                             int(c), Qt::AlignLeading);
    // Row 0 holds the headings just added, so the years start at 1, beginning with the shown year
    // and going back.
    int r = 1;
    for (const LeaveYear &past : leave::historyYears(year, m_zone)) {
        const LeaveSummary h = summary(past);
        const bool employed = leave::employedDuring(dates, past);
        // Must keep the order of the headings above, as the column checks below go by index.
        // Holiday is taken and booked together: 15 taken and 7 booked show as 22.
        const QStringList cells{past.label(m_zone),
                                leave::formatLeaveDays(h.allowance),
                                leave::formatLeaveDays(h.taken + h.booked),
                                leave::formatLeaveDays(h.left()),
                                leave::formatLeaveDays(h.sickDays),
                                QString::number(h.sickSpells)};
        for (qsizetype c = 0; c < cells.size(); ++c) {
            // The text font with digits of one width, so the figures line up down each column.
            QLabel *cell = kit::label(cells[c], TextStyle::Body, ThemeColor::TextPrimary, this);
            kit::useMonospacedDigits(cell);
            if (c == 1)
                cell->setToolTip(leave::explanation(h));
            if (c == 3)
                leaveviews::colourLeft(cell, h.left());
            if (!employed) {
                // Years outside their employment are drawn faint.
                QPalette palette = cell->palette();
                // Starts from the colour the label's palette has at this point and lowers just its
                // opacity, so this step comes after the one that colours the days left.
                QColor text = palette.color(QPalette::WindowText);
                text.setAlphaF(0.4);
                palette.setColor(QPalette::WindowText, text);
                cell->setPalette(palette);
            }
            m_history->addWidget(cell, r, int(c), Qt::AlignLeading);
        }
        ++r;
    }
}
