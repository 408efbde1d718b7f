#include "dates/DatesLogging.h"

Q_LOGGING_CATEGORY(lcDates, "dovrin.dates", QtInfoMsg)
