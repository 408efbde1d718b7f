#pragma once

#include <QList>
#include <QObject>

#include <csignal>
#include <initializer_list>

class QSocketNotifier;

//! Turns the signals that ask a program to end (SIGTERM from the session or `kill`, SIGINT from
//! Ctrl+C in a terminal) into a Qt signal on the main thread, so the program can quit the way its
//! Quit command does and keep its state, instead of dying where it stands.
//!
//! The handler only writes the signal's number into a socket pair (all a signal handler may
//! safely do); a socket notifier reads it in the event loop. One object at a time: a second
//! would take the signals over. Main thread only.
class QuitSignals final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuitSignals)

public:
    explicit QuitSignals(std::initializer_list<int> signalNumbers = {SIGTERM, SIGINT}, QObject *parent = nullptr);
    //! Gives the signals back their default handling.
    ~QuitSignals() override;

Q_SIGNALS:
    //! A quit signal arrived; `signalNumber` says which.
    void received(int signalNumber);

private:
    void readSignals();

    QList<int> m_signals;
    QSocketNotifier *m_notifier = nullptr;
};
