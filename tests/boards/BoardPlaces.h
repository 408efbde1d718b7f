#pragma once

#include "boards/ProjectItems.h"
#include "foundation/Async.h"

#include <optional>
#include <stdexcept>

namespace boardtest {

//! An issue's item on one board, read fresh from GitHub; none when it is not on that board.
inline std::optional<ProjectItem> placeOnBoard(const GitHubAPI &api, const QString &issueId, const QString &boardId)
{
    for (ProjectItem &item : async::runToCompletion(projectitems::fetchProjectItems(api, issueId))) {
        if (item.projectID == boardId)
            return std::move(item);
    }
    return std::nullopt;
}

//! The item's field of that name; a test that asks for a missing one fails loudly.
inline const ProjectField &fieldNamed(const ProjectItem &item, const QString &name)
{
    for (const ProjectField &field : item.fields) {
        if (field.name == name)
            return field;
    }
    throw std::runtime_error("no field " + name.toStdString());
}

} // namespace boardtest
