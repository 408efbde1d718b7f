#pragma once

// The issue text index logs under its own category, kept beside the module rather than in
// foundation/Logging.h so that the module stays apart from the others.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcIssueText) // "dovrin.issuetext": the issue text index
