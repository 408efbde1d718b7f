/*
 * Drives the message bar of a session through its real widgets and checks what reaches the
 * terminal. The first tests call the gauge's pure functions; the rest build a bar over the
 * fixture's store, preferences and terminal, type, click or trigger menu entries, and then read
 * the fixture's sent list. Session state, transcript and terminal are changed behind the bar's
 * back, so the tests also cover how it follows them. The session has to exist before the bar is
 * made for it.
 */
#include "sessions/views/SessionComposer.h"
#include "sessions/views/NotSentNote.h"

#include "WaitingSession.h"
#include "support/DigitsOfOneWidth.h"
#include "support/QtPrinters.h"

#include <QLabel>
#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using composer::GaugeTone;

TEST(ComposerGauge, ThresholdsAreStrictAndThePercentRoundsHalvesUp)
{
    struct Case
    {
        std::optional<qint64> tokens;
        qint64 limit;
        GaugeTone tone;
        const char *percent;
    };
    // Tones compare the exact share, not the shown percent: 140000 of 200000 is 70% and still
    // secondary, while 140001 also shows 70% but is orange. 1000 tokens are 0.5% and round up to
    // 1%. Above the limit the percent isn't capped, so 210000 gives 105%.
    const Case cases[] = {
        {std::nullopt, 200000, GaugeTone::secondary, "0%"},
        {1000, 200000, GaugeTone::secondary, "1%"},
        {140000, 200000, GaugeTone::secondary, "70%"},
        {140001, 200000, GaugeTone::orange, "70%"},
        {170000, 200000, GaugeTone::orange, "85%"},
        {170001, 200000, GaugeTone::red, "85%"},
        {210000, 200000, GaugeTone::red, "105%"},
        {999, 1000000, GaugeTone::secondary, "0%"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(composer::gaugeTone(c.tokens, c.limit), c.tone) << c.tokens.value_or(-1);
        EXPECT_EQ(composer::percentText(composer::contextFraction(c.tokens, c.limit)), QString::fromUtf8(c.percent))
            << c.tokens.value_or(-1);
    }
    EXPECT_EQ(composer::tokenLine(std::nullopt, 200000), QStringLiteral("0 of 200000 tokens"));
    EXPECT_EQ(composer::tokenLine(1234567, 2000000), QStringLiteral("1234567 of 2000000 tokens"));
}

TEST(ComposerGauge, LastCheckTooltip)
{
    // The present time is passed in, so the age doesn't hang on the clock: 300 seconds earlier
    // reads as 5 minutes. Without a time the age is left out.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    EXPECT_EQ(composer::lastCheckTooltip({QStringLiteral("make test"), false, std::nullopt}, now),
              QStringLiteral("Last test or build claude ran:\nmake test"));
    EXPECT_EQ(composer::lastCheckTooltip({QStringLiteral("make test"), true, now.addSecs(-300)}, now),
              QStringLiteral("Last test or build claude ran, 5 minutes ago:\nmake test"));
}

// The sent list marks each entry as text: for a message or keys: for raw keys, so comparing the
// whole list also proves that nothing else went out.
class SessionComposerTest : public ::testing::Test, public WaitingSessionFixture
{
protected:
    // Shows the bar at once, because isVisible on a child is false while its window is hidden. The
    // binding's lambdas read and write panelShown through this, so a bar must not be used after
    // its fixture is gone.
    std::unique_ptr<SessionComposer> make(const CodeSession &s, bool withPanel = false)
    {
        std::optional<SessionComposer::PanelBinding> binding;
        if (withPanel)
            binding = SessionComposer::PanelBinding{[this] { return panelShown; }, [this](bool shown) { panelShown = shown; }};
        auto made = std::make_unique<SessionComposer>(SessionsEnvironment{store, preferences}, s, binding);
        made->show();
        return made;
    }
    bool panelShown = true;
};

} // namespace

TEST_F(SessionComposerTest, SendTrimsTheTextAndEmptiesTheFieldOnlyWhenTyped)
{
    const CodeSession s = running(1);
    const auto bar = make(s);
    bar->field()->setPlainText(QStringLiteral(" \n  "));
    EXPECT_FALSE(bar->sendButton()->isEnabled());
    // Return on blank text is a refused send: nothing goes out, and no line break is added to the
    // field either.
    QTest::keyClick(bar->field(), Qt::Key_Return);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(bar->field()->toPlainText(), QStringLiteral(" \n  "));

    bar->field()->setPlainText(QStringLiteral("  Fix the test\nthen push \n"));
    EXPECT_TRUE(bar->sendButton()->isEnabled());
    QTest::keyClick(bar->field(), Qt::Key_Return);
    // Only the ends are trimmed; the line break inside the message stays.
    EXPECT_EQ(sent, QStringList{QStringLiteral("text:Fix the test\nthen push")});
    EXPECT_TRUE(bar->field()->toPlainText().isEmpty());

    // A terminal that ended takes nothing: the text stays.
    bar->field()->setPlainText(QStringLiteral("Again"));
    terminal_->running = false;
    // Calling send directly shows that the terminal is checked there too, and not only through the
    // button's enabled state.
    bar->send();
    EXPECT_EQ(sent.size(), 1);
    EXPECT_EQ(bar->field()->toPlainText(), QStringLiteral("Again"));
}

TEST_F(SessionComposerTest, StopOnlyWhileWorkingAndEverythingOffWithoutARunningTerminal)
{
    const CodeSession s = running(1);
    const auto bar = make(s);
    for (const SessionState state : {SessionState::starting, SessionState::needsYou, SessionState::idle}) {
        store.applyState(state, s.id);
        EXPECT_FALSE(bar->stopButton()->isEnabled()) << sessionStateWord(state).toStdString();
        EXPECT_TRUE(bar->field()->isEnabled());
        EXPECT_TRUE(bar->promptsButton()->isEnabled());
    }
    store.applyState(SessionState::working, s.id);
    ASSERT_TRUE(bar->stopButton()->isEnabled());
    bar->stopButton()->click();
    // 27 is the escape character, sent as a key and not as text.
    EXPECT_EQ(sent, QStringList{QStringLiteral("keys:") + QChar(27)});

    terminal_->terminate();
    EXPECT_FALSE(bar->stopButton()->isEnabled());
    EXPECT_FALSE(bar->field()->isEnabled());
    EXPECT_FALSE(bar->promptsButton()->isEnabled());
    EXPECT_FALSE(bar->sendButton()->isEnabled());
}

TEST_F(SessionComposerTest, TheGaugeShowsWithATranscriptAndCompactNowSendsCompact)
{
    const CodeSession s = running(1);
    const auto bar = make(s);
    EXPECT_FALSE(bar->gauge()->isVisible()) << "no transcript yet";
    EXPECT_FALSE(bar->checkChip()->isVisible());
    lines::Usage usage;
    usage.input = 150000;
    // The menu counts 150120 tokens, not just the 150000 set as input, so the input alone doesn't
    // make up the total. 150120 of 200000 is 75.06%, shown as 75%.
    ASSERT_TRUE(readTranscript(s.id, lines::prompt("10:00:00", QStringLiteral("Go"))
                                         + lines::reply("10:00:01", QStringLiteral("Done"), "a-1", "claude-opus-4-5", usage)));
    ASSERT_TRUE(bar->gauge()->isVisible());
    EXPECT_EQ(bar->gauge()->text(), QStringLiteral("75%"));
    EXPECT_TRUE(digitsOfOneWidth(bar->gauge()->font())) << "the percentage in digits of one width";
    const QList<QAction *> items = bar->gaugeMenu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), QStringLiteral("150120 of 200000 tokens"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("Compact Now"));
    items[1]->trigger();
    EXPECT_EQ(sent, QStringList{QStringLiteral("text:/compact")});
    // The action fetched before the terminal ended is the one checked afterwards, so it has to be
    // switched off in place.
    terminal_->terminate();
    EXPECT_FALSE(items[1]->isEnabled());
    EXPECT_TRUE(bar->gauge()->isEnabled()) << "the gauge still opens";
}

TEST_F(SessionComposerTest, SavedPromptsCarryControlDigitsForTheFirstNineAndGoAsStored)
{
    QList<PromptSnippet> snippets;
    // Eleven prompts go past the nine digit keys; with the divider and Edit Prompts they make 13
    // entries.
    for (int i = 1; i <= 11; ++i)
        snippets.append({QUuid::createUuid(), QStringLiteral("P%1").arg(i), QStringLiteral("Say {{issue}} %1 ").arg(i)});
    PromptSnippet::save(snippets, preferences);
    const CodeSession s = running(1);
    const auto bar = make(s);
    const QList<QAction *> items = bar->promptsMenu()->actions();
    ASSERT_EQ(items.size(), 13);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(items[i]->text(), QStringLiteral("P%1").arg(i + 1));
        // Key_1 to Key_9 are consecutive, so index 8 gets Control and 9, and index 9, the tenth
        // prompt, gets no shortcut.
        EXPECT_EQ(items[i]->shortcut(), i < 9 ? QKeySequence(Qt::ControlModifier | Qt::Key(Qt::Key_1 + i)) : QKeySequence())
            << i;
    }
    EXPECT_TRUE(items[11]->isSeparator());
    EXPECT_EQ(items[12]->text(), QStringLiteral("Edit Prompts"));
    items[10]->trigger();
    // Unlike typed text, a saved prompt isn't trimmed or filled in: the trailing space and
    // {{issue}} go out unchanged.
    EXPECT_EQ(sent, QStringList{QStringLiteral("text:Say {{issue}} 11 ")});

    PromptSnippet::save({}, preferences);
    // The prompts were changed in the preferences, not through the bar; once it is hidden and
    // shown again, its menu has to match them.
    bar->hide();
    bar->show();
    const QList<QAction *> none = bar->promptsMenu()->actions();
    ASSERT_EQ(none.size(), 2) << "only the divider and Edit Prompts";
    EXPECT_TRUE(none[0]->isSeparator());
}

TEST_F(SessionComposerTest, ThePanelToggleFollowsTheHostsPanel)
{
    const CodeSession s = running(1);
    EXPECT_EQ(make(s)->panelButton(), nullptr) << "no binding, no toggle";
    const auto bar = make(s, true);
    ASSERT_NE(bar->panelButton(), nullptr);
    EXPECT_EQ(bar->panelButton()->toolTip(), QStringLiteral("Hide the side panel"));
    // The click goes through the binding: the setter writes panelShown, and the tooltip then names
    // the opposite action.
    bar->panelButton()->click();
    EXPECT_FALSE(panelShown);
    EXPECT_EQ(bar->panelButton()->toolTip(), QStringLiteral("Show the side panel"));
}

TEST_F(SessionComposerTest, ControlAndADigitSendTheSavedPromptInThatPlace)
{
    PromptSnippet::save({{QUuid::createUuid(), QStringLiteral("One"), QStringLiteral("First")},
                         {QUuid::createUuid(), QStringLiteral("Two"), QStringLiteral("Second")}},
                        preferences);
    const CodeSession s = running(1);
    const auto bar = make(s);
    bar->activateWindow();
    // Shortcuts fire only in an active window, so without this wait the key presses below could go
    // nowhere.
    ASSERT_TRUE(QTest::qWaitForWindowActive(bar.get()));
    bar->field()->setFocus();
    QTest::keyClick(bar->field(), Qt::Key_2, Qt::ControlModifier);
    QTest::keyClick(bar->field(), Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(sent, QStringList{QStringLiteral("text:Second")}) << "a place without a prompt sends nothing";
    EXPECT_TRUE(bar->field()->toPlainText().isEmpty());
}

// After /exit the start script's shell is what runs in the terminal: neither the field nor a saved
// prompt (its menu entry or Control and its digit) nor Compact Now types anything; the field keeps
// its text and the bar says why.
TEST_F(SessionComposerTest, NothingIsTypedWhileClaudeDoesNotRunAndTheBarSaysWhy)
{
    PromptSnippet::save({{QUuid::createUuid(), QStringLiteral("One"), QStringLiteral("rm -rf build")}}, preferences);
    const CodeSession s = running(1);
    const auto bar = make(s);
    bar->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(bar.get()));
    // Only claude is gone and the terminal still runs, so a check on the terminal alone would let
    // the text through to the shell.
    terminal_->claude = false;
    EXPECT_FALSE(bar->notSentNote()->isVisible());

    bar->field()->setPlainText(QStringLiteral("touch PWNED"));
    QTest::keyClick(bar->field(), Qt::Key_Return);
    EXPECT_EQ(bar->field()->toPlainText(), QStringLiteral("touch PWNED"));
    EXPECT_TRUE(bar->notSentNote()->isVisible());
    EXPECT_EQ(bar->notSentNote()->text(), u"Claude isn't running in this session. Resume it first.");
    bar->field()->setFocus();
    // The shortcut and the menu entry are tried separately, since each is its own way to send a
    // prompt.
    QTest::keyClick(bar->field(), Qt::Key_1, Qt::ControlModifier);
    const QList<QAction *> items = bar->promptsMenu()->actions();
    ASSERT_FALSE(items.isEmpty());
    items.first()->trigger();
    EXPECT_TRUE(sent.isEmpty()) << sent.join(u'|').toStdString();

    // Claude is back (resumed): the text goes, and the line with it.
    terminal_->claude = true;
    bar->send();
    EXPECT_EQ(sent, QStringList{QStringLiteral("text:touch PWNED")});
    EXPECT_FALSE(bar->notSentNote()->isVisible());
}

// Control and a digit pressed again while the sentence is already there must still show that
// nothing went: the line lights up at each refusal, and fades back.
TEST_F(SessionComposerTest, EachRefusedSendLightsTheSentenceUpAgain)
{
    PromptSnippet::save({{QUuid::createUuid(), QStringLiteral("One"), QStringLiteral("Go on")}}, preferences);
    const CodeSession s = running(1);
    const auto bar = make(s);
    bar->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(bar.get()));
    terminal_->claude = false;
    auto *note = qobject_cast<NotSentNote *>(bar->notSentNote());
    ASSERT_NE(note, nullptr);
    bar->field()->setFocus();

    QTest::keyClick(bar->field(), Qt::Key_1, Qt::ControlModifier);
    ASSERT_TRUE(note->isVisible());
    // A lower bound and not an exact value, as the fade may have begun by the time the level is
    // read.
    EXPECT_GT(note->highlight(), 0.5);
    // Runs the event loop for up to 5 seconds. The level has to reach 0 first, or what is left of
    // the first refusal could pass for the second.
    ASSERT_TRUE(QTest::qWaitFor([&] { return note->highlight() == 0; }, 5000)) << "it fades back";

    QTest::keyClick(bar->field(), Qt::Key_1, Qt::ControlModifier);
    EXPECT_TRUE(note->isVisible());
    EXPECT_GT(note->highlight(), 0.5) << "the second refusal is seen too";
    EXPECT_TRUE(sent.isEmpty()) << sent.join(u'|').toStdString();
}

TEST_F(SessionComposerTest, ANarrowFieldCutsItsPlaceholderWithAnEllipsisAndShowsItWholeOnHover)
{
    const CodeSession s = running(1);
    const auto bar = make(s);
    const QString whole = QStringLiteral("Tell claude something");
    EXPECT_EQ(SessionComposer::placeholder(), whole);

    bar->resize(900, bar->sizeHint().height());
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->field()->placeholderText(), whole);
    EXPECT_TRUE(bar->field()->toolTip().isEmpty());

    // Narrower than the sentence: one line of it, cut, the rest on hover.
    bar->field()->setFixedWidth(QFontMetrics(bar->field()->font()).horizontalAdvance(whole) / 2);
    // Half the sentence's own width, measured in the field's font, forces a cut whatever font the
    // machine uses.
    QCoreApplication::processEvents();
    const QString shown = bar->field()->placeholderText();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_LT(shown.size(), whole.size());
    // The ellipsis is a single character, so dropping the last one has to leave an exact beginning
    // of the sentence.
    EXPECT_TRUE(whole.startsWith(shown.chopped(1))) << shown.toStdString();
    EXPECT_EQ(bar->field()->toolTip(), whole);

    // Typed text hides the placeholder, and with it its tooltip; emptied, both come back.
    bar->field()->setPlainText(QStringLiteral("Run the tests"));
    // No events are run in between, so the tooltip has to follow the text at once.
    EXPECT_TRUE(bar->field()->toolTip().isEmpty());
    bar->field()->clear();
    EXPECT_EQ(bar->field()->toolTip(), whole);

    // Given room again, it shows whole.
    bar->field()->setMinimumWidth(0);
    // setFixedWidth set both the minimum and the maximum, so both have to be released before the
    // field can grow.
    bar->field()->setMaximumWidth(QWIDGETSIZE_MAX);
    bar->resize(900, bar->sizeHint().height());
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->field()->placeholderText(), whole);
    EXPECT_TRUE(bar->field()->toolTip().isEmpty());
}
