#include "sqlite/Sqlite.h"

#include <sqlite3.h>

namespace sqlite {

QString lastError(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

void fail(sqlite3 *db)
{
    throw Error(lastError(db));
}

void exec(sqlite3 *db, const char *sql)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        QString reason = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
        sqlite3_free(message);
        throw Error(std::move(reason));
    }
}

Statement::Statement(sqlite3 *db, const char *sql)
    : m_db(db)
{
    if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK)
        fail(db);
}

Statement::~Statement()
{
    sqlite3_finalize(m_statement);
}

Statement &Statement::text(int index, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    return check(sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
}

Statement &Statement::text(int index, const std::optional<QString> &value)
{
    return value ? text(index, *value) : null(index);
}

Statement &Statement::blob(int index, const std::optional<QByteArray> &value)
{
    if (!value)
        return null(index);
    return check(sqlite3_bind_blob(m_statement, index, value->constData(), int(value->size()), SQLITE_TRANSIENT));
}

Statement &Statement::integer(int index, qint64 value)
{
    return check(sqlite3_bind_int64(m_statement, index, value));
}

Statement &Statement::integer(int index, const std::optional<qint64> &value)
{
    return value ? integer(index, *value) : null(index);
}

Statement &Statement::real(int index, double value)
{
    return check(sqlite3_bind_double(m_statement, index, value));
}

Statement &Statement::null(int index)
{
    return check(sqlite3_bind_null(m_statement, index));
}

bool Statement::next()
{
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    fail(m_db);
}

void Statement::run()
{
    while (next()) {
    }
}

void Statement::reset()
{
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

QString Statement::textAt(int column) const
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return QString::fromUtf8(bytes, sqlite3_column_bytes(m_statement, column));
}

std::optional<QString> Statement::optionalTextAt(int column) const
{
    if (sqlite3_column_type(m_statement, column) == SQLITE_NULL)
        return std::nullopt;
    return textAt(column);
}

std::optional<QByteArray> Statement::blobAt(int column) const
{
    if (sqlite3_column_type(m_statement, column) == SQLITE_NULL)
        return std::nullopt;
    const void *bytes = sqlite3_column_blob(m_statement, column);
    return QByteArray(static_cast<const char *>(bytes), sqlite3_column_bytes(m_statement, column));
}

qint64 Statement::integerAt(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

std::optional<qint64> Statement::optionalIntegerAt(int column) const
{
    if (sqlite3_column_type(m_statement, column) == SQLITE_NULL)
        return std::nullopt;
    return integerAt(column);
}

double Statement::realAt(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

Statement &Statement::check(int result)
{
    if (result != SQLITE_OK)
        fail(m_db);
    return *this;
}

Transaction::Transaction(sqlite3 *db)
    : m_db(db)
{
    exec(db, "BEGIN IMMEDIATE");
}

Transaction::~Transaction()
{
    if (!m_done)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit()
{
    exec(m_db, "COMMIT");
    m_done = true;
}

} // namespace sqlite
