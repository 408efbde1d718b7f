#pragma once

#include "sessions/CodeSession.h"
#include "sessions/views/SessionsEnvironment.h"

#include <optional>

namespace sessionviews {

//! Opens a session's file (as the session knows it, maybe beginning with "~") in the chosen code
//! editor: on this computer with "~" expanded here; on a server through the editor's ssh link,
//! "~" resolved against the server's home folder. A server whose connect command names no ssh
//! destination gets the alert sound and nothing opens.
void openSessionFile(const SessionsEnvironment &environment, const CodeSession &session, const QString &file,
                     std::optional<int> line);

} // namespace sessionviews
