/*
 * Defines the `lcSessions` logging category, which the header only declares.
 */
#include "sessions/SessionLogging.h"

Q_LOGGING_CATEGORY(lcSessions, "dovrin.sessions")
