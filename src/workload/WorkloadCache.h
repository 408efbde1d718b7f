#pragma once

#include "workload/Workload.h"

#include <QHash>
#include <QFuture>
#include <QObject>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>

class HiddenStore;
class OrgConfigStore;
class OrgStore;
class Preferences;
class SnapshotNumbers;

//! The workload of each organisation, whole or narrowed to one of its teams, worked out once per
//! change of its inputs: the snapshot, the team, the settings, the hidden keys and the preferences
//! "excludeDrafts" and "showHidden".
//! Readers ask for it as often as they like; nothing is worked out while painting. Main thread
//! only.
//! Working ahead (the application's window), a new snapshot's workloads are worked out on a worker
//! and changed() is signalled once they are ready; until then readers are given the ones made
//! before, so no reader makes them in the turn the snapshot lands.
class WorkloadCache final : public QObject
{
    Q_OBJECT

public:
    static inline const QString excludeDraftsKey = QStringLiteral("excludeDrafts");
    static inline const QString showHiddenKey = QStringLiteral("showHidden");

    WorkloadCache(OrgStore &orgs, OrgConfigStore &configs, HiddenStore &hidden, Preferences &preferences,
                  QObject *parent = nullptr);

    //! The organisation's workload, narrowed to the team with id `teamID` when the snapshot has one
    //! (a team it no longer has narrows nothing); none while it has no snapshot. While a worker
    //! makes a new snapshot's ahead of its readers, the one made before (see setWorksAhead()); a
    //! team first read meanwhile is made from the snapshot before, and on a worker from the new one
    //! once that worker lands.
    std::optional<Workload> workload(const QString &org, const std::optional<QString> &teamID = std::nullopt) const;
    //! Starts working out the organisation's whole workload on a worker thread when it is not kept
    //! for the current inputs, so that a window can build its page meanwhile; the next workload()
    //! of the organisation waits for that one instead of working it out again (a change of the
    //! inputs in between leaves it unused). Nothing without a snapshot.
    void prepare(const QString &org);
    //! After each new snapshot of an organisation whose workloads were read, works them out again
    //! (the whole organisation's and each team's kept) on a worker and signals changed() when they
    //! land, rather than at once; meanwhile workload() gives the ones kept before. A result whose
    //! inputs moved before it landed is dropped: a later change signals for itself. Off by
    //! default: changed() follows each snapshot at once and readers work it out as they ask.
    void setWorksAhead(bool ahead) { m_worksAhead = ahead; }
    //! Times a workload was worked out (tests prove it is once per change).
    int computations() const { return m_computations; }
    //! Times a snapshot was numbered for workloads: once per change of it, whatever the teams.
    int numberings() const { return m_numberings; }
    //! Of the computations, those a worker made after prepare() (tests prove the asking thread was
    //! spared them).
    int preparedComputations() const { return m_preparedComputations; }

    //! The options the workload of `org` is made with: the preferences, the hidden keys, and the
    //! settings' filters with every hidden person among the excluded authors.
    WorkloadOptions options(const QString &org) const;

Q_SIGNALS:
    //! The workload of `org` may read differently (every organisation when empty).
    void changed(const QString &org);

private:
    struct Inputs
    {
        quint64 snapshot = 0;
        quint64 config = 0;
        quint64 hidden = 0;
        bool excludeDrafts = false;
        bool showHidden = false;
        friend bool operator==(const Inputs &, const Inputs &) = default;
    };
    struct Cached
    {
        Inputs inputs;
        Workload workload;
    };
    //! A workload under way on a worker, for the inputs and snapshot revision it was started with.
    struct Prepared
    {
        std::shared_ptr<const SnapshotNumbers> numbers;
        //! By team id (empty: the whole organisation).
        QList<QPair<QString, Workload>> workloads;
        bool numbered = false; //!< whether the numbers were made for it
    };
    struct Pending
    {
        Inputs inputs;
        QFuture<Prepared> result;
        //! The team ids it makes (empty: the whole organisation).
        QStringList teams;
        //! Worked out ahead of its readers, who are told when it lands.
        bool ahead = false;
        //! Teams first read while it ran, given the snapshot before meanwhile (see workload()).
        QStringList late;
    };
    //! The work ahead whose landing signals changed().
    struct Ahead
    {
        quint64 serial = 0;
        Inputs inputs;
    };
    //! Starts the organisation's workloads of `teams` on a worker (a team the snapshot lacks is
    //! left out; none left: the whole organisation's).
    QFuture<Prepared> startPrepared(const QString &org, const OrgSnapshot &snapshot, const Inputs &inputs,
                                    const QStringList &teams, bool ahead);
    //! The organisation's workloads under way, waited for and kept when its inputs are still those.
    void takePrepared(const QString &org) const;
    //! A snapshot's workloads worked out ahead have landed: kept, and changed() signalled, unless a
    //! later change overtook them.
    void landed(const QString &org, quint64 serial);
    //! Starts the workloads read so far of `org` (or only those of the teams `only`) on a worker
    //! for its new snapshot; false when none were read (nothing to keep ahead of).
    bool workAhead(const QString &org, std::optional<QStringList> only = std::nullopt);
    //! A snapshot's numbers, made once per revision and shared by its workloads of every team.
    struct Numbers
    {
        quint64 revision = 0;
        std::shared_ptr<const SnapshotNumbers> numbers;
    };
    Inputs inputsOf(const QString &org) const;
    std::shared_ptr<const SnapshotNumbers> numbersOf(const QString &org, const OrgSnapshot &snapshot) const;
    //! Drops the kept workloads of `org`, whatever their team.
    void forget(const QString &org) const;

    OrgStore &m_orgs;
    OrgConfigStore &m_configs;
    HiddenStore &m_hidden;
    Preferences &m_preferences;
    quint64 m_hiddenRevision = 0;
    //! By organisation and team id (the organisation alone without a team).
    mutable QHash<QPair<QString, QString>, Cached> m_cache;
    mutable QHash<QString, Numbers> m_numbers;
    mutable QHash<QString, Pending> m_pending;
    mutable QHash<QString, Ahead> m_ahead;
    mutable int m_computations = 0;
    mutable int m_preparedComputations = 0;
    mutable int m_numberings = 0;
    bool m_worksAhead = false;
    quint64 m_serial = 0;
};
