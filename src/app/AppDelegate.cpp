/*
 * Puts a warning between a request to quit and the end of running sessions, and passes
 * notification answers to the handler of their kind. The application's quit events meet the event
 * filter, which asks shouldTerminate() and swallows the event on a refusal. A confirmation flag,
 * once set, lets later requests through, and the pointer to the open question keeps a second one
 * from appearing.
 */
#include "app/AppDelegate.h"

#include "platform/Notifications.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

AppDelegate::AppDelegate(QObject *parent)
    : QObject(parent)
{
    if (qApp)
        qApp->installEventFilter(this);
}

AppDelegate::~AppDelegate() = default;

bool AppDelegate::shouldTerminate(QWidget *parent)
{
    if (m_quitConfirmed)
        return true;
    const auto alert = quitguard::alertFor(m_liveSessions ? m_liveSessions() : QList<RunningSession>{});
    if (!alert)
        return true;
    if (m_question) // asked already; this request waits for that answer
        return false;

    QMessageBox box(QMessageBox::Warning, QStringLiteral("Dovrin"), alert->message, QMessageBox::NoButton, parent);
    box.setInformativeText(alert->informativeText);
    QPushButton *cancel = box.addButton(alert->cancelButton, QMessageBox::RejectRole);
    QPushButton *quit = box.addButton(alert->quitButton, QMessageBox::DestructiveRole);
    // Enter and Escape both land on the cancel button, so a hasty key press keeps the sessions.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    // Set before exec(), whose nested event loop can deliver another quit request or
    // quitWithoutAsking() while this call still waits.
    m_question = &box;
    box.exec();
    m_question = nullptr;
    // A signal from the system may have quit while the question was open.
    m_quitConfirmed = m_quitConfirmed || box.clickedButton() == quit;
    return m_quitConfirmed;
}

void AppDelegate::requestQuit()
{
    if (shouldTerminate(QApplication::activeWindow()))
        QApplication::quit();
}

void AppDelegate::quitWithoutAsking()
{
    // The system (the session ending, a service manager) is not there to answer: the sessions go
    // as a confirmed Quit ends them, and a question already open closes.
    m_quitConfirmed = true;
    // The flag is already set, so the shouldTerminate() waiting in exec() returns true once
    // reject() ends it.
    if (m_question)
        m_question->reject();
    QApplication::quit();
}

void AppDelegate::attach(Notifications &notifications)
{
    connect(&notifications, &Notifications::actionInvoked, this,
            [this](const QString &, const QString &actionId, const QVariantMap &userInfo) {
                route(userInfo, actionId);
            });
}

void AppDelegate::route(const QVariantMap &userInfo, const QString &actionId)
{
    m_lastRoute = notificationroute::decide(userInfo, actionId, hasSessionStore());
    switch (m_lastRoute.kind) {
    case NotificationRoute::Kind::None:
        return;
    case NotificationRoute::Kind::Review:
        if (m_review)
            m_review(m_lastRoute);
        break;
    case NotificationRoute::Kind::SessionReply:
    case NotificationRoute::Kind::SessionOpen:
        if (m_session)
            m_session(m_lastRoute);
        break;
    }
    // Reached also when the route's handler is not set. Without top-level widgets value(0) is null
    // and nothing is raised.
    if (m_lastRoute.activate)
        if (QWidget *window = QApplication::activeWindow() ? QApplication::activeWindow()
                                                            : QApplication::topLevelWidgets().value(0)) {
            window->raise();
            window->activateWindow();
        }
}

bool AppDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // A filter on the application sees the events of other objects too, hence the test of the
    // receiver.
    if (watched == qApp && event->type() == QEvent::Quit && !shouldTerminate(QApplication::activeWindow()))
        return true;
    return QObject::eventFilter(watched, event);
}
