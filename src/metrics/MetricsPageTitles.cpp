#include "metrics/MetricsPageTitles.h"

#include "metrics/MetricRecords.h"
#include "metrics/MetricsStore.h"
#include "shell/PageTitleSources.h"
#include "shell/PageTitles.h"
#include "shell/Shell.h"

#include <memory>

namespace metricstitles {

void addTo(PageTitleSources &sources, MetricsStore &metrics)
{
    // Gathered once per revision of a history: a window asks on every change of its own data.
    struct Kept
    {
        quint64 revision = 0;
        QHash<QString, PageTitles::ItemPlace> places;
    };
    auto kept = std::make_shared<QHash<QString, Kept>>();
    sources.add([&metrics, kept](const QString &org, PageTitles &titles) {
        const MetricsHistory *history = metrics.history(org);
        if (!history) {
            kept->remove(org);
            return;
        }
        const quint64 revision = metrics.revision(org);
        auto found = kept->find(org);
        if (found == kept->end() || found->revision != revision) {
            Kept made{revision, {}};
            made.places.reserve(history->pullRequests.size());
            for (const MetricPullRequest &pr : history->pullRequests)
                made.places.insert(pr.id, {pr.repo, pr.number});
            found = kept->insert(org, std::move(made));
        }
        // The snapshot's merged pull requests are the history's too as a rule; then the gathered
        // places are shared as they stand rather than copied.
        QHash<QString, PageTitles::ItemPlace> places = found->places;
        for (auto it = titles.mergedPullRequests.cbegin(); it != titles.mergedPullRequests.cend(); ++it)
            if (!places.contains(it.key()))
                places.insert(it.key(), it.value());
        titles.mergedPullRequests = std::move(places);
    });
    QObject::connect(&metrics, &MetricsStore::historyChanged, &sources,
                     [&sources](const QString &login) { sources.notify(login); });
}

void registerFeature(Shell &shell)
{
    addTo(shell.pageTitleSources(), shell.get<MetricsStore>());
}

} // namespace metricstitles
