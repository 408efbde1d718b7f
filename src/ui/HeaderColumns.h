#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QHeaderView;
class QMenu;

//! The columns of a table that the user shows, hides (from the header's context menu), moves and
//! resizes, with the choice of which show and in which order kept in a user preference and
//! written back at every change. The stored choice is applied when it is made; columns start at
//! their ideal widths and are never made narrower than their minimum; a click on the header of a
//! column that does not sort changes nothing.
class HeaderColumns final : public QObject
{
    Q_OBJECT

public:
    struct Column
    {
        QString title;
        //! The name the stored choice keys the column by.
        QString identifier;
        int minimum = 0;
        int ideal = 0;
        //! A click on its header sorts by it; one that does not sort leaves the sort as it was.
        bool sorts = true;
        //! Its content is measured over every row, not only those on screen: a column of short
        //! texts (an age) whose widest may be anywhere in the table. Measured once per change of
        //! the rows.
        bool everyRow = false;
    };
    //! The stored choice, read once and written at every change; either may be unset.
    struct Storage
    {
        std::function<QByteArray()> read;
        std::function<void(const QByteArray &)> write;
    };

    //! `columns` are the header's sections by logical index, in their default order.
    HeaderColumns(QHeaderView *header, QList<Column> columns, Storage storage);

    //! The shown columns (logical indexes) in the order they show.
    QList<int> shown() const;
    //! Shows `columns` in that order, hides the others, and stores the choice.
    void setShown(const QList<int> &columns);
    //! Shows or hides one column (a shown one keeps its place; one shown again comes back where it
    //! stood) and stores the choice. The last shown column stays.
    void setVisible(int column, bool visible);
    //! The header's context menu: every column in its default order, ticked while it shows; the
    //! last shown one cannot be unticked.
    std::unique_ptr<QMenu> menu() const;

    //! The widths of the `shown` columns in a table `available` wide: their ideal widths where
    //! those fit, else each column narrowed by the same part of its room above its minimum, and
    //! never below that minimum. Room left over beyond the ideal widths goes to the columns whose
    //! `content` (by column, where known) is wider than their ideal, those that lack least first,
    //! as far as it reaches.
    static QList<int> fittedWidths(const QList<Column> &columns, const QList<int> &shown, int available,
                                   const QList<int> &content = {});

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    //! Fits the shown columns to the header's width (`width` when given), until the user sizes
    //! one by hand.
    void fitToWidth(std::optional<int> width = std::nullopt);
    //! What the shown rows and the header ask of each column; only read when the ideal widths
    //! leave room over.
    QList<int> contentWidths(const QList<int> &shown) const;
    //! Fits the columns again once the table's rows have changed.
    void fitSoon();
    //! The widest cell of `column` over every row of the table.
    int everyRowWidth(int column) const;
    void apply(const QList<int> &columns);
    void store() const;

    QPointer<QHeaderView> m_header;
    QList<Column> m_columns;
    Storage m_storage;
    bool m_applying = false;
    bool m_fitting = false;
    bool m_userSized = false;
    bool m_fitPending = false;
    //! The widths `everyRowWidth` found since the rows last changed, by column.
    mutable QHash<int, int> m_everyRowWidths;
    //! The sort the header showed last by a column that sorts (none: -1).
    std::pair<int, Qt::SortOrder> m_sort{-1, Qt::AscendingOrder};
};
