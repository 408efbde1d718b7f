/*
 * Presents the changed files as a two-level tree built from copies of the changes model's
 * worktrees and mode. Both of its signals lead to rebuild(), which replaces the copies whole, and
 * the row methods read only those copies. An index carries its parent's position in its internal
 * id: index() and indexOfFile() write it, while parent(), file() and worktree() read it back, so
 * they must all keep the same encoding.
 */
#include "sessions/ChangedFilesModel.h"

#include "sessions/SessionChanges.h"

namespace {

// Internal ids: 0 for a worktree row, the worktree's position plus one for its children.
constexpr quintptr worktreeRow = 0;

} // namespace

ChangedFileRowText changedFileRowText(const ChangedFile &file, bool showsStaged)
{
    ChangedFileRowText text;
    switch (file.status) {
    case ChangedFile::Status::modified:
        text.letter = QStringLiteral("M");
        break;
    case ChangedFile::Status::deleted:
        text.letter = QStringLiteral("D");
        break;
    case ChangedFile::Status::added:
    case ChangedFile::Status::untracked:
        text.letter = QStringLiteral("A");
        break;
    }
    const qsizetype slash = file.path.lastIndexOf(u'/');
    // "src/ui/a.cpp" splits into the name "a.cpp" and the folder "src/ui"; a path without a slash
    // is all name.
    text.name = slash < 0 ? file.path : file.path.mid(slash + 1);
    text.folder = slash < 0 ? QString() : file.path.left(slash);
    if (showsStaged && file.isStaged)
        text.staged = QStringLiteral("staged");
    // One missing count is enough to show the file as binary, and then neither number is shown.
    if (!file.added || !file.removed) {
        text.binary = QStringLiteral("binary");
    } else {
        // A count of zero leaves its text empty, so 5 added and 0 removed shows "+5" alone.
        if (*file.added >= 1)
            text.added = u'+' + QString::number(*file.added);
        if (*file.removed >= 1)
            text.removed = u'-' + QString::number(*file.removed);
    }
    text.tooltip = file.path;
    if (file.status == ChangedFile::Status::untracked)
        text.tooltip += QStringLiteral(", new and not yet added");
    return text;
}

ChangedFilesModel::ChangedFilesModel(SessionChanges &changes, QObject *parent)
    : QAbstractItemModel(parent)
    , m_changes(changes)
{
    connect(&changes, &SessionChanges::worktreesChanged, this, &ChangedFilesModel::rebuild);
    connect(&changes, &SessionChanges::modeChanged, this, &ChangedFilesModel::rebuild);
    rebuild();
}

void ChangedFilesModel::rebuild()
{
    beginResetModel();
    // The copies change only between the begin and end calls, so views drop their old indexes
    // before row positions shift.
    m_worktrees = m_changes.worktrees();
    m_showsStaged = m_changes.mode() == SessionChanges::Mode::uncommitted;
    endResetModel();
}

QModelIndex ChangedFilesModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row < m_worktrees.size() ? createIndex(row, 0, worktreeRow) : QModelIndex();
    // File rows and the "No changes" row have no children.
    if (parent.internalId() != worktreeRow)
        return {};
    // The plus one keeps the children of worktree 0 apart from worktree rows, whose id is 0: a
    // file in worktree 1 gets id 2, which parent() turns back into row 1.
    return row < rowCount(parent) ? createIndex(row, 0, quintptr(parent.row()) + 1) : QModelIndex();
}

QModelIndex ChangedFilesModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == worktreeRow)
        return {};
    return createIndex(int(child.internalId() - 1), 0, worktreeRow);
}

int ChangedFilesModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_worktrees.size());
    if (parent.internalId() != worktreeRow || parent.row() >= m_worktrees.size())
        return 0;
    // An empty worktree still counts one row, which makes room for "No changes".
    return std::max<int>(1, int(m_worktrees[parent.row()].files.size()));
}

int ChangedFilesModel::columnCount(const QModelIndex &) const
{
    return 1;
}

std::optional<ChangedFile> ChangedFilesModel::file(const QModelIndex &index) const
{
    if (!index.isValid() || index.internalId() == worktreeRow)
        return std::nullopt;
    // The worktree position is used unchecked, so the index must have been made since the last
    // rebuild.
    const WorktreeChanges &tree = m_worktrees[int(index.internalId() - 1)];
    // True for the "No changes" row, which is row 0 of an empty list.
    if (index.row() >= tree.files.size())
        return std::nullopt;
    return tree.files[index.row()];
}

std::optional<WorktreeChanges> ChangedFilesModel::worktree(const QModelIndex &index) const
{
    if (!index.isValid() || index.internalId() != worktreeRow)
        return std::nullopt;
    return m_worktrees[index.row()];
}

QModelIndex ChangedFilesModel::indexOfFile(const QString &id) const
{
    for (int w = 0; w < m_worktrees.size(); ++w)
        for (int f = 0; f < m_worktrees[w].files.size(); ++f)
            if (m_worktrees[w].files[f].id() == id)
                return createIndex(f, 0, quintptr(w) + 1);
    return {};
}

QVariant ChangedFilesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (const std::optional<WorktreeChanges> tree = worktree(index))
        return role == Qt::DisplayRole ? QVariant(tree->name) : QVariant();
    // Worktree rows have returned by now, so no file here means the "No changes" row.
    const std::optional<ChangedFile> changed = file(index);
    switch (role) {
    case Qt::DisplayRole:
        return changed ? QVariant(changed->path) : QVariant(QStringLiteral("No changes"));
    case Qt::ToolTipRole:
        return changed ? QVariant(changedFileRowText(*changed, m_showsStaged).tooltip) : QVariant();
    case FileIdRole:
        return changed ? QVariant(changed->id()) : QVariant();
    case ShowsStagedRole:
        return m_showsStaged;
    default:
        return {};
    }
}

Qt::ItemFlags ChangedFilesModel::flags(const QModelIndex &index) const
{
    // Only file rows can be selected; the others stay enabled so that they don't look greyed out.
    if (file(index))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return Qt::ItemIsEnabled;
}
