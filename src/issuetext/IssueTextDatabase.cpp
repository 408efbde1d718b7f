#include "issuetext/IssueTextDatabase.h"

#include "foundation/Files.h"
#include "issuetext/IssueRanking.h"
#include "issuetext/IssueSnippet.h"
#include "issuetext/IssueTextLogging.h"
#include "sqlite/Sqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <numeric>

namespace {

// A cache rebuilt from GitHub when lost: write-ahead logging without a sync on every commit. The
// shared rowid of docs and fts is what makes a rewrite of one issue cheap (fts cannot be searched
// by id). Prefix indexes of one to three characters keep the first keystrokes of a search from
// merging the postings of thousands of words.
constexpr const char *schema = "PRAGMA journal_mode=WAL;\n"
                               "PRAGMA synchronous=NORMAL;\n"
                               "CREATE TABLE IF NOT EXISTS docs(id TEXT PRIMARY KEY, org TEXT NOT NULL, "
                               "repo TEXT NOT NULL, number INTEGER NOT NULL, title TEXT NOT NULL, "
                               "updated REAL NOT NULL);\n"
                               "CREATE INDEX IF NOT EXISTS docs_org ON docs(org);\n"
                               "CREATE VIRTUAL TABLE IF NOT EXISTS fts USING fts5(id UNINDEXED, org UNINDEXED, "
                               "title, body, comments, tokenize='porter unicode61', prefix='1 2 3');\n"
                               "CREATE TABLE IF NOT EXISTS synced(org TEXT PRIMARY KEY, at REAL NOT NULL);";

// Searches read the index's pages straight from the operating system's file cache instead of
// copying each into the connection's own page cache with a read call: a search touches a few
// megabytes of pages, more than that cache keeps between searches. The mapping costs address space,
// not memory (the pages are the file cache's, shared and dropped under pressure); past this size,
// the rest of the file is read as before.
constexpr const char *readMapped = "PRAGMA mmap_size=1073741824;";

constexpr int defaultLockWaitMs = 5000;

using Reason = IssueTextError::Reason;

double secondsSince1970(const QDateTime &at)
{
    return double(at.toMSecsSinceEpoch()) / 1000.0;
}

QDateTime fromSecondsSince1970(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), Qt::UTC);
}

//! Runs `work`, a failure of SQLite's becoming the index's own error with `reason`.
template<typename Work>
auto failingWith(Reason reason, Work work)
{
    try {
        return work();
    } catch (const sqlite::Error &failure) {
        throw IssueTextError(reason, failure.message());
    }
}

} // namespace

IssueTextError::IssueTextError(Reason reason, QString detail)
    : AppError(sentence(reason))
    , m_reason(reason)
    , m_detail(std::move(detail))
{
}

QString IssueTextError::sentence(Reason reason)
{
    switch (reason) {
    case Reason::Unavailable:
        return QStringLiteral("Issue search is unavailable: its index could not be opened.");
    case Reason::ReadFailed:
        return QStringLiteral("The issue search index could not be read.");
    case Reason::WriteFailed:
        break;
    }
    return QStringLiteral("Issue texts could not be saved to the search index.");
}

IssueTextDatabase::IssueTextDatabase(QString path)
    : m_path(std::move(path))
    , m_lockWaitMs(defaultLockWaitMs)
    , m_ranking(std::make_unique<issuetext::RankingFacts>())
{
}

IssueTextDatabase::~IssueTextDatabase()
{
    close();
}

void IssueTextDatabase::setLockWait(int milliseconds)
{
    m_lockWaitMs = milliseconds;
    if (m_db)
        sqlite3_busy_timeout(m_db, m_lockWaitMs);
}

namespace {

// Whether SQLite's last failure on `db` says the file is not a database, or a damaged one.
bool isDamaged(sqlite3 *db)
{
    const int code = sqlite3_errcode(db) & 0xff;
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

} // namespace

void IssueTextDatabase::open()
{
    if (m_db)
        return;
    try {
        openFile();
    } catch (const Damaged &damaged) {
        // The index is a cache of what GitHub holds: a damaged one is put aside (for a look at
        // what happened) and begun again empty; the text sync fills it from the issue history.
        qCWarning(lcIssueText).noquote() << "The issue text index at" << m_path << "is damaged (" << damaged.detail
                                          << "); it is moved aside and rebuilt";
        moveAside();
        try {
            openFile();
        } catch (const Damaged &still) {
            throw IssueTextError(Reason::Unavailable, still.detail);
        }
        ++m_rebuilt;
    }
}

void IssueTextDatabase::openFile()
{
    // A folder that cannot be made shows as the open failing. The file is made private before
    // SQLite opens it: SQLite gives the "-wal" and "-shm" files it makes the database's own mode.
    files::preparePrivateFile(m_path);
    for (const QString &companion : filesOf(m_path).mid(1))
        files::makePrivate(companion);
    sqlite3 *db = nullptr;
    const QByteArray path = QFile::encodeName(m_path);
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        QString detail = db ? sqlite::lastError(db) : QStringLiteral("out of memory");
        const bool damaged = db && isDamaged(db);
        sqlite3_close(db);
        if (damaged)
            throw Damaged{std::move(detail)};
        throw IssueTextError(Reason::Unavailable, std::move(detail));
    }
    sqlite3_busy_timeout(db, m_lockWaitMs);
    try {
        // A file that is not a database (or not ours) opens fine and fails here.
        sqlite::exec(db, schema);
        sqlite::exec(db, readMapped);
        m_ranking->install(db);
    } catch (const sqlite::Error &failure) {
        const bool damaged = isDamaged(db);
        sqlite3_close(db);
        if (damaged)
            throw Damaged{failure.message()};
        throw IssueTextError(Reason::Unavailable, failure.message());
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    m_db = db;
}

void IssueTextDatabase::moveAside()
{
    const QString aside = damagedPath(m_path);
    QFile::remove(aside);
    if (!QFile::rename(m_path, aside))
        qCWarning(lcIssueText).noquote() << "Couldn't move" << m_path << "aside; it is deleted";
    // The log and the shared memory of the damaged file would be read into the new one.
    for (const QString &file : filesOf(m_path))
        QFile::remove(file);
}

void IssueTextDatabase::close()
{
    if (!m_db)
        return;
    m_walkRowByRow.reset();
    m_walkFromFirstRow.reset();
    m_fetch.reset();
    m_tokenizer.reset();
    m_recent.clear();
    m_ranking->invalidate();
    sqlite3_close(m_db);
    m_db = nullptr;
}

void IssueTextDatabase::write(const QList<IssueText> &texts)
{
    open();
    if (texts.isEmpty())
        return;
    failingWith(Reason::WriteFailed, [this, &texts] {
        sqlite::Transaction transaction(m_db);
        // The docs and fts rows of one issue share a rowid, so its old text is found without
        // scanning fts (which cannot look up its unindexed id column).
        sqlite::Statement find(m_db, "SELECT rowid FROM docs WHERE id = ?");
        sqlite::Statement unindex(m_db, "DELETE FROM fts WHERE rowid = ?");
        sqlite::Statement drop(m_db, "DELETE FROM docs WHERE rowid = ?");
        sqlite::Statement insert(m_db,
            "INSERT INTO docs(id, org, repo, number, title, updated) VALUES (?, ?, ?, ?, ?, ?)");
        sqlite::Statement index(m_db,
            "INSERT INTO fts(rowid, id, org, title, body, comments) VALUES (?, ?, ?, ?, ?, ?)");
        sqlite::Statement size(m_db, "SELECT sz FROM fts_docsize WHERE id = ?");
        // What the ranking learns of these rows, once they are in the file.
        struct Written
        {
            std::optional<qint64> previous;
            qint64 rowid;
            QByteArray size;
        };
        std::vector<Written> written;
        written.reserve(std::size_t(texts.size()));
        for (const IssueText &text : texts) {
            std::optional<qint64> previous;
            find.text(1, text.id);
            if (find.next()) {
                previous = find.integerAt(0);
                unindex.integer(1, *previous).run();
                unindex.reset();
                drop.integer(1, *previous).run();
                drop.reset();
            }
            find.reset();
            insert.text(1, text.id).text(2, text.org).text(3, text.repo).integer(4, text.number).text(5, text.title);
            insert.real(6, secondsSince1970(text.updatedAt)).run();
            insert.reset();
            const qint64 rowid = sqlite3_last_insert_rowid(m_db);
            index.integer(1, rowid).text(2, text.id).text(3, text.org);
            index.text(4, text.title).text(5, text.body).text(6, text.comments).run();
            index.reset();
            size.integer(1, rowid);
            written.push_back({previous, rowid, size.next() ? size.blobAt(0).value_or(QByteArray()) : QByteArray()});
            size.reset();
        }
        transaction.commit();
        m_writtenSinceMerge += qint64(written.size());
        for (std::size_t i = 0; i < written.size(); ++i) {
            if (written[i].previous)
                m_ranking->drop(*written[i].previous);
            m_ranking->set(written[i].rowid, texts[qsizetype(i)].org, written[i].size);
        }
    });
}

void IssueTextDatabase::remove(const QStringList &ids)
{
    open();
    if (ids.isEmpty())
        return;
    failingWith(Reason::WriteFailed, [this, &ids] {
        sqlite::Transaction transaction(m_db);
        sqlite::Statement unindex(m_db, "DELETE FROM fts WHERE rowid = (SELECT rowid FROM docs WHERE id = ?)");
        sqlite::Statement drop(m_db, "DELETE FROM docs WHERE id = ?");
        for (const QString &id : ids) {
            unindex.text(1, id).run();
            unindex.reset();
            drop.text(1, id).run();
            drop.reset();
        }
        transaction.commit();
        // Rare enough to read the facts again at the next search.
        m_ranking->invalidate();
    });
}

QSet<QString> IssueTextDatabase::ids(const QString &org)
{
    open();
    return failingWith(Reason::ReadFailed, [this, &org] {
        sqlite::Statement select(m_db, "SELECT id FROM docs WHERE org = ?");
        select.text(1, org);
        QSet<QString> ids;
        while (select.next())
            ids.insert(select.textAt(0));
        return ids;
    });
}

std::optional<QDateTime> IssueTextDatabase::syncedAt(const QString &org)
{
    open();
    return failingWith(Reason::ReadFailed, [this, &org]() -> std::optional<QDateTime> {
        sqlite::Statement select(m_db, "SELECT at FROM synced WHERE org = ?");
        select.text(1, org);
        if (!select.next())
            return std::nullopt;
        return fromSecondsSince1970(select.realAt(0));
    });
}

void IssueTextDatabase::markSynced(const QString &org, const QDateTime &at)
{
    open();
    failingWith(Reason::WriteFailed, [this, &org, &at] {
        sqlite::Statement upsert(m_db, "INSERT OR REPLACE INTO synced(org, at) VALUES (?, ?)");
        upsert.text(1, org).real(2, secondsSince1970(at)).run();
    });
}

bool IssueTextDatabase::mergeStep(int pages)
{
    if (!m_db)
        return false;
    return failingWith(Reason::WriteFailed, [this, pages] {
        // A negative count merges every part, whatever its level, not only full levels. FTS5 tells
        // that it did something by changing more than one row.
        const qint64 before = sqlite3_total_changes64(m_db);
        sqlite::Statement merge(m_db, "INSERT INTO fts(fts, rank) VALUES('merge', ?)");
        merge.integer(1, -std::max(pages, 1)).run();
        const bool merged = sqlite3_total_changes64(m_db) - before >= 2;
        if (!merged)
            m_writtenSinceMerge = 0;
        return merged;
    });
}

QList<IssueTextHit> IssueTextDatabase::search(const QStringList &phrases, const QString &org, int limit)
{
    open();
    if (limit <= 0 || phrases.isEmpty())
        return {};
    return failingWith(Reason::ReadFailed, [this, &phrases, &org, limit] {
        // One read transaction, so that the facts, the matches and the texts all see the same rows
        // (the facts' check of the data version is the transaction's first read).
        sqlite::exec(m_db, "BEGIN");
        const std::shared_ptr<void> ending(nullptr, [db = m_db](void *) { sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr); });
        m_ranking->refresh(m_db);
        const std::optional<qint32> orgId = m_ranking->orgId(org);
        if (!orgId)
            return QList<IssueTextHit>{};
        if (!m_walkRowByRow) {
            using issuetext::WalkMethod;
            m_walkRowByRow = std::make_unique<sqlite::Statement>(m_db, issuetext::walkStatement(WalkMethod::RowByRow));
            m_walkFromFirstRow = std::make_unique<sqlite::Statement>(m_db, issuetext::walkStatement(WalkMethod::FromFirstRow));
            // Each hit's id, place and title, the texts its excerpt is cut from, and its columns' lengths.
            m_fetch = std::make_unique<sqlite::Statement>(m_db,
                "SELECT c.c0, d.repo, d.number, d.title, c.c2, c.c3, c.c4, s.sz\n"
                "FROM docs AS d, fts_content AS c, fts_docsize AS s\n"
                "WHERE d.rowid = ?1 AND c.id = ?1 AND s.id = ?1");
            m_tokenizer = std::make_unique<issuetext::Tokenizer>(m_ranking->fts5());
        }
        if (m_recentGeneration != m_ranking->generation() || m_recentOrg != org)
            m_recent.clear();

        // The phrases FTS5 keeps (one with no token it leaves out), and their lengths in tokens.
        struct Phrase
        {
            QString text;
            QByteArray utf8;
            int size;
            qsizetype rarity; //!< a longer phrase tends to match fewer rows
        };
        std::vector<Phrase> kept;
        for (const QString &phrase : phrases) {
            QByteArray utf8 = phrase.toUtf8();
            const qsizetype open = utf8.indexOf('"');
            const qsizetype close = utf8.lastIndexOf('"');
            const QByteArrayView inside = open >= 0 && close > open ? QByteArrayView(utf8).sliced(open + 1, close - open - 1)
                                                                    : QByteArrayView(utf8);
            const int size = m_tokenizer->count(inside);
            if (size > 0)
                kept.push_back({phrase, std::move(utf8), size, size > 1 ? std::numeric_limits<qsizetype>::max() : inside.size()});
        }
        // Walked rarest first, so that fewer rows are kept from each walk for the next; each walk is
        // kept for the next search under the phrases walked up to it.
        std::vector<std::size_t> order(kept.size());
        std::iota(order.begin(), order.end(), std::size_t(0));
        std::stable_sort(order.begin(), order.end(),
                         [&kept](std::size_t x, std::size_t y) { return kept[x].rarity > kept[y].rarity; });
        QHash<QString, std::shared_ptr<const issuetext::PhraseMatches>> walked;
        std::vector<std::shared_ptr<const issuetext::PhraseMatches>> owned;
        std::vector<const issuetext::PhraseMatches *> walks;
        std::vector<std::size_t> walkOf(kept.size());
        QString key;
        for (const std::size_t at : order) {
            key += kept[at].text + u'\n';
            std::shared_ptr<const issuetext::PhraseMatches> found = m_recent.value(key);
            if (!found) {
                sqlite::Statement &walking = issuetext::cheaperWalk(kept[at].utf8) == issuetext::WalkMethod::RowByRow
                                               ? *m_walkRowByRow : *m_walkFromFirstRow;
                found = std::make_shared<issuetext::PhraseMatches>(
                    issuetext::walk(walking.handle(), *m_ranking, kept[at].utf8, *orgId,
                                    walks.empty() ? nullptr : walks.back(), kept.size() == 1 ? limit : 0));
            }
            // What the next search may build on: the walk whole, not only this search's best.
            if (found->complete)
                walked.insert(key, found);
            walkOf[at] = walks.size();
            walks.push_back(found.get());
            owned.push_back(std::move(found));
            if (walks.back()->matches.empty())
                break; // no row has them all
        }
        if (walks.size() < kept.size())
            walks.clear();
        std::vector<int> phraseSizes;
        for (const Phrase &phrase : kept)
            phraseSizes.push_back(phrase.size);
        const std::vector<issuetext::RankedRow> best = issuetext::best(walks, walkOf, *m_ranking, limit);
        m_recent = std::move(walked);
        m_recentOrg = org;
        m_recentGeneration = m_ranking->generation();

        QList<IssueTextHit> hits;
        hits.reserve(qsizetype(best.size()));
        sqlite3_stmt *fetch = m_fetch->handle();
        const auto column = [fetch](int at) {
            return QByteArrayView(reinterpret_cast<const char *>(sqlite3_column_text(fetch, at)), sqlite3_column_bytes(fetch, at));
        };
        for (const issuetext::RankedRow &row : best) {
            m_fetch->integer(1, row.rowid);
            const std::shared_ptr<void> ready(nullptr, [this](void *) { m_fetch->reset(); });
            if (!m_fetch->next())
                continue;
            issuetext::SnippetSource source;
            for (int c = 2; c < issuetext::columnCount; ++c)
                source.texts[std::size_t(c)] = column(c + 2);
            source.sizes = issuetext::RankingFacts::columnLengths(
                QByteArrayView(static_cast<const char *>(sqlite3_column_blob(fetch, 7)), sqlite3_column_bytes(fetch, 7)));
            source.instances = row.hits;
            source.phraseSizes = phraseSizes;
            hits.append({m_fetch->textAt(0), m_fetch->textAt(1), m_fetch->integerAt(2), m_fetch->textAt(3),
                         issuetext::snippet(source, *m_tokenizer)});
        }
        return hits;
    });
}

void IssueTextDatabase::erase()
{
    close();
    m_writtenSinceMerge = 0;
    QStringList paths = filesOf(m_path);
    paths.append(damagedPath(m_path));
    for (const QString &file : std::as_const(paths)) {
        QFile handle(file);
        if (handle.exists() && !handle.remove())
            qCWarning(lcIssueText) << "could not delete" << file << ":" << handle.errorString();
    }
}

QString IssueTextDatabase::damagedPath(const QString &path)
{
    return path + QStringLiteral(".damaged");
}

QStringList IssueTextDatabase::filesOf(const QString &path)
{
    return {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")};
}
