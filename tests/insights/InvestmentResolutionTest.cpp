/*
 * Checks how issues are placed into investment categories, from the single condition up to the
 * starter configuration. Small builders make conditions, issues and categories, and the tests hand
 * these to the `investments` functions and compare the result. The first two tests cover one
 * condition against one item, including patterns that are costly to search. The next drives a
 * single configuration through rules, manual choices and label tracking in sequence, so its later
 * steps depend on what earlier ones stored. The last runs the default configuration's rules over
 * common labels and types.
 */
#include "investments/InvestmentResolution.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

// The field and operator are plain Latin-1 literals, but the value is a QString so that cases can
// pass characters outside Latin-1, such as the U+2003 space. Each call gets a fresh id, so two
// conditions with the same text are still distinct.
InvestmentCondition condition(const char *field, const char *op, const QString &value,
                              std::optional<QString> projectField = std::nullopt)
{
    return {QUuid::createUuid(), QString::fromLatin1(field), std::move(projectField), QString::fromLatin1(op), value};
}

// The labels are in mixed case on purpose: cases that ask for "bug" or "hotfix" pass only if case
// is ignored. Issue type and milestone stay unset, which the "no issue type" and "no milestone"
// cases rely on.
IssueRecord issue(const QString &id)
{
    IssueRecord i;
    i.id = id;
    i.title = QStringLiteral("feature: export");
    i.repo = QStringLiteral("acme/api");
    i.labels = {QStringLiteral("Bug"), QStringLiteral("HotFix")};
    return i;
}

TEST(InvestmentConditionTest, Operators)
{
    const InvestmentItem item = InvestmentItem::make(issue(QStringLiteral("i1")));
    struct Case
    {
        const char *name;
        InvestmentCondition condition;
        bool met;
    };
    const Case cases[] = {
        {"trimmed equal", condition("label", "isEqual", QStringLiteral("  bug ")), true},
        {"only spaces", condition("label", "isEqual", QStringLiteral("   ")), false},
        {"tabs and no-break spaces trimmed", condition("label", "isEqual", QStringLiteral("\t\u00a0bug\u2003")), true},
        {"a line break is kept", condition("label", "isEqual", QStringLiteral("bug\n")), false},
        {"a line break is kept in a pattern", condition("label", "matches", QStringLiteral("\n^bug$")), false},
        {"repository short", condition("repository", "isEqual", QStringLiteral("api")), true},
        {"repository whole", condition("repository", "isEqual", QStringLiteral("acme/api")), true},
        {"starts with", condition("title", "startsWith", QStringLiteral("FEAT")), true},
        {"contains", condition("title", "contains", QStringLiteral("Export")), true},
        {"pattern", condition("label", "matches", QStringLiteral("^(bug|hotfix)$")), true},
        {"pattern anchored", condition("label", "matches", QStringLiteral("^hotfix-later$")), false},
        {"broken pattern", condition("label", "matches", QStringLiteral("(")), false},
        {"no issue type", condition("issueType", "isEqual", QStringLiteral("Bug")), false},
        {"no milestone", condition("milestone", "isEqual", QStringLiteral("v1")), false},
        {"branch has no values", condition("branch", "isEqual", QStringLiteral("main")), false},
        {"project field without a name", condition("projectField", "isEqual", QStringLiteral("x")), false},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a failure, and the streamed
    // name tells which row failed.
    for (const Case &c : cases)
        EXPECT_EQ(investments::conditionMet(c.condition, item), c.met) << c.name;
}

TEST(InvestmentConditionTest, ABacktrackingPatternDoesNotHang)
{
    // A pattern from someone's team data that backtracks exponentially: the search gives up.
    IssueRecord record = issue(QStringLiteral("i1"));
    // The closing "!" rules out a match at the very end, after the run of letters has been
    // consumed. Forty letters can be split into groups for `(a+)+` in 2^39 ways, and a plain
    // backtracking search would try them all.
    record.title = QString(40, QLatin1Char('a')) + QLatin1Char('!');
    const InvestmentItem item = InvestmentItem::make(record);
    QElapsedTimer timer;
    timer.start();
    // False is also the right answer for a completed search, so these two checks alone can't show
    // that the search was cut short; the elapsed time does that.
    EXPECT_FALSE(investments::conditionMet(condition("title", "matches", QStringLiteral("^(a+)+$")), item));
    EXPECT_FALSE(investments::conditionMet(condition("title", "matches", QStringLiteral("^(a|aa)+$")), item));
    // Generous bound on a shared machine; an unbounded search takes hours.
    EXPECT_LT(timer.elapsed(), 20000);
}

// Leaving out `githubValue` gives an empty optional, whereas passing `QString()` gives an optional
// that holds a null string. The tracking test uses both forms.
InvestmentCategory category(const char *name, QList<InvestmentRule> rules, std::optional<QString> githubValue = {})
{
    InvestmentCategory c;
    c.id = QUuid::createUuid();
    c.name = QString::fromLatin1(name);
    c.rules = std::move(rules);
    c.githubValue = std::move(githubValue);
    return c;
}

TEST(CategoryAndSourceTest, InAppAndGitHubTracking)
{
    InvestmentConfig config;
    // Order matters here. The sample issue carries both "Bug" and "HotFix", so it fits Bugs and
    // Fixes, and the earlier one is expected. "Empty" comes first to show that a rule without
    // conditions places nothing; if it matched everything, it would win each time.
    config.categories = {
        category("Empty", {InvestmentRule{QUuid::createUuid(), {}}}),
        category("Bugs", {InvestmentRule{QUuid::createUuid(), {condition("label", "isEqual", QStringLiteral("bug"))}}},
                 QStringLiteral("Tech Debt")),
        category("Fixes", {InvestmentRule{QUuid::createUuid(), {condition("label", "isEqual", QStringLiteral("hotfix"))}}},
                 QString()),
    };
    IssueRecord child = issue(QStringLiteral("child"));
    child.labels.clear();
    const IssueRecord parent = issue(QStringLiteral("parent"));

    auto placed = investments::categoryAndSource(config, issue(QStringLiteral("i1")), nullptr);
    // Must stop the test on failure, since the following lines dereference the result.
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->category->name, QStringLiteral("Bugs"));
    EXPECT_EQ(placed->source, InvestmentSource::Issue);

    // A manual choice beats the rules: the same issue moves from Bugs to Fixes.
    config.manual.insert(QStringLiteral("i1"), config.categories[2].id);
    placed = investments::categoryAndSource(config, issue(QStringLiteral("i1")), nullptr);
    EXPECT_EQ(placed->category->name, QStringLiteral("Fixes"));
    EXPECT_EQ(investmentSourceText(placed->source), QStringLiteral("Chosen by hand"));
    // Replaces the choice with an id that no category has. Such a stale choice is ignored and the
    // rules decide again, hence the Issue source.
    config.manual.insert(QStringLiteral("i1"), QUuid::createUuid());
    EXPECT_EQ(investments::categoryAndSource(config, issue(QStringLiteral("i1")), nullptr)->source, InvestmentSource::Issue);

    // The parent is now manually set to Fixes, yet the child lands in Bugs: a child takes what the
    // rules make of its parent, not the parent's manual choice. The child has no labels of its
    // own, so without a parent it is not placed at all.
    config.manual.insert(QStringLiteral("parent"), config.categories[2].id);
    placed = investments::categoryAndSource(config, child, &parent);
    EXPECT_EQ(placed->category->name, QStringLiteral("Bugs"));
    EXPECT_EQ(placed->source, InvestmentSource::Parent);
    EXPECT_FALSE(investments::categoryAndSource(config, child, nullptr));

    // From here on categories are found by comparing labels with `githubValue`, ignoring case:
    // "tech debt" finds "Tech Debt" and so Bugs. The rules and manual entries from above stay in
    // the configuration, which gives the next checks something to ignore.
    config.tracking = InvestmentTracking::labels();
    IssueRecord labelled = child;
    labelled.labels = {QStringLiteral("tech debt")};
    placed = investments::categoryAndSource(config, labelled, nullptr);
    EXPECT_EQ(placed->category->name, QStringLiteral("Bugs"));
    EXPECT_EQ(placed->source, InvestmentSource::GitHub);
    // Rules and choices do not count under label tracking; the parent's label does.
    EXPECT_FALSE(investments::categoryAndSource(config, issue(QStringLiteral("i1")), nullptr));
    IssueRecord labelledParent = parent;
    labelledParent.labels = {QStringLiteral("Tech Debt")};
    EXPECT_EQ(investments::categoryAndSource(config, child, &labelledParent)->source, InvestmentSource::GitHubParent);
}

} // namespace

namespace {

// Calls `ruleCategory` directly, so no parent, manual choice or tracking mode plays a part. Title
// and repository are the same in each case, leaving labels and type to decide. Near pairs such as
// "enhancement" and "Enhancement Request" pin down where one category's rules end and another's
// begin.
TEST(StarterCategoriesTest, TheirRulesPlaceCommonLabelsAndTypes)
{
    const InvestmentConfig config = InvestmentConfig::defaultConfig();
    struct Case
    {
        const char *name;
        QStringList labels;
        std::optional<QString> type;
        const char *category; // empty: no rule places it
    };
    const Case cases[] = {
        {"a longer label that starts with enhancement", {QStringLiteral("Enhancement Request")}, std::nullopt, "New things"},
        {"enhancement alone", {QStringLiteral("enhancement")}, std::nullopt, "Improving things"},
        {"tests", {QStringLiteral("tests")}, std::nullopt, "Productivity"},
        {"test", {QStringLiteral("test")}, std::nullopt, "Productivity"},
        {"testing matches no label rule", {QStringLiteral("testing")}, std::nullopt, ""},
        {"the first category wins", {QStringLiteral("bug")}, QStringLiteral("Feature"), "New things"},
        {"a Bug type", {}, QStringLiteral("Bug"), "Keeping the lights on"},
        {"security", {QStringLiteral("security")}, std::nullopt, "Improving things"},
        {"security fix", {QStringLiteral("security fix")}, std::nullopt, "Keeping the lights on"},
    };
    for (const Case &c : cases) {
        IssueRecord record;
        record.id = QStringLiteral("I_1");
        record.title = QStringLiteral("Something");
        record.repo = QStringLiteral("acme/api");
        record.labels = c.labels;
        record.issueType = c.type;
        const InvestmentCategory *placed = investments::ruleCategory(config, record);
        // A null result becomes a null QString, which Qt compares as equal to the empty string, so
        // "" in the table stands for an issue that isn't placed.
        EXPECT_EQ(placed ? placed->name : QString(), QString::fromLatin1(c.category)) << c.name;
    }
}

} // namespace
