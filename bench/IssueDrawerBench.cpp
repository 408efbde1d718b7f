// An issue opened in a drawer over a page of the large organisation (its issue history of 30,000
// issues): the issue with the longest timeline (board moves, assignments, reopenings, linked pull
// requests) and a detail of a described body and twenty recent comments, as a click on a list's
// row opens it. The page stack is offscreen at the size a 1280×800 window leaves a page. The
// interaction is run a turn of the event loop at a time until the drawer has settled with its
// detail and painted; `worst_turn_ms` is the longest turn (what holds the window: a drawer's
// opening should stay well within 50 ms) and `click_turn_ms` the click's own turn. Beside it, the
// floor measured in the same run: one pass over the history's titles.
#include "BaseStores.h"
#include "FloorRatio.h"
#include "LargeIssueHistory.h"
#include "LargeWorld.h"
#include "KeyTurns.h"
#include "SettleTurns.h"

#include "support/PaintCount.h"

#include "app/PageStack.h"
#include "details/DetailStore.h"
#include "details/DetailViews.h"
#include "flow/IssuesStatsView.h"
#include "issues/IssueSheet.h"
#include "issues/IssueStore.h"
#include "issues/IssueTimeline.h"
#include "issues/IssueTimelineSection.h"
#include "issues/IssueViews.h"
#include "issues/ItemSelections.h"
#include "ui/AvatarCache.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const QString acme = QStringLiteral("acme");
constexpr QSize pageArea{1040, 740};
IssueHistory g_history;
floorratio::Summaries g_summaries;

//! A described body with a list, a code block and a link, as issues are written.
QString body()
{
    QString text = QStringLiteral("## What happens\n\nThe export stops halfway when a file is larger than **10 MB**; "
                                  "see [the log](https://example.invalid/log).\n\n");
    for (int i = 1; i <= 8; ++i)
        text += QStringLiteral("- [ ] Step %1: check the `worker-%1` queue and its retries\n").arg(i);
    text += QStringLiteral("\n```\nexport --all --since 2025-01-01\nerror: stream closed\n```\n");
    return text;
}

ItemDetail detail()
{
    ItemDetail made;
    made.body = body();
    made.commentCount = 34;
    for (int i = 0; i < 20; ++i)
        made.recentComments.append(
            Comment{QUrl(QStringLiteral("https://example.invalid/c/%1").arg(i)),
                    Person{QStringLiteral("person-%1").arg(i), QStringLiteral("Person %1").arg(i), {}},
                    QStringLiteral("I looked at this again: the **retry** runs %1 times before it gives up, "
                                   "which is more than the queue allows.\n\n- one\n- two\n")
                        .arg(i),
                    QDateTime(QDate(2025, 3, 1 + i % 28), QTime(10, i), QTimeZone::utc())});
    return made;
}

struct Stores : BaseStores
{
    Stores()
    {
        IssueHistory copy = g_history;
        issues.setHistory(std::move(copy));
        auth.setToken(QStringLiteral("bench-token"));
    }

    IssueStore issues{auth, activity, preferences, accounts};
    // The detail comes at once, as from a fast answer, in a turn after the click.
    DetailStore details{auth, DetailStore::Dependencies{
                                  [](GitHubAPI, QString, CancellationToken) -> QCoro::Task<std::optional<ItemDetail>> {
                                      co_return detail();
                                  },
                                  [](const QString &, const QByteArray &) {}}};
    AvatarCache avatars;
    IssueViews views;
};

//! The issue whose timeline is the longest.
const IssueRecord &longestTimeline()
{
    const IssueRecord *longest = nullptr;
    qsizetype most = -1;
    issuetimeline::Sources sources;
    sources.org = acme;
    for (const IssueRecord &record : g_history.issues) {
        const qsizetype items = issuetimeline::timelineItems(record, sources).size();
        if (items > most) {
            most = items;
            longest = &record;
        }
    }
    if (!longest)
        benchFail(QStringLiteral("the history holds no issue"));
    return *longest;
}

IssueReference referenceTo(const IssueRecord &record)
{
    return IssueReference{acme, record.id, record.number, record.title, record.repo, record.url.toUrl()};
}

//! The drawer's sheet has shown its timeline and the detail's comments.
bool drawerSettled(PageStack &stack)
{
    const QList<QWidget *> panels = stack.drawerPanels();
    if (panels.isEmpty())
        return false;
    const auto *sheet = panels.last()->findChild<IssueSheet *>();
    return sheet && sheet->timeline() && sheet->timeline()->hasRecord() && sheet->description()
        && !sheet->description()->comments().isEmpty();
}

//! Issues beside a page open in their sheet, as the window's drawers show them.
void sheetsIn(Stores &stores)
{
    stores.views.makeSheet = [&stores](const IssueReference &reference, const IssueViews::SheetActions &actions,
                                       QWidget *parent) -> QWidget * {
        return IssueSheet::fromActions(
            IssueWindow::Stores{stores.issues, stores.configs, stores.details, stores.orgs, stores.avatars}, reference,
            actions, parent);
    };
}

void BM_IssueDrawerOpened(benchmark::State &state)
{
    Stores stores;
    sheetsIn(stores);
    PageStack stack(acme);
    stack.setIssueViews(&stores.views);
    stack.setRoot(SidebarItem::forPage(homePage), QStringLiteral("Overview"), {[](QWidget *parent) {
                      return new QWidget(parent);
                  }, true});
    stack.resize(pageArea);
    stack.show();
    settleTurns(stack);

    const IssueRecord &record = longestTimeline();
    const IssueReference reference = referenceTo(record);
    std::vector<double> clicks;
    std::vector<double> worst;
    floorratio::timedAgainstFloor(
        state, g_summaries,
        [&] {
            double click = 0;
            worst.push_back(turnsOf(
                [&] {
                    const auto start = std::chrono::steady_clock::now();
                    stack.model().navigate(0, IssueReferenceSelection{reference});
                    click = floorratio::secondsSince(start);
                },
                [&]() -> QWidget & { return stack; }, [&] { return drawerSettled(stack); }));
            clicks.push_back(click);
            if (!drawerSettled(stack))
                benchFail(QStringLiteral("the drawer never showed the issue"));
            stack.model().keepDrawers(0);
            settleTurns(stack);
            // Shown again from the cache each time, as the drawer of an issue opened before is.
        },
        [] { return floorratio::titleScanFloor(g_history.issues); }, "An issue opened in a drawer",
        QStringLiteral("%1 issues").arg(g_history.issues.size()));
    state.counters["worst_turn_ms"] = floorratio::median(worst) * 1e3;
    state.counters["click_turn_ms"] = floorratio::median(clicks) * 1e3;
    issuetimeline::Sources sources;
    sources.org = acme;
    state.counters["timeline_items"] = double(issuetimeline::timelineItems(record, sources).size());
}

BENCHMARK(BM_IssueDrawerOpened)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// End then Home on the drawer of the issue with the longest timeline, open over the issue flow
// page of last year (its charts and lists in sight under the drawer): each key (with the bar taken
// to that end, as the drawer leaves the key to its bar) and the window's paint of what it left to
// draw, as one turn. Beside it, the floor: one repaint of the drawer.
void BM_IssueDrawerEndAndHomeOverIssueFlow(benchmark::State &state)
{
    Stores stores;
    sheetsIn(stores);
    stores.preferences.setValue(QStringLiteral("metricsWindowDays"), -6);
    PageStack stack(acme);
    stack.setIssueViews(&stores.views);
    QPointer<IssuesStatsView> flow;
    stack.setRoot(SidebarItem::forPage(homePage), QStringLiteral("Issue flow"), {[&](QWidget *parent) {
                      flow = new IssuesStatsView(IssuesStatsView::Inputs{stores.issues, stores.configs, stores.preferences,
                                                                         stores.avatars, acme, QString(), {}, {}, {}},
                                                 parent);
                      return flow.data();
                  }, true});
    stack.resize(pageArea);
    stack.show();
    settleTurns(stack, [&flow] { return flow && flow->report().metrics() != nullptr; });
    if (!flow || flow->state() != QStringLiteral("sections"))
        benchFail(QStringLiteral("the issue flow page shows no sections"));
    stack.model().navigate(0, IssueReferenceSelection{referenceTo(longestTimeline())});
    settleTurns(stack, [&stack] { return drawerSettled(stack); });
    if (!drawerSettled(stack))
        benchFail(QStringLiteral("the drawer never showed the issue"));
    QWidget *panel = stack.drawerPanels().last();
    QAbstractScrollArea *area = nullptr;
    for (QAbstractScrollArea *each : panel->findChildren<QAbstractScrollArea *>())
        if (each->isVisible() && (!area || each->verticalScrollBar()->maximum() > area->verticalScrollBar()->maximum()))
            area = each;
    if (!area || area->verticalScrollBar()->maximum() <= 0)
        benchFail(QStringLiteral("the drawer does not scroll"));
    // What the area shows: its content where it holds a widget (which fills the viewport), else
    // the viewport.
    auto *scroll = qobject_cast<QScrollArea *>(area);
    auto *drawn = new PaintCount(scroll && scroll->widget() ? scroll->widget() : area->viewport());
    auto *under = new PaintCount(flow);
    const int reached = keyturns::endAndHomeJumped(state, g_summaries, *area, *panel,
                                                   "An issue's drawer over the issue flow page, End then Home",
                                                   QStringLiteral("%1 issues").arg(g_history.issues.size()));
    if (reached == 0 || drawn->count == 0)
        state.SkipWithError("End did not move or draw the drawer");
    // What of the page under the drawer was drawn again per key: none where the drawer covers it.
    state.counters["page_paints_per_key"] = double(under->count) / double(std::max<int64_t>(1, 2 * state.iterations()));
}

BENCHMARK(BM_IssueDrawerEndAndHomeOverIssueFlow)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Pictures of people come from the web root: keep it on this machine, where nothing answers.
    qputenv("DOVRIN_GITHUB_WEB_URL", "http://127.0.0.1:9");
    return runBenchmarksIn<QApplication>(argc, argv, [] { g_history = largehistory::make(acme); },
                                         [] {
                                             g_summaries.print();
                                             g_history = {};
                                         });
}
