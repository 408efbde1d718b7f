/*
 * Works out what the Investments card shows for a time window and caches the result per
 * organisation and window. investmentscard::content() does the counting from the history; the
 * cache hands it a job with its own copy of the inputs, answers with the card it has or a loading
 * placeholder, and emits ready() so that the view asks again.
 */
#include "investments/views/InvestmentsCard.h"

#include "foundation/Logging.h"
#include "stats/MetricDrill.h"

#include <algorithm>

namespace investmentscard {

InvestmentsCardContent content(const IssueHistory *history, bool syncing, const std::optional<QString> &error,
                               const OrgConfig &settings, const MetricsWindow &window, const QDateTime &now,
                               const IsoCalendar &calendar)
{
    InvestmentsCardContent content;
    // Set before the early return, so a card without history still tells of syncing and errors.
    content.syncing = syncing;
    content.error = error;
    // Whole minutes, so that two drawings within a minute give equal drills.
    const QDateTime minute = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch() / 60 * 60, QTimeZone::utc());
    const MetricsWindow::Interval interval = window.interval(minute, calendar);
    // A history that does not reach back to the window's start is held back while syncing, as its
    // counts would still grow. Once syncing is over it is shown as it is.
    content.hasHistory = history && (history->coveredFrom <= interval.start || !syncing);
    if (!content.hasHistory)
        return content;
    const InvestmentBalance::Range range{interval.start, interval.end};
    const InvestmentBalance balance = InvestmentBalance::compute(*history, settings, nullptr, range, Granularity::Week, now);
    const QList<InvestmentBalance::Share> shares = balance.completedShares();
    for (const InvestmentBalance::Share &share : shares) {
        content.completed += share.issues.size();
        // Empty shares get no row.
        if (share.issues.isEmpty())
            continue;
        const InvestmentBalance::Drill drill{share.key, InvestmentBalance::Scope::Completed, range, Granularity::Week,
                                             std::nullopt, share.name + QStringLiteral(" \u00b7 completed")};
        content.rows.append(InvestmentRow{share.name, share.slot, share.issues.size(), MetricDrill::investment(drill)});
    }
    // Takes the last share as the uncategorised one, so it depends on the order completedShares()
    // returns.
    content.uncategorised = shares.isEmpty() ? 0 : shares.last().issues.size();
    for (const InvestmentBalance::Share &share : balance.inProgress)
        content.inProgress += share.issues.size();
    return content;
}

} // namespace investmentscard

// An empty function selects the standard computation; passing another replaces it.
InvestmentsCardCache::InvestmentsCardCache(Content content, QObject *parent)
    : QObject(parent), m_content(content ? std::move(content) : Content([](const IssueHistory *history, bool syncing,
                                                                          const std::optional<QString> &error,
                                                                          const OrgConfig &settings, const MetricsWindow &window,
                                                                          const QDateTime &now) {
          return investmentscard::content(history, syncing, error, settings, window, now);
      }))
    , m_cards(lcUi(), QStringLiteral("working out the Investments card"))
{
}

InvestmentsCardContent InvestmentsCardCache::content(const QString &org, quint64 revision, const IssueHistory *history,
                                                     bool syncing, const std::optional<QString> &error,
                                                     const OrgConfig &settings, const MetricsWindow &window, const QDateTime &now)
{
    async::LatestResult<Key, InvestmentsCardContent> &card = m_cards.at({org, window});
    // The card's drills are made of whole minutes: within one, the same inputs give the same card.
    const Key key{revision, history != nullptr, syncing, error, settings, now.toSecsSinceEpoch() / 60};
    // The job owns this copy and does not rely on the caller's pointer staying valid.
    std::optional<IssueHistory> copied;
    if (history)
        copied = *history;
    // ready() carries no result; its receiver calls content() again to fetch the card.
    card.request(
        this, key,
        [compute = m_content, copied = std::move(copied), syncing, error, settings, window, now] {
            return compute(copied ? &*copied : nullptr, syncing, error, settings, window, now);
        },
        [this] { Q_EMIT ready(); });
    if (const InvestmentsCardContent *shown = card.value())
        return *shown;
    // With no card to show yet, syncing is reported as true whatever the caller passed, so the
    // view shows loading and not an empty result.
    InvestmentsCardContent loading;
    loading.syncing = true;
    loading.error = error;
    return loading;
}
