#include "app/Navigation.h"

#include <gtest/gtest.h>

#include <QSet>

#include <set>
#include <vector>

namespace {

IssueReference reference(QString title)
{
    return IssueReference{QStringLiteral("acme"), QStringLiteral("I_9"), 9, std::move(title), QStringLiteral("acme/app"),
                          QUrl(QStringLiteral("https://github.com/acme/app/issues/9"))};
}

} // namespace

TEST(NavigationValues, TabsHaveTheirStoredValueTitleAndSymbolInOrder)
{
    const QList<WorkloadTab> &all = tabs::allCases();
    ASSERT_EQ(all.size(), 21);
    EXPECT_EQ(all.first(), WorkloadTab::Inbox);
    EXPECT_EQ(all.last(), WorkloadTab::Settings);
    const struct
    {
        WorkloadTab tab;
        const char *raw;
        const char *title;
        const char *image;
    } cases[] = {
        {WorkloadTab::Dashboard, "Dashboard", "Overview", "square.grid.2x2"},
        {WorkloadTab::Actions, "Actions", "CI", "play.circle"},
        {WorkloadTab::Projects, "Projects", "Boards", "rectangle.split.3x1"},
        {WorkloadTab::Agents, "Agents", "Waiting on You", "questionmark.bubble"},
        {WorkloadTab::PullRequests, "Pull Requests", "Pull Requests", "arrow.triangle.pull"},
        {WorkloadTab::Delivery, "PR flow", "PR flow", "chart.line.uptrend.xyaxis"},
        {WorkloadTab::Hygiene, "Board Hygiene", "Board Hygiene", "wand.and.sparkles"},
        {WorkloadTab::IssueFlow, "Issue flow", "Issue flow", "chart.bar.doc.horizontal"},
        {WorkloadTab::Settings, "Settings", "Settings", "gearshape"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(tabs::rawValue(c.tab), QString::fromUtf8(c.raw));
        EXPECT_EQ(tabs::title(c.tab), QString::fromUtf8(c.title));
        EXPECT_EQ(tabs::systemImage(c.tab), QString::fromUtf8(c.image));
        EXPECT_EQ(tabs::fromRawValue(QString::fromUtf8(c.raw)), c.tab) << "the raw value reads back";
    }
    for (WorkloadTab tab : all)
        EXPECT_EQ(tabs::fromRawValue(tabs::rawValue(tab)), tab);
}

TEST(NavigationValues, RawValuesMatchExactly)
{
    const struct
    {
        const char *text;
        std::optional<WorkloadTab> expected;
    } cases[] = {
        {"Pull Requests", WorkloadTab::PullRequests},
        {"pull requests", std::nullopt},
        {"PullRequests", std::nullopt},
        {"Pull Requests ", std::nullopt},
        {"PR flow", WorkloadTab::Delivery},
        {"Board Hygiene", WorkloadTab::Hygiene},
        {"Issue flow", WorkloadTab::IssueFlow},
        {"Issue Flow", std::nullopt},
        {"Overview", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tabs::fromRawValue(QString::fromUtf8(c.text)), c.expected);
    }
    EXPECT_EQ(tabs::issueListFromRawValue(u"Not on a board"), IssueList::NotOnBoard);
    EXPECT_EQ(tabs::issueListFromRawValue(u"Not on a Board"), std::nullopt);
    EXPECT_EQ(tabs::allIssueLists(), (QList<IssueList>{IssueList::All, IssueList::NotOnBoard}));
    EXPECT_EQ(tabs::rawValue(PeopleView::TimeOff), QStringLiteral("Time off"));
    EXPECT_EQ(tabs::rawValue(HarnessKind::requirements), QStringLiteral("Requirements"));
}

TEST(NavigationValues, EqualityIsCaseAndPayloadAndHashingAgrees)
{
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
    QSet<DetailSelection> set;
    for (const DetailSelection &selection : distinct)
        set.insert(selection);
    EXPECT_EQ(set.size(), distinct.size()) << "no two of these are equal";
    for (qsizetype i = 0; i < distinct.size(); ++i)
        for (qsizetype j = 0; j < distinct.size(); ++j)
            EXPECT_EQ(distinct.at(i) == distinct.at(j), i == j) << i << " vs " << j;

    // Equal values built apart are equal and hash alike, also as a set's keys.
    EXPECT_EQ(DetailSelection{WorkflowRunSelection{42}}, DetailSelection{WorkflowRunSelection{42}});
    EXPECT_EQ(qHash(DetailSelection{WorkflowRunSelection{42}}), qHash(DetailSelection{WorkflowRunSelection{42}}));
    EXPECT_TRUE(set.contains(IssueReferenceSelection{reference(QStringLiteral("Crash"))}));
    EXPECT_FALSE(set.contains(IssueReferenceSelection{reference(QStringLiteral("Crash again"))}));

    EXPECT_NE(SidebarItem::person(QStringLiteral("acme")), SidebarItem::repository(QStringLiteral("acme")));
    EXPECT_EQ(SidebarItem::forTab(WorkloadTab::People), SidebarItem::forTab(WorkloadTab::People));
    EXPECT_NE(SidebarItem::forTab(WorkloadTab::People), SidebarItem::forTab(WorkloadTab::Issues));
    EXPECT_NE(SidebarItem::forProject(3), SidebarItem::forProject(4));
    const QUuid view = QUuid::createUuid();
    EXPECT_EQ(SidebarItem::forFieldView(view), SidebarItem::forFieldView(view));
    EXPECT_EQ(qHash(SidebarItem::forHarnessKind(HarnessKind::skills)), qHash(SidebarItem::forHarnessKind(HarnessKind::skills)));
}

TEST(NavigationValues, EachKindDescribesItselfOpensInItsPlaceAndIsComparedByItsOwnFields)
{
    struct Case
    {
        DetailSelection selection;
        const char *described;
        //! How the kind's value with empty fields is described.
        const char *describedEmpty;
        bool drawer;
    };
    // Built twice, so that equal values made apart can be compared.
    const auto table = [] {
        const IssueReference item = reference(QStringLiteral("Crash"));
        return std::vector<Case>{
            {PersonSelection{QStringLiteral("lin")}, "Person lin", "Person", false},
            {PullRequestSelection{QStringLiteral("PR_1")}, "Pull request PR_1", "Pull request", true},
            {IssueSelection{QStringLiteral("I_1")}, "Issue I_1", "Issue", true},
            {RepositorySelection{QStringLiteral("acme/app")}, "Repository acme/app", "Repository", false},
            // A drill made with no arguments is the first list, and has its title.
            {MetricDrillSelection{MetricDrill::of(MetricDrill::Kind::CycleTime)}, "Metric Cycle time",
             "Metric Open pull requests", false},
            {PullRequestReferenceSelection{item}, "Pull request acme/app#9", "Pull request #0", true},
            {IssueReferenceSelection{item}, "Issue acme/app#9", "Issue #0", true},
            {ActionsRepositorySelection{QStringLiteral("acme/app")}, "Actions of acme/app", "Actions of", false},
            {WorkflowSelection{QStringLiteral("acme/app#7")}, "Workflow acme/app#7", "Workflow", false},
            {WorkflowRunSelection{42}, "Workflow run 42", "Workflow run 0", false},
            {WorkflowJobSelection{QStringLiteral("acme/app#7"), QStringLiteral("build")},
             "Workflow job acme/app#7 build", "Workflow job  ", false},
            {HarnessDocumentSelection{QStringLiteral("plans/q3.md")}, "Harness document plans/q3.md",
             "Harness document", true},
        };
    };
    const std::vector<Case> cases = table();
    const std::vector<Case> again = table();
    std::set<size_t> kinds;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.described);
        kinds.insert(c.selection.index());
        EXPECT_EQ(navigation::describe(c.selection), QString::fromUtf8(c.described));
        EXPECT_EQ(opensInDrawer(c.selection), c.drawer);
        EXPECT_EQ(navigation::inPlaceFor(c.selection), c.drawer ? navigation::InPlace::Drawer : navigation::InPlace::Page);

        EXPECT_EQ(c.selection, again[i].selection);
        EXPECT_EQ(qHash(c.selection), qHash(again[i].selection));
        EXPECT_EQ(qHash(c.selection, 7), qHash(again[i].selection, 7));
        const DetailSelection empty
            = std::visit([](const auto &value) -> DetailSelection { return std::decay_t<decltype(value)>{}; }, c.selection);
        EXPECT_EQ(empty.index(), c.selection.index());
        EXPECT_NE(empty, c.selection) << "the fields take part";
        EXPECT_NE(qHash(empty), qHash(c.selection));
        EXPECT_EQ(navigation::describe(empty), QString::fromUtf8(c.describedEmpty));
        EXPECT_EQ(opensInDrawer(empty), c.drawer) << "the kind alone decides where it opens";
    }
    EXPECT_EQ(kinds.size(), std::variant_size_v<DetailSelection>) << "every kind is in the table, once";
    EXPECT_EQ(cases.size(), std::variant_size_v<DetailSelection>);
}
