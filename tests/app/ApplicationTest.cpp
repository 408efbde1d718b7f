/*
 * Starts the application inside the test process and checks it through its context, shell and
 * windows: the order of start-up, what is moved or tidied on disk, sign-in and sign-out, tabs,
 * keys and closing. Apart from one test of a bare context, the tests build an Application, run
 * start() and then reach the stores through context(). Preferences, the keychain and the data
 * folder outlive an Application, so whatever start-up should find has to be stored before start()
 * runs. Tests that fetch from GitHub start the shared simulator before they construct the
 * application, because its setting holds for applications made afterwards.
 */
#include "app/Application.h"
#include "app/DetailKinds.h"
#include "boards/ProjectStore.h"
#include "details/DetailStore.h"
#include "details/PersonViews.h"
#include "org/OrgSettingsPage.h"
#include "org/OrgSettingsSections.h"
#include "org/SettingsHistory.h"
#include "metrics/MetricsStore.h"
#include "pullrequests/PullRequestViews.h"
#include "shell/Pages.h"
#include "workload/PeopleItems.h"
#include "sessions/views/SessionsFeature.h"
#include "sessions/views/SessionsWindow.h"

#include "GitHubSim.h"
#include "app/AppContext.h"
#include "app/AppDelegate.h"
#include "app/ItemWindows.h"
#include "app/MainFrame.h"
#include "app/MainTab.h"
#include "app/MainWindowGroup.h"
#include "app/MenuBarExtra.h"
#include "app/RenameTabDialog.h"
#include "app/RootView.h"
#include "app/TabbedMainWindow.h"
#include "foundation/Async.h"
#include "foundation/Files.h"
#include "foundation/FilesTesting.h"
#include "foundation/Json.h"
#include "github/AuthStore.h"
#include "github/Viewer.h"
#include "github/SignInView.h"
#include "github/TokenKeychain.h"
#include "org/OrgStore.h"
#include "platform/Keychain.h"
#include "platform/Preferences.h"
#include "storage/HiddenStore.h"
#include "storage/StorageSettings.h"
#include "storage/SyncFooter.h"
#include "ui/ScreenFit.h"
#include "storage/SyncRefresh.h"
#include "storage/SyncActivity.h"
#include "storage/UserDatabase.h"
#include "settings/SettingsWindow.h"
#include "sessions/SessionStore.h"
#include "harness/HarnessSettings.h"
#include "org/OrgConfigStore.h"
#include "FeatureSlices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMenu>
#include <QMenuBar>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <sys/stat.h>

namespace {

// The helpers report trouble with a null result or a recorded failure and do not end the test
// themselves, so a test has to assert on what it gets back before it goes on.
class ApplicationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping returns from SetUp, so without the private keyring neither the removal below
        // nor the test body runs.
        if (qEnvironmentVariable("DOVRIN_IN_KEYRING") != u"1")
            GTEST_SKIP() << "needs the private keyring: run through ctest";
        // Removes a token that an earlier test left. Only the current service is cleared, so a
        // test that writes under the older service has to remove that entry itself.
        async::runToCompletion(keychain::remove(tokenKeychainService, tokenKeychainAccount));
    }

    // Puts the token and then the viewer straight into the auth store, so no sign-in flow runs.
    // The simulator did not issue this token; tests that need fetched data use
    // signInOnSimulator().
    void signIn(Application &app, const QString &login = QStringLiteral("mara"))
    {
        app.context().auth().setToken(QStringLiteral("gho_signed_in"));
        app.context().auth().saveViewer(Viewer{login, std::nullopt, std::nullopt});
    }

    //! The shared simulated GitHub, started and set for the applications made from now on; null
    //! when it does not start.
    static GitHubSim *startedSimulator()
    {
        GitHubSim &sim = GitHubSim::shared();
        QString error;
        // ADD_FAILURE records the failure without leaving the function, which the fatal assertions
        // cannot do here because the function returns a value. The caller has to stop on the null.
        if (!sim.start(&error)) {
            ADD_FAILURE() << error.toStdString();
            return nullptr;
        }
        sim.useForApplication();
        return &sim;
    }

    //! Signs the started application in on the simulated GitHub and waits until its one window
    //! has settled on its organisation and that organisation's first fetch is over; its frame.
    MainFrame *signInOnSimulator(Application &app, GitHubSim &sim)
    {
        // Token and login both come from the simulator, so they belong to the account it serves.
        app.context().auth().setToken(sim.issueToken());
        app.context().auth().saveViewer(Viewer{sim.viewerLogin(), std::nullopt, std::nullopt});
        TabbedMainWindow *window = onlyWindow(app);
        // Unless there is exactly one window, onlyWindow() gives null, and that null is carried
        // into the early return below.
        MainFrame *frame = window ? window->currentTab()->frame() : nullptr;
        if (!frame)
            return nullptr;
        // Both conditions are needed: before the first fetch begins nothing is syncing either, so
        // idleness alone could end the wait too soon. frame->org() is read anew at each poll,
        // because the frame has no organisation until the list has arrived. After 20 seconds the
        // wait gives up and the caller gets null.
        const bool settled = QTest::qWaitFor(
            [&] { return app.context().orgs().orgs().size() > 1 && !app.context().activity().isSyncing(frame->org()); },
            20000);
        return settled ? frame : nullptr;
    }

    // Looks one level below the menu bar, not into submenus, and compares the whole text. A
    // shortcut written after a tab character is part of that text, so the refresh command is found
    // only as "Refresh\tCtrl+R". Each entry of the menu bar must have a menu. The result is null
    // when no text matches.
    static QAction *command(TabbedMainWindow &window, const QString &title)
    {
        for (QAction *menu : window.menuBar()->actions())
            for (QAction *action : menu->menu()->actions())
                if (action->text() == title)
                    return action;
        return nullptr;
    }

    // Null for no window as well as for two or more, so a result that is not null also proves that
    // there is exactly one.
    static TabbedMainWindow *onlyWindow(Application &app)
    {
        const auto windows = app.mainWindows().windows();
        return windows.size() == 1 ? windows.first() : nullptr;
    }
};

TEST_F(ApplicationTest, StartUpMakesTheStoresInOrderAfterTheMove)
{
    // A user of the older build: the token only under the older service, and the user cached.
    async::runToCompletion(keychain::write(QStringLiteral("dev.orvik.getdovrin.github"), tokenKeychainAccount,
                                           QByteArray("gho_from_the_older_build")));
    // A temporary Preferences writes the viewer and is gone by the end of this statement; the
    // application makes its own object later and reads the same settings.
    Preferences().setValue(QStringLiteral("viewer"), QByteArray(R"({"login":"mara"})"));

    Application app;
    async::runToCompletion(app.start());

    // The whole list is compared, so a store that is added, dropped or moved fails here. The order
    // carries meaning: "migrateFromOldBundle" has to come before "AuthStore", or the store would
    // look for its token before the move had put it under the current service.
    EXPECT_EQ(app.context().madeInOrder(),
              (QStringList{"StorageHooks", "migrateFromOldBundle", "Preferences", "BankHolidayStore", "AuthStore", "SyncActivity", "ManualRefresh",
                           "UserDatabase", "HiddenStore", "OrgConfigStore", "PeopleDatesStore", "OrgStore", "DetailStore", "MetricsStore", "IssueStore", "IssueTextIndex", "HarnessStore", "TeamDataStore", "SessionStore", "ProjectStore", "WorkloadCache", "AvatarCache", "Updater",
                           "StorageSettings"}));
        EXPECT_EQ(app.context().auth().token(), QStringLiteral("gho_from_the_older_build"))
        << "the store read the token the move carried over";
    EXPECT_TRUE(app.context().auth().isSignedIn());

    TabbedMainWindow *window = onlyWindow(app);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(window->tabCount(), 1);
    MainTab *tab = window->tab(0);
    ASSERT_NE(tab->frame(), nullptr);
    // No organisation list yet: the window asks for one instead of showing the signed-in account.
    EXPECT_EQ(tab->frame()->org(), QString());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Dovrin"));
    QWidget *placeholder = tab->frame()->findChild<QWidget *>(QStringLiteral("placeholder"));
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->property("selectionTitle").toString(), QStringLiteral("Pick an organisation"));
    EXPECT_EQ(tab->frame()->footer(), nullptr) << "no sync footer without an organisation";

    async::runToCompletion(keychain::remove(QStringLiteral("dev.orvik.getdovrin.github"), tokenKeychainAccount));
}

TEST_F(ApplicationTest, StartUpReadsTheStoredSettingsOnceWithEverySliceAndMovesOlderCheckoutKeys)
{
    // A user of an older build: a harness in the settings and its checkout under the key that named
    // only the organisation.
    const QString acme = QStringLiteral("acme");
    {
        // This block plays the earlier run. Its preferences, database and configuration store are
        // destroyed at the closing brace, before the application opens its own on the same data.
        Preferences preferences;
        UserDatabase database(preferences);
        OrgConfigStore configs(database, preferences);
        // The slices are added before the harness, so that the organisation's record has a
        // HarnessSettings part to store it in and read it back from.
        configs.addSlices(registerFeatureSlices);
        harnesssettings::addHarness(configs, acme, QStringLiteral("acme/harness"));
        ASSERT_TRUE(configs.config(acme).get<HarnessSettings>().harnessForRepo(QStringLiteral("acme/harness")));
        // The older key ends with the organisation and the newer one adds the repository:
        // "sessionsHarnessPath.acme" has to become "sessionsHarnessPath.acme.acme/harness". The
        // value moves as it is, with its "~" not expanded.
        preferences.setValue(QStringLiteral("sessionsHarnessPath.acme"), QStringLiteral("~/old-checkout"));
        preferences.setValue(QStringLiteral("sessionsRemoteHarnessPath.acme"), QStringLiteral("/srv/old-checkout"));
        // A second harness is no primary one: nothing is moved for it.
        harnesssettings::addHarness(configs, acme, QStringLiteral("acme/plans"));
        // An organisation without a harness keeps its older keys.
        preferences.setValue(QStringLiteral("sessionsHarnessPath.beta"), QStringLiteral("~/beta-checkout"));
        preferences.setValue(QStringLiteral("sessionsRemoteHarnessPath.beta"), QStringLiteral("/srv/beta"));
    }

    Application app;
    async::runToCompletion(app.start());
    const OrgConfigStore &configs = app.context().configs();
    EXPECT_EQ(configs.recordReads(), 1) << "the features' slices are registered before the one read";
    EXPECT_EQ(configs.slices().knownKeys(), registeredSlices().knownKeys())
        << "the list the demo's set-up and the tests register is what the features register";
    EXPECT_TRUE(configs.config(acme).get<HarnessSettings>().harnessForRepo(QStringLiteral("acme/harness")));
    // Asking for a configuration is answered from what start-up already read, so the count is
    // still 1 after the line above.
    EXPECT_EQ(configs.recordReads(), 1);
    Preferences &preferences = app.context().preferences();
    EXPECT_EQ(preferences.stringValue(QStringLiteral("sessionsHarnessPath.acme.acme/harness")),
              QStringLiteral("~/old-checkout"));
    // The key is moved and not copied, so nothing may be left under the older name.
    EXPECT_FALSE(preferences.contains(QStringLiteral("sessionsHarnessPath.acme")));
    EXPECT_EQ(preferences.stringValue(QStringLiteral("sessionsRemoteHarnessPath.acme.acme/harness")),
              QStringLiteral("/srv/old-checkout"));
    EXPECT_FALSE(preferences.contains(QStringLiteral("sessionsRemoteHarnessPath.acme")));
    EXPECT_FALSE(preferences.contains(QStringLiteral("sessionsHarnessPath.acme.acme/plans")));
    EXPECT_FALSE(preferences.contains(QStringLiteral("sessionsRemoteHarnessPath.acme.acme/plans")));
    EXPECT_EQ(preferences.stringValue(QStringLiteral("sessionsHarnessPath.beta")), QStringLiteral("~/beta-checkout"));
    EXPECT_EQ(preferences.stringValue(QStringLiteral("sessionsRemoteHarnessPath.beta")), QStringLiteral("/srv/beta"));
}

TEST_F(ApplicationTest, EveryRegisteredPageIsOneOfTheDescribedPagesAndEveryStoreIsProvided)
{
    Application app;
    async::runToCompletion(app.start());
    const Shell &shell = app.context().shell();
    // With no pages at all the loop below would pass without checking anything, so an empty
    // registry is ruled out first.
    ASSERT_FALSE(shell.pages().entries().isEmpty());
    for (const TopLevelPage &page : shell.pages().entries()) {
        SCOPED_TRACE(page.page.name().toStdString());
        EXPECT_NE(pages::find(page.page), nullptr) << "a feature's page id is a stored value the table knows";
        for (const SidebarItemKind &kind : page.items)
            EXPECT_TRUE(kind.isValid());
    }
    // The features find the stores the context made, as the same objects.
    EXPECT_EQ(&shell.get<OrgStore>(), &app.context().orgs());
    EXPECT_EQ(&shell.get<Preferences>(), &app.context().preferences());
    EXPECT_EQ(&shell.get<ProjectStore>(), &app.context().projects());
    EXPECT_EQ(&shell.get<IssueViews>(), &app.context().issueViews());
    EXPECT_NE(app.context().issueViews().make, nullptr) << "the issues feature set its views through the shell";

    // Features that register in one line from their own folders: the settings window's sections,
    // the organisation settings page with the working-time sections, a person's dates, the refreshes.
    QStringList sections;
    for (const SettingsSection &section : shell.settingsSections().entries())
        sections.append(section.title);
    // Only the first three titles and their order are fixed; sections that follow them can change
    // without touching this check.
    EXPECT_EQ(sections.mid(0, 3), (QStringList{"General", "Storage", "Server"}));
    EXPECT_NE(shell.pages().find(orgsettings::page), nullptr);
    QStringList workingTime;
    // One registry serves all the panes, so the entries are filtered by pane before their ids are
    // looked at.
    for (const OrgSettingsSection &section : shell.get<OrgSettingsSectionRegistry>().entries())
        if (section.pane == OrgSettingsPane::WorkingTime)
            workingTime.append(section.id);
    EXPECT_TRUE(workingTime.contains(u"workWeek") && workingTime.contains(u"peopleDates")) << workingTime.join(u',').toStdString();
    // find() gives a pointer that can be tested for null, which suits something a feature may not
    // have provided; get() gives a reference.
    const auto *person = shell.find<PersonViews>();
    ASSERT_NE(person, nullptr) << "the dates feature gave a person's page its dates";
    EXPECT_TRUE(person->makeDates && person->addMenuItems);
    const QStringList refreshed = shell.get<ManualRefresh>().names();
    // Only the presence of these names is checked, so a further refresh can be registered without
    // a change here.
    for (const char *store : {"OrgStore", "MetricsStore", "ProjectStore", "IssueStore", "HarnessStore"})
        EXPECT_TRUE(refreshed.contains(QLatin1String(store))) << store;
}

TEST_F(ApplicationTest, NothingTheWindowsOfferIsLeftStandingIn)
{
    // While a feature is missing, its page, people view, settings or organisation settings say
    // they are not available yet, and an item window shows only its title. With every feature
    // registered none of them is left.
    Application app;
    async::runToCompletion(app.start());
    Shell &shell = app.context().shell();
    // findChildren() returns the descendants of a widget but not the widget itself, so a page that
    // is nothing but a label is added by hand. Either sign is enough: the object name, or the
    // words anywhere in the text, matched with their case.
    const auto standsIn = [](const QWidget &widget) {
        QList<const QLabel *> labels;
        if (const auto *self = qobject_cast<const QLabel *>(&widget))
            labels.append(self);
        for (const QLabel *label : widget.findChildren<QLabel *>())
            labels.append(label);
        return std::any_of(labels.begin(), labels.end(), [](const QLabel *label) {
            return label->objectName() == u"notAvailableYet" || label->text().contains(u"not available yet");
        });
    };

    // The test before this one checks that registered pages are described; this checks the other
    // direction, that described pages are registered. Together they hold the two lists to the same
    // pages.
    for (const PageId &tab : pages::all())
        EXPECT_NE(shell.pages().find(tab), nullptr) << tab.name().toStdString();

    const TopLevelPage *people = shell.pages().find(peopleitems::peoplePage);
    ASSERT_NE(people, nullptr);
    for (const PeopleView view : {PeopleView::Activity, PeopleView::Standup, PeopleView::TimeOff}) {
        const SidebarItem item = peopleitems::view(view);
        SCOPED_TRACE(item.value.toStdString());
        ASSERT_TRUE(people->shows(item));
        PageEnvironment environment{QStringLiteral("acme"), {}, {}, item};
        // Made without a parent, the page belongs to the unique_ptr and is destroyed before the
        // next view's page is built.
        std::unique_ptr<QWidget> page(people->make(environment, nullptr));
        ASSERT_NE(page, nullptr);
        EXPECT_FALSE(standsIn(*page));
    }

    // Set only by the section titled General, so the check after the loop fails when the editor is
    // missing and also when there is no such section.
    bool promptsOnGeneral = false;
    for (const SettingsSection &section : shell.settingsSections().entries()) {
        SCOPED_TRACE(section.title.toStdString());
        EXPECT_NE(section.title.toStdString(), "Prompts") << "the saved prompts have one editor, on the General page";
        std::unique_ptr<QWidget> page(section.make());
        EXPECT_FALSE(standsIn(*page));
        if (section.title == u"General")
            promptsOnGeneral = page->findChild<QWidget *>(QStringLiteral("sessionPromptSettings")) != nullptr;
    }
    EXPECT_TRUE(promptsOnGeneral) << "the code editor and saved prompts close the General page";

    for (const OrgSettingsSection &section : shell.get<OrgSettingsSectionRegistry>().entries()) {
        SCOPED_TRACE(section.id.toStdString());
        std::unique_ptr<QWidget> widget(section.make(QStringLiteral("acme")));
        ASSERT_NE(widget, nullptr);
        EXPECT_FALSE(standsIn(*widget));
    }

    // The kinds of page the snapshot does not show are shown by their features.
    for (const DetailSelection &selection :
         {DetailSelection(ActionsRepositorySelection{QStringLiteral("acme/web")}),
          DetailSelection(WorkflowSelection{QStringLiteral("acme/web#1")}), DetailSelection(WorkflowRunSelection{7}),
          DetailSelection(WorkflowJobSelection{QStringLiteral("acme/web#1"), QStringLiteral("build")}),
          DetailSelection(HarnessDocumentSelection{QStringLiteral("plans/launch.md")}),
          DetailSelection(MetricDrillSelection{MetricDrill::repo(QStringLiteral("acme/web"))}),
          DetailSelection(PullRequestReferenceSelection{})})
        EXPECT_TRUE(shell.detailPages().has(selection)) << selection.describe().toStdString();

    // The organisation settings' Repositories and People panes count the delivery history.
    const auto *merged = shell.find<SettingsHistorySource>();
    ASSERT_NE(merged, nullptr);
    // The history is given a date 30 days back. The pull request is merged 2 days ago and created
    // a day before that, 3 days ago, so one merge lies inside the span and the source has to
    // return one entry.
    MetricsHistory history = MetricsHistory::empty(QStringLiteral("acme"), QDateTime::currentDateTimeUtc().addDays(-30));
    MetricPullRequest pr;
    pr.id = QStringLiteral("PR_1");
    pr.repo = QStringLiteral("acme/web");
    pr.mergedAt = QDateTime::currentDateTimeUtc().addDays(-2);
    pr.createdAt = pr.mergedAt.addDays(-1);
    history.pullRequests.insert(pr.id, pr);
    QDir().mkpath(MetricsStore::cacheFolder());
    // The cache is written to the path the store itself names for this organisation, and load()
    // brings it in. The source is therefore read through the store, as the settings panes would
    // read it.
    files::writeAtomically(MetricsStore::cachePath(QStringLiteral("acme")), json::encode(history));
    async::runToCompletion(app.context().metrics().load(QStringLiteral("acme")));
    const std::optional<MergedHistory> read = merged->read(QStringLiteral("acme"));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->size(), 1);
    app.context().metrics().removeAll();

    EXPECT_NE(sessionsviews::environment(shell).reviewPage, nullptr) << "a review session's tab is its review page";
    EXPECT_NE(app.context().issueViews().make, nullptr) << "an issue window shows the issue";
    const auto *pulls = shell.find<PullRequestViews>();
    ASSERT_NE(pulls, nullptr);
    EXPECT_NE(pulls->make, nullptr) << "a pull request window shows the pull request";
    const PullRequestReference reference{QStringLiteral("acme"), QStringLiteral("PR_1"), 1, QStringLiteral("Fix"), QStringLiteral("acme/web"),
                                         QUrl(QStringLiteral("https://github.com/acme/web/pull/1"))};
    // The two views differ only in the second argument: false for a window of its own, true for a
    // view embedded in a page stack. Neither has a parent, so the pointers own them.
    const std::unique_ptr<QWidget> own(pulls->make(reference, false, nullptr));
    const std::unique_ptr<QWidget> embedded(pulls->make(reference, true, nullptr));
    EXPECT_NE(own->findChild<QWidget *>(QStringLiteral("reviewWithClaude")), nullptr) << "a window of its own offers the review";
    EXPECT_EQ(embedded->findChild<QWidget *>(QStringLiteral("reviewWithClaude")), nullptr) << "not inside a page stack";
}

TEST_F(ApplicationTest, AHeldTokenReadBeginsWhenTakenAndCountsAsUnderWayUntilThen)
{
    // The launch holds the read until its first window has drawn: meanwhile nothing is read, and
    // whatever waits for the token waits for that read rather than deciding nobody is signed in.
    async::runToCompletion(keychain::write(tokenKeychainService, tokenKeychainAccount, QByteArray("gho_held")));
    // A bare context is enough, and with no Application running its start-up nothing but this test
    // can take the held read.
    AppContext context;
    // The hold has to be set before makeStores(), because the auth store is made there and must
    // find the hold already in force.
    context.holdTokenRead();
    async::runToCompletion(context.makeStores());
    AuthStore &auth = context.auth();
    EXPECT_TRUE(auth.isReadingToken());
    // The waiter is taken before the read has begun and kept, so that the same task can be seen
    // pending here and finished after the read.
    QCoro::Task<> waiting = auth.tokenRead();
    // The keychain answers through the event loop. Running the loop for 100 ms gives a read that
    // had begun too early the time to finish; without it the checks below would pass either way.
    QTest::qWait(100);
    EXPECT_FALSE(waiting.isReady()) << "nobody began the read";
    EXPECT_EQ(auth.token(), std::nullopt);

    async::runToCompletion(context.takeTokenRead());
    EXPECT_EQ(auth.token(), QStringLiteral("gho_held"));
    EXPECT_FALSE(auth.isReadingToken());
    // A task has a single owner, so it is moved in. The five seconds put a limit on a waiter that
    // is not resumed when the read ends.
    async::runToCompletion(std::move(waiting), std::chrono::seconds(5)); // the waiter ends with the read
    QCoro::Task<> again = context.takeTokenRead();
    EXPECT_TRUE(again.isReady()) << "a read is begun once";
    async::runToCompletion(keychain::remove(tokenKeychainService, tokenKeychainAccount));
}

// From a used data folder the stores, the features and the first window with its page were one
// turn of the event loop, several frames long: the window is made in a later turn than the stores.
TEST_F(ApplicationTest, StartUpMakesTheFirstWindowInATurnAfterTheStores)
{
    Application app;
    // Keeping the task instead of running it to completion leaves the event loop to the test,
    // which can then look at the application between turns.
    QCoro::Task<> starting = app.start();
    // topLevelWidgets() includes hidden widgets, so a window counts from the moment it is made and
    // not from when it is shown. The comparison adds 1 for a main window and 0 for any other
    // widget.
    const auto windows = [] {
        qsizetype count = 0;
        for (QWidget *widget : QApplication::topLevelWidgets())
            count += qobject_cast<TabbedMainWindow *>(widget) != nullptr;
        return count;
    };
    // "StorageSettings" is the last name in the order start-up follows, so once it stands at the
    // end of the list all the stores have been made.
    const auto storesMade = [&app] {
        const QStringList made = app.context().madeInOrder();
        return !made.isEmpty() && made.last() == QStringLiteral("StorageSettings");
    };
    bool seenStoresWithoutWindow = false;
    QElapsedTimer waited;
    waited.start();
    // One turn of the loop at a time, looking between turns.
    while (!starting.isReady() && waited.elapsed() < 20000) {
        // The look comes before processEvents(), so the state that one turn leaves is examined
        // before the next can change it. If stores and window were made in the same turn, no pass
        // would find the first without the second and the flag would stay false.
        if (storesMade() && windows() == 0)
            seenStoresWithoutWindow = true;
        QCoreApplication::processEvents();
    }
    // The loop also ends after 20 seconds, so this tells a finished start-up from one that ran out
    // of time.
    ASSERT_TRUE(starting.isReady());
    EXPECT_TRUE(seenStoresWithoutWindow) << "between the stores and the window the loop turned";
    EXPECT_EQ(windows(), 1);
}

// The first window and its page are made in one turn and shown, exposed and painted in the next:
// the two were one turn of over 50 ms from a used data folder.
TEST_F(ApplicationTest, StartUpShowsTheFirstWindowInATurnAfterTheOneThatMakesIt)
{
    Application app;
    QCoro::Task<> starting = app.start();
    // Finds the window whether it is shown or not, and gives null until it is made.
    const auto window = []() -> TabbedMainWindow * {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *made = qobject_cast<TabbedMainWindow *>(widget))
                return made;
        return nullptr;
    };
    bool seenMadeHidden = false;
    QElapsedTimer waited;
    waited.start();
    // One turn of the loop at a time, looking between turns.
    while (!starting.isReady() && waited.elapsed() < 20000) {
        // All three conditions have to hold in the same gap between turns: the window is there, it
        // is still hidden, and it already has its one tab. The tab count keeps an empty window
        // from passing for a finished one.
        if (const TabbedMainWindow *made = window(); made && !made->isVisible() && made->tabCount() == 1)
            seenMadeHidden = true;
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(starting.isReady());
    EXPECT_TRUE(seenMadeHidden) << "between the window made with its tab and its showing the loop turned";
    ASSERT_NE(window(), nullptr);
    EXPECT_TRUE(window()->isVisible());
}

TEST_F(ApplicationTest, AnApplicationThatGoesDuringStartUpIsNotTouchedWhenTheKeychainAnswers)
{
    // Quitting while the token is still being read: the start-up resumes after the read, and must
    // find that its application is gone rather than build stores and windows into freed memory.
    async::runToCompletion(keychain::write(tokenKeychainService, tokenKeychainAccount, QByteArray("gho_gone")));
    // Held by pointer so that the test can destroy the application at a moment it chooses, while
    // the start-up's task lives on outside it.
    auto app = std::make_unique<Application>();
    QCoro::Task<> starting = app->start();
    ASSERT_FALSE(starting.isReady()) << "the keychain answers over D-Bus, later";
    // The application goes while its start-up is suspended on the keychain. The assertion above
    // makes sure of that: with a finished task this line would test nothing.
    app.reset();
    // Running the task to its end is the check itself. The resumed start-up has to return
    // normally, and there is no value to compare; a touch on the destroyed application would show
    // only as a crash or in a memory checker.
    async::runToCompletion(std::move(starting));
    async::runToCompletion(keychain::remove(tokenKeychainService, tokenKeychainAccount));
}

TEST_F(ApplicationTest, StartUpTakesDovrinsFoldersAndFilesAwayFromOtherUsers)
{
    // lstat() describes a link itself and not what it points to. The mask 07777 drops the file
    // type and keeps the permission bits with the setuid, setgid and sticky bits, so a private
    // file compares equal to 0600 exactly. A path that cannot be examined gives mode_t(-1), which
    // equals neither of the expected modes.
    const auto modeOf = [](const QString &path) {
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : mode_t(-1);
    };
    // An ASSERT inside a lambda leaves only the lambda: a failed chmod is recorded, but the test
    // goes on.
    const auto setMode = [](const QString &path, mode_t mode) {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
    };
    // What an earlier version left: everything readable by others.
    const QString snapshot = files::bundleFolder() + QStringLiteral("/Snapshots/acme.json");
    files::writeAtomically(snapshot, "{}");
    Preferences earlier;
    earlier.setValue(QStringLiteral("lookbackDays"), 14);
    // The settings have to be on disk before their mode can be loosened below.
    ASSERT_TRUE(earlier.sync());
    const QString preferences = earlier.fileName();
    const QStringList folders{files::dataFolder(), files::bundleFolder(), QFileInfo(snapshot).absolutePath(),
                              QFileInfo(preferences).absolutePath()};
    // chmod() is not subject to the umask, so the folders start at 0755 and the files at 0644
    // whatever the umask of the machine that runs the test.
    for (const QString &folder : folders)
        setMode(folder, 0755);
    setMode(snapshot, 0644);
    setMode(preferences, 0644);

    Application app;
    async::runToCompletion(app.start());
    app.context().preferences().setValue(QStringLiteral("lookbackDays"), 21); // written again, still private
    // The value went from 14 to 21, so there is a change to write, and the sync puts it on disk
    // before the modes are read. A save that replaced the file with one readable by others would
    // be caught.
    ASSERT_TRUE(app.context().preferences().sync());

    for (const QString &folder : folders)
        EXPECT_EQ(modeOf(folder), mode_t(0700)) << folder.toStdString();
    EXPECT_EQ(modeOf(snapshot), mode_t(0600));
    EXPECT_EQ(modeOf(preferences), mode_t(0600));
    // The user data store was made during start-up, private from the first byte.
    EXPECT_EQ(modeOf(UserDatabase::defaultStorePath()), mode_t(0600));
    EXPECT_EQ(modeOf(QFileInfo(UserDatabase::defaultStorePath()).absolutePath()), mode_t(0700));
}

// What a write killed halfway leaves: a file of its own name with half its contents.
void putUnfinished(const QString &path)
{
    // The folder may not exist yet, as for the session "s1", which no store has made.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    // The destructor of QFile flushes and closes the file on return, so the half-written text is
    // on disk before the application starts.
    file.write("{\"half");
}

// A kill in the middle of a cache write leaves its unfinished file beside the cache: the next
// start removes it, and nothing else (the sessions' folders are other programs' too).

TEST_F(ApplicationTest, StartUpRemovesTheUnfinishedFilesOfCacheWritesAndNothingElse)
{
    const auto put = putUnfinished;
    const QString cache = files::bundleFolder() + QStringLiteral("/Snapshots/acme.json");
    files::writeAtomically(cache, "{}");
    // An unfinished write is named after its cache with a dot and six characters added. The file
    // in the session's folder gets the same ending, so that the name alone cannot decide what is
    // removed.
    const QString unfinished = cache + QStringLiteral(".Xy12Ab");
    const QString inSession = SessionStore::sessionsDirectory() + QStringLiteral("/s1/notes.json.Xy12Ab");
    put(unfinished);
    put(inSession);

    Application app;
    async::runToCompletion(app.start());
    EXPECT_FALSE(QFileInfo::exists(unfinished));
    EXPECT_TRUE(QFileInfo::exists(cache));
    EXPECT_TRUE(QFileInfo::exists(inSession));
}

// What a store could not write reaches the footer's "Not saved" through the sync activity, named,
// and goes once it is written.
TEST_F(ApplicationTest, WhatTheStoresCouldNotSaveIsNamedForTheFooter)
{
    Application app;
    async::runToCompletion(app.start());
    Preferences &preferences = app.context().preferences();
    SyncActivity &activity = app.context().activity();
    // Saved once first, so that there is a file to remove and the failure further down comes from
    // the new value alone.
    ASSERT_TRUE(preferences.sync());
    const QString file = preferences.fileName();
    ASSERT_TRUE(QFile::remove(file));
    // The save has to fail for any user. Taking away write permission would not stop a test run as
    // root, but a folder under the file's own name does.
    ASSERT_TRUE(QDir().mkpath(file)) << "a folder where the file goes";
    preferences.setValue(QStringLiteral("lookbackDays"), 21);
    EXPECT_FALSE(preferences.sync());
    ASSERT_TRUE(activity.unsaved().contains(QStringLiteral("Preferences")));
    // The footer has to get the store's own error text, and not merely an entry under its name.
    EXPECT_EQ(activity.unsaved().value(QStringLiteral("Preferences")), *preferences.saveError());

    ASSERT_TRUE(QDir(file).removeRecursively());
    // No value is set again: once the folder is out of the way, sync() alone has to succeed and
    // take the name off the list.
    EXPECT_TRUE(preferences.sync());
    EXPECT_FALSE(activity.unsaved().contains(QStringLiteral("Preferences")));
}

// The session list's own unfinished file goes like any cache's; what a session's programs write in
// its folder stays.
TEST_F(ApplicationTest, StartUpRemovesAnUnfinishedSessionListButNotWhatASessionWrote)
{
    const auto put = putUnfinished;
    // One file is named after the session list, the other after a file in a session's folder. Both
    // have the same ending, so only where they lie can tell them apart.
    const QString unfinished = SessionStore::sessionsFile() + QStringLiteral(".Qw34Er");
    const QString inSession = SessionStore::sessionsDirectory() + QStringLiteral("/s1/notes.json.Qw34Er");
    put(unfinished);
    put(inSession);

    Application app;
    async::runToCompletion(app.start());
    EXPECT_FALSE(QFileInfo::exists(unfinished));
    EXPECT_TRUE(QFileInfo::exists(inSession));
}

// A session list the disk refuses is named in the footer's "Not saved" with the other stores, and
// leaves it once it is written.
TEST_F(ApplicationTest, ASessionListTheDiskRefusedIsNamedForTheFooter)
{
    Application app;
    async::runToCompletion(app.start());
    SessionStore &sessions = app.context().sessions();
    SyncActivity &activity = app.context().activity();
    CodeSession session;
    session.id = QUuid::createUuid();
    session.issue.org = QStringLiteral("acme");
    session.repo = QStringLiteral("acme/api");
    session.branch = QStringLiteral("1-fix");
    session.createdAt = QDateTime::currentDateTimeUtc();
    {
        // The fault lasts until the end of this block and makes the sync step of a write report
        // ENOSPC, as a full disk does. saved() is awaited inside the block, because a write still
        // under way at its end could succeed.
        const files::testing::ScopedWriteFault full({files::testing::WriteStep::Sync, ENOSPC});
        sessions.addSession(session);
        async::runToCompletion(sessions.saved());
    }
    ASSERT_TRUE(activity.unsaved().contains(QStringLiteral("Session list")));
    EXPECT_EQ(activity.unsaved().value(QStringLiteral("Session list")), *sessions.saveError());

    // The fault is gone, so this attempt can reach the disk. The session is not added again:
    // retrySave() has to write the list without a new change.
    sessions.retrySave();
    async::runToCompletion(sessions.saved());
    EXPECT_FALSE(activity.unsaved().contains(QStringLiteral("Session list")));
}

// The disk refusing the session list and the details cache at once: the footer names both.
TEST_F(ApplicationTest, ADetailsCacheTheDiskRefusedIsNamedBesideTheSessionList)
{
    // The simulator comes before the Application, since useForApplication() holds only for
    // applications made from then on.
    GitHubSim *sim = startedSimulator();
    ASSERT_NE(sim, nullptr);
    Application app;
    async::runToCompletion(app.start());
    MainFrame *frame = signInOnSimulator(app, *sim);
    ASSERT_NE(frame, nullptr);
    const OrgSnapshot *snapshot = app.context().orgs().snapshot(frame->org());
    // The id of an open pull request is needed below, so the fetched snapshot has to contain at
    // least one.
    ASSERT_TRUE(snapshot && !snapshot->openPullRequests.isEmpty());
    const QString pull = snapshot->openPullRequests.first().id;
    DetailStore &details = app.context().details();
    SessionStore &sessions = app.context().sessions();
    SyncActivity &activity = app.context().activity();
    CodeSession session;
    session.id = QUuid::createUuid();
    session.issue.org = frame->org();
    session.repo = snapshot->openPullRequests.first().repo;
    session.branch = QStringLiteral("1-fix");
    session.createdAt = QDateTime::currentDateTimeUtc();
    {
        // Both stores have to meet the same fault, so both writes are awaited before the block
        // ends. Loading and writing are separate waits: load() brings the detail in, and
        // cacheWritten() covers its way to the disk.
        const files::testing::ScopedWriteFault full({files::testing::WriteStep::Sync, ENOSPC});
        async::runToCompletion(details.load(pull, std::nullopt, true));
        // The fetch has to succeed although the disk refuses. Without a detail in memory there
        // would be nothing for the cache write to fail on.
        ASSERT_NE(details.detail(pull), nullptr) << details.error(pull).value_or(QString()).toStdString();
        async::runToCompletion(details.cacheWritten());
        sessions.addSession(session);
        async::runToCompletion(sessions.saved());
    }
    ASSERT_TRUE(details.cacheError().has_value());
    EXPECT_TRUE(activity.unsaved().contains(QStringLiteral("Session list")));
    ASSERT_TRUE(activity.unsaved().contains(QStringLiteral("Details cache")));
    EXPECT_EQ(activity.unsaved().value(QStringLiteral("Details cache")), *details.cacheError());

    // Written on the next change, it leaves the list.
    async::runToCompletion(details.load(pull, std::nullopt, true));
    async::runToCompletion(details.cacheWritten());
    EXPECT_EQ(details.cacheError(), std::nullopt);
    EXPECT_FALSE(activity.unsaved().contains(QStringLiteral("Details cache")));
}

TEST_F(ApplicationTest, TheUserDataHooksReachTheStores)
{
    Application app;
    async::runToCompletion(app.start());
    StorageHooks &hooks = app.context().hooks();
    // Changes go in through the stores and are counted through the hooks, so the counts are right
    // only when both work on the same data: two hidden keys and one star.
    app.context().hidden().toggle(QStringLiteral("I_1"));
    app.context().hidden().toggle(QStringLiteral("person:lin"));
    Organisation acme;
    acme.login = QStringLiteral("acme");
    app.context().orgs().toggleStar(acme);
    EXPECT_EQ(hooks.hiddenCount(), 2);
    EXPECT_EQ(hooks.starCount(), 1);
    EXPECT_GT(hooks.storeSize(), 0);

    hooks.deleteAllHidden();
    // Each deletion is checked in the store's memory and again in the database. Cleared only in
    // memory, the keys would be back at the next start; cleared only in the database, they would
    // stay hidden until then.
    EXPECT_TRUE(app.context().hidden().keys().isEmpty());
    EXPECT_TRUE(app.context().database().loadHiddenKeys().isEmpty());
    hooks.deleteAllStars();
    EXPECT_EQ(hooks.starCount(), 0);
    EXPECT_TRUE(app.context().orgs().starred().isEmpty()) << "the organisation store forgot its stars too";
    EXPECT_TRUE(app.context().database().loadStarredOrgs().isEmpty());
}

TEST_F(ApplicationTest, AnExpiredSessionEmptiesTheCachesAsASignOutDoes)
{
    GitHubSim::shared().useForApplication();
    Application app;
    async::runToCompletion(app.start());
    int resets = 0;
    app.context().addSignOutReset(QStringLiteral("count"), [&] { ++resets; });
    const struct
    {
        const char *who;
        QString login;
    } cases[] = {{"the same account", QStringLiteral("mara")}, {"another account", QStringLiteral("lena")}};
    // The session that expires belongs to mara in both cases; only who signs in afterwards
    // differs, mara again or lena. A reset that depended on the account changing would treat the
    // two differently.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.who);
        // Application and callback are shared by both cases, and the first leaves the count at 1,
        // so it starts again from zero.
        resets = 0;
        // The simulator did not issue this token, so the confirmation below is expected to find it
        // refused.
        app.context().auth().setToken(QStringLiteral("gho_never_issued"));
        app.context().auth().saveViewer(Viewer{QStringLiteral("mara"), std::nullopt, std::nullopt});
        ASSERT_TRUE(async::runToCompletion(app.context().auth().confirmRefusedToken()));
        EXPECT_EQ(resets, 1) << "GitHub ending the session empties what its token fetched";
        ASSERT_NE(onlyWindow(app)->tab(0)->rootView()->signInView(), nullptr);
        EXPECT_EQ(onlyWindow(app)->tab(0)->rootView()->signInView()->errorMessage(),
                  QStringLiteral("Your GitHub session has expired. Sign in again."));
        signIn(app, c.login);
        EXPECT_EQ(resets, 1) << "signing back in clears nothing more";
    }
}

TEST_F(ApplicationTest, SignOutResetRunsInOrderOnlyOnceSignedOut)
{
    Application app;
    async::runToCompletion(app.start());
    QStringList ran;
    // Each callback adds its own name, so the list shows the order and the number of runs
    // together: a second reset would leave four names.
    app.context().addSignOutReset(QStringLiteral("details"), [&] { ran.append(QStringLiteral("details")); });
    app.context().addSignOutReset(QStringLiteral("work log"), [&] { ran.append(QStringLiteral("work log")); });

    signIn(app);
    EXPECT_TRUE(ran.isEmpty()) << "signing in resets nothing";
    // Setting no token is the sign-out. The loop does not turn before the next check, so the
    // resets must have run by the time setToken() returns.
    app.context().auth().setToken(std::nullopt);
    EXPECT_EQ(ran, (QStringList{"details", "work log"})) << "the window's change watch ran the reset";
    ASSERT_NE(onlyWindow(app), nullptr);
    EXPECT_NE(onlyWindow(app)->tab(0)->rootView()->signInView(), nullptr);
}

TEST_F(ApplicationTest, NewTabRenameAndMoveToANewWindow)
{
    // A list remembered from before, so that the tabs show an organisation's overview.
    Organisation acme;
    acme.id = QStringLiteral("O_acme");
    acme.login = QStringLiteral("acme");
    // Stored under the key that the organisation store itself declares, and before the application
    // is made, so that start-up finds a list without any fetch.
    Preferences().setValue(OrgStore::orgsKey, json::encode(QList<Organisation>{acme}));
    Application app;
    async::runToCompletion(app.start());
    signIn(app);
    TabbedMainWindow *window = onlyWindow(app);
    ASSERT_NE(window, nullptr);

    QAction *newTab = command(*window, QStringLiteral("New Tab"));
    ASSERT_NE(newTab, nullptr);
    EXPECT_EQ(newTab->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
    newTab->trigger();
    ASSERT_EQ(app.mainWindows().windows().size(), 1) << "the new main window joined as a tab";
    ASSERT_EQ(window->tabCount(), 2);
    EXPECT_EQ(window->tabs()->currentIndex(), 1);
    EXPECT_TRUE(window->tabs()->tabBar()->isVisible());

    QAction *rename = command(*window, QStringLiteral("Rename Tab"));
    ASSERT_NE(rename, nullptr);
    EXPECT_EQ(rename->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    // The dialog does not block: trigger() returns while it is still open, which lets the test
    // find it as a child of the window and fill it in.
    rename->trigger();
    // The QPointer turns null if the dialog is deleted on its own after it is accepted. The
    // explicit delete further down then does nothing, and otherwise it removes the dialog.
    QPointer<RenameTabDialog> dialog = window->findChild<RenameTabDialog *>(QStringLiteral("renameTabDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->nameField()->text(), QStringLiteral("Overview")) << "the automatic title, filled in";
    // The spaces are there to be trimmed: "  Releases " has to become "Releases" in the tab, in
    // the window's title and in the stored state.
    dialog->nameField()->setText(QStringLiteral("  Releases "));
    dialog->accept();
    EXPECT_EQ(window->tabs()->tabText(1), QStringLiteral("Releases"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Releases \u2014 acme"))
        << "the title bar follows the tab's title with the organisation, by its login without a name";
    EXPECT_EQ(window->tabs()->tabText(0), QStringLiteral("Overview"));
    EXPECT_EQ(window->tab(1)->state().get<QString>(MainTab::customTitleKey), QStringLiteral("Releases"));
    window->tab(1)->setCustomTitle(QStringLiteral("   "));
    EXPECT_EQ(window->tabs()->tabText(1), QStringLiteral("Overview")) << "a blank title goes back to the automatic one";
    window->tab(1)->setCustomTitle(QStringLiteral("Release\nnotes"));
    EXPECT_EQ(window->tabs()->tabText(1), QStringLiteral("Release notes")) << "a tab's name keeps to one line";

    // "Use Automatic Title" clears the tab's own name: it follows what it shows again.
    delete dialog.data();
    // The first dialog is gone by now. Had it stayed, the search by object name could find the old
    // one instead of the new one.
    window->renameTab(1);
    dialog = window->findChild<RenameTabDialog *>(QStringLiteral("renameTabDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->nameField()->text(), QStringLiteral("Release notes"));
    dialog->automaticButton()->click();
    EXPECT_EQ(window->tabs()->tabText(1), QStringLiteral("Overview"));
    // The key has to be removed, not set to an empty title.
    EXPECT_FALSE(window->tab(1)->state().contains(MainTab::customTitleKey));
    delete dialog.data();

    QMenu *menu = window->tabContextMenu(1);
    QStringList items;
    for (QAction *action : menu->actions())
        items.append(action->text());
    // The empty text is the separator in front of "Close Tab".
    EXPECT_EQ(items, (QStringList{"Move Tab to New Window", "Rename Tab", "", "Close Tab"}));
    // Taken before the move to show that the tab itself travels. A tab rebuilt in the new window
    // would not be the object this pointer holds, and would lose whatever state lives only in the
    // widget.
    QPointer<MainTab> moved = window->tab(1);
    menu->actions().at(0)->trigger();
    delete menu;
    ASSERT_EQ(app.mainWindows().windows().size(), 2);
    EXPECT_EQ(window->tabCount(), 1);
    ASSERT_FALSE(moved.isNull());
    EXPECT_EQ(app.mainWindows().windows().at(1)->tab(0), moved.data());
}

TEST_F(ApplicationTest, RequestsOpenInAPendingTabOrAWindowAndArePickedUpOnce)
{
    Application app;
    async::runToCompletion(app.start());
    signIn(app);
    TabbedMainWindow *window = onlyWindow(app);
    ASSERT_NE(window, nullptr);

    const NavigationRequest request{QStringLiteral("acme"), peopleitems::person(QStringLiteral("lin")),
                                    {RepositorySelection{QStringLiteral("acme/app")}}};
    // The request is laid down as pending and the new tab takes it when it is shown. It must be
    // taken exactly once, since one left behind could be picked up by another tab made later.
    MainTab *tab = app.mainWindows().open(request, OpenPlacement::Tab);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(window->tabCount(), 2) << "the request moved into a new tab of the key window";
    EXPECT_FALSE(app.context().pendingNavigation().hasRequest()) << "the tab took the request when it was shown";
    EXPECT_EQ(tab->navigation().org(), QStringLiteral("acme"));
    EXPECT_EQ(tab->navigation().sidebar(), request.sidebar);
    EXPECT_EQ(tab->navigation().path(), request.path);
    ASSERT_NE(tab->frame(), nullptr);
    EXPECT_TRUE(tab->frame()->pageText().contains(QStringLiteral("Repository acme/app"))) << tab->frame()->pageText().toStdString();
    EXPECT_EQ(tab->frame()->footer()->org(), QStringLiteral("acme"));
    EXPECT_EQ(tab->state().get<QString>(MainTab::selectedOrgKey), QStringLiteral("acme"));
    EXPECT_EQ(window->tab(0)->navigation().path(), QList<DetailSelection>{}) << "the first window is untouched";

    // The same request again, so that only the placement differs: this time the number of windows
    // goes from one to two.
    MainTab *alone = app.mainWindows().open(request, OpenPlacement::Window);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(app.mainWindows().windows().size(), 2) << "a window of its own";
    EXPECT_EQ(alone->navigation().path(), request.path);
}

TEST_F(ApplicationTest, AWindowsOpenElsewhereActionOpensTabsWindowsAndItemWindows)
{
    Application app;
    async::runToCompletion(app.start());
    signIn(app);
    TabbedMainWindow *window = onlyWindow(app);
    ASSERT_NE(window, nullptr);
    MainTab *first = window->tab(0);
    // Gives the existing tab a place of its own, so that the page menu has something to open
    // elsewhere.
    first->receive(NavigationRequest{QStringLiteral("acme"), peopleitems::person(QStringLiteral("lin")), {}});

    // The page area's context menu opens the window's place in a new tab.
    std::unique_ptr<QMenu> menu(first->frame()->pageMenu());
    QStringList items;
    for (QAction *action : menu->actions())
        items.append(action->text());
    // The last, empty text is a separator. The list is asserted and not just expected, because the
    // next line triggers an action by its position.
    ASSERT_EQ(items, (QStringList{"Open in New Tab", "Open in New Window", ""}));
    menu->actions().at(0)->trigger();
    ASSERT_EQ(window->tabCount(), 2);
    MainTab *opened = window->tab(1);
    EXPECT_EQ(opened->navigation().org(), QStringLiteral("acme"));
    EXPECT_EQ(opened->navigation().sidebar(), (peopleitems::person(QStringLiteral("lin"))));
    EXPECT_TRUE(opened->navigation().path().isEmpty());

    // A pull-request reference as a window: its own window, one per reference.
    const auto action = first->openElsewhere();
    ASSERT_TRUE(action);
    const DetailSelection pullRequest
        = PullRequestReferenceSelection{PullRequestReference{"acme", "PR_3", 3, "Fix", "acme/app", {}}};
    // Opened twice on purpose. A window is kept under its repository and number, here
    // "acme/app#3", so the second call has to find the first window and the count stays at 1.
    action->open(pullRequest, OpenPlacement::Window);
    action->open(pullRequest, OpenPlacement::Window);
    EXPECT_EQ(app.pullRequestWindows().count(), 1);
    EXPECT_NE(app.pullRequestWindows().window(QStringLiteral("acme/app#3")), nullptr);
    EXPECT_EQ(app.mainWindows().windows().size(), 1) << "no main window for it";
    action->open(IssueReferenceSelection{IssueReference{"acme", "I_4", 4, "Bug", "acme/app", {}}},
                 OpenPlacement::Window);
    EXPECT_EQ(app.issueWindows().count(), 1);
    QWidget *issue = app.issueWindows().window(QStringLiteral("acme/app#4"));
    ASSERT_NE(issue, nullptr);
    EXPECT_EQ(qobject_cast<PlaceholderWindow *>(issue), nullptr) << "the issue window shows the issue";
    EXPECT_EQ(issue->windowTitle(), QStringLiteral("acme/app#4"));
    // The expected size is worked out from the screen the window is on, so the check also holds on
    // a virtual screen smaller than 1080 by 960.
    EXPECT_EQ(issue->size(), screenfit::boundedSize(QSize(1080, 960), screenfit::availableArea(issue)))
        << "the issue window's size, or as much of it as the screen holds";

    // A detail in a tab: the window's place with the detail on top.
    action->open(RepositorySelection{QStringLiteral("acme/web")}, OpenPlacement::Tab);
    // The third tab, after the first one and the one opened from the page menu. It also becomes
    // the current tab, which the next check relies on.
    ASSERT_EQ(window->tabCount(), 3);
    EXPECT_EQ(window->currentTab()->navigation().path(),
              (QList<DetailSelection>{RepositorySelection{QStringLiteral("acme/web")}}));
}

TEST_F(ApplicationTest, TheRefreshCommandRunsTheManualRefreshOfTheWindowsOrganisation)
{
    // The snapshot's refresh runs too, so it needs a GitHub that answers.
    GitHubSim *simulator = startedSimulator();
    ASSERT_NE(simulator, nullptr);
    GitHubSim &sim = *simulator;
    Application app;
    async::runToCompletion(app.start());
    QList<ManualRefresh::Request> requests;
    // The probe is a coroutine that ends at once: it records each request and does not hold up the
    // refresh it takes part in.
    app.context().refresh().add(QStringLiteral("probe"), [&](ManualRefresh::Request request) -> QCoro::Task<> {
        requests.append(request);
        co_return;
    });
    MainFrame *frame = signInOnSimulator(app, sim);
    ASSERT_NE(frame, nullptr);
    TabbedMainWindow *window = onlyWindow(app);
    QAction *refresh = command(*window, QStringLiteral("Refresh\tCtrl+R"));
    ASSERT_NE(refresh, nullptr);
    const QString org = frame->org();
    refresh->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !requests.isEmpty(); }, 5000));
    EXPECT_EQ(requests.first().org, org);
    // The first request recorded is the manual one, which also shows that the fetch after the
    // sign-in did not go through the manual refresh.
    EXPECT_EQ(requests.first().mode, ManualRefresh::Mode::Manual);
    // The footer takes no second refresh while one runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.context().activity().isSyncing(org); }, 10000));
    command(*window, QStringLiteral("Full Refresh"))->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests.size() == 2; }, 5000));
    EXPECT_EQ(requests.last().mode, ManualRefresh::Mode::Full);
}

TEST_F(ApplicationTest, ScenesAndCommands)
{
    Application app;
    async::runToCompletion(app.start());
    TabbedMainWindow *window = onlyWindow(app);
    ASSERT_NE(window, nullptr);

    const struct
    {
        const char *title;
        QKeySequence shortcut;
        bool repeats;
    } shortcuts[] = {
        // Held, a closing key would go on into the window that takes the focus next.
        {"Close Tab", QKeySequence(Qt::CTRL | Qt::Key_W), false},
        {"Settings…", QKeySequence(Qt::CTRL | Qt::Key_Comma), true},
        {"Quit Dovrin", QKeySequence(Qt::CTRL | Qt::Key_Q), false},
        {"Next Session Waiting on You", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_J), true},
    };
    for (const auto &s : shortcuts) {
        SCOPED_TRACE(s.title);
        // The table holds plain char strings, and one of them has an ellipsis outside ASCII, so
        // they are read as UTF-8.
        QAction *action = command(*window, QString::fromUtf8(s.title));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->shortcut(), s.shortcut);
        EXPECT_EQ(action->autoRepeat(), s.repeats);
    }
    QAction *check = command(*window, QStringLiteral("Check for Updates"));
    ASSERT_NE(check, nullptr);
    EXPECT_FALSE(check->isEnabled()) << "a build from a source tree without a feed cannot check";
    ASSERT_NE(command(*window, QStringLiteral("Refresh\tCtrl+R")), nullptr);

    command(*window, QStringLiteral("Settings…"))->trigger();
    SettingsWindow *settings = app.openSettings();
    // The menu command has already opened the window. It is hidden first because otherwise the
    // check after the signal would pass without the signal doing anything.
    settings->hide();
    Q_EMIT window->tab(0)->settingsWindowRequested(); // the sidebar footer's Settings button
    EXPECT_TRUE(settings->isVisible()) << "the sidebar's request opens the one settings window";
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(app.openSettings(), settings) << "one settings window";

    // Both arguments open the same key, and the pointers have to match whichever of the two is
    // evaluated first.
    EXPECT_EQ(app.pullRequestWindows().open(QStringLiteral("acme/app#3")),
              app.pullRequestWindows().open(QStringLiteral("acme/app#3")));
    EXPECT_EQ(app.pullRequestWindows().title(), QStringLiteral("Pull Request"));
    SessionsWindow *sessions = app.openSessionsWindow();
    EXPECT_EQ(sessions->windowTitle(), QStringLiteral("Claude Code"));
    EXPECT_EQ(app.openSessionsWindow(), sessions);

    ASSERT_NE(app.menuBarExtra(), nullptr);
    EXPECT_TRUE(app.menuBarExtra()->isShown());

    // The tray counts the sessions waiting on the user and goes back to the plain icon after.
    EXPECT_EQ(app.menuBarExtra()->trayIcon()->toolTip(), QStringLiteral("Dovrin"));
    // The key of a QIcon serves instead of comparing pixels: a different key means that another
    // icon was set.
    const qint64 plainIcon = app.menuBarExtra()->trayIcon()->icon().cacheKey();
    SessionStore &store = app.context().sessions();
    QList<QUuid> ids;
    for (int number : {7, 8}) {
        CodeSession session;
        session.id = QUuid::createUuid();
        session.issue.org = QStringLiteral("acme");
        session.issue.repo = QStringLiteral("acme/app");
        session.issue.number = number;
        session.issue.title = QStringLiteral("Issue %1").arg(number);
        session.createdAt = QDateTime::currentDateTimeUtc();
        store.addSession(session);
        ids.append(session.id);
    }
    store.notify(ids[0], QStringLiteral("Claude needs you"), QString(), false);
    // The badge counts sessions waiting on the user. Two sessions are notified in turn, which
    // gives 1 and then 2; removing the first gives 1 again, and clearing the second gives 0. The
    // tooltip follows, with "session" for one and "sessions" for two.
    EXPECT_EQ(app.menuBarExtra()->badgeCount(), 1);
    EXPECT_EQ(app.menuBarExtra()->trayIcon()->toolTip(), QStringLiteral("Dovrin: 1 session waiting on you"));
    EXPECT_NE(app.menuBarExtra()->trayIcon()->icon().cacheKey(), plainIcon);
    store.notify(ids[1], QStringLiteral("Claude needs you"), QString(), false);
    EXPECT_EQ(app.menuBarExtra()->trayIcon()->toolTip(), QStringLiteral("Dovrin: 2 sessions waiting on you"));
    store.removeSession(ids[0]);
    EXPECT_EQ(app.menuBarExtra()->badgeCount(), 1) << "a forgotten session no longer counts";
    // The other way out of the count: the session stays in the store, but its wait is over.
    store.clearAttention(ids[1]);
    EXPECT_EQ(app.menuBarExtra()->badgeCount(), 0);
    EXPECT_EQ(app.menuBarExtra()->trayIcon()->toolTip(), QStringLiteral("Dovrin"));
    store.removeSession(ids[1]);

    showsMenuBarExtra.set(false, app.context().preferences());
    // The icon goes as soon as the preference is set, with no restart and before the event loop
    // turns.
    EXPECT_FALSE(app.menuBarExtra()->isShown());
}

// Keys as the window system delivers them: a press is offered to the shortcuts first, then goes to
// the widget as a key; each bears its time.
void sendKey(QWidget *to, QEvent::Type type, Qt::KeyboardModifiers modifiers, ulong at)
{
    // Qt returns true here when a shortcut has taken the press, and the widget must then not get
    // it as well, or one press would count twice. Releases skip this step, since shortcuts react
    // to presses.
    if (type == QEvent::KeyPress && qt_sendShortcutOverrideEvent(to, at, Qt::Key_W, modifiers))
        return;
    // Autorepeat is left at its default of false. A repeat therefore looks like a new press, as
    // X11 delivers it, and only the order and the times of the events can give it away.
    QKeyEvent key(type, Qt::Key_W, modifiers);
    key.setTimestamp(at);
    QApplication::sendEvent(to, &key);
}

// Ctrl+W that closes the sessions window's last tab, and with it the window, is still held when
// the main window takes the focus: its repeats, which X11 often hands over as new presses, close
// nothing there. The application never quits while its main window is up; a new press does close
// the main window's tab.
TEST_F(ApplicationTest, CtrlWHeldFromTheSessionsWindowsLastTabClosesNothingInTheMainWindow)
{
    Application app;
    async::runToCompletion(app.start());
    TabbedMainWindow *window = onlyWindow(app);
    ASSERT_NE(window, nullptr);
    app.mainWindows().newTab();
    // With two tabs, a repeat that got through would show in the count, and there is still a tab
    // to close at the end while the window stays up.
    ASSERT_EQ(window->tabCount(), 2);
    int quits = 0;
    // A filter on the application object sees events before their receivers do. It returns false
    // for each of them, so quits are counted but not prevented.
    struct QuitCounter : QObject
    {
        int &count;
        explicit QuitCounter(int &c) : count(c) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Quit)
                ++count;
            return false;
        }
    } counter(quits);
    qApp->installEventFilter(&counter);

    SessionStore &store = app.context().sessions();
    CodeSession session;
    session.id = QUuid::createUuid();
    session.issue.org = QStringLiteral("acme");
    session.issue.repo = QStringLiteral("acme/app");
    session.issue.number = 9;
    session.issue.title = QStringLiteral("Issue 9");
    session.createdAt = QDateTime::currentDateTimeUtc();
    store.addSession(session);
    // The session's tab is the only one opened, so closing it also closes the sessions window.
    store.openTab(session.id);
    SessionsWindow *sessions = app.openSessionsWindow();
    // Shortcuts are matched against the active window, so the press below would miss its target if
    // it were sent any sooner.
    ASSERT_TRUE(QTest::qWaitForWindowActive(sessions));

    // The times are made up, and the later ones are measured against this press at 10000: the
    // first repeat comes at 10660, 660 ms later, with no release in between.
    sendKey(sessions, QEvent::KeyPress, Qt::ControlModifier, 10000);
    EXPECT_TRUE(store.tabs().isEmpty());
    EXPECT_FALSE(sessions->isVisible()) << "the last tab closed, and the window with it";

    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // When no widget has the focus the window itself receives the keys, so that the rows below are
    // not sent to null.
    QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    const struct
    {
        const char *what;
        QEvent::Type type;
        ulong at;
    } held[] = {
        {"pressed again, no release since", QEvent::KeyPress, 10660},
        {"the window system's release of a repeat", QEvent::KeyRelease, 10700},
        {"and its press at the same time", QEvent::KeyPress, 10700},
        {"another pair", QEvent::KeyRelease, 10740},
        {"its press", QEvent::KeyPress, 10740},
    };
    // The first row is a press without a release before it. The other four are two pairs in which
    // release and press bear the same time, 10700 and 10740, which is how a key that is still held
    // looks. None of the five may close a tab.
    for (const auto &key : held) {
        SCOPED_TRACE(key.what);
        sendKey(focus, key.type, Qt::ControlModifier, key.at);
        EXPECT_EQ(window->tabCount(), 2);
        EXPECT_TRUE(window->isVisible());
    }
    // A quit can be posted instead of sent at once, so the loop runs for a moment before the count
    // is read.
    QTest::qWait(50);
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(app.mainWindows().windows().size(), 1);

    // Let go, then pressed again: a press of its own, which closes the main window's tab.
    sendKey(focus, QEvent::KeyRelease, Qt::ControlModifier, 10790);
    // This press comes 410 ms after the release at 10790, where the held pairs had no time between
    // them, so it counts as new and the tabs go from two to one.
    sendKey(focus, QEvent::KeyPress, Qt::ControlModifier, 11200);
    EXPECT_EQ(window->tabCount(), 1);
    EXPECT_TRUE(window->isVisible());
    qApp->removeEventFilter(&counter);
}

TEST_F(ApplicationTest, TheLastWindowAsksTheQuitGuardBeforeClosing)
{
    Application app;
    async::runToCompletion(app.start());
    int asked = 0;
    // Counts how often the guard asks for the running sessions, and answers with none, so that
    // nothing holds the closing back.
    app.delegate().setLiveSessions([&] {
        ++asked;
        return QList<RunningSession>{};
    });
    // The window that is closed last has two tabs, and its closing must still ask once, not once
    // for each tab.
    app.mainWindows().newTab();
    app.mainWindows().open(NavigationRequest{}, OpenPlacement::Window);
    ASSERT_EQ(app.mainWindows().windows().size(), 2);
    app.mainWindows().windows().at(1)->close();
    EXPECT_EQ(asked, 0) << "another main window stays open";
    // Looked up after the other window has closed, so the first entry is the one that remains.
    QPointer<TabbedMainWindow> last = app.mainWindows().windows().at(0);
    last->close();
    EXPECT_EQ(asked, 1);
    // The closed window is deleted later, through the event loop, so the test waits for the
    // pointer to turn null instead of checking it at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return last.isNull(); }));
}

} // namespace
