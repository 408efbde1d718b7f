/*
 * Checks the titles given to opened pages, to the sidebar's root pages and to the window, and how
 * a typed tab name is tidied. The title tests build the same small snapshot, turn it into a
 * PageTitles with fromSnapshot and walk a table of selections with the text each should give.
 * Names that the snapshot doesn't hold reach the titles by two other ways: maps filled in on the
 * PageTitles, and lookup functions passed to rootTitle. The page descriptions must be in place
 * first, so they are set up during static initialisation, before gtest runs a test.
 */
#include "app/PageTitles.h"
#include "app/PageTable.h"
#include "boards/BoardItems.h"
#include "harness/HarnessItems.h"
#include "workload/PeopleItems.h"
#include "issues/IssueLists.h"

#include "org/OrgRecords.h"

#include <gtest/gtest.h>

namespace {

// The pages are described as the program describes them at start-up, before any test reads them.
const bool pagesDescribed = (pageids::describeAll(), true);

} // namespace

namespace {

// The name has three states that the tables tell apart: left out it is nullopt, QString() is a
// present but empty name, and text is a real one. The first two both end up titled by the login.
Person person(const char *login, std::optional<QString> name = std::nullopt)
{
    Person p;
    p.login = QString::fromUtf8(login);
    p.name = std::move(name);
    return p;
}

// The id and the repo with its number are kept apart on purpose: a selection carries only the id,
// and the title is made from the other two, so "PR_open" reads "acme/app#42".
PullRequest pullRequest(const char *id, const char *repo, qint64 number)
{
    PullRequest pull;
    pull.id = QString::fromUtf8(id);
    pull.repo = QString::fromUtf8(repo);
    pull.number = number;
    return pull;
}

// The expected texts in the tables depend on these values. One pull request sits in the open list
// and one in the merged list, so a lookup that searched only one of them would fail a row.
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
    // Declared before the titles, so it is destroyed after them; fromSnapshot gets only its
    // address.
    const OrgSnapshot data = snapshot();
    PageTitles titles = pagetitles::fromSnapshot(&data);
    // Runs are keyed by number, workflows by repository and id joined with '#', documents by path.
    // Run 5002, workflow 78 and plans/q3.md are left out so that their rows reach the fallback.
    titles.runTitles.insert(5001, QStringLiteral("CI #42"));
    titles.workflowNames.insert(QStringLiteral("acme/app#77"), QStringLiteral("CI"));
    titles.harnessTitles.insert(QStringLiteral("plans/roadmap.md"), QStringLiteral("Roadmap"));
    // Names a repository that is absent from the snapshot. The expected "other/lib#12" can
    // therefore come only from the reference itself, and its "acme", "X" and "Bug" must not show
    // in the title.
    const PullRequestReference reference{QStringLiteral("acme"), QStringLiteral("X"), 12, QStringLiteral("Bug"),
                                  QStringLiteral("other/lib"), {}};
    // A repository is titled by its last non-empty path segment: "acme/app/" gives "app", while
    // "//" has no such segment and comes back whole. The kind of a drill decides whether its text
    // is looked up: "lin" becomes "Lin Park" for a person but stays "lin" for a repository.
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
        // EXPECT_EQ lets the loop go on after a mismatch, so the trace is what tells which row
        // failed.
        SCOPED_TRACE(navigation::describe(c.selection).toStdString());
        EXPECT_EQ(titles.title(c.selection), QString::fromUtf8(c.title));
    }

    // A null snapshot is valid input: a person falls back to the login and a pull request to the
    // general words, as for ids that aren't found.
    const PageTitles none = pagetitles::fromSnapshot(nullptr);
    EXPECT_EQ(none.title(PersonSelection{QStringLiteral("lin")}), QStringLiteral("lin"));
    EXPECT_EQ(none.title(PullRequestSelection{QStringLiteral("PR_open")}), QStringLiteral("Pull request"));
}

TEST(PageTitles, RootTitlesFollowTheSidebarSelection)
{
    const OrgSnapshot data = snapshot();
    const PageTitles titles = pagetitles::fromSnapshot(&data);
    // A fresh random id; the table makes a second one that the lookup doesn't know, to reach the
    // "Views" fallback.
    const QUuid known = QUuid::createUuid();
    pagetitles::RootLookups lookups;
    // nullopt means the project isn't known, and the title is then built from the number: 4 gives
    // "Roadmap", 9 gives "Project 9".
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
        {issuelists::item(IssueList::All), "All issues"},
        {issuelists::item(IssueList::NotOnBoard), "Issues not on a board"},
        {SidebarItem::forPage(pageids::issues), "Issues"},
        {peopleitems::person(QStringLiteral("lin")), "Lin Park"},
        {peopleitems::person(QStringLiteral("nobody")), "nobody"},
        {peopleitems::view(PeopleView::Standup), "Standup"},
        {peopleitems::view(PeopleView::TimeOff), "Time off"},
        {peopleitems::repository(QStringLiteral("acme/api")), "api"},
        {boarditems::item(4), "Roadmap"},
        {boarditems::item(9), "Project 9"},
        {SidebarItem::forPage(pageids::projects), "Projects"},
        {harnessitems::item(HarnessKind::findings), "Findings"},
        {pageids::fieldViewItem(known), "Triage"},
        {pageids::fieldViewItem(QUuid::createUuid()), "Views"},
        {SidebarItem::forPage(pageids::dashboard), "Overview"},
        {SidebarItem::forPage(pageids::actions), "CI"},
        {SidebarItem::forPage(pageids::agents), "Waiting on You"},
        {SidebarItem::forPage(pageids::delivery), "PR flow"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(navigation::describe(c.item).toStdString());
        EXPECT_EQ(pagetitles::rootTitle(org, c.item, titles, lookups), QString::fromUtf8(c.title));
    }
    // With the lookups argument left out, even number 4, which has a title above, falls back.
    EXPECT_EQ(pagetitles::rootTitle(org, boarditems::item(4), titles), QStringLiteral("Project 4"))
        << "without the board list every board falls back";
    // Without an organisation the selected page doesn't matter: the program's name is used.
    EXPECT_EQ(pagetitles::rootTitle(std::nullopt, SidebarItem::forPage(pageids::issues), titles),
              QStringLiteral("Dovrin"));
}

TEST(PageTitles, TheWindowIsTitledByItsLastPage)
{
    const OrgSnapshot data = snapshot();
    const PageTitles titles = pagetitles::fromSnapshot(&data);
    const SidebarItem dashboard = SidebarItem::forPage(pageids::dashboard);
    // The three calls go through the order of choice: no organisation gives the program's name, an
    // empty path gives the root page's title, and otherwise the last page in the path wins, here
    // the person and not the repository before it.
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
    // oneLine turns each run of line breaks into one space and leaves other characters alone;
    // tabName also trims the ends. In "a \n b" the break becomes a space between two existing
    // ones, giving three. "\n\n" becomes " ", which trims to nothing. A tab isn't a line break and
    // stays, while \v, \f, U+0085, U+2028 and U+2029 are.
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
        // Both functions get the raw typed text, so tabName has to deal with line breaks itself.
        // QString compares null and empty as equal, so the last rows don't tell those apart.
        EXPECT_EQ(pagetitles::oneLine(c.typed), c.oneLine);
        EXPECT_EQ(pagetitles::tabName(c.typed), c.name);
    }
}
