#pragma once

#include "actions/ActionsMetrics.h"
#include "actions/views/ActionsPageParts.h"
#include "foundation/Async.h"
#include "stats/StatsCells.h"

#include <QScrollArea>

#include <memory>

class ActionsStore;
class Preferences;
class StatsTable;
class TileGrid;
class QVBoxLayout;

//! The table of a workflow's job groups: eleven columns from the job's name and runner labels to
//! its re-runs, the median as a bar on the groups' scale.
StatsTableContent jobsTableContent(const QList<JobStats> &jobs, const QLocale &locale = QLocale());

//! A page that loads: the task of its key runs while the page is shown, a new key cancels the old
//! one, and the page going away cancels it.
class ActionsLoadingPage : public QScrollArea
{
    Q_OBJECT
public:
    using QScrollArea::QScrollArea;
    ~ActionsLoadingPage() override;
    //! The key of the load last started.
    const QString &loadKey() const { return m_loadKey; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    //! The key and the load it starts; the load runs again only for another key or after a hide.
    virtual QString currentLoadKey() const = 0;
    virtual QCoro::Task<> startLoad(CancellationToken token) = 0;
    void restartLoad();

private:
    QString m_loadKey;
    std::optional<CancellationToken> m_token;
};

//! One workflow in the window: header, six tiles, typical run time, every run with examples, the
//! default branch, the jobs of its runs (fetched on demand) and the most recent runs.
class WorkflowPage final : public ActionsLoadingPage
{
    Q_OBJECT
public:
    WorkflowPage(ActionsStore &store, Preferences &preferences, ActionsPageEnvironment environment,
                 WorkflowStats workflow, QDateTime windowStart, bool hasPrevious, QWidget *parent = nullptr);

    TileGrid *summaryTiles() const { return m_tiles; }
    TileGrid *jobTiles() const { return m_jobTiles; }
    DurationScatter *scatter() const { return m_scatter; }
    RunList *recentRuns() const { return m_recent; }
    StatsTable *jobsTable() const { return m_jobsTable; }
    const QList<OpeningRow *> &exampleRows() const { return m_examples; }
    //! What the jobs section shows besides its tiles and table: the progress, the notice, "No jobs
    //! fetched." and the caption, as they read now.
    QStringList jobsTexts() const;
    QStringList sectionTitles() const;

protected:
    QString currentLoadKey() const override;
    QCoro::Task<> startLoad(CancellationToken token) override;

private:
    void build();
    //! The jobs section again, from what the store has now.
    void showJobs();
    QWidget *jobsSection(QWidget *parent);

    ActionsStore &m_store;
    Preferences &m_preferences;
    ActionsPageEnvironment m_environment;
    WorkflowStats m_workflow;
    QDateTime m_windowStart;
    bool m_hasPrevious;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_jobsHost = nullptr;
    QWidget *m_jobs = nullptr;
    TileGrid *m_tiles = nullptr;
    TileGrid *m_jobTiles = nullptr;
    DurationScatter *m_scatter = nullptr;
    RunList *m_recent = nullptr;
    StatsTable *m_jobsTable = nullptr;
    std::optional<StatsSort> m_jobsSort;
    QList<OpeningRow *> m_examples;
    QList<ActionsSection *> m_sections;
};

//! One repository in the window: its tiles, run time by workflow, run time distribution and its
//! workflows.
class ActionsRepositoryPage final : public QScrollArea
{
    Q_OBJECT
public:
    ActionsRepositoryPage(Preferences &preferences, ActionsPageEnvironment environment, QString repo,
                          std::shared_ptr<const ActionsMetrics> metrics, QWidget *parent = nullptr);

    TileGrid *summaryTiles() const { return m_tiles; }
    ChartView *runTimeChart() const;
    class StackedRunTimeChart *runTimeBlock() const { return m_runTime; }
    ChartView *distributionChart() const { return m_distribution; }
    StatsTable *workflowsTable() const { return m_workflows; }
    Granularity granularity() const { return m_granularity; }
    void setGranularity(Granularity granularity);
    //! Whether the two charts stand side by side at the page's width now.
    bool chartsSideBySide() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void drawRunTime();

    Preferences &m_preferences;
    ActionsPageEnvironment m_environment;
    std::shared_ptr<const ActionsMetrics> m_metrics;
    const RepoStats *m_repo;
    Granularity m_granularity = Granularity::Week;
    TileGrid *m_tiles = nullptr;
    class QBoxLayout *m_charts = nullptr;
    class StackedRunTimeChart *m_runTime = nullptr;
    ChartView *m_distribution = nullptr;
    StatsTable *m_workflows = nullptr;
    class SegmentedPicker *m_granularityPicker = nullptr;
};

//! One run: its outcome and facts, the timeline of its latest attempt's jobs (fetched when shown),
//! the steps of the job chosen there, and its earlier attempts.
class RunPage final : public ActionsLoadingPage
{
    Q_OBJECT
public:
    RunPage(ActionsStore &store, ActionsPageEnvironment environment, WorkflowRun run, QWidget *parent = nullptr);

    JobTimeline *timeline() const { return m_timeline; }
    StepList *steps() const { return m_steps; }
    const std::optional<qint64> &selectedJob() const { return m_selectedJob; }
    void setSelectedJob(std::optional<qint64> job);
    QStringList sectionTitles() const;
    //! "Fetching jobs." or "No jobs." while the Jobs section shows either; empty otherwise.
    QString jobsText() const;
    QList<runpage::Fact> facts() const { return runpage::facts(m_run); }
    QList<runpage::EarlierAttempt> earlierAttempts() const;
    QWidget *openOnGitHub() const { return m_openOnGitHub; }
    QWidget *workflowLink() const { return m_workflowLink; }

protected:
    QString currentLoadKey() const override;
    QCoro::Task<> startLoad(CancellationToken token) override;

private:
    void build();

    ActionsStore &m_store;
    ActionsPageEnvironment m_environment;
    WorkflowRun m_run;
    std::optional<qint64> m_selectedJob;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_body = nullptr;
    JobTimeline *m_timeline = nullptr;
    StepList *m_steps = nullptr;
    QString m_jobsText;
    QList<ActionsSection *> m_sections;
    QWidget *m_openOnGitHub = nullptr;
    QWidget *m_workflowLink = nullptr;
};

//! One job (its matrix variants together) across a workflow's runs: four tiles, its slowest steps
//! and the runs it ran in. It loads nothing; it follows the jobs the store has.
class JobPage final : public QScrollArea
{
    Q_OBJECT
public:
    JobPage(ActionsStore &store, ActionsPageEnvironment environment, WorkflowStats workflow, QString name,
            QWidget *parent = nullptr);

    TileGrid *tiles() const { return m_tiles; }
    const QList<OpeningRow *> &runRows() const { return m_runs; }
    const QList<jobpage::StepSummary> &steps() const { return m_steps; }

private:
    void build();

    ActionsStore &m_store;
    ActionsPageEnvironment m_environment;
    WorkflowStats m_workflow;
    QString m_name;
    QWidget *m_body = nullptr;
    TileGrid *m_tiles = nullptr;
    QList<OpeningRow *> m_runs;
    QList<jobpage::StepSummary> m_steps;
};

namespace actionsdetail {

//! The page in place of one whose workflow, run or repository is not in the window.
QWidget *notInWindow(const QString &description, QWidget *parent);

} // namespace actionsdetail
