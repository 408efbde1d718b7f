#include "metrics/DeliveryReport.h"

#include "metrics/GoalEvaluation.h"
#include "metrics/MetricsStore.h"

#include <QTimeZone>
#include <QtConcurrent/QtConcurrentRun>

DeliveryNumbers computeDeliveryNumbers(const MetricsHistory &history, quint64 historyRevision,
                                       const DeliveryInputs &inputs, const std::optional<MetricGoals> &goals,
                                       const QDateTime &now, const IsoCalendar &calendar)
{
    DeliveryNumbers numbers;
    numbers.metrics = computeOrgMetrics(history, inputs, now, calendar);
    numbers.current = numbers.metrics.summary();
    numbers.targets = composeGoalTargets(goals, inputs.team ? inputs.team->slug : QString());
    numbers.goals = evaluateGoals(numbers.targets, numbers.metrics);
    numbers.now = now;
    numbers.historyRevision = historyRevision;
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
        schedule();
        return;
    }
    if (m_history && m_historyOrg == history->orgLogin && m_historyRevision == revision)
        return;
    m_history = *history; // shares the pull requests' storage, copied only if the store changes them
    m_historyOrg = history->orgLogin;
    m_historyRevision = revision;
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
    if (m_inputs.window == window)
        return;
    m_inputs.window = window;
    schedule();
}

void DeliveryReport::setTeam(const std::optional<Team> &team)
{
    if (m_inputs.team == team)
        return;
    m_inputs.team = team;
    schedule();
}

void DeliveryReport::setMembers(const QList<Person> &members)
{
    if (m_inputs.members == members)
        return;
    m_inputs.members = members;
    schedule();
}

void DeliveryReport::setHiddenKeys(const QSet<QString> &hiddenKeys)
{
    if (m_inputs.hiddenKeys == hiddenKeys)
        return;
    m_inputs.hiddenKeys = hiddenKeys;
    schedule();
}

void DeliveryReport::setFilters(const OrgFilters &filters)
{
    if (m_inputs.filters == filters)
        return;
    m_inputs.filters = filters;
    schedule();
}

void DeliveryReport::setOpenPullRequests(const QList<PullRequest> &openPullRequests)
{
    if (m_inputs.openPullRequests == openPullRequests)
        return;
    m_inputs.openPullRequests = openPullRequests;
    schedule();
}

void DeliveryReport::setGoals(const std::optional<MetricGoals> &goals)
{
    if (m_goals == goals)
        return;
    m_goals = goals;
    schedule();
}

void DeliveryReport::setClock(std::function<QDateTime()> now)
{
    m_clock = std::move(now);
    schedule();
}

void DeliveryReport::setCalendar(const IsoCalendar &calendar)
{
    if (m_calendar == calendar)
        return;
    m_calendar = calendar;
    schedule();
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
        apply(m_generation, nullptr);
        return;
    }
    const quint64 generation = m_generation;
    m_runningGeneration = generation;
    m_running = QtConcurrent::run([history = *m_history, revision = m_historyRevision, inputs = m_inputs,
                                   goals = m_goals, now = m_clock(), calendar = m_calendar] {
        return std::make_shared<const DeliveryNumbers>(
            computeDeliveryNumbers(history, revision, inputs, goals, now, calendar));
    });
    m_running.then(this, [this, generation](std::shared_ptr<const DeliveryNumbers> numbers) {
        apply(generation, std::move(numbers));
    });
}

void DeliveryReport::settle()
{
    if (m_scheduled)
        start();
    if (m_running.isValid() && m_runningGeneration == m_generation) {
        m_running.waitForFinished();
        apply(m_runningGeneration, m_running.result());
    }
}

void DeliveryReport::apply(quint64 generation, std::shared_ptr<const DeliveryNumbers> numbers)
{
    // An input changed after this computation began: a newer one is scheduled.
    if (generation != m_generation)
        return;
    if (m_numbers == numbers || (!m_numbers && !numbers))
        return;
    m_numbers = std::move(numbers);
    Q_EMIT numbersChanged();
}
