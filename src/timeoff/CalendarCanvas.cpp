/*
 * Lays out, draws and answers the mouse for a calendar of absences and bank holidays at week,
 * month or year scale. relayout() turns the view's frame into m_hits, a flat list of rectangles
 * with their meaning, and m_spans, which the bars point into by index. Painting, tooltips, clicks
 * and menus read those two lists, so what is drawn and what is hit agree. Painting goes through
 * cached horizontal tiles: paintEvent() copies them, drawTile() fills them through paintContent(),
 * and a zero-delay timer draws ahead. A change of content has to pass through relayout() or
 * redraw(), or old tiles stay on screen.
 */
#include "timeoff/TimeOffCalendarView.h"

#include "timeoff/TimeOffColors.h"
#include "dates/PeopleDatesStore.h"
#include "foundation/Dates.h"
#include "leave/LeaveModel.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/Avatar.h"
#include "ui/AvatarCache.h"
#include "ui/Interaction.h"
#include "ui/Kit.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyleHints>
#include <QToolTip>

#include <cmath>

using namespace timeoffcolors;

namespace {

// Height of the month's row of weekday names and of the title on a year card. relayout() reserves
// it and paintContent() draws into it, so both have to use this one value.
constexpr double kHeader = 22;

// A bank holiday leaves the switch for the last return, which gives it the same colour family as
// the chips of paintChip().
QColor heatColor(DayHeat::Tint tint)
{
    switch (tint) {
    case DayHeat::Tint::Holiday:
        return kindColor(Absence::Kind::Holiday);
    case DayHeat::Tint::Sick:
        return kindColor(Absence::Kind::Sick);
    case DayHeat::Tint::BankHoliday:
        break;
    }
    return bankColor();
}

// Day numbers in digits of one width, so that the columns of a month line up.
QFont digitsFont(TextStyle style, QFont::Weight weight)
{
    return kit::withMonospacedDigits(theme::font(style, weight));
}

// The calendar day depends on the zone: 23:30 UTC on 4 March is already 5 March at UTC+1. Days are
// therefore compared here after going through the view's zone, not as instants.
QDate dayOf(const QDateTime &instant, const QTimeZone &zone)
{
    return dates::localDate(instant, zone);
}

// A day is off when its weekday is missing from the working week or its key is among the holidays.
// With a Monday to Friday week, a Saturday is off without being a holiday, and a Wednesday is off
// only when it is listed as one.
bool isOffDay(const WorkingCalendar &calendar, QDate day)
{
    return !calendar.week.days.contains(bankholidays::weekdayNumber(day)) || calendar.holidays.contains(dates::dayKey(day));
}

// Outlines the bar clockwise from its top left. A square side marks a span that runs on past the
// row, so its two corners reach the edge, while a round side stops 5 short and curves. For a
// rectangle from 0 to 100 with only the left side square, the top edge runs from 0 to 95 and then
// bends down to the right edge.
QPainterPath barShape(const QRectF &rect, bool squareLeft, bool squareRight)
{
    const double r = 5;
    QPainterPath path;
    const double left = rect.left(), right = rect.right(), top = rect.top(), bottom = rect.bottom();
    path.moveTo(left + (squareLeft ? 0 : r), top);
    path.lineTo(right - (squareRight ? 0 : r), top);
    if (squareRight)
        path.lineTo(right, top);
    else
        path.quadTo(right, top, right, top + r);
    path.lineTo(right, bottom - (squareRight ? 0 : r));
    if (squareRight)
        path.lineTo(right, bottom);
    else
        path.quadTo(right, bottom, right - r, bottom);
    path.lineTo(left + (squareLeft ? 0 : r), bottom);
    if (squareLeft)
        path.lineTo(left, bottom);
    else
        path.quadTo(left, bottom, left, bottom - r);
    path.lineTo(left, top + (squareLeft ? 0 : r));
    if (!squareLeft)
        path.quadTo(left, top, left + r, top);
    path.closeSubpath();
    return path;
}

// Draws one absence, centred vertically in its slot. The fill tells three cases apart, tested in
// this order: a half day, an absence with an approval set, and anything else. A half day that also
// has an approval is therefore drawn as a half day, without the dashes.
void paintBar(QPainter &painter, const TimeOffSpan &span, const QRectF &slot, const QTimeZone &zone,
              const std::optional<QImage> &avatar)
{
    const QFontMetricsF metrics(theme::font(TextStyle::Caption));
    // A picture needs 20 points and text alone its line height plus 4, but the bar never grows
    // taller than its slot. In a slot 24 high with a picture, the bar is 20 high with 2 left above
    // and below.
    const double height = std::min(slot.height(), avatar ? 20.0 : metrics.height() + 4);
    const QRectF rect(slot.left(), slot.center().y() - height / 2, slot.width(), height);
    const QPainterPath shape = barShape(rect, span.continuesBefore, span.continuesAfter);
    const QColor color = kindColor(span.absence.kind);
    // The half counts only when the absence covers a single day in this zone; over several days
    // the bar is filled like a full absence.
    const bool halfDay = peopledates::isOneDay(span.absence, zone) && span.absence.half;
    // The state is saved for the clip as well as the pen and font: the half-day branch replaces
    // the caller's clip and then switches clipping off. restore() brings back the tile's clip, and
    // the month's rounded one, for the next hit.
    painter.save();
    if (halfDay) {
        painter.fillPath(shape, withAlpha(color, 0.10));
        // The stronger half is a plain rectangle, so the clip is what keeps it within the bar's
        // rounded corners. Clipping ends before the outline is drawn, or the outer half of its pen
        // would be cut away.
        painter.setClipPath(shape);
        const bool morning = *span.absence.half == Absence::HalfDay::Morning;
        painter.fillRect(QRectF(morning ? rect.left() : rect.center().x(), rect.top(), rect.width() / 2, rect.height()),
                         withAlpha(color, 0.4));
        painter.setClipping(false);
        painter.setPen(QPen(withAlpha(color, 0.6), 1));
        painter.drawPath(shape);
    } else if (span.absence.approval) {
        painter.fillPath(shape, withAlpha(color, 0.12));
        QPen dashed(withAlpha(color, 0.7), 1);
        dashed.setDashPattern({3, 2});
        painter.setPen(dashed);
        painter.drawPath(shape);
    } else {
        painter.fillPath(shape, withAlpha(color, 0.35));
    }
    painter.setPen(theme::color(ThemeColor::TextPrimary));
    painter.setFont(theme::font(TextStyle::Caption));
    QRectF text = rect.adjusted(5, 0, -5, 0);
    QString label = teamcalendar::barText(span.absence, zone);
    // The test is for a picture being wanted, not for one having loaded. While it loads, an empty
    // image is passed and the text still starts 24 further in, so the label doesn't jump when the
    // picture arrives.
    if (avatar) {
        Avatar::paintPicture(painter, QRectF(text.left(), rect.center().y() - 10, 20, 20), *avatar,
                             painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
        text.setLeft(text.left() + 24);
    } else if (!leave::displayName(span.person).isEmpty()) {
        // Without pictures the bar names whose it is.
        label = leave::displayName(span.person) + QStringLiteral(" \u00B7 ") + label;
    }
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                     metrics.elidedText(label, Qt::ElideRight, text.width()));
    painter.restore();
}

// Draws a bank holiday in the geometry of a bar without a picture, so chips and bars line up. The
// pen and font are left changed, which is why each kind of hit in paintContent() sets its own
// before it writes text.
void paintChip(QPainter &painter, const QString &text, const QRectF &slot)
{
    const QFontMetricsF metrics(theme::font(TextStyle::Caption));
    const double height = std::min(slot.height(), metrics.height() + 4);
    const QRectF rect(slot.left(), slot.center().y() - height / 2, slot.width(), height);
    QPainterPath shape;
    shape.addRoundedRect(rect, 5, 5);
    painter.fillPath(shape, withAlpha(bankColor(), 0.35));
    painter.setPen(theme::color(ThemeColor::TextPrimary));
    painter.setFont(theme::font(TextStyle::Caption));
    QRectF inner = rect.adjusted(5, 0, -5, 0);
    // The filled flag at the second caption size, then the name.
    const int side = int(std::lround(QFontMetricsF(theme::font(TextStyle::Caption2)).ascent()));
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap flag = Symbols::pixmap(u"flag.fill", theme::color(ThemeColor::TextPrimary), QSize(side, side), ratio);
    // In a slot too narrow for the flag, the flag is left out and the text gets the full width.
    // Otherwise the text starts the flag's side plus 4 further in: a side of 9 moves it by 13.
    if (inner.width() > side) {
        painter.drawPixmap(QPointF(inner.left(), inner.center().y() - side / 2.0), flag);
        inner.setLeft(inner.left() + side + 4);
    }
    painter.drawText(inner, Qt::AlignVCenter | Qt::AlignLeft, metrics.elidedText(text, Qt::ElideRight, inner.width()));
}

} // namespace

// --- Canvas --------------------------------------------------------------------------------------

CalendarCanvas::CalendarCanvas(TimeOffCalendarView &view, QWidget *parent)
    : QWidget(parent)
    , m_view(view)
{
    setObjectName(QStringLiteral("timeOffCanvas"));
    setMouseTracking(true);
    // Clicking a day takes the focus, so Escape reaches the calendar and clears the pick.
    setFocusPolicy(Qt::ClickFocus);
    m_clickTimer.setSingleShot(true);
    if (AvatarCache *avatars = view.avatars())
        connect(avatars, &AvatarCache::loaded, this, &CalendarCanvas::pictureArrived);
    // std::exchange empties m_pendingClick before the click runs, so one press acts once, and
    // whatever the click sets off finds no click pending.
    connect(&m_clickTimer, &QTimer::timeout, this, [this] {
        if (auto click = std::exchange(m_pendingClick, {}))
            click();
    });
    // The tiles a scroll or End will want are drawn before it, one a turn while the window is
    // idle: drawn in the scroll's own turn, a tile of two hundred people's bars took the frame.
    m_drawAhead.setSingleShot(true);
    m_drawAhead.setInterval(0);
    connect(&m_drawAhead, &QTimer::timeout, this, [this] {
        // The day, width or pixel ratio may have changed since the timer was started, so outdated
        // tiles go before the next band is chosen. drawTile() also takes its ratio from what this
        // call stores.
        keepTilesValid();
        // One band is drawn per timeout and the timer is started again while more are wanted, so
        // input and paint events get their turn between two tiles.
        if (const int band = nextTileAhead(); band >= 0) {
            // A stale tile is in sight or near it: its picture shows as it is drawn again.
            const bool again = m_tiles.contains(band);
            drawTile(band);
            if (again)
                update(QRect(0, band * tileHeight, width(), tileHeight));
            if (nextTileAhead() >= 0)
                m_drawAhead.start();
        }
    });
}

// The height is the one relayout() last worked out, which lets a surrounding scroll area know the
// full length of the content.
QSize CalendarCanvas::sizeHint() const
{
    return QSize(700, m_height);
}

void CalendarCanvas::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// Rebuilds every hit and span from the current frame. The order of appending matters: painting
// follows the list, so a day has to come before the chips and bars that lie on it. The rebuild
// also replaces what pointers from hitAt() and the span indexes refer to, so these hold only until
// the next layout.
void CalendarCanvas::relayout()
{
    const CalendarFrame &frame = m_view.frame();
    const QTimeZone zone = m_view.zone();
    m_hits.clear();
    m_spans.clear();
    const double width = std::max(280, this->width());
    double y = 0;
    const auto holidaysOf = [&frame](QDate day) { return frame.entries.holidays.value(dates::dayKey(day)); };
    switch (frame.scale) {
    case CalendarScale::Month: {
        const double w = width / 7;
        y = kHeader;
        const QDate month = dayOf(m_view.anchor(), zone);
        for (const auto &[weekStart, spans] : frame.weeks) {
            const QDate first = dayOf(weekStart, zone);
            int holidayLines = 0;
            // The busiest day sets the number of chip lines for the whole week, because a bar may
            // cross several days and has to pass below the chips of each.
            for (int i = 0; i < 7; ++i)
                holidayLines = std::max(holidayLines, int(holidaysOf(first.addDays(i)).size()));
            const int height = calendarlayout::weekRowHeight(holidayLines, spans.lanes);
            for (int i = 0; i < 7; ++i) {
                const QDate d = first.addDays(i);
                Hit hit;
                hit.kind = Hit::Kind::Day;
                hit.rect = QRectF(i * w, y, w, height);
                hit.day = dates::startOfDay(d, zone);
                hit.inMonth = d.month() == month.month() && d.year() == month.year();
                m_hits.append(hit);
                const QList<TimeOffHoliday> holidays = holidaysOf(d);
                for (qsizetype j = 0; j < holidays.size(); ++j) {
                    Hit chip;
                    chip.kind = Hit::Kind::Chip;
                    chip.rect = calendarlayout::slot(i, i, int(j), w, 0, y + calendarlayout::monthFirstLine);
                    chip.day = hit.day;
                    chip.holiday = holidays[j];
                    m_hits.append(chip);
                }
            }
            for (const TimeOffSpan &span : spans.spans) {
                Hit bar;
                bar.kind = Hit::Kind::Bar;
                bar.rect = calendarlayout::slot(span.first, span.last, holidayLines + span.lane, w, 0,
                                                y + calendarlayout::monthFirstLine);
                // The index is taken before the append, so it is the place the span is about to
                // get: with 3 spans stored, the bar keeps 3.
                bar.span = m_spans.size();
                bar.person = span.person;
                m_spans.append(span);
                m_hits.append(bar);
            }
            y += height;
        }
        break;
    }
    case CalendarScale::Year: {
        // Cards are at least 230 wide with gaps of 20, hence a step of 250; the 20 added to the
        // width makes up for the last card having no gap after it. A width of 1000 gives int(1020
        // / 250) = 4 columns of (1000 - 60) / 4 = 235. paintContent() repeats this sum for the
        // titles, so the two have to change together.
        const int columns = std::max(1, int((width + 20) / 250));
        const double cardWidth = (width - 20.0 * (columns - 1)) / columns;
        const double cell = cardWidth / 7;
        const int year = dayOf(frame.range.first, zone).year();
        double rowTop = 0;
        double rowHeight = 0;
        for (int m = 0; m < 12; ++m) {
            const int col = m % columns;
            // A new row of cards starts below the tallest card of the row before. With 4 columns,
            // m = 4 is the first to wrap; if the tallest card above had 6 weeks, its height was 22
            // + 16 + 6 * 26 = 194 and the new row starts 214 further down.
            if (col == 0 && m > 0) {
                rowTop += rowHeight + 20;
                rowHeight = 0;
            }
            const double left = col * (cardWidth + 20);
            const teamcalendar::MonthGrid grid = teamcalendar::monthGrid(dates::startOfDay(QDate(year, m + 1, 1), zone), zone);
            // Above a card's cells lie its title, kHeader high, and a line of weekday initials, 16
            // high.
            const double top = rowTop + kHeader + 16;
            const QDate gridFirst = dayOf(grid.start, zone);
            for (int index = 0; index < grid.weeks * 7; ++index) {
                const QDate d = gridFirst.addDays(index);
                Hit hit;
                hit.kind = Hit::Kind::Day;
                // Cells step by 26 but are 24 high, and are 2 narrower than their column, which
                // leaves the gaps. Index 9 falls in column 2 of the second row, at left + 2 * cell
                // and top + 26.
                hit.rect = QRectF(left + (index % 7) * cell, top + (index / 7) * 26, cell - 2, 24);
                hit.day = dates::startOfDay(d, zone);
                hit.inMonth = d.month() == m + 1;
                // At this scale the login holds a card number from 0 to 11, not a person. Code
                // that takes a login for a person's has to check for the week scale first, as
                // singleClick() and helpAt() do.
                hit.login = QString::number(m); // the card the cell belongs to
                m_hits.append(hit);
            }
            rowHeight = std::max(rowHeight, kHeader + 16 + grid.weeks * 26.0);
        }
        y = rowTop + rowHeight;
        break;
    }
    case CalendarScale::Week: {
        const double name = calendarlayout::nameColumn;
        const double w = (width - name) / 7;
        const QDate first = dayOf(frame.range.first, zone);
        y = 40;
        int holidayLines = 0;
        for (int i = 0; i < 7; ++i)
            holidayLines = std::max(holidayLines, int(holidaysOf(first.addDays(i)).size()));
        // The row of bank holidays exists only in a week that has any; without them the first
        // person's row starts right under the header, at 40.
        if (holidayLines > 0) {
            Hit label;
            label.kind = Hit::Kind::Name;
            label.rect = QRectF(0, y, name, calendarlayout::holidayRowHeight(holidayLines));
            // The empty login is what marks this row: painting, double clicks and menus test for
            // it to tell the label from a person.
            label.person = Person{QString(), QStringLiteral("Bank holidays"), {}};
            m_hits.append(label);
            for (int i = 0; i < 7; ++i) {
                const QList<TimeOffHoliday> holidays = holidaysOf(first.addDays(i));
                for (qsizetype j = 0; j < holidays.size(); ++j) {
                    Hit chip;
                    chip.kind = Hit::Kind::Chip;
                    chip.rect = QRectF(name + i * w + 2, y + 4 + j * calendarlayout::pitch, w - 4, 24);
                    chip.day = dates::startOfDay(first.addDays(i), zone);
                    chip.holiday = holidays[j];
                    m_hits.append(chip);
                }
            }
            y += calendarlayout::holidayRowHeight(holidayLines);
        }
        // Each person gets a name cell, seven day cells and then the bars, which therefore lie
        // over the days. The login on the day cells ties a click, a pick or a tooltip to the
        // person as well as the date.
        for (const auto &[person, spans] : frame.rows) {
            const int height = calendarlayout::personRowHeight(spans.lanes);
            Hit nameHit;
            nameHit.kind = Hit::Kind::Name;
            nameHit.rect = QRectF(0, y, name, height);
            nameHit.person = person;
            nameHit.login = person.login;
            m_hits.append(nameHit);
            for (int i = 0; i < 7; ++i) {
                Hit hit;
                hit.kind = Hit::Kind::Day;
                hit.rect = QRectF(name + i * w, y, w, height);
                hit.day = dates::startOfDay(first.addDays(i), zone);
                hit.login = person.login;
                hit.person = person;
                m_hits.append(hit);
            }
            for (const TimeOffSpan &span : spans.spans) {
                Hit bar;
                bar.kind = Hit::Kind::Bar;
                bar.rect = calendarlayout::slot(span.first, span.last, span.lane, w, name, y + 12);
                bar.span = m_spans.size();
                bar.person = span.person;
                m_spans.append(span);
                m_hits.append(bar);
            }
            y += height;
        }
        break;
    }
    }
    const int height = int(std::ceil(y)) + 2;
    // m_height is stored before the minimum height is set, because that call can resize the widget
    // and so lead back here through resizeEvent(). The nested layout then finds the same height
    // and goes no further round.
    if (height != m_height) {
        m_height = height;
        setMinimumHeight(height);
        updateGeometry();
    }
    // The tiles are dropped even when the height stayed the same, since the hits under them have
    // been rebuilt.
    redraw();
}

// Finds a day's cell, or returns an empty rectangle. In the week, the login has to match, because
// each person has a cell for the same date. In the year, only the cell on the month's own card
// counts: 31 January may also stand, faint, at the head of February's card. In the month, a faint
// day is found only when no login is given.
QRectF CalendarCanvas::dayRect(const QDateTime &day, const std::optional<QString> &login) const
{
    const QTimeZone zone = m_view.zone();
    const QDate d = dayOf(day, zone);
    for (const Hit &hit : m_hits) {
        if (hit.kind != Hit::Kind::Day || dayOf(hit.day, zone) != d)
            continue;
        if (m_view.frame().scale == CalendarScale::Week ? hit.login == login : (hit.inMonth || !login))
            if (m_view.frame().scale != CalendarScale::Year || hit.inMonth)
                return hit.rect;
    }
    return {};
}

QRectF CalendarCanvas::barRect(const QString &spanID) const
{
    for (const Hit &hit : m_hits)
        if (hit.kind == Hit::Kind::Bar && m_spans[hit.span].id() == spanID)
            return hit.rect;
    return {};
}

QRectF CalendarCanvas::chipRect(const QString &dayKey, int line) const
{
    int seen = 0;
    for (const Hit &hit : m_hits)
        if (hit.kind == Hit::Kind::Chip && dates::dayKey(hit.day, m_view.zone()) == dayKey && seen++ == line)
            return hit.rect;
    return {};
}

QList<std::pair<TimeOffSpan, QRectF>> CalendarCanvas::bars() const
{
    QList<std::pair<TimeOffSpan, QRectF>> list;
    for (const Hit &hit : m_hits)
        if (hit.kind == Hit::Kind::Bar)
            list.append({m_spans[hit.span], hit.rect});
    return list;
}

// A day is taken only while nothing else has been found, whereas a bar or chip replaces what came
// before. The day cells that follow a chip in the list therefore can't take the point away from
// it. The pointer leads into m_hits and ends with the next relayout().
const CalendarCanvas::Hit *CalendarCanvas::hitAt(const QPointF &point) const
{
    // Bars and chips lie over the days: the last drawn wins.
    const Hit *found = nullptr;
    for (const Hit &hit : m_hits)
        if (hit.rect.contains(point) && (!found || hit.kind != Hit::Kind::Day))
            found = &hit;
    return found;
}

void CalendarCanvas::redraw()
{
    forgetTiles();
    update();
}

// The waiting lists go with the tiles they speak of. A picture that arrives afterwards finds no
// band to mark, and none is needed: a tile drawn anew asks the cache again.
void CalendarCanvas::forgetTiles()
{
    m_tiles.clear();
    m_stale.clear();
    m_waiting.clear();
}

// Marks the tiles that were drawn without this picture. They stay in m_tiles, so paints go on
// showing them until the timer has drawn them again, and several pictures arriving before that
// cost a band one redraw. A band whose tile has been dropped is passed over, as it will be drawn
// afresh when wanted.
void CalendarCanvas::pictureArrived(const QUrl &url)
{
    const QSet<int> bands = m_waiting.take(url);
    bool any = false;
    for (const int band : bands)
        if (m_tiles.contains(band)) {
            m_stale.insert(band);
            any = true;
        }
    if (any)
        m_drawAhead.start();
}

// Tiles are finished pictures with colours and text in them, so a new palette, style or font would
// not show until they are drawn again.
void CalendarCanvas::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        forgetTiles();
    QWidget::changeEvent(event);
}

// Drops the tiles when something they were drawn for has changed: the screen's pixel ratio, the
// width, or the day, whose mark moves at midnight in the view's zone. Height is not compared
// because a new height comes with a layout, which drops the tiles itself. This has to run before
// drawTile(), which uses the stored ratio.
void CalendarCanvas::keepTilesValid()
{
    const qreal ratio = devicePixelRatioF();
    const QDate today = dayOf(m_view.now(), m_view.zone());
    if (ratio != m_tileRatio || today != m_tileDay || width() != m_tileWidth) {
        forgetTiles();
        m_tileRatio = ratio;
        m_tileDay = today;
        m_tileWidth = width();
    }
}

void CalendarCanvas::drawTile(int band)
{
    const qreal ratio = m_tileRatio;
    const QRect area(0, band * tileHeight, width(), tileHeight);
    // The pixmap is sized in device pixels and then told its ratio, so painting goes on in the
    // widget's own units: at ratio 2, a canvas 700 wide gets a tile of 1400 pixels. The
    // transparent fill lets the widget's background show through.
    QPixmap tile(area.size() * ratio);
    tile.setDevicePixelRatio(ratio);
    tile.fill(Qt::transparent);
    QPainter into(&tile);
    // Moves the band's top to the tile's top, so paintContent() can use the coordinates of the
    // whole canvas. The clip is set after the move and is therefore in canvas coordinates too.
    into.translate(0, -area.top());
    into.setClipRect(area);
    // Takes the band off the lists of pictures it waited for, dropping lists that become empty.
    // This has to come before the painting, in which avatar() puts the band down again for the
    // pictures still missing.
    for (auto waiting = m_waiting.begin(); waiting != m_waiting.end();)
        waiting = waiting->remove(band) && waiting->isEmpty() ? m_waiting.erase(waiting) : std::next(waiting);
    // Tells avatar() which tile is asking. Outside a tile's drawing the value is -1 and nothing is
    // put on a waiting list.
    m_drawingBand = band;
    paintContent(into, area);
    m_drawingBand = -1;
    into.end();
    m_tiles.insert(band, tile);
    m_stale.remove(band);
    ++m_tilesDrawn;
}

// The number of bands is the height divided by tileHeight, rounded up: a height of exactly
// tileHeight makes 1 band, one point more makes 2, and 0 makes none.
bandsahead::Bands CalendarCanvas::bands() const
{
    return {0, tileHeight, height() > 0 ? (height() - 1) / tileHeight + 1 : 0, height()};
}

// Picks the next band that has no tile or a stale one, judged from the part of the canvas in view.
// A negative result means there is nothing to draw, as when the widget is hidden.
int CalendarCanvas::nextTileAhead() const
{
    if (!isVisible())
        return -1;
    return bandsahead::next(bands(), visibleRegion().boundingRect(),
                            [this](int band) { return !m_tiles.contains(band) || m_stale.contains(band); });
}

// Keeps the tiles near the visible part and those under the area just painted. The second group
// matters when the widget paints without being visible, where the visible part counts as empty.
// Stale marks of dropped tiles go too, so that m_stale names only bands that have a tile.
void CalendarCanvas::dropTilesAway(const QRect &exposed)
{
    QList<std::pair<int, int>> kept = bandsahead::near(bands(), isVisible() ? visibleRegion().boundingRect() : QRect());
    kept.append({exposed.top() / tileHeight, exposed.bottom() / tileHeight});
    m_tiles.removeIf([&kept](const auto &tile) { return !bandsahead::within(kept, tile.key()); });
    m_stale.removeIf([this](int band) { return !m_tiles.contains(band); });
}

void CalendarCanvas::paintEvent(QPaintEvent *event)
{
    // Drawn once into tiles, which later paints copy: an animation or a scroll over the calendar
    // repainted its hundreds of bars, days and chips at every frame, and the raster engine hands
    // each tall cell to its thread pool.
    keepTilesValid();
    const QRect exposed = event->rect();
    // QRect::bottom() is the last row inside the rectangle, so an area covering exactly the first
    // tile ends at tileHeight - 1 and gives band 0 alone.
    const int first = std::max(0, exposed.top() / tileHeight);
    const int last = std::max(first, exposed.bottom() / tileHeight);
    QPainter painter(this);
    for (int i = first; i <= last; ++i) {
        // Only a missing tile is drawn within the paint. A stale one is copied as it is and left
        // to the timer, which keeps the paint short while pictures come in.
        if (!m_tiles.contains(i))
            drawTile(i);
        painter.drawPixmap(QPoint(0, i * tileHeight), m_tiles.value(i));
    }
    // The week of two hundred people is far taller than the window: only the tiles near what is
    // in sight are kept. Those were judged by what the paint exposed, so a scroll's strip let go
    // of the tiles in sight above it, and the next paint of the window drew them again.
    dropTilesAway(exposed);
    if (nextTileAhead() >= 0)
        m_drawAhead.start();
}

// Draws the headings and then the hits that touch `area`, in canvas coordinates. The headings are
// drawn for every tile and left to its clip; the hits are tested first. The rectangles come from
// relayout(), but the headings work out their columns here, so changes to the column sums belong
// in both places.
void CalendarCanvas::paintContent(QPainter &painter, const QRect &area)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const CalendarFrame &frame = m_view.frame();
    const QTimeZone zone = m_view.zone();
    const QDate today = dayOf(m_view.now(), zone);
    const DayPick &pick = m_view.pick();
    const QColor separator = theme::color(ThemeColor::Separator);
    const QColor accent = theme::color(ThemeColor::Accent);
    const QLocale locale;
    painter.setFont(theme::font(TextStyle::Caption2, QFont::DemiBold));
    painter.setPen(theme::color(ThemeColor::TextSecondary));
    if (frame.scale == CalendarScale::Month) {
        const double w = width() / 7.0;
        for (int i = 0; i < 7; ++i)
            painter.drawText(QRectF(i * w, 0, w, kHeader - 6), Qt::AlignCenter,
                             locale.dayName(i + 1, QLocale::ShortFormat).toUpper());
    } else if (frame.scale == CalendarScale::Week) {
        const double w = (width() - calendarlayout::nameColumn) / 7.0;
        const QDate first = dayOf(frame.range.first, zone);
        // The day's number and its weekday, centred together on one baseline, 3 points apart.
        const QFont number = digitsFont(TextStyle::Title3, QFont::Medium);
        const QFont weekday = theme::font(TextStyle::Caption2, QFont::DemiBold);
        const QFontMetricsF numberMetrics(number);
        const QFontMetricsF weekdayMetrics(weekday);
        // Centres the number's ascent and descent in a band 32 high that starts at 4, the middle
        // of the 40 points of header. With an ascent of 18 and a descent of 5 the baseline is 4 +
        // 45 / 2 = 26.5, so the text runs from 8.5 to 31.5.
        const double baseline = 4 + (32 + numberMetrics.ascent() - numberMetrics.descent()) / 2;
        for (int i = 0; i < 7; ++i) {
            const QDate d = first.addDays(i);
            const QString day = locale.toString(d.day());
            const QString name = locale.dayName(d.dayOfWeek(), QLocale::ShortFormat).toUpper();
            const double dayWidth = numberMetrics.horizontalAdvance(day);
            // What the number, the gap of 3 and the weekday leave free is split evenly. In a
            // column 100 wide, a number of 20 and a name of 27 leave 50, so the pair starts 25 in.
            const double left = calendarlayout::nameColumn + i * w
                + (w - dayWidth - 3 - weekdayMetrics.horizontalAdvance(name)) / 2;
            painter.setFont(number);
            painter.setPen(theme::color(ThemeColor::TextPrimary));
            painter.drawText(QPointF(left, baseline), day);
            painter.setFont(weekday);
            painter.setPen(theme::color(ThemeColor::TextSecondary));
            painter.drawText(QPointF(left + dayWidth + 3, baseline), name);
        }
        painter.setPen(QPen(separator, 0.5));
        // Half the pen's width above 40, so the line fills 39.5 to 40 and doesn't run under the
        // first row.
        painter.drawLine(QPointF(0, 40 - 0.25), QPointF(width(), 40 - 0.25));
    } else {
        const int columns = std::max(1, int((std::max(280, width()) + 20) / 250));
        const double cardWidth = (std::max(280, width()) - 20.0 * (columns - 1)) / columns;
        painter.setFont(theme::font(TextStyle::Headline));
        painter.setPen(theme::color(ThemeColor::TextPrimary));
        // Month names over each card's first day cell of the month.
        for (const Hit &hit : m_hits)
            if (hit.kind == Hit::Kind::Day && hit.inMonth && dayOf(hit.day, zone).day() == 1) {
                const int m = dayOf(hit.day, zone).month() - 1;
                const double left = (m % columns) * (cardWidth + 20);
                const double top = hit.rect.top() - 16 - (hit.rect.top() - 16 - kHeader >= 0 ? 0 : 0);
                (void)top;
                double cardTop = 0;
                // The first hit with the same card number is the card's top left cell. Going back
                // over the initials and the title gives the card's top: a cell at 38 means 38 - 16
                // - 22 = 0. The cell of the 1st won't do, as it may lie anywhere in the first
                // week.
                for (const Hit &other : m_hits)
                    if (other.kind == Hit::Kind::Day && other.login == hit.login) {
                        cardTop = other.rect.top() - 16 - kHeader;
                        break;
                    }
                painter.drawText(QRectF(left, cardTop, cardWidth, kHeader), Qt::AlignLeft | Qt::AlignVCenter,
                                 locale.standaloneMonthName(m + 1, QLocale::LongFormat));
                // The initials need their own font and pen; restoring brings back the headline
                // style for the next month's name.
                painter.save();
                painter.setFont(theme::font(TextStyle::Caption2, QFont::DemiBold));
                painter.setPen(theme::color(ThemeColor::TextSecondary));
                for (int i = 0; i < 7; ++i)
                    painter.drawText(QRectF(left + i * cardWidth / 7, cardTop + kHeader, cardWidth / 7, 16),
                                     Qt::AlignCenter, locale.dayName(i + 1, QLocale::ShortFormat).left(1));
                painter.restore();
            }
    }

    // The week of two hundred people is far taller than the window: only what the scroll area
    // shows is painted (a hit's lines and text stay inside its rectangle, give or take a pen).
    const QRectF exposed = QRectF(area).adjusted(-2, -2, 2, 2);
    // The month's cells are cut to the grid's rounded corners.
    QRectF monthGrid;
    if (frame.scale == CalendarScale::Month) {
        // Unites the day cells of the whole month, not just those in this tile, so the rounded
        // corners fall in the same place whichever tile is being drawn.
        for (const Hit &hit : m_hits)
            if (hit.kind == Hit::Kind::Day)
                monthGrid = monthGrid.united(hit.rect);
        if (!monthGrid.isEmpty()) {
            // This save is matched by the restore() after the loop, which tests the same
            // rectangle. Both conditions have to stay alike or the painter's states no longer pair
            // up.
            painter.save();
            QPainterPath rounded;
            rounded.addRoundedRect(monthGrid, 6, 6);
            painter.setClipPath(rounded, Qt::IntersectClip);
        }
    }
    for (const Hit &hit : m_hits) {
        // A name's row line runs the canvas's whole width.
        const bool inSight = hit.kind == Hit::Kind::Name
            ? hit.rect.bottom() >= exposed.top() && hit.rect.top() <= exposed.bottom()
            : hit.rect.intersects(exposed);
        if (!inSight)
            continue;
        const QDate d = dayOf(hit.day, zone);
        switch (hit.kind) {
        case Hit::Kind::Day: {
            if (frame.scale == CalendarScale::Year) {
                const QList<TimeOffEntry> entries = frame.entries.entries(hit.day, zone);
                const QList<TimeOffHoliday> holidays = frame.entries.holidays.value(dates::dayKey(d));
                const DayHeat heat = teamcalendar::dayHeat(
                    entries, holidays.isEmpty() ? std::nullopt : std::optional(teamcalendar::holidaysText(holidays)));
                QPainterPath shape;
                shape.addRoundedRect(hit.rect, 4, 4);
                // Rings of one point run inside the cell's edge, so a ring doesn't grow the cell.
                QPainterPath ring;
                ring.addRoundedRect(hit.rect.adjusted(0.5, 0.5, -0.5, -0.5), 3.5, 3.5);
                if (hit.inMonth && heat.tint) {
                    const QColor fill = withAlpha(heatColor(*heat.tint), heat.opacity);
                    // Half a cell is filled only if every entry that day is for the same half. Two
                    // people off in the morning fill the left half; one in the morning and one in
                    // the afternoon fill the whole cell, and so does a single full day among them.
                    const bool sameHalf = !entries.isEmpty() && entries.first().half
                        && std::all_of(entries.cbegin(), entries.cend(),
                                       [&](const TimeOffEntry &e) { return e.half == entries.first().half; });
                    if (sameHalf) {
                        painter.save();
                        painter.setClipPath(shape);
                        const bool morning = *entries.first().half == Absence::HalfDay::Morning;
                        painter.fillRect(QRectF(morning ? hit.rect.left() : hit.rect.center().x(), hit.rect.top(),
                                                hit.rect.width() / 2, hit.rect.height()),
                                         fill);
                        painter.restore();
                        painter.setPen(QPen(fill, 1));
                        painter.drawPath(ring);
                    } else {
                        painter.fillPath(shape, fill);
                    }
                }
                // Like the pick, today is ringed only on its own month's card.
                if (hit.inMonth && d == today) {
                    painter.setPen(QPen(withAlpha(theme::color(ThemeColor::TextPrimary), 0.6), 1));
                    painter.drawPath(ring);
                }
                // A neighbouring month's faint days can't be picked here, so they don't show the pick.
                if (hit.inMonth && pick.isSelected(hit.day, std::nullopt)) {
                    painter.setPen(QPen(accent, 2));
                    painter.drawRoundedRect(hit.rect.adjusted(1, 1, -1, -1), 4, 4);
                }
                painter.setFont(digitsFont(TextStyle::Caption2, theme::textWeight(TextStyle::Caption2)));
                painter.setPen(theme::color(!hit.inMonth                          ? ThemeColor::TextQuaternary
                                            : isOffDay(frame.orgCalendar, d)      ? ThemeColor::TextSecondary
                                                                                  : ThemeColor::TextPrimary));
                painter.drawText(hit.rect, Qt::AlignCenter, locale.toString(d.day()));
                break;
            }
            // In the week, a person's row follows that person's own calendar, so a holiday of
            // their region shades their row alone. Someone without a calendar gets the
            // organisation's.
            const WorkingCalendar &calendar = frame.scale == CalendarScale::Week && hit.login
                ? frame.calendars.value(*hit.login, frame.orgCalendar)
                : frame.orgCalendar;
            // The pick comes first in this chain, so a picked weekend day shows the accent and not
            // the shade of a day off.
            if (pick.isSelected(hit.day, hit.login))
                painter.fillRect(hit.rect, withAlpha(accent, frame.scale == CalendarScale::Week ? 0.18 : 0.15));
            else if (frame.scale == CalendarScale::Week && isOffDay(calendar, d))
            {
                // The quaternary colour is itself faint: the shade is that colour at 35% of its own
                // opacity, not an opaque-looking grey.
                QColor shade = theme::color(ThemeColor::TextQuaternary);
                shade.setAlphaF(shade.alphaF() * 0.35f);
                painter.fillRect(hit.rect, shade);
            }
            else if (hit.inMonth && isOffDay(calendar, d))
                painter.fillRect(hit.rect, withAlpha(theme::color(ThemeColor::TextSecondary), 0.08));
            painter.setPen(QPen(withAlpha(separator, 0.5), 0.5));
            // Pulled in by half the pen's width, so the line stays within the cell and isn't cut
            // at its outer edge.
            painter.drawRect(hit.rect.adjusted(0.25, 0.25, -0.25, -0.25));
            if (frame.scale == CalendarScale::Month) {
                painter.setFont(digitsFont(TextStyle::Callout, d == today ? QFont::Bold : QFont::Medium));
                painter.setPen(theme::color(d == today     ? ThemeColor::Accent
                                            : hit.inMonth ? ThemeColor::TextPrimary
                                                          : ThemeColor::TextTertiary));
                painter.drawText(hit.rect.adjusted(6, 6, -6, -6), Qt::AlignLeft | Qt::AlignTop, locale.toString(d.day()));
            } else if (hit.login) {
                // A person's day: "Not started", "Left" or a bank holiday of their own region.
                const PersonDates dates = m_view.store().personDates(m_view.org(), *hit.login);
                const std::optional<DayStatus> status = peopledates::dayStatus(dates, hit.day, zone);
                QString mark;
                QColor color = theme::color(ThemeColor::TextSecondary);
                if (status && status->kind == DayStatus::Kind::NotStarted)
                    mark = QStringLiteral("Not started");
                else if (status && status->kind == DayStatus::Kind::Left)
                    mark = QStringLiteral("Left");
                else if (!status && calendar.holidays.contains(dates::dayKey(d))) {
                    mark = calendar.holidays.value(dates::dayKey(d));
                    color = bankColor();
                }
                if (!mark.isEmpty()) {
                    painter.setFont(theme::font(TextStyle::Caption2, QFont::DemiBold));
                    painter.setPen(color);
                    painter.drawText(hit.rect.adjusted(2, 0, -2, 0), Qt::AlignCenter,
                                     QFontMetricsF(painter.font()).elidedText(mark, Qt::ElideRight, hit.rect.width() - 4));
                }
            }
            break;
        }
        case Hit::Kind::Chip:
            paintChip(painter, teamcalendar::chipText(hit.holiday, frame.shownRegions), hit.rect);
            break;
        case Hit::Kind::Bar: {
            // A copy, because the week blanks the person so that the bar doesn't repeat the name.
            // The entry in m_spans has to keep its person for clicks, menus and tooltips.
            TimeOffSpan span = m_spans[hit.span];
            std::optional<QImage> picture;
            if (frame.scale == CalendarScale::Week)
                span.person = Person{QString(), QString(), {}}; // the row names the person already
            else if (m_view.avatars())
                picture = avatar(span.person);
            paintBar(painter, span, hit.rect, zone, picture);
            break;
        }
        case Hit::Kind::Name: {
            QRectF text = hit.rect.adjusted(4, 0, -4, 0);
            // relayout() gives the bank holidays' label an empty login; it gets a flag in place of
            // a picture and a quieter text colour.
            const bool holidaysRow = hit.person.login.isEmpty();
            if (m_view.avatars() && !holidaysRow) {
                Avatar::paintPicture(painter, QRectF(text.left(), hit.rect.center().y() - 11, 22, 22),
                                     avatar(hit.person), devicePixelRatioF());
                text.setLeft(text.left() + 30);
            } else if (holidaysRow) {
                // The outlined flag before the row's label.
                const int side = int(std::lround(QFontMetricsF(theme::font(TextStyle::Body)).ascent()));
                painter.drawPixmap(QPointF(text.left(), hit.rect.center().y() - side / 2.0),
                                   Symbols::pixmap(u"flag", theme::color(ThemeColor::TextSecondary), QSize(side, side),
                                                   devicePixelRatioF()));
                text.setLeft(text.left() + side + 6);
            }
            painter.setFont(theme::font(TextStyle::Body));
            painter.setPen(theme::color(holidaysRow ? ThemeColor::TextSecondary : ThemeColor::TextPrimary));
            painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                             QFontMetricsF(painter.font()).elidedText(leave::displayName(hit.person), Qt::ElideRight,
                                                                      text.width()));
            painter.setPen(QPen(separator, 0.5));
            painter.drawLine(QPointF(0, hit.rect.bottom()), QPointF(width(), hit.rect.bottom()));
            if (holidaysRow) {
                // The days' columns of chips are ruled off along their leading edges.
                const double w = (width() - calendarlayout::nameColumn) / 7.0;
                for (int i = 0; i < 7; ++i) {
                    const double x = calendarlayout::nameColumn + i * w + 0.25;
                    painter.drawLine(QPointF(x, hit.rect.top()), QPointF(x, hit.rect.bottom()));
                }
            }
            break;
        }
        }
    }

    // The month's weeks are outlined together, inside the edge of the grid.
    if (!monthGrid.isEmpty()) {
        // Ends the rounded clip before the outline is drawn, so the clip's edge doesn't cut into
        // the line.
        painter.restore();
        painter.setPen(QPen(separator, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(monthGrid.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
}

// Returns the picture if the cache holds it, and otherwise an empty image while a load is under
// way. The tile being drawn is put on the picture's waiting list even when the load was started by
// another tile, since each has to be drawn again by pictureArrived(). A person without a picture
// address gets an empty image and nothing waits.
QImage CalendarCanvas::avatar(const Person &person) const
{
    AvatarCache *avatars = m_view.avatars();
    if (!avatars || !person.avatarUrl)
        return {};
    const QUrl url(*person.avatarUrl);
    if (const std::optional<QImage> image = avatars->cached(url))
        return *image;
    if (m_drawingBand >= 0)
        m_waiting[url].insert(m_drawingBand);
    if (!avatars->isLoading(url))
        avatars->load(url);
    return {};
}

// Builds the tooltip of whatever lies topmost at the point; an empty text means no tooltip. Days
// need the most work, because what they tell depends on the scale and, in the week, on the person
// whose row it is.
QString CalendarCanvas::helpAt(const QPointF &point) const
{
    const Hit *hit = hitAt(point);
    if (!hit)
        return {};
    const CalendarFrame &frame = m_view.frame();
    const QTimeZone zone = m_view.zone();
    switch (hit->kind) {
    case Hit::Kind::Bar:
        return teamcalendar::barHelp(m_spans[hit->span], zone);
    case Hit::Kind::Chip:
        return QStringLiteral("Bank holiday: ") + hit->holiday.name + u'\n' + hit->holiday.regions.join(QStringLiteral(", "));
    case Hit::Kind::Name:
        return leave::displayName(hit->person);
    case Hit::Kind::Day:
        break;
    }
    if (!hit->inMonth && frame.scale == CalendarScale::Year)
        return {};
    QList<TimeOffEntry> entries = frame.entries.entries(hit->day, zone);
    std::optional<QString> holidayText;
    if (frame.scale == CalendarScale::Week && hit->login) {
        // The frame's entries for a date cover everyone, so a person's cell keeps just their own.
        // The holiday is likewise looked up in that person's calendar and not in the list shown
        // for the whole organisation.
        entries.removeIf([&](const TimeOffEntry &e) { return e.person.login != *hit->login; });
        const WorkingCalendar calendar = frame.calendars.value(*hit->login, frame.orgCalendar);
        if (const auto name = calendar.holidayOn(hit->day, zone))
            holidayText = *name;
    } else {
        const QList<TimeOffHoliday> holidays = frame.entries.holidays.value(dates::dayKey(hit->day, zone));
        if (!holidays.isEmpty())
            holidayText = teamcalendar::holidaysText(holidays);
    }
    return teamcalendar::dayHelp(hit->day, entries, holidayText, zone);
}

bool CalendarCanvas::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString text = helpAt(help->pos());
        // Hiding matters when the pointer moves from a day with a tooltip to a place without one,
        // where the old text would otherwise linger.
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QWidget::event(event);
}

// Runs from the click timer once no double click has followed. Chips and names do nothing on a
// single click; names answer to a double click and to the menu.
void CalendarCanvas::singleClick(const Hit &hit, bool shift)
{
    switch (hit.kind) {
    case Hit::Kind::Bar:
        m_view.editAbsence(m_spans[hit.span].person, m_spans[hit.span].absence);
        break;
    case Hit::Kind::Day:
        // A month card's days of the months around it take no picks.
        if (!hit.inMonth && m_view.frame().scale == CalendarScale::Year)
            return;
        // The login goes along only in the week, where it is a person's. In the year it is a card
        // number, and passing it on would pick the day for a person called "3", say.
        m_view.pickDay(hit.day, m_view.frame().scale == CalendarScale::Week ? hit.login : std::nullopt, shift);
        break;
    case Hit::Kind::Chip:
    case Hit::Kind::Name:
        break;
    }
}

void CalendarCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const Hit *hit = hitAt(event->position());
    if (!hit)
        return;
    // A single click waits out the double-click interval, so that a double click inside a picked
    // run keeps the run; Shift is read from this click.
    const Hit copy = *hit;
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    m_pendingClick = [this, copy, shift] { singleClick(copy, shift); };
    // Waits as long as the platform allows between the two presses of a double click. If the
    // second comes in time, mouseDoubleClickEvent() stops the timer and this click never acts.
    m_clickTimer.start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

void CalendarCanvas::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The first press of the pair has already queued a single click, so it is cancelled before the
    // hit is looked up, even where the double click itself does nothing.
    m_clickTimer.stop();
    m_pendingClick = {};
    const Hit *hit = hitAt(event->position());
    if (!hit)
        return;
    if (hit->kind == Hit::Kind::Name) {
        if (!hit->person.login.isEmpty())
            m_view.showDates(hit->person);
    } else if (hit->kind == Hit::Kind::Day) {
        // On a person's day a double click adds time off for that person; in the month and year it
        // opens the day's week. The scale is tested along with the login because year cells carry
        // one too.
        if (m_view.frame().scale == CalendarScale::Week && hit->login)
            m_view.addTimeOff(hit->day, hit->login);
        else
            m_view.openWeek(hit->day);
    } else if (hit->kind == Hit::Kind::Bar) {
        m_view.editAbsence(m_spans[hit->span].person, m_spans[hit->span].absence);
    }
}

// Builds the menu for what lies at the point, or returns null where there is none: empty ground, a
// chip and the bank holidays' label. The caller owns the menu.
std::unique_ptr<QMenu> CalendarCanvas::menuAt(const QPointF &point)
{
    const Hit *found = hitAt(point);
    if (!found)
        return nullptr;
    const Hit hit = *found;
    auto menu = std::make_unique<QMenu>(this);
    const QTimeZone zone = m_view.zone();
    if (hit.kind == Hit::Kind::Bar) {
        // The actions capture the span itself and not its index, so they don't depend on m_spans
        // staying as it was when the menu opened.
        const TimeOffSpan span = m_spans[hit.span];
        menu->addAction(QStringLiteral("Edit"), this, [this, span] { m_view.editAbsence(span.person, span.absence); });
        if (span.absence.approval)
            menu->addAction(QStringLiteral("Approve"), this,
                            [this, span] { m_view.approveAbsence(span.person, span.absence); });
        kit::addDestructiveAction(menu.get(), QStringLiteral("Remove"), this,
                                  [this, span] { m_view.removeAbsence(span.person, span.absence); });
        menu->addSeparator();
        menu->addAction(QStringLiteral("Dates and Time Off"), this, [this, span] { m_view.showDates(span.person); });
    } else if (hit.kind == Hit::Kind::Name && !hit.person.login.isEmpty()) {
        menu->addAction(QStringLiteral("Dates and Time Off"), this, [this, hit] { m_view.showDates(hit.person); });
    } else if (hit.kind == Hit::Kind::Day && m_view.frame().scale == CalendarScale::Week && hit.login) {
        menu->addAction(kit::buttonText(teamcalendar::personDayMenuTitle(m_view.pick(), hit.day, hit.person, zone)), this,
                        [this, hit] { m_view.addTimeOff(hit.day, hit.login); });
        menu->addAction(QStringLiteral("Dates and Time Off"), this, [this, hit] { m_view.showDates(hit.person); });
    } else if (hit.kind == Hit::Kind::Day) {
        menu->addAction(teamcalendar::dayMenuTitle(m_view.pick(), hit.day, zone), this,
                        [this, hit] { m_view.addTimeOff(hit.day, std::nullopt); });
        if (m_view.pick().range())
            menu->addAction(QStringLiteral("Clear Selection"), this, [this] { m_view.clearSelection(); });
    } else {
        return nullptr;
    }
    return menu;
}

void CalendarCanvas::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu lives for the length of this block: exec() returns when it closes, and the pointer
    // then deletes it.
    if (std::unique_ptr<QMenu> menu = menuAt(event->pos()))
        menu->exec(event->globalPos());
}
