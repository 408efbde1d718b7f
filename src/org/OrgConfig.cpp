/*
 * Decides who counts as left out, compares settings records and looks after the list of slices
 * behind the header's get, set and change templates. A slice is held as a type-erased value with
 * its id and a comparison function, sorted by id and at most once per id. Because a slice equal to
 * its defaults is erased, finding an id means that its value differs from them. Equality and
 * differingSlices rely on both rules.
 */
#include "org/OrgConfig.h"

#include <algorithm>

// --- Filters -------------------------------------------------------------------------------------

bool OrgFilters::isBotLogin(QStringView login)
{
    return login.endsWith(QLatin1String("-bot"), Qt::CaseInsensitive)
        || login.endsWith(QLatin1String("[bot]"), Qt::CaseInsensitive);
}

bool OrgFilters::excludesAuthor(const QString &login) const
{
    // The explicit list is asked first, so a bot named in both lists stays left out.
    if (excludedAuthors.contains(login))
        return true;
    return isBotLogin(login) && !includedAuthors.contains(login);
}

void OrgFilters::toggleExcludedAuthor(const QString &login)
{
    const bool bot = isBotLogin(login);
    // A bot is left out by its name alone, so it is switched through includedAuthors. With
    // "ci-bot" in no list, one toggle adds it there and the next takes it off again; "ann" goes in
    // and out of excludedAuthors instead.
    if (excludesAuthor(login)) {
        excludedAuthors.remove(login);
        if (bot)
            includedAuthors.insert(login);
    } else {
        includedAuthors.remove(login);
        if (!bot)
            excludedAuthors.insert(login);
    }
}

// --- The record ----------------------------------------------------------------------------------

bool OrgConfig::isEmpty() const
{
    return excludedRepos.isEmpty() && excludedAuthors.isEmpty() && includedAuthors.isEmpty()
        && reposWithoutReview.isEmpty() && m_slices.isEmpty() && m_other.isEmpty();
}

bool operator==(const OrgConfig &a, const OrgConfig &b)
{
    // The casts pick the comparison of the base; without them this operator would call itself.
    if (static_cast<const OrgFilters &>(a) != static_cast<const OrgFilters &>(b) || a.m_other != b.m_other
        || a.m_slices.size() != b.m_slices.size())
        return false;
    for (qsizetype i = 0; i < a.m_slices.size(); ++i) {
        const OrgConfig::Held &x = a.m_slices.at(i);
        const OrgConfig::Held &y = b.m_slices.at(i);
        // Copies of a record share their values, so equal pointers settle the matter without
        // comparing contents. Equal ids mean equal types, which is what x.same needs.
        if (x.id != y.id || (x.value != y.value && !x.same(x.value.get(), y.value.get())))
            return false;
    }
    return true;
}

QList<orgconfig::SliceId> OrgConfig::heldSlices() const
{
    QList<orgconfig::SliceId> ids;
    for (const Held &held : m_slices)
        ids.append(held.id);
    return ids;
}

QList<orgconfig::SliceId> OrgConfig::differingSlices(const OrgConfig &other) const
{
    // Both lists are kept in the order of their ids: one walk through them side by side.
    QList<orgconfig::SliceId> ids;
    // std::less orders unrelated pointers consistently, which a plain < does not promise.
    const std::less<> before;
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < m_slices.size() || j < other.m_slices.size()) {
        // An id on one side alone stands against defaults on the other, so it differs. Ids 1 and 3
        // here with 2 and 3 there give 1, then 2, then 3 if its values differ.
        if (j == other.m_slices.size()
            || (i < m_slices.size() && before(m_slices.at(i).id, other.m_slices.at(j).id))) {
            ids.append(m_slices.at(i++).id);
        } else if (i == m_slices.size() || before(other.m_slices.at(j).id, m_slices.at(i).id)) {
            ids.append(other.m_slices.at(j++).id);
        } else {
            const Held &x = m_slices.at(i++);
            const Held &y = other.m_slices.at(j++);
            if (x.value != y.value && !x.same(x.value.get(), y.value.get()))
                ids.append(x.id);
        }
    }
    return ids;
}

const OrgConfig::Held *OrgConfig::find(orgconfig::SliceId id) const
{
    for (const Held &held : m_slices) {
        if (held.id == id)
            return &held;
    }
    return nullptr;
}

void OrgConfig::put(Held held)
{
    // Finds the entry with this id or the place where it belongs, so replacing and inserting both
    // keep the order.
    const auto at = std::lower_bound(m_slices.begin(), m_slices.end(), held.id,
                                     [](const Held &h, orgconfig::SliceId id) { return std::less<>()(h.id, id); });
    if (at != m_slices.end() && at->id == held.id)
        *at = std::move(held);
    else
        m_slices.insert(at, std::move(held));
}

void OrgConfig::erase(orgconfig::SliceId id)
{
    m_slices.removeIf([id](const Held &held) { return held.id == id; });
}
