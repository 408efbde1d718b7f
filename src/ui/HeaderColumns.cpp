/*
 * Keeps a header's columns fitted to its width and their choice and order in step with storage.
 * The stored bytes are decoded once into logical indexes that hide and move sections; from then on
 * a move, or a column shown or hidden, encodes the current state and writes it back. Header
 * resizes, row changes and changes of the choice all lead to one fitting step, which computes
 * widths from the minimums, the ideals and, with room to spare, the measured content. Flags shared
 * by the methods tell the class's own moves and resizes from the user's, because both raise the
 * same header signals.
 */
#include "ui/HeaderColumns.h"

#include "ui/ColumnChoice.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QEvent>
#include <QResizeEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Built in logical order, so a position in this list is also the column's index in the header;
// encoding and decoding both depend on that match.
QStringList identifiersOf(const QList<HeaderColumns::Column> &columns)
{
    QStringList identifiers;
    for (const HeaderColumns::Column &column : columns)
        identifiers.append(column.identifier);
    return identifiers;
}

} // namespace

// The starting widths and the stored choice are put in place before the signals are connected, so
// setting up neither writes to storage nor counts as a resize by the user.
HeaderColumns::HeaderColumns(QHeaderView *header, QList<Column> columns, Storage storage)
    : QObject(header)
    , m_header(header)
    , m_columns(std::move(columns))
    , m_storage(std::move(storage))
{
    header->setSectionsMovable(true);
    for (int logical = 0; logical < m_columns.size(); ++logical)
        header->resizeSection(logical, std::max(m_columns[logical].ideal, m_columns[logical].minimum));
    apply(columnchoice::decode(m_storage.read ? m_storage.read() : QByteArray(), identifiersOf(m_columns)));

    connect(header, &QHeaderView::sectionMoved, this, [this] { store(); });
    connect(header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        // Size 0 is what a section reports when it is hidden, so it is left alone. Setting the
        // minimum raises this signal again with exactly that minimum, which fails the "less than"
        // test and ends the recursion; with the button down, that second pass marks the columns as
        // sized by the user.
        if (logical >= 0 && logical < m_columns.size() && size > 0 && size < m_columns[logical].minimum)
            m_header->resizeSection(logical, m_columns[logical].minimum);
        // A column the user drags to a width keeps it: the columns are not fitted again.
        else if (!m_fitting && size > 0 && (QGuiApplication::mouseButtons() & Qt::LeftButton))
            m_userSized = true;
    });
    header->installEventFilter(this);
    // The content that room over follows is that of the rows on screen: reading every row of a
    // large table at each resize would cost more than it gives.
    header->setResizeContentsPrecision(0);
    if (const auto *view = qobject_cast<const QAbstractItemView *>(header->parentWidget()); view && view->model()) {
        // The connections go to the model the view has at this moment, so the view needs its model
        // before this object is made.
        const QAbstractItemModel *model = view->model();
        connect(model, &QAbstractItemModel::modelReset, this, &HeaderColumns::fitSoon);
        connect(model, &QAbstractItemModel::layoutChanged, this, &HeaderColumns::fitSoon);
        connect(model, &QAbstractItemModel::rowsInserted, this, &HeaderColumns::fitSoon);
        // The order in which this and fitSoon run does not matter: the fit waits for the event
        // loop, by which time the old widths are gone.
        const auto forget = [this] { m_everyRowWidths.clear(); };
        connect(model, &QAbstractItemModel::modelReset, this, forget);
        connect(model, &QAbstractItemModel::layoutChanged, this, forget);
        connect(model, &QAbstractItemModel::rowsInserted, this, forget);
        connect(model, &QAbstractItemModel::rowsRemoved, this, forget);
        connect(model, &QAbstractItemModel::dataChanged, this, [this, forget] {
            forget();
            fitSoon();
        });
    }
    m_sort = {header->sortIndicatorSection(), header->sortIndicatorOrder()};
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this](int logical, Qt::SortOrder order) {
        if (logical >= 0 && logical < m_columns.size() && !m_columns[logical].sorts) {
            // Put back at once: the table sorts again by what it sorted by, which keeps its order.
            m_header->setSortIndicator(m_sort.first, m_sort.second);
            return;
        }
        m_sort = {logical, order};
    });
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this, [this](const QPoint &point) {
        if (const std::unique_ptr<QMenu> shown = menu())
            shown->exec(m_header->viewport()->mapToGlobal(point));
    });
}

QList<int> HeaderColumns::shown() const
{
    QList<int> shown;
    for (int visual = 0; visual < m_header->count(); ++visual) {
        const int logical = m_header->logicalIndex(visual);
        if (logical < m_columns.size() && !m_header->isSectionHidden(logical))
            shown.append(logical);
    }
    return shown;
}

void HeaderColumns::setShown(const QList<int> &columns)
{
    apply(columns);
    store();
    fitToWidth();
}

void HeaderColumns::setVisible(int column, bool visible)
{
    // A hidden flag that differs from `visible` means the column is already as asked, so nothing
    // is stored or fitted.
    if (column < 0 || column >= m_columns.size() || m_header->isSectionHidden(column) != visible)
        return;
    if (!visible && shown().size() <= 1)
        return;
    m_header->setSectionHidden(column, !visible);
    if (visible && m_header->sectionSize(column) < m_columns[column].minimum)
        m_header->resizeSection(column, std::max(m_columns[column].ideal, m_columns[column].minimum));
    // Hiding or showing does not raise sectionMoved, so the choice has to be stored here.
    store();
    fitToWidth();
}

// Made afresh from the current state at each call. The ticks are set before `toggled` is
// connected, so building the menu changes no column.
std::unique_ptr<QMenu> HeaderColumns::menu() const
{
    auto menu = std::make_unique<QMenu>(m_header);
    const QList<int> visible = shown();
    for (int logical = 0; logical < m_columns.size(); ++logical) {
        QAction *action = menu->addAction(m_columns[logical].title);
        action->setCheckable(true);
        action->setChecked(visible.contains(logical));
        action->setEnabled(!(visible.size() == 1 && visible.contains(logical)));
        auto *self = const_cast<HeaderColumns *>(this);
        connect(action, &QAction::toggled, self, [self, logical](bool on) { self->setVisible(logical, on); });
    }
    return menu;
}

// For example, with four columns and {2, 0} to show, order starts as 2, 0; column 1 goes in after
// 0 and column 3 after 2, giving 2, 3, 0, 1. Unknown and repeated indexes are dropped.
void HeaderColumns::apply(const QList<int> &columns)
{
    // The shown columns in their order; each hidden one waits after the column it follows by
    // default, so that showing it again brings it back there.
    QList<int> order;
    for (int column : columns)
        if (column >= 0 && column < m_columns.size() && !order.contains(column))
            order.append(column);
    for (int hidden = 0; hidden < m_columns.size(); ++hidden) {
        if (order.contains(hidden))
            continue;
        // Stays 0 for column 0, which has no column before it and so goes to the front.
        qsizetype place = 0;
        for (int before = hidden - 1; before >= 0; --before)
            if (const qsizetype at = order.indexOf(before); at >= 0) {
                place = at + 1;
                break;
            }
        order.insert(place, hidden);
    }
    // Not silenced: the table follows the header's moves; only storing waits for the end.
    m_applying = true;
    for (int logical = 0; logical < m_columns.size(); ++logical)
        m_header->setSectionHidden(logical, !columns.contains(logical));
    // Filled from the left: the section wanted at `place` is always at or right of it, so a move
    // never disturbs the places already settled.
    for (int place = 0; place < order.size(); ++place)
        m_header->moveSection(m_header->visualIndex(order[place]), place);
    m_applying = false;
}

bool HeaderColumns::eventFilter(QObject *watched, QEvent *event)
{
    // Seen before the header lays out its viewport: the new width is the event's.
    if (watched == m_header && event->type() == QEvent::Resize)
        fitToWidth(static_cast<QResizeEvent *>(event)->size().width());
    return QObject::eventFilter(watched, event);
}

// For example, minimums 50 and 100 with ideals 100 and 200: at 225 wide the share is (225 - 150) /
// (300 - 150) = 0.5, giving 75 and 150. At 360 with content 130 and 300, 60 is over: the first
// column lacks 30 and gets it, the second gets the other 30, giving 130 and 230.
QList<int> HeaderColumns::fittedWidths(const QList<Column> &columns, const QList<int> &shown, int available,
                                       const QList<int> &content)
{
    int least = 0;
    int ideal = 0;
    for (int column : shown) {
        least += columns[column].minimum;
        ideal += std::max(columns[column].ideal, columns[column].minimum);
    }
    // Each column gives up the same part of what it has above its minimum.
    const double share = ideal > least ? std::clamp(double(available - least) / double(ideal - least), 0.0, 1.0) : 1.0;
    QList<int> widths;
    for (int column : shown) {
        const int minimum = columns[column].minimum;
        // Rounded down, so that narrowed columns never add up to more than the available width.
        widths.append(minimum + int(std::floor(double(std::max(columns[column].ideal, minimum) - minimum) * share)));
    }
    // Room over goes to the columns cut at their ideal widths, those that lack least first, so
    // that as many as it reaches show whole (a date, a name) and a long title takes what is left.
    int spare = available - ideal;
    if (share < 1.0 || spare <= 0 || content.isEmpty())
        return widths;
    QList<qsizetype> cut;
    for (qsizetype i = 0; i < shown.size(); ++i)
        if (content.value(shown[i]) > widths[i])
            cut.append(i);
    std::stable_sort(cut.begin(), cut.end(), [&](qsizetype a, qsizetype b) {
        return content.value(shown[a]) - widths[a] < content.value(shown[b]) - widths[b];
    });
    for (const qsizetype i : cut) {
        const int given = std::min(spare, content.value(shown[i]) - widths[i]);
        widths[i] += given;
        spare -= given;
    }
    return widths;
}

void HeaderColumns::fitSoon()
{
    // Rows come in bursts: fitted once they are in, and laid out.
    if (m_fitPending || m_userSized)
        return;
    m_fitPending = true;
    QTimer::singleShot(0, this, [this] {
        m_fitPending = false;
        fitToWidth();
    });
}

QList<int> HeaderColumns::contentWidths(const QList<int> &shown) const
{
    // Indexed by logical column, not by place among the shown ones, as fittedWidths looks it up;
    // columns not shown stay 0.
    QList<int> widths(m_columns.size(), 0);
    const auto *view = qobject_cast<const QAbstractItemView *>(m_header->parentWidget());
    for (int column : shown)
        widths[column] = std::max(!view                       ? 0
                                  : m_columns[column].everyRow ? everyRowWidth(column)
                                                               : view->sizeHintForColumn(column),
                                  m_header->sectionSizeHint(column));
    return widths;
}

// Asks the delegate for a size hint for each row, which is costly on a large table, so the result
// is kept until a change of the rows clears it.
int HeaderColumns::everyRowWidth(int column) const
{
    if (const auto found = m_everyRowWidths.constFind(column); found != m_everyRowWidths.cend())
        return *found;
    const auto *view = qobject_cast<const QAbstractItemView *>(m_header->parentWidget());
    const QAbstractItemModel *model = view ? view->model() : nullptr;
    int widest = 0;
    if (model) {
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.font = view->font();
        option.fontMetrics = view->fontMetrics();
        // Every row, those under a row too (a table in sections).
        QList<QModelIndex> parents{QModelIndex()};
        while (!parents.isEmpty()) {
            const QModelIndex parent = parents.takeLast();
            for (int row = 0; row < model->rowCount(parent); ++row) {
                const QModelIndex index = model->index(row, column, parent);
                if (QAbstractItemDelegate *delegate = view->itemDelegateForIndex(index))
                    widest = std::max(widest, delegate->sizeHint(option, index).width());
                // Child rows hang from the first column's index, whichever column is being
                // measured.
                if (const QModelIndex first = model->index(row, 0, parent); model->hasChildren(first))
                    parents.append(first);
            }
        }
    }
    m_everyRowWidths.insert(column, widest);
    return widest;
}

void HeaderColumns::fitToWidth(std::optional<int> width)
{
    // Once the user has sized a column nothing here resets that flag, so fitting stays off for the
    // life of this object.
    if (!m_header || m_userSized)
        return;
    const int available = width.value_or(m_header->viewport()->width());
    if (available <= 0)
        return;
    QList<int> columns;
    for (int column : shown())
        if (column < m_columns.size())
            columns.append(column);
    int ideal = 0;
    for (int column : columns)
        ideal += std::max(m_columns[column].ideal, m_columns[column].minimum);
    // Content is measured only when there is room beyond the ideal widths, since it could not
    // change the result otherwise.
    const QList<int> widths = fittedWidths(m_columns, columns, available, available > ideal ? contentWidths(columns) : QList<int>());
    // Without this, a fit while the left button is down, as when a window edge is dragged, would
    // be taken for the user sizing a column and would end the fitting.
    const QScopedValueRollback fitting(m_fitting, true);
    for (qsizetype i = 0; i < columns.size(); ++i)
        m_header->resizeSection(columns[i], widths[i]);
}

void HeaderColumns::store() const
{
    // While apply moves sections one by one each move lands here, and writing then would store a
    // half-made order.
    if (m_storage.write && !m_applying)
        m_storage.write(columnchoice::encode(shown(), identifiersOf(m_columns)));
}
