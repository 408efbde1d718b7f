#include "boardtools/views/BoardHygieneView.h"
#include "boardtools/views/BoardFieldsSheet.h"
#include "boardtools/views/BoardLayoutViews.h"

#include "boards/BoardModel.h"
#include "boards/BoardWrites.h"
#include "boards/BulkWriteSheet.h"
#include "boards/FieldWrites.h"
#include "boards/ProjectItems.h"
#include "boards/ProjectStore.h"
#include "fieldviews/FieldValues.h"
#include "fieldviews/FieldViewServices.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Errors.h"
#include "foundation/Logging.h"
#include "github/AuthStore.h"
#include "github/IssueWrites.h"
#include "harness/HarnessConfig.h"
#include "investments/InvestmentConfig.h"
#include "issues/IssueStore.h"
#include "issues/IssueWorkflow.h"
#include "issues/ItemSelections.h"
#include "metrics/DurationFormat.h"
#include "metrics/Measurable.h"
#include "metrics/MetricGoals.h"
#include "metrics/MetricsWindow.h"
#include "metrics/RecapCadence.h"
#include "org/OrgConfigStore.h"
#include "org/RepoProject.h"
#include "platform/OpenUrl.h"
#include "platform/Preferences.h"
#include "platform/Theme.h"
#include "shell/Registries.h"
#include "shell/Shell.h"
#include "ui/CentredColumn.h"
#include "ui/Kit.h"
#include "ui/KeptText.h"
#include "ui/PageScrollArea.h"
#include "ui/ScrollBars.h"
#include "ui/ShownRebuild.h"
#include "ui/Spinner.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionViewItem>
#include <QHeaderView>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

#include <array>
#include <optional>

namespace {

// Header rows carry no parent; issue rows carry their check's row plus one.
constexpr quintptr headerId = 0;

// The columns as wide as their widest text; the title stretches.
//! The room beside the rows, as the issue lists leave it, so that a wide window's rows do not
//! run into its edges.
constexpr int pageInset = 14;

constexpr std::array fittedColumns{int(BoardChecksModel::Issue), int(BoardChecksModel::Status), int(BoardChecksModel::TimeInStatus),
                                   int(BoardChecksModel::PullRequests)};

QString shortRepository(const QString &repo)
{
    const QStringList pieces = repo.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : pieces.last();
}

QString issueCount(qsizetype n)
{
    return QString::number(n) + (n == 1 ? QStringLiteral(" issue") : QStringLiteral(" issues"));
}

//! What an issue row shows, column by column.
QStringList rowTexts(const IssueRecord &issue, const IssueSignals &signals)
{
    QString pullRequests;
    if (!issue.linkedPullRequests.isEmpty()) {
        const auto merged = std::count_if(issue.linkedPullRequests.cbegin(), issue.linkedPullRequests.cend(),
                                          [](const IssueLinkedPullRequest &pull) { return pull.mergedAt.has_value(); });
        pullRequests = QStringLiteral("%1/%2 PRs merged").arg(merged).arg(issue.linkedPullRequests.size());
    }
    // The title whole: its column takes the room the others leave, and the list cuts it to that.
    return {shortRepository(issue.repo) + QLatin1Char('#') + QString::number(issue.number),
            kit::outsideName(issue.title, kit::wholeName),
            signals.status ? kit::outsideName(*signals.status) : QString(),
            signals.timeInStatus ? formatDuration(*signals.timeInStatus) : QString(), pullRequests};
}

//! An issue row's size without laying out its texts: the list asks for every row's height and the
//! columns' widths over a thousand rows at each new set of checks, and laying out each cell's text
//! for that held the window for most of a second on a large board. Every issue row is one line of
//! the same font, so a cell's height, and what it needs besides its text's advance (margins, the
//! tick box), are measured once per column and kind of row; the rest is the text's advance. The
//! title stretches over what the
//! other columns leave, so its width is never asked of it: its cells give their height alone.
class BoardChecksDelegate final : public QStyledItemDelegate
{
public:
    explicit BoardChecksDelegate(QAbstractItemModel *model, QAbstractItemView *view)
        : QStyledItemDelegate(view)
        , m_viewport(view->viewport())
    {
        connect(model, &QAbstractItemModel::modelReset, this, [this] {
            m_measured.clear();
            m_advances.clear();
            m_digitAdvances.clear();
            m_geometry.clear();
        });
        m_viewport->installEventFilter(this);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The check rows carry their own height.
        if (!index.parent().isValid())
            return QStyledItemDelegate::sizeHint(option, index);
        const bool ticks = index.flags().testFlag(Qt::ItemIsUserCheckable);
        const int key = index.column() * 2 + (ticks ? 1 : 0);
        auto measured = m_measured.constFind(key);
        if (measured == m_measured.cend()) {
            const QSize full = QStyledItemDelegate::sizeHint(option, index);
            // What the cell keeps from its text, as paint() lays it out (the tick box, the margins):
            // taken from the style's size hint less the text's advance, it came out short by what
            // the style's shaping saved on that one text, and the widest text was then cut.
            int besidesText = 0;
            if (index.column() != BoardChecksModel::Title) {
                QStyleOptionViewItem cell = option;
                initStyleOption(&cell, index);
                cell.rect = QRect(0, 0, full.width() + 1000, full.height());
                besidesText = cell.rect.width() - textRoom(cell).width();
            }
            measured = m_measured.insert(key, Measured{besidesText, full.height()});
        }
        if (index.column() == BoardChecksModel::Title)
            return {0, measured->height};
        return {advance(cellFont(option, index.column()), index) + measured->besidesText, measured->height};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!index.parent().isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The selected row and the one with the focus frame are few: the style draws them whole.
        if (option.state & (QStyle::State_Selected | QStyle::State_HasFocus)) {
            paintByStyle(painter, option, index);
            return;
        }
        // Any other cell is its tick (a kept picture of the style's) and its text: asking the style
        // to draw each cell, its tick box and the options it reads cost most of a jump's frame.
        const QString text = index.data(Qt::DisplayRole).toString();
        const bool ticks = index.flags().testFlag(Qt::ItemIsUserCheckable);
        const Geometry &at = geometry(option, index, ticks);
        const QPalette::ColorGroup group = colorGroup(option.state);
        const QColor pen = BoardChecksModel::secondary(index.column()) ? m_secondary : option.palette.color(group, QPalette::Text);
        if (ticks) {
            const auto state = index.data(Qt::CheckStateRole).value<Qt::CheckState>();
            painter->drawPixmap(at.check.translated(option.rect.topLeft()).topLeft(),
                                tick(option, state, pen, at.check.size(), *painter));
        }
        if (text.isEmpty())
            return;
        const QRect room = at.text.translated(option.rect.topLeft());
        if (BoardChecksModel::digits(index.column())) {
            const QFont &font = cellFont(option, index.column());
            drawText(*painter, font, pen, room, option.displayAlignment, option.textElideMode, *m_digitsMetrics, text);
        } else
            drawText(*painter, option.font, pen, room, option.displayAlignment, option.textElideMode, option.fontMetrics, text);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The colour the model gives the secondary columns, read once per paint of the list.
        if (watched == m_viewport) {
            if (event->type() == QEvent::Paint) {
                m_secondary = theme::color(ThemeColor::TextSecondary);
            } else if (event->type() == QEvent::FontChange) {
                // Kept for the font of before: the sizes and advances too, or the columns the page
                // fits again would be as wide as the old font's texts.
                m_ticks.clear();
                m_geometry.clear();
                m_measured.clear();
                m_advances.clear();
                m_digitAdvances.clear();
            }
            return false;
        }
        return QStyledItemDelegate::eventFilter(watched, event);
    }

private:
    //! Where a cell's tick box and text stand, from its top left corner.
    struct Geometry
    {
        QRect check;
        QRect text;
    };

    static QPalette::ColorGroup colorGroup(QStyle::State state)
    {
        return !(state & QStyle::State_Enabled) ? QPalette::Disabled
            : (state & QStyle::State_Active)   ? QPalette::Normal
                                               : QPalette::Inactive;
    }

    static QStyle *styleOf(const QWidget *widget) { return widget ? widget->style() : QApplication::style(); }

    //! Where a cell's text goes, inside the style's margins: what paint() cuts it to.
    static QRect textRoom(const QStyleOptionViewItem &cell)
    {
        QStyle *style = styleOf(cell.widget);
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, cell.widget) + 1;
        return style->subElementRect(QStyle::SE_ItemViewItemText, &cell, cell.widget).adjusted(margin, 0, -margin, 0);
    }

    //! What the style lays out in a cell of this kind and size, asked once: every issue row is as
    //! high and each column as wide.
    const Geometry &geometry(const QStyleOptionViewItem &option, const QModelIndex &index, bool ticks) const
    {
        const Kept key{.style = styleOf(option.widget), .column = index.column(), .ticks = ticks, .size = option.rect.size()};
        auto found = m_geometry.constFind(key);
        if (found != m_geometry.cend())
            return *found;
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QWidget *widget = cell.widget;
        QStyle *style = styleOf(widget);
        const QPoint origin = option.rect.topLeft();
        Geometry made;
        if (ticks)
            made.check = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &cell, widget).translated(-origin);
        made.text = textRoom(cell).translated(-origin);
        if (m_geometry.size() > 64)
            m_geometry.clear();
        return *m_geometry.insert(key, made);
    }

    //! The style's tick box in `state`, drawn once per look and size.
    //! The box takes its mark's colour from the cell's text, `pen`.
    const QPixmap &tick(const QStyleOptionViewItem &option, Qt::CheckState state, const QColor &pen, QSize size, QPainter &painter) const
    {
        // What the box's look reads of the cell's state (the style's item drawing takes the focus
        // away, and the box ignores the hover and where the row stands in the tree).
        QStyle::State look = option.state
                             & (QStyle::State_Enabled | QStyle::State_Active | QStyle::State_Sunken | QStyle::State_Window);
        look |= state == Qt::Checked ? QStyle::State_On : state == Qt::PartiallyChecked ? QStyle::State_NoChange : QStyle::State_Off;
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const Kept key{.style = styleOf(option.widget), .look = int(look), .size = size, .palette = option.palette.cacheKey(),
                       .pen = pen.rgba(), .ratio = ratio};
        auto found = m_ticks.constFind(key);
        if (found != m_ticks.cend())
            return *found;
        QPixmap picture((QSizeF(size) * ratio).toSize());
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        {
            QPainter into(&picture);
            QStyleOptionViewItem box = option;
            box.rect = QRect(QPoint(0, 0), size);
            box.state = look;
            // As the cell's own option carries it: its text colour is the model's for the column.
            box.palette.setBrush(QPalette::Text, pen);
            styleOf(option.widget)->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, &into, option.widget);
        }
        if (m_ticks.size() > 32)
            m_ticks.clear();
        return *m_ticks.insert(key, picture);
    }

    //! The text on one line in `room`, from kept lines: the rows a jump brings back are shaped once,
    //! not at every paint.
    void drawText(QPainter &painter, const QFont &font, const QColor &pen, const QRect &room, Qt::Alignment alignment,
                  Qt::TextElideMode elide, const QFontMetrics &metrics, const QString &text) const
    {
        const bool fits = textAdvance(font, text) <= room.width();
        painter.save();
        painter.setFont(font);
        painter.setPen(pen);
        if (alignment & (Qt::AlignRight | Qt::AlignHCenter)) {
            keptext::draw(painter, room, int(alignment | Qt::AlignVCenter) | Qt::TextSingleLine, text, fits ? Qt::ElideNone : elide);
        } else {
            // The sum of advances is a pixel generous: a text it says may not fit is cut only when
            // it truly does not, and stands on the same baseline either way.
            keptext::drawOnBaseline(painter, QPoint(room.left(), room.top() + (room.height() - metrics.height()) / 2 + metrics.ascent()),
                                    fits ? text : metrics.elidedText(text, elide, room.width()));
        }
        painter.restore();
    }

    //! The style draws the cell but its text (background, selection, focus, tick box); the text is
    //! drawn on one line as the other cells' are. The style lays each text out as a paragraph,
    //! wrapped and elided, which made a screenful of new rows cost more than a frame.
    void paintByStyle(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
    {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QString text = std::exchange(cell.text, QString());
        const QWidget *widget = cell.widget;
        QStyle *style = styleOf(widget);
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
        if (text.isEmpty())
            return;
        const QRect room = textRoom(cell);
        const QColor pen = cell.palette.color(colorGroup(cell.state), cell.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text);
        drawText(*painter, cell.font, pen, room, cell.displayAlignment, cell.textElideMode, cell.fontMetrics, text);
    }

    //! What a kept geometry or tick picture was made for; a geometry leaves the look, the
    //! palette, the pen and the ratio at their defaults, a tick picture the column and the box.
    struct Kept
    {
        const QStyle *style = nullptr;
        int column = 0;
        bool ticks = false;
        int look = 0;
        QSize size;
        qint64 palette = 0;
        QRgb pen = 0;
        qreal ratio = 1;
        friend bool operator==(const Kept &, const Kept &) = default;
        friend size_t qHash(const Kept &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.style, key.column, key.ticks, key.look, key.size.width(), key.size.height(), key.palette,
                              key.pen, key.ratio);
        }
    };
    mutable QHash<Kept, Geometry> m_geometry;
    mutable QHash<Kept, QPixmap> m_ticks;
    QObject *m_viewport;
    QColor m_secondary = theme::color(ThemeColor::TextSecondary);

private:
    //! The text's advance as the sum of its characters' (kept per character), a pixel over for what
    //! shaping may add: shaping each cell's text was most of what the list's layout cost.
    int advance(const QFont &font, const QModelIndex &index) const
    {
        return textAdvance(font, index.data(Qt::DisplayRole).toString());
    }

    int textAdvance(const QFont &font, const QString &text) const
    {
        // Each family its own advances: the columns of digits are in the monospaced one.
        QHash<QChar, qreal> &advances = font.families().value(0) == m_monospaced ? m_digitAdvances : m_advances;
        qreal sum = 0;
        for (const QChar c : text) {
            auto kept = advances.constFind(c);
            if (kept == advances.cend())
                kept = advances.insert(c, QFontMetricsF(font).horizontalAdvance(c));
            sum += *kept;
        }
        return int(std::ceil(sum)) + 1;
    }

    struct Measured
    {
        int besidesText = 0;
        int height = 0;
    };
    //! The cell's font: the list's, in the monospaced family for the columns of digits (kept for the
    //! list's font it was made from, with its metrics).
    const QFont &cellFont(const QStyleOptionViewItem &option, int column) const
    {
        if (!BoardChecksModel::digits(column))
            return option.font;
        if (!m_digitsMetrics || m_digitsFrom != option.font) {
            m_digitsFrom = option.font;
            m_digits = kit::withMonospacedDigits(option.font);
            m_digitsMetrics.emplace(m_digits);
            m_digitAdvances.clear();
        }
        return m_digits;
    }

    mutable QHash<int, Measured> m_measured;
    mutable QHash<QChar, qreal> m_advances;
    const QString m_monospaced = theme::monospacedFamily();
    mutable QFont m_digitsFrom;
    mutable QFont m_digits;
    mutable std::optional<QFontMetrics> m_digitsMetrics;
    mutable QHash<QChar, qreal> m_digitAdvances;
};

} // namespace

BoardChecksModel::BoardChecksModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

void BoardChecksModel::setChecks(QList<boardchecks::CheckGroup> groups, QHash<QString, IssueSignals> signals,
                                 const QHash<QString, QStringList> &texts)
{
    // Only checks with issues get a section. Read through a const view: the groups share their
    // issues with the checks the page keeps, and a loop that could write would copy them all.
    QList<boardchecks::CheckGroup> shown;
    QList<bool> fixes;
    QList<QList<QStringList>> shownTexts;
    m_signals = std::move(signals);
    for (const boardchecks::CheckGroup &group : std::as_const(groups)) {
        if (!group.issues.isEmpty()) {
            shown.append(group);
            fixes.append(boardchecks::fixLabel(group.flag, std::nullopt).has_value());
            // What the rows show, made once: the list reads each cell many times as it lays out.
            QList<QStringList> &rows = shownTexts.emplace_back();
            rows.reserve(group.issues.size());
            for (const IssueRecord &issue : group.issues) {
                if (const auto made = texts.constFind(issue.id); made != texts.cend())
                    rows.append(*made);
                else
                    rows.append(rowTexts(issue, m_signals.value(issue.id)));
            }
        }
    }

    // A section that stays keeps its row, and with it the header the list shows over it (a reset
    // would have the list let every header go, to be made and laid out again at each load): only
    // the sections that come or go, and the issue rows under the others, change.
    const auto flagsOf = [](const QList<boardchecks::CheckGroup> &list) {
        QList<IssueSignals::Flag> flags;
        for (const boardchecks::CheckGroup &group : list)
            flags.append(group.flag);
        return flags;
    };
    const QList<IssueSignals::Flag> newFlags = flagsOf(shown);
    QList<IssueSignals::Flag> staying;
    for (const IssueSignals::Flag flag : flagsOf(m_groups))
        if (newFlags.contains(flag))
            staying.append(flag);
    // The sections keep one order; were it another, the list is made anew.
    bool inOrder = true;
    for (qsizetype i = 0, at = 0; i < staying.size() && inOrder; ++i) {
        at = newFlags.indexOf(staying.at(i), at);
        inOrder = at >= 0;
    }
    if (!inOrder || staying.isEmpty()) {
        beginResetModel();
        m_groups = std::move(shown);
        m_fixes = std::move(fixes);
        m_texts = std::move(shownTexts);
        endResetModel();
        return;
    }
    for (int row = int(m_groups.size()) - 1; row >= 0; --row) {
        if (!newFlags.contains(m_groups.at(row).flag)) {
            beginRemoveRows({}, row, row);
            m_groups.removeAt(row);
            m_fixes.removeAt(row);
            m_texts.removeAt(row);
            endRemoveRows();
        }
    }
    for (int row = 0; row < int(shown.size()); ++row) {
        if (row < m_groups.size() && m_groups.at(row).flag == shown.at(row).flag) {
            replaceIssues(row, std::move(shown[row]), std::move(shownTexts[row]));
            continue;
        }
        beginInsertRows({}, row, row);
        m_groups.insert(row, std::move(shown[row]));
        m_fixes.insert(row, fixes.at(row));
        m_texts.insert(row, std::move(shownTexts[row]));
        endInsertRows();
    }
}

void BoardChecksModel::replaceIssues(int row, boardchecks::CheckGroup group, QList<QStringList> texts)
{
    const QModelIndex section = index(row, 0);
    const int before = int(m_groups.at(row).issues.size());
    const int after = int(group.issues.size());
    if (after < before) {
        beginRemoveRows(section, after, before - 1);
        m_groups[row].issues.resize(after);
        m_texts[row].resize(after);
        endRemoveRows();
    } else if (after > before) {
        beginInsertRows(section, before, after - 1);
        m_groups[row].issues.append(group.issues.mid(before));
        m_texts[row].append(texts.mid(before));
        endInsertRows();
    }
    const bool same = m_texts.at(row) == texts
                      && std::equal(group.issues.cbegin(), group.issues.cend(), m_groups.at(row).issues.cbegin(),
                                    [](const IssueRecord &a, const IssueRecord &b) { return a.id == b.id; });
    m_groups[row] = std::move(group);
    m_texts[row] = std::move(texts);
    // The rows that were there show their new issues; their size stays, one line each.
    if (before > 0 && !same)
        Q_EMIT dataChanged(index(0, 0, section), index(std::min(before, after) - 1, ColumnCount - 1, section),
                           {Qt::DisplayRole, Qt::CheckStateRole});
}

std::optional<IssueSignals::Flag> BoardChecksModel::checkAt(const QModelIndex &index) const
{
    if (!index.isValid() || index.internalId() != headerId || index.row() >= m_groups.size())
        return std::nullopt;
    return m_groups.at(index.row()).flag;
}

const IssueRecord *BoardChecksModel::issueAt(const QModelIndex &index) const
{
    if (!index.isValid() || index.internalId() == headerId)
        return nullptr;
    const qsizetype group = qsizetype(index.internalId()) - 1;
    if (group >= m_groups.size() || index.row() >= m_groups.at(group).issues.size())
        return nullptr;
    return &m_groups.at(group).issues.at(index.row());
}

QModelIndex BoardChecksModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!hasIndex(row, column, parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, column, headerId);
    return createIndex(row, column, quintptr(parent.row()) + 1);
}

QModelIndex BoardChecksModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == headerId)
        return {};
    return createIndex(int(child.internalId() - 1), 0, headerId);
}

int BoardChecksModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_groups.size());
    if (parent.internalId() != headerId || parent.column() != 0)
        return 0;
    return int(m_groups.at(parent.row()).issues.size());
}

int BoardChecksModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

QVariant BoardChecksModel::data(const QModelIndex &index, int role) const
{
    if (const auto flag = checkAt(index)) {
        if (role == Qt::DisplayRole && index.column() == 0)
            return boardchecks::checkTitle(*flag);
        if (role == Qt::SizeHintRole)
            return QSize(0, 48);
        return {};
    }
    const IssueRecord *issue = issueAt(index);
    if (!issue)
        return {};
    // The list asks for many roles of every row as it lays them out: what is not asked for is not
    // worked out.
    const qsizetype group = qsizetype(index.internalId()) - 1;
    if (role == Qt::CheckStateRole && index.column() == Issue && m_fixes.at(group))
        return m_unticked.contains(boardchecks::tickKey(m_groups.at(group).flag, *issue)) ? Qt::Unchecked : Qt::Checked;
    if (role == Qt::ForegroundRole && secondary(index.column()))
        return theme::color(ThemeColor::TextSecondary);
    // Only the family: the size and weight stay the list's.
    if (role == Qt::FontRole && digits(index.column()))
        return kit::withMonospacedDigits(QFont());
    if (role != Qt::DisplayRole)
        return {};
    const qsizetype row = index.row();
    const QList<QStringList> &texts = m_texts.at(group);
    if (row >= texts.size() || index.column() >= texts.at(row).size())
        return {};
    return texts.at(row).at(index.column());
}

bool BoardChecksModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const IssueRecord *issue = issueAt(index);
    if (!issue || role != Qt::CheckStateRole || index.column() != Issue)
        return false;
    const IssueSignals::Flag flag = m_groups.at(qsizetype(index.internalId()) - 1).flag;
    if (!boardchecks::fixLabel(flag, std::nullopt))
        return false;
    const QString key = boardchecks::tickKey(flag, *issue);
    if (value.value<Qt::CheckState>() == Qt::Checked)
        m_unticked.remove(key);
    else
        m_unticked.insert(key);
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    Q_EMIT tickedChanged(flag);
    return true;
}

Qt::ItemFlags BoardChecksModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractItemModel::flags(index);
    if (const IssueRecord *issue = issueAt(index); issue && index.column() == Issue) {
        if (m_fixes.at(qsizetype(index.internalId()) - 1))
            flags |= Qt::ItemIsUserCheckable;
    }
    return flags;
}

namespace boardhygiene {

Checks compute(const OrgConfig &config, const IssueHistory &history, const QDateTime &now)
{
    Checks result{boardchecks::checkGroups(config, &history, now), {}, {}};
    if (result.checks.total == 0)
        return result;
    // What the rows show of each listed issue, under the same board and workflow as the checks.
    FieldContext context(boardchecks::workflowBoardNumber(config), *config.get<IssueWorkflowSettings>().issueWorkflow, now,
                         &history);
    for (const boardchecks::CheckGroup &group : std::as_const(result.checks.groups)) {
        for (const IssueRecord &issue : group.issues) {
            if (result.texts.contains(issue.id))
                continue;
            const IssueSignals signals = context.signals(issue);
            result.signals.insert(issue.id, signals);
            result.texts.insert(issue.id, rowTexts(issue, signals));
        }
    }
    return result;
}

} // namespace boardhygiene

BoardHygieneView::BoardHygieneView(Inputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_in(std::move(inputs))
    , m_model(new BoardChecksModel(this))
    , m_stack(new QStackedWidget(this))
    , m_computeChecks(&boardhygiene::compute)
    , m_checks(lcUi(), QStringLiteral("working out the board checks"))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);

    m_placeholderSymbol = new kit::SymbolView(QStringLiteral("rectangle.split.3x1"), theme::color(ThemeColor::TextSecondary), 40);
    m_placeholderTitle = kit::label({}, TextStyle::Title3, ThemeColor::TextPrimary);
    m_placeholderText = kit::label({}, TextStyle::Body, ThemeColor::TextSecondary);
    m_placeholderText->setWordWrap(true);
    m_placeholderText->setAlignment(Qt::AlignHCenter);
    m_stack->addWidget(kit::centredColumn(m_stack, {m_placeholderSymbol, m_placeholderTitle, m_placeholderText}));
    m_stack->addWidget(kit::centredColumn(m_stack, {new Spinner(16)}));

    m_list = new QTreeView(m_stack);
    m_list->setModel(m_model);
    pagescroll::reachEndsByKey(m_list);
    m_list->setItemDelegate(new BoardChecksDelegate(m_model, m_list));
    // The platform's bar paints its groove as a gradient the list's height at every jump.
    kit::flatScrollBars(m_list);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setUniformRowHeights(false);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(BoardChecksModel::Title, QHeaderView::Stretch);
    // The reference, status, time and pull-request columns are as wide as their widest text, worked
    // out once per set of checks (fitColumns): the title takes what is left.
    for (const int column : fittedColumns)
        m_list->header()->setSectionResizeMode(column, QHeaderView::Fixed);
    m_list->header()->hide();
    m_list->setFrameShape(QFrame::NoFrame);
    // Inset on the left by the pane, on the right by the last column (fitColumns): the scroll
    // bar stays at the page's edge.
    auto *pane = new QWidget(m_stack);
    pane->setBackgroundRole(QPalette::Base);
    pane->setAutoFillBackground(true);
    auto *inset = new QHBoxLayout(pane);
    inset->setContentsMargins(pageInset, 0, 0, 0);
    inset->addWidget(m_list);
    m_stack->addWidget(pane);
    // The tick box and the reference share the first cell: a click on the box ticks, one on the
    // reference opens the issue as the rest of the row does. The box turns before the click is told.
    m_list->viewport()->installEventFilter(this);
    connect(m_list, &QTreeView::clicked, this, [this](const QModelIndex &index) {
        m_pressing = false;
        if (std::exchange(m_tickedByPress, false))
            return;
        if (const IssueRecord *issue = m_model->issueAt(index); issue && m_in.openIssue)
            m_in.openIssue(*issue);
    });
    connect(m_model, &BoardChecksModel::tickedChanged, this, [this] {
        m_tickedByPress = m_pressing;
        updateHeaders();
    });

    // The stores change in bursts and mostly while another page is in front: the checks are
    // asked for again when the page is shown.
    auto *soon = new ShownRebuild(this, [this] {
        recompute();
        updateHeaders();
    });
    connect(&m_in.issues, &IssueStore::historyChanged, soon, [this, soon](const QString &login) {
        if (login == m_in.org)
            soon->request();
    });
    m_in.configs.follow<HarnessSettings, AuthoringSettings, GoalSettings, RecapSettings, ScorecardSettings,
        RepoProjectSettings, IssueWorkflowSettings, InvestmentSettings>(this, [this, soon](const QString &org) {
        if (org == m_in.org) {
            soon->request();
            refreshChecks();
        }
    });
    connect(&m_in.projects, &ProjectStore::cacheChanged, soon, &ShownRebuild::request);

    recompute();
}

BoardHygieneView::~BoardHygieneView() = default;

void BoardHygieneView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The history and the board are brought up to date when the page is first shown.
    if (!m_refreshed) {
        m_refreshed = true;
        refreshChecks();
    }
}

void BoardHygieneView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The list has had the new font by now (a font reaches the children first): its columns
    // are fitted to its texts in it.
    if (event->type() == QEvent::FontChange && m_stack->currentIndex() == 2)
        fitColumns();
}

bool BoardHygieneView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonPress) {
        m_pressing = true;
        m_tickedByPress = false;
    }
    return QWidget::eventFilter(watched, event);
}

QString BoardHygieneView::state() const
{
    switch (m_stack->currentIndex()) {
    case 0:
        return QStringLiteral("placeholder");
    case 1:
        return QStringLiteral("progress");
    default:
        return QStringLiteral("list");
    }
}

QString BoardHygieneView::placeholderTitle() const
{
    return m_stack->currentIndex() == 0 ? m_placeholderTitle->text() : QString();
}

QString BoardHygieneView::placeholderSymbol() const
{
    return m_stack->currentIndex() == 0 ? m_placeholderSymbol->symbol() : QString();
}

const Board *BoardHygieneView::workflowBoard() const
{
    const std::optional<qint64> number = boardchecks::workflowBoardNumber(m_in.configs.config(m_in.org));
    if (!number)
        return nullptr;
    const BoardCache *cache = m_in.projects.cache(m_in.org, *number);
    return cache ? &cache->board : nullptr;
}

void BoardHygieneView::recompute()
{
    const OrgConfig config = m_in.configs.config(m_in.org);
    if (!boardchecks::workflowBoardNumber(config)) {
        m_placeholderSymbol->setSymbol(QStringLiteral("rectangle.split.3x1"), theme::color(ThemeColor::TextSecondary));
        m_placeholderTitle->setText(QStringLiteral("No workflow board"));
        m_placeholderText->setText(QStringLiteral("Pick the board issues move across in the org's Settings, under Issues."));
        m_stack->setCurrentIndex(0);
        m_checks.invalidate(); // what was under way would show a board no longer chosen
        return;
    }
    const IssueHistory *history = m_in.issues.history(m_in.org);
    if (!history) {
        m_stack->setCurrentIndex(1);
        m_checks.invalidate();
        return;
    }
    // Longer than a frame on a large history: worked out on a worker from copies (the history shares
    // its records), while the last checks, or the spinner, stay shown.
    m_checks.request(
        this, boardhygiene::ChecksKey{m_in.issues.revision(m_in.org), config},
        [compute = m_computeChecks, config, history = *history] { return compute(config, history, QDateTime::currentDateTimeUtc()); },
        [this] { showChecks(); });
    if (!m_checks.value())
        m_stack->setCurrentIndex(1);
}

void BoardHygieneView::showChecks()
{
    const boardhygiene::Checks &result = *m_checks.value();
    if (result.checks.total == 0) {
        m_placeholderSymbol->setSymbol(QStringLiteral("checkmark.seal"), theme::color(ThemeColor::TextSecondary));
        m_placeholderTitle->setText(QStringLiteral("The board matches the code"));
        m_placeholderText->setText(QStringLiteral("No issue is out of step with its PRs or its state."));
        m_stack->setCurrentIndex(0);
        m_model->setChecks({}, {});
        return;
    }
    m_model->setChecks(result.checks.groups, result.signals, result.texts);
    m_stack->setCurrentIndex(2);
    // Sections kept through the new checks are open already; laying the whole list out again for
    // them would be the cost the in-place update saves.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (!m_list->isExpanded(m_model->index(row, 0))) {
            m_list->expandAll();
            break;
        }
    }
    updateHeaders();
    fitColumns();
}

void BoardHygieneView::setChecksFunction(boardhygiene::ChecksFunction compute)
{
    m_computeChecks = std::move(compute);
    m_checks.invalidate();
    recompute();
}

void BoardHygieneView::updateHeaders()
{
    // A board load, a tick or the page shown again asks for this: the headers the list holds are
    // updated in place, so that only a text that changed lays its header out again (made anew, each
    // header's labels and button were laid out in the turn that followed, as a drawer opened).
    const std::optional<QString> done = boardchecks::doneStatusName(workflowBoard());
    QHash<IssueSignals::Flag, Header> kept = std::exchange(m_headers, {});
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const boardchecks::CheckGroup &group = m_model->groups().at(row);
        const QModelIndex at = m_model->index(row, 0);
        const std::optional<QString> label = boardchecks::fixLabel(group.flag, done);
        Header header = kept.take(group.flag);
        // The list lets its row widgets go at a reset of its model.
        if (!header.widget || m_list->indexWidget(at) != header.widget || (header.button != nullptr) != label.has_value()) {
            header = {};
            auto *widget = new QWidget;
            // Painted over the row, whose own title would show through the texts otherwise.
            widget->setAutoFillBackground(true);
            auto *line = new QHBoxLayout(widget);
            line->setContentsMargins(0, 4, pageInset, 4);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            header.title = kit::label({}, TextStyle::Headline);
            texts->addWidget(header.title);
            texts->addWidget(kit::label(boardchecks::checkExplanation(group.flag), TextStyle::Caption, ThemeColor::TextSecondary));
            line->addLayout(texts);
            line->addStretch();
            if (label) {
                header.button = new QPushButton;
                const IssueSignals::Flag flag = group.flag;
                connect(header.button, &QPushButton::clicked, this, [this, flag] { startFix(flag); });
                line->addWidget(header.button);
            }
            header.widget = widget;
            if (!m_list->isFirstColumnSpanned(row, {}))
                m_list->setFirstColumnSpanned(row, {}, true);
            m_list->setIndexWidget(at, widget);
        }
        // Setting a text a label or button already shows changes nothing.
        header.title->setText(QStringLiteral("%1 (%2)").arg(boardchecks::checkTitle(group.flag)).arg(group.issues.size()));
        if (label) {
            const qsizetype ticked = boardchecks::tickedIssues(group.flag, group.issues, m_model->unticked()).size();
            const bool closes = group.flag == IssueSignals::Flag::doneButOpen;
            header.button->setText(QStringLiteral("%1 (%2)").arg(*label).arg(ticked));
            header.button->setEnabled(ticked > 0 && (closes || done));
            const QString tip = closes ? QStringLiteral("Close the ticked issues as completed")
                                       : QStringLiteral("Set the ticked issues to ") + done.value_or(QStringLiteral("Done"))
                                             + QStringLiteral(" on the board");
            if (header.button->toolTip() != tip)
                header.button->setToolTip(tip);
        }
        m_headers.insert(group.flag, header);
    }
}

void BoardHygieneView::fitColumns()
{
    // Each column's widest cell over every issue row; the tree indents the rows under their check
    // in its first column. Measured once here rather than by the header at every layout, which
    // went over a thousand rows per column each time.
    QStyleOptionViewItem option;
    option.initFrom(m_list);
    option.font = m_list->font();
    QAbstractItemDelegate *delegate = m_list->itemDelegate();
    for (const int column : fittedColumns) {
        int widest = 0;
        for (int group = 0; group < m_model->rowCount(); ++group) {
            const QModelIndex check = m_model->index(group, 0);
            for (int row = 0; row < m_model->rowCount(check); ++row)
                widest = std::max(widest, delegate->sizeHint(option, m_model->index(row, column, check)).width());
        }
        if (column == BoardChecksModel::Issue)
            widest += m_list->indentation();
        if (column == fittedColumns.back())
            widest += pageInset;
        m_list->header()->resizeSection(column, widest);
    }
}

QWidget *BoardHygieneView::header(IssueSignals::Flag flag) const
{
    return m_headers.value(flag).widget;
}

std::optional<std::pair<QString, bool>> BoardHygieneView::fixButton(IssueSignals::Flag flag) const
{
    QWidget *headerWidget = header(flag);
    if (!headerWidget)
        return std::nullopt;
    const auto *button = headerWidget->findChild<QPushButton *>();
    if (!button)
        return std::nullopt;
    return std::pair{button->text(), button->isEnabled()};
}

void BoardHygieneView::startFix(IssueSignals::Flag flag)
{
    const auto group = std::find_if(m_model->groups().cbegin(), m_model->groups().cend(),
                                    [flag](const boardchecks::CheckGroup &g) { return g.flag == flag; });
    if (group == m_model->groups().cend())
        return;
    const boardchecks::Fix fix{flag, boardchecks::tickedIssues(flag, group->issues, m_model->unticked())};
    if (fix.issues.isEmpty())
        return;
    const Board *board = workflowBoard();
    const std::optional<QString> done = boardchecks::doneStatusName(board);
    const QString n = issueCount(fix.issues.size());
    QString title, explanation, action;
    if (flag == IssueSignals::Flag::doneButOpen) {
        title = QStringLiteral("Close ") + n + QLatin1Char('?');
        explanation = QStringLiteral("Each is closed as completed on GitHub. They're Done on the board already.");
        action = QStringLiteral("Close Issues");
    } else {
        const QString status = done.value_or(QStringLiteral("Done"));
        title = QStringLiteral("Move ") + n + QStringLiteral(" to ") + status + QLatin1Char('?');
        explanation = QStringLiteral("Status is set to ") + status + QStringLiteral(" on ")
                      + (board ? kit::outsideName(board->title) : QStringLiteral("the board")) + QStringLiteral(" for each, on GitHub.");
        action = QStringLiteral("Move Issues");
    }
    QList<BulkWrite::Row> rows;
    for (const IssueRecord &issue : fix.issues)
        rows.append({issue.id, kit::outsideName(issue.title), issue.repo + QLatin1Char('#') + QString::number(issue.number)});

    // The board taken now is the one every row writes to, as the sheet says.
    std::optional<Board> taken = board ? std::optional<Board>(*board) : std::nullopt;
    auto shared = std::make_shared<std::optional<Board>>(std::move(taken));
    m_sheet = new BulkWriteSheet(
        title, explanation, action, rows,
        [this, fix, shared](const BulkWrite::Row &row) -> QCoro::Task<> {
            return writeFixRow(fix, *shared ? &**shared : nullptr, row.id);
        },
        [this] {
            if (m_sheet)
                m_sheet->deleteLater();
        },
        this);
    m_sheet->setWindowModality(Qt::WindowModal);
    m_sheet->show();
}

QCoro::Task<> BoardHygieneView::writeFixRow(boardchecks::Fix fix, const Board *board, QString issueId)
{
    // A row that writes nothing is not done: it fails and says why.
    const std::optional<GitHubAPI> api = m_in.auth.api();
    if (!api)
        throw AppError(boardwrites::notSignedIn());
    const auto found = std::find_if(fix.issues.cbegin(), fix.issues.cend(),
                                    [&issueId](const IssueRecord &issue) { return issue.id == issueId; });
    if (found == fix.issues.cend())
        throw AppError(QStringLiteral("This issue isn't part of the fix."));
    // Each task is made apart from its co_await: GCC 12 mishandles temporaries inside one.
    if (fix.flag == IssueSignals::Flag::doneButOpen) {
        auto closing = github::closeIssue(*api, found->id);
        co_await std::move(closing);
        co_return;
    }
    const std::optional<QString> done = boardchecks::doneStatusName(board);
    if (!board || !done)
        throw AppError(QStringLiteral("The board hasn't loaded"));
    std::optional<QString> projectId = board->id;
    if (const QList<OrgProject> *list = m_in.projects.boardList(m_in.org)) {
        for (const OrgProject &project : *list) {
            if (project.number == board->number)
                projectId = project.id;
        }
    }
    auto writing = fieldwrites::setBoardField(QStringLiteral("Status"), done, found->id,
                                              fieldwrites::BoardTarget{projectId, board->number, board->title}, m_in.org, *api,
                                              m_in.issues, &m_in.projects);
    co_await std::move(writing);
}

void BoardHygieneView::refreshChecks()
{
    const quint64 refresh = ++m_refresh;
    const qint64 days = chosenMetricsWindow(m_in.preferences, m_in.windowId).fetchDays(QDateTime::currentDateTimeUtc());
    const QString org = m_in.org;
    const QPointer<BoardHygieneView> self(this);
    async::detach(
        [](QPointer<BoardHygieneView> page, QString login, qint64 fetchDays, quint64 asked) -> QCoro::Task<> {
            IssueStore &issues = page->m_in.issues;
            ProjectStore &projects = page->m_in.projects;
            OrgConfigStore &configs = page->m_in.configs;
            auto syncing = issues.sync(login, int(fetchDays), false);
            co_await std::move(syncing);
            if (!page || page->m_refresh != asked)
                co_return;
            if (const std::optional<qint64> board = boardchecks::workflowBoardNumber(configs.config(login))) {
                auto loading = projects.loadBoard(login, *board, false);
                co_await std::move(loading);
            }
        }(self, org, days, refresh),
        lcApp(), QStringLiteral("the board checks' refresh"));
}

namespace boardtoolsviews {

namespace {

inline const PageId hygienePage{QStringLiteral("Board Hygiene")};

} // namespace

void registerFeature(Shell &shell)
{
    registerLayouts(shell);
    // The Views page's Board Fields button opens the editor of the view's board.
    FieldViewServices *services = shell.find<FieldViewServices>();
    if (!services)
        services = &shell.adopt(std::make_unique<FieldViewServices>());
    services->openBoardFields = [&shell](const QString &org, qint64 number, QWidget *parent) {
        openBoardFieldsEditor(shell.get<ProjectStore>(), shell.get<IssueStore>(), shell.get<AuthStore>(), org,
                              BoardFieldsRequest{number}, [](const QUrl &url) { desktop::openUrl(url); }, parent);
    };
    shell.pages().add({hygienePage, [&shell](const PageEnvironment &environment, QWidget *parent) -> QWidget * {
                           const QString org = environment.org;
                           const auto navigate = environment.navigate;
                           return new BoardHygieneView(
                               {shell.get<IssueStore>(), shell.get<OrgConfigStore>(), shell.get<ProjectStore>(),
                                shell.get<AuthStore>(), shell.get<Preferences>(), org, environment.windowId,
                                navigate ? std::function<void(const IssueRecord &)>([navigate, org](const IssueRecord &record) {
                                    navigate(IssueReferenceSelection{IssueReference{org, record.id, record.number, record.title,
                                                                                    record.repo, record.url.toUrl()}});
                                })
                                         : std::function<void(const IssueRecord &)>()},
                               parent);
                       }});
}

} // namespace boardtoolsviews
