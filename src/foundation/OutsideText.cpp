#include "foundation/OutsideText.h"

namespace outsidetext {

namespace {

constexpr char16_t escape = 0x1b;
constexpr char16_t bell = 0x07;

bool isControl(char16_t u)
{
    return u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0);
}

// Where a control string (OSC, DCS, SOS, PM, APC) that starts at `from` ends: after BEL, ESC \ or
// the one-character string terminator; the end of the text when it never ends.
qsizetype afterString(QStringView text, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u == bell || u == 0x9c)
            return i + 1;
        if (u == escape)
            return i + 1 < text.size() && text[i + 1] == u'\\' ? i + 2 : i + 1;
    }
    return text.size();
}

// Where a control sequence whose parameters start at `from` ends: after its final byte (0x40 to
// 0x7e); a character outside the sequence's ranges ends it there.
qsizetype afterSequence(QStringView text, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u >= 0x40 && u <= 0x7e)
            return i + 1;
        if (u < 0x20 || u > 0x3f)
            return i;
    }
    return text.size();
}

bool turnsDirection(char16_t u)
{
    return (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069);
}

} // namespace

QString withoutControls(QStringView text, Directions directions)
{
    QString clean;
    clean.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const char16_t u = text[i].unicode();
        if (directions == Directions::Drop && turnsDirection(u)) {
            ++i;
            continue;
        }
        if (u == u'\t' || u == u'\n' || !isControl(u)) {
            clean.append(text[i]);
            ++i;
            continue;
        }
        if (u == escape && i + 1 < text.size()) {
            const char16_t next = text[i + 1].unicode();
            if (next == u'[')
                i = afterSequence(text, i + 2);
            else if (next == u']' || next == u'P' || next == u'X' || next == u'^' || next == u'_')
                i = afterString(text, i + 2);
            else if (next >= 0x20 && next <= 0x2f) {
                // ESC, intermediates, a final character ("ESC ( B").
                qsizetype j = i + 1;
                while (j < text.size() && text[j].unicode() >= 0x20 && text[j].unicode() <= 0x2f)
                    ++j;
                i = j < text.size() && text[j].unicode() >= 0x30 && text[j].unicode() <= 0x7e ? j + 1 : j;
            } else if (next >= 0x30 && next <= 0x7e)
                i += 2;
            else
                ++i;
            continue;
        }
        if (u == 0x9b) {
            i = afterSequence(text, i + 1);
            continue;
        }
        if (u == 0x9d || u == 0x90 || u == 0x98 || u == 0x9e || u == 0x9f) {
            i = afterString(text, i + 1);
            continue;
        }
        ++i;
    }
    return clean;
}

} // namespace outsidetext
