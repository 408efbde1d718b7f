#pragma once

#include <QString>

#include <memory>
#include <optional>

class QLockFile;

//! An exclusive lock on one file, which the kernel gives back when the process that holds it ends,
//! however it ends: a copy that crashed leaves no lock behind, and nothing has to judge a lock
//! stale. The file names its holder (process, application and host, a line each, as Qt's lock files
//! do, so that an older build on the same folder is kept off too) for the sentence a refused launch
//! prints. Taking the lock writes the file without syncing it to disk: the kernel's lock decides,
//! not what the file says, and a sync cost a launch milliseconds. On a file system without file
//! locks it falls back to Qt's lock file, as earlier builds used.
class FolderLock final
{
    Q_DISABLE_COPY_MOVE(FolderLock)

public:
    enum class Result {
        Taken,
        HeldElsewhere,
        Failed, //!< the file could not be opened or locked
    };

    explicit FolderLock(QString path);
    //! Gives the lock back, removing the file.
    ~FolderLock();

    //! Takes the lock unless another holds it; never waits.
    Result tryLock();
    //! The process the file names as its holder (another one's, after HeldElsewhere); none when it
    //! names none.
    std::optional<qint64> holder() const;

private:
    Result lockByFile();

    QString m_path;
    int m_fd = -1;
    //! Where the file system has no file locks.
    std::unique_ptr<QLockFile> m_byFile;
};
