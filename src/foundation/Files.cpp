#include "foundation/Files.h"
#include "foundation/FilesTesting.h"

#include "foundation/Logging.h"
#include "foundation/Memory.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string_view>
#include <vector>
#include <utility>
#include <system_error>

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype longestSafeName = 100;
constexpr mode_t privateFolderMode = 0700;
constexpr mode_t privateFileMode = 0600;

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString reasonOf(const std::error_code &error)
{
    return QString::fromLocal8Bit(error.message().c_str());
}

[[noreturn]] void failToSave(const QString &path, const QString &reason)
{
    throw FileError(QStringLiteral("Couldn't save “%1”: %2.").arg(shown(path), reason), path);
}

} // namespace

namespace files {

QString dataFolder()
{
    const QString overridden = qEnvironmentVariable("DOVRIN_DATA_DIR");
    if (!overridden.isEmpty())
        return QDir::cleanPath(overridden);
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/dovrin");
}

QString bundleFolder()
{
    const QString folder = dataFolder() + QStringLiteral("/dev.orvik.dovrin");
    makeFolder(folder);
    return folder;
}

bool makeFolder(const QString &path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(absolute).isDir())
        return true;
    // From the top down, so that only the folders made here get the private mode.
    qsizetype next = 1;
    while (next > 0) {
        next = absolute.indexOf(u'/', next + 1);
        const QString part = next > 0 ? absolute.first(next) : absolute;
        if (QFileInfo(part).isDir())
            continue;
        if (::mkdir(QFile::encodeName(part).constData(), privateFolderMode) != 0 && errno != EEXIST)
            return false;
    }
    return QFileInfo(absolute).isDir();
}

namespace {

// Takes the group's and others' bits away from the mode `info` gave for `path`.
bool withholdFromOthers(const QByteArray &path, const struct stat &info)
{
    const mode_t mode = info.st_mode & 07777;
    if ((mode & 077) == 0)
        return true;
    return ::chmod(path.constData(), mode & ~mode_t(077)) == 0;
}

} // namespace

bool preparePrivateFile(const QString &path)
{
    if (!makeFolder(QFileInfo(path).absolutePath()))
        return false;
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) == 0)
        return S_ISREG(info.st_mode) && withholdFromOthers(name, info);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, privateFileMode);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

void makePrivate(const QString &path)
{
    namespace fs = std::filesystem;
    const auto fix = [](const fs::path &entry) {
        const QByteArray name = QByteArray::fromStdString(entry.string());
        struct stat info {};
        // Links, sockets and the like are left as they are; so is what a link leads to.
        if (::lstat(name.constData(), &info) != 0 || !(S_ISDIR(info.st_mode) || S_ISREG(info.st_mode)))
            return;
        if (!withholdFromOthers(name, info))
            qCWarning(lcFoundation).noquote() << "Couldn't make" << shown(QFile::decodeName(name))
                                              << "private:" << reasonOf(std::error_code(errno, std::generic_category()));
    };
    const fs::path root = fsPath(path);
    std::error_code error;
    const fs::file_status rootStatus = fs::symlink_status(root, error);
    if (error || !fs::exists(rootStatus))
        return;
    fix(root);
    if (!fs::is_directory(rootStatus))
        return;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error))
        fix(it->path());
}

namespace {

// The name writeAtomically() gives its file in the making: the cache's name and mkostemp's six.
bool isTemporaryName(std::string_view name)
{
    constexpr std::string_view cache = ".json.";
    constexpr std::size_t random = 6;
    if (name.size() <= cache.size() + random)
        return false;
    if (name.substr(name.size() - random - cache.size(), cache.size()) != cache)
        return false;
    const std::string_view tail = name.substr(name.size() - random);
    return std::all_of(tail.begin(), tail.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

} // namespace

int removeStaleTemporaries(const QString &folder, const QStringList &skipped)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> passedBy;
    for (const QString &path : skipped)
        passedBy.push_back(fsPath(QDir::cleanPath(QFileInfo(path).absoluteFilePath())));
    int removed = 0;
    std::error_code error;
    const fs::path root = fsPath(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    if (!fs::is_directory(fs::symlink_status(root, error)))
        return 0;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        const fs::file_status status = it->symlink_status(error);
        if (error)
            break;
        if (fs::is_directory(status)) {
            // Someone else's files: a checkout's git writes its own, sessions run programs of their own.
            std::error_code ignored;
            if (fs::exists(fs::symlink_status(it->path() / ".git", ignored))
                || std::find(passedBy.begin(), passedBy.end(), it->path()) != passedBy.end())
                it.disable_recursion_pending();
            continue;
        }
        if (!fs::is_regular_file(status) || !isTemporaryName(it->path().filename().native()))
            continue;
        std::error_code gone;
        if (fs::remove(it->path(), gone))
            ++removed;
        else if (gone)
            qCWarning(lcFoundation).noquote() << "Couldn't remove the unfinished file"
                                              << shown(QFile::decodeName(QByteArray::fromStdString(it->path().string())))
                                              << ":" << reasonOf(gone);
    }
    return removed;
}

namespace {

std::atomic<const testing::WriteFault *> writeFault {nullptr};

// write(2), or the failure a test asked for once `offset` bytes are written.
ssize_t writeAt(int fd, const char *bytes, std::size_t size, qint64 offset)
{
    const testing::WriteFault *fault = writeFault.load();
    if (fault && fault->step == testing::WriteStep::Write && offset + qint64(size) > fault->after) {
        if (offset < fault->after)
            return ::write(fd, bytes, std::size_t(fault->after - offset));
        errno = fault->error;
        return -1;
    }
    return ::write(fd, bytes, size);
}

int syncFile(int fd)
{
    const testing::WriteFault *fault = writeFault.load();
    if (fault && fault->step == testing::WriteStep::Sync) {
        errno = fault->error;
        return -1;
    }
    return ::fsync(fd);
}

// The cause of a failed write as the sentence's second half: a full disk said plainly, anything
// else in the system's words.
[[noreturn]] void failToWrite(const QString &path, int error)
{
    if (error == ENOSPC || error == EDQUOT)
        throw FileError(QStringLiteral("Couldn't save “%1”. The disk is full.").arg(shown(path)), path);
    QString reason = reasonOf(std::error_code(error, std::generic_category()));
    if (!reason.isEmpty())
        reason[0] = reason[0].toLower();
    failToSave(path, reason);
}

} // namespace

void writeAtomically(const QString &path, const QByteArray &contents)
{
    const QString parent = QFileInfo(path).absolutePath();
    if (!makeFolder(parent))
        failToSave(path, QStringLiteral("the folder “%1” could not be created").arg(shown(parent)));

    // The new contents go to a file of their own beside the old one, which is replaced only once
    // every byte is known to be on the disk: a buffered write can fail late (a full disk says so
    // at the sync, or only in the size), and a failure keeps the old file as it was.
    const QByteArray target = QFile::encodeName(path);
    QByteArray temporary = target + QByteArrayLiteral(".XXXXXX");
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC); // made 0600
    if (fd < 0)
        failToWrite(path, errno);
    const auto fail = [&](int error, bool open) {
        if (open)
            ::close(fd);
        ::unlink(temporary.constData());
        failToWrite(path, error);
    };
    qint64 written = 0;
    while (written < contents.size()) {
        const ssize_t done = writeAt(fd, contents.constData() + written,
                                     std::size_t(std::min<qint64>(contents.size() - written, qint64(1) << 30)), written);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            fail(done < 0 ? errno : EIO, true);
        written += done;
    }
    if (syncFile(fd) != 0)
        fail(errno, true);
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        fail(errno, true);
    if (info.st_size != contents.size())
        fail(EIO, true);
    if (::close(fd) != 0)
        fail(errno, false);
    if (::rename(temporary.constData(), target.constData()) != 0)
        fail(errno, false);
    // The rename itself is on the disk once the folder is synced; a folder that cannot be synced
    // still holds the new file.
    if (const int folder = ::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

namespace testing {

ScopedWriteFault::ScopedWriteFault(WriteFault fault)
    : m_fault(fault)
    , m_previous(writeFault.exchange(&m_fault))
{
}

ScopedWriteFault::~ScopedWriteFault()
{
    writeFault.store(m_previous);
}

} // namespace testing

namespace {

// The rest of `file` into one block made once at its full size with `roomBehind` to spare. A large
// cache's block is given huge pages before it is filled: faulting in 30 MB a page at a time costs
// more than reading it.
QByteArray readAllOf(QFile &file, qsizetype roomBehind)
{
    const qint64 expected = file.size() - file.pos();
    QByteArray contents;
    if (expected > 0) {
        contents.reserve(qsizetype(expected) + roomBehind);
        contents.resize(qsizetype(expected));
        if (std::size_t(expected) >= memory::hugePagesFrom)
            memory::adviseHugePages(contents.constData(), std::size_t(expected));
        qint64 done = 0;
        while (done < expected) {
            const qint64 got = file.read(contents.data() + done, expected - done);
            if (got <= 0)
                break; // an error (the caller asks the file) or a file cut short meanwhile
            done += got;
        }
        contents.resize(qsizetype(done));
        if (done == expected && !file.atEnd())
            contents += file.readAll(); // it grew meanwhile
    } else {
        contents = file.readAll(); // a file whose size says nothing (procfs, a pipe)
    }
    if (!contents.isEmpty() && contents.data_ptr().freeSpaceAtEnd() < roomBehind)
        contents.reserve(contents.size() + roomBehind);
    return contents;
}

} // namespace

QByteArray readFile(const QString &path, qsizetype roomBehind)
{
    QFile file(path);
    const QFileInfo info(path);
    QString reason;
    if (!info.exists())
        reason = QStringLiteral("the file doesn't exist");
    else if (info.isDir())
        reason = QStringLiteral("it is a folder, not a file");
    else if (!file.open(QIODevice::ReadOnly))
        reason = file.errorString();
    if (reason.isEmpty()) {
        QByteArray contents = readAllOf(file, roomBehind);
        if (file.error() == QFileDevice::NoError)
            return contents;
        reason = file.errorString();
    }
    throw FileError(QStringLiteral("Couldn't read “%1”: %2.").arg(shown(path), reason), path);
}

namespace {

// What `read` gives for the file at `path`, or nothing. A missing file is the usual case for a cache
// not made yet; one that is there but cannot be read is worth a line in the log.
template <class Read>
auto ifPresent(const QString &path, Read read) -> std::optional<decltype(read())>
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    try {
        return read();
    } catch (const FileError &error) {
        qCWarning(lcFoundation).noquote() << error.message();
        return std::nullopt;
    }
}

} // namespace

std::optional<QByteArray> readIfPresent(const QString &path, qsizetype roomBehind)
{
    return ifPresent(path, [&] { return readFile(path, roomBehind); });
}

MappedFile::MappedFile(MappedFile &&other) noexcept
    : m_mapping(std::exchange(other.m_mapping, nullptr))
    , m_mappingSize(std::exchange(other.m_mappingSize, 0))
    , m_read(std::move(other.m_read))
    , m_bytes(std::exchange(other.m_bytes, {}))
    , m_roomBehind(std::exchange(other.m_roomBehind, 0))
{
    if (!m_mapping)
        m_bytes = QByteArrayView(m_read); // the block moved; its bytes did not
}

MappedFile &MappedFile::operator=(MappedFile &&other) noexcept
{
    if (this != &other) {
        release();
        m_mapping = std::exchange(other.m_mapping, nullptr);
        m_mappingSize = std::exchange(other.m_mappingSize, 0);
        m_read = std::move(other.m_read);
        m_bytes = m_mapping ? std::exchange(other.m_bytes, {}) : QByteArrayView(m_read);
        other.m_bytes = {};
        m_roomBehind = std::exchange(other.m_roomBehind, 0);
    }
    return *this;
}

MappedFile::~MappedFile()
{
    release();
}

void MappedFile::release() noexcept
{
    if (m_mapping)
        ::munmap(m_mapping, m_mappingSize);
    m_mapping = nullptr;
    m_mappingSize = 0;
}

namespace {

// Maps `size` bytes of the open file `fd` with `roomBehind` readable bytes behind them; null when
// the system refuses. The room is reserved first as an anonymous mapping and the file mapped over
// its start: the end of the file's last page reads as zeros, but a page wholly past the end of a
// file mapping may not be read at all, so what lies beyond it must be memory of its own. The pages
// are brought in with the mapping, in one call rather than a fault each.
void *mapWithRoom(int fd, std::size_t size, std::size_t roomBehind, std::size_t &mappingSize)
{
    const auto page = std::size_t(::sysconf(_SC_PAGESIZE));
    mappingSize = (size + roomBehind + page - 1) / page * page;
    void *reserved = ::mmap(nullptr, mappingSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (reserved == MAP_FAILED)
        return nullptr;
    void *mapped = ::mmap(reserved, size, PROT_READ, MAP_PRIVATE | MAP_FIXED | MAP_POPULATE, fd, 0);
    if (mapped == MAP_FAILED) {
        ::munmap(reserved, mappingSize);
        return nullptr;
    }
    return mapped;
}

} // namespace

MappedFile mapFile(const QString &path, qsizetype roomBehind)
{
    MappedFile file;
    {
        const QByteArray name = QFile::encodeName(path);
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        struct stat status {};
        if (fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
            const auto size = std::size_t(status.st_size);
            file.m_mapping = mapWithRoom(fd, size, std::size_t(std::max<qsizetype>(roomBehind, 0)), file.m_mappingSize);
            if (file.m_mapping) {
                file.m_bytes = QByteArrayView(static_cast<const char *>(file.m_mapping), qsizetype(size));
                file.m_roomBehind = qsizetype(file.m_mappingSize - size);
            }
        }
        if (fd >= 0)
            ::close(fd);
    }
    if (!file.m_mapping) {
        // Empty, not a regular file (procfs, a pipe), or refused: read as readFile() reads, which
        // also words the failure.
        file.m_read = readFile(path, roomBehind);
        file.m_bytes = QByteArrayView(file.m_read);
        file.m_roomBehind = file.m_read.data_ptr().freeSpaceAtEnd();
    }
    return file;
}

std::optional<MappedFile> mapIfPresent(const QString &path, qsizetype roomBehind)
{
    return ifPresent(path, [&] { return mapFile(path, roomBehind); });
}

void copyFolder(const QString &source, const QString &destination)
{
    const auto fail = [&](const QString &reason) {
        throw FileError(QStringLiteral("Couldn't copy the folder “%1” to “%2”: %3.")
                            .arg(shown(source), shown(destination), reason),
                        destination);
    };

    const QFileInfo sourceInfo(source);
    if (!sourceInfo.isDir())
        fail(QStringLiteral("there is no such folder"));
    const QFileInfo destinationInfo(destination);
    if (destinationInfo.exists() || destinationInfo.isSymLink())
        fail(QStringLiteral("something of that name is already there"));

    // A destination inside the source would be copied into itself while it is being read.
    const QString from = sourceInfo.canonicalFilePath();
    const QString to = QDir::cleanPath(destinationInfo.absoluteFilePath());
    const QString parent = QFileInfo(to).absolutePath();
    if (!QDir().mkpath(parent))
        fail(QStringLiteral("the folder “%1” could not be created").arg(shown(parent)));
    const QString canonicalTo = QFileInfo(parent).canonicalFilePath() + QLatin1Char('/') + QFileInfo(to).fileName();
    if (canonicalTo == from || canonicalTo.startsWith(from + QLatin1Char('/')))
        fail(QStringLiteral("the destination is inside the folder being copied"));

    std::error_code error;
    std::filesystem::copy(fsPath(from), fsPath(to),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks,
                          error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove_all(fsPath(to), ignored);
        fail(reasonOf(error));
    }
}

std::optional<QString> safeFileName(QStringView name)
{
    if (name.isEmpty() || name.size() > longestSafeName)
        return std::nullopt;
    if (name == u"." || name == u"..")
        return std::nullopt;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
            || u == u'-' || u == u'_' || u == u'.';
        if (!allowed)
            return std::nullopt;
    }
    return name.toString();
}

QString cacheFileName(QStringView name)
{
    if (std::optional<QString> safe = safeFileName(name))
        return *safe;
    // Every '%' of an escape is followed by two hex digits, so the hashed form ("%%…") can
    // never equal one; '.' is escaped too, so no result is "." or "..".
    const QByteArray utf8 = name.toUtf8();
    QString escaped;
    escaped.reserve(utf8.size());
    for (const char byte : utf8) {
        const auto u = static_cast<unsigned char>(byte);
        const bool kept = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-'
            || u == '_';
        if (kept)
            escaped.append(QLatin1Char(byte));
        else
            escaped.append(QStringLiteral("%%1").arg(u, 2, 16, QLatin1Char('0')).toUpper());
        if (escaped.size() > longestSafeName)
            break;
    }
    if (escaped.contains(u'%') && escaped.size() <= longestSafeName)
        return escaped;
    return QStringLiteral("%%")
        + QString::fromLatin1(QCryptographicHash::hash(utf8, QCryptographicHash::Sha256).toHex());
}

QString cacheFilePath(const QString &folder, QStringView name)
{
    return folder + QLatin1Char('/') + cacheFileName(name) + QStringLiteral(".json");
}

} // namespace files
