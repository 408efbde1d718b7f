#include "issuetext/IssueTextDatabase.h"

#include "issuetext/IssueTextLogging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <sqlite3.h>

#include <cmath>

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

constexpr int defaultLockWaitMs = 5000;

using Reason = IssueTextError::Reason;

QString errorText(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

[[noreturn]] void fail(sqlite3 *db, Reason reason)
{
    throw IssueTextError(reason, errorText(db));
}

void exec(sqlite3 *db, const char *sql, Reason reason)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        QString detail = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
        sqlite3_free(message);
        throw IssueTextError(reason, std::move(detail));
    }
}

double secondsSince1970(const QDateTime &at)
{
    return double(at.toMSecsSinceEpoch()) / 1000.0;
}

QDateTime fromSecondsSince1970(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), Qt::UTC);
}

//! One prepared statement; every value travels as a bound parameter. A failure throws with the
//! statement's reason (ReadFailed or WriteFailed).
class Statement final
{
public:
    Statement(sqlite3 *db, const char *sql, Reason reason)
        : m_db(db)
        , m_reason(reason)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK)
            fail(db, reason);
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &bind(int index, const QString &value)
    {
        const QByteArray utf8 = value.toUtf8();
        return check(sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
    }
    Statement &bind(int index, qint64 value) { return check(sqlite3_bind_int64(m_statement, index, value)); }
    Statement &bind(int index, double value) { return check(sqlite3_bind_double(m_statement, index, value)); }

    //! Steps once: true while there is a row.
    bool next()
    {
        const int result = sqlite3_step(m_statement);
        if (result == SQLITE_ROW)
            return true;
        if (result == SQLITE_DONE)
            return false;
        fail(m_db, m_reason);
    }
    void run()
    {
        while (next()) {
        }
    }
    //! Ready for the next set of values.
    void reset()
    {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }

    QString text(int column) const
    {
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        return QString::fromUtf8(bytes, sqlite3_column_bytes(m_statement, column));
    }
    qint64 integer(int column) const { return sqlite3_column_int64(m_statement, column); }
    double real(int column) const { return sqlite3_column_double(m_statement, column); }

private:
    Statement &check(int result)
    {
        if (result != SQLITE_OK)
            fail(m_db, m_reason);
        return *this;
    }

    sqlite3 *m_db;
    Reason m_reason;
    sqlite3_stmt *m_statement = nullptr;
};

//! One write: everything inside reaches the file together or not at all.
class Transaction final
{
public:
    explicit Transaction(sqlite3 *db)
        : m_db(db)
    {
        // Takes the write lock now, so a busy database fails here rather than half-way.
        exec(db, "BEGIN IMMEDIATE", Reason::WriteFailed);
    }
    ~Transaction()
    {
        if (!m_done)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit()
    {
        exec(m_db, "COMMIT", Reason::WriteFailed);
        m_done = true;
    }

private:
    sqlite3 *m_db;
    bool m_done = false;
};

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

void IssueTextDatabase::open()
{
    if (m_db)
        return;
    // A folder that cannot be made shows as the open failing.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    sqlite3 *db = nullptr;
    const QByteArray path = QFile::encodeName(m_path);
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        QString detail = db ? errorText(db) : QStringLiteral("out of memory");
        sqlite3_close(db);
        throw IssueTextError(Reason::Unavailable, std::move(detail));
    }
    sqlite3_busy_timeout(db, m_lockWaitMs);
    try {
        // A file that is not a database (or not ours) opens fine and fails here.
        exec(db, schema, Reason::Unavailable);
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    m_db = db;
}

void IssueTextDatabase::close()
{
    if (!m_db)
        return;
    sqlite3_close(m_db);
    m_db = nullptr;
}

void IssueTextDatabase::write(const QList<IssueText> &texts)
{
    open();
    if (texts.isEmpty())
        return;
    Transaction transaction(m_db);
    // The docs and fts rows of one issue share a rowid, so its old text is found without scanning
    // fts (which cannot look up its unindexed id column).
    Statement find(m_db, "SELECT rowid FROM docs WHERE id = ?", Reason::WriteFailed);
    Statement unindex(m_db, "DELETE FROM fts WHERE rowid = ?", Reason::WriteFailed);
    Statement drop(m_db, "DELETE FROM docs WHERE rowid = ?", Reason::WriteFailed);
    Statement insert(m_db, "INSERT INTO docs(id, org, repo, number, title, updated) VALUES (?, ?, ?, ?, ?, ?)",
        Reason::WriteFailed);
    Statement index(m_db, "INSERT INTO fts(rowid, id, org, title, body, comments) VALUES (?, ?, ?, ?, ?, ?)",
        Reason::WriteFailed);
    for (const IssueText &text : texts) {
        find.bind(1, text.id);
        if (find.next()) {
            const qint64 previous = find.integer(0);
            unindex.bind(1, previous).run();
            unindex.reset();
            drop.bind(1, previous).run();
            drop.reset();
        }
        find.reset();
        insert.bind(1, text.id).bind(2, text.org).bind(3, text.repo).bind(4, text.number).bind(5, text.title);
        insert.bind(6, secondsSince1970(text.updatedAt)).run();
        insert.reset();
        index.bind(1, qint64(sqlite3_last_insert_rowid(m_db))).bind(2, text.id).bind(3, text.org);
        index.bind(4, text.title).bind(5, text.body).bind(6, text.comments).run();
        index.reset();
    }
    transaction.commit();
}

void IssueTextDatabase::remove(const QStringList &ids)
{
    open();
    if (ids.isEmpty())
        return;
    Transaction transaction(m_db);
    Statement unindex(m_db, "DELETE FROM fts WHERE rowid = (SELECT rowid FROM docs WHERE id = ?)",
        Reason::WriteFailed);
    Statement drop(m_db, "DELETE FROM docs WHERE id = ?", Reason::WriteFailed);
    for (const QString &id : ids) {
        unindex.bind(1, id).run();
        unindex.reset();
        drop.bind(1, id).run();
        drop.reset();
    }
    transaction.commit();
}

QSet<QString> IssueTextDatabase::ids(const QString &org)
{
    open();
    Statement select(m_db, "SELECT id FROM docs WHERE org = ?", Reason::ReadFailed);
    select.bind(1, org);
    QSet<QString> ids;
    while (select.next())
        ids.insert(select.text(0));
    return ids;
}

std::optional<QDateTime> IssueTextDatabase::syncedAt(const QString &org)
{
    open();
    Statement select(m_db, "SELECT at FROM synced WHERE org = ?", Reason::ReadFailed);
    select.bind(1, org);
    if (!select.next())
        return std::nullopt;
    return fromSecondsSince1970(select.real(0));
}

void IssueTextDatabase::markSynced(const QString &org, const QDateTime &at)
{
    open();
    Statement upsert(m_db, "INSERT OR REPLACE INTO synced(org, at) VALUES (?, ?)", Reason::WriteFailed);
    upsert.bind(1, org).bind(2, secondsSince1970(at)).run();
}

QList<IssueTextHit> IssueTextDatabase::search(const QString &expression, const QString &org, int limit)
{
    open();
    if (limit <= 0)
        return {};
    // Ranked by bm25 with a title match weighing most, then the description, then the comments
    // (id and org are not text). Through `rank`, FTS5 sorts the matches itself and makes excerpts
    // only for the rows it returns: at most 16 words, from whichever column matches best.
    Statement select(m_db,
        "SELECT fts.id, docs.repo, docs.number, docs.title, snippet(fts, -1, '[[', ']]', '', 16)\n"
        "FROM fts JOIN docs ON docs.rowid = fts.rowid\n"
        "WHERE fts MATCH ? AND docs.org = ? AND rank MATCH 'bm25(0.0, 0.0, 10.0, 4.0, 1.0)'\n"
        "ORDER BY rank\n"
        "LIMIT ?",
        Reason::ReadFailed);
    select.bind(1, expression).bind(2, org).bind(3, qint64(limit));
    QList<IssueTextHit> hits;
    while (select.next())
        hits.append({select.text(0), select.text(1), select.integer(2), select.text(3), select.text(4)});
    return hits;
}

void IssueTextDatabase::erase()
{
    close();
    for (const QString &file : filesOf(m_path)) {
        QFile handle(file);
        if (handle.exists() && !handle.remove())
            qCWarning(lcIssueText) << "could not delete" << file << ":" << handle.errorString();
    }
}

QStringList IssueTextDatabase::filesOf(const QString &path)
{
    return {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")};
}
