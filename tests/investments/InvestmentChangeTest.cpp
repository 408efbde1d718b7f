// One issue's category change under each way of tracking categories, its words, and the prompt
// that records in-app choices at once and holds GitHub ones for confirmation.
#include "investments/InvestmentChange.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// A new id is drawn on each call, so two calls with the same text give unequal categories. A test
// therefore keeps the returned value and uses it both in the config and in what it expects.
InvestmentCategory category(const char *name, std::optional<QString> github)
{
    // The braces fill the struct by position: the zero is the chart slot and the sixth value is
    // the GitHub text. A member added in the middle of the struct would shift what these values
    // mean.
    return InvestmentCategory{QUuid::createUuid(), QString::fromLatin1(name), {}, 0, {}, std::move(github), std::nullopt};
}

// The id is the constant I_1 because choices made by hand are stored under the issue's id. A test
// that inserts I_1 into `manual` is talking about this issue.
IssueRecord issue(QStringList labels = {})
{
    IssueRecord record;
    record.id = QStringLiteral("I_1");
    record.labels = std::move(labels);
    return record;
}

// A null value still puts the issue on the board, with no Kind set. That differs from issue(),
// which has no board entry at all, and the two lead to different changes.
IssueRecord onBoard(const char *value)
{
    IssueRecord record = issue();
    IssueFieldValues values;
    // Skipping the insert leaves the field missing, rather than present with an empty option.
    if (value)
        values.insert(QStringLiteral("Kind"), IssueFieldValue::option(QString::fromLatin1(value), 0));
    // Board number 4 is the one the board test tracks, so the value set here is the one it
    // compares with.
    record.projectFields.append(IssueProjectFields{4, QStringLiteral("Roadmap"), values});
    return record;
}

// With no tracking set, the chosen category is compared with the entry in `manual`, and equal
// means there is no change to make.
TEST(InvestmentChangeTest, InTheAppOnlyADifferentChoiceIsAChange)
{
    InvestmentConfig config;
    const InvestmentCategory newThings = category("New things", std::nullopt);
    config.categories = {newThings};
    // Nothing is stored and nothing is chosen, so the result is nullopt rather than a change with
    // no content.
    EXPECT_EQ(InvestmentChange::make(issue(), std::nullopt, config), std::nullopt);
    const std::optional<InvestmentChange> chosen = InvestmentChange::make(issue(), newThings, config);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->category, newThings);
    EXPECT_EQ(chosen->describe(InvestmentTracking::dovrin()), QStringLiteral("choose New things"));
    // The stored choice is just the category's id. From here on picking the same category is no
    // change, while picking none is one, because it takes the stored entry back.
    config.manual.insert(QStringLiteral("I_1"), newThings.id);
    EXPECT_EQ(InvestmentChange::make(issue(), newThings, config), std::nullopt);
    const std::optional<InvestmentChange> back = InvestmentChange::make(issue(), std::nullopt, config);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->describe(InvestmentTracking::dovrin()), QStringLiteral("back to the rules"));
}

// Labels are compared ignoring case, and a label that belongs to no category is left alone.
TEST(InvestmentChangeTest, LabelsToAddAndRemove)
{
    InvestmentConfig config;
    // Names and labels differ on purpose: the expected words say "feature" and "bug", which shows
    // that describe() speaks of labels and not of category names.
    const InvestmentCategory feature = category("New", QStringLiteral("feature"));
    const InvestmentCategory bug = category("Lights", QStringLiteral("bug"));
    // A category without a label can still be chosen, but it gives nothing to add.
    const InvestmentCategory bare = category("Bare", std::nullopt);
    config.categories = {feature, bug, bare};
    config.tracking = InvestmentTracking::labels();
    struct Case
    {
        const char *name;
        QStringList labels;
        std::optional<InvestmentCategory> chosen;
        bool changes;
        std::optional<QString> add;
        QStringList remove;
        const char *words;
    };
    // Take "already, other removed": the issue carries FEATURE and Bug, and the chosen label is
    // feature. FEATURE already counts as it, so nothing is added, and Bug belongs to another
    // category, so it goes. In the "add" row docs stays, since no category uses it.
    const Case cases[] = {
        {"add", {"docs"}, feature, true, QStringLiteral("feature"), {}, "add label feature"},
        {"already, other case", {"Feature"}, feature, false, std::nullopt, {}, ""},
        {"already, other removed", {"FEATURE", "Bug"}, feature, true, std::nullopt, {"Bug"}, "remove Bug"},
        {"switch", {"bug"}, feature, true, QStringLiteral("feature"), {"bug"}, "add label feature, remove bug"},
        {"no label, none carried", {"docs"}, bare, false, std::nullopt, {}, ""},
        {"none chosen", {"bug", "feature"}, std::nullopt, true, std::nullopt, {"bug", "feature"}, "remove bug, feature"},
    };
    for (const Case &c : cases) {
        const std::optional<InvestmentChange> change = InvestmentChange::make(issue(c.labels), c.chosen, config);
        // A mismatch ends the whole test here, so rows after the first wrong one are not run.
        ASSERT_EQ(change.has_value(), c.changes) << c.name;
        if (!change)
            continue;
        EXPECT_EQ(change->addLabel, c.add) << c.name;
        // Removed labels keep the issue's own spelling and order. The last row expects bug before
        // feature, though the config lists feature first.
        EXPECT_EQ(change->removeLabels, c.remove) << c.name;
        EXPECT_EQ(change->describe(*config.tracking), QString::fromLatin1(c.words)) << c.name;
        EXPECT_FALSE(change->setOption) << c.name;
    }
    // This list follows the order of the categories instead, and the one without a label adds no
    // entry.
    EXPECT_EQ(investments::categoryLabels(config), (QStringList{"feature", "bug"}));
}

// The outcome depends on three states: not on the board, on the board without a value, and on the
// board with one.
TEST(InvestmentChangeTest, BoardOptionsToSetOrClear)
{
    InvestmentConfig config;
    const InvestmentCategory run = category("Run", QStringLiteral("Run"));
    const InvestmentCategory bare = category("Bare", std::nullopt);
    config.categories = {run, bare};
    // The tracked field is "kind" while onBoard() writes "Kind", so the lookup has to ignore case.
    // The words use the tracked spelling, as in "set kind to Run".
    config.tracking = InvestmentTracking::projectFieldOf(4, QStringLiteral("Roadmap"), QStringLiteral("kind"));

    // issue() has no board entry, so the change has to add it to the board before the option can
    // be set.
    const std::optional<InvestmentChange> add = InvestmentChange::make(issue(), run, config);
    ASSERT_TRUE(add);
    EXPECT_TRUE(add->addsToBoard);
    EXPECT_EQ(add->setOption, QStringLiteral("Run"));
    EXPECT_EQ(add->describe(*config.tracking), QStringLiteral("add to Roadmap, set kind to Run"));
    // An issue off the board has no value to clear, and a category without an option is no reason
    // to add it.
    EXPECT_EQ(InvestmentChange::make(issue(), bare, config), std::nullopt);
    EXPECT_EQ(InvestmentChange::make(onBoard("run"), run, config), std::nullopt);
    const std::optional<InvestmentChange> set = InvestmentChange::make(onBoard("Grow"), run, config);
    ASSERT_TRUE(set);
    EXPECT_FALSE(set->addsToBoard);
    EXPECT_EQ(set->describe(*config.tracking), QStringLiteral("set kind to Run"));
    const std::optional<InvestmentChange> clear = InvestmentChange::make(onBoard("Grow"), bare, config);
    ASSERT_TRUE(clear);
    EXPECT_TRUE(clear->clearsField);
    // Choosing the category without an option yields a change that carries no category, just the
    // clearing of the field.
    EXPECT_FALSE(clear->category);
    EXPECT_EQ(clear->describe(*config.tracking), QStringLiteral("clear kind"));
    // On the board with no Kind value there is nothing to clear, so this too is no change.
    EXPECT_EQ(InvestmentChange::make(onBoard(nullptr), bare, config), std::nullopt);
}

} // namespace

namespace {

// Values are ordered by the number of issues that carry them. Run is met first, on one issue, but
// Grow is on two and so leads; ui likewise comes before bug.
TEST(InvestmentSuggestionsTest, ValuesSeenMostFrequentFirst)
{
    IssueRecord a = onBoard("Run");
    a.labels = {QStringLiteral("bug"), QStringLiteral("ui")};
    a.repo = QStringLiteral("acme/api");
    a.issueType = QStringLiteral("Bug");
    IssueRecord b = onBoard("Grow");
    b.labels = {QStringLiteral("ui")};
    b.repo = QStringLiteral("acme/web");
    IssueRecord c = onBoard("Grow");
    c.repo = QStringLiteral("acme/web");
    c.milestone = QStringLiteral("v1");
    const InvestmentSuggestions suggestions = InvestmentSuggestions::make({a, b, c});
    EXPECT_EQ(suggestions.values.value(QStringLiteral("label")), (QStringList{"ui", "bug"}));
    EXPECT_EQ(suggestions.values.value(QStringLiteral("repository")), (QStringList{"acme/web", "acme/api"}));
    // The other two records leave the issue type unset, and that adds no blank entry to the list.
    EXPECT_EQ(suggestions.values.value(QStringLiteral("issueType")), QStringList{"Bug"});
    EXPECT_EQ(suggestions.values.value(QStringLiteral("milestone")), QStringList{"v1"});
    EXPECT_EQ(suggestions.projectFieldNames, QStringList{"Kind"});
    EXPECT_EQ(suggestions.projectFields.value(QStringLiteral("Kind")), (QStringList{"Grow", "Run"}));

    EXPECT_EQ(suggestions.githubValueChoices(InvestmentTracking::labels()), (QStringList{"ui", "bug"}));
    EXPECT_EQ(suggestions.githubValueChoices(InvestmentTracking::projectFieldOf(4, {}, QStringLiteral("kind"))),
              (QStringList{"Grow", "Run"}));
    // A field that was not seen on a stored issue gives an empty list, and so does tracking in the
    // app, which has no GitHub value to offer.
    EXPECT_TRUE(suggestions.githubValueChoices(InvestmentTracking::projectFieldOf(4, {}, QStringLiteral("Other"))).isEmpty());
    EXPECT_TRUE(suggestions.githubValueChoices(InvestmentTracking::dovrin()).isEmpty());
}

// Uppercase Z has code point 90 and lowercase a has 97, so Zone sorts before area.
TEST(InvestmentSuggestionsTest, BoardFieldsPoolTheirValuesAndNamesSortByCodePoint)
{
    IssueRecord a = issue();
    IssueFieldValues first;
    first.insert(QStringLiteral("Zone"), IssueFieldValue::number(3));
    first.insert(QStringLiteral("area"), IssueFieldValue::text(QString()));
    a.projectFields.append(IssueProjectFields{4, QStringLiteral("Roadmap"), first});
    IssueFieldValues second;
    second.insert(QStringLiteral("Zone"), IssueFieldValue::number(2.5));
    // Boards 4 and 5 both have a field named Zone, and their values end up in one list under that
    // name.
    a.projectFields.append(IssueProjectFields{5, QStringLiteral("Ops"), second});
    a.labels = {QString(), QStringLiteral("Feature"), QStringLiteral("feature"), QStringLiteral("feature")};
    const InvestmentSuggestions suggestions = InvestmentSuggestions::make({a});
    EXPECT_EQ(suggestions.projectFieldNames, (QStringList{"Zone", "area"}));
    // Both values are seen once, so they stay in the order met, 3 before 2.5. The whole number is
    // written without decimals.
    EXPECT_EQ(suggestions.projectFields.value(QStringLiteral("Zone")), (QStringList{"3", "2.5"}));
    // Case counts, and an empty text is a value like any other.
    EXPECT_EQ(suggestions.values.value(QStringLiteral("label")), (QStringList{"feature", "", "Feature"}));
    EXPECT_EQ(suggestions.boardFieldValues(QStringLiteral("zone")), (QStringList{"3", "2.5"}));
    EXPECT_TRUE(suggestions.boardFieldValues(std::nullopt).isEmpty());
    // The map holds four keys even though this issue was given no type or milestone. Titles are
    // not gathered, so a title condition has no values to offer.
    EXPECT_EQ(suggestions.values.size(), 4);
    EXPECT_FALSE(suggestions.values.contains(QStringLiteral("title")));
    // A known board offers its options in its own order, used or not.
    const InvestmentTracking zone = InvestmentTracking::projectFieldOf(4, QStringLiteral("Roadmap"), QStringLiteral("Zone"));
    EXPECT_EQ(suggestions.githubValueChoices(zone, QStringList{"Build", "Run", "Fix"}), (QStringList{"Build", "Run", "Fix"}));
    // Without a list of options from the board, the choices fall back to the values seen on
    // issues.
    EXPECT_EQ(suggestions.githubValueChoices(zone), (QStringList{"3", "2.5"}));
}

// A rule repeats the GitHub value when its single condition tests the tracked label or field for
// that same text.
TEST(InvestmentRepeatsTest, ARuleOnlyRepeatingTheGitHubValueIsFound)
{
    const InvestmentTracking labels = InvestmentTracking::labels();
    const InvestmentTracking board = InvestmentTracking::projectFieldOf(4, QStringLiteral("Roadmap"), QStringLiteral("Category"));
    const auto condition = [](const char *field, const char *op, const char *value, std::optional<QString> projectField = std::nullopt) {
        return InvestmentCondition{QUuid::createUuid(), QString::fromLatin1(field), std::move(projectField), QString::fromLatin1(op),
                                   QString::fromLatin1(value)};
    };
    InvestmentCategory feature = category("New things", QStringLiteral("feature"));
    struct Case
    {
        const char *name;
        QList<InvestmentCondition> conditions;
        InvestmentTracking tracking;
        std::optional<QString> githubValue;
        bool repeats;
    };
    // Case is ignored, and "contains" counts as a repeat just as "is" does, but a pattern does
    // not. A second condition narrows the rule, so it says something of its own. Under board
    // tracking the condition must name the tracked field: Kind is not Category, and a label with
    // the same text is not the field.
    const Case cases[] = {
        {"the label, is", {condition("label", "isEqual", "Feature")}, labels, QStringLiteral("feature"), true},
        {"the label, contains", {condition("label", "contains", "feature")}, labels, QStringLiteral("feature"), true},
        {"the label, matches", {condition("label", "matches", "feature")}, labels, QStringLiteral("feature"), false},
        {"and the title", {condition("label", "isEqual", "feature"), condition("title", "contains", "x")}, labels,
         QStringLiteral("feature"), false},
        {"no GitHub value", {condition("label", "isEqual", "")}, labels, QString(), false},
        {"no conditions", {}, labels, QStringLiteral("feature"), false},
        {"in the app", {condition("label", "isEqual", "feature")}, InvestmentTracking::dovrin(), QStringLiteral("feature"), false},
        {"the board field, any case", {condition("projectField", "isEqual", "Run", QStringLiteral("category"))}, board,
         QStringLiteral("Run"), true},
        {"another board field", {condition("projectField", "isEqual", "Run", QStringLiteral("Kind"))}, board, QStringLiteral("Run"),
         false},
        {"a label under board tracking", {condition("label", "isEqual", "Run")}, board, QStringLiteral("Run"), false},
    };
    for (const Case &c : cases) {
        // One category serves the whole table, and just its GitHub value changes from row to row.
        feature.githubValue = c.githubValue;
        EXPECT_EQ(investments::ruleRepeatsGitHubValue(InvestmentRule{QUuid::createUuid(), c.conditions}, feature, c.tracking), c.repeats)
            << c.name;
    }
}

} // namespace
