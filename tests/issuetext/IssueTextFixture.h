#pragma once

// What the index tests share: issue texts made in one line, and a second connection to the
// index's file that plays another process (or a broken disk) beside it.

#include "foundation/Async.h"
#include "issuetext/IssueTextIndex.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

inline IssueText issueText(const QString &id, const QString &title, const QString &body = {},
                           const QString &comments = {}, const QString &org = QStringLiteral("acme"))
{
    return IssueText{id, org, QStringLiteral("acme/web"), id.mid(1).toLongLong(), title, body, comments,
                     QDateTime::fromSecsSinceEpoch(1714557600 + id.mid(1).toLongLong(), Qt::UTC)};
}

//! A connection of its own to the index's file.
class SideConnection final
{
public:
    explicit SideConnection(const QString &path)
    {
        EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &m_db), SQLITE_OK);
    }
    ~SideConnection() { sqlite3_close(m_db); }
    SideConnection(const SideConnection &) = delete;
    SideConnection &operator=(const SideConnection &) = delete;

    void exec(const char *sql)
    {
        char *message = nullptr;
        EXPECT_EQ(sqlite3_exec(m_db, sql, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
        sqlite3_free(message);
    }

    //! The single integer `sql` selects.
    qint64 count(const char *sql)
    {
        sqlite3_stmt *statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr), SQLITE_OK);
        qint64 value = -1;
        if (sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return value;
    }

    //! How many rows running `sql` changed.
    qint64 changes(const char *sql)
    {
        const qint64 before = sqlite3_total_changes64(m_db);
        exec(sql);
        return sqlite3_total_changes64(m_db) - before;
    }

    //! The first column of every row `sql` selects, as text.
    QStringList column(const char *sql)
    {
        sqlite3_stmt *statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(m_db);
        QStringList values;
        while (sqlite3_step(statement) == SQLITE_ROW)
            values.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))));
        sqlite3_finalize(statement);
        return values;
    }

private:
    sqlite3 *m_db = nullptr;
};

//! Runs one operation of the index to its end.
template<typename T>
T run(QCoro::Task<T> task)
{
    return async::runToCompletion(std::move(task));
}
