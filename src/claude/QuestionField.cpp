#include "claude/QuestionField.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

QuestionField::QuestionField(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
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

void QuestionField::fitHeight()
{
    // The plain-text layout measures its height in lines, wrapped lines included.
    const double laidOut = document()->documentLayout()->documentSize().height();
    const int lines = std::clamp(int(std::ceil(laidOut)), std::min(m_minimumLines, m_maximumLines), m_maximumLines);
    if (lines == m_lines)
        return;
    m_lines = lines;
    const int margins = int(std::ceil(2 * document()->documentMargin())) + 2 * frameWidth()
                        + contentsMargins().top() + contentsMargins().bottom();
    setFixedHeight(lines * fontMetrics().lineSpacing() + margins);
}
