#pragma once

#include "dates/PeopleDatesStore.h"
#include "harness/HarnessConfig.h"
#include "harness/HarnessTeamStore.h"
#include "org/OrgConfigStore.h"
#include "storage/CacheWriteQueue.h"
#include "teamdata/TeamFiles.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimeZone>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class HarnessStore;
class StorageHooks;
struct HarnessIndex;

//! One local edit of one team file: the harness's text when the edit began (none: no file then)
//! and the text the file is to have (none: remove it).
struct PendingTeamFile
{
    std::optional<QString> base;
    std::optional<QString> ours;

    friend bool operator==(const PendingTeamFile &, const PendingTeamFile &) = default;

    static constexpr auto fields = std::tuple{json::optional("base", &PendingTeamFile::base),
                                              json::optional("ours", &PendingTeamFile::ours)};
};

using PendingTeamFiles = QMap<QString, PendingTeamFile>;

//! The team data of each organisation with a harness: the team files its harness index read, with
//! what this application last committed and the local edits not yet committed laid over them. The
//! edits wait in one file per organisation (they survive a restart) until they are committed in
//! one commit, merged three ways with whatever the harness changed meanwhile, or discarded. The
//! organisation settings and the people's dates read and stage through it while the organisation
//! has team data. The files are written on a worker, the latest edits of each organisation once
//! the one under way ends, and before the store goes. Main thread only.
class TeamDataStore final : public QObject, public HarnessPeople, public OrgTeamOverlay, public HarnessTeamStore
{
    Q_OBJECT

public:
    using Setup = std::function<std::optional<HarnessConfig>(const QString &org)>;

    //! Restores the pending edits of `folder` (pendingFolder() when empty).
    explicit TeamDataStore(HarnessStore &harness, QString folder = {}, QObject *parent = nullptr);
    ~TeamDataStore() override;

    //! "<data folder>/HarnessPending".
    static QString pendingFolder();

    //! Where an organisation's harness comes from (its stored settings); none for every one until set.
    void setSetup(Setup setup);
    //! The slices of the organisation settings, whose files the team data reads and writes; not
    //! owned. Until set, only the filters' and the people's files.
    void setSlices(const OrgConfigSlices *slices);
    const OrgConfigSlices &slices() const;
    //! What each team file's change is called in change lines and commit messages: path → label.
    QHash<QString, QString> fileLabels() const;
    //! The zone days in team files are written and read in (the user's own by default).
    void setZone(const QTimeZone &zone);
    const QTimeZone &zone() const { return m_zone; }

    //! The organisation's team data; none without a harness, its index, or any team file.
    std::optional<HarnessTeamData> teamData(const QString &org) const;
    //! Path → text of the organisation's team files with the last commit and the edits laid over.
    std::optional<QMap<QString, QString>> harnessFiles(const QString &org) const;
    //! Records changed files (path → new text, none to remove) as pending edits and saves them;
    //! an edit back to the harness's text leaves nothing pending. Nothing without a loaded harness.
    void stageChanges(const QString &org, const QMap<QString, std::optional<QString>> &changes);
    void discardPending(const QString &org);
    void discardAllPending();
    //! Deleting the user's own data drops the edits not yet committed too.
    void registerStorageHooks(StorageHooks &hooks);

    PendingTeamFiles pending(const QString &org) const { return m_pending.value(org); }
    bool isCommitting(const QString &org) const { return m_committing.contains(org); }
    std::optional<QString> error(const QString &org) const;
    //! Why the organisation's pending edits are not on this computer's disk; none once a write of
    //! them has succeeded since. The edits stay in memory and are written again with the next
    //! change or retrySave().
    std::optional<QString> saveError(const QString &org) const;
    //! Writes the organisation's pending edits again.
    void retrySave(const QString &org);
    //! Ends once every write of the organisation's pending edits asked for so far has ended.
    QCoro::Task<> saved(QString org) { return m_saves.written(std::move(org)); }
    quint64 revision() const { return m_revision; }
    //! How many times team files were parsed: what the cache saves.
    int parseCount() const { return m_parses; }

    //! Commits the organisation's pending edits in one commit on its harness branch, each merged
    //! with the harness's text at the head; built again once when the head moved. Never throws:
    //! a failure is kept as the organisation's error.
    QCoro::Task<> commit(QString org);
    //! Writes the settings and people's dates kept on this device into the organisation's harness,
    //! in one commit. Throws what the harness commit throws.
    QCoro::Task<> moveIntoHarness(QString org, OrgConfig config, QMap<QString, PersonDates> people);
    //! Copies the team files of the organisation's harness into `to`, in one commit. Throws, with a
    //! sentence and writing nothing, when the harness is not read, holds no team files or has edits
    //! not yet committed; else what the harness commit throws.
    QCoro::Task<> copyTeamData(QString org, HarnessConfig to) override;

    // HarnessPeople
    std::optional<QMap<QString, PersonDates>> people(const QString &org) const override;
    QMap<QString, QString> unreadablePeople(const QString &org) const override;
    void stageChanges(const QString &org, const QMap<QString, std::optional<QByteArray>> &files) override;
    // OrgTeamOverlay
    bool hasTeamData(const QString &org) const override { return teamData(org).has_value(); }
    quint64 revision(const QString &) const override { return m_revision; }
    OrgConfig apply(const QString &org, const OrgConfig &base) const override;
    std::optional<QString> unreadableFile(const QString &org, const QString &path) const override;
    QMap<QString, QString> unreadableFiles(const QString &org) const override;
    void allowOverwrite(const QString &org) override;
    void stageChanges(const QString &org, const OrgConfig &before, const OrgConfig &after) override;

Q_SIGNALS:
    void pendingChanged(const QString &org);
    void committingChanged(const QString &org);
    void errorChanged(const QString &org);
    void saveErrorChanged(const QString &org);
    //! What teamData() gives for the organisation may have changed (every one when empty), other
    //! than through stageChanges(), whose caller tells its own readers.
    void teamDataChanged(const QString &org);

private:
    struct Written
    {
        QMap<QString, std::optional<QString>> files;
        QSet<QString> before;
    };
    struct Cached
    {
        QString key;
        std::optional<HarnessTeamData> data;
        //! The files `data` was read from, in `zone`.
        QMap<QString, QString> files;
        QTimeZone zone;
    };

    std::shared_ptr<const HarnessIndex> indexOf(const QString &org) const;
    //! The index's files with the last commit laid over while the index has not caught up.
    QMap<QString, QString> knownFiles(const QString &org, const HarnessIndex &index) const;
    void savePending(const QString &org);
    //! The write of the organisation's file as its edits stand (its removal when there are none).
    CacheWriteQueue::Job saveJob(const QString &org) const;
    void restorePending();
    //! The organisation a pending edits file (its name without ".json") was saved for.
    static std::optional<QString> pendingLogin(const QString &fileName);
    void changed(const QString &org);
    void setError(const QString &org, std::optional<QString> sentence);
    void recordWrite(const QString &org, QMap<QString, std::optional<QString>> files, QSet<QString> before);
    //! Commits `files` to the harness and records them as written; false when the store went meanwhile.
    QCoro::Task<bool> writeFiles(QString org, HarnessConfig harness, QMap<QString, QString> files, QString message);

    HarnessStore &m_harness;
    const OrgConfigSlices *m_slices = nullptr;
    QString m_folder;
    Setup m_setup;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
    QMap<QString, PendingTeamFiles> m_pending;
    QSet<QString> m_committing;
    QMap<QString, QString> m_errors;
    //! The unreadable team files the user chose to write over, by organisation.
    QMap<QString, QSet<QString>> m_overwriteAllowed;
    QMap<QString, Written> m_written;
    quint64 m_revision = 0;
    mutable QHash<QString, Cached> m_cache;
    mutable int m_parses = 0;
    // Last, so that it goes first and writes what is still waiting while the edits are here.
    CacheWriteQueue m_saves;
};
