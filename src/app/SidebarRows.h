#pragma once

#include "foundation/LazyUrl.h"
#include "shell/Navigation.h"
#include "app/DetailKinds.h"
#include "shell/SidebarRow.h"
#include "fieldviews/FieldView.h"
#include "harness/HarnessConfig.h"
#include "org/OrgRecords.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <array>
#include <optional>

class Preferences;
class QMenu;

// --- What the sidebar reads from the stores of features that come later -----------------------

//! One person's work in flight as the workload gives it to the sidebar.
struct SidebarPersonLoad
{
    Person person;
    int pullRequests = 0;      //!< open pull requests they wrote
    int reviewRequests = 0;    //!< open pull requests waiting on their review
    int inProgressIssues = 0;  //!< assigned issues in progress
    int stalePullRequests = 0; //!< of their open pull requests, those not updated for 7 days

    friend bool operator==(const SidebarPersonLoad &, const SidebarPersonLoad &) = default;
};

//! One repository's work in flight as the workload gives it to the sidebar.
struct SidebarRepositoryLoad
{
    QString name; //!< the full name
    int openPullRequests = 0;
    int issues = 0;
    int stalePullRequests = 0; //!< of its open pull requests, those not updated for 7 days

    friend bool operator==(const SidebarRepositoryLoad &, const SidebarRepositoryLoad &) = default;
};

//! The selected organisation's work in flight, as the main window computes it from the snapshot
//! (team, hidden items and drafts applied; excluded people and bots already left out).
struct SidebarWorkload
{
    QList<Team> teams; //!< the snapshot's teams
    QList<SidebarPersonLoad> people;
    //! One per repository with any open or merged pull request or issue.
    QList<SidebarRepositoryLoad> repositories;
    int openPullRequests = 0;
    int assignedIssues = 0;
    int unassignedIssues = 0;
    //! The open issues the issues page lists from the organisation's issue history (its team,
    //! hidden items and left-out repositories); none without a history, when the snapshot's issues
    //! count instead. A snapshot holds only the first page of a search, the history every issue.
    std::optional<int> openIssues;

    friend bool operator==(const SidebarWorkload &, const SidebarWorkload &) = default;
};

//! An open project board of the organisation.
struct SidebarBoard
{
    qint64 number = 0;
    QString title;

    friend bool operator==(const SidebarBoard &, const SidebarBoard &) = default;
};

//! The counts and lists the sidebar shows from the workload, inbox, issue history, project board,
//! harness and session stores. Each of those features implements its part when it lands; until
//! then the sidebar shows nothing for them. Main thread only.
class SidebarSources : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    //! The organisation's work in flight; none while it has no snapshot.
    virtual std::optional<SidebarWorkload> workload(const QString &org) const = 0;
    //! The signed-in user's review requests plus their own pull requests asked to change.
    virtual int inboxAttention(const QString &org, const QString &viewerLogin) const = 0;
    //! Open issues on no board in the organisation's issue history; none without a history.
    virtual std::optional<int> notOnBoardCount(const QString &org) const = 0;
    //! The organisation's open boards in the board store's order; empty until loaded.
    virtual QList<SidebarBoard> boards(const QString &org) const = 0;
    //! Starts loading the organisation's boards (the sidebar does not wait for it).
    virtual void loadBoards(const QString &org) = 0;
    //! Documents of the kind with front matter and a summary in the organisation's harness index.
    virtual int harnessCount(const QString &org, HarnessKind kind) const = 0;
    //! The organisation's sessions with a running terminal that wait on the user.
    virtual int waitingOnYou(const QString &org) const = 0;
    //! Rows another feature puts under the Agents page (the sessions' groups); none by default.
    virtual QList<SidebarRow> agentRows(const QString &org) const;
    //! The count a feature registered for `page`'s row; none by default.
    virtual std::optional<int> pageCount(const QString &org, const PageId &page) const;
    //! Choosing a row that carries `action` (rows that act rather than show a page).
    virtual void activate(const QString &action);
    //! Adds the context menu items of the row that carries `action`.
    virtual void addMenuItems(QMenu &menu, const QString &action);

Q_SIGNALS:
    //! Something above may read differently for `org` (every organisation when empty).
    void changed(const QString &org);
};

//! The sources while none of those features exists yet: every read gives nothing.
class PendingSidebarSources final : public SidebarSources
{
    Q_OBJECT

public:
    using SidebarSources::SidebarSources;

    std::optional<SidebarWorkload> workload(const QString &) const override { return std::nullopt; }
    int inboxAttention(const QString &, const QString &) const override { return 0; }
    std::optional<int> notOnBoardCount(const QString &) const override { return std::nullopt; }
    QList<SidebarBoard> boards(const QString &) const override { return {}; }
    void loadBoards(const QString &) override {}
    int harnessCount(const QString &, HarnessKind) const override { return 0; }
    int waitingOnYou(const QString &) const override { return 0; }
};

// --- The rows ---------------------------------------------------------------------------------

//! Which sections and groups are open: user preferences shared by every window.
struct SidebarExpansion
{
    bool people = true;
    bool work = true;
    bool delivery = true;
    bool meetings = false;
    bool sessions = true;
    bool all = false;
    bool repositories = false;
    bool issues = true;
    bool harness = false;
    bool projects = true;
    bool views = true;
    //! Ids of the open team groups ("none" for the no-team group).
    QSet<QString> teams;

    static SidebarExpansion load(const Preferences &preferences);

    friend bool operator==(const SidebarExpansion &, const SidebarExpansion &) = default;
};

//! Everything the rows are made from, read once per change of the stores.
struct SidebarInput
{
    std::optional<QString> selectedOrg;
    std::optional<SidebarWorkload> workload;
    //! The signed-in user's login; none while unknown.
    std::optional<QString> viewerLogin;
    int inboxAttention = 0;
    std::optional<int> notOnBoard;
    QList<SidebarBoard> boards;
    QList<FieldView> fieldViews;
    //! Why the saved views did not read (they then show as none); none while they read.
    std::optional<QString> fieldViewsProblem;
    bool hasHarness = false;
    //! By `HarnessKind` order.
    std::array<int, 5> harnessCounts{};
    int waitingOnYou = 0;
    //! Rows under the Agents page.
    QList<SidebarRow> agentRows;
    //! The counts features registered for their pages' rows, by page.
    QHash<PageId, int> pageCounts;
    //! The organisation list's error sentence.
    std::optional<QString> orgsError;
    SidebarExpansion expansion;
};

//! A group of the Team section: a team with the people in it (or "No team").
struct SidebarTeamGroup
{
    QString id;
    QString title;
    QList<SidebarPersonLoad> people;

    friend bool operator==(const SidebarTeamGroup &, const SidebarTeamGroup &) = default;
};

//! One section of the organisation picker.
struct SwitcherSection
{
    QString title;
    QList<Organisation> orgs;
    //! Rows show the login in parentheses after the name.
    bool personal = false;

    friend bool operator==(const SwitcherSection &, const SwitcherSection &) = default;
};

namespace sidebar {

// Preference keys of the open sections and groups.
inline const QString peopleExpandedKey = QStringLiteral("sidebarPeopleExpanded");
inline const QString workExpandedKey = QStringLiteral("sidebarWorkExpanded");
inline const QString deliveryExpandedKey = QStringLiteral("sidebarDeliveryExpanded");
inline const QString meetingsExpandedKey = QStringLiteral("sidebarRitualsExpanded");
inline const QString sessionsExpandedKey = QStringLiteral("sidebarSessionsExpanded");
inline const QString allExpandedKey = QStringLiteral("sidebarAllExpanded");
inline const QString expandedTeamsKey = QStringLiteral("sidebarExpandedTeams");
inline const QString repositoriesExpandedKey = QStringLiteral("sidebarRepositoriesExpanded");
inline const QString issuesExpandedKey = QStringLiteral("sidebarIssuesExpanded");
inline const QString harnessExpandedKey = QStringLiteral("sidebarHarnessSectionExpanded");
inline const QString projectsExpandedKey = QStringLiteral("sidebarProjectsExpanded");
inline const QString viewsExpandedKey = QStringLiteral("sidebarViewsExpanded");

//! The whole list, top to bottom: the sections of the selected organisation, then the error row.
QList<SidebarRow> rows(const SidebarInput &input);

//! `name` when present and not empty, else the login.
QString displayName(const Person &person);
//! The part after the last "/" (empty pieces dropped); the whole name when there is no piece.
QString repositoryTitle(const QString &name);
//! "3 PRs, 1 issue, 2 stale"; "Nothing in flight" when every count is 0. Each phrase is a count
//! with its singular and plural word.
struct Phrase
{
    int count = 0;
    QString singular;
    QString plural;
};
QString inFlightSummary(const QList<Phrase> &phrases, int stale);
QString inFlightSummary(const SidebarRepositoryLoad &repository);
QString inFlightSummary(const SidebarPersonLoad &person);
//! Pull requests, review requests and in-progress issues.
int personCount(const SidebarPersonLoad &person);

//! The workload's people by display name (localised, ignoring case, stable).
QList<SidebarPersonLoad> sortedPeople(const SidebarWorkload &workload);
//! Repositories with open pull requests or issues, by title.
QList<SidebarRepositoryLoad> sidebarRepositories(const SidebarWorkload &workload);
//! Teams by name with their people, then "No team" for the people in none; nothing without teams.
QList<SidebarTeamGroup> teamGroups(const SidebarWorkload &workload);

//! The open team ids kept in one text: split at ",", empty pieces dropped.
QSet<QString> parseTeamIds(const QString &text);
//! The ids sorted and joined with ",".
QString joinTeamIds(const QSet<QString> &ids);

//! The picker's sections: "Starred" (when any), "Personal" (when any), then "Organisations" (or
//! "Other Organisations" beside "Starred"), each in the list's order.
QList<SwitcherSection> switcherSections(const QList<Organisation> &orgs, const QSet<QString> &starred);
//! A picker row's text: the display name, with the login in parentheses in the personal section.
QString switcherRowText(const Organisation &org, bool personal);
//! The organisation's page: the web host's root (scheme, host and port) then the login; none when
//! no valid address can be formed.
std::optional<QUrl> organisationPage(const QUrl &webHost, const QString &login);

//! The copy that "Duplicate" adds: a new id and " copy" after the name.
FieldView duplicate(const FieldView &view);

} // namespace sidebar
