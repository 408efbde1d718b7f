// A lead opens the list behind a delivery number, then a merged pull request the snapshot does not
// hold: the simulated GitHub serves the history and the description, and the column shows the
// pull request's stage timeline.
#include "stats/DrillColumns.h"
#include "stats/StatsFeature.h"

#include "details/DeliveryTimelines.h"
#include "details/DetailColumns.h"
#include "details/DetailStore.h"
#include "details/SnapshotItems.h"
#include "details/DetailViews.h"
#include "foundation/Async.h"
#include "github/AuthStore.h"
#include "github/PersonalAccounts.h"
#include "stats/MetricDrill.h"
#include "metrics/MetricsStore.h"
#include "overview/DeliveryTiles.h"
#include "org/OrgConfigStore.h"
#include "org/OrgSelections.h"
#include "org/OrgStore.h"
#include "platform/Preferences.h"
#include "platform/WindowState.h"
#include "stats/StatsPages.h"
#include "stats/StatsTable.h"
#include "stats/WindowNumbers.h"
#include "workload/PeopleItems.h"
#include "shell/Registries.h"
#include "shell/Shell.h"
#include "storage/HiddenStore.h"
#include "storage/SyncActivity.h"
#include "storage/UserDatabase.h"
#include "support/FeatureSlices.h"
#include "support/SimTest.h"
#include "ui/AvatarCache.h"
#include "shell/TeamChoice.h"
#include "workload/WorkloadCache.h"

#include <QElapsedTimer>
#include <QListView>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

namespace {

// The syncs, number lookups and column environments all pass this one key, so they read the same
// organisation's data.
const QString acme = QStringLiteral("acme");

// Runs the event loop until `done` holds or `ms` pass; whether it holds.
template<typename Done>
bool waitFor(Done done, int ms = 20000)
{
    // A monotonic clock bounds the wait, so a change of the system time can't stretch or cut it.
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the first sleep, so one that already holds costs nothing.
    // qWait keeps the event loop turning; a plain sleep would hold back the queued results and
    // signals the condition depends on.
    while (!done() && clock.elapsed() < ms)
        QTest::qWait(20);
    // Asked once more after the loop, so a condition that came true during the last 20 ms still
    // counts. `done` is therefore called repeatedly and must have no side effects.
    return done();
}

// Wires real stores to a shell with the stats feature registered, so a test can sync, ask the
// shell for a page and compare it with numbers worked out separately by numbersOf().
class StatsSimTest : public SimTest
{
protected:
    void SetUp() override
    {
        // The base goes first: a fatal assertion inside it returns from the base's SetUp alone, so
        // the check below is what stops this one from carrying on with a half-made setup.
        SimTest::SetUp();
        if (HasFatalFailure())
            return;
        // The stores that take m_auth share this one object, so the token has to be in place
        // before a test's first sync.
        m_auth.setToken(m_token);
        m_configs.addSlices(registerFeatureSlices);
        // A week of merges is enough to drill into.
        m_preferences.setValue(QStringLiteral("metricsWindowDays"), 7);
        // The stores are handed over before the feature is registered, because registerFeature()
        // receives nothing but the shell to reach them through.
        m_shell.provide(m_preferences);
        m_shell.provide(m_auth);
        m_shell.provide(m_metrics);
        m_shell.provide(m_orgs);
        m_shell.provide(m_configs);
        m_shell.provide(m_hidden);
        m_shell.provide(m_details);
        m_shell.provide(m_avatars);
        m_shell.provide(m_workloads);
        statsviews::registerFeature(m_shell);
    }

    // Declaration order is construction order, and later members take references to earlier ones:
    // m_orgs needs five of those above it, m_workloads needs m_orgs, m_configs and m_hidden.
    // Moving a member above one it uses would hand it an object that is not yet built.
    Preferences m_preferences;
    AuthStore m_auth{m_preferences};
    SyncActivity m_activity;
    PersonalAccounts m_accounts{m_preferences};
    UserDatabase m_database{m_preferences};
    OrgConfigStore m_configs{m_database, m_preferences};
    HiddenStore m_hidden{m_database};
    OrgStore m_orgs{m_auth, m_activity, m_database, m_preferences, m_accounts};
    MetricsStore m_metrics{m_auth, m_activity, m_accounts};
    DetailStore m_details{m_auth};
    AvatarCache m_avatars;
    WorkloadCache m_workloads{m_orgs, m_configs, m_hidden, m_preferences};
    // Declared last and so destroyed first, while the stores it was given still exist.
    Shell m_shell;

    //! The delivery numbers of the window `windowId`, as its pages count them.
    std::shared_ptr<const OrgMetrics> numbersOf(const QString &windowId)
    {
        // An empty window id reads the user's own choice, 7 days here; an id with a stored value
        // of its own reads that instead, as the test with window "w1" relies on.
        WindowNumbers numbers({m_metrics, m_orgs, m_configs, m_hidden, m_preferences, windowId, {}}, acme);
        // Settled before reading, since callers use the result at once without running the event
        // loop. The shared pointer keeps the metrics alive after `numbers` goes out of scope.
        numbers.report().settle();
        return numbers.metrics();
    }

    //! The drill of the overview's tile titled `title`.
    static std::optional<MetricDrill> tileDrill(const OrgMetrics &metrics, const QString &title)
    {
        // Tiles are matched by their exact title, so renaming one in the overview makes this
        // return nothing and the caller's assertion fail.
        for (const StatTile &tile : deliverytiles::summaryTiles(metrics, QDateTime::currentDateTimeUtc())) {
            if (tile.title == title)
                return tile.drill;
        }
        return std::nullopt;
    }
};

} // namespace

// One long path in which each step uses the one before: sync, tile, drill column, hide and unhide,
// click, pull request column, description.
TEST_F(StatsSimTest, ADrillLeadsToAMergedPullRequestWithItsTimelineAndDescription)
{
    // The history has to be in before numbersOf() is asked, as the numbers are worked out from it.
    async::runToCompletion(m_metrics.sync(acme, 7, true));
    ASSERT_TRUE(m_metrics.history(acme)) << m_metrics.error(acme).value_or(QString()).toStdString();

    // The overview's cycle-time tile names the list behind it.
    const std::shared_ptr<const OrgMetrics> numbers = numbersOf(QString());
    ASSERT_NE(numbers, nullptr);
    const std::optional<MetricDrill> drill = tileDrill(*numbers, QStringLiteral("Cycle time"));
    ASSERT_TRUE(drill);
    EXPECT_EQ(*drill, MetricDrill::of(MetricDrill::Kind::CycleTime));

    // Choosing a row calls back into this list instead of navigating, so the test can see what
    // would have opened and make that page itself.
    QList<DetailSelection> pushed;
    const DetailEnvironment environment{acme, [&pushed](const DetailSelection &selection) { pushed.append(selection); }};
    QWidget parent;
    // The cast gives null when the shell makes another kind of page for the drill, which the
    // assertion below reports.
    auto *column = qobject_cast<MetricColumn *>(
        m_shell.detailPages().make(DetailSelection{MetricDrillSelection{*drill}}, environment, &parent));
    ASSERT_NE(column, nullptr);
    // The column exists before its rows do. Sections are checked for emptiness before first() is
    // called, as first() must not be called on an empty list.
    ASSERT_TRUE(waitFor([column] {
        return !column->content().sections.isEmpty() && !column->content().sections.first().rows.isEmpty();
    }));
    EXPECT_EQ(column->content().title, QStringLiteral("Cycle time"));

    // A row's menu hides its pull request, which stays listed, dimmed, and can be unhidden.
    std::unique_ptr<QMenu> menu = column->menuFor(1);
    ASSERT_NE(menu, nullptr);
    // Two actions because this environment sets no addOpenElsewhere: the hide toggle at 0 and the
    // GitHub link at 1. With that callback set, its own actions come in front and the indexes
    // shift.
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("Open on GitHub"));
    // The model counts the section header as row 0, so model row 1 is the section's first content
    // row. Its target is kept to tell later whether the same pull request still stands there.
    const QString hiddenTarget = column->model().rowAt(1)->target;
    const qsizetype listed = column->content().sections.first().rows.size();
    // Attached before the action is triggered, so a reset that comes straight away is counted too.
    QSignalSpy redrawn(&column->model(), &QAbstractItemModel::modelReset);
    menu->actions()[0]->trigger();
    // Checked with no wait in between: the store's flag and the row's hidden role change within
    // the trigger, ahead of the recount.
    EXPECT_TRUE(m_hidden.isHidden(column->model().rowAt(1)->target));
    EXPECT_TRUE(column->model().index(1, 0).data(DrillRowsModel::HiddenRole).toBool());
    // The window's numbers are worked out again without it (on a worker); the column still lists
    // it in place.
    ASSERT_TRUE(waitFor([&] { return redrawn.count() > 0; }));
    // A wait for something that must not happen: it runs the full three seconds when the row
    // stays, and ends early, failing, as soon as the row count changes.
    EXPECT_FALSE(waitFor([&] { return column->content().sections.first().rows.size() != listed; }, 3000))
        << "the hidden pull request left the list";
    ASSERT_EQ(column->model().rowAt(1)->target, hiddenTarget);
    EXPECT_TRUE(column->model().index(1, 0).data(DrillRowsModel::HiddenRole).toBool());
    // Its header counts what the numbers count: the merged pull requests without the hidden one.
    const auto headerCount = [column] {
        // The count is the piece after the last double space: a header reading "Merged  12" gives
        // "12" and then 12. Text that is not a number gives 0.
        return column->model().index(0, 0).data().toString().section(QStringLiteral("  "), -1).toLongLong();
    };
    // The list and its header differ by design here: with 12 rows and one hidden, 12 stay listed
    // and the header says 11.
    EXPECT_EQ(headerCount(), listed - 1);
    const std::shared_ptr<const OrgMetrics> withoutIt = numbersOf(QString());
    ASSERT_NE(withoutIt, nullptr);
    // The same count reached independently, from numbers worked out afresh while the pull request
    // is hidden.
    EXPECT_EQ(headerCount(), withoutIt->merged.size());
    // A new menu is asked for because the first was built while the row was not hidden; the toggle
    // at index 0 now carries the opposite label.
    std::unique_ptr<QMenu> again = column->menuFor(1);
    EXPECT_EQ(again->actions()[0]->text(), QStringLiteral("Unhide"));
    again->actions()[0]->trigger();
    EXPECT_FALSE(m_hidden.isHidden(column->model().rowAt(1)->target));
    // Counted again once the numbers are worked out with it.
    EXPECT_TRUE(waitFor([&] { return headerCount() == listed; })) << headerCount() << " of " << listed;
    EXPECT_EQ(column->menuFor(0), nullptr); // the section's header

    // Choosing the slowest pull request opens it next.
    parent.resize(600, 800);
    // The list needs a size and has to be shown before its rows have places on screen that a click
    // can hit.
    parent.show();
    column->resize(600, 800);
    column->show();
    QListView *list = column->list();
    const QModelIndex first = column->model().index(1, 0); // under the section's header
    // Scrolled into view first, since a click on a row outside the visible area would miss it.
    list->scrollTo(first);
    // visualRect() is in the viewport's coordinates, so the click is sent to the viewport and not
    // to the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(first).center());
    // One click must give exactly one selection; the assertion also guards the first() below.
    ASSERT_EQ(pushed.size(), 1);
    const auto *pull = pushed.first().as<PullRequestSelection>();
    ASSERT_NE(pull, nullptr);

    // The snapshot was never fetched: the pull request is known only from the delivery numbers.
    auto *merged = qobject_cast<MetricPullRequestColumn *>(m_shell.detailPages().make(pushed.first(), environment, &parent));
    // The column comes back directly because the drill column above is still open with the
    // window's numbers. When no page holds them, another widget is returned first, as the next
    // test shows.
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->pullRequest().id, pull->id);
    // The number of stages may vary, so the test fixes a minimum and the two ends instead of the
    // whole list.
    ASSERT_GE(merged->timeline()->rows().size(), 4);
    EXPECT_EQ(merged->timeline()->rows().first().label, QStringLiteral("First commit"));
    EXPECT_EQ(merged->timeline()->rows().last().label, QStringLiteral("Merged"));
    parent.resize(600, 900);
    parent.show();
    merged->show();
    auto *description = merged->findChild<DescriptionSections *>();
    ASSERT_NE(description, nullptr);
    // Waits for loading to end, not for success, so a failed load stops the wait at once and shows
    // up in the check below instead of running out the 20 seconds.
    ASSERT_TRUE(waitFor([description] { return description->state() != DescriptionSections::State::Loading; }));
    EXPECT_EQ(description->state(), DescriptionSections::State::Loaded);
    // The fetched detail is also in the shared store, under the pull request's id.
    EXPECT_NE(m_details.detail(pull->id), nullptr);
}

// Covers both outcomes of opening a pull request while the numbers are still being worked out: its
// id turns up in them, or it does not.
TEST_F(StatsSimTest, AMergedPullRequestOpenedBeforeTheWindowsNumbersShowsWhenTheyLand)
{
    async::runToCompletion(m_metrics.sync(acme, 7, true));
    ASSERT_TRUE(m_metrics.history(acme)) << m_metrics.error(acme).value_or(QString()).toStdString();
    const std::shared_ptr<const OrgMetrics> numbers = numbersOf(QString());
    ASSERT_NE(numbers, nullptr);
    // Guards the first() in the cases below.
    ASSERT_FALSE(numbers->merged.isEmpty());
    struct Case
    {
        const char *name;
        QString id;
        bool found; //!< its column once they land, else the page saying it is not in this view
    };
    const QList<Case> cases{{"in the numbers", numbers->merged.first().id, true},
                            {"not in them", QStringLiteral("PR_not_merged_here"), false}};
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        // No page holds the window's numbers yet: opening the pull request starts them.
        QWidget parent;
        QWidget *page = m_shell.detailPages().make(DetailSelection{PullRequestSelection{each.id}},
                                                   DetailEnvironment{acme, {}}, &parent);
        ASSERT_NE(page, nullptr);
        // Made at once, without waiting for the worker.
        EXPECT_EQ(qobject_cast<MetricPullRequestColumn *>(page), nullptr);
        // Neither outcome is there yet, and neither can be before the event loop runs and delivers
        // the worker's result.
        EXPECT_EQ(page->findChild<MetricPullRequestColumn *>(), nullptr);
        EXPECT_EQ(page->findChild<QWidget *>(QStringLiteral("placeholder")), nullptr);
        if (each.found) {
            ASSERT_TRUE(waitFor([page] { return page->findChild<MetricPullRequestColumn *>() != nullptr; }));
            // The column arrives as a descendant of the page made earlier, so the page pointer
            // stays valid and findChild() reaches the column inside it.
            EXPECT_EQ(page->findChild<MetricPullRequestColumn *>()->pullRequest().id, each.id);
        } else {
            ASSERT_TRUE(waitFor([page] { return page->findChild<QWidget *>(QStringLiteral("placeholder")) != nullptr; }));
            // The page announces its title through a dynamic property, which is read by name.
            EXPECT_EQ(page->property("selectionTitle").toString(), QStringLiteral("Not in this view"));
        }
    }
}

// Needs the organisation's snapshot and no metrics sync, since open pull requests come from the
// workload.
TEST_F(StatsSimTest, TheListsBehindTheRightNowTilesFollowTheWindowsTeam)
{
    async::runToCompletion(m_orgs.refresh(acme, OrgStore::RefreshMode::Full));
    const OrgSnapshot *snapshot = m_orgs.snapshot(acme);
    ASSERT_NE(snapshot, nullptr);
    ASSERT_FALSE(snapshot->teams.isEmpty());
    // Copied, so the id used further down does not depend on the snapshot staying where it is.
    const Team team = snapshot->teams.first();
    const qsizetype whole = m_workloads.workload(acme)->openPullRequests().size();
    const qsizetype narrowed = m_workloads.workload(acme, team.id)->openPullRequests().size();
    // If the team covered everyone, both counts would be equal and the checks below would pass
    // even for a list that ignores the team.
    ASSERT_LT(narrowed, whole) << "the world's team is not everyone";

    // Declared before `parent`, so it outlives the widgets, which hold on to it through the
    // pointer in the environment.
    TeamChoice choice;
    DetailEnvironment environment{acme, [](const DetailSelection &) {}};
    environment.team = &choice;
    QWidget parent;
    auto *column = qobject_cast<MetricColumn *>(m_shell.detailPages().make(
        DetailSelection{MetricDrillSelection{MetricDrill::of(MetricDrill::Kind::OpenPullRequests)}}, environment, &parent));
    ASSERT_NE(column, nullptr);
    // Gives -1 when there is no section at all, so that a missing list is not mistaken for one
    // with zero rows.
    const auto rows = [column] {
        return column->content().sections.isEmpty() ? qsizetype(-1) : column->content().sections.first().rows.size();
    };
    EXPECT_EQ(rows(), whole);
    // The list is compared right after each change with no wait, so it must follow the choice
    // within setId(). Passing nullopt goes back to the whole organisation.
    choice.setId(team.id);
    EXPECT_EQ(rows(), narrowed) << "the list the team's tile opens counts what the tile counted";
    choice.setId(std::nullopt);
    EXPECT_EQ(rows(), whole);
}

TEST_F(StatsSimTest, AListBehindANumberCountsInItsWindowsMetricsWindow)
{
    async::runToCompletion(m_metrics.sync(acme, 7, true));
    ASSERT_TRUE(m_metrics.history(acme));
    // This window looks at the last three days while the user's choice is a week.
    const QString window = QStringLiteral("w1");
    // Stored under the window's own key, leaving the plain key at 7. It has to be set before
    // numbersOf(window) reads it.
    m_preferences.setValue(WindowState::storedKey(window, metricsWindowSetting.name()), 3);
    const std::shared_ptr<const OrgMetrics> week = numbersOf(QString());
    const std::shared_ptr<const OrgMetrics> days = numbersOf(window);
    ASSERT_TRUE(week && days);
    // The two windows must differ in count, or the loop below could not tell which one a column
    // used.
    ASSERT_LT(days->merged.size(), week->merged.size()) << "the world merges every day";

    struct Case
    {
        QString windowId;
        qsizetype merged;
    };
    for (const Case &c : {Case{QString(), week->merged.size()}, Case{window, days->merged.size()}}) {
        SCOPED_TRACE(c.windowId.toStdString());
        DetailEnvironment environment{acme, [](const DetailSelection &) {}};
        environment.windowId = c.windowId;
        QWidget parent;
        auto *column = qobject_cast<MetricColumn *>(m_shell.detailPages().make(
            DetailSelection{MetricDrillSelection{MetricDrill::of(MetricDrill::Kind::Merged)}}, environment, &parent));
        ASSERT_NE(column, nullptr);
        // The numbers are worked out on a worker; once in, they are the window's.
        waitFor([column, &c] {
            // A wait that times out falls through to the checks below, which then print the actual
            // and the expected count.
            return !column->content().sections.isEmpty() && column->content().sections.first().rows.size() == c.merged;
        });
        ASSERT_FALSE(column->content().sections.isEmpty());
        EXPECT_EQ(column->content().sections.first().rows.size(), c.merged);
    }
}

TEST_F(StatsSimTest, TheItemColumnOfAMergedPullRequestShowsItsStageTimeline)
{
    async::runToCompletion(m_metrics.sync(acme, 7, true));
    const std::shared_ptr<const OrgMetrics> numbers = numbersOf(QString());
    ASSERT_TRUE(numbers && !numbers->merged.isEmpty());
    // A reference into the metrics, valid as long as `numbers` holds them.
    const MetricPullRequest &record = numbers->merged.first();
    // The feature puts this into the shell when it registers. `make` is a callable that can be
    // empty, so it is checked along with the pointer.
    const DeliveryTimelines *timelines = m_shell.find<DeliveryTimelines>();
    ASSERT_TRUE(timelines && timelines->make);

    // The pull request as the snapshot holds it: merged, and open.
    PullRequest merged;
    merged.id = record.id;
    merged.number = record.number;
    merged.title = record.title;
    merged.repo = record.repo;
    merged.state = QStringLiteral("MERGED");
    merged.createdAt = record.createdAt;
    merged.mergedAt = record.mergedAt;
    PullRequest open = merged;
    // An id the numbers do not contain; the final check below reuses it for a lookup that finds
    // nothing.
    open.id = QStringLiteral("PR_not_in_the_numbers");
    open.state = QStringLiteral("OPEN");
    open.mergedAt = std::nullopt;

    // Left empty: the column gets its pull request directly, and the timeline comes from the
    // delivery numbers.
    const OrgSnapshot snapshot;
    const SnapshotItems items(snapshot);
    ColumnEnvironment environment{m_details, m_avatars, [](const DetailSelection &) {}};
    environment.org = acme;
    environment.deliveryTimeline = [timelines](const QString &id, QWidget *parent) {
        return timelines->make(acme, QString(), nullptr, id, parent);
    };
    QWidget parent;
    struct Case
    {
        const PullRequest *pull;
        bool timeline;
    };
    for (const Case &c : {Case{&merged, true}, Case{&open, false}}) {
        SCOPED_TRACE(c.pull->state.toStdString());
        auto *column = new PullRequestColumn(*c.pull, items, environment, &parent);
        // Two things can be missing: the place for the timeline, or the timeline inside it. Both
        // give null, and the place can exist well before its content.
        const auto timelineOf = [column] {
            return column->deliveryTimeline() ? column->deliveryTimeline()->findChild<TimelineSection *>() : nullptr;
        };
        if (c.timeline) {
            // The column opens before the window's numbers are worked out; the timeline follows.
            ASSERT_NE(column->deliveryTimeline(), nullptr);
            EXPECT_EQ(timelineOf(), nullptr);
            EXPECT_TRUE(waitFor([&] { return timelineOf() != nullptr; }));
        }
        auto *timeline = timelineOf();
        EXPECT_EQ(timeline != nullptr, c.timeline);
        if (timeline) {
            EXPECT_EQ(timeline->rows().last().label, QStringLiteral("Merged"));
            // The last stage carries the merge time of the record itself, which ties the timeline
            // to this pull request and not just to any merged one.
            EXPECT_EQ(timeline->rows().last().at, record.mergedAt);
        }
    }
    // A pull request the numbers do not hold has its place, empty and hidden, until they do.
    QWidget *none = timelines->make(acme, QString(), nullptr, open.id, &parent);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->isHidden());
    EXPECT_EQ(none->findChild<TimelineSection *>(), nullptr);
}

TEST_F(StatsSimTest, ADrillRowsMenuOpensItsPullRequestInANewTabOrWindow)
{
    async::runToCompletion(m_metrics.sync(acme, 7, true));
    ASSERT_TRUE(m_metrics.history(acme)) << m_metrics.error(acme).value_or(QString()).toStdString();
    QList<DetailSelection> elsewhere;
    DetailEnvironment environment{acme, [](const DetailSelection &) {}};
    // The destination is copied into each action because the action is triggered after this
    // callback has returned; the list is captured by reference so that the test sees the result.
    environment.addOpenElsewhere = [&elsewhere](QMenu &menu, const DetailSelection &destination) {
        menu.addAction(QStringLiteral("Open in New Tab"), [&elsewhere, destination] { elsewhere.append(destination); });
        menu.addAction(QStringLiteral("Open in New Window"), [&elsewhere, destination] { elsewhere.append(destination); });
    };
    QWidget parent;
    auto *column = qobject_cast<MetricColumn *>(m_shell.detailPages().make(
        DetailSelection{MetricDrillSelection{MetricDrill::of(MetricDrill::Kind::CycleTime)}}, environment, &parent));
    ASSERT_NE(column, nullptr);
    ASSERT_TRUE(waitFor([column] {
        return !column->content().sections.isEmpty() && !column->content().sections.first().rows.isEmpty();
    }));
    std::unique_ptr<QMenu> menu = column->menuFor(1);
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts.append(action->text());
    ASSERT_GE(texts.size(), 4);
    // The callback's actions come first, then Hide, so index 0 is the new tab action triggered
    // below.
    EXPECT_EQ(texts.mid(0, 3), (QStringList{QStringLiteral("Open in New Tab"), QStringLiteral("Open in New Window"), QStringLiteral("Hide")}));
    menu->actions()[0]->trigger();
    ASSERT_EQ(elsewhere.size(), 1);
    ASSERT_TRUE(elsewhere[0].as<PullRequestSelection>());
    // The menu hands over the pull request of the row it was opened for, not a neighbour's.
    EXPECT_EQ(elsewhere[0].as<PullRequestSelection>()->id, column->model().rowAt(1)->target);
}

TEST_F(StatsSimTest, ThePeopleTableShowsPicturesOpensRowsElsewhereAndMarksTheRowItOpened)
{
    async::runToCompletion(m_metrics.sync(acme, 7, true));
    ASSERT_TRUE(m_metrics.history(acme)) << m_metrics.error(acme).value_or(QString()).toStdString();
    QList<DetailSelection> pushed;
    QList<DetailSelection> elsewhere;
    PageEnvironment environment{acme, [&pushed](const DetailSelection &selection) { pushed.append(selection); }};
    environment.addOpenElsewhere = [&elsewhere](QMenu &menu, const DetailSelection &destination) {
        menu.addAction(QStringLiteral("Open in New Tab"), [&elsewhere, destination] { elsewhere.append(destination); });
        menu.addAction(QStringLiteral("Open in New Window"), [&elsewhere, destination] { elsewhere.append(destination); });
    };
    QWidget parent;
    // A top-level page is looked up by its id and made from a PageEnvironment, unlike the detail
    // pages of the other tests.
    const TopLevelPage *people = m_shell.pages().find(peopleitems::peoplePage);
    ASSERT_NE(people, nullptr);
    auto *page = qobject_cast<StatsPage *>(people->make(environment, &parent));
    ASSERT_NE(page, nullptr);
    StatsTable *table = page->table();
    EXPECT_NE(table->avatars(), nullptr) << "person cells show their pictures";
    // The table is built empty and gets its rows once the numbers are in.
    ASSERT_TRUE(waitFor([table] { return !table->displayedIDs().isEmpty(); }));
    // The first displayed id belongs to row 0, the row clicked at the end.
    const QString first = table->displayedIDs().first();

    QMenu menu;
    table->fillContextMenu(menu, first);
    QStringList texts;
    for (const QAction *action : menu.actions())
        texts.append(action->text());
    ASSERT_GE(texts.size(), 3);
    EXPECT_EQ(texts.mid(0, 2), (QStringList{QStringLiteral("Open in New Tab"), QStringLiteral("Open in New Window")}));
    // The label is built from the row's id: for an id "ada" it would read "Exclude ada from
    // Stats".
    EXPECT_EQ(texts.last(), QStringLiteral("Exclude ") + first + QStringLiteral(" from Stats"));
    menu.actions()[0]->trigger();
    ASSERT_EQ(elsewhere.size(), 1);
    // Opening elsewhere carries the person's own drill, compared by value.
    EXPECT_EQ(elsewhere[0], DetailSelection(MetricDrillSelection{MetricDrill::personStats(first)}));

    parent.resize(1200, 800);
    page->resize(1200, 800);
    // Sized and shown before the click, as rowRect() must give a place that is really on screen.
    parent.show();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->rowRect(0).center());
    ASSERT_EQ(pushed.size(), 1);
    // The mark is kept as the row's id, so it is compared with `first` and not with a row number.
    EXPECT_EQ(table->selectedID(), first) << "the row whose drill is open is marked";
}
