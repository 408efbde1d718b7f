/*
 * Defines the metrics log category, which by default drops debug messages.
 */
#include "metrics/MetricsLogging.h"

Q_LOGGING_CATEGORY(lcMetrics, "dovrin.metrics", QtInfoMsg)
