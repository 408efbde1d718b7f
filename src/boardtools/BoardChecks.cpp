/*
 * Sorts an organisation's cached issues into one group per attention flag and gives each flag its
 * title, explanation and fix label. checkGroups needs the board number from workflowBoardNumber
 * and takes each issue's flags from issuesignals. The views' tick boxes are stored as cleared
 * keys, which tickedIssues turns back into a list of issues to fix. Nothing here keeps state
 * between calls.
 */
#include "boardtools/BoardChecks.h"

#include "boards/BoardModel.h"
#include "fieldviews/IssueSignals.h"
#include "issues/IssueWorkflow.h"
#include "org/OrgConfig.h"
#include "org/RepoProject.h"

#include <algorithm>

namespace boardchecks {

QString Fix::id() const
{
    return checkTitle(flag);
}

std::optional<qint64> workflowBoardNumber(const OrgConfig &config)
{
    const std::optional<IssueWorkflow> &workflow = config.get<IssueWorkflowSettings>().issueWorkflow;
    if (!workflow || !workflow->projectNumber)
        return std::nullopt;
    return *workflow->projectNumber;
}

CheckGroups checkGroups(const OrgConfig &config, const IssueHistory *history, const QDateTime &now)
{
    CheckGroups result;
    const std::optional<qint64> board = workflowBoardNumber(config);
    if (!board)
        return result;
    // Dereferencing is sound only after the board number was found: workflowBoardNumber returns
    // none when the workflow itself is unset.
    const IssueWorkflow workflow = *config.get<IssueWorkflowSettings>().issueWorkflow;

    // Groups are made before any issue is read, so their order follows allFlags and a check with
    // no findings still has its group, even when history is null.
    for (const IssueSignals::Flag flag : issuesignals::allFlags)
        result.groups.append(CheckGroup{flag, {}});
    // One pass: each issue's flags (no timing, which the checks do not read) go to their groups.
    if (history) {
        for (const IssueRecord &issue : history->issues) {
            if (isRepoExcluded(issue.repo, config.excludedRepos, config.focusRepos))
                continue;
            for (const IssueSignals::Flag flag : issuesignals::computeFlags(issue, board, workflow, now)) {
                for (CheckGroup &group : result.groups)
                    if (group.flag == flag)
                        group.issues.append(issue);
            }
        }
    }
    for (CheckGroup &group : result.groups) {
        // Numbers repeat across repositories; the stable sort keeps two issues numbered 12 in the
        // order the history lists them.
        std::stable_sort(group.issues.begin(), group.issues.end(),
                         [](const IssueRecord &a, const IssueRecord &b) { return a.number > b.number; });
        result.total += group.issues.size();
    }
    return result;
}

QString checkTitle(IssueSignals::Flag flag)
{
    return issuesignals::rawText(flag);
}

QString checkExplanation(IssueSignals::Flag flag)
{
    return issuesignals::explanation(flag);
}

// With a done status of "Shipped" a move reads "Move to Shipped"; with none it reads "Move to
// Done".
std::optional<QString> fixLabel(IssueSignals::Flag flag, const std::optional<QString> &doneStatus)
{
    switch (flag) {
    case IssueSignals::Flag::mergedNotDone:
    case IssueSignals::Flag::closedNotDone:
        return QStringLiteral("Move to ") + doneStatus.value_or(QStringLiteral("Done"));
    case IssueSignals::Flag::doneButOpen:
        return QStringLiteral("Close");
    case IssueSignals::Flag::quiet:
    case IssueSignals::Flag::reviewWithoutPR:
        return std::nullopt;
    }
    return std::nullopt;
}

bool isDoneOption(const BoardOption &option)
{
    // The checks' own rule: a move to an option they would not count as done (Closed, Undone,
    // Not done) would leave the issue flagged, or mark it done when it is not.
    return issuesignals::isDoneStatus(option.name);
}

std::optional<QString> doneStatusName(const Board *workflowBoard)
{
    if (!workflowBoard)
        return std::nullopt;
    const BoardField *status = workflowBoard->field(u"Status");
    if (!status)
        return std::nullopt;
    for (const BoardOption &option : status->options) {
        if (isDoneOption(option))
            return option.name;
    }
    return std::nullopt;
}

QString tickKey(IssueSignals::Flag flag, const IssueRecord &issue)
{
    // The title in front keeps the boxes apart when one issue is in two checks: clearing it in one
    // leaves it ticked in the other.
    return checkTitle(flag) + issue.id;
}

QList<IssueRecord> tickedIssues(IssueSignals::Flag flag, const QList<IssueRecord> &issues, const QSet<QString> &unticked)
{
    QList<IssueRecord> ticked;
    for (const IssueRecord &issue : issues) {
        // The set holds cleared boxes, so an issue that newly enters a check starts out ticked.
        if (!unticked.contains(tickKey(flag, issue)))
            ticked.append(issue);
    }
    return ticked;
}

} // namespace boardchecks
