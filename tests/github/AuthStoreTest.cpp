/*
 * Tests how the store keeps a GitHub token, its server and its user in step across the keychain,
 * the preferences and memory. Most tests seed the keychain and the cached user first, then make a
 * store, because loading reads both; the store's API value is then used for requests to the
 * simulator, or its callbacks are called directly to report limits and scopes. Coroutines are run
 * to their end on the test's own thread, or held half-way to change the token or drop the store
 * while a request is out. Being signed in takes both a token and a user, which is why many tests
 * check the two apart. The simulator and its request log are shared between tests, so requests are
 * counted from a log size taken beforehand.
 */
#include "github/AuthStore.h"

#include "GitHubSim.h"
#include "foundation/Async.h"
#include "github/TokenKeychain.h"
#include "platform/Keychain.h"
#include "platform/Preferences.h"
#include "github/GitHubHosts.h"
#include "ScopedEnvironment.h"
#include "TaskOutcome.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <QJsonObject>
#include <QTcpServer>

namespace {

// Cached before a store loads, it lets that store be signed in without any request. When the
// session expires, expiredLogin() gives back this login.
const Viewer cachedViewer{ QStringLiteral("cached-user"), QStringLiteral("Cached User"),
                           QUrl(QStringLiteral("https://avatars.example/u/9")) };

// Takes the limit before the remaining count, while RateLimit is filled as cost, remaining, limit:
// reading(5000, 4990, t, 3) becomes {3, 4990, 5000, t}. All three numbers are qint64, so swapping
// two of them still compiles.
RateLimit reading(qint64 limit, qint64 remaining, QDateTime resetAt, qint64 cost = 1)
{
    return RateLimit{ cost, remaining, limit, std::move(resetAt) };
}

// Every signal of the store, in the order they came.
class SignalLog
{
public:
    // Connects at construction, so a test makes the log after its set-up and sees just what the
    // step under test emits. The changes of the expired login, the replaced account and the
    // address problem are not recorded here; tests that need those use QSignalSpy.
    explicit SignalLog(AuthStore &store)
    {
        // Builds one slot per signal. The slot keeps only the pointer to the name, which holds
        // because the names passed in are string literals and live as long as the program.
        const auto record = [this](const char *name) { return [this, name] { m_names.append(QString::fromUtf8(name)); }; };
        QObject::connect(&store, &AuthStore::tokenChanged, &m_context, record("token"));
        QObject::connect(&store, &AuthStore::viewerChanged, &m_context, record("viewer"));
        QObject::connect(&store, &AuthStore::rateLimitChanged, &m_context, record("rateLimit"));
        QObject::connect(&store, &AuthStore::restRateLimitChanged, &m_context, record("restRateLimit"));
        QObject::connect(&store, &AuthStore::grantedScopesChanged, &m_context, record("grantedScopes"));
        // Connected by hand because the new value goes into the name: a sign-in and a sign-out
        // must read differently in an expected list.
        QObject::connect(&store, &AuthStore::signedInChanged, &m_context, [this](bool signedIn) {
            m_names.append(signedIn ? QStringLiteral("signedIn=true") : QStringLiteral("signedIn=false"));
        });
    }
    const QStringList &names() const { return m_names; }
    void clear() { m_names.clear(); }

private:
    // The receiver of every connection above. The slots capture this log, and Qt drops the
    // connections when the receiver is destroyed, so a log that goes before its store is not
    // called again.
    QObject m_context;
    QStringList m_names;
};

// The keychain item is the real one, so these run only in the private keyring that CTest starts.
// Requests go to the simulated GitHub.
class AuthStoreTest : public testing::Test
{
protected:
    // Runs before each test and deletes both keychain items, the token and the host it was issued
    // for. The keyring outlives a single test, so without this a store could load what an earlier
    // test had saved.
    void SetUp() override
    {
        // Has to come before the removals: outside the private keyring they would delete the real
        // sign-in of whoever runs the tests. GTEST_SKIP returns from here, and the test body is
        // then not run.
        if (qEnvironmentVariable("DOVRIN_IN_KEYRING") != u"1")
            GTEST_SKIP() << "needs the private keyring: run through ctest";
        async::runToCompletion(keychain::remove(tokenKeychainService, tokenKeychainAccount));
        async::runToCompletion(keychain::remove(tokenKeychainService, tokenHostKeychainAccount));
    }

    // Points the application at the simulator again on each call, since a test may have changed
    // the address in the environment. Call it before making a store whose token should belong to
    // the simulator.
    static GitHubSim &sim()
    {
        GitHubSim &s = GitHubSim::shared();
        s.useForApplication();
        return s;
    }

    std::unique_ptr<AuthStore> create() { return async::runToCompletion(AuthStore::create(m_preferences)); }
    // Saves the token without a server. A store that then finds no server in the keychain takes
    // the token for the address in use, if that address can carry it; saveKeychainTokenFor() is
    // the way to fix the server in advance.
    static void saveToken(const QString &token) { async::runToCompletion(saveKeychainToken(token)); }
    static std::optional<QString> keychainToken() { return async::runToCompletion(readKeychainToken()); }
    void cache(const QByteArray &data) { m_preferences.setValue(QStringLiteral("viewer"), data); }
    // Tells a missing key from one that holds empty data, so nullopt here means that the entry was
    // really removed.
    std::optional<QByteArray> cached()
    {
        if (!m_preferences.contains(QStringLiteral("viewer")))
            return std::nullopt;
        return m_preferences.bytesValue(QStringLiteral("viewer"));
    }

    // A store signed in with `token`, its user cached, and a reading and scopes reported.
    std::unique_ptr<AuthStore> signedInStore(const QString &token)
    {
        // The token and the user have to be in place before create(), which loads them. No request
        // is made here, so the token may be one that the simulator has never issued.
        saveToken(token);
        cache(json::encode(cachedViewer));
        auto store = create();
        EXPECT_TRUE(store->isSignedIn());
        const GitHubAPI api = *store->api();
        // The callbacks are called as a finished request would call them. The two readings differ
        // in what remains, 4990 against 4000, so a test can tell if one was stored in place of the
        // other.
        api.onRateLimit(reading(5000, 4990, QDateTime::currentDateTimeUtc().addSecs(3600), 3));
        api.onRESTRateLimit(reading(5000, 4000, QDateTime::currentDateTimeUtc().addSecs(3600)));
        api.onScopes({ QStringLiteral("repo"), QStringLiteral("read:org") });
        return store;
    }

    // Returns once the whole refresh is over, including the second question that follows a
    // refusal, so the state can be checked straight away.
    static void refresh(AuthStore &store) { async::runToCompletion(store.refreshViewer()); }

    // Our own domain, on this test's folder.
    Preferences m_preferences;
};

// Loading takes the token from the keychain and the user from the cache. Limits and scopes come
// only with replies, so they are still none, which is not the same as zero or an empty set.
TEST_F(AuthStoreTest, StartsSignedInWithTokenAndCachedUser)
{
    saveToken(QStringLiteral("gho_from_an_earlier_run"));
    cache(json::encode(cachedViewer));

    const auto store = create();

    EXPECT_TRUE(store->isSignedIn());
    EXPECT_EQ(store->token(), QStringLiteral("gho_from_an_earlier_run"));
    EXPECT_EQ(store->viewer(), cachedViewer);
    EXPECT_EQ(store->rateLimit(), std::nullopt);
    EXPECT_EQ(store->restRateLimit(), std::nullopt);
    EXPECT_EQ(store->grantedScopes(), std::nullopt);
}

TEST_F(AuthStoreTest, TokenWithoutCachedUserSignsInOnRefresh)
{
    GitHubSim &github = sim();
    saveToken(github.issueToken({}, { QStringLiteral("repo"), QStringLiteral("read:org") }));
    const auto store = create();
    ASSERT_TRUE(store->token());
    EXPECT_EQ(store->viewer(), std::nullopt);
    // A token alone is not enough: without a user the store counts as signed out, although it can
    // already send requests.
    EXPECT_FALSE(store->isSignedIn());
    SignalLog log(*store);

    refresh(*store);

    ASSERT_TRUE(store->isSignedIn());
    EXPECT_EQ(store->viewer()->login, github.viewerLogin());
    EXPECT_EQ(log.names().count(QStringLiteral("signedIn=true")), 1);
    // The cache is written by the refresh as well, so the next launch starts signed in. With no
    // entry the fallback is an object without a login, which cannot pass for the user.
    EXPECT_EQ(json::decode<Viewer>(cached().value_or("{}")), *store->viewer());
    // The request's own reports came back into the store.
    ASSERT_TRUE(store->rateLimit());
    EXPECT_EQ(store->rateLimit()->limit, 5000);
    EXPECT_EQ(store->grantedScopes(), (QSet<QString>{ QStringLiteral("repo"), QStringLiteral("read:org") }));
}

TEST_F(AuthStoreTest, CachedUserThatDoesNotDecodeCountsAsNone)
{
    // The first value fails as JSON; the second parses but has no login, which a user must have.
    // Both leave the token in place, so a refresh can still find out who the user is.
    for (const QByteArray &data : { QByteArray("not json"), QByteArray(R"({"name":"no login"})") }) {
        saveToken(QStringLiteral("gho_token"));
        cache(data);

        const auto store = create();

        EXPECT_EQ(store->token(), QStringLiteral("gho_token"));
        EXPECT_EQ(store->viewer(), std::nullopt) << data.constData();
        EXPECT_FALSE(store->isSignedIn());
        EXPECT_EQ(cached(), data) << "left as it is";
    }
}

TEST_F(AuthStoreTest, CachedUserWithoutTokenIsNotRead)
{
    cache(json::encode(cachedViewer));

    const auto store = create();

    EXPECT_EQ(store->token(), std::nullopt);
    EXPECT_EQ(store->viewer(), std::nullopt);
    EXPECT_FALSE(store->isSignedIn());
    // Loading leaves the entry alone even without a token, since it is the only thing left that
    // says whose session it was.
    EXPECT_EQ(cached(), json::encode(cachedViewer));
    // A user still cached without a token: the session ended without the user signing out.
    EXPECT_EQ(store->expiredLogin(), cachedViewer.login);
}

TEST_F(AuthStoreTest, AnAccountIsRememberedByAReadableCachedUser)
{
    struct Case
    {
        const char *name;
        std::optional<QByteArray> data;
        bool remembered;
    };
    const Case cases[] = {
        {"none", std::nullopt, false},
        {"not json", QByteArray("not json"), false},
        {"no login", QByteArray(R"({"name":"no login"})"), false},
        {"a user", json::encode(cachedViewer), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.data)
            cache(*c.data);
        else
            m_preferences.remove(QStringLiteral("viewer"));
        // Constructed directly, not through create(), because create() has already loaded when it
        // returns and the first check is about the time before that. The keychain holds no token
        // here, so the answer rests on the cached user alone.
        AuthStore store(m_preferences);
        // Known before the keychain is asked, and whatever it answers.
        EXPECT_EQ(store.remembersAccount(), c.remembered);
        async::runToCompletion(store.load());
        EXPECT_EQ(store.remembersAccount(), c.remembered);
    }
}

TEST_F(AuthStoreTest, WorkWaitingForTheTokenGoesOnOnceTheKeychainHasAnswered)
{
    saveToken(QStringLiteral("gho_waited_for"));
    cache(json::encode(cachedViewer));
    AuthStore store(m_preferences);

    // Not reading: nothing to wait for.
    QCoro::Task<> idle = store.tokenRead();
    // With no load under way the task is finished as soon as it is made, so a caller may wait
    // without first asking whether a read is going on.
    EXPECT_TRUE(idle.isReady());

    // A QCoro task starts at the call and runs to its first suspension, so the store is already
    // reading when load() returns. The waits below have to be started after this line, or they
    // would find nothing to wait for.
    QCoro::Task<> loading = store.load();
    ASSERT_TRUE(store.isReadingToken());
    // What the stores fetch with: the API once the keychain has answered, not the none of before.
    QCoro::Task<std::optional<GitHubAPI>> api = store.readyApi();
    std::optional<QString> tokenSeen;
    bool resumed = false;
    // The store and the results are passed as parameters, not captured. The lambda object is gone
    // at the end of this statement while its coroutine is still suspended; parameters live on in
    // the coroutine's frame, captures would not.
    auto waiting = [](AuthStore &auth, std::optional<QString> &seen, bool &done) -> QCoro::Task<> {
        auto answered = auth.tokenRead();
        co_await std::move(answered);
        seen = auth.token();
        done = true;
    }(store, tokenSeen, resumed);
    EXPECT_FALSE(resumed) << "the keychain answers over D-Bus, later";

    // Running the load to its end is what lets the two waits go on; each is then run to its own
    // end before its result is read.
    async::runToCompletion(std::move(loading));
    async::runToCompletion(std::move(waiting));
    EXPECT_TRUE(resumed);
    EXPECT_EQ(tokenSeen, QStringLiteral("gho_waited_for")) << "the token is in place when the wait ends";
    EXPECT_TRUE(store.isSignedIn());
    EXPECT_TRUE(async::runToCompletion(std::move(api)).has_value());
}

TEST_F(AuthStoreTest, RefreshWithoutTokenSendsNothing)
{
    GitHubSim &github = sim();
    const auto store = create();
    SignalLog log(*store);
    // Taken after the store is made, so the comparison covers the refresh alone. An equal size at
    // the end means that not even a failed request went out.
    const qsizetype requests = github.requestLog().size();

    refresh(*store);

    EXPECT_EQ(github.requestLog().size(), requests);
    EXPECT_TRUE(log.names().isEmpty());
}

TEST_F(AuthStoreTest, ARefusalGitHubConfirmsEndsTheSessionAndKeepsWhoItWas)
{
    GitHubSim &github = sim();
    struct Case
    {
        const char *what;
        bool validToken;
    };
    // The first token is refused because the simulator does not know it. The second was issued and
    // is refused by a fault set for two replies, one for the user and one for the question that
    // confirms it; with a count of 1 the session would go on.
    for (const Case c : { Case{ "a token GitHub does not know", false }, Case{ "a revoked token", true } }) {
        SCOPED_TRACE(c.what);
        const QString token = c.validToken ? github.issueToken() : QStringLiteral("gho_never_issued");
        if (c.validToken) {
            // Refused for the user and again for the question that follows.
            ASSERT_TRUE(github.addFault({ { "status", 401 }, { "count", 2 }, { "token", token } }));
        }
        // A setting that has nothing to do with the account, there to show that ending the session
        // does not wipe the preferences as a whole.
        m_preferences.setValue(QStringLiteral("lookbackDays"), 30);
        const auto store = signedInStore(token);
        // Made after the store has loaded, so the count of 1 belongs to the refresh and also shows
        // that the two refusals are announced once.
        QSignalSpy expired(store.get(), &AuthStore::expiredLoginChanged);

        refresh(*store);

        EXPECT_EQ(store->token(), std::nullopt);
        EXPECT_EQ(store->viewer(), std::nullopt);
        EXPECT_EQ(store->rateLimit(), std::nullopt);
        EXPECT_EQ(store->restRateLimit(), std::nullopt);
        EXPECT_EQ(store->grantedScopes(), std::nullopt);
        EXPECT_FALSE(store->isSignedIn());
        EXPECT_EQ(keychainToken(), std::nullopt);
        EXPECT_EQ(store->expiredLogin(), cachedViewer.login);
        EXPECT_EQ(expired.count(), 1);
        EXPECT_EQ(cached(), std::nullopt) << "the cached user goes as on a sign-out";
        EXPECT_EQ(m_preferences.intValue(QStringLiteral("lookbackDays")), 30) << "other keys stay";
    }
}

TEST_F(AuthStoreTest, OneRefusalGitHubDoesNotRepeatChangesNothing)
{
    GitHubSim &github = sim();
    const QString token = github.issueToken();
    // Refuses just the first request with this token. The question that follows is answered
    // normally, which proves the token good, so the refusal is not acted on.
    ASSERT_TRUE(github.addFault({ { "status", 401 }, { "count", 1 }, { "token", token } }));
    const auto store = signedInStore(token);
    const qsizetype logStart = github.requestLog().size();

    refresh(*store);

    EXPECT_EQ(store->token(), token);
    EXPECT_TRUE(store->isSignedIn());
    EXPECT_EQ(store->expiredLogin(), std::nullopt);
    EXPECT_EQ(keychainToken(), token);
    // The confirming question goes to /user. One such entry since logStart shows that it was
    // asked, and that a good answer ended the matter without further tries.
    EXPECT_EQ(github.requestLog(logStart, QStringLiteral("path"), QStringLiteral("/user")).size(), 1);
}

TEST_F(AuthStoreTest, AfterAnExpiredSessionOnlyAnotherAccountReplacesWhatWasKept)
{
    GitHubSim &github = sim();
    struct Case
    {
        const char *what;
        QString login;
        int replaced;
    };
    const Case cases[] = { { "the same account", cachedViewer.login, 0 },
                           { "another account", QStringLiteral("someone-else"), 1 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto store = signedInStore(QStringLiteral("gho_never_issued"));
        // Asks the confirming question directly, without a refresh before it. True means that
        // GitHub refused the token and the session has been ended; the spies come after it and so
        // count only the new sign-in.
        ASSERT_TRUE(async::runToCompletion(store->confirmRefusedToken()));
        ASSERT_EQ(store->expiredLogin(), cachedViewer.login);
        QSignalSpy replaced(store.get(), &AuthStore::accountReplaced);
        QSignalSpy signedIn(store.get(), &AuthStore::signedInChanged);
        bool replacedBeforeSignedIn = true;
        // Runs at the moment the sign-in shows and compares how often accountReplaced has come by
        // then: 0 times for the same login, once for another. The flag starts as true, so it is
        // the check for exactly one signedInChanged that proves this slot ran.
        QObject::connect(store.get(), &AuthStore::signedInChanged, store.get(),
                         [&] { replacedBeforeSignedIn = replaced.count() == c.replaced; });

        // The token by itself does not sign in. The new account is known when saveViewer() brings
        // its login, and that is when it is compared with the expired one.
        store->setToken(github.issueToken());
        store->saveViewer(Viewer{ c.login, std::nullopt, std::nullopt });

        EXPECT_EQ(replaced.count(), c.replaced);
        EXPECT_TRUE(replacedBeforeSignedIn) << "what was kept goes before the new account shows";
        EXPECT_EQ(signedIn.count(), 1);
        EXPECT_EQ(store->expiredLogin(), std::nullopt);
    }
    // The user's own sign-out forgets the expired account too.
    const auto store = signedInStore(QStringLiteral("gho_never_issued"));
    // The session has expired by now, so signOut() finds no token to remove; it still has to drop
    // the remembered login.
    ASSERT_TRUE(async::runToCompletion(store->confirmRefusedToken()));
    async::runToCompletion(store->signOut());
    EXPECT_EQ(store->expiredLogin(), std::nullopt);
    EXPECT_EQ(cached(), std::nullopt);
}
TEST_F(AuthStoreTest, OtherFailuresChangeNothing)
{
    GitHubSim &github = sim();
    // A loopback port nobody listens on.
    quint16 closedPort = 0;
    {
        // Listening without a port lets the system pick a free one. The probe closes at the end of
        // this block, and later connections to that port are refused at once instead of running
        // into a timeout.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    struct Case
    {
        const char *what;
        QJsonObject fault; // empty: the API host cannot be reached
    };
    const Case cases[] = {
        { "network failure", {} },
        { "server error", { { "status", 500 } } },
        { "rate limited", { { "status", 403 } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Needed in every round, because the network case puts another address into the
        // environment.
        github.useForApplication();
        const QString token = github.issueToken();
        // The dead address is set before the store is made, so that the token belongs to it.
        // Changed afterwards it would be a different server, and the store would send nothing
        // instead of meeting a network failure.
        if (c.fault.isEmpty()) {
            qputenv("DOVRIN_GITHUB_API_URL", QStringLiteral("http://127.0.0.1:%1/").arg(closedPort).toUtf8());
        } else {
            QJsonObject fault = c.fault;
            // Ties the fault to this round's token, so that requests with other tokens do not use
            // it up.
            fault.insert(QStringLiteral("token"), token);
            ASSERT_TRUE(github.addFault(fault));
        }
        const auto store = signedInStore(token);
        const auto rateLimit = store->rateLimit();
        const auto restRateLimit = store->restRateLimit();
        const auto scopes = store->grantedScopes();

        refresh(*store);
        // Points the application back to the simulator before any check, so that a failed check
        // cannot leave the dead address behind for the next round.
        github.useForApplication();

        EXPECT_TRUE(store->isSignedIn());
        EXPECT_EQ(store->token(), token);
        EXPECT_EQ(store->viewer(), cachedViewer);
        EXPECT_EQ(cached(), json::encode(cachedViewer));
        EXPECT_EQ(keychainToken(), token);
        EXPECT_EQ(store->rateLimit(), rateLimit);
        EXPECT_EQ(store->restRateLimit(), restRateLimit);
        // The faulty replies of the simulator still are replies and may report scopes of their
        // own, so the scopes are compared only where nothing came back.
        if (c.fault.isEmpty()) {
            EXPECT_EQ(store->grantedScopes(), scopes) << "no reply, no scopes";
        }
    }
}

TEST_F(AuthStoreTest, AnswerForAReplacedTokenIsDropped)
{
    GitHubSim &github = sim();
    struct Case
    {
        const char *what;
        bool refused;
    };
    for (const Case c : { Case{ "a profile", false }, Case{ "a refusal", true } }) {
        SCOPED_TRACE(c.what);
        const QString sent = c.refused ? QStringLiteral("gho_never_issued") : github.issueToken();
        saveToken(QStringLiteral("gho_kept_in_keychain"));
        // Not loaded on purpose: the token in memory and the one in the keychain differ, and the
        // last check can show that the late answer did not touch the keychain item.
        const auto store = std::make_unique<AuthStore>(m_preferences);
        store->setToken(sent);

        QCoro::Task<> refreshing = store->refreshViewer(); // the request is on its way
        // The token changes while the request with the old one is out. A profile that arrives now
        // belongs to the former session and must not be saved, and a refusal must not end the new
        // one.
        store->setToken(QStringLiteral("gho_signed_in_anew"));
        async::runToCompletion(std::move(refreshing));

        EXPECT_EQ(store->token(), QStringLiteral("gho_signed_in_anew"));
        EXPECT_EQ(store->viewer(), std::nullopt);
        EXPECT_EQ(cached(), std::nullopt);
        EXPECT_EQ(keychainToken(), QStringLiteral("gho_kept_in_keychain"));
    }
}

TEST_F(AuthStoreTest, AQuestionForTheUserUnderWayIsJoinedNotSentAgain)
{
    GitHubSim &github = sim();
    // Counts the entries from the given position whose query text asks for the user. An entry
    // without a document gives an empty string and is not counted, so other requests do not
    // disturb the number.
    const auto viewerQueriesSince = [&github](qsizetype from) {
        const QList<QJsonObject> log = github.requestLog();
        int count = 0;
        for (qsizetype i = from; i < log.size(); ++i)
            count += log[i].value(QStringLiteral("document")).toString().contains(QStringLiteral("viewer { login name avatarUrl }"));
        return count;
    };
    const auto store = signedInStore(github.issueToken());
    qsizetype from = github.requestLog().size();

    // The window's refresh and the organisation list ask at once: one question, one answer for both.
    QCoro::Task<> refreshing = store->refreshViewer();
    // Started before the event loop has had a chance to deliver the first answer, so this call
    // finds the refresh's question still open and joins it.
    QCoro::Task<Viewer> asking = store->fetchViewer();
    const Viewer answer = async::runToCompletion(std::move(asking));
    async::runToCompletion(std::move(refreshing));
    EXPECT_EQ(viewerQueriesSince(from), 1);
    EXPECT_EQ(answer.login, github.viewerLogin());
    EXPECT_EQ(store->viewer(), answer);
    EXPECT_EQ(json::decode<Viewer>(cached().value_or("{}")), answer);

    // Once answered, the next question goes out again.
    from = github.requestLog().size();
    EXPECT_EQ(async::runToCompletion(store->fetchViewer()), answer);
    EXPECT_EQ(viewerQueriesSince(from), 1);

    // A question under way for another token is not joined.
    from = github.requestLog().size();
    // The old question goes out before the token changes and the new one after it, so each carries
    // its own token. Both are run to their end without an exception: the asker for the old token
    // still gets its answer.
    QCoro::Task<Viewer> forOldToken = store->fetchViewer();
    const QString other = github.issueToken();
    store->setToken(other);
    QCoro::Task<Viewer> forNewToken = store->fetchViewer();
    async::runToCompletion(std::move(forOldToken));
    async::runToCompletion(std::move(forNewToken));
    EXPECT_EQ(viewerQueriesSince(from), 2);

    // A failure reaches everyone waiting; only refreshViewer() ends the session for a refused
    // token, once the question it asks after it is refused too.
    ASSERT_TRUE(github.addFault({ { "status", 401 }, { "count", 2 }, { "token", other } }));
    QCoro::Task<> refusedRefresh = store->refreshViewer();
    // Joins the refresh's question, so both share the first of the two refusals. The second one is
    // left for the confirming question; had this call sent a request of its own, it would have
    // used that up.
    QCoro::Task<Viewer> refusedQuestion = store->fetchViewer();
    // Running the task to its end throws the failure again here. ADD_FAILURE records a missing
    // exception without leaving the test, so the refresh below is still run to its end.
    try {
        async::runToCompletion(std::move(refusedQuestion));
        ADD_FAILURE() << "the question should fail";
    } catch (const APIError &error) {
        EXPECT_EQ(error.kind(), APIError::Kind::Unauthorized);
    }
    // The shared failure arrives before the session ends, since the refresh still has its
    // confirming question to ask. The sign-in state can be checked only after this.
    async::runToCompletion(std::move(refusedRefresh));
    EXPECT_FALSE(store->isSignedIn());
    EXPECT_THROW(async::runToCompletion(store->fetchViewer()), APIError) << "no token, no question";
}

TEST_F(AuthStoreTest, AWaitForTheUserEndsWithItsAskerOrWithTheStore)
{
    GitHubSim &github = sim();
    auto store = signedInStore(github.issueToken());
    // GitHub answers slowly: the question is still out when its askers go.
    ASSERT_TRUE(github.addFault({ { "delayMs", 5000 }, { "count", 4 } }));
    // Given to the first call only. The second call joins the same question without a token, so
    // ending this one may release the first wait but must not abort the request that the second
    // still needs.
    const CancellationToken asker;
    const auto first = watchEnding(store->fetchViewer(asker));
    const auto second = watchEnding(store->fetchViewer());
    // Lets pending events run once, so that the waits are really under way. With a delay of 5000
    // ms no answer can be expected yet.
    QCoreApplication::processEvents();
    ASSERT_FALSE(first->ended);

    // The first asker's work ends for good: its wait ends at once; the question stays out.
    asker.end();
    EXPECT_TRUE(first->ended);
    EXPECT_TRUE(first->cancelled);
    EXPECT_FALSE(second->ended);

    // The store goes: its question is aborted, and the last wait ends with it.
    store.reset();
    // Checked directly after the reset, with no event processing in between: the wait has to end
    // while the store is being destroyed, not at some later turn of the loop.
    EXPECT_TRUE(second->ended);
    EXPECT_TRUE(second->cancelled);
}

TEST_F(AuthStoreTest, SignOutDeletesTheItemFirstThenClearsInOrder)
{
    m_preferences.setValue(QStringLiteral("personalAccounts"), QStringList{ QStringLiteral("octocat") });
    const auto store = signedInStore(QStringLiteral("gho_signing_out"));
    SignalLog log(*store);
    // Whoever hears the token go finds the keychain item already gone.
    bool tokenWent = false;
    // Starts with a text that is not none, so that none at the end can come only from the slot
    // having read the keychain.
    std::optional<QString> itemWhenTokenWent = QStringLiteral("not read");
    // Reads the keychain inside the signal, which runs a nested wait to its end. If the store
    // cleared its token first and deleted the item later, the slot would still find the old token.
    QObject::connect(store.get(), &AuthStore::tokenChanged, store.get(), [&] {
        tokenWent = true;
        itemWhenTokenWent = keychainToken();
    });

    async::runToCompletion(store->signOut());

    // The whole order is fixed: listeners hear of the token and the sign-out before the user, the
    // limits and the scopes are cleared. The log is made after the sign-in, so nothing of that is
    // in it.
    EXPECT_EQ(log.names(), (QStringList{ "token", "signedIn=false", "viewer", "rateLimit", "restRateLimit",
                                         "grantedScopes" }));
    EXPECT_TRUE(tokenWent);
    EXPECT_EQ(itemWhenTokenWent, std::nullopt);
    EXPECT_EQ(keychainToken(), std::nullopt);
    EXPECT_EQ(cached(), std::nullopt);
    EXPECT_TRUE(m_preferences.contains(QStringLiteral("personalAccounts"))) << "nothing else is removed";
    EXPECT_FALSE(store->api().has_value());
}

TEST_F(AuthStoreTest, SignOutWhenSignedOutOnlyRemovesTheCache)
{
    cache(json::encode(cachedViewer));
    const auto store = create();
    SignalLog log(*store);

    async::runToCompletion(store->signOut());

    // The store had no token, user or readings, so nothing changes and nobody is notified,
    // although the cached user is removed.
    EXPECT_TRUE(log.names().isEmpty());
    EXPECT_EQ(cached(), std::nullopt);
    EXPECT_EQ(keychainToken(), std::nullopt);
}

TEST_F(AuthStoreTest, BudgetIsLowBelowItsThresholdUntilReset)
{
    // A fixed moment passed to the check, so that cases one second either side of the reset do not
    // depend on how fast the test runs.
    const QDateTime now = QDateTime(QDate(2024, 5, 6), QTime(10, 0), Qt::UTC);
    const QDateTime later = now.addSecs(600);
    struct Case
    {
        std::optional<RateLimit> reading;
        bool low;
    };
    // The cases fit a threshold of a tenth of the limit but at least 250, with the remaining count
    // strictly below it. A limit of 5000 gives 500, so 499 is low and 500 is not; 1000 gives 250,
    // not 100. For 2505 the tenth is 250.5, so 250 is low and 251 is not: rounding the threshold
    // down to 250 would break that case. A reading counts only while its reset lies ahead, so a
    // reset at this very second, or an invalid date, is not low.
    const Case cases[] = {
        { reading(5000, 499, later), true },
        { reading(5000, 500, later), false },
        { reading(1000, 249, later), true },
        { reading(1000, 250, later), false },
        { reading(2500, 249, later), true },
        { reading(2500, 250, later), false },
        { reading(2499, 249, later), true },
        { reading(2505, 250, later), true },
        { reading(2505, 251, later), false },
        { reading(10000, 999, later), true },
        { reading(10000, 1000, later), false },
        { reading(5000, 0, now), false },
        { reading(5000, 0, now.addSecs(-1)), false },
        { reading(5000, 0, now.addSecs(1)), true },
        { reading(5000, 0, QDateTime()), false },
        { std::nullopt, false },
    };
    for (const Case &c : cases) {
        const std::string what = c.reading ? QStringLiteral("%1 of %2, reset %3 s from now")
                                                 .arg(c.reading->remaining)
                                                 .arg(c.reading->limit)
                                                 .arg(now.secsTo(c.reading->resetAt))
                                                 .toStdString()
                                           : "no reading";
        EXPECT_EQ(AuthStore::isBudgetLow(c.reading, now), c.low) << what;
    }
}

TEST_F(AuthStoreTest, StoreTestsItsOwnReadingsAgainstTheClock)
{
    // Never loaded, so it begins without readings. No reading counts as not low: work is not held
    // back before the first reply has told the limits.
    AuthStore store(m_preferences);
    EXPECT_FALSE(store.isRateLimitLow());
    EXPECT_FALSE(store.isRESTRateLimitLow());
    store.setToken(QStringLiteral("gho_token"));
    const GitHubAPI api = *store.api();
    const QDateTime now = QDateTime::currentDateTimeUtc();

    api.onRateLimit(reading(5000, 499, now.addSecs(3600)));
    EXPECT_TRUE(store.isRateLimitLow());
    EXPECT_FALSE(store.isRESTRateLimitLow());

    api.onRESTRateLimit(reading(5000, 10, now.addSecs(3600)));
    EXPECT_TRUE(store.isRESTRateLimitLow());

    // The same 499 of 5000 as before, but with its reset a minute ago. The budget has been
    // refilled since, so an old reading must not keep the warning up.
    api.onRateLimit(reading(5000, 499, now.addSecs(-60)));
    EXPECT_FALSE(store.isRateLimitLow());
}

TEST_F(AuthStoreTest, PropertiesNotifyOnlyWhenTheValueDiffers)
{
    AuthStore store(m_preferences);
    SignalLog log(store);
    const QDateTime resetAt = QDateTime::currentDateTimeUtc().addSecs(3600);

    store.setToken(QStringLiteral("gho_token"));
    store.setToken(QStringLiteral("gho_token"));
    // One API value serves all the reports below, because its callbacks lead to the store and not
    // to a copy of the store's state.
    const GitHubAPI api = *store.api();
    api.onRateLimit(reading(5000, 4000, resetAt, 2));
    api.onRateLimit(reading(5000, 4000, resetAt, 2));
    api.onRateLimit(reading(5000, 4000, resetAt, 1)); // only the cost differs
    api.onRESTRateLimit(reading(5000, 4000, resetAt));
    api.onRESTRateLimit(reading(5000, 4000, resetAt));
    api.onScopes({ QStringLiteral("repo") });
    api.onScopes({ QStringLiteral("repo") });
    api.onScopes({});
    store.saveViewer(cachedViewer);
    store.saveViewer(cachedViewer);

    // Each repeated report leaves no entry. The second rateLimit comes from the cost going from 2
    // to 1, the second grantedScopes from the set becoming empty, and the sign-in appears only
    // with the user, after the token has long been set.
    EXPECT_EQ(log.names(), (QStringList{ "token", "rateLimit", "rateLimit", "restRateLimit", "grantedScopes",
                                         "grantedScopes", "viewer", "signedIn=true" }));
    EXPECT_EQ(store.grantedScopes(), QSet<QString>()) << "no scopes is a value, not none";
    EXPECT_EQ(cached(), json::encode(cachedViewer));
}

TEST(AuthStoreApi, RequestsGoOnlyToTheServerTheTokenWasIssuedFor)
{
    // The environment wins over the setting, so an address left there for the simulator would hide
    // the settings that this test changes.
    const ScopedEnvironment noApi("DOVRIN_GITHUB_API_URL", QByteArray());
    Preferences preferences;
    AuthStore store(preferences);
    QSignalSpy problems(&store, &AuthStore::addressProblemChanged);
    store.setToken(QStringLiteral("gho_token")); // in memory only: no keychain needed
    ASSERT_TRUE(store.api().has_value());
    EXPECT_EQ(store.api()->root(), QUrl(QStringLiteral("https://api.github.com/")));
    // The server is kept as scheme, host and port, with the port written out even where it is the
    // default. This is the form that setToken() takes as its second argument further down.
    EXPECT_EQ(store.tokenHost(), QStringLiteral("https://api.github.com:443")) << "issued for the address in use";
    EXPECT_EQ(store.addressProblem(), std::nullopt);

    // Another server, though a sound address: github.com's token does not go there.
    preferences.setValue(github::apiUrlSetting, QStringLiteral("https://ghe.example.com/api/v3"));
    // The address is looked up anew for each call, so a changed setting takes effect without a new
    // token or a new store.
    EXPECT_FALSE(store.api().has_value());
    EXPECT_EQ(store.token(), QStringLiteral("gho_token")) << "nothing is signed out for it";
    ASSERT_TRUE(store.addressProblem().has_value());
    EXPECT_EQ(store.addressProblem()->headline,
              QStringLiteral("Nothing is sent to ghe.example.com: you signed in on api.github.com."));
    EXPECT_TRUE(store.addressProblem()->detail.contains(QStringLiteral("sign in again to use ghe.example.com")))
        << store.addressProblem()->detail.toStdString();
    EXPECT_EQ(problems.count(), 1);
    EXPECT_EQ(GitHubAPI(QStringLiteral("gho_token")).root(), QUrl(QStringLiteral("https://api.github.com/")))
        << "a client made without the preferences does not see them";

    // The same server by another path is the same server.
    preferences.setValue(github::apiUrlSetting, QStringLiteral("https://API.github.com"));
    // The setting differs from the first address in letter case and in the missing slash at its
    // end; neither makes it another server. The problem goes away by itself, which is the second
    // change counted.
    ASSERT_TRUE(store.api().has_value());
    EXPECT_EQ(store.addressProblem(), std::nullopt);
    EXPECT_EQ(problems.count(), 2);
    {
        // The environment wins, and a simulator is a server of its own.
        const ScopedEnvironment api("DOVRIN_GITHUB_API_URL", "http://127.0.0.1:4000/");
        // An address that requests may otherwise go to, yet not the one this token was issued for,
        // so nothing is sent.
        EXPECT_FALSE(store.api().has_value());
    }

    // A token given with its server goes there, wherever the settings pointed before.
    store.setToken(QStringLiteral("gho_other"), QStringLiteral("https://ghe.example.com:443"));
    EXPECT_FALSE(store.api().has_value());
    preferences.setValue(github::apiUrlSetting, QStringLiteral("https://ghe.example.com/api/v3/"));
    // Scheme, host and port now match the server given with the token, and the path of the setting
    // is kept in the root.
    ASSERT_TRUE(store.api().has_value());
    EXPECT_EQ(store.api()->root(), QUrl(QStringLiteral("https://ghe.example.com/api/v3/")));
}

TEST(AuthStoreApi, AnAddressThatCannotCarryTheTokenStopsEveryRequestAndSaysWhy)
{
    const ScopedEnvironment noApi("DOVRIN_GITHUB_API_URL", QByteArray());
    Preferences preferences;
    AuthStore store(preferences);
    store.setToken(QStringLiteral("gho_token"));
    // Sets the user as well, so that the store is signed in and the loop can show that a bad
    // address does not change that.
    store.saveViewer(cachedViewer);
    ASSERT_TRUE(store.api().has_value());
    struct Case
    {
        const char *what;
        const char *environment; // none: the setting says it
        const char *setting;
        const char *named;
        const char *reason;
    };
    // Either the environment or the setting names the address, never both. The headline has to
    // quote it as it was typed, and the sentence has to hold the reason; for a setting it must
    // also lead to the page where it can be changed.
    const Case cases[] = {
        {"plain http to another computer", "http://127.0.0.2:47399/", nullptr, "http://127.0.0.2:47399/", "unencrypted"},
        {"a typo in the environment", "htps//api.github.com", nullptr, "htps//api.github.com", "no http or https address"},
        {"a setting that would go unencrypted", nullptr, "http://ghe.example.com/api/v3/", "http://ghe.example.com/api/v3/",
         "Settings › Server"},
        {"a setting that is no address", nullptr, "api.github.com", "api.github.com", "Settings › Server"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Lasts for one round, so the address of one case is gone before the next begins.
        const ScopedEnvironment api("DOVRIN_GITHUB_API_URL", c.environment ? QByteArray(c.environment) : QByteArray());
        if (c.setting)
            preferences.setValue(github::apiUrlSetting, QString::fromUtf8(c.setting));
        EXPECT_FALSE(store.api().has_value()) << "nothing stands in for the address named";
        EXPECT_TRUE(store.isSignedIn());
        const std::optional<TokenAddressProblem> problem = store.addressProblem();
        ASSERT_TRUE(problem.has_value());
        EXPECT_TRUE(problem->headline.contains(QString::fromUtf8(c.named))) << problem->headline.toStdString();
        EXPECT_TRUE(problem->sentence().contains(QString::fromUtf8(c.reason))) << problem->sentence().toStdString();
        // Nobody is signed out for it, and the user is not asked about again.
        EXPECT_FALSE(async::runToCompletion(store.confirmRefusedToken()));
        EXPECT_EQ(store.token(), QStringLiteral("gho_token"));
        EXPECT_EQ(store.viewer(), cachedViewer);
        // Takes the setting away again, or the following case would start with it and the check
        // after the loop would still find a problem. Removing a key that was not set does nothing.
        preferences.remove(github::apiUrlSetting);
    }
    EXPECT_TRUE(store.api().has_value()) << "mended, the token travels again";
    EXPECT_EQ(store.addressProblem(), std::nullopt);
}

TEST_F(AuthStoreTest, ATokenIsKeptWithItsServerAndARelaunchElsewhereSendsItNowhere)
{
    GitHubSim &github = sim();
    const QString token = github.issueToken();
    // Saves the server along with the token, so the launches below compare the address in use with
    // a known server and have none to adopt.
    async::runToCompletion(saveKeychainTokenFor(token, github::tokenHost(github.apiUrl())));
    cache(json::encode(cachedViewer));
    {
        const ScopedEnvironment refused("DOVRIN_GITHUB_API_URL", "http://127.0.0.2:47399/");
        const auto store = create();
        EXPECT_TRUE(store->isSignedIn());
        // The server comes from the keychain and not from the address in force at launch, which is
        // what keeps the token from following a changed environment.
        EXPECT_EQ(store->tokenHost(), github::tokenHost(github.apiUrl()));
        EXPECT_FALSE(store->api().has_value());
        ASSERT_TRUE(store->addressProblem().has_value());
        EXPECT_TRUE(store->addressProblem()->headline.contains(QStringLiteral("http://127.0.0.2:47399/")));
        const qsizetype before = github.requestLog().size();
        // A refresh without a usable address ends quietly and sends nothing, while fetchViewer()
        // below has to throw, because its caller waits for a user.
        refresh(*store);
        EXPECT_EQ(github.requestLog().size(), before);
        EXPECT_THROW(async::runToCompletion(store->fetchViewer()), APIError);
        EXPECT_TRUE(store->isSignedIn());
        EXPECT_EQ(keychainToken(), token) << "the token stays for the address mended";
    }
    {
        // github.com is another server: it does not get the simulator's token either.
        const ScopedEnvironment elsewhere("DOVRIN_GITHUB_API_URL", "https://api.github.com/");
        const auto store = create();
        EXPECT_FALSE(store->api().has_value());
        ASSERT_TRUE(store->addressProblem().has_value());
        EXPECT_TRUE(store->addressProblem()->headline.contains(QStringLiteral("api.github.com")));
    }
    // The addresses set in the blocks above have ended with them, so the simulator's is in force
    // again. The same keychain item is loaded for the third time and is now used.
    const auto store = create();
    ASSERT_TRUE(store->api().has_value()) << "back on its own server, it is used again";
    refresh(*store);
    EXPECT_EQ(store->viewer()->login, github.viewerLogin());
}

TEST_F(AuthStoreTest, ATokenKeptWithoutItsServerIsTakenForTheFirstAddressThatCanCarryIt)
{
    GitHubSim &github = sim();
    const QString token = github.issueToken();
    saveToken(token); // as a token was kept before its server was kept with it
    cache(json::encode(cachedViewer));
    {
        // An address that cannot carry it adopts nothing.
        const ScopedEnvironment refused("DOVRIN_GITHUB_API_URL", "http://127.0.0.2:47399/");
        const auto store = create();
        EXPECT_EQ(store->tokenHost(), std::nullopt);
        EXPECT_FALSE(store->api().has_value());
        EXPECT_TRUE(store->addressProblem().has_value());
    }
    // Read from the keychain itself: the store above having no server does not yet show that none
    // was written. Had the refused address been kept, the next launch would hold the token to it.
    EXPECT_EQ(async::runToCompletion(readKeychainTokenHost()), std::nullopt);
    {
        const auto store = create();
        EXPECT_EQ(store->tokenHost(), github::tokenHost(github.apiUrl()));
        EXPECT_TRUE(store->api().has_value());
        // Kept in the keychain as it is adopted, in the background.
        for (int turn = 0; turn < 50 && !async::runToCompletion(readKeychainTokenHost()); ++turn)
            QTest::qWait(20);
        // The write is not awaited by create(), so the loop above gives the event loop up to 50
        // turns of 20 ms, about a second, and stops as soon as a host is there. The check then
        // tells a late write from a wrong one.
        EXPECT_EQ(async::runToCompletion(readKeychainTokenHost()), github::tokenHost(github.apiUrl()));
    }
    // Adopted once and for good: a later launch elsewhere does not adopt that address instead.
    const ScopedEnvironment elsewhere("DOVRIN_GITHUB_API_URL", "https://ghe.example.com/api/v3/");
    const auto store = create();
    // The server kept in the keychain wins over the address now in the environment; adoption is
    // only for a token that has none.
    EXPECT_EQ(store->tokenHost(), github::tokenHost(github.apiUrl()));
    EXPECT_FALSE(store->api().has_value());

    // Signing out forgets the server with the token.
    async::runToCompletion(store->signOut());
    EXPECT_EQ(async::runToCompletion(readKeychainTokenHost()), std::nullopt);
    EXPECT_EQ(store->tokenHost(), std::nullopt);
}

TEST_F(AuthStoreTest, ApiValuesCarryTheTokenOfTheirTime)
{
    // Held by a pointer so that the store can be destroyed in the middle of the test while API
    // values made by it live on.
    auto store = std::make_unique<AuthStore>(m_preferences);
    EXPECT_FALSE(store->api().has_value());

    saveToken(QStringLiteral("gho_token"));
    async::runToCompletion(store->load());
    const std::optional<GitHubAPI> first = store->api();
    const std::optional<GitHubAPI> second = store->api();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->token, QStringLiteral("gho_token"));
    EXPECT_EQ(second->token, QStringLiteral("gho_token"));

    async::runToCompletion(store->signOut());
    EXPECT_FALSE(store->api().has_value());
    // An API value holds its own copy of the token, so a request begun before the sign-out is not
    // left without one half-way.
    EXPECT_EQ(first->token, QStringLiteral("gho_token"));

    // A request that ends after sign-out still reports into the store...
    first->onScopes({ QStringLiteral("repo") });
    EXPECT_EQ(store->grantedScopes(), QSet<QString>{ QStringLiteral("repo") });
    // ...and one that ends after the store is gone reports into nothing.
    store.reset();
    first->onScopes({ QStringLiteral("gist") });
    // There is no store left to ask, so the test of these calls is that they return: the callbacks
    // have to notice that the store is gone and not write into it.
    first->onRateLimit(reading(5000, 1, QDateTime::currentDateTimeUtc()));
    first->onRESTRateLimit(reading(5000, 1, QDateTime::currentDateTimeUtc()));
}

} // namespace
