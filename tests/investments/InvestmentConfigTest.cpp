// The investment configuration as stored: where categories are tracked, with the errors a stored
// text can give, and the chart slot a new category takes.
#include "investments/InvestmentConfig.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

QByteArray configWithTracking(const QByteArray &tracking)
{
    return R"({"categories":[],"manual":{})" + (tracking.isEmpty() ? QByteArray() : ",\"tracking\":" + tracking) + "}";
}

struct TrackingCase
{
    const char *name;
    QByteArray tracking; // empty: no member
    std::optional<InvestmentTracking> read;
    //! What the failure's message holds; empty when it reads.
    const char *error = "";
};

class TrackingReadTest : public testing::TestWithParam<TrackingCase>
{};

TEST_P(TrackingReadTest, TheTrackingObjectHasExactlyOneKindOfMember)
{
    const TrackingCase &c = GetParam();
    if (*c.error) {
        try {
            json::decode<InvestmentConfig>(configWithTracking(c.tracking));
            ADD_FAILURE() << "read";
        } catch (const json::DecodeError &error) {
            EXPECT_TRUE(error.message().contains(QLatin1String(c.error))) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(QLatin1String("tracking"))) << error.message().toStdString();
        }
        return;
    }
    const InvestmentConfig read = json::decode<InvestmentConfig>(configWithTracking(c.tracking));
    EXPECT_EQ(read.tracking, c.read);
    // Written and read again, the same value.
    EXPECT_EQ(json::decode<InvestmentConfig>(json::encode(read)), read);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrackingReadTest,
    testing::Values(
        TrackingCase{"Absent", "", std::nullopt},
        TrackingCase{"Null", "null", std::nullopt},
        TrackingCase{"InTheApplication", R"({"dovrin":{}})", InvestmentTracking::dovrin()},
        TrackingCase{"Labels", R"({"labels":{"ignored":1}})", InvestmentTracking::labels()},
        TrackingCase{"LabelsBesideAnUnrelatedMember", R"({"labels":{},"later":true})", InvestmentTracking::labels()},
        TrackingCase{"BoardField", R"({"projectField":{"projectNumber":7,"projectTitle":"Roadmap","field":"Investment"}})",
                     InvestmentTracking::projectFieldOf(7, QStringLiteral("Roadmap"), QStringLiteral("Investment"))},
        TrackingCase{"BoardFieldWrittenBeforeItsTitleWasKept", R"({"projectField":{"projectNumber":4,"field":"Kind"}})",
                     InvestmentTracking::projectFieldOf(4, QString(), QStringLiteral("Kind"))},
        TrackingCase{"Empty", "{}", std::nullopt, "Invalid number of keys found, expected one."},
        TrackingCase{"TwoKinds", R"({"labels":{},"dovrin":{}})", std::nullopt, "Invalid number of keys found, expected one."},
        TrackingCase{"NotAnObject", R"("labels")", std::nullopt, "expected an object"},
        TrackingCase{"KindHoldsTrue", R"({"labels":true})", std::nullopt, "labels"},
        TrackingCase{"BoardFieldWithoutItsField", R"({"projectField":{"projectNumber":7,"projectTitle":"R"}})",
                     std::nullopt, "field"},
        TrackingCase{"BoardNumberAsText", R"({"projectField":{"projectNumber":"7","projectTitle":"R","field":"F"}})",
                     std::nullopt, "projectNumber"}),
    [](const testing::TestParamInfo<TrackingCase> &param) { return std::string(param.param.name); });

TEST(InvestmentTrackingTest, EachKindIsWrittenAsOneMemberHoldingAnObject)
{
    EXPECT_EQ(json::encode(InvestmentTracking::dovrin()), QByteArray(R"({"dovrin":{}})"));
    EXPECT_EQ(json::encode(InvestmentTracking::labels()), QByteArray(R"({"labels":{}})"));
    EXPECT_EQ(json::encode(InvestmentTracking::projectFieldOf(3, QStringLiteral("Road \"map\""), QStringLiteral("Kind"))),
              QByteArray(R"({"projectField":{"projectNumber":3,"projectTitle":"Road \"map\"","field":"Kind"}})"));
    InvestmentConfig none;
    EXPECT_FALSE(json::encode(none).contains("tracking"));
}

TEST(InvestmentConfigTest, AConditionsFieldAndOperatorMustBeExactTexts)
{
    const auto config = [](const char *field, const char *op) {
        return QByteArray(R"({"categories":[{"id":"6F1C1A3E-0000-4000-8000-000000000001","name":"N","details":"","slot":0,)"
                          R"("rules":[{"id":"6F1C1A3E-0000-4000-8000-000000000002","conditions":[{"id":)"
                          R"("6f1c1a3e-0000-4000-8000-000000000003","field":")")
            + field + R"(","op":")" + op + R"(","value":"x"}]}]}],"manual":{}})";
    };
    EXPECT_EQ(json::decode<InvestmentConfig>(config("label", "isEqual")).categories.at(0).rules.at(0).conditions.at(0).id,
              QUuid(QStringLiteral("6F1C1A3E-0000-4000-8000-000000000003")));
    EXPECT_THROW(json::decode<InvestmentConfig>(config("Label", "isEqual")), json::DecodeError);
    EXPECT_THROW(json::decode<InvestmentConfig>(config("label", "equals")), json::DecodeError);
    EXPECT_THROW(json::decode<InvestmentConfig>(R"({"categories":[]})"), json::DecodeError);
}

TEST(InvestmentConfigTest, ANewCategoryTakesTheLowestFreeSlot)
{
    const auto withSlots = [](std::initializer_list<int> slots) {
        InvestmentConfig config;
        for (int slot : slots)
            config.categories.append(InvestmentCategory{QUuid::createUuid(), QStringLiteral("c"), {}, slot, {}, {}, {}});
        return config;
    };
    EXPECT_EQ(withSlots({0, 1, 2, 4}).freeSlot(), 3);
    EXPECT_EQ(withSlots({0, 1, 2, 3, 4, 5, 6, 7}).freeSlot(), std::nullopt);
    EXPECT_EQ(withSlots({}).freeSlot(), 0);
    EXPECT_EQ(withSlots({1, 1, 9}).freeSlot(), 0);
}

TEST(InvestmentConfigTest, ALookupByIdTakesTheFirstCategoryWithIt)
{
    InvestmentConfig config;
    const QUuid id = QUuid::createUuid();
    config.categories = {InvestmentCategory{id, QStringLiteral("first"), {}, 0, {}, {}, {}},
                         InvestmentCategory{id, QStringLiteral("second"), {}, 1, {}, {}, {}}};
    ASSERT_NE(config.category(id), nullptr);
    EXPECT_EQ(config.category(id)->name, QStringLiteral("first"));
    EXPECT_EQ(config.category(QUuid::createUuid()), nullptr);
}

} // namespace
