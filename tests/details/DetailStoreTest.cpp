// The item detail store: when a held detail is fresh enough to skip the request, what a fetch's
// success, empty answer, failure and cancellation leave behind, one request per id at a time, the
// cache file of the most recently fetched details (and memory kept to the same number), and
// sign-out or a clear while a fetch or a write is under way.
#include "platform/Preferences.h"
#include "details/DetailStore.h"

#include "FakeDetailFetch.h"
#include "foundation/Files.h"
#include "github/AuthStore.h"
#include "storage/StorageSettings.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QSignalSpy>

#include <atomic>

namespace {

// Carries no milliseconds, so it equals exactly what the cache file gives back, since the file
// keeps times to the whole second. It is also the default update time of a sample detail and the
// clock's starting value.
const QDateTime t0 = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

// Only the body, checks and update time vary, so two samples have equal recent comments. Leaving
// out `updatedAt` gives t0; a detail without an update time needs an explicit std::nullopt.
ItemDetail sampleDetail(const QString &body, std::optional<ItemDetail::CheckState> checks = std::nullopt,
                        std::optional<QDateTime> updatedAt = t0)
{
    ItemDetail detail;
    detail.body = body;
    detail.commentCount = 1;
    detail.recentComments = {Comment{QUrl(QStringLiteral("https://github.com/acme/web/issues/1#c1")),
                                     Person{QStringLiteral("ada"), std::nullopt,
                                            QUrl(QStringLiteral("https://avatars.example/ada"))},
                                     QStringLiteral("Looks good"), t0.addSecs(-60)}};
    detail.checks = checks;
    detail.updatedAt = updatedAt;
    return detail;
}

class DetailStoreTest : public testing::Test
{
protected:
    // Without a token, load() asks for nothing even when forced, so every test starts signed in.
    void SetUp() override { m_auth.setToken(QStringLiteral("test-token")); }

    // Each call gives a store with empty memory over the same fake fetch, clock and cache file.
    // Calling it a second time therefore stands for a restart of the application.
    std::unique_ptr<DetailStore> makeStore()
    {
        // Filled by position: the fetch first, then the function that writes the file. A
        // reordering of the members of Dependencies has to be followed here.
        DetailStore::Dependencies dependencies{
            m_github.fetch(),
            [this](const QString &path, const QByteArray &bytes) {
                // Throws before the file is touched or the write is counted, so a failed write
                // leaves no file behind and m_writes counts only writes that finished.
                if (m_writeFails)
                    throw AppError(QStringLiteral("The disk is full."));
                files::writeAtomically(path, bytes);
                ++m_writes;
            }};
        // Looked at once, while the store is being built. A test has to set m_readHeld before
        // makeStore(); changing it later does not affect a store that already exists.
        if (m_readHeld)
            dependencies.readCache = [this](const QString &path) {
                // Tells the test that the read has begun, then blocks until the test lets it end.
                // This works only off the test's own thread, because that thread is the one that
                // releases m_readMayEnd.
                m_readStarted.release();
                m_readMayEnd.acquire();
                return DetailStore::readCacheFile(path);
            };
        auto store = std::make_unique<DetailStore>(m_auth, std::move(dependencies));
        // Reads m_now at each call, so a test ages a held detail by assigning m_now, without
        // waiting.
        store->setClock([this] { return m_now; });
        return store;
    }

    //! Fetches `id` at m_now with `answer`, to its end.
    void fetch(DetailStore &store, const QString &id, std::optional<ItemDetail> answer)
    {
        // The answer stays in m_answer afterwards, so a later load() in the same test receives it
        // again unless the test sets another one. The load is forced, so it asks even when the
        // held detail is still fresh.
        m_answer = std::move(answer);
        async::runToCompletion(store.load(id, std::nullopt, true));
    }

    // A fetch only queues the write of the file. Tests call this before they look at the file, or
    // they may see the state before the fetch.
    static void flush(DetailStore &store) { async::runToCompletion(store.cacheWritten()); }

    // A missing or unparsable file gives an empty object, so a test that expects entries fails on
    // its comparison and not on a read error.
    static QJsonObject fileObject()
    {
        return QJsonDocument::fromJson(files::readIfPresent(DetailStore::cachePath()).value_or(QByteArray())).object();
    }

    // The order of these members matters: m_auth is built from m_preferences, and the references
    // further down bind to members of m_github, so each has to come after what it uses.
    Preferences m_preferences;
    AuthStore m_auth { m_preferences };
    FakeDetailFetch m_github;
    //! Whether the next stores' file reads wait for the test to let them end.
    bool m_readHeld = false;
    // Both semaphores start at zero, so whichever side acquires first waits for the other side's
    // release.
    QSemaphore m_readStarted;
    QSemaphore m_readMayEnd;
    // This and the next four names are references into m_github, not copies. Assigning to them
    // changes what the fake does on its next request.
    DetailGate &m_gate = m_github.gate;
    bool &m_gated = m_github.gated;
    QStringList &m_asked = m_github.asked;
    std::optional<ItemDetail> &m_answer = m_github.answer;
    std::exception_ptr &m_failure = m_github.failure;
    QDateTime m_now = t0;
    // Atomic, as is the flag below, so that the write function may run on another thread while the
    // test reads the count or sets the flag.
    std::atomic<int> m_writes{0};
    //! Whether the stores' writes fail, as on a full disk.
    std::atomic<bool> m_writeFails{false};
};

// --- Freshness -----------------------------------------------------------------------------------

TEST_F(DetailStoreTest, FreshnessFollowsTheChecksThenTheKnownUpdateThenTheDay)
{
    using State = ItemDetail::CheckState;
    // The rows fix three rules in order. Pending or expected checks are fresh for less than 120 s,
    // whatever the known update. Otherwise, when both update times exist, the detail is fresh at
    // any age unless the known one is later than its own. When either is missing, it is fresh for
    // less than 86400 s. Both limits are exclusive: 119.9 is fresh, 120 is not.
    const struct
    {
        const char *what;
        std::optional<State> checks;
        std::optional<QDateTime> detailUpdated;
        double age;
        std::optional<QDateTime> known;
        bool fresh;
    } cases[] = {
        {"checks pending, 119.9 s", State::Pending, t0, 119.9, std::nullopt, true},
        {"checks pending, 120 s", State::Pending, t0, 120, std::nullopt, false},
        {"checks expected, 119.9 s", State::Expected, t0, 119.9, t0, true},
        {"checks pending, 120 s, known update equal", State::Pending, t0, 120, t0, false},
        {"checks failing, known update equal, three days", State::Failure, t0, 3 * 86400, t0, true},
        {"checks passing, known update earlier, three days", State::Success, t0, 3 * 86400, t0.addSecs(-5), true},
        {"known update a second later, a second old", State::Success, t0, 1, t0.addSecs(1), false},
        {"no known update, just under a day", std::nullopt, t0, 86399.9, std::nullopt, true},
        {"no known update, one day", std::nullopt, t0, 86400, std::nullopt, false},
        {"detail without its update time, just under a day", std::nullopt, std::nullopt, 86399.9, t0, true},
        {"detail without its update time, one day", std::nullopt, std::nullopt, 86400, t0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto store = makeStore();
        // The previous row moved the clock. Without this reset, the row after a three-day one
        // would stamp its fetch three days late, and the detail's age would come out wrong.
        m_now = t0;
        fetch(*store, QStringLiteral("I_1"), sampleDetail(QStringLiteral("body"), c.checks, c.detailUpdated));
        // Goes through milliseconds to keep the tenths: 119.9 s becomes about 119900 ms, still
        // under the limit of 120000 ms, where whole seconds could not come so close to it.
        m_now = t0.addMSecs(qint64(c.age * 1000));
        EXPECT_EQ(store->isFresh(QStringLiteral("I_1"), c.known), c.fresh);
        EXPECT_FALSE(store->isFresh(QStringLiteral("I_other"), c.known)) << "nothing held is never fresh";
        // load() asks exactly when the detail is not fresh.
        m_asked.clear();
        // The list was emptied because fetch() above made a request of its own, which would
        // otherwise be counted. A stale row's load receives the same detail again, as m_answer
        // still holds it.
        async::runToCompletion(store->load(QStringLiteral("I_1"), c.known));
        EXPECT_EQ(m_asked.size(), c.fresh ? 0 : 1);
        // Also drops the queued write and the file, so no row leaves anything on disk for the
        // next.
        store->removeAll();
    }
}

TEST_F(DetailStoreTest, AForcedLoadFetchesAFreshDetailButNeverWithoutAToken)
{
    auto store = makeStore();
    fetch(*store, QStringLiteral("I_1"), sampleDetail(QStringLiteral("first")));
    ASSERT_TRUE(store->isFresh(QStringLiteral("I_1"), std::nullopt));
    m_answer = sampleDetail(QStringLiteral("second"));
    async::runToCompletion(store->load(QStringLiteral("I_1"), std::nullopt, true));
    // One request from fetch() and one from the forced load, which went out although the detail
    // was fresh.
    EXPECT_EQ(m_asked.size(), 2);
    EXPECT_EQ(store->detail(QStringLiteral("I_1"))->body, QStringLiteral("second"));

    m_auth.setToken(std::nullopt);
    // Created after the token is taken away, so it counts only signals sent by the load that
    // follows.
    QSignalSpy changed(store.get(), &DetailStore::itemChanged);
    // An id that was never held, and a forced load, rule out freshness as the reason for sending
    // nothing; only the missing token remains.
    async::runToCompletion(store->load(QStringLiteral("I_2"), std::nullopt, true));
    EXPECT_EQ(m_asked.size(), 2);
    EXPECT_TRUE(store->loading().isEmpty());
    EXPECT_FALSE(store->error(QStringLiteral("I_2")));
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(DetailStoreTest, ASecondLoadOfAnIdBeingFetchedSendsNothingEvenForced)
{
    auto store = makeStore();
    // Holds the fake's answer back until the gate opens, which keeps the first load under way
    // while the second one is made.
    m_gated = true;
    m_answer = sampleDetail(QStringLiteral("body"));
    // A QCoro task starts running when it is called, not when it is awaited, so the id is already
    // marked as loading on the next line.
    QCoro::Task<> first = store->load(QStringLiteral("I_1"));
    EXPECT_TRUE(store->isLoading(QStringLiteral("I_1")));
    // Runs to its end while the gate is still closed. If the second load waited for the first,
    // this line would never return.
    async::runToCompletion(store->load(QStringLiteral("I_1"), std::nullopt, true));
    EXPECT_EQ(m_asked, QStringList{QStringLiteral("I_1")});
    EXPECT_EQ(store->detail(QStringLiteral("I_1")), nullptr) << "the second load does not wait for the first";
    m_gate.open();
    async::runToCompletion(std::move(first));
    EXPECT_FALSE(store->isLoading(QStringLiteral("I_1")));
    ASSERT_NE(store->detail(QStringLiteral("I_1")), nullptr);
    EXPECT_EQ(store->fetchedAt().value(QStringLiteral("I_1")), t0);
}

// --- Outcomes --------------------------------------------------------------------------------------

TEST_F(DetailStoreTest, AFailureKeepsTheOlderDetailAndSetsTheSentenceUntilAFetchSucceeds)
{
    auto store = makeStore();
    fetch(*store, QStringLiteral("I_1"), sampleDetail(QStringLiteral("old")));

    // A set failure wins over m_answer, which still holds the old detail. The text of an AppError
    // is meant for the user and reaches error() unchanged.
    m_failure = std::make_exception_ptr(AppError(QStringLiteral("GitHub timed out. Try again in a moment.")));
    async::runToCompletion(store->load(QStringLiteral("I_1"), std::nullopt, true));
    EXPECT_EQ(store->error(QStringLiteral("I_1")), QStringLiteral("GitHub timed out. Try again in a moment."));
    EXPECT_EQ(store->detail(QStringLiteral("I_1"))->body, QStringLiteral("old"));
    EXPECT_FALSE(store->isLoading(QStringLiteral("I_1")));

    // A node that is gone answers with no detail: the error goes, the older detail stays.
    m_failure = nullptr;
    fetch(*store, QStringLiteral("I_1"), std::nullopt);
    EXPECT_FALSE(store->error(QStringLiteral("I_1")));
    EXPECT_EQ(store->detail(QStringLiteral("I_1"))->body, QStringLiteral("old"));

    // Not an AppError, so its text is replaced by the generic sentence before it is stored.
    m_failure = std::make_exception_ptr(std::runtime_error("socket exploded"));
    async::runToCompletion(store->load(QStringLiteral("I_1"), std::nullopt, true));
    EXPECT_EQ(store->error(QStringLiteral("I_1")), async::genericFailureSentence()) << "a programmer's text is not shown";

    m_failure = nullptr;
    fetch(*store, QStringLiteral("I_1"), sampleDetail(QStringLiteral("new")));
    EXPECT_FALSE(store->error(QStringLiteral("I_1")));
    EXPECT_EQ(store->detail(QStringLiteral("I_1"))->body, QStringLiteral("new"));
}

TEST_F(DetailStoreTest, ACancelledLoadRecordsNothingAndDoesNotBlockTheNext)
{
    auto store = makeStore();
    m_gated = true;
    m_answer = sampleDetail(QStringLiteral("body"));
    CancellationToken token;
    QCoro::Task<> leaving = store->load(QStringLiteral("I_1"), std::nullopt, false, token);
    // Cancels while the fetch is waiting at the gate. Opening the gate then lets the load resume
    // and notice the cancellation, even though an answer is there for it.
    token.cancel();
    m_gate.open();
    // The cancellation goes to whoever awaits the load and is not stored as an error of the item.
    EXPECT_THROW(async::runToCompletion(std::move(leaving)), CancelledError);
    EXPECT_FALSE(store->isLoading(QStringLiteral("I_1")));
    EXPECT_FALSE(store->error(QStringLiteral("I_1")));
    EXPECT_EQ(store->detail(QStringLiteral("I_1")), nullptr);

    m_gated = false;
    // Not forced: with nothing held the id is not fresh, so it is asked again. That makes two
    // requests, because the cancelled load had already sent its own before it was stopped.
    async::runToCompletion(store->load(QStringLiteral("I_1")));
    EXPECT_EQ(m_asked.size(), 2);
    EXPECT_NE(store->detail(QStringLiteral("I_1")), nullptr);
}

// --- The cache file --------------------------------------------------------------------------------

TEST_F(DetailStoreTest, TheFileIsReadBackByTheNextStoreToTheWholeSecond)
{
    EXPECT_EQ(DetailStore::cachePath(), files::bundleFolder() + QStringLiteral("/Details.json"));
    // A part of a second that the file drops: a fetch at 09:00:00.750 is written as 09:00:00Z and
    // read back as t0, and the one five seconds later is read back as t0 plus 5 s.
    m_now = t0.addMSecs(750);
    {
        auto store = makeStore();
        fetch(*store, QStringLiteral("I_1"), sampleDetail(QStringLiteral("issue body")));
        ItemDetail pull = sampleDetail(QStringLiteral("pull body"), ItemDetail::CheckState::Pending, std::nullopt);
        pull.headRef = QStringLiteral("feature");
        pull.baseRef = QStringLiteral("main");
        m_now = m_now.addSecs(5);
        fetch(*store, QStringLiteral("PR_1"), pull);
        // True although nothing has been written yet: a queued write already counts, and stays
        // queued here until flush() waits for it.
        EXPECT_TRUE(store->isWritingCache());
        flush(*store);
        EXPECT_EQ(m_writes, 1) << "two fetches in one turn make one write";
    }
    const QJsonObject file = fileObject();
    // QJsonObject returns its keys sorted, so the expected lists have to be alphabetical, whatever
    // order the fetches had.
    EXPECT_EQ(file.keys(), (QStringList{QStringLiteral("I_1"), QStringLiteral("PR_1")}));
    const QJsonObject entry = file.value(QStringLiteral("I_1")).toObject();
    EXPECT_EQ(entry.keys(), (QStringList{QStringLiteral("detail"), QStringLiteral("fetchedAt")}));
    EXPECT_EQ(entry.value(QStringLiteral("fetchedAt")).toString(), QStringLiteral("2026-03-02T09:00:00Z"));
    EXPECT_FALSE(entry.value(QStringLiteral("detail")).toObject().contains(QStringLiteral("headRef")))
        << "absent optionals are left out";
    EXPECT_EQ(file.value(QStringLiteral("PR_1")).toObject().value(QStringLiteral("detail")).toObject().value(
                  QStringLiteral("checks")),
              QStringLiteral("PENDING"));

    auto again = makeStore();
    QSignalSpy changed(again.get(), &DetailStore::itemChanged);
    QCoro::Task<> reading = again->loadCache();
    EXPECT_TRUE(again->details().isEmpty()) << "decoded on a worker, applied on a later turn";
    async::runToCompletion(std::move(reading));
    // One signal for the whole file, not one for each detail read from it.
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(again->details().size(), 2);
    EXPECT_EQ(again->detail(QStringLiteral("I_1"))->body, QStringLiteral("issue body"));
    // The sample's comments do not depend on its body, so a sample with an empty body serves for
    // the comparison.
    EXPECT_EQ(again->detail(QStringLiteral("I_1"))->recentComments, sampleDetail({}).recentComments);
    EXPECT_EQ(again->detail(QStringLiteral("PR_1"))->headRef, QStringLiteral("feature"));
    EXPECT_EQ(again->fetchedAt().value(QStringLiteral("I_1")), t0);
    EXPECT_EQ(again->fetchedAt().value(QStringLiteral("PR_1")), t0.addSecs(5));
    EXPECT_EQ(m_writes, 1) << "reading writes nothing";
}

TEST_F(DetailStoreTest, AMissingOrDamagedFileLeavesTheStoreEmptyAndSilent)
{
    QByteArray good;
    {
        auto store = makeStore();
        fetch(*store, QStringLiteral("I_1"), sampleDetail(QStringLiteral("a")));
        fetch(*store, QStringLiteral("I_2"), sampleDetail(QStringLiteral("b")));
        flush(*store);
        good = files::readFile(DetailStore::cachePath());
    }
    QByteArray badDate = good;
    badDate.replace("\"fetchedAt\":\"2026-03-02T09:00:00Z\"", "\"fetchedAt\":\"yesterday\"");
    // Guards the replacement above. If the file's format changed and the text no longer matched,
    // the case would run on an undamaged file and no longer test what it names. The same holds for
    // badEntry.
    ASSERT_NE(badDate, good);
    QByteArray badEntry = good;
    badEntry.replace("\"commentCount\":1", "\"commentCount\":\"one\"");
    ASSERT_NE(badEntry, good);
    const struct
    {
        const char *what;
        std::optional<QByteArray> contents;
    } cases[] = {{"missing", std::nullopt},
                 {"not JSON", QByteArray("{\"I_1\":{\"detail\":")},
                 {"a list", QByteArray("[]")},
                 {"one bad date", badDate},
                 {"one bad entry", badEntry}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Takes away the file left by the setup or by the previous case; the case without contents
        // depends on it.
        QFile::remove(DetailStore::cachePath());
        if (c.contents)
            files::writeAtomically(DetailStore::cachePath(), *c.contents);
        auto store = makeStore();
        async::runToCompletion(store->loadCache());
        EXPECT_TRUE(store->details().isEmpty());
        EXPECT_TRUE(store->fetchedAt().isEmpty());
        // The damage is not reported as an error of any item: the details are only a cache and can
        // be fetched again.
        EXPECT_TRUE(store->errors().isEmpty());
    }
}

TEST_F(DetailStoreTest, TheFileKeepsTheFiveHundredFetchedLastAndMemoryKeepsThemAll)
{
    auto store = makeStore();
    // Runs from 0 to 500 inclusive, which is 501 details, one more than the file takes. Each is
    // fetched a second after the one before, so it is certain which was fetched first.
    for (int i = 0; i <= 500; ++i) {
        m_now = t0.addSecs(i);
        fetch(*store, QStringLiteral("I_%1").arg(i), sampleDetail(QString::number(i)));
    }
    flush(*store);
    EXPECT_EQ(store->details().size(), 501);
    EXPECT_EQ(store->fetchedAt().size(), 501);
    EXPECT_NE(store->detail(QStringLiteral("I_0")), nullptr) << "the earliest fetched stays readable for the run";
    EXPECT_NE(store->detail(QStringLiteral("I_500")), nullptr);
    const QJsonObject file = fileObject();
    EXPECT_EQ(file.size(), 500);
    EXPECT_FALSE(file.contains(QStringLiteral("I_0")));
    EXPECT_TRUE(file.contains(QStringLiteral("I_1")));

    // Fetching the earliest again makes it the latest: the next earliest leaves the file instead.
    m_now = t0.addSecs(1000);
    fetch(*store, QStringLiteral("I_1"), sampleDetail(QStringLiteral("again")));
    m_now = t0.addSecs(1001);
    fetch(*store, QStringLiteral("I_0"), sampleDetail(QStringLiteral("back")));
    flush(*store);
    EXPECT_EQ(store->details().size(), 501);
    // By time of fetch the order is now I_0 at 1001 s, I_1 at 1000 s, then I_500 down to I_3. That
    // is 2 + 498 = 500 entries, which leaves I_2 as the one that does not fit.
    const QJsonObject later = fileObject();
    EXPECT_EQ(later.size(), 500);
    EXPECT_TRUE(later.contains(QStringLiteral("I_0")));
    EXPECT_TRUE(later.contains(QStringLiteral("I_1")));
    EXPECT_FALSE(later.contains(QStringLiteral("I_2")));
    EXPECT_TRUE(later.contains(QStringLiteral("I_3")));

    // A restart reads back the file's five hundred.
    auto reopened = makeStore();
    async::runToCompletion(reopened->loadCache());
    EXPECT_EQ(reopened->details().size(), 500);
    // The first store still holds I_2 in memory, but a new one knows only what the file holds.
    EXPECT_EQ(reopened->detail(QStringLiteral("I_2")), nullptr);
}

TEST_F(DetailStoreTest, DetailsFetchedWhileTheFileIsReadWinOverIt)
{
    {
        auto store = makeStore();
        fetch(*store, QStringLiteral("I_1"), sampleDetail(QStringLiteral("from the file")));
        fetch(*store, QStringLiteral("I_2"), sampleDetail(QStringLiteral("also from the file")));
        flush(*store);
    }
    auto store = makeStore();
    // Starts the read without waiting for it. The fetch below may end before or after the contents
    // of the file are applied, and its newer detail has to win in both cases.
    QCoro::Task<> reading = store->loadCache();
    m_now = t0.addSecs(30);
    fetch(*store, QStringLiteral("I_1"), sampleDetail(QStringLiteral("fetched now")));
    async::runToCompletion(std::move(reading));
    ASSERT_TRUE(store->detail(QStringLiteral("I_1")) && store->detail(QStringLiteral("I_2")));
    EXPECT_EQ(store->detail(QStringLiteral("I_1"))->body, QStringLiteral("fetched now"));
    // The time of the fetch has to come from the same source as the detail. With the file's t0
    // beside the new body, the detail would count as 30 s older than it is.
    EXPECT_EQ(store->fetchedAt().value(QStringLiteral("I_1")), t0.addSecs(30));
    EXPECT_EQ(store->detail(QStringLiteral("I_2"))->body, QStringLiteral("also from the file"));
    flush(*store);
    const auto reread = makeStore();
    async::runToCompletion(reread->loadCache());
    ASSERT_TRUE(reread->detail(QStringLiteral("I_2"))) << "the file kept what it had besides the new fetch";
    EXPECT_EQ(reread->detail(QStringLiteral("I_1"))->body, QStringLiteral("fetched now"));
}

TEST_F(DetailStoreTest, AFetchThatEndsBeforeTheFileIsReadDoesNotWriteOverIt)
{
    {
        auto store = makeStore();
        fetch(*store, QStringLiteral("I_1"), sampleDetail(QStringLiteral("from the file")));
        fetch(*store, QStringLiteral("I_2"), sampleDetail(QStringLiteral("also from the file")));
        flush(*store);
    }
    // Set before makeStore(), which is where the held read is put in place.
    m_readHeld = true;
    auto store = makeStore();
    QCoro::Task<> reading = store->loadCache();
    // Returns once the worker is inside the read, so the fetch that follows is certain to overlap
    // with it.
    m_readStarted.acquire();
    // The fetch and the write it would queue both get their turns while the file is still being read.
    fetch(*store, QStringLiteral("I_3"), sampleDetail(QStringLiteral("fetched now")));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(store->isWritingCache()) << "nothing is written over the file before it is read";
    // Has to come before the wait on the next line, which would otherwise never end. Once the file
    // is read, the store can write its contents together with I_3.
    m_readMayEnd.release();
    async::runToCompletion(std::move(reading));
    flush(*store);
    m_readHeld = false;
    const auto reread = makeStore();
    async::runToCompletion(reread->loadCache());
    for (const char *id : {"I_1", "I_2", "I_3"})
        EXPECT_TRUE(reread->detail(QString::fromLatin1(id))) << id;
}

TEST_F(DetailStoreTest, AFailedWriteIsKeptAsTheCacheErrorUntilAWriteSucceeds)
{
    auto store = makeStore();
    m_writeFails = true;
    fetch(*store, QStringLiteral("I_1"), sampleDetail(QStringLiteral("body")));
    // Ends normally although the write threw: the store catches the failure and keeps it in
    // cacheError(), and does not pass it on to whoever waits for the write.
    flush(*store);
    EXPECT_EQ(store->cacheError(), std::optional<QString>(QStringLiteral("The disk is full.")));
    ASSERT_TRUE(store->detail(QStringLiteral("I_1"))) << "memory keeps the detail";
    EXPECT_FALSE(QFileInfo::exists(DetailStore::cachePath()));

    m_writeFails = false;
    fetch(*store, QStringLiteral("I_2"), sampleDetail(QStringLiteral("another")));
    flush(*store);
    EXPECT_EQ(store->cacheError(), std::nullopt);
    // A write takes the details held in memory and not just the latest fetch, so I_1, whose own
    // write failed, reaches the disk with I_2.
    EXPECT_EQ(fileObject().size(), 2) << "the next write holds both";
}

// --- Sign-out and clearing -------------------------------------------------------------------------

TEST_F(DetailStoreTest, AFetchThatEndsAfterAClearWritesNothing)
{
    auto store = makeStore();
    fetch(*store, QStringLiteral("I_1"), sampleDetail(QStringLiteral("before")));
    flush(*store);
    ASSERT_TRUE(QFileInfo::exists(DetailStore::cachePath()));

    m_gated = true;
    m_answer = sampleDetail(QStringLiteral("the previous account's"));
    QCoro::Task<> late = store->load(QStringLiteral("I_2"));
    // Created after the load has started, so the count below is that of removeAll() alone: one
    // signal for the whole clear.
    QSignalSpy changed(store.get(), &DetailStore::itemChanged);
    store->removeAll();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(store->details().isEmpty());
    EXPECT_TRUE(store->loading().isEmpty()) << "the id may be asked again at once";
    EXPECT_FALSE(QFileInfo::exists(DetailStore::cachePath()));

    m_gate.open();
    // Ends without an exception: the load is not cancelled by the clear, its answer is just not
    // kept. Otherwise a detail fetched for one account could show up under the next.
    async::runToCompletion(std::move(late));
    flush(*store);
    EXPECT_TRUE(store->details().isEmpty());
    EXPECT_TRUE(store->fetchedAt().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(DetailStore::cachePath()));
    // The one write is that of the first flush, before the clear.
    EXPECT_EQ(m_writes, 1);

    // A failure that ends after the clear records no sentence either.
    m_failure = std::make_exception_ptr(AppError(QStringLiteral("GitHub returned HTTP 500")));
    QCoro::Task<> failing = store->load(QStringLiteral("I_3"));
    store->removeAll();
    m_gate.open();
    async::runToCompletion(std::move(failing));
    EXPECT_TRUE(store->errors().isEmpty());
}

TEST_F(DetailStoreTest, AWriteQueuedBeforeAClearNeverBringsTheFileBack)
{
    auto store = makeStore();
    fetch(*store, QStringLiteral("I_1"), sampleDetail(QStringLiteral("body")));
    // Makes sure a write really is waiting. Without one, the checks below would pass without
    // testing anything.
    ASSERT_TRUE(store->isWritingCache());
    store->removeAll();
    EXPECT_FALSE(store->isWritingCache());
    flush(*store);
    // Gives the event loop one more turn, so that a write left in the queue would get its chance
    // to run before the file is looked for.
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFileInfo::exists(DetailStore::cachePath()));
    EXPECT_EQ(m_writes, 0);
}

TEST_F(DetailStoreTest, AReadOfTheFileThatEndsAfterAClearIsDropped)
{
    {
        auto store = makeStore();
        fetch(*store, QStringLiteral("I_1"), sampleDetail(QStringLiteral("body")));
        flush(*store);
    }
    auto store = makeStore();
    QCoro::Task<> reading = store->loadCache();
    // Clears while the read is under way. The worker may already have the old contents in hand, so
    // deleting the file is not enough: what the read returns has to be ignored too.
    store->removeAll();
    async::runToCompletion(std::move(reading));
    EXPECT_TRUE(store->details().isEmpty());
}

TEST_F(DetailStoreTest, TheStoragePaneMeasuresAndClearsTheFile)
{
    // Declared before the store, so it is still alive when the store goes, even if a failed
    // assertion leaves the test early.
    StorageHooks hooks;
    auto store = makeStore();
    store->registerStorageHooks(hooks);
    const QList<CacheEntry> caches = hooks.caches();
    ASSERT_EQ(caches.size(), 1);
    EXPECT_EQ(caches[0].id, QStringLiteral("Details"));
    EXPECT_EQ(caches[0].path(), DetailStore::cachePath());

    fetch(*store, QStringLiteral("I_1"), sampleDetail(QStringLiteral("body")));
    // The file has to be on disk before the pane measures it.
    flush(*store);
    StorageSettings pane(m_auth, hooks);
    pane.measure();
    EXPECT_GT(pane.size(QStringLiteral("Details")), 0);
    // Clearing by id reaches the store itself, so memory is emptied along with the file. Deleting
    // the file alone would leave the details in use and let the next write bring them back.
    pane.clear(QStringLiteral("Details"));
    EXPECT_TRUE(store->details().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(DetailStore::cachePath()));
    // Once the store is gone its cache is no longer listed, so a pane that outlives it is not
    // offered an entry with nothing behind it.
    store.reset();
    EXPECT_TRUE(hooks.caches().isEmpty());
}

} // namespace
