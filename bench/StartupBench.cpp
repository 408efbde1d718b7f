// Dovrin's cold start beside a bare Qt window's, and a page switch and a resize of its main window
// beside a bare window's repaint.
//
// First, once, into folders of this run: the simulated GitHub's large world is fetched as the
// application fetches it (the organisation list, the signed-in user, acme's snapshot cache; the
// token in the private keyring this program runs in), then the simulator stops and the API points
// at a loopback port where nothing answers. Every start is therefore offline and finds only its
// caches, as after a restart on a train.
//
// Beside the snapshot, the data folder gets what a used one holds: every board of the large world,
// fetched as the project store fetches them, an issue history of the large world's shape written
// by the issue store, and an Actions and a delivery history of a large organisation written as
// their stores write them (made here rather than fetched, so the folder stays quick to make). A
// start then finds as much on disk as after weeks of use, and a page switch meets the board page,
// the issues on no board and the epics with what a large organisation fills them with.
//
// BM_ColdStart launches the bare window and Dovrin in turn; each notes how long after its launch it
// first painted (Dovrin: the organisation from its cache) and quits. The figures are the medians;
// ratio_vs_bare is Dovrin's over the bare window's.
#include "LargeActionsHistory.h"
#include "LargeBoard.h"
#include "LargeIssueHistory.h"
#include "LargeMetricsHistory.h"
#include "LargeWorld.h"
#include "PictureServer.h"
#include "shell/Pages.h"
#include "app/AppContext.h"
#include "app/Application.h"
#include "app/FirstPaint.h"
#include "app/MainFrame.h"
#include "app/PageStack.h"
#include "app/PageTable.h"
#include "shell/Navigation.h"
#include "app/DetailKinds.h"
#include "actions/ActionsHistory.h"
#include "actions/ActionsStore.h"
#include "metrics/MetricsStore.h"
#include "boards/BoardItems.h"
#include "issues/IssueLists.h"
#include "issues/IssueStore.h"
#include "workload/PeopleItems.h"
#include "workload/WorkloadPages.h"
#include "ui/AvatarCache.h"
#include "foundation/Async.h"
#include "foundation/Files.h"
#include "foundation/Json.h"
#include "foundation/LaunchClock.h"
#include "github/AuthStore.h"
#include "github/TokenKeychain.h"
#include "org/OrgStore.h"
#include "platform/Preferences.h"
#include "storage/SyncActivity.h"
#include "storage/SyncFooter.h"
#include "storage/UserDatabase.h"

#include <QAbstractAnimation>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdio>
#include <optional>
#include <vector>

#include <unistd.h>

namespace {

const QString orgLogin = QStringLiteral("acme");
constexpr int launchTimeoutMs = 30'000;

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

//! Fills the data and settings folders as a signed-in user's after a full fetch of acme.
void seedCaches()
{
    LargeWorld world;
    const QString token = world.issueToken();
    async::runToCompletion(saveKeychainToken(token));
    Preferences preferences;
    AuthStore auth(preferences);
    async::runToCompletion(auth.load());
    if (auth.token() != token)
        benchFail(QStringLiteral("the keychain did not keep the token"));
    async::runToCompletion(auth.refreshViewer());
    if (!auth.isSignedIn())
        benchFail(QStringLiteral("the simulated GitHub did not answer who is signed in"));

    SyncActivity activity;
    UserDatabase database(preferences);
    PersonalAccounts accounts(preferences);
    OrgStore store(auth, activity, database, preferences, accounts);
    async::runToCompletion(store.loadOrganisations());
    const std::optional<Organisation> acme = store.organisation(orgLogin);
    if (!acme)
        benchFail(QStringLiteral("the organisation list has no acme"));
    // Starred, so that a new window picks it whatever else the list holds.
    if (!store.starred().contains(orgLogin))
        store.toggleStar(*acme);
    async::runToCompletion(store.refresh(orgLogin, OrgStore::RefreshMode::Full), std::chrono::minutes(10));
    if (const std::optional<QString> error = store.error(orgLogin))
        benchFail(QStringLiteral("the full fetch failed: %1").arg(*error));
    const QString path = OrgStore::snapshotPath(orgLogin);
    if (!QFileInfo::exists(path))
        benchFail(QStringLiteral("the full fetch wrote no cache file"));
    const OrgSnapshot *snapshot = store.snapshot(orgLogin);
    std::printf("Cache: %lld bytes; %lld members, %lld open and %lld merged pull requests, %lld issues\n",
                static_cast<long long>(QFileInfo(path).size()), static_cast<long long>(snapshot->members.size()),
                static_cast<long long>(snapshot->openPullRequests.size()),
                static_cast<long long>(snapshot->mergedPullRequests.size()),
                static_cast<long long>(snapshot->issues.size()));
    std::fflush(stdout);
    preferences.sync();
}

//! The large world's biggest board, once its cache is written.
qint64 g_boardNumber = 0;

//! Workflow runs a used folder's Actions history holds: a large organisation's over the window
//! and the one before it, as the page walk on the large world leaves (8 MB).
constexpr qint64 seededRuns = 18000;

//! Writes the large organisation's issue history through the issue store, fetches every board into
//! the project store's cache (the biggest is remembered), and writes an Actions and a delivery
//! history in the stores' own form at their paths.
void seedHistoriesAndBoards()
{
    if (const std::optional<QString> error = largehistory::writeCache(orgLogin))
        benchFail(QStringLiteral("the issue history could not be written: %1").arg(*error));
    g_boardNumber = fetchLargestBoard().number;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    ActionsHistory actions = largeactions::make(orgLogin, seededRuns, now);
    actions.syncedAt = now;
    QDir().mkpath(ActionsStore::defaultFolder());
    const QString actionsPath = files::cacheFilePath(ActionsStore::defaultFolder(), orgLogin);
    files::writeAtomically(actionsPath, actionscache::encode(actions));
    QDir().mkpath(MetricsStore::cacheFolder());
    files::writeAtomically(MetricsStore::cachePath(orgLogin), json::encode(largemetrics::make(orgLogin)));
    std::printf("Actions history: %lld bytes, %lld runs; delivery history: %lld bytes\n",
                static_cast<long long>(QFileInfo(actionsPath).size()), static_cast<long long>(actions.runs.size()),
                static_cast<long long>(QFileInfo(MetricsStore::cachePath(orgLogin)).size()));
    std::fflush(stdout);
}

//! Points the API at a loopback port nobody listens on: every request fails at once.
void goOffline()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        benchFail(QStringLiteral("no free loopback port"));
    const QString root = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    probe.close();
    qputenv("DOVRIN_GITHUB_API_URL", (root + QLatin1Char('/')).toUtf8());
    qputenv("DOVRIN_GITHUB_WEB_URL", root.toUtf8());
}

//! Launches `program` with the measurement switch on; how long after launch it first painted, in
//! milliseconds, or none with the reason in `error`.
std::optional<double> timeFirstPaint(const QString &program, QString &error)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(firstpaint::variable), QStringLiteral("1"));
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const auto launchedAt = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    environment.insert(QString::fromLatin1(launchclock::launchedAtVariable), QString::number(launchedAt.count()));
    process.setProcessEnvironment(environment);
    // A profiler may wrap Dovrin's launches ("perf record -g --"): the start-up path is then looked
    // at in the same environment as it is measured.
    const QStringList wrapper = program == QStringLiteral(DOVRIN_PROGRAM)
        ? qEnvironmentVariable("DOVRIN_BENCH_LAUNCH_WITH").split(u' ', Qt::SkipEmptyParts)
        : QStringList{};
    if (wrapper.isEmpty())
        process.start(program, {});
    else
        process.start(wrapper.first(), wrapper.mid(1) + QStringList{program});
    if (!process.waitForFinished(launchTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        error = QStringLiteral("%1 did not paint within %2 s").arg(program).arg(launchTimeoutMs / 1000);
        return std::nullopt;
    }
    const QString output = QString::fromUtf8(process.readAllStandardError());
    // The start-up marks, when asked for, go on to this program's standard error: Dovrin's and the
    // bare window's, to compare their steps.
    if (qEnvironmentVariable(launchclock::marksVariable) == u"1")
        std::fprintf(stderr, "%s", qPrintable(output));
    static const QRegularExpression line(QStringLiteral("first paint after ([0-9.]+) ms"));
    const QRegularExpressionMatch match = line.match(output);
    if (!match.hasMatch()) {
        error = QStringLiteral("%1 noted no first paint: %2").arg(program, output.trimmed());
        return std::nullopt;
    }
    return match.captured(1).toDouble();
}

void BM_ColdStart(benchmark::State &state)
{
    const QString bare = QStringLiteral(DOVRIN_BARE_WINDOW);
    const QString dovrin = QStringLiteral(DOVRIN_PROGRAM);
    QString error;
    // One start of each first, not counted: the libraries come into the page cache.
    if (!timeFirstPaint(bare, error) || !timeFirstPaint(dovrin, error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    std::vector<double> bareTimes;
    std::vector<double> dovrinTimes;
    for (auto _ : state) {
        const std::optional<double> bareTime = timeFirstPaint(bare, error);
        const std::optional<double> dovrinTime = bareTime ? timeFirstPaint(dovrin, error) : std::nullopt;
        if (!dovrinTime) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        bareTimes.push_back(*bareTime);
        dovrinTimes.push_back(*dovrinTime);
        state.SetIterationTime(*dovrinTime / 1000);
    }
    const double bareMedian = median(bareTimes);
    const double dovrinMedian = median(dovrinTimes);
    state.counters["bare_ms"] = bareMedian;
    state.counters["dovrin_ms"] = dovrinMedian;
    state.counters["ratio_vs_bare"] = bareMedian > 0 ? dovrinMedian / bareMedian : 0;
}

BENCHMARK(BM_ColdStart)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

//! Milliseconds from `change` to the window drawn again: the change, the layout it asked for, the
//! paint.
double timeFrame(QWidget &window, const std::function<void()> &change)
{
    const auto start = std::chrono::steady_clock::now();
    change();
    QCoreApplication::sendPostedEvents();
    window.repaint();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

//! A bare window of the main window's size whose one line of text changes: the floor of a frame.
class BareFrame final
{
public:
    BareFrame()
    {
        m_window.resize(windowSize);
        auto *column = new QVBoxLayout(&m_window);
        m_label = new QLabel(QStringLiteral("acme"), &m_window);
        column->addWidget(m_label);
        m_window.show();
        QCoreApplication::processEvents();
    }

    QWidget &window() { return m_window; }
    void change() { m_label->setText(m_label->text() == u"acme" ? QStringLiteral("Dovrin") : QStringLiteral("acme")); }

    static constexpr QSize windowSize{1280, 800};

private:
    QWidget m_window;
    QLabel *m_label = nullptr;
};

//! The stores started as the program starts them, every feature registered as the program
//! registers them (without it every page would be the "cannot be shown" placeholder), with acme's
//! snapshot read from its cache.
AppContext &startedStores()
{
    static AppContext stores;
    if (!stores.isStarted()) {
        async::runToCompletion(stores.start());
        // The program's pages, so that a switch or a resize meets what a user's window shows.
        features::registerAll(stores, [] {});
        async::runToCompletion(stores.orgs().loadSnapshot(orgLogin));
        if (!stores.auth().isSignedIn() || !stores.orgs().snapshot(orgLogin))
            benchFail(QStringLiteral("the stores did not start signed in with acme's snapshot"));
    }
    return stores;
}

//! Times `frameChange` on a main window showing acme beside `bareChange` on the bare window, turn
//! about; reports both medians and their ratio.
void compareFrames(benchmark::State &state, const std::function<void(MainFrame &, int turn)> &frameChange,
                   const std::function<void(BareFrame &, int turn)> &bareChange, int warmUpTurns,
                   const std::function<void(int turn, double ms)> &timed = {})
{
    AppContext &stores = startedStores();
    WindowNavigation navigation(orgLogin);
    MainFrame frame(stores, navigation);
    frame.resize(BareFrame::windowSize);
    frame.show();
    QCoreApplication::processEvents();
    BareFrame bare;
    std::vector<double> frameTimes;
    std::vector<double> bareTimes;
    int turn = 0;
    // Every page is built once before timing: a page already built is what a switch meets.
    for (; turn < warmUpTurns; ++turn)
        timeFrame(frame, [&] { frameChange(frame, turn); });
    for (auto _ : state) {
        ++turn;
        bareTimes.push_back(timeFrame(bare.window(), [&] { bareChange(bare, turn); }));
        const double frameTime = timeFrame(frame, [&] { frameChange(frame, turn); });
        frameTimes.push_back(frameTime);
        if (timed)
            timed(turn, frameTime);
        state.SetIterationTime(frameTime / 1000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const double bareMedian = median(bareTimes);
    const double frameMedian = median(frameTimes);
    state.counters["bare_ms"] = bareMedian;
    state.counters["dovrin_ms"] = frameMedian;
    state.counters["max_ms"] = frameTimes.empty() ? 0 : *std::max_element(frameTimes.begin(), frameTimes.end());
    state.counters["ratio_vs_bare"] = bareMedian > 0 ? frameMedian / bareMedian : 0;
}

//! The sidebar's pages a switch goes through: every top-level page, the biggest board and the
//! issues on no board.
QList<SidebarItem> switchedPages()
{
    QList<SidebarItem> pages;
    for (const PageId &page : pages::all())
        pages.append(SidebarItem::forPage(page));
    pages.append(boarditems::item(g_boardNumber));
    pages.append(issuelists::item(IssueList::NotOnBoard));
    return pages;
}

// A click on another page of the sidebar, the pages in turn; besides the medians, the slowest
// switch to the board, to the issues on no board and to the epics.
void BM_PageSwitch(benchmark::State &state)
{
    // The pages are described as the features register, which starting the stores does: the list
    // read before that held only the board and the issues on no board.
    startedStores();
    const QList<SidebarItem> pages = switchedPages();
    if (pages.size() < 10)
        benchFail(QStringLiteral("only %1 pages to switch between").arg(pages.size()));
    const QList<SidebarItem> watched{boarditems::item(g_boardNumber), issuelists::item(IssueList::NotOnBoard),
                                     SidebarItem::forPage(workloadviews::epicsPage)};
    std::vector<double> slowest(watched.size(), 0);
    compareFrames(
        state, [&](MainFrame &frame, int turn) { frame.setSelection(pages.at(turn % pages.size())); },
        [](BareFrame &bare, int) { bare.change(); }, 2 * int(pages.size()),
        [&](int turn, double ms) {
            const qsizetype at = watched.indexOf(pages.at(turn % pages.size()));
            if (at >= 0)
                slowest[size_t(at)] = std::max(slowest[size_t(at)], ms);
        });
    state.counters["board_max_ms"] = slowest[0];
    state.counters["off_board_max_ms"] = slowest[1];
    state.counters["epics_max_ms"] = slowest[2];
}

// The first visit of a page a large organisation fills (the biggest board, the issues on no board,
// the epics) in a window just opened on the Overview: each iteration opens a new window.
void BM_FirstVisit(benchmark::State &state)
{
    AppContext &stores = startedStores();
    const QList<SidebarItem> heavy{boarditems::item(g_boardNumber), issuelists::item(IssueList::NotOnBoard),
                                   SidebarItem::forPage(workloadviews::epicsPage)};
    const SidebarItem &visited = heavy.at(state.range(0));
    std::vector<double> times;
    for (auto _ : state) {
        WindowNavigation navigation(orgLogin);
        MainFrame frame(stores, navigation);
        frame.resize(BareFrame::windowSize);
        frame.show();
        QCoreApplication::processEvents();
        const double ms = timeFrame(frame, [&] { frame.setSelection(visited); });
        times.push_back(ms);
        state.SetIterationTime(ms / 1000);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.SetLabel(navigation::describe(visited).toStdString());
    state.counters["dovrin_ms"] = median(times);
    state.counters["max_ms"] = times.empty() ? 0 : *std::max_element(times.begin(), times.end());
}

//! Every member's picture loaded into the stores' cache, as a window that has shown the People
//! page has them: served on the port the snapshot's addresses name (the simulator's, stopped).
void loadMemberPictures(AppContext &stores)
{
    static std::unique_ptr<PictureServer> server;
    const OrgSnapshot *snapshot = stores.orgs().snapshot(orgLogin);
    QList<QUrl> urls;
    for (const Person &member : snapshot->members)
        if (member.avatarUrl)
            urls.append(member.avatarUrl->toUrl());
    if (urls.isEmpty())
        benchFail(QStringLiteral("no member has a picture"));
    if (!server)
        server = std::make_unique<PictureServer>(quint16(urls.first().port()));
    // The windows of the benchmarks before asked for them while nothing served them: those
    // failures would keep the cache from asking again for a while.
    stores.avatars().clear();
    for (const QUrl &url : std::as_const(urls))
        stores.avatars().load(url);
    QElapsedTimer waited;
    waited.start();
    const auto missing = [&] {
        return std::any_of(urls.cbegin(), urls.cend(), [&](const QUrl &url) { return !stores.avatars().cached(url); });
    };
    while (missing() && waited.elapsed() < 30'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (missing())
        benchFail(QStringLiteral("the members' pictures did not arrive"));
}

//! A switch from another page to one of these, first visit, in a 1600×1000 window.
QList<SidebarItem> switchTargets(const AppContext &stores)
{
    const OrgSnapshot *snapshot = stores.orgs().snapshot(orgLogin);
    // The first person of the sidebar's "Everyone" (by name), as the page walk opens.
    QStringList logins;
    for (const Person &member : snapshot->members)
        logins.append(member.login);
    std::sort(logins.begin(), logins.end());
    return {peopleitems::person(logins.value(0)), SidebarItem::forPage(pageids::people),
            SidebarItem::forPage(pageids::recap), SidebarItem::forPage(pageids::actions),
            SidebarItem::forPage(pageids::agents), SidebarItem::forPage(pageids::dashboard)};
}

// The turn of a page switch (the sidebar's selection, the page built, shown and painted) to a page
// not visited before, in a window of 1600×1000 on another page (Inbox), every member's picture
// loaded: a person's page, People, Recap, CI, Waiting on You and the Overview.
void BM_SwitchFirstVisit(benchmark::State &state)
{
    AppContext &stores = startedStores();
    loadMemberPictures(stores);
    // The issue history in memory, as a window that has synced it has it (Recap lists it).
    async::runToCompletion(stores.issues().load(orgLogin));
    if (!stores.issues().history(orgLogin))
        benchFail(QStringLiteral("the issue history did not load"));
    const SidebarItem target = switchTargets(stores).at(state.range(0));
    std::vector<double> times;
    for (auto _ : state) {
        WindowNavigation navigation(orgLogin);
        MainFrame frame(stores, navigation);
        frame.resize(QSize(1600, 1000));
        frame.setSelection(SidebarItem::forPage(pageids::inbox));
        frame.show();
        for (int round = 0; round < 4; ++round)
            QCoreApplication::processEvents();
        const double ms = timeFrame(frame, [&] { frame.setSelection(target); });
        times.push_back(ms);
        state.SetIterationTime(ms / 1000);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.SetLabel(navigation::describe(target).toStdString());
    state.counters["dovrin_ms"] = median(times);
    state.counters["max_ms"] = times.empty() ? 0 : *std::max_element(times.begin(), times.end());
}

// The window made 40 points wider and narrower in turn.
void BM_Resize(benchmark::State &state)
{
    const auto sizeAt = [](int turn) { return BareFrame::windowSize + QSize(turn % 2 ? 40 : 0, turn % 2 ? 20 : 0); };
    compareFrames(
        state, [&](MainFrame &frame, int turn) { frame.resize(sizeAt(turn)); },
        [&](BareFrame &bare, int turn) { bare.window().resize(sizeAt(turn)); }, 2 * int(pages::all().size()));
}

// A sync run beginning beside the Issue flow page of a 1600×1000 window (as opening an issue
// fetches its details), which opens the footer's panel, and the run ended and the panel closed
// again: each turn of the event loop, with what it repainted, until the footer's animations have
// ended. `worst_turn_ms` is the median of each iteration's longest turn.
void BM_SyncPanelBesideAPage(benchmark::State &state)
{
    AppContext &stores = startedStores();
    WindowNavigation navigation(orgLogin);
    MainFrame frame(stores, navigation);
    frame.resize(1600, 1000);
    frame.show();
    frame.setSelection(SidebarItem::forPage(PageId(QStringLiteral("Issue flow"))));
    SyncFooter *footer = frame.footer();
    if (!footer)
        benchFail(QStringLiteral("the window shows no sync footer"));
    const auto animating = [footer] {
        const QList<QAbstractAnimation *> animations = footer->findChildren<QAbstractAnimation *>();
        return std::any_of(animations.begin(), animations.end(),
                           [](const QAbstractAnimation *a) { return a->state() == QAbstractAnimation::Running; });
    };
    // Each turn of the event loop (the window's repaint of what changed with it), until nothing moves.
    const auto settle = [&](double worst) {
        int quiet = 0;
        while (quiet < 3) {
            const auto start = std::chrono::steady_clock::now();
            const bool busy = QCoreApplication::instance()->eventDispatcher()->processEvents(QEventLoop::AllEvents);
            QCoreApplication::sendPostedEvents();
            worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            quiet = (!busy && !animating()) ? quiet + 1 : 0;
            if (!busy)
                QThread::usleep(500);
        }
        return worst;
    };
    settle(0);
    if (footer->isExpanded())
        footer->toggleExpanded();
    settle(0);
    std::vector<double> worst;
    for (auto _ : state) {
        const auto timed = [&](const std::function<void()> &change) {
            const auto start = std::chrono::steady_clock::now();
            change();
            return settle(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        };
        std::shared_ptr<SyncRun> run;
        const double opened = timed([&] {
            run = stores.activity().begin(SyncRun::Kind::Issues, orgLogin);
            run->addStep(QStringLiteral("issue"), QStringLiteral("Issue"));
            run->startStep(QStringLiteral("issue"));
        });
        if (!footer->isExpanded())
            benchFail(QStringLiteral("the panel did not open for the run"));
        const double closed = timed([&] {
            run->finish();
            footer->toggleExpanded();
        });
        worst.push_back(std::max(opened, closed));
        state.SetIterationTime((opened + closed) / 1000);
    }
    std::sort(worst.begin(), worst.end());
    state.counters["worst_turn_ms"] = worst.empty() ? 0 : worst[worst.size() / 2];
}

BENCHMARK(BM_PageSwitch)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstVisit)->DenseRange(0, 2)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwitchFirstVisit)->DenseRange(0, 5)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resize)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyncPanelBesideAPage)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The token goes to a throw-away keyring on a private session bus, never the user's own.
    if (qEnvironmentVariable("DOVRIN_IN_KEYRING") != u"1") {
        std::vector<char *> arguments{const_cast<char *>(DOVRIN_WITH_KEYRING)};
        for (int i = 0; i < argc; ++i)
            arguments.push_back(argv[i]);
        arguments.push_back(nullptr);
        ::execv(DOVRIN_WITH_KEYRING, arguments.data());
        std::perror("startup_bench: could not run " DOVRIN_WITH_KEYRING);
        return 1;
    }

    QTemporaryDir folder;
    if (!folder.isValid())
        benchFail(QStringLiteral("no temporary folder"));
    qputenv("DOVRIN_DATA_DIR", QDir(folder.path()).filePath(QStringLiteral("data")).toUtf8());
    qputenv("DOVRIN_CONFIG_DIR", QDir(folder.path()).filePath(QStringLiteral("config")).toUtf8());
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(Preferences::organisationName);
    QApplication::setApplicationName(Preferences::applicationName);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    seedCaches();
    seedHistoriesAndBoards();
    goOffline();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
