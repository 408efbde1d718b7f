#include "claude/QuestionField.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

QuestionField::QuestionField(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Lines wrap at the field's width: there is never anything to scroll to sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &QuestionField::fitHeight);
    fitHeight();
}

void QuestionField::keyPressEvent(QKeyEvent *event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && !(event->modifiers() & Qt::ShiftModifier)) {
        event->accept();
        Q_EMIT returnPressed();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void QuestionField::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    fitHeight();
}

void QuestionField::setMaximumLines(int lines)
{
    m_maximumLines = std::max(1, lines);
    m_lines = 0;
    fitHeight();
}

void QuestionField::setMinimumLines(int lines)
{
    m_minimumLines = std::max(1, lines);
    m_lines = 0;
    fitHeight();
}

void QuestionField::showEvent(QShowEvent *event)
{
    QPlainTextEdit::showEvent(event);
    fitHeight();
}

int QuestionField::laidOutLines(int limit) const
{
    // The plain-text layout lays out a block only when it is drawn, and counts one line for a
    // block not laid out yet: a long paragraph set before the field is shown would measure one
    // line. Each block is laid out at the field's width here and its wrapped lines counted.
    auto *layout = qobject_cast<QPlainTextDocumentLayout *>(document()->documentLayout());
    if (!layout)
        return int(std::ceil(document()->documentLayout()->documentSize().height()));
    // Counting stops at `limit`, so a long paste is not laid out whole.
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid() && lines < limit; block = block.next()) {
        layout->ensureBlockLayout(block);
        lines += std::max(1, block.layout()->lineCount());
    }
    return lines;
}

void QuestionField::fitHeight()
{
    const int laidOut = laidOutLines(m_maximumLines + 1);
    // A scroll bar only once the text is taller than the field can grow: shown while the field
    // still grows, it narrowed the text and stayed over lines that all fit.
    setVerticalScrollBarPolicy(laidOut > m_maximumLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    const int lines = std::clamp(laidOut, std::min(m_minimumLines, m_maximumLines), m_maximumLines);
    if (lines == m_lines)
        return;
    m_lines = lines;
    const int margins = int(std::ceil(2 * document()->documentMargin())) + 2 * frameWidth()
                        + contentsMargins().top() + contentsMargins().bottom();
    setFixedHeight(lines * fontMetrics().lineSpacing() + margins);
}
