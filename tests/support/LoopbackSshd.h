#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

//! A throw-away OpenSSH server on a loopback port, for the current user, with its own host key,
//! client key and settings in a temporary folder; the user's own ~/.ssh is never read or written.
//! The server's login shell puts `binFolder` first on PATH and sets XDG_RUNTIME_DIR to
//! `runtimeFolder`, as a user's profile on a real server would.
class LoopbackSshd final
{
public:
    LoopbackSshd(const QString &binFolder, const QString &runtimeFolder);
    ~LoopbackSshd();
    LoopbackSshd(const LoopbackSshd &) = delete;
    LoopbackSshd &operator=(const LoopbackSshd &) = delete;

    //! Empty once the server listens; otherwise why it does not.
    const QString &failure() const { return m_failure; }
    //! The connect command that reaches the server with this folder's key and known-hosts file.
    QString connectCommand() const;
    //! The server's log so far.
    QString log() const { return m_log; }

private:
    bool run(const QString &program, const QStringList &arguments);
    //! Starts the server on a free port; whether it listens (else failure() and log() say why).
    bool listen(const QString &folder);

    QTemporaryDir m_folder;
    QProcess m_server;
    QString m_failure;
    QString m_log;
    quint16 m_port = 0;
    QString m_user;
};
