/*
 * Runs AskConversations against a fake of the claude program and checks both what a run was given
 * and what the conversation holds afterwards. ask() only starts a run, so the tests turn the event
 * loop until working is false and then read the arguments, standard input and working folder the
 * fake recorded. A conversation's first question writes context files into a workspace folder and
 * opens a session under the conversation's id; a follow-up resumes that session in the same
 * folder. The other half of the tests is about how those folders go: after a failure, on starting
 * over, on quitting and at the next start.
 */
#include "claude/AskConversations.h"

#include "FakeClaude.h"
#include "support/QtPrinters.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

class AskConversationsTest : public ::testing::Test
{
protected:
    // A missing conversation counts as not answered, since conversation() is null until the first
    // question. The lookup is repeated on each turn of the loop, so no pointer is kept across a
    // change in the store.
    bool answered()
    {
        return turnUntil([this] {
            const auto *conversation = store->conversation(QStringLiteral("acme"));
            return conversation && !conversation->working;
        });
    }
    // Dereferences without a check, so call it only while the conversation exists; after
    // startOver() the lookup gives null until the next question.
    const AskConversations::Conversation &acme() { return *store->conversation(QStringLiteral("acme")); }
    // The path follows from the org and the id, so a test that expects the id to change has to
    // keep the old id or the old path first.
    QString workspaceOf(const QString &id)
    {
        return fake.workspaceRoot() + u'/' + AskConversations::workspaceName(QStringLiteral("acme"), id);
    }

    // Member order matters: the store is declared last and goes first, while the runner it uses
    // and the counters its callback writes to are still there.
    FakeClaude fake;
    claude::ClaudeRunner runner{{}};
    int contextCalls = 0;
    QList<qint64> contextWindows;
    // Held by pointer so that a test can destroy the store halfway, which plays the app quitting.
    std::unique_ptr<AskConversations> store = std::make_unique<AskConversations>(runner, [this](const QString &org, const AskConversations::Scope &scope) {
        ++contextCalls;
        contextWindows.append(scope.window.code);
        return QMap<QString, QByteArray>{{QStringLiteral("README.md"), "# " + org.toUtf8()}};
    });
};

} // namespace

TEST_F(AskConversationsTest, TheFirstQuestionWritesTheContextAndFollowUpsResumeTheSession)
{
    fake.setReply("Two epics wait on reviews.");
    EXPECT_TRUE(store->ask(QStringLiteral("acme"), QStringLiteral("  What's blocking our open epics?\n")));
    EXPECT_TRUE(acme().working);
    // A question during a run is refused, not queued: further down the conversation has two
    // messages, not three.
    EXPECT_FALSE(store->ask(QStringLiteral("acme"), QStringLiteral("again")));
    ASSERT_TRUE(answered());
    const QString id = acme().id;
    EXPECT_EQ(id, id.toLower());
    EXPECT_EQ(contextCalls, 1);
    // Without a window of its own, a question's delivery numbers cover the last 30 days.
    EXPECT_EQ(contextWindows, QList<qint64>{30});
    // The prompt has the instructions in its first line and the trimmed question in its last; what
    // lies between is left unchecked here.
    const QStringList prompt = fake.standardInput().split(u'\n');
    EXPECT_TRUE(prompt.first().startsWith(QStringLiteral("You're answering questions about the engineering org acme "
                                                         "from the files in this folder (start with README.md).")));
    EXPECT_TRUE(prompt.first().endsWith(QStringLiteral("Don't modify anything.")));
    EXPECT_EQ(prompt.last(), u"Question: What's blocking our open epics?");
    EXPECT_EQ(fake.arguments(), (QStringList{"-p", "--output-format", "text", "--allowedTools", "Read,Grep,Glob",
                                             "--session-id", id}));
    EXPECT_EQ(fake.workingFolder(), workspaceOf(id));
    EXPECT_TRUE(QFileInfo::exists(workspaceOf(id) + QStringLiteral("/README.md")));
    ASSERT_EQ(acme().messages.size(), 2);
    EXPECT_EQ(acme().messages[0].text, u"What's blocking our open epics?");
    EXPECT_FALSE(acme().messages[1].fromYou);
    EXPECT_EQ(acme().messages[1].text, u"Two epics wait on reviews.");

    // A blank reply still completes the run: it becomes a fourth message with empty text. A blank
    // question, by contrast, is refused before anything starts.
    fake.setReply("   ");
    EXPECT_FALSE(store->ask(QStringLiteral("acme"), QStringLiteral(" \n ")));
    EXPECT_TRUE(store->ask(QStringLiteral("acme"), QStringLiteral("And who reviews them?")));
    ASSERT_TRUE(answered());
    EXPECT_EQ(contextCalls, 1);
    EXPECT_EQ(fake.standardInput(), u"And who reviews them?");
    // mid(5) skips the five arguments before the session's: -p, --output-format, text,
    // --allowedTools and the tool list.
    EXPECT_EQ(fake.arguments().mid(5), (QStringList{"--resume", id}));
    EXPECT_EQ(fake.workingFolder(), workspaceOf(id));
    ASSERT_EQ(acme().messages.size(), 4);
    EXPECT_EQ(acme().messages[3].text, u"");
}

TEST_F(AskConversationsTest, AfterAFailedFirstQuestionTheNextStartsASessionOfItsOwn)
{
    fake.setMode("fail");
    fake.setReply("API Error: overloaded");
    store->ask(QStringLiteral("acme"), QStringLiteral("First?"));
    ASSERT_TRUE(answered());
    EXPECT_EQ(acme().error, QStringLiteral("API Error: overloaded"));
    // Copied now, because the next question replaces the conversation's id.
    const QString failedId = acme().id;

    fake.setMode("");
    fake.setReply("Now it works.");
    store->ask(QStringLiteral("acme"), QStringLiteral("Second?"));
    // Checked before waiting: asking clears the old error at once, not when the answer arrives.
    EXPECT_EQ(acme().error, std::nullopt);
    ASSERT_TRUE(answered());
    // A session whose first question failed is not resumed. The second question gets a new id, has
    // its context built again (two calls in all) and carries the full prompt, as a first question
    // does.
    EXPECT_NE(acme().id, failedId);
    EXPECT_EQ(contextCalls, 2);
    EXPECT_EQ(fake.arguments().mid(5), (QStringList{"--session-id", acme().id}));
    EXPECT_TRUE(fake.standardInput().endsWith(QStringLiteral("Question: Second?")));
    // First?, Second? and the one reply; the failed run added an error but no message.
    EXPECT_EQ(acme().messages.size(), 3);
    EXPECT_TRUE(turnUntil([&] { return !QFileInfo::exists(workspaceOf(failedId)); }));
    EXPECT_EQ(store->workspaces(), QStringList{AskConversations::workspaceName(QStringLiteral("acme"), acme().id)});
}

TEST_F(AskConversationsTest, StartingOverAndQuittingRemoveTheWorkspaces)
{
    store->ask(QStringLiteral("acme"), QStringLiteral("One?"));
    ASSERT_TRUE(answered());
    const QString first = workspaceOf(acme().id);
    ASSERT_TRUE(QFileInfo::exists(first));
    store->startOver(QStringLiteral("acme"));
    // The conversation is gone as soon as startOver() returns, while the folder's removal is
    // waited for on the next line.
    EXPECT_EQ(store->conversation(QStringLiteral("acme")), nullptr);
    EXPECT_TRUE(turnUntil([&] { return !QFileInfo::exists(first); }));

    store->ask(QStringLiteral("acme"), QStringLiteral("Two?"));
    ASSERT_TRUE(answered());
    EXPECT_EQ(contextCalls, 2);
    const QString second = workspaceOf(acme().id);
    EXPECT_NE(second, first);
    ASSERT_TRUE(QFileInfo::exists(second));
    // Destroying the store has to remove the folder before it returns: the check that follows
    // gives the event loop no turn, as there would be none after quitting.
    store.reset();
    EXPECT_FALSE(QFileInfo::exists(second));
}

// A run killed while a conversation's workspace exists leaves its name in the record; the next
// start removes that workspace (and only names of the page's own form), then forgets the record.
TEST_F(AskConversationsTest, AKilledRunsWorkspacesGoAtTheNextStart)
{
    store->ask(QStringLiteral("acme"), QStringLiteral("One?"));
    EXPECT_FALSE(QFileInfo::exists(AskConversations::recordPath())) << "written after the question's own turn";
    ASSERT_TRUE(answered());
    const QString left = workspaceOf(acme().id);
    ASSERT_TRUE(QFileInfo::exists(left));
    QFile record(AskConversations::recordPath());
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    // Read while the store is alive, because the store is destroyed below and these bytes are then
    // written back as the killed run's record.
    const QByteArray recorded = record.readAll();
    record.close();
    EXPECT_TRUE(recorded.contains(AskConversations::workspaceName(QStringLiteral("acme"), acme().id).toUtf8()));

    // The kill, played afterwards: the workspace and its record are as the store left them while
    // running. An outside folder named in the record is no workspace of Dovrin's and stays.
    store.reset();
    ASSERT_FALSE(QFileInfo::exists(left));
    ASSERT_TRUE(QDir().mkpath(left));
    const QString outside = fake.runtimeFolder() + QStringLiteral("/keep");
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(record.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Reopens the JSON list at its last bracket and adds two names: a list ending in "a"] now ends
    // in "a","../keep","dovrin-ask-x/../../keep"]}. The second added name resolves to ../keep as
    // well, so a look at how a name starts would not be enough to spare the folder.
    record.write(recorded.left(recorded.lastIndexOf(']')) + ",\"../keep\",\"dovrin-ask-x/../../keep\"]}");
    record.close();

    // Constructing the store is all it takes to begin the clean-up. No question is asked here, so
    // the context callback can stay empty.
    AskConversations next(runner, {});
    EXPECT_TRUE(turnUntil([&] { return !QFileInfo::exists(left); }));
    EXPECT_TRUE(turnUntil([&] { return !QFileInfo::exists(AskConversations::recordPath()); }));
    // Looked at only once the record is gone, which is the clean-up's last step; earlier, the
    // folder might merely not have been reached yet.
    EXPECT_TRUE(QFileInfo::exists(outside));
}

TEST_F(AskConversationsTest, StopEndsTheRunAndSaysSo)
{
    fake.setMode("hang");
    store->ask(QStringLiteral("acme"), QStringLiteral("Slow?"));
    // Waits for the fake's process to exist, so that stop() ends a live run and not one still
    // being started.
    ASSERT_TRUE(turnUntil([&] { return !fake.pids().isEmpty(); }));
    store->stop(QStringLiteral("acme"));
    ASSERT_TRUE(answered());
    EXPECT_EQ(acme().error, AskConversations::stoppedSentence());
    // The question stays and no reply is added.
    EXPECT_EQ(acme().messages.size(), 1);
    EXPECT_FALSE(acme().answered);
}

TEST_F(AskConversationsTest, TheFirstQuestionGathersItsContextBeforeReadingIt)
{
    // What the gathering brings (the issue history, as the app's does) is in the files written.
    QStringList order;
    // Empty until the gathering fills it, so issues.json would be written without its row if the
    // files were read first.
    QByteArray gathered;
    AskConversations gathering(
        runner,
        [&](const QString &org, const AskConversations::Scope &) {
            order.append(QStringLiteral("files"));
            return QMap<QString, QByteArray>{{QStringLiteral("README.md"), "# " + org.toUtf8()},
                                             {QStringLiteral("issues.json"), gathered}};
        },
        [&](const QString &org, const AskConversations::Scope &scope, CancellationToken) -> QCoro::Task<> {
            order.append(QStringLiteral("gather ") + org + u' ' + QString::number(scope.window.code));
            gathered = "[{\"number\":1}]";
            co_return;
        });
    fake.setReply("One issue.");
    // The scope passed here, 90 with no team, takes the place of the default of 30 and reaches the
    // gathering as "gather acme 90".
    ASSERT_TRUE(gathering.ask(QStringLiteral("acme"), QStringLiteral("What is open?"), {MetricsWindow{90}, std::nullopt}));
    // answered() watches the fixture's store, so this test waits on its own.
    ASSERT_TRUE(turnUntil([&] { return !gathering.conversation(QStringLiteral("acme"))->working; }));
    EXPECT_EQ(order, (QStringList{u"gather acme 90"_qs, u"files"_qs}));
    QFile issues(fake.workingFolder() + QStringLiteral("/issues.json"));
    ASSERT_TRUE(issues.open(QIODevice::ReadOnly));
    EXPECT_EQ(issues.readAll(), QByteArray("[{\"number\":1}]"));

    // A follow-up resumes the session: nothing is gathered or written again.
    ASSERT_TRUE(gathering.ask(QStringLiteral("acme"), QStringLiteral("And closed?")));
    ASSERT_TRUE(turnUntil([&] { return !gathering.conversation(QStringLiteral("acme"))->working; }));
    EXPECT_EQ(order.size(), 2);
}
