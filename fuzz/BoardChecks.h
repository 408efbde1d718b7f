#pragma once

// The board page's arrangement of a list of items by a board's saved views, as the board targets
// check it: grouped by a view's field, every item is in exactly one group, a group's items keep
// the list's order; sorted by a view's keys, the list keeps every item, and a sort with the ranks
// kept agrees with a fresh one.

#include "FuzzCheck.h"

#include "boards/BoardLayout.h"
#include "boards/BoardModel.h"

#include <QSet>

#include <algorithm>

namespace fuzz {

inline bool samePointers(QList<const BoardItem *> a, QList<const BoardItem *> b)
{
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

inline void checkArrangement(const Board &board, const BoardItems &list)
{
    const QList<const BoardItem *> items = boardlayout::pointers(list.items);
    QList<std::optional<QString>> fields{std::nullopt};
    QList<QList<BoardView::Sort>> sorts;
    for (const BoardView &view : board.views) {
        if (!view.groupBy.isEmpty())
            fields.append(view.groupBy.first());
        if (!view.columnBy.isEmpty())
            fields.append(view.columnBy.first());
        sorts.append(view.sortBy);
    }
    for (const std::optional<QString> &field : fields) {
        for (const bool includeEmpty : {false, true}) {
            QList<const BoardItem *> grouped;
            QSet<QString> names;
            for (const boardlayout::Group &group : boardlayout::groups(items, field, board, includeEmpty)) {
                fuzz::check(!names.contains(group.name), "two groups of one name", group.name.toUtf8());
                names.insert(group.name);
                fuzz::check(std::is_sorted(group.items.begin(), group.items.end()), "a group's items out of the list's order");
                grouped.append(group.items);
            }
            fuzz::check(grouped.size() == items.size() && samePointers(grouped, items), "grouping lost or repeated items");
        }
    }
    boardlayout::ItemOrder order(items);
    for (const QList<BoardView::Sort> &sortBy : sorts) {
        const QList<const BoardItem *> sorted = order.sorted(sortBy);
        fuzz::check(sorted.size() == items.size() && samePointers(sorted, items), "sorting lost or repeated items");
        fuzz::check(boardlayout::sorted(items, sortBy) == sorted, "a fresh sort and a kept one disagree");
    }
    for (const BoardItem &item : list.items) {
        if (const auto reference = boardlayout::reference(item, QStringLiteral("org")))
            fuzz::check(reference->reference.id == item.contentID && reference->reference.number == item.number,
                        "a reference to another item", item.id.toUtf8());
    }
}

} // namespace fuzz
