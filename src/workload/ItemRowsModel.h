#pragma once

#include "foundation/KeyedListModel.h"
#include "workload/ItemRows.h"

#include <QList>

class HiddenStore;
class Workload;

//! One row of a list of issues and pull requests: what it shows, and whether its item is hidden
//! (a hidden row is still listed, dimmed with the hidden mark; leaving it out is the list's call).
struct ItemRow
{
    ItemRowContent content;
    bool hidden = false;

    const QString &key() const { return content.id; }
    friend bool operator==(const ItemRow &, const ItemRow &) = default;
};

//! The rows of a person's, repository's or drill-down list of issues and pull requests. The items
//! are given once; the hidden state follows the hidden store, a hide or unhide reaching the views as
//! dataChanged of that row alone.
class ItemRowsModel final : public KeyedListModel<ItemRow>
{
    Q_OBJECT

public:
    enum Role
    {
        //! Whether the row's item is hidden; writing a Boolean hides or unhides it.
        HiddenRole = Qt::UserRole + 1,
        //! The item on GitHub.
        UrlRole,
        //! "api#42".
        ReferenceRole,
    };

    //! `hidden` may be null: nothing is hidden and rows offer no hiding. It outlives the model.
    explicit ItemRowsModel(HiddenStore *hidden, QList<ItemRowContent> items = {}, QObject *parent = nullptr);

    void setItems(QList<ItemRowContent> items);
    const ItemRowContent *contentAt(const QModelIndex &index) const;
    //! Whether rows can be hidden here.
    bool canHide() const { return m_hidden != nullptr; }

    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void rebuild();

    HiddenStore *m_hidden;
    QList<ItemRowContent> m_items;
};

namespace itemrows {

//! The rows of pull requests, in their order; `now` decides which are stale.
QList<ItemRowContent> pullRequests(const QList<PullRequest> &pulls, const QDateTime &now);
//! The rows of issues, in their order, each counting the pull requests the workload links to it.
QList<ItemRowContent> issues(const QList<Issue> &issues, const Workload &workload);

} // namespace itemrows
