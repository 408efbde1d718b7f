#include "issuetext/IssueRanking.h"

#include "sqlite/Sqlite.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <tuple>

namespace issuetext {

namespace {

// FTS5's own bm25 constants, and the weights of id, org, title, body and comments.
constexpr double k1 = 1.2;
constexpr double b = 0.75;
constexpr double weights[] = {0.0, 0.0, 10.0, 4.0, 1.0};

double columnWeight(int column)
{
    return column >= 0 && column < int(std::size(weights)) ? weights[column] : 1.0;
}

//! The highest weight of `column` and the columns after it.
double heaviestFrom(int column)
{
    static constexpr auto heaviest = [] {
        std::array<double, std::size(weights)> out{};
        double most = 0.0;
        for (std::size_t c = std::size(weights); c-- > 0;)
            out[c] = most = std::max(most, weights[c]);
        return out;
    }();
    return column >= 0 && column < int(std::size(weights)) ? heaviest[std::size_t(column)] : columnWeight(column);
}

//! Reads one of SQLite's varints (seven bits a byte, most significant first, the high bit saying
//! another byte follows; a ninth byte gives all its eight bits), never past `end`.
quint64 readLongVarint(const unsigned char *&at, const unsigned char *end)
{
    quint64 value = 0;
    for (int read = 0; at < end; ++read) {
        const unsigned char byte = *at++;
        if (read == 8)
            return (value << 8) | byte;
        value = (value << 7) | (byte & 0x7f);
        if (!(byte & 0x80))
            break;
    }
    return value;
}

inline quint64 readVarint(const unsigned char *&at, const unsigned char *end)
{
    if (at < end && *at < 0x80)
        return *at++;
    return readLongVarint(at, end);
}

void writeVarint(std::vector<unsigned char> &out, quint64 value)
{
    unsigned char bytes[10];
    int count = 0;
    do {
        bytes[count++] = (value & 0x7f) | 0x80;
        value >>= 7;
    } while (value && count < 9);
    bytes[0] &= 0x7f;
    for (int i = count - 1; i >= 0; --i)
        out.push_back(bytes[i]);
}

//! Calls `hit(column, offset)` for each hit of an FTS5 position list after the one at `column`,
//! `offset`: a value of 1 introduces a column (its number, then its first offset + 2); any other
//! is the distance from the hit before, + 2.
template<typename Hit>
void eachHit(const unsigned char *at, const unsigned char *end, int column, int offset, Hit hit)
{
    while (at < end) {
        quint64 value = readVarint(at, end);
        if (value == 1) {
            column = int(readVarint(at, end));
            offset = 0;
            value = readVarint(at, end);
        }
        offset += int(value) - 2;
        hit(column, offset);
    }
}

//! The weighted count of the hits of an FTS5 position list after one in `column`. Only the count
//! is read: a lone byte 1 introduces a column (its number follows), every other varint is a hit.
double weightedHits(const unsigned char *at, const unsigned char *end, int column)
{
    double weight = columnWeight(column);
    double frequency = 0;
    while (at < end) {
        if (*at == 1) {
            ++at;
            weight = columnWeight(int(readVarint(at, end)));
            continue;
        }
        while (at < end && (*at++ & 0x80)) {
        }
        frequency += weight;
    }
    return frequency;
}

//! One phrase's walk: what collectRow() fills for each of its rows.
struct Walk
{
    const RankingFacts *facts = nullptr;
    qint32 org = 0;
    PhraseMatches *out = nullptr;
    //! By rowid, whether the row matched the phrases before; empty when there are none.
    std::vector<char> within;
    bool started = false;
    //! Whether the position lists are read straight from FTS5's iterator (checked against FTS5's
    //! own reading at the first row with more than one hit) rather than hit by hit through its API.
    bool direct = true;
    bool checked = false;
    //! When more than 0: the phrase is the search's only one, and only rows that may be among this
    //! many best are kept. `best` holds the best bm25 terms so far (a min-heap).
    std::size_t keepBest = 0;
    double averageLength = 1.0;
    std::vector<double> best;
};

//! bm25's term for one phrase without its weight, as FTS5 works it out.
inline double bm25Term(double frequency, double length, double averageLength)
{
    return (frequency * (k1 + 1.0)) / (frequency + k1 * (1 - b + b * length / averageLength));
}

//! Whether a row whose only phrase's term is at most `term` is below the best already kept.
bool belowTheBest(const Walk &walk, double term)
{
    // The phrase's weight, the same for every row, rounds two terms this close to the same score
    // at most; the order among such rows is then the rowid's, so they are kept.
    return walk.best.size() == walk.keepBest && term < walk.best.front() * (1.0 - 1e-9);
}

//! Whether a row whose only phrase's term is `term` may be among the best; keeps the heap.
bool mayBeBest(Walk &walk, double term)
{
    std::vector<double> &best = walk.best;
    const auto lower = std::greater<>();
    if (best.size() < walk.keepBest) {
        best.push_back(term);
        std::push_heap(best.begin(), best.end(), lower);
        return true;
    }
    if (belowTheBest(walk, term))
        return false;
    if (term > best.front()) {
        std::pop_heap(best.begin(), best.end(), lower);
        best.back() = term;
        std::push_heap(best.begin(), best.end(), lower);
    }
    return true;
}

//! Whether reading the position list behind `hits` gives what FTS5's own iteration does.
bool readsAsFts5Does(const Fts5ExtensionApi *api, Fts5Context *fts, const Fts5PhraseIter &hits, int column, int offset)
{
    std::vector<std::pair<int, int>> direct;
    eachHit(hits.a, hits.b, column, offset, [&](int c, int o) { direct.emplace_back(c, o); });
    Fts5PhraseIter again;
    int c = 0;
    int o = 0;
    if (api->xPhraseFirst(fts, 0, &again, &c, &o) != SQLITE_OK || c != column || o != offset)
        return false;
    std::vector<std::pair<int, int>> fts5;
    for (api->xPhraseNext(fts, &again, &c, &o); c >= 0; api->xPhraseNext(fts, &again, &c, &o))
        fts5.emplace_back(c, o);
    return direct == fts5;
}

//! Collects one row of a phrase's walk (see walk()). Inlined, with what it calls of ours and of the
//! vectors it fills, in both ways of walking (flatten): it runs for every row.
[[gnu::always_inline]] inline int collect(const Fts5ExtensionApi *api, Fts5Context *fts, Walk &walk)
{
    PhraseMatches &out = *walk.out;
    ++out.rows;
    const qint64 rowid = api->xRowid(fts);
    const RankingFacts::Row *row = nullptr;
    if (!walk.within.empty()) {
        if (rowid < 0 || std::size_t(rowid) >= walk.within.size() || !walk.within[std::size_t(rowid)])
            return SQLITE_OK;
    } else if (row = walk.facts->row(rowid); !row || row->org != walk.org) {
        return SQLITE_OK;
    }
    Fts5PhraseIter hits;
    int column = 0;
    int offset = 0;
    if (const int rc = api->xPhraseFirst(fts, 0, &hits, &column, &offset); rc != SQLITE_OK)
        return rc;
    if (column < 0)
        return SQLITE_OK;
    if (!walk.checked && hits.a < hits.b) {
        // Rows before held one hit each, which reads the same either way.
        walk.direct = readsAsFts5Does(api, fts, hits, column, offset);
        walk.checked = true;
    }
    if (walk.keepBest > 0 && walk.direct && row) {
        // Each further hit takes a byte of the list at least, in a column after the first hit's:
        // a bound on the weighted count that spares reading it for most rows of a common word.
        const double length = double(row->length);
        const double most = heaviestFrom(column) * double(1 + (hits.b - hits.a));
        if (belowTheBest(walk, bm25Term(most, length, walk.averageLength))) {
            out.complete = false;
            return SQLITE_OK;
        }
        const double frequency = columnWeight(column) + weightedHits(hits.a, hits.b, column);
        if (!mayBeBest(walk, bm25Term(frequency, length, walk.averageLength))) {
            out.complete = false;
            return SQLITE_OK;
        }
    }
    // Otherwise the weighted count is read later, for the rows that match every phrase.
    PhraseMatches::Match match{rowid, column, offset, qint32(out.positions.size()), 0};
    if (walk.direct) {
        out.positions.insert(out.positions.end(), hits.a, hits.b);
    } else {
        int previousColumn = column;
        int previousOffset = offset;
        for (api->xPhraseNext(fts, &hits, &column, &offset); column >= 0; api->xPhraseNext(fts, &hits, &column, &offset)) {
            if (column != previousColumn) {
                out.positions.push_back(1);
                writeVarint(out.positions, quint64(column));
                previousOffset = 0;
            }
            writeVarint(out.positions, quint64(offset - previousOffset + 2));
            previousColumn = column;
            previousOffset = offset;
        }
    }
    match.size = qint32(out.positions.size()) - match.from;
    out.matches.push_back(match);
    return SQLITE_OK;
}

//! xQueryPhrase's callback: one row, from a cursor of the phrase's own.
[[gnu::flatten]] int collectRow(const Fts5ExtensionApi *api, Fts5Context *fts, void *walk)
{
    return collect(api, fts, *static_cast<Walk *>(walk));
}

//! Reads what bm25 needs of the whole table, at the walk's first row.
int start(const Fts5ExtensionApi *api, Fts5Context *fts, Walk &walk)
{
    walk.started = true;
    PhraseMatches &out = *walk.out;
    int rc = api->xRowCount(fts, &out.tableRows);
    if (rc == SQLITE_OK)
        rc = api->xColumnTotalSize(fts, -1, &out.tableTokens);
    if (out.tableRows > 0)
        walk.averageLength = double(out.tableTokens) / double(out.tableRows);
    return rc;
}

Walk *walkOf(const Fts5ExtensionApi *api, Fts5Context *fts, sqlite3_context *context)
{
    auto *walk = static_cast<Walk *>(static_cast<const RankingFacts *>(api->xUserData(fts))->walking());
    if (!walk)
        sqlite3_result_error(context, "the walk of a phrase runs through walk()", -1);
    return walk;
}

//! issue_matches(fts): one row of the phrase, from the statement's row.
[[gnu::flatten]] void collectMatch(const Fts5ExtensionApi *api, Fts5Context *fts, sqlite3_context *context, int, sqlite3_value **)
{
    Walk *walk = walkOf(api, fts, context);
    if (!walk)
        return;
    int rc = walk->started ? SQLITE_OK : start(api, fts, *walk);
    if (rc == SQLITE_OK)
        rc = collect(api, fts, *walk);
    if (rc != SQLITE_OK)
        sqlite3_result_error_code(context, rc);
}

//! issue_walk(fts), called for the statement's first row only: every row of the phrase through
//! FTS5's xQueryPhrase, whose callback gets each row straight from a cursor of the phrase's own.
void walkPhrase(const Fts5ExtensionApi *api, Fts5Context *fts, sqlite3_context *context, int, sqlite3_value **)
{
    Walk *walk = walkOf(api, fts, context);
    if (!walk)
        return;
    int rc = start(api, fts, *walk);
    if (rc == SQLITE_OK)
        rc = api->xQueryPhrase(fts, 0, walk, collectRow);
    if (rc != SQLITE_OK)
        sqlite3_result_error_code(context, rc);
}

} // namespace

RankingFacts::RankingFacts() = default;
RankingFacts::~RankingFacts() = default;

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
    if (fts5->xCreateFunction(fts5, "issue_matches", this, collectMatch, nullptr) != SQLITE_OK
        || fts5->xCreateFunction(fts5, "issue_walk", this, walkPhrase, nullptr) != SQLITE_OK)
        sqlite::fail(db);
    m_fts5 = fts5;
}

void RankingFacts::refresh(sqlite3 *db)
{
    if (!m_version)
        m_version = std::make_unique<sqlite::Statement>(db, "PRAGMA data_version");
    sqlite::Statement &version = *m_version;
    const qint64 now = version.next() ? version.integerAt(0) : -1;
    version.reset();
    if (m_dataVersion == now)
        return;
    load(db);
    m_dataVersion = now;
}

void RankingFacts::invalidate()
{
    ++m_generation;
    m_version.reset();
    m_rows.clear();
    m_orgIds.clear();
    m_dataVersion.reset();
}

void RankingFacts::load(sqlite3 *db)
{
    ++m_generation;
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
    ++m_generation;
    if (std::size_t(rowid) >= m_rows.size())
        m_rows.resize(std::max(std::size_t(rowid) + 1, m_rows.size() * 2));
    m_rows[std::size_t(rowid)] = Row{internOrg(org), qint32(totalLength(docsize))};
}

void RankingFacts::drop(qint64 rowid)
{
    ++m_generation;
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
    qint64 total = 0;
    const auto *at = reinterpret_cast<const unsigned char *>(docsize.constData());
    const auto *end = at + docsize.size();
    while (at < end)
        total += qint64(readVarint(at, end));
    return total;
}

std::array<int, columnCount> RankingFacts::columnLengths(QByteArrayView docsize)
{
    std::array<int, columnCount> lengths{};
    const auto *at = reinterpret_cast<const unsigned char *>(docsize.data());
    const auto *end = at + docsize.size();
    for (int &length : lengths)
        length = at < end ? int(readVarint(at, end)) : 0;
    return lengths;
}

void PhraseMatches::appendHits(const Match &match, int phrase, std::vector<Instance> &hits) const
{
    hits.push_back({phrase, match.column, match.offset});
    const unsigned char *from = positions.data() + match.from;
    eachHit(from, from + match.size, match.column, match.offset,
            [&](int column, int offset) { hits.push_back({phrase, column, offset}); });
}

WalkMethod cheaperWalk(QByteArrayView phrase)
{
    // FTS5 answers a prefix query from an index of its own only for the lengths it was given
    // (1 to 3 characters); a longer prefix merges the rows of every word that starts with it, which
    // xQueryPhrase would do a second time after the statement's own cursor did.
    if (!phrase.endsWith('*'))
        return WalkMethod::FromFirstRow;
    const QByteArrayView word = phrase.chopped(1);
    const QByteArrayView inside = word.size() >= 2 && word.front() == '"' && word.back() == '"'
                                    ? word.sliced(1, word.size() - 2) : word;
    qsizetype characters = 0;
    for (const char byte : inside)
        characters += (static_cast<unsigned char>(byte) & 0xc0) != 0x80;
    return characters <= 3 ? WalkMethod::FromFirstRow : WalkMethod::RowByRow;
}

PhraseMatches walk(sqlite3_stmt *walking, const RankingFacts &facts, const QByteArray &phrase, qint32 org,
                   const PhraseMatches *within, int keepBest)
{
    PhraseMatches matches;
    Walk context;
    context.facts = &facts;
    context.org = org;
    context.out = &matches;
    if (!within && keepBest > 0)
        context.keepBest = std::size_t(keepBest);
    if (within) {
        context.within.assign(std::max<std::size_t>(facts.size(), 1), 0);
        for (const PhraseMatches::Match &match : within->matches)
            if (match.rowid >= 0 && std::size_t(match.rowid) < context.within.size())
                context.within[std::size_t(match.rowid)] = 1;
    }
    sqlite3_bind_text(walking, 1, phrase.constData(), int(phrase.size()), SQLITE_STATIC);
    facts.setWalking(&context);
    const int rc = sqlite3_step(walking);
    facts.setWalking(nullptr);
    sqlite3_reset(walking);
    sqlite3_clear_bindings(walking);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        sqlite::fail(sqlite3_db_handle(walking));
    return matches;
}

std::vector<RankedRow> best(const std::vector<const PhraseMatches *> &phrases, const std::vector<std::size_t> &walkOf,
                            const RankingFacts &facts, int limit)
{
    if (phrases.empty() || walkOf.empty() || limit <= 0)
        return {};
    // Each phrase's matches lie within those of the phrase before, so the last holds the rows that
    // match them all.
    const PhraseMatches &last = *phrases.back();
    if (last.tableRows <= 0)
        return {};
    // FTS5's bm25, term for term, so that scores (and so ties) come out to the same bit.
    const double averageLength = double(last.tableTokens) / double(last.tableRows);
    const std::size_t count = phrases.size();
    std::vector<double> idf(count);
    for (std::size_t i = 0; i < count; ++i) {
        const qint64 hits = phrases[i]->rows;
        const double weight = std::log((double(last.tableRows - hits) + 0.5) / (double(hits) + 0.5));
        idf[i] = weight <= 0.0 ? 1e-6 : weight;
    }

    struct Candidate
    {
        double score;
        qint64 rowid;
        std::size_t at; //!< where its match in each phrase is, in `places`
    };
    std::vector<Candidate> candidates;
    candidates.reserve(last.matches.size());
    std::vector<std::size_t> places;
    places.reserve(last.matches.size() * count);
    std::vector<std::size_t> cursor(count, 0);
    std::vector<std::size_t> place(count);
    for (std::size_t m = 0; m < last.matches.size(); ++m) {
        const qint64 rowid = last.matches[m].rowid;
        place[count - 1] = m;
        for (std::size_t i = 0; i + 1 < count; ++i) {
            const std::vector<PhraseMatches::Match> &list = phrases[i]->matches;
            std::size_t &at = cursor[i];
            while (at < list.size() && list[at].rowid < rowid)
                ++at;
            place[i] = at;
        }
        const RankingFacts::Row *row = facts.row(rowid);
        const double length = double(row ? row->length : 0);
        double score = 0.0;
        for (const std::size_t w : walkOf) {
            const PhraseMatches::Match &match = phrases[w]->matches[place[w]];
            const unsigned char *hits = phrases[w]->positions.data() + match.from;
            const double frequency = columnWeight(match.column) + weightedHits(hits, hits + match.size, match.column);
            score += idf[w] * bm25Term(frequency, length, averageLength);
        }
        candidates.push_back({-1.0 * score, rowid, places.size()});
        places.insert(places.end(), place.begin(), place.end());
    }

    const auto better = [](const Candidate &x, const Candidate &y) {
        return x.score < y.score || (x.score == y.score && x.rowid < y.rowid);
    };
    const std::size_t kept = std::min(candidates.size(), std::size_t(limit));
    std::partial_sort(candidates.begin(), candidates.begin() + std::ptrdiff_t(kept), candidates.end(), better);
    std::vector<RankedRow> ranked(kept);
    for (std::size_t r = 0; r < kept; ++r) {
        RankedRow &row = ranked[r];
        row.rowid = candidates[r].rowid;
        row.score = candidates[r].score;
        for (std::size_t i = 0; i < walkOf.size(); ++i) {
            const std::size_t w = walkOf[i];
            phrases[w]->appendHits(phrases[w]->matches[places[candidates[r].at + w]], int(i), row.hits);
        }
        // FTS5 lists a row's instances by column and offset, the earlier phrase first.
        std::sort(row.hits.begin(), row.hits.end(), [](const Instance &x, const Instance &y) {
            return std::tie(x.column, x.offset, x.phrase) < std::tie(y.column, y.offset, y.phrase);
        });
    }
    return ranked;
}

} // namespace issuetext
