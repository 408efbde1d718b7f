/*
 * Drives the desktop program's windows, storage banners, tray icon, context menus, quit question
 * and first-paint waits through real widgets, and compares what they show with expected values.
 * Steps that finish only in a later turn of the event loop, such as a closed window going away or
 * a question appearing, are waited for with QTest::qWaitFor, so a QApplication must exist before
 * the tests run. A QPointer or a counter tells when such a step is done. Blocking calls are
 * answered by timers armed before the call, which fire inside the nested event loop. One test
 * changes the application's palette and puts it back, since the other tests share it.
 */
#include "app/AppDelegate.h"
#include "workload/PeopleItems.h"
#include "app/AppContext.h"
#include "app/FirstPaint.h"
#include "foundation/Async.h"
#include "app/ItemWindows.h"
#include "app/MenuBarExtra.h"
#include "app/OpenElsewhereItems.h"
#include "org/OrgSelections.h"
#include "issues/ItemSelections.h"
#include "app/StorageBanners.h"
#include "app/TabbedMainWindow.h"
#include "foundation/Files.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "storage/UserDatabase.h"
#include "ui/ScreenFit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

namespace {

TEST(MainWindow, IsTitledDovrinWithTheApplicationIconAndItsSize)
{
    TabbedMainWindow window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Dovrin"));
    // The expected size comes from the same bounding function rather than a fixed 1280 by 800, so
    // the check also holds on a screen smaller than that.
    EXPECT_EQ(window.size(), screenfit::boundedSize(QSize(1280, 800), screenfit::availableArea(&window)))
        << "1280 by 800, or as much of it as the screen holds";
    EXPECT_EQ(window.tabCount(), 0);
    EXPECT_TRUE(window.tabs()->tabBarAutoHide()) << "the tab bar appears with the second tab";
    const QIcon icon = window.windowIcon();
    ASSERT_FALSE(icon.isNull());
    // Rendered at a known 64 by 64 so that the pixel positions below mean something: (32, 20) lies
    // on the tile, (0, 0) in the corner.
    const QImage drawn = icon.pixmap(QSize(64, 64)).toImage();
    ASSERT_FALSE(drawn.isNull());
    // The logo's tile fills the middle; the corners stay clear.
    EXPECT_EQ(drawn.pixelColor(32, 20).alpha(), 255);
    EXPECT_EQ(drawn.pixelColor(0, 0).alpha(), 0);
}

TEST(MainWindow, LogoIsAnImageResource)
{
    QImageReader reader(QStringLiteral(":/images/logo.svg"));
    // The scaled size has to be set before read(), which then renders the SVG at 128 by 128
    // instead of at the size the file declares.
    reader.setScaledSize(QSize(128, 128));
    const QImage logo = reader.read();
    ASSERT_FALSE(logo.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(logo.size(), QSize(128, 128));
}

TEST(MainWindow, DesktopEntryNamesTheInstalledIconAndProgram)
{
    // The variable must name the source folder when the tests run. Without it the path starts at
    // /resources and the existence check below stops the test.
    const QString path = qEnvironmentVariable("DOVRIN_SOURCE_DIR") + QStringLiteral("/resources/dev.orvik.dovrin.desktop");
    ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
    // QSettings gives empty values for a file that is not there instead of failing, which is why
    // the file's existence is asserted first. A desktop entry is close enough to INI for its
    // format to read these keys.
    QSettings entry(path, QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    EXPECT_EQ(entry.value(QStringLiteral("Type")).toString(), QStringLiteral("Application"));
    EXPECT_EQ(entry.value(QStringLiteral("Name")).toString(), QStringLiteral("Dovrin"));
    EXPECT_EQ(entry.value(QStringLiteral("Exec")).toString(), QStringLiteral("dovrin"));
    // The icon is installed under the desktop file's name (see src/app/CMakeLists.txt).
    EXPECT_EQ(entry.value(QStringLiteral("Icon")).toString(), QStringLiteral("dev.orvik.dovrin"));
}

// Another connection to the store, as another process would hold it.
class Locker
{
public:
    // sqlite3_open takes its file name as UTF-8, whatever the system's own encoding is.
    explicit Locker(const QString &path) { sqlite3_open(path.toUtf8().constData(), &m_db); }
    // Closing a connection rolls back its open transaction, so the lock goes even when a failed
    // ASSERT leaves the block before the ROLLBACK. Closing a null handle does nothing.
    ~Locker() { sqlite3_close(m_db); }
    bool exec(const char *sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

private:
    sqlite3 *m_db = nullptr;
};

TEST(StorageBanners, AFailedSaveShowsABannerUntilASaveWorks)
{
    Preferences preferences;
    UserDatabase database(preferences);
    // The save below meets a lock that is not released while it waits, so the whole wait is spent.
    // A short one keeps the test quick.
    database.setLockWait(20);
    ASSERT_FALSE(database.isInMemory());
    TabbedMainWindow window(&database);
    window.show();
    auto *banners = window.findChild<StorageBanners *>();
    ASSERT_NE(banners, nullptr);
    EXPECT_FALSE(banners->isVisible()) << "nothing to say while saves work";
    EXPECT_EQ(banners->saveErrorBanner(), nullptr);
    EXPECT_EQ(banners->inMemoryBanner(), nullptr);

    {
        Locker locker(database.storePath());
        // An exclusive transaction keeps other connections from writing, so the database's next
        // save must fail. It is asserted because without the lock the save would work and the
        // checks after it would mean nothing.
        ASSERT_TRUE(locker.exec("BEGIN EXCLUSIVE"));
        // No event is processed between this call and the checks, so the failed save has to put
        // the banner up before setHidden returns.
        database.setHidden(QStringLiteral("I_1"), true);
        ASSERT_FALSE(database.lastSaveError().isEmpty());
        ASSERT_NE(banners->saveErrorBanner(), nullptr);
        EXPECT_TRUE(banners->isVisible());
        EXPECT_TRUE(banners->saveErrorBanner()->isVisible());
        EXPECT_EQ(banners->saveErrorBanner()->message(), database.lastSaveError());
        // The lock has to be gone before the next setHidden, whose save is the one expected to
        // work.
        locker.exec("ROLLBACK");
    }

    database.setHidden(QStringLiteral("I_2"), true);
    EXPECT_TRUE(database.lastSaveError().isEmpty());
    // Again checked with no turn of the event loop in between: the accessor must return null at
    // once, even if the widget itself were deleted later.
    EXPECT_EQ(banners->saveErrorBanner(), nullptr) << "a save that works takes the banner away";
    EXPECT_FALSE(banners->isVisible());
}

TEST(StorageBanners, AStoreInMemoryKeepsItsWarningOnScreen)
{
    // A folder where the store file should be: it cannot be opened.
    ASSERT_TRUE(QDir().mkpath(UserDatabase::defaultStorePath()));
    Preferences preferences;
    // The folder has to be in place before this constructor runs, because isInMemory is asked
    // straight after it.
    UserDatabase database(preferences);
    ASSERT_TRUE(database.isInMemory());
    TabbedMainWindow window(&database);
    window.show();
    auto *banners = window.findChild<StorageBanners *>();
    ASSERT_NE(banners, nullptr);
    ASSERT_NE(banners->inMemoryBanner(), nullptr);
    EXPECT_TRUE(banners->inMemoryBanner()->isVisible());
    EXPECT_EQ(banners->inMemoryBanner()->message(), database.storageWarning());
    // A change made while the store is in memory. It must not clear this banner the way a working
    // save clears the save error's.
    database.setHidden(QStringLiteral("I_1"), true);
    EXPECT_TRUE(banners->inMemoryBanner()->isVisible()) << "the warning stays";
}

TEST(KeyedWindows, OneWindowPerKey)
{
    KeyedWindowGroup issues(QStringLiteral("Issue"), QSize(1080, 960));
    QWidget *first = issues.open(QStringLiteral("acme/app#4"));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Issue"));
    EXPECT_EQ(first->size(), screenfit::boundedSize(QSize(1080, 960), screenfit::availableArea(first)))
        << "the group's size, or as much of it as the screen holds";
    // A key opened without a content function gets the placeholder, which names the key in its
    // text. With content, as in the next test, this cast gives null.
    auto *placeholder = qobject_cast<PlaceholderWindow *>(first);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_TRUE(placeholder->text().contains(QStringLiteral("acme/app#4")));
    EXPECT_TRUE(placeholder->text().contains(QStringLiteral("Not available yet.")));

    EXPECT_EQ(issues.open(QStringLiteral("acme/app#4")), first) << "the same key raises its window";
    QWidget *second = issues.open(QStringLiteral("acme/app#5"));
    EXPECT_NE(second, first);
    EXPECT_EQ(issues.count(), 2);

    // Closing destroys the window, but only once the event loop gets to it. The QPointer turns
    // null at that moment, while the plain pointer `first` would dangle, so `first` is not used
    // after the wait.
    QPointer<QWidget> closing = first;
    first->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); }));
    EXPECT_EQ(issues.window(QStringLiteral("acme/app#4")), nullptr);
    // Only checked for not being null: the new window may be allocated at the old one's address,
    // so comparing it with `first` would prove nothing.
    QWidget *again = issues.open(QStringLiteral("acme/app#4"));
    EXPECT_NE(again, nullptr) << "a closed key opens afresh";
    // The window of acme/app#5, still open, and the reopened acme/app#4.
    EXPECT_EQ(issues.count(), 2);
}

TEST(KeyedWindows, ANewKeyShowsWhatItsContentBuildsAtTheGroupsSize)
{
    KeyedWindowGroup issues(QStringLiteral("Issue"), QSize(1080, 960));
    int built = 0;
    // Makes a new page without a parent at each call and counts the calls. The page itself becomes
    // the window, which is why its own title is the one expected below, not the group's.
    const auto content = [&built] {
        ++built;
        auto *page = new QLabel(QStringLiteral("the issue"));
        page->setWindowTitle(QStringLiteral("acme/app#4"));
        return page;
    };
    QWidget *window = issues.open(QStringLiteral("acme/app#4"), content);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(qobject_cast<PlaceholderWindow *>(window), nullptr);
    EXPECT_TRUE(window->isWindow());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("acme/app#4"));
    EXPECT_EQ(window->size(), screenfit::boundedSize(QSize(1080, 960), screenfit::availableArea(window)));
    // The content is passed again on purpose: the group must find the open key first and leave the
    // function uncalled, so `built` stays at 1.
    EXPECT_EQ(issues.open(QStringLiteral("acme/app#4"), content), window);
    EXPECT_EQ(built, 1) << "an open key is raised, not built again";

    QPointer<QWidget> closing = window;
    window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); })) << "a closed window goes";
    EXPECT_EQ(issues.count(), 0);
}

TEST(KeyedWindows, CtrlWClosesTheWindowInFrontAndOnlyIt)
{
    KeyedWindowGroup issues(QStringLiteral("Issue"), QSize(1080, 960));
    const auto content = [] { return new QLabel(QStringLiteral("the issue")); };
    // One window is built from content and the other is a placeholder, so both kinds are closed by
    // the shortcut in this test.
    QWidget *behind = issues.open(QStringLiteral("acme/app#4"), content);
    QWidget *front = issues.open(QStringLiteral("acme/app#5"));
    // Qt matches a shortcut against the active window, so a key sent before the activation has
    // arrived could be lost.
    ASSERT_TRUE(QTest::qWaitForWindowActive(front));
    // Two equal shortcuts in one window would be ambiguous to Qt, which then activates neither in
    // the normal way, and Ctrl+W would stop closing the window.
    EXPECT_EQ(issues.open(QStringLiteral("acme/app#5")), front) << "raising it again makes no second shortcut";

    QPointer<QWidget> closing = front;
    QTest::keyClick(front, Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); })) << "the window in front goes";
    EXPECT_EQ(issues.count(), 1);
    EXPECT_EQ(issues.window(QStringLiteral("acme/app#4")), behind) << "the other stays";

    // The window behind is not sure to become active when the front one closes, so it is activated
    // and waited for before the key is sent.
    behind->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(behind));
    QPointer<QWidget> built = behind;
    QTest::keyClick(behind, Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return built.isNull(); })) << "a built window closes the same way";
    EXPECT_EQ(issues.count(), 0);
}

TEST(KeyedWindows, AHeldCtrlWClosesOnlyTheWindowItWasPressedIn)
{
    // A held key repeats into the window that takes the focus once the first has closed: only the
    // press closes.
    KeyedWindowGroup issues(QStringLiteral("Issue"), QSize(1080, 960));
    QWidget *window = issues.open(QStringLiteral("acme/app#4"));
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Watches for the window's destruction, since a repeat that wrongly closed it would leave
    // `window` dangling. The check below therefore goes through this pointer.
    QPointer<QWidget> closing = window;
    // Qt's own way, as QTest's key clicks take it, to offer a key to the shortcuts: here a repeat.
    qt_sendShortcutOverrideEvent(window, 0, Qt::Key_W, Qt::ControlModifier, QStringLiteral("w"), true);
    // Gives a close set off by the repeat the chance to take effect before the window is looked
    // at.
    QCoreApplication::processEvents();
    EXPECT_TRUE(closing && closing->isVisible()) << "a repeat closes nothing";
    // A real press in the same window shows that the shortcut was live all along, so the repeat
    // was ignored and not merely undelivered.
    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); })) << "the press closes it";
}

TEST(MenuBarExtra, ThePanelOpensBesideTheIconAndOnTheScreen)
{
    const QRect screen(0, 0, 1600, 1000);
    const QSize panel(400, 600);
    // Each case gives the icon's rectangle and the panel's expected top left corner, for a 400 by
    // 600 panel on a 1600 by 1000 screen.
    const struct
    {
        const char *name;
        QRect icon;
        QPoint expected;
    } cases[] = {
        {"a tray at the top: under the icon", QRect(1000, 0, 24, 24), QPoint(1000, 24)},
        {"a tray at the foot: above the icon", QRect(1000, 972, 24, 28), QPoint(1000, 372)},
        {"at the right edge: kept on the screen", QRect(1577, 0, 22, 26), QPoint(1200, 26)},
        {"at the foot's right corner: above and kept on", QRect(1577, 973, 22, 26), QPoint(1200, 373)},
        {"room neither above nor under: from the top", QRect(10, 500, 24, 24), QPoint(10, 400)},
    };
    // Under the icon means y plus height: 0 + 24 = 24. At the foot, 972 + 28 + 600 passes 1000, so
    // the panel goes above at 972 - 600 = 372. At the right, 1577 + 400 passes 1600, so x becomes
    // 1600 - 400 = 1200. For the icon at y 500, under would end at 1124 and above would start at
    // -100, so y is 1000 - 600 = 400. QRect::bottom() is one less than y plus height, which would
    // put these values off by one.
    for (const auto &c : cases)
        EXPECT_EQ(MenuBarExtra::panelPosition(c.icon, panel, screen), c.expected) << c.name;
    // Here 1000 - 1200 gives -200, so the upper bound has to win over the lower one: y is 0 and
    // the panel's foot runs off the screen.
    EXPECT_EQ(MenuBarExtra::panelPosition(QRect(10, 10, 24, 24), QSize(400, 1200), screen), QPoint(10, 0))
        << "taller than the screen: its top stays on it";
}

TEST(MenuBarExtra, ItsLabelIsTheChecklistAndTheCountOfWhatWaits)
{
    const QColor ink(20, 20, 20);
    // Only zero against more than zero picks the symbol; 1 and 12 share one, and the number itself
    // is drawn by labelImage.
    EXPECT_EQ(MenuBarExtra::labelSymbol(0), QStringLiteral("checklist"));
    EXPECT_EQ(MenuBarExtra::labelSymbol(1), QStringLiteral("checklist.unchecked"));
    EXPECT_EQ(MenuBarExtra::labelSymbol(12), QStringLiteral("checklist.unchecked"));

    // Nothing waiting: the symbol alone, filling the picture.
    EXPECT_EQ(MenuBarExtra::labelImage(0, ink), Symbols::image(u"checklist", ink, QSize(64, 64)));

    // Something waiting: the other symbol at the left, the count beside it.
    const int symbol = MenuBarExtra::labelSymbolSide(64);
    const QImage three = MenuBarExtra::labelImage(3, ink);
    // QImage's equality compares the format as well as the pixels, so the expected symbol is
    // converted to the label's format first.
    const QImage expectedSymbol
        = Symbols::image(u"checklist.unchecked", ink, QSize(symbol, symbol)).convertToFormat(three.format());
    EXPECT_EQ(three.copy(0, (64 - symbol) / 2, symbol, symbol), expectedSymbol);
    // Counts the pixels right of the symbol that are more than half opaque, which leaves out faint
    // smoothing at the edges. The symbol's own columns are skipped, so a label without a drawn
    // count gives 0.
    const auto inkBeside = [symbol](const QImage &image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = symbol; x < image.width(); ++x)
                count += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
        return count;
    };
    EXPECT_GT(inkBeside(three), 0) << "the count is drawn beside the symbol";
    EXPECT_NE(three, MenuBarExtra::labelImage(4, ink)) << "each count draws its own digits";

    // The tray icon follows the count.
    Preferences preferences;
    MenuBarExtra extra(new QMenu, preferences);
    // An icon's cache key changes when its contents do. It is taken before the counts are set, so
    // a different key afterwards shows that the icon was replaced.
    const qint64 idle = extra.trayIcon()->icon().cacheKey();
    // The badge and the tooltip show the sum of both counts, 1 + 2 = 3.
    extra.setCounts(1, 2);
    EXPECT_EQ(extra.badgeCount(), 3);
    EXPECT_NE(extra.trayIcon()->icon().cacheKey(), idle);
    EXPECT_EQ(extra.trayIcon()->toolTip(), QStringLiteral("Dovrin: 3 things waiting on you"));

    // Drawn in the text colour of the appearance in force, and again when it changes.
    const QPalette before = QApplication::palette();
    // Compares the tray icon with a label drawn afresh in the given appearance's text colour. The
    // 3 is the sum set above and must change with it. Both sides are brought to one format for the
    // comparison.
    const auto drawnIn = [&extra](Appearance appearance) {
        return extra.trayIcon()->icon().pixmap(64, 64).toImage()
               == MenuBarExtra::labelImage(3, theme::color(ThemeColor::TextPrimary, appearance)).convertToFormat(
                   extra.trayIcon()->icon().pixmap(64, 64).toImage().format());
    };
    // Whatever appearance the test starts in, going from dark to light makes at least one real
    // change, so a label drawn once and kept would fail.
    for (const Appearance appearance : {Appearance::Dark, Appearance::Light}) {
        QApplication::setPalette(theme::palette(appearance));
        EXPECT_TRUE(drawnIn(appearance)) << (appearance == Appearance::Dark ? "dark" : "light");
    }
    // The palette belongs to the whole application, so the tests that follow would otherwise run
    // in the light one.
    QApplication::setPalette(before);
}

TEST(MenuBarExtra, FollowsThePreference)
{
    Preferences preferences;
    MenuBarExtra extra(new QMenu, preferences);
    EXPECT_TRUE(extra.isShown()) << "shown by default";
    // Nothing is called on `extra` itself: it has to notice the changed preference on its own,
    // before set() returns.
    showsMenuBarExtra.set(false, preferences);
    EXPECT_FALSE(extra.isShown());
    EXPECT_FALSE(extra.trayIcon()->isVisible());
    showsMenuBarExtra.set(true, preferences);
    EXPECT_TRUE(extra.isShown());

    showsMenuBarExtra.set(false, preferences);
    // Made while the preference is already off, so this one has no change to react to and must
    // read the value when it is constructed.
    MenuBarExtra later(new QMenu, preferences);
    EXPECT_FALSE(later.isShown()) << "off at launch: no icon until it is turned on";
}

TEST(OpenElsewhereItems, APullRequestsMenuEndsWithItsReviewItem)
{
    const PullRequestReference pull{QStringLiteral("acme"), QStringLiteral("PR_1"), 7, QStringLiteral("Fix login"),
                                    QStringLiteral("acme/app"), QUrl(QStringLiteral("https://github.com/acme/app/pull/7"))};
    QList<QString> pressed;
    openelsewhere::ReviewItem review;
    // Decides whether a destination gets a review item: a pull request's selection yields its
    // reference, and anything else yields nullopt, which means no item.
    review.reference = [&pull](const DetailSelection &destination) -> std::optional<PullRequestReference> {
        if (const auto *byReference = destination.as<PullRequestReferenceSelection>())
            return byReference->reference;
        return std::nullopt;
    };
    // The button takes the parent it is handed. The id is copied into the click handler because
    // the reference passed in may be gone by the time of the click, while `pressed` is captured by
    // reference and has to outlive the button.
    review.makeButton = [&pressed](const PullRequestReference &reference, QWidget *parent) -> QWidget * {
        auto *button = new QPushButton(QStringLiteral("Review with Claude"), parent);
        QObject::connect(button, &QPushButton::clicked, [&pressed, id = reference.id] { pressed.append(id); });
        return button;
    };
    OpenElsewhereAction action;
    action.open = [](const DetailSelection &, OpenPlacement) {};
    // Flattens a menu to its texts with "-" for a separator, so that order and grouping can be
    // compared in one go.
    const auto texts = [](const QMenu &menu) {
        QStringList out;
        for (const QAction *item : menu.actions())
            out.append(item->isSeparator() ? QStringLiteral("-") : item->text());
        return out;
    };

    QWidget window;
    auto *menu = new QMenu(&window);
    openelsewhere::addItems(*menu, action, PullRequestReferenceSelection{pull}, review);
    EXPECT_EQ(texts(*menu), (QStringList{"Open in New Tab", "Open in New Window", "-", "Review with Claude"}));
    QAction *item = menu->actions().last();
    // Deleted with nothing chosen: adding the review item and dropping the menu must not press the
    // button.
    delete menu;
    EXPECT_TRUE(pressed.isEmpty());
    // Chosen, the item presses the button, which outlives the menu in the window.
    menu = new QMenu(&window);
    // With no action the two placement items are left out and so is the separator, so the menu
    // does not begin with a line.
    openelsewhere::addItems(*menu, std::nullopt, PullRequestReferenceSelection{pull}, review);
    EXPECT_EQ(texts(*menu), QStringList{"Review with Claude"}) << "without an action the review item alone";
    item = menu->actions().last();
    item->trigger();
    delete menu;
    // One entry only: the first menu, deleted without a choice, added nothing.
    EXPECT_EQ(pressed, QList<QString>{QStringLiteral("PR_1")});
    EXPECT_NE(window.findChild<QPushButton *>(), nullptr);

    QMenu forIssue;
    // The lookup above returns nullopt for an issue, and with no action either, the menu stays
    // empty.
    openelsewhere::addItems(forIssue, std::nullopt, IssueSelection{QStringLiteral("I_1")}, review);
    EXPECT_TRUE(forIssue.actions().isEmpty()) << "no review item for an issue";
}

TEST(OpenElsewhereItems, OfferTabAndWindowOnlyWithAnActionAndSeveralWindows)
{
    const DetailSelection issue = IssueSelection{QStringLiteral("I_1")};
    const SidebarItem repository = peopleitems::repository(QStringLiteral("acme/app"));
    QList<std::pair<QString, OpenPlacement>> calls;
    OpenElsewhereAction action;
    // Records the id and the placement. A selection that is not an issue would be recorded with an
    // empty id and fail the comparison at the end.
    action.open = [&](const DetailSelection &selection, OpenPlacement placement) {
        const auto *opened = selection.as<IssueSelection>();
        calls.append({opened ? opened->id : QString(), placement});
    };
    action.openSidebar = [&](const SidebarItem &item, OpenPlacement placement) { calls.append({item.value, placement}); };

    QMenu none;
    openelsewhere::addItems(none, std::nullopt, issue);
    openelsewhere::addItems(none, std::nullopt, repository);
    // An action is given here, so it is the last argument, false for a single window, that holds
    // the items back.
    openelsewhere::addItems(none, action, issue, false);
    EXPECT_TRUE(none.actions().isEmpty()) << "no action, or one window only: nothing";

    QMenu forDetail;
    openelsewhere::addItems(forDetail, action, issue);
    // The two items and a separator after them, which sets them off from whatever the caller adds
    // next.
    ASSERT_EQ(forDetail.actions().size(), 3);
    EXPECT_EQ(forDetail.actions().at(0)->text(), QStringLiteral("Open in New Tab"));
    EXPECT_EQ(forDetail.actions().at(1)->text(), QStringLiteral("Open in New Window"));
    EXPECT_TRUE(forDetail.actions().at(2)->isSeparator());
    forDetail.actions().at(0)->trigger();
    forDetail.actions().at(1)->trigger();

    QMenu forSidebar;
    openelsewhere::addItems(forSidebar, action, repository);
    forSidebar.actions().at(1)->trigger();

    // In the order of the triggers: the detail menu's tab and window items through `open`, then
    // the sidebar menu's window item through `openSidebar`.
    EXPECT_EQ(calls, (QList<std::pair<QString, OpenPlacement>>{{QStringLiteral("I_1"), OpenPlacement::Tab},
                                                               {QStringLiteral("I_1"), OpenPlacement::Window},
                                                               {QStringLiteral("acme/app"), OpenPlacement::Window}}));
}

// Answers the quit question, once it is on screen, with the button titled `answer`.
void answerQuitQuestion(AppDelegate &delegate, const QString &answer, QString *message, QString *details)
{
    // Must be called before shouldTerminate, which does not return until the question is answered;
    // the timer fires in the event loop running meanwhile. The title is copied because this
    // function has returned by then, but the delegate and both strings are used through reference
    // and pointers and have to outlive the answer.
    QTimer::singleShot(0, [&delegate, answer, message, details] {
        ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.quitQuestion() && delegate.quitQuestion()->isVisible(); }));
        // The texts are copied out before any click, since the click ends the question and the box
        // may go with it.
        QMessageBox *box = delegate.quitQuestion();
        *message = box->text();
        *details = box->informativeText();
        // The title has to match the button's text exactly: if no button bears it, nothing is
        // clicked and the question stays open.
        for (QAbstractButton *button : box->buttons())
            if (button->text() == answer)
                button->click();
    });
}

TEST(AppDelegate, QuitsWithoutAskingWhileNoSessionRuns)
{
    AppDelegate delegate;
    // The delegate counts as having a session store only after setLiveSessions. Both states are
    // tried, no function at all and one that returns an empty list, and neither may ask.
    EXPECT_FALSE(delegate.hasSessionStore());
    EXPECT_TRUE(delegate.shouldTerminate());
    delegate.setLiveSessions([] { return QList<RunningSession>{}; });
    EXPECT_TRUE(delegate.shouldTerminate());
    EXPECT_EQ(delegate.quitQuestion(), nullptr);
}

TEST(AppDelegate, AsksWhileSessionsRunAndQuitsOnlyWhenConfirmed)
{
    AppDelegate delegate;
    delegate.setLiveSessions(
        [] { return QList<RunningSession>{{12, QStringLiteral("Fix the login"), RunningSession::State::Idle, false}}; });

    QString message;
    QString details;
    answerQuitQuestion(delegate, QStringLiteral("Cancel"), &message, &details);
    EXPECT_FALSE(delegate.shouldTerminate());
    EXPECT_EQ(message, QStringLiteral("Quit and end the Claude Code session?"));
    // One line for each session with its number, title and state, where Idle reads "Your turn"; a
    // blank line then parts the list from the text after it.
    EXPECT_TRUE(details.startsWith(QStringLiteral("• #12 Fix the login: Your turn\n\n")));

    // The helper answers one question only, so it is armed again for the second try. The cancelled
    // one must not have been remembered.
    answerQuitQuestion(delegate, QStringLiteral("Quit and End Session"), &message, &details);
    EXPECT_TRUE(delegate.shouldTerminate());
    // No answer is armed for this call. If the question came up again, nothing would press a
    // button in it.
    EXPECT_TRUE(delegate.shouldTerminate()) << "a confirmed quit is not asked about again";
}

TEST(AppDelegate, AQuitEventWaitsForTheAnswer)
{
    AppDelegate delegate;
    delegate.setLiveSessions(
        [] { return QList<RunningSession>{{3, QStringLiteral("Docs"), RunningSession::State::Working, false}}; });
    QString message;
    QString details;
    answerQuitQuestion(delegate, QStringLiteral("Cancel"), &message, &details);
    QEvent quit(QEvent::Quit);
    // The filter is called directly, without sending the event. It asks the same question as
    // shouldTerminate, and returning true is how a Qt event filter stops an event.
    EXPECT_TRUE(delegate.eventFilter(qApp, &quit)) << "a cancelled quit is swallowed";
    EXPECT_TRUE(details.contains(QStringLiteral("One is working now")));
}

// A signal from the system quits while sessions run: no question is asked, and one already on
// screen closes and lets the quit through.
TEST(AppDelegate, ASignalFromTheSystemQuitsWithoutAQuestion)
{
    const QList<RunningSession> running{{7, QStringLiteral("Cache"), RunningSession::State::Idle, false}};
    {
        // In a block with its own delegate, because quitWithoutAsking stays in force and would
        // keep the second delegate's question from ever opening.
        AppDelegate delegate;
        delegate.setLiveSessions([&] { return running; });
        delegate.quitWithoutAsking();
        QEvent quit(QEvent::Quit);
        // False hands the event on. No answer is armed, so a question here would have nobody to
        // close it.
        EXPECT_FALSE(delegate.eventFilter(qApp, &quit)) << "the quit goes through";
        EXPECT_EQ(delegate.quitQuestion(), nullptr);
    }
    AppDelegate delegate;
    delegate.setLiveSessions([&] { return running; });
    bool signalled = false;
    // Runs while shouldTerminate below is waiting, and signals only once the question can be seen,
    // so it is the open question that gets closed.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.quitQuestion() && delegate.quitQuestion()->isVisible(); }));
        signalled = true;
        delegate.quitWithoutAsking();
    });
    // True although no button was pressed: closing the question this way counts as consent, unlike
    // Cancel.
    EXPECT_TRUE(delegate.shouldTerminate());
    // Without this, a shouldTerminate that returned true without asking would pass the test as
    // well.
    EXPECT_TRUE(signalled);
    EXPECT_EQ(delegate.quitQuestion(), nullptr);
}

// An outside title turning its direction stays inside its own line of the question.
TEST(QuitGuard, AnIssueTitleCannotReverseTheQuestionsWords)
{
    // U+202E makes the text after it run from right to left until something ends it, so unbounded
    // it would also turn the words that follow the title.
    const QString hostile = QStringLiteral("Fix \u202Eeht nigol");
    const std::optional<QuitAlert> alert
        = quitguard::alertFor({{4, hostile, RunningSession::State::Idle, false}});
    ASSERT_TRUE(alert);
    const QString line = alert->informativeText.section(u'\n', 0, 0);
    // The title is wrapped in U+2068, which opens an isolate, and U+2069, which closes it and ends
    // the override inside. The ": Your turn" after it keeps its direction, and the title's own
    // characters are left as they were.
    EXPECT_EQ(line, QStringLiteral("• #4 \u2068Fix \u202Eeht nigol\u2069: Your turn"));
}

TEST(AppDelegate, RoutesEveryAnswerToItsHandler)
{
    AppDelegate delegate;
    QList<NotificationRoute> reviews;
    QList<NotificationRoute> sessions;
    delegate.setReviewHandler([&](const NotificationRoute &route) { reviews.append(route); });
    delegate.setSessionHandler([&](const NotificationRoute &route) { sessions.append(route); });

    // The key in the map picks the handler, here "review", and a plain click, "default", arrives
    // there as the action "review:open".
    delegate.route({{QStringLiteral("review"), QStringLiteral("PR_1")}}, QStringLiteral("default"));
    ASSERT_EQ(reviews.size(), 1);
    EXPECT_EQ(reviews[0].action, QStringLiteral("review:open"));

    const QVariantMap session{{QStringLiteral("session"), QStringLiteral("1b4e28ba-2fa1-11d2-883f-0016d3cca427")}};
    delegate.route(session, QStringLiteral("default"));
    EXPECT_TRUE(sessions.isEmpty()) << "without the session store a session answer goes nowhere";
    // Setting the live sessions, even an empty list, is what gives the delegate its session store.
    // The same map that was dropped above is now delivered.
    delegate.setLiveSessions([] { return QList<RunningSession>{}; });
    delegate.route(session, QStringLiteral("keys:yes"));
    ASSERT_EQ(sessions.size(), 1);
    // The part after "keys:" becomes the reply, so "keys:yes" gives "yes".
    EXPECT_EQ(sessions[0].reply, QStringLiteral("yes"));
}

} // namespace

TEST(FirstPaint, AWaitForTheFirstFrameEndsWhenItIsDrawnOrTheBoundPassesAndAtOnceWhenTheProgramQuits)
{
    using namespace std::chrono_literals;
    QWidget window;
    window.resize(200, 100);
    // Started before show(), so the first frame cannot be drawn unseen. The bound of 60 s is
    // longer than the 10 s allowed below, so a result in time comes from the frame and not from
    // the bound.
    QCoro::Task<bool> drawn = firstpaint::painted(&window, 60s);
    window.show();
    EXPECT_TRUE(async::runToCompletion(std::move(drawn), 10s)) << "drawn";
    QWidget hidden;
    // This widget is never shown, so only the bound can end the wait. The result is true here too:
    // it tells going on from quitting, not drawn from undrawn.
    EXPECT_TRUE(async::runToCompletion(firstpaint::painted(&hidden, 20ms), 5s)) << "the bound passed";

    // The program quits before the frame: the wait ends within the quit, since no later turn of the
    // event loop would end it, and says so.
    QCoro::Task<bool> quit = firstpaint::painted(&hidden, 60s);
    EXPECT_FALSE(quit.isReady());
    // Queued before exec() so that the exit happens inside the running loop, with the wait still
    // pending.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    // Checked before runToCompletion is called, because that could let the wait finish by itself
    // and hide that the quit had not ended it.
    ASSERT_TRUE(quit.isReady()) << "ended by the quit";
    EXPECT_FALSE(async::runToCompletion(std::move(quit)));
}

TEST(FirstPaint, WhatWaitsForAWindowsFirstFrameRunsOnceItIsDrawnAndNotAfterItsOwnerWent)
{
    using namespace std::chrono_literals;
    // Drawn: called once the paint is over, well before the bound.
    QWidget window;
    window.resize(200, 100);
    QObject owner;
    int called = 0;
    // `called` is captured by reference and shared by the four waits in this test, so each stage
    // expects one more than the last. The owner is the object whose destruction cancels the call.
    firstpaint::whenPainted(&window, 60s, &owner, [&called] { ++called; });
    EXPECT_EQ(called, 0) << "not within the call";
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&called] { return called == 1; }, 10'000));
    // Leaves time for a second call to show itself, which the wait for exactly 1 would have
    // missed.
    QTest::qWait(50);
    EXPECT_EQ(called, 1) << "once";

    // No window: on the next turn.
    firstpaint::whenPainted(nullptr, 60s, &owner, [&called] { ++called; });
    ASSERT_TRUE(QTest::qWaitFor([&called] { return called == 2; }, 1'000));

    // A window never drawn: after the bound.
    QWidget hidden;
    firstpaint::whenPainted(&hidden, 20ms, &owner, [&called] { ++called; });
    ASSERT_TRUE(QTest::qWaitFor([&called] { return called == 3; }, 5'000));

    // The owner gone first: never called, and nothing is left waiting.
    {
        // Destroyed at the end of this block, before the event loop has turned again, so the
        // callback has had no chance to run.
        QObject gone;
        firstpaint::whenPainted(&hidden, 20ms, &gone, [&called] { ++called; });
    }
    // Waits five times the 20 ms bound, so a callback that had survived its owner would have
    // raised the count to 4 by now.
    QTest::qWait(100);
    EXPECT_EQ(called, 3);
}
