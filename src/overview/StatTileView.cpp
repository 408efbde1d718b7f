/*
 * Draws stat tiles and arranges them in a grid whose column count follows its width.
 * TileGrid::setTiles reuses the existing views, adds or deletes at the end, and passes on the
 * selection and the open-elsewhere callback it remembers. A tile reports a click or key press
 * through activated, which the grid forwards; neither changes the selection itself, which comes in
 * through setSelectedDrill. columnsAt decides the columns for both heightForWidth and layOut, so
 * the height asked for and the placing of the tiles follow the same rule.
 */
#include "overview/StatTileView.h"

#include "overview/FlowGeometry.h"
#include "shell/DetailSelection.h"
#include "ui/ChartPalette.h"
#include "platform/Theme.h"
#include "ui/Kit.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int inset = 14;
constexpr int radius = 10;
//! How narrow tiles may get (their details cut) so that the last of them shares the row above
//! rather than standing on a row of its own; the longest titles still show whole.
constexpr int tileNarrowestWidth = 170;
// Space between columns and between rows; heightForWidth and layOut both add it, and they have to
// agree.
constexpr int gap = 12;

} // namespace

StatTileView::StatTileView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("statTile"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(4);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(4);
    m_title = kit::label(QString(), TextStyle::Callout, ThemeColor::TextSecondary, this);
    titleRow->addWidget(m_title);
    m_chevron = new kit::SymbolView(QStringLiteral("chevron.right"), theme::color(ThemeColor::TextSecondary),
                                    theme::textSize(TextStyle::Caption2), this);
    titleRow->addWidget(m_chevron);
    // The stretch takes the spare width, so the chevron stays right beside the title.
    titleRow->addStretch(1);
    column->addLayout(titleRow);

    auto *valueRow = new QHBoxLayout;
    valueRow->setSpacing(8);
    m_value = kit::label(QString(), TextStyle::Title, ThemeColor::TextPrimary, this);
    // Figures of one width, so that a number that changes in place does not shift its neighbours.
    m_value->setFont(kit::withMonospacedDigits(theme::font(TextStyle::Title, QFont::DemiBold)));
    valueRow->addWidget(m_value, 0, Qt::AlignBaseline);
    m_change = new QLabel(this);
    m_change->setObjectName(QStringLiteral("tileChange"));
    m_change->setFont(kit::withMonospacedDigits(theme::font(TextStyle::Callout, QFont::Medium)));
    m_change->setToolTip(QStringLiteral("Change on the period before"));
    // The change and the detail stay hidden until setTile brings a tile that has them.
    m_change->hide();
    valueRow->addWidget(m_change, 0, Qt::AlignBaseline);
    valueRow->addStretch(1);
    column->addLayout(valueRow);

    m_detail = kit::label(QString(), TextStyle::Callout, ThemeColor::TextSecondary, this);
    m_detail->setObjectName(QStringLiteral("tileDetail"));
    m_detail->setMinimumWidth(0);
    // With the width hint ignored and no minimum width, a long detail cannot widen the tile; it is
    // cut instead.
    m_detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_detail->hide();
    column->addWidget(m_detail);
    // Keeps the content at the top when layOut makes the tile as tall as the tallest in its row.
    column->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StatTileView::setTile(const StatTile &value)
{
    // The title check lets the first call through even if the value equals the default tile, as
    // the labels have not been filled yet.
    if (value == m_tile && !m_title->text().isEmpty())
        return;
    // Has to be set first: changeColor() and setSelected() below read m_tile, not the argument.
    m_tile = value;
    m_title->setText(value.title);
    m_chevron->setVisible(value.drill.has_value());
    m_value->setText(value.value);
    m_change->setVisible(value.change.has_value());
    if (value.change) {
        m_change->setText(value.change->text);
        QPalette palette = m_change->palette();
        palette.setColor(QPalette::WindowText, changeColor());
        m_change->setPalette(palette);
    }
    m_detail->setVisible(value.detail.has_value());
    // One line, cut with "…" at the tile's width, the whole text in the tooltip.
    m_detail->setName(value.detail.value_or(QString()));
    setCursor(value.clickable() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Tab reaches only tiles that can be opened. A mouse click does not take the focus, so it does
    // not bring up the focus outline.
    setFocusPolicy(value.clickable() ? Qt::TabFocus : Qt::NoFocus);
    setAccessibleName(value.title + QStringLiteral(": ") + value.value);
    // A view reused for a tile that does not open must not keep the selected look of the one
    // before.
    if (!value.clickable())
        setSelected(false);
    update();
}

void StatTileView::setSelected(bool selected)
{
    // A tile that cannot be clicked never becomes selected, whatever the caller asks.
    selected = selected && m_tile.clickable();
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

QString StatTileView::titleText() const
{
    return m_title->text();
}

QString StatTileView::valueText() const
{
    return m_value->text();
}

QString StatTileView::detailText() const
{
    return m_tile.detail.value_or(QString());
}

QString StatTileView::changeText() const
{
    return m_tile.change ? m_tile.change->text : QString();
}

QColor StatTileView::changeColor() const
{
    // isWorse has three states, and the ! here tests whether there is a judgement at all, not
    // whether it is false. Unset gives the secondary colour, true red and false green.
    if (!m_tile.change || !m_tile.change->isWorse)
        return theme::color(ThemeColor::TextSecondary);
    return *m_tile.change->isWorse ? chart::red() : chart::green();
}

bool StatTileView::showsChevron() const
{
    // Answers from the tile's data; the chevron widget's own visibility would be false while a
    // parent is hidden.
    return m_tile.drill.has_value();
}

void StatTileView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Moved in by half a pixel, so that a stroke 1 wide, centred on the path, falls on whole
    // pixels and is not clipped at the widget's edge.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    QColor fill = m_selected ? theme::color(ThemeColor::Accent) : theme::color(ThemeColor::TextQuaternary);
    // Selected, the accent gets a fixed opacity of 0.18; otherwise the theme colour's own opacity
    // is halved, so 0.5 would become 0.25.
    fill.setAlphaF(m_selected ? 0.18f : float(fill.alphaF() * 0.5));
    kit::fillPath(painter, shape, fill);
    if (m_selected) {
        QColor stroke = theme::color(ThemeColor::Accent);
        stroke.setAlphaF(0.6f);
        painter.setPen(QPen(stroke, 1));
        painter.drawPath(shape);
    }
    // Drawn after the selection outline and wider, so a tile both selected and focused shows the
    // focus ring on top.
    if (hasFocus()) {
        painter.setPen(QPen(theme::color(ThemeColor::Accent), 2));
        painter.drawPath(shape);
    }
}

void StatTileView::mouseReleaseEvent(QMouseEvent *event)
{
    // The pointer has to be over the tile on release, so dragging off it before letting go cancels
    // the click. Reading the drill relies on clickable() being true only when there is one.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_tile.clickable()) {
        // Always asks: a selected tile stays selected, there is no toggle.
        Q_EMIT activated(*m_tile.drill);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void StatTileView::keyPressEvent(QKeyEvent *event)
{
    if (m_tile.clickable() && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return)) {
        Q_EMIT activated(*m_tile.drill);
        return;
    }
    // Other keys, and all keys on a tile that does not open, go to the base class, which lets them
    // travel on to the parent.
    QWidget::keyPressEvent(event);
}

// The menu has no parent and belongs to the caller. It stays empty when the tile does not open or
// no callback is set.
std::unique_ptr<QMenu> StatTileView::contextMenu() const
{
    auto menu = std::make_unique<QMenu>();
    if (m_tile.clickable() && m_addOpenElsewhere)
        m_addOpenElsewhere(*menu, MetricDrillSelection{*m_tile.drill});
    return menu;
}

void StatTileView::contextMenuEvent(QContextMenuEvent *event)
{
    // exec blocks until the menu closes, so the local pointer keeps the menu alive for as long as
    // it is shown.
    const std::unique_ptr<QMenu> menu = contextMenu();
    if (!menu->isEmpty())
        menu->exec(event->globalPos());
    // Accepted even when no menu appears, so the right-click does not pass on to a parent's
    // context menu.
    event->accept();
}

TileGrid::TileGrid(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tileGrid"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void TileGrid::setTiles(const QList<StatTile> &tiles)
{
    // Told again of the tiles it shows, it keeps its place in its parent's layout.
    const bool same = m_tiles.size() == tiles.size()
        && std::equal(tiles.cbegin(), tiles.cend(), m_tiles.cbegin(),
                      [](const StatTile &tile, const StatTileView *view) { return view->tile() == tile; });
    // Views are removed at the end and the rest refilled by position, so a tile's view may show
    // another stat after a change.
    while (m_tiles.size() > tiles.size())
        delete m_tiles.takeLast();
    while (m_tiles.size() < tiles.size()) {
        auto *tile = new StatTileView(this);
        connect(tile, &StatTileView::activated, this, &TileGrid::activated);
        // A view created later gets the callback the grid was given earlier.
        tile->setAddOpenElsewhere(m_addOpenElsewhere);
        kit::showChild(tile);
        m_tiles.append(tile);
    }
    for (qsizetype i = 0; i < tiles.size(); ++i) {
        m_tiles[i]->setTile(tiles[i]);
        // Without the first test, a tile that has no drill would equal an empty selection, as two
        // empty optionals compare equal.
        m_tiles[i]->setSelected(m_selected && tiles[i].drill == m_selected);
    }
    // The comparison was made before the views were refilled; afterwards it would be true for any
    // list.
    if (same)
        return;
    // updateGeometry tells the parent layout about the new height. layOut runs directly as well,
    // because no resize event comes if the grid's size stays the same.
    updateGeometry();
    layOut();
}

void TileGrid::setSelectedDrill(const std::optional<MetricDrill> &drill)
{
    // Remembered so that setTiles can mark the right tile again when new tiles arrive.
    m_selected = drill;
    for (StatTileView *tile : m_tiles)
        tile->setSelected(drill && tile->tile().drill == drill);
}

void TileGrid::setAddOpenElsewhere(std::function<void(QMenu &, const DetailSelection &)> add)
{
    m_addOpenElsewhere = std::move(add);
    for (StatTileView *tile : std::as_const(m_tiles))
        tile->setAddOpenElsewhere(m_addOpenElsewhere);
}

// Adds up the tallest tile of each row and the gaps between rows, the same way layOut places them.
// Five tiles of height 80 in 3 columns make two rows: 80 + 12 + 80 = 172.
int TileGrid::heightForWidth(int width) const
{
    if (m_tiles.isEmpty())
        return 0;
    const int columns = columnsAt(width);
    int height = 0;
    for (qsizetype row = 0; row * columns < m_tiles.size(); ++row) {
        int rowHeight = 0;
        for (qsizetype i = row * columns; i < std::min<qsizetype>(m_tiles.size(), (row + 1) * columns); ++i)
            rowHeight = std::max(rowHeight, m_tiles[i]->sizeHint().height());
        height += rowHeight + (row > 0 ? gap : 0);
    }
    return height;
}

QSize TileGrid::sizeHint() const
{
    // Asks for room for up to four columns: four tiles at 190 give 4 * (190 + 12) = 808.
    const int width = int(std::min<qsizetype>(m_tiles.size(), 4)) * (m_minimumWidth + gap);
    return {width, heightForWidth(width)};
}

QSize TileGrid::minimumSizeHint() const
{
    return {m_minimumWidth, heightForWidth(m_minimumWidth)};
}

void TileGrid::setMinimumColumnWidth(int width)
{
    if (width == m_minimumWidth)
        return;
    m_minimumWidth = width;
    updateGeometry();
    layOut();
}

void TileGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut();
}

// The cases are tried in order: all tiles fit on one row, one too many can be squeezed in, or
// several rows are needed. Five tiles at width 900 do not fit at 190, which takes 5 * 190 + 4 * 12
// = 998, but do at 170, which takes 898, so they share one row.
int TileGrid::columnsAt(int width) const
{
    // No more columns than tiles: an empty column would only narrow the tiles there are and cut
    // their details.
    const int fit = flowgeometry::columnCount(width, m_minimumWidth, gap);
    const int count = int(m_tiles.size());
    if (m_tiles.isEmpty() || fit >= count)
        return m_tiles.isEmpty() ? fit : count;
    // One tile more than fits: narrower tiles keep it on the row rather than alone on the next.
    if (count == fit + 1 && flowgeometry::columnCount(width, std::min(m_minimumWidth, tileNarrowestWidth), gap) >= count)
        return count;
    // Otherwise the rows there must be, as evenly filled as they go: no tile left alone below.
    const int rows = (count + fit - 1) / fit;
    // Both divisions round up. For 7 tiles where 5 fit, rows is (7 + 4) / 5 = 2 and the columns
    // are (7 + 1) / 2 = 4, giving rows of 4 and 3 rather than 5 and 2.
    return (count + rows - 1) / rows;
}

void TileGrid::layOut()
{
    const int width = this->width();
    m_columns = columnsAt(width);
    // Kept as a fraction: 500 wide with 3 columns gives (500 - 24) / 3, about 158.67.
    const double columnWidth = (width - double(gap) * (m_columns - 1)) / m_columns;
    int y = 0;
    for (qsizetype row = 0; row * m_columns < m_tiles.size(); ++row) {
        int rowHeight = 0;
        const qsizetype first = row * m_columns;
        const qsizetype end = std::min<qsizetype>(m_tiles.size(), first + m_columns);
        for (qsizetype i = first; i < end; ++i)
            rowHeight = std::max(rowHeight, m_tiles[i]->sizeHint().height());
        for (qsizetype i = first; i < end; ++i) {
            // Each position is rounded from the exact value, so rounding errors do not add up
            // along the row. At 500 wide with 3 columns the tiles start at 0, 171 and 341, each
            // 159 wide, and the last ends at exactly 500.
            const int x = int(std::round(double(i - first) * (columnWidth + gap)));
            m_tiles[i]->setGeometry(x, y, int(std::round(columnWidth)), rowHeight);
        }
        y += rowHeight + gap;
    }
}
