#pragma once

#include <QCoro/QCoroTask>

#include <memory>

class AuthStore;
class MainWindow;

//! What the program makes at start-up, in order, and keeps for its life. The order matters:
//! everything that reads preferences, the data folder or the keychain comes after the move from
//! the older identifier has carried them over.
class AppStartup final
{
public:
    AppStartup();
    ~AppStartup();
    AppStartup(const AppStartup &) = delete;
    AppStartup &operator=(const AppStartup &) = delete;

    //! 1. the move from the older bundle identifier; 2. AuthStore, loaded from the keychain;
    //! 3. the main window with its root view, shown. Ends when the window shows.
    QCoro::Task<> run();

    //! Null until run() has made them.
    AuthStore *auth() const { return m_auth.get(); }
    MainWindow *window() const { return m_window.get(); }

private:
    // The window goes first: its views refer to the stores.
    std::unique_ptr<AuthStore> m_auth;
    std::unique_ptr<MainWindow> m_window;
};
