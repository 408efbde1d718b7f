/*
 * Draws one row of a share list as a flat, checkable button with a chevron, swatch, name, count,
 * percentage and optional target. Content arrives whole, through the constructor or setContent,
 * and is mirrored into the button's checked state and text. places() turns the current rect and
 * content into boxes; painting and the tooltip test both ask it, so what is drawn and what answers
 * the pointer agree. The boxes are not stored, so a resize needs no step of its own.
 */
#include "investments/views/InvestmentsPage.h"

#include "ui/ChartPalette.h"
#include "platform/Symbols.h"
#include "ui/Kit.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QPushButton>

namespace {

// The share row's measures, in points.
constexpr int rowInset = 8;
constexpr int rowGap = 10;
constexpr int swatchSide = 12;
constexpr int percentWidth = 48;
constexpr int targetWidth = 90;
constexpr int chevronSide = 10;

// Joins the parts with two spaces, as in "Bugs  3 issues  25%". The painting works from m_content,
// so this text is not what appears on screen; it is what QPushButton reports as its text, for
// instance to accessibility tools.
QString rowText(const InvestmentsPageShareRow::Content &content)
{
    QString text = content.name + QStringLiteral("  ") + InvestmentsPageShareRow::countText(content.count) + QStringLiteral("  ")
                   + content.percent;
    if (!content.target.isEmpty())
        text += QStringLiteral("  ") + content.target;
    return text;
}

} // namespace

InvestmentsPageShareRow::InvestmentsPageShareRow(Content content, QWidget *parent) : QPushButton(parent), m_content(std::move(content))
{
    setObjectName(QStringLiteral("investmentShareRow"));
    setFlat(true);
    setCheckable(true);
    setChecked(m_content.expanded);
    setText(rowText(m_content));
    setCursor(Qt::PointingHandCursor);
}

void InvestmentsPageShareRow::setContent(Content content)
{
    // Equal content leaves early, so a refresh that changes nothing costs neither a layout pass
    // nor a repaint.
    if (content == m_content)
        return;
    // Taken before the content is replaced, as sizeHint() reads m_content. The parent layout is
    // then asked to run again only if the size differs.
    const QSize before = sizeHint();
    m_content = std::move(content);
    setChecked(m_content.expanded);
    setText(rowText(m_content));
    if (sizeHint() != before)
        updateGeometry();
    update();
}

QString InvestmentsPageShareRow::countText(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 issue") : QString::number(count) + QStringLiteral(" issues");
}

QSize InvestmentsPageShareRow::sizeHint() const
{
    const QFontMetrics body(theme::font(TextStyle::Body));
    // The target's width and gap are counted even when there is no target, so gaining or losing
    // one does not change the hint. The fixed parts come to 234 points, to which the name's and
    // the count's text widths are added.
    const int width = 2 * rowInset + swatchSide + body.horizontalAdvance(m_content.name) + 8
                      + QFontMetrics(figuresFont()).horizontalAdvance(countText(m_content.count)) + percentWidth + targetWidth + chevronSide + 5 * rowGap;
    return {width, 2 * rowInset + std::max(body.height(), swatchSide)};
}

InvestmentsPageShareRow::Places InvestmentsPageShareRow::places() const
{
    // From the trailing edge: chevron, target, percentage, count; the name takes what is left.
    Places at;
    const QRect inner = rect().adjusted(rowInset, rowInset, -rowInset, -rowInset);
    const int middle = inner.center().y();
    // QRect::right() is the last pixel inside, so one is added to make an exclusive edge from
    // which widths can be subtracted directly.
    int right = inner.right() + 1;
    at.chevron = QRect(right - chevronSide, middle - chevronSide / 2, chevronSide, chevronSide);
    right = at.chevron.left() - rowGap;
    // Cuts a box off the trailing edge, then moves the edge past it and one gap. Each call changes
    // where the next box lands, so the calls must run from right to left.
    const auto trailing = [&](int width) {
        const QRect box(right - width, inner.top(), width, inner.height());
        right = box.left() - rowGap;
        return box;
    };
    // Without a target its box stays null and the percentage moves into the space: in a row 400
    // points wide it starts at 324 instead of 224.
    if (!m_content.target.isEmpty())
        at.target = trailing(targetWidth);
    at.percent = trailing(percentWidth);
    at.count = trailing(QFontMetrics(figuresFont()).horizontalAdvance(countText(m_content.count)));
    at.swatch = QRectF(inner.left(), middle - swatchSide / 2.0, swatchSide, swatchSide);
    // QRectF::right() is left plus width, unlike QRect's, so nothing is added to it here.
    const int nameLeft = int(at.swatch.right()) + rowGap;
    // `right` already lies one gap before the count. Adding the gap back and taking 8 leaves 8
    // points between name and count, as sizeHint() allows for. A row too narrow for a name gets
    // width 0, not a negative one.
    at.name = QRect(nameLeft, inner.top(), std::max(0, right + rowGap - 8 - nameLeft), inner.height());
    return at;
}

QFont InvestmentsPageShareRow::figuresFont()
{
    // The figures line up from row to row in digits of one width.
    return kit::withMonospacedDigits(theme::font(TextStyle::Body));
}

// Measures in the same font that paintEvent elides with, so the tooltip appears for the names that
// are drawn shortened.
bool InvestmentsPageShareRow::nameIsCut() const
{
    const Places at = places();
    return QFontMetrics(theme::font(TextStyle::Body)).horizontalAdvance(m_content.name) > at.name.width();
}

bool InvestmentsPageShareRow::event(QEvent *event)
{
    // A name cut with "…" shows whole under the pointer; elsewhere the row's own help.
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        if (nameIsCut() && places().name.contains(help->pos())) {
            // The test uses the widget's own coordinates, as places() does, while showText wants a
            // global position. Passing the name's box makes the tip go away once the pointer
            // leaves the name.
            QToolTip::showText(help->globalPos(), m_content.name, this, places().name);
            return true;
        }
    }
    return QPushButton::event(event);
}

void InvestmentsPageShareRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Fill and chevron follow m_content.expanded, not isChecked(): a click toggles the button's
    // own state, but the row looks the same until new content arrives.
    if (m_content.expanded) {
        QColor fill = theme::color(ThemeColor::Accent);
        fill.setAlphaF(0.15f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    const Places at = places();
    painter.drawPixmap(at.chevron, Symbols::pixmap(m_content.expanded ? u"chevron.down" : u"chevron.right",
                                                   theme::color(ThemeColor::TextTertiary), at.chevron.size(), devicePixelRatioF()));
    const auto drawTrailing = [&](const QString &text, const QRect &box, const QFont &font, ThemeColor color) {
        painter.setFont(font);
        painter.setPen(theme::color(color));
        painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, text);
    };
    if (!m_content.target.isEmpty())
        drawTrailing(m_content.target, at.target, kit::withMonospacedDigits(theme::font(TextStyle::Callout)), targetColor());
    drawTrailing(m_content.percent, at.percent, figuresFont(), ThemeColor::TextPrimary);
    drawTrailing(countText(m_content.count), at.count, figuresFont(), ThemeColor::TextSecondary);

    painter.setPen(Qt::NoPen);
    painter.setBrush(m_content.slot ? chart::paletteColor(*m_content.slot) : chart::neutralColor());
    painter.drawRoundedRect(at.swatch, 3, 3);
    const QFont body = theme::font(TextStyle::Body);
    painter.setFont(body);
    painter.setPen(theme::color(ThemeColor::TextPrimary));
    // Elided to the box's width, so a long name ends in "…" and does not run into the count.
    painter.drawText(at.name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetrics(body).elidedText(m_content.name, Qt::ElideRight, at.name.width()));
}
