#pragma once

#include "foundation/KeyedListModel.h"
#include "org/SettingsPaneRows.h"

#include <QString>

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

//! The repositories the organisation's data mentions that pass the filter, with their toggles.
//! A toggle writes through the settings store; what the store then publishes comes back as
//! dataChanged of that row alone. A new snapshot or history inserts and removes rows.
class RepositoryRowsModel final : public KeyedListModel<RepositoryRow>
{
    Q_OBJECT
public:
    explicit RepositoryRowsModel(SettingsPaneSources sources, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

    //! The merged pull-request history, or none until the delivery metrics have synced.
    void setHistory(std::optional<MergedHistory> history);
    //! The filter as typed; rows pass when their name contains it (trimmed), ignoring case.
    void setFilter(const QString &typed);
    const QString &filter() const { return m_filter; }

    //! Every repository, unfiltered, in list order.
    const QList<RepositoryOption> &options() const { return m_options; }
    //! How many repositories the settings leave out, listed or not.
    qsizetype excludedCount() const { return m_excludedCount; }
    //! What the pane says while no row passes.
    QString emptyText() const;

Q_SIGNALS:
    //! The unfiltered repositories changed (a snapshot or history arrived).
    void optionsChanged();
    void excludedCountChanged(qsizetype count);

private:
    void reloadOptions();
    void publish();

    SettingsPaneSources m_sources;
    std::optional<MergedHistory> m_history;
    QList<RepositoryOption> m_options;
    QString m_filter;
    qsizetype m_excludedCount = 0;
};

//! The people of the organisation's data that pass the filter, with whether each counts: not left
//! out by the settings and not hidden.
class PersonRowsModel final : public KeyedListModel<PersonRow>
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

    void setHistory(std::optional<MergedHistory> history);
    //! Rows pass when the login or the display name contains the trimmed filter, ignoring case.
    void setFilter(const QString &typed);
    const QString &filter() const { return m_filter; }

    //! People left out, among all of them (filtered out or not): hidden people count.
    qsizetype excludedCount() const { return m_excludedCount; }
    QString emptyText() const;

    //! Whether the person counts as left out of `sources.org`: excluded by the settings, or hidden.
    static bool isLeftOut(const SettingsPaneSources &sources, const QString &login);
    //! Brings the person in (unhiding them first) or leaves them out of the settings.
    static void setIncluded(const SettingsPaneSources &sources, const QString &login, bool on);

Q_SIGNALS:
    void excludedCountChanged(qsizetype count);

private:
    void reloadOptions();
    void publish();

    SettingsPaneSources m_sources;
    std::optional<MergedHistory> m_history;
    QList<PersonOption> m_options;
    QString m_filter;
    qsizetype m_excludedCount = 0;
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
