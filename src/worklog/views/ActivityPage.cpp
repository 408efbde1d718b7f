/*
 * Shows an organisation's activity as a grid, as threads or as punchcards, and draws the grid of
 * people by columns itself. Store signals, paging and changes of view or scale lead to rebuild(),
 * which asks for a sync, sets the toolbar and then shows a loading or failure state or copies what
 * the figures need into Sources. workOut() turns that copy into content on a worker, and land()
 * hands the content to its view; figures are held per view, so one can land while another is
 * shown. The grid paints its rows from kept pictures, made when a row is exposed or ahead of time
 * by a zero-interval timer, and draws the hovered row directly.
 */
#include "worklog/views/ActivityPage.h"

#include "dates/PeopleDates.h"
#include "dates/PeopleDatesStore.h"
#include "dates/TimelineMarkView.h"
#include "dates/WorkingDays.h"
#include "foundation/AsyncGuard.h"
#include "org/OrgConfigStore.h"
#include "org/OrgSelections.h"
#include "platform/Preferences.h"
#include "shell/TeamChoice.h"
#include "storage/HiddenStore.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/AvatarCache.h"
#include "ui/ChartPalette.h"
#include "ui/Kit.h"
#include "ui/SegmentedPicker.h"
#include "ui/PageScrollArea.h"
#include "ui/Spinner.h"
#include "workload/WorkloadCache.h"
#include "worklog/Standup.h"
#include "worklog/WorkLogLogging.h"
#include "worklog/WorkLogStore.h"

#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QApplication>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// Both choices are saved as their text, not as enum numbers, and read back through fromText() in
// the page's constructor.
const QString activityTabKey = QStringLiteral("activityTab");
const QString scaleKey = QStringLiteral("workLogScale");

// The enum's number is the palette index, so reordering the kinds recolours them. The dots and the
// legend both take their colour here and so agree.
QColor kindColor(WorkLogEvent::Kind kind)
{
    return chart::paletteColor(int(kind));
}

} // namespace

// Sets up the timer that draws rows before they are scrolled into sight. Each firing draws one row
// and starts the timer again while another is due, so input and painting get their turn between
// rows.
WorkLogGridView::WorkLogGridView(QWidget *parent)
    : QWidget(parent)
{
    // Without tracking, Qt sends move events only while a button is held, and hovering a dot would
    // show no card.
    setMouseTracking(true);
    setObjectName(QStringLiteral("workLogGrid"));
    // It fills every pixel it paints, so that a scroll moves what is drawn and asks only for the
    // strip it uncovers.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_drawAhead.setSingleShot(true);
    m_drawAhead.setInterval(0);
    connect(&m_drawAhead, &QTimer::timeout, this, [this] {
        // A negative row means that nothing is due, which is also the answer while the grid is
        // hidden, so the chain of firings ends by itself.
        if (const int r = nextRowAhead(); r >= 0) {
            // Counted apart from the drawings that paintEvent() has to make, which go to
            // m_rowDrawings.
            rowPicture(r, m_rowsDrawnAhead);
            if (nextRowAhead() >= 0)
                m_drawAhead.start();
        }
    });
}

void WorkLogGridView::setAvatars(AvatarCache *avatars)
{
    // A picture that arrives replaces the placeholder of its people's rows alone: the pictures of
    // a large organisation arrive one by one as its rows are first shown.
    m_pictures.attach(this, avatars, [this](const QUrl &url) {
        // The loop goes on after a match, as more than one row may show the same picture.
        for (int r = 0; r < m_rows.size(); ++r) {
            const std::optional<LazyUrl> &picture = m_rows[r].person.avatarUrl;
            if (!picture || picture->toUrl() != url)
                continue;
            // The whole row's picture is dropped though just its name column is repainted: the
            // avatar is part of that picture, and the next paint of the row makes it anew.
            m_rowPictures.remove(r);
            update(0, headerHeight + rowHeight * r, nameWidth, rowHeight);
        }
        // A row out of sight is drawn again ahead, before End or a scroll brings it in.
        if (nextRowAhead() >= 0)
            m_drawAhead.start();
    });
}

void WorkLogGridView::setContent(QList<WorkLogColumn> columns, WorkLogScale scale, QList<Row> rows, QTimeZone zone)
{
    // The page sets its content again whenever its figures are worked out again (a sync that
    // brought nothing new): the same content keeps its drawing.
    if (columns == m_columns && scale == m_scale && rows == m_rows && zone == m_zone)
        return;
    // Moved only after the comparison above, which needs both the old and the new values whole.
    m_columns = std::move(columns);
    m_scale = scale;
    m_rows = std::move(rows);
    m_zone = std::move(zone);
    // The remembered id may belong to a dot that is gone. The pointer's position stays, so the
    // next paint works out its card from the new rows.
    m_hovered.reset();
    forgetPictures();
    // The size hint follows the number of rows and columns, so the scroll area has to be told to
    // ask for it again.
    updateGeometry();
    update();
}

// The height is exact, built from the same parts that paintEvent() lays out; the width is a wish
// of 60 a column. Seven columns and ten rows give nameWidth + 420 by headerHeight + 10 * rowHeight
// + legendHeight. Without columns, room for one is still asked for.
QSize WorkLogGridView::sizeHint() const
{
    return {nameWidth + 60 * int(std::max<qsizetype>(1, m_columns.size())),
            headerHeight + rowHeight * int(m_rows.size()) + legendHeight};
}

// The cells may be squeezed in width, but the full height is required: the rows do not scroll
// inside the grid, the area around it does.
QSize WorkLogGridView::minimumSizeHint() const
{
    return {nameWidth, sizeHint().height()};
}

// Where a cell lies in the widget; painting and hit-testing both go through here, so they agree.
// The columns share the width right of the names evenly and in fractions: with 700 points left and
// seven columns, column 3 starts at nameWidth + 300.
QRectF WorkLogGridView::cellRect(int row, int column) const
{
    const double width = m_columns.isEmpty() ? 0 : double(this->width() - nameWidth) / double(m_columns.size());
    return {nameWidth + width * column, double(headerHeight + rowHeight * row), width, double(rowHeight)};
}

// The row and column under a point, or nothing over the names, the header, the legend or a cell
// that does not exist. Callers index m_rows and cells with the result without checking again.
std::optional<std::pair<int, int>> WorkLogGridView::cellAt(QPointF point) const
{
    // Leaves before the division by a cell's width below, which is zero without columns. It also
    // keeps the offsets from being negative, as truncation would turn -0.5 into row 0.
    if (point.x() < nameWidth || point.y() < headerHeight || m_columns.isEmpty())
        return std::nullopt;
    const int row = int((point.y() - headerHeight) / rowHeight);
    const int column = int((point.x() - nameWidth) / cellRect(0, 0).width());
    // The row's own list is checked besides the columns, as it may be the shorter of the two.
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns.size() || column >= m_rows[row].cells.size())
        return std::nullopt;
    return std::pair(row, column);
}

// The row whose name cell holds the point, or -1. It covers x below nameWidth and cellAt() the
// rest, so a point never belongs to both.
int WorkLogGridView::personAt(QPointF point) const
{
    if (point.x() < 0 || point.x() >= nameWidth || point.y() < headerHeight)
        return -1;
    const int row = int((point.y() - headerHeight) / rowHeight);
    return row < m_rows.size() ? row : -1;
}

// Builds the menu for a person or a dot, filled by the handlers given to the grid. An unset
// handler or one that adds nothing leaves the menu empty, and null is returned so that no empty
// box pops up.
std::unique_ptr<QMenu> WorkLogGridView::menuAt(QPointF point)
{
    auto menu = std::make_unique<QMenu>(this);
    if (const int row = personAt(point); row >= 0 && m_menus.person)
        m_menus.person(*menu, m_rows[row].person);
    else if (const PackedDot *dot = dotAt(point); dot && m_menus.pullRequest)
        m_menus.pullRequest(*menu, dot->event.pullRequest);
    if (menu->isEmpty())
        return nullptr;
    return menu;
}

// Answers tooltips from four sources in turn, the first with any text winning: column label, cut
// mark, legend note, person cell. With no text at all, a tooltip still open from another spot is
// hidden.
bool WorkLogGridView::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        QString text = columnLabelHelp(*this, m_columns, m_scale, m_zone, nameWidth, headerHeight, help->pos());
        if (text.isEmpty())
            text = markHelpAt(help->pos());
        if (text.isEmpty())
            text = m_note.helpAt(help->pos());
        // The row is looked up first, but its help is asked for only when the earlier sources had
        // nothing to say.
        if (const int row = personAt(help->pos()); text.isEmpty() && row >= 0)
            text = personCellHelp(*this, m_rows[row].person, QRectF(0, headerHeight + rowHeight * row, nameWidth, rowHeight));
        if (!text.isEmpty())
            QToolTip::showText(help->globalPos(), text, this);
        else
            QToolTip::hideText();
        // The tooltip is dealt with here even when there was no text, so the base class does not
        // see it.
        return true;
    }
    return QWidget::event(event);
}

QString WorkLogGridView::markHelpAt(QPointF point) const
{
    // A dot keeps its own card; elsewhere in the cell a cut mark reads whole.
    const std::optional<std::pair<int, int>> at = cellAt(point);
    if (!at || dotAt(point))
        return {};
    // value() gives an empty mark when the row's list is shorter than the column asks. The const
    // reference keeps the returned temporary alive until the function ends.
    const std::optional<TimelineMark> &mark = m_rows[at->first].marks.value(at->second);
    return mark ? TimelineMarkView::cutLabelHelp(*mark, cellRect(at->first, at->second).toAlignedRect()) : QString();
}

void WorkLogGridView::contextMenuEvent(QContextMenuEvent *event)
{
    if (std::unique_ptr<QMenu> menu = menuAt(event->pos())) {
        // The hover card would stay drawn beside the menu, half under it, until the pointer moved.
        forgetHover();
        // exec() returns once the menu has closed, and the menu is destroyed after that, at the
        // end of the block.
        menu->exec(event->globalPos());
    }
}

std::optional<WorkLogGridView::HoverCard> WorkLogGridView::hoverCard() const
{
    return hoverCardAt(m_hoverAt);
}

// The card for the dot under a point, worked out afresh from the point alone. That lets
// hoverArea() ask for the card at the pointer's former place as well as at its present one.
std::optional<WorkLogGridView::HoverCard> WorkLogGridView::hoverCardAt(QPointF point) const
{
    const std::optional<std::pair<int, int>> at = cellAt(point);
    const PackedDot *dot = dotAt(point);
    if (!at || !dot)
        return std::nullopt;
    const QRectF cell = cellRect(at->first, at->second);
    const QList<PackedDot> &dots = m_rows[at->first].cells[at->second];
    // The same fit as in painting and hit-testing, so the card judges the dot's height in the cell
    // by where it is really drawn.
    const CellTransform fit = CellTransform::fitting(dots, cell.width(), cell.height());
    const QString text = dot->event.summary();
    const QFontMetricsF metrics(theme::font(TextStyle::Caption));
    // The text is measured wrapped to the card's inner width and held to two lines; painting clips
    // what is longer.
    const double textHeight = std::min(2 * metrics.lineSpacing(),
                                       metrics.boundingRect(QRectF(0, 0, cardWidth - 12, 1000), Qt::TextWordWrap, text).height());
    // Six points of padding above and below, matching the inset the text is painted with.
    const double height = textHeight + 12;
    // The card sits in the half of the cell away from the dot.
    const double middle = fit.centerOf(*dot).y() > cell.height() / 2 ? 22 : cell.height() - 22;
    // In a cell 80 high whose top is at 100, a dot at height 60 lies in the lower half, so the
    // card is centred on 122; a dot at height 20 puts the centre at 158. The card is centred
    // across the cell and may be wider than it.
    return HoverCard{text, QRectF(cell.center().x() - cardWidth / 2, cell.top() + middle - height / 2, cardWidth, height)};
}

// The dot under a point, or null. The pointer leads into m_rows and lasts only until setContent()
// replaces them, so callers use it at once, and the hover is remembered by the event's id instead.
const PackedDot *WorkLogGridView::dotAt(QPointF point) const
{
    const std::optional<std::pair<int, int>> at = cellAt(point);
    if (!at)
        return nullptr;
    const auto [row, column] = *at;
    const QRectF cell = cellRect(row, column);
    const QList<PackedDot> &dots = m_rows[row].cells[column];
    const CellTransform fit = CellTransform::fitting(dots, cell.width(), cell.height());
    // The dots are laid out from their cell's corner, so the point is moved into the same
    // coordinates.
    return fit.dotAt(dots, point - cell.topLeft());
}

QString WorkLogGridView::hoverText() const
{
    const PackedDot *dot = dotAt(m_hoverAt);
    return dot ? dot->event.summary() : QString();
}

// Draws one row at its place in the widget, back to front: person, day-off shade, mark, column
// line, dots, bottom line. `hovered` is null for a kept picture, which must not hold the dimming
// of a passing hover; otherwise it has to come from dotAt(), as it is matched by address.
void WorkLogGridView::paintRow(QPainter &painter, int r, const PackedDot *hovered) const
{
    const QPalette &colors = palette();
    const Row &row = m_rows[r];
    paintPersonCell(painter, *this, m_pictures, row.person, QRectF(0, headerHeight + rowHeight * r, nameWidth, rowHeight));
    for (int c = 0; c < m_columns.size() && c < row.cells.size(); ++c) {
        const QRectF cell = cellRect(r, c);
        // value() reads a missing entry as false, so a row with a shorter list is left unshaded
        // there.
        if (row.dayOff.value(c)) {
            QColor shade = theme::color(ThemeColor::TextQuaternary);
            // Scales the theme colour's own transparency instead of replacing it: an alpha of 0.4
            // becomes 0.14.
            shade.setAlphaF(0.35 * shade.alphaF());
            painter.fillRect(cell, shade);
        }
        // Every mark, a neutral one ("Not started", "Left") as much as a tinted one.
        if (const std::optional<TimelineMark> &mark = row.marks.value(c))
            TimelineMarkView::paint(painter, *mark, cell.toAlignedRect());
        // The lines are a pixel wide on the pixel grid: filled, not stroked (an antialiased
        // stroke cost more than the dots).
        painter.fillRect(QRect(qRound(cell.left()), int(cell.top()), 1, rowHeight), colors.color(QPalette::Midlight));
        const QList<PackedDot> &dots = row.cells[c];
        const CellTransform fit = CellTransform::fitting(dots, cell.width(), cell.height());
        // Comparing addresses finds the one cell that holds the hovered dot, so the dots of other
        // cells in the row keep their full colour.
        const bool anyHovered = hovered && std::any_of(dots.cbegin(), dots.cend(), [&](const PackedDot &d) { return &d == hovered; });
        painter.setPen(Qt::NoPen);
        for (const PackedDot &dot : dots) {
            QColor color = kindColor(dot.event.kind);
            // Within that cell the comparison is by event id, so a dot with the hovered event's id
            // is not dimmed.
            if (anyHovered && dot.event.id != hovered->event.id)
                color.setAlphaF(0.45);
            painter.setBrush(color);
            painter.drawEllipse(cell.topLeft() + fit.centerOf(dot), dot.radius * fit.scale, dot.radius * fit.scale);
        }
    }
    // One point above the next row's start, so the line falls inside this row's band and is part
    // of its picture.
    painter.fillRect(QRect(0, headerHeight + rowHeight * (r + 1) - 1, width(), 1), colors.color(QPalette::Mid));
}

// Tells whether a row's picture can be used as it is. A null one does not count, since
// rowPicture() puts an empty entry into the map before it asks; nor does one made for another
// width or for a screen of another pixel ratio.
bool WorkLogGridView::isRowKept(int r) const
{
    const auto kept = m_rowPictures.constFind(r);
    return kept != m_rowPictures.cend() && !kept->isNull() && kept->deviceIndependentSize() == QSizeF(width(), rowHeight)
           && kept->devicePixelRatio() == devicePixelRatioF();
}

bandsahead::Bands WorkLogGridView::rowBands() const
{
    return {headerHeight, rowHeight, int(m_rows.size()), height()};
}

// The next row worth drawing before it is needed, or -1. While the grid is hidden the answer is
// -1, so the timer does not refill what hideEvent() has just dropped.
int WorkLogGridView::nextRowAhead() const
{
    if (!isVisible())
        return -1;
    return bandsahead::next(rowBands(), visibleRegion().boundingRect(), [this](int r) { return !isRowKept(r); });
}

// Returns the row's picture, drawing it first when none fits. The reference points into
// m_rowPictures, so it has to be used before that map changes. `drawings` is the counter to raise,
// which tells rows drawn during a paint from rows drawn ahead.
const QPixmap &WorkLogGridView::rowPicture(int r, int &drawings)
{
    const qreal ratio = devicePixelRatioF();
    QPixmap &kept = m_rowPictures[r];
    if (!isRowKept(r)) {
        // The pixmap is sized in device pixels: a row 800 wide on a screen of ratio 2 gets 1600.
        // Setting the ratio afterwards lets the painter go on working in the widget's units.
        kept = QPixmap(QSize(width(), rowHeight) * ratio);
        kept.setDevicePixelRatio(ratio);
        // A new pixmap's contents are undefined, and the row does not cover all of its band, so
        // the background goes in first.
        kept.fill(palette().color(backgroundRole()));
        QPainter drawing(&kept);
        drawing.setRenderHint(QPainter::Antialiasing);
        // paintRow() uses widget coordinates. Shifting up by the row's top brings row 3, say, from
        // headerHeight + 3 * rowHeight to the top of its own picture.
        drawing.translate(0, -(headerHeight + rowHeight * r));
        paintRow(drawing, r, nullptr);
        ++drawings;
    }
    return kept;
}

void WorkLogGridView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect exposed = event->rect();
    // Qt does not erase the background of a widget marked as painting opaquely, so whatever shows
    // between and below the rows is filled here.
    painter.fillRect(exposed, palette().color(backgroundRole()));
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &colors = palette();
    if (exposed.top() < headerHeight)
        paintColumnLabels(painter, *this, m_columns, m_scale, m_zone, nameWidth, headerHeight);

    // In its scroll area the grid is as tall as all its people: only the rows in the part being
    // painted are drawn (and only their pictures asked for), each from its kept picture but the
    // one whose dot is hovered.
    const int firstRow = std::max(0, (exposed.top() - headerHeight) / rowHeight);
    // The last exposed row, limited to those there are. If rows were 50 high, an exposed part from
    // 120 to 260 below the header would take in rows 2 to 5.
    const int lastRow = std::min(int(m_rows.size()) - 1, (exposed.bottom() - headerHeight) / rowHeight);
    const PackedDot *hovered = dotAt(m_hoverAt);
    // A dot's row gets the dimming, so that row alone is painted straight to the widget and its
    // kept picture is left as it was.
    const std::optional<std::pair<int, int>> hoveredCell = hovered ? cellAt(m_hoverAt) : std::nullopt;
    const qreal ratio = devicePixelRatioF();
    for (int r = firstRow; r <= lastRow; ++r) {
        if (hoveredCell && hoveredCell->first == r) {
            paintRow(painter, r, hovered);
            ++m_rowDrawings;
            continue;
        }
        const QRect band(0, headerHeight + rowHeight * r, width(), rowHeight);
        // Only the overlap of the row and the exposed part is copied, so uncovering a strip costs
        // no more than that strip.
        const QRect part = band.intersected(exposed);
        const QPixmap &picture = rowPicture(r, m_rowDrawings);
        // The target is in widget units but the source in the pixmap's own pixels, hence the
        // ratio: a part starting 30 into the band is read from pixel 60 at ratio 2.
        painter.drawPixmap(part, picture, QRectF(QPointF(part.topLeft() - band.topLeft()) * ratio, QSizeF(part.size()) * ratio));
    }
    // Only the rows near those in sight stay kept: a screen either side, and the first and last
    // screens; those not drawn yet are drawn while the window is idle.
    QList<std::pair<int, int>> near = bandsahead::near(rowBands(), isVisible() ? visibleRegion().boundingRect() : QRect());
    // The rows just painted count as near as well, so they are not dropped straight away when the
    // visible region does not include them.
    near.append({firstRow, lastRow});
    // Keeps memory in bounds: without this, scrolling through a large organisation would leave a
    // picture behind for each row passed.
    m_rowPictures.removeIf([&near](const auto &entry) { return !bandsahead::within(near, entry.key()); });
    if (nextRowAhead() >= 0)
        m_drawAhead.start();

    // The legend, when it is in the part being painted.
    if (exposed.bottom() >= headerHeight + rowHeight * m_rows.size()) {
        // `x` runs along the legend. Each entry takes 15 from the dot's left edge to its label,
        // the label's width and a gap of 16, so a label 40 wide starting from 16 moves it to 87.
        double x = 16;
        const double y = headerHeight + rowHeight * m_rows.size() + 12;
        painter.setFont(theme::font(TextStyle::Callout));
        const QFontMetricsF metrics(painter.font());
        const double middle = y + metrics.height() / 2;
        for (WorkLogEvent::Kind kind : WorkLogEvent::allKinds) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(kindColor(kind));
            painter.drawEllipse(QRectF(x, middle - 4.5, 9, 9));
            painter.setPen(colors.color(QPalette::WindowText));
            const QString label = WorkLogEvent::kindText(kind);
            painter.drawText(QRectF(x + 15, middle - metrics.height() / 2, metrics.horizontalAdvance(label) + 1, metrics.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, label);
            x += 15 + metrics.horizontalAdvance(label) + 16;
        }
        painter.setPen(colors.color(QPalette::PlaceholderText));
        // The note gets what the entries left of the width. It is kept in a member because event()
        // asks it for help text later, at the place where it was last laid out.
        m_note = LegendNote::fit(QStringLiteral("Commit dots grow with lines changed. Hover a dot for detail, click to open its PR. "
                                                "Right-click for a new tab or window."),
                                 metrics, x, width() - 16, middle);
        m_note.paint(painter);
    }

    // The hover card, over every cell so that it may reach over the neighbours.
    if (const std::optional<HoverCard> card = hoverCard()) {
        // Saved so that the clip set for the text below does not outlast the card.
        painter.save();
        painter.setPen(Qt::NoPen);
        // A soft shadow of radius 3 without offset, then the card.
        for (int ring = 3; ring >= 1; --ring) {
            // Integer division gives alphas of 9, 14 and 28 from the widest ring to the narrowest.
            // The rings lie over one another, so the shadow darkens towards the card.
            painter.setBrush(QColor(0, 0, 0, 28 / ring));
            painter.drawRoundedRect(card->rect.adjusted(-ring, -ring, ring, ring), 6 + ring, 6 + ring);
        }
        QColor material = colors.color(QPalette::Window);
        material.setAlphaF(0.96);
        painter.setBrush(material);
        painter.drawRoundedRect(card->rect, 6, 6);
        painter.setFont(theme::font(TextStyle::Caption));
        painter.setPen(colors.color(QPalette::WindowText));
        const QRectF text = card->rect.adjusted(6, 6, -6, -6);
        // The card's height allows two lines at most; a longer summary is cut here instead of
        // running over the edge.
        painter.setClipRect(text);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, card->text);
        painter.restore();
    }
}

// What has to be repainted when the hover at a point comes or goes: the cell, whose dots are
// dimmed, joined with the card, which may reach beyond it. Without a dot there it is empty, and
// updating an empty rectangle does nothing.
QRect WorkLogGridView::hoverArea(QPointF point) const
{
    const std::optional<std::pair<int, int>> at = cellAt(point);
    const std::optional<HoverCard> card = hoverCardAt(point);
    if (!at || !card)
        return {};
    QRectF area = cellRect(at->first, at->second);
    // The card's shadow reaches three points beyond it.
    area |= card->rect.adjusted(-4, -4, 4, 4);
    // Rounded outwards, so that pixels touched only in part are repainted too.
    return area.toAlignedRect();
}

// Repaints only when the pointer passes to another dot, or on or off one. The card is placed by
// the dot and not by the pointer, so moving within a dot changes nothing that is drawn.
void WorkLogGridView::mouseMoveEvent(QMouseEvent *event)
{
    // Kept before it is overwritten: the old card's area can be worked out only from the old
    // position.
    const QPointF before = m_hoverAt;
    m_hoverAt = event->position();
    const PackedDot *dot = dotAt(m_hoverAt);
    const std::optional<QString> id = dot ? std::optional(dot->event.id) : std::nullopt;
    if (id != m_hovered) {
        m_hovered = id;
        // Only the cells the old and the new dot dim, and their cards.
        update(hoverArea(before));
        update(hoverArea(m_hoverAt));
    }
}

void WorkLogGridView::mousePressEvent(QMouseEvent *event)
{
    // Other buttons open nothing here; the context menu arrives as an event of its own.
    if (event->button() != Qt::LeftButton)
        return;
    if (const PackedDot *dot = dotAt(event->position()); dot && m_open)
        m_open(dot->event.pullRequest);
}

void WorkLogGridView::leaveEvent(QEvent *)
{
    forgetHover();
}

// Ends the hover as if the pointer had left, for a real leave and before a context menu opens.
void WorkLogGridView::forgetHover()
{
    // Taken before the position is reset, as afterwards no card is found and the old one would
    // stay on the screen.
    const QRect left = hoverArea(m_hoverAt);
    // A point left of and above the cells, where cellAt() and so dotAt() find nothing.
    m_hoverAt = QPointF(-1, -1);
    if (m_hovered) {
        m_hovered.reset();
        update(left);
    }
}

void WorkLogGridView::resizeEvent(QResizeEvent *event)
{
    // The cells follow the width; a change of height only shows more or less of the rows.
    if (event->size().width() != event->oldSize().width())
        forgetPictures();
    QWidget::resizeEvent(event);
}

void WorkLogGridView::changeEvent(QEvent *event)
{
    // The colours and fonts are read as the rows are drawn.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange
        || event->type() == QEvent::StyleChange)
        forgetPictures();
    QWidget::changeEvent(event);
}

void WorkLogGridView::hideEvent(QHideEvent *event)
{
    // A hidden page keeps no pictures of its rows.
    forgetPictures();
    QWidget::hideEvent(event);
}

// Builds the toolbar and the four pages of the stack, connects the stores, then makes the first
// figures. The order in which pages join the stack is what stackIndex() relies on: state, grid,
// threads, punchcards.
ActivityPage::ActivityPage(WorkLogPages::Stores stores, PageEnvironment environment, QWidget *parent)
    : QWidget(parent)
    , m_stores(stores)
    , m_environment(std::move(environment))
    , m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
    setObjectName(QStringLiteral("activityPage"));
    // A missing or unknown saved text falls back to the work log, as the scale below falls back to
    // days.
    m_view = activityview::fromText(m_stores.preferences.get<QString>(activityTabKey)).value_or(ActivityView::WorkLog);
    m_chosen = worklogscale::fromText(m_stores.preferences.get<QString>(scaleKey)).value_or(WorkLogScale::Days);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 14, 8, 28);
    m_layout = layout;
    auto *toolbar = new QHBoxLayout;
    layout->addLayout(toolbar);
    // The view and the scale are segmented pickers: joined segments, named for assistive tools.
    m_views = new SegmentedPicker(QStringLiteral("View"), this);
    m_views->setObjectName(QStringLiteral("activityViewPicker"));
    QStringList viewTexts;
    for (ActivityView view : activityview::all)
        viewTexts.append(activityview::text(view));
    m_views->setLabels(viewTexts);
    // The labels follow activityview::all while the index is the enum's number, here and in the
    // handler below, so the enum has to keep the order of that list.
    m_views->setCurrentIndex(int(m_view));
    toolbar->addWidget(m_views);
    connect(m_views, &SegmentedPicker::chosen, this, [this](int index) { setView(ActivityView(index)); });
    toolbar->addStretch();
    m_working = kit::label(QStringLiteral("Working out\u2026"), TextStyle::Caption, ThemeColor::TextSecondary, this);
    m_working->setObjectName(QStringLiteral("activityWorking"));
    m_working->hide();
    toolbar->addWidget(m_working);
    m_syncing = new Spinner(16, this);
    toolbar->addWidget(m_syncing);
    m_range = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, this);
    m_range->setObjectName(QStringLiteral("rangeTitle"));
    // The dates change in place as the user pages: digits of one width keep the buttons still.
    kit::useMonospacedDigits(m_range);
    toolbar->addWidget(m_range);
    m_scaleBar = new QWidget(this);
    m_scaleBar->setObjectName(QStringLiteral("activityScalePicker"));
    m_scaleBar->setToolTip(QStringLiteral("What each column covers"));
    m_scaleBar->setAccessibleName(QStringLiteral("Scale"));
    new QHBoxLayout(m_scaleBar);
    m_scaleBar->layout()->setContentsMargins(0, 0, 0, 0);
    m_scaleBar->layout()->setSpacing(0);
    m_scales = new QButtonGroup(this);
    // idClicked answers clicks and not setChecked(), so rebuildScales() can mark the current scale
    // without coming back here.
    connect(m_scales, &QButtonGroup::idClicked, this, [this](int id) { setChosenScale(WorkLogScale(id)); });
    toolbar->addWidget(m_scaleBar);
    m_earlier = new QPushButton(Symbols::icon(u"chevron.left"), QStringLiteral("Earlier"), this);
    m_earlier->setToolTip(QStringLiteral("Earlier"));
    m_today = new QPushButton(QStringLiteral("Today"), this);
    m_later = new QPushButton(Symbols::icon(u"chevron.right"), QStringLiteral("Later"), this);
    m_later->setToolTip(QStringLiteral("Later"));
    for (QPushButton *button : {m_earlier, m_today, m_later})
        toolbar->addWidget(button);
    connect(m_earlier, &QPushButton::clicked, this, &ActivityPage::goEarlier);
    connect(m_today, &QPushButton::clicked, this, &ActivityPage::goToday);
    connect(m_later, &QPushButton::clicked, this, &ActivityPage::goLater);

    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack, 1);
    auto *stateBox = new QWidget(m_stack);
    auto *stateLayout = new QVBoxLayout(stateBox);
    m_stateSymbol = new QLabel(stateBox);
    m_stateSymbol->setObjectName(QStringLiteral("activityStateSymbol"));
    m_stateSymbol->setPixmap(Symbols::icon(u"exclamationmark.triangle").pixmap(40, 40));
    m_stateSymbol->setAlignment(Qt::AlignCenter);
    m_loading = new Spinner(16, stateBox);
    m_state = new QLabel(stateBox);
    m_state->setObjectName(QStringLiteral("activityState"));
    m_state->setAlignment(Qt::AlignCenter);
    m_state->setWordWrap(true);
    m_state->setMinimumHeight(160);
    // The failure's own sentence, under the title and quieter than it, as an unavailable
    // content's description.
    m_stateDetail = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, stateBox);
    m_stateDetail->setObjectName(QStringLiteral("activityStateDetail"));
    m_stateDetail->setAlignment(Qt::AlignCenter);
    m_stateDetail->setWordWrap(true);
    // The sentence is shown letter for letter; a QLabel would otherwise take text that looks like
    // markup as rich text.
    m_stateDetail->setTextFormat(Qt::PlainText);
    m_stateDetail->setVisible(false);
    m_retry = new QPushButton(QStringLiteral("Try Again"), stateBox);
    stateLayout->addStretch();
    stateLayout->addWidget(m_stateSymbol);
    stateLayout->addWidget(m_loading, 0, Qt::AlignHCenter);
    stateLayout->addWidget(m_state);
    stateLayout->addWidget(m_stateDetail);
    stateLayout->addWidget(m_retry, 0, Qt::AlignHCenter);
    stateLayout->addStretch();
    connect(m_retry, &QPushButton::clicked, this, [this] {
        // Goes to the store directly, because startSync() does not ask twice for the same columns.
        // Without a start date the store covers its default 28 days.
        async::detach(m_stores.workLog.sync(m_environment.org, std::nullopt, true), lcWorkLog(),
                      QStringLiteral("retrying the work log"));
    });
    // Index 0 of the stack, which rebuild() shows while there is no history.
    m_stack->addWidget(stateBox);
    auto *scroll = new PageScrollArea(m_stack);
    m_grid = new WorkLogGridView(scroll);
    m_grid->setAvatars(m_stores.avatars);
    const auto openPull = [this](const WorkLogPullRequest &pull) { WorkLogPages::openPullRequest(m_environment, pull); };
    m_grid->setOpen(openPull);
    scroll->setWidget(m_grid);
    m_stack->addWidget(scroll);
    const ActivityMenus menus = WorkLogPages::menus(m_stores, m_environment, this);
    m_grid->setMenus(menus);
    auto *threadsScroll = new PageScrollArea(m_stack);
    m_threads = new ThreadsView(threadsScroll);
    m_threads->setOpen(openPull);
    m_threads->setMenus(menus);
    m_threads->setAvatars(m_stores.avatars);
    threadsScroll->setWidget(m_threads);
    m_stack->addWidget(threadsScroll);
    auto *punchScroll = new PageScrollArea(m_stack);
    m_punchcards = new PunchcardsView(punchScroll);
    m_punchcards->setAvatars(m_stores.avatars);
    m_punchcards->setMenus(menus);
    punchScroll->setWidget(m_punchcards);
    m_stack->addWidget(punchScroll);

    const QString org = m_environment.org;
    // The store serves many organisations, so a signal about another one is passed over.
    connect(&m_stores.workLog, &WorkLogStore::historyChanged, this, [this, org](const QString &changed) {
        if (changed == org)
            rebuild();
    });
    connect(&m_stores.workLog, &WorkLogStore::errorChanged, this, [this, org](const QString &changed) {
        if (changed == org)
            rebuild();
    });
    connect(&m_stores.workLog, &WorkLogStore::syncingChanged, this, [this, org](const QString &changed) {
        if (changed == org)
            rebuild();
    });
    connect(&m_stores.workloads, &WorkloadCache::changed, this, [this, org](const QString &changed) {
        if (changed.isEmpty() || changed == org)
            rebuild();
    });
    connect(&m_stores.hidden, &HiddenStore::keysChanged, this, &ActivityPage::rebuild);
    connect(&m_stores.peopleDates, &PeopleDatesStore::datesChanged, this, [this] {
        // rebuild() compares this number and not the dates themselves. It is raised first, or the
        // inputs would look unchanged and the old figures would stay.
        ++m_datesRevision;
        rebuild();
    });
    connect(&m_stores.holidays, &BankHolidayStore::holidaysChanged, this, [this] {
        ++m_holidaysRevision;
        rebuild();
    });
    // The page may have no team choice; its people are then asked for without a team.
    if (m_environment.team)
        connect(m_environment.team, &TeamChoice::changed, this, &ActivityPage::rebuild);
    rebuildScales();
    rebuild();
}

// Tells the workers still running to stop early. They share ownership of their flags, so a flag
// outlives the page for as long as its worker reads it.
ActivityPage::~ActivityPage()
{
    for (const Figures &figures : m_figures)
        if (figures.cancelled)
            figures.cancelled->store(true);
}

void ActivityPage::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
    rebuild();
}

void ActivityPage::setZone(QTimeZone zone)
{
    m_zone = std::move(zone);
    rebuild();
}

// The scale really shown, derived from the view and the user's choice. m_chosen itself is left
// alone when the view changes.
WorkLogScale ActivityPage::scale() const
{
    return activityview::scaleInEffect(m_view, m_chosen);
}

QList<WorkLogColumn> ActivityPage::columns() const
{
    return worklog::columns(scale(), m_pagesBack, m_clock(), m_zone);
}

// Switches the view and remembers it. Paging starts over only when the scale in effect changes,
// because m_pagesBack counts pages of that scale: three pages back in days is another time than
// three back in weeks.
void ActivityPage::setView(ActivityView view)
{
    // Read before m_view changes, since scale() depends on it.
    const WorkLogScale before = scale();
    m_view = view;
    m_stores.preferences.setValue(activityTabKey, activityview::text(view));
    m_views->setCurrentIndex(int(view));
    if (scale() != before)
        m_pagesBack = 0;
    rebuildScales();
    rebuild();
}

// Compares the scale in effect before and after, not the choice itself, so a choice that changes
// nothing in the present view keeps the user's page.
void ActivityPage::setChosenScale(WorkLogScale chosen)
{
    const WorkLogScale before = scale();
    m_chosen = chosen;
    m_stores.preferences.setValue(scaleKey, worklogscale::text(chosen));
    if (scale() != before)
        m_pagesBack = 0;
    rebuildScales();
    rebuild();
}

// Pages back if the columns now shown allow it. The limit is checked here as well as in rebuild(),
// which merely greys out the button.
void ActivityPage::goEarlier()
{
    if (!worklog::canGoEarlier(columns(), m_clock(), m_zone))
        return;
    ++m_pagesBack;
    rebuild();
}

void ActivityPage::goLater()
{
    // Zero is the present page, and the count does not go below it.
    if (m_pagesBack == 0)
        return;
    --m_pagesBack;
    rebuild();
}

void ActivityPage::goToday()
{
    m_pagesBack = 0;
    rebuild();
}

// Brings the scale buttons in line with the view, replacing them only when the offered scales or
// their order differ, then checks the one in effect.
void ActivityPage::rebuildScales()
{
    // The buttons stay while the view offers the same scales: a click on one runs this, and the
    // button must outlive its own click and keep the focus it took (with it, the page keys).
    const QList<WorkLogScale> offered = activityview::scales(m_view);
    QList<WorkLogScale> shown;
    for (QAbstractButton *button : m_scales->buttons())
        shown.append(WorkLogScale(m_scales->id(button)));
    if (shown != offered) {
        // Has to be known before the old buttons are hidden, as hiding a button takes its focus
        // away.
        const bool hadFocus = m_scaleBar->isAncestorOf(QApplication::focusWidget());
        for (QAbstractButton *button : m_scales->buttons()) {
            m_scales->removeButton(button);
            button->hide();
            // Deleted later, not now, since this may run inside the button's own click. Leaving
            // the group and being hidden take it out of use until then.
            button->deleteLater();
        }
        for (WorkLogScale option : offered) {
            auto *button = new QPushButton(worklogscale::text(option), m_scaleBar);
            button->setCheckable(true);
            // The id is the enum's number, which the click handler casts back to a scale.
            m_scales->addButton(button, int(option));
            m_scaleBar->layout()->addWidget(button);
        }
        if (QAbstractButton *chosen = m_scales->button(int(scale())); chosen && hadFocus)
            chosen->setFocus(Qt::OtherFocusReason);
    }
    // In an exclusive group, unchecking the checked button has no effect, but checking another
    // releases it, so the loop ends right whichever button comes first.
    for (QAbstractButton *button : m_scales->buttons())
        button->setChecked(m_scales->id(button) == int(scale()));
}

// Asks the store for the columns shown, once for each change of organisation, first column or
// clear count. rebuild() calls this each time it gets that far, and a sync's own signals lead to
// rebuild(); without the key, a failing sync would be started again by its own error.
void ActivityPage::startSync()
{
    const QList<WorkLogColumn> shown = columns();
    // A clear of the work log asks again for what the page shows.
    const QString key = m_environment.org + u' ' + QString::number(shown.isEmpty() ? 0 : shown.first().start.toSecsSinceEpoch())
                        + u' ' + QString::number(m_stores.workLog.clearCount());
    if (key == m_syncKey)
        return;
    // Set before the sync starts, so that a signal sent during the call finds the key in place and
    // does not start a second one.
    m_syncKey = key;
    // Paging back moves this date back, and the store fills in the missing weeks. As the call does
    // not force, a recent history is not fetched again.
    const std::optional<QDateTime> since = shown.isEmpty() ? std::nullopt : std::optional(shown.first().start);
    async::detach(m_stores.workLog.sync(m_environment.org, since, false), lcWorkLog(),
                  QStringLiteral("syncing the work log for the Activity page"));
}

namespace {

//! What a view's figures are worked out from, copied so that a worker can read them while the
//! stores change: the history's copy shares its records.
struct Sources
{
    // Taken on the main thread; the worker reads this copy and not the store's own history, which
    // a sync may replace meanwhile.
    WorkLogHistory history;
    OrgFilters filters;
    QSet<QString> hidden;
    QList<WorkLogColumn> columns;
    WorkLogScale scale = WorkLogScale::Days;
    ActivityView view = ActivityView::WorkLog;
    QList<Person> people;
    // By login, as are the dates below. The grid and the threads read a missing login as a default
    // calendar.
    QHash<QString, WorkingCalendar> calendars;
    QHash<QString, PersonDates> dates;
    // The organisation's week, which the punchcards use for a person without a calendar.
    WorkWeek week;
    QTimeZone zone;
    QDateTime now;
};

//! The figures of the view the sources name; on a worker. Stops early, with what it has, once
//! `cancelled` is set (a newer change wants other figures and these are dropped).
ActivityContent workOut(const Sources &in, const std::atomic_bool &cancelled)
{
    // The content carries its own columns, scale and zone, so what lands matches its figures even
    // if the page has moved on since.
    ActivityContent out{in.view, in.columns, in.scale, in.zone, {}, {}, {}};
    // Pointers to pull requests, so the history in `in` has to outlive them; it does, as the
    // closure that runs this holds it.
    const QList<const WorkLogPullRequest *> visible = worklog::visiblePullRequests(in.history, in.filters, in.hidden);
    // A week column holds working and free days alike, so shading it by its first day would
    // mislead.
    const bool shadesDays = in.scale != WorkLogScale::Weeks;
    if (in.view == ActivityView::Threads) {
        // Without columns the lanes cover the fourteen days up to now.
        const QDateTime from = in.columns.isEmpty() ? in.now.addDays(-14) : in.columns.first().start;
        const QDateTime to = in.columns.isEmpty() ? in.now : in.columns.last().end;
        const ThreadLanes lanes = ThreadLanes::make(worklog::copies(visible), in.people, from, to, in.now);
        for (const ThreadLanes::Lane &lane : lanes.lanes) {
            // Checked once a lane, so a superseded run ends after the person it is on.
            if (cancelled)
                break;
            const WorkingCalendar calendar = in.calendars.value(lane.person.login);
            QList<bool> shaded;
            // One flag for each column, in the columns' order.
            for (const WorkLogColumn &column : in.columns)
                shaded.append(shadesDays && !calendar.isWorkingDay(column.start, in.zone));
            out.lanes.append({lane, threadbands::bands(in.dates.value(lane.person.login), calendar, from, to, in.zone), shaded});
        }
        return out;
    }
    if (in.view == ActivityView::Punchcards) {
        const QDateTime from = in.columns.isEmpty() ? in.now : in.columns.first().start;
        const QDateTime to = in.columns.isEmpty() ? in.now : in.columns.last().end;
        // One day shown: its row, and those its activity reached on each person's clock.
        const std::optional<int> singleDay = in.columns.size() == 1
                                                 ? std::optional(Punchcard::dayIndex(dates::calendarWeekday(
                                                       in.columns.first().start.toTimeZone(in.zone).date())))
                                                 : std::nullopt;
        for (Punchcard &card : Punchcard::build(worklog::copies(visible), in.people, from, to, in.calendars, in.week, in.zone)) {
            if (cancelled)
                break;
            const auto calendar = in.calendars.constFind(card.person.login);
            // Unlike the other views, the punchcards do not fall back to a default calendar but to
            // the organisation's week without any holidays.
            const WorkingCalendar counted = calendar != in.calendars.cend() ? *calendar : WorkingCalendar{in.week, {}, std::nullopt};
            // Worked out before the card is moved into the result, as it reads the card's person
            // and active days.
            const DaysOffSummary daysOff
                = DaysOffSummary::of(in.dates.value(card.person.login), from, to, counted, card.activeDays, in.zone);
            out.cards.append({std::move(card), counted.week, daysOff, singleDay});
        }
        return out;
    }
    const WorkLogGrid grid = WorkLogGrid::make(visible, in.columns, in.scale, in.people, in.zone);
    for (const WorkLogGrid::Row &gridRow : grid.rows) {
        if (cancelled)
            break;
        WorkLogGridView::Row row{gridRow.person, {}, {}, {}};
        const PersonDates dates = in.dates.value(gridRow.person.login);
        const WorkingCalendar calendar = in.calendars.value(gridRow.person.login);
        for (const WorkLogColumn &column : in.columns) {
            const QList<PackedDot> *dots = gridRow.cell(column.start);
            // A column without dots still adds an empty list. Cells, days off and marks thus stay
            // as long as the columns, and the grid finds all three by the column's number.
            row.cells.append(dots ? *dots : QList<PackedDot>());
            row.dayOff.append(shadesDays && !calendar.isWorkingDay(column.start, in.zone));
            row.marks.append(peopledates::timelineMark(dates, column.start, column.end, shadesDays, calendar, in.zone));
        }
        out.rows.append(std::move(row));
    }
    return out;
}

// Has to match the order in which the constructor fills the stack; index 0 is the loading and
// failure page and belongs to no view.
int stackIndex(ActivityView view)
{
    return view == ActivityView::Threads ? 2 : view == ActivityView::Punchcards ? 3 : 1;
}

} // namespace

// Whether the figures of the view now shown answer its latest request. Before the first request
// there is no result, and the answer is no.
bool ActivityPage::isCurrent() const
{
    const Figures &figures = m_figures[size_t(m_view)];
    return figures.result && figures.result->isCurrent();
}

// Brings up the view at once, with its former figures if the new ones are still being worked out;
// the "Working out…" note says which it is.
void ActivityPage::showCurrent()
{
    const Figures &figures = m_figures[size_t(m_view)];
    m_working->setVisible(!figures.result || !figures.result->isCurrent());
    m_stack->setCurrentIndex(stackIndex(m_view));
}

// Hands finished figures to the widget of the view they were made for, which need not be the one
// shown now. That widget then has them ready when the user switches back.
void ActivityPage::land(ActivityView view)
{
    const ActivityContent *content = m_figures[size_t(view)].result->value();
    if (view == ActivityView::Threads)
        m_threads->setContent(content->columns, content->scale, content->lanes, content->zone);
    else if (view == ActivityView::Punchcards)
        m_punchcards->setContent(content->cards);
    else
        m_grid->setContent(content->columns, content->scale, content->rows, content->zone);
    // Arriving while the history is away (a clear) it waits behind the loading state.
    if (view == m_view && m_stores.workLog.history(m_environment.org))
        showCurrent();
    // Told apart from contentChanged, which follows for each of the views.
    if (view == ActivityView::WorkLog)
        Q_EMIT gridChanged();
    Q_EMIT contentChanged();
}

// Makes up for changes that rebuild() put off while the page was hidden. Qt already counts the
// widget as visible during this event, so the call is not put off again.
void ActivityPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_stale)
        rebuild();
}

// The one place where a change takes effect. It may stop at four points: hidden, with the work put
// off; no history, with the state page shown; the same inputs as last time; or a new request to a
// worker. The toolbar is set before the history is looked at, so it is right while loading too.
void ActivityPage::rebuild()
{
    // A hidden page works nothing out for a change (a sync landing behind another page): it
    // catches up when shown. Its first figures are made at once, for a page built before it shows.
    if (!isVisible() && m_figures[size_t(m_view)].asked) {
        m_stale = true;
        return;
    }
    m_stale = false;
    // The punchcards' cards keep further from the edges than the lanes and rows do.
    const int side = m_view == ActivityView::Punchcards ? 20 : 8;
    m_layout->setContentsMargins(side, 14, side, 28);
    const QString &org = m_environment.org;
    const QDateTime now = m_clock();
    const QList<WorkLogColumn> shown = columns();
    // Comes before the history is looked up: a sync first loads the cache file if no history is in
    // memory, so a work log kept on disk can be shown in this same pass.
    startSync();
    m_range->setText(worklog::rangeTitle(shown, m_zone, QLocale()));
    m_syncing->setVisible(m_stores.workLog.isSyncing(org));
    m_earlier->setEnabled(worklog::canGoEarlier(shown, now, m_zone));
    m_today->setEnabled(m_pagesBack > 0);
    m_later->setEnabled(m_pagesBack > 0);

    const WorkLogHistory *history = m_stores.workLog.history(org);
    if (!history) {
        // No history and no error means that the first sync has yet to bring something, so loading
        // is shown instead of a failure.
        const std::optional<QString> error = m_stores.workLog.error(org);
        m_state->setText(error ? QStringLiteral("Couldn't load the work log") : QStringLiteral("Loading recent activity"));
        m_state->setFont(theme::font(error ? TextStyle::Title2 : TextStyle::Body, error ? QFont::DemiBold : QFont::Normal));
        m_state->setMinimumHeight(error ? 0 : 160);
        m_stateDetail->setText(error.value_or(QString()));
        m_stateDetail->setVisible(error.has_value());
        m_retry->setVisible(error.has_value());
        m_stateSymbol->setVisible(error.has_value());
        m_loading->setVisible(!error);
        m_working->setVisible(false);
        m_stack->setCurrentIndex(0);
        return;
    }
    // Absent both without a team choice and when the choice names no team.
    const std::optional<QString> team = m_environment.team ? m_environment.team->id() : std::nullopt;
    const QList<Person> people = WorkLogPages::people(m_stores, org, team);
    const OrgConfig &config = m_stores.configs.config(org);
    // What the figures depend on, gathered for comparison; anything more that workOut() comes to
    // read has to be added, or its change would go unnoticed. The last value ages the threads by
    // the minute: seconds 605 and 659 both give 10, and 660 gives 11. For the other views it is 0,
    // so time alone does not renew them.
    Inputs inputs{m_stores.workLog.revision(org), shown, scale(), m_view, people, m_stores.hidden.keys(), config.excludedRepos,
                  config.focusRepos, m_datesRevision, m_holidaysRevision,
                  m_view == ActivityView::Threads ? now.toSecsSinceEpoch() / 60 : 0};
    // Worked out once per change of what it shows, never for a change that leaves it as it is.
    Figures &figures = m_figures[size_t(m_view)];
    // The same inputs may be done or still on the worker; showCurrent() tells the two apart.
    if (figures.asked == inputs) {
        showCurrent();
        return;
    }
    figures.asked = inputs;
    ++m_computations;
    // The years the columns touch in the page's zone. Columns from 30 December 2024 to 6 January
    // 2025 need the holidays of both.
    const int firstYear = shown.isEmpty() ? now.toTimeZone(m_zone).date().year() : shown.first().start.toTimeZone(m_zone).date().year();
    const int lastYear = std::max(firstYear, shown.isEmpty() ? firstYear : shown.last().end.toTimeZone(m_zone).date().year());
    // Holidays that arrive later raise m_holidaysRevision through their signal, which makes the
    // inputs differ and the figures be worked out again.
    WorkLogPages::loadHolidays(m_stores, org, people, firstYear, lastYear);
    Sources sources{*history, OrgFilters(config), m_stores.hidden.keys(), shown, scale(), m_view, people,
                    WorkLogPages::calendars(m_stores, org, people, firstYear, lastYear), {}, WorkLogPages::orgWeek(m_stores, org),
                    m_zone, now};
    // Looked up here for each person because the store belongs to the main thread's side; the
    // worker sees only these copies.
    for (const Person &person : people)
        sources.dates.insert(person.login, m_stores.peopleDates.personDates(org, person.login));
    // The worker of figures this change supersedes stops; a newer change stops this one.
    if (figures.cancelled)
        figures.cancelled->store(true);
    // A new flag and not the old one reset: the superseded worker still watches the old flag and
    // would carry on if it were cleared.
    figures.cancelled = std::make_shared<std::atomic_bool>(false);
    if (!figures.result)
        figures.result = std::make_unique<async::LatestResult<Inputs, ActivityContent>>(lcWorkLog(),
                                                                                        QStringLiteral("working out the Activity page"));
    // Copied, since the user may have switched views by the time the figures land.
    const ActivityView view = m_view;
    // The closure owns the sources and a share of the flag, so the worker needs nothing of the
    // page while it runs.
    figures.result->request(
        this, std::move(inputs),
        [sources = std::move(sources), cancelled = figures.cancelled] { return workOut(sources, *cancelled); },
        [this, view] { land(view); });
    // Called after the request, so that the note appears if the new figures are not there yet.
    showCurrent();
}
