#pragma once

#include "issuetext/IssueText.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct sqlite3;

namespace issuetext {
class RankingFacts;
class Tokenizer;
struct PhraseMatches;
}
namespace sqlite {
class Statement;
}

//! The connection to the issue text database: three tables, `docs` (one row per issue: id, org,
//! repo, number, title, update time), `fts` (the FTS5 table over title, body and comments, with the
//! porter stemmer; each row shares its rowid with the issue's `docs` row) and `synced` (per
//! organisation, when its last complete text sync started), in write-ahead-logging mode.
//!
//! Plain and synchronous; not thread-safe. IssueTextIndex owns the one instance and uses it only
//! from its worker thread. Every operation but erase() opens the file first when it is not open
//! (creating its folder, the file, readable by the user only, and the tables); failures throw IssueTextError:
//! Unavailable when the file cannot be opened (the next operation tries again; a file that is no
//! database, or a damaged one, is put aside and begun again instead), ReadFailed or WriteFailed when a statement fails on an open database. A write is one
//! transaction: it is kept whole or not at all.
class IssueTextDatabase final
{
public:
    explicit IssueTextDatabase(QString path);
    ~IssueTextDatabase();
    IssueTextDatabase(const IssueTextDatabase &) = delete;
    IssueTextDatabase &operator=(const IssueTextDatabase &) = delete;

    const QString &path() const { return m_path; }
    bool isOpen() const { return m_db != nullptr; }

    //! How long a write waits for another connection's lock before it fails (milliseconds).
    void setLockWait(int milliseconds);

    //! Opens the file (see above). A file that is not a database, or a damaged one, is moved aside
    //! to damagedPath() and a new, empty index begun in its place (rebuilt() counts those).
    void open();
    //! How many times open() found the file damaged and began it again.
    int rebuilt() const { return m_rebuilt; }
    //! Replaces each issue's row with the given texts (by id), in one transaction. An empty list
    //! opens the database and writes nothing.
    void write(const QList<IssueText> &texts);
    //! Removes the issues' rows; ids without a row are ignored.
    void remove(const QStringList &ids);
    //! The ids of the organisation's issues that have a row.
    QSet<QString> ids(const QString &org);
    //! When the organisation's last complete text sync started; none before the first.
    std::optional<QDateTime> syncedAt(const QString &org);
    void markSynced(const QString &org, const QDateTime &at);

    //! How many rows written since the index's parts were last merged make a merge worth its cost
    //! (every search looks each word up in every part; a merge rewrites the whole index).
    static constexpr qint64 defaultMergeAfter = 1000;
    void setMergeAfter(qint64 rows) { m_mergeAfter = rows; }
    //! Whether at least mergeAfter rows were written on this connection since its last merge.
    bool wantsMerge() const { return m_writtenSinceMerge >= m_mergeAfter; }
    //! Merges about `pages` pages of the index's parts towards one, in one transaction; false
    //! when nothing was left to merge (and so the rows written since count from none again).
    //! Does nothing and gives false when the database is closed (it is not opened for this).
    bool mergeStep(int pages);
    //! The organisation's issues matching every phrase (as issuetext::matchPhrases writes them),
    //! best first by bm25 over every match (a title match above a description match above a
    //! comment match), at most `limit`; each with FTS5's snippet of at most 16 tokens, matches
    //! marked. The same hits, in the same order, as FTS5's MATCH of the phrases joined by spaces
    //! ordered by bm25(fts, 0, 0, 10, 4, 1) then rowid.
    QList<IssueTextHit> search(const QStringList &phrases, const QString &org, int limit);
    //! Closes the connection and deletes the file with its "-wal" and "-shm" companions; a file that
    //! cannot be deleted is logged and left. Never throws.
    void erase();
    void close();

    //! The file and its two companions, in the order erase() deletes them.
    static QStringList filesOf(const QString &path);
    //! Where a damaged file is put aside: "<path>.damaged", the one before replaced.
    static QString damagedPath(const QString &path);

private:
    struct Damaged
    {
        QString detail;
    };
    //! Opens the file as it is; throws Damaged when SQLite calls it no database or a damaged one.
    void openFile();
    void moveAside();

    QString m_path;
    sqlite3 *m_db = nullptr;
    int m_lockWaitMs;
    qint64 m_mergeAfter = defaultMergeAfter;
    qint64 m_writtenSinceMerge = 0;
    int m_rebuilt = 0;
    //! What the ranking reads of every row, kept beside the connection (see RankingFacts).
    std::unique_ptr<issuetext::RankingFacts> m_ranking;
    // What the search keeps per connection: its statements, the tokenizer its excerpts use, and the
    // matches of the phrases of the search before (while the user types, all but the last word
    // stay the same), valid while the facts' generation and the organisation are.
    std::unique_ptr<sqlite::Statement> m_walkRowByRow;
    std::unique_ptr<sqlite::Statement> m_walkFromFirstRow;
    std::unique_ptr<sqlite::Statement> m_fetch;
    std::unique_ptr<issuetext::Tokenizer> m_tokenizer;
    QHash<QString, std::shared_ptr<const issuetext::PhraseMatches>> m_recent;
    QString m_recentOrg;
    quint64 m_recentGeneration = 0;
};
