#include "issuetext/IssueRanking.h"

#include "sqlite/Sqlite.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace issuetext {

namespace {

// FTS5's own bm25 constants, and the weights of id, org, title, body and comments.
constexpr double k1 = 1.2;
constexpr double b = 0.75;
constexpr double weights[] = {0.0, 0.0, 10.0, 4.0, 1.0};

double weightOf(int column)
{
    return column >= 0 && column < int(std::size(weights)) ? weights[column] : 1.0;
}

//! What one query needs of the whole table, worked out at its first row: the organisation asked
//! for, the average row length, each phrase's inverse document frequency.
struct QueryFacts
{
    std::optional<qint32> org;
    QByteArray orgText;
    double averageLength = 1.0;
    std::vector<double> idf;
};

int countRow(const Fts5ExtensionApi *, Fts5Context *, void *count)
{
    ++*static_cast<sqlite3_int64 *>(count);
    return SQLITE_OK;
}

//! Fills `facts` as FTS5's bm25 does at a query's first row.
int prepareQuery(const Fts5ExtensionApi *api, Fts5Context *fts, QueryFacts &facts)
{
    sqlite3_int64 rows = 0;
    sqlite3_int64 tokens = 0;
    int rc = api->xRowCount(fts, &rows);
    if (rc == SQLITE_OK)
        rc = api->xColumnTotalSize(fts, -1, &tokens);
    if (rc != SQLITE_OK)
        return rc;
    facts.averageLength = double(tokens) / double(rows);
    const int phrases = api->xPhraseCount(fts);
    // One phrase weighs every row by the same idf, which then cannot change their order: the count
    // of its rows (a walk through all of them) is not needed.
    facts.idf.assign(std::size_t(phrases), 1.0);
    for (int phrase = 0; phrases > 1 && phrase < phrases; ++phrase) {
        sqlite3_int64 hits = 0;
        rc = api->xQueryPhrase(fts, phrase, &hits, countRow);
        if (rc != SQLITE_OK)
            return rc;
        double idf = std::log((double(rows) - double(hits) + 0.5) / (double(hits) + 0.5));
        facts.idf[std::size_t(phrase)] = idf <= 0.0 ? 1e-6 : idf;
    }
    return SQLITE_OK;
}

void issueRank(const Fts5ExtensionApi *api, Fts5Context *fts, sqlite3_context *context, int count,
               sqlite3_value **values)
{
    const auto *known = static_cast<const RankingFacts *>(api->xUserData(fts));
    auto *query = static_cast<QueryFacts *>(api->xGetAuxdata(fts, 0));
    if (!query) {
        if (count < 1) {
            sqlite3_result_error(context, "issue_rank needs the organisation", -1);
            return;
        }
        auto fresh = std::make_unique<QueryFacts>();
        fresh->orgText = QByteArray(reinterpret_cast<const char *>(sqlite3_value_text(values[0])),
                                    sqlite3_value_bytes(values[0]));
        fresh->org = known->orgId(QString::fromUtf8(fresh->orgText));
        int rc = prepareQuery(api, fts, *fresh);
        if (rc == SQLITE_OK) {
            query = fresh.get();
            rc = api->xSetAuxdata(fts, fresh.release(), [](void *data) { delete static_cast<QueryFacts *>(data); });
        }
        if (rc != SQLITE_OK) {
            sqlite3_result_error_code(context, rc);
            return;
        }
    }

    int length = 0;
    bool ours = false;
    if (const RankingFacts::Row *row = known->row(api->xRowid(fts))) {
        ours = query->org && row->org == *query->org;
        length = row->length;
    } else {
        // Not among the facts: FTS5's own lookups give the same answer, slowly.
        const char *org = nullptr;
        int bytes = 0;
        int rc = api->xColumnText(fts, 1, &org, &bytes);
        if (rc == SQLITE_OK)
            rc = api->xColumnSize(fts, -1, &length);
        if (rc != SQLITE_OK) {
            sqlite3_result_error_code(context, rc);
            return;
        }
        ours = QByteArray::fromRawData(org, bytes) == query->orgText;
    }
    if (!ours) {
        sqlite3_result_double(context, RankingFacts::otherOrganisation);
        return;
    }

    // Each phrase's hits in the row, weighed by their column. Walking each phrase's own hits is
    // cheaper than FTS5's list of every hit in row order, and sums the same.
    double score = 0.0;
    const double norm = k1 * (1.0 - b + b * double(length) / query->averageLength);
    for (std::size_t phrase = 0; phrase < query->idf.size(); ++phrase) {
        Fts5PhraseIter hits;
        int column = 0;
        int offset = 0;
        double frequency = 0.0;
        const int rc = api->xPhraseFirst(fts, int(phrase), &hits, &column, &offset);
        if (rc != SQLITE_OK) {
            sqlite3_result_error_code(context, rc);
            return;
        }
        for (; column >= 0; api->xPhraseNext(fts, &hits, &column, &offset))
            frequency += weightOf(column);
        score += query->idf[phrase] * (frequency * (k1 + 1.0)) / (frequency + norm);
    }
    sqlite3_result_double(context, -score);
}

} // namespace

void RankingFacts::install(sqlite3 *db)
{
    fts5_api *fts5 = nullptr;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &statement, nullptr) != SQLITE_OK)
        sqlite::fail(db);
    sqlite3_bind_pointer(statement, 1, static_cast<void *>(&fts5), "fts5_api_ptr", nullptr);
    sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (!fts5 || fts5->iVersion < 2)
        throw sqlite::Error(QStringLiteral("FTS5 is not available"));
    if (fts5->xCreateFunction(fts5, "issue_rank", this, issueRank, nullptr) != SQLITE_OK)
        sqlite::fail(db);
}

void RankingFacts::refresh(sqlite3 *db)
{
    sqlite::Statement version(db, "PRAGMA data_version");
    const qint64 now = version.next() ? version.integerAt(0) : -1;
    if (m_dataVersion == now)
        return;
    load(db);
    m_dataVersion = now;
}

void RankingFacts::invalidate()
{
    m_rows.clear();
    m_orgIds.clear();
    m_dataVersion.reset();
}

void RankingFacts::load(sqlite3 *db)
{
    m_rows.clear();
    m_orgIds.clear();
    sqlite::Statement rows(db, "SELECT docs.rowid, docs.org, fts_docsize.sz FROM docs "
                               "JOIN fts_docsize ON fts_docsize.id = docs.rowid");
    while (rows.next())
        set(rows.integerAt(0), rows.textAt(1), rows.blobAt(2).value_or(QByteArray()));
}

void RankingFacts::set(qint64 rowid, const QString &org, const QByteArray &docsize)
{
    if (rowid < 0)
        return;
    if (std::size_t(rowid) >= m_rows.size())
        m_rows.resize(std::max(std::size_t(rowid) + 1, m_rows.size() * 2));
    m_rows[std::size_t(rowid)] = Row{internOrg(org), qint32(totalLength(docsize))};
}

void RankingFacts::drop(qint64 rowid)
{
    if (rowid >= 0 && std::size_t(rowid) < m_rows.size())
        m_rows[std::size_t(rowid)] = Row{};
}

const RankingFacts::Row *RankingFacts::row(qint64 rowid) const
{
    if (rowid < 0 || std::size_t(rowid) >= m_rows.size() || m_rows[std::size_t(rowid)].org < 0)
        return nullptr;
    return &m_rows[std::size_t(rowid)];
}

std::optional<qint32> RankingFacts::orgId(const QString &org) const
{
    const auto it = m_orgIds.constFind(org);
    return it == m_orgIds.cend() ? std::nullopt : std::optional<qint32>(*it);
}

qint32 RankingFacts::internOrg(const QString &org)
{
    const auto it = m_orgIds.constFind(org);
    if (it != m_orgIds.cend())
        return *it;
    const auto id = qint32(m_orgIds.size());
    m_orgIds.insert(org, id);
    return id;
}

qint64 RankingFacts::totalLength(const QByteArray &docsize)
{
    // SQLite's varints: seven bits a byte, most significant first, the high bit saying another
    // byte follows; a ninth byte gives all its eight bits.
    qint64 total = 0;
    qsizetype at = 0;
    while (at < docsize.size()) {
        quint64 value = 0;
        int read = 0;
        for (; at < docsize.size(); ++read) {
            const auto byte = quint8(docsize[at++]);
            if (read == 8) {
                value = (value << 8) | byte;
                break;
            }
            value = (value << 7) | (byte & 0x7f);
            if (!(byte & 0x80))
                break;
        }
        total += qint64(value);
    }
    return total;
}

} // namespace issuetext
