#include "claude/TriageSheet.h"

#include "FakeClaude.h"
#include "support/QtPrinters.h"

#include <QPushButton>

#include <gtest/gtest.h>

using namespace triage;

namespace {

IssueRecord issue(QString id, qint64 number)
{
    IssueRecord record;
    record.id = std::move(id);
    record.repo = QStringLiteral("acme/api");
    record.number = number;
    record.title = QStringLiteral("Issue %1").arg(number);
    return record;
}

Choices sheetChoices()
{
    Choices choices;
    choices.fields = {{"Size", "SINGLE_SELECT", {"S", "M"}}};
    InvestmentCategory bugs;
    bugs.id = QUuid::createUuid();
    bugs.name = QStringLiteral("Bugs");
    choices.categories = {bugs};
    choices.issues = {issue("A", 1), issue("B", 2), issue("C", 3)};
    return choices;
}

} // namespace

TEST(TriageSheetTest, ShowsChipsThatTickAndApplyWhatIsTicked)
{
    FakeClaude fake;
    fake.setReply("[{\"number\": 1, \"fields\": {\"Size\": \"S\"}, \"category\": \"bugs\", \"agent\": true, \"why\": "
                  "\"Small.\"}, {\"number\": 2, \"fields\": {\"Size\": \"XL\"}}, {\"number\": 99}]");
    claude::ClaudeRunner runner{{}};
    QList<FieldChange> written;
    QList<CategoryChoice> recorded;
    TriageSheet sheet(runner, sheetChoices(), QStringLiteral("Triage these"),
                      [&](const Choices &, const QList<FieldChange> &changes, const QList<CategoryChoice> &choices) {
                          written = changes;
                          recorded = choices;
                      });
    sheet.show();
    EXPECT_TRUE(sheet.isWorking());
    EXPECT_EQ(sheet.applyButton()->text(), u"Apply 0");
    EXPECT_FALSE(sheet.applyButton()->isEnabled());
    ASSERT_TRUE(turnUntil([&] { return !sheet.isWorking(); }));

    EXPECT_EQ(sheet.errorText(), u"1 suggestion named no issue of this list and was left out.");
    ASSERT_NE(sheet.chip("A", "Size"), nullptr);
    EXPECT_EQ(sheet.chip("A", "Size")->toolTip(), u"Click to leave it out");
    ASSERT_NE(sheet.chip("B", "Size"), nullptr);
    EXPECT_FALSE(sheet.chip("B", "Size")->isEnabled());
    EXPECT_EQ(sheet.chip("B", "Size")->toolTip(), u"Not an option on the board");
    EXPECT_EQ(sheet.chip("C", "Size"), nullptr);
    EXPECT_EQ(sheet.applyButton()->text(), u"Apply 2");

    sheet.chip("A", "Size")->click();
    EXPECT_EQ(sheet.chip("A", "Size")->toolTip(), u"Click to keep it");
    EXPECT_EQ(sheet.applyButton()->text(), u"Apply 1");
    sheet.columnButton(Choices::categoryColumn)->click();
    EXPECT_EQ(sheet.applyButton()->text(), u"Apply 0");
    EXPECT_FALSE(sheet.applyButton()->isEnabled());
    sheet.columnButton(Choices::categoryColumn)->click();
    sheet.chip("A", "Size")->click();
    sheet.applyButton()->click();
    EXPECT_EQ(written, (QList<FieldChange>{{"A", "Size", "S"}}));
    EXPECT_EQ(recorded, (QList<CategoryChoice>{{"A", sheet.choices().categories.first().id}}));
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

TEST(TriageSheetTest, AReplyWithoutSuggestionsShowsWhatClaudeSaid)
{
    FakeClaude fake;
    fake.setReply("Sorry, I can't.");
    claude::ClaudeRunner runner{{}};
    TriageSheet sheet(runner, sheetChoices(), QStringLiteral("Triage these"), {});
    ASSERT_TRUE(turnUntil([&] { return !sheet.isWorking(); }));
    EXPECT_EQ(sheet.errorText(), notAListSentence);
    EXPECT_EQ(sheet.rawReply(), u"Sorry, I can't.");
    EXPECT_FALSE(sheet.applyButton()->isEnabled());
}
