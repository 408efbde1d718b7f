#include "ui/TextLines.h"

#include "ui/KeptText.h"

#include <QFontMetrics>
#include <QTextLayout>

namespace textlines {

namespace {

QString trimmedEnd(const QString &line)
{
    qsizetype end = line.size();
    while (end > 0 && line.at(end - 1).isSpace())
        --end;
    return line.left(end);
}

} // namespace

QStringList wrapped(const QString &text, const QFont &font, int width, int maxLines, Indentation indentation)
{
    const auto trimmed = [indentation](const QString &line) {
        return indentation == Indentation::Kept ? trimmedEnd(line) : line.trimmed();
    };
    if (width <= 0 || maxLines < 1 || text.isEmpty())
        return {text};
    // Most texts fit on their first line: measuring them is far cheaper than laying them out. The
    // comparison is strict, so a text that fits only by rounding is laid out. The measure is kept:
    // a list lays its rows out again at each new width and after each change of its rows.
    if (!text.contains(u'\n') && keptext::exactAdvance(font, text) < width)
        return {trimmed(text)};
    // The layout breaks at a line separator, never at a line feed.
    QString laid = text;
    laid.replace(u'\n', QChar::LineSeparator);
    const QFontMetrics metrics(font);
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() + 1 == maxLines) {
            // The last line shown takes the rest of its paragraph, cut with "…" when it does not
            // fit or when more paragraphs follow.
            const QString rest = laid.mid(line.textStart());
            const qsizetype end = rest.indexOf(QChar::LineSeparator);
            const QString paragraph = trimmed(rest.left(end));
            const bool more = end >= 0 && !rest.mid(end).trimmed().isEmpty();
            lines.append(metrics.elidedText(more ? paragraph + QChar(0x2026) : paragraph, Qt::ElideRight, width));
            break;
        }
        lines.append(trimmed(laid.mid(line.textStart(), line.textLength())));
    }
    layout.endLayout();
    if (lines.isEmpty())
        lines.append(QString());
    return lines;
}

} // namespace textlines
