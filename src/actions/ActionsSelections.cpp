#include "actions/ActionsSelections.h"

#include "actions/ActionsHistory.h"

namespace actionstitles {

void add(const ActionsHistory &history, PageTitles &titles)
{
    titles.runTitles.reserve(titles.runTitles.size() + history.runs.size());
    for (const WorkflowRun &run : history.runs) {
        // Runs sit in a map without order: any run of a workflow names it.
        titles.workflowNames.insert(run.workflowKey(), run.name);
        titles.runTitles.insert(run.id, run.name + QStringLiteral(" #") + QString::number(run.runNumber));
    }
}

} // namespace actionstitles
