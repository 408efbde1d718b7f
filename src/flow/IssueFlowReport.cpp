/*
 * Computes the issue flow numbers on a worker and publishes them on the main thread. A changed
 * input goes through schedule(), which raises the generation and queues one start() for the next
 * turn of the event loop. The finished signal or settle() hands the result to apply(), which
 * publishes it if the generation still matches and then starts whatever was scheduled meanwhile.
 */
#include "flow/IssueFlowReport.h"

#include "foundation/Memory.h"

#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

IssueFlowFigures::IssueFlowFigures(const IssueMetrics &metrics, const QDateTime &now, const IsoCalendar &calendar)
    : orderOptions(issueflow::orderOptions(metrics))
{
    // The enum's value is the array index, so a new granularity or grouping needs the array sizes
    // in the header to grow with it.
    for (const Granularity granularity : granularity::all)
        buckets[size_t(granularity)] = metrics.buckets(granularity, now, calendar);
    for (const IssueMetrics::Grouping grouping : issuegrouping::all)
        groups[size_t(grouping)] = metrics.groups(grouping);
}

// Members are initialised in the order they are declared, so `metrics` has to stay declared before
// `figures`, which reads it.
IssueFlowReport::Result::Result(const QMap<QString, IssueRecord> &issues, const MetricsWindow &window,
                                const std::optional<Team> &team, const OrgConfig &config, const QDateTime &now,
                                const IsoCalendar &calendar)
    : metrics(issues, window, team, config, now, calendar)
    , figures(metrics, now, calendar)
{
}

IssueFlowReport::IssueFlowReport(QObject *parent)
    : QObject(parent)
    , m_now([] { return QDateTime::currentDateTimeUtc(); })
{
    connect(&m_watcher, &QFutureWatcher<std::shared_ptr<const Result>>::finished, this, [this] {
        // settle() took this result already.
        if (!m_running)
            return;
        // Cleared before apply(), which starts the next computation only when none is running.
        m_running = false;
        const quint64 generation = m_watcher.property("generation").toULongLong();
        apply(m_watcher.result(), generation);
    });
}

IssueFlowReport::~IssueFlowReport()
{
    // Blocks until a running computation ends; its result is not applied.
    m_watcher.waitForFinished();
}

void IssueFlowReport::setHistory(const IssueHistory *history, quint64 revision)
{
    if (!history) {
        if (!m_issues && !m_metrics)
            return;
        m_issues.reset();
        m_hasRevision = false;
        // A running computation is not cancelled. The raised generation makes apply() drop its
        // result, so old numbers cannot come back after the clearing.
        ++m_generation;
        m_scheduled = false;
        m_metrics.reset();
        m_figures.reset();
        Q_EMIT metricsChanged();
        return;
    }
    // Only the revision is compared, so a history changed under the same revision goes unnoticed.
    if (m_issues && m_hasRevision && revision == m_revision)
        return;
    m_issues = history->issues;
    m_revision = revision;
    m_hasRevision = true;
    schedule();
}

void IssueFlowReport::setWindow(const MetricsWindow &window)
{
    if (window == m_window)
        return;
    m_window = window;
    schedule();
}

void IssueFlowReport::setTeam(const std::optional<Team> &team)
{
    if (team == m_team)
        return;
    m_team = team;
    schedule();
}

void IssueFlowReport::setConfig(const OrgConfig &config)
{
    if (config == m_config && config.focusRepos == m_config.focusRepos)
        return;
    m_config = config;
    schedule();
}

void IssueFlowReport::recompute()
{
    schedule();
}

void IssueFlowReport::setClock(std::function<QDateTime()> now)
{
    m_now = std::move(now);
    schedule();
}

void IssueFlowReport::setCalendar(const IsoCalendar &calendar)
{
    m_calendar = calendar;
    schedule();
}

void IssueFlowReport::schedule()
{
    // Raised even when a start is already queued, since a computation under way is now out of
    // date. Three setters in one turn raise it by three and start once.
    ++m_generation;
    if (!m_issues || m_scheduled)
        return;
    m_scheduled = true;
    // settle() may have started the work before this fires, or the history may have been cleared;
    // the flag is then down and nothing happens.
    QTimer::singleShot(0, this, [this] {
        if (m_scheduled)
            start();
    });
}

void IssueFlowReport::start()
{
    m_scheduled = false;
    if (!m_issues)
        return;
    const QDateTime now = m_now();
    const quint64 generation = m_generation;
    // Every window goes to a worker: on a large organisation even a month's walk over every issue
    // holds a frame several times over. The page shows its last numbers meanwhile.
    // One computation at a time: a newer one starts when this one is applied or dropped.
    if (m_running) {
        // No timer is queued here: the raised flag is what makes apply() call start() again.
        m_scheduled = true;
        return;
    }
    m_running = true;
    // Stored before the future is set, so whoever takes the result reads the generation it was
    // computed for. The worker gets copies of the inputs and does not touch the report.
    m_watcher.setProperty("generation", QVariant::fromValue(generation));
    m_watcher.setFuture(QtConcurrent::run([issues = *m_issues, window = m_window, team = m_team, config = m_config,
                                           now, calendar = m_calendar] {
        // Freed on a worker whoever holds them last: a long window's are thousands of issues' spans.
        return memory::sharedFreedOnWorker<Result>(issues, window, team, config, now, calendar);
    }));
}

void IssueFlowReport::apply(std::shared_ptr<const Result> result, quint64 generation)
{
    if (generation == m_generation) {
        // Both share the result's life.
        m_metrics = std::shared_ptr<const IssueMetrics>(result, &result->metrics);
        m_figures = std::shared_ptr<const IssueFlowFigures>(result, &result->figures);
        Q_EMIT metricsChanged();
    }
    // Inputs changed while it ran: what was asked for meanwhile starts now.
    if (m_scheduled && !m_running)
        start();
}

// Needs at most two waits. If inputs changed during the first computation, apply() has already
// started the second, so the middle step is skipped and the last block waits for it.
void IssueFlowReport::settle()
{
    if (m_running) {
        m_watcher.waitForFinished();
        m_running = false;
        apply(m_watcher.result(), m_watcher.property("generation").toULongLong());
    }
    if (m_scheduled)
        start();
    if (m_running) {
        m_watcher.waitForFinished();
        m_running = false;
        apply(m_watcher.result(), m_watcher.property("generation").toULongLong());
    }
}
