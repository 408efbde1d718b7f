#pragma once

#include "sessions/CodeSession.h"
#include "sessions/SessionChangesRecords.h"
#include "sessions/SessionStore.h"
#include "sessions/views/SessionsEnvironment.h"

#include <QDialog>

#include <optional>

class ClampedText;
class QPlainTextEdit;
class QPushButton;
class SessionChanges;

//! The sheet that commits what is staged in one worktree of a session: with a typed message, or
//! by asking Claude to write the commit. Commit is disabled while one runs; a failure stays on
//! the sheet in red, the message kept.
class CommitSheet final : public QDialog
{
    Q_OBJECT

public:
    CommitSheet(const SessionsEnvironment &environment, const CodeSession &session, SessionChanges &changes,
                const WorktreeChanges &worktree, QWidget *parent = nullptr);

    ClampedText *header() const { return m_header; }
    ClampedText *footer() const { return m_footer; }
    QPlainTextEdit *message() const { return m_message; }
    QPushButton *commitButton() const { return m_commit; }
    QPushButton *askButton() const { return m_ask; }
    QPushButton *cancelButton() const { return m_cancel; }
    bool isCommitting() const { return m_committing; }

    //! "Commit 1 file to api", "Commit 3 files to api".
    static QString headerText(int staged, const QString &name);
    //! What the sheet says when Claude does not run in the session to take the request.
    static inline const QString &notSentSentence = SessionStore::claudeNotRunningSentence;

private:
    void update();
    //! As tall as the message's lines, from three to eight; longer messages scroll.
    void fitMessage();
    void commit();
    void askClaude();

    SessionsEnvironment m_environment;
    CodeSession m_session;
    SessionChanges &m_changes;
    WorktreeChanges m_worktree;
    std::optional<QString> m_error;
    bool m_committing = false;
    ClampedText *m_header = nullptr;
    QPlainTextEdit *m_message = nullptr;
    ClampedText *m_footer = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_ask = nullptr;
    QPushButton *m_commit = nullptr;
};
