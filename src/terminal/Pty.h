#pragma once

#include <QByteArray>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

class QSocketNotifier;
class QTimer;

namespace terminal {

//! A program running in a pseudo-terminal of its own: a new session with the terminal as its
//! controlling terminal, nothing else of ours inherited. Output arrives in bounded pieces on the
//! main thread; the end is reported once the program has been reaped.
class Pty : public QObject
{
    Q_OBJECT
public:
    //! The most one wake-up reads, so a flood of output leaves the event loop room to breathe.
    static constexpr qsizetype readChunk = 16 * 1024;
    //! How long terminate() waits after the hang-up before it kills.
    static constexpr int terminateGraceMs = 2000;

    explicit Pty(QObject *parent = nullptr);
    ~Pty() override;

    //! Starts `executable` (a path, or a name looked up on PATH) with `arguments`, the environment
    //! `environment` ("NAME=value" texts, nothing else inherited), argument zero `argv0` (the
    //! executable's name when empty) in `workingDirectory`, on a terminal of `cells` columns x rows.
    //! False, with errorString(), when it could not be started; a program that cannot be run once
    //! forked ends with exit code 127 after saying why on the terminal.
    bool start(const QString &executable, const QStringList &arguments, const QStringList &environment,
               const QString &argv0, const QString &workingDirectory, QSize cells);

    //! Queues bytes for the program's input; they are written as the terminal takes them.
    void write(const QByteArray &bytes);
    //! Tells the terminal (and so the program, by SIGWINCH) its new size in columns x rows.
    void resize(QSize cells);
    //! Stops reading the program's output for a while (a reader that has fallen behind); the
    //! program blocks once the terminal's buffer is full.
    void setReadingPaused(bool paused);
    //! Hangs up the program's process group, and kills it when it is still there after the grace.
    void terminate();

    //! Bytes of output the terminal holds that have not been read yet.
    qsizetype pendingOutput() const;

    qint64 pid() const { return m_pid; }
    //! The process group in the terminal's foreground (the program the keyboard reaches now); 0
    //! when nothing runs or it cannot be told.
    qint64 foregroundProcessGroup() const;
    //! True from start() until finished() has been emitted.
    bool isRunning() const { return m_pid > 0 || m_finishing; }
    QSize size() const { return m_size; }
    QString errorString() const { return m_error; }

Q_SIGNALS:
    void dataReceived(const QByteArray &bytes);
    //! Once per start: the exit code, or for a program ended by a signal, 128 + the signal and
    //! `crashed` true.
    void finished(int exitCode, bool crashed);

private:
    void readOutput();
    void writePending();
    void reap();
    void drain();
    void closeMaster();

    int m_master = -1;
    int m_pidFd = -1;
    qint64 m_pid = 0;
    QSize m_size;
    QString m_error;
    QByteArray m_toWrite;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QSocketNotifier *m_exitNotifier = nullptr;
    QTimer *m_exitPoll = nullptr;
    QTimer *m_killTimer = nullptr;
    int m_exitStatus = 0;
    int m_drainLeft = 0;
    bool m_finishing = false;
    bool m_readingPaused = false;
};

//! A process of this computer as /proc tells it.
struct ProcessName
{
    //! The kernel's short name of the program ("claude", "node", "bash").
    QString command;
    //! Its arguments, the first being the name it was started by.
    QStringList arguments;
};

//! The processes of the process group `group`, read from /proc; empty when none can be read.
QList<ProcessName> processGroupMembers(qint64 group);

} // namespace terminal
