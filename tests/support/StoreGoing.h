#pragma once

// A store that goes while its sync waits for GitHub: the sync must end in the store's going.

#include "TaskOutcome.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <memory>
#include <utility>

//! Starts watching `sync` and waits until `run()` shows its run, then destroys `store` with no
//! later turn of the event loop, as at the end of the program: the sync has ended by then, and
//! its run says so. GitHub is to answer slowly (a delay fault), so that the requests are still out.
template<class Store, class RunOf>
void expectSyncEndsAsTheStoreGoes(std::unique_ptr<Store> store, QCoro::Task<> sync, RunOf run)
{
    const auto ending = watchEnding(std::move(sync));
    ASSERT_TRUE(QTest::qWaitFor([&run] { return run() != nullptr; }));
    QCoreApplication::processEvents();
    ASSERT_FALSE(ending->ended);
    const auto syncRun = run();

    store.reset();
    EXPECT_TRUE(ending->ended);
    EXPECT_TRUE(syncRun->finishedAt().has_value());
}
