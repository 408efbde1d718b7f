/*
 * Keeps people's dates and absences, organisation settings, hidden keys and starred organisations
 * in one SQLite file, or in memory when the file cannot be opened. Each edit becomes a closure
 * queued in m_pending, and savePending() runs the whole queue in order in one transaction; after a
 * failure the queue stays and a timer tries again. Loads read the database, and only the two key
 * sets lay unsaved edits over what they read. Commits by other connections and the application
 * becoming active lead through a short delay to the listeners, after waiting edits have been
 * saved.
 */
#include "storage/UserDatabase.h"

#include "foundation/Errors.h"
#include "foundation/Files.h"
#include "platform/Preferences.h"
#include "sqlite/Sqlite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QTimer>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>

namespace {

// Each trigger restarts this delay, so several changes in quick succession lead to one reload.
constexpr int reloadDelayMs = 400;
constexpr int defaultChangeCheckMs = 1000;
// A write waits this long for another process's lock; the main thread must not hang on it.
constexpr int defaultLockWaitMs = 250;
// Changes that failed to save are tried again this often; each try may wait for the lock.
constexpr int defaultSaveRetryMs = 5000;

// A statement or transaction of the store that failed; the message is SQLite's reason.
using StoreError = sqlite::Error;
using sqlite::exec;
using sqlite::Statement;
using sqlite::Transaction;

// --- Schema ---------------------------------------------------------------------------------------
// One step per schema version; a file at version n has had the first n steps applied. Instants are
// seconds since 2001-01-01 UTC; -63113904000 is 0001-01-01.

const char *const schemaSteps[] = {
    R"sql(
CREATE TABLE "PersonRecord" (
  "objectId" INTEGER PRIMARY KEY AUTOINCREMENT,
  "org" TEXT NOT NULL DEFAULT '',
  "login" TEXT NOT NULL DEFAULT '',
  "updatedAt" REAL NOT NULL DEFAULT -63113904000,
  "details" BLOB
);
CREATE TABLE "AbsenceRecord" (
  "objectId" INTEGER PRIMARY KEY AUTOINCREMENT,
  "id" TEXT NOT NULL,
  "kind" TEXT NOT NULL DEFAULT 'Holiday',
  "start" REAL NOT NULL DEFAULT -63113904000,
  "end" REAL NOT NULL DEFAULT -63113904000,
  "half" TEXT,
  "note" TEXT NOT NULL DEFAULT '',
  "approval" TEXT,
  "updatedAt" REAL NOT NULL DEFAULT -63113904000,
  "person" INTEGER REFERENCES "PersonRecord"("objectId") ON DELETE CASCADE
);
CREATE TABLE "OrgConfigRecord" (
  "objectId" INTEGER PRIMARY KEY AUTOINCREMENT,
  "org" TEXT NOT NULL DEFAULT '',
  "updatedAt" REAL NOT NULL DEFAULT -63113904000,
  "config" BLOB
);
CREATE TABLE "HiddenRecord" (
  "objectId" INTEGER PRIMARY KEY AUTOINCREMENT,
  "key" TEXT NOT NULL DEFAULT '',
  "createdAt" REAL NOT NULL
);
CREATE TABLE "StarRecord" (
  "objectId" INTEGER PRIMARY KEY AUTOINCREMENT,
  "org" TEXT NOT NULL DEFAULT '',
  "createdAt" REAL NOT NULL
);
)sql",
};
// Derived from the list, so appending a step raises the version by itself. A step that has been
// applied to a file is not run on it again, so a schema change needs a new step at the end rather
// than an edit to an old one.
constexpr int schemaVersion = int(std::size(schemaSteps));

int userVersion(sqlite3 *db)
{
    Statement statement(db, "PRAGMA user_version");
    // SQLite reports 0 for a new file, which makes bringSchemaUpToDate() run every step on it.
    return statement.next() ? int(statement.integerAt(0)) : 0;
}

void bringSchemaUpToDate(sqlite3 *db)
{
    const int version = userVersion(db);
    // Checked before anything is changed, so a file with a higher version keeps its tables as they
    // are. The error makes open() fall back to memory.
    if (version > schemaVersion)
        throw StoreError(QStringLiteral("it was written by a newer version of Dovrin"));
    for (int step = version; step < schemaVersion; ++step) {
        // The step and its version number are committed together, so a file cannot have one
        // without the other. A file at version 0 runs schemaSteps[0] and is then at version 1.
        Transaction transaction(db);
        exec(db, schemaSteps[step]);
        // The version is a number of our own, never outside text.
        exec(db, QByteArray("PRAGMA user_version = " + QByteArray::number(step + 1)).constData());
        transaction.commit();
    }
}

//! Opens and prepares the store at `path` (":memory:" for one in memory). Throws StoreError.
sqlite3 *openStore(const QString &path)
{
    sqlite3 *db = nullptr;
    const int result = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (result != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails. It holds the message, so the
        // text is copied before the handle is closed; without a handle the result code supplies
        // the text, and closing null does nothing.
        const QString reason = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(result));
        sqlite3_close(db);
        throw StoreError(reason);
    }
    try {
        sqlite3_busy_timeout(db, defaultLockWaitMs);
        // SQLite keeps this setting per connection and ignores a change to it inside a
        // transaction, so it is set here, before the schema steps open theirs. deletePerson()
        // depends on it to remove absences.
        exec(db, "PRAGMA foreign_keys = ON");
        // A database in memory has no file for a write-ahead log. For a file, the log lets other
        // connections go on reading while one writes.
        if (path != u":memory:")
            exec(db, "PRAGMA journal_mode = WAL");
        bringSchemaUpToDate(db);
    } catch (const StoreError &) {
        // The caller owns the handle only when it is returned, so a failed preparation closes it
        // here.
        sqlite3_close(db);
        throw;
    }
    return db;
}

// --- Records --------------------------------------------------------------------------------------

constexpr const char *personColumns = R"sql("objectId", "org", "login", "updatedAt", "details")sql";

// The positions follow the order of personColumns, so the two must change together. The absences
// stay empty here; fetchPeople() adds them.
PersonRecord readPerson(const Statement &row)
{
    PersonRecord person;
    person.objectId = row.integerAt(0);
    person.org = row.textAt(1);
    person.login = row.textAt(2);
    person.updatedAt = storedtime::fromSeconds(row.realAt(3));
    person.details = row.blobAt(4);
    return person;
}

// The positions follow the column list of the absence query in fetchPeople(). An id that is not a
// valid UUID becomes the null one.
AbsenceRecord readAbsence(const Statement &row)
{
    AbsenceRecord absence;
    absence.objectId = row.integerAt(0);
    absence.id = QUuid::fromString(row.textAt(1));
    absence.kind = row.textAt(2);
    absence.start = storedtime::fromSeconds(row.realAt(3));
    absence.end = storedtime::fromSeconds(row.realAt(4));
    absence.half = row.optionalTextAt(5);
    absence.note = row.textAt(6);
    absence.approval = row.optionalTextAt(7);
    absence.updatedAt = storedtime::fromSeconds(row.realAt(8));
    absence.person = row.optionalIntegerAt(9);
    return absence;
}

// The stored form has capitals and no braces; readAbsence() parses it back regardless of letter
// case.
QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

//! Every person record (or those of one organisation and login), each with its absences.
QList<PersonRecord> fetchPeople(sqlite3 *db, const std::optional<std::pair<QString, QString>> &only = std::nullopt)
{
    QList<PersonRecord> people;
    // Maps a person's objectId to its place in `people`. A place stays right while the list grows,
    // where a pointer into the list might not.
    QHash<qint64, qsizetype> indexOf;
    {
        const QByteArray sql = QByteArray("SELECT ") + personColumns + R"sql( FROM "PersonRecord")sql"
            + (only ? R"sql( WHERE "org" = ?1 AND "login" = ?2)sql" : "") + R"sql( ORDER BY "objectId")sql";
        Statement rows(db, sql.constData());
        if (only)
            rows.text(1, only->first).text(2, only->second);
        while (rows.next()) {
            people.push_back(readPerson(rows));
            indexOf.insert(people.back().objectId, people.size() - 1);
        }
    }
    // Without people there is nobody to attach absences to, so the second query is spared.
    if (people.isEmpty())
        return people;
    // Reads the absences of all people even when only one login is asked for; those whose person
    // was not fetched find no entry in `indexOf` and are passed over. The NOT NULL condition is
    // what allows *absence.person to be dereferenced below.
    Statement rows(db, R"sql(SELECT "objectId", "id", "kind", "start", "end", "half", "note", "approval",
                             "updatedAt", "person" FROM "AbsenceRecord" WHERE "person" IS NOT NULL
                             ORDER BY "objectId")sql");
    while (rows.next()) {
        AbsenceRecord absence = readAbsence(rows);
        const auto found = indexOf.constFind(*absence.person);
        if (found != indexOf.cend())
            people[*found].absences.push_back(std::move(absence));
    }
    return people;
}

qint64 insertPerson(sqlite3 *db, const PersonRecord &person)
{
    Statement insert(db, R"sql(INSERT INTO "PersonRecord" ("org", "login", "updatedAt", "details")
                               VALUES (?1, ?2, ?3, ?4))sql");
    insert.text(1, person.org).text(2, person.login).real(3, storedtime::toSeconds(person.updatedAt));
    insert.blob(4, person.details).run();
    // "objectId" is an INTEGER PRIMARY KEY and so the same as SQLite's rowid. The value must be
    // read before another insert on this connection replaces it.
    return sqlite3_last_insert_rowid(db);
}

void deletePerson(sqlite3 *db, qint64 objectId)
{
    // The foreign key takes the person's absences with it.
    Statement(db, R"sql(DELETE FROM "PersonRecord" WHERE "objectId" = ?1)sql").integer(1, objectId).run();
}

void insertAbsence(sqlite3 *db, const AbsenceRecord &absence)
{
    Statement insert(db, R"sql(INSERT INTO "AbsenceRecord"
        ("id", "kind", "start", "end", "half", "note", "approval", "updatedAt", "person")
        VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9))sql");
    insert.text(1, uuidText(absence.id))
        .text(2, absence.kind)
        .real(3, storedtime::toSeconds(absence.start))
        .real(4, storedtime::toSeconds(absence.end))
        .text(5, absence.half)
        .text(6, absence.note)
        .text(7, absence.approval)
        .real(8, storedtime::toSeconds(absence.updatedAt))
        .integer(9, absence.person)
        .run();
}

// Writes neither the id nor the person: the row is found by its objectId and stays with its
// person. Only applyMerge() moves an absence to another one.
void updateAbsence(sqlite3 *db, const AbsenceRecord &absence)
{
    Statement update(db, R"sql(UPDATE "AbsenceRecord" SET "kind" = ?2, "start" = ?3, "end" = ?4, "half" = ?5,
        "note" = ?6, "approval" = ?7, "updatedAt" = ?8 WHERE "objectId" = ?1)sql");
    update.integer(1, absence.objectId)
        .text(2, absence.kind)
        .real(3, storedtime::toSeconds(absence.start))
        .real(4, storedtime::toSeconds(absence.end))
        .text(5, absence.half)
        .text(6, absence.note)
        .text(7, absence.approval)
        .real(8, storedtime::toSeconds(absence.updatedAt))
        .run();
}

void deleteAbsence(sqlite3 *db, qint64 objectId)
{
    Statement(db, R"sql(DELETE FROM "AbsenceRecord" WHERE "objectId" = ?1)sql").integer(1, objectId).run();
}

//! Several records of one person made into one: the latest written survives and holds, of each
//! absence id, the copy written last (at equal times, the newer person's copy).
struct PersonMerge
{
    // Its absences are already the merged set, while the tables still hold the old rows until
    // applyMerge() has run.
    PersonRecord survivor;
    // Rows that won but belong to a record about to be deleted; they need to be moved to the
    // survivor first.
    QList<qint64> relinkedAbsences;
    QList<qint64> deletedAbsences;
    QList<qint64> deletedPeople;

    bool changesAnything() const
    {
        return !relinkedAbsences.isEmpty() || !deletedAbsences.isEmpty() || !deletedPeople.isEmpty();
    }
};

// Only works out the changes and touches no table. `records` must not be empty. Say A was written
// at 20 and B at 10, and both hold absence X, A's copy from 5 and B's from 8: A survives, A's copy
// of X is deleted, B's copy is relinked to A, and B is deleted.
PersonMerge mergePersonRecords(QList<PersonRecord> records)
{
    PersonMerge merge;
    if (records.size() < 2) {
        merge.survivor = records.first();
        return merge;
    }
    // A stable sort leaves records with equal times in the order given. fetchPeople() gives them
    // by objectId, so among equals the lowest one survives.
    std::stable_sort(records.begin(), records.end(),
                     [](const PersonRecord &a, const PersonRecord &b) { return a.updatedAt > b.updatedAt; });
    merge.survivor = records.first();

    // The hash has no order of its own, so this list keeps the ids in the order they were first
    // met, which becomes the order of the survivor's absences.
    QList<QUuid> order;
    QHash<QUuid, AbsenceRecord> winners;
    for (const PersonRecord &record : std::as_const(records)) {
        for (const AbsenceRecord &absence : record.absences) {
            const auto found = winners.find(absence.id);
            if (found == winners.end()) {
                order.push_back(absence.id);
                winners.insert(absence.id, absence);
            } else if (absence.updatedAt > found->updatedAt) {
                merge.deletedAbsences.push_back(found->objectId);
                *found = absence;
            } else {
                // Also reached when the times are equal, and when one record holds the same id
                // twice: the copy met first stays.
                merge.deletedAbsences.push_back(absence.objectId);
            }
        }
    }
    merge.survivor.absences.clear();
    for (const QUuid &id : std::as_const(order)) {
        AbsenceRecord winner = winners.value(id);
        if (winner.person != merge.survivor.objectId) {
            winner.person = merge.survivor.objectId;
            merge.relinkedAbsences.push_back(winner.objectId);
        }
        merge.survivor.absences.push_back(winner);
    }
    // Starts at 1 because the sort has put the survivor at 0.
    for (qsizetype i = 1; i < records.size(); ++i)
        merge.deletedPeople.push_back(records[i].objectId);
    return merge;
}

// The order is essential: deleting a person also deletes the absences that still point to it, so
// the winners must be moved to the survivor before their old records go. It has no transaction of
// its own and relies on the one savePending() opens.
void applyMerge(sqlite3 *db, const PersonMerge &merge)
{
    for (const qint64 objectId : merge.relinkedAbsences) {
        Statement(db, R"sql(UPDATE "AbsenceRecord" SET "person" = ?1 WHERE "objectId" = ?2)sql")
            .integer(1, merge.survivor.objectId)
            .integer(2, objectId)
            .run();
    }
    for (const qint64 objectId : merge.deletedAbsences)
        deleteAbsence(db, objectId);
    for (const qint64 objectId : merge.deletedPeople)
        deletePerson(db, objectId);
}

QList<OrgConfigRecord> fetchOrgConfigs(sqlite3 *db, const std::optional<QString> &org = std::nullopt)
{
    const QByteArray sql = QByteArray(R"sql(SELECT "objectId", "org", "updatedAt", "config" FROM "OrgConfigRecord")sql")
        + (org ? R"sql( WHERE "org" = ?1)sql" : "") + R"sql( ORDER BY "objectId")sql";
    Statement rows(db, sql.constData());
    if (org)
        rows.text(1, *org);
    QList<OrgConfigRecord> records;
    while (rows.next()) {
        OrgConfigRecord record;
        record.objectId = rows.integerAt(0);
        record.org = rows.textAt(1);
        record.updatedAt = storedtime::fromSeconds(rows.realAt(2));
        record.config = rows.blobAt(3);
        records.push_back(std::move(record));
    }
    return records;
}

//! The statements of the two families that are plain sets of texts.
struct KeySetTable
{
    const char *selectAll;
    // countOf and deleteOf take the key as ?1; insert takes the key as ?1 and the creation time as
    // ?2. setKeyInSet() binds them by these numbers for either table.
    const char *countOf;
    const char *insert;
    const char *deleteOf;
    const char *deleteAll;
};

constexpr KeySetTable hiddenTable{
    R"sql(SELECT "key" FROM "HiddenRecord")sql",
    R"sql(SELECT COUNT(*) FROM "HiddenRecord" WHERE "key" = ?1)sql",
    R"sql(INSERT INTO "HiddenRecord" ("key", "createdAt") VALUES (?1, ?2))sql",
    R"sql(DELETE FROM "HiddenRecord" WHERE "key" = ?1)sql",
    R"sql(DELETE FROM "HiddenRecord")sql",
};

constexpr KeySetTable starTable{
    R"sql(SELECT "org" FROM "StarRecord")sql",
    R"sql(SELECT COUNT(*) FROM "StarRecord" WHERE "org" = ?1)sql",
    R"sql(INSERT INTO "StarRecord" ("org", "createdAt") VALUES (?1, ?2))sql",
    R"sql(DELETE FROM "StarRecord" WHERE "org" = ?1)sql",
    R"sql(DELETE FROM "StarRecord")sql",
};

// The table's keys; throws StoreError when they cannot be read.
QSet<QString> readKeySet(sqlite3 *db, const KeySetTable &table)
{
    QSet<QString> keys;
    Statement rows(db, table.selectAll);
    while (rows.next())
        keys.insert(rows.textAt(0));
    return keys;
}

// Here a failed read looks like an empty set. readStarredOrgs() calls readKeySet() directly
// because it has to tell the two apart.
QSet<QString> loadKeySet(sqlite3 *db, const KeySetTable &table)
{
    try {
        return readKeySet(db, table);
    } catch (const StoreError &) {
        return {};
    }
}

// The table has no unique constraint, so the look-up before the insert is what keeps a key from
// being stored twice when it is set again. Removal deletes every row with the key and does nothing
// when there is none.
void setKeyInSet(sqlite3 *db, const KeySetTable &table, const QString &key, bool present)
{
    if (!present) {
        Statement(db, table.deleteOf).text(1, key).run();
        return;
    }
    qint64 existing = 0;
    try {
        Statement count(db, table.countOf);
        count.text(1, key);
        if (count.next())
            existing = count.integerAt(0);
    } catch (const StoreError &) {
        // The insert below is then tried and reports its own error if it fails too. A second row
        // would not show, since readKeySet() collects the keys into a set.
        existing = 0; // a failed look-up counts as none
    }
    if (existing == 0)
        Statement(db, table.insert).text(1, key).real(2, storedtime::toSeconds(QDateTime::currentDateTimeUtc())).run();
}

QString shownPath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

// --- The database -------------------------------------------------------------------------------

QString UserDatabase::defaultStorePath()
{
    return files::dataFolder() + QStringLiteral("/UserData/Dovrin.store");
}

UserDatabase::UserDatabase(Preferences &preferences, QObject *parent)
    : UserDatabase(defaultStorePath(), preferences, parent)
{
}

UserDatabase::UserDatabase(const QString &storePath, Preferences &preferences, QObject *parent)
    : QObject(parent)
    , m_storePath(storePath)
    , m_preferences(preferences)
{
    // The order of these steps matters. The retry timer must exist before the migration, whose
    // writes may fail and start it, and the store must be open before the migration can write or
    // the watcher can read its version.
    m_saveRetryTimer = new QTimer(this);
    m_saveRetryTimer->setInterval(defaultSaveRetryMs);
    connect(m_saveRetryTimer, &QTimer::timeout, this, &UserDatabase::savePending);
    open();
    migrateLegacyDefaults();
    observeStoreChanges();
}

UserDatabase::~UserDatabase()
{
    // One last try for changes that are still waiting, so that quitting keeps them when it can.
    if (!m_pending.empty())
        savePending();
    // The _v2 form accepts a null handle and, should a statement still be open, puts off the
    // closing until that statement is finalised.
    sqlite3_close_v2(m_db);
}

void UserDatabase::open()
{
    // A failure shows when the file won't open. SQLite gives the -wal and -shm files the mode of the
    // store, so a private store keeps them private too.
    files::preparePrivateFile(m_storePath);
    QString reason;
    try {
        m_db = openStore(m_storePath);
        return;
    } catch (const StoreError &error) {
        reason = error.message();
    }
    try {
        // The store in memory gets the same schema, so the rest of the class works on it
        // unchanged. If even this fails the program ends, so m_db is a usable handle once open()
        // has returned.
        m_db = openStore(QStringLiteral(":memory:"));
    } catch (const StoreError &error) {
        qFatal("The user data store cannot even be held in memory: %s", qPrintable(error.message()));
    }
    // From here on the older preferences are not marked as moved and no check for outside changes
    // is started.
    m_inMemory = true;
    m_storageWarning = QStringLiteral("Dovrin couldn't open its data file “%1” (%2). People's dates and "
                                      "absences, organisation settings, hidden items and starred "
                                      "organisations changed now will be lost when Dovrin quits.")
                           .arg(shownPath(m_storePath), reason);
}

// Copies older preference values into the store through the same functions as ordinary edits, so
// whatever cannot be written at once waits in m_pending like any other change. It runs at each
// start until the marker is set.
void UserDatabase::migrateLegacyDefaults()
{
    Preferences &preferences = m_preferences;
    if (preferences.boolValue(movedFromPreferencesKey))
        return;

    if (preferences.contains(QStringLiteral("peopleDates"))) {
        try {
            // The whole map is decoded before the first person is saved, so a value that cannot be
            // decoded moves none of its people.
            const auto people = json::decode<QMap<QString, QMap<QString, PersonDates>>>(
                preferences.bytesValue(QStringLiteral("peopleDates")));
            for (auto org = people.cbegin(); org != people.cend(); ++org) {
                for (auto person = org->cbegin(); person != org->cend(); ++person)
                    savePersonDates(org.key(), person.key(), person.value());
            }
        } catch (const json::DecodeError &) {
            // Not readable: skipped; the others are still moved.
        }
    }
    if (preferences.contains(QStringLiteral("orgConfigs"))) {
        // Each organisation's settings are an object, moved as the text they were written as.
        try {
            const json::Document document = json::parse(preferences.bytesValue(QStringLiteral("orgConfigs")));
            const json::Value root = document.root();
            // Collected first and saved afterwards, so nothing is written until every member has
            // been found to be an object.
            QList<std::pair<QString, QByteArray>> configs;
            for (const json::Member &member : root.members()) {
                if (!member.value.isObject())
                    member.value.fail(QStringLiteral("expected an object"));
                configs.push_back({QString::fromUtf8(member.key.data(), qsizetype(member.key.size())),
                                   member.value.rawJson()});
            }
            for (const auto &[org, config] : std::as_const(configs))
                saveOrgConfigJson(org, config);
        } catch (const json::DecodeError &) {
        }
    }
    for (const QString &key : preferences.stringListValue(QStringLiteral("hiddenItems")))
        setHidden(key, true);
    for (const QString &org : preferences.stringListValue(QStringLiteral("starredOrgs")))
        setStarred(org, true);

    // The older data is marked as moved only once it is on disk: held in memory it would be gone
    // at the next start, and moved never again.
    if (m_inMemory)
        return;
    // An empty queue means that every write above has been committed. Otherwise savePending() sets
    // the marker once the queue has gone through.
    if (m_pending.empty())
        preferences.setValue(movedFromPreferencesKey, true);
    else
        m_moveAwaitsSave = true;
}

void UserDatabase::observeStoreChanges()
{
    m_reloadTimer = new QTimer(this);
    // Made before the return for a store in memory below, because becoming active schedules a
    // reload there too.
    m_reloadTimer->setSingleShot(true);
    m_reloadTimer->setInterval(reloadDelayMs);
    connect(m_reloadTimer, &QTimer::timeout, this, &UserDatabase::callListeners);

    // The cast gives null when the program runs without a GUI application, and then only the
    // version check triggers reloads.
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                scheduleReload();
        });
    }

    if (m_inMemory)
        return; // nobody else can write to memory of ours
    // Takes the starting value so that the first check does not report a change that never
    // happened. If it cannot be read, the checks start all the same and compare against the value
    // m_dataVersion already has.
    try {
        Statement version(m_db, "PRAGMA data_version");
        if (version.next())
            m_dataVersion = version.integerAt(0);
    } catch (const StoreError &) {
    }
    m_changeCheckTimer = new QTimer(this);
    m_changeCheckTimer->setInterval(defaultChangeCheckMs);
    connect(m_changeCheckTimer, &QTimer::timeout, this, &UserDatabase::checkForOutsideChanges);
    m_changeCheckTimer->start();
}

void UserDatabase::checkForOutsideChanges()
{
    // data_version moves only when another connection commits; our own writes leave it alone.
    try {
        Statement version(m_db, "PRAGMA data_version");
        if (!version.next())
            return;
        const qint64 now = version.integerAt(0);
        if (now == m_dataVersion)
            return;
        // Remembered before the reload is scheduled, so one outside commit is reported once. When
        // the read fails, the old value stays and the next tick compares again.
        m_dataVersion = now;
    } catch (const StoreError &) {
        return;
    }
    scheduleReload();
}

void UserDatabase::scheduleReload()
{
    m_reloadTimer->start(); // restarting drops the pending pass
}

void UserDatabase::callListeners()
{
    // The stores hold changes that are not on disk yet; a load now would give them the older data
    // back, and their next write (a whole settings value) would save over the waiting change.
    if (!m_pending.empty() && !savePending()) {
        // The retry timer goes on with the saving; the savePending() call that succeeds sees this
        // flag and schedules the reload given up here.
        m_reloadAwaitsSave = true;
        return;
    }
    const auto listeners = m_listeners; // a listener may add another
    for (const auto &listener : listeners)
        listener();
}

void UserDatabase::addListener(std::function<void()> listener)
{
    // Listeners are not removed again, so whatever one captures must stay valid for as long as
    // reloads can happen.
    m_listeners.push_back(std::move(listener));
}

void UserDatabase::setChangeCheckInterval(int milliseconds)
{
    // A store in memory has no such timer.
    if (m_changeCheckTimer)
        m_changeCheckTimer->setInterval(milliseconds);
}

void UserDatabase::setLockWait(int milliseconds)
{
    // Replaces the default wait for this connection. A save on the calling thread can block for
    // about this long while another process holds the lock.
    sqlite3_busy_timeout(m_db, milliseconds);
}

void UserDatabase::setSaveRetryInterval(int milliseconds)
{
    m_saveRetryTimer->setInterval(milliseconds);
}

// True means that the whole queue is on disk, earlier changes included; false means the change is
// kept and tried again, not lost. A change may run several times and long after this call, so it
// must hold copies of its data and look up the rows it needs each time it runs.
bool UserDatabase::write(Change change)
{
    m_pending.push_back(std::move(change));
    return savePending();
}

bool UserDatabase::savePending()
{
    try {
        // Opened inside the try block, so a lock that cannot be had is handled like a failed
        // statement. If change A is waiting when B is written, both run here, A first, and are
        // committed together; if either throws, both stay queued.
        Transaction transaction(m_db);
        for (const Change &change : m_pending)
            change(m_db);
        transaction.commit();
    } catch (const StoreError &error) {
        setLastSaveError(QStringLiteral("Dovrin couldn't save your changes to “%1”: %2. It keeps trying "
                                        "while Dovrin is open.")
                             .arg(shownPath(m_storePath), error.message()));
        // Starting a running timer would begin its interval again, so frequent failing edits could
        // keep pushing the retry back.
        if (!m_saveRetryTimer->isActive())
            m_saveRetryTimer->start();
        return false;
    }
    // Emptied only after the commit. The key edits go with the queue, because the tables now hold
    // them and laying them over a later load could hide another process's change.
    m_pending.clear();
    m_saveRetryTimer->stop();
    m_pendingKeySets.clear();
    setLastSaveError({});
    if (m_moveAwaitsSave) {
        m_moveAwaitsSave = false;
        m_preferences.setValue(movedFromPreferencesKey, true);
    }
    // The constructor can save before the reload timer exists, but this flag is set only in
    // callListeners(), which that timer calls, so the timer is there by now.
    if (m_reloadAwaitsSave) {
        m_reloadAwaitsSave = false;
        scheduleReload();
    }
    return true;
}

void UserDatabase::setLastSaveError(const QString &sentence)
{
    // A retry that fails again for the same reason gives the same sentence, so the signal is sent
    // once and not at every try.
    if (sentence == m_lastSaveError)
        return;
    m_lastSaveError = sentence;
    Q_EMIT lastSaveErrorChanged();
}

// --- Hidden items and starred organisations ------------------------------------------------------

void UserDatabase::writeKeySet(KeySetEdit edit, Change change)
{
    // Recorded before the write, because a write that succeeds clears m_pendingKeySets. In the
    // other order the edit would remain in the list although it had been saved.
    m_pendingKeySets.push_back(std::move(edit));
    write(std::move(change));
}

QSet<QString> UserDatabase::withUnsaved(QSet<QString> stored, KeySet set) const
{
    // Edits are applied in the order they were made; one without a key stands for deleting the
    // whole set. With "a" stored, a waiting deletion of all followed by adding "b" gives only "b".
    for (const KeySetEdit &edit : m_pendingKeySets) {
        if (edit.set != set)
            continue;
        if (!edit.key)
            stored.clear();
        else if (edit.present)
            stored.insert(*edit.key);
        else
            stored.remove(*edit.key);
    }
    return stored;
}

QSet<QString> UserDatabase::loadHiddenKeys()
{
    return withUnsaved(loadKeySet(m_db, hiddenTable), KeySet::Hidden);
}

void UserDatabase::setHidden(const QString &key, bool hidden)
{
    // The closure captures copies, as it may run at a retry long after the caller's strings are
    // gone. The edit beside it says the same in a form that withUnsaved() can apply without the
    // database.
    writeKeySet({KeySet::Hidden, key, hidden},
                [key, hidden](sqlite3 *db) { setKeyInSet(db, hiddenTable, key, hidden); });
}

void UserDatabase::deleteAllHidden()
{
    writeKeySet({KeySet::Hidden, std::nullopt, false}, [](sqlite3 *db) { exec(db, hiddenTable.deleteAll); });
}

QSet<QString> UserDatabase::loadStarredOrgs()
{
    return withUnsaved(loadKeySet(m_db, starTable), KeySet::Starred);
}

// Uses a read-only connection of its own, so it neither creates the file nor changes its schema.
// No value means that the stars could not be read; an empty set means that there are none.
std::optional<QSet<QString>> UserDatabase::readStarredOrgs(const QString &storePath)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(storePath).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return std::nullopt;
    }
    sqlite3_busy_timeout(db, defaultLockWaitMs);
    std::optional<QSet<QString>> starred;
    try {
        starred = readKeySet(db, starTable);
    } catch (const StoreError &) {
        // An older schema, a locked or damaged file: the store, once made, knows better.
    }
    sqlite3_close(db);
    return starred;
}

void UserDatabase::setStarred(const QString &org, bool starred)
{
    writeKeySet({KeySet::Starred, org, starred},
                [org, starred](sqlite3 *db) { setKeyInSet(db, starTable, org, starred); });
}

void UserDatabase::deleteAllStars()
{
    writeKeySet({KeySet::Starred, std::nullopt, false}, [](sqlite3 *db) { exec(db, starTable.deleteAll); });
}

// --- Organisation settings -----------------------------------------------------------------------

void UserDatabase::forEachOrgConfig(const std::function<void(const QString &, const QByteArray &)> &use)
{
    QList<OrgConfigRecord> records;
    try {
        records = fetchOrgConfigs(m_db);
    } catch (const StoreError &) {
        return;
    }
    // Keeps the organisations in the order of their first record, since the hash has none.
    QList<QString> orgs;
    QHash<QString, QList<OrgConfigRecord>> byOrg;
    for (const OrgConfigRecord &record : std::as_const(records)) {
        auto &group = byOrg[record.org];
        if (group.isEmpty())
            orgs.push_back(record.org);
        group.push_back(record);
    }
    QList<qint64> superseded;
    for (const QString &org : std::as_const(orgs)) {
        QList<OrgConfigRecord> &group = byOrg[org];
        // The latest record comes first; at equal times the one with the lowest objectId does, as
        // the query returned them in that order.
        std::stable_sort(group.begin(), group.end(), [](const OrgConfigRecord &a, const OrgConfigRecord &b) {
            return a.updatedAt > b.updatedAt;
        });
        for (qsizetype i = 1; i < group.size(); ++i)
            superseded.push_back(group[i].objectId);
        // Only the latest record counts. If it has no settings the organisation is passed over,
        // even when an older record has some.
        if (group.first().config)
            use(org, *group.first().config);
    }
    // The older records are removed in one queued change after all settings have been handed out,
    // so the result does not depend on this write succeeding.
    if (!superseded.isEmpty()) {
        write([superseded](sqlite3 *db) {
            for (const qint64 objectId : superseded)
                Statement(db, R"sql(DELETE FROM "OrgConfigRecord" WHERE "objectId" = ?1)sql")
                    .integer(1, objectId)
                    .run();
        });
    }
}

// No value removes the organisation's records; otherwise a single record is left, holding the new
// text.
void UserDatabase::saveOrgConfigJson(const QString &org, const std::optional<QByteArray> &configJson)
{
    write([org, configJson](sqlite3 *db) {
        // Looked up inside the change, so that a retry works on the rows as they are by then.
        QList<OrgConfigRecord> found;
        try {
            found = fetchOrgConfigs(db, org);
        } catch (const StoreError &) {
        }
        const auto remove = [db](qint64 objectId) {
            Statement(db, R"sql(DELETE FROM "OrgConfigRecord" WHERE "objectId" = ?1)sql").integer(1, objectId).run();
        };
        if (!configJson) {
            for (const OrgConfigRecord &record : std::as_const(found))
                remove(record.objectId);
            return;
        }
        qint64 target = 0;
        // The new row is inserted without settings so that both branches end in the same UPDATE
        // below.
        if (found.isEmpty()) {
            const OrgConfigRecord record(org);
            Statement insert(db, R"sql(INSERT INTO "OrgConfigRecord" ("org", "updatedAt") VALUES (?1, ?2))sql");
            insert.text(1, record.org).real(2, storedtime::toSeconds(record.updatedAt)).run();
            target = sqlite3_last_insert_rowid(db);
        } else {
            target = found.first().objectId;
            // Which record stays does not matter, as its settings and time are overwritten.
            for (qsizetype i = 1; i < found.size(); ++i)
                remove(found[i].objectId);
        }
        Statement(db, R"sql(UPDATE "OrgConfigRecord" SET "config" = ?2, "updatedAt" = ?3 WHERE "objectId" = ?1)sql")
            .integer(1, target)
            .blob(2, configJson)
            .real(3, storedtime::toSeconds(QDateTime::currentDateTimeUtc()))
            .run();
    });
}

void UserDatabase::deleteAllOrgConfigs()
{
    write([](sqlite3 *db) { exec(db, R"sql(DELETE FROM "OrgConfigRecord")sql"); });
}

// --- People ----------------------------------------------------------------------------------------

QMap<QString, QMap<QString, PersonDates>> UserDatabase::loadPeopleDates()
{
    // Unlike the key sets, people are read without the edits that are still waiting, which is one
    // reason callListeners() saves before it lets the stores load.
    QList<PersonRecord> records;
    try {
        records = fetchPeople(m_db);
    } catch (const StoreError &) {
        return {};
    }
    QList<QString> keys;
    QHash<QString, QList<PersonRecord>> groups;
    for (const PersonRecord &record : std::as_const(records)) {
        // The separator keeps pairs apart that would join to the same text, such as "ab" with "c"
        // and "a" with "bc".
        const QString key = record.org + QChar(0x0001) + record.login;
        auto &group = groups[key];
        if (group.isEmpty())
            keys.push_back(key);
        group.push_back(record);
    }

    QMap<QString, QMap<QString, PersonDates>> people;
    QList<PersonMerge> merges;
    for (const QString &key : std::as_const(keys)) {
        PersonMerge merge = mergePersonRecords(groups.value(key));
        PersonDates dates = userrecords::personDates(merge.survivor);
        // A person without any dates is left out of the result, but duplicate records of that
        // person are still merged below.
        if (!dates.isEmpty())
            people[merge.survivor.org].insert(merge.survivor.login, std::move(dates));
        if (merge.changesAnything())
            merges.push_back(std::move(merge));
    }
    // The result already reflects the merges, so it is right even if this write has to wait.
    if (!merges.isEmpty()) {
        write([merges](sqlite3 *db) {
            for (const PersonMerge &merge : merges)
                applyMerge(db, merge);
        });
    }
    return people;
}

void UserDatabase::savePersonDates(const QString &org, const QString &login, const std::optional<PersonDates> &dates)
{
    write([org, login, dates](sqlite3 *db) {
        QList<PersonRecord> found;
        try {
            found = fetchPeople(db, std::pair(org, login));
        } catch (const StoreError &) {
        }
        // No dates, or empty ones, delete every record of the person, and the foreign key deletes
        // their absences.
        if (!dates || dates->isEmpty()) {
            for (const PersonRecord &record : std::as_const(found))
                deletePerson(db, record.objectId);
            return;
        }

        PersonRecord person;
        if (found.isEmpty()) {
            person = PersonRecord(org, login);
            person.objectId = insertPerson(db, person);
        } else {
            // Duplicates are merged first, so the absences below are compared with one complete
            // set belonging to one record.
            const PersonMerge merge = mergePersonRecords(found);
            applyMerge(db, merge);
            person = merge.survivor;
        }
        // The time is renewed even when the details are the same, which makes this record the
        // survivor of a later merge with an older one.
        Statement(db, R"sql(UPDATE "PersonRecord" SET "details" = ?2, "updatedAt" = ?3 WHERE "objectId" = ?1)sql")
            .integer(1, person.objectId)
            .blob(2, userrecords::detailsJson(*dates))
            .real(3, storedtime::toSeconds(QDateTime::currentDateTimeUtc()))
            .run();

        // Of several records with one id only the first is matched; the others are left alone.
        QHash<QUuid, AbsenceRecord> byId;
        for (const AbsenceRecord &absence : std::as_const(person.absences)) {
            if (!byId.contains(absence.id))
                byId.insert(absence.id, absence);
        }
        // Each stored absence that is matched leaves `byId`, so what remains at the end was
        // dropped by the caller. With X and Y stored and X and Z given, X is updated if it
        // differs, Z is inserted and Y is deleted.
        for (const Absence &absence : dates->absences) {
            if (auto match = byId.find(absence.id); match != byId.end()) {
                AbsenceRecord record = *match;
                byId.erase(match);
                // An unchanged absence is not written, so it keeps its updatedAt, which
                // mergePersonRecords() compares.
                if (record.absence() != absence) {
                    record.update(absence);
                    updateAbsence(db, record);
                }
            } else {
                AbsenceRecord record(absence);
                record.person = person.objectId;
                insertAbsence(db, record);
            }
        }
        for (const AbsenceRecord &gone : std::as_const(byId))
            deleteAbsence(db, gone.objectId);
    });
}

void UserDatabase::deleteAllPeople()
{
    write([](sqlite3 *db) {
        // Deleted explicitly because the foreign key would not reach absences that have no person.
        exec(db, R"sql(DELETE FROM "AbsenceRecord")sql");
        exec(db, R"sql(DELETE FROM "PersonRecord")sql");
    });
}

// --- Size ------------------------------------------------------------------------------------------

qint64 UserDatabase::storeSize() const
{
    // Measures the folder and not just the store, so the -wal and -shm files beside it count as
    // well. Subfolders are not entered.
    const QDir folder(QFileInfo(m_storePath).absolutePath());
    if (!folder.exists())
        return 0;
    qint64 total = 0;
    const auto entries = folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        struct stat status {};
        // lstat does not follow links, and the type test then leaves out links and folders. An
        // entry that vanished after the listing fails the call and adds nothing.
        if (::lstat(QFile::encodeName(entry.filePath()).constData(), &status) == 0 && S_ISREG(status.st_mode))
            total += qint64(status.st_blocks) * 512;
    }
    return total;
}
