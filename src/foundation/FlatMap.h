#pragma once

#include "foundation/Json.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <utility>

//! A few values by name, kept as one list sorted by name: for the small maps that a record holds
//! thousands of times (a board's field values on an issue, the review request times on a pull
//! request), where a QMap costs a node per entry and this costs one block per map. Lookups search
//! the list; inserting or removing moves the entries after it, which is cheap at a dozen.
//!
//! Its JSON form is the same object a QMap<QString, T> gives: members sorted by name; on reading,
//! names are shared among the document's texts and a name written twice keeps its last value.
template <typename T>
class FlatMap final
{
public:
    struct Entry
    {
        QString key;
        T value;

        friend bool operator==(const Entry &, const Entry &) = default;
    };

    using value_type = Entry;
    using const_iterator = typename QList<Entry>::const_iterator;

    FlatMap() = default;
    //! The pairs in any order; a name given twice keeps its last value.
    FlatMap(std::initializer_list<std::pair<QString, T>> pairs)
    {
        m_entries.reserve(qsizetype(pairs.size()));
        for (const auto &[key, value] : pairs)
            insert(key, value);
    }

    bool isEmpty() const noexcept { return m_entries.isEmpty(); }
    qsizetype size() const noexcept { return m_entries.size(); }
    void clear() { m_entries.clear(); }
    void reserve(qsizetype size) { m_entries.reserve(size); }

    //! The value under `key`, or null when there is none.
    const T *get(QStringView key) const
    {
        const auto it = lowerBound(key);
        return it != m_entries.cend() && it->key == key ? &it->value : nullptr;
    }
    bool contains(QStringView key) const { return get(key) != nullptr; }
    //! The value under `key`, or `fallback` when there is none.
    T value(QStringView key, const T &fallback = T()) const
    {
        const T *found = get(key);
        return found ? *found : fallback;
    }

    //! Puts `value` under `key`, replacing what was there.
    void insert(const QString &key, T value)
    {
        // Names mostly come in order (a sorted document, a sorted copy), so the end is tried first.
        if (m_entries.isEmpty() || m_entries.constLast().key < key) {
            m_entries.append(Entry{key, std::move(value)});
            return;
        }
        const qsizetype at = lowerBound(key) - m_entries.cbegin();
        if (m_entries.at(at).key == key)
            m_entries[at].value = std::move(value);
        else
            m_entries.insert(at, Entry{key, std::move(value)});
    }
    //! Removes the value under `key`; how many were removed (0 or 1).
    qsizetype remove(QStringView key)
    {
        const auto it = lowerBound(key);
        if (it == m_entries.cend() || it->key != key)
            return 0;
        m_entries.removeAt(it - m_entries.cbegin());
        return 1;
    }
    //! Removes the value under `key` and returns it, or a default value when there is none.
    T take(QStringView key)
    {
        const auto it = lowerBound(key);
        if (it == m_entries.cend() || it->key != key)
            return T();
        const qsizetype at = it - m_entries.cbegin();
        T taken = std::move(m_entries[at].value);
        m_entries.removeAt(at);
        return taken;
    }

    //! The entries, sorted by name.
    const_iterator begin() const { return m_entries.cbegin(); }
    const_iterator end() const { return m_entries.cend(); }
    const QList<Entry> &entries() const noexcept { return m_entries; }

    friend bool operator==(const FlatMap &, const FlatMap &) = default;

    friend size_t qHash(const FlatMap &map, size_t seed = 0) noexcept
    {
        QtPrivate::QHashCombine combine;
        for (const Entry &entry : map.m_entries) {
            seed = combine(seed, entry.key);
            seed = combine(seed, entry.value);
        }
        return seed;
    }

private:
    friend struct json::Codec<FlatMap<T>>;

    const_iterator lowerBound(QStringView key) const
    {
        return std::lower_bound(m_entries.cbegin(), m_entries.cend(), key,
                                [](const Entry &entry, QStringView k) { return QStringView(entry.key) < k; });
    }

    QList<Entry> m_entries;
};

template <typename T>
struct json::Codec<FlatMap<T>>
{
    using Entry = typename FlatMap<T>::Entry;

    static void decode(const Value &v, FlatMap<T> &out)
    {
        out.clear();
        if (!v.isObject())
            v.fail(QStringLiteral("expected an object"));
        out.reserve(v.size());
        struct Walk
        {
            const Value &v;
            FlatMap<T> &out;
        } walk{v, out};
        // Members are walked without a path of their own, as a map's are: the name is added to the
        // path only when something inside fails.
        detail::FieldAccess::forEachMember(
            v,
            [](void *context, std::string_view key, const Value &member) {
                Walk &w = *static_cast<Walk *>(context);
                QString name = w.v.sharedText(key);
                QList<Entry> &entries = w.out.m_entries;
                // Names mostly come in order: such a value is read straight into its place.
                const bool last = entries.isEmpty() || entries.constLast().key < name;
                T value{};
                T &into = last ? entries.emplaceBack(Entry{std::move(name), T{}}).value : value;
                try {
                    Codec<T>::decode(member, into);
                } catch (const DecodeError &error) {
                    w.v.rethrowWithin(error, key);
                }
                if (!last)
                    w.out.insert(name, std::move(value));
            },
            &walk);
    }
    static void encode(Writer &w, const FlatMap<T> &map)
    {
        w.beginObject();
        for (const typename FlatMap<T>::Entry &entry : map.m_entries) {
            w.key(entry.key);
            Codec<T>::encode(w, entry.value);
        }
        w.endObject();
    }
};
