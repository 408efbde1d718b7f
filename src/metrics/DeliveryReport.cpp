#include "metrics/DeliveryReport.h"

#include "foundation/Memory.h"
#include "metrics/GoalEvaluation.h"
#include "metrics/MetricsStore.h"

#include <QFutureWatcher>
#include <QTimeZone>
#include <QtConcurrent/QtConcurrentRun>

DeliveryNumbers computeDeliveryNumbers(const MergeOrder &history, const DeliveryInputs &inputs,
                                       const std::optional<MetricGoals> &goals, const QDateTime &now,
                                       const IsoCalendar &calendar)
{
    DeliveryNumbers numbers;
    numbers.metrics = computeOrgMetrics(history, inputs, now, calendar);
    numbers.current = numbers.metrics.summary();
    numbers.targets = composeGoalTargets(goals, inputs.team ? inputs.team->slug : QString());
    numbers.goals = evaluateGoals(numbers.targets, numbers.metrics);
    numbers.now = now;
    numbers.historyRevision = history.revision();
    return numbers;
}

DeliveryReport::DeliveryReport(QObject *parent)
    : QObject(parent), m_clock([] { return QDateTime::currentDateTimeUtc(); }), m_calendar(IsoCalendar::shared())
{
}

DeliveryReport::~DeliveryReport()
{
    // The worker holds only copies; waiting keeps a result from outliving its report.
    m_running.waitForFinished();
}

void DeliveryReport::setHistory(const MetricsHistory *history, quint64 revision)
{
    if (!history) {
        if (!m_history)
            return;
        m_history.reset();
        m_historyOrg.clear();
        m_order.reset();
        schedule();
        return;
    }
    if (m_history && m_historyOrg == history->orgLogin && m_historyRevision == revision)
        return;
    m_history = *history; // shares the pull requests' storage, copied only if the store changes them
    m_historyOrg = history->orgLogin;
    m_historyRevision = revision;
    m_order.reset();
    schedule();
}

void DeliveryReport::follow(const MetricsStore &store, const QString &org)
{
    disconnect(m_following);
    if (org.isEmpty()) {
        setHistory(nullptr, 0);
        return;
    }
    const auto take = [this, &store, org] { setHistory(store.history(org), store.revision(org)); };
    m_following = connect(&store, &MetricsStore::historyChanged, this, [take, org](const QString &login) {
        if (login.isEmpty() || login == org)
            take();
    });
    take();
}

void DeliveryReport::setWindow(const MetricsWindow &window)
{
    change(m_inputs.window, window);
}

void DeliveryReport::setTeam(const std::optional<Team> &team)
{
    change(m_inputs.team, team);
}

void DeliveryReport::setMembers(const QList<Person> &members)
{
    change(m_inputs.members, members);
}

void DeliveryReport::setHiddenKeys(const QSet<QString> &hiddenKeys)
{
    change(m_inputs.hiddenKeys, hiddenKeys);
}

void DeliveryReport::setFilters(const OrgFilters &filters)
{
    change(m_inputs.filters, filters);
}

void DeliveryReport::setOpenPullRequests(const QList<PullRequest> &openPullRequests)
{
    change(m_inputs.openPullRequests, openPullRequests);
}

void DeliveryReport::setGoals(const std::optional<MetricGoals> &goals)
{
    change(m_goals, goals);
}

void DeliveryReport::setClock(std::function<QDateTime()> now)
{
    m_clock = std::move(now);
    schedule();
}

void DeliveryReport::setCalendar(const IsoCalendar &calendar)
{
    change(m_calendar, calendar);
}

void DeliveryReport::recompute()
{
    schedule();
}

void DeliveryReport::schedule()
{
    ++m_generation;
    if (m_scheduled)
        return;
    m_scheduled = true;
    // Changes made in the same turn of the event loop (a window and a team together) share one
    // computation.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_scheduled)
                start();
        },
        Qt::QueuedConnection);
}

void DeliveryReport::start()
{
    m_scheduled = false;
    if (!m_history) {
        apply(m_generation, Outcome{});
        return;
    }
    const quint64 generation = m_generation;
    m_runningGeneration = generation;
    m_awaitingResult = true;
    m_running = QtConcurrent::run([order = m_order, history = *m_history, revision = m_historyRevision,
                                   inputs = m_inputs, goals = m_goals, now = m_clock(), calendar = m_calendar] {
        // Both are let go of on a worker whoever holds them last: on a large history each is many
        // thousands of records, longer than a frame to free on the main thread.
        const std::shared_ptr<const MergeOrder> ordered
            = order ? order : memory::sharedFreedOnWorker<MergeOrder>(history, revision);
        return Outcome{memory::sharedFreedOnWorker<DeliveryNumbers>(computeDeliveryNumbers(*ordered, inputs, goals, now, calendar)),
                       ordered};
    });
    // A watcher rather than a continuation with the report as its context: Qt 6.4 runs such a
    // continuation on the worker and fails when the report has gone meanwhile; the watcher goes
    // with the report and tells it on the main thread.
    auto *watcher = new QFutureWatcher<Outcome>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        if (generation == m_runningGeneration)
            m_awaitingResult = false;
        apply(generation, watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(m_running);
}

void DeliveryReport::settle()
{
    if (m_scheduled)
        start();
    if (m_running.isValid() && m_runningGeneration == m_generation) {
        m_running.waitForFinished();
        m_awaitingResult = false;
        apply(m_runningGeneration, m_running.result());
    }
}

void DeliveryReport::apply(quint64 generation, Outcome outcome)
{
    // The merge order stays useful while its history is the current one, whatever else changed.
    if (outcome.order && m_history && outcome.order->revision() == m_historyRevision
        && outcome.order->history().orgLogin == m_historyOrg)
        m_order = outcome.order;
    // An input changed after this computation began: a newer one is scheduled.
    if (generation != m_generation)
        return;
    if (m_numbers == outcome.numbers)
        return;
    m_numbers = std::move(outcome.numbers);
    Q_EMIT numbersChanged();
}
