#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

//! One changed file of a session's worktree.
struct ChangedFile
{
    enum class Status
    {
        modified,
        added,
        deleted,
        untracked
    };

    //! The `path` of the worktree the file belongs to (may begin with "~").
    QString worktree;
    //! Relative to the worktree's root, as git prints it.
    QString path;
    Status status = Status::modified;
    //! None for a binary file.
    std::optional<int> added;
    std::optional<int> removed;
    bool isStaged = false;

    //! The worktree, a line feed and the path: what the changes model selects by.
    QString id() const { return worktree + u'\n' + path; }
    friend bool operator==(const ChangedFile &, const ChangedFile &) = default;
};

//! "M", "A", "D", "?".
QString statusRawValue(ChangedFile::Status status);

//! One worktree of a session with what changed in it.
struct WorktreeChanges
{
    //! The folder as the session knows it; for a harness session the session folder and the
    //! checkout's subfolder.
    QString path;
    //! The subfolder in a harness session, else the session folder's last component.
    QString name;
    //! A commit id, or "HEAD".
    QString base;
    //! "the last commit", the remote default branch's name, or "the default branch".
    QString baseLabel;
    //! Sorted by path the way a file browser sorts.
    QList<ChangedFile> files;
    //! Commits the upstream lacks; none without an upstream.
    std::optional<int> unpushed;
    bool hasUpstream = false;

    friend bool operator==(const WorktreeChanges &, const WorktreeChanges &) = default;
};

//! One row of a parsed unified diff.
struct DiffLine
{
    enum class Kind
    {
        added,
        removed,
        hunk,
        context,
        note
    };

    //! The row's position in the parsed diff, from 0.
    int id = 0;
    Kind kind = Kind::context;
    //! The whole line as git printed it, marker included.
    QString text;
    std::optional<int> oldLine;
    std::optional<int> newLine;

    friend bool operator==(const DiffLine &, const DiffLine &) = default;
};

//! A parsed diff: its rows, and the lines before the first hunk.
struct ParsedDiff
{
    QList<DiffLine> rows;
    QStringList header;

    friend bool operator==(const ParsedDiff &, const ParsedDiff &) = default;
};

namespace sessionchanges {

//! How many rows a diff shows at most.
inline constexpr int maxDiffRows = 4000;
//! The note that ends a diff cut at maxDiffRows.
inline const QString cutNote = QStringLiteral("Only the first 4000 lines are shown.");

//! The status report of a session folder (already quoted for bash); in a harness session each
//! checkout below it is reported.
QString statusScript(const QString &quotedFolder, bool harness, bool uncommitted);

//! The worktrees the status report's output names, in its order. `folder` is unquoted.
QList<WorktreeChanges> parseStatus(const QString &output, const QString &folder, bool harness);

//! The script that prints one file's diff against the worktree's base.
QString diffCommand(const ChangedFile &file, const QString &quotedWorktree, const QString &base);

//! The rows and header lines of a unified diff, at most maxDiffRows rows and then the cut note.
ParsedDiff parseDiff(const QString &text);

//! Whether `row` is the note that says the diff was cut (not a line of git's).
bool isCutNote(const DiffLine &row);

//! Sorts file paths as a file browser does: case aside, runs of digits by value.
void sortByPath(QList<ChangedFile> &files);

} // namespace sessionchanges
