// An organisation's work log, read as the work log store reads its cache file, and the dots the
// work log, threads and punchcards make again from each pull request.
#include "FuzzCheck.h"

#include "worklog/WorkLogHistory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray input = fuzz::bytes(data, size);
    // The store gives the parser room behind the bytes; that path reads differently.
    json::reserveForParse(input);
    const std::optional<WorkLogHistory> history = worklogcache::decode(input);
    if (!history)
        return 0;
    const QByteArray written = worklogcache::encode(*history);
    const std::optional<WorkLogHistory> again = worklogcache::decode(written);
    fuzz::check(again.has_value(), "what the cache wrote does not read back", written);
    fuzz::check(again->pullRequests == history->pullRequests && again->coveredFrom == history->coveredFrom
                    && again->fetchedAt == history->fetchedAt && again->orgLogin == history->orgLogin,
                "what the cache wrote reads back as another history", written);
    fuzz::check(worklogcache::encode(*again) == written, "what was read back is written differently", written);
    for (const WorkLogPullRequest &pull : history->pullRequests) {
        const QList<WorkLogEvent> events = worklog::events(pull);
        fuzz::check(events.size() <= pull.commits.size() + pull.reviews.size() + 2, "more dots than the pull request holds",
                    pull.id.toUtf8());
        for (const WorkLogEvent &event : events) {
            fuzz::check(event.id.startsWith(pull.id), "a dot named after another pull request", event.id.toUtf8());
            event.summary();
        }
    }
    return 0;
}
