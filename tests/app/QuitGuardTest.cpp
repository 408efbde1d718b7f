/*
 * Checks the alert that asks before quitting ends sessions, and the table that turns a
 * notification's data and chosen action into a route. alertFor returns nothing for an empty list;
 * otherwise its informative text has two paragraphs, a bulleted list of sessions and then
 * sentences on what quitting does to them. The tests cut the text at the blank line between the
 * two to check each part alone.
 */
#include "sessions/QuitGuard.h"

#include <gtest/gtest.h>

namespace {

using State = RunningSession::State;

// The title follows from the number, so session(8, ...) is listed as "#8 Title 8".
RunningSession session(int number, State state, bool onServer = false)
{
    return RunningSession{number, QStringLiteral("Title %1").arg(number), state, onServer};
}

// Ends the second paragraph in each text compared in full below, whatever the states of the
// sessions.
const QString kept = QStringLiteral("Conversations are kept: opening a session again resumes it where it was.");

TEST(QuitGuard, NothingRunningQuitsWithoutAsking)
{
    EXPECT_EQ(quitguard::alertFor({}), std::nullopt);
}

TEST(QuitGuard, OneIdleSession)
{
    const auto alert = quitguard::alertFor({RunningSession{12, QStringLiteral("Fix the login"), State::Idle, false}});
    // Stops the test on nullopt, since reading through an empty optional below would be undefined
    // behaviour.
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message, QStringLiteral("Quit and end the Claude Code session?"));
    // An idle session reads "Your turn" in the list but adds no sentence about waiting; only the
    // closing one follows.
    EXPECT_EQ(alert->informativeText, QStringLiteral("• #12 Fix the login: Your turn\n\n") + kept);
    EXPECT_EQ(alert->cancelButton, QStringLiteral("Cancel"));
    EXPECT_EQ(alert->quitButton, QStringLiteral("Quit and End Session"));
}

TEST(QuitGuard, TenSessionsListEightAndCountTheRest)
{
    QList<RunningSession> sessions;
    // Ten sessions give nine lines: eight bullets and one that counts the other 10 - 8 = 2. The
    // message still counts all ten.
    for (int i = 1; i <= 10; ++i)
        sessions.append(session(i, State::Exited));
    const auto alert = quitguard::alertFor(sessions);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message, QStringLiteral("Quit and end 10 Claude Code sessions?"));
    EXPECT_EQ(alert->quitButton, QStringLiteral("Quit and End Sessions"));
    const QStringList parts = alert->informativeText.split(QStringLiteral("\n\n"));
    ASSERT_EQ(parts.size(), 2);
    const QStringList lines = parts[0].split(u'\n');
    // Has to be an ASSERT, as the lines are indexed up to 8 below.
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines[0], QStringLiteral("• #1 Title 1: Claude exited"));
    EXPECT_EQ(lines[7], QStringLiteral("• #8 Title 8: Claude exited"));
    EXPECT_EQ(lines[8], QStringLiteral("• and 2 more"));
    EXPECT_EQ(parts[1], kept);
}

TEST(QuitGuard, SentencesFollowTheGroups)
{
    const QString oneWorking = QStringLiteral("One is working now and stops mid-task: whatever it's in the middle of "
                                              "is lost, though finished edits stay in its worktree.");
    const QString twoWorking = QStringLiteral("2 are working now and stop mid-task: whatever they're in the middle "
                                              "of is lost, though finished edits stay in their worktrees.");
    const QString server = QStringLiteral("Sessions on a server end too, as their ssh connection closes.");
    // The sentences come in a fixed order: working, waiting, server, then the closing one, and a
    // group with no sessions is left out. In the first row Starting counts as working, which makes
    // two, and the third session counts both as waiting and as on a server.
    const struct
    {
        const char *name;
        QList<RunningSession> sessions;
        QString sentences;
    } cases[] = {
        {"two working, one waiting, one on a server",
         {session(1, State::Working), session(2, State::Starting), session(3, State::NeedsYou, true)},
         twoWorking + u' ' + QStringLiteral("One is waiting on you.") + u' ' + server + u' ' + kept},
        {"one working, two waiting",
         {session(1, State::Working), session(2, State::NeedsYou), session(3, State::NeedsYou)},
         oneWorking + u' ' + QStringLiteral("2 are waiting on you.") + u' ' + kept},
        {"a session without a state counts in neither group",
         {session(1, State::Unknown, true)}, server + u' ' + kept},
        {"a session whose start failed counts in neither group",
         {session(1, State::Failed), session(2, State::Working)}, oneWorking + u' ' + kept},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto alert = quitguard::alertFor(c.sessions);
        ASSERT_TRUE(alert);
        // section with a start of 1 and no end gives everything after the first blank line, so the
        // bullets aren't compared here.
        EXPECT_EQ(alert->informativeText.section(QStringLiteral("\n\n"), 1), c.sentences);
    }
    // Checked directly because the loop above skips the paragraph that shows the state labels.
    EXPECT_EQ(quitguard::stateLabel(State::Unknown), QStringLiteral("Stopped"));
    EXPECT_EQ(quitguard::stateLabel(State::NeedsYou), QStringLiteral("Needs you"));
    EXPECT_EQ(quitguard::stateLabel(State::Failed), QStringLiteral("Couldn't start"));
}

TEST(NotificationRoute, Table)
{
    // Has to be a well-formed UUID, because a session value such as "nope" gives no route.
    const QString id = QStringLiteral("1b4e28ba-2fa1-11d2-883f-0016d3cca427");
    using Route = NotificationRoute;
    const QVariantMap review{{QStringLiteral("review"), QStringLiteral("PR_1")}};
    // A plain click arrives as "default" and becomes "review:open" for a review. A reply loses its
    // "keys:" prefix, so "keys:answer:2" leaves "answer:2". When review and session keys come
    // together, the route carries only the review key. The number 7 gives no route, although a
    // QVariant would readily convert it to text. An empty Route means that nothing is done.
    const struct
    {
        const char *name;
        QVariantMap userInfo;
        QString action;
        bool haveSessions;
        Route expected;
    } cases[] = {
        {"a click on a review request opens its page", review, QStringLiteral("default"), true,
         Route{Route::Kind::Review, QStringLiteral("review:open"), review, {}, {}, false}},
        {"review with Claude comes to the front", review, QStringLiteral("review:claude"), true,
         Route{Route::Kind::Review, QStringLiteral("review:claude"), review, {}, {}, true}},
        {"review keys win over a session",
         {{QStringLiteral("mine"), QStringLiteral("PR_2")}, {QStringLiteral("session"), id}},
         QStringLiteral("review:open"), true,
         Route{Route::Kind::Review, QStringLiteral("review:open"), {{QStringLiteral("mine"), QStringLiteral("PR_2")}},
               {}, {}, false}},
        {"a quick reply stays in the background", {{QStringLiteral("session"), id}}, QStringLiteral("keys:answer:2"),
         true, Route{Route::Kind::SessionReply, {}, {}, id, QStringLiteral("answer:2"), false}},
        {"a click on a session opens it", {{QStringLiteral("session"), id}}, QStringLiteral("default"), true,
         Route{Route::Kind::SessionOpen, {}, {}, id, {}, true}},
        {"no session store: nothing", {{QStringLiteral("session"), id}}, QStringLiteral("default"), false, Route{}},
        {"not a UUID: nothing", {{QStringLiteral("session"), QStringLiteral("nope")}}, QStringLiteral("default"),
         true, Route{}},
        {"a review id that is not text: nothing", {{QStringLiteral("review"), 7}}, QStringLiteral("default"), true,
         Route{}},
        {"no keys: nothing", {}, QStringLiteral("default"), true, Route{}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(notificationroute::decide(c.userInfo, c.action, c.haveSessions), c.expected);
    }
}

} // namespace

TEST(QuitGuard, APlanningSessionIsListedWithoutANumber)
{
    // Planning sessions carry issue number 0, which names no issue.
    const auto alert = quitguard::alertFor({RunningSession{0, QStringLiteral("Plan: Q3 roadmap"), State::Working, false}});
    ASSERT_TRUE(alert);
    // The bullet leaves out "#0" entirely. Matching up to the blank line also shows that this is
    // the only bullet.
    EXPECT_TRUE(alert->informativeText.startsWith(QStringLiteral("• Plan: Q3 roadmap: Working\n\n")));
}
