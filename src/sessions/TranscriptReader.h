#pragma once

#include "sessions/SessionTranscript.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QString>

#include <optional>

namespace json {
class Value;
}

//! Turns a Claude Code transcript (one JSON object a line, appended to as the session goes on) into
//! its SessionTranscript, a piece at a time. Each call to read() gets the file's bytes from
//! offset() on; every complete line is taken in once, and the bytes after the last line break are
//! left for the next call. A plain value: a copy may be advanced on another thread and stored back.
class TranscriptReader
{
public:
    //! The most bytes handed over in one read, and so the longest line that is read: a longer line
    //! could never complete, so it is skipped up to its line break instead of stalling the reader.
    static constexpr qsizetype maxReadBytes = 4000000;

    //! Takes in the complete lines of `bytes`, which start at offset().
    void read(QByteArrayView bytes);
    //! Takes in one decoded line (an object).
    void readLine(const json::Value &line);

    const SessionTranscript &summary() const noexcept { return m_summary; }
    //! Bytes of the file taken in so far: where the next read starts.
    qint64 offset() const noexcept { return m_offset; }
    //! Where the call `id` sits in summary().events, or none (never called, or dropped as one of
    //! the oldest).
    std::optional<qsizetype> toolPosition(const QString &id) const;

private:
    //! `at`: where the line starts in the transcript.
    void takeLine(QByteArrayView line, qint64 at);
    //! The identifier of an event whose line names none: from where its line starts, so that every
    //! reading of the same transcript, however it is cut into reads, names it alike.
    QString lineKey() const;
    void readCostLine(const json::Value &line);
    void readUserLine(const json::Value &line, const std::optional<QDateTime> &at);
    void readAssistantLine(const json::Value &line, const std::optional<QDateTime> &at);
    void addPrompt(const QString &text, const std::optional<QString> &lineId, const std::optional<QDateTime> &at);
    void readToolUse(const json::Value &block, const QString &id, const std::optional<QDateTime> &at);
    void readToolResult(const json::Value &block, const std::optional<QDateTime> &at);
    void noteActivity(const QDateTime &at);
    void dropOldestEvents();

    SessionTranscript m_summary;
    qint64 m_offset = 0;
    qint64 m_lineStart = 0; //!< where the line being read starts
    QMap<QString, double> m_runCosts;
    QHash<QString, qsizetype> m_toolIndex;
    QHash<QString, QString> m_checkCommands;
    std::optional<QDateTime> m_turnStart;
    std::optional<QDateTime> m_turnEnd;
    std::optional<QString> m_questionToolId;
    // The bytes at offset() are the rest of a line too long to read, to be passed over up to its
    // line break.
    bool m_skippingLine = false;
    // Where a line is copied to be parsed, with room behind for the parser; kept from line to line
    // so that it is allocated once.
    QByteArray m_scratch;
};

//! Follows a transcript file on this computer: each follow() reads only the bytes appended since
//! the last one (and keeps a partial last line in memory, so no byte is read twice), hands them to
//! its TranscriptReader, and starts afresh when the file was replaced (another file at the path) or
//! cut shorter than what was read.
class TranscriptFile
{
public:
    explicit TranscriptFile(QString path);

    //! Reads what is new, at most `maxBytes`; whether the summary changed. A missing or unreadable
    //! file changes nothing.
    bool follow(qint64 maxBytes = TranscriptReader::maxReadBytes);

    const QString &path() const noexcept { return m_path; }
    const TranscriptReader &reader() const noexcept { return m_reader; }
    const SessionTranscript &summary() const noexcept { return m_reader.summary(); }
    //! Bytes of the file read so far (the reader's offset plus the partial line held).
    qint64 readTo() const noexcept { return m_readTo; }

private:
    void restart();

    QString m_path;
    TranscriptReader m_reader;
    // The bytes from the reader's offset to m_readTo: the start of a line not yet complete.
    QByteArray m_pending;
    qint64 m_readTo = 0;
    // The file read so far, told apart by its device and inode.
    std::optional<std::pair<quint64, quint64>> m_identity;
};
