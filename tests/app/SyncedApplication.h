#pragma once

// The whole application over the shared simulated GitHub, signed in as its viewer and through its
// first sync of an organisation: what the tests that make pages as a window makes them start from.
// It reads the keychain, so those tests run in the private keyring and skip outside it.

#include "GitHubSim.h"
#include "app/AppContext.h"
#include "app/Application.h"
#include "foundation/Async.h"
#include "github/AuthStore.h"
#include "github/Viewer.h"
#include "org/OrgStore.h"
#include "storage/SyncActivity.h"

#include <gtest/gtest.h>

#include <QTest>

#include <memory>

//! Starts the simulator and `app` (made here), signs in and waits for `org`'s first sync; skips
//! the test outside the private keyring, fails it when the simulator or the sync does not come.
inline void startSynced(std::unique_ptr<Application> &app, const QString &org)
{
    if (qEnvironmentVariable("DOVRIN_IN_KEYRING") != u"1")
        GTEST_SKIP() << "needs the private keyring: run through ctest";
    GitHubSim &sim = GitHubSim::shared();
    QString error;
    ASSERT_TRUE(sim.start(&error)) << error.toStdString();
    sim.useForApplication();
    app = std::make_unique<Application>();
    async::runToCompletion(app->start());
    AppContext &context = app->context();
    context.auth().setToken(sim.issueToken());
    context.auth().saveViewer(Viewer{sim.viewerLogin(), std::nullopt, std::nullopt});
    ASSERT_TRUE(QTest::qWaitFor([&] { return context.orgs().snapshot(org) && !context.activity().isSyncing(org); }, 30000));
}
