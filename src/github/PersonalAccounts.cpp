/*
 * Picks query text by owner kind and keeps a case-folded set in memory beside the stored list. The
 * preferences are read once, in the constructor, and lookups go to the set alone, so a list
 * changed elsewhere goes unseen by an existing object. Every login passes through the same folding
 * on its way into the set and on each lookup.
 */
#include "github/PersonalAccounts.h"

#include "platform/Preferences.h"

#include <QStringList>

#include <algorithm>

namespace {

QString folded(QStringView login)
{
    return login.toString().toCaseFolded();
}

template<typename Logins> QSet<QString> foldedSet(const Logins &logins)
{
    QSet<QString> result;
    result.reserve(logins.size());
    for (const QString &login : logins)
        result.insert(folded(login));
    return result;
}

} // namespace

QString ownerQueryField(OwnerKind owner)
{
    // The alias before user(...) gives the reply its "organization" key.
    return owner == OwnerKind::PersonalAccount ? QStringLiteral("organization: user(login: $login)")
                                               : QStringLiteral("organization(login: $login)");
}

QString ownerAffiliationsArgument(OwnerKind owner)
{
    return owner == OwnerKind::PersonalAccount ? QStringLiteral(", ownerAffiliations: [OWNER]") : QString();
}

QString ownerSearchQualifier(QStringView login, OwnerKind owner)
{
    QString qualifier = owner == OwnerKind::PersonalAccount ? QStringLiteral("user:") : QStringLiteral("org:");
    return qualifier.append(login);
}

PersonalAccounts::PersonalAccounts(Preferences &preferences)
    : m_preferences(preferences)
    , m_folded(foldedSet(preferences.stringListValue(preferenceKey)))
{
}

bool PersonalAccounts::contains(QStringView login) const
{
    return m_folded.contains(folded(login));
}

OwnerKind PersonalAccounts::ownerKind(QStringView login) const
{
    return contains(login) ? OwnerKind::PersonalAccount : OwnerKind::Organisation;
}

void PersonalAccounts::set(const QSet<QString> &logins)
{
    m_folded = foldedSet(logins);
    // The given spellings are stored, so two spellings of one login stay two entries here but one
    // in the set. QSet has no fixed order.
    QStringList sorted(logins.cbegin(), logins.cend());
    std::sort(sorted.begin(), sorted.end());
    m_preferences.setValue(preferenceKey, sorted);
}
