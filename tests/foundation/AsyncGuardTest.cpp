/*
 * Tests what becomes of asynchronous work that succeeds, fails, is cancelled, or outlasts the
 * owner or generation it started under. Two small stores, one checking a guard by hand and one
 * going through async::Work, suspend in a fetch and record their effects in a shared Writes that
 * survives them. Their tests mostly start a refresh, clear or destroy the store if the case asks,
 * release the fetch, run the task to its end, then compare the writes and captured warnings. The
 * tests of detached tasks and cancellation tokens look instead at when a coroutine wakes: inside
 * the call, or on a later turn of the event loop.
 */
#include "foundation/AsyncGuard.h"

#include "foundation/Async.h"
#include "foundation/AsyncWork.h"
#include "foundation/Logging.h"
#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// Has to match the category behind lcFoundation(). With another name the lookups would find
// nothing, and the checks that expect no warning would pass without proving anything.
const QString foundationCategory = QStringLiteral("dovrin.foundation");

// What a test store wrote: kept outside the store, so it can be read after the store is gone.
struct Writes
{
    std::optional<int> value;
    std::optional<QString> error;
    // Goes up for a value and for an error alike, so 1 means exactly one of them was written and 0
    // means the store stayed silent.
    int count = 0;
};

// The smallest store that does its asynchronous work the documented way.
class CounterStore final : public QObject
{
public:
    using Fetch = std::function<QCoro::Task<int>()>;

    CounterStore(Fetch fetch, std::shared_ptr<Writes> writes)
        : m_fetch(std::move(fetch))
        , m_writes(std::move(writes))
    {
    }

    QCoro::Task<> refresh()
    {
        // Built before the first suspension, so it remembers the generation the work started
        // under. It lives in the coroutine frame, not in the store, and can still be asked after
        // the store is destroyed.
        const async::Guard guard(this, m_generation);
        // Stays null on success. report() then gives no sentence, so a successful refresh counts
        // one write and not two.
        std::exception_ptr failure;
        try {
            // Called inside the try, so a fetch that throws before it returns a task is routed
            // like one that fails while awaited.
            auto fetching = m_fetch();
            const int value = co_await std::move(fetching);
            // The store may have been destroyed during the await, so this check has to come before
            // any member is touched. It also stops a value that arrives after clear().
            if (!guard)
                co_return;
            m_writes->value = value;
            ++m_writes->count;
        } catch (...) {
            failure = std::current_exception();
        }
        // Having a sentence doubles as the guard check on the failure path: for a cleared or
        // destroyed store none is expected, so m_writes is not reached through a dangling `this`.
        // A cancellation gives none either.
        if (const std::optional<QString> sentence = guard.report(failure, lcFoundation(), u"refreshing the counter")) {
            m_writes->error = sentence;
            ++m_writes->count;
        }
    }

    // Does not stop a fetch under way. It only makes guards taken earlier read as out of date, so
    // the fetch still runs to its end and its result is dropped.
    void clear() { m_generation.bump(); }

private:
    Fetch m_fetch;
    std::shared_ptr<Writes> m_writes;
    async::Generation m_generation;
};

// A fetch that waits until the test releases it, then answers or throws as the test says.
class HeldFetch
{
public:
    std::function<int()> answer = [] { return 7; };

    CounterStore::Fetch fetch()
    {
        // The token and the answer are copied when the fetch is called, so `answer` must be set
        // before refresh(). The function captures `this`, so the HeldFetch has to be there at the
        // call; the running task no longer needs it.
        return [this] { return run(m_release, answer); };
    }
    void release() { m_release.cancel(); }

private:
    // Static and with parameters by value, so the coroutine frame owns all it uses while
    // suspended.
    static QCoro::Task<int> run(CancellationToken release, std::function<int()> answer)
    {
        try {
            // The hour is not meant to pass: cancelling the token is the release signal, and the
            // CancelledError it causes is swallowed here.
            co_await async::sleepFor(1h, release);
        } catch (const CancelledError &) {
        }
        // Called outside the try, so a CancelledError thrown by `answer` reaches the awaiting
        // store as the outcome of the fetch and is not mistaken for the release.
        co_return answer();
    }

    CancellationToken m_release;
};

// Runs the event loop until `condition` holds or a generous deadline passes.
bool spinUntil(const std::function<bool()> &condition)
{
    const auto deadline = async::monotonicNow() + 20s;
    while (!condition() && async::monotonicNow() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more, so a condition that came true during the last pass counts even if the
    // deadline has gone by.
    return condition();
}

} // namespace

TEST(AsyncGuard, AFailureIsRoutedByItsKind)
{
    struct Case
    {
        const char *name;
        std::function<int()> answer;
        std::optional<QString> shown;
        std::optional<QString> loggedPart; // a warning under dovrin.foundation contains it
    };
    const Case cases[] = {
        {"an app error shows its sentence", [] () -> int { throw AppError(QStringLiteral("GitHub timed out.")); },
         QStringLiteral("GitHub timed out."), QStringLiteral("refreshing the counter failed: GitHub timed out.")},
        {"anything else shows the generic sentence, and its text goes to the log",
         [] () -> int { throw std::runtime_error("index 12 out of range in /home/someone/cache"); },
         async::genericFailureSentence(), QStringLiteral("index 12 out of range in /home/someone/cache")},
        {"a cancellation shows nothing", [] () -> int { throw CancelledError(); }, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CapturedLog log;
        HeldFetch fetch;
        fetch.answer = c.answer;
        auto writes = std::make_shared<Writes>();
        CounterStore store(fetch.fetch(), writes);
        // A QCoro task starts running when it is called, so the store is already suspended in the
        // held fetch when this returns.
        QCoro::Task<> refreshing = store.refresh();
        fetch.release();
        async::runToCompletion(std::move(refreshing));

        EXPECT_EQ(writes->value, std::nullopt);
        EXPECT_EQ(writes->error, c.shown);
        const QStringList warnings = log.texts(foundationCategory, QtWarningMsg);
        if (c.loggedPart) {
            // Asserted, not just expected, because first() must not be called on an empty list.
            ASSERT_EQ(warnings.size(), 1) << warnings.join(u'\n').toStdString();
            EXPECT_TRUE(warnings.first().contains(*c.loggedPart)) << warnings.first().toStdString();
        } else {
            EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
        }
    }
    // The generic sentence never carries what the exception said.
    EXPECT_FALSE(async::genericFailureSentence().contains(QStringLiteral("index")));
}

TEST(AsyncGuard, ASuccessWritesItsValue)
{
    HeldFetch fetch;
    auto writes = std::make_shared<Writes>();
    CounterStore store(fetch.fetch(), writes);
    QCoro::Task<> refreshing = store.refresh();
    EXPECT_EQ(writes->count, 0) << "nothing before the fetch answers";
    fetch.release();
    async::runToCompletion(std::move(refreshing));
    EXPECT_EQ(writes->value, 7);
    EXPECT_EQ(writes->error, std::nullopt);
    EXPECT_EQ(writes->count, 1);
}

TEST(AsyncGuard, WorkFromAnEarlierGenerationWritesNothing)
{
    // One answer for each way out of refresh(): the value is stopped by the guard check after the
    // await, the error by report().
    const std::function<int()> answers[] = {
        [] { return 7; },
        [] () -> int { throw AppError(QStringLiteral("GitHub timed out.")); },
    };
    for (const auto &answer : answers) {
        HeldFetch fetch;
        fetch.answer = answer;
        auto writes = std::make_shared<Writes>();
        CounterStore store(fetch.fetch(), writes);
        QCoro::Task<> refreshing = store.refresh();
        store.clear(); // signed out while the fetch was under way
        fetch.release();
        async::runToCompletion(std::move(refreshing));
        EXPECT_EQ(writes->count, 0);
        EXPECT_EQ(writes->value, std::nullopt);
        EXPECT_EQ(writes->error, std::nullopt);
    }

    // Work started after the bump writes as usual.
    HeldFetch fetch;
    auto writes = std::make_shared<Writes>();
    CounterStore store(fetch.fetch(), writes);
    store.clear();
    // The guard is built in this call, after the bump, so it takes the new generation as its own
    // and reads as current.
    QCoro::Task<> refreshing = store.refresh();
    fetch.release();
    async::runToCompletion(std::move(refreshing));
    EXPECT_EQ(writes->value, 7);
}

TEST(AsyncGuard, AnOwnerDestroyedMidAwaitMeansNothingIsDone)
{
    const std::function<int()> answers[] = {
        [] { return 7; },
        [] () -> int { throw std::runtime_error("late failure"); },
    };
    for (const auto &answer : answers) {
        HeldFetch fetch;
        fetch.answer = answer;
        auto writes = std::make_shared<Writes>();
        auto store = std::make_unique<CounterStore>(fetch.fetch(), writes);
        QCoro::Task<> refreshing = store->refresh();
        // The suspended refresh() now holds a dangling `this`. The fetch has its own copies of
        // token and answer, and the test's reference keeps the Writes alive.
        store.reset();
        fetch.release();
        // The late runtime_error must not escape either: refresh() catches it, and report() finds
        // nobody to tell.
        EXPECT_NO_THROW(async::runToCompletion(std::move(refreshing)));
        EXPECT_EQ(writes->count, 0);
    }
}

TEST(AsyncGuard, AGuardWithoutAGenerationFollowsItsOwnerOnly)
{
    auto owner = std::make_unique<QObject>();
    const async::Guard guard(owner.get());
    EXPECT_TRUE(guard.isCurrent());
    EXPECT_TRUE(guard.ownerAlive());
    owner.reset();
    EXPECT_FALSE(guard.isCurrent());
    EXPECT_FALSE(guard.ownerAlive());

    // With a generation, the owner outlives the bump: it may still undo its own set-up.
    QObject store;
    async::Generation generation;
    // The two questions part here: isCurrent() turns false with the bump, while ownerAlive()
    // follows the object alone.
    const async::Guard watching(&store, generation);
    generation.bump();
    EXPECT_FALSE(watching.isCurrent());
    EXPECT_TRUE(watching.ownerAlive());
}

namespace {

// The smallest store that runs its work through async::Work; `write` is what it does with a value
// (it may fail too), and `filter` what a failure's sentence passes through.
class WorkStore final : public QObject
{
public:
    WorkStore(CounterStore::Fetch fetch, std::shared_ptr<Writes> writes, async::SentenceFilter filter = {})
        : m_fetch(std::move(fetch))
        , m_writes(std::move(writes))
        , m_filter(std::move(filter))
    {
    }

    // Looked up when a value arrives, not when the work starts, so a test can replace it after
    // construction, for example with one that throws.
    std::function<void(int)> write = [this](int value) {
        m_writes->value = value;
        ++m_writes->count;
    };

    QCoro::Task<> refresh()
    {
        const async::Work work(this, m_generation, lcFoundation(), QStringLiteral("refreshing the counter"), m_filter);
        auto fetching = m_fetch();
        // The value callback goes through `this` and relies on then() not calling it once the
        // store is gone. The sentence callback holds its own reference to the Writes and needs no
        // store.
        auto refreshing = work.then(
            std::move(fetching), [this](int value) { write(value); },
            [writes = m_writes](const QString &sentence) {
                writes->error = sentence;
                ++writes->count;
            });
        // A cancellation comes out of this await and ends the task with CancelledError, whereas
        // CounterStore::refresh() catches it and ends normally.
        co_await std::move(refreshing);
    }

    // A failure caught by hand, routed as then() routes one; `clearedMeanwhile`: the store was
    // cleared between the work's start and its failure.
    QCoro::Task<> route(std::exception_ptr failure, bool clearedMeanwhile)
    {
        // Made before the optional clear(), so that the bump leaves this work one generation
        // behind, as if the store had been cleared while the work ran.
        const async::Work work(this, m_generation, lcFoundation(), QStringLiteral("counting by hand"), m_filter);
        if (clearedMeanwhile)
            clear();
        auto routing = work.fail(std::move(failure), [writes = m_writes](const QString &sentence) {
            writes->error = sentence;
            ++writes->count;
        });
        co_await std::move(routing);
    }

    void clear() { m_generation.bump(); }

private:
    CounterStore::Fetch m_fetch;
    std::shared_ptr<Writes> m_writes;
    async::SentenceFilter m_filter;
    async::Generation m_generation;
};

// Never suspends: an exception from `answer` is kept in the finished task and surfaces when that
// task is awaited. The function is taken by value so that the frame owns it.
QCoro::Task<int> answerAtOnce(std::function<int()> answer)
{
    co_return answer();
}

} // namespace

TEST(AsyncWork, HowTheWorkEndsIsRoutedByItsKind)
{
    struct Case
    {
        const char *name;
        std::function<int()> answer;
        std::function<void(int)> write; // none: the store's own
        std::optional<int> value;
        std::optional<QString> shown;
        std::optional<QString> warning; // the one warning under dovrin.foundation
        bool cancelled = false;
    };
    const auto appError = [] () -> int { throw AppError(QStringLiteral("GitHub timed out.")); };
    // The log wording tells the kinds apart: an AppError gives "failed: " and its sentence,
    // another exception "failed unexpectedly: " and its what() text. In the case where writing
    // fails, the fetch does answer 7, but `write` throws before storing it, so the value stays
    // empty and the sentence is the one write.
    const Case cases[] = {
        {"a success writes its value", [] { return 7; }, {}, 7, std::nullopt, std::nullopt},
        {"an app error shows its sentence", appError, {}, std::nullopt, QStringLiteral("GitHub timed out."),
         QStringLiteral("refreshing the counter failed: GitHub timed out.")},
        {"anything else shows the generic sentence, and its text goes to the log",
         [] () -> int { throw std::runtime_error("index 12 out of range"); }, {}, std::nullopt,
         async::genericFailureSentence(), QStringLiteral("refreshing the counter failed unexpectedly: index 12 out of range")},
        {"a failure while writing the value is routed too", [] { return 7; },
         [](int) { throw AppError(QStringLiteral("The cache could not be written.")); }, std::nullopt,
         QStringLiteral("The cache could not be written."),
         QStringLiteral("refreshing the counter failed: The cache could not be written.")},
        {"a cancellation passes through and shows nothing", [] () -> int { throw CancelledError(); }, {},
         std::nullopt, std::nullopt, std::nullopt, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CapturedLog log;
        HeldFetch fetch;
        fetch.answer = c.answer;
        auto writes = std::make_shared<Writes>();
        WorkStore store(fetch.fetch(), writes);
        if (c.write)
            store.write = c.write;
        QCoro::Task<> refreshing = store.refresh();
        EXPECT_EQ(writes->count, 0) << "nothing before the fetch answers";
        fetch.release();
        if (c.cancelled)
            EXPECT_THROW(async::runToCompletion(std::move(refreshing)), CancelledError);
        else
            EXPECT_NO_THROW(async::runToCompletion(std::move(refreshing)));

        EXPECT_EQ(writes->value, c.value);
        EXPECT_EQ(writes->error, c.shown);
        // Reads as (value or shown) ? 1 : 0. Only the cancellation has neither and expects 0; a
        // success and a failure each expect a single write.
        EXPECT_EQ(writes->count, c.value || c.shown ? 1 : 0);
        const QStringList warnings = log.texts(foundationCategory, QtWarningMsg);
        // Compares the whole list, so a second or unexpected warning fails the case as well as a
        // wrong text.
        EXPECT_EQ(warnings, c.warning ? QStringList{*c.warning} : QStringList()) << warnings.join(u'\n').toStdString();
    }
}

TEST(AsyncWork, StaleWorkWritesNothingButIsLogged)
{
    // The order matters: the log check at the end expects a warning for index 1, the answer that
    // throws, and none for index 0.
    const std::function<int()> answers[] = {
        [] { return 7; },
        [] () -> int { throw AppError(QStringLiteral("GitHub timed out.")); },
    };
    enum class Staling { Cleared, OwnerGone };
    for (const Staling staling : {Staling::Cleared, Staling::OwnerGone}) {
        for (std::size_t a = 0; a < std::size(answers); ++a) {
            SCOPED_TRACE(testing::Message() << (staling == Staling::Cleared ? "cleared" : "owner gone") << ", answer " << a);
            const CapturedLog log;
            HeldFetch fetch;
            fetch.answer = answers[a];
            auto writes = std::make_shared<Writes>();
            auto store = std::make_unique<WorkStore>(fetch.fetch(), writes);
            QCoro::Task<> refreshing = store->refresh();
            if (staling == Staling::Cleared)
                store->clear(); // signed out while the fetch was under way
            else
                store.reset();
            fetch.release();
            EXPECT_NO_THROW(async::runToCompletion(std::move(refreshing)));
            EXPECT_EQ(writes->count, 0);
            EXPECT_EQ(writes->value, std::nullopt);
            EXPECT_EQ(writes->error, std::nullopt);
            // The failure still reaches the log: only its sentence has nobody to show it.
            EXPECT_EQ(log.texts(foundationCategory, QtWarningMsg).size(), a == 1 ? 1 : 0);
        }
    }
}

TEST(AsyncWork, AFailureSentencePassesThroughTheFilter)
{
    struct Case
    {
        const char *name;
        std::function<std::optional<QString>(std::optional<QString>)> filter;
        bool clearsMeanwhile = false;
        std::optional<QString> shown;
    };
    const Case cases[] = {
        {"kept", [](std::optional<QString> sentence) { return sentence; }, false, QStringLiteral("GitHub timed out.")},
        {"said otherwise", [](std::optional<QString>) { return std::optional(QStringLiteral("Sign in again.")); },
         false, QStringLiteral("Sign in again.")},
        {"dropped", [](std::optional<QString>) { return std::optional<QString>(); }, false, std::nullopt},
        {"cleared while the filter asked", [](std::optional<QString> sentence) { return sentence; }, true, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HeldFetch asking; // what the filter waits on
        auto writes = std::make_shared<Writes>();
        std::exception_ptr seen;
        // The filter has to exist before the store it clears, so it captures this pointer by
        // reference, and the pointer is filled in before refresh() can run the filter.
        WorkStore *storePointer = nullptr;
        // Captures the locals by reference, which holds because the refresh is run to completion
        // within the same iteration.
        async::SentenceFilter filter = [&](std::exception_ptr failure,
                                           std::optional<QString> sentence) -> QCoro::Task<std::optional<QString>> {
            seen = failure;
            auto waiting = asking.fetch()();
            co_await std::move(waiting);
            // Clears after the filter has woken but before it returns. The sentence is kept, yet
            // must not be shown, so currency has to be checked after the filter's answer and not
            // only before asking it.
            if (c.clearsMeanwhile)
                storePointer->clear();
            co_return c.filter(std::move(sentence));
        };
        // The fetch fails without suspending, so the filter has already been called and is waiting
        // on `asking` by the time refresh() returns. That is why `seen` can be checked before the
        // release.
        WorkStore store([] { return answerAtOnce([] () -> int { throw AppError(QStringLiteral("GitHub timed out.")); }); },
                        writes, filter);
        storePointer = &store;
        QCoro::Task<> refreshing = store.refresh();
        EXPECT_EQ(writes->count, 0) << "nothing before the filter answers";
        // Must hold before the next line, since rethrowing a null exception pointer is undefined.
        ASSERT_TRUE(seen);
        EXPECT_THROW(std::rethrow_exception(seen), AppError);
        asking.release();
        async::runToCompletion(std::move(refreshing));
        EXPECT_EQ(writes->error, c.shown);
    }
}

TEST(AsyncWork, AFailureCaughtByHandIsRoutedTheSameWay)
{
    struct Case
    {
        const char *name;
        std::exception_ptr failure;
        bool cleared;
        std::optional<QString> shown;
        qsizetype warnings;
    };
    // Clearing takes away the sentence but not the warning, so the last case shows nothing and
    // still logs once. A null failure and a cancellation do neither, and here the cancellation
    // must not come out of the task, unlike with then().
    const Case cases[] = {
        {"no failure", nullptr, false, std::nullopt, 0},
        {"a cancellation", std::make_exception_ptr(CancelledError()), false, std::nullopt, 0},
        {"an app error", std::make_exception_ptr(AppError(QStringLiteral("Not found."))), false,
         QStringLiteral("Not found."), 1},
        {"an app error after a clear", std::make_exception_ptr(AppError(QStringLiteral("Not found."))), true,
         std::nullopt, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CapturedLog log;
        auto writes = std::make_shared<Writes>();
        // This fetch is not called: route() hands its failure straight to fail().
        WorkStore store([] { return answerAtOnce([] { return 1; }); }, writes);
        QCoro::Task<> routing = store.route(c.failure, c.cleared);
        async::runToCompletion(std::move(routing));
        EXPECT_EQ(writes->error, c.shown);
        EXPECT_EQ(log.texts(foundationCategory, QtWarningMsg).size(), c.warnings);
    }
}

TEST(AsyncDetach, AFailureNobodyCaughtIsLogged)
{
    struct Case
    {
        const char *name;
        std::function<void()> fail;
        std::optional<QString> warning;
    };
    const Case cases[] = {
        {"an app error", [] { throw AppError(QStringLiteral("The keychain is locked.")); },
         QStringLiteral("saving the token failed: The keychain is locked.")},
        {"anything else", [] { throw std::logic_error("no such row"); },
         QStringLiteral("saving the token failed unexpectedly: no such row")},
        {"a cancellation", [] { throw CancelledError(); }, std::nullopt},
        {"no failure", [] {}, std::nullopt},
    };
    // A real sleep of 1 ms may be over before its timer is set on a slow machine, and then ends at
    // once; the override always lets the event loop turn first.
    const async::ScopedSleepOverride laterTurn;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CapturedLog log;
        bool ended = false;
        // Fails on a later turn of the event loop, long after detach() returned.
        async::detach(
            [](std::function<void()> fail, bool *done) -> QCoro::Task<> {
                // The lambda captures nothing and gets its data as parameters, because the closure
                // is a temporary that is gone when the coroutine wakes, while parameters live in
                // the frame.
                co_await async::sleepFor(1ms);
                *done = true;
                // Comes after the flag is set, since a throw would skip the assignment and leave
                // the wait below to run out its 20 seconds.
                fail();
            }(c.fail, &ended),
            lcFoundation(), QStringLiteral("saving the token"));
        EXPECT_FALSE(ended);
        ASSERT_TRUE(spinUntil([&] { return ended; }));
        // `ended` only says that the body woke, as it is set before the failure is thrown. One
        // more pass lets anything still queued run before the log is read.
        QCoreApplication::processEvents();
        const QStringList warnings = log.texts(foundationCategory, QtWarningMsg);
        if (c.warning)
            EXPECT_EQ(warnings, QStringList{*c.warning});
        else
            EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
    }
}

TEST(AsyncDetach, ATaskThatFailsAtOnceIsLoggedToo)
{
    const CapturedLog log;
    // The unreachable co_return is what makes this lambda a coroutine. Without it the exception
    // would leave the call itself, before detach() had a task to watch. The log is read with no
    // event loop turn in between, so the failure must be logged within detach().
    async::detach([]() -> QCoro::Task<> { throw std::runtime_error("failed before any await"); co_return; }(),
                  lcFoundation(), QStringLiteral("starting up"));
    EXPECT_EQ(log.texts(foundationCategory, QtWarningMsg),
              QStringList{QStringLiteral("starting up failed unexpectedly: failed before any await")});
}

TEST(AsyncFailureSentence, NeverShowsTheTextOfAnUnknownException)
{
    const CapturedLog log;
    EXPECT_EQ(async::failureSentence(nullptr, lcFoundation()), std::nullopt);
    EXPECT_EQ(async::failureSentence(std::make_exception_ptr(CancelledError()), lcFoundation()), std::nullopt);
    EXPECT_EQ(async::failureSentence(std::make_exception_ptr(AppError(QStringLiteral("Rate limit exceeded."))),
                                     lcFoundation()),
              QStringLiteral("Rate limit exceeded."));
    // Read before the unknown exception is passed in, so it covers the three calls above:
    // failureSentence() does not itself log an app error, though Guard::report() does.
    EXPECT_TRUE(log.texts(foundationCategory, QtWarningMsg).isEmpty());
    EXPECT_EQ(async::failureSentence(std::make_exception_ptr(std::runtime_error("disk full")), lcFoundation()),
              async::genericFailureSentence());
    const QStringList warnings = log.texts(foundationCategory, QtWarningMsg);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().contains(QStringLiteral("disk full")));
}

namespace {

// What a piece of an owner's work saw when it woke: whether it ended and its owner read as alive.
struct Woken
{
    int ended = 0;
    int cancelled = 0;
    int ownerAliveWhenWoken = 0;
};

QCoro::Task<> sleepForOwner(const QObject *owner, CancellationToken token, std::shared_ptr<Woken> woken)
{
    const async::Guard guard(owner);
    try {
        co_await async::sleepFor(std::chrono::hours(1), std::move(token));
    } catch (const CancelledError &) {
        ++woken->cancelled;
    }
    // Asks the guard and never dereferences `owner`, which may be gone by now.
    if (guard.ownerAlive())
        ++woken->ownerAliveWhenWoken;
    ++woken->ended;
}

QCoro::Task<> groupForOwner(const QObject *owner, CancellationToken token, std::shared_ptr<Woken> woken)
{
    TaskGroup group(token);
    // The spawned lambda only forwards its captures to a coroutine that takes them by value, so
    // the sleeps do not depend on the closure.
    for (int i = 0; i < 2; ++i)
        group.spawn([owner, woken](CancellationToken child) { return sleepForOwner(owner, std::move(child), woken); });
    try {
        co_await group.wait();
    } catch (const CancelledError &) {
        ++woken->cancelled;
    }
    ++woken->ended;
}

} // namespace

TEST(AsyncLifetime, WorkOfAnOwnerThatGoesEndsThenWithoutAnotherTurnOfTheEventLoop)
{
    auto owner = std::make_unique<QObject>();
    const CancellationToken lifetime;
    // Ties the token to the object: destroying the owner ends `lifetime`, and with it the child
    // tokens handed out below.
    async::endWithOwner(owner.get(), lifetime);
    const auto woken = std::make_shared<Woken>();
    // One sleep on a child of the lifetime, and a group of two under another child.
    sleepForOwner(owner.get(), lifetime.child(), woken);
    groupForOwner(owner.get(), lifetime.child(), woken);
    EXPECT_EQ(woken->ended, 0);

    owner.reset();
    // One for the lone sleep, two for the group's sleeps and one for the group itself. No events
    // are processed in between, so all four have to finish inside owner.reset().
    EXPECT_EQ(woken->ended, 4);
    // The three sleeps each took the cancellation; the group's children caught theirs, so the
    // group's wait ends without one of its own.
    EXPECT_EQ(woken->cancelled, 3);
    // Woken once its guards read it as gone: nothing of it is touched.
    EXPECT_EQ(woken->ownerAliveWhenWoken, 0);
    EXPECT_TRUE(lifetime.endsAtOnce());
}

TEST(AsyncLifetime, AGrandchildEndsWithItsAncestorOnceTheTokenBetweenIsGone)
{
    const CancellationToken lifetime;
    // Held in an optional so that the middle token can be destroyed while the tokens on either
    // side of it live on.
    std::optional<CancellationToken> between = lifetime.child();
    const CancellationToken work = between->child();
    between.reset();
    // The end has to reach `work` although no handle to the token between them is left, and has to
    // arrive as an end, not as a plain cancel.
    lifetime.end();
    EXPECT_TRUE(work.isCancelled());
    EXPECT_TRUE(work.endsAtOnce());
}

TEST(AsyncLifetime, APlainCancelStillWakesFromTheEventLoop)
{
    QObject owner;
    const CancellationToken token;
    const auto woken = std::make_shared<Woken>();
    sleepForOwner(&owner, token.child(), woken);
    // Unlike end(), cancel() must not resume the sleeper before it returns. The coroutine wakes in
    // processEvents(), with the owner still there, hence the 1 for ownerAliveWhenWoken.
    token.cancel();
    EXPECT_EQ(woken->ended, 0) << "woken inside cancel()";
    EXPECT_FALSE(token.endsAtOnce());
    QCoreApplication::processEvents();
    EXPECT_EQ(woken->ended, 1);
    EXPECT_EQ(woken->cancelled, 1);
    EXPECT_EQ(woken->ownerAliveWhenWoken, 1);
}
