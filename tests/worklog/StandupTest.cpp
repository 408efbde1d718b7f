// One day's stand-up: who gets the credit for commits, openings, merges, closings, reviews and
// issue moves (only counted people of the list, never anyone else instead), both ends of the day,
// and the order of people, pull requests and issues.
#include "worklog/Standup.h"

#include "WorkLogSamples.h"

#include <gtest/gtest.h>

namespace {

// Feeds hand-built pull requests and issues through Standup::make and checks each person's entry,
// then checks how entries turn into ordered, folded timeline items. The first tests share this
// one-day window and the team below, reaching results through make() and entryOf(). The timeline
// tests fill StandupEntry values directly, so no team list, window or filter plays a part there.
// Both ends of the window count: an opening exactly at dayStart and a merge exactly at dayEnd are
// credited.
const QDateTime dayStart = utc(2025, 3, 4);
const QDateTime dayEnd = utc(2025, 3, 5);

// The last field stays unset; without a name, as for Helper[BOT], only the login is left to show
// or sort by.
Person person(const QString &login, std::optional<QString> name = std::nullopt)
{
    return {login, std::move(name), std::nullopt};
}

// Listed out of order on purpose of the sorting check. Ignoring case, the names run Helper[BOT],
// Kim, ola, Pat Lee; a case-sensitive compare would put Pat Lee before ola.
const QList<Person> team{person(QStringLiteral("pat"), QStringLiteral("Pat Lee")), person(QStringLiteral("ola"), QStringLiteral("ola")),
                         person(QStringLiteral("kim"), QStringLiteral("Kim")), person(QStringLiteral("Helper[BOT]"))};

// Returns a reference into the given stand-up, so that must outlive it; a temporary from make()
// works only inside the same full expression.
const StandupEntry &entryOf(const Standup &standup, const QString &login)
{
    for (const StandupEntry &entry : standup.entries)
        if (entry.person.login == login)
            return entry;
    // Static, so the reference stays valid after the return; a login with no entry yields this
    // empty one instead of a crash.
    static const StandupEntry none;
    return none;
}

Standup make(const QList<WorkLogPullRequest> &pulls, const QList<IssueRecord> &issues = {}, OrgFilters filters = {})
{
    return Standup::make(dayStart, dayEnd, team, pulls, issues, filters, {});
}

TEST(Standup, EveryoneHasAnEntryInNameOrderWithTheirMark)
{
    // Entries come from the list of people, not from the work: a pull request with nobody listed
    // makes none.
    const Standup empty = Standup::make(dayStart, dayEnd, {}, {samplePull(1)}, {}, {}, {});
    EXPECT_TRUE(empty.entries.isEmpty());
    const TimelineMark off{QStringLiteral("Holiday"), TimelineMark::Tint::Holiday, std::nullopt};
    // Marks are keyed by login, and kim's must land on kim's entry alone with no work to carry it.
    const Standup standup = Standup::make(dayStart, dayEnd, team, QList<WorkLogPullRequest>{}, QList<IssueRecord>{}, {}, {{QStringLiteral("kim"), off}});
    QStringList order;
    for (const StandupEntry &entry : standup.entries)
        order.append(entry.person.login);
    EXPECT_EQ(order, (QStringList{QStringLiteral("Helper[BOT]"), QStringLiteral("kim"), QStringLiteral("ola"), QStringLiteral("pat")}));
    EXPECT_EQ(entryOf(standup, QStringLiteral("kim")).mark, off);
    // A mark by itself is not work, so someone on holiday with nothing recorded still reads as
    // idle.
    EXPECT_FALSE(entryOf(standup, QStringLiteral("kim")).hasWork());
}

TEST(Standup, CreditGoesOnlyToCountedPeople)
{
    WorkLogPullRequest pull = samplePull(5);
    pull.createdAt = dayStart;
    // Six commits, out of time order. Kept for pat are 09:00, the unlinked 11:00 and 15:00; the
    // outsider's, the bot's and the one a second before the day starts fall away. Sorted, the
    // unlinked commit is therefore at index 1.
    pull.commits = {sampleCommit(utc(2025, 3, 4, 15), QStringLiteral("pat")),
                    sampleCommit(utc(2025, 3, 4, 9), QStringLiteral("pat")),
                    sampleCommit(utc(2025, 3, 4, 10), QStringLiteral("outsider")),
                    sampleCommit(utc(2025, 3, 4, 11), std::nullopt),
                    sampleCommit(utc(2025, 3, 4, 12), QStringLiteral("Helper[BOT]")),
                    sampleCommit(utc(2025, 3, 3, 23, 59, 59), QStringLiteral("pat"))};
    pull.mergedAt = dayEnd;
    pull.mergedBy = QStringLiteral("kim");
    // Given latest first for ola, so the order checked below has to come from sorting; pat's is on
    // pat's own pull request.
    pull.reviews = {{utc(2025, 3, 4, 14), QStringLiteral("ola"), QStringLiteral("APPROVED")},
                    {utc(2025, 3, 4, 13), QStringLiteral("ola"), QStringLiteral("COMMENTED")},
                    {utc(2025, 3, 4, 13), QStringLiteral("pat"), QStringLiteral("COMMENTED")}};
    // Closed with no merge and nobody named as closer, so the credit goes to the author.
    WorkLogPullRequest closed = samplePull(3);
    closed.closedAt = utc(2025, 3, 4, 16);
    // With no author, the unlinked commit has nobody to fall back to and is dropped, while kim's
    // review cannot be a review of her own work.
    WorkLogPullRequest orphan = samplePull(9, std::nullopt);
    orphan.commits = {sampleCommit(utc(2025, 3, 4, 9), std::nullopt)};
    orphan.reviews = {{utc(2025, 3, 4, 9), QStringLiteral("kim"), QStringLiteral("APPROVED")}};

    // Number 3 is passed before 5, yet 5 must lead pat's list: three commits against none.
    const Standup standup = make({closed, pull, orphan});
    const StandupEntry &pat = entryOf(standup, QStringLiteral("pat"));
    // ASSERT rather than EXPECT on sizes, since the indexing that follows would run past the end
    // of a shorter list.
    ASSERT_EQ(pat.pullRequests.size(), 2);
    // More commits first; then by number.
    EXPECT_EQ(pat.pullRequests[0].pr.number, 5);
    ASSERT_EQ(pat.pullRequests[0].commits.size(), 3) << "the outsider's and the bot's commits are dropped, not moved to pat";
    EXPECT_EQ(pat.pullRequests[0].commits[0].authoredAt, utc(2025, 3, 4, 9));
    EXPECT_EQ(pat.pullRequests[0].commits[1].author, std::nullopt) << "an unlinked commit is the author's";
    EXPECT_TRUE(pat.pullRequests[0].opened);
    EXPECT_FALSE(pat.pullRequests[0].merged) << "kim merged it";
    EXPECT_EQ(pat.pullRequests[1].pr.number, 3);
    EXPECT_TRUE(pat.pullRequests[1].closedUnmerged);
    EXPECT_TRUE(pat.reviews.isEmpty()) << "a review of one's own pull request does not count";

    const StandupEntry &kim = entryOf(standup, QStringLiteral("kim"));
    // Only pull request 5 is here, through the merge; reviewing number 9 adds to reviews and not
    // to this list.
    ASSERT_EQ(kim.pullRequests.size(), 1);
    EXPECT_TRUE(kim.pullRequests[0].merged) << "a merge at the day's very end counts";
    EXPECT_TRUE(kim.pullRequests[0].commits.isEmpty());
    ASSERT_EQ(kim.reviews.size(), 1) << "a pull request without an author has every review credited";

    const StandupEntry &ola = entryOf(standup, QStringLiteral("ola"));
    // Two reviews of the same pull request make one piece of work holding both, not two.
    ASSERT_EQ(ola.reviews.size(), 1);
    ASSERT_EQ(ola.reviews[0].reviews.size(), 2);
    EXPECT_EQ(ola.reviews[0].reviews[0].state, QStringLiteral("COMMENTED")) << "earliest first";
    // Being on the team is not enough: the bot's 12:00 commit earns nothing until a filter
    // includes it.
    EXPECT_TRUE(entryOf(standup, QStringLiteral("Helper[BOT]")).pullRequests.isEmpty());

    OrgFilters filters;
    filters.includedAuthors = NameSet{QStringLiteral("Helper[BOT]")};
    filters.excludedAuthors = NameSet{QStringLiteral("kim")};
    // Same pull request, other filters: the bot's 12:00 commit now counts, and kim's merge goes to
    // nobody rather than falling back to pat.
    const Standup other = make({pull}, {}, filters);
    EXPECT_EQ(entryOf(other, QStringLiteral("Helper[BOT]")).pullRequests.size(), 1) << "a bot brought back in counts";
    EXPECT_TRUE(entryOf(other, QStringLiteral("kim")).pullRequests.isEmpty());
    EXPECT_FALSE(entryOf(other, QStringLiteral("pat")).pullRequests[0].merged) << "the excluded merger's credit is dropped";
}

// Created in January, well before the day, so an issue counts as opened only where a test moves
// createdAt into the window.
IssueRecord issue(const QString &id, qint64 number, const QString &repo = QStringLiteral("acme/api"))
{
    IssueRecord record;
    record.id = id;
    record.number = number;
    record.title = QStringLiteral("Issue %1").arg(number);
    record.repo = repo;
    record.author = QStringLiteral("pat");
    record.createdAt = utc(2025, 1, 1);
    return record;
}

TEST(Standup, IssueClosesAndMovesGoToEveryAssignee)
{
    IssueRecord closed = issue(QStringLiteral("I_2"), 20);
    closed.assignees = {QStringLiteral("ola"), QStringLiteral("kim"), QStringLiteral("outsider")};
    closed.closedAt = utc(2025, 3, 4, 17);
    // Latest first, with one change from 1 March outside the day: two moves remain, 09:00 In
    // Progress and then 16:00 Done.
    closed.statusChanges = {{utc(2025, 3, 4, 16), QStringLiteral("Done"), std::nullopt, std::nullopt},
                            {utc(2025, 3, 4, 9), QStringLiteral("In Progress"), std::nullopt, std::nullopt},
                            {utc(2025, 3, 1), QStringLiteral("Todo"), std::nullopt, std::nullopt}};
    // Opened and closed by the same person on the same day, which must give one piece of work with
    // both flags set, not two.
    IssueRecord same = issue(QStringLiteral("I_1"), 10);
    same.createdAt = utc(2025, 3, 4, 8);
    same.closedAt = utc(2025, 3, 4, 18);
    same.assignees = {QStringLiteral("pat")};
    // Its author is pat, but closes go to assignees only; a fallback to the author would give pat
    // three issues instead of two.
    IssueRecord unassigned = issue(QStringLiteral("I_3"), 30);
    unassigned.closedAt = utc(2025, 3, 4, 12);
    // No assignee either, yet pat is credited, because an opening belongs to the author.
    IssueRecord elsewhere = issue(QStringLiteral("I_4"), 40, QStringLiteral("acme/web"));
    elsewhere.createdAt = utc(2025, 3, 4, 8);

    const Standup standup = make({}, {closed, same, unassigned, elsewhere});
    for (const QString &login : {QStringLiteral("ola"), QStringLiteral("kim")}) {
        const StandupEntry &entry = entryOf(standup, login);
        ASSERT_EQ(entry.issues.size(), 1) << login.toStdString();
        EXPECT_TRUE(entry.issues[0].closed);
        ASSERT_EQ(entry.issues[0].moves.size(), 2);
        EXPECT_EQ(entry.issues[0].moves[0].status, QStringLiteral("In Progress"));
    }
    const StandupEntry &pat = entryOf(standup, QStringLiteral("pat"));
    ASSERT_EQ(pat.issues.size(), 2) << "opened its own; nobody gets the unassigned close";
    EXPECT_EQ(pat.issues[0].record.number, 10);
    EXPECT_TRUE(pat.issues[0].opened);
    EXPECT_TRUE(pat.issues[0].closed);
    EXPECT_EQ(pat.issues[1].record.number, 40);

    OrgFilters focused;
    // A focus set to nothing differs from a focus left unset: the default filters above let both
    // repositories through, this one lets none.
    focused.focusRepos = NameSet{};
    EXPECT_TRUE(entryOf(make({}, {closed, same}, focused), QStringLiteral("ola")).issues.isEmpty()) << "an empty focus leaves every issue out";
    OrgFilters excluded;
    excluded.excludedRepos = NameSet{QStringLiteral("acme/web")};
    EXPECT_EQ(entryOf(make({}, {elsewhere}, excluded), QStringLiteral("pat")).issues.size(), 0);
}

} // namespace

namespace {

TEST(StandupItems, AnEntrysEventsInOrderWithItsCommitsFolded)
{
    using Kind = StandupItem::Kind;
    WorkLogPullRequest pull = samplePull(5);
    pull.createdAt = utc(2025, 3, 4, 9);
    pull.mergedAt = utc(2025, 3, 4, 12);
    StandupEntry entry;
    entry.person = person(QStringLiteral("pat"));
    // The flags are opened, merged and closed unmerged; the times of those items come from the
    // pull request's own createdAt and mergedAt.
    StandupEntry::PullRequestWork work{pull, {sampleCommit(utc(2025, 3, 4, 9), QStringLiteral("pat")),
                                              sampleCommit(utc(2025, 3, 4, 10), QStringLiteral("pat"))}, true, true, false};
    entry.pullRequests = {work};
    IssueRecord record = issue(QStringLiteral("I_1"), 3);
    record.closedAt = utc(2025, 3, 4, 12);
    // Not opened but closed, with one move at 11:00, so this issue adds two items.
    entry.issues = {StandupEntry::IssueWork{record, false, true, {{utc(2025, 3, 4, 11), QStringLiteral("Review"), {}, {}}}}};
    entry.reviews = {StandupEntry::ReviewWork{samplePull(8), {{utc(2025, 3, 4, 10, 30), QStringLiteral("pat"), QStringLiteral("APPROVED")}}}};

    // Traced: opening 09:00, commits 09:00 and 10:00 folded and placed at the first, review 10:30,
    // move 11:00, merge and close 12:00. The review comes after the second commit, so it does not
    // split the run.
    const QList<StandupItem> items = standup::entryItems(entry);
    QList<Kind> kinds;
    for (const StandupItem &item : items)
        kinds.append(item.kind);
    // At 09:00 the opening (rank 0) before the commit (rank 1); at 12:00 the merge and the close
    // keep the order they were made in.
    EXPECT_EQ(kinds, (QList<Kind>{Kind::Opened, Kind::Commits, Kind::Review, Kind::Moved, Kind::Merged, Kind::IssueClosed}));
    EXPECT_EQ(items[1].commits.size(), 2) << "the two commits, split by nothing, fold";
    EXPECT_EQ(items[3].text, QStringLiteral("Review"));
    // Login, pull request id and the event's time in whole seconds make up the key, here
    // pat-PR_5-1741078800.0-0.
    EXPECT_EQ(items[0].identity(), QStringLiteral("pat-PR_5-") + QString::number(utc(2025, 3, 4, 9).toSecsSinceEpoch())
                                       + QStringLiteral(".0-0"));
    EXPECT_EQ(items[1].subjectReference(), QStringLiteral("acme/api#5"));
}

} // namespace

namespace {

// One person's work in a team timeline fixture: commits on pull request 5 at the given hours and
// reviews on pull request 8 at the given hours.
struct TimelineWork
{
    QString login;
    QList<int> commitHours;
    QList<int> reviewHours;
};

struct TimelineCase
{
    const char *name;
    QList<TimelineWork> people;
    //! Each item as login, "commits" with its commit count, or "review".
    QStringList expected;
};

// Any kind the fixtures should not produce reads as "other", so a stray item fails the comparison
// visibly.
QString described(const StandupItem &item)
{
    if (item.kind == StandupItem::Kind::Commits)
        return item.person.login + QStringLiteral(" commits ") + QString::number(item.commits.size());
    if (item.kind == StandupItem::Kind::Review)
        return item.person.login + QStringLiteral(" review");
    return item.person.login + QStringLiteral(" other");
}

TEST(StandupItems, TheTeamTimelineFoldsEachPersonsRunsOnlyWithinTheirOwnEntry)
{
    // The first and fourth cases use the same hours, 9 and 11 with a review at 10, and differ only
    // in whose review it is. Folding before the entries are merged by time gives "pat commits 2"
    // in the first; folding after would give two runs of one. A run takes its first commit's time,
    // so pat's 9 and 11 precede ola's 10.
    const QList<TimelineCase> cases{
        {"another person's review between one person's commits does not split the run",
         {{QStringLiteral("pat"), {9, 11}, {}}, {QStringLiteral("ola"), {}, {10}}},
         {QStringLiteral("pat commits 2"), QStringLiteral("ola review")}},
        {"two people's commits on one pull request stay apart, interleaved by time",
         {{QStringLiteral("pat"), {9, 11}, {}}, {QStringLiteral("ola"), {10}, {}}},
         {QStringLiteral("pat commits 2"), QStringLiteral("ola commits 1")}},
        {"one person's adjacent commits after another's stay theirs",
         {{QStringLiteral("pat"), {9}, {}}, {QStringLiteral("ola"), {10, 11}, {}}},
         {QStringLiteral("pat commits 1"), QStringLiteral("ola commits 2")}},
        {"a person's own review still ends their run",
         {{QStringLiteral("pat"), {9, 11}, {10}}},
         {QStringLiteral("pat commits 1"), QStringLiteral("pat review"), QStringLiteral("pat commits 1")}},
        {"no work gives no items", {{QStringLiteral("pat"), {}, {}}, {QStringLiteral("ola"), {}, {}}}, {}},
    };
    for (const TimelineCase &c : cases) {
        Standup standup;
        for (const TimelineWork &work : c.people) {
            StandupEntry entry;
            entry.person = person(work.login);
            // All flags are off, so the pull request adds only its commits to the timeline.
            StandupEntry::PullRequestWork pulls{samplePull(5), {}, false, false, false};
            for (int hour : work.commitHours)
                pulls.commits.append(sampleCommit(utc(2025, 3, 4, hour), work.login));
            // Work is attached only when it has something in it, so a person with no hours has a
            // truly empty entry, as the last case needs.
            if (!pulls.commits.isEmpty())
                entry.pullRequests = {pulls};
            StandupEntry::ReviewWork reviews{samplePull(8), {}};
            for (int hour : work.reviewHours)
                reviews.reviews.append({utc(2025, 3, 4, hour), work.login, QStringLiteral("APPROVED")});
            if (!reviews.reviews.isEmpty())
                entry.reviews = {reviews};
            standup.entries.append(entry);
        }
        QStringList shown;
        for (const StandupItem &item : standup::timelineItems(standup))
            shown.append(described(item));
        EXPECT_EQ(shown, c.expected) << c.name;
    }
}

} // namespace
