// The sign-in flow without its screen: phases, the code, failures and their sentences, what is
// stored, retry and cancel, against the simulated GitHub and the private keyring CTest starts.
#include "github/SignInFlow.h"

#include "LockedKeyring.h"
#include "QtPrinters.h"
#include "SignInTestSupport.h"
#include "github/GitHubHosts.h"
#include "support/CapturedLog.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonObject>

#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

using Phase = SignInFlow::Phase;

// Runs a real flow and writes down what its signals say, so a test can check the whole course of
// an attempt afterwards, including states that have already passed.
class SignInFlowTest : public SignInTest
{
protected:
    void SetUp() override
    {
        SignInTest::SetUp();
        // A fatal failure in the base SetUp() returns only from that function, so it has to be
        // asked about before the flow is built on what it prepared.
        if (setUpFailed())
            return;
        m_flow = std::make_unique<SignInFlow>(m_store, browser());
        // The flow is its own context object, so the connections end with it. The code is noted at
        // this moment because the flow has dropped it again by the time an attempt ends.
        QObject::connect(m_flow.get(), &SignInFlow::phaseChanged, m_flow.get(), [this](Phase phase) {
            m_phases.append(phase);
            if (phase == Phase::WaitingForUser)
                m_codeWhenWaiting = m_flow->code();
        });
        // Notes the clipboard's text and not just the signal, which shows that the code was
        // already there when codeCopied was sent.
        QObject::connect(m_flow.get(), &SignInFlow::codeCopied, m_flow.get(),
                         [this] { m_copies.append(QGuiApplication::clipboard()->text()); });
    }

    void TearDown() override
    {
        // The flow works on the store and the browser function from the base fixture, so it has to
        // go before the base tears those down.
        m_flow.reset();
        SignInTest::TearDown();
    }

    // Keeps the event loop running until the condition holds or 20 seconds have passed. The
    // condition is asked once more at the end, so a timeout returns false and the caller's ASSERT
    // reports it.
    static bool waitFor(const std::function<bool()> &condition)
    {
        const auto deadline = async::monotonicNow() + 20s;
        while (!condition() && async::monotonicNow() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return condition();
    }
    bool waitForPhase(Phase phase) const
    {
        return waitFor([&] { return m_flow->phase() == phase; });
    }
    // Lets the event loop run for a while, for checks that something does not happen.
    static void settle()
    {
        // The whole time is always spent, since there is no event that says nothing will come.
        const auto until = async::monotonicNow() + 300ms;
        while (async::monotonicNow() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // Counts everything sent to /graphql, which in these tests means profile loads. A test that
    // makes other GraphQL calls can't read it that way.
    qsizetype profileRequests() const { return logged(QStringLiteral("/graphql")).size(); }

    // Looks in the keychain as well as the store, because a token left in either one would count
    // as stored.
    void expectNothingStored() const
    {
        EXPECT_EQ(keychainToken(), std::nullopt);
        EXPECT_EQ(m_store.token(), std::nullopt);
        EXPECT_EQ(m_store.viewer(), std::nullopt);
        EXPECT_FALSE(m_store.isSignedIn());
    }

    std::unique_ptr<SignInFlow> m_flow;
    QList<Phase> m_phases;
    std::optional<DeviceCode> m_codeWhenWaiting;
    QStringList m_copies;
};

} // namespace

TEST_F(SignInFlowTest, AWholeSignInStoresTheTokenOnlyAfterTheProfileLoaded)
{
    ASSERT_TRUE(sim().configureDeviceFlow({{QStringLiteral("approveAfter"), 2}}));
    // Made before start(), so that the whole attempt is captured for the check at the end.
    const CapturedLog log;
    EXPECT_EQ(m_flow->phase(), Phase::Idle);

    m_flow->start();
    // start() changes the phase before it returns; the event loop hasn't run yet.
    EXPECT_EQ(m_flow->phase(), Phase::RequestingCode);
    EXPECT_TRUE(m_flow->isRunning());
    ASSERT_TRUE(waitFor([&] { return m_store.isSignedIn(); }));
    // A second wait, so that the checks below don't depend on whether the store or the phase
    // changes first.
    ASSERT_TRUE(waitForPhase(Phase::Idle));

    EXPECT_EQ(m_phases, (QList<Phase>{Phase::RequestingCode, Phase::WaitingForUser, Phase::SigningIn, Phase::Idle}));
    // The code came with its page; it went to the clipboard and the page opened, once, by itself.
    ASSERT_TRUE(m_codeWhenWaiting);
    EXPECT_EQ(m_codeWhenWaiting->userCode.size(), 9) << m_codeWhenWaiting->userCode.toStdString();
    const QUrl page(sim().webUrl().toString() + QStringLiteral("/login/device"));
    EXPECT_EQ(m_codeWhenWaiting->verificationURI, page);
    EXPECT_EQ(m_copies, QStringList{m_codeWhenWaiting->userCode});
    EXPECT_EQ(*m_opened, QList<QUrl>{page});
    // Polling repeats until the approval, but the code itself is asked for once.
    EXPECT_EQ(codeRequests(), 1);

    // The profile was loaded with the new token, and only then was everything stored.
    ASSERT_TRUE(m_store.viewer());
    EXPECT_EQ(m_store.viewer()->login, sim().viewerLogin());
    ASSERT_TRUE(m_store.token());
    EXPECT_EQ(keychainToken(), m_store.token());
    // Kept with the server it was issued for, which alone receives it from now on.
    EXPECT_EQ(m_store.tokenHost(), github::tokenHost(sim().apiUrl()));
    // Read back from the keychain itself, so the host is known to be kept there and not only in
    // the store's memory.
    EXPECT_EQ(async::runToCompletion(readKeychainTokenHost()), github::tokenHost(sim().apiUrl()));
    EXPECT_EQ(profileRequests(), 1);
    EXPECT_EQ(m_flow->errorMessage(), std::nullopt);
    EXPECT_EQ(m_flow->code(), std::nullopt);
    EXPECT_FALSE(m_flow->isRunning());

    // The first question for the user after it (the organisation list's) is answered by the
    // sign-in's own; a later one asks GitHub again.
    EXPECT_EQ(async::runToCompletion(m_store.fetchViewer()).login, sim().viewerLogin());
    // Still 1: the profile loaded while signing in answers this call. It is used up by that, so
    // the next call raises the count to 2.
    EXPECT_EQ(profileRequests(), 1);
    EXPECT_EQ(async::runToCompletion(m_store.fetchViewer()).login, sim().viewerLogin());
    EXPECT_EQ(profileRequests(), 2);

    // Nothing about the attempt in the log gives the token away.
    const QStringList lines = log.texts(QStringLiteral("dovrin.github"));
    // With nothing captured, the loop below would pass without having checked a line.
    EXPECT_FALSE(lines.isEmpty());
    for (const QString &line : lines)
        EXPECT_FALSE(line.contains(*m_store.token())) << line.toStdString();
}

// The first two cases end while the user is being asked, the last two when the profile is loaded
// with the new token. All of them must look the same afterwards: failed, with a sentence, and with
// no code or token left.
TEST_F(SignInFlowTest, AFailedAttemptEndsFailedWithItsSentenceAndStoresNothing)
{
    struct Case
    {
        const char *name;
        // When empty, the simulator keeps its own behaviour, which approves the code; that is how
        // the profile cases get as far as /graphql.
        QJsonObject deviceFlow;
        QJsonObject fault; // none when empty
        QString sentence;
    };
    const Case cases[] = {
        {"expired", {{"outcome", "expire"}}, {}, QStringLiteral("The code expired before you authorized. Try again.")},
        {"denied", {{"outcome", "deny"}}, {}, QStringLiteral("Authorization was denied.")},
        {"profile refused", {}, {{"status", 401}, {"path", "/graphql"}},
         QStringLiteral("Your GitHub session has expired. Sign in again.")},
        {"profile failed", {}, {{"status", 500}, {"path", "/graphql"}, {"message", "Try later"}},
         QStringLiteral("GitHub returned HTTP 500: Try later")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the outcome and the fault of the case before, which would otherwise decide this
        // one too.
        ASSERT_TRUE(sim().reset());
        if (!c.deviceFlow.isEmpty()) {
            ASSERT_TRUE(sim().configureDeviceFlow(c.deviceFlow));
        }
        if (!c.fault.isEmpty()) {
            ASSERT_TRUE(sim().addFault(c.fault));
        }
        m_phases.clear();

        m_flow->start();
        // From the second case on, the flow already stands at Failed. The wait isn't fooled by
        // that, because start() has moved it to RequestingCode before returning.
        ASSERT_TRUE(waitForPhase(Phase::Failed));
        EXPECT_EQ(m_flow->errorMessage(), c.sentence);
        EXPECT_EQ(m_flow->code(), std::nullopt);
        EXPECT_FALSE(m_flow->isRunning());
        // Only the ends are compared, since the cases fail at different points and pass through
        // different phases. value(0) also copes with an empty list, where indexing would not.
        EXPECT_EQ(m_phases.value(0), Phase::RequestingCode);
        EXPECT_EQ(m_phases.last(), Phase::Failed);
        expectNothingStored();
    }
}

TEST_F(SignInFlowTest, AKeychainThatKeepsNoTokenMeansNoSignIn)
{
    // A token the keychain did not keep would be gone at the next start: say so instead.
    {
        // Locked only within this block.
        const LockedKeyring locked;
        ASSERT_TRUE(locked.isLocked());
        m_flow->start();
        ASSERT_TRUE(waitForPhase(Phase::Failed));
        ASSERT_TRUE(m_flow->errorMessage());
        EXPECT_FALSE(m_flow->errorMessage()->isEmpty());
        // One profile request places the failure: the sign-in got through the profile and stopped
        // at storing the token.
        EXPECT_EQ(profileRequests(), 1) << "the profile had loaded";
        EXPECT_EQ(m_store.token(), std::nullopt);
        EXPECT_EQ(m_store.viewer(), std::nullopt);
        EXPECT_FALSE(m_store.isSignedIn());
    }
    // Read after the block, when the lock is gone and the keychain can answer again.
    EXPECT_EQ(keychainToken(), std::nullopt);
}

TEST_F(SignInFlowTest, AnExpiredSessionIsSaidOnTheScreenUntilTheNextAttempt)
{
    const QString sentence = QStringLiteral("Your GitHub session has expired. Sign in again.");
    // Ended while the flow exists, and already ended when a new one is made.
    m_store.setToken(QStringLiteral("gho_never_issued"));
    // Together with the token this makes the store signed in without running a flow. The simulator
    // never issued that token, so confirming the refusal ends the session.
    m_store.saveViewer(Viewer{QStringLiteral("mara"), std::nullopt, std::nullopt});
    ASSERT_TRUE(async::runToCompletion(m_store.confirmRefusedToken()));
    EXPECT_EQ(m_flow->phase(), Phase::Failed);
    EXPECT_EQ(m_flow->errorMessage(), sentence);
    // Made after the session ended, so no signal can tell it; it has to find the expiry in the
    // store when it is constructed.
    const SignInFlow fresh(m_store, browser());
    EXPECT_EQ(fresh.phase(), Phase::Failed);
    EXPECT_EQ(fresh.errorMessage(), sentence);

    // Signing in again starts clean, and the sentence does not come back.
    m_flow->start();
    // The sentence goes as soon as start() is called, before the outcome of the new attempt is
    // known.
    EXPECT_EQ(m_flow->errorMessage(), std::nullopt);
    ASSERT_TRUE(waitForPhase(Phase::Idle));
    EXPECT_TRUE(m_store.isSignedIn());
    // Signing in has to clear the note of the expired login too, or the next flow made would show
    // the sentence again.
    EXPECT_EQ(m_store.expiredLogin(), std::nullopt);
    EXPECT_EQ(m_flow->errorMessage(), std::nullopt);
}

TEST_F(SignInFlowTest, RetryStartsAgainOnlyAfterAFailure)
{
    ASSERT_TRUE(sim().configureDeviceFlow({{QStringLiteral("outcome"), QStringLiteral("deny")}}));
    m_flow->retry();
    EXPECT_EQ(m_flow->phase(), Phase::Idle) << "nothing failed yet";
    EXPECT_TRUE(m_phases.isEmpty());

    m_flow->start();
    ASSERT_TRUE(waitForPhase(Phase::Failed));
    // Taken before the retry, so the check below counts only what the retry asks for.
    const qsizetype requested = codeRequests();

    // Replaces the denial, and with approveAfter this high the approval doesn't come during the
    // test. The attempt stays at WaitingForUser, where a second retry can be tried.
    ASSERT_TRUE(sim().configureDeviceFlow({{QStringLiteral("outcome"), QStringLiteral("approve")},
                                           {QStringLiteral("approveAfter"), 1000000}}));
    m_flow->retry();
    // The sentence goes at once; a new code is asked for.
    EXPECT_EQ(m_flow->phase(), Phase::RequestingCode);
    EXPECT_EQ(m_flow->errorMessage(), std::nullopt);
    ASSERT_TRUE(waitForPhase(Phase::WaitingForUser));
    EXPECT_EQ(codeRequests(), requested + 1);

    m_flow->retry();
    EXPECT_EQ(m_flow->phase(), Phase::WaitingForUser) << "retry leaves a running attempt alone";
    m_flow->cancel();
}

TEST_F(SignInFlowTest, CancelEndsTheAttemptWithoutAWordFromEveryRunningPhase)
{
    ASSERT_TRUE(sim().configureDeviceFlow({{QStringLiteral("approveAfter"), 1000000}}));
    // While the code is on its way.
    m_flow->start();
    // The event loop hasn't run since start(), so the request for a code is certainly unanswered
    // when it is cancelled.
    ASSERT_EQ(m_flow->phase(), Phase::RequestingCode);
    m_flow->cancel();
    EXPECT_EQ(m_flow->phase(), Phase::Idle);
    // Gives the late reply time to arrive; without this the next checks would pass before it could
    // do harm.
    settle();
    EXPECT_EQ(m_flow->phase(), Phase::Idle) << "the code that still arrived is not shown";
    EXPECT_EQ(m_flow->code(), std::nullopt);
    EXPECT_TRUE(m_opened->isEmpty());

    // While the user is asked.
    m_flow->start();
    ASSERT_TRUE(waitForPhase(Phase::WaitingForUser));
    // Two polls prove that polling was under way. Without them, the unchanged count below would
    // say little.
    ASSERT_TRUE(waitFor([&] { return polls() >= 2; }));
    m_flow->cancel();
    EXPECT_EQ(m_flow->phase(), Phase::Idle);
    EXPECT_EQ(m_flow->code(), std::nullopt);
    settle(); // a poll already on its way may still arrive
    // Counted after one settle and compared after another: with 3 polls seen and one late arrival
    // this is 4, and it must still be 4. The check means something only while the polling interval
    // is shorter than one settle.
    const qsizetype after = polls();
    settle();
    EXPECT_EQ(polls(), after) << "polling stopped";
    EXPECT_EQ(m_flow->errorMessage(), std::nullopt);
    expectNothingStored();

    // Nothing is under way: cancel changes nothing.
    m_phases.clear();
    // Shown by the signals, whose list was emptied just before: a cancel with nothing to end
    // announces no phase.
    m_flow->cancel();
    EXPECT_TRUE(m_phases.isEmpty());
}

TEST_F(SignInFlowTest, StartingAgainReplacesTheAttemptUnderWay)
{
    ASSERT_TRUE(sim().configureDeviceFlow({{QStringLiteral("approveAfter"), 1000000}}));
    m_flow->start();
    ASSERT_TRUE(waitForPhase(Phase::WaitingForUser));
    // A copy, because the next start() drops the flow's own code.
    const DeviceCode first = *m_flow->code();

    m_flow->start();
    EXPECT_EQ(m_flow->phase(), Phase::RequestingCode);
    EXPECT_EQ(m_flow->code(), std::nullopt);
    ASSERT_TRUE(waitForPhase(Phase::WaitingForUser));
    ASSERT_TRUE(m_flow->code());
    // A different user code shows that the second attempt has a code of its own and doesn't show
    // the first one again.
    EXPECT_NE(m_flow->code()->userCode, first.userCode);
    EXPECT_EQ(codeRequests(), 2);
    m_flow->cancel();
}

TEST_F(SignInFlowTest, AFlowThatGoesMidAttemptLeavesNothingRunning)
{
    ASSERT_TRUE(sim().configureDeviceFlow({{QStringLiteral("approveAfter"), 1000000}}));
    m_flow->start();
    ASSERT_TRUE(waitForPhase(Phase::WaitingForUser));
    // No cancel() first: destroying the flow has to end the attempt by itself. TearDown() then
    // resets an empty pointer, which does nothing.
    m_flow.reset();
    settle(); // a poll already on its way may still arrive
    const qsizetype after = polls();
    settle();
    EXPECT_EQ(polls(), after);
    expectNothingStored();
}

TEST_F(SignInFlowTest, WithoutAClientIdItFailsAtOnceAndContactsNobody)
{
    // The flow was made in SetUp(), before the variable was removed, so this also shows that
    // start() reads it anew.
    qunsetenv("DOVRIN_GITHUB_CLIENT_ID");
    m_flow->start();
    EXPECT_EQ(m_flow->phase(), Phase::Failed);
    // The single entry shows that the flow never entered RequestingCode, not even briefly.
    EXPECT_EQ(m_phases, QList<Phase>{Phase::Failed});
    EXPECT_EQ(m_flow->errorMessage(), SignInFlow::clientIdMissingMessage());
    EXPECT_TRUE(SignInFlow::clientIdMissingMessage().contains(QStringLiteral("DOVRIN_GITHUB_CLIENT_ID")));
    settle();
    EXPECT_EQ(codeRequests(), 0);
}

TEST_F(SignInFlowTest, AnAddressThatWouldCarryTheTokenInClearIsRefusedWithASentence)
{
    // 127.0.0.2 is this computer too, but only the plain loopback names are trusted with http.
    const QUrl sim = github::webUrl(m_preferences);
    // Only the host changes; scheme, port and path stay the simulator's, so nothing but the host
    // can be the reason for the refusal.
    QUrl elsewhere = sim;
    elsewhere.setHost(QStringLiteral("127.0.0.2"));
    // One address at a time: the setting ends with each round, so the other address is still the
    // simulator's. This shows that either one is enough to stop the flow.
    for (const char *variable : {"DOVRIN_GITHUB_WEB_URL", "DOVRIN_GITHUB_API_URL"}) {
        SCOPED_TRACE(variable);
        const ScopedEnvironment configured(variable, elsewhere.toString().toUtf8());
        m_phases.clear();
        m_flow->start();
        EXPECT_EQ(m_flow->phase(), Phase::Failed);
        EXPECT_FALSE(m_phases.contains(Phase::RequestingCode));
        ASSERT_TRUE(m_flow->errorMessage().has_value());
        EXPECT_EQ(m_flow->errorMessage(), github::refusedAddressMessage(m_preferences));
        EXPECT_TRUE(m_flow->errorMessage()->contains(QStringLiteral("127.0.0.2")));
    }
    // Runs the event loop before counting, so that a request sent by mistake would have reached
    // the simulator's log.
    settle();
    EXPECT_EQ(codeRequests(), 0);
    expectNothingStored();

    // Back on the simulator's own loopback address, signing in starts.
    m_flow->start();
    // The attempt is left running here; TearDown() ends it by destroying the flow.
    EXPECT_EQ(m_flow->phase(), Phase::RequestingCode);
}

TEST_F(SignInFlowTest, CopyAndOpenActOnlyWhileACodeShows)
{
    m_flow->copyCode();
    m_flow->openVerificationPage();
    EXPECT_TRUE(m_copies.isEmpty());
    EXPECT_TRUE(m_opened->isEmpty());
    // The text was on the clipboard before the test began, and finding it unchanged shows that
    // copyCode() wrote nothing.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("something the user copied earlier"));

    ASSERT_TRUE(sim().configureDeviceFlow({{QStringLiteral("approveAfter"), 1000000}}));
    m_flow->start();
    ASSERT_TRUE(waitForPhase(Phase::WaitingForUser));
    const DeviceCode code = *m_flow->code();
    // The flow has already copied the code by itself. Without other text in between, the clipboard
    // check would pass even if copyCode() did nothing.
    QGuiApplication::clipboard()->setText(QStringLiteral("other"));
    m_flow->copyCode();
    m_flow->openVerificationPage();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), code.userCode);
    // Two entries: the flow's own copy when the code arrived, and the one asked for here. The page
    // below was opened twice for the same reason.
    EXPECT_EQ(m_copies, (QStringList{code.userCode, code.userCode}));
    EXPECT_EQ(*m_opened, (QList<QUrl>{code.verificationURI, code.verificationURI}));
    m_flow->cancel();
}
