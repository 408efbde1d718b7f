/*
 * Draws a board page in one of three ways: a table per group, lanes of card columns, or a grid of
 * time-in-status figures. The table and column panes compare a key of the page's state with the
 * one last drawn and, if it differs, copy the board and items into a shared snapshot and give a
 * lazy stack one entry per group, with a guessed size and a function that builds the widgets
 * later. Groups are kept as indices into that snapshot, so the two are replaced together. The
 * insights pane instead keeps a pointer to the model and redraws when the page is shown or the
 * issue history changes. The factory at the end picks the pane for a mode.
 */
#include "boardtools/views/BoardLayoutViews.h"

#include "boardtools/views/BoardCards.h"
#include "boardtools/views/LazyStack.h"

#include "boards/BoardLayout.h"
#include "boards/ProjectStore.h"
#include "boardtools/BoardInsights.h"
#include "foundation/Logging.h"
#include "issues/IssueStore.h"
#include "metrics/DurationFormat.h"
#include "metrics/MetricsWindow.h"
#include "platform/Preferences.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "shell/Shell.h"
#include "stats/StatsTable.h"
#include "ui/AvatarCache.h"
#include "ui/AvatarStack.h"
#include "ui/Kit.h"
#include "ui/PageScrollArea.h"
#include "ui/Spinner.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTransform>
#include <QVBoxLayout>

#include <cmath>
#include <cstdint>

namespace {

//! The number of a group's or column's items, in digits of one width so that counts line up.
kit::Label *itemCount(qsizetype count, QWidget *parent)
{
    auto *label = kit::label(QString::number(count), TextStyle::Body, ThemeColor::TextSecondary, parent);
    label->setObjectName(QStringLiteral("itemCount"));
    QFont digits = kit::withMonospacedDigits(theme::font(TextStyle::Body));
    label->setFont(digits);
    return label;
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point at a
// newly added tint. Secondary breaks out to the last return, which also answers a value outside
// the enumerators.
QColor tintColor(boardcells::StateIcon::Tint tint)
{
    switch (tint) {
    case boardcells::StateIcon::Tint::Green: return theme::color(ThemeColor::Green);
    case boardcells::StateIcon::Tint::Purple: return theme::color(ThemeColor::Purple);
    case boardcells::StateIcon::Tint::Red: return theme::color(ThemeColor::Red);
    case boardcells::StateIcon::Tint::Secondary: break;
    }
    return theme::color(ThemeColor::TextSecondary);
}

// An 8-point dot of an option's colour.
QPixmap dot(const QColor &color)
{
    QPixmap pixmap(8, 8);
    // A new pixmap's contents are undefined, so without this the corners outside the circle could
    // show stray pixels.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(0, 0, 8, 8));
    return pixmap;
}

// A value label: the option's dot and the value's text, or the fallback in the secondary style;
// `weight`, when given, replaces the style's own.
QWidget *valueLabelWidget(const std::optional<boardcells::ValueLabel> &label, TextStyle style, QWidget *parent,
                          std::optional<QFont::Weight> weight = std::nullopt)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    // A missing value still gives a widget, so callers can add the result without a null check;
    // being hidden, it takes no room in their layouts.
    if (!label) {
        row->hide();
        return row;
    }
    if (label->dot) {
        auto *dotLabel = new QLabel(row);
        dotLabel->setPixmap(dot(*label->dot));
        layout->addWidget(dotLabel);
    }
    auto *text = kit::label(QString(), style, label->secondary ? ThemeColor::TextSecondary : ThemeColor::TextPrimary, row);
    text->setObjectName(QStringLiteral("valueText"));
    if (weight)
        text->setFont(theme::font(style, *weight));
    // A long option name is cut with "…" (whole on hover) rather than widening its column or
    // header; the row asks for no more than the whole name, so what follows stays beside it.
    text->setName(label->text);
    layout->addWidget(text, 1);
    // Measured after the weight has been applied: a bolder font can have wider glyphs, and a limit
    // taken from the lighter one could cut a name that would fit.
    const QMargins margins = text->contentsMargins();
    const int whole = text->fontMetrics().horizontalAdvance(label->text) + margins.left() + margins.right() + 1;
    // For a name 60 pixels wide and no margins, the limit is 60 + 1 = 61 pixels, and with a dot 8
    // + 5 + 61 = 74.
    row->setMaximumWidth((label->dot ? 8 + layout->spacing() : 0) + whole);
    return row;
}

// A header's value takes the room it needs before the trailing space does.
constexpr int kValueStretch = 100;

StatsCell textCell(QString text, ThemeColor color = ThemeColor::TextPrimary)
{
    return StatsCell{TextCell{std::move(text), color, false}, QString()};
}

} // namespace

// Turns one field of an item into a table cell according to the alternative that
// boardcells::fieldCell returns. People, labels and progress become form cells; whatever remains
// is shown as plain text, with the option's dot added if it is a value label.
StatsCell boardTableCell(const Board &board, const BoardItem &item, const QString &field)
{
    const boardcells::FieldCell cell = boardcells::fieldCell(board, item, field);
    const QString text = boardcells::fieldCellText(cell);
    // Faces, label chips and the progress bar are drawn as such; their text is the tooltip.
    if (const auto *people = std::get_if<boardcells::Avatars>(&cell))
        return StatsCell{FieldFormCell{people->people}, text};
    // FieldFormCell is filled by position, so the empty braces mean no people here, and neither
    // people nor labels in the progress case below.
    if (const auto *labels = std::get_if<boardcells::Labels>(&cell))
        return StatsCell{FieldFormCell{{}, labels->labels}, text};
    if (const auto *progress = std::get_if<boardcells::Progress>(&cell))
        return StatsCell{FieldFormCell{{}, {}, progress->percent, progress->text}, text};
    // textCell puts a TextCell in the content, which is why the std::get below can't throw.
    StatsCell shown = textCell(text);
    if (const auto *label = std::get_if<boardcells::ValueLabel>(&cell))
        std::get<TextCell>(shown.content).dot = label->dot;
    return shown;
}

namespace {

// The page's scroll area: Home, End and Page Up and Down reach a board's ends as they do a page's.
QScrollArea *scroller(QWidget *parent, QWidget *body)
{
    auto *scroll = new PageScrollArea(parent);
    // A null body leaves the area empty for the caller to fill, as lazyStackIn does through its
    // LazyStack.
    if (body)
        scroll->setWidget(body);
    return scroll;
}

// A layout pane's whole area: a scroll area holding a stack whose entries are made as they come
// into sight.
LazyStack *lazyStackIn(QWidget *pane)
{
    auto *outer = new QVBoxLayout(pane);
    outer->setContentsMargins(0, 0, 0, 0);
    QScrollArea *scroll = scroller(pane, nullptr);
    outer->addWidget(scroll);
    return new LazyStack(scroll);
}

} // namespace

// --- FlowRow ------------------------------------------------------------------------------------

FlowRow::FlowRow(double spacing, QWidget *parent)
    : QLayout(parent)
    , m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

// QLayout leaves deleting the items to its subclass. takeAt answers null once the list is empty,
// which ends the loop, and the call resolves to this class's own version because the object is
// still a FlowRow here.
FlowRow::~FlowRow()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowRow::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

// Null for an index out of range is part of QLayout's contract: code that empties a layout calls
// takeAt(0) until it gets null. The item belongs to the caller afterwards.
QLayoutItem *FlowRow::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

// The preferred sizes in the order of m_items. setGeometry pairs sizes, origins and items by
// index, so none may be skipped here, not even an item with an empty size.
QList<QSizeF> FlowRow::sizes() const
{
    QList<QSizeF> out;
    for (const QLayoutItem *item : m_items)
        out.append(QSizeF(item->sizeHint()));
    return out;
}

QSize FlowRow::sizeHint() const
{
    // No width is given, unlike in heightForWidth and setGeometry, which pass on the one they were
    // handed.
    return boardcells::flowRow(sizes(), m_spacing, std::nullopt).size.toSize();
}

// Takes the largest minimum width and the largest minimum height, not their sums, since the items
// may wrap: minimums of 40 x 20 and 60 x 10 give 60 x 20. With no items this is the default QSize,
// which is -1 by -1.
QSize FlowRow::minimumSize() const
{
    QSize least;
    for (const QLayoutItem *item : m_items)
        least = least.expandedTo(item->minimumSize());
    return least;
}

int FlowRow::heightForWidth(int width) const
{
    // Rounded up, so that a fractional height such as 30.2 asks for 31 pixels and the last row
    // isn't cut.
    return int(std::ceil(boardcells::flowRow(sizes(), m_spacing, double(width)).size.height()));
}

void FlowRow::setGeometry(const QRect &rect)
{
    // The base class records the rectangle, which geometry() then answers.
    QLayout::setGeometry(rect);
    // Measured once for both uses below, so that each item gets the very size its place was worked
    // out from.
    const QList<QSizeF> measured = sizes();
    // The origins are relative to the layout's own corner, so the rectangle's position is added to
    // each: an origin of (50, 24) in a rectangle at (10, 5) puts the item at (60, 29).
    const boardcells::FlowPlacement placement = boardcells::flowRow(measured, m_spacing, double(rect.width()));
    for (qsizetype i = 0; i < m_items.size(); ++i)
        m_items.at(i)->setGeometry(QRect((rect.topLeft() + placement.origins.at(i)).toPoint(), measured.at(i).toSize()));
}

// --- What a layout is drawn from ------------------------------------------------------------

BoardPaneKey BoardPaneKey::of(const BoardPageModel &model)
{
    // The key must hold each piece of model state that the table and column panes draw from. A
    // piece they read but that is missing here could change and leave the old drawing up.
    BoardPaneKey key;
    // False while the board or its items are absent; both panes then show an empty stack.
    key.shown = model.board() && model.items();
    key.revision = model.revision();
    key.query = model.appliedFilter();
    key.mode = model.mode();
    key.groupBy = model.groupBy();
    key.columnBy = model.columnBy();
    key.sortBy = model.sortBy();
    if (const BoardView *view = model.currentView())
        key.visibleFields = view->visibleFields;
    return key;
}

// Compares and stores in one step. True obliges the caller to draw now, since the next call with
// the same state answers false. An empty `shown` equals no key, so the first call is true.
bool BoardPaneKey::renew(std::optional<BoardPaneKey> &shown, const BoardPageModel &model)
{
    BoardPaneKey key = of(model);
    if (shown == key)
        return false;
    shown = std::move(key);
    return true;
}

// Copies the board and the item list out of the model, so that widgets and closures can go on
// using them after the model has moved on. What the model lacks stays at its default, such as an
// empty list.
std::shared_ptr<const BoardPaneItems> BoardPaneItems::of(const BoardPageModel &model)
{
    auto copy = std::make_shared<BoardPaneItems>();
    if (const Board *board = model.board())
        copy->board = *board;
    if (const BoardItems *fetched = model.items())
        copy->items = fetched->items;
    return copy;
}

// Turns groups of item pointers into groups of indices into `items`, keeping the order of groups
// and rows. The pointers must lead into this list's own storage, so call it straight after `of`,
// while the model's list is unchanged. A group pointing at the third and then the first item gets
// the rows 2 and 0.
QList<BoardPaneItems::Group> BoardPaneItems::places(const QList<boardlayout::Group> &groups) const
{
    // The list shares the store's items until either changes: the groups point into them.
    const auto first = reinterpret_cast<std::uintptr_t>(items.constData());
    const auto end = reinterpret_cast<std::uintptr_t>(items.constData() + items.size());
    QList<Group> out;
    out.reserve(groups.size());
    for (const boardlayout::Group &group : groups) {
        Group placed{group.name, group.value, {}};
        placed.rows.reserve(group.items.size());
        for (const BoardItem *item : group.items) {
            // Compared as integers, because the order of pointers into different arrays is
            // unspecified in C++. A pointer from elsewhere is left out of its group; one that lies
            // 3 * sizeof(BoardItem) bytes past the first gives row 3.
            const auto at = reinterpret_cast<std::uintptr_t>(item);
            if (at >= first && at < end)
                placed.rows.append(qsizetype((at - first) / sizeof(BoardItem)));
        }
        out.append(std::move(placed));
    }
    return out;
}

// --- The table ----------------------------------------------------------------------------------

namespace {

// What a group's header and table take before they are made: corrected once made.
constexpr int kExpectedHeader = 44;
constexpr int kExpectedTableTop = 41;
constexpr int kRowHeight = 36;

} // namespace

BoardTableView::BoardTableView(QString org, std::function<void(const BoardItem &)> open, QWidget *parent, AvatarCache *avatars)
    : BoardLayoutPane(parent)
    , m_org(std::move(org))
    , m_open(std::move(open))
    , m_avatars(avatars)
{
    setObjectName(QStringLiteral("BoardTableView"));
    m_stack = lazyStackIn(this);
    m_stack->setMargins(QMargins(0, 0, 0, 20));
}

// Skips groups with no header set: those not made yet, and all of them while the page has no
// grouping field. The list can therefore be shorter than m_groups, and its positions are not group
// indices.
QList<QPushButton *> BoardTableView::headers() const
{
    QList<QPushButton *> out;
    for (const Made &made : m_made)
        if (made.header)
            out.append(made.header);
    return out;
}

// Groups without a table, such as those not made yet, are skipped, so positions here are not group
// indices either.
QList<StatsTable *> BoardTableView::tables() const
{
    QList<StatsTable *> out;
    for (const Made &made : m_made)
        if (made.table)
            out.append(made.table);
    return out;
}

// Rebuilds the stack's entries when the page's key has changed and otherwise leaves the widgets,
// and with them the scroll position, alone. m_collapsed and m_sort are kept through a rebuild.
void BoardTableView::showPage(const BoardPageModel &model)
{
    if (!BoardPaneKey::renew(m_shownKey, model))
        return;
    m_made.clear();
    m_groups.clear();
    m_items.reset();
    if (!m_shownKey->shown) {
        m_stack->setEntries({});
        return;
    }
    // Set before the entries are put together, because expectedSize reads it for each of them.
    m_groupBy = model.groupBy();
    m_shapes = boardcells::tableColumns(m_shownKey->visibleFields);
    m_items = BoardPaneItems::of(model);
    // The page's own order: its sort and its query, not the board's raw order.
    m_groups = m_items->places(model.groups());
    // makeGroup writes to its own slot of m_made, so the slots must exist before the stack gets
    // entries that can call it.
    m_made.resize(m_groups.size());
    QList<LazyStack::Entry> entries;
    entries.reserve(m_groups.size());
    for (qsizetype i = 0; i < m_groups.size(); ++i)
        entries.append({expectedSize(i), [this, i](QWidget *parent) { return makeGroup(i, parent); }});
    m_stack->setEntries(std::move(entries));
}

// A guess at a group's height before its widgets exist; the width is left at 0. Ten rows under a
// header come to 44 + 41 + 10 * 36 = 445, the same group collapsed to 44, and ten rows without
// grouping to 401.
QSize BoardTableView::expectedSize(qsizetype index) const
{
    const BoardPaneItems::Group &group = m_groups.at(index);
    const bool collapsed = m_groupBy && m_collapsed.contains(group.name);
    const int header = m_groupBy ? kExpectedHeader : 0;
    return {0, header + (collapsed ? 0 : kExpectedTableTop + kRowHeight * int(group.rows.size()))};
}

// Builds one group's widgets when the stack asks for them, and again after a click on its header
// has folded or unfolded it. The header is there only when the page is grouped, and the table only
// when the group is not collapsed.
QWidget *BoardTableView::makeGroup(qsizetype index, QWidget *parent)
{
    const BoardPaneItems::Group &group = m_groups.at(index);
    // A second owner of the snapshot, copied into the closures below: showPage may reset m_items
    // while this group's widgets still exist, and their handlers must still find the items.
    const std::shared_ptr<const BoardPaneItems> shared = m_items;
    const Board &board = shared->board;
    auto *entry = new QWidget(parent);
    auto *column = new QVBoxLayout(entry);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    Made &made = m_made[index];
    // Folding is remembered by group name, not by index, so it survives a redraw that reorders the
    // groups. Without grouping nothing counts as collapsed, as there would be no header to unfold
    // it with.
    const bool collapsed = m_groupBy && m_collapsed.contains(group.name);
    if (m_groupBy) {
        auto *header = new QPushButton(entry);
        header->setFlat(true);
        header->setObjectName(group.name);
        auto *row = new QHBoxLayout(header);
        row->setContentsMargins(16, 14, 16, 6);
        row->setSpacing(6);
        auto *chevron = new QLabel(header);
        QPixmap arrow = Symbols::icon(QStringLiteral("chevron.right"), theme::color(ThemeColor::TextSecondary)).pixmap(12, 12);
        // The symbol points right, for a folded group; a quarter turn clockwise makes it point
        // down for an open one.
        if (!collapsed)
            arrow = arrow.transformed(QTransform().rotate(90));
        chevron->setPixmap(arrow);
        row->addWidget(chevron);
        row->addWidget(valueLabelWidget(boardcells::valueLabel(board, *m_groupBy, group.value, group.name), TextStyle::Headline, header),
                       kValueStretch);
        row->addWidget(itemCount(group.rows.size(), header));
        row->addStretch(1);
        // A push button works out its size from its own text and icon, not from a layout placed
        // inside it, so without this the row could be squashed.
        header->setMinimumHeight(row->sizeHint().height());
        // Copied because `group` refers into m_groups, which the next showPage clears while the
        // click handler may still be connected.
        const QString name = group.name;
        connect(header, &QPushButton::clicked, this, [this, name, index] {
            // remove answers false if the name wasn't in the set, so this one test toggles: a
            // folded group is unfolded, and an open one is added.
            if (!m_collapsed.remove(name))
                m_collapsed.insert(name);
            // After the click has been handled: the button goes when its group is made again.
            QMetaObject::invokeMethod(this, [this, name, index] {
                // The page may have been redrawn between the click and this queued call. The index
                // is used only if it still leads to the group that was clicked.
                if (index < m_groups.size() && m_groups.at(index).name == name)
                    m_stack->remake(index, expectedSize(index));
            }, Qt::QueuedConnection);
        });
        column->addWidget(header);
        made.header = header;
    }
    if (collapsed)
        return entry;
    // Rows point into the items the layout holds (each column keeps them alive): a group of
    // thousands copies none of them.
    using Row = const BoardItem *;
    QList<Row> rows;
    rows.reserve(group.rows.size());
    for (const qsizetype place : group.rows)
        rows.append(&shared->items.at(place));
    // Each column joins a shape with two functions, the first giving a row's sort key and the
    // second its cell.
    QList<StatsColumn<Row>> columns;
    for (const StatsColumnShape &shape : std::as_const(m_shapes)) {
        // The title column is built apart from the others because its cell combines the state
        // symbol, the title and the reference, whereas the others each show one field.
        if (shape.id == u"title") {
            columns.append({shape, [shared](const Row &item) { return boardcells::titleSortKey(*item); },
                            [shared](const Row &item) {
                                const std::optional<QString> reference = boardcells::referenceText(*item);
                                StatsCell cell = textCell(item->title);
                                cell.tooltip = reference.value_or(QString());
                                const boardcells::StateIcon icon = boardcells::stateIcon(*item);
                                std::get<TextCell>(cell.content).symbol = std::pair{icon.symbol, tintColor(icon.tint)};
                                // The reference follows the title after two spaces: "Fix crash"
                                // with the reference text "#12" reads "Fix crash  #12". Without a
                                // reference the title stands alone and the tooltip is empty.
                                if (reference)
                                    std::get<TextCell>(cell.content).text += QStringLiteral("  ") + *reference;
                                return cell;
                            }});
            continue;
        }
        // Copied, since the closures outlive this loop's reference into m_shapes, which showPage
        // replaces.
        const QString field = shape.id;
        columns.append({shape, [shared, field](const Row &item) { return boardcells::fieldSortKey(*item, field); },
                        [shared, field](const Row &item) { return boardTableCell(shared->board, *item, field); }});
    }
    auto *table = new StatsTable(entry);
    table->setAvatars(m_avatars);
    // Rows are identified by item id. The click and menu handlers below get that id back and look
    // the item up again through itemOf.
    table->setContent(statsTableContent(std::move(rows), columns, [](const Row &item) { return item->id; }));
    table->setSort(m_sort);
    table->setContentsMargins(8, 0, 8, 0);
    // The tables share one sort. A choice made in one is stored and passed to the tables that
    // exist now; a group made later takes it from m_sort when it is built, as above.
    connect(table, &StatsTable::sortChanged, this, [this](const StatsSort &sort) {
        m_sort = sort;
        for (StatsTable *other : tables())
            other->setSort(sort);
    });
    // The handlers need their own list of indices, as `group` refers into m_groups. It fits the
    // snapshot in `shared`, and the two must be captured together: these indices would mean other
    // items in a newer snapshot.
    const QList<qsizetype> places = group.rows;
    // Walks through this group's rows until the id matches, a cost paid just when a row is clicked
    // or its menu opened. Null means that no row has the id, and both handlers test for it. The
    // pointer stays valid as long as the closure holds `shared`.
    const auto itemOf = [shared, places](const QString &id) -> const BoardItem * {
        for (const qsizetype place : places)
            if (shared->items.at(place).id == id)
                return &shared->items.at(place);
        return nullptr;
    };
    connect(table, &StatsTable::rowClicked, this, [this, itemOf](const QString &id) {
        if (const BoardItem *item = itemOf(id); item && m_open)
            m_open(*item);
    });
    // itemMenu() is asked when the menu opens, not when the table is made, so a menu function set
    // in the meantime is used.
    table->setContextMenu([this, itemOf](QMenu &menu, const QString &id) {
        if (const BoardItem *item = itemOf(id); item && itemMenu())
            itemMenu()(menu, *item);
    });
    column->addWidget(table);
    made.table = table;
    return entry;
}

// --- The columns --------------------------------------------------------------------------------

namespace {

constexpr int kColumnWidth = 290;
constexpr int kColumnGap = 12;
// What a lane takes before it is made: a guess from its tallest column, corrected once made.
constexpr int kExpectedCard = 96;
constexpr int kExpectedColumnTop = 40;
constexpr int kExpectedLaneHeader = 30;

//! A column's faint rounded ground, painted from the theme as it is now so that it follows the
//! appearance.
class BoardColumnFrame final : public QFrame
{
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QColor ground = theme::color(ThemeColor::TextQuaternary);
        // Scales the alpha the theme colour already has instead of replacing it: 0.4 becomes 0.14.
        ground.setAlphaF(ground.alphaF() * 0.35);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ground);
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
    }
};

} // namespace

BoardColumnsView::BoardColumnsView(AvatarCache &avatars, std::function<void(const BoardItem &)> open, QWidget *parent)
    : BoardLayoutPane(parent)
    , m_avatars(avatars)
    , m_open(std::move(open))
{
    setObjectName(QStringLiteral("BoardColumnsView"));
    m_stack = lazyStackIn(this);
    m_stack->setMargins(QMargins(16, 16, 16, 16));
    m_stack->setSpacing(18);
}

// Lists come lane by lane and, within a lane, column by column. A QPointer turns null when its
// widget is deleted, so lanes whose widgets are gone are skipped, as are those not made yet.
QList<BoardCardList *> BoardColumnsView::cardLists() const
{
    QList<BoardCardList *> out;
    for (const QList<QPointer<BoardCardList>> &lane : m_lists)
        for (const QPointer<BoardCardList> &list : lane)
            if (list)
                out.append(list);
    return out;
}

// Works out the lanes, their columns and the flat lists of titles and card ids at once, but leaves
// the widgets to makeLane. m_cards and m_columnTitles therefore cover lanes that have not been
// made.
void BoardColumnsView::showPage(const BoardPageModel &model)
{
    if (!BoardPaneKey::renew(m_shownKey, model))
        return;
    m_lanes.clear();
    m_lists.clear();
    m_cards.clear();
    m_columnTitles.clear();
    m_items.reset();
    if (!m_shownKey->shown) {
        m_stack->setEntries({});
        return;
    }
    // "Status" stands in when the page names no column field. This must be settled before the loop
    // below, which drops the column's own field from the cards.
    m_columnBy = model.columnBy().value_or(QStringLiteral("Status"));
    m_swimlaneBy = model.groupBy();
    m_shownFields.clear();
    // The card shows its title, assignees and column already; the lane's field stays on the card.
    for (const QString &field : std::as_const(m_shownKey->visibleFields))
        if (field.compare(u"title", Qt::CaseInsensitive) != 0 && field.compare(u"assignees", Qt::CaseInsensitive) != 0
            && field.compare(m_columnBy, Qt::CaseInsensitive) != 0)
            m_shownFields.append(field);
    m_items = BoardPaneItems::of(model);
    // The page works the lanes and their columns out in its board mode; another mode's page is
    // grouped here the same way.
    const QList<boardlayout::Group> &lanes = model.groups();
    QList<QList<boardlayout::Group>> columns = model.columns();
    // The counts differ when the model's columns don't go with its lanes, as when it has worked
    // none out. Afterwards there is one list of columns per lane, which columns.at(i) below
    // depends on.
    if (columns.size() != lanes.size()) {
        columns.clear();
        for (const boardlayout::Group &lane : lanes)
            columns.append(boardlayout::groups(lane.items, m_columnBy, *model.board(), true));
    }
    // places gives one group for each it is handed, in the same order, so the index i fits
    // placedLanes and columns alike.
    const QList<BoardPaneItems::Group> placedLanes = m_items->places(lanes);
    QList<LazyStack::Entry> entries;
    for (qsizetype i = 0; i < placedLanes.size(); ++i) {
        Lane lane{placedLanes.at(i), m_items->places(columns.at(i))};
        for (const BoardPaneItems::Group &column : std::as_const(lane.columns)) {
            // Titles are repeated for each lane: two lanes of three columns give six.
            m_columnTitles.append(column.name);
            for (const qsizetype place : column.rows)
                m_cards.append(m_items->items.at(place).id);
        }
        // Appended before the entry is made, because expectedSize(i) reads m_lanes.at(i).
        m_lanes.append(std::move(lane));
        entries.append({expectedSize(i), [this, i](QWidget *parent) { return makeLane(i, parent); }});
    }
    // makeLane writes to the slot of its index, so the slots must exist before the stack gets its
    // entries.
    m_lists.resize(m_lanes.size());
    m_stack->setEntries(std::move(entries));
}

// A guess at the lane's size from its number of columns and its tallest one. Three columns of 2, 5
// and 0 cards with swimlanes are 3 * 290 + 2 * 12 = 894 wide and 30 + 40 + 5 * 96 = 550 high. The
// std::max on the gaps keeps a lane without columns at a width of 0 rather than -12.
QSize BoardColumnsView::expectedSize(qsizetype index) const
{
    const Lane &lane = m_lanes.at(index);
    qsizetype tallest = 0;
    for (const BoardPaneItems::Group &column : lane.columns)
        tallest = std::max(tallest, column.rows.size());
    const int columns = int(lane.columns.size());
    const int width = columns * kColumnWidth + std::max(0, columns - 1) * kColumnGap;
    return {width, (m_swimlaneBy ? kExpectedLaneHeader : 0) + kExpectedColumnTop + kExpectedCard * int(tallest)};
}

// Builds one lane when the stack asks for it: a header if the page has swimlanes, then a row of
// columns of fixed width, each with its own header and card list. It reads m_lanes, m_lists and
// m_shownFields, which showPage must have filled first.
QWidget *BoardColumnsView::makeLane(qsizetype index, QWidget *parent)
{
    const Lane &lane = m_lanes.at(index);
    const std::shared_ptr<const BoardPaneItems> shared = m_items;
    const Board &board = shared->board;
    auto *entry = new QWidget(parent);
    auto *laneColumn = new QVBoxLayout(entry);
    laneColumn->setContentsMargins(0, 0, 0, 0);
    laneColumn->setSpacing(8);
    if (m_swimlaneBy) {
        auto *header = new QHBoxLayout;
        header->setSpacing(6);
        header->addWidget(valueLabelWidget(boardcells::valueLabel(board, *m_swimlaneBy, lane.lane.value, lane.lane.name),
                                           TextStyle::Headline, entry),
                          kValueStretch);
        header->addWidget(kit::label(QString::number(lane.lane.rows.size()), TextStyle::Body, ThemeColor::TextSecondary, entry));
        header->addStretch(1);
        laneColumn->addLayout(header);
    }
    auto *columnsRow = new QHBoxLayout;
    columnsRow->setSpacing(kColumnGap);
    columnsRow->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    QList<QPointer<BoardCardList>> &lists = m_lists[index];
    // Emptied first, so that a lane made a second time doesn't keep its earlier lists beside the
    // new ones.
    lists.clear();
    for (const BoardPaneItems::Group &group : lane.columns) {
        auto *column = new BoardColumnFrame(entry);
        column->setObjectName(QStringLiteral("BoardColumn"));
        column->setFixedWidth(kColumnWidth);
        auto *stack = new QVBoxLayout(column);
        stack->setContentsMargins(8, 8, 8, 8);
        stack->setSpacing(8);
        auto *header = new QHBoxLayout;
        header->setContentsMargins(4, 0, 4, 0);
        header->setSpacing(6);
        header->addWidget(valueLabelWidget(boardcells::valueLabel(board, m_columnBy, group.value, group.name), TextStyle::Callout, column,
                                            QFont::DemiBold),
                          kValueStretch);
        header->addWidget(itemCount(group.rows.size(), column));
        header->addStretch(1);
        stack->addLayout(header);
        // The column's cards are painted by an item view as they come into sight, each worked out
        // when first painted or measured.
        auto *cards = new BoardCardList(m_avatars, column);
        cards->onOpen = m_open;
        cards->itemMenu = itemMenu();
        // The column's margins of 8 on each side leave 290 - 16 = 274 for the cards.
        cards->setFixedWidth(kColumnWidth - 16);
        // The function given to setCards runs after this method has returned, so it captures
        // copies of the indices and fields. `group` and m_shownFields both belong to the view and
        // change with the next showPage.
        const QList<qsizetype> places = group.rows;
        const QStringList shown = m_shownFields;
        cards->setCards(places.size(), [shared, places, shown](qsizetype row) {
            return BoardCardData::of(shared->board, shared->items.at(places.at(row)), shown);
        });
        // A column without cards keeps its header and its count of 0; just the list is hidden. It
        // still joins `lists`, so cardLists reports it.
        cards->setVisible(!group.rows.isEmpty());
        stack->addWidget(cards);
        lists.append(cards);
        stack->addStretch(1);
        // Aligned to the top, a column is as high as its own cards need; without an alignment the
        // row would stretch it to the height of the tallest.
        columnsRow->addWidget(column, 0, Qt::AlignTop);
    }
    columnsRow->addStretch(1);
    laneColumn->addLayout(columnsRow);
    return entry;
}

// --- The insights -------------------------------------------------------------------------------

BoardInsightsView::BoardInsightsView(IssueStore &issues, Preferences &preferences, QString org, QString windowId, QWidget *parent)
    : BoardLayoutPane(parent)
    , m_issues(issues)
    , m_preferences(preferences)
    , m_org(std::move(org))
    , m_windowId(std::move(windowId))
    , m_rows(&boardinsights::rows)
{
    setObjectName(QStringLiteral("BoardInsightsView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Made without a parent: scroller hands it to the scroll area at the end, and
    // QScrollArea::setWidget takes ownership.
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    m_caption = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, body)->wrapping();
    column->addWidget(m_caption);
    m_loading = new QWidget(body);
    auto *loadingRow = new QHBoxLayout(m_loading);
    loadingRow->setContentsMargins(0, 0, 0, 0);
    loadingRow->setSpacing(8);
    loadingRow->addWidget(new Spinner(16, m_loading));
    loadingRow->addWidget(kit::label(QStringLiteral("Loading issue history"), TextStyle::Body, ThemeColor::TextSecondary, m_loading));
    loadingRow->addStretch(1);
    column->addWidget(m_loading);
    m_grid = new BoardInsightsGrid(body);
    column->addWidget(m_grid, 0, Qt::AlignLeft);
    column->addStretch(1);
    outer->addWidget(scroller(this, body));
    connect(&m_issues, &IssueStore::historyChanged, this, [this](const QString &login) {
        // The signal names the login it is about, and changes to the history of any other are
        // passed over.
        if (login == m_org)
            redraw();
    });
}

// Keeps the address, not a copy, because redraw also runs later on when the history changes. The
// model must therefore stay alive for as long as this view can redraw. No BoardPaneKey is needed,
// as redraw has a key of its own.
void BoardInsightsView::showPage(const BoardPageModel &model)
{
    m_model = &model;
    redraw();
}

QString BoardInsightsView::caption() const
{
    return m_caption->text();
}

bool BoardInsightsView::showsLoading() const
{
    // isHidden tells whether the row itself was hidden. isVisible would also be false while the
    // view around it is not on screen.
    return !m_loading->isHidden();
}

// Starts a refresh of the issue history each time the view is shown, reaching back as many days as
// the chosen metrics window needs at that moment.
void BoardInsightsView::showEvent(QShowEvent *event)
{
    BoardLayoutPane::showEvent(event);
    // Cancelled before it is replaced: once the member holds a new token, the view has no means
    // left to stop the earlier refresh.
    m_sync.cancel();
    m_sync = CancellationToken();
    const qint64 days = chosenMetricsWindow(m_preferences, m_windowId).fetchDays(QDateTime::currentDateTimeUtc());
    // Nothing here waits for the outcome; the view draws again when historyChanged arrives.
    async::detach(m_issues.sync(m_org, int(days), false, m_sync), lcApp(), QStringLiteral("the board insights' refresh"));
}

void BoardInsightsView::setRowsFunction(RowsFunction rows)
{
    m_rows = std::move(rows);
    // The key covers the inputs of the rows function but not the function itself, so without this
    // reset unchanged inputs would keep the rows of the previous one.
    m_shownRows.reset();
    redraw();
}

// Renews the caption and the loading row on each call, but works the rows out only when their key
// has changed, so calling it often costs little.
void BoardInsightsView::redraw()
{
    const MetricsWindow window = chosenMetricsWindow(m_preferences, m_windowId);
    const QString period = window.title().toLower();
    // A rolling window gets an article: one titled "Last 30 days" would read "over the last 30
    // days". Other kinds go in without "the".
    m_caption->setText(QStringLiteral("Time in each status over ") + (window.kind().isRolling() ? QStringLiteral("the ") : QString())
                       + period
                       + QStringLiteral(", from the issues' board history, and how many of this view's items sit in each status "
                                        "now. Spells still running aren't counted in the time."));
    const IssueHistory *history = m_issues.history(m_org);
    m_loading->setVisible(history == nullptr);
    // The model is null until the first showPage, and redraw can run before that, through
    // historyChanged or setRowsFunction.
    const Board *board = m_model ? m_model->board() : nullptr;
    const BoardItems *items = m_model ? m_model->items() : nullptr;
    if (!board) {
        // Forgetting the key along with the rows makes sure that the same board, when it comes
        // back, is drawn again rather than taken as already on show.
        m_shownRows.reset();
        m_grid->setRows({});
        return;
    }
    // Whole minutes, so that the redraws of one minute that change nothing else keep the grid.
    const QDateTime minute = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() / 60 * 60, QTimeZone::utc());
    // Covers each input of the rows function. The history is represented by its revision and by
    // whether it exists, which avoids copying it; items the model lacks count as an empty list.
    // The time before this is cut by integer division, so second 125 counts as 120.
    RowsKey key{*board, items ? items->items : QList<BoardItem>(), m_issues.revision(m_org), history != nullptr,
                window.interval(minute).start};
    if (m_shownRows == key)
        return;
    // `history` may still be null here, while the loading row is on show, so a rows function has
    // to accept null.
    const QList<boardinsights::Row> rows = m_rows(key.board, key.items, history, key.windowStart);
    // Moved from only now, because the call above reads the board, the items and the window's
    // start out of it.
    m_shownRows = std::move(key);
    m_grid->setRows(rows);
}

namespace {

//! A median's bar at a fixed width, drawn as the stats tables draw theirs.
class BarView final : public QWidget
{
public:
    BarView(BarCell cell, QWidget *parent)
        : QWidget(parent)
        , m_cell(std::move(cell))
    {
        setFixedSize(BoardInsightsGrid::kBarWidth, fontMetrics().height());
    }

    const BarCell &cell() const { return m_cell; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        StatsTable::paintBar(painter, m_cell, QRectF(rect()));
    }

private:
    BarCell m_cell;
};

} // namespace

BoardInsightsGrid::BoardInsightsGrid(QWidget *parent)
    : QWidget(parent)
    , m_grid(new QGridLayout(this))
{
    setObjectName(QStringLiteral("insightsGrid"));
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(16);
    m_grid->setVerticalSpacing(10);
    m_grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The headings take the columns from 0 in this order, and the cells in setRows are laid out
    // the same way, so a change to one needs the same change in the other.
    int column = 0;
    for (const QString &heading : {QStringLiteral("Status"), QStringLiteral("Now"), QStringLiteral("Median time"),
                                   QStringLiteral("p75"), QStringLiteral("Spells")}) {
        auto *label = kit::label(heading, TextStyle::Callout, ThemeColor::TextSecondary, this);
        label->setObjectName(QStringLiteral("heading"));
        QFont font = label->font();
        font.setWeight(QFont::Medium);
        label->setFont(font);
        m_grid->addWidget(label, 0, column++, Qt::AlignLeft | Qt::AlignVCenter);
    }
    // Across the grid, as wide as its columns make it and no wider.
    QWidget *divider = kit::divider(Qt::Horizontal, this);
    divider->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // `column` has reached 5, the number of headings, so the divider spans the columns 0 to 4. It
    // lies in row 1, between the headings and the figures.
    m_grid->addWidget(divider, 1, 0, 1, column);
}

// Replaces the cells below the divider, unless the rows equal those already on show. The new
// widgets are also recorded in m_cells, which the getters below read.
void BoardInsightsGrid::setRows(const QList<boardinsights::Row> &rows)
{
    if (rows == m_rows && m_cells.size() == rows.size())
        return;
    m_rows = rows;
    for (const QList<QWidget *> &cells : std::as_const(m_cells))
        for (QWidget *cell : cells) {
            // deleteLater leaves the cell alive until the event loop runs again, so it is taken
            // out of the grid and hidden first; otherwise it would be painted beneath its
            // replacement for a moment.
            m_grid->removeWidget(cell);
            cell->hide();
            cell->deleteLater();
        }
    m_cells.clear();
    // One scale is made from the medians of all the rows, so that bars can be compared with one
    // another. A row without a median adds nothing to it.
    QList<double> medians;
    for (const boardinsights::Row &row : rows)
        if (row.time.median)
            medians.append(*row.time.median);
    m_scale = BarScale::of(medians);
    // Rows 0 and 1 belong to the headings and the divider.
    int line = 2;
    for (const boardinsights::Row &row : rows) {
        auto *status = new QWidget(this);
        auto *statusRow = new QHBoxLayout(status);
        statusRow->setContentsMargins(0, 0, 0, 0);
        statusRow->setSpacing(6);
        auto *dot = new kit::SymbolView(QStringLiteral("circle.fill"), boardlayout::optionColor(row.color), 8, status);
        // dot() and statuses() find their widgets through these object names and use the result
        // without a null check, so the names must match theirs.
        dot->setObjectName(QStringLiteral("dot"));
        statusRow->addWidget(dot, 0, Qt::AlignVCenter);
        auto *name = kit::label(row.status, TextStyle::Body, ThemeColor::TextPrimary, status);
        name->setObjectName(QStringLiteral("status"));
        statusRow->addWidget(name, 0, Qt::AlignVCenter);
        const auto figure = [this](const QString &text, ThemeColor color) {
            auto *label = kit::label(text, TextStyle::Body, color, this);
            label->setObjectName(QStringLiteral("figure"));
            // Digits of one width, so the counts line up down their columns.
            kit::useMonospacedDigits(label);
            return label;
        };
        // The order is relied on elsewhere: figures() reads the positions 1, 3 and 4 as labels and
        // median() reads position 2 as a BarView, both with static_cast. Moving a cell without
        // changing them would cast to the wrong type.
        const QList<QWidget *> cells{
            status,
            figure(QString::number(row.now), ThemeColor::TextPrimary),
            new BarView(BarCell{row.time.median, m_scale}, this),
            figure(row.time.p75 ? formatDuration(*row.time.p75) : QStringLiteral("-"), ThemeColor::TextSecondary),
            figure(QString::number(row.time.count), ThemeColor::TextSecondary),
        };
        for (int column = 0; column < cells.size(); ++column) {
            m_grid->addWidget(cells.at(column), line, column, Qt::AlignLeft | Qt::AlignVCenter);
            kit::showChild(cells.at(column));
        }
        m_cells.append(cells);
        ++line;
    }
}

QStringList BoardInsightsGrid::headings() const
{
    QStringList out;
    for (int column = 0; column < m_grid->columnCount(); ++column)
        if (QLayoutItem *item = m_grid->itemAtPosition(0, column))
            if (auto *label = qobject_cast<QLabel *>(item->widget()))
                out.append(label->text());
    return out;
}

QStringList BoardInsightsGrid::statuses() const
{
    QStringList out;
    for (const QList<QWidget *> &cells : m_cells)
        out.append(cells.first()->findChild<QLabel *>(QStringLiteral("status"))->text());
    return out;
}

// The current count, the p75 and the number of spells, as shown. Position 2 is left out because it
// holds a bar, which median() answers for. `position` must be the index of an existing row.
QStringList BoardInsightsGrid::figures(qsizetype position) const
{
    const QList<QWidget *> &cells = m_cells.at(position);
    return {static_cast<QLabel *>(cells.at(1))->text(), static_cast<QLabel *>(cells.at(3))->text(),
            static_cast<QLabel *>(cells.at(4))->text()};
}

QColor BoardInsightsGrid::dot(qsizetype position) const
{
    return m_cells.at(position).first()->findChild<kit::SymbolView *>(QStringLiteral("dot"))->tint();
}

BarCell BoardInsightsGrid::median(qsizetype position) const
{
    return static_cast<BarView *>(m_cells.at(position).at(2))->cell();
}

namespace boardtoolsviews {

// The returned function holds references to the three services, so they must outlive it as well as
// the panes it makes.
BoardLayoutPanes layoutPanes(IssueStore &issues, Preferences &preferences, AvatarCache &avatars)
{
    return [&issues, &preferences, &avatars](BoardPageModel::Mode mode, const QString &org, const QString &windowId,
                                            std::function<void(const BoardItem &)> open, QWidget *parent) -> BoardLayoutPane * {
        switch (mode) {
        case BoardPageModel::Mode::Table: return new BoardTableView(org, std::move(open), parent, &avatars);
        case BoardPageModel::Mode::Board: return new BoardColumnsView(avatars, std::move(open), parent);
        case BoardPageModel::Mode::Insights: return new BoardInsightsView(issues, preferences, org, windowId, parent);
        }
        // Reached only for a value outside the three modes, as each case above returns.
        return nullptr;
    };
}

// The factory is set on the class rather than on one view, so the shell's services must stay alive
// for as long as a board page may ask for a pane.
void registerLayouts(Shell &shell)
{
    ProjectBoardView::setLayoutPanes(layoutPanes(shell.get<IssueStore>(), shell.get<Preferences>(), shell.get<AvatarCache>()));
}

} // namespace boardtoolsviews
