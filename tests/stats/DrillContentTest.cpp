// What a drill-down column lists for each kind of drill: its heading, help and sections, their
// counts, and where each row leads.
#include "stats/DrillContent.h"

#include "metrics/DeliveryFixtures.h"

#include <gtest/gtest.h>

using namespace fixtures;

TEST(DrillContent, EveryDrillShowsItsHeadingAndItsSectionsEvenWithoutNumbers)
{
    struct Case
    {
        MetricDrill drill;
        QString title;
        QStringList sections;
    };
    const QList<Case> cases{
        {MetricDrill::of(MetricDrill::Kind::OpenPullRequests), QStringLiteral("Open pull requests"), {"Pull requests"}},
        {MetricDrill::of(MetricDrill::Kind::UnassignedIssues), QStringLiteral("Unassigned issues"), {"Issues"}},
        {MetricDrill::stage(CycleStage::Waiting), QStringLiteral("Waiting for review"), {"Merged pull requests"}},
        {MetricDrill::of(MetricDrill::Kind::UnansweredRequests), QStringLiteral("Unanswered review requests"), {"Not answered"}},
        {MetricDrill::personStats(QStringLiteral("ana")), QStringLiteral("ana"),
         {"", "Waiting on them now", "Review requests not answered", "Review requests answered", "Their merged PRs"}},
        {MetricDrill::investment({InvestmentBalance::Key::uncategorised(), InvestmentBalance::Scope::Backlog, {}, Granularity::Week,
                                  std::nullopt, QStringLiteral("Uncategorised backlog")}),
         QStringLiteral("Uncategorised backlog"), {"Issues"}},
    };
    for (const Case &c : cases) {
        const drills::Content content = drills::content(c.drill, nullptr, nullptr);
        EXPECT_EQ(content.title, c.title);
        QStringList sections;
        for (const drills::Section &section : content.sections) {
            sections.append(section.title.value_or(QString()));
            if (section.title) {
                EXPECT_TRUE(section.rows.isEmpty()) << c.title.toStdString();
            }
        }
        EXPECT_EQ(sections, c.sections) << c.title.toStdString();
    }
    const drills::Content person = drills::content(MetricDrill::personStats(QStringLiteral("ana")), nullptr, nullptr);
    ASSERT_EQ(person.sections.first().rows.size(), 1);
    EXPECT_EQ(person.sections.first().rows.first().title, QStringLiteral("Current work"));
    EXPECT_EQ(person.sections.first().rows.first().leads, drills::Row::Leads::Person);
    EXPECT_TRUE(person.help->startsWith(QStringLiteral("Their PRs merged in the window")));
}

TEST(DrillContent, MergedRowsLeadToTheirPullRequestAndShowTheirDuration)
{
    OrgMetrics metrics;
    metrics.merged = {PR(QStringLiteral("slow"), 7200).noAuthor(), PR(QStringLiteral("fast"), 60)};
    const drills::Content content = drills::content(MetricDrill::of(MetricDrill::Kind::CycleTime), &metrics, nullptr, at(86400));
    ASSERT_EQ(content.sections.size(), 1);
    const QList<drills::Row> &rows = content.sections.first().rows;
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].target, QStringLiteral("slow"));
    EXPECT_EQ(rows[0].value, 7200.0);
    EXPECT_EQ(rows[0].caption.size(), 3); // no author: no "by" piece
    EXPECT_EQ(rows[1].caption[1], QStringLiteral("by alice"));
    EXPECT_EQ(content.help, QStringLiteral("First commit to merge, slowest first."));
}
