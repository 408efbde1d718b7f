#pragma once

#include "shell/Navigation.h"
#include "app/DetailKinds.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class AppContext;
class MainTab;
class TabbedMainWindow;

//! The main windows: any number of them, each a tab of some TabbedMainWindow. Opening one here is
//! what "open a window of the group main" means everywhere: the new window joins the pending tab
//! parent, if one is set, as the tab after its current one, or stands alone in a platform window
//! of its own; it takes the pending navigation request when it is first shown.
class MainWindowGroup final : public QObject
{
    Q_OBJECT

public:
    //! `context` must be started and outlive the group.
    explicit MainWindowGroup(AppContext &context, QObject *parent = nullptr);
    ~MainWindowGroup() override;

    //! When a window opened is shown.
    enum class Presenting : quint8 { now, later };
    //! Opens a main window and shows it, or leaves it for present() to show (the launch shows its
    //! first window in a turn after the one that makes it).
    MainTab *openMainWindow(Presenting presenting = Presenting::now);
    //! Shows, raises and activates the window of `tab`.
    void present(MainTab &tab);
    //! "New Tab": the next main window joins the key window.
    MainTab *newTab();
    //! Opens `request` in a new tab of the key window or in a window of its own.
    MainTab *open(const NavigationRequest &request, OpenPlacement placement);
    //! Opens what a window's open-elsewhere action worked out: a main window here, a pull-request
    //! or issue window through openItemWindow.
    void openTarget(const navigation::OpenTarget &target);
    //! Moves the tab at `index` of `window` into a platform window of its own.
    TabbedMainWindow *moveTabToNewWindow(TabbedMainWindow &window, int index);

    //! The platform window the user works in: the active one, else the one last active.
    TabbedMainWindow *keyWindow() const;
    //! The platform windows that are open, oldest first.
    QList<TabbedMainWindow *> windows() const;

    //! Opens a pull-request or issue window for a target.
    std::function<void(const navigation::OpenTarget &)> openItemWindow;
    //! Opens the settings window; tabs ask for it from their sidebar.
    std::function<void()> openSettings;
    //! Called each time a platform window is made, to add the menus.
    std::function<void(TabbedMainWindow &)> decorate;
    //! Asked before the last platform window closes (the quit guard); true lets it close.
    std::function<bool()> confirmClosingLast;

private:
    TabbedMainWindow *makeWindow();

    AppContext &m_context;
    QList<QPointer<TabbedMainWindow>> m_windows;
    QPointer<TabbedMainWindow> m_lastActive;
};
