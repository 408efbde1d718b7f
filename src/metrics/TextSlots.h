#pragma once

#include <QHash>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

//! Dense numbers 0, 1, 2… for texts, given in the order the texts are first seen. A text is looked
//! for by its storage first: a history shares one text per login and repository name among its
//! records, so the thousands of times the same few people and repositories come up cost no hashing
//! of letters. Texts with the same letters in different storages get the same number; a storage
//! other than the first met for its letters is looked up by its letters each time. The first one is
//! held, so its storage cannot be reused for other letters meanwhile.
class TextSlots
{
public:
    TextSlots() : m_table(initialCapacity) {}

    //! The number of the text, a new one for letters not seen before.
    std::size_t slotOf(const QString &text)
    {
        const QChar *data = text.constData();
        const qsizetype size = text.size();
        std::size_t at = bucketOf(data);
        for (;; at = (at + 1) & (m_table.size() - 1)) {
            const Seen &seen = m_table[at];
            if (seen.data == data && seen.size == size)
                return seen.slot;
            if (!seen.data)
                break;
        }
        // A storage not met yet: its letters may still be known from another one. Only the first
        // storage of some letters is kept, so that texts each record holds a copy of (an author's
        // login) cost a lookup by letters, as they would anyway, without filling the table.
        if (const auto known = m_byLetters.constFind(text); known != m_byLetters.cend())
            return *known;
        const std::size_t slot = m_texts.size();
        m_byLetters.insert(text, slot);
        m_texts.push_back(text);
        m_table[at] = Seen{data, size, slot};
        if (2 * ++m_used > m_table.size())
            grow();
        return slot;
    }

    //! How many different texts have numbers.
    std::size_t size() const { return m_texts.size(); }
    //! The text numbered `slot` (as first seen).
    const QString &text(std::size_t slot) const { return m_texts[slot]; }

private:
    static constexpr std::size_t initialCapacity = 256;

    struct Seen
    {
        const QChar *data = nullptr;
        qsizetype size = 0;
        std::size_t slot = 0;
    };

    std::size_t bucketOf(const QChar *data) const
    {
        // Fibonacci hashing of the address; the low bits of an allocation are always zero.
        const auto mixed = std::uint64_t(reinterpret_cast<std::uintptr_t>(data) >> 3) * 0x9E3779B97F4A7C15ull;
        return std::size_t(mixed >> 32) & (m_table.size() - 1);
    }

    void grow()
    {
        std::vector<Seen> old(m_table.size() * 2);
        old.swap(m_table);
        for (const Seen &seen : old) {
            if (!seen.data)
                continue;
            std::size_t at = bucketOf(seen.data);
            while (m_table[at].data)
                at = (at + 1) & (m_table.size() - 1);
            m_table[at] = seen;
        }
    }

    std::vector<Seen> m_table;
    std::size_t m_used = 0;
    QHash<QString, std::size_t> m_byLetters;
    std::vector<QString> m_texts;
};

//! How many times each text was added, kept by the texts' numbers and given back by the texts.
class TextCounts
{
public:
    void add(const QString &text)
    {
        const std::size_t slot = m_slots.slotOf(text);
        if (slot >= m_counts.size())
            m_counts.resize(slot + 1, 0);
        ++m_counts[slot];
    }

    QHash<QString, qint64> byText() const
    {
        QHash<QString, qint64> counts;
        counts.reserve(qsizetype(m_counts.size()));
        for (std::size_t slot = 0; slot < m_counts.size(); ++slot)
            counts.insert(m_slots.text(slot), m_counts[slot]);
        return counts;
    }

private:
    TextSlots m_slots;
    std::vector<qint64> m_counts;
};
