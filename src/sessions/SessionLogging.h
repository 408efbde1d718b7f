#pragma once

// The session engine logs under its own category, kept beside the module.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSessions) // "dovrin.sessions": the session list, its file and the sessions' folders
