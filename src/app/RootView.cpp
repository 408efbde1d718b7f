#include "app/RootView.h"

#include "foundation/AsyncGuard.h"
#include "foundation/Logging.h"
#include "github/AuthStore.h"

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
    showCurrent();
}

void RootView::signedInChanged()
{
    showCurrent();
    const bool signedIn = m_auth.isSignedIn();
    if (signedIn == m_lastSignedIn)
        return;
    m_lastSignedIn = signedIn;
    if (m_resetOnSignOut)
        m_resetOnSignOut();
}

void RootView::showCurrent()
{
    const bool signedIn = m_auth.isSignedIn();
    if (signedIn ? !m_main.isNull() : !m_signIn.isNull())
        return;

    // The screen that goes is dropped with its state (a sign-in under way is cancelled); it is
    // deleted later because the change may come from inside its own sign-in.
    QWidget *leaving = signedIn ? static_cast<QWidget *>(m_signIn.data()) : m_main.data();
    if (leaving) {
        layout()->removeWidget(leaving);
        leaving->hide();
        leaving->deleteLater();
    }
    m_signIn.clear();
    m_main.clear();

    if (signedIn) {
        m_main = m_makeMain ? m_makeMain(this) : new QWidget(this);
        m_main->setObjectName(QStringLiteral("mainContent"));
        layout()->addWidget(m_main);
        m_main->show();
    } else {
        m_signIn = new SignInView(m_auth, m_openUrl, this);
        layout()->addWidget(m_signIn);
        m_signIn->show();
        m_signIn->setFocus();
    }
}

void RootView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs on by itself; it reports nothing.
    if (!event->spontaneous())
        async::detach(m_auth.refreshViewer(), lcApp(), QStringLiteral("refreshing the signed-in user"));
}
