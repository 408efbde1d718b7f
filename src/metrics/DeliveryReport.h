#pragma once

#include "metrics/DeliveryComputation.h"
#include "metrics/MetricRecords.h"
#include "metrics/MetricStats.h"
#include "metrics/MetricGoals.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class MetricsStore;

//! Everything a delivery page shows of one window, computed together.
struct DeliveryNumbers
{
    //! The window's numbers (people, repositories, weeks, stages, reviewers…).
    OrgMetrics metrics;
    //! The window in the comparison form; set beside `metrics.previous`.
    DeliverySummary current;
    //! The goals in force for the team (or the organisation) and their rows.
    MetricGoals::Targets targets;
    QList<GoalResult> goals;
    //! The instant the numbers were computed for.
    QDateTime now;
    //! The history revision they were computed from.
    quint64 historyRevision = 0;
};

//! The delivery numbers of one organisation's window, kept current: it holds the inputs (history,
//! window, team, members, hidden keys, filters, open pull requests, goals), recomputes when one of
//! them changes, and caches the result, so a page reads numbers() while painting and never computes.
//!
//! Setters compare and do nothing for an unchanged input; several changes in one turn of the event
//! loop make one computation. The computation runs on a worker with copies of the inputs (a history
//! copy shares its data); a result whose inputs changed meanwhile is dropped. numbersChanged() is
//! emitted once per result applied. The history's merge order is made by the first computation of
//! each history revision and kept for the next ones. Main thread only.
//!
//! Typical use by a page:
//!   report.follow(metricsStore, org);          // history and its revision
//!   report.setWindow(storedMetricsWindow(prefs));
//!   report.setTeam(team); report.setMembers(snapshot.members); report.setFilters(config);
//!   report.setGoals(config.get<GoalSettings>().goals);
//!   connect(&report, &DeliveryReport::numbersChanged, page, &Page::update);
class DeliveryReport final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeliveryReport)
public:
    explicit DeliveryReport(QObject *parent = nullptr);
    ~DeliveryReport() override;

    //! The latest numbers, or null before the first result and while there is no history.
    const std::shared_ptr<const DeliveryNumbers> &numbers() const { return m_numbers; }
    //! A computation is scheduled or under way.
    bool isComputing() const { return m_scheduled || m_awaitingResult; }

    // --- Inputs ---------------------------------------------------------------------------------
    //! The history to compute from and its revision (MetricsStore::revision); none clears the
    //! numbers. An unchanged revision of the same organisation changes nothing.
    void setHistory(const MetricsHistory *history, quint64 revision);
    //! Takes the organisation's history from the store now and whenever it changes there; an empty
    //! login stops following.
    void follow(const MetricsStore &store, const QString &org);
    void setWindow(const MetricsWindow &window);
    void setTeam(const std::optional<Team> &team);
    void setMembers(const QList<Person> &members);
    void setHiddenKeys(const QSet<QString> &hiddenKeys);
    void setFilters(const OrgFilters &filters);
    void setOpenPullRequests(const QList<PullRequest> &openPullRequests);
    //! The organisation's goals (the settings slice); the team's entry applies when a team is set.
    void setGoals(const std::optional<MetricGoals> &goals);
    const DeliveryInputs &inputs() const { return m_inputs; }

    //! Computes again with the current time (a day passed, a refresh) even though no input changed.
    void recompute();
    //! Finishes the computation scheduled or under way and applies its result now.
    void settle();

    //! Replaces the clock (tests, benchmarks). The default is the current time in UTC.
    void setClock(std::function<QDateTime()> now);
    //! Replaces the calendar (tests). The default is IsoCalendar::shared().
    void setCalendar(const IsoCalendar &calendar);

Q_SIGNALS:
    //! numbers() changed: a new result, or none any more.
    void numbersChanged();

private:
    void schedule();
    //! Takes an input's new value and schedules a computation, unless it is unchanged.
    template<typename T>
    void change(T &input, const T &value)
    {
        if (input == value)
            return;
        input = value;
        schedule();
    }
    void start();
    struct Outcome
    {
        std::shared_ptr<const DeliveryNumbers> numbers;
        std::shared_ptr<const MergeOrder> order;
    };
    void apply(quint64 generation, Outcome outcome);

    std::optional<MetricsHistory> m_history;
    QString m_historyOrg;
    quint64 m_historyRevision = 0;
    DeliveryInputs m_inputs;
    std::optional<MetricGoals> m_goals;
    std::function<QDateTime()> m_clock;
    IsoCalendar m_calendar;

    std::shared_ptr<const DeliveryNumbers> m_numbers;
    //! Advanced by every change of an input; a result of an older one is dropped.
    quint64 m_generation = 0;
    quint64 m_runningGeneration = 0;
    bool m_scheduled = false;
    //! The latest computation started has not handed its result back yet (it may have finished on
    //! its worker already).
    bool m_awaitingResult = false;
    //! The current history in merge order; none until a computation made it.
    std::shared_ptr<const MergeOrder> m_order;
    QFuture<Outcome> m_running;
    QMetaObject::Connection m_following;
};

//! The numbers of one window with its goals, computed in one call (what the report runs on its
//! worker).
DeliveryNumbers computeDeliveryNumbers(const MergeOrder &history, const DeliveryInputs &inputs,
                                       const std::optional<MetricGoals> &goals, const QDateTime &now,
                                       const IsoCalendar &calendar);
