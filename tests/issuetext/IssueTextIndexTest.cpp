/*
 * Checks IssueTextIndex from outside: what it stores per organisation, where its files lie and who
 * may read them, how searches rank, mark and limit their hits, and in which order queued
 * operations are done. Operations return tasks that the tests mostly finish one at a time with
 * run; the worker tests instead hold several unfinished to show that calling alone queues the
 * work. Where an answer from the index would not prove enough, a test looks at the files or opens
 * a second connection to the database. The search tests share a small set of issues written in
 * SetUp.
 */
#include "IssueTextFixture.h"
#include "foundation/Files.h"
#include "issuetext/IssueTextIndex.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QSignalSpy>

#include <memory>

#include <sys/stat.h>

namespace {

const QString acme = QStringLiteral("acme");
const QString globex = QStringLiteral("globex");

// Keeps the hits' order, so comparing with a list checks the ranking as well as the matches.
QStringList idsOf(const QList<IssueTextHit> &hits)
{
    QStringList ids;
    for (const IssueTextHit &hit : hits)
        ids.append(hit.id);
    return ids;
}

class IssueTextIndexTest : public testing::Test
{
protected:
    IssueTextIndex index;
};

TEST_F(IssueTextIndexTest, LivesInTheBundleFolder)
{
    EXPECT_EQ(index.path(), QDir(files::bundleFolder()).filePath(QStringLiteral("IssueText.sqlite")));
}

// The index holds issue texts of private repositories: its file and the two SQLite makes beside it
// are the user's alone from the first launch, whatever the process's umask, and an older file made
// readable to others is taken back when it opens.
TEST(IssueTextIndexFiles, AreReadableByTheUserOnly)
{
    // Gives the permission bits without the file type, or mode_t(-1) when the file is missing,
    // which equals no real mode and so fails the comparison.
    const auto modeOf = [](const QString &path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : mode_t(-1);
    };
    QTemporaryDir folder;
    // Under 022 a file created with SQLite's usual 0644 stays readable by others, so the 0600
    // below has to come from the index. The umask belongs to the whole process and is put back at
    // the end.
    const mode_t umaskBefore = ::umask(022);
    const QString path = folder.filePath(QStringLiteral("new/IssueText.sqlite"));
    {
        IssueTextIndex index(path);
        run(index.write({issueText(QStringLiteral("I1"), QStringLiteral("Login"))}));
        // Looked at while the index is still open, because SQLite removes -wal and -shm when the
        // last connection closes.
        for (const QString &file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")})
            EXPECT_EQ(modeOf(file), mode_t(0600)) << file.toStdString();
    }
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                | QFileDevice::ReadOther));
    {
        // Only a read follows, so opening alone has to tighten the mode.
        IssueTextIndex index(path);
        EXPECT_EQ(run(index.ids(QStringLiteral("acme"))), QSet<QString>{QStringLiteral("I1")});
        for (const QString &file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")})
            EXPECT_EQ(modeOf(file), mode_t(0600)) << file.toStdString();
    }
    ::umask(umaskBefore);
}

TEST_F(IssueTextIndexTest, KeepsEachOrganisationsIdsApart)
{
    run(index.write({issueText(QStringLiteral("I1"), QStringLiteral("One")),
                     issueText(QStringLiteral("I2"), QStringLiteral("Two")),
                     issueText(QStringLiteral("I3"), QStringLiteral("Three"), {}, {}, globex)}));

    EXPECT_EQ(run(index.ids(acme)), (QSet<QString>{QStringLiteral("I1"), QStringLiteral("I2")}));
    EXPECT_EQ(run(index.ids(globex)), QSet<QString>{QStringLiteral("I3")});
    EXPECT_TRUE(run(index.ids(QStringLiteral("initech"))).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(index.path()));
}

TEST_F(IssueTextIndexTest, WritingAnIssueAgainReplacesItsTexts)
{
    run(index.write({issueText(QStringLiteral("I1"), QStringLiteral("Login fails"), QStringLiteral("old body"))}));
    run(index.write({issueText(QStringLiteral("I1"), QStringLiteral("Login fails"), QStringLiteral("new body"))}));

    EXPECT_TRUE(run(index.search(acme, QStringLiteral("old"))).isEmpty());
    EXPECT_EQ(idsOf(run(index.search(acme, QStringLiteral("new")))), QStringList{QStringLiteral("I1")});
    // Counts the stored rows themselves, since a stale second row need not show up in a search.
    SideConnection side(index.path());
    EXPECT_EQ(side.count("SELECT count(*) FROM docs"), 1);
    EXPECT_EQ(side.count("SELECT count(*) FROM fts"), 1);
}

TEST_F(IssueTextIndexTest, AnEmptyBatchCreatesTheDatabaseAndStoresNothing)
{
    run(index.write({}));

    EXPECT_TRUE(QFileInfo::exists(index.path()));
    EXPECT_TRUE(run(index.ids(acme)).isEmpty());
}

TEST_F(IssueTextIndexTest, RemovedIssuesLeaveTheIndex)
{
    run(index.write({issueText(QStringLiteral("I1"), QStringLiteral("Login fails")),
                     issueText(QStringLiteral("I2"), QStringLiteral("Login is slow"))}));

    // An id the index does not hold is passed over and does not stop I1 from being removed.
    run(index.remove({QStringLiteral("I1"), QStringLiteral("unknown")}));

    EXPECT_EQ(run(index.ids(acme)), QSet<QString>{QStringLiteral("I2")});
    EXPECT_EQ(idsOf(run(index.search(acme, QStringLiteral("login")))), QStringList{QStringLiteral("I2")});
}

TEST_F(IssueTextIndexTest, TheSyncedMarkerIsPerOrganisationAndMovesOnlyWhenWritten)
{
    EXPECT_EQ(run(index.syncedAt(acme)), std::nullopt);

    // With 123 milliseconds in it, a marker stored in whole seconds would come back unequal.
    const QDateTime first = QDateTime::fromMSecsSinceEpoch(1714557600123, Qt::UTC);
    const QDateTime second = first.addSecs(3600);
    run(index.markSynced(acme, first));
    EXPECT_EQ(run(index.syncedAt(acme)), first);
    EXPECT_EQ(run(index.syncedAt(globex)), std::nullopt);

    run(index.markSynced(acme, second));
    EXPECT_EQ(run(index.syncedAt(acme)), second);
}

TEST_F(IssueTextIndexTest, EraseDeletesTheFilesAndStartsAfresh)
{
    run(index.write({issueText(QStringLiteral("I1"), QStringLiteral("Login fails"))}));
    run(index.markSynced(acme, QDateTime::currentDateTimeUtc()));
    // Makes sure there is a log to delete; otherwise its absence after erase would prove nothing.
    ASSERT_TRUE(QFileInfo::exists(index.path() + QStringLiteral("-wal")));

    run(index.erase());

    // Has to come before the next operation, which opens the database and creates the files again.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        EXPECT_FALSE(QFileInfo::exists(index.path() + suffix)) << qPrintable(suffix);
    EXPECT_TRUE(run(index.ids(acme)).isEmpty());
    EXPECT_EQ(run(index.syncedAt(acme)), std::nullopt);
    run(index.write({issueText(QStringLiteral("I2"), QStringLiteral("Login fails again"))}));
    EXPECT_EQ(run(index.ids(acme)), QSet<QString>{QStringLiteral("I2")});
}

// Each write leaves a part of the index that every search looks its words up in. Marking a pass
// complete merges the parts into one once enough rows were written, and the hits stay the same.
TEST_F(IssueTextIndexTest, ACompletePassThatWroteManyRowsLeavesTheIndexInOnePart)
{
    struct Case
    {
        qint64 mergeAfter;
        bool merged;
    };
    // Three batches of two make six rows: a threshold of 6 is reached and merges, one of 7 is not.
    for (const Case c : {Case{6, true}, Case{7, false}}) {
        SCOPED_TRACE(c.mergeAfter);
        run(index.erase());
        index.setMergeAfter(c.mergeAfter);
        // Separate writes matter here, since one write of six rows would leave a single part and
        // nothing to merge.
        for (int batch = 0; batch < 3; ++batch) {
            const QString first = QStringLiteral("I%1").arg(batch * 2 + 1);
            const QString second = QStringLiteral("I%1").arg(batch * 2 + 2);
            run(index.write({issueText(first, QStringLiteral("Login timeout %1").arg(batch)),
                             issueText(second, QStringLiteral("Export"), QStringLiteral("a login that times out"))}));
        }
        // The word time matches timeout in the first issue of each batch and times in the second,
        // so all six are hits.
        const QList<IssueTextHit> before = run(index.search(acme, QStringLiteral("login time")));
        ASSERT_EQ(before.size(), 6);

        run(index.markSynced(acme, QDateTime::currentDateTimeUtc()));

        EXPECT_EQ(run(index.search(acme, QStringLiteral("login time"))), before);
        SideConnection side(index.path());
        // FTS5 changes more than one row when it found parts to merge.
        EXPECT_EQ(side.changes("INSERT INTO fts(fts, rank) VALUES('merge', -16)") < 2, c.merged);
        // Fails with an error when the full-text index is inconsistent, which exec turns into a
        // test failure.
        side.exec("INSERT INTO fts(fts) VALUES('integrity-check')");
    }
}

// --- Search -----------------------------------------------------------------------------------

class IssueTextSearchTest : public IssueTextIndexTest
{
protected:
    // The words login and timeout sit in the description of I1, the title of I2 and the comments
    // of I3, so one query compares all three columns. I4 has only forms of time out and no login,
    // and I5 matches but belongs to another organisation.
    void SetUp() override
    {
        run(index.write({
            issueText(QStringLiteral("I1"), QStringLiteral("Checkout page is blank"),
                      QStringLiteral("Customers report that the login dialog shows a timeout."),
                      QStringLiteral("ana: seen on staging too")),
            issueText(QStringLiteral("I2"), QStringLiteral("Login timeout after upgrade"),
                      QStringLiteral("The session ends early."), QStringLiteral("ben: happens every morning")),
            issueText(QStringLiteral("I3"), QStringLiteral("Flaky build on main"),
                      QStringLiteral("The runner is out of disk."),
                      QStringLiteral("cid: the login step hit a timeout in CI")),
            issueText(QStringLiteral("I4"), QStringLiteral("Requests time out"),
                      QStringLiteral("The API request times out when the export is large."),
                      QStringLiteral("dee: C++ client only")),
            issueText(QStringLiteral("I5"), QStringLiteral("Login timeout in the other organisation"), {}, {}, globex),
        }));
    }
};

TEST_F(IssueTextSearchTest, RanksTitleAboveDescriptionAboveComments)
{
    const QList<IssueTextHit> hits = run(index.search(acme, QStringLiteral("login timeout")));

    // This is neither the order of writing nor that of age in either direction, so ranking has to
    // produce it.
    EXPECT_EQ(idsOf(hits), (QStringList{QStringLiteral("I2"), QStringLiteral("I1"), QStringLiteral("I3")}));
    ASSERT_EQ(hits.size(), 3);
    EXPECT_EQ(hits[0], (IssueTextHit{QStringLiteral("I2"), QStringLiteral("acme/web"), 2,
                                     QStringLiteral("Login timeout after upgrade"),
                                     QStringLiteral("[[Login]] [[timeout]] after upgrade")}));
}

TEST_F(IssueTextSearchTest, SnippetsMarkEveryMatchedWordInTheBestColumn)
{
    struct Expectation
    {
        QString typed;
        QString id;
        QString snippet;
    };
    // The rows cover a match in each of the three columns: title for check, description for dialog
    // and disk, comments for staging.
    const Expectation expectations[] = {
        // A prefix marks the whole word it matched.
        {QStringLiteral("check"), QStringLiteral("I1"), QStringLiteral("[[Checkout]] page is blank")},
        {QStringLiteral("dialog"), QStringLiteral("I1"),
         QStringLiteral("Customers report that the login [[dialog]] shows a timeout.")},
        {QStringLiteral("disk"), QStringLiteral("I3"), QStringLiteral("The runner is out of [[disk]].")},
        {QStringLiteral("staging"), QStringLiteral("I1"), QStringLiteral("ana: seen on [[staging]] too")},
        // A phrase matches stemmed words in order, and is marked as one.
        {QStringLiteral("\"time out when\""), QStringLiteral("I4"),
         QStringLiteral("The API request [[times out when]] the export is large.")},
    };
    for (const Expectation &e : expectations) {
        const QList<IssueTextHit> hits = run(index.search(acme, e.typed));
        ASSERT_EQ(hits.size(), 1) << qPrintable(e.typed);
        EXPECT_EQ(hits[0].id, e.id) << qPrintable(e.typed);
        EXPECT_EQ(hits[0].snippet, e.snippet) << qPrintable(e.typed);
    }
}

TEST_F(IssueTextSearchTest, SnippetsAreCutToSixteenWords)
{
    QStringList words;
    // With needle at position 30 of 60 there is text to cut on both sides.
    for (int i = 0; i < 60; ++i)
        words.append(i == 30 ? QStringLiteral("needle") : QStringLiteral("word%1").arg(i));
    run(index.write({issueText(QStringLiteral("I9"), QStringLiteral("Long"), words.join(u' '))}));

    const QList<IssueTextHit> hits = run(index.search(acme, QStringLiteral("needle")));

    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0].snippet.split(u' ').size(), 16) << qPrintable(hits[0].snippet);
    EXPECT_TRUE(hits[0].snippet.contains(QStringLiteral("[[needle]]")));
}

// Every match is ranked, however many there are: an old title match still comes before hundreds
// of newer description matches.
TEST_F(IssueTextIndexTest, AQueryMatchingManyStillRanksTheBestFirst)
{
    // The fixture adds the id's number to its base time, so I1 is the oldest issue here, one
    // second older than I2 and 400 older than I401.
    const IssueText titled = issueText(QStringLiteral("I1"), QStringLiteral("Login needle"));
    run(index.write({titled}));
    QList<IssueText> many;
    for (int i = 2; i < 402; ++i)
        many.append(issueText(QStringLiteral("I%1").arg(i), QStringLiteral("Other"), {}, QStringLiteral("a needle here")));
    run(index.write(many));

    const QList<IssueTextHit> hits = run(index.search(acme, QStringLiteral("needle")));
    // With 401 matches the limit cuts the list, so I1 is sure of its place at the top only if
    // ranking comes before the cut.
    ASSERT_EQ(hits.size(), IssueTextIndex::defaultSearchLimit);
    EXPECT_EQ(hits[0].id, QStringLiteral("I1"));
    EXPECT_EQ(hits[0].snippet, QStringLiteral("Login [[needle]]"));
}

TEST_F(IssueTextSearchTest, EveryWordIsRequiredAndPhrasesKeepTheirOrder)
{
    // The words need not share a column: I2 has login in its title and morning in its comments.
    EXPECT_EQ(idsOf(run(index.search(acme, QStringLiteral("login morning")))), QStringList{QStringLiteral("I2")});
    // I1 to I3 hold timeout as a single word, which the two-word phrase does not match.
    EXPECT_EQ(idsOf(run(index.search(acme, QStringLiteral("\"time out\"")))), QStringList{QStringLiteral("I4")});
    EXPECT_TRUE(run(index.search(acme, QStringLiteral("\"out time\""))).isEmpty());
    EXPECT_TRUE(run(index.search(acme, QStringLiteral("login nowhere"))).isEmpty());
}

TEST_F(IssueTextSearchTest, HitsStayInTheirOrganisationAndWithinTheLimit)
{
    EXPECT_EQ(idsOf(run(index.search(globex, QStringLiteral("login")))), QStringList{QStringLiteral("I5")});
    EXPECT_TRUE(run(index.search(QStringLiteral("initech"), QStringLiteral("login"))).isEmpty());
    // Three issues of acme contain login, so a limit of 2 really cuts.
    EXPECT_EQ(run(index.search(acme, QStringLiteral("login"), 2)).size(), 2);
    EXPECT_TRUE(run(index.search(acme, QStringLiteral("login"), 0)).isEmpty());
}

// Whatever is typed, searching ends with hits or none, never with an SQLite error.
TEST_F(IssueTextSearchTest, HostileTextNeverFails)
{
    // Mostly FTS5 query syntax in whole and broken form: operators, column filters, prefix stars,
    // unbalanced quotes and brackets. Passed to MATCH as typed, many of these would be syntax
    // errors.
    QStringList typed = {
        QStringLiteral("fix login timeout"), QStringLiteral("\"time out\" api"), QStringLiteral("c++"),
        QStringLiteral("\""), QStringLiteral("\"\"\""), QStringLiteral("\"login"), QStringLiteral("login\""),
        QStringLiteral("NEAR"), QStringLiteral("NEAR(login timeout)"), QStringLiteral("login NEAR/2 timeout"),
        QStringLiteral("*"), QStringLiteral("login*"), QStringLiteral("*login"), QStringLiteral("((login"),
        QStringLiteral("login))"), QStringLiteral("[login"), QStringLiteral("{title}: login"),
        QStringLiteral("title:login"), QStringLiteral("-login"), QStringLiteral("^login"),
        QStringLiteral("AND"), QStringLiteral("OR NOT"), QStringLiteral("login AND OR timeout"),
        QStringLiteral("   "), QStringLiteral("_"), QStringLiteral("_ login"), QStringLiteral(". - ."),
        QStringLiteral("a.b-c_d"), QStringLiteral("'; DROP TABLE docs; --"), QStringLiteral("\\\"login\\\""),
        QStringLiteral("\u0000"), QStringLiteral("😀 login"),
    };
    // Each ASCII character alone, and glued to both ends of a word.
    for (char16_t c = 1; c < 128; ++c) {
        typed.append(QString(QChar(c)));
        typed.append(QString(QChar(c)) + QStringLiteral("login") + QChar(c));
    }
    QStringList words;
    for (int i = 0; i < 500; ++i)
        words.append(QStringLiteral("w%1").arg(i));
    typed.append(words.join(u' '));

    for (const QString &text : typed) {
        // Caught per text, so a failure names the text that caused it and the rest are still
        // tried.
        try {
            const QList<IssueTextHit> hits = run(index.search(acme, text));
            EXPECT_LE(hits.size(), IssueTextIndex::defaultSearchLimit);
        } catch (const std::exception &error) {
            ADD_FAILURE() << "searching for " << qPrintable(text) << " failed: " << error.what();
        }
    }
    EXPECT_TRUE(index.isAvailable());
}

TEST(IssueTextIndexSearch, TextWithNothingToSearchNeverOpensTheDatabase)
{
    IssueTextIndex index;
    for (const QString &text : {QString(), QStringLiteral("   "), QStringLiteral("!!! ???"), QStringLiteral("\"\"")})
        EXPECT_TRUE(run(index.search(acme, text)).isEmpty()) << qPrintable(text);
    // Opening creates the file even for an empty batch, so a missing file shows that no search
    // opened the database.
    EXPECT_FALSE(QFileInfo::exists(index.path()));
}

// --- The worker -------------------------------------------------------------------------------

TEST_F(IssueTextIndexTest, OperationsEndOnALaterTurnInTheOrderAsked)
{
    // All four are asked for before any is awaited. The tasks are then awaited out of order, so
    // the results show the order of the work itself.
    QCoro::Task<> writing = index.write({issueText(QStringLiteral("I1"), QStringLiteral("Login fails"))});
    QCoro::Task<QList<IssueTextHit>> searching = index.search(acme, QStringLiteral("login"));
    QCoro::Task<> erasing = index.erase();
    QCoro::Task<QSet<QString>> reading = index.ids(acme);

    // Nothing is done inside the calls: the main thread does not wait for the database.
    EXPECT_FALSE(writing.isReady());
    EXPECT_FALSE(searching.isReady());
    EXPECT_FALSE(reading.isReady());

    // Finding I1 means the write was done before the search and the erase after it; the empty set
    // from `reading` means the erase was done before the last read.
    EXPECT_EQ(idsOf(run(std::move(searching))), QStringList{QStringLiteral("I1")});
    EXPECT_TRUE(run(std::move(reading)).isEmpty());
    run(std::move(writing));
    run(std::move(erasing));
}

// An operation whose task is dropped before its result comes back is still done, in its turn, and
// its result goes nowhere.
TEST_F(IssueTextIndexTest, AnOperationNoLongerAwaitedIsStillDoneInItsTurn)
{
    {
        // Both tasks are destroyed at the end of this block, without having been awaited.
        QCoro::Task<> writing = index.write({issueText(QStringLiteral("I1"), QStringLiteral("Login fails"))});
        QCoro::Task<QList<IssueTextHit>> searching = index.search(acme, QStringLiteral("login"));
        EXPECT_FALSE(searching.isReady());
    }
    EXPECT_EQ(run(index.ids(acme)), QSet<QString>{QStringLiteral("I1")});
    EXPECT_EQ(idsOf(run(index.search(acme, QStringLiteral("login")))), QStringList{QStringLiteral("I1")});
}

TEST(IssueTextIndexLifetime, WorkAskedForBeforeDestructionIsDone)
{
    auto index = std::make_unique<IssueTextIndex>();
    const QString path = index->path();
    QCoro::Task<> writing = index->write({issueText(QStringLiteral("I1"), QStringLiteral("Login fails"))});
    // Destroyed with the write still pending: the destructor has to let queued work finish, and
    // the task has to stay usable after the index is gone.
    index.reset();

    run(std::move(writing));
    IssueTextIndex again(path);
    EXPECT_EQ(run(again.ids(acme)), QSet<QString>{QStringLiteral("I1")});
}

} // namespace
