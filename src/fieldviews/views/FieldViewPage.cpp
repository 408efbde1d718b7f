#include "fieldviews/views/FieldViewPage.h"

#include "investments/InvestmentConfig.h"

#include "boards/BoardLayout.h"
#include "boards/BoardModel.h"
#include "boards/BulkWriteSheet.h"
#include "boards/ProjectStore.h"
#include "details/DetailStore.h"
#include "fieldviews/FieldViewServices.h"
#include "fieldviews/FieldViewSettings.h"
#include "fieldviews/views/FieldWriteSheet.h"
#include "fieldviews/IssueSignals.h"
#include "fieldviews/views/FieldViewEditor.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Logging.h"
#include "github/AuthStore.h"
#include "github/GitHubHosts.h"
#include "harness/HarnessConfig.h"
#include "harness/HarnessStore.h"
#include "issues/IssueStore.h"
#include "issues/ItemSelections.h"
#include "issues/IssueViews.h"
#include "issues/IssueWorkflow.h"
#include "metrics/MetricsWindow.h"
#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "platform/OpenUrl.h"
#include "platform/Preferences.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/AvatarCache.h"
#include "shell/Registries.h"
#include "shell/Shell.h"
#include "ui/CentredColumn.h"
#include "ui/ChartPalette.h"
#include "ui/Kit.h"

#include <QButtonGroup>
#include <QGraphicsDropShadowEffect>
#include <QPropertyAnimation>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRegion>
#include <QPushButton>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTimer>
#include <QToolTip>
#include <QHelpEvent>
#include <QTreeView>
#include <QVBoxLayout>

#include <cmath>

namespace {

//! An empty state: its symbol over its title, description and actions, centred.
QWidget *emptyState(QWidget *parent, const QString &symbol, QList<QWidget *> widgets)
{
    auto *mark = new kit::SymbolView(symbol, theme::color(ThemeColor::TextSecondary), 40);
    mark->setObjectName(QStringLiteral("emptySymbol"));
    widgets.prepend(mark);
    return kit::centredColumn(parent, widgets);
}

//! The inspector's frame: the window background within its shape, a separator line inside the
//! edge, a soft shadow to the left; the panel inside is clipped to the shape.
class InspectorFrame final : public QWidget
{
public:
    explicit InspectorFrame(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("inspectorFrame"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(1, 1, 0, 1);
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setColor(QColor(0, 0, 0, 64));
        shadow->setBlurRadius(24);
        shadow->setOffset(-4, 0);
        setGraphicsEffect(shadow);
    }

    void setContent(QWidget *content)
    {
        content->setParent(this);
        layout()->addWidget(content);
        m_content = content;
        clipContent();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = fieldviewpage::inspectorShape(QRectF(rect()).adjusted(0.5, 0.5, 0.5, -0.5));
        painter.fillPath(shape, theme::color(ThemeColor::WindowBackground));
        painter.setPen(QPen(theme::color(ThemeColor::Separator), 1));
        painter.drawPath(shape);
    }

    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        clipContent();
    }

    // A click on the panel stays there: only the backdrop beside it closes the inspector.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }

private:
    void clipContent()
    {
        if (m_content && !m_content->size().isEmpty())
            m_content->setMask(QRegion(fieldviewpage::inspectorShape(QRectF(m_content->rect())).toFillPolygon().toPolygon()));
    }

    QPointer<QWidget> m_content;
};

} // namespace

QPainterPath fieldviewpage::inspectorShape(const QRectF &rect)
{
    // Continuous corners approximated by a squircle-ish curve: cubic arcs reaching further than a
    // circle's, as the platform draws them.
    const double r = std::min({12.0, rect.width() / 2, rect.height() / 2});
    const double k = r * 0.75;
    QPainterPath path;
    path.moveTo(rect.right(), rect.top());
    path.lineTo(rect.right(), rect.bottom());
    path.lineTo(rect.left() + r, rect.bottom());
    path.cubicTo(rect.left() + r - k, rect.bottom(), rect.left(), rect.bottom() - r + k, rect.left(), rect.bottom() - r);
    path.lineTo(rect.left(), rect.top() + r);
    path.cubicTo(rect.left(), rect.top() + r - k, rect.left() + r - k, rect.top(), rect.left() + r, rect.top());
    path.closeSubpath();
    return path;
}

namespace {

const QString groupKind = QStringLiteral("group");
const QString issueKind = QStringLiteral("issue");

QString valueName(const FieldValue &value)
{
    return value.name.value_or(QStringLiteral("No value"));
}

//! Draws the outline's rows: a group's dot, value, key, measure, bar and count; an issue's title,
//! detail line and chips, with its attention mark at the end.
class FieldRowDelegate final : public QStyledItemDelegate
{
public:
    FieldRowDelegate(FieldAvatars avatars, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_avatars(std::move(avatars))
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int line = option.fontMetrics.height();
        if (index.data(FieldOutlineModel::KindRole).toString() == groupKind)
            return {200, line + 10};
        // The chips flow onto as many lines as the row's width needs.
        int width = option.rect.width();
        if (width <= 0) {
            const auto *view = qobject_cast<const QTreeView *>(option.widget);
            int depth = 0;
            for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
                ++depth;
            width = view ? view->viewport()->width() - view->indentation() * depth : 400;
        }
        const IssueRowParts parts = issueRowParts(option, QRect(0, 0, width, 0).adjusted(4, 2, -8, 0), index);
        const int bottom = parts.chips.isEmpty() ? parts.detail.bottom() : parts.chips.constLast().bottom();
        return {200, bottom + 1 + 4};
    }

    //! Where an issue row's parts go within `r` (the row less its padding): the title line, the
    //! detail line in the caption font, the chips in the smaller caption font, the attention mark.
    struct IssueRowParts
    {
        QRect title;
        QRect detail;
        QList<QRect> chips;
        QRect badge;
    };

    static IssueRowParts issueRowParts(const QStyleOptionViewItem &option, const QRect &r, const QModelIndex &index)
    {
        IssueRowParts parts;
        const int line = option.fontMetrics.height();
        const int detailLine = QFontMetrics(theme::font(TextStyle::Caption)).height();
        const QFontMetrics chipMetrics(theme::font(TextStyle::Caption2));
        const int chipLine = chipMetrics.height() + 4; // 2 above and below
        int right = r.right();
        if (!index.data(FieldOutlineModel::FlagsHelpRole).toString().isEmpty()) {
            parts.badge = QRect(right - 14, r.top() + 2, 14, 14);
            right -= 22;
        }
        const qsizetype assignees = index.data(FieldOutlineModel::AssigneesRole).toStringList().size();
        if (assignees > 0)
            right -= int(std::ceil(fieldlayoutviews::avatarsWidth(assignees, 18))) + 10;
        parts.title = QRect(r.left(), r.top(), right - r.left(), line);
        parts.detail = QRect(r.left(), parts.title.bottom() + 1 + 3, r.width(), detailLine);
        const QStringList chips = index.data(FieldOutlineModel::ChipsRole).toStringList();
        if (!chips.isEmpty())
            parts.chips = chipRects(chips, index.data(FieldOutlineModel::ChipSymbolsRole).toStringList(), chipMetrics,
                                    QRect(r.left(), parts.detail.bottom() + 1 + 3, std::max(60, right - r.left()), chipLine));
        return parts;
    }

    static QString helpAt(const QStyleOptionViewItem &option, const QModelIndex &index, const QPoint &pos)
    {
        if (!index.isValid() || index.data(FieldOutlineModel::KindRole).toString() != issueKind)
            return {};
        const IssueRowParts parts = issueRowParts(option, option.rect.adjusted(4, 2, -8, -2), index);
        if (parts.badge.contains(pos))
            return index.data(FieldOutlineModel::FlagsHelpRole).toString();
        const QStringList chipHelp = index.data(FieldOutlineModel::ChipHelpRole).toStringList();
        for (qsizetype i = 0; i < parts.chips.size(); ++i) {
            if (parts.chips.at(i).contains(pos))
                return chipHelp.value(i);
        }
        return {};
    }

    //! The hover help of the part under the pointer: a chip's key and value, or the attention
    //! mark's flags; none elsewhere on the row.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        const QString help = event ? helpAt(option, index, event->pos()) : QString();
        if (help.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
            return false;
        }
        QToolTip::showText(event->globalPos(), help, view);
        return true;
    }

    //! Each chip's rectangle from `first` (its left, top and line height) across `first`'s width,
    //! a new line 4 points below when the next would pass the edge (a line never starts empty).
    static QList<QRect> chipRects(const QStringList &chips, const QStringList &symbols, const QFontMetrics &fm,
                                  const QRect &first)
    {
        QList<QRect> out;
        const int line = first.height();
        int x = first.left();
        int top = first.top();
        for (qsizetype i = 0; i < chips.size(); ++i) {
            const int w = symbols.value(i).isEmpty() ? fm.horizontalAdvance(chips.at(i)) + 22 : line + 12;
            if (x > first.left() && x + w > first.left() + first.width()) {
                x = first.left();
                top += line + 4;
            }
            out.append(QRect(x, top, w, line));
            x += w + 4;
        }
        return out;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.text.clear();
        QStyle *style = opt.widget ? opt.widget->style() : nullptr;
        if (style)
            style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, opt.widget);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect r = opt.rect.adjusted(4, 2, -8, -2);
        const QFontMetrics fm = opt.fontMetrics;
        const QColor primary = theme::color(ThemeColor::TextPrimary);
        const QColor secondary = theme::color(ThemeColor::TextSecondary);
        const QColor tertiary = theme::color(ThemeColor::TextTertiary);
        if (index.data(FieldOutlineModel::KindRole).toString() == groupKind) {
            const QColor colour = index.data(FieldOutlineModel::ColorRole).value<QColor>();
            const int mid = r.center().y();
            painter->setPen(Qt::NoPen);
            painter->setBrush(colour);
            painter->drawEllipse(QRectF(r.left(), mid - 4.5, 9, 9));
            int x = r.left() + 17;
            const QString name = index.data().toString();
            painter->setPen(index.data(FieldOutlineModel::NoValueRole).toBool() ? secondary : primary);
            painter->drawText(QRect(x, r.top(), r.width(), r.height()), Qt::AlignVCenter, name);
            x += fm.horizontalAdvance(name) + 8;
            painter->setPen(tertiary);
            painter->setFont(theme::font(TextStyle::Caption));
            painter->drawText(QRect(x, r.top(), r.width(), r.height()), Qt::AlignVCenter,
                              index.data(FieldOutlineModel::KeyLabelRole).toString());
            painter->setFont(opt.font);
            // From the trailing edge: the count, the bar, the measure.
            int right = r.right();
            painter->setPen(secondary);
            painter->drawText(QRect(right - 28, r.top(), 28, r.height()), Qt::AlignVCenter | Qt::AlignRight,
                              QString::number(index.data(FieldOutlineModel::CountRole).toInt()));
            right -= 36;
            const QRectF bar(right - 90, mid - 3, 90, 6);
            painter->setPen(Qt::NoPen);
            painter->setBrush(theme::color(ThemeColor::TextQuaternary));
            painter->drawRoundedRect(bar, 3, 3);
            const double share = double(index.data(FieldOutlineModel::CountRole).toInt())
                                 / std::max(1, index.data(FieldOutlineModel::TotalRole).toInt());
            QColor fill = colour;
            fill.setAlphaF(fill.alphaF() * 0.8);
            painter->setBrush(fill);
            painter->drawRoundedRect(QRectF(bar.left(), bar.top(), bar.width() * std::min(1.0, share), bar.height()), 3, 3);
            right -= 98;
            const QString measure = index.data(FieldOutlineModel::MeasureRole).toString();
            if (!measure.isEmpty()) {
                painter->setFont(theme::font(TextStyle::Caption));
                painter->setPen(secondary);
                painter->drawText(QRect(r.left(), r.top(), right - r.left(), r.height()), Qt::AlignVCenter | Qt::AlignRight,
                                  measure);
            }
        } else {
            const IssueRowParts parts = issueRowParts(opt, r, index);
            if (!parts.badge.isNull())
                Symbols::icon(u"exclamationmark.triangle.fill", chart::amber()).paint(painter, parts.badge);
            const QStringList assignees = index.data(FieldOutlineModel::AssigneesRole).toStringList();
            if (!assignees.isEmpty()) {
                const int w = int(std::ceil(fieldlayoutviews::avatarsWidth(assignees.size(), 18)));
                const int right = parts.badge.isNull() ? r.right() : parts.badge.left() - 8;
                fieldlayoutviews::paintAvatars(painter, QRectF(right - w, r.top(), w, 18), assignees, 18, m_avatars);
            }
            painter->setFont(opt.font);
            painter->setPen(fieldlayoutviews::titleColor(opt.state));
            painter->drawText(parts.title, Qt::AlignVCenter,
                              fm.elidedText(index.data().toString(), Qt::ElideRight, parts.title.width()));
            painter->setFont(theme::font(TextStyle::Caption));
            painter->setPen(secondary);
            painter->drawText(parts.detail, Qt::AlignVCenter, index.data(FieldOutlineModel::DetailRole).toString());
            painter->setFont(theme::font(TextStyle::Caption2));
            const QStringList chips = index.data(FieldOutlineModel::ChipsRole).toStringList();
            const QVariantList colours = index.data(FieldOutlineModel::ChipColorsRole).toList();
            const QStringList symbols = index.data(FieldOutlineModel::ChipSymbolsRole).toStringList();
            for (qsizetype i = 0; i < chips.size() && i < parts.chips.size(); ++i) {
                const QString symbol = symbols.value(i);
                const QRect chip = parts.chips.at(i);
                QColor back = theme::color(ThemeColor::TextQuaternary);
                back.setAlphaF(back.alphaF() * 0.6);
                painter->setPen(Qt::NoPen);
                painter->setBrush(back);
                painter->drawRoundedRect(QRectF(chip), chip.height() / 2.0, chip.height() / 2.0);
                const int side = chip.height() - 4;
                if (!symbol.isEmpty()) {
                    Symbols::icon(symbol, secondary).paint(painter, QRect(chip.left() + 6, chip.top() + 2, side, side));
                } else {
                    painter->setBrush(colours.value(i).value<QColor>());
                    painter->drawEllipse(QRectF(chip.left() + 6, chip.center().y() - 2.5, 6, 6));
                    painter->setPen(primary);
                    painter->drawText(chip.adjusted(16, 0, -6, 0), Qt::AlignVCenter, chips.at(i));
                }
            }
        }
        painter->restore();
    }

private:
    FieldAvatars m_avatars;
};

//! The search field and its clear button on the capsule the app's search rows share.
class SearchCapsule final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { kit::paintSearchCapsule(this); }
};

} // namespace

QString fieldRowHelpAt(const QAbstractItemView *view, const QModelIndex &index, const QPoint &pos)
{
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.rect = view->visualRect(index);
    option.font = view->font();
    option.fontMetrics = QFontMetrics(view->font());
    return FieldRowDelegate::helpAt(option, index, pos);
}

QStyledItemDelegate *makeFieldRowDelegate(QObject *parent, FieldAvatars avatars)
{
    return new FieldRowDelegate(std::move(avatars), parent);
}

QColor fieldValueColor(const FieldKey &key, const FieldValue &value, const Board *board)
{
    if (!value.name) {
        QColor gray = theme::color(ThemeColor::TextSecondary);
        gray.setAlphaF(gray.alphaF() * 0.4);
        return gray;
    }
    switch (key.kind) {
    case FieldKey::Case::attention:
        return chart::amber();
    case FieldKey::Case::ageInStatus: {
        if (!std::isfinite(value.order))
            return chart::red();
        const auto bucket = qint64(value.order);
        return bucket <= 1 ? chart::green() : bucket <= 3 ? chart::amber() : chart::red();
    }
    case FieldKey::Case::field: {
        if (!board)
            return theme::color(ThemeColor::Accent);
        const BoardField *field = board->field(key.name);
        if (!field)
            return theme::color(ThemeColor::Accent);
        for (const BoardOption &option : field->options) {
            if (option.name == *value.name)
                return boardlayout::optionColor(option.color);
        }
        return theme::color(ThemeColor::Accent);
    }
    default:
        return theme::color(ThemeColor::Accent);
    }
}

// --- The outline's model -------------------------------------------------------------------------

struct FieldOutlineModel::Node
{
    Node *parent = nullptr;
    int row = 0;
    std::vector<Node *> children;
    // A group row, or an issue row.
    const FieldGroup *group = nullptr;
    const FieldKey *key = nullptr;
    qsizetype total = 0;
    QString measure;
    QColor color;
    const IssueRecord *issue = nullptr;
    QString detail;
    QStringList chips;
    QStringList chipHelp;
    QVariantList chipColors;
    QStringList chipSymbols;
    QString flags;
};

FieldOutlineModel::FieldOutlineModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

FieldOutlineModel::~FieldOutlineModel() = default;

void FieldOutlineModel::setInputs(const Inputs &inputs, FieldContext &context)
{
    beginResetModel();
    m_nodes.clear();
    m_top.clear();
    m_inputs = inputs;
    if (m_inputs.keys.isEmpty()) {
        for (const IssueRecord &issue : std::as_const(m_inputs.issues))
            addIssue(nullptr, issue, context);
    } else {
        for (const FieldGroup &group : std::as_const(m_inputs.groups))
            addGroup(nullptr, group, 0, m_inputs.issues.size(), context);
    }
    endResetModel();
}

FieldOutlineModel::Node *FieldOutlineModel::appendNode(Node *parent)
{
    auto node = std::make_unique<Node>();
    Node *n = node.get();
    m_nodes.push_back(std::move(node));
    n->parent = parent;
    std::vector<Node *> &siblings = parent ? parent->children : m_top;
    n->row = int(siblings.size());
    siblings.push_back(n);
    return n;
}

void FieldOutlineModel::addGroup(Node *parent, const FieldGroup &group, int depth, qsizetype total, FieldContext &context)
{
    Node *n = appendNode(parent);
    n->group = &group;
    n->key = &m_inputs.keys.at(std::min<qsizetype>(depth, m_inputs.keys.size() - 1));
    n->total = total;
    if (m_inputs.measure != FieldMeasure::count)
        n->measure = fieldviewmodels::measureText(fieldviewmodels::measureValue(m_inputs.measure, group.issues, context),
                                                  m_inputs.measure);
    n->color = fieldValueColor(*n->key, group.path.constLast(), m_inputs.board);
    if (!group.children.isEmpty()) {
        for (const FieldGroup &child : group.children)
            addGroup(n, child, depth + 1, group.issues.size(), context);
    } else {
        for (const IssueRecord &issue : group.issues)
            addIssue(n, issue, context);
    }
}

void FieldOutlineModel::addIssue(Node *parent, const IssueRecord &issue, FieldContext &context)
{
    Node *n = appendNode(parent);
    n->issue = &issue;
    const IssueSignals &signals = context.signals(issue);
    n->detail = fieldviewpage::detailParts(issue, signals).join(u' ');
    n->flags = fieldviewpage::flagHelpText(signals.flags);
    for (const ShownField &shown : fieldviewpage::shownFieldValues(issue, m_inputs.shownFields, context)) {
        const bool symbolOnly = shown.key.kind == FieldKey::Case::plan || shown.key.kind == FieldKey::Case::requirement;
        for (const FieldValue &value : shown.values) {
            n->chips.append(symbolOnly ? QString() : valueName(value));
            n->chipHelp.append(shown.key.label() + QStringLiteral(": ") + valueName(value));
            n->chipColors.append(fieldValueColor(shown.key, value, m_inputs.board));
            n->chipSymbols.append(!symbolOnly                                  ? QString()
                                  : shown.key.kind == FieldKey::Case::plan ? QStringLiteral("list.bullet.clipboard")
                                                                           : QStringLiteral("doc.text"));
        }
    }
}

FieldOutlineModel::Node *FieldOutlineModel::nodeAt(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : nullptr;
}

const IssueRecord *FieldOutlineModel::issueAt(const QModelIndex &index) const
{
    const Node *n = nodeAt(index);
    return n ? n->issue : nullptr;
}

const FieldGroup *FieldOutlineModel::groupAt(const QModelIndex &index) const
{
    const Node *n = nodeAt(index);
    return n ? n->group : nullptr;
}

const FieldKey *FieldOutlineModel::keyAt(const QModelIndex &index) const
{
    const Node *n = nodeAt(index);
    return n && n->group ? n->key : nullptr;
}

QModelIndex FieldOutlineModel::indexOf(const Node *node) const
{
    return createIndex(node->row, 0, const_cast<Node *>(node));
}

QModelIndexList FieldOutlineModel::rowsOf(const QString &issueId) const
{
    QModelIndexList out;
    for (const auto &node : m_nodes) {
        if (node->issue && node->issue->id == issueId)
            out.append(indexOf(node.get()));
    }
    return out;
}

QModelIndexList FieldOutlineModel::groupRows() const
{
    QModelIndexList out;
    for (const auto &node : m_nodes) {
        if (node->group)
            out.append(indexOf(node.get()));
    }
    return out;
}

QModelIndex FieldOutlineModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    const Node *p = nodeAt(parent);
    const std::vector<Node *> &siblings = p ? p->children : m_top;
    if (std::size_t(row) >= siblings.size())
        return {};
    return indexOf(siblings.at(std::size_t(row)));
}

QModelIndex FieldOutlineModel::parent(const QModelIndex &child) const
{
    const Node *n = nodeAt(child);
    return n && n->parent ? indexOf(n->parent) : QModelIndex();
}

int FieldOutlineModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    const Node *p = nodeAt(parent);
    return int(p ? p->children.size() : m_top.size());
}

int FieldOutlineModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant FieldOutlineModel::data(const QModelIndex &index, int role) const
{
    const Node *n = nodeAt(index);
    if (!n)
        return {};
    if (n->group) {
        const FieldValue &value = n->group->path.constLast();
        switch (role) {
        case Qt::DisplayRole:
            return kit::outsideName(valueName(value));
        case KindRole:
            return groupKind;
        case GroupKeyRole:
            return n->group->id();
        case KeyLabelRole:
            return n->key->label();
        case CountRole:
            return int(n->group->issues.size());
        case TotalRole:
            return int(n->total);
        case MeasureRole:
            return n->measure;
        case ColorRole:
            return n->color;
        case NoValueRole:
            return value.isNoValue();
        default:
            return {};
        }
    }
    switch (role) {
    case Qt::DisplayRole:
        return kit::outsideName(n->issue->title);
    case FlagsHelpRole:
        return n->flags;
    case KindRole:
        return issueKind;
    case IssueIdRole:
        return n->issue->id;
    case DetailRole:
        return n->detail;
    case ChipsRole:
        return n->chips;
    case ChipHelpRole:
        return n->chipHelp;
    case ChipColorsRole:
        return n->chipColors;
    case ChipSymbolsRole:
        return n->chipSymbols;
    case AssigneesRole:
        return n->issue->assignees;
    default:
        return {};
    }
}

Qt::ItemFlags FieldOutlineModel::flags(const QModelIndex &index) const
{
    const Node *n = nodeAt(index);
    if (!n)
        return Qt::NoItemFlags;
    // Group rows are headings: only issues are selected.
    return n->issue ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
}

// --- The page ------------------------------------------------------------------------------------

FieldViewPage::FieldViewPage(Inputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_in(std::move(inputs))
    , m_stack(new QStackedWidget(this))
    , m_model(new FieldOutlineModel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);

    // 0: the view is gone.
    auto *missingTitle = kit::label(QStringLiteral("No such view"), TextStyle::Title3);
    auto *missingText = kit::label(QStringLiteral("It was deleted."), TextStyle::Body, ThemeColor::TextSecondary);
    m_stack->addWidget(emptyState(m_stack, QStringLiteral("square.grid.3x3"), {missingTitle, missingText}));

    // 1: the page column.
    auto *column = new QWidget(m_stack);
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(14, 8, 14, 8);
    toolbar->setSpacing(10);
    m_layouts = new QButtonGroup(column);
    m_layouts->setExclusive(true);
    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    for (FieldViewLayout each : fieldview::allLayouts) {
        auto *button = new QToolButton(column);
        button->setCheckable(true);
        button->setIcon(Symbols::icon(fieldview::systemImage(each)));
        button->setAccessibleName(fieldview::rawText(each));
        button->setToolTip(QStringLiteral("Outline, Board, Table, Grid (the first two groupings) or Aging"));
        m_layouts->addButton(button, int(each));
        segments->addWidget(button);
    }
    toolbar->addLayout(segments);
    m_sort = new QToolButton(column);
    m_sort->setText(QStringLiteral("Sort"));
    m_sort->setIcon(Symbols::icon(u"arrow.up.arrow.down"));
    m_sort->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_sort->setPopupMode(QToolButton::InstantPopup);
    toolbar->addWidget(m_sort);
    m_fields = new QToolButton(column);
    m_fields->setText(QStringLiteral("Fields"));
    m_fields->setIcon(Symbols::icon(u"rectangle.and.text.magnifyingglass"));
    m_fields->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_fields->setPopupMode(QToolButton::InstantPopup);
    toolbar->addWidget(m_fields);
    connect(m_layouts, &QButtonGroup::idClicked, this, [this](int id) {
        if (!m_view || m_view->layout == FieldViewLayout(id))
            return;
        FieldView changed = *m_view;
        changed.layout = FieldViewLayout(id);
        save(changed);
    });
    m_measure = new QComboBox(column);
    for (FieldMeasure each : fieldview::allMeasures)
        m_measure->addItem(fieldview::rawText(each), int(each));
    m_measure->setToolTip(QStringLiteral("What each group shows beside its count"));
    connect(m_measure, &QComboBox::activated, this, [this](int index) {
        if (!m_view)
            return;
        FieldView changed = *m_view;
        changed.measure = FieldMeasure(m_measure->itemData(index).toInt());
        if (changed != *m_view)
            save(changed);
    });
    toolbar->addWidget(m_measure);
    toolbar->addSpacing(8);
    toolbar->addStretch();
    m_count = kit::label({}, TextStyle::Body, ThemeColor::TextSecondary);
    toolbar->addWidget(m_count);
    m_fillIn = new QToolButton(column);
    m_fillIn->setText(QStringLiteral("Fill In"));
    m_fillIn->setIcon(Symbols::icon(u"rectangle.and.pencil.and.ellipsis"));
    m_fillIn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_fillIn->setPopupMode(QToolButton::InstantPopup);
    m_fillIn->setToolTip(QStringLiteral("Go through the issues here missing a field (or several), one at a time"));
    toolbar->addWidget(m_fillIn);
    m_boardFields = new QPushButton(Symbols::icon(u"square.grid.3x1.below.line.grid.1x2"), QStringLiteral("Board Fields"), column);
    m_boardFields->setToolTip(QStringLiteral("Add, rename and reorder the board's fields and their options"));
    connect(m_boardFields, &QPushButton::clicked, this, [this] {
        if (m_view && m_view->projectNumber && m_in.services && m_in.services->openBoardFields)
            m_in.services->openBoardFields(m_in.org, *m_view->projectNumber, this);
    });
    toolbar->addWidget(m_boardFields);
    m_editView = new QPushButton(Symbols::icon(u"slider.horizontal.3"), QStringLiteral("Edit View"), column);
    m_editView->setToolTip(QStringLiteral("Change what this view groups and filters by"));
    connect(m_editView, &QPushButton::clicked, this, [this] { editView(); });
    toolbar->addWidget(m_editView);
    col->addLayout(toolbar);

    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(14, 0, 14, 8);
    searchRow->setSpacing(8);
    auto *capsule = new SearchCapsule(column);
    m_search = new QLineEdit(capsule);
    auto *clearSearch = new QToolButton(capsule);
    kit::searchRow(capsule, m_search, clearSearch, QStringLiteral("Title or number"), QMargins(8, 3, 8, 3), 4);
    m_search->setAccessibleName(QStringLiteral("Search"));
    m_search->setFixedWidth(160);
    connect(clearSearch, &QToolButton::clicked, m_search, &QLineEdit::clear);
    // Any character shows the clear button, a space too; the issues follow every keystroke.
    connect(m_search, &QLineEdit::textChanged, this, [this, clearSearch](const QString &text) {
        clearSearch->setVisible(!text.isEmpty());
        render(Redraw::search);
    });
    searchRow->addWidget(capsule);
    m_chipRow = new QHBoxLayout;
    m_chipRow->setSpacing(8);
    searchRow->addLayout(m_chipRow);
    searchRow->addStretch();
    m_clearAll = new kit::LinkButton(QStringLiteral("Clear All"), column);
    connect(m_clearAll, &QPushButton::clicked, this, [this] {
        if (!m_view)
            return;
        FieldView changed = *m_view;
        changed.filters.clear();
        save(changed);
    });
    searchRow->addWidget(m_clearAll);
    col->addLayout(searchRow);
    col->addWidget(kit::divider());

    m_area = new QStackedWidget(column);
    col->addWidget(m_area, 1);

    // Area 0: nothing to group by.
    auto *ungroupedTitle = kit::label(QStringLiteral("Nothing to group by"), TextStyle::Title3);
    auto *ungroupedEdit = new QPushButton(QStringLiteral("Edit View"));
    connect(ungroupedEdit, &QPushButton::clicked, this, [this] { editView(); });
    m_area->addWidget(emptyState(m_area, QStringLiteral("square.grid.3x3"), {ungroupedTitle, ungroupedEdit}));

    // Area 1: the outline with its header and the selection bar.
    auto *outline = new QWidget(m_area);
    auto *out = new QVBoxLayout(outline);
    out->setContentsMargins(0, 0, 0, 0);
    out->setSpacing(0);
    // The grid and its "Pick a cell" sit above the list, shown for the grid layout only.
    m_gridPart = new QWidget(outline);
    auto *gridColumn = new QVBoxLayout(m_gridPart);
    gridColumn->setContentsMargins(0, 0, 0, 0);
    gridColumn->setSpacing(0);
    m_gridModel = new FieldGridModel(this);
    m_grid = new QTreeView(m_gridPart);
    m_grid->setRootIsDecorated(false);
    m_grid->setModel(m_gridModel);
    m_grid->setItemDelegate(new FieldGridDelegate(m_grid));
    m_grid->setMaximumHeight(360);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setUniformRowHeights(true);
    m_grid->header()->setStretchLastSection(false);
    m_grid->header()->setDefaultAlignment(Qt::AlignCenter);
    connect(m_grid, &QTreeView::clicked, this, [this](const QModelIndex &index) {
        if (index.column() > 0 && (index.flags() & Qt::ItemIsEnabled))
            pickCell(index.row(), index.column() - 1);
    });
    gridColumn->addWidget(m_grid);
    gridColumn->addWidget(kit::divider());
    out->addWidget(m_gridPart);
    m_pickCell = emptyState(outline, QStringLiteral("square.grid.3x3.middle.filled"),
                            {kit::label(QStringLiteral("Pick a cell"), TextStyle::Title3),
                             kit::label(QStringLiteral("Its issues are listed here, to open or change."), TextStyle::Body,
                                        ThemeColor::TextSecondary)});
    out->addWidget(m_pickCell, 1);
    m_listPart = new QWidget(outline);
    out->addWidget(m_listPart, 1);
    out = new QVBoxLayout(m_listPart);
    out->setContentsMargins(0, 0, 0, 0);
    out->setSpacing(0);

    auto *headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(14, 6, 14, 6);
    m_header = kit::label({}, TextStyle::Headline, ThemeColor::TextSecondary);
    headerRow->addWidget(m_header);
    headerRow->addStretch();
    m_expandAll = new kit::LinkButton(QStringLiteral("Expand All"), outline);
    kit::setTextStyle(m_expandAll, TextStyle::Caption, ThemeColor::Link);
    connect(m_expandAll, &QPushButton::clicked, this, [this] {
        if (!m_expanded.isEmpty())
            m_expanded.clear();
        else
            for (const QString &key : fieldviewpage::allGroupKeys(m_groups))
                m_expanded.insert(key);
        render();
    });
    headerRow->addWidget(m_expandAll);
    out->addLayout(headerRow);
    m_empty = kit::label({}, TextStyle::Body, ThemeColor::TextSecondary);
    m_empty->setContentsMargins(14, 6, 14, 6);
    out->addWidget(m_empty);
    m_tree = new QTreeView(outline);
    m_tree->setModel(m_model);
    m_tree->setHeaderHidden(true);
    m_tree->setUniformRowHeights(false);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->setItemDelegate(makeFieldRowDelegate(m_tree, avatars()));
    m_tree->viewport()->installEventFilter(this);
    if (m_in.avatars)
        connect(m_in.avatars, &AvatarCache::loaded, m_tree->viewport(), qOverload<>(&QWidget::update));
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->setExpandsOnDoubleClick(false);
    out->addWidget(m_tree, 1);
    connect(m_tree, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        if (!m_applying) {
            m_expanded.insert(index.data(FieldOutlineModel::GroupKeyRole).toString());
            m_expandAll->setText(QStringLiteral("Collapse All"));
        }
    });
    connect(m_tree, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        if (!m_applying) {
            m_expanded.remove(index.data(FieldOutlineModel::GroupKeyRole).toString());
            m_expandAll->setText(m_expanded.isEmpty() ? QStringLiteral("Expand All") : QStringLiteral("Collapse All"));
        }
    });
    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &added, const QItemSelection &removed) {
                if (m_applying)
                    return;
                // Ids the list does not show stay selected: only rows that changed count.
                for (const QModelIndex &index : removed.indexes())
                    m_selected.remove(index.data(FieldOutlineModel::IssueIdRole).toString());
                for (const QModelIndex &index : added.indexes()) {
                    const QString id = index.data(FieldOutlineModel::IssueIdRole).toString();
                    if (!id.isEmpty())
                        m_selected.insert(id);
                }
                applySelection();
                rebuildSelectionBar();
            });
    connect(m_tree, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        if (const IssueRecord *issue = m_model->issueAt(index)) {
            QSet<QString> ids = m_selected.contains(issue->id) ? m_selected : QSet<QString>{issue->id};
            openSelection(ids);
        } else if (index.isValid()) {
            m_tree->setExpanded(index, !m_tree->isExpanded(index));
        }
    });
    connect(m_tree, &QTreeView::customContextMenuRequested, this, [this](const QPoint &at) {
        const QModelIndex index = m_tree->indexAt(at);
        QMenu *menu = nullptr;
        if (m_model->groupAt(index)) {
            menu = groupMenu(index);
        } else if (const IssueRecord *issue = m_model->issueAt(index)) {
            const QSet<QString> ids = m_selected.contains(issue->id) ? m_selected : QSet<QString>{issue->id};
            menu = setMenu(fieldviewpage::chosen(m_listIssues, ids));
        }
        if (menu) {
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(m_tree->viewport()->mapToGlobal(at));
        }
    });

    m_bar = new QWidget(outline);
    auto *barColumn = new QVBoxLayout(m_bar);
    barColumn->setContentsMargins(0, 0, 0, 0);
    barColumn->setSpacing(0);
    barColumn->addWidget(kit::divider());
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(16, 10, 16, 10);
    bar->setSpacing(12);
    m_barCount = kit::label({});
    bar->addWidget(m_barCount);
    m_selectAll = new QPushButton(m_bar);
    connect(m_selectAll, &QPushButton::clicked, this, [this] {
        QSet<QString> all;
        for (const IssueRecord &issue : std::as_const(m_listIssues))
            all.insert(issue.id);
        setSelected(std::move(all));
    });
    bar->addWidget(m_selectAll);
    m_clear = new QPushButton(QStringLiteral("Clear"), m_bar);
    connect(m_clear, &QPushButton::clicked, this, [this] { setSelected({}); });
    bar->addWidget(m_clear);
    bar->addStretch();
    m_setField = new QToolButton(m_bar);
    m_setField->setIcon(Symbols::icon(u"square.and.pencil"));
    m_setField->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_setField->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(m_setField);
    barColumn->addLayout(bar);
    col->addWidget(m_bar);
    m_area->addWidget(outline);

    // Area 2: the board, the table and the aging chart.
    m_layoutArea = new QStackedWidget(m_area);
    m_boardView = new FieldBoardView(m_layoutArea);
    m_tableView = new FieldTableView(m_in.preferences, layoutActions(), avatars(), m_layoutArea);
    m_tableView->onSelectionChanged = [this](QSet<QString> ids) {
        // Ids the table does not show stay selected.
        for (const IssueRecord &issue : std::as_const(m_pageIssues))
            m_selected.remove(issue.id);
        m_selected.unite(ids);
        rebuildSelectionBar();
    };
    m_agingView = new FieldAgingView(m_layoutArea);
    m_layoutArea->addWidget(m_boardView);
    m_layoutArea->addWidget(m_tableView);
    m_layoutArea->addWidget(m_agingView);
    m_area->addWidget(m_layoutArea);

    // Area 3: a grid with one grouping asks for its columns.
    m_columnsText = kit::label({}, TextStyle::Body, ThemeColor::TextSecondary);
    m_columns = new QToolButton(m_area);
    m_columns->setText(QStringLiteral("Columns"));
    m_columns->setPopupMode(QToolButton::InstantPopup);
    m_area->addWidget(emptyState(m_area, QStringLiteral("square.grid.3x3"),
                                 {kit::label(QStringLiteral("Pick the grid's columns"), TextStyle::Title3), m_columnsText,
                                  m_columns}));

    m_stack->addWidget(column);

    connect(&m_in.issues, &IssueStore::historyChanged, this, [this](const QString &login) {
        if (login == m_in.org)
            render();
    });
    connect(&m_in.configs, &OrgConfigStore::settingsChanged, this, [this](const OrgConfigChange &change) {
        if (change.org != m_in.org)
            return;
        // Another view's save (its layout, a filter, a search) leaves this page's view as it was.
        const bool onlyViews = !change.shared
            && change.slices == QList<orgconfig::SliceId> { orgconfig::sliceId<FieldViewSettings>() };
        if (onlyViews && fieldviews::find(m_in.configs, m_in.org, m_in.id) == m_view)
            return;
        render();
        if (m_started)
            loadBoards();
    });
    connect(&m_in.projects, &ProjectStore::cacheChanged, this, [this] {
        // A board read again may sit where the last one did: its values are worked out anew.
        m_scope.reset();
        render();
    });
    // The chips name members from the snapshot and "Me" from the signed-in user.
    connect(&m_in.orgs, &OrgStore::snapshotChanged, this, [this](const QString &login) {
        if (login == m_in.org)
            render();
    });
    connect(&m_in.auth, &AuthStore::viewerChanged, this, [this] { render(); });
    connect(&m_in.harness, &HarnessStore::indexChanged, this, [this](const QString &org, const QString &) {
        if (org == m_in.org)
            render();
    });

    render();
}

FieldViewPage::~FieldViewPage() = default;

QString FieldViewPage::state() const
{
    if (m_stack->currentIndex() == 0)
        return QStringLiteral("missing");
    switch (m_area->currentIndex()) {
    case 0:
        return QStringLiteral("ungrouped");
    case 1:
        return m_view && m_view->layout == FieldViewLayout::grid ? QStringLiteral("grid") : QStringLiteral("outline");
    case 3:
        return QStringLiteral("columns");
    default:
        return m_layoutArea->currentWidget() == m_boardView   ? QStringLiteral("board")
               : m_layoutArea->currentWidget() == m_tableView ? QStringLiteral("table")
                                                              : QStringLiteral("aging");
    }
}

const Board *FieldViewPage::cachedBoard() const
{
    if (!m_view || !m_view->projectNumber)
        return nullptr;
    const BoardCache *cache = m_in.projects.cache(m_in.org, *m_view->projectNumber);
    return cache ? &cache->board : nullptr;
}

QList<IssueRecord> FieldViewPage::orderedIssues() const
{
    if (!m_view)
        return {};
    const OrgConfig config = m_in.configs.config(m_in.org);
    FieldContext context(m_view->projectNumber, config.get<IssueWorkflowSettings>().issueWorkflow.value_or(IssueWorkflow{}),
                         QDateTime::currentDateTimeUtc(), m_in.issues.history(m_in.org));
    context.setBoardRecord(cachedBoard());
    return fieldviewpage::orderedIssues(*m_view, m_pageIssues, context);
}

void FieldViewPage::render(Redraw redraw)
{
    const std::optional<FieldView> before = m_view;
    m_view = fieldviews::find(m_in.configs, m_in.org, m_in.id);
    // Any change of the view drops the grid's pick: its keys may be others now.
    if (before && m_view != before)
        m_cell.reset();
    if (!m_view) {
        m_stack->setCurrentIndex(0);
        return;
    }
    m_stack->setCurrentIndex(1);
    const FieldView &view = *m_view;
    const OrgConfig config = m_in.configs.config(m_in.org);
    const IssueHistory *history = m_in.issues.history(m_in.org);
    const std::shared_ptr<const HarnessIndex> index =
        m_in.harness.combinedIndex(m_in.org, config.get<HarnessSettings>().harnesses());
    const IssueWorkflow workflow = config.get<IssueWorkflowSettings>().issueWorkflow.value_or(IssueWorkflow {});
    const quint64 revision = m_in.issues.revision(m_in.org);
    const bool scopeKept = m_scope && m_scope->projectNumber == view.projectNumber && m_scope->state == view.state
        && m_scope->history == history && m_scope->issuesRevision == revision && m_scope->workflow == workflow
        && m_scope->board == cachedBoard() && m_scope->harness == index;
    if (!scopeKept) {
        // One context per scope, so each issue's signals are worked out once and never go stale.
        auto context = std::make_shared<FieldContext>(
            view.projectNumber, workflow, QDateTime::currentDateTimeUtc(), history, index.get());
        context->setBoardRecord(cachedBoard());
        m_scope = KeptScope { view.projectNumber, view.state, history, revision, workflow, cachedBoard(), index,
                              std::make_shared<FieldViewIndex>(view.projectNumber, view.state, history, std::move(context)) };
        m_kept.reset();
    }
    if (!m_kept || m_kept->filters != view.filters || m_kept->sort != view.sort) {
        m_kept = KeptSelection { view.filters, view.sort, m_scope->index->viewIssues(view.filters, view.sort), {} };
        redraw = Redraw::all;
    }
    FieldContext &context = m_scope->index->context();
    const QString search = m_search->text();
    if (!search.isEmpty() && m_kept->searchKeys.size() != m_kept->issues.size())
        m_kept->searchKeys = fieldviewpage::searchKeys(m_kept->issues);
    m_pageIssues = fieldviewpage::searched(m_kept->issues, m_kept->searchKeys, search);

    if (QAbstractButton *button = m_layouts->button(int(view.layout)))
        button->setChecked(true);
    m_measure->setCurrentIndex(m_measure->findData(int(view.measure)));
    m_count->setText(fieldviewpage::issueCount(m_pageIssues.size()));
    m_boardFields->setVisible(view.projectNumber.has_value() && m_in.services && m_in.services->openBoardFields);
    if (redraw == Redraw::all) {
        rebuildMenus();
        rebuildFilterBar();
    }

    if (view.dimensions.isEmpty()) {
        m_area->setCurrentIndex(0);
        rebuildSelectionBar();
        return;
    }
    const Board *board = cachedBoard();
    const bool grid = view.layout == FieldViewLayout::grid;
    if (grid && view.dimensions.size() == 1) {
        m_columnsText->setText(QStringLiteral("Rows are ") + kit::outsideName(view.dimensions.first().label())
                               + QStringLiteral(". Choose what the columns are."));
        auto *menu = new QMenu(m_columns);
        for (const FieldKey &key : fieldviewpage::columnChoices(view, board)) {
            FieldView changed = view;
            changed.dimensions.append(key);
            connect(menu->addAction(kit::buttonText(kit::outsideName(key.label()))), &QAction::triggered, this,
                    [this, changed] { save(changed); });
        }
        if (QMenu *old = m_columns->menu())
            old->deleteLater();
        m_columns->setMenu(menu);
        m_area->setCurrentIndex(3);
        rebuildSelectionBar();
        return;
    }
    if (view.layout != FieldViewLayout::outline && !grid)
        m_listIssues = m_pageIssues;
    // The board, table and aging layouts each stand in the layout area with the selection bar and
    // the inspector kept current.
    const auto showLayout = [this](QWidget *layout) {
        m_layoutArea->setCurrentWidget(layout);
        m_area->setCurrentIndex(2);
        rebuildSelectionBar();
        if (m_inspected)
            rebuildInspector();
    };
    if (view.layout == FieldViewLayout::board) {
        m_boardView->setInputs({m_pageIssues, view, board ? std::optional<Board>(*board) : std::nullopt, layoutActions(), avatars()},
                               context);
        showLayout(m_boardView);
        return;
    }
    if (view.layout == FieldViewLayout::table) {
        m_tableView->setInputs(m_pageIssues, view, context);
        m_tableView->setSelectedIds(m_selected);
        showLayout(m_tableView);
        return;
    }
    if (view.layout == FieldViewLayout::aging) {
        m_agingView->setInputs({m_pageIssues, view, history,
                                config.get<IssueWorkflowSettings>().issueWorkflow.value_or(IssueWorkflow{}), layoutActions()},
                               context);
        showLayout(m_agingView);
        return;
    }
    m_area->setCurrentIndex(1);
    m_gridPart->setVisible(grid);
    QList<FieldKey> keys = view.dimensions;
    std::optional<QString> title;
    m_listIssues = m_pageIssues;
    if (grid) {
        rebuildGrid(view, context);
        m_pickCell->setVisible(!m_cell);
        m_listPart->setVisible(m_cell.has_value());
        keys = view.dimensions.mid(2);
        if (m_cell) {
            m_listIssues = fieldviewpage::cellIssues(m_pageIssues, view, context, m_cell->first, m_cell->second);
            title = fieldviewpage::cellTitle(m_cell->first, m_cell->second);
        } else {
            m_listIssues.clear();
        }
    } else {
        m_pickCell->hide();
        m_listPart->show();
    }
    m_groups = fieldviewmodels::buildFieldGroups(m_listIssues, keys, context, view.groupOrder, view.measure);
    m_model->setInputs({m_listIssues, keys, m_groups, view.shownFields, view.measure, board}, context);
    m_header->setText(fieldviewpage::listHeader(title, m_listIssues.size()));
    m_expandAll->setVisible(!keys.isEmpty());
    m_expandAll->setText(m_expanded.isEmpty() ? QStringLiteral("Expand All") : QStringLiteral("Collapse All"));
    m_empty->setVisible(m_listIssues.isEmpty());
    m_empty->setText(history ? QStringLiteral("No issues match.") : QStringLiteral("Loading issues."));
    applyExpansion();
    applySelection();
    rebuildSelectionBar();
    if (m_inspected)
        rebuildInspector();
}

void FieldViewPage::applyExpansion()
{
    m_applying = true;
    for (const QModelIndex &index : m_model->groupRows())
        m_tree->setExpanded(index, m_expanded.contains(index.data(FieldOutlineModel::GroupKeyRole).toString()));
    m_applying = false;
}

void FieldViewPage::applySelection()
{
    m_applying = true;
    QItemSelection selection;
    for (const QString &id : std::as_const(m_selected)) {
        for (const QModelIndex &index : m_model->rowsOf(id))
            selection.select(index, index);
    }
    m_tree->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    m_applying = false;
}

void FieldViewPage::setSelected(QSet<QString> ids)
{
    m_selected = std::move(ids);
    applySelection();
    m_tableView->setSelectedIds(m_selected);
    rebuildSelectionBar();
}

void FieldViewPage::setGroupExpanded(const QString &key, bool open)
{
    if (open)
        m_expanded.insert(key);
    else
        m_expanded.remove(key);
    render();
}

QString FieldViewPage::assigneeName(const QString &login) const
{
    if (const OrgSnapshot *snapshot = m_in.orgs.snapshot(m_in.org)) {
        for (const Person &member : snapshot->members) {
            if (member.login == login)
                return member.name && !member.name->isEmpty() ? *member.name : login;
        }
    }
    return login;
}

void FieldViewPage::rebuildMenus()
{
    const FieldView view = *m_view;
    const QList<FieldKey> keys = fieldviewpage::offeredKeys(view, cachedBoard());
    const auto picker = [this](QMenu *menu, const QString &title, const QList<std::pair<QString, FieldView>> &rows,
                               const QList<bool> &checked) {
        menu->addSection(title);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows.at(i).first.isEmpty()) {
                menu->addSeparator();
                continue;
            }
            QAction *action = menu->addAction(kit::buttonText(kit::outsideName(rows.at(i).first)));
            action->setCheckable(true);
            action->setChecked(checked.at(i));
            const FieldView changed = rows.at(i).second;
            connect(action, &QAction::triggered, this, [this, changed] { save(changed); });
        }
    };

    auto *sort = new QMenu(m_sort);
    QList<std::pair<QString, FieldView>> rows;
    QList<bool> checked;
    for (FieldSortBy::Case kind : {FieldSortBy::Case::created, FieldSortBy::Case::title, FieldSortBy::Case::number,
                                   FieldSortBy::Case::timeInStatus, FieldSortBy::Case::inProgress}) {
        FieldView changed = view;
        changed.sort.by = FieldSortBy::of(kind);
        rows.append({changed.sort.by.label(), changed});
        checked.append(view.sort.by == changed.sort.by);
    }
    rows.append({QString(), view});
    checked.append(false);
    for (const FieldKey &key : keys) {
        FieldView changed = view;
        changed.sort.by = FieldSortBy::byKey(key);
        rows.append({key.label(), changed});
        checked.append(view.sort.by == changed.sort.by);
    }
    picker(sort, QStringLiteral("Issues by"), rows, checked);
    rows.clear();
    checked.clear();
    for (bool descending : {false, true}) {
        FieldView changed = view;
        changed.sort.descending = descending;
        rows.append({fieldviewpage::directionLabel(view.sort.by, descending), changed});
        checked.append(view.sort.descending == descending);
    }
    picker(sort, QStringLiteral("Direction"), rows, checked);
    sort->addSeparator();
    rows.clear();
    checked.clear();
    for (FieldGroupOrder order : fieldview::allGroupOrders) {
        FieldView changed = view;
        changed.groupOrder = order;
        const QString label = order == FieldGroupOrder::value   ? QStringLiteral("Board order")
                              : order == FieldGroupOrder::count ? QStringLiteral("Count")
                                                                : fieldview::rawText(view.measure);
        rows.append({label, changed});
        checked.append(view.groupOrder == order);
    }
    picker(sort, QStringLiteral("Groups by"), rows, checked);
    if (QMenu *old = m_sort->menu())
        old->deleteLater();
    m_sort->setMenu(sort);

    const Board *board = cachedBoard();
    m_fillIn->setVisible(board != nullptr);
    if (board) {
        auto *fill = new QMenu(m_fillIn);
        for (const BoardField &field : fieldviewpage::fillableFields(*board)) {
            const QList<IssueRecord> missing = fieldfillin::missing(m_pageIssues, board->number, field.name);
            if (missing.isEmpty())
                continue;
            const QString name = field.name;
            connect(fill->addAction(kit::buttonText(kit::outsideName(name) + QStringLiteral(" (") + QString::number(missing.size()) + u')')),
                    &QAction::triggered, this,
                    [this, name, missing] { startFillIn({QUuid::createUuid(), {name}, missing}); });
        }
        fill->addSeparator();
        const QList<IssueRecord> all = m_pageIssues;
        connect(fill->addAction(QStringLiteral("Several Fields")), &QAction::triggered, this,
                [this, all] { startFillIn({QUuid::createUuid(), {}, all}); });
        if (QMenu *old = m_fillIn->menu())
            old->deleteLater();
        m_fillIn->setMenu(fill);
    }
    m_sort->setToolTip(fieldviewpage::sortTooltip(view));

    auto *fields = new QMenu(m_fields);
    const auto toggles = [this, &view, fields](const QString &title, const QList<FieldKey> &sectionKeys) {
        if (sectionKeys.isEmpty())
            return;
        fields->addSection(title);
        for (const FieldKey &key : sectionKeys) {
            QAction *action = fields->addAction(kit::buttonText(kit::outsideName(key.label())));
            action->setCheckable(true);
            const bool on = view.shownFields.contains(key);
            action->setChecked(on);
            const FieldView changed = fieldviewpage::withShownField(view, key, !on);
            connect(action, &QAction::triggered, this, [this, changed] { save(changed); });
        }
    };
    QList<FieldKey> boardKeys;
    for (const FieldKey &key : keys) {
        if (key.kind == FieldKey::Case::field)
            boardKeys.append(key);
    }
    toggles(QStringLiteral("Board fields"), boardKeys);
    toggles(QStringLiteral("Issue"), fieldviewpage::issueAttributes());
    toggles(QStringLiteral("Worked out"), fieldviewpage::workedOutAttributes());
    if (!view.shownFields.isEmpty()) {
        fields->addSeparator();
        FieldView none = view;
        none.shownFields.clear();
        connect(fields->addAction(QStringLiteral("Show None")), &QAction::triggered, this, [this, none] { save(none); });
    }
    if (QMenu *old = m_fields->menu())
        old->deleteLater();
    m_fields->setMenu(fields);
    m_fields->setToolTip(fieldviewpage::shownTooltip(view));
}

void FieldViewPage::rebuildFilterBar()
{
    for (QToolButton *chip : std::as_const(m_quickChips))
        chip->deleteLater();
    for (QWidget *chip : std::as_const(m_otherChips))
        chip->deleteLater();
    m_quickChips.clear();
    m_otherChips.clear();
    const FieldView view = *m_view;
    const std::optional<QString> viewer =
        m_in.auth.viewer() ? std::optional<QString>(m_in.auth.viewer()->login) : std::nullopt;
    const fieldviewpage::NameOf nameOf = [this](const QString &login) { return assigneeName(login); };
    for (const FieldKey &key : fieldviewpage::quickFilterKeys()) {
        auto *chip = new QToolButton(this);
        chip->setPopupMode(QToolButton::InstantPopup);
        chip->setText(kit::outsideName(fieldviewpage::quickFilterLabel(view, key, nameOf, viewer)));
        chip->setToolTip(fieldviewpage::quickFilterHelp(view, key, nameOf, viewer));
        const FieldValueNames selected = fieldviewpage::selectedValues(view, key);
        if (!selected.isEmpty())
            kit::setTextColor(chip, ThemeColor::Accent);
        auto *menu = new QMenu(chip);
        const auto toggle = [this, &view, &key, menu](const QString &text, const std::optional<QString> &name) {
            QAction *action = menu->addAction(kit::buttonText(text));
            action->setCheckable(true);
            const bool on = fieldviewpage::selectedValues(view, key).contains(name);
            action->setChecked(on);
            const FieldView changed = fieldviewpage::withFilterValue(view, key, name, !on);
            connect(action, &QAction::triggered, this, [this, changed] { save(changed); });
        };
        if (key.kind == FieldKey::Case::assignee && viewer) {
            toggle(QStringLiteral("Me"), *viewer);
            menu->addSeparator();
        }
        for (const auto &[value, count] : m_scope->index->quickFilterValues(view.filters, key))
            toggle(kit::outsideName(fieldviewpage::filterValueName(value.name, key, nameOf)) + QStringLiteral(" (")
                       + QString::number(count) + u')',
                   value.name);
        if (!selected.isEmpty()) {
            menu->addSeparator();
            const FieldView cleared = fieldviewpage::withoutFilterOn(view, key);
            connect(menu->addAction(QStringLiteral("Clear")), &QAction::triggered, this, [this, cleared] { save(cleared); });
        }
        chip->setMenu(menu);
        m_chipRow->addWidget(chip);
        m_quickChips.append(chip);
    }
    for (const FieldFilter &filter : fieldviewpage::otherFilters(view)) {
        auto *chip = new QWidget(this);
        auto *line = new QHBoxLayout(chip);
        line->setContentsMargins(8, 3, 8, 3);
        line->setSpacing(4);
        const QString names = fieldviewpage::otherFilterNames(filter);
        auto *open = new QPushButton(kit::buttonText(kit::outsideName(filter.key.label()) + u' ' + kit::outsideName(names)), chip);
        open->setFlat(true);
        open->setToolTip(QStringLiteral("Only issues where ") + filter.key.label() + QStringLiteral(" is ") + names
                         + QStringLiteral(". Click to change."));
        connect(open, &QPushButton::clicked, this, [this] { editView(); });
        line->addWidget(open);
        auto *remove = new QToolButton(chip);
        remove->setIcon(Symbols::icon(u"xmark"));
        remove->setToolTip(QStringLiteral("Remove this filter"));
        const FieldView without = fieldviewpage::withoutFilter(view, filter.id);
        connect(remove, &QToolButton::clicked, this, [this, without] { save(without); });
        line->addWidget(remove);
        m_chipRow->addWidget(chip);
        m_otherChips.append(chip);
    }
    m_clearAll->setVisible(!view.filters.isEmpty());
}

void FieldViewPage::rebuildGrid(const FieldView &view, FieldContext &context)
{
    m_gridModel->setInputs(m_pageIssues, view, context, m_cell);
    QHeaderView *header = m_grid->header();
    for (int column = 0; column < m_gridModel->columnCount(); ++column) {
        const int width = column == 0 ? 220 : column == m_gridModel->columnCount() - 1 ? 60 : 84;
        header->resizeSection(column, width);
    }
}

FieldAvatars FieldViewPage::avatars() const
{
    Preferences *preferences = &m_in.preferences;
    return {m_in.avatars, [preferences](const QString &login) {
                return github::loginAvatarUrl(*preferences, login).value_or(QUrl());
            }};
}

FieldActions FieldViewPage::layoutActions()
{
    return {[this](const IssueRecord &issue) {
                if (m_in.makeInspector)
                    inspect(issue);
                else if (m_in.openIssue)
                    m_in.openIssue(issue);
            },
            [this](const QList<IssueRecord> &issues) { return setMenu(issues); },
            [this](QList<FieldChange> changes) { propose(std::move(changes)); }};
}

void FieldViewPage::pickCell(int row, int column)
{
    const fieldgrid::Grid &grid = m_gridModel->grid();
    if (row < 0 || row >= grid.rows.size() || column < 0 || column >= grid.columns.size()
        || grid.cells.at(row).at(column).isEmpty())
        return;
    const std::pair<FieldValue, FieldValue> cell{grid.rows.at(row), grid.columns.at(column)};
    if (m_cell == cell)
        m_cell.reset();
    else
        m_cell = cell;
    render();
}

QString FieldViewPage::columnsDescription() const
{
    return m_columnsText->text();
}

QString FieldViewPage::toolbarCount() const
{
    return m_count->text();
}

QString FieldViewPage::listHeader() const
{
    return m_header->text();
}

QString FieldViewPage::emptyText() const
{
    return m_listIssues.isEmpty() ? m_empty->text() : QString();
}

QToolButton *FieldViewPage::layoutButton(FieldViewLayout layout) const
{
    return qobject_cast<QToolButton *>(m_layouts->button(int(layout)));
}

bool FieldViewPage::showsSelectionBar() const
{
    return !m_bar->isHidden();
}

QString FieldViewPage::selectionCount() const
{
    return m_barCount->text();
}

void FieldViewPage::rebuildSelectionBar()
{
    // The bar stays while anything is selected, even ids the list does not show; the grid's bar
    // belongs to its cell's list.
    const bool listed = m_area->currentIndex() == 1 && !m_listPart->isHidden();
    const bool table = m_area->currentIndex() == 2 && m_layoutArea->currentWidget() == m_tableView;
    m_bar->setHidden(m_selected.isEmpty() || !(listed || table));
    if (m_selected.isEmpty() || !m_view)
        return;
    const QList<IssueRecord> chosen = fieldviewpage::chosen(m_listIssues, m_selected);
    m_barCount->setText(QString::number(chosen.size()) + QStringLiteral(" selected"));
    m_selectAll->setText(QStringLiteral("Select All ") + QString::number(m_listIssues.size()));
    m_selectAll->setEnabled(chosen.size() != m_listIssues.size());
    m_setField->setText(chosen.size() == 1 ? QStringLiteral("Set Field")
                                           : QStringLiteral("Set Field on ") + QString::number(chosen.size()));
    m_setField->setEnabled(cachedBoard() != nullptr);
    if (QMenu *old = m_setField->menu())
        old->deleteLater();
    QMenu *menu = setMenu(chosen);
    menu->setParent(m_setField, menu->windowFlags());
    m_setField->setMenu(menu);
}

QMenu *FieldViewPage::groupMenu(const QModelIndex &index)
{
    const FieldGroup *group = m_model->groupAt(index);
    const FieldKey *key = m_model->keyAt(index);
    if (!group || !key)
        return nullptr;
    auto *menu = new QMenu(this);
    const QList<IssueRecord> issues = group->issues;
    menu->addAction(fieldviewpage::selectGroupLabel(issues.size()), this, [this, issues] {
        QSet<QString> ids = m_selected;
        for (const IssueRecord &issue : issues)
            ids.insert(issue.id);
        setSelected(std::move(ids));
    });
    if (const std::optional<QString> field = fieldviewpage::fillInField(*group, *key, cachedBoard())) {
        const QString name = *field;
        menu->addAction(kit::buttonText(QStringLiteral("Fill In ") + kit::outsideName(name)), this,
                        [this, name, issues] { startFillIn({QUuid::createUuid(), {name}, issues}); });
    }
    return menu;
}

QMenu *FieldViewPage::setMenu(const QList<IssueRecord> &issues)
{
    auto *menu = new QMenu(this);
    if (!m_view || issues.isEmpty())
        return menu;
    const FieldView view = *m_view;
    if (const Board *board = cachedBoard()) {
        for (const BoardField &field : fieldviewpage::fillableFields(*board)) {
            QMenu *sub = menu->addMenu(kit::outsideName(field.name));
            for (const BoardOption &option : field.options) {
                sub->addAction(kit::buttonText(kit::outsideName(option.name)), this, [this, field, option, issues, view] {
                    propose(fieldviewpage::proposeOption(field, option, issues, view));
                });
            }
            sub->addSeparator();
            sub->addAction(kit::buttonText(QStringLiteral("Clear ") + kit::outsideName(field.name)), this,
                           [this, field, issues, view] { propose(fieldviewpage::proposeClear(field, issues, view)); });
        }
    } else {
        menu->addAction(fieldviewpage::noBoardMenuText(view))->setEnabled(false);
    }
    if (issues.size() == 1) {
        menu->addSeparator();
        const QUrl url = issues.first().url.toUrl();
        menu->addAction(QStringLiteral("Open on GitHub"), this, [url] { desktop::openUrl(url); });
    }
    return menu;
}

void FieldViewPage::openSelection(const QSet<QString> &ids)
{
    const QList<IssueRecord> chosen = fieldviewpage::chosen(m_listIssues, ids);
    if (chosen.size() > 1) {
        // Several: each in a window of its own, in list order; the inspector stays as it is.
        if (m_in.openWindow)
            for (const IssueRecord &issue : chosen)
                m_in.openWindow(issue);
        return;
    }
    if (chosen.isEmpty())
        return;
    if (m_in.makeInspector)
        inspect(chosen.first());
    else if (m_in.openIssue)
        m_in.openIssue(chosen.first());
}

void FieldViewPage::inspect(const IssueRecord &issue)
{
    m_inspected = IssueReference{m_in.org, issue.id, issue.number, issue.title, issue.repo, issue.url.toUrl()};
    rebuildInspector();
}

void FieldViewPage::closeInspector()
{
    m_inspected.reset();
    rebuildInspector();
}

std::optional<std::pair<int, int>> FieldViewPage::inspectorPosition() const
{
    if (!m_inspected)
        return std::nullopt;
    const QList<IssueRecord> ordered = orderedIssues();
    for (qsizetype i = 0; i < ordered.size(); ++i) {
        if (ordered.at(i).id == m_inspected->id)
            return std::pair{int(i) + 1, int(ordered.size())};
    }
    return std::nullopt;
}

void FieldViewPage::rebuildInspector()
{
    if (!m_backdrop) {
        // A clear layer over the layout takes the clicks beside the panel, which close it.
        m_backdrop = new QWidget(m_area);
        m_backdrop->setAttribute(Qt::WA_NoSystemBackground);
        m_backdrop->installEventFilter(this);
        m_area->installEventFilter(this);
    }
    const bool open = m_inspected && m_in.makeInspector && m_view;
    std::optional<int> index;
    qsizetype count = 0;
    std::optional<IssueSignals> signals;
    if (open) {
        const OrgConfig config = m_in.configs.config(m_in.org);
        const IssueHistory *history = m_in.issues.history(m_in.org);
        FieldContext context(m_view->projectNumber,
                             config.get<IssueWorkflowSettings>().issueWorkflow.value_or(IssueWorkflow{}),
                             QDateTime::currentDateTimeUtc(), history);
        context.setBoardRecord(cachedBoard());
        const QList<IssueRecord> ordered = fieldviewpage::orderedIssues(*m_view, m_pageIssues, context);
        count = ordered.size();
        for (qsizetype i = 0; i < ordered.size(); ++i) {
            if (ordered.at(i).id == m_inspected->id) {
                index = int(i);
                break;
            }
        }
        // Signals come from the synced record, so an issue the history lacks is shown without them.
        if (history) {
            const auto record = history->issues.constFind(m_inspected->id);
            if (record != history->issues.constEnd())
                signals = context.signals(*record);
        }
    }
    const bool hasPrevious = index && *index >= 1;
    const bool hasNext = index && *index + 1 < count;
    const bool wide = fieldviewpage::inspectorWidth(m_area->width()) >= 900;
    std::optional<IssueViews::SheetActions::Position> position;
    if (index)
        position = IssueViews::SheetActions::Position{*index + 1, int(count)};
    // The panel is made again only when what it was made with changes: another issue, its place,
    // its signals (durations to the minute, so a redraw moments later keeps it), the width class.
    // Otherwise it keeps its own state (scroll, focus) as the page redraws around it.
    std::optional<IssueSignals> shownSignals = signals;
    if (shownSignals) {
        for (std::optional<double> *seconds : {&shownSignals->timeInStatus, &shownSignals->inProgress}) {
            if (*seconds)
                **seconds = std::floor(**seconds / 60);
        }
    }
    const InspectorShape shape{open ? m_inspected->id : QString(), position, shownSignals, hasPrevious, hasNext, wide};
    if (open && m_inspectorFrame && shape == m_inspectorShape) {
        placeInspector();
        return;
    }
    m_inspectorShape = shape;

    const bool wasOpen = m_inspectorFrame != nullptr;
    if (m_inspectorFrame && !open && m_area->isVisible()) {
        // Closing slides the panel out to the trailing edge; the layer stops taking clicks at once.
        QWidget *leaving = m_inspectorFrame;
        const QRect at = leaving->geometry();
        leaving->setParent(m_area);
        leaving->setGeometry(at);
        leaving->show();
        leaving->raise();
        auto *slide = new QPropertyAnimation(leaving, "pos", leaving);
        slide->setDuration(250);
        slide->setEasingCurve(QEasingCurve::InCubic);
        slide->setEndValue(QPoint(m_area->width(), at.top()));
        connect(slide, &QAbstractAnimation::finished, leaving, &QObject::deleteLater);
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    } else if (m_inspectorFrame) {
        m_inspectorFrame->deleteLater();
    }
    m_inspectorFrame = nullptr;
    m_panel = nullptr;
    if (!open) {
        m_backdrop->hide();
        return;
    }
    IssueViews::SheetActions actions;
    actions.close = [this] { closeInspector(); };
    // The neighbours are looked up when asked: the order may have moved since the panel was made.
    if (hasPrevious)
        actions.previous = [this] { stepInspector(-1); };
    if (hasNext)
        actions.next = [this] { stepInspector(1); };
    actions.isWide = wide;
    actions.position = position;
    actions.signals = signals;
    auto *frame = new InspectorFrame(m_backdrop);
    m_inspectorFrame = frame;
    m_panel = m_in.makeInspector(*m_inspected, actions, frame);
    if (m_panel)
        frame->setContent(m_panel);
    placeInspector();
    m_backdrop->show();
    m_backdrop->raise();
    frame->show();
    if (!wasOpen) {
        // Opening slides the panel in from the trailing edge; another issue replaces it in place.
        auto *slide = new QPropertyAnimation(frame, "pos", frame);
        slide->setDuration(250);
        slide->setEasingCurve(QEasingCurve::OutCubic);
        slide->setStartValue(QPoint(m_area->width(), 0));
        slide->setEndValue(frame->pos());
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void FieldViewPage::stepInspector(int step)
{
    if (!m_inspected)
        return;
    const QList<IssueRecord> ordered = orderedIssues();
    for (qsizetype i = 0; i < ordered.size(); ++i) {
        if (ordered.at(i).id == m_inspected->id) {
            if (i + step >= 0 && i + step < ordered.size())
                inspect(ordered.at(i + step));
            return;
        }
    }
}

void FieldViewPage::placeInspector()
{
    if (!m_backdrop)
        return;
    m_backdrop->setGeometry(m_area->rect());
    if (m_inspectorFrame) {
        const int width = int(fieldviewpage::inspectorWidth(m_area->width()));
        m_inspectorFrame->setGeometry(m_area->width() - width, 0, width, m_area->height());
    }
}

bool FieldViewPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area && event->type() == QEvent::Resize)
        placeInspector();
    // Rows whose chips flow take their height from the width.
    if (watched == m_tree->viewport() && event->type() == QEvent::Resize
        && static_cast<QResizeEvent *>(event)->oldSize().width() != static_cast<QResizeEvent *>(event)->size().width()
        && !m_relayoutPending) {
        m_relayoutPending = true;
        QTimer::singleShot(0, this, [this] {
            m_relayoutPending = false;
            m_tree->doItemsLayout();
        });
    }
    if (watched == m_backdrop && event->type() == QEvent::MouseButtonPress)
        closeInspector();
    return QWidget::eventFilter(watched, event);
}

void FieldViewPage::save(const FieldView &view)
{
    m_in.configs.updateSlice<FieldViewSettings>(m_in.org,
                                                [&view](FieldViewSettings &settings) { settings.saveFieldView(view); });
}

void FieldViewPage::editView()
{
    if (!m_view || m_editor)
        return;
    m_editor = new FieldViewEditor(
        {m_in.issues, m_in.projects, m_in.configs, m_in.harness}, m_in.org, *m_view,
        [this](const FieldView &view) {
            save(view);
            if (m_editor)
                m_editor->deleteLater();
        },
        [this] {
            if (m_editor)
                m_editor->deleteLater();
        },
        this);
    m_editor->setWindowModality(Qt::WindowModal);
    m_editor->show();
}

void FieldViewPage::startFillIn(FieldFillInRequest request)
{
    if (m_fillInSheet)
        m_fillInSheet->deleteLater();
    const Board *board = cachedBoard();
    m_fillInSheet = new FieldFillInSheet(
        std::move(request), board ? std::optional<Board>(*board) : std::nullopt,
        [this](QList<FieldChange> changes) {
            // The write sheet takes the fill-in's place; the fill-in waits hidden with its picks,
            // to come back when nothing was written.
            if (m_fillInSheet)
                m_fillInSheet->hide();
            propose(std::move(changes), true);
        },
        [this] {
            if (m_fillInSheet)
                m_fillInSheet->deleteLater();
        },
        this);
    m_fillInSheet->setAuthorName([this](const QString &login) { return assigneeName(login); });
    m_fillInSheet->setCardSources({m_in.avatars,
                                   [this](const QString &login) -> std::optional<QUrl> {
                                       // A member's own picture, else the one GitHub keeps by login.
                                       if (const OrgSnapshot *snapshot = m_in.orgs.snapshot(m_in.org)) {
                                           for (const Person &member : snapshot->members) {
                                               if (member.login == login && member.avatarUrl)
                                                   return member.avatarUrl->toUrl();
                                           }
                                       }
                                       return github::loginAvatarUrl(m_in.preferences, login);
                                   },
                                   m_in.details});
    m_fillInSheet->setWindowModality(Qt::WindowModal);
    m_fillInSheet->show();
}

void FieldViewPage::propose(QList<FieldChange> changes, bool fromFillIn)
{
    // A change that would change nothing is no change: no sheet opens.
    if (changes.isEmpty())
        return;
    if (m_sheet)
        m_sheet->deleteLater();
    m_writing = std::move(changes);
    m_sheetFromFillIn = fromFillIn;
    const Board *board = cachedBoard();
    m_sheet = FieldWriteSheet{m_in.auth, m_in.issues, m_in.projects, m_in.org, m_writing,
                              board ? std::optional<Board>(*board) : std::nullopt}
                  .make([this] { writeSheetClosed(); }, this);
    m_sheet->show();
}

void FieldViewPage::writeSheetClosed()
{
    const int written = m_sheet ? m_sheet->run().written() : 0;
    m_writing.clear();
    if (m_sheet)
        m_sheet->deleteLater();
    if (m_sheetFromFillIn) {
        // Closed before anything was written: back to the walk, picks and all.
        if (m_fillInSheet) {
            if (written == 0)
                m_fillInSheet->show();
            else
                m_fillInSheet->deleteLater();
        }
        return;
    }
    // The selection has done its work only once something was written.
    if (written > 0)
        setSelected({});
}

void FieldViewPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started || !m_view)
        return;
    m_started = true;
    loadBoards();
    syncIssues();
    loadHarness();
}

void FieldViewPage::loadBoards()
{
    if (!m_view)
        return;
    // Restarted only when the view's board changes.
    if (m_boardTaskKey && *m_boardTaskKey == m_view->projectNumber)
        return;
    m_boardTaskKey = m_view->projectNumber;
    async::detach(
        // The task outlives the page, and the list load may end after the store has gone.
        [](QPointer<ProjectStore> projects, QString org, std::optional<qint64> number) -> QCoro::Task<> {
            auto list = projects->loadBoardList(org);
            co_await std::move(list);
            if (number && projects) {
                auto board = projects->loadBoard(org, *number, false);
                co_await std::move(board);
            }
        }(QPointer<ProjectStore>(&m_in.projects), m_in.org, m_view->projectNumber),
        lcApp(), QStringLiteral("the field view's board"));
}

void FieldViewPage::syncIssues()
{
    const qint64 days = chosenMetricsWindow(m_in.preferences, m_in.windowId).fetchDays(QDateTime::currentDateTimeUtc());
    auto syncing = m_in.issues.sync(m_in.org, int(days), false);
    async::detach(std::move(syncing), lcApp(), QStringLiteral("the field view's issues"));
}

void FieldViewPage::loadHarness()
{
    const QList<HarnessConfig> harnesses = m_in.configs.config(m_in.org).get<HarnessSettings>().harnesses();
    if (harnesses.isEmpty())
        return;
    auto loading = m_in.harness.loadConfigs(m_in.org, harnesses, false);
    async::detach(std::move(loading), lcApp(), QStringLiteral("the field view's harness"));
}

// --- The landing ---------------------------------------------------------------------------------

FieldViewsLanding::FieldViewsLanding(Inputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_in(std::move(inputs))
    , m_stack(new QStackedWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(14, 8, 14, 8);
    toolbar->addStretch();
    auto *newButton = new QPushButton(Symbols::icon(u"plus"), QStringLiteral("New View"), this);
    connect(newButton, &QPushButton::clicked, this, [this] { newView(); });
    toolbar->addWidget(newButton);
    layout->addLayout(toolbar);
    layout->addWidget(m_stack, 1);

    auto *emptyTitle = kit::label(QStringLiteral("No views yet"), TextStyle::Title3);
    auto *emptyText = kit::label(QStringLiteral("Group issues by any board fields and attributes, as an outline, a board, "
                                                "a table, a grid or by age, and set fields on many at once."),
                                 TextStyle::Body, ThemeColor::TextSecondary);
    emptyText->setWordWrap(true);
    emptyText->setAlignment(Qt::AlignHCenter);
    auto *emptyNew = new QPushButton(QStringLiteral("New View"));
    connect(emptyNew, &QPushButton::clicked, this, [this] { newView(); });
    m_stack->addWidget(emptyState(m_stack, QStringLiteral("square.grid.3x3"), {emptyTitle, emptyText, emptyNew}));

    m_list = new QWidget(m_stack);
    new QVBoxLayout(m_list);
    m_stack->addWidget(m_list);

    connect(&m_in.configs, &OrgConfigStore::configChanged, this, [this](const QString &org) {
        if (org == m_in.org)
            render();
    });
    render();
}

QString FieldViewsLanding::state() const
{
    return m_stack->currentIndex() == 0 ? QStringLiteral("empty") : QStringLiteral("list");
}

void FieldViewsLanding::render()
{
    m_views = m_in.configs.config(m_in.org).get<FieldViewSettings>().fieldViews;
    m_stack->setCurrentIndex(m_views.isEmpty() ? 0 : 1);
    auto *rows = static_cast<QVBoxLayout *>(m_list->layout());
    while (QLayoutItem *item = rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // A handful of saved views: a button per view is fine here.
    for (qsizetype i = 0; i < m_views.size(); ++i) {
        const FieldView &view = m_views.at(i);
        auto *row = new QPushButton(m_list);
        row->setFlat(true);
        row->setObjectName(QStringLiteral("fieldViewRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(8, 4, 8, 4);
        line->setSpacing(10);
        auto *symbol = new kit::SymbolView(fieldview::systemImage(view.layout), theme::color(ThemeColor::TextSecondary), 16);
        line->addWidget(symbol);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(kit::label(kit::outsideName(view.name)));
        QStringList labels;
        for (const FieldKey &key : view.dimensions)
            labels.append(kit::outsideName(key.label()));
        texts->addWidget(kit::label(labels.join(QStringLiteral(" \u203A ")), TextStyle::Caption, ThemeColor::TextSecondary));
        line->addLayout(texts);
        line->addStretch();
        row->setMinimumHeight(44);
        connect(row, &QPushButton::clicked, this, [this, i] { openRow(int(i)); });
        rows->addWidget(row);
    }
    rows->addStretch();
}

QList<std::pair<QString, QString>> FieldViewsLanding::rows() const
{
    QList<std::pair<QString, QString>> out;
    for (const FieldView &view : m_views) {
        QStringList labels;
        for (const FieldKey &key : view.dimensions)
            labels.append(key.label());
        out.append({view.name, labels.join(QStringLiteral(" \u203A "))});
    }
    return out;
}

void FieldViewsLanding::openRow(int row)
{
    if (row >= 0 && row < m_views.size() && m_in.open)
        m_in.open(m_views.at(row).id);
}

FieldView FieldViewsLanding::draft() const
{
    FieldView view = FieldView::named(QUuid::createUuid(), QStringLiteral("New View"));
    // The board the investments are tracked on comes first, then the organisation's first board.
    std::optional<qint64> board;
    const std::optional<InvestmentConfig> &investments = m_in.configs.config(m_in.org).get<InvestmentSettings>().investments;
    if (investments && investments->tracking && investments->tracking->kind == InvestmentTracking::Kind::ProjectField
        && investments->tracking->projectNumber != 0)
        board = investments->tracking->projectNumber;
    const QList<OrgProject> *boards = m_in.projects.boardList(m_in.org);
    if (!board && boards && !boards->isEmpty())
        board = boards->first().number;
    if (board) {
        view.projectNumber = *board;
        view.dimensions = {FieldKey::boardField(QStringLiteral("Status"))};
        view.layout = FieldViewLayout::board;
    } else {
        view.dimensions = {FieldKey::of(FieldKey::Case::repository)};
        view.layout = FieldViewLayout::outline;
    }
    view.sort = FieldSort{FieldSortBy::of(FieldSortBy::Case::created), true};
    return view;
}

void FieldViewsLanding::newView()
{
    if (m_editor)
        return;
    m_editor = new FieldViewEditor(
        {m_in.issues, m_in.projects, m_in.configs, m_in.harness}, m_in.org, draft(),
        [this](const FieldView &view) {
            m_in.configs.updateSlice<FieldViewSettings>(m_in.org,
                                                        [&view](FieldViewSettings &settings) { settings.saveFieldView(view); });
            if (m_editor)
                m_editor->deleteLater();
            if (m_in.open)
                m_in.open(view.id);
        },
        [this] {
            if (m_editor)
                m_editor->deleteLater();
        },
        this);
    m_editor->setWindowModality(Qt::WindowModal);
    m_editor->show();
}

void FieldViewsLanding::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    auto loading = m_in.projects.loadBoardList(m_in.org);
    async::detach(std::move(loading), lcApp(), QStringLiteral("the boards for a new view"));
}

// --- Registration --------------------------------------------------------------------------------

namespace fieldviewsviews {

namespace {

inline const PageId viewsPage{QStringLiteral("Views")};
inline const SidebarItemKind fieldViewKind{QStringLiteral("Field view")};

} // namespace

void registerFeature(Shell &shell)
{
    shell.pages().add({viewsPage,
                       [&shell](const PageEnvironment &environment, QWidget *parent) -> QWidget * {
                           const QString org = environment.org;
                           if (environment.item.is(fieldViewKind)) {
                               const auto navigate = environment.navigate;
                               std::function<void(const IssueRecord &)> openIssue;
                               if (navigate)
                                   openIssue = [navigate, org](const IssueRecord &record) {
                                       navigate(IssueReferenceSelection{IssueReference{
                                           org, record.id, record.number, record.title, record.repo, record.url.toUrl()}});
                                   };
                               // The inspector is the issues feature's sheet; without it an issue opens as a page.
                               std::function<QWidget *(const IssueReference &, const IssueViews::SheetActions &, QWidget *)>
                                   makeInspector;
                               if (shell.get<IssueViews>().makeSheet)
                                   makeInspector = [&shell, navigate](const IssueReference &reference,
                                                                      IssueViews::SheetActions actions, QWidget *panelParent) {
                                       actions.navigate = navigate;
                                       return shell.get<IssueViews>().makeSheet(reference, actions, panelParent);
                                   };
                               std::function<void(const IssueRecord &)> openWindow;
                               if (environment.openElsewhere && environment.openElsewhere->open)
                                   openWindow = [open = environment.openElsewhere->open, org](const IssueRecord &record) {
                                       open(IssueReferenceSelection{IssueReference{org, record.id, record.number, record.title,
                                                                                   record.repo, record.url.toUrl()}},
                                            OpenPlacement::Window);
                                   };
                               return new FieldViewPage({shell.get<IssueStore>(), shell.get<OrgConfigStore>(),
                                                         shell.get<ProjectStore>(), shell.get<HarnessStore>(),
                                                         shell.get<AuthStore>(), shell.get<OrgStore>(),
                                                         shell.get<Preferences>(), org,
                                                         QUuid::fromString(environment.item.value), environment.windowId,
                                                         std::move(openIssue), std::move(makeInspector),
                                                         shell.find<AvatarCache>(), shell.find<FieldViewServices>(),
                                                         shell.find<DetailStore>(), std::move(openWindow)},
                                                        parent);
                           }
                           const auto show = environment.showSidebarItem;
                           return new FieldViewsLanding(
                               {shell.get<IssueStore>(), shell.get<OrgConfigStore>(), shell.get<ProjectStore>(),
                                shell.get<HarnessStore>(), org,
                                [show](const QUuid &id) {
                                    if (show)
                                        show(SidebarItem::of(viewsPage, fieldViewKind, id.toString(QUuid::WithoutBraces)));
                                }},
                               parent);
                       },
                       {fieldViewKind}});
}

} // namespace fieldviewsviews
