// The REST read and write, against the simulated GitHub; replies it does not make (garbled
// headers, bodies that are no UTF-8, dates in Retry-After) come from a stub server on loopback.
#include "ClientTestSupport.h"
#include "GitHubSim.h"

#include "foundation/Json.h"
#include "github/GitHubAPI.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QTimer>
#include <QUrlQuery>

#include <vector>

using namespace std::chrono_literals;

namespace {

// The reply type the REST reads decode into. Its id, publicRepos and createdAt come from three
// kinds of JSON value (integer, integer, date), so that one type reaches each decoding failure the
// tables below ask for.
struct RestUser
{
    QString login;
    qint64 id = 0;
    qint64 publicRepos = 0;
    QDateTime createdAt;
    std::optional<QString> twitterUsername;
};

// Nothing here calls this by name: the reading templates find it by argument-dependent lookup, so
// it has to stay in the same namespace as RestUser. Names are given in camel case and matched to
// snake case on the wire: "publicRepos" reads public_repos, and a failure names the wire key, as
// in "created_at: expected a date".
void fromJson(const json::Value &v, RestUser &out)
{
    out.login = v.required<QString>("login");
    // The order of these reads decides which failure is reported. A body with id "seven" and no
    // public_repos fails on id, because that is read first.
    out.id = v.required<qint64>("id");
    out.publicRepos = v.required<qint64>("publicRepos");
    // A date with a fraction of a second, such as 03:04:05.123Z, is refused as not being a date.
    out.createdAt = v.required<QDateTime>("createdAt");
    // A reply without twitter_username still decodes and leaves this as nullopt.
    out.twitterUsername = v.optional<QString>("twitterUsername");
}

// What a successful POST answers with. Both members are required, so an empty body cannot pass for
// a Created.
struct Created
{
    qint64 id = 0;
    QString htmlUrl;
};

void fromJson(const json::Value &v, Created &out)
{
    out.id = v.required<qint64>("id");
    out.htmlUrl = v.required<QString>("htmlUrl");
}

using Waits = std::vector<std::chrono::milliseconds>;

// Counts what one test causes on both sides: the requests the simulator logged, and the budgets
// the client reported. The callbacks made by api() write into this fixture, so a GitHubAPI taken
// from it must not be used after the test ends.
class SimREST : public SimTokenTest
{
protected:
    // This token's logged requests since SetUp, as the log file spells them (members in order).
    QList<QByteArray> requestLines() const
    {
        QList<QByteArray> mine;
        QFile file(m_sim.logPath());
        // A log that cannot be opened reads as no requests at all, so a count of zero alone does
        // not prove that the log was there.
        if (!file.open(QIODevice::ReadOnly))
            return mine;
        qsizetype index = 0;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            // Blank lines are skipped before the index moves on, so the index counts entries and
            // not lines of text.
            if (line.isEmpty())
                continue;
            // Drops the entries that were there before this test. With m_logStart at 3, the
            // entries 0, 1 and 2 are passed over and entry 3 is the first one parsed.
            if (index++ < m_logStart)
                continue;
            const json::Document document = json::parse(line);
            // Entries of other tokens are left out, so requests made by someone else against the
            // same simulator do not disturb the counts.
            if (document.root().value<QString>("token", QString()) == m_tokenRef)
                mine.push_back(line);
        }
        return mine;
    }

    // Reads the whole log again on each call. A test that sends several batches takes the count
    // before and after, and compares the difference.
    qsizetype requestCount() const { return requestLines().size(); }

    GitHubAPI api()
    {
        GitHubAPI value;
        value.token = m_token;
        // Both GraphQL callbacks raise the same counter. A REST reply must leave it at zero, which
        // shows that its budget went to onRESTRateLimit and nowhere else.
        value.onRateLimit = [this](const RateLimit &) { ++m_graphQLReports; };
        value.onScopes = [this](const QSet<QString> &) { ++m_graphQLReports; };
        value.onRESTRateLimit = [this](const RateLimit &budget) { m_restBudgets.push_back(budget); };
        return value;
    }

    // Grows by one for each reported reply and is not cleared within a test, so the table test
    // below remembers its size before each case.
    QList<RateLimit> m_restBudgets;
    int m_graphQLReports = 0;
};

// Builds a rule for the simulator: answer the next `count` requests with `status`.
// statusFault(429, 1, 30) gives {"status":429,"count":1,"retryAfter":30}.
QJsonObject statusFault(int status, int count, std::optional<int> retryAfter = std::nullopt)
{
    QJsonObject fault{{QStringLiteral("status"), status}, {QStringLiteral("count"), count}};
    // Asks whether a value was given, not whether it is non-zero: a Retry-After of 0 or -5 is sent
    // on, and differs from sending none.
    if (retryAfter)
        fault.insert(QStringLiteral("retryAfter"), *retryAfter);
    return fault;
}

} // namespace

TEST_F(SimREST, ReadsAndDecodesSnakeCaseReplies)
{
    // The simulator gives its own values for this account, so apart from the login the checks are
    // on ranges and validity rather than exact values.
    const RestUser user = async::runToCompletion(api().restGet<RestUser>(QStringLiteral("user")));
    EXPECT_EQ(user.login, m_sim.viewerLogin());
    EXPECT_GT(user.id, 0);
    EXPECT_GE(user.publicRepos, 0);
    EXPECT_TRUE(user.createdAt.isValid());

    // Asserted, not merely expected, because the lines after it index the first element.
    ASSERT_EQ(m_restBudgets.size(), 1);
    // The rate limit headers carry no cost; the client itself counts one REST request as 1.
    EXPECT_EQ(m_restBudgets[0].cost, 1);
    EXPECT_EQ(m_restBudgets[0].limit, 5000);
    // Strictly below the limit, because this very request has already been charged.
    EXPECT_LT(m_restBudgets[0].remaining, 5000);
    EXPECT_TRUE(m_restBudgets[0].resetAt.isValid());
    EXPECT_EQ(m_graphQLReports, 0);

    const QList<QByteArray> sent = requestLines();
    ASSERT_EQ(sent.size(), 1);
    const json::Document entry = json::parse(sent[0]);
    EXPECT_EQ(entry.root().required<QString>("method"), QStringLiteral("GET"));
    EXPECT_EQ(entry.root().required<QString>("path"), QStringLiteral("/user"));
    // Without query items the log entry has no params member at all, rather than an empty one.
    EXPECT_FALSE(entry.root().contains("params"));
}

TEST_F(SimREST, SendsQueryItemsSortedByName)
{
    QMap<QString, QString> query;
    // Put in with per_page first, so that the order seen in the log cannot come from the order of
    // insertion.
    query.insert(QStringLiteral("per_page"), QStringLiteral("100"));
    query.insert(QStringLiteral("page"), QStringLiteral("2"));
    async::runToCompletion(api().restGet<RestUser>(QStringLiteral("user"), query));
    const QList<QByteArray> sent = requestLines();
    ASSERT_EQ(sent.size(), 1);
    const json::Document entry = json::parse(sent[0]);
    QStringList names;
    QStringList values;
    // The members are walked in the order they were written, which a lookup by name would not
    // show.
    for (const json::Member &member : entry.root()["params"].members()) {
        // The key is taken by pointer and length, so it needs no terminating zero.
        names.push_back(QString::fromUtf8(member.key.data(), qsizetype(member.key.size())));
        values.push_back(member.value.toString());
    }
    // "page" sorts before "per_page" because 'a' comes before 'e' at the second letter.
    EXPECT_EQ(names, (QStringList{QStringLiteral("page"), QStringLiteral("per_page")}));
    EXPECT_EQ(values, (QStringList{QStringLiteral("2"), QStringLiteral("100")}));
}

TEST_F(SimREST, RetriesGatewayFailuresAndHonoursAShortRetryAfterOnce)
{
    // One row of the retry rules. The table as a whole says: 502, 503 and 504 are tried up to
    // three times, after waits of 2 s and 4 s; 500 is not repeated; a 429 or 403 is repeated only
    // on a Retry-After of at most 60 s, and only when it answers the first request.
    struct Case
    {
        const char *name;
        std::vector<QJsonObject> faults;
        // The waits asked for, in order. A Retry-After of zero or less leads to a second request
        // without any wait, so such a row has two requests and an empty list here.
        Waits waits;
        qsizetype requests;
        int failure; // the status it fails with; 0 for success
    };
    // The bound on Retry-After is inclusive: 60 s is waited for, 61 s fails at once. The gateway
    // wait follows the number of the attempt, not the number of gateway failures: in the mixed row
    // the 429 takes the first attempt, so the 502 after it waits 4 s and not 2 s. In the last row
    // the 429 answers the second attempt, so its 5 s are not waited for and the read fails.
    const std::vector<Case> cases = {
        {"502 then 200", {statusFault(502, 1)}, {2s}, 2, 0},
        {"503, 503, then 200", {statusFault(503, 2)}, {2s, 4s}, 3, 0},
        {"504 three times", {statusFault(504, 3)}, {2s, 4s}, 3, 504},
        {"500", {statusFault(500, 1)}, {}, 1, 500},
        {"429 after 30 s, then 200", {statusFault(429, 1, 30)}, {30s}, 2, 0},
        {"429 after 30 s twice", {statusFault(429, 2, 30)}, {30s}, 2, 429},
        {"429 after 60 s", {statusFault(429, 1, 60)}, {60s}, 2, 0},
        {"403 after 61 s", {statusFault(403, 1, 61)}, {}, 1, 403},
        {"403 without Retry-After", {statusFault(403, 1)}, {}, 1, 403},
        {"429 after 0 s", {statusFault(429, 1, 0)}, {}, 2, 0},
        {"429 after -5 s", {statusFault(429, 1, -5)}, {}, 2, 0},
        // Both rules hit the first request, which answers with the first; the second rule's
        // remaining count answers the second request.
        {"429 after 5 s, 502, then 200", {statusFault(429, 1, 5), statusFault(502, 2)}, {5s, 4s}, 3, 0},
        {"502, then 429 after 5 s", {statusFault(502, 1), statusFault(429, 2, 5)}, {2s}, 2, 429},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both counts are taken before the faults are set, since the log and the list of budgets
        // go on growing from case to case.
        const qsizetype before = requestCount();
        const qsizetype reportsBefore = m_restBudgets.size();
        for (const QJsonObject &fault : c.faults)
            addFault(fault);
        // Made anew for each case, so its record starts empty. It also stands in for the real
        // sleep; otherwise the table would take minutes.
        async::ScopedSleepOverride sleeps;
        // Holds nothing when the read succeeds, which is how the rows with failure 0 are told
        // apart.
        std::optional<APIError> error = failureOf<APIError>(api().restGet<RestUser>(QStringLiteral("user")));
        EXPECT_EQ(sleeps.recorded(), c.waits);
        const qsizetype sent = requestCount() - before;
        EXPECT_EQ(sent, c.requests);
        // Every reply's budget is reported, failed or not.
        EXPECT_EQ(m_restBudgets.size() - reportsBefore, sent);
        // Zero cannot be mistaken for a real outcome, as no HTTP reply has that status.
        if (c.failure == 0) {
            EXPECT_FALSE(error.has_value()) << error->message().toStdString();
        } else {
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->kind(), APIError::Kind::Http);
            EXPECT_EQ(error->status(), c.failure);
        }
        // A case that sent fewer requests than its rules allow for would otherwise leave faults
        // behind to answer the next case.
        ASSERT_TRUE(m_sim.clearFaults());
    }
}

TEST_F(SimREST, ARetriedRequestLogsTheStatusAndTheWaitButNoToken)
{
    // Both rules count the first request, which gets the 429. One use of the 503 rule is left for
    // the second request, and the third one succeeds. That gives two waits, 5 s and then 4 s, and
    // two log lines.
    addFault(statusFault(429, 1, 5));
    addFault(statusFault(503, 2));
    // Has to exist before the request is sent, so that both retry lines are caught.
    const CapturedLog log;
    async::ScopedSleepOverride sleeps;
    // A query is sent so that its absence from the log means something: the lines name the path
    // /user without its parameters.
    const QMap<QString, QString> query{{QStringLiteral("per_page"), QStringLiteral("7")}};
    async::runToCompletion(api().restGet<RestUser>(QStringLiteral("user"), query));

    const QStringList lines = clientLog(log);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("GET /user answered with HTTP status 429 - trying again in 5 s"),
                                  QStringLiteral("GET /user answered with HTTP status 503 - trying again in 4 s")}));
    // Looks for the parameter's name as well as for the token.
    expectNothingSecretIn(lines, m_token, QStringLiteral("per_page"));
}

TEST_F(SimREST, ARefusedTokenStillReportsTheBudget)
{
    // A 401 is its own kind of failure, not an Http one, and waiting would not help it: one
    // request, no sleep. Its rate limit headers are read all the same.
    addFault(statusFault(401, 1));
    async::ScopedSleepOverride sleeps;
    const std::optional<APIError> error = failureOf<APIError>(api().restGet<RestUser>(QStringLiteral("user")));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), APIError::Kind::Unauthorized);
    EXPECT_EQ(m_restBudgets.size(), 1);
    EXPECT_EQ(m_restBudgets[0].limit, 5000);
    EXPECT_TRUE(sleeps.recorded().empty());
    EXPECT_EQ(requestCount(), 1);
}

TEST_F(SimREST, CancellingAWaitSendsNothingMore)
{
    // Two uses, so that a second request, if one were sent, would be answered with a fault too and
    // could not end in success.
    addFault(statusFault(429, 2, 30));
    CancellationToken token;
    // The override calls this when the wait is asked for, so the token is cancelled in the middle
    // of the retry. The lambda holds its own copy of the token; copies share one state, so the
    // request sees the cancellation.
    async::ScopedSleepOverride sleeps([token](std::chrono::milliseconds) { token.cancel(); });
    EXPECT_TRUE(endsCancelled(api().restGet<RestUser>(QStringLiteral("user"), {}, {token})));
    // The wait was asked for and recorded before the cancellation took hold, which shows that the
    // retry had really begun.
    EXPECT_EQ(sleeps.recorded(), (Waits{30s}));
    EXPECT_EQ(requestCount(), 1);
}

TEST_F(SimREST, CancellingDuringTheTransferEndsCancelled)
{
    // The simulator holds the reply back for 3 s, far longer than the 100 ms after which the timer
    // cancels, so the cancellation falls within the transfer.
    addFault({{QStringLiteral("delayMs"), 3000}, {QStringLiteral("count"), 1}});
    CancellationToken token;
    // Fires from the event loop that the read below is run in; nothing else has to turn it.
    QTimer::singleShot(100ms, [token] { token.cancel(); });
    EXPECT_TRUE(endsCancelled(api().restGet<RestUser>(QStringLiteral("user"), {}, {token})));
    // No reply came in, so there was no budget to report.
    EXPECT_TRUE(m_restBudgets.isEmpty());
}

TEST_F(SimREST, EndingDuringTheTransferAbortsItAtOnce)
{
    addFault({{QStringLiteral("delayMs"), 3000}, {QStringLiteral("count"), 1}});
    CancellationToken token;
    // The coroutine below keeps references to both flags, so they have to outlive it. It takes
    // them as parameters and captures nothing: the lambda object is gone at the end of its
    // statement, and a capture would go with it.
    bool ended = false;
    bool cancelled = false;
    // Watched here rather than run to completion: the end must come without a turn of the loop.
    [](QCoro::Task<RestUser> task, bool &done, bool &wasCancelled) -> QCoro::Task<> {
        try {
            co_await task;
        } catch (const CancelledError &) {
            // Set for a cancellation alone. Any other exception is swallowed but still sets
            // `done`, so the two flags together tell a cancelled end from a failed one.
            wasCancelled = true;
        } catch (...) {
        }
        done = true;
    }(api().restGet<RestUser>(QStringLiteral("user"), {}, {token}), ended, cancelled);
    // One turn lets the request start; the delay of 3 s keeps it from finishing in that turn.
    QCoreApplication::processEvents();
    ASSERT_FALSE(ended);
    token.end();
    // Checked straight after end(), with no event processed in between: the waiting coroutine was
    // resumed from within that call.
    EXPECT_TRUE(ended);
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(m_restBudgets.isEmpty());
}

// --- Replies the simulator does not make ---------------------------------------------------------

TEST(StubREST, SendsTheApiHeadersAndBuildsTheUrl)
{
    StubServer stub;
    // Sends the client to the stub for as long as this object lives. It is declared after the
    // stub, and so is destroyed before it.
    const ScopedApiHost host(stub.url());
    const QByteArray user = R"({"login":"mara","id":7,"public_repos":3,"created_at":"2020-01-02T03:04:05Z"})";
    // One reply for each of the three requests below; they are handed out in the order they were
    // added.
    stub.addJson(200, user);
    stub.addJson(200, user);
    stub.addJson(200, user);
    const GitHubAPI api{QStringLiteral("gho_secret")};

    const RestUser decoded = async::runToCompletion(api.restGet<RestUser>(QStringLiteral("user")));
    EXPECT_EQ(decoded.publicRepos, 3);
    // Compared in UTC, so the time zone of the machine does not matter.
    EXPECT_EQ(decoded.createdAt, QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC));
    EXPECT_EQ(decoded.twitterUsername, std::nullopt);

    // Each value needs care in a URL: a space, a percent sign, colons, and letters outside ASCII.
    // A percent sign left unescaped would not come back as "100%".
    QMap<QString, QString> query;
    query.insert(QStringLiteral("b"), QStringLiteral("two words"));
    query.insert(QStringLiteral("a"), QStringLiteral("100%"));
    query.insert(QStringLiteral("B"), QStringLiteral("2024-01-01T00:00:00Z"));
    query.insert(QStringLiteral("é"), QStringLiteral("ü"));
    // The path has a space of its own, which has to arrive as %20 and not end the target in the
    // request line.
    async::runToCompletion(api.restGet<RestUser>(QStringLiteral("repos/o/n/contents/a b"), query));
    async::runToCompletion(api.restGet<RestUser>(QStringLiteral("repos/o/n/pulls/7"), {}));

    ASSERT_EQ(stub.requests().size(), 3);
    const StubServer::Request &first = stub.requests()[0];
    EXPECT_EQ(first.method, QByteArray("GET"));
    EXPECT_EQ(first.target, QByteArray("/user"));
    EXPECT_EQ(first.header("Authorization"), QByteArray("Bearer gho_secret"));
    EXPECT_EQ(first.header("Accept"), QByteArray("application/vnd.github+json"));
    EXPECT_EQ(first.header("X-GitHub-Api-Version"), QByteArray("2022-11-28"));
    EXPECT_TRUE(first.body.isEmpty());

    // The target holds no scheme or host, so this is a relative URL with a path and a query.
    const QUrl second(QString::fromUtf8(stub.requests()[1].target));
    EXPECT_EQ(second.path(QUrl::FullyEncoded), QStringLiteral("/repos/o/n/contents/a%20b"));
    // Compares what the server would decode, not how each character was escaped. QUrlQuery does
    // not read '+' as a space, so "two+words" would fail here.
    QList<QPair<QString, QString>> items = QUrlQuery(second).queryItems(QUrl::FullyDecoded);
    // Sorted by code unit, as QMap orders its keys: 'B' (0x42), 'a' (0x61), 'b' (0x62), 'é'
    // (0xE9). Upper case therefore comes before all lower case.
    EXPECT_EQ(items, (QList<QPair<QString, QString>>{{QStringLiteral("B"), QStringLiteral("2024-01-01T00:00:00Z")},
                                                     {QStringLiteral("a"), QStringLiteral("100%")},
                                                     {QStringLiteral("b"), QStringLiteral("two words")},
                                                     {QStringLiteral("é"), QStringLiteral("ü")}}));

    // An empty map: no query at all.
    EXPECT_EQ(stub.requests()[2].target, QByteArray("/repos/o/n/pulls/7"));
}

TEST(StubREST, AppendsPathsToAnEnterpriseRoot)
{
    StubServer stub;
    // The slash at the end matters when URLs are resolved: against /api/v3 a relative "user" would
    // replace the last segment and give /api/user.
    const ScopedApiHost host(stub.url().resolved(QUrl(QStringLiteral("api/v3/"))));
    stub.addJson(200, R"({"login":"mara","id":7,"public_repos":3,"created_at":"2020-01-02T03:04:05Z"})");
    async::runToCompletion(GitHubAPI{QStringLiteral("t")}.restGet<RestUser>(QStringLiteral("user")));
    ASSERT_EQ(stub.requests().size(), 1);
    EXPECT_EQ(stub.requests()[0].target, QByteArray("/api/v3/user"));
}

TEST(StubREST, ReportsOnlyABudgetItCanRead)
{
    const QByteArray user = R"({"login":"mara","id":7,"public_repos":3,"created_at":"2020-01-02T03:04:05Z"})";
    // A budget needs all three headers, each of them a number: none given, the reset missing, a
    // remaining that is a word, a reset that is a word. In each case the reply itself still
    // decodes, so a poor header does not fail the read.
    const std::vector<StubServer::Headers> cases = {
        {},
        {{"X-RateLimit-Remaining", "10"}, {"X-RateLimit-Limit", "60"}},
        {{"X-RateLimit-Remaining", "ten"}, {"X-RateLimit-Limit", "60"}, {"X-RateLimit-Reset", "1712345678"}},
        {{"X-RateLimit-Remaining", "10"}, {"X-RateLimit-Limit", "60"}, {"X-RateLimit-Reset", "tomorrow"}},
    };
    for (const StubServer::Headers &headers : cases) {
        StubServer stub;
        const ScopedApiHost host(stub.url());
        stub.addJson(200, user, headers);
        // Declared before the api, whose callback keeps a reference to it.
        QList<RateLimit> reports;
        GitHubAPI api{QStringLiteral("t")};
        api.onRESTRateLimit = [&reports](const RateLimit &budget) { reports.push_back(budget); };
        const RestUser decoded = async::runToCompletion(api.restGet<RestUser>(QStringLiteral("user")));
        EXPECT_EQ(decoded.login, QStringLiteral("mara"));
        EXPECT_TRUE(reports.isEmpty());
    }

    // Header names in any case.
    StubServer stub;
    const ScopedApiHost host(stub.url());
    stub.addJson(200, user, {{"x-ratelimit-remaining", "10"}, {"X-RATELIMIT-LIMIT", "60"}, {"x-RateLimit-Reset", "1712345678"}});
    QList<RateLimit> reports;
    GitHubAPI api{QStringLiteral("t")};
    api.onRESTRateLimit = [&reports](const RateLimit &budget) { reports.push_back(budget); };
    async::runToCompletion(api.restGet<RestUser>(QStringLiteral("user")));
    // The members are cost, remaining, limit and reset time. The 1 is the client's own cost for a
    // REST request, and the reset is read as seconds since the epoch.
    EXPECT_EQ(reports, (QList<RateLimit>{{1, 10, 60, QDateTime::fromSecsSinceEpoch(1712345678, Qt::UTC)}}));
}

TEST(StubREST, ARetryAfterDateOrFractionIsNotWaitedFor)
{
    // Only a whole number of seconds counts as a wait. A date, a fraction and a number with a unit
    // are treated as if no Retry-After had been sent, so the 429 fails after a single request.
    for (const QByteArray &retryAfter : {QByteArray("Wed, 21 Oct 2015 07:28:00 GMT"), QByteArray("1.5"), QByteArray("5s")}) {
        StubServer stub;
        const ScopedApiHost host(stub.url());
        stub.addJson(429, R"({"message":"slow down"})", {{"Retry-After", retryAfter}});
        async::ScopedSleepOverride sleeps;
        const std::optional<APIError> error = failureOf<APIError>(GitHubAPI{QStringLiteral("t")}.restGet<RestUser>(QStringLiteral("user")));
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->message(), QStringLiteral("GitHub returned HTTP 429: slow down"));
        EXPECT_TRUE(sleeps.recorded().empty()) << retryAfter.toStdString();
        EXPECT_EQ(stub.requests().size(), 1);
    }
}

TEST(StubREST, FailuresCarryTheStatusAndReadableBody)
{
    // A status that fails gives an Http error; a 200 whose body does not fit the type gives a
    // Decoding error that names the member at fault.
    struct Case
    {
        int status;
        QByteArray body;
        APIError::Kind kind;
        QString text;
    };
    // The 404 body is not UTF-8: 0xC3 opens a two-byte sequence and 0x28 cannot continue it. Its
    // text is left out and the sentence stops after the status, whereas the 422 adds the message
    // from its JSON.
    const Case cases[] = {
        {404, QByteArray("\xc3\x28 not utf-8", 12), APIError::Kind::Http, QStringLiteral("GitHub returned HTTP 404")},
        {422, R"({"message":"Validation Failed","errors":[]})", APIError::Kind::Http,
         QStringLiteral("GitHub returned HTTP 422: Validation Failed")},
        {200, R"({"login":"mara","id":"seven"})", APIError::Kind::Decoding,
         QStringLiteral("Could not read GitHub's response: id: expected an integer")},
        {200, R"({"login":"mara","id":7,"public_repos":3,"created_at":"2020-01-02T03:04:05.123Z"})", APIError::Kind::Decoding,
         QStringLiteral("Could not read GitHub's response: created_at: expected a date")},
    };
    for (const Case &c : cases) {
        StubServer stub;
        const ScopedApiHost host(stub.url());
        // add() takes the whole reply as it is, here with no headers, so the broken bytes reach
        // the client unchanged.
        stub.add({c.status, {}, c.body});
        const std::optional<APIError> error = failureOf<APIError>(GitHubAPI{QStringLiteral("t")}.restGet<RestUser>(QStringLiteral("user")));
        ASSERT_TRUE(error.has_value()) << c.status;
        EXPECT_EQ(error->kind(), c.kind);
        EXPECT_EQ(error->message(), c.text);
    }
}

TEST(StubREST, PostsJsonOnceAndDecodesTheReply)
{
    StubServer stub;
    const ScopedApiHost host(stub.url());
    stub.addJson(201, R"({"id":42,"html_url":"https://github.com/o/n/pull/1#review-42"})",
                 {{"X-RateLimit-Remaining", "4999"}, {"X-RateLimit-Limit", "5000"}, {"X-RateLimit-Reset", "1712345678"}});
    QList<RateLimit> reports;
    GitHubAPI api{QStringLiteral("gho_secret")};
    api.onRESTRateLimit = [&reports](const RateLimit &budget) { reports.push_back(budget); };
    // Handed over as finished JSON, and compared below byte for byte: the client does not format
    // or reorder it.
    const QByteArray body = R"({"event":"COMMENT","body":"Looks good"})";
    const Created created = async::runToCompletion(api.restPost<Created>(QStringLiteral("repos/o/n/pulls/1/reviews"), body));
    EXPECT_EQ(created.id, 42);
    EXPECT_EQ(created.htmlUrl, QStringLiteral("https://github.com/o/n/pull/1#review-42"));
    EXPECT_EQ(reports.size(), 1);

    ASSERT_EQ(stub.requests().size(), 1);
    const StubServer::Request &request = stub.requests()[0];
    EXPECT_EQ(request.method, QByteArray("POST"));
    EXPECT_EQ(request.target, QByteArray("/repos/o/n/pulls/1/reviews"));
    EXPECT_EQ(request.body, body);
    // Sent along with the same three headers that a GET carries.
    EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(request.header("Accept"), QByteArray("application/vnd.github+json"));
    EXPECT_EQ(request.header("X-GitHub-Api-Version"), QByteArray("2022-11-28"));
    EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer gho_secret"));

    // A write is never repeated: a gateway failure is reported at once.
    stub.addJson(502, R"({"message":"Server Error"})");
    async::ScopedSleepOverride sleeps;
    // With void as the type, nothing is decoded from the reply; only its status is judged.
    const std::optional<APIError> error = failureOf<APIError>(api.restPost<void>(QStringLiteral("user/repos"), "{}"));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->status(), 502);
    EXPECT_TRUE(sleeps.recorded().empty());
    // The successful POST above and this one: the 502, which a GET would try again after 2 s,
    // added a single request.
    EXPECT_EQ(stub.requests().size(), 2);

    stub.addJson(401, R"({"message":"Bad credentials"})");
    const std::optional<APIError> refused = failureOf<APIError>(api.restPost<void>(QStringLiteral("user/repos"), "{}"));
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->kind(), APIError::Kind::Unauthorized);

    // An empty body is a success here because void asks for no value. For Created the same
    // emptiness is a Decoding failure.
    stub.addJson(204, {});
    EXPECT_FALSE(failureOf<APIError>(api.restPost<void>(QStringLiteral("user/repos"), "{}")).has_value());
}

// A POST is answered once: every status reports its budget first, a refusal or a throttle throws
// at once without waiting, and an empty success body does not read as a value.
TEST(StubREST, APostsAnswerIsJudgedOnceWithItsBudgetReported)
{
    const StubServer::Headers budget{
        {"X-RateLimit-Remaining", "12"}, {"X-RateLimit-Limit", "5000"}, {"X-RateLimit-Reset", "1712345678"}};
    struct Case
    {
        int status;
        QByteArray body;
        // No value means that the POST succeeds.
        std::optional<APIError::Kind> kind;
        // Left empty where the sentence is not checked.
        QString text;
    };
    const Case cases[] = {
        {201, R"({"id":7,"html_url":"https://github.com/o/n"})", std::nullopt, QString()},
        {200, QByteArray(), APIError::Kind::Decoding, QString()},
        {422, R"({"message":"name already exists on this account"})", APIError::Kind::Http,
         QStringLiteral("GitHub returned HTTP 422: name already exists on this account")},
        {403, R"({"message":"API rate limit exceeded"})", APIError::Kind::Http, QString()},
        {429, R"({"message":"Too many requests"})", APIError::Kind::Http, QString()},
        {503, R"({"message":"Unavailable"})", APIError::Kind::Http, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        StubServer stub;
        const ScopedApiHost host(stub.url());
        StubServer::Headers headers = budget;
        // Every reply invites a retry after 1 s, which a GET answered with 429 would accept. A
        // POST has to ignore it, or the write could happen twice.
        headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("1")));
        stub.addJson(c.status, c.body, headers);
        QList<RateLimit> reports;
        GitHubAPI api{QStringLiteral("t")};
        api.onRESTRateLimit = [&reports](const RateLimit &limit) { reports.push_back(limit); };
        async::ScopedSleepOverride sleeps;
        const std::optional<APIError> error = failureOf<APIError>(api.restPost<Created>(QStringLiteral("user/repos"), "{}"));
        // Turns both outcomes into an optional kind, so that success and failure are compared in
        // one line.
        EXPECT_EQ(error ? std::optional(error->kind()) : std::nullopt, c.kind);
        // The empty 200 fails as Decoding, so its status is left out of the comparison.
        if (error && c.kind == APIError::Kind::Http) {
            EXPECT_EQ(error->status(), c.status);
        }
        if (error && !c.text.isEmpty()) {
            EXPECT_EQ(error->message(), c.text);
        }
        ASSERT_EQ(reports.size(), 1u) << "the budget of every reply is reported";
        EXPECT_EQ(reports[0].remaining, 12);
        EXPECT_TRUE(sleeps.recorded().empty()) << "no wait";
        EXPECT_EQ(stub.requests().size(), 1) << "no second attempt";
    }
}
