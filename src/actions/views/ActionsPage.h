#pragma once

#include "actions/ActionsMetrics.h"
#include "flow/Granularity.h"
#include "metrics/MetricsWindow.h"
#include "overview/OverviewTexts.h"
#include "shell/Navigation.h"
#include "stats/StatsCells.h"
#include "stats/StatsTables.h"

#include <QDateTime>
#include <QLocale>
#include <QScrollArea>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class ActionsStore;
class Banner;
class DetailSelection;
class OrgConfigStore;
class Preferences;
class QLabel;
class QMenu;
class QVBoxLayout;
class SegmentedPicker;
class StatsTable;
class TileGrid;

//! The table of workflows: name, repository, default branch, runs, failures, durations, run time
//! (against the period before when `hasPrevious`), their spread and p90 week by week, flakiness.
//! `scale`: the bars' scale when the table is one of several that share it; none: its own rows'.
StatsTableContent workflowsTableContent(const QList<WorkflowStats> &workflows, bool hasPrevious = false,
                                        std::optional<BarScale> scale = std::nullopt, const QLocale &locale = QLocale());

//! The repositories of the window: name (a red mark when a workflow fails on its default branch),
//! run time, share, runs, run time week by week, spread, p90 and failures, changes against the
//! period before when the metrics have one.
StatsTableContent repositoriesTableContent(const ActionsMetrics &metrics, const QLocale &locale = QLocale());
//! The triggers of the window: runs, failures, the median as a bar and the run time.
StatsTableContent eventsTableContent(const QList<EventStats> &events, const QLocale &locale = QLocale());

namespace actionscells {

//! A histogram of durations painted in its cell, each bucket's count in the tooltip ("60s: 4").
StatsCell histogram(const DurationHistogram &histogram);
//! The p90 of each week as a line painted in its cell, a gap where a week has none; the tooltip has
//! a line per week ("3 Mar: 5m", "10 Mar: -").
StatsCell p90Trend(const QList<std::pair<QDateTime, std::optional<double>>> &weeks, const QLocale &locale);
//! The default branch's health ("OK", "Red", "-") with its summary as the tooltip.
StatsCell branch(const std::optional<BranchHealth> &health, const QLocale &locale);
//! A value with its change against the period before after it, coloured by its judgement.
StatsCell change(const QString &value, const std::optional<StatChange> &change);
//! Each week's run time as a bar; the tooltip has a line per week ("3 Mar: 2h 5m").
StatsCell runTimeTrend(const QList<ActionsBucket> &weeks, const QLocale &locale);
//! The runs (newest first) as ticks of their outcomes, oldest at the left, with the strip's summary.
StatsCell recent(const QList<WorkflowRun> &runs);

} // namespace actionscells

//! The guide to the CI page's columns and its closing remark.
const ColumnGuide &actionsColumnGuide();

//! What the attention list says when nothing needs a look.
QString nothingStandsOut();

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
    //! Whether the loading row's progress indicator shows beside the message.
    bool showsLoadingSpinner() const;
    //! What the figures cover when the history does not reach the window's start; empty otherwise.
    QString coverage() const;
    Banner *banner() const { return m_banner; }
    //! What dims while a sync runs: the banner, the sentence or the tiles.
    QWidget *summary() const { return m_summary; }
    //! The attention rows (or the nothing-stands-out line), every one made now.
    QList<QWidget *> attentionItems();
    StatsTable *repositoriesTable() const { return m_repositories; }
    class WorkflowGroups *workflowGroups() const { return m_workflows; }
    StatsTable *eventsTable() const { return m_events; }
    class ChartView *runTimeChart() const;
    class StackedRunTimeChart *runTimeBlock() const { return m_runTimeChart; }
    class ChartBlock *runsChart() const { return m_runsChart; }
    class ChartBlock *durationChart() const { return m_durationChart; }
    Granularity granularity() const { return m_granularity; }
    SegmentedPicker *granularityPicker() const { return m_granularityPicker; }
    void setGranularity(Granularity granularity);
    bool isUpdating() const;
    //! The section header held at the top while its section scrolls, or null.
    QWidget *pinnedHeader() const;
    class ColumnGuideButton *guideButton() const { return m_guide; }
    //! The summary's opacity (while it fades, the one it fades to): half while a sync runs.
    double summaryOpacity() const;

Q_SIGNALS:
    //! New numbers are shown (they are worked out on a worker).
    void metricsChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void showContent();
    //! The sync's state, the error and the message; whether there are figures to show.
    bool showState();
    //! The tiles, the attention rows, the charts and the tables of the figures held.
    void showFigures();
    //! The attention rows of `metrics`, made again.
    void showAttention(const ActionsMetrics &metrics);
    //! The row of the attention item at `index` of those shown.
    QWidget *makeAttentionRow(qsizetype index, QWidget *parent);
    //! "Open on GitHub" (when the page forms a link) and "Exclude <repo> from Stats".
    void addRowItems(QMenu &menu, const std::optional<QUrl> &page, const QString &repo);
    void drawPeriodCharts();
    //! The run-time chart and the period charts of the granularity shown, from the kept trends.
    void drawTrends();
    MetricsWindow window() const;
    QDateTime now() const;

    ActionsStore &m_store;
    OrgConfigStore &m_configs;
    Preferences &m_preferences;
    Environment m_environment;
    Granularity m_granularity = Granularity::Week;
    std::optional<ActionsMetrics> m_metrics;
    //! The trend charts' figures by day and by week, worked out with the metrics.
    ActionsTrend m_dayTrend;
    ActionsTrend m_weekTrend;
    qint64 m_syncedWindow = 0;
    quint64 m_computeSerial = 0;

    QWidget *m_column = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_summary = nullptr;
    QVBoxLayout *m_summaryLayout = nullptr;
    QLabel *m_message = nullptr;
    //! Beside the message while nothing is held yet and the runs are being fetched.
    QWidget *m_loadingSpinner = nullptr;
    QLabel *m_coverage = nullptr;
    QWidget *m_updating = nullptr;
    class ColumnGuideButton *m_guide = nullptr;
    class QGraphicsOpacityEffect *m_dimming = nullptr;
    class QPropertyAnimation *m_fade = nullptr;
    Banner *m_banner = nullptr;
    TileGrid *m_tiles = nullptr;
    QWidget *m_sections = nullptr;
    class PinnedSections *m_pinned = nullptr;
    //! The counts beside the section titles.
    QLabel *m_attentionCount = nullptr;
    class LazyColumn *m_attention = nullptr;
    //! What the attention rows show.
    QList<ActionsAttention> m_shownAttention;
    SegmentedPicker *m_granularityPicker = nullptr;
    class StackedRunTimeChart *m_runTimeChart = nullptr;
    class ChartBlock *m_runsChart = nullptr;
    class ChartBlock *m_durationChart = nullptr;
    QList<ActionsBucket> m_buckets;
    std::optional<QDateTime> m_runsHovered;
    std::optional<QDateTime> m_durationHovered;
    QLabel *m_repositoriesCount = nullptr;
    QLabel *m_workflowsCount = nullptr;
    StatsTable *m_repositories = nullptr;
    class WorkflowGroups *m_workflows = nullptr;
    StatsTable *m_events = nullptr;
};
