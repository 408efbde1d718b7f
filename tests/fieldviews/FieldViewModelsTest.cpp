// A view's issues: selection by state, board and filters, their order, and the tree of groups with
// its measures.
#include "fieldviews/FieldViewModels.h"

#include "FieldViewFixtures.h"
#include "flow/FlowFixtures.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace fieldviewfixtures;
using namespace flowfixtures;
using Case = FieldKey::Case;

namespace {

// A fixed "now" handed to the context instead of the real clock, so a time in status comes out the
// same on each run: a move at 11:00 on 20 May is one hour old.
const QDateTime kNow = at("2025-05-20T12:00:00Z");

// Holds the issues together with the context that is given their address. `history` is declared
// before `context`, so it exists when the context's initialiser takes `&history`; the tests keep
// one World in place and pass its context by reference.
struct World
{
    IssueHistory history;
    FieldContext context{std::nullopt, IssueWorkflow{}, kNow, &history, nullptr, QTimeZone::utc()};

    // Stores a fixture issue under its id and returns the stored record, not the local one, so a
    // caller can fill in labels or status changes afterwards. Finish with the reference before
    // adding the next issue, since an insertion may move what a Qt container holds.
    IssueRecord &add(const QString &id, const char *created)
    {
        IssueRecord record = issue(id, created);
        return *history.issues.insert(id, record);
    }
};

// Starts with open and closed issues alike, so a test sees just the narrowing it sets itself.
// Without an argument the sort is the default one, which the expectations below show to be newest
// first.
FieldView view(FieldSort sort = {})
{
    FieldView v;
    v.state = FieldViewState::all;
    v.sort = sort;
    return v;
}

} // namespace

// The three issues differ in what the rows ask about: I1 is bare but labelled, I2 has a milestone
// and two assignees, I3 is closed and on board 4. Each expected list therefore names which
// condition let an issue through.
TEST(FieldViewIssues, SelectionByStateBoardAndFilters)
{
    World w;
    w.add(QStringLiteral("I1"), "2025-05-01T00:00:00Z").labels = {QStringLiteral("urgent")};
    IssueRecord &two = w.add(QStringLiteral("I2"), "2025-05-02T00:00:00Z");
    two.labels = {QStringLiteral("urgent")};
    two.milestone = QStringLiteral("M1");
    two.assignees = {QStringLiteral("mara"), QStringLiteral("jon")};
    IssueRecord &three = w.add(QStringLiteral("I3"), "2025-05-03T00:00:00Z");
    three.closedAt = at("2025-05-04T00:00:00Z");
    three.projectFields = {IssueProjectFields{4, QStringLiteral("Roadmap"), {}}};

    FieldView v = view();
    // Without a history the answer is an empty list, so a caller may ask before anything is
    // loaded.
    EXPECT_TRUE(fieldviewmodels::viewIssues(v, nullptr, w.context).isEmpty());
    EXPECT_EQ(ids(fieldviewmodels::viewIssues(v, &w.history, w.context)), (QStringList{"I3", "I2", "I1"}));

    v.state = FieldViewState::open;
    EXPECT_EQ(ids(fieldviewmodels::viewIssues(v, &w.history, w.context)), (QStringList{"I2", "I1"}));
    v.state = FieldViewState::closed;
    EXPECT_EQ(ids(fieldviewmodels::viewIssues(v, &w.history, w.context)), (QStringList{"I3"}));

    // Starts from a new view, because the closed state set just above would otherwise still apply
    // and hide whether the board alone does the narrowing.
    v = view();
    v.projectNumber = 4;
    EXPECT_EQ(ids(fieldviewmodels::viewIssues(v, &w.history, w.context)), (QStringList{"I3"}))
        << "a board drops issues not on it even without filters";

    // Values inside one filter are alternatives, while separate filters must hold together. In the
    // last row I1 and I2 carry "urgent", but I2 has milestone M1, so asking for no milestone
    // leaves I1; I3 has no milestone either, yet lacks the label.
    const struct
    {
        const char *name;
        QList<FieldFilter> filters;
        QStringList ids;
    } cases[] = {
        {"an empty set places no condition", {filter(FieldKey::of(Case::label), {})}, {"I3", "I2", "I1"}},
        {"one of two assignees is enough", {filter(FieldKey::of(Case::assignee), {QStringLiteral("jon")})}, {"I2"}},
        {"only the absent entry keeps the unassigned", {filter(FieldKey::of(Case::assignee), {std::nullopt})}, {"I3", "I1"}},
        {"both filters must pass",
         {filter(FieldKey::of(Case::label), {QStringLiteral("urgent")}), filter(FieldKey::of(Case::milestone), {std::nullopt})},
         {"I1"}},
    };
    for (const auto &c : cases) {
        v = view();
        v.filters = c.filters;
        EXPECT_EQ(ids(fieldviewmodels::viewIssues(v, &w.history, w.context)), c.ids) << c.name;
    }
}

// Three of the five issues have no label and three have no status change, so both directions can
// show that a missing value goes last. Among equals the newer issue comes first whatever the
// direction.
TEST(FieldViewIssues, OrderKeepsIssuesWithoutAValueLast)
{
    World w;
    w.add(QStringLiteral("I1"), "2025-05-01T00:00:00Z").labels = {QStringLiteral("b")};
    w.add(QStringLiteral("I2"), "2025-05-02T00:00:00Z");
    w.add(QStringLiteral("I3"), "2025-05-03T00:00:00Z").labels = {QStringLiteral("c"), QStringLiteral("a")};
    IssueRecord &four = w.add(QStringLiteral("I4"), "2025-05-04T00:00:00Z");
    four.title = QStringLiteral("Item 10");
    four.number = 7;
    four.statusChanges = {move("2025-05-10T00:00:00Z", QStringLiteral("Todo"))};
    IssueRecord &five = w.add(QStringLiteral("I5"), "2025-05-05T00:00:00Z");
    five.title = QStringLiteral("Item 2");
    five.number = 7;
    five.repo = QStringLiteral("acme/web");
    five.statusChanges = {move("2025-05-15T00:00:00Z", QStringLiteral("Todo"))};

    const FieldSortBy byLabel = FieldSortBy::byKey(FieldKey::of(Case::label));
    // Descending by label still compares the smallest one: I3 counts as "a" although it also has
    // "c", so I1 with "b" leads. At the fixed time I4 has been 10.5 days in its status and I5 5.5
    // days, which puts I5 first when ascending. "Item 2" comes before "Item 10" by number value.
    const struct
    {
        const char *name;
        FieldSort sort;
        QStringList ids;
    } cases[] = {
        {"label ascending, by each issue's smallest label", {byLabel, false}, {"I3", "I1", "I5", "I4", "I2"}},
        {"label descending, still without last", {byLabel, true}, {"I1", "I3", "I5", "I4", "I2"}},
        {"time in status ascending, none last", {FieldSortBy::of(FieldSortBy::Case::timeInStatus), false},
         {"I5", "I4", "I3", "I2", "I1"}},
        {"time in status descending, none last", {FieldSortBy::of(FieldSortBy::Case::timeInStatus), true},
         {"I4", "I5", "I3", "I2", "I1"}},
        {"equal numbers: newest first either way", {FieldSortBy::of(FieldSortBy::Case::number), false},
         {"I1", "I2", "I3", "I5", "I4"}},
        {"title ascending compares numbers by value", {FieldSortBy::of(FieldSortBy::Case::title), false},
         {"I1", "I2", "I3", "I5", "I4"}},
        {"created ascending", {FieldSortBy::of(FieldSortBy::Case::created), false}, {"I1", "I2", "I3", "I4", "I5"}},
    };
    for (const auto &c : cases) {
        // A new list is taken for each row, so no row can pass merely because the one before left
        // the issues in a useful order.
        QList<IssueRecord> issues = w.history.issues.values();
        fieldviewmodels::sortIssues(issues, c.sort, w.context);
        EXPECT_EQ(ids(issues), c.ids) << c.name;
    }
}

// "bug" and "Bug" must not tie in one comparison and differ in another, as a sort needs a
// consistent order. The test asks the comparison itself in both directions and then sorts a list
// in which both spellings repeat.
TEST(FieldViewIssues, ValuesThatDifferOnlyInLetterCaseSortAsAStrictWeakOrdering)
{
    World w;
    w.add(QStringLiteral("I1"), "2025-05-01T00:00:00Z").labels = {QStringLiteral("bug")};
    w.add(QStringLiteral("I2"), "2025-05-02T00:00:00Z").labels = {QStringLiteral("Bug")};
    w.add(QStringLiteral("I3"), "2025-05-03T00:00:00Z").labels = {QStringLiteral("bug")};
    w.add(QStringLiteral("I4"), "2025-05-04T00:00:00Z").labels = {QStringLiteral("Bug")};
    w.add(QStringLiteral("I5"), "2025-05-05T00:00:00Z").labels = {QStringLiteral("apple")};
    const FieldSortBy byLabel = FieldSortBy::byKey(FieldKey::of(Case::label));

    // Exactly one of the two goes first, in either direction.
    const IssueRecord &lower = w.history.issues[QStringLiteral("I1")];
    const IssueRecord &upper = w.history.issues[QStringLiteral("I2")];
    for (const bool descending : {false, true}) {
        const std::optional<bool> ab = fieldviewmodels::compareIssues(lower, upper, byLabel, descending, w.context);
        const std::optional<bool> ba = fieldviewmodels::compareIssues(upper, lower, byLabel, descending, w.context);
        // The comparison may give no verdict; here it must give one for both argument orders
        // before the two can be compared.
        ASSERT_TRUE(ab && ba);
        EXPECT_NE(*ab, *ba) << "descending " << descending;
    }

    // Ascending, "apple" leads, then the two "Bug" issues, then the two "bug" ones. Descending
    // swaps those blocks, but inside a block the newer issue stays first: I4 before I2 both times.
    const struct
    {
        bool descending;
        QStringList ids;
    } cases[] = {
        {false, {"I5", "I4", "I2", "I3", "I1"}},
        {true, {"I3", "I1", "I4", "I2", "I5"}},
    };
    for (const auto &c : cases) {
        QList<IssueRecord> issues = w.history.issues.values();
        fieldviewmodels::sortIssues(issues, FieldSort{byLabel, c.descending}, w.context);
        EXPECT_EQ(ids(issues), c.ids) << "descending " << c.descending;
    }
}

// Labels give the groups a with one issue, b with two and no value with three. The sizes are
// picked so that order by value, order by count and the fixed last place of the no-value group
// each lead to a different list.
TEST(FieldGroups, TreeOrdersAndMeasures)
{
    World w;
    const auto labelled = [&](const char *id, const char *created, QStringList labels) -> IssueRecord & {
        IssueRecord &record = w.add(QString::fromLatin1(id), created);
        record.labels = std::move(labels);
        return record;
    };
    labelled("I1", "2025-05-01T00:00:00Z", {"b", "a"});
    labelled("I2", "2025-05-02T00:00:00Z", {"b"});
    labelled("I3", "2025-05-03T00:00:00Z", {});
    labelled("I4", "2025-05-04T00:00:00Z", {});
    labelled("I5", "2025-05-05T00:00:00Z", {});
    const QList<IssueRecord> issues = w.history.issues.values();
    const QList<FieldKey> byLabel{FieldKey::of(Case::label)};

    // Without keys, or without issues, there is no tree at all, not a single group around
    // everything.
    EXPECT_TRUE(fieldviewmodels::buildFieldGroups(issues, {}, w.context, FieldGroupOrder::value, FieldMeasure::count).isEmpty());
    EXPECT_TRUE(fieldviewmodels::buildFieldGroups({}, byLabel, w.context, FieldGroupOrder::value, FieldMeasure::count).isEmpty());

    // The last element of a group's path is the group's own value; the ones before it belong to
    // its parents. An empty optional stands for no value, so it cannot be confused with an empty
    // name.
    const auto groupNames = [](const QList<FieldGroup> &groups) {
        QList<std::optional<QString>> out;
        for (const FieldGroup &group : groups)
            out.append(group.path.last().name);
        return out;
    };
    const auto byValue = fieldviewmodels::buildFieldGroups(issues, byLabel, w.context, FieldGroupOrder::value, FieldMeasure::count);
    EXPECT_EQ(groupNames(byValue), (QList<std::optional<QString>>{QStringLiteral("a"), QStringLiteral("b"), std::nullopt}));
    EXPECT_EQ(ids(byValue[1].issues), (QStringList{"I1", "I2"})) << "an issue with two labels is in both groups";
    const auto byCount = fieldviewmodels::buildFieldGroups(issues, byLabel, w.context, FieldGroupOrder::count, FieldMeasure::count);
    EXPECT_EQ(groupNames(byCount), (QList<std::optional<QString>>{QStringLiteral("b"), QStringLiteral("a"), std::nullopt}))
        << "the no-value group is last even when largest";

    const auto nested = fieldviewmodels::buildFieldGroups(issues, {FieldKey::of(Case::label), FieldKey::of(Case::milestone)},
                                                          w.context, FieldGroupOrder::value, FieldMeasure::count);
    ASSERT_EQ(nested[0].children.size(), 1);
    // A group's id joins its path with character 1 and writes a missing value as character 0. Here
    // that is label "a" followed by no milestone, so a group without a value has an id that no
    // ordinary text gives.
    EXPECT_EQ(nested[0].children[0].id(), QStringLiteral("a") + QChar(1) + QChar(0));

    // Ordering by a measure must also work when no group has one: none of these issues has a
    // status change, so the value is missing and its text is empty.
    const auto measured = fieldviewmodels::buildFieldGroups(issues, byLabel, w.context, FieldGroupOrder::measure,
                                                            FieldMeasure::ageInStatus);
    EXPECT_EQ(fieldviewmodels::measureText(fieldviewmodels::measureValue(FieldMeasure::ageInStatus, measured[0].issues, w.context),
                                           FieldMeasure::ageInStatus),
              QString()) << "no issue has a time in status";
}

// The four moves lie 1, 2, 3 and 4 hours before the fixed time. The middle values are 2 and 3
// hours, and the upper one is taken, giving 10800 seconds and not 9000.
TEST(FieldGroups, MediansTextsAndValueLists)
{
    World w;
    const char *moves[] = {"2025-05-20T11:00:00Z", "2025-05-20T10:00:00Z", "2025-05-20T09:00:00Z", "2025-05-20T08:00:00Z"};
    int n = 1;
    for (const char *when : moves) {
        IssueRecord &record = w.add(QStringLiteral("I%1").arg(n++), "2025-05-01T00:00:00Z");
        record.statusChanges = {move(when, QStringLiteral("Todo"))};
    }
    const QList<IssueRecord> issues = w.history.issues.values();
    EXPECT_EQ(fieldviewmodels::measureValue(FieldMeasure::ageInStatus, issues, w.context), 3 * 3600.0)
        << "the upper of the two middle values, not interpolated";
    EXPECT_EQ(fieldviewmodels::measureValue(FieldMeasure::ageInStatus, issues.mid(0, 1), w.context), 3600.0);
    EXPECT_EQ(fieldviewmodels::measureValue(FieldMeasure::count, {}, w.context), 0.0);
    // A count of zero is a real answer and reads "0", while a missing value reads as nothing.
    EXPECT_EQ(fieldviewmodels::measureText(0.0, FieldMeasure::count), QStringLiteral("0"));
    EXPECT_EQ(fieldviewmodels::measureText(std::nullopt, FieldMeasure::count), QString());
    EXPECT_EQ(fieldviewmodels::groupPathKey({}), QString());

    // No issue here has a label, yet the list is not empty: it holds the no-value entry alone.
    EXPECT_EQ(fieldviewmodels::orderedFieldValues(FieldKey::of(Case::label), issues, w.context), FieldValue::noValueList());

    // Changes the record in the history, not the copy in `issues`, because the board's field names
    // are collected from the history. "status" and "Status" count as two names beside "Area", and
    // a board number that no issue is on gives none.
    IssueRecord &one = w.history.issues[QStringLiteral("I1")];
    one.projectFields = {IssueProjectFields{4, QStringLiteral("Roadmap"), {}}};
    one.projectFields[0].values.insert(QStringLiteral("status"), IssueFieldValue::text(QStringLiteral("x")));
    one.projectFields[0].values.insert(QStringLiteral("Status"), IssueFieldValue::text(QStringLiteral("x")));
    one.projectFields[0].values.insert(QStringLiteral("Area"), IssueFieldValue::text(QStringLiteral("x")));
    EXPECT_EQ(fieldviewmodels::boardFieldNames(&w.history, 4).size(), 3) << "names differing in case both appear";
    EXPECT_EQ(fieldviewmodels::boardFieldNames(&w.history, 4).first(), QStringLiteral("Area"));
    EXPECT_TRUE(fieldviewmodels::boardFieldNames(&w.history, 9).isEmpty());
    EXPECT_TRUE(fieldviewmodels::boardFieldNames(nullptr, 4).isEmpty());
}
