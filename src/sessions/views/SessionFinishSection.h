#pragma once

#include "sessions/SessionPullRequest.h"
#include "sessions/views/SessionsEnvironment.h"

#include <QWidget>

class QLabel;
class QMessageBox;
class QPushButton;

namespace finishsection {

//! Every pull request the session has is merged; a session with none is never all merged.
bool allMerged(const std::optional<QList<SessionPullRequest>> &pullRequests);
//! The section shows for a session that is no helper and is all merged or stale.
bool isShown(const CodeSession &session, bool allMerged, bool stale);
//! What confirming the finish says will happen; `folder` is where the session's worktrees are.
QString confirmationMessage(const CodeSession &session, const QString &folder);

} // namespace finishsection

//! Offers to finish a session that is done (every pull request merged) or has gone quiet (stale):
//! after a confirmation it ends Claude and its helpers, removes the worktrees, marks the harness
//! record finished and forgets the session. A failure shows under the section; nothing is retried.
class SessionFinishSection final : public QWidget
{
    Q_OBJECT

public:
    SessionFinishSection(const SessionsEnvironment &environment, const CodeSession &session, QWidget *parent = nullptr);

    QLabel *header() const { return m_header; }
    QLabel *text() const { return m_text; }
    QLabel *error() const { return m_error; }
    QPushButton *finishButton() const { return m_finish; }
    //! The confirmation while it is up.
    QMessageBox *confirmation() const { return m_confirmation; }
    bool isWorking() const { return m_working; }
    //! Works out whether the section shows and what it says, from the store.
    void refresh();
    //! What the dialog's destructive action does.
    void confirm();

private:
    void ask();

    SessionsEnvironment m_environment;
    CodeSession m_session;
    bool m_working = false;
    QLabel *m_header = nullptr;
    QLabel *m_text = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_progress = nullptr;
    QPushButton *m_finish = nullptr;
    QMessageBox *m_confirmation = nullptr;
};
