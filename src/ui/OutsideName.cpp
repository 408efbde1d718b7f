#include "ui/OutsideName.h"

#include "foundation/OutsideText.h"

#include <QList>
#include <QStringView>

#include <algorithm>

namespace outside {

namespace {

// Whether `c` can make text run right to left, or change how the text around it is ordered.
bool turnsDirection(char32_t c)
{
    switch (QChar::direction(c)) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirPDF:
    case QChar::DirLRI:
    case QChar::DirRLI:
    case QChar::DirFSI:
    case QChar::DirPDI:
        return true;
    default:
        return false;
    }
}

} // namespace

QString name(const QString &name, qsizetype maxLength)
{
    // Controls and escape sequences go as they go on the way to a terminal: a window title or a
    // line carrying them hands them to whatever prints it. Line breaks among them stay, to become
    // spaces below.
    QString breaksKept = name;
    for (QChar &c : breaksKept)
        if (c != u'\n' && c.direction() == QChar::DirB)
            c = u'\n';
    const QString clean = outsidetext::withoutControls(breaksKept, outsidetext::Directions::Keep);
    QString shown;
    shown.reserve(std::min(clean.size(), maxLength) + 3);
    bool turns = false;
    qsizetype kept = 0;
    for (const char32_t c : QStringView(clean).toUcs4()) {
        const QChar::Direction direction = QChar::direction(c);
        turns = turns || turnsDirection(c);
        // Isolate marks could end ours early; line breaks have no place in a one-line name.
        if (direction == QChar::DirLRI || direction == QChar::DirRLI || direction == QChar::DirFSI
            || direction == QChar::DirPDI)
            continue;
        if (kept == maxLength) {
            shown.append(u'…');
            break;
        }
        const bool lineBreak = direction == QChar::DirB || c == u'\n' || c == u'\r';
        if (lineBreak)
            shown.append(u' ');
        else
            shown.append(QStringView(QChar::fromUcs4(c)));
        ++kept;
    }
    if (!turns)
        return shown;
    return QChar(firstStrongIsolate) + shown + QChar(popDirectionalIsolate);
}

} // namespace outside
