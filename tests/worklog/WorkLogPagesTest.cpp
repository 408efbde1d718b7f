// The Activity and Standup pages offscreen over the simulated GitHub, driven as a user would: the
// work log's rows and dots (hover reads a dot's summary, a click opens its pull request), the
// paging buttons, the stand-up of the last working day by person, as a timeline and as the
// changelog, and the notes copied and committed to the harness, asking before replacing a file.
#include "support/DigitsOfOneWidth.h"
#include "worklog/views/ActivityPage.h"
#include "ui/Kit.h"
#include "worklog/views/WorkLogFeature.h"
#include "worklog/views/StandupPage.h"
#include "insights/Recap.h"
#include "insights/views/ClosedIssuesList.h"
#include "insights/views/NotesSheet.h"
#include "platform/Theme.h"
#include "ui/PageScrollArea.h"

#include "claude/ClaudeRunner.h"
#include "claude/FakeClaude.h"
#include "dates/BankHolidays.h"
#include "dates/DatesViews.h"
#include "details/PersonViews.h"
#include "details/DetailStore.h"
#include "issues/IssueTimelineSection.h"
#include "dates/PeopleDatesStore.h"
#include "dates/WorkingDays.h"
#include "foundation/Async.h"
#include "github/Viewer.h"
#include "github/AuthStore.h"
#include "github/PersonalAccounts.h"
#include "harness/HarnessConfig.h"
#include "harness/HarnessStore.h"
#include "issues/IssueStore.h"
#include "issues/ItemSelections.h"
#include "issues/StandupTimelineList.h"
#include "org/OrgConfigStore.h"
#include "org/OrgSelections.h"
#include "org/OrgStore.h"
#include "platform/Preferences.h"
#include "storage/HiddenStore.h"
#include "storage/SyncActivity.h"
#include "storage/UserDatabase.h"
#include "support/FeatureSlices.h"
#include "support/SimTest.h"
#include "shell/Registries.h"
#include "shell/Shell.h"
#include "storage/StorageSettings.h"
#include "storage/SyncRefresh.h"
#include "issues/IssueViews.h"
#include "workload/PeopleItems.h"
#include "ui/AvatarCache.h"
#include "workload/WorkloadCache.h"
#include "worklog/StandupNotes.h"
#include "worklog/WorkLogLogging.h"
#include "worklog/WorkLogStore.h"
#include "worklog/Punchcard.h"
#include "worklog/ThreadLanes.h"
#include "worklog/WorkLogGrid.h"
#include "dates/PeopleDates.h"

#include <gtest/gtest.h>

#include <QVBoxLayout>

#include <QClipboard>
#include <QJsonObject>
#include <QFileInfo>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <QPointer>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QScrollBar>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The organization that SetUp loads into the stores and that the pages are opened on. The
// simulated server has to know it, as the asserts in SetUp need a workload and a work log for it.
const QString acme = QStringLiteral("acme");

// Polls `done`, running the event loop for 20 ms between tries so that worker results, timers and
// replies can be delivered. The condition is asked once more at the end, so one that comes true
// during the last wait still counts. It runs many times and should have no effect of its own. When
// it holds at the first try, no event is processed.
template<typename Done>
bool waitFor(Done done, int ms = 20000)
{
    // The limit is checked between waits, so a call can run past `ms` by one 20 ms wait and
    // whatever the handlers run in it take.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QTest::qWait(20);
    return done();
}

// Builds the real stores over the simulated server and fills them before each test. GoogleTest
// makes a new fixture object per test, so stores, temporary folder and recorded selections start
// afresh, and a test may change them freely.
class WorkLogPagesTest : public SimTest
{
protected:
    void SetUp() override
    {
        // The base sets the simulation up first. A fatal assertion in it returns from the base's
        // function only, so the failure has to be looked for here. Without that check the stores
        // below would be used with no simulation behind them.
        SimTest::SetUp();
        if (HasFatalFailure())
            return;
        // The token goes in before the first request below, since the organization, issue, work
        // log and harness stores are all built on `m_auth`.
        m_auth.setToken(m_token);
        m_configs.addSlices(registerFeatureSlices);
        // The present is the simulation's, not the machine's, so that "yesterday" and "the last
        // fourteen days" fall on the simulated activity whenever the tests run. It is kept in UTC
        // and turned into local days where a test needs them.
        m_now = QDateTime::fromString(m_sim.info().value(QStringLiteral("now")).toString(), Qt::ISODate).toUTC();
        m_store.setClock([this] { return m_now; });
        // The workload cache is built on the organization store, so the organization is loaded
        // before a workload is asked for. `runToCompletion` holds the test here until the refresh
        // has ended.
        async::runToCompletion(m_orgs.refresh(acme, OrgStore::RefreshMode::Manual));
        ASSERT_TRUE(m_workloads.workload(acme).has_value());
        // Forty days cover the fortnight that the Days scale shows and the one before it, 28 days
        // in all. Older pull requests stay out of the log, and the test of an issue's linked pull
        // request needs such a one.
        async::runToCompletion(m_store.sync(acme, m_now.addDays(-40), false));
        ASSERT_NE(m_store.history(acme), nullptr) << m_store.error(acme).value_or(QString()).toStdString();
        async::runToCompletion(m_issues.sync(acme, 30, false));
    }

    // Bundles the fixture's own stores for a page. The braces fill the fields by position, so
    // their order has to follow the struct. The issue store, harness store, Claude runner and
    // avatars go in as pointers, and a test can swap one in the bundle it gets, as the rewriting
    // test does with the runner.
    WorkLogPages::Stores stores()
    {
        return {m_store, m_configs, m_hidden, m_workloads, m_peopleDates, m_holidays, m_preferences, &m_issues, &m_harnesses,
                &m_runner, &m_avatars};
    }

    // An environment whose navigation opens nothing: each selection is appended to `m_opened` for
    // the test to inspect. The callback holds `this`, so a page made with it must not outlive the
    // fixture. The pages are locals of the test bodies, which keeps to that.
    PageEnvironment environment()
    {
        PageEnvironment e;
        e.org = acme;
        e.navigate = [this](const DetailSelection &selection) { m_opened.append(selection); };
        return e;
    }

    // Members are built in the order declared and destroyed in reverse, and each stands below the
    // ones its constructor takes: `m_workloads` comes after `m_orgs`, `m_configs` and `m_hidden`,
    // for example. Moving one above something it is given would hand it a reference to an object
    // not built yet.
    QDateTime m_now;
    Preferences m_preferences;
    AuthStore m_auth{m_preferences};
    SyncActivity m_activity;
    PersonalAccounts m_accounts{m_preferences};
    UserDatabase m_database{m_preferences};
    OrgConfigStore m_configs{m_database, m_preferences};
    HiddenStore m_hidden{m_database};
    OrgStore m_orgs{m_auth, m_activity, m_database, m_preferences, m_accounts};
    WorkloadCache m_workloads{m_orgs, m_configs, m_hidden, m_preferences};
    PeopleDatesStore m_peopleDates{m_database};
    BankHolidayStore m_holidays{m_preferences};
    IssueStore m_issues{m_auth, m_activity, m_preferences, m_accounts};
    HarnessStore m_harnesses{m_auth};
    // Both settings answer with no value. This runner fills the place in the bundle; the test that
    // has notes rewritten makes a runner of its own beside a fake Claude.
    claude::ClaudeRunner m_runner{{.connectCommand = [] { return std::optional<QString>(); },
                                   .model = [] { return std::optional<QString>(); }}};
    AvatarCache m_avatars;
    // Holds the work log's files for one test. Declared before `m_store`, it exists when the store
    // takes its path, and it is removed with its contents after the store is gone.
    QTemporaryDir m_folder;
    WorkLogStore m_store{m_auth, m_activity, m_folder.path()};
    // What the pages asked to open, oldest first, filled by the `navigate` callback of
    // `environment()`.
    QList<DetailSelection> m_opened;
};

// Takes one page through all three views. The steps build on each other: the view, the scale and
// the pages gone back carry over from one block to the next, so a step moved or removed changes
// what later ones start from.
TEST_F(WorkLogPagesTest, TheWorkLogShowsEachPersonsDotsAndOpensAPullRequest)
{
    ActivityPage page(stores(), environment());
    // Set before the page is shown, so that the fourteen columns end at the simulated present and
    // not at the machine's date.
    page.setClock([this] { return m_now; });
    page.resize(1400, 900);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    EXPECT_EQ(page.view(), ActivityView::WorkLog);
    EXPECT_EQ(page.columns().size(), 14);
    // At the present there is nothing later to go to, so Today and Later are off while Earlier is
    // on. Today comes on below, once the page has gone one page back.
    EXPECT_FALSE(page.todayButton()->isEnabled());
    EXPECT_FALSE(page.laterButton()->isEnabled());
    EXPECT_TRUE(page.earlierButton()->isEnabled());
    EXPECT_EQ(page.rangeLabel()->text(), worklog::rangeTitle(page.columns(), QTimeZone::systemTimeZone(), QLocale()));
    EXPECT_TRUE(digitsOfOneWidth(page.rangeLabel()->font()));
    EXPECT_FALSE(page.earlierButton()->icon().isNull()) << "Earlier points back";
    EXPECT_FALSE(page.laterButton()->icon().isNull()) << "Later points on";
    // The view and scale pickers are segmented: named, their segments joined, in case order.
    for (const auto &[name, labels] : {std::pair{"activityViewPicker", QStringList{"Work log", "Threads", "Punchcards"}},
                                       std::pair{"activityScalePicker", QStringList{"Days", "Weeks"}}}) {
        auto *picker = page.findChild<QWidget *>(QString::fromLatin1(name));
        ASSERT_NE(picker, nullptr) << name;
        // Direct children alone are taken, so buttons nested deeper do not count as segments.
        // `findChildren` gives them in the order of the object tree, which need not be the order
        // on screen, so they are sorted by x before the labels are compared.
        QList<QPushButton *> segments = picker->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly);
        std::sort(segments.begin(), segments.end(), [](QPushButton *a, QPushButton *b) { return a->x() < b->x(); });
        QStringList texts;
        for (qsizetype i = 0; i < segments.size(); ++i) {
            texts.append(segments[i]->text());
            if (i > 0) {
                // `QRect::right()` is the last column inside the rectangle, not the one after it.
                // A segment at x 0 and 60 wide has `right()` 59, so its neighbour has to start at
                // 60 for the two to touch without a gap or an overlap.
                EXPECT_EQ(segments[i]->x(), segments[i - 1]->geometry().right() + 1) << name << " joined at " << i;
            }
        }
        EXPECT_EQ(texts, labels) << name;
    }
    EXPECT_EQ(page.findChild<QWidget *>(QStringLiteral("activityViewPicker"))->accessibleName(), QStringLiteral("View"));
    EXPECT_EQ(page.findChild<QWidget *>(QStringLiteral("activityScalePicker"))->accessibleName(), QStringLiteral("Scale"));

    WorkLogGridView *grid = page.grid();
    ASSERT_TRUE(grid->isVisible());
    ASSERT_TRUE(waitFor([grid] { return !grid->rows().isEmpty(); })) << "the grid arrives from its worker";
    // Find a cell with dots, hover its first dot, click it.
    std::optional<std::pair<int, int>> busy;
    // Both loop conditions look at `busy`, so the search stops at the first cell with dots, going
    // row by row and from the oldest column on.
    for (int r = 0; r < grid->rows().size() && !busy; ++r)
        for (int c = 0; c < grid->rows()[r].cells.size() && !busy; ++c)
            if (!grid->rows()[r].cells[c].isEmpty())
                busy = {r, c};
    ASSERT_TRUE(busy) << "the last fourteen days have activity";
    const QRectF cell = grid->cellRect(busy->first, busy->second);
    const QList<PackedDot> &dots = grid->rows()[busy->first].cells[busy->second];
    // Dots are packed in coordinates of their own. The transform fits them to the cell's size, and
    // `centerOf` then gives an offset from the cell's top left corner, which is added to get a
    // point in the grid widget.
    const CellTransform fit = CellTransform::fitting(dots, cell.width(), cell.height());
    const QPoint at = (cell.topLeft() + fit.centerOf(dots.first())).toPoint();
    QTest::mouseMove(grid, at);
    // Compared with the dot that `dotAt` finds at the rounded pixel, not with `dots.first()`, so
    // that the hover text and the hit test are held to the same point.
    EXPECT_EQ(grid->hoverText(), grid->dotAt(at)->event.summary());
    EXPECT_EQ(grid->dotAt(at)->event.login, grid->rows()[busy->first].person.login);
    QTest::mouseClick(grid, Qt::LeftButton, {}, at);
    ASSERT_EQ(m_opened.size(), 1);
    // By reference: a merged or closed pull request is not in the snapshot.
    const auto *opened = m_opened.first().as<PullRequestReferenceSelection>();
    ASSERT_TRUE(opened);
    const WorkLogPullRequest &clicked = grid->dotAt(at)->event.pullRequest;
    EXPECT_EQ(opened->reference, (PullRequestReference{acme, clicked.id, clicked.number, clicked.title, clicked.repo, clicked.url}));

    // A change that leaves the shown content as it is works nothing out again.
    const int computed = page.computations();
    Q_EMIT m_store.syncingChanged(acme);
    Q_EMIT m_workloads.changed(acme);
    EXPECT_EQ(page.computations(), computed);
    page.goEarlier();
    // The count goes up when a computation is asked for, not when its figures land, so it can be
    // read without waiting for the worker.
    EXPECT_EQ(page.computations(), computed + 1);
    EXPECT_EQ(page.pagesBack(), 1);
    EXPECT_TRUE(page.todayButton()->isEnabled());
    page.setChosenScale(WorkLogScale::Weeks);
    EXPECT_EQ(page.pagesBack(), 0) << "a change of scale goes back to the present";
    EXPECT_EQ(page.columns().size(), 12);
    page.setView(ActivityView::Threads);
    ASSERT_TRUE(waitFor([&page] { return page.isCurrent(); })) << "the lanes arrive from their worker";
    ASSERT_TRUE(page.threads()->isVisible());
    // The same people stand in both views, one lane for one grid row, whether or not a lane has
    // bars. That is why a lane with bars has to be searched for next.
    ASSERT_EQ(page.threads()->lanes().size(), grid->rows().size());
    const auto withBars = std::find_if(page.threads()->lanes().cbegin(), page.threads()->lanes().cend(),
                                       [](const ThreadsView::Lane &lane) { return !lane.lane.bars.isEmpty(); });
    ASSERT_NE(withBars, page.threads()->lanes().cend());
    const ThreadLanes::Bar &firstBar = withBars->lane.bars.first();
    const int laneIndex = int(withBars - page.threads()->lanes().cbegin());
    // Aims at a spot inside the bar: two pixels right of where its start falls on the time scale,
    // past the column of names. Down the lane it is the lane's top plus `row * 32 + 22`, so 22 for
    // row 0 and 54 for row 1. These numbers have to follow the view's own bar layout.
    const double barX = ThreadsView::nameWidth + page.threads()->scale().position(firstBar.start) + 2;
    const double barY = page.threads()->laneTop(laneIndex) + firstBar.row * 32 + 8 + 14;
    // The help can run over several lines; the first names the pull request as repository, number
    // and title.
    EXPECT_EQ(page.threads()->helpAt(QPointF(barX, barY)).split(u'\n').first(),
              firstBar.pullRequest.repo + u'#' + QString::number(firstBar.pullRequest.number) + u' ' + firstBar.pullRequest.title);
    page.setView(ActivityView::Punchcards);
    // The Day scale is chosen here on purpose: the last lines of the test go back to the work log
    // with it still chosen.
    page.setChosenScale(WorkLogScale::Day);
    ASSERT_TRUE(waitFor([&page] { return page.isCurrent(); })) << "the cards arrive from their worker";
    ASSERT_TRUE(page.punchcards()->isVisible());
    ASSERT_EQ(page.punchcards()->cards().size(), grid->rows().size());
    QStringList labels;
    for (const PunchcardsView::Card &card : page.punchcards()->cards())
        labels.append(card.card.zoneLabel());
    // One of the simulated team commits from a zone with a half-hour offset, which shows that the
    // label carries minutes as well as hours.
    EXPECT_TRUE(labels.contains(QStringLiteral("UTC+5:30"))) << labels.join(u',').toStdString();
    for (const PunchcardsView::Card &card : page.punchcards()->cards())
        if (card.card.utcOffset) {
            EXPECT_EQ(PunchcardsView::zoneHelp(card.card), QStringLiteral("Their most common offset across their commits"));
            break;
        }
    page.setView(ActivityView::WorkLog);
    EXPECT_EQ(page.scale(), WorkLogScale::Days) << "the work log never takes the day scale";
    // The scale in force and the scale chosen are two things. The work log shows Days while the
    // stored choice stays Day, so passing through the work log does not overwrite what was picked
    // for the punchcards.
    EXPECT_EQ(m_preferences.get<QString>(QStringLiteral("workLogScale")), QStringLiteral("Day"));
}

// Goes through the page in the order a reader would: the day, the rows, who was quiet, a person's
// link, the other layouts, then the notes. The notes at the end are built from the day that the
// first block leaves shown.
TEST_F(WorkLogPagesTest, TheStandupShowsTheLastWorkingDayAndItsNotes)
{
    StandupPage page(stores(), environment());
    page.setClock([this] { return m_now; });
    page.resize(1100, 900);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // A day starts at midnight in the machine's own zone. The UTC instant is turned to that zone
    // before its date is taken, because near midnight the two can have different dates.
    const QDateTime today(m_now.toTimeZone(zone).date(), QTime(0, 0), zone);
    EXPECT_EQ(page.day(), dates::previousWorkingDay(today, WorkWeek::defaultWeek(), zone));
    EXPECT_EQ(page.dayLabel()->text(), standupnotes::longDate(page.day().date()));
    const QDateTime shownDay = page.day();
    page.previousDay();
    EXPECT_EQ(page.day(), dates::previousWorkingDay(shownDay, WorkWeek::defaultWeek(), zone));
    page.nextDay();
    EXPECT_EQ(page.day(), shownDay);
    // Steps on until the page has no next day to offer. The date compared below allows for a run
    // on a weekend, when the last day reached may be a Friday or the weekend day itself.
    while (page.nextWorkingDay())
        page.nextDay();
    EXPECT_LE(page.day().date(), today.date()) << "never past today";
    // Setting the clock brings the page back to its default day. It is needed here because the
    // loop has moved the page on, while the rest of the test reads the last working day.
    page.setClock([this] { return m_now; });
    EXPECT_EQ(page.day(), shownDay);

    // Held as a copy, so the counts and lists below are compared with one state of the day, even
    // if the page works it out again.
    const std::optional<Standup> standup = page.standup();
    ASSERT_TRUE(standup);
    ASSERT_FALSE(standup->entries.isEmpty());
    // The rows come a few a turn.
    ASSERT_TRUE(waitFor([&] { return page.personRows() && page.personRows()->isComplete(); }));
    const auto rows = page.content()->findChildren<QWidget *>(QStringLiteral("standupRow"));
    // A person gets a row only if their entry has work; the others are listed as chips. The people
    // model still has one row per entry, so the two counts differ on a day when someone was quiet.
    const auto working = std::count_if(standup->entries.cbegin(), standup->entries.cend(), [](const StandupEntry &e) { return e.hasWork(); });
    EXPECT_EQ(rows.size(), working);
    EXPECT_GT(working, 0) << "the simulated team worked on the last working day";
    EXPECT_EQ(page.people()->rowCount(), standup->entries.size());
    // A group's box exists exactly when its list has someone in it, so an empty group leaves no
    // heading behind. The same holds for the "Off" group below.
    EXPECT_EQ(page.content()->findChild<QWidget *>(QStringLiteral("standupNothing")) != nullptr,
              !page.people()->nothingRecorded().isEmpty());
    EXPECT_EQ(page.content()->findChild<QWidget *>(QStringLiteral("standupOff")) != nullptr, !page.people()->off().isEmpty());
    // Who did nothing is listed as chips, the marked ones under "Off" with their mark.
    QStringList chips;
    // Each chip is written as login, bar, note, the "Off" group first. The expected list is made
    // the same way: an off person carries the mark's label after the bar, and one with nothing
    // recorded has nothing after it. Comparing the joined lists checks people, notes and order
    // together.
    for (const char *group : {"standupOff", "standupNothing"})
        if (const QWidget *box = page.content()->findChild<QWidget *>(QLatin1String(group)))
            for (const PersonLink *chip : box->findChildren<PersonLink *>())
                chips.append(chip->person().login + u'|' + chip->note());
    QStringList quiet;
    for (const StandupPeopleModel::Row &row : page.people()->off())
        quiet.append(row.person.login + u'|' + row.mark->label);
    for (const StandupPeopleModel::Row &row : page.people()->nothingRecorded())
        quiet.append(row.person.login + u'|');
    EXPECT_EQ(chips, quiet);
    const auto strips = page.content()->findChildren<DayStripView *>();
    ASSERT_EQ(strips.size(), working) << "a strip in every row";
    EXPECT_FALSE(strips.first()->ticks().isEmpty());

    // A person's name leads to their page.
    auto *person = page.content()->findChild<PersonLink *>(QStringLiteral("standupPerson"));
    ASSERT_NE(person, nullptr);
    QTest::mouseClick(person, Qt::LeftButton);
    ASSERT_FALSE(m_opened.isEmpty());
    ASSERT_TRUE(m_opened.last().as<PersonSelection>());
    EXPECT_EQ(m_opened.last().as<PersonSelection>()->login, person->person().login);

    page.setLayout(StandupLayout::Changelog);
    ASSERT_NE(page.content()->findChild<QLabel *>(QStringLiteral("standupChangelog")), nullptr);
    page.setLayout(StandupLayout::Team);
    const QWidget *timeline = page.content()->findChild<QWidget *>(QStringLiteral("standupTimeline"));
    ASSERT_NE(timeline, nullptr);
    // The legend, the day strip and the timeline stand 14 points apart.
    ASSERT_NE(timeline->parentWidget()->layout(), nullptr);
    // The spacing is read from the layout of the timeline's parent, so the timeline has to stay a
    // direct child of the widget that stacks these parts.
    EXPECT_EQ(timeline->parentWidget()->layout()->spacing(), 14);

    // The notes open in the shared notes sheet, built from the day shown.
    const QDate shown = page.day().date();
    // Held in a `QPointer`, which turns null if the sheet is deleted by anyone. The test deletes
    // the first sheet itself and then uses the same variable for the second.
    QPointer<NotesSheet> sheet = page.openNotes();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->windowTitle(), standupnotes::title(shown));
    EXPECT_EQ(sheet->text(), page.notesText());
    EXPECT_TRUE(sheet->text().startsWith(QStringLiteral("# Standup, ")));
    sheet->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), sheet->text());
    EXPECT_EQ(sheet->status(), QStringLiteral("Copied"));
    // No harness chosen yet: nothing to commit to.
    EXPECT_TRUE(sheet->commitButton()->isHidden());
    delete sheet;

    m_configs.updateSlice<HarnessSettings>(acme, [](HarnessSettings &settings) {
        settings.harness = HarnessConfig{QStringLiteral("acme/harness"), std::nullopt, std::nullopt, {}};
    });
    // The notes are opened anew after the harness is set, and the commit button is looked for on
    // the new sheet.
    sheet = page.openNotes();
    ASSERT_TRUE(sheet);
    ASSERT_FALSE(sheet->commitButton()->isHidden());
    sheet->commitToHarness();
    // Committing goes over the network, so the status is read once the sheet has stopped working.
    // Until then it could still hold the text of the step under way.
    ASSERT_TRUE(waitFor([&] { return !sheet->working(); }));
    const QString path = standupnotes::path(shown);
    EXPECT_EQ(sheet->status(), QStringLiteral("Committed ") + path);
    // Read back from the server through the harness store, so the check covers what was really
    // written there and not what the sheet reports. No branch was set in the harness config, and
    // the file is looked for on `main`.
    const QMap<QString, std::optional<QString>> committed
        = async::runToCompletion(m_harnesses.fetchTexts(QStringLiteral("acme/harness"), QStringLiteral("main"), {path}));
    EXPECT_EQ(committed.value(path), sheet->text() + u'\n') << "the file ends with a line feed";
    delete sheet;
}

TEST_F(WorkLogPagesTest, AnIssuesTimelineShowsItsLinkedPullRequestsCommitsFromTheWorkLog)
{
    // An issue closed by a pull request the work log does not hold: fetched by its address.
    const IssueHistory *issues = m_issues.history(acme);
    ASSERT_NE(issues, nullptr);
    const IssueRecord *linked = nullptr;
    // Takes the first issue whose first linked pull request is missing from the forty days of the
    // log. The emptiness test has to come first, as `first()` on an empty list is not allowed. The
    // rest of the test uses that same first link.
    for (const IssueRecord &record : issues->issues)
        if (!record.linkedPullRequests.isEmpty() && !m_store.cachedPullRequest(record.linkedPullRequests.first().url.toUrl(), acme)) {
            // Points into the issue store's own history, so it is good for as long as that history
            // is not replaced. Nothing in this test syncs the issues again.
            linked = &record;
            break;
        }
    ASSERT_NE(linked, nullptr) << "some issue links a pull request older than the work log";
    DetailStore details{m_auth};
    IssueTimelineSection section(m_issues, details, m_orgs, m_avatars,
                                 {acme, linked->id, linked->number, linked->title, linked->repo, linked->url.toUrl()});
    const QUrl pull = linked->linkedPullRequests.first().url.toUrl();
    // The section asks with the organization first and the address second, while the store takes
    // them the other way round; the lambda swaps them.
    section.setCachedPullRequest([this](const QString &org, const QUrl &url) { return m_store.cachedPullRequest(url, org); });
    // Noted before the loader is handed over, so that the requests counted at the end leave out
    // those of SetUp.
    const qsizetype logged = m_sim.requestLog().size();
    // The first function starts a load and returns at once, its errors going to the work log's
    // logging category. The second tells the section when linked pull requests arrive. The
    // connection is tied to `receiver`, so it ends when that object is destroyed.
    section.setPullRequestLoader(
        [this](const QString &org, const QList<QUrl> &urls) { async::detach(m_store.loadPullRequests(urls, org), lcWorkLog(), QStringLiteral("test")); },
        [this](QObject *receiver, std::function<void()> changed) { QObject::connect(&m_store, &WorkLogStore::linkedChanged, receiver, changed); });
    ASSERT_TRUE(waitFor([&] { return m_store.cachedPullRequest(pull, acme).has_value(); }));
    // Copied out of the store, so that its id and commits can be compared later whatever the store
    // does with its own.
    const WorkLogPullRequest fetched = *m_store.cachedPullRequest(pull, acme);
    ASSERT_FALSE(fetched.commits.isEmpty());
    // Looks for an entry of commits that belongs to the fetched pull request and whose first
    // commit has a message. The id alone would not be enough, since the message shows that the
    // entry was made from the work log's copy with its headlines.
    const auto hasCommits = [&] {
        for (const issuetimeline::DayGroup &group : section.dayGroups())
            for (const StandupItem &item : group.items)
                if (item.kind == StandupItem::Kind::Commits && item.subject.id() == fetched.id && item.commits.first().message)
                    return true;
        return false;
    };
    EXPECT_TRUE(waitFor(hasCommits)) << "the commits, with their headlines, of the work log's copy";
    EXPECT_EQ(m_sim.requestLog(logged, QStringLiteral("path"), QStringLiteral("/graphql")).size(), 1) << "one request by address";
}

TEST_F(WorkLogPagesTest, TheFeatureRegistersItsStoreCacheRefreshPagesAndTheIssueWindowsPullRequests)
{
    // `registerFeature` is handed nothing but the shell, so whatever it needs has to be provided
    // before it is called. The provided objects are the fixture's members and locals of this test.
    Shell shell;
    StorageHooks hooks;
    ManualRefresh refresh;
    IssueViews views;
    shell.provide(m_preferences);
    shell.provide(m_auth);
    shell.provide(m_activity);
    shell.provide(m_accounts);
    shell.provide(m_configs);
    shell.provide(m_hidden);
    shell.provide(m_workloads);
    shell.provide(m_peopleDates);
    shell.provide(m_holidays);
    shell.provide(m_issues);
    shell.provide(m_avatars);
    shell.provide(hooks);
    shell.provide(refresh);
    shell.provide(views);
    // Carries the menu items that the dates feature adds for a person. The menu of a name opened
    // further down is expected to begin with "Dates and Time Off".
    PersonViews personViews{{}, datesviews::personMenuItems(DatesEnvironment{m_peopleDates, m_configs, m_holidays, &m_avatars}), {}};
    shell.provide(personViews);
    worklogviews::registerFeature(shell);
    // This is the feature's own store, not the fixture's `m_store`: it starts empty although SetUp
    // has synced the other one, and it needs the simulated clock set on it as well. Everything
    // below is about this store.
    WorkLogStore &store = shell.get<WorkLogStore>();
    store.setClock([this] { return m_now; });

    const QList<CacheEntry> caches = hooks.caches();
    // The iterator points into the local list `caches`, which stays in scope so that
    // `entry->clear()` can still be called further down.
    const auto entry = std::find_if(caches.cbegin(), caches.cend(), [](const CacheEntry &c) { return c.id == QStringLiteral("WorkLog"); });
    ASSERT_NE(entry, caches.cend());
    EXPECT_EQ(entry->location, QStringLiteral("WorkLog")) << "in Dovrin's own data folder";
    EXPECT_TRUE(refresh.names().contains(QStringLiteral("WorkLogStore")));

    // Ctrl+R leaves a work log no page brought into memory alone; once there, it is refreshed.
    const qsizetype before = m_sim.requestLog().size();
    async::runToCompletion(refresh.refresh({acme}));
    // The refresh sent no GraphQL request either: the log is compared from `before` on, which
    // leaves out the traffic of SetUp.
    EXPECT_EQ(store.history(acme), nullptr);
    EXPECT_TRUE(m_sim.requestLog(before, QStringLiteral("path"), QStringLiteral("/graphql")).isEmpty());
    async::runToCompletion(store.sync(acme, std::nullopt, false));
    ASSERT_NE(store.history(acme), nullptr);
    // Marks where the log stands after the first sync, so that requests found beyond it can come
    // only from the forced refresh that follows.
    const qsizetype synced = m_sim.requestLog().size();
    async::runToCompletion(refresh.refresh({acme}));
    EXPECT_FALSE(m_sim.requestLog(synced, QStringLiteral("path"), QStringLiteral("/graphql")).isEmpty()) << "forced, though fresh";
    // Cleared in the storage pane, it is brought back by Ctrl+R.
    entry->clear();
    ASSERT_EQ(store.history(acme), nullptr);
    async::runToCompletion(refresh.refresh({acme}));
    EXPECT_NE(store.history(acme), nullptr);

    // The issue window reads the work log's pull requests.
    const WorkLogPullRequest any = store.history(acme)->pullRequests.first();
    ASSERT_TRUE(views.cachedPullRequest);
    EXPECT_EQ(views.cachedPullRequest(acme, any.url), any);

    // The people views: Activity and Standup are the feature's.
    const TopLevelPage *people = shell.pages().find(peopleitems::peoplePage);
    ASSERT_NE(people, nullptr);
    PageEnvironment environment;
    environment.org = acme;
    environment.item = peopleitems::view(PeopleView::Activity);
    QList<DetailSelection> elsewhere;
    // Stands for the shell's part in the menus: it adds one action that records where it would
    // have gone. The destination is captured by value, because the action is triggered after this
    // function has returned.
    environment.addOpenElsewhere = [&elsewhere](QMenu &menu, const DetailSelection &destination) {
        menu.addAction(QStringLiteral("Open in New Tab"), [&elsewhere, destination] { elsewhere.append(destination); });
    };
    // Made without a parent, so the smart pointer is the page's one owner and deletes it at the
    // end of the test.
    std::unique_ptr<QWidget> activity(people->make(environment, nullptr));
    auto *activityPage = qobject_cast<ActivityPage *>(activity.get());
    ASSERT_NE(activityPage, nullptr);
    // A name's menu opens the person's dates and time off, over the page.
    activityPage->setClock([this] { return m_now; });
    WorkLogGridView *grid = activityPage->grid();
    // The page is not shown in this test, so no window gives the grid a size. It is set by hand,
    // and the cell and menu positions below are worked out from it.
    grid->resize(1400, 900);
    ASSERT_TRUE(waitFor([grid] { return !grid->rows().isEmpty(); }));
    // A point over the column of names, half a row below the header and so in the first row. The
    // person expected below is for that reason the first of `rows()`.
    std::unique_ptr<QMenu> names = grid->menuAt({40, WorkLogGridView::headerHeight + WorkLogGridView::rowHeight / 2.0});
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(names->actions().first()->text(), QStringLiteral("Dates and Time Off"));
    // Then the person's page elsewhere.
    names->actions().last()->trigger();
    ASSERT_EQ(elsewhere.size(), 1);
    ASSERT_TRUE(elsewhere.first().as<PersonSelection>());
    EXPECT_EQ(elsewhere.first().as<PersonSelection>()->login, grid->rows().first().person.login);
    // A dot's pull request elsewhere, by reference.
    std::optional<QPointF> dot;
    // The same search as in the first test, ending at the first dot found. `menuAt` and `dotAt`
    // take fractional points, so this one is not rounded.
    for (int r = 0; r < grid->rows().size() && !dot; ++r)
        for (int c = 0; c < grid->rows()[r].cells.size() && !dot; ++c)
            if (const QList<PackedDot> &dots = grid->rows()[r].cells[c]; !dots.isEmpty()) {
                const QRectF cell = grid->cellRect(r, c);
                dot = cell.topLeft() + CellTransform::fitting(dots, cell.width(), cell.height()).centerOf(dots.first());
            }
    ASSERT_TRUE(dot);
    std::unique_ptr<QMenu> dotMenu = grid->menuAt(*dot);
    ASSERT_NE(dotMenu, nullptr);
    dotMenu->actions().first()->trigger();
    ASSERT_EQ(elsewhere.size(), 2);
    ASSERT_TRUE(elsewhere.last().as<PullRequestReferenceSelection>());
    EXPECT_EQ(elsewhere.last().as<PullRequestReferenceSelection>()->reference.id, grid->dotAt(*dot)->event.pullRequest.id);
    // Opens the dates sheet as a child of the page, which is how `findChild` gets hold of it next.
    names->actions().first()->trigger();
    const auto *sheet = activityPage->findChild<PersonDatesSheet *>();
    ASSERT_NE(sheet, nullptr);
    // The texts of all the sheet's labels are gathered, so the person's name is found wherever the
    // sheet puts it, and a failure prints them.
    QStringList texts;
    for (const QLabel *label : sheet->findChildren<QLabel *>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains(standup::displayName(grid->rows().first().person))) << texts.join(u'|').toStdString();
    delete sheet;
    // The same page factory serves both views; the item in the environment decides which page it
    // makes.
    environment.item = peopleitems::view(PeopleView::Standup);
    std::unique_ptr<QWidget> standup(people->make(environment, nullptr));
    EXPECT_NE(qobject_cast<StandupPage *>(standup.get()), nullptr);

    // Signing out forgets the work log.
    Q_EMIT m_auth.signedInChanged(false);
    // Both the memory and the folder on disk have to be empty. The signal was sent by hand, so
    // `m_auth` keeps its token, and that is what lets the sync further down work.
    EXPECT_EQ(store.history(acme), nullptr);
    EXPECT_FALSE(QFileInfo::exists(store.folder()));

    // So does a session GitHub ended: a token refused when asked again.
    m_auth.saveViewer(Viewer{QStringLiteral("mara"), std::nullopt, std::nullopt});
    // The pages still open ask for the work log again; it comes back once.
    async::runToCompletion(store.sync(acme, std::nullopt, false));
    // Waits for the sync to end as well as for the history to be there, so that none is under way
    // with the good token when it is swapped for one the server does not know.
    ASSERT_TRUE(waitFor([&] { return store.history(acme) && !store.isSyncing(acme); }));
    // Setting an unknown token changes nothing by itself: the account still counts as signed in.
    // The session ends when `confirmRefusedToken` asks again and the token is refused.
    m_auth.setToken(QStringLiteral("gho_never_issued"));
    ASSERT_TRUE(m_auth.isSignedIn());
    ASSERT_TRUE(async::runToCompletion(m_auth.confirmRefusedToken()));
    ASSERT_TRUE(m_auth.expiredLogin().has_value());
    EXPECT_EQ(store.history(acme), nullptr);
    EXPECT_FALSE(QFileInfo::exists(store.folder()));
}

TEST_F(WorkLogPagesTest, AWorkLogThatCannotLoadSaysSoAndTriesAgain)
{
    // A second store with an empty folder of its own, as the fixture's is already filled and would
    // have rows to show at once.
    QTemporaryDir folder;
    WorkLogStore fresh{m_auth, m_activity, folder.path()};
    fresh.setClock([this] { return m_now; });
    WorkLogPages::Stores failing{fresh,        m_configs,     m_hidden,   m_workloads, m_peopleDates, m_holidays,
                                 m_preferences, &m_issues, &m_harnesses, nullptr,     &m_avatars};
    // Added before the page is made, so that the page's first load meets it. It is lifted again
    // before "Try Again" is clicked.
    ASSERT_TRUE(m_sim.addFault(QJsonObject{{QStringLiteral("status"), 500}, {QStringLiteral("count"), 20}}));
    ActivityPage page(failing, environment());
    page.setClock([this] { return m_now; });
    page.show();
    // Read straight after `show()`, before the event loop has run again, so the answer from the
    // server cannot have been delivered yet and the page must still be loading.
    EXPECT_TRUE(page.stateLabel()->text().startsWith(QStringLiteral("Loading recent activity")));
    EXPECT_TRUE(page.loadingIndicator()->isVisible());
    EXPECT_FALSE(page.stateSymbol()->isVisible());
    EXPECT_FALSE(page.stateDetail()->isVisible());
    // Waits on the store and then reads the page without a further wait, so the page has to take
    // up the error as soon as the store reports it.
    ASSERT_TRUE(waitFor([&] { return fresh.error(acme).has_value(); }));
    EXPECT_TRUE(page.stateLabel()->text().startsWith(QStringLiteral("Couldn't load the work log")));
    // The title, then the store's sentence as it stands under it, quieter.
    EXPECT_EQ(page.stateLabel()->text(), QStringLiteral("Couldn't load the work log"));
    EXPECT_TRUE(page.stateDetail()->isVisible());
    EXPECT_EQ(page.stateDetail()->text(), *fresh.error(acme));
    // A `QLabel` left on automatic detection would show text that looks like HTML as rich text.
    // The sentence can hold words from a server, so plain text is asked for by name.
    EXPECT_EQ(page.stateDetail()->textFormat(), Qt::PlainText) << "a sentence from outside is never markup";
    ASSERT_NE(qobject_cast<kit::Label *>(page.stateDetail()), nullptr);
    EXPECT_EQ(qobject_cast<kit::Label *>(page.stateDetail())->color(), ThemeColor::TextSecondary);
    // `QFontInfo` gives the size of the font really used. `QFont::pixelSize()` is -1 for a font
    // that was set in points, so comparing it could tell nothing.
    EXPECT_GT(QFontInfo(page.stateLabel()->font()).pixelSize(), QFontInfo(page.stateDetail()->font()).pixelSize());
    EXPECT_TRUE(page.stateSymbol()->isVisible());
    EXPECT_FALSE(page.loadingIndicator()->isVisible());
    QPushButton *retry = nullptr;
    // The button is found by its text. The null check after the loop fails the test if no button
    // carries it.
    for (QPushButton *button : page.findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("Try Again"))
            retry = button;
    ASSERT_NE(retry, nullptr);
    EXPECT_TRUE(retry->isVisible());
    // Has to come before the click, or the retry could meet the same fault again.
    m_sim.clearFaults();
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !page.grid()->rows().isEmpty(); }));
    EXPECT_TRUE(page.grid()->isVisible());
}

TEST_F(WorkLogPagesTest, AClearedWorkLogIsFetchedAgainForThePagesShowingIt)
{
    // Both pages read the same `m_store`, so one clearing concerns them both and both have to ask
    // for their days again.
    ActivityPage activity(stores(), environment());
    activity.setClock([this] { return m_now; });
    activity.show();
    StandupPage standup(stores(), environment());
    standup.setClock([this] { return m_now; });
    standup.show();
    ASSERT_TRUE(waitFor([&] { return !activity.grid()->rows().isEmpty() && standup.standup().has_value(); }));

    // Cleared while nothing syncs, and again while the pages' sync is under way: each time both
    // pages ask for their days once more.
    for (const bool whileSyncing : {false, true}) {
        SCOPED_TRACE(whileSyncing ? "cleared while syncing" : "cleared");
        // Taken anew in each round, so that the requests found at its end belong to this clearing
        // and not to the one before.
        const qsizetype before = m_sim.requestLog().size();
        m_store.clearCache();
        // Read right after the call, without running the event loop: the page goes back to its
        // loading text as part of the clearing itself.
        EXPECT_TRUE(activity.stateLabel()->text().startsWith(QStringLiteral("Loading recent activity")));
        if (whileSyncing) {
            // Waits for the sync that the pages start after the first clearing. The second
            // clearing then falls in the middle of it, so rows at the end mean that a sync
            // overtaken by a clearing is followed by another.
            ASSERT_TRUE(waitFor([&] { return m_store.isSyncing(acme); }));
            m_store.clearCache();
        }
        ASSERT_TRUE(waitFor([&] { return !activity.grid()->rows().isEmpty() && standup.standup().has_value(); }));
        EXPECT_FALSE(m_sim.requestLog(before, QStringLiteral("path"), QStringLiteral("/graphql")).isEmpty());
        // The rows show before the sync's last step (writing the cache) ends; it does end.
        EXPECT_TRUE(waitFor([&] { return !m_store.isSyncing(acme); }));
    }
}

TEST_F(WorkLogPagesTest, ClaudeRewritesTheNotesWithNoToolsWhileTheEditorWaits)
{
    // Set up before the runner and kept for the whole test. It plays the program that the runner
    // starts, hands back the reply set on it, and records its arguments and standard input.
    FakeClaude fake;
    fake.setReply(QByteArrayLiteral("## Summary\n\nPat shipped the retry fix.\n"));
    claude::ClaudeRunner runner({.connectCommand = [] { return std::optional<QString>(); },
                                 .model = [] { return std::optional<QString>(); }});
    WorkLogPages::Stores withClaude = stores();
    // Just the copied bundle is changed; the other stores remain the fixture's.
    withClaude.claude = &runner;
    StandupPage page(withClaude, environment());
    QPointer<NotesSheet> sheet = page.openNotes();
    ASSERT_TRUE(sheet);
    sheet->setText(QStringLiteral("# Standup, Tuesday\n"));
    sheet->rewriteWithClaude();
    // Read in the same turn as the call that started the rewriting, before any reply can be
    // handled, so the editor has to be locked at once.
    EXPECT_TRUE(sheet->editor()->isReadOnly()) << "nothing typed meanwhile is lost";
    EXPECT_FALSE(sheet->rewriteButton()->isEnabled());
    EXPECT_EQ(sheet->status(), QStringLiteral("Claude is rewriting it"));
    ASSERT_TRUE(waitFor([&] { return !sheet->working(); }));
    EXPECT_FALSE(sheet->editor()->isReadOnly());
    // The fake's reply ends with a line feed and the sheet's text does not: the end of the reply
    // is trimmed before it replaces the notes.
    EXPECT_EQ(sheet->text(), QStringLiteral("## Summary\n\nPat shipped the retry fix."));
    EXPECT_EQ(sheet->status(), QStringLiteral("Rewritten by Claude"));
    EXPECT_FALSE(fake.arguments().contains(QStringLiteral("--allowedTools")));
    // The prompt and the notes may travel by standard input or by argument. Joining the two lets
    // the checks below hold either way.
    const QString asked = fake.standardInput() + fake.arguments().join(u' ');
    EXPECT_TRUE(asked.contains(standupnotes::rewritePrompt())) << asked.toStdString();
    EXPECT_TRUE(asked.contains(QStringLiteral("Keep every fact, number and link."))) << asked.toStdString();
    EXPECT_TRUE(asked.contains(QStringLiteral("Reply with the text only, no preamble."))) << asked.toStdString();
    EXPECT_TRUE(asked.contains(QStringLiteral("# Standup, Tuesday"))) << "the notes go to Claude";

    fake.setMode(QByteArrayLiteral("fail"));
    sheet->rewriteWithClaude();
    ASSERT_TRUE(waitFor([&] { return !sheet->working(); }));
    // The failed run follows a good one on the same sheet, so the text expected is the first
    // reply, not the "Tuesday" text set at the start.
    EXPECT_EQ(sheet->text(), QStringLiteral("## Summary\n\nPat shipped the retry fix.")) << "a failed rewrite keeps the text";
    EXPECT_FALSE(sheet->status().isEmpty());
    delete sheet;
}

} // namespace

TEST_F(WorkLogPagesTest, AStandupRowsAreMadeAgainOnlyWhenWhatTheyShowChanged)
{
    StandupPage page(stores(), environment());
    page.setClock([this] { return m_now; });
    page.resize(1100, 900);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // Lets events already queued run before the rows and the build count are taken as the
    // baseline.
    QApplication::processEvents();
    ASSERT_TRUE(waitFor([&] { return page.personRows() && page.personRows()->isComplete(); })) << "the rows come a few a turn";
    const QList<QWidget *> rows = page.content()->findChildren<QWidget *>(QStringLiteral("standupRow"));
    ASSERT_FALSE(rows.isEmpty());
    // The baseline for the rest of the test. The counts expected later are one, two and three
    // above it, so a step added between them moves those that follow.
    const int builds = page.builds();

    // A sync starting and ending, and the histories told as changed with nothing new for the day:
    // what a delta sync landing while the page is shown does.
    Q_EMIT m_store.syncingChanged(acme);
    Q_EMIT m_issues.syncingChanged();
    Q_EMIT m_store.historyChanged(acme);
    Q_EMIT m_issues.historyChanged(acme);
    Q_EMIT m_workloads.changed(acme);
    // That nothing happens cannot be waited for, so the loop runs for 50 ms. A rebuild that was
    // queued or slightly delayed would come in that time and raise the count.
    QTest::qWait(50);
    EXPECT_EQ(page.builds(), builds);
    // The lists hold pointers, so this asks for the very same widgets in the same order, not just
    // for rows that look alike.
    EXPECT_EQ(page.content()->findChildren<QWidget *>(QStringLiteral("standupRow")), rows) << "the same rows, kept";

    // Who is off and their hours are not in the histories: a change of them makes the rows again.
    Q_EMIT m_peopleDates.datesChanged();
    QTest::qWait(50);
    EXPECT_EQ(page.builds(), builds + 1);

    // Another day shows its own work.
    page.previousDay();
    // Read without waiting. A page made without `DayWork::InBackground` works its day out within
    // the call, so the count has gone up when `previousDay()` returns.
    EXPECT_EQ(page.builds(), builds + 2);
    const std::optional<Standup> before = page.standup();
    ASSERT_TRUE(before);
    EXPECT_EQ(before->dayStart, page.day());
    page.nextDay();
    EXPECT_EQ(page.builds(), builds + 3);
    ASSERT_TRUE(waitFor([&] { return page.personRows()->isComplete(); }));
    EXPECT_EQ(page.content()->findChildren<QWidget *>(QStringLiteral("standupRow")).size(), rows.size());
}

TEST_F(WorkLogPagesTest, TheStandupStepsThroughWorkingDaysUpToToday)
{
    StandupPage page(stores(), environment());
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // The Monday below is that of the week before. `dayOfWeek()` is 1 on a Monday, so for a
    // Wednesday the sum is 1 - 3 - 7 = -9: two days back to this week's Monday, then seven more.
    const QDate base = m_now.toTimeZone(zone).date();
    // The days of the week before the simulated present, so that the work log covers them.
    const QDate monday = base.addDays(1 - base.dayOfWeek() - 7);
    // `at` gives noon of a local day, far enough from midnight for a change to or from summer time
    // not to move it to another date. `start` gives local midnight, the form in which the page
    // reports its day.
    const auto at = [&zone](QDate date) { return QDateTime(date, QTime(12, 0), zone).toUTC(); };
    const auto start = [&zone](QDate date) { return QDateTime(date, QTime(0, 0), zone); };
    // `today` is the date on the page's clock, `shown` the default day expected for it, and
    // `button` the text expected on the button that leads there.
    struct Case
    {
        const char *name;
        QDate today;
        QDate shown;
        QString button;
    };
    // The button says "Yesterday" when the default day is the one just before, and the weekday's
    // name otherwise. On the Monday the default is three days back, so it reads Friday, taken from
    // the locale in use so that the test holds in any language.
    const QList<Case> cases{
        {"on a Monday: the Friday before, by name", monday, monday.addDays(-3), QLocale().dayName(5, QLocale::LongFormat)},
        {"on a Tuesday: Monday, yesterday", monday.addDays(1), monday, QStringLiteral("Yesterday")},
        {"on a Saturday: Friday, yesterday", monday.addDays(5), monday.addDays(4), QStringLiteral("Yesterday")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Setting the clock also puts the page back on the default day, so each case starts clean
        // of the steps taken in the one before.
        page.setClock([&] { return at(c.today); });
        EXPECT_EQ(page.day(), start(c.shown));
        EXPECT_EQ(page.defaultDayButton()->text(), c.button);
        EXPECT_FALSE(page.defaultDayButton()->isEnabled()) << "the default day is shown";
        EXPECT_TRUE(page.todayButton()->isEnabled());
        EXPECT_TRUE(page.laterButton()->isEnabled());
        EXPECT_FALSE(page.todaySoFar()->isVisible());
        // Fourteen days is what the issues are synced over while the day shown is recent. Further
        // down a day twenty days back widens it to 22, two more than the distance.
        EXPECT_EQ(page.issueWindow(), 14);

        QTest::mouseClick(page.earlierButton(), Qt::LeftButton);
        EXPECT_EQ(page.day(), dates::previousWorkingDay(start(c.shown), WorkWeek::defaultWeek(), zone));
        EXPECT_TRUE(page.defaultDayButton()->isEnabled());
        QTest::mouseClick(page.laterButton(), Qt::LeftButton);
        EXPECT_EQ(page.day(), start(c.shown));
        EXPECT_FALSE(page.defaultDayButton()->isEnabled()) << "stepped onto the default day";
        QTest::mouseClick(page.laterButton(), Qt::LeftButton);
        // In the Monday and Tuesday cases the next working day is today itself. On the Saturday
        // the working day after Friday would be the coming Monday, which lies past today, so the
        // step ends on Saturday.
        EXPECT_EQ(page.day(), start(c.today)) << "the next working day, or today when that comes first";
        EXPECT_TRUE(page.todaySoFar()->isVisible());
        EXPECT_FALSE(page.laterButton()->isEnabled());
        EXPECT_FALSE(page.todayButton()->isEnabled());
        QTest::mouseClick(page.defaultDayButton(), Qt::LeftButton);
        EXPECT_EQ(page.day(), start(c.shown));
    }

    // "Today" on a Sunday shows the Sunday; twenty days back the issues are synced over 22 days.
    page.setClock([&] { return at(monday.addDays(6)); });
    QTest::mouseClick(page.todayButton(), Qt::LeftButton);
    EXPECT_EQ(page.day(), start(monday.addDays(6)));
    EXPECT_TRUE(page.todaySoFar()->isVisible());
    // The first step goes from the Sunday to Friday, two days back, and five steps make up a
    // working week. The fifth lands on that week's Monday, six days back, and ten more on the
    // Monday two weeks earlier: 6 + 14 = 20 days.
    for (int i = 0; i < 15; ++i)
        page.previousDay();
    EXPECT_EQ(page.day(), start(monday.addDays(6 - 20)));
    EXPECT_EQ(page.issueWindow(), 22);

    // In the changelog there are no notes and no commits to fold.
    page.setLayout(StandupLayout::Changelog);
    // Off in the changelog and on again in By Person, so the buttons follow the layout and are not
    // left as the last one set them.
    EXPECT_FALSE(page.notesButton()->isEnabled());
    EXPECT_FALSE(page.commitsButton()->isEnabled());
    page.setLayout(StandupLayout::ByPerson);
    EXPECT_TRUE(page.notesButton()->isEnabled());
    // The tip names what a click will do, not the present state: with the commits listed the
    // button is checked and offers to fold them.
    EXPECT_EQ(page.commitsButton()->toolTip(), page.commitsButton()->isChecked() ? QStringLiteral("Fold each PR's commits")
                                                                                 : QStringLiteral("List each PR's commits"));

    // A working week without working days: eight days back, and "Later" lands on today at once.
    m_configs.updateSlice<WorkWeekSettings>(acme, [](WorkWeekSettings &settings) {
        // Starts from the default week and empties its days, so the other settings of the week
        // stay as they are.
        WorkWeek none = WorkWeek::defaultWeek();
        none.days.clear();
        settings.workWeek = none;
    });
    page.setClock([&] { return at(base); });
    // With no working day to be found, the search back gives up after eight days, and Earlier
    // takes another eight, to sixteen. From there or from the default day no working day lies
    // ahead, so Later goes to today.
    EXPECT_EQ(page.day(), start(base.addDays(-8)));
    QTest::mouseClick(page.earlierButton(), Qt::LeftButton);
    EXPECT_EQ(page.day(), start(base.addDays(-16)));
    page.goToDefaultDay();
    QTest::mouseClick(page.laterButton(), Qt::LeftButton);
    EXPECT_EQ(page.day(), start(base));
}

namespace {

// Climbs from the widget's parent, so a widget that is a scroll area itself is not its own answer.
// Gives null for a null widget and for one in no scroll area.
QScrollArea *enclosingScrollArea(QWidget *widget)
{
    for (QWidget *up = widget ? widget->parentWidget() : nullptr; up; up = up->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(up))
            return area;
    return nullptr;
}

// Whether the bottom `height` points of `view` show inside its scroll area's viewport now.
bool bottomShown(QWidget *view, int height)
{
    QScrollArea *area = enclosingScrollArea(view);
    // Without a scroll area the answer is no, so a view taken out of its scroll area fails the
    // tests that expect its end to be reached.
    if (!area)
        return false;
    // The first and the last pixel row of the strip are both mapped into the viewport, and both
    // must lie in it. For a view 1000 high and a strip of 40 these are rows 960 and 999. Both
    // points are at x 0, so the view's left edge has to be in sight too.
    const QPoint bottomLeft = view->mapTo(area->viewport(), QPoint(0, view->height() - 1));
    const QPoint topOfBottom = view->mapTo(area->viewport(), QPoint(0, view->height() - height));
    return area->viewport()->rect().contains(bottomLeft) && area->viewport()->rect().contains(topOfBottom);
}

} // namespace

TEST_F(WorkLogPagesTest, TheWorkLogsAndThreadsLastRowAndLegendAreReachedInASmallWindow)
{
    ActivityPage page(stores(), environment());
    page.setClock([this] { return m_now; });
    // Wide enough for the columns but just 420 high, so that the rows and the legend do not fit
    // and the page has to scroll.
    page.resize(1400, 420);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    WorkLogGridView *grid = page.grid();
    ASSERT_TRUE(waitFor([grid] { return !grid->rows().isEmpty(); })) << "the grid arrives from its worker";
    // The rows have arrived, but the layout still has to give the grid its new height. Measured
    // before that, the grid could have its old size.
    QApplication::processEvents();

    // As tall as its rows and legend, so the legend is below the window until scrolled to.
    EXPECT_GE(grid->height(), grid->sizeHint().height());
    QScrollArea *scroll = enclosingScrollArea(grid);
    ASSERT_TRUE(scroll);
    EXPECT_FALSE(bottomShown(grid, WorkLogGridView::legendHeight));
    QTest::keyClick(scroll, Qt::Key_End);
    // Asks for one row more than the legend, so the last person's row has to be in sight together
    // with it.
    EXPECT_TRUE(bottomShown(grid, WorkLogGridView::legendHeight + WorkLogGridView::rowHeight));

    page.setView(ActivityView::Threads);
    ThreadsView *threads = page.threads();
    ASSERT_TRUE(waitFor([&page] { return page.isCurrent(); })) << "the lanes arrive from their worker";
    ASSERT_TRUE(threads->isVisible());
    QApplication::processEvents();
    EXPECT_GE(threads->height(), threads->sizeHint().height());
    // Looked up again from the threads view, so the test does not depend on the two views sharing
    // one scroll area.
    QScrollArea *threadsScroll = enclosingScrollArea(threads);
    ASSERT_TRUE(threadsScroll);
    EXPECT_FALSE(bottomShown(threads, ThreadsView::legendHeight));
    QTest::keyClick(threadsScroll, Qt::Key_End);
    EXPECT_TRUE(bottomShown(threads, ThreadsView::legendHeight));
}

TEST_F(WorkLogPagesTest, AScaleButtonClickedKeepsTheFocusAndLeavesThePageKeysToThePage)
{
    // Inside the window's column, which hands the page keys of a toolbar button to the page.
    QWidget column;
    auto *layout = new QVBoxLayout(&column);
    // The column is the page's parent and deletes it, so there is no delete here.
    auto *page = new ActivityPage(stores(), environment(), &column);
    layout->addWidget(page);
    // Called when the page is already inside the column, as the page keys have to be led from its
    // buttons to its scroll area.
    pagescroll::passPageKeys(&column);
    page->setClock([this] { return m_now; });
    column.resize(1400, 420);
    column.show();
    column.activateWindow();
    // `QApplication::focusWidget()` gives a widget only while one of the application's windows is
    // active, so being shown is not enough for the focus checks below.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&column));
    WorkLogGridView *grid = page->grid();
    ASSERT_TRUE(waitFor([grid] { return !grid->rows().isEmpty(); })) << "the grid arrives from its worker";
    QApplication::processEvents();
    QPushButton *days = nullptr;
    for (QPushButton *button : page->findChildren<QPushButton *>())
        if (button->text() == u"Days")
            days = button;
    ASSERT_NE(days, nullptr);
    // Turns null if a click makes the picker build its buttons again. It is checked before the
    // plain pointer `days` is used, which would then point at a deleted button.
    const QPointer<QPushButton> clicked = days;

    // The order matters. End moves the view down, so Home has a way to go back, and Home leaves it
    // at the top, so Page Down has room to raise the value. After End, Page Down could move
    // nothing.
    for (const Qt::Key key : {Qt::Key_End, Qt::Key_Home, Qt::Key_PageDown}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        QTest::mouseClick(days, Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_TRUE(clicked) << "the button outlives its click";
        ASSERT_TRUE(days->isChecked());
        ASSERT_EQ(QApplication::focusWidget(), days);
        QScrollBar *bar = enclosingScrollArea(grid)->verticalScrollBar();
        // With nothing to scroll the bar would stay at 0 whichever key came, and the Home check
        // would pass without showing anything.
        ASSERT_GT(bar->maximum(), 0);
        const int before = bar->value();
        QTest::keyClick(days, key);
        if (key == Qt::Key_Home)
            EXPECT_EQ(bar->value(), 0);
        else
            EXPECT_GT(bar->value(), before);
    }
}

namespace {

//! What a view of the page shows, read from the view itself.
struct Shown
{
    QList<WorkLogGridView::Row> rows;
    QList<ThreadsView::Lane> lanes;
    QList<PunchcardsView::Card> cards;
    // Compares all three lists member by member. `default` works here because the element types
    // can be compared too, so a difference in one mark or shaded day makes the whole unequal.
    friend bool operator==(const Shown &, const Shown &) = default;
};

// Reads all three views, whichever is in front. A view behind keeps its last figures, so two of
// these compare the state of the whole page.
Shown shownBy(const ActivityPage &page)
{
    return {page.grid()->rows(), page.threads()->lanes(), page.punchcards()->cards()};
}

//! The logins of the day's people with work, in the day's order.
QStringList workingLogins(const StandupPage &page)
{
    QStringList logins;
    // Gives an empty list while the page has no day worked out, so callers that need people check
    // the list's size.
    if (const std::optional<Standup> standup = page.standup())
        for (const StandupEntry &entry : standup->entries)
            if (entry.hasWork())
                logins.append(entry.person.login);
    return logins;
}

//! Shows the page at `size` on the day before `now`; the logins of that day's people at work.
QStringList showStandup(StandupPage &page, const QDateTime &now, QSize size)
{
    page.setClock([now] { return now; });
    page.resize(size);
    page.show();
    // These are EXPECT and not ASSERT because a function that returns a value cannot use
    // GoogleTest's fatal assertions. Callers therefore test `HasFailure()` after the call and stop
    // there.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&page));
    const QStringList working = workingLogins(page);
    EXPECT_GT(working.size(), 2) << "the simulated team has more than two people at work that day";
    return working;
}

//! Each person's row on the page, by login.
QHash<QString, QPointer<StandupRowView>> rowsByLogin(const StandupPage &page)
{
    // The rows are held in `QPointer`, so one that a rebuild deletes reads as null later instead
    // of pointing at freed memory. The tests on kept rows rest on this.
    QHash<QString, QPointer<StandupRowView>> rows;
    for (StandupRowView *row : page.content()->findChildren<StandupRowView *>(QStringLiteral("standupRow")))
        rows.insert(row->personLink()->person().login, row);
    return rows;
}

} // namespace

// The figures each view shows, made on a worker, are those worked out in place from the stores as
// the page once did at every change: the same rows, lanes and cards, marks and shading included.
TEST_F(WorkLogPagesTest, EachViewShowsWhatTheStoresGiveWorkedOutInPlace)
{
    // A day off and a start date on the work log's days, so marks, bands and time off show.
    const QList<Person> people = WorkLogPages::people(stores(), acme, std::nullopt);
    ASSERT_GE(people.size(), 2);
    const QDateTime today(m_now.toTimeZone(QTimeZone::systemTimeZone()).date(), QTime(0, 0), QTimeZone::systemTimeZone());
    Absence holiday;
    holiday.id = QUuid::createUuid();
    // `end` is itself a day off, so this absence covers two days, three and two days ago. A single
    // day off has `end` equal to `start`, as in the test of the hidden page.
    holiday.start = today.addDays(-3);
    holiday.end = today.addDays(-2);
    m_peopleDates.saveAbsence(acme, people[0].login, holiday);
    // A second person gets the start date, so that the two kinds of dates appear in different
    // rows. The callback edits that person's stored dates in place.
    m_peopleDates.update(acme, people[1].login, [&](PersonDates &dates) { dates.startDate = today.addDays(-5); });

    ActivityPage page(stores(), environment());
    page.setClock([this] { return m_now; });
    page.resize(1400, 900);
    page.show();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    struct Case
    {
        ActivityView view;
        WorkLogScale scale;
    };
    // Covers each view, with the scales that change how its figures are made: Weeks has no
    // shading, and the Day scale gives the punchcards a single column, which picks out one
    // weekday.
    const QList<Case> cases{{ActivityView::WorkLog, WorkLogScale::Days}, {ActivityView::WorkLog, WorkLogScale::Weeks},
                            {ActivityView::Threads, WorkLogScale::Days}, {ActivityView::Punchcards, WorkLogScale::Day},
                            {ActivityView::Punchcards, WorkLogScale::Days}};
    for (const Case &c : cases) {
        SCOPED_TRACE(activityview::text(c.view).toStdString() + " " + worklogscale::text(c.scale).toStdString());
        page.setView(c.view);
        page.setChosenScale(c.scale);
        ASSERT_TRUE(waitFor([&page] { return page.isCurrent(); }));
        // The period is taken from the page, so the expected figures are worked out for exactly
        // the columns on screen.
        const QList<WorkLogColumn> shown = page.columns();
        const QDateTime from = shown.first().start;
        const QDateTime to = shown.last().end;
        // Calendars are made for a span of years. A period that starts in December and ends in
        // January needs the holidays of both.
        const int firstYear = from.toTimeZone(zone).date().year();
        const int lastYear = to.toTimeZone(zone).date().year();
        const QHash<QString, WorkingCalendar> calendars = WorkLogPages::calendars(stores(), acme, people, firstYear, lastYear);
        const QList<WorkLogPullRequest> visible = worklog::copies(
            worklog::visiblePullRequests(*m_store.history(acme), m_configs.config(acme), m_hidden.keys()));
        const bool days = c.scale != WorkLogScale::Weeks;
        // One flag per column, in column order. At the Weeks scale each flag is false, as a column
        // there covers a whole week and is no single day off, but the list keeps its full length.
        const auto shaded = [&](const QString &login) {
            QList<bool> out;
            for (const WorkLogColumn &column : shown)
                out.append(days && !calendars.value(login).isWorkingDay(column.start, zone));
            return out;
        };
        // Starts from what the page shows and replaces just the list of the view under test. The
        // other two lists are therefore equal by construction, and what the comparison tests is
        // the list worked out below.
        Shown expected = shownBy(page);
        if (c.view == ActivityView::WorkLog) {
            expected.rows.clear();
            for (const WorkLogGrid::Row &made : WorkLogGrid::make(visible, shown, c.scale, people, zone).rows) {
                // Built with the person and the shading; cells and marks are appended next, one of
                // each per column, so the same index means the same column in all three lists.
                WorkLogGridView::Row row{made.person, {}, shaded(made.person.login), {}};
                for (const WorkLogColumn &column : shown) {
                    // `cell` gives null for a column without dots, which stands as an empty list
                    // in the view's row.
                    row.cells.append(made.cell(column.start) ? *made.cell(column.start) : QList<PackedDot>());
                    row.marks.append(peopledates::timelineMark(m_peopleDates.personDates(acme, made.person.login), column.start,
                                                               column.end, days, calendars.value(made.person.login), zone));
                }
                expected.rows.append(row);
            }
            // Makes sure that the dates saved at the start put at least one mark on the period.
            // Without one, rows compared equal would say nothing about marks.
            EXPECT_TRUE(std::any_of(expected.rows.cbegin(), expected.rows.cend(), [](const WorkLogGridView::Row &row) {
                return std::any_of(row.marks.cbegin(), row.marks.cend(), [](const auto &mark) { return mark.has_value(); });
            })) << "the fixture shows a mark";
        } else if (c.view == ActivityView::Threads) {
            expected.lanes.clear();
            for (const ThreadLanes::Lane &lane : ThreadLanes::make(visible, people, from, to, m_now).lanes)
                expected.lanes.append({lane,
                                       threadbands::bands(m_peopleDates.personDates(acme, lane.person.login),
                                                          calendars.value(lane.person.login), from, to, zone),
                                       shaded(lane.person.login)});
        } else {
            expected.cards.clear();
            const WorkWeek week = WorkLogPages::orgWeek(stores(), acme);
            // A weekday is picked out just when a single column is shown. With more columns there
            // is no one day to name, and the card gets no value.
            const std::optional<int> day
                = shown.size() == 1 ? std::optional(Punchcard::dayIndex(dates::calendarWeekday(from.toTimeZone(zone).date())))
                                    : std::nullopt;
            for (const Punchcard &card : Punchcard::build(visible, people, from, to, calendars, week, zone)) {
                // Someone missing from the calendars is given the organization's week, with no
                // holidays and no value for the rest.
                const WorkingCalendar calendar = calendars.value(card.person.login, WorkingCalendar{week, {}, std::nullopt});
                expected.cards.append({card, calendar.week,
                                       DaysOffSummary::of(m_peopleDates.personDates(acme, card.person.login), from, to, calendar,
                                                          card.activeDays, zone),
                                       day});
            }
        }
        const Shown actual = shownBy(page);
        // Three empty lists would equal three empty lists, so the comparison is worth something
        // only if the page has figures.
        EXPECT_FALSE(actual.rows.isEmpty() && actual.lanes.isEmpty() && actual.cards.isEmpty());
        EXPECT_TRUE(actual == expected);
    }
}

// A change keeps the view's last figures in front, saying "Working out…" until the new ones land,
// as it does before a view's first figures. A change superseded before its figures arrive never
// shows them.
TEST_F(WorkLogPagesTest, WhileNewFiguresAreMadeTheLastOnesStayAndThePageSaysItIsWorkingThemOut)
{
    ActivityPage page(stores(), environment());
    page.setClock([this] { return m_now; });
    page.resize(1400, 900);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    const QString working = QStringLiteral("Working out\u2026");
    // Before the first figures.
    EXPECT_FALSE(page.isCurrent());
    EXPECT_TRUE(page.grid()->isVisible());
    EXPECT_TRUE(page.grid()->rows().isEmpty());
    EXPECT_TRUE(page.workingLabel()->isVisible());
    EXPECT_EQ(page.workingLabel()->text(), working);
    ASSERT_TRUE(waitFor([&page] { return page.isCurrent(); }));
    EXPECT_FALSE(page.grid()->rows().isEmpty());
    EXPECT_FALSE(page.workingLabel()->isVisible());

    struct Case
    {
        ActivityView view;
        // Tells whether the view of this case has figures, since each view keeps them in a list of
        // its own type.
        std::function<bool(const ActivityPage &)> hasFigures;
    };
    const QList<Case> cases{
        {ActivityView::WorkLog, [](const ActivityPage &p) { return !p.grid()->rows().isEmpty(); }},
        {ActivityView::Threads, [](const ActivityPage &p) { return !p.threads()->lanes().isEmpty(); }},
        {ActivityView::Punchcards, [](const ActivityPage &p) { return !p.punchcards()->cards().isEmpty(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(activityview::text(c.view).toStdString());
        page.setView(c.view);
        ASSERT_TRUE(waitFor([&page] { return page.isCurrent(); }));
        ASSERT_TRUE(c.hasFigures(page));
        const Shown before = shownBy(page);
        // The stack's page in front has to be the view itself and not the one with the loading and
        // error texts. Its pointer is kept, to show below that a change does not bring another
        // page to the front.
        QWidget *view = page.findChild<QStackedWidget *>()->currentWidget();
        ASSERT_NE(view, page.stateLabel()->parentWidget());

        // The checks that follow run in the same turn as the call. No figures can be delivered
        // before they are done, so they see the page while it is waiting.
        page.goEarlier();
        EXPECT_FALSE(page.isCurrent());
        EXPECT_TRUE(page.workingLabel()->isVisible());
        EXPECT_EQ(page.workingLabel()->text(), working);
        EXPECT_EQ(page.findChild<QStackedWidget *>()->currentWidget(), view) << "the last figures stay in front";
        EXPECT_TRUE(shownBy(page) == before);

        // Superseded at once: only the figures of the last change arrive.
        QSignalSpy landed(&page, &ActivityPage::contentChanged);
        // With the step back above, three changes are now under way or overtaken. The last one
        // leaves the page one page back, and its figures are the ones expected. The spy was made
        // after the first change, so it counts arrivals, not requests.
        page.goToday();
        page.goEarlier();
        ASSERT_TRUE(waitFor([&page] { return page.isCurrent(); }));
        // Gives the overtaken computations time to finish. Had the page taken up their figures
        // late, the spy would count more than one arrival.
        QTest::qWait(100);
        EXPECT_EQ(landed.size(), 1);
        EXPECT_FALSE(page.workingLabel()->isVisible());
        EXPECT_EQ(page.pagesBack(), 1);
        EXPECT_FALSE(shownBy(page) == before) << "a page further back shows other figures";
        // Back to the present, so that the next view also starts with no pages gone back.
        page.goToday();
        ASSERT_TRUE(waitFor([&page] { return page.isCurrent(); }));
    }
}

// A change while the page is hidden (behind another page) works nothing out until it shows again;
// then it is worked out once, whatever number of changes came meanwhile.
TEST_F(WorkLogPagesTest, AHiddenPageWorksOutItsChangesWhenItShowsAgain)
{
    ActivityPage page(stores(), environment());
    page.setClock([this] { return m_now; });
    page.resize(1400, 900);
    page.show();
    ASSERT_TRUE(waitFor([&page] { return page.isCurrent(); }));
    const QList<Person> people = WorkLogPages::people(stores(), acme, std::nullopt);
    ASSERT_FALSE(people.isEmpty());
    const QDateTime today(m_now.toTimeZone(QTimeZone::systemTimeZone()).date(), QTime(0, 0), QTimeZone::systemTimeZone());
    // Saves one day off for the first person. The start and end are the same day, and the fresh id
    // makes each call a new absence instead of a change of the last.
    const auto takeADayOff = [&](int daysAgo) {
        Absence holiday;
        holiday.id = QUuid::createUuid();
        holiday.start = today.addDays(-daysAgo);
        holiday.end = holiday.start;
        m_peopleDates.saveAbsence(acme, people.first().login, holiday);
    };
    // Counts the marks over all rows and columns of the grid, read from the view, so it follows
    // what is shown and not what is stored.
    const auto marks = [&page] {
        int count = 0;
        for (const WorkLogGridView::Row &row : page.grid()->rows())
            count += int(std::count_if(row.marks.cbegin(), row.marks.cend(), [](const auto &mark) { return mark.has_value(); }));
        return count;
    };
    // The simulated people may have marks already, so the test compares with this number and not
    // with zero.
    const int shownMarks = marks();

    // Two weekdays of the fortnight shown.
    QList<int> weekdaysAgo;
    // Goes back a day at a time and passes over Saturdays and Sundays. On a Monday, 1 and 2 are
    // the weekend, so the list becomes 3 and 4. Four days back is the most it can need, well
    // inside the fourteen columns.
    for (int ago = 1; weekdaysAgo.size() < 2; ++ago)
        if (today.addDays(-ago).date().dayOfWeek() <= 5)
            weekdaysAgo.append(ago);

    page.hide();
    const int computed = page.computations();
    for (const int ago : weekdaysAgo)
        takeADayOff(ago);
    // Time for a computation that should not start: if a change reached the hidden page as work to
    // do, the count would go up here.
    QTest::qWait(50);
    EXPECT_EQ(page.computations(), computed);
    EXPECT_EQ(marks(), shownMarks);

    page.show();
    // Read straight after `show()`. Two absences were saved meanwhile, and the count rises by one,
    // so the page notes that it is out of date and not how often.
    EXPECT_EQ(page.computations(), computed + 1);
    ASSERT_TRUE(waitFor([&page] { return page.isCurrent(); }));
    EXPECT_EQ(marks(), shownMarks + 2) << "both days off show";
}

// A rebuild keeps each person's row and updates it in place: someone's dates changing, the
// commits listed, and another day for the people at work on both.
TEST_F(WorkLogPagesTest, AStandupKeepsEachPersonsRowThroughARebuild)
{
    StandupPage page(stores(), environment());
    const QStringList working = showStandup(page, m_now, {1100, 900});
    // `showStandup` reports with non-fatal checks, so the test stops here itself if one of them
    // failed.
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(waitFor([&] { return rowsByLogin(page).size() == working.size(); }));
    const QHash<QString, QPointer<StandupRowView>> before = rowsByLogin(page);
    // Lists the logins whose row is no longer the widget noted in `before`. The null test is
    // needed: if a row was deleted and none made in its place, both sides would be null and
    // compare equal. Returning names lets a failure say whose row was lost.
    const auto kept = [&](const QStringList &logins) {
        QStringList lost;
        for (const QString &login : logins)
            if (!before.value(login) || rowsByLogin(page).value(login) != before.value(login))
                lost.append(login);
        return lost;
    };

    const int builds = page.builds();
    Q_EMIT m_peopleDates.datesChanged();
    ASSERT_TRUE(waitFor([&] { return page.builds() == builds + 1; }));
    EXPECT_EQ(kept(working).join(u' ').toStdString(), "") << "the same rows after someone's dates changed";

    // The commits listed: a commits entry of the day lists them, in the same rows.
    const bool listed = page.commitsButton()->isChecked();
    // Clicking turns the button over, so `listed` holds the state before. The wait ends when no
    // timeline has that old state left.
    page.commitsButton()->click();
    ASSERT_TRUE(waitFor([&] {
        for (StandupTimelineList *list : page.content()->findChildren<StandupTimelineList *>())
            if (list->model()->options().showAllCommits == listed)
                return false;
        return true;
    })) << "every timeline follows the Commits button";
    EXPECT_EQ(kept(working).join(u' ').toStdString(), "") << "the same rows with the commits listed";
    // Puts the commits back as they were, so that the next step changes the day and nothing else.
    page.commitsButton()->click();

    // The day before: who worked on both days keeps their row, showing the other day's work.
    page.previousDay();
    const QStringList earlier = workingLogins(page);
    // Those at work on both days are the ones whose row can be kept. Someone new on the earlier
    // day needs a new row, and someone absent from it loses theirs.
    QStringList both;
    for (const QString &login : earlier)
        if (working.contains(login))
            both.append(login);
    ASSERT_FALSE(both.isEmpty()) << "someone worked on both days";
    ASSERT_TRUE(waitFor([&] { return rowsByLogin(page).size() == earlier.size(); }));
    EXPECT_EQ(kept(both).join(u' ').toStdString(), "") << "the same rows for who worked on both days";
    const std::optional<Standup> shown = page.standup();
    ASSERT_TRUE(shown);
    // Entries without work have no row and are passed over. For the others the row has to hold the
    // entry and ticks of the day now shown, since keeping a widget would be no use if it kept the
    // old day's content.
    for (const StandupEntry &entry : shown->entries)
        if (StandupRowView *row = rowsByLogin(page).value(entry.person.login)) {
            SCOPED_TRACE(entry.person.login.toStdString());
            EXPECT_EQ(row->entry(), entry);
            EXPECT_EQ(row->strip()->ticks(), standupstrip::ticks(entry)) << "the strip shows the day shown";
        }
}

// Another layout hides the rows rather than deleting them: back in By Person they are all there
// at once.
TEST_F(WorkLogPagesTest, AStandupKeepsItsRowsWhileAnotherLayoutShows)
{
    StandupPage page(stores(), environment());
    const QStringList working = showStandup(page, m_now, {1100, 900});
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(waitFor([&] { return page.personRows() && page.personRows()->isComplete(); }));
    const QHash<QString, QPointer<StandupRowView>> before = rowsByLogin(page);
    for (const StandupLayout other : {StandupLayout::Team, StandupLayout::Changelog}) {
        SCOPED_TRACE(int(other));
        page.setLayout(other);
        // Hidden, but still there: `personRows()` gives an object in each layout, and its rows are
        // compared by pointer once By Person is back.
        EXPECT_TRUE(page.personRows()->isHidden());
        page.setLayout(StandupLayout::ByPerson);
        EXPECT_FALSE(page.personRows()->isHidden());
        EXPECT_TRUE(page.personRows()->isComplete()) << "nothing to make again";
        QStringList shown;
        for (const StandupRowView *row : page.personRows()->rows()) {
            shown.append(row->personLink()->person().login);
            EXPECT_EQ(row, before.value(row->personLink()->person().login).data());
        }
        // Joined in the order shown, so this checks that the rows are in the day's order as well
        // as that none is missing.
        EXPECT_EQ(shown.join(u' ').toStdString(), working.join(u' ').toStdString());
    }
}

// The Team layout's timeline and the chips of who was quiet are kept while another layout shows:
// back on it, the same ones show, not made again; another day makes them anew for that day.
TEST_F(WorkLogPagesTest, AStandupKeepsItsTeamTimelineAndChipsWhileAnotherLayoutShows)
{
    StandupPage page(stores(), environment());
    const QStringList working = showStandup(page, m_now, {1100, 900});
    ASSERT_FALSE(HasFailure());
    // Looks the timeline up at each call, because a change of day replaces the widget and a
    // pointer kept from before would be out of date.
    const auto timeline = [&page] { return page.content()->findChild<StandupTimelineList *>(QStringLiteral("standupTimeline")); };
    // Gives the boxes of the quiet people that exist now: none, one or both, with "Off" first.
    const auto quiet = [&page] {
        QList<QWidget *> groups;
        for (const char *name : {"standupOff", "standupNothing"})
            if (QWidget *group = page.content()->findChild<QWidget *>(QLatin1String(name)))
                groups.append(group);
        return groups;
    };
    page.setLayout(StandupLayout::Team);
    ASSERT_TRUE(waitFor([&] { return timeline() && timeline()->isVisible(); }));
    // On some days everyone has work recorded: back to the nearest day on which someone was quiet.
    for (int back = 0; quiet().isEmpty() && back < 10; ++back) {
        // Kept to tell when the earlier day has arrived: the loop waits until the page's day
        // differs from this copy and the timeline shows again.
        const std::optional<Standup> was = page.standup();
        page.previousDay();
        ASSERT_TRUE(waitFor([&] { return page.standup() && page.standup() != was && timeline() && timeline()->isVisible(); }));
    }
    // Turns null if the timeline is deleted, so after a change of layout it tells a widget kept
    // from one made again.
    const QPointer<StandupTimelineList> list = timeline();
    ASSERT_TRUE(list);
    QList<QPointer<QWidget>> chips;
    for (QWidget *group : quiet())
        chips.append(group);
    ASSERT_FALSE(chips.isEmpty()) << "someone was off or has nothing recorded";
    for (const StandupLayout other : {StandupLayout::ByPerson, StandupLayout::Changelog}) {
        SCOPED_TRACE(int(other));
        page.setLayout(other);
        // Passes both for a hidden timeline and for a deleted one. Which of the two it was is
        // settled after the switch back, where the pointer must still be set.
        EXPECT_FALSE(list && list->isVisible()) << "another layout: the timeline does not show";
        page.setLayout(StandupLayout::Team);
        ASSERT_TRUE(list) << "kept, not made again";
        EXPECT_EQ(timeline(), list.data());
        EXPECT_TRUE(waitFor([&] { return list && list->isVisible(); }));
        for (const QPointer<QWidget> &group : std::as_const(chips)) {
            ASSERT_TRUE(group) << "the chips are kept";
            EXPECT_TRUE(group->isVisible());
        }
        EXPECT_EQ(quiet().size(), chips.size()) << "and no others made beside them";
    }
    // The day before: the timeline shows that day.
    page.previousDay();
    // Waits for a timeline that is visible and is not the old widget, as the old one may still be
    // found until the new day has replaced it.
    ASSERT_TRUE(waitFor([&] { return timeline() && timeline()->isVisible() && timeline() != list.data(); }));
    const std::optional<Standup> before = page.standup();
    ASSERT_TRUE(before);
    EXPECT_EQ(timeline()->items(), standup::timelineItems(*before));
}

// End on the page reaches the last person's row, though their rows were still to be made: the
// view follows the end as they come.
TEST_F(WorkLogPagesTest, EndReachesTheLastPersonOfAStandup)
{
    StandupPage page(stores(), environment());
    // One row a turn, set before the page is shown, so that rows are still to come when the key is
    // pressed. At the usual pace a small team could be complete by then.
    page.setRowsPerTurn(1);
    const QStringList working = showStandup(page, m_now, {1100, 420});
    ASSERT_FALSE(HasFailure());
    ASSERT_FALSE(page.personRows()->isComplete()) << "rows still to come when End is pressed";
    auto *area = page.findChild<QScrollArea *>();
    ASSERT_NE(area, nullptr);
    // Compared straight after the key press, with no turn of the loop between, so any row found
    // beyond this number was made by the key itself.
    const qsizetype madeBefore = rowsByLogin(page).size();
    QTest::keyClick(area->viewport(), Qt::Key_End);
    // The key makes no rows of its own: on a large team, making them all at once held the window.
    EXPECT_EQ(rowsByLogin(page).size(), madeBefore) << "no rows made in the key's turn";
    // The end as it is now, with some rows missing. The maximum grows as rows are added, so the
    // view has to move along to stay at it, which the same check after the wait shows.
    EXPECT_EQ(area->verticalScrollBar()->value(), area->verticalScrollBar()->maximum());
    // The rest come over the next turns, and their timelines take their heights; the view keeps to
    // the end meanwhile.
    ASSERT_TRUE(waitFor([&] { return page.personRows()->isComplete(); }));
    // The rows are all made, but their timelines may take their heights a little later and
    // lengthen the page again. The positions are read once that has settled.
    QTest::qWait(200);
    QApplication::processEvents();
    EXPECT_EQ(rowsByLogin(page).size(), working.size());
    // The last login in the day's order, which is the row at the bottom of the page.
    StandupRowView *last = rowsByLogin(page).value(working.last());
    ASSERT_NE(last, nullptr);
    EXPECT_GT(area->verticalScrollBar()->maximum(), 0) << "the day is taller than the window";
    EXPECT_EQ(area->verticalScrollBar()->value(), area->verticalScrollBar()->maximum());
    EXPECT_TRUE(bottomShown(last, last->height() / 2)) << "the last person's row in sight";

    // Home goes back to the top, and the view no longer follows the end.
    QTest::keyClick(area->viewport(), Qt::Key_Home);
    EXPECT_EQ(area->verticalScrollBar()->value(), 0);
}

// The window's page works its day out on a worker: until the first one lands the page says so,
// then it shows what the day worked out at once gives; while a change is worked out the rows shown
// stay, and of two days asked for one after the other the later is the one shown.
TEST_F(WorkLogPagesTest, AStandupWorksItsDayOutOnAWorkerAndKeepsTheLastDayMeanwhile)
{
    // The other tests leave the last argument out and have the day worked out within the call.
    // Here it goes to a worker, so results are waited for and what shows meanwhile can be checked.
    StandupPage page(stores(), environment(), nullptr, StandupPage::DayWork::InBackground);
    page.setClock([this] { return m_now; });
    ASSERT_TRUE(page.isWorkingOutDay()) << "nothing worked out in the page's own turn";
    EXPECT_EQ(page.personRows(), nullptr);
    // Stands in for the rows until the first day lands and is gone afterwards, which is checked
    // once the day has been shown.
    const auto *state = page.content()->findChild<QWidget *>(QStringLiteral("standupState"));
    ASSERT_NE(state, nullptr);
    QStringList texts;
    for (const QLabel *label : state->findChildren<QLabel *>())
        texts.append(label->text());
    EXPECT_EQ(texts.join(u'|').toStdString(), "Working out the day…");

    page.resize(1100, 900);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    ASSERT_TRUE(waitFor([&] { return !page.isWorkingOutDay() && page.personRows() && page.personRows()->isComplete(); }));
    EXPECT_EQ(page.content()->findChild<QWidget *>(QStringLiteral("standupState")), nullptr);
    // Compares the rows with the day the page itself reports: the day's start, the logins of those
    // with work in order, and each row's entry whole. It runs for the first day and again after
    // the steps back.
    const auto matchesTheDay = [&page] {
        const std::optional<Standup> standup = page.standup();
        EXPECT_TRUE(standup);
        EXPECT_EQ(standup->dayStart, page.day());
        QStringList expected;
        for (const StandupEntry &entry : standup->entries)
            if (entry.hasWork())
                expected.append(entry.person.login);
        QStringList shown;
        for (const StandupRowView *row : page.personRows()->rows()) {
            shown.append(row->entry().person.login);
            const auto entry = std::find_if(standup->entries.cbegin(), standup->entries.cend(),
                                            [row](const StandupEntry &e) { return e.person.login == row->entry().person.login; });
            EXPECT_TRUE(entry != standup->entries.cend() && *entry == row->entry()) << row->entry().person.login.toStdString();
        }
        EXPECT_FALSE(expected.isEmpty());
        EXPECT_EQ(shown.join(u' ').toStdString(), expected.join(u' ').toStdString());
    };
    matchesTheDay();
    const QHash<QString, QPointer<StandupRowView>> before = rowsByLogin(page);
    const int builds = page.builds();
    // Two counters tell the stages apart: `dayWorkers()` goes up when a computation is started and
    // `builds()` when a day's content is made. A day worked out again with the same result raises
    // the first alone.
    const int workers = page.dayWorkers();

    // A history change: worked out again on a worker, the rows shown meanwhile, and as the day is
    // the same nothing is made again.
    Q_EMIT m_store.historyChanged(acme);
    // Waits for the worker to start, as the page need not start it within the signal's own turn.
    ASSERT_TRUE(waitFor([&] { return page.dayWorkers() == workers + 1; }));
    EXPECT_EQ(rowsByLogin(page), before) << "the rows stay while the day is worked out";
    ASSERT_TRUE(waitFor([&] { return !page.isWorkingOutDay(); }));
    EXPECT_EQ(page.builds(), builds);
    EXPECT_EQ(rowsByLogin(page), before);

    // Two days back at once: the earlier day asked for first never shows over the later one.
    const QDateTime shownDay = page.day();
    page.previousDay();
    page.previousDay();
    // One worker for the history change and one for each of the two steps. Neither step waits for
    // the other, so the first result has to be dropped when it comes, and the builds counted below
    // rise by one.
    EXPECT_EQ(page.dayWorkers(), workers + 3);
    EXPECT_EQ(rowsByLogin(page), before) << "the day shown stays until the new one lands";
    ASSERT_TRUE(waitFor([&] { return !page.isWorkingOutDay() && page.personRows()->isComplete(); }));
    EXPECT_LT(page.day(), shownDay);
    EXPECT_EQ(page.builds(), builds + 1) << "only the day asked for last is shown";
    matchesTheDay();
}

// The changelog is the recap's list of closed issues: a heading per category drawn as a heading
// with its swatch and count, and each issue with its status symbol, time, caption and pictures,
// as tall as its rows so that the page scrolls as one.
TEST_F(WorkLogPagesTest, TheChangelogDrawsItsHeadingsAsHeadingsAndEachIssueWithItsSymbolCaptionAndPictures)
{
    StandupPage page(stores(), environment());
    page.setClock([this] { return m_now; });
    page.resize(1280, 800);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    page.setLayout(StandupLayout::Changelog);
    // Back to a day on which the simulated team closed issues.
    const auto list = [&] { return page.content()->findChild<ClosedIssuesList *>(QStringLiteral("standupClosedIssues")); };
    // The list may be missing, and its rows include headings, for which `issueAt` gives null. One
    // row with an issue is enough.
    const auto hasIssue = [&] {
        const ClosedIssuesModel *model = list() ? list()->model() : nullptr;
        for (int r = 0; model && r < model->rowCount(); ++r)
            if (model->issueAt(r))
                return true;
        return false;
    };
    // Each step is one working day, so fifteen of them go back three weeks of five days.
    for (int back = 0; back < 15 && !hasIssue(); ++back)
        page.previousDay();
    ASSERT_TRUE(hasIssue()) << "the simulated team closed issues in the last three weeks";
    // Taken after the loop, when the day no longer changes, as a change of day may replace the
    // list.
    ClosedIssuesList *shown = list();
    ClosedIssuesModel *model = shown->model();
    // Waits until the layout has given the list its full height. Before that, rows further down
    // could lie outside the picture taken next.
    ASSERT_TRUE(waitFor([&] { return shown->sizeHint().height() > 0 && shown->height() >= shown->sizeHint().height(); }));
    QApplication::processEvents();

    using Kind = ClosedIssuesModel::Entry::Kind;
    const QImage drawn = shown->viewport()->grab().toImage();
    // The picture is in device pixels while the rectangles are in logical ones. At a ratio of 2
    // the point (10, 4) is found at pixel (20, 8), which is why points are multiplied before a
    // colour is read.
    const qreal ratio = drawn.devicePixelRatio();
    int headings = 0;
    int issues = 0;
    int pictures = 0;
    for (int r = 0; r < model->rowCount(); ++r) {
        SCOPED_TRACE(r);
        const ClosedIssuesModel::Entry *entry = model->entryAt(r);
        const QModelIndex index = model->index(r, 0);
        const QRect rect = shown->visualRect(index);
        ASSERT_TRUE(rect.isValid()) << "every row is laid out in the list itself";
        // The geometry comes from the list's own delegate, so the places measured are the ones it
        // lays out for that row.
        const ClosedIssuesDelegate::Geometry g = shown->delegate()->geometryAt(rect, index);
        if (entry->kind == Kind::Heading) {
            ++headings;
            EXPECT_TRUE(model->data(index, ClosedIssuesModel::IsHeadingRole).toBool());
            EXPECT_TRUE(g.icon.isNull()) << "a heading has no status symbol";
            EXPECT_EQ(g.name.height(), QFontMetrics(theme::font(TextStyle::Headline)).height()) << "in the headline font";
            // The row's text joins the heading and its count with a space, so two issues under
            // "Closed as not planned" read "Closed as not planned 2".
            EXPECT_EQ(model->data(index, Qt::DisplayRole).toString(), entry->text + u' ' + QString::number(entry->count));
            // Headings stand for categories with a colour, except this one, which groups issues by
            // how they were closed and has no swatch.
            EXPECT_EQ(entry->swatch.has_value(), entry->text != QStringLiteral("Closed as not planned"))
                << "a category's heading shows its colour";
            if (entry->swatch) {
                // Read at the centre of the swatch, away from edges where smoothing mixes in the
                // background. `rgb()` on both sides compares the colours as plain values.
                EXPECT_EQ(drawn.pixelColor((QPointF(g.swatch.center()) * ratio).toPoint()).rgb(), entry->swatch->rgb())
                    << "the swatch is painted";
            }
            // The name starts at the row's left edge, or after the swatch and a gap of 8: with a
            // swatch 10 wide, that is 18.
            EXPECT_EQ(g.name.left() - rect.left(), (entry->swatch ? g.swatch.width() + 8 : 0))
                << "under the page's own margins the list adds none";
        } else if (entry->kind == Kind::Issue) {
            ++issues;
            ASSERT_TRUE(entry->issue);
            EXPECT_FALSE(model->data(index, ClosedIssuesModel::IsHeadingRole).toBool());
            EXPECT_FALSE(g.icon.isEmpty()) << "each issue has its status symbol";
            // A pixel near the row's top right corner serves as the background. The symbol counts
            // as painted if one pixel in its rectangle has another colour. The loops include
            // `right()` and `bottom()`, which are the last column and row inside a `QRect`.
            const QColor background = drawn.pixelColor((QPointF(rect.right() - 1, rect.top() + 1) * ratio).toPoint());
            bool symbolDrawn = false;
            for (int x = g.icon.left(); x <= g.icon.right() && !symbolDrawn; ++x)
                for (int y = g.icon.top(); y <= g.icon.bottom() && !symbolDrawn; ++y)
                    symbolDrawn = drawn.pixelColor((QPointF(x, y) * ratio).toPoint()) != background;
            EXPECT_TRUE(symbolDrawn) << "the symbol is painted";
            ASSERT_FALSE(entry->caption.isEmpty());
            EXPECT_EQ(entry->caption.first(), recap::shortReference(entry->issue->repo, entry->issue->number));
            EXPECT_FALSE(g.caption.isEmpty());
            EXPECT_FALSE(entry->when.isEmpty()) << "the time it closed";
            // The space for the time is at least as wide as its text in the font measured, so it
            // is not cut short.
            EXPECT_GE(g.when.width(), QFontMetrics(theme::font(TextStyle::Callout)).horizontalAdvance(entry->when))
                << "the time shows whole";
            EXPECT_EQ(entry->people.size(), entry->issue->assignees.size());
            // At most four pictures are laid out, though the entry keeps all its assignees: six
            // assignees give six people and four pictures.
            EXPECT_EQ(g.avatars.size(), std::min<qsizetype>(entry->issue->assignees.size(), 4));
            for (const Person &person : entry->people)
                EXPECT_TRUE(person.avatarUrl) << "each assignee has a picture to draw";
            pictures += int(g.avatars.size());
        }
    }
    EXPECT_GT(headings, 0);
    EXPECT_GT(issues, 0);
    EXPECT_GT(pictures, 0) << "the simulated issues have assignees";
    // The list has nothing of its own to scroll, and its height is exactly what its rows ask for,
    // so the wheel and the page keys move the page as a whole.
    EXPECT_EQ(shown->verticalScrollBar()->maximum(), 0) << "no scroll box inside the scrolling page";
    EXPECT_EQ(shown->height(), shown->sizeHint().height());
}
