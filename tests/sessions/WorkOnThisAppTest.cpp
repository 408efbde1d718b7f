// The application's road from an issue window to a running session: "Work on This" under the
// issue's header makes the session and the sessions window shows it running in its terminal.
#include "app/AppDelegate.h"
#include "harness/HarnessSettings.h"
#include "app/Application.h"
#include "app/AppSidebarSources.h"
#include "app/OrgSidebar.h"

#include "foundation/Async.h"
#include "github/AuthStore.h"
#include "org/OrgConfigStore.h"
#include "sessions/SessionStore.h"
#include "sessions/SessionActions.h"
#include "sessions/SessionPullRequestWatcher.h"
#include "sessions/views/AgentsPage.h"
#include "sessions/views/SessionEmptyState.h"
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
#include <QTreeView>
#include <QTest>

#include <gtest/gtest.h>

// Follows one click all the way: the button asks about recording, the answer makes the session in
// the store, and the window then shows a tab whose terminal is running. It is skipped unless the
// environment says that the private keyring is in use.
TEST(WorkOnThisAppTest, WorkOnThisShowsTheNewSessionRunningInTheSessionsWindow)
{
    if (qEnvironmentVariable("DOVRIN_IN_KEYRING") != u"1")
        GTEST_SKIP() << "needs the private keyring: run through ctest";
    // Declared before the application, so it is destroyed after it and outlasts everything the
    // application does during the test.
    const LocalSessionRun run;

    Application app;
    async::runToCompletion(app.start());
    AppContext &context = app.context();
    harnesssettings::addHarness(context.configs(), QStringLiteral("acme"), QStringLiteral("acme/harness"));
    // With this preference off, the click has to ask whether to record. The test relies on that:
    // it fetches the question and answers it below.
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
    // If the button is disabled, its tooltip is printed with the failure.
    ASSERT_TRUE(button->isEnabled()) << button->toolTip().toStdString();
    EXPECT_EQ(button->text(), u"Work on This");

    button->click();
    // The question is already there when `click()` returns, so it must be shown without blocking.
    // A box that ran its own loop inside the click would leave the test waiting for an answer it
    // could not give.
    QMessageBox *question = button->recordQuestion();
    ASSERT_NE(question, nullptr);
    question->findChild<QPushButton *>(QStringLiteral("dontRecord"))->click();

    // The session is looked up by the issue's id, "I_12", and not by its number. It has to be in
    // the store as soon as the question is answered, since no events are processed in between.
    const std::optional<CodeSession> made = context.sessions().issueSession(QStringLiteral("I_12"));
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(button->text(), u"Open Session");
    SessionsWindow *window = app.openSessionsWindow();
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->titles().title, u"acme/api#12");
    // `value(0)` gives null when the window has no panes, and the cast passes null on, so a
    // missing tab fails the check below instead of crashing.
    auto *tab = qobject_cast<SessionTab *>(window->panes().value(0));
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->sessionId(), made->id);
    EXPECT_NE(tab->terminalHost()->container(), nullptr);
    EXPECT_TRUE(context.sessions().isTerminalRunning(made->id));

    // Quitting now would ask about it.
    EXPECT_TRUE(app.delegate().hasSessionStore());
    context.sessions().stopTerminal(made->id);
    // The end of the process is only noticed while events are processed, so the test turns the
    // loop for up to 20 seconds. Leaving earlier would destroy the application with a terminal
    // still running.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !context.sessions().isTerminalRunning(made->id); }, 20000));
}

TEST(WorkOnThisAppTest, TheIssueSheetOffersItTooAndTheSidebarListsTheSession)
{
    if (qEnvironmentVariable("DOVRIN_IN_KEYRING") != u"1")
        GTEST_SKIP() << "needs the private keyring: run through ctest";
    const LocalSessionRun run;

    Application app;
    async::runToCompletion(app.start());
    AppContext &context = app.context();
    harnesssettings::addHarness(context.configs(), QStringLiteral("acme"), QStringLiteral("acme/harness"));
    const IssueReference reference{QStringLiteral("acme"), QStringLiteral("I_21"), 21, QStringLiteral("Tidy the menu"),
                                   QStringLiteral("acme/api"),
                                   QUrl(QStringLiteral("https://github.com/acme/api/issues/21"))};
    std::unique_ptr<QWidget> sheet(context.issueViews().makeSheet(reference, {}, nullptr));
    ASSERT_NE(sheet, nullptr);
    auto *button = sheet->findChild<StartSessionButton *>(QStringLiteral("startSession"));
    ASSERT_NE(button, nullptr) << "the issue sheet carries Work on This";
    EXPECT_EQ(button->text(), u"Work on This");

    // This session is put together by hand and added to the store directly, so the button has to
    // change because the store changed and not because it was clicked.
    CodeSession session;
    session.id = QUuid::createUuid();
    session.issue = reference;
    session.repo = reference.repo;
    session.branch = QStringLiteral("21-tidy-the-menu");
    // Made in an earlier run: showing its tab asks before launching anything.
    session.createdAt = QDateTime::currentDateTimeUtc().addDays(-1);
    context.sessions().addSession(session);
    // The idle state is what the sidebar row further down shows as "Your turn".
    context.sessions().setState(session.id, SessionState::idle);
    // The button is looked up afresh, so the check also holds if the sheet puts a new one in place
    // of the old when the session appears.
    button = sheet->findChild<StartSessionButton *>(QStringLiteral("startSession"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), u"Open Session");

    // An organisation sidebar over the application's sources lists the session under Agents (the
    // main window builds its sidebar the same way once someone is signed in); choosing it shows
    // its tab.
    ASSERT_NE(context.sidebarRows(), nullptr) << "the sessions feature registered its rows";
    // Declared before the sidebar that is built over it, so it is destroyed after it. The row
    // source is set before the sidebar exists, so the session's rows are there when it first asks
    // for them.
    AppSidebarSources sources(context.issues(), context.harnesses(), context.configs());
    sources.setRowSource(context.sidebarRows());
    auto sidebarOwner = std::make_unique<OrgSidebar>(context.orgs(), context.configs(), context.auth(),
                                                     context.activity(), context.refresh(), sources,
                                                     context.avatars(), context.preferences());
    OrgSidebar *sidebar = sidebarOwner.get();
    sidebar->setSelectedOrg(QStringLiteral("acme"));
    const SidebarRow *row = nullptr;
    // Goes from the "Agents" section to its group "Working on issues" and takes that group's first
    // row. A missing section, an unknown title or an empty group leaves `row` null, which the next
    // check reports.
    for (const SidebarRow &section : sidebar->rows())
        if (section.title == u"Agents")
            for (const SidebarRow &group : section.children)
                if (group.title == u"Working on issues")
                    row = group.children.isEmpty() ? nullptr : &group.children.first();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->title, u"Tidy the menu");
    EXPECT_EQ(row->badgeText, u"Your turn");
    EXPECT_EQ(row->help, u"acme/api#21: Your turn");
    QAbstractItemModel *model = sidebar->list()->model();
    QModelIndex index;
    // Searches the list's model depth first, because the row lies below a section and a group. The
    // lambda calls itself and so needs a named function type, and the loops on all levels stop
    // once `index` is valid.
    const std::function<void(const QModelIndex &)> search = [&](const QModelIndex &parent) {
        for (int i = 0; i < model->rowCount(parent) && !index.isValid(); ++i) {
            const QModelIndex at = model->index(i, 0, parent);
            // Rows are matched by their action, which is what a click carries out, and not by a
            // title that another row might share. An index without a row is searched further down.
            if (const SidebarRow *shown = sidebar->rowAt(at); shown && shown->action == row->action)
                index = at;
            else
                search(at);
        }
    };
    search(QModelIndex());
    ASSERT_TRUE(index.isValid()) << "the session's row is in the list";
    // The signal is sent directly, with no mouse event, so neither the layout nor the scroll
    // position matters. The handler must select the session's tab before the signal returns.
    Q_EMIT sidebar->list()->clicked(index);
    EXPECT_EQ(context.sessions().selectedTab(), session.id);
    ASSERT_NE(app.openSessionsWindow(), nullptr);
    EXPECT_TRUE(app.openSessionsWindow()->isVisible());
    context.sessions().removeSession(session.id);
}

TEST(WorkOnThisAppTest, TheAgentsPageListsTheRunningSessionsOfTheOrganisation)
{
    if (qEnvironmentVariable("DOVRIN_IN_KEYRING") != u"1")
        GTEST_SKIP() << "needs the private keyring: run through ctest";
    const LocalSessionRun run;

    Application app;
    async::runToCompletion(app.start());
    AppContext &context = app.context();
    // Both objects are looked up in the shell by type, so this also checks that starting the
    // application was enough to register them, without any window being opened.
    ASSERT_TRUE(context.shell().find<SessionActions>()) << "the sessions feature made its actions";
    const SessionPullRequestWatcher *watcher = context.shell().find<SessionPullRequestWatcher>();
    ASSERT_TRUE(watcher);
    EXPECT_TRUE(watcher->isWatching()) << "started once with the application";

    const TopLevelPage *page = context.shell().pages().find(PageId{QStringLiteral("Agents")});
    ASSERT_NE(page, nullptr) << "the Agents page is the sessions feature's";
    // Made without a parent, so the pointer is the page's only owner and deletes it before the
    // application goes.
    std::unique_ptr<QWidget> made(page->make(PageEnvironment{QStringLiteral("acme"), {}}, nullptr));
    auto *agents = qobject_cast<AgentsPage *>(made.get());
    ASSERT_NE(agents, nullptr);
    // No session was added in this run, so the page has no rows and shows its empty state in their
    // place.
    ASSERT_TRUE(agents->emptyState());
    EXPECT_EQ(agents->emptyState()->title(), QStringLiteral("Nothing waiting on you"));
    EXPECT_TRUE(agents->rows().isEmpty());
}

TEST(WorkOnThisAppTest, ANotificationsRepliesGoToTheStoreAndAStaleAllowOpensTheSession)
{
    if (qEnvironmentVariable("DOVRIN_IN_KEYRING") != u"1")
        GTEST_SKIP() << "needs the private keyring: run through ctest";
    const LocalSessionRun run;

    Application app;
    async::runToCompletion(app.start());
    SessionStore &sessions = app.context().sessions();
    CodeSession session;
    session.id = QUuid::createUuid();
    session.issue = IssueReference{QStringLiteral("acme"), QStringLiteral("I_22"), 22, QStringLiteral("Allow it"),
                                   QStringLiteral("acme/api"), QUrl(QStringLiteral("https://github.com/acme/api/issues/22"))};
    session.repo = session.issue.repo;
    session.branch = QStringLiteral("22-allow-it");
    // Dated a day back, as a session from an earlier run, so opening its tab below does not start
    // a terminal by itself.
    session.createdAt = QDateTime::currentDateTimeUtc().addDays(-1);
    sessions.addSession(session);
    // The id is sent in upper case and without braces, while the store holds a `QUuid`. The route
    // has to parse it rather than compare text, or the session would not be found.
    const QVariantMap userInfo{{QStringLiteral("session"), session.id.toString(QUuid::WithoutBraces).toUpper()}};

    // Deny: keys for the terminal, nothing opens.
    app.delegate().route(userInfo, QStringLiteral("keys:\x1b"));
    // A reply that only sends keys must not open a tab, even though this session has no running
    // terminal to take them.
    EXPECT_FALSE(sessions.tabs().contains(session.id));
    // Allow for a permission prompt that is not the one shown now: the session is shown instead.
    app.delegate().route(userInfo, QStringLiteral("keys:allow:toolu_gone"));
    // The reply names the call it allows. This session has no transcript and so no call
    // "toolu_gone" to match; the approval is not passed on, and the tab is opened and selected for
    // the user to decide.
    EXPECT_TRUE(sessions.tabs().contains(session.id));
    EXPECT_EQ(sessions.selectedTab(), session.id);
    sessions.removeSession(session.id);
}
