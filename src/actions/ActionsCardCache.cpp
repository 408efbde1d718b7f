#include "actions/ActionsCardCache.h"

#include "actions/ActionsLogging.h"
#include "actions/ActionsSummary.h"

ActionsCardCache::ActionsCardCache(Compute compute, QObject *parent)
    : QObject(parent)
    , m_compute(compute ? std::move(compute)
                        : Compute([](const ActionsHistory &history, const MetricsWindow &window, const OrgFilters &filters,
                                     const QDateTime &now) { return ActionsMetrics::compute(history, window, filters, now); }))
    , m_cards(lcActions(), QStringLiteral("working out the CI card"))
{
}

ActionsCardContent ActionsCardCache::content(const QString &org, quint64 revision, const ActionsHistory *history,
                                             bool syncing, const std::optional<QString> &error, const MetricsWindow &window,
                                             const OrgFilters &filters, const QDateTime &now)
{
    // Without a history there is nothing to work out: the card says why at once.
    if (!history)
        return actionssummary::cardContent(nullptr, syncing, error, nullptr, now);
    async::LatestResult<Key, ActionsCardContent> &card = m_cards.at({org, window});
    // The history's tables are shared with the copy, not copied.
    const CancellationToken working;
    const bool started = card.request(
        this, Key{revision, filters, now.toSecsSinceEpoch() / 60},
        [compute = m_compute, copied = *history, window, filters, now, working] {
            // Superseded before a worker took it up: nobody will read it.
            if (working.isCancelled())
                return ActionsCardContent{};
            const ActionsMetrics metrics = compute(copied, window, filters, now);
            return actionssummary::cardContent(&copied, false, std::nullopt, &metrics, now);
        },
        [this, org] { Q_EMIT ready(org); });
    if (started) {
        const QString slot = org + u' ' + QString::number(window.code);
        m_working.value(slot).cancel();
        m_working.insert(slot, working);
        ++m_started;
    }
    ActionsCardContent shown;
    if (const ActionsCardContent *kept = card.value()) {
        shown = *kept;
    } else {
        shown.hasHistory = true;
        shown.workingOut = true;
    }
    shown.syncing = syncing;
    shown.error = error;
    return shown;
}
