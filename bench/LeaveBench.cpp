// The leave and time-off figures of the large organisation (200 people, each with a dozen absences
// over two years, some part time, some in Scotland): the Allowance tab's rows (one leave summary
// per person, walking the leave year day by day) and the year calendar's entries for everyone, as
// the views work them out once per change of the stores and the year shown; and the calendar's month
// and week of everyone painted, a window's height at their end, as at every scroll. One frame is
// 16 ms.
// Beside each, the floor measured in the same run: one pass over every absence comparing its start.
#include "FloorRatio.h"
#include "LargeWorld.h"
#include "SettleTurns.h"

#include "dates/BankHolidays.h"
#include "dates/DatesSettings.h"
#include "dates/PeopleDatesStore.h"
#include "foundation/Dates.h"
#include "foundation/Files.h"
#include "leave/LeaveModel.h"
#include "org/OrgConfigSlices.h"
#include "org/OrgConfigStore.h"
#include "platform/Preferences.h"
#include "storage/UserDatabase.h"
#include "timeoff/TeamCalendar.h"
#include "timeoff/TimeOffCalendarView.h"
#include "timeoff/TimeOffPage.h"
#include "ui/AvatarCache.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWindow>
#include <QKeyEvent>
#include <QAbstractEventDispatcher>
#include <QVBoxLayout>
#include <QImage>
#include <QRandomGenerator>

#include <memory>

namespace {

const QString kOrg = QStringLiteral("acme");
const QTimeZone kZone("Europe/London");
const QDateTime kNow(QDate(2026, 3, 10), QTime(9, 0), kZone);

struct Stores
{
    BenchFolders folders;
    Preferences preferences;
    UserDatabase database{preferences};
    PeopleDatesStore store{database};
    OrgConfigStore configs{database, preferences};
    std::unique_ptr<BankHolidayStore> holidays;
    QList<Person> people;
};

std::unique_ptr<Stores> g;
floorratio::Summaries g_summaries;

void prepare()
{
    g = std::make_unique<Stores>();
    // England's days of the two years, as the cache would hold them.
    const QDir cache(BankHolidayStore::cacheFolder());
    cache.mkpath(QStringLiteral("."));
    files::writeAtomically(cache.filePath(QStringLiteral("GB 2025.json")),
                           R"([{"date":"2025-04-18","name":"Good Friday","global":true},)"
                           R"({"date":"2025-05-05","name":"Early May bank holiday","global":true},)"
                           R"({"date":"2025-12-25","name":"Christmas Day","global":true},)"
                           R"({"date":"2025-12-26","name":"Boxing Day","global":true}])");
    files::writeAtomically(cache.filePath(QStringLiteral("GB 2026.json")),
                           R"([{"date":"2026-01-01","name":"New Year's Day","global":true},)"
                           R"({"date":"2026-01-02","name":"2 January","global":false,"counties":["GB-SCT"]},)"
                           R"({"date":"2026-04-03","name":"Good Friday","global":true}])");
    // The Time off page opens on today's month, which may reach a year the service would be asked for.
    for (int year = QDate::currentDate().year() - 1; year <= QDate::currentDate().year() + 1; ++year)
        if (year > 2026)
            files::writeAtomically(cache.filePath(QStringLiteral("GB %1.json").arg(year)), "[]");
    g->holidays = std::make_unique<BankHolidayStore>(g->preferences);
    g->preferences.setValue(bankholidays::serviceUrlSetting, QStringLiteral("http://127.0.0.1:9/"));
    g->configs.addSlices(datessettings::registerSlices);
    datessettings::updateWorkWeek(g->configs, kOrg, [](WorkWeek &w) {
        w.holidays = BankHolidayRegion{QStringLiteral("GB"), QStringLiteral("GB-ENG")};
    });
    leave::updatePolicy(g->configs, kOrg, [](LeaveRules &rules) { rules.yearStartMonth = 4; });
    const BankHolidayRegion england{QStringLiteral("GB"), QStringLiteral("GB-ENG")};
    const BankHolidayRegion scotland{QStringLiteral("GB"), QStringLiteral("GB-SCT")};
    benchmark::DoNotOptimize(g->holidays->workingCalendar(WorkWeek::defaultWeek(), england, 2025, 2026).holidays.size());

    QRandomGenerator random(42);
    const QDate first(2025, 1, 6);
    for (int i = 0; i < 200; ++i) {
        const Person person{QStringLiteral("person-%1").arg(i), QStringLiteral("Person %1").arg(i), std::nullopt};
        g->people.append(person);
        g->store.update(kOrg, person.login, [&](PersonDates &dates) {
            for (int k = 0; k < 12; ++k) {
                Absence a;
                a.id = QUuid::createUuid();
                a.kind = random.bounded(5) == 0 ? Absence::Kind::Sick : Absence::Kind::Holiday;
                const QDate start = first.addDays(random.bounded(700));
                a.start = dates::startOfDay(start, kZone);
                a.end = dates::startOfDay(start.addDays(random.bounded(6)), kZone);
                if (random.bounded(8) == 0) {
                    a.end = a.start;
                    a.half = Absence::HalfDay::Morning;
                }
                dates.absences.append(a);
            }
            if (i % 7 == 3)
                peopledates::setHolidayRegion(dates, scotland);
            if (i % 6 == 4) {
                WorkWeek week;
                week.days = {2, 3, 4};
                peopledates::setWorkWeek(dates, week);
            }
            if (i % 9 == 2)
                dates.startDate = dates::startOfDay(QDate(2025, 9, 1), kZone);
        });
    }
}

double absencesFloor()
{
    const auto start = std::chrono::steady_clock::now();
    qsizetype later = 0;
    for (const Person &person : std::as_const(g->people))
        for (const Absence &a : g->store.personDates(kOrg, person.login).absences)
            later += a.start > kNow ? 1 : 0;
    benchmark::DoNotOptimize(later);
    return floorratio::secondsSince(start);
}

template<typename Work>
void timed(benchmark::State &state, Work work, const char *what, const QString &over)
{
    floorratio::timedAgainstFloor(state, g_summaries, std::move(work), absencesFloor, what, over);
}

void BM_AllowanceRows(benchmark::State &state)
{
    const LeaveYear year = LeaveYear::containing(kNow, 4, kZone);
    timed(
        state,
        [&year] {
            const QList<leave::ReportRow> rows
                = leave::reportRows(g->people, kOrg, g->store, g->configs, *g->holidays, year, kNow, kZone);
            benchmark::DoNotOptimize(leave::totals(rows).allowance);
        },
        "Allowance tab rows, one leave summary each", QStringLiteral("200 people"));
}

void BM_YearCalendarEntries(benchmark::State &state)
{
    timed(
        state,
        [] {
            const auto range = teamcalendar::visibleRange(CalendarScale::Year, kNow, kZone);
            const auto years = teamcalendar::visibleYears(range.first, range.second, kZone);
            const auto calendars
                = teamcalendar::workingCalendars(g->people, kOrg, years, g->store, g->configs, *g->holidays);
            const QList<BankHolidayRegion> regions
                = teamcalendar::holidayRegions(g->people, kOrg, g->store, g->configs);
            const TimeOffEntries entries = teamcalendar::buildEntries(
                g->people, kOrg, range.first, range.second, g->store, calendars,
                teamcalendar::bankHolidays(kOrg, regions, {}, years, g->configs, *g->holidays), kZone);
            benchmark::DoNotOptimize(entries.byDay.size());
        },
        "Year calendar entries for everyone", QStringLiteral("200 people"));
}

// The calendar of everyone painted as the Time off page shows it: the window's height at the end
// of the month, or of the week's rows (End on the page). The first argument is the scale: 1 the
// month, 2 the week; the second what the paint finds: 0 something changed (drawn afresh, as after
// a click), 1 nothing changed (an animation's or a resize's frame over it).
void BM_CalendarPaint(benchmark::State &state)
{
    const auto scale = CalendarScale(state.range(0));
    const bool afresh = state.range(1) == 0;
    TimeOffCalendarView view({g->store, g->configs, *g->holidays, g->preferences}, kOrg, g->people);
    view.setScale(scale);
    view.setAnchor(kNow);
    view.resize(1280, 800);
    CalendarCanvas &canvas = *view.canvas();
    canvas.resize(1240, std::max(canvas.sizeHint().height(), canvas.minimumHeight()));
    canvas.relayout();
    QImage image(QSize(1240, 800), QImage::Format_ARGB32_Premultiplied);
    const int top = std::max(0, canvas.height() - 800);
    timed(
        state,
        [&] {
            if (afresh)
                canvas.redraw();
            canvas.render(&image, QPoint(), QRegion(0, top, canvas.width(), 800));
            benchmark::DoNotOptimize(image.constBits());
        },
        scale == CalendarScale::Week
            ? (afresh ? "Week calendar of everyone, painting a window's height at its end"
                      : "Week calendar of everyone, painting a window's height at its end again unchanged")
            : (afresh ? "Month calendar of everyone, painting a window's height at its end"
                      : "Month calendar of everyone, painting a window's height at its end again unchanged"),
        QStringLiteral("200 people, %1 bars").arg(canvas.bars().size()));
}

// The calendar of everyone in a 1280 by 800 window, scrolled as the page walk scrolls it: End, then
// ten turns of the wheel back up, the window idle a turn between them as between a reader's turns of
// the wheel, each followed by a paint of the whole window, as an animation elsewhere in it paints
// it, then Home. The longest of
// those turns (steps and repaints) is `worst_turn_ms`; the argument is the scale: 1 the month, 2 the
// week. A turn of the wheel is 16 ms at most.
void BM_CalendarWheel(benchmark::State &state)
{
    const auto scale = CalendarScale(state.range(0));
    TimeOffCalendarView view({g->store, g->configs, *g->holidays, g->preferences}, kOrg, g->people);
    view.setScale(scale);
    view.setAnchor(kNow);
    view.resize(1280, 800);
    view.show();
    settleTurns(view);
    auto *area = view.findChild<QScrollArea *>();
    if (!area)
        benchFail(QStringLiteral("the calendar has no scroll area"));
    QWidget *viewport = area->viewport();
    QScrollBar *bar = area->verticalScrollBar();
    // A turn: the work, what it posted, and the window's paint of what it left to draw (the paint
    // the platform would ask for a few milliseconds later).
    int drawnInTurns = 0;
    int turns = 0;
    const auto turn = [&](const std::function<void()> &work) {
        const int drawn = view.canvas()->tilesDrawn();
        const auto start = std::chrono::steady_clock::now();
        work();
        QCoreApplication::sendPostedEvents();
        QEvent paint(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(view.windowHandle(), &paint);
        const double seconds = floorratio::secondsSince(start);
        drawnInTurns += view.canvas()->tilesDrawn() - drawn;
        ++turns;
        return seconds;
    };
    timedTurns(state, g_summaries,
               scale == CalendarScale::Week ? "Week calendar of everyone, a turn of the wheel painted"
                                            : "Month calendar of everyone, a turn of the wheel painted",
               absencesFloor, QStringLiteral("200 people"), [&] {
                   bar->setValue(0);
                   settleTurns(view);
                   const auto idle = [] { QCoreApplication::instance()->eventDispatcher()->processEvents(QEventLoop::AllEvents); };
                   const auto key = [&](Qt::Key which) {
                       QKeyEvent press(QEvent::KeyPress, which, Qt::NoModifier);
                       QCoreApplication::sendEvent(viewport, &press);
                   };
                   // End, turns of the wheel back up, then Home, as the page walk scrolls.
                   double worst = turn([&] { key(Qt::Key_End); });
                   idle();
                   for (int step = 0; step < 10; ++step) {
                       const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
                       worst = std::max(worst, turn([&] {
                           QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                                             Qt::NoModifier, Qt::NoScrollPhase, false);
                           QCoreApplication::sendEvent(viewport, &wheel);
                       }));
                       // The window idle between turns of the wheel.
                       idle();
                       worst = std::max(worst, turn([&] { view.update(); }));
                   }
                   worst = std::max(worst, turn([&] { key(Qt::Key_Home); }));
                   return worst;
               });
    state.counters["bar_maximum"] = bar->maximum();
    // Tiles drawn in those turns rather than ahead of them, per turn.
    state.counters["tiles_per_turn"] = turns ? double(drawnInTurns) / turns : 0;
}

// The calendar of everyone in a 1600 by 1000 window with everyone's picture, as the Time off page
// first shows it: the pictures arrive one by one, each in a turn of its own, run with the window's
// paint of what it left to draw, then the turns it leaves until the window is idle. The longest of
// those turns is `worst_turn_ms`, the tiles drawn per arrival `tiles_per_picture`. The pictures'
// addresses are a closed port on this machine: only the arrivals given here land. The argument is
// the scale: 1 the month, 2 the week.
void BM_CalendarPictureArrives(benchmark::State &state)
{
    const auto scale = CalendarScale(state.range(0));
    QList<Person> people = g->people;
    for (qsizetype i = 0; i < people.size(); ++i)
        people[i].avatarUrl = LazyUrl(QUrl(QStringLiteral("http://127.0.0.1:9/avatars/%1").arg(i)));
    AvatarCache avatars;
    TimeOffCalendarView view({g->store, g->configs, *g->holidays, g->preferences, &avatars}, kOrg, people);
    view.setScale(scale);
    view.setAnchor(kNow);
    view.resize(1600, 1000);
    view.show();
    settleTurns(view);
    CalendarCanvas &canvas = *view.canvas();
    // Someone whose picture the part in sight shows: a bar's person on the month, the first row's
    // on the week.
    QUrl shown = people.first().avatarUrl->toUrl();
    if (scale == CalendarScale::Month) {
        const QRect sight = canvas.visibleRegion().boundingRect();
        for (const auto &[span, rect] : canvas.bars())
            if (sight.intersects(rect.toAlignedRect()) && span.person.avatarUrl) {
                shown = span.person.avatarUrl->toUrl();
                break;
            }
    }
    QImage picture(44, 44, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::darkCyan);
    int drawn = 0;
    int arrivals = 0;
    timedTurns(state, g_summaries,
               scale == CalendarScale::Week ? "Week calendar of everyone, a picture arriving" : "Month calendar of everyone, a picture arriving",
               absencesFloor, QStringLiteral("200 people"), [&] {
                   settleTurns(view);
                   const int before = canvas.tilesDrawn();
                   const auto start = std::chrono::steady_clock::now();
                   Q_EMIT avatars.loaded(shown, picture);
                   QCoreApplication::sendPostedEvents();
                   QEvent paint(QEvent::UpdateRequest);
                   QCoreApplication::sendEvent(view.windowHandle(), &paint);
                   const double arrival = floorratio::secondsSince(start);
                   const double worst = std::max(arrival, settleTurns(view));
                   drawn += canvas.tilesDrawn() - before;
                   ++arrivals;
                   return worst;
               });
    state.counters["tiles_per_picture"] = arrivals ? double(drawn) / arrivals : 0;
}

// The Time off page of everyone in a window, its tabs pressed as the page walk presses them: the
// argument 0 times Allowance pressed over the calendar, 1 Calendar pressed again over the
// allowance. The longest turn of each, its paint included, is `worst_turn_ms`.
void BM_TimeOffTab(benchmark::State &state)
{
    const bool calendar = state.range(0) == 1;
    g->preferences.setValue(TimeOffPage::tabKey, QStringLiteral("Calendar"));
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *page = new TimeOffPage({g->store, g->configs, *g->holidays, g->preferences}, {g->store, g->configs, *g->holidays},
                                 kOrg, g->people, &window);
    column->addWidget(page);
    window.resize(1280, 800);
    window.show();
    settleTurns(window);
    const auto frame = [&]() -> QWidget & { return window; };
    const auto press = [&](TimeOffPage::Tab tab) { return turnsOf([&] { page->tabButton(tab)->click(); }, frame); };
    timedTurns(state, g_summaries, calendar ? "Time off page, Calendar pressed again" : "Time off page, Allowance pressed",
               absencesFloor, QStringLiteral("200 people"), [&] {
                   if (calendar) {
                       press(TimeOffPage::Tab::Allowance);
                       return press(TimeOffPage::Tab::Calendar);
                   }
                   const double worst = press(TimeOffPage::Tab::Allowance);
                   press(TimeOffPage::Tab::Calendar);
                   return worst;
               });
}

BENCHMARK(BM_AllowanceRows)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_YearCalendarEntries)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_CalendarPaint)
    ->ArgsProduct({{int(CalendarScale::Month), int(CalendarScale::Week)}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(BM_CalendarWheel)->Arg(int(CalendarScale::Month))->Arg(int(CalendarScale::Week))->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_CalendarPictureArrives)->Arg(int(CalendarScale::Month))->Arg(int(CalendarScale::Week))->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_TimeOffTab)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    // The calendar paints offscreen, as the view tests do.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarksIn<QApplication>(argc, argv, prepare, [] {
        g_summaries.print();
        g.reset();
    });
}
