#pragma once

class QTableView;

namespace kit {

//! Keeps `table`'s first column (its heading and cells) in view while the table is scrolled
//! sideways: a view of that column alone lies over the table's left edge whenever the table is
//! scrolled, sharing its model, selection, delegate and row heights. A click, a hover or a context
//! menu on it reaches the table's own signals, with the same model index and viewport point.
//! Returns the overlay, which the table owns.
QTableView *freezeFirstColumn(QTableView *table);

} // namespace kit
