#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>

//! The reading side of following a running session: its folder's small files, its transcript read
//! from where the last read stopped, and the one script a server session is polled with. Plain
//! functions; the store calls them and applies what they give.
namespace sessions {

//! The most bytes of a transcript one read takes.
inline constexpr qint64 transcriptReadLimit = 4000000;

//! The three files a session's hooks keep, as read in one pass; none for a missing one.
struct PolledFiles
{
    std::optional<QString> state;
    std::optional<QString> pr;
    std::optional<QString> changed;
    friend bool operator==(const PolledFiles &, const PolledFiles &) = default;
};

//! One file of a local session folder, trimmed at both ends; none when it is missing, unreadable
//! or not UTF-8.
std::optional<QString> readSessionFile(const QString &name, const QString &folder);

//! `state`, `pr` and `changed` of a local session folder.
PolledFiles readSessionFiles(const QString &folder);

//! The transcript of the session whose id (lower case) is `idLower`: the first project folder
//! under "<home>/.claude/projects" that holds "<id>.jsonl"; none when none does.
std::optional<QString> findTranscriptFile(const QString &home, const QString &idLower);

//! Up to `transcriptReadLimit` bytes of `path` from `offset` on; none when the file cannot be
//! opened or nothing lies past the offset.
std::optional<QByteArray> readTranscriptBytes(const QString &path, qint64 offset);

//! What to hand a transcript reader of a read of `bytes`, given whether the reader is in the
//! middle of skipping an over-long line. A full read that holds no line feed is a line longer than
//! one read takes: it would never be consumed, so following would stop for good. Such a line is
//! skipped up to its line feed, and what follows is read as usual.
struct LongLineSkip
{
    //! Bytes to drop before the reader sees anything (they count as consumed).
    qint64 skipped = 0;
    //! Still skipping after this read.
    bool skipping = false;
};
LongLineSkip skipOverLongLine(const QByteArray &bytes, bool skipping);

//! The script a server session is polled with: the three files, one line each, the transcript's
//! size (-1 without one) and its bytes past `offset`, at most `transcriptReadLimit` of them.
QString remotePollScript(const QUuid &id, qint64 offset);

//! A server poll's output read back.
struct RemoteReading
{
    PolledFiles files;
    //! The transcript bytes after the fourth line feed; none when there are none.
    std::optional<QByteArray> transcript;
};
RemoteReading readRemotePoll(const QByteArray &output);

//! A change stamp: whether `stamp` counts one change after `last` (the stamp seen before, if
//! any). The first stamp is only remembered; an empty one is no stamp.
bool stampCountsAsChange(const std::optional<QString> &last, const QString &stamp);

} // namespace sessions
