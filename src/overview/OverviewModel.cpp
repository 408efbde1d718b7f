/*
 * Gathers an organisation's snapshot, delivery numbers, sync state and settings into one
 * comparable value for the page. Changes at the sources arrive as signals; the handlers pass new
 * inputs on to the report and then call refresh(), which computes the whole content again and
 * announces it only when it differs. The report answers later through numbersChanged, so the
 * content can be rebuilt with older numbers in between. Each source may be absent, and the code
 * that reads it then falls back to an empty or default value.
 */
#include "overview/OverviewModel.h"

#include "investments/InvestmentConfig.h"
#include "issues/IssueWorkflow.h"
#include "metrics/DeliveryStatistics.h"
#include "metrics/Measurable.h"
#include "metrics/MetricGoals.h"
#include "metrics/MetricsStore.h"
#include "metrics/RecapCadence.h"
#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "org/RepoProject.h"
#include "org/SnapshotFetch.h"
#include "org/SnapshotTeams.h"
#include "platform/Preferences.h"
#include "platform/WindowState.h"
#include "storage/HiddenStore.h"
#include "shell/TeamChoice.h"
#include "ui/RelativeDateText.h"
#include "workload/WorkloadCache.h"

OverviewModel::OverviewModel(Sources sources, QString org, QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
    , m_org(std::move(org))
{
    // The new result is taken before refresh(), because compute() reads the numbers through
    // m_numbers.
    connect(&m_report, &DeliveryReport::numbersChanged, this, [this] {
        m_numbers = m_report.numbers();
        refresh();
    });
    m_report.setWindow(window());
    // The clock holds the store by QPointer, so a report that asks for the time after the store is
    // gone gets the current UTC time instead of a dangling pointer.
    if (MetricsStore *store = m_sources.metrics) {
        // The numbers are of the store's instant and calendar, like its sync.
        m_report.setClock([store = QPointer<MetricsStore>(store)] {
            return store ? store->now() : QDateTime::currentDateTimeUtc();
        });
        m_report.setCalendar(store->calendar());
        m_report.follow(*store, m_org);
        // An empty login counts as a change that concerns this organisation too.
        connect(store, &MetricsStore::historyChanged, this, [this](const QString &login) {
            if (login.isEmpty() || login == m_org)
                refresh();
        });
        connect(store, &MetricsStore::syncingChanged, this, &OverviewModel::refresh);
        connect(store, &MetricsStore::errorsChanged, this, &OverviewModel::refresh);
    }
    if (OrgStore *orgs = m_sources.orgs)
        connect(orgs, &OrgStore::snapshotChanged, this, [this](const QString &login) {
            if (!login.isEmpty() && login != m_org)
                return;
            // The team is looked up again in the new snapshot, since its members may have changed
            // or the team may be gone. setTeam() refreshes only when the team differs, so the last
            // call covers every other change of the snapshot.
            feedSnapshot();
            followTeamChoice();
            refresh();
        });
    if (WorkloadCache *workloads = m_sources.workloads)
        connect(workloads, &WorkloadCache::changed, this, [this](const QString &login) {
            if (login.isEmpty() || login == m_org)
                refresh();
        });
    if (const TeamChoice *choice = m_sources.team)
        connect(choice, &TeamChoice::changed, this, &OverviewModel::followTeamChoice);
    if (OrgConfigStore *configs = m_sources.configs)
        configs->follow<GoalSettings, RecapSettings, ScorecardSettings, RepoProjectSettings,
            IssueWorkflowSettings, InvestmentSettings>(this, [this](const QString &login) {
            if (login != m_org)
                return;
            feedConfig();
            refresh();
        });
    if (HiddenStore *hidden = m_sources.hidden) {
        m_report.setHiddenKeys(hidden->keys());
        connect(hidden, &HiddenStore::keysChanged, this, [this] { m_report.setHiddenKeys(m_sources.hidden->keys()); });
    }
    // This is the second half of setWindow(): the stored value changes first, and the report and
    // the page follow from here, whichever page wrote it.
    if (Preferences *preferences = m_sources.preferences)
        connect(preferences, &Preferences::changed, this, [this](const QString &key) {
            if (key != windowKey())
                return;
            m_report.setWindow(window());
            refresh();
            Q_EMIT windowChanged();
        });
    // The connections stand by now; this feeds the state the sources already hold. The content is
    // then assigned directly, so it is complete when the constructor returns.
    feedSnapshot();
    feedConfig();
    followTeamChoice();
    m_content = compute();
}

// Without a team source the team given to setTeam() stays untouched. With one, a missing snapshot
// or an id the snapshot does not know ends in no team, that is the whole organisation.
void OverviewModel::followTeamChoice()
{
    const TeamChoice *choice = m_sources.team;
    if (!choice)
        return;
    const OrgSnapshot *snapshot = m_sources.orgs ? m_sources.orgs->snapshot(m_org) : nullptr;
    setTeam(snapshot ? org::teamWithId(*snapshot, choice->id()) : std::nullopt);
}

// Prefers the workload the cache keeps for this team, or for the whole organisation when there is
// none; only when the cache has nothing is one built from the snapshot with default options.
Workload OverviewModel::workload(const OrgSnapshot &snapshot) const
{
    if (m_sources.workloads)
        if (std::optional<Workload> kept =
                m_sources.workloads->workload(m_org, m_team ? std::optional<QString>(m_team->id) : std::nullopt))
            return *kept;
    return Workload(snapshot, m_team, WorkloadOptions{});
}

// Without a snapshot the report gets empty lists, so it does not go on with those of an earlier
// one.
void OverviewModel::feedSnapshot()
{
    const OrgSnapshot *snapshot = m_sources.orgs ? m_sources.orgs->snapshot(m_org) : nullptr;
    m_report.setMembers(snapshot ? snapshot->members : QList<Person>{});
    m_report.setOpenPullRequests(snapshot ? snapshot->openPullRequests : QList<PullRequest>{});
}

void OverviewModel::feedConfig()
{
    if (!m_sources.configs)
        return;
    const OrgConfig &config = m_sources.configs->config(m_org);
    m_report.setFilters(config);
    m_report.setGoals(config.get<GoalSettings>().goals);
}

void OverviewModel::setTeam(std::optional<Team> team)
{
    // Every snapshot change comes through here with a freshly looked up team; the comparison keeps
    // an unchanged one from being fed to the report again.
    if (team == m_team)
        return;
    m_team = std::move(team);
    m_report.setTeam(m_team);
    refresh();
}

QString OverviewModel::windowKey() const
{
    const QString key = metricsWindowSetting.name();
    return m_sources.windowId.isEmpty() ? key : WindowState::storedKey(m_sources.windowId, key);
}

MetricsWindow OverviewModel::window() const
{
    // The value in memory is set only when there are no preferences; until then the setting's
    // default stands in.
    if (m_memoryWindow || !m_sources.preferences)
        return MetricsWindow{m_memoryWindow.value_or(metricsWindowSetting.defaultValue)};
    return MetricsWindow{m_sources.preferences->get<qint64>(windowKey(), metricsWindowSetting.defaultValue)};
}

IsoCalendar OverviewModel::calendar() const
{
    return m_sources.metrics ? m_sources.metrics->calendar() : IsoCalendar::shared();
}

void OverviewModel::setWindow(const MetricsWindow &window)
{
    // The parameter hides the method of the same name, hence this->. Choosing the current window
    // again does nothing, so no signal is sent.
    if (window == this->window())
        return;
    if (!m_sources.preferences) {
        // Without preferences no change signal comes back, so the steps of that handler are done
        // here.
        m_memoryWindow = window.code;
        m_report.setWindow(window);
        refresh();
        Q_EMIT windowChanged();
        return;
    }
    // The preferences tell every page of the window, this one included.
    m_sources.preferences->setValue(windowKey(), window.code);
}

void OverviewModel::refresh()
{
    OverviewContent next = compute();
    if (next == m_content)
        return;
    m_content = std::move(next);
    Q_EMIT contentChanged();
}

QCoro::Task<> OverviewModel::sync(bool force)
{
    MetricsStore *store = m_sources.metrics;
    if (!store)
        co_return;
    const qint64 days = window().fetchDays(store->now(), store->calendar());
    // The store outlives every page; the task runs to its end even when the page goes.
    auto syncing = store->sync(m_org, days, force);
    co_await std::move(syncing);
}

OverviewContent OverviewModel::compute() const
{
    OverviewContent content;
    const QDateTime now = relative::now();
    const IsoCalendar calendar = this->calendar();
    content.window = window();
    content.deliveryTitle = overviewtext::sectionTitle(QStringLiteral("Delivery"), content.window);
    content.investmentsTitle = overviewtext::sectionTitle(QStringLiteral("Investments"), content.window);
    content.ciTitle = overviewtext::sectionTitle(QStringLiteral("CI"), content.window);

    const OrgMetrics *metrics = this->metrics();
    content.hasMetrics = metrics != nullptr;
    // The numbers at hand can still be of the window chosen before, as the report works in the
    // background. The caption is therefore given both the chosen window and the one the numbers
    // are of.
    content.comparisonCaption = overviewtext::comparisonCaption(
        content.window, metrics ? std::optional<MetricsWindow>(metrics->window) : std::nullopt,
        metrics && metrics->previous.has_value());

    if (const MetricsStore *store = m_sources.metrics) {
        content.syncing = store->syncing().contains(m_org);
        if (const std::optional<QString> error = store->error(m_org))
            content.syncError = QStringLiteral("Metrics sync failed: ") + *error;
        // The comparison needs the period before as well, so a window of 30 days is checked
        // against a history of about 60.
        const QDateTime neededFrom = content.window.previousInterval(store->now(), calendar).start;
        if (const std::optional<QDateTime> from = store->coverageShortfall(m_org, neededFrom))
            content.coverageNote = coverageShortfallText(*from, calendar);
    }
    if (metrics && metrics->isTeamScoped)
        content.scopeNote = QStringLiteral("Scoped to PRs authored by the team. PRs opened is org-wide.");
    // Without numbers exactly one case applies: a running sync gives the fetching notice, a failed
    // sync that is not running leaves the error to speak, and otherwise noMetricsYet is set with
    // its waiting notice.
    if (!metrics && content.syncing)
        content.fetchingNotice = overviewtext::fetchingNotice(content.window);
    content.noMetricsYet = !metrics && !content.syncing && !content.syncError;
    if (content.noMetricsYet) {
        const bool historyAtHand = m_sources.metrics && m_sources.metrics->history(m_org);
        content.waitingNotice = historyAtHand ? overviewtext::computingNotice(content.window)
                                              : overviewtext::awaitingFirstSyncNotice();
    }

    // These tiles need only the snapshot, so they can show before any delivery numbers exist.
    if (const OrgSnapshot *snapshot = m_sources.orgs ? m_sources.orgs->snapshot(m_org) : nullptr) {
        content.attention = overviewtiles::attentionTiles(workload(*snapshot), now, calendar);
        content.shortfalls = snapshotShortfalls(*snapshot);
    }

    // metrics points into m_numbers, so m_numbers is not null here. A goal's onTrack can be empty,
    // and that is passed on as it is rather than counted as a miss.
    if (metrics) {
        content.summaryTiles = deliverytiles::summaryTiles(*metrics, now, calendar);
        content.flowTiles = deliverytiles::flowTiles(*metrics, now, calendar);
        content.stages = deliverytiles::stageEntries(metrics->stages);
        content.weeks = metrics->weeks;
        content.goalResults = m_numbers->goals;
        QList<std::optional<bool>> onTrack;
        for (const GoalResult &result : content.goalResults)
            onTrack.append(result.onTrack);
        content.goalsLine = overviewtext::goalsLine(onTrack);
    }
    return content;
}

QHash<QString, Person> OverviewModel::explanationPeople() const
{
    const OrgSnapshot *snapshot = m_sources.orgs ? m_sources.orgs->snapshot(m_org) : nullptr;
    if (!snapshot)
        return {};
    QList<Person> people;
    for (const PersonWork &work : workload(*snapshot).people())
        people.append(work.person);
    return peopleByLogin(people);
}
