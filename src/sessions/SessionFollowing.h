#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>

//! The reading side of following a running session: its folder's small files, its transcript read
//! from where the last read stopped, and the one script a server session is polled with. Plain
//! functions; the store calls them and applies what they give.
namespace sessions {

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

//! The script a server session is polled with: the three files, one line each, the transcript's
//! size (-1 without one) and its bytes past `offset`, at most TranscriptReader::maxReadBytes of them.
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
