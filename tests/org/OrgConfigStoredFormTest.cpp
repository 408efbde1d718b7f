// The stored form of an organisation's settings, pinned by a record that an earlier build wrote: it
// must read back as the same value and be written again byte for byte, members that no feature
// reads yet included.
#include "fieldviews/FieldView.h"
#include "harness/HarnessConfig.h"
#include "investments/InvestmentConfig.h"
#include "issues/IssueWorkflow.h"
#include "leave/LeavePolicy.h"
#include "metrics/Measurable.h"
#include "metrics/MetricGoals.h"
#include "org/OrgConfig.h"
#include "org/OrgConfigSlices.h"
#include "RegisteredSlices.h"
#include "metrics/RecapCadence.h"
#include "org/RepoProject.h"
#include "dates/WorkWeek.h"

#include "support/QtPrinters.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace {

// The number is padded with zeros to twelve decimal digits, so uuid(10) ends in 000000000010 and
// not in a hexadecimal 00000000000A. The ids have to be the same on every run because the stored
// record holds them as text.
QUuid uuid(int n)
{
    return QUuid::fromString(QStringLiteral("6F1C1A3E-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// Midnight is taken in UTC explicitly, so the instant does not shift with the time zone of the
// machine that runs the tests.
QDateTime utc(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(0, 0), QTimeZone::utc());
}

// The value that org-settings.json must read back as. Changing anything here without the record,
// or the record without this, fails the tests that compare the two.
OrgConfig storedConfig()
{
    OrgConfig c;
    // The mixed case matters: NameSet equality looks at spellings, so a reader that lower-cased
    // names would no longer match.
    c.excludedRepos = NameSet { "Acme/API", "acme/legacy" };
    c.excludedAuthors = NameSet { "alice" };
    c.includedAuthors = NameSet { "renovate[bot]" };
    c.reposWithoutReview = NameSet { "acme/docs" };

    // The third member is filled only for the project field condition, which names the field it
    // looks at (Theme); the label condition leaves it absent.
    InvestmentCondition label { uuid(3), QStringLiteral("label"), std::nullopt, QStringLiteral("matches"),
        QStringLiteral("^(bug|incident)$") };
    InvestmentCondition field { uuid(4), QStringLiteral("projectField"), QStringLiteral("Theme"),
        QStringLiteral("isEqual"), QStringLiteral("Growth") };
    InvestmentCategory category { uuid(1), QStringLiteral("Keeping the lights on"),
        QStringLiteral("Bugs “and” upkeep."), 0, { InvestmentRule { uuid(2), { label, field } } },
        QStringLiteral("KTLO"), 0.25 };
    // The counterpart to the full category above: empty details, no rules and both optional
    // members absent.
    InvestmentCategory bare { uuid(5), QStringLiteral("New things"), QString(), 1, {}, std::nullopt, std::nullopt };
    InvestmentConfig investments;
    investments.categories = { category, bare };
    // Both ids point at categories defined above, uuid(1) at the full one and uuid(5) at the bare
    // one.
    investments.manual = { { QStringLiteral("I_1"), uuid(1) }, { QStringLiteral("I_2"), uuid(5) } };
    investments.tracking = InvestmentTracking::projectFieldOf(4, QStringLiteral("Roadmap"), QStringLiteral("Investment"));
    c.set(InvestmentSettings{investments});

    IssueWorkflow workflow;
    workflow.projectNumber = 3;
    workflow.inProgressStatuses = { QStringLiteral("Doing"), QStringLiteral("In review") };
    workflow.fallBackToPullRequests = false;
    // Raw JSON for a member the workflow has no field for. It must survive reading and writing
    // inside issueWorkflow.
    workflow.extra = ExtraMembers { R"({"laterKey":{"kept":true}})" };
    c.set(IssueWorkflowSettings{workflow});

    WorkWeek week;
    week.days = { 2, 3, 4, 5 };
    week.startHour = 8;
    week.endHour = 16;
    // QMap orders its entries by key, so day 2 comes before day 5 although it is listed second
    // here.
    week.dayHours = QMap<int, WorkWeek::Hours> { { 5, WorkWeek::Hours { 8, 12 } }, { 2, WorkWeek::Hours { 10, 18 } } };
    week.holidays = BankHolidayRegion { QStringLiteral("GB"), QStringLiteral("GB-SCT") };
    c.set(WorkWeekSettings{week});

    LeavePolicy leave;
    leave.yearStartMonth = 4;
    leave.allowance = 25.5;
    leave.extra = ExtraMembers { R"({"carryOver":5})" };
    c.set(LeaveSettings{leave});

    HarnessConfig primary;
    primary.repo = QStringLiteral("acme/harness");
    primary.branch = QStringLiteral("main");
    primary.repos = QStringList { QStringLiteral("api"), QStringLiteral("acme/web") };
    primary.extra = ExtraMembers { R"({"laterKey":1,"another":[null,"x"]})" };
    HarnessConfig other;
    // Only the repository is set, so this harness covers the form in which branch and repos are
    // absent.
    other.repo = QStringLiteral("acme/plans");
    c.set(HarnessSettings{primary, {other}});

    FieldView triage = FieldView::named(uuid(10), QStringLiteral("Triage"));
    triage.extra = ExtraMembers { R"({"columns":["status","owner"]})" };
    c.set(FieldViewSettings { { triage } });

    MetricGoals goals;
    goals.org.cycleTimeHours = 24;
    // 0.1 has no exact binary form, so writing the same bytes again also depends on how a double
    // is turned into text.
    goals.org.reworkShare = 0.1;
    goals.org.mergedPerWeek = 12.5;
    MetricGoals::Targets platform;
    platform.prSizeLines = 400;
    platform.answeredShare = 0.9;
    // Team web is present with no target set, which is a different value from a map without web.
    goals.teams = { { QStringLiteral("platform"), platform }, { QStringLiteral("web"), MetricGoals::Targets {} } };
    c.set(GoalSettings{goals});

    // The line break has to be escaped in JSON and restored on reading; the second entry covers a
    // text that is empty.
    c.set(AuthoringSettings { QMap<QString, QString> { { QStringLiteral("plan"), QStringLiteral("Plan it.\nThen do it.") },
        { QStringLiteral("skill"), QString() } } });

    RecapCadence recap;
    recap.days = 7;
    // In the record this is a count of seconds, 788572800 for this date.
    recap.anchor = utc(2025, 12, 28);
    c.set(RecapSettings{recap});

    // The second project has no repositories and must still be kept as an entry.
    c.set(RepoProjectSettings { { RepoProject { uuid(20), QStringLiteral("Web"), { QStringLiteral("acme/web"), QStringLiteral("acme/ui") } },
        RepoProject { uuid(21), QStringLiteral("Empty"), {} } } });

    Measurable hires;
    hires.id = uuid(30);
    hires.name = QStringLiteral("Hires");
    hires.cadence = ScorecardCadence::Monthly;
    hires.unit = MeasurableUnit::Number;
    hires.comparison = MeasurableComparison::AtLeast;
    // This row carries values by date but sets no target, while the next one sets a target and a
    // metric but no values, so both shapes are covered.
    hires.values = { { QStringLiteral("2025-01-01"), 2 }, { QStringLiteral("2025-02-01"), 0.5 } };
    Measurable cycle;
    cycle.id = uuid(31);
    cycle.name = QStringLiteral("Cycle time");
    cycle.cadence = ScorecardCadence::Weekly;
    cycle.metric = ScorecardMetric::CycleTime;
    cycle.unit = MeasurableUnit::Hours;
    cycle.currency = QStringLiteral("EUR");
    cycle.team = QStringLiteral("platform");
    cycle.owner = QStringLiteral("alice");
    cycle.comparison = MeasurableComparison::AtMost;
    cycle.target = 36;
    cycle.notes = QStringLiteral("Median, not mean");
    c.set(ScorecardSettings { QList<Measurable> { hires, cycle } });
    return c;
}

// Gives readStoredForm the file name, the expected value and three callbacks: how to compare,
// decode and encode. The value it returns lets each test make a further check of its own.
OrgConfig readStoredSettings(const QString &name, const OrgConfig &expected)
{
    return readStoredForm(
        name, expected, [](const OrgConfig &read, const OrgConfig &value) { EXPECT_EQ(read, value); },
        [](const QByteArray &bytes) { return registeredSlices().decode(bytes); },
        [](const OrgConfig &value) { return registeredSlices().encode(value); });
}

} // namespace

TEST(OrgConfigStoredForm, AFullRecordReadsAsTheValueItWasWrittenFromAndIsWrittenAgainByteForByte)
{
    // An empty otherMembers means that no top-level key was left over: each one was taken up by
    // the record or a registered slice.
    EXPECT_TRUE(readStoredSettings(QStringLiteral("org-settings.json"), storedConfig()).otherMembers().isEmpty());
}

TEST(OrgConfigStoredForm, TheEmptyRecordKeepsItsForm)
{
    EXPECT_TRUE(readStoredSettings(QStringLiteral("org-settings-empty.json"), OrgConfig {}).isEmpty());
}

TEST(OrgConfigStoredForm, MembersALaterBuildAddedAreReadAsTheyAreAndWrittenAgainByteForByte)
{
    OrgConfig expected = storedConfig();
    // Each value is JSON text, so "42" stands for a number and not a string. The first one mixes
    // null, nested arrays, a negative fraction, escaped quotes and non-ASCII letters, which are
    // easily altered by parsing and printing again.
    expected.setOtherMembers({
        { QStringLiteral("futureFeature"),
          R"({"enabled":true,"lanes":[{"name":"Doing","limit":3},null],"note":"Ünïcode “quoted” \"text\"","depth":{"a":{"b":[[1.5,-0.125]]}}})" },
        { QStringLiteral("futureFlag"), "42" },
    });
    const OrgConfig read = readStoredSettings(QStringLiteral("org-settings-future.json"), expected);
    // What the features read is the same as without the later members.
    OrgConfig known = read;
    known.setOtherMembers({});
    EXPECT_EQ(known, storedConfig());
}

