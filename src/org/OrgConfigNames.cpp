/*
 * Compares, hashes and stores names without regard to letter case while keeping their spelling.
 * The hash and the equality test must fold case alike, or the set would look for a held name in
 * the wrong bucket. Insert, remove and lookup go through that pair, whereas comparing two whole
 * sets also looks at the spelling.
 */
#include "org/OrgConfigNames.h"

#include <algorithm>

namespace names {

bool same(QStringView a, QStringView b)
{
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

std::size_t FoldedHash::operator()(QStringView name) const noexcept
{
    // FNV-1a over the case-folded UTF-16 units; agrees with same() for every name GitHub allows.
    std::size_t hash = 1469598103934665603ull;
    for (const QChar c : name) {
        hash ^= c.toCaseFolded().unicode();
        hash *= 1099511628211ull;
    }
    return hash;
}

} // namespace names

NameSet::NameSet(std::initializer_list<QString> names)
{
    for (const QString &name : names)
        insert(name);
}

NameSet::NameSet(const QStringList &names)
{
    for (const QString &name : names)
        insert(name);
}

QString NameSet::storedSpelling(QStringView name) const
{
    const auto it = m_names.find(name);
    return it == m_names.end() ? QString() : *it;
}

bool NameSet::insert(const QString &name)
{
    // The underlying set leaves a held element alone when an equal one arrives, which is what
    // keeps the first spelling.
    return m_names.insert(name).second;
}

bool NameSet::remove(QStringView name)
{
    const auto it = m_names.find(name);
    if (it == m_names.end())
        return false;
    m_names.erase(it);
    return true;
}

void NameSet::toggle(const QString &name)
{
    if (!remove(name))
        insert(name);
}

QStringList NameSet::sorted() const
{
    QStringList out(m_names.begin(), m_names.end());
    // The hash set has no order of its own. The sort does regard letter case, so "Zeta" comes
    // before "alpha".
    std::sort(out.begin(), out.end());
    return out;
}

bool operator==(const NameSet &a, const NameSet &b)
{
    if (a.m_names.size() != b.m_names.size())
        return false;
    // With equal sizes, finding every name of a in b is enough. The lookup ignores case, so the
    // spelling is compared afterwards: "org/api" against "Org/API" is found but makes the sets
    // unequal.
    return std::all_of(a.m_names.begin(), a.m_names.end(), [&b](const QString &name) {
        const auto it = b.m_names.find(name);
        return it != b.m_names.end() && *it == name;
    });
}
