// The write-issue sheet offscreen: Claude's draft fills the fields, a failed create keeps the
// sheet, a board add that fails is said, and work ending after the sheet closed leaves it be.
#include "fieldnotes/views/WriteIssueSheet.h"

#include "foundation/Async.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Errors.h"
#include "issues/IssueListFixture.h"
#include "issues/IssueWorkflow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <stdexcept>

namespace {

using namespace fieldnotes;

// The fixture stands in for the asker, the creator and the board add, so no test reaches Claude or
// GitHub. Its members work two ways: the flags steer what the next call does, and the lists record
// what the sheet passed on. The callbacks capture the fixture by pointer, so a flag changed after
// the sheet is built still counts for its next click.
class WriteIssueSheetTest : public IssueListFixture
{
protected:
    // The reply is fixed when the sheet is built, and an empty one makes the ask fail. The default
    // text is short enough to become the prefilled title whole, which the failure tests rely on.
    std::unique_ptr<WriteIssueSheet> sheet(QString reply, QString text = QStringLiteral("Exports time out for big accounts"))
    {
        FieldNote note;
        note.text = std::move(text);
        note.customer = QStringLiteral("Globex");
        return std::make_unique<WriteIssueSheet>(WriteIssueSheet::Inputs{
            m_issues, m_configs, acme, note,
            [this](const FieldNote::LinkedIssue &issue) { m_created.append(issue); },
            [this, reply](QString prompt) -> QCoro::Task<QString> {
                m_prompts.append(prompt);
                // Without this pause the ask never suspends, so the tests that look at the sheet
                // in mid-draft need it.
                if (m_slow)
                    co_await async::sleepFor(std::chrono::milliseconds(20));
                // Counted ahead of both throws, so a failed ask counts as ended too.
                ++m_asksEnded;
                // An int is no std::exception, so a handler for that type alone would miss it.
                if (m_unknownThrow)
                    throw 42;
                if (reply.isEmpty())
                    throw std::runtime_error("claude could not be found");
                co_return reply;
            },
            [this](QString repo, QString title, QString, QStringList labels) -> QCoro::Task<WriteIssueSheet::Made> {
                // Recorded before the refusal, so refused attempts are listed too. The parts are
                // joined as repo, title and labels, as in "acme/api|Exports time out|bug;UI"; the
                // description is left out.
                m_sent.append(repo + u'|' + title + u'|' + labels.join(u';'));
                if (m_refuse)
                    throw std::runtime_error("Couldn't find acme/nope");
                // Labels the repository lacks come back with a made issue rather than as a throw,
                // so creating still counts as a success.
                co_return WriteIssueSheet::Made{QStringLiteral("I_new"), 77, QUrl(QStringLiteral("https://github.com/acme/api/issues/77")),
                                                m_unknownLabels};
            },
            [this](qint64 board, QString id) -> QCoro::Task<> {
                m_boardAdds.append(QString::number(board) + u':' + id);
                if (m_boardFails)
                    throw std::runtime_error("the board list could not be loaded");
                co_return;
            }});
    }

    // Gives acme a workflow whose project number is the board the sheet can add to. The tests that
    // need the toggle call this before they build the sheet; the others leave the board unset.
    void setWorkflowBoard(int number)
    {
        m_configs.updateSlice<IssueWorkflowSettings>(acme, [number](IssueWorkflowSettings &settings) {
            IssueWorkflow workflow;
            workflow.projectNumber = number;
            settings.issueWorkflow = workflow;
        });
    }

    // Filled by the sheet's report of a made issue, so its size tells how many issues the sheet
    // said it made, not how often creating was tried.
    QList<FieldNote::LinkedIssue> m_created;
    QStringList m_prompts;
    QStringList m_sent;
    QStringList m_unknownLabels;
    QStringList m_boardAdds;
    bool m_refuse = false;
    bool m_boardFails = false;
    bool m_slow = false;
    bool m_unknownThrow = false;
    // Lives in the fixture rather than the sheet, so it can still be read once the sheet is gone.
    int m_asksEnded = 0;
};

// Fenced as a chat reply often is, so the tests that use it also pass through the unwrapping of
// the JSON.
const QString draftReply = QStringLiteral("```json\n{\"repo\":\"acme/api\",\"title\":\"Exports time out\",\"body\":\"**What**\","
                                          "\"labels\":[\"bug\",\"customer\"]}\n```");

TEST_F(WriteIssueSheetTest, TheDraftFillsTheFieldsAndCreatingReportsTheIssue)
{
    setWorkflowBoard(4);
    setIssues({record(QStringLiteral("I1"), 1, 2)});
    auto s = sheet(draftReply);
    EXPECT_EQ(s->heading()->text(), QStringLiteral("Heard from Globex"));
    // Nothing was clicked: the sheet starts its first draft by itself, and the fields can be
    // checked only once that has ended.
    ASSERT_TRUE(QTest::qWaitFor([&s] { return !s->isDrafting(); }, 5000));
    ASSERT_EQ(m_prompts.size(), 1);
    EXPECT_TRUE(m_prompts.first().contains(QStringLiteral("Heard, about the customer Globex:\nExports time out for big accounts")));
    EXPECT_EQ(s->repositoryPicker()->currentText(), QStringLiteral("acme/api"));
    EXPECT_EQ(s->titleField()->text(), QStringLiteral("Exports time out"));
    EXPECT_EQ(s->descriptionField()->toPlainText(), QStringLiteral("**What**"));
    EXPECT_EQ(s->labelsField()->text(), QStringLiteral("bug, customer"));
    EXPECT_EQ(s->statusText(), QStringLiteral("Claude's draft: check it over."));
    ASSERT_TRUE(s->boardToggle());

    // Stray blanks and empty entries are dropped on the way out: " bug,, UI ," is sent as the two
    // labels bug and UI.
    s->labelsField()->setText(QStringLiteral(" bug,, UI ,"));
    s->createButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_created.isEmpty(); }, 5000));
    EXPECT_EQ(m_sent, QStringList{QStringLiteral("acme/api|Exports time out|bug;UI")});
    EXPECT_EQ(m_created.first().id, QStringLiteral("I_new"));
    EXPECT_EQ(m_created.first().number, 77);
    EXPECT_EQ(m_boardAdds, QStringList{QStringLiteral("4:I_new")});
    EXPECT_EQ(s->result(), QDialog::Accepted);
}

// One sheet goes through three failures in turn: the draft, the create, then the board add. This
// shows that each leaves it usable for the next step.
TEST_F(WriteIssueSheetTest, FailuresAreShownAndTheSheetStays)
{
    setWorkflowBoard(4);
    setIssues({record(QStringLiteral("I1"), 1, 2)});
    auto s = sheet(QString());
    ASSERT_TRUE(QTest::qWaitFor([&s] { return !s->isDrafting(); }, 5000));
    EXPECT_EQ(s->statusText(), QStringLiteral("claude could not be found"));
    EXPECT_EQ(s->titleField()->text(), QStringLiteral("Exports time out for big accounts")) << "the prefill stays";

    m_refuse = true;
    // Creating works without a draft, since the repository comes from the issue history and the
    // title from the note.
    s->createButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&s] { return !s->isCreating(); }, 5000));
    EXPECT_EQ(s->statusText(), QStringLiteral("GitHub didn't take it: Couldn't find acme/nope"));
    EXPECT_TRUE(m_created.isEmpty());
    EXPECT_TRUE(s->createButton()->isEnabled()) << "pressing again sends it again";

    m_refuse = false;
    m_boardFails = true;
    s->createButton()->click();
    // Waits for the new message itself; the refusal still showing from the first click has no
    // "board" in it.
    ASSERT_TRUE(QTest::qWaitFor([&s] { return s->statusText().contains(u"board"); }, 5000));
    EXPECT_EQ(m_created.size(), 1) << "the issue exists and is reported";
    // The message names the issue by the repository without its owner, so acme/api and 77 give
    // api#77.
    EXPECT_EQ(s->statusText(), QStringLiteral("Created api#77, but not added to the board: the board list could not be loaded"));
    // Closing as accepted would take the message away before it could be read.
    EXPECT_NE(s->result(), QDialog::Accepted);
}

// A throw of no known type ends the draft as any failure does, never leaving it drafting.
TEST_F(WriteIssueSheetTest, AnUnknownThrowEndsTheDraftWithTheGenericSentence)
{
    setIssues({record(QStringLiteral("I1"), 1, 2)});
    m_unknownThrow = true;
    auto s = sheet(draftReply);
    ASSERT_TRUE(QTest::qWaitFor([&s] { return !s->isDrafting(); }, 5000));
    EXPECT_EQ(m_asksEnded, 1);
    EXPECT_EQ(s->statusText(), async::genericFailureSentence());
    EXPECT_EQ(s->titleField()->text(), QStringLiteral("Exports time out for big accounts")) << "the prefill stays";

    // Drafting again works once the drafter does.
    m_unknownThrow = false;
    // The same sheet asks again, and the flag is read anew, so this time the reply arrives. The
    // draft's title then replaces the prefill.
    s->draftButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&s] { return !s->isDrafting(); }, 5000));
    EXPECT_EQ(s->titleField()->text(), QStringLiteral("Exports time out"));
}

TEST_F(WriteIssueSheetTest, LabelsTheRepositoryLacksAreSaidAndTheSheetStays)
{
    setIssues({record(QStringLiteral("I1"), 1, 2)});
    // One label and two, because the sentence changes between "label" and "labels" and quotes each
    // name separately.
    const struct
    {
        QStringList unknown;
        QString said;
    } cases[] = {
        {{QStringLiteral("no-such-label")},
         QStringLiteral("Created api#77, but without the label \"no-such-label\": the repository has no such label")},
        {{QStringLiteral("a"), QStringLiteral("b")},
         QStringLiteral("Created api#77, but without the labels \"a\", \"b\": the repository has no such labels")},
    };
    for (const auto &c : cases) {
        m_unknownLabels = c.unknown;
        // Each case gets a new sheet, while the list of made issues lives on in the fixture; that
        // is why two are expected after the loop.
        auto s = sheet(QString());
        ASSERT_TRUE(QTest::qWaitFor([&s] { return !s->isDrafting(); }, 5000));
        s->createButton()->click();
        ASSERT_TRUE(QTest::qWaitFor([&s] { return !s->isCreating(); }, 5000));
        EXPECT_EQ(s->statusText(), c.said);
        EXPECT_NE(s->result(), QDialog::Accepted) << "the sheet stays so that the missing label is read";
    }
    EXPECT_EQ(m_created.size(), 2) << "the issue is still made and reported";
}

// With no issues set there is no repository to offer, so the draft's acme/api finds no match. The
// picker stays empty, and creating stays disabled even though the draft brought a title. The reply
// also omits labels, which leaves that field empty.
TEST_F(WriteIssueSheetTest, NoHistoryNoRepositoryAndNoBoardToggleWithoutAWorkflowBoard)
{
    auto s = sheet(QStringLiteral("{\"repo\":\"acme/api\",\"title\":\"T\",\"body\":\"B\"}"));
    EXPECT_FALSE(s->boardToggle());
    ASSERT_TRUE(QTest::qWaitFor([&s] { return !s->isDrafting(); }, 5000));
    EXPECT_TRUE(s->repositoryPicker()->currentText().isEmpty()) << "a repository outside the offered list is refused";
    EXPECT_FALSE(s->createButton()->isEnabled());
    EXPECT_TRUE(s->labelsField()->text().isEmpty());
}

TEST_F(WriteIssueSheetTest, WhileClaudeDraftsItsProgressRowStandsForTheLastMessage)
{
    m_slow = true;
    setIssues({record(QStringLiteral("I1"), 1, 2)});
    // This ask succeeds but its reply holds no draft, so the sheet shows its own sentence instead
    // of an error's text.
    auto s = sheet(QStringLiteral("no JSON here"));
    // Qt reports a child as invisible while its window is hidden, so the visibility checks need
    // the sheet shown.
    s->show();
    EXPECT_TRUE(s->draftingRow()->isVisible());
    ASSERT_TRUE(s->draftingRow()->findChild<QLabel *>());
    EXPECT_EQ(s->draftingRow()->findChild<QLabel *>()->text(), QStringLiteral("Claude is drafting it"));
    EXPECT_FALSE(s->statusLabel()->isVisible()) << "nothing has been said yet";
    ASSERT_TRUE(QTest::qWaitFor([&s] { return !s->isDrafting(); }, 5000));
    EXPECT_FALSE(s->draftingRow()->isVisible());
    EXPECT_TRUE(s->statusLabel()->isVisible());
    EXPECT_EQ(s->statusText(), QStringLiteral("Claude's reply wasn't a draft; write it yourself or draft again."));

    s->draftButton()->click();
    EXPECT_TRUE(s->draftingRow()->isVisible());
    // Only the label is hidden; its text is kept, which is why the status text can still be
    // compared below.
    EXPECT_FALSE(s->statusLabel()->isVisible()) << "the progress row hides the earlier message";
    EXPECT_EQ(s->statusText(), QStringLiteral("Claude's reply wasn't a draft; write it yourself or draft again."))
        << "which stays until the next reply replaces it";
    ASSERT_TRUE(QTest::qWaitFor([&s] { return !s->isDrafting(); }, 5000));
    EXPECT_TRUE(s->statusLabel()->isVisible());
}

TEST_F(WriteIssueSheetTest, APrefilledTitleKeepsTheNotesLineBreaksAndIsSentWithThem)
{
    setIssues({record(QStringLiteral("I1"), 1, 2)});
    // The empty reply makes the draft fail, so the title under test is the prefill and not
    // Claude's.
    auto s = sheet(QString(), QStringLiteral("Exports fail\nfor Globex"));
    ASSERT_TRUE(QTest::qWaitFor([&s] { return !s->isDrafting(); }, 5000));
    EXPECT_EQ(s->titleField()->text(), QStringLiteral("Exports fail\nfor Globex"));
    s->createButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_created.isEmpty(); }, 5000));
    ASSERT_EQ(m_sent.size(), 1);
    // The closing bar is followed by nothing because no labels were entered.
    EXPECT_EQ(m_sent.first(), QStringLiteral("acme/api|Exports fail\nfor Globex|"));
    EXPECT_EQ(m_created.first().title, QStringLiteral("Exports fail\nfor Globex"));
}

TEST_F(WriteIssueSheetTest, TheDescriptionShowsSixLinesAndGrowsToSixteen)
{
    auto s = sheet(QString());
    s->show();
    ASSERT_TRUE(QTest::qWaitFor([&s] { return !s->isDrafting(); }, 5000));
    QPlainTextEdit *body = s->descriptionField();
    const int line = body->fontMetrics().lineSpacing();
    // Sets that many lines and returns the height the field settles at. The events are processed
    // first, since a layout change may wait for the event loop.
    const auto heightFor = [body](int lines) {
        QStringList text;
        for (int i = 0; i < lines; ++i)
            text.append(QStringLiteral("line"));
        body->setPlainText(text.join(u'\n'));
        QCoreApplication::processEvents();
        return body->height();
    };
    // One line of text already gives the six-line minimum. The other heights are compared with
    // this one, so frame and margins cancel out: ten lines add 4 line spacings, and sixteen add
    // 10.
    const int six = heightFor(1);
    EXPECT_EQ(heightFor(6), six) << "at least six lines";
    EXPECT_EQ(heightFor(10), six + 4 * line);
    EXPECT_EQ(heightFor(16), six + 10 * line);
    EXPECT_EQ(heightFor(30), six + 10 * line) << "at most sixteen; past that it scrolls";
}

TEST_F(WriteIssueSheetTest, ADraftEndingAfterTheSheetClosedLeavesItBe)
{
    m_slow = true;
    auto s = sheet(draftReply);
    // Makes sure the ask is still pending; had it ended already, closing the sheet here would test
    // nothing.
    EXPECT_TRUE(s->isDrafting());
    s.reset();
    // However slow the machine, the draft's work ends before the test does.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_asksEnded == 1; }, 5000));
    // The count rises inside the ask, before its reply is handed back. This turn of the event loop
    // lets whatever follows run while the test can still notice it.
    QTest::qWait(10);
    EXPECT_EQ(m_prompts.size(), 1);
}

} // namespace
