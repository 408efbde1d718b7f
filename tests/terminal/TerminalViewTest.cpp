/*
 * Runs short bash scripts inside a real TerminalView and checks the result from outside: screen
 * text, pixels, signals, clipboard and focus. Most tests start a script through ViewRun, wait for
 * a word on the screen, send keys or text, then wait for the exit code that ViewRun stored. That
 * first wait matters, because the script prints its word after it has set the terminal modes the
 * test relies on. To see which bytes a program received, the scripts print them back as hex, so
 * the checks go through the same screen as other output.
 */
#include "terminal/TerminalView.h"

#include "support/KeyEcho.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QShortcut>
#include <QTimer>
#include <QtTest/QTest>

#include <optional>

using namespace terminal;

namespace {

// A fixed environment, so the scripts do not depend on the PATH, TERM or locale of whoever runs
// the tests.
QStringList environment()
{
    return {QStringLiteral("PATH=/usr/local/bin:/usr/bin:/bin"), QStringLiteral("TERM=xterm-256color"),
            QStringLiteral("LANG=C.UTF-8")};
}

// Owns a shown view and records its signals. The slots write to this object through a captured
// `this`, so it must stay where it was constructed.
struct ViewRun
{
    TerminalView view;
    // Empty until processEnded arrives. It keeps the latest code alone, so a test that counts
    // signals connects a slot of its own.
    std::optional<int> ended;
    QStringList titles;

    ViewRun()
    {
        view.resize(640, 320);
        view.show();
        // The first colour is the one empty cells show; the pixel checks expect black there.
        view.setColours(QColor(0, 0, 0), QColor(255, 255, 255));
        QObject::connect(&view, &TerminalView::processEnded, [this](int code) { ended = code; });
        QObject::connect(&view, &TerminalView::titleChanged, [this](const QString &title) { titles << title; });
    }

    bool bash(const QString &script)
    {
        return view.startProcess(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), script}, environment(),
                                 QStringLiteral("bash"), QDir::tempPath());
    }
    // Runs the event loop while it waits, which lets the view handle output, and returns false
    // after 30 seconds. The text may match anywhere on the screen, so wait for a word that is not
    // there yet.
    bool waitForScreen(const QString &text)
    {
        return QTest::qWaitFor([&] { return view.screen().screenText().contains(text); }, 30000);
    }
    bool waitForEnd() { return QTest::qWaitFor([&] { return ended.has_value(); }, 30000); }

    //! The middle of a cell, in the view.
    QPoint cellCentre(int row, int col) const
    {
        // Cell sizes can be fractional, so the multiplication comes before the rounding. With
        // cells of 8 by 16, row 0 and column 5 give the point (44, 8).
        const QSizeF cell = view.cellSize();
        return QPointF((col + 0.5) * cell.width(), (row + 0.5) * cell.height()).toPoint();
    }
    //! Drags the mouse over a row from one column to another, as a user selects.
    void dragSelect(int row, int fromCol, int toCol)
    {
        // Both end columns belong to the selection: 5 to 9 in "pick HELLO here" gives "HELLO".
        QTest::mousePress(&view, Qt::LeftButton, {}, cellCentre(row, fromCol));
        QTest::mouseMove(&view, cellCentre(row, toCol));
        QTest::mouseRelease(&view, Qt::LeftButton, {}, cellCentre(row, toCol));
    }

    // The colour most of a cell's pixels have in a picture of the view.
    QColor cellColour(const QImage &image, int row, int col) const
    {
        // Cutting both bounds down to whole pixels gives each pixel to one column. With a width of
        // 8.4, column 1 covers x 8 to 15 and column 2 starts at 16. The background usually wins
        // the count, since a glyph's strokes fill less of the cell.
        const QSizeF cell = view.cellSize();
        std::map<QRgb, int> counts;
        for (int y = int(row * cell.height()); y < int((row + 1) * cell.height()); ++y)
            for (int x = int(col * cell.width()); x < int((col + 1) * cell.width()); ++x)
                ++counts[image.pixel(x, y)];
        return QColor(std::max_element(counts.begin(), counts.end(), [](auto a, auto b) { return a.second < b.second; })
                          ->first);
    }
    // Needs one pixel of exactly this colour, so thin glyphs can be found although blended edge
    // pixels do not match.
    bool cellHasColour(const QImage &image, int row, int col, const QColor &colour) const
    {
        const QSizeF cell = view.cellSize();
        for (int y = int(row * cell.height()); y < int((row + 1) * cell.height()); ++y)
            for (int x = int(col * cell.width()); x < int((col + 1) * cell.width()); ++x)
                if (QColor(image.pixel(x, y)) == colour)
                    return true;
        return false;
    }
};

} // namespace

TEST(TerminalView, SizesTheTerminalToTheViewAndFollowsResizes)
{
    ViewRun run;
    std::optional<QSize> reported;
    QObject::connect(&run.view, &TerminalView::sizeChanged, [&reported](QSize cells) { reported = cells; });
    const QSizeF cell = run.view.cellSize();
    // A partly visible column or row at the edge does not count as a cell.
    EXPECT_EQ(run.view.cells(), QSize(int(640 / cell.width()), int(320 / cell.height())));
    // The script blocks in the first read until the view has its new size, so stty reports the
    // size after the resize.
    ASSERT_TRUE(run.bash(QStringLiteral("read -r _; printf 'size=%s\\n' \"$(stty size)\"; read -r _")));
    // The extra pixel makes up for the cut to int. With a width of 8.43, 50 columns need 421.5
    // pixels; 421 would hold 49 columns, 422 holds 50.
    run.view.resize(int(cell.width() * 50) + 1, int(cell.height() * 12) + 1);
    // No event loop runs in between, so sizeChanged has to come from within resize().
    ASSERT_TRUE(reported.has_value());
    EXPECT_EQ(*reported, QSize(50, 12));
    run.view.sendText(QStringLiteral("\r"));
    // stty prints rows before columns, the reverse of QSize(50, 12).
    ASSERT_TRUE(run.waitForScreen(QStringLiteral("size=12 50")));
    run.view.sendText(QStringLiteral("\r"));
    ASSERT_TRUE(run.waitForEnd());
}

TEST(TerminalView, DrawsTheProgramsTextAndColours)
{
    ViewRun run;
    // Columns 0 to 3 are spaces on the red background, column 4 is a plain space after the reset,
    // and GREEN fills columns 5 to 9. The last sequence sets the title.
    ASSERT_TRUE(run.bash(QStringLiteral("printf '\\e[48;2;200;30;40m    \\e[0m \\e[38;2;20;220;60mGREEN\\e]2;my title\\a'")));
    ASSERT_TRUE(run.waitForEnd());
    ASSERT_TRUE(run.waitForScreen(QStringLiteral("GREEN")));
    EXPECT_EQ(run.view.title(), QStringLiteral("my title"));
    EXPECT_EQ(run.titles, QStringList {QStringLiteral("my title")});
    QTest::qWait(TerminalView::frameMs * 3);
    const QImage image = run.view.grab().toImage();
    EXPECT_EQ(run.cellColour(image, 0, 1), QColor(200, 30, 40));
    EXPECT_EQ(run.cellColour(image, 0, 4), QColor(0, 0, 0));
    EXPECT_EQ(run.cellColour(image, 3, 10), QColor(0, 0, 0));
    // Glyphs of the green word are drawn in green; the empty cell before it has none.
    bool green = false;
    for (int col = 5; col < 10; ++col)
        green = green || run.cellHasColour(image, 0, col, QColor(20, 220, 60));
    EXPECT_TRUE(green);
    EXPECT_FALSE(run.cellHasColour(image, 0, 4, QColor(20, 220, 60)));
}

// The last character of a read waits for the next one only while more output is on its way: a
// prompt the program then waits at shows whole while it waits.
TEST(TerminalView, TheLastCharacterOfAReadShowsWhileTheProgramWaits)
{
    ViewRun run;
    ASSERT_TRUE(run.bash(QStringLiteral("printf 'ready>'; sleep 20")));
    ASSERT_TRUE(run.waitForScreen(QStringLiteral("ready>")));
    // The sleep is shorter than the 30 second wait, so text that appeared at exit would pass the
    // wait too. A program still running rules that out.
    EXPECT_TRUE(run.view.isRunning()) << "shown before any more output";
    EXPECT_FALSE(run.view.screen().holdsText());
    run.view.terminate();
    ASSERT_TRUE(run.waitForEnd());
}

TEST(TerminalView, ReportsTheExitCodeOnce)
{
    ViewRun run;
    int count = 0;
    QObject::connect(&run.view, &TerminalView::processEnded, [&count](int) { ++count; });
    ASSERT_TRUE(run.bash(QStringLiteral("exit 7")));
    // The event loop has not run since the start, so the view still counts the program as running
    // even if bash has already exited.
    EXPECT_TRUE(run.view.isRunning());
    ASSERT_TRUE(run.waitForEnd());
    EXPECT_EQ(*run.ended, 7);
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(run.view.isRunning());
    EXPECT_FALSE(run.view.startProcess(QStringLiteral("/nonexistent/program"), {}, environment(), {}, QDir::tempPath()));
}

TEST(TerminalView, TerminateEndsTheProgram)
{
    ViewRun run;
    ASSERT_TRUE(run.bash(QStringLiteral("sleep 1000")));
    run.view.terminate();
    ASSERT_TRUE(run.waitForEnd());
    // A program ended by a signal is reported as 128 plus the signal's number; 1 is SIGHUP.
    EXPECT_EQ(*run.ended, 128 + 1);
}

namespace {

// A program that takes the terminal raw and prints what it was sent, as hex, once it has `count` bytes.
QString echoBytes(int count, const QString &before = {})
{
    // Raw mode passes bytes on unchanged and at once, and -echo keeps them off the screen. It also
    // stops newline translation on output, hence the explicit \r\n. `before` runs ahead of
    // "ready", so its modes are set once that word shows. head blocks until it has `count` bytes:
    // with too few the script never ends. `before` must hold no %1-style marker, because the
    // second arg() would fill it.
    return QStringLiteral("stty raw -echo; %1 printf 'ready\\r\\n'; head -c %2 | od -An -tx1 | tr -d ' \\n'; "
                          "printf '\\r\\nend\\r\\n'")
        .arg(before)
        .arg(count);
}

} // namespace

TEST(TerminalView, BracketedPasteWrapsThePasteAndStripsMarkersFromIt)
{
    ViewRun run;
    // 16 bytes: 6 for the opening marker, 4 for the text and 6 for the closing marker.
    ASSERT_TRUE(run.bash(echoBytes(16, QStringLiteral("printf '\\e[?2004h';"))));
    ASSERT_TRUE(run.waitForScreen(QStringLiteral("ready")));
    EXPECT_TRUE(run.view.bracketedPaste());
    // The pasted text carries an end marker of its own. Passed on, it would end the paste early
    // and leave the rest to be read as typing.
    run.view.paste(QStringLiteral("a\x1b[201~b\nc"));
    ASSERT_TRUE(run.waitForEnd());
    // ESC [200~ a b CR c ESC [201~
    EXPECT_TRUE(run.view.screen().screenText().contains(QStringLiteral("1b5b3230307e61620d631b5b3230317e")))
        << run.view.screen().screenText().toStdString();
}

TEST(TerminalView, PasteWithoutBracketsSendsTheTextAlone)
{
    ViewRun run;
    ASSERT_TRUE(run.bash(echoBytes(3)));
    ASSERT_TRUE(run.waitForScreen(QStringLiteral("ready")));
    EXPECT_FALSE(run.view.bracketedPaste());
    run.view.paste(QStringLiteral("x\ny"));
    ASSERT_TRUE(run.waitForEnd());
    EXPECT_TRUE(run.view.screen().screenText().contains(QStringLiteral("780d79")));
}

TEST(TerminalView, TabAndKeysReachTheProgramNotTheFocusChain)
{
    // Declared before `run` so that it is destroyed after it. The view is a member of `run` and
    // also a child of this window, which would otherwise delete it.
    QWidget window;
    ViewRun run;
    run.view.setParent(&window);
    // Gives Tab somewhere to move the focus to, if the view let it.
    auto *other = new QWidget(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    window.show();
    run.view.setFocus();
    // The sequence pushes keyboard flag 1, under which Escape is sent as ESC [27u. That is 5
    // bytes, and Tab adds 1.
    ASSERT_TRUE(run.bash(echoBytes(6, QStringLiteral("printf '\\e[>1u';"))));
    ASSERT_TRUE(run.waitForScreen(QStringLiteral("ready")));
    ASSERT_EQ(run.view.keyboardFlags(), 1);
    QTest::keyClick(&run.view, Qt::Key_Tab);
    QTest::keyClick(&run.view, Qt::Key_Escape);
    ASSERT_TRUE(run.waitForEnd());
    EXPECT_TRUE(run.view.hasFocus());
    // Tab, then Escape as the keyboard protocol asked: ESC [27u
    EXPECT_TRUE(run.view.screen().screenText().contains(QStringLiteral("091b5b323775")))
        << run.view.screen().screenText().toStdString();
    EXPECT_FALSE(other->hasFocus());
}

TEST(TerminalView, SelectionIsCopiedAndPastedBackThroughTheClipboard)
{
    ViewRun run;
    ASSERT_TRUE(run.bash(QStringLiteral("printf 'pick HELLO here\\r\\n'; ") + echoBytes(5)));
    ASSERT_TRUE(run.waitForScreen(QStringLiteral("ready")));
    run.dragSelect(0, 5, 9);
    EXPECT_EQ(run.view.selectedText(), QStringLiteral("HELLO"));

    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&run.view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("HELLO"));

    // Had Ctrl+Shift+C also reached the program, its byte would take one of the five places and
    // the hex of HELLO would be cut short.
    QTest::keyClick(&run.view, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(run.waitForEnd());
    EXPECT_TRUE(run.view.screen().screenText().contains(QStringLiteral("48454c4c4f")))
        << run.view.screen().screenText().toStdString();
}

TEST(TerminalView, ShiftPageUpShowsTheScrollbackAndTypingReturnsToTheScreen)
{
    ViewRun run;
    ASSERT_TRUE(run.bash(QStringLiteral("for i in $(seq 1 200); do printf 'line%s\\r\\n' $i; done; read -r _")));
    ASSERT_TRUE(run.waitForScreen(QStringLiteral("line200")));
    // Enough history that neither the page nor the wheel step below stops at its top.
    ASSERT_GT(run.view.screen().scrollbackLines(), 100);
    QTest::keyClick(&run.view, Qt::Key_PageUp, Qt::ShiftModifier);
    // A page is one row less than the view, so one line stays visible across the jump.
    EXPECT_EQ(run.view.scrollOffset(), run.view.cells().height() - 1);
    // 120 is one notch of an ordinary wheel, which scrolls three lines.
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&run.view, &wheel);
    EXPECT_EQ(run.view.scrollOffset(), run.view.cells().height() - 1 + 3);
    // The key does two things here: it returns the view to the bottom and it completes the
    // script's read.
    QTest::keyClick(&run.view, Qt::Key_Return);
    EXPECT_EQ(run.view.scrollOffset(), 0);
    ASSERT_TRUE(run.waitForEnd());
}

TEST(TerminalView, OnlyDamagedCellsAreRepainted)
{
    ViewRun run;
    run.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&run.view));
    ASSERT_TRUE(run.bash(QStringLiteral("printf 'first\\r\\n'; read -r _; printf 'X'; read -r _")));
    ASSERT_TRUE(run.waitForScreen(QStringLiteral("first")));
    // Lets paints from the start finish before the spy is installed, or they would count as
    // damage.
    QTest::qWait(TerminalView::frameMs * 3);

    struct PaintSpy : QObject
    {
        QRegion painted;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                painted += static_cast<QPaintEvent *>(event)->region();
            // Returning false lets the event through, so the view still paints itself.
            return false;
        }
    } spy;
    run.view.installEventFilter(&spy);
    run.view.sendText(QStringLiteral("\r"));
    ASSERT_TRUE(run.waitForScreen(QStringLiteral("X")));
    // The screen's text changes before the view repaints, so seeing the X does not mean that a
    // paint has happened.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !spy.painted.isEmpty(); }, 5000));
    QTest::qWait(TerminalView::frameMs * 3);
    const QRect bounds = spy.painted.boundingRect();
    // The line with the X and the cursor's cells, not the whole view.
    EXPECT_LT(bounds.height(), int(run.view.cellSize().height() * 4));
    EXPECT_LT(spy.painted.boundingRect().width() * bounds.height(), run.view.width() * run.view.height() / 4);
    run.view.sendText(QStringLiteral("\r"));
    ASSERT_TRUE(run.waitForEnd());
}

TEST(TerminalView, AFloodIsDrawnWholeBeforeTheEndIsReported)
{
    ViewRun run;
    QString lastLineAtEnd;
    bool runningAtEnd = true;
    // Reads the state inside the slot, at the moment of the signal. After the wait, output drawn
    // too late would look the same as output drawn in time.
    QObject::connect(&run.view, &TerminalView::processEnded, [&](int) {
        lastLineAtEnd = run.view.screen().screenText().trimmed().split(QLatin1Char('\n')).last();
        runningAtEnd = run.view.isRunning();
    });
    ASSERT_TRUE(run.bash(QStringLiteral("seq 1 60000")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.ended.has_value(); }, 60000));
    EXPECT_EQ(*run.ended, 0);
    EXPECT_EQ(lastLineAtEnd, QStringLiteral("60000"));
    EXPECT_FALSE(runningAtEnd);
    EXPECT_EQ(run.view.screen().scrollbackLines(), TerminalScreen::defaultScrollbackLimit);
    // Row -1 is the newest line of the scrollback and row 0 the top of the screen. Consecutive
    // numbers, such as 59981 and 59982, show that no line was lost or doubled between them.
    EXPECT_EQ(run.view.screen().rowText(-1).toInt() + 1, run.view.screen().rowText(0).toInt());
}

TEST(TerminalView, TheContextMenuCopiesTheSelection)
{
    ViewRun run;
    ASSERT_TRUE(run.bash(QStringLiteral("printf 'menu WORD\\r\\n'; read -r _")));
    ASSERT_TRUE(run.waitForScreen(QStringLiteral("WORD")));
    run.dragSelect(0, 5, 8);
    QGuiApplication::clipboard()->clear();

    QStringList entries;
    bool copyEnabled = false;
    // Queued before the event is sent, because the menu blocks inside sendEvent() with an event
    // loop of its own. The timer fires in that loop, and closing the menu lets sendEvent() return.
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction *action : menu->actions()) {
            entries << action->text();
            if (action->text() == QStringLiteral("Copy")) {
                copyEnabled = action->isEnabled();
                action->trigger();
            }
        }
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, run.cellCentre(0, 6), run.view.mapToGlobal(run.cellCentre(0, 6)));
    QApplication::sendEvent(&run.view, &event);

    EXPECT_EQ(entries, (QStringList {QStringLiteral("Copy"), QStringLiteral("Paste")}));
    EXPECT_TRUE(copyEnabled);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("WORD"));
    run.view.sendText(QStringLiteral("\r"));
    ASSERT_TRUE(run.waitForEnd());
}

TEST(TerminalView, TheWindowsKeysGoToItsShortcutsFirstAndTheRestToTheProgram)
{
    QWidget window;
    window.resize(640, 320);
    auto *view = new TerminalView(&window);
    view->resize(640, 320);
    QStringList commands;
    // A window with Ctrl+W of its own, and the Linux terminal's tab keys.
    const QList<std::pair<QKeySequence, QString>> shortcuts{
        {QKeySequence(Qt::CTRL | Qt::Key_W), QStringLiteral("ctrl+w")},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W), QStringLiteral("close tab")},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), QStringLiteral("next tab")},
        {QKeySequence(Qt::CTRL | Qt::Key_1), QStringLiteral("saved prompt 1")}};
    for (const auto &[keys, name] : shortcuts) {
        auto *shortcut = new QShortcut(keys, &window);
        // `name` is copied into the lambda, since the loop's reference is gone by the time a
        // shortcut runs.
        QObject::connect(shortcut, &QShortcut::activated, &window, [&commands, name = name] { commands << name; });
    }
    window.show();
    window.activateWindow();
    // Shortcuts and keyboard focus need an active window, so this comes before setFocus() and the
    // first key.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    view->setFocus();
    ASSERT_TRUE(keyecho::start(*view));

    // Each key must end up in one place. Ctrl with a letter sends the letter's low five bits: W is
    // 0x57 and gives 17, A is 0x41 and gives 01. An empty `bytes` means that the program must read
    // nothing for that key.
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *bytes;   // what the program reads
        const char *command; // the shortcut that ran, if any
    } cases[] = {
        {Qt::Key_W, Qt::ControlModifier, "17", ""},                                    // the shell's, not the window's
        {Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier, "", "close tab"},
        {Qt::Key_PageDown, Qt::ControlModifier, "", "next tab"},
        {Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, "01", ""},                // no shortcut: the program's
        {Qt::Key_PageUp, Qt::ControlModifier, "1b5b353b357e", ""},                     // likewise
        {Qt::Key_BracketLeft, Qt::ControlModifier, "1b", ""},                          // Escape
        {Qt::Key_PageDown, Qt::ShiftModifier, "", ""},                                 // the view's own scrolling
        {Qt::Key_1, Qt::ControlModifier, "", "saved prompt 1"},
        {Qt::Key_2, Qt::ControlModifier, "00", ""},                                    // no shortcut: the program's NUL
    };
    int line = 0;
    for (const auto &c : cases) {
        commands.clear();
        ASSERT_TRUE(view->hasFocus());
        QTest::keyClick(view, c.key, c.modifiers);
        // The line number goes up for every case, including those that send no bytes, so each
        // result is read from its own line.
        const std::optional<QString> read = keyecho::endLine(*view, ++line);
        ASSERT_TRUE(read.has_value()) << view->screen().screenText().toStdString();
        EXPECT_EQ(*read, QString::fromLatin1(c.bytes)) << QKeySequence(c.key | c.modifiers).toString().toStdString();
        // Joined with commas, a shortcut that ran twice gives "next tab,next tab" and fails the
        // comparison.
        EXPECT_EQ(commands.join(u','), QString::fromLatin1(c.command))
            << QKeySequence(c.key | c.modifiers).toString().toStdString();
    }
}
