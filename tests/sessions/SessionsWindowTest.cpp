#include "sessions/views/SessionsWindow.h"

#include "foundation/Async.h"
#include "foundation/Files.h"
#include "foundation/FilesTesting.h"
#include "foundation/Json.h"
#include "sessions/SessionStore.h"
#include "sessions/views/SessionPanel.h"
#include "sessions/views/SessionTab.h"
#include "sessions/views/SessionTabBar.h"
#include "sessions/views/SessionViewRules.h"
#include "sessions/views/TerminalHost.h"
#include "support/QtPrinters.h"
#include "ui/Banner.h"
#include "ui/Kit.h"
#include "ui/PathLabel.h"
#include "MadeSession.h"
#include "WaitUntil.h"

#include <QAction>
#include <QHelpEvent>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cerrno>

using namespace sessionviews;

namespace {

QStringList menuTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("—") : action->text());
    return texts;
}

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class SessionsWindowTest : public ::testing::Test
{
protected:
    SessionsEnvironment environment()
    {
        SessionsEnvironment made{store, preferences};
        made.openIssue = [this](const IssueReference &issue) { openedIssues.append(issue.id); };
        made.startedAt = startedAt;
        made.terminals.ensure = [this](const CodeSession &session) -> QWidget * {
            QWidget *&container = containers[session.id];
            if (!container)
                container = new QWidget;
            // As the store does: a start only when the terminal's process does not run.
            if (!running.contains(session.id)) {
                started.append(session.id);
                running.insert(session.id);
                store.setState(session.id, SessionState::starting);
            }
            return container;
        };
        made.terminals.exists = [this](const QUuid &id) { return containers.contains(id); };
        made.terminals.isRunning = [this](const QUuid &id) { return running.contains(id); };
        made.terminals.stop = [this](const QUuid &id) {
            running.remove(id);
            store.setState(id, SessionState::stopped);
        };
        return made;
    }

    CodeSession add(qint64 number, const QString &title, QDateTime createdAt = {})
    {
        CodeSession session = makeSession(number, title, createdAt.isValid() ? createdAt : startedAt.addSecs(60 * number));
        store.addSession(session);
        return session;
    }

    //! Marks a session as waiting, strictly later than the mark before.
    void markWaiting(const QUuid &id)
    {
        const QDateTime previous = QDateTime::currentDateTimeUtc();
        while (QDateTime::currentDateTimeUtc() <= previous) {
        }
        store.notify(id, QStringLiteral("Needs you"), QString(), false);
    }

    //! Six sessions, each in a tab, the `selected` one (1 to 6) selected.
    QList<CodeSession> sixTabs(int selected)
    {
        QList<CodeSession> sessions;
        for (int number = 1; number <= 6; ++number) {
            sessions.append(add(number, QStringLiteral("Fix %1").arg(number)));
            store.openTab(sessions.last().id);
        }
        store.setSelectedTab(sessions.at(selected - 1).id);
        return sessions;
    }

    //! Whether the tab is whole in the strip's visible part.
    static bool wholeInStrip(SessionTabBar &bar, QWidget *item)
    {
        QScrollArea *strip = bar.tabStrip();
        const QRect place(item->mapTo(strip->viewport(), QPoint(0, 0)), item->size());
        return strip->viewport()->rect().contains(place);
    }

    ~SessionsWindowTest() override { qDeleteAll(containers); }

    Preferences preferences;
    SessionStore store{preferences, nullptr};
    QDateTime startedAt = QDateTime::currentDateTimeUtc();
    QHash<QUuid, QWidget *> containers;
    QSet<QUuid> running;
    QList<QUuid> started;
    QStringList openedIssues;
};

} // namespace

TEST_F(SessionsWindowTest, WithoutASessionTheWindowShowsItsPlaceholder)
{
    SessionsWindow window(environment());
    window.show();
    EXPECT_EQ(window.showing(), u"placeholder");
    EXPECT_EQ(window.titles(), (WindowTitles{QStringLiteral("Claude Code"), QString()}));
    EXPECT_EQ(window.windowTitle(), u"Claude Code");
    EXPECT_EQ(window.placeholder()->findChild<QLabel *>(QStringLiteral("placeholderTitle"))->text(), u"No sessions open");
    EXPECT_EQ(window.placeholder()->findChild<QLabel *>(QStringLiteral("placeholderDescription"))->text(),
              u"Work on This on an issue opens its session here, or + opens one already started.");
}

TEST_F(SessionsWindowTest, TitlesFollowTheOverviewAndTheSelectedSession)
{
    CodeSession fix = add(12, QStringLiteral("Fix login"));
    CodeSession review = makeSession(12, QStringLiteral("Fix login"), startedAt);
    review.role = QStringLiteral("Reviewer");
    review.parentID = fix.id;
    store.addSession(review);
    SessionsWindow window(environment());
    store.openTab(fix.id);
    EXPECT_EQ(window.showing(), u"one");
    EXPECT_EQ(window.titles(), (WindowTitles{QStringLiteral("acme/api#12"), QStringLiteral("Fix login")}));
    store.openTab(review.id);
    EXPECT_EQ(window.titles(), (WindowTitles{QStringLiteral("acme/api#12"), QStringLiteral("Reviewer: Fix login")}));

    store.setShowingOverview(true);
    EXPECT_EQ(window.showing(), u"overview");
    EXPECT_EQ(window.titles(), (WindowTitles{QStringLiteral("Claude Code"), QStringLiteral("Every session")}));
    // Close Tab still closes the selected tab under the overview.
    window.closeTab();
    EXPECT_EQ(store.tabs(), QList<QUuid>{fix.id});
    EXPECT_EQ(window.titles().subtitle, u"Every session");
}

TEST_F(SessionsWindowTest, AnIssueTitlesControlsNeverReachTheWindowTitle)
{
    const CodeSession hostile
        = add(7, QStringLiteral("\x1b]0;owned\x07" "Fix \x1b[31mlogin\x1b[0m\x1b[2J\x1b]52;c;aGk=\x07 now\x07"));
    store.openTab(hostile.id);
    SessionsWindow window(environment());
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("acme/api#7 — Fix login now"));
    for (const QChar c : window.windowTitle())
        EXPECT_FALSE(c.category() == QChar::Other_Control) << int(c.unicode());
}

TEST_F(SessionsWindowTest, ASelectedIdWithoutASessionShowsThePlaceholder)
{
    const CodeSession fix = add(12, QStringLiteral("Fix login"));
    const CodeSession other = add(13, QStringLiteral("Speed up search"));
    store.openTab(fix.id);
    store.openTab(other.id);
    SessionsWindow window(environment());
    store.removeSession(other.id);
    store.setSelectedTab(other.id);
    ASSERT_EQ(store.selectedTab(), other.id);
    EXPECT_EQ(window.showing(), u"placeholder");
    EXPECT_EQ(window.titles().title, u"Claude Code");
    EXPECT_EQ(window.tabBar()->items().size(), 1);
}

TEST_F(SessionsWindowTest, ASessionBesideTheSelectedOneSharesTheWindow)
{
    const CodeSession fix = add(12, QStringLiteral("Fix login"));
    const CodeSession search = add(13, QStringLiteral("Speed up search"));
    store.openTab(fix.id);
    SessionsWindow window(environment());
    window.show();

    // Beside itself: shown once, full width.
    store.setBesideTab(fix.id);
    EXPECT_EQ(window.showing(), u"one");
    // Beside a session whose tab is closed: looked up among all sessions.
    store.setBesideTab(search.id);
    EXPECT_EQ(window.showing(), u"two");
    ASSERT_EQ(window.panes().size(), 2);
    auto *leading = qobject_cast<SessionTab *>(window.panes().at(0));
    auto *trailing = qobject_cast<SessionTab *>(window.panes().at(1));
    ASSERT_TRUE(leading && trailing);
    EXPECT_EQ(leading->sessionId(), fix.id);
    EXPECT_EQ(trailing->sessionId(), search.id);
    EXPECT_TRUE(leading->isCompact() && trailing->isCompact());
    // Compact tabs hide their panel until asked; only the beside one can stop being beside.
    EXPECT_FALSE(leading->panelVisible());
    EXPECT_FALSE(leading->stopBesideButton()->isVisibleTo(leading));
    EXPECT_TRUE(trailing->stopBesideButton()->isVisibleTo(trailing));
    EXPECT_EQ(trailing->panelButton()->toolTip(), u"Show the side panel");
    trailing->panelButton()->click();
    EXPECT_TRUE(trailing->panelVisible());
    EXPECT_EQ(trailing->panelButton()->toolTip(), u"Hide the side panel");
    trailing->stopBesideButton()->click();
    EXPECT_FALSE(store.besideTab().has_value());
    EXPECT_EQ(window.showing(), u"one");

    // An id that names no session: the selected session alone.
    store.setBesideTab(QUuid::createUuid());
    EXPECT_EQ(window.showing(), u"one");
    ASSERT_EQ(window.panes().size(), 1);
    EXPECT_FALSE(qobject_cast<SessionTab *>(window.panes().first())->isCompact());
}

TEST_F(SessionsWindowTest, TwoSessionsWithTheirPanelsOnALaptopScreenScrollRatherThanOverlap)
{
    // Two compact tabs with their side panels need some 1,400 points, more than a laptop's screen: each keeps its own
    // width and the window scrolls sideways, rather than a panel being drawn over the other column.
    const CodeSession fix = add(12, QStringLiteral("Fix login"));
    const CodeSession search = add(13, QStringLiteral("Speed up search"));
    store.openTab(fix.id);
    store.setBesideTab(search.id);
    SessionsWindow window(environment());
    window.resize(1100, 700);
    window.show();
    ASSERT_EQ(window.panes().size(), 2);
    QList<SessionTab *> tabs;
    for (QWidget *pane : window.panes()) {
        tabs.append(qobject_cast<SessionTab *>(pane));
        ASSERT_NE(tabs.last(), nullptr);
        tabs.last()->panelButton()->click();
    }
    QCoreApplication::processEvents();
    for (SessionTab *tab : tabs) {
        ASSERT_TRUE(tab->panelVisible());
        EXPECT_GE(tab->width(), tab->minimumSizeHint().width()) << "a tab is never squeezed below its minimum";
        // The header's buttons stay clear of the side panel.
        const QRect button(tab->panelButton()->mapTo(tab, QPoint(0, 0)), tab->panelButton()->size());
        EXPECT_LE(button.right(), tab->sidePanel()->mapTo(tab, QPoint(0, 0)).x());
        EXPECT_GE(tab->sidePanel()->width(), 340);
    }
    auto *scroll = window.findChild<QScrollArea *>(QStringLiteral("sessionScroll"));
    ASSERT_NE(scroll, nullptr);
    // The scroll bars are shown in a turn of their own after their range changes.
    QCoreApplication::processEvents();
    EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);
    EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());

    // One session whose columns fit the window takes its width without scrolling (the test's
    // screen is 800 points wide: the panel is hidden to fit it).
    store.setBesideTab(std::nullopt);
    EXPECT_EQ(window.showing(), u"one");
    auto *alone = qobject_cast<SessionTab *>(window.panes().first());
    ASSERT_NE(alone, nullptr);
    alone->setPanelShown(false);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(scroll->widget()->width(), scroll->viewport()->width());
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
}

TEST_F(SessionsWindowTest, ShowingAnotherSessionMakesAFreshPane)
{
    const CodeSession fix = add(12, QStringLiteral("Fix login"));
    const CodeSession search = add(13, QStringLiteral("Speed up search"));
    store.openTab(fix.id);
    store.openTab(search.id);
    SessionsWindow window(environment());
    window.show();
    auto *tab = qobject_cast<SessionTab *>(window.panes().first());
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(tab->panelVisible());
    tab->setPanelShown(false);
    store.setSelectedTab(fix.id);
    store.setSelectedTab(search.id);
    flushDeletes();
    auto *again = qobject_cast<SessionTab *>(window.panes().first());
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->panelVisible());
}

TEST_F(SessionsWindowTest, CloseTabOnTheLastTabClosesTheWindow)
{
    const CodeSession fix = add(12, QStringLiteral("Fix login"));
    store.openTab(fix.id);
    SessionsWindow window(environment());
    window.show();
    ASSERT_TRUE(window.isVisible());
    window.closeTab();
    EXPECT_TRUE(store.tabs().isEmpty());
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(store.windowIsKey());
    // The session itself goes on.
    EXPECT_NE(store.session(fix.id), nullptr);
    window.show();
    EXPECT_EQ(window.showing(), u"placeholder");
}

TEST_F(SessionsWindowTest, NextAndPreviousTabWrap)
{
    const CodeSession a = add(1, QStringLiteral("A"));
    const CodeSession b = add(2, QStringLiteral("B"));
    const CodeSession c = add(3, QStringLiteral("C"));
    for (const CodeSession &session : {a, b, c})
        store.openTab(session.id);
    SessionsWindow window(environment());
    ASSERT_EQ(store.selectedTab(), c.id);
    window.nextTab();
    EXPECT_EQ(store.selectedTab(), a.id);
    window.previousTab();
    EXPECT_EQ(store.selectedTab(), c.id);
}

TEST_F(SessionsWindowTest, TheWaitingButtonCountsSessionsStillHeldAndGoesToTheEarliest)
{
    const CodeSession first = add(1, QStringLiteral("First"));
    const CodeSession second = add(2, QStringLiteral("Second"));
    const CodeSession gone = add(3, QStringLiteral("Gone"));
    SessionTabBar bar(environment());
    bar.show();
    EXPECT_FALSE(bar.waitingButton()->isVisible());

    markWaiting(gone.id);
    markWaiting(second.id);
    markWaiting(first.id);
    store.removeSession(gone.id);
    EXPECT_TRUE(bar.waitingButton()->isVisible());
    EXPECT_EQ(bar.waitingButton()->text(), u"2 waiting");
    EXPECT_EQ(bar.waitingButton()->toolTip(), u"Go to the session waiting on you longest (Ctrl+Shift+J)");
    EXPECT_EQ(longestWaiting(store), second.id);

    store.setShowingOverview(true);
    bar.waitingButton()->click();
    EXPECT_EQ(store.tabs(), QList<QUuid>{second.id});
    EXPECT_EQ(store.selectedTab(), second.id);
    EXPECT_TRUE(store.showingOverview());

    store.clearAttention(second.id);
    EXPECT_EQ(bar.waitingButton()->text(), u"1 waiting");
    store.clearAttention(first.id);
    EXPECT_FALSE(bar.waitingButton()->isVisible());
}

TEST_F(SessionsWindowTest, ThePlusMenuListsClosedSessionsAndMarksStaleOnes)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    CodeSession old = makeSession(42, QStringLiteral("Old work"), now.addSecs(-259201));
    store.addSession(old);
    CodeSession planning = makeSession(0, QStringLiteral("Roadmap"), now.addSecs(-10));
    planning.planning = PlanningInfo{};
    store.addSession(planning);
    CodeSession archived = makeSession(7, QStringLiteral("Archived"), now.addSecs(-5));
    archived.archivedAt = now;
    store.addSession(archived);
    const CodeSession open = add(9, QStringLiteral("Open"), now);
    store.openTab(open.id);

    SessionTabBar bar(environment());
    EXPECT_EQ(menuTexts(bar.plusMenu()),
              (QStringList{QStringLiteral("Roadmap"), QStringLiteral("#42 Old work (stale)")}));
    // A running terminal is never stale.
    running.insert(old.id);
    EXPECT_EQ(menuTexts(bar.plusMenu()).last(), u"#42 Old work");

    bar.plusMenu()->actions().last()->trigger();
    EXPECT_EQ(store.tabs(), (QList<QUuid>{open.id, old.id}));
    store.openTab(planning.id);
    EXPECT_EQ(menuTexts(bar.plusMenu()), QStringList{QStringLiteral("Every session is open")});
    EXPECT_FALSE(bar.plusMenu()->actions().first()->isEnabled());
}

// A title that turns the text's direction turns only itself: in the closed sessions' list, the
// window's title and a tab's help, the words around it keep their order.
TEST_F(SessionsWindowTest, AnIssueTitleCannotTurnTheWordsAroundIt)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString hostile = QStringLiteral("Fix \u202Enigol");
    const QString isolated = QStringLiteral("\u2068Fix \u202Enigol\u2069");
    const CodeSession old = add(42, hostile, now.addSecs(-259201));
    const CodeSession open = add(9, QStringLiteral("Open"), now);
    store.openTab(open.id);

    SessionTabBar bar(environment());
    EXPECT_EQ(menuTexts(bar.plusMenu()), QStringList{QStringLiteral("#42 ") + isolated + QStringLiteral(" (stale)")});
    EXPECT_EQ(sessionviews::windowTitles(false, &old).subtitle, isolated);
    EXPECT_TRUE(sessionviews::tabHelp(old, std::nullopt).contains(isolated + QStringLiteral(". ")));
}

TEST_F(SessionsWindowTest, StaleIsThreeDaysWithoutActivity)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    CodeSession session = makeSession(1, QStringLiteral("A"), now.addDays(-10));
    EXPECT_TRUE(isStale(session, false, std::nullopt, now));
    EXPECT_FALSE(isStale(session, true, std::nullopt, now));
    EXPECT_FALSE(isStale(session, false, now.addSecs(-259200), now));
    EXPECT_TRUE(isStale(session, false, now.addSecs(-259201), now));
    session.lastActiveAt = now.addSecs(-60);
    EXPECT_FALSE(isStale(session, false, std::nullopt, now));
}

TEST_F(SessionsWindowTest, ATabsCloseButtonGoesOnceItsMenuClosesWithThePointerElsewhere)
{
    const CodeSession fix = add(12, QStringLiteral("Fix login"));
    const CodeSession search = add(13, QStringLiteral("Speed up search"));
    store.openTab(fix.id);
    store.openTab(search.id);
    store.setSelectedTab(fix.id);
    SessionTabBar bar(environment());
    bar.show();
    SessionTabItem *other = bar.items().at(1);
    QEnterEvent enter(QPointF(5, 5), other->mapTo(other->window(), QPointF(5, 5)), other->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(other, &enter);
    ASSERT_TRUE(other->closeButton()->isVisible()) << "shown while the pointer is over the tab";

    // The menu takes the pointer: no leave reaches the tab, and the pointer ends up elsewhere.
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5), other->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(other, &request);
    auto *menu = other->findChild<QMenu *>();
    ASSERT_NE(menu, nullptr);
    QCursor::setPos(other->mapToGlobal(QPoint(other->geometry().width() + 300, other->geometry().height() + 300)));
    menu->hide();
    EXPECT_FALSE(other->closeButton()->isVisible()) << "not left behind on a tab the pointer has left";
    EXPECT_TRUE(bar.items().at(0)->closeButton()->isVisible()) << "the selected tab keeps its own";
}

TEST_F(SessionsWindowTest, TabItemsShowStateNumberKindAndWaiting)
{
    const CodeSession fix = add(12, QStringLiteral("Fix login"));
    CodeSession helper = makeSession(12, QStringLiteral("Fix login"), startedAt);
    helper.parentID = fix.id;
    helper.isReviewer = true;
    helper.role = QStringLiteral("Reviewer");
    store.addSession(helper);
    CodeSession planning = makeSession(0, QStringLiteral("Roadmap"), startedAt);
    planning.planning = PlanningInfo{};
    store.addSession(planning);
    for (const CodeSession &session : {fix, helper, planning})
        store.openTab(session.id);
    store.setSelectedTab(fix.id);

    SessionTabBar bar(environment());
    bar.show();
    const QList<SessionTabItem *> items = bar.items();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->numberLabel()->text(), u"#12");
    EXPECT_FALSE(items[0]->kindLabel()->isVisible());
    EXPECT_EQ(items[1]->kindLabel()->property("symbol").toString(), u"eye");
    EXPECT_FALSE(items[2]->numberLabel()->isVisible());
    EXPECT_EQ(items[2]->kindLabel()->property("symbol").toString(), u"list.bullet.clipboard");
    EXPECT_EQ(items[0]->toolTip(), u"acme/api#12: Fix login. Stopped.");
    EXPECT_EQ(items[2]->toolTip(), u"acme/api#0: Roadmap. Stopped.");
    EXPECT_TRUE(items[0]->isSelected());
    EXPECT_TRUE(items[0]->closeButton()->isVisible());
    EXPECT_FALSE(items[1]->closeButton()->isVisible());

    store.setState(fix.id, SessionState::idle);
    EXPECT_EQ(items[0]->toolTip(), u"acme/api#12: Fix login. Your turn.");
    EXPECT_EQ(items[0]->dot()->color(), stateColor(SessionState::idle));
    markWaiting(helper.id);
    EXPECT_TRUE(items[1]->dot()->isRinged());
    EXPECT_EQ(items[1]->titleLabel()->font().weight(), QFont::DemiBold);
    store.clearAttention(helper.id);
    EXPECT_FALSE(items[1]->dot()->isRinged());
    EXPECT_EQ(items[1]->titleLabel()->font().weight(), QFont::Normal);

    // While the overview shows, no tab is selected.
    store.setShowingOverview(true);
    EXPECT_FALSE(items[0]->isSelected());
    QTest::mouseClick(items[1], Qt::LeftButton);
    EXPECT_FALSE(store.showingOverview());
    EXPECT_EQ(store.selectedTab(), helper.id);
}

TEST_F(SessionsWindowTest, ATabsDotStandsTenPointsInAndItsRingTakesNoRoom)
{
    const CodeSession fix = add(12, QStringLiteral("Fix login"));
    store.openTab(fix.id);
    SessionTabBar bar(environment());
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    SessionTabItem *item = bar.items().first();
    const auto dotCentreX = [item] { return QRectF(item->dot()->geometry()).center().x(); };
    // The 7-point dot from 10 to 17, the number 6 points after it.
    EXPECT_DOUBLE_EQ(dotCentreX(), 13.5);
    EXPECT_EQ(item->numberLabel()->geometry().left(), 23);
    markWaiting(fix.id);
    QCoreApplication::processEvents();
    EXPECT_TRUE(item->dot()->isRinged());
    EXPECT_DOUBLE_EQ(dotCentreX(), 13.5);
    EXPECT_EQ(item->numberLabel()->geometry().left(), 23) << "the ring stands over the margin and the gap";
}

TEST_F(SessionsWindowTest, ATabsHelpStandsOverItsCutTitleAndNumberToo)
{
    const CodeSession fix
        = add(12, QStringLiteral("Fix login when the identity provider times out after a long idle period"));
    store.openTab(fix.id);
    SessionTabBar bar(environment());
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    SessionTabItem *item = bar.items().first();
    ASSERT_FALSE(item->titleLabel()->toolTip().isEmpty())
        << "the title is cut in a 210-point tab, and the label keeps the whole of it as its own help";
    const QString help
        = QStringLiteral("acme/api#12: Fix login when the identity provider times out after a long idle period. Stopped.");
    ASSERT_EQ(item->toolTip(), help);
    for (QWidget *part : {static_cast<QWidget *>(item->titleLabel()), static_cast<QWidget *>(item->numberLabel())}) {
        SCOPED_TRACE(part->objectName().toStdString());
        // The help goes to whatever the pointer is over, as the toolkit finds it.
        const QPoint at = part->geometry().center();
        QWidget *under = item->childAt(at);
        QWidget *target = under ? under : item;
        QToolTip::hideText();
        QHelpEvent event(QEvent::ToolTip, target->mapFrom(item, at), item->mapToGlobal(at));
        QCoreApplication::sendEvent(target, &event);
        EXPECT_EQ(QToolTip::text(), help);
    }
    QToolTip::hideText();
}

TEST_F(SessionsWindowTest, TheTabMenuClosesShowsBesideAndOpensTheIssue)
{
    const CodeSession a = add(1, QStringLiteral("A"));
    const CodeSession b = add(2, QStringLiteral("B"));
    const CodeSession c = add(3, QStringLiteral("C"));
    store.openTab(a.id);
    SessionTabBar bar(environment());
    std::unique_ptr<QMenu> single(bar.items().first()->makeMenu(nullptr));
    EXPECT_EQ(menuTexts(single.get()), (QStringList{QStringLiteral("Close Tab"), QStringLiteral("Close Other Tabs"),
                                                    QStringLiteral("—"), QStringLiteral("Show Beside"),
                                                    QStringLiteral("Open Issue")}));
    EXPECT_FALSE(single->actions().at(1)->isEnabled());
    EXPECT_FALSE(single->actions().at(3)->isEnabled());
    single->actions().at(4)->trigger();
    EXPECT_EQ(openedIssues, QStringList{QStringLiteral("I_1")});

    store.openTab(b.id);
    store.openTab(c.id);
    flushDeletes();
    QList<SessionTabItem *> items = bar.items();
    ASSERT_EQ(items.size(), 3);
    std::unique_ptr<QMenu> onA(items[0]->makeMenu(nullptr));
    EXPECT_TRUE(onA->actions().at(3)->isEnabled());
    onA->actions().at(3)->trigger();
    EXPECT_EQ(store.besideTab(), a.id);
    std::unique_ptr<QMenu> onSelected(items[2]->makeMenu(nullptr));
    EXPECT_FALSE(onSelected->actions().at(3)->isEnabled());

    std::unique_ptr<QMenu> onB(items[1]->makeMenu(nullptr));
    onB->actions().at(1)->trigger();
    EXPECT_EQ(store.tabs(), QList<QUuid>{b.id});
    EXPECT_EQ(store.selectedTab(), b.id);
}

TEST_F(SessionsWindowTest, DroppingATabsIdMovesItAndOtherTextIsRefused)
{
    const CodeSession a = add(1, QStringLiteral("A"));
    const CodeSession b = add(2, QStringLiteral("B"));
    const CodeSession c = add(3, QStringLiteral("C"));
    for (const CodeSession &session : {a, b, c})
        store.openTab(session.id);
    SessionTabBar bar(environment());
    EXPECT_FALSE(bar.items().at(0)->dropText(QStringLiteral("not an id")));
    EXPECT_EQ(store.tabs(), (QList<QUuid>{a.id, b.id, c.id}));
    EXPECT_TRUE(bar.items().at(2)->dropText(a.id.toString(QUuid::WithoutBraces).toUpper()));
    EXPECT_EQ(store.tabs(), (QList<QUuid>{b.id, c.id, a.id}));
}

TEST_F(SessionsWindowTest, SegmentLabels)
{
    EXPECT_EQ(changesLabel(0), u"Changes");
    EXPECT_EQ(changesLabel(5), u"Changes 5");
    EXPECT_EQ(pullRequestsLabel({}), u"PRs");
    EXPECT_EQ(pullRequestsLabel({{.isOpen = false, .failedChecks = 2}}), u"PRs 1");
    EXPECT_EQ(pullRequestsLabel({{.isOpen = true, .failedChecks = 1}, {.isOpen = false, .failedChecks = 4}}),
              u"PRs 2 ✕1");
    EXPECT_EQ(pullRequestsLabel({{.isOpen = true, .failedChecks = 2}, {.isOpen = true, .failedChecks = 1}}),
              u"PRs 2 ✕3");
}

TEST_F(SessionsWindowTest, ThePaneChoiceIsOneForEveryTab)
{
    const CodeSession a = add(1, QStringLiteral("A"));
    const CodeSession b = add(2, QStringLiteral("B"));
    SessionTab first(environment(), a, false);
    SessionTab second(environment(), b, false);
    EXPECT_EQ(first.segmentLabels(),
              (QStringList{QStringLiteral("Issue"), QStringLiteral("Changes"), QStringLiteral("PRs"),
                           QStringLiteral("Activity")}));
    EXPECT_TRUE(qobject_cast<SessionPanel *>(first.currentPane()));
    const QWidget *choice = first.findChild<QWidget *>(QStringLiteral("paneChoice"));
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->accessibleName(), QStringLiteral("Show")) << "titled, the title not shown";
    EXPECT_EQ(first.findChild<QPushButton *>(QStringLiteral("activity"))->parentWidget(), choice);
    first.findChild<QPushButton *>(QStringLiteral("activity"))->click();
    EXPECT_EQ(preferences.stringValue(QStringLiteral("sessionsPane")), u"activity");
    EXPECT_FALSE(qobject_cast<SessionPanel *>(second.currentPane()));
    EXPECT_TRUE(second.findChild<QPushButton *>(QStringLiteral("activity"))->isChecked());
}

TEST_F(SessionsWindowTest, TheRemoveQuestionSaysWhatStays)
{
    EXPECT_EQ(removeMessage(false, QStringLiteral("~/Dovrin/acme-api.worktrees/42-fix-login"), false),
              u"Claude is ended and Dovrin forgets the session. The worktree stays at "
              u"~/Dovrin/acme-api.worktrees/42-fix-login for you to remove with git worktree remove.");
    EXPECT_EQ(removeMessage(true, QStringLiteral("~/acme-harness/.worktrees/42-fix-login"), true),
              u"Claude is ended and Dovrin forgets the session. Its folder and worktrees stay at "
              u"~/acme-harness/.worktrees/42-fix-login on the server for you to remove with git worktree remove.");

    CodeSession session = add(42, QStringLiteral("Fix login"));
    store.updateSession(session.id, [](CodeSession &s) {
        s.harnessRepo = QStringLiteral("acme/harness");
        s.harnessPath = QStringLiteral("~/acme-harness");
        s.connect = QStringLiteral("ssh box");
    });
    session = *store.session(session.id);
    SessionPanel panel(environment(), session);
    QMessageBox *dialog = panel.confirmRemove();
    EXPECT_EQ(dialog->windowTitle(), u"Remove this session?");
    EXPECT_EQ(dialog->text(), u"Remove this session?") << "shown in the dialog, which may have no title bar";
    EXPECT_EQ(dialog->informativeText(), removeMessage(true, QStringLiteral("~/acme-harness/.worktrees/42-branch"), true));
    // Dismissing keeps it; "Remove Session" forgets it.
    dialog->button(QMessageBox::Cancel)->click();
    EXPECT_NE(store.session(session.id), nullptr);
    dialog = panel.confirmRemove();
    dialog->findChild<QPushButton *>(QStringLiteral("removeSession"))->click();
    EXPECT_EQ(store.session(session.id), nullptr);
}

TEST_F(SessionsWindowTest, ThePanelFollowsTheTerminalAndWordsTheState)
{
    const CodeSession session = add(12, QStringLiteral("Fix login"));
    SessionPanel panel(environment(), session);
    panel.show();
    EXPECT_EQ(panel.stateLabel()->text(), u"Stopped");
    EXPECT_TRUE(panel.restartButton()->isVisible());
    EXPECT_FALSE(panel.endButton()->isVisible());
    // The worktree has not been made: nothing to show in the file manager.
    EXPECT_FALSE(panel.showFolderButton()->isEnabled());
    panel.restartButton()->click();
    EXPECT_EQ(started, QList<QUuid>{session.id});
    EXPECT_EQ(panel.stateLabel()->text(), u"Starting");
    EXPECT_TRUE(panel.endButton()->isVisible());
    panel.endButton()->click();
    EXPECT_EQ(panel.stateLabel()->text(), u"Stopped");
    EXPECT_TRUE(panel.restartButton()->isVisible());

    EXPECT_EQ(pullRequestLinkText(QUrl(QStringLiteral("https://github.com/acme/api/pull/12"))), u"api#12");
    EXPECT_EQ(pullRequestLinkText(QUrl(QStringLiteral("https://github.com/acme/api"))), u"Open");
    EXPECT_EQ(folderLabel(false, false), u"Worktree");
    EXPECT_EQ(folderLabel(true, true), u"Folder on the server");
}

TEST_F(SessionsWindowTest, ThePanelSetsTheTitleInSemiboldAndItsPathsInTheMonospacedCallout)
{
    CodeSession session = add(42, QStringLiteral("Fix login"));
    store.updateSession(session.id, [](CodeSession &s) {
        s.harnessRepo = QStringLiteral("acme/harness");
        s.harnessPath = QStringLiteral("~/acme-harness");
        s.harnessFolder = QStringLiteral("sessions/a-repository-with-a-very-long-name-indeed-42");
    });
    session = *store.session(session.id);
    QList<QUrl> opened;
    SessionsEnvironment env = environment();
    env.openUrl = [&opened](const QUrl &url) { opened.append(url); };
    SessionPanel panel(env, session);
    panel.resize(320, 600);
    panel.show();

    const auto *title = panel.findChild<QLabel *>(QStringLiteral("issueTitle"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->font().weight(), QFont::DemiBold);
    EXPECT_EQ(title->font().pixelSize(), theme::textSize(TextStyle::Body));
    for (const char *name : {"branch", "folder"}) {
        const auto *path = panel.findChild<QLabel *>(QString::fromLatin1(name));
        ASSERT_TRUE(path) << name;
        EXPECT_EQ(path->font().family(), theme::monospacedFamily()) << name;
        EXPECT_EQ(path->font().pixelSize(), theme::textSize(TextStyle::Callout)) << name;
    }

    // A long record folder keeps to one line of the panel, cut in the middle, and still opens.
    auto *record = panel.findChild<PathLabel *>(QStringLiteral("harnessRecord"));
    ASSERT_TRUE(record);
    EXPECT_LE(record->geometry().right(), panel.width());
    EXPECT_TRUE(record->text().contains(u'…')) << record->text().toStdString();
    EXPECT_TRUE(record->text().startsWith(u"sessions/")) << record->text().toStdString();
    EXPECT_TRUE(record->text().endsWith(u"-42")) << record->text().toStdString();
    EXPECT_EQ(record->toolTip(), u"sessions/a-repository-with-a-very-long-name-indeed-42");
    QTest::mouseClick(record, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.first().toString().endsWith(
        u"/acme/harness/tree/HEAD/sessions/a-repository-with-a-very-long-name-indeed-42"))
        << opened.first().toString().toStdString();
}

TEST_F(SessionsWindowTest, APullRequestTheSessionReportsAppearsInItsPanel)
{
    const CodeSession session = add(12, QStringLiteral("Fix login"));
    store.openTab(session.id);
    SessionsWindow window(environment());
    window.show();
    const auto links = [&window] {
        QStringList texts;
        auto *panel = window.findChild<SessionPanel *>();
        for (const kit::LinkButton *link : panel ? panel->pullRequestLinks() : QList<kit::LinkButton *>{})
            texts.append(link->text() + (link->isEnabled() ? QString() : QStringLiteral(" (disabled)")));
        return texts;
    };
    ASSERT_NE(window.findChild<SessionPanel *>(), nullptr);
    EXPECT_EQ(links(), QStringList{});

    store.addPullRequestURL(QUrl(QStringLiteral("https://github.com/acme/api/pull/7")), session.id);
    EXPECT_EQ(links(), QStringList{u"api#7"_qs});
    store.addPullRequestURL(QUrl(QStringLiteral("https://github.com/acme/web/pull/30")), session.id);
    EXPECT_EQ(links(), (QStringList{u"api#7"_qs, u"web#30"_qs})) << "in the session's order";

    // Another session's pull request is not this panel's.
    const CodeSession other = add(13, QStringLiteral("Speed up search"));
    store.addPullRequestURL(QUrl(QStringLiteral("https://github.com/acme/api/pull/8")), other.id);
    EXPECT_EQ(links(), (QStringList{u"api#7"_qs, u"web#30"_qs}));

    // Closing the tab and opening it again shows the same.
    store.closeTab(session.id);
    store.openTab(session.id);
    flushDeletes();
    EXPECT_EQ(links(), (QStringList{u"api#7"_qs, u"web#30"_qs}));
}

TEST_F(SessionsWindowTest, SessionsTheListCouldNotReadAreToldWhereTheSessionsAre)
{
    EXPECT_EQ(SessionsWindow(environment()).loadProblemBanner(), nullptr) << "a list read whole says nothing";

    const QByteArray good = json::encode(makeSession(12, QStringLiteral("Fix login"), startedAt));
    const struct
    {
        QByteArray list;
        QString sentence;
    } cases[] = {
        {"[" + good + R"(,{"id":"broken"}])",
         u"One session in the session list couldn't be read. It's left out here and kept in Sessions.json as it was."_qs},
        {R"([{"id":"broken)", u"The session list couldn't be read, and no session in it could be. The list as it was is "
                              u"kept in "_qs + SessionStore::sessionsDirectory() + u"/Sessions.unreadable.json."_qs},
    };
    for (const auto &c : cases) {
        files::writeAtomically(SessionStore::sessionsFile(), c.list);
        SessionStore damaged(preferences, nullptr);
        SessionsEnvironment environment{damaged, preferences};
        SessionsWindow window(environment);
        window.show();
        ASSERT_NE(window.loadProblemBanner(), nullptr) << c.list.constData();
        EXPECT_TRUE(window.loadProblemBanner()->isVisible());
        EXPECT_EQ(window.loadProblemBanner()->message(), c.sentence);
    }
}

// Sessions started while the disk refuses the list would be gone at the next start: the window
// says so with a Retry, and the sentence goes once the list is written.
TEST_F(SessionsWindowTest, AListTheDiskRefusedIsSaidWithARetry)
{
    SessionsWindow window(environment());
    window.show();
    EXPECT_EQ(window.notSavedBanner(), nullptr);
    {
        const files::testing::ScopedWriteFault full({files::testing::WriteStep::Sync, ENOSPC});
        add(12, QStringLiteral("Fix login"));
        async::runToCompletion(store.saved());
    }
    Banner *banner = window.notSavedBanner();
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->message(), u"Not saved. "_qs + *store.saveError());
    ASSERT_NE(banner->retryButton(), nullptr);

    banner->retryButton()->click();
    async::runToCompletion(store.saved());
    EXPECT_EQ(window.notSavedBanner(), nullptr);
    EXPECT_EQ(SessionStore(preferences, nullptr).sessions().size(), 1);
}

TEST_F(SessionsWindowTest, ASessionFromAnEarlierRunAsksBeforeItResumes)
{
    const CodeSession earlier = add(12, QStringLiteral("Fix login"), startedAt.addSecs(-3600));
    {
        TerminalHost host(environment(), earlier);
        host.show();
        ASSERT_NE(host.question(), nullptr);
        EXPECT_TRUE(started.isEmpty());
        EXPECT_EQ(host.container(), nullptr);
        const QList<QLabel *> labels = host.question()->findChildren<QLabel *>();
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                                [](const QLabel *label) { return label->text() == u"Resume this session?"; }));
        host.question()->findChild<QPushButton *>(QStringLiteral("resume"))->click();
        EXPECT_EQ(started, QList<QUuid>{earlier.id});
        EXPECT_NE(host.container(), nullptr);
        EXPECT_FALSE(preferences.boolValue(TerminalHost::resumeWithoutAskingKey, false));
    }
    // Its terminal now exists in this run: ended and shown again, it starts without asking.
    running.clear();
    {
        TerminalHost host(environment(), earlier);
        host.show();
        EXPECT_EQ(host.question(), nullptr);
        EXPECT_EQ(started.size(), 2);
    }
}

TEST_F(SessionsWindowTest, ResumingWithoutAskingIsTheUsersChoice)
{
    const CodeSession one = add(1, QStringLiteral("One"), startedAt.addSecs(-3600));
    const CodeSession two = add(2, QStringLiteral("Two"), startedAt.addSecs(-3600));
    const CodeSession fresh = add(3, QStringLiteral("Fresh"));
    {
        // A session made in this run starts at once.
        TerminalHost host(environment(), fresh);
        host.show();
        EXPECT_EQ(host.question(), nullptr);
        EXPECT_EQ(started, QList<QUuid>{fresh.id});
    }
    {
        TerminalHost host(environment(), one);
        host.show();
        ASSERT_NE(host.question(), nullptr);
        host.question()->findChild<QCheckBox *>(QStringLiteral("resumeWithoutAsking"))->setChecked(true);
        host.question()->findChild<QPushButton *>(QStringLiteral("resume"))->click();
        EXPECT_TRUE(preferences.boolValue(TerminalHost::resumeWithoutAskingKey, false));
    }
    TerminalHost host(environment(), two);
    host.show();
    EXPECT_EQ(host.question(), nullptr);
    EXPECT_EQ(started.last(), two.id);
}

TEST_F(SessionsWindowTest, TheContainerMovesToTheHostShowingItLast)
{
    const CodeSession session = add(1, QStringLiteral("One"));
    TerminalHost first(environment(), session);
    first.show();
    QWidget *container = first.container();
    ASSERT_NE(container, nullptr);
    TerminalHost second(environment(), session);
    second.show();
    EXPECT_EQ(second.container(), container);
    EXPECT_EQ(first.container(), nullptr);
    // Already running: shown again without a second start.
    EXPECT_EQ(started.size(), 1);
    // The container outlives the hosts.
}

TEST_F(SessionsWindowTest, ThePanelRefreshesTheSessionsHarnessEachTimeItComesOnScreen)
{
    const CodeSession session = add(12, QStringLiteral("Fix login"));
    SessionsEnvironment made = environment();
    QList<QUuid> refreshed;
    made.refreshHarness = [&refreshed](const CodeSession &shown) { refreshed.append(shown.id); };
    SessionPanel panel(made, session);
    EXPECT_TRUE(refreshed.isEmpty()) << "not before it is on screen";
    panel.show();
    EXPECT_EQ(refreshed, QList<QUuid>{session.id});
    panel.hide();
    panel.show();
    EXPECT_EQ(refreshed, (QList<QUuid>{session.id, session.id}));
}

TEST_F(SessionsWindowTest, ThePanelReadsTheHarnessOfTheSessionElseThePrimary)
{
    HarnessSettings settings;
    CodeSession session = makeSession(12, QStringLiteral("Fix login"), startedAt);
    EXPECT_FALSE(panelHarness(settings, session).has_value()) << "no harness: nothing to refresh";

    HarnessConfig primary;
    primary.repo = QStringLiteral("acme/harness");
    HarnessConfig second;
    second.repo = QStringLiteral("acme/harness-two");
    settings.harness = primary;
    settings.otherHarnesses = {second};
    const struct
    {
        std::optional<QString> harnessRepo;
        const char *expected;
    } cases[] = {{std::nullopt, "acme/harness"},
                 {QStringLiteral("acme/harness-two"), "acme/harness-two"},
                 {QStringLiteral("acme/harness-gone"), "acme/harness"},
                 {QStringLiteral("acme/harness-tw"), "acme/harness"}};
    for (const auto &c : cases) {
        session.harnessRepo = c.harnessRepo;
        const std::optional<HarnessConfig> picked = panelHarness(settings, session);
        ASSERT_TRUE(picked.has_value());
        EXPECT_EQ(picked->repo, QString::fromLatin1(c.expected)) << c.harnessRepo.value_or(QString()).toStdString();
    }
}

// The selected last tab stays whole when the strip gets narrower: the waiting button coming in
// beside it, or the window made smaller, must not leave it under the buttons.
TEST_F(SessionsWindowTest, TheSelectedTabStaysOutFromUnderTheButtons)
{
    const QList<CodeSession> sessions = sixTabs(6);
    SessionTabBar bar(environment());
    bar.resize(800, bar.height());
    bar.show();
    const auto whole = [&](QWidget *item) { return wholeInStrip(bar, item); };
    ASSERT_TRUE(waitUntil([&] { return whole(bar.items().last()); }));

    markWaiting(sessions.first().id);
    ASSERT_TRUE(bar.findChild<QToolButton *>(QStringLiteral("waitingButton"))->isVisible());
    EXPECT_TRUE(waitUntil([&] { return whole(bar.items().last()); })) << "after the waiting button came in";

    bar.resize(520, bar.height());
    EXPECT_TRUE(waitUntil([&] { return whole(bar.items().last()); })) << "after the bar got narrower";
}

TEST_F(SessionsWindowTest, TabsPastTheBarsEdgeCanBeReached)
{
    const QList<CodeSession> sessions = sixTabs(1);
    SessionTabBar bar(environment());
    bar.resize(500, bar.height());
    bar.show();
    QScrollArea *strip = bar.tabStrip();
    const auto shown = [&](QWidget *item) { return wholeInStrip(bar, item); };
    ASSERT_TRUE(waitUntil([&] { return shown(bar.items().first()); }));
    EXPECT_FALSE(shown(bar.items().last()));

    // Selecting the last tab brings it out from under the buttons.
    store.setSelectedTab(sessions.last().id);
    EXPECT_TRUE(waitUntil([&] { return shown(bar.items().last()); }));

    // A plain mouse wheel scrolls the strip sideways.
    strip->horizontalScrollBar()->setValue(0);
    const QPoint inside = strip->viewport()->rect().center();
    QWheelEvent turn(inside, strip->viewport()->mapToGlobal(inside), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(strip->viewport(), &turn);
    EXPECT_GT(strip->horizontalScrollBar()->value(), 0);
}
