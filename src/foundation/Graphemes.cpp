#include "foundation/Graphemes.h"

#include <QTextBoundaryFinder>

namespace graphemes {

QString prefix(const QString &text, qsizetype count)
{
    // A character is at least one code unit, so a text this short has no more than `count`.
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype seen = 0; seen < count; ++seen) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        end = next;
    }
    return text.left(end);
}

} // namespace graphemes
