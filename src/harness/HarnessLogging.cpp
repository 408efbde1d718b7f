/*
 * Defines the harness's Qt logging category, which the header declares.
 */
#include "harness/HarnessLogging.h"

Q_LOGGING_CATEGORY(lcHarness, "dovrin.harness")
