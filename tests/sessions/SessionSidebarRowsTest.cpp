/*
 * Fills a SessionStore with made sessions and checks the sidebar rows worked out from it and from
 * Preferences: groups, order, badges, symbols, help text and which groups are open. The fixture's
 * rows() builds the rows anew on each call, so a test changes the store by session id and then
 * asks again. Sessions are dated in minutes after one fixed start, which makes the expected orders
 * exact. The last tests go through SessionSidebarSource, which hands out the same rows and adds
 * the change signal, activation and menus.
 */
#include "sessions/views/SessionSidebarRows.h"

#include "foundation/Files.h"
#include "foundation/Json.h"
#include "platform/Preferences.h"
#include "platform/Theme.h"
#include "sessions/SessionStore.h"
#include "sessions/views/SessionViewRules.h"
#include "support/QtPrinters.h"
#include "MadeSession.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Takes the titles of the given level only, so groups and their children are compared separately.
QStringList titles(const QList<SidebarRow> &rows)
{
    QStringList out;
    for (const SidebarRow &row : rows)
        out.append(row.title);
    return out;
}

QStringList menuTexts(const QMenu &menu)
{
    QStringList texts;
    for (const QAction *action : menu.actions())
        texts.append(action->text());
    return texts;
}

// Matches the whole text and gives nullptr when no entry has it.
QAction *menuAction(const QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

class SessionSidebarRowsTest : public ::testing::Test
{
protected:
    //! A session of `org` made `minutes` after the start, working on issue `number` (0: none).
    CodeSession add(const QString &title, int minutes, qint64 number = 12, const QString &org = QStringLiteral("acme"))
    {
        CodeSession session = makeSession(number, title, start.addSecs(60 * minutes));
        session.issue.org = org;
        return session;
    }

    // A review on issue 40. Its pull request starts as a copy of the issue, so it keeps the
    // organisation, and takes its id and URL from `minutes`, so reviews made at different minutes
    // have different ones. `archivedMinutes` also counts from the start; without it the review is
    // active.
    CodeSession review(const QString &title, int minutes, std::optional<int> archivedMinutes = {})
    {
        CodeSession session = add(title, minutes, 40);
        IssueReference pull = session.issue;
        pull.id = QStringLiteral("PR_%1").arg(minutes);
        pull.url = QUrl(QStringLiteral("https://github.com/acme/api/pull/%1").arg(minutes));
        session.reviewOf = pull;
        if (archivedMinutes)
            session.archivedAt = start.addSecs(60 * *archivedMinutes);
        return session;
    }

    // The URL in `posted` is what sets this apart from a default ReviewDraft. The event only picks
    // the wording, and may be empty.
    static ReviewDraft posted(const QString &event)
    {
        ReviewDraft draft;
        draft.posted = QUrl(QStringLiteral("https://github.com/acme/api/pull/40#pullrequestreview-1"));
        draft.postedEvent = event;
        return draft;
    }

    // Lists the rows of acme, the default organisation of add(), from the store as it is at the
    // time of the call.
    QList<SidebarRow> rows() const { return sessionsidebar::rows(store, preferences, QStringLiteral("acme")); }

    // Must stay above the store: members are initialised in the order of declaration, and the
    // store's initialiser uses it.
    Preferences preferences;
    SessionStore store{preferences, nullptr};
    // A fixed UTC time, so no expected order depends on the clock or time zone.
    QDateTime start = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
};

} // namespace

TEST_F(SessionSidebarRowsTest, AnOrganisationWithoutSessionsShowsNoGroup)
{
    EXPECT_TRUE(rows().isEmpty());
    store.addSession(add(QStringLiteral("Elsewhere"), 1, 12, QStringLiteral("other")));
    EXPECT_TRUE(rows().isEmpty()) << "a session of another organisation is never listed";
}

// A session list that could not be read whole leaves sessions out of the sidebar: a row says so
// there, its help the sentence that says what was kept and where the list as it was is.
TEST_F(SessionSidebarRowsTest, AListThatCouldNotBeReadWholeIsSaidUnderTheSessionsItKept)
{
    // A JSON array that breaks off inside its second object: the first session is whole, the
    // second is cut after 40 bytes, and the closing bracket is missing.
    const QByteArray cut = "[" + json::encode(add(QStringLiteral("Kept issue"), 1)) + ","
                           + json::encode(add(QStringLiteral("Lost issue"), 2)).left(40);
    files::writeAtomically(SessionStore::sessionsFile(), cut);
    // The list is read when a store is constructed, so the damaged file has to be written first
    // and needs a store of its own. The fixture's store was made before the file.
    const SessionStore damaged(preferences, nullptr);
    const QList<SidebarRow> shown = sessionsidebar::rows(damaged, preferences, QStringLiteral("acme"));
    EXPECT_EQ(titles(shown), (QStringList{"Working on issues", "Couldn't read the session list"}));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(titles(shown[0].children), QStringList{"Kept issue"});
    EXPECT_EQ(shown[1].kind, SidebarRow::Kind::Error);
    EXPECT_TRUE(shown[1].action.isEmpty()) << "nothing to open";
    ASSERT_TRUE(damaged.loadProblem());
    EXPECT_EQ(shown[1].help, *damaged.loadProblem());
    EXPECT_TRUE(shown[1].help.contains(SessionStore::sessionsDirectory() + u"/Sessions.unreadable.json"_qs))
        << shown[1].help.toStdString();
    // Said in every organisation: the sessions lost may have been any one's.
    EXPECT_EQ(titles(sessionsidebar::rows(damaged, preferences, QStringLiteral("other"))),
              QStringList{"Couldn't read the session list"});
}

TEST_F(SessionSidebarRowsTest, GroupsInOrderWithTheirMembersAndEmptyGroupsLeftOut)
{
    // Sessions are added out of creation order, so the order of insertion can't pass for the
    // expected one. The issues, made at 1, 5 and 3 minutes, must come out as 5, 3, 1.
    store.addSession(add(QStringLiteral("Older issue"), 1));
    store.addSession(add(QStringLiteral("Newer issue"), 5));
    CodeSession archivedIssue = add(QStringLiteral("Archived issue"), 3);
    archivedIssue.archivedAt = start.addSecs(3600);
    store.addSession(archivedIssue);
    store.addSession(review(QStringLiteral("Active old"), 2));
    store.addSession(review(QStringLiteral("Active new"), 6));
    // Of the two archived reviews, the one made later (7 against 4 minutes) was archived earlier
    // (20 against 30). Sorting them by creation would therefore turn the expected order round.
    store.addSession(review(QStringLiteral("Archived first"), 7, 20));
    store.addSession(review(QStringLiteral("Archived last"), 4, 30));

    QList<SidebarRow> groups = rows();
    EXPECT_EQ(titles(groups), (QStringList{"Working on issues", "Reviews"})) << "no planning session, no planning group";
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(titles(groups[0].children), (QStringList{"Newer issue", "Archived issue", "Older issue"}))
        << "newest created first, archived or not";
    EXPECT_EQ(titles(groups[1].children),
              (QStringList{"Active new", "Active old", "Archived last", "Archived first"}))
        << "active reviews newest first, then the archived ones, the one archived last first";
    EXPECT_EQ(groups[0].symbol, u"terminal");
    EXPECT_EQ(groups[1].symbol, u"eye");

    CodeSession planning = add(QStringLiteral("Plan the quarter"), 8, 0);
    // A PlanningInfo with nothing filled in is enough to move the session from the issues group to
    // the planning group.
    planning.planning = PlanningInfo{};
    store.addSession(planning);
    groups = rows();
    EXPECT_EQ(titles(groups), (QStringList{"Working on issues", "Reviews", "Planning"}));
    EXPECT_EQ(groups[2].symbol, u"list.bullet.clipboard");
}

TEST_F(SessionSidebarRowsTest, TheGroupBadgeCountsWaitingSessionsElseAllOfThem)
{
    QList<QUuid> ids;
    for (int minutes : {1, 2, 3}) {
        const CodeSession session = add(QStringLiteral("Issue %1").arg(minutes), minutes);
        store.addSession(session);
        ids.append(session.id);
    }
    // value(0) gives a default row when the list is empty, so a missing group fails the comparison
    // instead of reading out of bounds.
    EXPECT_EQ(rows().value(0).badgeText, u"3");
    // With two of three sessions waiting the badge turns from the total, 3, to "2 waiting".
    // Clearing one leaves "1 waiting", still not the total.
    store.notify(ids[0], QStringLiteral("Needs you"), QString(), false);
    store.notify(ids[2], QStringLiteral("Needs you"), QString(), false);
    EXPECT_EQ(rows().value(0).badgeText, u"2 waiting");
    store.clearAttention(ids[0]);
    EXPECT_EQ(rows().value(0).badgeText, u"1 waiting");
}

TEST_F(SessionSidebarRowsTest, ARowShowsTheStateWordDotAndHelp)
{
    const CodeSession session = add(QStringLiteral("Fix the login"), 1, 12);
    store.addSession(session);
    SidebarRow row = rows().value(0).children.value(0);
    EXPECT_EQ(row.title, u"Fix the login");
    EXPECT_EQ(row.badgeText, u"Stopped") << "no recorded state shows as stopped";
    EXPECT_EQ(row.symbol, u"circle.fill");
    EXPECT_EQ(row.symbolColor, sessionviews::stateColor(std::nullopt));
    EXPECT_LT(row.symbolColor.alphaF(), 1.0) << "the dot is dimmed";
    EXPECT_FALSE(row.secondary);
    EXPECT_TRUE(row.cutAtEnd) << "its title reads from its start";
    // The action is the session's id without braces, the same form that activate() and
    // addMenuItems() take to find the session.
    EXPECT_EQ(row.action, session.id.toString(QUuid::WithoutBraces));

    const struct
    {
        SessionState state;
        const char *word;
    } cases[] = {{SessionState::starting, "Starting"}, {SessionState::working, "Working"},
                 {SessionState::needsYou, "Needs you"}, {SessionState::idle, "Your turn"},
                 {SessionState::exited, "Claude exited"},  {SessionState::stopped, "Stopped"}};
    // One session goes through the states in turn, so a row must follow the current state. The
    // help puts the issue before the same word as the badge, for example "acme/api#12: Working".
    for (const auto &c : cases) {
        store.setState(session.id, c.state);
        row = rows().value(0).children.value(0);
        EXPECT_EQ(row.badgeText, QString::fromLatin1(c.word));
        EXPECT_EQ(row.help, QStringLiteral("acme/api#12: ") + QString::fromLatin1(c.word));
        EXPECT_EQ(row.symbolColor, sessionviews::stateColor(c.state)) << c.word;
    }
}

TEST_F(SessionSidebarRowsTest, TheStatusSymbolsSizeAndColourByArchiveStateAndPostedReview)
{
    // The override is shared by the whole process. It fixes the appearance so that the literal
    // colours below hold, and is lifted at the end so that later tests don't inherit it.
    theme::setAppearanceOverride(Appearance::Light);
    QColor faded = theme::color(ThemeColor::TextSecondary);
    // Halves whatever alpha the theme colour already has, rather than setting it to 0.5.
    faded.setAlphaF(faded.alphaF() * 0.5F);
    const QColor secondary = theme::color(ThemeColor::TextSecondary);
    const QColor workingBlue(42, 120, 214);
    const QColor approvalGreen(12, 163, 12);
    const QColor orange = theme::color(ThemeColor::Orange);
    const QColor green = theme::color(ThemeColor::Green);
    // Being archived decides first. An archived review shows the check mark if it was posted and
    // the archive box if not, in a fixed colour at size 10, even when its state is working.
    // Otherwise the row is a dot of size 8 in the colour of its state, and posting makes no
    // difference to it.
    const struct
    {
        const char *what;
        bool archived;
        bool posted;
        std::optional<SessionState> state;
        const char *symbol;
        int size;
        QColor colour;
    } cases[] = {
        {"starting", false, false, SessionState::starting, "circle.fill", 8, workingBlue},
        {"working", false, false, SessionState::working, "circle.fill", 8, workingBlue},
        {"needs you", false, false, SessionState::needsYou, "circle.fill", 8, orange},
        {"idle", false, false, SessionState::idle, "circle.fill", 8, green},
        {"exited", false, false, SessionState::exited, "circle.fill", 8, faded},
        {"stopped", false, false, SessionState::stopped, "circle.fill", 8, faded},
        {"no state", false, false, std::nullopt, "circle.fill", 8, faded},
        {"posted, not archived", false, true, SessionState::idle, "circle.fill", 8, green},
        {"archived and posted", true, true, SessionState::working, "checkmark.circle.fill", 10, approvalGreen},
        {"archived, not posted", true, false, SessionState::idle, "archivebox", 10, secondary},
        {"archived without a state", true, false, std::nullopt, "archivebox", 10, secondary},
    };
    for (const auto &c : cases) {
        CodeSession session = review(QStringLiteral("Review"), 1, c.archived ? std::optional<int>(5) : std::nullopt);
        if (c.posted)
            session.reviewDraft = posted(QStringLiteral("APPROVE"));
        store.addSession(session);
        // The cases without a state leave the store with none recorded, which must look the same
        // as stopped.
        if (c.state)
            store.setState(session.id, *c.state);
        const SidebarRow row = rows().value(0).children.value(0);
        EXPECT_EQ(row.symbol, QString::fromLatin1(c.symbol)) << c.what;
        EXPECT_EQ(row.symbolSize, c.size) << c.what;
        EXPECT_EQ(row.symbolColor, c.colour) << c.what;
        // Each case needs the store to itself: the row is read as the first child of the first
        // group, and a review left behind could take that place.
        store.removeSession(session.id);
    }
    // The same working state now gives another blue, so the colour is looked up when the rows are
    // built.
    theme::setAppearanceOverride(Appearance::Dark);
    CodeSession working = add(QStringLiteral("Fix"), 1);
    store.addSession(working);
    store.setState(working.id, SessionState::working);
    EXPECT_EQ(rows().value(0).children.value(0).symbolColor, QColor(57, 135, 229)) << "the blue of the dark appearance";
    theme::setAppearanceOverride(std::nullopt);
}

TEST_F(SessionSidebarRowsTest, APlanningSessionHasTheStateWordAloneAsHelp)
{
    // Issue number 0 means there is no issue to name, so the help has no "acme/api#" part before
    // the state.
    CodeSession planning = add(QStringLiteral("Plan"), 1, 0);
    planning.planning = PlanningInfo{};
    store.addSession(planning);
    store.setState(planning.id, SessionState::idle);
    EXPECT_EQ(rows().value(0).children.value(0).help, u"Your turn");
}

TEST_F(SessionSidebarRowsTest, FinishedReviewsShowDoneOrWhatWasPosted)
{
    CodeSession done = review(QStringLiteral("Not posted"), 1, 10);
    store.addSession(done);
    SidebarRow row = rows().value(0).children.value(0);
    EXPECT_EQ(row.badgeText, u"Done");
    EXPECT_EQ(row.symbol, u"archivebox");
    EXPECT_EQ(row.symbolColor, theme::color(ThemeColor::TextSecondary));
    EXPECT_TRUE(row.secondary) << "an archived title is secondary";
    // A state set after archiving still reaches the help, while the badge of a finished review is
    // about its outcome.
    store.setState(done.id, SessionState::idle);
    EXPECT_EQ(rows().value(0).children.value(0).help, u"acme/api#40: Your turn") << "help keeps the state word";

    // Archived at 20 minutes, after the first review's 10, so this one is now on top and value(0)
    // below finds it. The title check confirms that.
    CodeSession approved = review(QStringLiteral("Approved one"), 2, 20);
    approved.reviewDraft = posted(QStringLiteral("APPROVE"));
    store.addSession(approved);
    row = rows().value(0).children.value(0);
    EXPECT_EQ(row.title, u"Approved one");
    EXPECT_EQ(row.badgeText, u"Approved");
    EXPECT_EQ(row.symbol, u"checkmark.circle.fill");
    EXPECT_EQ(row.symbolColor, QColor(12, 163, 12));
    EXPECT_EQ(row.symbolSize, 10);
}

TEST_F(SessionSidebarRowsTest, APostedReviewShowsWhatWasPostedOnceItsReviewerIsNotAtWork)
{
    const CodeSession session = review(QStringLiteral("Review"), 1);
    store.addSession(session);
    // Each event has its own wording, and an empty one falls back to "Posted".
    const struct
    {
        const char *event;
        const char *text;
    } cases[] = {{"APPROVE", "Approved"}, {"REQUEST_CHANGES", "Changes requested"}, {"COMMENT", "Commented"},
                 {"", "Posted"}};
    for (const auto &c : cases) {
        // Every event is tried with five states, 20 combinations in all, and the badge must depend
        // on the event alone.
        store.setReviewDraft(session.id, posted(QString::fromLatin1(c.event)));
        for (SessionState state : {SessionState::needsYou, SessionState::idle, SessionState::exited,
                                   SessionState::stopped, SessionState::working}) {
            store.setState(session.id, state);
            // Working without a running terminal is not at work either.
            EXPECT_EQ(rows().value(0).children.value(0).badgeText, QString::fromLatin1(c.text)) << c.event;
        }
    }
    // The inner loop ends on working, so that is the word that shows again once the draft has no
    // posted URL.
    store.setReviewDraft(session.id, ReviewDraft{});
    EXPECT_EQ(rows().value(0).children.value(0).badgeText, u"Working") << "a draft not posted shows the state";
}

TEST_F(SessionSidebarRowsTest, EachGroupOpensByItsOwnPreference)
{
    // One session of each kind makes all three groups appear, which fixes the indexes used below:
    // issues, reviews, planning.
    store.addSession(add(QStringLiteral("Issue"), 1));
    store.addSession(review(QStringLiteral("Review"), 2));
    CodeSession planning = add(QStringLiteral("Plan"), 3, 0);
    planning.planning = PlanningInfo{};
    store.addSession(planning);
    QList<SidebarRow> groups = rows();
    ASSERT_EQ(groups.size(), 3);
    // These keys are also the names the preferences are stored under, as the write further down
    // shows. Renaming one would lose the open or closed state already saved for that group.
    EXPECT_EQ(groups[0].expansionKey, u"sidebarSessionsIssues");
    EXPECT_EQ(groups[1].expansionKey, u"sidebarSessionsReviews");
    EXPECT_EQ(groups[2].expansionKey, u"sidebarSessionsPlanning");
    for (const SidebarRow &group : groups)
        EXPECT_TRUE(group.expanded) << "open by default: " << group.title.toStdString();

    // Only the reviews group may close. The other two have no stored value and stay open by
    // default.
    preferences.setValue(QStringLiteral("sidebarSessionsReviews"), false);
    groups = rows();
    EXPECT_TRUE(groups[0].expanded);
    EXPECT_FALSE(groups[1].expanded);
    EXPECT_TRUE(groups[2].expanded);
}

TEST_F(SessionSidebarRowsTest, ChoosingARowOpensTheSessionsTabAndWindow)
{
    int windows = 0;
    // The first callback stands for opening the window and is only counted. The one for links is
    // left empty because activating a row uses none.
    SessionSidebarSource source(store, preferences, [&windows] { ++windows; }, {});
    const CodeSession session = add(QStringLiteral("Fix"), 1);
    store.addSession(session);
    // A well-formed id that the store doesn't hold. It must be ignored before a tab is added or
    // the window callback runs.
    source.activate(QUuid::createUuid().toString(QUuid::WithoutBraces));
    EXPECT_EQ(windows, 0) << "an unknown session opens nothing";
    EXPECT_TRUE(store.tabs().isEmpty());

    // Uses the action exactly as the row hands it out, so the text in the row and the parsing in
    // activate() are checked against each other.
    source.activate(source.rows(QStringLiteral("acme")).value(0).children.value(0).action);
    EXPECT_EQ(store.tabs(), QList<QUuid>{session.id});
    EXPECT_EQ(store.selectedTab(), session.id);
    EXPECT_EQ(windows, 1);
}

TEST_F(SessionSidebarRowsTest, TheSourceSaysWhenTheRowsMayChange)
{
    SessionSidebarSource source(store, preferences, {}, {});
    QSignalSpy changed(&source, &SidebarRowSource::changed);
    const CodeSession session = add(QStringLiteral("Fix"), 1);
    store.addSession(session);
    // One change to the store may be announced more than once, so at least one signal is enough.
    // The spy is cleared before the next step so that an earlier signal can't satisfy it.
    EXPECT_GE(changed.size(), 1);
    changed.clear();
    store.setState(session.id, SessionState::working);
    EXPECT_GE(changed.size(), 1);
    changed.clear();
    preferences.setValue(QStringLiteral("sidebarSessionsIssues"), false);
    // The count is exact here because the next step relies on it: after an unrelated key is
    // written it must still be 1.
    EXPECT_EQ(changed.size(), 1);
    preferences.setValue(QStringLiteral("unrelatedKey"), true);
    EXPECT_EQ(changed.size(), 1) << "other preferences change nothing";
}

TEST_F(SessionSidebarRowsTest, MenusResumeOrForgetFinishedReviewsAndOpenThePullRequest)
{
    int windows = 0;
    QList<QUrl> opened;
    // Both callbacks only record what they are asked to do, so no window or browser opens. The
    // variables they capture are declared before the source and so outlive it.
    SessionSidebarSource source(store, preferences, [&windows] { ++windows; },
                                [&opened](const QUrl &url) { opened.append(url); });
    const CodeSession plain = add(QStringLiteral("Plain"), 1);
    // Made at 2, 3 and 4 minutes, the last two archived at 10 and 20. The reviews therefore start
    // as Active, Older finished, Finished.
    const CodeSession active = review(QStringLiteral("Active"), 2);
    const CodeSession finished = review(QStringLiteral("Finished"), 3, 10);
    const CodeSession older = review(QStringLiteral("Older finished"), 4, 20);
    for (const CodeSession &session : {plain, active, finished, older})
        store.addSession(session);

    QMenu plainMenu;
    source.addMenuItems(plainMenu, plain.id.toString(QUuid::WithoutBraces));
    EXPECT_TRUE(plainMenu.actions().isEmpty()) << "neither archived nor a review: no menu";

    QMenu activeMenu;
    source.addMenuItems(activeMenu, active.id.toString(QUuid::WithoutBraces));
    EXPECT_EQ(menuTexts(activeMenu), (QStringList{"Open on GitHub"}));
    // The link is that of the pull request under review, not of the issue the session also
    // carries.
    menuAction(activeMenu, QStringLiteral("Open on GitHub"))->trigger();
    EXPECT_EQ(opened, QList<QUrl>{active.reviewOf->url});

    QMenu finishedMenu;
    source.addMenuItems(finishedMenu, finished.id.toString(QUuid::WithoutBraces));
    EXPECT_EQ(menuTexts(finishedMenu), (QStringList{"Resume Review", "Remove from History", "Open on GitHub"}));
    // Resuming does three things: it clears the archive time, selects the session's tab and asks
    // for the window.
    menuAction(finishedMenu, QStringLiteral("Resume Review"))->trigger();
    EXPECT_FALSE(store.session(finished.id)->archivedAt.has_value());
    EXPECT_EQ(store.selectedTab(), finished.id);
    EXPECT_EQ(windows, 1);
    // Reviews are group 1 because the plain session fills the issues group. Finished (3 minutes)
    // now sorts before Active (2), while Older finished, though made at 4, stays below them as it
    // is still archived.
    EXPECT_EQ(titles(rows().value(1).children), (QStringList{"Finished", "Active", "Older finished"}))
        << "back among the active reviews in creation order";

    QMenu olderMenu;
    source.addMenuItems(olderMenu, older.id.toString(QUuid::WithoutBraces));
    menuAction(olderMenu, QStringLiteral("Remove from History"))->trigger();
    // Removal takes the session out of the store itself, so looking it up gives nullptr, and the
    // row goes with it.
    EXPECT_EQ(store.session(older.id), nullptr);
    EXPECT_EQ(titles(rows().value(1).children), (QStringList{"Finished", "Active"}));
}
