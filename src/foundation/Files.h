#pragma once

#include "foundation/Errors.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <QByteArrayView>

#include <cstddef>
#include <optional>

//! A file or folder could not be read, written or copied. The message names the file.
class FileError final : public AppError
{
public:
    FileError(QString message, QString path)
        : AppError(std::move(message))
        , m_path(std::move(path))
    {
    }

    //! The file or folder the failure is about.
    const QString &path() const noexcept { return m_path; }

private:
    QString m_path;
};

//! Dovrin's folders and the file operations every cache and store goes through.
namespace files {

//! A file's contents as read by mapIfPresent(): mapped read-only into memory where the system
//! allows (no copy, and no page of fresh memory to fault in), otherwise read into a block. Behind
//! the contents lie at least roomBehind() readable bytes. Move-only; the bytes go with the object.
//! A mapped file must not be cut short while it is mapped (reading the lost part would stop the
//! program): the caches it is for are only ever replaced whole (writeAtomically), which leaves the
//! mapped copy intact.
class MappedFile final
{
public:
    MappedFile() = default;
    MappedFile(MappedFile &&other) noexcept;
    MappedFile &operator=(MappedFile &&other) noexcept;
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;
    ~MappedFile();

    //! The file's contents.
    QByteArrayView bytes() const noexcept { return m_bytes; }
    //! How many readable bytes lie behind bytes() (zeros, or the read block's spare room).
    qsizetype roomBehind() const noexcept { return m_roomBehind; }
    //! Whether the contents are mapped rather than read (for tests).
    bool isMapped() const noexcept { return m_mapping != nullptr; }

private:
    friend MappedFile mapFile(const QString &path, qsizetype roomBehind);
    void release() noexcept;

    void *m_mapping = nullptr;
    std::size_t m_mappingSize = 0;
    QByteArray m_read;
    QByteArrayView m_bytes;
    qsizetype m_roomBehind = 0;
};

//! Dovrin's own data folder, the application-support folder: $DOVRIN_DATA_DIR when set (tests and
//! demos), otherwise $XDG_DATA_HOME/dovrin (usually ~/.local/share/dovrin). Read afresh on every
//! call; not created.
QString dataFolder();

//! The bundle-identifier subfolder, "dev.orvik.dovrin" inside the data folder. Created when
//! missing (like every folder Dovrin makes, readable by its user only); if that fails, the path is
//! still returned and the first write reports the failure.
QString bundleFolder();

//! Makes the folder `path` with its missing parents, each one made readable by the user only
//! (0700): other users of the computer must not read an organisation's data. Folders that exist
//! keep their mode. False when it could not be made.
bool makeFolder(const QString &path);

//! Makes sure the file at `path` exists, with its folders, and that nobody but the user may read
//! it, for a file another library writes (SQLite, Qt's settings): they keep the mode of a file that
//! is there. A missing one is made empty (0600); one that exists keeps its contents and loses its
//! group's and others' permissions. False on failure.
bool preparePrivateFile(const QString &path);

//! Start-up's repair of what earlier versions made readable to others: `path` and, for a folder,
//! everything inside it lose their group's and others' permissions (a 0755 folder becomes 0700, a
//! 0644 file 0600). Symbolic links are neither followed nor changed, so nothing outside `path` is
//! touched. A missing path is no failure; what cannot be changed is logged.
void makePrivate(const QString &path);

//! Start-up's removal of what writeAtomically() leaves behind when the process is killed mid-write:
//! the files "<name>.json.XXXXXX" (six letters or digits) under `folder`, Dovrin's own cache
//! folder. Only regular files of that name; folders in `skipped` (and git checkouts) are not
//! entered, and links are not followed. Only for a folder no other process writes (the running
//! copy owns its data folder). Returns how many were removed.
int removeStaleTemporaries(const QString &folder, const QStringList &skipped = {});

//! Replaces the file at `path` with `contents` in one step (a reader sees the old file or the new
//! one, never a half-written one), creating missing parent folders. The file is readable by the
//! user only. Throws FileError.
void writeAtomically(const QString &path, const QByteArray &contents);

//! The whole contents of the file at `path`, with at least `roomBehind` bytes of room behind them
//! (for a parser that reads past the end, see json::roomForParse). Throws FileError when it is
//! missing or unreadable.
QByteArray readFile(const QString &path, qsizetype roomBehind = 0);

//! The contents of the file at `path`, or nothing when it is missing or unreadable: for caches,
//! which are rebuilt rather than reported when they cannot be read.
std::optional<QByteArray> readIfPresent(const QString &path, qsizetype roomBehind = 0);

//! The contents of the file at `path` like readFile(), with at least `roomBehind` readable bytes
//! behind them, but mapped rather than copied when it is a regular file that is not empty: for a
//! large cache parsed once, where copying it into fresh memory costs more than parsing it. Throws
//! FileError when it is missing or unreadable.
MappedFile mapFile(const QString &path, qsizetype roomBehind = 0);

//! mapFile(), or nothing when the file is missing or unreadable (logged as readIfPresent does).
std::optional<MappedFile> mapIfPresent(const QString &path, qsizetype roomBehind = 0);

//! Copies the folder `source` with everything in it (hidden files, subfolders, symbolic links as
//! links) to `destination`, which must not exist yet; its parent folders are created. On failure
//! nothing is left at `destination` and FileError is thrown.
void copyFolder(const QString &source, const QString &destination);

//! The one way a login, a repository name or a country code becomes part of a file name: the
//! name itself when it is 1 to 100 characters of GitHub's own set (ASCII letters, digits, '-',
//! '_', '.') and not "." or ".."; nothing otherwise (separators, control characters, spaces,
//! non-ASCII letters, empty or over-long names).
std::optional<QString> safeFileName(QStringView name);

//! The file name a cache keeps `name` under: safeFileName(name) when it has one, so existing
//! caches keep their names; otherwise a stable stand-in that is itself a safe file name apart from
//! '%', which no safe name contains: the UTF-8 bytes outside letters, digits, '-' and '_'
//! percent-encoded ("a/b" is "a%2Fb"), or, when that would be empty or longer than 100
//! characters, "%%" and the SHA-256 of the name in hex. Different names never share a file.
QString cacheFileName(QStringView name);
//! "<folder>/<cacheFileName(name)>.json": a store's cache file of one name (an organisation's login).
QString cacheFilePath(const QString &folder, QStringView name);

} // namespace files
