/*
 * Defines the boards' log category, with debug output off by default.
 */
#include "boards/BoardLogging.h"

Q_LOGGING_CATEGORY(lcBoards, "dovrin.boards", QtInfoMsg)
