#pragma once

#include <QLoggingCategory>

// "dovrin.claude": runs of the claude program and the conversations that make them.
Q_DECLARE_LOGGING_CATEGORY(lcClaude)
