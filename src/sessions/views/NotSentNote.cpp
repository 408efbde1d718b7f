/*
 * Shows or hides a fixed sentence according to the result of a send, with a red tint that fades
 * behind it. record() sets m_highlight and restarts the animation, whose ticks lower the value and
 * ask for a repaint; paintEvent() turns it into opacity.
 */
#include "sessions/views/NotSentNote.h"

#include "sessions/SessionStore.h"
#include "ui/Kit.h"

#include <QAccessible>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

constexpr int flashMilliseconds = 900;

} // namespace

NotSentNote::NotSentNote(QWidget *parent)
    : QLabel(SessionStore::claudeNotRunningSentence, parent)
    , m_flash(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("notSent"));
    setWordWrap(true);
    kit::setTextColor(this, ThemeColor::Red);
    m_flash->setStartValue(1.0);
    m_flash->setEndValue(0.0);
    m_flash->setDuration(flashMilliseconds);
    // The fade starts slowly: halfway through, at 450 ms, the highlight is still 1 - 0.5² = 0.75.
    m_flash->setEasingCurve(QEasingCurve::InQuad);
    connect(m_flash, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_highlight = value.toReal();
        update();
    });
    hide();
}

bool NotSentNote::record(bool sent)
{
    if (sent) {
        m_flash->stop();
        m_highlight = 0;
        hide();
        return true;
    }
    show();
    // Lit again from full, whether the line was hidden or already there.
    m_flash->stop();
    m_highlight = 1;
    m_flash->start();
    update();
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    return false;
}

void NotSentNote::paintEvent(QPaintEvent *event)
{
    if (m_highlight > 0) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor tint = theme::color(ThemeColor::Red);
        // Full highlight gives an opacity of 0.22, and 0.75 gives 0.165, so the text stays
        // readable.
        tint.setAlphaF(0.22 * m_highlight);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        painter.fillPath(shape, tint);
    }
    // Painted after the tint, so the words lie on top of it.
    QLabel::paintEvent(event);
}
