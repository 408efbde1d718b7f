#pragma once

#include <QDBusConnection>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class FolderLock;

//! One running Dovrin per data folder: two copies on the same folder would both sync and both
//! write its caches.
//!
//! The first launch takes a lock file inside the data folder, which decides who owns it, and then
//! owns a well-known name on the session bus, derived from the data folder (so copies on different
//! folders, such as parallel tests, run side by side). A later launch on the same folder finds the
//! lock taken, hands its arguments to the name's owner over the bus (the desktop's way for
//! single-instance applications) and is told to exit. Without a session bus, or when the owner
//! sits on another bus, the lock file alone keeps the second copy out. Main thread only.
class SingleInstance final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    enum class Outcome {
        Owned,      //!< this is the one instance: go on and start
        HandedOver, //!< the running instance took the arguments: exit successfully
        Refused,    //!< another instance holds the folder and could not be reached: exit, saying why
    };

    struct Claim
    {
        Outcome outcome = Outcome::Refused;
        //! For Refused: the sentence for the terminal.
        QString message;
    };

    //! `dataFolder` is made (private) when missing. A `bus` that is not connected means "no session
    //! bus": only the lock file is used.
    SingleInstance(QString dataFolder, QDBusConnection bus, QObject *parent = nullptr);
    //! As above, with the bus connected by `connectBus` on the claim's worker (see beginClaim).
    SingleInstance(QString dataFolder, std::function<QDBusConnection()> connectBus, QObject *parent = nullptr);
    //! Gives the name and the lock back.
    ~SingleInstance() override;

    //! Tries to become the instance of the data folder; when another holds it, hands it
    //! `arguments` (the launch's own, without the program name). Blocks until the other answered
    //! (its reply is awaited in a local event loop) or a few seconds passed. Once per object.
    //! The instance that takes the lock is told so at once: its name on the bus, which later
    //! launches hand over to, is asked for on the claim's worker meanwhile.
    Claim claim(const QStringList &arguments);

    //! Begins the claim: takes the lock here (which makes the data folder and its lock file, and
    //! nothing else), which decides at once, then connects to the bus and asks for the name on a
    //! worker, several milliseconds of round trips that the launch spends meanwhile on what writes
    //! nothing. claim() waits for that worker only to hand over, when another launch holds the
    //! lock. At most once, before claim().
    void beginClaim();

    //! The bus name an instance on `dataFolder` owns.
    static QString serviceName(const QString &dataFolder);

Q_SIGNALS:
    //! Another launch on the same folder handed over its arguments: bring the program forward and
    //! handle them as a launch's own.
    void activated(const QStringList &arguments);

private:
    //! What the part of the claim that waits on no other instance found.
    struct Start
    {
        QDBusConnection bus{QString()};
        bool ownsService = false;
    };
    //! The lock's answer: Owned, or Refused with the sentence, and whether another launch holds it.
    struct Lock
    {
        Claim claim;
        bool heldElsewhere = false;
    };
    Start start(bool owned);
    Start join();
    Lock takeLock();
    //! Waits a little for the holder of the lock to own its name: it asks for it just after taking
    //! the lock. Whether it does.
    bool waitForOwner() const;

    QString m_folder;
    std::function<QDBusConnection()> m_connectBus;
    QFuture<Start> m_start;
    Lock m_lockDecision;
    QDBusConnection m_bus;
    QString m_service;
    std::unique_ptr<FolderLock> m_lock;
    QObject *m_receiver = nullptr;
    bool m_ownsService = false;
    bool m_joined = false;
};
