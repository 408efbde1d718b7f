#include "platform/QuitSignals.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <csignal>

namespace {

TEST(QuitSignals, EachSignalArrivesInTheEventLoopInsteadOfEndingTheProgram)
{
    QuitSignals quitSignals;
    QSignalSpy received(&quitSignals, &QuitSignals::received);
    for (const int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        received.clear();
        ASSERT_EQ(::raise(signalNumber), 0);
        // The handler only noted it: nothing is heard before the event loop runs.
        EXPECT_EQ(received.size(), 0);
        ASSERT_TRUE(received.wait(10000));
        ASSERT_EQ(received.size(), 1);
        EXPECT_EQ(received.at(0).at(0).toInt(), signalNumber);
    }
}

} // namespace
