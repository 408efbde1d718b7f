// An organisation's Actions history, read as the Actions store reads its cache file, with the
// durations and outcomes the pages and charts work out from each run and job.
#include "FuzzCheck.h"

#include "actions/ActionsHistory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray input = fuzz::bytes(data, size);
    // The store gives the parser room behind the bytes; that path reads differently.
    json::reserveForParse(input);
    const std::optional<ActionsHistory> history = actionscache::decode(input);
    if (!history)
        return 0;
    const QByteArray written = actionscache::encode(*history);
    const std::optional<ActionsHistory> again = actionscache::decode(written);
    fuzz::check(again.has_value(), "what the cache wrote does not read back", written);
    fuzz::check(*again == *history, "what the cache wrote reads back as another history", written);
    fuzz::check(actionscache::encode(*again) == written, "what was read back is written differently", written);
    // What the pages and charts work out from each run and job.
    for (const WorkflowRun &run : history->runs) {
        run.duration();
        run.outcome();
        history->hasFinalJobs(run);
    }
    for (const QList<WorkflowJob> &jobs : history->jobs)
        for (const WorkflowJob &job : jobs) {
            job.duration();
            job.queueTime();
            for (const WorkflowStep &step : job.steps)
                step.duration();
        }
    return 0;
}
