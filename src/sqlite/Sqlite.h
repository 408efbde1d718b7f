#pragma once

#include "foundation/Errors.h"

#include <QByteArray>
#include <QString>

#include <optional>

struct sqlite3;
struct sqlite3_stmt;

// What every SQLite database of the program writes the same way: statements whose values only
// ever travel as bound parameters, one transaction per save, and failures that throw. Plain and
// synchronous; a connection and its statements are used from one thread at a time.

namespace sqlite {

//! A statement or transaction that failed; the message is SQLite's reason. Stores translate it
//! into their own typed error where the user reads it.
class Error final : public AppError
{
public:
    using AppError::AppError;
};

//! SQLite's reason for the connection's last failure.
QString lastError(sqlite3 *db);
//! Throws Error with the connection's last failure.
[[noreturn]] void fail(sqlite3 *db);
//! Runs one or more statements without values (a schema, a pragma); throws Error.
void exec(sqlite3 *db, const char *sql);

//! A prepared statement. Binders chain and take parameter numbers from 1; readers take column
//! numbers from 0. A failure throws Error.
class Statement final
{
public:
    Statement(sqlite3 *db, const char *sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &text(int index, const QString &value);
    //! None binds NULL.
    Statement &text(int index, const std::optional<QString> &value);
    Statement &blob(int index, const std::optional<QByteArray> &value);
    Statement &integer(int index, qint64 value);
    Statement &integer(int index, const std::optional<qint64> &value);
    Statement &real(int index, double value);
    Statement &null(int index);

    //! Steps once: true while there is a row.
    bool next();
    //! Steps to the end.
    void run();
    //! Ready to run again with new values.
    void reset();

    //! A NULL reads as the empty text, zero or none.
    QString textAt(int column) const;
    std::optional<QString> optionalTextAt(int column) const;
    std::optional<QByteArray> blobAt(int column) const;
    qint64 integerAt(int column) const;
    std::optional<qint64> optionalIntegerAt(int column) const;
    double realAt(int column) const;

    //! The statement itself, for what the readers above do not cover (bound pointers, text read
    //! in place). Binders and readers still work after it is used.
    sqlite3_stmt *handle() const { return m_statement; }

private:
    Statement &check(int result);

    sqlite3 *m_db;
    sqlite3_stmt *m_statement = nullptr;
};

//! One save: everything inside reaches the file together or not at all. Takes the write lock when
//! made (BEGIN IMMEDIATE), so a busy database fails here rather than half-way; rolls back unless
//! committed.
class Transaction final
{
public:
    explicit Transaction(sqlite3 *db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();

private:
    sqlite3 *m_db;
    bool m_done = false;
};

} // namespace sqlite
