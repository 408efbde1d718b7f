/*
 * Drives the settings window through its real widgets: tests look controls up by object name,
 * click or type into them, and compare the outcome with preferences, files on disk, store state
 * and label text. The fixture owns the stores and passes them to the window's pages, so a test can
 * change a store and read the page, or work the page and read the store. Storage tests register
 * caches and data providers with the shared hooks before the window is built, write files, show
 * the Storage page so that it measures, then click and answer the confirmation. Work that finishes
 * asynchronously is awaited by turning the event loop. Tests that touch the keychain sit in a
 * derived fixture that skips itself outside a private keyring.
 */
#include "settings/SettingsWindow.h"

#include "foundation/Async.h"
#include "foundation/Files.h"
#include "github/AuthStore.h"
#include "github/TokenKeychain.h"
#include "platform/Keychain.h"
#include "platform/Preferences.h"
#include "platform/Updater.h"
#include "storage/StorageSettings.h"
#include "settings/SettingsGeneral.h"
#include "settings/SettingsServer.h"
#include "settings/SettingsStorage.h"

#include "support/QtPrinters.h"
#include "ui/Avatar.h"
#include "ui/AvatarCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

namespace {

using namespace std::chrono_literals;

// Puts a file of exactly `bytes` bytes under the bundle folder, creating the folders above it and
// replacing an earlier file of that name. To be counted by the page's first measurement it has to
// be called before the Storage page is shown.
void writeFile(const QString &relative, qsizetype bytes)
{
    const QString path = files::bundleFolder() + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // ASSERT macros need a void function and leave only that function: after a failure here the
    // calling test carries on without the file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The data may still sit in QFile's buffer at this point; the destructor closes the file, so
    // it is on disk by the time the caller measures it.
    ASSERT_EQ(file.write(QByteArray(bytes, 'x')), bytes);
}

// Turns the event loop until `done` holds; false when it still does not after five seconds.
bool waitFor(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(5000);
    // The condition is asked before the deadline, so one that already holds returns without
    // running any events, and one that comes true during the last turn still counts.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // The 50 ms caps how long one turn may take; it is not a wait. With nothing pending the
        // call returns at once and the loop asks again.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// Searches the whole tree below `parent`, not just its direct children. A missing widget is
// recorded as a failure with its name, but the test goes on and null is returned, so a caller that
// uses the result directly relies on the name being there.
template<class W> W *child(QWidget *parent, const QString &name)
{
    W *found = parent->findChild<W *>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

// The null check lets a missing label end as an empty string plus the failure child() has
// recorded, so the remaining checks of the test still run.
QString text(QWidget *parent, const QString &name)
{
    QLabel *label = child<QLabel>(parent, name);
    return label ? label->text() : QString();
}

// Three caches registered the way features register theirs, all held by one store object: a folder
// its store clears, a file with no clear of its own, and an index erased asynchronously with its
// "-wal" and "-shm" companions.
struct RegisteredCaches
{
    // The order of these three registrations is the order the page's rows are expected in, and
    // `ids` repeats it. The Metrics hook captures `this`, so the object has to stay where it was
    // built; its QObject member already rules out copying.
    explicit RegisteredCaches(StorageHooks &hooks)
        : hooks(hooks)
    {
        // The hook only counts its calls and removes nothing. Tests still expect the Metrics
        // folder to be gone after a clear, so that removal has to come from the storage code and
        // not from the hook.
        hooks.registerCache(&store, CacheEntry{ .id = QStringLiteral("Metrics"),
                                                .title = QStringLiteral("Merged PR history"),
                                                .detail = QStringLiteral("Merged PRs with their review timings"),
                                                .location = QStringLiteral("Metrics"),
                                                .clear = [this] { ++metricsCleared; } });
        // Neither `clear` nor `erase` is set here, which covers the entry whose file has to go
        // without any help from its owner.
        hooks.registerCache(&store, CacheEntry{ .id = QStringLiteral("Details"),
                                                .title = QStringLiteral("PR and issue details"),
                                                .detail = QStringLiteral("Bodies, comments and checks"),
                                                .location = QStringLiteral("Details.json") });
        // The one-millisecond sleep makes the erase outlast the click that starts it, so tests
        // have to wait for pendingErases() to reach zero before they look for the files. The
        // coroutine itself deletes nothing.
        hooks.registerCache(&store, CacheEntry{ .id = QStringLiteral("IssueText"),
                                                .title = QStringLiteral("Issue search index"),
                                                .detail = QStringLiteral("Issues' descriptions and comments"),
                                                .location = QStringLiteral("IssueText.sqlite"),
                                                .companions = { QStringLiteral("IssueText.sqlite-wal"),
                                                                QStringLiteral("IssueText.sqlite-shm") },
                                                .erase = []() -> QCoro::Task<> { co_await async::sleepFor(1ms); } });
    }
    // Where the cache `id` is measured.
    QString path(const QString &id) const
    {
        // The list is kept in a local because the iterator found below points into it and is still
        // read when the path is returned.
        const QList<CacheEntry> listed = hooks.caches();
        const auto cache = std::find_if(listed.cbegin(), listed.cend(), [&](const CacheEntry &c) { return c.id == id; });
        // An id that is not registered gives an empty string instead of a failure.
        return cache == listed.cend() ? QString() : cache->path();
    }

    // Used to build label and button names in loops over the rows. Keep it in step with the
    // constructor: an id missing here is simply not checked.
    static inline const QStringList ids{ QStringLiteral("Metrics"), QStringLiteral("Details"),
                                         QStringLiteral("IssueText") };
    StorageHooks &hooks;
    // The owner given for all three entries. Entries last as long as their owner, so these leave
    // the hooks when this struct goes out of scope.
    QObject store;
    // Tells a cancelled clear (0) from one that ran exactly once (1).
    int metricsCleared = 0;
};

// The cache titles the storage page shows, top to bottom.
QStringList shownCacheTitles(QWidget *page)
{
    // New rows show, and are laid out, on the next turn of the event loop.
    QCoreApplication::processEvents();
    QList<QLabel *> titles;
    // Rows are recognised by the prefix of the title label's object name. isVisibleTo(page) asks
    // whether a label would show if the page did, so a row that is hidden inside the page is left
    // out.
    for (QLabel *label : page->findChildren<QLabel *>()) {
        if (label->objectName().startsWith(QStringLiteral("cacheTitle")) && label->isVisibleTo(page))
            titles.append(label);
    }
    // findChildren() follows the object tree, which need not match the screen, so the labels are
    // sorted by height. Each label's own position is relative to its parent; mapTo() brings them
    // all into the page's coordinates before they are compared.
    std::sort(titles.begin(), titles.end(), [page](QLabel *a, QLabel *b) {
        return a->mapTo(page, QPoint()).y() < b->mapTo(page, QPoint()).y();
    });
    QStringList texts;
    for (QLabel *label : titles)
        texts.append(label->text());
    return texts;
}

// Holds the stores the pages work on and builds windows over them. GoogleTest makes a new fixture
// for each test, so members start afresh. A test sets up preferences and hooks first, then calls
// open() or make(); general(), storagePage(), showStorage() and answer() need `window` to be set
// by then.
class SettingsWindowTest : public testing::Test
{
protected:
    void open()
    {
        window = make();
        window->show();
        // Waiting for exposure means layout has run, so the widths, positions and click points
        // that tests use afterwards are real ones.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // The window as the application builds it: its own three sections over one storage model.
    std::unique_ptr<SettingsWindow> make(Updater *updater = nullptr)
    {
        // The registry lives only until make() returns, while the window built from it lives on.
        SettingsSectionRegistry sections;
        settings::registerSections(sections, auth, storageModel, preferences, avatars, updater);
        return std::make_unique<SettingsWindow>(sections);
    }
    GeneralSettings *general() { return window->section<GeneralSettings>(); }
    StorageSettingsView *storagePage() { return window->section<StorageSettingsView>(); }
    void showStorage()
    {
        // Sizes are taken when the page is shown; until then its rows read "Empty". The turn of
        // the event loop afterwards lets queued work finish before a test reads the labels.
        window->showSection(QStringLiteral("Storage"));
        QCoreApplication::processEvents();
    }
    // Presses the confirmation's button named `name` ("confirm" or "cancel").
    void answer(const QString &name)
    {
        // Null means no question is open. The assertion then leaves just this helper, so the
        // test's own checks afterwards show what was not done.
        QMessageBox *box = storagePage()->confirmation();
        ASSERT_NE(box, nullptr);
        QPushButton *button = box->findChild<QPushButton *>(name);
        ASSERT_NE(button, nullptr);
        button->click();
        // Lets whatever the click queued run, so tests can check for a closed box and changed
        // figures straight after answer().
        QCoreApplication::processEvents();
    }

    // The preferences of the test's own folder, shared by the window and the updater as in the app.
    Preferences preferences{Preferences::organisationName, Preferences::applicationName};
    // Members are built in the order they are declared: `auth` takes `preferences`, and
    // `storageModel` takes `auth` and `hooks`, so each has to stay below what it uses.
    AuthStore auth{preferences};
    StorageHooks hooks;
    StorageSettings storageModel{auth, hooks};
    AvatarCache avatars;
    // Declared last so that it is destroyed first, while the stores its pages were given still
    // exist.
    std::unique_ptr<SettingsWindow> window;
};

TEST_F(SettingsWindowTest, PagesAreGeneralStorageAndServer)
{
    open();
    QTabWidget *tabs = window->tabs();
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("General"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Storage"));
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("Server"));
    EXPECT_EQ(window->currentSection(), QStringLiteral("General"));
    EXPECT_EQ(general()->width(), 440);
    // The Storage page has its own width although General is the page in front and Storage has not
    // been shown yet.
    EXPECT_EQ(storagePage()->width(), 560);
    EXPECT_GE(storagePage()->minimumHeight(), 520);
    // Nothing on the page stands in for settings to come; the session settings are on their page.
    EXPECT_TRUE(general()->findChildren<QLabel *>(QStringLiteral("notAvailableYet")).isEmpty());
    QLabel *elsewhere = general()->findChild<QLabel *>(QStringLiteral("sessionSettingsElsewhere"));
    ASSERT_NE(elsewhere, nullptr);
    EXPECT_TRUE(elsewhere->text().contains(QStringLiteral("Claude page")));
}

// MARK: - General

TEST_F(SettingsWindowTest, AFeaturesSectionJoinsInTheOrderItRegistered)
{
    // Built by hand instead of through make(), because the extra section has to be added to the
    // registry before the window is constructed. Coming after the three built-in sections, it
    // lands at tab index 3.
    SettingsSectionRegistry sections;
    settings::registerSections(sections, auth, storageModel, preferences, avatars);
    sections.add({QStringLiteral("Sessions"), QStringLiteral("terminal"), [] {
                      // Created without a parent. The window's findChild() below finds it, which
                      // means the window has taken it into its object tree and will delete it.
                      auto *page = new QWidget;
                      page->setObjectName(QStringLiteral("sessionsSection"));
                      return page;
                  }});
    SettingsWindow window(sections);
    ASSERT_EQ(window.tabs()->count(), 4);
    EXPECT_EQ(window.tabs()->tabText(3), QStringLiteral("Sessions"));
    window.showSection(QStringLiteral("Sessions"));
    EXPECT_EQ(window.currentSection(), QStringLiteral("Sessions"));
    EXPECT_NE(window.findChild<QWidget *>(QStringLiteral("sessionsSection")), nullptr);
    window.showSection(QStringLiteral("No Such Page"));
    EXPECT_EQ(window.currentSection(), QStringLiteral("Sessions")) << "an unknown title changes nothing";
}

TEST_F(SettingsWindowTest, CtrlWAndEscapeCloseTheWindow)
{
    SettingsSectionRegistry sections;
    settings::registerSections(sections, auth, storageModel, preferences, avatars);
    SettingsWindow window(sections);
    // The same window is shown again for the second key, so closing it must only hide it. The
    // window is a local variable and must not be deleted by its own close.
    for (const QKeyCombination keys : {QKeyCombination(Qt::ControlModifier, Qt::Key_W), QKeyCombination(Qt::Key_Escape)}) {
        SCOPED_TRACE(QKeySequence(keys).toString().toStdString());
        window.show();
        window.activateWindow();
        // Shortcuts are matched against the active window, so a key sent before activation could
        // go unnoticed.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // The key goes to the control that has the focus, as it would from a keyboard, which also
        // shows that the control does not swallow it. With no focused child the window gets it
        // directly.
        QWidget *focused = window.focusWidget() ? window.focusWidget() : &window;
        QTest::keyClick(focused, keys.key(), keys.keyboardModifiers());
        EXPECT_FALSE(window.isVisible());
    }
}

TEST_F(SettingsWindowTest, TheGeneralPageEndsWithThePartsFeaturesAdded)
{
    // A part with margins of its own, as a feature's section has; a second one; the first again
    // under the same id, which replaces it in its place.
    const auto part = [](const QString &name) {
        // `name` is captured by value because the factory runs later, when the page is built, and
        // the outer lambda's parameter is gone by then.
        return [name] {
            auto *section = new QWidget;
            section->setObjectName(name);
            (new QVBoxLayout(section))->setContentsMargins(20, 20, 20, 20);
            return section;
        };
    };
    GeneralSettingsParts parts;
    parts.add({QStringLiteral("prompts"), part(QStringLiteral("first"))});
    parts.add({QStringLiteral("other"), part(QStringLiteral("second"))});
    // Reuses the id "prompts", so the list stays prompts, other: the new factory takes the first
    // slot instead of going to the end. That is why the position check below expects "prompts"
    // above "second".
    parts.add({QStringLiteral("prompts"), part(QStringLiteral("prompts"))});
    // A factory may return null when it has nothing to show; the page has to be built without that
    // part.
    parts.add({QStringLiteral("none"), [] { return static_cast<QWidget *>(nullptr); }});
    SettingsSectionRegistry sections;
    settings::registerSections(sections, auth, storageModel, preferences, avatars, nullptr, &parts);
    // make() has no parameter for parts, so the window is created here and stored in the fixture,
    // which lets general() work as usual.
    window = std::make_unique<SettingsWindow>(sections);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    EXPECT_EQ(general()->findChild<QWidget *>(QStringLiteral("first")), nullptr) << "replaced by its id";
    QWidget *prompts = general()->findChild<QWidget *>(QStringLiteral("prompts"));
    QWidget *second = general()->findChild<QWidget *>(QStringLiteral("second"));
    ASSERT_NE(prompts, nullptr);
    ASSERT_NE(second, nullptr);
    // A default QMargins is zero on all sides, so the 20 the part set for itself must have been
    // removed when the page took it in.
    EXPECT_EQ(prompts->layout()->contentsMargins(), QMargins()) << "a part sits within the page's margins";
    // Below the page's own sections, in registration order, all within the page's width.
    const QList<QGroupBox *> own = general()->findChildren<QGroupBox *>(Qt::FindDirectChildrenOnly);
    // Without this check an empty list would leave `lowest` at 0, and the comparison below would
    // say almost nothing.
    ASSERT_FALSE(own.isEmpty());
    int lowest = 0;
    for (const QGroupBox *box : own)
        lowest = std::max(lowest, box->geometry().bottom());
    EXPECT_GT(prompts->y(), lowest);
    EXPECT_GT(second->y(), prompts->y());
    // QRect::right() is left + width - 1, so a part that fills the 440-wide page from its left
    // edge ends at 439.
    EXPECT_LE(prompts->geometry().right(), general()->width());
    EXPECT_EQ(general()->width(), 440);
}

// Relies on the preferences being empty beforehand. Filling the controls fires the same change
// signals as a user's edit, so the last check catches a page that writes its defaults back while
// it is being set up.
TEST_F(SettingsWindowTest, FirstLaunchShowsTheDefaults)
{
    open();
    EXPECT_EQ(child<QSpinBox>(general(), QStringLiteral("lookbackDays"))->value(), 14);
    EXPECT_FALSE(child<QCheckBox>(general(), QStringLiteral("excludeDrafts"))->isChecked());
    EXPECT_FALSE(child<QCheckBox>(general(), QStringLiteral("showHidden"))->isChecked());
    EXPECT_TRUE(child<QCheckBox>(general(), QStringLiteral("showsMenuBarExtra"))->isChecked());
    EXPECT_EQ(child<QComboBox>(general(), QStringLiteral("actionsJobRunLimit"))->currentText(),
              QStringLiteral("Every run in the window"));
    // Nothing is written by merely showing the page.
    EXPECT_TRUE(preferences.allKeys().isEmpty());
}

TEST_F(SettingsWindowTest, StoredValuesAreShownAndABadLookbackCountsAsFourteen)
{
    preferences.setValue(QStringLiteral("excludeDrafts"), true);
    preferences.setValue(QStringLiteral("actionsJobRunLimit"), 50);
    // Zero lies below the 1 to 90 the control accepts. A stored value out of range falls back to
    // the default of 14; it is not moved to the nearest limit, as a value entered in the control
    // is.
    preferences.setValue(QStringLiteral("lookbackDays"), 0);
    open();
    EXPECT_TRUE(child<QCheckBox>(general(), QStringLiteral("excludeDrafts"))->isChecked());
    EXPECT_EQ(child<QComboBox>(general(), QStringLiteral("actionsJobRunLimit"))->currentText(),
              QStringLiteral("Latest 50 runs"));
    EXPECT_EQ(child<QSpinBox>(general(), QStringLiteral("lookbackDays"))->value(), 14);
}

TEST_F(SettingsWindowTest, EachControlWritesItsPreferenceAtOnce)
{
    open();
    Preferences &prefs = preferences;

    QCheckBox *drafts = child<QCheckBox>(general(), QStringLiteral("excludeDrafts"));
    // QTest clicks the centre of a widget unless told otherwise, and a check box stretched beyond
    // its text does not react there. Four pixels from the left edge hits the box itself.
    QTest::mouseClick(drafts, Qt::LeftButton, {}, QPoint(4, drafts->height() / 2));
    EXPECT_TRUE(prefs.boolValue(QStringLiteral("excludeDrafts")));
    QTest::mouseClick(drafts, Qt::LeftButton, {}, QPoint(4, drafts->height() / 2));
    // The fallback passed is true, so reading false proves that false was stored and the key is
    // not merely absent. The menu bar check below uses the same trick.
    EXPECT_FALSE(prefs.boolValue(QStringLiteral("excludeDrafts"), true));

    child<QCheckBox>(general(), QStringLiteral("showHidden"))->click();
    EXPECT_TRUE(prefs.boolValue(QStringLiteral("showHidden")));
    child<QCheckBox>(general(), QStringLiteral("showsMenuBarExtra"))->click();
    EXPECT_FALSE(prefs.boolValue(QStringLiteral("showsMenuBarExtra"), true));

    QSpinBox *days = child<QSpinBox>(general(), QStringLiteral("lookbackDays"));
    // Starts from the default: 14 + 1 = 15. Then 500 is cut to the maximum of 90 and -3 raised to
    // the minimum of 1, and the limited value is the one written.
    days->stepUp();
    EXPECT_EQ(prefs.intValue(QStringLiteral("lookbackDays")), 15);
    days->setValue(500);
    EXPECT_EQ(prefs.intValue(QStringLiteral("lookbackDays")), 90);
    days->setValue(-3);
    EXPECT_EQ(prefs.intValue(QStringLiteral("lookbackDays")), 1);
    // Already at the minimum, so a further step has to leave 1 in place and must not wrap round to
    // 90.
    days->stepDown();
    EXPECT_EQ(days->value(), 1);

    QComboBox *jobs = child<QComboBox>(general(), QStringLiteral("actionsJobRunLimit"));
    QStringList entries;
    for (int i = 0; i < jobs->count(); ++i)
        entries.append(jobs->itemText(i));
    EXPECT_EQ(entries, QStringList({ QStringLiteral("Every run in the window"), QStringLiteral("Latest 500 runs"),
                                     QStringLiteral("Latest 200 runs"), QStringLiteral("Latest 100 runs"),
                                     QStringLiteral("Latest 50 runs"), QStringLiteral("Latest 20 runs") }));
    jobs->setFocus();
    // On a closed combo box the arrow keys change the selection directly. From index 0, "Every run
    // in the window", two steps reach index 2, "Latest 200 runs", so 200 is stored.
    QTest::keyClick(jobs, Qt::Key_Down);
    QTest::keyClick(jobs, Qt::Key_Down);
    EXPECT_EQ(prefs.intValue(QStringLiteral("actionsJobRunLimit")), 200);
    QTest::keyClick(jobs, Qt::Key_Home);
    // The first entry is stored as 0, meaning no limit. The fallback of -1 tells a stored 0 from a
    // missing key.
    EXPECT_EQ(prefs.intValue(QStringLiteral("actionsJobRunLimit"), -1), 0);
}

TEST_F(SettingsWindowTest, AccountFollowsTheViewer)
{
    open();
    EXPECT_FALSE(child<QLabel>(general(), QStringLiteral("notSignedIn"))->isHidden());
    // isVisibleTo() also takes hidden parents below the page into account, so this holds whether
    // the button itself or the row around it is hidden.
    EXPECT_FALSE(child<QPushButton>(general(), QStringLiteral("signOut"))->isVisibleTo(general()));

    // The section depends on the viewer alone.
    auth.saveViewer(Viewer{ QStringLiteral("octo-lead"), std::nullopt, std::nullopt });
    // Read straight after saveViewer() with no turn of the event loop: the page has to update
    // within that call. No token was set, so being signed in plays no part.
    EXPECT_TRUE(child<QLabel>(general(), QStringLiteral("notSignedIn"))->isHidden());
    EXPECT_EQ(text(general(), QStringLiteral("viewerLogin")), QStringLiteral("octo-lead"));
    EXPECT_TRUE(child<QPushButton>(general(), QStringLiteral("signOut"))->isVisibleTo(general()));
}

TEST_F(SettingsWindowTest, SignedInAsShowsTheViewersPictureAtEighteenPoints)
{
    open();
    const auto *avatar = child<Avatar>(general(), QStringLiteral("viewerAvatar"));
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(avatar->url(), std::nullopt);

    const QUrl picture(QStringLiteral("http://127.0.0.1:9/u/octo-lead.png"));
    auth.saveViewer(Viewer{ QStringLiteral("octo-lead"), std::nullopt, picture });
    EXPECT_EQ(avatar->url(), std::optional<QUrl>(picture));
    EXPECT_EQ(avatar->diameter(), 18);
    // The picture need not arrive for the test to pass. Either state shows that the avatar asked
    // the cache for this address.
    EXPECT_TRUE(avatars.isLoading(picture) || avatars.isResting(picture));

    // Another account shows its own picture; one without a picture shows the placeholder.
    auth.saveViewer(Viewer{ QStringLiteral("other"), std::nullopt, std::nullopt });
    // A viewer without a picture has to reset the address, or the previous account's picture would
    // stay beside the new login.
    EXPECT_EQ(avatar->url(), std::nullopt);
    EXPECT_FALSE(avatar->isShowingImage());
}

// Signing out goes through the keychain.
class SettingsSignOutTest : public SettingsWindowTest
{
protected:
    void SetUp() override
    {
        // Must come before anything touches the keychain: outside the private keyring the token
        // below would be written to the user's own. GTEST_SKIP() returns from SetUp() and keeps
        // the test body from running.
        if (qEnvironmentVariable("DOVRIN_IN_KEYRING") != u"1")
            GTEST_SKIP() << "needs the private keyring: run through ctest";
        // Blocks until the token is really stored, so a later read that finds none shows that
        // signing out removed it.
        async::runToCompletion(saveKeychainToken(QStringLiteral("gho_settings")));
        auth.setToken(QStringLiteral("gho_settings"));
        auth.saveViewer(Viewer{ QStringLiteral("octo-lead"), std::nullopt, std::nullopt });
    }
};

TEST_F(SettingsSignOutTest, SignOutForgetsTheUserAndTheOrganisationsButKeepsPreferences)
{
    QStringList order;
    // The hook notes whether the user was still signed in when it ran. "org cache first" in the
    // list would mean the cache was cleared too early; the expected order is signed out, then org
    // cache.
    hooks.onClearOrgCache(nullptr, [&] {
        order.append(auth.isSignedIn() ? QStringLiteral("org cache first") : QStringLiteral("org cache"));
    });
    QObject::connect(&auth, &AuthStore::signedInChanged, &auth, [&](bool in) {
        if (!in)
            order.append(QStringLiteral("signed out"));
    });
    preferences.setValue(QStringLiteral("lookbackDays"), 30);
    open();

    child<QPushButton>(general(), QStringLiteral("signOut"))->click();
    // Signing out finishes after the click has returned, so the test waits until both events are
    // recorded before it compares their order.
    ASSERT_TRUE(waitFor([&] { return order.size() == 2; }));
    EXPECT_EQ(order, QStringList({ QStringLiteral("signed out"), QStringLiteral("org cache") }));
    EXPECT_FALSE(child<QLabel>(general(), QStringLiteral("notSignedIn"))->isHidden());
    EXPECT_FALSE(async::runToCompletion(readKeychainToken()).has_value());
    // 30 differs from the default of 14, so this shows the stored value survived and was not
    // reset.
    EXPECT_EQ(preferences.intValue(QStringLiteral("lookbackDays")), 30);
}

TEST_F(SettingsSignOutTest, EraseEverythingAsksThenEmptiesEverythingAndSignsOut)
{
    int hidden = 2;
    int stars = 1;
    // The providers read and reset the test's own variables, so a figure on the page changes only
    // if the page asks for it again after the clear.
    hooks.provideHidden(nullptr, [&] { return hidden; }, [&] { hidden = 0; });
    hooks.provideStars(nullptr, [&] { return stars; }, [&] { stars = 0; });
    RegisteredCaches caches(hooks);
    // No registered cache covers this folder, so it does not disappear with the cache rows and is
    // awaited separately below.
    writeFile(QStringLiteral("Snapshots/acme.json"), 3'000);
    writeFile(QStringLiteral("Metrics/acme/2026.json"), 3'000);
    writeFile(QStringLiteral("IssueText.sqlite"), 3'000);
    open();
    showStorage();
    EXPECT_NE(text(storagePage(), QStringLiteral("totalSize")), QStringLiteral("Empty"));

    child<QPushButton>(storagePage(), QStringLiteral("eraseEverything"))->click();
    ASSERT_NE(storagePage()->confirmation(), nullptr);
    EXPECT_EQ(storagePage()->confirmation()->text(), QStringLiteral("Erase everything and sign out?"));
    answer(QStringLiteral("confirm"));
    // Signing out, removing the snapshots and erasing the index can end at different times. Each
    // gets its own wait, and the figures are read once all three are done.
    ASSERT_TRUE(waitFor([&] { return !auth.isSignedIn(); }));
    // Without an organisation store its snapshots go all the same.
    ASSERT_TRUE(waitFor([&] { return !QFileInfo::exists(files::bundleFolder() + QStringLiteral("/Snapshots")); }));
    ASSERT_TRUE(waitFor([&] { return storageModel.pendingErases() == 0; }));

    EXPECT_EQ(caches.metricsCleared, 1);
    for (const QString &id : RegisteredCaches::ids) {
        // Details had no file to begin with, so this also covers erasing a cache that is already
        // empty.
        EXPECT_EQ(text(storagePage(), StorageSettingsView::sizeLabelName(id)), QStringLiteral("Empty"));
        EXPECT_FALSE(QFileInfo::exists(caches.path(id))) << id.toStdString();
    }
    // No provider for people or organisation settings is registered in this test, so these two
    // rows show what the page falls back to without one.
    EXPECT_EQ(text(storagePage(), QStringLiteral("peopleSummary")), QStringLiteral("None"));
    EXPECT_EQ(text(storagePage(), QStringLiteral("orgSettings")), QStringLiteral("Defaults"));
    EXPECT_EQ(text(storagePage(), QStringLiteral("hiddenCount")), QStringLiteral("0"));
    EXPECT_EQ(text(storagePage(), QStringLiteral("starredCount")), QStringLiteral("0"));
    EXPECT_FALSE(async::runToCompletion(readKeychainToken()).has_value());
    EXPECT_FALSE(child<QLabel>(general(), QStringLiteral("notSignedIn"))->isHidden());
}

// MARK: - Storage

TEST_F(SettingsWindowTest, BeforeMeasuringEveryRowReadsEmpty)
{
    RegisteredCaches caches(hooks);
    writeFile(QStringLiteral("Metrics/acme.json"), 3'000);
    // The window is built but not shown, so nothing has been measured: the row reads "Empty"
    // although the file above exists.
    window = make();
    for (const QString &id : RegisteredCaches::ids) {
        EXPECT_EQ(text(storagePage(), StorageSettingsView::sizeLabelName(id)), QStringLiteral("Empty"));
        EXPECT_FALSE(child<QPushButton>(storagePage(), StorageSettingsView::clearButtonName(id))->isEnabled());
    }
    EXPECT_EQ(text(storagePage(), QStringLiteral("totalSize")), QStringLiteral("Empty"));
    EXPECT_FALSE(child<QPushButton>(storagePage(), QStringLiteral("clearAllCaches"))->isEnabled());
    // Erasing everything also signs out, so it stays available whatever the sizes say.
    EXPECT_TRUE(child<QPushButton>(storagePage(), QStringLiteral("eraseEverything"))->isEnabled());
}

TEST_F(SettingsWindowTest, ShowingThePageMeasuresAndClearEmptiesOneCache)
{
    writeFile(QStringLiteral("Metrics/acme.json"), 30'000);
    writeFile(QStringLiteral("Details.json"), 4'000);
    // Not a registered cache: not part of the page.
    writeFile(QStringLiteral("WorkLog/acme/2026.json"), 4'000);
    RegisteredCaches caches(hooks);
    // The expected sizes come from the same function on the same paths instead of 30,000 and
    // 4,000, because the space a file takes up depends on the file system. They have to be read
    // before the clear removes the folder.
    const qint64 metrics = storage::allocatedSize(caches.path(QStringLiteral("Metrics")));
    const qint64 details = storage::allocatedSize(caches.path(QStringLiteral("Details")));
    open();
    showStorage();

    const QString metricsSize = StorageSettingsView::sizeLabelName(QStringLiteral("Metrics"));
    EXPECT_EQ(text(storagePage(), metricsSize), storage::formatSize(metrics));
    EXPECT_EQ(text(storagePage(), StorageSettingsView::sizeLabelName(QStringLiteral("Details"))),
              storage::formatSize(details));
    EXPECT_EQ(text(storagePage(), StorageSettingsView::sizeLabelName(QStringLiteral("IssueText"))),
              QStringLiteral("Empty"));
    // Only registered caches count: the total is Metrics plus Details, without the WorkLog file.
    EXPECT_EQ(text(storagePage(), QStringLiteral("totalSize")), storage::formatSize(metrics + details));
    // A cache with nothing on disk has nothing to clear, so its button stays off.
    EXPECT_FALSE(child<QPushButton>(storagePage(), StorageSettingsView::clearButtonName(QStringLiteral("IssueText")))
                     ->isEnabled());
    QPushButton *clear = child<QPushButton>(storagePage(), StorageSettingsView::clearButtonName(QStringLiteral("Metrics")));
    ASSERT_TRUE(clear->isEnabled());

    // At once, without asking.
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(storagePage()->confirmation(), nullptr);
    // No waiting is needed from here on: this entry has no asynchronous erase, so the count, the
    // folder and the labels are already settled when the click returns.
    EXPECT_EQ(caches.metricsCleared, 1);
    EXPECT_FALSE(QFileInfo::exists(caches.path(QStringLiteral("Metrics"))));
    EXPECT_EQ(text(storagePage(), metricsSize), QStringLiteral("Empty"));
    EXPECT_FALSE(clear->isEnabled());
    EXPECT_EQ(text(storagePage(), QStringLiteral("totalSize")), storage::formatSize(details));
    EXPECT_TRUE(QFileInfo::exists(files::bundleFolder() + QStringLiteral("/WorkLog/acme/2026.json")));
}

TEST_F(SettingsWindowTest, ThePaneListsTheRegisteredCachesInOrderWithoutThoseWhoseOwnerIsGone)
{
    RegisteredCaches caches(hooks);
    auto gone = std::make_unique<QObject>();
    hooks.registerCache(gone.get(), CacheEntry{ .id = QStringLiteral("WorkLog"),
                                                .title = QStringLiteral("Work log"),
                                                .detail = QStringLiteral("PRs with their commits and reviews"),
                                                .location = QStringLiteral("WorkLog") });
    // The owner goes before the window exists, so its entry must not get a row at all. The second
    // half of the test covers an owner that goes while its row is showing.
    gone.reset();
    auto later = std::make_unique<QObject>();
    hooks.registerCache(later.get(), CacheEntry{ .id = QStringLiteral("Projects"),
                                                 .title = QStringLiteral("Project boards"),
                                                 .detail = QStringLiteral("Project board definitions and items"),
                                                 .location = QStringLiteral("Projects") });
    // The only cache file in this test, so the total is the size of Projects alone and has to fall
    // back to "Empty" when that row leaves.
    writeFile(QStringLiteral("Projects/acme.json"), 2'000);
    open();
    showStorage();

    const QStringList registered{ QStringLiteral("Merged PR history"), QStringLiteral("PR and issue details"),
                                  QStringLiteral("Issue search index"), QStringLiteral("Project boards") };
    EXPECT_EQ(shownCacheTitles(storagePage()), registered);
    EXPECT_EQ(storagePage()->findChild<QLabel *>(StorageSettingsView::titleLabelName(QStringLiteral("WorkLog"))),
              nullptr);
    EXPECT_NE(text(storagePage(), QStringLiteral("totalSize")), QStringLiteral("Empty"));

    // An owner that goes while the page is open takes its row and its size with it.
    later.reset();
    // mid(0, 3) keeps the first three titles: the remaining rows hold their order when the last
    // one goes.
    EXPECT_EQ(shownCacheTitles(storagePage()), registered.mid(0, 3));
    EXPECT_EQ(storagePage()->findChild<QLabel *>(StorageSettingsView::sizeLabelName(QStringLiteral("Projects"))),
              nullptr);
    EXPECT_EQ(text(storagePage(), QStringLiteral("totalSize")), QStringLiteral("Empty"));
}

TEST_F(SettingsWindowTest, ClearAllAsksFirstAndCancelKeepsEverything)
{
    RegisteredCaches caches(hooks);
    writeFile(QStringLiteral("Metrics/acme.json"), 5'000);
    writeFile(QStringLiteral("Details.json"), 5'000);
    writeFile(QStringLiteral("IssueText.sqlite"), 5'000);
    // A companion of the index. path() names the main file only, so this one is checked by its own
    // path after the clear.
    writeFile(QStringLiteral("IssueText.sqlite-wal"), 5'000);
    open();
    showStorage();
    QPushButton *clearAll = child<QPushButton>(storagePage(), QStringLiteral("clearAllCaches"));
    ASSERT_TRUE(clearAll->isEnabled());

    clearAll->click();
    ASSERT_NE(storagePage()->confirmation(), nullptr);
    EXPECT_EQ(storagePage()->confirmation()->text(), QStringLiteral("Clear all caches?"));
    EXPECT_EQ(storagePage()->confirmation()->informativeText(),
              QStringLiteral("Everything fetched from GitHub is fetched again as it's needed."));
    answer(QStringLiteral("cancel"));
    // A closed question has to be forgotten, so that the next click can open a new one.
    EXPECT_EQ(storagePage()->confirmation(), nullptr);
    EXPECT_EQ(caches.metricsCleared, 0);
    // All three caches have a file here, so a cancelled clear that still removed any of them would
    // show.
    for (const QString &id : RegisteredCaches::ids)
        EXPECT_TRUE(QFileInfo::exists(caches.path(id))) << id.toStdString();

    clearAll->click();
    answer(QStringLiteral("confirm"));
    // One, not two: the cancelled round did not reach the hook.
    EXPECT_EQ(caches.metricsCleared, 1);
    EXPECT_FALSE(QFileInfo::exists(caches.path(QStringLiteral("Details"))));
    EXPECT_FALSE(QFileInfo::exists(caches.path(QStringLiteral("Metrics"))));
    // The index goes once its erase has finished, and the page measures again then.
    ASSERT_TRUE(waitFor([&] { return storageModel.pendingErases() == 0; }));
    EXPECT_FALSE(QFileInfo::exists(caches.path(QStringLiteral("IssueText"))));
    EXPECT_FALSE(QFileInfo::exists(files::bundleFolder() + QStringLiteral("/IssueText.sqlite-wal")));
    EXPECT_EQ(text(storagePage(), QStringLiteral("totalSize")), QStringLiteral("Empty"));
    EXPECT_FALSE(clearAll->isEnabled());
}

TEST_F(SettingsWindowTest, YourDataRowsFollowTheStoresAndDeleteEmptiesThem)
{
    // Counts of one make the page show its singular wording, "1 person" and "1 org".
    StorageHooks::PeopleFigures people{ 1, 1, 1 };
    int configs = 1;
    int hidden = 1;
    int stars = 1;
    hooks.providePeopleDates(nullptr, [&] { return people; }, [&] { people = {}; });
    hooks.provideOrgConfigs(nullptr, [&] { return configs; }, [&] { configs = 0; });
    hooks.provideHidden(nullptr, [&] { return hidden; }, [&] { hidden = 0; });
    hooks.provideStars(nullptr, [&] { return stars; }, [&] { stars = 0; });
    // Gives the stored size something to measure. The providers' figures are plain variables and
    // take no space on disk.
    writeFile(QStringLiteral("UserData/Dovrin.store"), 9'000);
    open();
    showStorage();

    EXPECT_EQ(text(storagePage(), QStringLiteral("peopleSummary")), QStringLiteral("1 person, 1 time off entry"));
    EXPECT_EQ(text(storagePage(), QStringLiteral("orgSettings")), QStringLiteral("1 org"));
    EXPECT_EQ(text(storagePage(), QStringLiteral("hiddenCount")), QStringLiteral("1"));
    EXPECT_EQ(text(storagePage(), QStringLiteral("starredCount")), QStringLiteral("1"));
    EXPECT_EQ(text(storagePage(), QStringLiteral("storedSize")), storage::formatSize(storage::userDataStoreSize()));
    EXPECT_NE(text(storagePage(), QStringLiteral("storedSize")), QStringLiteral("Empty"));

    QPushButton *deleteData = child<QPushButton>(storagePage(), QStringLiteral("deleteYourData"));
    ASSERT_TRUE(deleteData->isEnabled());
    deleteData->click();
    ASSERT_NE(storagePage()->confirmation(), nullptr);
    EXPECT_EQ(storagePage()->confirmation()->informativeText(),
              QStringLiteral("Removes 1 person, 1 time off entry, every org's settings, 1 hidden items and 1 stars, "
                             "and changes not yet committed to a harness. What's in a harness stays there. This "
                             "can't be undone."));
    // The clear callbacks set the variables to zero, and the page has to read them again by
    // itself: the test sends no change notice before the checks below.
    answer(QStringLiteral("confirm"));

    EXPECT_EQ(text(storagePage(), QStringLiteral("peopleSummary")), QStringLiteral("None"));
    EXPECT_EQ(text(storagePage(), QStringLiteral("orgSettings")), QStringLiteral("Defaults"));
    EXPECT_EQ(text(storagePage(), QStringLiteral("hiddenCount")), QStringLiteral("0"));
    EXPECT_EQ(text(storagePage(), QStringLiteral("starredCount")), QStringLiteral("0"));
    // With nothing left to delete the button goes off.
    EXPECT_FALSE(deleteData->isEnabled());
}

TEST_F(SettingsWindowTest, AStoreChangeRedrawsTheFigures)
{
    int hidden = 0;
    hooks.provideHidden(nullptr, [&] { return hidden; }, {});
    open();
    showStorage();
    EXPECT_EQ(text(storagePage(), QStringLiteral("hiddenCount")), QStringLiteral("0"));
    hidden = 4;
    // The counter is a plain local that cannot announce a change, so this call is what makes the
    // page ask the provider again.
    hooks.notifyUserDataChanged();
    EXPECT_EQ(text(storagePage(), QStringLiteral("hiddenCount")), QStringLiteral("4"));
    // One figure above zero is enough to enable deletion; the other providers are not set in this
    // test.
    EXPECT_TRUE(child<QPushButton>(storagePage(), QStringLiteral("deleteYourData"))->isEnabled());
}

// MARK: - Server

TEST_F(SettingsWindowTest, ServerFieldsStoreTheHostsAndEmptyRemovesThem)
{
    open();
    window->showSection(QStringLiteral("Server"));
    // On this page a field's object name is also the key it is stored under, which is why the same
    // string serves for both lookups.
    QLineEdit *api = child<QLineEdit>(window->section<ServerSettings>(), QStringLiteral("githubAPIURL"));
    api->setFocus();
    QTest::keyClicks(api, QStringLiteral("http://127.0.0.1:9/api/v3/"));
    // Typing alone is not relied on to store anything; Return commits the field.
    QTest::keyClick(api, Qt::Key_Return);
    EXPECT_EQ(preferences.stringValue(QStringLiteral("githubAPIURL")),
              QStringLiteral("http://127.0.0.1:9/api/v3/"));

    QLineEdit *client = child<QLineEdit>(window->section<ServerSettings>(), QStringLiteral("githubClientID"));
    client->setFocus();
    QTest::keyClicks(client, QStringLiteral("  Iv1.abc  "));
    QTest::keyClick(client, Qt::Key_Return);
    // The two spaces on either side are trimmed before the value is stored.
    EXPECT_EQ(preferences.stringValue(QStringLiteral("githubClientID")), QStringLiteral("Iv1.abc"));

    api->clear();
    api->setFocus();
    QTest::keyClick(api, Qt::Key_Return);
    // An empty field removes the key altogether instead of storing an empty string, so the setting
    // counts as unset.
    EXPECT_FALSE(preferences.contains(QStringLiteral("githubAPIURL")));
}

TEST_F(SettingsWindowTest, PlainHttpToAnotherServerIsNotStoredAndTheFieldSaysWhy)
{
    open();
    window->showSection(QStringLiteral("Server"));
    // Both address fields follow the same rule, so each goes through the whole sequence with its
    // own key and its own note, named after the key.
    for (const char *key : {"githubAPIURL", "githubWebURL"}) {
        SCOPED_TRACE(key);
        const QString name = QString::fromLatin1(key);
        QLineEdit *field = child<QLineEdit>(window->section<ServerSettings>(), name);
        QLabel *why = child<QLabel>(window->section<ServerSettings>(), name + QStringLiteral("Insecure"));
        // Gives the key an acceptable value first, so that a refused entry can be told from one
        // that merely cleared the setting.
        preferences.setValue(name, QStringLiteral("https://ghe.example.com/"));
        EXPECT_TRUE(why->isHidden());

        field->clear();
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("http://ghe.example.com/api/v3/"));
        QTest::keyClick(field, Qt::Key_Return);
        // The earlier address stays; the field says why the new one was not taken.
        EXPECT_EQ(preferences.stringValue(name), QStringLiteral("https://ghe.example.com/"));
        EXPECT_FALSE(why->isHidden());
        EXPECT_TRUE(why->text().contains(QStringLiteral("unencrypted"))) << why->text().toStdString();
        EXPECT_TRUE(why->text().contains(QStringLiteral("https"))) << why->text().toStdString();

        // https, or http to this computer, is taken and the note goes.
        field->clear();
        QTest::keyClicks(field, QStringLiteral("http://localhost:9/"));
        // Checked before Return is pressed: the note goes as soon as the text is edited into
        // something acceptable, not only when it is stored.
        EXPECT_TRUE(why->isHidden());
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(preferences.stringValue(name), QStringLiteral("http://localhost:9/"));
    }
}

TEST_F(SettingsWindowTest, ServerPageSaysWhichEnvironmentVariablesWin)
{
    // Has to be set before open(), since the page reads the environment while it is being built.
    qputenv("DOVRIN_GITHUB_API_URL", "http://127.0.0.1:1/");
    open();
    // Taken away again at once so that it cannot reach other tests in this process. The page keeps
    // the text it has already worked out. If open() fails an assertion, only open() returns early,
    // so this line still runs.
    qunsetenv("DOVRIN_GITHUB_API_URL");
    QLabel *overrides = child<QLabel>(window->section<ServerSettings>(), QStringLiteral("environmentOverrides"));
    EXPECT_FALSE(overrides->isHidden());
    EXPECT_EQ(overrides->text(), QStringLiteral("The API address is set by DOVRIN_GITHUB_API_URL."));
}

TEST_F(SettingsWindowTest, CheckForUpdatesIsOffUntilAFeedIsSet)
{
    Updater updater(QStringLiteral("1.0.0"), preferences);
    window = make(&updater);
    window->show();
    window->showSection(QStringLiteral("Server"));
    QPushButton *check = child<QPushButton>(window->section<ServerSettings>(), QStringLiteral("checkForUpdates"));
    EXPECT_EQ(check->text(), QStringLiteral("Check for Updates"));
    // No feed address is stored yet, so there is nothing to check against.
    EXPECT_FALSE(check->isEnabled());

    QLineEdit *feed = child<QLineEdit>(window->section<ServerSettings>(), Updater::feedUrlKey);
    QTest::keyClicks(feed, QStringLiteral("https://updates.example.org/dovrin.json"));
    QTest::keyClick(feed, Qt::Key_Return);
    // Storing the address switches on the button and the updater's own action together, without
    // rebuilding the window.
    EXPECT_TRUE(check->isEnabled());
    EXPECT_TRUE(updater.checkAction()->isEnabled());
}

TEST_F(SettingsWindowTest, ADevelopmentBuildNeverOffersTheCheck)
{
    // A feed is already set before the updater is built, so the disabled button can only be due to
    // the version. The test above, with version 1.0.0 and a feed, has it enabled.
    preferences.setValue(Updater::feedUrlKey, QStringLiteral("https://updates.example.org/dovrin.json"));
    Updater updater(QStringLiteral("0.0.0"), preferences);
    window = make(&updater);
    EXPECT_FALSE(child<QPushButton>(window->section<ServerSettings>(), QStringLiteral("checkForUpdates"))->isEnabled());
}

TEST_F(SettingsWindowTest, AnUpdateAlertSaysWhatTheCheckFound)
{
    open();
    // The result is filled in by hand, so the alert is tested without an updater or any network
    // request.
    UpdateCheck found;
    found.outcome = UpdateCheck::Outcome::Available;
    found.message = QStringLiteral("Dovrin 2.0 is available; you have 1.0.");
    // Returns without waiting for an answer, which is why the box can be looked up as a child of
    // the window on the next line.
    updatealert::show(found, window.get());
    auto *box = window->findChild<QMessageBox *>(QStringLiteral("updateAlert"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("A new version of Dovrin is available."));
    // The headline is fixed for this outcome, while the check's own message goes into the smaller
    // text below it.
    EXPECT_EQ(box->informativeText(), found.message);
    box->close();
}

} // namespace
