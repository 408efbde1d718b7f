#pragma once

#include "boards/BoardModel.h"
#include "issues/IssueReference.h"

#include <QColor>
#include <QList>
#include <QString>

#include <deque>
#include <optional>
#include <utility>
#include <vector>

//! How a board's items are arranged: grouped by one field's value (a table's groups, the swimlanes
//! and columns of a board), and ordered by a saved view's sort keys. Plain functions of their
//! inputs; the items are pointed to, never copied, so they must outlive what these return.
namespace boardlayout {

//! One group of items.
struct Group
{
    //! The title, and the group's identity among its siblings.
    QString name;
    //! What the group stands for; none for the items without a value, and for the single group of
    //! an ungrouped layout.
    std::optional<IssueFieldValue> value;
    //! In the order they were given.
    QList<const BoardItem *> items;

    friend bool operator==(const Group &, const Group &) = default;
};

//! "No Status": the group of the items with no value for `field`.
QString noValueName(const QString &field);

//! The items grouped by their value for `field` (named as the board names it, letter case
//! ignored), groups in sortsBefore order; with no field, one group named "" holding every item.
//! `includeEmpty` adds an empty group for each of the field's options (or iterations) no item has.
QList<Group> groups(const QList<const BoardItem *> &items, const std::optional<QString> &field, const Board &board,
                    bool includeEmpty);

//! Groups with a value first, in their values' order; those without by name.
bool sortsBefore(const Group &first, const Group &second);

//! Whether `first` comes before `second` by the keys in turn; an item without a value for a key
//! comes after every item with one, in both directions.
bool sortsBefore(const BoardItem &first, const BoardItem &second, const QList<BoardView::Sort> &sortBy);

//! The items ordered by the keys; items that tie on every key keep their order.
QList<const BoardItem *> sorted(const QList<const BoardItem *> &items, const QList<BoardView::Sort> &sortBy);

//! One list of items and the orders of it by any keys. Comparing texts goes through the collator,
//! so each field's values are ranked once, the first time a sort asks for that field, and every
//! later sort by it (either direction, alone or beside other keys) only compares ranks. Keep one
//! per version of the items: the ranks are of the items as they were when first asked for.
class ItemOrder
{
public:
    explicit ItemOrder(QList<const BoardItem *> items);

    const QList<const BoardItem *> &items() const { return m_items; }
    //! The items ordered by the keys; items that tie on every key keep their order.
    QList<const BoardItem *> sorted(const QList<BoardView::Sort> &sortBy);
    //! How many fields have been ranked so far.
    qsizetype rankedFields() const { return qsizetype(m_ranks.size()); }

private:
    //! Each item's place by the field's values ascending, items of equal values sharing one;
    //! noRank for an item without a value.
    const std::vector<qsizetype> &ranks(const QString &field);

    QList<const BoardItem *> m_items;
    // A deque: sorted() holds the ranks of earlier keys while later ones are added.
    std::deque<std::pair<QString, std::vector<qsizetype>>> m_ranks;
};

//! Pointers to each item of `items`, in order.
QList<const BoardItem *> pointers(const QList<BoardItem> &items);

//! The display colour of a GitHub option colour name ("BLUE", …); gray for any other or none.
QColor optionColor(const std::optional<QString> &name);

//! What an item opens as: an issue or a pull request by reference.
struct ItemReference
{
    enum class Kind : quint8 { Issue, PullRequest };
    Kind kind = Kind::Issue;
    IssueReference reference;

    friend bool operator==(const ItemReference &, const ItemReference &) = default;
};

//! The item as a reference in the organisation `org`; none for drafts, redacted items and any item
//! without its content id, number, repository or address.
std::optional<ItemReference> reference(const BoardItem &item, const QString &org);

} // namespace boardlayout
