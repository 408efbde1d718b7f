#include "pullrequests/TableCellDelegate.h"

#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "pullrequests/TableCells.h"
#include "ui/Avatar.h"
#include "ui/AvatarStack.h"
#include "ui/FrozenColumn.h"
#include "ui/ChartPalette.h"
#include "ui/KeptText.h"
#include "ui/Kit.h"
#include "ui/RowList.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QTreeView>
#include <QUrl>

#include <algorithm>

namespace {

constexpr int padding = 4;
constexpr int dotSize = 8;
constexpr int symbolSize = 13;
//! The badge's capsule: caption text of medium weight with its symbol, padded 6 by 1.
constexpr int capsulePadding = 6;
constexpr double capsuleFill = 0.14;

QFont capsuleFont()
{
    return theme::font(TextStyle::Caption, QFont::Medium);
}

QColor colorOf(const QModelIndex &index, int role, const QColor &otherwise)
{
    const QVariant value = index.data(role);
    return value.canConvert<QColor>() && value.value<QColor>().isValid() ? value.value<QColor>() : otherwise;
}

QRect centred(int left, const QRect &cell, QSize size)
{
    return {QPoint(left, cell.top() + (cell.height() - size.height()) / 2), size};
}

} // namespace

TableCellDelegate::TableCellDelegate(QAbstractItemView *view, AvatarCache *avatars)
    : QStyledItemDelegate(view)
    , m_view(view)
    , m_pictures(avatars ? new RowPictures(view, *avatars, this) : nullptr)
{
}

struct TableCellDelegate::Parts
{
    QString text;
    bool capsule = false;
    QVariant dot;
    QVariantList pictures;
    QString symbol;
    QVariant lines;
    QString trailing;
    bool digits = false;
};

TableCellDelegate::Parts TableCellDelegate::partsOf(const QModelIndex &index)
{
    // Each role once: a screenful of cells asked the model for some of them twice per paint.
    Parts parts;
    parts.text = index.data(Qt::DisplayRole).toString();
    parts.capsule = index.data(tablecells::CapsuleRole).toBool();
    if (parts.capsule) {
        parts.symbol = index.data(tablecells::SymbolRole).toString();
        return parts;
    }
    parts.dot = index.data(tablecells::DotRole);
    parts.pictures = index.data(tablecells::AvatarsRole).toList();
    parts.symbol = index.data(tablecells::SymbolRole).toString();
    parts.lines = index.data(tablecells::LinesRole);
    if (!parts.lines.isValid())
        parts.trailing = index.data(tablecells::TrailingSymbolRole).toString();
    parts.digits = index.data(tablecells::DigitsRole).toBool();
    return parts;
}

TableCellDelegate::Layout TableCellDelegate::layout(const QRect &cell, const QModelIndex &index) const
{
    return layout(cell, partsOf(index));
}

TableCellDelegate::Layout TableCellDelegate::layout(const QRect &cell, const Parts &parts) const
{
    Layout at;
    const QRect inner = cell.adjusted(padding, 0, -padding, 0);
    int left = inner.left();
    if (parts.capsule) {
        const QFontMetrics metrics(capsuleFont());
        const int icon = metrics.height() - 2;
        const int width = capsulePadding + icon + 3 + metrics.horizontalAdvance(parts.text) + capsulePadding;
        // A column narrower than the badge cuts its label with "…" inside the capsule rather than
        // letting it run on over the next column; the whole label is then in the tooltip.
        at.textFits = width <= inner.width();
        at.capsule = centred(left, inner, QSize(std::min(width, std::max(0, inner.width())), metrics.height() + 2));
        return at;
    }
    if (parts.dot.canConvert<QColor>()) {
        at.dot = centred(left, inner, QSize(dotSize, dotSize));
        left = at.dot.right() + 1 + 8;
    }
    if (!parts.pictures.isEmpty()) {
        const int size = tablecells::avatarSize;
        const int step = size - size / 3;
        for (qsizetype i = 0; i < parts.pictures.size() && i < AvatarStack::kMaxShown; ++i)
            at.avatars.append(centred(left + int(i) * step, inner, QSize(size, size)));
        left = at.avatars.last().right() + 1 + 6;
    }
    if (!parts.symbol.isEmpty()) {
        at.symbol = centred(left, inner, QSize(symbolSize, symbolSize));
        left = at.symbol.right() + 1 + 4;
    }
    if (parts.lines.isValid()) {
        at.lines = QRect(left, inner.top(), std::max(0, inner.right() + 1 - left), inner.height());
        return at;
    }
    const bool trailing = !parts.trailing.isEmpty();
    const int room = std::max(0, inner.right() + 1 - left - (trailing ? symbolSize + 4 : 0));
    const int measured = textWidth(parts.text, parts.digits);
    at.textFits = measured <= room;
    at.text = QRect(left, inner.top(), std::min(room, measured), inner.height());
    if (trailing)
        at.trailing = centred(at.text.right() + 1 + 4, inner, QSize(symbolSize, symbolSize));
    return at;
}

int TableCellDelegate::textWidth(const QString &text, bool digits) const
{
    // A table's cells are painted again at every change and scroll, mostly with texts measured
    // before; shaping each again was a good part of a paint.
    if (m_view->font() != m_measuredFont) {
        m_measuredFont = m_view->font();
        m_digitsFont = kit::withMonospacedDigits(*m_measuredFont);
        m_widths.clear();
        m_digitWidths.clear();
    }
    QHash<QString, int> &widths = digits ? m_digitWidths : m_widths;
    if (const auto found = widths.constFind(text); found != widths.cend())
        return *found;
    constexpr qsizetype kept = 8192;
    if (widths.size() >= kept)
        widths.clear();
    return *widths.insert(text, digits ? QFontMetrics(m_digitsFont).horizontalAdvance(text) : m_view->fontMetrics().horizontalAdvance(text));
}

const QFont &TableCellDelegate::digitsFont() const
{
    textWidth(QString(), true);
    return m_digitsFont;
}

QString TableCellDelegate::helpAt(const QRect &cell, const QModelIndex &index, const QPoint &pos) const
{
    const Layout at = layout(cell, index);
    if (at.symbol.contains(pos))
        if (const QString help = index.data(tablecells::SymbolHelpRole).toString(); !help.isEmpty())
            return help;
    if (at.trailing.contains(pos))
        if (const QString help = index.data(tablecells::TrailingHelpRole).toString(); !help.isEmpty())
            return help;
    const QString help = index.data(Qt::ToolTipRole).toString();
    // A cut text shows whole on hover, above the cell's own help when that says something else
    // (a date's help names what the date is, not the age shown).
    if (!at.textFits) {
        const QString text = index.data().toString();
        if (!text.isEmpty() && help != text)
            return help.isEmpty() ? text : text + u'\n' + help;
    }
    return help;
}

void TableCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : m_view->style();
    if (!index.parent().isValid()) {
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        base.font.setBold(true);
        // Scrolled sideways, a heading across the table still starts at its leading edge. In a
        // view that does not lay it across (the frozen first column) it is cut, not elided: the
        // table's own heading, drawn from the same edge, goes on beside it.
        base.rect.setLeft(std::max(base.rect.left(), 0));
        if (const auto *tree = qobject_cast<const QTreeView *>(widget); tree && !tree->isFirstColumnSpanned(index.row(), {}))
            base.textElideMode = Qt::ElideNone;
        style->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);
        return;
    }
    // The style draws the cell's selection, focus and background, and nothing at all for a cell
    // with none of them (the view has drawn the row under it): asking it anyway, with the cell's
    // roles read into its option, was a third of a screenful's paint after End or Home.
    if (option.state.testAnyFlags(QStyle::State_Selected | QStyle::State_HasFocus) || index.data(Qt::BackgroundRole).isValid()
        || index.data(Qt::CheckStateRole).isValid()) {
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        // The cell's content is drawn here.
        base.text.clear();
        base.icon = QIcon();
        base.features &= ~QStyleOptionViewItem::HasDecoration;
        style->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);
    }

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (index.data(tablecells::FadedRole).toBool())
        painter->setOpacity(tablecells::fadedOpacity);
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QColor plain = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    const QColor ink = colorOf(index, Qt::ForegroundRole, plain);
    const Parts parts = partsOf(index);
    const QString &text = parts.text;
    const qreal ratio = widget ? widget->devicePixelRatioF() : 1.0;
    const Layout at = layout(option.rect, parts);

    if (!at.capsule.isEmpty()) {
        QColor fill = ink;
        fill.setAlphaF(float(ink.alphaF() * capsuleFill));
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(QRectF(at.capsule), at.capsule.height() / 2.0, at.capsule.height() / 2.0);
        const QFont font = capsuleFont();
        const int icon = QFontMetrics(font).height() - 2;
        const QRect symbol(at.capsule.left() + capsulePadding, at.capsule.center().y() - icon / 2, icon, icon);
        if (!parts.symbol.isEmpty())
            painter->drawPixmap(symbol, Symbols::pixmap(parts.symbol, ink, symbol.size(), ratio));
        painter->setFont(font);
        painter->setPen(ink);
        keptext::draw(*painter, at.capsule.adjusted(capsulePadding + icon + 3, 0, -capsulePadding, 0), Qt::AlignVCenter | Qt::AlignLeft,
                      text, at.textFits ? Qt::ElideNone : Qt::ElideRight);
        painter->restore();
        return;
    }
    if (!at.dot.isEmpty()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(parts.dot.value<QColor>());
        painter->drawEllipse(QRectF(at.dot));
    }
    for (qsizetype i = 0; i < at.avatars.size(); ++i) {
        const QUrl url = parts.pictures[i].toUrl();
        const QRectF square(at.avatars[i]);
        Avatar::paintPicture(*painter, square, m_pictures && !url.isEmpty() ? m_pictures->picture(url) : QImage(), ratio);
        if (at.avatars.size() > 1)
            // Separated as the stack of pictures is, by a ring in the window's colour.
            Avatar::paintRing(*painter, square, theme::color(ThemeColor::WindowBackground), 1.5, ratio);
    }
    if (!at.symbol.isEmpty())
        painter->drawPixmap(at.symbol, Symbols::pixmap(parts.symbol,
                                                       colorOf(index, tablecells::SymbolColorRole, ink), at.symbol.size(), ratio));
    if (parts.lines.isValid()) {
        const QPoint counts = parts.lines.toPoint();
        const QFont font = theme::font(TextStyle::Caption);
        const QFontMetrics metrics(font);
        const QString added = tablecells::addedText(counts.x());
        painter->setFont(font);
        painter->setPen(chart::green());
        keptext::draw(*painter, at.lines, Qt::AlignVCenter | Qt::AlignLeft, added, Qt::ElideNone);
        painter->setPen(chart::red());
        keptext::draw(*painter, at.lines.adjusted(metrics.horizontalAdvance(added) + 4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                      tablecells::removedText(counts.y()), Qt::ElideNone);
    } else if (!text.isEmpty()) {
        painter->setFont(parts.digits ? digitsFont() : option.font);
        painter->setPen(ink);
        // A text that fits is drawn on its baseline as it is, with no eliding and no paragraph
        // layout; either way from a kept line, shaped once rather than at every paint (a
        // screenful of new rows after End is most of a frame).
        const QFontMetrics metrics = parts.digits ? QFontMetrics(digitsFont()) : option.fontMetrics;
        if (at.textFits)
            keptext::drawOnBaseline(*painter,
                                    QPoint(at.text.left(), at.text.top() + (at.text.height() - metrics.height()) / 2 + metrics.ascent()),
                                    text);
        else
            keptext::draw(*painter, at.text.adjusted(0, 0, 1, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
    }
    if (!at.trailing.isEmpty())
        painter->drawPixmap(at.trailing, Symbols::pixmap(parts.trailing,
                                                         colorOf(index, tablecells::TrailingColorRole, ink), at.trailing.size(), ratio));
    painter->restore();
}

QSize TableCellDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(std::max(size.height(), tablecells::avatarSize + 6));
    if (!index.parent().isValid())
        return size;
    // The width this delegate's own layout needs to show the text whole: the style's margins are
    // narrower than its padding, and a column fitted to the style's hint still cut its text.
    const Parts parts = partsOf(index);
    if (parts.lines.isValid())
        return size;
    const Layout at = layout(QRect(0, 0, QWIDGETSIZE_MAX / 2, size.height()), parts);
    const int right = !at.capsule.isEmpty() ? at.capsule.right() : !at.trailing.isEmpty() ? at.trailing.right() : at.text.right();
    size.setWidth(std::max(size.width(), right + 1 + padding));
    return size;
}

bool TableCellDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    if (!event || event->type() != QEvent::ToolTip || !index.parent().isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString help = helpAt(option.rect, index, event->pos());
    if (help.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), help, view->viewport(), option.rect);
    return true;
}

void openSections(QTreeView &table)
{
    const QAbstractItemModel *model = table.model();
    for (int section = 0; section < model->rowCount(); ++section) {
        table.expand(model->index(section, 0));
        table.setFirstColumnSpanned(section, {}, true);
    }
}

FrozenColumn *freezeFirstColumn(QTreeView &table)
{
    auto *frozen = new FrozenColumn(&table);
    frozen->setItemDelegate(new TableCellDelegate(frozen, nullptr));
    return frozen;
}
