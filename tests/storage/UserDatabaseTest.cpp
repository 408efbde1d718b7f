/*
 * Exercises the user's store from two sides: through UserDatabase itself and through a plain
 * SQLite connection to the same file, which plants rows, holds locks and reads what really reached
 * the disk. The fixture opens stores with short waits and drives the event loop where reloads and
 * retries run on timers. The tests go from file creation and round trips through duplicate
 * clean-up and outside writes to failure: unusable files, locked saves and the move of data out of
 * the preferences. Preferences and data folder are shared by the stores of one test, so a store is
 * often closed in an inner scope before the next one reads the file.
 */
#include "storage/UserDatabase.h"

#include "foundation/Files.h"
#include "platform/Preferences.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QTime>

#include <sqlite3.h>
#include <sys/stat.h>

#include <functional>
#include <memory>

namespace {

// Midnight in UTC, so the value is the same instant whatever time zone the machine is set to.
QDateTime day(int month, int dayOfMonth)
{
    return QDateTime(QDate(2024, month, dayOfMonth), QTime(0, 0), Qt::UTC);
}

// Start and end are the same day. Every call makes a new id, so two absences with equal dates and
// notes still count as different ones.
Absence absence(int month, int dayOfMonth, QString note = {})
{
    Absence a;
    a.id = QUuid::createUuid();
    a.start = day(month, dayOfMonth);
    a.end = day(month, dayOfMonth);
    a.note = std::move(note);
    return a;
}

//! Stands for an organisation's settings value: the store keeps whatever JSON it codes to.
struct TestConfig
{
    QStringList excludedRepos;
    std::optional<double> weekStartsOn;

    // Lets whole maps of configs be compared in one expectation.
    friend bool operator==(const TestConfig &, const TestConfig &) = default;
};

// The list is required and the number optional. A config without a week start therefore decodes,
// while one whose "excludedRepos" is not a list is unreadable, which the duplicate settings test
// relies on.
void fromJson(const json::Value &v, TestConfig &out)
{
    out.excludedRepos = v.required<QStringList>("excludedRepos");
    out.weekStartsOn = v.optional<double>("weekStartsOn");
}

// Uses the same field names as fromJson, without which no config would survive a save and a load.
void toJson(json::Writer &w, const TestConfig &config)
{
    w.beginObject();
    w.field("excludedRepos", config.excludedRepos);
    w.field("weekStartsOn", config.weekStartsOn);
    w.endObject();
}

//! A second, plain connection to the store file: another process, as far as the database can tell.
class OtherProcess final
{
public:
    // Opened without the create flag: a missing store file is a test failure and not a new, empty
    // database.
    explicit OtherProcess(const QString &path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            ADD_FAILURE() << "cannot open " << path.toStdString();
        // Waits up to two seconds for a lock the store holds for a moment, so that a passing write
        // does not fail the test.
        sqlite3_busy_timeout(m_db, 2000);
    }
    // Closing rolls back a transaction that is still open, so an exclusive lock ends with this
    // object even when an assertion leaves the test early.
    ~OtherProcess() { sqlite3_close_v2(m_db); }

    // A failing statement marks the test as failed but does not stop it. The message is allocated
    // by SQLite and has to be given back through sqlite3_free.
    void exec(const char *sql)
    {
        char *message = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << (message ? message : "?");
            sqlite3_free(message);
        }
    }

    //! Runs `sql` with text parameters and returns the first column of every row as text.
    QStringList query(const char *sql, const QStringList &parameters = {})
    {
        sqlite3_stmt *statement = nullptr;
        QStringList rows;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(m_db);
            return rows;
        }
        for (int i = 0; i < parameters.size(); ++i) {
            const QByteArray utf8 = parameters[i].toUtf8();
            // SQLite numbers parameters from 1. SQLITE_TRANSIENT makes it copy the bytes, which is
            // needed because `utf8` is gone at the end of each pass, before the statement runs.
            sqlite3_bind_text(statement, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        int result = SQLITE_OK;
        while ((result = sqlite3_step(statement)) == SQLITE_ROW)
            rows.push_back(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))));
        // SQLITE_DONE is the one regular end of the rows. A lock or any other error also ends the
        // loop, and without this check it would look like a short result.
        if (result != SQLITE_DONE)
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(m_db);
        // A statement left alive would keep sqlite3_close_v2 from really closing the connection
        // and its files.
        sqlite3_finalize(statement);
        return rows;
    }

    // Gives -1 when the query returned no row, so a failed query can't pass for a count of 0.
    qint64 count(const char *sql, const QStringList &parameters = {})
    {
        const QStringList rows = query(sql, parameters);
        return rows.isEmpty() ? -1 : rows.first().toLongLong();
    }

private:
    sqlite3 *m_db = nullptr;
};

// Holds what the tests share: the expected path, a way to open a store with short waits, and the
// preferences each of those stores is built on.
class UserDatabaseTest : public testing::Test
{
protected:
    // Spelled out here and not asked of UserDatabase, so that the first test can compare the two.
    // Being static, it can also be used in lambdas that capture nothing.
    static QString storePath() { return files::dataFolder() + QStringLiteral("/UserData/Dovrin.store"); }

    // Both waits are set after construction, so whatever the constructor does still runs with the
    // default ones. Several stores may be open on the file at once; some tests use a second one as
    // the outside writer.
    std::unique_ptr<UserDatabase> openDatabase()
    {
        auto database = std::make_unique<UserDatabase>(m_preferences);
        database->setChangeCheckInterval(20);
        database->setLockWait(20);
        return database;
    }

    // Runs the event loop while it waits, which lets the store's timers fire. It returns as soon
    // as the condition holds and gives up after ten seconds.
    static bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, 10000); }

    // Our own domain, on this test's folder: where an earlier build kept the user's data.
    Preferences m_preferences;
};

} // namespace

// Opening alone must create the file, with empty sets and maps and no warning. The version number
// is read through the second connection, so it is what the file itself holds.
TEST_F(UserDatabaseTest, ANewStoreIsEmptyAndLivesInTheDataFolder)
{
    auto database = openDatabase();
    EXPECT_EQ(database->storePath(), storePath());
    EXPECT_EQ(UserDatabase::defaultStorePath(), storePath());
    EXPECT_TRUE(QFileInfo(storePath()).isFile());
    EXPECT_FALSE(storePath().contains(QStringLiteral("dev.orvik.dovrin"))) << "not inside the bundle folder";
    EXPECT_FALSE(database->isInMemory());
    EXPECT_TRUE(database->storageWarning().isEmpty());
    EXPECT_TRUE(database->lastSaveError().isEmpty());

    EXPECT_TRUE(database->loadHiddenKeys().isEmpty());
    EXPECT_TRUE(database->loadStarredOrgs().isEmpty());
    EXPECT_TRUE(database->loadOrgConfigs<TestConfig>().isEmpty());
    EXPECT_TRUE(database->loadPeopleDates().isEmpty());
    EXPECT_EQ(OtherProcess(storePath()).count("PRAGMA user_version"), 1);

    database->setHidden(QStringLiteral("I_1"), true);
    EXPECT_GT(database->storeSize(), 0);
    // The folder goes while the store is still open, so the size asked for next has to come from
    // the path as it is now and not from a remembered value.
    QDir(QFileInfo(storePath()).absolutePath()).removeRecursively();
    EXPECT_EQ(database->storeSize(), 0) << "a folder that doesn't exist has no size";
}

TEST_F(UserDatabaseTest, TheStoreAndItsCompanionFilesAreReadableByTheUserOnly)
{
    // lstat looks at the entry itself and doesn't follow a symbolic link. The mask drops the file
    // type and keeps the permission bits; a failed call gives a value that equals no expected
    // mode.
    const auto modeOf = [](const QString &path) {
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : mode_t(-1);
    };
    auto database = openDatabase();
    database->setHidden(QStringLiteral("I_1"), true);
    // The second connection keeps the write-ahead files there while they are looked at.
    OtherProcess reader(storePath());
    // SQLite opens a file only at first use, so this read is what really attaches the second
    // connection.
    EXPECT_GT(reader.count("SELECT count(*) FROM sqlite_master"), 0);
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        SCOPED_TRACE(suffix.toStdString());
        ASSERT_TRUE(QFileInfo::exists(storePath() + suffix));
        EXPECT_EQ(modeOf(storePath() + suffix), mode_t(0600));
    }
    // The folder needs the execute bit to be entered, hence 0700 where the files have 0600.
    EXPECT_EQ(modeOf(QFileInfo(storePath()).absolutePath()), mode_t(0700));
}

// The values are chosen for their gaps as well as their content: one person has nearly every
// field, the other just an end date, and one config has an empty list and no week start. Each has
// to come back as it went in.
TEST_F(UserDatabaseTest, EveryKindOfRecordSurvivesAReopen)
{
    PersonDates ada;
    ada.startDate = day(1, 8);
    ada.timeZone = QStringLiteral("Europe/London");
    ada.workWeek = json::RawJson{R"({"days":[1,2,3,4]})"};
    ada.carryOver = QMap<QString, double>{{QStringLiteral("2023"), 2.5}};
    Absence sick = absence(3, 4, QStringLiteral("flu"));
    sick.kind = Absence::Kind::Sick;
    Absence requested = absence(2, 1, QStringLiteral("ski"));
    requested.half = Absence::HalfDay::Afternoon;
    requested.approval = Absence::Approval::Requested;
    // The March absence stands before the February one, so the load has to sort them and can't
    // just return the order given.
    ada.absences = {sick, requested};
    PersonDates grace;
    grace.endDate = day(12, 31);
    const TestConfig acme{{QStringLiteral("acme/old")}, 1.0};
    const TestConfig other{{}, std::nullopt};

    {
        // This store is closed at the end of the block, so what the next one returns can only come
        // from the file.
        auto database = openDatabase();
        database->setHidden(QStringLiteral("PR_kwDOA1"), true);
        database->setHidden(QStringLiteral("person:ada"), true);
        database->setStarred(QStringLiteral("acme"), true);
        database->saveOrgConfig<TestConfig>(QStringLiteral("acme"), acme);
        database->saveOrgConfig<TestConfig>(QStringLiteral("other"), other);
        database->savePersonDates(QStringLiteral("acme"), QStringLiteral("ada"), ada);
        database->savePersonDates(QStringLiteral("other"), QStringLiteral("grace"), grace);
        EXPECT_TRUE(database->lastSaveError().isEmpty());
    }

    auto reopened = openDatabase();
    EXPECT_EQ(reopened->loadHiddenKeys(), (QSet<QString>{QStringLiteral("PR_kwDOA1"), QStringLiteral("person:ada")}));
    EXPECT_EQ(reopened->loadStarredOrgs(), QSet<QString>{QStringLiteral("acme")});
    const auto configs = reopened->loadOrgConfigs<TestConfig>();
    EXPECT_EQ(configs, (QMap<QString, TestConfig>{{QStringLiteral("acme"), acme}, {QStringLiteral("other"), other}}));

    PersonDates adaSorted = ada;
    adaSorted.absences = {requested, sick}; // earliest start first
    const auto people = reopened->loadPeopleDates();
    // Two organisations, each with one person: the outer map is keyed by organisation and the
    // inner one by login.
    ASSERT_EQ(people.size(), 2);
    EXPECT_EQ(people.value(QStringLiteral("acme")).value(QStringLiteral("ada")), adaSorted);
    EXPECT_EQ(people.value(QStringLiteral("other")).value(QStringLiteral("grace")), grace);

    OtherProcess raw(storePath());
    // Absences have records of their own. The person's JSON must keep an empty list, or the same
    // absence would be stored in two places that could drift apart.
    const QStringList details = raw.query(R"(SELECT "details" FROM "PersonRecord")");
    ASSERT_EQ(details.size(), 2);
    for (const QString &text : details)
        EXPECT_TRUE(text.contains(QStringLiteral(R"("absences":[])"))) << text.toStdString();
    EXPECT_EQ(raw.count(R"(SELECT COUNT(*) FROM "AbsenceRecord")"), 2);
}

// Several records for one organisation are possible in the file, so loading has to choose one and
// also tidy up the rest. The rows are planted through the second connection because saveOrgConfig
// leaves just one.
TEST_F(UserDatabaseTest, DuplicateSettingsCollapseToTheNewest)
{
    auto database = openDatabase();
    OtherProcess raw(storePath());
    // The newest row, 300, stands between the other two, so taking the first or the last one would
    // give the wrong config. 'blank' has no payload and 'broken' has a number where the list
    // belongs.
    raw.exec(R"(INSERT INTO "OrgConfigRecord" ("org", "updatedAt", "config") VALUES
        ('acme', 100, '{"excludedRepos":["old"]}'),
        ('acme', 300, '{"excludedRepos":["new"]}'),
        ('acme', 200, '{"excludedRepos":["middle"]}'),
        ('blank', 100, NULL),
        ('broken', 100, '{"excludedRepos":7}'))");

    const auto configs = database->loadOrgConfigs<TestConfig>();
    EXPECT_EQ(configs, (QMap<QString, TestConfig>{{QStringLiteral("acme"), TestConfig{{QStringLiteral("new")}, {}}}}));
    // Loading has removed the rows with 100 and 200. The time comes back as "300.0" because it is
    // stored as a real number.
    EXPECT_EQ(raw.query(R"(SELECT "updatedAt" FROM "OrgConfigRecord" WHERE "org" = 'acme')"), QStringList{"300.0"});
    EXPECT_EQ(raw.count(R"(SELECT COUNT(*) FROM "OrgConfigRecord" WHERE "org" IN ('blank', 'broken'))"), 2)
        << "records without a readable payload stay as they are";

    // Writing settings over several records leaves exactly one; writing none removes them all.
    raw.exec(R"(INSERT INTO "OrgConfigRecord" ("org", "updatedAt") VALUES ('acme', 1), ('acme', 2))");
    // Three records exist for 'acme' at this point, with the times 300, 1 and 2, and the two new
    // ones have no config. The save has to replace them all.
    database->saveOrgConfig<TestConfig>(QStringLiteral("acme"), TestConfig{{QStringLiteral("x")}, 0.5});
    EXPECT_EQ(raw.count(R"(SELECT COUNT(*) FROM "OrgConfigRecord" WHERE "org" = 'acme')"), 1);
    EXPECT_EQ(database->loadOrgConfigs<TestConfig>().value(QStringLiteral("acme")),
              (TestConfig{{QStringLiteral("x")}, 0.5}));
    database->saveOrgConfig<TestConfig>(QStringLiteral("acme"), std::nullopt);
    EXPECT_EQ(raw.count(R"(SELECT COUNT(*) FROM "OrgConfigRecord" WHERE "org" = 'acme')"), 0);

    // 'blank' and 'broken' are still there from the start: loading passes over them, but clearing
    // the table must not.
    database->deleteAllOrgConfigs();
    EXPECT_EQ(raw.count(R"(SELECT COUNT(*) FROM "OrgConfigRecord")"), 0);
}

// Hidden keys and stars follow the same rules in two tables, so one set of checks runs over both
// through stored member functions.
TEST_F(UserDatabaseTest, HiddenKeysAndStarsAreSetsOfTexts)
{
    auto database = openDatabase();
    OtherProcess raw(storePath());
    struct Case
    {
        const char *name;
        std::function<void(UserDatabase &, const QString &, bool)> set;
        std::function<QSet<QString>(UserDatabase &)> load;
        std::function<void(UserDatabase &)> deleteAll;
        const char *table;
        const char *column;
    };
    const Case cases[] = {
        {"hidden", &UserDatabase::setHidden, &UserDatabase::loadHiddenKeys, &UserDatabase::deleteAllHidden,
         "HiddenRecord", "key"},
        {"starred", &UserDatabase::setStarred, &UserDatabase::loadStarredOrgs, &UserDatabase::deleteAllStars,
         "StarRecord", "org"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Table and column names can't be bound as parameters and are pasted in from the fixed
        // table above; the key is bound as ?1.
        const QByteArray countOf = QByteArray("SELECT COUNT(*) FROM \"") + c.table + "\" WHERE \"" + c.column + "\" = ?1";
        // Holds both kinds of quote, a semicolon and a comment sign, so a statement that pasted
        // the key into its text would break or do something else.
        const QString key = QStringLiteral("k'1\"; DROP TABLE x; --");
        c.set(*database, key, true);
        c.set(*database, key, true);
        EXPECT_EQ(raw.count(countOf.constData(), {key}), 1) << "a second add changes nothing";
        EXPECT_EQ(c.load(*database), QSet<QString>{key});

        const QByteArray duplicate = QByteArray("INSERT INTO \"") + c.table + "\" (\"" + c.column
            + "\", \"createdAt\") VALUES (?1, 0)";
        // Goes through query because exec takes no parameters; an INSERT simply gives no rows. The
        // table now holds two records of the key, which setHidden or setStarred alone would not
        // produce.
        raw.query(duplicate.constData(), {key});
        EXPECT_EQ(c.load(*database), QSet<QString>{key}) << "duplicates fall together";
        c.set(*database, key, false);
        EXPECT_EQ(raw.count(countOf.constData(), {key}), 0) << "removing takes every record of the key";

        // Two keys, so that clearing is shown to take more than a single record.
        c.set(*database, QStringLiteral("a"), true);
        c.set(*database, QStringLiteral("b"), true);
        c.deleteAll(*database);
        EXPECT_TRUE(c.load(*database).isEmpty());
    }
}

// The result has two kinds of nothing: no value when there is no readable store, and an empty set
// when there is a store without stars. A caller can tell "unknown" from "none" by it.
TEST_F(UserDatabaseTest, StarsAreReadAtLaunchWithoutMakingOrChangingTheStore)
{
    EXPECT_EQ(UserDatabase::readStarredOrgs(storePath()), std::nullopt) << "no store yet";
    EXPECT_FALSE(QFileInfo::exists(storePath())) << "and none is made";

    auto database = openDatabase();
    EXPECT_EQ(UserDatabase::readStarredOrgs(storePath()), QSet<QString>{}) << "a store without stars";
    database->setStarred(QStringLiteral("acme"), true);
    database->setStarred(QStringLiteral("beta"), true);
    // A hidden key is written too, to show that it doesn't turn up among the stars.
    database->setHidden(QStringLiteral("acme/api#1"), true);
    EXPECT_EQ(UserDatabase::readStarredOrgs(storePath()), (QSet<QString>{QStringLiteral("acme"), QStringLiteral("beta")}))
        << "read beside the open store";
    // The store is closed before the bytes are taken. While it is open, recent writes may still
    // sit in the write-ahead file, and the main file could change for reasons other than the read.
    database.reset();
    const QByteArray before = files::readFile(storePath());
    EXPECT_EQ(UserDatabase::readStarredOrgs(storePath()), (QSet<QString>{QStringLiteral("acme"), QStringLiteral("beta")}));
    EXPECT_EQ(files::readFile(storePath()), before) << "reading changes nothing";

    // A file that is no store gives none rather than a guess.
    const QString other = QDir(files::dataFolder()).filePath(QStringLiteral("NotAStore.store"));
    // The file exists and can be read, so the missing value below comes from its content and not
    // from a failed open.
    files::writeAtomically(other, QByteArray("not a database"));
    EXPECT_EQ(UserDatabase::readStarredOrgs(other), std::nullopt);
}

// Covers the merge of two records of one person, down to which copy of each absence survives, and
// then checks that the file was cleaned up in the same way as the returned data.
TEST_F(UserDatabaseTest, DuplicatePeopleMergeIntoTheNewestWithTheNewestAbsences)
{
    auto database = openDatabase();
    OtherProcess raw(storePath());
    // Two records of ada: the newer (updatedAt 500) and the older (100). Both hold absence A; the
    // older holds the later-written copy. Both hold B at equal times: the newer person's copy wins.
    raw.exec(R"(INSERT INTO "PersonRecord" ("objectId", "org", "login", "updatedAt", "details") VALUES
        (1, 'acme', 'ada', 100, '{"absences":[],"timeZone":"Old/Zone"}'),
        (2, 'acme', 'ada', 500, '{"absences":[],"timeZone":"New/Zone"}'),
        (3, 'acme', 'nobody', 900, NULL),
        (4, 'acme', 'lin', 50, 'not json'))");
    // The "person" column names the objectId of the owner. For A, record 11 wins with time 20
    // against 10, although it belongs to the older person. For B both times are 30, so record 12
    // of person 2 wins over 13.
    raw.exec(R"(INSERT INTO "AbsenceRecord" ("objectId", "id", "kind", "start", "end", "note", "updatedAt", "person") VALUES
        (10, 'AAAAAAAA-0000-0000-0000-000000000001', 'Holiday', 7000000, 7000000, 'A older copy', 10, 2),
        (11, 'AAAAAAAA-0000-0000-0000-000000000001', 'Holiday', 7000000, 7000000, 'A newer copy', 20, 1),
        (12, 'AAAAAAAA-0000-0000-0000-000000000002', 'Sick', 6000000, 6000000, 'B of the newer person', 30, 2),
        (13, 'AAAAAAAA-0000-0000-0000-000000000002', 'Sick', 6000000, 6000000, 'B of the older person', 30, 1),
        (14, 'AAAAAAAA-0000-0000-0000-000000000003', 'Holiday', 9000000, 9000000, 'lin late', 1, 4),
        (15, 'AAAAAAAA-0000-0000-0000-000000000004', 'Holiday', 8000000, 8000000, 'lin early', 1, 4))");

    const auto people = database->loadPeopleDates();
    // Ada and lin remain. 'nobody' has the newest time of all, 900, but nothing to show for it.
    ASSERT_EQ(people.value(QStringLiteral("acme")).size(), 2) << "a person with neither details nor absences is left out";
    const PersonDates ada = people.value(QStringLiteral("acme")).value(QStringLiteral("ada"));
    EXPECT_EQ(ada.timeZone, QStringLiteral("New/Zone"));
    ASSERT_EQ(ada.absences.size(), 2);
    // B starts at 6000000 and A at 7000000, so B comes first although its id is the higher one.
    EXPECT_EQ(ada.absences[0].note, QStringLiteral("B of the newer person")) << "earliest start first";
    EXPECT_EQ(ada.absences[1].note, QStringLiteral("A newer copy"));

    const PersonDates lin = people.value(QStringLiteral("acme")).value(QStringLiteral("lin"));
    EXPECT_FALSE(lin.timeZone.has_value()) << "details that don't decode start empty";
    // Broken details cost lin the fields in them but not the absences, which are read from their
    // own records: 8000000 comes before 9000000.
    ASSERT_EQ(lin.absences.size(), 2);
    EXPECT_EQ(lin.absences[0].note, QStringLiteral("lin early"));

    EXPECT_EQ(raw.query(R"(SELECT "objectId" FROM "PersonRecord" WHERE "login" = 'ada')"), QStringList{"2"});
    // Record 11 was written for person 1 and now belongs to person 2. Without that change of owner
    // it would be lost with the older person's record.
    EXPECT_EQ(raw.query(R"(SELECT "objectId" FROM "AbsenceRecord" WHERE "person" = 2 ORDER BY "objectId")"),
              (QStringList{"11", "12"}));
    EXPECT_EQ(raw.count(R"(SELECT COUNT(*) FROM "AbsenceRecord" WHERE "objectId" IN (10, 13))"), 0);
    EXPECT_EQ(raw.query(R"(SELECT "details" FROM "PersonRecord" WHERE "login" = 'lin')"), QStringList{"not json"})
        << "an unreadable payload is left as it is";
}

// Saving the same dates again must not give every absence a new time, because the merge picks
// copies by that time. The test compares each record's time before and after a save.
TEST_F(UserDatabaseTest, WritingDatesTouchesOnlyTheAbsencesThatChanged)
{
    auto database = openDatabase();
    OtherProcess raw(storePath());
    const QString org = QStringLiteral("acme");
    const QString login = QStringLiteral("ada");
    PersonDates dates;
    dates.absences = {absence(1, 10, QStringLiteral("one")), absence(2, 10, QStringLiteral("two")),
                      absence(3, 10, QStringLiteral("three"))};
    database->savePersonDates(org, login, dates);

    // Joins note and time into one text such as "one@123". Sorting by start keeps the January,
    // February and March absences at 0, 1 and 2, whatever order the records lie in.
    const auto stamps = [&raw] {
        return raw.query(R"(SELECT "note" || '@' || "updatedAt" FROM "AbsenceRecord" ORDER BY "start")");
    };
    const auto personStamp = [&raw] { return raw.query(R"(SELECT "updatedAt" FROM "PersonRecord")"); };
    const QStringList first = stamps();
    const QStringList firstPerson = personStamp();
    ASSERT_EQ(first.size(), 3);
    QTest::qWait(5); // so that a rewrite gets a later time than the first write

    // Nothing has changed since the first save, so the three absences keep their times while the
    // person gets a new one.
    database->savePersonDates(org, login, dates);
    EXPECT_EQ(stamps(), first) << "unchanged absences keep their records untouched";
    EXPECT_NE(personStamp(), firstPerson) << "the person record is written again";

    dates.absences[1].note = QStringLiteral("two, edited");
    database->savePersonDates(org, login, dates);
    const QStringList edited = stamps();
    ASSERT_EQ(edited.size(), 3);
    EXPECT_EQ(edited[0], first[0]);
    EXPECT_TRUE(edited[1].startsWith(QStringLiteral("two, edited@")));
    // Takes the part after the "@", which is the time; the edited note has no such sign itself.
    // The time must differ as well, so the edited record was really stamped anew.
    EXPECT_NE(edited[1].section(u'@', 1), first[1].section(u'@', 1));
    EXPECT_EQ(edited[2], first[2]);

    // Absence "three" is missing from the saved value, and that alone must delete its record;
    // there is no separate call for it.
    dates.absences.removeLast();
    database->savePersonDates(org, login, dates);
    EXPECT_EQ(raw.count(R"(SELECT COUNT(*) FROM "AbsenceRecord")"), 2) << "the dropped absence's record goes";

    // A value with nothing in it means removal, so no empty person record is left behind.
    database->savePersonDates(org, login, PersonDates{});
    EXPECT_EQ(raw.count(R"(SELECT COUNT(*) FROM "PersonRecord")"), 0) << "empty dates remove the person";
    EXPECT_EQ(raw.count(R"(SELECT COUNT(*) FROM "AbsenceRecord")"), 0) << "and the absences with it";

    database->savePersonDates(org, login, dates);
    // Both people are given the same absences with the same ids, so the clearing has to cope with
    // ids shared between owners.
    database->savePersonDates(org, QStringLiteral("lin"), dates);
    database->deleteAllPeople();
    EXPECT_TRUE(database->loadPeopleDates().isEmpty());
    EXPECT_EQ(raw.count(R"(SELECT COUNT(*) FROM "AbsenceRecord")"), 0);
}

// Changes by others are found by a regular check of the file and passed on to listeners in one
// pass, while the store's own writes must stay silent. Otherwise each save would make the
// application load its own data again.
TEST_F(UserDatabaseTest, AnotherProcessWritingIsNoticedAndReloadedOnce)
{
    auto database = openDatabase();
    int calls = 0;
    QSet<QString> seen;
    database->addListener([&] {
        ++calls;
        // The listener reads through the store during the pass, as a real one would, so `seen`
        // shows that the new data is already visible by then.
        seen = database->loadHiddenKeys();
    });

    {
        auto other = openDatabase(); // a second store on the same file
        other->setHidden(QStringLiteral("I_outside"), true);
        // Two separate writes close together, which have to end in a single call.
        other->setStarred(QStringLiteral("acme"), true);
    }
    ASSERT_TRUE(waitFor([&] { return calls > 0; }));
    EXPECT_EQ(seen, QSet<QString>{QStringLiteral("I_outside")});
    // Leaves enough time for a second pass to show up. Checking at once would prove nothing, since
    // the pass runs from a timer.
    QTest::qWait(600);
    EXPECT_EQ(calls, 1) << "a burst of outside writes gives one pass over the listeners";

    database->setHidden(QStringLiteral("I_own"), true);
    QTest::qWait(600);
    EXPECT_EQ(calls, 1) << "the database's own writes call no listener";

    OtherProcess(storePath()).exec(R"(DELETE FROM "HiddenRecord")");
    // Exactly one more call: the outside delete is counted, and the store's own write before it
    // still isn't.
    ASSERT_TRUE(waitFor([&] { return calls == 2; }));
    EXPECT_TRUE(seen.isEmpty());
}

TEST_F(UserDatabaseTest, ReloadsAreDebounced)
{
    auto database = openDatabase();
    QList<int> order;
    database->addListener([&] { order.push_back(1); });
    database->addListener([&] { order.push_back(2); });
    // Three requests, 50 ms apart, must end in one pass. A pass for each of them would leave six
    // entries in `order` instead of 1, 2.
    for (int i = 0; i < 3; ++i) {
        database->scheduleReload();
        QTest::qWait(50);
    }
    ASSERT_TRUE(waitFor([&] { return !order.isEmpty(); }));
    QTest::qWait(600);
    EXPECT_EQ(order, (QList<int>{1, 2})) << "each listener once, in the order they were added";
}

// An unusable file must neither stop the application nor be overwritten. The store then works in
// memory and says in its warning which file it was and that changes will be lost.
TEST_F(UserDatabaseTest, AStoreThatCannotBeOpenedFallsBackToMemoryAndSaysSo)
{
    struct Case
    {
        const char *name;
        std::function<void()> spoil;
        QString reasonContains;
    };
    const Case cases[] = {
        {"a folder stands where the file should be",
         [] { QDir().mkpath(storePath()); }, QString()},
        {"the file is not a store",
         [] {
             QDir().mkpath(QFileInfo(storePath()).absolutePath());
             QFile file(storePath());
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // A file of plausible size that lacks the header every SQLite database begins with.
             file.write(QByteArray(4096, 'x'));
         },
         QString()},
        {"a later version wrote the file",
         [] {
             {
                 // Makes a proper store first and closes it at the end of the block; only then is
                 // its version raised above what this build knows, so the version is the sole
                 // thing wrong with it.
                 Preferences preferences;
                 auto database = std::make_unique<UserDatabase>(preferences);
             }
             OtherProcess(storePath()).exec("PRAGMA user_version = 99");
         },
         QStringLiteral("newer version")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty data folder, or the obstacle of the case before would
        // still stand at the path.
        QDir(files::dataFolder()).removeRecursively();
        c.spoil();
        const QFileInfo before(storePath());
        {
            auto database = openDatabase();
            EXPECT_TRUE(database->isInMemory());
            EXPECT_TRUE(database->storageWarning().contains(QDir::toNativeSeparators(storePath())));
            EXPECT_TRUE(database->storageWarning().contains(QStringLiteral("will be lost")));
            EXPECT_TRUE(database->storageWarning().contains(c.reasonContains)) << database->storageWarning().toStdString();
            database->setHidden(QStringLiteral("I_1"), true);
            EXPECT_EQ(database->loadHiddenKeys(), QSet<QString>{QStringLiteral("I_1")}) << "works for this run";
            // A save into memory counts as a save that worked. The loss is told by the storage
            // warning, not by the save error.
            EXPECT_TRUE(database->lastSaveError().isEmpty());
        }
        const QFileInfo after(storePath());
        EXPECT_EQ(after.isDir(), before.isDir());
        EXPECT_EQ(after.size(), before.size()) << "what stands at the path is left alone";
        // The data in memory went away with the object that held it, and a new store begins empty.
        auto again = openDatabase();
        EXPECT_TRUE(again->loadHiddenKeys().isEmpty()) << "nothing survives the run";
    }
}

// A save that fails keeps its change in a queue. The next change takes the waiting ones along, and
// the error text is announced when it appears and when it clears, not at every attempt.
TEST_F(UserDatabaseTest, AFailedSaveIsReportedAndRetriedWithTheNextChange)
{
    auto database = openDatabase();
    QSignalSpy changed(database.get(), &UserDatabase::lastSaveErrorChanged);
    {
        // Another connection holding the write lock makes every save of ours fail, as root too
        // (file permissions would not stop root).
        OtherProcess locker(storePath());
        // The exclusive transaction blocks writing until the rollback; the store gives up after
        // its short lock wait.
        locker.exec("BEGIN EXCLUSIVE");
        database->setHidden(QStringLiteral("I_first"), true);
        EXPECT_TRUE(database->lastSaveError().contains(QStringLiteral("couldn't save"))) << database->lastSaveError().toStdString();
        EXPECT_TRUE(database->lastSaveError().contains(QStringLiteral("locked")));
        EXPECT_TRUE(database->hasUnsavedChanges());
        EXPECT_EQ(changed.count(), 1);

        // A second change fails for the same reason. It joins the first in waiting, and the signal
        // count stays at 1 because the text is the same.
        database->setStarred(QStringLiteral("acme"), true);
        EXPECT_FALSE(database->lastSaveError().isEmpty());
        EXPECT_EQ(changed.count(), 1) << "the same sentence is not announced again";
        locker.exec("ROLLBACK");
    }
    // Proves that the change is really missing on the disk, so that finding it later can only be
    // the work of the retry.
    EXPECT_TRUE(OtherProcess(storePath()).query(R"(SELECT "key" FROM "HiddenRecord")").isEmpty());

    // This one call has to write three things: the two waiting changes and its own.
    database->setHidden(QStringLiteral("I_second"), true);
    EXPECT_TRUE(database->lastSaveError().isEmpty()) << "a save that works clears the sentence";
    EXPECT_FALSE(database->hasUnsavedChanges());
    // One signal for the error that appeared, one for its end.
    EXPECT_EQ(changed.count(), 2);

    auto reopened = openDatabase();
    EXPECT_EQ(reopened->loadHiddenKeys(), (QSet<QString>{QStringLiteral("I_first"), QStringLiteral("I_second")}))
        << "the failed change was saved with the next one";
    EXPECT_EQ(reopened->loadStarredOrgs(), QSet<QString>{QStringLiteral("acme")});
}

// Follows a change that waits while a reload is asked for. The order has to be save first, then
// reload, or the listeners would take over outdated data.
TEST_F(UserDatabaseTest, WaitingChangesReachTheDiskByThemselvesAndHoldBackReloads)
{
    auto database = openDatabase();
    // A short retry interval, since this test depends on the store trying again with no further
    // change to push it.
    database->setSaveRetryInterval(20);
    QList<QMap<QString, QByteArray>> reloads;
    database->addListener([&] {
        QMap<QString, QByteArray> seen;
        // Reads the configs as raw JSON, so the recorded text shows which version a listener would
        // have been given.
        const auto configs = database->loadOrgConfigs<json::RawJson>();
        for (auto it = configs.cbegin(); it != configs.cend(); ++it)
            seen.insert(it.key(), it->text);
        reloads.push_back(seen);
    });
    // Saved before the lock is taken, so the disk holds version 1 while version 2 waits. The two
    // differ, which makes a reload that came too early visible.
    database->saveOrgConfigJson(QStringLiteral("acme"), QByteArray(R"({"v":1})"));
    {
        OtherProcess locker(storePath());
        locker.exec("BEGIN EXCLUSIVE");
        database->saveOrgConfigJson(QStringLiteral("acme"), QByteArray(R"({"v":2})"));
        ASSERT_TRUE(database->hasUnsavedChanges());
        // The application becomes active while the change waits: reading the file now would give
        // the stores {"v":1} back, and their next write would save over {"v":2}.
        database->scheduleReload();
        // True once the reload has come due and been put off. Waiting for it makes the next check
        // meaningful: the list is empty because the pass was held back, not because it had yet to
        // start.
        ASSERT_TRUE(waitFor([&] { return database->reloadAwaitsSave(); }));
        EXPECT_TRUE(reloads.isEmpty()) << "no listener reads the older data while the change waits";
        EXPECT_TRUE(database->hasUnsavedChanges());
        locker.exec("ROLLBACK");
    }
    // No further change: the retry alone brings the waiting one to the disk, then the held-back
    // pass runs and reads it.
    ASSERT_TRUE(waitFor([&] { return !reloads.isEmpty(); }));
    EXPECT_FALSE(database->hasUnsavedChanges());
    EXPECT_FALSE(database->reloadAwaitsSave());
    EXPECT_TRUE(database->lastSaveError().isEmpty());
    // The first pass already delivers version 2; version 1 was never handed out.
    EXPECT_EQ(reloads.first().value(QStringLiteral("acme")), QByteArray(R"({"v":2})"));
    EXPECT_EQ(OtherProcess(storePath()).query(R"(SELECT "config" FROM "OrgConfigRecord" WHERE "org" = 'acme')"),
              QStringList{QStringLiteral(R"({"v":2})")});
}

// While changes wait, the file is behind what the user sees. Loading must lay the waiting changes
// over the stored keys, in the order they were made.
TEST_F(UserDatabaseTest, UnsavedChangesToTheKeySetsReadBackAsTheUserLeftThem)
{
    auto database = openDatabase();
    database->setHidden(QStringLiteral("I_saved"), true);
    database->setStarred(QStringLiteral("old"), true);
    {
        OtherProcess locker(storePath());
        locker.exec("BEGIN EXCLUSIVE");
        struct Step
        {
            const char *what;
            std::function<void()> change;
            QSet<QString> hidden;
            QSet<QString> starred;
        };
        const QString saved = QStringLiteral("I_saved"), added = QStringLiteral("I_added");
        // Each step builds on those before it, so the order matters. For the hidden keys the
        // traced result is saved and added, then added alone, then nothing, then saved. A clear
        // has to cancel the earlier changes but not the later one.
        const Step steps[] = {
            {"hiding one more", [&] { database->setHidden(added, true); }, {saved, added}, {QStringLiteral("old")}},
            {"showing a saved one", [&] { database->setHidden(saved, false); }, {added}, {QStringLiteral("old")}},
            {"starring", [&] { database->setStarred(QStringLiteral("acme"), true); }, {added},
             {QStringLiteral("old"), QStringLiteral("acme")}},
            {"clearing the hidden set", [&] { database->deleteAllHidden(); }, {},
             {QStringLiteral("old"), QStringLiteral("acme")}},
            {"hiding after the clear", [&] { database->setHidden(saved, true); }, {saved},
             {QStringLiteral("old"), QStringLiteral("acme")}},
            {"unstarring", [&] { database->setStarred(QStringLiteral("old"), false); }, {saved},
             {QStringLiteral("acme")}},
        };
        for (const Step &step : steps) {
            SCOPED_TRACE(step.what);
            step.change();
            EXPECT_TRUE(database->hasUnsavedChanges());
            // Both sets are checked after every step, which also shows that a change to one leaves
            // the other alone.
            EXPECT_EQ(database->loadHiddenKeys(), step.hidden);
            EXPECT_EQ(database->loadStarredOrgs(), step.starred);
        }
        // Asked through the connection that holds the lock, which can read inside its own
        // transaction. The file still has the one key from before the lock, although that key was
        // taken out and put back in the meantime.
        EXPECT_EQ(locker.query(R"(SELECT "key" FROM "HiddenRecord")"), QStringList{saved}) << "nothing reached the disk";
        locker.exec("ROLLBACK");
    }

    // Coming back to the application is a moment to save what waits, without another change.
    database->scheduleReload();
    ASSERT_TRUE(waitFor([&] { return !database->hasUnsavedChanges(); }));
    EXPECT_TRUE(database->lastSaveError().isEmpty());
    // Closed first, so the check below looks at the finished file.
    database.reset();
    OtherProcess disk(storePath());
    // Exactly one record: the waiting clear and the later insert were carried out in order,
    // without doubling the key that was there from the start.
    EXPECT_EQ(disk.query(R"(SELECT "key" FROM "HiddenRecord")"), QStringList{QStringLiteral("I_saved")});
    EXPECT_EQ(disk.query(R"(SELECT "org" FROM "StarRecord")"), QStringList{QStringLiteral("acme")});
}

// Older data lies in the preferences and is taken over when a store is opened. The flag that
// prevents a second move may be set only if the data is in a file; after a move into memory it
// must be made again next time.
TEST_F(UserDatabaseTest, DataOfThePreferencesIsMovedOnceAndMarkedOnlyWhenOnDisk)
{
    PersonDates dates;
    dates.absences = {absence(5, 1, QStringLiteral("moved"))};
    // Encoded as a map from organisation to login to dates, the shape the move has to read.
    const QByteArray peopleJson = json::encode(QMap<QString, QMap<QString, PersonDates>>{
        {QStringLiteral("acme"), {{QStringLiteral("ada"), dates}}}});
    const QByteArray configsJson = R"({"acme":{"excludedRepos":["legacy"]}})";

    struct Case
    {
        const char *name;
        QByteArray people;
        bool alreadyMoved;
        bool inMemory;
        bool expectPeople;
        bool expectOthers;
        bool expectFlag;
    };
    // Only people may differ from the rest: in the second case their JSON is broken, and configs,
    // hidden keys and stars must still come over with the flag set. In the third nothing is taken,
    // because the flag is there before the store opens.
    const Case cases[] = {
        {"moved onto disk", peopleJson, false, false, true, true, true},
        {"unreadable people are skipped, the rest moved", "{nope", false, false, false, true, true},
        {"already moved: nothing is read", peopleJson, true, false, false, false, true},
        {"in memory: moved for this run, not marked", peopleJson, false, true, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Files and preferences are both cleared, because either one left from the case before, a
        // moved record or a set flag, would change the outcome.
        QDir(files::dataFolder()).removeRecursively();
        Preferences &preferences = m_preferences;
        for (const QString &key : preferences.allKeys())
            preferences.remove(key);
        preferences.setValue(QStringLiteral("peopleDates"), c.people);
        preferences.setValue(QStringLiteral("orgConfigs"), configsJson);
        preferences.setValue(QStringLiteral("hiddenItems"), QStringList{QStringLiteral("I_1"), QStringLiteral("person:ada")});
        preferences.setValue(QStringLiteral("starredOrgs"), QStringList{QStringLiteral("acme")});
        if (c.alreadyMoved)
            preferences.setValue(UserDatabase::movedFromPreferencesKey, true);
        // A folder at the path of the file forces the fallback to memory, as in the test of stores
        // that can't be opened.
        if (c.inMemory)
            QDir().mkpath(storePath());

        // The preferences have to be filled before this line, because opening the store is what
        // starts the move.
        auto database = openDatabase();
        ASSERT_EQ(database->isInMemory(), c.inMemory);
        EXPECT_EQ(database->loadPeopleDates().value(QStringLiteral("acme")).value(QStringLiteral("ada")).absences.size(),
                  c.expectPeople ? 1 : 0);
        EXPECT_EQ(database->loadOrgConfigs<TestConfig>().value(QStringLiteral("acme")).excludedRepos,
                  c.expectOthers ? QStringList{QStringLiteral("legacy")} : QStringList{});
        EXPECT_EQ(database->loadHiddenKeys().size(), c.expectOthers ? 2 : 0);
        EXPECT_EQ(database->loadStarredOrgs().size(), c.expectOthers ? 1 : 0);
        EXPECT_EQ(preferences.boolValue(UserDatabase::movedFromPreferencesKey), c.expectFlag);
        // The move copies and does not delete, so even people data that couldn't be read is still
        // there afterwards.
        EXPECT_EQ(preferences.bytesValue(QStringLiteral("peopleDates")), c.people) << "the older data stays";
    }
}

// Opening a file and writing to it can succeed separately. Here the store opens on disk but its
// first save is blocked, and the flag has to wait for the save that finally succeeds.
TEST_F(UserDatabaseTest, TheMoveIsMarkedOnlyOnceItsChangesReachTheDisk)
{
    { auto first = std::make_unique<UserDatabase>(m_preferences); } // a store file from an earlier start
    Preferences &preferences = m_preferences;
    // The first start set the flag, since its store was on disk. Taking it away makes the next
    // store try the move again.
    preferences.remove(UserDatabase::movedFromPreferencesKey);
    preferences.setValue(QStringLiteral("hiddenItems"), QStringList{QStringLiteral("I_legacy")});

    auto locker = std::make_unique<OtherProcess>(storePath());
    locker->exec("BEGIN EXCLUSIVE");
    // The move happens inside the constructor, so its save meets the lock before the shorter lock
    // wait is set.
    auto database = std::make_unique<UserDatabase>(m_preferences);
    database->setLockWait(20);
    EXPECT_FALSE(database->isInMemory());
    EXPECT_FALSE(database->lastSaveError().isEmpty()) << "the move's save failed and says so";
    // Were the flag set now and the application to end, the older data would never be moved.
    EXPECT_FALSE(preferences.boolValue(UserDatabase::movedFromPreferencesKey));
    locker->exec("ROLLBACK");
    locker.reset();

    // An unrelated change is enough: its save takes the waiting move along, and with that on the
    // disk the flag is set.
    database->setStarred(QStringLiteral("acme"), true);
    EXPECT_TRUE(database->lastSaveError().isEmpty());
    EXPECT_TRUE(preferences.boolValue(UserDatabase::movedFromPreferencesKey));
    EXPECT_EQ(database->loadHiddenKeys(), QSet<QString>{QStringLiteral("I_legacy")});
}
