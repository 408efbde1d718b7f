// GitHub's answer to the review watcher's search (the reviews asked of the user, their own open
// pull requests, their assigned issues): the envelope, the data mapped as a check maps it, and
// what each pull request needs and the notices it gives.
#include "FuzzCheck.h"

#include "github/APIError.h"
#include "github/GraphQLReply.h"
#include "pullrequests/ReviewWatcher.h"

#include <QTimeZone>

namespace {

void checkPullRequest(const WatchPullRequest &pull)
{
    const QByteArray id = pull.id.toUtf8();
    const PullRequestReference reference = pull.reference();
    fuzz::check(reference.number == pull.number && reference.repo == pull.repo, "a reference to another pull request", id);
    if (const std::optional<QString> need = reviewwatch::pullRequestNeed(pull))
        fuzz::check(reviewwatch::mineNotice(pull, *need).identifier == QStringLiteral("mine-") + pull.id,
                    "a notice under another name", id);
    fuzz::check(reviewwatch::reviewNotice(pull).identifier == QStringLiteral("review-") + pull.id,
                "a notice under another name", id);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QDateTime now(QDate(2025, 6, 1), QTime(12, 0), QTimeZone::utc());
    std::optional<WatchItems> items;
    try {
        github::readGraphQLReply(fuzz::bytes(data, size),
                                 [&items, &now](const json::Value &answer) { items = reviewwatch::mapAnswer(answer.rawJson(), now); });
    } catch (const APIError &) {
        // Not an answer GitHub could have given: the check fails with it.
    } catch (const json::DecodeError &) {
        // The data does not fit the search: the check fails with it.
    }
    if (!items)
        return 0;
    for (const WatchPullRequest &pull : items->reviewRequests)
        checkPullRequest(pull);
    for (const WatchPullRequest &pull : items->myPullRequests)
        checkPullRequest(pull);
    return 0;
}
