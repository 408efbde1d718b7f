#include "app/PageTitles.h"

#include "org/OrgRecords.h"

#include <gtest/gtest.h>

namespace {

Person person(const char *login, std::optional<QString> name = std::nullopt)
{
    Person p;
    p.login = QString::fromUtf8(login);
    p.name = std::move(name);
    return p;
}

PullRequest pullRequest(const char *id, const char *repo, qint64 number)
{
    PullRequest pull;
    pull.id = QString::fromUtf8(id);
    pull.repo = QString::fromUtf8(repo);
    pull.number = number;
    return pull;
}

OrgSnapshot snapshot()
{
    OrgSnapshot s;
    s.orgLogin = QStringLiteral("acme");
    s.members = {person("lin", QStringLiteral("Lin Park")), person("mara", QString()), person("ove")};
    s.openPullRequests = {pullRequest("PR_open", "acme/app", 42)};
    s.mergedPullRequests = {pullRequest("PR_merged", "acme/web", 7)};
    Issue issue;
    issue.id = QStringLiteral("I_1");
    issue.repo = QStringLiteral("acme/app");
    issue.number = 3;
    s.issues = {issue};
    return s;
}

} // namespace

TEST(PageTitles, OpenedPagesAreTitledFromTheOrganisationsData)
{
    const OrgSnapshot data = snapshot();
    PageTitles titles = PageTitles::fromSnapshot(&data);
    titles.runTitles.insert(5001, QStringLiteral("CI #42"));
    titles.workflowNames.insert(QStringLiteral("acme/app#77"), QStringLiteral("CI"));
    titles.harnessTitles.insert(QStringLiteral("plans/roadmap.md"), QStringLiteral("Roadmap"));
    const PullRequestReference reference{QStringLiteral("acme"), QStringLiteral("X"), 12, QStringLiteral("Bug"),
                                  QStringLiteral("other/lib"), {}};
    const struct
    {
        DetailSelection selection;
        const char *title;
    } cases[] = {
        {PersonSelection{QStringLiteral("lin")}, "Lin Park"},
        {PersonSelection{QStringLiteral("mara")}, "mara"}, // an empty name falls back
        {PersonSelection{QStringLiteral("ove")}, "ove"},
        {PersonSelection{QStringLiteral("stranger")}, "stranger"},
        {PullRequestSelection{QStringLiteral("PR_open")}, "acme/app#42"},
        {PullRequestSelection{QStringLiteral("PR_merged")}, "acme/web#7"},
        {PullRequestSelection{QStringLiteral("PR_gone")}, "Pull request"},
        {IssueSelection{QStringLiteral("I_1")}, "acme/app#3"},
        {IssueSelection{QStringLiteral("I_elsewhere")}, "Issue"},
        {RepositorySelection{QStringLiteral("acme/app")}, "app"},
        {RepositorySelection{QStringLiteral("app")}, "app"},
        {RepositorySelection{QStringLiteral("acme/app/")}, "app"},
        {RepositorySelection{QString()}, ""},
        {RepositorySelection{QStringLiteral("//")}, "//"},
        {ActionsRepositorySelection{QStringLiteral("acme/api")}, "api"},
        {PullRequestReferenceSelection{reference}, "other/lib#12"},
        {IssueReferenceSelection{reference}, "other/lib#12"},
        {WorkflowSelection{QStringLiteral("acme/app#77")}, "CI"},
        {WorkflowSelection{QStringLiteral("acme/app#78")}, "Workflow"},
        {WorkflowRunSelection{5001}, "CI #42"},
        {WorkflowRunSelection{5002}, "Run"},
        {WorkflowJobSelection{QStringLiteral("acme/app#77"), QStringLiteral("build")}, "build"},
        {HarnessDocumentSelection{QStringLiteral("plans/roadmap.md")}, "Roadmap"},
        {HarnessDocumentSelection{QStringLiteral("plans/q3.md")}, "q3.md"},
        {MetricDrillSelection{MetricDrill::personStats(QStringLiteral("lin"))}, "Lin Park"},
        {MetricDrillSelection{MetricDrill::personStats(QStringLiteral("nobody"))}, "nobody"},
        {MetricDrillSelection{MetricDrill::repo(QStringLiteral("lin"))}, "lin"},
        {MetricDrillSelection{MetricDrill::of(MetricDrill::Kind::CycleTime)}, "Cycle time"},
        {MetricDrillSelection{MetricDrill::stage(CycleStage::Waiting)}, "Waiting for review"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(navigation::describe(c.selection).toStdString());
        EXPECT_EQ(titles.title(c.selection), QString::fromUtf8(c.title));
    }

    const PageTitles none = PageTitles::fromSnapshot(nullptr);
    EXPECT_EQ(none.title(PersonSelection{QStringLiteral("lin")}), QStringLiteral("lin"));
    EXPECT_EQ(none.title(PullRequestSelection{QStringLiteral("PR_open")}), QStringLiteral("Pull request"));
}

TEST(PageTitles, RootTitlesFollowTheSidebarSelection)
{
    const OrgSnapshot data = snapshot();
    const PageTitles titles = PageTitles::fromSnapshot(&data);
    const QUuid known = QUuid::createUuid();
    pagetitles::RootLookups lookups;
    lookups.projectTitle = [](qint64 number) -> std::optional<QString> {
        return number == 4 ? std::optional<QString>(QStringLiteral("Roadmap")) : std::nullopt;
    };
    lookups.fieldViewName = [known](const QUuid &id) -> std::optional<QString> {
        return id == known ? std::optional<QString>(QStringLiteral("Triage")) : std::nullopt;
    };
    const std::optional<QString> org = QStringLiteral("acme");
    const struct
    {
        SidebarItem item;
        const char *title;
    } cases[] = {
        {SidebarItem::forIssueList(IssueList::All), "All issues"},
        {SidebarItem::forIssueList(IssueList::NotOnBoard), "Issues not on a board"},
        {SidebarItem::forTab(WorkloadTab::Issues), "Issues"},
        {SidebarItem::person(QStringLiteral("lin")), "Lin Park"},
        {SidebarItem::person(QStringLiteral("nobody")), "nobody"},
        {SidebarItem::forPeopleView(PeopleView::Standup), "Standup"},
        {SidebarItem::forPeopleView(PeopleView::TimeOff), "Time off"},
        {SidebarItem::repository(QStringLiteral("acme/api")), "api"},
        {SidebarItem::forProject(4), "Roadmap"},
        {SidebarItem::forProject(9), "Project 9"},
        {SidebarItem::forTab(WorkloadTab::Projects), "Projects"},
        {SidebarItem::forHarnessKind(HarnessKind::findings), "Findings"},
        {SidebarItem::forFieldView(known), "Triage"},
        {SidebarItem::forFieldView(QUuid::createUuid()), "Views"},
        {SidebarItem::forTab(WorkloadTab::Dashboard), "Overview"},
        {SidebarItem::forTab(WorkloadTab::Actions), "CI"},
        {SidebarItem::forTab(WorkloadTab::Agents), "Waiting on You"},
        {SidebarItem::forTab(WorkloadTab::Delivery), "PR flow"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(navigation::describe(c.item).toStdString());
        EXPECT_EQ(pagetitles::rootTitle(org, c.item, titles, lookups), QString::fromUtf8(c.title));
    }
    EXPECT_EQ(pagetitles::rootTitle(org, SidebarItem::forProject(4), titles), QStringLiteral("Project 4"))
        << "without the board list every board falls back";
    EXPECT_EQ(pagetitles::rootTitle(std::nullopt, SidebarItem::forTab(WorkloadTab::Issues), titles),
              QStringLiteral("Dovrin"));
}

TEST(PageTitles, TheWindowIsTitledByItsLastPage)
{
    const OrgSnapshot data = snapshot();
    const PageTitles titles = PageTitles::fromSnapshot(&data);
    const SidebarItem dashboard = SidebarItem::forTab(WorkloadTab::Dashboard);
    EXPECT_EQ(pagetitles::automaticTitle(std::nullopt, dashboard, {}, titles), QStringLiteral("Dovrin"));
    EXPECT_EQ(pagetitles::automaticTitle(QStringLiteral("acme"), dashboard, {}, titles), QStringLiteral("Overview"));
    EXPECT_EQ(pagetitles::automaticTitle(QStringLiteral("acme"), dashboard,
                                         {RepositorySelection{QStringLiteral("acme/app")},
                                          PersonSelection{QStringLiteral("lin")}},
                                         titles),
              QStringLiteral("Lin Park"));
}

TEST(PageTitles, ATabNameKeepsToOneLineAndKeepsItsInnerSpaces)
{
    const struct
    {
        QString typed;
        QString oneLine;
        QString name;
    } cases[] = {
        {QStringLiteral("Releases"), QStringLiteral("Releases"), QStringLiteral("Releases")},
        {QStringLiteral("  Releases "), QStringLiteral("  Releases "), QStringLiteral("Releases")},
        {QStringLiteral("Release  notes"), QStringLiteral("Release  notes"), QStringLiteral("Release  notes")},
        {QStringLiteral("Release\nnotes"), QStringLiteral("Release notes"), QStringLiteral("Release notes")},
        {QStringLiteral("Release\r\n\r\nnotes\n"), QStringLiteral("Release notes "), QStringLiteral("Release notes")},
        {QStringLiteral("a \n b"), QStringLiteral("a   b"), QStringLiteral("a   b")},
        {QStringLiteral("one\rtwo\vthree\ffour"), QStringLiteral("one two three four"),
         QStringLiteral("one two three four")},
        {QStringLiteral("para\u2029graph\u2028line\u0085next"), QStringLiteral("para graph line next"),
         QStringLiteral("para graph line next")},
        {QStringLiteral("tab\there"), QStringLiteral("tab\there"), QStringLiteral("tab\there")},
        {QStringLiteral("\n\n"), QStringLiteral(" "), QString()},
        {QString(), QString(), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(pagetitles::oneLine(c.typed), c.oneLine);
        EXPECT_EQ(pagetitles::tabName(c.typed), c.name);
    }
}
