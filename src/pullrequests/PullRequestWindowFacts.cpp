#include "pullrequests/PullRequestWindowFacts.h"

namespace pullrequestwindow {

const PullRequest *find(const OrgSnapshot *snapshot, const QString &id)
{
    if (!snapshot)
        return nullptr;
    for (const QList<PullRequest> *list : {&snapshot->openPullRequests, &snapshot->mergedPullRequests})
        for (const PullRequest &pull : *list)
            if (pull.id == id)
                return &pull;
    return nullptr;
}

PullRequestPill pill(const PullRequest *pull, bool workLogMerged)
{
    if (pull)
        return {pull->statusLabel(), pull->statusColorRole()};
    if (workLogMerged)
        return {QStringLiteral("Merged"), ThemeColor::Purple};
    return {QStringLiteral("Pull request"), ThemeColor::TextSecondary};
}

std::optional<QString> title(const PullRequestReference &reference, bool isEmbedded)
{
    if (isEmbedded)
        return std::nullopt;
    return reference.displayText();
}

QString subtitle(const PullRequestReference &reference)
{
    return reference.title;
}

PullRequestReference reference(const QString &org, const PullRequest &pull)
{
    return PullRequestReference{org, pull.id, pull.number, pull.title, pull.repo, pull.url.toUrl()};
}

} // namespace pullrequestwindow
