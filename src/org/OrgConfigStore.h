#pragma once

#include "org/OrgConfig.h"
#include "org/OrgConfigSlices.h"
#include "org/RepoProject.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class Preferences;
class StorageHooks;
class UserDatabase;

//! The team's shared settings kept in the organisation's harness, laid over the local record.
//! The harness team store implements it; until it is handed over, every read and write works on
//! the local records alone.
class OrgTeamOverlay
{
public:
    virtual ~OrgTeamOverlay() = default;
    //! Whether the harness holds the team's settings for `org` now.
    virtual bool hasTeamData(const QString &org) const = 0;
    //! Changes whenever what apply() gives for `org` changes.
    virtual quint64 revision(const QString &org) const = 0;
    //! `base` with every slice that travels in team data replaced from it; the others stay the base's.
    virtual OrgConfig apply(const QString &org, const OrgConfig &base) const = 0;
    //! Records the team files that differ between the two records as pending harness changes.
    virtual void stageChanges(const QString &org, const OrgConfig &before, const OrgConfig &after) = 0;
    //! Why the team file at `path` did not read (its slice then has its defaults); none when it read.
    virtual std::optional<QString> unreadableFile(const QString &org, const QString &path) const
    {
        Q_UNUSED(org);
        Q_UNUSED(path);
        return std::nullopt;
    }
    //! Path → why, for every team file of `org` that did not read and is kept from being written
    //! over: changes to it are not staged until allowOverwrite().
    virtual QMap<QString, QString> unreadableFiles(const QString &org) const
    {
        Q_UNUSED(org);
        return {};
    }
    //! The user chose to write the settings shown over the files that did not read.
    virtual void allowOverwrite(const QString &org) { Q_UNUSED(org); }
};

//! What one change of an organisation's settings touched, so that a listener hears only what it reads.
struct OrgConfigChange
{
    QString org;
    //! The feature slices whose value changed, in the effective settings or in the stored record.
    QList<orgconfig::SliceId> slices;
    //! The part no single feature owns changed (every feature reads it): the filters, the focus,
    //! members no slice reads, or whether the stored record or a team file reads.
    bool shared = false;

    //! Whether a listener that reads the slices `interest` (and the shared part) has to hear it.
    bool touches(const QList<orgconfig::SliceId> &interest) const;
};

//! Every organisation's settings: the locally stored records (kept in the user database), the
//! team's settings from the harness laid over them, and the repository project each organisation
//! is focused on. Main thread only; one for the application.
//!
//! Reads are cached: config() and mergedConfig() work an organisation's settings out once per
//! change of their inputs (its stored record, its focus, its team data) and hand out the same
//! object until then. Every change goes through update().
//!
//! A stored record that cannot be read is never overwritten: the organisation works with the
//! defaults, readFailure() says why for the settings page, edits are refused, and only
//! resetStoredSettings() replaces the record.
class OrgConfigStore final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrgConfigStore)

public:
    using Change = std::function<void(OrgConfig &)>;

    //! Loads the focus preference, and reloads when the database notices another process's change.
    //! The stored records are read when first needed, so the slices the features register at
    //! start-up, before anything reads, cost no second read.
    OrgConfigStore(UserDatabase &database, Preferences &preferences, QObject *parent = nullptr);
    ~OrgConfigStore() override;

    // --- Slices ----------------------------------------------------------------------------------

    //! The slices features registered: how the records are read and written.
    const OrgConfigSlices &slices() const { return m_slices; }
    //! Registers the slice T (see OrgConfigSlices::add), then reads the stored records again (when
    //! they were read already) so that they hold it. False, and nothing changes, when it is refused.
    template<typename T>
    bool addSlice(SliceKeeping<T> keeping = {})
    {
        bool added = false;
        addSlices([&added, &keeping](OrgConfigSlices &slices) { added = slices.add<T>(std::move(keeping)); });
        return added;
    }
    //! Lets `add` register slices, then reads the stored records again once when they were read.
    void addSlices(const std::function<void(OrgConfigSlices &)> &add);

    // --- Reading ---------------------------------------------------------------------------------

    //! The locally stored record of each organisation that has one (none is empty).
    const QMap<QString, OrgConfig> &configs() const;
    //! The effective settings: merged, with the focused project's repositories as focusRepos. The
    //! reference stays valid until the organisation's settings next change.
    const OrgConfig &config(const QString &org) const;
    //! The stored record (or the defaults) with the team's settings laid over it; no focus.
    const OrgConfig &mergedConfig(const QString &org) const;
    //! Changes whenever config(org) may give something else: the key for caches derived from it.
    quint64 revision(const QString &org) const;

    // --- Records that could not be read ----------------------------------------------------------

    bool isUnreadable(const QString &org) const;
    //! The sentence for the settings page while the stored record cannot be read; empty otherwise.
    QString readFailure(const QString &org) const;
    //! Deletes the organisation's stored record (readable or not): it starts again from the defaults.
    void resetStoredSettings(const QString &org);

    // --- Writing ---------------------------------------------------------------------------------

    //! The one write path: applies `change` to a copy of the merged settings and, when that changed
    //! anything, stages it in the harness's team data or saves the local record. False when nothing
    //! was written (no change, or the stored record cannot be read).
    bool update(const QString &org, const Change &change);
    //! Reads the records again (the database's listener); notifies only what changed.
    void reload();
    //! How many times the stored records have been read.
    int recordReads() const { return m_reads; }
    //! The user's data was deleted: forget every record (the caller empties the database).
    void clear();
    //! Lets the storage pane count the stored settings and delete them all (memory first, then
    //! the database's records).
    void provideTo(StorageHooks &hooks);

    // --- Team data -------------------------------------------------------------------------------

    //! Handed over once at start-up; not owned.
    void setTeam(OrgTeamOverlay *team);
    OrgTeamOverlay *team() const { return m_team; }
    //! Why the organisation's team file at `path` did not read; none when it read or there is none.
    std::optional<QString> teamFileProblem(const QString &org, const QString &path) const
    {
        return m_team ? m_team->unreadableFile(org, path) : std::nullopt;
    }
    //! OrgTeamOverlay::unreadableFiles() of the team data, none without it.
    QMap<QString, QString> teamFileProblems(const QString &org) const
    {
        return m_team ? m_team->unreadableFiles(org) : QMap<QString, QString>();
    }
    void writeOverUnreadableTeamFiles(const QString &org)
    {
        if (m_team)
            m_team->allowOverwrite(org);
    }
    //! The team data of `org` (of every organisation when empty) changed.
    void teamDataChanged(const QString &org = {});

    // --- Listening -------------------------------------------------------------------------------

    //! Calls `heard(org)` on the receiver's thread after each change of an organisation's settings
    //! that touches the shared part or one of the slices `Slices`; a change of another feature's
    //! slice alone (a field view's layout, say) passes by.
    template<typename... Slices>
    QMetaObject::Connection follow(QObject *receiver, std::function<void(const QString &org)> heard)
    {
        return followSlices(receiver, { orgconfig::sliceId<Slices>()... }, std::move(heard));
    }
    QMetaObject::Connection followSlices(QObject *receiver, QList<orgconfig::SliceId> interest,
                                         std::function<void(const QString &org)> heard);

    // --- Focus -----------------------------------------------------------------------------------

    const QMap<QString, QUuid> &focus() const { return m_focus; }
    //! Sets or clears the organisation's focus and writes the "repoFocus" preference.
    void setFocus(const std::optional<QUuid> &project, const QString &org);
    std::optional<RepoProject> focusedProject(const QString &org) const;
    //! The "repoFocus" preference: login → project id; entries that are not UUIDs are dropped,
    //! and a value of the wrong kind gives none at all.
    static QMap<QString, QUuid> loadFocus(const Preferences &preferences);
    static inline const QString focusPreferenceKey = QStringLiteral("repoFocus");

    // --- Named changes ---------------------------------------------------------------------------
    // Each is one update(); names and logins compare without letter case.

    void toggleExcludedRepo(const QString &org, const QString &repo);
    void toggleRepoWithoutReview(const QString &org, const QString &repo);
    void toggleExcludedPerson(const QString &org, const QString &login);
    //! One update() of the slice T.
    template<typename T>
    bool updateSlice(const QString &org, const std::function<void(T &)> &change)
    {
        return update(org, [&change](OrgConfig &c) { c.change<T>(change); });
    }

    // --- Repository projects ---------------------------------------------------------------------

    //! Appends "New project" with no repositories; its id.
    QUuid addRepoProject(const QString &org);
    void renameRepoProject(const QString &org, const QUuid &id, const QString &name);
    //! Clears the organisation's focus first when it is on this project.
    void removeRepoProject(const QString &org, const QUuid &id);
    void addRepoToProject(const QString &org, const QUuid &id, const QString &repo);
    void removeRepoFromProject(const QString &org, const QUuid &id, const QString &repo);

Q_SIGNALS:
    //! The settings of `org` changed (stored record, team data, focus or readability). Sent only
    //! when something a reader can see differs from what the last signal announced, and not for a
    //! change of slices heard by their followers only (SliceKeeping::followedOnly) alone.
    void configChanged(const QString &org);
    //! The same change, with what it touched (see follow()).
    void settingsChanged(const OrgConfigChange &change);
    //! The focus of `org` changed.
    void focusChanged(const QString &org);

private:
    struct Unreadable
    {
        QString reason;
        friend bool operator==(const Unreadable &, const Unreadable &) = default;
    };
    //! What readers were last told about an organisation: compared with the state after a change
    //! to tell what the change touched.
    struct Heard
    {
        std::shared_ptr<const OrgConfig> effective;
        OrgConfig local;
        std::optional<Unreadable> unreadable;
        QMap<QString, QString> teamFileProblems;
    };
    struct Cached
    {
        quint64 storeRevision = 0;
        quint64 teamRevision = 0;
        std::shared_ptr<const OrgConfig> value;
    };

    void ensureRead() const;
    void load(QMap<QString, OrgConfig> &configs, QMap<QString, Unreadable> &unreadable) const;
    void store(const QString &org, const OrgConfig &record);
    void changed(const QString &org);
    void changedAll(const QStringList &orgs);
    //! Tells readers what changed about `org` since they last heard, if anything.
    void notify(const QString &org);
    Heard observe(const QString &org) const;
    quint64 storeRevision(const QString &org) const;
    quint64 teamRevision(const QString &org) const;

    UserDatabase &m_database;
    Preferences &m_preferences;
    OrgConfigSlices m_slices;
    OrgTeamOverlay *m_team = nullptr;
    // Read on first use (ensureRead), hence mutable.
    mutable bool m_read = false;
    mutable int m_reads = 0;
    mutable QMap<QString, OrgConfig> m_configs;
    mutable QMap<QString, Unreadable> m_unreadable;
    QMap<QString, QUuid> m_focus;

    // Revisions: one counter; an organisation's own changes and changes of all at once each take
    // the next number.
    quint64 m_counter = 0;
    quint64 m_allRevision = 0;
    QHash<QString, quint64> m_orgRevision;
    mutable QHash<QString, Cached> m_merged;
    mutable QHash<QString, Cached> m_effective;
    // Seeded when an organisation's settings are first worked out (what readers can have seen).
    mutable QHash<QString, Heard> m_heard;
    bool m_observing = false;
};
