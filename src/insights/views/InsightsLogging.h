#pragma once

#include <QLoggingCategory>

// "dovrin.insights": the notes sheet's rewrites and commits, the recap's speeches and the pages' syncs.
Q_DECLARE_LOGGING_CATEGORY(lcInsights)
