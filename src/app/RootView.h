#pragma once

#include "github/SignInView.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class AuthStore;
class QShowEvent;

//! The content of a main window: the sign-in screen while nobody is signed in, the main content
//! otherwise, switching as soon as AuthStore says so. While AuthStore still reads the token, the
//! main content shows at once when the preferences remember an account (the work that needs the
//! token waits for the keychain by itself), else a blank frame, so that the sign-in screen never
//! flashes. Each time it is shown it asks AuthStore to fetch the signed-in user again, so that a
//! token GitHub no longer accepts signs the user out.
//! When the signed-in state changes while it exists (not for its first value) it runs the
//! sign-out reset, which empties the caches of GitHub data once nobody is signed in.
class RootView final : public QWidget
{
    Q_OBJECT

public:
    using MainContentFactory = std::function<QWidget *(QWidget *parent)>;

    //! `openUrl` is handed to the sign-in screen (desktop::openUrl unless a test gives its own).
    explicit RootView(AuthStore &auth, SignInView::OpenUrlAction openUrl = {}, QWidget *parent = nullptr);
    //! `makeMain` builds the main content each time the user is signed in (an empty widget
    //! without one); `resetOnSignOut` is the change watch's reset.
    RootView(AuthStore &auth, MainContentFactory makeMain, std::function<void()> resetOnSignOut,
             SignInView::OpenUrlAction openUrl = {}, QWidget *parent = nullptr);

    //! The sign-in screen while it shows, else null.
    SignInView *signInView() const { return m_signIn; }
    //! The main content while it shows, else null.
    QWidget *mainContent() const { return m_main; }
    //! The blank frame while the token is read for no remembered account, else null.
    QWidget *waitingFrame() const { return m_waiting; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showCurrent();
    void signedInChanged();
    void tokenReadFinished();
    void refreshViewer();
    void dropScreen(QWidget *leaving);

    AuthStore &m_auth;
    MainContentFactory m_makeMain;
    std::function<void()> m_resetOnSignOut;
    SignInView::OpenUrlAction m_openUrl;
    bool m_lastSignedIn = false;
    QPointer<SignInView> m_signIn;
    QPointer<QWidget> m_main;
    QPointer<QWidget> m_waiting;
};
