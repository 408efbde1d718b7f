#include "app/Navigation.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

ItemReference reference(QString title)
{
    return ItemReference{QStringLiteral("acme"), QStringLiteral("I_9"), 9, std::move(title), QStringLiteral("acme/app"),
                         QStringLiteral("https://github.com/acme/app/issues/9")};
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
        DetailSelection::repository(QStringLiteral("acme/app")),
        DetailSelection::actionsRepository(QStringLiteral("acme/app")),
        DetailSelection::workflow(QStringLiteral("acme/app#7")),
        DetailSelection::harnessDocument(QStringLiteral("acme/app#7")),
        DetailSelection::issue(QStringLiteral("I_9")),
        DetailSelection::issueReference(reference(QStringLiteral("Crash"))),
        DetailSelection::issueReference(reference(QStringLiteral("Crash on start"))),
        DetailSelection::pullRequest(QStringLiteral("I_9")),
        DetailSelection::workflowJob(QStringLiteral("w1"), QStringLiteral("build")),
        DetailSelection::workflowJob(QStringLiteral("w1"), QStringLiteral("test")),
        DetailSelection::workflowJob(QStringLiteral("w2"), QStringLiteral("build")),
        DetailSelection::workflowRun(42),
        DetailSelection::workflowRun(43),
        DetailSelection::metricDrill(MetricDrill{QStringLiteral("personStats"), QStringLiteral("lin"), QStringLiteral("Lin")}),
    };
    QSet<DetailSelection> set;
    for (const DetailSelection &selection : distinct)
        set.insert(selection);
    EXPECT_EQ(set.size(), distinct.size()) << "no two of these are equal";
    for (qsizetype i = 0; i < distinct.size(); ++i)
        for (qsizetype j = 0; j < distinct.size(); ++j)
            EXPECT_EQ(distinct.at(i) == distinct.at(j), i == j) << i << " vs " << j;

    // Fields a case does not use never make two values different.
    DetailSelection person = DetailSelection::person(QStringLiteral("lin"));
    DetailSelection stray = person;
    stray.number = 99;
    stray.name = QStringLiteral("left over");
    EXPECT_EQ(person, stray);
    EXPECT_EQ(qHash(person), qHash(stray));
    EXPECT_EQ(DetailSelection::workflowRun(42), DetailSelection::workflowRun(42));
    EXPECT_EQ(qHash(DetailSelection::workflowRun(42)), qHash(DetailSelection::workflowRun(42)));

    EXPECT_NE(SidebarItem::person(QStringLiteral("acme")), SidebarItem::repository(QStringLiteral("acme")));
    EXPECT_EQ(SidebarItem::forTab(WorkloadTab::People), SidebarItem::forTab(WorkloadTab::People));
    EXPECT_NE(SidebarItem::forTab(WorkloadTab::People), SidebarItem::forTab(WorkloadTab::Issues));
    EXPECT_NE(SidebarItem::forProject(3), SidebarItem::forProject(4));
    const QUuid view = QUuid::createUuid();
    EXPECT_EQ(SidebarItem::forFieldView(view), SidebarItem::forFieldView(view));
    EXPECT_EQ(qHash(SidebarItem::forHarnessKind(HarnessKind::skills)), qHash(SidebarItem::forHarnessKind(HarnessKind::skills)));
}

TEST(NavigationValues, DrawerSelectionsAreItemsAndHarnessDocuments)
{
    using Kind = DetailSelection::Kind;
    const QSet<Kind> drawers{Kind::PullRequest, Kind::Issue, Kind::PullRequestReference, Kind::IssueReference,
                             Kind::HarnessDocument};
    for (int k = 0; k <= int(Kind::HarnessDocument); ++k) {
        const DetailSelection selection = DetailSelection::withText(Kind(k), QStringLiteral("x"));
        EXPECT_EQ(selection.opensInDrawer(), drawers.contains(Kind(k))) << k;
    }
}
