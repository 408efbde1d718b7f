/*
 * Tracks one refresh as a list of steps and announces changes by signal. Changes to an existing
 * step go through updateStep(), which finds it by id and signals only a real difference; finish()
 * alone edits the list directly, to close all open steps at once. Costs enter through addCost(),
 * which charges either a step or the run's overhead. A step has to be added before it is started
 * or reported on, since operations on an unknown id are dropped.
 */
#include "sync/SyncRun.h"

#include "foundation/AsyncGuard.h"
#include "foundation/Logging.h"

#include <QLatin1StringView>

#include <algorithm>
#include <array>

namespace {

struct KindTitle
{
    SyncRun::Kind kind;
    const char *title;
};

// Serves title(), kindFromTitle() and allKinds(), and its order is the order allKinds() returns.
// Each Kind needs a row, with the array size raised to match: title() treats a kind without one as
// unreachable, which is undefined behaviour in a release build.
constexpr std::array<KindTitle, 7> kindTitles{{
    {SyncRun::Kind::Workload, "Workload"},
    {SyncRun::Kind::Metrics, "Metrics"},
    {SyncRun::Kind::WorkLog, "Work log"},
    {SyncRun::Kind::Issues, "Issues"},
    {SyncRun::Kind::IssueText, "Issue text"},
    {SyncRun::Kind::Projects, "Project"},
    {SyncRun::Kind::Actions, "Actions"},
}};

} // namespace

double SyncStep::progress() const
{
    switch (state.status) {
    case Status::Pending:
        return 0;
    case Status::Done:
    case Status::Skipped:
    case Status::Failed:
    case Status::Warning:
        return 1;
    case Status::Running:
        break;
    }
    // Count 30 of total 120 gives 0.25, and 150 of 120 is held at 1. A missing count reads as 0,
    // while a total of 0 falls through to the parts instead of dividing by zero.
    if (total && *total > 0)
        return std::min(1.0, double(count.value_or(0)) / double(*total));
    if (parts && parts->of > 0)
        return double(parts->done) / double(parts->of);
    return 0;
}

std::optional<double> SyncStep::duration() const
{
    if (!startedAt || !finishedAt)
        return std::nullopt;
    // Measured in whole milliseconds, so 1500 ms gives 1.5.
    return double(startedAt->msecsTo(*finishedAt)) / 1000.0;
}

void SyncStep::fail(const std::exception_ptr &error, bool cancelled, const QDateTime &now)
{
    // With `cancelled` set the error is not looked at, so even an ordinary error thrown while
    // stopping leaves the step skipped. Having no text is what marks a cancellation in the next
    // line.
    const std::optional<QString> text = cancelled ? std::nullopt : failureText(error);
    state = text ? State::failed(*text) : State::skipped();
    finishedAt = now;
}

std::optional<QString> SyncStep::failureText(const std::exception_ptr &error)
{
    return async::failureSentence(error, lcSync());
}

QString SyncRun::title(Kind kind)
{
    for (const KindTitle &entry : kindTitles) {
        if (entry.kind == kind)
            return QString::fromUtf8(entry.title);
    }
    Q_UNREACHABLE();
    return {};
}

std::optional<SyncRun::Kind> SyncRun::kindFromTitle(const QString &title)
{
    for (const KindTitle &entry : kindTitles) {
        // The match is exact, case included: "Work log" finds its kind, "work log" finds none.
        if (title == QLatin1StringView(entry.title))
            return entry.kind;
    }
    return std::nullopt;
}

QList<SyncRun::Kind> SyncRun::allKinds()
{
    QList<Kind> kinds;
    for (const KindTitle &entry : kindTitles)
        kinds.push_back(entry.kind);
    return kinds;
}

namespace {
// Runs are made on the main thread only.
quint64 g_runsMade = 0;
} // namespace

// Reads the counter without reserving a number: after four runs it returns 5 until the fifth is
// made. A caller can note the value and later recognise newer runs by an ordinal at or above it.
quint64 SyncRun::nextOrdinal()
{
    return g_runsMade + 1;
}

SyncRun::SyncRun(Kind kind, QObject *parent)
    : QObject(parent)
    , m_id(QUuid::createUuid())
    , m_kind(kind)
    , m_startedAt(QDateTime::currentDateTimeUtc())
    , m_ordinal(++g_runsMade)
{
}

std::optional<SyncStep> SyncRun::step(const QString &id) const
{
    const qsizetype index = indexOfStep(id);
    if (index < 0)
        return std::nullopt;
    // Returns a copy, which does not follow later changes to the run.
    return m_steps.at(index);
}

// addCost() puts its points in either the overhead or one step, so nothing is counted twice:
// overhead 5 with steps of 10 and 3 gives 18.
qint64 SyncRun::totalCost() const
{
    qint64 total = m_overheadCost;
    for (const SyncStep &each : m_steps)
        total += each.cost;
    return total;
}

void SyncRun::addStep(QString id, QString title, std::optional<QString> detail)
{
    SyncStep added;
    added.id = std::move(id);
    added.title = std::move(title);
    added.detail = std::move(detail);
    m_steps.push_back(std::move(added));
    Q_EMIT stepsChanged();
}

void SyncRun::startStep(const QString &id)
{
    updateStep(id, [now = QDateTime::currentDateTimeUtc()](SyncStep &step) {
        step.state = SyncStep::State::running();
        step.startedAt = now;
    });
}

void SyncRun::setStepCount(const QString &id, qint64 count, std::optional<qint64> total)
{
    updateStep(id, [&](SyncStep &step) {
        step.count = count;
        if (total)
            step.total = total;
    });
}

void SyncRun::setStepTotal(const QString &id, qint64 total)
{
    updateStep(id, [&](SyncStep &step) { step.total = total; });
}

void SyncRun::setStepParts(const QString &id, qint64 done, qint64 of)
{
    updateStep(id, [&](SyncStep &step) { step.parts = SyncStep::Parts{done, of}; });
}

void SyncRun::addStepCost(const QString &id, qint64 points)
{
    if (points == 0)
        return;
    updateStep(id, [&](SyncStep &step) { step.cost += points; });
}

void SyncRun::updateStep(const QString &id, const std::function<void(SyncStep &)> &change)
{
    const qsizetype index = indexOfStep(id);
    if (index < 0)
        return;
    // The change is made on a copy so that it can be compared with the stored step over all
    // fields: reporting the same count twice signals once. If `change` throws, the stored step is
    // untouched. The signal comes after the write, so slots read the new state.
    SyncStep changed = m_steps.at(index);
    change(changed);
    if (changed == m_steps.at(index))
        return;
    m_steps[index] = std::move(changed);
    Q_EMIT stepsChanged();
}

void SyncRun::failStep(const QString &id, const std::exception_ptr &error, bool cancelled)
{
    updateStep(id, [&, now = QDateTime::currentDateTimeUtc()](SyncStep &step) { step.fail(error, cancelled, now); });
}

void SyncRun::completeStep(const QString &id, std::optional<qint64> count)
{
    updateStep(id, [&, now = QDateTime::currentDateTimeUtc()](SyncStep &step) {
        step.state = SyncStep::State::done();
        // Replaces the reported count even with none, unlike endStep(), which leaves the count
        // alone.
        step.count = count;
        step.finishedAt = now;
    });
}

void SyncRun::endStep(const QString &id, std::optional<QString> warning)
{
    updateStep(id, [&, now = QDateTime::currentDateTimeUtc()](SyncStep &step) {
        // Moving out of `warning` is sound because updateStep() calls the change at most once.
        step.state = warning ? SyncStep::State::warning(std::move(*warning)) : SyncStep::State::done();
        step.finishedAt = now;
    });
}

SyncRun::Reporter SyncRun::reporter(const QString &id)
{
    // The id is captured by value because the reporter can outlive the caller's string.
    return [run = QPointer<SyncRun>(this), id](qint64 count, std::optional<qint64> total) {
        if (run)
            run->setStepCount(id, count, total);
    };
}

void SyncRun::finish(const std::exception_ptr &error)
{
    bool stepsChangedHere = false;
    // Written directly rather than through updateStep(), so that closing several open steps sends
    // one signal. No finish time is set, so their duration() stays none.
    for (SyncStep &each : m_steps) {
        if (each.state.status == SyncStep::Status::Pending || each.state.status == SyncStep::Status::Running) {
            each.state = SyncStep::State::skipped();
            stepsChangedHere = true;
        }
    }
    if (stepsChangedHere)
        Q_EMIT stepsChanged();

    // Finishing again with the same sentence sends no second failureChanged(), and a new sentence
    // replaces the old one.
    if (std::optional<QString> text = SyncStep::failureText(error); text && text != m_failure) {
        m_failure = std::move(text);
        Q_EMIT failureChanged();
    }

    // Set last, so slots of finishedAtChanged() find the steps and failure settled; during the two
    // earlier signals of a first finish, isFinished() is still false.
    m_finishedAt = QDateTime::currentDateTimeUtc();
    Q_EMIT finishedAtChanged();
}

void SyncRun::addCost(qint64 points, const QString &stepId)
{
    // The lookup comes first because addStepCost() silently drops points for an unknown id; here
    // they go to the overhead and still count in totalCost().
    if (indexOfStep(stepId) >= 0) {
        addStepCost(stepId, points);
        return;
    }
    if (points == 0)
        return;
    m_overheadCost += points;
    Q_EMIT overheadCostChanged();
}

qsizetype SyncRun::indexOfStep(const QString &id) const
{
    for (qsizetype i = 0; i < m_steps.size(); ++i) {
        if (m_steps.at(i).id == id)
            return i;
    }
    return -1;
}
