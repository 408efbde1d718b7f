#pragma once

#include "org/OrgRecords.h"

#include <QString>

#include <optional>

namespace org {

//! The snapshot's team with that id; none for no id, or for a team the snapshot no longer has (a
//! window's choice then narrows nothing).
std::optional<Team> teamWithId(const OrgSnapshot &snapshot, const std::optional<QString> &id);

} // namespace org
