#pragma once

#include "sessions/SessionChangesRecords.h"

#include <QAbstractItemModel>

#include <optional>

class SessionChanges;

//! The upper list of a session's changes pane: one top-level row per worktree, its changed files
//! below it (a worktree with none has one "No changes" row). Follows the changes model, rebuilt
//! whole when its worktrees or mode change. Main thread only.
class ChangedFilesModel final : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Role
    {
        //! The file's id (worktree, line feed, path); none on worktree and "No changes" rows.
        FileIdRole = Qt::UserRole + 1,
        //! Whether the row marks its file as staged (uncommitted mode only).
        ShowsStagedRole,
    };

    explicit ChangedFilesModel(SessionChanges &changes, QObject *parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    //! The file of a file row; none for other rows.
    std::optional<ChangedFile> file(const QModelIndex &index) const;
    //! The worktree of a worktree row; none for other rows.
    std::optional<WorktreeChanges> worktree(const QModelIndex &index) const;
    //! The row of the file with `id`; invalid when not listed.
    QModelIndex indexOfFile(const QString &id) const;

private:
    void rebuild();

    SessionChanges &m_changes;
    QList<WorktreeChanges> m_worktrees;
    bool m_showsStaged = false;
};

//! What a changed-file row shows, worked out once per row.
struct ChangedFileRowText
{
    //! "M", "A", "D" ("A" for an untracked file too).
    QString letter;
    QString name;
    //! The folder part of the path, empty at the worktree's root.
    QString folder;
    //! "staged" or empty.
    QString staged;
    //! "binary", or "+N" and "-N" for counts of 1 or more.
    QString binary;
    QString added;
    QString removed;
    //! The path, with ", new and not yet added" for an untracked file.
    QString tooltip;
};
ChangedFileRowText changedFileRowText(const ChangedFile &file, bool showsStaged);
