/*
 * Matches board statuses without letter case, hooks the workflow into the organisation's settings
 * as a slice, and edits that slice one status at a time.
 */
#include "issues/IssueWorkflowSettings.h"

#include "org/OrgConfigSlices.h"
#include "org/OrgConfigStore.h"

#include <algorithm>

bool IssueWorkflow::isInProgressStatus(QStringView status) const
{
    return std::any_of(inProgressStatuses.begin(), inProgressStatuses.end(),
        [status](const QString &name) { return names::same(name, status); });
}

namespace issueworkflow {

void registerSlices(OrgConfigSlices &slices)
{
    slices.add<IssueWorkflowSettings>({.place = 20,
                                       .file = QStringLiteral(".dovrin/workflow.json"),
                                       .label = QStringLiteral("issue workflow"),
                                       .seed = [] { return IssueWorkflowSettings{IssueWorkflow{}}; }});
}

void setInProgressStatus(OrgConfigStore &configs, const QString &org, const QString &status, bool on)
{
    configs.updateSlice<IssueWorkflowSettings>(org, [&](IssueWorkflowSettings &c) {
        // An absent workflow starts from the defaults, so turning "Review" on for an untouched
        // organisation stores both "In Progress" and "Review".
        IssueWorkflow workflow = c.issueWorkflow.value_or(IssueWorkflow {});
        // Each spelling of the name goes first, so turning "in progress" on replaces "In Progress"
        // instead of standing beside it. With `on` false the removal is the whole change.
        workflow.inProgressStatuses.removeIf([&status](const QString &s) { return names::same(s, status); });
        if (on)
            workflow.inProgressStatuses.insert(status);
        // Stored even when it equals the default: the user chose these statuses.
        c.issueWorkflow = workflow;
    });
}

} // namespace issueworkflow
