#pragma once

// The whole application's stores over the shared simulated GitHub. They read the keychain, so the
// tests that use them run inside the private keyring (KEYCHAIN) and skip outside it.

#include "GitHubSim.h"
#include "app/AppContext.h"
#include "foundation/Async.h"
#include "github/AuthStore.h"

#include <gtest/gtest.h>

//! Starts the shared simulator, points the application at it, starts `context` and signs it in as
//! the simulator's viewer with a fresh token. A simulator that will not start fails the test.
inline void startSignedIn(AppContext &context)
{
    GitHubSim &sim = GitHubSim::shared();
    QString error;
    ASSERT_TRUE(sim.start(&error)) << error.toStdString();
    sim.useForApplication();
    async::runToCompletion(context.start());
    context.auth().setToken(sim.issueToken());
    context.auth().saveViewer(Viewer{sim.viewerLogin(), std::nullopt, std::nullopt});
}
