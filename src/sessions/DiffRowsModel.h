#pragma once

#include "sessions/DiffComment.h"
#include "sessions/SessionChangesRecords.h"

#include <QAbstractListModel>

#include <optional>

class SessionChanges;
class SessionStore;
struct CodeSession;

//! The rows of the diff pane: each row of the selected file's diff, each followed by the drafted
//! comments on its line (a removed line's comments under it only). Follows the changes model and
//! the session's drafts; rebuilt as a whole when either changes. Main thread only.
class DiffRowsModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role
    {
        //! The diff row (a DiffLine), or none for a comment row.
        DiffRowRole = Qt::UserRole + 1,
        //! The drafted comment of a comment row.
        CommentRole,
        //! The row's number on its side; none for hunks, notes and comments.
        NumberRole,
        //! Whether the row counts on the old side (a removed line).
        IsOldRole,
        //! Whether a hunk row offers "Discard".
        DiscardableRole,
    };

    DiffRowsModel(SessionChanges &changes, SessionStore &store, const QUuid &sessionId, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    //! Diff rows can be selected, to copy their text; a drafted comment cannot.
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    //! The diff row shown at `row`, none for a comment row.
    std::optional<DiffLine> diffRow(int row) const;
    std::optional<DiffComment> comment(int row) const;
    //! The list row of diff row `id`; -1 when not shown.
    int rowOfDiffLine(int id) const;
    //! The selected file's worktree name: that of the worktree whose path is the file's.
    QString worktreeName() const;

private:
    struct Row
    {
        std::optional<DiffLine> line;
        std::optional<DiffComment> comment;
    };
    void rebuild();

    SessionChanges &m_changes;
    SessionStore &m_store;
    QUuid m_sessionId;
    QList<Row> m_rows;
};

//! The number a diff row counts by: its new-side number, else its old-side one; none for hunks
//! and notes.
std::optional<int> diffRowNumber(const DiffLine &row);
//! Whether a numbered row counts on the old side.
bool diffRowIsOld(const DiffLine &row);
