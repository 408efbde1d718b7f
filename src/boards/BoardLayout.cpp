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
    // Each key's values are ranked once, and the items then ordered by their ranks: comparing two
    // texts goes through the collator, and a sort of thousands compares each item many times.
    // Values that neither sorts before the other share a rank; an item without a value has none.
    constexpr qsizetype none = std::numeric_limits<qsizetype>::max();
    const auto count = size_t(items.size());
    std::vector<std::vector<qsizetype>> ranks;
    ranks.reserve(size_t(sortBy.size()));
    for (const BoardView::Sort &key : sortBy) {
        std::vector<std::optional<IssueFieldValue>> values(count);
        for (size_t i = 0; i < count; ++i)
            values[i] = items.at(qsizetype(i))->value(key.field);
        std::vector<size_t> order(count);
        std::iota(order.begin(), order.end(), size_t(0));
        std::sort(order.begin(), order.end(), [&values](size_t a, size_t b) {
            if (!values[a] || !values[b])
                return values[a].has_value() && !values[b].has_value();
            return values[a]->sortsBefore(*values[b]);
        });
        std::vector<qsizetype> rank(count, none);
        qsizetype current = 0;
        for (size_t i = 0; i < count; ++i) {
            const std::optional<IssueFieldValue> &value = values[order[i]];
            if (!value)
                break;
            if (i > 0 && values[order[i - 1]]->sortsBefore(*value))
                ++current;
            rank[order[i]] = current;
        }
        ranks.push_back(std::move(rank));
    }
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        for (qsizetype k = 0; k < sortBy.size(); ++k) {
            const qsizetype first = ranks[size_t(k)][a];
            const qsizetype second = ranks[size_t(k)][b];
            if (first == second)
                continue;
            // Without a value: after every item with one, in both directions.
            if (first == none || second == none)
                return second == none;
            return sortBy.at(k).descending ? first > second : first < second;
        }
        return false;
    });
    QList<const BoardItem *> result;
    result.reserve(items.size());
    for (const size_t i : order)
        result.append(items.at(qsizetype(i)));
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
