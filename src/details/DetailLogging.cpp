/*
 * Defines the lcDetails logging category; debug messages stay off by default.
 */
#include "details/DetailLogging.h"

Q_LOGGING_CATEGORY(lcDetails, "dovrin.details", QtInfoMsg)
