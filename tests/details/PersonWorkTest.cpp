// A person's work and the person column's stored choices: the filters' text form, the parts, the
// counts on the toggles and the number in flight, and a member's work found in the snapshot.
#include "details/PersonWork.h"
#include "details/SnapshotItems.h"

#include "SnapshotSamples.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace personwork;

namespace {

// Checks the rules beneath the person column without building a widget. Stored texts are turned
// into filters and parts and back, with a fallback for anything unknown. A PersonLoad filled by
// hand then shows how the counts on the toggles and the number in flight are worked out, and loads
// taken from the sample snapshot show which pull requests, reviews and issues fall to a member.
TEST(PersonFilters, NeverStoredMeansActiveAndWaiting)
{
    EXPECT_EQ(readFilters(std::nullopt), (QSet<PersonFilter>{PersonFilter::Active, PersonFilter::Waiting}));
    EXPECT_EQ(readFilters(QString()), QSet<PersonFilter>{}) << "stored empty: nothing on";
    EXPECT_EQ(readFilters(QStringLiteral("Merged,,Someday,merged,Merged")), QSet<PersonFilter>{PersonFilter::Merged})
        << "empty pieces and unknown names are ignored, names compare exactly";
    EXPECT_EQ(readFilters(QStringLiteral("Waiting on them,Active")),
              (QSet<PersonFilter>{PersonFilter::Active, PersonFilter::Waiting}));
}

// A QSet has no order of its own, so the writer has to impose one. The same choice then gives the
// same text, whatever order the filters were turned on in.
TEST(PersonFilters, AreWrittenInTheirOrder)
{
    EXPECT_EQ(writeFilters({PersonFilter::Merged, PersonFilter::Waiting, PersonFilter::Active}),
              QStringLiteral("Active,Waiting on them,Merged"));
    EXPECT_EQ(writeFilters({}), QString());
    // Each filter alone must survive being written and read back, so its written name and its read
    // name have to agree.
    for (PersonFilter filter : allFilters)
        EXPECT_EQ(readFilters(writeFilters({filter})), QSet<PersonFilter>{filter});
    EXPECT_EQ(label(PersonFilter::NotStarted), QStringLiteral("Not started"));
    EXPECT_EQ(tooltip(PersonFilter::Waiting), QStringLiteral("Reviews requested of them"));
}

TEST(PersonParts, UnknownTextsReadAsTheDefaults)
{
    EXPECT_EQ(readPart(QStringLiteral("Time off")), Part::TimeOff);
    // Names compare exactly, so a lower-case first letter is already unknown and falls back to
    // Work.
    EXPECT_EQ(readPart(QStringLiteral("time off")), Part::Work);
    EXPECT_EQ(readPart(QString()), Part::Work);
    EXPECT_EQ(readTimeOffPart(QStringLiteral("Report")), TimeOffPart::Report);
    EXPECT_EQ(readTimeOffPart(QStringLiteral("Details")), TimeOffPart::Details);
    EXPECT_EQ(readTimeOffPart(QStringLiteral("Nonsense")), TimeOffPart::Calendar);
    EXPECT_EQ(timeOffPartText(TimeOffPart::Calendar), QStringLiteral("Calendar"));
}

// Active counts 2 pull requests and 2 issues in progress, 4 in all, and Waiting counts 3 reviews.
// I_X is in progress and also linked by PR_1, so the number in flight is 4 + 3 - 1 = 6. I_Z is not
// started and adds nothing.
TEST(PersonLoad, AnIssueTheirOwnPullRequestLinksCountsOnceInFlight)
{
    const QString web = QStringLiteral("acme/web");
    PersonLoad load;
    PullRequest linking = samplePull(QStringLiteral("PR_1"), 1, web);
    linking.linkedIssues = {sampleLink(QStringLiteral("I_X"), 7, web, QStringLiteral("OPEN"))};
    load.pullRequests = {linking, samplePull(QStringLiteral("PR_2"), 2, web)};
    load.reviewRequests = {samplePull(QStringLiteral("PR_3"), 3, web), samplePull(QStringLiteral("PR_4"), 4, web),
                           samplePull(QStringLiteral("PR_5"), 5, web)};
    // I_Z stands between the two issues in progress, so the order checks below show that it is
    // left out and that I_Y still follows I_X.
    load.issues = {sampleIssue(QStringLiteral("I_X"), 7, web, {}), sampleIssue(QStringLiteral("I_Z"), 9, web, {}),
                   sampleIssue(QStringLiteral("I_Y"), 8, web, {})};
    // An issue listed here is in progress and the others count as not started. I_Y is listed
    // without a pull request in this load that links it, so it adds one of its own to the number
    // in flight.
    load.inProgressIssueIDs = {QStringLiteral("I_X"), QStringLiteral("I_Y")};
    EXPECT_EQ(load.count(PersonFilter::Active), 4);
    EXPECT_EQ(load.count(PersonFilter::Waiting), 3);
    EXPECT_EQ(load.count(PersonFilter::NotStarted), 1);
    EXPECT_EQ(load.count(PersonFilter::Merged), 0);
    EXPECT_EQ(load.inFlightCount(), 6);
    EXPECT_EQ(load.inProgressIssues().size(), 2);
    EXPECT_EQ(load.inProgressIssues()[1].id, QStringLiteral("I_Y")) << "in the order of their issues";
    EXPECT_EQ(load.notStartedIssues()[0].id, QStringLiteral("I_Z"));
}

TEST(PersonLoad, AMembersWorkComesFromTheSnapshot)
{
    const OrgSnapshot snapshot = sampleSnapshot();
    const SnapshotItems items(snapshot);
    const std::optional<PersonLoad> ada = items.personLoad(QStringLiteral("ada"));
    ASSERT_TRUE(ada);
    QStringList pulls;
    for (const PullRequest &pull : ada->pullRequests)
        pulls.append(pull.id);
    // The order is checked along with the contents, so a change in how a member's pull requests
    // are gathered or sorted shows up here.
    EXPECT_EQ(pulls, (QStringList{"PR_1", "PR_2", "PR_A"}));
    EXPECT_EQ(ada->merged.size(), 1);
    EXPECT_TRUE(ada->reviewRequests.isEmpty());
    ASSERT_EQ(ada->issues.size(), 1);
    EXPECT_TRUE(ada->inProgressIssueIDs.contains(QStringLiteral("I_1"))) << "an open pull request links it";

    const std::optional<PersonLoad> bo = items.personLoad(QStringLiteral("bo"));
    ASSERT_TRUE(bo);
    ASSERT_EQ(bo->reviewRequests.size(), 1);
    EXPECT_EQ(bo->reviewRequests[0].id, QStringLiteral("PR_1"));
    EXPECT_EQ(bo->notStartedIssues().size(), 1) << "I_3: no pull request links it";
    // Someone the snapshot doesn't know gives no load at all, which differs from a member whose
    // lists are empty.
    EXPECT_FALSE(items.personLoad(QStringLiteral("stranger")));

    // Made a draft, PR_1 still waits on bo, who was asked to review it.
    OrgSnapshot drafted = snapshot;
    for (PullRequest &pull : drafted.openPullRequests)
        if (pull.id == u"PR_1")
            pull.isDraft = true;
    // The temporary SnapshotItems is gone after this statement, so the load has to hold its own
    // pull requests for the checks below.
    const std::optional<PersonLoad> boOfDrafts = SnapshotItems(drafted).personLoad(QStringLiteral("bo"));
    ASSERT_TRUE(boOfDrafts);
    ASSERT_EQ(boOfDrafts->reviewRequests.size(), 1);
    EXPECT_EQ(boOfDrafts->reviewRequests[0].id, QStringLiteral("PR_1"));
}

} // namespace
