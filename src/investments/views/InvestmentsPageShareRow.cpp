#include "investments/views/InvestmentsPage.h"

#include "ui/ChartPalette.h"
#include "platform/Symbols.h"
#include "ui/Kit.h"

#include <QPainter>
#include <QPushButton>

namespace {

// The share row's measures, in points.
constexpr int rowInset = 8;
constexpr int rowGap = 10;
constexpr int swatchSide = 12;
constexpr int percentWidth = 48;
constexpr int targetWidth = 90;
constexpr int chevronSide = 10;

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
    if (content == m_content)
        return;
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
    const int width = 2 * rowInset + swatchSide + body.horizontalAdvance(m_content.name) + 8
                      + QFontMetrics(kit::withMonospacedDigits(theme::font(TextStyle::Body))).horizontalAdvance(countText(m_content.count)) + percentWidth + targetWidth + chevronSide + 5 * rowGap;
    return {width, 2 * rowInset + std::max(body.height(), swatchSide)};
}

void InvestmentsPageShareRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF whole = QRectF(rect());
    if (m_content.expanded) {
        QColor fill = theme::color(ThemeColor::Accent);
        fill.setAlphaF(0.15f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(whole, 6, 6);
    }
    const QRect inner = rect().adjusted(rowInset, rowInset, -rowInset, -rowInset);
    const int middle = inner.center().y();

    // From the trailing edge: chevron, target, percentage, count; the name takes what is left.
    int right = inner.right() + 1;
    const QRect chevron(right - chevronSide, middle - chevronSide / 2, chevronSide, chevronSide);
    painter.drawPixmap(chevron, Symbols::pixmap(m_content.expanded ? u"chevron.down" : u"chevron.right",
                                                theme::color(ThemeColor::TextTertiary), chevron.size(), devicePixelRatioF()));
    right = chevron.left() - rowGap;
    const QFont body = theme::font(TextStyle::Body);
    // The figures line up from row to row in digits of one width.
    const QFont figures = kit::withMonospacedDigits(body);
    const auto drawTrailing = [&](const QString &text, int width, const QFont &font, ThemeColor color) {
        const QRect box(right - width, inner.top(), width, inner.height());
        painter.setFont(font);
        painter.setPen(theme::color(color));
        painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, text);
        right = box.left() - rowGap;
    };
    if (!m_content.target.isEmpty())
        drawTrailing(m_content.target, targetWidth, kit::withMonospacedDigits(theme::font(TextStyle::Callout)), targetColor());
    drawTrailing(m_content.percent, percentWidth, figures, ThemeColor::TextPrimary);
    const QString count = countText(m_content.count);
    drawTrailing(count, QFontMetrics(figures).horizontalAdvance(count), figures, ThemeColor::TextSecondary);

    const QRectF swatch(inner.left(), middle - swatchSide / 2.0, swatchSide, swatchSide);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_content.slot ? chart::paletteColor(*m_content.slot) : chart::neutralColor());
    painter.drawRoundedRect(swatch, 3, 3);
    const int nameLeft = int(swatch.right()) + rowGap;
    const int nameWidth = std::max(0, right + rowGap - 8 - nameLeft);
    painter.setFont(body);
    painter.setPen(theme::color(ThemeColor::TextPrimary));
    painter.drawText(QRect(nameLeft, inner.top(), nameWidth, inner.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetrics(body).elidedText(m_content.name, Qt::ElideRight, nameWidth));
}
