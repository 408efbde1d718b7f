#pragma once

#include "foundation/KeyedListModel.h"
#include "org/SettingsPaneRows.h"

#include <QString>

#include <functional>
#include <optional>

class HiddenStore;
class OrgConfigStore;
class OrgStore;

//! The roles of the settings list models. Qt::DisplayRole is the row's title; Qt::CheckStateRole
//! whether the repository or person counts (setting it includes or leaves out).
namespace settingsroles {
enum : int {
    Key = Qt::UserRole + 1, //!< the repository name, login or hidden item id
    Detail, //!< the line beneath the title; none when the row has one line
    AvatarUrl, //!< a person's picture (an invalid QUrl when there is none)
    NeedsReview, //!< whether the repository's pull requests should be reviewed; settable
    NeedsReviewEditable, //!< whether the review choice can be changed now
    Hidden, //!< a hidden item: true; setting false unhides it
};
} // namespace settingsroles

//! Where the settings lists read and write: one organisation's settings, its snapshot and the
//! hidden items. The stores outlive the models.
struct SettingsPaneSources
{
    OrgConfigStore &configs;
    OrgStore &orgs;
    HiddenStore &hidden;
    QString org;
};

//! The organisation's snapshot, or null before it has been fetched.
const OrgSnapshot *snapshotOf(const SettingsPaneSources &sources);
//! Calls `reload` when the organisation's snapshot changes and `publish` when its settings change,
//! for as long as `model` lives.
void followStores(QObject *model, const SettingsPaneSources &sources, std::function<void()> reload,
    std::function<void()> publish);

//! A row of the Repositories pane: the repository and how it counts now.
struct RepositoryRow
{
    RepositoryOption option;
    bool included = true;
    bool needsReview = true;
    const QString &key() const { return option.name; }
    friend bool operator==(const RepositoryRow &, const RepositoryRow &) = default;
};

//! A row of the People pane: the person and whether they count now.
struct PersonRow
{
    PersonOption option;
    bool included = true;
    const QString &key() const { return option.login(); }
    friend bool operator==(const PersonRow &, const PersonRow &) = default;
};

//! What the Repositories and People lists share: options worked out from the snapshot and the
//! merged history, the filter as typed, and how many are left out. A subclass says what a row is
//! (rowsNow) and announces the count; it calls reload() once at the end of its constructor.
template<typename Row, typename Option>
class SettingsOptionRows : public KeyedListModel<Row>
{
public:
    //! The merged pull-request history, or none until the delivery metrics have synced.
    void setHistory(std::optional<MergedHistory> history)
    {
        m_history = std::move(history);
        reload();
    }
    //! The filter as typed; rows pass when they contain it (trimmed), ignoring case.
    void setFilter(const QString &typed)
    {
        if (typed == m_filter)
            return;
        m_filter = typed;
        publish();
    }
    const QString &filter() const { return m_filter; }

    //! Every option, unfiltered, in list order.
    const QList<Option> &options() const { return m_options; }
    qsizetype excludedCount() const { return m_excludedCount; }
    //! What the pane says while no row passes: "No matches" once something is typed.
    QString emptyText() const { return m_filter.isEmpty() ? m_noDataText : QStringLiteral("No matches"); }

protected:
    using OptionsOf = QList<Option> (*)(const OrgSnapshot *, const MergedHistory *);
    struct Published
    {
        QList<Row> rows;
        qsizetype excludedCount = 0;
    };

    SettingsOptionRows(SettingsPaneSources sources, OptionsOf optionsOf, QString noDataText, QObject *parent)
        : KeyedListModel<Row>(parent)
        , m_sources(std::move(sources))
        , m_optionsOf(optionsOf)
        , m_noDataText(std::move(noDataText))
    {
        followStores(this, m_sources, [this] { reload(); }, [this] { publish(); });
    }

    //! The rows of the options that pass `filter`, in their state now, and the count left out.
    virtual Published rowsNow(const QString &filter) const = 0;
    virtual void announceExcludedCount(qsizetype count) = 0;
    //! The options changed (a snapshot or a history arrived).
    virtual void optionsReloaded() { }

    //! Works the options out again, then the rows.
    void reload()
    {
        QList<Option> options = m_optionsOf(snapshotOf(m_sources), m_history ? &*m_history : nullptr);
        const bool changed = options != m_options;
        m_options = std::move(options);
        publish();
        if (changed)
            optionsReloaded();
    }
    //! Works the rows out again from the options.
    void publish()
    {
        Published now = rowsNow(settingsrows::trimmedFilter(m_filter));
        this->setRows(std::move(now.rows));
        if (now.excludedCount != m_excludedCount) {
            m_excludedCount = now.excludedCount;
            announceExcludedCount(m_excludedCount);
        }
    }

    SettingsPaneSources m_sources;

private:
    OptionsOf m_optionsOf;
    QString m_noDataText;
    std::optional<MergedHistory> m_history;
    QList<Option> m_options;
    QString m_filter;
    qsizetype m_excludedCount = 0;
};

using RepositoryRowsBase = SettingsOptionRows<RepositoryRow, RepositoryOption>;
using PersonRowsBase = SettingsOptionRows<PersonRow, PersonOption>;

//! The repositories the organisation's data mentions that pass the filter, with their toggles.
//! A toggle writes through the settings store; what the store then publishes comes back as
//! dataChanged of that row alone. A new snapshot or history inserts and removes rows.
class RepositoryRowsModel final : public RepositoryRowsBase
{
    Q_OBJECT
public:
    explicit RepositoryRowsModel(SettingsPaneSources sources, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    //! The unfiltered repositories changed (a snapshot or history arrived).
    void optionsChanged();
    //! How many repositories the settings leave out (listed or not) changed.
    void excludedCountChanged(qsizetype count);

private:
    Published rowsNow(const QString &filter) const override;
    void announceExcludedCount(qsizetype count) override { Q_EMIT excludedCountChanged(count); }
    void optionsReloaded() override { Q_EMIT optionsChanged(); }
};

//! The people of the organisation's data that pass the filter (by login or display name), with
//! whether each counts: not left out by the settings and not hidden.
class PersonRowsModel final : public PersonRowsBase
{
    Q_OBJECT
public:
    explicit PersonRowsModel(SettingsPaneSources sources, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    //! Qt::CheckStateRole: on unhides the person and brings them back into the settings; off
    //! leaves them out of the settings (never hides them).
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

    //! Whether the person counts as left out of `sources.org`: excluded by the settings, or hidden.
    static bool isLeftOut(const SettingsPaneSources &sources, const QString &login);
    //! Brings the person in (unhiding them first) or leaves them out of the settings.
    static void setIncluded(const SettingsPaneSources &sources, const QString &login, bool on);

Q_SIGNALS:
    //! How many people are left out, among all of them (hidden people count), changed.
    void excludedCountChanged(qsizetype count);

private:
    Published rowsNow(const QString &filter) const override;
    void announceExcludedCount(qsizetype count) override { Q_EMIT excludedCountChanged(count); }
};

//! The hidden pull requests and issues the snapshot holds.
class HiddenRowsModel final : public KeyedListModel<HiddenItem>
{
    Q_OBJECT
public:
    explicit HiddenRowsModel(SettingsPaneSources sources, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    //! settingsroles::Hidden set to false unhides the item; it then leaves the list.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QHash<int, QByteArray> roleNames() const override;

    static QString emptyText();

private:
    void publish();

    SettingsPaneSources m_sources;
};
