/*
 * Exercises a key-value preference store kept in an INI file: round trips of keys and types,
 * defaults, change signals, failed writes, and when and on which thread changes reach the disk. A
 * setter changes what is read back at once, while the file follows on an event loop turn, on
 * sync() or when the object is destroyed. Many tests therefore set values, turn the loop and look
 * at the file through a second reader. Stores built without a folder take it from
 * DOVRIN_CONFIG_DIR, which must be set and hold no earlier preferences. The background tests can
 * hold the worker thread busy to inspect the state in mid-write.
 */
#include "platform/Preferences.h"
#include "foundation/WriteRetry.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>

namespace {

// Gives the type and content of a value for failure messages. The temporary QDebug ends with its
// statement, which flushes its output into the string before the string is returned.
std::string describe(const QVariant &value)
{
    QString text;
    QDebug(&text) << value;
    return text.toStdString();
}

// Opens a copy of the domain's file under another folder: Qt keeps a file it has open in a
// per-process cache, and only a path it has not seen is read back from disk, as after a restart.
std::unique_ptr<Preferences> reopenedFromDisk(const Preferences &preferences, const QTemporaryDir &folder)
{
    // The writes made so far land once the event loop turns.
    QCoreApplication::processEvents();
    // The copy keeps the organisation/application.ini layout, because that is the path a
    // Preferences derives from its config folder. With any other name the reopened object would
    // look at a file that does not exist and seem empty.
    const QString copy = folder.filePath(
        preferences.organisation() + u'/' + preferences.application() + QStringLiteral(".ini"));
    QDir().mkpath(QFileInfo(copy).absolutePath());
    // QFile::copy refuses to overwrite, so a copy left by an earlier call in the same folder has
    // to go first. A copy that fails gives null, which the callers assert on.
    QFile::remove(copy);
    if (!QFile::copy(preferences.fileName(), copy))
        return nullptr;
    const QByteArray before = qgetenv("DOVRIN_CONFIG_DIR");
    // The constructor reads the variable, so it is switched around that one call and then put
    // back. The reopened object goes on using the folder it was made with.
    qputenv("DOVRIN_CONFIG_DIR", folder.path().toUtf8());
    auto reopened = std::make_unique<Preferences>(preferences.organisation(), preferences.application());
    qputenv("DOVRIN_CONFIG_DIR", before);
    return reopened;
}

// Each key stores its own index as the value. Two keys that collapsed into one entry would
// therefore show up as a wrong value for one of them, and not just as a shorter list.
TEST(Preferences, KeysWithSeparatorsAndPercentRoundTrip)
{
    // QSettings treats both slash and backslash as group separators, so these keys place them at
    // the start, at the end, doubled and mixed. Others hold the escape character itself or text
    // that already looks like an escape: literal%2Fcode must not come back as literal/code.
    // General is the section name the INI format uses for top-level keys.
    const QStringList keys = {
        QStringLiteral("sessionsHarnessPath.acme/harness"),
        QStringLiteral("/leading"),
        QStringLiteral("trailing/"),
        QStringLiteral("double//slash"),
        QStringLiteral("back\\slash"),
        QStringLiteral("100%"),
        QStringLiteral("literal%2Fcode"),
        QStringLiteral("%5C%25"),
        QStringLiteral("all/of\\them%"),
        QStringLiteral("spaces ; = [brackets] \"quotes\""),
        QStringLiteral("ünïcødé/ключ"),
        QStringLiteral("General"),
        QStringLiteral("plain"),
    };
    Preferences preferences;
    for (qsizetype i = 0; i < keys.size(); ++i)
        preferences.setValue(keys[i], QStringLiteral("value %1").arg(i));

    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const std::unique_ptr<Preferences> fromDisk = reopenedFromDisk(preferences, elsewhere);
    ASSERT_NE(fromDisk, nullptr);
    // Made after the writes and over the same path, so this reader shares Qt's cached state of the
    // file. The loop below thus compares the object that wrote, a second object in the same
    // process, and one that had to parse the text from disk.
    Preferences sameFile(Preferences::organisationName, Preferences::applicationName);

    for (const Preferences *reader : { &preferences, &sameFile, fromDisk.get() }) {
        QStringList listed = reader->allKeys();
        QStringList expected = keys;
        // Sorted on both sides, since the test makes no demand on the order in which keys are
        // listed.
        listed.sort();
        expected.sort();
        EXPECT_EQ(listed, expected);
        for (qsizetype i = 0; i < keys.size(); ++i) {
            SCOPED_TRACE(keys[i].toStdString());
            EXPECT_TRUE(reader->contains(keys[i]));
            EXPECT_EQ(reader->stringValue(keys[i]), QStringLiteral("value %1").arg(i));
        }
    }

    // Nothing turned into a settings group: every key sits at the top level of the file.
    QSettings raw(preferences.fileName(), QSettings::IniFormat);
    EXPECT_TRUE(raw.childGroups().isEmpty()) << raw.childGroups().join(u',').toStdString();
    // The raw count is taken without the class's own decoding, so it shows that each key has an
    // entry of its own in the file.
    EXPECT_EQ(raw.childKeys().size(), keys.size());
}

TEST(Preferences, KeyEncodingIsReversible)
{
    // A literal percent sign has to be escaped along with the separators. If it were left alone,
    // the key %2F would be stored as it stands and decoded to a slash. %zz% has percent signs that
    // start no valid hex code, %2f must keep its lower-case letter, and the null string must come
    // back equal to itself.
    for (const QString &key : { QStringLiteral("a/b"), QStringLiteral("%2F"), QStringLiteral("%%//\\\\"),
             QStringLiteral("%zz%"), QStringLiteral("%2f"), QString() }) {
        const QString encoded = Preferences::encodeKey(key);
        EXPECT_FALSE(encoded.contains(u'/') || encoded.contains(u'\\')) << encoded.toStdString();
        EXPECT_EQ(Preferences::decodeKey(encoded), key) << key.toStdString();
    }
}

// One row of the type table. The rows have different value types but share one list, so the type
// needed to call get<T>() is kept inside the closure and the value is kept as a QVariant.
struct TypedCase
{
    const char *key;
    QVariant written;
    std::function<QVariant(const Preferences &, const QString &)> readBack;
};

// `fallback` differs from `value`, so that a value that fails to convert cannot pass for it.
template<class T> TypedCase typed(const char *key, const T &value, const T &fallback)
{
    // T is deduced from both arguments, so value and fallback must have exactly the same type;
    // that is why the qint64 row casts its fallback too. The closure copies the fallback, because
    // the reference parameter may be gone by the time the row is read.
    return { key, QVariant::fromValue(value),
        [fallback](const Preferences &preferences, const QString &name) {
            return QVariant::fromValue(preferences.get<T>(name, fallback));
        } };
}

TEST(Preferences, TypedValuesRoundTripThroughTheFile)
{
    constexpr char rawBytes[] = "\x00\xff\xfe\x80 {\"a\":1}\n\\x41";
    // The length is passed explicitly because the first byte is zero: a constructor that looks for
    // the terminator would give an empty array. Subtracting one leaves out the terminator that the
    // literal adds.
    const QByteArray notUtf8(rawBytes, sizeof rawBytes - 1);
    // Commas, semicolons, quotes and backslashes have a meaning of their own in an INI value, so
    // this text is damaged if any of them is written without escaping.
    const QByteArray json = R"({"login":"ada","ids":[1,2,3],"note":"a, b; \"c\" \\ é"})";
    const QStringList otherList { QStringLiteral("fallback") };
    const QByteArray otherBytes("fallback");
    // Several rows are values whose INI text is easily taken for something else. A list of one
    // element looks like a plain string, the text true looks like a bool, and @ByteArray(...) is
    // the form QSettings uses for real byte arrays. The int64 row is 2 to the power 40, or
    // 1099511627776, which does not fit in 32 bits. The date carries 250 milliseconds, which a
    // format with whole seconds would drop.
    const QList<TypedCase> cases = {
        typed("boolTrue", true, false),
        typed("boolFalse", false, true),
        typed("int", 42, -1),
        typed("negativeInt", -7, -1),
        typed("zero", 0, -1),
        typed("int64", qint64(1) << 40, qint64(-1)),
        typed("double", 2.5, -1.0),
        typed("string", QStringLiteral("héllo, wörld"), QStringLiteral("fallback")),
        typed("stringWithNewline", QStringLiteral("line one\nline two\ttab"), QStringLiteral("fallback")),
        typed("stringLikeAMarker", QStringLiteral("@ByteArray(not really)"), QStringLiteral("fallback")),
        typed("stringEmpty", QString(), QStringLiteral("fallback")),
        typed("stringLooksLikeBool", QStringLiteral("true"), QStringLiteral("fallback")),
        typed("listEmpty", QStringList(), otherList),
        typed("listOne", QStringList { QStringLiteral("only") }, otherList),
        typed("listOneEmpty", QStringList { QString() }, otherList),
        typed("listMany",
            QStringList { QStringLiteral("a, b"), QStringLiteral("c"), QStringLiteral("\"d\"") }, otherList),
        typed("bytesNotUtf8", notUtf8, otherBytes),
        typed("bytesJson", json, otherBytes),
        typed("bytesEmpty", QByteArray(), otherBytes),
        typed("dateTime", QDateTime(QDate(2024, 3, 1), QTime(10, 0, 5, 250), Qt::UTC), QDateTime()),
        typed("map", QVariantMap { { QStringLiteral("x"), 1 }, { QStringLiteral("y"), QStringLiteral("z") } },
            QVariantMap()),
    };
    Preferences preferences;
    for (const TypedCase &c : cases)
        preferences.setValue(QString::fromUtf8(c.key), c.written);

    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const std::unique_ptr<Preferences> fromDisk = reopenedFromDisk(preferences, elsewhere);
    ASSERT_NE(fromDisk, nullptr);

    // The first pass checks what the writing object answers from memory. The second checks what is
    // left after the value has been turned into text and parsed again, where type information is
    // easily lost.
    for (const Preferences *reader : { &preferences, fromDisk.get() }) {
        for (const TypedCase &c : cases) {
            const QVariant read = c.readBack(*reader, QString::fromUtf8(c.key));
            // Both sides were wrapped from the same T, so the comparison is between values of one
            // type. A failed conversion gives the fallback and shows up here as a difference.
            EXPECT_TRUE(read == c.written)
                << c.key << ": wrote " << describe(c.written) << ", read " << describe(read)
                << (reader == &preferences ? " (same object)" : " (from disk)");
        }
    }
    // The named getters agree with get<T>().
    EXPECT_TRUE(fromDisk->boolValue(QStringLiteral("boolTrue")));
    EXPECT_EQ(fromDisk->intValue(QStringLiteral("negativeInt")), -7);
    EXPECT_EQ(fromDisk->stringListValue(QStringLiteral("listOne")), QStringList { QStringLiteral("only") });
    EXPECT_EQ(fromDisk->bytesValue(QStringLiteral("bytesNotUtf8")), notUtf8);
}

TEST(Preferences, AbsentOrUnconvertibleValuesGiveTheDefault)
{
    Preferences preferences;
    preferences.setValue(QStringLiteral("word"), QStringLiteral("abc"));

    EXPECT_EQ(preferences.intValue(QStringLiteral("missing"), 9), 9);
    EXPECT_EQ(preferences.stringValue(QStringLiteral("missing"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_TRUE(preferences.boolValue(QStringLiteral("missing"), true));
    EXPECT_EQ(preferences.value(QStringLiteral("missing"), 3), QVariant(3));
    EXPECT_FALSE(preferences.contains(QStringLiteral("missing")));

    // The key is present here, but abc is no number, so the given default comes back and not the
    // zero that QVariant's own conversion would give.
    EXPECT_EQ(preferences.intValue(QStringLiteral("word"), 9), 9);
    EXPECT_TRUE(preferences.boolValue(QStringLiteral("word"), true));
    // Asked with both defaults on purpose. QVariant turns a non-empty text such as abc into true,
    // so the true default alone would pass even if the text were converted; the false default
    // tells the two apart.
    EXPECT_FALSE(preferences.boolValue(QStringLiteral("word"), false));
    EXPECT_EQ(preferences.stringValue(QStringLiteral("word")), QStringLiteral("abc"));

    // An empty key is not a key.
    preferences.setValue(QString(), 1);
    EXPECT_FALSE(preferences.contains(QString()));
    // Compares the whole list, so the attempt to store under an empty key must have left no entry
    // behind under some other name either.
    EXPECT_EQ(preferences.allKeys(), QStringList { QStringLiteral("word") });
}

TEST(Preferences, ConfigDirIsHonouredWhenTheObjectIsMade)
{
    const QString configDir = qEnvironmentVariable("DOVRIN_CONFIG_DIR");
    // Without the variable the test has no folder to compare with, and the file path expected
    // below would be relative.
    ASSERT_FALSE(configDir.isEmpty());
    Preferences first;
    // A Preferences made without arguments belongs to organisation orvik and application dovrin,
    // which gives the folder and the file name in this path.
    const QString expectedFile = QDir(configDir).filePath(QStringLiteral("orvik/dovrin.ini"));
    EXPECT_EQ(QFileInfo(first.fileName()).absoluteFilePath(), QFileInfo(expectedFile).absoluteFilePath());
    // Making the object must not create the file, so none may be there yet. This also requires
    // that no earlier test in the same process has left one in this folder.
    EXPECT_FALSE(QFile::exists(expectedFile));
    first.setValue(QStringLiteral("k"), 1);
    EXPECT_FALSE(QFile::exists(expectedFile)) << "written once the event loop turns";
    QCoreApplication::processEvents();
    EXPECT_TRUE(QFile::exists(expectedFile));

    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    qputenv("DOVRIN_CONFIG_DIR", other.path().toUtf8());
    Preferences second;
    EXPECT_TRUE(second.fileName().startsWith(other.path()));
    EXPECT_EQ(QFileInfo(first.fileName()).absoluteFilePath(), QFileInfo(expectedFile).absoluteFilePath())
        << "an object keeps the file it was made with";
    EXPECT_FALSE(second.contains(QStringLiteral("k")));
    // The same key now holds 2 in one folder and 1 in the other. If the first object followed the
    // variable after it was made, it would read 2 on the next line.
    second.setValue(QStringLiteral("k"), 2);
    EXPECT_EQ(first.intValue(QStringLiteral("k")), 1);

    // Later tests read this variable. The checks since it was changed are EXPECT and not ASSERT
    // ones, so a failure among them still reaches this line.
    qputenv("DOVRIN_CONFIG_DIR", configDir.toUtf8());
}

TEST(Preferences, DomainsAreSeparate)
{
    Preferences current(QStringLiteral("orvik"), QStringLiteral("dovrin"));
    Preferences older(QStringLiteral("orvik"), QStringLiteral("getdovrin"));
    EXPECT_NE(current.fileName(), older.fileName());
    EXPECT_TRUE(older.fileName().startsWith(qEnvironmentVariable("DOVRIN_CONFIG_DIR")));

    // The key viewer is set in both domains with different contents, while a/b is set in just one.
    // Shared storage would show either as an overwritten value or as a key that turns up in the
    // wrong domain.
    older.setValue(QStringLiteral("viewer"), QByteArray("{\"login\":\"ada\"}"));
    older.setValue(QStringLiteral("a/b"), true);
    current.setValue(QStringLiteral("viewer"), QByteArray("{\"login\":\"bea\"}"));

    EXPECT_FALSE(current.contains(QStringLiteral("a/b")));
    EXPECT_EQ(current.bytesValue(QStringLiteral("viewer")), QByteArray("{\"login\":\"bea\"}"));
    // The map is keyed by the names callers used: the entry is found below as a/b, not in the
    // escaped form that the file holds.
    const QVariantMap olderEntries = older.entries();
    EXPECT_EQ(olderEntries.size(), 2);
    EXPECT_EQ(olderEntries.value(QStringLiteral("viewer")).toByteArray(), QByteArray("{\"login\":\"ada\"}"));
    EXPECT_TRUE(olderEntries.contains(QStringLiteral("a/b")));
    EXPECT_EQ(Preferences().fileName(), current.fileName()) << "the own domain is orvik/dovrin";
}

TEST(Preferences, ChangedIsEmittedOnlyForRealChanges)
{
    Preferences preferences;
    QSignalSpy changed(&preferences, &Preferences::changed);
    const QString key = QStringLiteral("a/b");

    // Of these seven calls three change something: the first true, the false, and the first
    // removal. The repeated true, the second removal and the key that was never set leave the
    // store as it was. An invalid QVariant counts as a removal, and the key is already gone by
    // then.
    preferences.setValue(key, true);
    preferences.setValue(key, true);
    preferences.setValue(key, false);
    preferences.remove(key);
    preferences.remove(key);
    preferences.remove(QStringLiteral("never set"));
    preferences.setValue(key, QVariant()); // nothing to remove

    ASSERT_EQ(changed.size(), 3);
    // The signal carries the key as the caller wrote it, with its slash, so a listener can compare
    // it directly with its own key names.
    for (const QList<QVariant> &arguments : changed)
        EXPECT_EQ(arguments.at(0).toString(), key);
    EXPECT_FALSE(preferences.contains(key));

    // A value read back from the file as text still counts as the same value.
    preferences.setValue(QStringLiteral("n"), 5);
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const std::unique_ptr<Preferences> fromDisk = reopenedFromDisk(preferences, elsewhere);
    ASSERT_NE(fromDisk, nullptr);
    QSignalSpy changedOnDisk(fromDisk.get(), &Preferences::changed);
    // The file holds the text 5, which the reopened object reads back as a string. Compared by
    // type, it would differ from the integer 5, and a signal would go out at the first save after
    // each restart.
    fromDisk->setValue(QStringLiteral("n"), 5);
    EXPECT_EQ(changedOnDisk.size(), 0);
    fromDisk->setValue(QStringLiteral("n"), 6);
    EXPECT_EQ(changedOnDisk.size(), 1);
}

// A setting holds its key and default and no current value, which is why these can be constants
// shared by the tests. Each call names the Preferences it works on.
const Setting<bool> showExtra { "showMenuBarExtra", true };
const Setting<QStringList> hiddenRepos { "hiddenRepositories/acme", {} };
const Setting<int> refreshMinutes { "refreshMinutes", 15 };

TEST(Preferences, DeclaredSettingsCarryKeyAndDefault)
{
    Preferences preferences;
    EXPECT_TRUE(showExtra.get(preferences));
    EXPECT_FALSE(showExtra.isSet(preferences));
    EXPECT_EQ(refreshMinutes.get(preferences), 15);
    EXPECT_TRUE(hiddenRepos.get(preferences).isEmpty());

    // Each value set here differs from its default, true, 15 and the empty list, so a read that
    // ignored the stored value would be noticed.
    showExtra.set(false, preferences);
    refreshMinutes.set(5, preferences);
    hiddenRepos.set({ QStringLiteral("acme/web") }, preferences);
    EXPECT_FALSE(showExtra.get(preferences));
    EXPECT_TRUE(showExtra.isSet(preferences));
    EXPECT_EQ(preferences.value(QStringLiteral("showMenuBarExtra")), QVariant(false));
    EXPECT_EQ(refreshMinutes.get(preferences), 5);
    EXPECT_EQ(hiddenRepos.get(preferences), QStringList { QStringLiteral("acme/web") });
    EXPECT_TRUE(preferences.allKeys().contains(QStringLiteral("hiddenRepositories/acme")));

    // Resetting removes the entry; it does not store the default. The check on the key below tells
    // the two apart, since get() would return true either way.
    showExtra.reset(preferences);
    EXPECT_TRUE(showExtra.get(preferences));
    EXPECT_FALSE(preferences.contains(QStringLiteral("showMenuBarExtra")));

    // A setting can be read in another domain too.
    Preferences older(QStringLiteral("orvik"), QStringLiteral("getdovrin"));
    refreshMinutes.set(30, older);
    EXPECT_EQ(refreshMinutes.get(older), 30);
    EXPECT_EQ(refreshMinutes.get(preferences), 5);
}

} // namespace

TEST(Preferences, ABurstOfChangesIsOneWriteAndNoneIsLostWhenTheObjectGoes)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("orvik/dovrin.ini"));
    // Makes a new QSettings for each call and uses the key as given, without the class's encoding.
    // That works here because these one-letter names contain nothing that is escaped.
    const auto onDisk = [&file](const QString &key) { return QSettings(file, QSettings::IniFormat).value(key); };
    {
        // A domain of the test's own, whatever DOVRIN_CONFIG_DIR says.
        Preferences preferences(QStringLiteral("orvik"), QStringLiteral("dovrin"), folder.path());
        EXPECT_EQ(QFileInfo(preferences.fileName()).absoluteFilePath(), QFileInfo(file).absoluteFilePath());
        // Three changes in one turn: a is set and removed again before anything is written, so the
        // file that appears after the turn holds b and no trace of a.
        preferences.setValue(QStringLiteral("a"), 1);
        preferences.setValue(QStringLiteral("b"), QStringLiteral("two"));
        preferences.remove(QStringLiteral("a"));
        EXPECT_TRUE(preferences.hasPendingWrites());
        EXPECT_FALSE(QFile::exists(file));
        EXPECT_EQ(preferences.stringValue(QStringLiteral("b")), QStringLiteral("two")) << "read before it is written";

        QCoreApplication::processEvents();
        EXPECT_FALSE(preferences.hasPendingWrites());
        EXPECT_EQ(onDisk(QStringLiteral("b")).toString(), QStringLiteral("two"));
        EXPECT_FALSE(onDisk(QStringLiteral("a")).isValid());

        // No event loop turn follows before the scope ends, so the destructor is the one chance
        // for this change to reach the file.
        preferences.setValue(QStringLiteral("c"), true);
        EXPECT_TRUE(preferences.hasPendingWrites());
    }
    EXPECT_EQ(onDisk(QStringLiteral("c")).toString(), QStringLiteral("true")) << "written when the object went";
}

// Stands for an application that quits while its preferences object is still alive, with no
// further loop turn to write on. The signal aboutToQuit is private to QCoreApplication, so it is
// raised by name through the meta-object. The direct connection runs its slots before the call
// returns, and the checks that follow can look at the result without processing events.
TEST(Preferences, ChangesWaitingAtQuitAreWritten)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Preferences preferences(QStringLiteral("orvik"), QStringLiteral("dovrin"), folder.path());
    preferences.setValue(QStringLiteral("lastWindow"), QStringLiteral("main"));
    ASSERT_TRUE(preferences.hasPendingWrites());
    // What QCoreApplication::exit() announces before the event loop ends.
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    EXPECT_FALSE(preferences.hasPendingWrites());
    EXPECT_EQ(QSettings(preferences.fileName(), QSettings::IniFormat).value(QStringLiteral("lastWindow")).toString(),
              QStringLiteral("main"));
}

TEST(Preferences, HeldWritesWaitForTheReleaseAndAreNeverLost)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("orvik/dovrin.ini"));
    const auto onDisk = [&file](const QString &key) { return QSettings(file, QSettings::IniFormat).value(key); };
    {
        Preferences preferences(QStringLiteral("orvik"), QStringLiteral("dovrin"), folder.path());
        // A write already asked for waits too when the hold comes before its turn.
        preferences.setValue(QStringLiteral("a"), 1);
        // The hold arrives after a write has been scheduled but before its turn. It has to be
        // looked at when the write comes due, not just when a change is made; otherwise the turn
        // below would write a.
        preferences.holdWrites(true);
        preferences.setValue(QStringLiteral("b"), 2);
        QCoreApplication::processEvents();
        EXPECT_TRUE(preferences.hasPendingWrites());
        EXPECT_FALSE(QFile::exists(file)) << "held";
        EXPECT_EQ(preferences.intValue(QStringLiteral("b")), 2) << "read while held";

        // Releasing must schedule a write by itself. No setter is called after this point, so
        // without that both changes would wait for the next unrelated one.
        preferences.holdWrites(false);
        EXPECT_FALSE(QFile::exists(file)) << "written on the next turn, not inside the release";
        QCoreApplication::processEvents();
        EXPECT_FALSE(preferences.hasPendingWrites());
        EXPECT_EQ(onDisk(QStringLiteral("a")).toInt(), 1);
        EXPECT_EQ(onDisk(QStringLiteral("b")).toInt(), 2);

        // Held again, and the object goes before any release: what waits is written then.
        preferences.holdWrites(true);
        preferences.setValue(QStringLiteral("c"), 3);
        QCoreApplication::processEvents();
        // The file's own text: another settings object in this process would see the change
        // before it is written.
        QFile written(file);
        // The file exists by now from the write after the release, so its existence proves nothing
        // here and its bytes are searched instead.
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_FALSE(written.readAll().contains("c=")) << "held";
    }
    EXPECT_EQ(onDisk(QStringLiteral("c")).toInt(), 3) << "written when the object went";
}

// A write the disk refuses is said, not passed off as kept: the change stays readable, and the
// next write after the disk takes it again writes it and clears the sentence. (A folder where the
// file goes is refused to every user, the superuser too.)
TEST(Preferences, AWriteThatFailsIsSaidAndTheChangeIsWrittenByTheNextOne)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Preferences preferences(QStringLiteral("orvik"), QStringLiteral("dovrin"), folder.path());
    const QString file = preferences.fileName();
    preferences.setValue(QStringLiteral("kept"), 1);
    // Gets one good write done first. It gives the file something to lose and provides a key whose
    // saved state must outlast the failure that follows.
    ASSERT_TRUE(preferences.sync());
    EXPECT_FALSE(preferences.saveError());
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file));

    QSignalSpy saveErrorChanged(&preferences, &Preferences::saveErrorChanged);
    preferences.setValue(QStringLiteral("fieldNotes"), QStringLiteral("a note"));
    QCoreApplication::processEvents(); // the write of this turn
    ASSERT_TRUE(preferences.saveError()) << "the write on the next turn failed";
    EXPECT_TRUE(preferences.saveError()->contains(QDir::toNativeSeparators(file))) << preferences.saveError()->toStdString();
    EXPECT_EQ(saveErrorChanged.size(), 1);
    EXPECT_FALSE(preferences.isSaved(QStringLiteral("fieldNotes")));
    // isSaved() tells whether a key's latest change went out with a successful write, not whether
    // the file still has it: the file that held this key was deleted above.
    EXPECT_TRUE(preferences.isSaved(QStringLiteral("kept"))) << "written before the failure";
    EXPECT_EQ(preferences.stringValue(QStringLiteral("fieldNotes")), QStringLiteral("a note")) << "kept in memory";
    EXPECT_FALSE(preferences.sync()) << "still refused";
    EXPECT_EQ(saveErrorChanged.size(), 1) << "the same sentence";

    ASSERT_TRUE(QDir(file).removeRecursively());
    // No new change was made since the failure, so sync() must still know that fieldNotes is
    // unwritten; a store that dropped its changes after one attempt would have nothing to write
    // here.
    EXPECT_TRUE(preferences.sync());
    EXPECT_FALSE(preferences.saveError());
    EXPECT_TRUE(preferences.isSaved(QStringLiteral("fieldNotes")));
    // Two signals in total: one when the error appeared and one when it cleared. The repeated
    // failure in between had the same text and added none.
    EXPECT_EQ(saveErrorChanged.size(), 2);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("fieldNotes=a note"));
}

// Once the disk takes the file again, the change that failed is written by itself, with no
// further change or sync to carry it, and in the background where writes go there.
TEST(Preferences, AWriteThatFailedIsTriedAgainByItself)
{
    // The delay before the first retry is shared by the whole process, so its value is remembered
    // here and put back at the end. One millisecond keeps the test from sitting through the normal
    // wait.
    const std::chrono::milliseconds before = WriteRetry::firstDelay();
    WriteRetry::setFirstDelay(std::chrono::milliseconds(1));
    for (const bool background : {false, true}) {
        SCOPED_TRACE(background ? "written on a worker" : "written on this thread");
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        // Declared before the preferences, so it is destroyed after them and a write still under
        // way at that point has its pool.
        QThreadPool pool;
        Preferences preferences(QStringLiteral("orvik"), QStringLiteral("dovrin"), folder.path());
        if (background)
            preferences.writeInBackground(&pool);
        const QString file = preferences.fileName();
        // A folder already stands at the file's path before the first change, so the very first
        // write fails and the retry has to create the file from nothing.
        ASSERT_TRUE(QDir().mkpath(file));
        preferences.setValue(QStringLiteral("fieldNotes"), QStringLiteral("a note"));
        // Waits for the state itself and not for a number of turns, because a failure on the
        // worker is reported at a moment this thread cannot foresee. WaitForMoreEvents sleeps
        // between events, so the loop does not spin.
        while (!preferences.saveError())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ASSERT_TRUE(QDir(file).removeRecursively());
        while (preferences.saveError())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        EXPECT_TRUE(preferences.isSaved(QStringLiteral("fieldNotes")));
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_TRUE(written.readAll().contains("fieldNotes=a note"));
    }
    WriteRetry::setFirstDelay(before);
}

namespace {

// A worker pool of one thread that the test holds busy until it lets go: a background write
// started meanwhile waits for it.
class HeldPool
{
public:
    HeldPool()
    {
        // With a single thread, the task below takes up the whole pool. A second thread would pick
        // up the write at once and leave no moment to inspect.
        m_pool.setMaxThreadCount(1);
        // The semaphore starts with nothing to acquire, so the task blocks until letGo() releases
        // one. It is started in the constructor body, when the members it uses have been built.
        m_pool.start([this] { m_gate.acquire(); });
    }
    // A QThreadPool waits for its running tasks when it is destroyed, so a gate that was never
    // opened would block the test there for good.
    ~HeldPool() { letGo(); }
    QThreadPool *pool() { return &m_pool; }
    void letGo()
    {
        // The exchange lets the first call through and turns later ones into no-ops, so a test can
        // open the gate itself and the destructor can still call this without counting.
        if (!m_released.exchange(true))
            m_gate.release();
    }

private:
    QThreadPool m_pool;
    QSemaphore m_gate;
    std::atomic<bool> m_released = false;
};

// Processes events until no write is running and none is waiting, and gives false after ten
// seconds. Both conditions are needed: a change made during a write is still pending when that
// write ends. A write that failed counts as settled too, so callers look at saveError() or
// isSaved() for the outcome.
bool writesSettle(const Preferences &preferences)
{
    return QTest::qWaitFor([&] { return !preferences.isWriting() && !preferences.hasPendingWrites(); }, 10000);
}

} // namespace

TEST(Preferences, InTheBackgroundAWriteRunsOnTheWorkerAndChangesMadeMeanwhileFollowIt)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("orvik/dovrin.ini"));
    const auto onDisk = [&file](const QString &key) { return QSettings(file, QSettings::IniFormat).value(key); };
    HeldPool held;
    Preferences preferences(QStringLiteral("orvik"), QStringLiteral("dovrin"), folder.path());
    preferences.writeInBackground(held.pool());

    preferences.setValue(QStringLiteral("a"), 1);
    // This turn hands the change to the pool. It counts as writing from then on and no longer as
    // pending, even though the worker has not touched the file.
    QCoreApplication::processEvents();
    EXPECT_TRUE(preferences.isWriting());
    EXPECT_FALSE(preferences.hasPendingWrites()) << "the write has started";
    EXPECT_FALSE(QFile::exists(file)) << "this thread did not write it: the worker waits";

    // Made after the first write took its changes, so it cannot join that one. The next turn must
    // not start a second write beside it either, which is why b is still pending below.
    preferences.setValue(QStringLiteral("b"), 2);
    QCoreApplication::processEvents();
    EXPECT_TRUE(preferences.hasPendingWrites()) << "waits for the write under way";
    EXPECT_EQ(preferences.intValue(QStringLiteral("b")), 2) << "read before it is written";

    held.letGo();
    ASSERT_TRUE(writesSettle(preferences));
    EXPECT_EQ(onDisk(QStringLiteral("a")).toInt(), 1);
    EXPECT_EQ(onDisk(QStringLiteral("b")).toInt(), 2);
    EXPECT_TRUE(preferences.isSaved(QStringLiteral("a")));
    EXPECT_TRUE(preferences.isSaved(QStringLiteral("b")));
    EXPECT_FALSE(preferences.saveError());
}

// A write on the worker holds the lock Qt's settings share per file for as long as the disk takes:
// what changes meanwhile stays out of the settings (so this thread never waits on that lock), reads
// back at once, and goes to disk with the next write.
TEST(Preferences, InTheBackgroundAChangeMadeWhileAWriteRunsStaysOffTheSettingsUntilTheNextWrite)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("orvik/dovrin.ini"));
    // Another settings object of this process over the same file sees what is in Qt's shared cache.
    const auto inSettings = [&file](const QString &key) { return QSettings(file, QSettings::IniFormat).contains(key); };
    HeldPool held;
    Preferences preferences(QStringLiteral("orvik"), QStringLiteral("dovrin"), folder.path());
    preferences.writeInBackground(held.pool());
    preferences.setValue(QStringLiteral("a"), 1);
    // Set before the write begins so that it is already in the shared settings. The removal
    // further down then has something to hide while the write runs.
    preferences.setValue(QStringLiteral("gone"), 1);
    QCoreApplication::processEvents();
    ASSERT_TRUE(preferences.isWriting());

    // Two values for one key during the same write: the later one replaces the earlier, so Sa is
    // neither read back nor written.
    preferences.setValue(QStringLiteral("fieldNoteFrom"), QStringLiteral("Sa"));
    preferences.setValue(QStringLiteral("fieldNoteFrom"), QStringLiteral("Sam"));
    preferences.remove(QStringLiteral("gone"));
    EXPECT_FALSE(inSettings(QStringLiteral("fieldNoteFrom"))) << "kept aside while the write runs";
    EXPECT_TRUE(inSettings(QStringLiteral("gone"))) << "its removal waits too";
    EXPECT_EQ(preferences.stringValue(QStringLiteral("fieldNoteFrom")), QStringLiteral("Sam"));
    EXPECT_FALSE(preferences.contains(QStringLiteral("gone")));
    // The list must combine what the settings hold with the changes kept aside. The settings have
    // a and gone, the changes add fieldNoteFrom and take gone away, which leaves a and
    // fieldNoteFrom.
    const QStringList keys = preferences.allKeys();
    EXPECT_TRUE(keys.contains(QStringLiteral("fieldNoteFrom")));
    EXPECT_TRUE(keys.contains(QStringLiteral("a")));
    EXPECT_FALSE(keys.contains(QStringLiteral("gone")));
    EXPECT_EQ(preferences.entries().value(QStringLiteral("fieldNoteFrom")).toString(), QStringLiteral("Sam"));

    held.letGo();
    ASSERT_TRUE(writesSettle(preferences));
    const QSettings onDisk(file, QSettings::IniFormat);
    EXPECT_EQ(onDisk.value(QStringLiteral("a")).toInt(), 1);
    EXPECT_EQ(onDisk.value(QStringLiteral("fieldNoteFrom")).toString(), QStringLiteral("Sam"));
    EXPECT_FALSE(onDisk.contains(QStringLiteral("gone")));
    EXPECT_TRUE(preferences.isSaved(QStringLiteral("fieldNoteFrom")));
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("fieldNoteFrom=Sam")) << "on disk, not only in the cache";
}

// Two objects of one file in a process (the start-up move of older preferences makes one beside the
// program's own) read each other's changes, though each keeps what it read.
TEST(Preferences, TwoObjectsOfOneFileReadEachOthersChanges)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Preferences first(QStringLiteral("orvik"), QStringLiteral("dovrin"), folder.path());
    Preferences second(QStringLiteral("orvik"), QStringLiteral("dovrin"), folder.path());
    // Read before the other object sets it, so that first has already noted the key as absent. The
    // set below must replace that note, or the next read would still answer false. No event is
    // processed in this test, so the changes pass between the objects without waiting for the
    // file.
    EXPECT_FALSE(first.contains(QStringLiteral("movedFromGetdovrin")));
    second.setValue(QStringLiteral("movedFromGetdovrin"), true);
    EXPECT_TRUE(first.boolValue(QStringLiteral("movedFromGetdovrin")));
    first.setValue(QStringLiteral("lookbackDays"), 30);
    EXPECT_EQ(second.intValue(QStringLiteral("lookbackDays")), 30);
    second.remove(QStringLiteral("lookbackDays"));
    EXPECT_FALSE(first.contains(QStringLiteral("lookbackDays")));
}

// sync(), and the object going, wait for the write under way and then write what is left.
TEST(Preferences, InTheBackgroundSyncAndTheObjectGoingWaitForTheWriteUnderWay)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("orvik/dovrin.ini"));
    const auto onDisk = [&file](const QString &key) { return QSettings(file, QSettings::IniFormat).value(key); };
    {
        HeldPool held;
        Preferences preferences(QStringLiteral("orvik"), QStringLiteral("dovrin"), folder.path());
        preferences.writeInBackground(held.pool());
        preferences.setValue(QStringLiteral("a"), 1);
        QCoreApplication::processEvents();
        ASSERT_TRUE(preferences.isWriting());
        preferences.setValue(QStringLiteral("b"), 2);
        // Opened before sync() is called, because sync() blocks this thread until the worker is
        // done, and a closed gate would then have nobody left to open it.
        held.letGo();
        EXPECT_TRUE(preferences.sync());
        EXPECT_FALSE(preferences.isWriting());
        EXPECT_FALSE(preferences.hasPendingWrites());
        EXPECT_EQ(onDisk(QStringLiteral("a")).toInt(), 1);
        EXPECT_EQ(onDisk(QStringLiteral("b")).toInt(), 2);
    }
    {
        // Locals are destroyed in reverse order, so the preferences go first, while the pool that
        // runs their write still exists.
        HeldPool held;
        Preferences preferences(QStringLiteral("orvik"), QStringLiteral("dovrin"), folder.path());
        preferences.writeInBackground(held.pool());
        preferences.setValue(QStringLiteral("c"), 3);
        QCoreApplication::processEvents();
        ASSERT_TRUE(preferences.isWriting());
        // Here c is in the write under way and d is waiting. The scope ends with no sync and no
        // further loop turn, so the destructor has to wait for the first and then write the
        // second.
        preferences.setValue(QStringLiteral("d"), 4);
        held.letGo();
    }
    EXPECT_EQ(onDisk(QStringLiteral("c")).toInt(), 3) << "written when the object went";
    EXPECT_EQ(onDisk(QStringLiteral("d")).toInt(), 4) << "written when the object went";
}

TEST(Preferences, InTheBackgroundAWriteThatFailsIsSaidAndTheNextOneWritesTheChange)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // An ordinary pool is enough: this test looks at states after a write has ended, not in the
    // middle of one.
    QThreadPool pool;
    Preferences preferences(QStringLiteral("orvik"), QStringLiteral("dovrin"), folder.path());
    preferences.writeInBackground(&pool);
    const QString file = preferences.fileName();
    preferences.setValue(QStringLiteral("kept"), 1);
    ASSERT_TRUE(writesSettle(preferences));
    ASSERT_FALSE(preferences.saveError());
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file));

    QSignalSpy saveErrorChanged(&preferences, &Preferences::saveErrorChanged);
    preferences.setValue(QStringLiteral("fieldNotes"), QStringLiteral("a note"));
    ASSERT_TRUE(writesSettle(preferences));
    ASSERT_TRUE(preferences.saveError()) << "the background write failed";
    EXPECT_TRUE(preferences.saveError()->contains(QDir::toNativeSeparators(file)));
    EXPECT_EQ(saveErrorChanged.size(), 1);
    EXPECT_FALSE(preferences.isSaved(QStringLiteral("fieldNotes")));
    EXPECT_EQ(preferences.stringValue(QStringLiteral("fieldNotes")), QStringLiteral("a note")) << "kept in memory";

    ASSERT_TRUE(QDir(file).removeRecursively());
    // Sets a different key on purpose. The write it causes has to carry fieldNotes along, and the
    // file is searched for both below.
    preferences.setValue(QStringLiteral("later"), 2);
    ASSERT_TRUE(writesSettle(preferences));
    EXPECT_FALSE(preferences.saveError());
    EXPECT_TRUE(preferences.isSaved(QStringLiteral("fieldNotes")));
    EXPECT_EQ(saveErrorChanged.size(), 2);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    EXPECT_TRUE(text.contains("fieldNotes=a note")) << "the change that failed, written by the next write";
    EXPECT_TRUE(text.contains("later=2"));
}

// A key is read from the settings once and then from what this object read or set: Qt's settings
// share one cache per file under a lock that a write in the background holds while the file is
// written, and a page reading a key then waited for the disk. What others put in the shared cache
// or the file shows after this object's next sync.
TEST(Preferences, AKeyIsReadFromTheSettingsOnceAndAgainAfterASync)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("orvik/dovrin.ini"));
    Preferences preferences(QStringLiteral("orvik"), QStringLiteral("dovrin"), folder.path());
    preferences.setValue(QStringLiteral("window"), 30);
    ASSERT_TRUE(preferences.sync());
    EXPECT_EQ(preferences.intValue(QStringLiteral("window")), 30);
    // Asking for a missing key makes the object remember that it is absent. That memory has to
    // hold while another object adds the key, and has to go at the next sync. The 7 is just this
    // caller's default.
    EXPECT_EQ(preferences.intValue(QStringLiteral("absent"), 7), 7);

    {
        // Another settings object of this process over the same file: it shares Qt's cache.
        QSettings other(file, QSettings::IniFormat);
        // Changes one key that the object has read and adds one it has found absent, so both kinds
        // of remembered answer are tested. These go straight to QSettings, where no other
        // Preferences could pass them on.
        other.setValue(QStringLiteral("window"), 90);
        other.setValue(QStringLiteral("absent"), 1);
        other.sync();
    }
    EXPECT_EQ(preferences.intValue(QStringLiteral("window")), 30) << "read again from the shared settings";
    EXPECT_FALSE(preferences.contains(QStringLiteral("absent"))) << "read again from the shared settings";

    // There is nothing of its own to write at this point, yet the call still has to drop what was
    // remembered. The reads that follow then see 90 and the added key.
    ASSERT_TRUE(preferences.sync());
    EXPECT_EQ(preferences.intValue(QStringLiteral("window")), 90);
    EXPECT_TRUE(preferences.contains(QStringLiteral("absent")));

    // After a removal the key must be remembered as absent and fall back to the caller's default
    // again, instead of giving the 1 that was in the settings a moment ago.
    preferences.remove(QStringLiteral("absent"));
    EXPECT_FALSE(preferences.contains(QStringLiteral("absent")));
    EXPECT_EQ(preferences.intValue(QStringLiteral("absent"), 7), 7);
}

// The write on the worker holds the lock Qt's settings share per file while the disk flushes, which
// on a busy disk takes seconds: once a write has begun, a key never read before, the list of keys
// and the entries are answered from what the object read when it began, not from the settings. So
// what another settings object of the process puts in the shared cache meanwhile shows only after
// this object's next sync.
TEST(Preferences, InTheBackgroundKeysNeverReadBeforeAreAnsweredWithoutTheSettings)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("orvik/dovrin.ini"));
    {
        QSettings before(file, QSettings::IniFormat);
        before.setValue(QStringLiteral("window"), 30);
        // Written without the class, so the key is given in its stored form: %2F stands for the
        // slash, and the tests below address this entry as board/1.
        before.setValue(QStringLiteral("board%2F1"), QStringLiteral("table"));
        before.sync();
    }
    HeldPool held;
    Preferences preferences(QStringLiteral("orvik"), QStringLiteral("dovrin"), folder.path());
    preferences.writeInBackground(held.pool());
    preferences.setValue(QStringLiteral("a"), 1);
    QCoreApplication::processEvents();
    ASSERT_TRUE(preferences.isWriting());
    {
        QSettings other(file, QSettings::IniFormat);
        // One key that is new and one whose value changes from 30 to 90, both placed in the shared
        // cache after the write began. Neither may be visible through the preferences until they
        // sync.
        other.setValue(QStringLiteral("late"), 1);
        other.setValue(QStringLiteral("window"), 90);
    }
    // The key was never read by this object, so its removal has to be applied on top of what was
    // taken from the settings when the write began.
    preferences.remove(QStringLiteral("board/1"));

    // Neither key was read before the write began.
    EXPECT_EQ(preferences.intValue(QStringLiteral("window")), 30);
    EXPECT_FALSE(preferences.contains(QStringLiteral("late")));
    EXPECT_FALSE(preferences.contains(QStringLiteral("board/1")));
    QStringList keys = preferences.allKeys();
    keys.sort();
    // Traced through: the settings held window and board/1, a was added before the write, and
    // board/1 was removed during it, which leaves a and window. The key late is missing because it
    // came afterwards.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("a"), QStringLiteral("window")}));
    const QVariantMap entries = preferences.entries();
    EXPECT_EQ(entries.value(QStringLiteral("window")).toInt(), 30);
    EXPECT_EQ(entries.value(QStringLiteral("a")).toInt(), 1);
    EXPECT_FALSE(entries.contains(QStringLiteral("late")));

    held.letGo();
    ASSERT_TRUE(writesSettle(preferences));
    // Settling shows that the writes are finished, but the outside changes are expected after a
    // sync, so one is made before looking for them.
    ASSERT_TRUE(preferences.sync());
    EXPECT_TRUE(preferences.contains(QStringLiteral("late"))) << "read again after the sync";
    EXPECT_EQ(preferences.intValue(QStringLiteral("window")), 90);
    EXPECT_FALSE(preferences.contains(QStringLiteral("board/1")));
    keys = preferences.allKeys();
    keys.sort();
    // The result merges both sides: late comes from the other settings object, a from this one,
    // and board/1 stays removed although the settings still held it when the write began.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("a"), QStringLiteral("late"), QStringLiteral("window")}));
}
