#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcWorkLog) // "dovrin.worklog": the work-log sync, fetches by address and cache
