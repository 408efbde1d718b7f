#pragma once

// A screen reader's view of a stats table: the painted table presents itself as an accessible
// table whose column headers and cells are read from its item model, in the order shown.
namespace statsaccessible {

//! Makes every stats table answer as an accessible table; once per process, later calls do nothing.
void install();

} // namespace statsaccessible
