#include "ui/FrozenColumn.h"

#include <QEvent>
#include <QHeaderView>
#include <QObject>
#include <QScrollBar>
#include <QTreeView>

namespace {

//! The first column the table shows now, in the order it shows them; -1 when none shows.
int firstShown(const QHeaderView *header)
{
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            return logical;
    }
    return -1;
}

class FrozenColumn final : public QObject
{
public:
    FrozenColumn(QTreeView *table, QTreeView *frozen)
        : QObject(frozen)
        , m_table(table)
        , m_frozen(frozen)
    {
        table->installEventFilter(this);
    }

    //! The overlay's columns, its header's height and its place, after any change of the table's.
    void follow()
    {
        QHeaderView *header = m_table->header();
        const int first = firstShown(header);
        const int scrolled = m_table->horizontalScrollBar()->value();
        if (first < 0 || scrolled <= 0 || m_table->model() != m_frozen->model()) {
            m_frozen->hide();
            return;
        }
        for (int column = 0; column < header->count(); ++column)
            m_frozen->setColumnHidden(column, column != first);
        const int width = header->sectionSize(first);
        m_frozen->setColumnWidth(first, width);
        m_frozen->header()->setFixedHeight(header->isHidden() ? 0 : header->height());
        m_frozen->header()->setVisible(!header->isHidden());
        m_frozen->header()->setSortIndicatorShown(header->isSortIndicatorShown());
        m_frozen->header()->setSortIndicator(header->sortIndicatorSection(), header->sortIndicatorOrder());
        const QRect viewport = m_table->viewport()->geometry();
        const int top = header->isHidden() ? viewport.top() : header->geometry().top();
        m_frozen->setGeometry(viewport.left(), top, std::min(width, viewport.width()), viewport.bottom() + 1 - top);
        // The groups open and closed as the table has them, their headings across as they are there.
        QAbstractItemModel *model = m_table->model();
        bool changed = false;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex group = model->index(row, 0);
            if (m_frozen->isFirstColumnSpanned(row, {}) != m_table->isFirstColumnSpanned(row, {})) {
                m_frozen->setFirstColumnSpanned(row, {}, m_table->isFirstColumnSpanned(row, {}));
                changed = true;
            }
            if (m_frozen->isExpanded(group) != m_table->isExpanded(group)) {
                m_frozen->setExpanded(group, m_table->isExpanded(group));
                changed = true;
            }
        }
        // Laid out now, so that its scroll range holds the table's position.
        if (changed)
            m_frozen->doItemsLayout();
        m_frozen->verticalScrollBar()->setValue(m_table->verticalScrollBar()->value());
        m_frozen->show();
        m_frozen->raise();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_table && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
            follow();
        return false;
    }

private:
    QTreeView *m_table;
    QTreeView *m_frozen;
};

} // namespace

QTreeView *kit::freezeFirstColumn(QTreeView *table)
{
    auto *frozen = new QTreeView(table);
    frozen->setObjectName(table->objectName() + QStringLiteral("FrozenColumn"));
    frozen->setModel(table->model());
    frozen->setSelectionModel(table->selectionModel());
    frozen->setItemDelegate(table->itemDelegate());
    frozen->setRootIsDecorated(table->rootIsDecorated());
    frozen->setItemsExpandable(table->itemsExpandable());
    frozen->setUniformRowHeights(table->uniformRowHeights());
    frozen->setAlternatingRowColors(table->alternatingRowColors());
    frozen->setSelectionMode(table->selectionMode());
    frozen->setSelectionBehavior(table->selectionBehavior());
    frozen->setIconSize(table->iconSize());
    frozen->setFocusPolicy(Qt::NoFocus);
    frozen->setFrameShape(QFrame::NoFrame);
    frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen->setVerticalScrollMode(table->verticalScrollMode());
    frozen->viewport()->setMouseTracking(table->viewport()->hasMouseTracking());
    frozen->setContextMenuPolicy(table->contextMenuPolicy());
    frozen->header()->setStretchLastSection(true);
    frozen->header()->setSectionsMovable(false);
    frozen->header()->setContextMenuPolicy(table->header()->contextMenuPolicy());
    frozen->hide();

    auto *follower = new FrozenColumn(table, frozen);
    const auto follow = [follower] { follower->follow(); };
    QHeaderView *header = table->header();
    QObject::connect(table->horizontalScrollBar(), &QScrollBar::valueChanged, follower, follow);
    QObject::connect(table->horizontalScrollBar(), &QScrollBar::rangeChanged, follower, follow);
    QObject::connect(header, &QHeaderView::sectionResized, follower, follow);
    QObject::connect(header, &QHeaderView::sectionMoved, follower, follow);
    QObject::connect(header, &QHeaderView::sectionCountChanged, follower, follow);
    QObject::connect(header, &QHeaderView::geometriesChanged, follower, follow);
    QObject::connect(header, &QHeaderView::sortIndicatorChanged, follower, follow);
    QObject::connect(table, &QTreeView::expanded, follower, follow);
    QObject::connect(table, &QTreeView::collapsed, follower, follow);
    // After the table has taken in the change (and opened its groups again).
    const auto followSoon = [follower] { QMetaObject::invokeMethod(follower, [follower] { follower->follow(); }, Qt::QueuedConnection); };
    if (QAbstractItemModel *model = table->model()) {
        QObject::connect(model, &QAbstractItemModel::modelReset, follower, followSoon);
        QObject::connect(model, &QAbstractItemModel::layoutChanged, follower, followSoon);
        QObject::connect(model, &QAbstractItemModel::rowsInserted, follower, followSoon);
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, follower, followSoon);
    }
    QObject::connect(table->verticalScrollBar(), &QScrollBar::valueChanged, frozen->verticalScrollBar(), &QScrollBar::setValue);
    QObject::connect(frozen->verticalScrollBar(), &QScrollBar::valueChanged, table->verticalScrollBar(), &QScrollBar::setValue);

    // What the user does on the overlay is done on the table.
    QObject::connect(frozen, &QAbstractItemView::pressed, table, [table] { table->setFocus(Qt::MouseFocusReason); });
    QObject::connect(frozen, &QAbstractItemView::clicked, table, &QAbstractItemView::clicked);
    QObject::connect(frozen, &QAbstractItemView::doubleClicked, table, &QAbstractItemView::doubleClicked);
    QObject::connect(frozen, &QAbstractItemView::activated, table, &QAbstractItemView::activated);
    // The overlay's viewport lies over the table's at its left edge: a point is the same in both.
    QObject::connect(frozen, &QWidget::customContextMenuRequested, table, &QWidget::customContextMenuRequested);
    QObject::connect(frozen->header(), &QWidget::customContextMenuRequested, header, &QWidget::customContextMenuRequested);
    // A click on its heading sorts the table as a click on the table's heading does: the other
    // way round when it sorts by that column already.
    frozen->header()->setSectionsClickable(header->sectionsClickable() || table->isSortingEnabled());
    QObject::connect(frozen->header(), &QHeaderView::sectionClicked, table, [table](int column) {
        if (!table->isSortingEnabled())
            return;
        QHeaderView *own = table->header();
        const Qt::SortOrder order = own->sortIndicatorSection() == column && own->sortIndicatorOrder() == Qt::AscendingOrder
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        own->setSortIndicator(column, order);
    });
    follower->follow();
    return frozen;
}
