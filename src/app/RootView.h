#pragma once

#include "github/SignInView.h"

#include <QPointer>
#include <QWidget>

class AuthStore;
class QShowEvent;

//! The content of the main window: the sign-in screen while nobody is signed in, the main content
//! otherwise, switching as soon as AuthStore says so. Each time it is shown it asks AuthStore to
//! fetch the signed-in user again, so that a token GitHub no longer accepts signs the user out.
class RootView final : public QWidget
{
    Q_OBJECT

public:
    //! `openUrl` is handed to the sign-in screen (desktop::openUrl unless a test gives its own).
    explicit RootView(AuthStore &auth, SignInView::OpenUrlAction openUrl = {}, QWidget *parent = nullptr);

    //! The sign-in screen while it shows, else null.
    SignInView *signInView() const { return m_signIn; }
    //! The main content while it shows, else null.
    QWidget *mainContent() const { return m_main; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showCurrent();

    AuthStore &m_auth;
    SignInView::OpenUrlAction m_openUrl;
    QPointer<SignInView> m_signIn;
    QPointer<QWidget> m_main;
};
