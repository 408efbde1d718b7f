/*
 * Runs real programs, mostly short bash scripts, under a pseudo-terminal and checks output, exit
 * codes, signals, size changes, input and process groups. A test usually starts a script through
 * PtyRun, waits in the event loop, and then compares the raw bytes or the emulated screen. Scripts
 * that must stand still while the test acts block on read, which fixes the order of events.
 * Process state is taken from /proc, so these tests need Linux.
 */
#include "PtyRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace terminal;

namespace {

// Dead means gone, or a zombie waiting for whoever inherited it.
bool processIsDead(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // A process that is gone has no stat file, so failing to open it counts as dead.
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    // The command name stands in parentheses and may itself hold spaces or a ')', so the state
    // letter is looked for after the last one: in "42 (a) b) Z 1" it is two characters past the
    // final parenthesis.
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && text.mid(close + 2, 1) == "Z";
}

// Takes the first label=digits in the output, so "child=4711" with the label child gives 4711. No
// match gives 0, which cannot be confused with a process id, since those are positive.
qint64 numberAfter(const QByteArray &output, const QString &label)
{
    const QRegularExpression pattern(label + QStringLiteral("=(\\d+)"));
    const auto match = pattern.match(QString::fromUtf8(output));
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

} // namespace

TEST(Pty, RunsAProgramAndReportsItsExitCode)
{
    PtyRun run;
    ASSERT_TRUE(run.bash(QStringLiteral("printf 'hello\\n'; exit 3")));
    EXPECT_TRUE(run.pty.isRunning());
    EXPECT_GT(run.pty.pid(), 0);
    ASSERT_TRUE(run.waitForEnd());
    EXPECT_EQ(*run.exitCode, 3);
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.finishedCount, 1);
    EXPECT_FALSE(run.pty.isRunning());
    EXPECT_EQ(run.screen.rowText(0), QStringLiteral("hello"));
}

TEST(Pty, AProgramEndedByASignalIsReportedAsCrashed)
{
    PtyRun run;
    ASSERT_TRUE(run.bash(QStringLiteral("kill -TERM $$")));
    ASSERT_TRUE(run.waitForEnd());
    // A death by signal is reported as a shell does it, 128 plus the signal number: SIGTERM is 15,
    // so 143.
    EXPECT_EQ(*run.exitCode, 128 + SIGTERM);
    EXPECT_TRUE(run.crashed);
}

TEST(Pty, LeavesNoZombie)
{
    PtyRun run;
    ASSERT_TRUE(run.bash(QStringLiteral("exit 0")));
    const qint64 pid = run.pty.pid();
    ASSERT_TRUE(run.waitForEnd());
    // waitpid() fails with ECHILD only when this process has no such child left to reap; for a
    // zombie it would have returned the pid. errno is read straight after, before another call can
    // change it.
    EXPECT_EQ(::waitpid(pid_t(pid), nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/%1").arg(pid)));
}

TEST(Pty, ColoursAndBoldOfARealProgramReachTheScreen)
{
    PtyRun run;
    // Each letter is drawn in another style. 196 is the red corner of the 6 by 6 by 6 colour cube
    // (16 + 36 * 5), the 38;2 and 48;2 forms give red, green and blue directly, and \e[0m restores
    // both default colours before the P.
    ASSERT_TRUE(run.bash(QStringLiteral("printf '\\e[38;5;196mR\\e[38;2;1;2;3mT\\e[1;48;2;4;5;6mB\\e[0mP'")));
    ASSERT_TRUE(run.waitForEnd());
    EXPECT_EQ(run.screen.rowText(0), QStringLiteral("RTBP"));
    EXPECT_EQ(run.screen.cell(0, 0).foreground, 0xff0000u);
    EXPECT_EQ(run.screen.cell(0, 1).foreground, 0x010203u);
    EXPECT_TRUE(run.screen.cell(0, 2).has(Bold));
    EXPECT_EQ(run.screen.cell(0, 2).background, 0x040506u);
    EXPECT_EQ(int(run.screen.cell(0, 3).attributes), int(DefaultForeground | DefaultBackground));
}

TEST(Pty, GivesTheProgramItsArgumentZeroEnvironmentAndFolder)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Set in the test's own process only: the program must see the environment it was handed and
    // nothing of this one.
    qputenv("DOVRIN_TERMINAL_NOT_PASSED", "leak");
    PtyRun run;
    QStringList environment = PtyRun::environment();
    environment << QStringLiteral("GREETING=hi there");
    // The program is named without a path, so it has to be looked up, and the separate argument
    // zero makes bash show up as zsh in its command line.
    ASSERT_TRUE(run.pty.start(
        QStringLiteral("bash"),
        {QStringLiteral("-c"),
         QStringLiteral("printf 'argv0=%s\\n' \"$(tr '\\0' ' ' < /proc/$$/cmdline)\"; printf 'greeting=%s\\n' \"$GREETING\"; "
                        "printf 'leak=%s\\n' \"$DOVRIN_TERMINAL_NOT_PASSED\"; printf 'pwd=%s\\n' \"$PWD\"")},
        environment, QStringLiteral("zsh"), folder.path(), {80, 24}));
    ASSERT_TRUE(run.waitForEnd());
    qunsetenv("DOVRIN_TERMINAL_NOT_PASSED");
    const QString text = QString::fromUtf8(run.output);
    EXPECT_TRUE(text.contains(QStringLiteral("argv0=zsh -c "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("greeting=hi there"))) << text.toStdString();
    // The terminal turns the script's line feed into a carriage return and a line feed; finding
    // both right after the equals sign proves the value empty.
    EXPECT_TRUE(text.contains(QStringLiteral("leak=\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("pwd=%1\r\n").arg(folder.path()))) << text.toStdString();
}

TEST(Pty, TheProgramInheritsNoFilesNoBlockedSignalsAndNoIgnoredOnes)
{
    const int inherited = ::open("/dev/null", O_RDONLY); // deliberately without close-on-exec
    // Below 3 the number would be one of the standard streams, which the program has open anyway,
    // and its absence could not be checked.
    ASSERT_GE(inherited, 3);
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    sigset_t before;
    // A blocked signal and an ignored one both survive fork and exec unless they are reset on the
    // way, so both are put in place before the start.
    pthread_sigmask(SIG_BLOCK, &usr1, &before);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    sigaction(SIGUSR2, &ignore, &previous);

    PtyRun run;
    const bool started = run.bash(QStringLiteral(
        "printf 'fds=%s\\n' \"$(ls /proc/$$/fd | tr '\\n' ' ')\"; grep -E '^Sig(Blk|Ign)' /proc/$$/status"));
    // The test process gets its own mask, action and descriptors back before the ASSERT on the
    // start, which would return early and leave them changed for later tests.
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    sigaction(SIGUSR2, &previous, nullptr);
    ::close(inherited);
    ASSERT_TRUE(started);
    ASSERT_TRUE(run.waitForEnd());

    const QString text = QString::fromUtf8(run.output);
    const QRegularExpression fds(QStringLiteral("fds=([0-9 ]*)"));
    const auto listed = fds.match(text);
    ASSERT_TRUE(listed.hasMatch()) << text.toStdString();
    // Whole numbers are compared, since a plain text search for 3 would also hit 13.
    EXPECT_FALSE(listed.captured(1).split(QLatin1Char(' ')).contains(QString::number(inherited))) << text.toStdString();
    for (const char *field : {"SigBlk", "SigIgn"}) {
        const QRegularExpression mask(QStringLiteral("%1:\\s*([0-9a-f]+)").arg(QLatin1String(field)));
        const auto match = mask.match(text);
        ASSERT_TRUE(match.hasMatch()) << field << text.toStdString();
        const qulonglong bits = match.captured(1).toULongLong(nullptr, 16);
        // Signal n is bit n - 1 of the mask; where SIGUSR1 is 10, that is bit 9, 0x200.
        EXPECT_EQ(bits & (1ULL << (SIGUSR1 - 1)), 0u) << field;
        EXPECT_EQ(bits & (1ULL << (SIGUSR2 - 1)), 0u) << field;
    }
}

TEST(Pty, TheProgramSeesTheTerminalSizeAndItsChanges)
{
    PtyRun run;
    // stty prints rows before columns while QSize is width by height, so {100, 30} reads as "30
    // 100". The read in the middle holds the script until the resize is done.
    ASSERT_TRUE(run.bash(QStringLiteral("printf 'first=%s\\n' \"$(stty size)\"; read -r _; "
                                        "printf 'then=%s cols=%s\\n' \"$(stty size)\" \"$(tput cols)\""),
                         {100, 30}));
    ASSERT_TRUE(run.waitForOutput("first=30 100"));
    // The pseudo-terminal and the screen are resized separately, the first given columns and rows,
    // the second rows and columns.
    run.pty.resize({132, 40});
    run.screen.resize(40, 132);
    EXPECT_EQ(run.pty.size(), QSize(132, 40));
    run.pty.write("\n");
    // cols= is printed last, so once it has arrived the then= part in front of it has too.
    ASSERT_TRUE(run.waitForOutput("cols=132"));
    EXPECT_TRUE(run.output.contains("then=40 132")) << run.output.toStdString();
}

TEST(Pty, ReadsInputTypedIntoIt)
{
    PtyRun run;
    ASSERT_TRUE(run.bash(QStringLiteral("read -r line; printf 'got=[%s]\\n' \"$line\"")));
    // Enter sends a carriage return, which the terminal turns into the line feed that ends the
    // read. Writing before the script has reached its read is fine, as the terminal keeps the
    // input.
    run.pty.write("typed text\r");
    ASSERT_TRUE(run.waitForEnd());
    EXPECT_TRUE(run.output.contains("got=[typed text]")) << run.output.toStdString();
}

TEST(Pty, APrivateMessageFromARealProgramArrivesWholeEvenInTwoWrites)
{
    PtyRun run;
    QList<QByteArray> payloads;
    run.screen.setOscHandler(7777, [&payloads](const QByteArray &payload) { payloads << payload; });
    // The pause falls inside the first message, so its halves can come in separate reads and the
    // handler must still get one payload. The first message ends with a bell, the second with an
    // escape and a backslash.
    ASSERT_TRUE(run.bash(QStringLiteral("printf 'before\\e]7777;state:'; sleep 0.3; printf 'working\\a'; "
                                        "printf '\\e]7777;pr:https://github.com/a/b/pull/1\\e\\\\after'")));
    ASSERT_TRUE(run.waitForEnd());
    EXPECT_EQ(payloads, (QList<QByteArray> {"state:working", "pr:https://github.com/a/b/pull/1"}));
    EXPECT_EQ(run.screen.rowText(0), QStringLiteral("beforeafter"));
}

TEST(Pty, KeyboardFlagsArePushedQueriedAndPoppedByARealProgram)
{
    PtyRun run;
    // The answers to the queries come back on the program's own input.
    ASSERT_TRUE(run.bash(QStringLiteral(
        "stty raw -echo; printf '\\e[>9u\\e[?u'; a=$(head -c 5 | od -An -c | tr -d ' '); "
        "printf '\\e[<u\\e[?u'; b=$(head -c 5 | od -An -c | tr -d ' '); stty sane; printf 'a=%s b=%s\\n' \"$a\" \"$b\"")));
    ASSERT_TRUE(run.waitForEnd());
    // Each reply is five bytes, an escape, [, ?, a digit and u, hence head -c 5; od shows the
    // escape as 033. Raw mode is needed because the replies have no line end and would never be
    // handed over in line mode. The first query sees the pushed 9, the second 0 after the pop.
    EXPECT_TRUE(run.output.contains("a=033[?9u b=033[?0u")) << run.output.toStdString();
    EXPECT_EQ(run.screen.keyboardFlags(), 0);
    EXPECT_EQ(*run.exitCode, 0);
}

TEST(Pty, BracketedPasteIsSeenWhenTheProgramAsks)
{
    PtyRun run;
    // Each read stops the script after a mode change, so the test can observe the mode before a
    // key press lets the script go on.
    ASSERT_TRUE(run.bash(QStringLiteral("printf '\\e[?2004h'; read -r _; printf '\\e[?2004l'; read -r _")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.screen.bracketedPaste(); }, 10000));
    run.pty.write("\r");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run.screen.bracketedPaste(); }, 10000));
    run.pty.write("\r");
    ASSERT_TRUE(run.waitForEnd());
}

// Starts bash with a child of its own in the background and answers the child's process id.
qint64 startWithChild(PtyRun &run, const QString &before = {})
{
    // The newline is waited for rather than the label, so the number is complete when it is
    // parsed. The closing wait keeps bash alive as long as its child, and 0 tells the caller that
    // the start or the wait failed.
    if (!run.bash(before + QStringLiteral("sleep 1000 & printf 'child=%s\\n' $!; wait")) || !run.waitForOutput("\n"))
        return 0;
    return numberAfter(run.output, QStringLiteral("child"));
}

TEST(Pty, TerminateEndsTheWholeProcessGroup)
{
    PtyRun run;
    const qint64 child = startWithChild(run);
    ASSERT_GT(child, 0);
    EXPECT_FALSE(processIsDead(child));
    run.pty.terminate();
    ASSERT_TRUE(run.waitForEnd());
    EXPECT_TRUE(run.crashed);
    EXPECT_EQ(*run.exitCode, 128 + SIGHUP);
    // The child belongs to bash and not to this process, so it cannot be reaped here; its death is
    // watched through /proc, where a zombie counts too.
    EXPECT_TRUE(QTest::qWaitFor([&] { return processIsDead(child); }, 30000));
}

TEST(Pty, TerminateKillsWhatIgnoresTheHangUp)
{
    PtyRun run;
    // A signal ignored by trap stays ignored in the programs bash starts, so the sleep outlasts
    // the hang-up as well.
    const qint64 child = startWithChild(run, QStringLiteral("trap '' HUP; "));
    ASSERT_GT(child, 0);
    run.pty.terminate();
    // The kill follows only after the grace period, so the wait is that period plus ten seconds.
    ASSERT_TRUE(run.waitForEnd(Pty::terminateGraceMs + 10000));
    EXPECT_EQ(*run.exitCode, 128 + SIGKILL);
    EXPECT_TRUE(QTest::qWaitFor([&] { return processIsDead(child); }, 30000));
}

TEST(Pty, TerminateRightAfterStartHangsUpAtOnce)
{
    // How far the new process has got when terminate() comes differs from run to run, hence twenty
    // rounds. Each must end by the hang-up itself, 129, and not by the later kill, 137.
    for (int i = 0; i < 20; ++i) {
        PtyRun run;
        ASSERT_TRUE(run.bash(QStringLiteral("sleep 1000")));
        run.pty.terminate();
        ASSERT_TRUE(run.waitForEnd());
        EXPECT_EQ(*run.exitCode, 128 + SIGHUP) << "run " << i;
    }
}

TEST(Pty, AProgramThatCannotBeFoundIsNotStarted)
{
    PtyRun run;
    EXPECT_FALSE(run.pty.start(QStringLiteral("dovrin-no-such-program"), {}, PtyRun::environment(), {},
                               QDir::tempPath(), {80, 24}));
    EXPECT_FALSE(run.pty.errorString().isEmpty());
    EXPECT_FALSE(run.pty.isRunning());
}

TEST(Pty, AMissingWorkingFolderEndsTheProgramWithASentence)
{
    PtyRun run;
    // Unlike a program that cannot be found, a missing folder does not make start() fail: it shows
    // afterwards, as exit code 127 and a message in the output.
    ASSERT_TRUE(run.pty.start(QStringLiteral("/bin/true"), {}, PtyRun::environment(), {},
                              QStringLiteral("/nonexistent/dovrin-folder"), {80, 24}));
    ASSERT_TRUE(run.waitForEnd());
    EXPECT_EQ(*run.exitCode, 127);
    EXPECT_TRUE(run.output.contains("cannot be run")) << run.output.toStdString();
}

TEST(Pty, AFloodOfOutputArrivesInBoundedPiecesAndWhole)
{
    PtyRun run;
    qsizetype largest = 0;
    // A second listener beside the one in PtyRun, recording the biggest single delivery.
    QObject::connect(&run.pty, &Pty::dataReceived,
                     [&largest](const QByteArray &bytes) { largest = std::max(largest, bytes.size()); });
    // Raw mode keeps the terminal from altering the stream, and tr makes an x of each zero byte,
    // so exactly three million must be counted.
    ASSERT_TRUE(run.bash(QStringLiteral("stty raw -echo; head -c 3000000 /dev/zero | tr '\\0' x")));
    ASSERT_TRUE(run.waitForEnd(30000));
    EXPECT_EQ(run.output.count('x'), 3000000);
    EXPECT_LE(largest, Pty::readChunk);
}

// What the keyboard of the terminal reaches now: the foreground process group and its programs,
// a child the shell runs in the foreground among them.
TEST(Pty, TellsTheProgramsOfItsForegroundProcessGroup)
{
    PtyRun run;
    EXPECT_EQ(run.pty.foregroundProcessGroup(), 0) << "nothing runs yet";
    // The trailing true keeps bash from replacing itself with the sleep, which therefore runs as
    // its child in the same group.
    ASSERT_TRUE(run.bash(QStringLiteral("sleep 30; true")));
    qint64 group = 0;
    QList<ProcessName> members;
    const auto sleeping = [&] {
        return std::any_of(members.cbegin(), members.cend(), [](const ProcessName &m) {
            return m.command == QStringLiteral("sleep") && m.arguments == QStringList{QStringLiteral("sleep"), QStringLiteral("30")};
        });
    };
    // The sleep takes a moment to appear, so group and members are read afresh every 20 ms, for
    // about four seconds at most.
    for (int i = 0; i < 200 && !sleeping(); ++i) {
        QTest::qWait(20);
        group = run.pty.foregroundProcessGroup();
        members = processGroupMembers(group);
    }
    EXPECT_GT(group, 0);
    EXPECT_TRUE(sleeping());
    // 0 is what foregroundProcessGroup() answers when nothing runs, so it must yield no members.
    EXPECT_TRUE(processGroupMembers(0).isEmpty());
    run.pty.terminate();
    ASSERT_TRUE(run.waitForEnd());
    EXPECT_EQ(run.pty.foregroundProcessGroup(), 0);
}
