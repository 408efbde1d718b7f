/*
 * Turns scorecard rows into a Qt table. The model works out every period cell's text, tooltip and
 * on-target status once, in setRows, and data() answers the view from that store; the fixed
 * columns before the periods are derived on demand from the row's measurable and cells. The name
 * delegate reads the name, subtitle and by-hand flag through the model's own roles and paints them
 * as two lines with an optional pencil, which has its own tooltip. The hovered index is kept in
 * the model because it changes what an empty hand-entered cell shows.
 */
#include "insights/views/ScorecardPage.h"

#include "metrics/Measurable.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/ChartPalette.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

// --- The name column ---------------------------------------------------------------------------

void MeasurableNameDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem base = option;
    // Fills the copy from the model, text and icon included, so the blanking has to come after
    // this call.
    initStyleOption(&base, index);
    // The row's background as the view draws it, without the text.
    base.text.clear();
    base.icon = QIcon();
    // The option may carry no widget; the application's style and a pixel ratio of 1.0 then stand
    // in.
    const QWidget *widget = option.widget;
    (widget ? widget->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);
    const QString name = index.data(ScorecardTableModel::NameRole).toString();
    const QString subtitle = index.data(ScorecardTableModel::SubtitleRole).toString();
    const bool byHand = index.data(ScorecardTableModel::ByHandRole).toBool();
    // helpEvent uses the same insets, 14 on the left and 6 on the right; change both together or
    // the tooltip area leaves the pencil.
    const QRect area = option.rect.adjusted(14, 0, -6, 0);
    const QFont nameFont = theme::font(TextStyle::Callout);
    const QFont subtitleFont = theme::font(TextStyle::Caption);
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics subtitleMetrics(subtitleFont);
    // The two lines and the 2 pixel gap are centred as one block. With a name 18 high, a subtitle
    // 14 high and a row of 44, the block is 34, starts 5 below the top, and the subtitle starts at
    // 25.
    const int height = nameMetrics.height() + 2 + subtitleMetrics.height();
    const int top = area.top() + (area.height() - height) / 2;
    painter->save();
    painter->setFont(nameFont);
    painter->setPen(theme::color(ThemeColor::TextPrimary));
    // Room kept for the pencil before the name is elided, so a long name cannot push it out. With
    // a subtitle height of 14 this keeps 20: a gap of 6, a pencil of 12 and 2 to spare.
    const int pencil = byHand ? 6 + subtitleMetrics.height() : 0;
    const QString shownName = nameMetrics.elidedText(name, Qt::ElideRight, std::max(0, area.width() - pencil));
    painter->drawText(QRect(area.left(), top, area.width(), nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, shownName);
    if (byHand) {
        // Entered by hand: a pencil after the name.
        const int side = subtitleMetrics.height() - 2;
        const int x = area.left() + nameMetrics.horizontalAdvance(shownName) + 6;
        painter->drawPixmap(QPoint(x, top + (nameMetrics.height() - side) / 2),
                            Symbols::pixmap(QStringLiteral("pencil"), theme::color(ThemeColor::TextSecondary),
                                            QSize(side, side), widget ? widget->devicePixelRatioF() : 1.0));
    }
    painter->setFont(subtitleFont);
    painter->setPen(theme::color(ThemeColor::TextSecondary));
    painter->drawText(QRect(area.left(), top + nameMetrics.height() + 2, area.width(), subtitleMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, subtitleMetrics.elidedText(subtitle, Qt::ElideRight, area.width()));
    painter->restore();
}

bool MeasurableNameDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    const QRect area = option.rect.adjusted(14, 0, -6, 0);
    const QFont nameFont = theme::font(TextStyle::Callout);
    const QFontMetrics nameMetrics(nameFont);
    if (index.data(ScorecardTableModel::ByHandRole).toBool()) {
        const int side = QFontMetrics(theme::font(TextStyle::Caption)).height() - 2;
        const int x = area.left() + nameMetrics.horizontalAdvance(index.data(ScorecardTableModel::NameRole).toString()) + 6;
        // The sensitive strip is as wide as the pencil but as tall as the row. Returning true
        // marks the event handled; anywhere else the base class shows the model's ToolTipRole
        // text.
        if (QRect(x, area.top(), side, area.height()).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), QStringLiteral("Entered by hand"), view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// --- The table model ---------------------------------------------------------------------------

ScorecardTableModel::ScorecardTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

// Replaces the whole content inside one model reset, so the view never sees rows, periods and
// prepared cells that disagree. m_shown gets one list per row, in row order, and data() relies on
// that to index it by row without a check of its own.
void ScorecardTableModel::setRows(QList<Row> rows, QList<scorecard::Period> periods, ScorecardCadence cadence)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_periods = std::move(periods);
    m_cadence = cadence;
    m_shown.clear();
    for (const Row &row : m_rows) {
        QList<Shown> cells;
        const Measurable &m = row.measurable;
        for (qsizetype i = 0; i < row.cells.size(); ++i) {
            const scorecard::Cell &cell = row.cells[i];
            // Cells run from the newest period back: the first one is the period still running.
            const bool current = i == 0;
            // A cell without a value has no status, whichever branch it takes. A metric cell is
            // judged with its own share, a hand-entered one always with a share of 1.
            if (m.metric) {
                cells.append({scorecard::metricCellText(m, cell), scorecard::metricCellTooltip(m, cell, current),
                              cell.value ? scorecard::isOnTarget(m, *cell.value, cell.share) : std::nullopt});
            } else {
                cells.append({cell.value ? scorecard::formatValue(m, *cell.value) : QStringLiteral("N/A"),
                              scorecard::manualCellHelp(m, cell),
                              cell.value ? scorecard::isOnTarget(m, *cell.value, 1) : std::nullopt});
            }
        }
        m_shown.append(cells);
    }
    endResetModel();
}

void ScorecardTableModel::setHovered(const QModelIndex &index)
{
    // The new index is stored before either signal, so a view that reads data() in response
    // already gets the new state. Both the cell left and the cell entered are announced; an
    // invalid index just clears the hover.
    const QModelIndex before = m_hovered;
    m_hovered = index;
    if (before.isValid())
        Q_EMIT dataChanged(before, before);
    if (index.isValid())
        Q_EMIT dataChanged(index, index);
}

int ScorecardTableModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ScorecardTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : fixedColumns + int(m_periods.size());
}

QVariant ScorecardTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    const int column = index.column();
    if (column < fixedColumns) {
        const Measurable &m = row.measurable;
        if (role == Qt::DisplayRole) {
            // The delegate blanks this joined text when painting and takes the two parts from
            // NameRole and SubtitleRole.
            if (column == 0)
                return m.name + QLatin1Char('\n') + scorecard::subtitle(m, row.teamName);
            if (column == 1)
                return scorecard::targetText(m).value_or(QStringLiteral("No target"));
            return scorecard::hits(m, row.cells);
        }
        if (role == Qt::ToolTipRole && column == 0)
            return m.notes.value_or(QStringLiteral("Edit this measurable"));
        if (column == 0 && role == NameRole)
            return m.name;
        if (column == 0 && role == SubtitleRole)
            return scorecard::subtitle(m, row.teamName);
        if (column == 0 && role == ByHandRole)
            return !m.metric.has_value();
        if (role == Qt::TextAlignmentRole)
            return int((column == 2 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
        // The hit count is always muted, the target only when it reads "No target".
        if (role == Qt::ForegroundRole && (column == 2 || (column == 1 && !m.target)))
            return theme::color(ThemeColor::TextSecondary);
        return {};
    }
    const int period = column - fixedColumns;
    // A row may hold fewer cells than there are periods; the columns beyond its last cell stay
    // blank.
    if (period >= m_shown[index.row()].size())
        return {};
    const Shown &shown = m_shown[index.row()][period];
    // Only a hand-entered measurable without a value in this period offers "Add", and only under
    // the pointer.
    const bool adding = !row.measurable.metric && !row.cells.value(period).value && index == m_hovered;
    switch (role) {
    case Qt::DisplayRole: return adding ? QStringLiteral("Add") : shown.text;
    case Qt::ToolTipRole: return shown.tooltip;
    case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
    case Qt::ForegroundRole:
        if (adding)
            return theme::color(ThemeColor::Accent);
        // The status has three states: true is green, false is red, and an empty one equals
        // neither and falls through to the muted colour.
        return shown.status == true ? chart::green() : shown.status == false ? chart::red() : theme::color(ThemeColor::TextSecondary);
    // Tests whether there is a status, not what it is: an off-target value is as bold as one on
    // target.
    case Qt::FontRole: return theme::font(TextStyle::Callout, shown.status ? QFont::DemiBold : QFont::Normal);
    case Qt::BackgroundRole:
        if (period == 0) {
            QColor tint = theme::color(ThemeColor::TextSecondary);
            tint.setAlphaF(0.1);
            return tint;
        }
        return {};
    default: return {};
    }
}

QVariant ScorecardTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole) {
        if (section == 0)
            return QStringLiteral("NAME");
        if (section == 1)
            return QStringLiteral("TARGET");
        if (section == 2)
            return QStringLiteral("HIT");
        // Sections beyond the last period get no label.
        if (section - fixedColumns < m_periods.size())
            return scorecard::periodLabel(m_cadence, m_periods[section - fixedColumns]);
    }
    if (role == Qt::TextAlignmentRole)
        return int((section < 2 ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
    if (role == Qt::FontRole)
        return theme::font(TextStyle::Caption, QFont::DemiBold);
    if (role == Qt::ForegroundRole)
        return theme::color(ThemeColor::TextSecondary);
    if (role == Qt::ToolTipRole) {
        if (section == 2)
            return QStringLiteral("Whole periods on target, of those measured");
        if (section == fixedColumns)
            return QStringLiteral("So far");
    }
    return {};
}
