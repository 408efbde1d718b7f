/*
 * Checks how an issue's record, its recent comments and its linked pull requests become one
 * time-ordered list of entries, and how that list is cut into days. A test builds a record, picks
 * its Sources with only() or withPulls(), calls timelineItems() or pullRequestItems(), and
 * compares kinds, people and times. The Sources decide how much is known about a pull request: one
 * that the callback returns brings its commits and reviews, while one it does not return shrinks
 * to an opening and, if merged, a merge. Folding commits into runs happens before the split into
 * days, so the time zone matters to the day groups alone.
 */
#include "issues/IssueTimeline.h"

#include "IssueSamples.h"

#include <gtest/gtest.h>

namespace {

using Kind = StandupItem::Kind;
using issuetimeline::Sources;

const QString acme = QStringLiteral("acme");

// Both linked() and held() take their address from here. The lookup in withPulls() compares
// addresses, so the two copies of one pull request meet only while they are built the same way.
QUrl pullUrl(int number)
{
    return QUrl(QStringLiteral("https://github.com/acme/api/pull/%1").arg(number));
}

IssueLinkedPullRequest linked(int number, QDateTime createdAt, std::optional<QDateTime> mergedAt = std::nullopt)
{
    // The state text stays OPEN even when a merge time is passed. A merge entry expected from such
    // a value must therefore come from mergedAt and not from the state.
    return IssueLinkedPullRequest{number, pullUrl(number), std::move(createdAt), std::move(mergedAt),
                                  QStringLiteral("OPEN"), {}};
}

//! The work log's copy of pull request `number`, with commits (author, minute) and reviews.
WorkLogPullRequest held(int number, QList<WorkLogCommit> commits, QList<WorkLogReview> reviews = {})
{
    WorkLogPullRequest pull;
    pull.id = QStringLiteral("PR_%1").arg(number);
    pull.number = number;
    pull.title = QStringLiteral("Fix %1").arg(number);
    pull.url = pullUrl(number);
    pull.repo = QStringLiteral("acme/api");
    pull.author = QStringLiteral("pat");
    // A fixed opening time, whatever linked() was given for the same number. Tests that need
    // another opening time overwrite createdAt on the returned value.
    pull.createdAt = utc(2025, 3, 1, 8);
    pull.commits = std::move(commits);
    pull.reviews = std::move(reviews);
    return pull;
}

// Without an author the commit counts as the pull request author's, which is "pat" for everything
// held() makes.
WorkLogCommit commit(const QDateTime &at, std::optional<QString> author = std::nullopt)
{
    return WorkLogCommit{at, std::move(author), 0, 0, std::nullopt, std::nullopt, std::nullopt};
}

// No lookup callback, detail or snapshot is set, so a linked pull request is treated as one the
// work log does not hold, and people are known by login alone.
Sources only(const QString &org)
{
    Sources sources;
    sources.org = org;
    return sources;
}

Sources withPulls(QList<WorkLogPullRequest> pulls)
{
    Sources sources;
    sources.org = acme;
    // The list is captured by value because the callback lives on in the returned Sources after
    // the parameter is gone. It also means that later changes to a test's pull request do not
    // reach Sources already made.
    sources.cachedPullRequest = [pulls](const QString &org, const QUrl &url) -> std::optional<WorkLogPullRequest> {
        // A lookup for another organization finds nothing, so a test would fail if the code under
        // test passed the wrong one.
        if (org != acme)
            return std::nullopt;
        for (const WorkLogPullRequest &pull : pulls)
            if (pull.url == url)
                return pull;
        return std::nullopt;
    };
    return sources;
}

QList<Kind> kinds(const QList<StandupItem> &items)
{
    QList<Kind> out;
    for (const StandupItem &item : items)
        out.append(item.kind);
    return out;
}

// An entry by the placeholder person gives an empty string here, because that person has no login.
QStringList logins(const QList<StandupItem> &items)
{
    QStringList out;
    for (const StandupItem &item : items)
        out.append(item.person.login);
    return out;
}

Comment comment(const QString &body, const QDateTime &at, std::optional<QString> author = QStringLiteral("kim"))
{
    Comment c;
    // The time in seconds makes the fragment, so comments of different seconds get different
    // addresses, while two in the same second share one.
    c.url = QUrl(QStringLiteral("https://github.com/acme/api/issues/1#c") + QString::number(at.toSecsSinceEpoch()));
    // Passing std::nullopt leaves the author unset, which the timeline shows as "Someone". Leaving
    // the argument out gives "kim" instead.
    if (author)
        c.author = Person{*author, std::nullopt, std::nullopt};
    c.body = body;
    c.createdAt = at;
    return c;
}

} // namespace

TEST(IssueTimeline, ABareIssueIsOneOpeningByItsAuthor)
{
    IssueRecord record = bareIssue(QStringLiteral("I_1"));
    record.author = QStringLiteral("mara");
    const QList<StandupItem> items = issuetimeline::timelineItems(record, only(acme));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].kind, Kind::IssueOpened);
    EXPECT_EQ(items[0].person.login, QStringLiteral("mara"));
    EXPECT_EQ(items[0].subject.id(), QStringLiteral("I_1"));
    const auto groups = issuetimeline::dayGroups(items, QTimeZone::utc());
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].day, QDate(2025, 3, 1));
}

// Everything happens at one instant, so time cannot decide and the rank of each kind does: 0
// opening, 1 work, 2 reaction, 3 ending. Entries of equal rank keep the order in which they were
// built, so the sort must not reshuffle ties. Moved, Reopened and Review all have rank 2 and come
// out as issue events first, then the review.
TEST(IssueTimeline, SameInstantEntriesGoOpeningWorkReactionEndingThenBuildOrder)
{
    const QDateTime t = utc(2025, 3, 1, 9);
    IssueRecord record = bareIssue(QStringLiteral("I_1"));
    record.author = QStringLiteral("mara");
    record.createdAt = t;
    record.closedAt = t;
    record.assignedAt = {t};
    record.statusChanges = {IssueStatusChange{t, QStringLiteral("Done"), 1, std::nullopt}};
    record.subIssuesAddedAt = {t};
    record.reopenedAt = {t};
    record.linkedPullRequests = {linked(7, t, t)};
    ItemDetail detail;
    detail.recentComments = {comment(QStringLiteral("Looks good"), t)};
    WorkLogPullRequest pull = held(7, {commit(t)}, {WorkLogReview{t, QStringLiteral("ola"), QStringLiteral("APPROVED")}});
    // held() sets its own opening time, which has to be moved to the shared instant or the opening
    // would sort by time instead of by rank.
    pull.createdAt = t;
    pull.mergedAt = t;
    Sources sources = withPulls({pull});
    sources.detail = &detail;

    const QList<StandupItem> items = issuetimeline::timelineItems(record, sources);
    // Within one order, issue events come first (in the order they are listed), then comments,
    // then the pull request's entries.
    const QList<Kind> expected{Kind::IssueOpened, Kind::Opened,   Kind::Assigned,    Kind::SubIssueAdded,
                               Kind::Comment,     Kind::Commits,  Kind::Moved,       Kind::Reopened,
                               Kind::Review,      Kind::IssueClosed, Kind::Merged};
    EXPECT_EQ(kinds(items), expected);
}

// The rank is also the last part of an entry's identity, so changing a number here changes
// identities as well as the order within one instant.
TEST(IssueTimeline, KindsAreOrderedAtOneInstantByTheirRank)
{
    const struct
    {
        Kind kind;
        int order;
    } cases[] = {
        {Kind::Opened, 0},  {Kind::IssueOpened, 0}, {Kind::Commits, 1},  {Kind::Comment, 1},
        {Kind::Assigned, 1}, {Kind::SubIssueAdded, 1}, {Kind::Review, 2}, {Kind::Moved, 2},
        {Kind::Reopened, 2}, {Kind::Merged, 3},      {Kind::Closed, 3},   {Kind::IssueClosed, 3},
    };
    // The failing kind is printed as its enum number, since the kinds have no text form here.
    for (const auto &c : cases)
        EXPECT_EQ(StandupItem::order(c.kind), c.order) << int(c.kind);
}

// The opening belongs to the author, and the five later events to the first assignee. With no
// assignee they fall back to the author, and with neither to the placeholder person.
TEST(IssueTimeline, IssueEventsAreThePersonOfTheFirstAssigneeElseTheAuthor)
{
    IssueRecord record = bareIssue(QStringLiteral("I_1"));
    record.author = QStringLiteral("mara");
    // Each event gets its own day, from the second to the sixth of March, so the list order is
    // fixed by time and each login can be checked by position.
    record.assignedAt = {utc(2025, 3, 2)};
    record.statusChanges = {IssueStatusChange{utc(2025, 3, 3), QStringLiteral("In Progress"), std::nullopt, std::nullopt}};
    record.subIssuesAddedAt = {utc(2025, 3, 4)};
    record.reopenedAt = {utc(2025, 3, 5)};
    record.closedAt = utc(2025, 3, 6);

    // "kim" must not appear in the result: only the first name in the list is used.
    record.assignees = {QStringLiteral("ola"), QStringLiteral("kim")};
    EXPECT_EQ(logins(issuetimeline::timelineItems(record, only(acme))),
              (QStringList{"mara", "ola", "ola", "ola", "ola", "ola"}));
    record.assignees.clear();
    EXPECT_EQ(logins(issuetimeline::timelineItems(record, only(acme))),
              (QStringList{"mara", "mara", "mara", "mara", "mara", "mara"}));
    record.author.reset();
    const auto anonymous = issuetimeline::timelineItems(record, only(acme));
    EXPECT_EQ(anonymous[0].person.name, QStringLiteral("Someone"));
    EXPECT_TRUE(anonymous[0].person.login.isEmpty());
    EXPECT_EQ(anonymous[0].person.avatarUrl, std::nullopt);
}

// The text of a move is its status, and the text of a comment is the first line that is not empty.
// The entries are built as event, then comments, so the expected order also shows that time wins:
// comment on the 2nd, move on the 3rd, comment on the 4th.
TEST(IssueTimeline, MovesCarryTheirStatusAndCommentsTheirFirstLine)
{
    IssueRecord record = bareIssue(QStringLiteral("I_1"));
    record.statusChanges = {IssueStatusChange{utc(2025, 3, 3), QStringLiteral("Review"), 2, std::nullopt}};
    ItemDetail detail;
    detail.recentComments = {comment(QStringLiteral("\n\nFirst real line\nsecond"), utc(2025, 3, 2)),
                             comment(QStringLiteral("anon"), utc(2025, 3, 4), std::nullopt)};
    Sources sources = only(acme);
    sources.detail = &detail;
    const auto items = issuetimeline::timelineItems(record, sources);
    ASSERT_EQ(kinds(items), (QList<Kind>{Kind::IssueOpened, Kind::Comment, Kind::Moved, Kind::Comment}));
    EXPECT_EQ(items[1].text, QStringLiteral("First real line"));
    EXPECT_EQ(items[1].person.login, QStringLiteral("kim"));
    EXPECT_EQ(items[2].text, QStringLiteral("Review"));
    EXPECT_EQ(items[3].person.name, QStringLiteral("Someone"));
}

TEST(IssueTimeline, FirstLineSkipsEmptyLinesOfEveryKindOfBreak)
{
    // Line breaks here include CRLF, vertical tab, form feed, U+0085, U+2028 and U+2029. A body
    // made of nothing but breaks comes back unchanged instead of empty, and spaces around a line
    // are kept. In the third body the escape \f ends after one letter, so the text is two breaks
    // followed by "form".
    const struct
    {
        QString body;
        QString first;
    } cases[] = {
        {QStringLiteral("one\ntwo"), QStringLiteral("one")},
        {QStringLiteral("\r\n\r\nafter crlf"), QStringLiteral("after crlf")},
        {QStringLiteral("\v\fform"), QStringLiteral("form")},
        {QString(QChar(0x2028)) + QStringLiteral("sep") + QChar(0x2029) + QStringLiteral("x"), QStringLiteral("sep")},
        {QString(QChar(0x0085)) + QStringLiteral("nel"), QStringLiteral("nel")},
        {QStringLiteral("\n\n\r"), QStringLiteral("\n\n\r")},
        {QString(), QString()},
        {QStringLiteral("  spaced  "), QStringLiteral("  spaced  ")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(issuetimeline::firstLine(c.body), c.first) << c.body.toStdString();
}

// Neighbouring commits fold into one entry while the person stays the same and nothing else lies
// between them. The entry takes the time of its first commit.
TEST(IssueTimeline, ARunOfOnePersonsCommitsFoldsAndAnotherPersonOrAReviewSplitsIt)
{
    IssueRecord record = bareIssue(QStringLiteral("I_1"));
    record.linkedPullRequests = {linked(7, utc(2025, 3, 1, 8))};
    // Two commits by ola, one by kim and one without an author make three runs of 2, 1 and 1. The
    // last one goes to pat, who opened the pull request.
    const WorkLogPullRequest run = held(7, {commit(utc(2025, 3, 2, 9), QStringLiteral("ola")),
                                            commit(utc(2025, 3, 2, 9, 30), QStringLiteral("ola")),
                                            commit(utc(2025, 3, 2, 10), QStringLiteral("kim")),
                                            commit(utc(2025, 3, 2, 11))});
    const auto folded = issuetimeline::timelineItems(record, withPulls({run}));
    ASSERT_EQ(kinds(folded), (QList<Kind>{Kind::Opened, Kind::IssueOpened, Kind::Commits, Kind::Commits, Kind::Commits}));
    // Each person's run is their own: kim's and pat's commits are not credited to ola.
    const QList<std::tuple<QString, qsizetype, QDateTime>> expected{{QStringLiteral("ola"), 2, utc(2025, 3, 2, 9)},
                                                                    {QStringLiteral("kim"), 1, utc(2025, 3, 2, 10)},
                                                                    {QStringLiteral("pat"), 1, utc(2025, 3, 2, 11)}};
    // The first two entries are the openings of the pull request and the issue, so run i is found
    // at index 2 + i.
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const auto &[login, count, at] = expected[i];
        EXPECT_EQ(folded[2 + i].person.login, login) << i;
        EXPECT_EQ(folded[2 + i].commits.size(), count) << i;
        EXPECT_EQ(folded[2 + i].at, at) << i;
    }
    EXPECT_EQ(folded[4].commits[0].author, std::nullopt) << "a commit without its own author is the pull request author's";

    WorkLogPullRequest split = held(7, {commit(utc(2025, 3, 2, 9), QStringLiteral("ola")),
                                        commit(utc(2025, 3, 2, 10), QStringLiteral("ola")),
                                        commit(utc(2025, 3, 2, 11), QStringLiteral("ola"))});
    // The review at 10:30 falls between the commits of 10:00 and 11:00. Ola's three commits become
    // a run of two and a run of one, though the person never changes.
    split.reviews = {WorkLogReview{utc(2025, 3, 2, 10, 30), QStringLiteral("pat"), QStringLiteral("COMMENTED")}};
    const auto two = issuetimeline::timelineItems(record, withPulls({split}));
    ASSERT_EQ(kinds(two), (QList<Kind>{Kind::Opened, Kind::IssueOpened, Kind::Commits, Kind::Review, Kind::Commits}));
    EXPECT_EQ(two[2].commits.size(), 2);
    EXPECT_EQ(two[4].commits.size(), 1);
    EXPECT_EQ(two[4].person.login, QStringLiteral("ola"));
}

// All four commits fall to pat, so the person alone would fold them into one run. In time order
// they read 7, 8, 8, 7, and a change of pull request has to end the run: sizes 1, 2, 1.
TEST(IssueTimeline, CommitsOfDifferentPullRequestsInterleavedAreNotFolded)
{
    IssueRecord record = bareIssue(QStringLiteral("I_1"));
    record.createdAt = utc(2025, 2, 1);
    record.linkedPullRequests = {linked(7, utc(2025, 3, 1)), linked(8, utc(2025, 3, 1))};
    const WorkLogPullRequest a = held(7, {commit(utc(2025, 3, 2, 9)), commit(utc(2025, 3, 2, 11))});
    WorkLogPullRequest b = held(8, {commit(utc(2025, 3, 2, 10)), commit(utc(2025, 3, 2, 10, 30))});
    b.createdAt = utc(2025, 3, 1, 9);
    const auto items = issuetimeline::timelineItems(record, withPulls({a, b}));
    QList<QPair<QString, qsizetype>> runs;
    for (const StandupItem &item : items)
        if (item.kind == Kind::Commits)
            runs.append({item.subject.id(), item.commits.size()});
    EXPECT_EQ(runs, (QList<QPair<QString, qsizetype>>{{"PR_7", 1}, {"PR_8", 2}, {"PR_7", 1}}));
}

// An empty list has no first entry to start a run from, and the answer is an empty list.
TEST(IssueTimeline, MergeCommitRunsOfNothingIsNothing)
{
    EXPECT_TRUE(StandupItem::mergeCommitRuns({}).isEmpty());
}

// The placeholder is filled from the link alone: the title from the number, the repository from
// the address, the id from the whole address, and the closing time from the merge time. That
// closing time adds no Closed entry beside the merge. Nobody is known, so both entries are by
// "Someone".
TEST(IssueTimeline, APullRequestTheWorkLogDoesNotHoldIsItsOpeningAndMerge)
{
    IssueLinkedPullRequest merged = linked(12, utc(2025, 3, 4, 9), utc(2025, 3, 6, 15));
    // Another repository than the one pullUrl() uses, so the expected name can only come from the
    // address.
    merged.url = QUrl(QStringLiteral("https://github.com/acme/web/pull/12"));
    const auto items = issuetimeline::pullRequestItems(merged, only(acme));
    ASSERT_EQ(kinds(items), (QList<Kind>{Kind::Opened, Kind::Merged}));
    const WorkLogPullRequest &pull = *items[0].subject.pullRequest;
    EXPECT_EQ(pull.title, QStringLiteral("Pull request #12"));
    EXPECT_EQ(pull.repo, QStringLiteral("acme/web"));
    EXPECT_EQ(pull.id, QStringLiteral("https://github.com/acme/web/pull/12"));
    EXPECT_EQ(pull.closedAt, utc(2025, 3, 6, 15));
    EXPECT_EQ(items[0].at, utc(2025, 3, 4, 9));
    EXPECT_EQ(items[1].at, utc(2025, 3, 6, 15));
    EXPECT_EQ(items[0].person.name, QStringLiteral("Someone"));
    EXPECT_EQ(items[1].person.name, QStringLiteral("Someone"));

    EXPECT_EQ(kinds(issuetimeline::pullRequestItems(linked(13, utc(2025, 3, 4)), only(acme))),
              QList<Kind>{Kind::Opened});
}

// The repository is what the address path starts with: "acme/api/pull/3" gives "acme/api". A path
// with one part gives that part, and no path gives an empty name, so callers must cope with both.
TEST(IssueTimeline, PlaceholderRepositoryIsAtMostTheFirstTwoPathParts)
{
    const struct
    {
        QString url;
        QString repo;
    } cases[] = {
        {QStringLiteral("https://github.com/acme/api/pull/3"), QStringLiteral("acme/api")},
        {QStringLiteral("https://github.com/acme"), QStringLiteral("acme")},
        {QStringLiteral("https://github.com"), QString()},
    };
    for (const auto &c : cases) {
        IssueLinkedPullRequest pr = linked(3, utc(2025, 1, 1));
        pr.url = QUrl(c.url);
        EXPECT_EQ(issuetimeline::placeholderPullRequest(pr).repo, c.repo) << c.url.toStdString();
    }
}

// The link passed in has no merge time, so the ending must come from the work log's copy. A merge
// is credited to mergedBy, else to the pull request's author, and a closing time without a merge
// gives Closed.
TEST(IssueTimeline, AHeldPullRequestEndsInItsMergeByWhoMergedItOrItsClose)
{
    WorkLogPullRequest pull = held(7, {}, {});
    pull.mergedAt = utc(2025, 3, 5);
    pull.mergedBy = QStringLiteral("lead");
    auto items = issuetimeline::pullRequestItems(linked(7, utc(2025, 3, 1)), withPulls({pull}));
    ASSERT_EQ(kinds(items), (QList<Kind>{Kind::Opened, Kind::Merged}));
    EXPECT_EQ(items[0].person.login, QStringLiteral("pat"));
    EXPECT_EQ(items[1].person.login, QStringLiteral("lead"));
    EXPECT_EQ(items[0].subject.title(), QStringLiteral("Fix 7"));

    pull.mergedBy.reset();
    // The Sources are made anew after each change because the earlier ones hold their own copy of
    // the pull request.
    items = issuetimeline::pullRequestItems(linked(7, utc(2025, 3, 1)), withPulls({pull}));
    EXPECT_EQ(items[1].person.login, QStringLiteral("pat"));

    pull.mergedAt.reset();
    pull.closedAt = utc(2025, 3, 6);
    items = issuetimeline::pullRequestItems(linked(7, utc(2025, 3, 1)), withPulls({pull}));
    ASSERT_EQ(kinds(items), (QList<Kind>{Kind::Opened, Kind::Closed}));
    EXPECT_EQ(items[1].at, utc(2025, 3, 6));
}

TEST(IssueTimeline, PeopleAreMembersOfTheSnapshotElseTheirGitHubPicture)
{
    OrgSnapshot snapshot;
    // Two logins that differ only in case, with the wrong one first, so a lookup that ignored case
    // would return "Ola Upper".
    snapshot.members = {Person{QStringLiteral("Ola"), QStringLiteral("Ola Upper"), std::nullopt},
                        Person{QStringLiteral("ola"), QStringLiteral("Ola Nordmann"),
                               QUrl(QStringLiteral("https://avatars.example/ola"))}};
    Sources sources = only(acme);
    // The snapshot is held by pointer and has to outlive each call that uses these Sources.
    sources.snapshot = &snapshot;

    const Person member = issuetimeline::person(QStringLiteral("ola"), sources);
    EXPECT_EQ(member.name, QStringLiteral("Ola Nordmann"));
    EXPECT_EQ(member.avatarUrl, QUrl(QStringLiteral("https://avatars.example/ola")));

    // Someone outside the snapshot keeps the login, has no name, and gets a picture address made
    // from the web root and the login.
    const Person outsider = issuetimeline::person(QStringLiteral("guest"), sources);
    EXPECT_EQ(outsider.login, QStringLiteral("guest"));
    EXPECT_EQ(outsider.name, std::nullopt);
    EXPECT_EQ(outsider.avatarUrl, QUrl(QStringLiteral("https://github.com/guest.png?size=64")));

    // When the web root does not give a valid address, the picture is left unset rather than
    // pointing somewhere useless.
    sources.webRoot = QStringLiteral("::not an address");
    EXPECT_EQ(issuetimeline::person(QStringLiteral("guest"), sources).avatarUrl, std::nullopt);
    EXPECT_EQ(issuetimeline::person(std::nullopt, sources), issuetimeline::placeholderPerson());
}

TEST(IssueTimeline, DaysFollowTheZoneAndAFoldedRunStaysOnItsFirstDay)
{
    const QTimeZone oslo("Europe/Oslo");
    // Stops here if the system has no data for this zone, as the day checks below would then mean
    // nothing.
    ASSERT_TRUE(oslo.isValid());
    IssueRecord record = bareIssue(QStringLiteral("I_1"));
    record.createdAt = utc(2025, 3, 1, 22, 59); // 23:59 in Oslo
    record.assignedAt = {utc(2025, 3, 1, 23, 1)}; // 00:01 the next day in Oslo
    record.closedAt = utc(2025, 3, 4, 12);
    record.linkedPullRequests = {linked(7, utc(2025, 3, 1, 20))};
    // Two commits either side of midnight in Oslo, with nothing between them.
    const WorkLogPullRequest pull
        = [] { auto p = held(7, {commit(utc(2025, 3, 2, 22, 50)), commit(utc(2025, 3, 2, 23, 10))}); p.createdAt = utc(2025, 3, 1, 20); return p; }();
    // The entries are made once, without a zone, and then grouped twice. The commits fall at 23:50
    // on the 2nd and 00:10 on the 3rd in Oslo, but they are already one run that carries the first
    // time, so no group for the 3rd appears. Days without entries are left out.
    const auto items = issuetimeline::timelineItems(record, withPulls({pull}));
    const auto groups = issuetimeline::dayGroups(items, oslo);
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].day, QDate(2025, 3, 1));
    EXPECT_EQ(kinds(groups[0].items), (QList<Kind>{Kind::Opened, Kind::IssueOpened}));
    EXPECT_EQ(groups[1].day, QDate(2025, 3, 2));
    EXPECT_EQ(kinds(groups[1].items), (QList<Kind>{Kind::Assigned, Kind::Commits}));
    EXPECT_EQ(groups[1].items[1].commits.size(), 2);
    EXPECT_EQ(groups[2].day, QDate(2025, 3, 4));

    // In UTC the opening and the assignment share a day.
    const auto inUtc = issuetimeline::dayGroups(items, QTimeZone::utc());
    EXPECT_EQ(inUtc[0].items.size(), 3);
}

// The parts are login, subject id, seconds with a decimal, and rank. Whole seconds are written
// with ".0", and half a second later gives ".5", so entries within one second can still be told
// apart.
TEST(IssueTimeline, IdentityIsLoginSubjectSecondsAndOrder)
{
    IssueRecord record = bareIssue(QStringLiteral("I_9"));
    record.author = QStringLiteral("mara");
    record.createdAt = QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc());
    const auto items = issuetimeline::timelineItems(record, only(acme));
    EXPECT_EQ(items[0].identity(), QStringLiteral("mara-I_9-1700000000.0-0"));
    StandupItem late = items[0];
    late.kind = Kind::IssueClosed;
    late.at = QDateTime::fromMSecsSinceEpoch(1700000000500, QTimeZone::utc());
    EXPECT_EQ(late.identity(), QStringLiteral("mara-I_9-1700000000.5-3"));
}

// A lone commit shows its message for rowTitle(false) but the pull request's title for
// rowTitle(true). A comment shows its own text even for true.
TEST(IssueTimeline, RowTitlesAreALoneCommitsMessageACommentsTextElseTheSubjects)
{
    IssueRecord record = bareIssue(QStringLiteral("I_1"));
    record.linkedPullRequests = {linked(7, utc(2025, 3, 1, 8))};
    const WorkLogPullRequest pull
        = held(7, {WorkLogCommit{utc(2025, 3, 2), QStringLiteral("ola"), 0, 0, std::nullopt, QStringLiteral("Fix the login timeout"), std::nullopt}});
    const auto items = issuetimeline::timelineItems(record, withPulls({pull}));
    ASSERT_EQ(kinds(items), (QList<Kind>{Kind::Opened, Kind::IssueOpened, Kind::Commits}));
    EXPECT_EQ(items[2].rowTitle(false), QStringLiteral("Fix the login timeout"));
    EXPECT_EQ(items[2].rowTitle(true), QStringLiteral("Fix 7"));
    EXPECT_EQ(items[2].action(), QStringLiteral("pushed a commit"));
    EXPECT_EQ(items[1].rowTitle(false), QStringLiteral("Issue 1"));
    EXPECT_EQ(items[1].subjectReference(), QStringLiteral("acme/api#1"));
    EXPECT_EQ(items[0].subjectReference(), QStringLiteral("acme/api#7"));

    // Copying the opening entry keeps its subject, so only the kind and text differ and the
    // wording can be traced to those two.
    StandupItem moved = items[1];
    moved.kind = Kind::Moved;
    moved.text = QStringLiteral("Done");
    EXPECT_EQ(moved.action(), QStringLiteral("moved it to Done"));
    StandupItem said = items[1];
    said.kind = Kind::Comment;
    said.text = QStringLiteral("Ship it");
    EXPECT_EQ(said.rowTitle(true), QStringLiteral("Ship it"));
}
