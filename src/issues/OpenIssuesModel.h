#pragma once

#include "issues/IssueFilters.h"
#include "issues/IssueReference.h"
#include "issues/IssueResultModel.h"
#include "issues/KeptIssueIndex.h"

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
//! The history is sorted and indexed for filtering by a KeptIssueIndex when it or the people's
//! names change (the list shows what it had, or "Loading issues.", until the index is ready). The
//! pool is worked out again only when one of its inputs changes (the index, the state, the
//! settings, the hidden keys, "showHidden", the team); the shown list and every menu's option
//! counts together in one pass over the pool whenever the filters, the pool or the signed-in user
//! change. Painting reads what was worked out.
//!
//! A change of the shown list resets the model: the rows of a list of tens of thousands come and
//! go in scattered runs as a search is typed, which a reset shows at once while row-by-row inserts
//! would each move the whole list. The same rows with new values are one dataChanged.
//!
//! Main thread only.
class OpenIssuesModel final : public IssueResultModel
{
    Q_OBJECT

public:
    //! Histories of up to this many issues are indexed at once rather than on a worker.
    static constexpr qsizetype indexInline = KeptIssueIndex::indexInline;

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
        //! Whether the user hid the issue (listed only while hidden issues are shown).
        HiddenRole,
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
    const FilterOptions &options(IssueFilters::Key key) const { return filterResult().optionsOf(key); }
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

    //! The reference an opened row stands for.
    IssueReference referenceAt(const QModelIndex &index) const;
    QVariant data(const QModelIndex &index, int role) const override;

Q_SIGNALS:
    //! The pool, the shown list, the counts or the texts above may read differently.
    void resultChanged();

private:
    //! The names as they are now, held by the function itself.
    IssueFilters::Names namesByValue() const;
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
    //! Every record pointer here points into its history.
    KeptIssueIndex m_kept;
    QList<const IssueRecord *> m_pool;
    //! The pool as indexes into m_index's entries.
    QList<int> m_poolEntries;
};

//! "open issues", "closed issues" or "issues".
QString issueKindWord(IssueFilters::State state);

namespace openissues {

//! For the closed and all states with a history: since when closed issues are known. Every list
//! of the history's issues with a state switch says it the same way.
QString footerText(const IssueHistory *history, IssueFilters::State state);

} // namespace openissues
