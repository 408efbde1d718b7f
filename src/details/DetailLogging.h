#pragma once

#include <QLoggingCategory>

// "dovrin.details": the item details fetched on demand and their cache file.
Q_DECLARE_LOGGING_CATEGORY(lcDetails)
