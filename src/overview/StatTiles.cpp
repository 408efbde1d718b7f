#include "overview/StatTiles.h"

#include "org/OrgRecords.h"
#include "ui/RelativeDateText.h"

#include <algorithm>

namespace overviewtiles {

MetricDrill weekDrill(const QDateTime &start)
{
    return MetricDrill::week(start);
}

QList<StatTile> attentionTiles(const OrgSnapshot &snapshot, const std::optional<Team> &team, const QDateTime &now,
                                   const IsoCalendar &calendar)
{
    QList<const PullRequest *> open;
    for (const PullRequest &pr : snapshot.openPullRequests)
        if (!team || (pr.author && team->members.contains(pr.author->login)))
            open.append(&pr);

    QList<const PullRequest *> awaiting;
    for (const PullRequest *pr : open)
        if (!pr->isDraft && pr->reviewers.isEmpty())
            awaiting.append(pr);
    // Oldest first; the id keeps equal instants in one order.
    std::sort(awaiting.begin(), awaiting.end(), [](const PullRequest *a, const PullRequest *b) {
        return std::tie(a->createdAt, a->id) < std::tie(b->createdAt, b->id);
    });

    const QDateTime staleBefore = calendar.addDays(now, -staleDays);
    const auto stale = std::count_if(open.cbegin(), open.cend(), [&](const PullRequest *pr) {
        return !pr->mergedAt && staleBefore.isValid() && pr->updatedAt < staleBefore;
    });

    QList<StatTile> tiles;
    const QString openTitle = QStringLiteral("Open PRs");
    tiles.append({openTitle, QString::number(open.size()), std::nullopt,
                  MetricDrill::of(MetricDrill::Kind::OpenPullRequests), std::nullopt});
    const QString awaitingTitle = QStringLiteral("Awaiting first review");
    std::optional<QString> oldest;
    if (!awaiting.isEmpty())
        oldest = QStringLiteral("Oldest opened ")
            + relative::dateText(awaiting.first()->createdAt, now, calendar.zone, Qt::Monday);
    tiles.append({awaitingTitle, QString::number(awaiting.size()), oldest,
                  MetricDrill::of(MetricDrill::Kind::AwaitingFirstReview), std::nullopt});
    const QString staleTitle = QStringLiteral("Stale PRs");
    tiles.append({staleTitle, QString::number(stale), QStringLiteral("No activity for %1d").arg(staleDays),
                  MetricDrill::of(MetricDrill::Kind::StalePullRequests), std::nullopt});
    if (!team) {
        const QString unassignedTitle = QStringLiteral("Unassigned issues");
        const auto unassigned = std::count_if(snapshot.issues.cbegin(), snapshot.issues.cend(), [](const Issue &issue) {
            return issue.assignees.isEmpty() && !issue.closedAt;
        });
        tiles.append({unassignedTitle, QString::number(unassigned), std::nullopt,
                      MetricDrill::of(MetricDrill::Kind::UnassignedIssues), std::nullopt});
    }
    return tiles;
}

} // namespace overviewtiles
