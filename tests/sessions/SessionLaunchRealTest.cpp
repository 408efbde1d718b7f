// A session launched for real: the store writes the start script, a login shell runs it in a real
// pseudo-terminal (the terminal view, offscreen), the stand-in claude plays a session with the
// hooks it was given, and the store follows it through the private terminal messages, the folder's
// files and the transcript, from "starting" to "needs-you" to "idle" to "exited", then "stopped".
#include "sessions/SessionStore.h"
#include "sessions/SessionTerminal.h"

#include "platform/Preferences.h"
#include "sessions/SessionFixtures.h"
#include "sessions/SessionFollowing.h"
#include "sessions/views/SessionQuestionCard.h"
#include "support/QtPrinters.h"
#include "support/LoopbackSshd.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

namespace {

CodeSession apiSession()
{
    CodeSession s;
    s.id = QUuid(QStringLiteral("{5e55101d-0000-4000-8000-000000000001}"));
    s.issue = IssueReference{QStringLiteral("acme"), QStringLiteral("I_1"), 1, QStringLiteral("Fix login"),
                             QStringLiteral("acme/api"), QUrl(QStringLiteral("https://github.com/acme/api/issues/1"))};
    s.repo = QStringLiteral("acme/api");
    s.branch = QStringLiteral("1-fix-login");
    s.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    return s;
}

// Whether `wanted` occurs in `seen` in this order, other states allowed between.
bool inOrder(const QList<SessionState> &seen, const QList<SessionState> &wanted)
{
    qsizetype next = 0;
    for (const SessionState state : seen)
        if (next < wanted.size() && state == wanted[next])
            ++next;
    return next == wanted.size();
}

QString words(const QList<SessionState> &states)
{
    QStringList out;
    for (const SessionState state : states)
        out.append(sessionStateWord(state));
    return out.join(u' ');
}

// A store with real terminals, the session added with its brief, the states it goes through and
// the notifications it posts recorded.
struct FollowedSession
{
    FollowedSession(const CodeSession &followed, const QByteArray &brief)
        : session(followed)
    {
        store.setApplicationActiveProbe([] { return false; });
        store.setNotificationSink([this](const SessionNotification &n) { titles.append(n.title); }, [](const QString &) {});
        sessionterminals::install(store);
        store.addSession(session);
        writeFile(SessionStore::sessionFolder(session.id) + QStringLiteral("/brief.md"), brief);
        QObject::connect(&store, &SessionStore::statesChanged, [this](const QUuid &id) {
            if (id == session.id && store.state(id))
                seen.append(*store.state(id));
        });
    }

    //! The session's terminal, made, launched and shown; null when none was made.
    QWidget *show()
    {
        QWidget *container = sessionterminals::containerFor(store, session);
        if (container) {
            container->resize(800, 400);
            container->show();
        }
        return container;
    }

    const CodeSession session;
    Preferences preferences;
    SessionStore store{preferences, nullptr};
    QList<SessionState> seen;
    QStringList titles;
};

} // namespace

TEST(SessionLaunchReal, ALocalSessionIsFollowedFromStartingToExited)
{
    FakeClaude fake;
    putClaudeOnLoginPath(fake);
    const QString home = fake.folder(QStringLiteral("home"));
    makeClone(fake.folder(QStringLiteral("git")), home + QStringLiteral("/Dovrin/acme/api"));
    // The stand-in's turn: a permission prompt, a pause long enough for a poll to see it, a pull
    // request opened, a reply.
    const QString steps = fake.folder(QStringLiteral("steps"));
    writeFile(steps, "notify permission_prompt\nsleep 2\ntool Bash {\"command\":\"gh pr create --fill\"}\n"
                     "ok https://github.com/acme/api/pull/5\nsay Over to you.\n");
    const ScopedEnvironment session("FAKE_CLAUDE_SESSION", steps.toUtf8());

    FollowedSession followed(apiSession(), "# Fix login\n");
    SessionStore &store = followed.store;
    const CodeSession &s = followed.session;
    const QList<SessionState> &seen = followed.seen;
    const QStringList &titles = followed.titles;
    QWidget *container = followed.show();
    ASSERT_NE(container, nullptr);
    ASSERT_TRUE(store.isTerminalRunning(s.id));

    ASSERT_TRUE(turnUntil([&] { return inOrder(seen, {SessionState::starting, SessionState::needsYou, SessionState::idle}); }))
        << words(seen).toStdString();
    // The transcript was followed: the reply is known, and the notification of the turn quoted it.
    ASSERT_TRUE(turnUntil([&] { return store.transcripts().value(s.id).lastReply == QStringLiteral("Over to you."); }));
    EXPECT_TRUE(titles.contains(QStringLiteral("Claude needs you")));
    EXPECT_TRUE(titles.contains(QStringLiteral("Your turn")));
    EXPECT_EQ(store.session(s.id)->pullRequests, QList<QUrl>{QUrl(QStringLiteral("https://github.com/acme/api/pull/5"))});
    EXPECT_EQ(readAll(SessionStore::sessionFolder(s.id) + QStringLiteral("/state")), QStringLiteral("idle"));
    EXPECT_TRUE(QFile::exists(SessionStore::sessionFolder(s.id) + QStringLiteral("/started")));
    EXPECT_TRUE(QFile::exists(home + QStringLiteral("/Dovrin/acme/api.worktrees/1-fix-login/.dovrin/brief.md")));

    // Leaving Claude Code leaves the shell: exited, still running.
    EXPECT_TRUE(store.isClaudeRunning(s.id));
    ASSERT_TRUE(store.sendText(QStringLiteral("/exit"), s.id));
    ASSERT_TRUE(turnUntil([&] { return store.state(s.id) == SessionState::exited; })) << words(seen).toStdString();
    EXPECT_TRUE(store.isTerminalRunning(s.id));
    // The shell is no Claude: text meant for Claude is not typed into it.
    ASSERT_TRUE(turnUntil([&] { return !store.isClaudeRunning(s.id); }));
    const QString marker = home + QStringLiteral("/PWNED");
    EXPECT_FALSE(store.sendText(QStringLiteral("touch '") + marker + u'\'', s.id));
    EXPECT_FALSE(store.sendPastedText(QStringLiteral("touch '") + marker + u'\'', s.id));
    // Leaving the shell, as the user does in the terminal, ends the terminal's process.
    auto *terminal = dynamic_cast<SessionTerminal *>(store.existingTerminal(s.id));
    ASSERT_TRUE(terminal && terminal->view());
    terminal->view()->sendText(QStringLiteral("exit\r"));
    ASSERT_TRUE(turnUntil([&] { return store.state(s.id) == SessionState::stopped; })) << words(seen).toStdString();
    EXPECT_FALSE(store.isTerminalRunning(s.id));
    EXPECT_FALSE(QFile::exists(marker)) << "the shell ran what was meant for Claude";
    EXPECT_TRUE(inOrder(seen, {SessionState::starting, SessionState::needsYou, SessionState::idle, SessionState::exited,
                               SessionState::stopped}))
        << words(seen).toStdString();
    // With no terminal running the loop ends at its next pass.
    ASSERT_TRUE(turnUntil([&] { return !store.isPolling(); }));

    // Shown again, the session is relaunched in the same container and resumes the conversation.
    EXPECT_EQ(sessionterminals::containerFor(store, s), container);
    ASSERT_TRUE(turnUntil([&] { return fake.arguments().value(0) == QStringLiteral("--resume"); }));
    store.stopTerminal(s.id);
    ASSERT_TRUE(turnUntil([&] { return !store.isTerminalRunning(s.id); }));
}

// A start that fails (here the clone cannot be fetched) leaves the start script's shell in the
// terminal, Claude never having run: what a pane would send Claude is not typed into that shell.
TEST(SessionLaunchReal, AFailedStartLeavesAShellThatIsSentNothing)
{
    FakeClaude fake;
    putClaudeOnLoginPath(fake);
    const QString home = fake.folder(QStringLiteral("home"));
    // A clone folder that is no repository: the worktree cannot be made.
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Dovrin/acme/api/.git")));
    FollowedSession followed(apiSession(), "# Fix login\n");
    SessionStore &store = followed.store;
    const CodeSession &s = followed.session;
    ASSERT_NE(followed.show(), nullptr);
    auto *terminal = dynamic_cast<SessionTerminal *>(store.existingTerminal(s.id));
    ASSERT_TRUE(terminal && terminal->view());
    ASSERT_TRUE(turnUntil([&] { return terminal->view()->screen().screenText().contains(QStringLiteral("Dovrin: Couldn't")); }))
        << terminal->view()->screen().screenText().toStdString();
    EXPECT_TRUE(store.isTerminalRunning(s.id));
    EXPECT_FALSE(store.isClaudeRunning(s.id));
    const QString marker = home + QStringLiteral("/PWNED");
    EXPECT_FALSE(store.sendText(QStringLiteral("touch '") + marker + u'\'', s.id));
    EXPECT_FALSE(store.sendPastedText(QStringLiteral("touch '") + marker + u'\'', s.id));
    terminal->view()->sendText(QStringLiteral("exit\r"));
    ASSERT_TRUE(turnUntil([&] { return !store.isTerminalRunning(s.id); }));
    EXPECT_FALSE(QFile::exists(marker)) << "the shell ran what was meant for Claude";
    EXPECT_FALSE(fake.hasRun());
}

TEST(SessionLaunchReal, AServerSessionIsFollowedOverSsh)
{
    FakeClaude fake;
    putClaudeOnLoginPath(fake);
    // The server's claude plays the session: what it is given comes through ssh, so the stand-in's
    // settings travel in a wrapper first on the server's PATH.
    const QString serverBin = fake.folder(QStringLiteral("server-bin"));
    const QString steps = fake.folder(QStringLiteral("steps"));
    writeFile(steps, "notify permission_prompt\nsleep 3\nsay Over to you.\n");
    writeFile(serverBin + QStringLiteral("/claude"),
              "#!/bin/bash\nexport FAKE_CLAUDE_SESSION='" + steps.toUtf8() + "' FAKE_CLAUDE_DIR='" + fake.binFolder().toUtf8()
                  + "'\nexec '" + QByteArray(DOVRIN_FAKE_CLAUDE) + "' \"$@\"\n");
    QFile::setPermissions(serverBin + QStringLiteral("/claude"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // ssh keeps its shared connection in the private runtime folder.
    QFile::setPermissions(fake.runtimeFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const LoopbackSshd server(serverBin, fake.runtimeFolder());
    if (!server.failure().isEmpty())
        GTEST_SKIP() << server.failure().toStdString();

    QTemporaryDir workspace;
    makeClone(fake.folder(QStringLiteral("git")), workspace.path() + QStringLiteral("/acme/api"));
    CodeSession remote = apiSession();
    remote.id = QUuid::createUuid(); // the server's home folder is the real one: a folder of this run's own
    remote.connect = server.connectCommand();
    remote.remoteWorkspace = workspace.path();
    FollowedSession run(remote, "# Fix login, on the server\n");
    SessionStore &store = run.store;
    const CodeSession &s = run.session;
    const QList<SessionState> &seen = run.seen;
    ASSERT_NE(run.show(), nullptr);

    // Without a terminal on the server the states come through the server poll alone.
    const bool followed = turnUntil([&] { return inOrder(seen, {SessionState::starting, SessionState::needsYou, SessionState::idle}); });
    const QString serverHome = QString::fromLocal8Bit(::getpwuid(::getuid())->pw_dir);
    const QString remoteFolder = serverHome + QStringLiteral("/.dovrin/sessions/") + s.folderName();
    const QString worktree = workspace.path() + QStringLiteral("/acme/api.worktrees/1-fix-login");
    EXPECT_TRUE(followed) << words(seen).toStdString();
    EXPECT_EQ(readAll(worktree + QStringLiteral("/.dovrin/brief.md")), QStringLiteral("# Fix login, on the server\n"));
    EXPECT_TRUE(turnUntil([&] { return store.transcripts().value(s.id).lastReply == QStringLiteral("Over to you."); }));

    if (followed) {
        EXPECT_TRUE(store.sendText(QStringLiteral("/exit"), s.id));
        EXPECT_TRUE(turnUntil([&] { return store.state(s.id) == SessionState::stopped; })) << words(seen).toStdString();
        EXPECT_TRUE(inOrder(seen, {SessionState::starting, SessionState::needsYou, SessionState::idle, SessionState::stopped}))
            << words(seen).toStdString();
    }
    store.stopTerminal(s.id);
    turnUntil([&] { return !store.isTerminalRunning(s.id); });
    // What the run left in the server's home folder.
    QDir(remoteFolder).removeRecursively();
    QString project = worktree;
    project.replace(u'/', u'-').replace(u'.', u'-');
    QDir(serverHome + QStringLiteral("/.claude/projects/") + project).removeRecursively();
    QDir().rmdir(serverHome + QStringLiteral("/.dovrin/sessions"));
    QDir().rmdir(serverHome + QStringLiteral("/.dovrin"));
}

// The stand-in asks a question in its terminal; the question card answers it through that terminal
// with one click, and claude, given the answer, goes on.
TEST(SessionLaunchReal, AQuestionIsAnsweredFromItsCard)
{
    FakeClaude fake;
    putClaudeOnLoginPath(fake);
    const QString home = fake.folder(QStringLiteral("home"));
    makeClone(fake.folder(QStringLiteral("git")), home + QStringLiteral("/Dovrin/acme/api"));
    const QString steps = fake.folder(QStringLiteral("steps"));
    writeFile(steps, R"steps(ask {"questions":[{"header":"Stack","question":"Which database?","multiSelect":false,"options":[{"label":"Postgres (Recommended)","description":"The usual"},{"label":"SQLite","description":"Small"}]}]}
say Postgres it is.
)steps");
    const ScopedEnvironment session("FAKE_CLAUDE_SESSION", steps.toUtf8());

    FollowedSession followed(apiSession(), "# Fix login\n");
    SessionStore &store = followed.store;
    const CodeSession &s = followed.session;
    ASSERT_NE(followed.show(), nullptr);
    ASSERT_TRUE(turnUntil([&] {
        store.poll();
        return store.isAwaitingAnswer(s.id);
    }));
    SessionQuestionCard card(store, s.id);
    card.resize(700, 400);
    card.show();
    ASSERT_TRUE(card.showsQuestion());
    EXPECT_EQ(card.title(), QStringLiteral("Claude is asking"));
    ASSERT_EQ(card.tiles(0).size(), 2);
    QTest::mouseClick(card.tiles(0)[0], Qt::LeftButton);

    ASSERT_TRUE(turnUntil([&] { return store.transcripts().value(s.id).lastReply == QStringLiteral("Postgres it is."); }));
    EXPECT_FALSE(store.transcripts().value(s.id).question.has_value()) << "the question was taken";
    const std::optional<QString> transcript = sessions::findTranscriptFile(home, s.id.toString(QUuid::WithoutBraces).toLower());
    ASSERT_TRUE(transcript);
    EXPECT_TRUE(readAll(*transcript).contains(QStringLiteral(R"(My answer to \"Which database?\": Postgres)")))
        << readAll(*transcript).toStdString();
    store.stopTerminal(s.id);
    ASSERT_TRUE(turnUntil([&] { return !store.isTerminalRunning(s.id); }));
}
