#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include "issuetext/IssueSnippet.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
struct fts5_api;

struct sqlite3_stmt;

namespace sqlite {
class Statement;
}

namespace issuetext {

//! What the issue search ranks by, held in memory beside the connection: each row's organisation
//! and length in tokens, by rowid. bm25 needs each matching row's length, which FTS5 looks up in
//! its own table row by row; that lookup, and the one of the row's organisation, cost ten times
//! what the ranking itself does when a word matches most issues.
//!
//! The facts are loaded with the connection and kept up to date by the writes of the one
//! connection that owns them; a change by another connection is noticed (PRAGMA data_version) and
//! the facts are read again. Read in the same transaction as the search, they hold every row that
//! has a docs row, so a row missing from them is no hit. Not thread-safe: used on the connection's
//! thread only.
class RankingFacts final
{
public:
    RankingFacts();
    ~RankingFacts();
    RankingFacts(const RankingFacts &) = delete;
    RankingFacts &operator=(const RankingFacts &) = delete;

    //! Registers issue_matches and issue_walk (see walk()) on the connection. Throws sqlite::Error.
    void install(sqlite3 *db);
    //! The connection's FTS5, once installed.
    fts5_api *fts5() const { return m_fts5; }
    //! One more than the highest rowid the facts may hold.
    std::size_t size() const { return m_rows.size(); }
    //! Reads the facts again when another connection has written since they were read (or when
    //! they never were, or were dropped). Throws sqlite::Error.
    void refresh(sqlite3 *db);
    //! Forgets everything; the next refresh() reads the file again.
    void invalidate();
    //! Changes whenever the facts do (a load, a write, a drop): what was worked out from the rows
    //! under an older generation may be stale.
    quint64 generation() const { return m_generation; }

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
    //! Each column's length in tokens from an FTS5 size entry (one varint per column).
    static std::array<int, columnCount> columnLengths(QByteArrayView docsize);

private:
    qint32 internOrg(const QString &org);
    void load(sqlite3 *db);

    std::vector<Row> m_rows;
    QHash<QString, qint32> m_orgIds;
    std::optional<qint64> m_dataVersion;
    std::unique_ptr<sqlite::Statement> m_version;
    fts5_api *m_fts5 = nullptr;
    quint64 m_generation = 0;
    mutable void *m_walking = nullptr;

public:
    //! What issue_matches or issue_walk fills while walk() runs.
    void *walking() const { return m_walking; }
    void setWalking(void *walk) const { m_walking = walk; }
};

//! One phrase's matches, collected by walking the phrase alone through FTS5 (see walk()).
struct PhraseMatches
{
    //! Rows of every organisation that match the phrase: what its weight in bm25 comes from.
    qint64 rows = 0;
    //! The table's row count and total length in tokens, as bm25 reads them.
    qint64 tableRows = 0;
    qint64 tableTokens = 0;

    struct Match
    {
        qint64 rowid = 0;
        //! The first hit, and where the rest of the row's position list lies in `positions`.
        qint32 column = 0;
        qint32 offset = 0;
        qint32 from = 0;
        qint32 size = 0;
    };
    //! The rows of the organisation asked for, by rowid.
    std::vector<Match> matches;
    //! The position lists after each match's first hit, in FTS5's own encoding.
    std::vector<unsigned char> positions;
    //! False when only the rows that may be among the best were kept (see walk()).
    bool complete = true;

    //! Appends each of a match's hits, as the hits of phrase number `phrase`.
    void appendHits(const Match &match, int phrase, std::vector<Instance> &hits) const;
};

//! The two ways walk() may go through a phrase's rows, each a statement to prepare on the connection
//! the facts are installed on. Row by row, the statement calls issue_matches for each row.
//! From the first row, issue_walk walks every row at once through a cursor of the phrase's own,
//! without a step of SQLite's machine and a function call per row; but FTS5 then sets the phrase's
//! rows up twice, which costs more than it saves when that is most of the work.
enum class WalkMethod { RowByRow, FromFirstRow };
constexpr const char *walkStatement(WalkMethod method)
{
    return method == WalkMethod::RowByRow ? "SELECT count(*) FROM fts WHERE fts MATCH ?1 AND issue_matches(fts)"
                                          : "SELECT issue_walk(fts) FROM fts WHERE fts MATCH ?1 LIMIT 1";
}
//! The method that costs less for `phrase` (one phrase of a match expression, as UTF-8). Both give
//! the same matches.
WalkMethod cheaperWalk(QByteArrayView phrase);

//! Walks every row matching `phrase` (one phrase of a match expression, as UTF-8) with `walking`
//! (either walkStatement) and collects its matches in the organisation `org` that are also among
//! the matches `within` (those of the phrases before it; every row when null). Walking each phrase
//! alone costs about what FTS5 spends on the whole expression (most of its work is setting up
//! each phrase's rows), and gives the count of the phrase's rows that bm25 weighs it by, which
//! FTS5 would walk each phrase once more to find. When the phrase is the search's only one,
//! `keepBest` > 0 keeps only the rows that may be among that many best (the others are counted).
//! Throws sqlite::Error.
PhraseMatches walk(sqlite3_stmt *walking, const RankingFacts &facts, const QByteArray &phrase, qint32 org,
                   const PhraseMatches *within, int keepBest = 0);

//! The organisation's rows matching every phrase, best first by FTS5's bm25 with the weights
//! 0, 0, 10, 4 and 1 for id, org, title, body and comments (ties by rowid), at most `limit`; each
//! with its hits in the order FTS5 lists a row's instances. `walks` holds the phrases' walks in
//! the order they were walked, each within the one before; `walkOf` gives, for each phrase of the
//! expression in order, its walk (the expression's order is the order bm25 sums in and the phrase
//! number of the hits).
struct RankedRow
{
    qint64 rowid = 0;
    double score = 0;
    std::vector<Instance> hits;
};
std::vector<RankedRow> best(const std::vector<const PhraseMatches *> &walks, const std::vector<std::size_t> &walkOf,
                            const RankingFacts &facts, int limit);

} // namespace issuetext
