#pragma once

#include "sessions/views/SessionsEnvironment.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QPushButton;
class QVBoxLayout;

//! Puts one session's terminal on screen. The terminal belongs to the store, not to the window: the
//! host borrows its container (taking it from whichever host showed it before) and hands the
//! keyboard to the terminal. Showing a session whose terminal does not run starts it again; but a
//! session from before this run of the application (a restart, here or over ssh) is not launched
//! by merely showing its tab: the host asks "Resume this session?" first, unless the user chose to
//! resume sessions without asking.
class TerminalHost final : public QWidget
{
    Q_OBJECT

public:
    //! Resume sessions of an earlier run without asking.
    static inline const QString resumeWithoutAskingKey = QStringLiteral("sessionsResumeWithoutAsking");

    TerminalHost(const SessionsEnvironment &environment, const CodeSession &session, QWidget *parent = nullptr);
    //! Hands the container back: it belongs to the store and outlives every host.
    ~TerminalHost() override;

    //! The container shown, or null (before the first appearance, while asking, or after another
    //! host took it).
    QWidget *container() const;
    //! The resume question, while it is shown.
    QWidget *question() const { return m_question; }
    //! Why the session could not start (its start script could not be written), with "Try Again",
    //! shown in place of the terminal; null otherwise.
    QWidget *launchProblem() const { return m_problem; }
    //! Answers the question: starts the session (and, with `always`, stops asking from now on).
    void resume(bool always = false);
    //! The files on this computer among dropped addresses, in their order (folders left out).
    static QStringList droppedFiles(const QList<QUrl> &urls);

Q_SIGNALS:
    //! Files were dropped on a planning session's terminal, to be shared with it.
    void filesDropped(const QStringList &files);

protected:
    void showEvent(QShowEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void appear();
    bool asksBeforeResuming() const;
    void start();
    void showQuestion();
    //! Shows the store's launch problem of the session in place of the terminal, or takes it away.
    void showLaunchProblem();
    //! Focuses the terminal's emulator view once the current update is over.
    void focusSoon();

    SessionsEnvironment m_environment;
    CodeSession m_session;
    QVBoxLayout *m_layout = nullptr;
    QPointer<QWidget> m_container;
    QWidget *m_question = nullptr;
    QWidget *m_problem = nullptr;
    std::optional<SessionState> m_state;
};
