#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>

#include <algorithm>
#include <type_traits>
#include <utility>

//! A list model over rows that each carry a key unique in the list. Subclasses work out the whole
//! list afresh whenever their inputs change and hand it to setRows, which tells the views only what
//! changed: rows gone are removed, new ones inserted, rows that moved are moved, and a row whose
//! value changed gets dataChanged. Views keep their scroll position, hover and editors, and a
//! delegate repaints only the rows that changed.
//!
//! `Row` needs `key()` (hashable, equality-comparable) and `operator==` over everything it shows.
template<typename Row>
class KeyedListModel : public QAbstractListModel
{
public:
    using Key = std::decay_t<decltype(std::declval<const Row &>().key())>;

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }

    const QList<Row> &rows() const { return m_rows; }
    //! The row shown at `index`, or null for an index of another model or out of range.
    const Row *rowAt(const QModelIndex &index) const
    {
        if (!index.isValid() || index.model() != this || index.row() >= m_rows.size())
            return nullptr;
        return &m_rows.at(index.row());
    }
    //! The index of the row with `key`, or an invalid index.
    QModelIndex indexOf(const Key &key) const
    {
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            if (m_rows.at(i).key() == key)
                return index(int(i));
        return {};
    }

protected:
    void setRows(QList<Row> next)
    {
        // The same keys in the same order, as when a list is worked out again and a few of its rows
        // changed their texts: nothing comes, goes or moves, so the rows are only compared in
        // place, without the lookups below (thousands of rows at every change of a large list).
        if (next.size() == m_rows.size()
            && std::equal(next.cbegin(), next.cend(), m_rows.cbegin(), [](const Row &a, const Row &b) { return a.key() == b.key(); })) {
            QList<qsizetype> changed;
            for (qsizetype i = 0; i < next.size(); ++i)
                if (!(m_rows.at(i) == next.at(i))) {
                    m_rows[i] = std::move(next[i]);
                    changed.append(i);
                }
            announceChanged(changed);
            return;
        }

        QHash<Key, qsizetype> wanted;
        wanted.reserve(next.size());
        for (qsizetype i = 0; i < next.size(); ++i) {
            if (wanted.contains(next.at(i).key())) {
                // Keys are not unique: nothing can be matched up, so start again.
                beginResetModel();
                m_rows = std::move(next);
                endResetModel();
                return;
            }
            wanted.insert(next.at(i).key(), i);
        }

        // Rows that are gone, in runs from the end so that the indices before stay true.
        for (qsizetype end = m_rows.size(); end > 0;) {
            if (wanted.contains(m_rows.at(end - 1).key())) {
                --end;
                continue;
            }
            qsizetype first = end - 1;
            while (first > 0 && !wanted.contains(m_rows.at(first - 1).key()))
                --first;
            beginRemoveRows({}, int(first), int(end - 1));
            m_rows.remove(first, end - first);
            endRemoveRows();
            end = first;
        }

        QSet<Key> present;
        present.reserve(m_rows.size());
        for (const Row &row : std::as_const(m_rows))
            present.insert(row.key());

        // Walk the new order: each place holds its row already, gets it moved from further down,
        // or gets a run of new rows. Places before `i` are final, so changed rows can be noted by
        // index and announced at the end.
        QList<qsizetype> changed;
        for (qsizetype i = 0; i < next.size(); ++i) {
            const Key &key = next.at(i).key();
            if (!present.contains(key)) {
                qsizetype last = i;
                while (last + 1 < next.size() && !present.contains(next.at(last + 1).key()))
                    ++last;
                beginInsertRows({}, int(i), int(last));
                for (qsizetype j = i; j <= last; ++j)
                    m_rows.insert(j, next.at(j));
                endInsertRows();
                i = last;
                continue;
            }
            if (!(m_rows.at(i).key() == key)) {
                qsizetype from = i + 1;
                while (!(m_rows.at(from).key() == key))
                    ++from;
                beginMoveRows({}, int(from), int(from), {}, int(i));
                m_rows.move(from, i);
                endMoveRows();
            }
            if (!(m_rows.at(i) == next.at(i))) {
                m_rows[i] = next.at(i);
                changed.append(i);
            }
        }

        announceChanged(changed);
    }

    //! Adds `more` after the rows there are, whose keys none of them has: a long list given its
    //! rows over several turns, told as one insertion at its end.
    void appendRows(QList<Row> more)
    {
        if (more.isEmpty())
            return;
        beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + more.size() - 1));
        m_rows.append(std::move(more));
        endInsertRows();
    }

private:
    //! dataChanged for the rows at `changed` (ascending), a signal per run of neighbours.
    void announceChanged(const QList<qsizetype> &changed)
    {
        for (qsizetype k = 0; k < changed.size();) {
            qsizetype last = k;
            while (last + 1 < changed.size() && changed.at(last + 1) == changed.at(last) + 1)
                ++last;
            Q_EMIT dataChanged(index(int(changed.at(k))), index(int(changed.at(last))));
            k = last + 1;
        }
    }

    QList<Row> m_rows;
};
