#pragma once

class Shell;

namespace statsviews {

//! The People and Repositories tabs' stats pages, the drill-down column of a delivery number, and
//! the column of a merged pull request the snapshot does not hold.
void registerFeature(Shell &shell);

} // namespace statsviews
