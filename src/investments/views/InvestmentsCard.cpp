#include "investments/views/InvestmentsCard.h"

#include "org/OrgConfig.h"
#include "stats/MetricDrill.h"

namespace investmentscard {

InvestmentsCardContent content(const IssueHistory *history, bool syncing, const std::optional<QString> &error,
                               const OrgConfig &settings, const MetricsWindow &window, const QDateTime &now,
                               const IsoCalendar &calendar)
{
    InvestmentsCardContent content;
    content.syncing = syncing;
    content.error = error;
    // Whole minutes, so that two drawings within a minute give equal drills.
    const QDateTime minute = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch() / 60 * 60, QTimeZone::utc());
    const MetricsWindow::Interval interval = window.interval(minute, calendar);
    content.hasHistory = history && (history->coveredFrom <= interval.start || !syncing);
    if (!content.hasHistory)
        return content;
    const InvestmentBalance::Range range{interval.start, interval.end};
    const InvestmentBalance balance = InvestmentBalance::compute(*history, settings, nullptr, range, Granularity::Week, now);
    const QList<InvestmentBalance::Share> shares = balance.completedShares();
    for (const InvestmentBalance::Share &share : shares) {
        content.completed += share.issues.size();
        if (share.issues.isEmpty())
            continue;
        const InvestmentBalance::Drill drill{share.key, InvestmentBalance::Scope::Completed, range, Granularity::Week,
                                             std::nullopt, share.name + QStringLiteral(" \u00b7 completed")};
        content.rows.append(InvestmentRow{share.name, share.slot, share.issues.size(), MetricDrill::investment(drill)});
    }
    content.uncategorised = shares.isEmpty() ? 0 : shares.last().issues.size();
    for (const InvestmentBalance::Share &share : balance.inProgress)
        content.inProgress += share.issues.size();
    return content;
}

} // namespace investmentscard
