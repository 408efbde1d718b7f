/*
 * Builds the overview's attention tiles from a workload, pairing a count with the drill that opens
 * the matching list. The current time and the calendar come in as arguments, so the stale limit
 * and the age text of one call rest on the same moment.
 */
#include "overview/StatTiles.h"

#include "org/OrgRecords.h"
#include "workload/Workload.h"
#include "ui/RelativeDateText.h"

#include <algorithm>

namespace overviewtiles {

MetricDrill weekDrill(const QDateTime &start)
{
    return MetricDrill::week(start);
}

QList<StatTile> attentionTiles(const Workload &workload, const QDateTime &now, const IsoCalendar &calendar)
{
    // The workload's lists: the settings' filters, hidden items and the team already applied, so the
    // counts are those of the lists the tiles open.
    const QList<const PullRequest *> &open = workload.openPullRequests();
    const QList<const PullRequest *> awaiting = workload.awaitingFirstReview();

    // A pull request is stale when its last update lies strictly before this limit; one updated
    // exactly at it is not. Merged ones do not count, and an invalid limit makes none stale.
    const QDateTime staleBefore = calendar.addDays(now, -staleDays);
    const auto stale = std::count_if(open.cbegin(), open.cend(), [&](const PullRequest *pr) {
        return !pr->mergedAt && staleBefore.isValid() && pr->updatedAt < staleBefore;
    });

    QList<StatTile> tiles;
    const QString openTitle = QStringLiteral("Open PRs");
    tiles.append({openTitle, QString::number(open.size()), std::nullopt,
                  MetricDrill::of(MetricDrill::Kind::OpenPullRequests), std::nullopt});
    const QString awaitingTitle = QStringLiteral("Awaiting first review");
    // Stays unset for an empty list, where first() must not be called. The wording relies on the
    // list starting with the oldest.
    std::optional<QString> oldest;
    if (!awaiting.isEmpty())
        oldest = QStringLiteral("Oldest opened ")
            + relative::dateText(awaiting.first()->createdAt, now, calendar.zone, Qt::Monday);
    tiles.append({awaitingTitle, QString::number(awaiting.size()), oldest,
                  MetricDrill::of(MetricDrill::Kind::AwaitingFirstReview), std::nullopt});
    const QString staleTitle = QStringLiteral("Stale PRs");
    tiles.append({staleTitle, QString::number(stale), QStringLiteral("No activity for %1d").arg(staleDays),
                  MetricDrill::of(MetricDrill::Kind::StalePullRequests), std::nullopt});
    // With a team chosen this tile is left out, so callers get three tiles instead of four.
    if (!workload.team()) {
        const QString unassignedTitle = QStringLiteral("Unassigned issues");
        tiles.append({unassignedTitle, QString::number(workload.unassignedIssues().size()), std::nullopt,
                      MetricDrill::of(MetricDrill::Kind::UnassignedIssues), std::nullopt});
    }
    return tiles;
}

} // namespace overviewtiles
