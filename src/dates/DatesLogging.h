#pragma once

// People's dates and the bank holidays log under their own category, kept beside the module.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcDates) // "dovrin.dates": bank holidays and people's dates
