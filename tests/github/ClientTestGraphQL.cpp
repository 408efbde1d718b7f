// The GraphQL request and its retrying form, against the simulated GitHub; hand-made envelopes
// that GitHub sends only in odd moments come from a stub server on loopback.
#include "ClientTestSupport.h"
#include "GitHubSim.h"

#include "github/GitHubAPI.h"
#include "github/GraphQLAt.h"
#include "github/IssueWrites.h"
#include "platform/Network.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <algorithm>

#include <vector>

using namespace std::chrono_literals;

namespace {

// The initialiser runs before main(), which registers the environment in time for RUN_ALL_TESTS().
// GoogleTest takes ownership of the object and deletes it, so nothing here may do so; the pointer
// itself is not used again.
[[maybe_unused]] const auto *const g_environment = testing::AddGlobalTestEnvironment(new GitHubSimEnvironment);

// The smallest reply that shows both kinds of field: a missing login is a decoding failure, while
// a missing name leaves the optional empty.
struct Profile
{
    QString login;
    std::optional<QString> name;
};

void fromJson(const json::Value &v, Profile &out)
{
    out.login = v.required<QString>("login");
    out.name = v.optional<QString>("name");
}

struct ProfileReply
{
    Profile viewer;
};

// Reading the viewer goes on to the Profile overload above, so a failure in there names the full
// path, as in "data.viewer.login: missing".
void fromJson(const json::Value &v, ProfileReply &out)
{
    out.viewer = v.required<Profile>("viewer");
}

const QString profileQuery = QStringLiteral("query { viewer { login name } }");
const QString starMutation = QStringLiteral("mutation { addStar(input: {starrableId: \"R_1\"}) { clientMutationId } }");

// What the callbacks of an API value heard.
struct Reports
{
    QList<RateLimit> budgets;
    QList<QSet<QString>> scopes;
    QList<RateLimit> restBudgets;
};

// The callbacks hold a reference to `reports`, so it must outlive the returned API and every
// request still running on it. GraphQL and REST budgets go to separate lists, which lets a test
// notice a budget reported through the wrong callback.
GitHubAPI apiReportingTo(const QString &token, Reports &reports)
{
    return GitHubAPI{
        token,
        [&reports](const RateLimit &budget) { reports.budgets.push_back(budget); },
        [&reports](const QSet<QString> &scopes) { reports.scopes.push_back(scopes); },
        [&reports](const RateLimit &budget) { reports.restBudgets.push_back(budget); },
    };
}

// What a test expects to be reported when its fixture has not narrowed m_scopes.
QSet<QString> defaultScopes()
{
    return {QStringLiteral("read:user"), QStringLiteral("read:org"), QStringLiteral("repo"), QStringLiteral("project")};
}

// The GraphQL client against the simulator, reporting what it learns to m_reports.
class SimGraphQL : public SimTokenTest
{
protected:
    // Builds a new API value at each call, but all of them report to the one m_reports, so counts
    // add up over a whole test.
    GitHubAPI api() { return apiReportingTo(m_token, m_reports); }

    Reports m_reports;
};

class NarrowScopes : public SimGraphQL
{
protected:
    void SetUp() override
    {
        // The scopes are narrowed before the base SetUp() runs, because that is the set-up which
        // has to see them. NarrowScopes thereby differs from the default four, and a test can tell
        // reported scopes from assumed ones.
        m_scopes = {QStringLiteral("repo"), QStringLiteral("read:org")};
        SimGraphQL::SetUp();
    }
};

} // namespace

TEST_F(SimGraphQL, SendsTheQueryWithTheBlockAndReportsBudgetAndScopes)
{
    const ProfileReply reply = async::runToCompletion(api().graphQL<ProfileReply>(profileQuery));
    EXPECT_EQ(reply.viewer.login, m_sim.viewerLogin());

    // One request gives exactly one budget report and one scopes report. The cost is at least 1,
    // so what remains has to be below the limit.
    ASSERT_EQ(m_reports.budgets.size(), 1);
    const RateLimit &budget = m_reports.budgets.first();
    EXPECT_GE(budget.cost, 1);
    EXPECT_EQ(budget.limit, 5000);
    EXPECT_LT(budget.remaining, budget.limit);
    EXPECT_TRUE(budget.resetAt.isValid());
    EXPECT_EQ(m_reports.scopes, (QList<QSet<QString>>{defaultScopes()}));
    EXPECT_TRUE(m_reports.restBudgets.isEmpty());

    const QList<QJsonObject> sent = requests();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
    EXPECT_EQ(sent[0].value(QStringLiteral("path")).toString(), QStringLiteral("/graphql"));
    // The client adds the rate-limit block to a query itself, and the budget is read from the
    // answer to that block. The caller's query does not mention it.
    EXPECT_EQ(sent[0].value(QStringLiteral("document")).toString(), GitHubAPI::addingRateLimit(profileQuery));
    // Leaving out the variables still sends an empty object.
    EXPECT_EQ(sent[0].value(QStringLiteral("variables")).toObject(), QJsonObject());
}

TEST_F(SimGraphQL, SendsTheVariables)
{
    const QString query = QStringLiteral("query($login: String!) { user(login: $login) { login name } }");
    const QJsonObject variables{{QStringLiteral("login"), m_sim.viewerLogin()}};
    // RawJson hands back the text of the reply's data without decoding it into a type, so "user"
    // is found at its top level and not below a "data" key.
    const json::RawJson data = async::runToCompletion(api().graphQL<json::RawJson>(query, variables));
    const QJsonObject user = QJsonDocument::fromJson(data.text).object().value(QStringLiteral("user")).toObject();
    EXPECT_EQ(user.value(QStringLiteral("login")).toString(), m_sim.viewerLogin());

    const QList<QJsonObject> sent = requests();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].value(QStringLiteral("variables")).toObject(), variables);
    EXPECT_EQ(sent[0].value(QStringLiteral("document")).toString(), GitHubAPI::addingRateLimit(query));
}

TEST_F(NarrowScopes, ARefusedTokenReportsItsScopesThenFails)
{
    addFault({{QStringLiteral("status"), 401}});
    SyncRun run(SyncRun::Kind::Workload);
    run.addStep(QStringLiteral("members"), QStringLiteral("Members"));
    // The step is passed so that a wrongly charged cost would show up in the run's total, which
    // has to stay 0 at the end.
    const std::optional<APIError> error = failureOf<APIError>(
        api().graphQL<ProfileReply>(profileQuery, {}, {CancellationToken(), SyncContext::Step{&run, QStringLiteral("members")}}));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), APIError::Kind::Unauthorized);
    EXPECT_EQ(error->message(), QStringLiteral("Your GitHub session has expired. Sign in again."));
    // The reply was refused, and still the scopes from it arrive. The narrowed pair shows that
    // they were read from this reply and are not a default.
    EXPECT_EQ(m_reports.scopes, (QList<QSet<QString>>{{QStringLiteral("repo"), QStringLiteral("read:org")}}));
    EXPECT_TRUE(m_reports.budgets.isEmpty());
    EXPECT_EQ(run.totalCost(), 0);
}

TEST_F(SimGraphQL, FailingStatusesBecomeHttpErrorsWithoutRetry)
{
    struct Case
    {
        int status;
        QString text;
    };
    // The 403 sentence goes on with a user ID, so the texts are compared as prefixes. The three
    // gateway statuses share one sentence that leaves out the number, which is why status() is
    // checked on its own.
    const Case cases[] = {
        {500, QStringLiteral("GitHub returned HTTP 500: Server Error")},
        {403, QStringLiteral("GitHub returned HTTP 403: API rate limit exceeded for user ID ")},
        {502, QStringLiteral("GitHub timed out. Try again in a moment.")},
        {503, QStringLiteral("GitHub timed out. Try again in a moment.")},
        {504, QStringLiteral("GitHub timed out. Try again in a moment.")},
    };
    qsizetype sentBefore = 0;
    for (const Case &c : cases) {
        addFault({{QStringLiteral("status"), c.status}});
        const std::optional<APIError> error = failureOf<APIError>(api().graphQL<ProfileReply>(profileQuery));
        ASSERT_TRUE(error.has_value()) << c.status;
        EXPECT_EQ(error->kind(), APIError::Kind::Http);
        EXPECT_EQ(error->status(), c.status);
        EXPECT_TRUE(error->message().startsWith(c.text)) << error->message().toStdString();
        EXPECT_FALSE(error->body().isEmpty());
        EXPECT_FALSE(error->message().contains(m_token));
        const qsizetype sent = requests().size();
        // The simulator's log grows through the whole test, so each pass counts the difference. It
        // is 1 even for 502, 503 and 504, because plain graphQL() does not retry;
        // graphQLRetrying() does.
        EXPECT_EQ(sent - sentBefore, 1) << c.status;
        sentBefore = sent;
    }
    // Scopes come with every reply, failed or not; a budget with none of them.
    EXPECT_EQ(m_reports.scopes.size(), 5);
    EXPECT_TRUE(m_reports.budgets.isEmpty());
}

TEST_F(SimGraphQL, AReplyWithoutDataFailsWithItsMessages)
{
    addFault({{QStringLiteral("errors"), true}, {QStringLiteral("message"), QStringLiteral("Something went wrong")}});
    const std::optional<APIError> error = failureOf<APIError>(api().graphQL<ProfileReply>(profileQuery));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), APIError::Kind::GraphQL);
    // messages() keeps the errors as a list, while message() is the sentence to show. With a
    // single error the two hold the same text.
    EXPECT_EQ(error->messages(), QStringList{QStringLiteral("Something went wrong")});
    EXPECT_EQ(error->message(), QStringLiteral("Something went wrong"));
    EXPECT_TRUE(m_reports.budgets.isEmpty());
}

TEST_F(SimGraphQL, BrokenRepliesFailWithASentenceThatSaysSomething)
{
    const QString decoding = QStringLiteral("Could not read GitHub's response: ");
    struct Case
    {
        const char *name;
        QJsonObject fault;
        APIError::Kind kind;
        QString text; // the whole sentence, or its start for a decoding failure
    };
    // The two web pages differ in their status alone. With 200 the body must be JSON, so it fails
    // as Decoding; with 500 the status decides first and the page is not read as a reply at all.
    const Case cases[] = {
        {"cut off", {{QStringLiteral("reply"), QStringLiteral("truncated")}}, APIError::Kind::Decoding, decoding},
        {"a web page with 200", {{QStringLiteral("reply"), QStringLiteral("html")}}, APIError::Kind::Decoding, decoding},
        {"a web page with 500", {{QStringLiteral("reply"), QStringLiteral("html")}, {QStringLiteral("status"), 500}},
         APIError::Kind::Http, QStringLiteral("GitHub returned HTTP 500")},
        {"no UTF-8", {{QStringLiteral("reply"), QStringLiteral("invalidUtf8")}}, APIError::Kind::Decoding, decoding},
        {"data null alone", {{QStringLiteral("reply"), QStringLiteral("dataNull")}}, APIError::Kind::GraphQL,
         QStringLiteral("GitHub answered without data and without saying why.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        addFault(c.fault);
        const std::optional<APIError> error = failureOf<APIError>(api().graphQL<ProfileReply>(profileQuery));
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->kind(), c.kind);
        if (c.kind == APIError::Kind::Decoding) {
            EXPECT_TRUE(error->message().startsWith(c.text)) << error->message().toStdString();
            // A decoding sentence must go on after the common prefix. The check after it makes
            // sure that the addition is not the web page itself.
            EXPECT_GT(error->message().size(), c.text.size()) << "says what could not be read";
            EXPECT_FALSE(error->message().contains(u"<html", Qt::CaseInsensitive));
        } else {
            EXPECT_EQ(error->message(), c.text);
        }
    }
}

TEST_F(SimGraphQL, ASilentGitHubTimesOutWithItsOwnSentenceAndIsNotTriedAgain)
{
    // The client gives up after 200 ms while the simulator holds its answer back for 3000 ms, so
    // the time-out comes first and the test stays short. The sentence still speaks of 60 seconds
    // because its text is fixed and does not follow the override.
    const network::ScopedTransferTimeout shortWait(200ms);
    addFault({{QStringLiteral("delayMs"), 3000}, {QStringLiteral("count"), 1}});
    // Records the waits between attempts instead of sleeping. A retry would leave an entry here,
    // so the empty record proves that there was none.
    async::ScopedSleepOverride sleeps;
    const std::optional<APIError> error = failureOf<APIError>(api().graphQLRetrying<ProfileReply>(profileQuery));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), APIError::Kind::TimedOut);
    EXPECT_EQ(error->message(), QStringLiteral("GitHub did not answer within 60 seconds."));
    EXPECT_TRUE(sleeps.recorded().empty()) << "a time-out is not retried";
}

TEST_F(SimGraphQL, AQueryKeepsItsDataDespiteErrors)
{
    // The simulated reply carries data and errors together. For a query the data counts: it is
    // decoded, its budget is reported and the errors do not fail the call.
    addFault({{QStringLiteral("partial"), true}});
    const ProfileReply reply = async::runToCompletion(api().graphQL<ProfileReply>(profileQuery));
    EXPECT_EQ(reply.viewer.login, m_sim.viewerLogin());
    EXPECT_EQ(m_reports.budgets.size(), 1);
}

TEST_F(SimGraphQL, AMutationGoesOutUnchangedAndFailsWhenTheReplyHasErrors)
{
    // The leading line break and spaces check that a mutation is recognised behind white space. If
    // it were taken for a query, the rate-limit block would be added and the comparison of
    // documents below would fail.
    const QString mutation = QStringLiteral("\n  ") + starMutation;
    const json::RawJson data = async::runToCompletion(api().graphQL<json::RawJson>(mutation));
    EXPECT_EQ(data.text, QByteArray(R"({"addStar":null})"));

    // The same kind of partial reply that a query accepts is a failure for a mutation, since an
    // error there means that the write may not have happened.
    addFault({{QStringLiteral("partial"), true}, {QStringLiteral("message"), QStringLiteral("Could not star")}});
    const std::optional<APIError> error = failureOf<APIError>(api().graphQL<json::RawJson>(mutation));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), APIError::Kind::GraphQL);
    EXPECT_EQ(error->messages(), QStringList{QStringLiteral("Could not star")});

    const QList<QJsonObject> sent = requests();
    ASSERT_EQ(sent.size(), 2);
    for (const QJsonObject &entry : sent)
        EXPECT_EQ(entry.value(QStringLiteral("document")).toString(), mutation);
    // No block was asked for, so neither the successful mutation nor the failed one brings a
    // budget.
    EXPECT_TRUE(m_reports.budgets.isEmpty());
}

TEST_F(SimGraphQL, CostGoesToTheStepItsTaskRuns)
{
    SyncRun run(SyncRun::Kind::Workload);
    run.addStep(QStringLiteral("members"), QStringLiteral("Members"));
    run.addStep(QStringLiteral("teams"), QStringLiteral("Teams"));

    // Sends one query under the given step and returns the cost just reported, so the charges in
    // the run can be compared with it without assuming what the simulator charges.
    auto send = [&](std::optional<SyncContext::Step> step) {
        async::runToCompletion(api().graphQL<ProfileReply>(profileQuery, {}, {CancellationToken(), step}));
        return m_reports.budgets.last().cost;
    };
    const qint64 first = send(SyncContext::Step{&run, QStringLiteral("teams")});
    EXPECT_GE(first, 1);
    EXPECT_EQ(run.step(QStringLiteral("teams"))->cost, first);
    EXPECT_EQ(run.step(QStringLiteral("members"))->cost, 0);
    EXPECT_EQ(run.overheadCost(), 0);

    // A step the run does not know and an empty step name both count as overhead, so the cost is
    // kept in the run's total instead of being lost.
    const qint64 second = send(SyncContext::Step{&run, QStringLiteral("no such step")});
    const qint64 third = send(SyncContext::Step{&run, QString()});
    EXPECT_EQ(run.overheadCost(), second + third);

    // Outside every step nothing is charged, though the budget is still reported.
    const qint64 before = run.totalCost();
    send(std::nullopt);
    EXPECT_EQ(run.totalCost(), before);
    // Four sends, four reports: "teams", the unknown step, the empty name and the send without a
    // step. The cost callback does not depend on a SyncRun being there.
    EXPECT_EQ(m_reports.budgets.size(), 4);

    // A failed request charges nothing.
    addFault({{QStringLiteral("errors"), true}});
    EXPECT_TRUE(failureOf<APIError>(api().graphQL<ProfileReply>(profileQuery, {}, {CancellationToken(), SyncContext::Step{&run, QStringLiteral("teams")}})));
    // The failed request names a real step, and still the total stays at the sum of the first
    // three sends.
    EXPECT_EQ(run.totalCost(), before);
}

TEST_F(SimGraphQL, RetriesGatewayFailuresOnly)
{
    // `waits` lists the pauses between attempts, so `requests` is one more than its length.
    // `status` stays 0 for failures that carry no HTTP status in these cases.
    struct Case
    {
        QJsonObject fault;
        std::vector<std::chrono::milliseconds> waits;
        qsizetype requests;
        std::optional<APIError::Kind> failure;
        int status = 0;
    };
    const auto status = [](int code, int count) {
        return QJsonObject{{QStringLiteral("status"), code}, {QStringLiteral("count"), count}};
    };
    // There are at most three attempts, with pauses of 2 s and then 4 s. Two 503 replies use up
    // both pauses and the third attempt succeeds; three 504 replies use them up as well, and the
    // last one becomes the error. A 500, a 401 and a GraphQL error end the call after one request.
    const std::vector<Case> cases = {
        {status(502, 1), {2s}, 2, std::nullopt},
        {status(503, 2), {2s, 4s}, 3, std::nullopt},
        {status(504, 3), {2s, 4s}, 3, APIError::Kind::Http, 504},
        {status(500, 1), {}, 1, APIError::Kind::Http, 500},
        {status(401, 1), {}, 1, APIError::Kind::Unauthorized},
        {QJsonObject{{QStringLiteral("errors"), true}}, {}, 1, APIError::Kind::GraphQL},
    };
    for (const Case &c : cases) {
        const qsizetype before = requests().size();
        addFault(c.fault);
        // Made anew for each case, so recorded() holds the waits of this case alone.
        async::ScopedSleepOverride sleeps;
        const auto sends = [&] { return api().graphQLRetrying<ProfileReply>(profileQuery); };
        const std::optional<APIError> error = failureOf<APIError>(sends());
        const QByteArray label = QJsonDocument(c.fault).toJson(QJsonDocument::Compact);
        EXPECT_EQ(sleeps.recorded(), c.waits) << label.toStdString();
        EXPECT_EQ(requests().size() - before, c.requests) << label.toStdString();
        // This must be an ASSERT: the lines below dereference c.failure when there is an error, so
        // both have to be present or absent together.
        ASSERT_EQ(error.has_value(), c.failure.has_value()) << label.toStdString();
        if (error) {
            EXPECT_EQ(error->kind(), *c.failure);
            EXPECT_EQ(error->status(), c.status);
        }
    }
}

TEST_F(SimGraphQL, CancellingDuringTheTransferEndsCancelled)
{
    addFault({{QStringLiteral("delayMs"), 3000}, {QStringLiteral("count"), 1}});
    CancellationToken token;
    // The lambda holds a copy of the token. Copies share one cancelled state, so cancelling the
    // copy ends the request that was given the original. At 100 ms the simulator is still holding
    // its reply back.
    QTimer::singleShot(100ms, [token] { token.cancel(); });
    EXPECT_TRUE(endsCancelled(api().graphQL<ProfileReply>(profileQuery, {}, {token})));
    // The transfer ended before a reply was taken in, so there were no headers or data from which
    // scopes or a budget could be reported.
    EXPECT_TRUE(m_reports.scopes.isEmpty());
    EXPECT_TRUE(m_reports.budgets.isEmpty());

    // Cancelled before it starts: the same.
    CancellationToken cancelled;
    cancelled.cancel();
    EXPECT_TRUE(endsCancelled(api().graphQLRetrying<ProfileReply>(profileQuery, {}, {cancelled})));
}

// What a query asked for, left unread.
struct Unread
{
};

// Accepts whatever the data holds, so the test below can use aliases such as "fill" and "page"
// without a type for each.
void fromJson(const json::Value &, Unread &) {}

TEST_F(SimGraphQL, APagesRequestGoesOutAheadOfTheBackFillsNextPagesAsTheSimulatorLogsThem)
{
    // Each back-fill page takes a while to answer, so the ones after the first few wait for a lane.
    const QString fillQuery = QStringLiteral("query { fill: viewer { login } }");
    // Both queries ask for the same thing under different aliases. The alias tells them apart in
    // the simulator's log, and it lets the delay fault match the back-fill alone.
    const QString pageQuery = QStringLiteral("query { page: viewer { login } }");
    addFault({{QStringLiteral("delayMs"), 400}, {QStringLiteral("match"), QStringLiteral("fill: viewer")}});
    const RequestContext fill({}, std::nullopt, RequestPriority::Background);
    std::vector<QCoro::Task<Unread>> fills;
    // QCoro tasks start to run as soon as they are created, so all eight back-fill requests are
    // under way or waiting for a lane before the page is asked for.
    for (int page = 0; page < 8; ++page)
        fills.push_back(api().graphQL<Unread>(fillQuery, {}, fill));
    auto asked = api().graphQL<Unread>(pageQuery, {}, RequestContext({}, std::nullopt, RequestPriority::Front));
    async::runToCompletion(std::move(asked));
    // The remaining tasks are run to their end so that the log holds all nine requests: eight for
    // the back-fill and one for the page.
    for (QCoro::Task<Unread> &page : fills)
        async::runToCompletion(std::move(page));

    QList<QJsonObject> log = requests();
    // Sorts by the time the simulator noted. The sort is stable, so requests with the same time
    // keep the order in which they were logged.
    std::stable_sort(log.begin(), log.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value(QStringLiteral("at")).toDouble() < b.value(QStringLiteral("at")).toDouble();
    });
    QStringList order;
    for (const QJsonObject &entry : std::as_const(log))
        order.append(entry.value(QStringLiteral("document")).toString().contains(QStringLiteral("fill:"))
                         ? QStringLiteral("fill")
                         : QStringLiteral("page"));
    // Background work has RequestLanes::defaultBackgroundLanes lanes; the page's request goes out
    // beside those, before any later back-fill page.
    ASSERT_EQ(order.size(), 9);
    EXPECT_EQ(order.count(QStringLiteral("page")), 1);
    // The index of "page" is the number of back-fill requests logged ahead of it. That may be as
    // many as fit into the background lanes, but none of those that had to wait.
    EXPECT_LE(order.indexOf(QStringLiteral("page")), RequestLanes::defaultBackgroundLanes) << order.join(u' ').toStdString();
}

TEST_F(SimGraphQL, CancellingDuringARetryWaitSendsNothingMore)
{
    addFault({{QStringLiteral("status"), 502}, {QStringLiteral("count"), 3}});
    CancellationToken token;
    // The callback runs where the wait would have been, so the token is cancelled exactly between
    // the first failure and the second attempt. The fault would last for three requests, so a
    // client that missed the cancelling would go on sending.
    async::ScopedSleepOverride sleeps([token](std::chrono::milliseconds) { token.cancel(); });
    EXPECT_TRUE(endsCancelled(api().graphQLRetrying<ProfileReply>(profileQuery, {}, {token})));
    // The first wait was begun and is recorded, but no second one follows it, and the log holds
    // the first request alone.
    EXPECT_EQ(sleeps.recorded(), (std::vector<std::chrono::milliseconds>{2s}));
    EXPECT_EQ(requests().size(), 1);
}

// --- What the log says ---------------------------------------------------------------------------

TEST_F(SimGraphQL, ARetriedRequestLogsTheStatusAndTheWaitButNoToken)
{
    addFault({{QStringLiteral("status"), 502}, {QStringLiteral("count"), 1}});
    // The log capture has to exist before the request is sent, since the lines are written while
    // the request runs.
    const CapturedLog log;
    async::ScopedSleepOverride sleeps;
    const ProfileReply reply = async::runToCompletion(api().graphQLRetrying<ProfileReply>(profileQuery));
    EXPECT_EQ(reply.viewer.login, m_sim.viewerLogin());

    const QStringList lines = clientLog(log);
    // A request that succeeds after a retry leaves just the retry line. The failure line is kept
    // for a request that finally gives up.
    EXPECT_EQ(lines, QStringList{QStringLiteral("GraphQL request answered with HTTP status 502 - trying again in 2 s")});
    expectNothingSecretIn(lines, m_token, QStringLiteral("viewer {"));
}

TEST_F(SimGraphQL, ARequestThatKeepsFailingLogsEachRetryThenTheFailure)
{
    addFault({{QStringLiteral("status"), 504}, {QStringLiteral("count"), 3}});
    const CapturedLog log;
    async::ScopedSleepOverride sleeps;
    EXPECT_TRUE(failureOf<APIError>(api().graphQLRetrying<ProfileReply>(profileQuery)));

    const QStringList lines = clientLog(log);
    // Three attempts make three lines: two announce the waits of 2 s and 4 s, and the last one
    // says that the request failed, with no further wait.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("GraphQL request answered with HTTP status 504 - trying again in 2 s"),
                                  QStringLiteral("GraphQL request answered with HTTP status 504 - trying again in 4 s"),
                                  QStringLiteral("GraphQL request failed with HTTP status 504")}));
    expectNothingSecretIn(lines, m_token, QStringLiteral("viewer {"));
}

TEST_F(SimGraphQL, AFailedRequestLogsItsStatusButNoToken)
{
    for (const int status : {500, 401}) {
        SCOPED_TRACE(status);
        addFault({{QStringLiteral("status"), status}, {QStringLiteral("count"), 1}});
        const CapturedLog log;
        EXPECT_TRUE(failureOf<APIError>(api().graphQLRetrying<ProfileReply>(profileQuery)));
        const QStringList lines = clientLog(log);
        // Neither status is retried, even through graphQLRetrying(), so there is one line and no
        // mention of another attempt.
        EXPECT_EQ(lines, QStringList{QStringLiteral("GraphQL request failed with HTTP status %1").arg(status)});
        // The check covers the text of the query as well as the token, so neither may appear in
        // the log.
        expectNothingSecretIn(lines, m_token, QStringLiteral("viewer {"));
    }
}

// --- Replies the simulator does not make ---------------------------------------------------------

TEST(StubGraphQL, SendsAnAuthorisedJsonPost)
{
    StubServer stub;
    ASSERT_TRUE(stub.isListening());
    // Points the client at the stub for as long as `host` lives, so the stub has to be listening
    // before this line and must not go away earlier than `host`.
    const ScopedApiHost host(stub.url());
    stub.addJson(200, R"({"data":{"viewer":{"login":"mara"}}})");
    // A string and a number, so that the comparison of the body also shows that the JSON types
    // survive being sent.
    const QJsonObject variables{{QStringLiteral("cursor"), QStringLiteral("Y3Vy")}, {QStringLiteral("first"), 100}};
    async::runToCompletion(GitHubAPI{QStringLiteral("gho_secret")}.graphQL<ProfileReply>(profileQuery, variables));

    ASSERT_EQ(stub.requests().size(), 1);
    const StubServer::Request &request = stub.requests().first();
    EXPECT_EQ(request.method, QByteArray("POST"));
    EXPECT_EQ(request.target, QByteArray("/graphql"));
    EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer gho_secret"));
    EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    EXPECT_EQ(body.value(QStringLiteral("query")).toString(), GitHubAPI::addingRateLimit(profileQuery));
    EXPECT_EQ(body.value(QStringLiteral("variables")).toObject(), variables);
    // The body holds exactly "query" and "variables", with no further member.
    EXPECT_EQ(body.size(), 2);
}

TEST(StubGraphQL, DecodesTheEnvelope)
{
    // The cost of 2 is what the loop below expects as overhead in each case that reports a budget.
    const QByteArray budget = R"({"cost":2,"remaining":4000,"limit":5000,"resetAt":"2024-03-01T10:00:00Z"})";
    // Either `login` or `failure` is set in each case, and the loop picks its checks by `login`.
    // `budgetReported` is separate from both, because a failed query may still have told its
    // budget.
    struct Case
    {
        const char *name;
        QByteArray body;
        bool mutation = false;
        // The login read, or the failure.
        std::optional<QString> login;
        std::optional<APIError::Kind> failure;
        QString text; // the failure's sentence; a prefix for invalid JSON
        bool budgetReported = false;
    };
    const QString mara = QStringLiteral("mara");
    // For a query, the path of an error decides. If it leads to an object that is null, the call
    // fails with that error's message: for "viewer", "login" with the viewer null the text is
    // "gone", and the unrelated "other" is left out. If the null sits in a list element, or the
    // value is still there, the data is kept. An unreadable rateLimit costs the report but not the
    // reply.
    const Case cases[] = {
        {"no data, two errors", R"({"data":null,"errors":[{"message":"first"},{"message":"second","type":"X"}]})", false,
         std::nullopt, APIError::Kind::GraphQL, QStringLiteral("first\nsecond")},
        {"query: data and errors", R"({"data":{"viewer":{"login":"mara"},"rateLimit":)" + budget + R"(},"errors":[{"message":"partial"}]})",
         false, mara, std::nullopt, {}, true},
        {"query: an object nulled beside the error that names it",
         R"({"data":{"viewer":null,"rateLimit":)" + budget + R"(},"errors":[{"type":"FORBIDDEN","path":["viewer"],"message":"SAML"}]})",
         false, std::nullopt, APIError::Kind::GraphQL, QStringLiteral("SAML"), true},
        {"query: a parent nulled for a field below it",
         R"({"data":{"viewer":null},"errors":[{"path":["viewer","login"],"message":"gone"},{"message":"other"}]})",
         false, std::nullopt, APIError::Kind::GraphQL, QStringLiteral("gone")},
        {"query: an error inside a list element is partial data",
         R"({"data":{"viewer":{"login":"mara","repositories":{"nodes":[{},null]}},"rateLimit":)" + budget
             + R"(},"errors":[{"path":["viewer","repositories","nodes",1],"message":"x"}]})",
         false, mara, std::nullopt, {}, true},
        {"query: an error whose data is still there",
         R"({"data":{"viewer":{"login":"mara"},"rateLimit":)" + budget + R"(},"errors":[{"path":["viewer"],"message":"x"}]})",
         false, mara, std::nullopt, {}, true},
        {"mutation: data and errors", R"({"data":{"viewer":{"login":"mara"}},"errors":[{"message":"not all done"}]})", true,
         std::nullopt, APIError::Kind::GraphQL, QStringLiteral("not all done")},
        {"mutation: data and no errors", R"({"data":{"viewer":{"login":"mara"}},"errors":[]})", true, mara, std::nullopt, {}},
        {"neither data nor errors", "{}", false, std::nullopt, APIError::Kind::GraphQL, APIError::noDataSentence()},
        {"data null, no errors", R"({"data":null})", false, std::nullopt, APIError::Kind::GraphQL,
         APIError::noDataSentence()},
        {"both null", R"({"data":null,"errors":null})", false, std::nullopt, APIError::Kind::GraphQL,
         APIError::noDataSentence()},
        {"not JSON", "<html>hello</html>", false, std::nullopt, APIError::Kind::Decoding,
         QStringLiteral("Could not read GitHub's response: not valid JSON")},
        {"JSON of another shape", "[1,2]", false, std::nullopt, APIError::Kind::Decoding,
         QStringLiteral("Could not read GitHub's response: expected an object")},
        {"data that does not fit", R"({"data":{"viewer":{"name":"Mara"},"rateLimit":)" + budget + "}}", false,
         std::nullopt, APIError::Kind::Decoding, QStringLiteral("Could not read GitHub's response: data.viewer.login: missing")},
        {"an error without a message", R"({"data":null,"errors":[{"text":"x"}]})", false, std::nullopt,
         APIError::Kind::Decoding, QStringLiteral("Could not read GitHub's response: errors[0].message: missing")},
        {"rateLimit null", R"({"data":{"viewer":{"login":"mara"},"rateLimit":null}})", false, mara, std::nullopt, {}},
        {"rateLimit without resetAt", R"({"data":{"viewer":{"login":"mara"},"rateLimit":{"cost":1,"remaining":1,"limit":5}}})",
         false, mara, std::nullopt, {}},
        {"rateLimit with a fraction of a second",
         R"({"data":{"viewer":{"login":"mara"},"rateLimit":{"cost":1,"remaining":1,"limit":5,"resetAt":"2024-03-01T10:00:00.250Z"}}})",
         false, mara, std::nullopt, {}},
        {"rateLimit of another type", R"({"data":{"viewer":{"login":"mara"},"rateLimit":[]}})", false, mara, std::nullopt, {}},
        {"no rateLimit", R"({"data":{"viewer":{"login":"mara"}}})", false, mara, std::nullopt, {}},
        {"with rateLimit", R"({"data":{"viewer":{"login":"mara"},"rateLimit":)" + budget + "}}", false, mara, std::nullopt, {}, true},
    };
    for (const Case &c : cases) {
        StubServer stub;
        const ScopedApiHost host(stub.url());
        stub.addJson(200, c.body, {{"X-OAuth-Scopes", "repo"}});
        Reports reports;
        SyncRun run(SyncRun::Kind::Issues);
        // The empty step name sends the cost to the run's overhead, so a single number shows
        // whether anything was charged.
        const RequestContext ctx{CancellationToken(), SyncContext::Step{&run, QString()}};
        // The client tells a mutation from a query by the document, so the flag of the case works
        // by choosing the text that is sent.
        const QString query = c.mutation ? starMutation : profileQuery;
        std::optional<ProfileReply> reply;
        std::optional<APIError> error;
        // Reply and error are both kept, so that a wrong outcome can be shown with its message
        // instead of ending the test by an exception.
        try {
            reply = async::runToCompletion(apiReportingTo(QStringLiteral("t"), reports).graphQL<ProfileReply>(query, {}, ctx));
        } catch (const APIError &e) {
            error = e;
        }
        SCOPED_TRACE(c.name);
        if (c.login) {
            ASSERT_TRUE(reply.has_value()) << (error ? error->message().toStdString() : std::string());
            EXPECT_EQ(reply->viewer.login, *c.login);
        } else {
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->kind(), *c.failure);
            // The sentence for invalid JSON may go on with a detail from the parser, so it is
            // compared by its start. All the others must match in full.
            if (*c.failure == APIError::Kind::Decoding && c.text.endsWith(u"not valid JSON"))
                EXPECT_TRUE(error->message().startsWith(c.text)) << error->message().toStdString();
            else
                EXPECT_EQ(error->message(), c.text);
        }
        EXPECT_EQ(reports.budgets.size(), c.budgetReported ? 1 : 0);
        EXPECT_EQ(run.overheadCost(), c.budgetReported ? 2 : 0);
        // The scopes come from a header, so they are reported in every case, even when the body is
        // not JSON.
        EXPECT_EQ(reports.scopes, (QList<QSet<QString>>{{QStringLiteral("repo")}}));
    }
}

TEST(StubGraphQL, ReadsTheDataAtAKeyPath)
{
    // What a read gave: the login, "none", or the failure's kind and sentence.
    const auto outcome = [](const QByteArray &body, auto read) -> QString {
        // Each call has its own stub with a single reply, so the outcomes do not depend on one
        // another.
        StubServer stub;
        const ScopedApiHost host(stub.url());
        stub.addJson(200, body);
        try {
            const std::optional<QString> login = async::runToCompletion(read(GitHubAPI{QStringLiteral("t")}));
            return login.value_or(QStringLiteral("none"));
        } catch (const APIError &error) {
            return (error.kind() == APIError::Kind::Decoding ? QStringLiteral("decoding: ") : QStringLiteral("failed: "))
                + error.message();
        }
    };
    // The four readers are coroutines without captures that take the API by value. The parameter
    // lives in the coroutine's own frame until it ends, so nothing refers to the caller's
    // temporary.
    const auto mayBeNone = [](GitHubAPI api) -> QCoro::Task<std::optional<QString>> {
        // The question mark in the path lets the value be null. NullOnError::IsNone goes further
        // and reads a null that comes with its own error as none as well.
        auto reading = github::graphQLAt<Profile, "viewer?", NullOnError::IsNone>(api, profileQuery);
        const std::optional<Profile> viewer = co_await std::move(reading);
        co_return viewer ? std::optional(viewer->login) : std::nullopt;
    };
    const auto failsOnError = [](GitHubAPI api) -> QCoro::Task<std::optional<QString>> {
        // The same path without IsNone: a null without an error is none, but a null beside the
        // error that names it fails with that error's message.
        auto reading = github::graphQLAt<Profile, "viewer?">(api, profileQuery);
        const std::optional<Profile> viewer = co_await std::move(reading);
        co_return viewer ? std::optional(viewer->login) : std::nullopt;
    };
    const auto required = [](GitHubAPI api) -> QCoro::Task<std::optional<QString>> {
        // Without a question mark the value has to be there, so the result is a Profile and not an
        // optional.
        auto reading = github::graphQLRetryingAt<Profile, "viewer">(api, profileQuery);
        const Profile viewer = co_await std::move(reading);
        co_return viewer.login;
    };
    const auto deep = [](GitHubAPI api) -> QCoro::Task<std::optional<QString>> {
        // A path of several keys goes down one object at a time, and what stands at its end is
        // decoded as the list.
        auto reading = github::graphQLAt<QList<Profile>, "viewer.team.members">(api, profileQuery);
        const QList<Profile> members = co_await std::move(reading);
        co_return members.isEmpty() ? std::nullopt : std::optional(members.last().login);
    };
    // One body for two readers, so the different outcomes below come from the NullOnError choice
    // alone.
    const QByteArray nulledBesideItsError
        = R"({"data":{"viewer":null},"errors":[{"type":"FORBIDDEN","path":["viewer"],"message":"SAML"}]})";
    EXPECT_EQ(outcome(R"({"data":{"viewer":{"login":"mara"}}})", mayBeNone), QStringLiteral("mara"));
    EXPECT_EQ(outcome(nulledBesideItsError, mayBeNone), QStringLiteral("none"));
    EXPECT_EQ(outcome(nulledBesideItsError, failsOnError), QStringLiteral("failed: SAML"));
    EXPECT_EQ(outcome(R"({"data":{"viewer":null}})", failsOnError), QStringLiteral("none"));
    EXPECT_EQ(outcome(R"({"data":{"viewer":{"login":"mara"}}})", required), QStringLiteral("mara"));
    EXPECT_EQ(outcome(R"({"data":{"viewer":{"name":"Mara"}}})", required),
              QStringLiteral("decoding: Could not read GitHub's response: data.viewer.login: missing"));
    EXPECT_EQ(outcome(R"({"data":{"viewer":{"team":{"members":[{"login":"a"},{"login":"b"}]}}}})", deep),
              QStringLiteral("b"));
    // The failure names the whole way from the data to the field, with the position in the list:
    // the second member has no login, hence members[1].
    EXPECT_EQ(outcome(R"({"data":{"viewer":{"team":{"members":[{"login":"a"},{"name":"b"}]}}}})", deep),
              QStringLiteral("decoding: Could not read GitHub's response: data.viewer.team.members[1].login: missing"));
}

TEST(StubGraphQL, ScopesOnlyWhenTheHeaderIsThere)
{
    StubServer stub;
    const ScopedApiHost host(stub.url());
    stub.addJson(200, R"({"data":{"viewer":{"login":"mara"}}})");
    // The header name is in lower case and two spaces follow the comma. The scopes must be found
    // all the same and come out trimmed, as "repo" and "gist".
    stub.addJson(200, R"({"data":{"viewer":{"login":"mara"}}})", {{"x-oauth-scopes", "repo,  gist"}});
    Reports reports;
    const GitHubAPI api = apiReportingTo(QStringLiteral("t"), reports);
    async::runToCompletion(api.graphQL<ProfileReply>(profileQuery));
    // The first reply had no such header, so there is no report at all. An empty set would instead
    // say that the token has no scopes.
    EXPECT_TRUE(reports.scopes.isEmpty());
    async::runToCompletion(api.graphQL<ProfileReply>(profileQuery));
    EXPECT_EQ(reports.scopes, (QList<QSet<QString>>{{QStringLiteral("repo"), QStringLiteral("gist")}}));
    // (A header with an empty value never reaches us: Qt's HTTP client drops it, so it reads as
    // no header. parseScopes() itself turns an empty value into the empty set.)
}

TEST(StubGraphQL, AnErrorBodyThatIsNoUtf8IsShownEmpty)
{
    StubServer stub;
    const ScopedApiHost host(stub.url());
    // The length of 7 is given because the body has a zero byte in it: three bytes that are not
    // valid UTF-8 text, then the four letters.
    stub.add({404, {}, QByteArray("\xff\xfe\x00oops", 7)});
    const std::optional<APIError> error = failureOf<APIError>(GitHubAPI{QStringLiteral("t")}.graphQL<ProfileReply>(profileQuery));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->status(), 404);
    EXPECT_EQ(error->body(), QString());
    // With an empty body the sentence ends after the status, without a colon and a blank behind
    // it.
    EXPECT_EQ(error->message(), QStringLiteral("GitHub returned HTTP 404"));
}

TEST(StubGraphQL, AnErrorPageInHtmlShowsOnlyItsStatus)
{
    // The content type is enough, whatever the page starts with.
    StubServer stub;
    const ScopedApiHost host(stub.url());
    const QByteArray page("<p>We couldn't respond to your request in time.</p>");
    stub.add({500, {{"Content-Type", "text/html; charset=utf-8"}}, page});
    const std::optional<APIError> error = failureOf<APIError>(GitHubAPI{QStringLiteral("t")}.graphQL<ProfileReply>(profileQuery));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->status(), 500);
    // The body keeps the whole page for whoever needs it, while the sentence to show leaves it
    // out.
    EXPECT_EQ(error->body(), QString::fromUtf8(page));
    EXPECT_EQ(error->message(), QStringLiteral("GitHub returned HTTP 500"));
}

TEST(StubGraphQL, ARedirectStatusHandedBackIsAnHttpError)
{
    StubServer stub;
    const ScopedApiHost host(stub.url());
    // A 304 is neither a success nor followed to another address, so it must end as an HTTP error
    // and not be decoded as an empty reply.
    stub.addJson(304, {});
    const std::optional<APIError> error = failureOf<APIError>(GitHubAPI{QStringLiteral("t")}.graphQL<ProfileReply>(profileQuery));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), APIError::Kind::Http);
    EXPECT_EQ(error->status(), 304);
}

TEST(StubGraphQL, AFailedTransferIsANetworkError)
{
    QUrl closed;
    {
        // The stub is there just to obtain a port. It is destroyed at the end of this block, after
        // its address was copied, so the request below meets a port where nothing listens.
        StubServer gone;
        closed = gone.url();
    }
    const ScopedApiHost host(closed);
    const std::optional<APIError> error = failureOf<APIError>(GitHubAPI{QStringLiteral("gho_secret")}.graphQL<ProfileReply>(profileQuery));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), APIError::Kind::Network);
    // The sentence is a fixed start followed by detail(). The check after it makes sure that the
    // detail is not empty, so the sentence names a cause.
    EXPECT_EQ(error->message(), QStringLiteral("Network error: ") + error->detail());
    EXPECT_FALSE(error->detail().isEmpty());
    EXPECT_FALSE(error->message().contains(QStringLiteral("gho_secret")));
}

TEST(StubGraphQL, AnAddressThatCannotCarryTheTokenGetsNoRequestAndNothingStandsInForIt)
{
    // A case names the address either through the environment or through the API's own apiRoot,
    // and leaves the other one unset.
    struct Case
    {
        const char *what;
        std::optional<QByteArray> environment;
        std::optional<QUrl> apiRoot;
    };
    const Case cases[] = {
        {"plain http to another computer named by the environment", QByteArray("http://127.0.0.2:47399/"), std::nullopt},
        {"no address at all in the environment", QByteArray("htps//api.github.com"), std::nullopt},
        {"a root given that would go unencrypted", std::nullopt, QUrl(QStringLiteral("http://10.0.0.7/"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Sets the variable until the end of this pass, so the next case starts from its own
        // value.
        const ScopedEnvironment api("DOVRIN_GITHUB_API_URL", c.environment.value_or(QByteArray()));
        GitHubAPI client{QStringLiteral("gho_secret")};
        client.apiRoot = c.apiRoot;
        // GraphQL, a REST read and a REST write alike: a network error would mean something was
        // sent (to the address, or to github.com in its stead, which this machine cannot reach).
        const std::optional<APIError> query = failureOf<APIError>(client.graphQL<ProfileReply>(profileQuery));
        const std::optional<APIError> read = failureOf<APIError>(client.restGet<json::RawJson>(QStringLiteral("user")));
        const std::optional<APIError> write
            = failureOf<APIError>(client.restPost<void>(QStringLiteral("repos/a/b/issues"), QByteArray("{}")));
        // All three kinds of request must be refused in the same way, before anything is sent, and
        // the sentence must not quote the token.
        for (const std::optional<APIError> &error : {query, read, write}) {
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->kind(), APIError::Kind::AddressRefused) << error->message().toStdString();
            EXPECT_FALSE(error->message().contains(QStringLiteral("gho_secret")));
        }
    }
}

// Qt reports some HTTP statuses as protocol errors (400, 405, 418, 422...): they are still HTTP
// replies, with the status and body GitHub sent, never network failures.
TEST(StubGraphQL, EveryHttpStatusIsAnHttpErrorWhateverQtCallsIt)
{
    // 502, 503 and 504 are not in this list because they have a sentence of their own about GitHub
    // timing out, which does not quote the body.
    for (const int status : {400, 403, 404, 405, 409, 410, 418, 422, 500, 501, 505}) {
        SCOPED_TRACE(status);
        StubServer stub;
        const ScopedApiHost host(stub.url());
        stub.addJson(status, R"({"message":"Nope"})");
        const std::optional<APIError> error
            = failureOf<APIError>(GitHubAPI{QStringLiteral("t")}.graphQL<ProfileReply>(profileQuery));
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->kind(), APIError::Kind::Http);
        EXPECT_EQ(error->status(), status);
        // "Nope" is taken from the "message" member of the JSON body, and the rest of the sentence
        // is the same for each of these statuses.
        EXPECT_EQ(error->message(), QStringLiteral("GitHub returned HTTP %1: Nope").arg(status));
    }
}

TEST_F(SimGraphQL, ClosingAnIssueClosesItAsCompletedAndARefusalFails)
{
    const QString find = QStringLiteral("query { search(query: \"org:acme is:issue is:open\", type: ISSUE, first: 2) "
                                        "{ nodes { ... on Issue { id } } } }");
    // Asks the simulator directly, without the client under test, for two open issues: the first
    // is to be closed and the second is to be refused.
    const QJsonArray nodes = m_sim.graphql(find, {}, m_token).json().value(QStringLiteral("data")).toObject()
                                 .value(QStringLiteral("search")).toObject().value(QStringLiteral("nodes")).toArray();
    ASSERT_EQ(nodes.size(), 2);
    const QString first = nodes[0].toObject().value(QStringLiteral("id")).toString();
    const QString second = nodes[1].toObject().value(QStringLiteral("id")).toString();

    async::runToCompletion(github::closeIssue(api(), first));
    const QString read = QStringLiteral("query($id: ID!) { node(id: $id) { ... on Issue { state stateReason } } }");
    // Reads the state back from the simulator, so the check rests on what was stored and not on
    // what the mutation answered.
    const QJsonObject closed = m_sim.graphql(read, {{QStringLiteral("id"), first}}, m_token).json()
                                   .value(QStringLiteral("data")).toObject().value(QStringLiteral("node")).toObject();
    EXPECT_EQ(closed.value(QStringLiteral("state")).toString(), QStringLiteral("CLOSED"));
    EXPECT_EQ(closed.value(QStringLiteral("stateReason")).toString(), QStringLiteral("COMPLETED"));
    const QList<QJsonObject> sent = requests();
    // Looks for one request whose document equals the mutation exactly. Other requests in the log
    // do not disturb this.
    EXPECT_TRUE(std::any_of(sent.cbegin(), sent.cend(), [](const QJsonObject &request) {
        return request.value(QStringLiteral("document")).toString() == github::closeIssueMutation;
    })) << "a mutation goes as written, without the rate-limit block";

    // A refused close is a failure with GitHub's sentence, not a close that passes for done.
    ASSERT_TRUE(m_sim.addFault({{QStringLiteral("refuse"), QStringLiteral("closeIssue")},
                                {QStringLiteral("message"), QStringLiteral("The issue is locked")}}));
    try {
        async::runToCompletion(github::closeIssue(api(), second));
        // Reached when closeIssue() returns normally. ADD_FAILURE() records the failure without
        // throwing, so the handler below runs for a real APIError and not for this line.
        ADD_FAILURE() << "the refused close passed";
    } catch (const APIError &error) {
        EXPECT_TRUE(error.message().contains(u"The issue is locked")) << error.message().toStdString();
    }
}
