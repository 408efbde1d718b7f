// "Allow" from a notification, for real: the stand-in claude asks permission for a command in a
// real pseudo-terminal; the notification names the command, Allow presses Return on that prompt,
// and once the prompt is gone the same Allow opens the session instead of pressing anything.
#include "sessions/SessionQuickReplies.h"
#include "sessions/SessionStore.h"
#include "sessions/SessionTerminal.h"

#include "platform/Preferences.h"
#include "sessions/SessionFixtures.h"
#include "support/QtPrinters.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

TEST(QuickRepliesReal, AllowPressesReturnOnlyOnThePromptItAnnounced)
{
    FakeClaude fake;
    putClaudeOnLoginPath(fake);
    const QString home = fake.folder(QStringLiteral("home"));
    makeClone(fake.folder(QStringLiteral("git")), home + QStringLiteral("/Dovrin/acme/api"));
    const QString steps = fake.folder(QStringLiteral("steps"));
    writeFile(steps, "tool Bash {\"command\":\"make deploy\"}\nnotify permission_prompt\npermit deployed\nsay Deployed.\n");
    const ScopedEnvironment playing("FAKE_CLAUDE_SESSION", steps.toUtf8());

    CodeSession session;
    session.id = QUuid(QStringLiteral("{5e55101d-0000-4000-8000-000000000007}"));
    session.issue = IssueReference{QStringLiteral("acme"), QStringLiteral("I_7"), 7, QStringLiteral("Deploy"),
                                   QStringLiteral("acme/api"), QUrl(QStringLiteral("https://github.com/acme/api/issues/7"))};
    session.repo = QStringLiteral("acme/api");
    session.branch = QStringLiteral("7-deploy");
    session.createdAt = QDateTime::currentDateTimeUtc();
    Preferences preferences;
    SessionStore store{preferences, nullptr};
    store.setApplicationActiveProbe([] { return false; });
    QList<SessionNotification> posted;
    store.setNotificationSink([&](const SessionNotification &n) { posted.append(n); }, [](const QString &) {});
    sessionterminals::install(store);
    store.addSession(session);
    writeFile(SessionStore::sessionFolder(session.id) + QStringLiteral("/brief.md"), "# Deploy\n");
    QWidget *container = sessionterminals::containerFor(store, session);
    ASSERT_TRUE(container);
    container->resize(800, 400);
    container->show();

    // The first prompt starts the turn; the stand-in then waits on its permission prompt.
    ASSERT_TRUE(turnUntil([&] { return store.state(session.id) == SessionState::needsYou; }));
    const auto permission = quickreplies::currentPermission(store, session.id);
    ASSERT_TRUE(permission);
    const auto asking = std::ranges::find(posted, QStringLiteral("Claude needs you"), &SessionNotification::title);
    ASSERT_NE(asking, posted.end());
    EXPECT_TRUE(asking->body.endsWith(QStringLiteral("Bash: make deploy"))) << asking->body.toStdString();
    const QList<QuickReply> actions = quickreplies::notificationActions(store, session.id);
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0].keys, QStringLiteral("allow:") + permission->id);

    EXPECT_EQ(quickreplies::sendQuickReply(store, actions[0].keys, session.id), quickreplies::ReplyOutcome::Sent);
    ASSERT_TRUE(turnUntil([&] { return store.transcripts().value(session.id).lastReply == QStringLiteral("Deployed."); }));
    const SessionTranscript transcript = store.transcripts().value(session.id);
    const auto call = std::ranges::find(transcript.events, permission->id, &SessionTranscript::Event::id);
    ASSERT_NE(call, transcript.events.end());
    EXPECT_EQ(call->failed, false) << "allowed";

    // The same notification's Allow, chosen late: the prompt it announced is gone.
    EXPECT_EQ(quickreplies::sendQuickReply(store, actions[0].keys, session.id), quickreplies::ReplyOutcome::OpenSession);
    // Other people's words (a check's name, a review) arrive as one bracketed paste: one prompt,
    // its lines as they were.
    const QString checks = QStringLiteral("CI is failing on acme/api#8:\n\n- lint: ok?\n- e2e");
    ASSERT_TRUE(store.sendPastedText(checks, session.id));
    ASSERT_TRUE(turnUntil([&] {
        const QList<SessionTranscript::Event> &events = store.transcripts().value(session.id).events;
        return std::ranges::any_of(events, [&](const SessionTranscript::Event &e) { return e.text == checks; });
    }));
    store.stopTerminal(session.id);
    ASSERT_TRUE(turnUntil([&] { return !store.isTerminalRunning(session.id); }));
}
