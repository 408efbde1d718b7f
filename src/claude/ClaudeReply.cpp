/*
 * Picks out the parts of a reply that may be JSON, without parsing them; decodeReply tries them in
 * turn.
 */
#include "claude/ClaudeReply.h"

namespace claude {

QStringList replyCandidates(const QString &reply)
{
    QStringList candidates;
    const QString opening = QStringLiteral("```json");
    const QString fence = QStringLiteral("```");
    if (const qsizetype open = reply.lastIndexOf(opening); open >= 0) {
        const qsizetype start = open + opening.size();
        // A fence that is never closed adds no candidate; the later ones still get their turn.
        if (const qsizetype close = reply.indexOf(fence, start); close >= 0)
            candidates.append(reply.mid(start, close - start));
    }
    candidates.append(reply);
    if (!reply.isEmpty()) {
        qsizetype first = -1;
        for (qsizetype i = 0; i < reply.size() && first < 0; ++i)
            if (reply[i] == u'{' || reply[i] == u'[')
                first = i;
        qsizetype last = -1;
        for (qsizetype i = reply.size() - 1; i >= 0 && last < 0; --i)
            if (reply[i] == u'}' || reply[i] == u']')
                last = i;
        // For "Use [1, 2] here." the span runs from index 4 to 9, six characters: "[1, 2]". A
        // closing bracket before the opening one gives nothing.
        if (first >= 0 && last >= 0 && first < last)
            candidates.append(reply.mid(first, last - first + 1));
    }
    return candidates;
}

} // namespace claude
