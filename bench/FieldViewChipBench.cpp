// A filter chip picked on a field view's page as a user picks it from the keyboard, over the large
// organisation's 30,000 issues with its team's settings in the harness and its board cached: the
// chip's menu open, an entry made current and Return pressed, then the turn's posted events and a
// repaint of the window.
// The window holds the page and the sidebar's row of the team's pending edits, which the view's
// save stages (one change after the pick, none after the pick undone). Each round ticks a value and
// then unticks it, so both kinds are timed, each with the worst of its key's own turn and of the
// calls that turn queued. One frame is 16 ms. Beside it, the floor: one repaint
// of the window as it stands.
//
// In the page walk the key's turn (the menu closed, the pick drawn in the page) is followed by a
// turn that runs what it posted: the queued store, the layouts and the window's paint of what the
// key left to draw. "after key turn" times that turn at the walk's window size, the paint being the
// window's own, not a repaint of all of it. "open" is the click's turn: the menu made, laid out and
// first drawn.
#include "FloorRatio.h"
#include "LoopTurns.h"
#include "fieldviews/FieldViewFixtures.h"
#include "LargeIssueHistory.h"
#include "LargeWorld.h"

#include "app/FeatureSlices.h"
#include "boards/BoardModel.h"
#include "boards/ProjectStore.h"
#include "fieldviews/FieldViewSettings.h"
#include "fieldviews/views/FieldViewPage.h"
#include "foundation/Async.h"
#include "foundation/Files.h"
#include "foundation/Json.h"
#include "github/AuthStore.h"
#include "github/PersonalAccounts.h"
#include "harness/HarnessConfig.h"
#include "harness/HarnessStore.h"
#include "issues/IssueStore.h"
#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "platform/Preferences.h"
#include "storage/SyncActivity.h"
#include "storage/UserDatabase.h"
#include "teamdata/TeamDataStore.h"
#include "teamdata/TeamDataViews.h"
#include "teamdata/TeamFiles.h"
#include "ui/FilterChip.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

const QString orgLogin = QStringLiteral("acme");
const QString harnessRepo = QStringLiteral("acme/harness");

IssueHistory g_history;
floorratio::Summaries g_summaries;

//! The two views the demo's harness holds for board 1: a board by Status with Priority lanes, and
//! a grid of Status by assignee.
FieldView demoView(const char *id, const QString &name, QList<FieldKey> dimensions, FieldViewLayout layout)
{
    FieldView view = FieldView::named(QUuid(QString::fromLatin1(id)), name);
    view.projectNumber = 1;
    view.dimensions = std::move(dimensions);
    view.layout = layout;
    view.sort = FieldSort{FieldSortBy::of(FieldSortBy::Case::created), true};
    view.shownFields = {FieldKey::of(FieldKey::Case::assignee)};
    return view;
}

const FieldView boardView = demoView("6f1c1a3e-0000-4000-8000-0000000000b1", QStringLiteral("Board by status"),
                                     {FieldKey::boardField(QStringLiteral("Status")), FieldKey::boardField(QStringLiteral("Priority"))},
                                     FieldViewLayout::board);
const FieldView gridView = demoView("6f1c1a3e-0000-4000-8000-0000000000b2", QStringLiteral("Status by assignee"),
                                    {FieldKey::boardField(QStringLiteral("Status")), FieldKey::of(FieldKey::Case::assignee)},
                                    FieldViewLayout::grid);

//! A holiday or two for most of the organisation's people, as the large world's harness has.
QMap<QString, PersonDates> peopleDates()
{
    QMap<QString, PersonDates> people;
    const QDateTime first(QDate(2025, 3, 3), QTime(0, 0), QTimeZone::utc());
    for (int person = 0; person < largehistory::peopleCount; ++person) {
        if (person % 5 == 4)
            continue;
        PersonDates dates;
        for (int each = 0; each < 1 + person % 3; ++each) {
            const QDateTime start = first.addDays(person % 60 + 21 * each);
            dates.absences.append(Absence{QUuid::createUuid(), Absence::Kind::Holiday, start, start.addDays(1 + each), QString(), std::nullopt, std::nullopt});
        }
        people.insert(QStringLiteral("dev%1").arg(person + 1), dates);
    }
    return people;
}

//! acme/harness's index holding the team files of `config` and `people`, written where the harness
//! store reads its cache at start.
void writeHarness(const OrgConfigSlices &slices, const OrgConfig &config, const QMap<QString, PersonDates> &people)
{
    HarnessIndex index;
    index.parserVersion = HarnessIndex::currentParserVersion;
    index.repo = harnessRepo;
    index.branch = QStringLiteral("main");
    index.commit = QStringLiteral("c0ffee");
    index.fetchedAt = QDateTime::currentDateTimeUtc();
    QList<HarnessDataFile> files;
    const QMap<QString, QString> texts = HarnessTeamData::files(slices, config, people, QTimeZone::utc());
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        files.append(HarnessDataFile{it.key(), QStringLiteral("s-") + it.key(), it.value()});
    index.dataFiles = files;
    QDir().mkpath(HarnessStore::cacheFolder());
    files::writeAtomically(HarnessStore::cacheFolder() + u'/' + HarnessStore::cacheFileName(orgLogin, harnessRepo),
                           json::encode(index));
}

//! Board 1's fields as the large history fills them in: the page offers to fill in each of its
//! select fields.
Board boardOne()
{
    using fieldviewfixtures::selectField;
    Board board;
    board.id = QStringLiteral("PVT_1");
    board.number = 1;
    board.title = QStringLiteral("Board 1");
    board.boardFields = {selectField(QStringLiteral("Status"), {QStringLiteral("Backlog"), QStringLiteral("Ready"),
                                                                QStringLiteral("In Progress"), QStringLiteral("In Review"),
                                                                QStringLiteral("Done")}),
                         selectField(QStringLiteral("Priority"), {QStringLiteral("P0"), QStringLiteral("P1"), QStringLiteral("P2")})};
    return board;
}

void prepare()
{
    g_history = largehistory::make(orgLogin);
    std::printf("History: %lld issues\n", static_cast<long long>(g_history.issues.size()));
    std::fflush(stdout);
}

//! The stores as the application wires them, the team's files in the harness, and a window with
//! the view's page and the team's pending row.
struct Shown
{
    explicit Shown(const FieldView &view)
    {
        configs.addSlices(features::registerSlices);
        const HarnessConfig harnessConfig{harnessRepo, std::nullopt, std::nullopt, {}};
        configs.update(orgLogin, [&harnessConfig](OrgConfig &config) { config.set(HarnessSettings{harnessConfig, {}}); });
        OrgConfig shared;
        shared.set(FieldViewSettings{{boardView, gridView}});
        writeHarness(configs.slices(), shared, peopleDates());
        harness = std::make_unique<HarnessStore>(auth);
        team = std::make_unique<TeamDataStore>(*harness);
        team->setSetup([this](const QString &org) { return configs.configs().value(org).get<HarnessSettings>().harness; });
        team->setSlices(&configs.slices());
        configs.setTeam(team.get());
        QObject::connect(team.get(), &TeamDataStore::teamDataChanged, &configs,
                         [this](const QString &org) { configs.teamDataChanged(org); });
        QElapsedTimer waited;
        waited.start();
        while (!harness->index(orgLogin, harnessConfig) && waited.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!team->hasTeamData(orgLogin) || !fieldviews::find(configs, orgLogin, view.id))
            benchFail(QStringLiteral("the harness's views were not read"));
        IssueHistory history = g_history;
        issues.setHistory(std::move(history));
        // The board cached, as the application has it by the time the walk comes to the view.
        files::writeAtomically(files::bundleFolder() + u'/' + ProjectStore::boardLocation(orgLogin, 1),
                               json::encode(BoardCache(boardOne(), QDateTime::currentDateTimeUtc())));
        async::runToCompletion(projects.loadBoard(orgLogin, 1, false));
        if (!projects.cache(orgLogin, 1))
            benchFail(QStringLiteral("the board was not cached"));

        window.resize(1600, 1000);
        auto *column = new QVBoxLayout(&window);
        page = new FieldViewPage({issues, configs, projects, *harness, auth, orgs, preferences, orgLogin, view.id, {}, {}},
                                 &window);
        column->addWidget(page, 1);
        pending = new TeamPendingRow(*team, configs, &window);
        pending->setOrg(orgLogin);
        column->addWidget(pending);
        window.show();
        settle();
        if (page->quickChips().isEmpty())
            benchFail(QStringLiteral("the page has no chips"));
    }

    void settle()
    {
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        window.repaint();
    }

    Preferences preferences;
    AuthStore auth{preferences};
    SyncActivity activity;
    PersonalAccounts accounts{preferences};
    UserDatabase database{preferences};
    IssueStore issues{auth, activity, preferences, accounts};
    OrgConfigStore configs{database, preferences};
    OrgStore orgs{auth, activity, database, preferences, accounts};
    ProjectStore projects{auth, activity, accounts};
    std::unique_ptr<HarnessStore> harness;
    std::unique_ptr<TeamDataStore> team;
    QWidget window;
    FieldViewPage *page = nullptr;
    TeamPendingRow *pending = nullptr;
};

//! The main thread's processor time: beside the wall clock, it holds while other programs load the
//! machine.
double threadSeconds();
//! The processor time of each chip's menu opened: made as it opens, laid out and first drawn.
std::vector<double> g_openCpu;

//! The page's quick chips, found as the page walk finds them (asking the page would make their menus).
QList<QToolButton *> chips(Shown &shown)
{
    QList<QToolButton *> found;
    for (QToolButton *button : shown.page->findChildren<QToolButton *>())
        if (kit::isFilterChip(button))
            found.append(button);
    return found;
}

//! Notes a widget's paint.
class PaintSeen final : public QObject
{
public:
    explicit PaintSeen(QWidget *widget) { widget->installEventFilter(this); }
    bool seen = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            seen = true;
        return false;
    }
};

//! Opens the menu of the chip at `at` as a click does, without the click's nested event loop, and
//! runs what that posted (the menu's first paint).
QMenu *opened(Shown &shown, qsizetype at)
{
    QToolButton *chip = chips(shown).at(at);
    QMenu *menu = chip->menu();
    const double start = threadSeconds();
    menu->popup(chip->mapToGlobal(QPoint(0, chip->height())));
    QCoreApplication::sendPostedEvents();
    g_openCpu.push_back(threadSeconds() - start);
    return menu;
}

//! The main thread's processor time: beside the wall clock, it holds while other programs load the
//! machine.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

std::vector<double> g_cpu;
//! The same for the key's own turn: Return delivered, before what it posted and the paint.
std::vector<double> g_turnCpu;
//! The turn after the key's: what it posted (the store, the layouts) and the window's own paint.
std::vector<double> g_afterCpu;
//! The worst of the key's own turn, and of the calls it queued (each a later turn), for a tick
//! and for an untick.
struct Worst
{
    double key = 0;
    double queued = 0;
    double after = 0;
    //! The turn after: what the key left for it (lanes come into sight made), and its paint.
    double next = 0;
    std::vector<double> afters;
};
Worst g_tick;
Worst g_untick;

//! Return on `entry` of the open `menu`, timed to the window painted after the turn.
double pressedReturn(Shown &shown, QMenu *menu, QAction *entry, Worst &worst)
{
    const double cpuStart = threadSeconds();
    const auto start = std::chrono::steady_clock::now();
    menu->setActiveAction(entry);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(menu, &press);
    const double keyCpu = threadSeconds() - cpuStart;
    g_turnCpu.push_back(keyCpu);
    worst.key = std::max(worst.key, keyCpu);
    // The calls the turn queued (the view stored) come first, each a turn of its own; then the
    // rest of what it posted, and the paint.
    const double queuedStart = threadSeconds();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    worst.queued = std::max(worst.queued, threadSeconds() - queuedStart);
    QCoreApplication::sendPostedEvents();
    // What the key left to draw, drawn as the window's loop draws it.
    const double afterCpu = threadSeconds() - queuedStart;
    g_afterCpu.push_back(afterCpu);
    worst.after = std::max(worst.after, afterCpu);
    worst.afters.push_back(afterCpu);
    shown.window.repaint();
    const double nextStart = threadSeconds();
    QCoreApplication::processEvents();
    shown.window.repaint();
    worst.next = std::max(worst.next, threadSeconds() - nextStart);
    const double seconds = floorratio::secondsSince(start);
    g_cpu.push_back(threadSeconds() - cpuStart);
    return seconds;
}

//! The `round`-th entry that can be ticked (unticked: `ticked`), counted round the menu, or the
//! one named `text`.
QAction *entryOf(QMenu *menu, bool ticked, const QString &text = {}, qsizetype round = 0)
{
    QList<QAction *> entries;
    for (QAction *action : menu->actions())
        if (action->isCheckable() && action->isEnabled() && action->isChecked() == ticked
            && (text.isEmpty() || action->text() == text))
            entries.append(action);
    return entries.isEmpty() ? nullptr : entries.at(round % entries.size());
}

//! Ticks the chip's first value each round, as the page walk does; or another value each round
//! (`anotherEachRound`), so that the cards it shows have not been drawn before and the board's
//! lanes may be others.
void chipPick(benchmark::State &state, const FieldView &view, qsizetype chip, const char *what, bool anotherEachRound = false)
{
    Shown shown(view);
    g_cpu.clear();
    g_turnCpu.clear();
    g_afterCpu.clear();
    g_openCpu.clear();
    g_tick = {};
    g_untick = {};
    std::vector<double> times;
    std::vector<double> floors;
    qsizetype pendingShown = 0;
    qsizetype rounds = 0;
    for (auto _ : state) {
        const auto floorStart = std::chrono::steady_clock::now();
        shown.window.repaint();
        floors.push_back(floorratio::secondsSince(floorStart));

        QMenu *menu = opened(shown, chip);
        QAction *entry = entryOf(menu, false, {}, anotherEachRound ? rounds++ : 0);
        if (!entry) {
            state.SkipWithError("the chip offers nothing to tick");
            return;
        }
        const QString text = entry->text();
        times.push_back(pressedReturn(shown, menu, entry, g_tick));
        pendingShown += shown.pending->isVisibleTo(&shown.window) ? 1 : 0;
        shown.settle();
        menu = opened(shown, chip);
        entry = entryOf(menu, true, text);
        if (!entry) {
            state.SkipWithError("the ticked entry is not ticked in the chip's menu");
            return;
        }
        times.push_back(pressedReturn(shown, menu, entry, g_untick));
        shown.settle();
    }
    if (!fieldviews::find(shown.configs, orgLogin, view.id)->filters.isEmpty())
        state.SkipWithError("the pick undone left a filter");
    state.counters["pending shown"] = double(pendingShown) / double(std::max<std::int64_t>(1, state.iterations()));
    state.counters["team parses"] = double(shown.team->parseCount());
    const auto median = [](std::vector<double> &seconds) {
        std::sort(seconds.begin(), seconds.end());
        return seconds.empty() ? 0.0 : 1000.0 * seconds.at(seconds.size() / 2);
    };
    state.counters["main thread cpu median ms"] = median(g_cpu);
    state.counters["key turn cpu median ms"] = median(g_turnCpu);
    state.counters["after key turn cpu median ms"] = median(g_afterCpu);
    state.counters["tick after key turn cpu median ms"] = median(g_tick.afters);
    state.counters["untick after key turn cpu median ms"] = median(g_untick.afters);
    state.counters["tick worst after key turn cpu ms"] = 1000.0 * g_tick.after;
    state.counters["untick worst after key turn cpu ms"] = 1000.0 * g_untick.after;
    state.counters["open cpu median ms"] = median(g_openCpu);
    state.counters["tick worst key turn cpu ms"] = 1000.0 * g_tick.key;
    state.counters["tick worst queued cpu ms"] = 1000.0 * g_tick.queued;
    state.counters["untick worst key turn cpu ms"] = 1000.0 * g_untick.key;
    state.counters["untick worst queued cpu ms"] = 1000.0 * g_untick.queued;
    state.counters["tick worst next turn cpu ms"] = 1000.0 * g_tick.next;
    state.counters["untick worst next turn cpu ms"] = 1000.0 * g_untick.next;
    g_summaries.report(state, times, floors, what, QStringLiteral("30,000 issues"));
}

void BM_ChipPickGrid(benchmark::State &state)
{
    chipPick(state, gridView, 1, "Field view grid, a Repository chip's entry picked with Return, and undone");
}

void BM_ChipPickBoard(benchmark::State &state)
{
    chipPick(state, boardView, 0, "Field view board, an Assignee chip's entry picked with Return, and undone");
}

void BM_ChipPickBoardAnotherValueEachRound(benchmark::State &state)
{
    chipPick(state, boardView, 0, "Field view board, another Assignee each round picked with Return, and undone", true);
}

//! A chip's pick as the page walk makes it, through the window's own event loop: a click posted
//! on the chip, and once its menu is open an entry made current and Return posted to the menu, then
//! the page left to settle; each round ticks a value and unticks it. Timed per turn of the loop as
//! the stall watchdog counts turns, in the main thread's processor time: the turn that delivers
//! the key, and the longest of the turns that follow it until the page has settled. With the
//! main thread in a quarter of a processor, the key's turn is to stay within a frame (4 ms here)
//! and every other turn within 50 ms (12 ms here).
void chipPickAsTheWalkPicks(benchmark::State &state, const FieldView &view, qsizetype chip, const char *what)
{
    Shown shown(view);
    std::vector<double> keyTurns;
    std::vector<double> afterTurns;
    double worstAfter = 0;
    loopturns::Watch watch([](QObject *receiver, QEvent *event) {
        return event->type() == QEvent::KeyPress && qobject_cast<QMenu *>(receiver);
    });
    // The click's turn, and the longest turn before the menu is open.
    std::vector<double> clickTurns;
    std::vector<double> openingTurns;
    loopturns::Watch clicks([](QObject *receiver, QEvent *event) {
        return event->type() == QEvent::MouseButtonPress && kit::isFilterChip(qobject_cast<QWidget *>(receiver));
    });
    const auto post = [](QWidget *target, QEvent::Type type, Qt::MouseButtons buttons) {
        const QPointF at(target->rect().center());
        QCoreApplication::postEvent(target, new QMouseEvent(type, at, target->mapTo(target->window(), at), target->mapToGlobal(at),
                                                            Qt::LeftButton, buttons, Qt::NoModifier));
    };
    for (auto _ : state) {
        QString text;
        for (const bool tick : {true, false}) {
            QToolButton *button = chips(shown).value(chip);
            if (!button) {
                state.SkipWithError("no such chip");
                return;
            }
            clicks.marked = &clickTurns;
            clicks.others = &openingTurns;
            post(button, QEvent::MouseButtonPress, Qt::LeftButton);
            post(button, QEvent::MouseButtonRelease, Qt::NoButton);
            QEventLoop loop;
            QTimer poll;
            poll.setInterval(10);
            int phase = 0;
            int waited = 0;
            bool failed = false;
            QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
                ++waited;
                if (phase == 0) {
                    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                    if (!menu) {
                        if (waited > 300) {
                            failed = true;
                            loop.quit();
                        }
                        return;
                    }
                    QAction *entry = tick ? entryOf(menu, false) : entryOf(menu, true, text);
                    if (!entry) {
                        failed = true;
                        menu->close();
                        loop.quit();
                        return;
                    }
                    text = entry->text();
                    clicks.marked = nullptr;
                    clicks.others = nullptr;
                    menu->setActiveAction(entry);
                    watch.marked = &keyTurns;
                    watch.others = &afterTurns;
                    QCoreApplication::postEvent(menu, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
                    QCoreApplication::postEvent(menu, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier));
                    phase = 1;
                    waited = 0;
                } else if (waited >= 40 && !QApplication::activePopupWidget()) {
                    loop.quit();
                }
            });
            poll.start();
            loop.exec();
            watch.marked = nullptr;
            watch.others = nullptr;
            for (double seconds : afterTurns)
                worstAfter = std::max(worstAfter, seconds);
            afterTurns.clear();
            if (failed) {
                state.SkipWithError(tick ? "the chip's menu did not open with a value to tick" : "the ticked value is gone");
                return;
            }
        }
    }
    std::vector<double> sorted = keyTurns;
    std::sort(sorted.begin(), sorted.end());
    state.counters["key turn cpu median ms"] = sorted.empty() ? 0 : 1000.0 * sorted.at(sorted.size() / 2);
    state.counters["key turn cpu worst ms"] = sorted.empty() ? 0 : 1000.0 * sorted.back();
    state.counters["worst turn after the key cpu ms"] = 1000.0 * worstAfter;
    double worstOpening = 0;
    for (double seconds : clickTurns)
        worstOpening = std::max(worstOpening, seconds);
    for (double seconds : openingTurns)
        worstOpening = std::max(worstOpening, seconds);
    state.counters["worst turn opening the menu cpu ms"] = 1000.0 * worstOpening;
    std::printf("%s: key's turn median %.2f ms, worst %.2f ms; worst turn after it %.2f ms; worst turn opening the menu %.2f ms "
                "(main thread's processor time)\n", what,
                sorted.empty() ? 0.0 : 1000.0 * sorted.at(sorted.size() / 2), sorted.empty() ? 0.0 : 1000.0 * sorted.back(),
                1000.0 * worstAfter, 1000.0 * worstOpening);
}

void BM_ChipPickBoardAsTheWalkPicks(benchmark::State &state)
{
    chipPickAsTheWalkPicks(state, boardView, 0, "Field view board, an Assignee chip's entry picked as the walk picks it");
}

void BM_ChipPickGridAsTheWalkPicks(benchmark::State &state)
{
    chipPickAsTheWalkPicks(state, gridView, 1, "Field view grid, a Repository chip's entry picked as the walk picks it");
}

//! A chip's menu opened once the page has been still a moment after a pick and its undo (which
//! leave every chip's menu to be made again), as a user comes back to a chip: the click's turn as
//! the click runs it (the menu shown, laid out and first drawn), median, and the longest turn of
//! the pause before it, in which the page may make the menus ahead. Main thread's processor time.
void BM_ChipMenuOpenedAfterAPause(benchmark::State &state)
{
    Shown shown(boardView);
    const qsizetype chip = state.range(0);
    std::vector<double> opens;
    std::vector<double> pause;
    loopturns::Watch watch([](QObject *, QEvent *) { return false; });
    const auto runFor = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    for (auto _ : state) {
        for (const bool tick : {true, false}) {
            // The page's own accessor makes the menu, for the pick; the pick makes them stale again.
            QMenu *picked = shown.page->quickChips().at(chip)->menu();
            QAction *entry = nullptr;
            for (QAction *action : picked->actions())
                if (action->isCheckable() && action->isChecked() != tick) {
                    entry = action;
                    break;
                }
            if (!entry) {
                state.SkipWithError(tick ? "no value to tick" : "the ticked value is gone");
                return;
            }
            entry->trigger();
            runFor(50);
            watch.others = &pause;
            runFor(400);
            watch.others = nullptr;
            QToolButton *button = chips(shown).at(chip);
            QMenu *menu = button->menu();
            PaintSeen painted(menu);
            const double start = threadSeconds();
            menu->popup(button->mapToGlobal(QPoint(0, button->height())));
            // Up to its first paint, which a window made ahead is given with its exposure.
            for (int turn = 0; turn < 50 && !painted.seen; ++turn) {
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
            }
            opens.push_back(threadSeconds() - start);
            if (!painted.seen) {
                state.SkipWithError("the menu did not paint");
                return;
            }
            menu->hide();
            QCoreApplication::sendPostedEvents();
        }
    }
    std::vector<double> sorted = opens;
    std::sort(sorted.begin(), sorted.end());
    const double worstPause = pause.empty() ? 0 : *std::max_element(pause.begin(), pause.end());
    state.counters["open cpu median ms"] = sorted.empty() ? 0 : 1000.0 * sorted.at(sorted.size() / 2);
    state.counters["worst turn of the pause cpu ms"] = 1000.0 * worstPause;
    std::printf("Field view board, chip %lld's menu opened after a pause: median %.2f ms; worst turn of the pause %.2f ms "
                "(main thread's processor time)\n",
                static_cast<long long>(chip), sorted.empty() ? 0.0 : 1000.0 * sorted.at(sorted.size() / 2), 1000.0 * worstPause);
}

BENCHMARK(BM_ChipPickGrid)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ChipPickBoard)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ChipPickBoardAnotherValueEachRound)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ChipPickBoardAsTheWalkPicks)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_ChipPickGridAsTheWalkPicks)->Unit(benchmark::kMillisecond)->Iterations(8);
// 0: Assignee (200 people), 1: Repository.
BENCHMARK(BM_ChipMenuOpenedAfterAPause)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace

int main(int argc, char **argv)
{
    // The window is made offscreen, as the view tests make theirs.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarksIn<QApplication>(argc, argv, prepare, [] {
        g_summaries.print();
        g_history = IssueHistory{};
    });
}
