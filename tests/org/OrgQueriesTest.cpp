// The snapshot's queries against the simulated GitHub, which checks every document against
// GitHub's schema: search paging, members and teams, the organisation list, counts.
#include "FetchTestSupport.h"

#include "org/OrgListQuery.h"
#include "org/PeopleQueries.h"
#include "org/SearchPaging.h"
#include "org/SnapshotQueries.h"

#include "StubServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>

#include <atomic>

#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

// One progress report. The total is optional because the callback may be called without one, and
// the defaulted comparison lets tests compare single reports or whole lists.
struct Progress
{
    qint64 read = 0;
    std::optional<qint64> total;
    friend bool operator==(const Progress &, const Progress &) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Progress. A failed comparison then prints (100, 230) or (100, none) instead of raw bytes.
void PrintTo(const Progress &p, std::ostream *out)
{
    *out << "(" << p.read << ", " << (p.total ? std::to_string(*p.total) : std::string("none")) << ")";
}

// Keeps the progress reports in the order they arrive. The callback holds a pointer to this
// object, so a Recorder must neither move nor go away while a fetch that uses it is running.
struct Recorder
{
    std::vector<Progress> reports;
    GitHubAPI::ProgressCallback callback()
    {
        return [this](qint64 read, std::optional<qint64> total) { reports.push_back({read, total}); };
    }
};

const QString acme = QStringLiteral("acme");

// Adds a second way to the numbers: these helpers ask the simulator itself, not the fetch
// functions being tested, so expected values do not come from the code under test.
class OrgQueries : public SimFetchTest
{
protected:
    //! A number the simulator reports for `query` (with $login = acme), read at `path`.
    qint64 direct(const QString &query, const QStringList &path, const QJsonObject &variables = {})
    {
        const QJsonObject reply = m_sim->graphql(query, variables, m_token).json();
        // Descends one key at a time, so {search, issueCount} reads data.search.issueCount. A
        // missing key gives an undefined value and in the end -1, which cannot be mistaken for a
        // count of zero.
        QJsonValue value = reply.value(QStringLiteral("data"));
        for (const QString &key : path)
            value = value.toObject().value(key);
        return value.toInteger(-1);
    }

    // issueCount is the number of all matches, whatever the page size, so asking for a single node
    // is enough.
    qint64 matches(const QString &search)
    {
        return direct(QStringLiteral("query($q: String!) { search(query: $q, type: ISSUE, first: 1) { issueCount } }"),
                      {QStringLiteral("search"), QStringLiteral("issueCount")}, {{QStringLiteral("q"), search}});
    }
};

TEST_F(OrgQueries, SearchReadsEveryPageAndConvertsEachHit)
{
    // Open and closed issues alike: how many are open drifts with the clock the world is built
    // around, and this needs more than one page for certain.
    const QString query = QStringLiteral("org:acme archived:false is:issue sort:updated-desc");
    const qint64 expected = matches(query);
    // A page holds 100 hits, so at least 101 are needed before a second page and its cursor come
    // into play.
    ASSERT_GT(expected, 100) << "the demo world should need more than one page";
    Recorder progress;
    const SearchResult<Issue> result = async::runToCompletion(searchIssues(api(), query, {}, progress.callback()));
    EXPECT_EQ(result.items.size(), expected);
    EXPECT_EQ(result.total, expected);
    // The page size is part of the text looked for, which keeps the single-node queries sent by
    // matches() out of the list.
    const QList<QJsonObject> pages = requestsWith(QStringLiteral("search(query: $q, type: ISSUE, first: 100"));
    // Rounds up to whole pages: 230 hits need (230 + 99) / 100 = 3 requests, and exactly 200 need
    // 2, without an empty page at the end.
    ASSERT_EQ(pages.size(), (expected + 99) / 100);
    // One report for each page, the last of which has read as much as the total.
    ASSERT_EQ(progress.reports.size(), pages.size());
    EXPECT_EQ(progress.reports.back(), (Progress{expected, expected}));
    // The first page has no cursor; each later one passes a cursor of its own.
    EXPECT_EQ(pages[0].value(QStringLiteral("variables")).toObject(), (QJsonObject{{QStringLiteral("q"), query}}));
    // A set drops duplicates, so a size of one less than the number of pages proves that no cursor
    // was sent twice. A request without a cursor would put an empty string in, which is checked
    // separately.
    QSet<QString> cursors;
    for (qsizetype i = 1; i < pages.size(); ++i) {
        const QJsonObject variables = pages[i].value(QStringLiteral("variables")).toObject();
        EXPECT_EQ(variables.value(QStringLiteral("q")).toString(), query);
        cursors.insert(variables.value(QStringLiteral("cursor")).toString());
    }
    EXPECT_EQ(cursors.size(), pages.size() - 1);
    EXPECT_FALSE(cursors.contains(QString()));
    for (const Issue &issue : result.items) {
        // The query does not filter by state, so both states may appear, but each hit must have
        // been converted to one of them.
        EXPECT_TRUE(issue.state == QStringLiteral("OPEN") || issue.state == QStringLiteral("CLOSED"))
            << issue.state.toStdString();
        EXPECT_TRUE(issue.repo.startsWith(QStringLiteral("acme/")));
    }
}

TEST_F(OrgQueries, ALargeSearchsHitsAreConvertedOnAWorkerAndASmallOnesAtOnce)
{
    const QString whole = QStringLiteral("org:acme archived:false is:issue sort:updated-desc");
    QThread *const main = QThread::currentThread();
    // Filled by the large round and used by the small one, so the large round has to come first in
    // the loop.
    std::optional<QString> oneRepository;
    for (const bool large : {true, false}) {
        // The small search: one repository's open issues.
        const QString query = large ? whole
                                    : QStringLiteral("repo:%1 is:issue is:open sort:updated-desc").arg(oneRepository.value_or(QString()));
        SCOPED_TRACE(query.toStdString());
        const qint64 expected = matches(query);
        // The limit itself belongs to the worker's side: a search with exactly convertOnWorkerFrom
        // hits is already large.
        if (large)
            ASSERT_GE(expected, searchpaging::convertOnWorkerFrom) << "the demo world should have this many issues";
        else
            ASSERT_TRUE(expected > 0 && expected < searchpaging::convertOnWorkerFrom) << expected;
        // Atomic because the conversion may run on another thread than the one that reads the
        // counters afterwards.
        std::atomic<int> onMain = 0;
        std::atomic<int> elsewhere = 0;
        // Counts by the thread it runs on, then converts as usual. The captured locals stay valid
        // because runToCompletion() returns the finished result before they go out of scope.
        const auto convert = [&](const RawIssue &raw) {
            ++(QThread::currentThread() == main ? onMain : elsewhere);
            return raw.issue();
        };
        const SearchResult<Issue> result = async::runToCompletion(searchpaging::search<RawIssue, Issue>(
            api(), query, orgqueries::issuePageSize, orgqueries::issueFragment(), {}, {}, convert));
        EXPECT_EQ(result.items.size(), expected);
        EXPECT_EQ(result.total, expected);
        EXPECT_EQ(result.nodesRead, expected);
        // The choice is made for the search as a whole: a large one converts no hit on the main
        // thread, not even those of its first page, and a small one converts none elsewhere.
        EXPECT_EQ(onMain.load(), large ? 0 : expected);
        EXPECT_EQ(elsewhere.load(), large ? expected : 0);
        // The same hits in the same order as the plain search gives.
        const SearchResult<Issue> plain = async::runToCompletion(searchIssues(api(), query));
        // Equal sizes are required before both lists are read by the same index.
        ASSERT_EQ(plain.items.size(), result.items.size());
        for (qsizetype i = 0; i < plain.items.size(); ++i)
            EXPECT_EQ(plain.items[i].id, result.items[i].id);
        // Ends with the repository of the last open issue in the list. Because that issue is open,
        // the small search for the repository has at least one hit.
        for (const Issue &issue : result.items)
            if (issue.state == QStringLiteral("OPEN"))
                oneRepository = issue.repo;
    }
}

TEST_F(OrgQueries, ASearchCancelledAsItsLastPageLandsGivesNoHits)
{
    const QString query = QStringLiteral("org:acme archived:false is:issue sort:updated-desc");
    const qint64 expected = matches(query);
    // Large enough to be converted on a worker, which leaves a step after the last page where the
    // cancellation has to be noticed.
    ASSERT_GE(expected, searchpaging::convertOnWorkerFrom);
    CancellationToken cancel;
    // Cancels from inside the progress report once the number read reaches the total. With 230
    // hits, a report of 200 lets the search go on and the one of 230 cancels it.
    const auto lastPageIn = [&](qint64 read, std::optional<qint64>) {
        if (read >= expected)
            cancel.cancel();
    };
    auto searching = searchpaging::search<RawIssue, Issue>(api(), query, orgqueries::issuePageSize, orgqueries::issueFragment(),
                                                           RequestContext(cancel), lastPageIn,
                                                           [](const RawIssue &raw) { return raw.issue(); });
    // Although the hits have been read by then, the search must end in CancelledError and not
    // return them.
    EXPECT_THROW(async::runToCompletion(std::move(searching)), CancelledError);
}

TEST_F(OrgQueries, PullRequestSearchUsesItsFragment)
{
    const QString query = QStringLiteral("org:acme archived:false is:pr is:open sort:updated-desc");
    const SearchResult<PullRequest> result = async::runToCompletion(searchPullRequests(api(), query));
    EXPECT_EQ(result.total, matches(query));
    EXPECT_EQ(result.items.size(), result.total);
    ASSERT_FALSE(requestsWith(orgqueries::pullRequestFragment()).isEmpty());
    // Pull requests are read 50 a page, half as many as issues: 120 of them would need (120 + 49)
    // / 50 = 3 requests.
    EXPECT_EQ(requestsWith(QStringLiteral("first: 50, after: $cursor")).size(), (result.items.size() + 49) / 50);
    // A pull request may have no requested reviewer, so it is enough that one in the whole result
    // has some. If the field were not read, none would.
    bool anyReviewer = false;
    for (const PullRequest &pr : result.items) {
        EXPECT_EQ(pr.state, QStringLiteral("OPEN"));
        EXPECT_FALSE(pr.isMerged());
        anyReviewer = anyReviewer || !pr.requestedReviewers.isEmpty();
    }
    EXPECT_TRUE(anyReviewer);
}

TEST_F(OrgQueries, GatewayFailuresAreRetriedWithTheSameCursorOthersFailAtOnce)
{
    const QString query = QStringLiteral("org:acme archived:false is:issue is:open");
    {
        async::ScopedSleepOverride sleeps;
        // The fault hits two requests and then wears off, so the third try gets a real answer.
        ASSERT_TRUE(addFault({{QStringLiteral("status"), 503}, {QStringLiteral("count"), 2}}));
        const SearchResult<Issue> result = async::runToCompletion(searchIssues(api(), query));
        EXPECT_EQ(result.total, matches(query));
        // One wait before each new try, the second twice as long as the first.
        EXPECT_EQ(sleeps.recorded(), (std::vector<std::chrono::milliseconds>{2s, 4s}));
        const QList<QJsonObject> pages = requestsWith(QStringLiteral("search(query: $q"));
        // Entries 0 and 1 are the failed tries and entry 2 the one that succeeded. Their variables
        // must be equal, or the retry would have asked for something else. The size is checked
        // first because the entries are read by index.
        ASSERT_GE(pages.size(), 3);
        EXPECT_EQ(pages[0].value(QStringLiteral("variables")), pages[2].value(QStringLiteral("variables")));
    }
    {
        // A fresh override, so the waits recorded in the block above do not count here.
        async::ScopedSleepOverride sleeps;
        // The fault lasts for one request. A retry would therefore succeed and run into the
        // ADD_FAILURE below.
        ASSERT_TRUE(addFault({{QStringLiteral("status"), 500}, {QStringLiteral("count"), 1}}));
        try {
            async::runToCompletion(searchIssues(api(), query));
            ADD_FAILURE() << "a 500 should end the search";
        } catch (const APIError &error) {
            EXPECT_EQ(error.status(), 500);
        }
        // No wait was recorded, which shows that the error was passed on without a new try being
        // planned.
        EXPECT_TRUE(sleeps.recorded().empty());
    }
}

TEST_F(OrgQueries, MembersAndTeamsOfAnOrganisation)
{
    // Asked of the simulator directly, with the login written into the query, to have a number
    // that does not come from fetchMembers().
    const qint64 memberCount = direct(QStringLiteral("query { organization(login: \"acme\") { membersWithRole(first: 1) { totalCount } } }"),
                                      {QStringLiteral("organization"), QStringLiteral("membersWithRole"), QStringLiteral("totalCount")});
    ASSERT_GT(memberCount, 0);
    Recorder progress;
    const QList<Person> members = async::runToCompletion(fetchMembers(api(), acme, OwnerKind::Organisation, {}, progress.callback()));
    EXPECT_EQ(members.size(), memberCount);
    EXPECT_EQ(progress.reports.back(), (Progress{memberCount, memberCount}));
    // The members fit on one page, so there is one request. Its variables hold the login and
    // nothing else: on the first page the cursor is left out, not sent as null.
    ASSERT_EQ(requestsWith(QStringLiteral("membersWithRole(first: 100, after: $cursor)")).size(), 1);
    EXPECT_EQ(requestsWith(QStringLiteral("membersWithRole(first: 100, after: $cursor)"))[0].value(QStringLiteral("variables")).toObject(),
              (QJsonObject{{QStringLiteral("login"), acme}}));

    Recorder teamProgress;
    const QList<Team> teams = async::runToCompletion(fetchTeams(api(), acme, OwnerKind::Organisation, {}, teamProgress.callback()));
    ASSERT_FALSE(teams.isEmpty());
    // Progress counts teams, not their members, and the total equals the number read once the last
    // page is in.
    EXPECT_EQ(teamProgress.reports.back(), (Progress{teams.size(), teams.size()}));
    // Ties the two fetches together: a login listed in a team must also be among the
    // organisation's members.
    QSet<QString> logins;
    for (const Person &person : members)
        logins.insert(person.login);
    for (const Team &team : teams) {
        EXPECT_FALSE(team.slug.isEmpty());
        for (const QString &login : team.members)
            EXPECT_TRUE(logins.contains(login)) << login.toStdString();
    }
}

TEST_F(OrgQueries, PersonalAccountHasItselfAndNoTeams)
{
    Recorder progress;
    const QList<Person> members = async::runToCompletion(fetchMembers(api(), QStringLiteral("mara"), OwnerKind::PersonalAccount, {}, progress.callback()));
    ASSERT_EQ(members.size(), 1);
    EXPECT_EQ(members[0].login, QStringLiteral("mara"));
    // The account itself is the one person there is, and it is reported as one read out of one.
    EXPECT_EQ(progress.reports, (std::vector<Progress>{{1, 1}}));
    EXPECT_EQ(requestsWith(QStringLiteral("user(login: $login) { login name avatarUrl }")).size(), 1);

    Recorder teamProgress;
    EXPECT_TRUE(async::runToCompletion(fetchTeams(api(), QStringLiteral("mara"), OwnerKind::PersonalAccount, {}, teamProgress.callback())).isEmpty());
    EXPECT_TRUE(teamProgress.reports.empty());
    // Still the one request made for the account: its teams are known to be none, so nothing is
    // asked and no progress is reported.
    EXPECT_EQ(graphQLRequests().size(), 1);

    // No organisation part for a personal account, and then nothing to ask at all.
    EXPECT_TRUE(async::runToCompletion(fetchCounts(api(), {}, QStringLiteral("mara"), OwnerKind::PersonalAccount)).isEmpty());
    EXPECT_EQ(graphQLRequests().size(), 1);
}

namespace {

// The failure of the members or the teams of `login`, or none when they came back.
std::optional<APIError> peopleFailure(const GitHubAPI &api, const QString &login, bool teams,
                                      const GitHubAPI::ProgressCallback &progress)
{
    // Turns the exception into a value, so a test can run both fetches in one loop and look at
    // each failure. An exception of another type is not caught here and fails the calling test.
    try {
        if (teams)
            async::runToCompletion(fetchTeams(api, login, OwnerKind::Organisation, {}, progress));
        else
            async::runToCompletion(fetchMembers(api, login, OwnerKind::Organisation, {}, progress));
    } catch (const APIError &error) {
        return error;
    }
    return std::nullopt;
}

} // namespace

TEST_F(OrgQueries, AnOrganisationGitHubDoesNotKnowFailsWithGitHubsWords)
{
    // GitHub answers with the organisation null beside a NOT_FOUND error naming it: an empty list
    // would pass for an organisation without members.
    Recorder progress;
    // Both rounds share one recorder, so the check after the loop covers the members and the
    // teams.
    for (const bool teams : {false, true}) {
        const std::optional<APIError> error = peopleFailure(api(), QStringLiteral("no-such-org"), teams, progress.callback());
        ASSERT_TRUE(error.has_value()) << (teams ? "teams" : "members");
        EXPECT_EQ(error->kind(), APIError::Kind::GraphQL);
        // The message is GitHub's own text without additions, so the user can see which
        // organisation was meant.
        EXPECT_EQ(error->message(), QStringLiteral("Could not resolve to an Organization with the login of 'no-such-org'."));
    }
    EXPECT_TRUE(progress.reports.empty());
    // One request for the members and one for the teams: neither failure was retried.
    EXPECT_EQ(graphQLRequests().size(), 2);
}

TEST_F(OrgQueries, AnOrganisationBehindSamlFailsItsMembersAndTeams)
{
    // The count of 2 gives one refusal to the members and one to the teams.
    ASSERT_TRUE(addFault({{QStringLiteral("forbidden"), QStringLiteral("organization")}, {QStringLiteral("count"), 2}}));
    Recorder progress;
    for (const bool teams : {false, true}) {
        const std::optional<APIError> error = peopleFailure(api(), acme, teams, progress.callback());
        ASSERT_TRUE(error.has_value()) << (teams ? "teams" : "members");
        EXPECT_TRUE(error->message().contains(QStringLiteral("SAML enforcement"))) << error->message().toStdString();
    }
    EXPECT_TRUE(progress.reports.empty());
}

TEST_F(OrgQueries, CountsComeBackUnderTheCallersKeys)
{
    // QMap orders by key, whatever the order written here, so the searches are numbered a, b, c,
    // teams. That is why q0 is expected to be the search of a below, although b is listed first.
    const QMap<QString, QString> searches{
        {QStringLiteral("b"), QStringLiteral("org:acme archived:false is:issue is:open")},
        {QStringLiteral("a"), QStringLiteral("org:acme archived:false is:pr is:open")},
        {QStringLiteral("c"), QStringLiteral("org:acme archived:false is:pr is:merged")},
        {QStringLiteral("teams"), QStringLiteral("org:acme is:pr")}, // replaced by the organisation's total
    };
    const QMap<QString, qint64> counts = async::runToCompletion(fetchCounts(api(), searches, acme, OwnerKind::Organisation));
    // The organisation part adds members, which the caller did not ask for, and takes over teams.
    EXPECT_EQ(counts.keys(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                          QStringLiteral("members"), QStringLiteral("teams")}));
    for (const QString &key : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
        EXPECT_EQ(counts.value(key), matches(searches.value(key))) << key.toStdString();
    EXPECT_EQ(counts.value(QStringLiteral("members")),
              direct(QStringLiteral("query { organization(login: \"acme\") { membersWithRole(first: 1) { totalCount } } }"),
                     {QStringLiteral("organization"), QStringLiteral("membersWithRole"), QStringLiteral("totalCount")}));
    // The number of teams, not the number of pull requests the caller's search under the same key
    // would have found.
    EXPECT_EQ(counts.value(QStringLiteral("teams")),
              direct(QStringLiteral("query { organization(login: \"acme\") { teams(first: 1) { totalCount } } }"),
                     {QStringLiteral("organization"), QStringLiteral("teams"), QStringLiteral("totalCount")}));
    const QList<QJsonObject> sent = requestsWith(QStringLiteral("s0: search(query: $q0"));
    // The searches and the totals travel in one request, each search under an alias of its own.
    ASSERT_EQ(sent.size(), 1);
    const QJsonObject variables = sent[0].value(QStringLiteral("variables")).toObject();
    EXPECT_EQ(variables.value(QStringLiteral("q0")).toString(), searches.value(QStringLiteral("a")));
    EXPECT_EQ(variables.value(QStringLiteral("q1")).toString(), searches.value(QStringLiteral("b")));
    EXPECT_EQ(variables.value(QStringLiteral("q2")).toString(), searches.value(QStringLiteral("c")));
    EXPECT_EQ(variables.value(QStringLiteral("login")).toString(), acme);

    // An organisation GitHub does not know only loses its totals.
    const QMap<QString, qint64> unknown = async::runToCompletion(
        fetchCounts(api(), {{QStringLiteral("a"), searches.value(QStringLiteral("a"))}}, QStringLiteral("no-such-org"), OwnerKind::Organisation));
    // The search still has its count, and there is neither an error nor a zero standing in for the
    // missing totals.
    EXPECT_EQ(unknown.keys(), QStringList{QStringLiteral("a")});
}

TEST_F(OrgQueries, OrganisationsOfTheViewer)
{
    const QList<Organisation> orgs = async::runToCompletion(fetchViewerOrganisations(api()));
    ASSERT_FALSE(orgs.isEmpty());
    bool found = false;
    for (const Organisation &org : orgs) {
        EXPECT_FALSE(org.id.isEmpty());
        // This list leaves isUser unset rather than setting it to false, so code that reads it has
        // to handle a missing value.
        EXPECT_EQ(org.isUser, std::nullopt);
        found = found || org.login == acme;
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(requestsWith(QStringLiteral("organizations(first: 100, after: $cursor)")).size(), 1);
}

} // namespace

// The answers the simulator never gives: a viewer in hundreds of organisations, a page that does
// not read, counts that come back null or without their number, gateways that fail in a row.
namespace {

// A body that is not valid JSON gives an empty object, so the comparisons that follow fail instead
// of crashing.
QJsonObject requestBody(const StubServer::Request &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// Builds one page of the viewer's organisations, numbered from `first`: (100, 2, none) holds
// org100 and org101 and is the last page. Name and description are null, so reading them must
// allow for that.
QByteArray organisationsPage(int first, int count, std::optional<QString> next)
{
    QJsonArray nodes;
    for (int i = first; i < first + count; ++i)
        nodes.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("O_%1").arg(i)},
                                 {QStringLiteral("login"), QStringLiteral("org%1").arg(i)},
                                 {QStringLiteral("name"), QJsonValue::Null},
                                 {QStringLiteral("avatarUrl"), QStringLiteral("https://avatars.example/%1").arg(i)},
                                 {QStringLiteral("description"), QJsonValue::Null}});
    // Both fields come from `next`, so a page cannot announce a following one without giving its
    // cursor.
    const QJsonObject pageInfo{{QStringLiteral("hasNextPage"), next.has_value()},
                               {QStringLiteral("endCursor"), next ? QJsonValue(*next) : QJsonValue(QJsonValue::Null)}};
    const QJsonObject organizations{{QStringLiteral("pageInfo"), pageInfo}, {QStringLiteral("nodes"), nodes}};
    const QJsonObject data{{QStringLiteral("viewer"), QJsonObject{{QStringLiteral("organizations"), organizations}}}};
    return QJsonDocument(QJsonObject{{QStringLiteral("data"), data}}).toJson(QJsonDocument::Compact);
}

// An API object whose requests go to the stub, which must therefore outlive the fetches made
// through it.
GitHubAPI stubAPI(const StubServer &stub)
{
    GitHubAPI api(QStringLiteral("token"));
    api.apiRoot = stub.url();
    return api;
}

} // namespace

TEST(OrgQueriesStub, TheViewersOrganisationsAreReadAHundredAPage)
{
    struct Case
    {
        const char *name;
        int organisations;
        int pages;
    };
    // 230 organisations make pages of 100, 100 and 30. With none there is still one page to read,
    // an empty one.
    for (const Case &c : {Case{"in 230", 230, 3}, Case{"in none", 0, 1}}) {
        SCOPED_TRACE(c.name);
        StubServer stub;
        for (int first = 0, page = 0; page < c.pages; first += 100, ++page) {
            const int count = std::min(100, c.organisations - first);
            const bool last = page == c.pages - 1;
            // Page 0 hands out cursor c1, which the request for page 1 must send back, and so on;
            // the last page has none. The answers are queued in the order in which they will be
            // asked for.
            stub.addJson(200, organisationsPage(first, count, last ? std::nullopt : std::optional(QStringLiteral("c%1").arg(page + 1))));
        }
        const QList<Organisation> orgs = async::runToCompletion(fetchViewerOrganisations(stubAPI(stub)));
        ASSERT_EQ(orgs.size(), c.organisations);
        for (qsizetype i = 0; i < orgs.size(); ++i) {
            // The numbers run on across pages, so a page that was lost, doubled or joined in the
            // wrong order fails here.
            EXPECT_EQ(orgs[i].login, QStringLiteral("org%1").arg(i)) << "in GitHub's order";
            EXPECT_EQ(orgs[i].isUser, std::nullopt);
        }
        // No request follows the last page. The count is required before the requests are looked
        // at one by one.
        ASSERT_EQ(stub.requests().size(), c.pages);
        for (qsizetype page = 0; page < stub.requests().size(); ++page) {
            const QJsonObject body = requestBody(stub.requests()[page]);
            // The request carries the page query with the rate limit added to it, so the expected
            // text is passed through the same function.
            EXPECT_EQ(body.value(QStringLiteral("query")).toString(), GitHubAPI::addingRateLimit(orgqueries::organisationsPageQuery()));
            const QJsonObject variables = body.value(QStringLiteral("variables")).toObject();
            // The first request must leave the cursor out altogether; request 1 then sends c1 and
            // request 2 sends c2.
            if (page == 0)
                EXPECT_FALSE(variables.contains(QStringLiteral("cursor")));
            else
                EXPECT_EQ(variables.value(QStringLiteral("cursor")).toString(), QStringLiteral("c%1").arg(page));
        }
    }
}

TEST(OrgQueriesStub, AnOrganisationsPageThatDoesNotReadFailsTheList)
{
    // Page two holds org100 and org101, and the second of them loses its login. QJsonObject writes
    // its keys in sorted order, so login is followed by name and the comma belongs to the text
    // removed.
    QByteArray broken = organisationsPage(100, 2, std::nullopt);
    broken.replace("\"login\":\"org101\",", "");
    const struct
    {
        const char *name;
        QByteArray second;
    } cases[] = {
        {"a node without its login", broken},
        {"no viewer", R"({"data":{}})"},
        {"no page info", R"({"data":{"viewer":{"organizations":{"nodes":[]}}}})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StubServer stub;
        // The first page is complete and points to a second, so 100 organisations have been read
        // when the failure comes.
        stub.addJson(200, organisationsPage(0, 100, QStringLiteral("c1")));
        stub.addJson(200, c.second);
        try {
            async::runToCompletion(fetchViewerOrganisations(stubAPI(stub)));
            ADD_FAILURE() << "the earlier page passed for the whole list";
        } catch (const APIError &error) {
            EXPECT_EQ(error.kind(), APIError::Kind::Decoding) << error.message().toStdString();
        }
        // Both pages were asked for once: an answer that cannot be read is not requested again.
        EXPECT_EQ(stub.requests().size(), 2);
    }
}

TEST(OrgQueriesStub, CountsLeaveOutWhatGitHubDidNotCount)
{
    StubServer stub;
    // The aliases s0 to s3 stand for the keys a to d. A null search and one without its number are
    // dropped, while a count of 0 is a real answer and is kept.
    stub.addJson(200, R"({"data":{"s0":{"issueCount":7},"s1":null,"s2":{},"s3":{"issueCount":0},)"
                      R"("org":{"membersWithRole":{"totalCount":25},"teams":null},)"
                      R"("rateLimit":{"cost":1,"remaining":4999,"limit":5000,"resetAt":"2026-01-01T00:00:00Z"}}})");
    const QMap<QString, QString> searches{{QStringLiteral("a"), QStringLiteral("A")}, {QStringLiteral("b"), QStringLiteral("B")},
                                          {QStringLiteral("c"), QStringLiteral("C")}, {QStringLiteral("d"), QStringLiteral("D")},
                                          {QStringLiteral("teams"), QStringLiteral("T")}};
    const QMap<QString, qint64> counts
        = async::runToCompletion(fetchCounts(stubAPI(stub), searches, acme, OwnerKind::Organisation));
    // s4 (the caller's "teams") never came back, and the organisation's missing total takes the
    // key away all the same.
    EXPECT_EQ(counts, (QMap<QString, qint64>{{QStringLiteral("a"), 7}, {QStringLiteral("d"), 0}, {QStringLiteral("members"), 25}}));
    ASSERT_EQ(stub.requests().size(), 1) << "every search and the totals in one request";
    const QJsonObject variables = requestBody(stub.requests()[0]).value(QStringLiteral("variables")).toObject();
    // Five searches, q0 to q4, and the login.
    EXPECT_EQ(variables.size(), 6);
    // The caller's search under teams is sent like the others, even though its key belongs to the
    // organisation's total.
    EXPECT_EQ(variables.value(QStringLiteral("q4")).toString(), QStringLiteral("T"));

    StubServer unresolved;
    // The answer carries an error beside its data, and the data is used all the same.
    // fetchMembers() and fetchTeams() treat an organisation that was not found as a failure.
    unresolved.addJson(200, R"({"data":{"s0":{"issueCount":3},"org":null},"errors":[{"type":"NOT_FOUND","path":["org"],"message":"no"}]})");
    EXPECT_EQ(async::runToCompletion(fetchCounts(stubAPI(unresolved), {{QStringLiteral("open"), QStringLiteral("A")}}, acme,
                                                 OwnerKind::Organisation)),
              (QMap<QString, qint64>{{QStringLiteral("open"), 3}}))
        << "an organisation GitHub does not resolve leaves only its totals out";
}

TEST(OrgQueriesStub, CountsTryAGatewayTwiceMoreThenFail)
{
    const QByteArray answer = R"({"data":{"s0":{"issueCount":5}}})";
    const QMap<QString, QString> searches{{QStringLiteral("open"), QStringLiteral("A")}};
    {
        async::ScopedSleepOverride sleeps;
        StubServer stub;
        // Two different gateway statuses in a row use up the same allowance of tries; the second
        // wait is still the longer one.
        stub.addJson(502, R"({"message":"Bad gateway"})");
        stub.addJson(504, R"({"message":"Gateway timeout"})");
        stub.addJson(200, answer);
        // No login is given, so the request has no organisation part and the result holds just the
        // caller's key.
        EXPECT_EQ(async::runToCompletion(fetchCounts(stubAPI(stub), searches, std::nullopt, OwnerKind::Organisation)),
                  (QMap<QString, qint64>{{QStringLiteral("open"), 5}}));
        EXPECT_EQ(sleeps.recorded(), (std::vector<std::chrono::milliseconds>{2s, 4s}));
        EXPECT_EQ(stub.requests().size(), 3);
    }
    async::ScopedSleepOverride sleeps;
    StubServer stub;
    // Three failures are the first try and the two allowed after it. The good answer queued behind
    // them would be returned if there were a fourth try.
    for (int i = 0; i < 3; ++i)
        stub.addJson(503, R"({"message":"Unavailable"})");
    stub.addJson(200, answer);
    try {
        async::runToCompletion(fetchCounts(stubAPI(stub), searches, std::nullopt, OwnerKind::Organisation));
        ADD_FAILURE() << "a third gateway failure should end it";
    } catch (const APIError &error) {
        // The caller gets the gateway's own status, not a general error about having given up.
        EXPECT_EQ(error.status(), 503);
    }
    // Three requests in all, so the queued answer was left unread.
    EXPECT_EQ(stub.requests().size(), 3);
}
