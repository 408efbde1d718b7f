/*
 * Runs the triage sheet as a user would, with a FakeClaude holding the reply that the sheet's
 * request gets. Each test sets the reply first, builds the sheet, which starts asking by itself,
 * and turns the event loop until isWorking() is false; chips, error text and the Apply count are
 * read after that. Clicks go to the rectangles where the list paints its chips, as these are no
 * widgets of their own. Where positions are compared, the sheet is shown and the pending events
 * are handled first, since the layout settles only then.
 */
#include "claude/TriageSheet.h"

#include "FakeClaude.h"
#include "TriageSamples.h"
#include "support/QtPrinters.h"
#include "platform/Theme.h"
#include "ui/RowList.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace triage;

namespace {

//! Clicks the middle of where the sheet paints the chip of an issue in a column.
void clickChip(const TriageSheet &sheet, const QString &issueId, const QString &column)
{
    // The rectangle is in the coordinates of the list's viewport, which is why the click goes
    // there and not to the sheet. It is empty when the issue has no chip in the column. A failed
    // ASSERT leaves only this helper; the calling test runs on.
    const QRect chip = sheet.chipRect(issueId, column);
    ASSERT_FALSE(chip.isEmpty()) << issueId.toStdString() << " shows no chip in " << column.toStdString();
    QTest::mouseClick(sheet.list()->viewport(), Qt::LeftButton, {}, chip.center());
}

} // namespace

TEST(TriageSheetTest, ShowsChipsThatTickAndApplyWhatIsTicked)
{
    FakeClaude fake;
    // Three cases in one reply: issue 1 with valid values, issue 2 with a size the board lacks,
    // and number 99, which no issue has and which is counted as left out. Issue 3 is not
    // mentioned, so C ends without chips.
    fake.setReply("[{\"number\": 1, \"fields\": {\"Size\": \"S\"}, \"category\": \"bugs\", \"agent\": true, \"why\": "
                  "\"Small.\"}, {\"number\": 2, \"fields\": {\"Size\": \"XL\"}}, {\"number\": 99}]");
    claude::ClaudeRunner runner{{}};
    // Both lists are filled by reference from the sheet's callback, so they are declared before
    // the sheet and outlive it.
    QList<FieldChange> written;
    QList<CategoryChoice> recorded;
    TriageSheet sheet(runner, triageSheetChoices(), QStringLiteral("Triage these"),
                      [&](const Choices &, const QList<FieldChange> &changes, const QList<CategoryChoice> &choices) {
                          written = changes;
                          recorded = choices;
                      });
    sheet.show();
    // The request is already under way here, and nothing can be applied until its reply is in.
    EXPECT_TRUE(sheet.isWorking());
    EXPECT_EQ(sheet.applyButton()->text(), u"Apply 0");
    EXPECT_FALSE(sheet.applyButton()->isEnabled());
    EXPECT_TRUE(sheet.applyButton()->property("prominent").toBool()) << "Apply in the prominent style";
    EXPECT_TRUE(sheet.applyButton()->isDefault());
    ASSERT_TRUE(turnUntil([&] { return !sheet.isWorking(); }));

    EXPECT_EQ(sheet.errorText(), u"1 suggestion named no issue of this list and was left out.");
    ASSERT_NE(sheet.chip("A", "Size"), nullptr);
    EXPECT_EQ(sheet.chip("A", "Size")->help(), u"Click to leave it out");
    ASSERT_NE(sheet.chip("B", "Size"), nullptr);
    EXPECT_FALSE(sheet.chip("B", "Size")->valid);
    EXPECT_EQ(sheet.chip("B", "Size")->help(), u"Not an option on the board");
    EXPECT_EQ(sheet.chip("C", "Size"), nullptr);
    EXPECT_TRUE(sheet.chipRect("C", "Size").isEmpty());
    // A's size and A's category; B's XL has a chip but does not count.
    EXPECT_EQ(sheet.applyButton()->text(), u"Apply 2");
    // The chips of one column stand one above the other, each where its column's title stands once
    // the header is laid out.
    QCoreApplication::processEvents();
    ASSERT_TRUE(sheet.columnButton("Size")->isVisible());
    // The header row in semibold caption type; the grid in callout type.
    const QFont header = TriageSheet::headerFont();
    EXPECT_EQ(header.weight(), QFont::DemiBold);
    EXPECT_EQ(header.pointSizeF(), theme::font(TextStyle::Caption).pointSizeF());
    const auto *issueHeader = sheet.findChild<QLabel *>(QStringLiteral("issueHeader"));
    ASSERT_NE(issueHeader, nullptr);
    EXPECT_EQ(issueHeader->text(), u"Issue");
    EXPECT_EQ(issueHeader->font(), header);
    EXPECT_EQ(sheet.columnButton("Size")->font(), header);
    EXPECT_EQ(sheet.list()->font().pointSizeF(), theme::font(TextStyle::Callout).pointSizeF());
    const QRect a = sheet.chipRect("A", "Size");
    const QRect b = sheet.chipRect("B", "Size");
    EXPECT_EQ(a.left(), b.left());
    // QRect::bottom() is the last row of pixels inside the rectangle, so rows that touch still
    // pass.
    EXPECT_GT(b.top(), a.bottom());
    // The chip is placed in the viewport and the title in the header, so both left edges are
    // mapped to the sheet before they are compared.
    EXPECT_EQ(sheet.list()->viewport()->mapTo(&sheet, a.topLeft()).x(),
              sheet.columnButton("Size")->mapTo(&sheet, QPoint(0, 0)).x());

    clickChip(sheet, "A", "Size");
    EXPECT_EQ(sheet.chip("A", "Size")->help(), u"Click to keep it");
    EXPECT_EQ(sheet.applyButton()->text(), u"Apply 1");
    // A chip that is not an option on the board takes no click.
    clickChip(sheet, "B", "Size");
    EXPECT_EQ(sheet.chip("B", "Size")->help(), u"Not an option on the board");
    EXPECT_EQ(sheet.applyButton()->text(), u"Apply 1");
    // The title of a column is its switch: A's category, the last one ticked, goes off, and with
    // nothing left to apply the button is disabled.
    sheet.columnButton(Choices::categoryColumn)->click();
    EXPECT_EQ(sheet.applyButton()->text(), u"Apply 0");
    EXPECT_FALSE(sheet.applyButton()->isEnabled());
    // Ticks the category and A's size again, so that Apply has one change of each kind to hand
    // over.
    sheet.columnButton(Choices::categoryColumn)->click();
    clickChip(sheet, "A", "Size");
    sheet.applyButton()->click();
    EXPECT_EQ(written, (QList<FieldChange>{{"A", "Size", "S"}}));
    // The category is handed over by its id, not by the "bugs" of the reply. The id is made anew
    // on each run, so it is taken from the sheet's own choices.
    EXPECT_EQ(recorded, (QList<CategoryChoice>{{"A", sheet.choices().categories.first().id}}));
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

TEST(TriageSheetTest, AReplyWithoutSuggestionsShowsWhatClaudeSaid)
{
    FakeClaude fake;
    fake.setReply("Sorry, I can't.");
    claude::ClaudeRunner runner{{}};
    // The sheet is not shown here, and the request runs all the same. Apply is not pressed, so the
    // callback can stay empty.
    TriageSheet sheet(runner, triageSheetChoices(), QStringLiteral("Triage these"), {});
    ASSERT_TRUE(turnUntil([&] { return !sheet.isWorking(); }));
    // The sentence tells the user that the reply held no list, and the reply itself is kept word
    // for word beside it.
    EXPECT_EQ(sheet.errorText(), notAListSentence);
    EXPECT_EQ(sheet.rawReply(), u"Sorry, I can't.");
    EXPECT_FALSE(sheet.applyButton()->isEnabled());
}

TEST(TriageSheetTest, AColumnsTitleStandsAtItsLeadingEdgeAboveChipsWiderThanIt)
{
    FakeClaude fake;
    // The value is neither S nor M, but its chip is painted all the same, and its length makes the
    // column wider than the title "Size".
    fake.setReply("[{\"number\": 1, \"fields\": {\"Size\": \"Somewhere between medium and large\"}}]");
    claude::ClaudeRunner runner{{}};
    TriageSheet sheet(runner, triageSheetChoices(), QStringLiteral("Triage these"), {});
    sheet.show();
    ASSERT_TRUE(turnUntil([&] { return !sheet.isWorking(); }));
    QCoreApplication::processEvents();
    const QPushButton *title = sheet.columnButton("Size");
    ASSERT_NE(title, nullptr);
    const QRect chip = sheet.chipRect("A", "Size");
    // The checks below mean something only while the chip is wider than the title; with a narrower
    // one, a title stretched to its column would go unnoticed.
    ASSERT_GT(chip.width(), title->sizeHint().width()) << "the chip is the column's widest";
    EXPECT_EQ(title->width(), title->sizeHint().width()) << "the title keeps to its own width, not the column's";
    EXPECT_EQ(title->mapTo(&sheet, QPoint(0, 0)).x(), sheet.list()->viewport()->mapTo(&sheet, chip.topLeft()).x());
}

TEST(TriageSheetTest, ATitleWithRoomShowsWholeAndOnePastItsRoomEndsWithAnEllipsis)
{
    // Each title is the widest of its sheet, so its row gives it just the width it asks for.
    const QStringList titles{
        "Clean up webhook delivery", "Harden audit log", "Add push notifications", "Document search ranking",
        "Validate build cache", "Simplify image uploads", "Document API tokens", "Add billing emails",
        "Simplify dark mode", "Add CSV import", "Document date pickers", "Rework retry logic", "Support audit log",
        "Simplify onboarding checklist", "Split password reset", "Rework timezone handling", "Fix login",
        "Speed up search", "Migrate cookie banner", "Refactor API tokens", QString(300, u'w')};
    // One runner serves all the sheets, while each round makes its own fake and its own sheet.
    claude::ClaudeRunner runner{{}};
    for (const QString &title : titles) {
        FakeClaude fake;
        fake.setReply("[{\"number\": 1, \"fields\": {\"Size\": \"S\"}, \"why\": \"Small.\"}]");
        Choices choices = triageSheetChoices();
        choices.issues = {triageIssue("A", 1)};
        choices.issues.first().title = title;
        // The callback takes arguments of any kind and number and ignores them, since nothing is
        // applied here.
        TriageSheet sheet(runner, choices, QStringLiteral("Triage these"), [](auto &&...) {});
        sheet.show();
        ASSERT_TRUE(turnUntil([&] { return !sheet.isWorking(); }));
        QCoreApplication::processEvents();
        const QString shown = sheet.shownTitle("A");
        // The width is measured in the list's own font. Below 400 pixels a title must show whole,
        // from 400 on it must be cut, so a title added to the list should lie well to one side.
        // The 300 letters w are the case for the cut.
        if (QFontMetrics(sheet.list()->font()).horizontalAdvance(title) < 400) {
            EXPECT_EQ(shown, title) << "cut although its row has room for it";
        } else {
            EXPECT_TRUE(shown.endsWith(u'…')) << shown.toStdString();
            // The ellipsis is one character itself, so a shorter text means that at least two
            // characters of the title went.
            EXPECT_LT(shown.size(), title.size());
        }
    }
}
