// The views' terminal of a session with real programs in a pseudo-terminal: the container kept
// across restarts, the end of a replaced view ignored, the private message handed on, a prompt
// typed and then submitted.
#include "sessions/SessionTerminal.h"

#include "claude/FakeClaude.h"
#include "platform/Theme.h"
#include "sessions/SessionFixtures.h"
#include "terminal/TerminalView.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

namespace {

QStringList environment()
{
    return QProcessEnvironment::systemEnvironment().toStringList();
}

} // namespace

TEST(SessionTerminal, AReplacedViewsEndIsIgnoredAndTheContainerStays)
{
    SessionTerminal terminal;
    int ends = 0;
    terminal.onTerminate = [&ends] { ++ends; };
    QWidget *container = terminal.container();
    container->resize(640, 320);
    container->show();

    terminal.start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), QStringLiteral("sleep 1")}, environment(),
                   QStringLiteral("bash"), QDir::tempPath());
    terminal::TerminalView *first = terminal.view();
    terminal.start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), QStringLiteral("sleep 30")}, environment(),
                   QStringLiteral("bash"), QDir::tempPath());
    EXPECT_NE(terminal.view(), first);
    // Each new view is set in the monospaced family at 12 points.
    for (const terminal::TerminalView *view : {first, terminal.view()}) {
        EXPECT_EQ(view->terminalFont().family(), theme::monospacedFamily());
        EXPECT_EQ(view->terminalFont().pixelSize(), 12);
    }
    EXPECT_EQ(terminal.container(), container);
    EXPECT_EQ(terminal.view()->parentWidget(), container);
    // Long past the first program's end: nothing was reported, the terminal still runs.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 2500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(terminal.isRunning());

    terminal.terminate();
    ASSERT_TRUE(turnUntil([&] { return ends == 1; }));
    EXPECT_FALSE(terminal.isRunning());
}

TEST(SessionTerminal, MessagesAreHandedOnAndAPromptIsSubmitted)
{
    QTemporaryDir folder;
    SessionTerminal terminal;
    QStringList messages;
    terminal.onSignal = [&messages](const QString &payload) { messages.append(payload); };
    int ends = 0;
    terminal.onTerminate = [&ends] { ++ends; };
    terminal.container()->resize(640, 320);
    terminal.container()->show();
    // Says "state:idle" on the private message, then keeps the line it is given.
    terminal.start(QStringLiteral("/bin/bash"),
                   {QStringLiteral("-c"), QStringLiteral("printf '\\033]7777;state:idle\\007'; read -r line; printf %s \"$line\" > got")},
                   environment(), QStringLiteral("bash"), folder.path());
    ASSERT_TRUE(turnUntil([&] { return !messages.isEmpty(); }));
    EXPECT_EQ(messages, QStringList{QStringLiteral("state:idle")});
    terminal.sendText(QStringLiteral("first\nsecond \x1b[A"));
    ASSERT_TRUE(turnUntil([&] { return ends == 1; }));
    // The cursor-up sequence goes whole: no key of it reaches the program (read drops the blank).
    EXPECT_EQ(readAll(folder.filePath(QStringLiteral("got"))), QStringLiteral("first second"));
}
