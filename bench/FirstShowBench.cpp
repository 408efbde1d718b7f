// The first show of a page over the large organisation's data: the page, made with its figures,
// shown at the main window's size and settled (its widgets polished, laid out and painted once),
// as the main thread does it in the turn after the sidebar made the page. One frame is 16 ms; a page switch
// should stay within 50. Beside it, the floor measured in the same run: one repaint of the page
// as it then stands.
#include "FloorRatio.h"
#include "LargeIssueHistory.h"
#include "LargeWorld.h"

#include "app/FeatureSlices.h"
#include "flow/IssuesStatsView.h"
#include "github/AuthStore.h"
#include "investments/views/InvestmentsPage.h"
#include "github/PersonalAccounts.h"
#include "issues/IssueStore.h"
#include "org/OrgConfigStore.h"
#include "platform/Preferences.h"
#include "platform/WindowState.h"
#include "storage/SyncActivity.h"
#include "storage/UserDatabase.h"
#include "ui/AvatarCache.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

const QString orgLogin = QStringLiteral("acme");

IssueHistory g_history;
floorratio::Summaries g_summaries;

void prepare()
{
    g_history = largehistory::make(orgLogin);
    std::printf("History: %lld issues\n", static_cast<long long>(g_history.issues.size()));
    std::fflush(stdout);
}

//! Runs the events the page's first show posted (polish, layouts, deferred calls) and paints it.
void settle(QWidget &page)
{
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    page.repaint();
}

//! The stores a page reads, holding the large history.
struct Stores
{
    Preferences preferences;
    AuthStore auth{preferences};
    SyncActivity activity;
    PersonalAccounts accounts{preferences};
    UserDatabase database{preferences};
    IssueStore issues{auth, activity, preferences, accounts};
    OrgConfigStore configs{database, preferences};
    AvatarCache avatars;

    Stores()
    {
        configs.addSlices(features::registerSlices);
        IssueHistory history = g_history;
        issues.setHistory(std::move(history));
    }
};

//! Times the first show at 1400×900 of a page `make` built (its polish, layout and first paint),
//! beside a repaint of the page shown in the iteration before.
template <typename Make>
void firstShow(benchmark::State &state, Make make, const char *what, const QString &over)
{
    std::unique_ptr<QWidget> shown;
    std::vector<double> times;
    std::vector<double> floors;
    for (auto _ : state) {
        state.PauseTiming();
        if (shown) {
            const auto floorStart = std::chrono::steady_clock::now();
            shown->repaint();
            floors.push_back(floorratio::secondsSince(floorStart));
            shown.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        shown = make();
        shown->resize(1400, 900);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        shown->show();
        settle(*shown);
        times.push_back(floorratio::secondsSince(start));
    }
    if (floors.empty() && shown) {
        const auto floorStart = std::chrono::steady_clock::now();
        shown->repaint();
        floors.push_back(floorratio::secondsSince(floorStart));
    }
    g_summaries.report(state, times, floors, what, over);
}

void BM_IssueFlowFirstShow(benchmark::State &state)
{
    Stores stores;
    // Last year: the large history ends in June 2025, so that window holds five months of it.
    stores.preferences.setValue(QStringLiteral("metricsWindowDays"), -6);
    firstShow(
        state,
        [&stores] {
            auto page = std::make_unique<IssuesStatsView>(IssuesStatsView::Inputs{
                stores.issues, stores.configs, stores.preferences, stores.avatars, orgLogin, QString(), {}, {}, {}});
            if (page->state() != QStringLiteral("sections"))
                benchFail(QStringLiteral("the issue flow page shows no sections"));
            // The figures come from a worker; the page is first shown when they have landed, as
            // when the sidebar opens it after the report was asked for.
            QElapsedTimer waited;
            waited.start();
            while (!page->report().metrics()) {
                if (waited.elapsed() > 120000)
                    benchFail(QStringLiteral("the issue flow figures never arrived"));
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            }
            return page;
        },
        "Issue flow page, first show (last year)", QStringLiteral("%1 issues").arg(g_history.issues.size()));
}

void BM_InvestmentsFirstShow(benchmark::State &state)
{
    Stores stores;
    // A custom range over the large history's last three months, kept by the page's window.
    const QString window = QStringLiteral("w1");
    const auto stored = [&](const char *name, const QVariant &value) {
        stores.preferences.setValue(WindowState::storedKey(window, QString::fromLatin1(name)), value);
    };
    stored("investmentRange", QStringLiteral("Custom"));
    stored("investmentFrom", double(QDateTime(QDate(2025, 3, 1), QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch()));
    stored("investmentTo", double(QDateTime(QDate(2025, 5, 31), QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch()));
    PageEnvironment environment;
    environment.org = orgLogin;
    environment.windowId = window;
    firstShow(
        state,
        [&stores, &environment] {
            auto page = std::make_unique<InvestmentsPage>(stores.issues, stores.configs, stores.preferences, stores.avatars,
                                                          environment, [] { return std::optional<Team>(); });
            QElapsedTimer waited;
            waited.start();
            while (page->computing()) {
                if (waited.elapsed() > 120000)
                    benchFail(QStringLiteral("the investment balance never arrived"));
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            }
            return page;
        },
        "Investments page, first show (three months)", QStringLiteral("%1 issues").arg(g_history.issues.size()));
}

BENCHMARK(BM_InvestmentsFirstShow)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK(BM_IssueFlowFirstShow)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    // The pages are built offscreen, as the view tests build theirs.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarksIn<QApplication>(argc, argv, prepare, [] {
        g_summaries.print();
        g_history = {};
    });
}
