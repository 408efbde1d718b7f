/*
 * Checks the dashboard tiles built from a workload, and the drill that decides whether a tile can
 * be opened. The attention tests fill an OrgSnapshot, wrap it in a Workload with or without a
 * team, and compare the resulting tiles by position, so the order of the tiles is part of what is
 * fixed here. The remaining tests build a week's drill and a single tile directly, without a
 * workload.
 */
#include "overview/StatTiles.h"

#include "org/OrgRecords.h"
#include "workload/Workload.h"

#include <gtest/gtest.h>

namespace {

// Ages are measured from this fixed noon rather than from the clock, so phrases such as "3 days
// ago" come out the same on whatever day the tests run.
const QDateTime now(QDate(2026, 3, 18), QTime(12, 0), Qt::UTC);

// Gives an open pull request that is not marked as a draft and has no reviewers added; a test sets
// those afterwards where it needs them.
PullRequest pr(const char *id, const char *author, QDateTime created, QDateTime updated)
{
    PullRequest p;
    p.id = QString::fromUtf8(id);
    p.author = Person{QString::fromUtf8(author), std::nullopt, std::nullopt};
    p.state = QStringLiteral("OPEN");
    p.createdAt = std::move(created);
    p.updatedAt = std::move(updated);
    return p;
}

// An unassigned issue simply keeps its list of assignees empty.
Issue issue(const char *id, bool assigned)
{
    Issue i;
    i.id = QString::fromUtf8(id);
    i.state = QStringLiteral("OPEN");
    if (assigned)
        i.assignees.append(Person{QStringLiteral("ana"), std::nullopt, std::nullopt});
    return i;
}

TEST(AttentionTilesTest, AnEmptyWorkloadShowsZerosWithTheirUsualDetails)
{
    const QList<StatTile> tiles = overviewtiles::attentionTiles(Workload(OrgSnapshot{}, std::nullopt, {}), now, IsoCalendar{});
    ASSERT_EQ(tiles.size(), 4);
    EXPECT_EQ(tiles[0].title, QStringLiteral("Open PRs"));
    EXPECT_EQ(tiles[1].title, QStringLiteral("Awaiting first review"));
    EXPECT_EQ(tiles[2].title, QStringLiteral("Stale PRs"));
    EXPECT_EQ(tiles[3].title, QStringLiteral("Unassigned issues"));
    // A count of zero must not disable a tile: each one still has its drill and can be clicked.
    for (const StatTile &tile : tiles) {
        SCOPED_TRACE(tile.title.toStdString());
        EXPECT_EQ(tile.value, QStringLiteral("0"));
        EXPECT_EQ(tile.change, std::nullopt);
        ASSERT_TRUE(tile.drill);
        EXPECT_TRUE(tile.clickable());
    }
    EXPECT_EQ(tiles[1].detail, std::nullopt);
    EXPECT_EQ(tiles[2].detail, QStringLiteral("No activity for 7d"));
    EXPECT_EQ(tiles[0].drill, MetricDrill::of(MetricDrill::Kind::OpenPullRequests));
    EXPECT_EQ(tiles[1].drill, MetricDrill::of(MetricDrill::Kind::AwaitingFirstReview));
    EXPECT_EQ(tiles[2].drill, MetricDrill::of(MetricDrill::Kind::StalePullRequests));
    EXPECT_EQ(tiles[3].drill, MetricDrill::of(MetricDrill::Kind::UnassignedIssues));
}

// Four pull requests, each placed so that a wrong rule changes a count or a detail.
TEST(AttentionTilesTest, DraftsWaitForNoReviewAndStalenessStartsAfterSevenDays)
{
    OrgSnapshot snapshot;
    const QDateTime sevenDaysAgo = now.addDays(-7);
    // At exactly seven days: not stale; a second before: stale.
    snapshot.openPullRequests.append(pr("fresh", "ana", now.addDays(-2), sevenDaysAgo));
    snapshot.openPullRequests.append(pr("old", "ben", now.addDays(-3), sevenDaysAgo.addSecs(-1)));
    // At 20 days without activity the draft counts as stale, though it is left out of those
    // awaiting review.
    PullRequest draft = pr("draft", "ana", now.addDays(-30), now.addDays(-20));
    draft.isDraft = true;
    snapshot.openPullRequests.append(draft);
    // Opened 40 days ago, this would be the oldest one awaiting review if its reviewer were
    // ignored, and the detail below would no longer say 3 days.
    PullRequest reviewed = pr("reviewed", "cy", now.addDays(-40), now);
    reviewed.reviewers.append(Person{QStringLiteral("ben"), std::nullopt, std::nullopt});
    snapshot.openPullRequests.append(reviewed);
    snapshot.issues = {issue("I1", false), issue("I2", true), issue("I3", false)};

    const QList<StatTile> tiles = overviewtiles::attentionTiles(Workload(snapshot, std::nullopt, {}), now, IsoCalendar{});
    ASSERT_EQ(tiles.size(), 4);
    EXPECT_EQ(tiles[0].value, QStringLiteral("4"));
    EXPECT_EQ(tiles[1].value, QStringLiteral("2")) << "neither the draft nor the reviewed one";
    EXPECT_EQ(tiles[1].detail, QStringLiteral("Oldest opened 3 days ago")) << "the oldest of those awaiting";
    EXPECT_EQ(tiles[2].value, QStringLiteral("2")) << "the draft and the one a second past seven days";
    EXPECT_EQ(tiles[3].value, QStringLiteral("2"));
}

// Only ana is in the team, so one of the two pull requests remains. The unassigned issue is in the
// snapshot on purpose: its tile must be absent, not merely zero, hence three tiles instead of
// four.
TEST(AttentionTilesTest, ATeamNarrowsThePullRequestsAndLeavesTheIssuesOut)
{
    OrgSnapshot snapshot;
    snapshot.openPullRequests = {pr("a", "ana", now.addDays(-1), now), pr("b", "ben", now.addDays(-1), now)};
    snapshot.issues = {issue("I1", false)};
    Team team;
    team.slug = QStringLiteral("core");
    team.members = {QStringLiteral("ana")};
    const QList<StatTile> tiles = overviewtiles::attentionTiles(Workload(snapshot, team, {}), now, IsoCalendar{});
    ASSERT_EQ(tiles.size(), 3);
    EXPECT_EQ(tiles[0].value, QStringLiteral("1"));
    EXPECT_EQ(tiles[1].detail, QStringLiteral("Oldest opened yesterday"));
}

TEST(StatTileTest, AWeeksDrillCarriesItsStartAndIsTitledByIt)
{
    const QDateTime start(QDate(2026, 3, 2), QTime(0, 0), Qt::UTC);
    const MetricDrill week = overviewtiles::weekDrill(start);
    EXPECT_EQ(week.kind(), MetricDrill::Kind::Week);
    EXPECT_EQ(week.weekStart(), start);
    // The title is asked for in UTC, the zone in which the start is midnight on 2 March.
    EXPECT_EQ(week.title(QLocale(QLocale::English, QLocale::UnitedKingdom), QTimeZone::utc()),
              QStringLiteral("Week of 2 Mar"));
    // In Oslo the same start reads 01:00, yet the drills must be equal, as they stand for one
    // moment.
    EXPECT_EQ(week, overviewtiles::weekDrill(start.toTimeZone(QTimeZone("Europe/Oslo")))) << "the same instant";
    EXPECT_NE(week, overviewtiles::weekDrill(start.addDays(7)));
}

// Both conditions are needed: the tile starts without a drill, gains one while opens still has its
// default, and then loses its leave to open while keeping the drill.
TEST(StatTileTest, ATileOpensOnlyWithADrillAndLeaveToOpen)
{
    StatTile tile{QStringLiteral("PRs opened"), QStringLiteral("4")};
    EXPECT_FALSE(tile.clickable());
    tile.drill = MetricDrill::of(MetricDrill::Kind::Merged);
    EXPECT_TRUE(tile.clickable());
    tile.opens = false;
    EXPECT_FALSE(tile.clickable());
}

} // namespace
