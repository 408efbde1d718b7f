#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

struct sqlite3;

namespace issuetext {

//! The ranking function of the issue search, "issue_rank(fts, org)": FTS5's bm25 with the weights
//! 0, 0, 10, 4 and 1 for id, org, title, body and comments, the same number for every row, computed
//! from facts held in memory instead of read from the file for every match. bm25 needs each
//! matching row's length in tokens, which FTS5 looks up in its own table row by row; that lookup,
//! and the one of the row's organisation, cost ten times what the ranking itself does when a word
//! matches most issues. Rows of another organisation rank after every row of `org`.
//!
//! The facts (each row's organisation and length, by rowid) are loaded with the connection and
//! kept up to date by the writes of the one connection that owns them; a change by another
//! connection is noticed (PRAGMA data_version) and the facts are read again. A row missing from
//! them is still ranked correctly, through FTS5's own lookups. Not thread-safe: used on the
//! connection's thread only.
class RankingFacts final
{
public:
    //! What issue_rank gives a row of another organisation: after every real score (which is
    //! negative, best lowest).
    static constexpr double otherOrganisation = 1e300;

    //! Registers issue_rank on the connection, bound to these facts. Throws sqlite::Error.
    void install(sqlite3 *db);
    //! Reads the facts again when another connection has written since they were read (or when
    //! they never were, or were dropped). Throws sqlite::Error.
    void refresh(sqlite3 *db);
    //! Forgets everything; the next refresh() reads the file again.
    void invalidate();

    //! A row written by the owning connection (after its transaction committed). `docsize` is the
    //! row's entry in FTS5's size table: one varint per column.
    void set(qint64 rowid, const QString &org, const QByteArray &docsize);
    void drop(qint64 rowid);

    struct Row
    {
        qint32 org = -1;
        qint32 length = 0;
    };
    //! The facts of a row, or null when unknown.
    const Row *row(qint64 rowid) const;
    //! The number that stands for `org` in the facts; none when no row of it is known.
    std::optional<qint32> orgId(const QString &org) const;

    //! The sum of the varints of an FTS5 size entry: the row's length in tokens.
    static qint64 totalLength(const QByteArray &docsize);

private:
    qint32 internOrg(const QString &org);
    void load(sqlite3 *db);

    std::vector<Row> m_rows;
    QHash<QString, qint32> m_orgIds;
    std::optional<qint64> m_dataVersion;
};

} // namespace issuetext
