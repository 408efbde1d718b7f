#pragma once

// One logging category per module, so that a run can be told what to say about one part:
// QT_LOGGING_RULES="dovrin.github.debug=true" adds the GitHub client's detail, "dovrin.*=false"
// silences Dovrin. Debug lines are off unless asked for; information, warnings and errors show.
//
//     qCWarning(lcGitHub) << "GraphQL request failed with HTTP status" << status;
//
// Never log a token, an Authorization header or a request body: say what was asked and how it
// ended (the path, the status, the wait), nothing the user sent.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcFoundation) // "dovrin.foundation": files, JSON, asynchronous work
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)   // "dovrin.platform": keychain, preferences, symbols, updates
Q_DECLARE_LOGGING_CATEGORY(lcSync)       // "dovrin.sync": sync runs and their steps
Q_DECLARE_LOGGING_CATEGORY(lcGitHub)     // "dovrin.github": the client, sign-in
Q_DECLARE_LOGGING_CATEGORY(lcStorage)    // "dovrin.storage": the user data store, caches, refreshes
Q_DECLARE_LOGGING_CATEGORY(lcOrg)        // "dovrin.org": organisation snapshots and settings
Q_DECLARE_LOGGING_CATEGORY(lcUi)         // "dovrin.ui": shared views
Q_DECLARE_LOGGING_CATEGORY(lcSettings)   // "dovrin.settings": the settings window
Q_DECLARE_LOGGING_CATEGORY(lcApp)        // "dovrin.app": start-up, windows, navigation
