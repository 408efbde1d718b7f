#pragma once

#include "sessions/QuitGuard.h"
#include "sessions/views/SessionsEnvironment.h"

#include <functional>

class Shell;

namespace sessionsviews {

//! The sessions feature's contributions: the session settings (in place of the "Claude" page, whose
//! two settings they hold), each harness's checkout settings in the organisation settings, and the
//! "Work on This" button under an issue's header, which shows sessions with `openWindow`.
//! Registered after the Claude and issue features.
void registerFeature(Shell &context, std::function<void()> openWindow);

//! What the sessions window is made with in the application: the context's store and preferences,
//! and web addresses opened in the browser. The caller adds how an issue's window opens.
SessionsEnvironment environment(Shell &context);

//! The store's terminals as the sessions window uses them.
sessionviews::SessionTerminals terminals(SessionStore &store);

//! The sessions whose terminals run, oldest first, as the quit question lists them.
QList<RunningSession> runningSessions(const SessionStore &store);

} // namespace sessionsviews
