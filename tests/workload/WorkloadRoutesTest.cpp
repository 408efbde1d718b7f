// Where a chosen person, repository, issue or pull request leads: its column's content when the
// workload holds it, the "Not in this view" state with the right sentence when it does not. One
// table of cases over a small snapshot, with the team, settings and hidden items that leave things
// out.
#include "workload/WorkloadRoutes.h"

#include "workload/Workload.h"

#include "support/QtPrinters.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Each case lets its narrow function pick a team or change the options, builds a workload from a
// fresh copy of one small snapshot, and asks a route where a key leads. routed() brings the
// differently typed answers of the routes into one variant, so a single test body can check either
// the key that came back or the whole NotInView state. Cases share no state that changes, so a new
// one is just another row in the table at the end. Item dates count from one fixed moment, not
// from the clock.
const QDateTime when(QDate(2025, 5, 30), QTime(9, 0), QTimeZone::utc());

Person member(const QString &login)
{
    return Person{login, std::nullopt, std::nullopt};
}

//! acme/api: PR_1 by ada (open), issue I_1 assigned to bo; acme/web: PR_2 by bo (open).
OrgSnapshot snapshot()
{
    OrgSnapshot made;
    made.orgLogin = QStringLiteral("acme");
    made.lookbackDays = 14;
    made.members = {member(QStringLiteral("ada")), member(QStringLiteral("bo"))};
    // The team holds ada alone, so choosing it leaves out bo, a member with work of his own.
    made.teams = {Team{QStringLiteral("T_1"), QStringLiteral("core"), QStringLiteral("Core"), {QStringLiteral("ada")}}};
    // Both pull requests get number 1; the routes are asked by id, so the shared number does not
    // matter.
    const auto pull = [](const QString &id, const QString &repo, const QString &author) {
        PullRequest pr;
        pr.id = id;
        pr.number = 1;
        pr.title = id;
        pr.repo = repo;
        pr.author = member(author);
        pr.state = QStringLiteral("OPEN");
        pr.createdAt = when.addDays(-3);
        pr.updatedAt = when;
        return pr;
    };
    made.openPullRequests = {pull(QStringLiteral("PR_1"), QStringLiteral("acme/api"), QStringLiteral("ada")),
                             pull(QStringLiteral("PR_2"), QStringLiteral("acme/web"), QStringLiteral("bo"))};
    Issue issue;
    issue.id = QStringLiteral("I_1");
    issue.number = 7;
    issue.title = QStringLiteral("Crash");
    issue.repo = QStringLiteral("acme/api");
    issue.state = QStringLiteral("OPEN");
    issue.assignees = {member(QStringLiteral("bo"))};
    made.issues = {issue};
    return made;
}

// Picks the route that routed() calls, and with it what the key means: a login, a repository name
// or an item id.
enum class Asked { Person, Repository, Issue, PullRequest };

struct RouteCase
{
    // Becomes the end of the test's name, so it has to be unique in the table and made of letters,
    // digits and underscores.
    const char *name;
    Asked asked;
    QString key;
    //! Narrows the workload: a team, settings, hidden items.
    std::function<void(std::optional<Team> &, WorkloadOptions &)> narrow;
    //! What the route finds: the login, repository name or item id; none: not in this view.
    std::optional<QString> found;
    //! The sentence of the state shown instead (checked when nothing is found).
    QString description = {};
};

// The sentences are written out here, not taken from the routes, so a change of wording there
// fails the cases that find nothing.
const QString personGone = QStringLiteral("They're excluded, or not in the selected team.");
const QString repositoryGone = QStringLiteral("It's excluded, or has no open or recent work.");
const QString itemGone = QStringLiteral("It's hidden, filtered out, or not part of this org's snapshot.");

// For rows that want the whole organisation with default options. The test calls narrow without
// checking it, and an empty std::function would throw.
void nothing(std::optional<Team> &, WorkloadOptions &) {}

//! The key of what the route found, or the state it shows instead.
std::variant<QString, NotInView> routed(const Workload &workload, Asked asked, const QString &key)
{
    const auto keyOf = [](auto route, auto found) -> std::variant<QString, NotInView> {
        // The state is looked for first: std::get<0> throws when the variant holds NotInView
        // instead of what was found.
        if (const auto *state = std::get_if<NotInView>(&route))
            return *state;
        return found(std::get<0>(route));
    };
    switch (asked) {
    case Asked::Person:
        // The login is read back from the load that was found, not repeated from key, so a route
        // leading to the wrong person fails.
        return keyOf(workloadroutes::person(workload, key), [](const PersonLoad &load) { return load.person.login; });
    case Asked::Repository:
        return keyOf(workloadroutes::repository(workload, key), [](const RepositoryItems &items) { return items.name; });
    case Asked::Issue:
        // Items come back as pointers; copying the id out means the result refers to nothing
        // inside the workload.
        return keyOf(workloadroutes::issue(workload, key), [](const Issue *issue) { return issue->id; });
    case Asked::PullRequest:
        return keyOf(workloadroutes::pullRequest(workload, key), [](const PullRequest *pull) { return pull->id; });
    }
    // Each enumerator returns from the switch, so this only gives the function a value on the path
    // after it.
    return QString();
}

class WorkloadRouteTest : public testing::TestWithParam<RouteCase>
{};

TEST_P(WorkloadRouteTest, LeadsToTheColumnOrSaysItIsNotInThisView)
{
    const RouteCase &expected = GetParam();
    std::optional<Team> team;
    WorkloadOptions options;
    // The workload is made from team and options, so narrow has to run before it.
    expected.narrow(team, options);
    const Workload workload(snapshot(), team, options);
    const std::variant<QString, NotInView> route = routed(workload, expected.asked, expected.key);
    if (expected.found) {
        ASSERT_TRUE(std::holds_alternative<QString>(route));
        EXPECT_EQ(std::get<QString>(route), *expected.found);
        return;
    }
    ASSERT_TRUE(std::holds_alternative<NotInView>(route));
    // Title and icon are compared too: every route that finds nothing shows the same two and
    // differs in the sentence alone.
    EXPECT_EQ(std::get<NotInView>(route),
              (NotInView{QStringLiteral("Not in this view"), QStringLiteral("eye.slash"), expected.description}));
}

// The last argument names each test after its row, so the first one ends in "/AMemberWithWork".
INSTANTIATE_TEST_SUITE_P(
    Cases, WorkloadRouteTest,
    testing::Values(
        RouteCase{"AMemberWithWork", Asked::Person, QStringLiteral("ada"), nothing, QStringLiteral("ada")},
        RouteCase{"SomeoneWhoIsNoMember", Asked::Person, QStringLiteral("zed"), nothing, std::nullopt, personGone},
        RouteCase{"AMemberOutsideTheChosenTeam", Asked::Person, QStringLiteral("bo"),
                  [](std::optional<Team> &team, WorkloadOptions &) { team = snapshot().teams.first(); }, std::nullopt,
                  personGone},
        RouteCase{"AnExcludedAuthor", Asked::Person, QStringLiteral("ada"),
                  [](std::optional<Team> &, WorkloadOptions &options) {
                      options.filters.excludedAuthors.insert(QStringLiteral("ada"));
                  },
                  std::nullopt, personGone},
        RouteCase{"AHiddenPerson", Asked::Person, QStringLiteral("bo"),
                  [](std::optional<Team> &, WorkloadOptions &options) {
                      // People are hidden under "person:" and their login, items under their bare
                      // id.
                      options.hidden.insert(QStringLiteral("person:bo"));
                      // Showing hidden items does not bring back hidden people, so bo stays out
                      // even with this on.
                      options.showHidden = true;
                  },
                  std::nullopt, personGone},
        RouteCase{"ARepositoryWithWork", Asked::Repository, QStringLiteral("acme/web"), nothing,
                  QStringLiteral("acme/web")},
        RouteCase{"ARepositoryWithNothingOpen", Asked::Repository, QStringLiteral("acme/docs"), nothing, std::nullopt,
                  repositoryGone},
        RouteCase{"AnExcludedRepository", Asked::Repository, QStringLiteral("acme/api"),
                  [](std::optional<Team> &, WorkloadOptions &options) {
                      // acme/api has an open pull request and an open issue, so it is the filter,
                      // not a lack of work, that takes it away.
                      options.filters.excludedRepos.insert(QStringLiteral("acme/api"));
                  },
                  std::nullopt, repositoryGone},
        RouteCase{"AnIssueOfTheSnapshot", Asked::Issue, QStringLiteral("I_1"), nothing, QStringLiteral("I_1")},
        RouteCase{"AHiddenIssue", Asked::Issue, QStringLiteral("I_1"),
                  [](std::optional<Team> &, WorkloadOptions &options) { options.hidden.insert(QStringLiteral("I_1")); },
                  std::nullopt, itemGone},
        RouteCase{"AHiddenIssueWhileHiddenItemsShow", Asked::Issue, QStringLiteral("I_1"),
                  [](std::optional<Team> &, WorkloadOptions &options) {
                      options.hidden.insert(QStringLiteral("I_1"));
                      // The one difference from the case before: the same hidden id is now found.
                      options.showHidden = true;
                  },
                  QStringLiteral("I_1")},
        RouteCase{"APullRequestOfTheSnapshot", Asked::PullRequest, QStringLiteral("PR_2"), nothing,
                  QStringLiteral("PR_2")},
        RouteCase{"APullRequestNobodyHas", Asked::PullRequest, QStringLiteral("PR_9"), nothing, std::nullopt,
                  itemGone}),
    [](const testing::TestParamInfo<RouteCase> &param) { return std::string(param.param.name); });

} // namespace
