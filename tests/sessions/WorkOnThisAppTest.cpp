// The application's road from an issue window to a running session: "Work on This" under the
// issue's header makes the session and the sessions window shows it running in its terminal.
#include "app/AppDelegate.h"
#include "app/Application.h"

#include "foundation/Async.h"
#include "github/AuthStore.h"
#include "org/OrgConfigStore.h"
#include "sessions/SessionStore.h"
#include "sessions/views/SessionTab.h"
#include "sessions/views/SessionViewSettings.h"
#include "sessions/views/SessionsWindow.h"
#include "sessions/views/StartSessionButton.h"
#include "sessions/views/TerminalHost.h"
#include "platform/Keychain.h"
#include "support/QtPrinters.h"
#include "LocalSessionRun.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

TEST(WorkOnThisAppTest, WorkOnThisShowsTheNewSessionRunningInTheSessionsWindow)
{
    if (qEnvironmentVariable("DOVRIN_IN_KEYRING") != u"1")
        GTEST_SKIP() << "needs the private keyring: run through ctest";
    const LocalSessionRun run;

    Application app;
    async::runToCompletion(app.start());
    AppContext &context = app.context();
    context.configs().addHarness(QStringLiteral("acme"), QStringLiteral("acme/harness"));
    context.preferences().setValue(sessionsettings::recordWithoutAskingKey(QStringLiteral("acme")), false);
    // The harness is checked out where sessions look for it by default.
    ASSERT_TRUE(run.makeCheckout(QStringLiteral("Dovrin/acme-harness")));

    const IssueReference reference{QStringLiteral("acme"), QStringLiteral("I_12"), 12, QStringLiteral("Fix the login"),
                                   QStringLiteral("acme/api"),
                                   QUrl(QStringLiteral("https://github.com/acme/api/issues/12"))};
    std::unique_ptr<QWidget> issueWindow(context.issueViews().make(reference, false, {}, nullptr));
    ASSERT_NE(issueWindow, nullptr);
    issueWindow->show();
    auto *button = issueWindow->findChild<StartSessionButton *>(QStringLiteral("startSession"));
    ASSERT_NE(button, nullptr) << "the issue window carries Work on This";
    ASSERT_TRUE(button->isEnabled()) << button->toolTip().toStdString();
    EXPECT_EQ(button->text(), u"Work on This");

    button->click();
    QMessageBox *question = button->recordQuestion();
    ASSERT_NE(question, nullptr);
    question->findChild<QPushButton *>(QStringLiteral("dontRecord"))->click();

    const std::optional<CodeSession> made = context.sessions().issueSession(QStringLiteral("I_12"));
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(button->text(), u"Open Session");
    SessionsWindow *window = app.openSessionsWindow();
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->titles().title, u"acme/api#12");
    auto *tab = qobject_cast<SessionTab *>(window->panes().value(0));
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->sessionId(), made->id);
    EXPECT_NE(tab->terminalHost()->container(), nullptr);
    EXPECT_TRUE(context.sessions().isTerminalRunning(made->id));

    // Quitting now would ask about it.
    EXPECT_TRUE(app.delegate().hasSessionStore());
    context.sessions().stopTerminal(made->id);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !context.sessions().isTerminalRunning(made->id); }, 20000));
}
