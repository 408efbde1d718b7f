/*
 * Drives a live sync footer and checks its words, buttons, budget badge, cache warning and panel
 * against the state of the stores it was built on. The tests begin, step and finish runs on the
 * fixture's activity, play GitHub's replies by calling the rate limit callback, and read from a
 * list which refreshes the footer started. What is checked straight after a call has to change
 * within that call; deferred changes are reached by turning the event loop with settle, or in real
 * time with qWaitFor. The footers belong to the tests, so they are gone before the fixture's
 * stores are destroyed.
 */
#include "platform/Preferences.h"
#include "foundation/Async.h"
#include "foundation/Files.h"
#include "foundation/Logging.h"
#include "github/AuthStore.h"
#include "github/GitHubHosts.h"
#include "support/ScopedEnvironment.h"
#include "platform/Theme.h"
#include "storage/CacheStep.h"
#include "storage/CacheWriteQueue.h"
#include "storage/SyncActivity.h"
#include "storage/SyncFooter.h"
#include "storage/SyncPanel.h"
#include "storage/SyncRefresh.h"
#include "ui/RowList.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

namespace {

const QString org = QStringLiteral("acme");
// The fixed end of the refresh button's tooltip. The state comes before it, a line for each part:
// a failure if there was one, then the age of the data.
const QString hint = QStringLiteral("Fetch what's changed on GitHub (Ctrl+R). Alt-click for a full refresh.");

// Turns the event loop until `done` holds, a bounded number of times.
bool settle(const std::function<bool()> &done)
{
    // processEvents does not wait for events to come, so this passes turns and hardly any time;
    // what hangs on a real timer needs qWaitFor instead. A condition that never holds uses up all
    // 50 turns, which tests do on purpose before checking that something did not happen.
    for (int i = 0; i < 50 && !done(); ++i)
        QApplication::processEvents();
    // Asked once more, so that a condition met by the last turn counts.
    return done();
}

// Counts the layouts a widget is asked for and the font changes it is given.
class LayoutCounter final : public QObject
{
public:
    // Counting starts here, so make the counter only after the events of the setup have been
    // delivered. The watched widget has to exist for as long as events are to be counted.
    explicit LayoutCounter(QWidget *watched)
    {
        watched->installEventFilter(this);
    }
    int layouts = 0;
    int fontChanges = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Qt merges layout requests still waiting for the same widget, so this counts at most one
        // for each time the posted events are delivered, not one for each change.
        if (event->type() == QEvent::LayoutRequest)
            ++layouts;
        if (event->type() == QEvent::FontChange)
            ++fontChanges;
        // False lets the event go on to the widget; true would swallow it, and the layout under
        // test would not run.
        return false;
    }
};

class SyncFooterTest : public testing::Test
{
protected:
    SyncFooterTest()
    {
        // Two stand-ins for the stores the manual refresh starts.
        for (const QString &name : QStringList{QStringLiteral("snapshot"), QStringLiteral("metrics")}) {
            // QCoro tasks start at once, so the entry is in m_started by the time the call
            // returns. There is no suspension before it, which matters: the captures live in the
            // lambda, not in the coroutine's frame.
            m_refresh.add(name, [this, name](ManualRefresh::Request request) -> QCoro::Task<> {
                m_started.push_back({name, request});
                co_return;
            });
        }
    }

    // The footer has no parent and is its own window, owned by the caller. It has to be shown,
    // since isVisible is false for a child of a hidden window whatever the footer decided about
    // it.
    std::unique_ptr<SyncFooter> makeFooter(const QString &login = org)
    {
        auto footer = std::make_unique<SyncFooter>(m_activity, m_auth, m_refresh, login);
        footer->resize(320, footer->sizeHint().height());
        footer->show();
        QApplication::processEvents();
        return footer;
    }

    // The token goes in before the api is asked for. Tests call the returned api's onRateLimit to
    // play a reply's budget, which the footer hears of through m_auth.
    std::optional<GitHubAPI> signIn()
    {
        m_auth.setToken(QStringLiteral("test-token"));
        return m_auth.api();
    }

    //! An issue sync of `steps` steps named by their numbers, the first running.
    std::shared_ptr<SyncRun> beginIssueSync(int steps)
    {
        std::shared_ptr<SyncRun> run = m_activity.begin(SyncRun::Kind::Issues, org);
        for (int i = 0; i < steps; ++i)
            run->addStep(QString::number(i), QString::number(i));
        // The other steps stay pending, so a run of 12 steps starts with none done, one running
        // and 11 waiting.
        run->startStep(QStringLiteral("0"));
        return run;
    }

    struct Started
    {
        QString name;
        ManualRefresh::Request request;
    };

    SyncActivity m_activity;
    Preferences m_preferences;
    // Built on m_preferences, which therefore has to be declared before it. The default argument
    // of the first would not save a swapped order: members are built in the order of declaration.
    AuthStore m_auth { m_preferences };
    ManualRefresh m_refresh;
    QList<Started> m_started;
};

} // namespace

TEST_F(SyncFooterTest, AnOrganisationNeverFetchedOffersARefresh)
{
    const auto footer = makeFooter();
    EXPECT_FALSE(footer->isSyncing());
    EXPECT_EQ(footer->statusText(), QStringLiteral("Refresh"));
    EXPECT_TRUE(footer->refreshButton()->isVisible());
    // No snapshot time function has been set yet, which the footer words as never synced.
    EXPECT_EQ(footer->refreshButton()->toolTip(), QStringLiteral("Not synced yet.\n") + hint);
    EXPECT_EQ(footer->refreshButton()->palette().color(QPalette::ButtonText), theme::color(ThemeColor::Link));
    EXPECT_FALSE(footer->badge()->isVisible()); // no budget reading yet
    EXPECT_DOUBLE_EQ(footer->progress(), 0);

    // Once the snapshot store tells its time, the help says how old it is.
    const QDateTime fetched = QDateTime::currentDateTimeUtc().addSecs(-300);
    m_refresh.setSnapshotTime([&](const QString &login) {
        return login == org ? std::optional<QDateTime>(fetched) : std::nullopt;
    });
    m_refresh.notifySnapshot(org);
    // No event loop turn lies between, so the tooltip has to be renewed within notifySnapshot. 300
    // seconds and the moment the test took give 5m: an age is not rounded up, unlike the badge's
    // time to the reset.
    EXPECT_EQ(footer->refreshButton()->toolTip(), QStringLiteral("Updated 5m ago.\n") + hint);
}

TEST_F(SyncFooterTest, ATokenThatMayNotTravelIsSaidInPlaceOfTheRefreshAndInThePanel)
{
    struct Case
    {
        const char *what;
        const char *environment;
        const char *issuedFor; // the token's server
        QString says;
    };
    const Case cases[] = {
        {"an address that would carry it unencrypted", "http://127.0.0.2:47399/", "http://127.0.0.1:47321",
         QStringLiteral("Nothing is sent to GitHub: “http://127.0.0.2:47399/” may not carry your token.")},
        {"another server than the one that issued it", "https://ghe.example.com/api/v3/", "https://api.github.com:443",
         QStringLiteral("Nothing is sent to ghe.example.com: you signed in on api.github.com.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the token and the footer, and declared first in the round, so that it
        // outlasts the footer and ends before the next case sets its own.
        const ScopedEnvironment api("DOVRIN_GITHUB_API_URL", QByteArray(c.environment));
        m_auth.setToken(QStringLiteral("gho_token"), QString::fromLatin1(c.issuedFor));
        const auto footer = makeFooter();
        EXPECT_EQ(footer->statusText(), c.says);
        EXPECT_TRUE(footer->addressLabel()->isVisible());
        EXPECT_FALSE(footer->refreshButton()->isVisible());
        EXPECT_FALSE(footer->refreshAction()->isEnabled());
        footer->refreshAction()->trigger();
        EXPECT_TRUE(m_started.isEmpty());
        // The footer is as tall as the wrapped sentence, which the label gets whole.
        footer->resize(220, footer->heightForWidth(220));
        // Lets the layout hand the new size down to the label before it is measured.
        QApplication::processEvents();
        const QLabel *label = footer->addressLabel();
        // Makes sure of the case to be tested: on a single line, the height check after this would
        // hold even for a footer that ignores wrapping.
        EXPECT_GT(label->heightForWidth(label->width()), QFontMetrics(label->font()).lineSpacing()) << "it wraps";
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));

        // The panel says the whole of it, above the runs.
        footer->toggleExpanded();
        ASSERT_TRUE(settle([&] { return footer->panel()->noticeLabel()->isVisible(); }));
        // value() throws if the store sees no problem, so the test fails here rather than
        // comparing with an empty text.
        const QString sentence = m_auth.addressProblem().value().sentence();
        EXPECT_EQ(footer->panel()->noticeLabel()->text(), sentence);
        EXPECT_EQ(footer->addressLabel()->toolTip(), sentence);
        EXPECT_TRUE(footer->panel()->emptyLabel()->isVisible());
        m_auth.setToken(std::nullopt);
        EXPECT_TRUE(footer->refreshButton()->isVisible()) << "without a token there is nothing to say";
        EXPECT_FALSE(footer->panel()->noticeLabel()->isVisible());
    }
    // Mended while the window is open: the refresh is back at once.
    const ScopedEnvironment noApi("DOVRIN_GITHUB_API_URL", QByteArray());
    // The address now comes from the preference, which can change under an open footer, and not
    // from the variable as in the cases above.
    m_preferences.setValue(github::apiUrlSetting, QStringLiteral("http://10.1.1.1/"));
    m_auth.setToken(QStringLiteral("gho_token"), QStringLiteral("https://ghe.example.com:443"));
    const auto footer = makeFooter();
    EXPECT_FALSE(footer->refreshButton()->isVisible());
    // https without a port means port 443, so this address matches the server the token was issued
    // for. The checks follow without an event loop turn: the footer has to react to the preference
    // itself.
    m_preferences.setValue(github::apiUrlSetting, QStringLiteral("https://ghe.example.com/api/v3"));
    EXPECT_TRUE(footer->refreshButton()->isVisible());
    EXPECT_FALSE(footer->addressLabel()->isVisible());
    EXPECT_EQ(footer->statusText(), QStringLiteral("Refresh"));
}

TEST_F(SyncFooterTest, ClickAltClickAndTheMenuItemStartTheRefreshOfTheOrganisation)
{
    const auto footer = makeFooter();
    // The value comes back as the third field of the requests below, which shows that the footer
    // passes its window on.
    footer->setWindowDays(-2);

    QTest::mouseClick(footer->refreshButton(), Qt::LeftButton);
    // An assertion, not an expectation: at() below must not be reached with too short a list.
    ASSERT_EQ(m_started.size(), 2);
    EXPECT_EQ(m_started.at(0).name, QStringLiteral("snapshot"));
    EXPECT_EQ(m_started.at(1).name, QStringLiteral("metrics"));
    EXPECT_EQ(m_started.at(0).request, (ManualRefresh::Request{org, ManualRefresh::Mode::Manual, -2}));

    QTest::mouseClick(footer->refreshButton(), Qt::LeftButton, Qt::AltModifier);
    ASSERT_EQ(m_started.size(), 4);
    EXPECT_EQ(m_started.at(2).request, (ManualRefresh::Request{org, ManualRefresh::Mode::Full, -2}));

    footer->fullRefreshAction()->trigger();
    ASSERT_EQ(m_started.size(), 6);
    EXPECT_EQ(m_started.at(4).request.mode, ManualRefresh::Mode::Full);

    // Ctrl+R anywhere in the footer's window.
    footer->activateWindow();
    // A shortcut fires only in the active window, so the key press has to wait for the activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(footer.get()));
    // The key goes to the footer itself, not to the button, so it is the shortcut that starts the
    // refresh.
    QTest::keyClick(footer.get(), Qt::Key_R, Qt::ControlModifier);
    ASSERT_EQ(m_started.size(), 8);
    EXPECT_EQ(m_started.at(6).request, (ManualRefresh::Request{org, ManualRefresh::Mode::Manual, -2}));
}

TEST_F(SyncFooterTest, TheRefreshGoesOnWhenTheFooterGoes)
{
    CancellationToken gate;
    bool ended = false;
    m_refresh.add(QStringLiteral("slow"), [&](ManualRefresh::Request) -> QCoro::Task<> {
        try {
            // An hour stands for a wait that does not end by itself: within this test the gate
            // alone ends it.
            QCoro::Task<> wait = async::sleepFor(std::chrono::hours(1), gate);
            co_await std::move(wait);
        } catch (const CancelledError &) {
        }
        // Reached by both ways out of the wait, since the cancellation is caught above.
        ended = true;
    });
    auto footer = makeFooter();
    QTest::mouseClick(footer->refreshButton(), Qt::LeftButton);
    // The slow store started too but does not record itself, so the count stays at the fixture's
    // two.
    EXPECT_EQ(m_started.size(), 2);
    // The slow task is suspended at this point. The gate opens only afterwards, so the rest of the
    // task has to run without the footer.
    footer.reset();
    gate.cancel();
    // Had the task ended with the footer, the flag would stay false. Waiting here also keeps gate
    // and ended alive until the coroutine has finished with them.
    EXPECT_TRUE(settle([&] { return ended; }));
}

TEST_F(SyncFooterTest, WhileSyncingItCountsStepsAndNothingStartsAnotherRefresh)
{
    const auto footer = makeFooter();
    // Two done and one running in the snapshot run, two pending in the metrics run.
    const std::shared_ptr<SyncRun> workload = m_activity.begin(SyncRun::Kind::Workload, org);
    for (const char *id : {"members", "repos", "prs"})
        workload->addStep(QString::fromLatin1(id), QString::fromLatin1(id));
    const std::shared_ptr<SyncRun> metrics = m_activity.begin(SyncRun::Kind::Metrics, org);
    metrics->addStep(QStringLiteral("merged"), QStringLiteral("Merged"));
    metrics->addStep(QStringLiteral("opened"), QStringLiteral("Opened"));
    for (const char *id : {"members", "repos"}) {
        workload->startStep(QString::fromLatin1(id));
        // Done is set on the step directly, after a start, so the two steps pass through running
        // as in a sync.
        workload->updateStep(QString::fromLatin1(id), [](SyncStep &step) { step.state = SyncStep::State::done(); });
    }
    workload->startStep(QStringLiteral("prs"));

    EXPECT_TRUE(footer->isSyncing());
    // The count follows the steps within a follow period.
    EXPECT_TRUE(QTest::qWaitFor([&] { return footer->statusText() == QStringLiteral("Syncing 2 of 5"); },
                                10 * SyncFooter::followPeriodMs));
    EXPECT_FALSE(footer->refreshButton()->isVisible());
    // Two steps done of five, none with a count: each weighs 1 and the running one adds nothing
    // yet, so 2 / 5.
    EXPECT_DOUBLE_EQ(footer->progress(), 0.4);

    // The running step's count moves the bar by its weight: (1 + 1 + 50/100 * 100) / 104.
    workload->setStepCount(QStringLiteral("prs"), 50, 100);
    // The weights are 1 for members, 1 for repos, 100 for prs and 1 for each of the two metrics
    // steps, 104 together. The progress is right at once, while the words may lag by a follow
    // period.
    EXPECT_DOUBLE_EQ(footer->progress(), 52.0 / 104.0);

    // Three ways into a refresh, and none may start one while a run is going.
    footer->refreshAction()->trigger();
    footer->fullRefreshAction()->trigger();
    footer->startRefresh(ManualRefresh::Mode::Manual);
    EXPECT_TRUE(m_started.isEmpty());
    EXPECT_FALSE(footer->refreshAction()->isEnabled());

    workload->finish();
    // The run that went well ended first; one failed run among them is enough for Retry.
    metrics->finish(std::make_exception_ptr(AppError(QStringLiteral("Rate limit exceeded."))));
    EXPECT_FALSE(footer->isSyncing());
    EXPECT_EQ(footer->statusText(), QStringLiteral("Retry"));
    EXPECT_TRUE(footer->refreshButton()->isVisible());
    EXPECT_EQ(footer->refreshButton()->palette().color(QPalette::ButtonText), theme::color(ThemeColor::Red));
    EXPECT_EQ(footer->refreshButton()->toolTip(),
              QStringLiteral("Last sync failed: Rate limit exceeded.\nNot synced yet.\n") + hint);
    EXPECT_TRUE(footer->refreshAction()->isEnabled());
}

// A cache that could not be written shows in the footer itself once the sync is over, with its
// sentence on hover, until a run writes it again.
TEST_F(SyncFooterTest, ACacheThatCouldNotBeWrittenShowsAWarning)
{
    const auto footer = makeFooter();
    auto *warning = footer->findChild<QLabel *>(QStringLiteral("cacheWarning"));
    ASSERT_TRUE(warning);
    EXPECT_FALSE(warning->isVisible());
    const QString sentence = QStringLiteral("Couldn't save “Issues/acme.json”. The disk is full.");

    std::shared_ptr<SyncRun> issues = m_activity.begin(SyncRun::Kind::Issues, org);
    cachestep::begin(*issues);
    EXPECT_FALSE(warning->isVisible()) << "nothing to say while it is written";
    // A sentence marks the write as failed, nullopt as done. It is given before finish, and the
    // warning shows once the run is over.
    cachestep::end(*issues, sentence);
    issues->finish();
    EXPECT_TRUE(warning->isVisible());
    EXPECT_EQ(warning->text(), QStringLiteral("Not saved"));
    EXPECT_EQ(warning->toolTip(), sentence);
    EXPECT_EQ(footer->statusText(), QStringLiteral("Refresh")) << "the fetch itself went well";

    // A new run of the same kind takes the place of the failed one, so its successful write clears
    // the warning.
    issues = m_activity.begin(SyncRun::Kind::Issues, org);
    cachestep::begin(*issues);
    cachestep::end(*issues, std::nullopt);
    issues->finish();
    EXPECT_FALSE(warning->isVisible());
}

// A full disk that frees up: the cache queue writes what failed by itself, and the footer stops
// saying "Not saved" without another refresh.
TEST_F(SyncFooterTest, NotSavedGoesOnceTheQueueHasWrittenTheCacheAfterAll)
{
    const auto footer = makeFooter();
    auto *warning = footer->findChild<QLabel *>(QStringLiteral("cacheWarning"));
    ASSERT_TRUE(warning);
    const QString full = QStringLiteral("Couldn't save “Metrics/acme.json”. The disk is full.");
    // Atomic because the write function reads it on whichever thread the queue calls it. It and
    // the sentence are captured by reference and declared before the queue, so they outlive it.
    std::atomic<bool> failing{true};
    CacheWriteQueue queue(
        [&failing, &full](const QString &path, const QByteArray &) {
            // The error's message is the very sentence the tooltip has to show.
            if (failing)
                throw FileError(full, path);
        },
        [](const QString &key) { return std::optional(CacheWriteQueue::Job{key, [] { return QByteArray("{}"); }}); },
        lcStorage);

    std::shared_ptr<SyncRun> metrics = m_activity.begin(SyncRun::Kind::Metrics, org);
    // Gives the queue something to write; the next line then waits for the attempt and puts its
    // outcome in the run's cache step.
    queue.markChanged(org);
    async::runToCompletion(cachestep::written(queue, {org}, metrics));
    metrics->finish();
    ASSERT_TRUE(warning->isVisible());
    EXPECT_EQ(warning->toolTip(), full);

    failing = false;
    queue.markChanged(org);
    // No run is handed over this time: the step of the finished run has to be mended by the
    // queue's later success alone.
    async::runToCompletion(queue.written(org));
    EXPECT_FALSE(warning->isVisible());
    EXPECT_EQ(metrics->step(cachestep::id)->state.status, SyncStep::Status::Done);
    EXPECT_EQ(footer->statusText(), QStringLiteral("Refresh"));
}

// "Not saved" names every cache that could not be written and every store whose edits could not
// be, not only the first; it goes once each has been written.
TEST_F(SyncFooterTest, NotSavedNamesEveryCacheAndStoreThatCouldNotWrite)
{
    const auto footer = makeFooter();
    auto *warning = footer->findChild<QLabel *>(QStringLiteral("cacheWarning"));
    ASSERT_TRUE(warning);
    const QString metricsSentence = QStringLiteral("Couldn't save “Metrics/acme.json”. The disk is full.");
    const QString workLogSentence = QStringLiteral("Couldn't save “WorkLog/acme.json”. The disk is full.");
    const QString teamSentence = QStringLiteral("Couldn't save “HarnessPending/acme.json”. The disk is full.");
    // Two kinds one after the other: the later run must not hide the failure of the earlier one.
    for (const auto &[kind, sentence] : {std::pair{SyncRun::Kind::Metrics, metricsSentence},
                                         std::pair{SyncRun::Kind::WorkLog, workLogSentence}}) {
        std::shared_ptr<SyncRun> run = m_activity.begin(kind, org);
        cachestep::begin(*run);
        cachestep::end(*run, sentence);
        run->finish();
    }
    // Edits belong to no run, so they are reported under a name, which then leads their line in
    // the tooltip.
    m_activity.setUnsaved(QStringLiteral("Team data changes of acme"), teamSentence);
    EXPECT_TRUE(warning->isVisible());
    EXPECT_EQ(warning->text(), QStringLiteral("Not saved"));
    // The caches come first, in the order of their runs, then the stores' edits, one to a line.
    EXPECT_EQ(warning->toolTip(), QStringList({metricsSentence, workLogSentence,
                                               QStringLiteral("Team data changes of acme: ") + teamSentence})
                                      .join(u'\n'));

    m_activity.setUnsaved(QStringLiteral("Team data changes of acme"), std::nullopt);
    // Each kind has to be written again, since a run clears only the failure of its own kind.
    for (const SyncRun::Kind kind : {SyncRun::Kind::Metrics, SyncRun::Kind::WorkLog}) {
        std::shared_ptr<SyncRun> run = m_activity.begin(kind, org);
        cachestep::begin(*run);
        cachestep::end(*run, std::nullopt);
        run->finish();
    }
    EXPECT_FALSE(warning->isVisible());

    m_activity.setUnsaved(QStringLiteral("Preferences"), QStringLiteral("Couldn't save the preferences."));
    EXPECT_TRUE(warning->isVisible()) << "a store's edits alone say so too";
    EXPECT_EQ(warning->toolTip(), QStringLiteral("Preferences: Couldn't save the preferences."));
}

TEST_F(SyncFooterTest, TheBudgetBadgeFollowsTheSignInStoresReading)
{
    const auto footer = makeFooter();
    m_auth.setToken(QStringLiteral("test-token"));
    const std::optional<GitHubAPI> api = m_auth.api();
    ASSERT_TRUE(api && api->onRateLimit);
    // 450 of 5000 is 9 percent. The time left is rounded up, so 41 and a half minutes read 42m,
    // and the half minute leaves a slow test 30 seconds before the text would change.
    api->onRateLimit(RateLimit{1, 450, 5000, QDateTime::currentDateTimeUtc().addSecs(41 * 60 + 30)});
    EXPECT_TRUE(footer->badge()->isVisible());
    EXPECT_EQ(footer->badge()->text(), QStringLiteral("9") + QLocale().percent() + QStringLiteral(" · 42m"));
    EXPECT_TRUE(footer->badge()->isLow());
    EXPECT_TRUE(footer->badge()->toolTip().endsWith(QStringLiteral(" Automatic refreshes wait until then.")));

    // 4500 of 5000 is 90 percent. A little under ten minutes are left by the time it is read,
    // which rounds up to 10m.
    api->onRateLimit(RateLimit{1, 4500, 5000, QDateTime::currentDateTimeUtc().addSecs(600)});
    EXPECT_FALSE(footer->badge()->isLow());
    EXPECT_EQ(footer->badge()->text(), QStringLiteral("90") + QLocale().percent() + QStringLiteral(" · 10m"));
}

TEST_F(SyncFooterTest, APanelOpenedForASyncClosesThreeSecondsAfterIt)
{
    const auto footer = makeFooter();
    EXPECT_FALSE(footer->isExpanded());
    EXPECT_EQ(footer->panelRegionHeight(), 0);
    EXPECT_EQ(footer->toggleButton()->toolTip(), QStringLiteral("Show sync details"));

    const std::shared_ptr<SyncRun> run = m_activity.begin(SyncRun::Kind::Workload, org);
    run->addStep(QStringLiteral("members"), QStringLiteral("Members"));
    EXPECT_TRUE(footer->isExpanded());
    EXPECT_TRUE(footer->isOpenedForSync());
    EXPECT_EQ(footer->toggleButton()->toolTip(), QStringLiteral("Hide sync details"));
    // One pixel of the region is not the scroll area's, so only a height above 1 means that some
    // of the panel shows.
    ASSERT_TRUE(settle([&] { return footer->panelRegionHeight() > 1; }));
    EXPECT_EQ(footer->panel()->sections().size(), 1);

    // A sync that starts again while the close timer waits keeps the panel open.
    std::shared_ptr<SyncRun> again;
    {
        // Stands in for the sleep of the close timer: its callback runs when the footer begins to
        // wait, so the new run starts in the middle of that wait.
        async::ScopedSleepOverride clock([&](std::chrono::milliseconds) {
            again = m_activity.begin(SyncRun::Kind::Metrics, org);
        });
        run->finish();
        ASSERT_TRUE(settle([&] { return again != nullptr; }));
        // Uses up all the turns, so that a close wrongly carried out after the wait would have
        // happened by now.
        settle([] { return false; });
        EXPECT_EQ(clock.recorded(), (std::vector<std::chrono::milliseconds>{std::chrono::seconds(3)}));
        EXPECT_TRUE(footer->isExpanded());
    }

    // When the last run ends, the panel closes after the wait.
    async::ScopedSleepOverride clock;
    again->finish();
    ASSERT_TRUE(settle([&] { return !footer->isExpanded(); }));
    EXPECT_EQ(clock.recorded(), (std::vector<std::chrono::milliseconds>{std::chrono::seconds(3)}));
    EXPECT_FALSE(footer->isOpenedForSync());
    EXPECT_EQ(footer->panelRegionHeight(), 0);
}

TEST_F(SyncFooterTest, APanelTheUserOpenedStaysOpenAndSwitchingOrganisationCollapses)
{
    // Here to record, so that the test can show that no wait was begun. Declared before the
    // footer, it also outlasts it.
    async::ScopedSleepOverride clock;
    const auto footer = makeFooter();
    QTest::mouseClick(footer->toggleButton(), Qt::LeftButton);
    EXPECT_TRUE(footer->isExpanded());
    EXPECT_FALSE(footer->isOpenedForSync());
    EXPECT_TRUE(footer->panel()->emptyLabel()->isVisible());

    const std::shared_ptr<SyncRun> run = m_activity.begin(SyncRun::Kind::Workload, org);
    run->finish();
    settle([] { return false; });
    EXPECT_TRUE(footer->isExpanded());
    EXPECT_TRUE(clock.recorded().empty()); // no close timer for a panel the user opened

    // Closed and reopened by the user during a sync: still the user's choice afterwards.
    const std::shared_ptr<SyncRun> second = m_activity.begin(SyncRun::Kind::Metrics, org);
    // Two toggles leave the panel open as before, but opened by the user, so the end of the run
    // must not close it.
    footer->toggleExpanded();
    footer->toggleExpanded();
    second->finish();
    settle([] { return false; });
    EXPECT_TRUE(footer->isExpanded());

    // A change of organisation closes even a panel the user opened, and the runs of the former one
    // leave it.
    footer->setOrg(QStringLiteral("other"));
    EXPECT_FALSE(footer->isExpanded());
    EXPECT_TRUE(footer->panel()->sections().isEmpty());
}

TEST_F(SyncFooterTest, AFooterFirstShownDuringASyncLeavesItsPanelCollapsed)
{
    // Begun before the footer exists: the panel opens for a sync that starts under the footer's
    // eyes, not for one it finds running, nor for a step added to that later.
    const std::shared_ptr<SyncRun> run = m_activity.begin(SyncRun::Kind::Workload, org);
    const auto footer = makeFooter();
    EXPECT_TRUE(footer->isSyncing());
    EXPECT_FALSE(footer->isExpanded());
    run->addStep(QStringLiteral("members"), QStringLiteral("Members"));
    EXPECT_FALSE(footer->isExpanded());

    // Runs of another organisation do not concern this footer.
    m_activity.begin(SyncRun::Kind::Workload, QStringLiteral("other"));
    EXPECT_FALSE(footer->isExpanded());
}

TEST_F(SyncFooterTest, RunsTallerThanHalfTheWindowScrollAndKeepEveryStepWhole)
{
    QWidget window;
    window.resize(320, 400);
    auto *footer = new SyncFooter(m_activity, m_auth, m_refresh, org, &window);
    // The window has no layout, so the footer's size is set by hand here and again after the
    // window grows.
    footer->setGeometry(0, 0, 320, 400);
    window.show();
    QApplication::processEvents();

    // A large organisation: runs of many steps each.
    const std::shared_ptr<SyncRun> workload = m_activity.begin(SyncRun::Kind::Workload, org);
    const std::shared_ptr<SyncRun> metrics = m_activity.begin(SyncRun::Kind::Metrics, org);
    for (int i = 0; i < 15; ++i) {
        workload->addStep(QStringLiteral("w%1").arg(i), QStringLiteral("Workload step %1").arg(i));
        metrics->addStep(QStringLiteral("m%1").arg(i), QStringLiteral("Metrics step %1").arg(i));
    }
    ASSERT_TRUE(footer->isExpanded());
    ASSERT_TRUE(settle([&] { return footer->panelRegionHeight() == footer->maximumRegionHeight(); }));
    // Half of the window's 400.
    EXPECT_EQ(footer->maximumRegionHeight(), 200);

    // The panel keeps its natural height inside the scroll area: every step's row is whole.
    QScrollArea *scroll = footer->panelScroll();
    ASSERT_EQ(footer->panel()->sections().size(), 2);
    // The region opens with an animation.
    ASSERT_TRUE(QTest::qWaitFor([&] { return scroll->height() == footer->maximumRegionHeight() - 1; }, 3000));
    // Above 0 only if the panel is taller than the scroll area, without which the checks on whole
    // rows would show little.
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    for (SyncRunSection *section : footer->panel()->sections()) {
        RowListView *list = section->list();
        const int rows = list->model()->rowCount();
        ASSERT_EQ(rows, 15);
        const QRect last = list->visualRect(list->model()->index(rows - 1, 0));
        // bottom() is the last pixel inside the row, so it is compared with height - 1: in a
        // viewport 300 high the lowest pixel is 299. The list must have room for its rows itself,
        // leaving the scrolling to the panel's area.
        EXPECT_LE(last.bottom(), list->viewport()->height() - 1);
    }

    // Scrolled to its end, the last step of the last run shows in full.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    RowListView *lastList = footer->panel()->sections().last()->list();
    const QRect lastRow = lastList->visualRect(lastList->model()->index(14, 0));
    // The row's corners are in the list's coordinates; only mapped to the scroll area's viewport
    // do they tell what is seen.
    const QPoint top = lastList->viewport()->mapTo(scroll->viewport(), lastRow.topLeft());
    const QPoint bottom = lastList->viewport()->mapTo(scroll->viewport(), lastRow.bottomLeft());
    EXPECT_GE(top.y(), 0);
    EXPECT_LE(bottom.y(), scroll->viewport()->height() - 1);

    // A taller window lets the region grow with it.
    window.resize(320, 1000);
    footer->setGeometry(0, 0, 320, 1000);
    settle([] { return false; });
    EXPECT_EQ(footer->maximumRegionHeight(), 500);
    // The 30 steps have not changed, so only the former limit of 200 had held the region back.
    EXPECT_GT(footer->panelRegionHeight(), 200);
}

// Replies that change nothing the footer shows (the same budget, a step updated to what it was, the
// sync's bookkeeping) lay out nothing and change no font.
TEST_F(SyncFooterTest, AReplyThatChangesNothingShownLaysOutNothing)
{
    const auto footer = makeFooter();
    const std::optional<GitHubAPI> api = signIn();
    ASSERT_TRUE(api && api->onRateLimit);
    // The odd half minute keeps the minutes shown the same through the waits below; at a full
    // minute they could change midway and cause a layout of their own.
    const QDateTime reset = QDateTime::currentDateTimeUtc().addSecs(30 * 60 + 30);
    const std::shared_ptr<SyncRun> run = beginIssueSync(1);
    api->onRateLimit(RateLimit{1, 4000, 5000, reset});
    ASSERT_TRUE(QTest::qWaitFor([&] { return footer->badge()->text().startsWith(QStringLiteral("80")); },
                                10 * SyncFooter::followPeriodMs));
    // Delivers the layouts of the first reading, which would otherwise be counted below.
    settle([] { return false; });
    QWidget *row = footer->badge()->parentWidget();
    const LayoutCounter rowCount(row);
    const LayoutCounter badgeCount(footer->badge());

    const std::vector<std::pair<const char *, std::function<void()>>> replies{
        {"the same budget, another cost", [&] { api->onRateLimit(RateLimit{3, 4000, 5000, reset}); }},
        {"a step updated to what it was", [&] { run->updateStep(QStringLiteral("0"), [](SyncStep &) {}); }},
        {"a budget whose percent and minutes are as shown", [&] { api->onRateLimit(RateLimit{1, 3999, 5000, reset}); }},
    };
    for (const auto &[what, reply] : replies) {
        reply();
        settle([] { return false; });
        // During a sync the words follow with a delay, so two periods go by before the counts are
        // read; earlier, a late layout would be missed.
        QTest::qWait(2 * SyncFooter::followPeriodMs);
        EXPECT_EQ(rowCount.layouts, 0) << what;
        EXPECT_EQ(badgeCount.fontChanges, 0) << what;
    }
    // 3999 of 5000 is 79.98 percent, still shown as 80.
    EXPECT_TRUE(footer->badge()->text().startsWith(QStringLiteral("80")));
}

// A burst of replies, each in a turn of its own, lays the footer's row out once or twice rather
// than once per reply, and it ends showing the last count and budget.
TEST_F(SyncFooterTest, ABurstOfRepliesLaysOutTheRowOnceAndShowsTheLast)
{
    const auto footer = makeFooter();
    const std::optional<GitHubAPI> api = signIn();
    ASSERT_TRUE(api && api->onRateLimit);
    const QDateTime reset = QDateTime::currentDateTimeUtc().addSecs(50 * 60 + 30);
    constexpr int steps = 12;
    const std::shared_ptr<SyncRun> run = beginIssueSync(steps);
    api->onRateLimit(RateLimit{1, 5000, 5000, reset});
    QWidget *row = footer->badge()->parentWidget();
    settle([] { return false; });
    const LayoutCounter rowCount(row);

    // Each reply finishes a step, counts the next one and spends a percent of the budget.
    for (int i = 0; i + 1 < steps; ++i) {
        run->updateStep(QString::number(i), [](SyncStep &step) { step.state = SyncStep::State::done(); });
        // The loop makes 11 rounds: steps 0 to 10 end up done and step 11 running.
        run->startStep(QString::number(i + 1));
        run->setStepCount(QString::number(i + 1), 10, 100);
        // The last round leaves 5000 - 50 * 11 = 4450, which is 89 percent.
        api->onRateLimit(RateLimit{1, 5000 - 50 * (i + 1), 5000, reset});
        // Gives each reply its own turn. Without it Qt would merge the waiting layout requests,
        // and the count would be low even for a footer that lays out on every reply.
        QApplication::processEvents();
    }
    const QString last = QStringLiteral("Syncing %1 of %2").arg(steps - 1).arg(steps);
    ASSERT_TRUE(QTest::qWaitFor([&] { return footer->statusText() == last; }, 10 * SyncFooter::followPeriodMs));
    settle([] { return false; });
    // At least one, or the counter would be watching the wrong widget and the upper limit would
    // mean nothing.
    EXPECT_GE(rowCount.layouts, 1);
    EXPECT_LE(rowCount.layouts, 2) << "once per follow period, not once per reply";
    EXPECT_EQ(footer->badge()->text(), QStringLiteral("89") + QLocale().percent() + QStringLiteral(" · 51m"));

    // The end of the sync shows at once.
    run->finish();
    // Read with no wait: the end of a run is not held back for a follow period as the counts are.
    EXPECT_EQ(footer->statusText(), QStringLiteral("Refresh"));
}
