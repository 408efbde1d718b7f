#include "org/SettingsPaneModels.h"

#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "storage/HiddenStore.h"

namespace {

bool concerns(const SettingsPaneSources &sources, const QString &changed)
{
    return changed.isEmpty() || changed == sources.org;
}

//! A check state written as a Qt::CheckState or as a Boolean.
bool isOn(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    return value.toInt() == Qt::Checked;
}

QVariant checkState(bool on)
{
    return on ? Qt::Checked : Qt::Unchecked;
}

QHash<int, QByteArray> commonRoleNames()
{
    return { { Qt::DisplayRole, "title" }, { settingsroles::Key, "key" }, { settingsroles::Detail, "detail" } };
}

//! Calls `reload` when the organisation's snapshot changes and `publish` when its settings change.
template<typename Model>
void follow(Model *model, const SettingsPaneSources &sources, void (Model::*reload)(), void (Model::*publish)())
{
    QObject::connect(&sources.configs, &OrgConfigStore::configChanged, model, [model, sources, publish](const QString &org) {
        if (concerns(sources, org))
            (model->*publish)();
    });
    QObject::connect(&sources.orgs, &OrgStore::snapshotChanged, model, [model, sources, reload](const QString &org) {
        if (concerns(sources, org))
            (model->*reload)();
    });
}

} // namespace

// --- Repositories ----------------------------------------------------------------------------------

RepositoryRowsModel::RepositoryRowsModel(SettingsPaneSources sources, QObject *parent)
    : KeyedListModel(parent)
    , m_sources(std::move(sources))
{
    follow(this, m_sources, &RepositoryRowsModel::reloadOptions, &RepositoryRowsModel::publish);
    m_options = settingsrows::repositoryOptions(m_sources.orgs.snapshot(m_sources.org), nullptr);
    publish();
}

void RepositoryRowsModel::setHistory(std::optional<MergedHistory> history)
{
    m_history = std::move(history);
    reloadOptions();
}

void RepositoryRowsModel::setFilter(const QString &typed)
{
    if (typed == m_filter)
        return;
    m_filter = typed;
    publish();
}

void RepositoryRowsModel::reloadOptions()
{
    QList<RepositoryOption> options = settingsrows::repositoryOptions(
        m_sources.orgs.snapshot(m_sources.org), m_history ? &*m_history : nullptr);
    const bool changed = options != m_options;
    m_options = std::move(options);
    publish();
    if (changed)
        Q_EMIT optionsChanged();
}

void RepositoryRowsModel::publish()
{
    const OrgConfig &config = m_sources.configs.config(m_sources.org);
    const QString filter = settingsrows::trimmedFilter(m_filter);
    QList<RepositoryRow> rows;
    rows.reserve(m_options.size());
    for (const RepositoryOption &option : std::as_const(m_options))
        if (settingsrows::matches(option, filter))
            rows.append(RepositoryRow { option, !config.excludedRepos.contains(option.name),
                !config.reposWithoutReview.contains(option.name) });
    setRows(std::move(rows));

    const qsizetype count = config.excludedRepos.size();
    if (count != m_excludedCount) {
        m_excludedCount = count;
        Q_EMIT excludedCountChanged(count);
    }
}

QString RepositoryRowsModel::emptyText() const
{
    return m_filter.isEmpty() ? QStringLiteral("No repositories yet. They appear once the org has synced.")
                              : QStringLiteral("No matches");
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
        if (isOn(value) != row->included)
            m_sources.configs.toggleExcludedRepo(m_sources.org, name);
        return true;
    }
    if (role == settingsroles::NeedsReview && row->included) {
        if (value.toBool() != row->needsReview)
            m_sources.configs.toggleRepoWithoutReview(m_sources.org, name);
        return true;
    }
    return false;
}

Qt::ItemFlags RepositoryRowsModel::flags(const QModelIndex &index) const
{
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
    : KeyedListModel(parent)
    , m_sources(std::move(sources))
{
    follow(this, m_sources, &PersonRowsModel::reloadOptions, &PersonRowsModel::publish);
    connect(&m_sources.hidden, &HiddenStore::keysChanged, this, &PersonRowsModel::publish);
    m_options = settingsrows::personOptions(m_sources.orgs.snapshot(m_sources.org), nullptr);
    publish();
}

bool PersonRowsModel::isLeftOut(const SettingsPaneSources &sources, const QString &login)
{
    return sources.configs.config(sources.org).excludesAuthor(login)
        || sources.hidden.isHidden(HiddenStore::personKey(login));
}

void PersonRowsModel::setIncluded(const SettingsPaneSources &sources, const QString &login, bool on)
{
    if (on) {
        if (sources.hidden.isHidden(HiddenStore::personKey(login)))
            sources.hidden.toggle(HiddenStore::personKey(login));
        if (sources.configs.config(sources.org).excludesAuthor(login))
            sources.configs.toggleExcludedPerson(sources.org, login);
    } else if (!sources.configs.config(sources.org).excludesAuthor(login)) {
        sources.configs.toggleExcludedPerson(sources.org, login);
    }
}

void PersonRowsModel::setHistory(std::optional<MergedHistory> history)
{
    m_history = std::move(history);
    reloadOptions();
}

void PersonRowsModel::setFilter(const QString &typed)
{
    if (typed == m_filter)
        return;
    m_filter = typed;
    publish();
}

void PersonRowsModel::reloadOptions()
{
    m_options = settingsrows::personOptions(m_sources.orgs.snapshot(m_sources.org), m_history ? &*m_history : nullptr);
    publish();
}

void PersonRowsModel::publish()
{
    const QString filter = settingsrows::trimmedFilter(m_filter);
    QList<PersonRow> rows;
    rows.reserve(m_options.size());
    qsizetype count = 0;
    for (const PersonOption &option : std::as_const(m_options)) {
        const bool leftOut = isLeftOut(m_sources, option.login());
        if (leftOut)
            ++count;
        if (settingsrows::matches(option, filter))
            rows.append(PersonRow { option, !leftOut });
    }
    setRows(std::move(rows));
    if (count != m_excludedCount) {
        m_excludedCount = count;
        Q_EMIT excludedCountChanged(count);
    }
}

QString PersonRowsModel::emptyText() const
{
    return m_filter.isEmpty() ? QStringLiteral("No people yet. They appear once the org has synced.")
                              : QStringLiteral("No matches");
}

QVariant PersonRowsModel::data(const QModelIndex &index, int role) const
{
    const PersonRow *row = rowAt(index);
    if (!row)
        return {};
    const Person &person = row->option.person;
    switch (role) {
    case Qt::DisplayRole:
        return settingsrows::displayName(person);
    case settingsroles::Key:
        return person.login;
    case settingsroles::Detail:
        // The login again beneath a name, even an empty one; a person without a name has one line.
        return person.name ? QVariant(person.login) : QVariant();
    case settingsroles::AvatarUrl:
        return person.avatarUrl.value_or(QUrl());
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
    connect(&m_sources.hidden, &HiddenStore::keysChanged, this, &HiddenRowsModel::publish);
    connect(&m_sources.orgs, &OrgStore::snapshotChanged, this, [this](const QString &org) {
        if (concerns(m_sources, org))
            publish();
    });
    publish();
}

void HiddenRowsModel::publish()
{
    setRows(settingsrows::hiddenItems(m_sources.orgs.snapshot(m_sources.org), m_sources.hidden.keys()));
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
        return true;
    default:
        return {};
    }
}

bool HiddenRowsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const HiddenItem *row = rowAt(index);
    if (!row || role != settingsroles::Hidden || value.toBool())
        return false;
    const QString id = row->id; // the row leaves the list while the store publishes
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
