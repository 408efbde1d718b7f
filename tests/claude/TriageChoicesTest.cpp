/*
 * Checks how Claude's suggestions for issues become the changes a user can apply. The tests of
 * Choices start from one sample that mixes usable and unusable values, then vary the unticked
 * cells and the way categories are tracked, since those decide what is written. The last test goes
 * one step back, to the run that asks Claude and turns its reply into suggestions, or into an
 * error when there is no list to read.
 */
#include "claude/TriageChoices.h"

#include "FakeClaude.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace triage;

namespace {

IssueRecord issue(QString id, QString repo, qint64 number)
{
    IssueRecord record;
    record.id = std::move(id);
    record.repo = std::move(repo);
    record.number = number;
    return record;
}

// The id is new on every call, so expected values must take it from the same Choices, not from a
// second category of the same name.
InvestmentCategory category(QString name, std::optional<QString> githubValue = std::nullopt)
{
    InvestmentCategory made;
    made.id = QUuid::createUuid();
    made.name = std::move(name);
    made.githubValue = std::move(githubValue);
    return made;
}

// A has a valid Size, a Status that is not offered, a Priority in the wrong letter case and a
// category that differs from "Bugs" only in case. B has a valid Priority and an unknown category.
// C has no suggestion, and nobody suggests an Area.
Choices sample()
{
    Choices choices;
    choices.fields = {{"Size", "SINGLE_SELECT", {"S", "M"}}, {"Priority", "SINGLE_SELECT", {"P1", "P2"}},
                      {"Area", "SINGLE_SELECT", {"api"}}};
    choices.categories = {category("Bugs", "bug"), category("Features")};
    choices.issues = {issue("A", "acme/api", 1), issue("B", "acme/api", 2), issue("C", "acme/api", 3)};
    Suggestion first{.number = 1};
    first.fields = {{"Size", "S"}, {"Status", "Done"}, {"Priority", "p1"}};
    first.category = QStringLiteral("bugs");
    Suggestion second{.number = 2};
    second.fields = {{"Priority", "P2"}};
    second.category = QStringLiteral("Nonsense");
    choices.suggestions = {{"A", first}, {"B", second}};
    return choices;
}

} // namespace

TEST(TriageChoices, ColumnsAreTheOfferedFieldsSuggestedThenTheCategory)
{
    const Choices choices = sample();
    // The order is that of the offered fields, not of the suggestions. Area is left out because no
    // issue has a value for it, Status because it is not offered.
    EXPECT_EQ(choices.columns(), (QStringList{"Size", "Priority", Choices::categoryColumn}));
    EXPECT_TRUE(choices.isTicked("A", "Size"));
    EXPECT_FALSE(choices.isValid("A", "Priority"));    // a different letter case is no option
    EXPECT_FALSE(choices.isValid("A", "Status"));
    EXPECT_TRUE(choices.isTicked("A", Choices::categoryColumn));
    EXPECT_FALSE(choices.isValid("B", Choices::categoryColumn));
    EXPECT_FALSE(choices.isValid("C", "Size"));
}

TEST(TriageChoices, ApplyingWritesTickedFieldsAndRecordsCategoriesKeptInDovrin)
{
    Choices choices = sample();
    EXPECT_EQ(choices.fieldChanges(), (QList<FieldChange>{{"A", "Size", "S"}, {"B", "Priority", "P2"}}));
    EXPECT_EQ(choices.categoryChoices(), (QList<CategoryChoice>{{"A", choices.categories[0].id}}));
    // Two field changes and one category choice.
    EXPECT_EQ(choices.applyCount(), 3);
    choices.toggle("A", "Size");
    EXPECT_FALSE(choices.isTicked("A", "Size"));
    EXPECT_EQ(choices.fieldChanges(), (QList<FieldChange>{{"B", "Priority", "P2"}}));
    choices.toggle("A", "Size");
    EXPECT_TRUE(choices.isTicked("A", "Size"));
    EXPECT_EQ(choices.categoryNote(), u"Categories are set in Dovrin.");

    // The category now counts as a field change and is written by its GitHub value, "bug", not by
    // its name, "Bugs". B's unknown category still writes nothing.
    choices.tracking = CategoryTracking::BoardField;
    choices.trackingField = QStringLiteral("Investment");
    EXPECT_TRUE(choices.categoryChoices().isEmpty());
    EXPECT_EQ(choices.fieldChanges(), (QList<FieldChange>{{"A", "Size", "S"}, {"A", "Investment", "bug"},
                                                          {"B", "Priority", "P2"}}));
    EXPECT_EQ(choices.categoryNote(), u"Categories are written to their board field.");

    // With labels a category can't be applied, so just A's Size and B's Priority remain of the
    // three.
    choices.tracking = CategoryTracking::Labels;
    EXPECT_FALSE(choices.isValid("A", Choices::categoryColumn));
    EXPECT_EQ(choices.applyCount(), 2);
}

TEST(TriageChoices, AColumnTogglesAsAWholeIncludingIssuesWithoutAChip)
{
    Choices choices = sample();
    choices.toggleColumn("Priority");
    // One entry each for A, B and C, although C has nothing to untick.
    EXPECT_EQ(choices.unticked.size(), 3);
    EXPECT_FALSE(choices.isTicked("B", "Priority"));
    choices.toggleColumn("Priority");
    EXPECT_TRUE(choices.unticked.isEmpty());
    EXPECT_TRUE(choices.isTicked("B", "Priority"));

    // Every chip unticked one by one: the first click unticks the rest, the second ticks all.
    choices.toggle("B", "Priority");
    // Only B's cell is in the set at this point, and this click brings it to three.
    choices.toggleColumn("Priority");
    EXPECT_EQ(choices.unticked.size(), 3);
    choices.toggleColumn("Priority");
    EXPECT_TRUE(choices.unticked.isEmpty());
}

TEST(TriageRun, DecodesMatchesAndReportsWhatWasLeftOut)
{
    FakeClaude fake;
    claude::ClaudeRunner runner{{}};
    // "#1" is read as 1 and matches A. "repo2#15" must not land on B, which has number 15 but lies
    // in acme/web. Only one of the two unmatched entries shows in the dropped count.
    fake.setReply("```json\n[{\"number\": \"#1\", \"fields\": {\"Size\": \"S\"}}, {\"number\": \"repo2#15\"}, "
                  "{\"number\": 9}]\n```");
    const Outcome outcome = async::runToCompletion(
        suggest(runner, QStringLiteral("Triage these"), {issue("A", "acme/api", 1), issue("B", "acme/web", 15)}));
    EXPECT_EQ(outcome.error, std::nullopt);
    EXPECT_EQ(outcome.suggestions.keys(), QStringList{"A"});
    EXPECT_EQ(outcome.dropped, 1);
    EXPECT_EQ(fake.arguments(), (QStringList{"-p", "--output-format", "text"}));
    EXPECT_EQ(fake.standardInput(), u"Triage these");

    fake.setReply("I'd rather not.");
    // Prose instead of a list is an error, and the reply is kept so that it can be shown.
    const Outcome refused = async::runToCompletion(suggest(runner, QStringLiteral("Triage"), {}));
    EXPECT_EQ(refused.error, notAListSentence);
    EXPECT_EQ(refused.rawReply, QStringLiteral("I'd rather not."));

    // When the program itself fails, its text becomes the error and there is no reply to keep.
    fake.setMode("fail");
    fake.setReply("Not logged in");
    const Outcome failed = async::runToCompletion(suggest(runner, QStringLiteral("Triage"), {}));
    EXPECT_EQ(failed.error, QStringLiteral("Not logged in"));
    EXPECT_EQ(failed.rawReply, std::nullopt);
}
