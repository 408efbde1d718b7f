// The base of the per-organisation history stores: a file read at once or not at all, a claim that
// the release of an earlier one cannot end, a failure's sentence kept only while the work is
// current, a sync's history kept and written, and a clear that forgets and makes earlier work stale.
#include "storage/OrgHistoryStore.h"

#include "foundation/Async.h"
#include "foundation/Errors.h"
#include "foundation/Files.h"
#include "foundation/Logging.h"
#include "platform/Preferences.h"
#include "storage/SyncActivity.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QObject>
#include <QTemporaryDir>

namespace {

// The defaulted comparison lets the tests compare whole histories, and `fields` names the JSON key
// for each member, which json::encode and json::decode work from.
struct Sample
{
    QString orgLogin;
    qint64 count = 0;

    friend bool operator==(const Sample &, const Sample &) = default;
    static constexpr auto fields
        = std::tuple{json::field("orgLogin", &Sample::orgLogin), json::field("count", &Sample::count)};
};

const QString acme = QStringLiteral("acme");
const QString globex = QStringLiteral("globex");

// A store as small as one can be: what it tells is written down instead of emitted.
class SampleStore final : public QObject, public OrgHistoryStore<Sample>
{
public:
    // The category and the folder are all the base needs besides the owner and the two services.
    // The folder is the test's temporary one, so cachePath() leads there.
    SampleStore(AuthStore &auth, SyncActivity &activity, const QString &folder)
        : OrgHistoryStore({.owner = this, .auth = auth, .activity = activity, .category = lcStorage,
                           .folder = fixedFolder(folder, QString())})
    {
        // Hands the base the three members to call when something changes. They are plain methods
        // that append to `told`, so a test can check both how often and in which order the store
        // spoke.
        tellThrough(this, &SampleStore::historyChanged, &SampleStore::errorChanged, &SampleStore::syncingChanged);
    }

    void historyChanged(const QString &login) { told.append(QStringLiteral("history ") + login); }
    void errorChanged(const QString &login) { told.append(QStringLiteral("error ") + login); }
    void syncingChanged() { told.append(QStringLiteral("syncing")); }

    using OrgHistoryStore::Announce;
    using OrgHistoryStore::claim;
    using OrgHistoryStore::forget;
    using OrgHistoryStore::guard;
    using OrgHistoryStore::keepFailure;
    using OrgHistoryStore::keepSynced;
    using OrgHistoryStore::put;
    using OrgHistoryStore::readCacheNow;
    using OrgHistoryStore::release;
    using OrgHistoryStore::setError;

    QStringList told;
};

// Bytes of another version are none, as the stores' own decoders say.
std::optional<Sample> decode(const QByteArray &bytes)
{
    // A damaged file throws and one of another version decodes but is turned down; both end as
    // nullopt, so the caller has one case to handle. A negative count plays the part of the other
    // version.
    try {
        Sample sample = json::decode<Sample>(bytes);
        if (sample.count < 0)
            return std::nullopt;
        return sample;
    } catch (const json::DecodeError &) {
        return std::nullopt;
    }
}

class OrgHistoryStoreTest : public testing::Test
{
protected:
    // Writes where the store itself will look for acme's file, so the store must already exist.
    void writeFile(const QByteArray &bytes) { files::writeAtomically(m_store.cachePath(acme), bytes); }

    // Each member is built from those above it: the auth store from the preferences, the sample
    // store from the auth store, the activity and the folder. Reordering them would hand the store
    // objects not yet constructed.
    QTemporaryDir m_folder;
    Preferences m_preferences;
    AuthStore m_auth{m_preferences};
    SyncActivity m_activity;
    SampleStore m_store{m_auth, m_activity, m_folder.path()};
};

TEST_F(OrgHistoryStoreTest, AFileThatDoesNotDecodeIsNoHistory)
{
    const struct
    {
        const char *what;
        std::optional<QByteArray> bytes;
    } cases[] = {
        {"a missing file", std::nullopt},
        {"a damaged file", QByteArray("{\"count\": 3")},
        {"a file of another version", QByteArray("{\"orgLogin\": \"acme\", \"count\": -1}")},
    };
    for (const auto &c : cases) {
        // Clears what the case before wrote; otherwise a case without bytes would read the earlier
        // file. For the first case there is nothing to remove, and the result is ignored.
        QFile::remove(m_store.cachePath(acme));
        if (c.bytes)
            writeFile(*c.bytes);
        m_store.readCacheNow(acme, decode, u"sample");
        EXPECT_EQ(m_store.history(acme), nullptr) << c.what;
        EXPECT_EQ(m_store.revision(acme), 0u) << c.what;
    }
    EXPECT_TRUE(m_store.told.isEmpty());
}

TEST_F(OrgHistoryStoreTest, AFileIsReadOnceAndTakesTheLoginItWasReadFor)
{
    // The file says globex but lies at acme's path. The history comes back as {acme, 3}: the login
    // asked for replaces the one stored, while the count is kept.
    writeFile(json::encode(Sample{globex, 3}));
    m_store.readCacheNow(acme, decode, u"sample");
    ASSERT_NE(m_store.history(acme), nullptr);
    EXPECT_EQ(*m_store.history(acme), (Sample{acme, 3}));
    EXPECT_EQ(m_store.revision(acme), 1u);

    // The file now says 7, so a count of 3 after the second call shows that the held history was
    // used. `told` still has its single entry from the first read.
    writeFile(json::encode(Sample{acme, 7}));
    m_store.readCacheNow(acme, decode, u"sample");
    EXPECT_EQ(m_store.history(acme)->count, 3) << "a held history is not read again";
    EXPECT_EQ(m_store.told, QStringList{QStringLiteral("history acme")});
}

TEST_F(OrgHistoryStoreTest, TheReleaseOfAnEarlierClaimLeavesTheLaterOne)
{
    // Each claim returns its own number, and release() ends the claim only if that number is the
    // current one. The second claim takes over from the first without telling again, since acme
    // was syncing already.
    const quint64 first = m_store.claim(acme);
    const quint64 second = m_store.claim(acme);
    m_store.release(acme, first);
    EXPECT_TRUE(m_store.isSyncing(acme)) << "the sync that replaced the first one still holds it";
    EXPECT_EQ(m_store.told, QStringList{QStringLiteral("syncing")});

    // The claim ends at once, but the telling is left to the event loop, so `told` grows only
    // after processEvents().
    m_store.release(acme, second, SampleStore::Announce::later);
    EXPECT_FALSE(m_store.isSyncing(acme));
    EXPECT_EQ(m_store.told.size(), 1) << "told from the event loop, not at once";
    QCoreApplication::processEvents();
    EXPECT_EQ(m_store.told, (QStringList{QStringLiteral("syncing"), QStringLiteral("syncing")}));
    m_store.release(acme, second);
    EXPECT_EQ(m_store.told.size(), 2) << "a claim ends once";
}

TEST_F(OrgHistoryStoreTest, AFailureIsKeptOnlyWhileItsWorkIsCurrent)
{
    // Runs keepFailure to its end, so each check that follows sees the final state. The guard is
    // passed in by the caller, which lets a test use one taken before a clear.
    const auto fail = [this](std::exception_ptr failure, async::Guard guard) {
        async::runToCompletion(m_store.keepFailure(std::move(failure), acme, QStringLiteral("A test"), guard));
    };
    fail(std::make_exception_ptr(CancelledError()), m_store.guard());
    EXPECT_EQ(m_store.error(acme), std::nullopt) << "a cancellation keeps nothing";

    fail(std::make_exception_ptr(AppError(QStringLiteral("GitHub is down."))), m_store.guard());
    EXPECT_EQ(m_store.error(acme), QStringLiteral("GitHub is down."));
    // The same sentence a second time changes nothing, so `told` holds one entry for the two
    // failures, and none for the cancellation.
    fail(std::make_exception_ptr(AppError(QStringLiteral("GitHub is down."))), m_store.guard());
    EXPECT_EQ(m_store.told, QStringList{QStringLiteral("error acme")}) << "the same sentence is told once";

    // The guard has to be taken before forget(), which makes it stale; a guard taken afterwards
    // would let the sentence through.
    const async::Guard before = m_store.guard();
    m_store.forget();
    fail(std::make_exception_ptr(AppError(QStringLiteral("Too late."))), before);
    EXPECT_EQ(m_store.error(acme), std::nullopt) << "work from before a clear keeps nothing";
}

TEST_F(OrgHistoryStoreTest, ASyncsHistoryIsKeptAndWrittenBeforeItsRunEnds)
{
    // Set first so that clearing it can be seen: with no earlier error, the nullopt check below
    // would pass whatever keepSynced did.
    m_store.setError(acme, QStringLiteral("GitHub is down."));
    const std::shared_ptr<SyncRun> run = m_activity.begin(SyncRun::Kind::Metrics, acme);
    async::runToCompletion(m_store.keepSynced(acme, Sample{acme, 5}, run));
    EXPECT_TRUE(run->isFinished());
    EXPECT_EQ(m_store.error(acme), std::nullopt) << "a sync that succeeded clears the error";
    EXPECT_EQ(m_store.history(acme)->count, 5);
    // Read from disk directly once keepSynced has completed, so the file must have been written by
    // then, not merely queued.
    const std::optional<QByteArray> bytes = files::readIfPresent(m_store.cachePath(acme));
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(json::decode<Sample>(*bytes), (Sample{acme, 5}));
}

TEST_F(OrgHistoryStoreTest, AClearForgetsEveryHistoryAndErrorAndMakesEarlierWorkStale)
{
    // One organisation has a history and the other only an error, so the two lists returned by
    // forget() can be told apart.
    m_store.put(acme, Sample{acme, 1});
    m_store.setError(globex, QStringLiteral("GitHub is down."));
    const quint64 revision = m_store.revision(acme);
    const async::Guard before = m_store.guard();
    // put() and setError() above have told their changes. Emptying the list leaves only what
    // forget() itself would tell, which is nothing.
    m_store.told.clear();

    const auto forgotten = m_store.forget();
    EXPECT_EQ(forgotten.histories, QStringList{acme});
    EXPECT_EQ(forgotten.errors, QStringList{globex});
    EXPECT_FALSE(before) << "what began before the clear writes nothing";
    EXPECT_TRUE(m_store.guard());
    EXPECT_EQ(m_store.history(acme), nullptr);
    EXPECT_EQ(m_store.error(globex), std::nullopt);
    // The revision rises instead of going back to 0. If it restarted, a later history could reach
    // a number already used, and a result derived from the old one would look current.
    EXPECT_GT(m_store.revision(acme), revision) << "nothing derived from the forgotten history passes for current";
    EXPECT_TRUE(m_store.told.isEmpty()) << "the store tells a clear its own way";
}

} // namespace
