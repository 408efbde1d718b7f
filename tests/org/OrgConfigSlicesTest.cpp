// The slices of the organisation settings: registration, typed access, and the members of a stored
// record that no registered slice reads.
#include "org/HarnessConfig.h"
#include "org/LeavePolicy.h"
#include "org/OrgConfig.h"
#include "org/OrgConfigSlices.h"
#include "org/RecapCadence.h"
#include "RegisteredSlices.h"

#include <gtest/gtest.h>

namespace {

//! A feature that is not part of the application: its slice owns "lanes" and "laneLimit".
struct LaneSettings
{
    QStringList lanes;
    std::optional<int> laneLimit;

    friend bool operator==(const LaneSettings &, const LaneSettings &) = default;

    static constexpr auto fields = std::tuple{json::defaulted("lanes", &LaneSettings::lanes),
                                              json::optional("laneLimit", &LaneSettings::laneLimit)};
};

//! A slice that claims a key the harness slice owns.
struct ClashingSettings
{
    std::optional<QString> harness;
    friend bool operator==(const ClashingSettings &, const ClashingSettings &) = default;
    static constexpr auto fields = std::tuple{json::optional("harness", &ClashingSettings::harness)};
};

//! A slice that claims one of the filters' keys.
struct FilterClashSettings
{
    QStringList excludedRepos;
    friend bool operator==(const FilterClashSettings &, const FilterClashSettings &) = default;
    static constexpr auto fields = std::tuple{json::defaulted("excludedRepos", &FilterClashSettings::excludedRepos)};
};

} // namespace

TEST(OrgConfigSlices, ASliceIsRegisteredOnceAndAKeyHasOneOwner)
{
    OrgConfigSlices slices = registeredSlices(); // a copy of its own, to add to
    const QStringList before = slices.knownKeys();

    EXPECT_FALSE(slices.add<LeaveSettings>()) << "registered twice";
    EXPECT_FALSE(slices.add<ClashingSettings>()) << "a key the harness slice owns";
    EXPECT_FALSE(slices.add<FilterClashSettings>()) << "a key of the filters";
    EXPECT_EQ(slices.knownKeys(), before) << "a refused slice changes nothing";
    EXPECT_FALSE(slices.contains(orgconfig::sliceId<ClashingSettings>()));

    EXPECT_TRUE(slices.add<LaneSettings>());
    EXPECT_TRUE(slices.contains(orgconfig::sliceId<LaneSettings>()));
    EXPECT_EQ(slices.knownKeys().mid(before.size()), (QStringList{"lanes", "laneLimit"}));
    EXPECT_FALSE(slices.add<LaneSettings>());
}

TEST(OrgConfigSlices, ASliceReadsAsItsDefaultsUntilSetAndASliceBackAtItsDefaultsIsNotHeld)
{
    OrgConfig config;
    EXPECT_EQ(config.get<LaneSettings>(), LaneSettings{});
    EXPECT_FALSE(config.holds(orgconfig::sliceId<LaneSettings>()));

    config.set(LaneSettings{{QStringLiteral("Doing")}, 3});
    EXPECT_EQ(config.get<LaneSettings>().laneLimit, 3);
    EXPECT_FALSE(config.isEmpty());
    OrgConfig other;
    EXPECT_NE(config, other);
    other.change<LaneSettings>([](LaneSettings &s) {
        s.lanes = {QStringLiteral("Doing")};
        s.laneLimit = 3;
    });
    EXPECT_EQ(config, other);

    // A copy is a value of its own.
    OrgConfig copy = config;
    copy.change<LaneSettings>([](LaneSettings &s) { s.laneLimit = 4; });
    EXPECT_EQ(config.get<LaneSettings>().laneLimit, 3);

    config.set(LaneSettings{});
    EXPECT_FALSE(config.holds(orgconfig::sliceId<LaneSettings>()));
    EXPECT_TRUE(config.isEmpty());
    EXPECT_EQ(config, OrgConfig{});
}

TEST(OrgConfigSlices, MembersNoSliceReadsAreKeptAndWrittenAfterTheKnownOnesInTheirOrder)
{
    const OrgConfigSlices slices = registeredSlices();
    const QByteArray stored = R"({"laterFirst":{"a":[1,{"b":null}]},"excludedRepos":["acme/api"],)"
                              R"("leave":{"allowance":20},"laterSecond":"x","recap":{"days":7,"anchor":0}})";
    const OrgConfig config = slices.decode(stored);
    ASSERT_EQ(config.otherMembers().size(), 2);
    EXPECT_EQ(config.otherMembers().at(0).key, QStringLiteral("laterFirst"));
    EXPECT_EQ(config.otherMembers().at(0).json, QByteArray(R"({"a":[1,{"b":null}]})"));
    EXPECT_EQ(config.get<LeaveSettings>().leave->allowance, 20);
    EXPECT_FALSE(config.isEmpty());

    const QByteArray written = slices.encode(config);
    EXPECT_TRUE(written.startsWith(R"({"excludedRepos":["acme/api"],)"));
    EXPECT_TRUE(written.endsWith(R"("laterFirst":{"a":[1,{"b":null}]},"laterSecond":"x"})")) << written.constData();
    EXPECT_EQ(slices.decode(written), config);
    EXPECT_EQ(slices.encode(slices.decode(written)), written) << "the order is stable";

    // Only unknown members: still a record to keep.
    EXPECT_FALSE(slices.decode(R"({"laterFirst":1})").isEmpty());
}

TEST(OrgConfigSlices, ARecordReadBeforeItsSliceWasRegisteredKeepsTheSlicesKeysUntilTheSliceIsSet)
{
    const QByteArray stored = R"({"excludedRepos":[],"excludedAuthors":[],"includedAuthors":[],)"
                              R"("reposWithoutReview":[],"laneLimit":5,"lanes":["Doing"],"other":true})";
    const OrgConfig readEarly = OrgConfigSlices().decode(stored);
    EXPECT_EQ(readEarly.otherMembers().size(), 3);

    OrgConfigSlices later;
    ASSERT_TRUE(later.add<LaneSettings>());
    // Written in the slice's place, in its table's order, as they were stored.
    EXPECT_EQ(later.encode(readEarly), QByteArray(R"({"excludedRepos":[],"excludedAuthors":[],"includedAuthors":[],)"
                                                  R"("reposWithoutReview":[],"lanes":["Doing"],"laneLimit":5,"other":true})"));
    EXPECT_EQ(later.decode(later.encode(readEarly)).get<LaneSettings>(), (LaneSettings{{QStringLiteral("Doing")}, 5}));

    // Once set, the slice is what is written, and only once.
    OrgConfig edited = readEarly;
    edited.set(LaneSettings{{QStringLiteral("Review")}, std::nullopt});
    EXPECT_EQ(later.encode(edited), QByteArray(R"({"excludedRepos":[],"excludedAuthors":[],"includedAuthors":[],)"
                                               R"("reposWithoutReview":[],"lanes":["Review"],"other":true})"));
}

TEST(OrgConfigSlices, ASliceOfTheWrongShapeFailsTheRecordWithTheKeyPath)
{
    const OrgConfigSlices slices = registeredSlices();
    struct Case
    {
        const char *json;
        const char *path;
    };
    const Case cases[] = {
        {R"({"leave":{"allowance":"lots"},"laterKey":1})", "leave.allowance"},
        {R"({"otherHarnesses":[{"branch":"main"}]})", "otherHarnesses[0]"},
        {R"({"recap":{"days":"7"}})", "recap.days"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.json);
        try {
            slices.decode(QByteArray(test.json));
            ADD_FAILURE() << "decoded";
        } catch (const json::DecodeError &error) {
            EXPECT_TRUE(error.path().startsWith(QString::fromLatin1(test.path))) << error.path().toStdString();
        }
    }
    // Without the slice registered, the same members are only kept.
    EXPECT_EQ(OrgConfigSlices().decode(R"({"leave":{"allowance":"lots"}})").otherMembers().size(), 1);
}
