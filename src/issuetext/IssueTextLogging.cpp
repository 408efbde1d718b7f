/*
 * Defines the "dovrin.issuetext" category, which drops debug messages by default.
 */
#include "issuetext/IssueTextLogging.h"

Q_LOGGING_CATEGORY(lcIssueText, "dovrin.issuetext", QtInfoMsg)
