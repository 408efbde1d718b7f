#pragma once

#include "sessions/CodeSession.h"
#include "sessions/SessionChangesRecords.h"
#include "sessions/views/SessionsEnvironment.h"

#include <QCoro/QCoroTask>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class ChangedFilesModel;
class CommitSheet;
class DiffPane;
class NotSentNote;
class QButtonGroup;
class QLabel;
class QMenu;
class QMessageBox;
class QPushButton;
class QSplitter;
class QStackedLayout;
class QTreeView;
class SessionChanges;
class SessionEmptyState;
class Spinner;

//! The "Changes" pane of a session tab: what Claude changed in the session's worktrees, since the
//! branch left the default branch or only what isn't committed, with staging, discarding (after a
//! question), committing, pushing, opening files and sending drafted diff comments to Claude,
//! above the diff of the selected file. It keeps no git state: it shows the tab's model.
class SessionChangesPane final : public QWidget
{
    Q_OBJECT

public:
    SessionChangesPane(const SessionsEnvironment &environment, const CodeSession &session, SessionChanges &changes,
                       QWidget *parent = nullptr);

    QPushButton *modeButton(bool uncommitted) const;
    //! The area on show: "changesError", "changesLoading", "noWorktrees" or "changesSplit".
    QString currentArea() const;
    SessionEmptyState *errorPlaceholder() const { return m_errorState; }
    QTreeView *fileList() const { return m_files; }
    ChangedFilesModel *fileModel() const { return m_model; }
    DiffPane *diffPane() const { return m_diff; }
    QLabel *errorLine() const { return m_errorLine; }
    //! The header of worktree row `row`.
    QWidget *worktreeHeader(int row) const;
    QWidget *commentsBar() const { return m_commentsBar; }
    QLabel *commentsLabel() const { return m_commentsLabel; }
    //! The line that says the comments were not sent because Claude does not run in the session.
    QLabel *notSentNote() const;
    QPushButton *discardCommentsButton() const { return m_discardComments; }
    QPushButton *sendCommentsButton() const { return m_sendComments; }

    //! The context menu of a file row.
    QMenu *menuFor(const QModelIndex &index);
    //! Asks before discarding `file`.
    QMessageBox *confirmDiscard(const ChangedFile &file);
    QMessageBox *discardQuestion() const;
    QMessageBox *actionAlert() const;
    CommitSheet *commitSheet() const;
    //! Opens the commit sheet of a worktree.
    CommitSheet *openCommitSheet(const WorktreeChanges &worktree);

    //! "Discard the changes to <name>?".
    static QString discardTitle(const ChangedFile &file);
    //! "1 not pushed", "3 not pushed", "Pushed", "Not pushed yet".
    static QString pushState(const WorktreeChanges &worktree);
    //! Whether "Push" is offered for a worktree.
    static bool offersPush(const WorktreeChanges &worktree);

private:
    void refresh();
    void rebuildHeaders();
    void refreshComments();
    void reload();
    void runAction(const QString &what, std::function<QCoro::Task<std::optional<QString>>()> action);
    void showActionResult(const std::optional<QString> &result);
    void sendComments();

    SessionsEnvironment m_environment;
    CodeSession m_session;
    SessionChanges &m_changes;
    ChangedFilesModel *m_model = nullptr;
    QButtonGroup *m_modes = nullptr;
    QStackedLayout *m_stack = nullptr;
    SessionEmptyState *m_errorState = nullptr;
    Spinner *m_spinner = nullptr;
    SessionEmptyState *m_emptyState = nullptr;
    QWidget *m_split = nullptr;
    QTreeView *m_files = nullptr;
    DiffPane *m_diff = nullptr;
    QWidget *m_commentsBar = nullptr;
    QLabel *m_commentsLabel = nullptr;
    NotSentNote *m_notSent = nullptr;
    QPushButton *m_discardComments = nullptr;
    QPushButton *m_sendComments = nullptr;
    QLabel *m_errorLine = nullptr;
    QPointer<QMessageBox> m_discardQuestion;
    QPointer<QMessageBox> m_alert;
    QPointer<CommitSheet> m_sheet;
    bool m_selecting = false;
};
