#pragma once

#include "flow/IssueFlowTexts.h"
#include "flow/IssueMetrics.h"
#include "issues/IssueRecords.h"

#include <QFutureWatcher>
#include <QObject>

#include <array>
#include <functional>
#include <memory>
#include <optional>

//! What the issue flow page shows of a window's numbers beyond them, worked out on the worker with
//! them: on a large organisation each takes a good part of a frame, and the page would otherwise
//! work them all out in the turn the numbers land in.
struct IssueFlowFigures
{
    //! The chart's buckets of each granularity, by its value, to the time the numbers are for.
    std::array<QList<IssueMetrics::Bucket>, 5> buckets;
    //! The breakdown's rows of each grouping, by its value.
    std::array<QList<IssueMetrics::Group>, 3> groups;
    //! The in-progress list's order choices beyond "Time in progress".
    QList<issueflow::OrderOption> orderOptions;

    IssueFlowFigures(const IssueMetrics &metrics, const QDateTime &now, const IsoCalendar &calendar);
};

//! The issue flow numbers of one organisation's window, kept current: it holds the inputs (the
//! history and its revision, the window, the team, the settings), computes when one of them
//! changes, and keeps the result, so a page reads metrics() while painting and never computes.
//! Setters compare and do nothing for an unchanged input; several changes in one turn of the event
//! loop make one computation. Every window is computed on a worker with a shallow copy of the
//! history, its result dropped when the inputs changed meanwhile. Main thread only.
class IssueFlowReport final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IssueFlowReport)
public:
    //! One computation's result: the numbers and their figures, freed together.
    struct Result
    {
        Result(const QMap<QString, IssueRecord> &issues, const MetricsWindow &window, const std::optional<Team> &team,
               const OrgConfig &config, const QDateTime &now, const IsoCalendar &calendar);
        IssueMetrics metrics;
        IssueFlowFigures figures;
    };

    explicit IssueFlowReport(QObject *parent = nullptr);
    ~IssueFlowReport() override;

    //! The latest numbers; null before the first result and while there is no history.
    const std::shared_ptr<const IssueMetrics> &metrics() const { return m_metrics; }
    //! What the page shows of them beyond them; null exactly when metrics() is.
    const std::shared_ptr<const IssueFlowFigures> &figures() const { return m_figures; }
    bool isComputing() const { return m_scheduled || m_running; }

    //! The history to compute from (copied shallowly) and its revision; null clears the numbers.
    //! An unchanged revision changes nothing.
    void setHistory(const IssueHistory *history, quint64 revision);
    void setWindow(const MetricsWindow &window);
    void setTeam(const std::optional<Team> &team);
    //! The team the numbers are computed for; none: the whole organisation.
    const std::optional<Team> &team() const { return m_team; }
    void setConfig(const OrgConfig &config);

    //! Computes again with the current time even though no input changed (a day passed).
    void recompute();
    //! Finishes the computation scheduled or under way and applies its result now.
    void settle();

    //! Replaces the clock and the calendar (tests, benchmarks).
    void setClock(std::function<QDateTime()> now);
    void setCalendar(const IsoCalendar &calendar);

Q_SIGNALS:
    //! metrics() changed: a new result, or none any more.
    void metricsChanged();

private:
    void schedule();
    void start();
    void apply(std::shared_ptr<const Result> result, quint64 generation);

    std::optional<QMap<QString, IssueRecord>> m_issues;
    quint64 m_revision = 0;
    bool m_hasRevision = false;
    MetricsWindow m_window;
    std::optional<Team> m_team;
    OrgConfig m_config;
    std::function<QDateTime()> m_now;
    IsoCalendar m_calendar = IsoCalendar::shared();

    std::shared_ptr<const IssueMetrics> m_metrics;
    std::shared_ptr<const IssueFlowFigures> m_figures;
    bool m_scheduled = false;
    bool m_running = false;
    quint64 m_generation = 0;
    QFutureWatcher<std::shared_ptr<const Result>> m_watcher;
};
