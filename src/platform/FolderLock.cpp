#include "platform/FolderLock.h"

#include "foundation/Logging.h"

#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether `fd` is still the file at `path`: a holder that gives the lock back removes the file
// first, so a lock taken on what it removed guards nothing.
bool isFileAt(int fd, const QByteArray &path)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::stat(path.constData(), &named) == 0 && opened.st_dev == named.st_dev
        && opened.st_ino == named.st_ino;
}

} // namespace

FolderLock::FolderLock(QString path)
    : m_path(std::move(path))
{
}

FolderLock::~FolderLock()
{
    if (m_fd < 0)
        return;
    const QByteArray path = QFile::encodeName(m_path);
    // Removed while still held, so that nobody takes it on the file on its way out.
    if (isFileAt(m_fd, path))
        ::unlink(path.constData());
    ::close(m_fd);
}

FolderLock::Result FolderLock::tryLock()
{
    if (m_fd >= 0 || m_byFile)
        return Result::Taken;
    const QByteArray path = QFile::encodeName(m_path);
    // A few turns: each one lost means a holder gave the lock back right then.
    for (int turn = 0; turn < 8; ++turn) {
        const int made = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        const int fd = made >= 0 ? made : ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            if (errno == ENOENT)
                continue; // removed by its holder on its way out
            qCWarning(lcPlatform) << "could not open the lock file" << m_path << std::strerror(errno);
            return Result::Failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                return Result::HeldElsewhere;
            if (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS) {
                // A file system without these locks: Qt's lock file, which goes by whether the file
                // is there and whether the process it names still runs, as earlier builds did.
                if (made >= 0)
                    ::unlink(path.constData());
                return lockByFile();
            }
            qCWarning(lcPlatform) << "could not lock" << m_path << std::strerror(error);
            return Result::Failed;
        }
        if (!isFileAt(fd, path)) {
            ::close(fd);
            continue;
        }
        m_fd = fd;
        const QByteArray holder = QByteArray::number(QCoreApplication::applicationPid()) + '\n'
            + QCoreApplication::applicationName().toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() + '\n';
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, holder.constData(), std::size_t(holder.size()), 0) != holder.size())
            qCInfo(lcPlatform) << "could not name this process in" << m_path << "; the lock holds all the same";
        return Result::Taken;
    }
    qCWarning(lcPlatform) << "the lock file" << m_path << "kept being replaced";
    return Result::Failed;
}

FolderLock::Result FolderLock::lockByFile()
{
    qCInfo(lcPlatform) << "the file system of" << m_path << "has no file locks; going by the lock file alone";
    auto file = std::make_unique<QLockFile>(m_path);
    // A lock left by a copy that died is taken over because its process is gone, never for its age.
    file->setStaleLockTime(0);
    if (file->tryLock(0)) {
        m_byFile = std::move(file);
        return Result::Taken;
    }
    return file->error() == QLockFile::LockFailedError ? Result::HeldElsewhere : Result::Failed;
}

std::optional<qint64> FolderLock::holder() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool number = false;
    const qint64 pid = file.readLine(32).trimmed().toLongLong(&number);
    return number && pid > 0 ? std::optional<qint64>(pid) : std::nullopt;
}
