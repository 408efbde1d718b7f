// What a store keeps of each organisation's cache file: a missing or damaged file loads nothing,
// a value that landed while the file was read wins, a clear while it was read wins, and every
// change moves the organisation's revision on.
#include "storage/OrgHistories.h"

#include "foundation/Async.h"
#include "foundation/Files.h"
#include "foundation/Logging.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

struct Sample
{
    QString org;
    qint64 count = 0;

    friend bool operator==(const Sample &, const Sample &) = default;
    static constexpr auto fields = std::tuple{json::field("org", &Sample::org), json::field("count", &Sample::count)};
};

const QString acme = QStringLiteral("acme");

class OrgHistoriesTest : public testing::Test
{
protected:
    QString write(const QByteArray &bytes)
    {
        const QString path = QDir(m_folder.path()).filePath(QStringLiteral("acme.json"));
        files::writeAtomically(path, bytes);
        return path;
    }

    //! Starts a load of acme's file and runs it to its end; `meanwhile` runs once the read is under way.
    bool load(const QString &path, const std::function<void()> &meanwhile = {})
    {
        auto loading = m_histories.load(acme, path, read, async::Guard(&m_owner, m_generation));
        if (meanwhile)
            meanwhile();
        return async::runToCompletion(std::move(loading));
    }

    static std::optional<Sample> read(const QString &path) { return decodeCacheFile<Sample>(path, lcStorage()); }

    QTemporaryDir m_folder;
    QObject m_owner;
    async::Generation m_generation;
    OrgHistories<Sample> m_histories;
};

TEST_F(OrgHistoriesTest, AFileIsLoadedOnceAndItsRevisionMovesOn)
{
    const QString path = write(json::encode(Sample{acme, 3}));
    EXPECT_EQ(m_histories.revision(acme), 0u);
    ASSERT_TRUE(load(path));
    ASSERT_NE(m_histories.find(acme), nullptr);
    EXPECT_EQ(*m_histories.find(acme), (Sample{acme, 3}));
    EXPECT_EQ(m_histories.revision(acme), 1u);
    EXPECT_FALSE(load(path)) << "a held value is not read again";
    EXPECT_EQ(m_histories.revision(acme), 1u);

    const std::optional<CacheWriteQueue::Job> job = m_histories.writeJob(acme, path);
    ASSERT_TRUE(job.has_value());
    EXPECT_EQ(job->path, path);
    EXPECT_EQ(json::decode<Sample>(job->encode()), (Sample{acme, 3}));
    EXPECT_FALSE(m_histories.writeJob(QStringLiteral("globex"), path).has_value());
}

TEST_F(OrgHistoriesTest, AMissingOrDamagedFileLoadsNothing)
{
    EXPECT_FALSE(load(QDir(m_folder.path()).filePath(QStringLiteral("none.json"))));
    EXPECT_FALSE(load(write("{\"org\": 12")));
    EXPECT_TRUE(m_histories.isEmpty());
    EXPECT_EQ(m_histories.revision(acme), 0u);
}

TEST_F(OrgHistoriesTest, AValuePutOrAClearWhileTheFileIsReadWins)
{
    const QString path = write(json::encode(Sample{acme, 3}));
    EXPECT_FALSE(load(path, [this] { m_histories.put(acme, Sample{acme, 9}); }));
    EXPECT_EQ(m_histories.find(acme)->count, 9) << "the newer value stays";

    EXPECT_TRUE(m_histories.clear());
    const quint64 cleared = m_histories.revision(acme);
    EXPECT_EQ(cleared, 2u) << "a clear moves every revision on";
    EXPECT_FALSE(load(path, [this] {
        m_generation.bump();
        m_histories.clear();
    }));
    EXPECT_TRUE(m_histories.isEmpty()) << "a read that began before the clear is dropped";
    EXPECT_FALSE(m_histories.clear()) << "nothing was held";
}

//! A history that counts its copies and says on which thread the one that held its marker went.
struct Tracked
{
    struct Marker
    {
        std::shared_ptr<std::atomic<QThread *>> freedOn = std::make_shared<std::atomic<QThread *>>(nullptr);
        ~Marker() { freedOn->store(QThread::currentThread()); }
    };

    std::shared_ptr<Marker> marker = std::make_shared<Marker>();
    std::shared_ptr<std::atomic<int>> copies;

    explicit Tracked(std::shared_ptr<std::atomic<int>> counter) : copies(std::move(counter)) {}
    Tracked() = default;
    Tracked(const Tracked &other) : marker(std::make_shared<Marker>()), copies(other.copies)
    {
        if (copies)
            ++*copies;
    }
    Tracked &operator=(const Tracked &other)
    {
        marker = std::make_shared<Marker>();
        copies = other.copies;
        if (copies)
            ++*copies;
        return *this;
    }
    Tracked(Tracked &&) = default;
    Tracked &operator=(Tracked &&) = default;
};

// A history of a large organisation is thousands of records: putting one is a move, never a copy,
// and the one it replaces is freed on a worker rather than in the turn that applies the new one.
TEST(OrgHistoriesPut, AValuePutIsMovedInAndTheOneItReplacesIsFreedOnAWorker)
{
    OrgHistories<Tracked> histories;
    const auto copies = std::make_shared<std::atomic<int>>(0);
    histories.put(acme, Tracked(copies));
    const std::shared_ptr<std::atomic<QThread *>> first = histories.find(acme)->marker->freedOn;
    histories.put(acme, Tracked(copies));
    EXPECT_EQ(copies->load(), 0) << "a value put is moved in";
    EXPECT_EQ(histories.revision(acme), 2u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->load() != nullptr; }, 10000)) << "the replaced value is freed";
    EXPECT_NE(first->load(), QThread::currentThread()) << "the replaced value is freed on a worker";
    EXPECT_EQ(histories.find(acme)->marker->freedOn->load(), nullptr) << "the value put stays held";

    // In place of one held without moving the revision on (a sync that brought nothing new).
    const std::shared_ptr<std::atomic<QThread *>> second = histories.find(acme)->marker->freedOn;
    histories.replace(acme, Tracked(copies));
    EXPECT_EQ(copies->load(), 0);
    EXPECT_EQ(histories.revision(acme), 2u) << "a replacement keeps the revision";
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->load() != nullptr; }, 10000));
    EXPECT_NE(second->load(), QThread::currentThread());
}

} // namespace
