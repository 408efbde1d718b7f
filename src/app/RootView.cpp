#include "app/RootView.h"

#include "foundation/AsyncGuard.h"
#include "foundation/Logging.h"
#include "github/AuthStore.h"
#include "ui/Kit.h"

#include <QShowEvent>
#include <QVBoxLayout>

RootView::RootView(AuthStore &auth, SignInView::OpenUrlAction openUrl, QWidget *parent)
    : RootView(auth, {}, {}, std::move(openUrl), parent)
{
}

RootView::RootView(AuthStore &auth, MainContentFactory makeMain, std::function<void()> resetOnSignOut,
                   SignInView::OpenUrlAction openUrl, QWidget *parent)
    : QWidget(parent)
    , m_auth(auth)
    , m_makeMain(std::move(makeMain))
    , m_resetOnSignOut(std::move(resetOnSignOut))
    , m_openUrl(std::move(openUrl))
    , m_lastSignedIn(auth.isSignedIn())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&m_auth, &AuthStore::signedInChanged, this, &RootView::signedInChanged);
    connect(&m_auth, &AuthStore::tokenReadFinished, this, &RootView::tokenReadFinished);
    showCurrent();
}

void RootView::signedInChanged()
{
    // The read settles the store's first value: nobody signed in or out.
    if (m_auth.isReadingToken())
        return;
    showCurrent();
    const bool signedIn = m_auth.isSignedIn();
    if (signedIn == m_lastSignedIn)
        return;
    m_lastSignedIn = signedIn;
    if (m_resetOnSignOut)
        m_resetOnSignOut();
}

void RootView::tokenReadFinished()
{
    m_lastSignedIn = m_auth.isSignedIn();
    showCurrent();
    // Shown before there was a token to ask with.
    if (isVisible())
        refreshViewer();
}

void RootView::dropScreen(QWidget *leaving)
{
    // The screen that goes is dropped with its state (a sign-in under way is cancelled); it is
    // deleted later because the change may come from inside its own sign-in.
    if (!leaving)
        return;
    layout()->removeWidget(leaving);
    leaving->hide();
    leaving->deleteLater();
}

void RootView::showCurrent()
{
    const bool reading = m_auth.isReadingToken();
    // Most starts are signed in: while the keychain is asked, the content kept for the account of
    // the last session shows at once, and only what needs the token waits for it. If the keychain
    // then has no token, the sign-in screen takes over.
    const bool showsMain = m_auth.isSignedIn() || (reading && m_auth.remembersAccount());
    if (showsMain || !reading) {
        dropScreen(m_waiting);
        m_waiting.clear();
    }

    if (showsMain) {
        dropScreen(m_signIn);
        m_signIn.clear();
        if (!m_main) {
            m_main = m_makeMain ? m_makeMain(this) : new QWidget(this);
            m_main->setObjectName(QStringLiteral("mainContent"));
            layout()->addWidget(m_main);
        }
        kit::showChild(m_main);
        return;
    }

    if (reading) {
        // Nobody to show yet: a blank frame rather than a sign-in screen that may flash.
        if (!m_waiting) {
            m_waiting = new QWidget(this);
            m_waiting->setObjectName(QStringLiteral("waitingFrame"));
            layout()->addWidget(m_waiting);
            m_waiting->show();
        }
        return;
    }

    if (m_signIn)
        return;
    dropScreen(m_main);
    m_main.clear();
    m_signIn = new SignInView(m_auth, m_openUrl, this);
    layout()->addWidget(m_signIn);
    m_signIn->show();
    m_signIn->setFocus();
}

void RootView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        refreshViewer();
}

void RootView::refreshViewer()
{
    // Runs on by itself; it reports nothing. Without a token yet it asks nothing.
    async::detach(m_auth.refreshViewer(), lcApp(), QStringLiteral("refreshing the signed-in user"));
}
