// The slices of the organisation settings: registration, places and team files, typed access, what
// travels in team data and what stays on this device, and the members of a stored record that no
// registered slice reads.
#include "harness/HarnessConfig.h"
#include "leave/LeavePolicy.h"
#include "org/OrgConfig.h"
#include "org/OrgConfigSlices.h"
#include "metrics/RecapCadence.h"
#include "RegisteredSlices.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

//! A feature that is not part of the application: its slice owns "lanes" and "laneLimit".
struct LaneSettings
{
    QStringList lanes;
    // An unset limit is left out of the written record altogether: a slice set with std::nullopt
    // encodes as "lanes" alone.
    std::optional<int> laneLimit;

    friend bool operator==(const LaneSettings &, const LaneSettings &) = default;

    // The order of this table is the order in which the keys are written. A record stored with
    // "laneLimit" before "lanes" comes back from encode with "lanes" first.
    static constexpr auto fields = std::tuple{json::defaulted("lanes", &LaneSettings::lanes),
                                              json::optional("laneLimit", &LaneSettings::laneLimit)};
};

//! A slice that claims a key the harness slice owns.
struct ClashingSettings
{
    // The type differs from what the harness slice keeps under this key, so the refusal rests on
    // the key's name. In a registry without the harness slice the key is free, which lets another
    // test use this type to clash over a file only.
    std::optional<QString> harness;
    friend bool operator==(const ClashingSettings &, const ClashingSettings &) = default;
    static constexpr auto fields = std::tuple{json::optional("harness", &ClashingSettings::harness)};
};

//! A slice that claims one of the filters' keys.
struct FilterClashSettings
{
    // The filters are plain members of OrgConfig and not a slice, yet their keys are reserved in
    // the same way.
    QStringList excludedRepos;
    friend bool operator==(const FilterClashSettings &, const FilterClashSettings &) = default;
    static constexpr auto fields = std::tuple{json::defaulted("excludedRepos", &FilterClashSettings::excludedRepos)};
};

} // namespace

TEST(OrgConfigSlices, ASliceIsRegisteredOnceAndAKeyHasOneOwner)
{
    OrgConfigSlices slices = registeredSlices(); // a copy of its own, to add to
    // Taken before any attempt, so it serves twice: to show that the refusals added no keys, and
    // as the offset at which the keys of the accepted slice begin.
    const QStringList before = slices.knownKeys();

    EXPECT_FALSE(slices.add<LeaveSettings>()) << "registered twice";
    EXPECT_FALSE(slices.add<ClashingSettings>()) << "a key the harness slice owns";
    EXPECT_FALSE(slices.add<FilterClashSettings>()) << "a key of the filters";
    EXPECT_EQ(slices.knownKeys(), before) << "a refused slice changes nothing";
    EXPECT_FALSE(slices.contains(orgconfig::sliceId<ClashingSettings>()));

    EXPECT_TRUE(slices.add<LaneSettings>());
    EXPECT_TRUE(slices.contains(orgconfig::sliceId<LaneSettings>()));
    // LaneSettings gives no place, so its two keys land behind those already known, in the order
    // of its fields table.
    EXPECT_EQ(slices.knownKeys().mid(before.size()), (QStringList{"lanes", "laneLimit"}));
    EXPECT_FALSE(slices.add<LaneSettings>());
}

TEST(OrgConfigSlices, ASliceReadsAsItsDefaultsUntilSetAndASliceBackAtItsDefaultsIsNotHeld)
{
    // No registry takes part in this test: get, set and change find a slice by its type alone.
    // Registration matters once a record is decoded or encoded.
    OrgConfig config;
    EXPECT_EQ(config.get<LaneSettings>(), LaneSettings{});
    EXPECT_FALSE(config.holds(orgconfig::sliceId<LaneSettings>()));

    config.set(LaneSettings{{QStringLiteral("Doing")}, 3});
    EXPECT_EQ(config.get<LaneSettings>().laneLimit, 3);
    EXPECT_FALSE(config.isEmpty());
    OrgConfig other;
    // The slice counts in the comparison of two configs, so a config that holds lanes differs from
    // a fresh one until the same values are put in through change.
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

    // Setting the default value drops the slice rather than storing a default copy. That is what
    // lets isEmpty hold again and makes the config equal to one that was never touched.
    config.set(LaneSettings{});
    EXPECT_FALSE(config.holds(orgconfig::sliceId<LaneSettings>()));
    EXPECT_TRUE(config.isEmpty());
    EXPECT_EQ(config, OrgConfig{});
}

TEST(OrgConfigSlices, MembersNoSliceReadsAreKeptAndWrittenAfterTheKnownOnesInTheirOrder)
{
    const OrgConfigSlices slices = registeredSlices();
    // Known and unknown members are mixed on purpose: "laterFirst" and "laterSecond" have no
    // slice, and they stand before and between the filter, leave and recap members.
    const QByteArray stored = R"({"laterFirst":{"a":[1,{"b":null}]},"excludedRepos":["acme/api"],)"
                              R"("leave":{"allowance":20},"laterSecond":"x","recap":{"days":7,"anchor":0}})";
    const OrgConfig config = slices.decode(stored);
    ASSERT_EQ(config.otherMembers().size(), 2);
    EXPECT_EQ(config.otherMembers().at(0).key, QStringLiteral("laterFirst"));
    // The nested value is compared as text, so a member nobody reads has to keep its inner
    // structure, including the null.
    EXPECT_EQ(config.otherMembers().at(0).json, QByteArray(R"({"a":[1,{"b":null}]})"));
    EXPECT_EQ(config.get<LeaveSettings>().leave->allowance, 20);
    EXPECT_FALSE(config.isEmpty());

    const QByteArray written = slices.encode(config);
    // The filters' key moves to the front although "laterFirst" was stored before it. Together
    // with the next check this pins both ends of the record and leaves the known slices in
    // between.
    EXPECT_TRUE(written.startsWith(R"({"excludedRepos":["acme/api"],)"));
    EXPECT_TRUE(written.endsWith(R"("laterFirst":{"a":[1,{"b":null}]},"laterSecond":"x"})")) << written.constData();
    // Equality covers the unknown members too, so a round trip may lose neither them nor the known
    // values. Encoding a second time must then give the same bytes.
    EXPECT_EQ(slices.decode(written), config);
    EXPECT_EQ(slices.encode(slices.decode(written)), written) << "the order is stable";

    // Only unknown members: still a record to keep.
    EXPECT_FALSE(slices.decode(R"({"laterFirst":1})").isEmpty());
}

TEST(OrgConfigSlices, ARecordReadBeforeItsSliceWasRegisteredKeepsTheSlicesKeysUntilTheSliceIsSet)
{
    const QByteArray stored = R"({"excludedRepos":[],"excludedAuthors":[],"includedAuthors":[],)"
                              R"("reposWithoutReview":[],"laneLimit":5,"lanes":["Doing"],"other":true})";
    // A registry without slices still reads the four filter keys, so only "laneLimit", "lanes" and
    // "other" are left over as kept members.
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
    // Setting the slice has to displace both kept members, including the one the new value leaves
    // out. Otherwise the stored limit of 5 would be written beside the new lanes and come back on
    // the next read.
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
        // The start of the path that the error must report, with a dot before a member and an
        // index in brackets for a list element.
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
            // Reached only when decode returns normally, so a shape that is wrongly accepted fails
            // the test instead of passing unnoticed.
            ADD_FAILURE() << "decoded";
        } catch (const json::DecodeError &error) {
            // Only the beginning is compared, so an error that points deeper than
            // "otherHarnesses[0]", to a member of that element, passes as well.
            EXPECT_TRUE(error.path().startsWith(QString::fromLatin1(test.path))) << error.path().toStdString();
        }
    }
    // Without the slice registered, the same members are only kept.
    EXPECT_EQ(OrgConfigSlices().decode(R"({"leave":{"allowance":"lots"}})").otherMembers().size(), 1);
}

namespace {

//! A slice that travels in a team file, with a date in it and a seed for a move.
struct BoardSettings
{
    // Kept as raw text, but objectText limits it to a JSON object: a team file holding "[1]"
    // raises a DecodeError.
    std::optional<json::RawJson> board;
    friend bool operator==(const BoardSettings &, const BoardSettings &) = default;
    static constexpr auto fields = std::tuple{json::optional("board", &BoardSettings::board, json::objectText)};
};

BoardSettings seedBoard()
{
    return BoardSettings{json::RawJson{R"({"seeded":true})"}};
}

// Registers the board with a place, a file, a label, a date key and a seed. The tests below share
// it, so each clash they try is a clash with these values.
SliceKeeping<BoardSettings> boardKeeping()
{
    return {.place = 5,
            .file = QStringLiteral(".dovrin/board.json"),
            .label = QStringLiteral("the board"),
            .dateKeys = {QStringLiteral("since")},
            .seed = &seedBoard};
}

} // namespace

TEST(OrgConfigSlices, TheStoredOrderFollowsThePlacesWhateverOrderTheFeaturesRegisterIn)
{
    // The features' own registration functions, first to last and last to first.
    using Register = void (*)(OrgConfigSlices &);
    const QList<Register> features{&orgsettings::registerSlices,     &datessettings::registerSlices,
                                   &leave::registerSlices,           &issueworkflow::registerSlices,
                                   &harnesssettings::registerSlices, &metricssettings::registerSlices,
                                   &investments::registerSlices,     &fieldviews::registerSlices};
    OrgConfigSlices forwards;
    OrgConfigSlices backwards;
    // One pass fills both registries from opposite ends: with i = 0, forwards gets the
    // organisation settings while backwards gets the field views.
    for (qsizetype i = 0; i < features.size(); ++i) {
        features.at(i)(forwards);
        features.at(features.size() - 1 - i)(backwards);
    }
    // The first five keys belong to the filters and come before those of the slices. The others
    // must follow the features' places, as the two registration orders have nothing else in
    // common.
    const QStringList expected{"excludedRepos", "excludedAuthors", "includedAuthors", "reposWithoutReview",
                               "focusRepos",    "investments",     "issueWorkflow",   "workWeek",
                               "leave",         "harness",         "otherHarnesses",  "fieldViews",
                               "goals",         "authoring",       "recap",           "repoProjects",
                               "scorecard"};
    EXPECT_EQ(forwards.knownKeys(), expected);
    EXPECT_EQ(backwards.knownKeys(), expected);

    // A slice without a place goes after every placed one, whenever it registers.
    ASSERT_TRUE(backwards.add<LaneSettings>());
    EXPECT_EQ(backwards.knownKeys().mid(expected.size()), (QStringList{"lanes", "laneLimit"}));
    ASSERT_TRUE(backwards.add<BoardSettings>(boardKeeping()));
    // The index is 5 because the filters' five keys take 0 to 4. The place is a rank among the
    // slices and not a position in this list; the two numbers merely coincide here.
    EXPECT_EQ(backwards.knownKeys().indexOf(u"board"_qs), 5) << "place 5 comes before every feature's";
}

TEST(OrgConfigSlices, APlaceAndATeamFileHaveOneOwnerAndAFileHoldsOneKey)
{
    struct Case
    {
        const char *name;
        std::function<bool(OrgConfigSlices &)> add;
    };
    // Each case breaks one rule and keeps clear of the others. The last one, for instance, takes a
    // free place and an unused file, so only the two keys of LaneSettings can be the reason for
    // the refusal.
    const Case cases[] = {
        {"a place taken", [](OrgConfigSlices &s) { return s.add<LaneSettings>({.place = 5}); }},
        {"a file taken",
         [](OrgConfigSlices &s) { return s.add<ClashingSettings>({.file = QStringLiteral(".dovrin/board.json")}); }},
        {"a file for two keys",
         [](OrgConfigSlices &s) { return s.add<LaneSettings>({.place = 6, .file = QStringLiteral(".dovrin/lanes.json")}); }},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // A new registry for each case, so that a slice wrongly accepted in one cannot change the
        // result of the next.
        OrgConfigSlices slices;
        ASSERT_TRUE(slices.add<BoardSettings>(boardKeeping()));
        EXPECT_FALSE(test.add(slices));
        EXPECT_FALSE(slices.contains(orgconfig::sliceId<LaneSettings>()));
        EXPECT_FALSE(slices.contains(orgconfig::sliceId<ClashingSettings>()));
        EXPECT_EQ(slices.knownKeys().size(), 6) << "the filters' five keys and the board's";
    }
    OrgConfigSlices slices;
    ASSERT_TRUE(slices.add<BoardSettings>(boardKeeping()));
    // The same slice and place as in the last refused case, now without the file, which shows that
    // two keys are a problem only for a slice that has a file.
    EXPECT_TRUE(slices.add<LaneSettings>({.place = 6})) << "a free place, no file";
}

TEST(OrgConfigSlices, ATeamFileHoldsTheValueOfItsSlicesKeyAndNoneAtTheDefaults)
{
    OrgConfigSlices slices;
    ASSERT_TRUE(slices.add<BoardSettings>(boardKeeping()));
    ASSERT_TRUE(slices.add<LaneSettings>());
    ASSERT_EQ(slices.teamFiles().size(), 1) << "the lanes stay on this device";
    EXPECT_EQ(slices.teamFiles().first().path, u".dovrin/board.json"_qs);
    EXPECT_EQ(slices.teamFiles().first().label, u"the board"_qs);
    EXPECT_EQ(slices.teamFiles().first().dateKeys, QStringList{u"since"_qs});

    OrgConfig config;
    EXPECT_FALSE(slices.teamFileValue(u".dovrin/board.json"_qs, config)) << "defaults: no file";
    config.set(BoardSettings{json::RawJson{R"({"columns":3})"}});
    // The file holds the bare value, without the "board" key around it. The path already tells
    // which key it belongs to, which is why a file can serve only one.
    EXPECT_EQ(slices.teamFileValue(u".dovrin/board.json"_qs, config), QByteArray(R"({"columns":3})"));
    EXPECT_FALSE(slices.teamFileValue(u".dovrin/other.json"_qs, config)) << "no slice travels there";

    OrgConfig read;
    // The counterpart of teamFileValue: it takes the bare value and sets the slice that owns the
    // path in the given config.
    slices.readTeamFile(u".dovrin/board.json"_qs, R"({"columns":3})", read);
    EXPECT_EQ(read.get<BoardSettings>(), config.get<BoardSettings>());
    EXPECT_THROW(slices.readTeamFile(u".dovrin/board.json"_qs, "[1]", read), json::DecodeError);
    EXPECT_EQ(read.get<BoardSettings>(), config.get<BoardSettings>()) << "a file that does not read changes nothing";
    // A path that no slice owns is passed over without an exception, and the config stays as it
    // was.
    slices.readTeamFile(u".dovrin/other.json"_qs, "{}", read);
    EXPECT_EQ(read, config);

    // A move writes the seed of a slice at its defaults, and leaves a set one as it is.
    EXPECT_EQ(slices.seeded(OrgConfig{}).get<BoardSettings>(), seedBoard());
    EXPECT_EQ(slices.seeded(config).get<BoardSettings>(), config.get<BoardSettings>());
}

TEST(OrgConfigSlices, SlicesWithAFileTravelAndTheOthersStayLocal)
{
    OrgConfigSlices slices;
    ASSERT_TRUE(slices.add<BoardSettings>(boardKeeping()));
    ASSERT_TRUE(slices.add<LaneSettings>());
    OrgConfig team;
    team.set(BoardSettings{json::RawJson{R"({"columns":3})"}});
    // The team config also carries lanes, although that slice has no file. They are the bait: they
    // must not reach the local settings below.
    team.set(LaneSettings{{QStringLiteral("Team")}, std::nullopt});
    OrgConfig local;
    local.set(LaneSettings{{QStringLiteral("Local")}, 2});

    // Starting from the local config matters, because copyTeamSlices replaces only slices with a
    // file. The lanes therefore stay "Local" with a limit of 2, while the board comes from the
    // team.
    OrgConfig laid = local;
    slices.copyTeamSlices(team, laid);
    EXPECT_EQ(laid.get<BoardSettings>(), team.get<BoardSettings>());
    EXPECT_EQ(laid.get<LaneSettings>(), local.get<LaneSettings>());
    // Comparing before and after gives the paths to write. Only the board was added, so its file
    // alone is listed, and comparing a config with itself lists none.
    EXPECT_EQ(slices.changedTeamFiles(local, laid), QStringList{u".dovrin/board.json"_qs});
    EXPECT_TRUE(slices.changedTeamFiles(laid, laid).isEmpty());

    // The two differ in the board only, which this comparison ignores. Against the team config the
    // lanes differ as well, and that does count.
    EXPECT_FALSE(slices.localSlicesDiffer(local, laid));
    EXPECT_TRUE(slices.localSlicesDiffer(local, team));
    OrgConfig kept;
    // The opposite selection: the lanes are copied and the board is left behind, so the target
    // does not even hold that slice.
    slices.copyLocalSlices(team, kept);
    EXPECT_EQ(kept.get<LaneSettings>(), team.get<LaneSettings>());
    EXPECT_FALSE(kept.holds(orgconfig::sliceId<BoardSettings>()));
}
