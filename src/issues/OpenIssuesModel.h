#pragma once

#include "issues/IssueFilters.h"
#include "issues/IssueReference.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

class AuthStore;
class HiddenStore;
class IssueStore;
class OrgConfigStore;
class OrgStore;
class Preferences;

//! The issues of an organisation's synced history that the "All issues" page lists: those of the
//! picked state that the organisation's repository settings, the hidden items and the window's
//! team let through (the pool), latest first by closing or else opening date, narrowed by the
//! filter bar's picks and search (the shown list).
//!
//! The history is sorted and indexed for filtering (IssueFilterIndex) when it or the people's names
//! change: a small one at once, a large one on a worker, so that opening the page or a sync never
//! holds up the window (the list shows what it had, or "Loading issues.", until the index is
//! ready; a newer change discards an index still being built). The pool is worked out again only when one of its inputs changes (the state, the
//! settings, the hidden keys, "showHidden", the team); the shown list and every menu's option
//! counts together in one pass over the pool whenever the filters, the pool or the signed-in user
//! change. Painting reads what was worked out.
//!
//! A change of the shown list resets the model: the rows of a list of tens of thousands come and
//! go in scattered runs as a search is typed, which a reset shows at once while row-by-row inserts
//! would each move the whole list. The same rows with new values are one dataChanged.
//!
//! Main thread only. The model keeps a shared copy of the history it indexed, so the records it
//! points at stay valid whatever the issue store does meanwhile.
class OpenIssuesModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    //! Histories of up to this many issues are indexed at once rather than on a worker.
    static constexpr qsizetype indexInline = 3000;

    enum Role
    {
        IdRole = Qt::UserRole + 1,
        //! "Closed", "Not planned" or nothing (open).
        StateRole,
        //! The record's repository, "#" and number, author, date and labels, for the line beneath
        //! the title (the date as a QDateTime in DateRole, so the view words it).
        DetailPrefixRole,
        DateRole,
        DetailSuffixRole,
        //! The number of linked pull requests.
        LinkedCountRole,
        //! Assignee logins.
        AssigneesRole,
        //! The pieces of the line beneath the title: "api#12"; "by ana" (empty without an author);
        //! "opened" or "closed".
        ReferenceRole,
        BylineRole,
        StateWordRole,
    };

    //! The user preference that lists hidden issues as well.
    static inline const QString showHiddenKey = QStringLiteral("showHidden");
    //! The key of this list's filters among the window's values.
    static inline const QString filtersKey = QStringLiteral("allIssues");

    OpenIssuesModel(IssueStore &issues, OrgConfigStore &configs, HiddenStore &hidden, OrgStore &orgs,
                    AuthStore &auth, Preferences &preferences, QString org, std::optional<WindowState> window,
                    QObject *parent = nullptr);

    const QString &org() const { return m_org; }

    // --- The filters ------------------------------------------------------------------------------

    const IssueFilters &filters() const { return m_filters; }
    //! Stores the filters with the window and works out what they change.
    void setFilters(const IssueFilters &filters);
    //! The members of the window's team, or none for no team; issues with no member among their
    //! assignees leave the pool.
    void setTeamMembers(std::optional<QSet<QString>> members);

    // --- What was worked out ----------------------------------------------------------------------

    const QList<const IssueRecord *> &pool() const { return m_pool; }
    const QList<const IssueRecord *> &shown() const { return m_result.shown; }
    const FilterOptions &options(IssueFilters::Key key) const { return m_result.optionsOf(key); }
    const IssueFilterResult &filterResult() const { return m_result; }
    //! The signed-in user's login.
    const std::optional<QString> &me() const { return m_me; }
    //! The name a person is shown by: the snapshot member's non-empty name, else the login.
    QString displayName(const QString &login) const;
    //! displayName() as a function, for work on the main thread: it reads the model.
    IssueFilters::Names names() const;

    //! "12 open issues", or "3 of 12 open issues" while the filters hide some.
    QString headerText() const;
    //! The line shown instead of rows: without a history, the sentence of the last sync when it
    //! failed or stopped before it finished, else the time a spent rate budget comes back, else
    //! "Loading issues."; "No open issues." for
    //! an empty pool, "No open issues match." when the filters hide all; empty while rows show.
    QString emptyText() const;
    //! For the closed and all states with a history: since when closed issues are known.
    QString footerText() const;
    bool hasHistory() const;

    const IssueRecord *recordAt(const QModelIndex &index) const;
    //! The reference an opened row stands for.
    IssueReference referenceAt(const QModelIndex &index) const;
    //! The row of the issue with `id`, or an invalid index.
    QModelIndex indexOfId(const QString &id) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

Q_SIGNALS:
    //! The pool, the shown list, the counts or the texts above may read differently.
    void resultChanged();

private:
    struct Indexed;
    static Indexed indexHistory(IssueHistory history, const IssueFilters::Names &names);
    //! The names as they are now, held by the function itself.
    IssueFilters::Names namesByValue() const;
    void rebuildIndex();
    void takeIndex(Indexed indexed);
    void recomputePool();
    void recomputeResult();
    void readNames();
    void readMe();

    IssueStore &m_issues;
    OrgConfigStore &m_configs;
    HiddenStore &m_hidden;
    OrgStore &m_orgs;
    AuthStore &m_auth;
    Preferences &m_preferences;
    QString m_org;
    StoredIssueFilters m_stored;

    IssueFilters m_filters;
    std::optional<QSet<QString>> m_team;
    QHash<QString, QString> m_names;
    std::optional<QString> m_me;
    //! The history m_index was built from (its records are what every pointer here points at);
    //! none before the first index, or when the store has none.
    std::optional<IssueHistory> m_held;
    IssueFilterIndex m_index;
    //! Goes up with every index asked for; a worker's index of an older one is dropped.
    quint64 m_indexGeneration = 0;
    QList<const IssueRecord *> m_pool;
    //! The pool as indexes into m_index's entries.
    QList<int> m_poolEntries;
    IssueFilterResult m_result;
    //! The ids of m_result.shown.
    QStringList m_shownIds;
};

//! "open issues", "closed issues" or "issues".
QString issueKindWord(IssueFilters::State state);

namespace openissues {

//! For the closed and all states with a history: since when closed issues are known. Every list
//! of the history's issues with a state switch says it the same way.
QString footerText(const IssueHistory *history, IssueFilters::State state);

} // namespace openissues
