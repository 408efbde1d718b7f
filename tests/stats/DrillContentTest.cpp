// What a drill-down column lists for each kind of drill: its heading, help and sections, their
// counts, and where each row leads.
#include "stats/DrillContent.h"

#include "metrics/DeliveryFixtures.h"
#include "org/OrgConfig.h"
#include "org/OrgSelections.h"

#include <gtest/gtest.h>

using namespace fixtures;

// Metrics and workload are both null here. The headings must not depend on them, so that a column
// keeps its shape before there is anything to list.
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
            // A section without a title is recorded as an empty string, so it keeps its place in
            // the comparison with the expected list.
            sections.append(section.title.value_or(QString()));
            // Only titled sections must be empty without numbers. The untitled one at the top of a
            // person's drill holds a link, which needs no metrics.
            if (section.title) {
                EXPECT_TRUE(section.rows.isEmpty()) << c.title.toStdString();
            }
        }
        EXPECT_EQ(sections, c.sections) << c.title.toStdString();
    }
    const drills::Content person = drills::content(MetricDrill::personStats(QStringLiteral("ana")), nullptr, nullptr);
    // Stops the test when the row is missing, because first() on an empty list is not allowed.
    ASSERT_EQ(person.sections.first().rows.size(), 1);
    EXPECT_EQ(person.sections.first().rows.first().title, QStringLiteral("Current work"));
    EXPECT_EQ(person.sections.first().rows.first().leads, drills::Row::Leads::Person);
    EXPECT_TRUE(person.help->startsWith(QStringLiteral("Their PRs merged in the window")));
}

TEST(DrillContent, MergedRowsLeadToTheirPullRequestAndShowTheirDuration)
{
    OrgMetrics metrics;
    // The second argument is the duration in seconds that the row shows as its value. The
    // fixture's author is alice unless noAuthor() removes it.
    metrics.merged = {PR(QStringLiteral("slow"), 7200).noAuthor(), PR(QStringLiteral("fast"), 60)};
    const drills::Content content = drills::content(MetricDrill::of(MetricDrill::Kind::CycleTime), &metrics, nullptr, at(86400));
    ASSERT_EQ(content.sections.size(), 1);
    const QList<drills::Row> &rows = content.sections.first().rows;
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].target, QStringLiteral("slow"));
    EXPECT_EQ(rows[0].value, 7200.0);
    // A missing author shortens the caption instead of leaving a blank piece, so positions after
    // the first shift by one. Code that reads captions by index must allow for that.
    EXPECT_EQ(rows[0].caption.size(), 3); // no author: no "by" piece
    EXPECT_EQ(rows[1].caption[1], QStringLiteral("by alice"));
    EXPECT_EQ(content.help, QStringLiteral("First commit to merge, slowest first."));
}

TEST(DrillContent, AnInvestmentListShowsOpenIssuesFirstThenTheLatestClosed)
{
    // Every record has the same number and repository, so all of them read "acme/api#7" and only
    // the id tells the rows apart. The open ones carry COMPLETED as well, so their "open" state
    // has to come from the missing closing date.
    const auto record = [](const char *id, std::optional<QDateTime> closed, std::optional<QString> author) {
        IssueRecord issue;
        issue.id = QString::fromLatin1(id);
        issue.number = 7;
        issue.title = QStringLiteral("Title ") + issue.id;
        issue.repo = QStringLiteral("acme/api");
        issue.author = std::move(author);
        issue.closedAt = closed;
        issue.stateReason = QStringLiteral("COMPLETED");
        return issue;
    };
    const QDateTime now = at(86400 * 10);
    // Given as I1 to I4 and listed as I2, I4, I3, I1: the open ones first, in the order given,
    // then I3 closed on day 9 before I1 closed on day 2.
    const QList<IssueRecord> issues{record("I1", at(86400 * 2), QStringLiteral("ana")), record("I2", std::nullopt, std::nullopt),
                                    record("I3", at(86400 * 9), std::nullopt), record("I4", std::nullopt, QStringLiteral("bo"))};
    // The issues are handed in as an argument of their own, so the list can be built with neither
    // metrics nor workload.
    const drills::Content content = drills::content(
        MetricDrill::investment({InvestmentBalance::Key::uncategorised(), InvestmentBalance::Scope::All, {}, Granularity::Week,
                                 std::nullopt, QStringLiteral("Uncategorised")}),
        nullptr, nullptr, now, IsoCalendar{QTimeZone::utc()}, issues);
    ASSERT_EQ(content.sections.size(), 1);
    QStringList order;
    for (const drills::Row &row : content.sections.first().rows) {
        order.append(row.target);
        EXPECT_EQ(row.leads, drills::Row::Leads::IssueReference);
        EXPECT_EQ(row.reference.id, row.target);
        EXPECT_EQ(row.reference.displayText(), QStringLiteral("acme/api#7"));
    }
    EXPECT_EQ(order, (QStringList{"I2", "I4", "I3", "I1"}));
    // What the row says of the issue is the shared row's: its reference, author and state, with
    // no caption of the drill's own beneath it.
    const drills::Row &open = content.sections.first().rows.at(1);
    ASSERT_TRUE(open.item.has_value());
    EXPECT_EQ((QStringList{open.item->reference, open.item->byline, open.item->state}),
              (QStringList{"acme/api#7", "by bo", "open"}));
    EXPECT_TRUE(open.caption.isEmpty());
    const drills::Row &closed = content.sections.first().rows.at(2);
    ASSERT_TRUE(closed.item.has_value());
    EXPECT_TRUE(closed.item->byline.isEmpty());
    EXPECT_EQ(closed.item->state, QStringLiteral("completed"));
    EXPECT_EQ(closed.item->date, at(86400 * 9));
    EXPECT_TRUE(closed.caption.isEmpty());
}

TEST(DrillContent, AnInvestmentIssueIsTheSharedRowWithItsAssigneesPictures)
{
    IssueRecord open;
    open.id = QStringLiteral("I1");
    open.number = 7;
    open.title = QStringLiteral("Speed up sync");
    open.repo = QStringLiteral("acme/api");
    open.author = QStringLiteral("bo");
    open.assignees = {QStringLiteral("ana"), QStringLiteral("cy")};
    // Copied from the open issue, so number, title and repository stay the same and the
    // differences between the two rows come from the fields changed below.
    IssueRecord closed = open;
    closed.id = QStringLiteral("I2");
    closed.author = std::nullopt;
    closed.assignees = {};
    closed.closedAt = at(86400 * 2);
    // The closed issue is passed first, so the open one reaches row 0 only if the list is
    // reordered. The last argument is the base address from which pictures are made out of logins.
    const drills::Content content = drills::content(
        MetricDrill::investment({InvestmentBalance::Key::uncategorised(), InvestmentBalance::Scope::All, {}, Granularity::Week,
                                 std::nullopt, QStringLiteral("Uncategorised")}),
        nullptr, nullptr, at(86400 * 10), IsoCalendar{QTimeZone::utc()}, {closed, open},
        QUrl(QStringLiteral("http://127.0.0.1:8080")));
    ASSERT_EQ(content.sections.size(), 1);
    const QList<drills::Row> &rows = content.sections.first().rows;
    ASSERT_EQ(rows.size(), 2);
    // Checked before the item is dereferenced. The reference taken next points into content, which
    // lives until the end of the test.
    ASSERT_TRUE(rows[0].item.has_value());
    const ItemRowContent &first = *rows[0].item;
    EXPECT_EQ(first.id, QStringLiteral("I1"));
    EXPECT_EQ(first.title, QStringLiteral("Speed up sync"));
    EXPECT_EQ(first.reference, QStringLiteral("acme/api#7"));
    EXPECT_EQ(first.byline, QStringLiteral("by bo"));
    EXPECT_EQ(first.state, QStringLiteral("open"));
    // An open issue has no closing date to show, so the date stays invalid. The closed one below
    // carries its closing time.
    EXPECT_FALSE(first.date.isValid());
    EXPECT_EQ(first.people, (QStringList{"ana", "cy"}));
    // Pictures run parallel to people: entry i belongs to login i, here ana and then cy, each made
    // as base address, login and size.
    EXPECT_EQ(first.pictures, (QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:8080/ana.png?size=64")),
                                           QUrl(QStringLiteral("http://127.0.0.1:8080/cy.png?size=64"))}));
    // Without author or assignees: no byline and an empty stack; a closed one says when.
    ASSERT_TRUE(rows[1].item.has_value());
    EXPECT_TRUE(rows[1].item->byline.isEmpty());
    EXPECT_TRUE(rows[1].item->people.isEmpty());
    EXPECT_EQ(rows[1].item->state, QStringLiteral("completed"));
    EXPECT_EQ(rows[1].item->date, at(86400 * 2));
    // Choosing the row still opens the issue of the history.
    EXPECT_EQ(rows[0].leads, drills::Row::Leads::IssueReference);
}

// The history knows assignees by login: a member's picture is the one GitHub gave for them, as in
// every other row; only someone the snapshot does not know gets the login's address.
TEST(DrillContent, AnInvestmentIssuesAssigneeWhoIsAMemberShowsTheMembersOwnPicture)
{
    IssueRecord open;
    open.id = QStringLiteral("I1");
    open.number = 7;
    open.repo = QStringLiteral("acme/api");
    open.assignees = {QStringLiteral("ana"), QStringLiteral("cy")};
    OrgSnapshot snapshot;
    // Both assignees are members, but only ana has a picture address. cy has none, so that picture
    // is made from the login, as it would be for somebody unknown.
    snapshot.members = {Person{QStringLiteral("ana"), QStringLiteral("Ana"), QUrl(QStringLiteral("http://127.0.0.1:8080/avatars/u/1"))},
                        Person{QStringLiteral("cy"), std::nullopt, std::nullopt}};
    // The workload carries the snapshot's members to the drill, so it is passed here where the
    // other investment tests pass null.
    const Workload workload(snapshot, std::nullopt, {});
    const drills::Content content = drills::content(
        MetricDrill::investment({InvestmentBalance::Key::uncategorised(), InvestmentBalance::Scope::All, {}, Granularity::Week,
                                 std::nullopt, QStringLiteral("Uncategorised")}),
        nullptr, &workload, at(86400 * 10), IsoCalendar{QTimeZone::utc()}, {open}, QUrl(QStringLiteral("http://127.0.0.1:8080")));
    ASSERT_EQ(content.sections.size(), 1);
    ASSERT_EQ(content.sections.first().rows.size(), 1);
    ASSERT_TRUE(content.sections.first().rows.first().item.has_value());
    EXPECT_EQ(content.sections.first().rows.first().item->pictures,
              (QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:8080/avatars/u/1")),
                           QUrl(QStringLiteral("http://127.0.0.1:8080/cy.png?size=64"))}));
}

TEST(DrillContent, AnInvestmentDrillsIssuesComeFromTheBalanceWorkedOutAgain)
{
    IssueRecord done;
    done.id = QStringLiteral("I1");
    done.repo = QStringLiteral("acme/api");
    // Created on day 0 and closed on day 3, which lies inside the drill's range of day 1 to day 8.
    done.createdAt = at(0);
    done.closedAt = at(86400 * 3);
    done.stateReason = QStringLiteral("COMPLETED");
    IssueHistory history;
    history.issues.insert(done.id, done);
    // The drill keeps the key, scope and range that were chosen, not the issues themselves. The
    // list is found again from the history whenever it is needed, so the two must agree on what
    // belongs to it.
    const InvestmentBalance::Drill drill{InvestmentBalance::Key::uncategorised(), InvestmentBalance::Scope::Completed,
                                         {at(86400), at(86400 * 8)}, Granularity::Day, std::nullopt, QStringLiteral("t")};
    const OrgConfig settings;
    // Without a history there is nothing to work from, and the answer is an empty list.
    EXPECT_TRUE(drills::investmentIssues(drill, nullptr, settings, nullptr, at(86400 * 9)).isEmpty());
    const QList<IssueRecord> listed = drills::investmentIssues(drill, &history, settings, nullptr, at(86400 * 9));
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first().id, QStringLiteral("I1"));
    // Another range leaves it out.
    InvestmentBalance::Drill later = drill;
    // The closing on day 3 falls before this range starts on day 4, so the same issue and the same
    // scope now give nothing.
    later.range = {at(86400 * 4), at(86400 * 8)};
    EXPECT_TRUE(drills::investmentIssues(later, &history, settings, nullptr, at(86400 * 9)).isEmpty());
}

TEST(DrillContent, APullRequestWaitingOnThePersonIsTheSharedRowWithWhenTheyWereAsked)
{
    PullRequest open;
    open.id = QStringLiteral("PR_5");
    open.number = 5;
    open.title = QStringLiteral("Speed up sync");
    open.repo = QStringLiteral("acme/api");
    open.state = QStringLiteral("OPEN");
    open.author = Person{QStringLiteral("bo"), std::nullopt, std::nullopt};
    // Read once and used for the dates, for the drill and for the expected row, so that anything
    // worked out relative to the present agrees on both sides.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    open.createdAt = open.updatedAt = now.addDays(-1);
    OrgMetrics metrics;
    // The request names ana, the person whose drill is opened below; bo is only the author of the
    // pull request.
    metrics.pendingReviews = {PendingReview{open, QStringLiteral("ana"), now.addDays(-1)}};
    const drills::Content content = drills::content(MetricDrill::personStats(QStringLiteral("ana")), &metrics, nullptr, now);
    // Section 0 is the untitled one with the link to current work and section 1 is "Waiting on
    // them now", so both must exist before they are read by index.
    ASSERT_GE(content.sections.size(), 2);
    ASSERT_EQ(content.sections[1].rows.size(), 1);
    const drills::Row &row = content.sections[1].rows.first();
    ASSERT_TRUE(row.item) << "the shared pull-request row";
    // Compared as a whole with what the shared builder makes of the same pull request, so a change
    // to that row needs no change here. Only the time of asking is the drill's own, in the
    // caption.
    EXPECT_EQ(*row.item, itemrows::pullRequest(open, now));
    ASSERT_EQ(row.caption.size(), 1);
    EXPECT_TRUE(row.caption.first().startsWith(QStringLiteral("Asked "))) << row.caption.first().toStdString();
    // The row's target is turned into a selection of the pull request's kind, carrying its id,
    // which is what gets opened.
    EXPECT_EQ(drills::destination(row), DetailSelection(PullRequestSelection{QStringLiteral("PR_5")}));
    EXPECT_FALSE(content.sections[0].rows.first().item) << "current work is a link, not an item";
}

TEST(DrillContent, AReviewRequestSaysWhoWasAskedAndWhenOnALineBeneathThePullRequests)
{
    OrgMetrics metrics;
    // bo was asked at second 3600 and the last field, the time of the answer, is missing. That
    // makes the request an unanswered one and leaves no duration to show.
    metrics.reviewOutcomes = {{PR(QStringLiteral("quiet")), QStringLiteral("bo"), at(3600), std::nullopt}};
    const drills::Content content =
        drills::content(MetricDrill::of(MetricDrill::Kind::UnansweredRequests), &metrics, nullptr, at(86400));
    ASSERT_EQ(content.sections.size(), 1);
    ASSERT_EQ(content.sections.first().rows.size(), 1);
    const drills::Row &row = content.sections.first().rows.first();
    EXPECT_EQ(row.target, QStringLiteral("quiet"));
    EXPECT_FALSE(row.value.has_value()) << "an unanswered request shows no duration";
    // The pull request's own caption, as every merged row has it, and nothing of the request.
    ASSERT_EQ(row.caption.size(), 4);
    EXPECT_EQ(row.caption[1], QStringLiteral("by alice"));
    EXPECT_TRUE(row.caption[3].startsWith(QStringLiteral("merged ")));
    EXPECT_EQ(row.belowName, QStringLiteral("bo")) << "the reviewer leads the line";
    // What concerns the request is kept apart in belowName and below: who was asked, when, and how
    // it ended. The last piece brings its own separator dot, so whoever draws the line must not
    // add another before it.
    ASSERT_EQ(row.below.size(), 2);
    EXPECT_TRUE(row.below.first().startsWith(QStringLiteral("asked ")));
    EXPECT_EQ(row.below.last(), QStringLiteral("\u00b7 merged without their review"));
}
