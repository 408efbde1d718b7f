/*
 * Checks when a session's finish section shows, what its confirmation says and what happens once
 * finishing is confirmed. The rule test calls the functions in finishsection directly, with no
 * widget; the fixture tests build the section inside a shown panel, over the store and preferences
 * that WaitingSessionFixture brings. The finishing itself is replaced by a coroutine lambda in the
 * environment, which counts its calls and can be made to fail. The section waits for that
 * coroutine, so the test waits for isWorking() to turn false before it looks at the outcome.
 */
#include "sessions/views/SessionFinishSection.h"

#include "WaitingSession.h"
#include "sessions/SessionPullRequest.h"
#include "support/QtPrinters.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

SessionPullRequest inState(const char *state)
{
    SessionPullRequest made;
    made.state = QString::fromUtf8(state);
    return made;
}

TEST(FinishSectionRules, WhenItShowsAndWhatItSays)
{
    using List = std::optional<QList<SessionPullRequest>>;
    // Unknown pull requests and an empty list both count as not merged, though a plain "all of"
    // over an empty list would be true.
    EXPECT_FALSE(finishsection::allMerged(std::nullopt));
    EXPECT_FALSE(finishsection::allMerged(List(QList<SessionPullRequest>{})));
    EXPECT_FALSE(finishsection::allMerged(List({inState("MERGED"), inState("OPEN")})));
    EXPECT_TRUE(finishsection::allMerged(List({inState("MERGED"), inState("MERGED")})));

    CodeSession session = WaitingSessionFixture::made(1);
    // Either flag is enough to show the section; with both false it stays hidden.
    EXPECT_TRUE(finishsection::isShown(session, true, false));
    EXPECT_TRUE(finishsection::isShown(session, false, true));
    EXPECT_FALSE(finishsection::isShown(session, false, false));
    // A parent makes the session a helper, which outweighs both flags.
    session.parentID = QUuid::createUuid();
    EXPECT_FALSE(finishsection::isShown(session, true, true)) << "never for a helper";

    CodeSession remote = WaitingSessionFixture::made(2);
    remote.connect = QStringLiteral("ssh box");
    remote.harnessFolder = QStringLiteral("sessions/acme-api-2");
    EXPECT_EQ(finishsection::confirmationMessage(remote, QStringLiteral("~/w/2")),
              QStringLiteral("Claude and any helpers are ended, the worktrees in ~/w/2 on the server are removed with anything "
                             "not pushed in them, its session.json in the harness is marked finished, and Dovrin forgets the "
                             "session."));
    EXPECT_EQ(finishsection::confirmationMessage(WaitingSessionFixture::made(3), QStringLiteral("/w/3")),
              QStringLiteral("Claude and any helpers are ended, the worktrees in /w/3 are removed with anything not pushed in "
                             "them, and Dovrin forgets the session."));
}

class SessionFinishSectionTest : public ::testing::Test, public WaitingSessionFixture
{
};

} // namespace

TEST_F(SessionFinishSectionTest, AStaleSessionIsFinishedAfterConfirmingAndAFailureShows)
{
    // Five days without activity lies past the three days that the section's text speaks of.
    const CodeSession stale = made(1, QDateTime::currentDateTimeUtc().addDays(-5));
    store.addSession(stale);
    int finishes = 0;
    bool fail = true;
    SessionsEnvironment environment{store, preferences};
    environment.finishAndRemove = [&](const CodeSession &) -> QCoro::Task<> {
        // The count goes up before the throw, so a failed finish counts as well. Both variables
        // are captured by reference, so changing fail later changes the next attempt of the same
        // section.
        ++finishes;
        if (fail)
            throw std::runtime_error("The worktree couldn't be removed.");
        co_return;
    };
    QWidget panel;
    auto &section = *new SessionFinishSection(environment, stale, &panel);
    // isVisible() is true only when the parents are shown too, so the panel must be shown before
    // the section is asked.
    panel.show();
    ASSERT_TRUE(section.isVisible());
    EXPECT_EQ(section.header()->text(), QStringLiteral("Stale"));
    EXPECT_EQ(section.text()->text(), QStringLiteral("Nothing's happened in this session for over three days."));

    section.finishButton()->click();
    ASSERT_NE(section.confirmation(), nullptr);
    EXPECT_EQ(section.confirmation()->text().left(40), QStringLiteral("Claude and any helpers are ended, the wo"));
    section.confirmation()->button(QMessageBox::Cancel)->click();
    EXPECT_EQ(finishes, 0) << "cancelling changes nothing";

    // Calling confirm() directly goes on without the message box that the button opens.
    section.confirm();
    ASSERT_TRUE(waitUntil([&] { return !section.isWorking(); }));
    EXPECT_EQ(finishes, 1);
    EXPECT_TRUE(section.error()->isVisible());
    EXPECT_EQ(section.error()->text(), QStringLiteral("The worktree couldn't be removed."));
    EXPECT_TRUE(section.finishButton()->isEnabled());

    fail = false;
    section.confirm();
    ASSERT_TRUE(waitUntil([&] { return !section.isWorking(); }));
    EXPECT_EQ(finishes, 2);
    EXPECT_EQ(section.error()->text(), QStringLiteral("The worktree couldn't be removed.")) << "kept until a later failure";
}

TEST_F(SessionFinishSectionTest, ARecentSessionWithoutMergedPullRequestsShowsNothing)
{
    const CodeSession recent = made(1, QDateTime::currentDateTimeUtc());
    store.addSession(recent);
    QWidget panel;
    auto &section = *new SessionFinishSection(SessionsEnvironment{store, preferences}, recent, &panel);
    panel.show();
    // The panel is shown, so the section itself must be what hides.
    EXPECT_FALSE(section.isVisible());
}
