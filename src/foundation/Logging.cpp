/*
 * Defines the category objects that the header declares, once for the program; the strings are the
 * names logging rules match, and QtInfoMsg is the lowest level enabled by default.
 */
#include "foundation/Logging.h"

Q_LOGGING_CATEGORY(lcFoundation, "dovrin.foundation", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPlatform, "dovrin.platform", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSync, "dovrin.sync", QtInfoMsg)
Q_LOGGING_CATEGORY(lcGitHub, "dovrin.github", QtInfoMsg)
Q_LOGGING_CATEGORY(lcStorage, "dovrin.storage", QtInfoMsg)
Q_LOGGING_CATEGORY(lcOrg, "dovrin.org", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUi, "dovrin.ui", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSettings, "dovrin.settings", QtInfoMsg)
Q_LOGGING_CATEGORY(lcApp, "dovrin.app", QtInfoMsg)
