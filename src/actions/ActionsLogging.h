#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcActions) // "dovrin.actions": the Actions sync, job fetches and cache
