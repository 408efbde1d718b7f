// The Activity page's 14-day work log and one day's stand-up on a history the size of the large
// organisation's (200 people, 80 repositories, 20,000 pull requests over a year with their commits
// and reviews, 30,000 issues with their board moves), as the pages work them out once per change
// of their inputs: the visible pull requests, the events in the window, their buckets and the
// packing of every cell; and the stand-up's attribution over every visible pull request and issue.
// Then each of the page's painted views (the grid, the threads, the punchcards) painting what a
// 1000-point window shows of its 200 people, as at every scroll and hover of the Activity page. And
// the page itself over the large organisation's snapshot and that history: a change of what it
// shows (Earlier, then Today) in each view, timed as this thread's own CPU time from the click until
// the new figures are shown and painted, so what a worker makes meanwhile does not count. One frame
// is 16 ms. Beside each, the floor measured in the same run: one pass over every pull request
// comparing one string with its repository. And the stand-up's "By Person" rows of that day in a
// 1280 by 800 window: made for a first visit, made again with nothing changed, with the commits
// listed, and for the next day, run as the event loop runs them, a turn at a time until the rows
// have settled and painted; `worst_turn_ms` is the longest turn, which is what holds the window.
#include "BaseStores.h"
#include "FloorRatio.h"
#include "LargeSnapshot.h"
#include "LargeWorld.h"
#include "MainThreadBusy.h"
#include "SettleTurns.h"

#include "app/FeatureSlices.h"
#include "dates/BankHolidays.h"
#include "dates/PeopleDatesStore.h"
#include "foundation/Files.h"
#include "foundation/Json.h"
#include "foundation/Async.h"
#include "github/AuthStore.h"
#include "github/PersonalAccounts.h"
#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "platform/Preferences.h"
#include "storage/HiddenStore.h"
#include "storage/SyncActivity.h"
#include "storage/UserDatabase.h"
#include "workload/WorkloadCache.h"
#include "worklog/Punchcard.h"
#include "issues/IssueStore.h"
#include "issues/StandupTimelineList.h"
#include "ui/AvatarCache.h"
#include "worklog/Standup.h"
#include "worklog/ThreadLanes.h"
#include "worklog/WorkLogGrid.h"
#include "worklog/WorkLogStore.h"
#include "worklog/views/ActivityPage.h"
#include "worklog/views/StandupPage.h"
#include "worklog/views/StandupViews.h"
#include "ui/SlicedTeardown.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWindow>
#include <QVBoxLayout>

#include <functional>

#include <benchmark/benchmark.h>

#include <QRandomGenerator>

namespace {

WorkLogHistory g_history;
QList<IssueRecord> g_issues;
QList<const IssueRecord *> g_issuePointers;
QList<Person> g_people;
floorratio::Summaries g_summaries;
const QTimeZone kZone("Europe/Berlin");
const QDateTime kNow(QDate(2025, 6, 4), QTime(9, 0), Qt::UTC);

void makeHistory()
{
    QRandomGenerator random(11);
    QStringList logins;
    for (int p = 0; p < 200; ++p) {
        logins.append(largesnapshot::login(p));
        g_people.append({logins.last(), QStringLiteral("Person %1").arg(p), std::nullopt});
    }
    static const char *const states[] = {"APPROVED", "COMMENTED", "CHANGES_REQUESTED"};
    for (int n = 1; n <= 20000; ++n) {
        WorkLogPullRequest pull;
        pull.id = QStringLiteral("PR_%1").arg(n);
        pull.number = n;
        pull.title = QStringLiteral("Change number %1").arg(n);
        pull.repo = QStringLiteral("acme/repo-%1").arg(random.bounded(80));
        pull.url = QUrl(QStringLiteral("https://github.com/") + pull.repo + QStringLiteral("/pull/%1").arg(n));
        pull.author = logins[int(random.bounded(200))];
        pull.createdAt = kNow.addSecs(-qint64(random.bounded(365 * 86400)));
        const int commits = 1 + int(random.bounded(5));
        QDateTime at = pull.createdAt.addSecs(-qint64(random.bounded(86400)));
        for (int c = 0; c < commits; ++c) {
            at = at.addSecs(qint64(random.bounded(6 * 3600)));
            pull.commits.append({at, pull.author, qint64(random.bounded(200)), qint64(random.bounded(80)), 3600, std::nullopt, std::nullopt});
        }
        for (int r = 0, count = int(random.bounded(3)); r < count; ++r)
            pull.reviews.append({at.addSecs(qint64(random.bounded(86400))), logins[int(random.bounded(200))],
                                 QString::fromLatin1(states[random.bounded(3)])});
        if (random.bounded(10) < 8) {
            pull.mergedAt = at.addSecs(qint64(random.bounded(2 * 86400)));
            pull.mergedBy = logins[int(random.bounded(200))];
            pull.closedAt = pull.mergedAt;
        }
        g_history.pullRequests.insert(pull.id, pull);
    }
    for (int n = 1; n <= 30000; ++n) {
        IssueRecord issue;
        issue.id = QStringLiteral("I_%1").arg(n);
        issue.number = n;
        issue.title = QStringLiteral("Issue %1").arg(n);
        issue.repo = QStringLiteral("acme/repo-%1").arg(random.bounded(80));
        issue.author = logins[int(random.bounded(200))];
        issue.assignees = {logins[int(random.bounded(200))]};
        issue.createdAt = kNow.addSecs(-qint64(random.bounded(365 * 86400)));
        issue.statusChanges = {{issue.createdAt.addSecs(3600), QStringLiteral("In Progress"), std::nullopt, std::nullopt}};
        if (random.bounded(2) == 0) {
            issue.closedAt = issue.createdAt.addSecs(qint64(random.bounded(20 * 86400)));
            issue.statusChanges.append({*issue.closedAt, QStringLiteral("Done"), std::nullopt, std::nullopt});
        }
        g_issues.append(issue);
    }
    for (const IssueRecord &issue : std::as_const(g_issues))
        g_issuePointers.append(&issue);
}

double pullsFloor()
{
    static const QString probe = QStringLiteral("acme/repo-none");
    const auto start = std::chrono::steady_clock::now();
    qsizetype equal = 0;
    for (const WorkLogPullRequest &pull : std::as_const(g_history.pullRequests))
        equal += pull.repo == probe ? 1 : 0;
    benchmark::DoNotOptimize(equal);
    return floorratio::secondsSince(start);
}

template<typename Work>
void timed(benchmark::State &state, Work work, const char *what, const QString &over)
{
    floorratio::timedAgainstFloor(state, g_summaries, std::move(work), pullsFloor, what, over);
}

void BM_WorkLogGrid(benchmark::State &state)
{
    timed(
        state,
        [] {
            const QList<WorkLogColumn> columns = worklog::columns(WorkLogScale::Days, 0, kNow, kZone);
            const QList<const WorkLogPullRequest *> visible = worklog::visiblePullRequests(g_history, OrgFilters{}, {});
            const WorkLogGrid grid = WorkLogGrid::make(visible, columns, WorkLogScale::Days, g_people, kZone);
            benchmark::DoNotOptimize(grid.rows.size());
        },
        "14-day work log of 200 people", QStringLiteral("%1 pull requests").arg(g_history.pullRequests.size()));
}

void BM_Standup(benchmark::State &state)
{
    const QDateTime start(QDate(2025, 6, 3), QTime(0, 0), kZone);
    timed(
        state,
        [&] {
            const QList<const WorkLogPullRequest *> visible = worklog::visiblePullRequests(g_history, OrgFilters{}, {});
            const Standup standup = Standup::make(start, start.addDays(1), g_people, visible, g_issuePointers, OrgFilters{}, {});
            benchmark::DoNotOptimize(standup.entries.size());
        },
        "One day's stand-up", QStringLiteral("%1 pull requests and %2 issues").arg(g_history.pullRequests.size()).arg(g_issues.size()));
}

//! Paints the part a scroll area of a 1000-point window shows, half-way down `view`.
template <typename View>
void timedWindowPaint(benchmark::State &state, View &view, const char *what, const QString &over,
                      const std::function<void()> &before = {})
{
    view.resize(1400, std::max(view.sizeHint().height(), view.minimumHeight()));
    QImage image(QSize(1401, 1000), QImage::Format_ARGB32_Premultiplied);
    const int top = view.height() / 2;
    timed(
        state,
        [&] {
            if (before)
                before();
            view.render(&image, QPoint(), QRegion(0, top, view.width(), 1000));
            benchmark::DoNotOptimize(image.constBits());
        },
        what, over);
}

void BM_WorkLogGridPaint(benchmark::State &state)
{
    const QList<WorkLogColumn> columns = worklog::columns(WorkLogScale::Days, 0, kNow, kZone);
    const QList<const WorkLogPullRequest *> visible = worklog::visiblePullRequests(g_history, OrgFilters{}, {});
    const WorkLogGrid grid = WorkLogGrid::make(visible, columns, WorkLogScale::Days, g_people, kZone);
    QList<WorkLogGridView::Row> rows;
    for (const WorkLogGrid::Row &gridRow : grid.rows) {
        WorkLogGridView::Row row{gridRow.person, {}, {}, {}};
        for (const WorkLogColumn &column : columns) {
            const QList<PackedDot> *dots = gridRow.cell(column.start);
            row.cells.append(dots ? *dots : QList<PackedDot>());
            row.dayOff.append(false);
            row.marks.append(std::nullopt);
        }
        rows.append(std::move(row));
    }
    WorkLogGridView view;
    view.setContent(columns, WorkLogScale::Days, std::move(rows), kZone);
    // Drawn afresh each time, as a change of the figures or of the width asks for: the grid keeps
    // the rows it drew, and a window's height of kept rows is only copied.
    const bool afresh = state.range(0) != 0;
    int width = 1400;
    timedWindowPaint(state, view,
                     afresh ? "Work log grid of 200 people, drawing a window's height of it afresh"
                            : "Work log grid of 200 people, painting a window's height of it",
                     QStringLiteral("%1 rows of %2 days").arg(grid.rows.size()).arg(columns.size()), [&] {
                         if (!afresh)
                             return;
                         width = width == 1400 ? 1401 : 1400;
                         view.resize(width, view.height());
                     });
}

void BM_ThreadsPaint(benchmark::State &state)
{
    const QList<WorkLogColumn> columns = worklog::columns(WorkLogScale::Days, 0, kNow, kZone);
    const QList<const WorkLogPullRequest *> visible = worklog::visiblePullRequests(g_history, OrgFilters{}, {});
    const ThreadLanes lanes = ThreadLanes::make(worklog::copies(visible), g_people, columns.first().start, columns.last().end, kNow);
    QList<ThreadsView::Lane> painted;
    for (const ThreadLanes::Lane &lane : lanes.lanes)
        painted.append({lane, {}, QList<bool>(columns.size(), false)});
    ThreadsView view;
    view.setContent(columns, WorkLogScale::Days, std::move(painted), kZone);
    timedWindowPaint(state, view, "Threads of 200 people, painting a window's height of them",
                     QStringLiteral("%1 lanes of %2 days").arg(lanes.lanes.size()).arg(columns.size()));
}

void BM_PunchcardsPaint(benchmark::State &state)
{
    const QList<WorkLogColumn> columns = worklog::columns(WorkLogScale::Days, 0, kNow, kZone);
    const QList<const WorkLogPullRequest *> visible = worklog::visiblePullRequests(g_history, OrgFilters{}, {});
    QList<PunchcardsView::Card> cards;
    for (Punchcard &card : Punchcard::build(worklog::copies(visible), g_people, columns.first().start, columns.last().end, {},
                                            WorkWeek::defaultWeek(), kZone))
        cards.append({std::move(card), WorkWeek::defaultWeek(), {}, std::nullopt});
    PunchcardsView view;
    view.resize(1400, 1000);
    view.setContent(std::move(cards));
    timedWindowPaint(state, view, "Punchcards of 200 people, painting a window's height of them",
                     QStringLiteral("%1 cards").arg(g_people.size()));
}

const QString orgLogin = QStringLiteral("acme");

//! The stores the page reads: the large organisation's snapshot (its 200 people) and the history,
//! read from their cache files as at a launch.
struct PageStores : BaseStores
{
    explicit PageStores(const WorkLogHistory &source = g_history)
    {
        OrgSnapshot snapshot = largesnapshot::make();
        snapshot.orgLogin = orgLogin;
        const QString snapshotFile = OrgStore::snapshotPath(orgLogin);
        files::makeFolder(QFileInfo(snapshotFile).absolutePath());
        files::writeAtomically(snapshotFile, json::encode(snapshot));
        async::runToCompletion(orgs.loadSnapshot(orgLogin));
        if (!orgs.snapshot(orgLogin))
            benchFail(QStringLiteral("the snapshot did not load"));
        files::makeFolder(workLog.folder());
        WorkLogHistory history = source;
        history.version = WorkLogHistory::currentVersion;
        history.orgLogin = orgLogin;
        history.coveredFrom = kNow.addDays(-366);
        history.fetchedAt = kNow;
        files::writeAtomically(workLog.cachePath(orgLogin), worklogcache::encode(history));
        workLog.load(orgLogin);
        if (!workLog.history(orgLogin) || workLog.history(orgLogin)->pullRequests.size() != source.pullRequests.size())
            benchFail(QStringLiteral("the history did not load"));
        if (!workloads.workload(orgLogin))
            benchFail(QStringLiteral("no workload"));
    }

    WorkLogPages::Stores stores()
    {
        return {workLog, configs, hidden, workloads, peopleDates, holidays, preferences};
    }

    QTemporaryDir folder;
    HiddenStore hidden{database};
    WorkloadCache workloads{orgs, configs, hidden, preferences};
    PeopleDatesStore peopleDates{database};
    BankHolidayStore holidays{preferences};
    WorkLogStore workLog{auth, activity, folder.path()};
};

//! The main thread's seconds of a change: all of it, and the turn of the click alone.
struct Landing
{
    double total = 0;
    double click = 0;
};

//! Waits for the shown view's new figures after `change`, then paints the page.
Landing landing(ActivityPage &page, MainThreadBusy &busy, const std::function<void()> &change)
{
    Landing out;
    busy.start();
    QMetaObject::Connection arrival;
    const bool arrived = busy.runUntil([&](std::function<void()> done) {
        // Another view's figures may land first.
        arrival = QObject::connect(&page, &ActivityPage::contentChanged, &page, [&page, done] {
            if (page.isCurrent())
                done();
        });
        change();
        out.click = busy.stop();
    });
    QObject::disconnect(arrival);
    if (!arrived)
        benchFail(QStringLiteral("the page's figures never arrived"));
    settle(page);
    out.total = busy.stop();
    return out;
}

void BM_ActivityChange(benchmark::State &state)
{
    const auto view = ActivityView(state.range(0));
    PageStores stores;
    ActivityPage page(stores.stores(), PageEnvironment{orgLogin, {}});
    page.setClock([] { return kNow; });
    page.resize(1600, 1000);
    page.show();
    MainThreadBusy busy;
    landing(page, busy, [&] { page.setView(view); });
    std::vector<double> times;
    std::vector<double> clicks;
    std::vector<double> floors;
    bool earlier = true;
    for (auto _ : state) {
        state.PauseTiming();
        floors.push_back(pullsFloor());
        state.ResumeTiming();
        const Landing landed = landing(page, busy, [&] { earlier ? page.goEarlier() : page.goToday(); });
        earlier = !earlier;
        state.SetIterationTime(landed.total);
        times.push_back(landed.total);
        clicks.push_back(landed.click);
    }
    // The click's own turn: what is worked out before the worker starts.
    state.counters["click_turn_ms"] = floorratio::median(clicks) * 1e3;
    static const char *const whats[] = {"Activity page, Work log: a change landing, this thread's part",
                                        "Activity page, Threads: a change landing, this thread's part",
                                        "Activity page, Punchcards: a change landing, this thread's part"};
    g_summaries.report(state, times, floors, whats[state.range(0)],
                       QStringLiteral("%1 pull requests of 200 people").arg(g_history.pullRequests.size()));
}

//! Turns the wheel a notch `steps` times over the middle of `viewport`, each turn run and painted
//! as the event loop runs it; the longest turn in seconds.
double wheelTurns(QWidget &viewport, int steps)
{
    double worst = 0;
    for (int step = 0; step < steps; ++step) {
        const auto start = std::chrono::steady_clock::now();
        const QPointF at(viewport.width() / 2.0, viewport.height() / 2.0);
        QWheelEvent wheel(at, viewport.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&viewport, &wheel);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        worst = std::max(worst, floorratio::secondsSince(start));
    }
    return worst;
}

//! The Activity page's Work log of 200 people in a 1600 by 1000 window, its rows settled.
struct ActivityWindow
{
    ActivityWindow()
    {
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        page = new ActivityPage(stores.stores(), PageEnvironment{orgLogin, {}}, &window);
        page->setClock([] { return kNow; });
        column->addWidget(page);
        window.resize(1600, 1000);
        window.show();
        settleTurns(window, [this] { return page->grid()->rows().size() > 20; });
        area = qobject_cast<QAbstractScrollArea *>(page->grid()->parentWidget()->parentWidget());
        if (!area || area->verticalScrollBar()->maximum() <= 0)
            benchFail(QStringLiteral("the work log does not scroll"));
    }

    PageStores stores;
    QWidget window;
    ActivityPage *page = nullptr;
    QAbstractScrollArea *area = nullptr;
};

// The page's Work log of 200 people in a 1600 by 1000 window, scrolled a turn of the wheel at a
// time from the top, each turn painted as the window paints it (only what the scroll uncovers, when
// it can): the longest of ten turns is `worst_turn_ms`, the rows drawn afresh per turn
// `rows_drawn_per_turn`. A turn of the wheel is 16 ms at most.
void BM_ActivityWheel(benchmark::State &state)
{
    ActivityWindow shown;
    QWidget &window = shown.window;
    ActivityPage *page = shown.page;
    QWidget *viewport = shown.area->viewport();
    QScrollBar *bar = shown.area->verticalScrollBar();
    int drawn = 0;
    int turns = 0;
    std::vector<double> worst;
    timed(
        state,
        [&] {
            bar->setValue(0);
            settleTurns(window);
            const int before = page->grid()->rowDrawings();
            const double longest = wheelTurns(*viewport, 10);
            drawn += page->grid()->rowDrawings() - before;
            turns += 10;
            worst.push_back(longest);
        },
        "Activity page, Work log of 200 people: a turn of the wheel painted", QStringLiteral("%1 rows").arg(page->grid()->rows().size()));
    state.counters["worst_turn_ms"] = floorratio::median(worst) * 1e3;
    state.counters["rows_drawn_per_turn"] = turns ? double(drawn) / turns : 0;
    state.counters["bar_maximum"] = bar->maximum();
}

// The page's Work log of 200 people in a 1600 by 1000 window, as the page walk scrolls it on a
// visit: the page shown again (a hidden page keeps no pictures of its rows), End once it has
// settled, the window left idle until it settles again, then Home. Each key's
// turn is run with the window's paint of what it left to draw, as the platform asks for it a few
// milliseconds later; the longer of the two is `worst_turn_ms`, the rows drawn in those turns
// (rather than ahead of them) `rows_drawn_per_key`. A key is 16 ms at most.
void BM_ActivityEndHome(benchmark::State &state)
{
    ActivityWindow shown;
    QWidget &window = shown.window;
    ActivityPage *page = shown.page;
    QWidget *viewport = shown.area->viewport();
    QScrollBar *bar = shown.area->verticalScrollBar();
    const auto keyTurn = [&](Qt::Key key) {
        const auto start = std::chrono::steady_clock::now();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &press);
        QCoreApplication::sendPostedEvents();
        QEvent paint(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(window.windowHandle(), &paint);
        return floorratio::secondsSince(start);
    };
    int drawn = 0;
    int keys = 0;
    std::vector<double> worst;
    timed(
        state,
        [&] {
            page->hide();
            settleTurns(window);
            page->show();
            settleTurns(window);
            const int before = page->grid()->rowDrawings();
            double longest = keyTurn(Qt::Key_End);
            if (bar->value() != bar->maximum())
                benchFail(QStringLiteral("End did not reach the end"));
            settleTurns(window);
            longest = std::max(longest, keyTurn(Qt::Key_Home));
            if (bar->value() != 0)
                benchFail(QStringLiteral("Home did not reach the top"));
            drawn += page->grid()->rowDrawings() - before;
            keys += 2;
            worst.push_back(longest);
        },
        "Activity page, Work log of 200 people: shown, End, then Home, each painted", QStringLiteral("%1 rows").arg(page->grid()->rows().size()));
    state.counters["worst_turn_ms"] = floorratio::median(worst) * 1e3;
    state.counters["rows_drawn_per_key"] = keys ? double(drawn) / keys : 0;
}

//! The working entries of the stand-up of the day starting at `start`.
QList<StandupEntry> workingEntries(const QDateTime &start)
{
    const QList<const WorkLogPullRequest *> visible = worklog::visiblePullRequests(g_history, OrgFilters{}, {});
    QList<StandupEntry> working;
    for (const StandupEntry &entry : Standup::make(start, start.addDays(1), g_people, visible, g_issuePointers, OrgFilters{}, {}).entries)
        if (entry.hasWork())
            working.append(entry);
    return working;
}

//! The "By Person" rows of a day in a page's scroll area, as the Standup page holds them.
struct StandupRowsWindow
{
    explicit StandupRowsWindow(int rowsPerTurn)
    {
        area.setWidgetResizable(true);
        auto *content = new QWidget;
        content->setAttribute(Qt::WA_StaticContents);
        auto *column = new QVBoxLayout(content);
        column->setAlignment(Qt::AlignTop);
        rows = new StandupRowsView(content);
        rows->setRowsPerTurn(rowsPerTurn);
        rows->setLinks({&avatars, {}, {}});
        column->addWidget(rows);
        area.setWidget(content);
        area.resize(1280, 800);
        area.show();
    }

    StandupRowsView::Day day(const QDateTime &start, const QList<StandupEntry> &working, bool commits) const
    {
        return {QStringLiteral("acme"), start, standupstrip::hourRange(working, start), {}, commits};
    }

    //! Shows the day as a user's action, then the turns until every row is made; the worst turn.
    double show(const QList<StandupEntry> &working, StandupRowsView::Day shown)
    {
        return turnsOf([&] { rows->setDay(working, std::move(shown)); }, [this]() -> QWidget & { return area; },
                                   [this] { return rows->isComplete(); });
    }

    AvatarCache avatars;
    QScrollArea area;
    StandupRowsView *rows = nullptr;
};

//! Times `work` (which returns its worst turn) beside the floor; the median worst turn becomes a counter.
template<typename Work>
void timedTurns(benchmark::State &state, const char *what, qsizetype people, Work work)
{
    std::vector<double> worst;
    timed(state, [&] { worst.push_back(work()); }, what, QStringLiteral("%1 people at work").arg(people));
    state.counters["worst_turn_ms"] = floorratio::median(worst) * 1e3;
}

const QDateTime kStandupDay(QDate(2025, 6, 3), QTime(0, 0), kZone);

// A first visit: every row made. The argument is the rows made a turn; a number above the day's
// people makes them all in the first turn, as the page did before it made them a few at a time.
void BM_StandupRowsFirstBuild(benchmark::State &state)
{
    const QList<StandupEntry> working = workingEntries(kStandupDay);
    const int perTurn = int(state.range(0));
    timedTurns(state, "Standup rows, first build of a day", working.size(), [&] {
        StandupRowsWindow window(perTurn);
        return window.show(working, window.day(kStandupDay, working, false));
    });
}

// The day shown again as it was (someone's dates changed elsewhere), the commits listed, and the
// next working day: the rows of the people in both are kept and updated.
void BM_StandupRowsRebuild(benchmark::State &state)
{
    const QList<StandupEntry> working = workingEntries(kStandupDay);
    const QDateTime nextStart = kStandupDay.addDays(1);
    const QList<StandupEntry> next = workingEntries(nextStart);
    StandupRowsWindow window(5);
    window.show(working, window.day(kStandupDay, working, false));
    const int change = int(state.range(0));
    const char *what = change == 0 ? "Standup rows, the day again unchanged"
                     : change == 1 ? "Standup rows, the commits listed and folded again"
                                   : "Standup rows, the next day and back";
    timedTurns(state, what, working.size(), [&] {
        if (change == 0)
            return window.show(working, window.day(kStandupDay, working, false));
        if (change == 1)
            return std::max(window.show(working, window.day(kStandupDay, working, true)),
                            window.show(working, window.day(kStandupDay, working, false)));
        return std::max(window.show(next, window.day(nextStart, next, false)), window.show(working, window.day(kStandupDay, working, false)));
    });
}

// The window made larger and back, as the page walk does, with every row of the day made: the
// argument is the narrower width, 1280 (wide rows at both) or 900 (rows stacked there).
void BM_StandupRowsResize(benchmark::State &state)
{
    const QList<StandupEntry> working = workingEntries(kStandupDay);
    StandupRowsWindow window(5);
    const int narrow = int(state.range(0));
    window.area.resize(narrow, 800);
    window.show(working, window.day(kStandupDay, working, false));
    timedTurns(state, narrow < 1000 ? "Standup rows, a resize from stacked to wide and back" : "Standup rows, a resize and back",
               working.size(), [&] {
                   const auto page = [&]() -> QWidget & { return window.area; };
                   return std::max(turnsOf([&] { window.area.resize(1600, 1000); }, page),
                                   turnsOf([&] { window.area.resize(narrow, 800); }, page));
               });
}

// The Team layout's first press: the whole team's timeline of the day in one list as tall as its
// rows.
void BM_StandupTeamTimeline(benchmark::State &state)
{
    const QList<const WorkLogPullRequest *> visible = worklog::visiblePullRequests(g_history, OrgFilters{}, {});
    const Standup standup = Standup::make(kStandupDay, kStandupDay.addDays(1), g_people, visible, g_issuePointers, OrgFilters{}, {});
    const QList<StandupItem> items = standup::timelineItems(standup);
    AvatarCache avatars;
    timedTurns(state, "Standup team timeline, first press", standup.entries.size(), [&] {
        QScrollArea area;
        area.setWidgetResizable(true);
        area.resize(1280, 800);
        area.show();
        return turnsOf(
            [&] { area.setWidget(new StandupTimelineList(QStringLiteral("acme"), items, {false, true}, avatars)); },
            [&]() -> QWidget & { return area; });
    });
    state.counters["items"] = double(items.size());
}

//! The histories moved forward by whole weeks to just after today, so that the page, on its own
//! clock, shows a working day as busy as the benchmarks' own.
struct Shifted
{
    Shifted()
    {
        const qint64 days = (kNow.date().daysTo(QDate::currentDate()) / 7 + 1) * 7;
        const auto move = [days](QDateTime &at) { at = at.addDays(days); };
        const auto moveOptional = [days](std::optional<QDateTime> &at) {
            if (at)
                *at = at->addDays(days);
        };
        history = g_history;
        for (WorkLogPullRequest &pull : history.pullRequests) {
            move(pull.createdAt);
            moveOptional(pull.mergedAt);
            moveOptional(pull.closedAt);
            for (WorkLogCommit &commit : pull.commits)
                move(commit.authoredAt);
            for (WorkLogReview &review : pull.reviews)
                move(review.submittedAt);
        }
        issues.orgLogin = orgLogin;
        for (IssueRecord issue : std::as_const(g_issues)) {
            move(issue.createdAt);
            moveOptional(issue.closedAt);
            for (IssueStatusChange &change : issue.statusChanges)
                move(change.at);
            issues.issues.insert(issue.id, issue);
        }
    }
    WorkLogHistory history;
    IssueHistory issues;
};

//! The page's stores over the shifted histories, the issues' among them, and the pictures' cache
//! the window's pages have (without one the page shows its rows as plain text).
struct ShiftedStores
{
    ShiftedStores()
    {
        issues.setHistory(shifted().issues);
    }
    static const Shifted &shifted()
    {
        static const Shifted made;
        return made;
    }
    WorkLogPages::Stores stores()
    {
        WorkLogPages::Stores with = page.stores();
        with.issues = &issues;
        with.avatars = &avatars;
        return with;
    }
    AvatarCache avatars;
    PageStores page{shifted().history};
    IssueStore issues{page.auth, page.activity, page.preferences, page.accounts};
};

// The page itself on the large organisation, as the page walk meets it: opened (made, shown, its
// rows settled), then the Team and the Changelog layouts pressed and By Person again, each the
// first press of its layout on a page just opened. The longest
// turn of each is `worst_turn_ms`. The first argument is the step timed (0 open, 1 Team, 2
// Changelog, 3 back to By Person); the second how the page works out its day (0 at once, as a page
// made alone does, 1 on a worker, as the window's pages do).
void BM_StandupPage(benchmark::State &state)
{
    ShiftedStores shifted;
    const WorkLogPages::Stores with = shifted.stores();
    const int step = int(state.range(0));
    const auto work = state.range(1) == 0 ? StandupPage::DayWork::AtOnce : StandupPage::DayWork::InBackground;
    static const char *const whats[][2] = {{"Standup page, opened, the day at once", "Standup page, opened, the day on a worker"},
                                           {"Standup page, Team pressed", "Standup page, Team pressed, the day on a worker"},
                                           {"Standup page, Changelog pressed", "Standup page, Changelog pressed, the day on a worker"},
                                           {"Standup page, By Person pressed again",
                                            "Standup page, By Person pressed again, the day on a worker"}};
    std::unique_ptr<QWidget> window;
    StandupPage *page = nullptr;
    const auto open = [&] {
        window = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(window.get());
        page = new StandupPage(with, PageEnvironment{orgLogin, {}}, window.get(), work);
        column->addWidget(page);
        window->resize(1280, 800);
        window->show();
    };
    const auto frame = [&]() -> QWidget & { return *window; };
    const auto settled = [&] { return !page->isWorkingOutDay() && (!page->personRows() || page->personRows()->isComplete()); };
    const StandupLayout layouts[] = {StandupLayout::ByPerson, StandupLayout::Team, StandupLayout::Changelog, StandupLayout::ByPerson};
    timedTurns(state, whats[step][state.range(1)], g_people.size(), [&] {
        if (step == 0) {
            const double worst = turnsOf(open, frame, settled);
            window.reset();
            return worst;
        }
        // A page of its own each time, pressed in the walk's order up to the press timed: a page
        // keeps what each layout showed, and the walk presses each once per visit.
        open();
        settleTurns(*window, settled);
        for (int before = 1; before < step; ++before) {
            page->setLayout(layouts[before]);
            settleTurns(*window, settled);
        }
        const double worst = turnsOf([&] { page->setLayout(layouts[step]); }, frame, settled);
        // The layout is a stored preference: the next page opens on By Person too.
        page->setLayout(StandupLayout::ByPerson);
        window.reset();
        return worst;
    });
}

// The page's By Person rows, every row made, scrolled a turn of the wheel at a time from the top,
// each turn painted as the window paints it (only what the scroll uncovers, when it can): the
// longest of ten turns is `worst_turn_ms`. A turn of the wheel is 16 ms at most.
void BM_StandupScroll(benchmark::State &state)
{
    ShiftedStores shifted;
    const WorkLogPages::Stores with = shifted.stores();
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *page = new StandupPage(with, PageEnvironment{orgLogin, {}}, &window, StandupPage::DayWork::InBackground);
    page->setLayout(StandupLayout::ByPerson);
    column->addWidget(page);
    window.resize(1280, 800);
    window.show();
    const auto settled = [&] { return !page->isWorkingOutDay() && page->personRows() && page->personRows()->isComplete(); };
    settleTurns(window, settled);
    QWidget *viewport = page->scrollArea()->viewport();
    QScrollBar *bar = page->scrollArea()->verticalScrollBar();
    timedTurns(state, "Standup page, a turn of the wheel painted", g_people.size(), [&] {
        bar->setValue(0);
        settleTurns(window);
        return wheelTurns(*viewport, 10);
    });
    state.counters["bar_maximum"] = bar->maximum();
}

// End pressed on the page just opened, its By Person rows still being made: the rest are made at
// once and the view keeps to the end as their timelines take their heights, a turn at a time,
// each painted as the window paints it. The longest of those turns is `worst_turn_ms`, the
// number of them `turns`.
void BM_StandupEnd(benchmark::State &state)
{
    ShiftedStores shifted;
    const WorkLogPages::Stores with = shifted.stores();
    std::vector<double> counts;
    timedTurns(state, "Standup page, End pressed as it opens", g_people.size(), [&] {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *page = new StandupPage(with, PageEnvironment{orgLogin, {}}, &window, StandupPage::DayWork::AtOnce);
        page->setLayout(StandupLayout::ByPerson);
        column->addWidget(page);
        window.resize(1280, 800);
        window.show();
        QCoreApplication::processEvents();
        QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
        double worst = 0;
        int quiet = 0;
        int turns = 0;
        auto start = std::chrono::steady_clock::now();
        QCoreApplication::sendEvent(page->scrollArea(), &end);
        while (quiet < 3 && turns < 2000) {
            const bool busy = QCoreApplication::instance()->eventDispatcher()->processEvents(QEventLoop::AllEvents);
            QCoreApplication::sendPostedEvents();
            worst = std::max(worst, floorratio::secondsSince(start));
            quiet = busy ? 0 : quiet + 1;
            ++turns;
            start = std::chrono::steady_clock::now();
        }
        counts.push_back(turns);
        return worst;
    });
    state.counters["turns"] = floorratio::median(counts);
}

// A day's rows (every row made, the commits listed) let go of as the page stack lets go of a page:
// the argument 0 deletes them in one turn (as deleteLater() did), 1 a few widgets a turn; the worst
// turn of the letting go only.
void BM_StandupRowsLetGo(benchmark::State &state)
{
    const QList<StandupEntry> working = workingEntries(kStandupDay);
    const bool sliced = state.range(0) == 1;
    std::vector<double> turns;
    timedTurns(state, sliced ? "Standup rows let go of, a few widgets a turn" : "Standup rows let go of in one turn",
               working.size(), [&] {
                   StandupRowsWindow window(10000);
                   window.show(working, window.day(kStandupDay, working, true));
                   QWidget *content = window.area.widget();
                   // Hidden at the switch either way, before the letting go.
                   content->hide();
                   SlicedTeardown teardown(&window.area);
                   const auto start = std::chrono::steady_clock::now();
                   if (sliced)
                       teardown.letGo(content);
                   else
                       content->deleteLater();
                   QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                   double worst = floorratio::secondsSince(start);
                   int count = 1;
                   while (!teardown.isIdle()) {
                       const auto turn = std::chrono::steady_clock::now();
                       QCoreApplication::processEvents();
                       worst = std::max(worst, floorratio::secondsSince(turn));
                       ++count;
                   }
                   turns.push_back(count);
                   return worst;
               });
    state.counters["turns"] = floorratio::median(turns);
}

BENCHMARK(BM_WorkLogGrid)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Standup)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_WorkLogGridPaint)->ArgName("afresh")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ThreadsPaint)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PunchcardsPaint)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ActivityWheel)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ActivityEndHome)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// A fixed count of changes: each waits for a worker's figures, far longer than the main thread's
// part that is timed.
BENCHMARK(BM_ActivityChange)
    ->ArgName("view")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(12);
BENCHMARK(BM_StandupRowsFirstBuild)->Arg(5)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StandupRowsResize)->Arg(1280)->Arg(900)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StandupTeamTimeline)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StandupRowsRebuild)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StandupPage)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_StandupEnd)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_StandupScroll)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StandupRowsLetGo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    // The grid view paints offscreen, as the view tests do.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarksIn<QApplication>(argc, argv, makeHistory, [] {
        g_summaries.print();
        g_history = {};
        g_issues = {};
    });
}
