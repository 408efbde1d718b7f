/*
 * Exercises the files:: functions against a real file system: atomic writes, reads, mappings,
 * folder copies, private modes, clean-up of leftovers and file names made from arbitrary text. The
 * FilesTest cases work below a temporary folder of their own, and their helpers write files and
 * set modes without going through files::, so the state a case starts from does not depend on the
 * code it checks. Environment variables, the file-size limit, the signal handler and the injected
 * write fault affect more than one call, so they are put back before later checks rely on normal
 * behaviour. The two name tests need no folder and compare tables of names with their results.
 */
#include "foundation/Files.h"
#include "foundation/FilesTesting.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <ostream>

#include <csignal>
#include <cerrno>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Readable failure messages (internal linkage: other test files may print QString too).
static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv final
{
public:
    // The initialisers save the old state before the body changes it, so the destructor has the
    // right value to restore. A null value removes the variable for the scope; a value that is not
    // null is set as UTF-8.
    ScopedEnv(const char *name, const QString &value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toUtf8());
    }
    ~ScopedEnv()
    {
        // qgetenv() gives an empty array both for an unset variable and for one set to nothing.
        // Without m_had, a variable that was unset would come back as set but empty.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    // A second copy would restore the variable a second time, possibly after something else had
    // set it.
    Q_DISABLE_COPY_MOVE(ScopedEnv)

private:
    // The pointer is kept, not the text, so the name must outlive the object. The string literals
    // passed here do.
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

// Writes through QFile and not through files::, so a new file gets the ordinary mode and an
// existing one is truncated but keeps the mode it had. A failed ASSERT returns from this helper
// alone; the calling test is marked as failed but goes on.
void writePlain(const QString &path, const QByteArray &contents)
{
    // The result is not looked at here: if the parent folder could not be made, the open below
    // fails and names the path.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(contents), contents.size());
}

// GoogleTest builds a new fixture object for each test, so no test sees files of another. The
// temporary folder and its contents go when the object is destroyed.
class FilesTest : public testing::Test
{
protected:
    // A fatal failure in SetUp() keeps the test body from running, so no test builds paths on a
    // folder that was not created.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const QString &relative) const { return m_dir.filePath(relative); }

    QTemporaryDir m_dir;
};

TEST_F(FilesTest, DataFolderFollowsTheEnvironmentOnEveryCall)
{
    {
        const ScopedEnv data("DOVRIN_DATA_DIR", path(QStringLiteral("one/")));
        // The trailing slash given in the variable is gone from the result, so paths built by
        // appending "/name" do not get a double separator.
        EXPECT_EQ(files::dataFolder(), path(QStringLiteral("one")));
        EXPECT_EQ(files::bundleFolder(), path(QStringLiteral("one/dev.orvik.dovrin")));
        // Nothing in the test made this folder, so it exists because bundleFolder() creates it,
        // together with its parent "one".
        EXPECT_TRUE(QFileInfo(path(QStringLiteral("one/dev.orvik.dovrin"))).isDir());
    }
    {
        // The null value removes the override, so XDG_DATA_HOME decides. That folder is shared
        // between programs, which is why "dovrin" is appended to it, while the override above is
        // used as it stands.
        const ScopedEnv data("DOVRIN_DATA_DIR", QString());
        const ScopedEnv xdg("XDG_DATA_HOME", path(QStringLiteral("xdg")));
        EXPECT_EQ(files::dataFolder(), path(QStringLiteral("xdg/dovrin")));
        EXPECT_EQ(files::bundleFolder(), path(QStringLiteral("xdg/dovrin/dev.orvik.dovrin")));
    }
    {
        const ScopedEnv data("DOVRIN_DATA_DIR", QStringLiteral(""));
        const ScopedEnv xdg("XDG_DATA_HOME", path(QStringLiteral("xdg2")));
        EXPECT_EQ(files::dataFolder(), path(QStringLiteral("xdg2/dovrin")));
    }
}

TEST_F(FilesTest, WritesAtomicallyAndReadsBack)
{
    const QString file = path(QStringLiteral("nested/deeper/cache.json"));
    // Neither "nested" nor "deeper" exists yet, so the write has to create both before it can
    // place the file.
    files::writeAtomically(file, QByteArrayLiteral("{\"first\":1}"));
    EXPECT_EQ(files::readFile(file), QByteArrayLiteral("{\"first\":1}"));

    // A second write replaces the whole file and leaves no temporary file beside it.
    files::writeAtomically(file, QByteArrayLiteral("[]"));
    EXPECT_EQ(files::readFile(file), QByteArrayLiteral("[]"));
    // QDir::Hidden is needed because a leftover whose name starts with a dot would otherwise not
    // be listed and the check would pass wrongly.
    EXPECT_EQ(QDir(path(QStringLiteral("nested/deeper"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("cache.json")});

    files::writeAtomically(file, QByteArray());
    EXPECT_EQ(files::readFile(file), QByteArray());
    // An empty file is present: the optional must hold an empty array. A std::nullopt, which
    // stands for a missing file, would compare unequal here.
    EXPECT_EQ(files::readIfPresent(file), QByteArray());
}

// A write that fails anywhere (refused bytes, a short write then a refusal, the sync to the disk)
// keeps the old file whole, leaves nothing beside it and says why; a full disk says so plainly.
TEST_F(FilesTest, AFailedWriteKeepsTheOldFileAndNamesTheCause)
{
    using files::testing::WriteStep;
    const QString file = path(QStringLiteral("data/Details.json"));
    // The two contents differ in both length and letter, 731 times 'o' against 4096 times 'n', so
    // a truncated, mixed or partly replaced file cannot pass for the old one.
    const QByteArray old(731, 'o');
    const QByteArray next(4096, 'n');
    const QString full = QStringLiteral("Couldn't save “%1”. The disk is full.").arg(QDir::toNativeSeparators(file));
    // The last number of a fault is how many bytes go through before the error. Of the 4096 bytes,
    // 0, 100 or 4095 are accepted, the last leaving a single byte to be refused. EDQUOT, a used-up
    // quota, must read the same as ENOSPC, while EIO is reported with its own text.
    const struct
    {
        files::testing::WriteFault fault;
        QString message;
    } cases[] = {
        {{WriteStep::Write, ENOSPC, 0}, full},
        {{WriteStep::Write, ENOSPC, 100}, full},
        {{WriteStep::Write, EDQUOT, 4095}, full},
        {{WriteStep::Sync, ENOSPC, 0}, full},
        {{WriteStep::Sync, EIO, 0},
         QStringLiteral("Couldn't save “%1”: input/output error.").arg(QDir::toNativeSeparators(file))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.fault.step) << " " << c.fault.error << " after " << c.fault.after);
        // Runs before the fault is in place, so each case starts from the old contents whatever
        // the case before it left.
        files::writeAtomically(file, old);
        {
            // The fault lasts until the end of this block, so the checks of what is on disk come
            // after it and the next round's first write succeeds.
            const files::testing::ScopedWriteFault fault(c.fault);
            try {
                files::writeAtomically(file, next);
                ADD_FAILURE() << "the write did not fail";
            } catch (const FileError &error) {
                EXPECT_EQ(error.message(), c.message);
                // The error carries the path exactly as the caller gave it, while the message
                // shows it with native separators.
                EXPECT_EQ(error.path(), file);
            }
        }
        EXPECT_EQ(files::readFile(file), old);
        EXPECT_EQ(QDir(path(QStringLiteral("data"))).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("Details.json")});
    }
    files::writeAtomically(file, next);
    EXPECT_EQ(files::readFile(file), next) << "the fault went with its scope";
}

// The system refusing the bytes for real: a file-size limit below the new contents.
TEST_F(FilesTest, AWriteTheSystemRefusesKeepsTheOldFile)
{
    const QString file = path(QStringLiteral("Sessions.json"));
    files::writeAtomically(file, QByteArray(100, 'o'));
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. With the
    // signal ignored, the write fails with an error instead, which is what writeAtomically() has
    // to turn into a FileError.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    // Only the soft limit is lowered, because an unprivileged process may raise it again up to the
    // hard limit but could not raise a lowered hard limit. 512 lies between the old 100 bytes and
    // the new 2048, so the refusal comes partway through the contents.
    small.rlim_cur = 512;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The outcome is noted and checked later, so that the limit and the handler, which hold for
    // the whole process, are put back first.
    bool failed = false;
    try {
        files::writeAtomically(file, QByteArray(2048, 'n'));
    } catch (const FileError &error) {
        failed = true;
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Couldn't save"))) << error.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &before);
    // Put back after the limit: in the other order, a write over the small limit in between could
    // end the process.
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_TRUE(failed);
    EXPECT_EQ(files::readFile(file), QByteArray(100, 'o'));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Sessions.json")});
}

// Caches are read with room behind them for the parser; small and large files (a large one's block
// is made another way) come back whole, with that room and nothing else changed.
TEST_F(FilesTest, ReadsWithRoomBehindTheContents)
{
    constexpr qsizetype room = 64;
    // The bytes start out undefined, which is fine because the loop below sets them all. The odd
    // 17 bytes keep the size from being a multiple of a page or of a round buffer size.
    QByteArray large(9 * 1024 * 1024 + 17, Qt::Uninitialized);
    // The letter moves on by 7 for each byte, and by 8 where i / 4093 goes up: index 4092 is 's'
    // and index 4093 is 'a'. The shift keeps blocks of a round size from looking alike, so a block
    // that is missing, repeated or out of place shows.
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char('a' + (i * 7 + i / 4093) % 26);
    const QList<QByteArray> contents{QByteArray(), QByteArrayLiteral("{\"first\":1}"), large};
    for (const QByteArray &written : contents) {
        SCOPED_TRACE(written.size());
        const QString file = path(QStringLiteral("room.json"));
        files::writeAtomically(file, written);
        for (const std::optional<QByteArray> &read : {std::optional<QByteArray>(files::readFile(file, room)),
                                                       files::readIfPresent(file, room)}) {
            ASSERT_TRUE(read.has_value());
            // Compared inside EXPECT_TRUE because EXPECT_EQ would print both arrays on a failure,
            // over 9 MiB each for the large one.
            EXPECT_TRUE(*read == written);
            // The temporary QByteArray shares the block of the one that was read, so the free
            // space measured is that of the result itself and nothing is copied deeply. No room is
            // demanded for empty contents.
            EXPECT_GE(QByteArray(*read).data_ptr().freeSpaceAtEnd(), written.isEmpty() ? 0 : room);
        }
        EXPECT_TRUE(files::readFile(file) == written);
    }
    EXPECT_EQ(files::readIfPresent(path(QStringLiteral("missing.json")), room), std::nullopt);
}

// A cache parsed once is mapped rather than copied: every size comes back whole with readable zeros
// behind it, including one that ends on a page boundary (its room lies past the file's mapping)
// and an empty one (nothing to map: read instead). What is not a regular file is read.
TEST_F(FilesTest, MapsFilesWithRoomBehindTheContents)
{
    constexpr qsizetype room = 64;
    // Asked for at run time because the page size differs between systems, and the sizes below
    // must fall exactly on a page end or just before it.
    const auto page = qsizetype(::sysconf(_SC_PAGESIZE));
    QByteArray large(9 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char('a' + (i * 7 + i / 4093) % 26);
    // The remainder of a file's last page reads as zeros, so the size decides where the 64 bytes
    // of room lie. A file of one page has none of it in its own mapping; one of page - 10 bytes
    // has 10 there and 54 beyond. With pages of 4096 bytes, the large file ends 17 bytes into its
    // last page and the room fits there.
    const QList<QByteArray> contents{QByteArray(), QByteArrayLiteral("{\"first\":1}"), QByteArray(page, 'p'),
                                     QByteArray(page - 10, 'q'), large};
    const QString file = path(QStringLiteral("mapped.json"));
    for (const QByteArray &written : contents) {
        SCOPED_TRACE(written.size());
        files::writeAtomically(file, written);
        std::optional<files::MappedFile> mapped = files::mapIfPresent(file, room);
        ASSERT_TRUE(mapped.has_value());
        // Moved, as a caller's optional moves it: the bytes go with it.
        const files::MappedFile kept = std::move(*mapped);
        // Destroys the object that was moved from. It must no longer own the mapping, or the bytes
        // that kept refers to would be gone by the next line.
        mapped.reset();
        EXPECT_TRUE(kept.bytes() == written);
        EXPECT_EQ(kept.isMapped(), !written.isEmpty());
        if (written.isEmpty())
            continue;
        ASSERT_GE(kept.roomBehind(), room);
        // Starts at the first byte after the contents. Reading it touches the memory behind the
        // file's end, which would crash if that part were not really there.
        const QByteArrayView behind(kept.bytes().data() + kept.bytes().size(), room);
        EXPECT_EQ(behind.count('\0'), room);

        // Replacing the file whole, as every cache is written, leaves the mapped copy as it was.
        files::writeAtomically(file, QByteArrayLiteral("[]"));
        // Bytes written into the same file could show through a mapping, so this holds only if the
        // path is given a new file while the mapping keeps the old one.
        EXPECT_TRUE(kept.bytes() == written);
        EXPECT_TRUE(files::mapFile(file, room).bytes() == "[]");
    }

    // The kernel reports a size of 0 for this file although reading it yields text. A size of 0
    // therefore cannot be taken for empty contents; the file has to be read to its end.
    const files::MappedFile status = files::mapFile(QStringLiteral("/proc/self/status"), room);
    EXPECT_FALSE(status.isMapped());
    EXPECT_TRUE(status.bytes().startsWith("Name:"));
    EXPECT_GE(status.roomBehind(), room);

    EXPECT_EQ(files::mapIfPresent(path(QStringLiteral("missing.json")), room), std::nullopt);
    // A folder counts as no file at all here, whereas mapFile() below throws for a folder just as
    // for a missing path.
    EXPECT_EQ(files::mapIfPresent(m_dir.path(), room), std::nullopt);
    EXPECT_THROW(files::mapFile(m_dir.path()), FileError);
    EXPECT_THROW(files::mapFile(path(QStringLiteral("missing.json"))), FileError);
}

TEST_F(FilesTest, WriteFailuresNameTheFile)
{
    writePlain(path(QStringLiteral("blocker")), "a file, not a folder");
    const QString inside = path(QStringLiteral("blocker/cache.json"));
    const QString directory = path(QStringLiteral("a-folder"));
    QDir().mkpath(directory);
    // Two different obstacles: for the first target a plain file stands where the parent folder
    // would have to be, for the second a folder stands where the file itself would go.
    for (const QString &target : {inside, directory}) {
        SCOPED_TRACE(target.toStdString());
        try {
            files::writeAtomically(target, "data");
            ADD_FAILURE() << "the write did not fail";
        } catch (const FileError &error) {
            EXPECT_EQ(error.path(), target);
            EXPECT_TRUE(error.message().contains(QDir::toNativeSeparators(target))) << error.what();
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("Couldn't save"))) << error.what();
        }
    }
    // The folder that stood in the way is untouched.
    EXPECT_EQ(files::readFile(path(QStringLiteral("blocker"))), QByteArrayLiteral("a file, not a folder"));
}

TEST_F(FilesTest, ReadFailures)
{
    const QString missing = path(QStringLiteral("missing.json"));
    try {
        files::readFile(missing);
        ADD_FAILURE() << "reading a missing file did not fail";
    } catch (const FileError &error) {
        EXPECT_EQ(error.path(), missing);
        EXPECT_TRUE(error.message().contains(QDir::toNativeSeparators(missing))) << error.what();
    }
    // A folder is a failure for readFile(), but readIfPresent() below answers std::nullopt for it,
    // the same as for a missing file.
    EXPECT_THROW(files::readFile(m_dir.path()), FileError);
    EXPECT_EQ(files::readIfPresent(missing), std::nullopt);
    EXPECT_EQ(files::readIfPresent(m_dir.path()), std::nullopt);
}

TEST_F(FilesTest, CopiesAWholeFolder)
{
    const QString source = path(QStringLiteral("source"));
    writePlain(source + QStringLiteral("/top.json"), "top");
    writePlain(source + QStringLiteral("/.hidden"), "hidden");
    writePlain(source + QStringLiteral("/sub/inner/deep.txt"), "deep");
    QDir().mkpath(source + QStringLiteral("/empty"));
    // The link holds the relative text "top.json", so it resolves within whichever folder contains
    // it.
    ASSERT_TRUE(QFile::link(QStringLiteral("top.json"), source + QStringLiteral("/link")));

    // The parents "new" and "new/place" do not exist either, so the copy has to create them.
    const QString destination = path(QStringLiteral("new/place/copy"));
    files::copyFolder(source, destination);

    EXPECT_EQ(files::readFile(destination + QStringLiteral("/top.json")), QByteArrayLiteral("top"));
    EXPECT_EQ(files::readFile(destination + QStringLiteral("/.hidden")), QByteArrayLiteral("hidden"));
    EXPECT_EQ(files::readFile(destination + QStringLiteral("/sub/inner/deep.txt")), QByteArrayLiteral("deep"));
    EXPECT_TRUE(QFileInfo(destination + QStringLiteral("/empty")).isDir());
    const QFileInfo link(destination + QStringLiteral("/link"));
    EXPECT_TRUE(link.isSymLink());
    // symLinkTarget() resolves the link's text against the link's own folder. The copied link must
    // therefore lead to the copy's top.json; a link rewritten to an absolute path into the source
    // would fail here.
    EXPECT_EQ(link.symLinkTarget(), QFileInfo(destination + QStringLiteral("/top.json")).absoluteFilePath());
    // The source is left as it was.
    EXPECT_EQ(files::readFile(source + QStringLiteral("/sub/inner/deep.txt")), QByteArrayLiteral("deep"));
}

TEST_F(FilesTest, FolderCopyFailsCleanly)
{
    const QString source = path(QStringLiteral("source"));
    writePlain(source + QStringLiteral("/a.txt"), "a");
    const QString existing = path(QStringLiteral("existing"));
    writePlain(existing + QStringLiteral("/keep.txt"), "keep");
    writePlain(path(QStringLiteral("plain-file")), "not a folder");

    struct Case
    {
        QString from;
        QString to;
    };
    // In order: a source that is missing, a source that is a file, a destination that already
    // exists, a destination inside its own source, where the copy would meet its own output, and a
    // destination whose parent is a plain file.
    const Case cases[] = {
        {path(QStringLiteral("no-such-folder")), path(QStringLiteral("target1"))},
        {path(QStringLiteral("plain-file")), path(QStringLiteral("target2"))},
        {source, existing},
        {source, source + QStringLiteral("/inside")},
        {source, path(QStringLiteral("plain-file/below"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.from + QStringLiteral(" -> ") + c.to).toStdString());
        // Noted before the call because the expected state differs: "existing" must still be there
        // afterwards, while the other destinations must not have been created.
        const bool existed = QFileInfo::exists(c.to);
        try {
            files::copyFolder(c.from, c.to);
            ADD_FAILURE() << "the copy did not fail";
        } catch (const FileError &error) {
            EXPECT_TRUE(error.message().contains(QDir::toNativeSeparators(c.from))) << error.what();
            EXPECT_TRUE(error.message().contains(QDir::toNativeSeparators(c.to))) << error.what();
        }
        EXPECT_EQ(QFileInfo::exists(c.to), existed);
    }
    // What was in the way is untouched.
    EXPECT_EQ(QDir(existing).entryList(QDir::Files), QStringList{QStringLiteral("keep.txt")});
}

TEST_F(FilesTest, FolderCopyThatBreaksHalfwayLeavesNothing)
{
    // A named pipe cannot be copied: the copy fails after some files were already written.
    const QString source = path(QStringLiteral("source"));
    writePlain(source + QStringLiteral("/a.txt"), "a");
    writePlain(source + QStringLiteral("/sub/b.txt"), "b");
    // Opening a pipe for reading blocks while no writer has it open, so the copy must turn it down
    // by its type and not try to read it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(source + QStringLiteral("/sub/pipe")).constData(), 0600), 0);

    const QString destination = path(QStringLiteral("copy"));
    EXPECT_THROW(files::copyFolder(source, destination), FileError);
    EXPECT_FALSE(QFileInfo::exists(destination));
}

// The permission bits of `path` itself (a link is not followed).
mode_t modeOf(const QString &path)
{
    struct stat info {};
    // mode_t(-1) has bits set outside the mask used below, so it equals none of the expected modes
    // and a missing path fails the comparison.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return mode_t(-1);
    // The mask removes the file type and keeps the set-id and sticky bits: 0100600, a regular
    // file, becomes 0600, and an unexpected extra bit still shows.
    return info.st_mode & 07777;
}

void setMode(const QString &path, mode_t mode)
{
    // chmod() sets exactly these bits, untouched by the umask, and follows links, unlike modeOf().
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

TEST_F(FilesTest, WhatDovrinCreatesOnlyItsUserCanRead)
{
    // What the data folder already had is fixed by makePrivate() at start-up, not by a write.
    const QString file = path(QStringLiteral("data/new/deeper/cache.json"));
    files::writeAtomically(file, "{}");
    EXPECT_EQ(modeOf(file), mode_t(0600));
    EXPECT_EQ(modeOf(path(QStringLiteral("data/new/deeper"))), mode_t(0700));
    EXPECT_EQ(modeOf(path(QStringLiteral("data/new"))), mode_t(0700));
    EXPECT_EQ(modeOf(path(QStringLiteral("data"))), mode_t(0700));

    // A file written again is private too, whatever mode it had.
    setMode(file, 0644);
    // The file was just opened up to 0644, so a write that carried the old mode over to the new
    // contents would be caught below.
    files::writeAtomically(file, "[]");
    EXPECT_EQ(modeOf(file), mode_t(0600));

    {
        const ScopedEnv data("DOVRIN_DATA_DIR", path(QStringLiteral("support")));
        // Called for its effect alone: it creates both folders, whose modes are then checked.
        files::bundleFolder();
        EXPECT_EQ(modeOf(path(QStringLiteral("support"))), mode_t(0700));
        EXPECT_EQ(modeOf(path(QStringLiteral("support/dev.orvik.dovrin"))), mode_t(0700));
    }

    // A file made ready for another writer (the database, the preferences) is there, empty and
    // private; one that exists keeps its contents.
    const QString store = path(QStringLiteral("store/UserData/Dovrin.store"));
    files::preparePrivateFile(store);
    EXPECT_EQ(files::readFile(store), QByteArray());
    EXPECT_EQ(modeOf(store), mode_t(0600));
    EXPECT_EQ(modeOf(path(QStringLiteral("store/UserData"))), mode_t(0700));
    // Truncating the existing file leaves its mode at 0600, so it has to be loosened separately
    // before the second call has anything to tighten.
    writePlain(store, "kept");
    setMode(store, 0644);
    files::preparePrivateFile(store);
    EXPECT_EQ(files::readFile(store), QByteArrayLiteral("kept"));
    EXPECT_EQ(modeOf(store), mode_t(0600));

    // An existing parent keeps its mode: it may not be Dovrin's.
    setMode(m_dir.path(), 0755);
    // QTemporaryDir creates its folder with mode 0700, so the folder was opened to 0755 first.
    // Otherwise a write that wrongly tightened the parent would go unnoticed.
    files::writeAtomically(path(QStringLiteral("top.json")), "1");
    EXPECT_EQ(modeOf(m_dir.path()), mode_t(0755));
}

TEST_F(FilesTest, MakePrivateFixesAFolderAndEverythingInsideButNothingALinkLeadsTo)
{
    const QString root = path(QStringLiteral("dovrin"));
    writePlain(root + QStringLiteral("/Dovrin.store"), "db");
    writePlain(root + QStringLiteral("/Dovrin.store-wal"), "wal");
    writePlain(root + QStringLiteral("/dev.orvik.dovrin/Snapshots/acme.json"), "{}");
    writePlain(root + QStringLiteral("/.hidden"), "h");
    writePlain(path(QStringLiteral("outside/theirs.txt")), "not ours");
    setMode(path(QStringLiteral("outside/theirs.txt")), 0644);
    setMode(path(QStringLiteral("outside")), 0755);
    // chmod() on a link changes what the link leads to, and a walk that entered this one would
    // reach a folder outside the root. The looser modes set outside would then change and give it
    // away.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("outside")), root + QStringLiteral("/linked-folder")));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("outside/theirs.txt")), root + QStringLiteral("/linked-file")));
    for (const QString &relative : {QStringLiteral("Dovrin.store"), QStringLiteral("Dovrin.store-wal"),
                                    QStringLiteral("dev.orvik.dovrin/Snapshots/acme.json"), QStringLiteral(".hidden")})
        setMode(root + u'/' + relative, 0644);
    // The empty entry stands for the root itself, which is why the others here bring their own
    // leading slash while the file names above get one added.
    for (const QString &relative : {QString(), QStringLiteral("/dev.orvik.dovrin"),
                                    QStringLiteral("/dev.orvik.dovrin/Snapshots")})
        setMode(root + relative, 0755);

    files::makePrivate(root);

    for (const QString &relative : {QStringLiteral("Dovrin.store"), QStringLiteral("Dovrin.store-wal"),
                                    QStringLiteral("dev.orvik.dovrin/Snapshots/acme.json"), QStringLiteral(".hidden")})
        EXPECT_EQ(modeOf(root + u'/' + relative), mode_t(0600)) << relative.toStdString();
    for (const QString &relative : {QString(), QStringLiteral("/dev.orvik.dovrin"),
                                    QStringLiteral("/dev.orvik.dovrin/Snapshots")})
        EXPECT_EQ(modeOf(root + relative), mode_t(0700)) << relative.toStdString();
    EXPECT_EQ(modeOf(path(QStringLiteral("outside"))), mode_t(0755));
    EXPECT_EQ(modeOf(path(QStringLiteral("outside/theirs.txt"))), mode_t(0644));

    // One file alone, and a path that is not there, which is no failure.
    const QString single = path(QStringLiteral("single.conf"));
    writePlain(single, "x");
    setMode(single, 0664);
    files::makePrivate(single);
    EXPECT_EQ(modeOf(single), mode_t(0600));
    // Lets a caller pass a path without first checking that it exists, such as a file that has not
    // been written yet.
    EXPECT_NO_THROW(files::makePrivate(path(QStringLiteral("missing"))));
}

// What a write killed halfway leaves beside a cache goes at start-up; nothing else does: other
// names, folders that are passed by, a checkout's files, and what a link leads to stay.
TEST_F(FilesTest, StaleTemporariesOfTheCachesAreRemovedAndNothingElse)
{
    const QString root = path(QStringLiteral("dev.orvik.dovrin"));
    // A leftover is a name ending in ".json" with a dot and six letters or digits after it, the
    // form mkostemp() gives when it fills in its six X's. It is found in the root as well as in
    // folders below it.
    const QStringList stale = {QStringLiteral("Snapshots/acme.json.Ab12Cd"), QStringLiteral("WorkLog/acme.json.zzzzzz"),
                               QStringLiteral("AskWorkspaces.json.0aB9xY")};
    const QStringList kept = {QStringLiteral("Snapshots/acme.json"),
                              QStringLiteral("Snapshots/acme.json.Ab12C"),     // five, not six
                              QStringLiteral("Snapshots/acme.json.Ab12Cd7"),   // seven
                              QStringLiteral("Snapshots/acme.json.Ab-2Cd"),    // not mkostemp's letters
                              QStringLiteral("Snapshots/notes.txt.Ab12Cd"),    // not a cache's name
                              QStringLiteral("Snapshots/.json.Ab12Cd"),        // no name before it
                              QStringLiteral("Sessions/1234/brief.json.Ab12Cd"), // passed by
                              QStringLiteral("Checkout/data/acme.json.Ab12Cd")}; // a checkout's own
    for (const QString &relative : stale + kept)
        writePlain(root + u'/' + relative, "{");
    // The .git entry is what marks the folder as a checkout, so the matching name in its data
    // folder is left alone.
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/Checkout/.git")));
    writePlain(path(QStringLiteral("outside/theirs.json.Ab12Cd")), "{");
    ASSERT_TRUE(QFile::link(path(QStringLiteral("outside")), root + QStringLiteral("/linked")));
    // The name fits the pattern, but it belongs to a folder, and only files may be removed.
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/Folder.json.Ab12Cd")));

    // The second argument lists folders that are not entered, here as full paths. The result is
    // the number of files removed, 3 in this case, and not the number looked at.
    EXPECT_EQ(files::removeStaleTemporaries(root, {root + QStringLiteral("/Sessions")}), stale.size());

    for (const QString &relative : stale)
        EXPECT_FALSE(QFileInfo::exists(root + u'/' + relative)) << relative.toStdString();
    for (const QString &relative : kept)
        EXPECT_TRUE(QFileInfo::exists(root + u'/' + relative)) << relative.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("outside/theirs.json.Ab12Cd")))) << "behind a link";
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/Folder.json.Ab12Cd")).isDir());
    EXPECT_EQ(files::removeStaleTemporaries(root, {root + QStringLiteral("/Sessions")}), 0) << "nothing left to remove";
    EXPECT_EQ(files::removeStaleTemporaries(path(QStringLiteral("missing"))), 0);
}

TEST(SafeFileNameTest, AcceptsOnlyGitHubNames)
{
    struct Case
    {
        QString name;
        bool safe;
    };
    // Accepted are 1 to 100 characters from ASCII letters, digits, '.', '_' and '-', except "."
    // and "..", which name folders. "..." is an ordinary file name and passes. Letters outside
    // ASCII are refused, including the full-width ones that look like plain letters.
    const Case cases[] = {
        {QStringLiteral("octo-org"), true},
        {QStringLiteral(".github"), true},
        {QStringLiteral("repo.name"), true},
        {QStringLiteral("under_score"), true},
        {QStringLiteral("Octocat42"), true},
        {QStringLiteral("GB"), true},
        {QStringLiteral("a"), true},
        {QStringLiteral("..."), true},
        {QString(100, QLatin1Char('x')), true},
        {QString(101, QLatin1Char('x')), false},
        {QString(), false},
        {QStringLiteral("."), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("../x"), false},
        {QStringLiteral("a/b"), false},
        {QStringLiteral("/"), false},
        {QStringLiteral("a\\b"), false},
        {QStringLiteral("\\"), false},
        {QStringLiteral("\n"), false},
        {QStringLiteral("tab\there"), false},
        {QString(QChar(u'\0')) + QStringLiteral("x"), false},
        {QStringLiteral("ünïcode"), false},
        {QStringLiteral("space name"), false},
        {QStringLiteral("semi;colon"), false},
        {QStringLiteral("star*"), false},
        {QStringLiteral("ｏｃｔｏ"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const std::optional<QString> safe = files::safeFileName(c.name);
        EXPECT_EQ(safe.has_value(), c.safe);
        if (safe) {
            // An accepted name comes back unchanged; nothing is trimmed, folded or replaced.
            EXPECT_EQ(*safe, c.name);
        }
    }
}

} // namespace

namespace {

TEST(CacheFileName, KeepsSafeNamesAndMapsOthersToDistinctStableSafeNames)
{
    struct Case
    {
        QString name;
        QString file; // empty: the hashed form is expected
    };
    // A safe name is kept as it is. In any other, the UTF-8 bytes outside letters, digits, '-' and
    // '_' become '%' and two upper-case hex digits, dots included: "../evil" gives
    // "%2E%2E%2Fevil". Escaping '%' too keeps "a%2Fb", which becomes "a%252Fb", apart from "a/b",
    // which becomes "a%2Fb". Empty and overlong names are hashed; 400 characters of three bytes
    // each would need 3600 when escaped.
    const Case cases[] = {
        {QStringLiteral("octo-org"), QStringLiteral("octo-org")},
        {QStringLiteral("my-org.v2"), QStringLiteral("my-org.v2")},
        {QString(100, QLatin1Char('x')), QString(100, QLatin1Char('x'))},
        {QStringLiteral("a/b"), QStringLiteral("a%2Fb")},
        {QStringLiteral("../evil"), QStringLiteral("%2E%2E%2Fevil")},
        {QStringLiteral(".."), QStringLiteral("%2E%2E")},
        {QStringLiteral("."), QStringLiteral("%2E")},
        {QStringLiteral("a%2Fb"), QStringLiteral("a%252Fb")},
        {QStringLiteral("spa ce"), QStringLiteral("spa%20ce")},
        {QStringLiteral("ünï"), QStringLiteral("%C3%BCn%C3%AF")},
        {QStringLiteral("a\nb"), QStringLiteral("a%0Ab")},
        {QString(), QString()},
        {QString(101, QLatin1Char('x')), QString()},
        {QString(400, QChar(u'\u202e')), QString()},
    };
    // Collects the results of the whole table, because two names with the same file name would
    // overwrite each other's cache.
    QSet<QString> seen;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString file = files::cacheFileName(c.name);
        EXPECT_EQ(files::cacheFileName(c.name), file); // stable
        if (!c.file.isEmpty()) {
            EXPECT_EQ(file, c.file);
        } else {
            // An escaped name cannot begin this way, since a '%' there is followed by a hex digit,
            // so hashed and escaped names cannot meet.
            EXPECT_TRUE(file.startsWith(QStringLiteral("%%"))) << file.toStdString();
            // 66 characters whatever the length of the name, well within the limit of 100 checked
            // below.
            EXPECT_EQ(file.size(), 2 + 64);
        }
        // Safe once the '%' is taken away: never a separator, never "." or "..", never too long.
        QString rest = file;
        rest.remove(u'%');
        // For "%2E%2E" the rest is "2E2E", an ordinary name. A separator or control character that
        // had slipped through unescaped would make safeFileName() refuse it.
        EXPECT_TRUE(files::safeFileName(rest)) << file.toStdString();
        EXPECT_LE(file.size(), 100);
        EXPECT_FALSE(seen.contains(file)) << "shared by two names: " << file.toStdString();
        seen.insert(file);
        // A store's file of that name sits directly in its folder, whatever the name holds.
        EXPECT_EQ(files::cacheFilePath(QStringLiteral("/data/Issues"), c.name),
                  QStringLiteral("/data/Issues/") + file + QStringLiteral(".json"));
    }
}

} // namespace
