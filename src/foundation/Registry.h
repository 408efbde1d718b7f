#pragma once

#include <QList>

#include <type_traits>
#include <utility>

//! What features contribute at start-up, in the order they registered it. Each entry is known by
//! one of its fields (`Key`); registering that key again replaces the entry in its place, so a
//! feature can take over what a stand-in registered before it.
template<typename Entry, auto Key>
class Registry final
{
public:
    using KeyType = std::remove_cvref_t<decltype(std::declval<const Entry &>().*Key)>;

    void add(Entry entry)
    {
        for (Entry &existing : m_entries) {
            if (existing.*Key == entry.*Key) {
                existing = std::move(entry);
                return;
            }
        }
        m_entries.append(std::move(entry));
    }
    //! The entry registered under `key`, or null.
    const Entry *find(const KeyType &key) const
    {
        for (const Entry &entry : m_entries) {
            if (entry.*Key == key)
                return &entry;
        }
        return nullptr;
    }
    const QList<Entry> &entries() const { return m_entries; }

private:
    QList<Entry> m_entries;
};
