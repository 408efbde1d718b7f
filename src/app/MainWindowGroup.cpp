/*
 * Makes the platform windows, fills them with tabs and remembers which was last active. Opening a
 * tab goes through openMainWindow(), which asks the context's pending navigation for a window to
 * join, so that state has to be set before the call. present() brings a tab's window to the front,
 * and keyWindow() picks the window that later tabs join. The callbacks set from outside may be
 * empty and are tested before they are called.
 */
#include "app/MainWindowGroup.h"

#include "app/AppContext.h"
#include "app/MainTab.h"
#include "app/TabbedMainWindow.h"

#include <QApplication>

MainWindowGroup::MainWindowGroup(AppContext &context, QObject *parent)
    : QObject(parent)
    , m_context(context)
{
}

MainWindowGroup::~MainWindowGroup()
{
    // The windows are made without a parent, so the group deletes them; one already destroyed
    // reads as null, which delete ignores.
    for (const QPointer<TabbedMainWindow> &window : std::as_const(m_windows))
        delete window.data();
}

MainTab *MainWindowGroup::openMainWindow(Presenting presenting)
{
    // The pending parent is a platform window; the new tab joins it unless it is gone. A new window
    // is made before its tab: the tab's frame may wait for the organisation's cache to be decoded,
    // and the window and its menus need nothing from it.
    auto *parent = qobject_cast<TabbedMainWindow *>(m_context.pendingNavigation().joinTab(nullptr));
    TabbedMainWindow *window = parent ? parent : makeWindow();
    auto *tab = new MainTab(m_context);
    tab->setOpenTarget([this](const navigation::OpenTarget &target) { openTarget(target); });
    // openSettings is read when the signal arrives, so it may be set after the tab is made.
    connect(tab, &MainTab::settingsWindowRequested, this, [this] {
        if (openSettings)
            openSettings();
    });
    // The tab goes into the window before present(), which finds the window through the tab.
    window->addTabAfterCurrent(tab);
    if (presenting == Presenting::now)
        present(*tab);
    return tab;
}

void MainWindowGroup::present(MainTab &tab)
{
    auto *window = qobject_cast<TabbedMainWindow *>(tab.window());
    if (!window)
        return;
    window->show();
    window->raise();
    window->activateWindow();
    // Set here as well as by the activated signal, so keyWindow() knows the window before the
    // platform has activated it.
    m_lastActive = window;
}

MainTab *MainWindowGroup::newTab()
{
    m_context.pendingNavigation().setTabParent(keyWindow());
    return openMainWindow();
}

MainTab *MainWindowGroup::open(const NavigationRequest &request, OpenPlacement placement)
{
    MainTab *opened = nullptr;
    // The callback runs before this call returns, so it can write to the local `opened`.
    m_context.pendingNavigation().openMainWindow(request, placement, keyWindow(), [this, &opened] { opened = openMainWindow(); });
    return opened;
}

void MainWindowGroup::openTarget(const navigation::OpenTarget &target)
{
    if (target.kind == navigation::OpenTarget::Kind::MainWindow)
        open(target.request, target.placement);
    else if (openItemWindow)
        openItemWindow(target);
}

TabbedMainWindow *MainWindowGroup::moveTabToNewWindow(TabbedMainWindow &window, int index)
{
    // Moving a sole tab would leave its old window empty.
    if (window.tabCount() < 2)
        return nullptr;
    MainTab *moved = window.takeTab(index);
    if (!moved)
        return nullptr;
    TabbedMainWindow *target = makeWindow();
    target->addTabAfterCurrent(moved);
    target->show();
    target->activateWindow();
    m_lastActive = target;
    return target;
}

TabbedMainWindow *MainWindowGroup::keyWindow() const
{
    // The active window may be of another kind, or absent while another program has the focus; the
    // last active one then serves, if it still exists and is visible.
    if (auto *active = qobject_cast<TabbedMainWindow *>(QApplication::activeWindow()))
        return active;
    return m_lastActive && m_lastActive->isVisible() ? m_lastActive.data() : nullptr;
}

QList<TabbedMainWindow *> MainWindowGroup::windows() const
{
    QList<TabbedMainWindow *> open;
    for (const QPointer<TabbedMainWindow> &window : m_windows)
        if (window)
            open.append(window);
    return open;
}

TabbedMainWindow *MainWindowGroup::makeWindow()
{
    auto *window = new TabbedMainWindow(&m_context.database());
    m_windows.removeAll(nullptr);
    m_windows.append(window);
    connect(window, &TabbedMainWindow::activated, this, [this](TabbedMainWindow *active) { m_lastActive = active; });
    window->moveTabToNewWindow = [this, window](int index) { moveTabToNewWindow(*window, index); };
    // Another visible window lets this one close unasked; otherwise confirmClosingLast decides,
    // and if that is unset the window closes.
    window->confirmClose = [this](TabbedMainWindow &closing) {
        for (TabbedMainWindow *other : windows())
            if (other != &closing && other->isVisible())
                return true;
        return !confirmClosingLast || confirmClosingLast();
    };
    if (decorate)
        decorate(*window);
    return window;
}
