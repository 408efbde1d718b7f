/*
 * Measures, lists and clears the caches and user data kept on disk, and holds the registry through
 * which stores take part. Stores hand StorageHooks their cache entries and callbacks, each tied to
 * an owner object; StorageSettings calls back through that registry and adds the file deletion
 * itself. Nothing is kept about the caches beyond the last measured sizes, so the list is read
 * again from the registry for each operation. Deletion runs after the store's own clear or erase,
 * and passes one function that checks that the resolved path lies inside the data folder. The
 * coroutines hold a guard on the StorageSettings object, because it may be destroyed while they
 * wait.
 */
#include "storage/StorageSettings.h"

#include "foundation/AsyncGuard.h"
#include "foundation/Files.h"
#include "foundation/Logging.h"
#include "github/AuthStore.h"
#include "platform/Preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <system_error>

namespace {

// Uses Qt's own file name encoding, so that the calls below see the same bytes on disk as QFile
// does.
std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Bytes of the blocks the file system gave a regular file; nothing for anything else.
std::optional<qint64> regularFileAllocation(const std::filesystem::path &path)
{
    // lstat describes a link itself, so a link to a regular file fails the S_ISREG test and yields
    // nothing.
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    // st_blocks counts units of 512 bytes whatever the file system's block size: a 1-byte file
    // given 8 of them counts 4096. A sparse file can therefore count less than its length.
    return static_cast<qint64>(info.st_blocks) * 512;
}

// A comparison of text alone, so both paths must already be absolute and clean. The added slash
// keeps "/a/bc" from passing as inside "/a/b", and the length test rules out the root itself
// written with a trailing slash.
bool isInside(const QString &candidate, const QString &root)
{
    return candidate.startsWith(root + QLatin1Char('/')) && candidate.size() > root.size() + 1;
}

QString inBundleFolder(const QString &relative)
{
    return files::bundleFolder() + QLatin1Char('/') + relative;
}

// Whether a cache's location names something strictly inside the bundle folder: never the folder
// itself, its parent or a path from elsewhere, which clearing would otherwise delete.
bool isLocationInside(const QString &relative)
{
    if (relative.isEmpty() || QDir::isAbsolutePath(relative))
        return false;
    // Cleaning folds inner steps first: "Snapshots/.." becomes "." and "Snapshots/../../x" becomes
    // "../x", and both are turned down. Links are not looked at here; removeInsideDataFolder()
    // resolves those when it deletes.
    const QString clean = QDir::cleanPath(relative);
    return clean != u"." && clean != u".." && !clean.startsWith(QStringLiteral("../"));
}

} // namespace

// MARK: - CacheEntry

QString CacheEntry::path() const
{
    return inBundleFolder(location);
}

// Measuring walks this same list, so a row's size covers exactly the paths that clearing removes.
// A companion named twice would be counted twice.
QStringList CacheEntry::pathsToRemove() const
{
    QStringList paths{ path() };
    for (const QString &companion : companions)
        paths.append(inBundleFolder(companion));
    return paths;
}

namespace storage {

QString userDataFolder()
{
    return inBundleFolder(QStringLiteral("UserData"));
}

qint64 userDataStoreSize()
{
    std::error_code error;
    std::filesystem::directory_iterator it(fsPath(userDataFolder()), error);
    // A folder not made yet ends here as well, and counts as empty.
    if (error)
        return 0;
    qint64 total = 0;
    // Sub-folders and links come back as nothing from the allocation check and add 0.
    for (const std::filesystem::directory_entry &entry : it)
        total += regularFileAllocation(entry.path()).value_or(0);
    return total;
}

qint64 allocatedSize(const QString &path)
{
    const std::filesystem::path root = fsPath(path);
    // A regular file is answered first, since the folder walk below can only open a directory.
    if (const std::optional<qint64> file = regularFileAllocation(root))
        return *file;

    std::error_code error;
    // A link is not entered: it would measure whatever it points at, inside our folder or not.
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(root, error)))
        return 0;
    // By default the walk does not enter linked folders. A path that does not exist sets the error
    // and gives 0.
    std::filesystem::recursive_directory_iterator it(root, error);
    if (error)
        return 0;
    qint64 total = 0;
    const std::filesystem::recursive_directory_iterator end;
    while (it != end) {
        // Counted by name, so a file with two hard links inside the folder adds its blocks twice.
        total += regularFileAllocation(it->path()).value_or(0);
        it.increment(error);
        if (error) {
            // An unreadable sub-folder: skip it and go on with its siblings.
            error.clear();
            if (it != end)
                it.disable_recursion_pending();
        }
    }
    return total;
}

QString formatSize(qint64 bytes)
{
    if (bytes == 0)
        return QStringLiteral("Empty");
    // Negative counts are printed as they are, before any scaling.
    if (bytes < 0)
        return QStringLiteral("%1 bytes").arg(bytes);
    if (bytes < 1000)
        return bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(bytes);

    struct Unit
    {
        const char *name;
        double size;
        int decimals;
    };
    static constexpr Unit units[] = {
        { "KB", 1e3, 0 }, { "MB", 1e6, 1 }, { "GB", 1e9, 2 }, { "TB", 1e12, 2 }, { "PB", 1e15, 2 },
    };
    const double value = static_cast<double>(bytes);
    const Unit *unit = &units[0];
    for (const Unit &candidate : units) {
        // Round first, so that 999,999 bytes reads "1 MB" rather than "1000 KB".
        const double scale = std::pow(10.0, unit->decimals);
        if (std::round(value / unit->size * scale) / scale < 1000.0)
            break;
        unit = &candidate;
    }
    QString number = QString::number(value / unit->size, 'f', unit->decimals);
    // Only text with a decimal point is trimmed: 120,000 bytes gives "120" with no decimals, and
    // without this test would lose its last zero and read "12 KB". The zeros go first, then a
    // point left bare.
    if (number.contains(QLatin1Char('.'))) {
        while (number.endsWith(QLatin1Char('0')))
            number.chop(1);
        if (number.endsWith(QLatin1Char('.')))
            number.chop(1);
    }
    return number + QLatin1Char(' ') + QLatin1String(unit->name);
}

Removal removeInsideDataFolder(const QString &path)
{
    if (path.isEmpty())
        return Removal::Refused;
    // The canonical path is empty when the folder does not exist. Root and parent are both taken
    // in canonical form, because comparing a resolved path with an unresolved one would fail
    // whenever the data folder itself is reached through a link.
    const QString root = QFileInfo(files::dataFolder()).canonicalFilePath();
    // Cleaning drops a trailing slash and folds "..", so that the file name below is the real last
    // component.
    const QFileInfo target(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    const QString name = target.fileName();
    if (name.isEmpty() || name == u"." || name == u"..")
        return Removal::Refused;
    // Resolve the folder it is in (links and all); the last component itself is not followed, so a
    // link is removed as a link.
    const QString parent = QFileInfo(target.absolutePath()).canonicalFilePath();
    if (root.isEmpty() || parent.isEmpty()) {
        // No data folder or no parent folder: nothing of ours can be there. Refuse what lies
        // outside anyway, so callers see the same answer whether or not it exists.
        const QString plainRoot = QDir::cleanPath(QFileInfo(files::dataFolder()).absoluteFilePath());
        return isInside(target.absoluteFilePath(), plainRoot) ? Removal::Missing : Removal::Refused;
    }
    // For a root of "/data" and a path "/data/a/x" where "a" links to "/tmp", the parent resolves
    // to "/tmp" and the result "/tmp/x" is refused.
    const QString resolved = parent + QLatin1Char('/') + name;
    if (!isInside(resolved, root))
        return Removal::Refused;

    const std::filesystem::path victim = fsPath(resolved);
    std::error_code error;
    // The status of the link itself is asked for, so a link whose target is gone still counts as
    // present and is removed.
    const std::filesystem::file_status status = std::filesystem::symlink_status(victim, error);
    if (error || !std::filesystem::exists(status))
        return Removal::Missing;
    std::filesystem::remove_all(victim, error);
    return error ? Removal::Failed : Removal::Removed;
}

} // namespace storage

// MARK: - StorageHooks

StorageHooks::StorageHooks(QObject *parent)
    : QObject(parent)
{
}

StorageHooks::~StorageHooks() = default;

void StorageHooks::registerCache(QObject *owner, CacheEntry entry)
{
    // Checked before the entry is moved from, and for every companion too: one bad companion
    // refuses the whole entry.
    const bool inside = isLocationInside(entry.location)
        && std::all_of(entry.companions.cbegin(), entry.companions.cend(), isLocationInside);
    if (entry.id.isEmpty() || !inside) {
        qCWarning(lcStorage) << "cache not registered: no id, or a location outside the data folder:"
                             << entry.id << entry.location << entry.companions;
        return;
    }
    // The flag records that an owner was given. A null QPointer alone could not tell a cache
    // without an owner, which stays, from one whose owner has been destroyed.
    RegisteredCache registered{ QPointer<QObject>(owner), owner != nullptr, std::move(entry) };
    const auto same = std::find_if(m_caches.begin(), m_caches.end(), [&](const RegisteredCache &cache) {
        return cache.entry.id == registered.entry.id;
    });
    // Assigning in place keeps the row's position and also swaps the owner, so the end of the
    // earlier owner no longer drops this cache.
    if (same != m_caches.end())
        *same = std::move(registered);
    else
        m_caches.push_back(std::move(registered));
    // An owner may register several caches; the unique connection still calls the cleanup once
    // when it is destroyed.
    if (owner)
        connect(owner, &QObject::destroyed, this, &StorageHooks::forgetGoneCaches, Qt::UniqueConnection);
    Q_EMIT cachesChanged();
}

// Returns copies, so a caller may go on using its list while a callback changes the registry.
QList<CacheEntry> StorageHooks::caches() const
{
    QList<CacheEntry> living;
    for (const RegisteredCache &cache : m_caches) {
        if (cache.live())
            living.append(cache.entry);
    }
    // Unnamed ones keep their registration order after the named ones.
    const auto place = [this](const CacheEntry &entry) {
        // Ids not named all share the place after the last named one, and the stable sort keeps
        // them as registered. With the order A, B and registrations C, B, D, A the places are 2,
        // 1, 2, 0, which lists A, B, C, D.
        const qsizetype at = m_order.indexOf(entry.id);
        return at < 0 ? m_order.size() : at;
    };
    std::stable_sort(living.begin(), living.end(),
                     [&place](const CacheEntry &a, const CacheEntry &b) { return place(a) < place(b); });
    return living;
}

void StorageHooks::setOrder(QStringList ids)
{
    // Setting the same order again emits nothing. Ids with no registered cache are accepted and
    // take effect once such a cache appears.
    if (ids == m_order)
        return;
    m_order = std::move(ids);
    Q_EMIT cachesChanged();
}

void StorageHooks::forgetGoneCaches()
{
    // By the time an owner's destroyed() arrives, its QPointer reads null.
    const auto gone = std::remove_if(m_caches.begin(), m_caches.end(),
                                     [](const RegisteredCache &cache) { return !cache.live(); });
    // Also reached when the destroyed object's caches had been taken over by another owner; then
    // nothing has changed and no signal is sent.
    if (gone == m_caches.end())
        return;
    m_caches.erase(gone, m_caches.end());
    Q_EMIT cachesChanged();
}

// No signal here or for pending edits, since neither hook supplies a figure that is shown.
void StorageHooks::onClearOrgCache(QObject *owner, Action clear)
{
    m_clearOrgCache = hook(owner, std::move(clear));
}

void StorageHooks::onDiscardPendingTeamEdits(QObject *owner, Action discard)
{
    m_discardPending = hook(owner, std::move(discard));
}

void StorageHooks::providePeopleDates(QObject *owner, std::function<PeopleFigures()> figures, Action deleteAll)
{
    // Both hooks get the same owner, so the figures and the delete go out of use together.
    m_peopleFigures = hook(owner, std::move(figures));
    m_deleteAllPeople = hook(owner, std::move(deleteAll));
    Q_EMIT userDataChanged();
}

void StorageHooks::provideOrgConfigs(QObject *owner, std::function<int()> count, Action deleteAll)
{
    m_orgConfigs = Counted{ hook(owner, std::move(count)), hook(owner, std::move(deleteAll)) };
    Q_EMIT userDataChanged();
}

void StorageHooks::provideHidden(QObject *owner, std::function<int()> count, Action deleteAll)
{
    m_hidden = Counted{ hook(owner, std::move(count)), hook(owner, std::move(deleteAll)) };
    Q_EMIT userDataChanged();
}

void StorageHooks::provideStars(QObject *owner, std::function<int()> count, Action deleteAll)
{
    m_stars = Counted{ hook(owner, std::move(count)), hook(owner, std::move(deleteAll)) };
    Q_EMIT userDataChanged();
}

void StorageHooks::provideStoreSize(QObject *owner, std::function<qint64()> size)
{
    m_storeSize = hook(owner, std::move(size));
    Q_EMIT userDataChanged();
}

void StorageHooks::notifyUserDataChanged()
{
    Q_EMIT userDataChanged();
}

// Tells the caller whether a living store did the clearing; on false StorageSettings does a
// smaller clear of its own.
bool StorageHooks::clearOrgCache()
{
    if (!m_clearOrgCache.live())
        return false;
    // Called through a copy, so the function object stays alive even if the clear registers a new
    // hook in its place.
    const Action clear = m_clearOrgCache.function;
    clear();
    return true;
}

void StorageHooks::discardPendingTeamEdits()
{
    if (m_discardPending.live())
        m_discardPending.function();
}

StorageHooks::PeopleFigures StorageHooks::peopleFigures() const
{
    // Without a living provider the figures are all zero, which reads as no data.
    return m_peopleFigures.live() ? m_peopleFigures.function() : PeopleFigures{};
}

int StorageHooks::orgConfigCount() const
{
    return m_orgConfigs.value();
}

int StorageHooks::hiddenCount() const
{
    return m_hidden.value();
}

int StorageHooks::starCount() const
{
    return m_stars.value();
}

qint64 StorageHooks::storeSize() const
{
    // Falls back to measuring the folder, so the size can be shown before any store provides it.
    return m_storeSize.live() ? m_storeSize.function() : storage::userDataStoreSize();
}

void StorageHooks::deleteAllPeople()
{
    if (m_deleteAllPeople.live())
        m_deleteAllPeople.function();
}

void StorageHooks::deleteAllOrgConfigs()
{
    m_orgConfigs.erase();
}

void StorageHooks::deleteAllHidden()
{
    m_hidden.erase();
}

void StorageHooks::deleteAllStars()
{
    m_stars.erase();
}

// MARK: - StorageSettings

StorageSettings::StorageSettings(AuthStore &auth, StorageHooks &hooks, QObject *parent)
    : QObject(parent)
    , m_auth(auth)
    , m_hooks(hooks)
{
    connect(&m_hooks, &StorageHooks::userDataChanged, this, &StorageSettings::userDataChanged);
    // Taken through forgetGoneSizes(), which prunes the sizes and then emits this object's own
    // cachesChanged(), so listeners never find a size for a cache that is gone.
    connect(&m_hooks, &StorageHooks::cachesChanged, this, &StorageSettings::forgetGoneSizes);
}

StorageSettings::~StorageSettings() = default;

// Sums the last measurement without touching the disk; 0 before the first one.
qint64 StorageSettings::totalSize() const
{
    qint64 total = 0;
    for (const qint64 bytes : m_sizes)
        total += bytes;
    return total;
}

void StorageSettings::measure()
{
    // Built aside and moved in whole, so that m_sizes never holds a half-finished measurement.
    QHash<QString, qint64> sizes;
    for (const CacheEntry &cache : m_hooks.caches()) {
        // A database's journal files hold its recent writes: they are part of what it takes.
        qint64 size = 0;
        for (const QString &path : cache.pathsToRemove())
            size += storage::allocatedSize(path);
        sizes.insert(cache.id, size);
    }
    m_sizes = std::move(sizes);
    Q_EMIT measured();
}

void StorageSettings::forgetGoneSizes()
{
    QSet<QString> listed;
    for (const CacheEntry &cache : m_hooks.caches())
        listed.insert(cache.id);
    m_sizes.removeIf([&](const QHash<QString, qint64>::iterator it) { return !listed.contains(it.key()); });
    Q_EMIT cachesChanged();
}

void StorageSettings::clearNow(const CacheEntry &cache)
{
    // An entry with an erase never has its plain clear called.
    if (cache.erase) {
        // The files go once the store has closed them; measure again then.
        ++m_pendingErases;
        // The entry is copied into the frame: the erase's captures live in its function object,
        // which must outlive the task it started.
        auto finishing = [](CacheEntry which, StorageSettings *owner) -> QCoro::Task<> {
            // Taken before the first wait, while the owner is known to exist.
            const async::Guard guard(owner);
            // A failed erase is only logged; what is left on disk shows in the next measure.
            QCoro::Task<> running = async::logged(which.erase(), lcStorage(), QStringLiteral("erasing a cache"));
            co_await std::move(running);
            // Works on the copied entry alone, so the files are deleted even when the owner has
            // gone in the meantime.
            for (const QString &path : which.pathsToRemove())
                storage::removeInsideDataFolder(path);
            if (guard) {
                // Lowered before measuring, so that whoever handles measured() already reads the
                // new count from pendingErases().
                --owner->m_pendingErases;
                owner->measure();
            }
        }(cache, this);
        // Nobody waits for this task: clearNow() returns with the erase possibly still running.
        async::detach(std::move(finishing), lcStorage(), QStringLiteral("erasing a cache"));
        return;
    }
    if (cache.clear)
        cache.clear();
    // Comes after the store's own clear. Files the store already deleted just answer Missing, and
    // the results are not used.
    for (const QString &path : cache.pathsToRemove())
        storage::removeInsideDataFolder(path);
}

void StorageSettings::clear(const QString &id)
{
    // This list must live until clearNow() returns, because the entry is passed on as a reference
    // into it.
    const QList<CacheEntry> listed = m_hooks.caches();
    const auto cache = std::find_if(listed.cbegin(), listed.cend(),
                                    [&](const CacheEntry &entry) { return entry.id == id; });
    if (cache == listed.cend())
        return;
    clearNow(*cache);
    measure();
}

void StorageSettings::clearAllCaches()
{
    // Each is looked up again when its turn comes: a clear may replace or drop another cache.
    QStringList ids;
    for (const CacheEntry &cache : m_hooks.caches())
        ids.append(cache.id);
    // Each call measures the whole list again, so three caches mean three full measurements. An id
    // that has gone by its turn is passed over.
    for (const QString &id : ids)
        clear(id);
}

void StorageSettings::deleteYourData()
{
    m_hooks.discardPendingTeamEdits();
    m_hooks.deleteAllPeople();
    m_hooks.deleteAllOrgConfigs();
    m_hooks.deleteAllHidden();
    m_hooks.deleteAllStars();
    // Sent once after all five steps, whether or not the stores announced their own changes.
    Q_EMIT userDataChanged();
}

void StorageSettings::clearOrgCache()
{
    if (m_hooks.clearOrgCache())
        return;
    // No organisation store yet: forget what it would have kept (its list and its "Snapshots"
    // folder).
    m_auth.preferences().remove(QStringLiteral("orgs"));
    // The result is ignored, as the folder may never have been made.
    storage::removeInsideDataFolder(inBundleFolder(QStringLiteral("Snapshots")));
}

// The caches' asynchronous erases are started but not awaited, so this task can finish while
// pendingErases() is still above 0. Each of them measures again when it ends.
QCoro::Task<> StorageSettings::eraseEverything()
{
    const async::Guard guard(this);
    clearAllCaches();
    deleteYourData();
    auto signingOut = m_auth.signOut();
    co_await std::move(signingOut);
    // Signing out may take several turns of the event loop. If this object was destroyed
    // meanwhile, its members must not be touched, and the remaining steps are dropped.
    if (!guard)
        co_return;
    clearOrgCache();
    measure();
}

// Unlike eraseEverything() this does not measure afterwards, so clearing the organisation cache is
// not reflected in the sizes until the next measure().
QCoro::Task<> StorageSettings::signOut()
{
    const async::Guard guard(this);
    auto signingOut = m_auth.signOut();
    co_await std::move(signingOut);
    if (guard)
        clearOrgCache();
}

QString StorageSettings::peopleSummary() const
{
    const StorageHooks::PeopleFigures figures = m_hooks.peopleFigures();
    // Decided by people alone: an organisation entry with nobody in it reads "None" here, although
    // hasUserData() counts it. One person with two entries reads "1 person, 2 time off entries".
    if (figures.people <= 0)
        return QStringLiteral("None");
    return QStringLiteral("%1 %2, %3 time off %4")
        .arg(figures.people)
        .arg(figures.people == 1 ? QStringLiteral("person") : QStringLiteral("people"))
        .arg(figures.timeOffEntries)
        .arg(figures.timeOffEntries == 1 ? QStringLiteral("entry") : QStringLiteral("entries"));
}

QString StorageSettings::orgSettingsSummary() const
{
    const int count = m_hooks.orgConfigCount();
    if (count <= 0)
        return QStringLiteral("Defaults");
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? QStringLiteral("org") : QStringLiteral("orgs"));
}

int StorageSettings::hiddenCount() const
{
    return m_hooks.hiddenCount();
}

int StorageSettings::starredCount() const
{
    return m_hooks.starCount();
}

qint64 StorageSettings::storedSize() const
{
    return m_hooks.storeSize();
}

bool StorageSettings::hasUserData() const
{
    // Asks the stores afresh and stops at the first figure above 0.
    return m_hooks.peopleFigures().organisations > 0 || m_hooks.orgConfigCount() > 0 || m_hooks.hiddenCount() > 0
        || m_hooks.starCount() > 0;
}

StorageSettings::Question StorageSettings::question(Confirmation which) const
{
    switch (which) {
    case Confirmation::Caches:
        return { QStringLiteral("Clear all caches?"),
                 QStringLiteral("Everything fetched from GitHub is fetched again as it's needed."),
                 QStringLiteral("Clear All Caches") };
    case Confirmation::YourData:
        // The summary is lowered to fit inside the sentence, so no people reads "Removes none,
        // every org's settings". The figures are fixed when the question is built and do not
        // follow later changes.
        return { QStringLiteral("Delete everything you've entered?"),
                 QStringLiteral("Removes ") + peopleSummary().toLower() + QStringLiteral(", every org's settings, ")
                     + QString::number(hiddenCount()) + QStringLiteral(" hidden items and ")
                     + QString::number(starredCount())
                     + QStringLiteral(" stars, and changes not yet committed to a harness. What's in a harness "
                                      "stays there. This can't be undone."),
                 QStringLiteral("Delete Your Data") };
    case Confirmation::Everything:
        return { QStringLiteral("Erase everything and sign out?"),
                 QStringLiteral("Removes every cache and everything you've entered, and signs you out. This can't "
                                "be undone."),
                 QStringLiteral("Erase Everything") };
    }
    // Reached only by a value outside the enumeration; it gives a question with empty texts.
    return {};
}
