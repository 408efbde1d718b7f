#include "ui/FrozenTableColumn.h"

#include "ui/Kit.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

namespace {

class FirstColumnFollower final : public QObject
{
public:
    FirstColumnFollower(QTableView *table, QTableView *frozen)
        : QObject(frozen)
        , m_table(table)
        , m_frozen(frozen)
        , m_edge(kit::divider(Qt::Vertical, table))
    {
        m_edge->setObjectName(frozen->objectName() + QStringLiteral("Edge"));
        m_edge->hide();
        table->installEventFilter(this);
        table->viewport()->installEventFilter(this);
    }

    //! The overlay's columns, heights and place after any change of the table's; hidden while the
    //! table is not scrolled sideways, where its own first column shows.
    void follow()
    {
        QHeaderView *header = m_table->horizontalHeader();
        if (m_table->horizontalScrollBar()->value() <= 0 || header->count() == 0 || m_table->model() != m_frozen->model()) {
            m_frozen->hide();
            m_edge->hide();
            return;
        }
        for (int column = 0; column < header->count(); ++column)
            m_frozen->setColumnHidden(column, column != 0);
        const int width = header->sectionSize(0);
        m_frozen->setColumnWidth(0, width);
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
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
            follow();
        return QObject::eventFilter(watched, event);
    }

private:
    QTableView *m_table;
    QTableView *m_frozen;
    QWidget *m_edge;
};

} // namespace

QTableView *kit::freezeFirstColumn(QTableView *table)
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
    frozen->setFocusPolicy(Qt::NoFocus);
    frozen->setFrameShape(QFrame::NoFrame);
    frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen->setVerticalScrollMode(table->verticalScrollMode());
    frozen->verticalHeader()->setVisible(table->verticalHeader()->isVisible());
    frozen->verticalHeader()->setFixedWidth(table->verticalHeader()->isVisible() ? table->verticalHeader()->width() : 0);
    frozen->horizontalHeader()->setHighlightSections(table->horizontalHeader()->highlightSections());
    frozen->horizontalHeader()->setSectionsMovable(false);
    frozen->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    frozen->setMouseTracking(table->hasMouseTracking());
    frozen->viewport()->setMouseTracking(table->viewport()->hasMouseTracking());
    frozen->setContextMenuPolicy(table->contextMenuPolicy());
    frozen->hide();

    auto *follower = new FirstColumnFollower(table, frozen);
    const auto follow = [follower] { follower->follow(); };
    QHeaderView *header = table->horizontalHeader();
    QObject::connect(table->horizontalScrollBar(), &QScrollBar::valueChanged, follower, follow);
    QObject::connect(table->horizontalScrollBar(), &QScrollBar::rangeChanged, follower, follow);
    QObject::connect(header, &QHeaderView::sectionResized, follower, follow);
    QObject::connect(header, &QHeaderView::sectionCountChanged, follower, follow);
    QObject::connect(header, &QHeaderView::geometriesChanged, follower, follow);
    QObject::connect(table->verticalHeader(), &QHeaderView::sectionResized, follower, follow);
    QObject::connect(table->verticalScrollBar(), &QScrollBar::valueChanged, frozen->verticalScrollBar(), &QScrollBar::setValue);

    // What the user does on the overlay is done on the table.
    QObject::connect(frozen, &QAbstractItemView::clicked, table, &QAbstractItemView::clicked);
    QObject::connect(frozen, &QAbstractItemView::doubleClicked, table, &QAbstractItemView::doubleClicked);
    QObject::connect(frozen, &QAbstractItemView::activated, table, &QAbstractItemView::activated);
    QObject::connect(frozen, &QAbstractItemView::entered, table, &QAbstractItemView::entered);
    // The overlay's viewport lies over the table's at its left edge: a point is the same in both.
    QObject::connect(frozen, &QWidget::customContextMenuRequested, table, &QWidget::customContextMenuRequested);
    follower->follow();
    return frozen;
}
