/*
 * Defines the work log's logging category.
 */
#include "worklog/WorkLogLogging.h"

// Debug messages stay off unless a logging rule enables them.
Q_LOGGING_CATEGORY(lcWorkLog, "dovrin.worklog", QtInfoMsg)
