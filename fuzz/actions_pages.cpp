// GitHub's REST pages of a repository's workflow runs and of a run's jobs, decoded as the Actions
// requests decode them, each run and job turned into what the history keeps, and that history
// written and read back as its cache file.
#include "FuzzCheck.h"

#include "actions/ActionsRequests.h"
#include "github/APIError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = fuzz::bytes(data, size);
    ActionsHistory history;
    history.orgLogin = QStringLiteral("acme");
    const QString repo = QStringLiteral("acme/app");
    try {
        const auto page = GitHubAPI::decodeRESTReply<actionsrest::RawRunsPage>(body);
        for (const json::Lossy<actionsrest::RawRun> &element : page.workflowRuns) {
            if (!element.value)
                continue;
            const WorkflowRun run = element.value->workflowRun(repo);
            fuzz::check(!run.name.isEmpty(), "a run without a name to show", body);
            fuzz::check(run.attempt == element.value->runAttempt.value_or(1), "a run of another attempt", body);
            history.runs.insert(run.id, run);
        }
    } catch (const APIError &) {
        // The page fails with it.
    }
    try {
        const auto page = GitHubAPI::decodeRESTReply<actionsrest::RawJobsPage>(body);
        for (const json::Lossy<actionsrest::RawJob> &element : page.jobs) {
            if (!element.value)
                continue;
            const WorkflowJob job = element.value->workflowJob();
            fuzz::check(job.steps.size() == element.value->steps.value_or(QList<actionsrest::RawStep>()).size(),
                        "a job's steps lost", body);
            history.jobs[job.runID].append(job);
        }
    } catch (const APIError &) {
        // The page fails with it.
    }
    // Whatever GitHub sends, once kept, the cache must write and read back unchanged.
    fuzz::checkRoundTrip(history);
    return 0;
}
