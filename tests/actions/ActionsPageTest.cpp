// The CI page offscreen, driven as a user would: a cached history fills the seven tiles, a
// workflow red on its default branch stands under Needs attention and opens its page, the tables
// open a repository or a workflow, the granularity is kept, and a window without runs says so.
#include "actions/ActionsCharts.h"
#include "actions/ActionsSelections.h"
#include "actions/ActionsStore.h"
#include "actions/views/ActionsPage.h"
#include "actions/views/ActionsPageParts.h"
#include "actions/views/WorkflowGroups.h"

#include "foundation/Files.h"
#include "github/AuthStore.h"
#include "org/OrgConfigStore.h"
#include "overview/StatTileView.h"
#include "platform/Preferences.h"
#include "shell/DetailSelection.h"
#include "stats/StatsTable.h"
#include "storage/SyncActivity.h"
#include "storage/UserDatabase.h"
#include "support/FeatureSlices.h"
#include "support/QtPrinters.h"
#include "ui/ChartView.h"
#include "ui/Kit.h"
#include "ui/SegmentedPicker.h"
#include "stats/StatsPages.h"
#include "support/DigitsOfOneWidth.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QApplication>
#include <QAction>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QLabel>
#include <QScrollBar>

namespace {

// A fixed noon in UTC that serves as both the page's clock and the base of the runs' dates.
// Because the page is handed this value instead of the real time, a run made "20 days ago" stays
// 20 days old, and windows, coverage and labels come out the same on whatever day the tests run.
const QDateTime now = QDateTime::fromString(QStringLiteral("2025-03-31T12:00:00Z"), Qt::ISODate).toUTC();

// Builds one completed run from the few values the tests vary. The id doubles as the commit sha,
// so runs with different ids have different shas too. The branch defaults to main, which the
// fixture's histories also name as the default branch, so a failure made here counts against the
// default branch unless another branch is passed.
WorkflowRun run(qint64 id, const char *repo, qint64 workflow, const char *name, const char *conclusion, int daysAgo,
                const char *branch = "main")
{
    WorkflowRun r;
    r.id = id;
    r.repo = QString::fromLatin1(repo);
    r.workflowID = workflow;
    r.name = QString::fromLatin1(name);
    r.path = QStringLiteral(".github/workflows/x.yml");
    r.event = QStringLiteral("push");
    r.branch = QString::fromLatin1(branch);
    r.headSha = QString::number(id);
    r.status = QStringLiteral("completed");
    r.conclusion = QString::fromLatin1(conclusion);
    r.createdAt = now.addDays(-daysAgo);
    r.startedAt = r.createdAt;
    // Five minutes after the start, so each run built here has the same length and differences in
    // run time come from the number of runs alone.
    r.updatedAt = r.createdAt.addSecs(300);
    r.url = QUrl(QStringLiteral("https://github.com/acme/x"));
    return r;
}

// Holds a real store, preferences and configuration over a temporary folder. A test writes a
// history into the cache file, lets the store load it, makes a page over the store and reads the
// page's widgets back. What the page asks to open lands in m_opened. No account is signed in, so
// the history on disk is the only source of runs.
class ActionsPageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The feature slices are registered before a page is made or an exclusion toggled, since
        // both work on this store's configuration.
        m_configs.addSlices(registerFeatureSlices);
        ActionsHistory history;
        history.orgLogin = QStringLiteral("acme");
        history.syncedAt = now;
        for (const char *repo : {"acme/api", "acme/web"})
            history.repositories.insert(QString::fromLatin1(repo),
                                        {QString::fromLatin1(repo), QStringLiteral("main"), now.addDays(-100), now});
        qint64 id = 1;
        // Goes from the oldest day to the newest, so ids rise with time: CI gets the odd ids 1 to
        // 39, Deploy the even ones 2 to 40. CI fails on days 2 and 1 only, which leaves 40 runs, 2
        // failures and one workflow whose newest run is red.
        for (int day = 20; day >= 1; --day) {
            const WorkflowRun ci = run(id++, "acme/api", 7, "CI", day <= 2 ? "failure" : "success", day);
            history.runs.insert(ci.id, ci);
            const WorkflowRun deploy = run(id++, "acme/web", 3, "Deploy", "success", day);
            history.runs.insert(deploy.id, deploy);
        }
        ASSERT_TRUE(m_folder.isValid());
        files::makeFolder(m_folder.path());
        // The history goes through the encoder and the cache file instead of being set on the
        // store, so each test also depends on what is written being readable again. The file has
        // to be in place before load is called.
        files::writeAtomically(m_store.cachePath(QStringLiteral("acme")), actionscache::encode(history));
        m_store.load(QStringLiteral("acme"));
        // Stops the test here if the cache could not be read back; later tests dereference the
        // history and the metrics made from it.
        ASSERT_NE(m_store.history(QStringLiteral("acme")), nullptr);
    }

    // Makes a page, shows it and returns once its first numbers are there. Several pages may live
    // at once: they share the store and preferences, and their selections go to the same m_opened.
    // The default height gives the page a tall viewport; tests about scrolling or about rows made
    // on demand pass or set a height of 700.
    std::unique_ptr<ActionsPage> makePage(QSize size = QSize(1100, 2400))
    {
        auto page = std::make_unique<ActionsPage>(
            m_store, m_configs, m_preferences,
            ActionsPage::Environment{QStringLiteral("acme"), [this](const DetailSelection &s) { m_opened.append(s); }, {},
                                     [] { return now; }});
        page->resize(size);
        page->show();
        // The page is really shown and exposed before anything is measured: a hidden page puts off
        // its figures, and geometry and mouse clicks need a laid out window.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        waitForNumbers(*page);
        return page;
    }

    //! The numbers are worked out on a worker; a history's arrive a moment after each change.
    static void waitForNumbers(ActionsPage &page)
    {
        // Any metrics end the wait, older ones included. A test that needs the figures after a
        // later change therefore sets up a spy of its own and waits for the next signal.
        if (page.metrics())
            return;
        QSignalSpy spy(&page, &ActionsPage::metricsChanged);
        EXPECT_TRUE(spy.wait(5000));
    }

    //! The items of a row's context menu; `trigger` presses the last of them.
    static QStringList menuItems(StatsTable *table, qsizetype position, bool trigger = false)
    {
        QStringList items;
        // Queued before the event is sent, because the menu is expected to run its own event loop
        // inside sendEvent and hold this function until it closes. The timer then fires within
        // that loop, with the menu as the active popup. As items is captured by reference, the
        // timer has to fire before the function returns.
        QTimer::singleShot(0, [&items, trigger] {
            auto *shown = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            // Without a menu the list stays empty, so a caller's comparison with the expected
            // items fails instead of the test hanging.
            if (!shown)
                return;
            for (QAction *action : shown->actions())
                if (!action->isSeparator())
                    items.append(action->text());
            // Pressing the last item has real effects: in the page's row menus it is the Exclude
            // item, which changes the stored configuration.
            if (trigger && !shown->actions().isEmpty())
                shown->actions().constLast()->trigger();
            // Ends the menu's loop, which lets sendEvent return.
            shown->close();
        });
        const QPoint at = table->rowRect(position).center();
        // The row's centre is needed twice: in viewport coordinates to tell the table which row is
        // meant, and in global ones to place the menu.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
        QApplication::sendEvent(table->viewport(), &event);
        return items;
    }

    //! Writes the cached history again: CI fails on its last `failingDays` days, and every
    //! repository's runs are held from `coveredDaysAgo` days back.
    void writeHistory(int failingDays, int coveredDaysAgo = 100)
    {
        ActionsHistory history;
        history.orgLogin = QStringLiteral("acme");
        history.syncedAt = now;
        for (const char *repo : {"acme/api", "acme/web"})
            history.repositories.insert(QString::fromLatin1(repo), {QString::fromLatin1(repo), QStringLiteral("main"),
                                                                    now.addDays(-coveredDaysAgo), now});
        qint64 id = 1;
        for (int day = 20; day >= 1; --day) {
            const WorkflowRun ci = run(id++, "acme/api", 7, "CI", day <= failingDays ? "failure" : "success", day);
            history.runs.insert(ci.id, ci);
            const WorkflowRun deploy = run(id++, "acme/web", 3, "Deploy", "success", day);
            history.runs.insert(deploy.id, deploy);
        }
        // The loaded history is dropped first, so what the store holds afterwards comes from the
        // file written here. Pages already open see the store change as this runs.
        m_store.clearCache();
        // Made again after the clear, so the write does not depend on what clearing left of the
        // folder.
        files::makeFolder(m_folder.path());
        files::writeAtomically(m_store.cachePath(QStringLiteral("acme")), actionscache::encode(history));
        m_store.load(QStringLiteral("acme"));
    }

    //! Writes a history of `count` repositories, each with one to three workflows of which the
    //! first fails on the default branch: a group and an attention row per repository.
    void writeManyRepositories(int count)
    {
        ActionsHistory history;
        history.orgLogin = QStringLiteral("acme");
        history.syncedAt = now;
        qint64 id = 1;
        for (int r = 0; r < count; ++r) {
            // The number is padded to two digits so that names sort in number order, r02 before
            // r10. This holds for up to 100 repositories.
            const QByteArray repo = QStringLiteral("acme/r%1").arg(r, 2, 10, QLatin1Char('0')).toLatin1();
            history.repositories.insert(QString::fromLatin1(repo), {QString::fromLatin1(repo), QStringLiteral("main"),
                                                                    now.addDays(-100), now});
            for (int w = 0; w <= r % 3; ++w)
                for (int day = 6; day >= 1; --day) {
                    // Workflow ids start at 1 in each repository, so "#1" is the failing CI and
                    // "#2" and "#3" are passing Lints. It fails on days 2 and 1, after four days
                    // of success.
                    const WorkflowRun each = run(id++, repo.constData(), w + 1, w == 0 ? "CI" : "Lint",
                                                 w == 0 && day <= 2 ? "failure" : "success", day);
                    history.runs.insert(each.id, each);
                }
        }
        m_store.clearCache();
        files::makeFolder(m_folder.path());
        files::writeAtomically(m_store.cachePath(QStringLiteral("acme")), actionscache::encode(history));
        m_store.load(QStringLiteral("acme"));
    }

    //! Runs the turns that follow, one at a time.
    static void runTurns(int turns = 60)
    {
        for (int i = 0; i < turns; ++i)
            QCoreApplication::processEvents();
    }

    //! Where `widget` stands in the page's viewport, top to bottom.
    static std::pair<int, int> span(const ActionsPage &page, const QWidget *widget)
    {
        const int top = widget->mapTo(page.viewport(), QPoint(0, 0)).y();
        return {top, top + widget->height()};
    }

    //! Whether what of `column` is in sight is covered by `made` (its entries made, in order) but
    //! for gaps of at most `gap` points; every one of them must reach into the viewport or touch one
    //! that does when `onlyInSight`.
    static testing::AssertionResult coversSight(const ActionsPage &page, const QWidget *column, QList<QWidget *> made,
                                                int gap, bool onlyInSight)
    {
        const auto [columnTop, columnBottom] = span(page, column);
        // Only the part of the column that overlaps the viewport has to be covered, since other
        // sections may fill the rest.
        const int top = std::max(columnTop, 0);
        const int bottom = std::min(columnBottom, page.viewport()->height());
        // Pairs compare by top first and then by bottom, so the walk runs downwards whatever order
        // the widgets were found in. The list is taken by value because it is sorted here.
        std::sort(made.begin(), made.end(), [&page](const QWidget *a, const QWidget *b) { return span(page, a) < span(page, b); });
        int reached = top;
        for (const QWidget *entry : std::as_const(made)) {
            const auto [entryTop, entryBottom] = span(page, entry);
            // An entry that ends exactly at the upper edge, or begins exactly at the lower one,
            // shows nothing and counts as out of sight.
            if (entryBottom <= top || entryTop >= bottom) {
                if (onlyInSight)
                    return testing::AssertionFailure() << "made out of sight: " << entryTop << ".." << entryBottom
                                                       << " beside the viewport's 0.." << page.viewport()->height();
                continue;
            }
            if (entryTop > reached + gap)
                return testing::AssertionFailure() << "nothing made at " << reached << ".." << entryTop;
            // The larger value is kept so that a short entry lying within a taller one cannot move
            // the mark back up.
            reached = std::max(reached, entryBottom);
        }
        // Catches entries that stop too early, which the loop cannot see. When the column is
        // wholly out of sight, top is not less than bottom and there is nothing to cover.
        if (top < bottom && reached + gap < bottom)
            return testing::AssertionFailure() << "nothing made from " << reached << " to " << bottom;
        return testing::AssertionSuccess();
    }

    // Clicks as a user would, so the table's own row lookup is tested along with the callback. A
    // failed assertion leaves this helper only and the calling test goes on; its checks on
    // m_opened then report the missing selection.
    void clickRow(StatsTable *table, const QString &id)
    {
        const qsizetype position = table->displayedIDs().indexOf(id);
        ASSERT_GE(position, 0);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->rowRect(position).center());
    }

    // The order of these members matters. Each is built from those above it: the configuration
    // needs the database and the preferences, the store needs the sign-in, the activity, the
    // preferences and the folder's path. They are destroyed in reverse, so the folder is deleted
    // only after the store that uses it.
    QTemporaryDir m_folder;
    Preferences m_preferences;
    UserDatabase m_database{m_preferences};
    OrgConfigStore m_configs{m_database, m_preferences};
    AuthStore m_auth{m_preferences};
    SyncActivity m_activity;
    ActionsStore m_store{m_auth, m_activity, m_preferences, m_folder.path()};
    // What the page asked to open, oldest first. It is not cleared between clicks, so a check
    // reads the last entry.
    QList<DetailSelection> m_opened;
};

TEST_F(ActionsPageTest, ACachedHistoryShowsItsTilesAttentionAndTables)
{
    const auto page = makePage();
    ASSERT_TRUE(page->metrics().has_value());
    ASSERT_EQ(page->tiles()->tiles().size(), 7);
    // 20 CI runs and 20 Deploy runs, all of them within the window.
    EXPECT_EQ(page->tiles()->tiles()[1]->tile().value, QStringLiteral("40"));
    EXPECT_EQ(page->tiles()->tiles()[5]->tile().value, QStringLiteral("1")) << "CI is red now";
    EXPECT_TRUE(page->message().isEmpty());

    ASSERT_FALSE(page->attentionItems().isEmpty());
    auto *red = qobject_cast<QPushButton *>(page->attentionItems().first());
    ASSERT_NE(red, nullptr);
    // The reason stands on a line of its own under the workflow's name, its kind's word first.
    const auto *reason = red->findChild<kit::Label *>(QStringLiteral("attentionReason"));
    ASSERT_NE(reason, nullptr);
    ASSERT_TRUE(reason->name().has_value());
    EXPECT_TRUE(reason->name()->startsWith(u"Red: Failing on the default branch for")) << reason->name()->toStdString();
    // Each item ends with its workflow's last runs, oldest at the left.
    const auto *strip = red->findChild<OutcomeStrip *>();
    ASSERT_NE(strip, nullptr);
    // CI has exactly 20 runs, so the strip shows them all and its last tick is the run of one day
    // ago, a failure.
    ASSERT_EQ(strip->ticks().size(), 20);
    EXPECT_EQ(strip->ticks().last(), RunOutcome::Failure) << "the newest run failed";
    EXPECT_TRUE(strip->toolTip().startsWith(u"Last 20 runs, oldest first: "));
    QTest::mouseClick(red, Qt::LeftButton);
    ASSERT_EQ(m_opened.size(), 1);
    // The selection can hold several kinds, and as returns null for a kind it does not hold, so
    // this tells a workflow from a repository.
    ASSERT_NE(m_opened.last().as<WorkflowSelection>(), nullptr);
    // A workflow's key is its repository, a hash sign and the workflow's id, here CI's 7 in
    // acme/api.
    EXPECT_EQ(m_opened.last().as<WorkflowSelection>()->key, QStringLiteral("acme/api#7"));

    EXPECT_EQ(page->repositoriesTable()->displayedIDs(), (QList<QString>{"acme/api", "acme/web"}));
    clickRow(page->repositoriesTable(), QStringLiteral("acme/web"));
    ASSERT_NE(m_opened.last().as<ActionsRepositorySelection>(), nullptr);
    EXPECT_EQ(m_opened.last().as<ActionsRepositorySelection>()->name, QStringLiteral("acme/web"));
    clickRow(page->workflowGroups()->table(QStringLiteral("acme/web")), QStringLiteral("acme/web#3"));
    EXPECT_EQ(m_opened.last().as<WorkflowSelection>()->key, QStringLiteral("acme/web#3"));

    // A workflow's menu opens it on GitHub and leaves its repository out of the stats.
    {
        StatsTable *web = page->workflowGroups()->table(QStringLiteral("acme/web"));
        // Reads the items and presses the last one in the same go, which leaves acme/web out.
        const QStringList items = menuItems(web, 0, true);
        EXPECT_EQ(items, (QStringList{"Open on GitHub", "Exclude acme/web from Stats"}));
        EXPECT_TRUE(m_configs.config(QStringLiteral("acme")).excludedRepos.contains(QStringLiteral("acme/web")));
        // The same toggle undoes the menu's choice, so both repositories count again for what
        // follows.
        m_configs.toggleExcludedRepo(QStringLiteral("acme"), QStringLiteral("acme/web"));
        waitForNumbers(*page);
    }
    EXPECT_EQ(page->eventsTable()->displayedIDs(), QList<QString>{"push"});
    EXPECT_FALSE(page->runTimeChart()->chart().bars.isEmpty());
}

TEST_F(ActionsPageTest, ThePeriodPickerOffersDayThenWeekAsJoinedSegments)
{
    const auto page = makePage();
    SegmentedPicker *picker = page->granularityPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->accessibleName(), QStringLiteral("Per"));
    EXPECT_EQ(picker->labels(), (QStringList{"Day", "Week"})) << "no month, quarter or year";
    EXPECT_EQ(picker->currentIndex(), 1) << "week when nothing is stored";
    // A QRect's right is its last point inside, not the one after it: a segment at 0 with a width
    // of 50 has right 49. One more is where the next one starts if no gap lies between them.
    EXPECT_EQ(picker->segment(1)->geometry().left(), picker->segment(0)->geometry().right() + 1);
    EXPECT_EQ(picker->segment(0)->font().weight(), theme::font(TextStyle::Body).weight()) << "the body font";
    QTest::mouseClick(picker->segment(0), Qt::LeftButton);
    EXPECT_EQ(page->granularity(), Granularity::Day);
    // The choice is stored as the word shown on the segment, not as an index.
    EXPECT_EQ(m_preferences.get<QString>(actionsGranularityKey(), {}), QStringLiteral("Day"));
    EXPECT_EQ(picker->currentIndex(), 0);
    EXPECT_EQ(makePage()->granularityPicker()->currentIndex(), 0) << "a new page starts on the kept choice";
}

TEST_F(ActionsPageTest, TheGranularityIsKeptAndRedrawsTheChartWithoutASync)
{
    const auto page = makePage();
    const qsizetype weekly = page->runTimeChart()->chart().bars.size();
    page->setGranularity(Granularity::Day);
    // The 20 consecutive days of runs touch only three or four calendar weeks, so there must be
    // more bars by day than by week.
    EXPECT_GT(page->runTimeChart()->chart().bars.size(), weekly);
    EXPECT_EQ(m_preferences.get<QString>(actionsGranularityKey(), {}), QStringLiteral("Day"));
    EXPECT_FALSE(page->isUpdating()) << "signed out: no sync starts";
    const auto again = makePage();
    EXPECT_EQ(again->granularity(), Granularity::Day);
}

TEST_F(ActionsPageTest, ADayOrWeekSwitchOnlyRedrawsTheTrendsFromFiguresWorkedOutWithTheMetrics)
{
    const auto page = makePage();
    ASSERT_TRUE(page->metrics());
    const QList<QWidget *> attention = page->attentionItems();
    ASSERT_FALSE(attention.isEmpty());
    // Guarded pointers are kept beside the plain ones. A row that was deleted and made again could
    // land at the same address and compare equal, while its guarded pointer would have turned
    // null.
    const QList<QPointer<QWidget>> kept(attention.cbegin(), attention.cend());

    const qsizetype weekly = page->runTimeChart()->chart().bars.size();
    page->setGranularity(Granularity::Day);
    // Read straight after the switch with no events handled between, so the chart has to be
    // redrawn within setGranularity. A redraw that waited for a worker would still show the weekly
    // bars here.
    const qsizetype daily = page->runTimeChart()->chart().bars.size();
    EXPECT_GT(daily, weekly);
    EXPECT_EQ(page->runsChart()->title(), QStringLiteral("Runs per day"));
    // What a page opened on days shows.
    EXPECT_EQ(makePage()->runTimeChart()->chart().bars.size(), daily);
    EXPECT_FALSE(ActionsTrend::of(*page->metrics(), Granularity::Day).buckets.isEmpty());
    // The rest of the page stands as it was: its rows are the same widgets.
    EXPECT_EQ(page->attentionItems(), attention);
    for (const QPointer<QWidget> &item : kept)
        EXPECT_FALSE(item.isNull());

    page->setGranularity(Granularity::Week);
    EXPECT_EQ(page->runTimeChart()->chart().bars.size(), weekly);
    EXPECT_EQ(page->runsChart()->title(), QStringLiteral("Runs per week"));
    EXPECT_EQ(page->attentionItems(), attention);
}

TEST_F(ActionsPageTest, NewNumbersThatFlagTheSameWorkflowsKeepTheAttentionRows)
{
    const auto page = makePage();
    const QList<QWidget *> attention = page->attentionItems();
    ASSERT_FALSE(attention.isEmpty());
    const QPointer<QWidget> first = attention.first();

    // The history is told again: the numbers are worked out again and say the same.
    QSignalSpy worked(page.get(), &ActionsPage::metricsChanged);
    // Sends the store's signal without touching the history, which makes the page work its numbers
    // out again and arrive at the same ones. The spy is set up first so that the signal it waits
    // for cannot be missed.
    Q_EMIT m_store.historyChanged(QStringLiteral("acme"));
    ASSERT_TRUE(worked.wait(5000));
    EXPECT_EQ(page->attentionItems(), attention);
    EXPECT_FALSE(first.isNull());

    // Leaving a flagged workflow's repository out changes what is flagged: the rows are made again.
    m_configs.toggleExcludedRepo(QStringLiteral("acme"), QStringLiteral("acme/api"));
    // The same spy serves again: wait returns on the next signal and does not count the one
    // already received.
    ASSERT_TRUE(worked.wait(5000));
    QCoreApplication::processEvents();
    EXPECT_NE(page->attentionItems(), attention);
    EXPECT_TRUE(first.isNull()) << "the old rows are gone";
    ASSERT_TRUE(page->metrics());
    for (const ActionsAttention &item : page->metrics()->attention)
        EXPECT_NE(item.workflow.repo, QStringLiteral("acme/api"));
    // With nothing flagged the list still holds one widget, the line that says so. Hence 0 flagged
    // workflows give 1 item and 2 give 2.
    EXPECT_EQ(page->attentionItems().size(), std::max<qsizetype>(1, page->metrics()->attention.size()))
        << "a row per flagged workflow, or the nothing-stands-out line";
}

TEST_F(ActionsPageTest, AHiddenPageDoesNotWorkOutItsFiguresAsTheHistoryChangesUntilItIsShown)
{
    const auto page = makePage();
    ASSERT_TRUE(page->metrics());
    // The fixture's history has 2 failed runs, so none of the values 3, 4 and 5 written below can
    // be mistaken for the old figure.
    const qint64 failedBefore = page->metrics()->counts.failed;
    QSignalSpy worked(page.get(), &ActionsPage::metricsChanged);
    page->hide();

    // Syncs land while another page is in front: the history changes three times.
    for (const int failing : {3, 4, 5})
        writeHistory(failing);
    // Here the wait is meant to run out, so this line takes the full 300 milliseconds when the
    // test passes.
    EXPECT_FALSE(worked.wait(300)) << "no figures are worked out for a page nobody sees";
    EXPECT_EQ(page->metrics()->counts.failed, failedBefore);

    // Shown again: the figures of the history as it is now, worked out once.
    page->show();
    ASSERT_TRUE(worked.wait(5000));
    QCoreApplication::processEvents();
    // Three changes came in while the page was hidden and one signal is counted, so they are
    // gathered into a single calculation instead of being worked through one by one.
    EXPECT_EQ(worked.size(), 1);
    // The last history written has 5 failing days; 2, 3 or 4 here would mean that the page used an
    // older one.
    EXPECT_EQ(page->metrics()->counts.failed, 5);
}

// Needs no page or fixture, since the comparison works on plain values. It decides whether rows
// can stay when new figures arrive: too strict and unchanged rows are made again, too loose and a
// row goes on showing old words or an old strip.
TEST(ActionsAttentionRowsTest, TheSameRowsAreTheSameKindsWorkflowsMessagesAndStrips)
{
    const QDateTime at = QDateTime::fromString(QStringLiteral("2025-03-20T10:00:00Z"), Qt::ISODate);
    ActionsAttention item;
    item.kind = ActionsAttention::Kind::Red;
    item.workflow.id = QStringLiteral("acme/api#7");
    item.workflow.repo = QStringLiteral("acme/api");
    item.workflow.name = QStringLiteral("CI");
    item.message = QStringLiteral("failing since 3 Mar");
    // The runs are listed newest first, the one with id 1 an hour before the base time and the one
    // with id 30 thirty hours before it. The run at index i has id i + 1, and those whose id
    // divides by 3 failed.
    for (qint64 id = 1; id <= 30; ++id) {
        WorkflowRun r;
        r.id = id;
        r.status = QStringLiteral("completed");
        r.conclusion = id % 3 == 0 ? QStringLiteral("failure") : QStringLiteral("success");
        r.createdAt = at.addSecs(-id * 3600);
        item.workflow.runs.append(r);
    }
    const QList<ActionsAttention> shown{item};
    const struct
    {
        const char *what;
        std::function<void(ActionsAttention &)> change;
        bool same;
    } cases[] = {
        {"a copy", [](ActionsAttention &) {}, true},
        {"a run past the strip", [](ActionsAttention &a) { a.workflow.runs[25].conclusion = QStringLiteral("failure"); }, true},
        {"other totals", [](ActionsAttention &a) { a.workflow.counts.failed += 4; }, true},
        {"a run in the strip", [](ActionsAttention &a) { a.workflow.runs[19].conclusion = QStringLiteral("cancelled"); }, false},
        {"another kind", [](ActionsAttention &a) { a.kind = ActionsAttention::Kind::Flaky; }, false},
        {"another message", [](ActionsAttention &a) { a.message = QStringLiteral("failing since 4 Mar"); }, false},
        {"another workflow", [](ActionsAttention &a) { a.workflow.id = QStringLiteral("acme/api#8"); }, false},
        {"a new name", [](ActionsAttention &a) { a.workflow.name = QStringLiteral("Build"); }, false},
        {"another repository", [](ActionsAttention &a) { a.workflow.repo = QStringLiteral("acme/web"); }, false},
    };
    for (const auto &c : cases) {
        // Each case starts from a fresh copy, so its change is the only difference and the cases
        // do not add up.
        ActionsAttention changed = item;
        c.change(changed);
        EXPECT_EQ(actionsparts::sameAttentionRows(shown, {changed}), c.same) << c.what;
    }
    EXPECT_FALSE(actionsparts::sameAttentionRows(shown, {})) << "a row fewer";
    EXPECT_FALSE(actionsparts::sameAttentionRows(shown, {item, item})) << "a row more";
}

TEST_F(ActionsPageTest, AWindowWithoutRunsSaysSoAndNothingCachedSaysItIsFetching)
{
    // The stored value -6 is the window that the messages below call last year. The fixture's runs
    // are all from March 2025, the year of the fixed clock, so none falls in it. It is set before
    // the page is made, so the page opens on it.
    m_preferences.setValue(metricsWindowSetting.name(), -6);
    const auto page = makePage();
    EXPECT_EQ(page->message(), QStringLiteral("No workflow runs in last year."));
    EXPECT_FALSE(page->tiles()->isVisible());
    EXPECT_FALSE(page->showsLoadingSpinner()) << "nothing is being fetched for a window the history holds";
    const QList<QLabel *> dimmed = page->summary()->findChildren<QLabel *>();
    EXPECT_TRUE(std::any_of(dimmed.begin(), dimmed.end(), [&](const QLabel *label) { return label->text() == page->message(); }))
        << "the sentence dims with the rest of the summary while a sync runs";

    m_store.clearCache();
    // Checked right after the clear, without a turn of the event loop, so the page has to follow
    // the store's change at once.
    EXPECT_EQ(page->message(), QStringLiteral("Fetching workflow runs for last year, repo by repo."));
    EXPECT_TRUE(page->showsLoadingSpinner());
}

// A repository whose runs could never be fetched is named in every window, the ones without runs
// too: it may be why they have none.
TEST_F(ActionsPageTest, AWindowWithoutRunsStillNamesTheRepositoryNeverFetched)
{
    // A copy, not a reference: the store's own history is dropped by clearCache below, and this
    // one still has to be changed and written.
    ActionsHistory history = *m_store.history(QStringLiteral("acme"));
    // The held range starts in the far future and ends in the far past, so it contains no moment
    // at all. The default branch is unset too, as nothing about the repository was ever learned.
    history.repositories.insert(QStringLiteral("acme/docs"), {QStringLiteral("acme/docs"), std::nullopt,
                                                              actionsdates::distantFuture(), actionsdates::distantPast()});
    m_store.clearCache();
    files::makeFolder(m_folder.path());
    files::writeAtomically(m_store.cachePath(QStringLiteral("acme")), actionscache::encode(history));
    m_store.load(QStringLiteral("acme"));
    const QString missing = QStringLiteral("Missing: acme/docs, whose runs could not be fetched.");

    m_preferences.setValue(metricsWindowSetting.name(), -6);
    const auto page = makePage();
    EXPECT_EQ(page->message(), QStringLiteral("No workflow runs in last year."));
    EXPECT_EQ(page->coverage(), missing);

    m_preferences.setValue(metricsWindowSetting.name(), 30);
    // Can be set up after the window has changed, because the figures come from a worker and their
    // signal arrives only once events are handled again.
    QSignalSpy spy(page.get(), &ActionsPage::metricsChanged);
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_TRUE(page->tiles()->isVisible());
    EXPECT_EQ(page->coverage(), missing) << "with runs, the same words";

    // Left out in the settings, it is named no more.
    m_configs.toggleExcludedRepo(QStringLiteral("acme"), QStringLiteral("acme/docs"));
    m_preferences.setValue(metricsWindowSetting.name(), -6);
    // Polls for the final state instead of counting signals. Two settings were changed in a row,
    // and figures that follow the first change alone could arrive before those that follow both.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return page->message() == QStringLiteral("No workflow runs in last year.") && page->coverage().isEmpty(); },
        5000))
        << page->coverage().toStdString();
}

TEST_F(ActionsPageTest, TheRepositoriesTableHasItsEightColumnsARedMarkAndItsRowItems)
{
    const auto page = makePage();
    // The table's content is built straight from the metrics, so columns and cells can be checked
    // as values without reading anything off a drawn table.
    const StatsTableContent repositories = repositoriesTableContent(*page->metrics());
    QStringList titles;
    for (const StatsColumnShape &column : repositories.columns)
        titles.append(column.title);
    EXPECT_EQ(titles, (QStringList{"Repository", "Run time", "Share", "Runs", "Run time trend", "Distribution", "p90", "Failed"}));
    ASSERT_EQ(repositories.rowIDs, (QList<QString>{"acme/api", "acme/web"}));
    // api holds the red workflow: its name carries the red mark and says so in the tooltip.
    const StatsCell api = repositories.cell(0, 0);
    ASSERT_TRUE(std::holds_alternative<TextCell>(api.content));
    EXPECT_EQ(std::get<TextCell>(api.content).text, QStringLiteral("api"));
    EXPECT_EQ(std::get<TextCell>(api.content).trailingSymbol, QStringLiteral("xmark.circle.fill"));
    EXPECT_EQ(std::get<TextCell>(api.content).trailingSymbolToolTip, QStringLiteral("1 workflow failing on the default branch"));
    EXPECT_EQ(api.tooltip, QStringLiteral("acme/api")) << "the whole cell names the repository in full";
    const StatsCell web = repositories.cell(0, 1);
    EXPECT_TRUE(std::get<TextCell>(web.content).trailingSymbol.isEmpty());
    EXPECT_EQ(web.tooltip, QStringLiteral("acme/web"));
    // Run time, Runs and Failed: the figure in digits of one width, its change smaller after it.
    for (const int column : {1, 3, 7}) {
        // Kept in a local because cell points inside it; a pointer into the temporary returned by
        // the call would be left dangling after the statement.
        const StatsCell shown = repositories.cell(column, 0);
        const auto *cell = std::get_if<TextCell>(&shown.content);
        ASSERT_NE(cell, nullptr) << column;
        EXPECT_TRUE(cell->digits) << column;
        EXPECT_TRUE(cell->trailingCaption) << column;
        EXPECT_EQ(StatsTable::trailingFont(*cell).pointSizeF(), theme::font(TextStyle::Caption).pointSizeF()) << column;
        EXPECT_TRUE(digitsOfOneWidth(StatsTable::cellFont(shown))) << column;
    }
    // The trend is a bar per week; the spread a histogram.
    ASSERT_TRUE(std::holds_alternative<SparkCell>(repositories.cell(4, 0).content));
    EXPECT_EQ(std::get<SparkCell>(repositories.cell(4, 0).content).kind, SparkCell::Kind::Bars);
    EXPECT_EQ(std::get<SparkCell>(repositories.cell(5, 0).content).kind, SparkCell::Kind::Histogram);

    // The events table draws its median as a bar.
    const StatsTableContent events = eventsTableContent(page->metrics()->events);
    EXPECT_TRUE(std::holds_alternative<BarCell>(events.cell(3, 0).content));
    EXPECT_EQ(events.cell(0, 0).tooltip, QStringLiteral("push"));

    // A repository's menu opens it on GitHub and leaves it out of the stats.
    EXPECT_EQ(menuItems(page->repositoriesTable(), 0, true), (QStringList{"Open on GitHub", "Exclude acme/api from Stats"}));
    EXPECT_TRUE(m_configs.config(QStringLiteral("acme")).excludedRepos.contains(QStringLiteral("acme/api")));
}

TEST_F(ActionsPageTest, NothingToFlagSaysNothingStandsOut)
{
    // Replaces the history before the page is made, so the page never sees the two failures that
    // SetUp wrote.
    writeHistory(0);
    const auto page = makePage();
    ASSERT_TRUE(page->metrics().has_value());
    ASSERT_TRUE(page->metrics()->attention.isEmpty());
    // The line that nothing stands out takes the place of the rows and is itself the single item
    // of the list.
    ASSERT_EQ(page->attentionItems().size(), 1);
    const auto *words = page->attentionItems().first()->findChild<QLabel *>(QStringLiteral("attentionNone"));
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words->text(), QStringLiteral("Nothing stands out: default branches are green, and no workflow looks flaky or is "
                                            "getting slower."));
}

TEST_F(ActionsPageTest, TheColumnGuideAndItsFootnoteStandAtTheTop)
{
    const auto page = makePage();
    ASSERT_NE(page->guideButton(), nullptr);
    const ColumnGuide &guide = page->guideButton()->guide();
    ASSERT_EQ(guide.groups.size(), 2);
    EXPECT_EQ(guide.groups[0].title, QStringLiteral("Repositories"));
    EXPECT_EQ(guide.groups[0].entries.size(), 4);
    EXPECT_EQ(guide.groups[1].title, QStringLiteral("Workflows"));
    // Asserted, not just expected, because the next line reads the third entry.
    ASSERT_EQ(guide.groups[1].entries.size(), 6);
    EXPECT_EQ(guide.groups[1].entries[2].first, QStringLiteral("Median \u00b7 p90"));
    ASSERT_TRUE(guide.footnote.has_value());
    EXPECT_TRUE(guide.footnote->startsWith(u"Changes compare with the period before, as long as the window."));
    EXPECT_TRUE(guide.footnote->endsWith(u"Only a run's latest attempt is listed."));
}

TEST_F(ActionsPageTest, ASectionsHeaderStaysAtTheTopWhileItsSectionScrolls)
{
    const auto page = makePage();
    // At the default height of 2400 there might be little or nothing to scroll; 700 leaves most of
    // the page below the edge.
    page->resize(1100, 700);
    QApplication::processEvents();
    EXPECT_EQ(page->pinnedHeader(), nullptr) << "at the top every header stands in its place";
    QScrollBar *bar = page->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Scrolled into the repositories table, its header holds the top edge.
    const int tableTop = page->repositoriesTable()->mapTo(page->widget(), QPoint(0, 0)).y();
    // A scroll bar cuts a value off at its maximum. If the target lay beyond it, the page would
    // stop short and the section might never reach the top edge.
    ASSERT_LT(tableTop + 10, bar->maximum());
    // Ten points past the table's top, so the place where its header stands unpinned, above the
    // table, has already left the viewport.
    bar->setValue(tableTop + 10);
    QApplication::processEvents();
    QWidget *pinned = page->pinnedHeader();
    ASSERT_NE(pinned, nullptr);
    EXPECT_TRUE(page->viewport()->isAncestorOf(pinned));
    const QRect inViewport(pinned->mapTo(page->viewport(), QPoint(0, 0)), pinned->size());
    // The header may stand partly above the edge, but the next check wants some of it in view.
    EXPECT_LE(inViewport.top(), 0);
    EXPECT_GT(inViewport.bottom(), 0) << "it shows at the top edge";
    QStringList texts;
    for (const QLabel *label : pinned->findChildren<QLabel *>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains(QStringLiteral("Repositories"))) << texts.join(u'|').toStdString();
    // Its count stands apart from the title, secondary, in digits of one width.
    const auto *count = pinned->findChild<kit::Label *>(QStringLiteral("sectionCount"));
    ASSERT_NE(count, nullptr);
    // The two repositories of the fixture.
    EXPECT_EQ(count->text(), QStringLiteral("2"));
    EXPECT_EQ(count->color(), ThemeColor::TextSecondary);
    EXPECT_TRUE(digitsOfOneWidth(count->font()));
    for (const QLabel *label : pinned->findChildren<QLabel *>())
        EXPECT_EQ(label->font().weight(), QFont::DemiBold) << "every header in one weight: " << label->text().toStdString();
    bar->setValue(0);
    QApplication::processEvents();
    EXPECT_EQ(page->pinnedHeader(), nullptr);
}

TEST_F(ActionsPageTest, TheRunsAndDurationChartsStandOneAboveTheOtherUnderTheRunTime)
{
    const auto page = makePage();
    QCoreApplication::processEvents();
    // Puts the charts into the viewport's coordinates, as they may have different parents and
    // their own geometries could then not be compared.
    const auto frame = [&page](const QWidget *chart) { return QRect(chart->mapTo(page->viewport(), QPoint(0, 0)), chart->size()); };
    const QRect runTime = frame(page->runTimeChart());
    const QRect runs = frame(page->runsChart());
    const QRect durations = frame(page->durationChart());
    EXPECT_GT(runs.top(), runTime.bottom());
    EXPECT_GT(durations.top(), runs.bottom()) << "the durations under the runs, not beside them";
    EXPECT_EQ(durations.left(), runs.left());
    EXPECT_EQ(durations.width(), runs.width());
    EXPECT_GT(runs.width(), page->viewport()->width() / 2) << "each chart takes the width";
}

TEST_F(ActionsPageTest, AHistoryShorterThanTheWindowSaysWhatTheFiguresCover)
{
    const auto page = makePage();
    // No window is stored in this test, so the page uses its default of 30 days, well within the
    // 100 that the history holds.
    EXPECT_TRUE(page->coverage().isEmpty()) << "100 days held cover the 30-day window";
    m_preferences.setValue(metricsWindowSetting.name(), 180);
    QSignalSpy spy(page.get(), &ActionsPage::metricsChanged);
    ASSERT_TRUE(spy.wait(5000));
    // The 100 comes from the date from which the repositories' runs are held, not from the oldest
    // run, which is only 20 days old.
    EXPECT_TRUE(page->coverage().startsWith(u"These figures cover 100 of the window's 180 days: the runs held begin on "))
        << page->coverage().toStdString();
}

TEST_F(ActionsPageTest, TheRunTimeChartReadsOutTheHoveredPeriod)
{
    const auto page = makePage();
    StackedRunTimeChart *chart = page->runTimeBlock();
    EXPECT_EQ(chart->caption(), QStringLiteral("Wall-clock run time, summed. Hover for values."));
    const QList<QDateTime> starts = actionscharts::periodStarts(page->metrics()->stackedRunTime(Granularity::Week));
    ASSERT_GE(starts.size(), 2);
    // The chart takes a position in seconds since the epoch. One hour into the second week lies
    // inside the period and not on its start, so the next check shows that the position is led
    // back to the period's beginning.
    chart->hover(double(starts[1].toSecsSinceEpoch()) + 3600);
    ASSERT_EQ(chart->hovered(), starts[1]);
    EXPECT_TRUE(chart->caption().startsWith(u"Week of ")) << chart->caption().toStdString();
    EXPECT_TRUE(chart->caption().contains(u" in all \u00b7 ")) << chart->caption().toStdString();
    EXPECT_TRUE(chart->caption().contains(u"api ")) << chart->caption().toStdString();
    const kit::Label *readout = chart->block()->captionLabel();
    EXPECT_EQ(readout->font().family(), kit::withMonospacedDigits(theme::font(TextStyle::Callout)).family());
    EXPECT_EQ(readout->color(), ThemeColor::TextSecondary);
    // Only the hovered period's bars stay full.
    for (const chart::BarMark &bar : page->runTimeChart()->chart().bars)
        EXPECT_EQ(bar.opacity < 1, bar.binStart != double(starts[1].toSecsSinceEpoch()));
    // No position means that the pointer has left; text, font and colour must all go back to how
    // they were.
    chart->hover(std::nullopt);
    EXPECT_EQ(chart->caption(), QStringLiteral("Wall-clock run time, summed. Hover for values."));
    EXPECT_EQ(readout->font().family(), theme::font(TextStyle::Callout).family());
    EXPECT_EQ(readout->color(), ThemeColor::TextTertiary);
}

TEST_F(ActionsPageTest, ALongReadoutKeepsToOneLineAndTheChartsWidth)
{
    const auto page = makePage();
    StackedRunTimeChart *chart = page->runTimeBlock();
    const QList<QDateTime> starts = actionscharts::periodStarts(page->metrics()->stackedRunTime(Granularity::Week));
    ASSERT_FALSE(starts.isEmpty());
    chart->hover(double(starts[0].toSecsSinceEpoch()) + 3600);
    const kit::Label *readout = chart->block()->captionLabel();
    // However long the series names, the line asks for no width of its own and is cut to fit.
    EXPECT_LT(readout->minimumSizeHint().width(), 40);
    EXPECT_FALSE(readout->wordWrap());
    // The accessible name carries the full readout, even when the drawn line is cut.
    EXPECT_EQ(readout->name(), chart->caption());
}

TEST_F(ActionsPageTest, OnlyTheWorkflowGroupsNearSightAreMadeUntilScrolledToOrAskedFor)
{
    constexpr int repositories = 40;
    writeManyRepositories(repositories);
    const auto page = makePage(QSize(1100, 700));
    runTurns();
    WorkflowGroups *groups = page->workflowGroups();
    // The list of repositories is complete from the start, although no group has been made yet.
    ASSERT_EQ(groups->repositories().size(), repositories);
    // Looks for the tables that exist at the moment of the call and takes their parents as the
    // groups' boxes. It has to be called anew after each step and, unlike table() or header(),
    // does not cause a group to be made.
    const auto madeGroups = [groups] {
        QList<QWidget *> boxes;
        for (StatsTable *table : groups->findChildren<StatsTable *>())
            boxes.append(table->parentWidget());
        return boxes;
    };
    EXPECT_TRUE(madeGroups().isEmpty()) << "at the top of the page the groups are far out of sight";
    QScrollBar *bar = page->verticalScrollBar();
    const int range = bar->maximum();

    // Scrolled into the middle of the groups: the turn of the scroll makes what it shows, and only that.
    const int groupsTop = groups->mapTo(page->widget(), QPoint(0, 0)).y();
    // The target must lie within the scroll range, or the bar would stop before it and another
    // part of the page would be in sight.
    ASSERT_LT(groupsTop + 2000, range);
    bar->setValue(groupsTop + 2000);
    // Taken before any event is handled, so these are the groups made by the scroll itself.
    const QList<QWidget *> inSight = madeGroups();
    EXPECT_FALSE(inSight.isEmpty());
    EXPECT_TRUE(coversSight(*page, groups, inSight, 0, true));

    // The turns after it make those a page or so ahead, not the rest.
    runTurns();
    const QList<QWidget *> near = madeGroups();
    EXPECT_GT(near.size(), inSight.size());
    EXPECT_LT(near.size(), repositories);
    // The groups made ahead lie out of sight by design, so now only gaps within the sight count as
    // failures.
    EXPECT_TRUE(coversSight(*page, groups, near, 0, false));

    // A taller window shows more of them: those are made in the turns after it.
    page->resize(1100, 1900);
    runTurns();
    EXPECT_TRUE(coversSight(*page, groups, madeGroups(), 0, false));
    EXPECT_LT(madeGroups().size(), repositories);
    // Back to the first height, because the scroll range depends on it and is compared with the
    // first reading at the end.
    page->resize(1100, 700);
    runTurns();

    // Asked for, a group far away is made; every group made, the scroll range is what the rooms held.
    const QString last = groups->repositories().constLast();
    // Asking for a table makes its group, however far from sight it is.
    ASSERT_NE(groups->table(last), nullptr);
    // The last repository is acme/r39, and as 39 divides by 3 it has a single workflow, the
    // failing CI with id 1.
    EXPECT_EQ(groups->table(last)->displayedIDs(), QList<QString>{last + QStringLiteral("#1")});
    for (const QString &repo : groups->repositories())
        ASSERT_NE(groups->header(repo), nullptr) << repo.toStdString();
    EXPECT_EQ(madeGroups().size(), repositories);
    runTurns();
    // The room held for a group before it is made must equal the group's real height. Otherwise
    // the range would change and the page would jump while being scrolled.
    EXPECT_EQ(bar->maximum(), range) << "the rooms kept the scroll range right";
}

TEST_F(ActionsPageTest, AttentionRowsStandTwoPointsApartAndEndWithTheirStripAtTheRight)
{
    writeManyRepositories(3);
    const auto page = makePage();
    // Asking for the items makes all three rows; the turns that follow let the layout place them
    // before they are measured.
    const QList<QWidget *> rows = page->attentionItems();
    runTurns();
    ASSERT_EQ(rows.size(), 3);
    for (qsizetype i = 1; i < rows.size(); ++i)
        EXPECT_EQ(rows[i]->geometry().top() - rows[i - 1]->geometry().bottom() - 1, 2) << "between rows " << i - 1 << " and " << i;
    for (QWidget *row : rows) {
        const auto *strip = row->findChild<OutcomeStrip *>();
        ASSERT_NE(strip, nullptr);
        // Right is the last point inside as well: in a row 300 wide the strip must end at 291,
        // which leaves the points 292 to 299 free.
        EXPECT_EQ(strip->geometry().right(), row->width() - 1 - 8) << "the strip keeps to the row's end, 8 points in";
    }
}

TEST_F(ActionsPageTest, AttentionRowsAreMadeAsTheyNearSightAndEveryOneWhenAsked)
{
    constexpr int repositories = 40;
    writeManyRepositories(repositories);
    const auto page = makePage(QSize(1100, 700));
    runTurns();
    ASSERT_EQ(page->metrics()->attention.size(), repositories);
    // Finds the list by going up from a reason label to its row and from there to the row's
    // parent. Calling attentionItems() instead would make every row and spoil the counts below. It
    // relies on at least one row having been made.
    QWidget *list = page->findChild<QLabel *>(QStringLiteral("attentionReason"))->parentWidget()->parentWidget();
    const auto madeRows = [list] {
        QList<QWidget *> rows;
        for (QLabel *reason : list->findChildren<QLabel *>(QStringLiteral("attentionReason")))
            rows.append(reason->parentWidget());
        return rows;
    };
    const qsizetype atLanding = madeRows().size();
    EXPECT_LT(atLanding, repositories);
    // The rows stand 2 points apart, so a gap of up to 4 is allowed, while a missing row is still
    // noticed.
    EXPECT_TRUE(coversSight(*page, list, madeRows(), 4, false));
    QScrollBar *bar = page->verticalScrollBar();
    const int range = bar->maximum();

    // Scrolled to the list's end: its last rows are made as the scroll shows them.
    const auto [listTop, listBottom] = span(*page, list);
    // The page has not been scrolled yet, so positions in the viewport and values of the bar
    // agree. In a viewport 700 high, a list that ends at 2500 gives 2150, which puts its end at
    // 350, in the middle of the sight.
    bar->setValue(listBottom - page->viewport()->height() / 2);
    // Counted without handling events first, so the scroll itself has to make the rows it
    // uncovers.
    EXPECT_GT(madeRows().size(), atLanding);
    EXPECT_TRUE(coversSight(*page, list, madeRows(), 4, false));
    runTurns();

    // Asked for, every row is made, in the order of the figures.
    const QList<QWidget *> items = page->attentionItems();
    ASSERT_EQ(items.size(), repositories);
    for (qsizetype i = 0; i < items.size(); ++i) {
        const ActionsAttention &item = page->metrics()->attention.at(i);
        // Rows made early, on scrolling and on request must still stand in the order of the
        // metrics, so each row is matched by position through its name, which joins workflow, kind
        // and message.
        EXPECT_EQ(items.at(i)->accessibleName(),
                  item.workflow.name + u' ' + attentionmarks::word(item.kind) + QStringLiteral(": ") + item.message);
    }
    EXPECT_EQ(madeRows().size(), repositories);
    runTurns();
    EXPECT_EQ(bar->maximum(), range) << "the rooms kept the scroll range right";
}

} // namespace
