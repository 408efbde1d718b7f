// The rows of issues and pull requests: their pill, caption, marks and people, as a table of cases.
#include "workload/ItemRows.h"

#include "support/QtPrinters.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Checks how one pull request or issue becomes the content of a row, without a list model. Pull
// requests go through a table: each case alters a common starting item and lists the facts its row
// should show, and one test body compares them all. Issues get tests of their own for labels,
// linked counts and people, and the last test covers names, including those of records that hold
// logins only. All ages are counted back from one fixed time, which is also handed to the
// pull-request conversion as the present.
const QDateTime now(QDate(2025, 6, 10), QTime(12, 0), QTimeZone::utc());

Person person(const QString &login)
{
    return Person{login, std::nullopt, std::nullopt};
}

// The starting point for the table: open, written by ana, with no assignees, review decision or
// links, and last touched a day ago. A case that changes nothing gets "In review" in blue.
// Changing a value here shifts the expectations of many cases at once.
PullRequest pull()
{
    PullRequest made;
    made.id = QStringLiteral("PR_1");
    made.number = 42;
    made.title = QStringLiteral("Faster sync");
    made.url = QUrl(QStringLiteral("https://github.com/acme/api/pull/42"));
    made.repo = QStringLiteral("acme/api");
    made.author = person(QStringLiteral("ana"));
    made.state = QStringLiteral("OPEN");
    made.createdAt = now.addDays(-20);
    made.updatedAt = now.addDays(-1);
    return made;
}

// One row of the table: a change to the common pull request and what its row must then show. Cases
// are filled by position, so a new field belongs at the end or has to be added to each case.
struct PullCase
{
    // Becomes part of the test's name, so it must be unique and hold only characters GoogleTest
    // accepts there, such as letters and digits.
    const char *name;
    std::function<void(PullRequest &)> change;
    QString pill;
    ThemeColor pillColor;
    QString byline;
    QDateTime date;
    // Only says whether the mark is present; its symbol, text and colour are the same for all
    // cases and are checked in the test body.
    bool stale;
    // The text of the linked mark, or nullopt when the row must have no mark.
    std::optional<QString> linked;
    QStringList people;
};

class PullRequestRowTest : public testing::TestWithParam<PullCase>
{};

TEST_P(PullRequestRowTest, ShowsItsFacts)
{
    const PullCase &expected = GetParam();
    PullRequest item = pull();
    // Must run before the row is made, since the row is compared as worked out from the changed
    // item.
    expected.change(item);
    const ItemRowContent row = itemrows::pullRequest(item, now);
    EXPECT_EQ(row.id, QStringLiteral("PR_1"));
    // Comparing whole variants checks the kind of selection as well as the id, so an issue
    // selection with the same id would fail.
    EXPECT_EQ(row.opens, (std::variant<PullRequestSelection, IssueSelection>(PullRequestSelection{QStringLiteral("PR_1")})));
    EXPECT_EQ(row.title, QStringLiteral("Faster sync"));
    // Only the last part of the repository is shown: "acme/api" and 42 give "api#42".
    EXPECT_EQ(row.reference, QStringLiteral("api#42"));
    EXPECT_EQ(row.pill, expected.pill);
    EXPECT_EQ(row.pillColor, expected.pillColor);
    EXPECT_EQ(row.byline, expected.byline);
    EXPECT_EQ(row.date, expected.date);
    EXPECT_EQ(row.stale.has_value(), expected.stale);
    // Presence was compared just above; this guard keeps the cases without a mark from reading an
    // empty optional.
    if (row.stale) {
        EXPECT_EQ(row.stale->symbol, QStringLiteral("clock.badge.exclamationmark"));
        EXPECT_EQ(row.stale->help, QStringLiteral("No activity for 7 days"));
        EXPECT_EQ(row.stale->color, ThemeColor::Orange);
    }
    // Reduces the mark to its text, so that a missing mark and an expected nullopt compare as
    // equal without reading an empty optional.
    EXPECT_EQ(row.linked ? std::optional<QString>(row.linked->text) : std::nullopt, expected.linked);
    if (row.linked) {
        EXPECT_EQ(row.linked->symbol, QStringLiteral("link"));
        EXPECT_EQ(row.linked->help, QStringLiteral("Linked issues"));
    }
    EXPECT_EQ(row.people, expected.people);
    EXPECT_TRUE(row.labels.isEmpty());
}

// Shared by the merged case's change and its expected date, so the two cannot drift apart. It is
// worked out from the fixed time and must stay below it, as constants in one file are initialised
// in order.
const QDateTime merged = now.addDays(-2);

// The cases of 8 and 6 quiet days stand on either side of the seven-day limit, and in both the
// date shown is the last update. Assignees replace the author among the people but not in the
// byline, which still reads "by ana". The changes capture nothing; they reach the fixed times
// because those are at namespace scope.
INSTANTIATE_TEST_SUITE_P(
    Cases, PullRequestRowTest,
    testing::Values(
        PullCase{"InReviewByItsAuthor", [](PullRequest &) {}, QStringLiteral("In review"), ThemeColor::Blue,
                 QStringLiteral("by ana"), now.addDays(-1), false, std::nullopt, {QStringLiteral("ana")}},
        PullCase{"NoAuthorNoAssignees", [](PullRequest &p) { p.author.reset(); }, QStringLiteral("In review"),
                 ThemeColor::Blue, QString(), now.addDays(-1), false, std::nullopt, {}},
        PullCase{"AssigneesRatherThanTheAuthor",
                 [](PullRequest &p) { p.assignees = {person(QStringLiteral("bo")), person(QStringLiteral("cy"))}; },
                 QStringLiteral("In review"), ThemeColor::Blue, QStringLiteral("by ana"), now.addDays(-1), false,
                 std::nullopt, {QStringLiteral("bo"), QStringLiteral("cy")}},
        PullCase{"MergedShowsItsMergeTimeAndIsNeverStale",
                 [](PullRequest &p) {
                     // The state is left at OPEN, so the merge time alone is what turns the pill
                     // to "Merged".
                     p.mergedAt = merged;
                     // Thirty quiet days would mark an open pull request stale, so this shows that
                     // merging rules the mark out. It also shows that the date is the merge time,
                     // two days ago, and not the last update.
                     p.updatedAt = now.addDays(-30);
                 },
                 QStringLiteral("Merged"), ThemeColor::Purple, QStringLiteral("by ana"), merged, false, std::nullopt,
                 {QStringLiteral("ana")}},
        PullCase{"EightDaysQuietIsStale", [](PullRequest &p) { p.updatedAt = now.addDays(-8); },
                 QStringLiteral("In review"), ThemeColor::Blue, QStringLiteral("by ana"), now.addDays(-8), true,
                 std::nullopt, {QStringLiteral("ana")}},
        PullCase{"SixDaysQuietIsNot", [](PullRequest &p) { p.updatedAt = now.addDays(-6); },
                 QStringLiteral("In review"), ThemeColor::Blue, QStringLiteral("by ana"), now.addDays(-6), false,
                 std::nullopt, {QStringLiteral("ana")}},
        PullCase{"DraftWithTwoLinkedIssues",
                 [](PullRequest &p) {
                     p.isDraft = true;
                     // Two blank links are enough, because the mark shows how many there are and
                     // not what they point to.
                     p.linkedIssues = {LinkedItem{}, LinkedItem{}};
                 },
                 QStringLiteral("Draft"), ThemeColor::Gray, QStringLiteral("by ana"), now.addDays(-1), false,
                 QStringLiteral("2"), {QStringLiteral("ana")}},
        PullCase{"ClosedBeatsApproved",
                 [](PullRequest &p) {
                     p.state = QStringLiteral("CLOSED");
                     // Alone, this decision gives a green "Approved", as the last case shows;
                     // together with the closed state it must lose to the red "Closed".
                     p.reviewDecision = PullRequest::ReviewState::Approved;
                 },
                 QStringLiteral("Closed"), ThemeColor::Red, QStringLiteral("by ana"), now.addDays(-1), false,
                 std::nullopt, {QStringLiteral("ana")}},
        PullCase{"ChangesRequested",
                 [](PullRequest &p) { p.reviewDecision = PullRequest::ReviewState::ChangesRequested; },
                 QStringLiteral("Changes requested"), ThemeColor::Orange, QStringLiteral("by ana"), now.addDays(-1),
                 false, std::nullopt, {QStringLiteral("ana")}},
        PullCase{"Approved", [](PullRequest &p) { p.reviewDecision = PullRequest::ReviewState::Approved; },
                 QStringLiteral("Approved"), ThemeColor::Green, QStringLiteral("by ana"), now.addDays(-1), false,
                 std::nullopt, {QStringLiteral("ana")}}),
    [](const testing::TestParamInfo<PullCase> &param) { return std::string(param.param.name); });

// Makes an issue with the given number of labels, named label1 upwards, or none for 0. It has been
// quiet for 30 days, far beyond the limit for pull requests, so it can show that age puts no stale
// mark on an issue.
Issue issue(int labels)
{
    Issue made;
    made.id = QStringLiteral("I_7");
    made.number = 7;
    made.title = QStringLiteral("Crash on start");
    made.url = QUrl(QStringLiteral("https://github.com/acme/web/issues/7"));
    made.repo = QStringLiteral("acme/web");
    made.state = QStringLiteral("OPEN");
    made.createdAt = now.addDays(-40);
    made.updatedAt = now.addDays(-30);
    for (int i = 1; i <= labels; ++i)
        made.labels.append(IssueLabel{QStringLiteral("label%1").arg(i), QStringLiteral("ff0000")});
    return made;
}

TEST(IssueRowTest, ShowsThreeLabelsItsLinkedPullRequestsAndItsAssignees)
{
    // Five labels exceed what a row shows, so label1 to label3 must remain, in their order.
    Issue item = issue(5);
    item.author = person(QStringLiteral("dee"));
    // Someone other than the author, so the byline (dee) and the people (bo) cannot be mistaken
    // for each other.
    item.assignees = {person(QStringLiteral("bo"))};
    // The count of linked pull requests is given by the caller and is not read from the issue.
    const ItemRowContent row = itemrows::issue(item, 2);
    EXPECT_EQ(row.opens, (std::variant<PullRequestSelection, IssueSelection>(IssueSelection{QStringLiteral("I_7")})));
    EXPECT_EQ(row.reference, QStringLiteral("web#7"));
    EXPECT_EQ(row.byline, QStringLiteral("by dee"));
    EXPECT_EQ(row.date, now.addDays(-30));
    EXPECT_FALSE(row.pill.has_value());
    // An issue is never marked stale, however quiet.
    EXPECT_FALSE(row.stale.has_value());
    // Stops the test if the count is wrong, since first and last must not be called on an empty
    // list.
    ASSERT_EQ(row.labels.size(), 3);
    EXPECT_EQ(row.labels.first().name, QStringLiteral("label1"));
    EXPECT_EQ(row.labels.last().name, QStringLiteral("label3"));
    ASSERT_TRUE(row.linked.has_value());
    EXPECT_EQ(*row.linked, (ItemRowMark{QStringLiteral("arrow.triangle.pull"), QStringLiteral("2"),
                                        QStringLiteral("Linked pull requests"), ThemeColor::TextSecondary}));
    EXPECT_EQ(row.people, QStringList{QStringLiteral("bo")});
}

TEST(IssueRowTest, WithoutLinksLabelsOrAuthorShowsNoneOfThem)
{
    const ItemRowContent row = itemrows::issue(issue(0), 0);
    EXPECT_FALSE(row.linked.has_value());
    EXPECT_TRUE(row.labels.isEmpty());
    EXPECT_TRUE(row.byline.isEmpty());
    EXPECT_TRUE(row.people.isEmpty());
    // Below the limit of three, all labels are kept.
    EXPECT_EQ(itemrows::issue(issue(2), 0).labels.size(), 2);
}

// A picture's hover text names the person as the organisation does, else by login.
TEST(IssueRowTest, APictureIsNamedByThePersonsNameElseItsLogin)
{
    Issue item = issue(0);
    // Three forms of name: one with text, one present but empty, and one absent. The last two both
    // fall back to the login.
    item.assignees = {Person{QStringLiteral("bo"), QStringLiteral("Bo Berg"), std::nullopt},
                      Person{QStringLiteral("cy"), QString(), std::nullopt}, person(QStringLiteral("dee"))};
    const ItemRowContent row = itemrows::issue(item, 0);
    // People and names run in parallel: the name at a position belongs to the login at the same
    // position, so neither list may skip an entry.
    EXPECT_EQ(row.people, (QStringList{QStringLiteral("bo"), QStringLiteral("cy"), QStringLiteral("dee")}));
    EXPECT_EQ(row.names, (QStringList{QStringLiteral("Bo Berg"), QStringLiteral("cy"), QStringLiteral("dee")}));

    PullRequest authored = pull();
    authored.author = Person{QStringLiteral("ana"), QStringLiteral("Ana Lima"), std::nullopt};
    EXPECT_EQ(itemrows::pullRequest(authored, now).names, QStringList{QStringLiteral("Ana Lima")});

    OrgSnapshot snapshot;
    // Only bo is a member. The record below holds bare logins, so bo's name has to come from here,
    // while zed, who is not listed, keeps the login.
    snapshot.members = {Person{QStringLiteral("bo"), QStringLiteral("Bo Berg"), std::nullopt}};
    IssueRecord record;
    record.id = QStringLiteral("I_9");
    record.repo = QStringLiteral("acme/web");
    record.number = 9;
    record.assignees = {QStringLiteral("bo"), QStringLiteral("zed")};
    // Takes the address of the snapshot, which is declared earlier and so outlives it.
    const itemrows::LoginPictures pictures(&snapshot, QUrl(QStringLiteral("https://github.com")));
    EXPECT_EQ(itemrows::issueRecord(record, pictures).names, (QStringList{QStringLiteral("Bo Berg"), QStringLiteral("zed")}));
}

} // namespace
