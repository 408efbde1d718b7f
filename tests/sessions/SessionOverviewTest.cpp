/*
 * Checks the session overview from its rules up to its widgets. Plain functions that choose a
 * badge, a context share and a message are tested with values alone. The rest use a fixture whose
 * store is filled with numbered sessions: first the ordering is read directly, then real cards and
 * the grid are shown and measured. The grid follows the store with a delay and lays itself out
 * through events, so those tests wait or process events before they look.
 */
#include "sessions/views/SessionCard.h"
#include "sessions/views/SessionOverview.h"

#include "WaitingSession.h"
#include "platform/Theme.h"
#include "support/QtPrinters.h"
#include "support/DigitsOfOneWidth.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// With failed set, one failed check is added; otherwise the list of checks stays empty, which
// gives the badge nothing to report about them.
SessionPullRequest pullRequest(int number, const char *state, bool draft = false, bool failed = false)
{
    SessionPullRequest made;
    made.number = number;
    made.repo = QStringLiteral("acme/api");
    made.state = QString::fromUtf8(state);
    made.isDraft = draft;
    if (failed)
        made.checks.append({QStringLiteral("ci"), SessionPullRequest::Check::State::failed, std::nullopt, std::nullopt});
    return made;
}

TEST(SessionCardRules, PullRequestBadges)
{
    using Tone = sessioncard::Badge::Tone;
    // The rows fix the order of precedence. Failing checks outrank open and draft, but a merged
    // pull request shows as merged even with a failed check. The tooltip keeps what the tone
    // hides: a failing draft still reads "Draft, checks failing".
    struct Case
    {
        SessionPullRequest pullRequest;
        Tone tone;
        const char *symbol;
        const char *tooltip;
    };
    const Case cases[] = {
        {pullRequest(12, "OPEN", false, true), Tone::failing, "xmark.circle.fill", "acme/api#12: Open, checks failing"},
        {pullRequest(12, "OPEN", true, true), Tone::failing, "xmark.circle.fill", "acme/api#12: Draft, checks failing"},
        {pullRequest(12, "MERGED", false, true), Tone::merged, "arrow.triangle.merge", "acme/api#12: Merged"},
        {pullRequest(12, "CLOSED"), Tone::closed, "arrow.triangle.pull", "acme/api#12: Closed"},
        {pullRequest(12, "OPEN", true), Tone::draft, "arrow.triangle.pull", "acme/api#12: Draft"},
        {pullRequest(12, "OPEN"), Tone::open, "arrow.triangle.pull", "acme/api#12: Open"},
    };
    for (const Case &c : cases) {
        const sessioncard::Badge badge = sessioncard::badge(c.pullRequest);
        // The badge itself has the number alone; the repository appears only in the tooltip.
        EXPECT_EQ(badge.text, QStringLiteral("#12"));
        EXPECT_EQ(badge.tone, c.tone) << c.tooltip;
        EXPECT_EQ(badge.symbol, QString::fromUtf8(c.symbol)) << c.tooltip;
        EXPECT_EQ(badge.tooltip, QString::fromUtf8(c.tooltip));
    }
}

TEST(SessionCardRules, ContextShareAndMessage)
{
    // 160800 of 200000 is 80.4 percent, shown as 80, the same figure as for 160000. The high mark
    // must therefore be decided on the exact share, not on the rounded percentage, or these two
    // could not differ.
    EXPECT_EQ(sessioncard::contextPercent(160800, 200000), 80);
    EXPECT_TRUE(sessioncard::contextIsHigh(160800, 200000)) << "0.804 is above 0.8";
    EXPECT_EQ(sessioncard::contextPercent(160000, 200000), 80);
    EXPECT_FALSE(sessioncard::contextIsHigh(160000, 200000)) << "0.8 itself is not";
    // 1000 of 200000 is exactly 0.5 percent.
    EXPECT_EQ(sessioncard::contextPercent(1000, 200000), 1) << "halves away from zero";
    // A window size of zero gives 0 instead of a division by zero.
    EXPECT_EQ(sessioncard::contextPercent(5, 0), 0);

    using Kind = sessioncard::Message::Kind;
    // This transcript has both an open question and an earlier reply, so it is the state that must
    // choose between them.
    SessionTranscript asking;
    asking.question = SessionTranscript::Question{QStringLiteral("q"), {{{}, QStringLiteral("Which one?"), {}, false}}};
    asking.lastReply = QStringLiteral("Earlier words");
    EXPECT_EQ(sessioncard::message(SessionState::needsYou, &asking, true),
              (sessioncard::Message{Kind::question, QStringLiteral("Which one?")}));
    // Once the session is working again the question no longer counts, though the transcript still
    // holds it.
    EXPECT_EQ(sessioncard::message(SessionState::working, &asking, true),
              (sessioncard::Message{Kind::reply, QStringLiteral("Earlier words")}));
    // With no transcript there are no words to show, and the last argument, whether the session is
    // running, picks the placeholder.
    EXPECT_EQ(sessioncard::message(std::nullopt, nullptr, true), (sessioncard::Message{Kind::placeholder, QStringLiteral("Starting.")}));
    EXPECT_EQ(sessioncard::message(std::nullopt, nullptr, false),
              (sessioncard::Message{Kind::placeholder, QStringLiteral("Not running. Open it to resume.")}));
}

class SessionOverviewTest : public ::testing::Test, public WaitingSessionFixture
{
protected:
    // Turns the ordered sessions into issue numbers, so a wrong order can be read directly from
    // the failure message.
    QStringList order()
    {
        QStringList numbers;
        for (const CodeSession &s : sessionoverview::ordered(store, now))
            numbers.append(QString::number(s.issue.number));
        return numbers;
    }
    // Taken once per test, so the sessions' ages and the ordering are measured from the same
    // instant.
    const QDateTime now = QDateTime::currentDateTimeUtc();
};

} // namespace

TEST_F(SessionOverviewTest, WaitingFirstThenRunningThenRecentThenStaleNewestFirstInEach)
{
    // 1: stale and stopped; 2: stale but running; 3: recent, stopped; 4: waiting, stopped;
    // 5: recent and stopped, newer than 3; 6: archived; 7: a helper of 3, running.
    const auto add = [this](int n, qint64 daysAgo) {
        CodeSession s = made(n, now.addDays(-daysAgo));
        store.addSession(s);
        return s;
    };
    add(1, 10);
    const CodeSession two = add(2, 9);
    // Starting a terminal makes it count as running, which lifts it out of the stale group despite
    // its nine days.
    store.ensureTerminal(two);
    add(3, 1);
    const CodeSession four = add(4, 20);
    add(5, 0);
    CodeSession archived = made(6, now);
    // Its date is the newest possible, so only the archive mark can keep it out of the list.
    archived.archivedAt = now;
    store.addSession(archived);
    CodeSession helper = made(7, now.addDays(-2));
    // Works because made() gives the same id for the same number each time; the click test below
    // relies on that too.
    helper.parentID = made(3).id;
    helper.role = QStringLiteral("Helper");
    store.addSession(helper);
    store.ensureTerminal(helper);
    // Waiting on the user, though its terminal has stopped.
    store.notify(four.id, QStringLiteral("Claude needs you"), QString(), false);
    // Both are needed for the case to mean anything: session 4 is the oldest and is not running,
    // so only its need for attention can put it first.
    ASSERT_TRUE(store.attention().contains(four.id));
    ASSERT_FALSE(store.isTerminalRunning(four.id));

    // Waiting: 4. Running: 7 at two days, then 2 at nine. Recent: 5 from today, then 3 from
    // yesterday. Stale: 1. The helper is placed by its own state and not beside its parent, and 6
    // is missing.
    EXPECT_EQ(order(), (QStringList{QStringLiteral("4"), QStringLiteral("7"), QStringLiteral("2"), QStringLiteral("5"),
                                    QStringLiteral("3"), QStringLiteral("1")}));
}

TEST_F(SessionOverviewTest, TheGridShowsCardsAndAClickOpensTheSession)
{
    SessionOverview overview(SessionsEnvironment{store, preferences});
    overview.resize(700, 600);
    overview.show();
    EXPECT_TRUE(overview.emptyState()->isVisible());
    EXPECT_TRUE(overview.cards().isEmpty());

    const CodeSession s = running(1);
    store.addSession(made(2));
    store.setShowingOverview(true);
    // The cards appear some time after the store has changed. The assertion also guards the
    // indexing below.
    ASSERT_TRUE(waitUntil([&] { return overview.cards().size() == 2; }));
    EXPECT_FALSE(overview.emptyState()->isVisible());
    // Columns are at least 300 wide: two fit in 700, three would need 900.
    EXPECT_EQ(overview.columnCount(), 2);
    SessionCard *first = overview.cards().first();
    EXPECT_EQ(first->sessionId(), s.id) << "the running one first";
    EXPECT_EQ(first->findChild<QLabel *>(QStringLiteral("cardTitle"))->text(), QStringLiteral("#1 Fix login"));
    EXPECT_EQ(first->findChild<QLabel *>(QStringLiteral("cardMessage"))->text(), QStringLiteral("Starting."));
    EXPECT_EQ(overview.cards().at(1)->findChild<QLabel *>(QStringLiteral("stateLabel"))->text(), QStringLiteral("Stopped"));
    EXPECT_EQ(overview.cards().at(1)->findChild<QLabel *>(QStringLiteral("cardMessage"))->text(),
              QStringLiteral("Not running. Open it to resume."));
    // The label exists only on a stale card, so its absence shows as a null pointer and not as a
    // hidden widget.
    EXPECT_NE(overview.cards().at(1)->findChild<QLabel *>(QStringLiteral("staleLabel")), nullptr) << "quiet for years";
    EXPECT_EQ(first->findChild<QLabel *>(QStringLiteral("staleLabel")), nullptr) << "a running session is never stale";
    EXPECT_EQ(first->findChild<QLabel *>(QStringLiteral("cost")), nullptr) << "no cost yet";

    // A click must do both: leave the overview and select the clicked session's tab.
    QTest::mouseClick(overview.cards().at(1), Qt::LeftButton);
    EXPECT_FALSE(store.showingOverview());
    EXPECT_EQ(store.selectedTab(), made(2).id);

    overview.resize(250, 600);
    // The new column count is worked out when the resize is handled, so pending events have to run
    // first.
    QCoreApplication::processEvents();
    EXPECT_EQ(overview.columnCount(), 1) << "narrower than one column still shows one";
}

TEST_F(SessionOverviewTest, AWaitingSessionsCardIsBorderedInItsStateColour)
{
    const CodeSession s = running(1);
    // Going from working to idle is what makes the session wait for the user, as the assertion
    // below confirms before a card is built.
    store.applyState(SessionState::working, s.id);
    store.applyState(SessionState::idle, s.id);
    ASSERT_TRUE(store.attention().contains(s.id));
    SessionCard card(SessionsEnvironment{store, preferences}, s);
    EXPECT_TRUE(card.isWaiting());
    // The colour comes from the session's state, here idle, and not from one fixed colour for
    // everything that waits.
    EXPECT_EQ(card.borderColor(), sessionviews::stateColor(SessionState::idle));
}

// A long title keeps two lines and the last reply three, each cut at a line's end with "…", never
// through the middle of a line; the cost is money in the locale's form.
TEST_F(SessionOverviewTest, ACardCutsItsTitleAndReplyAtALinesEnd)
{
    CodeSession s = made(1);
    // The title is changed before the session is added, so that the store and the card are given
    // the same long text.
    s.issue.title = QStringLiteral("Checkout refuses coupons that were issued before the migration to the new pricing "
                                   "service and keeps them in the basket anyway");
    store.addSession(s);
    store.ensureTerminal(s);
    // 456 characters, far more than three lines of a card 320 wide can hold.
    const QString words = QStringLiteral("I looked through the coupon code and the pricing client. ").repeated(8);
    ASSERT_TRUE(readTranscript(s.id, lines::prompt("10:00:00", QStringLiteral("Fix it")) + lines::reply("10:00:09", words)
                                         + lines::cost("2026-03-02T10:00:00Z", 0.42)));

    SessionCard card(SessionsEnvironment{store, preferences}, s);
    card.resize(320, 260);
    card.show();
    // The text is cut to the label's width, which is known only after the card has been laid out
    // and shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    const struct
    {
        const char *name;
        int lines;
    } cases[] = {{"cardTitle", 2}, {"cardMessage", 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto *label = card.findChild<QLabel *>(QString::fromLatin1(c.name));
        ASSERT_NE(label, nullptr);
        // The cut text has a line break at the end of each line but the last, so splitting it
        // counts the lines.
        const QStringList shown = label->text().split(u'\n');
        EXPECT_EQ(shown.size(), c.lines) << label->text().toStdString();
        EXPECT_TRUE(shown.last().endsWith(QStringLiteral("…"))) << shown.last().toStdString();
        // Measured in the label's own font, the last line with its "…" included: a wider line
        // would be wrapped or clipped again when drawn.
        for (const QString &line : shown)
            EXPECT_LE(label->fontMetrics().horizontalAdvance(line), label->contentsRect().width()) << line.toStdString();
        EXPECT_GE(label->height(), c.lines * label->fontMetrics().lineSpacing()) << "every line shown whole";
        EXPECT_FALSE(label->toolTip().isEmpty()) << "the whole text on hover";
    }
}

// Money in the user's locale: dollars lead in English, follow in German, and lead too where no
// locale is chosen (LANG=C), not "0.42$".
TEST_F(SessionOverviewTest, ACardsCostIsMoneyInTheUsersLocale)
{
    const CodeSession s = running(1);
    ASSERT_TRUE(readTranscript(s.id, lines::prompt("10:00:00", QStringLiteral("Fix it")) + lines::reply("10:00:09", u"Done"_qs)
                                         + lines::cost("2026-03-02T10:00:00Z", 0.42)));
    // A default-constructed QLocale takes the current default, which is kept here to be put back
    // after the loop.
    const QLocale before;
    // The German amount has a comma and a no-break space before the sign; an ordinary space there
    // would not compare equal.
    const struct
    {
        QLocale locale;
        QString text;
    } cases[] = {
        {QLocale::c(), QStringLiteral("$0.42")},
        {QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("$0.42")},
        {QLocale(QLocale::German, QLocale::Germany), QStringLiteral("0,42\u00a0$")},
    };
    for (const auto &c : cases) {
        // The default applies to locales created afterwards, so it is set before the card is
        // built, and every case builds a card of its own.
        QLocale::setDefault(c.locale);
        SessionCard card(SessionsEnvironment{store, preferences}, s);
        auto *cost = card.findChild<QLabel *>(QStringLiteral("cost"));
        ASSERT_NE(cost, nullptr) << c.locale.name().toStdString();
        EXPECT_EQ(cost->text(), c.text) << c.locale.name().toStdString();
        EXPECT_TRUE(digitsOfOneWidth(cost->font()));
    }
    // The default locale is shared by the whole process, so leaving the German one would reach
    // later tests.
    QLocale::setDefault(before);
}

TEST_F(SessionOverviewTest, FewerCardsThanColumnsKeepTheWidthOfAFullRow)
{
    SessionOverview overview(SessionsEnvironment{store, preferences});
    // Five columns of 300 need 1500 and fit in 1600; a sixth would need 1800.
    overview.resize(1600, 600);
    overview.show();
    for (int n = 1; n <= 3; ++n)
        store.addSession(made(n));
    ASSERT_TRUE(waitUntil([&] { return overview.cards().size() == 3; }));
    QCoreApplication::processEvents();
    // The number of columns follows from the width alone, even with just three cards to place.
    ASSERT_EQ(overview.columnCount(), 5);
    // Five columns of at least 300 points share the row, whether or not a card fills each.
    for (SessionCard *card : overview.cards()) {
        // A fifth of 1600 is 320, and the spacing takes some of that. Cards sharing the row among
        // themselves would come to about 533 each.
        EXPECT_GE(card->width(), 300);
        EXPECT_LT(card->width(), 320) << "a card does not stretch over the empty columns";
    }
    // Rules out cards of the right width that are stacked in one column or not yet laid out.
    EXPECT_LT(overview.cards().at(0)->x(), overview.cards().at(1)->x());

    // A narrower window: four columns, the three cards still in a quarter of the row each.
    overview.resize(1400, 600);
    QCoreApplication::processEvents();
    ASSERT_EQ(overview.columnCount(), 4);
    // Five columns would need 1500, so four remain, each under 350. Three cards filling the row
    // would be about 466 wide.
    for (SessionCard *card : overview.cards())
        EXPECT_LT(card->width(), 1400 / 4);
}
