/*
 * Turns the stores' state into rows for the three settings lists and writes the user's changes
 * back. Data goes one way round: a store's signal leads to reload() or publish(), which build
 * fresh rows and hand them to setRows(). setData() does not touch a row; it toggles the store, and
 * the row follows when the store announces the change. A row pointer must therefore not be used
 * after a toggle, which is why the key is copied first.
 */
#include "org/SettingsPaneModels.h"

#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "storage/HiddenStore.h"

namespace {

//! Whether a store's change of `changed` (every organisation when empty) is one of `org`.
bool concerns(const QString &org, const QString &changed)
{
    return changed.isEmpty() || changed == org;
}

//! A check state written as a Qt::CheckState or as a Boolean.
bool isOn(const QVariant &value)
{
    // The Boolean is tested first because true converts to the integer 1, which is
    // Qt::PartiallyChecked and not Qt::Checked (2), so it would read as off. A partially checked
    // state does read as off.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    return value.toInt() == Qt::Checked;
}

QVariant checkState(bool on)
{
    return on ? Qt::Checked : Qt::Unchecked;
}

// The roles the three lists share; each model adds its own to the returned copy. The base class's
// names are not merged in.
QHash<int, QByteArray> commonRoleNames()
{
    return { { Qt::DisplayRole, "title" }, { settingsroles::Key, "key" }, { settingsroles::Detail, "detail" } };
}

} // namespace

// Looked up again on each call. The models copy what they need into their rows and do not keep the
// pointer, so a replaced snapshot leaves nothing dangling in them.
const OrgSnapshot *snapshotOf(const SettingsPaneSources &sources)
{
    return sources.orgs.snapshot(sources.org);
}

void followStores(QObject *model, const SettingsPaneSources &sources, std::function<void()> reload,
    std::function<void()> publish)
{
    // A settings change cannot add or remove options, only alter how they count, so publish is
    // enough. The organisation is copied into the lambda because `sources` is only a reference
    // here.
    QObject::connect(&sources.configs, &OrgConfigStore::configChanged, model,
        [org = sources.org, publish = std::move(publish)](const QString &changed) {
            if (concerns(org, changed))
                publish();
        });
    // A new snapshot may bring other repositories or people, so the options are worked out again;
    // reload() then publishes by itself.
    QObject::connect(&sources.orgs, &OrgStore::snapshotChanged, model,
        [org = sources.org, reload = std::move(reload)](const QString &changed) {
            if (concerns(org, changed))
                reload();
        });
}

// --- Repositories ----------------------------------------------------------------------------------

RepositoryRowsModel::RepositoryRowsModel(SettingsPaneSources sources, QObject *parent)
    : RepositoryRowsBase(std::move(sources), &settingsrows::repositoryOptions,
          QStringLiteral("No repositories yet. They appear once the org has synced."), parent)
{
    // Called here and not in the base constructor, since reload() reaches rowsNow(), which is
    // still pure virtual there. Nobody can be connected yet, so the first excluded count has to be
    // read, not waited for.
    reload();
}

RepositoryRowsModel::Published RepositoryRowsModel::rowsNow(const QString &filter) const
{
    const OrgConfig &config = m_sources.configs.config(m_sources.org);
    Published now;
    now.rows.reserve(options().size());
    for (const RepositoryOption &option : options())
        if (settingsrows::matches(option, filter))
            now.rows.append(RepositoryRow { option, !config.excludedRepos.contains(option.name),
                !config.reposWithoutReview.contains(option.name) });
    // Taken from the settings and not from the rows, so neither the filter nor the snapshot
    // affects it: with three names excluded, one of them unknown to the snapshot, the count is 3
    // whatever is typed.
    now.excludedCount = config.excludedRepos.size();
    return now;
}

QVariant RepositoryRowsModel::data(const QModelIndex &index, int role) const
{
    const RepositoryRow *row = rowAt(index);
    if (!row)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case settingsroles::Key:
        return row->option.name;
    case settingsroles::Detail: {
        // Empty for a repository without open items or counted merges, for example one known only
        // through the snapshot's merged pull requests. The row then has no second line.
        const QString summary = row->option.summary();
        return summary.isEmpty() ? QVariant() : QVariant(summary);
    }
    case Qt::CheckStateRole:
        return checkState(row->included);
    case settingsroles::NeedsReview:
        return row->needsReview;
    case settingsroles::NeedsReviewEditable:
        // No review choice for a repository that is left out; it still shows its own state.
        return row->included;
    default:
        return {};
    }
}

bool RepositoryRowsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const RepositoryRow *row = rowAt(index);
    if (!row)
        return false;
    const QString name = row->option.name; // the row is replaced while the store publishes
    if (role == Qt::CheckStateRole) {
        // The store call flips the setting, so it must be made only when the value differs;
        // setting an included repository to on would otherwise leave it out. Asking for the state
        // it already has still succeeds.
        if (isOn(value) != row->included)
            m_sources.configs.toggleExcludedRepo(m_sources.org, name);
        return true;
    }
    // For a repository that is left out this falls through to false, in step with
    // NeedsReviewEditable.
    if (role == settingsroles::NeedsReview && row->included) {
        if (value.toBool() != row->needsReview)
            m_sources.configs.toggleRepoWithoutReview(m_sources.org, name);
        return true;
    }
    return false;
}

Qt::ItemFlags RepositoryRowsModel::flags(const QModelIndex &index) const
{
    // Rows can be checked but not selected, since Qt::ItemIsSelectable is not among the flags.
    return rowAt(index) ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::NoItemFlags;
}

QHash<int, QByteArray> RepositoryRowsModel::roleNames() const
{
    QHash<int, QByteArray> names = commonRoleNames();
    names.insert(Qt::CheckStateRole, "included");
    names.insert(settingsroles::NeedsReview, "needsReview");
    names.insert(settingsroles::NeedsReviewEditable, "needsReviewEditable");
    return names;
}

// --- People ----------------------------------------------------------------------------------------

PersonRowsModel::PersonRowsModel(SettingsPaneSources sources, QObject *parent)
    : PersonRowsBase(std::move(sources), &settingsrows::personOptions,
          QStringLiteral("No people yet. They appear once the org has synced."), parent)
{
    // Hiding a person changes whether they count but not who is listed, so the options stay. The
    // signal is followed without a concerns() test, as hidden keys are not looked up by
    // organisation.
    connect(&m_sources.hidden, &HiddenStore::keysChanged, this, [this] { publish(); });
    reload();
}

// Either store is enough to leave a person out. The hidden store also holds the ids of pull
// requests and issues, so the login goes through personKey() before it is looked up.
bool PersonRowsModel::isLeftOut(const SettingsPaneSources &sources, const QString &login)
{
    return sources.configs.config(sources.org).excludesAuthor(login)
        || sources.hidden.isHidden(HiddenStore::personKey(login));
}

void PersonRowsModel::setIncluded(const SettingsPaneSources &sources, const QString &login, bool on)
{
    // Turning on has to clear both marks, because either one left standing keeps isLeftOut() true.
    // Each is checked just before its toggle, which would otherwise set a mark that was not there.
    // For a person both hidden and excluded that makes two toggles, and they still count as left
    // out between them.
    if (on) {
        if (sources.hidden.isHidden(HiddenStore::personKey(login)))
            sources.hidden.toggle(HiddenStore::personKey(login));
        if (sources.configs.config(sources.org).excludesAuthor(login))
            sources.configs.toggleExcludedPerson(sources.org, login);
    } else if (!sources.configs.config(sources.org).excludesAuthor(login)) {
        sources.configs.toggleExcludedPerson(sources.org, login);
    }
}

PersonRowsModel::Published PersonRowsModel::rowsNow(const QString &filter) const
{
    Published now;
    now.rows.reserve(options().size());
    for (const PersonOption &option : options()) {
        const bool leftOut = isLeftOut(m_sources, option.login());
        // Counted before the filter is applied: with ten people, two of them left out, and a
        // filter that one person passes, the count is still 2. An excluded login that is not among
        // the options is not counted, unlike in the repository list.
        if (leftOut)
            ++now.excludedCount;
        if (settingsrows::matches(option, filter))
            now.rows.append(PersonRow { option, !leftOut });
    }
    return now;
}

QVariant PersonRowsModel::data(const QModelIndex &index, int role) const
{
    const PersonRow *row = rowAt(index);
    if (!row)
        return {};
    const Person &person = row->option.person;
    switch (role) {
    case Qt::DisplayRole:
        // Falls back to the login when the name is missing or empty. With an empty name Detail
        // gives the login too, so both lines show it.
        return settingsrows::displayName(person);
    case settingsroles::Key:
        return person.login;
    case settingsroles::Detail:
        // The login again beneath a name, even an empty one; a person without a name has one line.
        return person.name ? QVariant(person.login) : QVariant();
    case settingsroles::AvatarUrl:
        return person.avatarUrl ? QVariant(person.avatarUrl->toUrl()) : QVariant(QUrl());
    case Qt::CheckStateRole:
        return checkState(row->included);
    default:
        return {};
    }
}

bool PersonRowsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const PersonRow *row = rowAt(index);
    if (!row || role != Qt::CheckStateRole)
        return false;
    // A copy: the row is replaced as soon as the first store publishes the change.
    const QString login = row->option.login();
    // No comparison with the row is needed: setIncluded() asks the stores and toggles only what
    // differs.
    setIncluded(m_sources, login, isOn(value));
    return true;
}

Qt::ItemFlags PersonRowsModel::flags(const QModelIndex &index) const
{
    return rowAt(index) ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::NoItemFlags;
}

QHash<int, QByteArray> PersonRowsModel::roleNames() const
{
    QHash<int, QByteArray> names = commonRoleNames();
    names.insert(Qt::CheckStateRole, "included");
    names.insert(settingsroles::AvatarUrl, "avatarUrl");
    return names;
}

// --- Hidden items ----------------------------------------------------------------------------------

HiddenRowsModel::HiddenRowsModel(SettingsPaneSources sources, QObject *parent)
    : KeyedListModel(parent)
    , m_sources(std::move(sources))
{
    // The organisation's settings have no bearing on hidden items, so followStores() is not used,
    // and there are no options to keep between changes.
    connect(&m_sources.hidden, &HiddenStore::keysChanged, this, &HiddenRowsModel::publish);
    connect(&m_sources.orgs, &OrgStore::snapshotChanged, this, [this](const QString &org) {
        if (concerns(m_sources.org, org))
            publish();
    });
    publish();
}

void HiddenRowsModel::publish()
{
    // A hidden key that matches no pull request or issue in this snapshot makes no row.
    setRows(settingsrows::hiddenItems(snapshotOf(m_sources), m_sources.hidden.keys()));
}

QString HiddenRowsModel::emptyText()
{
    return QStringLiteral("Nothing hidden. Right-click a pull request or issue to hide it.");
}

QVariant HiddenRowsModel::data(const QModelIndex &index, int role) const
{
    const HiddenItem *row = rowAt(index);
    if (!row)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return row->title;
    case settingsroles::Key:
        return row->id;
    case settingsroles::Detail:
        return row->reference;
    case settingsroles::Hidden:
        // True for each row, since being hidden is what puts it in the list; the role is there so
        // that it can be set to false.
        return true;
    default:
        return {};
    }
}

bool HiddenRowsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const HiddenItem *row = rowAt(index);
    // Only unhiding is possible from here, so setting true is refused.
    if (!row || role != settingsroles::Hidden || value.toBool())
        return false;
    const QString id = row->id; // the row leaves the list while the store publishes
    // Toggling a key that is already gone would hide the item again, so the store is asked first.
    if (m_sources.hidden.isHidden(id))
        m_sources.hidden.toggle(id);
    return true;
}

QHash<int, QByteArray> HiddenRowsModel::roleNames() const
{
    QHash<int, QByteArray> names = commonRoleNames();
    names.insert(settingsroles::Hidden, "hidden");
    return names;
}
