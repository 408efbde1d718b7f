#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <optional>

//! One named piece of a sync run (a search, a list, a group of requests): its state, counts,
//! partial progress, GraphQL cost and times. Identified by `id` within its run.
struct SyncStep
{
    //! pending → running → done | skipped | failed (message).
    enum class Status : quint8 { Pending, Running, Done, Skipped, Failed };

    struct State
    {
        Status status = Status::Pending;
        //! The error's sentence; only a failed step has one.
        QString message;

        static State pending() { return {Status::Pending, {}}; }
        static State running() { return {Status::Running, {}}; }
        static State done() { return {Status::Done, {}}; }
        static State skipped() { return {Status::Skipped, {}}; }
        static State failed(QString message) { return {Status::Failed, std::move(message)}; }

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
};

//! One refresh of one organisation by one store: its steps, when it started, and the GraphQL
//! points that no step claimed. Lives on the main thread; every change of `steps` or
//! `overheadCost` is announced by its signal.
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

    //! A new run: a new id, started now, no steps, no overhead.
    explicit SyncRun(Kind kind, QObject *parent = nullptr);

    const QUuid &id() const { return m_id; }
    Kind kind() const { return m_kind; }
    const QDateTime &startedAt() const { return m_startedAt; }
    const QList<SyncStep> &steps() const { return m_steps; }
    //! The first step with `id`, or none.
    std::optional<SyncStep> step(const QString &id) const;
    //! GraphQL points charged to the run but to none of its steps.
    qint64 overheadCost() const { return m_overheadCost; }
    //! overheadCost() plus every step's cost.
    qint64 totalCost() const;

    //! Appends a pending step; an existing step with the same id is not looked for.
    void addStep(QString id, QString title, std::optional<QString> detail = std::nullopt);
    //! Adds `points` to the first step with `id`; nothing when there is none.
    void addStepCost(const QString &id, qint64 points);
    //! Charges one request's GraphQL points: to the first step with `stepId` when there is one,
    //! otherwise (the empty id included) to the run's overhead.
    void addCost(qint64 points, const QString &stepId);

Q_SIGNALS:
    void stepsChanged();
    void overheadCostChanged();

private:
    qsizetype indexOfStep(const QString &id) const;

    QUuid m_id;
    Kind m_kind;
    QDateTime m_startedAt;
    QList<SyncStep> m_steps;
    qint64 m_overheadCost = 0;
};

//! Where GraphQL costs go: the step that the running work belongs to.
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
