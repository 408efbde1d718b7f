/*
 * Turns a field view's groups and issues into a tree of rows and paints those rows. setInputs
 * builds the tree inside one model reset; afterwards data() answers roles from the nodes, and the
 * delegate takes a row's content from those roles alone. The nodes point into the model's own copy
 * of the inputs, so that copy must stay untouched until the next reset. The costly part of an
 * issue row may wait until a role first needs it. Static layout functions place the parts of a
 * row, and painting and hover help both call them, so a hit test agrees with what was drawn.
 */
#include "fieldviews/views/FieldOutline.h"

#include "boards/BoardLayout.h"
#include "boards/BoardModel.h"
#include "fieldviews/IssueSignals.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/AvatarCache.h"
#include "ui/ChartPalette.h"
#include "ui/Kit.h"

#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QHelpEvent>
#include <QTreeView>

#include <cmath>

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

    // The height comes from running the same layout that paint uses, so a row is as tall as its
    // chips need. The width of 200 is a nominal figure; only the height depends on the row. Asking
    // for an issue row's hint reads its chips, which makes a model that describes lazily describe
    // that row.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int line = option.fontMetrics.height();
        if (index.data(FieldOutlineModel::KindRole).toString() == groupKind)
            return {200, line + 10};
        // The chips flow onto as many lines as the row's width needs.
        int width = option.rect.width();
        // Without a width in the option, the room is the viewport less one indentation for each
        // ancestor: under two groups, with an indentation of 20 in a viewport of 600, it is 560.
        // Without a tree view it is taken as 400.
        if (width <= 0) {
            const auto *view = qobject_cast<const QTreeView *>(option.widget);
            int depth = 0;
            for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
                ++depth;
            width = view ? view->viewport()->width() - view->indentation() * depth : 400;
        }
        // The rectangle has no height because the layout works down from its top and never reads
        // its bottom. The side insets must equal those in paint, or the chips would wrap
        // differently from the height reserved here.
        const IssueRowParts parts = issueRowParts(option, QRect(0, 0, width, 0).adjusted(4, 2, -8, 0), index);
        // Chips are laid in reading order, so the last one is on the lowest line. QRect::bottom()
        // is the last pixel inside the rectangle, hence the extra 1 in the sum below.
        const int bottom = parts.chips.isEmpty() ? parts.detail.bottom() : parts.chips.constLast().bottom();
        return {200, bottom + 1 + 4};
    }

    //! Where an issue row's parts go within `r` (the row less its padding): the title line, the
    //! detail line in the caption font, the chips in the smaller caption font, the attention mark.
    struct IssueRowParts
    {
        QRect title;
        QRect detail;
        // One rectangle for each chip, in the order of the chip roles, so an index here also fits
        // the texts, colours, symbols and help.
        QList<QRect> chips;
        // Left null when the row has no flags, which is how paint knows to draw no mark and why no
        // position hits it.
        QRect badge;
        QRect avatars;
    };

    // Works inwards from the trailing edge first, since the faces and the mark decide how much
    // width is left for the title and the chips. The detail line is given the full width, as it
    // lies below the title line.
    static IssueRowParts issueRowParts(const QStyleOptionViewItem &option, const QRect &r, const QModelIndex &index)
    {
        IssueRowParts parts;
        const int line = option.fontMetrics.height();
        const int detailLine = QFontMetrics(theme::font(TextStyle::Caption)).height();
        const QFontMetrics chipMetrics(theme::font(TextStyle::Caption2));
        const int chipLine = chipMetrics.height() + 4; // 2 above and below
        // From the trailing edge: the assignees, then the attention mark before them.
        int right = r.right();
        const qsizetype assignees = index.data(FieldOutlineModel::AssigneesRole).toStringList().size();
        if (assignees > 0) {
            const int width = int(std::ceil(fieldlayoutviews::avatarsWidth(assignees, 18)));
            parts.avatars = QRect(right + 1 - width, r.top(), width, 18);
            right -= width + 10;
        }
        if (!index.data(FieldOutlineModel::FlagsHelpRole).toString().isEmpty()) {
            parts.badge = QRect(right + 1 - 14, r.top() + 2, 14, 14);
            right -= 14 + 10;
        }
        parts.title = QRect(r.left(), r.top(), right - r.left(), line);
        parts.detail = QRect(r.left(), parts.title.bottom() + 1 + 3, r.width(), detailLine);
        const QStringList chips = index.data(FieldOutlineModel::ChipsRole).toStringList();
        if (!chips.isEmpty())
            parts.chips = chipRects(chips, index.data(FieldOutlineModel::ChipSymbolsRole).toStringList(), chipMetrics,
                                    QRect(r.left(), parts.detail.bottom() + 1 + 3, std::max(60, right - r.left()), chipLine));
        return parts;
    }

    //! Where a group row's texts go within `r`: from the trailing edge the count, the bar and the
    //! measure; the value's name and the key's label share what is left before them, the name cut
    //! with "…" first so that the key's label keeps its room as long as it can.
    struct GroupRowParts
    {
        QRect name;
        QString shownName;
        QRect key;
        QString shownKey;
        QRect count;
        QRectF bar;
        QRect measure;
    };

    // Fixed figures are placed first and the texts share the rest. The shown texts are returned
    // already cut, so that painting, hover help and fieldGroupNameShown all agree on whether a
    // name was shortened.
    static GroupRowParts groupRowParts(const QStyleOptionViewItem &option, const QRect &r, const QModelIndex &index)
    {
        GroupRowParts parts;
        const QFontMetrics &fm = option.fontMetrics;
        const QFontMetrics keyMetrics(theme::font(TextStyle::Caption));
        // Traced for a row from 4 to 391: the count starts at 363 and right becomes 355, the bar
        // spans 265 to 355, and right becomes 257, where the measure ends. Without a measure the
        // texts may run to 265 - 8, which is 257 as well.
        int right = r.right();
        parts.count = QRect(right - 28, r.top(), 28, r.height());
        right -= 36;
        parts.bar = QRectF(right - 90, r.center().y() - 3, 90, 6);
        right -= 98;
        const QString measure = index.data(FieldOutlineModel::MeasureRole).toString();
        int textRight = parts.bar.left() - 8;
        if (!measure.isEmpty()) {
            // The rectangle reaches back to the row's left edge because the text is right-aligned
            // in it; its real width is taken off textRight instead. It must be measured in the
            // same fixed-width digit font that paint sets, or the name could run into it.
            parts.measure = QRect(r.left(), r.top(), right - r.left(), r.height());
            textRight = right - QFontMetrics(kit::withMonospacedDigits(theme::font(TextStyle::Caption))).horizontalAdvance(measure) - 8;
        }
        // The dot takes the first 9 pixels and 8 more separate it from the name.
        const int left = r.left() + 17;
        const int room = std::max(0, textRight - left);
        const QString name = index.data().toString();
        const QString key = index.data(FieldOutlineModel::KeyLabelRole).toString();
        // The key reserves its own width, but at most a third of the room. With a room of 188 and
        // a key 100 wide, 62 is reserved and the name may take 188 - 62 - 8 = 118.
        const int keyWidth = std::min(keyMetrics.horizontalAdvance(key), room / 3);
        const int nameRoom = std::max(0, room - (key.isEmpty() ? 0 : keyWidth + 8));
        parts.shownName = fm.elidedText(name, Qt::ElideRight, nameRoom);
        parts.name = QRect(left, r.top(), std::min(fm.horizontalAdvance(parts.shownName), nameRoom), r.height());
        // The key starts after the name as shown, not after the name's full allowance, so a short
        // name hands its unused room on. In the case above a name 50 wide leaves the key 188 - 50
        // - 8 = 130, enough to show it uncut.
        const int keyLeft = parts.name.right() + 1 + 8;
        parts.shownKey = keyMetrics.elidedText(key, Qt::ElideRight, std::max(0, textRight - keyLeft));
        parts.key = QRect(keyLeft, r.top(), std::max(0, textRight - keyLeft), r.height());
        return parts;
    }

    // Repeats the layout for the row and looks up which part holds `pos`, which must be in the
    // same coordinates as option.rect. It is static so that fieldRowHelpAt can use it without a
    // delegate. An invalid index or a row of neither kind gives an empty string.
    static QString helpAt(const QStyleOptionViewItem &option, const QModelIndex &index, const QPoint &pos)
    {
        if (!index.isValid())
            return {};
        if (index.data(FieldOutlineModel::KindRole).toString() == groupKind) {
            // A cut name or key label shows whole over its text.
            const GroupRowParts parts = groupRowParts(option, option.rect.adjusted(4, 2, -8, -2), index);
            const QString name = index.data().toString();
            const QString key = index.data(FieldOutlineModel::KeyLabelRole).toString();
            if (parts.name.contains(pos) && parts.shownName != name)
                return name;
            if (parts.key.contains(pos) && parts.shownKey != key)
                return key;
            return {};
        }
        if (index.data(FieldOutlineModel::KindRole).toString() != issueKind)
            return {};
        // These insets must stay the same as those in paint, or the hit areas would drift from the
        // drawn chips.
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
            // A chip with text adds 16 before it, for the dot and its margins, and 6 after it,
            // matching the text rectangle in paint. A chip with a symbol has a width that depends
            // only on the line height: 28 for a line of 16.
            const int w = symbols.value(i).isEmpty() ? fm.horizontalAdvance(chips.at(i)) + 22 : line + 12;
            // With a left edge of 4 and a width of 200, chips of 80 and 90 start at 4 and 88; a
            // third of 60 would end at 242, past 204, so it goes back to 4 on the next line. The
            // first test keeps a chip wider than the whole line where it is, instead of moving it
            // down without end gained.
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
        // The style is asked for the row's panel alone, which carries the selection; every text is
        // painted by hand below.
        opt.text.clear();
        QStyle *style = opt.widget ? opt.widget->style() : nullptr;
        if (style)
            style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, opt.widget);
        // The view uses one painter for many rows, so the pen, brush, font and render hint changed
        // here are put back at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Shared with helpAt and fieldGroupNameShown, which inset the row by the same amounts.
        const QRect r = opt.rect.adjusted(4, 2, -8, -2);
        const QFontMetrics fm = opt.fontMetrics;
        const QColor primary = theme::color(ThemeColor::TextPrimary);
        const QColor secondary = theme::color(ThemeColor::TextSecondary);
        const QColor tertiary = theme::color(ThemeColor::TextTertiary);
        if (index.data(FieldOutlineModel::KindRole).toString() == groupKind) {
            const QColor colour = index.data(FieldOutlineModel::ColorRole).value<QColor>();
            const GroupRowParts parts = groupRowParts(opt, r, index);
            const int mid = r.center().y();
            painter->setPen(Qt::NoPen);
            painter->setBrush(colour);
            painter->drawEllipse(QRectF(r.left(), mid - 4.5, 9, 9));
            painter->setPen(index.data(FieldOutlineModel::NoValueRole).toBool() ? secondary : primary);
            painter->drawText(parts.name, Qt::AlignVCenter, parts.shownName);
            painter->setPen(tertiary);
            painter->setFont(theme::font(TextStyle::Caption));
            painter->drawText(parts.key, Qt::AlignVCenter, parts.shownKey);
            // From the trailing edge: the count, the bar, the measure. Their digits are of one width,
            // so that the figures of the groups line up down the outline.
            painter->setFont(kit::withMonospacedDigits(opt.font));
            painter->setPen(secondary);
            painter->drawText(parts.count, Qt::AlignVCenter | Qt::AlignRight,
                              QString::number(index.data(FieldOutlineModel::CountRole).toInt()));
            const QRectF bar = parts.bar;
            painter->setPen(Qt::NoPen);
            painter->setBrush(theme::color(ThemeColor::TextQuaternary));
            painter->drawRoundedRect(bar, 3, 3);
            // The share is of the enclosing group's issues, or of the whole view's at the top
            // level: 6 of 24 fills 22.5 of the bar's 90. The divisor is at least 1, so an empty
            // total does not divide by zero, and the fill below is capped at the full bar.
            const double share = double(index.data(FieldOutlineModel::CountRole).toInt())
                                 / std::max(1, index.data(FieldOutlineModel::TotalRole).toInt());
            QColor fill = colour;
            // The alpha is scaled, not set, so a colour that is already translucent, such as the
            // gray of a group without a value, stays fainter than the others.
            fill.setAlphaF(fill.alphaF() * 0.8);
            painter->setBrush(fill);
            painter->drawRoundedRect(QRectF(bar.left(), bar.top(), bar.width() * std::min(1.0, share), bar.height()), 3, 3);
            const QString measure = index.data(FieldOutlineModel::MeasureRole).toString();
            if (!measure.isEmpty()) {
                painter->setFont(kit::withMonospacedDigits(theme::font(TextStyle::Caption)));
                painter->setPen(secondary);
                painter->drawText(parts.measure, Qt::AlignVCenter | Qt::AlignRight, measure);
            }
        } else {
            const IssueRowParts parts = issueRowParts(opt, r, index);
            if (!parts.badge.isNull())
                Symbols::icon(u"exclamationmark.triangle.fill", chart::amber()).paint(painter, parts.badge);
            const QStringList assignees = index.data(FieldOutlineModel::AssigneesRole).toStringList();
            if (!parts.avatars.isNull())
                fieldlayoutviews::paintAvatars(painter, QRectF(parts.avatars), assignees, 18, m_avatars);
            painter->setFont(opt.font);
            painter->setPen(fieldlayoutviews::titleColor(opt.state));
            painter->drawText(parts.title, Qt::AlignVCenter,
                              fm.elidedText(index.data().toString(), Qt::ElideRight, parts.title.width()));
            painter->setFont(theme::font(TextStyle::Caption));
            painter->setPen(secondary);
            painter->drawText(parts.detail, Qt::AlignVCenter, index.data(FieldOutlineModel::DetailRole).toString());
            // Must be the font in which issueRowParts measured the chips, or the texts would not
            // fit their pills.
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
                // The symbol is a square 2 pixels short of the chip at top and bottom, the same
                // margin chipLine adds around the text.
                const int side = chip.height() - 4;
                if (!symbol.isEmpty()) {
                    Symbols::icon(symbol, secondary).paint(painter, QRect(chip.left() + 6, chip.top() + 2, side, side));
                } else {
                    painter->setBrush(colours.value(i).value<QColor>());
                    // The dot spans 6 to 12 from the chip's left edge, and the text starts at 16.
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

} // namespace

// Rebuilds the option that the view would pass to the delegate, since none is at hand outside a
// paint or a hover event.
QString fieldRowHelpAt(const QAbstractItemView *view, const QModelIndex &index, const QPoint &pos)
{
    QStyleOptionViewItem option;
    // Has to come first: it fills in the rectangle and font of the viewport, which the row's own
    // rectangle and the view's font then replace. visualRect is in viewport coordinates, as `pos`
    // is.
    option.initFrom(view->viewport());
    option.rect = view->visualRect(index);
    option.font = view->font();
    option.fontMetrics = QFontMetrics(view->font());
    return FieldRowDelegate::helpAt(option, index, pos);
}

QString fieldGroupNameShown(const QAbstractItemView *view, const QModelIndex &index)
{
    if (!index.isValid() || index.data(FieldOutlineModel::KindRole).toString() != groupKind)
        return {};
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.rect = view->visualRect(index);
    option.font = view->font();
    option.fontMetrics = QFontMetrics(view->font());
    // Takes the name from the same layout that paint uses, so the answer follows the row's present
    // width and its measure.
    return FieldRowDelegate::groupRowParts(option, option.rect.adjusted(4, 2, -8, -2), index).shownName;
}

QStyledItemDelegate *makeFieldRowDelegate(QObject *parent, FieldAvatars avatars)
{
    return new FieldRowDelegate(std::move(avatars), parent);
}

QColor fieldValueColor(const FieldKey &key, const FieldValue &value, const Board *board)
{
    // Tested before the kind of key, so a missing value is gray under every key, and the code
    // below may dereference the name.
    if (!value.name) {
        QColor gray = theme::color(ThemeColor::TextSecondary);
        gray.setAlphaF(gray.alphaF() * 0.4);
        return gray;
    }
    switch (key.kind) {
    case FieldKey::Case::attention:
        return chart::amber();
    case FieldKey::Case::ageInStatus: {
        // Checked before the conversion, because casting an infinite or NaN double to an integer
        // is undefined. Such an order counts as the longest time and is red.
        if (!std::isfinite(value.order))
            return chart::red();
        const auto bucket = qint64(value.order);
        // The order is truncated to a whole bucket: up to 1 is green, 2 and 3 are amber, 4 and
        // above are red. An order of 2.9 is therefore amber.
        return bucket <= 1 ? chart::green() : bucket <= 3 ? chart::amber() : chart::red();
    }
    case FieldKey::Case::field: {
        if (!board)
            return theme::color(ThemeColor::Accent);
        const BoardField *field = board->field(key.name);
        if (!field)
            return theme::color(ThemeColor::Accent);
        // Options are matched by their exact name; a value whose option is not on the board falls
        // through to the accent.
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
    // Null for a row of the top level.
    Node *parent = nullptr;
    // The position among the siblings, kept here so that an index can be made from a node without
    // searching for it. It holds because rows are only appended, and removed only by a full reset.
    int row = 0;
    // Not owned: m_nodes owns every node, at whatever depth.
    std::vector<Node *> children;
    // A group row, or an issue row.
    const FieldGroup *group = nullptr;
    // Set on group rows only, and points into m_inputs.keys.
    const FieldKey *key = nullptr;
    // The number of issues the group was split from, against which its bar is drawn.
    qsizetype total = 0;
    QString measure;
    QColor color;
    // A node has either this or `group`, never both; the rest of the code tells the two kinds of
    // row apart by which one is set.
    const IssueRecord *issue = nullptr;
    QString detail;
    // The four chip lists grow together, one entry for each value, and are read by a common index.
    QStringList chips;
    QStringList chipHelp;
    QVariantList chipColors;
    QStringList chipSymbols;
    QString flags;
    // Set once the texts above are filled in, so that an issue without chips or flags is not
    // worked out again at each request.
    bool described = false;
};

FieldOutlineModel::FieldOutlineModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

// Defined here because Node is complete only in this file, and destroying the vector of unique_ptr
// needs the complete type.
FieldOutlineModel::~FieldOutlineModel() = default;

void FieldOutlineModel::setInputs(const Inputs &inputs, FieldContext &context)
{
    beginResetModel();
    // The old nodes go before m_inputs is replaced, since they point into it.
    m_nodes.clear();
    m_top.clear();
    // From here on m_inputs is read only as const. A non-const access could detach one of its
    // shared lists and leave the nodes pointing at the old storage.
    m_inputs = inputs;
    // Copied because rows may be described long after this call, when the caller's board may have
    // changed or gone. The plain pointer in m_inputs is used only while the groups are being
    // added.
    m_board = inputs.board ? std::make_shared<const Board>(*inputs.board) : nullptr;
    // Without keys the groups are ignored and the issues become a flat list.
    if (m_inputs.keys.isEmpty()) {
        for (const IssueRecord &issue : std::as_const(m_inputs.issues))
            addIssue(nullptr, issue, context);
    } else {
        for (const FieldGroup &group : std::as_const(m_inputs.groups))
            addGroup(nullptr, group, 0, m_inputs.issues.size(), context);
    }
    endResetModel();
}

// Nodes are stored in the order they are made, a parent before everything beneath it, and
// groupRows relies on that order. The vector may reallocate as it grows, but the nodes are
// separate heap objects, so the raw pointers held elsewhere stay valid.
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

// Adds the group and, recursively, all that lies beneath it. `group` must live inside m_inputs, as
// its address is kept, and its path must not be empty, as the last value is the row's own.
void FieldOutlineModel::addGroup(Node *parent, const FieldGroup &group, int depth, qsizetype total, FieldContext &context)
{
    Node *n = appendNode(parent);
    n->group = &group;
    // A group nested deeper than there are keys takes the last key: with two keys, depth 2 uses
    // index 1. The list is not empty here, because setInputs adds groups only when there are keys.
    n->key = &m_inputs.keys.at(std::min<qsizetype>(depth, m_inputs.keys.size() - 1));
    n->total = total;
    // The count is drawn on every group row anyway, so measuring by count leaves the text empty
    // and its room goes to the name and key.
    if (m_inputs.measure != FieldMeasure::count)
        n->measure = fieldviewmodels::measureText(fieldviewmodels::measureValue(m_inputs.measure, group.issues, context),
                                                  m_inputs.measure);
    n->color = fieldValueColor(*n->key, group.path.constLast(), m_inputs.board);
    // Issues are listed only under the innermost groups; an outer group counts its issues but
    // shows its subgroups. A child's total is this group's count, so 3 issues within a group of 12
    // fill a quarter of the bar.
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
    // An issue that belongs to several groups gets a node in each, which is why rowsOf can return
    // more than one row.
    n->issue = &issue;
    // Rows of closed groups are never drawn, and a list of thousands draws a window's worth: with
    // a context kept, a row is described when it is first asked for.
    if (!m_inputs.context)
        describe(*n, context);
}

// Const because data() reaches it through described(); the node it changes is a cache, and what it
// fills in is not handed out before.
void FieldOutlineModel::describe(Node &node, FieldContext &context) const
{
    Node *n = &node;
    const IssueRecord &issue = *n->issue;
    n->described = true;
    const IssueSignals &signals = context.signals(issue);
    n->detail = fieldviewpage::detailParts(issue, signals).join(u' ');
    n->flags = fieldviewpage::flagHelpText(signals.flags);
    for (const ShownField &shown : fieldviewpage::shownFieldValues(issue, m_inputs.shownFields, context)) {
        // Plans and requirements show a symbol in place of their name, so their chip text is empty
        // and the name is found only in the hover help.
        const bool symbolOnly = shown.key.kind == FieldKey::Case::plan || shown.key.kind == FieldKey::Case::requirement;
        for (const FieldValue &value : shown.values) {
            n->chips.append(symbolOnly ? QString() : valueName(value));
            n->chipHelp.append(shown.key.label() + QStringLiteral(": ") + valueName(value));
            // Uses the kept copy of the board, since this may run after the caller's board is
            // gone.
            n->chipColors.append(fieldValueColor(shown.key, value, m_board.get()));
            n->chipSymbols.append(!symbolOnly                                  ? QString()
                                  : shown.key.kind == FieldKey::Case::plan ? QStringLiteral("list.bullet.clipboard")
                                                                           : QStringLiteral("doc.text"));
        }
    }
}

// Describes an issue row on first request and hands every node back, group rows and null included.
// No dataChanged is needed, as a row is filled in before any of the affected roles has been
// answered.
const FieldOutlineModel::Node *FieldOutlineModel::described(const Node *node) const
{
    if (node && node->issue && !node->described && m_inputs.context)
        describe(*const_cast<Node *>(node), *m_inputs.context);
    return node;
}

// The pointer in an index is a node of this model, so an index from another model, or a plain one
// kept across setInputs, must not be passed in. An invalid index gives null, which callers read as
// the top level or as no row.
FieldOutlineModel::Node *FieldOutlineModel::nodeAt(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : nullptr;
}

// The record belongs to the model's inputs, so the pointer lasts only until the next setInputs.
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

// Looks through all nodes, so the cost grows with the whole outline, and closed groups are
// searched too. An unknown id gives an empty list.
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
    // There is a single column; any other, or a row out of range, gives an invalid index.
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
    // Following the usual convention for item models, only the first column has children.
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
            // Whole: the row cuts it to its room, and shows it whole on hover.
            return kit::outsideName(valueName(value), kit::wholeName);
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
    // Only these roles need the described texts, and they must be filled in before the switch
    // below reads them. Asking for the title, id, kind or assignees leaves a row undescribed, so a
    // scan of those roles stays cheap.
    switch (role) {
    case FlagsHelpRole:
    case DetailRole:
    case ChipsRole:
    case ChipHelpRole:
    case ChipColorsRole:
    case ChipSymbolsRole:
        described(n);
        break;
    default:
        break;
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
