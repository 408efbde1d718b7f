#include "harness/IssueLookup.h"

#include "issues/IssueStore.h"

#include <QObject>

namespace {

// Kept beside the store it reads, so it goes with it: the organisation's lookup and the history
// revision it was made at.
class IssueLookupCache final : public QObject
{
public:
    explicit IssueLookupCache(QObject *store)
        : QObject(store)
    {
        setObjectName(QStringLiteral("issueLookupCache"));
    }

    struct Kept
    {
        quint64 revision = 0;
        const IssueHistory *history = nullptr;
        std::shared_ptr<const IssueLookup> lookup;
    };
    QHash<QString, Kept> kept;
};

} // namespace

IssueLookup::IssueLookup(const IssueHistory *history)
{
    if (!history)
        return;
    m_byReference.reserve(history->issues.size());
    m_entries.reserve(history->issues.size());
    // The records' repository texts repeat: each is folded once.
    QHash<QString, int> asWritten;
    for (const IssueRecord &record : history->issues) {
        auto known = asWritten.constFind(record.repo);
        if (known == asWritten.cend()) {
            const QString folded = record.repo.toLower();
            auto numbered = m_repos.constFind(folded);
            if (numbered == m_repos.cend())
                numbered = m_repos.insert(folded, int(m_repos.size()));
            known = asWritten.insert(record.repo, *numbered);
        }
        const quint64 reference = packed(*known, record.number);
        if (m_byReference.contains(reference))
            continue;
        const ThemeColor color = record.isOpen() ? ThemeColor::Green : record.isNotPlanned() ? ThemeColor::TextSecondary : ThemeColor::Purple;
        m_byReference.insert(reference, m_entries.size());
        m_entries.append(Entry{record.id, record.number, record.title, record.repo, color, record.url});
    }
}

const IssueLookup::Entry *IssueLookup::record(const std::optional<QString> &repo, qint64 number) const
{
    if (!repo || number < 0)
        return nullptr;
    const auto numbered = m_repos.constFind(repo->toLower());
    if (numbered == m_repos.cend())
        return nullptr;
    const auto it = m_byReference.constFind(packed(*numbered, number));
    return it == m_byReference.cend() ? nullptr : &m_entries.at(*it);
}

std::shared_ptr<const IssueLookup> IssueLookup::of(const IssueStore *store, const QString &org)
{
    static const auto empty = std::make_shared<const IssueLookup>();
    if (!store)
        return empty;
    auto *cache = store->findChild<IssueLookupCache *>(QStringLiteral("issueLookupCache"), Qt::FindDirectChildrenOnly);
    if (!cache)
        cache = new IssueLookupCache(const_cast<IssueStore *>(store));
    const IssueHistory *history = store->history(org);
    const quint64 revision = store->revision(org);
    IssueLookupCache::Kept &kept = cache->kept[org];
    if (kept.lookup && kept.revision == revision && kept.history == history)
        return kept.lookup;
    kept.revision = revision;
    kept.history = history;
    kept.lookup = history ? std::make_shared<const IssueLookup>(history) : empty;
    return kept.lookup;
}
