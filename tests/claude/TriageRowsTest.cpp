// The triage sheet's rows without widgets: a chip per column, a tick as one change of its row, a
// column ticked or unticked at once, and the choices replaced whole when the suggestions arrive.
#include "claude/TriageRows.h"

#include "TriageSamples.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace triage;

namespace {

//! Three issues: A suggested a size that is an option and a category, B one that is not, C nothing.
Choices suggested()
{
    // The samples bring issues A, B and C with the options S and M, so "S" below is an option and
    // "XL" is not.
    Choices choices = triageSheetChoices();
    Suggestion a;
    a.fields = {{"Size", "S"}};
    // Lower case against the samples' "Bugs": the count of 2 in the first test holds only if the
    // match ignores case.
    a.category = QStringLiteral("bugs");
    a.agent = true;
    a.why = QStringLiteral("Small.");
    Suggestion b;
    b.fields = {{"Size", "XL"}};
    // The keys are issue ids. C has no entry, so its row exists with chips that hold no value.
    choices.suggestions = {{"A", a}, {"B", b}};
    return choices;
}

} // namespace

TEST(TriageRows, EachIssueShowsAChipPerColumnWithItsState)
{
    TriageRowsModel model(suggested());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The order matters: chips[i] and the role Chip + i both belong to columns()[i], so 0 is Size
    // and 1 the category.
    ASSERT_EQ(model.columns(), (QStringList{"Size", Choices::categoryColumn}));
    ASSERT_EQ(model.rowCount(), 3);
    const TriageRow *a = model.rowAt(model.index(0));
    EXPECT_EQ(a->number, 1);
    EXPECT_EQ(a->why, QStringLiteral("Small."));
    EXPECT_TRUE(a->agent);
    EXPECT_EQ(model.index(0).data(triageroles::Chip).toString(), u"S");
    EXPECT_EQ(model.index(0).data(triageroles::Chip + 1).toString(), u"bugs");
    EXPECT_TRUE(a->chips[0].valid && a->chips[0].ticked);
    EXPECT_EQ(a->chips[0].help(), u"Click to leave it out");
    const TriageRow *b = model.rowAt(model.index(1));
    EXPECT_FALSE(b->chips[0].valid);
    EXPECT_FALSE(b->chips[0].ticked);
    EXPECT_EQ(b->chips[0].help(), u"Not an option on the board");
    EXPECT_FALSE(b->chips[1].value.has_value());
    EXPECT_FALSE(model.index(2).data(triageroles::Chip).isValid());
    // A's S and A's category make 2; B's XL is not an option and adds nothing.
    EXPECT_EQ(model.choices().applyCount(), 2);
}

TEST(TriageRows, ATickIsOneChangeOfItsRowAndAColumnChangesOnlyItsRows)
{
    TriageRowsModel model(suggested());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy choices(&model, &TriageRowsModel::choicesChanged);

    // The chip starts ticked and is given true, yet ends unticked: writing this role flips the
    // tick, whatever the value says.
    ASSERT_TRUE(model.setData(model.index(0), true, triageroles::Chip));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>().row(), 0);
    EXPECT_EQ(changed.at(0).at(1).value<QModelIndex>().row(), 0);
    EXPECT_EQ(choices.count(), 1);
    EXPECT_FALSE(model.rowAt(model.index(0))->chips[0].ticked);
    EXPECT_EQ(model.rowAt(model.index(0))->chips[0].help(), u"Click to keep it");
    EXPECT_EQ(model.choices().applyCount(), 1);

    // No chip, or one that is not an option, takes no tick.
    EXPECT_FALSE(model.setData(model.index(1), true, triageroles::Chip));
    EXPECT_FALSE(model.setData(model.index(2), true, triageroles::Chip));
    // There are two columns, so Chip + 2 is one past the last.
    EXPECT_FALSE(model.setData(model.index(0), true, triageroles::Chip + 2));
    EXPECT_EQ(changed.count(), 1);

    // Only A has a category, so the changed range is row 0 alone, and the count falls from 1 to 0.
    model.toggleColumn(Choices::categoryColumn);
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(1).at(0).value<QModelIndex>().row(), 0);
    EXPECT_EQ(changed.at(1).at(1).value<QModelIndex>().row(), 0);
    EXPECT_EQ(model.choices().applyCount(), 0);
    EXPECT_EQ(resets.count(), 0);
}

TEST(TriageRows, SuggestionsArrivingMakeTheColumnsAgain)
{
    Choices waiting = suggested();
    waiting.suggestions.clear();
    TriageRowsModel model(waiting);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Columns come from the suggestions: without any there are none, though the board has a Size
    // field and a category. The issues keep their rows.
    EXPECT_TRUE(model.columns().isEmpty());
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_TRUE(model.rowAt(model.index(0))->chips.isEmpty());

    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.setChoices(suggested());
    // New columns give every row other chips, so the swap is announced as one reset and not row by
    // row.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.columns().size(), 2);
    EXPECT_EQ(model.rowAt(model.index(0))->chips.size(), 2);
}
