#include "stats/StatsFeature.h"

#include "details/DeliveryTimelines.h"
#include "details/DetailStore.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Logging.h"
#include "github/GitHubHosts.h"
#include "investments/InvestmentChange.h"
#include "investments/InvestmentConfig.h"
#include "issues/IssueStore.h"
#include "issues/IssueWorkflow.h"
#include "issues/ItemSelections.h"
#include "metrics/Measurable.h"
#include "metrics/MetricGoals.h"
#include "metrics/MetricsStore.h"
#include "metrics/RecapCadence.h"
#include "org/OrgConfigStore.h"
#include "org/OrgSelections.h"
#include "org/OrgStore.h"
#include "org/RepoProject.h"
#include "org/SnapshotTeams.h"
#include "platform/Preferences.h"
#include "shell/Registries.h"
#include "shell/Shell.h"
#include "shell/TeamChoice.h"
#include "stats/DrillColumns.h"
#include "stats/MetricDrill.h"
#include "stats/StatsPages.h"
#include "stats/StatsTable.h"
#include "stats/WindowNumbers.h"
#include "storage/HiddenStore.h"
#include "ui/AvatarCache.h"
#include "ui/CentredColumn.h"
#include "workload/PeopleItems.h"
#include "workload/WorkloadCache.h"
#include "workload/WorkloadRoutes.h"

#include <QPointer>

#include <map>
#include <memory>
#include <tuple>
#include <QVBoxLayout>

namespace statsviews {

namespace {

//! The team of `org` whose id the window chose, as its snapshot knows it.
std::function<std::optional<Team>()> teamOf(Shell &shell, const QString &org, QPointer<const TeamChoice> choice)
{
    return [&shell, org, choice]() -> std::optional<Team> {
        if (!choice)
            return std::nullopt;
        const OrgSnapshot *snapshot = shell.get<OrgStore>().snapshot(org);
        return snapshot ? org::teamWithId(*snapshot, choice->id()) : std::nullopt;
    };
}

//! The delivery numbers of each window: one set per organisation, window and team, made when the
//! first of the window's stats pages and drill-down columns asks and shared by them all while any
//! of them lives, so that a list behind a number counts what the number counted and is computed
//! once, as the overview keeps one report.
class WindowNumbersShare
{
public:
    explicit WindowNumbersShare(Shell &shell)
        : m_shell(shell)
    {
    }

    //! The numbers of `org` in the window `windowId` and `team`.
    std::shared_ptr<WindowNumbers> numbers(const QString &org, const QString &windowId, const TeamChoice *team)
    {
        std::erase_if(m_numbers, [](const auto &entry) { return entry.second.expired(); });
        const Key key{org, windowId, team};
        std::shared_ptr<WindowNumbers> numbers = m_numbers[key].lock();
        if (!numbers) {
            numbers = std::shared_ptr<WindowNumbers>(
                new WindowNumbers({m_shell.get<MetricsStore>(), m_shell.get<OrgStore>(), m_shell.get<OrgConfigStore>(),
                                   m_shell.get<HiddenStore>(), m_shell.get<Preferences>(), windowId,
                                   teamOf(m_shell, org, team)},
                                  org),
                // Not at once: the last holder may be going away inside one of its signals.
                [](WindowNumbers *gone) { gone->deleteLater(); });
            if (team)
                QObject::connect(team, &TeamChoice::changed, numbers.get(), &WindowNumbers::teamChanged);
            m_numbers[key] = numbers;
        }
        return numbers;
    }

    //! The numbers of `org` in the window `windowId` and `team`, kept alive while `owner` lives.
    WindowNumbers *numbers(const QString &org, const QString &windowId, const TeamChoice *team, QObject *owner)
    {
        std::shared_ptr<WindowNumbers> shared = numbers(org, windowId, team);
        keepWhile(owner, shared);
        return shared.get();
    }

    static void keepWhile(QObject *owner, const std::shared_ptr<WindowNumbers> &numbers)
    {
        // The connection holds the numbers until the owner goes.
        QObject::connect(owner, &QObject::destroyed, numbers.get(), [numbers] {});
    }

private:
    using Key = std::tuple<QString, QString, const TeamChoice *>;
    Shell &m_shell;
    std::map<Key, std::weak_ptr<WindowNumbers>> m_numbers;
};

} // namespace

std::optional<QString> statsRowOf(const std::optional<DetailSelection> &selection, bool people)
{
    const MetricDrillSelection *drill = selection ? selection->as<MetricDrillSelection>() : nullptr;
    if (!drill)
        return std::nullopt;
    const MetricDrill::Kind wanted = people ? MetricDrill::Kind::PersonStats : MetricDrill::Kind::Repo;
    if (drill->drill.kind() != wanted)
        return std::nullopt;
    return drill->drill.text();
}

namespace {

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
         [addOpenElsewhere = environment.addOpenElsewhere, people](QMenu &menu, const QString &id) {
             if (addOpenElsewhere)
                 addOpenElsewhere(menu, MetricDrillSelection{people ? MetricDrill::personStats(id) : MetricDrill::repo(id)});
         },
         [&shell](const QString &org, qint64 days) {
             async::detach(shell.get<MetricsStore>().sync(org, days, true), lcApp(),
                           QStringLiteral("retrying the metrics sync of the people page"));
         }},
        parent);
    page->table()->setAvatars(&shell.get<AvatarCache>());
    // The row of the drill the page stack shows is marked, whoever opened it.
    if (environment.followSelection) {
        environment.followSelection(page, [page, people](const std::optional<DetailSelection> &selection) {
            page->setSelectedID(statsRowOf(selection, people));
        });
    }
    WindowNumbers *numbers =
        shell.get<WindowNumbersShare>().numbers(environment.org, environment.windowId, environment.team, page);
    QObject::connect(numbers, &WindowNumbers::numbersChanged, page, [page, numbers] { page->setMetrics(numbers->metrics()); });
    page->setMetrics(numbers->metrics());
    return page;
}

//! The stage timeline of one merged pull request in its item column: made from the window's
//! numbers when they hold its record, and again whenever they change; hidden while they hold none
//! (the history not synced yet, or the pull request outside the window).
class DeliveryTimelineHolder final : public QWidget
{
public:
    DeliveryTimelineHolder(Shell &shell, std::shared_ptr<WindowNumbers> numbers, QString org, QString id, QWidget *parent)
        : QWidget(parent)
        , m_shell(shell)
        , m_numbers(std::move(numbers))
        , m_org(std::move(org))
        , m_id(std::move(id))
        , m_layout(new QVBoxLayout(this))
    {
        m_layout->setContentsMargins(0, 0, 0, 0);
        QObject::connect(m_numbers.get(), &WindowNumbers::numbersChanged, this, [this] { refresh(); });
        refresh();
    }

private:
    void refresh()
    {
        const std::shared_ptr<const OrgMetrics> metrics = m_numbers->metrics();
        const MetricPullRequest *pr = metrics ? metrics->byId(m_id) : nullptr;
        delete m_timeline;
        m_timeline = nullptr;
        setVisible(pr != nullptr);
        if (!pr)
            return;
        m_timeline = new TimelineSection(*pr, m_shell.get<OrgConfigStore>().config(m_org).reposWithoutReview, this);
        m_layout->addWidget(m_timeline);
    }

    Shell &m_shell;
    std::shared_ptr<WindowNumbers> m_numbers;
    QString m_org;
    QString m_id;
    QVBoxLayout *m_layout;
    TimelineSection *m_timeline = nullptr;
};

//! A merged pull request the snapshot does not hold, from the window's numbers: its column, made
//! once the numbers are worked out (at once when they are), or the page saying it is not in this
//! view when they lack it. The drawer opens without waiting for a worker that a busy machine may
//! hold back.
class MergedPullRequestHolder final : public QWidget
{
public:
    using Make = std::function<QWidget *(const MetricPullRequest &, QWidget *parent)>;

    MergedPullRequestHolder(std::shared_ptr<WindowNumbers> numbers, QString id, Make make, QWidget *parent)
        : QWidget(parent)
        , m_numbers(std::move(numbers))
        , m_id(std::move(id))
        , m_make(std::move(make))
        , m_layout(new QVBoxLayout(this))
    {
        m_layout->setContentsMargins(0, 0, 0, 0);
        QObject::connect(m_numbers.get(), &WindowNumbers::numbersChanged, this, [this] { show(); });
        show();
    }

    //! What it shows: the pull request's column, the placeholder, or nothing while the numbers are
    //! under way.
    QWidget *shown() const { return m_shown; }

private:
    void show()
    {
        if (m_shown)
            return;
        const std::shared_ptr<const OrgMetrics> metrics = m_numbers->metrics();
        if (!metrics && m_numbers->report().isComputing())
            return;
        const MetricPullRequest *pr = metrics ? metrics->byId(m_id) : nullptr;
        if (pr) {
            m_shown = m_make(*pr, this);
        } else {
            const NotInView missing = workloadroutes::itemNotInView();
            m_shown = kit::placeholder(missing.title, missing.symbol, missing.description, this);
        }
        setObjectName(m_shown->objectName());
        setProperty("selectionTitle", m_shown->property("selectionTitle"));
        m_layout->addWidget(m_shown);
    }

    std::shared_ptr<WindowNumbers> m_numbers;
    QString m_id;
    Make m_make;
    QVBoxLayout *m_layout;
    QWidget *m_shown = nullptr;
};

} // namespace

void registerFeature(Shell &shell)
{
    shell.adopt(std::make_unique<WindowNumbersShare>(shell));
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
                if (navigate)
                    navigate(drills::destination(row));
            }, parent);
            column->setOpenElsewhere(environment.addOpenElsewhere);
            column->setHiddenStore(&shell.get<HiddenStore>());
            if (selection.drill.investmentDrill())
                column->setMenuExtension([&shell, column, org = environment.org](QMenu &menu, const drills::Row &row) {
                    if (row.leads != drills::Row::Leads::IssueReference)
                        return;
                    if (const InvestmentMenus *menus = shell.find<InvestmentMenus>(); menus && menus->add)
                        menus->add(menu, org, row.target, *column);
                });
            WindowNumbers *numbers =
                shell.get<WindowNumbersShare>().numbers(environment.org, environment.windowId, environment.team, column);
            const QString org = environment.org;
            const MetricDrill drill = selection.drill;
            const QPointer<const TeamChoice> choice(environment.team);
            const auto refresh = [&shell, column, numbers, org, drill, choice] {
                const std::shared_ptr<const OrgMetrics> metrics = numbers->metrics();
                // The window's team narrows the lists as it narrows the tiles that open them.
                const std::optional<Workload> workload =
                    shell.get<WorkloadCache>().workload(org, choice ? choice->id() : std::nullopt);
                QList<IssueRecord> issues;
                if (const std::optional<InvestmentBalance::Drill> investment = drill.investmentDrill(); investment && !org.isEmpty()) {
                    const std::optional<Team> &team = workload ? workload->team() : std::nullopt;
                    issues = drills::investmentIssues(*investment, shell.get<IssueStore>().history(org),
                                                      shell.get<OrgConfigStore>().config(org), team ? &*team : nullptr,
                                                      QDateTime::currentDateTimeUtc());
                }
                drills::Content content = drills::content(drill, metrics.get(), workload ? &*workload : nullptr,
                                                          QDateTime::currentDateTimeUtc(), IsoCalendar::shared(), issues,
                                                          github::webUrl(shell.get<Preferences>()));
                for (drills::Section &section : content.sections)
                    for (drills::Row &row : section.rows)
                        if (row.leads == drills::Row::Leads::IssueReference)
                            row.reference.org = org;
                column->setContent(content);
            };
            QObject::connect(numbers, &WindowNumbers::numbersChanged, column, refresh);
            if (drill.investmentDrill()) {
                QObject::connect(&shell.get<IssueStore>(), &IssueStore::historyChanged, column,
                                 [refresh, org](const QString &login) {
                                     if (login == org)
                                         refresh();
                                 });
                shell.get<OrgConfigStore>()
                    .follow<GoalSettings, RecapSettings, ScorecardSettings, RepoProjectSettings,
                        IssueWorkflowSettings, InvestmentSettings>(
                        column, [refresh, org](const QString &changed) {
                            if (changed.isEmpty() || changed == org)
                                refresh();
                        });
            }
            QObject::connect(&shell.get<WorkloadCache>(), &WorkloadCache::changed, column, refresh);
            if (choice)
                QObject::connect(choice, &TeamChoice::changed, column, refresh);
            refresh();
            return column;
        });

    // A pull request the snapshot no longer holds: its record in the delivery numbers, when they have
    // it; otherwise nothing, and the window says it is not in this view. While they are worked out,
    // a holder that shows one or the other once they land.
    shell.detailPages().add<PullRequestSelection>(
        [&shell](const PullRequestSelection &selection, const DetailEnvironment &environment, QWidget *parent) -> QWidget * {
            const std::shared_ptr<WindowNumbers> numbers =
                shell.get<WindowNumbersShare>().numbers(environment.org, environment.windowId, environment.team);
            const auto navigate = environment.navigate;
            const QString org = environment.org;
            const auto column = [&shell, navigate, org](const MetricPullRequest &pr, QWidget *host) -> QWidget * {
                return new MetricPullRequestColumn(
                    pr, shell.get<OrgConfigStore>().config(org).reposWithoutReview, shell.get<DetailStore>(),
                    shell.get<AvatarCache>(),
                    [navigate](const QString &login) {
                        if (navigate)
                            navigate(PersonSelection{login});
                    },
                    host);
            };
            // Numbers under way are not waited for here: the holder shows the column when they land.
            if (!numbers->metrics() && numbers->report().isComputing())
                return new MergedPullRequestHolder(numbers, selection.id, column, parent);
            const std::shared_ptr<const OrgMetrics> metrics = numbers->metrics();
            const MetricPullRequest *pr = metrics ? metrics->byId(selection.id) : nullptr;
            if (!pr)
                return nullptr;
            QWidget *merged = column(*pr, parent);
            WindowNumbersShare::keepWhile(merged, numbers);
            return merged;
        });

    // The stage timeline in the item column of a merged pull request the snapshot holds.
    shell.adopt(std::make_unique<DeliveryTimelines>(DeliveryTimelines{
        [&shell](const QString &org, const QString &windowId, const TeamChoice *team, const QString &id,
                 QWidget *parent) -> QWidget * {
            // The holder shows the timeline once the window's numbers land: the column opens without
            // waiting for a worker that a busy machine may hold back.
            return new DeliveryTimelineHolder(shell, shell.get<WindowNumbersShare>().numbers(org, windowId, team), org,
                                              id, parent);
        }}));
}

} // namespace statsviews
