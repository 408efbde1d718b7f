/*
 * Lets assistive technology read a painted stats table through two Qt accessibility interfaces.
 * install() registers a factory, which wraps a StatsTable in a TableAccessible; that in turn makes
 * a CellAccessible for a position when one is first asked for. Cells hold a position and no text,
 * so their answers come from the table's model and geometry at the time of the call. Headings are
 * row -1 among the cells but the first row among the children, so child indexes run one row ahead
 * of table rows. Qt's accessibility cache owns the cells, and the table keeps their ids to release
 * them.
 */
#include "stats/StatsTableAccessible.h"

#include "stats/StatsTable.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QScrollBar>

namespace {

class TableAccessible;

// One cell of the shown table, or a column's heading (row -1), read from the table's model when
// asked, so it always says what the table shows now.
class CellAccessible final : public QAccessibleInterface, public QAccessibleTableCellInterface
{
public:
    // Row and column are places in the shown table, not identities: after a new sort the same
    // object speaks for whichever row now stands there.
    CellAccessible(StatsTable *table, int row, int column)
        : m_table(table)
        , m_row(row)
        , m_column(column)
    {
    }

    bool isValid() const override
    {
        // The QPointer turns null when the widget is destroyed, so a cell that outlives its table
        // reports itself invalid. With 5 rows, rows -1 to 4 are valid; an empty table still has
        // valid headings.
        return m_table && m_column >= 0 && m_column < m_table->model()->columnCount() && m_row >= -1
            && m_row < m_table->model()->rowCount();
    }
    QObject *object() const override { return nullptr; }
    // A cell has no QObject of its own, so the window has to be found through the table.
    QWindow *window() const override { return m_table ? m_table->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return m_table ? QAccessible::queryAccessibleInterface(m_table) : nullptr; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        const StatsTableModel &model = *m_table->model();
        // Kinds other than name and description map to -1 and answer with an empty string.
        const int role = kind == QAccessible::Name ? int(Qt::AccessibleTextRole)
                       : kind == QAccessible::Description ? int(Qt::ToolTipRole)
                                                          : -1;
        if (role < 0)
            return {};
        if (m_row < 0)
            return model.headerData(m_column, Qt::Horizontal, role).toString();
        return model.data(model.index(m_row, m_column), role).toString();
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QString id = m_table->content().columns[m_column].id;
        const QRect heading = m_table->headingRect(id);
        // A body cell takes its left and width from the heading and its top and height from the
        // row: a heading at left 180, width 88 over a row at top 66, height 36 gives (180, 66, 88,
        // 36) in the viewport.
        const QRect area = m_row < 0 ? heading : QRect(heading.left(), m_table->rowRect(m_row).top(), heading.width(),
                                                      m_table->rowRect(m_row).height());
        return QRect(m_table->viewport()->mapToGlobal(area.topLeft()), area.size());
    }

    QAccessible::Role role() const override { return m_row < 0 ? QAccessible::ColumnHeader : QAccessible::Cell; }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        state.selectable = m_row >= 0;
        state.selected = isSelected();
        const QRect shown = m_table->viewport()->rect();
        const QRect area = rect();
        // Cells scrolled out of the viewport remain children but are marked invisible. Both
        // rectangles are in screen coordinates here, as rect() returns them.
        state.invisible = !m_table->isVisible()
            || !QRect(m_table->viewport()->mapToGlobal(shown.topLeft()), shown.size()).intersects(area);
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast must come before the conversion to void *, because the second base class lies
        // at a different address from the object.
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface *>(this) : nullptr;
    }

    bool isSelected() const override
    {
        if (!m_table || m_row < 0 || !m_table->selectedID())
            return false;
        // Selection is kept as an ID, so it is matched against the ID now shown at this position;
        // the cells of that row all report selected.
        const QList<QString> shown = m_table->displayedIDs();
        return m_row < shown.size() && shown[m_row] == *m_table->selectedID();
    }
    QList<QAccessibleInterface *> columnHeaderCells() const override;
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

private:
    QPointer<StatsTable> m_table;
    int m_row;
    int m_column;
};

// The table itself: its headings as the first row of children, then its cells row by row.
class TableAccessible final : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit TableAccessible(StatsTable *table)
        : QAccessibleWidget(table, QAccessible::Table)
    {
    }

    ~TableAccessible() override
    {
        // The cells are registered with Qt's cache, so they are released by id there rather than
        // deleted directly.
        for (QAccessible::Id id : std::as_const(m_cells))
            QAccessible::deleteAccessibleInterface(id);
    }

    StatsTable *statsTable() const { return static_cast<StatsTable *>(widget()); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    int childCount() const override { return (rowCount() + 1) * columnCount(); }
    QAccessibleInterface *child(int index) const override
    {
        const int columns = columnCount();
        // Testing for zero columns first also protects the division below. With 9 columns, child
        // 20 is row 20 / 9 - 1 = 1, column 2; children 0 to 8 are the headings.
        if (columns == 0 || index < 0 || index >= childCount())
            return nullptr;
        return cell(index / columns - 1, index % columns);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child || child->parent() != this)
            return -1;
        auto *cellInterface = const_cast<QAccessibleInterface *>(child)->tableCellInterface();
        if (!cellInterface)
            return -1;
        // The inverse of child(): row 1, column 2 of 9 columns gives (1 + 1) * 9 + 2 = 20.
        return (cellInterface->rowIndex() + 1) * columnCount() + cellInterface->columnIndex();
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        StatsTable *table = statsTable();
        const QPoint point = table->viewport()->mapFromGlobal(QPoint(x, y));
        const auto column = table->columnAt(point);
        if (!column)
            return nullptr;
        // Headings are tested before rows, so a point inside a heading does not reach the row
        // lookup.
        if (table->headingRect(table->content().columns[*column].id).contains(point))
            return cell(-1, int(*column));
        if (const auto position = table->positionAt(point))
            return cell(int(*position), int(*column));
        return nullptr;
    }

    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override
    {
        // Row -1 is refused here: the table interface counts body rows, and headings are reached
        // through child().
        if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
            return nullptr;
        return cell(row, column);
    }
    int selectedCellCount() const override { return int(selectedRows().size()) * columnCount(); }
    QList<QAccessibleInterface *> selectedCells() const override
    {
        QList<QAccessibleInterface *> cells;
        for (int row : selectedRows())
            for (int column = 0; column < columnCount(); ++column)
                cells.append(cell(row, column));
        return cells;
    }
    QString columnDescription(int column) const override
    {
        return statsTable()->model()->headerData(column, Qt::Horizontal, Qt::AccessibleTextRole).toString();
    }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    int columnCount() const override { return statsTable()->model()->columnCount(); }
    int rowCount() const override { return statsTable()->model()->rowCount(); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override
    {
        const StatsTable *table = statsTable();
        if (!table->selectedID())
            return {};
        // An ID that is not among the displayed rows selects nothing, which agrees with
        // CellAccessible::isSelected().
        const qsizetype at = table->displayedIDs().indexOf(*table->selectedID());
        return at < 0 ? QList<int>() : QList<int>{int(at)};
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override { return selectedRows().contains(row); }
    // The marked row is the page's to choose; a reader cannot change it from here.
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }

    void modelChange(QAccessibleTableModelChangeEvent *) override
    {
        // Cells are read live by position; only those past the new end are let go.
        for (auto it = m_cells.begin(); it != m_cells.end();) {
            // The counts are the model's current ones, so the model must have changed before this
            // event arrives. Going from 10 rows to 6 releases cached rows 6 to 9 and keeps the
            // headings at -1. erase() returns the next entry, hence no increment in this branch.
            if (it.key().first >= rowCount() || it.key().second >= columnCount()) {
                QAccessible::deleteAccessibleInterface(it.value());
                it = m_cells.erase(it);
            } else {
                ++it;
            }
        }
    }

private:
    // Hands out one interface per position, made on first use. It checks no bounds; callers pass
    // positions inside the table.
    QAccessibleInterface *cell(int row, int column) const
    {
        const auto key = std::pair(row, column);
        if (const auto found = m_cells.constFind(key); found != m_cells.cend())
            return QAccessible::accessibleInterface(*found);
        auto *made = new CellAccessible(statsTable(), row, column);
        // Registering gives the interface to Qt's cache, and the hash keeps the id for later
        // lookup and release.
        m_cells.insert(key, QAccessible::registerAccessibleInterface(made));
        return made;
    }

    mutable QHash<std::pair<int, int>, QAccessible::Id> m_cells;
};

QList<QAccessibleInterface *> CellAccessible::columnHeaderCells() const
{
    QAccessibleInterface *tableInterface = parent();
    if (!tableInterface || m_row < 0)
        return {};
    // The first columnCount() children are the headings, so the column number is also the
    // heading's child index.
    QAccessibleInterface *heading = tableInterface->child(m_column);
    return heading ? QList<QAccessibleInterface *>{heading} : QList<QAccessibleInterface *>();
}

QAccessibleInterface *statsTableFactory(const QString &className, QObject *object)
{
    // The class name must match before the cast to StatsTable; for other objects null lets Qt go
    // on looking.
    if (className == QLatin1String("StatsTable") && object && object->isWidgetType())
        return new TableAccessible(static_cast<StatsTable *>(object));
    return nullptr;
}

} // namespace

namespace statsaccessible {

void install()
{
    // A function-local static is initialised once, even with concurrent callers, so repeated calls
    // do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(&statsTableFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace statsaccessible
