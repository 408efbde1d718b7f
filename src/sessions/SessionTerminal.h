#pragma once

#include "sessions/SessionLaunch.h"
#include "terminal/TerminalView.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class SessionStore;
struct CodeSession;

//! The terminal of one session: a container the sessions window embeds, which stays the same
//! object across restarts, holding the terminal view of the current (or last) process; each start
//! puts a new view in it. Reports the end of the current view's process and every private terminal
//! message 7777; an end reported by a view a restart has replaced is ignored. Main thread only.
class SessionTerminal final : public QObject, public sessions::SessionTerminalHandle
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionTerminal)

public:
    explicit SessionTerminal(QObject *parent = nullptr);
    ~SessionTerminal() override;

    //! The view the sessions window shows; it holds the current terminal view.
    QWidget *container() const { return m_container; }
    //! The current terminal view; null before the first start.
    terminal::TerminalView *view() const { return m_view; }

    void start(const QString &executable, const QStringList &arguments, const QStringList &environment,
               const QString &argumentZero, const QString &workingFolder) override;
    bool isRunning() const override { return m_running; }
    void sendText(const QString &text) override;
    void sendKeys(const QString &keys) override;
    bool pastesBracketed() const override;
    //! Read from the processes of the pseudo-terminal's foreground process group.
    std::optional<bool> runsClaude() const override;
    void terminate() override;

private:
    void ended(terminal::TerminalView *view);

    QPointer<QWidget> m_container;
    QPointer<terminal::TerminalView> m_view;
    bool m_running = false;
};

namespace sessionterminals {

//! Makes the store's terminals SessionTerminals.
void install(SessionStore &store);
//! The container of the session's terminal, made and launched as SessionStore::ensureTerminal
//! does; null when the store makes no SessionTerminals.
QWidget *containerFor(SessionStore &store, const CodeSession &session);

} // namespace sessionterminals
