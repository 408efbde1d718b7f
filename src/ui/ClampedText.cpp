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

int RewrappingLabel::heightOfLines(const QStringList &lines, int width) const
{
    const QMargins margins = contentsMargins();
    const int inner = width - margins.left() - margins.right();
    // The height the lines take as the label draws them: a font whose leading is negative draws
    // each line taller than its line spacing, and lines × spacing would cut the last one.
    const QRect drawn = fontMetrics().boundingRect(QRect(0, 0, std::max(inner, 1), std::numeric_limits<int>::max() / 2),
                                                   int(alignment()), lines.join(u'\n'));
    return std::max(drawn.height(), fontMetrics().lineSpacing()) + 2 + margins.top() + margins.bottom();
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

void ClampedText::setMaxLines(int maxLines)
{
    maxLines = std::max(maxLines, 1);
    if (maxLines == m_maxLines)
        return;
    m_maxLines = maxLines;
    rewrap();
    updateGeometry();
}

void ClampedText::setIndentation(textlines::Indentation indentation)
{
    if (indentation == m_indentation)
        return;
    m_indentation = indentation;
    rewrap();
    updateGeometry();
}

int ClampedText::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const int inner = width - margins.left() - margins.right();
    return heightOfLines(textlines::wrapped(m_text, font(), inner, m_maxLines, m_indentation), width);
}

void ClampedText::rewrap()
{
    const int width = wrapWidth();
    const QStringList lines = textlines::wrapped(m_text, font(), width, m_maxLines, m_indentation);
    const QString shown = lines.join(u'\n');
    if (shown != text())
        setText(shown);
    // Cut only when the lines kept are not all there would be.
    m_cut = lines.size() == m_maxLines && textlines::wrapped(m_text, font(), width, m_maxLines + 1, m_indentation).size() > m_maxLines;
    setToolTip(m_cut ? m_text : QString());
}

ClampedLink::ClampedLink(QString text, QUrl url, QString help, QColor color, int maxLines, QWidget *parent)
    : RewrappingLabel(parent)
    , m_text(std::move(text))
    , m_url(std::move(url))
    , m_help(std::move(help))
    , m_color(color)
    , m_maxLines(std::max(maxLines, 1))
{
    setTextFormat(Qt::RichText);
    setOpenExternalLinks(false);
    rewrap();
}

int ClampedLink::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const int inner = width - margins.left() - margins.right();
    return heightOfLines(textlines::wrapped(m_text, font(), inner, m_maxLines), width);
}

void ClampedLink::rewrap()
{
    const int width = wrapWidth();
    m_lines = textlines::wrapped(m_text, font(), width, m_maxLines);
    m_cut = m_lines.size() == m_maxLines && textlines::wrapped(m_text, font(), width, m_maxLines + 1).size() > m_maxLines;
    QStringList escaped;
    for (const QString &line : std::as_const(m_lines))
        escaped.append(line.toHtmlEscaped());
    // Its own lines, broken where they were measured: the label itself never wraps them again.
    const QString shown = QStringLiteral("<a href=\"%1\" style=\"text-decoration:none; color:%2\">%3</a>")
                              .arg(m_url.toString().toHtmlEscaped(), m_color.name(), escaped.join(QStringLiteral("<br>")));
    if (shown != text())
        setText(shown);
    // Rich text, so that a long text wraps inside the tooltip instead of running off the screen.
    setToolTip(m_cut ? QStringLiteral("<p>%1</p><p>%2</p>").arg(m_text.toHtmlEscaped(), m_help.toHtmlEscaped()) : m_help);
}
