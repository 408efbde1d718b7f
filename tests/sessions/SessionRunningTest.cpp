// The store's side of running sessions, with a terminal that records what it is asked: the launch
// (files written, the command, the environment), states with their notifications, the private
// terminal messages, pull requests believed only on the web host, polled files and the loop.
#include "sessions/SessionStore.h"

#include "foundation/Async.h"
#include "foundation/Files.h"
#include "foundation/FilesTesting.h"
#include "platform/Preferences.h"
#include "sessions/SessionRunning.h"
#include "sessions/TranscriptLines.h"
#include "support/QtPrinters.h"
#include "sessions/WaitUntil.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cerrno>
#include <memory>

#include <sys/stat.h>

namespace {

struct RecordedStart
{
    QString executable;
    QStringList arguments;
    QStringList environment;
    QString argumentZero;
    QString workingFolder;
};

class RecordingTerminal final : public sessions::SessionTerminalHandle
{
public:
    void start(const QString &executable, const QStringList &arguments, const QStringList &environment,
               const QString &argumentZero, const QString &workingFolder) override
    {
        starts.append({executable, arguments, environment, argumentZero, workingFolder});
        running = true;
    }
    bool isRunning() const override { return running; }
    // Claude is what runs in it, unless a test says otherwise.
    std::optional<bool> runsClaude() const override { return claude; }
    std::optional<bool> claude = true;
    void sendText(const QString &text) override { typed.append(text); }
    void sendKeys(const QString &keys) override { typed.append(keys); }
    void terminate() override { ++*terminations; }

    void end()
    {
        running = false;
        if (onTerminate)
            onTerminate();
    }

    QList<RecordedStart> starts;
    QStringList typed;
    // Shared with the test, which still reads it once the store has deleted the terminal.
    std::shared_ptr<int> terminations = std::make_shared<int>(0);
    bool running = false;
};

QUuid uuid(int n)
{
    return QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

CodeSession session(int n)
{
    CodeSession s;
    s.id = uuid(n);
    s.issue = IssueReference{QStringLiteral("acme"), QStringLiteral("I_%1").arg(n), n, QStringLiteral("Fix login"),
                             QStringLiteral("acme/api"), QUrl(QStringLiteral("https://github.com/acme/api/issues/%1").arg(n))};
    s.repo = QStringLiteral("acme/api");
    s.branch = QStringLiteral("%1-fix-login").arg(n);
    s.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000 + n, Qt::UTC);
    return s;
}

QString readText(const QString &path)
{
    return QString::fromUtf8(files::readFile(path));
}

// The secret the session's start script puts in its own terminal message.
QString launchSecret(const QUuid &id)
{
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("7777;([0-9a-f]+);state:exited"))
                                              .match(readText(SessionStore::sessionFolder(id) + QStringLiteral("/start.sh")));
    return match.hasMatch() ? match.captured(1) : QString();
}

class SessionRunningTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store = std::make_unique<SessionStore>(preferences, nullptr);
        store->setNotificationSink([this](const SessionNotification &n) { posted.append(n); }, [](const QString &) {});
        store->setApplicationActiveProbe([] { return false; });
        store->setTerminalFactory([this] {
            auto terminal = std::make_unique<RecordingTerminal>();
            made.append(terminal.get());
            terminations.append(terminal->terminations);
            return terminal;
        });
        store->addSession(session(1));
    }

    // Workspaces are made under the home folder: the test's own.
    QTemporaryDir home;
    ScopedEnvironment homeVariable{"HOME", home.path().toUtf8()};
    Preferences preferences;
    std::unique_ptr<SessionStore> store;
    QList<SessionNotification> posted;
    QList<RecordingTerminal *> made;
    QList<std::shared_ptr<int>> terminations;
    const QUuid id = uuid(1);
};

} // namespace

TEST_F(SessionRunningTest, NeedsYouNotifiesOnceAndStampsTheLastActivity)
{
    store->applyState(SessionState::needsYou, id);
    store->applyState(SessionState::needsYou, id);
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].title, QStringLiteral("Claude needs you"));
    EXPECT_EQ(posted[0].body, QStringLiteral("It's asking for permission to go on."));
    EXPECT_EQ(posted[0].category, QStringLiteral("session.00000000-0000-4000-8000-000000000001"));
    EXPECT_TRUE(store->attention().contains(id));
    ASSERT_TRUE(store->session(id)->lastActiveAt);
    // The stamp reached the file.
    async::runToCompletion(store->saved());
    EXPECT_TRUE(readText(SessionStore::sessionsFile()).contains(QStringLiteral("lastActiveAt")));
    // Working again takes the mark away.
    store->applyState(SessionState::working, id);
    EXPECT_FALSE(store->attention().contains(id));
}

TEST_F(SessionRunningTest, YourTurnOnlyAfterWork)
{
    store->applyState(SessionState::starting, id);
    store->applyState(SessionState::idle, id);
    EXPECT_TRUE(posted.isEmpty()) << "Claude Code starting its session is no turn";
    store->applyState(SessionState::working, id);
    store->applyState(SessionState::idle, id);
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].title, QStringLiteral("Your turn"));
    EXPECT_EQ(posted[0].body, QStringLiteral("Claude has finished what it was doing."));
    store->applyState(SessionState::exited, id);
    EXPECT_EQ(posted.size(), 1);
    // A state for a session the store does not hold is kept, and nothing is posted for it.
    store->applyState(SessionState::needsYou, uuid(9));
    EXPECT_EQ(store->state(uuid(9)), SessionState::needsYou);
    EXPECT_EQ(posted.size(), 1);
}

TEST_F(SessionRunningTest, TerminalMessagesCountChangesSetStatesAndTakeOnlyRealPullRequests)
{
    store->ensureTerminal(*store->session(id));
    const QString secret = launchSecret(id);
    ASSERT_EQ(secret.size(), 32);
    const auto message = [&](const QString &text) { store->handleTerminalMessage(secret + u';' + text, id); };
    QSignalSpy changes(store.get(), &SessionStore::changeCountsChanged);
    for (int i = 0; i < 3; ++i)
        message(QStringLiteral("changed"));
    EXPECT_EQ(store->changeCounts().value(id), 3);
    EXPECT_EQ(changes.size(), 3);

    message(QStringLiteral("state:Needs-You"));
    EXPECT_EQ(store->state(id), SessionState::starting);
    message(QStringLiteral("state:needs-you"));
    EXPECT_EQ(store->state(id), SessionState::needsYou);

    for (const char *hostile : {"pr:http://github.com/acme/api/pull/7", "pr:https://evil.example/acme/api/pull/7",
                                "pr:https://github.com.evil.example/acme/api/pull/7", "pr:https://github.com/acme/api/pull/7?x=1",
                                "pr:javascript:alert(1)"})
        message(QString::fromUtf8(hostile));
    EXPECT_TRUE(store->session(id)->pullRequests.isEmpty());

    const QUrl pr(QStringLiteral("https://github.com/acme/api/pull/7"));
    message(QStringLiteral("pr:https://github.com/acme/api/pull/7"));
    message(QStringLiteral("pr:https://github.com/acme/api/pull/7"));
    EXPECT_EQ(store->session(id)->pullRequests, QList<QUrl>{pr});
    async::runToCompletion(store->saved());
    EXPECT_TRUE(readText(SessionStore::sessionsFile()).contains(QStringLiteral("https://github.com/acme/api/pull/7")));
}

// Anything shown in the terminal can print the private message (an issue title claude echoes, a
// file it cats): only the messages that carry the secret of the session's current launch, which
// only its own hooks and start script know, are believed.
TEST_F(SessionRunningTest, ATerminalMessageIsBelievedOnlyWithTheSecretOfTheSessionsLaunch)
{
    const QString pr = QStringLiteral("pr:https://github.com/acme/infra/pull/1");
    // Not launched in this run: no secret, so nothing is believed.
    store->handleTerminalMessage(pr, id);
    store->handleTerminalMessage(QStringLiteral(";state:idle"), id);
    EXPECT_TRUE(store->session(id)->pullRequests.isEmpty());
    EXPECT_FALSE(store->state(id));

    store->ensureTerminal(*store->session(id));
    const QString secret = launchSecret(id);
    ASSERT_FALSE(secret.isEmpty());
    // The hooks file carries the same secret, and neither file the secret of another launch.
    EXPECT_TRUE(readText(SessionStore::sessionFolder(id) + QStringLiteral("/settings.json")).contains(secret + QStringLiteral(";state:idle")));
    QString wrong = secret;
    wrong[0] = wrong[0] == u'0' ? u'1' : u'0';
    for (const QString &forged : {pr, QStringLiteral("state:idle"), wrong + u';' + pr, secret + pr, secret.left(31) + u';' + pr,
                                  QStringLiteral("x") + secret + u';' + pr})
        store->handleTerminalMessage(forged, id);
    EXPECT_TRUE(store->session(id)->pullRequests.isEmpty());
    EXPECT_EQ(store->state(id), SessionState::starting);
    // Another session's secret is not this one's.
    store->addSession(session(2));
    store->ensureTerminal(*store->session(uuid(2)));
    store->handleTerminalMessage(launchSecret(uuid(2)) + u';' + pr, id);
    EXPECT_TRUE(store->session(id)->pullRequests.isEmpty());

    store->handleTerminalMessage(secret + u';' + pr, id);
    EXPECT_EQ(store->session(id)->pullRequests, QList<QUrl>{QUrl(QStringLiteral("https://github.com/acme/infra/pull/1"))});

    // A relaunch writes new scripts with a new secret: the old one is no longer believed.
    made[0]->end();
    store->ensureTerminal(*store->session(id));
    const QString next = launchSecret(id);
    EXPECT_NE(next, secret);
    store->handleTerminalMessage(secret + QStringLiteral(";state:idle"), id);
    EXPECT_EQ(store->state(id), SessionState::starting);
    store->handleTerminalMessage(next + QStringLiteral(";state:idle"), id);
    EXPECT_EQ(store->state(id), SessionState::idle);
}

// A start script that gives up says "failed" to the terminal and the state file before it leaves a
// shell there: the session then reads as one that couldn't start, not one still starting, and
// nothing typed for Claude goes to that shell.
TEST_F(SessionRunningTest, AStartThatGaveUpIsFailedNotStarting)
{
    store->ensureTerminal(*store->session(id));
    ASSERT_EQ(store->state(id), SessionState::starting);
    store->handleTerminalMessage(launchSecret(id) + QStringLiteral(";state:failed"), id);
    EXPECT_EQ(store->state(id), SessionState::failed);
    EXPECT_EQ(sessionStateLabel(store->state(id)), u"Couldn't start"_qs);
    made[0]->claude = std::nullopt;
    EXPECT_FALSE(store->isClaudeRunning(id));
    EXPECT_TRUE(store->isTerminalRunning(id)) << "the shell it left is still there";

    // The state file says the same to the polling.
    made[0]->end();
    store->ensureTerminal(*store->session(id));
    ASSERT_EQ(store->state(id), SessionState::starting);
    files::writeAtomically(SessionStore::sessionFolder(id) + QStringLiteral("/state"), "failed");
    store->poll();
    EXPECT_EQ(store->state(id), SessionState::failed);
}

// After Claude exits, or when its start failed, the start script leaves a shell in the terminal:
// text meant for Claude would be run there. A local terminal's foreground program decides; where
// it cannot tell (or on a server, where the terminal runs ssh) the state the session reported.
TEST_F(SessionRunningTest, TextReachesTheTerminalOnlyWhileClaudeRunsThere)
{
    const struct
    {
        const char *name;
        std::optional<bool> claude;
        std::optional<SessionState> state;
        bool onServer;
        bool sent;
    } cases[] = {
        {"claude in the foreground", true, SessionState::starting, false, true},
        {"a shell in the foreground, though the last report said idle", false, SessionState::idle, false, false},
        {"a shell after claude exited", false, SessionState::exited, false, false},
        {"a failed start", false, SessionState::starting, false, false},
        {"no foreground to read, idle", std::nullopt, SessionState::idle, false, true},
        {"no foreground to read, working", std::nullopt, SessionState::working, false, true},
        {"no foreground to read, needs you", std::nullopt, SessionState::needsYou, false, true},
        {"no foreground to read, starting", std::nullopt, SessionState::starting, false, false},
        {"no foreground to read, exited", std::nullopt, SessionState::exited, false, false},
        {"on a server, idle", false, SessionState::idle, true, true},
        {"on a server, exited", false, SessionState::exited, true, false},
        {"on a server, starting", false, SessionState::starting, true, false},
    };
    int n = 10;
    for (const auto &c : cases) {
        CodeSession s = session(++n);
        if (c.onServer)
            s.connect = QStringLiteral("ssh box");
        store->addSession(s);
        store->ensureTerminal(s);
        RecordingTerminal *terminal = made.last();
        terminal->claude = c.claude;
        if (c.state)
            store->applyState(*c.state, s.id);
        EXPECT_EQ(store->isClaudeRunning(s.id), c.sent) << c.name;
        EXPECT_EQ(store->sendText(QStringLiteral("run $(touch PWNED)"), s.id), c.sent) << c.name;
        EXPECT_EQ(store->sendPastedText(QStringLiteral("> quoted"), s.id), false) << c.name << ": no bracketed paste";
        EXPECT_EQ(terminal->typed, c.sent ? QStringList{QStringLiteral("run $(touch PWNED)")} : QStringList{}) << c.name;
    }
    // No terminal, or one that ended: nothing, whatever was reported.
    store->addSession(session(40));
    store->applyState(SessionState::idle, uuid(40));
    EXPECT_FALSE(store->sendText(QStringLiteral("x"), uuid(40)));
    made.last()->end();
    EXPECT_FALSE(store->isClaudeRunning(session(n).id));
}

TEST_F(SessionRunningTest, StoredAddressesOpenOnlyWhileTheyPassTheCheck)
{
    EXPECT_TRUE(store->openablePullRequest(QUrl(QStringLiteral("https://github.com/acme/api/pull/7"))));
    // An address saved before the check (or edited in the file) is not opened.
    EXPECT_FALSE(store->openablePullRequest(QUrl(QStringLiteral("https://evil.example/acme/api/pull/7"))));
    // The web host moved to an Enterprise server: github.com addresses no longer pass.
    preferences.setValue(QStringLiteral("githubWebURL"), QStringLiteral("https://git.acme.example"));
    EXPECT_FALSE(store->openablePullRequest(QUrl(QStringLiteral("https://github.com/acme/api/pull/7"))));
    EXPECT_TRUE(store->openablePullRequest(QUrl(QStringLiteral("https://git.acme.example/acme/api/pull/7"))));
}

TEST_F(SessionRunningTest, PolledFilesApplyStatesPullRequestsAndChangeStamps)
{
    const auto files = [](std::optional<QString> state, std::optional<QString> pr, std::optional<QString> changed) {
        return sessions::PolledFiles{std::move(state), std::move(pr), std::move(changed)};
    };
    store->applyPolledFiles(files(QStringLiteral("working"), QStringLiteral("http://github.com/acme/api/pull/1"),
                                  QStringLiteral("100-1")),
                            id);
    EXPECT_EQ(store->state(id), SessionState::working);
    EXPECT_TRUE(store->session(id)->pullRequests.isEmpty());
    EXPECT_EQ(store->changeCounts().value(id), 0) << "the first stamp is only remembered";
    store->applyPolledFiles(files(QStringLiteral("bogus"), std::nullopt, QStringLiteral("101-1")), id);
    EXPECT_EQ(store->state(id), SessionState::working);
    EXPECT_EQ(store->changeCounts().value(id), 1);
    store->applyPolledFiles(files(std::nullopt, QStringLiteral("https://github.com/acme/api/pull/2"), QStringLiteral("101-1")), id);
    EXPECT_EQ(store->changeCounts().value(id), 1);
    store->applyPolledFiles(files(std::nullopt, std::nullopt, QString()), id);
    EXPECT_EQ(store->changeCounts().value(id), 1);
    EXPECT_EQ(store->session(id)->pullRequests, QList<QUrl>{QUrl(QStringLiteral("https://github.com/acme/api/pull/2"))});
}

TEST_F(SessionRunningTest, ALocalLaunchWritesTheFilesAndRunsTheScriptInALoginShell)
{
    const ScopedEnvironment shell("SHELL", QByteArray());
    const ScopedEnvironment marker("CLAUDECODE", QByteArray("1"));
    const ScopedEnvironment entry("CLAUDE_CODE_ENTRYPOINT", QByteArray("cli"));
    preferences.setValue(QStringLiteral("sessionsWorkspace"), QString());

    const CodeSession s = *store->session(id);
    ASSERT_NE(store->ensureTerminal(s), nullptr);
    ASSERT_EQ(made.size(), 1);
    ASSERT_EQ(made[0]->starts.size(), 1);
    const RecordedStart &start = made[0]->starts[0];
    const QString folder = SessionStore::sessionFolder(id);
    EXPECT_EQ(start.executable, QStringLiteral("/bin/bash"));
    EXPECT_EQ(start.argumentZero, QStringLiteral("bash"));
    EXPECT_EQ(start.arguments, (QStringList{QStringLiteral("-l"), QStringLiteral("-i"), QStringLiteral("-c"),
                                            QStringLiteral("bash '") + folder + QStringLiteral("/start.sh'")}));
    EXPECT_EQ(start.workingFolder, QDir::homePath() + QStringLiteral("/Dovrin"));
    EXPECT_TRUE(QDir(QDir::homePath() + QStringLiteral("/Dovrin")).exists());
    EXPECT_TRUE(start.environment.contains(QStringLiteral("TERM=xterm-256color")));
    for (const QString &entryText : start.environment)
        EXPECT_FALSE(entryText.startsWith(QStringLiteral("CLAUDECODE=")) || entryText.startsWith(QStringLiteral("CLAUDE_CODE_")))
            << entryText.toStdString();
    EXPECT_EQ(readText(folder + QStringLiteral("/state")), QStringLiteral("starting"));
    EXPECT_TRUE(readText(folder + QStringLiteral("/start.sh")).startsWith(QStringLiteral("# Written by Dovrin for acme/api#1.")));
    EXPECT_TRUE(readText(folder + QStringLiteral("/settings.json")).contains(QStringLiteral("\"SessionStart\"")));
    EXPECT_EQ(store->state(id), SessionState::starting);
    EXPECT_TRUE(store->isTerminalRunning(id));
    EXPECT_TRUE(store->isPolling());
    EXPECT_EQ(store->runningSessions().size(), 1);

    // Running: asking again launches nothing.
    store->ensureTerminal(s);
    EXPECT_EQ(made[0]->starts.size(), 1);
    EXPECT_EQ(made.size(), 1);

    EXPECT_TRUE(store->sendText(QStringLiteral("go on"), id));
    EXPECT_EQ(made[0]->typed, QStringList{QStringLiteral("go on")});
    store->stopTerminal(id);
    EXPECT_EQ(*terminations[0], 1);

    // The process ends: stopped, and the next ask relaunches in the same terminal.
    made[0]->end();
    EXPECT_EQ(store->state(id), SessionState::stopped);
    EXPECT_FALSE(store->isTerminalRunning(id));
    EXPECT_FALSE(store->sendText(QStringLiteral("go on"), id));
    store->ensureTerminal(s);
    EXPECT_EQ(made.size(), 1);
    EXPECT_EQ(made[0]->starts.size(), 2);
    EXPECT_EQ(store->state(id), SessionState::starting);
}

// On a full disk the start script cannot be written: the terminal is not asked to run a file that
// is not there; the session has failed to start, says why, and the next launch tries again.
TEST_F(SessionRunningTest, AStartScriptTheDiskRefusedIsSaidAndNotRun)
{
    const CodeSession s = *store->session(id);
    QSignalSpy problems(store.get(), &SessionStore::launchProblemsChanged);
    {
        const files::testing::ScopedWriteFault full({files::testing::WriteStep::Sync, ENOSPC});
        ASSERT_NE(store->ensureTerminal(s), nullptr);
    }
    ASSERT_EQ(made.size(), 1);
    EXPECT_TRUE(made[0]->starts.isEmpty());
    EXPECT_FALSE(store->isTerminalRunning(id));
    EXPECT_EQ(store->state(id), SessionState::failed);
    ASSERT_TRUE(store->launchProblem(id));
    EXPECT_TRUE(store->launchProblem(id)->startsWith(u"This session couldn't start: its start script couldn't be written. "_qs));
    EXPECT_TRUE(store->launchProblem(id)->endsWith(u"The disk is full."_qs)) << store->launchProblem(id)->toStdString();
    EXPECT_FALSE(problems.isEmpty());
    EXPECT_TRUE(store->runningSessions().isEmpty()) << "nothing for the quit question to end";

    // With room again, showing the session launches it.
    store->ensureTerminal(s);
    ASSERT_EQ(made[0]->starts.size(), 1);
    EXPECT_FALSE(store->launchProblem(id));
    EXPECT_EQ(store->state(id), SessionState::starting);
    EXPECT_TRUE(readText(SessionStore::sessionFolder(id) + QStringLiteral("/start.sh")).startsWith(u"# Written by Dovrin"_qs));
}

// A session made on a full disk has no brief on disk, and nothing could make it again from the
// file: the store keeps it, and the launch (the first, Try Again, Restart) writes it before the
// script that copies it, or says that it could not.
TEST_F(SessionRunningTest, ABriefTheDiskRefusedIsWrittenByTheNextLaunch)
{
    const CodeSession s = *store->session(id);
    const QString briefFile = SessionStore::sessionFolder(id) + QStringLiteral("/brief.md");
    const QString brief = QStringLiteral("# acme/api#1: Fix login\n\nThe sign-in page loops.\n");
    {
        const files::testing::ScopedWriteFault full({files::testing::WriteStep::Sync, ENOSPC});
        store->writeBrief(id, brief);
        ASSERT_FALSE(QFile::exists(briefFile));
        ASSERT_NE(store->ensureTerminal(s), nullptr);
    }
    EXPECT_TRUE(made[0]->starts.isEmpty());
    EXPECT_EQ(store->state(id), SessionState::failed);
    ASSERT_TRUE(store->launchProblem(id));
    EXPECT_TRUE(store->launchProblem(id)->startsWith(u"This session couldn't start: its brief couldn't be written. "_qs))
        << store->launchProblem(id)->toStdString();
    EXPECT_FALSE(QFile::exists(briefFile));

    // Room again: Try Again writes the brief it kept, then starts the script.
    store->ensureTerminal(s);
    ASSERT_EQ(made[0]->starts.size(), 1);
    EXPECT_FALSE(store->launchProblem(id));
    EXPECT_EQ(readText(briefFile), brief);

    // Written once: a Restart after the brief was rewritten by hand leaves it as it is.
    files::writeAtomically(briefFile, "# edited\n");
    made[0]->end();
    store->ensureTerminal(s);
    EXPECT_EQ(made[0]->starts.size(), 2);
    EXPECT_EQ(readText(briefFile), QStringLiteral("# edited\n"));
}

TEST_F(SessionRunningTest, ALaunchLeavesTheSessionFolderAndItsFilesToTheUserAlone)
{
    // A permissive umask, as some systems have: the store's own modes must not depend on it.
    const mode_t before = ::umask(0);
    store->ensureTerminal(*store->session(id));
    ::umask(before);
    const QString folder = SessionStore::sessionFolder(id);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    for (const char *name : {"state", "start.sh", "settings.json"}) {
        ASSERT_EQ(::stat(QFile::encodeName(folder + u'/' + QLatin1String(name)).constData(), &info), 0) << name;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
    }
}

TEST_F(SessionRunningTest, AServerLaunchRunsTheConnectCommandAroundTheQuotedLaunch)
{
    const ScopedEnvironment shell("SHELL", QByteArray("/usr/bin/fish"));
    CodeSession s = session(2);
    s.connect = QStringLiteral("ssh -p 2222 me@box");
    store->addSession(s);
    store->ensureTerminal(s);
    ASSERT_EQ(made.size(), 1);
    const RecordedStart &start = made[0]->starts[0];
    EXPECT_EQ(start.executable, QStringLiteral("/usr/bin/fish"));
    EXPECT_EQ(start.workingFolder, QDir::homePath());
    const QString command = start.arguments.value(3);
    EXPECT_TRUE(command.startsWith(QStringLiteral("ssh -p 2222 me@box 'bash -c \"$(printf %s "))) << command.toStdString();
    // Nothing but the state is written here for a server session.
    const QString folder = SessionStore::sessionFolder(s.id);
    EXPECT_EQ(readText(folder + QStringLiteral("/state")), QStringLiteral("starting"));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/start.sh")));

    CodeSession placed = session(3);
    placed.connect = QStringLiteral("ssh box -- {command}");
    store->addSession(placed);
    store->ensureTerminal(placed);
    EXPECT_TRUE(made[1]->starts[0].arguments.value(3).startsWith(QStringLiteral("ssh box -- 'bash -c")));
    EXPECT_TRUE(made[1]->starts[0].arguments.value(3).endsWith(QStringLiteral("base64 -d)\"'")));
}

TEST_F(SessionRunningTest, ThePollingLoopEndsWithTheLastTerminalAndRemovalEndsTheTerminal)
{
    EXPECT_FALSE(store->poll());
    const CodeSession s = *store->session(id);
    store->ensureTerminal(s);
    EXPECT_TRUE(store->poll());
    // The state file is read on a tick.
    files::writeAtomically(SessionStore::sessionFolder(id) + QStringLiteral("/state"), "working");
    store->poll();
    EXPECT_EQ(store->state(id), SessionState::working);

    store->removeSession(id);
    EXPECT_EQ(*terminations[0], 1);
    EXPECT_FALSE(store->existingTerminal(id));
    EXPECT_FALSE(store->poll());
}

TEST_F(SessionRunningTest, ANeedsYouReadOnATickWaitsForTheTranscriptSoTheNotificationAsksTheQuestion)
{
    const CodeSession s = *store->session(id);
    store->ensureTerminal(s);
    posted.clear();
    // The transcript appears after the launch; it is found at the first read after it exists.
    const QString transcript = home.path() + QStringLiteral("/.claude/projects/-work/") + id.toString(QUuid::WithoutBraces)
        + QStringLiteral(".jsonl");
    files::writeAtomically(transcript, lines::prompt("10:00:00", QStringLiteral("Fix it"))
                                           + lines::toolUse("10:00:05", "q1", "AskUserQuestion",
                                                            R"({"questions":[{"question":"Which database?","options":[{"label":"A"},{"label":"B"}]}]})"));
    // The state is applied only once the transcript is read: when it turns, the question is known.
    // (The read runs on a worker; one quicker than the poll applies it within the poll.)
    bool questionKnownWhenItTurned = false;
    const QMetaObject::Connection turned = QObject::connect(store.get(), &SessionStore::statesChanged, [&](const QUuid &changed) {
        if (changed == id && store->state(id) == SessionState::needsYou)
            questionKnownWhenItTurned = store->transcripts().value(id).question.has_value();
    });
    files::writeAtomically(SessionStore::sessionFolder(id) + QStringLiteral("/state"), "needs-you");
    store->poll();
    ASSERT_TRUE(waitUntil([&] { return store->state(id) == SessionState::needsYou; }));
    QObject::disconnect(turned);
    EXPECT_TRUE(questionKnownWhenItTurned) << "applied only once the transcript is read";
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].body, QStringLiteral("Which database?"));

    // The turn goes on and ends with a long reply: "Your turn" quotes its first 180 characters.
    files::writeAtomically(SessionStore::sessionFolder(id) + QStringLiteral("/state"), "working");
    store->poll();
    QFile file(transcript);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(lines::reply("10:01:00", QString(200, u'x')));
    file.close();
    ASSERT_TRUE(waitUntil([&] {
        store->poll();
        return store->transcripts().value(id).lastReply.has_value();
    }));
    files::writeAtomically(SessionStore::sessionFolder(id) + QStringLiteral("/state"), "idle");
    store->poll();
    ASSERT_EQ(posted.size(), 2);
    EXPECT_EQ(posted[1].title, QStringLiteral("Your turn"));
    EXPECT_EQ(posted[1].body, QString(180, u'x'));
}

TEST_F(SessionRunningTest, AServerTranscriptIsFollowedByItsBytesEvenWhereTheyAreNotText)
{
    // An ssh that runs the poll here, in the test's home folder.
    const QString ssh = home.path() + QStringLiteral("/bin/ssh");
    files::makeFolder(home.path() + QStringLiteral("/bin"));
    files::writeAtomically(ssh, "#!/bin/bash\nexec /bin/bash -s\n");
    QFile::setPermissions(ssh, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    CodeSession s = session(5);
    s.connect = ssh + QStringLiteral(" box");
    store->addSession(s);
    store->ensureTerminal(s);
    const QString transcript = home.path() + QStringLiteral("/.claude/projects/-work/") + s.id.toString(QUuid::WithoutBraces).toLower()
        + QStringLiteral(".jsonl");
    // A byte that is no UTF-8 inside a line, then a line after it.
    QByteArray first = lines::reply("10:00:00", QStringLiteral("First reply"));
    first.replace("First reply", "First \xff reply");
    files::makeFolder(QFileInfo(transcript).path());
    files::writeAtomically(transcript, first + lines::reply("10:00:05", QStringLiteral("Second reply")));
    const auto lastReply = [&] { return store->transcripts().value(s.id).lastReply.value_or(QString()); };
    ASSERT_TRUE(waitUntil([&] {
        store->poll();
        return lastReply() == QStringLiteral("Second reply");
    })) << lastReply().toStdString();

    // The next poll starts right after the bytes read, so the line added now is read whole.
    QFile file(transcript);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(lines::reply("10:01:00", QStringLiteral("Third reply")));
    file.close();
    // Polled only while the reply is not in: the poll that brings it has ended by then, and no
    // other is left under way as the test ends.
    ASSERT_TRUE(waitUntil([&] {
        if (lastReply() == QStringLiteral("Third reply"))
            return true;
        store->poll();
        return false;
    })) << lastReply().toStdString();
}
