#include "actions/views/ActionsPage.h"

#include "actions/ActionsCharts.h"
#include "actions/ActionsLogging.h"
#include "actions/ActionsSelections.h"
#include "actions/ActionsStore.h"
#include "actions/ActionsPages.h"
#include "actions/ActionsSummary.h"
#include "actions/views/ActionsPageParts.h"
#include "actions/views/WorkflowGroups.h"
#include "foundation/AsyncGuard.h"
#include "github/GitHubHosts.h"
#include "metrics/DurationFormat.h"
#include "org/OrgConfigStore.h"
#include "overview/OverviewTexts.h"
#include "overview/StatTileView.h"
#include "platform/OpenUrl.h"
#include "platform/Preferences.h"
#include "platform/Theme.h"
#include "shell/DetailSelection.h"
#include "stats/StatsCells.h"
#include "stats/StatsTable.h"
#include "ui/Banner.h"
#include "ui/ChartPalette.h"
#include "ui/ChartView.h"
#include "ui/ChartWeeks.h"
#include "ui/Kit.h"
#include "ui/ScrollBars.h"

#include <QButtonGroup>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

StatsCell text(const QString &value, ThemeColor color = ThemeColor::TextPrimary, bool emphasised = false)
{
    return {TextCell{value, color, emphasised}, {}};
}

StatsCell number(const QString &value, bool dimmed = false)
{
    return {NumberCell{value, dimmed}, {}};
}

QString durationText(const std::optional<double> &seconds)
{
    return seconds ? formatDuration(*seconds) : QStringLiteral("-");
}

double orMissing(const std::optional<double> &value)
{
    return value.value_or(-1);
}

QLabel *heading(const QString &title, QWidget *parent)
{
    return kit::label(title, TextStyle::Title3, ThemeColor::TextPrimary, parent);
}

//! A column's shape: a fixed width, or none with the least width of the flexible name column.
StatsColumnShape shape(const QString &id, const QString &title, const QString &help, std::optional<double> width,
                       double minWidth = 0)
{
    StatsColumnShape column;
    column.id = id;
    column.title = title;
    column.help = help;
    column.width = width;
    column.minWidth = minWidth;
    return column;
}

} // namespace

namespace actionscells {

StatsCell histogram(const DurationHistogram &histogram)
{
    QStringList counts;
    SparkCell bars{SparkCell::Kind::Histogram, {}, actionscolors::runningBlue()};
    const QStringList labels = actionspagecharts::durationBucketLabels();
    for (qsizetype i = 0; i < qsizetype(histogram.counts.size()) && i < labels.size(); ++i) {
        counts.append(labels[i] + QStringLiteral(": ") + QString::number(histogram.counts[size_t(i)]));
        bars.values.append(double(histogram.counts[size_t(i)]));
    }
    return StatsCell{bars, counts.join(u'\n')};
}

StatsCell p90Trend(const QList<std::pair<QDateTime, std::optional<double>>> &weeks, const QLocale &locale)
{
    QList<std::optional<double>> values;
    QStringList lines;
    for (const auto &[start, p90] : weeks) {
        values.append(p90);
        lines.append(chart::dayMonthText(start, locale, IsoCalendar::shared().zone) + QStringLiteral(": ")
                     + (p90 ? formatDuration(*p90, locale) : QStringLiteral("-")));
    }
    return StatsCell{SparkCell{SparkCell::Kind::Line, values, actionscolors::runningBlue()}, lines.join(u'\n')};
}

StatsCell branch(const std::optional<BranchHealth> &health, const QLocale &locale)
{
    if (!health)
        return StatsCell{NumberCell{QStringLiteral("-"), true}, QStringLiteral("No runs on the default branch outside PRs")};
    QString help = health->isRed ? QStringLiteral("Failing on the default branch") : QStringLiteral("Passing on the default branch");
    if (health->isRed && health->redSince)
        help += QStringLiteral(" since ") + locale.toString(health->redSince->toLocalTime(), QLocale::ShortFormat);
    QList<double> recoveries = health->recoveries;
    std::sort(recoveries.begin(), recoveries.end());
    if (const std::optional<double> median
        = interpolatedPercentile(std::span<const double>(recoveries.constData(), size_t(recoveries.size())), 0.5))
        help += QStringLiteral(". Back to green in a median ") + formatDuration(*median, locale) + QStringLiteral(" over ")
                + QString::number(recoveries.size()) + QStringLiteral(" breakages in the window.");
    TextCell cell{health->isRed ? QStringLiteral("Red") : QStringLiteral("OK"), ThemeColor::TextSecondary, false};
    cell.symbol = health->isRed ? std::pair(QStringLiteral("xmark.circle.fill"), actionscolors::failureRed())
                                : std::pair(QStringLiteral("checkmark.circle.fill"), actionscolors::successGreen());
    return StatsCell{cell, help};
}

StatsCell recent(const QList<WorkflowRun> &runs)
{
    // Newest first in, oldest at the left out.
    SparkCell ticks{SparkCell::Kind::Ticks, {}, actionscolors::neutralGray()};
    for (auto run = runs.crbegin(); run != runs.crend(); ++run) {
        ticks.values.append(outcomestrip::tickHeight(run->outcome()));
        ticks.colors.append(outcomemarks::color(run->outcome()));
    }
    return StatsCell{ticks, outcomestrip::summary(runs)};
}

} // namespace actionscells

StatsTableContent workflowsTableContent(const QList<WorkflowStats> &workflows, bool hasPrevious,
                                        std::optional<BarScale> sharedScale, const QLocale &locale)
{
    QList<double> medians;
    for (const WorkflowStats &w : workflows)
        if (w.duration.median)
            medians.append(*w.duration.median);
    const BarScale scale = sharedScale.value_or(BarScale::of(medians));
    const auto failureRate = [](const WorkflowStats &w) { return w.counts.failureRate(); };
    return statsTableContent<WorkflowStats>(
        workflows,
        {{shape(QStringLiteral("workflow"), QStringLiteral("Workflow"), QStringLiteral("Workflows with runs in the window"),
                std::nullopt, 220),
          [](const WorkflowStats &w) { return StatsSortKey::text(w.name.toLower()); },
          [](const WorkflowStats &w) { return StatsCell{TextCell{w.name, ThemeColor::TextPrimary, true}, w.path}; }},
         {shape(QStringLiteral("branch"), QStringLiteral("Main"), QStringLiteral("The latest run on the default branch, outside PRs"), 60),
          [](const WorkflowStats &w) { return StatsSortKey::number(w.defaultBranch ? (w.defaultBranch->isRed ? 2 : 1) : 0); },
          [locale](const WorkflowStats &w) { return actionscells::branch(w.defaultBranch, locale); }},
         {shape(QStringLiteral("runs"), QStringLiteral("Runs"), QStringLiteral("Runs created in the window"), 60),
          [](const WorkflowStats &w) { return StatsSortKey::number(double(w.runs.size())); },
          [](const WorkflowStats &w) { return number(QString::number(w.runs.size())); }},
         {shape(QStringLiteral("failed"), QStringLiteral("Failed"), QStringLiteral("Share of runs that failed, of those that passed or failed"), 64),
          [failureRate](const WorkflowStats &w) { return StatsSortKey::number(orMissing(failureRate(w))); },
          [failureRate, locale](const WorkflowStats &w) {
              const std::optional<double> rate = failureRate(w);
              return StatsCell{NumberCell{overviewtext::percentText(rate, locale), !rate || *rate == 0},
                               QString::number(w.counts.failed) + QStringLiteral(" failed, ") + QString::number(w.counts.succeeded)
                                   + QStringLiteral(" succeeded, ") + QString::number(w.counts.cancelled)
                                   + QStringLiteral(" cancelled")};
          }},
         {shape(QStringLiteral("median"), QStringLiteral("Median"), QStringLiteral("Median run duration"), 170),
          [](const WorkflowStats &w) { return StatsSortKey::number(orMissing(w.duration.median)); },
          [scale](const WorkflowStats &w) { return StatsCell{BarCell{w.duration.median, scale}, {}}; }},
         {shape(QStringLiteral("p90"), QStringLiteral("p90"), QStringLiteral("90th percentile run duration: the slow runs people wait on"), 60),
          [](const WorkflowStats &w) { return StatsSortKey::number(orMissing(w.duration.p90)); },
          [](const WorkflowStats &w) { return number(durationText(w.duration.p90), !w.duration.p90); }},
         {shape(QStringLiteral("time"), QStringLiteral("Run time"), QStringLiteral("Wall-clock time summed over runs, and its change on the period before"), 110),
          [](const WorkflowStats &w) { return StatsSortKey::number(w.runTime); },
          [hasPrevious, locale](const WorkflowStats &w) {
              TextCell cell{formatDuration(w.runTime, locale)};
              if (hasPrevious) {
                  if (const std::optional<StatChange> change = StatChange::percent(true, w.runTime, w.previous.runTime)) {
                      cell.trailing = change->text;
                      cell.trailingColor = change->isWorse == true    ? ThemeColor::Red
                                           : change->isWorse == false ? ThemeColor::Green
                                                                      : ThemeColor::TextSecondary;
                  }
              }
              return StatsCell{cell, {}};
          }},
         {shape(QStringLiteral("distribution"), QStringLiteral("Distribution"),
                QStringLiteral("Runs by how long they took: up to 60s, 5, 10, 20, 60 minutes, and longer"), 96),
          [](const WorkflowStats &w) { return StatsSortKey::number(orMissing(w.duration.median)); },
          [](const WorkflowStats &w) { return actionscells::histogram(w.histogram); }},
         {shape(QStringLiteral("p90trend"), QStringLiteral("p90 trend"), QStringLiteral("90th percentile run duration, week by week"), 110),
          [](const WorkflowStats &w) { return StatsSortKey::number(orMissing(w.duration.p90)); },
          [locale](const WorkflowStats &w) {
              QList<std::pair<QDateTime, std::optional<double>>> weeks;
              for (const ActionsBucket &bucket : w.weeks)
                  weeks.append({bucket.start, bucket.duration.p90});
              return actionscells::p90Trend(weeks, locale);
          }},
         {shape(QStringLiteral("flaky"), QStringLiteral("Flaky"), QStringLiteral("Runs that passed only on a re-run, plus commits that both failed and passed"), 56),
          [](const WorkflowStats &w) { return StatsSortKey::number(double(w.passedOnRetry + w.mixedCommits)); },
          [](const WorkflowStats &w) {
              const qint64 flaky = w.passedOnRetry + w.mixedCommits;
              return StatsCell{NumberCell{QString::number(flaky), flaky == 0},
                               QString::number(w.passedOnRetry) + QStringLiteral(" passed on a re-run, ")
                                   + QString::number(w.mixedCommits) + QStringLiteral(" commits both failed and passed")};
          }},
         {shape(QStringLiteral("recent"), QStringLiteral("Recent"),
                QStringLiteral("The latest 20 runs, oldest first: tall red ticks failed, short green ones passed"), 130),
          [](const WorkflowStats &w) {
              const QList<WorkflowRun> latest = w.runs.mid(0, 20);
              return StatsSortKey::number(
                  double(OutcomeCounts::of(std::span<const WorkflowRun>(latest.constData(), size_t(latest.size()))).failed));
          },
          [](const WorkflowStats &w) { return actionscells::recent(w.runs.mid(0, 20)); }}},
        [](const WorkflowStats &w) { return w.id; });
}

QString actionsGranularityKey()
{
    return QStringLiteral("actionsGranularity");
}

ActionsPage::ActionsPage(ActionsStore &store, OrgConfigStore &configs, Preferences &preferences, Environment environment,
                         QWidget *parent)
    : QScrollArea(parent)
    , m_store(store)
    , m_configs(configs)
    , m_preferences(preferences)
    , m_environment(std::move(environment))
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    kit::flatScrollBars(this);
    const std::optional<Granularity> stored = granularity::fromRawValue(
        m_preferences.get<QString>(actionsGranularityKey(), QStringLiteral("Week")));
    m_granularity = stored == Granularity::Day ? Granularity::Day : Granularity::Week;

    m_column = new QWidget(this);
    m_layout = new QVBoxLayout(m_column);
    m_layout->setContentsMargins(20, 14, 20, 28);
    m_layout->setSpacing(16);

    m_updating = kit::label(QStringLiteral("Updating"), TextStyle::Callout, ThemeColor::TextSecondary, m_column);
    m_layout->addWidget(m_updating);
    m_message = kit::label({}, TextStyle::Body, ThemeColor::TextSecondary, m_column)->wrapping();
    m_layout->addWidget(m_message);
    m_tiles = new TileGrid(m_column);
    m_layout->addWidget(m_tiles);

    m_sections = new QWidget(m_column);
    auto *sections = new QVBoxLayout(m_sections);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(12);
    m_attentionHeading = heading(QStringLiteral("Needs attention"), m_sections);
    sections->addWidget(m_attentionHeading);
    m_attention = new QWidget(m_sections);
    auto *attention = new QVBoxLayout(m_attention);
    attention->setContentsMargins(0, 0, 0, 0);
    attention->setSpacing(4);
    sections->addWidget(m_attention);

    auto *trends = new QWidget(m_sections);
    auto *trendsRow = new QHBoxLayout(trends);
    trendsRow->setContentsMargins(0, 14, 0, 0);
    trendsRow->setSpacing(12);
    trendsRow->addWidget(heading(QStringLiteral("Trends"), trends));
    trendsRow->addStretch(1);
    m_granularityButtons = actionsparts::granularityButtons(trends, trendsRow, m_granularity);
    connect(m_granularityButtons, &QButtonGroup::idClicked, this, [this](int id) { setGranularity(Granularity(id)); });
    sections->addWidget(trends);
    sections->addWidget(kit::label(QStringLiteral("Run time by repository"), TextStyle::Headline, ThemeColor::TextPrimary, m_sections));
    m_runTimeChart = new ChartView(m_sections);
    m_runTimeChart->setMinimumHeight(220);
    sections->addWidget(m_runTimeChart);
    // Runs by outcome and their durations, per period, each chart with its own hovered period.
    auto *periodCharts = new QWidget(m_sections);
    auto *periodRow = new QHBoxLayout(periodCharts);
    periodRow->setContentsMargins(0, 8, 0, 0);
    periodRow->setSpacing(24);
    m_runsChart = new ChartBlock(QStringLiteral("Runs per week"), 160, periodCharts);
    m_durationChart = new ChartBlock(QStringLiteral("Run duration per week"), 140, periodCharts);
    periodRow->addWidget(m_runsChart, 1, Qt::AlignTop);
    periodRow->addWidget(m_durationChart, 1, Qt::AlignTop);
    sections->addWidget(periodCharts);
    m_runsChart->chart()->setPointerHandler([this](std::optional<double> at) {
        const std::optional<QDateTime> hovered = actionspagecharts::hoveredPeriod(m_buckets, at);
        if (hovered != m_runsHovered) {
            m_runsHovered = hovered;
            drawPeriodCharts();
        }
    });
    m_durationChart->chart()->setPointerHandler([this](std::optional<double> at) {
        const std::optional<QDateTime> hovered = actionspagecharts::hoveredPeriod(m_buckets, at);
        if (hovered != m_durationHovered) {
            m_durationHovered = hovered;
            drawPeriodCharts();
        }
    });

    m_repositoriesHeading = heading(QStringLiteral("Repositories"), m_sections);
    sections->addWidget(m_repositoriesHeading);
    m_repositories = new StatsTable(m_sections);
    sections->addWidget(m_repositories);
    m_workflowsHeading = heading(QStringLiteral("Workflows by repository"), m_sections);
    sections->addWidget(m_workflowsHeading);
    m_workflows = new WorkflowGroups(
        m_environment.navigate, m_environment.openElsewhere,
        [this](QMenu &menu, const QString &repo, const QString &key) {
            const QUrl webHost = github::webUrl(m_preferences);
            std::optional<QUrl> page;
            if (key.isEmpty()) {
                page = actionslinks::repositoryActions(repo, webHost);
            } else if (m_metrics) {
                for (const WorkflowStats &workflow : m_metrics->workflows)
                    if (workflow.id == key)
                        page = workflow.actionsURL(webHost);
            }
            if (page)
                menu.addAction(QStringLiteral("Open on GitHub"), this, [url = *page] { desktop::openUrl(url); });
            menu.addAction(QStringLiteral("Exclude ") + repo + QStringLiteral(" from Stats"), this,
                           [this, repo] { m_configs.toggleExcludedRepo(m_environment.org, repo); });
        },
        m_sections);
    sections->addWidget(m_workflows);
    sections->addWidget(heading(QStringLiteral("By trigger"), m_sections));
    m_events = new StatsTable(m_sections);
    sections->addWidget(m_events);
    m_layout->addWidget(m_sections);
    m_layout->addStretch(1);
    setWidget(m_column);

    connect(m_repositories, &StatsTable::rowClicked, this, [this](const QString &repo) {
        if (m_environment.navigate)
            m_environment.navigate(ActionsRepositorySelection{repo});
    });
    m_repositories->setContextMenu([this](QMenu &menu, const QString &repo) {
        actionsparts::addOpenElsewhere(menu, m_environment.openElsewhere, ActionsRepositorySelection{repo});
    });

    const auto ours = [this](const QString &org) {
        if (org == m_environment.org)
            rebuild();
    };
    connect(&m_store, &ActionsStore::historyChanged, this, ours);
    connect(&m_store, &ActionsStore::errorChanged, this, ours);
    connect(&m_store, &ActionsStore::syncingChanged, this, ours);
    connect(&m_configs, &OrgConfigStore::configChanged, this, ours);
    connect(&m_preferences, &Preferences::changed, this, [this](const QString &key) {
        if (key.endsWith(metricsWindowSetting.name())) {
            rebuild();
            if (isVisible() && window().code != m_syncedWindow)
                refresh(false);
        }
    });
    rebuild();
}

ActionsPage::~ActionsPage() = default;

MetricsWindow ActionsPage::window() const
{
    return chosenMetricsWindow(m_preferences, m_environment.windowId);
}

QDateTime ActionsPage::now() const
{
    return m_environment.clock ? m_environment.clock() : QDateTime::currentDateTimeUtc();
}

bool ActionsPage::isUpdating() const
{
    return m_store.isSyncing(m_environment.org);
}

QString ActionsPage::message() const
{
    return m_message->isVisibleTo(this) ? m_message->text() : QString();
}

void ActionsPage::refresh(bool force)
{
    const MetricsWindow shown = window();
    m_syncedWindow = shown.code;
    const NameSet excluded = m_configs.config(m_environment.org).excludedRepos;
    async::detach(m_store.sync(m_environment.org, actionssummary::syncDays(shown, now()), excluded, force), lcActions(),
                  QStringLiteral("syncing Actions"));
}

void ActionsPage::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    refresh(false);
}

void ActionsPage::setGranularity(Granularity granularity)
{
    if (granularity == m_granularity)
        return;
    m_granularity = granularity;
    actionsparts::keepGranularity(m_preferences, m_granularityButtons, granularity);
    showContent();
}

void ActionsPage::drawPeriodCharts()
{
    const bool daily = m_granularity == Granularity::Day;
    m_runsChart->setTitle(daily ? QStringLiteral("Runs per day") : QStringLiteral("Runs per week"));
    m_durationChart->setTitle(daily ? QStringLiteral("Run duration per day") : QStringLiteral("Run duration per week"));
    m_runsChart->chart()->setChart(actionspagecharts::runsChart(m_buckets, m_granularity, m_runsHovered));
    m_runsChart->setCaption(actionspagecharts::runsCaption(m_buckets, m_granularity, m_runsHovered));
    m_durationChart->chart()->setChart(actionspagecharts::durationChart(m_buckets, m_granularity, m_durationHovered));
    m_durationChart->setCaption(actionspagecharts::durationCaption(m_buckets, m_granularity, m_durationHovered));
}

void ActionsPage::rebuild()
{
    const ActionsHistory *history = m_store.history(m_environment.org);
    const quint64 serial = ++m_computeSerial;
    if (!history) {
        m_metrics.reset();
        showContent();
        return;
    }
    // A large history's numbers take longer than a frame: they are worked out on a worker from
    // copies (the history's tables are shared, not copied) and shown when they arrive, unless a
    // newer change has asked for others meanwhile.
    auto *watcher = new QFutureWatcher<ActionsMetrics>(this);
    connect(watcher, &QFutureWatcher<ActionsMetrics>::finished, this, [this, watcher, serial] {
        watcher->deleteLater();
        if (serial != m_computeSerial)
            return;
        m_metrics = watcher->result();
        showContent();
        Q_EMIT metricsChanged();
    });
    watcher->setFuture(QtConcurrent::run([history = *history, window = window(),
                                          filters = OrgFilters(m_configs.config(m_environment.org)), now = now()] {
        return ActionsMetrics::compute(history, window, filters, now);
    }));
    showContent();
}

void ActionsPage::showContent()
{
    const std::optional<QString> error = m_store.error(m_environment.org);
    const MetricsWindow shown = window();
    m_updating->setVisible(isUpdating());
    delete m_banner;
    m_banner = nullptr;
    if (error) {
        const QString prefix = m_metrics ? QStringLiteral("Refresh failed: ") : QStringLiteral("Couldn't load workflow runs: ");
        m_banner = new Banner(prefix + *error, QStringLiteral("exclamationmark.triangle.fill"), chart::red(),
                              [this] { refresh(true); }, m_column);
        m_layout->insertWidget(1, m_banner);
    }
    const bool hasRuns = m_metrics && !m_metrics->workflows.isEmpty();
    QString message;
    if (!m_metrics && !error)
        message = QStringLiteral("Fetching workflow runs for ") + actionssummary::windowPhrase(shown) + QStringLiteral(", repo by repo.");
    else if (m_metrics && !hasRuns)
        message = QStringLiteral("No workflow runs in ") + actionssummary::windowPhrase(shown) + u'.';
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    m_tiles->setVisible(hasRuns);
    m_sections->setVisible(hasRuns);
    m_column->setWindowOpacity(isUpdating() ? 0.5 : 1);
    if (!hasRuns)
        return;
    const ActionsMetrics &metrics = *m_metrics;
    m_tiles->setTiles(actionssummary::summaryTiles(metrics, now()));

    for (QWidget *item : std::as_const(m_attentionItems))
        if (!m_attentionRows.contains(item->parentWidget()))
            delete item;
    qDeleteAll(m_attentionRows);
    m_attentionRows.clear();
    m_attentionItems.clear();
    m_attentionHeading->setText(QStringLiteral("Needs attention  ") + QString::number(metrics.attention.size()));
    for (const ActionsAttention &item : metrics.attention) {
        // The kind's mark, the link and the strip of the workflow's last twenty runs.
        auto *row = new QWidget(m_attention);
        auto *items = new QHBoxLayout(row);
        items->setContentsMargins(8, 2, 8, 2);
        items->setSpacing(10);
        auto *mark = new kit::SymbolView(attentionmarks::symbolName(item.kind),
                                         attentionmarks::color(item.kind).value_or(theme::color(ThemeColor::TextSecondary)),
                                         14, row);
        mark->setToolTip(attentionmarks::word(item.kind));
        items->addWidget(mark);
        auto *link = new kit::LinkButton(item.workflow.name + QStringLiteral(" \u00b7 ") + item.workflow.repoName()
                                             + QStringLiteral(" \u2014 ") + item.message,
                                         row);
        link->setTint(item.kind == ActionsAttention::Kind::Red || item.kind == ActionsAttention::Kind::Failing
                          ? ThemeColor::Red
                          : ThemeColor::Link);
        const QString id = item.workflow.id;
        connect(link, &QPushButton::clicked, this, [this, id] {
            if (m_environment.navigate)
                m_environment.navigate(WorkflowSelection{id});
        });
        link->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(link, &QWidget::customContextMenuRequested, link, [this, link, id](const QPoint &at) {
            QMenu menu(link);
            actionsparts::addOpenElsewhere(menu, m_environment.openElsewhere, WorkflowSelection{id});
            if (!menu.isEmpty())
                menu.exec(link->mapToGlobal(at));
        });
        items->addWidget(link);
        items->addStretch(1);
        items->addWidget(new OutcomeStrip(item.workflow.runs.mid(0, 20), 4, row));
        m_attention->layout()->addWidget(row);
        m_attentionItems.append(link);
        m_attentionRows.append(row);
    }
    if (metrics.attention.isEmpty()) {
        auto *none = kit::label(QStringLiteral("Nothing needs attention."), TextStyle::Body, ThemeColor::TextSecondary, m_attention);
        m_attention->layout()->addWidget(none);
        m_attentionItems.append(none);
    }

    m_runTimeChart->setChart(actionscharts::runTimeChart(metrics.stackedRunTime(m_granularity), m_granularity,
                                                         metrics.windowStart, metrics.now));
    m_buckets = actionsBuckets(metrics.windowRuns, m_granularity, metrics.windowStart, metrics.now);
    drawPeriodCharts();

    m_repositoriesHeading->setText(QStringLiteral("Repositories  ") + QString::number(metrics.repos.size()));
    QList<double> repoTimes;
    for (const RepoStats &repo : metrics.repos)
        repoTimes.append(repo.current.runTime);
    const BarScale repoScale = BarScale::of(repoTimes);
    m_repositories->setContent(statsTableContent<RepoStats>(
        metrics.repos,
        {{shape(QStringLiteral("repo"), QStringLiteral("Repository"), QString(), std::nullopt, 160),
          [](const RepoStats &r) { return StatsSortKey::text(r.repoName()); },
          [](const RepoStats &r) { return text(r.repoName(), ThemeColor::TextPrimary, true); }},
         {shape(QStringLiteral("runs"), QStringLiteral("Runs"), QString(), 60),
          [](const RepoStats &r) { return StatsSortKey::number(double(r.current.runs)); },
          [](const RepoStats &r) { return number(QString::number(r.current.runs)); }},
         {shape(QStringLiteral("runTime"), QStringLiteral("Run time"), QStringLiteral("Wall clock summed over runs"), 140),
          [](const RepoStats &r) { return StatsSortKey::number(r.current.runTime); },
          [repoScale](const RepoStats &r) { return StatsCell{BarCell{r.current.runTime, repoScale}, {}}; }},
         {shape(QStringLiteral("share"), QStringLiteral("Share"), QStringLiteral("Of the org's run time"), 60),
          [](const RepoStats &r) { return StatsSortKey::number(r.share); },
          [](const RepoStats &r) {
              return number(r.share < 0.005 ? QStringLiteral("~0%") : overviewtext::percentText(r.share), r.share == 0);
          }},
         {shape(QStringLiteral("failed"), QStringLiteral("Failed"), QString(), 60),
          [](const RepoStats &r) { return StatsSortKey::number(orMissing(r.current.counts.failureRate())); },
          [](const RepoStats &r) { return number(overviewtext::percentText(r.current.counts.failureRate())); }},
         {shape(QStringLiteral("red"), QStringLiteral("Red"), QString(), 50),
          [](const RepoStats &r) { return StatsSortKey::number(double(r.redWorkflowCount())); },
          [](const RepoStats &r) { return number(QString::number(r.redWorkflowCount()), r.redWorkflowCount() == 0); }}},
        [](const RepoStats &r) { return r.repo; }));

    m_workflowsHeading->setText(QStringLiteral("Workflows by repository  ") + QString::number(metrics.workflows.size()));
    m_workflows->setContent(metrics.workflows, metrics.hasPrevious);

    m_events->setContent(statsTableContent<EventStats>(
        metrics.events,
        {{shape(QStringLiteral("event"), QStringLiteral("Trigger"), QString(), std::nullopt, 160),
          [](const EventStats &e) { return StatsSortKey::text(workflowEventLabel(e.event)); },
          [](const EventStats &e) { return text(workflowEventLabel(e.event), ThemeColor::TextPrimary, true); }},
         {shape(QStringLiteral("runs"), QStringLiteral("Runs"), QString(), 60),
          [](const EventStats &e) { return StatsSortKey::number(double(e.counts.total())); },
          [](const EventStats &e) { return number(QString::number(e.counts.total())); }},
         {shape(QStringLiteral("failed"), QStringLiteral("Failed"), QString(), 60),
          [](const EventStats &e) { return StatsSortKey::number(orMissing(e.counts.failureRate())); },
          [](const EventStats &e) { return number(overviewtext::percentText(e.counts.failureRate())); }},
         {shape(QStringLiteral("median"), QStringLiteral("Median"), QString(), 80),
          [](const EventStats &e) { return StatsSortKey::number(orMissing(e.duration.median)); },
          [](const EventStats &e) { return number(durationText(e.duration.median)); }},
         {shape(QStringLiteral("runTime"), QStringLiteral("Run time"), QString(), 80),
          [](const EventStats &e) { return StatsSortKey::number(e.runTime); },
          [](const EventStats &e) { return number(formatDuration(e.runTime)); }}},
        [](const EventStats &e) { return e.event; }));
}
