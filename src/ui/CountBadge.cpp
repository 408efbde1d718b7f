/*
 * Draws a symbol and a number in one colour that depends on whether the count is zero.
 * Construction, a new count and a palette change all end in refresh, which redraws both labels
 * from the stored count, symbol name and tint.
 */
#include "ui/CountBadge.h"

#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/Kit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

CountBadge::CountBadge(int count, QString systemImage, QString help, QColor tint, QWidget *parent)
    : QWidget(parent)
    , m_count(count)
    , m_systemImage(std::move(systemImage))
    , m_tint(std::move(tint))
    , m_icon(new QLabel(this))
    , m_title(new QLabel(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(theme::spacing::small);
    row->addWidget(m_icon);
    row->addWidget(m_title);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("countBadgeCount"));
    // Digits of one width, so that counts side by side line up and a changing count does not shift.
    m_title->setFont(kit::withMonospacedDigits(theme::font(TextStyle::Caption)));
    setToolTip(help);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refresh();
}

void CountBadge::setCount(int count)
{
    // An unchanged count skips rendering the symbol again.
    if (count == m_count)
        return;
    m_count = count;
    refresh();
}

QString CountBadge::text() const
{
    return m_title->text();
}

QColor CountBadge::color() const
{
    if (m_count != 0)
        return m_tint;
    // Halves whatever opacity the theme colour has: 0.8 becomes 0.4.
    QColor faded = theme::color(ThemeColor::TextSecondary);
    faded.setAlphaF(faded.alphaF() * 0.5f);
    return faded;
}

void CountBadge::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The symbol's pixmap has its colour baked in, so it must be rendered anew. The palette
    // refresh sets belongs to the title label, so it does not bring this event back here.
    if (event->type() == QEvent::PaletteChange)
        refresh();
}

void CountBadge::refresh()
{
    const QColor c = color();
    m_title->setText(QString::number(m_count));
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, c);
    m_title->setPalette(palette);
    const int side = theme::textSize(TextStyle::Caption);
    m_icon->setPixmap(Symbols::pixmap(m_systemImage, c, QSize(side, side), devicePixelRatioF()));
}
