// The workflow, repository, run and job pages offscreen, driven as a user would: a workflow's
// tiles, examples, sections and jobs table (a row opens the job), the run page's timeline (a row
// per job, two of one name apart) choosing whose steps show, links that open only on the web host,
// the job page's runs, the repository page's charts and workflows, and the pages as the shell makes
// them, with the placeholder of what the window lacks.
#include "actions/ActionsCharts.h"
#include "actions/ActionsPages.h"
#include "actions/ActionsSelections.h"
#include "actions/ActionsStore.h"
#include "actions/views/ActionsDetailPages.h"
#include "actions/views/ActionsPage.h"
#include "actions/views/WorkflowGroups.h"
#include "actions/views/ActionsFeature.h"

#include "actions/ActionsLogging.h"
#include "foundation/Async.h"
#include "foundation/Files.h"
#include "foundation/FirstFrameGate.h"
#include "github/AuthStore.h"
#include "org/OrgConfigStore.h"
#include "overview/SummaryCards.h"
#include "overview/StatTileView.h"
#include "platform/Preferences.h"
#include "platform/Theme.h"
#include "ui/Kit.h"
#include "shell/DetailSelection.h"
#include "shell/PageTitleSources.h"
#include "shell/Registries.h"
#include "shell/Shell.h"
#include "stats/StatsTable.h"
#include "storage/StorageSettings.h"
#include "storage/SyncActivity.h"
#include "storage/SyncRefresh.h"
#include "storage/UserDatabase.h"
#include "support/FeatureSlices.h"
#include "support/QtPrinters.h"
#include "ui/ChartView.h"
#include "support/DigitsOfOneWidth.h"
#include "ui/ClampedText.h"

#include <gtest/gtest.h>

#include <QPropertyAnimation>

#include <QApplication>

#include <memory>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>

namespace {

// The instant the fixtures treat as the present: ages of runs are counted back from it, metrics
// are computed at it and environment() returns it as the pages' clock. A fixed time keeps the
// 30-day window and the calendar labels the same whenever the tests run. Tests that go through the
// shell meet the real clock instead and have to shift their history first.
const QDateTime now = QDateTime::fromString(QStringLiteral("2025-03-31T12:00:00Z"), Qt::ISODate).toUTC();

// A finished run of workflow 7 in acme/api. It starts the moment it is created, so there is no
// wait, and its length is updatedAt less startedAt: run(1, "failure", 1, 260) starts on 30 March
// at 12:00:00 and ends at 12:04:20. The run number equals the id. The attempt stays at its
// default, which the load key "1-1-completed" further down shows to be 1.
WorkflowRun run(qint64 id, const char *conclusion, int daysAgo, int seconds)
{
    WorkflowRun r;
    r.id = id;
    r.repo = QStringLiteral("acme/api");
    r.workflowID = 7;
    r.name = QStringLiteral("CI");
    r.path = QStringLiteral(".github/workflows/ci.yml");
    r.event = QStringLiteral("push");
    r.branch = QStringLiteral("main");
    r.headSha = QStringLiteral("abcdef0123");
    r.runNumber = id;
    r.status = QStringLiteral("completed");
    r.conclusion = QString::fromLatin1(conclusion);
    r.createdAt = now.addDays(-daysAgo);
    r.startedAt = r.createdAt;
    r.updatedAt = r.createdAt.addSecs(seconds);
    r.url = QUrl(QStringLiteral("https://github.com/acme/api/actions/runs/") + QString::number(id));
    return r;
}

// A finished job, made an hour before `now` whatever the age of its run. startOffset is the time
// it waited and seconds the time it ran: with 20 and 200 it is created at 11:00:00, starts at
// 11:00:20 and ends at 11:03:40. No url is set, and the tests that need a link to the logs add one
// themselves.
WorkflowJob job(qint64 id, qint64 runID, const QString &name, const char *conclusion, int startOffset, int seconds)
{
    WorkflowJob j;
    j.id = id;
    j.runID = runID;
    j.name = name;
    j.status = QStringLiteral("completed");
    j.conclusion = QString::fromLatin1(conclusion);
    j.createdAt = now.addSecs(-3600);
    j.startedAt = j.createdAt->addSecs(startOffset);
    j.completedAt = j.startedAt->addSecs(seconds);
    j.labels = {QStringLiteral("ubuntu-latest")};
    // The first five seconds go to Checkout and what is left to Test, so a job of 200 seconds has
    // steps of 5 and 195. A caller has to pass at least 5 seconds, or Test would end before it
    // starts. Checkout succeeds whatever the job did; Test takes the job's conclusion, which is
    // how a failed job comes to have one failed step.
    WorkflowStep checkout{QStringLiteral("Checkout"), 1, QStringLiteral("success"), j.startedAt, j.startedAt->addSecs(5)};
    WorkflowStep test{QStringLiteral("Test"), 2, QString::fromLatin1(conclusion), j.startedAt->addSecs(5), j.completedAt};
    j.steps = {checkout, test};
    return j;
}

// QTest takes whole pixels while chart layouts give rectangles in fractions, so the centre is
// rounded before it is clicked.
QPoint centre(const QRectF &rect)
{
    return rect.center().toPoint();
}

// Holds what a detail page needs: a store with a cached history for acme, the metrics worked out
// from it, and an environment whose callbacks write down what a page asked to open. A test builds
// a page over these, drives it with mouse events and then looks at m_opened or m_browsed. The
// pages' callbacks capture the fixture, so a page has to go before the fixture does, as one on the
// test's stack will.
class ActionsDetailPagesTest : public testing::Test
{
protected:
    // Builds the history in memory, writes it as the store's cache file and loads it back, so the
    // pages read what survived encoding and decoding. The metrics come from the loaded copy, not
    // from the local one. A fatal failure here makes GoogleTest skip the test's body.
    void SetUp() override
    {
        // The feature slices are added before the configuration of acme is asked for at the end of
        // this method, where OrgFilters is built from it.
        m_configs.addSlices(registerFeatureSlices);
        ActionsHistory history;
        history.orgLogin = QStringLiteral("acme");
        history.syncedAt = now;
        // The repository is covered for 100 days back, more than the 60 that a 30-day window and
        // the equal period before it take up. The second value names main as the default branch,
        // the branch that run() gives its runs, so the twelve runs count for the branch's health.
        history.repositories.insert(QStringLiteral("acme/api"),
                                    {QStringLiteral("acme/api"), QStringLiteral("main"), now.addDays(-100), now});
        // Run n is n days old, so id 1 is the newest and the first in lists that run from the
        // newest. Runs 1 and 2 failed, which leaves the default branch red at the end of the
        // window. Durations grow by 20 seconds a run, from 260 seconds for run 1 to 480 for run
        // 12, so no two are alike.
        for (qint64 id = 1; id <= 12; ++id) {
            const WorkflowRun r = run(id, id <= 2 ? "failure" : "success", int(id), 240 + int(id) * 20);
            history.runs.insert(r.id, r);
            // Two jobs named alike in each run, as a matrix without variant names would give.
            history.jobs[id] = {job(id * 10 + 1, id, QStringLiteral("lint"), "success", 10, 60),
                                job(id * 10 + 2, id, QStringLiteral("test"), r.conclusion->toLatin1().constData(), 20, 200),
                                job(id * 10 + 3, id, QStringLiteral("test"), "success", 30, 150)};
            // Says which attempt the cached jobs belong to. It matches the runs' own attempt, 1; a
            // test that raises a run's attempt to 2 turns these jobs into those of an earlier
            // attempt.
            history.jobsAttempt[id] = 1;
        }
        ASSERT_TRUE(m_folder.isValid());
        files::makeFolder(m_folder.path());
        // The path comes from the store itself, so that load() finds the file under the name it
        // looks for. Writing has to come before load(), which reads the file in this very call:
        // the history is expected on the next line without any turn of the event loop.
        files::writeAtomically(m_store.cachePath(QStringLiteral("acme")), actionscache::encode(history));
        m_store.load(QStringLiteral("acme"));
        ASSERT_NE(m_store.history(QStringLiteral("acme")), nullptr);
        // Shared and const because the repository page takes the pointer itself, while workflow()
        // hands out references into the same object.
        m_metrics = std::make_shared<const ActionsMetrics>(ActionsMetrics::compute(
            *m_store.history(QStringLiteral("acme")), MetricsWindow{30}, OrgFilters(m_configs.config(QStringLiteral("acme"))), now));
    }

    // A fresh environment for each page, which a test may change before use, for instance to name
    // another organisation or to add a menu action. Navigation and browsing end in lists, so no
    // page or browser opens during a test. webHost is the host against which links from replies
    // are compared, and the clock stands still at `now`.
    ActionsPageEnvironment environment()
    {
        ActionsPageEnvironment e;
        e.org = QStringLiteral("acme");
        e.navigate = [this](const DetailSelection &s) { m_opened.append(s); };
        e.webHost = QUrl(QStringLiteral("https://github.com"));
        e.openUrl = [this](const QUrl &url) {
            m_browsed.append(url);
            return true;
        };
        e.clock = [] { return now; };
        return e;
    }

    // Shows a page at a size that leaves room for its sections and waits until it is exposed,
    // since the clicks that follow aim at laid-out geometry. It returns void because ASSERT_TRUE
    // needs that, and a failed assertion leaves this helper, not the test that called it.
    template<typename Page>
    void show(Page &page)
    {
        page.resize(1100, 1800);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    }

    //! A shell with the feature registered as the program registers it, over this test's stores.
    struct FeatureShell
    {
        // Members are destroyed in reverse order, so the shell goes first, while the hooks and the
        // refresh it was given still exist. Keep the shell last.
        StorageHooks hooks;
        ManualRefresh refresh;
        Shell shell;
    };
    // Everything the feature looks up is provided before registerFeature() runs. Registration
    // gives the shell an ActionsStore of its own, apart from m_store, so a test that uses this
    // shell has to write its cache file into the folder of shell.get<ActionsStore>(). The heap
    // keeps the shell at one address while the pointer is passed on.
    std::unique_ptr<FeatureShell> featureShell()
    {
        auto made = std::make_unique<FeatureShell>();
        made->shell.provide(m_preferences);
        made->shell.provide(m_auth);
        made->shell.provide(m_activity);
        made->shell.provide(m_configs);
        made->shell.provide(made->hooks);
        made->shell.provide(made->refresh);
        actionsviews::registerFeature(made->shell);
        return made;
    }

    // The single workflow of the history. Its key is the repository, a number sign and the
    // workflow's id, here 7. The result is dereferenced unchecked, so it relies on SetUp() having
    // computed the metrics, and the reference holds as long as m_metrics does.
    const WorkflowStats &workflow() const { return *m_metrics->workflow(QStringLiteral("acme/api#7")); }

    // The order of these members matters, as later ones are built from earlier ones: the database
    // from the preferences, the configurations from both, and the store from the sign-in, the
    // activity, the preferences and the folder's path. Moving m_store up would hand it objects
    // that are not yet constructed.
    QTemporaryDir m_folder;
    Preferences m_preferences;
    UserDatabase m_database{m_preferences};
    OrgConfigStore m_configs{m_database, m_preferences};
    AuthStore m_auth{m_preferences};
    SyncActivity m_activity;
    ActionsStore m_store{m_auth, m_activity, m_preferences, m_folder.path()};
    std::shared_ptr<const ActionsMetrics> m_metrics;
    // What pages asked to navigate to, oldest first. Tests read last() after a click, or compare
    // sizes where a click should add one entry or none.
    QList<DetailSelection> m_opened;
    QList<QUrl> m_browsed;
};

// Walks down one page in the order of its sections, so the later clicks add to the same m_opened.
// The list is therefore compared by its last entry or by its growth, not by its whole content.
TEST_F(ActionsDetailPagesTest, AWorkflowPageShowsItsSectionsAndItsCachedJobsAndOpensAJobFromItsTable)
{
    WorkflowPage page(m_store, m_preferences, environment(), workflow(), m_metrics->windowStart, m_metrics->hasPrevious);
    show(page);
    ASSERT_EQ(page.summaryTiles()->tiles().size(), 6);
    EXPECT_EQ(page.summaryTiles()->tiles()[1]->tile().value, QStringLiteral("12"));
    EXPECT_EQ(page.sectionTitles(), (QStringList{"Every run", "Default branch", "Jobs", "Recent runs"}));
    EXPECT_EQ(page.recentRuns()->rows().size(), 12);
    ASSERT_EQ(page.exampleRows().size(), 3);

    // The jobs of every run are cached: tiles, the caption and a row per job group.
    ASSERT_NE(page.jobTiles(), nullptr);
    // Twelve runs with three jobs each give 36. The limit on job runs is still 0 here, which
    // stands for no limit: all 12 runs count.
    EXPECT_EQ(page.jobTiles()->tiles()[0]->tile().value, QStringLiteral("36"));
    EXPECT_EQ(page.jobTiles()->tiles()[0]->tile().detail, QStringLiteral("From 12 of 12 runs"));
    EXPECT_EQ(page.jobsTexts(), QStringList{workflowpage::jobsCaption(0)});
    ASSERT_NE(page.jobsTable(), nullptr);
    // The group "test" leads. It holds 24 jobs and 12 x (200 + 150) = 4200 seconds, against 12
    // jobs and 12 x 60 = 720 seconds for lint.
    EXPECT_EQ(page.jobsTable()->displayedIDs(), (QList<QString>{"test", "lint"}));
    const qsizetype lint = page.jobsTable()->displayedIDs().indexOf(QStringLiteral("lint"));
    // The click goes to the viewport, because that is the widget of a scroll area which receives
    // the mouse, and rowRect() is used in its coordinates. The row is found through its ID, so a
    // change of the sort order would not send the click to the wrong job.
    QTest::mouseClick(page.jobsTable()->viewport(), Qt::LeftButton, {}, page.jobsTable()->rowRect(lint).center());
    // Checked first because last() on an empty list is not allowed; with this a click that opens
    // nothing ends the test with a plain failure.
    ASSERT_FALSE(m_opened.isEmpty());
    ASSERT_NE(m_opened.last().as<WorkflowJobSelection>(), nullptr);
    EXPECT_EQ(*m_opened.last().as<WorkflowJobSelection>(), (WorkflowJobSelection{QStringLiteral("acme/api#7"), QStringLiteral("lint")}));

    // A recent run's line opens its run page, over its whole width.
    OpeningRow *first = page.recentRuns()->rows().first();
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(first->width() / 2, first->height() / 2));
    ASSERT_NE(m_opened.last().as<WorkflowRunSelection>(), nullptr);
    EXPECT_EQ(m_opened.last().as<WorkflowRunSelection>()->id, 1);

    // A run in the scatter opens it; far from every point nothing opens.
    ChartView *scatter = page.scatter()->chart();
    // The layout turns values of the chart into pixels, so the click lands on the dot wherever the
    // axes put it at this window size.
    const chart::ChartLayout layout = scatter->chartLayout();
    const chart::PointMark &dot = scatter->chart().points.first();
    const qsizetype before = m_opened.size();
    QTest::mouseClick(scatter, Qt::LeftButton, {}, layout.position(dot.x, dot.y).toPoint());
    ASSERT_EQ(m_opened.size(), before + 1);
    // The chart's points are expected in the order durationscatter::points() gives them, so the
    // first dot drawn and the first entry of that list have to be the same run.
    EXPECT_EQ(m_opened.last().as<WorkflowRunSelection>()->id, durationscatter::points(workflow().runs).first().id);
    // Hovering shows in three places that have to change together: the hovered run's id, the
    // caption, which then starts with the run's number, and the size of the dot, 80 in place of
    // 30.
    QTest::mouseMove(scatter, layout.position(dot.x, dot.y).toPoint());
    EXPECT_EQ(page.scatter()->hovered(), durationscatter::points(workflow().runs).first().id);
    EXPECT_TRUE(page.scatter()->caption().startsWith(u'#'));
    EXPECT_EQ(page.scatter()->block()->captionLabel()->color(), ThemeColor::TextSecondary);
    EXPECT_EQ(page.scatter()->block()->layout()->spacing(), 6) << "the chart and its read-out";
    EXPECT_EQ(scatter->chart().points.first().size, 80);
    // The leave event is sent by hand, as the simulated pointer stays inside the chart.
    // sendEvent() delivers it before it returns, so the next line can already expect the hover to
    // be gone.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(scatter, &leave);
    EXPECT_EQ(page.scatter()->hovered(), std::nullopt);
    EXPECT_EQ(page.scatter()->caption(), durationscatter::hint);
    EXPECT_EQ(scatter->chart().points.first().size, 30);
    // Far from every run (below the plot, among the axis labels) a click opens nothing.
    const qsizetype opened = m_opened.size();
    QTest::mouseClick(scatter, Qt::LeftButton, {}, QPoint(int(layout.plot().left()) + 2, scatter->height() - 2));
    EXPECT_EQ(m_opened.size(), opened);

    // Changing the job-run limit redraws the section with its own caption.
    const QString keyBefore = page.loadKey();
    // The page follows the preference by itself, within this call: nothing here tells it to redraw
    // and no events are processed. The limit is one of the three parts of the load key, with the
    // workflow's id and the window's start, so going from 0 to 5 makes a new key. The tiles have
    // to be asked for again afterwards, and they now read 5 of 12 runs.
    actionsJobRunLimit.set(5, m_preferences);
    EXPECT_EQ(page.jobsTexts(), QStringList{workflowpage::jobsCaption(5)});
    EXPECT_NE(page.loadKey(), keyBefore);
    EXPECT_EQ(page.loadKey(), workflowpage::loadKey(workflow().id, m_metrics->windowStart, 5)) << "the load started again";
    EXPECT_EQ(page.jobTiles()->tiles()[0]->tile().detail, QStringLiteral("From 5 of 12 runs"));
}

// Feeds hand-made job groups to jobsTableContent() and reads cells, sort keys and tooltips without
// making a widget. The three groups cover the ends: one with no finished success or failure and no
// durations, one with every figure set, and a copy of that without labels and retries.
TEST(JobsTableContent, ElevenColumnsWhoseCellsAndKeysFollowTheJobGroups)
{
    JobStats tiny;
    tiny.name = QStringLiteral("lint");
    // A share of 0.4% is above nothing but rounds to zero, so it reads "~0%". The next group sits
    // exactly on the border at 0.5%, where the usual percentage text takes over.
    tiny.share = 0.004;
    tiny.counts.skipped = 3;
    tiny.counts.cancelled = 2;
    tiny.weeks = {{QDateTime::fromString(QStringLiteral("2025-03-03T00:00:00Z"), Qt::ISODate), PercentileStat{}}};
    JobStats build;
    build.name = QStringLiteral("Build");
    build.share = 0.005;
    build.labels = {QStringLiteral("ubuntu-latest"), QStringLiteral("gpu")};
    build.counts.succeeded = 3;
    build.counts.failed = 1;
    build.passedOnRetry = 2;
    build.queue.median = 12;
    build.queue.p90 = 40;
    // Copied from build, so only the name, the labels and the retries differ. Its lower-case name
    // is there for the sort at the end, where a comparison by character code would put "Build"
    // before "apply".
    JobStats apply = build;
    apply.name = QStringLiteral("apply");
    apply.labels.clear();
    apply.passedOnRetry = 0;
    // A fixed locale, so that "25%" and "3 Mar" read the same on a machine with other settings.
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    const StatsTableContent content = jobsTableContent({tiny, build, apply}, english);
    QStringList ids;
    for (const StatsColumnShape &column : content.columns)
        ids.append(column.id);
    EXPECT_EQ(ids, (QStringList{"job", "time", "share", "runs", "distribution", "median", "p90trend", "p90", "queue",
                                "failed", "retry"}));
    // Cells are reached by the column's id, not by its place. An id that is not in the list would
    // give -1, so the order of the ids is checked just above before anything relies on it.
    const auto column = [&](const char *id) { return qsizetype(ids.indexOf(QString::fromLatin1(id))); };
    // std::get throws when the cell holds another kind of content, so each use also checks that
    // the column is made of numbers.
    const auto number = [&](const char *id, qsizetype row) {
        return std::get<NumberCell>(content.cell(column(id), row).content);
    };
    EXPECT_EQ(number("share", 0).text, QStringLiteral("~0%"));
    EXPECT_EQ(number("share", 1).text, QStringLiteral("0%")) << "from 0.005 on the share is percentText's, a tie to even";
    EXPECT_EQ(number("runs", 0).text, QStringLiteral("2")) << "cancelled jobs ran, skipped ones did not";
    EXPECT_EQ(number("failed", 0).text, QStringLiteral("-"));
    EXPECT_TRUE(number("failed", 0).dimmed);
    // With only skipped and cancelled jobs there is no failure rate to speak of. The cell shows a
    // dash and the key is -1, which sorts such a group below one that really has 0% failures.
    EXPECT_EQ(content.key(column("failed"), 0), StatsSortKey::number(-1));
    // One failure out of 3 + 1 jobs that succeeded or failed.
    EXPECT_EQ(number("failed", 1).text, QStringLiteral("25%"));
    EXPECT_FALSE(number("failed", 1).dimmed);
    EXPECT_EQ(number("retry", 1).text, QStringLiteral("2"));
    EXPECT_TRUE(number("retry", 2).dimmed);
    EXPECT_EQ(number("queue", 1).text, QStringLiteral("12s"));
    EXPECT_EQ(content.cell(column("queue"), 1).tooltip, QStringLiteral("p90 wait 40s"));
    EXPECT_EQ(content.cell(column("queue"), 0).tooltip, QString());
    EXPECT_TRUE(number("p90", 0).dimmed);
    EXPECT_EQ(content.cell(column("p90trend"), 0).tooltip, QStringLiteral("3 Mar: -"));
    EXPECT_EQ(std::get<BarCell>(content.cell(column("median"), 0).content).scale.full, 1) << "no medians: full at 1";
    const TextCell job = std::get<TextCell>(content.cell(column("job"), 1).content);
    EXPECT_EQ(job.text, QStringLiteral("Build"));
    EXPECT_EQ(job.trailing, QStringLiteral("ubuntu-latest, gpu")) << "the runner labels follow, in the secondary style";
    EXPECT_EQ(std::get<TextCell>(content.cell(column("job"), 2).content).trailing, QString()) << "no runner labels";
    // The distribution and the p90 trend are small charts painted in the cell, their numbers in the tooltip.
    const SparkCell histogram = std::get<SparkCell>(content.cell(column("distribution"), 0).content);
    EXPECT_EQ(histogram.kind, SparkCell::Kind::Histogram);
    // A group without durations still has its six bins, each at zero, so the small chart keeps its
    // shape and the tooltip its six lines.
    EXPECT_EQ(histogram.values, (QList<std::optional<double>>{0.0, 0.0, 0.0, 0.0, 0.0, 0.0}));
    EXPECT_EQ(histogram.color, actionscolors::runningBlue());
    EXPECT_EQ(content.cell(column("distribution"), 0).tooltip.split(u'\n'),
              (QStringList{"60s: 0", "5min: 0", "10min: 0", "20min: 0", "60min: 0", "60min+: 0"}));
    const SparkCell trend = std::get<SparkCell>(content.cell(column("p90trend"), 0).content);
    EXPECT_EQ(trend.kind, SparkCell::Kind::Line);
    EXPECT_EQ(trend.values, (QList<std::optional<double>>{std::nullopt})) << "a week without a p90 is a gap";
    // By name, letter case aside.
    EXPECT_EQ(stats::displayOrder(content, StatsSort{QStringLiteral("job"), true}), (QList<qsizetype>{2, 1, 0}));
    // Without a sort the rows stay in the order in which they were given.
    EXPECT_EQ(stats::displayOrder(content, std::nullopt), (QList<qsizetype>{0, 1, 2}));
}

// Three workflows cover the states of the default branch: quiet has none, red is failing on it and
// green is passing. The table is built twice, with and without a period before, and every
// expectation except the change in run time has to hold both times.
TEST(WorkflowsTableContent, ColumnsCellsAndTooltipsFollowEachWorkflow)
{
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    WorkflowStats quiet;
    quiet.id = QStringLiteral("acme/api#1");
    quiet.repo = QStringLiteral("acme/api");
    quiet.name = QStringLiteral("Lint");
    quiet.path = QStringLiteral(".github/workflows/lint.yml");
    // 600 seconds against 300 in the period before is a change of (600 - 300) / 300, the "+100%"
    // expected below. The other two workflows are copied from this one and carry the same times.
    quiet.runTime = 600;
    quiet.previous.runTime = 300;
    WorkflowStats red = quiet;
    red.id = QStringLiteral("acme/api#2");
    red.name = QStringLiteral("CI");
    red.counts.failed = 1;
    red.counts.succeeded = 3;
    red.counts.cancelled = 2;
    // The flaky figure adds two things up, runs that passed on a re-run and commits that both
    // failed and passed: 1 + 2 = 3. The tooltip gives them apart.
    red.passedOnRetry = 1;
    red.mixedCommits = 2;
    red.duration.median = 300;
    red.defaultBranch = BranchHealth{};
    red.defaultBranch->isRed = true;
    // Left out of order on purpose of the median: sorted they are 60, 600 and 3600 seconds, so the
    // middle one is 600, the "10m" of the tooltip, and the number of entries gives its "3
    // breakages".
    red.defaultBranch->recoveries = {600, 60, 3600};
    red.histogram.counts = {1, 2, 0, 0, 0, 0};
    // Newest first: the latest failed, the one before passed.
    WorkflowRun failedRun;
    failedRun.id = 12;
    failedRun.status = QStringLiteral("completed");
    failedRun.conclusion = QStringLiteral("failure");
    WorkflowRun passedRun = failedRun;
    passedRun.id = 11;
    passedRun.conclusion = QStringLiteral("success");
    red.runs = {failedRun, passedRun};
    WorkflowStats green = quiet;
    green.id = QStringLiteral("acme/api#3");
    // A default BranchHealth is not red, so it stands for a passing branch. An empty optional, as
    // in quiet, means that the branch had no runs to judge.
    green.defaultBranch = BranchHealth{};

    const struct
    {
        bool hasPrevious;
        const char *trailing;
    } modes[] = {{false, ""}, {true, "+100%"}};
    // The trace names the mode in a failure message, as both rounds run the same lines.
    for (const auto &mode : modes) {
        SCOPED_TRACE(mode.hasPrevious ? "with the period before" : "without it");
        const StatsTableContent content = workflowsTableContent({quiet, red, green}, mode.hasPrevious, std::nullopt, english);
        QStringList ids;
        for (const StatsColumnShape &column : content.columns)
            ids.append(column.id);
        EXPECT_EQ(ids, (QStringList{"workflow", "branch", "runs", "failed", "median", "p90", "time",
                                    "distribution", "p90trend", "flaky", "recent"}));
        const auto column = [&](const char *id) { return qsizetype(ids.indexOf(QString::fromLatin1(id))); };
        const auto cell = [&](const char *id, qsizetype row) { return content.cell(column(id), row); };
        EXPECT_EQ(cell("workflow", 0).tooltip, QStringLiteral(".github/workflows/lint.yml"));
        // The default branch: none, red with its recoveries, green.
        EXPECT_EQ(std::get<NumberCell>(cell("branch", 0).content).text, QStringLiteral("-"));
        EXPECT_EQ(cell("branch", 0).tooltip, QStringLiteral("No runs on the default branch outside PRs"));
        EXPECT_EQ(std::get<TextCell>(cell("branch", 1).content).text, QStringLiteral("Red"));
        EXPECT_EQ(cell("branch", 1).tooltip,
                  QStringLiteral("Failing on the default branch. Back to green in a median 10m over 3 breakages in the window."));
        EXPECT_EQ(std::get<TextCell>(cell("branch", 2).content).text, QStringLiteral("OK"));
        EXPECT_EQ(cell("branch", 2).tooltip, QStringLiteral("Passing on the default branch"));
        // Ascending, the branch column puts no runs first, then passing, then failing: rows 0, 2
        // and 1.
        EXPECT_EQ(stats::displayOrder(content, StatsSort{QStringLiteral("branch"), true}), (QList<qsizetype>{0, 2, 1}));
        // Failed and flaky say what they count.
        EXPECT_EQ(std::get<NumberCell>(cell("failed", 0).content).text, QStringLiteral("-"));
        EXPECT_TRUE(std::get<NumberCell>(cell("failed", 0).content).dimmed);
        EXPECT_EQ(cell("failed", 1).tooltip, QStringLiteral("1 failed, 3 succeeded, 2 cancelled"));
        EXPECT_EQ(std::get<NumberCell>(cell("flaky", 1).content).text, QStringLiteral("3"));
        EXPECT_EQ(cell("flaky", 1).tooltip, QStringLiteral("1 passed on a re-run, 2 commits both failed and passed"));
        EXPECT_TRUE(std::get<NumberCell>(cell("flaky", 0).content).dimmed);
        // The median is a bar; the spread and the weekly p90 are painted charts.
        EXPECT_EQ(std::get<BarCell>(cell("median", 1).content).value, 300);
        EXPECT_EQ(std::get<SparkCell>(cell("distribution", 1).content).values,
                  (QList<std::optional<double>>{1.0, 2.0, 0.0, 0.0, 0.0, 0.0}));
        EXPECT_EQ(std::get<SparkCell>(cell("p90trend", 1).content).kind, SparkCell::Kind::Line);
        // The latest runs as ticks, oldest at the left, failures tall and red.
        const SparkCell recent = std::get<SparkCell>(cell("recent", 1).content);
        EXPECT_EQ(recent.kind, SparkCell::Kind::Ticks);
        // red.runs holds the failed run first because it is newest, and the ticks turn that round.
        // The passing run comes first with 9, the failed one second with 16, and the colours
        // follow in the same order.
        EXPECT_EQ(recent.values, (QList<std::optional<double>>{9.0, 16.0}));
        EXPECT_EQ(recent.colors, (QList<QColor>{actionscolors::successGreen(), actionscolors::failureRed()}));
        EXPECT_EQ(cell("recent", 1).tooltip, QStringLiteral("Last 2 runs, oldest first: 1 succeeded, 1 failed, 0 cancelled"));
        EXPECT_EQ(content.key(column("recent"), 1), StatsSortKey::number(1));
        EXPECT_EQ(cell("recent", 0).tooltip, QStringLiteral("Last 0 runs, oldest first: 0 succeeded, 0 failed, 0 cancelled"));
        // Run time, with its change against the period before only when there is one.
        const TextCell time = std::get<TextCell>(cell("time", 0).content);
        EXPECT_EQ(time.text, QStringLiteral("10m"));
        EXPECT_EQ(time.trailing, QString::fromLatin1(mode.trailing));
        // The change and its help appear together or not at all. Without a period before, the
        // trailing text is empty, so a tooltip would explain something that is not there.
        if (mode.hasPrevious) {
            EXPECT_EQ(time.trailingColor, ThemeColor::Red) << "more run time is worse";
            EXPECT_EQ(time.trailingToolTip, QStringLiteral("Change on the period before"));
        } else {
            EXPECT_TRUE(time.trailingToolTip.isEmpty()) << "no change, no help for it";
        }
    }
}

//! A workflow of `repo` with `runs` runs, red on its default branch or not, its median duration.
static WorkflowStats groupedWorkflow(const char *repo, int number, int runs, bool red, double median)
{
    WorkflowStats w;
    w.repo = QString::fromLatin1(repo);
    // The same form of key as the real statistics use, for example "acme/big#4".
    w.id = w.repo + u'#' + QString::number(number);
    w.name = QStringLiteral("W") + QString::number(number);
    // Only the ids are filled in, as the groups need the runs for counting. Ids start at a hundred
    // times the workflow's number, so workflow 4 with 9 runs has 400 to 408; they stay apart
    // between workflows up to 100 runs each.
    for (int i = 0; i < runs; ++i) {
        WorkflowRun run;
        run.id = number * 100 + i;
        w.runs.append(run);
    }
    if (red) {
        w.defaultBranch = BranchHealth{};
        w.defaultBranch->isRed = true;
    }
    w.duration.median = median;
    return w;
}

// Follows one widget through sorting, folding, new content, menus and links. The steps build on
// each other: acme/api is folded and unfolded again before the menus are opened, and the links are
// counted from an empty list.
TEST(WorkflowGroupsView, RepositoriesByRunsEachFoldingAwayWithOneSortForAll)
{
    // A shorter name for the helper, so that the table of workflows stays readable. The arguments
    // are the repository, the number, the runs, whether the branch is red, and the median
    // duration.
    const auto workflow = groupedWorkflow;
    // acme/web and acme/api both run 5 times: by name; acme/big runs most.
    const QList<WorkflowStats> workflows{workflow("acme/web", 1, 5, true, 60), workflow("acme/api", 2, 2, false, 600),
                                         workflow("acme/api", 3, 3, true, 120), workflow("acme/big", 4, 9, false, 30)};
    QList<DetailSelection> opened;
    QList<std::pair<QString, QString>> asked;
    // The first callback receives what a click opens. The second argument is left empty, so rows
    // are not offered in new tabs or windows. The third is called while a menu is being filled,
    // with the repository and the workflow's key.
    WorkflowGroups groups([&opened](const DetailSelection &s) { opened.append(s); }, std::nullopt,
                          [&asked](QMenu &, const QString &repo, const QString &key) { asked.append({repo, key}); });
    groups.resize(1400, 800);
    groups.setContent(workflows, false);
    groups.show();
    // acme/big leads with 9 runs. acme/api has 2 + 3 = 5 over two workflows and acme/web has 5 in
    // one, and that tie is settled by name, although acme/web was given first.
    EXPECT_EQ(groups.repositories(), (QStringList{"acme/big", "acme/api", "acme/web"}));

    // Collects what a header says from its labels, leaving out those without text, so a case can
    // list the words in their order.
    const auto texts = [&groups](const QString &repo) {
        QStringList out;
        for (const QLabel *label : groups.header(repo)->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                out.append(label->text());
        return out;
    };
    const struct
    {
        const char *repo;
        QStringList texts;
        QList<QString> rows;
    } cases[] = {
        {"acme/big", {"big", "1 workflow \u00b7 9 runs"}, {"acme/big#4"}},
        {"acme/api", {"api", "2 workflows \u00b7 5 runs", "1 red"}, {"acme/api#2", "acme/api#3"}},
        {"acme/web", {"web", "1 workflow \u00b7 5 runs", "1 red"}, {"acme/web#1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.repo);
        const QString repo = QString::fromLatin1(c.repo);
        QStringList shown = texts(repo);
        // The words of the link are the same in every header. Dropping them leaves the name, the
        // counts and, where there is one, the red count.
        shown.removeAll(QStringLiteral("Repository page"));
        EXPECT_EQ(shown, c.texts);
        EXPECT_EQ(groups.header(repo)->toolTip(), repo);
        EXPECT_EQ(groups.table(repo)->displayedIDs(), c.rows);
    }
    // The red count stands in the red of its symbol.
    const QLabel *red = groups.header("acme/api")->findChild<QLabel *>(QStringLiteral("groupRed"));
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->palette().color(QPalette::WindowText), actionscolors::failureRed());
    // One scale for every group's bars: the 90th percentile of all the medians.
    EXPECT_EQ(std::get<BarCell>(groups.table("acme/big")->cell(0, QStringLiteral("median")).content).scale,
              std::get<BarCell>(groups.table("acme/api")->cell(0, QStringLiteral("median")).content).scale);

    // A sort in one group sorts them all and moves no group.
    StatsTable *api = groups.table("acme/api");
    // The first click on the heading sorts downwards, so the 600 seconds of acme/api#2 come before
    // the 120 of acme/api#3. The sort object is shared out to the other tables, while the order of
    // the groups still follows their runs.
    QTest::mouseClick(api->viewport(), Qt::LeftButton, {}, api->headingRect(QStringLiteral("median")).center());
    EXPECT_EQ(groups.table("acme/web")->sort(), api->sort());
    EXPECT_EQ(api->displayedIDs(), (QList<QString>{"acme/api#2", "acme/api#3"})) << "longest median first";
    EXPECT_EQ(groups.repositories(), (QStringList{"acme/big", "acme/api", "acme/web"}));

    // Folding hides the table only; the header stays.
    QTest::mouseClick(groups.header("acme/api"), Qt::LeftButton, {}, QPoint(4, groups.header("acme/api")->height() / 2));
    // The state changes at once, although the table is still on screen while the animation runs.
    // Code that asks whether a group is folded must not go by the table's visibility.
    EXPECT_TRUE(groups.isCollapsed("acme/api"));
    // It folds in a short ease-out, then is hidden.
    const auto *folding = groups.table("acme/api")->findChild<QPropertyAnimation *>(QStringLiteral("folding"));
    ASSERT_NE(folding, nullptr);
    EXPECT_EQ(folding->duration(), 150);
    EXPECT_EQ(folding->easingCurve().type(), QEasingCurve::OutCubic);
    EXPECT_EQ(folding->endValue().toInt(), 0);
    // The wait has to be long enough for the 150 milliseconds of the animation; two seconds leave
    // room for a slow machine. The table is hidden at its end, not at the click.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !groups.table("acme/api")->isVisible(); }, 2000));
    EXPECT_TRUE(groups.header("acme/api")->isVisible());
    groups.setContent(workflows, false);
    EXPECT_FALSE(groups.table("acme/api")->isVisible()) << "new numbers keep what was folded";
    groups.toggle("acme/api");
    EXPECT_TRUE(groups.table("acme/api")->isVisible()) << "it shows at once and grows";
    // The animation is a child of the table and goes away when it has finished, so its absence
    // tells that the growing is over. Only then can the height be checked below.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !groups.table("acme/api")->findChild<QPropertyAnimation *>(QStringLiteral("folding")); }, 2000));
    EXPECT_TRUE(groups.table("acme/api")->isVisible());
    // QWIDGETSIZE_MAX is Qt's value for no limit. Had the table kept the height at which the
    // animation ended, rows added later would be cut off.
    EXPECT_EQ(groups.table("acme/api")->maximumHeight(), QWIDGETSIZE_MAX) << "grown, it takes the height it needs";

    // A row's menu and a header's ask the page for its items, naming the repository (and the workflow).
    const auto openMenu = [](QWidget *target, const QPoint &at) {
        // Queued before the event is sent, because a menu that is executed runs an event loop of
        // its own and does not return until it closes. The timer fires inside that loop and closes
        // whatever popup is active.
        QTimer::singleShot(0, [] {
            if (auto *shown = qobject_cast<QMenu *>(QApplication::activePopupWidget()))
                shown->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &event);
    };
    openMenu(groups.table("acme/big")->viewport(), groups.table("acme/big")->rowRect(0).center());
    openMenu(groups.header("acme/web"), QPoint(4, 4));
    // The row names its workflow as well, while the header has none to name and passes an empty
    // key.
    EXPECT_EQ(asked, (QList<std::pair<QString, QString>>{{"acme/big", "acme/big#4"}, {"acme/web", ""}}));

    // The header's link opens the repository's page; a row opens its workflow's.
    auto *link = groups.header("acme/web")->findChild<QPushButton *>();
    ASSERT_NE(link, nullptr);
    link->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.last().as<ActionsRepositorySelection>()->name, QStringLiteral("acme/web"));
    StatsTable *web = groups.table("acme/web");
    // The second entry after the one from the header's link: a click on a row opens the workflow,
    // not the repository.
    QTest::mouseClick(web->viewport(), Qt::LeftButton, {}, web->rowRect(0).center());
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.last().as<WorkflowSelection>()->key, QStringLiteral("acme/web#1"));
}

// Checks which widgets survive new content. A table is kept as long as its repository is shown,
// and a header as long as its words stay the same, so an open page does not lose its place with
// every sync.
TEST(WorkflowGroupsView, NewNumbersKeepTheGroupsOfTheRepositoriesStillShown)
{
    const auto workflow = [](const char *repo, int number, int runs, double median) {
        return groupedWorkflow(repo, number, runs, false, median);
    };
    WorkflowGroups groups({}, std::nullopt);
    groups.resize(1200, 800);
    groups.setContent({workflow("acme/api", 1, 4, 60), workflow("acme/web", 2, 3, 90), workflow("acme/old", 3, 2, 30)}, false);
    groups.show();
    // QPointer turns null when its widget is deleted, which lets the test tell a kept widget from
    // one made anew. A plain pointer would dangle, and a new widget might even be given the old
    // address.
    const QPointer<StatsTable> apiTable = groups.table(QStringLiteral("acme/api"));
    const QPointer<QPushButton> apiHeader = groups.header(QStringLiteral("acme/api"));
    const QPointer<StatsTable> webTable = groups.table(QStringLiteral("acme/web"));
    const QPointer<QPushButton> webHeader = groups.header(QStringLiteral("acme/web"));
    const QPointer<StatsTable> oldTable = groups.table(QStringLiteral("acme/old"));
    ASSERT_TRUE(apiTable && apiHeader && webTable && webHeader && oldTable);

    // acme/api gains a workflow, acme/web's median moves, acme/old is gone.
    groups.setContent({workflow("acme/api", 1, 4, 60), workflow("acme/api", 4, 1, 45), workflow("acme/web", 2, 3, 120)}, false);
    // Widgets released with deleteLater() are deleted when their deferred-delete event is handled.
    // This handles those events now, without a full turn of the event loop, so that the null
    // checks below see the outcome.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // acme/api now counts 4 + 1 = 5 runs and acme/web still 3. The median of acme/web went from 90
    // to 120, but the header does not show medians, so its header may stay.
    EXPECT_EQ(groups.repositories(), (QStringList{"acme/api", "acme/web"}));
    EXPECT_EQ(groups.table(QStringLiteral("acme/api")), apiTable.data()) << "the same table, with the new rows";
    EXPECT_EQ(apiTable->displayedIDs(), (QList<QString>{"acme/api#1", "acme/api#4"}));
    EXPECT_EQ(groups.table(QStringLiteral("acme/web")), webTable.data());
    EXPECT_EQ(groups.header(QStringLiteral("acme/web")), webHeader.data()) << "its counts read the same";
    EXPECT_TRUE(apiHeader.isNull()) << "new counts, a new header";
    QStringList apiTexts;
    for (const QLabel *label : groups.header(QStringLiteral("acme/api"))->findChildren<QLabel *>())
        apiTexts.append(label->text());
    // The sum is shown in the new header: two workflows, 4 + 1 runs.
    EXPECT_TRUE(apiTexts.contains(QStringLiteral("2 workflows \u00b7 5 runs"))) << apiTexts.join(u'|').toStdString();
    const auto *counts = groups.header(QStringLiteral("acme/api"))->findChild<QLabel *>(QStringLiteral("groupCounts"));
    ASSERT_NE(counts, nullptr);
    EXPECT_TRUE(digitsOfOneWidth(counts->font()));
    EXPECT_TRUE(oldTable.isNull()) << "a repository no longer shown goes";
    EXPECT_EQ(groups.table(QStringLiteral("acme/old")), nullptr);
}

TEST(ActionsOpenElsewhere, ARowsMenuOpensItsPageInANewTabOrWindowWhenTheWindowOffersIt)
{
    QList<std::pair<DetailSelection, OpenPlacement>> opened;
    // Only the callback is filled in; it notes both what was to be opened and where, so the test
    // can tell a tab from a window.
    const OpenElsewhereAction action{[&opened](const DetailSelection &s, OpenPlacement p) { opened.append({s, p}); }, {}};
    QMenu menu;
    actionsparts::addOpenElsewhere(menu, action, WorkflowRunSelection{42});
    // Two entries and a separator that sets them apart from the items a page adds after them.
    ASSERT_EQ(menu.actions().size(), 3);
    EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("Open in New Tab"));
    EXPECT_EQ(menu.actions()[1]->text(), QStringLiteral("Open in New Window"));
    EXPECT_TRUE(menu.actions()[2]->isSeparator());
    menu.actions()[1]->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].first.as<WorkflowRunSelection>()->id, 42);
    EXPECT_EQ(opened[0].second, OpenPlacement::Window);

    QMenu none;
    // Without the action nothing is added, not even the separator, so a menu does not begin with a
    // line.
    actionsparts::addOpenElsewhere(none, std::nullopt, WorkflowRunSelection{42});
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(ActionsDetailPagesTest, AWorkflowWithoutCachedJobsSaysSo)
{
    ActionsHistory bare = *m_store.history(QStringLiteral("acme"));
    bare.jobs.clear();
    bare.jobsAttempt.clear();
    // The lambda is called on the spot, so the organisation's name is set before the history is
    // encoded. It has to match the name of the cache file, as the store is asked for beta next.
    files::writeAtomically(m_store.cachePath(QStringLiteral("beta")), [&] {
        bare.orgLogin = QStringLiteral("beta");
        return actionscache::encode(bare);
    }());
    m_store.load(QStringLiteral("beta"));
    ActionsPageEnvironment e = environment();
    e.org = QStringLiteral("beta");
    // The statistics are still those worked out for acme, but the page looks up jobs in the store
    // under the environment's organisation, beta, whose history has runs and no jobs. That
    // separates the runs, which the page can show, from the jobs, which it cannot. The last
    // argument says that there is no period before, so the tiles carry no change.
    WorkflowPage page(m_store, m_preferences, e, workflow(), m_metrics->windowStart, false);
    show(page);
    EXPECT_EQ(page.jobsTexts(), QStringList{QStringLiteral("No jobs fetched.")});
    EXPECT_EQ(page.jobsTable(), nullptr);
    for (const StatTileView *tile : page.summaryTiles()->tiles())
        EXPECT_FALSE(tile->tile().change);
}

TEST_F(ActionsDetailPagesTest, TheRunPageGivesEachJobItsRowAndShowsTheStepsOfTheOneClicked)
{
    // A copy of the stored run, on which the link is compared at the end.
    const WorkflowRun shown = m_store.history(QStringLiteral("acme"))->runs.value(1);
    RunPage page(m_store, environment(), shown);
    show(page);
    // The key is made of the run's id, its attempt and its status, so a newer attempt or a change
    // of status makes the page load its jobs again.
    EXPECT_EQ(page.loadKey(), QStringLiteral("1-1-completed"));
    EXPECT_EQ(page.sectionTitles(), QStringList{"Jobs"});
    ASSERT_NE(page.timeline(), nullptr);
    ChartView *chart = page.timeline()->chart();
    EXPECT_EQ(chart->height(), jobtimeline::height(3));
    EXPECT_EQ(chart->chart().rows, (QStringList{"lint", "test", "test"}));

    // The second "test" is a job of its own: its row selects it, not the first of that name.
    QTest::mouseClick(chart, Qt::LeftButton, {}, centre(chart->chartLayout().rowBand(2)));
    // Jobs are numbered run x 10 + place, so the third row of run 1 is job 13 and the second is
    // job 12. Both are called "test", which is why the selection has to go by id. The wait allows
    // for the page taking up the selection after the click has returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.selectedJob() == std::optional<qint64>(13); }, 2000));
    ASSERT_NE(page.steps(), nullptr);
    EXPECT_EQ(page.sectionTitles(), (QStringList{"Jobs", "Steps in test"}));
    ASSERT_EQ(page.steps()->rows().size(), 2);
    EXPECT_EQ(page.steps()->rows()[1].name, QStringLiteral("Test"));
    EXPECT_EQ(page.steps()->logsLink(), nullptr) << "the job has no link";

    // The timeline and its chart are asked for again after each selection, so the clicks do not
    // depend on the page keeping the same chart when its sections change.
    chart = page.timeline()->chart();
    QTest::mouseClick(chart, Qt::LeftButton, {}, centre(chart->chartLayout().rowBand(1)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.selectedJob() == std::optional<qint64>(12); }, 2000));
    chart = page.timeline()->chart();
    // A second click on the selected row takes the selection back, and the section with the steps
    // goes with it.
    QTest::mouseClick(chart, Qt::LeftButton, {}, centre(chart->chartLayout().rowBand(1)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.selectedJob() == std::nullopt; }, 2000));
    EXPECT_EQ(page.steps(), nullptr);

    // The run's own link opens; "Workflow" goes to its workflow page.
    ASSERT_NE(page.openOnGitHub(), nullptr);
    QTest::mouseClick(page.openOnGitHub(), Qt::LeftButton);
    EXPECT_EQ(m_browsed, QList<QUrl>{shown.url});
    QTest::mouseClick(page.workflowLink(), Qt::LeftButton);
    ASSERT_NE(m_opened.last().as<WorkflowSelection>(), nullptr);
    EXPECT_EQ(m_opened.last().as<WorkflowSelection>()->key, QStringLiteral("acme/api#7"));
}

TEST_F(ActionsDetailPagesTest, LinksFromRepliesOffTheWebHostAreNotOffered)
{
    // Changed on a copy, while the stored run 3 keeps its attempt 1. The cached jobs of attempt 1
    // therefore count as earlier ones for the page.
    WorkflowRun elsewhere = m_store.history(QStringLiteral("acme"))->runs.value(3);
    elsewhere.url = QUrl(QStringLiteral("https://phish.example.net/acme/api/actions/runs/3"));
    elsewhere.attempt = 2;
    RunPage page(m_store, environment(), elsewhere);
    show(page);
    // The host differs from the environment's webHost, so no button is made at all; the url is not
    // merely refused at the click.
    EXPECT_EQ(page.openOnGitHub(), nullptr);
    // Attempt 2 has no cached jobs (nothing fetches while signed out); attempt 1's are earlier.
    EXPECT_EQ(page.jobsText(), QStringLiteral("No jobs."));
    EXPECT_EQ(page.sectionTitles(), (QStringList{"Jobs", "Earlier attempts"}));
    // All three jobs of run 3 succeeded, as only runs 1 and 2 have a failed one.
    EXPECT_EQ(page.earlierAttempts(), (QList<runpage::EarlierAttempt>{{1, QStringLiteral("3 jobs, none failed")}}));
    const auto *detail = page.findChild<ClampedText *>(QStringLiteral("attemptDetail"));
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->fullText(), QStringLiteral("3 jobs, none failed"));
    EXPECT_EQ(detail->maxLines(), 2) << "a long list of failed jobs is cut on its second line";
    EXPECT_EQ(page.facts().last(), (runpage::Fact{QStringLiteral("Attempt"), QStringLiteral("2")}));
    // The figures among the facts are set in digits of one width, the links in the facts' size.
    for (const runpage::Fact &fact : page.facts()) {
        if (fact.label != QLatin1String("Duration") && fact.label != QLatin1String("Attempt"))
            continue;
        // Facts are plain labels without names of their own, so the value is found by its text.
        // Should two labels read the same, the last one found is the one examined.
        const QLabel *value = nullptr;
        for (const QLabel *label : page.findChildren<QLabel *>())
            if (label->text() == fact.value)
                value = label;
        ASSERT_NE(value, nullptr) << fact.label.toStdString();
        EXPECT_EQ(value->font().family(), kit::withMonospacedDigits(theme::font(TextStyle::Callout)).family());
        EXPECT_TRUE(digitsOfOneWidth(value->font())) << fact.label.toStdString();
    }
    EXPECT_EQ(page.workflowLink()->font().pixelSize(), theme::font(TextStyle::Callout).pixelSize());

    // The same rule applies to the link to a job's logs. One job is tried with both hosts, so
    // nothing but the url can make the difference.
    WorkflowJob linked = job(99, 3, QStringLiteral("deploy"), "success", 0, 10);
    linked.url = QUrl(QStringLiteral("https://phish.example.net/logs"));
    StepList offHost(linked, environment());
    EXPECT_EQ(offHost.logsLink(), nullptr);
    linked.url = QUrl(QStringLiteral("https://github.com/acme/api/actions/runs/3/job/99"));
    StepList onHost(linked, environment());
    ASSERT_NE(onHost.logsLink(), nullptr);
    QTest::mouseClick(onHost.logsLink(), Qt::LeftButton);
    // The whole list is compared: the run page above offered no link, so this click has to be the
    // sole entry.
    EXPECT_EQ(m_browsed, QList<QUrl>{*linked.url});
}

// A step's duration is set in digits of one width so the durations line up down the column; its
// name and the summary are not.
TEST_F(ActionsDetailPagesTest, StepDurationsAreSetInDigitsOfOneWidth)
{
    // A job of 65 seconds gives steps of 5 and 60, two durations of different length in the same
    // column.
    StepList steps(job(7, 3, QStringLiteral("build"), "success", 0, 65), environment());
    ASSERT_EQ(steps.rows().size(), 2);
    // Finds a label by its text and returns its font. When there is none it records a failure and
    // returns a default font, so the test goes on and names the text that was not found.
    const auto fontOf = [&](const QString &text) {
        for (const QLabel *label : steps.findChildren<QLabel *>())
            if (label->text() == text)
                return label->font();
        ADD_FAILURE() << "no label " << text.toStdString();
        return QFont();
    };
    const QFont figures = kit::withMonospacedDigits(theme::font(TextStyle::Callout));
    for (const QString &duration : {steps.rows()[0].duration, steps.rows()[1].duration}) {
        EXPECT_EQ(fontOf(duration).family(), figures.family());
        EXPECT_TRUE(digitsOfOneWidth(fontOf(duration)));
    }
    EXPECT_EQ(fontOf(QStringLiteral("Checkout")).family(), theme::font(TextStyle::Callout).family());
}

// The page is built once and not touched again; what changes is the store beneath it. The new load
// key shows that it noticed the history landing and took over the run's attempt and status.
TEST_F(ActionsDetailPagesTest, AnOpenRunPageFollowsItsRunsNewerAttemptAndLoadsAgain)
{
    RunPage page(m_store, environment(), m_store.history(QStringLiteral("acme"))->runs.value(3));
    show(page);
    EXPECT_EQ(page.loadKey(), QStringLiteral("3-1-completed"));
    ActionsHistory rerun = *m_store.history(QStringLiteral("acme"));
    WorkflowRun &run = rerun.runs[3];
    // A re-run under way: the attempt goes up, the status changes and the conclusion is taken
    // away, since a run in progress has none. The jobs in the copy are still those of attempt 1.
    run.attempt = 2;
    run.status = QStringLiteral("in_progress");
    run.conclusion.reset();
    // The old history is dropped and the folder made again before the changed one is written, so
    // load() has just the new file to read.
    m_store.clearCache();
    files::makeFolder(m_folder.path());
    files::writeAtomically(m_store.cachePath(QStringLiteral("acme")), actionscache::encode(rerun));
    m_store.load(QStringLiteral("acme"));
    EXPECT_EQ(page.loadKey(), QStringLiteral("3-2-in_progress"));
    EXPECT_EQ(page.facts().last(), (runpage::Fact{QStringLiteral("Attempt"), QStringLiteral("2")}));
    EXPECT_EQ(page.jobsText(), QStringLiteral("No jobs."));
    EXPECT_EQ(page.sectionTitles(), (QStringList{"Jobs", "Earlier attempts"}));
}

TEST_F(ActionsDetailPagesTest, TheJobPageListsTheRunsItRanInAndItsSlowestSteps)
{
    JobPage page(m_store, environment(), workflow(), QStringLiteral("test"));
    show(page);
    ASSERT_NE(page.tiles(), nullptr);
    // Two jobs named "test" in each of 12 runs make 24. The first of each pair takes the
    // conclusion of its run and the second succeeds, so runs 1 and 2 account for the two failures.
    EXPECT_EQ(page.tiles()->tiles()[0]->tile().value, QStringLiteral("24"));
    EXPECT_EQ(page.tiles()->tiles()[0]->tile().detail, QStringLiteral("2 failed"));
    EXPECT_EQ(page.runRows().size(), 24) << "both jobs named test in each of the 12 runs";
    ASSERT_EQ(page.steps().size(), 2);
    // Test takes 195 or 145 seconds in these jobs and Checkout 5, so Test comes first. It also
    // carries the conclusion of its job, hence two failed steps.
    EXPECT_EQ(page.steps()[0].name, QStringLiteral("Test"));
    EXPECT_EQ(page.steps()[0].failed, 2);
    OpeningRow *row = page.runRows().first();
    // Five pixels from the right edge, far from the text at the left, to show that the whole width
    // of the row opens the run.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 5, row->height() / 2));
    EXPECT_EQ(m_opened.last().as<WorkflowRunSelection>()->id, 1);

    // A name that no job has gives a page without tiles, rows or steps, where the page is still
    // built.
    JobPage nothing(m_store, environment(), workflow(), QStringLiteral("deploy"));
    EXPECT_EQ(nothing.tiles(), nullptr);
    EXPECT_TRUE(nothing.runRows().isEmpty());
    EXPECT_TRUE(nothing.steps().isEmpty());
}

// The job page's figures stand in columns, in digits of one width; its header reads in the callout
// font, the workflow's link included.
TEST_F(ActionsDetailPagesTest, TheWorkflowPagesFiguresAreInDigitsOfOneWidth)
{
    WorkflowPage page(m_store, m_preferences, environment(), workflow(), m_metrics->windowStart, m_metrics->hasPrevious);
    show(page);
    // Compares the first family of the font. value(0) gives an empty string if the list is empty,
    // where an index would not be allowed.
    const auto monospaced = [](const QWidget *widget) {
        return widget->font().families().value(0) == theme::monospacedFamily();
    };
    // A recent run's number and duration.
    ASSERT_FALSE(page.recentRuns()->rows().isEmpty());
    const QList<QLabel *> cells = page.recentRuns()->rows().first()->findChildren<QLabel *>();
    const QLabel *number = nullptr;
    const QLabel *duration = nullptr;
    for (const QLabel *label : cells) {
        if (label->text().startsWith(u'#'))
            number = label;
        // The duration has no object name, so it is known by the fixed minimum width of 44 that
        // keeps the column straight. A change of that width has to be made here too, and in the
        // other tests that look for it.
        if (label->minimumWidth() == 44)
            duration = label;
    }
    ASSERT_NE(number, nullptr);
    ASSERT_NE(duration, nullptr);
    EXPECT_TRUE(digitsOfOneWidth(number->font()));
    EXPECT_TRUE(digitsOfOneWidth(duration->font()));
    const auto branchName = std::find_if(cells.cbegin(), cells.cend(), [](const QLabel *l) { return l->text() == u"main"_qs; });
    // Compared with the end before it is dereferenced below.
    ASSERT_NE(branchName, cells.cend());
    EXPECT_FALSE(monospaced(*branchName)) << "a branch is no figure";

    // Each example run: its title, its number, its duration last, in digits of one width.
    ASSERT_EQ(page.exampleRows().size(), 3);
    for (const QWidget *example : page.exampleRows()) {
        // Only the direct children count, in the order in which they were made: the title, the
        // run's number and the duration.
        const QList<QLabel *> parts = example->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
        ASSERT_EQ(parts.size(), 3);
        EXPECT_FALSE(monospaced(parts[0])) << parts[0]->text().toStdString();
        EXPECT_TRUE(digitsOfOneWidth(parts[2]->font())) << parts[2]->text().toStdString();
    }

    // The default branch's figures, beside their labels.
    ActionsSection *branch = nullptr;
    for (ActionsSection *section : page.findChildren<ActionsSection *>())
        if (section->title() == QStringLiteral("Default branch"))
            branch = section;
    ASSERT_NE(branch, nullptr);
    const QGridLayout *grid = branch->content()->findChild<QGridLayout *>();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->rowCount(), 3);
    // Labels stand in column 0 and their figures in column 1. Only the figures need digits of one
    // width, so the labels are checked to stay in the ordinary font.
    for (int row = 0; row < 3; ++row) {
        EXPECT_FALSE(monospaced(grid->itemAtPosition(row, 0)->widget())) << row;
        EXPECT_TRUE(digitsOfOneWidth(grid->itemAtPosition(row, 1)->widget()->font())) << row;
    }
}

TEST_F(ActionsDetailPagesTest, LongNamesPathsAndBranchesAreCutRatherThanWidenTheWorkflowPage)
{
    {
        // With room to spare, the path shows whole.
        WorkflowPage roomy(m_store, m_preferences, environment(), workflow(), m_metrics->windowStart, m_metrics->hasPrevious);
        show(roomy);
        const QLabel *path = nullptr;
        // The full path is kept in the tooltip even when the text is cut, so the label can be
        // found the same way on both pages.
        for (const QLabel *label : roomy.widget()->findChildren<QLabel *>())
            if (label->toolTip() == workflow().path)
                path = label;
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(path->text(), workflow().path);
    }

    // A copy, so the long texts do not reach the shared metrics. The folder part alone has 21 x 12
    // = 252 characters and each branch 8 + 24 x 10 = 248, far more than a page 900 wide can show
    // in a line.
    WorkflowStats stats = workflow();
    const QString folder = QStringLiteral("deeply/nested/folder/").repeated(12);
    stats.name = QStringLiteral("Build, test and publish every package ").repeated(6).trimmed();
    stats.path = QStringLiteral(".github/workflows/") + folder + QStringLiteral("release.yml");
    for (WorkflowRun &each : stats.runs)
        each.branch = QStringLiteral("feature/") + QStringLiteral("a-very-long-branch-name-").repeated(10);
    WorkflowPage page(m_store, m_preferences, environment(), stats, m_metrics->windowStart, m_metrics->hasPrevious);
    page.resize(900, 1600);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // The page's content may be no wider than the viewport. One label that insisted on its full
    // text would push it out and bring up sideways scrolling.
    EXPECT_LE(page.widget()->width(), page.viewport()->width()) << "nothing scrolls sideways";

    // The path is cut in its middle, keeping the file's name, and shows whole on hover.
    const QLabel *path = nullptr;
    for (const QLabel *label : page.widget()->findChildren<QLabel *>())
        if (label->toolTip() == stats.path)
            path = label;
    ASSERT_NE(path, nullptr);
    // The cut is an ellipsis in the middle: both the beginning, ".github/", and the end,
    // "release.yml", have to be left, as the end tells one workflow from another.
    EXPECT_TRUE(path->text().contains(u'\u2026')) << path->text().toStdString();
    EXPECT_TRUE(path->text().endsWith(QStringLiteral("release.yml"))) << path->text().toStdString();
    EXPECT_TRUE(path->text().startsWith(QStringLiteral(".github/"))) << path->text().toStdString();
    EXPECT_LE(path->geometry().right(), page.viewport()->width());

    // A recent run's branch is cut at its end; the duration and age keep their places.
    OpeningRow *line = page.recentRuns()->rows().first();
    const QLabel *branch = nullptr;
    const QLabel *duration = nullptr;
    for (const QLabel *label : line->findChildren<QLabel *>()) {
        // Found by its tooltip again, as the visible text no longer matches the branch.
        if (label->toolTip() == stats.runs.first().branch)
            branch = label;
        if (label->minimumWidth() == 44)
            duration = label;
    }
    ASSERT_NE(branch, nullptr);
    ASSERT_NE(duration, nullptr);
    EXPECT_TRUE(branch->text().endsWith(u'\u2026')) << branch->text().toStdString();
    EXPECT_LE(line->geometry().right(), page.viewport()->width());
    // The duration has to begin to the right of where the branch ends; a branch that took more
    // than its share would run under it or push it away.
    EXPECT_GT(duration->geometry().left(), branch->geometry().right());
}

TEST_F(ActionsDetailPagesTest, AWorkflowPageEndsWithItsLastSectionAndItsPadding)
{
    WorkflowPage page(m_store, m_preferences, environment(), workflow(), m_metrics->windowStart, m_metrics->hasPrevious);
    // Lower than its content on purpose, so that the page scrolls. In a window taller than the
    // content, room left over at the bottom would hide a wrong end.
    page.resize(1000, 700);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QCoreApplication::processEvents();
    ASSERT_GT(page.verticalScrollBar()->maximum(), 0) << "a page taller than the window";
    const QWidget *last = page.recentRuns();
    // The lower edge of the last section, in the coordinates of the scrolled content, so the
    // scroll position does not matter.
    const int end = last->mapTo(page.widget(), QPoint(0, last->height())).y();
    EXPECT_EQ(page.widget()->height() - end, 20) << "20 points under the last section, no blank past it";
}

TEST_F(ActionsDetailPagesTest, TheJobPagesFiguresAreInDigitsOfOneWidth)
{
    JobPage page(m_store, environment(), workflow(), QStringLiteral("test"));
    show(page);
    const auto monospaced = [](const QWidget *widget) {
        return widget->font().families().value(0) == theme::monospacedFamily();
    };
    const auto *link = page.findChild<QPushButton *>(QStringLiteral("workflowLink"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->font().pointSizeF(), theme::font(TextStyle::Callout).pointSizeF());

    ASSERT_FALSE(page.runRows().isEmpty());
    const QList<QLabel *> cells = page.runRows().first()->findChildren<QLabel *>();
    // Returns the first label whose text satisfies the given test, or null, which the callers
    // check before use.
    const auto cell = [&](const auto &matches) -> const QLabel * {
        for (const QLabel *label : cells)
            if (matches(label->text()))
                return label;
        return nullptr;
    };
    const QLabel *number = cell([](const QString &t) { return t.startsWith(u'#'); });
    const QLabel *waited = cell([](const QString &t) { return t.startsWith(QStringLiteral("waited ")); });
    ASSERT_NE(number, nullptr);
    ASSERT_NE(waited, nullptr);
    EXPECT_TRUE(digitsOfOneWidth(number->font()));
    EXPECT_TRUE(digitsOfOneWidth(waited->font()));
    const QLabel *duration = nullptr;
    for (const QLabel *label : cells)
        if (label->minimumWidth() == 44)
            duration = label;
    ASSERT_NE(duration, nullptr) << "the duration, in its frame of 44 points";
    EXPECT_TRUE(digitsOfOneWidth(duration->font()));

    ActionsSection *slowest = nullptr;
    for (ActionsSection *section : page.findChildren<ActionsSection *>())
        if (section->title() == QStringLiteral("Slowest steps"))
            slowest = section;
    ASSERT_NE(slowest, nullptr);
    auto *grid = qobject_cast<QGridLayout *>(slowest->content()->layout());
    ASSERT_NE(grid, nullptr);
    ASSERT_GE(grid->rowCount(), 2);
    // Row 0 holds the headings and row 1 the first step. In these columns the heading keeps the
    // ordinary font while the value below it has digits of one width; column 0 holds the step's
    // name.
    for (int column : {1, 2, 4}) {
        const QWidget *figure = grid->itemAtPosition(1, column)->widget();
        EXPECT_TRUE(digitsOfOneWidth(figure->font())) << "column " << column;
        EXPECT_FALSE(monospaced(grid->itemAtPosition(0, column)->widget())) << "its heading is not a figure";
    }
    EXPECT_FALSE(monospaced(grid->itemAtPosition(1, 0)->widget())) << "a step's name is not a figure";
}

TEST_F(ActionsDetailPagesTest, TheRepositoryPageChartsSitSideBySideWhenTheyFitAndItsTableOpensAWorkflow)
{
    ActionsRepositoryPage page(m_preferences, environment(), QStringLiteral("acme/api"), m_metrics);
    show(page);
    ASSERT_EQ(page.summaryTiles()->tiles().size(), 5);
    // Columns of at least 160 points: the five tiles share a row from 848 points on.
    EXPECT_EQ(page.summaryTiles()->minimumColumnWidth(), 160);
    // Five columns of 160 make 800, and the four gaps between them take the other 48, 12 each. At
    // 847 the fifth column would no longer fit.
    EXPECT_EQ(page.summaryTiles()->columnsAt(848), 5);
    // One workflow is red: the newest runs on main, 1 and 2, both failed.
    EXPECT_EQ(page.summaryTiles()->tiles()[4]->tile().value, QStringLiteral("1"));
    EXPECT_EQ(page.summaryTiles()->tiles()[4]->tile().detail, QStringLiteral("Failing on the default branch"));
    EXPECT_TRUE(page.chartsSideBySide());
    // Narrowing the page takes the charts from side by side to one above the other. The change
    // comes with the new layout, so the test waits for it instead of expecting it right after
    // resize().
    page.resize(700, 1800);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page.chartsSideBySide(); }, 2000));
    EXPECT_FALSE(page.runTimeChart()->chart().bars.isEmpty());
    EXPECT_FALSE(page.distributionChart()->chart().bars.isEmpty());

    // Twelve runs on twelve days in a row touch two or three weeks, so bars by day have to
    // outnumber bars by week.
    const qsizetype weekly = page.runTimeChart()->chart().bars.size();
    page.setGranularity(Granularity::Day);
    EXPECT_GT(page.runTimeChart()->chart().bars.size(), weekly);

    EXPECT_EQ(page.workflowsTable()->displayedIDs(), QList<QString>{"acme/api#7"});
    QTest::mouseClick(page.workflowsTable()->viewport(), Qt::LeftButton, {}, page.workflowsTable()->rowRect(0).center());
    ASSERT_NE(m_opened.last().as<WorkflowSelection>(), nullptr);
    EXPECT_EQ(m_opened.last().as<WorkflowSelection>()->key, QStringLiteral("acme/api#7"));

    // The stacked chart reads out the period under the pointer.
    EXPECT_EQ(page.runTimeBlock()->caption(), QStringLiteral("Wall-clock run time, summed. Hover for values."));
    const QList<QDateTime> starts = actionscharts::periodStarts(m_metrics->repoStackedRunTime(QStringLiteral("acme/api"), Granularity::Day));
    ASSERT_FALSE(starts.isEmpty());
    // The chart's horizontal axis counts seconds since the epoch, so the start of a period is a
    // position in it. The last period is taken from the same data that the chart stacks.
    page.runTimeBlock()->hover(double(starts.last().toSecsSinceEpoch()));
    EXPECT_TRUE(page.runTimeBlock()->caption().contains(u" in all \u00b7 ")) << page.runTimeBlock()->caption().toStdString();

    // A workflow's menu opens it on GitHub and leaves its repository out of the stats, as on the CI page.
    QStringList left;
    ActionsPageEnvironment e = environment();
    e.toggleExcludedRepo = [&left](const QString &repo) { left.append(repo); };
    // A second page, because the callback has to be in the environment when the page is made.
    ActionsRepositoryPage withToggle(m_preferences, e, QStringLiteral("acme/api"), m_metrics);
    show(withToggle);
    StatsTable *table = withToggle.workflowsTable();
    QStringList items;
    // The menu holds the test inside its own event loop, so the reading, the trigger and the close
    // are queued beforehand. With no menu showing the timer does nothing, and the empty list fails
    // the comparison below.
    QTimer::singleShot(0, [&items] {
        auto *shown = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!shown)
            return;
        for (QAction *action : shown->actions())
            if (!action->isSeparator())
                items.append(action->text());
        // The last entry is the one that excludes the repository. Triggering it calls the
        // environment's callback, which notes the name in `left`. The menu has to be closed
        // afterwards, or the test would not come back from sendEvent().
        shown->actions().constLast()->trigger();
        shown->close();
    });
    const QPoint at = table->rowRect(0).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
    QApplication::sendEvent(table->viewport(), &event);
    EXPECT_EQ(items, (QStringList{"Open on GitHub", "Exclude acme/api from Stats"}));
    EXPECT_EQ(left, QStringList{"acme/api"});
}

// Goes through the feature's registration from end to end. First the store lands a history and
// tells the card and the breadcrumbs, then their figures arrive from workers, and at last each
// kind of selection is made into a page. The order counts: the pages at the end need the history
// loaded at the start.
TEST_F(ActionsDetailPagesTest, TheShellMakesEachPageOrSaysWhatIsNotInTheWindow)
{
    const std::unique_ptr<FeatureShell> made = featureShell();
    Shell &shell = made->shell;
    ActionsStore &store = shell.get<ActionsStore>();
    // The overview's CI card is told when the store changes.
    QObject card;
    QStringList told;
    ASSERT_TRUE(shell.get<SummaryCardReads>().watchActions);
    shell.get<SummaryCardReads>().watchActions(&card, [&told](const QString &org) { told.append(org); });
    files::makeFolder(store.folder());
    // The shell's pages read the real clock: the same history, moved to end now.
    ActionsHistory moved = *m_store.history(QStringLiteral("acme"));
    // The distance from the fixed `now` to the real time. Added to each time it keeps the ages, so
    // run 1 is again one day old and run 12 twelve, and they all fall inside the last 30 days.
    const qint64 shift = now.secsTo(QDateTime::currentDateTimeUtc());
    for (WorkflowRun &r : moved.runs) {
        r.createdAt = r.createdAt.addSecs(shift);
        r.startedAt = r.startedAt->addSecs(shift);
        r.updatedAt = r.updatedAt.addSecs(shift);
    }
    // The covered span moves with the runs. Left behind, it would end at the old `now` and not
    // reach the runs it is meant to cover.
    for (ActionsRepository &repository : moved.repositories) {
        repository.coveredFrom = repository.coveredFrom.addSecs(shift);
        repository.syncedAt = repository.syncedAt.addSecs(shift);
    }
    files::writeAtomically(store.cachePath(QStringLiteral("acme")), actionscache::encode(moved));
    QStringList titlesTold;
    QObject::connect(&shell.pageTitleSources(), &PageTitleSources::changed, &card,
                     [&titlesTold](const QString &org) { titlesTold.append(org); });
    store.load(QStringLiteral("acme"));
    EXPECT_TRUE(told.contains(QStringLiteral("acme")));
    // The runs' names for the breadcrumbs are gathered on a worker, not while the history lands;
    // the titles are told once they are ready.
    PageTitles titles;
    // No events have been processed since load(), so a result from a worker cannot have been
    // delivered yet. Finding titles here would mean that they were gathered on the main thread.
    shell.pageTitleSources().apply(QStringLiteral("acme"), titles);
    EXPECT_TRUE(titles.runTitles.isEmpty()) << "nothing gathered on this thread as the history landed";
    EXPECT_TRUE(titlesTold.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return titlesTold.contains(QStringLiteral("acme")); }, 5000));
    shell.pageTitleSources().apply(QStringLiteral("acme"), titles);
    // The title joins the workflow's name and the run's number, here "CI #5".
    EXPECT_EQ(WorkflowRunSelection{5}.title(titles), moved.runs.value(5).name + QStringLiteral(" #")
                                                         + QString::number(moved.runs.value(5).runNumber));
    EXPECT_EQ(titles.runTitles.size(), moved.runs.size());
    // The card's figures are worked out on a worker, and the card is told when they are ready.
    const qsizetype toldBefore = told.size();
    // The first question starts the work and answers at once that it is under way. The card asks
    // again when it is told, and the second question below, with the same organisation and window,
    // finds the figures ready.
    const ActionsCardContent first = shell.get<SummaryCardReads>().actions(QStringLiteral("acme"), MetricsWindow{30});
    EXPECT_TRUE(first.workingOut);
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.size() > toldBefore; }, 5000));
    EXPECT_EQ(told.constLast(), QStringLiteral("acme"));
    const ActionsCardContent content = shell.get<SummaryCardReads>().actions(QStringLiteral("acme"), MetricsWindow{30});
    EXPECT_FALSE(content.tiles.isEmpty()) << "the card reads the history the store holds";

    const DetailEnvironment environment{QStringLiteral("acme"), [](const DetailSelection &) {}};
    // One selection with what it should lead to. An empty description stands for a real page;
    // otherwise the placeholder has to give this reason.
    struct Case
    {
        DetailSelection selection;
        const char *objectName;
        QString description;
    };
    // The first four exist in the moved history. The others ask for a workflow number, a
    // repository and a run id that it does not have, so each kind of selection has its own way of
    // saying so. The two kinds that name a workflow share one text.
    const QList<Case> cases{
        {WorkflowSelection{QStringLiteral("acme/api#7")}, "detailPage", {}},
        {WorkflowRunSelection{5}, "detailPage", {}},
        {WorkflowJobSelection{QStringLiteral("acme/api#7"), QStringLiteral("test")}, "detailPage", {}},
        {ActionsRepositorySelection{QStringLiteral("acme/api")}, "detailPage", {}},
        {WorkflowSelection{QStringLiteral("acme/api#8")}, "placeholder", QStringLiteral("No runs of this workflow in last 30 days.")},
        {WorkflowJobSelection{QStringLiteral("acme/web#1"), QStringLiteral("x")}, "placeholder",
         QStringLiteral("No runs of this workflow in last 30 days.")},
        {WorkflowRunSelection{404}, "placeholder", QStringLiteral("This run is no longer stored.")},
        {ActionsRepositorySelection{QStringLiteral("acme/web")}, "placeholder",
         QStringLiteral("No workflow runs in this repository in last 30 days.")},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(shell.detailPages().has(c.selection)) << c.selection.describe().toStdString();
        // Made without a parent, so the test owns the page and deletes it at the end of each
        // round.
        std::unique_ptr<QWidget> page(shell.detailPages().make(c.selection, environment, nullptr));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->objectName(), QString::fromLatin1(c.objectName)) << c.selection.describe().toStdString();
        if (!c.description.isEmpty()) {
            const auto *description = page->findChild<QLabel *>(QStringLiteral("placeholderDescription"));
            ASSERT_NE(description, nullptr);
            EXPECT_EQ(description->text(), c.description);
        }
    }
}

} // namespace

// A second store over the same folder, which has loaded nothing yet, shares the cache file that
// SetUp() wrote. What it lands is compared with m_store, which decoded the same file on the main
// thread.
TEST_F(ActionsDetailPagesTest, ASyncReadsTheCachedRunsOnAWorkerAndGoesOnFromAllOfThem)
{
    // A large history's file takes longer than a frame to decode: the sync asks for it and the
    // main thread goes on meanwhile; what lands is the whole kept history, told once.
    ActionsStore reader{m_auth, m_activity, m_preferences, m_folder.path()};
    QStringList told;
    QObject::connect(&reader, &ActionsStore::historyChanged, &reader, [&told](const QString &org) { told.append(org); });
    // detach() starts the sync and lets it run on by itself; the label names it in the log.
    // Control is back here before anything has landed, which the next two lines check.
    async::detach(reader.sync(QStringLiteral("acme"), 30, {}, false), lcActions(), QStringLiteral("the test's sync"));
    EXPECT_EQ(reader.history(QStringLiteral("acme")), nullptr) << "nothing was decoded on this thread";
    EXPECT_TRUE(reader.isReadingCache(QStringLiteral("acme")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reader.history(QStringLiteral("acme")) != nullptr; }, 5000));
    EXPECT_FALSE(reader.isReadingCache(QStringLiteral("acme")));
    // One message for the whole history. Telling listeners in parts would make each page and card
    // work its figures out several times.
    EXPECT_EQ(told, QStringList{QStringLiteral("acme")});
    EXPECT_EQ(reader.history(QStringLiteral("acme"))->runs, m_store.history(QStringLiteral("acme"))->runs);
    EXPECT_EQ(reader.history(QStringLiteral("acme"))->jobs, m_store.history(QStringLiteral("acme"))->jobs);
}

TEST_F(ActionsDetailPagesTest, TheCachedRunsWaitForALaunchsFirstFrameBeforeTheyAreRead)
{
    ActionsStore reader{m_auth, m_activity, m_preferences, m_folder.path()};
    // Held before the read starts, or the worker could begin at once. The gate is shared by the
    // whole process, so it has to be released before the test ends. Between the two calls there
    // are only EXPECTs, which do not leave the test, so a failure there cannot keep it shut for
    // the tests that follow.
    firstframegate::hold();
    async::detach(reader.read(QStringLiteral("acme")), lcActions(), QStringLiteral("the test's read"));
    // Lets the event loop run long enough for a read that did not wait to be noticed.
    QTest::qWait(100);
    EXPECT_EQ(reader.history(QStringLiteral("acme")), nullptr) << "held until the first frame is drawn";
    // A read that waits at the gate already counts as reading, so a page can say that the runs are
    // on their way.
    EXPECT_TRUE(reader.isReadingCache(QStringLiteral("acme")));
    firstframegate::release();
    EXPECT_FALSE(firstframegate::isHeld());
    ASSERT_TRUE(QTest::qWaitFor([&] { return reader.history(QStringLiteral("acme")) != nullptr; }, 5000));
    EXPECT_EQ(reader.history(QStringLiteral("acme"))->runs.size(), 12);
}

TEST_F(ActionsDetailPagesTest, TheCardSaysItIsWorkingOutWhileTheCachedRunsAreReadThenShowsThem)
{
    const std::unique_ptr<FeatureShell> made = featureShell();
    Shell &shell = made->shell;
    ActionsStore &store = shell.get<ActionsStore>();
    files::makeFolder(store.folder());
    // The cards read the real clock: runs of the last days.
    ActionsHistory recent = *m_store.history(QStringLiteral("acme"));
    // The ages are kept and the dates moved, so that the runs fall inside the last 30 days of the
    // real clock.
    const qint64 shift = now.secsTo(QDateTime::currentDateTimeUtc());
    for (WorkflowRun &r : recent.runs) {
        r.createdAt = r.createdAt.addSecs(shift);
        r.startedAt = r.startedAt->addSecs(shift);
        r.updatedAt = r.updatedAt.addSecs(shift);
    }
    files::writeAtomically(store.cachePath(QStringLiteral("acme")), actionscache::encode(recent));
    // Asks as the overview's card does. No one loads the store in this test: the first question
    // has to set the reading off by itself.
    const auto ask = [&shell] {
        return shell.get<SummaryCardReads>().actions(QStringLiteral("acme"), MetricsWindow{30});
    };
    const ActionsCardContent reading = ask();
    EXPECT_EQ(store.history(QStringLiteral("acme")), nullptr);
    EXPECT_TRUE(reading.hasHistory) << "not \"fetching runs\": they are on this computer";
    EXPECT_TRUE(reading.workingOut);
    // Asks over and over until there are tiles, which takes two stages: the file is read, then the
    // figures are worked out. Until both are done the answer has no tiles.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ask().tiles.isEmpty(); }, 5000));
    EXPECT_NE(store.history(QStringLiteral("acme")), nullptr);
}

// Every section of the Actions pages: the title in title 3 semibold, whole on as many lines as it
// needs, then 10 points, then the content; an empty content adds nothing of its own.
TEST(ActionsSectionFrame, ATitleInTitleThreeSemiboldTenPointsAboveItsContent)
{
    auto *content = new QWidget;
    // A fixed height gives the content a known size, so its position below the heading can be
    // worked out to the point.
    content->setFixedHeight(50);
    ActionsSection section(QStringLiteral("Slowest steps"), content);
    section.resize(400, section.sizeHint().height());
    section.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&section));
    EXPECT_EQ(section.title(), QStringLiteral("Slowest steps"));
    const QList<QLabel *> labels = section.findChildren<QLabel *>();
    ASSERT_EQ(labels.size(), 1);
    const QLabel *heading = labels.first();
    EXPECT_EQ(heading->font().pointSizeF(), theme::font(TextStyle::Title3).pointSizeF());
    EXPECT_EQ(heading->font().weight(), QFont::DemiBold);
    EXPECT_EQ(heading->geometry().top(), 0);
    // QRect::bottom() is the last row inside the rectangle, top + height - 1, so one is added to
    // get to the edge before the gap of 10.
    EXPECT_EQ(content->geometry().top(), heading->geometry().bottom() + 1 + 10);
    EXPECT_EQ(content->geometry().left(), 0) << "leading-aligned";
    EXPECT_EQ(section.content(), content);
}

TEST(ActionsSectionFrame, ALongTitleWrapsWholeAndAnEmptyContentAddsNoSpace)
{
    const QString title = QStringLiteral("Steps in build-and-test-the-whole-thing (ubuntu-latest, node 20, with coverage)");
    ActionsSection section(title, new QWidget);
    // Narrow enough that the title needs at least three lines, which is measured below with the
    // heading's own font, not with a fixed number of pixels.
    section.setFixedWidth(160);
    section.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&section));
    const QLabel *heading = section.findChild<QLabel *>();
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->text(), title) << "not cut";
    const int line = QFontMetrics(heading->font()).lineSpacing();
    EXPECT_GE(heading->heightForWidth(160), 3 * line) << "on as many lines as it needs";
    // The height of the wrapped heading at this width and the gap of 10 are the most the section
    // may ask for. An empty widget has no size hint, so anything above that would be space the
    // section added by itself.
    EXPECT_LE(section.sizeHint().height(), heading->heightForWidth(160) + 10)
        << "nothing under the heading but the stack's own spacing";
}

// A job fetch's progress: "(0, 0)" still draws an empty bar out of 1; the count's digits are of
// one width.
TEST(JobProgressRowView, ABarOfTheRunsDoneAndTheirCountInDigitsOfOneWidth)
{
    struct Case
    {
        ActionsStore::JobProgress progress;
        int maximum;
        const char *text;
    };
    // The case without runs is the one that needs care: a QProgressBar whose minimum and maximum
    // are both 0 shows a busy animation. A maximum of 1 with the value 0 draws an empty bar, while
    // the text still tells the true count, 0 of 0. With 3 of 12 the maximum is the real total.
    for (const Case &c : {Case{{0, 0}, 1, "Fetching jobs: 0 of 0 runs"}, Case{{3, 12}, 12, "Fetching jobs: 3 of 12 runs"}}) {
        JobProgressRow row(c.progress);
        EXPECT_EQ(row.bar()->width(), 160);
        EXPECT_EQ(row.bar()->minimum(), 0);
        EXPECT_EQ(row.bar()->maximum(), c.maximum);
        EXPECT_EQ(row.bar()->value(), int(c.progress.done));
        EXPECT_EQ(row.text()->text(), QString::fromLatin1(c.text));
        EXPECT_TRUE(digitsOfOneWidth(row.text()->font()));
        EXPECT_EQ(row.text()->font().pointSizeF(), theme::font(TextStyle::Callout).pointSizeF());
    }
}

TEST_F(ActionsDetailPagesTest, AStepsLongNameIsCutToItsLineAndShowsWholeOnHover)
{
    WorkflowJob long_ = job(7, 3, QStringLiteral("build"), "success", 0, 65);
    const QString name = QStringLiteral("Run the end-to-end suite against every browser ").repeated(6);
    // The second step is Test; Checkout stays short for comparison. The name is about 280
    // characters long, well past the 500 pixels given to the list.
    long_.steps[1].name = name;
    StepList steps(long_, environment());
    ASSERT_LT(steps.minimumSizeHint().width(), 500) << "a long step name never widens the page";
    steps.resize(500, steps.sizeHint().height());
    steps.show();
    QApplication::processEvents();
    // Searches by the beginning of the text, since a cut name no longer equals the full one.
    const auto labelOf = [&](const QString &start) -> const QLabel * {
        for (const QLabel *label : steps.findChildren<QLabel *>())
            if (label->text().startsWith(start))
                return label;
        return nullptr;
    };
    const QLabel *cut = labelOf(QStringLiteral("Run the end-to-end"));
    ASSERT_NE(cut, nullptr);
    EXPECT_TRUE(cut->text().endsWith(QStringLiteral("…"))) << cut->text().toStdString();
    EXPECT_EQ(cut->toolTip(), name);
    EXPECT_LE(cut->geometry().right(), steps.width());
    // A short name beside it shows whole, and is not stretched past its text.
    const QLabel *whole = labelOf(QStringLiteral("Checkout"));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->text(), QStringLiteral("Checkout"));
    EXPECT_TRUE(whole->toolTip().isEmpty());

    // Short names only: the bars stand right after the widest name, the room over after them.
    StepList plain(job(7, 3, QStringLiteral("build"), "success", 0, 65), environment());
    // Much wider than the rows need, to see where the spare room goes: it should gather after the
    // bars and not between a name and its bar.
    plain.resize(900, plain.sizeHint().height());
    plain.show();
    QApplication::processEvents();
    const QLabel *checkout = nullptr;
    for (const QLabel *label : plain.findChildren<QLabel *>())
        if (label->text() == QStringLiteral("Checkout"))
            checkout = label;
    ASSERT_NE(checkout, nullptr);
    int bars = 0;
    for (const QWidget *slot : plain.findChildren<QWidget *>()) {
        // The bars' tracks have no names and are known by their exact size, 200 by 8. A change to
        // that size has to be made here as well, or the count at the end drops to 0.
        if (slot->size() != QSize(200, 8))
            continue;
        ++bars;
        EXPECT_LT(slot->x(), checkout->geometry().right() + 80) << "bar at " << slot->x();
    }
    // One for each step. Without this count the loop would pass even if it had found no bar to
    // check.
    EXPECT_EQ(bars, 2);
}
