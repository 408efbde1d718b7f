// The harness store against the simulated GitHub: what a refresh costs (an unchanged head one
// request, a moved head the tree and the changed files thirty to a request), its cache files, its
// failures' sentences, the combined index, branch and repository lists, and commits that are
// built again once when the head moved.
#include "harness/HarnessStore.h"

#include "GitHubSim.h"
#include "SimTest.h"
#include "TaskOutcome.h"
#include "harness/TeammateCommits.h"
#include "foundation/Async.h"
#include "foundation/Files.h"
#include "foundation/FilesTesting.h"
#include "github/AuthStore.h"
#include "platform/Preferences.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QSemaphore>
#include <QTest>
#include <QThread>

namespace {

const QString acme = QStringLiteral("acme");
const QString harnessRepo = QStringLiteral("acme/harness");

// Holds a signed-in store whose time stands still until a test moves m_now, so whether an index is
// fresh never depends on how long the test takes.
class HarnessStoreSimTest : public SimTest
{
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        // An assertion that fails in the base SetUp leaves that function alone; without this check
        // the store would be set up on a simulator that did not start.
        if (HasFatalFailure())
            return;
        m_auth.setToken(m_token);
        m_store = std::make_unique<HarnessStore>(m_auth);
        // The clock looks m_now up at each call, so a test moves the store's time by assigning to
        // it.
        m_store->setClock([this] { return m_now; });
    }

    // Without a branch the harness is read at its repository's default branch, which is main in
    // the simulated one.
    HarnessConfig config(const QString &repo = harnessRepo, std::optional<QString> branch = std::nullopt) const
    {
        return HarnessConfig{repo, std::move(branch), std::nullopt, {}};
    }

    // Runs the event loop until the refresh has ended. A failed read does not throw here; it is
    // found afterwards through the store's error.
    void refresh(const HarnessConfig &harness, bool force = false)
    {
        async::runToCompletion(m_store->refresh(acme, harness, force));
    }

    // Tests keep this as a mark before a step and compare it afterwards, or hand it to
    // requestsSince, to learn what the step cost.
    qsizetype logSize() const { return m_sim.requestLog().size(); }
    QList<QJsonObject> requestsSince(qsizetype from) const { return m_sim.requestLog().mid(from); }

    QString headOid() { return teammate::harnessHead(m_sim, m_token); }

    //! A teammate's commit straight to the simulated harness; the new head.
    QString commitAsTeammate(const QMap<QString, std::optional<QString>> &files)
    {
        return teammate::commit(m_sim, m_token, files);
    }

    QDateTime m_now = QDateTime::fromString(u"2026-03-02T09:15:00Z"_qs, Qt::ISODate);
    Preferences m_preferences;
    AuthStore m_auth{m_preferences};
    // Declared last, so it is destroyed before the AuthStore it was built on.
    std::unique_ptr<HarnessStore> m_store;
};

// The number of blob expressions a logged GraphQL request asked for.
qsizetype expressionsOf(const QJsonObject &entry)
{
    qsizetype count = 0;
    const QJsonObject variables = entry[u"variables"_qs].toObject();
    // The expressions travel as variables whose names begin with e, so counting those names gives
    // the size of a batch.
    for (auto it = variables.begin(); it != variables.end(); ++it)
        count += it.key().startsWith(u'e') ? 1 : 0;
    return count;
}

// An index that could not be written to its cache file is kept as the harness's cache error (the
// footer's "Not saved" names it) until a write succeeds; it is never passed off as saved.
TEST_F(HarnessStoreSimTest, AnIndexThatCouldNotBeCachedKeepsTheWritesSentence)
{
    int cacheErrorChanges = 0;
    QObject::connect(m_store.get(), &HarnessStore::cacheErrorChanged, m_store.get(), [&] { ++cacheErrorChanges; });
    {
        // The fault lasts as long as this block. The refresh inside it meets a full disk when it
        // writes, and the one after the block writes normally.
        const files::testing::ScopedWriteFault full({files::testing::WriteStep::Write, ENOSPC});
        refresh(config());
    }
    ASSERT_TRUE(m_store->index(acme, config())) << "the index is in memory";
    EXPECT_FALSE(m_store->error(acme, harnessRepo)) << "the read itself went well";
    const std::optional<QString> unsaved = m_store->cacheError(acme, harnessRepo);
    ASSERT_TRUE(unsaved);
    // Just the end is compared, the part that the full disk accounts for.
    EXPECT_TRUE(unsaved->endsWith(u"The disk is full."_qs)) << unsaved->toStdString();
    EXPECT_EQ(cacheErrorChanges, 1);

    // Has to be forced: the clock has not moved, so the index is still fresh and a plain refresh
    // would ask nothing. The head is unchanged, yet the file is written, which clears the error
    // and signals a second change.
    refresh(config(), true);
    EXPECT_FALSE(m_store->cacheError(acme, harnessRepo)) << "written this time";
    EXPECT_EQ(cacheErrorChanges, 2);
}

// The cache file is written on a worker, not on the main thread, in the same file and format; a
// change that comes while a write is under way is written after it, so the later index is the one
// the file keeps.
TEST_F(HarnessStoreSimTest, TheCacheFileIsWrittenOffTheMainThreadAndALaterIndexReplacesAnEarlierOne)
{
    // Shared by the test and the worker that writes. The mutex guards the list, and the gate lets
    // the test hold a write back: its 1000 permits let writes pass until the test takes them away.
    struct Writes
    {
        QMutex mutex;
        QList<std::pair<QString, bool>> commits; // the commit written, and whether off the main thread
        QSemaphore gate{1000};
    };
    // The writer below holds its own share, so a worker still running after the test's locals are
    // gone finds it alive.
    const auto writes = std::make_shared<Writes>();
    QThread *const main = QThread::currentThread();
    // Takes the place of the store's own writer. It waits at the gate, writes the real file and
    // then notes the commit, so an entry in the list means that its file is already on disk.
    m_store = std::make_unique<HarnessStore>(m_auth, nullptr, [writes, main](const QString &path, const QByteArray &bytes) {
        writes->gate.acquire();
        files::writeAtomically(path, bytes);
        const QMutexLocker lock(&writes->mutex);
        writes->commits.append({json::decode<HarnessIndex>(bytes).commit, QThread::currentThread() != main});
    });
    // This store replaces the one from SetUp, so it needs the clock set again.
    m_store->setClock([this] { return m_now; });
    const auto written = [&writes] {
        const QMutexLocker lock(&writes->mutex);
        return writes->commits;
    };
    // The organisation, an at sign, and the repository with its slash turned into a tilde: acme
    // and acme/harness give acme@acme~harness.json.
    const QString file = HarnessStore::cacheFolder() + u"/acme@acme~harness.json"_qs;
    const auto onDisk = [&file] { return json::decode<HarnessIndex>(files::readIfPresent(file).value_or(QByteArray())); };

    refresh(config());
    const QString first = m_store->index(acme, config())->commit;
    ASSERT_FALSE(first.isEmpty());
    // Read directly after the refresh, without further waiting: a refresh does not end before its
    // write has.
    ASSERT_EQ(written(), (QList<std::pair<QString, bool>>{{first, true}})) << "written once, on a worker";
    const HarnessIndex kept = onDisk();
    EXPECT_TRUE(kept.sameContent(*m_store->index(acme, config()))) << "the index as it is held, in its file";
    EXPECT_EQ(kept.fetchedAt, m_store->index(acme, config())->fetchedAt);

    // The next write is held on its worker while the harness moves on and is read again.
    writes->gate.acquire(writes->gate.available());
    // The head is the same, but a forced read moves the fetch time and so writes again. This is
    // the second entry with the first commit in the list further down.
    auto held = m_store->refresh(acme, config(), true);
    // Loading ends with the read, while the task itself still waits for its write. Running the
    // task to completion here would never return, as the gate is opened later by this same thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_store->isLoading(acme, harnessRepo); }, 20000));
    ASSERT_FALSE(commitAsTeammate({{u"plans/later.md"_qs, u"# Later\n"_qs}}).isEmpty());
    // This read ends with a newer index while the earlier write still holds the worker, so its own
    // write has to queue.
    auto later = m_store->refresh(acme, config(), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_store->isLoading(acme, harnessRepo); }, 20000));
    const QString second = m_store->index(acme, config())->commit;
    ASSERT_NE(second, first);
    EXPECT_EQ(written().size(), 1) << "the held write has not ended";
    // Enough permits for both waiting writes.
    writes->gate.release(1000);
    async::runToCompletion(std::move(held));
    async::runToCompletion(std::move(later));
    // Three writes in all: the first refresh, the held one with the same commit, and the later
    // index. The order matters, since the last to be written is what the file keeps.
    EXPECT_EQ(written(), (QList<std::pair<QString, bool>>{{first, true}, {first, true}, {second, true}}))
        << "the held write of the earlier index, then one of the later";
    EXPECT_EQ(onDisk().commit, second);
    EXPECT_NE(onDisk().documentAtPath(u"plans/later.md"_qs), nullptr);
    EXPECT_FALSE(m_store->cacheError(acme, harnessRepo));
}

TEST_F(HarnessStoreSimTest, AFirstReadFillsTheIndexAndItsFileAndAnUnchangedHeadCostsOneRequest)
{
    const qsizetype before = logSize();
    refresh(config());
    const auto index = m_store->index(acme, config());
    ASSERT_NE(index, nullptr) << m_store->error(acme, harnessRepo).value_or(QString()).toStdString();
    EXPECT_FALSE(m_store->error(acme, harnessRepo));
    EXPECT_EQ(index->branch, u"main"_qs);
    EXPECT_EQ(index->parserVersion, HarnessIndex::currentParserVersion);
    QStringList paths;
    for (const HarnessDocument &document : index->documents)
        paths.append(document.path);
    // The order is part of the check: documents are sorted by path, so the dated folder under
    // findings comes before flaky-login.
    EXPECT_EQ(paths, (QStringList{u"findings/2025-05-20/slow-queries.md"_qs, u"findings/flaky-login.md"_qs,
                                  u"plans/2025-05-01-search-rollout.md"_qs, u"plans/2025-06-10-billing-cleanup.md"_qs,
                                  u"prompts/standup.md"_qs, u"requirements/billing/invoices.md"_qs,
                                  u"requirements/billing/plans/2025-04-02-tax-numbers.md"_qs, u"requirements/search.md"_qs,
                                  u"skills/release.md"_qs, u"skills/review/SKILL.md"_qs}));
    // The list is optional because an index may have been cached without it; absent means not read
    // yet, which is not the same as an empty list.
    ASSERT_TRUE(index->dataFiles.has_value());
    // The goals, a person's dates, the saved views and the issue workflow.
    ASSERT_EQ(index->dataFiles->size(), 4);
    EXPECT_EQ(index->dataFiles->at(0).path, u".dovrin/goals.json"_qs);
    QStringList dataPaths;
    for (const auto &file : *index->dataFiles)
        dataPaths.append(file.path);
    EXPECT_TRUE(dataPaths.contains(u".dovrin/workflow.json"_qs));
    const HarnessDocument *rollout = index->documentAtPath(u"plans/2025-05-01-search-rollout.md"_qs);
    ASSERT_NE(rollout, nullptr);
    EXPECT_EQ(rollout->tasks, 3);
    EXPECT_EQ(rollout->tasksDone, 2);
    EXPECT_EQ(rollout->statusLabel(), u"In progress"_qs);
    EXPECT_FALSE(rollout->subjectReferences().isEmpty());

    const QList<QJsonObject> first = requestsSince(before);
    // The four data files and the ten documents are asked for apart, and each group fits in one
    // batch of thirty: 1 + 1 + 1 + 1.
    ASSERT_EQ(first.size(), 4) << "head, tree, one batch of data files, one of documents";
    EXPECT_TRUE(first[1][u"path"_qs].toString().startsWith(u"/repos/acme/harness/git/trees/"_qs));
    EXPECT_EQ(expressionsOf(first[2]), 4) << "one for each data file";
    EXPECT_EQ(expressionsOf(first[3]), 10);
    for (const QJsonObject &entry : first)
        EXPECT_EQ(entry[u"status"_qs].toInt(), 200);
    EXPECT_TRUE(QFileInfo::exists(HarnessStore::cacheFolder() + u"/acme@acme~harness.json"_qs));

    // Fresh: nothing is asked.
    qsizetype mark = logSize();
    // One second short of the limit still counts as fresh. The second added below brings the age
    // to exactly freshSeconds, and that is already stale.
    m_now = m_now.addSecs(HarnessStore::freshSeconds - 1);
    refresh(config());
    EXPECT_EQ(logSize(), mark);

    // Stale, at an unchanged head: one request, and only the fetch time moves.
    m_now = m_now.addSecs(1);
    refresh(config());
    EXPECT_EQ(logSize(), mark + 1);
    // The earlier pointer still holds the index as it was before this refresh, so the two can be
    // compared.
    const auto again = m_store->index(acme, config());
    EXPECT_EQ(again->fetchedAt, m_now);
    EXPECT_EQ(again->documents, index->documents);

    // Forced: one request too.
    mark = logSize();
    refresh(config(), true);
    EXPECT_EQ(logSize(), mark + 1);
}

// The ten fresh minutes start when the index is complete, not when its read began.
TEST_F(HarnessStoreSimTest, AnIndexIsStampedWhenItsReadEnds)
{
    // A clock that moves one second with every request the simulated GitHub has logged.
    const QDateTime start = m_now;
    // The log's size serves as the time. A stamp taken when the read began would miss the requests
    // that followed and come out too early.
    m_store->setClock([this, start] { return start.addSecs(logSize()); });
    refresh(config());
    const auto index = m_store->index(acme, config());
    ASSERT_NE(index, nullptr) << m_store->error(acme, harnessRepo).value_or(QString()).toStdString();
    EXPECT_EQ(index->fetchedAt, start.addSecs(logSize())) << "after the head, tree and blob requests";

    // An unchanged head is stamped after its one request too.
    m_store->setClock([this, start] { return start.addSecs(HarnessStore::freshSeconds + logSize()); });
    refresh(config());
    EXPECT_EQ(m_store->index(acme, config())->fetchedAt, start.addSecs(HarnessStore::freshSeconds + logSize()));
}

TEST_F(HarnessStoreSimTest, AReadThatFindsNothingNewSaysNothingAndAMovedHeadSaysSoOnce)
{
    int heard = 0;
    QObject::connect(m_store.get(), &HarnessStore::indexChanged, [&heard] { ++heard; });
    refresh(config());
    ASSERT_NE(m_store->index(acme, config()), nullptr);
    EXPECT_EQ(heard, 1) << "the first read";

    // Stale at an unchanged head, then forced: the fetch time moves, nothing the pages show.
    m_now = m_now.addSecs(HarnessStore::freshSeconds);
    // Stale by age, so this one asks without force; the next would be fresh again and needs it.
    // Neither signals a change, though both set the fetch time.
    refresh(config());
    refresh(config(), true);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(m_store->index(acme, config())->fetchedAt, m_now);

    ASSERT_FALSE(commitAsTeammate({{u"plans/moved.md"_qs, u"# Moved\n"_qs}}).isEmpty());
    // Forced because the index was stamped at this same time and would pass as fresh, teammate's
    // commit or not.
    refresh(config(), true);
    EXPECT_EQ(heard, 2);
    EXPECT_NE(m_store->index(acme, config())->documentAtPath(u"plans/moved.md"_qs), nullptr);
}

TEST_F(HarnessStoreSimTest, RefreshesOfAHarnessBeingReadJoinTheRead)
{
    const qsizetype mark = logSize();
    // Started together: the second waits for the first's read and asks nothing itself; the forced
    // one waits too and then reads again, at an unchanged head.
    auto first = m_store->refresh(acme, config());
    auto joining = m_store->refresh(acme, config());
    auto forced = m_store->refresh(acme, config(), true);
    EXPECT_TRUE(m_store->isLoading(acme, harnessRepo));
    async::runToCompletion(std::move(first));
    async::runToCompletion(std::move(joining));
    async::runToCompletion(std::move(forced));
    // Four for the first read, none for the one that joined, and one for the forced refresh, which
    // finds the head unchanged.
    EXPECT_EQ(requestsSince(mark).size(), 4 + 1);
    EXPECT_FALSE(m_store->isLoading(acme, harnessRepo));

    // The organisation's harnesses load side by side; an empty list asks nothing.
    const qsizetype before = logSize();
    async::runToCompletion(m_store->loadConfigs(acme, {}));
    EXPECT_EQ(logSize(), before);
    // Forced, as the first harness has just been read. It costs one request for the head and the
    // missing repository one more, while acme alone is not owner/name and fails without any. One
    // failure does not stop the others.
    async::runToCompletion(m_store->loadConfigs(acme, {config(), config(u"acme/missing"_qs), config(u"acme"_qs)}, true));
    EXPECT_EQ(logSize(), before + 2) << "the harness's head, and the missing repository's";
    EXPECT_TRUE(m_store->error(acme, u"acme/missing"_qs).has_value());
    EXPECT_TRUE(m_store->error(acme, u"acme"_qs).has_value());
}

TEST_F(HarnessStoreSimTest, ReadsAndCommitsUnderWayEndAsTheStoreGoes)
{
    // GitHub answers slowly: the store goes while its requests are out.
    ASSERT_TRUE(m_sim.addFault({{u"delayMs"_qs, 5000}, {u"count"_qs, 50}}));
    // Each task's ending is noted in a record the test holds, which can be read after the store is
    // gone.
    const auto reading = watchEnding(m_store->refresh(acme, config()));
    const auto joining = watchEnding(m_store->refresh(acme, config()));
    const auto branches = watchEnding(m_store->loadBranches(harnessRepo));
    const auto committing = watchEnding(m_store->commit(acme, config(), true, [](QString) -> QCoro::Task<std::optional<HarnessChange>> {
        co_return HarnessChange{u"Add a note"_qs, {{u"notes.md"_qs, u"A note"_qs}}};
    }));
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_store->isLoading(acme, harnessRepo); }));
    QCoreApplication::processEvents();
    // If one had ended already, the check after the reset would prove nothing.
    for (const auto &ending : {reading, joining, branches, committing})
        ASSERT_FALSE(ending->ended);

    // No later turn of the event loop: each ends in the store's going.
    m_store.reset();
    // Checked without running the event loop in between. A task left waiting for a later turn
    // would resume with its store destroyed.
    for (const auto &ending : {reading, joining, branches, committing})
        EXPECT_TRUE(ending->ended);
    EXPECT_TRUE(committing->cancelled);
    EXPECT_TRUE(branches->cancelled);
}

TEST_F(HarnessStoreSimTest, AMovedHeadReadsTheTreeOnceAndOnlyTheChangedBlobsThirtyToARequest)
{
    refresh(config());
    const auto before = m_store->index(acme, config());
    ASSERT_NE(before, nullptr);
    QMap<QString, std::optional<QString>> files;
    // Sixty-one is two full batches and one more, which shows both the limit of thirty and the
    // last, short batch. The names are padded to two digits, from generated-00 to generated-60.
    for (int i = 0; i < 61; ++i)
        files.insert(QStringLiteral("plans/generated-%1.md").arg(i, 2, 10, QChar(u'0')),
                     QStringLiteral("# Generated %1\n\n- [ ] acme/app#%1\n").arg(i));
    ASSERT_FALSE(commitAsTeammate(files).isEmpty());

    const qsizetype mark = logSize();
    refresh(config(), true);
    const QList<QJsonObject> requests = requestsSince(mark);
    // No data file changed, so no batch is spent on them, and the ten documents already known are
    // not asked for again: 30 + 30 + 1 covers the new ones alone.
    ASSERT_EQ(requests.size(), 5) << "head, tree and three batches of documents";
    EXPECT_EQ(expressionsOf(requests[2]), 30);
    EXPECT_EQ(expressionsOf(requests[3]), 30);
    EXPECT_EQ(expressionsOf(requests[4]), 1);

    const auto after = m_store->index(acme, config());
    EXPECT_EQ(after->documents.size(), before->documents.size() + 61);
    EXPECT_NE(after->commit, before->commit);
    // Carried over from the earlier index as it was, since its blob did not change.
    EXPECT_EQ(*after->documentAtPath(u"skills/release.md"_qs), *before->documentAtPath(u"skills/release.md"_qs));
    EXPECT_EQ(after->documentAtPath(u"plans/generated-60.md"_qs)->title, u"Generated 60"_qs);
    EXPECT_EQ(after->dataFiles, before->dataFiles);
}

TEST_F(HarnessStoreSimTest, AnIndexOfAnOlderParserIsParsedAgainAndOneWithoutDataFilesReadsThem)
{
    refresh(config());
    // A copy to be aged by hand: an earlier parser version, a title that parser might have left,
    // no data files and a fetch time a day back, so that a plain refresh finds it stale.
    HarnessIndex older = *m_store->index(acme, config());
    older.parserVersion = 5;
    older.documents.first().title = u"Stale title"_qs;
    older.dataFiles.reset();
    older.fetchedAt = m_now.addDays(-1);
    // Written over the file of the fixture's store, for the next store to start from.
    files::writeAtomically(HarnessStore::cacheFolder() + u"/acme@acme~harness.json"_qs, json::encode(older));

    HarnessStore reopened(m_auth);
    reopened.setClock([this] { return m_now; });
    // Nothing has been read from GitHub yet, so version 5 shows that this index came from the
    // file.
    ASSERT_EQ(reopened.index(acme, config())->parserVersion, 5);
    const qsizetype mark = logSize();
    async::runToCompletion(reopened.refresh(acme, config()));
    // The head did not move, which would cost one request by itself. The older version alone makes
    // the store fetch and parse the documents again, as on a first read.
    EXPECT_EQ(requestsSince(mark).size(), 4) << "head, tree, data files and every document again";
    const auto fresh = reopened.index(acme, config());
    EXPECT_EQ(fresh->parserVersion, HarnessIndex::currentParserVersion);
    EXPECT_NE(fresh->documents.first().title, u"Stale title"_qs);
    EXPECT_EQ(fresh->dataFiles->size(), 4);
}

TEST_F(HarnessStoreSimTest, FailuresAreKeptAsTheHarnesssSentence)
{
    const qsizetype mark = logSize();
    refresh(config(u"acme"_qs));
    EXPECT_EQ(m_store->error(acme, u"acme"_qs), u"acme isn't owner/name."_qs);
    refresh(config(u"acme/harness/tools"_qs));
    EXPECT_EQ(m_store->error(acme, u"acme/harness/tools"_qs), u"acme/harness/tools isn't owner/name."_qs);
    EXPECT_EQ(logSize(), mark) << "nothing is sent for a text that is not owner/name";

    // The sentence is kept by repository, not by branch, so each failure below replaces the one
    // before it.
    refresh(config(harnessRepo, u"nope"_qs));
    EXPECT_EQ(m_store->error(acme, harnessRepo), u"Couldn't find the branch nope in acme/harness."_qs);
    // The text is taken as a branch's short name; a full ref name is not shortened and finds
    // nothing.
    refresh(config(harnessRepo, u"refs/heads/main"_qs));
    EXPECT_EQ(m_store->error(acme, harnessRepo), u"Couldn't find the branch refs/heads/main in acme/harness."_qs);
    refresh(config(u"acme/missing"_qs));
    EXPECT_EQ(m_store->error(acme, u"acme/missing"_qs), u"Couldn't find acme/missing, or it has no default branch."_qs);

    // A good read clears the sentence; a later failure keeps the index beside its sentence.
    refresh(config(harnessRepo));
    EXPECT_FALSE(m_store->error(acme, harnessRepo));
    // One failing answer, met by the forced read below. Without force the fresh index would be
    // kept and nothing asked.
    ASSERT_TRUE(m_sim.addFault({{u"status"_qs, 500}, {u"count"_qs, 1}}));
    refresh(config(harnessRepo), true);
    EXPECT_TRUE(m_store->error(acme, harnessRepo).has_value());
    EXPECT_NE(m_store->index(acme, config()), nullptr);
    EXPECT_FALSE(m_store->isLoading(acme, harnessRepo));
}

TEST_F(HarnessStoreSimTest, TheTreeListsOnlyFilesAndEachExpressionGetsItsTextOrNone)
{
    // The nested file brings a folder with it, and the empty one separates a file without text
    // from a path without a file.
    const QString head = commitAsTeammate({{u"plans/deep/nested.md"_qs, u"# Nested\n"_qs}, {u"empty.md"_qs, QString()}});
    ASSERT_FALSE(head.isEmpty());
    const GitHubAPI api = *m_auth.api();

    const QList<HarnessTreeEntry> tree = async::runToCompletion(harnessgithub::fetchTree(api, harnessRepo, head));
    QStringList paths;
    for (const HarnessTreeEntry &entry : tree) {
        EXPECT_EQ(entry.type, u"blob"_qs) << entry.path.toStdString();
        EXPECT_FALSE(entry.sha.isEmpty()) << entry.path.toStdString();
        paths.append(entry.path);
    }
    EXPECT_TRUE(paths.contains(u"plans/deep/nested.md"_qs));
    EXPECT_FALSE(paths.contains(u"plans/deep"_qs)) << "folders are not files";
    EXPECT_FALSE(paths.contains(u"plans"_qs));

    // Git's way to name a file at a commit: the commit, a colon and the path.
    const auto at = [&head](const QString &path) { return head + u':' + path; };
    // The texts come back in the order of the expressions, one entry for each, so a caller can
    // match them by position.
    const QList<std::optional<QString>> texts = async::runToCompletion(harnessgithub::fetchBlobTexts(
        api, acme, u"harness"_qs, {at(u"plans/deep/nested.md"_qs), at(u"missing.md"_qs), at(u"plans/deep"_qs), at(u"empty.md"_qs)}));
    // The last entry is an optional that holds an empty text, which is not equal to one that holds
    // nothing.
    const QList<std::optional<QString>> expected{u"# Nested\n"_qs, std::nullopt, std::nullopt, QString(u""_qs)};
    EXPECT_EQ(texts, expected) << "a file's text, nothing at a missing path or a folder, an empty file's empty text";

    // A repository that does not exist gives as many empty entries as were asked for, not an
    // error.
    const QList<std::optional<QString>> unknown = async::runToCompletion(
        harnessgithub::fetchBlobTexts(api, acme, u"missing"_qs, {at(u"a.md"_qs), at(u"b.md"_qs)}));
    EXPECT_EQ(unknown, (QList<std::optional<QString>>{std::nullopt, std::nullopt}));
}

TEST_F(HarnessStoreSimTest, AnIndexIsHandedOutOnlyForTheBranchItWasReadFor)
{
    refresh(config());
    EXPECT_NE(m_store->index(acme, config()), nullptr);
    // Both configurations end up at main, but the branch asked for is what is compared, and none
    // is not the same as main. A harness keeps one index, so reading it for main takes away the
    // one read without a branch.
    EXPECT_EQ(m_store->index(acme, config(harnessRepo, u"main"_qs)), nullptr);
    refresh(config(harnessRepo, u"main"_qs));
    EXPECT_EQ(m_store->index(acme, config()), nullptr);
    EXPECT_EQ(m_store->index(acme, config(harnessRepo, u"main"_qs))->requestedBranch, u"main"_qs);
}

TEST_F(HarnessStoreSimTest, CacheFilesAtStartUp)
{
    refresh(config());
    const QString folder = HarnessStore::cacheFolder();
    // The commit is replaced by a word no real commit has, so the checks can tell which file an
    // index came from.
    HarnessIndex older = *m_store->index(acme, config());
    older.commit = u"older"_qs;
    // The file name of one harness for an organisation, without the repository in it. It is still
    // read, but gives way to a file that names the repository.
    files::writeAtomically(folder + u"/acme.json"_qs, json::encode(older));
    // A file that cannot be decoded neither stops the store from starting nor gets deleted at that
    // point.
    files::writeAtomically(folder + u"/acme@damaged.json"_qs, "{not json");

    HarnessStore reopened(m_auth);
    reopened.setClock([this] { return m_now; });
    EXPECT_NE(reopened.index(acme, config())->commit, u"older"_qs) << "the current file wins";
    EXPECT_TRUE(QFileInfo::exists(folder + u"/acme@damaged.json"_qs)) << "left as it is";

    // With this file gone, the one named by the organisation alone is what the next store finds.
    QFile::remove(folder + u"/acme@acme~harness.json"_qs);
    HarnessStore legacy(m_auth);
    // A day ahead makes the index stale, so the refresh below reads and saves without force.
    legacy.setClock([this] { return m_now.addDays(1); });
    EXPECT_EQ(legacy.index(acme, config())->commit, u"older"_qs);
    async::runToCompletion(legacy.refresh(acme, config()));
    EXPECT_FALSE(QFileInfo::exists(folder + u"/acme.json"_qs)) << "removed after the next save";

    // Forgets the indexes in memory and removes the whole cache folder, the damaged file included.
    legacy.reset();
    EXPECT_EQ(legacy.index(acme, config()), nullptr);
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(HarnessStoreSimTest, TheCombinedIndexIsMergedAgainOnlyWhenAHarnessChanged)
{
    refresh(config());
    // A copy under another name, written as a cache file, gives the new store a second harness
    // without a second repository on the simulator.
    HarnessIndex other = *m_store->index(acme, config());
    other.repo = u"acme/other"_qs;
    files::writeAtomically(HarnessStore::cacheFolder() + u"/acme@acme~other.json"_qs, json::encode(other));
    HarnessStore store(m_auth);
    store.setClock([this] { return m_now; });

    // Two harnesses with an index and one that has none. The last must not spoil the merge.
    const QList<HarnessConfig> both{config(), config(u"acme/other"_qs), config(u"acme/none"_qs)};
    EXPECT_EQ(store.combinedIndex(acme, {}), nullptr);
    // With a single index to combine, that very index is handed out, the same pointer, and its
    // paths stay without a prefix.
    EXPECT_EQ(store.combinedIndex(acme, {config(), config(u"acme/none"_qs)}), store.index(acme, config()));
    const auto merged = store.combinedIndex(acme, both);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->documents.size(), 2 * other.documents.size());
    EXPECT_TRUE(merged->documents.last().path.startsWith(u"acme/other:"_qs));
    // Pointers are compared here, not contents: an equal but rebuilt merge would fail.
    EXPECT_EQ(store.combinedIndex(acme, both), merged) << "nothing changed: the same merge";
    const auto lookups = store.combinedLookups(acme, both);
    EXPECT_EQ(store.combinedLookups(acme, both), lookups);
    EXPECT_EQ(&lookups->index(), merged.get());

    // Stale at an unchanged head, so just the fetch time moves. The harness still counts as
    // changed, and the old merge is not handed out again.
    m_now = m_now.addSecs(HarnessStore::freshSeconds);
    async::runToCompletion(store.refresh(acme, config()));
    EXPECT_NE(store.combinedIndex(acme, both), merged);
}

TEST_F(HarnessStoreSimTest, BranchAndRepositoryListsAreReadOnce)
{
    qsizetype mark = logSize();
    async::runToCompletion(m_store->loadBranches(u"acme"_qs));
    async::runToCompletion(m_store->loadBranches(u"acme/harness/tools"_qs));
    EXPECT_EQ(logSize(), mark);
    // Extra slashes at either end or in the middle do not make the name invalid. The list is asked
    // for below by the same text it was loaded with.
    async::runToCompletion(m_store->loadBranches(u"/acme//harness/"_qs));
    const auto branches = m_store->branches(u"/acme//harness/"_qs);
    ASSERT_TRUE(branches.has_value());
    EXPECT_EQ(branches->all, QStringList{u"main"_qs});
    EXPECT_EQ(branches->defaultBranch, u"main"_qs);
    mark = logSize();
    async::runToCompletion(m_store->loadBranches(u"/acme//harness/"_qs));
    EXPECT_EQ(logSize(), mark);

    async::runToCompletion(m_store->loadRepositories(acme));
    const auto names = m_store->repositories(acme);
    ASSERT_TRUE(names.has_value());
    EXPECT_FALSE(names->isEmpty());
    QStringList sorted = *names;
    // Ignores case, as the list itself is expected to.
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(*names, sorted);
    mark = logSize();
    async::runToCompletion(m_store->loadRepositories(acme));
    EXPECT_EQ(logSize(), mark);

    m_store->reset();
    EXPECT_TRUE(m_store->repositories(acme).has_value()) << "signing out keeps the lists";
}

TEST_F(HarnessStoreSimTest, ACommitIsBuiltAgainOnceWhenTheHeadMoved)
{
    QStringList heads;
    // The function that builds the change is called with the head it is to be based on, and again
    // with the new head when that one is outdated. It therefore has to work the change out afresh
    // and not rely on being called once.
    auto committing = m_store->commit(acme, config(), true, [&](QString head) -> QCoro::Task<std::optional<HarnessChange>> {
        heads.append(head);
        // A teammate commits in between, once.
        if (heads.size() == 1)
            commitAsTeammate({{u"findings/teammate.md"_qs, u"# Theirs\n"_qs}});
        co_return HarnessChange{u"Dovrin: add the plan Ours"_qs, {{u"plans/ours.md"_qs, u"# Ours\n"_qs}}};
    });
    const std::optional<QString> oid = async::runToCompletion(std::move(committing));
    ASSERT_TRUE(oid.has_value());
    ASSERT_EQ(heads.size(), 2);
    EXPECT_NE(heads[0], heads[1]);
    EXPECT_EQ(headOid(), *oid);
    // The commit started a read of the harness; a refresh now joins it and finds the new commit.
    EXPECT_TRUE(m_store->isLoading(acme, harnessRepo));
    // Needs no force, as a read is already running. It waits for that one and then has the index
    // with the new commit.
    refresh(config());
    ASSERT_NE(m_store->index(acme, config()), nullptr);
    EXPECT_EQ(m_store->index(acme, config())->commit, *oid);
    EXPECT_NE(m_store->index(acme, config())->documentAtPath(u"plans/ours.md"_qs), nullptr);

    auto reading = m_store->fetchTexts(harnessRepo, *oid, {u"plans/ours.md"_qs, u"plans/none.md"_qs, u"findings/teammate.md"_qs});
    const auto texts = async::runToCompletion(std::move(reading));
    EXPECT_EQ(texts.value(u"plans/ours.md"_qs), u"# Ours\n"_qs) << "built on the teammate's head, both are there";
    // A path that does not exist stays in the result with nothing as its text, so it can be told
    // from a path that was never asked for.
    EXPECT_FALSE(texts.value(u"plans/none.md"_qs).has_value());
    EXPECT_TRUE(texts.contains(u"plans/none.md"_qs));
    EXPECT_EQ(texts.value(u"findings/teammate.md"_qs), u"# Theirs\n"_qs);
}

TEST_F(HarnessStoreSimTest, AHeadThatMovesTwiceEndsTheCommitAndNothingGivesNoMutation)
{
    const qsizetype mark = logSize();
    int calls = 0;
    auto racing = m_store->commit(acme, config(), false, [&](QString) -> QCoro::Task<std::optional<HarnessChange>> {
        ++calls;
        // A new file name at each call makes each a real commit, so the head moves under the
        // second attempt as well.
        commitAsTeammate({{QStringLiteral("findings/race-%1.md").arg(calls), u"x"_qs}});
        co_return HarnessChange{u"Dovrin: ours"_qs, {{u"plans/ours.md"_qs, u"# Ours\n"_qs}}};
    });
    // Caught by hand, since the sentence itself is to be compared; EXPECT_THROW would check the
    // type alone.
    try {
        async::runToCompletion(std::move(racing));
        ADD_FAILURE() << "the commit should fail";
    } catch (const HarnessWriteError &error) {
        EXPECT_EQ(error.message(), u"acme/harness changed while Dovrin was writing to it, twice. Try again."_qs);
    }
    EXPECT_EQ(calls, 2);
    int mutations = 0;
    for (const QJsonObject &entry : requestsSince(mark))
        mutations += entry[u"document"_qs].toString() == harnessgithub::createCommitMutation ? 1 : 0;
    // Both of the store's attempts were sent and turned down, and they stand in the log beside the
    // teammate's two that went through.
    EXPECT_EQ(mutations, 4) << "two of ours, two of the teammate's";

    const qsizetype before = logSize();
    // A builder that returns nothing calls the commit off: no mutation is sent and there is no new
    // commit to hand back.
    auto nothing = m_store->commit(acme, config(), true, [](QString) -> QCoro::Task<std::optional<HarnessChange>> {
        co_return std::nullopt;
    });
    EXPECT_FALSE(async::runToCompletion(std::move(nothing)).has_value());
    EXPECT_EQ(logSize(), before + 1) << "the head read alone";

    // A refresh keeps such a failure as the harness's sentence, but a commit throws it to the
    // caller.
    auto invalid = m_store->commit(acme, config(u"acme"_qs), false, [](QString) -> QCoro::Task<std::optional<HarnessChange>> {
        co_return std::nullopt;
    });
    EXPECT_THROW(async::runToCompletion(std::move(invalid)), HarnessWriteError);
}

} // namespace
