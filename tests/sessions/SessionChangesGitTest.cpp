/*
 * Runs SessionChanges against real git repositories in a temporary folder, and against fake script
 * runners where timing or refusal matters. A git test edits files on disk, reloads the model,
 * looks a file or worktree up in it and hands that to an action. The action refreshes the model
 * itself, so the checks that follow compare the model with what is on disk or in git. Changing the
 * mode empties the lists, so the order is set the mode, reload, then select. The tests with fake
 * runners hold a read open on a promise to see what other calls do meanwhile.
 */
#include "sessions/SessionChanges.h"

#include "SessionFixtures.h"
#include "WaitUntil.h"
#include "foundation/Async.h"
#include "foundation/AsyncSignals.h"
#include "platform/Preferences.h"
#include "support/LoopbackSshd.h"
#include "support/QtPrinters.h"
#include "support/ScopedEnvironment.h"

#include <QPromise>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Mode = SessionChanges::Mode;
using Status = ChangedFile::Status;

namespace {

// Asks git directly, apart from the model under test, so the two can be compared. Only standard
// output comes back; if git fails, the caller sees that as text that doesn't match.
QString gitOutput(const QString &folder, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("git"), arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QByteArray numberedLines(int count, int changed = 0, const char *replacement = "")
{
    QByteArray text;
    for (int i = 1; i <= count; ++i)
        text += (i == changed ? QByteArray(replacement) : "line " + QByteArray::number(i)) + '\n';
    return text;
}

// A session on this computer whose worktree is a clone of a bare origin, on its own branch.
class SessionChangesGit : public ::testing::Test
{
protected:
    // Builds the chain seed, bare origin, clone. The seed supplies the first commit, the bare copy
    // can be pushed to, and the clone is the worktree the session works in.
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        const QString seed = m_root.filePath(QStringLiteral("seed"));
        QDir().mkpath(seed);
        // The branch is named here because git's default name depends on the user's configuration,
        // and the tests expect origin/main.
        git(seed, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
        // Git refuses to commit without a name and an email, and the machine running the tests may
        // have neither.
        identify(seed);
        // Twenty lines leave enough unchanged text between an edit near the top and one near the
        // bottom for git to show them as two hunks.
        writeFile(seed + QStringLiteral("/a.txt"), numberedLines(20));
        writeFile(seed + QStringLiteral("/keep.txt"), "keep\n");
        git(seed, {QStringLiteral("add"), QStringLiteral(".")});
        git(seed, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("seed")});
        // Bare, because git by default refuses a push to the branch that another repository has
        // checked out.
        git(m_root.path(), {QStringLiteral("clone"), QStringLiteral("-q"), QStringLiteral("--bare"), seed, QStringLiteral("origin.git")});
        git(m_root.path(), {QStringLiteral("clone"), QStringLiteral("-q"), m_root.filePath(QStringLiteral("origin.git")), folder()});
        // The identity is stored per repository and a clone doesn't inherit it, so it is set again
        // before the tests commit here.
        identify(folder());
        // A branch made this way from the current commit has no upstream, which the push test
        // relies on.
        git(folder(), {QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("42-fix")});

        m_session.id = QUuid::createUuid();
        // Workspace, repo and branch together lead to the worktree: root, then api.worktrees, then
        // 42-fix. They have to agree with folder() below, or the model would look somewhere else.
        m_session.repo = QStringLiteral("api");
        m_session.branch = QStringLiteral("42-fix");
        m_session.remoteWorkspace = m_root.path();
    }

    static void identify(const QString &folder)
    {
        git(folder, {QStringLiteral("config"), QStringLiteral("user.name"), QStringLiteral("Test")});
        git(folder, {QStringLiteral("config"), QStringLiteral("user.email"), QStringLiteral("test@example.com")});
    }

    QString folder() const { return m_root.filePath(QStringLiteral("api.worktrees/42-fix")); }
    QString file(const QString &name) const { return folder() + u'/' + name; }

    // Reading is asynchronous; this waits until it has finished, so a test can look at the model
    // on the next line.
    void reload() { async::runToCompletion(m_changes.reload(m_session)); }
    // Waits for an action to finish. An empty result means it worked; otherwise it is the sentence
    // to show the user.
    std::optional<QString> act(QCoro::Task<std::optional<QString>> task) { return async::runToCompletion(std::move(task)); }
    // The pointer leads into the model's own lists, which a refresh fills anew. Tests therefore
    // look the file up again after every step instead of keeping it. Null means the file isn't
    // listed as changed.
    const ChangedFile *find(const QString &path) const
    {
        for (const WorktreeChanges &tree : m_changes.worktrees())
            for (const ChangedFile &changed : tree.files)
                if (changed.path == path)
                    return &changed;
        return nullptr;
    }
    //! The ids of the hunk headers of the selected file's diff.
    QList<int> hunkIds() const
    {
        QList<int> hunks;
        for (const DiffLine &row : m_changes.diff())
            if (row.kind == DiffLine::Kind::hunk)
                hunks.append(row.id);
        return hunks;
    }
    // Selecting only notes which file is wanted; the reload afterwards reads its diff. The file
    // must already be listed, so a reload has to come before this too.
    void select(const QString &path)
    {
        ASSERT_TRUE(find(path)) << path.toStdString();
        m_changes.setSelected(find(path)->id());
        reload();
    }

    QTemporaryDir m_root;
    Preferences m_preferences;
    // Declared after the preferences it is constructed with, so it is created later and destroyed
    // earlier than they are.
    SessionChanges m_changes{m_preferences};
    CodeSession m_session;
};

} // namespace

TEST_F(SessionChangesGit, BranchModeShowsEverythingSinceTheDefaultBranch)
{
    // Three kinds of change are set up: one committed on the branch, one uncommitted edit to a
    // tracked file, and one untracked file in a new folder. Branch mode has to list all three.
    writeFile(file(QStringLiteral("a.txt")), numberedLines(20, 3, "third"));
    git(folder(), {QStringLiteral("commit"), QStringLiteral("-qam"), QStringLiteral("third")});
    writeFile(file(QStringLiteral("keep.txt")), "kept\nmore\n");
    writeFile(file(QStringLiteral("src/new.c")), "one\ntwo\n");
    EXPECT_FALSE(m_changes.loaded());

    reload();
    EXPECT_TRUE(m_changes.loaded());
    EXPECT_EQ(m_changes.error(), std::nullopt);
    ASSERT_EQ(m_changes.worktrees().size(), 1);
    const WorktreeChanges tree = m_changes.worktrees()[0];
    EXPECT_EQ(tree.path, folder());
    EXPECT_EQ(tree.name, u"42-fix");
    EXPECT_EQ(tree.baseLabel, u"origin/main");
    // The local main hasn't moved since the clone, as the new commit went to 42-fix, so it still
    // names the commit where the branch began.
    EXPECT_EQ(tree.base, gitOutput(folder(), {QStringLiteral("rev-parse"), QStringLiteral("main")}).trimmed());
    EXPECT_FALSE(tree.hasUpstream);
    // Without an upstream there is nothing to count against, so the number is absent rather than
    // 0.
    EXPECT_EQ(tree.unpushed, std::nullopt);
    QStringList paths;
    for (const ChangedFile &changed : tree.files)
        paths.append(changed.path + u' ' + statusRawValue(changed.status));
    EXPECT_EQ(paths, (QStringList{QStringLiteral("a.txt M"), QStringLiteral("keep.txt M"), QStringLiteral("src/new.c ?")}));
    // Git's own diff leaves untracked files out, yet the file's two lines are still expected to
    // count as added.
    EXPECT_EQ(find(QStringLiteral("src/new.c"))->added, 2);
    EXPECT_EQ(m_changes.changedFileCount(), 3);

    // The uncommitted mode forgets the branch's list at once and then shows only what isn't committed.
    m_changes.setMode(Mode::uncommitted);
    EXPECT_TRUE(m_changes.worktrees().isEmpty());
    EXPECT_FALSE(m_changes.loaded());
    reload();
    ASSERT_EQ(m_changes.worktrees().size(), 1);
    EXPECT_EQ(m_changes.worktrees()[0].baseLabel, u"the last commit");
    // This edit was committed, so it differs from origin/main but not from the last commit.
    EXPECT_FALSE(find(QStringLiteral("a.txt")));
    EXPECT_TRUE(find(QStringLiteral("keep.txt")));
}

TEST_F(SessionChangesGit, TheSelectedFilesDiffIsReadAndDroppedWhenTheFileIsNoLongerChanged)
{
    writeFile(file(QStringLiteral("src/new.c")), "one\ntwo\nthree\n");
    reload();
    select(QStringLiteral("src/new.c"));
    // One row for the hunk header and three for the added lines.
    ASSERT_EQ(m_changes.diff().size(), 4);
    EXPECT_EQ(m_changes.diff()[0].text, u"@@ -0,0 +1,3 @@");
    // The row's id is its position, and the text keeps its plus sign. An added line has no number
    // on the old side, just 3 on the new.
    EXPECT_EQ(m_changes.diff()[3], (DiffLine{3, DiffLine::Kind::added, QStringLiteral("+three"), std::nullopt, 3}));
    EXPECT_FALSE(m_changes.diffHeader().isEmpty());

    // The file was never tracked, so deleting it leaves no change at all. The selection must go
    // with it, or the pane would keep showing a diff of nothing.
    QFile::remove(file(QStringLiteral("src/new.c")));
    reload();
    EXPECT_EQ(m_changes.selected(), std::nullopt);
    EXPECT_TRUE(m_changes.diff().isEmpty());
}

TEST_F(SessionChangesGit, StageUnstageAndDiscard)
{
    m_changes.setMode(Mode::uncommitted);
    writeFile(file(QStringLiteral("keep.txt")), "changed\n");
    // The quote and the space in the name would break a shell command that didn't quote the path
    // properly.
    writeFile(file(QStringLiteral("it's new.txt")), "new\n");
    reload();

    EXPECT_EQ(act(m_changes.stage(*find(QStringLiteral("keep.txt")), m_session)), std::nullopt);
    EXPECT_TRUE(find(QStringLiteral("keep.txt"))->isStaged) << "the action refreshed the model";
    EXPECT_EQ(act(m_changes.unstage(*find(QStringLiteral("keep.txt")), m_session)), std::nullopt);
    EXPECT_FALSE(find(QStringLiteral("keep.txt"))->isStaged);

    // Staged again first, so that discarding has to undo the index as well as the file on disk.
    EXPECT_EQ(act(m_changes.stage(*find(QStringLiteral("keep.txt")), m_session)), std::nullopt);
    EXPECT_EQ(act(m_changes.discard(*find(QStringLiteral("keep.txt")), m_session)), std::nullopt);
    EXPECT_EQ(readAll(file(QStringLiteral("keep.txt"))), u"keep\n") << "index and working copy both come from HEAD";
    // An untracked file has no earlier content to return to, so discarding it deletes it.
    EXPECT_EQ(act(m_changes.discard(*find(QStringLiteral("it's new.txt")), m_session)), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("it's new.txt"))));
    // The worktree itself stays in the list with no files; indexing it relies on that.
    EXPECT_TRUE(m_changes.worktrees()[0].files.isEmpty());
}

TEST_F(SessionChangesGit, RevertingTheLastHunkUndoesOnlyThatPart)
{
    m_changes.setMode(Mode::uncommitted);
    writeFile(file(QStringLiteral("a.txt")), numberedLines(20, 2, "second").replace("line 19", "nineteen"));
    reload();
    select(QStringLiteral("a.txt"));
    const QList<int> hunks = hunkIds();
    ASSERT_EQ(hunks.size(), 2);

    // Only the uncommitted view of a tracked file reverts anything; the rest does nothing at all.
    EXPECT_EQ(m_changes.hunkPatch(hunks[0] + 1), std::nullopt) << "not a hunk header";

    // The last hunk is the one to try, since the first must survive it untouched.
    EXPECT_EQ(act(m_changes.revertHunk(hunks[1], m_session)), std::nullopt);
    EXPECT_EQ(readAll(file(QStringLiteral("a.txt"))), QString::fromUtf8(numberedLines(20, 2, "second")));
    ASSERT_FALSE(m_changes.diff().isEmpty()) << "the refresh read the new diff";
    EXPECT_EQ(std::count_if(m_changes.diff().cbegin(), m_changes.diff().cend(),
                            [](const DiffLine &row) { return row.kind == DiffLine::Kind::hunk; }),
              1);

    m_changes.setMode(Mode::branch);
    reload();
    select(QStringLiteral("a.txt"));
    EXPECT_EQ(m_changes.hunkPatch(m_changes.diff()[0].id), std::nullopt) << "a branch diff is never reverted";
}

// The diff shows its first lines only: a hunk that runs past them would be undone in part, so it is
// refused with a sentence and nothing runs, while a hunk shown whole still reverts.
TEST_F(SessionChangesGit, AHunkRunningPastTheLinesShownIsRefusedAndOneShownWholeStillReverts)
{
    // Every line from 100 on will be changed, and each takes a removed and an added row. That is
    // more than twice the limit, so the second hunk is cut whatever the limit is.
    const int lines = sessionchanges::maxDiffRows + 1000;
    writeFile(file(QStringLiteral("big.txt")), numberedLines(lines));
    git(folder(), {QStringLiteral("add"), QStringLiteral("big.txt")});
    git(folder(), {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("big")});
    m_changes.setMode(Mode::uncommitted);
    const auto edited = [lines](bool secondLineToo) {
        QByteArray text;
        for (int i = 1; i <= lines; ++i) {
            if (i == 2 && secondLineToo)
                text += "second\n";
            else if (i >= 100)
                text += "changed " + QByteArray::number(i) + '\n';
            else
                text += "line " + QByteArray::number(i) + '\n';
        }
        return QString::fromUtf8(text);
    };
    writeFile(file(QStringLiteral("big.txt")), edited(true).toUtf8());
    reload();
    select(QStringLiteral("big.txt"));
    const QList<int> hunks = hunkIds();
    ASSERT_EQ(hunks.size(), 2);
    ASSERT_TRUE(sessionchanges::isCutNote(m_changes.diff().last())) << "the second hunk runs past the cut";

    EXPECT_EQ(m_changes.hunkPatch(hunks[1]), std::nullopt);
    // The rows are shared with whoever holds a copy (a pane, the parse's future): the refusal
    // reads them without moving them from under its own iterators.
    const QList<DiffLine> shown = m_changes.diff();
    // Asking for the patch just gives nothing, while asking for the revert explains why in a
    // sentence the user can read.
    EXPECT_EQ(act(m_changes.revertHunk(hunks[1], m_session)), SessionChanges::cutHunkSentence);
    // Copies of a QList share one buffer until one of them is written to or accessed as non-const.
    // The same address on both sides shows that the model's rows never detached.
    EXPECT_EQ(shown.constData(), m_changes.diff().constData()) << "the rows were copied while an iterator pointed into them";
    EXPECT_EQ(readAll(file(QStringLiteral("big.txt"))), edited(true)) << "nothing was undone";

    // The refusal changed nothing, so the ids read earlier still fit the diff.
    EXPECT_EQ(act(m_changes.revertHunk(hunks[0], m_session)), std::nullopt);
    EXPECT_EQ(readAll(file(QStringLiteral("big.txt"))), edited(false)) << "only the first hunk was undone";
}

TEST_F(SessionChangesGit, ACommitKeepsItsLinesAndNothingStagedIsRefused)
{
    m_changes.setMode(Mode::uncommitted);
    reload();
    const WorktreeChanges tree = m_changes.worktrees()[0];
    // Git exits with a failure when nothing is staged, and the action passes that on as its
    // general sentence.
    EXPECT_EQ(act(m_changes.commit(tree, QStringLiteral("Nothing here"), m_session)), u"git didn't do it.");

    writeFile(file(QStringLiteral("keep.txt")), "changed\n");
    reload();
    act(m_changes.stage(*find(QStringLiteral("keep.txt")), m_session));
    // The apostrophe and the blank line must survive the way through the shell; losing either
    // would change the commit's text.
    const QString message = QStringLiteral("Fix it's login\n\nSecond paragraph");
    EXPECT_EQ(act(m_changes.commit(m_changes.worktrees()[0], message, m_session)), std::nullopt);
    // %B prints the message as stored, subject and body together. Trimming removes the newline at
    // the end of the output.
    EXPECT_EQ(gitOutput(folder(), {QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%B")}).trimmed(), message);
}

TEST_F(SessionChangesGit, PushSetsTheUpstreamThenPushesToIt)
{
    m_changes.setMode(Mode::uncommitted);
    writeFile(file(QStringLiteral("keep.txt")), "changed\n");
    git(folder(), {QStringLiteral("commit"), QStringLiteral("-qam"), QStringLiteral("one")});
    reload();
    EXPECT_FALSE(m_changes.worktrees()[0].hasUpstream);
    // The first push has to create the branch on origin and set it as upstream. Only then can
    // unpushed commits be counted, so the number goes from absent to 0.
    EXPECT_EQ(act(m_changes.push(m_changes.worktrees()[0], m_session)), std::nullopt);
    EXPECT_TRUE(m_changes.worktrees()[0].hasUpstream);
    EXPECT_EQ(m_changes.worktrees()[0].unpushed, 0);

    writeFile(file(QStringLiteral("keep.txt")), "again\n");
    git(folder(), {QStringLiteral("commit"), QStringLiteral("-qam"), QStringLiteral("two")});
    // This commit was made by git outside the model, which doesn't know of it until it reads
    // again.
    reload();
    EXPECT_EQ(m_changes.worktrees()[0].unpushed, 1);
    EXPECT_EQ(act(m_changes.push(m_changes.worktrees()[0], m_session)), std::nullopt);
    EXPECT_EQ(m_changes.worktrees()[0].unpushed, 0);
}

TEST_F(SessionChangesGit, AMissingFolderFailsWithTheShellsComplaint)
{
    reload();
    // A copy, so pointing it at a folder that doesn't exist leaves the model's own worktree alone.
    WorktreeChanges gone = m_changes.worktrees()[0];
    gone.path = m_root.filePath(QStringLiteral("nowhere"));
    const std::optional<QString> sentence = act(m_changes.push(gone, m_session));
    ASSERT_TRUE(sentence);
    // Only the folder's name is checked, as the wording around it differs from shell to shell.
    EXPECT_TRUE(sentence->contains(u"nowhere")) << sentence->toStdString();
}

TEST(SessionChangesModel, AServerSessionWithoutSshIsNotReadAndNotActedOn)
{
    Preferences preferences;
    SessionChanges changes(preferences);
    int runs = 0;
    // Counts the scripts run and would report success, so a call that slipped through would show
    // up in the count.
    changes.setScriptRunner([&runs](QString, SessionChanges::Runner) -> QCoro::Task<SessionChanges::ShellResult> {
        ++runs;
        co_return SessionChanges::ShellResult{true, {}, {}};
    });
    CodeSession session;
    session.connect = QStringLiteral("mosh server1");
    async::runToCompletion(changes.reload(session));
    // The read counts as done although nothing was read, so the pane can show the reason instead
    // of waiting.
    EXPECT_TRUE(changes.loaded());
    EXPECT_EQ(changes.error(), u"Changes on a server are read over ssh, and this session connects with mosh server1.");
    // Nothing was listed, so the file to act on is made up by hand.
    const ChangedFile file{QStringLiteral("/w"), QStringLiteral("a"), Status::modified, 1, 1, false};
    EXPECT_EQ(async::runToCompletion(changes.stage(file, session)), u"Not reachable from here.");
    EXPECT_EQ(runs, 0);
}

TEST(SessionChangesModel, ReloadsDuringARefreshCauseExactlyOneMore)
{
    Preferences preferences;
    SessionChanges changes(preferences);
    int runs = 0;
    // The promise is a gate: every script waits on its future, so a refresh stays under way until
    // the test finishes it.
    QPromise<void> gate;
    gate.start();
    QFuture<void> released = gate.future();
    changes.setScriptRunner([&runs, released](QString, SessionChanges::Runner) -> QCoro::Task<SessionChanges::ShellResult> {
        ++runs;
        auto waiting = async::settled(released);
        co_await std::move(waiting);
        co_return SessionChanges::ShellResult{false, {}, QStringLiteral("boom")};
    });
    const CodeSession session;
    // The task starts at once and stops at the gate, which is why the model already says it is
    // refreshing on the next line.
    auto first = changes.reload(session);
    EXPECT_TRUE(changes.isRefreshing());
    for (int i = 0; i < 3; ++i) {
        auto folded = changes.reload(session);
        EXPECT_TRUE(folded.isReady()) << "a folded request returns at once";
    }
    gate.finish();
    ASSERT_TRUE(waitUntil([&] { return first.isReady(); }));
    // One run for the first request and one for the three that came during it. The second passes
    // straight through, since the gate is already open.
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(changes.isRefreshing());
    EXPECT_EQ(changes.error(), u"boom");
}

TEST(SessionChangesModel, AReadFromTheOtherModeChangesNothing)
{
    Preferences preferences;
    SessionChanges changes(preferences);
    QPromise<void> gate;
    gate.start();
    QFuture<void> released = gate.future();
    changes.setScriptRunner([released](QString, SessionChanges::Runner) -> QCoro::Task<SessionChanges::ShellResult> {
        auto waiting = async::settled(released);
        co_await std::move(waiting);
        // One well-formed worktree record, so the list would be filled if this answer were taken.
        // The escape ends after 1e because w isn't a hexadecimal digit.
        co_return SessionChanges::ShellResult{true, QByteArray("\x1eworktree\t.\n"), {}};
    });
    CodeSession session;
    auto reading = changes.refresh(session);
    // The mode changes while the script is still waiting, so the answer that arrives after the
    // gate opens belongs to the old mode and has to be dropped.
    changes.setMode(Mode::uncommitted);
    gate.finish();
    ASSERT_TRUE(waitUntil([&] { return reading.isReady(); }));
    EXPECT_TRUE(changes.worktrees().isEmpty());
    EXPECT_FALSE(changes.loaded()) << "a stale read must not make the pane say there are no worktrees";
}

TEST_F(SessionChangesGit, ReadsAndActsThroughTheLoopbackSshd)
{
    QTemporaryDir bin;
    QTemporaryDir runtime;
    // Declared after both folders, so the server is gone before they are removed.
    const LoopbackSshd server(bin.path(), runtime.path());
    ASSERT_EQ(server.failure(), QString()) << server.log().toStdString();
    const ScopedEnvironment runtimeVariable("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    // From here on the same worktree is reached over ssh. The server runs on this computer, so the
    // files written locally are the ones it sees.
    m_session.connect = server.connectCommand();
    m_changes.setMode(Mode::uncommitted);
    writeFile(file(QStringLiteral("keep.txt")), "remote\n");
    reload();
    ASSERT_EQ(m_changes.error(), std::nullopt);
    // A local read would list the same file, so this is what shows that the connection was really
    // used.
    ASSERT_TRUE(m_changes.runner() && m_changes.runner()->ssh);
    ASSERT_TRUE(find(QStringLiteral("keep.txt")));
    EXPECT_EQ(act(m_changes.stage(*find(QStringLiteral("keep.txt")), m_session)), std::nullopt);
    EXPECT_TRUE(find(QStringLiteral("keep.txt"))->isStaged);
}
