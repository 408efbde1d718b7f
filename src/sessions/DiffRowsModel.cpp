/*
 * Flattens the selected file's diff into a list in which drafted comments are rows of their own,
 * directly below their line. Changes to the diff, selection, worktrees, mode or this session's
 * drafts all lead to rebuild(), which replaces the rows whole. A row holds either a diff line or a
 * comment, and data() relies on that. Whether a row can be discarded is not stored but asked of
 * the changes model each time.
 */
#include "sessions/DiffRowsModel.h"

#include "sessions/SessionChanges.h"
#include "sessions/SessionStore.h"

std::optional<int> diffRowNumber(const DiffLine &row)
{
    // The new side wins: a line that is 10 in the old file and 12 in the new one is numbered 12.
    // Only a line without a new number shows its old one.
    return row.newLine ? row.newLine : row.oldLine;
}

bool diffRowIsOld(const DiffLine &row)
{
    // False for a row with no number at all, as well as for one present on both sides.
    return !row.newLine && row.oldLine;
}

DiffRowsModel::DiffRowsModel(SessionChanges &changes, SessionStore &store, const QUuid &sessionId, QObject *parent)
    : QAbstractListModel(parent)
    , m_changes(changes)
    , m_store(store)
    , m_sessionId(sessionId)
{
    connect(&changes, &SessionChanges::diffChanged, this, &DiffRowsModel::rebuild);
    connect(&changes, &SessionChanges::selectedChanged, this, &DiffRowsModel::rebuild);
    connect(&changes, &SessionChanges::worktreesChanged, this, &DiffRowsModel::rebuild);
    connect(&changes, &SessionChanges::modeChanged, this, &DiffRowsModel::rebuild);
    // The signal names the session whose drafts changed; those of other sessions don't affect
    // these rows.
    connect(&store, &SessionStore::draftsChanged, this, [this](const QUuid &id) {
        if (id == m_sessionId)
            rebuild();
    });
    rebuild();
}

int DiffRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

Qt::ItemFlags DiffRowsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return Qt::NoItemFlags;
    return m_rows[index.row()].line ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
}

QVariant DiffRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return row.line ? row.line->text : row.comment->body;
    case Qt::ToolTipRole:
        // Asked first, so a discardable row explains the undo and never the commenting.
        if (data(index, DiscardableRole).toBool())
            return QStringLiteral("Undo this part of the change in the file. Claude isn't told.");
        if (row.line && diffRowNumber(*row.line))
            return QStringLiteral("Comment on this line for claude");
        return {};
    case NumberRole:
        if (row.line)
            if (const std::optional<int> number = diffRowNumber(*row.line))
                return *number;
        return {};
    case IsOldRole:
        return row.line && diffRowIsOld(*row.line);
    // True only for a hunk row of a tracked file in uncommitted mode.
    case DiscardableRole: {
        const std::optional<ChangedFile> file = m_changes.selectedFile();
        return row.line && row.line->kind == DiffLine::Kind::hunk && m_changes.mode() == SessionChanges::Mode::uncommitted
               && file && file->status != ChangedFile::Status::untracked;
    }
    default:
        return {};
    }
}

std::optional<DiffLine> DiffRowsModel::diffRow(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].line : std::nullopt;
}

std::optional<DiffComment> DiffRowsModel::comment(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].comment : std::nullopt;
}

int DiffRowsModel::rowOfDiffLine(int id) const
{
    // Row positions differ from diff positions once comments are inserted: with one comment below
    // the second line, the third line is at row 3, not 2.
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].line && m_rows[i].line->id == id)
            return i;
    return -1;
}

QString DiffRowsModel::worktreeName() const
{
    const std::optional<ChangedFile> file = m_changes.selectedFile();
    if (!file)
        return {};
    const WorktreeChanges *tree = m_changes.worktree(file->worktree);
    return tree ? tree->name : QString();
}

void DiffRowsModel::rebuild()
{
    QList<Row> rows;
    if (const std::optional<ChangedFile> file = m_changes.selectedFile()) {
        QList<DiffComment> comments;
        // The worktree is compared too, since the same path can exist in several.
        for (const DiffComment &comment : m_store.drafts().value(m_sessionId))
            if (comment.worktree == file->worktree && comment.path == file->path)
                comments.append(comment);
        rows.reserve(m_changes.diff().size() + comments.size());
        for (const DiffLine &line : m_changes.diff()) {
            rows.append({line, std::nullopt});
            const std::optional<int> number = diffRowNumber(line);
            if (!number || comments.isEmpty())
                continue;
            const bool old = diffRowIsOld(line);
            for (const DiffComment &comment : std::as_const(comments))
                if (comment.line == *number && comment.isOld == old)
                    rows.append({std::nullopt, comment});
        }
    }
    // Reached without a selected file too, which empties the list.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}
