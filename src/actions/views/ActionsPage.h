#pragma once

#include "actions/ActionsMetrics.h"
#include "flow/Granularity.h"
#include "metrics/MetricsWindow.h"
#include "shell/Navigation.h"
#include "stats/StatsCells.h"

#include <QDateTime>
#include <QLocale>
#include <QScrollArea>
#include <QString>

#include <functional>
#include <optional>

class ActionsStore;
class Banner;
class DetailSelection;
class OrgConfigStore;
class Preferences;
class QButtonGroup;
class QLabel;
class QVBoxLayout;
class StatsTable;
class TileGrid;

//! The table of workflows: name, repository, default branch, runs, failures, durations, run time
//! (against the period before when `hasPrevious`), their spread and p90 week by week, flakiness.
//! `scale`: the bars' scale when the table is one of several that share it; none: its own rows'.
StatsTableContent workflowsTableContent(const QList<WorkflowStats> &workflows, bool hasPrevious = false,
                                        std::optional<BarScale> scale = std::nullopt, const QLocale &locale = QLocale());

namespace actionscells {

//! A histogram of durations painted in its cell, each bucket's count in the tooltip ("60s: 4").
StatsCell histogram(const DurationHistogram &histogram);
//! The p90 of each week as a line painted in its cell, a gap where a week has none; the tooltip has
//! a line per week ("3 Mar: 5m", "10 Mar: -").
StatsCell p90Trend(const QList<std::pair<QDateTime, std::optional<double>>> &weeks, const QLocale &locale);
//! The default branch's health ("OK", "Red", "-") with its summary as the tooltip.
StatsCell branch(const std::optional<BranchHealth> &health, const QLocale &locale);
//! The runs (newest first) as ticks of their outcomes, oldest at the left, with the strip's summary.
StatsCell recent(const QList<WorkflowRun> &runs);

} // namespace actionscells

//! "actionsGranularity": the period of the Actions trend charts, "Day" or "Week".
QString actionsGranularityKey();

//! The CI page of one organisation: its workflow runs of the window against the period before as
//! seven tiles, what needs attention, run time by repository per day or week, and the tables of
//! repositories, workflows and triggers. It starts the organisation's sync when shown and when the
//! window changes; the numbers are worked out once per change of the history, window, settings or
//! granularity, never while painting.
class ActionsPage final : public QScrollArea
{
    Q_OBJECT

public:
    struct Environment
    {
        QString org;
        std::function<void(const DetailSelection &)> navigate;
        //! The window's id for its window-scoped values; empty: the user's.
        QString windowId;
        //! The clock (tests set it).
        std::function<QDateTime()> clock;
        //! How rows open their page in another tab or window; none: their menus offer nothing.
        std::optional<OpenElsewhereAction> openElsewhere = std::nullopt;
    };

    ActionsPage(ActionsStore &store, OrgConfigStore &configs, Preferences &preferences, Environment environment,
                QWidget *parent = nullptr);
    ~ActionsPage() override;

    //! Starts the organisation's sync for the window shown (forced: the Retry buttons).
    void refresh(bool force);

    // What the page shows, for tests.
    const std::optional<ActionsMetrics> &metrics() const { return m_metrics; }
    TileGrid *tiles() const { return m_tiles; }
    QString message() const;
    Banner *banner() const { return m_banner; }
    QList<QWidget *> attentionItems() const { return m_attentionItems; }
    StatsTable *repositoriesTable() const { return m_repositories; }
    class WorkflowGroups *workflowGroups() const { return m_workflows; }
    StatsTable *eventsTable() const { return m_events; }
    class ChartView *runTimeChart() const { return m_runTimeChart; }
    class ChartBlock *runsChart() const { return m_runsChart; }
    class ChartBlock *durationChart() const { return m_durationChart; }
    Granularity granularity() const { return m_granularity; }
    void setGranularity(Granularity granularity);
    bool isUpdating() const;

Q_SIGNALS:
    //! New numbers are shown (they are worked out on a worker).
    void metricsChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void showContent();
    void drawPeriodCharts();
    MetricsWindow window() const;
    QDateTime now() const;

    ActionsStore &m_store;
    OrgConfigStore &m_configs;
    Preferences &m_preferences;
    Environment m_environment;
    Granularity m_granularity = Granularity::Week;
    std::optional<ActionsMetrics> m_metrics;
    qint64 m_syncedWindow = 0;
    quint64 m_computeSerial = 0;

    QWidget *m_column = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_updating = nullptr;
    Banner *m_banner = nullptr;
    TileGrid *m_tiles = nullptr;
    QWidget *m_sections = nullptr;
    QLabel *m_attentionHeading = nullptr;
    QWidget *m_attention = nullptr;
    QList<QWidget *> m_attentionItems;
    QList<QWidget *> m_attentionRows;
    QButtonGroup *m_granularityButtons = nullptr;
    class ChartView *m_runTimeChart = nullptr;
    class ChartBlock *m_runsChart = nullptr;
    class ChartBlock *m_durationChart = nullptr;
    QList<ActionsBucket> m_buckets;
    std::optional<QDateTime> m_runsHovered;
    std::optional<QDateTime> m_durationHovered;
    QLabel *m_repositoriesHeading = nullptr;
    QLabel *m_workflowsHeading = nullptr;
    StatsTable *m_repositories = nullptr;
    class WorkflowGroups *m_workflows = nullptr;
    StatsTable *m_events = nullptr;
};
