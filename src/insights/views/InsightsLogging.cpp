/*
 * Defines the insights log category, silent below info by default.
 */
#include "insights/views/InsightsLogging.h"

Q_LOGGING_CATEGORY(lcInsights, "dovrin.insights", QtInfoMsg)
