#pragma once

#include "sessions/CodeSession.h"
#include "sessions/SessionChangesRecords.h"
#include "sessions/SessionShell.h"

#include <QCoro/QCoroTask>

#include <QObject>

#include <functional>
#include <optional>

class Preferences;

//! The git state of one session's worktrees as its changes pane shows it: the worktrees with their
//! changed files (everything the branch changed, or only what is not committed), the selected file
//! and its parsed diff; and the actions that change that state (stage, unstage, discard, revert a
//! hunk, commit, push), each followed by a refresh. Each session tab owns one. Every field is
//! written only when it changes, with one signal per field; main thread only.
class SessionChanges final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionChanges)

public:
    using ShellResult = sessionshell::ShellResult;
    using Runner = sessionshell::Runner;
    //! How a script is run; tests hold or count runs through it.
    using ScriptRunner = std::function<QCoro::Task<ShellResult>(QString script, Runner runner)>;

    enum class Mode
    {
        //! Everything since the branch left the default branch, committed or not.
        branch,
        //! Only what is not committed.
        uncommitted
    };

    explicit SessionChanges(Preferences &preferences, QObject *parent = nullptr);

    //! Replaces how scripts run (by default runShellScript with its time-out).
    void setScriptRunner(ScriptRunner runner) { m_runScript = std::move(runner); }

    Mode mode() const { return m_mode; }
    //! A new mode empties the worktrees and the diff at once and marks the model not loaded.
    void setMode(Mode mode);
    const QList<WorktreeChanges> &worktrees() const { return m_worktrees; }
    const QStringList &diffHeader() const { return m_diffHeader; }
    const QList<DiffLine> &diff() const { return m_diff; }
    //! The runner the last refresh worked out.
    const std::optional<Runner> &runner() const { return m_runner; }
    //! A status read has ended (or the session was found unreachable) since the model was made or
    //! its mode last changed.
    bool loaded() const { return m_loaded; }
    //! Why the last refresh could not read the changes.
    const std::optional<QString> &error() const { return m_error; }
    //! The id of the selected file (worktree, line feed, path).
    const std::optional<QString> &selected() const { return m_selected; }
    //! A new selection empties the diff at once; the next reload reads the file's diff.
    void setSelected(std::optional<QString> id);

    int changedFileCount() const;
    std::optional<ChangedFile> selectedFile() const;
    //! The worktree whose path is `path`.
    const WorktreeChanges *worktree(const QString &path) const;
    //! Whether a coalesced refresh runs now.
    bool isRefreshing() const { return m_refreshing; }

    //! Reads the worktrees and, when a file is selected, its diff.
    QCoro::Task<> refresh(CodeSession session);
    //! The refresh panes and actions ask for: one at a time; requests made while one runs cause
    //! exactly one more after it, and return at once.
    QCoro::Task<> reload(CodeSession session);

    // The actions: none when done (or, for a hunk, nothing to do), else the sentence to show.
    QCoro::Task<std::optional<QString>> stage(ChangedFile file, CodeSession session);
    QCoro::Task<std::optional<QString>> unstage(ChangedFile file, CodeSession session);
    QCoro::Task<std::optional<QString>> discard(ChangedFile file, CodeSession session);
    //! Undoes the hunk that starts at diff row `rowId` in the working tree (uncommitted mode only).
    QCoro::Task<std::optional<QString>> revertHunk(int rowId, CodeSession session);
    QCoro::Task<std::optional<QString>> commit(WorktreeChanges worktree, QString message, CodeSession session);
    QCoro::Task<std::optional<QString>> push(WorktreeChanges worktree, CodeSession session);

    //! The patch that undoes the hunk at `rowId`, as the text given to "git apply -R"; none when
    //! there is nothing to undo from here.
    std::optional<QString> hunkPatch(int rowId) const;

    //! The sentences of the actions and the refresh.
    static inline const QString unreachableSentence = QStringLiteral("Not reachable from here.");
    static inline const QString gitFailedSentence = QStringLiteral("git didn't do it.");
    static inline const QString unreadSentence = QStringLiteral("Couldn't read the changes.");
    static inline const QString cutHunkSentence =
        QStringLiteral("This part runs past the lines shown, so it can't be undone from here.");

Q_SIGNALS:
    void modeChanged();
    void worktreesChanged();
    void diffChanged();
    void loadedChanged();
    void errorChanged();
    void selectedChanged();

private:
    QCoro::Task<std::optional<QString>> runInWorktree(QString folder, QString command, CodeSession session);
    void setWorktrees(QList<WorktreeChanges> worktrees);
    void setDiff(QList<DiffLine> rows, QStringList header);
    void setLoaded(bool loaded);
    void setError(std::optional<QString> error);

    Preferences &m_preferences;
    ScriptRunner m_runScript;
    Mode m_mode = Mode::branch;
    QList<WorktreeChanges> m_worktrees;
    QStringList m_diffHeader;
    std::optional<Runner> m_runner;
    bool m_loaded = false;
    std::optional<QString> m_error;
    std::optional<QString> m_selected;
    QList<DiffLine> m_diff;
    bool m_refreshing = false;
    bool m_again = false;
};

//! "branch", "uncommitted".
QString modeRawValue(SessionChanges::Mode mode);
