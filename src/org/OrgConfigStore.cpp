#include "org/OrgConfigStore.h"

#include "foundation/Logging.h"
#include "platform/Preferences.h"
#include "storage/StorageSettings.h"
#include "storage/UserDatabase.h"

#include <QPointer>
#include <QVariantMap>

#include <algorithm>

OrgConfigStore::OrgConfigStore(UserDatabase &database, Preferences &preferences, QObject *parent)
    : QObject(parent)
    , m_database(database)
    , m_preferences(preferences)
{
    m_focus = loadFocus(m_preferences);
    QPointer<OrgConfigStore> self(this);
    m_database.addListener([self] {
        if (self)
            self->reload();
    });
}

OrgConfigStore::~OrgConfigStore() = default;

void OrgConfigStore::ensureRead() const
{
    if (m_read)
        return;
    m_read = true;
    load(m_configs, m_unreadable);
}

void OrgConfigStore::load(QMap<QString, OrgConfig> &configs, QMap<QString, Unreadable> &unreadable) const
{
    ++m_reads;
    configs.clear();
    unreadable.clear();
    // Read as text first: a record of the wrong shape reaches the store instead of being left out.
    const auto stored = m_database.loadOrgConfigs<json::RawJson>();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        try {
            OrgConfig config = m_slices.decode(it->text);
            if (!config.isEmpty())
                configs.insert(it.key(), std::move(config));
        } catch (const json::DecodeError &error) {
            unreadable.insert(it.key(), Unreadable { error.message() });
        }
    }
}

void OrgConfigStore::addSlices(const std::function<void(OrgConfigSlices &)> &add)
{
    add(m_slices);
    // Records read without these slices kept their keys as stored: they are read again. Before the
    // first read (start-up, while the features register) there is nothing to read again.
    if (m_read)
        reload();
}

// --- Reading -------------------------------------------------------------------------------------

quint64 OrgConfigStore::storeRevision(const QString &org) const
{
    return std::max(m_allRevision, m_orgRevision.value(org));
}

quint64 OrgConfigStore::teamRevision(const QString &org) const
{
    return m_team ? m_team->revision(org) : 0;
}

const QMap<QString, OrgConfig> &OrgConfigStore::configs() const
{
    ensureRead();
    return m_configs;
}

bool OrgConfigStore::isUnreadable(const QString &org) const
{
    ensureRead();
    return m_unreadable.contains(org);
}

quint64 OrgConfigStore::revision(const QString &org) const
{
    ensureRead();
    return storeRevision(org) + teamRevision(org);
}

const OrgConfig &OrgConfigStore::mergedConfig(const QString &org) const
{
    const quint64 ownRevision = storeRevision(org);
    const quint64 teamRev = teamRevision(org);
    Cached &cached = m_merged[org];
    if (cached.value && cached.storeRevision == ownRevision && cached.teamRevision == teamRev)
        return *cached.value;
    ensureRead();

    // A record that cannot be read counts as the defaults until the user resets it.
    OrgConfig base = m_configs.value(org);
    if (m_team && m_team->hasTeamData(org))
        base = m_team->apply(org, base);
    base.focusRepos.reset();
    cached = Cached { ownRevision, teamRev, std::make_shared<const OrgConfig>(std::move(base)) };
    // What a reader sees from now on: a later change is told by how it differs from this.
    if (!m_observing && !m_heard.contains(org))
        m_heard.insert(org, observe(org));
    return *m_merged[org].value;
}

const OrgConfig &OrgConfigStore::config(const QString &org) const
{
    const OrgConfig &merged = mergedConfig(org);
    const quint64 ownRevision = storeRevision(org);
    const quint64 teamRev = teamRevision(org);
    Cached &cached = m_effective[org];
    if (cached.value && cached.storeRevision == ownRevision && cached.teamRevision == teamRev)
        return *cached.value;

    const auto focused = m_focus.constFind(org);
    std::optional<RepoProject> project;
    if (focused != m_focus.cend())
        project = repoProjects::find(merged.get<RepoProjectSettings>().repoProjects, *focused);
    if (!project) {
        // No focus, or one on a project that is gone: the merged settings serve as they are.
        cached = Cached { ownRevision, teamRev, m_merged.value(org).value };
        return *cached.value;
    }
    OrgConfig effective = merged;
    effective.focusRepos = NameSet(project->repos);
    cached = Cached { ownRevision, teamRev, std::make_shared<const OrgConfig>(std::move(effective)) };
    return *cached.value;
}

// --- Records that could not be read --------------------------------------------------------------

QString OrgConfigStore::readFailure(const QString &org) const
{
    ensureRead();
    const auto it = m_unreadable.constFind(org);
    if (it == m_unreadable.cend())
        return {};
    return tr("The stored settings of %1 could not be read (%2). They are kept as they are and "
              "nothing is saved over them; reset the settings to start again from the defaults.")
        .arg(org, it->reason);
}

void OrgConfigStore::resetStoredSettings(const QString &org)
{
    ensureRead();
    const bool wasUnreadable = m_unreadable.remove(org) > 0;
    const bool hadRecord = m_configs.remove(org) > 0;
    m_database.saveOrgConfigJson(org, std::nullopt);
    if (wasUnreadable || hadRecord)
        changed(org);
}

// --- Writing -------------------------------------------------------------------------------------

bool OrgConfigStore::update(const QString &org, const Change &change)
{
    ensureRead();
    // Saving over a record we could not read would lose it for good.
    if (m_unreadable.contains(org))
        return false;

    const OrgConfig before = mergedConfig(org);
    OrgConfig after = before;
    change(after);
    after.focusRepos.reset();
    if (after == before)
        return false;
    if (!m_slices.covers(after)) {
        // Saved, it would lose the change: a slice nobody registered is not written.
        qCWarning(lcOrg) << "a change of the settings of" << org << "sets a slice that is not registered; not saved";
        return false;
    }

    if (m_team && m_team->hasTeamData(org)) {
        m_team->stageChanges(org, before, after);
        // Slices that travel in no team file (the harnesses) are this device's own: they stay in
        // the local record.
        if (m_slices.localSlicesDiffer(before, after)) {
            OrgConfig local = m_configs.value(org);
            m_slices.copyLocalSlices(after, local);
            store(org, local);
        } else {
            changed(org);
        }
        return true;
    }
    store(org, after);
    return true;
}

void OrgConfigStore::store(const QString &org, const OrgConfig &record)
{
    std::optional<OrgConfig> kept;
    if (!record.isEmpty()) {
        kept = record;
        kept->focusRepos.reset();
    }
    if (kept)
        m_configs.insert(org, *kept);
    else
        m_configs.remove(org);
    m_database.saveOrgConfigJson(org, kept ? std::optional(m_slices.encode(*kept)) : std::nullopt);
    changed(org);
}

void OrgConfigStore::changed(const QString &org)
{
    m_orgRevision.insert(org, ++m_counter);
    notify(org);
}

OrgConfigStore::Heard OrgConfigStore::observe(const QString &org) const
{
    Heard now;
    now.effective = [&]() -> std::shared_ptr<const OrgConfig> {
        config(org);
        return m_effective.value(org).value;
    }();
    now.local = m_configs.value(org);
    if (const auto it = m_unreadable.constFind(org); it != m_unreadable.cend())
        now.unreadable = *it;
    now.teamFileProblems = teamFileProblems(org);
    return now;
}

void OrgConfigStore::notify(const QString &org)
{
    // Working out the new state must not count as a reader having seen it.
    m_observing = true;
    Heard now = observe(org);
    m_observing = false;
    OrgConfigChange change { org, {}, false };
    const auto was = m_heard.constFind(org);
    if (was == m_heard.cend()) {
        // Nobody has been told about this organisation yet: whatever they read may have changed.
        change.shared = true;
        change.slices = now.effective->heldSlices();
    } else {
        auto compare = [&change](const OrgConfig &before, const OrgConfig &after) {
            if (static_cast<const OrgFilters &>(before) != static_cast<const OrgFilters &>(after)
                || before.otherMembers() != after.otherMembers())
                change.shared = true;
            for (const orgconfig::SliceId id : before.differingSlices(after)) {
                if (!change.slices.contains(id))
                    change.slices.append(id);
            }
        };
        if (was->effective != now.effective)
            compare(*was->effective, *now.effective);
        compare(was->local, now.local);
        if (was->unreadable != now.unreadable || was->teamFileProblems != now.teamFileProblems)
            change.shared = true;
    }
    m_heard.insert(org, std::move(now));
    // A pull of the harness that brought nothing new, a reload that read the same: nobody hears it.
    if (!change.shared && change.slices.isEmpty())
        return;
    // A slice heard by its followers only (a view's layout) changed alone: the listeners of the
    // whole settings do not read it.
    const bool followedOnly = !change.shared
        && std::all_of(change.slices.cbegin(), change.slices.cend(),
                       [this](orgconfig::SliceId id) { return m_slices.isFollowedOnly(id); });
    if (!followedOnly)
        Q_EMIT configChanged(org);
    Q_EMIT settingsChanged(change);
}

bool OrgConfigChange::touches(const QList<orgconfig::SliceId> &interest) const
{
    if (shared)
        return true;
    return std::any_of(
        slices.cbegin(), slices.cend(), [&interest](orgconfig::SliceId id) { return interest.contains(id); });
}

QMetaObject::Connection OrgConfigStore::followSlices(
    QObject *receiver, QList<orgconfig::SliceId> interest, std::function<void(const QString &org)> heard)
{
    return connect(this, &OrgConfigStore::settingsChanged, receiver,
        [interest = std::move(interest), heard = std::move(heard)](const OrgConfigChange &change) {
            if (change.touches(interest))
                heard(change.org);
        });
}

void OrgConfigStore::reload()
{
    // Not read yet: the first read will see the change.
    if (!m_read)
        return;
    QMap<QString, OrgConfig> configs;
    QMap<QString, Unreadable> unreadable;
    load(configs, unreadable);
    if (configs == m_configs && unreadable == m_unreadable)
        return;

    QStringList touched;
    auto collect = [&touched](const auto &before, const auto &after) {
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (!after.contains(it.key()) || after.value(it.key()) != it.value())
                touched.append(it.key());
        }
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            if (!before.contains(it.key()))
                touched.append(it.key());
        }
    };
    collect(m_configs, configs);
    collect(m_unreadable, unreadable);
    touched.removeDuplicates();

    m_configs = std::move(configs);
    m_unreadable = std::move(unreadable);
    changedAll(touched);
}

void OrgConfigStore::changedAll(const QStringList &orgs)
{
    // Every revision first: a listener of the first may read the others before it is their turn.
    for (const QString &org : orgs)
        m_orgRevision.insert(org, ++m_counter);
    for (const QString &org : orgs)
        notify(org);
}

void OrgConfigStore::clear()
{
    QStringList touched = m_configs.keys() + m_unreadable.keys();
    touched.removeDuplicates();
    m_configs.clear();
    m_unreadable.clear();
    changedAll(touched);
}

void OrgConfigStore::provideTo(StorageHooks &hooks)
{
    hooks.provideOrgConfigs(
        this, [this] {
            ensureRead();
            return int(m_configs.size() + m_unreadable.size());
        },
        [this] {
            clear();
            m_database.deleteAllOrgConfigs();
        });
    // Every change of a stored record counts, one of a slice heard by its followers only too.
    connect(this, &OrgConfigStore::settingsChanged, &hooks, &StorageHooks::notifyUserDataChanged);
}

// --- Team data -----------------------------------------------------------------------------------

void OrgConfigStore::setTeam(OrgTeamOverlay *team)
{
    m_team = team;
    teamDataChanged();
}

void OrgConfigStore::teamDataChanged(const QString &org)
{
    if (!org.isEmpty()) {
        changed(org);
        return;
    }
    m_allRevision = ++m_counter;
    QStringList orgs = m_configs.keys() + m_merged.keys();
    orgs.removeDuplicates();
    for (const QString &one : std::as_const(orgs))
        notify(one);
}

// --- Focus ---------------------------------------------------------------------------------------

QMap<QString, QUuid> OrgConfigStore::loadFocus(const Preferences &preferences)
{
    QMap<QString, QUuid> focus;
    const QVariant stored = preferences.value(focusPreferenceKey);
    if (stored.typeId() != QMetaType::QVariantMap)
        return focus;
    const QVariantMap map = stored.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value().typeId() != QMetaType::QString)
            return {};
    }
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QString text = it.value().toString();
        const QUuid id = text.size() == 36 ? QUuid::fromString(text) : QUuid();
        if (!id.isNull())
            focus.insert(it.key(), id);
    }
    return focus;
}

void OrgConfigStore::setFocus(const std::optional<QUuid> &project, const QString &org)
{
    const auto current = m_focus.constFind(org);
    const std::optional<QUuid> before = current == m_focus.cend() ? std::nullopt : std::optional(*current);
    if (before == project)
        return;
    if (project)
        m_focus.insert(org, *project);
    else
        m_focus.remove(org);

    QVariantMap stored;
    for (auto it = m_focus.cbegin(); it != m_focus.cend(); ++it)
        stored.insert(it.key(), it.value().toString(QUuid::WithoutBraces).toUpper());
    m_preferences.setValue(focusPreferenceKey, stored);

    Q_EMIT focusChanged(org);
    changed(org);
}

std::optional<RepoProject> OrgConfigStore::focusedProject(const QString &org) const
{
    const auto it = m_focus.constFind(org);
    if (it == m_focus.cend())
        return std::nullopt;
    return repoProjects::find(mergedConfig(org).get<RepoProjectSettings>().repoProjects, *it);
}
