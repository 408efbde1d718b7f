// The sessions window over the store's real session terminals: a session shown in its tab runs in
// a pseudo-terminal, and the panel's End and Restart act on that process.
#include "sessions/views/SessionsWindow.h"

#include "foundation/FilesTesting.h"
#include "harness/HarnessConfig.h"
#include "sessions/SessionStore.h"
#include "sessions/SessionTerminal.h"
#include "sessions/views/SessionPanel.h"
#include "sessions/views/SessionTab.h"
#include "sessions/views/SessionsFeature.h"
#include "sessions/views/TerminalHost.h"
#include "support/QtPrinters.h"
#include "LocalSessionRun.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

//! The issue session of #12 in a harness checkout made in the run's home folder, its tab open.
CodeSession harnessSession(const LocalSessionRun &run, SessionStore &store)
{
    const QString harness = QDir(run.home()).filePath(QStringLiteral("acme-harness"));
    EXPECT_TRUE(run.makeCheckout(QStringLiteral("acme-harness")));
    HarnessConfig config;
    config.repo = QStringLiteral("acme/harness");
    const CodeSession made = store.startIssueSession(
        IssueReference{QStringLiteral("acme"), QStringLiteral("I_12"), 12, QStringLiteral("Fix the login"),
                       QStringLiteral("acme/api"), QUrl(QStringLiteral("https://github.com/acme/api/issues/12"))},
        config, harness, std::nullopt, [](const CodeSession &) { return QStringLiteral("# Fix the login\n"); });
    store.openTab(made.id);
    return made;
}

//! The store's real session terminals, a session made in this run in a harness checkout, and the
//! sessions window over them.
class SessionsWindowRunTest : public ::testing::Test
{
protected:
    SessionsEnvironment environment()
    {
        SessionsEnvironment made{store, preferences};
        made.terminals = sessionsviews::terminals(store);
        made.startedAt = startedAt;
        return made;
    }

    const LocalSessionRun run;
    Preferences preferences;
    SessionStore store{preferences, nullptr};
    const QDateTime startedAt = QDateTime::currentDateTimeUtc();
    const bool installed = (sessionterminals::install(store), true);
    const CodeSession made = harnessSession(run, store);
};

} // namespace

TEST_F(SessionsWindowRunTest, ASessionShownInItsTabRunsInATerminalThatEndAndRestartControl)
{
    SessionsWindow window(environment());
    window.show();

    auto *tab = qobject_cast<SessionTab *>(window.panes().value(0));
    ASSERT_NE(tab, nullptr);
    QWidget *container = tab->terminalHost()->container();
    ASSERT_NE(container, nullptr) << "a session made in this run starts when its tab shows";
    auto *terminal = dynamic_cast<SessionTerminal *>(store.existingTerminal(made.id));
    ASSERT_NE(terminal, nullptr);
    EXPECT_EQ(terminal->container(), container);
    EXPECT_TRUE(store.isTerminalRunning(made.id));

    auto *panel = tab->findChild<SessionPanel *>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->endButton()->isVisibleTo(panel));
    EXPECT_FALSE(panel->restartButton()->isVisibleTo(panel));
    panel->endButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store.isTerminalRunning(made.id); }, 20000));
    EXPECT_EQ(store.state(made.id), SessionState::stopped);
    EXPECT_EQ(panel->stateLabel()->text(), u"Stopped");
    EXPECT_TRUE(panel->restartButton()->isVisibleTo(panel));

    panel->restartButton()->click();
    EXPECT_TRUE(store.isTerminalRunning(made.id));
    EXPECT_EQ(panel->stateLabel()->text(), u"Starting");
    // The same container holds the new run.
    EXPECT_EQ(tab->terminalHost()->container(), container);
    store.stopTerminal(made.id);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !store.isTerminalRunning(made.id); }, 20000));
}

// A full disk keeps the start script from being written: the tab says so where the terminal would
// be, the panel calls the session one that couldn't start, and Try Again starts it once there is room.
TEST_F(SessionsWindowRunTest, ASessionWhoseStartScriptCannotBeWrittenSaysSoInItsTab)
{
    SessionsWindow window(environment());
    {
        const files::testing::ScopedWriteFault full({files::testing::WriteStep::Sync, ENOSPC});
        window.show();
    }
    auto *tab = qobject_cast<SessionTab *>(window.panes().value(0));
    ASSERT_NE(tab, nullptr);
    EXPECT_FALSE(store.isTerminalRunning(made.id));
    QWidget *problem = tab->terminalHost()->launchProblem();
    ASSERT_NE(problem, nullptr);
    EXPECT_TRUE(problem->isVisible());
    auto *sentence = problem->findChild<QLabel *>(QStringLiteral("launchProblemText"));
    ASSERT_NE(sentence, nullptr);
    EXPECT_TRUE(sentence->text().endsWith(u"The disk is full."_qs)) << sentence->text().toStdString();
    auto *panel = tab->findChild<SessionPanel *>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->stateLabel()->text(), u"Couldn't start");

    auto *again = problem->findChild<QPushButton *>(QStringLiteral("tryLaunchAgain"));
    ASSERT_NE(again, nullptr);
    again->click();
    EXPECT_TRUE(store.isTerminalRunning(made.id));
    EXPECT_EQ(tab->terminalHost()->launchProblem(), nullptr);
    ASSERT_NE(tab->terminalHost()->container(), nullptr);
    EXPECT_TRUE(tab->terminalHost()->container()->isVisible());
    store.stopTerminal(made.id);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !store.isTerminalRunning(made.id); }, 20000));
}
