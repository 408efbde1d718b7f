/*
 * Hands a delivery report its inputs and hands them over again when they change. The constructor
 * gives m_report its clock, calendar, history and hidden keys directly; the snapshot,
 * configuration and preference handlers and teamChanged() go through feed(), which sets the
 * remaining inputs afresh. Results come out through numbersChanged and metrics().
 */
#include "stats/WindowNumbers.h"

#include "investments/InvestmentConfig.h"
#include "issues/IssueWorkflow.h"
#include "metrics/Measurable.h"
#include "metrics/MetricGoals.h"
#include "metrics/MetricsSettings.h"
#include "metrics/MetricsStore.h"
#include "metrics/RecapCadence.h"
#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "org/RepoProject.h"
#include "platform/Preferences.h"
#include "platform/WindowState.h"
#include "storage/HiddenStore.h"

#include <QPointer>

WindowNumbers::WindowNumbers(Sources sources, QString org, QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
    , m_org(std::move(org))
{
    connect(&m_report, &DeliveryReport::numbersChanged, this, &WindowNumbers::numbersChanged);
    MetricsStore *store = &m_sources.metrics;
    // The clock holds the store weakly, so a call after the store has gone falls back to the
    // system's UTC time.
    m_report.setClock([store = QPointer<MetricsStore>(store)] {
        return store ? store->now() : QDateTime::currentDateTimeUtc();
    });
    m_report.setCalendar(store->calendar());
    m_report.follow(*store, m_org);
    // feed() doesn't set the hidden keys, so they need this first value as well as the connection
    // below.
    m_report.setHiddenKeys(m_sources.hidden.keys());
    connect(&m_sources.hidden, &HiddenStore::keysChanged, this, [this] { m_report.setHiddenKeys(m_sources.hidden.keys()); });
    connect(&m_sources.orgs, &OrgStore::snapshotChanged, this, [this](const QString &login) {
        // An empty login counts as a change to this organisation too.
        if (login.isEmpty() || login == m_org)
            feed();
    });
    m_sources.configs.follow<GoalSettings, RecapSettings, ScorecardSettings, RepoProjectSettings,
        IssueWorkflowSettings, InvestmentSettings>(this, [this](const QString &login) {
        if (login == m_org)
            feed();
    });
    connect(&m_sources.preferences, &Preferences::changed, this, [this](const QString &key) {
        // Either the shared setting or this window's own stored value can change the chosen
        // window.
        if (key == metricsWindowSetting.name() || key == WindowState::storedKey(m_sources.windowId, metricsWindowSetting.name()))
            feed();
    });
    feed();
}

std::shared_ptr<const OrgMetrics> WindowNumbers::metrics() const
{
    const std::shared_ptr<const DeliveryNumbers> &numbers = m_report.numbers();
    // Null until the report has numbers, so callers must check.
    if (!numbers)
        return nullptr;
    // Shares the numbers' life: the metrics live inside them.
    return std::shared_ptr<const OrgMetrics>(numbers, &numbers->metrics);
}

void WindowNumbers::teamChanged()
{
    feed();
}

void WindowNumbers::feed()
{
    const OrgSnapshot *snapshot = m_sources.orgs.snapshot(m_org);
    // Without a snapshot, empty lists replace the previous members and pull requests.
    m_report.setMembers(snapshot ? snapshot->members : QList<Person>{});
    m_report.setOpenPullRequests(snapshot ? snapshot->openPullRequests : QList<PullRequest>{});
    const OrgConfig &config = m_sources.configs.config(m_org);
    m_report.setFilters(config);
    m_report.setGoals(config.get<GoalSettings>().goals);
    m_report.setWindow(chosenMetricsWindow(m_sources.preferences, m_sources.windowId));
    m_report.setTeam(m_sources.team ? m_sources.team() : std::nullopt);
}
