/*
 * Defines the Actions log category, with debug messages off by default.
 */
#include "actions/ActionsLogging.h"

Q_LOGGING_CATEGORY(lcActions, "dovrin.actions", QtInfoMsg)
