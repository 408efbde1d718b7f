// The organisation settings record: its coding (absent versus default), equality, and the
// operations on one record.
#include "fieldviews/FieldView.h"
#include "harness/HarnessConfig.h"
#include "investments/InvestmentConfig.h"
#include "metrics/Measurable.h"
#include "org/OrgConfig.h"
#include "org/OrgConfigSlices.h"
#include "RegisteredSlices.h"
#include "metrics/RecapCadence.h"
#include "dates/WorkWeek.h"
#include "foundation/Dates.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace {

// Decoding errors pass through to the caller as json::DecodeError, which the test of wrong shapes
// relies on.
OrgConfig decoded(const char *text)
{
    return registeredSlices().decode(QByteArray(text));
}

// Lists the top-level keys in the order they stand in the text, so a comparison with a list checks
// the order as well. The keys are copied into QString before the parsed document goes away.
QStringList keysOf(const QByteArray &object)
{
    QStringList keys;
    const json::Document document = json::parse(object);
    for (const json::Member &member : document.root().members())
        keys.append(QString::fromUtf8(member.key.data(), qsizetype(member.key.size())));
    return keys;
}

// Branch and repos are absent unless given. An absent repos list is not the same as an empty one:
// the covering test uses it for a harness that serves every repository.
HarnessConfig harness(
    const QString &repo, std::optional<QString> branch = {}, std::optional<QStringList> repos = {})
{
    HarnessConfig h;
    h.repo = repo;
    h.branch = std::move(branch);
    h.repos = std::move(repos);
    return h;
}

} // namespace

// Each row gives a JSON text, whether the record then counts as empty, and a check of what was
// read. A null is treated like a missing key.
TEST(OrgConfigCoding, ReadingFallsBackToDefaultsForMissingAndNullKeys)
{
    struct Case
    {
        const char *json;
        bool empty;
        std::function<void(const OrgConfig &)> check;
    };
    const Case cases[] = {
        { "{}", true, [](const OrgConfig &c) { EXPECT_EQ(c, OrgConfig {}); } },
        { R"({"excludedRepos": null, "otherHarnesses": null, "goals": null, "scorecard": null})", true,
            [](const OrgConfig &c) {
                // A plain set falls back to empty, while goals and scorecard fall back to an
                // absent optional, so that code can tell "never saved" from "saved with nothing in
                // it".
                EXPECT_TRUE(c.excludedRepos.isEmpty());
                EXPECT_FALSE(c.get<GoalSettings>().goals);
                EXPECT_FALSE(c.get<ScorecardSettings>().scorecard);
            } },
        // focusRepos is derived: never read back from a record.
        { R"({"focusRepos": ["acme/api"]})", true, [](const OrgConfig &c) { EXPECT_FALSE(c.focusRepos); } },
        // A saved empty scorecard differs from none.
        { R"({"scorecard": []})", false,
            [](const OrgConfig &c) {
                // The assertion leaves the lambda when the optional is absent, so the next line
                // never dereferences an empty one.
                ASSERT_TRUE(c.get<ScorecardSettings>().scorecard);
                EXPECT_TRUE(c.get<ScorecardSettings>().scorecard->isEmpty());
            } },
        { R"({"excludedRepos": ["acme/api", "acme/web"], "unknownKey": 3})", false,
            [](const OrgConfig &c) {
                EXPECT_EQ(c.excludedRepos, (NameSet { "acme/api", "acme/web" }));
            } },
        { R"({"workWeek": {"days": [2,3,4], "startHour": 8, "endHour": 16}})", false,
            [](const OrgConfig &c) {
                const std::optional<WorkWeek> &week = c.get<WorkWeekSettings>().workWeek;
                ASSERT_TRUE(week);
                EXPECT_EQ(week->days, (QSet<int> { 2, 3, 4 }));
                // Members missing inside a present object stay absent too; they are not filled
                // with an empty map or a default region.
                EXPECT_FALSE(week->dayHours);
                EXPECT_FALSE(week->holidays);
            } },
        { R"({"authoring": {"plan": "Write the plan."}})", false,
            [](const OrgConfig &c) {
                EXPECT_EQ(c.get<AuthoringSettings>().authoring->value(QStringLiteral("plan")), QStringLiteral("Write the plan."));
            } },
    };
    for (const Case &test : cases) {
        // Adds the JSON text to any failure message, since all rows share the same assertions.
        SCOPED_TRACE(test.json);
        const OrgConfig config = decoded(test.json);
        EXPECT_EQ(config.isEmpty(), test.empty);
        test.check(config);
    }
}

// One bad value rejects the whole record instead of being replaced by a default; only missing and
// null keys get defaults. The rows cover wrong types, required members left out (repo, days,
// teams, manual) and values outside what is accepted, such as 2.5 lines or the field name "Label"
// with a capital.
TEST(OrgConfigCoding, AValueOfTheWrongShapeFailsTheRecordAndNamesTheKey)
{
    struct Case
    {
        const char *json;
        // The expected start of the error path, so "goals" also accepts a deeper path such as one
        // ending in prSizeLines. An empty text stands for an error at the root, as when the record
        // is an array.
        const char *path;
    };
    const Case cases[] = {
        { R"({"excludedRepos": "acme/api"})", "excludedRepos" },
        { R"({"excludedAuthors": [1]})", "excludedAuthors" },
        { R"({"otherHarnesses": {}})", "otherHarnesses" },
        { R"({"harness": {"branch": "main"}})", "harness" },
        { R"({"workWeek": {"startHour": 9, "endHour": 17}})", "workWeek" },
        { R"({"goals": {"org": {}}})", "goals" },
        { R"({"goals": {"org": {"prSizeLines": 2.5}, "teams": {}}})", "goals" },
        { R"({"repoProjects": [{"id": "not-a-uuid", "name": "x", "repos": []}]})", "repoProjects" },
        { R"({"investments": {"categories": []}})", "investments" },
        { R"({"recap": {"days": 7, "anchor": "2026-01-05"}})", "recap" },
        { R"({"scorecard": [{"id": "6F1C1A3E-0000-4000-8000-000000000030", "name": "x", "cadence": "daily",
             "unit": "number", "comparison": "atLeast", "values": {}}]})",
            "scorecard[0].cadence" },
        { R"({"investments": {"manual": {}, "categories": [{"id": "6F1C1A3E-0000-4000-8000-000000000001",
             "name": "n", "details": "d", "slot": 0, "rules": [{"id": "6F1C1A3E-0000-4000-8000-000000000002",
             "conditions": [{"id": "6F1C1A3E-0000-4000-8000-000000000003", "field": "Label", "op": "matches",
             "value": "x"}]}]}]}})",
            "investments.categories[0].rules[0].conditions[0].field" },
        { "[]", "" },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.json);
        try {
            decoded(test.json);
            // Reached only when decoding did not throw. It records a failure without leaving the
            // loop, so the remaining rows still run.
            ADD_FAILURE() << "decoded";
        } catch (const json::DecodeError &error) {
            const QString expected = QString::fromLatin1(test.path);
            // The empty path needs its own branch because every string starts with the empty
            // string, so startsWith alone would accept any path for the root case.
            EXPECT_TRUE(expected.isEmpty() ? error.path().isEmpty() : error.path().startsWith(expected))
                << error.path().toStdString();
        }
    }
}

// Lists are written even when empty, while optional settings such as goals or workWeek are left
// out altogether. A slice that began to write its key for an absent value would change the form of
// every record.
TEST(OrgConfigCoding, TheEmptyRecordWritesTheSevenAlwaysWrittenKeys)
{
    const QByteArray text = registeredSlices().encode(OrgConfig {});
    // QStringList compares element by element, so the order of the keys is pinned along with their
    // names.
    EXPECT_EQ(keysOf(text),
        (QStringList { "excludedRepos", "excludedAuthors", "includedAuthors", "reposWithoutReview",
            "otherHarnesses", "fieldViews", "repoProjects" }));
    // Pins the exact bytes, including that no spaces are written between keys and values.
    EXPECT_EQ(text,
        QByteArray(R"({"excludedRepos":[],"excludedAuthors":[],"includedAuthors":[],)"
                   R"("reposWithoutReview":[],"otherHarnesses":[],"fieldViews":[],"repoProjects":[]})"));
}

// Since decoding ignores focusRepos, a record holding nothing else counts as empty here and also
// reads back as empty. The key is for readers of the written text, not for restoring the record.
TEST(OrgConfigCoding, FocusReposIsWrittenWhenPresentButNeverCountsAsContent)
{
    OrgConfig config;
    config.focusRepos = NameSet { "acme/api" };
    EXPECT_TRUE(config.isEmpty());
    EXPECT_TRUE(keysOf(registeredSlices().encode(config)).contains(QStringLiteral("focusRepos")));
}

// The input has line breaks, spaces and a lower-case id, so the output cannot equal it byte for
// byte. The test compares values and looks for fragments in the written text instead.
TEST(OrgConfigCoding, AFullRecordRoundTripsWithFieldsNotReadYetKeptVerbatim)
{
    const QByteArray stored = R"({
        "excludedRepos": ["Acme/API"], "excludedAuthors": ["alice"], "includedAuthors": ["renovate[bot]"],
        "reposWithoutReview": ["acme/docs"],
        "investments": {"categories": [{"id": "6f1c1a3e-0000-4000-8000-000000000001", "name": "New things",
            "details": "d", "slot": 0, "rules": [{"id": "6F1C1A3E-0000-4000-8000-000000000002", "conditions": [
                {"id": "6F1C1A3E-0000-4000-8000-000000000003", "field": "label", "op": "matches", "value": "^bug$"}]}],
            "target": 0.25}],
            "manual": {"I_1": "6F1C1A3E-0000-4000-8000-000000000001"},
            "tracking": {"projectField": {"projectNumber": 4, "projectTitle": "Roadmap", "field": "Investment"}}},
        "issueWorkflow": {"projectNumber": 3, "inProgressStatuses": ["Doing"], "fallBackToPullRequests": false,
            "laterKey": {"kept": true}},
        "workWeek": {"days": [2, 3, 4, 5, 6], "startHour": 9, "endHour": 17, "dayHours": {"6": {"start": 9, "end": 13}},
            "holidays": {"country": "GB", "subdivision": "GB-SCT"}},
        "leave": {"yearStartMonth": 4, "allowance": 25, "carryOver": 5},
        "harness": {"repo": "acme/harness", "branch": "main", "repos": ["api"], "laterKey": 1},
        "otherHarnesses": [{"repo": "acme/plans"}],
        "fieldViews": [{"id": "6F1C1A3E-0000-4000-8000-000000000010", "name": "Triage",
            "columns": ["status", "owner"], "filters": {"state": "open"}}],
        "goals": {"org": {"cycleTimeHours": 24}, "teams": {"platform": {"prSizeLines": 400}}},
        "authoring": {"plan": "Plan it."},
        "recap": {"days": 7, "anchor": 788572800},
        "repoProjects": [{"id": "6F1C1A3E-0000-4000-8000-000000000020", "name": "Web", "repos": ["acme/web"]}],
        "scorecard": [{"id": "6F1C1A3E-0000-4000-8000-000000000030", "name": "Hires", "cadence": "monthly",
            "unit": "number", "comparison": "atLeast", "values": {"2025-01-01": 2}}]
    })";
    const OrgConfig config = registeredSlices().decode(stored);
    const QByteArray written = registeredSlices().encode(config);
    // Writing loses nothing that equality can see.
    EXPECT_EQ(registeredSlices().decode(written), config);
    // After one pass the form is settled: reading and writing again gives the same bytes, so a
    // record does not keep changing each time it is saved.
    EXPECT_EQ(registeredSlices().encode(registeredSlices().decode(written)), written);

    // What later features read is carried through untouched.
    for (const char *kept :
        { R"("laterKey":{"kept":true})", R"("carryOver":5)", R"("laterKey":1)",
            R"("columns":["status","owner"])", R"("filters":{"state":"open"})",
            R"("tracking":{"projectField":{"projectNumber":4,"projectTitle":"Roadmap","field":"Investment"}})",
            R"("dayHours":{"6":{"start":9,"end":13}})" })
        EXPECT_TRUE(written.contains(kept)) << kept;
    // Identifiers are written upper-case whatever case they were read in.
    EXPECT_TRUE(written.contains("6F1C1A3E-0000-4000-8000-000000000001"));
    // This is the check that proves the change of case. The same id also appears in upper case
    // under "manual" in the input, so finding the upper-case form alone would not show that the
    // category's id was converted.
    EXPECT_FALSE(written.contains("6f1c1a3e"));
    // The spelling a name was stored with is kept.
    EXPECT_TRUE(written.contains(R"("excludedRepos":["Acme/API"])"));
    // Dates stay in the object store's form: seconds since 2001-01-01.
    EXPECT_EQ(config.get<RecapSettings>().recap->anchor, QDateTime(QDate(2025, 12, 28), QTime(0, 0), QTimeZone::utc()));
    // From 2001-01-01 to 2025-12-28 there are 9127 days, and 9127 times 86400 gives 788572800.
    EXPECT_TRUE(written.contains(R"("recap":{"days":7,"anchor":788572800)"));
    // The lookup compares ids as values, so the case in which an id was spelt plays no part here.
    EXPECT_EQ(config.get<InvestmentSettings>().investments->manual.value(QStringLiteral("I_1")),
        QUuid::fromString(QStringLiteral("6F1C1A3E-0000-4000-8000-000000000001")));
}

// Lookup ignores case but equality does not, so two sets can contain the same names for every
// lookup and still be unequal.
TEST(OrgConfigNames, NamesCompareWithoutCaseAndKeepTheirStoredSpelling)
{
    NameSet set { "org/api" };
    EXPECT_TRUE(set.contains(QStringLiteral("Org/API")));
    // A name that differs only in case is already present: insert reports false and the first
    // spelling stays, as the next line confirms.
    EXPECT_FALSE(set.insert(QStringLiteral("ORG/api")));
    EXPECT_EQ(set.sorted(), QStringList { "org/api" });
    EXPECT_EQ(set.storedSpelling(u"Org/Api"), QStringLiteral("org/api"));
    EXPECT_FALSE(set.contains(QStringLiteral("api"))); // a bare name is another repository
    // Toggling finds the stored org/api despite the different case and removes it. Matching by
    // exact spelling would have added a second entry.
    set.toggle(QStringLiteral("Org/API"));
    EXPECT_TRUE(set.isEmpty());

    // Equality looks at the spellings, so that respelling a name still counts as a change.
    EXPECT_NE((NameSet { "org/api" }), (NameSet { "Org/API" }));
    // The order in which names were added does not count.
    EXPECT_EQ((NameSet { "a", "b" }), (NameSet { "b", "a" }));
}

// Login names that look like bots are excluded without being listed, others only when they are in
// excludedAuthors. "robot" is the near miss: it ends in the letters "bot" but has neither the
// brackets nor the hyphen of the two bot rows.
TEST(OrgConfigAuthors, BotsAreLeftOutUnlessBroughtBackAndLoginsIgnoreCase)
{
    OrgConfig config;
    config.excludedAuthors.insert(QStringLiteral("Alice"));
    struct Case
    {
        const char *login;
        bool excluded;
    };
    for (const Case &test :
        { Case { "renovate[bot]", true }, Case { "Dependabot-Bot", true }, Case { "Alice", true },
            Case { "alice", true }, Case { "bob", false }, Case { "robot", false } }) {
        SCOPED_TRACE(test.login);
        EXPECT_EQ(config.excludesAuthor(QString::fromLatin1(test.login)), test.excluded);
    }
    // Listing a bot in includedAuthors overrides the rule for that login only, in whatever case it
    // is asked for; the other bot stays excluded.
    config.includedAuthors.insert(QStringLiteral("renovate[bot]"));
    EXPECT_FALSE(config.excludesAuthor(QStringLiteral("Renovate[Bot]")));
    EXPECT_TRUE(config.excludesAuthor(QStringLiteral("Dependabot-Bot")));
}

// A flip changes whether someone is left out, and which set it touches depends on the starting
// state. Bots are out by default and so go through includedAuthors; people are in by default and
// go through excludedAuthors.
TEST(OrgConfigAuthors, FlippingTwiceRestoresWhetherThePersonIsLeftOut)
{
    OrgConfig config;
    config.toggleExcludedAuthor(QStringLiteral("renovate[bot]"));
    EXPECT_EQ(config.includedAuthors, NameSet { "renovate[bot]" });
    EXPECT_TRUE(config.excludedAuthors.isEmpty());
    // The second flip removes the entry instead of adding to excludedAuthors, because the bot rule
    // alone is enough to leave this login out again.
    config.toggleExcludedAuthor(QStringLiteral("Renovate[bot]"));
    EXPECT_TRUE(config.includedAuthors.isEmpty());
    EXPECT_TRUE(config.excludedAuthors.isEmpty());
    EXPECT_TRUE(config.excludesAuthor(QStringLiteral("renovate[bot]")));

    // Nothing excludes this login yet, so the first flip has to list it and the second takes it
    // off the list, again ignoring case.
    config.toggleExcludedAuthor(QStringLiteral("carol"));
    EXPECT_EQ(config.excludedAuthors, NameSet { "carol" });
    config.toggleExcludedAuthor(QStringLiteral("Carol"));
    EXPECT_TRUE(config.excludedAuthors.isEmpty());

    // A bot that sat in excludedAuthors ends in neither set after two flips.
    config.excludedAuthors.insert(QStringLiteral("ci-bot"));
    // ci-bot is excluded twice over, by the list and by its name. After two flips the list entry
    // is gone, yet the login is still left out through its name, so the outcome is restored though
    // the sets are not.
    config.toggleExcludedAuthor(QStringLiteral("ci-bot"));
    config.toggleExcludedAuthor(QStringLiteral("ci-bot"));
    EXPECT_TRUE(config.excludedAuthors.isEmpty());
    EXPECT_TRUE(config.includedAuthors.isEmpty());
}

// The list returned by harnesses() is built from the primary, when there is one, followed by the
// others without those that share its repository.
TEST(OrgConfigHarnesses, ThePrimaryComesFirstAndHidesItsRepeats)
{
    HarnessSettings config;
    config.otherHarnesses = { harness("org/harness", QStringLiteral("plans")), harness("org/other") };
    // With no primary, both others are listed as they stand.
    EXPECT_EQ(config.harnesses().size(), 2);
    config.harness = harness("org/harness", QStringLiteral("main"));
    const QList<HarnessConfig> all = config.harnesses();
    // The size is 2 again for another reason: one primary plus two others, less the one for
    // org/harness that repeats it.
    ASSERT_EQ(all.size(), 2);
    // The branch tells the two org/harness entries apart, since the hidden one has "plans".
    EXPECT_EQ(all[0].branch, QStringLiteral("main"));
    EXPECT_EQ(all[1].repo, QStringLiteral("org/other"));
    // The lookup is by the harness's own repository, not by the repositories it serves.
    EXPECT_EQ(config.harnessForRepo(QStringLiteral("org/other"))->repo, QStringLiteral("org/other"));
    EXPECT_FALSE(config.harnessForRepo(QStringLiteral("org/none")));
}

// The cases give an order of preference: a harness that lists the repository, then one with no
// list, then the first harness even if it lists something else. Only having no harness at all
// gives no result.
TEST(OrgConfigHarnesses, CoveringPicksTheHarnessThatServesTheRepositories)
{
    const HarnessConfig listsApi = harness("org/h1", {}, QStringList { "API" });
    const HarnessConfig listsFull = harness("org/h2", {}, QStringList { "org/api" });
    const HarnessConfig listsWeb = harness("org/a", {}, QStringList { "org/web" });
    // Without a repos list a harness serves any repository, but it gives way to one that names the
    // repository.
    const HarnessConfig servesAll = harness("org/b");
    struct Case
    {
        const char *name;
        std::optional<HarnessConfig> primary;
        QList<HarnessConfig> others;
        QStringList repos;
        std::optional<QString> expected;
    };
    // In the second row "org/api" does not match the bare "api", so org/b is chosen because it has
    // no list. In the last row org/web is asked for first and org/a lists it, so org/a wins
    // although the primary serves everything.
    const Case cases[] = {
        { "bare entry serves full name", listsApi, {}, { "org/api" }, "org/h1" },
        { "full entry does not serve bare name, falls to first", listsFull, { servesAll }, { "api" },
            "org/b" },
        { "A lists web, B serves all", listsWeb, { servesAll }, { "org/api" }, "org/b" },
        { "A alone", listsWeb, {}, { "org/api" }, "org/a" },
        { "no harness", std::nullopt, {}, { "org/api" }, std::nullopt },
        { "first repository decides", servesAll, { listsWeb }, { "org/web", "org/api" }, "org/a" },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        HarnessSettings config;
        config.harness = test.primary;
        config.otherHarnesses = test.others;
        const auto found = config.harnessCovering(test.repos);
        // Wrapping the name in an optional lets the row without a harness be compared with
        // nullopt, and found is dereferenced only when it holds something.
        EXPECT_EQ(found ? std::optional(found->repo) : std::nullopt, test.expected);
    }
}

// Removal keeps the rule that other harnesses never remain without a primary after the primary is
// taken away.
TEST(OrgConfigHarnesses, RemovingThePrimaryPromotesTheFirstOther)
{
    HarnessSettings config;
    config.harness = harness("org/p");
    config.removeHarness(QStringLiteral("org/p"));
    // With no other harness to promote, the primary becomes absent.
    EXPECT_FALSE(config.harness);

    config.harness = harness("org/p");
    config.otherHarnesses = { harness("org/a"), harness("org/b") };
    config.removeHarness(QStringLiteral("org/p"));
    // The promoted harness must also leave the list of others, or it would be held twice: p with
    // [a, b] becomes a with [b].
    EXPECT_EQ(config.harness->repo, QStringLiteral("org/a"));
    ASSERT_EQ(config.otherHarnesses.size(), 1);
    EXPECT_EQ(config.otherHarnesses[0].repo, QStringLiteral("org/b"));

    // Removing a repository that no harness has leaves the settings as they were.
    config.removeHarness(QStringLiteral("org/missing"));
    EXPECT_EQ(config.otherHarnesses.size(), 1);
    // The callback gets a reference to the stored harness, so the edit shows in the settings
    // without saving it back.
    config.updateHarness(QStringLiteral("org/b"), [](HarnessConfig &h) { h.branch = QStringLiteral("dev"); });
    EXPECT_EQ(config.otherHarnesses[0].branch, QStringLiteral("dev"));
}

// Views are matched by id, so renaming one does not create a second, and its place in the list is
// kept.
TEST(OrgConfigFieldViews, SavingReplacesInPlaceOrAppends)
{
    FieldViewSettings config;
    const FieldView a { QUuid::createUuid(), QStringLiteral("A"), {} };
    const FieldView b { QUuid::createUuid(), QStringLiteral("B"), {} };
    config.saveFieldView(a);
    config.saveFieldView(b);
    // This has the id of the first view and a new name. It must replace the entry at index 0,
    // leaving two views and not three.
    config.saveFieldView(FieldView { a.id, QStringLiteral("A2"), {} });
    ASSERT_EQ(config.fieldViews.size(), 2);
    EXPECT_EQ(config.fieldViews[0].name, QStringLiteral("A2"));
    config.removeFieldView(a.id);
    ASSERT_EQ(config.fieldViews.size(), 1);
    EXPECT_EQ(config.fieldViews[0].id, b.id);
}

// Organisation goals come first, then the teams by name: api precedes web although web was added
// first. Only goals that are set give a row, so two organisation goals and one for each team make
// four.
TEST(OrgConfigScorecard, StarterRowsComeFromTheGoalsInOrder)
{
    MetricGoals goals;
    goals.org.cycleTimeHours = 24;
    goals.org.mergedPerWeek = 10;
    goals.teams[QStringLiteral("web")].reworkShare = 0.1;
    goals.teams[QStringLiteral("api")].prSizeLines = 400;
    const QList<Measurable> rows = scorecard::measurablesFromGoals(goals);
    ASSERT_EQ(rows.size(), 4);
    // Throughput leads although cycleTimeHours was assigned first, so the order is fixed by the
    // function. More merged work is better, hence AtLeast; a shorter cycle is better, hence AtMost
    // in the next row.
    EXPECT_EQ(rows[0].metric, ScorecardMetric::Throughput);
    EXPECT_EQ(rows[0].comparison, MeasurableComparison::AtLeast);
    EXPECT_EQ(rows[1].name, QStringLiteral("Cycle time"));
    EXPECT_EQ(rows[1].comparison, MeasurableComparison::AtMost);
    // The id is derived from the team and the metric joined by a bar, with nothing before the bar
    // for the organisation. The same goal therefore gets the same id each time the rows are made.
    EXPECT_EQ(rows[1].id, Measurable::stableUuid(QStringLiteral("|cycleTime")));
    EXPECT_EQ(rows[2].team, QStringLiteral("api"));
    EXPECT_EQ(rows[3].team, QStringLiteral("web"));
    // The goal is a share and the row a percentage, so 0.1 becomes 10. The comparison allows for
    // rounding in that conversion.
    EXPECT_DOUBLE_EQ(*rows[3].target, 10.0);
    EXPECT_EQ(rows[3].id, Measurable::stableUuid(QStringLiteral("web|rework")));
    EXPECT_NE(Measurable::stableUuid(QStringLiteral("|throughput")),
        Measurable::stableUuid(QStringLiteral("|cycleTime")));
    // Goals without any target give no rows at all, not rows without targets.
    EXPECT_TRUE(scorecard::measurablesFromGoals(MetricGoals {}).isEmpty());
}
