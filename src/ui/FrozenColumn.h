#pragma once

class QTreeView;

namespace kit {

//! Keeps `table`'s first shown column (a row's name) in view while the table scrolls sideways:
//! a view of that column alone, over the table's left edge, sharing its model, selection and
//! delegate, shown only while the table is scrolled away from its left end. Clicks, activations
//! and context menus on it reach the table's own signals, so a page connects to the table alone.
//! Returns the overlay; the table owns it.
QTreeView *freezeFirstColumn(QTreeView *table);

} // namespace kit
