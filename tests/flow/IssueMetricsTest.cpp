// The issue flow numbers of a window: which issues count, where the window's edges fall, the
// summaries, work in progress per day, the statuses and boards seen, and the breakdown rows.
#include "flow/IssueMetrics.h"

#include "FlowFixtures.h"

#include <gtest/gtest.h>

using namespace flowfixtures;

namespace {

// Both are fixed so that windows and days fall the same on any machine. The hour matters: 10:00
// makes the first day of a 30-day window a partial one and lies before midday, which decides how
// today's work in progress is sampled. Moving kNow past 12:00 would change what those tests
// exercise.
const IsoCalendar kUtc{QTimeZone::utc()};
const QDateTime kNow = at("2025-05-20T10:00:00Z");

// Keys the records by id as IssueMetrics takes them. A QMap iterates in key order, so the order in
// which a test lists its records is lost, and a repeated id keeps just its last record.
QMap<QString, IssueRecord> history(const QList<IssueRecord> &records)
{
    QMap<QString, IssueRecord> map;
    for (const IssueRecord &record : records)
        map.insert(record.id, record);
    return map;
}

// A positive window is a number of days back from kNow, and -2 is last month. Without a team,
// unassigned issues count as well.
IssueMetrics metricsOf(const QList<IssueRecord> &records, qint64 window = 30, const OrgConfig &config = {},
                       const std::optional<Team> &team = std::nullopt)
{
    return IssueMetrics(history(records), MetricsWindow{window}, team, config, kNow, kUtc);
}

} // namespace

TEST(IssueMetrics, AnEmptyHistoryHasOneEmptySampleForEachDay)
{
    const IssueMetrics metrics = metricsOf({});
    EXPECT_TRUE(metrics.completed.isEmpty());
    EXPECT_TRUE(metrics.inProgress.isEmpty());
    EXPECT_EQ(metrics.reopened, 0);
    // A default DurationStat has a count of 0 and no median or p75, which sets "nothing to
    // measure" apart from a duration of zero.
    EXPECT_EQ(metrics.cycleTime, DurationStat{});
    EXPECT_EQ(metrics.leadTime, DurationStat{});
    EXPECT_FALSE(metrics.flowEfficiency);
    EXPECT_FALSE(metrics.scopeCreep);
    // 30 days: the partial first day and today.
    ASSERT_EQ(metrics.wip.size(), 31);
    // The window starts at 10:00 on 20 April, but a sample's day is written as its midnight. 20 to
    // 30 April are 11 days and 1 to 20 May are 20, which makes the 31.
    EXPECT_EQ(metrics.wip.first().day, at("2025-04-20T00:00:00Z"));
    EXPECT_EQ(metrics.wip.last().day, at("2025-05-20T00:00:00Z"));
}

TEST(IssueMetrics, ClosesCountInsideTheWindowFromItsStartUpToItsEnd)
{
    const QString completed = QStringLiteral("COMPLETED");
    const QList<IssueRecord> records{
        issue(QStringLiteral("I1"), "2025-04-01T00:00:00Z", "2025-04-20T10:00:00Z", completed), // at the start
        issue(QStringLiteral("I2"), "2025-04-01T00:00:00Z", "2025-05-20T10:00:00Z", completed), // at the end
        issue(QStringLiteral("I3"), "2025-04-01T00:00:00Z", "2025-05-01T00:00:00Z", QStringLiteral("DUPLICATE")),
        issue(QStringLiteral("I4"), "2025-04-01T00:00:00Z", "2025-05-02T00:00:00Z", QStringLiteral("NOT_PLANNED")),
        issue(QStringLiteral("I5"), "2025-04-01T00:00:00Z", "2025-05-03T00:00:00Z"),                 // no reason
        issue(QStringLiteral("I6"), "2025-04-01T00:00:00Z", "2025-05-10T00:00:00Z", completed),
    };
    const IssueMetrics metrics = metricsOf(records);
    // The start belongs to the window and the end does not: I1, closed at the very start, counts,
    // and I2, closed exactly at now, does not. The latest close comes first, so I6 of 10 May
    // precedes I1 of 20 April.
    EXPECT_EQ(ids(metrics.completed), (QStringList{QStringLiteral("I6"), QStringLiteral("I1")}));
    QStringList notPlanned;
    for (const IssueRecord *record : metrics.notPlanned)
        notPlanned.append(record->id);
    // A duplicate counts as not planned. I5, closed without a reason, lands in neither list.
    EXPECT_EQ(notPlanned, (QStringList{QStringLiteral("I3"), QStringLiteral("I4")}));
    // Neither was ever in progress: lead time, but no cycle time.
    EXPECT_EQ(metrics.leadTime.count, 2);
    // Lead time runs from creation and cycle time from the start of progress, so an issue can have
    // the first without the second.
    EXPECT_EQ(metrics.cycleTime.count, 0);
    // The window narrows the lists of closes, not the records: I2 and I5 are still here although
    // neither list holds them.
    EXPECT_EQ(metrics.records.size(), 6);
}

TEST(IssueMetrics, LeavesOutExcludedRepositoriesAndWithATeamUnassignedIssues)
{
    IssueRecord web = issue(QStringLiteral("I1"), "2025-05-01T00:00:00Z");
    web.repo = QStringLiteral("acme/web");
    web.assignees = {QStringLiteral("ana")};
    IssueRecord api = issue(QStringLiteral("I2"), "2025-05-01T00:00:00Z");
    IssueRecord other = issue(QStringLiteral("I3"), "2025-05-01T00:00:00Z");
    other.assignees = {QStringLiteral("bo")};
    OrgConfig config;
    config.excludedRepos = {QStringLiteral("acme/web")};
    // acme/web is both excluded and in focus, and the exclusion wins. That leaves the other two
    // issues, where letting the focus win would give three.
    config.focusRepos = NameSet{QStringLiteral("acme/web"), QStringLiteral("acme/api")};
    EXPECT_EQ(metricsOf({web, api, other}, 30, config).records.size(), 2);

    Team team;
    team.members = {QStringLiteral("ana"), QStringLiteral("cy")};
    // This time no config is passed, so acme/web is back in. The team then drops I2, which has no
    // assignee, and I3, whose assignee is not a member.
    const IssueMetrics mine = metricsOf({web, api, other}, 30, {}, team);
    ASSERT_EQ(mine.records.size(), 1);
    EXPECT_EQ(mine.records.first()->id, QStringLiteral("I1"));
}

TEST(IssueMetrics, SummarisesCycleAndLeadTimeFlowEfficiencyAndScopeCreep)
{
    QList<IssueRecord> records;
    for (int i = 1; i <= 3; ++i) {
        IssueRecord record = issue(QStringLiteral("I%1").arg(i), "2025-05-01T00:00:00Z", "2025-05-10T00:00:00Z",
                                   QStringLiteral("COMPLETED"));
        // Replaces the close given above, so the three issues close on 11, 12 and 13 May. From
        // creation on 1 May that is 10, 11 and 12 days, with a median lead time of 11.
        record.closedAt = at("2025-05-10T00:00:00Z").addDays(i);
        record.statusChanges = {move("2025-05-05T00:00:00Z", QStringLiteral("In Progress"))};
        // Progress starts on 5 May, so the sub-issue added on 6 May counts as scope creep and the
        // one added at creation does not: 1 of 2. The first issue is given just the late one, 1 of
        // 1.
        record.subIssuesAddedAt = {at("2025-05-06T00:00:00Z"), at("2025-05-01T00:00:00Z")};
        if (i == 1)
            record.subIssuesAddedAt = {at("2025-05-06T00:00:00Z")};
        records.append(record);
    }
    IssueRecord reopened = issue(QStringLiteral("I9"), "2025-01-01T00:00:00Z");
    // Reopenings are counted one by one, not per issue. Two fall inside the window and the one in
    // January lies before it, hence 2.
    reopened.reopenedAt = {at("2025-05-01T00:00:00Z"), at("2025-05-02T00:00:00Z"), at("2025-01-02T00:00:00Z")};
    records.append(reopened);
    const IssueMetrics metrics = metricsOf(records);
    // 6, 7 and 8 days in progress.
    EXPECT_EQ(metrics.cycleTime.count, 3);
    EXPECT_EQ(metrics.cycleTime.median, 7 * 86400.0);
    // The percentile is interpolated: among three sorted values it sits at position 0.75 × 2 =
    // 1.5, halfway between 7 and 8 days.
    EXPECT_EQ(metrics.cycleTime.p75, 7.5 * 86400.0);
    EXPECT_EQ(metrics.leadTime.median, 11 * 86400.0);
    // No linked pull requests: no flow efficiency.
    EXPECT_FALSE(metrics.flowEfficiency);
    // The mean of 1, 1/2 and 1/2.
    ASSERT_TRUE(metrics.scopeCreep);
    // Each issue weighs the same, whatever its number of sub-issues. Pooling them would give 3
    // late out of 5, or 0.6.
    EXPECT_DOUBLE_EQ(*metrics.scopeCreep, 2.0 / 3.0);
    EXPECT_EQ(metrics.reopened, 2);
}

TEST(IssueMetrics, WorkInProgressIsSampledAtMiddayAndRunningClocksStopNow)
{
    IssueRecord early = issue(QStringLiteral("I1"), "2025-04-01T00:00:00Z");
    // Started two days before the window opens, so it is already counted in the first sample.
    early.statusChanges = {move("2025-04-18T00:00:00Z", QStringLiteral("In Progress"))};
    IssueRecord ended = issue(QStringLiteral("I2"), "2025-04-01T00:00:00Z");
    // Starts and ends exactly at midday, the moment of sampling, to pin both edges.
    ended.statusChanges = {move("2025-05-01T12:00:00Z", QStringLiteral("In Progress")),
                           move("2025-05-03T12:00:00Z", QStringLiteral("Done"))};
    const IssueMetrics metrics = metricsOf({early, ended});
    ASSERT_EQ(metrics.wip.size(), 31);
    // Every day counts the early one: today's midday (12:00) lies after now (10:00), so today is
    // sampled now, while its clock still runs.
    for (qsizetype i = 0; i < metrics.wip.size(); ++i) {
        const QDate day = metrics.wip[i].day.date();
        // Both edges count: the samples of 1 May and 3 May each include the issue that starts or
        // ends at that very moment, so it shows on three days.
        const bool endedCounts = day >= QDate(2025, 5, 1) && day <= QDate(2025, 5, 3);
        EXPECT_EQ(metrics.wip[i].count, 1 + (endedCounts ? 1 : 0)) << day.toString(Qt::ISODate).toStdString();
    }
    EXPECT_EQ(metrics.wip.last().count, qsizetype(metrics.inProgress.size())) << "today's point says what the page says";
    // I2 has moved to "Done", so it appears in past samples but not in the list of what is running
    // now.
    EXPECT_EQ(ids(metrics.inProgress), QStringList{QStringLiteral("I1")});
}

TEST(IssueMetrics, TodaysSampleTakenNowCountsWhatRunsNowAndNotWhatEndedThisMorning)
{
    // Now is 10:00: one ended at 09:00 today, one started at 09:30, one runs on since yesterday.
    IssueRecord endedToday = issue(QStringLiteral("I1"), "2025-04-01T00:00:00Z");
    // Ended an hour before the sample is taken, so today leaves it out, while yesterday's sample
    // still has it.
    endedToday.statusChanges = {move("2025-05-19T12:00:00Z", QStringLiteral("In Progress")),
                                move("2025-05-20T09:00:00Z", QStringLiteral("Done"))};
    IssueRecord startedToday = issue(QStringLiteral("I2"), "2025-04-01T00:00:00Z");
    startedToday.statusChanges = {move("2025-05-20T09:30:00Z", QStringLiteral("In Progress"))};
    IssueRecord running = issue(QStringLiteral("I3"), "2025-04-01T00:00:00Z");
    running.statusChanges = {move("2025-05-19T12:00:00Z", QStringLiteral("In Progress"))};
    const IssueMetrics metrics = metricsOf({endedToday, startedToday, running});
    ASSERT_EQ(metrics.wip.size(), 31);
    EXPECT_EQ(metrics.wip.last().day, at("2025-05-20T00:00:00Z"));
    // I2 and I3 are running at 10:00. Sampling at 12:00 instead would ask about a time that
    // running clocks, which stop at now, have not reached.
    EXPECT_EQ(metrics.wip.last().count, 2);
    EXPECT_EQ(metrics.wip.last().count, qsizetype(metrics.inProgress.size()));
    EXPECT_EQ(metrics.wip[metrics.wip.size() - 2].count, 2) << "yesterday's midday saw the two that had started then";
}

TEST(IssueMetrics, LastMonthSamplesThroughTheFirstDayOfThisMonth)
{
    const IssueMetrics metrics = metricsOf({}, -2);
    // Last month is a calendar month, so it starts at midnight on the 1st rather than at kNow's
    // hour. April's 30 days and the day on which the window ends give 31 samples.
    EXPECT_EQ(metrics.windowStart, at("2025-04-01T00:00:00Z"));
    ASSERT_EQ(metrics.wip.size(), 31);
    EXPECT_EQ(metrics.wip.last().day, at("2025-05-01T00:00:00Z"));
}

TEST(IssueMetrics, CountsStatusesOnTheWorkflowsBoardAndListsEveryBoard)
{
    IssueRecord record = issue(QStringLiteral("I1"), "2025-04-01T00:00:00Z");
    // The moves cover three boards, two spellings of one status, and moves with and without a
    // board title. A board takes the title of its latest move, even if an earlier one carried a
    // real name.
    record.statusChanges = {move("2025-05-01T00:00:00Z", QStringLiteral("In Progress"), 7, QStringLiteral("Roadmap")),
                            move("2025-05-02T00:00:00Z", QStringLiteral("in progress"), 7, QStringLiteral("Roadmap")),
                            move("2025-05-03T00:00:00Z", QStringLiteral("In Progress"), 7),
                            move("2025-05-04T00:00:00Z", QStringLiteral("Todo"), 2, QStringLiteral("Bugs")),
                            move("2025-05-05T00:00:00Z", QStringLiteral("Todo"), 9)};
    OrgConfig config;
    IssueWorkflow workflow;
    // Limits the status counts to board 7, while the list of boards still takes in all three.
    workflow.projectNumber = 7;
    config.set(IssueWorkflowSettings{workflow});
    const IssueMetrics metrics = metricsOf({record}, 30, config);
    ASSERT_EQ(metrics.statusesSeen.size(), 2);
    // Spelling counts, case included, so the three moves on board 7 split into 2 and 1. The move
    // without a board title is one of the 2, since the board is matched by its number.
    EXPECT_EQ(metrics.statusesSeen[0], (IssueMetrics::StatusCount{QStringLiteral("In Progress"), 2}));
    EXPECT_EQ(metrics.statusesSeen[1], (IssueMetrics::StatusCount{QStringLiteral("in progress"), 1}));
    // Board 7's last move carried no title: "Project 7".
    EXPECT_EQ(metrics.projectsSeen, (QList<IssueMetrics::Board>{{2, QStringLiteral("Bugs")},
                                                                {7, QStringLiteral("Project 7")},
                                                                {9, QStringLiteral("Project 9")}}));
}

TEST(IssueMetrics, ListsBoardsByTheScalarValuesOfTheirTitles)
{
    // Capitals before small letters, and a title beyond U+FFFF (an emoji) after one in the private
    // use area, which UTF-16 units would put the other way round.
    const QString emoji = QString::fromUcs4(U"\U0001F680 Launch");
    // As a code point U+E000 is below U+1F680. In UTF-16 the emoji begins with the surrogate
    // 0xD83D, which is below 0xE000, so a plain QString comparison would put it first.
    const QString privateUse = QString::fromUcs4(U"\uE000 Ops");
    IssueRecord record = issue(QStringLiteral("I1"), "2025-04-01T00:00:00Z");
    // The board numbers run opposite to the expected order, so neither sorting by number nor
    // keeping the order of the moves can give the right list.
    record.statusChanges = {move("2025-05-01T00:00:00Z", QStringLiteral("Todo"), 1, emoji),
                            move("2025-05-02T00:00:00Z", QStringLiteral("Todo"), 2, privateUse),
                            move("2025-05-03T00:00:00Z", QStringLiteral("Todo"), 3, QStringLiteral("bugs")),
                            move("2025-05-04T00:00:00Z", QStringLiteral("Todo"), 4, QStringLiteral("Roadmap"))};
    EXPECT_EQ(metricsOf({record}).projectsSeen,
              (QList<IssueMetrics::Board>{{4, QStringLiteral("Roadmap")}, {3, QStringLiteral("bugs")}, {2, privateUse}, {1, emoji}}));
}

TEST(IssueMetrics, GroupsByTypeLabelOrRepositoryMostActiveFirst)
{
    const QString completed = QStringLiteral("COMPLETED");
    IssueRecord a = issue(QStringLiteral("I1"), "2025-04-01T00:00:00Z", "2025-05-10T00:00:00Z", completed);
    // An issue with two labels is counted in full in both rows, so the rows of the label grouping
    // can add up to more than the number of issues.
    a.labels = {QStringLiteral("bug"), QStringLiteral("ui")};
    a.issueType = QStringLiteral("Bug");
    a.statusChanges = {move("2025-05-08T00:00:00Z", QStringLiteral("In Progress"))};
    IssueRecord b = issue(QStringLiteral("I2"), "2025-04-01T00:00:00Z");
    // Another owner but the same repository name as the default one. Rows go by the name without
    // its owner, so this issue and those of acme/api share the row "api".
    b.repo = QStringLiteral("other/api");
    b.statusChanges = {move("2025-05-08T00:00:00Z", QStringLiteral("In Progress"))};
    IssueRecord c = issue(QStringLiteral("I3"), "2025-04-01T00:00:00Z", "2025-05-10T00:00:00Z", QStringLiteral("NOT_PLANNED"));
    // A type that is really called "No type" falls into the same row as issues without a type.
    c.issueType = QStringLiteral("No type");
    c.repo = QStringLiteral("acme/web");
    IssueRecord d = issue(QStringLiteral("I4"), "2025-04-01T00:00:00Z");
    d.labels = {QStringLiteral("Ux")};
    d.statusChanges = {move("2025-05-08T00:00:00Z", QStringLiteral("In Progress"))};
    const IssueMetrics metrics = metricsOf({a, b, c, d});

    using G = IssueMetrics::Group;
    // The median, the p75 and the number of issues timed: one issue, in progress from 8 to 10 May.
    const DurationStat twoDays{2 * 86400.0, 2 * 86400.0, 1};
    // A row holds its name, completed count, cycle time, in-progress count and not-planned count,
    // and rows sort by the sum of the three counts, largest first. "No type" has 0 + 2 + 1 = 3
    // from b, d and c, against 1 for "Bug".
    EXPECT_EQ(metrics.groups(IssueMetrics::Grouping::Type),
              (QList<G>{{QStringLiteral("No type"), 0, {}, 2, 1}, {QStringLiteral("Bug"), 1, twoDays, 0, 0}}));
    // "No label" leads with 2, from b and c. The other three rows tie at 1 and follow by name,
    // capitals first.
    EXPECT_EQ(metrics.groups(IssueMetrics::Grouping::Label),
              (QList<G>{{QStringLiteral("No label"), 0, {}, 1, 1}, {QStringLiteral("Ux"), 0, {}, 1, 0},
                        {QStringLiteral("bug"), 1, twoDays, 0, 0}, {QStringLiteral("ui"), 1, twoDays, 0, 0}}));
    // "api" takes a as completed and b and d as in progress, so its sum is 3 against 1 for "web".
    EXPECT_EQ(metrics.groups(IssueMetrics::Grouping::Repository),
              (QList<G>{{QStringLiteral("api"), 1, twoDays, 2, 0}, {QStringLiteral("web"), 0, {}, 0, 1}}));
    // Raw values are matched exactly, so a different case is not recognised and gives nullopt
    // instead of a default grouping.
    EXPECT_EQ(issuegrouping::fromRawValue(QStringLiteral("Label")), IssueMetrics::Grouping::Label);
    EXPECT_EQ(issuegrouping::fromRawValue(QStringLiteral("label")), std::nullopt);
}

TEST(IssueMetrics, AGroupNeverInProgressHasCompletedIssuesButNoCycleTime)
{
    const QString completed = QStringLiteral("COMPLETED");
    // Closed without ever being in progress: counted, but adds no time.
    IssueRecord skipped = issue(QStringLiteral("I1"), "2025-04-01T00:00:00Z", "2025-05-10T00:00:00Z", completed);
    skipped.issueType = QStringLiteral("Chore");
    IssueRecord alsoSkipped = issue(QStringLiteral("I2"), "2025-04-01T00:00:00Z", "2025-05-11T00:00:00Z", completed);
    alsoSkipped.issueType = QStringLiteral("Chore");
    // Only in progress: no completed count and no time, ordered by its in-progress count.
    IssueRecord running = issue(QStringLiteral("I3"), "2025-04-01T00:00:00Z");
    running.issueType = QStringLiteral("Bug");
    running.statusChanges = {move("2025-05-08T00:00:00Z", QStringLiteral("In Progress"))};
    const IssueMetrics metrics = metricsOf({skipped, alsoSkipped, running});

    using G = IssueMetrics::Group;
    // The count inside DurationStat is of issues that have a time, not of completed ones, so
    // "Chore" shows 2 completed beside a count of 0. Its sum of 2 puts it ahead of "Bug" with 1,
    // which is in progress and so has no finished cycle to time.
    EXPECT_EQ(metrics.groups(IssueMetrics::Grouping::Type),
              (QList<G>{{QStringLiteral("Chore"), 2, DurationStat{std::nullopt, std::nullopt, 0}, 0, 0},
                        {QStringLiteral("Bug"), 0, DurationStat{std::nullopt, std::nullopt, 0}, 1, 0}}));
    EXPECT_TRUE(metricsOf({}).groups(IssueMetrics::Grouping::Label).isEmpty()) << "no issues: no rows";
}

TEST(IssueMetrics, EqualRowsFollowPlainTextOrder)
{
    // One in-progress issue per label, so every row has the same sum and only the names order them.
    const QStringList labels{QStringLiteral("zeta"), QStringLiteral("Zeta"), QStringLiteral("\uFF21 wide"),
                             QStringLiteral("\U0001F41B bug"), QStringLiteral("e\u0301t\u00e9")};
    QList<IssueRecord> records;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        IssueRecord record = issue(QStringLiteral("I%1").arg(i), "2025-04-01T00:00:00Z");
        record.labels = {labels[i]};
        // Puts each issue in progress, without which its label's row would have a sum of zero.
        record.statusChanges = {move("2025-05-08T00:00:00Z", QStringLiteral("In Progress"))};
        records.append(record);
    }
    QStringList names;
    // The names are composed only for comparing and come out as they were written, with the accent
    // still decomposed. Compared as written, that label would begin with a plain "e" and sort
    // before "zeta"; as U+00E9 it sorts after it.
    for (const IssueMetrics::Group &group : metricsOf(records).groups(IssueMetrics::Grouping::Label))
        names.append(group.name);
    // Capitals before small letters, a decomposed accent where its composed form (U+00E9) sorts,
    // and a character beyond U+FFFF after the full-width letter (code points, not UTF-16 units).
    EXPECT_EQ(names, (QStringList{QStringLiteral("Zeta"), QStringLiteral("zeta"), QStringLiteral("e\u0301t\u00e9"),
                                  QStringLiteral("\uFF21 wide"), QStringLiteral("\U0001F41B bug")}));
}
