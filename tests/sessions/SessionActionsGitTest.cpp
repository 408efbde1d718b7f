// Finishing, archiving and removing sessions: the worktree removal scripts run by bash against
// real git worktrees made in the test's own home folder (and through the loopback sshd), what the
// store keeps afterwards, second agents that touch only their own files, and staleness.
#include "sessions/SessionActions.h"

#include "platform/Preferences.h"
#include "sessions/SessionFixtures.h"
#include "sessions/SessionPaths.h"
#include "sessions/SessionStore.h"
#include "sessions/WaitUntil.h"
#include "support/LoopbackSshd.h"
#include "support/QtPrinters.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// Returns only standard output. A git that fails to start or exits with an error gives an empty or
// partial string, so a check that something is absent from it would pass then too.
QString gitOutput(const QString &folder, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("git"), arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Gives each test a temporary HOME, a store and an unsaved session for issue 7. Tests adjust the
// session first and add it to the store themselves, because the paths depend on its fields.
class SessionActionsGit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        session.id = QUuid::createUuid();
        session.issue = IssueReference{QStringLiteral("acme"), QStringLiteral("I_7"), 7, QStringLiteral("Fix login"),
                                       QStringLiteral("acme/api"), QUrl(QStringLiteral("https://github.com/acme/api/issues/7"))};
        session.repo = QStringLiteral("acme/api");
        session.branch = QStringLiteral("7-fix-login");
        session.createdAt = QDateTime::currentDateTimeUtc();
    }

    // A clone of acme/api at `clone` with the session's branch checked out as a worktree at `folder`.
    void worktree(const QString &clone, const QString &folder)
    {
        // The first path is named after the clone's last component, so a clone at Dovrin/acme/api
        // goes with repos/api in the test's home.
        makeClone(home.path() + QStringLiteral("/repos/") + QFileInfo(clone).fileName(), clone);
        git(clone, {QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"), QStringLiteral("-b"),
                    session.branch, folder});
    }

    // Worked out anew from the session on each call, so connect, workspace and harness fields must
    // be set before the first use and left alone afterwards.
    QString folder() const { return sessionpaths::expandHome(sessionpaths::folderPath(session, preferences)); }

    // Blocks until the coroutine is done and hands back its value. An exception thrown in the task
    // comes out here.
    template<typename T>
    T await(QCoro::Task<T> task)
    {
        return async::runToCompletion(std::move(task));
    }

    // Members are built in this order and destroyed in reverse: the folder must exist before HOME
    // can point at it, and HOME must be set before the preferences, store and actions are made.
    QTemporaryDir home;
    ScopedEnvironment homeVariable{"HOME", home.path().toUtf8()};
    Preferences preferences;
    SessionStore store{preferences, nullptr};
    SessionActions actions{store, nullptr, {}};
    CodeSession session;
};

} // namespace

TEST(SessionActionsScripts, TheRemovalScriptsLineByLine)
{
    // With false the path is one worktree. The tilde becomes "$HOME" outside the single quotes, so
    // the shell that runs the script expands it. A folder without .git ends with success, and the
    // shared git directory is asked for first because the removal is run against it, not from
    // inside the folder that goes.
    EXPECT_EQ(SessionActions::removeWorktreesScript(QStringLiteral("~/Dovrin/acme/api.worktrees/7-x"), false),
              QStringLiteral("[ -e \"$HOME\"/'Dovrin/acme/api.worktrees/7-x'/.git ] || exit 0\n"
                             "common=$(git -C \"$HOME\"/'Dovrin/acme/api.worktrees/7-x' rev-parse --path-format=absolute --git-common-dir) || exit 1\n"
                             "git --git-dir=\"$common\" worktree remove --force \"$HOME\"/'Dovrin/acme/api.worktrees/7-x'"));
    // With true the path is a folder of worktrees. Each direct subfolder with a .git entry is
    // removed through its own repository, and one failure stops the script before rm -rf. The
    // apostrophe in it's closes the quote, adds an escaped one and opens the quote again.
    EXPECT_EQ(SessionActions::removeWorktreesScript(QStringLiteral("/h/it's/.worktrees/7-x"), true),
              QStringLiteral("cd '/h/it'\\''s/.worktrees/7-x' 2>/dev/null || exit 0\n"
                             "for d in */; do\n"
                             "  d=${d%/}\n"
                             "  [ -e \"$d/.git\" ] || continue\n"
                             "  common=$(git -C \"$d\" rev-parse --path-format=absolute --git-common-dir) || exit 1\n"
                             "  git --git-dir=\"$common\" worktree remove --force \"$PWD/$d\" || exit 1\n"
                             "done\n"
                             "cd .. && rm -rf '/h/it'\\''s/.worktrees/7-x'"));
    IssueReference issue;
    issue.repo = QStringLiteral("acme/api");
    issue.number = 12;
    EXPECT_EQ(SessionActions::finishedMessage(issue), QStringLiteral("Dovrin: acme/api#12 is finished"));
}

TEST_F(SessionActionsGit, FinishingRemovesTheWorktreeAndKeepsTheSessionInTheHistory)
{
    const QString clone = home.path() + QStringLiteral("/Dovrin/acme/api");
    worktree(clone, folder());
    ASSERT_TRUE(QFileInfo::exists(folder() + QStringLiteral("/.git")));
    store.addSession(session);
    store.openTab(session.id);

    // finishSession reports a failed removal as a returned sentence, where finishAndRemove throws,
    // so nullopt here means that the folder was removed.
    EXPECT_EQ(await(actions.finishSession(session.id)), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(folder()));
    EXPECT_FALSE(gitOutput(clone, {QStringLiteral("worktree"), QStringLiteral("list")}).contains(session.branch))
        << "the repository forgot the worktree";
    ASSERT_TRUE(store.session(session.id));
    EXPECT_TRUE(store.session(session.id)->archivedAt.has_value());
    EXPECT_FALSE(store.tabs().contains(session.id));

    // Finishing again: the folder is gone, which counts as removed.
    EXPECT_EQ(await(actions.finishSession(session.id)), std::nullopt);
    actions.unarchive(session.id);
    EXPECT_FALSE(store.session(session.id)->archivedAt.has_value());
    EXPECT_TRUE(store.tabs().contains(session.id));
}

TEST_F(SessionActionsGit, AHarnessFolderLosesItsWorktreesThroughGitAndThenAsAWhole)
{
    const QString harness = home.path() + QStringLiteral("/acme-harness");
    QDir().mkpath(harness);
    // Set before folder() is first called, since the session's folder depends on it. The worktree
    // then lies one level down, at folder()/api, beside files that belong to no repository.
    session.harnessPath = harness;
    session.harnessRepo = QStringLiteral("acme/harness");
    const QString clone = home.path() + QStringLiteral("/Code/api");
    worktree(clone, folder() + QStringLiteral("/api"));
    // An untracked file outside any worktree: git's removal doesn't touch it, so it goes only with
    // the folder as a whole.
    writeFile(folder() + QStringLiteral("/notes/plan.md"), "# Plan\n");
    store.addSession(session);

    auto finishing = actions.finishAndRemove(session.id);
    ASSERT_NO_THROW(async::runToCompletion(std::move(finishing)));
    EXPECT_FALSE(QFileInfo::exists(folder()));
    EXPECT_TRUE(QFileInfo::exists(harness)) << "only the session's folder goes";
    EXPECT_FALSE(gitOutput(clone, {QStringLiteral("worktree"), QStringLiteral("list")}).contains(session.branch));
    EXPECT_FALSE(store.session(session.id)) << "forgotten";
}

TEST_F(SessionActionsGit, AFailedRemovalIsReportedAndLeavesTheSession)
{
    // A worktree whose repository has gone: git cannot say where it belongs.
    QDir().mkpath(folder());
    // The .git file exists, so the script gets past its first test. Then rev-parse fails on the
    // missing directory and the script exits with 1, with git's own message on standard error.
    writeFile(folder() + QStringLiteral("/.git"), "gitdir: /nowhere/at/all\n");
    store.addSession(session);
    // A second agent on the same session shows that a failed removal forgets neither the parent
    // nor its helpers.
    CodeSession helper = session;
    helper.id = QUuid::createUuid();
    helper.parentID = session.id;
    store.addSession(helper);

    QString sentence;
    try {
        // If nothing is thrown the sentence stays empty, and the check on its text fails.
        async::runToCompletion(actions.finishAndRemove(session.id));
    } catch (const SessionError &error) {
        sentence = error.message();
    }
    EXPECT_TRUE(sentence.contains(QStringLiteral("not a git repository"))) << sentence.toStdString();
    EXPECT_TRUE(store.session(session.id));
    EXPECT_TRUE(store.session(helper.id));

    // Finishing into the history says so too, and archives all the same.
    EXPECT_TRUE(await(actions.finishSession(session.id)).has_value());
    EXPECT_TRUE(store.session(session.id)->archivedAt.has_value());
}

TEST_F(SessionActionsGit, ASecondAgentsFinishTouchesOnlyItsOwnFiles)
{
    const QString clone = home.path() + QStringLiteral("/Dovrin/acme/api");
    worktree(clone, folder());
    store.addSession(session);
    // The copy keeps the parent's repo and branch, so only parentID tells the actions that the
    // worktree belongs to another session.
    CodeSession helper = session;
    helper.id = QUuid::createUuid();
    helper.parentID = session.id;
    helper.role = QStringLiteral("Tests");
    store.addSession(helper);
    CodeSession other = helper;
    other.id = QUuid::createUuid();
    store.addSession(other);

    EXPECT_EQ(await(actions.finishSession(helper.id)), std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(folder() + QStringLiteral("/.git"))) << "the parent's worktree stays";
    EXPECT_TRUE(store.session(helper.id)->archivedAt.has_value());

    ASSERT_NO_THROW(async::runToCompletion(actions.finishAndRemove(other.id)));
    EXPECT_FALSE(store.session(other.id));
    EXPECT_TRUE(store.session(session.id));
    EXPECT_TRUE(QFileInfo::exists(folder() + QStringLiteral("/.git")));
}

TEST_F(SessionActionsGit, AServerReachedWithoutSshIsNamed)
{
    // Only ssh connections can run the removal script, so this must fail with a sentence before
    // any command is tried.
    session.connect = QStringLiteral("mosh box1");
    store.addSession(session);
    QString sentence;
    try {
        async::runToCompletion(actions.removeWorktrees(session));
    } catch (const SessionError &error) {
        sentence = error.message();
    }
    EXPECT_EQ(sentence, QStringLiteral("Its worktrees are on a server reached with mosh box1, not ssh, so remove them there."));
    EXPECT_EQ(await(actions.remoteHome(session)), std::nullopt);
    session.connect.reset();
    EXPECT_EQ(await(actions.remoteHome(session)), std::nullopt) << "none on this computer";
}

TEST_F(SessionActionsGit, RemovesThroughTheLoopbackSshdAndReadsTheServersHome)
{
    QTemporaryDir bin;
    QTemporaryDir runtime;
    // The server runs on this computer with the test's files, which is why the results of remote
    // commands can be checked with QFileInfo.
    const LoopbackSshd server(bin.path(), runtime.path());
    ASSERT_EQ(server.failure(), QString()) << server.log().toStdString();
    const ScopedEnvironment runtimeVariable("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    // Both fields must be set before folder() is called below, so that the path is the one under
    // the server's workspace.
    session.connect = server.connectCommand();
    session.remoteWorkspace = home.path() + QStringLiteral("/server");
    const QString clone = home.path() + QStringLiteral("/server/acme/api");
    worktree(clone, folder());
    store.addSession(session);

    ASSERT_NO_THROW(async::runToCompletion(actions.removeWorktrees(session)));
    EXPECT_FALSE(QFileInfo::exists(folder()));
    const std::optional<QString> remote = await(actions.remoteHome(session));
    ASSERT_TRUE(remote.has_value());
    EXPECT_FALSE(remote->isEmpty());
}

TEST_F(SessionActionsGit, StaleAfterThreeDaysQuiet)
{
    // A fixed time keeps the cases exact to the second.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    struct Case
    {
        qint64 createdSecondsAgo;
        std::optional<qint64> activeSecondsAgo;
        bool stale;
    };
    // Three days are 259200 seconds: exactly that long is not stale, one second more is. When
    // there is a last activity it alone decides, so a session made 900000 seconds ago but active
    // 100 seconds ago is fresh, and one last active 259300 seconds ago is stale whatever its
    // creation time.
    const Case cases[] = {
        {259201, std::nullopt, true},
        {259200, std::nullopt, false},
        {900000, 100, false},
        {100, 259300, true},
    };
    for (const Case &c : cases) {
        // A fresh copy for each case, so that one case's lastActiveAt doesn't carry over to the
        // next.
        CodeSession s = session;
        s.createdAt = now.addSecs(-c.createdSecondsAgo);
        if (c.activeSecondsAgo)
            s.lastActiveAt = now.addSecs(-*c.activeSecondsAgo);
        EXPECT_EQ(actions.isStale(s, now), c.stale) << c.createdSecondsAgo;
    }
}
