#pragma once

class QTableView;

namespace kit {

//! How the overlay of freezeFirstColumn stands in for the table's column.
struct FrozenColumnOptions
{
    //! Shown even while the table is not scrolled sideways, over the table's own column; otherwise
    //! it shows only while scrolled.
    bool alwaysShown = false;
    //! The table takes the focus for it, so that its selection and current cell are drawn as the
    //! table's are; otherwise it never has the focus.
    bool sharesFocus = false;
};

//! Keeps `table`'s first shown column (in the header's order, its heading and cells) in view while
//! the table is scrolled sideways: a view of that column alone lies over the table's left edge,
//! sharing its model, selection, delegate, row heights and header height. It follows the columns
//! hidden, moved and resized; resizing its heading resizes the table's column. A click, a hover or
//! a context menu on it, and a context menu or double-click on its heading, reach the table's own
//! signals (or its header's), with the same model index and point. A row picked in it does not
//! scroll the table sideways. Returns the overlay, which the table owns.
QTableView *freezeFirstColumn(QTableView *table, FrozenColumnOptions options = {});

//! The column the overlay made by freezeFirstColumn shows; -1 when none is.
int frozenColumnOf(const QTableView *overlay);

} // namespace kit
