#include "ui/FrozenTableColumn.h"

#include "ui/Kit.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>

namespace {

class FirstColumnFollower final : public QObject
{
public:
    FirstColumnFollower(QTableView *table, QTableView *frozen, bool alwaysShown)
        : QObject(frozen)
        , m_table(table)
        , m_tableAlive(table)
        , m_frozen(frozen)
        , m_edge(kit::divider(Qt::Vertical, table))
        , m_alwaysShown(alwaysShown)
    {
        m_edge->setObjectName(frozen->objectName() + QStringLiteral("Edge"));
        m_edge->hide();
        table->installEventFilter(this);
        table->viewport()->installEventFilter(this);
        frozen->viewport()->installEventFilter(this);
    }

    //! The first shown column in the header's order; -1 when none is.
    int firstShown() const
    {
        if (!m_tableAlive)
            return -1;
        const QHeaderView *header = m_table->horizontalHeader();
        // A section being hidden is signalled resized to nothing before it counts as hidden.
        for (int visual = 0; visual < header->count(); ++visual)
            if (const int logical = header->logicalIndex(visual); !header->isSectionHidden(logical) && header->sectionSize(logical) > 0)
                return logical;
        return -1;
    }

    //! The overlay's heading resized by the user: the table's column is resized with it. Hiding
    //! the overlay's other columns, or showing its own again, signals sizes that are not the user's.
    void overlayResized(int section, int size)
    {
        if (!m_tableAlive)
            return;
        QHeaderView *header = m_table->horizontalHeader();
        if (!m_following && section == m_logical && size > 0 && header->sectionSize(section) != size)
            header->resizeSection(section, size);
    }

    //! A row picked in the overlay keeps the table where it was sideways.
    void currentChanged()
    {
        if (m_pinned >= 0 && m_tableAlive)
            m_table->horizontalScrollBar()->setValue(m_pinned);
    }

    //! The overlay's columns, heights and place after any change of the table's; hidden while the
    //! table is not scrolled sideways, where its own first column shows.
    void follow()
    {
        // The overlay, outliving its table, still hears its own heading.
        if (m_following || !m_tableAlive)
            return;
        m_following = true;
        place();
        m_following = false;
    }

private:
    void place()
    {
        if (!m_edge)
            return;
        // Hidden, or being destroyed: nothing of it to follow.
        if (!m_table->isVisible()) {
            m_frozen->hide();
            m_edge->hide();
            return;
        }
        QHeaderView *header = m_table->horizontalHeader();
        m_logical = firstShown();
        const bool scrolled = m_table->horizontalScrollBar()->value() > 0 || m_alwaysShown;
        // Mid-reset, the overlay's heading may not have the table's sections yet.
        if (!scrolled || m_logical < 0 || m_table->model() != m_frozen->model()
            || m_frozen->horizontalHeader()->count() != header->count()) {
            m_frozen->hide();
            m_edge->hide();
            return;
        }
        for (int column = 0; column < header->count(); ++column)
            m_frozen->setColumnHidden(column, column != m_logical);
        const int width = header->sectionSize(m_logical);
        m_frozen->setColumnWidth(m_logical, width);
        const QHeaderView::ResizeMode mode = header->sectionResizeMode(m_logical);
        const QHeaderView::ResizeMode overlayMode = mode == QHeaderView::Interactive ? mode : QHeaderView::Fixed;
        // Setting it, even unchanged, asks the table to lay out again.
        if (m_frozen->horizontalHeader()->sectionResizeMode(m_logical) != overlayMode)
            m_frozen->horizontalHeader()->setSectionResizeMode(m_logical, overlayMode);
        m_frozen->verticalHeader()->setDefaultSectionSize(m_table->verticalHeader()->defaultSectionSize());
        for (int row = 0; row < m_table->model()->rowCount(); ++row)
            if (m_frozen->rowHeight(row) != m_table->rowHeight(row))
                m_frozen->setRowHeight(row, m_table->rowHeight(row));
        m_frozen->horizontalHeader()->setVisible(!header->isHidden());
        m_frozen->horizontalHeader()->setFixedHeight(header->isHidden() ? 0 : header->height());
        const QRect viewport = m_table->viewport()->geometry();
        const int top = header->isHidden() ? viewport.top() : header->geometry().top();
        m_frozen->setGeometry(viewport.left(), top, std::min(width, viewport.width()), viewport.bottom() + 1 - top);
        m_frozen->verticalScrollBar()->setValue(m_table->verticalScrollBar()->value());
        m_frozen->show();
        m_frozen->raise();
        // A line where the columns scroll in under it.
        m_edge->setGeometry(m_frozen->geometry().right() + 1, top, 1, m_frozen->height());
        m_edge->show();
        m_edge->raise();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // While the table or the overlay is being taken apart, their widgets still send events,
        // and neither is a table view any more: nothing of them may be asked then.
        if (!m_tableAlive || !qobject_cast<QTableView *>(static_cast<QObject *>(m_frozen))
            || !qobject_cast<QTableView *>(static_cast<QObject *>(m_table)))
            return QObject::eventFilter(watched, event);
        if (watched == m_frozen->viewport()) {
            // While a button is held on the overlay, the current row it sets keeps the table's
            // sideways place.
            if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
                m_pinned = m_table->horizontalScrollBar()->value();
            else if (event->type() == QEvent::MouseButtonRelease
                     && static_cast<QMouseEvent *>(event)->buttons() == Qt::NoButton)
                m_pinned = -1;
            return QObject::eventFilter(watched, event);
        }
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
            follow();
        return QObject::eventFilter(watched, event);
    }

    QTableView *m_table;
    // Whether the table still stands: taken apart in slices, the overlay can outlive it. A guard of
    // the object alone, as the table mid-destruction is no table view any more.
    QPointer<QObject> m_tableAlive;
    QTableView *m_frozen;
    QPointer<QWidget> m_edge;
    bool m_alwaysShown;
    int m_logical = -1;
    int m_pinned = -1;
    bool m_following = false;
};

} // namespace

QTableView *kit::freezeFirstColumn(QTableView *table, FrozenColumnOptions options)
{
    auto *frozen = new QTableView(table);
    frozen->setObjectName(table->objectName() + QStringLiteral("FrozenColumn"));
    frozen->setModel(table->model());
    frozen->setSelectionModel(table->selectionModel());
    frozen->setItemDelegate(table->itemDelegate());
    if (QAbstractItemDelegate *first = table->itemDelegateForColumn(0))
        frozen->setItemDelegateForColumn(0, first);
    frozen->setShowGrid(table->showGrid());
    frozen->setAlternatingRowColors(table->alternatingRowColors());
    frozen->setSelectionMode(table->selectionMode());
    frozen->setSelectionBehavior(table->selectionBehavior());
    frozen->setEditTriggers(table->editTriggers());
    frozen->setWordWrap(table->wordWrap());
    if (options.sharesFocus)
        frozen->setFocusProxy(table);
    else
        frozen->setFocusPolicy(Qt::NoFocus);
    frozen->setFrameShape(QFrame::NoFrame);
    frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen->setVerticalScrollMode(table->verticalScrollMode());
    frozen->verticalHeader()->setVisible(table->verticalHeader()->isVisible());
    frozen->verticalHeader()->setFixedWidth(table->verticalHeader()->isVisible() ? table->verticalHeader()->width() : 0);
    frozen->horizontalHeader()->setHighlightSections(table->horizontalHeader()->highlightSections());
    frozen->horizontalHeader()->setSectionsMovable(false);
    frozen->horizontalHeader()->setSectionsClickable(false);
    frozen->horizontalHeader()->setStretchLastSection(false);
    frozen->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    frozen->horizontalHeader()->setContextMenuPolicy(table->horizontalHeader()->contextMenuPolicy());
    frozen->setMouseTracking(table->hasMouseTracking());
    frozen->viewport()->setMouseTracking(table->viewport()->hasMouseTracking());
    frozen->setContextMenuPolicy(table->contextMenuPolicy());
    frozen->hide();

    auto *follower = new FirstColumnFollower(table, frozen, options.alwaysShown);
    const auto follow = [follower] { follower->follow(); };
    QHeaderView *header = table->horizontalHeader();
    QObject::connect(table->horizontalScrollBar(), &QScrollBar::valueChanged, follower, follow);
    QObject::connect(table->horizontalScrollBar(), &QScrollBar::rangeChanged, follower, follow);
    QObject::connect(header, &QHeaderView::sectionResized, follower, follow);
    QObject::connect(header, &QHeaderView::sectionCountChanged, follower, follow);
    QObject::connect(header, &QHeaderView::sectionMoved, follower, follow);
    QObject::connect(frozen->horizontalHeader(), &QHeaderView::sectionCountChanged, follower, follow);
    QObject::connect(header, &QHeaderView::geometriesChanged, follower, follow);
    QObject::connect(table->verticalHeader(), &QHeaderView::sectionResized, follower, follow);
    QObject::connect(table->verticalScrollBar(), &QScrollBar::valueChanged, frozen->verticalScrollBar(), &QScrollBar::setValue);
    QObject::connect(frozen->verticalScrollBar(), &QScrollBar::valueChanged, table->verticalScrollBar(), &QScrollBar::setValue);
    // The overlay covers the column's own heading, so the column is resized through the overlay's.
    QObject::connect(frozen->horizontalHeader(), &QHeaderView::sectionResized, follower,
                     [follower](int section, int, int size) { follower->overlayResized(section, size); });
    // After the table's own handling, which scrolls to the new current cell.
    QObject::connect(frozen->selectionModel(), &QItemSelectionModel::currentChanged, follower,
                     [follower] { follower->currentChanged(); });

    // What the user does on the overlay is done on the table.
    QObject::connect(frozen, &QAbstractItemView::clicked, table, &QAbstractItemView::clicked);
    QObject::connect(frozen, &QAbstractItemView::doubleClicked, table, &QAbstractItemView::doubleClicked);
    QObject::connect(frozen, &QAbstractItemView::activated, table, &QAbstractItemView::activated);
    QObject::connect(frozen, &QAbstractItemView::entered, table, &QAbstractItemView::entered);
    // The overlay's viewport lies over the table's at its left edge: a point is the same in both.
    QObject::connect(frozen, &QWidget::customContextMenuRequested, table, &QWidget::customContextMenuRequested);
    QObject::connect(frozen->horizontalHeader(), &QWidget::customContextMenuRequested, header, [frozen, header](const QPoint &at) {
        Q_EMIT header->customContextMenuRequested(header->mapFromGlobal(frozen->horizontalHeader()->mapToGlobal(at)));
    });
    QObject::connect(frozen->horizontalHeader(), &QHeaderView::sectionDoubleClicked, header, &QHeaderView::sectionDoubleClicked);
    follower->follow();
    return frozen;
}

int kit::frozenColumnOf(const QTableView *overlay)
{
    if (overlay)
        for (const QObject *child : overlay->children())
            if (const auto *follower = dynamic_cast<const FirstColumnFollower *>(child))
                return follower->firstShown();
    return -1;
}
