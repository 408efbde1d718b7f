#pragma once

#include "app/AppContext.h"

#include <QCoro/QCoroTask>

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class AppDelegate;
class HeldKeyFilter;
class KeyedWindowGroup;
class MainWindowGroup;
class MenuBarExtra;
class Notifications;
class OptionsSetAgainResume;
class SessionsWindow;
class SettingsWindow;

namespace features {

//! Registers every feature's pages, settings sections, refreshes and settings slices with
//! `context`, as the application does at start-up; `openSessionsWindow` brings up the sessions
//! window. A benchmark that builds a main window on a bare context calls it too, so that its pages
//! are the program's.
void registerAll(AppContext &context, std::function<void()> openSessionsWindow);

} // namespace features

//! The application value: it makes the stores in order (AppContext), then the delegate and the
//! scenes, and keeps all of them for the program's life:
//! - the main windows ("main"), tabbed, each showing a root view;
//! - a window per pull request and per issue, keyed by the reference: one window per key;
//! - the "Claude Code" window;
//! - the tray icon with its menu, while "showsMenuBarExtra" is on;
//! - the settings window, one, raised again when asked.
class Application final : public QObject
{
    Q_OBJECT

public:
    Application();
    ~Application() override;

    //! The program's logo, the icon of its windows and of the tray.
    static inline const QString logoPath = QStringLiteral(":/images/logo.svg");

    //! Start-up: the stores in their order, the delegate, the first main window, then, once it has
    //! painted, the application's icon and the tray icon. Runs once.
    QCoro::Task<> start();

    AppContext &context() { return m_context; }
    AppDelegate &delegate() const { return *m_delegate; }
    MainWindowGroup &mainWindows() const { return *m_mainWindows; }
    KeyedWindowGroup &pullRequestWindows() const { return *m_pullRequests; }
    KeyedWindowGroup &issueWindows() const { return *m_issues; }
    //! Null until start() has made it.
    MenuBarExtra *menuBarExtra() const { return m_menuBarExtra.get(); }
    Notifications *notifications() const { return m_notifications.get(); }

    //! Brings a main window to the front, opening one when none is open; nothing before start()
    //! has made the first.
    void showMainWindow();
    //! The settings window, made on first use and raised.
    SettingsWindow *openSettings();
    //! The "Claude Code" window, made on first use and raised.
    SessionsWindow *openSessionsWindow();
    //! "Next Session Waiting on You": the session store's longest-waiting session in the
    //! sessions window; nothing while there are no sessions.
    void showNextWaitingSession();

private:
    //! The features' contributions: pages, settings sections.
    void registerFeatures();
    //! The persistent ids of the main windows open now.
    QStringList openWindowIds() const;

    AppContext m_context;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<HeldKeyFilter> m_heldKeys;
    std::unique_ptr<Notifications> m_notifications;
    std::unique_ptr<OptionsSetAgainResume> m_setAgain;
    std::unique_ptr<MainWindowGroup> m_mainWindows;
    std::unique_ptr<KeyedWindowGroup> m_pullRequests;
    std::unique_ptr<KeyedWindowGroup> m_issues;
    std::unique_ptr<MenuBarExtra> m_menuBarExtra;
    QPointer<SettingsWindow> m_settings;
    QPointer<SessionsWindow> m_sessions;
};
