#pragma once

#include <QLoggingCategory>

// "dovrin.metrics": the merged pull-request histories, their cache files and their reads from GitHub.
Q_DECLARE_LOGGING_CATEGORY(lcMetrics)
