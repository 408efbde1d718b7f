#include "github/PersonalAccounts.h"

#include "platform/Preferences.h"

#include <QStringList>

#include <algorithm>
#include <mutex>
#include <optional>

namespace {

// Held only for one membership test or one replacement: query builders on any thread test it.
std::mutex recordMutex;
// Case-folded logins; none until first use has read the preferences.
std::optional<QSet<QString>> record;

QString folded(QStringView login)
{
    return login.toString().toCaseFolded();
}

QSet<QString> foldedSet(const QStringList &logins)
{
    QSet<QString> result;
    result.reserve(logins.size());
    for (const QString &login : logins)
        result.insert(folded(login));
    return result;
}

// A domain object of its own rather than Preferences::shared(), which belongs to the main thread;
// objects on the same domain share what is stored.
Preferences openPreferences()
{
    return Preferences(Preferences::organisationName, Preferences::applicationName);
}

bool contains(QStringView login)
{
    const QString key = folded(login);
    {
        const std::lock_guard lock(recordMutex);
        if (record)
            return record->contains(key);
    }
    // First use: read outside the lock. Whoever installs a record first wins, so a replacement
    // made meanwhile is not overwritten by the older stored list.
    QSet<QString> stored = foldedSet(openPreferences().stringListValue(personalaccounts::preferenceKey));
    const std::lock_guard lock(recordMutex);
    if (!record)
        record = std::move(stored);
    return record->contains(key);
}

} // namespace

bool isPersonalAccount(QStringView login)
{
    return contains(login);
}

QString ownerQueryField(QStringView login)
{
    return contains(login) ? QStringLiteral("organization: user(login: $login)")
                           : QStringLiteral("organization(login: $login)");
}

QString ownerAffiliationsArgument(QStringView login)
{
    return contains(login) ? QStringLiteral(", ownerAffiliations: [OWNER]") : QString();
}

QString ownerSearchQualifier(QStringView login)
{
    QString qualifier = contains(login) ? QStringLiteral("user:") : QStringLiteral("org:");
    return qualifier.append(login);
}

void setPersonalAccounts(const QSet<QString> &logins)
{
    QStringList sorted(logins.cbegin(), logins.cend());
    QSet<QString> replacement = foldedSet(sorted);
    {
        const std::lock_guard lock(recordMutex);
        record = std::move(replacement);
    }
    std::sort(sorted.begin(), sorted.end());
    openPreferences().setValue(personalaccounts::preferenceKey, sorted);
}

namespace personalaccounts {

void resetForTesting()
{
    const std::lock_guard lock(recordMutex);
    record.reset();
}

} // namespace personalaccounts
