#include "actions/views/ActionsDetailPages.h"

#include "actions/ActionsCharts.h"
#include "actions/ActionsLogging.h"
#include "actions/ActionsSelections.h"
#include "actions/ActionsStore.h"
#include "actions/views/ActionsPage.h"
#include "foundation/AsyncGuard.h"
#include "metrics/DurationFormat.h"
#include "overview/OverviewTexts.h"
#include "overview/StatTileView.h"
#include "platform/Preferences.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "stats/StatsTable.h"
#include "ui/Banner.h"
#include "ui/ChartPalette.h"
#include "ui/ChartView.h"
#include "ui/ClampedText.h"
#include "ui/ChartWeeks.h"
#include "ui/Kit.h"
#include "ui/OutsideName.h"
#include "ui/Pill.h"
#include "ui/RelativeDate.h"
#include "ui/Spinner.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>

namespace {

//! The narrowest column of a detail page's tiles: narrower than the dashboard's, so that the five
//! or six tiles of a workflow or repository share one row sooner.
constexpr int detailTileWidth = 160;

QString durationOrDash(const std::optional<double> &seconds)
{
    return seconds ? formatDuration(*seconds) : QStringLiteral("-");
}

StatsColumnShape column(const QString &id, const QString &title, const QString &help, std::optional<double> width,
                        double minWidth = 0)
{
    StatsColumnShape shape;
    shape.id = id;
    shape.title = title;
    shape.help = help;
    shape.width = width;
    shape.minWidth = minWidth;
    return shape;
}

StatsCell numberCell(const QString &text, bool dimmed = false, QString tooltip = {})
{
    return {NumberCell{text, dimmed}, std::move(tooltip)};
}

kit::Label *styled(const QString &text, TextStyle style, ThemeColor color, QWidget *parent, bool semibold = false)
{
    auto *label = kit::label(text, style, color, parent);
    if (semibold) {
        QFont font = label->font();
        font.setWeight(QFont::DemiBold);
        label->setFont(font);
    }
    return label;
}

//! `label` with digits of one width, for figures that stand in a column.
kit::Label *digits(kit::Label *label)
{
    kit::useMonospacedDigits(label);
    return label;
}

QHBoxLayout *row(QWidget *widget, int spacing)
{
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QVBoxLayout *stack(QWidget *widget, int spacing)
{
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

//! Empties a page's column for it to be laid out again.
void clear(QVBoxLayout *column)
{
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

const QHash<qint64, QList<WorkflowJob>> &jobsOf(const ActionsStore &store, const QString &org)
{
    static const QHash<qint64, QList<WorkflowJob>> none;
    const ActionsHistory *history = store.history(org);
    return history ? history->jobs : none;
}

} // namespace

StatsTableContent jobsTableContent(const QList<JobStats> &jobs, const QLocale &locale)
{
    QList<double> medians;
    for (const JobStats &job : jobs)
        if (job.duration.median)
            medians.append(*job.duration.median);
    const BarScale scale = BarScale::of(medians);
    const auto ran = [](const JobStats &j) {
        return j.counts.succeeded + j.counts.failed + j.counts.cancelled + j.counts.running;
    };
    const auto failureRate = [](const JobStats &j) { return j.counts.failureRate(); };
    return statsTableContent<JobStats>(
        jobs,
        {{column(QStringLiteral("job"), QStringLiteral("Job"), QStringLiteral("Jobs, with matrix variants together"),
                 std::nullopt, 200),
          [](const JobStats &j) { return StatsSortKey::text(j.name.toLower()); },
          [](const JobStats &j) {
              TextCell cell{j.name};
              cell.trailing = j.labels.join(QStringLiteral(", "));
              return StatsCell{cell, {}};
          }},
         {column(QStringLiteral("time"), QStringLiteral("Run time"), QStringLiteral("Job time summed over runs"), 76),
          [](const JobStats &j) { return StatsSortKey::number(j.runTime); },
          [locale](const JobStats &j) { return numberCell(formatDuration(j.runTime, locale)); }},
         {column(QStringLiteral("share"), QStringLiteral("Share"), QStringLiteral("Share of the workflow's job time"), 56),
          [](const JobStats &j) { return StatsSortKey::number(j.share); },
          [locale](const JobStats &j) {
              return numberCell(j.share < 0.005 ? QStringLiteral("~0%") : overviewtext::percentText(j.share, locale));
          }},
         {column(QStringLiteral("runs"), QStringLiteral("Runs"), QStringLiteral("Times the job ran"), 56),
          [ran](const JobStats &j) { return StatsSortKey::number(double(ran(j))); },
          [ran](const JobStats &j) { return numberCell(QString::number(ran(j))); }},
         {column(QStringLiteral("distribution"), QStringLiteral("Distribution"),
                 QStringLiteral("Jobs by how long they took: up to 60s, 5, 10, 20, 60 minutes, and longer"), 96),
          [](const JobStats &j) { return stats::durationKey(j.duration.median); },
          [](const JobStats &j) { return actionscells::histogram(j.histogram); }},
         {column(QStringLiteral("median"), QStringLiteral("Median"), QStringLiteral("Median job duration"), 170),
          [](const JobStats &j) { return stats::durationKey(j.duration.median); },
          [scale](const JobStats &j) { return StatsCell{BarCell{j.duration.median, scale}, {}}; }},
         {column(QStringLiteral("p90trend"), QStringLiteral("p90 trend"),
                 QStringLiteral("90th percentile job duration, week by week"), 110),
          [](const JobStats &j) { return stats::durationKey(j.duration.p90); },
          [locale](const JobStats &j) {
              QList<std::pair<QDateTime, std::optional<double>>> weeks;
              for (const auto &[start, stat] : j.weeks)
                  weeks.append({start, stat.p90});
              return actionscells::p90Trend(weeks, locale);
          }},
         {column(QStringLiteral("p90"), QStringLiteral("p90"), QStringLiteral("90th percentile job duration"), 60),
          [](const JobStats &j) { return stats::durationKey(j.duration.p90); },
          [](const JobStats &j) { return numberCell(durationOrDash(j.duration.p90), !j.duration.p90); }},
         {column(QStringLiteral("queue"), QStringLiteral("Queue"), QStringLiteral("Median wait for a runner"), 64),
          [](const JobStats &j) { return stats::durationKey(j.queue.median); },
          [](const JobStats &j) {
              return numberCell(durationOrDash(j.queue.median), !j.queue.median,
                                j.queue.p90 ? QStringLiteral("p90 wait ") + formatDuration(*j.queue.p90) : QString());
          }},
         {column(QStringLiteral("failed"), QStringLiteral("Failed"),
                 QStringLiteral("Share of jobs that failed, of those that passed or failed"), 64),
          [failureRate](const JobStats &j) { return StatsSortKey::number(failureRate(j).value_or(-1)); },
          [failureRate, locale](const JobStats &j) {
              const std::optional<double> rate = failureRate(j);
              return numberCell(overviewtext::percentText(rate, locale), !rate || *rate == 0);
          }},
         {column(QStringLiteral("retry"), QStringLiteral("Re-run"), QStringLiteral("Failed, then passed when the run was re-run"), 64),
          [](const JobStats &j) { return StatsSortKey::number(double(j.passedOnRetry)); },
          [](const JobStats &j) { return numberCell(QString::number(j.passedOnRetry), j.passedOnRetry == 0); }}},
        [](const JobStats &j) { return j.name; });
}

ActionsLoadingPage::~ActionsLoadingPage()
{
    if (m_token)
        m_token->cancel();
}

void ActionsLoadingPage::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    restartLoad();
}

void ActionsLoadingPage::hideEvent(QHideEvent *event)
{
    QScrollArea::hideEvent(event);
    // Coming back loads again; the store decides what still needs fetching.
    if (m_token)
        m_token->cancel();
    m_token.reset();
    m_loadKey.clear();
}

void ActionsLoadingPage::restartLoad()
{
    const QString key = currentLoadKey();
    if (m_token && key == m_loadKey)
        return;
    if (m_token)
        m_token->cancel();
    m_loadKey = key;
    m_token = CancellationToken();
    async::detach(startLoad(*m_token), lcActions(), QStringLiteral("loading jobs for an Actions page"));
}

WorkflowPage::WorkflowPage(ActionsStore &store, Preferences &preferences, ActionsPageEnvironment environment,
                           WorkflowStats workflow, QDateTime windowStart, bool hasPrevious, QWidget *parent)
    : ActionsLoadingPage(parent)
    , m_store(store)
    , m_preferences(preferences)
    , m_environment(std::move(environment))
    , m_workflow(std::move(workflow))
    , m_windowStart(std::move(windowStart))
    , m_hasPrevious(hasPrevious)
{
    setObjectName(QStringLiteral("detailPage"));
    m_column = actionsparts::pageColumn(this);
    build();
    // Only the jobs section follows the store; the rest is the workflow's numbers, which stay.
    connect(&m_store, &ActionsStore::historyChanged, this, [this](const QString &org) {
        if (org == m_environment.org)
            showJobs();
    });
    connect(&m_store, &ActionsStore::jobsStateChanged, this, [this](const QString &key) {
        if (key == m_workflow.id)
            showJobs();
    });
    connect(&m_preferences, &Preferences::changed, this, [this](const QString &key) {
        if (key == actionsJobRunLimit.name()) {
            showJobs();
            if (isVisible())
                restartLoad();
        }
    });
}

QString WorkflowPage::currentLoadKey() const
{
    return workflowpage::loadKey(m_workflow.id, m_windowStart, actionsJobRunLimit.get(m_preferences));
}

QCoro::Task<> WorkflowPage::startLoad(CancellationToken token)
{
    return m_store.loadJobs(m_environment.org, m_workflow.id, m_windowStart, std::move(token));
}

void WorkflowPage::build()
{
    clear(m_column);
    m_sections.clear();
    m_examples.clear();
    m_scatter = nullptr;
    m_jobsTable = nullptr;
    m_jobTiles = nullptr;
    QWidget *page = widget();

    auto *header = new QWidget(page);
    auto *lines = stack(header, 6);
    // A long name wraps rather than widen the page.
    auto *title = styled(outside::name(m_workflow.name, outside::wholeName), TextStyle::Title2, ThemeColor::TextPrimary, header, true);
    lines->addWidget(title->wrapping());
    auto *facts = new QWidget(header);
    auto *factsRow = row(facts, 6);
    QStringList events;
    for (const QString &event : m_workflow.events())
        events.append(workflowEventLabel(event));
    // The path is cut in its middle, where it says least; the triggers at their end.
    factsRow->addWidget(styled(m_workflow.repo, TextStyle::Callout, ThemeColor::TextSecondary, facts));
    factsRow->addWidget(styled(QStringLiteral("\u00b7"), TextStyle::Callout, ThemeColor::TextSecondary, facts));
    factsRow->addWidget(actionsparts::oneLine(m_workflow.path, Qt::ElideMiddle, ThemeColor::TextSecondary, facts));
    factsRow->addWidget(styled(QStringLiteral("\u00b7"), TextStyle::Callout, ThemeColor::TextSecondary, facts));
    factsRow->addWidget(actionsparts::oneLine(events.join(QStringLiteral(", ")), Qt::ElideRight, ThemeColor::TextSecondary, facts));
    factsRow->addStretch(1);
    lines->addWidget(facts);
    if (const std::optional<QUrl> url = m_workflow.actionsURL(m_environment.webHost)) {
        auto *link = new kit::LinkButton(QStringLiteral("Open on GitHub"), header);
        connect(link, &QPushButton::clicked, this, [this, url = *url] { m_environment.openWeb(url); });
        lines->addWidget(link, 0, Qt::AlignLeft);
    }
    m_column->addWidget(header);

    m_tiles = new TileGrid(page);
    m_tiles->setMinimumColumnWidth(detailTileWidth);
    m_tiles->setTiles(workflowpage::summaryTiles(m_workflow, m_hasPrevious));
    m_column->addWidget(m_tiles);

    const auto openRun = [this](const WorkflowRun &run) { m_environment.open(WorkflowRunSelection{run.id}); };
    if (m_workflow.duration.count >= 2) {
        auto *trend = new ChartBlock(QStringLiteral("Typical run time"), 170, page);
        trend->chart()->setChart(actionspagecharts::percentileTrendChart(m_workflow.weeks, Granularity::Week));
        trend->setCaption(actionspagecharts::percentileTrendCaption(m_workflow.weeks, Granularity::Week, std::nullopt));
        const QList<ActionsBucket> weeks = m_workflow.weeks;
        auto hovered = std::make_shared<std::optional<QDateTime>>();
        trend->chart()->setPointerHandler([trend, weeks, hovered](std::optional<double> at) {
            const std::optional<QDateTime> period = actionspagecharts::hoveredPeriod(weeks, at);
            if (period == *hovered)
                return;
            *hovered = period;
            trend->chart()->setChart(actionspagecharts::percentileTrendChart(weeks, Granularity::Week, period));
            trend->setCaption(actionspagecharts::percentileTrendCaption(weeks, Granularity::Week, period));
        });
        m_column->addWidget(trend);

        auto *everyRun = new QWidget(page);
        auto *parts = stack(everyRun, 10);
        m_scatter = new DurationScatter(m_workflow.runs, m_workflow.duration.median, openRun, everyRun);
        parts->addWidget(m_scatter);
        auto *examples = new QWidget(everyRun);
        auto *examplesRow = row(examples, 18);
        for (const workflowpage::ExampleRun &example : workflowpage::exampleRuns(m_workflow)) {
            auto *entry = new OpeningRow(m_environment, WorkflowRunSelection{example.run.id}, examples);
            entry->setToolTip(workflowpage::exampleTip(example.run));
            auto *items = row(entry, 6);
            items->addWidget(styled(example.title, TextStyle::Callout, ThemeColor::TextSecondary, entry));
            items->addWidget(styled(u'#' + QString::number(example.run.runNumber), TextStyle::Callout, ThemeColor::Link, entry));
            items->addWidget(digits(styled(durationOrDash(example.run.duration()), TextStyle::Callout, ThemeColor::TextPrimary, entry)));
            examplesRow->addWidget(entry);
            m_examples.append(entry);
        }
        examplesRow->addStretch(1);
        parts->addWidget(examples);
        m_sections.append(new ActionsSection(QStringLiteral("Every run"), everyRun, page));
        m_column->addWidget(m_sections.last());
    }

    if (m_workflow.defaultBranch) {
        const workflowpage::BranchSection branch = workflowpage::branchSection(*m_workflow.defaultBranch, m_environment.now());
        auto *content = new QWidget(page);
        auto *parts = stack(content, 8);
        auto *status = new QWidget(content);
        auto *statusRow = row(status, 6);
        const QColor tint = branch.failing ? actionscolors::failureRed() : actionscolors::successGreen();
        statusRow->addWidget(new kit::SymbolView(branch.symbol, tint, 16, status));
        auto *statusText = styled(branch.status, TextStyle::Body, ThemeColor::TextPrimary, status);
        QPalette palette = statusText->palette();
        palette.setColor(QPalette::WindowText, tint);
        statusText->setPalette(palette);
        statusRow->addWidget(statusText);
        statusRow->addStretch(1);
        parts->addWidget(status);
        auto *grid = new QWidget(content);
        auto *cells = new QGridLayout(grid);
        cells->setContentsMargins(0, 0, 0, 0);
        cells->setHorizontalSpacing(12);
        cells->setVerticalSpacing(4);
        const QList<std::pair<QString, QString>> rows{{QStringLiteral("Success rate"), branch.successRate},
                                                      {QStringLiteral("Breakages"), branch.breakages},
                                                      {QStringLiteral("Back to green"), branch.backToGreen}};
        for (int i = 0; i < rows.size(); ++i) {
            cells->addWidget(styled(rows[i].first, TextStyle::Callout, ThemeColor::TextSecondary, grid), i, 0);
            cells->addWidget(digits(styled(rows[i].second, TextStyle::Callout, ThemeColor::TextPrimary, grid)), i, 1);
        }
        cells->setColumnStretch(2, 1);
        parts->addWidget(grid);
        parts->addWidget(new OutcomeStrip(branch.strip, 5, content));
        m_sections.append(new ActionsSection(QStringLiteral("Default branch"), content, page));
        m_column->addWidget(m_sections.last());
    }

    m_jobsHost = new QWidget(page);
    stack(m_jobsHost, 0);
    m_sections.append(new ActionsSection(QStringLiteral("Jobs"), m_jobsHost, page));
    m_column->addWidget(m_sections.last());
    showJobs();

    m_recent = new RunList(m_workflow.runs.mid(0, 40), m_environment, page);
    m_sections.append(new ActionsSection(QStringLiteral("Recent runs"), m_recent, page));
    m_column->addWidget(m_sections.last());
    m_column->addStretch(1);
}

void WorkflowPage::showJobs()
{
    auto *host = static_cast<QVBoxLayout *>(m_jobsHost->layout());
    clear(host);
    m_jobsTable = nullptr;
    m_jobTiles = nullptr;
    host->addWidget(jobsSection(m_jobsHost));
}

QWidget *WorkflowPage::jobsSection(QWidget *parent)
{
    m_jobs = new QWidget(parent);
    auto *parts = stack(m_jobs, 14);
    const qint64 limit = actionsJobRunLimit.get(m_preferences);
    const QList<WorkflowRun> runs = workflowpage::jobRuns(m_workflow, limit);
    const QHash<qint64, QList<WorkflowJob>> &jobs = jobsOf(m_store, m_environment.org);
    const QList<JobStats> stats = jobStats(runs, jobs, m_windowStart, m_environment.now());
    const std::optional<ActionsStore::JobProgress> progress = m_store.jobProgress(m_workflow.id);
    const std::optional<QString> notice = m_store.jobNotice(m_workflow.id);
    if (progress)
        parts->addWidget(new JobProgressRow(*progress, m_jobs));
    if (notice) {
        auto *banner = new Banner(*notice, QStringLiteral("gauge.with.dots.needle.33percent"), chart::paletteColor(1), {}, m_jobs);
        banner->setObjectName(QStringLiteral("jobsNotice"));
        parts->addWidget(banner);
    }
    if (!stats.isEmpty()) {
        m_jobTiles = new TileGrid(m_jobs);
        m_jobTiles->setMinimumColumnWidth(detailTileWidth);
        m_jobTiles->setTiles(workflowpage::jobTiles(stats, workflowpage::fetchedCount(runs, jobs), m_workflow.runs.size()));
        parts->addWidget(m_jobTiles);
        auto *distribution = new ChartBlock(QStringLiteral("Job run time distribution"), 200, m_jobs);
        distribution->chart()->setChart(
            actionspagecharts::distributionChart(actionspagecharts::distribution(workflowpage::jobDistribution(runs, jobs))));
        distribution->setCaption({QStringLiteral("Up to a minute, 5, 10, 20 and 60 minutes, and longer."), true});
        parts->addWidget(distribution);
        auto *caption = styled(workflowpage::jobsCaption(limit), TextStyle::Caption, ThemeColor::TextSecondary, m_jobs);
        caption->setObjectName(QStringLiteral("jobsText"));
        parts->addWidget(caption);
        m_jobsTable = new StatsTable(m_jobs);
        m_jobsTable->setContent(jobsTableContent(stats));
        m_jobsTable->setSort(m_jobsSort);
        connect(m_jobsTable, &StatsTable::sortChanged, this, [this](const StatsSort &sort) {
            m_jobsSort = sort;
            m_jobsTable->setSort(sort);
        });
        const QString workflowID = m_workflow.id;
        connect(m_jobsTable, &StatsTable::rowClicked, this, [this, workflowID](const QString &name) {
            m_environment.open(WorkflowJobSelection{workflowID, name});
        });
        m_jobsTable->setContextMenu([this, workflowID](QMenu &menu, const QString &name) {
            m_environment.addOpenElsewhere(menu, WorkflowJobSelection{workflowID, name});
        });
        parts->addWidget(m_jobsTable);
    } else if (!progress) {
        auto *none = styled(QStringLiteral("No jobs fetched."), TextStyle::Callout, ThemeColor::TextSecondary, m_jobs);
        none->setObjectName(QStringLiteral("jobsText"));
        parts->addWidget(none);
    }
    return m_jobs;
}

QStringList WorkflowPage::jobsTexts() const
{
    QStringList texts;
    if (!m_jobs)
        return texts;
    for (const QLabel *label : m_jobs->findChildren<QLabel *>(QStringLiteral("jobsText")))
        texts.append(label->text());
    for (const Banner *banner : m_jobs->findChildren<Banner *>(QStringLiteral("jobsNotice")))
        texts.append(banner->message());
    return texts;
}

QStringList WorkflowPage::sectionTitles() const
{
    QStringList titles;
    for (const ActionsSection *section : m_sections)
        titles.append(section->title());
    return titles;
}

ActionsRepositoryPage::ActionsRepositoryPage(Preferences &preferences, ActionsPageEnvironment environment, QString repo,
                                             std::shared_ptr<const ActionsMetrics> metrics, QWidget *parent)
    : QScrollArea(parent)
    , m_preferences(preferences)
    , m_environment(std::move(environment))
    , m_metrics(std::move(metrics))
    , m_repo(m_metrics->repo(repo))
{
    setObjectName(QStringLiteral("detailPage"));
    const std::optional<Granularity> stored
        = granularity::fromRawValue(m_preferences.get<QString>(actionsGranularityKey(), QStringLiteral("Week")));
    m_granularity = stored == Granularity::Day ? Granularity::Day : Granularity::Week;
    QVBoxLayout *column = actionsparts::pageColumn(this);
    QWidget *page = widget();
    const RepoStats &stats = *m_repo;

    auto *header = new QWidget(page);
    auto *lines = stack(header, 6);
    lines->addWidget(styled(stats.repoName(), TextStyle::Title2, ThemeColor::TextPrimary, header, true));
    auto *facts = new QWidget(header);
    auto *factsRow = row(facts, 10);
    factsRow->addWidget(styled(stats.repo, TextStyle::Callout, ThemeColor::TextSecondary, facts));
    if (const std::optional<QUrl> url = actionslinks::repositoryActions(stats.repo, m_environment.webHost)) {
        auto *link = new kit::LinkButton(QStringLiteral("Open on GitHub"), facts);
        connect(link, &QPushButton::clicked, this, [this, url = *url] { m_environment.openWeb(url); });
        factsRow->addWidget(link);
    }
    factsRow->addStretch(1);
    lines->addWidget(facts);
    column->addWidget(header);

    m_tiles = new TileGrid(page);
    m_tiles->setMinimumColumnWidth(detailTileWidth);
    m_tiles->setTiles(repositorypage::summaryTiles(stats, m_metrics->hasPrevious));
    column->addWidget(m_tiles);

    auto *granularityRow = new QWidget(page);
    auto *choices = row(granularityRow, 0);
    choices->addStretch(1);
    m_granularityPicker = actionsparts::granularityPicker(granularityRow, choices, m_granularity,
                                                         [this](Granularity chosen) { setGranularity(chosen); });
    column->addWidget(granularityRow);

    auto *charts = new QWidget(page);
    m_charts = new QBoxLayout(QBoxLayout::TopToBottom, charts);
    m_charts->setContentsMargins(0, 0, 0, 0);
    m_charts->setSpacing(24);
    auto *runTime = new StackedRunTimeChart(QStringLiteral("Run time by workflow"), 200, charts);
    m_runTime = runTime;
    auto *distribution = new ChartBlock(QStringLiteral("Run time distribution"), 200, charts);
    m_distribution = distribution->chart();
    m_distribution->setChart(
        actionspagecharts::distributionChart(actionspagecharts::distribution(repositorypage::distribution(stats))));
    distribution->setCaption({QStringLiteral("Up to a minute, 5, 10, 20 and 60 minutes, and longer."), true});
    m_charts->addWidget(runTime, 1, Qt::AlignTop);
    m_charts->addWidget(distribution, 1, Qt::AlignTop);
    column->addWidget(charts);
    drawRunTime();

    m_workflows = new StatsTable(page);
    m_workflows->setContent(workflowsTableContent(stats.workflows, m_metrics->hasPrevious));
    connect(m_workflows, &StatsTable::sortChanged, m_workflows, [table = m_workflows](const StatsSort &sort) { table->setSort(sort); });
    connect(m_workflows, &StatsTable::rowClicked, this, [this](const QString &id) { m_environment.open(WorkflowSelection{id}); });
    m_workflows->setContextMenu([this](QMenu &menu, const QString &id) {
        m_environment.addOpenElsewhere(menu, WorkflowSelection{id});
        for (const WorkflowStats &workflow : m_repo->workflows)
            if (workflow.id == id)
                m_environment.addRowItems(menu, workflow.actionsURL(m_environment.webHost), workflow.repo);
    });
    column->addWidget(new ActionsSection(QStringLiteral("Workflows"), m_workflows, page));
    column->addStretch(1);
}

void ActionsRepositoryPage::setGranularity(Granularity granularity)
{
    if (granularity == m_granularity)
        return;
    m_granularity = granularity;
    actionsparts::keepGranularity(m_preferences, m_granularityPicker, granularity);
    drawRunTime();
}

void ActionsRepositoryPage::drawRunTime()
{
    m_runTime->setData(m_metrics->repoStackedRunTime(m_repo->repo, m_granularity), m_granularity, m_metrics->windowStart,
                       m_metrics->now);
}

ChartView *ActionsRepositoryPage::runTimeChart() const
{
    return m_runTime->chart();
}

bool ActionsRepositoryPage::chartsSideBySide() const
{
    return m_charts->direction() == QBoxLayout::LeftToRight;
}

void ActionsRepositoryPage::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // Side by side when both charts get their 420 points and the gap between them.
    const int room = viewport()->width() - 40;
    m_charts->setDirection(room >= 2 * 420 + 24 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

RunPage::RunPage(ActionsStore &store, ActionsPageEnvironment environment, WorkflowRun run, QWidget *parent)
    : ActionsLoadingPage(parent)
    , m_store(store)
    , m_environment(std::move(environment))
    , m_run(std::move(run))
{
    setObjectName(QStringLiteral("detailPage"));
    m_column = actionsparts::pageColumn(this);
    m_body = new QWidget(widget());
    stack(m_body, 26);
    m_column->addWidget(m_body);
    m_column->addStretch(1);
    build();

    connect(&m_store, &ActionsStore::historyChanged, this, [this](const QString &org) {
        if (org != m_environment.org)
            return;
        // A sync may bring the run's newer attempt or status: the page shows it and loads its jobs.
        if (const ActionsHistory *history = m_store.history(org); history && history->runs.contains(m_run.id))
            m_run = history->runs.value(m_run.id);
        build();
        if (isVisible())
            restartLoad();
    });
    connect(&m_store, &ActionsStore::jobsStateChanged, this, [this](const QString &key) {
        if (key == ActionsStore::runJobsKey(m_run.id))
            build();
    });
}

QString RunPage::currentLoadKey() const
{
    return runpage::loadKey(m_run);
}

QCoro::Task<> RunPage::startLoad(CancellationToken token)
{
    return m_store.loadRunJobs(m_environment.org, m_run, std::move(token));
}

void RunPage::setSelectedJob(std::optional<qint64> job)
{
    if (job == m_selectedJob)
        return;
    m_selectedJob = job;
    build();
}

void RunPage::build()
{
    auto *layout = static_cast<QVBoxLayout *>(m_body->layout());
    clear(layout);
    m_sections.clear();
    m_timeline = nullptr;
    m_steps = nullptr;
    m_jobsText.clear();
    m_openOnGitHub = nullptr;
    auto *header = new QWidget(m_body);
    auto *lines = stack(header, 8);
    auto *title = new QWidget(header);
    auto *titleRow = row(title, 8);
    const RunOutcome outcome = m_run.outcome();
    titleRow->addWidget(actionsparts::outcomeSymbol(outcome, 18, title));
    titleRow->addWidget(styled(runpage::title(m_run), TextStyle::Title2, ThemeColor::TextPrimary, title, true));
    titleRow->addWidget(new Pill(runoutcome::text(outcome), outcomemarks::color(outcome), title));
    titleRow->addStretch(1);
    lines->addWidget(title);
    auto *facts = new QWidget(header);
    auto *grid = new QGridLayout(facts);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(4);
    const QList<runpage::Fact> shownFacts = runpage::facts(m_run);
    for (int i = 0; i < shownFacts.size(); ++i) {
        grid->addWidget(styled(shownFacts[i].label, TextStyle::Callout, ThemeColor::TextSecondary, facts), i, 0);
        auto *value = styled(shownFacts[i].value, TextStyle::Callout, ThemeColor::TextPrimary, facts);
        if (shownFacts[i].label == QLatin1String("Branch"))
            value->selectable();
        if (shownFacts[i].label == QLatin1String("Duration") || shownFacts[i].label == QLatin1String("Attempt"))
            digits(value);
        grid->addWidget(value, i, 1);
    }
    grid->setColumnStretch(2, 1);
    lines->addWidget(facts);
    auto *links = new QWidget(header);
    auto *linksRow = row(links, 14);
    if (actionslinks::onWebHost(m_run.url, m_environment.webHost)) {
        auto *open = new kit::LinkButton(QStringLiteral("Open on GitHub"), links);
        open->setFont(theme::font(TextStyle::Callout));
        connect(open, &QPushButton::clicked, this, [this] { m_environment.openWeb(m_run.url); });
        linksRow->addWidget(open);
        m_openOnGitHub = open;
    }
    auto *workflow = new kit::LinkButton(QStringLiteral("Workflow"), links);
    workflow->setFont(theme::font(TextStyle::Callout));
    connect(workflow, &QPushButton::clicked, this, [this] { m_environment.open(WorkflowSelection{m_run.workflowKey()}); });
    linksRow->addWidget(workflow);
    m_workflowLink = workflow;
    linksRow->addStretch(1);
    lines->addWidget(links);
    layout->addWidget(header);

    const ActionsHistory *history = m_store.history(m_environment.org);
    const QList<WorkflowJob> current = runpage::currentJobs(history, m_run);

    QWidget *jobs = nullptr;
    if (!current.isEmpty()) {
        m_timeline = new JobTimeline(current, m_selectedJob, m_environment.now(), m_body);
        connect(m_timeline, &JobTimeline::selectionChanged, this, [this](std::optional<qint64> job) {
            // Later: the click that chose it comes from inside the timeline being replaced.
            QMetaObject::invokeMethod(this, [this, job] { setSelectedJob(job); }, Qt::QueuedConnection);
        });
        jobs = m_timeline;
    } else if (m_store.isLoadingJobs(ActionsStore::runJobsKey(m_run.id))) {
        jobs = new QWidget(m_body);
        auto *items = row(jobs, 8);
        items->addWidget(new Spinner(16, jobs));
        m_jobsText = QStringLiteral("Fetching jobs.");
        items->addWidget(styled(m_jobsText, TextStyle::Callout, ThemeColor::TextSecondary, jobs));
        items->addStretch(1);
    } else {
        m_jobsText = QStringLiteral("No jobs.");
        jobs = styled(m_jobsText, TextStyle::Callout, ThemeColor::TextSecondary, m_body);
    }
    m_sections.append(new ActionsSection(QStringLiteral("Jobs"), jobs, m_body));
    layout->addWidget(m_sections.last());

    for (const WorkflowJob &job : current) {
        if (!m_selectedJob || job.id != *m_selectedJob)
            continue;
        m_steps = new StepList(job, m_environment, m_body);
        m_sections.append(new ActionsSection(QStringLiteral("Steps in ") + outside::name(job.name), m_steps, m_body));
        layout->addWidget(m_sections.last());
        break;
    }

    const QList<runpage::EarlierAttempt> earlier = runpage::earlierAttempts(history, m_run);
    if (!earlier.isEmpty()) {
        auto *list = new QWidget(m_body);
        auto *rows = stack(list, 6);
        for (const runpage::EarlierAttempt &attempt : earlier) {
            auto *line = new QWidget(list);
            auto *items = row(line, 8);
            auto *name = styled(QStringLiteral("Attempt ") + QString::number(attempt.attempt), TextStyle::Callout,
                                ThemeColor::TextPrimary, line);
            QFont font = name->font();
            font.setWeight(QFont::Medium);
            name->setFont(font);
            items->addWidget(name);
            // A long list of failed jobs ends with "…" on its second line, the whole list on hover.
            auto *detail = new ClampedText(attempt.detail, 2, line);
            detail->setObjectName(QStringLiteral("attemptDetail"));
            detail->setFont(theme::font(TextStyle::Callout));
            kit::setTextColor(detail, ThemeColor::TextSecondary);
            items->addWidget(detail, 1);
            rows->addWidget(line);
        }
        m_sections.append(new ActionsSection(QStringLiteral("Earlier attempts"), list, m_body));
        layout->addWidget(m_sections.last());
    }
}

QStringList RunPage::sectionTitles() const
{
    QStringList titles;
    for (const ActionsSection *section : m_sections)
        titles.append(section->title());
    return titles;
}

QString RunPage::jobsText() const
{
    return m_jobsText;
}

QList<runpage::EarlierAttempt> RunPage::earlierAttempts() const
{
    return runpage::earlierAttempts(m_store.history(m_environment.org), m_run);
}

JobPage::JobPage(ActionsStore &store, ActionsPageEnvironment environment, WorkflowStats workflow, QString name,
                 QWidget *parent)
    : QScrollArea(parent)
    , m_store(store)
    , m_environment(std::move(environment))
    , m_workflow(std::move(workflow))
    , m_name(std::move(name))
{
    setObjectName(QStringLiteral("detailPage"));
    QVBoxLayout *column = actionsparts::pageColumn(this);
    QWidget *page = widget();
    auto *header = new QWidget(page);
    auto *lines = stack(header, 6);
    lines->addWidget(styled(outside::name(m_name, outside::wholeName), TextStyle::Title2, ThemeColor::TextPrimary, header, true));
    auto *facts = new QWidget(header);
    auto *factsRow = row(facts, 6);
    auto *back = new kit::LinkButton(outside::name(m_workflow.name), facts);
    back->setObjectName(QStringLiteral("workflowLink"));
    back->setFont(theme::font(TextStyle::Callout));
    connect(back, &QPushButton::clicked, this, [this] { m_environment.open(WorkflowSelection{m_workflow.id}); });
    factsRow->addWidget(back);
    factsRow->addWidget(styled(QStringLiteral("\u00b7 ") + m_workflow.repo, TextStyle::Callout, ThemeColor::TextSecondary, facts));
    factsRow->addStretch(1);
    lines->addWidget(facts);
    column->addWidget(header);
    m_body = new QWidget(page);
    stack(m_body, 26);
    column->addWidget(m_body);
    column->addStretch(1);
    build();
    connect(&m_store, &ActionsStore::historyChanged, this, [this](const QString &org) {
        if (org == m_environment.org)
            build();
    });
}

void JobPage::build()
{
    auto *layout = static_cast<QVBoxLayout *>(m_body->layout());
    clear(layout);
    m_tiles = nullptr;
    m_runs.clear();
    const QHash<qint64, QList<WorkflowJob>> &jobs = jobsOf(m_store, m_environment.org);
    const QList<jobpage::Instance> instances = jobpage::instances(m_workflow.runs, jobs, m_name);
    if (const std::optional<JobStats> stats = jobpage::stats(m_workflow.runs, jobs, m_name, m_environment.now())) {
        m_tiles = new TileGrid(m_body);
        m_tiles->setMinimumColumnWidth(detailTileWidth);
        m_tiles->setTiles(jobpage::tiles(*stats));
        layout->addWidget(m_tiles);
    }

    m_steps = jobpage::stepSummaries(instances);
    const double longest = jobpage::longest(m_steps);
    auto *table = new QWidget(m_body);
    auto *grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(5);
    grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const QStringList headings{QStringLiteral("Step"), QStringLiteral("Median"), QStringLiteral("p90"), QString(),
                               QStringLiteral("Failed")};
    for (int i = 0; i < headings.size(); ++i)
        grid->addWidget(styled(headings[i], TextStyle::Caption, ThemeColor::TextSecondary, table, true), 0, i);
    int line = 1;
    for (const jobpage::StepSummary &step : std::as_const(m_steps)) {
        grid->addWidget(styled(outside::name(step.name), TextStyle::Callout, ThemeColor::TextPrimary, table), line, 0);
        // Figures stand in columns: digits of one width.
        grid->addWidget(digits(styled(durationOrDash(step.duration.median), TextStyle::Callout, ThemeColor::TextPrimary, table)),
                        line, 1);
        grid->addWidget(digits(styled(durationOrDash(step.duration.p90), TextStyle::Callout, ThemeColor::TextSecondary, table)),
                        line, 2);
        auto *slot = new QWidget(table);
        slot->setFixedSize(200, 8);
        auto *bar = new QWidget(slot);
        bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(actionscolors::runningBlue().name()));
        bar->setGeometry(0, 1, int(std::lround(steplist::barWidth(step.duration.median, longest))), 6);
        grid->addWidget(slot, line, 3);
        grid->addWidget(digits(styled(QString::number(step.failed), TextStyle::Callout,
                                      step.failed > 0 ? ThemeColor::TextPrimary : ThemeColor::TextTertiary, table)),
                        line, 4);
        ++line;
    }
    grid->setColumnStretch(5, 1);
    layout->addWidget(new ActionsSection(QStringLiteral("Slowest steps"), table, m_body));

    auto *list = new QWidget(m_body);
    auto *rows = stack(list, 2);
    for (const jobpage::Instance &instance : instances) {
        auto *entry = new OpeningRow(m_environment, WorkflowRunSelection{instance.run.id}, list);
        auto *items = row(entry, 8);
        items->setContentsMargins(0, 3, 0, 3);
        auto *symbol = actionsparts::outcomeSymbol(instance.job.outcome(), 14, entry);
        symbol->setFixedWidth(16);
        items->addWidget(symbol);
        items->addWidget(digits(styled(u'#' + QString::number(instance.run.runNumber), TextStyle::Callout,
                                       ThemeColor::TextPrimary, entry)));
        if (instance.job.name != m_name)
            items->addWidget(styled(outside::name(instance.job.name), TextStyle::Callout, ThemeColor::TextSecondary, entry));
        items->addWidget(styled(outside::name(instance.run.branch.value_or(QString())), TextStyle::Callout, ThemeColor::TextSecondary, entry));
        items->addStretch(1);
        items->addSpacing(8);
        items->addWidget(digits(styled(QStringLiteral("waited ") + durationOrDash(instance.job.queueTime()),
                                       TextStyle::Callout, ThemeColor::TextSecondary, entry)));
        auto *duration = digits(styled(durationOrDash(instance.job.duration()), TextStyle::Callout, ThemeColor::TextPrimary, entry));
        duration->setMinimumWidth(44);
        duration->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        items->addWidget(duration);
        auto *age = new RelativeDate(instance.run.createdAt, entry);
        kit::setTextStyle(age, TextStyle::Callout, ThemeColor::TextSecondary);
        kit::useMonospacedDigits(age);
        age->setMinimumWidth(90);
        age->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        items->addWidget(age);
        rows->addWidget(entry);
        m_runs.append(entry);
    }
    layout->addWidget(new ActionsSection(QStringLiteral("Runs"), list, m_body));
}

namespace actionsdetail {

QWidget *notInWindow(const QString &description, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("placeholder"));
    const QString title = QStringLiteral("Not in this window");
    box->setProperty("selectionTitle", title);
    auto *column = new QVBoxLayout(box);
    column->addStretch(1);
    auto *icon = new QLabel(box);
    icon->setPixmap(Symbols::icon(QStringLiteral("clock.arrow.circlepath")).pixmap(40, 40));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto *heading = kit::label(title, TextStyle::Title2, ThemeColor::TextPrimary, box)->wrapping();
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    auto *body = kit::label(description, TextStyle::Body, ThemeColor::TextSecondary, box)->wrapping();
    body->setObjectName(QStringLiteral("placeholderDescription"));
    body->setAlignment(Qt::AlignCenter);
    column->addWidget(body);
    column->addStretch(1);
    return box;
}

} // namespace actionsdetail
