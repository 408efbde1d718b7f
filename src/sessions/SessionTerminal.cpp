#include "sessions/SessionTerminal.h"

#include "sessions/SessionScript.h"
#include "platform/Theme.h"
#include "sessions/SessionStore.h"
#include "terminal/TerminalView.h"

#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Claude Code reads a Return typed right after a paste as part of it; a moment later it submits.
constexpr int returnDelayMs = 150;

} // namespace

SessionTerminal::SessionTerminal(QObject *parent)
    : QObject(parent)
    , m_container(new QWidget)
{
    auto *layout = new QVBoxLayout(m_container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

SessionTerminal::~SessionTerminal()
{
    if (m_view)
        m_view->terminate();
    delete m_container.data();
}

void SessionTerminal::start(const QString &executable, const QStringList &arguments, const QStringList &environment,
                            const QString &argumentZero, const QString &workingFolder)
{
    if (!m_container)
        return;
    if (m_view) {
        terminal::TerminalView *old = m_view;
        m_view = nullptr;
        old->disconnect(this);
        old->setOscHandler(sessions::terminalMessageNumber, {});
        old->hide();
        old->deleteLater();
    }
    auto *view = new terminal::TerminalView(m_container);
    // Sessions' terminals are set at 12 points, a step below the body text.
    view->setTerminalFont(theme::monospacedFont(TextStyle::Callout));
    m_container->layout()->addWidget(view);
    const QPointer<SessionTerminal> self(this);
    view->setOscHandler(sessions::terminalMessageNumber, [self](const QByteArray &payload) {
        if (self && self->onSignal)
            self->onSignal(QString::fromUtf8(payload));
    });
    connect(view, &terminal::TerminalView::processEnded, this, [this, view](int) { ended(view); });
    m_view = view;
    m_running = true;
    if (!view->startProcess(executable, arguments, environment, argumentZero, workingFolder)) {
        // Nothing runs: report the end as the process would have, once this call has returned.
        QTimer::singleShot(0, this, [this, view] { ended(view); });
        return;
    }
    QTimer::singleShot(0, view, [view] {
        if (view->window())
            view->setFocus();
    });
}

void SessionTerminal::ended(terminal::TerminalView *view)
{
    if (view != m_view || !m_running)
        return;   // a view a restart replaced, or an end already reported
    m_running = false;
    if (onTerminate)
        onTerminate();
}

void SessionTerminal::sendText(const QString &text)
{
    if (!m_view)
        return;
    m_view->sendText(sessions::typedText(text, m_view->bracketedPaste()));
    QTimer::singleShot(returnDelayMs, this, [this] { sendKeys(QStringLiteral("\r")); });
    m_view->setFocus();
}

void SessionTerminal::sendKeys(const QString &keys)
{
    if (m_view)
        m_view->sendText(sessions::keysForFlags(keys, m_view->keyboardFlags()));
}

bool SessionTerminal::pastesBracketed() const
{
    return m_view && m_view->bracketedPaste();
}

std::optional<bool> SessionTerminal::runsClaude() const
{
    if (!m_view || !m_running)
        return false;
    const qint64 group = m_view->foregroundProcessGroup();
    if (group <= 0)
        return std::nullopt;
    const QList<terminal::ProcessName> members = terminal::processGroupMembers(group);
    if (members.isEmpty())
        return std::nullopt;
    return std::any_of(members.cbegin(), members.cend(), [](const terminal::ProcessName &member) {
        return sessions::isClaudeProgram(member.command, member.arguments);
    });
}

void SessionTerminal::terminate()
{
    if (m_view && m_running)
        m_view->terminate();
}

namespace sessionterminals {

void install(SessionStore &store)
{
    store.setTerminalFactory([] { return std::make_unique<SessionTerminal>(); });
}

QWidget *containerFor(SessionStore &store, const CodeSession &session)
{
    auto *terminal = dynamic_cast<SessionTerminal *>(store.ensureTerminal(session));
    return terminal ? terminal->container() : nullptr;
}

} // namespace sessionterminals
