/*
 * Works the Ask page through its own field, keys and buttons, over a real conversation store and a
 * fake claude program, and reads back the labels, bubbles and button states. The conversation
 * belongs to the store and not to the page, so two pages over the same store and org carry on the
 * same one. A click only starts a run, and the tests wait through idle() before they look at the
 * answer. The store's context callback records the metrics window and team it was given, which
 * shows that a conversation keeps the scope of its first question. The last test is apart from
 * this and checks how the settings section stores its two fields.
 */
#include "claude/AskOrgPage.h"

#include "claude/AskConversations.h"
#include "claude/ClaudeFeature.h"
#include "claude/ClaudeSettings.h"
#include "claude/QuestionField.h"
#include "FakeClaude.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Searches the whole widget tree by object name and returns the texts in the order found, so a
// comparison with a list also checks the order. With no such button the list is empty.
QStringList buttonTexts(const QWidget &page, const QString &name)
{
    QStringList texts;
    for (const QPushButton *button : page.findChildren<QPushButton *>(name))
        texts.append(button->text());
    return texts;
}

class AskOrgPageTest : public ::testing::Test
{
protected:
    // Asks the store, not the page, whether the run is over. The checks on the page that follow
    // therefore also require it to have taken up the store's change by then.
    bool idle() const
    {
        return turnUntil([this] {
            const auto *conversation = store.conversation(QStringLiteral("acme"));
            return conversation && !conversation->working;
        });
    }

    FakeClaude fake;
    claude::ClaudeRunner runner{{}};
    //! The metrics window each first question's context was built for.
    QList<qint64> contextWindows;
    //! The team each first question's context was built for.
    QList<std::optional<QString>> contextTeams;
    // Returns no files, because these tests only look at the scope. The two lists are declared
    // above it since the callback appends to them, and the page comes after the store it refers
    // to, so it is destroyed first.
    AskConversations store{runner, [this](const QString &, const AskConversations::Scope &scope) {
                               contextWindows.append(scope.window.code);
                               contextTeams.append(scope.teamID);
                               return QMap<QString, QByteArray>{};
                           }};
    AskOrgPage page{store, QStringLiteral("acme"), QStringLiteral("Acme Inc"), MetricsWindow{30}};
};

} // namespace

TEST_F(AskOrgPageTest, AnEmptyConversationOffersTheExamples)
{
    page.show();
    EXPECT_EQ(buttonTexts(page, QStringLiteral("example")), AskOrgPage::exampleQuestions());
    // The text of every label is gathered, so the checks don't depend on which label carries a
    // phrase.
    const QList<QLabel *> labels = page.findChildren<QLabel *>();
    QStringList texts;
    for (const QLabel *label : labels)
        texts.append(label->text());
    EXPECT_TRUE(texts.contains(QStringLiteral("Ask about Acme Inc")));
    EXPECT_TRUE(texts.join(u'\n').contains(QStringLiteral("delivery for the last 30 days and before")));
    EXPECT_EQ(page.placeholder(), u"Ask about the org");
    EXPECT_FALSE(page.askButton()->isEnabled());
    EXPECT_TRUE(page.askButton()->property("prominent").toBool()) << "Ask is the primary button";
    // isHidden() tells whether the button itself was hidden, whatever the state of its parents.
    EXPECT_TRUE(page.newConversationButton()->isHidden());
}

TEST_F(AskOrgPageTest, AnExampleAsksAtOnceAndTheAnswerShowsBelowIt)
{
    fake.setReply("**Two** epics wait on reviews.");
    page.show();
    // A draft left in the field shows that the example is what gets sent, and that the field is
    // emptied all the same.
    page.questionField()->setText(QStringLiteral("draft"));
    page.findChildren<QPushButton *>(QStringLiteral("example")).first()->click();
    EXPECT_EQ(page.questionField()->text(), u"");
    // These three checks come before the wait: the question's bubble and Stop appear with the
    // click, and a new conversation can't be started during a run.
    EXPECT_EQ(page.bubbleTexts(), QStringList{AskOrgPage::exampleQuestions().first()});
    EXPECT_FALSE(page.stopButton()->isHidden());
    EXPECT_FALSE(page.newConversationButton()->isEnabled());
    ASSERT_TRUE(idle());
    EXPECT_EQ(contextWindows, QList<qint64>{30});
    // bubbleTexts() gives the reply with its Markdown marks, as claude wrote it.
    EXPECT_EQ(page.bubbleTexts(), (QStringList{AskOrgPage::exampleQuestions().first(), "**Two** epics wait on reviews."}));
    EXPECT_TRUE(page.findChildren<QPushButton *>(QStringLiteral("example")).isEmpty());
    EXPECT_EQ(page.placeholder(), u"Ask a follow-up");
    EXPECT_TRUE(page.stopButton()->isHidden());

    // Two blanks are no question, so Ask stays disabled. The typed words then join those blanks in
    // the field, and the run still receives just "Who reviews?".
    page.questionField()->setText(QStringLiteral("  "));
    EXPECT_FALSE(page.askButton()->isEnabled());
    QTest::keyClicks(page.questionField(), QStringLiteral("Who reviews?"));
    QTest::keyClick(page.questionField(), Qt::Key_Return);
    ASSERT_TRUE(idle());
    EXPECT_EQ(fake.standardInput(), u"Who reviews?");
    // Two questions and two replies.
    EXPECT_EQ(page.bubbleTexts().size(), 4);

    page.newConversationButton()->click();
    EXPECT_EQ(page.bubbleTexts(), QStringList());
    EXPECT_EQ(buttonTexts(page, QStringLiteral("example")).size(), 6);
}

TEST_F(AskOrgPageTest, AShortQuestionStaysOnOneLineAndALongOneWrapsShortOfTheEdge)
{
    fake.setReply("Fine.");
    // Sized before it is shown, so that the widths measured below come from a page 900 wide.
    page.resize(900, 600);
    page.show();
    const QString shortQuestion = AskOrgPage::exampleQuestions().first();
    // 32 characters eight times over make 256, enough to need a second line. The text ends in a
    // space, which asking trims, hence the trimmed() in the lookup below.
    const QString longQuestion = QStringLiteral("Which of the open pull requests ").repeated(8);
    page.questionField()->setText(shortQuestion);
    page.askButton()->click();
    ASSERT_TRUE(idle());
    page.questionField()->setText(longQuestion);
    page.askButton()->click();
    ASSERT_TRUE(idle());
    // Lets pending layout work finish before any geometry is read.
    QCoreApplication::processEvents();
    QHash<QString, QLabel *> shown;
    for (QLabel *label : page.findChildren<QLabel *>())
        shown.insert(label->text(), label);
    // value() gives null for a text that no label shows, which the assertion below catches before
    // either pointer is used.
    QLabel *one = shown.value(shortQuestion);
    QLabel *many = shown.value(longQuestion.trimmed());
    ASSERT_TRUE(one && many);
    // As many lines as its height holds: one for a question much narrower than the page.
    EXPECT_LT(one->height(), 2 * one->fontMetrics().lineSpacing()) << "a short question is not wrapped";
    EXPECT_GE(one->width(), one->fontMetrics().horizontalAdvance(shortQuestion));
    EXPECT_GE(many->height(), 2 * many->fontMetrics().lineSpacing()) << "a long one wraps";
    // 80 points stay free before the user's bubble.
    const QWidget *bubble = many->parentWidget();
    // The label sits in its bubble and the bubble in a row. A widget's x() is relative to its
    // parent, so the bubble's x() is the free space to its left.
    const QWidget *row = bubble->parentWidget();
    EXPECT_GE(bubble->x(), 80);
    EXPECT_LE(bubble->geometry().right(), row->width());
}

TEST_F(AskOrgPageTest, TheLastMessageComesIntoViewUntilTheReaderScrolls)
{
    // 28 characters forty times over, 1120 per reply, so that three exchanges overflow a page only
    // 360 high.
    fake.setReply(QByteArray("A long answer that runs on. ").repeated(40));
    page.resize(700, 360);
    page.show();
    QScrollBar *bar = page.findChild<QScrollArea *>()->verticalScrollBar();
    // Each glide is run to its end at once, so nothing here waits on a clock.
    const auto settle = [bar] {
        // One pass might not be enough, since delivering events can change the bar's range and
        // start another glide. Each turn delivers events first and then runs whatever is gliding
        // to its end.
        for (int turn = 0; turn < 10; ++turn) {
            QCoreApplication::processEvents();
            for (auto *glide : bar->findChildren<QPropertyAnimation *>(QStringLiteral("toLastMessage")))
                if (glide->state() == QAbstractAnimation::Running)
                    glide->setCurrentTime(glide->duration());
        }
    };
    for (const char *question : {"First?", "Second?", "Third?"}) {
        page.questionField()->setText(QString::fromLatin1(question));
        page.askButton()->click();
        ASSERT_TRUE(idle());
        settle();
    }
    // Needed for the next check to mean anything: with nothing to scroll, value and maximum would
    // both be 0.
    ASSERT_GT(bar->maximum(), 0) << "the conversation is taller than the page";
    EXPECT_EQ(bar->value(), bar->maximum()) << "the last reply's bottom edge is in view";

    // Once the reader scrolls back, a change of the page's size leaves their place alone.
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    // triggerAction() reports the scroll as an action on the bar, which a plain setValue() would
    // not do. The new size then changes the layout, and the value has to stay at 0 instead of
    // following the last message again.
    page.resize(640, 340);
    settle();
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(AskOrgPageTest, TheQuestionGrowsFromOneLineToSixAndReturnSendsIt)
{
    fake.setReply("Fine.");
    page.resize(900, 600);
    page.show();
    QuestionField *field = page.questionField();
    EXPECT_EQ(field->shownLines(), 1);
    // Kept as the height the field must return to once its text is sent.
    const int oneLine = field->height();

    QTest::keyClicks(field, QStringLiteral("Who is"));
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(field, QStringLiteral("busy?"));
    EXPECT_EQ(field->text(), u"Who is\nbusy?");
    EXPECT_TRUE(page.bubbleTexts().isEmpty()) << "Shift+Return starts a line and sends nothing";
    EXPECT_EQ(field->shownLines(), 2);
    EXPECT_GT(field->height(), oneLine);

    // Six lines just reach the limit; the nine below stay at it, with the same height.
    field->setText(QStringLiteral("1\n2\n3\n4\n5\n6"));
    EXPECT_EQ(field->shownLines(), QuestionField::maximumLines);
    const int sixLines = field->height();
    field->setText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9"));
    EXPECT_EQ(field->shownLines(), QuestionField::maximumLines);
    EXPECT_EQ(field->height(), sixLines) << "past six lines it scrolls";

    // Return sends both lines as one question, with the line break inside it kept.
    field->setText(QStringLiteral("Who is\nbusy?"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(page.bubbleTexts(), QStringList{QStringLiteral("Who is\nbusy?")});
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(field->shownLines(), 1);
    EXPECT_EQ(field->height(), oneLine);
    ASSERT_TRUE(idle());
}

TEST_F(AskOrgPageTest, StopEndsAHungRunAndTheSentenceShows)
{
    fake.setMode("hang");
    page.show();
    page.questionField()->setText(QStringLiteral("Slow?"));
    page.askButton()->click();
    // Stop is pressed only once a process is running, so it is a hung run that gets ended.
    ASSERT_TRUE(turnUntil([&] { return !fake.pids().isEmpty(); }));
    page.stopButton()->click();
    ASSERT_TRUE(idle());
    EXPECT_EQ(page.errorText(), AskConversations::stoppedSentence());
    EXPECT_TRUE(page.stopButton()->isHidden());
}

TEST_F(AskOrgPageTest, AQuarterWindowIsNamedAndReachesTheContextOfANewConversationOnly)
{
    fake.setReply("Fine.");
    // A second page over the fixture's store. Code 30 was described as "the last 30 days", while
    // -3 is described as "this quarter".
    AskOrgPage quarter{store, QStringLiteral("acme"), QStringLiteral("Acme Inc"), MetricsWindow{-3}};
    quarter.show();
    QStringList texts;
    for (const QLabel *label : quarter.findChildren<QLabel *>())
        texts.append(label->text());
    EXPECT_TRUE(texts.join(u'\n').contains(QStringLiteral("delivery for this quarter and before")));
    quarter.questionField()->setText(QStringLiteral("Who shipped?"));
    quarter.askButton()->click();
    ASSERT_TRUE(idle());
    // A follow-up from a page of another window builds no context again.
    page.questionField()->setText(QStringLiteral("And before?"));
    page.askButton()->click();
    ASSERT_TRUE(idle());
    // One entry for two questions: the follow-up came from the page with window 30, but the
    // conversation had already begun with -3.
    EXPECT_EQ(contextWindows, QList<qint64>{-3});
}

TEST_F(AskOrgPageTest, AConversationBeginsWithTheWindowsTeamAndMetricsWindowOfThatMoment)
{
    fake.setReply("Fine.");
    // The page is given a function that reads this variable, not a fixed window, so an assignment
    // here changes what the page gets the next time it asks. It is declared before the page
    // because the function refers to it.
    AskConversations::Scope scope{MetricsWindow{30}, QStringLiteral("T_core")};
    AskOrgPage following{store, QStringLiteral("acme"), QStringLiteral("Acme Inc"), [&scope] { return scope; }};
    following.show();
    const auto described = [&following](const QString &phrase) {
        QStringList texts;
        for (const QLabel *label : following.findChildren<QLabel *>())
            texts.append(label->text());
        return texts.join(u'\n').contains(QStringLiteral("delivery for ") + phrase + QStringLiteral(" and before"));
    };
    EXPECT_TRUE(described(QStringLiteral("the last 30 days")));
    // Another window chosen on another page is named at once.
    scope.window = MetricsWindow{-3};
    // An assignment to the variable tells the page nothing; this call makes it read the scope
    // again and renew its text.
    following.scopeChanged();
    EXPECT_TRUE(described(QStringLiteral("this quarter")));

    following.questionField()->setText(QStringLiteral("Who is busy?"));
    following.askButton()->click();
    ASSERT_TRUE(idle());
    // A team chosen during the conversation reaches only the next one.
    scope = {MetricsWindow{30}, QStringLiteral("T_web")};
    following.scopeChanged();
    following.questionField()->setText(QStringLiteral("And reviews?"));
    following.askButton()->click();
    ASSERT_TRUE(idle());
    // Two questions so far but one context, built for T_core. The choice of T_web has had no
    // effect on this conversation.
    EXPECT_EQ(contextTeams, QList<std::optional<QString>>{QStringLiteral("T_core")});
    EXPECT_EQ(contextWindows, QList<qint64>{-3});

    following.newConversationButton()->click();
    // The emptied page describes the scope as it is now, 30, and not the -3 that the conversation
    // just closed had begun with.
    EXPECT_TRUE(described(QStringLiteral("the last 30 days")));
    following.questionField()->setText(QStringLiteral("Who is busy now?"));
    following.askButton()->click();
    ASSERT_TRUE(idle());
    // Three questions, two conversations: T_core with -3, then T_web with 30.
    EXPECT_EQ(contextTeams, (QList<std::optional<QString>>{QStringLiteral("T_core"), QStringLiteral("T_web")}));
    EXPECT_EQ(contextWindows, (QList<qint64>{-3, 30}));
}

TEST(ClaudeSettingsSectionTest, EditsTheConnectCommandAndTheModel)
{
    QTemporaryDir folder;
    // The preferences are given a temporary folder, which QTemporaryDir removes at the end of the
    // test.
    Preferences preferences(QStringLiteral("orvik"), QStringLiteral("dovrin"), folder.path());
    ClaudeSettingsSection section(preferences);
    section.connectField()->setText(QStringLiteral(" \tssh dev "));
    section.modelField()->setText(QStringLiteral("\t "));
    // Setting the text is enough, with no separate step to save. Blanks around the command go and
    // the one inside stays, so " \tssh dev " reads as "ssh dev"; a field of blanks alone reads as
    // no setting at all, not as an empty one.
    EXPECT_EQ(claude::trimmedSetting(claude::connectCommandSetting, preferences), QStringLiteral("ssh dev"));
    EXPECT_EQ(claude::trimmedSetting(claude::modelSetting, preferences), std::nullopt);
}
