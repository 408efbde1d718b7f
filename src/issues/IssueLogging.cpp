/*
 * Defines the issue logging category, with debug messages off by default.
 */
#include "issues/IssueLogging.h"

Q_LOGGING_CATEGORY(lcIssues, "dovrin.issues", QtInfoMsg)
