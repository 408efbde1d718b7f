/*
 * Pins down the functions that turn a plain SidebarInput into the tree of rows the sidebar shows,
 * together with the page table, help texts and organisation picker around them. No window is made:
 * a test fills the input, calls sidebar::rows and looks rows up in the result by title. The rows
 * are a snapshot, so a changed input shows only after rows is called again. The table of pages is
 * shared by the whole process; it is filled once before the tests run, and the test that adds
 * pages has to put it back.
 */
#include "app/SidebarRows.h"
#include "shell/Pages.h"
#include "app/PageTable.h"
#include "boards/BoardItems.h"
#include "harness/HarnessItems.h"
#include "workload/PeopleItems.h"
#include "issues/IssueLists.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// The pages are described as the program describes them at start-up, before any test reads them.
const bool pagesDescribed = (pageids::describeAll(), true);

} // namespace

namespace {

// The name may be absent or present but empty. The two are different values here, and
// sidebar::displayName has to treat them alike.
Person person(const char *login, std::optional<QString> name = std::nullopt)
{
    return Person{QString::fromLatin1(login), std::move(name), std::nullopt};
}

// The numbers stand in the order pull requests, reviews, issues, stale, so load("a", {}, 2, 1, 3,
// 1) is a person with two pull requests, one review, three issues and one stale item.
SidebarPersonLoad load(const char *login, std::optional<QString> name = std::nullopt, int prs = 0, int reviews = 0,
                       int issues = 0, int stale = 0)
{
    return SidebarPersonLoad{person(login, std::move(name)), prs, reviews, issues, stale};
}

// The id fills the first two fields of the team, as no test here needs them to differ.
Team team(const char *id, const char *name, QStringList members)
{
    return Team{QString::fromLatin1(id), QString::fromLatin1(id), QString::fromLatin1(name), std::move(members)};
}

// isUser has three states: true for a personal account, false for an organisation, and unset when
// it is not known. An unset value gets the id of an organisation, so org("acme") has "id-acme"
// while a personal "mara" has "user:mara".
Organisation org(const char *login, std::optional<QString> name = std::nullopt, std::optional<bool> isUser = {})
{
    Organisation o;
    o.login = QString::fromLatin1(login);
    o.id = isUser.value_or(false) ? QStringLiteral("user:") + o.login : QStringLiteral("id-") + o.login;
    o.name = std::move(name);
    o.isUser = isUser;
    return o;
}

// Reads one level only; the children of a row need a call of their own.
QStringList titles(const QList<SidebarRow> &rows)
{
    QStringList out;
    for (const SidebarRow &row : rows)
        out.append(row.title);
    return out;
}

QStringList loginsOf(const QList<SidebarPersonLoad> &people)
{
    QStringList out;
    for (const SidebarPersonLoad &p : people)
        out.append(p.person.login);
    return out;
}

// Searches depth first, each row before its children, so of several rows with the same title the
// one shown highest wins. The pointer leads into the list passed in. With a temporary list it may
// be used only within the same expression, as in find(sidebar::rows(input), "All")->badge.
const SidebarRow *find(const QList<SidebarRow> &rows, const QString &title)
{
    for (const SidebarRow &row : rows) {
        if (row.title == title)
            return &row;
        if (const SidebarRow *inside = find(row.children, title))
            return inside;
    }
    // No row at any depth has this title. Tests use this to prove that a row is left out.
    return nullptr;
}

// The least input that gives a full list: without a selected organisation, rows returns no
// sections at all.
SidebarInput withOrg()
{
    SidebarInput input;
    input.selectedOrg = QStringLiteral("acme");
    return input;
}

} // namespace

// --- Top-level pages ----------------------------------------------------------------------------

TEST(SidebarPagesTest, EveryPageHasItsStoredNameTitleAndSymbolInDeclarationOrder)
{
    // raw is the name a page is stored under and title is the one shown. They may differ, as with
    // "Dashboard" shown as "Overview", so changing a title must leave the stored name alone.
    struct Case
    {
        PageId tab;
        const char *raw;
        const char *title;
        const char *symbol;
    };
    const Case cases[] = {
        {pageids::inbox, "Inbox", "Inbox", "tray"},
        {pageids::dashboard, "Dashboard", "Overview", "square.grid.2x2"},
        {pageids::issues, "Issues", "Issues", "smallcircle.filled.circle"},
        {pageids::pullRequests, "Pull Requests", "Pull Requests", "arrow.triangle.pull"},
        {pageids::people, "People", "People", "person.2"},
        {pageids::repositories, "Repositories", "Repositories", "folder"},
        {pageids::actions, "Actions", "CI", "play.circle"},
        {pageids::investments, "Investments", "Investments", "chart.pie"},
        {pageids::projects, "Projects", "Boards", "rectangle.split.3x1"},
        {pageids::harness, "Harness", "Harness", "text.book.closed"},
        {pageids::views, "Views", "Views", "square.grid.3x3"},
        {pageids::prioritisation, "Prioritisation", "Prioritisation", "list.number"},
        {pageids::recap, "Recap", "Recap", "calendar.badge.checkmark"},
        {pageids::scorecard, "Scorecard", "Scorecard", "target"},
        {pageids::agents, "Agents", "Waiting on You", "questionmark.bubble"},
        {pageids::ask, "Ask", "Ask", "sparkle.magnifyingglass"},
        {pageids::epics, "Epics", "Epics", "square.stack.3d.up"},
        {pageids::hygiene, "Board Hygiene", "Board Hygiene", "wand.and.sparkles"},
        {pageids::delivery, "PR flow", "PR flow", "chart.line.uptrend.xyaxis"},
        {pageids::issueFlow, "Issue flow", "Issue flow", "chart.bar.doc.horizontal"},
        {pageids::settings, "Settings", "Settings", "gearshape"},
    };
    // Has to hold before the loop, which reads the page list by the index of the case.
    ASSERT_EQ(pages::all().size(), std::size(cases));
    QSet<QString> symbols;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(pages::all().at(qsizetype(i)), c.tab);
        EXPECT_EQ(c.tab.name(), QString::fromLatin1(c.raw));
        EXPECT_EQ(pages::title(c.tab), QString::fromLatin1(c.title));
        EXPECT_EQ(pages::symbol(c.tab), QString::fromLatin1(c.symbol));
        // The way back from the stored name has to reach the same page, or a stored selection
        // would be lost.
        EXPECT_EQ(pages::fromRawValue(c.tab.name()), c.tab);
        symbols.insert(pages::symbol(c.tab));
    }
    // A set drops duplicates, so 21 entries for 21 pages mean that no two pages share a symbol.
    EXPECT_EQ(symbols.size(), 21);
    EXPECT_EQ(pages::title(pageids::agents).size(), 14);
}

TEST(SidebarPagesTest, OnlyExactStoredNamesGiveAPage)
{
    // Shown titles such as "CI", another letter case, a trailing space, the empty text and unknown
    // names all give no page. The match is exact, without trimming.
    for (const char *text : {"Overview", "CI", "Boards", "Waiting on You", "dashboard", "Pull requests", "",
                             "Dashboard ", "Gone"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(pages::fromRawValue(QString::fromLatin1(text)), std::nullopt);
    }
    EXPECT_EQ(pages::fromRawValue(u"Dashboard"), pageids::dashboard);
    EXPECT_EQ(pages::fromRawValue(u"PR flow"), pageids::delivery);
}

// --- Help texts, titles and names --------------------------------------------------------------

TEST(SidebarRowsTest, InFlightSummaries)
{
    struct Case
    {
        const char *name;
        // The numbers are pull requests, issues and stale items in that order. Parts that are zero
        // are left out of the text, and "stale" stays the same for one and for several.
        SidebarRepositoryLoad repository;
        const char *expected;
    };
    const Case repositories[] = {
        {"three PRs two stale one issue", {QStringLiteral("acme/api"), 3, 1, 2}, "3 PRs, 1 issue, 2 stale"},
        {"issues only", {QStringLiteral("acme/api"), 0, 2, 0}, "2 issues"},
        {"one PR", {QStringLiteral("acme/api"), 1, 0, 0}, "1 PR"},
        {"nothing", {QStringLiteral("acme/api"), 0, 0, 0}, "Nothing in flight"},
        {"one stale", {QStringLiteral("acme/api"), 1, 0, 1}, "1 PR, 1 stale"},
    };
    for (const Case &c : repositories) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sidebar::inFlightSummary(c.repository), QString::fromLatin1(c.expected));
    }
    EXPECT_EQ(sidebar::inFlightSummary(load("a", {}, 2, 1, 3, 1)), QStringLiteral("2 PRs, 1 review, 3 issues, 1 stale"));
    EXPECT_EQ(sidebar::inFlightSummary(load("a", {}, 0, 2, 1, 0)), QStringLiteral("2 reviews, 1 issue"));
    EXPECT_EQ(sidebar::inFlightSummary(load("a")), QStringLiteral("Nothing in flight"));
    // 2 pull requests + 1 review + 3 issues = 6. The stale item is named in the summary but not
    // added here.
    EXPECT_EQ(sidebar::personCount(load("a", {}, 2, 1, 3, 1)), 6);
}

TEST(SidebarRowsTest, RepositoryTitlesAndDisplayNames)
{
    // The title is the last part of the path that is not empty: "a/b/c" gives "c", and "acme/api/"
    // still gives "api". Where there is no such part, as in "/", the name comes back whole.
    const std::pair<const char *, const char *> titles[] = {
        {"acme/api", "api"}, {"api", "api"}, {"a/b/c", "c"}, {"acme/api/", "api"}, {"/", "/"}, {"", ""}};
    for (const auto &[name, title] : titles) {
        SCOPED_TRACE(name);
        EXPECT_EQ(sidebar::repositoryTitle(QString::fromLatin1(name)), QString::fromLatin1(title));
    }
    EXPECT_EQ(sidebar::displayName(person("lee", QStringLiteral("Lee Park"))), QStringLiteral("Lee Park"));
    // An empty name counts as no name, so no row is left without a text.
    EXPECT_EQ(sidebar::displayName(person("lee", QString())), QStringLiteral("lee"));
    EXPECT_EQ(sidebar::displayName(person("lee")), QStringLiteral("lee"));
}

// --- People, teams and repositories ------------------------------------------------------------

TEST(SidebarRowsTest, TeamGroups)
{
    SidebarWorkload workload;
    workload.people = {load("zed"), load("amy", QStringLiteral("Bea")), load("cat", QString()), load("Abe")};
    // By what they display the people read Abe, Bea, cat, zed: amy is shown as "Bea", while cat
    // has an empty name and falls back to the login.
    EXPECT_EQ(loginsOf(sidebar::sortedPeople(workload)), (QStringList{"Abe", "amy", "cat", "zed"}));

    // No teams: no groups, not even "No team".
    EXPECT_TRUE(sidebar::teamGroups(workload).isEmpty());

    workload.teams = {team("t2", "web", {"zed", "Abe"}), team("t1", "Backend", {"cat", "Abe"}),
                      team("t3", "Ghosts", {"nobody"})};
    const QList<SidebarTeamGroup> groups = sidebar::teamGroups(workload);
    // Three groups come from three teams, but not one for one. "Ghosts" has no member among the
    // people and is dropped, while amy belongs to no team and brings in the "No team" group at the
    // end.
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].title, QStringLiteral("Backend"));
    // Abe is a member of both teams and is listed in both groups.
    EXPECT_EQ(loginsOf(groups[0].people), (QStringList{"Abe", "cat"}));
    EXPECT_EQ(groups[1].id, QStringLiteral("t2"));
    EXPECT_EQ(loginsOf(groups[1].people), (QStringList{"Abe", "zed"}));
    // This fixed id stands in for a team id, so the open state of the group can be stored like
    // that of a real team.
    EXPECT_EQ(groups[2].id, QStringLiteral("none"));
    EXPECT_EQ(groups[2].title, QStringLiteral("No team"));
    EXPECT_EQ(loginsOf(groups[2].people), QStringList{"amy"});

    // Everybody in some team: no "No team" group.
    workload.teams.append(team("t4", "all", {"amy"}));
    const QList<SidebarTeamGroup> covered = sidebar::teamGroups(workload);
    for (const SidebarTeamGroup &group : covered)
        EXPECT_NE(group.id, QStringLiteral("none"));
}

TEST(SidebarRowsTest, RepositoriesWithWorkInFlightByTitle)
{
    SidebarWorkload workload;
    workload.repositories = {{QStringLiteral("acme/web"), 1, 0, 0},
                             {QStringLiteral("acme/merged-only"), 0, 0, 0},
                             {QStringLiteral("other/API"), 0, 2, 0},
                             {QStringLiteral("acme/api"), 2, 0, 1}};
    QStringList names;
    for (const SidebarRepositoryLoad &r : sidebar::sidebarRepositories(workload))
        names.append(r.name);
    // The repository without any work is left out. The short title decides the order, not the full
    // name, which would have put "other/API" last.
    EXPECT_EQ(names, (QStringList{"other/API", "acme/api", "acme/web"}));
}

TEST(SidebarRowsTest, TeamIdsAreStoredSortedAndJoined)
{
    // Empty pieces between commas are skipped, so stray commas in the stored text do no harm.
    EXPECT_EQ(sidebar::parseTeamIds(QStringLiteral(",b,,a,")), (QSet<QString>{"a", "b"}));
    EXPECT_TRUE(sidebar::parseTeamIds(QString()).isEmpty());
    // A set has no fixed order, so without sorting the same ids could be stored as different
    // texts. They sort as text and not by number, which puts "t10" before "t2".
    EXPECT_EQ(sidebar::joinTeamIds({"t2", "none", "t10"}), QStringLiteral("none,t10,t2"));
    EXPECT_EQ(sidebar::joinTeamIds({}), QString());
}

// --- The list -----------------------------------------------------------------------------------

TEST(SidebarRowsTest, SectionsAndTheirRowsInOrder)
{
    SidebarInput input = withOrg();
    QList<SidebarRow> rows = sidebar::rows(input);
    // The first three are pages standing on their own, and the other five are section headings
    // whose pages are their children. The indexes used below count in this list, so rows[3] is
    // "Work".
    EXPECT_EQ(titles(rows), (QStringList{"Inbox", "Ask", "Overview", "Work", "Delivery", "Team", "Rituals", "Agents"}));
    EXPECT_EQ(titles(rows[3].children), (QStringList{"Pull Requests", "Issues", "Epics", "Boards", "Views"}));
    EXPECT_EQ(titles(rows[3].children[1].children), (QStringList{"All", "Not on a board"}));
    EXPECT_EQ(titles(rows[4].children),
              (QStringList{"Scorecard", "PR flow", "Issue flow", "Investments", "CI", "Repositories"}));
    EXPECT_EQ(titles(rows[5].children), (QStringList{"Everyone", "Activity", "Time off"}));
    EXPECT_EQ(titles(rows[6].children), (QStringList{"Standup", "Recap", "Prioritisation", "Board Hygiene"}));
    EXPECT_EQ(titles(rows[7].children), QStringList{"Waiting on You"});

    // Selection tags.
    EXPECT_EQ(rows[2].tag, SidebarItem::forPage(pageids::dashboard));
    EXPECT_EQ(find(rows, "Not on a board")->tag, issuelists::item(IssueList::NotOnBoard));
    // A row may carry a different title from the page it opens: "Everyone" leads to the people
    // page, as "Boards" below leads to the projects page.
    EXPECT_EQ(find(rows, "Everyone")->tag, SidebarItem::forPage(pageids::people));
    EXPECT_EQ(find(rows, "Boards")->tag, SidebarItem::forPage(pageids::projects));
    EXPECT_EQ(find(rows, "Standup")->tag, peopleitems::view(PeopleView::Standup));
    EXPECT_EQ(find(rows, "Time off")->symbol, QStringLiteral("calendar"));
    // A section heading leads nowhere, so it has no tag to select.
    EXPECT_FALSE(rows[3].tag.has_value());

    // Default openness: Work, Delivery, Team and Agents open; Rituals closed; Issues, Boards and
    // Views open; Repositories and Everyone closed.
    EXPECT_TRUE(rows[3].expanded);
    EXPECT_TRUE(rows[4].expanded);
    EXPECT_TRUE(rows[5].expanded);
    EXPECT_FALSE(rows[6].expanded);
    EXPECT_TRUE(rows[7].expanded);
    EXPECT_TRUE(find(rows, "Issues")->expanded);
    EXPECT_TRUE(find(rows, "Boards")->expanded);
    EXPECT_TRUE(find(rows, "Views")->expanded);
    EXPECT_FALSE(find(rows, "Repositories")->expanded);
    EXPECT_FALSE(find(rows, "Everyone")->expanded);

    // The harness section only with a harness, closed by default, in kind order.
    input.hasHarness = true;
    // One count for each kind, in the order of the rows below: the third number, 3, has to appear
    // on the third row, "Findings".
    input.harnessCounts = {1, 0, 3, 0, 0};
    rows = sidebar::rows(input);
    // Eight rows from before and the new section. It goes in at index 7, which moves "Agents" to
    // the last place.
    ASSERT_EQ(rows.size(), 9);
    EXPECT_EQ(rows[7].title, QStringLiteral("Harness"));
    EXPECT_FALSE(rows[7].expanded);
    EXPECT_EQ(titles(rows[7].children), (QStringList{"Plans", "Requirements", "Findings", "Skills", "Prompts"}));
    EXPECT_EQ(rows[7].children[2].badge, 3);
    EXPECT_EQ(rows[7].children[2].tag, harnessitems::item(HarnessKind::findings));
}

TEST(SidebarRowsTest, WithoutAnOrganisationOnlyTheErrorRow)
{
    SidebarInput input;
    // No organisation and no error: the list is empty, without headings that would lead nowhere.
    EXPECT_TRUE(sidebar::rows(input).isEmpty());
    input.orgsError = QStringLiteral("The list could not be loaded.");
    const QList<SidebarRow> rows = sidebar::rows(input);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].kind, SidebarRow::Kind::Error);
    EXPECT_EQ(rows[0].symbol, QStringLiteral("exclamationmark.triangle"));
    EXPECT_FALSE(rows[0].tag.has_value());

    // With an organisation it comes last, below every section.
    input.selectedOrg = QStringLiteral("acme");
    EXPECT_EQ(sidebar::rows(input).last().kind, SidebarRow::Kind::Error);
}

TEST(SidebarRowsTest, PagesFeaturesDescribeJoinTheirSectionInOrderWithTheirCounts)
{
    // Two pages a feature describes for the Rituals section, out of order, and one for the first
    // section; the first has a count of its own.
    const PageId retro(u"Retro"), review(u"Review"), today(u"Today");
    // The last value sets the order within the section, so "Review" with 20 has to come after
    // "Retro" with 10 although it is described first.
    pages::describe({review, QStringLiteral("Review"), QStringLiteral("eye"), QStringLiteral("Rituals"), 20});
    pages::describe({retro, QStringLiteral("Retro"), QStringLiteral("arrow.uturn.left"), QStringLiteral("Rituals"), 10});
    // An empty section name puts the page among the rows without a heading, where it follows
    // "Overview".
    pages::describe({today, QStringLiteral("Today"), QStringLiteral("sun.max"), QString(), 0});
    // A page of the table that a feature describes again keeps its one row where the table has it.
    pages::describe({pageids::recap, QStringLiteral("Recap"), QStringLiteral("calendar.badge.checkmark"),
                     QStringLiteral("Rituals"), 1});
    SidebarInput input = withOrg();
    input.pageCounts.insert(retro, 4);
    input.pageCounts.insert(pageids::recap, 2);
    const QList<SidebarRow> rows = sidebar::rows(input);
    // The page table is shared by the whole process, so it is put back before the first check. An
    // ASSERT that fails below ends the test at once and would otherwise leave these pages to the
    // tests that follow.
    for (const PageId &page : {retro, review, today})
        pages::forget(page);
    // Gives the recap page a description without section or order again, so it stands only where
    // the sidebar itself places it.
    pages::describe({pageids::recap, QStringLiteral("Recap"), QStringLiteral("calendar.badge.checkmark")});

    EXPECT_EQ(titles(rows), (QStringList{"Inbox", "Ask", "Overview", "Today", "Work", "Delivery", "Team", "Rituals",
                                         "Agents"}));
    const SidebarRow *rituals = find(rows, "Rituals");
    ASSERT_NE(rituals, nullptr);
    // Described pages follow the four the sidebar places itself, whatever their order number.
    // "Recap" stays second and appears once, although its new description gave it the order 1.
    EXPECT_EQ(titles(rituals->children),
              (QStringList{"Standup", "Recap", "Prioritisation", "Board Hygiene", "Retro", "Review"}));
    const SidebarRow &added = rituals->children.at(4);
    EXPECT_EQ(added.tag, SidebarItem::forPage(retro));
    EXPECT_EQ(added.symbol, QStringLiteral("arrow.uturn.left"));
    EXPECT_EQ(added.badge, 4);
    EXPECT_EQ(added.menu, SidebarRow::Menu::OpenElsewhere);
    EXPECT_EQ(rituals->children.at(5).badge, 0) << "no count registered";
    EXPECT_EQ(find(rituals->children, "Recap")->badge, 2) << "a page the sidebar places takes a registered count too";

    // Forgotten, they are gone again.
    EXPECT_EQ(titles(sidebar::rows(withOrg())),
              (QStringList{"Inbox", "Ask", "Overview", "Work", "Delivery", "Team", "Rituals", "Agents"}));
}

TEST(SidebarRowsTest, BadgesFollowTheWorkload)
{
    SidebarInput input = withOrg();
    input.viewerLogin = QStringLiteral("mara");
    input.inboxAttention = 4;
    input.waitingOnYou = 2;
    input.notOnBoard = 7;
    // No workload: every page badge and "All" are 0; "Not on a board" stands on its own.
    QList<SidebarRow> rows = sidebar::rows(input);
    // The input already holds 4 for the inbox and 2 for the waiting page, but these counts stay
    // hidden until there is a workload.
    for (const char *title : {"Inbox", "Pull Requests", "Waiting on You", "All", "Everyone"})
        EXPECT_EQ(find(rows, QString::fromLatin1(title))->badge, 0) << title;
    EXPECT_EQ(find(rows, "Not on a board")->badge, 7);
    EXPECT_TRUE(find(rows, "Repositories")->children.isEmpty());

    SidebarWorkload workload;
    workload.openPullRequests = 5;
    workload.assignedIssues = 3;
    workload.unassignedIssues = 2;
    workload.people = {load("lee", QString(), 1, 0, 0, 0), load("amy", QStringLiteral("Amy"), 2, 1, 1, 1)};
    workload.teams = {team("t1", "Core", {"amy"})};
    workload.repositories = {{QStringLiteral("acme/api"), 3, 1, 2}, {QStringLiteral("acme/old"), 0, 0, 0}};
    input.workload = workload;
    rows = sidebar::rows(input);
    EXPECT_EQ(find(rows, "Inbox")->badge, 4);
    EXPECT_EQ(find(rows, "Pull Requests")->badge, 5);
    EXPECT_EQ(find(rows, "Waiting on You")->badge, 2);
    // 3 assigned + 2 unassigned = 5, the sum used while the workload has no count of open issues.
    EXPECT_EQ(find(rows, "All")->badge, 5);
    // With the issue history the page's count stands, not the snapshot's first page of issues.
    workload.openIssues = 8061;
    // The input keeps the workload it was last given, so each change to the local one has to be
    // assigned again before rows can see it.
    input.workload = workload;
    EXPECT_EQ(find(sidebar::rows(input), "All")->badge, 8061);
    // Without the count, "All" goes back to the sum for the checks that follow.
    workload.openIssues.reset();
    input.workload = workload;
    rows = sidebar::rows(input);
    // Counts the people, lee and amy, not their work.
    EXPECT_EQ(find(rows, "Everyone")->badge, 2);
    EXPECT_EQ(titles(find(rows, "Everyone")->children), (QStringList{"Amy", "lee"}));

    const SidebarRow *api = find(rows, "api");
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(api->tag, peopleitems::repository(QStringLiteral("acme/api")));
    // Matches the 3 open pull requests; adding the issue would give 4. The help text is where all
    // the counts are named.
    EXPECT_EQ(api->badge, 3);
    EXPECT_EQ(api->help, QStringLiteral("3 PRs, 1 issue, 2 stale"));
    // "acme/old" has nothing in flight, so it gets no row.
    EXPECT_EQ(find(rows, "old"), nullptr);

    const SidebarRow *core = find(rows, "Core");
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->kind, SidebarRow::Kind::TeamLabel);
    EXPECT_EQ(core->symbol, QStringLiteral("person.2.circle"));
    // A team's badge is the number of its people, here only amy, while a person's badge below is
    // the amount of work.
    EXPECT_EQ(core->badge, 1);
    EXPECT_FALSE(core->tag.has_value());
    const SidebarRow *noTeam = find(rows, "No team");
    ASSERT_NE(noTeam, nullptr);
    EXPECT_EQ(noTeam->symbol, QStringLiteral("person.crop.circle.dashed"));
    // lee is in no team and so is the first and only child of this group.
    EXPECT_EQ(noTeam->children[0].help, QStringLiteral("1 PR"));
    // 2 pull requests + 1 review + 1 issue = 4; the stale one shows up in the help text only.
    EXPECT_EQ(core->children[0].badge, 4);
    EXPECT_EQ(core->children[0].help, QStringLiteral("2 PRs, 1 review, 1 issue, 1 stale"));

    // No signed-in user: no Inbox badge.
    input.viewerLogin.reset();
    EXPECT_EQ(find(sidebar::rows(input), "Inbox")->badge, 0);

    // Team groups open by their stored ids.
    input.expansion.teams = {QStringLiteral("none")};
    // The open state of the groups is read when the rows are built. Only the id "none" is stored,
    // so "Core", whose id is t1, comes out closed.
    rows = sidebar::rows(input);
    EXPECT_TRUE(find(rows, "No team")->expanded);
    EXPECT_FALSE(find(rows, "Core")->expanded);
}

TEST(SidebarRowsTest, BoardsAndFieldViews)
{
    SidebarInput input = withOrg();
    input.boards = {{12, QStringLiteral("Roadmap")}, {3, QStringLiteral("Bugs")}};
    const QUuid id = QUuid::createUuid();
    input.fieldViews = {FieldView::named(id, QStringLiteral("Backlog"))};
    const QList<SidebarRow> rows = sidebar::rows(input);
    // Boards keep the order of the input: 12 stands before 3 and "Roadmap" before "Bugs", so they
    // are sorted neither by number nor by name.
    EXPECT_EQ(titles(find(rows, "Boards")->children), (QStringList{"Roadmap", "Bugs"}));
    EXPECT_EQ(find(rows, "Roadmap")->tag, boarditems::item(12));
    const SidebarRow *view = find(rows, "Backlog");
    ASSERT_NE(view, nullptr);
    // The tag is made from the view's id and not its name, so renaming a view does not change what
    // is selected.
    EXPECT_EQ(view->tag, pageids::fieldViewItem(id));
    EXPECT_EQ(view->menu, SidebarRow::Menu::FieldView);

    const FieldView copy = sidebar::duplicate(input.fieldViews[0]);
    EXPECT_EQ(copy.name, QStringLiteral("Backlog copy"));
    // The copy needs an id of its own. With the same id, both rows would carry one tag and could
    // not be told apart.
    EXPECT_NE(copy.id, id);
    EXPECT_FALSE(copy.id.isNull());
}

// --- The organisation picker -------------------------------------------------------------------

TEST(SidebarRowsTest, SwitcherSections)
{
    // Covers the states of isUser: mara is a personal account, cobalt is known not to be one, and
    // acme and beta are unset. The unset ones have to be listed as organisations.
    const QList<Organisation> orgs{org("mara", QStringLiteral("Mara"), true), org("acme"),
                                   org("beta", QString()), org("cobalt", std::nullopt, false)};
    struct Case
    {
        const char *name;
        QSet<QString> starred;
        QList<std::pair<QString, QStringList>> expected;
    };
    // A starred account moves out of its usual section, and a section left empty is dropped: with
    // mara starred there is no "Personal". As soon as something is starred, the last heading
    // changes to "Other Organisations".
    const Case cases[] = {
        {"nothing starred", {}, {{"Personal", {"mara"}}, {"Organisations", {"acme", "beta", "cobalt"}}}},
        {"an organisation starred",
         {"beta"},
         {{"Starred", {"beta"}}, {"Personal", {"mara"}}, {"Other Organisations", {"acme", "cobalt"}}}},
        {"the personal account starred",
         {"mara", "cobalt"},
         {{"Starred", {"mara", "cobalt"}}, {"Other Organisations", {"acme", "beta"}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<std::pair<QString, QStringList>> got;
        // The stars come as a set without an order, so the logins under "Starred" follow the
        // organisation list: mara before cobalt.
        for (const SwitcherSection &section : sidebar::switcherSections(orgs, c.starred)) {
            QStringList logins;
            for (const Organisation &o : section.orgs)
                logins.append(o.login);
            got.append({section.title, logins});
        }
        EXPECT_EQ(got, c.expected);
    }
    EXPECT_EQ(sidebar::switcherRowText(orgs[0], true), QStringLiteral("Mara (mara)"));
    // Without a name the login stands in for it and is still repeated in brackets, so rows of this
    // form keep one shape.
    EXPECT_EQ(sidebar::switcherRowText(org("lee", std::nullopt, true), true), QStringLiteral("lee (lee)"));
    EXPECT_EQ(sidebar::switcherRowText(orgs[2], false), QStringLiteral("beta"));
    // An empty organisation list still has its last section.
    EXPECT_EQ(sidebar::switcherSections({}, {}).size(), 1);
}

TEST(SidebarRowsTest, OrganisationPageOnTheWebHost)
{
    EXPECT_EQ(sidebar::organisationPage(QUrl(QStringLiteral("https://github.com")), QStringLiteral("acme")),
              QUrl(QStringLiteral("https://github.com/acme")));
    // Scheme, host and port are kept, but the path of the base address is replaced: "/base/" is
    // gone and only "/acme" remains.
    EXPECT_EQ(sidebar::organisationPage(QUrl(QStringLiteral("http://127.0.0.1:4010/base/")), QStringLiteral("acme")),
              QUrl(QStringLiteral("http://127.0.0.1:4010/acme")));
    // An empty address or an empty login gives no page at all, so the caller has to be ready for a
    // missing value.
    EXPECT_EQ(sidebar::organisationPage(QUrl(), QStringLiteral("acme")), std::nullopt);
    EXPECT_EQ(sidebar::organisationPage(QUrl(QStringLiteral("https://github.com")), QString()), std::nullopt);
}

TEST(SidebarRowsTest, AnotherFeaturesRowsFollowTheAgentsPage)
{
    // The input can carry finished rows from another feature. They are placed as they are, with
    // their children, below the page in the "Agents" section.
    SidebarInput input = withOrg();
    SidebarRow group;
    group.title = QStringLiteral("Working on issues");
    // The group has a key for its open state and the session below has an action, but neither is
    // given a tag.
    group.expansionKey = QStringLiteral("sidebarSessionsIssues");
    SidebarRow session;
    session.title = QStringLiteral("Fix the login");
    session.action = QStringLiteral("some-id");
    session.badgeText = QStringLiteral("Your turn");
    group.children.append(session);
    input.agentRows = {group};

    const QList<SidebarRow> rows = sidebar::rows(input);
    const SidebarRow *agents = find(rows, QStringLiteral("Agents"));
    ASSERT_NE(agents, nullptr);
    EXPECT_EQ(titles(agents->children), (QStringList{"Waiting on You", "Working on issues"}));
    // value(0) gives a default row when there are no children, so a lost child fails the
    // comparison instead of reading past the end.
    EXPECT_EQ(agents->children[1].children.value(0), session);

    // The rows compare by what they show and do, so a change of either rebuilds the list.
    SidebarRow changed = session;
    changed.badgeText = QStringLiteral("Working");
    EXPECT_FALSE(changed == session);
    // Starting again from the unchanged row leaves one differing field for each check. Otherwise
    // the change before would be enough to make the rows unequal, and a field left out of the
    // comparison would go unnoticed.
    changed = session;
    changed.action = QStringLiteral("another-id");
    EXPECT_FALSE(changed == session);
    changed = session;
    changed.symbolColor = Qt::red;
    EXPECT_FALSE(changed == session);
    changed = session;
    changed.secondary = true;
    EXPECT_FALSE(changed == session);
}
