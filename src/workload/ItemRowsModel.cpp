/*
 * Lists prepared rows and marks those whose item is hidden, keeping the items apart from the
 * hidden state. New items and changed store keys both run the same rebuild, which makes the full
 * list and hands it to the base model. Writing the hidden role changes the store alone, never the
 * row itself.
 */
#include "workload/ItemRowsModel.h"

#include "storage/HiddenStore.h"
#include "workload/Workload.h"

ItemRowsModel::ItemRowsModel(HiddenStore *hidden, QList<ItemRowContent> items, QObject *parent)
    : KeyedListModel<ItemRow>(parent)
    , m_hidden(hidden)
    , m_items(std::move(items))
{
    if (m_hidden)
        connect(m_hidden, &HiddenStore::keysChanged, this, &ItemRowsModel::rebuild);
    // The store's signal reports later changes, so the first rows have to be made here.
    rebuild();
}

void ItemRowsModel::setItems(QList<ItemRowContent> items)
{
    m_items = std::move(items);
    rebuild();
}

void ItemRowsModel::rebuild()
{
    QList<ItemRow> rows;
    rows.reserve(m_items.size());
    // Read through a const view, since a plain loop over a shared list would detach it and copy
    // every item.
    for (const ItemRowContent &item : std::as_const(m_items))
        rows.append(ItemRow{item, m_hidden && m_hidden->isHidden(item.id)});
    setRows(std::move(rows));
}

const ItemRowContent *ItemRowsModel::contentAt(const QModelIndex &index) const
{
    const ItemRow *row = rowAt(index);
    return row ? &row->content : nullptr;
}

QVariant ItemRowsModel::data(const QModelIndex &index, int role) const
{
    const ItemRow *row = rowAt(index);
    if (!row)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return row->content.title;
    case HiddenRole:
        return row->hidden;
    case UrlRole:
        return row->content.url;
    case ReferenceRole:
        return row->content.reference;
    default:
        return {};
    }
}

bool ItemRowsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const ItemRow *row = rowAt(index);
    if (!row || role != HiddenRole || !m_hidden)
        return false;
    // The store's change comes back through rebuild(); the row is replaced meanwhile.
    const QString key = row->content.id;
    // toggle() flips the state, so the wanted value is compared first: writing true to a row that
    // is already hidden would otherwise unhide it.
    if (m_hidden->isHidden(key) != value.toBool())
        m_hidden->toggle(key);
    // Also reached when nothing had to change, because the row then already has the state asked
    // for.
    return true;
}

QHash<int, QByteArray> ItemRowsModel::roleNames() const
{
    QHash<int, QByteArray> names = KeyedListModel<ItemRow>::roleNames();
    names.insert(HiddenRole, "hidden");
    names.insert(UrlRole, "url");
    names.insert(ReferenceRole, "reference");
    return names;
}

namespace itemrows {

QList<ItemRowContent> pullRequests(const QList<PullRequest> &pulls, const QDateTime &now)
{
    QList<ItemRowContent> rows;
    rows.reserve(pulls.size());
    for (const PullRequest &pull : pulls)
        rows.append(pullRequest(pull, now));
    return rows;
}

QList<ItemRowContent> issues(const QList<Issue> &issues, const Workload &workload)
{
    QList<ItemRowContent> rows;
    rows.reserve(issues.size());
    for (const Issue &item : issues)
        rows.append(issue(item, workload.linkedPullRequests(item).size()));
    return rows;
}

} // namespace itemrows
