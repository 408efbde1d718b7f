/*
 * Drives cancellation tokens, sleeps, task groups, whenAll, mapConcurrently and the fake sleep
 * clock from plain test code through async::runToCompletion, which hands back a coroutine's value
 * or rethrows its exception. Small child coroutines sleep on a token and then record, fail or
 * return a value, so a test can tell from an Ending or an exception how a child went. Tests that
 * cut a sleep short ask for a whole minute and check that far less time passed. The scenario
 * coroutines write to locals of their test by reference, so they have to end before the test
 * returns.
 */
#include "foundation/Async.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <QTimer>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace std::chrono_literals;

// Readable failure messages (internal linkage: other test files may print QString too).
static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Far longer than any test may take: a sleep this long that ends means it was cut short.
constexpr std::chrono::milliseconds forever = 60s;
// Generous: the point is "long before its deadline", not how fast.
constexpr std::chrono::nanoseconds muchEarlier = 10s;

// A final type of its own, so a catch or EXPECT_THROW naming it cannot be met by a CancelledError
// or some other AppError.
class TestError final : public AppError
{
public:
    using AppError::AppError;
};

// start must come from async::monotonicNow() as well; readings of two different clocks cannot be
// subtracted.
std::chrono::nanoseconds since(std::chrono::nanoseconds start)
{
    return async::monotonicNow() - start;
}

// What a child did, for the assertions.
enum class Ending { Running, Finished, Cancelled, Failed };

// The outcome goes out through a pointer so that the test can read it even when the coroutine ends
// by an exception. The pointee must outlive the coroutine, while the token is taken by value and
// lives in the coroutine frame across the sleep.
QCoro::Task<> sleepThenRecord(std::chrono::milliseconds duration, CancellationToken token, Ending *ending)
{
    *ending = Ending::Running;
    try {
        co_await async::sleepFor(duration, token);
    } catch (const CancelledError &) {
        *ending = Ending::Cancelled;
        // Passing the cancellation on keeps the child's own result truthful: swallowed here, it
        // would look like a normal end to the group that waits for it.
        throw;
    }
    *ending = Ending::Finished;
}

// message is taken by value so that it is still there after the sleep; a reference to the caller's
// temporary would dangle by the time the error is built.
QCoro::Task<> failAfter(std::chrono::milliseconds delay, QString message, CancellationToken token)
{
    co_await async::sleepFor(delay, token);
    // Reached when the sleep runs out. If the token is cancelled first, the await throws
    // CancelledError and this error is not raised.
    throw TestError(message);
}

// A child that turns its own cancellation into an error of its own, as a careless one might.
QCoro::Task<> failWhenCancelled(QString message, CancellationToken token)
{
    try {
        co_await async::sleepFor(forever, token);
    } catch (const CancelledError &) {
        throw TestError(message);
    }
}

// With a delay of 0ms the value is ready without a suspension, with a longer one the event loop
// has to turn first; tests use both.
QCoro::Task<int> valueAfter(std::chrono::milliseconds delay, int value, CancellationToken token)
{
    co_await async::sleepFor(delay, token);
    co_return value;
}

// ---------------------------------------------------------------------------------------------

TEST(AsyncTest, TokenCopiesShareOneFlag)
{
    // The tokens are const and can still be cancelled: const covers the handle, not the state
    // behind it. A copy shares that state, while a default-constructed token starts one of its
    // own, which is why other stays untouched below.
    const CancellationToken token;
    const CancellationToken copy = token;
    const CancellationToken other;
    EXPECT_FALSE(token.isCancelled());
    EXPECT_NO_THROW(token.throwIfCancelled());
    EXPECT_TRUE(copy.sharesStateWith(token));
    EXPECT_FALSE(other.sharesStateWith(token));

    copy.cancel();
    EXPECT_TRUE(token.isCancelled());
    EXPECT_THROW(token.throwIfCancelled(), CancelledError);
    EXPECT_FALSE(other.isCancelled());
}

TEST(AsyncTest, CancelRunsRegisteredCallbacksOnceInOrder)
{
    const CancellationToken token;
    std::vector<std::string> calls;
    const CancellationRegistration first = token.onCancel([&] { calls.push_back("first"); });
    // Registered between first and second, so the expected list also shows that taking a callback
    // out leaves the order of the others as it was.
    CancellationRegistration dropped = token.onCancel([&] { calls.push_back("dropped"); });
    const CancellationRegistration second = token.onCancel([&] { calls.push_back("second"); });
    dropped.reset();
    {
        // No reset() here: the registration's destructor at the end of the block must drop the
        // callback on its own.
        const CancellationRegistration gone = token.onCancel([&] { calls.push_back("gone"); });
    }
    EXPECT_TRUE(calls.empty());

    token.cancel();
    // The repeated cancel finds the token cancelled already and must not run the callbacks again;
    // otherwise both names would be listed twice.
    token.cancel();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));

    // Registering on a cancelled token runs the callback at once.
    const CancellationRegistration late = token.onCancel([&] { calls.push_back("late"); });
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "late"}));
}

TEST(AsyncTest, CallbacksMayUnregisterOthersAndRegisterWhileCancelling)
{
    const CancellationToken token;
    std::vector<std::string> calls;
    // Both are declared before killer because its callback refers to them. victim is filled in
    // after killer is registered, so killer runs first and drops victim before its turn comes.
    // added is registered on a token that is cancelled by then, so it runs at once and the list
    // reads killer, added.
    CancellationRegistration victim;
    CancellationRegistration added;
    const CancellationRegistration killer = token.onCancel([&] {
        calls.push_back("killer");
        victim.reset();
        added = token.onCancel([&] { calls.push_back("added"); });
    });
    victim = token.onCancel([&] { calls.push_back("victim"); });

    token.cancel();
    EXPECT_EQ(calls, (std::vector<std::string>{"killer", "added"}));
}

TEST(AsyncTest, ChildTokensFollowTheirParentOnly)
{
    const CancellationToken parent;
    const CancellationToken child = parent.child();
    const CancellationToken grandchild = child.child();
    const CancellationToken sibling = parent.child();

    // A cancel travels down to children, not up to the parent and not sideways to the parent's
    // other children.
    sibling.cancel();
    EXPECT_TRUE(sibling.isCancelled());
    EXPECT_FALSE(parent.isCancelled());
    EXPECT_FALSE(child.isCancelled());

    bool grandchildCallbackRan = false;
    // Two levels below the token that gets cancelled: the cancel has to run callbacks on its way
    // down, not just set flags.
    const CancellationRegistration registration = grandchild.onCancel([&] { grandchildCallbackRan = true; });
    parent.cancel();
    EXPECT_TRUE(child.isCancelled());
    EXPECT_TRUE(grandchild.isCancelled());
    EXPECT_TRUE(grandchildCallbackRan);

    // A child made after the cancel must start out cancelled, or work begun late would miss it.
    EXPECT_TRUE(parent.child().isCancelled());
}

TEST(AsyncTest, ParentOutlivesItsChildren)
{
    const CancellationToken parent;
    for (int i = 0; i < 3; ++i) {
        const CancellationToken child = parent.child();
        EXPECT_FALSE(child.isCancelled());
    }
    // The links of the children that are gone were dropped with them; cancelling must not reach them.
    parent.cancel();
    EXPECT_TRUE(parent.isCancelled());
}

TEST(AsyncTest, MonotonicClockMovesForward)
{
    const std::chrono::nanoseconds before = async::monotonicNow();
    const std::chrono::nanoseconds after = async::monotonicNow();
    // Two readings in a row may give the same value, so the second is only required not to be
    // smaller.
    EXPECT_GT(before.count(), 0);
    EXPECT_GE(after, before);
}

TEST(AsyncTest, SleepEndsAtItsDeadline)
{
    for (const std::chrono::milliseconds duration : {0ms, 30ms, 1100ms}) { // the last one takes two chunks
        SCOPED_TRACE(duration.count());
        const CancellationToken token;
        // Read before the sleep is created, so the measured span covers all of it and falls short
        // of duration only if the sleep woke early. There is no upper limit, since a busy machine
        // may wake it late.
        const std::chrono::nanoseconds start = async::monotonicNow();
        EXPECT_NO_THROW(async::runToCompletion(async::sleepFor(duration, token)));
        EXPECT_GE(since(start), duration);
        // Cancelling once the sleep is over has nothing left to wake.
        token.cancel();
    }
}

TEST(AsyncTest, CancelledSleepEndsAtOnce)
{
    const CancellationToken token;
    // runToCompletion does not return before the sleep ends, so the cancel has to come from the
    // event loop that it turns. The lambda's copy of the token shares the state the sleep listens
    // to.
    QTimer::singleShot(20ms, [token] { token.cancel(); });
    const std::chrono::nanoseconds start = async::monotonicNow();
    EXPECT_THROW(async::runToCompletion(async::sleepFor(forever, token)), CancelledError);
    EXPECT_LT(since(start), muchEarlier);
}

TEST(AsyncTest, CancelledSleepResumesOnTheNextTurnOfTheEventLoop)
{
    const CancellationToken token;
    QCoro::Task<> sleep = async::sleepFor(forever, token);
    // The call has already run the coroutine up to its suspension; a task that was ready here
    // would make the checks below meaningless.
    ASSERT_FALSE(sleep.isReady());
    token.cancel();
    EXPECT_FALSE(sleep.isReady()); // not from inside cancel()
    QCoreApplication::processEvents();
    EXPECT_TRUE(sleep.isReady());
    // The coroutine has ended by now; this brings out the exception kept in its task.
    EXPECT_THROW(async::runToCompletion(std::move(sleep)), CancelledError);
}

TEST(AsyncTest, SleepWithACancelledTokenDoesNotStart)
{
    const CancellationToken token;
    token.cancel();
    QCoro::Task<> sleep = async::sleepFor(forever, token);
    EXPECT_TRUE(sleep.isReady()); // ended before its first suspension
    EXPECT_THROW(async::runToCompletion(std::move(sleep)), CancelledError);
}

TEST(AsyncTest, RunToCompletionReturnsRethrowsAndGivesUp)
{
    // This child is finished before runToCompletion gets it, the next one needs the event loop;
    // both have to return their value.
    EXPECT_EQ(async::runToCompletion(valueAfter(0ms, 7, {})), 7);
    EXPECT_EQ(async::runToCompletion(valueAfter(10ms, 8, {})), 8);
    EXPECT_THROW(async::runToCompletion(failAfter(10ms, QStringLiteral("no"), {})), TestError);

    const CancellationToken token;
    // The second argument limits the run: after 30ms it gives up with a std::runtime_error, though
    // the sleep has almost a minute left.
    EXPECT_THROW(async::runToCompletion(async::sleepFor(forever, token), 30ms), std::runtime_error);
    token.cancel(); // let the abandoned sleep end
    // A cancelled sleep resumes on a later turn of the event loop, so one more short run is needed
    // to provide that turn.
    async::runToCompletion(async::sleepFor(10ms));
}

TEST(AsyncTest, GroupWaitsForEveryChild)
{
    Ending short_ = Ending::Running;
    Ending long_ = Ending::Running;
    Ending immediate = Ending::Running;
    // The lambda is kept in a named local because a coroutine lambda reaches its captures through
    // the closure object, which must live as long as the coroutine runs.
    const auto scenario = [&]() -> QCoro::Task<> {
        TaskGroup group;
        group.spawn([&](CancellationToken t) { return sleepThenRecord(40ms, t, &long_); });
        // This overload takes a task that has started already, so the group's token must be passed
        // by hand; with another token the group's cancel would not reach the child.
        group.spawn(sleepThenRecord(10ms, group.token(), &short_));
        group.spawn([&](CancellationToken t) { return sleepThenRecord(0ms, t, &immediate); });
        EXPECT_EQ(group.runningCount(), 2); // the zero-length one ended within spawn
        co_await group.wait();
        EXPECT_EQ(group.runningCount(), 0);
        co_await group.wait(); // waiting again ends at once
    };
    async::runToCompletion(scenario());
    EXPECT_EQ(short_, Ending::Finished);
    EXPECT_EQ(long_, Ending::Finished);
    EXPECT_EQ(immediate, Ending::Finished);
}

TEST(AsyncTest, GroupCancelsSiblingsOnFailureAndRethrowsTheFirstFailure)
{
    Ending sleeper = Ending::Running;
    Ending late = Ending::Running;
    bool waitEnded = false;
    const auto scenario = [&]() -> QCoro::Task<> {
        TaskGroup group;
        group.spawn([&](CancellationToken t) { return sleepThenRecord(forever, t, &sleeper); });
        group.spawn([](CancellationToken t) { return failWhenCancelled(QStringLiteral("second failure"), t); });
        // After 20ms this child fails and the group cancels the rest. That makes the child above
        // throw "second failure", which must not replace the error that came first.
        group.spawn([](CancellationToken t) { return failAfter(20ms, QStringLiteral("first failure"), t); });
        try {
            co_await group.wait();
        } catch (...) {
            waitEnded = true;
            EXPECT_EQ(group.runningCount(), 0); // every child ended before the failure came out
            // A child added after the failure starts cancelled.
            group.spawn([&](CancellationToken t) { return sleepThenRecord(forever, t, &late); });
            // A handler may not contain a co_await, so nothing waits for the child just added. It
            // still records its end, because a sleep on a cancelled token throws before it
            // suspends, within spawn.
            throw;
        }
    };
    const std::chrono::nanoseconds start = async::monotonicNow();
    try {
        async::runToCompletion(scenario());
        // Reached if the scenario ends normally; without it a swallowed failure would pass
        // unnoticed.
        ADD_FAILURE() << "the group did not fail";
    } catch (const TestError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("first failure"));
    }
    EXPECT_LT(since(start), muchEarlier);
    EXPECT_TRUE(waitEnded);
    EXPECT_EQ(sleeper, Ending::Cancelled);
    EXPECT_EQ(late, Ending::Cancelled);
}

TEST(AsyncTest, GroupFailingAtOnceStillCancelsChildrenAddedLater)
{
    Ending later = Ending::Running;
    const auto scenario = [&]() -> QCoro::Task<> {
        TaskGroup group;
        // The co_return is not reached, but it makes the lambda a coroutine: the exception is then
        // stored in the returned task instead of leaving the call itself.
        group.spawn([](CancellationToken) -> QCoro::Task<> { throw TestError(QStringLiteral("at once")); co_return; });
        EXPECT_TRUE(group.token().isCancelled());
        group.spawn([&](CancellationToken t) { return sleepThenRecord(forever, t, &later); });
        co_await group.wait();
    };
    try {
        async::runToCompletion(scenario());
        ADD_FAILURE() << "the group did not fail";
    } catch (const TestError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("at once"));
    }
    EXPECT_EQ(later, Ending::Cancelled);
}

TEST(AsyncTest, GroupCancelledFromOutsideEndsCancelled)
{
    const CancellationToken outer;
    Ending first = Ending::Running;
    Ending second = Ending::Running;
    const auto scenario = [&]() -> QCoro::Task<> {
        // The group hangs on outer, so cancelling outer reaches the children through the tokens
        // that spawn gives them.
        TaskGroup group(outer);
        group.spawn([&](CancellationToken t) { return sleepThenRecord(forever, t, &first); });
        // Turns the cancel into an error of its own: the group must still end cancelled.
        group.spawn([](CancellationToken t) { return failWhenCancelled(QStringLiteral("aborted"), t); });
        group.spawn([&](CancellationToken t) { return sleepThenRecord(forever, t, &second); });
        co_await group.wait();
    };
    QTimer::singleShot(20ms, [outer] { outer.cancel(); });
    const std::chrono::nanoseconds start = async::monotonicNow();
    EXPECT_THROW(async::runToCompletion(scenario()), CancelledError);
    EXPECT_LT(since(start), muchEarlier);
    EXPECT_EQ(first, Ending::Cancelled);
    EXPECT_EQ(second, Ending::Cancelled);
}

TEST(AsyncTest, WhenAllGivesResultsInTheChildrenOrder)
{
    // Later children finish first.
    std::vector<std::function<QCoro::Task<int>(CancellationToken)>> children;
    // Delays are 40, 30, 20 and 10ms for the values 0, 1, 4 and 9, so a list in finishing order
    // would read 9, 4, 1, 0. i is captured by value because the loop is over when the children
    // run.
    for (int i = 0; i < 4; ++i)
        children.push_back([i](CancellationToken t) { return valueAfter((4 - i) * 10ms, i * i, t); });
    EXPECT_EQ(async::runToCompletion(async::whenAll(CancellationToken(), std::move(children))),
              (std::vector<int>{0, 1, 4, 9}));

    // The form for children of different types gives a tuple; here too the first child is the
    // slower one.
    const auto mixed = async::runToCompletion(async::whenAll(
        CancellationToken(), [](CancellationToken t) { return valueAfter(30ms, 1, t); },
        [](CancellationToken t) -> QCoro::Task<QString> {
            co_await async::sleepFor(5ms, t);
            co_return QStringLiteral("two");
        }));
    EXPECT_EQ(std::get<0>(mixed), 1);
    EXPECT_EQ(std::get<1>(mixed), QStringLiteral("two"));

    const std::vector<QString> inputs{QStringLiteral("octo-org"), QStringLiteral("a"), QStringLiteral("dovrin")};
    const auto lengths = async::runToCompletion(async::mapConcurrently(
        CancellationToken(), inputs, [](const QString &input, CancellationToken t) {
            // Lengths 8, 1 and 6 give delays of 0, 35 and 10ms, so "a" finishes last and yet keeps
            // the middle place.
            return valueAfter(std::chrono::milliseconds(40 - 5 * input.size()), int(input.size()), t);
        }));
    EXPECT_EQ(lengths, (std::vector<int>{8, 1, 6}));

    // With no children there is nobody to report an end, so the wait must finish by itself with an
    // empty list.
    EXPECT_TRUE(async::runToCompletion(async::whenAll(
                                           CancellationToken(),
                                           std::vector<std::function<QCoro::Task<int>(CancellationToken)>>()))
                    .empty());
}

TEST(AsyncTest, WhenAllRethrowsTheFailure)
{
    std::vector<std::function<QCoro::Task<int>(CancellationToken)>> children;
    // Unless the failure of the next child cancels this one, whenAll would be held up for a minute
    // and the time check below would fail.
    children.push_back([](CancellationToken t) { return valueAfter(forever, 1, t); });
    children.push_back([](CancellationToken t) -> QCoro::Task<int> {
        co_await failAfter(10ms, QStringLiteral("broken"), t);
        co_return 2;
    });
    const std::chrono::nanoseconds start = async::monotonicNow();
    try {
        async::runToCompletion(async::whenAll(CancellationToken(), std::move(children)));
        ADD_FAILURE() << "whenAll did not fail";
    } catch (const TestError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("broken"));
    }
    EXPECT_LT(since(start), muchEarlier);
}

} // namespace

TEST(AsyncSleepOverride, RecordsWaitsWithoutWaiting)
{
    // Sleeps are recorded instead of waited for while this object lives. monotonicNow() still
    // tells real time, so the check below shows that the six seconds asked for were not spent.
    async::ScopedSleepOverride clock;
    const auto started = async::monotonicNow();
    async::runToCompletion([]() -> QCoro::Task<> {
        co_await async::sleepFor(std::chrono::seconds(2));
        co_await async::sleepFor(std::chrono::seconds(4));
    }());
    EXPECT_LT(async::monotonicNow() - started, std::chrono::seconds(1));
    // An assertion that stops the test, since the lines below index into the list.
    ASSERT_EQ(clock.recorded().size(), 2u);
    EXPECT_EQ(clock.recorded()[0], std::chrono::seconds(2));
    EXPECT_EQ(clock.recorded()[1], std::chrono::seconds(4));
}

TEST(AsyncSleepOverride, CancelDuringAFakeWaitStillCancels)
{
    CancellationToken token;
    // The callback runs during the fake wait, so the token is cancelled after the sleep has begun
    // and the sleep must notice it afterwards. The wait is recorded all the same.
    async::ScopedSleepOverride clock([token](std::chrono::milliseconds) { token.cancel(); });
    EXPECT_THROW(async::runToCompletion(async::sleepFor(std::chrono::seconds(30), token)), CancelledError);
    EXPECT_EQ(clock.recorded().size(), 1u);
}

TEST(AsyncSleepOverride, EndsWithItsScope)
{
    {
        async::ScopedSleepOverride clock;
    }
    const auto started = async::monotonicNow();
    async::runToCompletion(async::sleepFor(std::chrono::milliseconds(50)));
    // Were the override still in force after its block, the sleep would return early and this span
    // would be too short.
    EXPECT_GE(async::monotonicNow() - started, std::chrono::milliseconds(50));
}
