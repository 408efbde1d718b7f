// Which board the workload page loads when it is shown: the one holding the investment field, and
// nothing for any other way of tracking investments.
#include "workload/WorkloadTasks.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

struct TrackingCase
{
    const char *name;
    //! The stored tracking object; none: no tracking; "-": no investment settings at all.
    std::optional<QByteArray> tracking;
    std::optional<qint64> board;
};

class InvestmentBoardTest : public testing::TestWithParam<TrackingCase>
{};

TEST_P(InvestmentBoardTest, OnlyABoardFieldWithANumberLoadsItsBoard)
{
    const TrackingCase &expected = GetParam();
    InvestmentSettings settings;
    if (expected.tracking != QByteArray("-")) {
        InvestmentConfig config;
        if (expected.tracking)
            config.tracking = json::decode<InvestmentTracking>(*expected.tracking);
        settings.investments = config;
    }
    EXPECT_EQ(workloadtasks::investmentBoard(settings), expected.board);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InvestmentBoardTest,
    testing::Values(
        TrackingCase{"NoInvestmentSettings", QByteArray("-"), std::nullopt},
        TrackingCase{"NoTracking", std::nullopt, std::nullopt},
        TrackingCase{"BoardField", R"({"projectField":{"projectNumber":7,"projectTitle":"Roadmap","field":"Investment"}})",
                     7},
        TrackingCase{"BoardFieldNumberZero",
                     R"({"projectField":{"projectNumber":0,"projectTitle":"","field":"Investment"}})", std::nullopt},
        TrackingCase{"Labels", R"({"labels":{}})", std::nullopt},
        TrackingCase{"InTheApplication", R"({"dovrin":{}})", std::nullopt}),
    [](const testing::TestParamInfo<TrackingCase> &param) { return std::string(param.param.name); });

} // namespace
