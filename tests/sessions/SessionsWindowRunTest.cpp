// The sessions window over the store's real session terminals: a session shown in its tab runs in
// a pseudo-terminal, and the panel's End and Restart act on that process.
#include "sessions/views/SessionsWindow.h"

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

TEST(SessionsWindowRunTest, ASessionShownInItsTabRunsInATerminalThatEndAndRestartControl)
{
    const LocalSessionRun run;

    // The harness checkout the session runs in.
    ASSERT_TRUE(run.makeCheckout(QStringLiteral("acme-harness")));
    const QString harness = QDir(run.home()).filePath(QStringLiteral("acme-harness"));

    Preferences preferences;
    SessionStore store(preferences, nullptr);
    const QDateTime startedAt = QDateTime::currentDateTimeUtc();
    sessionterminals::install(store);
    HarnessConfig config;
    config.repo = QStringLiteral("acme/harness");
    const CodeSession made = store.startIssueSession(
        IssueReference{QStringLiteral("acme"), QStringLiteral("I_12"), 12, QStringLiteral("Fix the login"),
                       QStringLiteral("acme/api"), QUrl(QStringLiteral("https://github.com/acme/api/issues/12"))},
        config, harness, std::nullopt,
        [](const CodeSession &) { return QStringLiteral("# Fix the login\n"); });
    store.openTab(made.id);

    SessionsEnvironment environment{store, preferences};
    environment.terminals = sessionsviews::terminals(store);
    environment.startedAt = startedAt;
    SessionsWindow window(environment);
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
