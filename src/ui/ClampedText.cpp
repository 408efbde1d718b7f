#include "ui/ClampedText.h"

#include "ui/TextLines.h"

#include <QEvent>
#include <QResizeEvent>

#include <limits>

RewrappingLabel::RewrappingLabel(QWidget *parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The width comes from the layout; the height follows from it.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize RewrappingLabel::sizeHint() const
{
    return {0, heightForWidth(width())};
}

QSize RewrappingLabel::minimumSizeHint() const
{
    return sizeHint();
}

void RewrappingLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    rewrap();
    if (event->size().width() != event->oldSize().width())
        updateGeometry();
}

void RewrappingLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        rewrap();
}

int RewrappingLabel::wrapWidth() const
{
    // Until a layout gives it a width the label has none of its own to wrap at (a new label's
    // default size is not one): it breaks only at the text's own line feeds until then. The
    // resize a layout makes arrives even while the label is hidden, so the geometry decides.
    return testAttribute(Qt::WA_Resized) || isVisible() ? contentsRect().width() : QWIDGETSIZE_MAX;
}

ClampedText::ClampedText(QString text, int maxLines, QWidget *parent)
    : RewrappingLabel(parent)
    , m_text(std::move(text))
    , m_maxLines(std::max(maxLines, 1))
{
    setTextFormat(Qt::PlainText);
    setText(m_text);
}

void ClampedText::setFullText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    rewrap();
    updateGeometry();
}

int ClampedText::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const int inner = width - margins.left() - margins.right();
    // The height the lines take as the label draws them: a font whose leading is negative draws
    // each line taller than its line spacing, and lines × spacing would cut the last one.
    const QString lines = textlines::wrapped(m_text, font(), inner, m_maxLines).join(u'\n');
    const QRect drawn = fontMetrics().boundingRect(QRect(0, 0, std::max(inner, 1), std::numeric_limits<int>::max() / 2),
                                                   int(alignment()), lines);
    return std::max(drawn.height(), fontMetrics().lineSpacing()) + 2 + margins.top() + margins.bottom();
}

void ClampedText::rewrap()
{
    const int width = wrapWidth();
    const QStringList lines = textlines::wrapped(m_text, font(), width, m_maxLines);
    const QString shown = lines.join(u'\n');
    if (shown != text())
        setText(shown);
    // Cut only when the lines kept are not all there would be.
    m_cut = lines.size() == m_maxLines && textlines::wrapped(m_text, font(), width, m_maxLines + 1).size() > m_maxLines;
    setToolTip(m_cut ? m_text : QString());
}
