/*
 * Puts an IssueTextIndex through three kinds of trouble and checks how it fails and recovers: a
 * file that cannot be opened, a file whose bytes are damaged, and a write that SQLite refuses on
 * an open database. The first two are tables of function pointers run as parameterised tests, each
 * row arranging its trouble on disk before the index under test is made. The third opens the index
 * first and then interferes through a second connection to the same file. Failures are read
 * through reasonOf, successes through run.
 */
#include "IssueTextFixture.h"
#include "issuetext/IssueTextIndex.h"
#include "support/CapturedLog.h"
#include "support/TaskOutcome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>

namespace {

using Reason = IssueTextError::Reason;

const QString acme = QStringLiteral("acme");
const QString category = QStringLiteral("dovrin.issuetext");

// Runs the task to its end and gives the reason it failed for, or nullopt when no IssueTextError
// came out. Since nullopt equals no Reason, an expectation such as EXPECT_EQ(reasonOf(...),
// Reason::WriteFailed) also fails when the operation unexpectedly succeeds.
template<typename T>
std::optional<Reason> reasonOf(QCoro::Task<T> task)
{
    const std::optional<IssueTextError> error = failureOf<IssueTextError>(std::move(task));
    if (!error)
        return std::nullopt;
    // Checked here so that each failure the tests provoke also has to carry the fixed sentence for
    // its reason, not SQLite's own wording.
    EXPECT_EQ(error->message(), IssueTextError::sentence(error->reason()));
    return error->reason();
}

// --- A file that cannot be opened ---------------------------------------------------------------

struct Obstacle
{
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits or underscores.
    const char *name;
    //! The index's file inside `folder`.
    QString (*path)(const QDir &folder);
    void (*block)(const QDir &folder, const QString &path);
    //! What the user (or the storage pane) does about it.
    void (*clear)(const QDir &folder, IssueTextIndex &index);
};

void PrintTo(const Obstacle &o, std::ostream *out)
{
    *out << o.name;
}

const Obstacle obstacles[] = {
    {"FolderIsAFile", [](const QDir &folder) { return folder.filePath(QStringLiteral("blocker/IssueText.sqlite")); },
     [](const QDir &folder, const QString &) {
         // Leaves an empty ordinary file where the index's parent folder would have to be, so
         // neither the folder nor the database in it can be created.
         QFile file(folder.filePath(QStringLiteral("blocker")));
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
     },
     [](const QDir &folder, IssueTextIndex &) { ASSERT_TRUE(QFile::remove(folder.filePath(QStringLiteral("blocker")))); }},
    {"FileIsAFolder", [](const QDir &folder) { return folder.filePath(QStringLiteral("IssueText.sqlite")); },
     [](const QDir &folder, const QString &) { ASSERT_TRUE(folder.mkdir(QStringLiteral("IssueText.sqlite"))); },
     [](const QDir &folder, IssueTextIndex &) { ASSERT_TRUE(folder.rmdir(QStringLiteral("IssueText.sqlite"))); }},
};

class IssueTextUnavailableTest : public testing::TestWithParam<Obstacle>
{
protected:
    QTemporaryDir temporary;
    QDir folder{temporary.path()};
};

TEST_P(IssueTextUnavailableTest, SaysSoOnceAndRecoversWhenTheFileOpens)
{
    const Obstacle &obstacle = GetParam();
    const QString path = obstacle.path(folder);
    obstacle.block(folder, path);
    IssueTextIndex index(path);
    QSignalSpy changes(&index, &IssueTextIndex::availabilityChanged);
    std::optional<CapturedLog> log(std::in_place);

    // Every operation fails the same way, so nothing is fetched only to be lost.
    EXPECT_EQ(reasonOf(index.ids(acme)), Reason::Unavailable);
    EXPECT_EQ(reasonOf(index.syncedAt(acme)), Reason::Unavailable);
    EXPECT_EQ(reasonOf(index.write({issueText(QStringLiteral("I1"), QStringLiteral("Login"))})), Reason::Unavailable);
    EXPECT_EQ(reasonOf(index.markSynced(acme, QDateTime::currentDateTimeUtc())), Reason::Unavailable);
    EXPECT_EQ(reasonOf(index.search(acme, QStringLiteral("login"))), Reason::Unavailable);
    EXPECT_EQ(reasonOf(index.open()), Reason::Unavailable);

    EXPECT_FALSE(index.isAvailable());
    EXPECT_EQ(index.unavailableSentence(), IssueTextError::sentence(Reason::Unavailable));
    // Six operations have failed by now, but only the first changed the state: one signal and one
    // warning, not six.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(log->texts(category, QtWarningMsg).size(), 1);
    log.reset();

    obstacle.clear(folder, index);
    // Nothing tells the index that the obstacle is gone; this write has to try the file again by
    // itself.
    run(index.write({issueText(QStringLiteral("I1"), QStringLiteral("Login"))}));

    EXPECT_TRUE(index.isAvailable());
    EXPECT_EQ(index.unavailableSentence(), std::nullopt);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(run(index.ids(acme)), QSet<QString>{QStringLiteral("I1")});
}

INSTANTIATE_TEST_SUITE_P(Obstacles, IssueTextUnavailableTest, testing::ValuesIn(obstacles),
                         [](const testing::TestParamInfo<Obstacle> &param) { return std::string(param.param.name); });

// --- A damaged file ---------------------------------------------------------------------------------

struct Damage
{
    const char *name;
    //! Spoils the index file at `path`, which holds one issue's texts.
    void (*spoil)(const QString &path);
};

void PrintTo(const Damage &d, std::ostream *out)
{
    *out << d.name;
}

const Damage damages[] = {
    {"NotADatabase",
     [](const QString &path) {
         QFile file(path);
         ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
         // None of these bytes form SQLite's header, so the file is not recognised as a database
         // at all.
         file.write(QByteArray(8192, 'x'));
     }},
    {"SchemaPageOverwritten",
     [](const QString &path) {
         // The first page past the file's header holds the list of tables.
         QFile file(path);
         // ReadWrite keeps the bytes already there; WriteOnly alone would truncate the file and
         // lose the header this case needs.
         ASSERT_TRUE(file.open(QIODevice::ReadWrite));
         ASSERT_GT(file.size(), 4096);
         ASSERT_TRUE(file.seek(100));
         // Starting at 100, 3996 bytes reach exactly to offset 4096. The 100-byte header stays as
         // it was, so the file still passes for a database until its tables are looked up.
         file.write(QByteArray(3996, '\xff'));
     }},
};

class IssueTextDamagedTest : public testing::TestWithParam<Damage>
{
protected:
    QTemporaryDir temporary;
    QDir folder{temporary.path()};
};

// The index is a cache: a file that cannot be opened as one is put aside and begun again empty,
// without the index ever counting as unavailable.
TEST_P(IssueTextDamagedTest, IsPutAsideAndBegunAgain)
{
    const QString path = folder.filePath(QStringLiteral("IssueText.sqlite"));
    {
        IssueTextIndex index(path);
        run(index.write({issueText(QStringLiteral("I1"), QStringLiteral("Login"))}));
    }
    // A log left behind could still supply intact pages in place of the spoiled ones, and the
    // damage would go unseen.
    ASSERT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal"))) << "closed cleanly, checkpointed";
    GetParam().spoil(path);
    QFile spoiled(path);
    ASSERT_TRUE(spoiled.open(QIODevice::ReadOnly));
    const QByteArray damagedBytes = spoiled.readAll();
    spoiled.close();

    IssueTextIndex index(path);
    QSignalSpy rebuilt(&index, &IssueTextIndex::rebuilt);
    QSignalSpy changes(&index, &IssueTextIndex::availabilityChanged);
    // The first operation meets the damage and still succeeds, with an empty result instead of an
    // error.
    EXPECT_TRUE(run(index.ids(acme)).isEmpty());
    EXPECT_TRUE(index.isAvailable());
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(rebuilt.count(), 1);
    QFile aside(path + QStringLiteral(".damaged"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), damagedBytes);

    run(index.write({issueText(QStringLiteral("I2"), QStringLiteral("Login again"))}));
    EXPECT_EQ(run(index.ids(acme)), QSet<QString>{QStringLiteral("I2")});
    EXPECT_EQ(rebuilt.count(), 1) << "once";

    // Clearing the cache takes the file put aside with it.
    run(index.erase());
    EXPECT_FALSE(QFileInfo::exists(aside.fileName()));
}

INSTANTIATE_TEST_SUITE_P(Damages, IssueTextDamagedTest, testing::ValuesIn(damages),
                         [](const testing::TestParamInfo<Damage> &param) { return std::string(param.param.name); });

// --- Writes that fail on an open database -------------------------------------------------------

class IssueTextWriteFailureTest : public testing::Test
{
protected:
    // The index opens first because the second connection's triggers need the tables to exist
    // already.
    void SetUp() override
    {
        run(index.open());
        side.emplace(index.path());
    }

    IssueTextIndex index;
    std::optional<SideConnection> side;
};

TEST_F(IssueTextWriteFailureTest, ARefusedRowKeepsNothingOfItsBatch)
{
    run(index.write({issueText(QStringLiteral("I1"), QStringLiteral("Login fails"), QStringLiteral("old"))}));
    // The trigger is stored in the database, so it fires for the index's own connection too. ABORT
    // undoes only the statement it stops, not the rows written earlier in the transaction; I1
    // comes before I2 in the batch, so its new text would survive unless the index rolled back.
    side->exec("CREATE TRIGGER refuse BEFORE INSERT ON docs WHEN NEW.id = 'I2' "
               "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;");
    CapturedLog log;

    EXPECT_EQ(reasonOf(index.write({issueText(QStringLiteral("I1"), QStringLiteral("Login fails"), QStringLiteral("new")),
                                    issueText(QStringLiteral("I2"), QStringLiteral("Login is slow")),
                                    issueText(QStringLiteral("I3"), QStringLiteral("Login is fine"))})),
              Reason::WriteFailed);

    // The batch is undone as a whole: the first issue keeps its old texts.
    EXPECT_EQ(run(index.ids(acme)), QSet<QString>{QStringLiteral("I1")});
    EXPECT_EQ(run(index.search(acme, QStringLiteral("old"))).size(), 1);
    EXPECT_TRUE(run(index.search(acme, QStringLiteral("new"))).isEmpty());
    EXPECT_TRUE(index.isAvailable());
    // SQLite's own message goes to the log, while the error keeps its fixed sentence.
    EXPECT_TRUE(log.texts(category, QtWarningMsg).join(u'\n').contains(QStringLiteral("refused by the test")));

    // The same batch without the refused row goes in whole.
    run(index.write({issueText(QStringLiteral("I1"), QStringLiteral("Login fails"), QStringLiteral("new")),
                     issueText(QStringLiteral("I3"), QStringLiteral("Login is fine"))}));
    EXPECT_EQ(run(index.ids(acme)), (QSet<QString>{QStringLiteral("I1"), QStringLiteral("I3")}));
    EXPECT_EQ(run(index.search(acme, QStringLiteral("new"))).size(), 1);
}

TEST_F(IssueTextWriteFailureTest, ARefusedSyncedMarkerKeepsTheOneBefore)
{
    const QDateTime first = QDateTime::fromSecsSinceEpoch(1714557600, Qt::UTC);
    run(index.markSynced(acme, first));
    // Without a WHEN clause this refuses each insert into synced, so it is created only after the
    // first marker is stored.
    side->exec("CREATE TRIGGER refuse BEFORE INSERT ON synced BEGIN SELECT RAISE(ABORT, 'refused'); END;");

    EXPECT_EQ(reasonOf(index.markSynced(acme, first.addSecs(600))), Reason::WriteFailed);

    EXPECT_EQ(run(index.syncedAt(acme)), first);
}

TEST_F(IssueTextWriteFailureTest, ADatabaseLockedByAnotherWriterFailsTheWrite)
{
    // No waiting for the lock, so the writes below fail at once instead of holding up the test.
    index.setLockWait(0);
    run(index.write({issueText(QStringLiteral("I1"), QStringLiteral("Login fails"))}));
    // Takes the write lock straight away without changing anything, and holds it until the
    // ROLLBACK.
    side->exec("BEGIN IMMEDIATE");

    EXPECT_EQ(reasonOf(index.write({issueText(QStringLiteral("I2"), QStringLiteral("Login is slow"))})),
              Reason::WriteFailed);
    EXPECT_EQ(reasonOf(index.markSynced(acme, QDateTime::currentDateTimeUtc())), Reason::WriteFailed);
    EXPECT_EQ(reasonOf(index.remove({QStringLiteral("I1")})), Reason::WriteFailed);
    // Reads go on beside the other writer.
    EXPECT_EQ(run(index.ids(acme)), QSet<QString>{QStringLiteral("I1")});

    side->exec("ROLLBACK");
    run(index.write({issueText(QStringLiteral("I2"), QStringLiteral("Login is slow"))}));
    EXPECT_EQ(run(index.ids(acme)), (QSet<QString>{QStringLiteral("I1"), QStringLiteral("I2")}));
    EXPECT_EQ(run(index.syncedAt(acme)), std::nullopt);
}

} // namespace
