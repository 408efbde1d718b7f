/*
 * Counts issues in a table of two fields' values and paints it as a shaded grid with totals.
 * setInputs builds a new grid, compares it with the one held and tells the view either of a full
 * reset or of just the rows that changed; data, headerData and flags then answer from what it
 * stored. Table positions differ from grid positions: column 0 holds the row names and the last
 * row and last column hold totals, so grid column c sits at table column c + 1. The delegate
 * paints from the model's roles, and the header view remembers the sizes it has measured.
 */
#include "fieldviews/views/FieldLayoutViews.h"

#include "fieldviews/FieldViewModels.h"
#include "platform/Theme.h"
#include "ui/Kit.h"
#include "ui/OutsideName.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <utility>

using fieldlayoutviews::noValueText;
using fieldlayoutviews::styled;
using fieldlayoutviews::withAlpha;
using fieldlayoutviews::wrapped;

// --- The grid ------------------------------------------------------------------------------------

FieldGridModel::FieldGridModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

// All is worked out in locals first, so the grid held stays whole until the view has been told of
// a change. The pick comes in as a pair of values and is stored as a position; if either value has
// no row or column in the new grid, nothing is shown as picked.
void FieldGridModel::setInputs(const QList<IssueRecord> &issues, const FieldView &view, FieldContext &context,
                               const std::optional<std::pair<FieldValue, FieldValue>> &picked)
{
    fieldgrid::Grid grid = fieldgrid::build(issues, view, context);
    const QString corner = fieldgrid::cornerText(view);
    const bool measures = view.measure != FieldMeasure::count;
    QList<QStringList> measureTexts;
    std::optional<std::pair<qsizetype, qsizetype>> pickedAt;
    for (qsizetype r = 0; r < grid.rows.size(); ++r) {
        QStringList texts;
        for (qsizetype c = 0; c < grid.columns.size(); ++c) {
            if (picked && picked->first == grid.rows.at(r) && picked->second == grid.columns.at(c))
                pickedAt = std::pair{r, c};
            // An empty text is still added, so the measure texts keep the shape of the cells and
            // can be indexed, removed and inserted along with them.
            if (!measures) {
                texts.append(QString());
                continue;
            }
            // A cell holds positions in the issues list, not records. They are resolved here,
            // while the list is at hand, so data() later needs only the finished text.
            QList<IssueRecord> cellIssues;
            for (qsizetype i : grid.cells.at(r).at(c))
                cellIssues.append(issues.at(i));
            texts.append(fieldviewmodels::measureText(fieldviewmodels::measureValue(view.measure, cellIssues, context),
                                                      view.measure));
        }
        measureTexts.append(texts);
    }
    // Moves the locals out, so it may run once per call and nothing may read grid or measureTexts
    // after it.
    const auto take = [&] {
        m_grid = std::move(grid);
        m_measureTexts = std::move(measureTexts);
        m_picked = pickedAt;
    };

    // Other columns, corner or cell height: the header and the rows are laid out anew.
    if (!m_filled || grid.columns != m_grid.columns || corner != m_corner || measures != m_measures) {
        // m_filled brings the first call here whatever its columns are. The header texts are
        // filled before endResetModel, because the view may ask for them as soon as the reset
        // ends.
        beginResetModel();
        take();
        m_corner = corner;
        m_measures = measures;
        m_filled = true;
        // Each name is wrapped once: a pick that brings back columns finds their texts made.
        m_headerTexts.clear();
        for (const FieldValue &column : std::as_const(m_grid.columns)) {
            // A column without a name is kept under the empty key, while its text is made from
            // noValueText.
            const QString name = column.name.value_or(QString());
            auto found = m_wrappedNames.constFind(name);
            if (found == m_wrappedNames.cend())
                found = m_wrappedNames.insert(name, headerText(column));
            m_headerTexts.append(*found);
        }
        endResetModel();
        return;
    }
    // The same columns: the header stands as it is measured, and only the rows that come and go
    // are told, so a filter picked does not lay the whole grid and its header out again.
    const QList<FieldValue> before = m_grid.rows;
    // The rows before are a copy, since the loops below alter m_grid.rows; these are a reference
    // into grid, good only until take() moves it away.
    const QList<FieldValue> &after = grid.rows;
    // m_picked is a position, which would point at another cell while rows shift, so it is emptied
    // until take() sets the new one.
    if (before != after) {
        // Both lists keep the values' order, so what stays keeps its order too: rows gone are taken
        // out from the last, then rows new are put in from the first.
        m_picked.reset();
        // Going from the last row keeps the lower positions equal in both lists. With A B C D
        // becoming A C E, D goes at 3 and B at 1, leaving A C; the next loop then puts E in at 2.
        for (qsizetype r = before.size() - 1; r >= 0; --r) {
            if (after.contains(before.at(r)))
                continue;
            // The names, cells, row totals and measure texts must all change between begin and
            // end, as data() reads them by the same row number.
            beginRemoveRows({}, int(r), int(r));
            m_grid.rows.removeAt(r);
            m_grid.cells.removeAt(r);
            m_grid.rowTotals.removeAt(r);
            m_measureTexts.removeAt(r);
            endRemoveRows();
        }
        // Positions below r already match, so r is never past the end of the rows held and each
        // insert is in range.
        for (qsizetype r = 0; r < after.size(); ++r) {
            if (r < m_grid.rows.size() && m_grid.rows.at(r) == after.at(r))
                continue;
            beginInsertRows({}, int(r), int(r));
            m_grid.rows.insert(r, after.at(r));
            m_grid.cells.insert(r, grid.cells.at(r));
            m_grid.rowTotals.insert(r, grid.rowTotals.at(r));
            m_measureTexts.insert(r, measureTexts.at(r));
            endInsertRows();
        }
    }
    if (m_grid.rows != after) {
        // Values that sort alike but differ may come in another order: then the rows start again.
        beginResetModel();
        // For example, A B becoming B A removes nothing, then inserts B at 0 and finds A at 1,
        // which leaves B A B. The reset replaces that with the new grid.
        take();
        endResetModel();
        return;
    }
    take();
    // The whole table is announced, not just the rows that came: counts, totals and the largest
    // count, which the shade depends on, can change anywhere. The total row and the two extra
    // columns make the last index valid even for an empty grid.
    Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

QString FieldGridModel::headerText(const FieldValue &column)
{
    // A column is 84 wide: a long value wraps onto a second line, and is cut there.
    const QString name = kit::outsideName(column.name.value_or(noValueText));
    // The style's header margin is taken off both sides: a margin of 4 leaves 76 for the text.
    const int margin = QApplication::style()->pixelMetric(QStyle::PM_HeaderMargin);
    return wrapped(name, styled(TextStyle::Caption), 84 - 2 * margin, 2).join(QLatin1Char('\n'));
}

int FieldGridModel::rowCount(const QModelIndex &parent) const
{
    // One more than the grid's rows, for the totals. A valid parent has no children, as this is a
    // table and not a tree.
    return parent.isValid() ? 0 : int(m_grid.rows.size()) + 1;
}

int FieldGridModel::columnCount(const QModelIndex &parent) const
{
    // Two more than the grid's columns: the row names in front and the totals at the end.
    return parent.isValid() ? 0 : int(m_grid.columns.size()) + 2;
}

QVariant FieldGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const qsizetype r = index.row();
    // This is -1 in the name column, so that column is answered before c is used as an index. With
    // three grid columns, table columns 1 to 3 give 0 to 2, and column 4 gives 3, the total.
    const qsizetype c = index.column() - 1;
    const bool totalRow = r == m_grid.rows.size();
    const bool totalColumn = c == m_grid.columns.size();
    if (index.column() == 0) {
        if (role == Qt::DisplayRole)
            return totalRow ? QStringLiteral("Total") : kit::outsideName(m_grid.rows.at(r).name.value_or(noValueText));
        if (role == Qt::ToolTipRole)
            return totalRow ? QStringLiteral("Total")
                            : kit::outsideName(m_grid.rows.at(r).name.value_or(noValueText), outside::wholeName);
        if (role == SecondaryRole)
            return !totalRow && m_grid.rows.at(r).isNoValue();
        if (role == TotalRole)
            return totalRow;
        return {};
    }
    if (totalRow || totalColumn) {
        // The corner is tested first, because there both r and c are one past the end of the lists
        // of totals.
        const qsizetype n = totalRow && totalColumn ? m_grid.total : totalRow ? m_grid.columnTotals.at(c) : m_grid.rowTotals.at(r);
        if (role == Qt::DisplayRole)
            return QString::number(n);
        if (role == CountRole)
            return int(n);
        if (role == TotalRole)
            return true;
        // Row and column totals are secondary; the grand total is not, which is how paint() knows
        // to draw it heavier.
        if (role == SecondaryRole)
            return !(totalRow && totalColumn);
        return {};
    }
    const qsizetype count = m_grid.cells.at(r).at(c).size();
    switch (role) {
    case Qt::DisplayRole:
        // No text for a count of zero; paint() also takes the empty text as the sign to draw no
        // measure.
        return count ? QString::number(count) : QString();
    case CountRole:
        return int(count);
    case ShadeRole:
        return fieldgrid::shade(count, m_grid.maxCount);
    case MeasureRole:
        return count ? m_measureTexts.at(r).at(c) : QString();
    case PickedRole:
        // With nothing picked the optional is empty and equals no pair.
        return m_picked == std::pair{r, c};
    case Qt::ToolTipRole:
        return kit::outsideName(fieldgrid::cellHelp(m_grid.rows.at(r), m_grid.columns.at(c), count), outside::wholeName);
    default:
        return {};
    }
}

FieldGridHeader::FieldGridHeader(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
}

QSize FieldGridHeader::sectionSizeFromContents(int logicalIndex) const
{
    const QAbstractItemModel *source = model();
    if (!source)
        return QHeaderView::sectionSizeFromContents(logicalIndex);
    const QVariant font = source->headerData(logicalIndex, orientation(), Qt::FontRole);
    // The key is the text and the font, parted by a null character so the two cannot run together.
    // The section number is left out, so columns with the same text and font share one
    // measurement, also after a reset.
    const QString key = source->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString() + QChar(0)
        + (font.isValid() ? qvariant_cast<QFont>(font) : this->font()).key();
    if (const auto found = m_measured.constFind(key); found != m_measured.cend())
        return *found;
    return *m_measured.insert(key, QHeaderView::sectionSizeFromContents(logicalIndex));
}

void FieldGridHeader::changeEvent(QEvent *event)
{
    // Another font or style measures every text anew.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_measured.clear();
    // The sizes are dropped before the base class reacts, so whatever it measures is measured
    // anew.
    QHeaderView::changeEvent(event);
}

QVariant FieldGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    const bool last = section == columnCount() - 1;
    // The corner and "Total" are heavier than the value columns, so the font has to be part of the
    // header's size key.
    if (role == Qt::FontRole)
        return section == 0 || last ? styled(TextStyle::Caption, QFont::DemiBold) : styled(TextStyle::Caption);
    if (role == Qt::ForegroundRole) {
        const bool noValue = section > 0 && !last && m_grid.columns.value(section - 1).isNoValue();
        return theme::color(section == 0 || noValue ? ThemeColor::TextSecondary : ThemeColor::TextPrimary);
    }
    if (role == Qt::TextAlignmentRole)
        return section == 0 ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    if (section == 0)
        return kit::outsideName(m_corner, outside::wholeName);
    if (section == columnCount() - 1)
        return QStringLiteral("Total");
    // Wrapped once, as the columns are set: the header asks for its texts at every measure.
    return m_headerTexts.value(section - 1);
}

Qt::ItemFlags FieldGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const qsizetype r = index.row();
    const qsizetype c = index.column() - 1;
    // The name column and the totals are handled before the cell lookup, which has no entry for
    // them. No index is selectable here; the pick shown comes from setInputs.
    if (index.column() == 0 || r == m_grid.rows.size() || c == m_grid.columns.size())
        return Qt::ItemIsEnabled;
    // Empty cells cannot be picked.
    return m_grid.cells.at(r).at(c).isEmpty() ? Qt::NoItemFlags : Qt::ItemIsEnabled;
}

QSize FieldGridDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const FieldGridModel *>(index.model());
    // Rows are taller with measures on, to fit a second line under the count.
    const int height = model && model->measures() ? 40 : 30;
    // The name's width plus 12, at most 220: a name 100 wide gives 112, one 300 wide gives 220 and
    // is elided when painted.
    if (index.column() == 0)
        return {std::min(220, option.fontMetrics.horizontalAdvance(index.data().toString()) + 12), height};
    // TotalRole is also true along the bottom row, so the column is checked as well; otherwise
    // those cells would ask for 60 in columns that are 84 wide.
    const bool total = index.data(FieldGridModel::TotalRole).toBool() && index.column() == index.model()->columnCount() - 1;
    return {total ? 60 : 84, height};
}

namespace {

//! The room a row's name has in its cell.
int rowNameWidth(const QStyleOptionViewItem &option)
{
    // The 2 is the one-pixel inset on each side and the 4 the left indent, both applied in
    // paint(). helpEvent uses the same width, so the help shows when the painted name is elided.
    return option.rect.width() - 2 - 4;
}

} // namespace

bool FieldGridDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip || index.column() != 0)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // A row's name cut, to its column or for its length, shows whole on hover; one shown whole
    // needs no help.
    const QString shown = index.data().toString();
    const QString whole = index.data(Qt::ToolTipRole).toString();
    if (shown != whole || option.fontMetrics.horizontalAdvance(shown) > rowNameWidth(option))
        QToolTip::showText(event->globalPos(), whole, view, option.rect);
    else
        QToolTip::hideText();
    // Handled in both cases, so the base class does not show the tooltip for a name that already
    // fits.
    return true;
}

QFont FieldGridDelegate::countFont()
{
    // Digits of one width make counts with as many digits equally wide from cell to cell.
    return kit::withMonospacedDigits(styled(TextStyle::Body));
}

QFont FieldGridDelegate::measureFont()
{
    return kit::withMonospacedDigits(styled(TextStyle::Caption2));
}

void FieldGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // One pixel off each side leaves a gap between neighbouring cells.
    const QRectF r = QRectF(option.rect).adjusted(1, 1, -1, -1);
    const bool total = index.data(FieldGridModel::TotalRole).toBool();
    const bool secondary = index.data(FieldGridModel::SecondaryRole).toBool();
    if (index.column() == 0) {
        painter->setFont(total ? styled(TextStyle::Caption, QFont::DemiBold) : option.font);
        painter->setPen(theme::color(secondary ? ThemeColor::TextSecondary : ThemeColor::TextPrimary));
        painter->drawText(r.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, rowNameWidth(option)));
        painter->restore();
        return;
    }
    if (total) {
        QFont font = countFont();
        if (!secondary)
            font.setWeight(QFont::DemiBold);
        painter->setFont(font);
        painter->setPen(theme::color(secondary ? ThemeColor::TextSecondary : ThemeColor::TextPrimary));
        painter->drawText(r, Qt::AlignCenter, index.data().toString());
        painter->restore();
        return;
    }
    // The box is 82 wide around the middle: it fills an 84 wide column less its insets, and stays
    // centred if the section is wider.
    const QRectF cell(r.center().x() - 41, r.top(), 82, r.height());
    painter->setPen(Qt::NoPen);
    painter->setBrush(withAlpha(theme::color(ThemeColor::Accent), index.data(FieldGridModel::ShadeRole).toDouble()));
    painter->drawRoundedRect(cell, 4, 4);
    if (index.data(FieldGridModel::PickedRole).toBool()) {
        painter->setPen(QPen(theme::color(ThemeColor::TextPrimary), 1.5));
        painter->setBrush(Qt::NoBrush);
        // The pen is 1.5 wide and centred on its path, so moving the path in by 0.75 keeps the
        // outline within the shaded box.
        painter->drawRoundedRect(cell.adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
    }
    const QString count = index.data().toString();
    const QString measure = index.data(FieldGridModel::MeasureRole).toString();
    painter->setPen(theme::color(ThemeColor::TextPrimary));
    painter->setFont(countFont());
    const auto *model = qobject_cast<const FieldGridModel *>(index.model());
    if (model && model->measures() && !count.isEmpty()) {
        // In a row 40 high the box is 38 and each half 19. The count sits at the bottom of the
        // upper half and the measure at the top of the lower, so they meet in the middle, with 2
        // kept free at both outer edges.
        const double half = cell.height() / 2;
        painter->drawText(QRectF(cell.left(), cell.top() + 2, cell.width(), half - 2), Qt::AlignHCenter | Qt::AlignBottom, count);
        painter->setPen(theme::color(ThemeColor::TextSecondary));
        painter->setFont(measureFont());
        painter->drawText(QRectF(cell.left(), cell.top() + half, cell.width(), half - 2), Qt::AlignHCenter | Qt::AlignTop, measure);
    } else {
        painter->drawText(cell, Qt::AlignCenter, count);
    }
    painter->restore();
}
