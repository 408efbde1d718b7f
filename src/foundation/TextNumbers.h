#pragma once

#include <QHashSeed>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <cstring>
#include <vector>

//! Numbers distinct texts 0, 1, 2… in the order they are first met: for a computation that meets a
//! few hundred names (logins, repositories) tens of thousands of times and then works on small
//! numbers. A text is found with one cheap hash of its characters and, on a match, one comparison,
//! skipped when the two share their characters (as texts decoded from the same file do). Holds
//! views: the texts must outlive it, as the records a computation reads do.
class TextNumbers
{
public:
    explicit TextNumbers(qsizetype expected = 16)
    {
        qsizetype capacity = 16;
        while (capacity < expected * 2)
            capacity *= 2;
        m_slots.assign(size_t(capacity), Slot{});
        m_texts.reserve(expected);
    }

    //! The number of `text`, giving it the next one when it is new.
    int number(QStringView text) { return number(text, hashOf(text)); }

    //! The same with the text's hash() worked out already.
    int number(QStringView text, quint64 hash)
    {
        const Probe found = probe(text, hash);
        if (found.number >= 0)
            return found.number;
        const int made = int(m_texts.size());
        m_slots[found.slot] = Slot{found.check, made};
        m_texts.append(text);
        if (m_texts.size() * 2 > qsizetype(m_slots.size()))
            grow();
        return made;
    }

    //! The number of `text`, or -1 when it has none.
    int find(QStringView text) const { return probe(text, hashOf(text)).number; }
    //! The same with the text's hash() worked out already: a text without a number is mostly told
    //! so without its characters being read.
    int find(QStringView text, quint64 hash) const { return probe(text, hash).number; }

    qsizetype size() const { return m_texts.size(); }
    bool isEmpty() const { return m_texts.isEmpty(); }
    QStringView text(int number) const { return m_texts.at(number); }

    //! The hash texts are placed by: equal texts, equal hashes; seeded per process, so that
    //! crafted names cannot pile up.
    static quint64 hash(QStringView text) { return hashOf(text); }

private:
    struct Slot
    {
        //! The hash's upper half, which mostly tells texts in the same run of slots apart.
        quint32 check = 0;
        //! -1: empty.
        qint32 number = -1;
    };

    struct Probe
    {
        //! Where the text is, or the empty slot where it would go.
        size_t slot;
        quint32 check;
        //! -1: not there.
        int number;
    };

    Probe probe(QStringView text, quint64 hash) const
    {
        const auto check = quint32(hash >> 32);
        size_t at = size_t(hash) & (m_slots.size() - 1);
        for (; m_slots[at].number >= 0; at = (at + 1) & (m_slots.size() - 1)) {
            const Slot &slot = m_slots[at];
            if (slot.check == check && same(m_texts[slot.number], text))
                return Probe{at, check, slot.number};
        }
        return Probe{at, check, -1};
    }

    static bool same(QStringView a, QStringView b)
    {
        // No memcmp of empty texts: a null text has no characters to point at.
        return a.size() == b.size()
            && (a.utf16() == b.utf16() || a.isEmpty() || std::memcmp(a.utf16(), b.utf16(), size_t(a.size()) * 2) == 0);
    }

    //! Mixes the characters eight bytes at a time (the last eight overlapping when the length is
    //! no multiple), with the process's hash seed so that crafted names cannot pile up.
    static quint64 hashOf(QStringView text)
    {
        static const quint64 seed = quint64(QHashSeed::globalSeed()) | 1;
        const auto *bytes = reinterpret_cast<const char *>(text.utf16());
        const size_t length = size_t(text.size()) * 2;
        quint64 hash = seed ^ (length * 0x9E3779B97F4A7C15ull);
        const auto mix = [&hash](quint64 word) {
            hash = (hash ^ word) * 0xBF58476D1CE4E5B9ull;
            hash ^= hash >> 31;
        };
        if (length >= 8) {
            size_t at = 0;
            for (; at + 8 < length; at += 8) {
                quint64 word;
                std::memcpy(&word, bytes + at, 8);
                mix(word);
            }
            quint64 last;
            std::memcpy(&last, bytes + length - 8, 8);
            mix(last);
        } else {
            quint64 word = 0;
            for (size_t at = 0; at < length; at += 2) {
                quint16 unit;
                std::memcpy(&unit, bytes + at, 2);
                word = (word << 16) | unit;
            }
            mix(word);
        }
        hash *= 0x94D049BB133111EBull;
        return hash ^ (hash >> 29);
    }

    void grow()
    {
        std::vector<Slot> slots(m_slots.size() * 2);
        for (const Slot &slot : m_slots) {
            if (slot.number < 0)
                continue;
            size_t at = size_t(hashOf(m_texts[slot.number])) & (slots.size() - 1);
            while (slots[at].number >= 0)
                at = (at + 1) & (slots.size() - 1);
            slots[at] = slot;
        }
        m_slots = std::move(slots);
    }

    std::vector<Slot> m_slots;
    QList<QStringView> m_texts;
};

//! How many times each text was added, given back by the texts (as first added).
class TextCounts
{
public:
    void add(const QString &text)
    {
        int number = m_numbers.find(text);
        if (number < 0) {
            // Numbered through the kept copy, whose characters live as long as this does.
            m_texts.append(text);
            number = m_numbers.number(m_texts.constLast());
            m_counts.push_back(0);
        }
        ++m_counts[size_t(number)];
    }

    QHash<QString, qint64> byText() const
    {
        QHash<QString, qint64> counts;
        counts.reserve(m_texts.size());
        for (qsizetype i = 0; i < m_texts.size(); ++i)
            counts.insert(m_texts.at(i), m_counts[size_t(i)]);
        return counts;
    }

private:
    TextNumbers m_numbers;
    QList<QString> m_texts;
    std::vector<qint64> m_counts;
};
