#include "stats/StatsFeature.h"

#include "details/DetailStore.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Logging.h"
#include "metrics/MetricSelection.h"
#include "metrics/MetricsStore.h"
#include "org/OrgConfigStore.h"
#include "org/OrgSelections.h"
#include "org/OrgStore.h"
#include "platform/Preferences.h"
#include "shell/Registries.h"
#include "shell/Shell.h"
#include "shell/TeamChoice.h"
#include "stats/DrillColumns.h"
#include "stats/StatsPages.h"
#include "stats/WindowNumbers.h"
#include "storage/HiddenStore.h"
#include "ui/AvatarCache.h"
#include "workload/PeopleItems.h"
#include "workload/WorkloadCache.h"

#include <QPointer>
#include <QVBoxLayout>

namespace statsviews {

namespace {

//! The team of `org` whose id the window chose, as its snapshot knows it.
std::function<std::optional<Team>()> teamOf(Shell &shell, const QString &org, QPointer<const TeamChoice> choice)
{
    return [&shell, org, choice]() -> std::optional<Team> {
        if (!choice || !choice->id())
            return std::nullopt;
        if (const OrgSnapshot *snapshot = shell.get<OrgStore>().snapshot(org)) {
            for (const Team &team : snapshot->teams) {
                if (team.id == *choice->id())
                    return team;
            }
        }
        return std::nullopt;
    };
}

WindowNumbers *numbersFor(Shell &shell, const QString &org, const QString &windowId,
                          std::function<std::optional<Team>()> team, QObject *owner)
{
    return new WindowNumbers({shell.get<MetricsStore>(), shell.get<OrgStore>(), shell.get<OrgConfigStore>(),
                              shell.get<HiddenStore>(), shell.get<Preferences>(), windowId, std::move(team)},
                             org, owner);
}

QWidget *statsPage(Shell &shell, StatsPage::Kind kind, const PageEnvironment &environment, QWidget *parent)
{
    const auto navigate = environment.navigate;
    const bool people = kind == StatsPage::Kind::People;
    auto *page = new StatsPage(
        {kind, shell.get<MetricsStore>(), shell.get<OrgConfigStore>(), shell.get<Preferences>(), environment.org,
         environment.windowId,
         [navigate, people](const QString &id) {
             if (navigate)
                 navigate(MetricDrillSelection{people ? MetricDrill::personStats(id) : MetricDrill::repo(id)});
         },
         {},
         [&shell](const QString &org, qint64 days) {
             async::detach(shell.get<MetricsStore>().sync(org, days, true), lcApp(),
                           QStringLiteral("retrying the metrics sync of the people page"));
         }},
        parent);
    const QPointer<const TeamChoice> team = environment.team;
    WindowNumbers *numbers = numbersFor(shell, environment.org, environment.windowId, teamOf(shell, environment.org, team), page);
    QObject::connect(numbers, &WindowNumbers::numbersChanged, page, [page, numbers] { page->setMetrics(numbers->metrics()); });
    if (team)
        QObject::connect(team, &TeamChoice::changed, numbers, &WindowNumbers::teamChanged);
    page->setMetrics(numbers->metrics());
    return page;
}

} // namespace

void registerFeature(Shell &shell)
{
    shell.pages().add({peopleitems::repositoriesPage, [&shell](const PageEnvironment &environment, QWidget *parent) {
                           return statsPage(shell, StatsPage::Kind::Repositories, environment, parent);
                       }});
    // The People tab shows the stats while no person or people view is chosen; what stood there
    // before serves the rest.
    const TopLevelPage *before = shell.pages().find(peopleitems::peoplePage);
    const auto earlier = before ? before->make : std::function<QWidget *(const PageEnvironment &, QWidget *)>{};
    const QList<SidebarItemKind> items = before ? before->items : QList<SidebarItemKind>{};
    shell.pages().add({peopleitems::peoplePage,
                       [&shell, earlier](const PageEnvironment &environment, QWidget *parent) -> QWidget * {
                           if (!environment.item.isPage() && earlier)
                               return earlier(environment, parent);
                           return statsPage(shell, StatsPage::Kind::People, environment, parent);
                       },
                       items});

    shell.detailPages().add<MetricDrillSelection>(
        [&shell](const MetricDrillSelection &selection, const DetailEnvironment &environment, QWidget *parent) -> QWidget * {
            const auto navigate = environment.navigate;
            auto *column = new MetricColumn(shell.get<AvatarCache>(), [navigate](const drills::Row &row) {
                if (!navigate)
                    return;
                switch (row.leads) {
                case drills::Row::Leads::PullRequest:
                    navigate(PullRequestSelection{row.target});
                    break;
                case drills::Row::Leads::Issue:
                    navigate(IssueSelection{row.target});
                    break;
                case drills::Row::Leads::Person:
                    navigate(PersonSelection{row.target});
                    break;
                }
            }, parent);
            column->setHiddenStore(&shell.get<HiddenStore>());
            WindowNumbers *numbers = numbersFor(shell, environment.org, QString(), {}, column);
            const QString org = environment.org;
            const MetricDrill drill = selection.drill;
            const auto refresh = [&shell, column, numbers, org, drill] {
                const std::shared_ptr<const OrgMetrics> metrics = numbers->metrics();
                const std::optional<Workload> workload = shell.get<WorkloadCache>().workload(org);
                column->setContent(drills::content(drill, metrics.get(), workload ? &*workload : nullptr));
            };
            QObject::connect(numbers, &WindowNumbers::numbersChanged, column, refresh);
            QObject::connect(&shell.get<WorkloadCache>(), &WorkloadCache::changed, column, refresh);
            refresh();
            return column;
        });

    // A pull request the snapshot no longer holds: its record in the delivery numbers, when they have
    // it; otherwise nothing, and the window says it is not in this view.
    shell.detailPages().add<PullRequestSelection>(
        [&shell](const PullRequestSelection &selection, const DetailEnvironment &environment, QWidget *parent) -> QWidget * {
            WindowNumbers numbers({shell.get<MetricsStore>(), shell.get<OrgStore>(), shell.get<OrgConfigStore>(),
                                   shell.get<HiddenStore>(), shell.get<Preferences>(), QString(), {}},
                                  environment.org);
            numbers.report().settle();
            const std::shared_ptr<const OrgMetrics> metrics = numbers.metrics();
            const MetricPullRequest *pr = metrics ? metrics->byId(selection.id) : nullptr;
            if (!pr)
                return nullptr;
            const auto navigate = environment.navigate;
            return new MetricPullRequestColumn(*pr, shell.get<OrgConfigStore>().config(environment.org).reposWithoutReview,
                                               shell.get<DetailStore>(), shell.get<AvatarCache>(),
                                               [navigate](const QString &login) {
                                                   if (navigate)
                                                       navigate(PersonSelection{login});
                                               },
                                               parent);
        });
}

} // namespace statsviews
