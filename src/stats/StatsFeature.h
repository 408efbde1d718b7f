#pragma once

#include "shell/DetailSelection.h"

#include <QString>

#include <optional>

class Shell;

namespace statsviews {

//! The People and Repositories tabs' stats pages, the drill-down column of a delivery number, and
//! the column of a merged pull request the snapshot does not hold.
void registerFeature(Shell &shell);

//! The row of a people (`people`) or repositories table that `selection` is the drill of: a
//! person's stats or a repository's; none for a selection of any other kind and for none.
std::optional<QString> statsRowOf(const std::optional<DetailSelection> &selection, bool people);

} // namespace statsviews
