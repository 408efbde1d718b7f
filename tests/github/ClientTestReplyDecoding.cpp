// Where replies are decoded: a large one on a worker, with only its result landing on the main
// thread; a small one where it arrives. Against a stub server on loopback.
#include "ClientTestSupport.h"

#include "foundation/Json.h"
#include "github/GitHubAPI.h"
#include "sync/SyncRun.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <chrono>

using namespace std::chrono_literals;

namespace {

// The thread the last Recorded was decoded on.
std::atomic<QThread *> g_decodedOn{nullptr};

// A decode target that notes where it was decoded. REST reads it as the whole body; GraphQL finds
// it under viewer.
struct Recorded
{
    QString login;
};

void fromJson(const json::Value &v, Recorded &out)
{
    // Noted before the login is read, so the thread is known even if that read fails. The variable
    // is atomic because a worker may write it while the main thread owns the test.
    g_decodedOn = QThread::currentThread();
    out.login = v.required<QString>("login");
}

struct RecordedReply
{
    Recorded viewer;
};

void fromJson(const json::Value &v, RecordedReply &out)
{
    // Reads the nested object through the overload above, so the thread is recorded for GraphQL as
    // well.
    out.viewer = v.required<Recorded>("viewer");
}

// A decode that waits, once it has begun, until the test lets it go on.
QSemaphore g_decodeBegan;
// Lets the held decode go on. The three semaphores outlive each case, so every case has to take
// exactly what was released, or the next one starts out of step.
QSemaphore g_decodeMayEnd;
QSemaphore g_decodeEnded;

struct Held
{
    QString login;
};

// Blocks the thread it runs on, so it belongs with replies large enough for a worker; on the main
// thread it would stop the event loop that the test needs.
void fromJson(const json::Value &v, Held &out)
{
    g_decodeBegan.release();
    // Gives up after ten seconds, so a test that fails early does not leave a worker waiting for
    // good.
    const bool released = g_decodeMayEnd.tryAcquire(1, 10000);
    out.login = v.required<QString>("login");
    // Released after the login has been read, and also when the wait timed out.
    g_decodeEnded.release();
    if (!released)
        v.fail(QStringLiteral("never released"));
}

struct HeldReply
{
    Held viewer;
};

void fromJson(const json::Value &v, HeldReply &out)
{
    out.viewer = v.required<Held>("viewer");
}

// The stub answers with whatever was queued, so this text does not affect what comes back.
const QString profileQuery = QStringLiteral("query { viewer { login } }");
// Spliced into the GraphQL bodies as their rateLimit member. Its cost of 3 is what the budget
// tests look for.
const QByteArray budget = R"({"cost":3,"remaining":4000,"limit":5000,"resetAt":"2024-03-01T10:00:00Z"})";

// `body` with blanks after it, so that it is at least as large as a reply decoded on a worker.
QByteArray large(const QByteArray &body)
{
    // JSON allows blanks after the value, so the large body means the same as the small one.
    // Adding the full threshold makes it long enough whatever the length of `body`.
    return body + QByteArray(GitHubAPI::decodeOnWorkerFrom, ' ');
}

QThread *mainThread()
{
    // Asks the application object rather than the current thread, so the answer is the same from
    // any thread.
    return QCoreApplication::instance()->thread();
}

// Turns the event loop until `done` says so, for at most ten seconds.
template<class Done>
bool turnUntil(Done done)
{
    // The condition is tested before each turn and not again once it has held, so it may have a
    // side effect, such as taking a semaphore.
    for (int i = 0; i < 1000; ++i) {
        if (done())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Gives the worker time to run; with no events pending, the loop would otherwise spin.
        QThread::msleep(1);
    }
    return false;
}

// What a request ended with: the login read, or the failure's kind and sentence.
QString outcomeOf(QCoro::Task<QString> reading)
{
    // Makes one string of either outcome, so that a large and a small reply can be compared
    // directly. Only an APIError is caught; a cancellation passes through to the caller.
    try {
        return QStringLiteral("read ") + async::runToCompletion(std::move(reading));
    } catch (const APIError &error) {
        return QStringLiteral("failed %1: %2").arg(int(error.kind())).arg(error.message());
    }
}

// Takes the api by value: the callers pass a temporary, and the copy in the coroutine's frame
// lasts across the co_await.
QCoro::Task<QString> graphQLLogin(GitHubAPI api)
{
    auto reading = api.graphQL<RecordedReply>(profileQuery);
    const RecordedReply reply = co_await std::move(reading);
    co_return reply.viewer.login;
}

QCoro::Task<QString> restLogin(GitHubAPI api)
{
    auto reading = api.restGet<Recorded>(QStringLiteral("user"));
    const Recorded user = co_await std::move(reading);
    co_return user.login;
}

} // namespace

TEST(ReplyDecoding, ALargeReplyIsDecodedOnAWorkerAndASmallOneWhereItArrives)
{
    struct Case
    {
        const char *name;
        // Both kinds of request share one signature, which lets a single table drive them.
        QCoro::Task<QString> (*read)(GitHubAPI);
        QByteArray body;
    };
    const Case cases[] = {
        {"GraphQL", &graphQLLogin, R"({"data":{"viewer":{"login":"mara"},"rateLimit":)" + budget + "}}"},
        {"REST", &restLogin, R"({"login":"mara"})"},
    };
    for (const Case &c : cases) {
        for (const bool isLarge : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (isLarge ? " large" : " small"));
            StubServer stub;
            const ScopedApiHost host(stub.url());
            stub.addJson(200, isLarge ? large(c.body) : c.body);
            // Cleared before each read, so that the thread found afterwards cannot be left over
            // from the round before.
            g_decodedOn = nullptr;
            EXPECT_EQ(outcomeOf(c.read(GitHubAPI{QStringLiteral("t")})), QStringLiteral("read mara"));
            ASSERT_NE(g_decodedOn.load(), nullptr);
            // Checks both directions at once: a large reply must have left the main thread, and a
            // small one must have stayed on it.
            EXPECT_EQ(g_decodedOn.load() != mainThread(), isLarge);
        }
    }
}

TEST(ReplyDecoding, ALargeReplyThatDoesNotReadFailsAsASmallOneDoes)
{
    struct Case
    {
        const char *name;
        QCoro::Task<QString> (*read)(GitHubAPI);
        QByteArray body;
        QString failure; // what the small reply ends with, checked so that the comparison means something
    };
    // Built with the same cast of the kind that outcomeOf uses, so the two strings match without a
    // number written here.
    const QString decoding = QStringLiteral("failed %1: Could not read GitHub's response: ").arg(int(APIError::Kind::Decoding));
    const QString graphQL = QStringLiteral("failed %1: ").arg(int(APIError::Kind::GraphQL));
    // Errors beside null data are reported with their own message, as kind GraphQL. Where an error
    // has no message, the reply itself does not read, and that is a Decoding failure with the path
    // errors[0].message.
    const Case cases[] = {
        {"GraphQL data that does not fit", &graphQLLogin, R"({"data":{"viewer":{"name":"Mara"}}})",
         decoding + QStringLiteral("data.viewer.login: missing")},
        {"GraphQL of another shape", &graphQLLogin, "[1,2]", decoding + QStringLiteral("expected an object")},
        {"GraphQL errors without data", &graphQLLogin, R"({"data":null,"errors":[{"message":"first"}]})",
         graphQL + QStringLiteral("first")},
        {"GraphQL an object nulled beside its error", &graphQLLogin,
         R"({"data":{"viewer":null},"errors":[{"path":["viewer"],"message":"SAML"}]})", graphQL + QStringLiteral("SAML")},
        {"GraphQL an error without a message", &graphQLLogin, R"({"data":null,"errors":[{"text":"x"}]})",
         decoding + QStringLiteral("errors[0].message: missing")},
        {"REST a field of another type", &restLogin, R"({"login":7})", decoding + QStringLiteral("login: expected a string")},
        {"REST of another shape", &restLogin, "[]", decoding + QStringLiteral("expected an object")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StubServer stub;
        const ScopedApiHost host(stub.url());
        // Queued in the order they are read: the small body first, then the same one padded.
        stub.addJson(200, c.body);
        stub.addJson(200, large(c.body));
        const QString small = outcomeOf(c.read(GitHubAPI{QStringLiteral("t")}));
        EXPECT_EQ(small, c.failure);
        // Compared with the small outcome, so the path, the sentence and the kind must all survive
        // the way back from the worker.
        EXPECT_EQ(outcomeOf(c.read(GitHubAPI{QStringLiteral("t")})), small);
        // One request each: a reply that does not read is not asked for again.
        EXPECT_EQ(stub.requests().size(), 2);
    }
}

TEST(ReplyDecoding, ALargeReplyReportsItsBudgetAndChargesItsStepWhenItLands)
{
    StubServer stub;
    const ScopedApiHost host(stub.url());
    stub.addJson(200, large(R"({"data":{"viewer":{"login":"mara"},"rateLimit":)" + budget + "}}"));
    QList<RateLimit> budgets;
    GitHubAPI api{QStringLiteral("t"), [&budgets](const RateLimit &b) { budgets.push_back(b); }};
    SyncRun run(SyncRun::Kind::Issues);
    // The step has to exist before the request names it, because the cost is looked up under this
    // key.
    run.addStep(QStringLiteral("issues"), QStringLiteral("Issues"));
    const RecordedReply reply = async::runToCompletion(
        api.graphQL<RecordedReply>(profileQuery, {}, {CancellationToken(), SyncContext::Step{&run, QStringLiteral("issues")}}));
    EXPECT_EQ(reply.viewer.login, QStringLiteral("mara"));
    ASSERT_EQ(budgets.size(), 1);
    EXPECT_EQ(budgets.first().cost, 3);
    // The cost of 3 in the body reaches both places: the callback and the step named in the
    // context.
    EXPECT_EQ(run.step(QStringLiteral("issues"))->cost, 3);
}

TEST(ReplyDecoding, ARequestCancelledWhileItsReplyIsDecodedLandsNothing)
{
    enum class Kind
    {
        GraphQL,
        REST
    };
    struct Case
    {
        const char *name;
        Kind kind;
        bool ending; // ended (its owner is gone) rather than cancelled
    };
    const Case cases[] = {
        {"GraphQL cancelled", Kind::GraphQL, false},
        {"GraphQL ended", Kind::GraphQL, true},
        {"REST cancelled", Kind::REST, false},
        {"REST ended", Kind::REST, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StubServer stub;
        const ScopedApiHost host(stub.url());
        // Both bodies are padded, so the decode is held on a worker while the main thread stays
        // free to cancel.
        stub.addJson(200, large(c.kind == Kind::GraphQL ? R"({"data":{"viewer":{"login":"mara"},"rateLimit":)" + budget + "}}"
                                                        : QByteArray(R"({"login":"mara"})")),
                     {{"X-RateLimit-Remaining", "4999"}, {"X-RateLimit-Limit", "5000"}, {"X-RateLimit-Reset", "1712345678"}});
        QList<RateLimit> budgets;
        QList<RateLimit> restBudgets;
        // The empty third member leaves the scopes callback unset, so that the REST callback lands
        // in its own place.
        GitHubAPI api{QStringLiteral("t"), [&budgets](const RateLimit &b) { budgets.push_back(b); }, {},
                      [&restBudgets](const RateLimit &b) { restBudgets.push_back(b); }};
        SyncRun run(SyncRun::Kind::Issues);
        run.addStep(QStringLiteral("issues"), QStringLiteral("Issues"));
        CancellationToken token;
        const RequestContext ctx{token, SyncContext::Step{&run, QStringLiteral("issues")}};
        // Shared with the watcher, which fills it in when the request ends; the test only reads
        // it.
        std::shared_ptr<const TaskEnding> ending;
        if (c.kind == Kind::GraphQL)
            ending = watchEnding(api.graphQL<HeldReply>(profileQuery, {}, ctx));
        else
            ending = watchEnding(api.restGet<Held>(QStringLiteral("user"), {}, ctx));

        // The event loop has to turn here, since the request must be sent and answered before a
        // worker can begin. Taking the semaphore uses up this case's release.
        ASSERT_TRUE(turnUntil([] { return g_decodeBegan.tryAcquire(); }));
        EXPECT_FALSE(ending->ended);
        if (c.ending) {
            token.end();
            // Its owner is gone: it ends now, though the worker has not finished.
            EXPECT_TRUE(ending->ended);
        } else {
            // No immediate end is required after cancel(), unlike after end(); that it did end is
            // checked once the worker is done.
            token.cancel();
        }
        // Released only now, so the decoded result comes back to a request that is already
        // cancelled or ended.
        g_decodeMayEnd.release();
        // Waits without turning the event loop, so the decode is over before its result could
        // land. It also keeps the worker of this case from running on into the next one.
        ASSERT_TRUE(g_decodeEnded.tryAcquire(1, 10000));
        ASSERT_TRUE(turnUntil([&ending] { return ending->ended; }));
        EXPECT_TRUE(ending->cancelled);
        // The body did hold a budget with a cost of 3, so an empty list and a total of 0 show that
        // the finished decode was dropped.
        EXPECT_TRUE(budgets.isEmpty());
        EXPECT_EQ(run.totalCost(), 0);
        // The REST budget comes with the headers, before the body is read, as it always has.
        EXPECT_EQ(restBudgets.size(), c.kind == Kind::REST ? 1 : 0);
    }
}
