/*
 * Guards the values that navigation stores, compares and shows. Pages and lists are checked for
 * the exact raw text they are written as and read back from, which is kept apart from the title on
 * screen. Selections and sidebar items are checked for equality by kind and fields, with hashes
 * that agree so they can serve as set keys. A last table takes twelve selection kinds through
 * description, drawer or page placement, equality and hashing, both with filled and with empty
 * fields.
 */
#include "shell/Navigation.h"
#include "app/DetailKinds.h"
#include "shell/Pages.h"
#include "app/PageTable.h"
#include "boards/BoardItems.h"
#include "harness/HarnessItems.h"
#include "workload/PeopleItems.h"
#include "issues/IssueLists.h"

#include <gtest/gtest.h>

#include <QSet>

#include <set>
#include <vector>

namespace {

// Everything but the title is fixed, so two references made here differ in that one field at most.
IssueReference reference(QString title)
{
    return IssueReference{QStringLiteral("acme"), QStringLiteral("I_9"), 9, std::move(title), QStringLiteral("acme/app"),
                          QUrl(QStringLiteral("https://github.com/acme/app/issues/9"))};
}

} // namespace

TEST(NavigationValues, TabsHaveTheirStoredValueTitleAndSymbolInOrder)
{
    // Both tests that look pages up by raw value describe them first, so either can be run alone.
    pageids::describeAll();
    const QList<PageId> all = pages::all();
    // An assertion that ends the test, because first() and last() must not be called on an empty
    // list. Adding a page means raising this number.
    ASSERT_EQ(all.size(), 21);
    EXPECT_EQ(all.first(), pageids::inbox);
    EXPECT_EQ(all.last(), pageids::settings);
    // The raw value and the title are separate: the dashboard is stored as "Dashboard" but shown
    // as "Overview", and actions are stored as "Actions" but shown as "CI". A title can be
    // reworded freely, while a new raw value would no longer match text saved earlier.
    const struct
    {
        PageId tab;
        const char *raw;
        const char *title;
        const char *image;
    } cases[] = {
        {pageids::dashboard, "Dashboard", "Overview", "square.grid.2x2"},
        {pageids::actions, "Actions", "CI", "play.circle"},
        {pageids::projects, "Projects", "Boards", "rectangle.split.3x1"},
        {pageids::agents, "Agents", "Waiting on You", "questionmark.bubble"},
        {pageids::pullRequests, "Pull Requests", "Pull Requests", "arrow.triangle.pull"},
        {pageids::delivery, "PR flow", "PR flow", "chart.line.uptrend.xyaxis"},
        {pageids::hygiene, "Board Hygiene", "Board Hygiene", "wand.and.sparkles"},
        {pageids::issueFlow, "Issue flow", "Issue flow", "chart.bar.doc.horizontal"},
        {pageids::settings, "Settings", "Settings", "gearshape"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(c.tab.name(), QString::fromUtf8(c.raw));
        EXPECT_EQ(pages::title(c.tab), QString::fromUtf8(c.title));
        EXPECT_EQ(pages::symbol(c.tab), QString::fromUtf8(c.image));
        EXPECT_EQ(pages::fromRawValue(QString::fromUtf8(c.raw)), c.tab) << "the raw value reads back";
    }
    // The table above samples nine pages; this loop makes the round trip through the name for the
    // whole list.
    for (const PageId &tab : all)
        EXPECT_EQ(pages::fromRawValue(tab.name()), tab);
}

TEST(NavigationValues, RawValuesMatchExactly)
{
    pageids::describeAll();
    // Near misses must give nullopt: other letter case, a missing space, a trailing space.
    // "Overview" fails too, since it is the dashboard's title and not its raw value.
    const struct
    {
        const char *text;
        std::optional<PageId> expected;
    } cases[] = {
        {"Pull Requests", pageids::pullRequests},
        {"pull requests", std::nullopt},
        {"PullRequests", std::nullopt},
        {"Pull Requests ", std::nullopt},
        {"PR flow", pageids::delivery},
        {"Board Hygiene", pageids::hygiene},
        {"Issue flow", pageids::issueFlow},
        {"Issue Flow", std::nullopt},
        {"Overview", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(pages::fromRawValue(QString::fromUtf8(c.text)), c.expected);
    }
    EXPECT_EQ(issuelists::fromRawValue(u"Not on a board"), IssueList::NotOnBoard);
    EXPECT_EQ(issuelists::fromRawValue(u"Not on a Board"), std::nullopt);
    // List equality takes order into account, so this fixes the sequence as well as the contents.
    EXPECT_EQ(issuelists::all(), (QList<IssueList>{IssueList::All, IssueList::NotOnBoard}));
    EXPECT_EQ(peopleitems::rawValue(PeopleView::TimeOff), QStringLiteral("Time off"));
    EXPECT_EQ(harnessitems::rawValue(HarnessKind::requirements), QStringLiteral("Requirements"));
}

TEST(NavigationValues, EqualityIsCaseAndPayloadAndHashingAgrees)
{
    // Neighbouring entries differ in as little as possible. "acme/app", "acme/app#7" and "I_9"
    // each appear under two kinds, so the kind must count. The jobs share either the workflow or
    // the job name, so both fields must count. The two references differ in title alone.
    const QList<DetailSelection> distinct{
        RepositorySelection{QStringLiteral("acme/app")},
        ActionsRepositorySelection{QStringLiteral("acme/app")},
        WorkflowSelection{QStringLiteral("acme/app#7")},
        HarnessDocumentSelection{QStringLiteral("acme/app#7")},
        IssueSelection{QStringLiteral("I_9")},
        IssueReferenceSelection{reference(QStringLiteral("Crash"))},
        IssueReferenceSelection{reference(QStringLiteral("Crash on start"))},
        PullRequestSelection{QStringLiteral("I_9")},
        WorkflowJobSelection{QStringLiteral("w1"), QStringLiteral("build")},
        WorkflowJobSelection{QStringLiteral("w1"), QStringLiteral("test")},
        WorkflowJobSelection{QStringLiteral("w2"), QStringLiteral("build")},
        WorkflowRunSelection{42},
        WorkflowRunSelection{43},
        MetricDrillSelection{MetricDrill::personStats(QStringLiteral("lin"))},
        MetricDrillSelection{MetricDrill::personStats(QStringLiteral("mara"))},
        MetricDrillSelection{MetricDrill::repo(QStringLiteral("lin"))},
    };
    // Inserting a value equal to an earlier one would leave the set short of the list's sixteen
    // entries.
    QSet<DetailSelection> set;
    for (const DetailSelection &selection : distinct)
        set.insert(selection);
    EXPECT_EQ(set.size(), distinct.size()) << "no two of these are equal";
    // Comparing the list with itself covers both directions of each pair, and also that each value
    // equals itself.
    for (qsizetype i = 0; i < distinct.size(); ++i)
        for (qsizetype j = 0; j < distinct.size(); ++j)
            EXPECT_EQ(distinct.at(i) == distinct.at(j), i == j) << i << " vs " << j;

    // Equal values built apart are equal and hash alike, also as a set's keys.
    EXPECT_EQ(DetailSelection{WorkflowRunSelection{42}}, DetailSelection{WorkflowRunSelection{42}});
    EXPECT_EQ(qHash(DetailSelection{WorkflowRunSelection{42}}, 0), qHash(DetailSelection{WorkflowRunSelection{42}}, 0));
    // The reference is built again here, so finding it depends on its contents. With another title
    // but the same id and number it is not found, which means a retitled issue gives a different
    // selection.
    EXPECT_TRUE(set.contains(IssueReferenceSelection{reference(QStringLiteral("Crash"))}));
    EXPECT_FALSE(set.contains(IssueReferenceSelection{reference(QStringLiteral("Crash again"))}));

    EXPECT_NE(peopleitems::person(QStringLiteral("acme")), peopleitems::repository(QStringLiteral("acme")));
    EXPECT_EQ(SidebarItem::forPage(pageids::people), SidebarItem::forPage(pageids::people));
    EXPECT_NE(SidebarItem::forPage(pageids::people), SidebarItem::forPage(pageids::issues));
    EXPECT_NE(boarditems::item(3), boarditems::item(4));
    // A random id differs from run to run, which is harmless here: only the equality of two items
    // made from the same id is checked.
    const QUuid view = QUuid::createUuid();
    EXPECT_EQ(pageids::fieldViewItem(view), pageids::fieldViewItem(view));
    EXPECT_EQ(qHash(harnessitems::item(HarnessKind::skills)), qHash(harnessitems::item(HarnessKind::skills)));
}

TEST(NavigationValues, EachKindDescribesItselfOpensInItsPlaceAndIsComparedByItsOwnFields)
{
    // One row per selection kind, pairing a filled value with an empty one so that the effect of
    // the kind and of the fields can be told apart.
    struct Case
    {
        DetailSelection selection;
        //! A value of the same kind with empty fields.
        DetailSelection empty;
        const char *described;
        //! How the kind's value with empty fields is described.
        const char *describedEmpty;
        // Expected for the filled and the empty value alike.
        bool drawer;
    };
    // Built twice, so that equal values made apart can be compared.
    const auto table = [] {
        const IssueReference item = reference(QStringLiteral("Crash"));
        // The type is deduced from the filled value, so T{} is sure to be the empty value of the
        // same kind and a row can't pair two different ones.
        const auto kind = []<typename T>(T value, const char *described, const char *describedEmpty, bool drawer) {
            return Case{std::move(value), T{}, described, describedEmpty, drawer};
        };
        // Empty fields show how each description is put together. "Person" has no trailing space,
        // while the job keeps both of its separators and ends in two. A reference reads as
        // repository, '#' and number, so an empty one gives "#0".
        return std::vector<Case>{
            kind(PersonSelection{QStringLiteral("lin")}, "Person lin", "Person", false),
            kind(PullRequestSelection{QStringLiteral("PR_1")}, "Pull request PR_1", "Pull request", true),
            kind(IssueSelection{QStringLiteral("I_1")}, "Issue I_1", "Issue", true),
            kind(RepositorySelection{QStringLiteral("acme/app")}, "Repository acme/app", "Repository", false),
            // A drill made with no arguments is the first list, and has its title.
            kind(MetricDrillSelection{MetricDrill::of(MetricDrill::Kind::CycleTime)}, "Metric Cycle time",
                 "Metric Open pull requests", false),
            kind(PullRequestReferenceSelection{item}, "Pull request acme/app#9", "Pull request #0", true),
            kind(IssueReferenceSelection{item}, "Issue acme/app#9", "Issue #0", true),
            kind(ActionsRepositorySelection{QStringLiteral("acme/app")}, "Actions of acme/app", "Actions of", false),
            kind(WorkflowSelection{QStringLiteral("acme/app#7")}, "Workflow acme/app#7", "Workflow", false),
            kind(WorkflowRunSelection{42}, "Workflow run 42", "Workflow run 0", false),
            kind(WorkflowJobSelection{QStringLiteral("acme/app#7"), QStringLiteral("build")},
                 "Workflow job acme/app#7 build", "Workflow job  ", false),
            kind(HarnessDocumentSelection{QStringLiteral("plans/q3.md")}, "Harness document plans/q3.md",
                 "Harness document", true),
        };
    };
    const std::vector<Case> cases = table();
    const std::vector<Case> again = table();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.described);
        // Compares each row with the whole table. A kind listed twice would match at two indices
        // and fail.
        for (size_t j = 0; j < cases.size(); ++j)
            EXPECT_EQ(c.selection.sameKind(cases[j].selection), i == j) << "every kind is in the table, once";
        EXPECT_EQ(navigation::describe(c.selection), QString::fromUtf8(c.described));
        EXPECT_EQ(opensInDrawer(c.selection), c.drawer);
        // The placement function and the selection's own drawer flag are separate calls and have
        // to agree.
        EXPECT_EQ(navigation::inPlaceFor(c.selection), c.drawer ? navigation::InPlace::Drawer : navigation::InPlace::Page);

        EXPECT_EQ(c.selection, again[i].selection);
        EXPECT_EQ(qHash(c.selection, 0), qHash(again[i].selection, 0));
        // Tried with a second seed as well, so that agreement doesn't hang on one particular seed.
        EXPECT_EQ(qHash(c.selection, 7), qHash(again[i].selection, 7));
        const DetailSelection &empty = c.empty;
        // Being of the same kind ignores the fields, whereas equality in the next check does not.
        EXPECT_TRUE(empty.sameKind(c.selection));
        EXPECT_NE(empty, c.selection) << "the fields take part";
        // Unequal values may share a hash in general; this asks only that these twelve pairs
        // don't, which shows that the fields reach the hash.
        EXPECT_NE(qHash(empty, 0), qHash(c.selection, 0));
        EXPECT_EQ(navigation::describe(empty), QString::fromUtf8(c.describedEmpty));
        EXPECT_EQ(opensInDrawer(empty), c.drawer) << "the kind alone decides where it opens";
    }
    // A new selection kind needs a row above and a higher count here.
    EXPECT_EQ(cases.size(), 12u);
    EXPECT_EQ(DetailSelection(), DetailSelection()) << "empty selections, as in transit, are equal";
    // A selection holding nothing must also differ from one that holds a kind; the first row
    // serves as the example.
    EXPECT_NE(DetailSelection(), cases.front().selection);
}
