// The keys and prompts typed into a waiting session: answers to Claude's questions, the quick
// replies of its notification, and "Allow" only on the permission prompt it was offered for.
#include "sessions/SessionQuickReplies.h"

#include "foundation/Files.h"
#include "platform/Preferences.h"
#include "sessions/SessionStore.h"
#include "sessions/TranscriptLines.h"
#include "sessions/WaitUntil.h"
#include "support/QtPrinters.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// Records what the store would type into a session's terminal, so the tests can check keys and
// prompts without a real process. A test writes a transcript file, lets the store poll it, moves
// the session's state, calls quickreplies, and then compares the recorded list. Text and keys
// share that one list, which keeps their order visible.
class KeyTerminal final : public sessions::SessionTerminalHandle
{
public:
    explicit KeyTerminal(QStringList &typed) : m_typed(typed) {}
    void start(const QString &, const QStringList &, const QStringList &, const QString &, const QString &) override
    {
        // The arguments are dropped; starting just flips the flag that isRunning() reports.
        running = true;
    }
    bool isRunning() const override { return running; }
    // Claude is what runs in it, unless a test says otherwise.
    std::optional<bool> runsClaude() const override { return claude; }
    std::optional<bool> claude = true;
    // The prefix keeps typed text apart from key presses in the shared list: Esc followed by a
    // prompt reads as "keys:\x1b", "text:...".
    void sendText(const QString &text) override { m_typed.append(QStringLiteral("text:") + text); }
    void sendKeys(const QString &keys) override { m_typed.append(QStringLiteral("keys:") + keys); }
    void terminate() override { running = false; }
    bool running = false;

private:
    // Refers to the fixture's `typed`, which is declared after `store` and so is destroyed before
    // it. Whatever runs while the store is torn down, terminate() included, must leave this list
    // alone.
    QStringList &m_typed;
};

// One label carries the "(Recommended)" mark, so a test can tell the label shown on the button
// from the answer that is typed.
const QByteArray oneQuestion
    = R"json({"questions":[{"question":"Which database?","header":"DB","multiSelect":false,"options":[{"label":"Postgres (Recommended)","description":"d"},{"label":"SQLite","description":"e"}]}]})json";
// Neither question sets multiSelect, so the number of questions is what rules out replies here.
const QByteArray twoQuestions
    = R"json({"questions":[{"question":"A?","options":[{"label":"x"}]},{"question":"B?","options":[{"label":"y"}]}]})json";
// A single question, so multiSelect alone is what rules out replies here.
const QByteArray multiSelect = R"json({"questions":[{"question":"Which?","multiSelect":true,"options":[{"label":"x"},{"label":"y"}]}]})json";

// Runs a real SessionStore against a temporary HOME, with one session whose terminal is a
// KeyTerminal. Notifications land in `posted` and keystrokes in `typed`.
class QuickRepliesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store = std::make_unique<SessionStore>(preferences, nullptr);
        store->setNotificationSink([this](const SessionNotification &n) { posted.append(n); }, [](const QString &) {});
        // Reports the application as inactive; the tests that count posted notifications run under
        // this condition.
        store->setApplicationActiveProbe([] { return false; });
        // Has to be set before ensureTerminal() below, which is what needs a terminal for the
        // session.
        store->setTerminalFactory([this] {
            auto terminal = std::make_unique<KeyTerminal>(typed);
            // Keeps a plain pointer before ownership leaves with the return value, so a test can
            // change the terminal's flags later. It must not be used once the terminal is
            // destroyed.
            made = terminal.get();
            return terminal;
        });
        CodeSession session;
        session.id = id;
        session.issue = IssueReference{QStringLiteral("acme"), QStringLiteral("I_7"), 7, QStringLiteral("Fix login"),
                                       QStringLiteral("acme/api"), QUrl(QStringLiteral("https://github.com/acme/api/issues/7"))};
        session.repo = QStringLiteral("acme/api");
        session.branch = QStringLiteral("7-fix-login");
        session.createdAt = QDateTime::currentDateTimeUtc();
        store->addSession(session);
        store->ensureTerminal(session);
        // Drops whatever the setup itself typed or posted, so tests can compare whole lists and
        // exact counts.
        typed.clear();
        posted.clear();
    }

    // Writes the session's transcript and waits until the store has read `lines` of it.
    void transcript(const QByteArray &content, std::function<bool(const SessionTranscript &)> read)
    {
        // Replaces the whole file, so a later call in the same test has to repeat the earlier
        // lines, as the tests with a tool result do.
        files::writeAtomically(home.path() + QStringLiteral("/.claude/projects/-work/") + id.toString(QUuid::WithoutBraces)
                                   + QStringLiteral(".jsonl"),
                               content);
        // The contains() check matters because value() gives a default transcript for an unknown
        // id, and a condition such as "no question" could pass on that. A failed ASSERT here
        // leaves this helper but not the calling test.
        ASSERT_TRUE(waitUntil([&] {
            store->poll();
            return store->transcripts().contains(id) && read(store->transcripts().value(id));
        }));
    }

    // The tool use "q1" gets no result line, so the question is still open when this returns.
    void question(const QByteArray &input)
    {
        transcript(lines::prompt("10:00:00", QStringLiteral("Fix it")) + lines::toolUse("10:00:05", "q1", "AskUserQuestion", input),
                   [](const SessionTranscript &t) { return t.question.has_value(); });
    }

    QTemporaryDir home;
    // Members are built in declaration order: the folder exists first, then HOME points at it, and
    // then Preferences and the store are created. Moving this below them would let them start with
    // the real HOME.
    ScopedEnvironment homeVariable{"HOME", home.path().toUtf8()};
    Preferences preferences;
    std::unique_ptr<SessionStore> store;
    QStringList typed;
    QList<SessionNotification> posted;
    KeyTerminal *made = nullptr;
    const QUuid id = QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-000000000007"));
};

} // namespace

TEST(QuickReplyAnswerText, OneAnswerIsOneLineAndSeveralAreNumbered)
{
    struct Case
    {
        quickreplies::Answers answers;
        QString text;
    };
    // The edge cases sit in the last two rows: a line break inside an answer is kept without
    // indenting the line after it, and an empty list gets the plural heading with a single line
    // break.
    const Case cases[] = {
        {{{QStringLiteral("Q"), QStringLiteral("A")}}, QStringLiteral("My answer to \"Q\": A")},
        {{{QStringLiteral("First?"), QStringLiteral("one")}, {QStringLiteral("Second?"), QStringLiteral("two\nlines")}},
         QStringLiteral("My answers to your questions:\n\n1. First?\n   one\n2. Second?\n   two\nlines")},
        {{}, QStringLiteral("My answers to your questions:\n")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(quickreplies::answerText(c.answers), c.text);
}

TEST_F(QuickRepliesTest, AnswersCloseTheQuestionWithEscThenTypeThePromptAMomentLater)
{
    quickreplies::sendAnswers(*store, {{QStringLiteral("Q"), QStringLiteral("A")}}, id);
    // Looking straight after the call shows that Esc is sent before sendAnswers() returns.
    EXPECT_EQ(typed, QStringList{QStringLiteral("keys:\x1b")}) << "the text waits 0.4 s";
    ASSERT_TRUE(waitUntil([&] { return typed.size() == 2; }));
    EXPECT_EQ(typed[1], QStringLiteral("text:My answer to \"Q\": A"));
}

TEST_F(QuickRepliesTest, ReturnAfterAPause)
{
    // The task is kept so the test can wait for the coroutine itself to finish, not just for a key
    // to appear.
    QCoro::Task<> pressing = quickreplies::pressReturnAfterPause(*store, id);
    EXPECT_TRUE(typed.isEmpty()) << "Return waits 0.12 s";
    ASSERT_TRUE(waitUntil([&] { return pressing.isReady(); }));
    EXPECT_EQ(typed, QStringList{QStringLiteral("keys:\r")});
}

TEST_F(QuickRepliesTest, AStoppedTerminalTakesNothing)
{
    // Set directly instead of through the store, which still holds the terminal and learns of the
    // stop through isRunning().
    made->running = false;
    quickreplies::sendAnswers(*store, {{QStringLiteral("Q"), QStringLiteral("A")}}, id);
    // Sent is returned although no key reaches the list, so this outcome doesn't prove delivery.
    EXPECT_EQ(quickreplies::sendQuickReply(*store, QStringLiteral("\x1b"), id), quickreplies::ReplyOutcome::Sent);
    QCoreApplication::processEvents();
    EXPECT_TRUE(typed.isEmpty());
}

TEST_F(QuickRepliesTest, OneSingleChoiceQuestionOffersItsOptionsAndAnswersWithoutTheRecommendedMark)
{
    question(oneQuestion);
    const QList<QuickReply> replies = quickreplies::notificationActions(*store, id);
    // The keys hold the option's index, not its label, so the button can show the full label.
    const QList<QuickReply> expected{{QStringLiteral("Postgres (Recommended)"), QStringLiteral("answer:0"), false},
                                     {QStringLiteral("SQLite"), QStringLiteral("answer:1"), false}};
    EXPECT_EQ(replies, expected);

    // Index 0 leads back to "Postgres (Recommended)" in the open question; the mark is cut off and
    // "Postgres" goes into the prompt after Esc.
    EXPECT_EQ(quickreplies::sendQuickReply(*store, QStringLiteral("answer:0"), id), quickreplies::ReplyOutcome::Sent);
    ASSERT_TRUE(waitUntil([&] { return typed.size() == 2; }));
    EXPECT_EQ(typed, (QStringList{QStringLiteral("keys:\x1b"), QStringLiteral("text:My answer to \"Which database?\": Postgres")}));
}

TEST_F(QuickRepliesTest, QuestionsOfSeveralItemsOrManyChoicesOfferNoReplies)
{
    for (const QByteArray &input : {twoQuestions, multiSelect}) {
        question(input);
        // In this state a pending Bash call gets Allow and Deny, so the empty list also shows that
        // an open question isn't offered as a permission prompt.
        store->applyState(SessionState::needsYou, id);
        EXPECT_TRUE(quickreplies::notificationActions(*store, id).isEmpty()) << input.toStdString();
    }
}

TEST_F(QuickRepliesTest, AnAnswerReferenceThatNoLongerFitsTypesNothing)
{
    question(oneQuestion);
    // The question has options 0 and 1: 2 is just past the end, -1 is below the start, and the
    // last two aren't numbers.
    for (const QString &keys : {QStringLiteral("answer:2"), QStringLiteral("answer:-1"), QStringLiteral("answer:x"),
                               QStringLiteral("answer:")})
        EXPECT_EQ(quickreplies::sendQuickReply(*store, keys, id), quickreplies::ReplyOutcome::Ignored) << keys.toStdString();
    // The question is answered in the terminal meanwhile: the notification's reply is stale.
    transcript(lines::prompt("10:00:00", QStringLiteral("Fix it")) + lines::toolUse("10:00:05", "q1", "AskUserQuestion", oneQuestion)
                   + lines::toolResult("10:00:09", "q1"),
               [](const SessionTranscript &t) { return !t.question.has_value(); });
    // The same keys are accepted while "q1" is open; the result line for it is what makes them
    // stale.
    EXPECT_EQ(quickreplies::sendQuickReply(*store, QStringLiteral("answer:0"), id), quickreplies::ReplyOutcome::Ignored);
    QCoreApplication::processEvents();
    EXPECT_TRUE(typed.isEmpty());
}

TEST_F(QuickRepliesTest, APermissionPromptOffersAllowAndDenyAndNamesTheCommand)
{
    transcript(lines::prompt("10:00:00", QStringLiteral("Fix it")) + lines::toolUse("10:00:05", "t1", "Bash", R"({"command":"rm -rf build"})"),
               [](const SessionTranscript &t) { return t.pendingToolEvent().has_value(); });
    // The pending tool call alone isn't enough: the same transcript yields replies once the state
    // is needsYou.
    EXPECT_TRUE(quickreplies::notificationActions(*store, id).isEmpty()) << "not while it works";
    store->applyState(SessionState::needsYou, id);
    // Allow carries the id of the tool call it was offered for, so it can be checked when chosen.
    // Deny is the Esc key itself and carries no id.
    const QList<QuickReply> expected{{QStringLiteral("Allow"), QStringLiteral("allow:t1"), false},
                                     {QStringLiteral("Deny"), QStringLiteral("\x1b"), true}};
    EXPECT_EQ(quickreplies::notificationActions(*store, id), expected);
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].body, QStringLiteral("It's asking for permission to go on.\nBash: rm -rf build"));
    EXPECT_EQ(posted[0].category, QStringLiteral("session.") + id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(posted[0].actions, expected);

    // "allow:t1" is never typed as it stands: its id is compared with the pending call, and Return
    // is pressed on a match.
    EXPECT_EQ(quickreplies::sendQuickReply(*store, QStringLiteral("allow:t1"), id), quickreplies::ReplyOutcome::Sent);
    EXPECT_EQ(typed, QStringList{QStringLiteral("keys:\r")});
    typed.clear();
    EXPECT_EQ(quickreplies::sendQuickReply(*store, QStringLiteral("\x1b"), id), quickreplies::ReplyOutcome::Sent);
    EXPECT_EQ(typed, QStringList{QStringLiteral("keys:\x1b")});
}

TEST_F(QuickRepliesTest, AllowForAPromptThatWasReplacedOpensTheSessionInstead)
{
    transcript(lines::prompt("10:00:00", QStringLiteral("Fix it")) + lines::toolUse("10:00:05", "t1", "Bash", R"({"command":"ls"})"),
               [](const SessionTranscript &t) { return t.pendingToolEvent().has_value(); });
    store->applyState(SessionState::needsYou, id);
    // The user allowed `ls` in the terminal; Claude now asks to run something else.
    transcript(lines::prompt("10:00:00", QStringLiteral("Fix it")) + lines::toolUse("10:00:05", "t1", "Bash", R"({"command":"ls"})")
                   + lines::toolResult("10:00:06", "t1") + lines::toolUse("10:00:07", "t2", "Bash", R"({"command":"git push --force"})"),
               [](const SessionTranscript &t) { return t.pendingToolEvent() && t.pendingToolEvent()->id == u"t2"; });
    struct Case
    {
        QString keys;
        quickreplies::ReplyOutcome outcome;
    };
    // The session still needs the user, but "t2" is pending now. "t1" names the earlier call and
    // the empty id names none, so neither may press Return.
    for (const Case &c : {Case{QStringLiteral("allow:t1"), quickreplies::ReplyOutcome::OpenSession},
                          Case{QStringLiteral("allow:"), quickreplies::ReplyOutcome::OpenSession}})
        EXPECT_EQ(quickreplies::sendQuickReply(*store, c.keys, id), c.outcome) << c.keys.toStdString();
    EXPECT_TRUE(typed.isEmpty()) << "Return would have allowed the force push";
    store->applyState(SessionState::working, id);
    // The id matches the pending call this time, so the state alone turns the reply away.
    EXPECT_EQ(quickreplies::sendQuickReply(*store, QStringLiteral("allow:t2"), id), quickreplies::ReplyOutcome::OpenSession)
        << "the prompt is gone once Claude works again";
    EXPECT_TRUE(typed.isEmpty());
}

TEST_F(QuickRepliesTest, ANotificationCarriesAtMostFourReplies)
{
    question(R"json({"questions":[{"question":"Which?","options":[{"label":"a"},{"label":"b"},{"label":"c"},{"label":"d"},{"label":"e"}]}]})json");
    // The full list isn't capped; the limit of four applies to the posted notification below. The
    // replies are there before needsYou, unlike those of a permission prompt.
    EXPECT_EQ(quickreplies::notificationActions(*store, id).size(), 5);
    store->applyState(SessionState::needsYou, id);
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].body, QStringLiteral("Which?"));
    ASSERT_EQ(posted[0].actions.size(), 4) << "the fifth is chosen in the question card";
    // The first four are kept in order, indexes 0 to 3, so the last button still points at option
    // "d".
    EXPECT_EQ(posted[0].actions[3].keys, QStringLiteral("answer:3"));
}
