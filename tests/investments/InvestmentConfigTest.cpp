// The investment configuration as stored: where categories are tracked, with the errors a stored
// text can give, and the chart slot a new category takes.
#include "investments/InvestmentConfig.h"
#include "investments/InvestmentResolution.h"

#include "support/QtPrinters.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

// The tracking text is spliced in as raw JSON, so a case can hold a wrong type or shape that the
// encoder would not write.
QByteArray configWithTracking(const QByteArray &tracking)
{
    // The first literal leaves the outer brace open and the last one closes it. With "null" the
    // result is {"categories":[],"manual":{},"tracking":null}.
    return R"({"categories":[],"manual":{})" + (tracking.isEmpty() ? QByteArray() : ",\"tracking\":" + tracking) + "}";
}

struct TrackingCase
{
    // It becomes the test's name, where GoogleTest allows no spaces or punctuation, and it must
    // differ from the others in the suite.
    const char *name;
    QByteArray tracking; // empty: no member
    // It stays nullopt both for a text that reads as no tracking and for one that must fail;
    // `error` tells the two apart.
    std::optional<InvestmentTracking> read;
    //! What the failure's message holds; empty when it reads.
    const char *error = "";
};

class TrackingReadTest : public testing::TestWithParam<TrackingCase>
{};

TEST_P(TrackingReadTest, TheTrackingObjectHasExactlyOneKindOfMember)
{
    const TrackingCase &c = GetParam();
    // Looks at the first character, so the default "" means the text has to read.
    if (*c.error) {
        // A try block is used instead of EXPECT_THROW because the message itself is examined.
        try {
            json::decode<InvestmentConfig>(configWithTracking(c.tracking));
            // Reached just when decoding did not throw, which would otherwise pass unnoticed.
            ADD_FAILURE() << "read";
        } catch (const json::DecodeError &error) {
            EXPECT_TRUE(error.message().contains(QLatin1String(c.error))) << error.message().toStdString();
            // The message has to name the tracking key as well as the cause, so that a reader of
            // the settings can find the spot.
            EXPECT_TRUE(error.message().contains(QLatin1String("tracking"))) << error.message().toStdString();
        }
        return;
    }
    const InvestmentConfig read = json::decode<InvestmentConfig>(configWithTracking(c.tracking));
    EXPECT_EQ(read.tracking, c.read);
    // Written and read again, the same value.
    EXPECT_EQ(json::decode<InvestmentConfig>(json::encode(read)), read);
}

// Only the known kinds are counted as keys: "later" beside labels is ignored, and so are members
// inside the labels object. An absent or null member means no tracking, but an object with no
// kind, or with two, is an error. A board field may lack its title, which then reads as empty, but
// not its field name, and its number must be a JSON number.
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

// The bytes are compared whole, so the order of the members and the absence of spaces are part of
// the expectation.
TEST(InvestmentTrackingTest, EachKindIsWrittenAsOneMemberHoldingAnObject)
{
    EXPECT_EQ(json::encode(InvestmentTracking::dovrin()), QByteArray(R"({"dovrin":{}})"));
    EXPECT_EQ(json::encode(InvestmentTracking::labels()), QByteArray(R"({"labels":{}})"));
    EXPECT_EQ(json::encode(InvestmentTracking::projectFieldOf(3, QStringLiteral("Road \"map\""), QStringLiteral("Kind"))),
              QByteArray(R"({"projectField":{"projectNumber":3,"projectTitle":"Road \"map\"","field":"Kind"}})"));
    // With no tracking the member is left out altogether, not written as null.
    InvestmentConfig none;
    EXPECT_FALSE(json::encode(none).contains("tracking"));
}

// Field and operator names are matched case and all, unlike labels and board fields elsewhere, and
// an unknown one makes the whole config fail to read.
TEST(InvestmentConfigTest, AConditionsFieldAndOperatorMustBeExactTexts)
{
    // The first run of literals is wrapped in QByteArray because two plain character pointers
    // cannot be joined with +.
    const auto config = [](const char *field, const char *op) {
        return QByteArray(R"({"categories":[{"id":"6F1C1A3E-0000-4000-8000-000000000001","name":"N","details":"","slot":0,)"
                          R"("rules":[{"id":"6F1C1A3E-0000-4000-8000-000000000002","conditions":[{"id":)"
                          R"("6f1c1a3e-0000-4000-8000-000000000003","field":")")
            + field + R"(","op":")" + op + R"(","value":"x"}]}]}],"manual":{}})";
    };
    // This id is written in lowercase in the JSON and compared with an uppercase one; a QUuid
    // holds the value and not the spelling.
    EXPECT_EQ(json::decode<InvestmentConfig>(config("label", "isEqual")).categories.at(0).rules.at(0).conditions.at(0).id,
              QUuid(QStringLiteral("6F1C1A3E-0000-4000-8000-000000000003")));
    EXPECT_THROW(json::decode<InvestmentConfig>(config("Label", "isEqual")), json::DecodeError);
    EXPECT_THROW(json::decode<InvestmentConfig>(config("label", "equals")), json::DecodeError);
    // `manual` is required even when there are no choices to store.
    EXPECT_THROW(json::decode<InvestmentConfig>(R"({"categories":[]})"), json::DecodeError);
}

// Slots run from 0 to 7, and the search takes the first number that no category holds.
TEST(InvestmentConfigTest, ANewCategoryTakesTheLowestFreeSlot)
{
    const auto withSlots = [](std::initializer_list<int> slots) {
        InvestmentConfig config;
        for (int slot : slots)
            config.categories.append(InvestmentCategory{QUuid::createUuid(), QStringLiteral("c"), {}, slot, {}, {}, {}});
        return config;
    };
    // 0, 1 and 2 are taken and 3 is not, so 3 is the answer although 4 is in use.
    EXPECT_EQ(withSlots({0, 1, 2, 4}).freeSlot(), 3);
    // With all eight taken there is no slot to give, which the caller has to handle.
    EXPECT_EQ(withSlots({0, 1, 2, 3, 4, 5, 6, 7}).freeSlot(), std::nullopt);
    EXPECT_EQ(withSlots({}).freeSlot(), 0);
    // A slot held twice, or one beyond the range such as 9, does not upset the search.
    EXPECT_EQ(withSlots({1, 1, 9}).freeSlot(), 0);
}

// Two categories can share an id in a stored text, and the list order then decides which one is
// found.
TEST(InvestmentConfigTest, ALookupByIdTakesTheFirstCategoryWithIt)
{
    InvestmentConfig config;
    const QUuid id = QUuid::createUuid();
    config.categories = {InvestmentCategory{id, QStringLiteral("first"), {}, 0, {}, {}, {}},
                         InvestmentCategory{id, QStringLiteral("second"), {}, 1, {}, {}, {}}};
    // Asserted first, because the next line reads through the pointer.
    ASSERT_NE(config.category(id), nullptr);
    EXPECT_EQ(config.category(id)->name, QStringLiteral("first"));
    EXPECT_EQ(config.category(QUuid::createUuid()), nullptr);
}

// Choices made by hand refer to a category by id. If the starter ids were drawn anew on each call,
// a stored choice would no longer find its category.
TEST(InvestmentConfigTest, TheStarterCategoriesKeepTheirIdsFromOneCallToTheNext)
{
    const QList<InvestmentCategory> first = InvestmentConfig::defaultCategories();
    EXPECT_EQ(first, InvestmentConfig::defaultCategories());
    QSet<QUuid> ids;
    // Counted beside the set: a repeated id would leave the set smaller than the count. The sum is
    // 4 categories + 6 rules + 6 conditions = 16.
    qsizetype count = 0;
    for (const InvestmentCategory &category : first) {
        ids.insert(category.id);
        ++count;
        for (const InvestmentRule &rule : category.rules) {
            ids.insert(rule.id);
            ++count;
            for (const InvestmentCondition &condition : rule.conditions) {
                ids.insert(condition.id);
                ++count;
            }
        }
    }
    // Four categories, six rules of one condition each, no id twice and none null.
    EXPECT_EQ(count, 16);
    EXPECT_EQ(ids.size(), 16);
    EXPECT_FALSE(ids.contains(QUuid()));
}

struct BadMemberCase
{
    const char *name;
    QByteArray json;
    // The place the message must contain, from the top of the settings down to the bad member,
    // with list positions counted from 0.
    const char *path;
};

class BadMemberTest : public testing::TestWithParam<BadMemberCase>
{};

// One wrong member names where it stands, so the settings can say what to mend.
TEST_P(BadMemberTest, TheErrorNamesTheKeyPathOfTheBadMember)
{
    // Decodes the whole settings rather than the config alone, which is why the expected paths
    // begin with "investments".
    try {
        json::decode<InvestmentSettings>(GetParam().json);
        ADD_FAILURE() << "read";
    } catch (const json::DecodeError &error) {
        EXPECT_TRUE(error.message().contains(QLatin1String(GetParam().path))) << error.message().toStdString();
    }
}

// The three cases go wrong at different depths: an unknown operator inside a condition, a choice
// that is no id, and a slot given as text. For the choice the test asks for the path to `manual`
// and not for the issue's key in it.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadMemberTest,
    testing::Values(
        BadMemberCase{"AnOperator",
                      R"({"investments":{"categories":[{"id":"6F1C1A3E-0000-4000-8000-000000000001","name":"N","details":"","slot":0,)"
                      R"("rules":[{"id":"6F1C1A3E-0000-4000-8000-000000000002","conditions":[{"id":"6F1C1A3E-0000-4000-8000-000000000003",)"
                      R"("field":"label","op":"like","value":"x"}]}]}],"manual":{}}})",
                      "investments.categories[0].rules[0].conditions[0].op"},
        BadMemberCase{"AManualChoice", R"({"investments":{"categories":[],"manual":{"I_1":"not an id"}}})", "investments.manual"},
        BadMemberCase{"ASlot", R"({"investments":{"categories":[{"id":"6F1C1A3E-0000-4000-8000-000000000001","name":"N",)"
                               R"("details":"","slot":"one","rules":[]}],"manual":{}}})",
                      "investments.categories[0].slot"}),
    [](const testing::TestParamInfo<BadMemberCase> &param) { return std::string(param.param.name); });

// The outcome is kept by the pattern's text, since patternState() is given nothing else.
TEST(InvestmentPatternTest, APatternThatRunsPastTheTimeLimitHoldsForNoIssueFromThenOn)
{
    // Nested repetition over a text that almost matches backtracks without end in a plain engine.
    const QString runaway = QStringLiteral("^(a+)+$");
    InvestmentCondition condition{QUuid::createUuid(), QStringLiteral("title"), std::nullopt, QStringLiteral("matches"), runaway};
    InvestmentItem almost;
    // Forty letters can be cut into runs in 2^39 ways, and the closing "!" makes each of them fail
    // at the end of the text.
    almost.title = QString(40, u'a') + u'!';
    // This must come before the first match: compiling finds nothing wrong with the pattern, and
    // the state changes once a match has been tried.
    EXPECT_EQ(investments::patternState(runaway), investments::PatternState::Fine);
    EXPECT_FALSE(investments::conditionMet(condition, almost));
    EXPECT_EQ(investments::patternState(runaway), investments::PatternState::RanOut);
    // Even a text it would match quickly: the pattern is known to run away.
    InvestmentItem plain;
    plain.title = QStringLiteral("aaa");
    EXPECT_FALSE(investments::conditionMet(condition, plain));
}

// Anchors hold for the whole title and letters match in either case.
TEST(InvestmentPatternTest, PatternsMatchIgnoringCaseAndOneThatDoesNotCompileNeverHolds)
{
    const auto holds = [](const char *pattern, const char *title) {
        InvestmentItem item;
        item.title = QString::fromUtf8(title);
        return investments::conditionMet(
            InvestmentCondition{QUuid::createUuid(), QStringLiteral("title"), std::nullopt, QStringLiteral("matches"), QString::fromUtf8(pattern)},
            item);
    };
    EXPECT_TRUE(holds("^fix", "FIX the build"));
    // The spaces around the pattern are dropped first. Kept, the one after "$" would ask for a
    // character beyond the end, and nothing would match.
    EXPECT_TRUE(holds("  build$ ", "Fix the Build"));
    EXPECT_FALSE(holds("^build", "Fix the build"));
    // The title is the very text of the pattern, so falling back to a plain search would make this
    // hold.
    EXPECT_FALSE(holds("(unclosed", "(unclosed"));
    // Invalid is a different state from RanOut, so a faulty pattern can be told from a slow one.
    EXPECT_EQ(investments::patternState(QStringLiteral("(unclosed")), investments::PatternState::Invalid);
}

} // namespace
