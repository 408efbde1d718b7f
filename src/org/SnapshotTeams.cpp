/*
 * Finds a team by id with a linear scan of the snapshot and returns a copy.
 */
#include "org/SnapshotTeams.h"

namespace org {

std::optional<Team> teamWithId(const OrgSnapshot &snapshot, const std::optional<QString> &id)
{
    if (id)
        for (const Team &team : snapshot.teams)
            if (team.id == *id)
                return team;
    return std::nullopt;
}

} // namespace org
