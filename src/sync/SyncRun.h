#pragma once

#include "foundation/Async.h"
#include "foundation/Errors.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

//! One named piece of a sync run (a search, a list, a group of requests): its state, counts,
//! partial progress, GraphQL cost and times. Identified by `id` within its run.
struct SyncStep
{
    //! pending → running → done | skipped | failed (message) | warning (message: done, but with
    //! something the user should hear, such as a cache that could not be saved).
    enum class Status : quint8 { Pending, Running, Done, Skipped, Failed, Warning };

    struct State
    {
        Status status = Status::Pending;
        //! The error's sentence; only a failed step, or one that ended with a warning, has one.
        QString message;

        static State pending() { return {Status::Pending, {}}; }
        static State running() { return {Status::Running, {}}; }
        static State done() { return {Status::Done, {}}; }
        static State skipped() { return {Status::Skipped, {}}; }
        static State failed(QString message) { return {Status::Failed, std::move(message)}; }
        static State warning(QString message) { return {Status::Warning, std::move(message)}; }

        friend bool operator==(const State &, const State &) = default;
    };

    //! Progress in coarse parts, such as weeks of a window.
    struct Parts
    {
        qint64 done = 0;
        qint64 of = 0;

        friend bool operator==(const Parts &, const Parts &) = default;
    };

    QString id;
    QString title;
    std::optional<QString> detail;
    State state;
    std::optional<qint64> count;
    std::optional<qint64> total;
    std::optional<Parts> parts;
    //! GraphQL points charged to this step.
    qint64 cost = 0;
    std::optional<QDateTime> startedAt;
    std::optional<QDateTime> finishedAt;

    friend bool operator==(const SyncStep &, const SyncStep &) = default;

    //! How far the step has come, from 0: nothing while pending, 1 once it has ended in any way;
    //! while running, count / total (capped at 1) when a total is known, else the parts done,
    //! else 0.
    double progress() const;
    //! Seconds from start to finish when both are known.
    std::optional<double> duration() const;

    //! Ends the step with `error` at `now`: skipped when the work was cancelled (`cancelled`, or
    //! the error is the cancellation itself), otherwise failed with the error's sentence.
    void fail(const std::exception_ptr &error, bool cancelled, const QDateTime &now);

    //! The sentence a failure is recorded with; none for a cancellation.
    static std::optional<QString> failureText(const std::exception_ptr &error);
};

class SyncRun;

namespace syncdetail {

//! What a step's count is read from: its work's result (nothing for work without one).
template<typename Result>
struct CountFunction
{
    using type = std::function<std::optional<qint64>(const Result &)>;
};
template<>
struct CountFunction<void>
{
    using type = std::function<std::optional<qint64>()>;
};

} // namespace syncdetail

//! Where GraphQL costs go: the step that the running work belongs to. The step handle travels
//! explicitly: SyncRun::performStep() and SyncRun::perform() hand it to their work, which passes
//! it on to every request it makes (RequestContext) and to the children it starts.
struct SyncContext final
{
    //! The handle of one step of a run: the run that owns it and the step's id (the empty id
    //! stands for the run itself, whose overhead then takes the cost). Requests read it and
    //! change neither field.
    struct Step
    {
        QPointer<SyncRun> run;
        QString id;

        friend bool operator==(const Step &, const Step &) = default;
    };

    SyncContext() = delete;
};

//! One refresh of one organisation by one store: its steps, when it started and ended, the
//! failure it ended with, and the GraphQL points that no step claimed. Lives on the main thread;
//! every change is announced by the signal of the field that changed, and only when it changed.
//!
//! How a store reports a refresh:
//!
//!     const std::shared_ptr<SyncRun> run = m_activity.begin(SyncRun::Kind::Metrics, org);
//!     run->addStep(QStringLiteral("merged"), QStringLiteral("Merged pull requests"));
//!     try {
//!         auto merged = co_await run->performStep(QStringLiteral("merged"), token,
//!             [&](SyncContext::Step step, SyncRun::Reporter report) -> QCoro::Task<QList<PR>> {
//!                 co_return co_await fetchMerged(org, RequestContext{token, step}, report);
//!             },
//!             [](const QList<PR> &prs) { return std::optional<qint64>(prs.size()); });
//!         run->finish();
//!     } catch (...) {
//!         run->finish(std::current_exception());
//!         throw;
//!     }
class SyncRun final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncRun)

public:
    //! In display order; the title of each is its text.
    enum class Kind : quint8 { Workload, Metrics, WorkLog, Issues, IssueText, Projects, Actions };

    static QString title(Kind kind);
    //! The kind whose title is `title`, or none.
    static std::optional<Kind> kindFromTitle(const QString &title);
    //! Every kind, in display order.
    static QList<Kind> allKinds();

    //! What a step's work reports its count with: items so far, and the total when known. Holds
    //! the run weakly: once the run is gone, reports are ignored.
    using Reporter = std::function<void(qint64 count, std::optional<qint64> total)>;

    //! A new run: a new id, started now, no steps, no overhead.
    explicit SyncRun(Kind kind, QObject *parent = nullptr);

    const QUuid &id() const { return m_id; }
    Kind kind() const { return m_kind; }
    const QDateTime &startedAt() const { return m_startedAt; }
    //! Runs are numbered as they are made, from 1, so that which began first is known even
    //! within one millisecond.
    quint64 ordinal() const { return m_ordinal; }
    //! The number the next run made will have.
    static quint64 nextOrdinal();
    //! When the run was finished; none while it is under way.
    const std::optional<QDateTime> &finishedAt() const { return m_finishedAt; }
    bool isFinished() const { return m_finishedAt.has_value(); }
    //! The sentence of the error the run finished with; none when it succeeded, is under way, or
    //! was cancelled.
    const std::optional<QString> &failure() const { return m_failure; }
    const QList<SyncStep> &steps() const { return m_steps; }
    //! The first step with `id`, or none.
    std::optional<SyncStep> step(const QString &id) const;
    //! GraphQL points charged to the run but to none of its steps.
    qint64 overheadCost() const { return m_overheadCost; }
    //! overheadCost() plus every step's cost.
    qint64 totalCost() const;

    // Every step operation acts on the first step with the id and does nothing when there is none.

    //! Appends a pending step; an existing step with the same id is not looked for.
    void addStep(QString id, QString title, std::optional<QString> detail = std::nullopt);
    //! Running, started now.
    void startStep(const QString &id);
    //! Sets the count, and the total when one is given (otherwise the total stays).
    void setStepCount(const QString &id, qint64 count, std::optional<qint64> total = std::nullopt);
    void setStepTotal(const QString &id, qint64 total);
    void setStepParts(const QString &id, qint64 done, qint64 of);
    //! Adds `points` to the first step with `id`; nothing when there is none.
    void addStepCost(const QString &id, qint64 points);
    //! Lets `change` alter the step in place.
    void updateStep(const QString &id, const std::function<void(SyncStep &)> &change);
    //! SyncStep::fail() on the step, now; `cancelled` tells whether the work's task was cancelled.
    void failStep(const QString &id, const std::exception_ptr &error, bool cancelled = false);
    //! Ends the step now: done when `warning` is none, else with that warning.
    void endStep(const QString &id, std::optional<QString> warning);
    //! Charges one request's GraphQL points: to the first step with `stepId` when there is one,
    //! otherwise (the empty id included) to the run's overhead.
    void addCost(qint64 points, const QString &stepId);

    //! Ends the run: steps still pending or running become skipped (their times and counts stay),
    //! the failure becomes the error's sentence unless there is no error or it is a cancellation
    //! (then it stays as it was), and the run is finished now.
    void finish(const std::exception_ptr &error = nullptr);

    //! Runs one step: starts it, runs `body` with the step's handle (and, when it takes one, a
    //! reporter for its count), then marks it done with `count` of the result as its count (none
    //! when `count` gives none, whatever was reported before). When the body fails, the step is
    //! failed (or skipped, for a cancellation or a cancelled `token`) and the error passed on.
    //! With an id that names no step the body still runs, and its costs go to the overhead.
    //!
    //! The run must outlive the call: the store holds it (the pointer SyncActivity::begin gave).
    template<typename Body, typename Result = typename std::invoke_result_t<Body &, SyncContext::Step>::value_type>
        requires(!std::is_invocable_v<Body &, SyncContext::Step, Reporter>)
    QCoro::Task<Result> performStep(QString id, CancellationToken token, Body body,
                                    typename syncdetail::CountFunction<Result>::type count = {})
    {
        return performStepWithReporter<Result>(
            std::move(id), std::move(token),
            [body = std::move(body)](SyncContext::Step step, Reporter) mutable { return body(std::move(step)); },
            std::move(count));
    }

    template<typename Body,
             typename Result = typename std::invoke_result_t<Body &, SyncContext::Step, Reporter>::value_type>
    QCoro::Task<Result> performStep(QString id, CancellationToken token, Body body,
                                    typename syncdetail::CountFunction<Result>::type count = {})
    {
        return performStepWithReporter<Result>(std::move(id), std::move(token), std::move(body), std::move(count));
    }

    //! Runs work that belongs to the run but to none of its steps: `body` gets the run's own
    //! handle, so its requests are charged to the overhead. Its result or failure passes unchanged.
    template<typename Body, typename Result = typename std::invoke_result_t<Body &, SyncContext::Step>::value_type>
    QCoro::Task<Result> perform(Body body)
    {
        // `body` lives in this frame, so a lambda's captures outlive the work it starts. The task
        // is made before it is awaited: GCC 12 may destroy temporaries of an awaited expression
        // twice.
        QCoro::Task<Result> work = std::invoke(body, SyncContext::Step{this, QString()});
        co_return co_await std::move(work);
    }

    //! The reporter handed to the body of the step `id`.
    Reporter reporter(const QString &id);

Q_SIGNALS:
    void stepsChanged();
    void overheadCostChanged();
    void finishedAtChanged();
    void failureChanged();

private:
    template<typename Result, typename Body>
    QCoro::Task<Result> performStepWithReporter(QString id, CancellationToken token, Body body,
                                                typename syncdetail::CountFunction<Result>::type count)
    {
        startStep(id);
        // Set before the work starts: a body that fails synchronously still meets a live frame.
        const QPointer<SyncRun> self(this);
        try {
            // Made before it is awaited, as in perform().
            QCoro::Task<Result> work = std::invoke(body, SyncContext::Step{this, id}, reporter(id));
            if constexpr (std::is_void_v<Result>) {
                co_await std::move(work);
                if (self)
                    self->completeStep(id, count ? count() : std::nullopt);
                co_return;
            } else {
                Result result = co_await std::move(work);
                if (self)
                    self->completeStep(id, count ? count(result) : std::nullopt);
                co_return result;
            }
        } catch (...) {
            if (self)
                self->failStep(id, std::current_exception(), token.isCancelled());
            throw;
        }
    }

    //! Done, finished now, with `count` as its count.
    void completeStep(const QString &id, std::optional<qint64> count);
    qsizetype indexOfStep(const QString &id) const;

    QUuid m_id;
    Kind m_kind;
    QDateTime m_startedAt;
    quint64 m_ordinal;
    std::optional<QDateTime> m_finishedAt;
    std::optional<QString> m_failure;
    QList<SyncStep> m_steps;
    qint64 m_overheadCost = 0;
};
