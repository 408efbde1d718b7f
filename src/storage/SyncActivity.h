#pragma once

#include "sync/SyncRun.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

//! The latest sync run of each kind for each organisation: what the sync footer and panel show.
//! One per application, made at start-up; runs live in memory only. Main thread only.
//!
//! The activity keeps the run it lists alive; a store keeps its own run alive while it works, so a
//! run replaced while under way can still be updated and finished (nobody sees it any more).
class SyncActivity final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncActivity)

public:
    using Runs = QHash<QString, QMap<SyncRun::Kind, std::shared_ptr<SyncRun>>>;

    explicit SyncActivity(QObject *parent = nullptr);
    ~SyncActivity() override;

    //! Every listed run, by organisation login and kind.
    const Runs &runs() const { return m_runs; }

    //! Opens a new run of `kind` for `org` and lists it in place of the one before.
    std::shared_ptr<SyncRun> begin(SyncRun::Kind kind, const QString &org);
    //! The organisation's runs, in kind order.
    QList<std::shared_ptr<SyncRun>> orgRuns(const QString &org) const;
    //! Whether any listed run of the organisation is under way.
    bool isSyncing(const QString &org) const;

    //! Forgets every run of every organisation (the snapshot cache clear).
    void removeAll();
    //! Forgets the runs of one kind, of every organisation (a store clearing its own cache).
    void removeRuns(SyncRun::Kind kind);

    //! What a store could not write to the disk, by what the user knows it as ("Field notes",
    //! "Preferences"): each is named by the footer's "Not saved" until its store saves again.
    //! A store reports here what it also says in place; none clears the entry.
    void setUnsaved(const QString &what, std::optional<QString> sentence);
    //! What could not be saved → why, in the order of the names.
    const QMap<QString, QString> &unsaved() const { return m_unsaved; }

Q_SIGNALS:
    //! The organisation's listed runs changed: a run was begun or forgotten, or a listed run's
    //! steps, costs, failure or end changed.
    void orgChanged(const QString &org);
    //! unsaved() changed.
    void unsavedChanged();

private:
    Runs m_runs;
    QMap<QString, QString> m_unsaved;
};
