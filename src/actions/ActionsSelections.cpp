#include "actions/ActionsSelections.h"

#include "actions/ActionsHistory.h"

namespace actionstitles {

Names of(const ActionsHistory &history)
{
    Names names;
    names.runTitles.reserve(history.runs.size());
    for (const WorkflowRun &run : history.runs) {
        // Runs sit in a map without order: any run of a workflow names it.
        names.workflowNames.insert(run.workflowKey(), run.name);
        names.runTitles.insert(run.id, run.name + QStringLiteral(" #") + QString::number(run.runNumber));
    }
    return names;
}

void add(const Names &names, PageTitles &titles)
{
    const auto layOver = [](auto &into, const auto &from) {
        if (into.isEmpty()) {
            into = from;
            return;
        }
        for (auto it = from.cbegin(); it != from.cend(); ++it)
            into.insert(it.key(), it.value());
    };
    layOver(titles.workflowNames, names.workflowNames);
    layOver(titles.runTitles, names.runTitles);
}

void add(const ActionsHistory &history, PageTitles &titles)
{
    add(of(history), titles);
}

} // namespace actionstitles
