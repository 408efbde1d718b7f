#pragma once

#include "GitHubSim.h"

#include <QString>

#include <gtest/gtest.h>

//! A fixture over the shared simulated GitHub: each test starts from the simulator's own world
//! with no faults, the application pointed at it and a fresh token of the viewer in m_token; the
//! faults a test switched on end with it. `Base` is the fixture it builds on (testing::Test, or a
//! fixture of its own such as an issue list's). A test's own SetUp calls this one first and stops
//! when it failed: `SimTest::SetUp(); if (HasFatalFailure()) return;`.
template <class Base = testing::Test>
class SimFixture : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        ASSERT_TRUE(m_sim.isRunning());
        ASSERT_TRUE(m_sim.reset());
        m_sim.useForApplication();
        m_token = m_sim.issueToken();
        ASSERT_FALSE(m_token.isEmpty());
    }

    void TearDown() override
    {
        m_sim.clearFaults();
        Base::TearDown();
    }

    GitHubSim &m_sim = GitHubSim::shared();
    QString m_token;
};

using SimTest = SimFixture<>;
