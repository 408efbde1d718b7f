/*
 * Shows a list of issues as a table whose columns follow a field view, and keeps the user's column
 * layout in Preferences under a key made from the view's id. New input first refills the model,
 * which works out the row texts up front, and then the stored layout is laid over the header.
 * Moves, resizes and hiding go the other way, from the header through storeArrangement. The flag
 * m_applying is raised while the code itself changes the header or the selection, so that the
 * handlers don't take those changes for the user's. The delegate paints the issue and assignee
 * cells itself and leaves the others to Qt.
 */
#include "fieldviews/views/FieldLayoutViews.h"

#include "fieldviews/FieldViewPageRules.h"
#include "metrics/DurationFormat.h"
#include "platform/Preferences.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/AvatarCache.h"
#include "ui/AvatarStack.h"
#include "ui/ChartPalette.h"
#include "ui/ChartView.h"
#include "ui/FrozenTableColumn.h"
#include "ui/Kit.h"
#include "ui/OutsideName.h"
#include "ui/PageScrollArea.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <utility>

using fieldlayoutviews::styled;
using fieldlayoutviews::avatarsWidth;
using fieldlayoutviews::paintAvatars;

// --- The table -----------------------------------------------------------------------------------

FieldTableModel::FieldTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

// The context is used only during this call. Whatever data() needs from it is copied into the
// rows, so a change in it shows only after the next setInputs.
void FieldTableModel::setInputs(const QList<IssueRecord> &issues, const FieldView &view, FieldContext &context)
{
    // The reset spans both the columns and the rows, since either may change in number. Model
    // indexes taken before it are no longer valid afterwards.
    beginResetModel();
    m_columns = fieldtable::columns(view);
    m_rows.clear();
    m_rows.reserve(issues.size());
    for (const IssueRecord &issue : issues) {
        Row row{issue, context.signals(issue), {}, {}};
        for (const fieldtable::Column &column : std::as_const(m_columns)) {
            // Only columns with a key add to keyTexts and noValue, so these lists are shorter than
            // the column list and are not indexed by column number.
            if (!column.key)
                continue;
            const QList<FieldValue> values = fieldvalues::fieldValues(issue, context, *column.key);
            row.keyTexts.append(fieldtable::keyCellText(values));
            // Set only when the single value is the "no value" one. An empty list, or several
            // values, counts as having a value.
            row.noValue.append(values.size() == 1 && values.first().isNoValue());
        }
        m_rows.append(std::move(row));
    }
    endResetModel();
}

int FieldTableModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int FieldTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant FieldTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns.size())
        return {};
    const Row &row = m_rows.at(index.row());
    const fieldtable::Column &column = m_columns.at(index.column());
    // Answered before the column is looked at, so any cell of a row gives its issue's id.
    // Selection, double-click and the menus rely on this.
    if (role == IssueIdRole)
        return row.issue.id;
    // Takes the key columns to follow one another directly after a single first column without a
    // key. With issue, key A, key B, column 2 gives index 1, which is key B's text. Another plain
    // column placed ahead of the keys would shift every lookup.
    const qsizetype keyIndex = index.column() - 1;
    if (column.key) {
        switch (role) {
        case Qt::DisplayRole:
            return kit::outsideName(row.keyTexts.at(keyIndex), outside::wholeName);
        case Qt::ForegroundRole:
            return theme::color(row.noValue.at(keyIndex) ? ThemeColor::TextSecondary : ThemeColor::TextPrimary);
        case NoValueRole:
            return row.noValue.at(keyIndex);
        default:
            return {};
        }
    }
    const QString &id = column.id;
    if (id == u"issue") {
        // The delegate draws these two lines itself, but the base class still measures this text
        // for the size hint.
        if (role == Qt::DisplayRole)
            return kit::outsideName(row.issue.title, outside::wholeName) + u'\n' + row.issue.repo + u'#'
                   + QString::number(row.issue.number);
        if (role == Qt::ToolTipRole)
            return kit::outsideName(row.issue.title, outside::wholeName);
        return {};
    }
    if (id == u"inStatus" || id == u"inProgress") {
        // A missing duration leaves the cell empty, while a duration of zero is still formatted
        // and shown.
        const std::optional<double> &seconds = id == u"inStatus" ? row.signals.timeInStatus : row.signals.inProgress;
        if (role == Qt::DisplayRole)
            return seconds ? formatDuration(*seconds) : QString();
        // The rows' own face, its figures of one width so that durations line up down the column.
        if (role == Qt::FontRole)
            return kit::withMonospacedDigits(theme::font(TextStyle::Body));
        return {};
    }
    if (id == u"attention") {
        if (role == Qt::DisplayRole)
            return fieldtable::attentionText(row.signals.flags);
        if (role == Qt::DecorationRole && !row.signals.flags.isEmpty())
            return Symbols::icon(u"exclamationmark.triangle.fill", chart::amber());
        if (role == Qt::ToolTipRole && !row.signals.flags.isEmpty())
            return fieldviewpage::flagHelpText(row.signals.flags);
        if (role == Qt::ForegroundRole)
            return theme::color(ThemeColor::TextSecondary);
        // Gives the number of flags, not the flags themselves.
        if (role == FlagsRole)
            return int(row.signals.flags.size());
        return {};
    }
    if (id == u"assignees") {
        // There is no display text for this column: the delegate reads the logins from this role
        // and paints faces.
        if (role == Qt::UserRole)
            return row.issue.assignees;
        if (role == Qt::ToolTipRole && !row.issue.assignees.isEmpty())
            return row.issue.assignees.mid(0, AvatarStack::kMaxShown).join(QStringLiteral(", "));
    }
    return {};
}

QVariant FieldTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    // Headers of key columns pass through outsideName; those of the built-in columns are shown as
    // they are.
    if (role == Qt::DisplayRole)
        return m_columns.at(section).key ? kit::outsideName(m_columns.at(section).header) : m_columns.at(section).header;
    return {};
}

namespace {

//! The issue column's two lines and the assignees' faces.
class FieldTableDelegate final : public QStyledItemDelegate
{
public:
    FieldTableDelegate(FieldAvatars avatars, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_avatars(std::move(avatars))
    {
    }

    // The id is empty when the index comes from some other model, such as a proxy, and the cell
    // then gets the default painting.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto *model = qobject_cast<const FieldTableModel *>(index.model());
        const QString id = model ? model->columns().at(index.column()).id : QString();
        if (id != u"issue" && id != u"assignees") {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // With the text cleared the style draws just the background, selection and focus. Left in,
        // the text would show underneath what is painted below.
        opt.text.clear();
        opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        // The view shares one painter among its cells, so pen, font and render hint have to be put
        // back before returning.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect.adjusted(6, 2, -6, -2);
        if (id == u"assignees") {
            const QStringList logins = index.data(Qt::UserRole).toStringList();
            paintAvatars(painter, QRectF(r.left(), r.top(), avatarsWidth(logins.size(), 18), r.height()), logins, 18, m_avatars);
        } else {
            const IssueRecord &issue = model->issue(index.row());
            const QFontMetrics body(opt.font);
            const bool selected = opt.state & QStyle::State_Selected;
            painter->setPen(theme::color(selected ? ThemeColor::TextOnAccent : ThemeColor::TextPrimary));
            painter->setFont(opt.font);
            // Centres both lines and the 1 px gap as one block. With line heights of 16 and 13 the
            // block is 30 px, so a centre at y 50 puts the title at 35 and the caption at 35 + 16
            // + 1 = 52.
            const int top = r.center().y() - (body.height() + 1 + QFontMetrics(styled(TextStyle::Caption)).height()) / 2;
            painter->drawText(QRect(r.left(), top, r.width(), body.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              body.elidedText(kit::outsideName(issue.title, outside::wholeName), Qt::ElideRight, r.width()));
            painter->setFont(styled(TextStyle::Caption));
            painter->setPen(theme::color(selected ? ThemeColor::TextOnAccent : ThemeColor::TextSecondary));
            painter->drawText(QRect(r.left(), top + body.height() + 1, r.width(), r.height()), Qt::AlignLeft | Qt::AlignTop,
                              kit::outsideName(issue.repo) + u'#' + QString::number(issue.number));
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Keeps room for both lines even where the base hint is lower. Heights of 16 and 13 give
        // 36, which covers the 30 px text block and the 2 px that paint leaves free above and
        // below.
        size.setHeight(std::max(size.height(), option.fontMetrics.height() + QFontMetrics(styled(TextStyle::Caption)).height() + 7));
        return size;
    }

private:
    FieldAvatars m_avatars;
};

} // namespace

// The model is set before selectionModel() is connected, because setModel installs a new selection
// model and a connection to an earlier one would hear nothing. Header signals that arrive before
// the first setInputs store nothing, as m_key is still empty then.
FieldTableView::FieldTableView(Preferences &preferences, FieldActions actions, FieldAvatars avatars, QWidget *parent)
    : QTableView(parent)
    , m_preferences(preferences)
    , m_actions(std::move(actions))
    , m_model(new FieldTableModel(this))
{
    pagescroll::reachEndsByKey(this);
    setModel(m_model);
    setItemDelegate(new FieldTableDelegate(avatars, this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSortingEnabled(false);
    setWordWrap(false);
    setShowGrid(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::CustomContextMenu);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    // A face that arrives late is not tied to a cell, so the whole viewport is repainted.
    if (avatars.cache)
        connect(avatars.cache, &AvatarCache::loaded, viewport(), qOverload<>(&QWidget::update));
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { storeArrangement(); });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        // No column narrower than its own minimum.
        if (!m_applying && section >= 0 && section < m_model->columns().size()
            && size > 0 && size < m_model->columns().at(section).minimumWidth) {
            // This resize raises the signal once more, and that second call does the storing. With
            // a minimum of 80, a drag to 50 is set back to 80 and 80 is what gets stored.
            horizontalHeader()->resizeSection(section, m_model->columns().at(section).minimumWidth);
            return;
        }
        storeArrangement();
    });
    connect(horizontalHeader(), &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        auto *menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (int section = 0; section < m_model->columnCount(); ++section) {
            const fieldtable::Column &column = m_model->columns().at(section);
            QAction *action = menu->addAction(m_model->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString());
            action->setCheckable(true);
            // Set before toggled is connected, so that filling the menu doesn't hide or store
            // anything.
            action->setChecked(!horizontalHeader()->isSectionHidden(section));
            // The id is captured instead of the section number, since the columns may be replaced
            // while the menu is open. setColumnHidden ignores an id that is gone.
            const QString id = column.id;
            connect(action, &QAction::toggled, this, [this, id](bool on) { setColumnHidden(id, !on); });
        }
        menu->popup(horizontalHeader()->mapToGlobal(at));
    });
    m_frozen = kit::freezeFirstColumn(this, {.alwaysShown = true, .sharesFocus = true});
    m_frozen->setObjectName(QStringLiteral("frozenColumn"));
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_applying || !onSelectionChanged)
            return;
        QSet<QString> ids;
        for (const QModelIndex &index : selectionModel()->selectedRows())
            ids.insert(index.data(FieldTableModel::IssueIdRole).toString());
        onSelectionChanged(std::move(ids));
    });
    connect(this, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        const QString id = index.data(FieldTableModel::IssueIdRole).toString();
        const QSet<QString> ids = selectedIds();
        // A double-click inside the selection passes the whole selection on, one outside it just
        // that row. Either way activate opens a single issue.
        activate(ids.contains(id) ? ids : QSet<QString>{id});
    });
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // For a scroll area this position is in viewport coordinates, which is what indexAt
        // expects and why the viewport maps it to the screen below.
        const QModelIndex index = indexAt(at);
        if (!index.isValid() || !m_actions.setMenu)
            return;
        if (QMenu *menu = m_actions.setMenu(menuIssues(index.row()))) {
            // The menu is deleted once closed, so setMenu has to hand over a new one each time. A
            // null menu shows nothing.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(viewport()->mapToGlobal(at));
        }
    });
}

int FieldTableView::frozenLogical() const
{
    return kit::frozenColumnOf(m_frozen);
}

void FieldTableView::setInputs(const QList<IssueRecord> &issues, const FieldView &view, FieldContext &context)
{
    // Resetting the model can make the header signal changes. Without the flag those would be
    // stored under the previous view's key, as m_key is replaced only after the reset.
    m_applying = true;
    m_model->setInputs(issues, view, context);
    m_key = fieldtable::storedColumnsKey(view.id);
    m_columnIds.clear();
    for (const fieldtable::Column &column : m_model->columns())
        m_columnIds.append(column.id);
    m_applying = false;
    applyArrangement();
}

// Lays the stored order, visibility and widths over the header. Columns the stored arrangement
// doesn't mention are shown at their ideal width.
void FieldTableView::applyArrangement()
{
    m_applying = true;
    const fieldtable::ColumnArrangement arrangement = fieldtable::decodeArrangement(m_preferences.bytesValue(m_key));
    const QList<fieldtable::Column> &columns = m_model->columns();
    QHeaderView *header = horizontalHeader();
    const QList<qsizetype> order = fieldtable::arrangedOrder(columns, arrangement);
    for (qsizetype visual = 0; visual < order.size(); ++visual) {
        const int logical = int(order.at(visual));
        // Fills the positions from left to right. For the order 0, 2, 1 the second step moves
        // section 2 from position 2 to 1 and pushes section 1 to the end; positions already filled
        // stay put, because later sections come from further right.
        header->moveSection(header->visualIndex(logical), int(visual));
        const fieldtable::Column &column = columns.at(logical);
        // Shown first, so that a column hidden under the previous view doesn't stay hidden when
        // this one has nothing stored for it.
        header->setSectionHidden(logical, false);
        int width = column.idealWidth;
        for (const fieldtable::StoredColumn &stored : arrangement.columns) {
            if (stored.id == column.id) {
                header->setSectionHidden(logical, stored.hidden);
                // A stored width below the column's minimum is raised to it: 40 with a minimum of
                // 80 gives 80.
                if (stored.width)
                    width = std::max(*stored.width, column.minimumWidth);
            }
        }
        // For a hidden section Qt keeps this width until the section is shown again.
        header->resizeSection(logical, width);
    }
    header->setMinimumSectionSize(60);
    m_applying = false;
}

// Writes the columns in the order they stand on screen, so the position in the list is itself the
// stored order.
void FieldTableView::storeArrangement()
{
    if (m_applying || m_key.isEmpty())
        return;
    QHeaderView *header = horizontalHeader();
    fieldtable::ColumnArrangement arrangement;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical < 0 || logical >= m_columnIds.size())
            continue;
        fieldtable::StoredColumn stored{m_columnIds.at(logical), header->isSectionHidden(logical), std::nullopt};
        // A hidden section has size 0, so its width is left out; applyArrangement then falls back
        // to the ideal width.
        if (!stored.hidden)
            stored.width = header->sectionSize(logical);
        arrangement.columns.append(stored);
    }
    m_preferences.setValue(m_key, fieldtable::encodeArrangement(arrangement));
}

void FieldTableView::setColumnHidden(const QString &id, bool hidden)
{
    const qsizetype logical = m_columnIds.indexOf(id);
    if (logical < 0)
        return;
    horizontalHeader()->setSectionHidden(int(logical), hidden);
    // Runs after the header has finished hiding or showing, so the state written is the final one.
    storeArrangement();
}

// Headers in on-screen order, hidden columns left out.
QStringList FieldTableView::shownHeaders() const
{
    QStringList out;
    const QHeaderView *header = horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            out.append(m_model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString());
    }
    return out;
}

// Replaces the selection without calling onSelectionChanged. Ids without a row are skipped, and an
// empty set clears the selection.
void FieldTableView::setSelectedIds(const QSet<QString> &ids)
{
    m_applying = true;
    QItemSelection selection;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        // The range spans all columns because selectedRows reports only rows that are selected
        // across their whole width.
        if (ids.contains(m_model->issue(row).id))
            selection.select(m_model->index(row, 0), m_model->index(row, m_model->columnCount() - 1));
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    m_applying = false;
}

// A set has no order, so the rows are walked instead and the issues come out in table order.
QList<IssueRecord> FieldTableView::issuesOf(const QSet<QString> &ids) const
{
    QList<IssueRecord> out;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (ids.contains(m_model->issue(row).id))
            out.append(m_model->issue(row));
    }
    return out;
}

// Opens only the first issue in table order: with rows 5 and 2 selected, row 2's is opened,
// whichever was picked first.
void FieldTableView::activate(const QSet<QString> &ids)
{
    const QList<IssueRecord> issues = issuesOf(ids);
    if (!issues.isEmpty() && m_actions.open)
        m_actions.open(issues.first());
}

QSet<QString> FieldTableView::selectedIds() const
{
    QSet<QString> ids;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        ids.insert(index.data(FieldTableModel::IssueIdRole).toString());
    return ids;
}

void FieldTableView::keyPressEvent(QKeyEvent *event)
{
    // Enter on the keypad carries the keypad modifier, which would otherwise fail the test for no
    // modifiers.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
        const QSet<QString> ids = selectedIds();
        if (!ids.isEmpty()) {
            activate(ids);
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

// A menu opened on a selected row acts on the whole selection; on any other row it acts on that
// row alone and leaves the selection as it is.
QList<IssueRecord> FieldTableView::menuIssues(int row) const
{
    if (row < 0 || row >= m_model->rowCount())
        return {};
    const QSet<QString> ids = selectedIds();
    const QString id = m_model->issue(row).id;
    return issuesOf(ids.contains(id) ? ids : QSet<QString>{id});
}
