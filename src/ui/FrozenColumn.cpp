/*
 * Overlays a table with a second tree view of the same model that shows one column. Changes to the
 * table's header run follow, which picks the column and copies its width, then place, which sets
 * the overlay's geometry; plain geometry changes run place alone. Sorting, resizing and scrolling
 * also travel back to the table, and m_syncing marks header changes made by this code so that they
 * are not echoed. The table needs its model and selection model before construction.
 */
#include "ui/FrozenColumn.h"

#include "platform/Theme.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>

#include <algorithm>

FrozenColumn::FrozenColumn(QTreeView *table)
    : QTreeView(table)
    , m_table(table)
{
    setObjectName(QStringLiteral("frozenColumn"));
    setModel(table->model());
    // setModel gave this view a selection model of its own. Replacing it does not delete it, so it
    // is kept here and deleted after the swap.
    QItemSelectionModel *own = selectionModel();
    setSelectionModel(table->selectionModel());
    delete own;
    // These settings are copied once. Indentation, row height mode and scroll mode affect where
    // rows fall, so they have to match for the lines to meet.
    setRootIsDecorated(table->rootIsDecorated());
    setItemsExpandable(table->itemsExpandable());
    setUniformRowHeights(table->uniformRowHeights());
    setIndentation(table->indentation());
    setSelectionMode(table->selectionMode());
    setSelectionBehavior(table->selectionBehavior());
    setAllColumnsShowFocus(table->allColumnsShowFocus());
    setAlternatingRowColors(table->alternatingRowColors());
    setVerticalScrollMode(table->verticalScrollMode());
    setMouseTracking(table->hasMouseTracking());
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The keys stay with the table, which moves the shared selection as a click here does.
    setFocusPolicy(Qt::NoFocus);

    QHeaderView *theirs = table->header();
    QHeaderView *ours = header();
    ours->setSectionsMovable(false);
    ours->setStretchLastSection(false);
    ours->setMinimumSectionSize(theirs->minimumSectionSize());
    ours->setSectionsClickable(true);
    ours->setSortIndicator(theirs->sortIndicatorSection(), theirs->sortIndicatorOrder());

    // The table sorts: a click here flips this header's indicator, which the table's then takes.
    connect(ours, &QHeaderView::sortIndicatorChanged, this, [this](int logical, Qt::SortOrder order) {
        // Indicator changes made under the guard already come from the table and must not be sent
        // back.
        if (m_syncing)
            return;
        QHeaderView *target = m_table->header();
        if (target->sectionsClickable())
            target->setSortIndicator(logical, order);
        else {
            // The table does not sort on clicks, so the indicator the click has just moved here is
            // put back.
            const QScopedValueRollback<bool> syncing(m_syncing, true);
            header()->setSortIndicator(target->sortIndicatorSection(), target->sortIndicatorOrder());
        }
    });
    connect(theirs, &QHeaderView::sortIndicatorChanged, this, [this](int logical, Qt::SortOrder order) {
        const QScopedValueRollback<bool> syncing(m_syncing, true);
        header()->setSortIndicatorShown(m_table->header()->isSortIndicatorShown());
        header()->setSortIndicator(logical, order);
    });
    connect(ours, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        // Hiding a section reports a size of 0, which must not collapse the table's column.
        if (!m_syncing && logical == m_column && size > 0)
            m_table->header()->resizeSection(logical, size);
    });
    // follow takes none of the signal's arguments: it works everything out again from the table's
    // header, whatever changed.
    connect(theirs, &QHeaderView::sectionResized, this, &FrozenColumn::follow);
    connect(theirs, &QHeaderView::sectionMoved, this, &FrozenColumn::follow);
    connect(theirs, &QHeaderView::sectionCountChanged, this, &FrozenColumn::follow);
    connect(theirs, &QHeaderView::geometriesChanged, this, &FrozenColumn::place);
    connect(model(), &QAbstractItemModel::modelReset, this, &FrozenColumn::follow);

    connect(table, &QTreeView::expanded, this, [this](const QModelIndex &index) { expand(index); });
    connect(table, &QTreeView::collapsed, this, [this](const QModelIndex &index) { collapse(index); });
    // Rows opened before the connections above sent no signal here, so the open top-level rows are
    // copied once.
    for (int row = 0; row < model()->rowCount(); ++row)
        if (const QModelIndex index = model()->index(row, 0); table->isExpanded(index))
            expand(index);

    // The rule drawn in paintEvent depends on the sideways position, so a scroll has to repaint
    // this view.
    connect(table->horizontalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
    // One vertical position for both: the rows here are the table's, line for line.
    connect(table->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    // The pair does not loop, since a scroll bar set to the value it already has emits nothing.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, table->verticalScrollBar(), &QScrollBar::setValue);

    // What is done to a row here is done to the table's.
    connect(this, &QAbstractItemView::pressed, table, [table](const QModelIndex &index) {
        // As a click on the table itself: the keys go to it from now on.
        table->setFocus(Qt::MouseFocusReason);
        Q_EMIT table->pressed(index);
    });
    connect(this, &QAbstractItemView::clicked, table, &QAbstractItemView::clicked);
    connect(this, &QAbstractItemView::doubleClicked, table, &QAbstractItemView::doubleClicked);
    connect(this, &QAbstractItemView::activated, table, &QAbstractItemView::activated);
    // The custom menu signal is emitted only under the matching policy, so the policy is copied
    // along with the forwarding.
    setContextMenuPolicy(table->contextMenuPolicy());
    connect(this, &QWidget::customContextMenuRequested, table, [this](const QPoint &point) {
        // The point is in this viewport's coordinates, and goes through global ones to reach the
        // table's.
        Q_EMIT m_table->customContextMenuRequested(m_table->viewport()->mapFromGlobal(viewport()->mapToGlobal(point)));
    });
    ours->setContextMenuPolicy(theirs->contextMenuPolicy());
    connect(ours, &QWidget::customContextMenuRequested, theirs, [this](const QPoint &point) {
        QHeaderView *target = m_table->header();
        Q_EMIT target->customContextMenuRequested(target->viewport()->mapFromGlobal(header()->viewport()->mapToGlobal(point)));
    });

    // The overlay's place depends on the table, its viewport and its header, so all three are
    // watched.
    table->installEventFilter(this);
    table->viewport()->installEventFilter(this);
    theirs->installEventFilter(this);
    follow();
}

bool FrozenColumn::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::Hide)
        if (watched == m_table || watched == m_table->viewport() || watched == m_table->header())
            place();
    // The event is observed, not consumed, so the table still handles it.
    return QTreeView::eventFilter(watched, event);
}

void FrozenColumn::initViewItemOption(QStyleOptionViewItem *option) const
{
    QTreeView::initViewItemOption(option);
    // Qt clears the active state for a view without focus, which this view never takes. Without
    // this, selected rows here would look inactive beside the table's.
    if (m_table->hasFocus())
        option->state |= QStyle::State_Active;
}

void FrozenColumn::paintEvent(QPaintEvent *event)
{
    QTreeView::paintEvent(event);
    // At position 0 no column has slid under this one, so there is no edge to mark.
    if (m_table->horizontalScrollBar()->value() == 0)
        return;
    QPainter painter(viewport());
    painter.setPen(theme::color(ThemeColor::Separator));
    // The last pixel inside the viewport: a width of 200 puts the line at 199.
    const int edge = viewport()->width() - 1;
    painter.drawLine(edge, 0, edge, viewport()->height());
}

void FrozenColumn::keyPressEvent(QKeyEvent *event)
{
    QCoreApplication::sendEvent(m_table, event);
}

void FrozenColumn::follow()
{
    const QHeaderView *theirs = m_table->header();
    int first = -1;
    // Walks the columns as displayed, not by logical index: in the order 2, 0, 1 with 2 hidden,
    // the result is 0.
    for (int visual = 0; visual < theirs->count() && first < 0; ++visual)
        // A column being hidden is first drawn narrow to nothing, while it still counts as shown.
        if (const int logical = theirs->logicalIndex(visual); !theirs->isSectionHidden(logical) && theirs->sectionSize(logical) > 0)
            first = logical;
    m_column = first;
    {
        // Hiding and resizing sections emits sectionResized, which would otherwise resize the
        // table's column in return.
        const QScopedValueRollback<bool> syncing(m_syncing, true);
        for (int logical = 0; logical < header()->count(); ++logical)
            if (isColumnHidden(logical) != (logical != first))
                setColumnHidden(logical, logical != first);
        header()->setSortIndicatorShown(theirs->isSortIndicatorShown());
        if (first >= 0 && header()->sectionSize(first) != theirs->sectionSize(first))
            header()->resizeSection(first, theirs->sectionSize(first));
    }
    place();
}

void FrozenColumn::place()
{
    const QHeaderView *theirs = m_table->header();
    // Covers both a table with no shown column and an index this view's header does not have.
    if (m_column < 0 || m_column >= header()->count()) {
        hide();
        return;
    }
    // Relative to the table, which is also this view's parent, so the numbers serve setGeometry
    // unchanged.
    const QRect port = m_table->viewport()->geometry();
    const bool headed = !theirs->isHidden();
    header()->setVisible(headed);
    if (headed)
        header()->setFixedHeight(theirs->height());
    const int top = headed ? theirs->geometry().top() : port.top();
    // QRect's bottom is the last row inside, hence the 1: a viewport at 24 with height 300 ends at
    // 323, and with the header at 0 the overlay is 324 tall. The width stops at the viewport's,
    // however wide the column is.
    setGeometry(port.left(), top, std::clamp(theirs->sectionSize(m_column), 0, port.width()), port.bottom() + 1 - top);
    // Copied after the resize, which can change this scroll bar's range.
    verticalScrollBar()->setValue(m_table->verticalScrollBar()->value());
    show();
    // The table's viewport and header are siblings of this view, so it has to be stacked above
    // them.
    raise();
}
