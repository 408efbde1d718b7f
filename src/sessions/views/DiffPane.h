#pragma once

#include "sessions/CodeSession.h"
#include "sessions/views/SessionsEnvironment.h"
#include "ui/PathLabel.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class CommentEditor;
class DiffRowsModel;
class QLabel;
class QListView;
class QMenu;
class QMessageBox;
class QStackedLayout;
class SessionChanges;
class SessionEmptyState;

//! The lower half of a session's changes pane: the selected file's diff, one row per line, with
//! line numbers, comments drafted on lines (and the editor they are written in), "Open in" the
//! chosen editor, and, in the uncommitted view, "Discard" of one hunk (at once, with no question).
class DiffPane final : public QWidget
{
    Q_OBJECT

public:
    DiffPane(const SessionsEnvironment &environment, const CodeSession &session, SessionChanges &changes,
             QWidget *parent = nullptr);

    DiffRowsModel *model() const { return m_model; }
    QListView *list() const { return m_list; }
    QLabel *header() const { return m_header; }
    SessionEmptyState *placeholder() const { return m_placeholder; }

    //! Where a list row's gutter, its "Discard" button and a comment's remove button are drawn,
    //! in the list's viewport.
    QRect gutterRect(int row) const;
    QRect discardRect(int row) const;
    QRect removeRect(int row) const;
    //! The help text the list shows under the pointer at `point` (viewport coordinates).
    QString toolTipAt(const QPoint &point) const;
    //! The list row under the pointer (none when none).
    std::optional<int> hoveredRow() const { return m_hovered; }

    //! Opens the comment editor on the numbered diff row shown at list row `row`.
    void openCommentEditor(int row);
    CommentEditor *commentEditor() const;
    //! The text of the selected diff rows, top to bottom, one line each (what the copy key copies).
    QString selectedText() const;
    //! The context menu of list row `row` (empty for rows without a number).
    QMenu *menuFor(int row);
    //! The alert of a failed hunk discard, while open.
    QMessageBox *failureAlert() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void closeCommentEditor();
    void discardHunk(int diffLineId);
    void openInEditor(int line);

    SessionsEnvironment m_environment;
    CodeSession m_session;
    SessionChanges &m_changes;
    DiffRowsModel *m_model = nullptr;
    QStackedLayout *m_stack = nullptr;
    SessionEmptyState *m_placeholder = nullptr;
    PathLabel *m_header = nullptr;
    QListView *m_list = nullptr;
    std::optional<int> m_hovered;
    std::optional<int> m_commenting;
    QPointer<CommentEditor> m_editor;
    QPointer<QMessageBox> m_failure;
};
