#pragma once

// The harness logs under its own category, kept beside the module.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcHarness) // "dovrin.harness": harness indexes, their refresh and commits
