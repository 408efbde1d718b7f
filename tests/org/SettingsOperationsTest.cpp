// The named setting changes: where each starts when its setting is absent, and when it stores the
// setting as absent again.
#include "org/OrgConfigStore.h"
#include "support/FeatureSlices.h"
#include "issues/IssueWorkflowSettings.h"
#include "metrics/MetricsSettings.h"
#include "dates/DatesSettings.h"
#include "investments/InvestmentSettings.h"
#include "harness/HarnessSettings.h"
#include "platform/Preferences.h"
#include "storage/UserDatabase.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <memory>

namespace {

const QString acme = QStringLiteral("acme");

// Each test gets a new database and store. Changes go through the store; config() shows the result
// in memory and reread() the result on disk, and the two must agree.
class SettingsOperationsTest : public testing::Test
{
protected:
    SettingsOperationsTest()
        : m_database(std::make_unique<UserDatabase>(m_preferences))
        , m_store(std::make_unique<OrgConfigStore>(*m_database, m_preferences))
    {
        // The feature settings are registered before any test body runs, since the tests read them
        // with get<...>() and reread() decodes with the same slices.
        m_store->addSlices(registerFeatureSlices);
    }

    const OrgConfig &config() const { return m_store->config(acme); }
    //! What a restart would read back.
    OrgConfig reread() const
    {
        // An organisation without a stored row reads as a default OrgConfig, so settings that were
        // cleared altogether can be compared like any others.
        const auto stored = m_database->loadOrgConfigs<json::RawJson>();
        return stored.contains(acme) ? m_store->slices().decode(stored.value(acme).text) : OrgConfig {};
    }

    // The preferences of the test's own folder (DOVRIN_CONFIG_DIR), without a process-wide object.
    Preferences m_preferences;
    // Members are initialised in the order declared, whatever the constructor lists. The database
    // needs m_preferences and the store needs both, so these three must stay in this order.
    std::unique_ptr<UserDatabase> m_database;
    std::unique_ptr<OrgConfigStore> m_store;
};

} // namespace

TEST_F(SettingsOperationsTest, TogglingARepositoryIgnoresCaseAndKeepsTheStoredSpelling)
{
    struct Step
    {
        const char *toggled;
        QStringList expected;
    };
    // The steps share one store, so each expectation builds on the step before. The third adds
    // "Org/API" to an empty set and therefore keeps that spelling; the fifth finds "org/web"
    // through "ORG/WEB" and removes it, leaving "Org/API".
    const Step steps[] = {
        { "org/api", { "org/api" } },
        { "Org/API", {} }, // the same repository: toggles it back in, no second entry
        { "Org/API", { "Org/API" } },
        { "org/web", { "Org/API", "org/web" } },
        { "ORG/WEB", { "Org/API" } },
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.toggled);
        m_store->toggleExcludedRepo(acme, QString::fromLatin1(step.toggled));
        EXPECT_EQ(config().excludedRepos.sorted(), step.expected);
        EXPECT_EQ(reread().excludedRepos.sorted(), step.expected);
    }

    // The list of repositories without review follows the same rule: the second call is the same
    // name in another case and undoes the first.
    m_store->toggleRepoWithoutReview(acme, QStringLiteral("org/docs"));
    m_store->toggleRepoWithoutReview(acme, QStringLiteral("Org/Docs"));
    EXPECT_TRUE(config().reposWithoutReview.isEmpty());
}

// Toggling works from whether the person counts at present, so the same call writes to a different
// set for an ordinary login than for a bot.
TEST_F(SettingsOperationsTest, TogglingAPersonIgnoresCase)
{
    m_store->toggleExcludedPerson(acme, QStringLiteral("Alice"));
    EXPECT_TRUE(config().excludesAuthor(QStringLiteral("alice")));
    m_store->toggleExcludedPerson(acme, QStringLiteral("alice"));
    EXPECT_TRUE(config().excludedAuthors.isEmpty());
    // Once the last setting is undone the organisation has no entry at all, not an entry with
    // empty sets.
    EXPECT_TRUE(m_store->configs().isEmpty());

    // A login ending in "[bot]" is left out from the start. Its first toggle therefore brings it
    // in, by way of includedAuthors, and adds nothing to excludedAuthors.
    m_store->toggleExcludedPerson(acme, QStringLiteral("renovate[bot]"));
    EXPECT_EQ(config().includedAuthors, NameSet { "renovate[bot]" });
    EXPECT_FALSE(config().excludesAuthor(QStringLiteral("Renovate[bot]")));
}

TEST_F(SettingsOperationsTest, InProgressStatusesStartFromTheDefaultWorkflowAndAreAlwaysStored)
{
    // With no workflow stored, the change is applied to a default one: "In Progress" as the only
    // status, no project number and the pull request fallback on. Adding "Review" thus gives two
    // statuses, not one.
    issueworkflow::setInProgressStatus(*m_store, acme, QStringLiteral("Review"), true);
    ASSERT_TRUE(config().get<IssueWorkflowSettings>().issueWorkflow);
    EXPECT_FALSE(config().get<IssueWorkflowSettings>().issueWorkflow->projectNumber);
    EXPECT_EQ(config().get<IssueWorkflowSettings>().issueWorkflow->inProgressStatuses, (QSet<QString> { "In Progress", "Review" }));
    EXPECT_TRUE(config().get<IssueWorkflowSettings>().issueWorkflow->fallBackToPullRequests);

    // Back to absent, so that the next call starts from the default again and not from the set
    // with "Review" in it.
    m_store->resetStoredSettings(acme);
    // Switching the default status on stores the default workflow, which was absent.
    issueworkflow::setInProgressStatus(*m_store, acme, QStringLiteral("In Progress"), true);
    EXPECT_EQ(config().get<IssueWorkflowSettings>().issueWorkflow, IssueWorkflow {});
    EXPECT_EQ(reread().get<IssueWorkflowSettings>().issueWorkflow, IssueWorkflow {});

    // Switching on a status that is there in another case replaces its spelling. The set still has
    // one entry, now "in progress", and lookups go on ignoring case.
    issueworkflow::setInProgressStatus(*m_store, acme, QStringLiteral("in progress"), true);
    EXPECT_EQ(config().get<IssueWorkflowSettings>().issueWorkflow->inProgressStatuses, QSet<QString> { "in progress" });
    EXPECT_TRUE(config().get<IssueWorkflowSettings>().issueWorkflow->isInProgressStatus(u"In Progress"));
    // An empty set is a stored choice that no status counts as in progress. Were it saved as
    // absent, the default "In Progress" would come back on the next read.
    issueworkflow::setInProgressStatus(*m_store, acme, QStringLiteral("IN PROGRESS"), false);
    EXPECT_TRUE(config().get<IssueWorkflowSettings>().issueWorkflow->inProgressStatuses.isEmpty());
    EXPECT_TRUE(reread().get<IssueWorkflowSettings>().issueWorkflow->inProgressStatuses.isEmpty());
}

// Goals have one set of targets for the organisation and one for each team. The setting is present
// while at least one target is left in either place.
TEST_F(SettingsOperationsTest, GoalsBecomeAbsentWhenNoTargetIsLeft)
{
    // The empty third argument selects the organisation's own targets; a team name, as in the next
    // call, selects that team's.
    metricssettings::updateGoals(*m_store, acme, {}, [](MetricGoals::Targets &t) { t.cycleTimeHours = 24; });
    ASSERT_TRUE(config().get<GoalSettings>().goals);
    EXPECT_EQ(config().get<GoalSettings>().goals->org.cycleTimeHours, 24.0);
    EXPECT_TRUE(config().get<GoalSettings>().goals->teams.isEmpty());

    metricssettings::updateGoals(*m_store,
        acme, QStringLiteral("platform"), [](MetricGoals::Targets &t) { t.prSizeLines = 400; });
    EXPECT_EQ(config().get<GoalSettings>().goals->teams.value(QStringLiteral("platform")).prSizeLines, 400);

    // After this the organisation has no target, but "platform" still has 400 lines, so the goals
    // stay. Clearing that one too makes the goals absent and drops the organisation's entry.
    metricssettings::updateGoals(*m_store, acme, {}, [](MetricGoals::Targets &t) { t.cycleTimeHours.reset(); });
    ASSERT_TRUE(config().get<GoalSettings>().goals); // the team still has a target
    metricssettings::updateGoals(*m_store,
        acme, QStringLiteral("platform"), [](MetricGoals::Targets &t) { t.prSizeLines.reset(); });
    EXPECT_FALSE(config().get<GoalSettings>().goals);
    EXPECT_TRUE(m_store->configs().isEmpty());
}

TEST_F(SettingsOperationsTest, TheWorkingWeekIsStoredOnlyWhileItDiffersFromTheDefault)
{
    // The default start hour is 9. Setting it on an absent week gives a value equal to the
    // default, so nothing is stored and no signal is sent.
    QSignalSpy changed(m_store.get(), &OrgConfigStore::configChanged);
    datessettings::updateWorkWeek(*m_store, acme, [](WorkWeek &w) { w.startHour = 9; });
    EXPECT_EQ(changed.count(), 0);

    // 8 differs from the default and is stored. Going back to 9 makes the whole week equal to the
    // default, so it is removed again.
    datessettings::updateWorkWeek(*m_store, acme, [](WorkWeek &w) { w.startHour = 8; });
    EXPECT_EQ(config().get<WorkWeekSettings>().workWeek->startHour, 8);
    datessettings::updateWorkWeek(*m_store, acme, [](WorkWeek &w) { w.startHour = 9; });
    EXPECT_FALSE(config().get<WorkWeekSettings>().workWeek);

    // The holidays alone are enough to make the week differ, and the other fields keep their
    // default values.
    datessettings::updateWorkWeek(*m_store, acme, [](WorkWeek &w) {
        w.holidays = BankHolidayRegion { QStringLiteral("GB"), {} };
    });
    WorkWeek expected;
    expected.holidays = BankHolidayRegion { QStringLiteral("GB"), {} };
    EXPECT_EQ(config().get<WorkWeekSettings>().workWeek, expected);

    // This week is passed to the reset and was never stored. The reset takes only its holidays:
    // the days and the start hour of 7 return to the default, while "GB-SCT" replaces the stored
    // region.
    WorkWeek shown;
    shown.days = { 2, 3 };
    shown.startHour = 7;
    shown.holidays = BankHolidayRegion { QStringLiteral("GB"), QStringLiteral("GB-SCT") };
    datessettings::resetWorkWeek(*m_store, acme, shown);
    expected.holidays = shown.holidays;
    EXPECT_EQ(config().get<WorkWeekSettings>().workWeek, expected);
    EXPECT_EQ(reread().get<WorkWeekSettings>().workWeek, expected);

    // Without holidays in the week passed in, the reset gives exactly the default, so the setting
    // becomes absent although a region was stored.
    shown.holidays.reset();
    datessettings::resetWorkWeek(*m_store, acme, shown);
    EXPECT_FALSE(config().get<WorkWeekSettings>().workWeek);
}

TEST_F(SettingsOperationsTest, HarnessesAreAddedPromotedAndRemoved)
{
    // The first harness added fills the primary place. Later ones go to otherHarnesses in the
    // order added and leave the primary alone.
    harnesssettings::addHarness(*m_store, acme, QStringLiteral("org/p"));
    EXPECT_EQ(config().get<HarnessSettings>().harness, (HarnessConfig { QStringLiteral("org/p"), {}, {}, {} }));
    for (const char *repo : { "org/a", "org/b", "org/c" })
        harnesssettings::addHarness(*m_store, acme, QString::fromLatin1(repo));
    EXPECT_EQ(config().get<HarnessSettings>().harness->repo, QStringLiteral("org/p"));

    // The list is read from the store at each call, so the same lambda serves before and after
    // every change.
    auto repos = [this] {
        QStringList out;
        for (const HarnessConfig &h : config().get<HarnessSettings>().otherHarnesses)
            out.append(h.repo);
        return out;
    };
    EXPECT_EQ(repos(), (QStringList { "org/a", "org/b", "org/c" }));
    // The branch is set while org/b is still a secondary harness. Finding it on the primary
    // afterwards shows that the whole record moves, not just the repository name.
    harnesssettings::updateHarness(*m_store,
        acme, QStringLiteral("org/b"), [](HarnessConfig &h) { h.branch = QStringLiteral("plans"); });
    // The promoted harness leaves the list and the former primary goes to its front: p with a, b,
    // c becomes b with p, a, c.
    harnesssettings::makePrimaryHarness(*m_store, acme, QStringLiteral("org/b"));
    EXPECT_EQ(config().get<HarnessSettings>().harness->repo, QStringLiteral("org/b"));
    EXPECT_EQ(config().get<HarnessSettings>().harness->branch, QStringLiteral("plans"));
    EXPECT_EQ(repos(), (QStringList { "org/p", "org/a", "org/c" }));

    // Promoting the harness that is already primary and updating one that is not listed both
    // change nothing, so neither may signal.
    QSignalSpy changed(m_store.get(), &OrgConfigStore::configChanged);
    harnesssettings::makePrimaryHarness(*m_store, acme, QStringLiteral("org/b"));
    harnesssettings::updateHarness(*m_store,
        acme, QStringLiteral("org/none"), [](HarnessConfig &h) { h.branch = QStringLiteral("x"); });
    EXPECT_EQ(changed.count(), 0);

    // Removing the primary moves the first of the others up, here org/p, so the primary place is
    // not left empty while others remain.
    harnesssettings::removeHarness(*m_store, acme, QStringLiteral("org/b"));
    EXPECT_EQ(config().get<HarnessSettings>().harness->repo, QStringLiteral("org/p"));
    EXPECT_EQ(repos(), (QStringList { "org/a", "org/c" }));
}

TEST_F(SettingsOperationsTest, DraftingInstructionsEqualToTheBuiltInOneAreNotStored)
{
    // The built-in text is handed in by the caller, and a prompt is stored only if it differs from
    // the text given for its kind.
    const auto builtIn = [](HarnessKind kind) {
        return kind == HarnessKind::plans ? QStringLiteral("Built-in plan.") : QStringLiteral("Built-in.");
    };
    const auto setPrompt = [&](HarnessKind kind, const QString &text) {
        harnesssettings::setAuthoringPrompt(*m_store, acme, kind, text, builtIn(kind));
    };
    // The map is keyed by the words "plan" and "skill", which are not the enumerator names. They
    // are part of the stored form, so changing them would lose prompts already saved.
    setPrompt(HarnessKind::plans, QStringLiteral("Our plan."));
    setPrompt(HarnessKind::skills, QStringLiteral("Our skill."));
    EXPECT_EQ(
        config().get<AuthoringSettings>().authoring, (QMap<QString, QString> { { "plan", "Our plan." }, { "skill", "Our skill." } }));

    // Typing the built-in text removes the entry for that kind only; the other kind's prompt
    // stays.
    setPrompt(HarnessKind::plans, QStringLiteral("Built-in plan."));
    EXPECT_EQ(config().get<AuthoringSettings>().authoring, (QMap<QString, QString> { { "skill", "Our skill." } }));
    // An empty text also means no prompt of one's own. This was the last entry, so the map becomes
    // absent and not empty.
    setPrompt(HarnessKind::skills, QString());
    EXPECT_FALSE(config().get<AuthoringSettings>().authoring);

    setPrompt(HarnessKind::prompts, QStringLiteral("Ours."));
    harnesssettings::resetAuthoringPrompt(*m_store, acme, HarnessKind::prompts);
    EXPECT_FALSE(config().get<AuthoringSettings>().authoring);
    EXPECT_TRUE(m_store->configs().isEmpty());
}

TEST_F(SettingsOperationsTest, InvestmentsStartFromTheFourDefaultCategories)
{
    // An edit that changes nothing still stores the starting categories. Unlike the working week,
    // this setting is kept even when it equals its default.
    investments::update(*m_store, acme, [](InvestmentConfig &) {});
    ASSERT_TRUE(config().get<InvestmentSettings>().investments);
    // A copy, so that the later comparison is against the categories as they were before the
    // manual choices were made and cleared.
    const QList<InvestmentCategory> categories = config().get<InvestmentSettings>().investments->categories;
    ASSERT_EQ(categories.size(), 4);
    EXPECT_EQ(categories[0].name, QStringLiteral("New things"));
    EXPECT_EQ(categories[0].rules.size(), 2);
    EXPECT_EQ(categories[3].name, QStringLiteral("Productivity"));
    EXPECT_EQ(categories[3].slot, 3);
    EXPECT_FALSE(config().get<InvestmentSettings>().investments->tracking);
    EXPECT_EQ(reread().get<InvestmentSettings>().investments, config().get<InvestmentSettings>().investments);

    // A manual choice ties an item's id to a category's id. Clearing the choices empties that map
    // and must leave the categories and their rules as they are.
    investments::update(*m_store, acme,
        [&categories](InvestmentConfig &i) { i.manual.insert(QStringLiteral("I_1"), categories[1].id); });
    EXPECT_EQ(config().get<InvestmentSettings>().investments->manual.size(), 1);
    investments::clearManualCategories(*m_store, acme);
    EXPECT_TRUE(config().get<InvestmentSettings>().investments->manual.isEmpty());
    EXPECT_EQ(config().get<InvestmentSettings>().investments->categories, categories);

    // The starter categories keep their ids from one start to the next, so a choice made on one
    // before anything was stored still finds it.
    EXPECT_EQ(InvestmentConfig::defaultCategories(), InvestmentConfig::defaultCategories());
}

TEST_F(SettingsOperationsTest, TheRecapCadenceIsStoredOnlyAwayFromTheDefault)
{
    // The default is 14 days, so 7 is stored and a return to 14 makes the setting absent.
    metricssettings::updateRecapCadence(*m_store, acme, [](RecapCadence &c) { c.days = 7; });
    EXPECT_EQ(config().get<RecapSettings>().recap->days, 7);
    EXPECT_EQ(reread().get<RecapSettings>().recap, config().get<RecapSettings>().recap);
    metricssettings::updateRecapCadence(*m_store, acme, [](RecapCadence &c) { c.days = 14; });
    EXPECT_FALSE(config().get<RecapSettings>().recap);
}

// What the scorecard page lists: the goals' measurables until a list is saved, then the saved list,
// an emptied one included, whatever the goals say afterwards.
TEST_F(SettingsOperationsTest, TheScorecardListedFollowsTheGoalsUntilOneIsSaved)
{
    EXPECT_TRUE(metricssettings::scorecardMeasurables(config()).isEmpty()) << "no goals, nothing saved";
    metricssettings::updateGoals(*m_store, acme, {}, [](MetricGoals::Targets &t) { t.cycleTimeHours = 24; });
    QList<Measurable> listed = metricssettings::scorecardMeasurables(config());
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].metric, ScorecardMetric::CycleTime);
    // The expected id is computed afresh from the same text, so a row derived from a goal must get
    // the same id at each call. A random id would differ every time the list is built.
    EXPECT_EQ(listed[0].id, Measurable::stableUuid(QStringLiteral("|cycleTime")));
    // The list is still derived at this point, so a second goal shows up as a second row without a
    // save.
    metricssettings::updateGoals(*m_store, acme, {}, [](MetricGoals::Targets &t) { t.mergedPerWeek = 10; });
    EXPECT_EQ(metricssettings::scorecardMeasurables(config()).size(), 2) << "goals still reach an unsaved scorecard";

    // The edit starts from the two derived rows and saves none. From then on goals no longer add
    // rows: the new size target does not appear, in memory or after a reread.
    metricssettings::updateScorecard(*m_store, acme, [](QList<Measurable> &rows) { rows.clear(); });
    metricssettings::updateGoals(*m_store, acme, {}, [](MetricGoals::Targets &t) { t.prSizeLines = 400; });
    EXPECT_TRUE(metricssettings::scorecardMeasurables(config()).isEmpty()) << "a saved empty list stays empty";
    EXPECT_TRUE(metricssettings::scorecardMeasurables(reread()).isEmpty());
}

TEST_F(SettingsOperationsTest, TheScorecardStartsFromTheGoalsAndStaysOnceSaved)
{
    // The check inside the callback shows what the edit starts from: no goals, so no rows. The
    // list is then saved although it is empty.
    metricssettings::updateScorecard(*m_store, acme, [](QList<Measurable> &rows) { EXPECT_TRUE(rows.isEmpty()); });
    ASSERT_TRUE(config().get<ScorecardSettings>().scorecard);
    EXPECT_TRUE(config().get<ScorecardSettings>().scorecard->isEmpty());
    // A saved empty list counts as content. Treating it as nothing to store would bring the goals'
    // rows back after a restart.
    EXPECT_FALSE(config().isEmpty());
    EXPECT_TRUE(reread().get<ScorecardSettings>().scorecard);

    m_store->resetStoredSettings(acme);
    metricssettings::updateGoals(*m_store, acme, {}, [](MetricGoals::Targets &t) { t.cycleTimeHours = 24; });
    // The edit receives the rows already filled in from the goals. A failed ASSERT in here leaves
    // only the lambda, so the size is checked again on the stored list below.
    metricssettings::updateScorecard(*m_store, acme, [](QList<Measurable> &rows) {
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].name, QStringLiteral("Cycle time"));
    });
    EXPECT_EQ(config().get<ScorecardSettings>().scorecard->size(), 1);
}
