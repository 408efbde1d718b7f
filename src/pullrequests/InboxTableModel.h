#pragma once

#include "pullrequests/ReviewBadges.h"

#include <QPointer>

#include "pullrequests/Inbox.h"
#include "ui/RelativeDateText.h"

#include <QAbstractItemModel>

#include <optional>

//! The inbox table as a tree: a row per section (its header), and under it a row per item with a
//! column each, painted through the `tablecells` roles. Sorting by a column re-orders rows within each section, ties in their own order.
class InboxTableModel final : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum class Column : quint8 { Title, Claude, Repository, Number, Who, Checks, State, Since, Size };
    static constexpr int columns = 9;
    //! Besides the painted cells' roles (`tablecells`).
    enum Role
    {
        IdRole = Qt::UserRole + 1,
    };

    explicit InboxTableModel(QObject *parent = nullptr);

    static QString header(Column column);
    static QString identifier(Column column);
    static bool sorts(Column column);
    static bool lessThan(Column column, const InboxRow &a, const InboxRow &b);
    //! Minimum and ideal widths.
    static std::pair<int, int> widths(Column column);

    void setSections(QList<InboxTableSection> sections, const QDateTime &now);
    //! Where the "Claude" column's badges come from; null: none. Not owned.
    void setReviewBadges(const ReviewBadges *badges);
    const QList<InboxTableSection> &sections() const { return m_sections; }
    const InboxRow *row(const QModelIndex &index) const;
    //! The first row (sections in order, each in its own order) whose id is in `ids`.
    const InboxRow *firstOf(const QSet<QString> &ids) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    void applySort();
    //! `sections` with each one's rows in the column order chosen.
    QList<InboxTableSection> sorted(QList<InboxTableSection> sections) const;

    QList<InboxTableSection> m_built;
    QList<InboxTableSection> m_sections;
    QDateTime m_now;
    //! Made once per "now": each cell's paint asks again.
    relative::DateTexts m_dates;
    std::optional<std::pair<int, Qt::SortOrder>> m_sort;
    QPointer<const ReviewBadges> m_badges;
};
