#pragma once

// A project store signed in to the simulated GitHub, reset for each test.
#include "boards/ProjectStore.h"

#include "GitHubSim.h"
#include "github/AuthStore.h"
#include "github/PersonalAccounts.h"
#include "platform/Preferences.h"
#include "storage/SyncActivity.h"

#include <gtest/gtest.h>

class BoardStoreFixture : public testing::Test
{
protected:
    //! How long a test waits for the simulator's answers to show.
    static constexpr int waitMs = 20000;

    void SetUp() override
    {
        ASSERT_TRUE(m_sim.isRunning());
        ASSERT_TRUE(m_sim.reset());
        m_sim.useForApplication();
        m_auth.setToken(m_sim.issueToken());
    }
    void TearDown() override { m_sim.clearFaults(); }

    GitHubSim &m_sim = GitHubSim::shared();
    Preferences m_preferences;
    AuthStore m_auth{m_preferences};
    SyncActivity m_activity;
    PersonalAccounts m_accounts{m_preferences};
    ProjectStore m_store{m_auth, m_activity, m_accounts};
};
