// The Draft with Claude section of the harness editors, driven as a user would, with the stand-in
// claude through the real runner: when its button can be pressed, what it shows while a draft is
// made, and the status each outcome leaves.
#include "harness/HarnessEditors.h"
#include "harness/HarnessStore.h"

#include "claude/ClaudeRunner.h"
#include "claude/FakeClaude.h"
#include "FailingDrafter.h"
#include "github/AuthStore.h"
#include "platform/Preferences.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QPushButton>
#include <QTest>

namespace {

// Runs the section through real mouse clicks and reads back its button, progress indicator, status
// and applied replies. A test builds its widget with section(), fills the ask and calls draft(),
// which presses the button, notes what is shown at once and turns the event loop until the work
// ends. What the drafting yields comes from m_fake by way of m_runner, unless a test passes no
// runner or sets a drafter of its own. Replies that reach the fields are collected in m_applied.
class DraftWithClaudeSectionTest : public testing::Test
{
protected:
    // The apply callback holds `this`, so the section must not outlive the fixture; tests keep it
    // in a local, which goes first. It is shown because a child widget, such as the progress
    // indicator, reports isVisible() as false until its window is shown.
    std::unique_ptr<DraftWithClaudeSection> section(claude::ClaudeRunner *runner)
    {
        HarnessConfig setup;
        setup.repo = QStringLiteral("acme/harness");
        auto made = std::make_unique<DraftWithClaudeSection>(
            m_store, runner, HarnessKind::findings, QStringLiteral("acme"), setup,
            QStringLiteral("Write it."), [] { return std::optional<QString>(); },
            [this](const AuthoringReply &reply) { m_applied.append(reply); });
        made->show();
        return made;
    }

    //! Presses the button and waits for the draft to end; what the section showed meanwhile.
    struct WhileWorking
    {
        // draft() fills this by position, so the order of these fields must match its initialiser;
        // the two texts and the three flags would swap without a compile error.
        bool working = false;
        QString button;
        bool enabled = true;
        bool spinning = false;
        QString status;
    };
    static WhileWorking draft(DraftWithClaudeSection &shown)
    {
        QTest::mouseClick(shown.draftButton(), Qt::LeftButton);
        // Taken right after the click and before the event loop is turned below, so it catches the
        // draft at its start rather than its outcome.
        const WhileWorking seen{shown.working(), shown.draftButton()->text(), shown.draftButton()->isEnabled(),
                                shown.progressIndicator()->isVisible(), shown.status()};
        // A draft that never ends is recorded as a failure here and the snapshot is still
        // returned; ASSERT_TRUE can't be used in a function that returns a value.
        EXPECT_TRUE(turnUntil([&] { return !shown.working(); }));
        return seen;
    }

    FakeClaude m_fake;
    claude::ClaudeRunner m_runner{{.connectCommand = [] { return std::optional<QString>(); },
                                   .model = [] { return std::optional<QString>(); }}};
    // Members are built in this order and destroyed in reverse: the store refers to m_auth, which
    // refers to m_preferences, so neither can move below its user.
    Preferences m_preferences;
    AuthStore m_auth{m_preferences};
    HarnessStore m_store{m_auth};
    // Grows by one for each applied reply. GoogleTest makes a new fixture for each test, so the
    // count starts at zero every time.
    QList<AuthoringReply> m_applied;
};

TEST_F(DraftWithClaudeSectionTest, ABlankAskKeepsTheButtonDisabledAndOneWordEnablesIt)
{
    const auto shown = section(&m_runner);
    EXPECT_EQ(shown->draftButton()->text(), QStringLiteral("Draft with Claude"));
    EXPECT_FALSE(shown->draftButton()->isEnabled());
    shown->askField()->setPlainText(QStringLiteral("  \n\t \n"));
    EXPECT_FALSE(shown->draftButton()->isEnabled()) << "spaces and line feeds are blank";
    // Blank space around a word doesn't count against it: only an ask with nothing else in it
    // keeps the button disabled.
    shown->askField()->setPlainText(QStringLiteral("  \nexports\n"));
    EXPECT_TRUE(shown->draftButton()->isEnabled());
    EXPECT_FALSE(shown->progressIndicator()->isVisible());
    EXPECT_EQ(shown->status(), QString());
}

TEST_F(DraftWithClaudeSectionTest, EachOutcomeLeavesItsStatusAndAWorkingDraftHidesTheLastOne)
{
    const auto shown = section(&m_runner);
    shown->askField()->setPlainText(QStringLiteral("exports time out"));

    m_fake.setReply(R"({"title": "Exports time out"})");
    const WhileWorking first = draft(*shown);
    EXPECT_TRUE(first.working);
    EXPECT_EQ(first.button, QStringLiteral("Drafting"));
    EXPECT_FALSE(first.enabled);
    EXPECT_TRUE(first.spinning);
    EXPECT_EQ(shown->status(), QStringLiteral("Drafted. Check it over before committing."));
    // Fatal, since first() on an empty list below would crash the run instead of failing the test.
    ASSERT_EQ(m_applied.size(), 1);
    EXPECT_EQ(m_applied.first().title, QStringLiteral("Exports time out"));
    EXPECT_EQ(m_applied.first().summary, std::nullopt) << "a reply of a title alone brings only the title";
    EXPECT_EQ(shown->askField()->toPlainText(), QStringLiteral("exports time out")) << "the ask stays";
    EXPECT_EQ(shown->draftButton()->text(), QStringLiteral("Draft with Claude"));
    EXPECT_FALSE(shown->progressIndicator()->isVisible());

    struct Case
    {
        const char *mode;
        QByteArray reply;
        QString status;
    };
    // The first reply arrives normally but is prose, so it gets a fixed sentence; in the second
    // the run itself fails and its own text becomes the status.
    const Case cases[] = {
        {"", "I looked into it and the exports are slow because of an N+1 query.",
         QStringLiteral("Claude's reply wasn't a draft. Say a little more and try again.")},
        {"fail", "API Error: 529 overloaded", QStringLiteral("API Error: 529 overloaded")},
    };
    for (const Case &c : cases) {
        m_fake.setMode(c.mode);
        m_fake.setReply(c.reply);
        const WhileWorking seen = draft(*shown);
        // Each turn begins with a status already on show: the first follows "Drafted.", the second
        // the sentence left by the first. An empty status here therefore means it was cleared, not
        // that there was none.
        EXPECT_EQ(seen.status, QString()) << "the last status is hidden while a draft is made: " << c.mode;
        EXPECT_EQ(shown->status(), c.status) << c.mode;
        // Still the one reply from the successful draft above; a failed draft adds nothing.
        EXPECT_EQ(m_applied.size(), 1) << "the fields are left alone: " << c.mode;
        EXPECT_TRUE(shown->draftButton()->isEnabled()) << c.mode;
    }
}

// The ask grows downwards with its text, from two lines to six, and then scrolls.
TEST_F(DraftWithClaudeSectionTest, TheAskGrowsWithItsTextFromTwoLinesToSix)
{
    const auto shown = section(&m_runner);
    QPlainTextEdit *ask = shown->askField();
    // Sets that many lines, with no line feed at the end that would add another, and lets pending
    // layout events run before the height is read. Zero lines give an empty text.
    const auto heightOf = [&](int lines) {
        QStringList text;
        for (int i = 0; i < lines; ++i)
            text.append(QStringLiteral("line %1").arg(i));
        ask->setPlainText(text.join(u'\n'));
        QCoreApplication::processEvents();
        return ask->height();
    };
    const double line = QFontMetricsF(ask->font()).lineSpacing();
    const int empty = heightOf(0);
    EXPECT_EQ(heightOf(1), empty) << "two lines at the least";
    EXPECT_EQ(heightOf(2), empty);
    // The empty field already has room for two lines, so four lines add two: with a spacing of 15
    // it grows by 30, and six lines add 60. The tolerance covers a fractional spacing against a
    // height in whole pixels.
    EXPECT_NEAR(heightOf(4), empty + 2 * line, 1.0);
    const int six = heightOf(6);
    EXPECT_NEAR(six, empty + 4 * line, 1.0);
    EXPECT_EQ(heightOf(20), six) << "six at the most";
    // Six lines fit whole: the field has nothing to scroll until a seventh.
    heightOf(6);
    // A maximum of 0 means there is no range to scroll.
    EXPECT_EQ(ask->verticalScrollBar()->maximum(), 0);
    heightOf(7);
    EXPECT_GT(ask->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(heightOf(0), empty) << "and back as the text goes";
}

TEST_F(DraftWithClaudeSectionTest, WithoutAClaudeToRunTheStatusSaysSo)
{
    const auto shown = section(nullptr);
    shown->askField()->setPlainText(QStringLiteral("exports time out"));
    // The ask is filled so that the button can be pressed; the snapshot is dropped, as only the
    // end state matters here.
    draft(*shown);
    EXPECT_EQ(shown->status(), claude::notInstalledSentence);
    EXPECT_TRUE(m_applied.isEmpty());
}

// A drafter that fails with a type of its own, or throws something that is no exception at all,
// still ends the draft: the button comes back and the status says it went wrong, never a
// draft left drafting.
TEST_F(DraftWithClaudeSectionTest, AFailureOfAnyTypeEndsTheDraftWithItsSentence)
{
    const auto shown = section(&m_runner);
    shown->askField()->setPlainText(QStringLiteral("exports time out"));
    // One section goes through all the failures, so each turn after the first also proves that a
    // failed draft leaves it able to start another.
    for (const DraftFailure &c : draftFailures()) {
        int asked = 0;
        // The drafter takes the runner's place. It uses its captures and `asked` while it runs, so
        // it is replaced only after draft() has seen the previous one end. It waits a millisecond
        // before failing, which is why `working` can be seen as true below.
        shown->setDrafter(failingDrafter(c.fail, &asked));
        const WhileWorking seen = draft(*shown);
        EXPECT_TRUE(seen.working) << c.name;
        // Exactly one call: a failure isn't retried.
        EXPECT_EQ(asked, 1) << c.name;
        EXPECT_FALSE(shown->working()) << c.name;
        EXPECT_EQ(shown->status(), c.status) << c.name;
        EXPECT_EQ(shown->draftButton()->text(), QStringLiteral("Draft with Claude")) << c.name;
        EXPECT_TRUE(shown->draftButton()->isEnabled()) << c.name;
        EXPECT_FALSE(shown->progressIndicator()->isVisible()) << c.name;
        EXPECT_TRUE(m_applied.isEmpty()) << c.name;
    }
}

} // namespace
