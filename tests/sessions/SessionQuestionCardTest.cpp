/*
 * Checks the card on which a user answers Claude's questions and permission requests: first the
 * plain rules in questioncard, then the card alone, then the card as SessionTab lays it over the
 * terminal. The card tests start a running session, change the store through a state or a
 * transcript, and expect the card to follow. What reaches the terminal is read from the inherited
 * list sent, whose entries begin with "keys:" or "text:". An answer goes as Esc and, after a
 * pause, its text, so tests wait for it with sentSoon, while a single key press can be checked at
 * once.
 */
#include "sessions/views/SessionQuestionCard.h"
#include "sessions/views/SessionTab.h"
#include "sessions/views/TerminalHost.h"

#include "WaitingSession.h"
#include "support/QtPrinters.h"
#include "ui/CodeFont.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Item = SessionTranscript::Question::Item;
using Option = SessionTranscript::Question::Option;

// The Esc character. Alone it is the Esc key; followed by "[B" it is the terminal sequence for the
// down arrow.
const QString esc(QChar(27));

// A question with fixed header and text, for rules that depend on nothing but its options and on
// whether several may be picked.
Item item(QList<Option> options, bool multi = false)
{
    return Item{QStringLiteral("Stack"), QStringLiteral("Which database?"), std::move(options), multi};
}

TEST(QuestionCardRules, AnswerOfOneItem)
{
    const QList<Option> options{{QStringLiteral("Postgres (Recommended)"), {}}, {QStringLiteral("SQLite"), {}},
                                {QStringLiteral("MySQL"), {}}};
    // picked holds indexes into options. other is the typed text, where nullopt means nothing was
    // typed; an answer of nullopt means the item is still open.
    struct Case
    {
        bool multi;
        QSet<int> picked;
        std::optional<QString> other;
        std::optional<QString> answer;
    };
    // Typed text is trimmed and wins over picks, but blanks count as nothing typed and let the
    // pick speak. Several picks are joined in the order of the options, not of picking: {2, 1}
    // gives "SQLite; MySQL". The "(Recommended)" mark never becomes part of an answer here.
    const Case cases[] = {
        {false, {}, std::nullopt, std::nullopt},
        {false, {0}, std::nullopt, QStringLiteral("Postgres")},
        {false, {1}, QStringLiteral("  Oracle \n"), QStringLiteral("Oracle")},
        {false, {1}, QStringLiteral("   "), QStringLiteral("SQLite")},
        {true, {2, 1}, std::nullopt, QStringLiteral("SQLite; MySQL")},
        {true, {2, 1}, QStringLiteral("Both"), QStringLiteral("Both")},
        // Picks the item no longer has are left out.
        {true, {7, 0}, std::nullopt, QStringLiteral("Postgres")},
        {true, {9}, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(questioncard::answer(item(options, c.multi), c.picked, c.other), c.answer)
            << c.other.value_or(QStringLiteral("-")).toStdString();
}

TEST(QuestionCardRules, LabelsProgressAndPermissionTitles)
{
    // The mark is cut from the label in exactly this spelling, while isRecommended also accepts it
    // in lower case; a lower-case mark therefore stays in the label.
    EXPECT_EQ(questioncard::shownLabel(QStringLiteral("Postgres (Recommended)")), QStringLiteral("Postgres"));
    EXPECT_EQ(questioncard::shownLabel(QStringLiteral("Postgres (recommended)")), QStringLiteral("Postgres (recommended)"));
    EXPECT_TRUE(questioncard::isRecommended(QStringLiteral("Postgres (recommended)")));
    EXPECT_FALSE(questioncard::isRecommended(QStringLiteral("Postgres")));

    EXPECT_EQ(questioncard::progressLine(3, 3), QStringLiteral("Ready to send."));
    EXPECT_EQ(questioncard::progressLine(1, 3), QStringLiteral("1 of 3 answered. Any left go as \"your call\"."));

    // Tool names are matched with their case, so "bash" falls through to the general title that
    // repeats the name. With no tool known, the title speaks of permission alone.
    const std::pair<std::optional<QString>, QString> titles[] = {
        {std::nullopt, QStringLiteral("Claude needs your permission")},
        {QStringLiteral("Bash"), QStringLiteral("Claude wants to run a command")},
        {QStringLiteral("Edit"), QStringLiteral("Claude wants to change a file")},
        {QStringLiteral("MultiEdit"), QStringLiteral("Claude wants to change a file")},
        {QStringLiteral("Write"), QStringLiteral("Claude wants to change a file")},
        {QStringLiteral("NotebookEdit"), QStringLiteral("Claude wants to change a file")},
        {QStringLiteral("WebFetch"), QStringLiteral("Claude wants to go online")},
        {QStringLiteral("WebSearch"), QStringLiteral("Claude wants to go online")},
        {QStringLiteral("Read"), QStringLiteral("Claude wants to use Read")},
        {QStringLiteral("bash"), QStringLiteral("Claude wants to use bash")},
    };
    for (const auto &[tool, title] : titles)
        EXPECT_EQ(questioncard::permissionTitle(tool), title) << tool.value_or(QStringLiteral("none")).toStdString();
}

// One question with one choice, the form in which a click on an option sends at once. The empty
// description of SQLite must not produce a label.
const QByteArray loneQuestion = R"json([{"header":"Stack","question":"Which database?","multiSelect":false,
    "options":[{"label":"Postgres (Recommended)","description":"The usual"},{"label":"SQLite","description":""}]}])json";
// The first question has no multiSelect field and so takes a single choice; the second takes
// several.
const QByteArray twoQuestions = R"json([{"header":"","question":"Which database?","options":[{"label":"Postgres"},{"label":"SQLite"}]},
    {"header":"Tests","question":"Which checks?","multiSelect":true,"options":[{"label":"Unit"},{"label":"Lint"},{"label":"E2E"}]}])json";

// gtest builds a new object of this class for each test and destroys it after the test body, so
// cards made as locals are gone before the store they were given.
class SessionQuestionCardTest : public ::testing::Test, public WaitingSessionFixture
{
protected:
    //! What the terminal got within the half second answers take to be typed.
    // What was typed once `expected` entries arrived (or five seconds went by), and a moment more
    // in which nothing else may come; the answer goes 0.4 s after the Esc, later on a loaded machine.
    QStringList sentSoon(qsizetype expected)
    {
        (void)QTest::qWaitFor([&] { return sent.size() >= expected; }, 5000);
        // With 0 expected the wait above ends at once, so these 600 ms are the whole window and
        // must outlast the 0.4 s pause before an answer's text. Otherwise 150 ms remain to catch
        // an entry too many.
        QTest::qWait(expected == 0 ? 600 : 150);
        // Everything sent since the list was last cleared, not just what came during this call.
        return sent;
    }

    //! The card of `session`, waiting on the user, shown at `size`.
    std::unique_ptr<SessionQuestionCard> shownCard(const CodeSession &session, QSize size)
    {
        // The session is waiting before the card is built, so the card starts out with the
        // permission form.
        store.applyState(SessionState::needsYou, session.id);
        auto card = std::make_unique<SessionQuestionCard>(store, session.id);
        card->resize(size);
        card->show();
        return card;
    }
};

} // namespace

TEST_F(SessionQuestionCardTest, AwaitingAnswerNeedsARunningTerminalAndAQuestionOrNeedsYou)
{
    const CodeSession s = running(1);
    EXPECT_FALSE(store.isAwaitingAnswer(s.id));
    store.applyState(SessionState::needsYou, s.id);
    EXPECT_TRUE(store.isAwaitingAnswer(s.id));
    // Back at work with no question open, the session no longer waits.
    store.applyState(SessionState::working, s.id);
    EXPECT_FALSE(store.isAwaitingAnswer(s.id));
    ASSERT_TRUE(readTranscript(s.id, askingTranscript(loneQuestion)));
    EXPECT_TRUE(store.isAwaitingAnswer(s.id)) << "an open question while working";
    // The question is still open in the transcript; what changes is the terminal, and that alone
    // ends the waiting.
    terminal_->terminate();
    EXPECT_FALSE(store.isAwaitingAnswer(s.id)) << "an open question without a running terminal";
    EXPECT_FALSE(store.isAwaitingAnswer(WaitingSessionFixture::made(9).id)) << "no terminal at all";
}

TEST_F(SessionQuestionCardTest, ALoneSingleChoiceIsSentByAClickOnAnOption)
{
    const CodeSession s = running(1);
    ASSERT_TRUE(readTranscript(s.id, askingTranscript(loneQuestion)));
    SessionQuestionCard card(store, s.id);
    card.resize(600, 400);
    card.show();
    ASSERT_TRUE(card.showsQuestion());
    EXPECT_EQ(card.title(), QStringLiteral("Claude is asking"));
    EXPECT_FALSE(card.sendButton()->isVisible()) << "a click on an option sends";
    const QList<QWidget *> tiles = card.tiles(0);
    // The tiles are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(tiles.size(), 2);
    // The mark leaves the label's text and comes back as a label of its own on the tile.
    EXPECT_EQ(tiles[0]->findChild<QLabel *>(QStringLiteral("optionLabel"))->text(), QStringLiteral("Postgres"));
    EXPECT_NE(tiles[0]->findChild<QLabel *>(QStringLiteral("recommended")), nullptr);
    EXPECT_EQ(tiles[1]->findChild<QLabel *>(QStringLiteral("optionDescription")), nullptr);
    EXPECT_EQ(tiles[1]->findChild<QLabel *>(QStringLiteral("recommended")), nullptr);

    QTest::mouseClick(tiles[0], Qt::LeftButton);
    // Esc has to arrive before the text. The text quotes the question and gives the short label,
    // without the mark.
    EXPECT_EQ(sentSoon(2), (QStringList{QStringLiteral("keys:") + esc,
                                       QStringLiteral("text:My answer to \"Which database?\": Postgres")}));
}

TEST_F(SessionQuestionCardTest, ReturnSendsTypedTextAndNothingForBlanks)
{
    const CodeSession s = running(1);
    ASSERT_TRUE(readTranscript(s.id, askingTranscript(loneQuestion)));
    SessionQuestionCard card(store, s.id);
    card.show();
    QLineEdit *field = card.otherField(0);
    ASSERT_NE(field, nullptr);

    // A field of blanks holds no answer: Return does not tell Claude the user has no preference.
    QTest::keyClicks(field, QStringLiteral("   "));
    // Typing brings up the send button that a lone choice otherwise hides, but blanks leave it
    // disabled.
    EXPECT_TRUE(card.sendButton()->isVisible());
    EXPECT_FALSE(card.sendButton()->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(sentSoon(0).isEmpty());

    field->clear();
    // QLineEdit emits textEdited for the user's edits and not for clear(), so the card is told
    // separately that the text is gone.
    card.setOther(0, QString());
    // The blanks around the words are trimmed before sending.
    QTest::keyClicks(field, QStringLiteral(" Use DuckDB "));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(sentSoon(2), (QStringList{QStringLiteral("keys:") + esc,
                                       QStringLiteral("text:My answer to \"Which database?\": Use DuckDB")}));
    EXPECT_TRUE(field->text().isEmpty()) << "a sent answer empties the card";
}

TEST_F(SessionQuestionCardTest, TypingReplacesASingleChoiceAndDeletingLeavesNoAnswer)
{
    const CodeSession s = running(1);
    ASSERT_TRUE(readTranscript(s.id, askingTranscript(twoQuestions)));
    SessionQuestionCard card(store, s.id);
    card.show();
    EXPECT_EQ(card.title(), QStringLiteral("Claude has 2 questions"));
    card.pick(0, 1);
    EXPECT_EQ(card.answer(0), QStringLiteral("SQLite"));
    // Typing takes the pick away instead of merely covering it.
    card.setOther(0, QStringLiteral("x"));
    EXPECT_EQ(card.answer(0), QStringLiteral("x"));
    card.setOther(0, QString());
    // Had the pick of SQLite survived, it would be the answer again, as questioncard::answer falls
    // back on picks when no text is typed.
    EXPECT_EQ(card.answer(0), std::nullopt);
    EXPECT_TRUE(sent.isEmpty()) << "two questions are never sent by a pick";
}

TEST_F(SessionQuestionCardTest, TwoQuestionsGoTogetherWithTheUnansweredOneAsYourCall)
{
    const CodeSession s = running(1);
    ASSERT_TRUE(readTranscript(s.id, askingTranscript(twoQuestions)));
    SessionQuestionCard card(store, s.id);
    card.show();
    // Sending needs at least one answer, though not all of them: one pick below is enough.
    EXPECT_FALSE(card.sendButton()->isEnabled());
    EXPECT_EQ(card.progress(), QStringLiteral("0 of 2 answered. Any left go as \"your call\"."));
    card.pick(0, 0);
    EXPECT_EQ(card.progress(), QStringLiteral("1 of 2 answered. Any left go as \"your call\"."));
    ASSERT_TRUE(card.sendButton()->isEnabled());
    card.sendButton()->click();
    // Several answers go as one message, numbered, each below its question and indented by three
    // blanks. The open question is listed as well, with words that leave the choice to Claude.
    EXPECT_EQ(sentSoon(2), (QStringList{QStringLiteral("keys:") + esc,
                                       QStringLiteral("text:My answers to your questions:\n\n1. Which database?\n   Postgres\n"
                                                      "2. Which checks?\n   No preference: your call.")}));
    // Sending clears the picks, so the count starts again at 0.
    EXPECT_EQ(card.progress(), QStringLiteral("0 of 2 answered. Any left go as \"your call\"."));
}

TEST_F(SessionQuestionCardTest, MultiSelectPicksGoInOptionOrderOnCommandReturn)
{
    const CodeSession s = running(1);
    ASSERT_TRUE(readTranscript(s.id, askingTranscript(twoQuestions)));
    SessionQuestionCard card(store, s.id);
    card.show();
    EXPECT_TRUE(card.sendButton()->property("prominent").toBool()) << "the card's primary action";
    // Clicks toggle: E2E, Lint and Unit are switched on and the second click on Unit switches it
    // off, which leaves Lint and E2E, picked in reverse order.
    QTest::mouseClick(card.tiles(1)[2], Qt::LeftButton);
    QTest::mouseClick(card.tiles(1)[1], Qt::LeftButton);
    QTest::mouseClick(card.tiles(1)[0], Qt::LeftButton);
    QTest::mouseClick(card.tiles(1)[0], Qt::LeftButton);
    EXPECT_EQ(card.answer(1), QStringLiteral("Lint; E2E"));
    card.pick(0, 1);
    EXPECT_EQ(card.progress(), QStringLiteral("Ready to send."));
    // Having every question answered is not yet sending; with two questions that takes the button
    // or the shortcut.
    EXPECT_TRUE(sent.isEmpty());
    // Qt reports the Command key of macOS as ControlModifier. The field is empty, and the shortcut
    // still sends the whole card, including the picks of the other question.
    QTest::keyClick(card.otherField(0), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(sentSoon(2), (QStringList{QStringLiteral("keys:") + esc,
                                       QStringLiteral("text:My answers to your questions:\n\n1. Which database?\n   SQLite\n"
                                                      "2. Which checks?\n   Lint; E2E")}));
}

TEST_F(SessionQuestionCardTest, DismissSendsEscAndKeepsThePicks)
{
    const CodeSession s = running(1);
    ASSERT_TRUE(readTranscript(s.id, askingTranscript(twoQuestions)));
    SessionQuestionCard card(store, s.id);
    card.show();
    card.pick(0, 0);
    card.dismissButton()->click();
    // Read without waiting: dismissing is a single key with no text to follow.
    EXPECT_EQ(sent, QStringList{QStringLiteral("keys:") + esc});
    // The question is still the same one, so a dismissal does not lose what was picked.
    EXPECT_EQ(card.answer(0), QStringLiteral("Postgres"));
    // Another question clears what was picked.
    ASSERT_TRUE(readTranscript(s.id, askingTranscript(twoQuestions, "q2")));
    // Questions and options are the same as before and just the id is new, so it is the id that
    // decides whether picks are kept.
    EXPECT_EQ(card.answer(0), std::nullopt);
}

TEST_F(SessionQuestionCardTest, ThePermissionFormSaysWhatClaudeWantsAndPressesTheKeys)
{
    const CodeSession s = running(1);
    store.applyState(SessionState::needsYou, s.id);
    // Declared before the card, so that it outlives the callback that refers to it.
    bool hidden = false;
    SessionQuestionCard card(store, s.id, [&hidden] { hidden = true; });
    card.show();
    // No transcript has been read, so there is neither a question nor a tool call to describe,
    // just the state.
    ASSERT_FALSE(card.showsQuestion());
    EXPECT_EQ(card.title(), QStringLiteral("Claude needs your permission"));
    EXPECT_EQ(card.detailLabel()->text(), QStringLiteral("Look at the terminal for what it wants to do."));

    QStringList command;
    for (int i = 1; i <= 10; ++i)
        command.append(QStringLiteral("echo %1").arg(i));
    // A tool call without a result is what the form describes. The command is quoted as JSON,
    // since its line breaks may not stand bare in a string.
    ASSERT_TRUE(readTranscript(s.id, lines::prompt("10:00:00", QStringLiteral("Go"))
                                         + lines::toolUse("10:00:05", "b1", "Bash",
                                                          R"({"command":)" + lines::quoted(command.join(u'\n')) + "}")));
    EXPECT_EQ(card.title(), QStringLiteral("Claude wants to run a command"));
    // Eight lines shown, the eighth cut at its end since more follows.
    const QStringList shown = card.detailLabel()->text().split(u'\n');
    // Ten lines went in. The count is asserted because the last line is looked at next.
    ASSERT_EQ(shown.size(), 8) << card.detailLabel()->text().toStdString();
    EXPECT_EQ(shown.mid(0, 7), command.mid(0, 7));
    EXPECT_EQ(shown.last(), QStringLiteral("echo 8…"));
    EXPECT_EQ(card.detailLabel()->toolTip(), command.join(u'\n')) << "the whole command on hover";
    EXPECT_EQ(card.detailLabel()->font().family(), theme::codeFont(TextStyle::Callout).family());
    EXPECT_EQ(card.detailLabel()->font().pixelSize(), theme::textSize(TextStyle::Callout));
    EXPECT_TRUE(card.detailLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);

    // Allow is the one drawn as the primary button; all three are of the large size.
    for (const QString &text : {QStringLiteral("Deny"), QStringLiteral("Allow, and Don't Ask Again"), QStringLiteral("Allow")})
        EXPECT_GE(card.permissionButton(text)->height(), 32) << text.toStdString();
    // Exactly one of the three may carry the property, or the primary action would no longer stand
    // out.
    EXPECT_TRUE(card.permissionButton(QStringLiteral("Allow"))->property("prominent").toBool());
    EXPECT_FALSE(card.permissionButton(QStringLiteral("Deny"))->property("prominent").toBool());
    EXPECT_FALSE(card.permissionButton(QStringLiteral("Allow, and Don't Ask Again"))->property("prominent").toBool());
    card.permissionButton(QStringLiteral("Deny"))->click();
    // Deny is the Esc key, the same key that dismisses a question.
    EXPECT_EQ(sent, QStringList{QStringLiteral("keys:") + esc});
    // Emptied between clicks, so that the keys of one button are not taken for those of the next.
    sent.clear();
    card.permissionButton(QStringLiteral("Allow"))->click();
    EXPECT_EQ(sent, QStringList{QStringLiteral("keys:\r")});
    sent.clear();
    card.permissionButton(QStringLiteral("Allow, and Don't Ask Again"))->click();
    // The down arrow goes at once and Return follows on its own, as two separate entries. Allow
    // needs Return alone.
    EXPECT_EQ(sent, QStringList{QStringLiteral("keys:") + esc + QStringLiteral("[B")}) << "the Return comes after a pause";
    EXPECT_EQ(sentSoon(2), (QStringList{QStringLiteral("keys:") + esc + QStringLiteral("[B"), QStringLiteral("keys:\r")}));

    QTest::mouseClick(card.findChild<QWidget *>(QStringLiteral("hideCard")), Qt::LeftButton);
    // Hiding is reported through the callback given to the constructor.
    EXPECT_TRUE(hidden);

    // Its result in, the call is no longer pending.
    ASSERT_TRUE(readTranscript(s.id, lines::prompt("10:00:00", QStringLiteral("Go"))
                                         + lines::toolUse("10:00:05", "b1", "Bash", R"({"command":"ls"})")
                                         + lines::toolResult("10:00:06", "b1")));
    // The session still needs the user, so the form stays, but with the general title.
    EXPECT_EQ(card.title(), QStringLiteral("Claude needs your permission"));
}

// The cut counts lines as shown: a long command without line breaks wraps, and stops after eight.
TEST_F(SessionQuestionCardTest, APermissionDetailIsCutAfterEightShownLines)
{
    const CodeSession s = running(1);
    // Narrow on purpose, so that the command has to wrap.
    const auto card = shownCard(s, QSize(420, 400));
    QStringList words;
    for (int i = 1; i <= 200; ++i)
        words.append(QStringLiteral("--flag%1").arg(i));
    const QString command = QStringLiteral("run ") + words.join(u' ');
    ASSERT_TRUE(readTranscript(s.id, lines::prompt("10:00:00", QStringLiteral("Go"))
                                         + lines::toolUse("10:00:05", "b1", "Bash", R"({"command":)" + lines::quoted(command) + "}")));
    QLabel *detail = card->detailLabel();
    ASSERT_NE(detail, nullptr);
    // Wrapping depends on the width the layout gives the label. The command has no line break of
    // its own, so one in the label's text shows that the wrapping has been done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return detail->text().contains(u'\n'); }));
    const QStringList shown = detail->text().split(u'\n');
    EXPECT_EQ(shown.size(), 8);
    // The blank after --flag1 tells it from --flag10 and the like, and shows that the line goes on
    // after it.
    EXPECT_TRUE(shown.first().startsWith(QStringLiteral("run --flag1 ")));
    EXPECT_TRUE(shown.last().endsWith(QStringLiteral("…")));
    // Measured with the label's own font: a line wider than the label would be clipped or wrapped
    // again, which would make the eight lines more than eight.
    for (const QString &line : shown)
        EXPECT_LE(detail->fontMetrics().horizontalAdvance(line), detail->contentsRect().width()) << line.toStdString();

    // A short call shows whole, and none at all gives the line that points at the terminal.
    ASSERT_TRUE(readTranscript(s.id, lines::prompt("10:00:00", QStringLiteral("Go"))
                                         + lines::toolUse("10:00:05", "b2", "Bash", R"({"command":"ls -la"})")));
    EXPECT_EQ(card->detailLabel()->text(), QStringLiteral("ls -la"));
    // The tooltip is for commands that were cut; a whole one needs none.
    EXPECT_TRUE(card->detailLabel()->toolTip().isEmpty());
    ASSERT_TRUE(readTranscript(s.id, lines::prompt("10:00:00", QStringLiteral("Go"))
                                         + lines::toolUse("10:00:05", "b3", "Bash", R"({"command":""})")));
    // An empty command counts as nothing to show.
    EXPECT_EQ(card->detailLabel()->text(), QStringLiteral("Look at the terminal for what it wants to do."));
    EXPECT_TRUE(card->detailLabel()->isVisible());
    // The label for commands is hidden here while the one above is visible, so detailLabel()
    // returns whichever of the two labels is in use and should be asked for again after a change.
    EXPECT_FALSE(card->findChild<QLabel *>(QStringLiteral("permissionDetail"))->isVisible());
}

// A command shows as it stands: its indentation, tabs and blank lines are part of it.
TEST_F(SessionQuestionCardTest, APermissionDetailKeepsTheCommandsIndentation)
{
    const CodeSession s = running(1);
    const auto card = shownCard(s, QSize(640, 400));
    // Blanks at the start of a line are kept, those at its end dropped. The commands are short
    // enough for the 640 wide card that no line wraps and the lines compare one to one.
    const struct
    {
        const char *what;
        QString command;
        QStringList shown;
    } cases[] = {
        {"indented lines", QStringLiteral("for f in *.ts; do\n  npx tsc $f\n    echo done\ndone"),
         {QStringLiteral("for f in *.ts; do"), QStringLiteral("  npx tsc $f"), QStringLiteral("    echo done"), QStringLiteral("done")}},
        {"a tab", QStringLiteral("if true; then\n\tmake test\nfi"),
         {QStringLiteral("if true; then"), QStringLiteral("\tmake test"), QStringLiteral("fi")}},
        {"a blank line", QStringLiteral("cd web\n\n  npm test"), {QStringLiteral("cd web"), QString(), QStringLiteral("  npm test")}},
        {"an indented first line", QStringLiteral("  ls -la"), {QStringLiteral("  ls -la")}},
        {"blanks at line ends dropped", QStringLiteral("make  \n  test   "), {QStringLiteral("make"), QStringLiteral("  test")}},
    };
    int call = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new id for each round, b1, b2 and so on, makes it a new call and not the last one read
        // again.
        const QByteArray id = "b" + QByteArray::number(++call);
        ASSERT_TRUE(readTranscript(s.id, lines::prompt("10:00:00", QStringLiteral("Go"))
                                             + lines::toolUse("10:00:05", id.constData(), "Bash",
                                                              R"({"command":)" + lines::quoted(c.command) + "}")));
        // An empty line comes back from split as an empty string, which Qt treats as equal to the
        // null QString() in the table.
        EXPECT_EQ(card->detailLabel()->text().split(u'\n'), c.shown);
    }
}

TEST_F(SessionQuestionCardTest, NothingIsSentToAStoppedTerminal)
{
    const CodeSession s = running(1);
    ASSERT_TRUE(readTranscript(s.id, askingTranscript(loneQuestion)));
    SessionQuestionCard card(store, s.id);
    card.show();
    // The card was built while the terminal ran, so the check has to happen when something is
    // sent.
    terminal_->terminate();
    // For a lone question a pick would send at once, and the dismissal would send Esc. Neither may
    // leave a trace, even after the pause.
    card.pick(0, 1);
    card.dismissButton()->click();
    EXPECT_TRUE(sentSoon(0).isEmpty());
}

TEST_F(SessionQuestionCardTest, TheTabLaysTheCardOverItsTerminalWhileTheSessionWaits)
{
    const CodeSession s = running(1);
    SessionTab tab(SessionsEnvironment{store, preferences}, s, false);
    tab.resize(1200, 700);
    // Shown for real, since isVisible() is false for any widget whose window is not shown.
    tab.show();
    EXPECT_EQ(tab.card(), nullptr);
    ASSERT_NE(tab.composer(), nullptr);
    store.applyState(SessionState::needsYou, s.id);
    ASSERT_NE(tab.card(), nullptr);
    EXPECT_FALSE(tab.card()->showsQuestion());
    QWidget *slot = tab.findChild<QWidget *>(QStringLiteral("cardSlot"));
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->parentWidget(), tab.terminalHost()) << "over the terminal, not beside it";
    // The same slot and effect serve the cards that come later, so both pointers are used to the
    // end of the test.
    auto *fade = qobject_cast<QGraphicsOpacityEffect *>(slot->graphicsEffect());
    ASSERT_NE(fade, nullptr);
    // It slides up into its place and fades in.
    EXPECT_GT(slot->geometry().bottom(), tab.terminalHost()->height() - 17) << "it starts below its place";
    EXPECT_LT(fade->opacity(), 1.0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return fade->opacity() == 1.0; }, 3000));
    // QRect::bottom() is the last row inside, y + height - 1, hence 17 for a gap of 16: in a host
    // 700 high it is row 683, with rows 684 to 699 free.
    EXPECT_EQ(slot->geometry().bottom(), tab.terminalHost()->height() - 17) << "16 points from the bottom edge";
    EXPECT_EQ(slot->width(), tab.terminalHost()->width() - 32) << "16 points in at each side";
    // One point of tolerance, as an odd remainder cannot be split evenly between the sides.
    EXPECT_NEAR(slot->x() + slot->width() / 2.0, tab.terminalHost()->width() / 2.0, 1) << "centred";
    // Wide enough that the limit decides the width and no longer the margins.
    tab.resize(2000, 700);
    // Lets the layout catch up with the new size before it is measured.
    QCoreApplication::processEvents();
    EXPECT_EQ(slot->width(), 820) << "at most 820 wide";
    EXPECT_NEAR(slot->x() + slot->width() / 2.0, tab.terminalHost()->width() / 2.0, 1) << "centred";
    ASSERT_NE(tab.askButton(), nullptr);
    EXPECT_FALSE(tab.askButton()->isVisible());

    // No transcript: the request's key is "permission". Hidden, the card gives way to the button.
    EXPECT_EQ(tab.askKey(), QStringLiteral("permission"));
    QTest::mouseClick(tab.card()->findChild<QWidget *>(QStringLiteral("hideCard")), Qt::LeftButton);
    // The tab gives up its card at once, while the slot stays visible until the slide is over.
    EXPECT_EQ(tab.card(), nullptr);
    EXPECT_TRUE(slot->isVisible()) << "the hidden card slides away rather than vanishing";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !slot->isVisible(); }, 3000)) << "and is gone once it has";
    EXPECT_EQ(slot->findChild<SessionQuestionCard *>(), nullptr);
    EXPECT_TRUE(tab.askButton()->isVisible());
    EXPECT_EQ(tab.askButton()->text(), QStringLiteral("Claude is asking"));
    // right() is the last column inside, so 13 stands for a gap of 12.
    EXPECT_EQ(tab.askButton()->geometry().right(), tab.terminalHost()->width() - 13) << "at the trailing end";
    // Not waiting: neither card nor button, whatever was hidden; the same key waiting again stays hidden.
    store.applyState(SessionState::working, s.id);
    EXPECT_EQ(tab.card(), nullptr);
    EXPECT_FALSE(tab.askButton()->isVisible());
    store.applyState(SessionState::needsYou, s.id);
    // The key is "permission" again, the one that was hidden.
    EXPECT_EQ(tab.card(), nullptr);
    EXPECT_TRUE(tab.askButton()->isVisible());
    // The button brings the card back.
    tab.askButton()->click();
    EXPECT_NE(tab.card(), nullptr);
    EXPECT_FALSE(tab.askButton()->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return fade->opacity() == 1.0; }, 3000));
    EXPECT_EQ(slot->geometry().bottom(), tab.terminalHost()->height() - 17);

    store.applyState(SessionState::idle, s.id);
    EXPECT_EQ(tab.card(), nullptr);
    EXPECT_FALSE(tab.askButton()->isVisible());

    // Hidden again, a question with its own id shows its card at once.
    store.applyState(SessionState::needsYou, s.id);
    // Bringing the card back with the button also ended the hiding, so the same key shows its card
    // again after the idle spell.
    ASSERT_NE(tab.card(), nullptr);
    QTest::mouseClick(tab.card()->findChild<QWidget *>(QStringLiteral("hideCard")), Qt::LeftButton);
    EXPECT_EQ(tab.card(), nullptr);
    ASSERT_TRUE(readTranscript(s.id, askingTranscript(loneQuestion)));
    // The question has its own key, which does not match the hidden one, so the card appears
    // without the button.
    EXPECT_NE(tab.askKey(), QStringLiteral("permission"));
    EXPECT_NE(tab.card(), nullptr);
    EXPECT_FALSE(tab.askButton()->isVisible());
    // The card that was on its way out leaves the new one alone in its place: hidden at once,
    // gone at the next turn of the event loop.
    const auto shownCards = [&] {
        // findChildren also returns a card that is waiting to be deleted, so visible ones are
        // counted apart from existing ones.
        const QList<SessionQuestionCard *> cards = slot->findChildren<SessionQuestionCard *>();
        return std::count_if(cards.cbegin(), cards.cend(), [](const QWidget *card) { return card->isVisible(); });
    };
    // Checked before the event loop runs again, when the old card may still exist but must not
    // show.
    EXPECT_EQ(shownCards(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return fade->opacity() == 1.0 && slot->findChildren<SessionQuestionCard *>().size() == 1; },
                                3000));
    // The slide-out that was under way would have ended by hiding the slot; begun for the old
    // card, it must not take the new one with it.
    EXPECT_TRUE(slot->isVisible());
    EXPECT_EQ(slot->geometry().bottom(), tab.terminalHost()->height() - 17);
}
