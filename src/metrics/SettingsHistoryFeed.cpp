/*
 * Hands the metrics store's pull request history to the settings' history source. registerFeature
 * looks both up in the shell, and feed installs a reader that converts one organisation's history
 * at each read and forwards the store's change signal.
 */
#include "metrics/SettingsHistoryFeed.h"

#include "metrics/MetricRecords.h"
#include "metrics/MetricsStore.h"
#include "org/SettingsHistory.h"
#include "shell/Shell.h"

namespace settingshistory {

MergedHistory mergedFacts(const MetricsHistory &history)
{
    MergedHistory facts;
    facts.reserve(history.pullRequests.size());
    for (const MetricPullRequest &pr : history.pullRequests)
        facts.append({pr.id, pr.repo, pr.author, pr.authorIsBot, pr.reviewerLogins()});
    return facts;
}

void feed(SettingsHistorySource &source, MetricsStore &metrics)
{
    // Read when a pane asks, so a history that grows while nothing shows it costs nothing here.
    source.setRead([&metrics](const QString &org) -> std::optional<MergedHistory> {
        // A null history becomes nullopt, which keeps it apart from a history that holds no pull
        // requests and gives an empty list.
        const MetricsHistory *history = metrics.history(org);
        return history ? std::optional<MergedHistory>(mergedFacts(*history)) : std::nullopt;
    });
    QObject::connect(&metrics, &MetricsStore::historyChanged, &source, &SettingsHistorySource::changed);
}

void registerFeature(Shell &shell)
{
    if (auto *source = shell.find<SettingsHistorySource>())
        feed(*source, shell.get<MetricsStore>());
}

} // namespace settingshistory
