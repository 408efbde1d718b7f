// The sessions window's keys with a real terminal in the session's tab: while the terminal has
// focus the keys a shell needs reach its program and the Ctrl+Shift forms and Ctrl+Page Up/Down
// run the window's commands; with the focus elsewhere in the window Ctrl+W closes the tab too.
#include "sessions/views/SessionsWindow.h"

#include "sessions/SessionStore.h"
#include "sessions/views/SessionTab.h"
#include "support/KeyEcho.h"
#include "support/QtPrinters.h"
#include "MadeSession.h"
#include "ui/ScreenFit.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

class SessionsWindowKeysTest : public ::testing::Test
{
protected:
    SessionsWindowKeysTest()
    {
        for (const char letter : {'a', 'b', 'c', 'd'}) {
            const CodeSession session = makeSession(letter - 'a' + 1, QString(QChar::fromLatin1(letter)),
                                                    startedAt.addSecs(60 * (letter - 'a' + 1)));
            store.addSession(session);
            ids[letter] = session.id;
            // Each session's terminal, as the store keeps it: a container holding the emulator view.
            auto container = std::make_unique<QWidget>();
            auto *column = new QVBoxLayout(container.get());
            column->setContentsMargins(0, 0, 0, 0);
            auto *view = new terminal::TerminalView(container.get());
            column->addWidget(view);
            // Rows enough for the echo's lines before the window lays it out.
            container->resize(640, 320);
            view->resize(640, 320);
            views[session.id] = view;
            containers.push_back(std::move(container));
        }
    }

    SessionsEnvironment environment()
    {
        SessionsEnvironment made{store, preferences};
        made.startedAt = startedAt;
        made.terminals.ensure = [this](const CodeSession &session) -> QWidget * {
            return views.value(session.id)->parentWidget();
        };
        made.terminals.view = [this](const QUuid &id) -> QWidget * { return views.value(id); };
        made.terminals.exists = [this](const QUuid &id) { return views.contains(id); };
        made.terminals.isRunning = [this](const QUuid &id) { return views.value(id)->isRunning(); };
        return made;
    }

    //! Tabs a, b and c open with b selected, and d, whose tab is closed, waiting on the user.
    void reset()
    {
        for (const QUuid &open : store.tabs())
            store.closeTab(open);
        for (const char letter : {'a', 'b', 'c'})
            store.openTab(ids[letter]);
        store.setSelectedTab(ids['b']);
        store.notify(ids['d'], QStringLiteral("Needs you"), QString(), false);
    }

    QString letterOf(const std::optional<QUuid> &id) const
    {
        for (auto it = ids.cbegin(); it != ids.cend(); ++it)
            if (id == it->second)
                return QString(QChar::fromLatin1(it->first));
        return QStringLiteral("-");
    }

    QString tabLetters() const
    {
        QString letters;
        for (const QUuid &open : store.tabs())
            letters += letterOf(open);
        return letters;
    }

    ~SessionsWindowKeysTest() override
    {
        // The views end their programs as they go.
        containers.clear();
    }

    Preferences preferences;
    SessionStore store{preferences, nullptr};
    QDateTime startedAt = QDateTime::currentDateTimeUtc();
    std::map<char, QUuid> ids;
    QHash<QUuid, terminal::TerminalView *> views;
    std::vector<std::unique_ptr<QWidget>> containers;
};

} // namespace

TEST_F(SessionsWindowKeysTest, KeysReachTheProgramOrRunTheWindowsCommandsByWhereTheFocusIs)
{
    terminal::TerminalView *terminal = views.value(ids['b']);
    ASSERT_TRUE(keyecho::start(*terminal));
    int lines = 0;

    const struct
    {
        bool terminalFocused;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *bytes; // what b's program reads
        const char *tabs;  // the open tabs afterwards
        char selected;
    } cases[] = {
        {true, Qt::Key_W, Qt::ControlModifier, "17", "abc", 'b'},
        {true, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier, "", "ac", 'c'},
        {true, Qt::Key_PageDown, Qt::ControlModifier, "", "abc", 'c'},
        {true, Qt::Key_PageUp, Qt::ControlModifier, "", "abc", 'a'},
        {true, Qt::Key_BracketRight, Qt::ControlModifier | Qt::ShiftModifier, "", "abc", 'c'},
        {true, Qt::Key_BracketLeft, Qt::ControlModifier | Qt::ShiftModifier, "", "abc", 'a'},
        {true, Qt::Key_BracketLeft, Qt::ControlModifier, "1b", "abc", 'b'},
        {true, Qt::Key_BracketRight, Qt::ControlModifier, "1d", "abc", 'b'},
        {true, Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier, "", "abdc", 'd'},
        {true, Qt::Key_J, Qt::ControlModifier, "0a", "abc", 'b'},
        {false, Qt::Key_W, Qt::ControlModifier, "", "ac", 'c'},
        {false, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier, "", "ac", 'c'},
        {false, Qt::Key_PageDown, Qt::ControlModifier, "", "abc", 'c'},
        {false, Qt::Key_BracketLeft, Qt::ControlModifier | Qt::ShiftModifier, "", "abc", 'a'},
        {false, Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier, "", "abdc", 'd'},
    };
    for (const auto &c : cases) {
        const std::string name = QKeySequence(c.key | c.modifiers).toString().toStdString()
                                 + (c.terminalFocused ? " in the terminal" : " elsewhere");
        reset();
        SessionsWindow window(environment());
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window)) << name;
        // The tab hands the keyboard to its terminal.
        ASSERT_TRUE(QTest::qWaitFor([&] { return terminal->hasFocus(); })) << name;
        if (!c.terminalFocused) {
            auto *tab = qobject_cast<SessionTab *>(window.panes().value(0));
            ASSERT_NE(tab, nullptr) << name;
            auto *button = tab->sidePanel()->findChild<QAbstractButton *>();
            ASSERT_NE(button, nullptr) << name;
            button->setFocus();
            ASSERT_TRUE(QTest::qWaitFor([&] { return button->hasFocus(); })) << name;
        }
        QTest::keyClick(QApplication::focusWidget(), c.key, c.modifiers);

        EXPECT_EQ(tabLetters(), QString::fromLatin1(c.tabs)) << name;
        EXPECT_EQ(letterOf(store.selectedTab()), QString(QChar::fromLatin1(c.selected))) << name;
        const std::optional<QString> read = keyecho::endLine(*terminal, ++lines);
        ASSERT_TRUE(read.has_value()) << name;
        EXPECT_EQ(*read, QString::fromLatin1(c.bytes)) << name;
    }
}

TEST_F(SessionsWindowKeysTest, ClosingTheLastTabFromTheTerminalClosesTheWindow)
{
    store.openTab(ids['a']);
    SessionsWindow window(environment());
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return views.value(ids['a'])->hasFocus(); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(store.tabs().isEmpty());
    EXPECT_FALSE(window.isVisible());
    // The session goes on.
    EXPECT_NE(store.session(ids['a']), nullptr);
}

TEST_F(SessionsWindowKeysTest, OnAScreenShorterThanTheWindowTheComposerStaysInSight)
{
    reset();
    SessionsWindow window(environment());
    const QRect area = screenfit::availableArea(&window);
    ASSERT_TRUE(area.isValid());
    window.move(area.topLeft());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    EXPECT_LE(window.frameGeometry().width(), area.width());
    EXPECT_LE(window.frameGeometry().height(), area.height());
    QPushButton *send = nullptr;
    for (QPushButton *button : window.findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("Send") && button->isVisible())
            send = button;
    ASSERT_TRUE(send) << "the selected session's composer shows";
    const QRect shown(send->mapTo(&window, QPoint(0, 0)), send->size());
    EXPECT_TRUE(window.rect().contains(shown)) << "Send lies inside the window, not past the screen's edge";
}
