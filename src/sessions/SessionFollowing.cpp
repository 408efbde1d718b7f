/*
 * Reads what a running session leaves behind, either straight from disk or through a shell script
 * whose output is parsed here. `remotePollScript` and `readRemotePoll` are two halves of one
 * format: three value lines, a size line, then raw transcript bytes, so a change to one needs the
 * matching change in the other. No state is kept between calls; the caller supplies the offset and
 * the last stamp.
 */
#include "sessions/SessionFollowing.h"

#include "sessions/TranscriptReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace sessions {

namespace {

std::optional<QString> strictUtf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes an error too, instead of holding
    // it back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// `cat` prints nothing for a missing file and for an empty one, so a poll reads both as none,
// while `readSessionFile` gives an empty text for an empty file.
std::optional<QString> noneWhenEmpty(const QByteArray &piece)
{
    const QString text = QString::fromUtf8(piece);
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    if (start == end)
        return std::nullopt;
    return text.mid(start, end - start);
}

} // namespace

std::optional<QString> readSessionFile(const QString &name, const QString &folder)
{
    QFile file(folder + u'/' + name);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The hooks write a word or an address; a file far larger than that is not theirs.
    const QByteArray bytes = file.read(64 * 1024);
    // A failed read can still hand back bytes, or none, so the error state is what tells it from a
    // short or empty file.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    auto text = strictUtf8(bytes);
    if (!text)
        return std::nullopt;
    return text->trimmed();
}

PolledFiles readSessionFiles(const QString &folder)
{
    return {readSessionFile(QStringLiteral("state"), folder), readSessionFile(QStringLiteral("pr"), folder),
            readSessionFile(QStringLiteral("changed"), folder)};
}

std::optional<QString> findTranscriptFile(const QString &home, const QString &idLower)
{
    const QDir root(home + QStringLiteral("/.claude/projects"));
    const QString fileName = idLower + QStringLiteral(".jsonl");
    // Sorting by name makes the choice repeatable when several folders hold the file. A missing
    // root lists nothing and ends in none.
    for (const QString &entry : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        const QString candidate = root.filePath(entry + u'/' + fileName);
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return std::nullopt;
}

// With `offset` 100 the script sends bytes only when the size is above 100, and starts them at
// `tail -c +101` because tail counts from 1. The closing `exit 0` keeps a size test that fails
// from making the whole poll look failed.
QString remotePollScript(const QUuid &id, qint64 offset)
{
    const QString upper = id.toString(QUuid::WithoutBraces).toUpper();
    const QString lower = id.toString(QUuid::WithoutBraces).toLower();
    return QStringLiteral("d=\"$HOME\"/.dovrin/sessions/") + upper + u'\n'
        + QStringLiteral("printf '%s\\n' \"$(cat \"$d/state\" 2>/dev/null)\" \"$(cat \"$d/pr\" 2>/dev/null)\" "
                         "\"$(cat \"$d/changed\" 2>/dev/null)\"\n")
        + QStringLiteral("f=$(ls \"$HOME\"/.claude/projects/*/") + lower
        + QStringLiteral(".jsonl 2>/dev/null | head -n 1)\n")
        + QStringLiteral("if [ -n \"$f\" ]; then s=$(wc -c < \"$f\" | tr -d ' '); echo \"$s\"; [ \"$s\" -gt ")
        + QString::number(offset) + QStringLiteral(" ] && tail -c +") + QString::number(offset + 1)
        + QStringLiteral(" \"$f\" | head -c ") + QString::number(TranscriptReader::maxReadBytes)
        + QStringLiteral("; else echo -1; fi; exit 0");
}

RemoteReading readRemotePoll(const QByteArray &output)
{
    RemoteReading reading;
    qsizetype at = -1;
    int found = 0;
    while (found < 4) {
        at = output.indexOf('\n', at + 1);
        if (at < 0)
            break;
        ++found;
    }
    // When the output ends in "-1" and its line feed, the fourth line feed is the last byte, so
    // the transcript stays none.
    if (found == 4 && at + 1 < output.size())
        reading.transcript = output.mid(at + 1);

    // Cutting first keeps a large transcript from being split line by line just to get three
    // values.
    const QList<QByteArray> pieces = output.left(4096).split('\n');
    if (pieces.size() > 0)
        reading.files.state = noneWhenEmpty(pieces[0]);
    if (pieces.size() > 1)
        reading.files.pr = noneWhenEmpty(pieces[1]);
    if (pieces.size() > 2)
        reading.files.changed = noneWhenEmpty(pieces[2]);
    return reading;
}

bool stampCountsAsChange(const std::optional<QString> &last, const QString &stamp)
{
    // Stamps are compared for difference, not order: after "5", both "6" and "4" count, a second
    // "5" does not.
    return !stamp.isEmpty() && last && *last != stamp;
}

} // namespace sessions
