#include "github/BundleMove.h"

#include "foundation/Files.h"
#include "foundation/Logging.h"
#include "github/TokenKeychain.h"
#include "platform/Preferences.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <memory>

namespace {

// The preferences domain of a reverse-DNS identifier: ("orvik", "dovrin") for "dev.orvik.dovrin".
std::unique_ptr<Preferences> domainOf(const QString &identifier)
{
    const QStringList parts = identifier.split(u'.');
    if (parts.size() < 3 || parts.at(parts.size() - 2).isEmpty() || parts.last().isEmpty())
        return nullptr;
    return std::make_unique<Preferences>(parts.at(parts.size() - 2), parts.last());
}

// Adds the older domain's keys that the current domain lacks; false when the result could not be
// written.
bool mergePreferences(const QString &identifier)
{
    const std::unique_ptr<Preferences> older = domainOf(bundlemove::olderIdentifier);
    const QVariantMap olderEntries = older->entries();
    if (olderEntries.isEmpty())
        return true;
    const std::unique_ptr<Preferences> current = domainOf(identifier);
    if (!current)
        return true;
    for (auto it = olderEntries.cbegin(); it != olderEntries.cend(); ++it) {
        if (current->contains(it.key()))
            continue;
        // The store hands an empty list back as an invalid value; write it as the empty list it
        // was, so the key is not lost.
        current->setValue(it.key(), it.value().isValid() ? it.value() : QVariant(QStringList()));
    }
    return current->sync();
}

bool exists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Copies the older data subfolder when ours is not there yet; false when the copy failed.
bool copyDataFolder(const QString &identifier)
{
    const QString support = files::dataFolder();
    const QString olderFolder = support + u'/' + bundlemove::olderIdentifier;
    const QString currentFolder = support + u'/' + identifier;
    if (!exists(olderFolder) || exists(currentFolder))
        return true;
    // Copied beside ours and renamed into place whole: a start killed part way through leaves only
    // the staging folder, never a half-filled folder of ours that would stop every later copy.
    const QString staging = currentFolder + QStringLiteral(".moving");
    QDir(staging).removeRecursively();
    try {
        files::copyFolder(olderFolder, staging);
    } catch (const FileError &) {
        // copyFolder leaves nothing behind, so the next start finds no folder and tries again.
        return false;
    }
    if (!QDir().rename(staging, currentFolder)) {
        QDir(staging).removeRecursively();
        return false;
    }
    return true;
}

} // namespace

QCoro::Task<> migrateFromOldBundle(std::optional<QString> identifier)
{
    // Runs before the app context opens the preferences (the move may bring keys in), so it keeps
    // its flag through an object of its own on the same domain.
    Preferences own;
    if (own.boolValue(bundlemove::doneKey))
        co_return;
    // Under the older identifier the move would copy onto itself; it runs once we are ourselves.
    if (identifier && *identifier == bundlemove::olderIdentifier)
        co_return;

    bool succeeded = true;
    if (identifier) {
        succeeded = mergePreferences(*identifier) && succeeded;
        succeeded = copyDataFolder(*identifier) && succeeded;
    }
    try {
        co_await migrateKeychainToken(bundlemove::olderKeychainService);
    } catch (const AppError &error) {
        qCWarning(lcGitHub).noquote() << "moving the token from the older keychain item failed:" << error.message();
        succeeded = false;
    }
    if (succeeded)
        own.setValue(bundlemove::doneKey, true);
}
