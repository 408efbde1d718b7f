#include "claude/ClaudeLogging.h"

// Debug messages stay off until a logging rule enables them.
Q_LOGGING_CATEGORY(lcClaude, "dovrin.claude", QtInfoMsg)
