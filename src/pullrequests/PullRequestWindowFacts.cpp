/*
 * Works out, without any widget, what a pull request's window says: which record it stands for,
 * its pill, its titles, its summary rows and its event list. The functions keep no state and work
 * from their arguments alone. find() feeds pill(), while summary() and activity() read the same
 * work-log record.
 */
#include "pullrequests/PullRequestWindowFacts.h"

#include <algorithm>

namespace pullrequestwindow {

const PullRequest *find(const OrgSnapshot *snapshot, const QString &id)
{
    if (!snapshot)
        return nullptr;
    // The open list is searched first, so an id found in both lists gives the open entry. The
    // result points into the snapshot and is valid only as long as its lists are unchanged.
    for (const QList<PullRequest> *list : {&snapshot->openPullRequests, &snapshot->mergedPullRequests})
        for (const PullRequest &pull : *list)
            if (pull.id == id)
                return &pull;
    return nullptr;
}

PullRequestPill pill(const PullRequest *pull, bool workLogMerged)
{
    // The snapshot wins over the work log: workLogMerged counts only when `pull` is null.
    if (pull)
        return {pull->statusLabel(), pull->statusColorRole()};
    if (workLogMerged)
        return {QStringLiteral("Merged"), ThemeColor::Purple};
    return {QStringLiteral("Pull request"), ThemeColor::TextSecondary};
}

QList<SummaryRow> summary(const WorkLogPullRequest &record, const std::function<QString(const QDateTime &)> &format)
{
    QList<SummaryRow> rows;
    // Without an author there is no "Opened" row, even though the creation time is known.
    if (record.author)
        rows.append({QStringLiteral("Opened"), *record.author + QStringLiteral(", ") + format(record.createdAt)});
    // The name falls back from the merger to the author, then to "-".
    if (record.mergedAt)
        rows.append({QStringLiteral("Merged"),
                     record.mergedBy.value_or(record.author.value_or(QStringLiteral("-"))) + QStringLiteral(", ") + format(*record.mergedAt)});
    qint64 lines = 0;
    // Additions and deletions are added up: commits of +10 -2 and +5 -0 give "2, 17 lines
    // changed".
    for (const WorkLogCommit &commit : record.commits)
        lines += commit.additions + commit.deletions;
    rows.append({QStringLiteral("Commits"),
                 QString::number(record.commits.size()) + QStringLiteral(", ") + QString::number(lines) + QStringLiteral(" lines changed")});
    rows.append({QStringLiteral("Reviews"), QString::number(record.reviews.size())});
    return rows;
}

QList<WorkLogEvent> activity(const WorkLogPullRequest &record)
{
    QList<WorkLogEvent> events = worklog::events(record);
    // Events of equal time compare as equal, and the stable sort then leaves them in their given
    // order.
    std::stable_sort(events.begin(), events.end(), [](const WorkLogEvent &a, const WorkLogEvent &b) { return a.at > b.at; });
    return events;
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
