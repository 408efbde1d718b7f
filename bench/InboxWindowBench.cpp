// The inbox of one person of the large organisation (its snapshot of 30,000 open issues and 20,000
// pull requests, its issue history of 30,000 issues) as the window holds it: inside the frame that
// waits for the workload, as the root of a page stack the size a 1600×1000 window leaves a page.
// Timed a turn of the event loop at a time, as the application runs it:
// - its first show, the frame and page made, shown, polished, laid out and painted;
// - Return on its first row, which opens that pull request in a drawer: the key's own turn
//   (`key_turn_ms`) and the longest turn until the drawer has settled (`worst_turn_ms`);
// - the wheel over its table, five steps a turn as the page walk sends them, each turn painted,
//   with how much of the window beside the table was drawn again per turn.
// Beside each, the floor measured in the same run: one repaint of the page as it stands.
#include "BaseStores.h"
#include "FloorRatio.h"
#include "LargeIssueHistory.h"
#include "LargeSnapshot.h"
#include "LargeWorld.h"
#include "KeyTurns.h"
#include "SettleTurns.h"

#include "support/PaintCount.h"

#include "app/PageStack.h"
#include "details/DetailStore.h"
#include "details/DetailViews.h"
#include "foundation/Async.h"
#include "foundation/Files.h"
#include "foundation/Json.h"
#include "harness/HarnessStore.h"
#include "issues/IssueStore.h"
#include "pullrequests/InboxPage.h"
#include "pullrequests/PullRequestsFeature.h"
#include "sessions/SessionStore.h"
#include "storage/HiddenStore.h"
#include "ui/AvatarCache.h"
#include "workload/WorkloadCache.h"
#include "workload/WorkloadFrame.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTreeView>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

namespace {

const QString acme = QStringLiteral("acme");
constexpr QSize pageArea{1360, 940};
IssueHistory g_history;
floorratio::Summaries g_summaries;

//! A pull request's detail as most are answered: a short body and no comments.
ItemDetail shortDetail()
{
    ItemDetail made;
    made.body = QStringLiteral("Moves the export to the **new queue**.\n\n- one\n- two\n");
    return made;
}

//! A pull request under a long discussion: a described body (headings, a task list, code, a
//! table) and the twenty recent comments a detail holds, some of them long, and its branches.
ItemDetail longDiscussion()
{
    ItemDetail made;
    made.body = QStringLiteral("## Why\n\nThe export stops halfway when a file is larger than **10 MB**; see "
                               "[the log](https://example.invalid/log). This moves it to the new queue, which "
                               "streams the file instead of holding it whole.\n\n## What changes\n\n");
    for (int i = 1; i <= 10; ++i)
        made.body += QStringLiteral("- [%1] Step %2: the `worker-%2` queue retries with a back-off and gives up "
                                    "after the limit the queue allows\n")
                         .arg(i % 3 == 0 ? QStringLiteral("x") : QStringLiteral(" "))
                         .arg(i);
    made.body += QStringLiteral("\n```\nexport --all --since 2025-01-01\nerror: stream closed\n```\n\n"
                                "| Size | Before | After |\n|---|---|---|\n| 1 MB | 2 s | 1 s |\n| 50 MB | fails | 9 s |\n\n"
                                "Plain text closes it: nothing here needs more than a paragraph to say, and "
                                "most bodies are written like this one, in sentences a reviewer reads once.\n");
    made.commentCount = 41;
    for (int i = 0; i < 20; ++i) {
        QString text = i % 4 == 0 ? QStringLiteral("Looks right to me.")
                                  : QStringLiteral("I ran this against the staging queue: the **retry** ran %1 times "
                                                   "before it gave up, which is more than `max_retries` allows. "
                                                   "Could the back-off start at the second try instead?")
                                        .arg(i);
        if (i % 5 == 2)
            text += QStringLiteral("\n\n- the first try\n- the second try\n\n```\nretry 1: 200 ms\nretry 2: 400 ms\n```\n");
        made.recentComments.append(Comment{QUrl(QStringLiteral("https://example.invalid/c/%1").arg(i)),
                                           Person{largesnapshot::login(i % 7), QStringLiteral("Person %1").arg(i), {}},
                                           text, QDateTime(QDate(2025, 3, 1 + i), QTime(10, i), QTimeZone::utc())});
    }
    made.headRef = QStringLiteral("export-queue");
    made.baseRef = QStringLiteral("main");
    return made;
}

struct Stores : BaseStores
{
    explicit Stores(ItemDetail (*answer)() = shortDetail)
        : answer(answer)
    {
        async::runToCompletion(orgs.loadSnapshot(acme), std::chrono::minutes(2));
        if (!orgs.snapshot(acme))
            benchFail(QStringLiteral("the large organisation's snapshot was not read"));
        IssueHistory copy = g_history;
        issues.setHistory(std::move(copy));
        auth.saveViewer(Viewer{largesnapshot::login(0), std::nullopt, std::nullopt});
        // Signed in, the drawer asks for its detail; the short answer's benchmark never had it.
        if (answer != shortDetail)
            auth.setToken(QStringLiteral("bench-token"));
    }

    IssueStore issues{auth, activity, preferences, accounts};
    HarnessStore harnesses{auth};
    SessionStore sessions{preferences, &harnesses};
    // A pull request's detail comes at once, as from a fast answer, in a turn after it was asked.
    ItemDetail (*answer)();
    DetailStore details{auth, DetailStore::Dependencies{
                                  [this](GitHubAPI, QString, CancellationToken) -> QCoro::Task<std::optional<ItemDetail>> {
                                      // A long discussion is answered in a later turn, as an answer
                                      // from the network lands.
                                      if (answer != shortDetail)
                                          co_await async::sleepFor(std::chrono::milliseconds(1));
                                      co_return answer();
                                  },
                                  [](const QString &, const QByteArray &) {}}};
    HiddenStore hidden{database};
    AvatarCache avatars;
    WorkloadCache workloads{orgs, configs, hidden, preferences};
};

//! The page stack with the inbox as its root, inside its workload frame, not yet shown.
struct InboxStack
{
    explicit InboxStack(Stores &stores)
        : stack(acme)
    {
        stack.setData(stores.orgs.snapshot(acme), PageTitles{});
        stack.setItemStores(&stores.details, &stores.avatars, &stores.preferences);
        stack.setRoot(SidebarItem::forPage(pullrequestsviews::inboxPage), QStringLiteral("Inbox"), {[this, &stores](QWidget *parent) {
                          frame = new WorkloadFrame(
                              stores.workloads, stores.orgs, acme, std::nullopt, pullrequestsviews::inboxPage,
                              [this, &stores](QWidget *host) {
                                  page = new InboxPage({stores.auth, stores.issues, stores.configs, stores.sessions, stores.details,
                                                        stores.preferences, stores.hidden, &stores.harnesses},
                                                       acme, [this](const DetailSelection &selection) { stack.model().navigate(0, selection); },
                                                       nullptr, host);
                                  page->setAvatars(&stores.avatars);
                                  if (const std::optional<Workload> workload = stores.workloads.workload(acme, std::nullopt))
                                      page->setWorkload(*workload);
                                  return page;
                              },
                              {}, parent);
                          return frame;
                      }, true});
        stack.resize(pageArea);
    }

    PageStack stack;
    QPointer<WorkloadFrame> frame;
    QPointer<InboxPage> page;
};

//! One repaint of `widget` as it stands.
double repaintFloor(QWidget &widget)
{
    const auto start = std::chrono::steady_clock::now();
    widget.repaint();
    return floorratio::secondsSince(start);
}

// The frame and the inbox made and shown, until settled and painted.
void BM_InboxFirstShow(benchmark::State &state)
{
    Stores stores;
    std::unique_ptr<InboxStack> shown;
    QWidget bare;
    std::vector<double> worst;
    floorratio::timedAgainstFloor(
        state, g_summaries,
        [&] {
            state.PauseTiming();
            shown.reset();
            settleTurns(bare);
            state.ResumeTiming();
            std::unique_ptr<InboxStack> made;
            worst.push_back(turnsOf(
                [&] {
                    made = std::make_unique<InboxStack>(stores);
                    made->stack.show();
                },
                [&]() -> QWidget & { return made->stack; }));
            if (!made->page || made->page->model().rowCount() == 0)
                benchFail(QStringLiteral("the inbox shows no section"));
            shown = std::move(made);
        },
        [&] { return shown ? repaintFloor(shown->stack) : 0.0; }, "Inbox, first show in its frame",
        QStringLiteral("%1 open pull requests").arg(stores.orgs.snapshot(acme)->openPullRequests.size()));
    state.counters["worst_turn_ms"] = floorratio::median(worst) * 1e3;
}

//! The inbox shown and settled.
std::unique_ptr<InboxStack> shownInbox(Stores &stores)
{
    auto made = std::make_unique<InboxStack>(stores);
    made->stack.show();
    settleTurns(made->stack);
    if (!made->page || made->page->model().rowCount() == 0)
        benchFail(QStringLiteral("the inbox shows no section"));
    return made;
}

//! The first item of the inbox's first section.
QModelIndex firstRow(InboxPage &page)
{
    const QAbstractItemModel &model = page.model();
    return model.index(0, 0, model.index(0, 0));
}

//! Return pressed and released on `table` and what it left to do, the window's paint included
//! (posted, as the window's paints are), as one turn; returns how long it took in seconds.
double returnTurn(QTreeView &table)
{
    const auto start = std::chrono::steady_clock::now();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(&table, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(&table, &release);
    QCoreApplication::sendPostedEvents();
    return floorratio::secondsSince(start);
}

// Return on the first row, as the page walk presses it after clicking the row: the drawer of its
// pull request opens and loads its detail.
void BM_InboxFirstRowReturn(benchmark::State &state)
{
    Stores stores;
    const std::unique_ptr<InboxStack> shown = shownInbox(stores);
    QTreeView &table = *shown->page->table();
    PageStack &stack = shown->stack;
    std::vector<double> keys, worst;
    floorratio::timedAgainstFloor(
        state, g_summaries,
        [&] {
            table.setCurrentIndex(firstRow(*shown->page));
            double key = 0;
            worst.push_back(turnsOf(
                [&] {
                    key = returnTurn(table);
                },
                [&]() -> QWidget & { return stack; }));
            keys.push_back(key);
            if (stack.model().drawers().isEmpty())
                benchFail(QStringLiteral("Return opened no drawer"));
            state.PauseTiming();
            stack.model().keepDrawers(0);
            settleTurns(stack);
            state.ResumeTiming();
        },
        [&] { return repaintFloor(stack); }, "Inbox, Return on the first row opens its drawer",
        QStringLiteral("%1 open pull requests").arg(stores.orgs.snapshot(acme)->openPullRequests.size()));
    state.counters["worst_turn_ms"] = floorratio::median(worst) * 1e3;
    state.counters["key_turn_ms"] = floorratio::median(keys) * 1e3;
}

//! The drawer has shown the detail of its pull request with every comment made.
bool discussionShown(PageStack &stack)
{
    const QList<QWidget *> panels = stack.drawerPanels();
    if (panels.isEmpty())
        return false;
    const auto *sections = panels.last()->findChild<DescriptionSections *>();
    return sections && sections->state() == DescriptionSections::State::Loaded
        && sections->comments().size() == longDiscussion().recentComments.size();
}

// Return on the first row when its pull request carries a long discussion, at the size a
// 1600×1000 window leaves a page: the key's own turn with the window's paint of it
// (`key_turn_ms`), the turn the detail lands in with its paint (`detail_turn_ms`), and the longest turn
// until every comment is shown (`worst_turn_ms`). With the argument 1 the detail is held from an
// earlier opening, so it is shown in the key's own turn.
void BM_InboxFirstRowReturnLongDiscussion(benchmark::State &state)
{
    const bool held = state.range(0) == 1;
    Stores stores(longDiscussion);
    const std::unique_ptr<InboxStack> shown = shownInbox(stores);
    QTreeView &table = *shown->page->table();
    PageStack &stack = shown->stack;
    std::vector<double> keys, landings, worst;
    floorratio::timedAgainstFloor(
        state, g_summaries,
        [&] {
            state.PauseTiming();
            if (!held)
                stores.details.removeAll();
            table.setCurrentIndex(firstRow(*shown->page));
            state.ResumeTiming();
            keys.push_back(returnTurn(table));
            if (stack.model().drawers().isEmpty())
                benchFail(QStringLiteral("Return opened no drawer"));
            // The turns after it, each painted, until the detail is in and every comment made.
            double longest = keys.back(), landing = 0;
            bool landed = held;
            QElapsedTimer waited;
            waited.start();
            while (!discussionShown(stack)) {
                const auto turn = std::chrono::steady_clock::now();
                QCoreApplication::instance()->eventDispatcher()->processEvents(QEventLoop::AllEvents);
                QCoreApplication::sendPostedEvents();
                const double took = floorratio::secondsSince(turn);
                longest = std::max(longest, took);
                if (!landed && !stores.details.details().isEmpty()) {
                    landed = true;
                    landing = took;
                }
                if (waited.elapsed() > 60000) {
                    const QList<QWidget *> panels = stack.drawerPanels();
                    const auto *sections = panels.isEmpty() ? nullptr : panels.last()->findChild<DescriptionSections *>();
                    benchFail(QStringLiteral("the drawer never showed every comment (%1 drawers, sections %2, state %3, "
                                             "%4 comments, %5 details held)")
                                  .arg(panels.size())
                                  .arg(sections ? 1 : 0)
                                  .arg(sections ? int(sections->state()) : -1)
                                  .arg(sections ? sections->comments().size() : -1)
                                  .arg(stores.details.details().size()));
                }
            }
            landings.push_back(landing);
            worst.push_back(std::max(longest, settleTurns(stack)));
            state.PauseTiming();
            stack.model().keepDrawers(0);
            settleTurns(stack);
            state.ResumeTiming();
        },
        [&] { return repaintFloor(stack); }, "Inbox, Return on a row whose pull request has a long discussion",
        QStringLiteral("%1 comments").arg(longDiscussion().recentComments.size()));
    state.counters["worst_turn_ms"] = floorratio::median(worst) * 1e3;
    state.counters["key_turn_ms"] = floorratio::median(keys) * 1e3;
    if (!held)
        state.counters["detail_turn_ms"] = floorratio::median(landings) * 1e3;
}

// The wheel over the table, down to its end and back up, five steps a turn, each turn painted as
// the event loop paints it.
void BM_InboxWheel(benchmark::State &state)
{
    Stores stores;
    const std::unique_ptr<InboxStack> shown = shownInbox(stores);
    QTreeView &table = *shown->page->table();
    QScrollBar *bar = table.verticalScrollBar();
    if (bar->maximum() <= 0)
        benchFail(QStringLiteral("the inbox does not scroll"));
    auto *viewport = new PaintCount(table.viewport());
    auto *page = new PaintCount(shown->frame);
    qint64 turns = 0;
    int direction = -120;
    floorratio::timedAgainstFloor(
        state, g_summaries,
        [&] {
            if (bar->value() == bar->maximum())
                direction = 120;
            else if (bar->value() == bar->minimum())
                direction = -120;
            const QPointF at = table.viewport()->rect().center();
            for (int k = 0; k < 5; ++k) {
                QWheelEvent wheel(at, table.viewport()->mapToGlobal(at), QPoint(), QPoint(0, direction), Qt::NoButton, Qt::NoModifier,
                                  Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(table.viewport(), &wheel);
            }
            QCoreApplication::sendPostedEvents();
            ++turns;
        },
        [&] { return repaintFloor(table); }, "Inbox, five wheel steps over its table, painted",
        QStringLiteral("%1 rows").arg(shown->page->model().rowCount(shown->page->model().index(0, 0))));
    // The frame's paints count every widget of the page but the table's viewport once per paint of
    // the frame itself: none when a step draws only what the table shows.
    state.counters["frame_paints_per_turn"] = double(page->count) / double(std::max<qint64>(1, turns));
    state.counters["viewport_paints_per_turn"] = double(viewport->count) / double(std::max<qint64>(1, turns));
}

// End on the table and Home on its viewport as the page walk sends them, each key's turn painted
// as the event loop paints it, with what else in the window was drawn or resized.
void BM_InboxEndAndHomeAsWalked(benchmark::State &state)
{
    Stores stores;
    const std::unique_ptr<InboxStack> shown = shownInbox(stores);
    QTreeView &table = *shown->page->table();
    if (table.verticalScrollBar()->maximum() <= 0)
        benchFail(QStringLiteral("the inbox does not scroll"));
    keyturns::walkedEndAndHome(state, g_summaries, table, shown->stack, "Inbox in its frame, End then Home as walked",
                               QStringLiteral("%1 rows").arg(shown->page->model().rowCount(shown->page->model().index(0, 0))));
}

BENCHMARK(BM_InboxFirstShow)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_InboxFirstRowReturn)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_InboxWheel)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_InboxFirstRowReturnLongDiscussion)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_InboxEndAndHomeAsWalked)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void prepare()
{
    QDir().mkpath(QFileInfo(OrgStore::snapshotPath(acme)).absolutePath());
    files::writeAtomically(OrgStore::snapshotPath(acme), json::encode(largesnapshot::make()));
    g_history = largehistory::make(acme);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Pictures of people come from the web root: keep it on this machine, where nothing answers.
    qputenv("DOVRIN_GITHUB_WEB_URL", "http://127.0.0.1:9");
    return runBenchmarksIn<QApplication>(argc, argv, prepare, [] {
        g_summaries.print();
        g_history = {};
    });
}
