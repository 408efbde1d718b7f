/*
 * Runs shell scripts to read a session's git state and to change it, and publishes the result
 * through setters that signal only on a real change. Panes go through reload(), which lets one
 * refresh() run at a time; that reads the status, stores the worktrees, then reads and parses the
 * selected file's diff. The actions build a command and hand it to runInWorktree(), which reloads
 * afterwards whether or not the command worked. The model can be destroyed, or its mode or
 * selection changed, while a coroutine is suspended, so the resumed code checks for that before it
 * writes to a member.
 */
#include "sessions/SessionChanges.h"

#include "foundation/AsyncSignals.h"
#include "sessions/SessionPaths.h"
#include "sessions/SessionScript.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

bool isHarnessSession(const CodeSession &session)
{
    return session.harnessPath.has_value() && session.harnessRepo.has_value();
}

} // namespace

QString modeRawValue(SessionChanges::Mode mode)
{
    return mode == SessionChanges::Mode::branch ? QStringLiteral("branch") : QStringLiteral("uncommitted");
}

SessionChanges::SessionChanges(Preferences &preferences, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_runScript([](QString script, Runner runner) { return sessionshell::runShellScript(std::move(script), std::move(runner)); })
{
}

// The selected id survives the switch, so the same file stays selected if the other mode lists it
// too. The new mode is stored before the setters run, so a slot on their signals already reads it.
void SessionChanges::setMode(Mode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    setWorktrees({});
    // The old header may stay because hunkPatch() looks for a hunk row first and finds none in an
    // empty diff. The setter takes it by value, so handing it its own member is fine.
    setDiff({}, m_diffHeader);
    setLoaded(false);
    Q_EMIT modeChanged();
}

void SessionChanges::setSelected(std::optional<QString> id)
{
    if (id == m_selected)
        return;
    m_selected = std::move(id);
    setDiff({}, m_diffHeader);
    Q_EMIT selectedChanged();
}

int SessionChanges::changedFileCount() const
{
    int count = 0;
    for (const WorktreeChanges &worktree : m_worktrees)
        count += int(worktree.files.size());
    return count;
}

// Looks the id up in the current list each time, so a file that left the list counts as not
// selected even while the id is still stored.
std::optional<ChangedFile> SessionChanges::selectedFile() const
{
    if (!m_selected)
        return std::nullopt;
    for (const WorktreeChanges &worktree : m_worktrees)
        for (const ChangedFile &file : worktree.files)
            if (file.id() == *m_selected)
                return file;
    return std::nullopt;
}

// The pointer leads into the stored list and dangles once setWorktrees() replaces that list, so
// don't hold it across a co_await.
const WorktreeChanges *SessionChanges::worktree(const QString &path) const
{
    for (const WorktreeChanges &worktree : m_worktrees)
        if (worktree.path == path)
            return &worktree;
    return nullptr;
}

QCoro::Task<> SessionChanges::refresh(CodeSession session)
{
    const std::optional<Runner> runner = sessionshell::sessionRunner(session);
    if (!runner) {
        setError(QStringLiteral("Changes on a server are read over ssh, and this session connects with ")
                 + session.connect.value_or(QString()) + u'.');
        setLoaded(true);
        co_return;
    }
    // Kept for runInWorktree(), which reuses it instead of working the runner out again.
    m_runner = runner;
    const QString folder = sessionpaths::folderPath(session, m_preferences);
    const bool harness = isHarnessSession(session);
    // The mode this read is made for; m_mode itself can change while the script runs.
    const Mode mode = m_mode;
    const QPointer<SessionChanges> alive(this);

    auto reading = m_runScript(sessionchanges::statusScript(sessions::shellQuotedPath(folder), harness,
                                                            mode == Mode::uncommitted),
                               *runner);
    const ShellResult status = co_await std::move(reading);
    if (!alive)
        co_return;
    // A read started in the other mode says nothing about this one: not even that it ended, or
    // the pane would call the emptied list "No worktrees yet".
    if (m_mode != mode)
        co_return;
    setLoaded(true);
    // A failed read leaves the earlier worktrees and diff in place and only sets the error.
    if (!status.ok) {
        setError(status.error.isEmpty() ? unreadSentence : status.error);
        co_return;
    }
    setError(std::nullopt);
    setWorktrees(sessionchanges::parseStatus(status.text(), folder, harness));

    const std::optional<ChangedFile> file = selectedFile();
    if (!file) {
        // The file has no changes left, for example after a commit in uncommitted mode. Dropping
        // the selection also empties its diff.
        if (m_selected)
            setSelected(std::nullopt);
        co_return;
    }
    const WorktreeChanges *tree = worktree(file->worktree);
    if (!tree)
        co_return;
    auto diffing = m_runScript(sessionchanges::diffCommand(*file, sessions::shellQuotedPath(tree->path), tree->base),
                               *runner);
    const ShellResult diff = co_await std::move(diffing);
    if (!alive)
        co_return;
    // Parsing runs on a pool thread. The lambda owns its text and touches no member, which keeps
    // the model on the main thread.
    QFuture<ParsedDiff> parsing = QtConcurrent::run([text = diff.text()] { return sessionchanges::parseDiff(text); });
    auto parsed = async::settled(parsing);
    co_await std::move(parsed);
    if (!alive)
        co_return;
    // The selection may have moved during the two waits. A mode switch is caught here too, since
    // it empties the worktrees and selectedFile() then finds nothing.
    const std::optional<ChangedFile> now = selectedFile();
    if (now && now->id() == file->id()) {
        ParsedDiff result = parsing.result();
        if (result.rows != m_diff)
            setDiff(std::move(result.rows), std::move(result.header));
    }
}

// Three requests during one run all set the same flag, so they cost one further run, not three.
// The flag is cleared before each run, so a request made during the extra run is honoured as well.
QCoro::Task<> SessionChanges::reload(CodeSession session)
{
    if (m_refreshing) {
        m_again = true;
        co_return;
    }
    const QPointer<SessionChanges> alive(this);
    m_refreshing = true;
    m_again = false;
    do {
        m_again = false;
        auto refreshing = refresh(session);
        co_await std::move(refreshing);
        // Has to come before the loop condition, which reads a member.
        if (!alive)
            co_return;
    } while (m_again);
    m_refreshing = false;
}

// The command's own result is returned even if the model is gone by then. When a refresh is
// already running, reload() only asks for another and returns, so the caller can get its answer
// before the lists are up to date.
QCoro::Task<std::optional<QString>> SessionChanges::runInWorktree(QString folder, QString command, CodeSession session)
{
    std::optional<Runner> runner = m_runner;
    if (!runner)
        runner = sessionshell::sessionRunner(session);
    if (!runner)
        co_return unreachableSentence;
    // Without the exit, a failed cd would let the command run in whatever folder the shell started
    // in.
    const QString script = QStringLiteral("cd ") + sessions::shellQuotedPath(folder) + QStringLiteral(" || exit 1\n") + command;
    const QPointer<SessionChanges> alive(this);
    auto running = m_runScript(script, *runner);
    const ShellResult result = co_await std::move(running);
    if (alive) {
        auto reloading = reload(session);
        co_await std::move(reloading);
    }
    if (result.ok)
        co_return std::nullopt;
    co_return result.error.isEmpty() ? gitFailedSentence : result.error;
}

QCoro::Task<std::optional<QString>> SessionChanges::stage(ChangedFile file, CodeSession session)
{
    // The "--" here and in the commands below ends the options, so a file named "-n" is taken as a
    // path.
    return runInWorktree(file.worktree, QStringLiteral("git add -- ") + sessionshell::quoted(file.path), std::move(session));
}

QCoro::Task<std::optional<QString>> SessionChanges::unstage(ChangedFile file, CodeSession session)
{
    return runInWorktree(file.worktree, QStringLiteral("git restore --staged -- ") + sessionshell::quoted(file.path),
                         std::move(session));
}

QCoro::Task<std::optional<QString>> SessionChanges::discard(ChangedFile file, CodeSession session)
{
    // Git holds no copy of an untracked file, so discarding one deletes it for good. For other
    // files both the index and the working tree go back to HEAD, so staged edits are lost too.
    const QString command = file.status == ChangedFile::Status::untracked
                                ? QStringLiteral("rm -f -- ") + sessionshell::quoted(file.path)
                                : QStringLiteral("git restore --source=HEAD --staged --worktree -- ")
                                      + sessionshell::quoted(file.path);
    return runInWorktree(file.worktree, command, std::move(session));
}

// Joins the file header, the hunk line and the rows up to the next hunk, with git's markers
// intact. With hunks at rows 0 and 12, asking for row 0 takes rows 0 to 11. Only uncommitted mode
// qualifies, where the diff runs from HEAD to the working tree that the patch is undone in.
std::optional<QString> SessionChanges::hunkPatch(int rowId) const
{
    if (m_mode != Mode::uncommitted)
        return std::nullopt;
    const std::optional<ChangedFile> file = selectedFile();
    if (!file || file->status == ChangedFile::Status::untracked)
        return std::nullopt;
    const auto hunk = std::find_if(m_diff.cbegin(), m_diff.cend(), [rowId](const DiffLine &row) { return row.id == rowId; });
    if (hunk == m_diff.cend() || hunk->kind != DiffLine::Kind::hunk || m_diffHeader.isEmpty())
        return std::nullopt;
    QStringList lines = m_diffHeader;
    lines.append(hunk->text);
    for (auto row = hunk + 1; row != m_diff.cend() && row->kind != DiffLine::Kind::hunk; ++row) {
        // A hunk missing its tail no longer matches the line counts in its "@@" line, so no patch
        // is made.
        if (sessionchanges::isCutNote(*row))
            return std::nullopt;
        lines.append(row->text);
    }
    return lines.join(u'\n') + u'\n';
}

QCoro::Task<std::optional<QString>> SessionChanges::revertHunk(int rowId, CodeSession session)
{
    const std::optional<QString> patch = hunkPatch(rowId);
    if (!patch) {
        // A hunk the cut diff does not show whole would be undone in part, or not at all. Read
        // through a const view: the rows can still be shared with the parse's future, and a
        // detaching access would move them from under the iterator.
        const QList<DiffLine> &rows = m_diff;
        const auto hunk = std::find_if(rows.cbegin(), rows.cend(), [rowId](const DiffLine &row) { return row.id == rowId; });
        // Only the last hunk shown can be the cut one. With hunks at rows 0 and 3990 of a cut
        // diff, row 3990 gets the sentence and row 0 does not.
        const bool cut = hunk != rows.cend() && hunk->kind == DiffLine::Kind::hunk && !rows.isEmpty()
                         && sessionchanges::isCutNote(rows.last()) && m_mode == Mode::uncommitted
                         && std::none_of(hunk + 1, rows.cend(), [](const DiffLine &row) { return row.kind == DiffLine::Kind::hunk; });
        co_return cut ? std::optional<QString>(cutHunkSentence) : std::nullopt;
    }
    // Base64 uses only letters, digits, "+", "/" and "=", so the patch needs no shell quoting
    // whatever the file contains. The pipeline's exit status is that of git apply.
    const QString command = QStringLiteral("printf %s ") + QString::fromLatin1(patch->toUtf8().toBase64())
                            + QStringLiteral(" | base64 -d | git apply -R -");
    // A patch exists only when a file is selected, and nothing has suspended since, so the
    // optional holds a value.
    auto running = runInWorktree(selectedFile()->worktree, command, std::move(session));
    co_return co_await std::move(running);
}

QCoro::Task<std::optional<QString>> SessionChanges::commit(WorktreeChanges worktree, QString message, CodeSession session)
{
    return runInWorktree(worktree.path, QStringLiteral("git commit -m ") + sessionshell::quoted(message), std::move(session));
}

// The first push of a branch also records its upstream, so the next status read finds one and
// later pushes take the short form.
QCoro::Task<std::optional<QString>> SessionChanges::push(WorktreeChanges worktree, CodeSession session)
{
    return runInWorktree(worktree.path,
                         worktree.hasUpstream ? QStringLiteral("git push") : QStringLiteral("git push -u origin HEAD"),
                         std::move(session));
}

// Like the setters below, stores the value before it signals, so slots read the new state.
void SessionChanges::setWorktrees(QList<WorktreeChanges> worktrees)
{
    if (worktrees == m_worktrees)
        return;
    m_worktrees = std::move(worktrees);
    Q_EMIT worktreesChanged();
}

void SessionChanges::setDiff(QList<DiffLine> rows, QStringList header)
{
    if (rows == m_diff && header == m_diffHeader)
        return;
    m_diff = std::move(rows);
    m_diffHeader = std::move(header);
    Q_EMIT diffChanged();
}

void SessionChanges::setLoaded(bool loaded)
{
    if (loaded == m_loaded)
        return;
    m_loaded = loaded;
    Q_EMIT loadedChanged();
}

void SessionChanges::setError(std::optional<QString> error)
{
    if (error == m_error)
        return;
    m_error = std::move(error);
    Q_EMIT errorChanged();
}
