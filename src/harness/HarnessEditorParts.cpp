#include "harness/HarnessEditorParts.h"

#include "ui/Kit.h"

#include <QAbstractTextDocumentLayout>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace harnesseditorparts {

QPlainTextEdit *growingField(const QString &placeholder, int lines, QWidget *parent)
{
    auto *field = new QPlainTextEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setTabChangesFocus(true);
    field->setMaximumHeight(field->fontMetrics().lineSpacing() * lines + 12);
    return field;
}

void growWithText(QPlainTextEdit *field, int minLines, int maxLines)
{
    const auto fit = [field, minLines, maxLines] {
        QTextDocument *document = field->document();
        // A line is as tall as the text layout makes one, leading included, which can be more than
        // the font's own spacing when its glyphs come from a fallback font.
        QTextLayout sample(QStringLiteral("Xg"), document->defaultFont());
        sample.beginLayout();
        QTextLine first = sample.createLine();
        first.setLeadingIncluded(true);
        sample.endLayout();
        const qreal line = std::max(first.height(), QFontMetricsF(document->defaultFont()).lineSpacing());
        // A plain text document's height is its count of lines at the field's width. The field
        // scrolls unless its viewport holds the lines, a margin above and below, and a pixel.
        const int lines = std::clamp(int(std::ceil(document->size().height())), minLines, maxLines);
        const qreal text = lines * line + 2 * document->documentMargin() + 1;
        field->setFixedHeight(int(std::ceil(text)) + 2 * field->frameWidth());
    };
    QObject::connect(field->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, field, fit);
    fit();
}

QPlainTextEdit *codeEditor(int minimumHeight, QWidget *parent)
{
    auto *editor = new QPlainTextEdit(parent);
    // The body's size in the application's monospaced face, as code is set elsewhere.
    editor->setFont(theme::font(TextStyle::Monospaced));
    editor->setMinimumHeight(minimumHeight);
    return editor;
}

QGroupBox *section(const QString &title, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    new QVBoxLayout(box);
    return box;
}

// Puts `grid` in the box's column as a child layout: the box then owns the labels the grid made
// for its rows (added as a plain item, they would belong to nobody).
void addGrid(QGroupBox *box, QFormLayout *grid)
{
    qobject_cast<QBoxLayout *>(box->layout())->addLayout(grid);
}

QLabel *caption(const QString &text, QWidget *parent)
{
    return kit::label(text, TextStyle::Caption, ThemeColor::TextSecondary, parent)->wrapping();
}

} // namespace harnesseditorparts
