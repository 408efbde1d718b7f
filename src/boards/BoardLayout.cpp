#include "boards/BoardLayout.h"

#include <QHash>

#include <algorithm>
#include <limits>
#include <numeric>

namespace boardlayout {

QString noValueName(const QString &field)
{
    return QStringLiteral("No ") + field;
}

QList<Group> groups(const QList<const BoardItem *> &items, const std::optional<QString> &field, const Board &board,
                    bool includeEmpty)
{
    if (!field)
        return {Group{QString(), std::nullopt, items}};

    QList<Group> result;
    QHash<QString, qsizetype> byName;
    const QString noValue = noValueName(*field);
    for (const BoardItem *item : items) {
        std::optional<IssueFieldValue> value = item->value(*field);
        const QString name = value ? value->displayText() : noValue;
        auto found = byName.constFind(name);
        if (found == byName.cend()) {
            found = byName.insert(name, result.size());
            result.append(Group{name, std::move(value), {}});
        }
        result[*found].items.append(item);
    }
    if (includeEmpty) {
        if (const BoardField *known = board.field(*field)) {
            for (qsizetype position = 0; position < known->options.size(); ++position) {
                const BoardOption &option = known->options.at(position);
                if (byName.contains(option.name))
                    continue;
                byName.insert(option.name, result.size());
                result.append(Group{option.name,
                                    option.start ? IssueFieldValue::iteration(option.name, *option.start)
                                                 : IssueFieldValue::option(option.name, position),
                                    {}});
            }
        }
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const Group &a, const Group &b) { return sortsBefore(a, b); });
    return result;
}

bool sortsBefore(const Group &first, const Group &second)
{
    if (!first.value && !second.value)
        return first.name < second.name;
    if (!first.value)
        return false;
    if (!second.value)
        return true;
    return first.value->sortsBefore(*second.value);
}

namespace {

// One answer of the comparator from two items' values for one key; none when they tie.
std::optional<bool> compareValues(const std::optional<IssueFieldValue> &a, const std::optional<IssueFieldValue> &b,
                                  bool descending)
{
    if (!a && !b)
        return std::nullopt;
    if (a && b && *a == *b)
        return std::nullopt;
    if (!a)
        return false;
    if (!b)
        return true;
    if (a->sortsBefore(*b))
        return !descending;
    if (b->sortsBefore(*a))
        return descending;
    return std::nullopt;
}

} // namespace

bool sortsBefore(const BoardItem &first, const BoardItem &second, const QList<BoardView::Sort> &sortBy)
{
    for (const BoardView::Sort &key : sortBy) {
        if (const std::optional<bool> answer = compareValues(first.value(key.field), second.value(key.field), key.descending))
            return *answer;
    }
    return false;
}

QList<const BoardItem *> sorted(const QList<const BoardItem *> &items, const QList<BoardView::Sort> &sortBy)
{
    if (sortBy.isEmpty() || items.size() < 2)
        return items;
    return ItemOrder(items).sorted(sortBy);
}

namespace {

constexpr qsizetype noRank = std::numeric_limits<qsizetype>::max();

} // namespace

ItemOrder::ItemOrder(QList<const BoardItem *> items)
    : m_items(std::move(items))
{
}

const std::vector<qsizetype> &ItemOrder::ranks(const QString &field)
{
    // Names as items read them: letter case ignored.
    for (const auto &[name, ranks] : m_ranks) {
        if (name.compare(field, Qt::CaseInsensitive) == 0)
            return ranks;
    }
    // The distinct values are ranked rather than every item's: a field of options has a handful
    // among thousands of items, and even titles repeat. Values that neither sorts before the other
    // share a rank.
    const auto count = size_t(m_items.size());
    QList<IssueFieldValue> distinct;
    QHash<IssueFieldValue, qsizetype> indexOf;
    std::vector<qsizetype> valueOf(count, noRank);
    for (size_t i = 0; i < count; ++i) {
        std::optional<IssueFieldValue> value = m_items.at(qsizetype(i))->value(field);
        if (!value)
            continue;
        auto found = indexOf.constFind(*value);
        if (found == indexOf.cend()) {
            found = indexOf.insert(*value, distinct.size());
            distinct.append(std::move(*value));
        }
        valueOf[i] = *found;
    }
    std::vector<qsizetype> order(size_t(distinct.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    // A stable sort: values of several kinds in one field (a damaged cache, two fields named alike)
    // do not order consistently, and std::sort may then read past the list's ends; a merge sort
    // only ever compares elements inside it.
    std::stable_sort(order.begin(), order.end(),
                     [&distinct](qsizetype a, qsizetype b) { return distinct.at(a).sortsBefore(distinct.at(b)); });
    std::vector<qsizetype> rankOfValue(order.size());
    qsizetype current = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && distinct.at(order[i - 1]).sortsBefore(distinct.at(order[i])))
            ++current;
        rankOfValue[size_t(order[i])] = current;
    }
    std::vector<qsizetype> ranks(count, noRank);
    for (size_t i = 0; i < count; ++i) {
        if (valueOf[i] != noRank)
            ranks[i] = rankOfValue[size_t(valueOf[i])];
    }
    m_ranks.emplace_back(field, std::move(ranks));
    return m_ranks.back().second;
}

QList<const BoardItem *> ItemOrder::sorted(const QList<BoardView::Sort> &sortBy)
{
    if (sortBy.isEmpty() || m_items.size() < 2)
        return m_items;
    std::vector<const std::vector<qsizetype> *> keys;
    keys.reserve(size_t(sortBy.size()));
    for (const BoardView::Sort &key : sortBy)
        keys.push_back(&ranks(key.field));
    std::vector<size_t> order(size_t(m_items.size()));
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        for (size_t k = 0; k < keys.size(); ++k) {
            const qsizetype first = (*keys[k])[a];
            const qsizetype second = (*keys[k])[b];
            if (first == second)
                continue;
            // Without a value: after every item with one, in both directions.
            if (first == noRank || second == noRank)
                return second == noRank;
            return sortBy.at(qsizetype(k)).descending ? first > second : first < second;
        }
        return false;
    });
    QList<const BoardItem *> result;
    result.reserve(m_items.size());
    for (const size_t i : order)
        result.append(m_items.at(qsizetype(i)));
    return result;
}

QList<const BoardItem *> pointers(const QList<BoardItem> &items)
{
    QList<const BoardItem *> result;
    result.reserve(items.size());
    for (const BoardItem &item : items)
        result.append(&item);
    return result;
}

QColor optionColor(const std::optional<QString> &name)
{
    // The desktop's usual named colours; GitHub sends its names in capitals, and nothing else matches.
    struct Named
    {
        const char16_t *name;
        QRgb rgb;
    };
    static constexpr Named table[] = {
        {u"BLUE", qRgb(0, 122, 255)},   {u"GREEN", qRgb(52, 199, 89)}, {u"YELLOW", qRgb(255, 204, 0)},
        {u"ORANGE", qRgb(255, 149, 0)}, {u"RED", qRgb(255, 59, 48)},   {u"PINK", qRgb(255, 45, 85)},
        {u"PURPLE", qRgb(175, 82, 222)},
    };
    if (name) {
        for (const Named &entry : table) {
            if (*name == QStringView(entry.name))
                return QColor(entry.rgb);
        }
    }
    return QColor(qRgb(142, 142, 147));
}

std::optional<ItemReference> reference(const BoardItem &item, const QString &org)
{
    if (!item.contentID || !item.number || !item.repo || !item.url)
        return std::nullopt;
    ItemReference::Kind kind;
    switch (item.kind) {
    case BoardItem::Kind::Issue: kind = ItemReference::Kind::Issue; break;
    case BoardItem::Kind::PullRequest: kind = ItemReference::Kind::PullRequest; break;
    default: return std::nullopt;
    }
    return ItemReference{kind, IssueReference{org, *item.contentID, *item.number, item.title, *item.repo, item.url->toUrl()}};
}

} // namespace boardlayout
