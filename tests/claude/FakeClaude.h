#pragma once

#include "support/ScopedEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <memory>

//! The stand-in `claude` in a folder of its own, first on PATH, with a home and a runtime folder of
//! the test's own (so a login shell reads no real profile and workspaces land in the test's
//! folder). Reads back what the last run of the stand-in was given.
class FakeClaude final
{
public:
    explicit FakeClaude(bool onPath = true)
    {
        QDir(m_root.path()).mkpath(QStringLiteral("bin"));
        QDir(m_root.path()).mkpath(QStringLiteral("home"));
        QDir(m_root.path()).mkpath(QStringLiteral("run"));
        QDir(m_root.path()).mkpath(QStringLiteral("empty"));
        QFile::copy(QStringLiteral(DOVRIN_FAKE_CLAUDE), binFolder() + QStringLiteral("/claude"));
        const QByteArray bin = onPath ? binFolder().toUtf8() : folder(QStringLiteral("empty")).toUtf8();
        m_path = std::make_unique<ScopedEnvironment>("PATH", bin + ":/usr/local/bin:/usr/bin:/bin");
        m_shell = std::make_unique<ScopedEnvironment>("SHELL", QByteArray("/bin/bash"));
        m_home = std::make_unique<ScopedEnvironment>("HOME", folder(QStringLiteral("home")).toUtf8());
        m_runtime = std::make_unique<ScopedEnvironment>("XDG_RUNTIME_DIR", runtimeFolder().toUtf8());
    }

    QString folder(const QString &name) const { return m_root.path() + u'/' + name; }
    QString binFolder() const { return folder(QStringLiteral("bin")); }
    QString runtimeFolder() const { return folder(QStringLiteral("run")); }
    QString workspaceRoot() const { return runtimeFolder() + QStringLiteral("/dovrin-claude"); }

    void setReply(const QByteArray &reply) const { write(QStringLiteral("reply"), reply); }
    void setMode(const QByteArray &mode) const { write(QStringLiteral("mode"), mode); }

    QStringList arguments() const
    {
        QString text = read(QStringLiteral("log/args"));
        text.chop(1);
        return text.split(u'\n');
    }
    QString standardInput() const { return read(QStringLiteral("log/stdin")); }
    QString environment() const { return read(QStringLiteral("log/env")); }
    QString workingFolder() const { return read(QStringLiteral("log/cwd")).trimmed(); }
    QString pids() const { return read(QStringLiteral("log/pids")).trimmed(); }
    bool hasRun() const { return QFile::exists(binFolder() + QStringLiteral("/log/args")); }

private:
    void write(const QString &name, const QByteArray &contents) const
    {
        QFile file(binFolder() + u'/' + name);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(contents);
    }
    QString read(const QString &name) const
    {
        QFile file(binFolder() + u'/' + name);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir m_root;
    std::unique_ptr<ScopedEnvironment> m_path;
    std::unique_ptr<ScopedEnvironment> m_shell;
    std::unique_ptr<ScopedEnvironment> m_home;
    std::unique_ptr<ScopedEnvironment> m_runtime;
};

//! Turns the event loop until `done` holds or a minute has passed; whether it holds. The child
//! processes' output and exits wake it, and so does a timer, so a wait with nothing left to come
//! ends at the deadline instead of blocking for ever.
template<typename Predicate>
bool turnUntil(Predicate done)
{
    const QDeadlineTimer deadline(std::chrono::minutes(1));
    QTimer wake;
    wake.start(50);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

// Whether a process is gone: no such process, or a zombie nobody has reaped yet.
inline bool isGoneNow(const QString &pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && text.size() > close + 2 && text.at(close + 2) == 'Z';
}

// A killed process takes a moment to die after kill() returns, longer on a busy machine: look
// again until a generous deadline.
inline bool isGone(const QString &pid)
{
    const QDeadlineTimer deadline(std::chrono::seconds(30));
    while (!isGoneNow(pid)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}
