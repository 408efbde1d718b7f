#pragma once

#include "issues/IssueRecords.h"
#include "issues/IssueWorkflow.h"
#include "org/OrgRecords.h"
#include "shell/DetailSelection.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <array>
#include <functional>
#include <optional>

class Preferences;
class Workload;
struct CodeSession;
struct IssueHistory;
struct HarnessDocument;
struct InvestmentConfig;
struct OrgFilters;
enum class SessionState;

// What waits on the signed-in user in one organisation: the reviews asked of them, their own open
// pull requests and their open assigned issues, built afresh when shown and never stored; the
// sections the inbox shows them in, the rows of its table and their orders.

//! What the inbox reads of an issue's state: its status and how long it has been in it.
struct InboxIssueSignals
{
    std::optional<QString> status;
    //! Seconds; none without a status.
    std::optional<double> timeInStatus;
    //! One line per attention flag, in their order: its title, ": " and its explanation
    //! ("Quiet in progress: In progress, with nothing on its PRs for five days").
    QStringList flags;

    friend bool operator==(const InboxIssueSignals &, const InboxIssueSignals &) = default;
};

namespace inbox {

//! An issue's signals under `workflow` at `now`.
using SignalsOf = std::function<InboxIssueSignals(const IssueRecord &record, const IssueWorkflow &workflow,
                                                  const QDateTime &now)>;
//! The field views' signals of the issue: its Status on the workflow's board when the workflow
//! names one (else its last recorded move), the time since, and each attention flag with its
//! explanation.
InboxIssueSignals fieldSignals(const IssueRecord &record, const IssueWorkflow &workflow, const QDateTime &now);

//! "widgets#42": the repository's last part, "#" and the number.
QString shortReference(const QString &repo, qint64 number);

//! The state of an own pull request and its colour.
struct State
{
    QString text;
    QColor color;
    friend bool operator==(const State &, const State &) = default;
};
//! Draft, changes requested, approved, stale, waiting on the requested reviewers, or, with none,
//! "No reviewer" where review is expected and "No review needed" where it is not.
State pullRequestState(const PullRequest &pull, bool expectsReview, const QDateTime &now);

} // namespace inbox

struct Inbox
{
    struct Review
    {
        const PullRequest *pr = nullptr;
        std::optional<QDateTime> askedAt;
    };
    struct AssignedIssue
    {
        const IssueRecord *record = nullptr;
        InboxIssueSignals signals;
        bool inProgress = false;
    };

    //! Longest waiting first.
    QList<Review> reviews;
    //! Changes requested, then failing checks, then the rest; each least recently updated first.
    QList<const PullRequest *> pullRequests;
    //! In progress first, then longest in their status.
    QList<AssignedIssue> issues;

    //! From the workload's open pull requests and the history's open issues; `login` compared
    //! exactly. Reads the clock once, as `now`.
    static Inbox build(const QString &login, const Workload &workload, const IssueHistory *history,
                       const IssueWorkflow &workflow, const QDateTime &now = QDateTime::currentDateTimeUtc(),
                       const inbox::SignalsOf &signalsOf = inbox::fieldSignals);
    //! The history's open issues assigned to `login`, in the order of `issues`.
    static QList<AssignedIssue> assignedIssues(const QString &login, const IssueHistory &history, const IssueWorkflow &workflow,
                                               const QDateTime &now, const inbox::SignalsOf &signalsOf = inbox::fieldSignals);
    //! The reviews plus the own pull requests with changes requested: the sidebar's badge.
    static int attentionCount(const QList<Review> &reviews, const QList<const PullRequest *> &pullRequests);
};

//! The inbox's sections, in declaration order; the raw value is also the title.
enum class InboxSection : quint8 { Sessions, Reviews, PullRequests, Issues, Opened, Plans, Uncategorised };

namespace inbox {

//! The user preference that keeps the inbox table's columns, for every organisation and window.
inline const QString columnsKey = QStringLiteral("inboxColumns");

inline constexpr std::array allSections{InboxSection::Sessions, InboxSection::Reviews, InboxSection::PullRequests,
                                        InboxSection::Issues, InboxSection::Opened, InboxSection::Plans,
                                        InboxSection::Uncategorised};
//! "Claude Code", "Needs your review", …
QString title(InboxSection section);
//! What the section lists, for its tooltip.
QString help(InboxSection section);
std::optional<InboxSection> sectionFromTitle(QStringView title);

//! Which sections show and in which order, per organisation, in the user's preferences under
//! "inboxSections.<org>" and "inboxSectionOrder.<org>".
class SectionChoice
{
public:
    SectionChoice(Preferences &preferences, QString org);

    //! Empty stored text: the first four. A stored text naming no section: none.
    QList<InboxSection> shown() const;
    bool isShown(InboxSection section) const;
    //! Stores the shown titles in declaration order; hiding the last one stores the empty text.
    void setShown(InboxSection section, bool on);
    //! The stored order, then every section it lacks in declaration order.
    QList<InboxSection> order() const;
    //! Moves the sections at `offsets` of the order before position `destination` (counted before
    //! the move) and stores all of them.
    void move(const QList<int> &offsets, int destination);
    //! Forgets both choices.
    void reset();
    //! Whether either choice is stored ("Usual Sections" is offered).
    bool isCustomised() const;

private:
    QString shownKey() const;
    QString orderKey() const;

    Preferences &m_preferences;
    QString m_org;
};

} // namespace inbox

//! One row of the inbox table, whatever it stands for.
struct InboxRow
{
    QString id;
    QString title;
    QString reference;
    QList<Person> people;
    std::optional<ItemDetail::CheckState> checks;
    QString state;
    QColor stateColor;
    QColor tint;
    std::optional<QDateTime> since;
    //! "Asked", "Last updated", "Last moved", "Opened", "Closed", "Dated"; empty for a session.
    QString sinceLabel;
    std::optional<std::pair<qint64, qint64>> size;
    std::optional<DetailSelection> page;
    std::optional<QUuid> session;
    //! The lines of an assigned issue's attention flags (title and explanation), the help of the
    //! mark shown before its state.
    QStringList flags;

    //! The pull request the row opens, by its node id; none for any other row. The "Claude"
    //! column shows its review badge.
    std::optional<QString> pullRequestId() const;
    //! The repository the reference names: before its "#", after its last "/".
    QString repository() const;
    //! The number after the reference's "#"; none without one.
    std::optional<qint64> number() const;
    QString whoSortKey() const;
    //! Failing 0, running 1, passing 2, none 3.
    int checksSortValue() const;
};

namespace inboxrows {

//! The checks a pull request's row shows: those of its cached detail when it has some, else its own.
using ChecksOf = std::function<std::optional<ItemDetail::CheckState>(const PullRequest &pull)>;

InboxRow sessionRow(const CodeSession &session, std::optional<SessionState> state);
InboxRow reviewRow(const Inbox::Review &review, const ChecksOf &checks);
InboxRow pullRequestRow(const PullRequest &pull, bool expectsReview, const ChecksOf &checks, const QDateTime &now);
InboxRow assignedIssueRow(const Inbox::AssignedIssue &issue, const QString &org);
InboxRow issueRow(const IssueRecord &record, const QString &org);
InboxRow planRow(const HarnessDocument &document);

//! Whether every word of `search` is in the row's title, reference, state or a person's login or
//! name, case folded.
bool matchesSearch(const InboxRow &row, const QString &search);

} // namespace inboxrows

struct InboxTableSection
{
    InboxSection section = InboxSection::Reviews;
    QList<InboxRow> rows;

    //! "Needs your review (2)".
    QString header() const;
};

namespace inbox {

//! What the page lists: each shown section's rows (the sessions only when one waits), searched
//! (while a search is typed, a section without a match is left out), in the chosen order.
QList<InboxTableSection> assemble(const QList<InboxSection> &shown, const QList<InboxSection> &order,
                                  const std::array<QList<InboxRow>, 7> &rows, const QString &search);

//! Issues in scope the user opened and is not assigned to, newest first.
QList<const IssueRecord *> openedIssues(const QList<const IssueRecord *> &inScope, const QString &login);
//! The history's records outside the excluded repositories (and inside the focus, when there is
//! one) whose ids are not hidden, in the history's order.
QList<const IssueRecord *> issueRecordsInScope(const IssueHistory &history, const OrgFilters &filters, const QSet<QString> &hidden);
//! Of the issues in scope, the open ones and those closed (not as not planned or duplicate) on or
//! after `windowStart` that no investment category places, the issue's parent (from the history)
//! considered; open first, then the most recent first.
QList<const IssueRecord *> uncategorisedIssues(const QList<const IssueRecord *> &inScope, const IssueHistory &history,
                                               const InvestmentConfig &config, const QDateTime &windowStart);
//! The plans the user owns (owner compared without letter case) with front matter and a summary,
//! not done or abandoned, newest dated first, undated last.
QList<const HarnessDocument *> ownPlans(const QList<HarnessDocument> &plans, const QString &login);

} // namespace inbox
