#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

//! Base of every failure the program may show: its message is the sentence the user reads.
//! Features derive their own typed errors from it (APIError, AuthError, ...).
class AppError : public std::exception
{
public:
    explicit AppError(QString message)
        : m_message(std::move(message))
        , m_utf8(m_message.toUtf8())
    {
    }

    //! The user-facing sentence.
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

//! The end of a cancelled task. Deliberately not an AppError: nothing shows it, nothing wraps it,
//! and `catch (const AppError &)` lets it pass.
class CancelledError final : public std::exception
{
public:
    const char *what() const noexcept override { return "cancelled"; }
};
