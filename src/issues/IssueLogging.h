#pragma once

#include <QLoggingCategory>

// "dovrin.issues": the issue histories, their cache files and their reads from GitHub.
Q_DECLARE_LOGGING_CATEGORY(lcIssues)
