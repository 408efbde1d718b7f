// The inbox: what its build keeps and in which order, the badge's count, the short reference and an
// own pull request's state, the sections' stored choice and order, the rows and their search, and
// the column sort within sections.
#include "pullrequests/Inbox.h"
#include "pullrequests/InboxTableModel.h"

#include "harness/HarnessModels.h"
#include "investments/InvestmentConfig.h"
#include "issues/IssueRecords.h"
#include "org/OrgConfig.h"
#include "metrics/DurationFormat.h"
#include "platform/Preferences.h"
#include "support/QtPrinters.h"
#include "ui/ChartPalette.h"
#include "workload/Workload.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Ages are counted back from this fixed instant, so the results don't depend on the clock. UTC has
// no clock changes, so addDays(-4) lies exactly 4 * 86400 seconds back and durations can be
// compared with EXPECT_EQ.
const QDateTime now(QDate(2025, 6, 10), QTime(12, 0), QTimeZone::utc());
const QString mara = QStringLiteral("mara");

// A name left out is std::nullopt, which differs from a name that is present but empty. Tests
// below pass both, because each has to fall back to the login.
Person person(const QString &login, std::optional<QString> name = std::nullopt)
{
    return Person{login, std::move(name), std::nullopt};
}

// An open pull request with no reviewers, no checks and no review decision, last updated a day
// ago. Tests change just the fields that matter to them, so these defaults decide the rest, such
// as not counting as stale.
PullRequest pull(qint64 number, const QString &author = QStringLiteral("ana"))
{
    PullRequest made;
    made.id = QStringLiteral("PR_") + QString::number(number);
    made.number = number;
    made.title = QStringLiteral("Change ") + QString::number(number);
    made.repo = QStringLiteral("acme/api");
    made.author = person(author);
    made.state = QStringLiteral("OPEN");
    // The number also sets the age: number 2 was created 8 days ago and number 8 two days ago, so
    // a higher number means a newer pull request. Numbers above 10 would lie in the future.
    made.createdAt = now.addDays(-10 + int(number));
    made.updatedAt = now.addDays(-1);
    return made;
}

// An open issue created 30 days ago. That creation time matters where no status move is recorded,
// since the time in a status may then be counted from it.
IssueRecord issue(const QString &id, QStringList assignees, std::optional<QString> status = std::nullopt, int daysInStatus = 0)
{
    IssueRecord made;
    made.id = id;
    // The digits after the first character become the number, so "I7" gives 7. An id whose rest is
    // not a number would give 0.
    made.number = id.mid(1).toLongLong();
    made.title = QStringLiteral("Issue ") + id;
    made.repo = QStringLiteral("acme/api");
    made.createdAt = now.addDays(-30);
    made.assignees = std::move(assignees);
    // Without a status the list of changes stays empty, which stands for an issue that was never
    // moved. With one there is a single move, daysInStatus days ago, tied to no project board.
    if (status)
        made.statusChanges = {IssueStatusChange{now.addDays(-daysInStatus), *status, std::nullopt, std::nullopt}};
    return made;
}

// GoogleTest makes a new fixture for each test, so a snapshot filled by one test doesn't reach the
// next. The workload is a member because the built inbox is read through pointers after build()
// has returned.
class InboxBuildTest : public testing::Test
{
protected:
    // Fill m_snapshot before calling this, since the workload is made from it here. The history is
    // passed by pointer and the result points at issue records, so the caller's history has to
    // outlive the returned inbox. Null means there are no issues to list.
    Inbox build(const IssueHistory *history = nullptr)
    {
        m_snapshot.orgLogin = QStringLiteral("acme");
        m_snapshot.fetchedAt = now;
        m_workload = Workload(m_snapshot, std::nullopt, WorkloadOptions{});
        return Inbox::build(mara, m_workload, history, IssueWorkflow{}, now);
    }

    // Compares by number instead of by address, so a failed expectation prints something readable
    // and the expected order can be written as a plain list.
    static QList<qint64> numbers(const QList<const PullRequest *> &pulls)
    {
        QList<qint64> result;
        for (const PullRequest *each : pulls)
            result.append(each->number);
        return result;
    }

    OrgSnapshot m_snapshot;
    Workload m_workload;
};

TEST_F(InboxBuildTest, ReviewsLongestWaitingFirstOwnByAttentionAndBadge)
{
    // A reference, so the edits below land in the snapshot itself. They have to come before
    // build(), which reads it.
    QList<PullRequest> &open = m_snapshot.openPullRequests;
    open = {pull(1), pull(2), pull(3), pull(4), pull(5, mara), pull(6, mara), pull(7, mara), pull(8)};
    open[0].requestedReviewers = {person(mara)};
    // Request times are keyed by login, and a reviewer may be in requestedReviewers without having
    // an entry here.
    open[0].reviewRequestedAt.insert(mara, now.addDays(-2));
    open[1].requestedReviewers = {person(mara)}; // no request time: its creation, 8 days ago
    open[2].requestedReviewers = {person(QStringLiteral("Mara"))}; // another login
    open[3].requestedReviewers = {person(mara)};
    open[3].reviewRequestedAt.insert(mara, now.addDays(-2)); // ties with 1, after it
    open[4].checks = ItemDetail::CheckState::Failure;
    // Number 6 has both changes requested and failed checks, while 5 has failed checks alone. The
    // expected order puts 6 ahead of 5, so requested changes weigh more than failed checks.
    open[5].reviewDecision = PullRequest::ReviewState::ChangesRequested;
    open[5].checks = ItemDetail::CheckState::Failure;
    open[6].checks = ItemDetail::CheckState::Pending;
    // The oldest update in the own list, yet 7 is expected last: its checks are merely pending,
    // and the kind of attention needed is compared before age.
    open[6].updatedAt = now.addDays(-5);
    // Assigned, asked and with changes requested: in both lists, counted twice.
    open[7].assignees = {person(mara)};
    open[7].requestedReviewers = {person(mara)};
    open[7].reviewRequestedAt.insert(mara, now);
    open[7].reviewDecision = PullRequest::ReviewState::ChangesRequested;
    open[7].updatedAt = now.addDays(-3);
    const Inbox built = build();
    // Waits are 8 days for 2 (from its creation), 2 days for 1 and 4, and none for 8. The tie
    // between 1 and 4 keeps the snapshot's order. Number 3 is missing because logins are compared
    // with their case.
    QList<qint64> reviews;
    for (const Inbox::Review &review : built.reviews)
        reviews.append(review.pr->number);
    EXPECT_EQ(reviews, (QList<qint64>{2, 1, 4, 8}));
    EXPECT_EQ(built.reviews[1].askedAt, now.addDays(-2));
    // The creation time stands in for a missing request time in the ordering alone. The entry
    // still reports that no request time is known.
    EXPECT_EQ(built.reviews[0].askedAt, std::nullopt);
    // Number 8 belongs to ana but is assigned to mara, which is enough to be listed here. It
    // precedes 6, which also has changes requested, having gone 3 days without an update against
    // 1.
    EXPECT_EQ(numbers(built.pullRequests), (QList<qint64>{8, 6, 5, 7}));
    // Four reviews, plus the two entries of the own list with changes requested, 8 and 6. Failed
    // checks alone, as on 5, add nothing to the badge, and neither do the pending ones on 7.
    EXPECT_EQ(Inbox::attentionCount(built.reviews, built.pullRequests), 4 + 2);
    EXPECT_TRUE(built.issues.isEmpty());
}

TEST_F(InboxBuildTest, IssuesInProgressFirstThenLongestInTheirStatus)
{
    // Declared before the inbox is built and kept to the end of the test, because built.issues
    // refers to these records by pointer.
    IssueHistory history;
    // The ids follow neither the expected order nor its reverse, so the result has to come from
    // sorting. I2 shows that sharing an issue with another assignee doesn't drop it, and I5 that a
    // login in another case does.
    for (const IssueRecord &record :
         {issue(QStringLiteral("I1"), {mara}, QStringLiteral("Todo"), 9), issue(QStringLiteral("I2"), {mara, QStringLiteral("bob")}),
          issue(QStringLiteral("I3"), {mara}, QStringLiteral("in progress"), 1), issue(QStringLiteral("I4"), {QStringLiteral("bob")}),
          issue(QStringLiteral("I5"), {QStringLiteral("Mara")}), issue(QStringLiteral("I6"), {mara}, QStringLiteral("In Progress"), 4)})
        history.issues.insert(record.id, record);
    IssueRecord closed = issue(QStringLiteral("I7"), {mara});
    // Assigned like the others, but a closing time alone is enough to keep an issue out of the
    // list.
    closed.closedAt = now;
    history.issues.insert(closed.id, closed);
    const Inbox built = build(&history);
    QStringList ids;
    for (const Inbox::AssignedIssue &each : built.issues)
        ids.append(each.record->id);
    EXPECT_EQ(ids, (QStringList{QStringLiteral("I6"), QStringLiteral("I3"), QStringLiteral("I1"), QStringLiteral("I2")}));
    EXPECT_TRUE(built.issues[0].inProgress);
    EXPECT_FALSE(built.issues[2].inProgress);
    // Times in a status are in seconds: 4 days are 345600.
    EXPECT_EQ(built.issues[0].signals.timeInStatus, 4 * 86400.0);
    // An issue with no recorded status gets default signals, meaning no status, no time and no
    // flags, rather than a time counted from its creation.
    EXPECT_EQ(built.issues[3].signals, InboxIssueSignals{});
    // With no status to show, the row falls back to "Open". Otherwise it shows the status and the
    // time in it; the expected text uses formatDuration, so this test doesn't fix how durations
    // are worded.
    EXPECT_EQ(inboxrows::assignedIssueRow(built.issues[3], QStringLiteral("acme")).state, QStringLiteral("Open"));
    EXPECT_EQ(inboxrows::assignedIssueRow(built.issues[0], QStringLiteral("acme")).state, QStringLiteral("In Progress, ") + formatDuration(4 * 86400.0));
}

// An assigned issue is measured as the field views measure it: on the workflow's board its Status
// field counts (from the issue's creation when no move is recorded), and its flags come with their
// explanations.
TEST_F(InboxBuildTest, AssignedIssuesAreMeasuredOnTheWorkflowsBoardWithTheirFlags)
{
    // The two issues are opposites: quiet has a recorded move but no board, and fielded has a
    // board field but no recorded move. Which of them counts as in progress therefore depends on
    // the workflow's project number alone.
    IssueHistory history;
    IssueRecord quiet = issue(QStringLiteral("I1"), {mara}, QStringLiteral("In Progress"), 6);
    IssueRecord fielded = issue(QStringLiteral("I2"), {mara});
    IssueProjectFields fields;
    // This has to equal the workflow's projectNumber below, or the Status field would not be taken
    // into account.
    fields.projectNumber = 4;
    fields.values.insert(QStringLiteral("Status"), IssueFieldValue::option(QStringLiteral("In progress"), 1));
    fielded.projectFields.append(fields);
    for (const IssueRecord &record : {quiet, fielded})
        history.issues.insert(record.id, record);

    // Inbox::build is called directly because the fixture's build() passes a default workflow, and
    // this test needs two different ones over the same history.
    m_workload = Workload(m_snapshot, std::nullopt, WorkloadOptions{});
    const Inbox anyBoard = Inbox::build(mara, m_workload, &history, IssueWorkflow{}, now);
    ASSERT_EQ(anyBoard.issues.size(), 2);
    EXPECT_EQ(anyBoard.issues[0].record->id, QStringLiteral("I1"));
    EXPECT_TRUE(anyBoard.issues[0].inProgress);
    // The flag is a name and its explanation joined by a colon. I1 has been in progress for 6 days
    // with no pull request activity, which is past the five days named in the text.
    EXPECT_EQ(anyBoard.issues[0].signals.flags,
              QStringList{QStringLiteral("Quiet in progress: In progress, with nothing on its PRs for five days")});
    EXPECT_EQ(anyBoard.issues[1].signals, InboxIssueSignals{}) << "without a board its field is not read";

    IssueWorkflow onBoard;
    // Naming a board reverses the result: the field on project 4 now counts for I2, while the move
    // of I1, which carries no project, stops counting.
    onBoard.projectNumber = 4;
    const Inbox built = Inbox::build(mara, m_workload, &history, onBoard, now);
    ASSERT_EQ(built.issues.size(), 2);
    EXPECT_EQ(built.issues[0].record->id, QStringLiteral("I2")) << "in progress for 30 days, since its creation";
    EXPECT_TRUE(built.issues[0].inProgress);
    EXPECT_EQ(built.issues[0].signals.status, QStringLiteral("In progress"));
    // No move into the status is recorded, so the time runs from the issue's creation 30 days ago.
    // That is why this issue now leads the list.
    EXPECT_EQ(built.issues[0].signals.timeInStatus, 30 * 86400.0);
    EXPECT_FALSE(built.issues[1].inProgress) << "its move was on no board";
}

// The reference takes the last part of the path that isn't empty, so "a/b/" gives "b" rather than
// nothing. An empty repository leaves just "#7".
TEST(InboxTextsTest, ShortReferences)
{
    const struct
    {
        QString repo;
        QString expected;
    } cases[] = {{QStringLiteral("octo/widgets"), QStringLiteral("widgets#7")},
                 {QStringLiteral("a/b/c"), QStringLiteral("c#7")},
                 {QStringLiteral("a/b/"), QStringLiteral("b#7")},
                 {QStringLiteral("solo"), QStringLiteral("solo#7")},
                 {QString(), QStringLiteral("#7")}};
    for (const auto &each : cases)
        EXPECT_EQ(inbox::shortReference(each.repo, 7), each.expected) << each.repo.toStdString();
}

// Several conditions can hold at once, and the cases fix which one wins: draft over changes
// requested, approved over stale, stale over waiting. Whether a review is expected matters in the
// last two cases, where there is neither a decision nor a reviewer.
TEST(InboxTextsTest, OwnPullRequestStates)
{
    // Colours come from the same theme and chart functions the application uses, so a changed
    // palette doesn't break the test; a state given another role's colour does.
    const auto orange = theme::color(ThemeColor::Orange);
    const auto secondary = theme::color(ThemeColor::TextSecondary);
    const struct
    {
        const char *name;
        // Applied to a new pull(1), which was updated a day ago and has no reviewers. A case that
        // changes nothing therefore ends at the reviewer check.
        std::function<void(PullRequest &)> change;
        bool expectsReview;
        inbox::State expected;
    } cases[] = {
        {"DraftWithChanges", [](PullRequest &p) { p.isDraft = true; p.reviewDecision = PullRequest::ReviewState::ChangesRequested; }, true,
         {QStringLiteral("Draft"), secondary}},
        {"Changes", [](PullRequest &p) { p.reviewDecision = PullRequest::ReviewState::ChangesRequested; }, true,
         {QStringLiteral("Changes requested"), chart::red()}},
        {"ApprovedNotStale", [](PullRequest &p) { p.reviewDecision = PullRequest::ReviewState::Approved; p.updatedAt = now.addMonths(-1); },
         true, {QStringLiteral("Approved"), chart::green()}},
        {"StaleWithReviewers", [](PullRequest &p) { p.updatedAt = now.addDays(-8); p.requestedReviewers = {person(QStringLiteral("bob"))}; },
         true, {QStringLiteral("Stale"), orange}},
        {"Waiting", [](PullRequest &p) { p.requestedReviewers = {person(QStringLiteral("bob"), QString()), person(QStringLiteral("cy"), QStringLiteral("Cy Young"))}; },
         true, {QStringLiteral("Waiting on bob, Cy Young"), chart::paletteColor(0)}},
        {"NoReviewer", [](PullRequest &) {}, true, {QStringLiteral("No reviewer"), orange}},
        {"NoReviewNeeded", [](PullRequest &) {}, false, {QStringLiteral("No review needed"), secondary}},
    };
    for (const auto &each : cases) {
        // Made anew for each case, so that a change from one row of the table doesn't carry over
        // into the next.
        PullRequest item = pull(1);
        each.change(item);
        EXPECT_EQ(inbox::pullRequestState(item, each.expectsReview, now), each.expected) << each.name;
    }
}

TEST(InboxSectionsTest, ChoiceShownOrderAndReset)
{
    // The choice reads its preferences on each call instead of holding a copy. The test relies on
    // this when it writes the stored text directly and then asks the same object again.
    Preferences preferences;
    inbox::SectionChoice choice(preferences, QStringLiteral("acme"));
    using S = InboxSection;
    // With nothing stored, four of the seven sections are shown. The other three, Opened, Plans
    // and Uncategorised, have to be switched on.
    EXPECT_EQ(choice.shown(), (QList<S>{S::Sessions, S::Reviews, S::PullRequests, S::Issues}));
    EXPECT_FALSE(choice.isCustomised());
    choice.setShown(S::Plans, true);
    choice.setShown(S::Sessions, false);
    // The sections are stored by title, joined with commas, and the key ends in the organisation.
    // Changing a title would therefore make choices already stored unreadable.
    EXPECT_EQ(preferences.stringValue(QStringLiteral("inboxSections.acme")),
              QStringLiteral("Needs your review,Your pull requests,Your issues,Your harness plans"));
    // Another organisation keeps its own.
    EXPECT_EQ(inbox::SectionChoice(preferences, QStringLiteral("other")).shown().size(), 4);
    // Hides the four remaining sections one at a time. After the last of them there is nothing
    // left to store, and the choice goes back to the four defaults instead of leaving an empty
    // inbox.
    for (S section : {S::Reviews, S::PullRequests, S::Issues, S::Plans})
        choice.setShown(section, false);
    EXPECT_EQ(choice.shown().size(), 4) << "hiding the last brings back the defaults";
    // A stored text that names no known section is not the same as nothing stored: it shows no
    // sections and does not bring back the defaults.
    preferences.setValue(QStringLiteral("inboxSections.acme"), QStringLiteral("nonsense"));
    EXPECT_TRUE(choice.shown().isEmpty());
    // Titles are matched exactly, without trimming, so the leading space makes this one unknown.
    preferences.setValue(QStringLiteral("inboxSections.acme"), QStringLiteral(" Your issues"));
    EXPECT_TRUE(choice.shown().isEmpty());

    // A stored order may be incomplete. The titles it names come first and the remaining sections
    // follow in their default order, so a section missing from an older stored text still gets a
    // place.
    preferences.setValue(QStringLiteral("inboxSectionOrder.acme"), QStringLiteral("Your issues"));
    EXPECT_EQ(choice.order(), (QList<S>{S::Issues, S::Sessions, S::Reviews, S::PullRequests, S::Opened, S::Plans, S::Uncategorised}));
    // The target is a position in the list before the move, as in Qt's item moves: Issues goes in
    // front of what was at 3, Your pull requests, and ends at index 2 once its old place has
    // closed up.
    choice.move({0}, 3);
    EXPECT_EQ(choice.order(), (QList<S>{S::Sessions, S::Reviews, S::Issues, S::PullRequests, S::Opened, S::Plans, S::Uncategorised}));
    // A move writes the whole order, so the single stored title has become seven.
    EXPECT_EQ(preferences.stringValue(QStringLiteral("inboxSectionOrder.acme")).split(u',').size(), 7);
    // Several sections can move together. Plans and Uncategorised, at 5 and 6, go to the front,
    // with Plans leading.
    choice.move({5, 6}, 0);
    EXPECT_EQ(choice.order().first(), S::Plans);
    EXPECT_TRUE(choice.isCustomised());
    // Clears both the choice of sections and their order; either one left behind would still count
    // as customised.
    choice.reset();
    EXPECT_FALSE(choice.isCustomised());
    EXPECT_EQ(choice.order().first(), S::Sessions);
}

// Leaves the state, checks, time and size at their defaults, so a test of one column or of the
// search isn't influenced by the others.
InboxRow row(const QString &id, const QString &title, const QString &reference, QList<Person> people = {})
{
    InboxRow made;
    made.id = id;
    made.title = title;
    made.reference = reference;
    made.people = std::move(people);
    return made;
}

TEST(InboxSectionsTest, AssembleSearchesAndOrders)
{
    using S = InboxSection;
    // One list per section, indexed by the section's enum value. The array's size has to keep up
    // with the number of sections.
    std::array<QList<InboxRow>, 7> rows;
    rows[size_t(S::PullRequests)] = {row(QStringLiteral("pr-1"), QStringLiteral("Faster Sync"), QStringLiteral("api#1"),
                                         {person(QStringLiteral("bob"), QStringLiteral("Robert"))}),
                                     row(QStringLiteral("pr-2"), QStringLiteral("Faster build"), QStringLiteral("api#2"))};
    // The list of shown sections decides what may appear, and the order list decides where. Issues
    // is last in the one and first in the other, so the expected titles reveal which list is
    // followed.
    const QList<S> shown{S::Sessions, S::Reviews, S::PullRequests, S::Issues};
    const QList<S> order{S::Issues, S::Sessions, S::Reviews, S::PullRequests, S::Opened, S::Plans, S::Uncategorised};
    // The header carries the row count, so comparing headers checks the order and the number of
    // matching rows together.
    const auto titles = [](const QList<InboxTableSection> &sections) {
        QStringList result;
        for (const InboxTableSection &section : sections)
            result.append(section.header());
        return result;
    };
    // No session waits: no "Claude Code" even while shown; empty sections stay while nothing is typed.
    EXPECT_EQ(titles(inbox::assemble(shown, order, rows, QString())),
              (QStringList{QStringLiteral("Your issues (0)"), QStringLiteral("Needs your review (0)"), QStringLiteral("Your pull requests (2)")}));
    // Spaces hold no word to look for, so both rows still match, but the text isn't empty and the
    // sections without rows disappear.
    EXPECT_EQ(titles(inbox::assemble(shown, order, rows, QStringLiteral("  "))), (QStringList{QStringLiteral("Your pull requests (2)")}));
    // Each word has to occur somewhere in the row, whatever its case, and different words may be
    // found in different texts. In pr-1 "sync" is in the title and "bob" is a login; pr-2 has
    // neither.
    EXPECT_EQ(titles(inbox::assemble(shown, order, rows, QStringLiteral("sync BOB"))), (QStringList{QStringLiteral("Your pull requests (1)")}));
    // Each word matches one row, but no row has both. With nothing found there are no sections at
    // all, not even empty ones.
    EXPECT_TRUE(inbox::assemble(shown, order, rows, QStringLiteral("sync build")).isEmpty());
}

TEST(InboxRowsTest, RowsOfPullRequestsAndTheirKeys)
{
    PullRequest own = pull(3, mara);
    // b is both asked for a review and already a reviewer. The row lists the requested people
    // first, then the reviewers, and shows each login once.
    own.requestedReviewers = {person(QStringLiteral("a")), person(QStringLiteral("b"))};
    own.reviewers = {person(QStringLiteral("b")), person(QStringLiteral("c"))};
    own.checks = ItemDetail::CheckState::Pending;
    const InboxRow ownRow = inboxrows::pullRequestRow(own, true, {}, now);
    QStringList people;
    for (const Person &each : ownRow.people)
        people.append(each.login);
    EXPECT_EQ(people, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    // The prefix keeps ids from different kinds of row apart; a plan's row starts with "plan-"
    // instead.
    EXPECT_EQ(ownRow.id, QStringLiteral("pr-PR_3"));
    EXPECT_EQ(ownRow.number(), 3);
    EXPECT_EQ(ownRow.repository(), QStringLiteral("api"));

    PullRequest draft = pull(4);
    draft.isDraft = true;
    draft.checks = ItemDetail::CheckState::Pending;
    // The checks come from the function passed in, not from the pull request: it answers Failure
    // while the draft itself says Pending, and the row shows Failure.
    const InboxRow reviewRow = inboxrows::reviewRow(Inbox::Review{&draft, now}, [](const PullRequest &) {
        return std::optional(ItemDetail::CheckState::Failure);
    });
    EXPECT_EQ(reviewRow.state, QStringLiteral("Draft, review requested"));
    EXPECT_EQ(reviewRow.checks, ItemDetail::CheckState::Failure);
    // Failures get the lowest sort value, so an ascending sort on the checks column brings them to
    // the top.
    EXPECT_EQ(reviewRow.checksSortValue(), 0);
    EXPECT_EQ(row(QStringLiteral("plan-x"), QStringLiteral("P"), QStringLiteral("Plan")).number(), std::nullopt);
    EXPECT_EQ(row(QStringLiteral("plan-x"), QStringLiteral("P"), QStringLiteral("Plan")).repository(), QStringLiteral("Plan"));
    EXPECT_EQ(row(QStringLiteral("s"), QStringLiteral("P"), QStringLiteral("acme/api")).repository(), QStringLiteral("api"));
}

// The row keeps its reference as one text and takes both parts from it. The repository is the last
// part of the path that isn't empty, before the first "#". The number needs a repository in front
// and nothing but digits after a single "#", so "#7" and "repo#7#8" have none.
TEST(InboxRowsTest, TheReferenceGivesItsRepositoryAndNumber)
{
    struct Case
    {
        QString reference;
        QString repository;
        std::optional<qint64> number;
    };
    const QList<Case> cases{
        {QStringLiteral("#7"), QString(), std::nullopt},
        {QStringLiteral("repo#7"), QStringLiteral("repo"), 7},
        {QStringLiteral("owner/repo#7"), QStringLiteral("repo"), 7},
        {QStringLiteral("owner//repo/#7"), QStringLiteral("repo"), 7},
        {QStringLiteral("repo#"), QStringLiteral("repo"), std::nullopt},
        {QStringLiteral("repo#x"), QStringLiteral("repo"), std::nullopt},
        {QStringLiteral("repo#7#8"), QStringLiteral("repo"), std::nullopt},
        {QStringLiteral("Plan"), QStringLiteral("Plan"), std::nullopt},
        {QString(), QString(), std::nullopt},
    };
    // The title is the same throughout, so a difference can come from the reference alone.
    for (const Case &c : cases) {
        const InboxRow shown = row(QStringLiteral("r"), QStringLiteral("T"), c.reference);
        EXPECT_EQ(shown.repository(), c.repository) << c.reference.toStdString();
        EXPECT_EQ(shown.number(), c.number) << c.reference.toStdString();
    }
}

TEST(InboxRowsTest, ColumnSortStaysInsideSectionsAndTheFirstRowActs)
{
    using S = InboxSection;
    // A plan has no number, so a sort across the whole table would put it before both pull
    // requests. It has to stay in the second section.
    InboxRow plan = row(QStringLiteral("plan-a"), QStringLiteral("A plan"), QStringLiteral("Plan"));
    InboxRow nine = row(QStringLiteral("pr-9"), QStringLiteral("Nine"), QStringLiteral("api#9"));
    InboxRow two = row(QStringLiteral("pr-2"), QStringLiteral("Two"), QStringLiteral("api#2"));
    InboxTableModel model;
    // The order given here is the default one. The model keeps it beside the sorted order, which
    // is what firstOf() relies on below.
    model.setSections({{S::PullRequests, {nine, two}}, {S::Plans, {plan}}}, now);
    model.sort(int(InboxTableModel::Column::Number));
    EXPECT_EQ(model.sections()[0].rows[0].id, QStringLiteral("pr-2"));
    EXPECT_EQ(model.sections()[1].rows[0].id, QStringLiteral("plan-a"));
    // The model is a tree of two levels: a section is a top-level index, and its rows are children
    // of that index.
    EXPECT_EQ(model.index(0, int(InboxTableModel::Column::Number), model.index(0, 0)).data().toString(), QStringLiteral("#2"));
    // The first in each section's own order, whatever the sort shows.
    EXPECT_EQ(model.firstOf({QStringLiteral("pr-2"), QStringLiteral("pr-9")})->id, QStringLiteral("pr-9"));
}

TEST(InboxRowsTest, AnAscendingSortPutsRowsWithoutAValueFirstAndKeepsTiesInTheirOrder)
{
    using C = InboxTableModel::Column;
    using Check = ItemDetail::CheckState;
    // Hides the file's person() inside this test, so that the rows below can be written with plain
    // string literals.
    const auto person = [](const char *login, std::optional<QString> name) {
        return Person{QString::fromLatin1(login), std::move(name), std::nullopt};
    };
    // Five rows in their default order; each column's key, and the order an ascending sort shows.
    QList<InboxRow> rows{
        row(QStringLiteral("a"), QStringLiteral("Item 10"), QStringLiteral("acme/web#10"), {person("zed", QStringLiteral("Bea"))}),
        row(QStringLiteral("b"), QStringLiteral("item 9"), QStringLiteral("Plan")),
        row(QStringLiteral("c"), QStringLiteral("Item 9"), QStringLiteral("acme/api#3"), {person("carl", QString())}),
        row(QStringLiteral("d"), QStringLiteral("Apple"), QStringLiteral("acme/api#3"), {person("al", std::nullopt)}),
        row(QStringLiteral("e"), QStringLiteral("Item 10"), QStringLiteral("acme/docs#1")),
    };
    // Error and Failure are given to neighbours d and e so that they tie. A row without checks
    // sorts after the others in ascending order, unlike missing values in the other columns.
    rows[0].checks = Check::Success;
    rows[1].checks = std::nullopt;
    rows[2].checks = Check::Pending;
    rows[3].checks = Check::Error;
    rows[4].checks = Check::Failure;
    // Row b gets neither a time nor a size, which makes it the row without a value in both
    // columns. Rows c and d share a time and so have to keep their order.
    rows[0].since = now;
    rows[2].since = now.addDays(-3);
    rows[3].since = now.addDays(-3);
    rows[4].since = now.addDays(-1);
    // Rows are compared by the sum of the pair: 15 for a, 0 for c, and 4 for both d and e, which
    // tie although their parts differ. A size of zero still counts as a value, so c comes after b.
    rows[0].size = std::pair<qint64, qint64>{10, 5};
    rows[2].size = std::pair<qint64, qint64>{0, 0};
    rows[3].size = std::pair<qint64, qint64>{3, 1};
    rows[4].size = std::pair<qint64, qint64>{4, 0};
    // Both orders are written out because descending isn't the reverse of ascending. For Number, c
    // and d both have 3 and stay c, d either way, while the rows around them swap ends.
    struct Case
    {
        C column;
        QStringList ascending;
        QStringList descending;
    };
    const Case cases[] = {
        // Digits by value; texts that differ in case alone keep their default order.
        {C::Title, {"d", "b", "c", "a", "e"}, {"a", "e", "b", "c", "d"}},
        // "Plan" has no "#": the whole of it is the repository text.
        {C::Repository, {"c", "d", "e", "b", "a"}, {"a", "b", "e", "c", "d"}},
        {C::Number, {"b", "e", "c", "d", "a"}, {"a", "c", "d", "e", "b"}},
        // No people first; a person's name, else (missing or empty) the login, in lower case.
        {C::Who, {"b", "e", "d", "a", "c"}, {"c", "a", "d", "b", "e"}},
        // Failed (an error too), pending, passed, none.
        {C::Checks, {"d", "e", "c", "a", "b"}, {"b", "a", "c", "d", "e"}},
        {C::Since, {"b", "c", "d", "e", "a"}, {"a", "e", "c", "d", "b"}},
        {C::Size, {"b", "c", "d", "e", "a"}, {"a", "d", "e", "c", "b"}},
    };
    const auto shownIds = [](const InboxTableModel &model) {
        QStringList ids;
        for (const InboxRow &each : model.sections()[0].rows)
            ids.append(each.id);
        return ids;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(InboxTableModel::header(c.column).toStdString());
        InboxTableModel model;
        // The second section repeats row b, so a sort that mixed sections or moved rows between
        // them would change its size or the first section's ids.
        model.setSections({{InboxSection::Issues, rows}, {InboxSection::Plans, {rows[1]}}}, now);
        model.sort(int(c.column), Qt::AscendingOrder);
        EXPECT_EQ(shownIds(model), c.ascending);
        ASSERT_EQ(model.sections().size(), 2) << "the sections and their rows stay where they are";
        EXPECT_EQ(model.sections()[1].rows.size(), 1);
        // Sorts the same model again without setting the sections anew, as a second click on a
        // column header would.
        model.sort(int(c.column), Qt::DescendingOrder);
        EXPECT_EQ(shownIds(model), c.descending) << "ties keep their default order both ways";
    }
    // The Claude column does not sort: the rows stay in their default order.
    InboxTableModel model;
    model.setSections({{InboxSection::Issues, rows}}, now);
    model.sort(int(C::Claude), Qt::AscendingOrder);
    EXPECT_EQ(shownIds(model), (QStringList{"a", "b", "c", "d", "e"}));
}

TEST(InboxListsTest, OpenedIssuesNewestFirstNotAssignedNotClosed)
{
    IssueRecord mine = issue(QStringLiteral("I1"), {});
    mine.author = mara;
    // The variants are copies that differ from mine in their id and the field being tested, so
    // what drops one of them is that field.
    IssueRecord newer = mine;
    newer.id = QStringLiteral("I2");
    newer.createdAt = now;
    IssueRecord assigned = mine;
    assigned.id = QStringLiteral("I3");
    // Assigned to the author herself. Such an issue already appears among her assigned ones, so it
    // is kept out of this list.
    assigned.assignees = {mara};
    IssueRecord closed = mine;
    closed.id = QStringLiteral("I4");
    closed.closedAt = now;
    IssueRecord otherCase = mine;
    otherCase.id = QStringLiteral("I5");
    otherCase.author = QStringLiteral("Mara");
    const QList<const IssueRecord *> opened = inbox::openedIssues({&mine, &newer, &assigned, &closed, &otherCase}, mara);
    // Stops the test here if the size is wrong, because the next lines index into the list.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0]->id, QStringLiteral("I2"));
    EXPECT_EQ(opened[1]->id, QStringLiteral("I1"));
}

// The defaults describe a plan that qualifies for the inbox, with front matter and a summary, so
// each case below can take away one thing. Leaving out daysAgo leaves the plan undated.
HarnessDocument plan(const QString &path, std::optional<QString> owner, std::optional<QString> status, std::optional<int> daysAgo,
                     bool frontMatter = true, bool summary = true)
{
    HarnessDocument made;
    made.path = path;
    made.title = path;
    made.owner = std::move(owner);
    made.status = std::move(status);
    if (daysAgo)
        made.date = now.addDays(-*daysAgo);
    made.hasFrontMatter = frontMatter;
    if (summary)
        made.summary = QStringLiteral("A plan");
    return made;
}

TEST(InboxListsTest, OwnPlansNotDoneNewestFirstUndatedLast)
{
    // The owner is matched whatever its case, so "Mara" counts here, unlike the logins on issues.
    // Statuses ignore case too: "DONE" and "Abandoned" both end a plan, while "active" or no
    // status keeps it. Plans without front matter, a summary or an owner are left out.
    const QList<HarnessDocument> plans{
        plan(u"plans/undated.md"_qs, u"Mara"_qs, std::nullopt, std::nullopt),
        plan(u"plans/old.md"_qs, mara, u"active"_qs, 9),
        plan(u"plans/new.md"_qs, mara, std::nullopt, 1),
        plan(u"plans/done.md"_qs, mara, u"DONE"_qs, 1),
        plan(u"plans/abandoned.md"_qs, mara, u"Abandoned"_qs, 1),
        plan(u"plans/bob.md"_qs, u"bob"_qs, std::nullopt, 1),
        plan(u"plans/bare.md"_qs, mara, std::nullopt, 1, false),
        plan(u"plans/nosummary.md"_qs, mara, std::nullopt, 1, true, false),
        plan(u"plans/noowner.md"_qs, std::nullopt, std::nullopt, 1),
    };
    QStringList paths;
    for (const HarnessDocument *each : inbox::ownPlans(plans, mara))
        paths.append(each->path);
    EXPECT_EQ(paths, (QStringList{u"plans/new.md"_qs, u"plans/old.md"_qs, u"plans/undated.md"_qs}));
    HarnessDocument tasks = plan(u"plans/t.md"_qs, mara, std::nullopt, 1);
    // The state text depends on the task count: 3 done of 5 gives "3 of 5 tasks", and a plan
    // without tasks, as in the last check, has an empty state.
    tasks.tasks = 5;
    tasks.tasksDone = 3;
    const InboxRow row = inboxrows::planRow(tasks);
    EXPECT_EQ(row.state, u"3 of 5 tasks"_qs);
    EXPECT_EQ(row.reference, u"Plan"_qs);
    EXPECT_EQ(row.id, u"plan-plans/t.md"_qs);
    EXPECT_EQ(inboxrows::planRow(plan(u"plans/e.md"_qs, mara, std::nullopt, 1)).state, QString());
}

TEST(InboxListsTest, UncategorisedOpenFirstThenRecentWithinTheWindow)
{
    InvestmentCategory bugs;
    bugs.id = QUuid::createUuid();
    bugs.name = QStringLiteral("Bugs");
    // A single rule with a single condition: the label equals "bug". The ids are random because
    // the result depends on the rule's content and not on them.
    bugs.rules = {InvestmentRule{QUuid::createUuid(), {InvestmentCondition{QUuid::createUuid(), QStringLiteral("label"), std::nullopt,
                                                                          QStringLiteral("isEqual"), QStringLiteral("bug")}}}};
    InvestmentConfig config;
    config.categories = {bugs};
    const QDateTime windowStart = now.addDays(-30);
    IssueHistory history;
    IssueRecord oldOpen = issue(u"I1"_qs, {});
    // Far older than the 30-day window, yet expected in the result: the window limits closed
    // issues and not open ones.
    oldOpen.createdAt = now.addYears(-2);
    IssueRecord newOpen = issue(u"I2"_qs, {});
    newOpen.createdAt = now.addDays(-1);
    IssueRecord closedRecently = issue(u"I3"_qs, {});
    closedRecently.closedAt = now;
    IssueRecord closedLongAgo = issue(u"I4"_qs, {});
    // Closed 60 days ago, before the window starts, so it is left out although it has no category
    // either.
    closedLongAgo.closedAt = now.addDays(-60);
    IssueRecord notPlanned = issue(u"I5"_qs, {});
    notPlanned.closedAt = now;
    // Closed inside the window like I3, but as not planned. That doesn't count as completed, so it
    // is left out.
    notPlanned.stateReason = u"NOT_PLANNED"_qs;
    IssueRecord labelled = issue(u"I6"_qs, {});
    labelled.labels = {u"bug"_qs};
    IssueRecord parent = issue(u"I7"_qs, {});
    parent.labels = {u"bug"_qs};
    IssueRecord child = issue(u"I8"_qs, {});
    // The child has no label of its own and takes its category from I7, found by this id in the
    // full history.
    child.parentID = u"I7"_qs;
    for (const IssueRecord &record : {oldOpen, newOpen, closedRecently, closedLongAgo, notPlanned, labelled, parent, child})
        history.issues.insert(record.id, record);
    // The parent is outside the scope, yet its category places its child.
    QList<const IssueRecord *> inScope;
    // The pointers refer to the records held in history, so nothing may be inserted there while
    // they are in use.
    for (const IssueRecord &record : history.issues)
        if (record.id != u"I7"_qs)
            inScope.append(&record);
    QStringList ids;
    for (const IssueRecord *record : inbox::uncategorisedIssues(inScope, history, config, windowStart))
        ids.append(record->id);
    // I2 and I1 are open, newest first. I3 follows because it is closed, although it was created
    // after I1.
    EXPECT_EQ(ids, (QStringList{u"I2"_qs, u"I1"_qs, u"I3"_qs}));
}

TEST(InboxListsTest, IssuesInScopeLeaveOutExcludedAndHidden)
{
    IssueHistory history;
    IssueRecord api = issue(u"I1"_qs, {});
    IssueRecord web = issue(u"I2"_qs, {});
    web.repo = u"acme/web"_qs;
    IssueRecord hidden = issue(u"I3"_qs, {});
    for (const IssueRecord &record : {api, web, hidden})
        history.issues.insert(record.id, record);
    OrgFilters filters;
    // Written in another case than the issue's repository to show that repository names are
    // compared without regard to case.
    filters.excludedRepos.insert(u"acme/WEB"_qs);
    QStringList ids;
    for (const IssueRecord *record : inbox::issueRecordsInScope(history, filters, {u"I3"_qs}))
        ids.append(record->id);
    EXPECT_EQ(ids, (QStringList{u"I1"_qs}));
    filters.excludedRepos = {};
    // An unset focus puts no limit on the repositories, as the first half of the test shows. A
    // focus that is set but empty matches none of them, so the two must not be treated alike.
    filters.focusRepos = NameSet{};
    EXPECT_TRUE(inbox::issueRecordsInScope(history, filters, {}).isEmpty()) << "an empty focus leaves every repository out";
}

} // namespace

TEST(InboxSectionsTest, EachSectionsHelpInTheChooser)
{
    using S = InboxSection;
    // The wording is checked in full for the seven sections, so a change to a help text has to be
    // made here as well.
    const std::pair<S, QString> cases[] = {
        {S::Sessions, QStringLiteral("Claude Code sessions waiting on you")},
        {S::Reviews, QStringLiteral("PRs you've been asked to review, longest waiting first")},
        {S::PullRequests, QStringLiteral("Your open PRs and where each stands")},
        {S::Issues, QStringLiteral("Open issues assigned to you, in progress first")},
        {S::Opened, QStringLiteral("Open issues you opened that aren't assigned to you")},
        {S::Plans, QStringLiteral("Harness plans you own that aren't done")},
        {S::Uncategorised, QStringLiteral("Open issues, and those completed in the window, with no investment category")},
    };
    for (const auto &[section, text] : cases)
        EXPECT_EQ(inbox::help(section), text) << inbox::title(section).toStdString();
}
