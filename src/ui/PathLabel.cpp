#include "ui/PathLabel.h"

#include "ui/Kit.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>

#include <cmath>

PathLabel::PathLabel(QWidget *parent, Qt::TextElideMode mode)
    : QLabel(parent)
    , m_mode(mode)
{
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    kit::setTextStyle(this, TextStyle::Monospaced, ThemeColor::TextPrimary);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void PathLabel::setText(const QString &path)
{
    m_path = path;
    setToolTip(path);
    fit();
}

void PathLabel::makeLink()
{
    m_link = true;
    setTextInteractionFlags(Qt::NoTextInteraction);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    kit::setTextStyle(this, TextStyle::Body, ThemeColor::Link);
    fit();
}

void PathLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (m_link && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT activated();
}

void PathLabel::keyPressEvent(QKeyEvent *event)
{
    if (m_link && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        Q_EMIT activated();
        return;
    }
    QLabel::keyPressEvent(event);
}

QSize PathLabel::sizeHint() const
{
    // The text's width rounded up: rounded to the nearest, a path a fraction wider than that would
    // be cut at the width it asked for.
    const QMargins margins = contentsMargins();
    const int text = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_path)));
    return {text + margins.left() + margins.right() + 2 * margin(), QLabel::sizeHint().height()};
}

QSize PathLabel::minimumSizeHint() const
{
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")), QLabel::minimumSizeHint().height()};
}

void PathLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    fit();
}

void PathLabel::fit()
{
    // Until it is laid out the label has no width of its own to fit. A layout sizes it before it
    // shows, and that resize arrives while it is still hidden, so the geometry decides, not
    // visibility.
    const int room = testAttribute(Qt::WA_Resized) || isVisible() ? contentsRect().width() : QWIDGETSIZE_MAX;
    QLabel::setText(fontMetrics().elidedText(m_path, m_mode, room));
}
