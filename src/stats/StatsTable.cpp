/*
 * Lays out, paints and handles the mouse for a table whose columns and cells come from one content
 * value. Rows have two numberings: content rows, which key the kept cells, and display positions,
 * which m_order maps to content rows. Painting, clipping and hit testing work out places from the
 * same column edges, row tops and bands, so a click lands on what is drawn there. New content or a
 * new sort rebuilds the order and drops the measured row tops before the model is told. A paint on
 * screen may stop part-way, leaving a region that a timer has painted later.
 */
#include "stats/StatsTable.h"

#include "ui/LabelColor.h"

#include "platform/Symbols.h"

#include "metrics/DurationFormat.h"
#include "platform/Theme.h"
#include "ui/Avatar.h"
#include "ui/AvatarCache.h"
#include "ui/ChartPalette.h"
#include "ui/Kit.h"
#include "ui/KeptText.h"
#include "ui/Pill.h"
#include "stats/StatsTableAccessible.h"
#include "ui/RelativeDateText.h"
#include "ui/ScrollBars.h"
#include "ui/SidewaysBar.h"
#include "ui/SparkCharts.h"

#include <QAccessible>
#include <QBackingStore>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEngine>
#include <QScrollBar>
#include <QTextLayout>
#include <QVariantAnimation>
#include <QTimer>
#include <QToolTip>

#include <cmath>

namespace {

using namespace stats;

constexpr double kRowRadius = 6;
constexpr double kBarHeight = 6;
// The least width kept for a duration, so the bars of a column start at one place unless a longer
// text pushes its own bar to the right.
constexpr double kBarTextFrame = 40;
constexpr double kBarGap = 8;
constexpr double kDetailGap = 2;
constexpr double kGaugeFrame = 16;
constexpr double kGaugeStroke = 2;

QColor withAlpha(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// Sets no render hint of its own, so the caller switches antialiasing on first or the round ends
// come out jagged.
void fillCapsule(QPainter &painter, const QRectF &rect, const QColor &color)
{
    QPainterPath path;
    const double radius = rect.height() / 2;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, color);
}

// Leaves its font and pen set on the painter. Code that draws afterwards sets its own, or saves
// and restores around the call.
void drawText(QPainter &painter, const QRectF &rect, const QString &text, const QFont &font, const QColor &color)
{
    painter.setFont(font);
    painter.setPen(color);
    // Cut and shaped once per text and room, not at every paint of the table.
    keptext::draw(painter, rect, Qt::AlignLeft | Qt::AlignVCenter, text);
}

// A chevron pointing up or down, about the size of a small caption's letter.
void drawChevron(QPainter &painter, const QPointF &centre, bool up, const QColor &color)
{
    // Half the width and half the height, so the chevron spans 8 by 5 points about its centre.
    const double w = 4;
    const double h = 2.5;
    QPainterPath path;
    if (up) {
        path.moveTo(centre.x() - w, centre.y() + h);
        path.lineTo(centre.x(), centre.y() - h);
        path.lineTo(centre.x() + w, centre.y() + h);
    } else {
        path.moveTo(centre.x() - w, centre.y() - h);
        path.lineTo(centre.x(), centre.y() + h);
        path.lineTo(centre.x() + w, centre.y() - h);
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

} // namespace

// Keeps no data, only a reference to the table, and reads each count and cell through it when
// asked. The table therefore has to outlive the model and to be up to date before refresh() is
// called.
StatsTableModel::StatsTableModel(const StatsTable &table, QObject *parent)
    : QAbstractTableModel(parent)
    , m_table(table)
{
}

// Qt expects a table model to have no rows under a valid parent; otherwise views would take each
// cell for the root of a tree.
int StatsTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_table.displayedIDs().size());
}

int StatsTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_table.content().columns.size());
}

namespace {

// Text "Fix" with trailing "#12" and detail "Ana" gives "Fix #12", then "Ana" on a second line.
// Bars, waiting counts, charts and field forms give an empty text, so they are read aloud only
// where the cell carries an accessible name.
QString cellText(const StatsCell &cell)
{
    if (const auto *text = std::get_if<TextCell>(&cell.content))
    {
        QString shown = text->trailing.isEmpty() ? text->text : text->text + u' ' + text->trailing;
        return text->detail.isEmpty() ? shown : shown + u'\n' + text->detail;
    }
    if (const auto *number = std::get_if<NumberCell>(&cell.content))
        return number->text;
    // The same choice paintCell() makes: the login stands in for a name that is missing or empty.
    if (const auto *person = std::get_if<PersonCell>(&cell.content))
        return person->person.name && !person->person.name->isEmpty() ? *person->person.name : person->person.login;
    if (const auto *gauge = std::get_if<GaugeCell>(&cell.content))
        return gauge->text();
    return {};
}

} // namespace

// The index's row is a display position, not a content row; cell() maps it through the sort order.
// A row past the end gets a default cell there, so only the column has to be checked before the
// list is indexed.
QVariant StatsTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= m_table.content().columns.size())
        return {};
    const StatsCell cell = m_table.cell(index.row(), m_table.content().columns[index.column()].id);
    switch (role) {
    case Qt::DisplayRole: return cellText(cell);
    case Qt::ToolTipRole: return cell.tooltip.isEmpty() ? QVariant() : QVariant(cell.tooltip);
    case Qt::AccessibleTextRole: return cell.accessibleName.isEmpty() ? cellText(cell) : cell.accessibleName;
    default: return {};
    }
}

QVariant StatsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_table.content().columns.size())
        return {};
    const StatsColumnShape &column = m_table.content().columns[section];
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return column.title;
    if (role == Qt::ToolTipRole)
        return column.help;
    return {};
}

// Nothing happens between the two calls because the table has already changed: the reset only
// tells whoever holds indexes that they are void and that everything must be read again.
void StatsTableModel::refresh()
{
    beginResetModel();
    endResetModel();
}

namespace {

// Rows whose cells are kept: ten screenfuls of a tall window, every row of most tables.
constexpr qsizetype kKeptRows = 300;

// A paint on screen draws rows for this long, then leaves the rest of what is in sight to a later
// turn: the first paint of a table of people (every text shaped, every picture cut round) held
// the window past a frame on a busy machine. The first rows are always drawn.
constexpr qint64 kPaintBudgetNs = 8'000'000;
// Guarantees that every round gets somewhere. Without these rows, a paint that had spent its time
// before the first row would leave everything again, and the timer could go round without end.
constexpr qsizetype kRowsBeforeBudget = 4;
// The rest is drawn after the loop has slept a moment, so input waiting meanwhile goes first.
constexpr int kRestDelayMs = 2;

} // namespace

StatsTable::StatsTable(QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_rowCells(kKeptRows)
    , m_model(new StatsTableModel(*this, this))
{
    setFrameShape(QFrame::NoFrame);
    // fitToWidth() fixes the height to that of all the rows, so there is nothing to scroll up or
    // down inside the table.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setMouseTracking(true);
    // Rows that are neither striped nor chosen paint no background, so what lies behind the table
    // shows through them.
    viewport()->setAutoFillBackground(false);
    m_paintRest = new QTimer(this);
    m_paintRest->setSingleShot(true);
    m_paintRest->setTimerType(Qt::PreciseTimer);
    m_paintRest->setInterval(kRestDelayMs);
    // Kept until a paint covers it: a table hidden meanwhile draws them when next shown.
    connect(m_paintRest, &QTimer::timeout, this, [this] { viewport()->update(m_deferred); });
    kit::flatScrollBars(this);
    // The page scrolls the table up and down: its own sideways bar, under its last row, is
    // stood in for at the bottom of the page while out of sight.
    new SidewaysBar(this);
    statsaccessible::install();
    relayout();
}

// To be called once m_order matches the content and sort, since views and assistive tools may read
// the table again at once. The accessibility event is built only while some assistive tool is
// listening.
void StatsTable::contentChanged()
{
    m_model->refresh();
    if (QAccessible::isActive()) {
        QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::ModelReset);
        QAccessible::updateAccessibility(&event);
    }
}

void StatsTable::setContent(StatsTableContent content)
{
    m_content = std::move(content);
    // Kept cells are keyed by content row, so row 3 of the old content would pass for row 3 of the
    // new. They go before relayout(), which reads cells and keeps them again when it measures rows
    // that grow.
    m_rowCells.clear();
    relayout();
    contentChanged();
}

// Needs no relayout(): the same rows in another order add up to the same height, and the kept
// cells stay good because they are keyed by content row. It does not emit sortChanged(), which is
// left to a click on a heading.
void StatsTable::setSort(std::optional<StatsSort> sort)
{
    if (m_sort == sort)
        return;
    m_sort = std::move(sort);
    m_waitingPictures.clear();
    m_order = displayOrder(m_content, m_sort);
    // Cleared by hand, because rowTop() measures again only when the number of rows or the width
    // differs, and a sort changes neither. Otherwise a row would take the height of the one that
    // stood at its position before.
    m_rowTops.clear();
    contentChanged();
    viewport()->update();
}

// Held as an ID rather than a position, so the mark follows its row through a sort or new content.
// An ID that no row has marks nothing.
void StatsTable::setSelectedID(std::optional<QString> id)
{
    if (m_selectedID == id)
        return;
    m_selectedID = std::move(id);
    viewport()->update();
}

void StatsTable::setAvatars(AvatarCache *avatars)
{
    m_avatars = avatars;
    if (avatars)
        connect(avatars, &AvatarCache::loaded, viewport(), [this](const QUrl &url) {
            // A picture this table never asked for changes nothing in it, so it costs no repaint.
            if (!m_requestedPictures.contains(url))
                return;
            // Only where it was drawn without it: a table of people repainted whole for each of
            // their pictures held the window past a frame at every one that arrived.
            const auto place = m_waitingPictures.constFind(url);
            // Asked for, but with no place noted: a sort or relayout cleared the places and no
            // paint has noted this one since. Where it belongs is then unknown, so the whole
            // viewport is painted.
            if (place == m_waitingPictures.cend()) {
                viewport()->update();
                return;
            }
            // Back from the table's coordinates to the viewport's. A picture awaited at x 200
            // while scrolled by 50 was noted at 250; if the table is scrolled by 80 when it
            // arrives, it is painted at 170.
            QRegion shown = place->translated(-horizontalScrollBar()->value(), 0);
            // A picture of the first column stands still while the rest scrolls: its rows' first
            // cells are drawn again too.
            if (const double edge = frozenEdge(edges()); edge > 0) {
                for (const QRect &waited : *place)
                    shown += QRect(0, waited.top(), int(std::ceil(edge)), waited.height());
            }
            viewport()->update(shown);
            // Last, because the place used above lives in the map and goes with the entry.
            m_waitingPictures.erase(place);
        });
}

void StatsTable::setContextMenu(std::function<void(QMenu &, const QString &)> fill)
{
    m_contextMenu = std::move(fill);
}

QList<QString> StatsTable::displayedIDs() const
{
    QList<QString> ids;
    ids.reserve(m_order.size());
    for (qsizetype row : m_order)
        ids.append(m_content.rowIDs[row]);
    return ids;
}

// Builds a content row's cells on first use and keeps them. The reference holds only until another
// row is asked for, which may push this one out, or until the content changes, so use it before
// calling again.
const QList<StatsCell> &StatsTable::rowCells(qsizetype row) const
{
    if (const QList<StatsCell> *kept = m_rowCells.object(row))
        return *kept;
    auto *cells = new QList<StatsCell>;
    cells->reserve(m_content.columns.size());
    for (qsizetype c = 0; c < m_content.columns.size(); ++c)
        cells->append(m_content.cell(c, row));
    // The cache owns the list from here on and deletes it when it needs the room or is cleared.
    // The caller gets a reference to the kept list, not ownership.
    m_rowCells.insert(row, cells);
    return *m_rowCells.object(row);
}

// Takes a display position, as the model does, while rowCells() wants a content row. An unknown
// column or a position out of range gives a default cell rather than a failure.
StatsCell StatsTable::cell(qsizetype position, const QString &columnID) const
{
    for (qsizetype c = 0; c < m_content.columns.size(); ++c) {
        if (m_content.columns[c].id == columnID && position >= 0 && position < m_order.size())
            return rowCells(m_order[position]).at(c);
    }
    return {};
}

// The chosen row's fill comes first and replaces its stripe, so the two tints never add up.
// Stripes go by display position (1, 3, 5 and so on), so they still alternate after a sort.
std::optional<QColor> StatsTable::rowFill(qsizetype position) const
{
    if (position < 0 || position >= m_order.size())
        return std::nullopt;
    if (m_selectedID && m_content.rowIDs[m_order[position]] == *m_selectedID)
        return withAlpha(theme::color(ThemeColor::Accent), 0.22);
    if (position % 2 == 1)
        return withAlpha(theme::color(ThemeColor::TextQuaternary), 0.35);
    return std::nullopt;
}

namespace {

bool anyGroup(const QList<StatsColumnShape> &columns)
{
    return std::any_of(columns.begin(), columns.end(), [](const StatsColumnShape &column) { return column.group.has_value(); });
}

// Shared by bodyTop() and heightFor(), so that a height reckoned before there is a table starts
// its rows where the table will.
int bodyTopOf(bool groups)
{
    // The divider under the headings takes one point.
    return (groups ? int(kHeadingHeight) : 0) + int(kHeadingHeight) + 1;
}

} // namespace

bool StatsTable::hasGroups() const
{
    return anyGroup(m_content.columns);
}

int StatsTable::groupRowHeight() const
{
    return hasGroups() ? int(kHeadingHeight) : 0;
}

int StatsTable::bodyTop() const
{
    return bodyTopOf(hasGroups());
}

// The top of the position after the last row is the bottom of the last one, hence the height of
// them all. It is rounded up so that a fraction of a point does not cut the last row.
int StatsTable::contentHeight() const
{
    return bodyTop() + int(std::ceil(rowTop(m_order.size())));
}

void StatsTable::setRowsGrow(bool grow)
{
    if (m_rowsGrow == grow)
        return;
    m_rowsGrow = grow;
    relayout();
}

// Wraps the detail to the width and gives at most `most` lines. Both neededHeight() and
// paintCell() come here, so a row is measured with the line breaks it is painted with. An empty
// detail, or a limit below 1, gives no lines.
QStringList StatsTable::detailLines(const QString &detail, double width, int most)
{
    const QFont caption = theme::font(TextStyle::Caption);
    QStringList lines;
    if (detail.isEmpty() || most < 1)
        return lines;
    QTextLayout layout(detail, caption);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1.0, width));
        // With a limit of 3, two lines are taken as wrapped, and the third, reached when the list
        // holds 2, takes all the text from its start to the end. With a limit of 1 that is the
        // whole detail. simplified() turns any line breaks in that rest into spaces, so it stays
        // one line.
        if (int(lines.size()) == most - 1) {
            // The last line allowed takes the rest, cut at its end.
            lines.append(QFontMetricsF(caption).elidedText(detail.mid(line.textStart()).simplified(), Qt::ElideRight, width));
            break;
        }
        lines.append(detail.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

// The cell that needs most decides the row's height. Only texts allowed two or more lines of
// detail, and really filling two, raise it above kRowHeight.
double StatsTable::neededHeight(qsizetype row, const ColumnEdges &e) const
{
    double needed = kRowHeight;
    const QList<StatsCell> &cells = rowCells(row);
    for (qsizetype c = 0; c < cells.size() && c < e.width.size(); ++c) {
        const auto *text = std::get_if<TextCell>(&cells.at(c).content);
        if (!text || text->detail.isEmpty() || text->detailLines < 2)
            continue;
        const qsizetype lines = detailLines(text->detail, e.width[c] - 2 * kCellPadding, text->detailLines).size();
        // One line of detail fits the usual height.
        if (lines < 2)
            continue;
        // With a body line of 17 points, a caption line of 13 and three lines of detail, the row
        // needs 17 + 2 + 39 + 8 = 66 points, unless kRowHeight or another cell asks for more.
        const double upper = QFontMetricsF(theme::font(TextStyle::Body)).height();
        const double lower = QFontMetricsF(theme::font(TextStyle::Caption)).height() * double(lines);
        // Padded 4 above and below, as a row of one detail line is within the usual height.
        needed = std::max(needed, std::ceil(upper + kDetailGap + lower + 8));
    }
    return needed;
}

// Where a row starts below the headings. Rows of one height need only a product; rows that grow
// need the heights of all those above, so the tops are measured once and kept.
double StatsTable::rowTop(qsizetype position) const
{
    if (!m_rowsGrow)
        return kRowHeight * double(position);
    const int width = contentsRect().width();
    // The list has one entry more than there are rows, the last being the total: heights of 40, 66
    // and 40 give tops 0, 40, 106 and 146. The width is compared too, since another width wraps
    // the details differently. An empty table holds the single entry 0.
    if (m_rowTops.size() != m_order.size() + 1 || m_rowTopsWidth != width) {
        const ColumnEdges e = columnEdges(m_content.columns, width);
        m_rowTops.resize(m_order.size() + 1);
        double top = 0;
        for (qsizetype at = 0; at < m_order.size(); ++at) {
            m_rowTops[at] = top;
            top += neededHeight(m_order[at], e);
        }
        m_rowTops[m_order.size()] = top;
        m_rowTopsWidth = width;
    }
    // A position equal to the number of rows is valid and gives the total; rowHeight() relies on
    // it for the last row.
    return m_rowTops.at(std::clamp<qsizetype>(position, 0, m_order.size()));
}

double StatsTable::rowHeight(qsizetype position) const
{
    return rowTop(position + 1) - rowTop(position);
}

// Works out a table's height from its columns alone, without building one. Each row counts as
// kRowHeight, so the answer does not hold for a table whose rows grow. The least width is rounded
// up before the comparison, as in fitToWidth(), so both decide alike whether the sideways bar is
// needed.
int StatsTable::heightFor(const QList<StatsColumnShape> &columns, qsizetype rows, int width)
{
    const bool bar = int(std::ceil(leastTableWidth(columns))) > width;
    return bodyTopOf(anyGroup(columns)) + int(kRowHeight) * int(rows) + (bar ? kit::flatBarExtent : 0);
}

stats::ColumnEdges StatsTable::edges() const
{
    return columnEdges(m_content.columns, viewport()->width());
}

QRect StatsTable::headingRect(const QString &columnID) const
{
    const ColumnEdges e = edges();
    const int offset = horizontalScrollBar()->value();
    for (qsizetype c = 0; c < m_content.columns.size(); ++c) {
        if (m_content.columns[c].id == columnID)
            return QRectF(e.left[c] - shiftOf(c, offset), groupRowHeight(), e.width[c], kHeadingHeight).toRect();
    }
    return {};
}

QRect StatsTable::rowRect(qsizetype position) const
{
    if (position < 0 || position >= m_order.size())
        return {};
    return rowBand(edges(), bodyTop() + rowTop(position), rowHeight(position)).toRect();
}

// How far left of its own place a column is drawn: not at all for the first, which stays in view,
// and by the whole scroll offset for the others.
double StatsTable::shiftOf(qsizetype column, double offset)
{
    return column == 0 ? 0 : offset;
}

// The right edge of the first column while the table is scrolled sideways, otherwise 0. Callers
// take a value above 0 as the sign that other columns may be passing beneath it. A table without
// columns gives 0 as well.
double StatsTable::frozenEdge(const ColumnEdges &e) const
{
    if (horizontalScrollBar()->value() <= 0 || e.left.isEmpty())
        return 0;
    return e.left[0] + e.width[0];
}

// A table 900 points wide and scrolled by 200 has a band from 0 to 700. Starting it at 0 rather
// than -200 keeps the fill's rounded left corners in sight, behind the first column.
QRectF StatsTable::rowBand(const ColumnEdges &e, double top, double height) const
{
    const double offset = horizontalScrollBar()->value();
    // Scrolled sideways, the row starts under the first column, which stays in place.
    if (frozenEdge(e) > 0)
        return {0, top, e.totalWidth - offset, height};
    return {-offset, top, e.totalWidth, height};
}

// The part of a cell that shows. With the first column ending at 180, a cell standing at 220, 100
// wide, lies from 130 to 230 when scrolled by 90, and is clipped to 180 to 230. One wholly beneath
// the first column comes out empty: paintRows() skips it and columnAt() cannot hit it.
QRectF StatsTable::cellClip(const ColumnEdges &e, qsizetype column, double top, double height) const
{
    const QRectF whole(e.left[column] - shiftOf(column, horizontalScrollBar()->value()), top, e.width[column], height);
    const double edge = frozenEdge(e);
    if (column == 0 || edge <= 0)
        return whole;
    // The other columns pass under the first one rather than over it.
    return whole.intersected(QRectF(edge, top, std::max(0.0, whole.right() - edge), height));
}

// One rectangle per run of columns, untitled runs included, so the list matches groupRuns() index
// by index. It is empty when no column has a group.
QList<QRect> StatsTable::groupHeadingRects() const
{
    QList<QRect> rects;
    if (!hasGroups())
        return rects;
    const ColumnEdges e = edges();
    const int offset = horizontalScrollBar()->value();
    for (const GroupRun &run : groupRuns(m_content.columns)) {
        const qsizetype last = run.startIndex + run.count - 1;
        const double left = e.left[run.startIndex];
        const double right = e.left[last] + e.width[last];
        rects.append(QRectF(left - offset, 0, right - left, kHeadingHeight).toRect());
    }
    return rects;
}

QSize StatsTable::sizeHint() const
{
    const int scrollBar = horizontalScrollBar()->isVisible() ? horizontalScrollBar()->sizeHint().height() : 0;
    return {int(std::ceil(naturalTableWidth(m_content.columns))), contentHeight() + scrollBar};
}

// No least width, because the table can scroll sideways in whatever room it gets; the height is
// all or nothing, because it cannot scroll up and down.
QSize StatsTable::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

// Called from painting. The place is noted even when the picture has been asked for already, since
// one person may stand in several rows and all of them are due a repaint. The margin of one point
// takes in the picture's softened edge.
void StatsTable::waitForPicture(const QUrl &url, const QRectF &place) const
{
    // Kept across the horizontal scroll: the place is in the table's own coordinates.
    m_waitingPictures[url] += place.translated(horizontalScrollBar()->value(), 0).toAlignedRect().adjusted(-1, -1, 1, 1);
    if (!m_requestedPictures.contains(url)) {
        // Noted before the load, so that an answer given from inside load() would still be taken
        // as one of this table's. The entry stays, so later paints do not ask for the same picture
        // again.
        m_requestedPictures.insert(url);
        m_avatars->load(url);
    }
}

void StatsTable::relayout()
{
    // The rows move or change: the next paint says again where pictures are awaited.
    m_waitingPictures.clear();
    // The order and the cleared tops come before fitToWidth(), which reckons the height from both.
    // The other way round, the table would be given the height of its former rows.
    m_order = displayOrder(m_content, m_sort);
    m_rowTops.clear();
    fitToWidth();
    updateGeometry();
    viewport()->update();
}

void StatsTable::fitToWidth()
{
    // The table's own width rather than its viewport's, which follows only once the table is shown:
    // a table sized before it shows gets its height right at once.
    const int across = contentsRect().width();
    // Columns that may narrow do so before the table scrolls.
    const int least = int(std::ceil(leastTableWidth(m_content.columns)));
    // Columns that need 900 points in 700 give a range of 0 to 200. Where they fit, the range is 0
    // to 0, which also brings a scrolled table back to its start.
    horizontalScrollBar()->setRange(0, std::max(0, least - across));
    horizontalScrollBar()->setPageStep(across);
    const int scrollBar = least > across ? horizontalScrollBar()->sizeHint().height() : 0;
    // Setting the height causes a resize, and resizeEvent() comes back here. The second time the
    // height already matches, so the round ends. Both limits are compared because setFixedHeight()
    // sets both.
    if (minimumHeight() != contentHeight() + scrollBar || maximumHeight() != contentHeight() + scrollBar)
        setFixedHeight(contentHeight() + scrollBar);
}

void StatsTable::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A table made narrow and widened past its columns loses the bar under its rows, and the room
    // kept for it.
    fitToWidth();
}

// The display position under a point of the viewport, not a content row: callers go through
// m_order to reach the row. The headings, the space below the last row and the space beside the
// columns give none.
std::optional<qsizetype> StatsTable::positionAt(const QPoint &point) const
{
    if (point.y() < bodyTop())
        return std::nullopt;
    qsizetype position = qsizetype((point.y() - bodyTop()) / kRowHeight);
    if (m_rowsGrow) {
        // The first row whose bottom is below the point.
        const double y = point.y() - bodyTop();
        // With tops 0, 40, 106 and 146 and y at 50, the search looks at row 1 (bottom 106, so it
        // or an earlier one), then row 0 (bottom 40, so a later one), and ends at 1. A y of
        // exactly 40 belongs to row 1. Past the last bottom it ends at the number of rows, which
        // the check below turns into none.
        qsizetype low = 0;
        qsizetype high = m_order.size();
        while (low < high) {
            const qsizetype mid = (low + high) / 2;
            if (rowTop(mid + 1) <= y)
                low = mid + 1;
            else
                high = mid;
        }
        position = low;
    }
    if (position >= m_order.size())
        return std::nullopt;
    const ColumnEdges e = edges();
    // Only the band's left and right are used, so the top and height given here do not matter.
    const QRectF band = rowBand(e, 0, kRowHeight);
    if (point.x() < band.left() || point.x() >= band.right())
        return std::nullopt;
    return position;
}

// Goes by what shows, not by where a column would lie: over the first column the answer is the
// first, even when another has scrolled beneath it. Only the point's x counts, and a point in a
// gap between columns gives none.
std::optional<qsizetype> StatsTable::columnAt(const QPoint &point) const
{
    const ColumnEdges e = edges();
    for (qsizetype c = 0; c < m_content.columns.size(); ++c) {
        const QRectF clip = cellClip(e, c, 0, 1);
        if (point.x() >= clip.left() && point.x() < clip.right())
            return c;
    }
    return std::nullopt;
}

// A left click in the column headings sorts and ends there, even between two headings. Elsewhere
// it opens a row, if there is one under the pointer. Other buttons keep the base class's handling.
void StatsTable::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mouseReleaseEvent(event);
    const QPoint point = event->position().toPoint();
    if (point.y() >= groupRowHeight() && point.y() < groupRowHeight() + kHeadingHeight) {
        if (const auto column = columnAt(point)) {
            const StatsSort sorted = sortAfterClick(m_sort, m_content.columns[*column]);
            setSort(sorted);
            // Sent after the table has its new order, so a listener that reads displayedIDs() sees
            // the sorted rows. A listener may pass the same sort back through setSort(), which
            // then finds nothing to change.
            Q_EMIT sortChanged(sorted);
        }
        return;
    }
    if (const auto position = positionAt(point))
        Q_EMIT rowClicked(m_content.rowIDs[m_order[*position]]);
}

void StatsTable::contextMenuEvent(QContextMenuEvent *event)
{
    const auto position = positionAt(event->pos());
    if (!position || !m_contextMenu)
        return;
    QMenu menu(this);
    fillContextMenu(menu, m_content.rowIDs[m_order[*position]]);
    // The callback may add nothing for this row, and then no empty menu pops up.
    if (!menu.isEmpty())
        menu.exec(event->globalPos());
}

// The heading row answers with the column's help and a body row with what tooltipAt() finds under
// the pointer. Other events go to the base class, which the scroll area needs for its own painting
// and scrolling.
bool StatsTable::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QPoint point = help->pos();
        QString text;
        if (const auto column = columnAt(point)) {
            if (point.y() >= groupRowHeight() && point.y() < groupRowHeight() + kHeadingHeight)
                text = m_content.columns[*column].help;
            else if (const auto position = positionAt(point))
                text = tooltipAt(rowCells(m_order[*position]).at(*column), *column, point.x());
        }
        // An empty answer hides the tip still showing from the cell the pointer came from. The
        // event counts as handled either way.
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, viewport());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// The most particular tip wins: the trailing text's, then the trailing symbol's, then the full
// text of a cell that is cut, and last the cell's own. Cells other than texts have only their own.
QString StatsTable::tooltipAt(const StatsCell &cell, qsizetype column, int x) const
{
    const auto *text = std::get_if<TextCell>(&cell.content);
    if (!text)
        return cell.tooltip;
    // Where paintCell() draws the trailing text: after the text, past any dot and symbol before it.
    const ColumnEdges e = edges();
    // These amounts repeat the steps paintCell() takes: 14 past a dot, 24 past a symbol, 38 past
    // both. Change them together, or the tips drift away from what they describe.
    double indent = 0;
    if (text->dot)
        indent += 14;
    if (text->symbol)
        indent += 24;
    const QFont font = cellFont(cell);
    const double textEnd = keptext::exactAdvance(font, text->text);
    const double trailingEnd
        = text->trailing.isEmpty() ? textEnd : textEnd + 6 + keptext::exactAdvance(trailingFont(*text), text->trailing);
    const double left = e.left[column] - horizontalScrollBar()->value() + kCellPadding + indent;
    if (!text->trailing.isEmpty() && !text->trailingToolTip.isEmpty()) {
        if (x >= left + textEnd + 6 && x < left + trailingEnd)
            return text->trailingToolTip;
    }
    if (!text->trailingSymbol.isEmpty() && !text->trailingSymbolToolTip.isEmpty()) {
        // Where paintCell() draws the symbol: 4 points after the text, as wide as it is tall.
        const double side = QFontMetrics(theme::font(TextStyle::Caption)).height() - 2;
        if (x >= left + textEnd + 4 && x < left + textEnd + 4 + side)
            return text->trailingSymbolToolTip;
    }
    // A plain text cut at the column's edge shows whole while the pointer rests on it.
    const bool plain = text->runs.isEmpty() && !text->pill && text->detail.isEmpty() && !text->caption;
    // A tip the cell brings itself is never replaced. The end of the trailing text is what is
    // compared, so a text that fits but pushes its trailing part over the edge also shows in full,
    // on two lines.
    if (cell.tooltip.isEmpty() && plain && trailingEnd > e.width[column] - 2 * kCellPadding - indent)
        return text->trailing.isEmpty() ? text->text : text->text + u'\n' + text->trailing;
    return cell.tooltip;
}

// Used for painting and for measuring in tooltipAt(), so widths are reckoned in the font that is
// drawn. A text marked both caption and emphasised gets the caption font.
QFont StatsTable::cellFont(const StatsCell &cell)
{
    if (std::holds_alternative<NumberCell>(cell.content) || std::holds_alternative<BarCell>(cell.content)
        || std::holds_alternative<WaitingCell>(cell.content))
        return kit::withMonospacedDigits(theme::font(TextStyle::Body));
    const auto *text = std::get_if<TextCell>(&cell.content);
    if (!text)
        return theme::font(TextStyle::Body);
    const QFont font = text->caption      ? theme::font(TextStyle::Caption)
                       : text->emphasised ? theme::font(TextStyle::Body, QFont::Medium)
                                          : theme::font(TextStyle::Body);
    return text->digits ? kit::withMonospacedDigits(font) : font;
}

QFont StatsTable::trailingFont(const TextCell &text)
{
    return text.trailingCaption ? kit::withMonospacedDigits(theme::font(TextStyle::Caption)) : theme::font(TextStyle::Body);
}

// Expects a rectangle already padded, and a caller that has set the clip and will restore the
// painter, since font and pen are left changed. For a text, the first that applies of runs, pill
// and detail takes the cell and returns, so trailing text and symbol are drawn only for a text
// with none of them.
void StatsTable::paintCell(QPainter &painter, const StatsCell &cell, const QRectF &rect) const
{
    const QFont body = theme::font(TextStyle::Body);
    if (const auto *text = std::get_if<TextCell>(&cell.content)) {
        QRectF textRect = rect;
        if (text->dot) {
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(*text->dot);
            painter.drawEllipse(QRectF(rect.left(), rect.center().y() - 4, 8, 8));
            painter.restore();
            // 8 points of dot and 6 of gap.
            textRect.setLeft(rect.left() + 14);
        }
        if (text->symbol) {
            const QPixmap picture = Symbols::icon(text->symbol->first, text->symbol->second).pixmap(14, 14);
            painter.drawPixmap(QPointF(textRect.left() + 1, rect.center().y() - 7), picture);
            // The symbol takes 14 points, with 1 before it and 9 after. It starts from the
            // narrowed rectangle, so it stands after a dot rather than over it.
            textRect.setLeft(textRect.left() + 24);
        }
        const QFont font = cellFont(cell);
        if (!text->runs.isEmpty()) {
            // Side by side; the run that reaches the edge is cut there, and the rest are not drawn.
            double x = textRect.left();
            for (const auto &[part, color] : text->runs) {
                const double room = textRect.right() - x;
                if (room <= 0)
                    break;
                drawText(painter, QRectF(x, textRect.top(), room, textRect.height()), part, font, color);
                x += keptext::exactAdvance(font, part);
            }
            return;
        }
        if (text->pill) {
            Pill::paint(painter, textRect, text->text, theme::color(text->color));
            return;
        }
        if (!text->detail.isEmpty()) {
            // Two lines centred in the row: the text, and under it the detail, each cut at its end.
            const QFont caption = theme::font(TextStyle::Caption);
            const QStringList lines = text->detailLines > 1 ? detailLines(text->detail, textRect.width(), text->detailLines)
                                                            : QStringList{text->detail};
            const double upper = QFontMetricsF(font).height();
            const double line = QFontMetricsF(caption).height();
            // Text and detail are centred as one block: a line of 17, a gap of 2 and two lines of
            // 13 make 45, so the block starts 22.5 points above the middle.
            const double top = rect.center().y() - (upper + kDetailGap + line * double(lines.size())) / 2;
            drawText(painter, QRectF(textRect.left(), top, textRect.width(), upper), text->text, font, theme::color(text->color));
            for (qsizetype i = 0; i < lines.size(); ++i)
                drawText(painter, QRectF(textRect.left(), top + upper + kDetailGap + line * double(i), textRect.width(), line),
                         lines.at(i), caption, theme::color(ThemeColor::TextSecondary));
            return;
        }
        drawText(painter, textRect, text->text, font, theme::color(text->color));
        if (!text->trailingSymbol.isEmpty()) {
            const double used = keptext::exactAdvance(font, text->text) + 4;
            const int side = QFontMetrics(theme::font(TextStyle::Caption)).height() - 2;
            // Drawn whole or not at all, unlike the trailing text, which is cut to the room left.
            if (used + side <= textRect.width()) {
                const QPixmap symbol = Symbols::pixmap(text->trailingSymbol,
                                                       text->trailingSymbolColor.value_or(theme::color(ThemeColor::TextSecondary)),
                                                       QSize(side, side), devicePixelRatioF());
                painter.drawPixmap(QPointF(textRect.left() + used, rect.center().y() - side / 2.0), symbol);
            }
        }
        if (!text->trailing.isEmpty()) {
            const double used = keptext::exactAdvance(font, text->text) + 6;
            if (used < textRect.width())
                drawText(painter, textRect.adjusted(used, 0, 0, 0), text->trailing, trailingFont(*text),
                         theme::color(text->trailingColor));
        }
    } else if (const auto *number = std::get_if<NumberCell>(&cell.content)) {
        drawText(painter, rect, number->text, cellFont(cell),
                 theme::color(number->dimmed ? ThemeColor::TextTertiary : ThemeColor::TextPrimary));
    } else if (const auto *bar = std::get_if<BarCell>(&cell.content)) {
        paintBar(painter, *bar, rect);
    } else if (const auto *person = std::get_if<PersonCell>(&cell.content)) {
        const QString name = person->person.name && !person->person.name->isEmpty() ? *person->person.name
                                                                                       : person->person.login;
        QRectF nameRect = rect;
        // Without a cache there is no picture and no gap for one: the name starts at the cell's
        // left edge.
        if (m_avatars) {
            constexpr double side = 22;
            QImage picture;
            const QRectF place(rect.left(), rect.center().y() - side / 2, side, side);
            if (const std::optional<QUrl> &url = person->person.avatarUrl; url && url->isValid()) {
                if (std::optional<QImage> cached = m_avatars->cached(*url))
                    picture = *cached;
                else
                    waitForPicture(*url, place);
            }
            Avatar::paintPicture(painter, place, picture, devicePixelRatioF());
            // The name moves over whether or not the picture has arrived, so it does not jump when
            // it does.
            nameRect.setLeft(rect.left() + side + 8);
        }
        drawText(painter, nameRect, name, body, theme::color(ThemeColor::TextPrimary));
        double used = keptext::exactAdvance(body, name) + 8;
        if (person->warning) {
            // A slow or unresponsive reviewer.
            constexpr double sign = 14;
            if (used + sign <= nameRect.width())
                Symbols::icon(u"exclamationmark.triangle.fill", theme::color(ThemeColor::Orange))
                    .paint(&painter, QRectF(nameRect.left() + used, rect.center().y() - sign / 2, sign, sign).toRect());
            // Counted even when the sign did not fit: the note then finds no room either, rather
            // than slipping into the place of a missing warning.
            used += sign + 8;
        }
        if (!person->note.isEmpty() && used < nameRect.width())
            drawText(painter, nameRect.adjusted(used, 0, 0, 0), person->note, theme::font(TextStyle::Caption),
                     theme::color(ThemeColor::TextSecondary));
    } else if (const auto *waiting = std::get_if<WaitingCell>(&cell.content)) {
        // Counts and ages in digits of one width, so that a column of them lines up.
        const QFont figures = cellFont(cell);
        // A person without a reviewer entry counts as 0, drawn in the fainter colour like any
        // other 0.
        const qint64 pending = waiting->reviewer ? waiting->reviewer->pending : 0;
        const QString count = QString::number(pending);
        drawText(painter, rect, count, figures,
                 theme::color(pending != 0 ? ThemeColor::TextPrimary : ThemeColor::TextTertiary));
        if (waiting->reviewer && waiting->reviewer->oldestPendingSince) {
            const double used = keptext::exactAdvance(figures, count) + 4;
            // Worked out at each paint, so the age shown is as of the row's last repaint and does
            // not move on by itself.
            const double age = double(waiting->reviewer->oldestPendingSince->secsTo(relative::now()));
            drawText(painter, rect.adjusted(used, 0, 0, 0), QStringLiteral("· oldest ") + formatDuration(age), figures,
                     theme::color(ThemeColor::TextSecondary));
        }
    } else if (const auto *chart = std::get_if<SparkCell>(&cell.content)) {
        paintSpark(painter, *chart, rect);
    } else if (const auto *form = std::get_if<FieldFormCell>(&cell.content)) {
        paintFieldForm(painter, *form, rect);
    } else if (const auto *gauge = std::get_if<GaugeCell>(&cell.content)) {
        paintGauge(painter, *gauge, rect);
    }
}

void StatsTable::paintBar(QPainter &painter, const BarCell &bar, const QRectF &rect)
{
    // The duration in digits of one width, so that a column's figures line up beside their bars.
    const QFont body = cellFont(StatsCell{bar, {}});
    // No value gives a dash and no track at all, so missing data does not look like a very short
    // time.
    if (!bar.value) {
        drawText(painter, QRectF(rect.left(), rect.top(), std::min(kBarTextFrame, rect.width()), rect.height()),
                 QStringLiteral("-"), body, theme::color(ThemeColor::TextTertiary));
        return;
    }
    const QString duration = formatDuration(*bar.value);
    // A duration 30 points wide still takes 40, so its bar starts at 48; one 52 wide pushes its
    // bar to 60.
    const double textWidth = std::max(kBarTextFrame, keptext::exactAdvance(body, duration));
    drawText(painter, QRectF(rect.left(), rect.top(), textWidth, rect.height()), duration, body,
             theme::color(ThemeColor::TextPrimary));
    const double areaLeft = rect.left() + textWidth + kBarGap;
    const double area = rect.right() - areaLeft;
    if (area <= 0)
        return;
    const double top = rect.center().y() - kBarHeight / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    fillCapsule(painter, QRectF(areaLeft, top, area, kBarHeight), withAlpha(theme::color(ThemeColor::TextQuaternary), 0.6));
    // Held to the track's width, so a value beyond the column's scale fills the track and goes no
    // further.
    fillCapsule(painter, QRectF(areaLeft, top, std::min(area, barWidth(*bar.value, bar.scale, area)), kBarHeight),
                chart::paletteColor(chart::Slot::Blue));
    painter.restore();
}

void StatsTable::paintGauge(QPainter &painter, const GaugeCell &cell, const QRectF &rect)
{
    // A ring in a 16-point frame: the track faint, the ticked share drawn from the top clockwise.
    const QRectF frame(rect.left(), rect.center().y() - kGaugeFrame / 2, kGaugeFrame, kGaugeFrame);
    // Inset by the whole stroke: the 16-point frame leaves a circle of 12, and half the stroke on
    // either side brings it to 14, clear of the frame's edges.
    const QRectF ring = frame.adjusted(kGaugeStroke, kGaugeStroke, -kGaugeStroke, -kGaugeStroke);
    // Equal counts are drawn green, which includes 0 of 0.
    const QColor tint = cell.done == cell.total ? chart::green() : chart::paletteColor(chart::Slot::Blue);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withAlpha(tint, 0.25), kGaugeStroke));
    painter.drawEllipse(ring);
    // Left out at zero, where the pen's round cap could still leave a dot at the top of an empty
    // ring.
    if (const double fraction = cell.fraction(); fraction > 0) {
        painter.setPen(QPen(tint, kGaugeStroke, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. So 90 * 16
        // starts at the top and the minus sign turns clockwise: a fraction of 0.75 gives a span of
        // -4320, three quarters of a turn.
        painter.drawArc(ring, 90 * 16, -int(std::lround(fraction * 360 * 16)));
    }
    painter.restore();
    // The system font's digits are of one width already.
    const QFont caption = theme::font(TextStyle::Caption);
    drawText(painter, QRectF(frame.right() + 4, rect.top(), rect.right() - frame.right() - 4, rect.height()), cell.text(),
             caption, theme::color(ThemeColor::TextSecondary));
}

// Lays out faces, then label chips, then the progress bar from left to right, each starting where
// x was left. Nothing is measured beforehand: what runs past the cell's edge is simply clipped.
void StatsTable::paintFieldForm(QPainter &painter, const FieldFormCell &cell, const QRectF &rect) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Within the cell's own clip, which keeps it from the first column it passes under.
    painter.setClipRect(rect, Qt::IntersectClip);
    double x = rect.left();
    // Faces, each overlapping the one before by a third.
    constexpr double side = 20;
    // Four faces at most; further people are left out without a sign. Each face moves x on by two
    // thirds of its 20 points, about 13.3.
    for (qsizetype i = 0; i < cell.people.size() && i < 4; ++i) {
        QImage picture;
        // A person with no usable address, or a table with no cache, still gets a face drawn from
        // an empty picture, so the row keeps its spacing.
        if (const std::optional<QUrl> &url = cell.people.at(i).avatarUrl; m_avatars && url && url->isValid()) {
            if (std::optional<QImage> cached = m_avatars->cached(*url))
                picture = *cached;
            else
                waitForPicture(*url, QRectF(x, rect.center().y() - side / 2, side, side));
        }
        Avatar::paintPicture(painter, QRectF(x, rect.center().y() - side / 2, side, side), picture, devicePixelRatioF());
        x += side * 2.0 / 3.0;
    }
    const QFont caption = theme::font(TextStyle::Caption);
    const QFontMetricsF metrics(caption);
    // Set once for all the chips: keptext::draw() takes its font from the painter, and filling a
    // capsule does not change it.
    painter.setFont(caption);
    for (const IssueLabel &label : cell.labels) {
        const double width = keptext::exactAdvance(caption, label.name) + 12;
        const QRectF chip(x, rect.center().y() - (metrics.height() + 2) / 2, width, metrics.height() + 2);
        // A colour that cannot be read falls back to the secondary text colour. The chip's text
        // colour is derived from whichever was used, so the two still go together.
        const QColor color = hexColor(label.color).value_or(theme::color(ThemeColor::TextSecondary));
        fillCapsule(painter, chip, color);
        painter.setPen(labelTextColor(color));
        keptext::draw(painter, chip, Qt::AlignCenter, label.name, Qt::ElideNone);
        x += width + 4;
    }
    if (cell.progress) {
        constexpr double barWidth = 50;
        const QRectF track(x, rect.center().y() - kBarHeight / 2, barWidth, kBarHeight);
        fillCapsule(painter, track, withAlpha(theme::color(ThemeColor::TextQuaternary), 0.6));
        // Progress is a percentage: 30 fills 15 of the 50 points, and 130 is held at 50 so that
        // the fill stays on its track.
        fillCapsule(painter, QRectF(track.left(), track.top(), barWidth * std::clamp(*cell.progress, 0.0, 100.0) / 100.0, kBarHeight),
                    chart::paletteColor(chart::Slot::Blue));
        drawText(painter, QRectF(x + barWidth + 6, rect.top(), rect.right() - x - barWidth - 6, rect.height()), cell.progressText,
                 theme::font(TextStyle::Body), theme::color(ThemeColor::TextSecondary));
    }
    painter.restore();
}

void StatsTable::paintSpark(QPainter &painter, const SparkCell &cell, const QRectF &rect)
{
    // The chart's frame, 22 points tall, centred in the row.
    const QPointF origin(rect.left(), rect.center().y() - spark::kHeight / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(rect, Qt::IntersectClip);
    if (cell.kind == SparkCell::Kind::Line) {
        // The line's canvas is 100 points wide; a narrower cell squeezes it rather than cut it off.
        const double squeeze = std::min(1.0, rect.width() / spark::kLineWidth);
        // Moving to the chart's left edge, scaling and moving back keeps that edge in place while
        // the rest draws in. In a cell 60 points wide the scale is 0.6, so a point 50 from the
        // left lands 30 from it. The height is not scaled.
        painter.translate(origin);
        painter.scale(squeeze, 1);
        painter.translate(-origin);
        const spark::Line line = spark::line(cell.values);
        painter.setPen(Qt::NoPen);
        painter.setBrush(cell.color);
        for (const QPointF &dot : line.dots)
            painter.drawEllipse(dot + origin, 1.5, 1.5);
        QPainterPath path;
        for (const QList<QPointF> &segment : line.segments) {
            // Each segment begins with its own moveTo(), so a gap between segments stays open
            // instead of being bridged by a line. Segments must hold at least one point, since the
            // first is read without a check.
            path.moveTo(segment.first() + origin);
            for (qsizetype i = 1; i < segment.size(); ++i)
                path.lineTo(segment[i] + origin);
        }
        QPen pen(cell.color, 1.5);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.strokePath(path, pen);
    } else if (cell.kind == SparkCell::Kind::Ticks) {
        QList<double> heights;
        for (const std::optional<double> &value : cell.values)
            heights.append(value.value_or(0));
        const QList<QRectF> ticks = spark::ticks(heights, 4);
        double frame = 0;
        for (double height : heights)
            frame = std::max(frame, height);
        // Ticks are centred by the tallest one, not by the fixed chart frame: if it is 18 points
        // high, the drawing starts 9 above the middle. Missing values count as height 0.
        const QPointF at(rect.left(), rect.center().y() - frame / 2);
        for (qsizetype i = 0; i < ticks.size(); ++i) {
            QPainterPath path;
            path.addRoundedRect(ticks[i].translated(at), 1, 1);
            // Ticks beyond the list of colours take the cell's own, so that list may be short or
            // empty.
            painter.fillPath(path, i < cell.colors.size() ? cell.colors[i] : cell.color);
        }
    } else {
        QList<double> values;
        for (const std::optional<double> &value : cell.values)
            values.append(value.value_or(0));
        const QList<spark::Bar> bars
            = cell.kind == SparkCell::Kind::Histogram ? spark::histogramBars(values) : spark::bars(values);
        const QColor faint = theme::color(ThemeColor::TextQuaternary);
        for (const spark::Bar &bar : bars) {
            QPainterPath path;
            path.addRoundedRect(bar.rect.translated(origin), 1.5, 1.5);
            painter.fillPath(path, bar.empty ? faint : cell.color);
        }
    }
    painter.restore();
}

// True when the painter draws into the window's own backing store. A table rendered into an image
// or pixmap must be drawn in full, because no later turn would come back to fill in the rows left
// out.
bool StatsTable::paintsOnScreen(const QPainter &painter) const
{
    QBackingStore *store = window()->backingStore();
    const QPaintEngine *engine = painter.paintEngine();
    return store && engine && engine->paintDevice() == store->paintDevice();
}

void StatsTable::setFaded(bool faded, Fade fade)
{
    if (m_faded == faded)
        return;
    m_faded = faded;
    // Made at the first fade, so a table that never fades carries no animation.
    if (!m_fade) {
        m_fade = new QVariantAnimation(this);
        m_fade->setDuration(200);
        m_fade->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_shownOpacity = value.toDouble();
            viewport()->update();
        });
    }
    // Stopped before either branch: an easing still running would overwrite the opacity set at
    // once with its own next value.
    m_fade->stop();
    if (fade == Fade::AtOnce) {
        m_shownOpacity = opacity();
        viewport()->update();
        return;
    }
    // From wherever an easing under way has got to.
    m_fade->setStartValue(m_shownOpacity);
    m_fade->setEndValue(opacity());
    m_fade->start();
}

void StatsTable::paintEvent(QPaintEvent *event)
{
    // Started before anything else, so the headings, and the layer of a faded table, count against
    // the time the rows get.
    QElapsedTimer spent;
    spent.start();
    QPainter screen(viewport());
    // What this paint covers is drawn now, whatever was left of it before; what was left outside
    // the viewport as it is now (a table made shorter meanwhile) no paint will ever cover.
    m_deferred = (m_deferred - event->region()).intersected(viewport()->rect());
    // Asked of the painter on the viewport. The layer's painter used below draws into an image, so
    // asking it would always say no, and a faded table would never stop part-way.
    const bool budgeted = paintsOnScreen(screen);
    if (m_shownOpacity >= 1.0) {
        paintRows(screen, event->region(), budgeted, spent);
        return;
    }
    // Faded as a whole, as an opacity effect fades it, but only the part this paint covers: an
    // effect drew the whole table (every row of a large organisation) into a picture of its size
    // at every paint.
    const QRect exposed = event->rect();
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels so that text stays sharp: 300 by 100 points at a ratio of 2 make an
    // image of 600 by 200. The ratio set on it below lets painting go on in points.
    QImage layer((QSizeF(exposed.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        QPainter painter(&layer);
        // paintRows() works in the viewport's coordinates; this shift brings the exposed part's
        // corner to the image's own.
        painter.translate(-exposed.topLeft());
        paintRows(painter, event->region(), budgeted, spent);
    }
    screen.setOpacity(m_shownOpacity);
    screen.drawImage(exposed.topLeft(), layer);
}

// Paints the headings if they are exposed, then the rows, and the separators of each part after
// it, so that no fill covers them. The region decides which rows are drawn, the clock how many of
// them get their cells this time.
void StatsTable::paintRows(QPainter &painter, const QRegion &region, bool budgeted, const QElapsedTimer &spent)
{
    const ColumnEdges e = edges();
    const double offset = horizontalScrollBar()->value();
    const QList<StatsColumnShape> &columns = m_content.columns;
    const double groupRow = groupRowHeight();
    const QColor separator = theme::color(ThemeColor::Separator);
    // Scrolled sideways, the first column (the row's name) stays in view and the others pass
    // under it, with a line down its edge.
    const double edge = frozenEdge(e);

    const auto drawSeparators = [&](double top, double height) {
        for (double left : e.separators) {
            const double x = left + kGroupGap / 2 - offset;
            // A separator that has gone under the first column is left out, or it would run
            // through the row names. The line at the first column's edge stands in for it.
            if (x >= edge)
                painter.fillRect(QRectF(x - 0.5, top, 1, height), separator);
        }
        if (edge > 0)
            painter.fillRect(QRectF(edge - 0.5, top, 1, height), separator);
    };

    // The headings only where they are exposed: a page scrolled down the table repaints its rows.
    const QRect exposed = region.boundingRect();
    const bool headingsExposed = exposed.top() < bodyTop();
    if (groupRow > 0 && headingsExposed) {
        const QFont caption = theme::font(TextStyle::Caption, QFont::DemiBold);
        for (const GroupRun &run : groupRuns(columns)) {
            if (!run.title)
                continue;
            const qsizetype last = run.startIndex + run.count - 1;
            const double right = e.left[last] + e.width[last] - offset - kCellPadding;
            // A group partly scrolled under the first column keeps its title in view beside it.
            const double left = std::max(e.left[run.startIndex] - offset, edge) + kCellPadding;
            if (right <= left)
                continue;
            painter.save();
            if (edge > 0)
                painter.setClipRect(QRectF(edge, 0, std::max(0.0, e.totalWidth - offset - edge), groupRow));
            drawText(painter, QRectF(left, 4, right - left, 16), run.title->toUpper(), caption,
                     theme::color(ThemeColor::TextSecondary));
            painter.setRenderHint(QPainter::Antialiasing);
            fillCapsule(painter, QRectF(left, 24, right - left, 2), theme::color(ThemeColor::TextQuaternary));
            painter.restore();
        }
        drawSeparators(0, groupRow);
    }

    if (headingsExposed) {
        const QFont heading = theme::font(TextStyle::Callout, QFont::Medium);
        for (qsizetype c = 0; c < columns.size(); ++c) {
            const bool sorted = m_sort && m_sort->columnID == columns[c].id;
            const QRectF cellRect(e.left[c] - shiftOf(c, offset), groupRow, e.width[c], kHeadingHeight);
            painter.save();
            painter.setClipRect(cellClip(e, c, groupRow, kHeadingHeight));
            painter.setFont(heading);
            painter.setPen(theme::color(sorted ? ThemeColor::TextPrimary : ThemeColor::TextSecondary));
            // The chevron's slot is kept free in every heading, sorted or not, so that a title
            // does not move when its column becomes the sorted one. The title is not shortened
            // with dots; the clip cuts it.
            keptext::draw(painter, cellRect.adjusted(kCellPadding, 0, -(kCellPadding + kSortSlot), 0),
                          Qt::AlignLeft | Qt::AlignVCenter, columns[c].title, Qt::ElideNone);
            if (sorted)
                drawChevron(painter, QPointF(cellRect.right() - 6 - 4, cellRect.center().y()), m_sort->ascending,
                            theme::color(ThemeColor::TextPrimary));
            painter.restore();
        }
        drawSeparators(groupRow, kHeadingHeight);
        // Only the band's top, left and width are used, for a divider one point high as wide as
        // the rows.
        const QRectF band = rowBand(e, groupRow + kHeadingHeight, kRowHeight);
        painter.fillRect(QRectF(band.left(), band.top(), band.width(), 1), separator);
    }

    // Only the rows in the part to paint: a page that scrolls a table of thousands of rows shows
    // a screenful of them.
    const double top = bodyTop();
    // An exposed part that starts in the headings gives a negative number, held at row 0.
    int first = std::max(0, int((exposed.top() - top) / kRowHeight));
    if (m_rowsGrow) {
        // Rows of different heights have to be searched for. An x of 0 lies in the band whether or
        // not the table is scrolled. No row found, as when the part lies below the last one, sets
        // the start past the end, so the loop draws nothing.
        if (const auto at = positionAt(QPoint(0, std::max(exposed.top(), int(top)))))
            first = int(*at);
        else
            first = int(m_order.size());
    }
    // One before the first means that no row was reached, and the separators at the end are then
    // skipped.
    qsizetype last = first - 1;
    QRect left;
    for (qsizetype position = first; position < m_order.size(); ++position) {
        const QRectF row = rowBand(e, top + rowTop(position), rowHeight(position));
        if (row.top() > exposed.bottom())
            break;
        // Moved on before the skip below, so the separators run unbroken past rows that need no
        // painting.
        last = position;
        // A row between the parts to paint (two rows a picture landed in, say) is not drawn.
        if (!region.intersects(row.toAlignedRect()))
            continue;
        if (const auto fill = rowFill(position)) {
            QPainterPath path;
            path.addRoundedRect(row, kRowRadius, kRowRadius);
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillPath(path, *fill);
            painter.restore();
        }
        // Past the budget, the rows keep their stripes and wait for their cells.
        if (!left.isNull()
            || (budgeted && position - first >= kRowsBeforeBudget && spent.nsecsElapsed() >= kPaintBudgetNs)) {
            // Once one row is left, all later rows in the region are left too, even if they would
            // be quick. Starting at row 10, rows 10 to 13 are always drawn; if the time is up at
            // 14, row 14 and those after it wait.
            left |= row.toAlignedRect();
            continue;
        }
        // The reference holds through the loop, since paintCell() asks for no other row's cells.
        const QList<StatsCell> &cells = rowCells(m_order[position]);
        for (qsizetype c = 0; c < columns.size(); ++c) {
            const QRectF clip = cellClip(e, c, row.top(), row.height());
            if (clip.isEmpty())
                continue;
            const QRectF cellRect(e.left[c] - shiftOf(c, offset) + kCellPadding, row.top(), e.width[c] - 2 * kCellPadding, row.height());
            painter.save();
            painter.setClipRect(clip);
            paintCell(painter, cells.at(c), cellRect);
            painter.restore();
        }
    }
    if (!left.isNull()) {
        // The rows left are gathered in one rectangle, which may also span rows outside the
        // region; the intersection keeps only what was really due. It is added to what earlier
        // paints left, and the timer asks for all of it together.
        m_deferred |= region.intersected(left);
        m_paintRest->start();
    }
    // The column separators down every row painted, once each: the rows' cells stay inside them.
    if (last >= first)
        drawSeparators(top + rowTop(first), rowTop(last + 1) - rowTop(first));
}
