// The work in flight of an organisation: who counts, which items survive the filters, how a team
// narrows them, what each person is credited with, what is in progress and in flight, stale pull
// requests, the repositories' order, and the snapshot's numbering that workloads share.
#include "workload/Workload.h"

#include "issues/IssueSamples.h"
#include "support/QtPrinters.h"
#include "workload/SnapshotNumbers.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// The tests put a snapshot together from the small makers below, build a workload from it with an
// optional team and options, and compare the ids or logins it lists with those expected. The
// makers fill in plain defaults (an open item in acme/api), and a test overrides the single fields
// it is about. Expected values follow from the snapshot by hand, so changing a default in a maker
// can move results in many tests at once. Towards the end the workloads are also compared with
// each other: preloaded against not, and built on shared numbers against built from the snapshot
// alone.
Person person(const QString &login, std::optional<QString> name = std::nullopt)
{
    return Person{login, std::move(name), std::nullopt};
}

PullRequest pull(const QString &id, const QString &author, QList<Person> assignees = {}, QList<Person> reviewers = {})
{
    PullRequest pr;
    pr.id = id;
    // Skips the two letters that open the id: "PR12" gives 12. The rest has to be digits, as
    // toLongLong() gives 0 for anything else.
    pr.number = id.mid(2).toLongLong();
    pr.title = id;
    pr.repo = QStringLiteral("acme/api");
    // An empty login leaves the author unset instead of making a person without a name; that is
    // how the tests get a pull request nobody wrote.
    if (!author.isEmpty())
        pr.author = person(author);
    pr.state = QStringLiteral("OPEN");
    pr.createdAt = utc(2025, 5, 1);
    pr.updatedAt = utc(2025, 5, 30);
    pr.assignees = std::move(assignees);
    pr.requestedReviewers = std::move(reviewers);
    return pr;
}

// Works on its own copy, so a test can use a pull request and its merged form side by side.
PullRequest merged(PullRequest pr)
{
    pr.state = QStringLiteral("MERGED");
    pr.mergedAt = utc(2025, 5, 20);
    return pr;
}

// Every issue gets number 1, since the tests tell issues apart by id. An empty list of assignees
// makes an unassigned one.
Issue issue(const QString &id, QList<Person> assignees, QString repo = QStringLiteral("acme/api"))
{
    Issue i;
    i.id = id;
    i.number = 1;
    i.title = id;
    i.repo = std::move(repo);
    i.state = QStringLiteral("OPEN");
    i.assignees = std::move(assignees);
    return i;
}

// The state is what decides whether a link puts an issue in progress: "OPEN" does, while the tests
// also pass "open" and "CLOSED" as links that do not.
LinkedItem link(const QString &id, const QString &state = QStringLiteral("OPEN"))
{
    return LinkedItem{id, 1, id, {}, QStringLiteral("acme/api"), state};
}

// Keeps the order of the list, so comparing the result also checks how people are sorted.
QStringList logins(const QList<PersonWork> &people)
{
    QStringList out;
    for (const PersonWork &work : people)
        out.append(work.person.login);
    return out;
}

// For lists that hold the items themselves, such as a person's pull requests or the links of an
// issue.
template<typename T>
QStringList ids(const QList<T> &items)
{
    QStringList out;
    for (const T &item : items)
        out.append(item.id);
    return out;
}

// For lists of pointers, such as openPullRequests(). Being more specialised, it is chosen over the
// overload above, whose item.id would not compile for a pointer. The pointers are followed here,
// so what they point to must still be alive.
template<typename T>
QStringList ids(const QList<const T *> &items)
{
    QStringList out;
    for (const T *item : items)
        out.append(item->id);
    return out;
}

TEST(WorkloadTest, BotsExcludedAndHiddenPeopleLeaveOutTheirPeopleAndWork)
{
    WorkloadOptions options;
    options.filters.excludedAuthors = NameSet{QStringLiteral("gone")};
    // helper-bot would go by its ending; naming it among the included authors brings it back.
    options.filters.includedAuthors = NameSet{QStringLiteral("helper-bot")};
    options.hidden = {QStringLiteral("person:hid")};
    options.showHidden = true; // hidden people stay out all the same

    // Bots are told by "[bot]" or "-bot" at the end, in any letter case: "Deploy-BOT" goes, while
    // "robot" and "abbot" stay for want of the hyphen. The last three rows are an excluded author,
    // a hidden person and someone no rule touches.
    const struct
    {
        QString login;
        bool excluded;
    } cases[] = {
        {QStringLiteral("renovate[bot]"), true},  {QStringLiteral("Deploy-BOT"), true},
        {QStringLiteral("helper-bot"), false},    {QStringLiteral("robot"), false},
        {QStringLiteral("abbot"), false},         {QStringLiteral("gone"), true},
        {QStringLiteral("hid"), true},            {QStringLiteral("ana"), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(workload::isPersonExcluded(c.login, options), c.excluded) << c.login.toStdString();

    OrgSnapshot snapshot;
    // Each login is a member and also the author of a pull request, so the rule is checked on the
    // people and on their work.
    for (const auto &c : cases)
        snapshot.members.append(person(c.login));
    // The size is read before the append, so the ids run from PR1 to PR8.
    for (const auto &c : cases)
        snapshot.openPullRequests.append(pull(QStringLiteral("PR") + QString::number(snapshot.openPullRequests.size() + 1), c.login));
    const Workload work(snapshot, std::nullopt, options);

    QStringList counted;
    for (const auto &c : cases)
        if (!c.excluded)
            counted.append(c.login);
    // Sorted on both sides, since this test is about who counts and not about order. Four are
    // left: abbot, ana, helper-bot and robot.
    QStringList people = logins(work.people());
    people.sort();
    counted.sort();
    EXPECT_EQ(people, counted);
    EXPECT_EQ(work.openPullRequests().size(), counted.size());
    for (const PullRequest *pr : work.openPullRequests())
        EXPECT_TRUE(counted.contains(pr->author->login));
}

TEST(WorkloadTest, HiddenItemsReturnWithShowHiddenAndAreCountedOnceOverTheWholeSnapshot)
{
    OrgSnapshot snapshot;
    snapshot.members = {person(QStringLiteral("ana"))};
    snapshot.openPullRequests = {pull(QStringLiteral("PR1"), QStringLiteral("ana")), pull(QStringLiteral("PR2"), QStringLiteral("ana"))};
    PullRequest twice = merged(pull(QStringLiteral("PR1"), QStringLiteral("ana")));
    snapshot.mergedPullRequests = {twice};
    Issue elsewhere = issue(QStringLiteral("I1"), {person(QStringLiteral("ana"))}, QStringLiteral("acme/secret"));
    snapshot.issues = {elsewhere, issue(QStringLiteral("I2"), {person(QStringLiteral("ana"))})};

    WorkloadOptions options;
    // "nothing" matches no item, so the hidden count must come from the items found and not from
    // the size of this set: 2, not 3.
    options.hidden = {QStringLiteral("PR1"), QStringLiteral("I1"), QStringLiteral("nothing")};
    options.filters.excludedRepos = NameSet{QStringLiteral("acme/secret")};

    const Workload hiding(snapshot, std::nullopt, options);
    EXPECT_EQ(hiding.hiddenCount(), 2); // PR1 in two lists counts once; I1 although its repository is excluded
    EXPECT_EQ(ids(hiding.openPullRequests()), QStringList{QStringLiteral("PR2")});
    EXPECT_TRUE(hiding.mergedPullRequests().isEmpty());
    EXPECT_EQ(ids(hiding.filteredIssues()), QStringList{QStringLiteral("I2")});

    options.showHidden = true;
    const Workload showing(snapshot, std::nullopt, options);
    // The count says how many items are marked hidden, not how many are left out, so showing them
    // does not bring it to 0.
    EXPECT_EQ(showing.hiddenCount(), 2);
    EXPECT_EQ(ids(showing.openPullRequests()), (QStringList{QStringLiteral("PR1"), QStringLiteral("PR2")}));
    EXPECT_EQ(ids(showing.filteredIssues()), QStringList{QStringLiteral("I2")}); // the repository still excludes I1
}

TEST(WorkloadTest, FocusAndDraftsNarrowTheItems)
{
    OrgSnapshot snapshot;
    PullRequest draft = pull(QStringLiteral("PR1"), QStringLiteral("ana"));
    draft.isDraft = true;
    PullRequest web = pull(QStringLiteral("PR2"), QStringLiteral("ana"));
    web.repo = QStringLiteral("acme/web");
    // PR1 is in the focused repository but a draft, PR2 is ready but in another repository, and
    // PR3 passes both filters.
    snapshot.openPullRequests = {draft, web, pull(QStringLiteral("PR3"), {})};
    WorkloadOptions options;
    options.excludeDrafts = true;
    options.filters.focusRepos = NameSet{QStringLiteral("acme/api")};
    const Workload work(snapshot, std::nullopt, options);
    // The pull request without an author passes.
    EXPECT_EQ(ids(work.openPullRequests()), QStringList{QStringLiteral("PR3")});

    // A focus that is set but empty keeps nothing. Options that never set one, as in the other
    // tests, do not narrow by repository.
    options.filters.focusRepos = NameSet{};
    EXPECT_TRUE(Workload(snapshot, std::nullopt, options).openPullRequests().isEmpty());
}

TEST(WorkloadTest, OwnersReviewersAndInFlightCounts)
{
    OrgSnapshot snapshot;
    // Listed in an order that differs from the expected one, bo, cy, ana, so the snapshot's order
    // cannot pass for sorting.
    snapshot.members = {person(QStringLiteral("ana")), person(QStringLiteral("bo")), person(QStringLiteral("cy"))};
    // ana wrote PR1, is also its assignee (owner once), and it closes her issue I1.
    PullRequest pr1 = pull(QStringLiteral("PR1"), QStringLiteral("ana"), {person(QStringLiteral("ana"))}, {person(QStringLiteral("bo"))});
    // I1 has no link back, so this one link, from an open pull request, is what puts it in
    // progress.
    pr1.linkedIssues = {link(QStringLiteral("I1"))};
    // bo owns PR2 and is asked to review it himself.
    PullRequest pr2 = pull(QStringLiteral("PR2"), QStringLiteral("cy"), {person(QStringLiteral("bo"))}, {person(QStringLiteral("bo"))});
    snapshot.openPullRequests = {pr1, pr2};
    // A merged pull request goes to its author: PR9 to cy, although ana is assigned. PR8 has no
    // author, so it may turn up in nobody's list.
    snapshot.mergedPullRequests = {merged(pull(QStringLiteral("PR9"), QStringLiteral("cy"), {person(QStringLiteral("ana"))})),
                                   merged(pull(QStringLiteral("PR8"), {}))};
    Issue i1 = issue(QStringLiteral("I1"), {person(QStringLiteral("ana"))});
    // In progress through its own link to a pull request outside the snapshot; "open" in small
    // letters does not count.
    Issue i2 = issue(QStringLiteral("I2"), {person(QStringLiteral("cy"))});
    i2.linkedPullRequests = {link(QStringLiteral("PRX"))};
    Issue i3 = issue(QStringLiteral("I3"), {person(QStringLiteral("cy"))});
    i3.linkedPullRequests = {link(QStringLiteral("PRY"), QStringLiteral("open"))};
    snapshot.issues = {i1, i2, i3};

    const Workload work(snapshot, std::nullopt, {});
    const std::optional<PersonLoad> ana = work.personLoad(QStringLiteral("ana"));
    ASSERT_TRUE(ana.has_value());
    // person() and personLoad() both report work in flight; each is checked, so the two figures
    // cannot drift apart.
    EXPECT_EQ(work.person(QStringLiteral("ana"))->inFlight, 1);
    EXPECT_EQ(ids(ana->pullRequests), QStringList{QStringLiteral("PR1")});
    EXPECT_EQ(ana->inProgressIssueIDs, QSet<QString>{QStringLiteral("I1")});
    EXPECT_EQ(ana->inFlightCount(), 1); // her pull request covers her in-progress issue
    EXPECT_TRUE(ana->merged.isEmpty()); // assignees of merged pull requests get nothing

    const std::optional<PersonLoad> bo = work.personLoad(QStringLiteral("bo"));
    ASSERT_TRUE(bo.has_value());
    // PR2 counts twice for bo, once as owner and once as reviewer: one pull request owned plus two
    // reviews asked makes 3.
    EXPECT_EQ(work.person(QStringLiteral("bo"))->inFlight, 3);
    EXPECT_EQ(ids(bo->pullRequests), QStringList{QStringLiteral("PR2")});
    EXPECT_EQ(ids(bo->reviewRequests), (QStringList{QStringLiteral("PR1"), QStringLiteral("PR2")}));
    EXPECT_EQ(bo->inFlightCount(), 3);

    const std::optional<PersonLoad> cy = work.personLoad(QStringLiteral("cy"));
    ASSERT_TRUE(cy.has_value());
    // PR2 as its author plus I2 through its open link makes 2. I3 has no open link and PR9 is
    // merged, so neither adds to it.
    EXPECT_EQ(work.person(QStringLiteral("cy"))->inFlight, 2);
    EXPECT_FALSE(work.personLoad(QStringLiteral("zed")).has_value());
    EXPECT_EQ(ids(cy->pullRequests), QStringList{QStringLiteral("PR2")}); // an author beside the assignees owns it too
    EXPECT_EQ(ids(cy->merged), QStringList{QStringLiteral("PR9")});
    EXPECT_EQ(cy->inProgressIssueIDs, QSet<QString>{QStringLiteral("I2")});
    EXPECT_EQ(cy->inFlightCount(), 2);

    // Larger in-flight first.
    EXPECT_EQ(logins(work.people()), (QStringList{QStringLiteral("bo"), QStringLiteral("cy"), QStringLiteral("ana")}));
    // The lookup by id covers merged pull requests as well as open ones.
    ASSERT_NE(work.pullRequest(QStringLiteral("PR9")), nullptr);
    EXPECT_EQ(work.pullRequest(QStringLiteral("PR9"))->mergedAt, utc(2025, 5, 20));
    EXPECT_EQ(work.issue(QStringLiteral("I3"))->id, QStringLiteral("I3"));
    EXPECT_EQ(work.issue(QStringLiteral("nothing")), nullptr);
    // Linked from either side.
    EXPECT_EQ(ids(work.linkedPullRequests(i1)), QStringList{QStringLiteral("PR1")});
}

// Preloaded on another thread, as the worker that prepares a workload does, or with its lookups
// left to a worker: what the lookups and the list by repository answer is what a workload that
// works them out when asked answers.
TEST(WorkloadTest, APreloadedWorkloadAnswersAsOneThatWorksItOutWhenAsked)
{
    OrgSnapshot snapshot;
    snapshot.members = {person(QStringLiteral("ana")), person(QStringLiteral("bo"))};
    PullRequest open = pull(QStringLiteral("PR1"), QStringLiteral("ana"), {person(QStringLiteral("ana"))});
    open.linkedIssues = {link(QStringLiteral("I1"))};
    snapshot.openPullRequests = {open};
    snapshot.mergedPullRequests = {merged(pull(QStringLiteral("PR2"), QStringLiteral("bo"), {person(QStringLiteral("bo"))}))};
    Issue i1 = issue(QStringLiteral("I1"), {person(QStringLiteral("ana"))});
    // PRX is no pull request of this snapshot, so linkedPullRequests() can name it only from the
    // link itself.
    i1.linkedPullRequests = {link(QStringLiteral("PRX"))};
    snapshot.issues = {i1, issue(QStringLiteral("I2"), {person(QStringLiteral("bo"))})};

    // Never preloaded, so its answers, worked out when asked, are what the other two are measured
    // against.
    const Workload asked(snapshot, std::nullopt, {});
    const Workload preloaded(snapshot, std::nullopt, {});
    // The join is needed twice over: destroying a thread that is still joinable ends the program,
    // and joining makes what preload() wrote visible to the reads below.
    std::thread([&preloaded] { preloaded.preload(); }).join();
    const Workload onWorker(snapshot, std::nullopt, {});
    // The test waits for nothing after this call, so the answers below must be right however far a
    // worker has got.
    onWorker.preloadOnWorker();

    for (const Workload *work : {&asked, &preloaded, &onWorker}) {
        ASSERT_NE(work->pullRequest(QStringLiteral("PR1")), nullptr);
        ASSERT_NE(work->pullRequest(QStringLiteral("PR2")), nullptr);
        ASSERT_NE(work->issue(QStringLiteral("I2")), nullptr);
        // Issues and pull requests are looked up apart: the id of a pull request finds no issue.
        EXPECT_EQ(work->issue(QStringLiteral("PR1")), nullptr);
        // The issue's own link first, then the pull request naming it, once.
        EXPECT_EQ(ids(work->linkedPullRequests(i1)), (QStringList{QStringLiteral("PRX"), QStringLiteral("PR1")}));
    }
    const QList<RepositoryWork> byRepository = asked.repositories();
    const QList<RepositoryWork> preloadedByRepository = preloaded.repositories();
    // Asserted, not just expected, because the loop reads both lists by one index.
    ASSERT_EQ(preloadedByRepository.size(), byRepository.size());
    for (qsizetype i = 0; i < byRepository.size(); ++i)
        EXPECT_EQ(preloadedByRepository[i].name, byRepository[i].name);
}

// A review asked of someone on a draft is still asked of them: the draft is theirs to review
// until drafts are left out, when it counts for nobody.
TEST(WorkloadTest, ADraftIsAReviewRequestOfItsReviewersUntilDraftsAreLeftOut)
{
    OrgSnapshot snapshot;
    snapshot.members = {person(QStringLiteral("ana")), person(QStringLiteral("bo"))};
    // The two pull requests have the same author and reviewer and differ in being a draft, so
    // excludeDrafts alone explains any difference between the cases.
    PullRequest ready = pull(QStringLiteral("PR1"), QStringLiteral("ana"), {}, {person(QStringLiteral("bo"))});
    PullRequest draft = pull(QStringLiteral("PR2"), QStringLiteral("ana"), {}, {person(QStringLiteral("bo"))});
    draft.isDraft = true;
    snapshot.openPullRequests = {ready, draft};

    struct Case
    {
        bool excludeDrafts;
        QStringList bosReviews;
        QStringList anasPulls;
    };
    const QList<Case> cases{
        {false, {QStringLiteral("PR1"), QStringLiteral("PR2")}, {QStringLiteral("PR1"), QStringLiteral("PR2")}},
        {true, {QStringLiteral("PR1")}, {QStringLiteral("PR1")}},
    };
    for (const Case &c : cases) {
        WorkloadOptions options;
        options.excludeDrafts = c.excludeDrafts;
        const Workload work(snapshot, std::nullopt, options);
        const std::optional<PersonLoad> bo = work.personLoad(QStringLiteral("bo"));
        ASSERT_TRUE(bo.has_value());
        EXPECT_EQ(ids(bo->reviewRequests), c.bosReviews) << "excludeDrafts " << c.excludeDrafts;
        // bo owns nothing and has no issues, so what waits for him and what he has in flight both
        // equal his review requests: 2 with drafts counted, 1 without.
        EXPECT_EQ(bo->count(PersonFilter::Waiting), c.bosReviews.size());
        EXPECT_EQ(bo->inFlightCount(), c.bosReviews.size());
        const std::optional<PersonLoad> ana = work.personLoad(QStringLiteral("ana"));
        ASSERT_TRUE(ana.has_value());
        EXPECT_EQ(ids(ana->pullRequests), c.anasPulls) << "excludeDrafts " << c.excludeDrafts;
    }
}

TEST(WorkloadTest, DraftsLeftOutNoLongerMarkTheirIssuesInProgress)
{
    OrgSnapshot snapshot;
    snapshot.members = {person(QStringLiteral("ana"))};
    PullRequest draft = pull(QStringLiteral("PR1"), QStringLiteral("ana"));
    draft.isDraft = true;
    // The draft names both issues, but I2 alone links back to it; that is what separates the two
    // once drafts are left out.
    draft.linkedIssues = {link(QStringLiteral("I1")), link(QStringLiteral("I2"))};
    snapshot.openPullRequests = {draft};
    Issue i2 = issue(QStringLiteral("I2"), {person(QStringLiteral("ana"))});
    i2.linkedPullRequests = {link(QStringLiteral("PR1"))};
    snapshot.issues = {issue(QStringLiteral("I1"), {person(QStringLiteral("ana"))}), i2};

    EXPECT_EQ(Workload(snapshot, std::nullopt, {}).personLoad(QStringLiteral("ana"))->inProgressIssueIDs,
              (QSet<QString>{QStringLiteral("I1"), QStringLiteral("I2")}));
    WorkloadOptions options;
    options.excludeDrafts = true;
    // I1 was in progress only through the draft and drops out. I2 stays by its own link, whose
    // state is still OPEN even though it points to the draft that was left out.
    EXPECT_EQ(Workload(snapshot, std::nullopt, options).personLoad(QStringLiteral("ana"))->inProgressIssueIDs,
              QSet<QString>{QStringLiteral("I2")});
}

TEST(WorkloadTest, ATeamNarrowsTheListsAndThePeople)
{
    OrgSnapshot snapshot;
    snapshot.members = {person(QStringLiteral("ana")), person(QStringLiteral("bo")), person(QStringLiteral("cy"))};
    // One person of the team is enough, in any role: PR1 counts through ana's review and PR3
    // through its assignee zed, without an author. PR2 has cy alone, who is outside the team.
    snapshot.openPullRequests = {pull(QStringLiteral("PR1"), QStringLiteral("cy"), {}, {person(QStringLiteral("ana"))}),
                                 pull(QStringLiteral("PR2"), QStringLiteral("cy")),
                                 pull(QStringLiteral("PR3"), {}, {person(QStringLiteral("zed"))})};
    snapshot.mergedPullRequests = {merged(pull(QStringLiteral("PR4"), QStringLiteral("zed"))),
                                   merged(pull(QStringLiteral("PR5"), QStringLiteral("cy")))};
    // I1 counts through ana although cy is assigned too, and I2 has nobody of the team. I3 has no
    // assignee, and with a team chosen the unassigned list stays empty.
    snapshot.issues = {issue(QStringLiteral("I1"), {person(QStringLiteral("cy")), person(QStringLiteral("ana"))}),
                       issue(QStringLiteral("I2"), {person(QStringLiteral("cy"))}), issue(QStringLiteral("I3"), {})};
    const Team team{QStringLiteral("T1"), QStringLiteral("core"), QStringLiteral("Core"),
                    {QStringLiteral("ana"), QStringLiteral("zed")}};

    const Workload work(snapshot, team, {});
    EXPECT_EQ(ids(work.openPullRequests()), (QStringList{QStringLiteral("PR1"), QStringLiteral("PR3")}));
    EXPECT_EQ(ids(work.mergedPullRequests()), QStringList{QStringLiteral("PR4")});
    EXPECT_EQ(ids(work.assignedIssues()), QStringList{QStringLiteral("I1")});
    EXPECT_TRUE(work.unassignedIssues().isEmpty());
    EXPECT_EQ(ids(work.filteredIssues()).size(), 3); // the snapshot is not narrowed
    // zed is in the team but no member of the snapshot: no entry, though PR3 and PR4 count.
    EXPECT_EQ(logins(work.people()), QStringList{QStringLiteral("ana")});

    // A team without members narrows everything away. It is not the same as no team, which
    // std::nullopt says and which leaves the lists whole.
    const Team empty{QStringLiteral("T2"), QStringLiteral("none"), QStringLiteral("None"), {}};
    const Workload nobody(snapshot, empty, {});
    EXPECT_TRUE(nobody.openPullRequests().isEmpty());
    EXPECT_TRUE(nobody.mergedPullRequests().isEmpty());
    EXPECT_TRUE(nobody.assignedIssues().isEmpty());
    EXPECT_TRUE(nobody.people().isEmpty());

    // The same snapshot without a team lists I3, so it was the team that emptied the unassigned
    // list above.
    const Workload everyone(snapshot, std::nullopt, {});
    EXPECT_EQ(ids(everyone.unassignedIssues()), QStringList{QStringLiteral("I3")});
}

TEST(WorkloadTest, WithoutMembersThePeopleAreWhoeverHasWork)
{
    OrgSnapshot snapshot;
    // No members are set, so people are gathered from the work itself. The bot rule still applies
    // to them: dependabot[bot] wrote PR2 but gets no entry.
    snapshot.openPullRequests = {pull(QStringLiteral("PR1"), QStringLiteral("ana"), {}, {person(QStringLiteral("bo"))}),
                                 pull(QStringLiteral("PR2"), QStringLiteral("dependabot[bot]"))};
    snapshot.mergedPullRequests = {merged(pull(QStringLiteral("PR3"), QStringLiteral("cy")))};
    // The display name decides the tie: dee sorts as "Aaron" and comes before cy, while by login
    // cy would come first.
    snapshot.issues = {issue(QStringLiteral("I1"), {person(QStringLiteral("dee"), QStringLiteral("Aaron"))})};
    const Workload work(snapshot, std::nullopt, {});
    // ana and bo have one each in flight; Aaron (dee) and cy none; names order ties.
    EXPECT_EQ(logins(work.people()),
              (QStringList{QStringLiteral("ana"), QStringLiteral("bo"), QStringLiteral("dee"), QStringLiteral("cy")}));
}

TEST(WorkloadTest, StaleAtTheCutoffIsNotStaleAndMergedNeverIs)
{
    const QDateTime now = utc(2025, 6, 10, 12);
    PullRequest pr = pull(QStringLiteral("PR1"), QStringLiteral("ana"));
    // Days are counted in local time, where addDays() keeps the time of day across a change of the
    // clocks; subtracting 7 times 24 hours could miss the cutoff by an hour.
    const QDateTime cutoff = now.toLocalTime().addDays(-7);
    // Exactly on the cutoff is not yet stale; one second earlier, just below, is.
    pr.updatedAt = cutoff;
    EXPECT_FALSE(isStale(pr, now));
    pr.updatedAt = cutoff.addSecs(-1);
    EXPECT_TRUE(isStale(pr, now));
    EXPECT_FALSE(isStale(merged(pr), now));
    PullRequest fresh = pull(QStringLiteral("PR2"), QStringLiteral("ana"));
    fresh.updatedAt = now.addDays(-6);
    // pr still carries the date one second before the cutoff. fresh is six days old, and the
    // merged copy shares the id PR1, so a single PR1 in the result also shows that the copy was
    // dropped.
    EXPECT_EQ(ids(workload::stalePullRequests({pr, fresh, merged(pr)}, now)), QStringList{QStringLiteral("PR1")});
}

TEST(WorkloadTest, RepositoriesByWorkThenByNameWithCaseCounting)
{
    OrgSnapshot snapshot;
    PullRequest a = pull(QStringLiteral("PR1"), QStringLiteral("ana"));
    a.repo = QStringLiteral("acme/zeta");
    PullRequest b = pull(QStringLiteral("PR2"), QStringLiteral("ana"));
    // Differs from the first name in one letter's case, yet counts as a repository of its own.
    // Each has one open pull request, so the name has to settle their order.
    b.repo = QStringLiteral("acme/Zeta");
    PullRequest m = merged(pull(QStringLiteral("PR3"), QStringLiteral("ana")));
    m.repo = QStringLiteral("acme/alpha");
    snapshot.openPullRequests = {a, b};
    snapshot.mergedPullRequests = {m};
    // The unassigned issue comes first here, so finding the assigned one first further down cannot
    // be the snapshot's order showing through. Two issues give acme/mid the most work.
    snapshot.issues = {issue(QStringLiteral("I1"), {}, QStringLiteral("acme/mid")), issue(QStringLiteral("I2"), {person(QStringLiteral("ana"))}, QStringLiteral("acme/mid"))};
    const Workload work(snapshot, std::nullopt, {});
    QStringList names;
    for (const RepositoryWork &repo : work.repositories())
        names.append(repo.name);
    // Merged pull requests do not weigh; an upper-case name sorts before a lower-case one.
    EXPECT_EQ(names, (QStringList{QStringLiteral("acme/mid"), QStringLiteral("acme/Zeta"), QStringLiteral("acme/zeta"),
                                  QStringLiteral("acme/alpha")}));
    // Kept once worked out: a copy of the workload reads the same list.
    const Workload copy = work;
    QStringList again;
    // The number beside each name is open pull requests plus issues: 0 + 2 for acme/mid, and 0 for
    // acme/alpha, which is listed for its merged pull request alone.
    for (const RepositoryWork &repo : copy.repositories())
        again.append(repo.name + u' ' + QString::number(repo.openPullRequests.size() + repo.issues.size()));
    EXPECT_EQ(again, (QStringList{QStringLiteral("acme/mid 2"), QStringLiteral("acme/Zeta 1"),
                                  QStringLiteral("acme/zeta 1"), QStringLiteral("acme/alpha 0")}));
    const auto mid = work.repository(QStringLiteral("acme/mid"));
    ASSERT_TRUE(mid.has_value());
    EXPECT_EQ(ids(mid->issues), (QStringList{QStringLiteral("I2"), QStringLiteral("I1")})); // assigned first
    EXPECT_FALSE(work.repository(QStringLiteral("acme/none")).has_value());
}

TEST(WorkloadTest, AwaitingFirstReviewOldestFirstWithoutDraftsOrReviewed)
{
    OrgSnapshot snapshot;
    PullRequest older = pull(QStringLiteral("PR1"), QStringLiteral("ana"));
    older.createdAt = utc(2025, 4, 1);
    PullRequest newer = pull(QStringLiteral("PR2"), QStringLiteral("ana"));
    newer.createdAt = utc(2025, 5, 1);
    PullRequest draft = pull(QStringLiteral("PR3"), QStringLiteral("ana"));
    draft.isDraft = true;
    PullRequest reviewed = pull(QStringLiteral("PR4"), QStringLiteral("ana"));
    // One review is enough to take PR4 out of those awaiting their first.
    reviewed.reviewers = {person(QStringLiteral("bo"))};
    // The newer one is put before the older, so the expected order can come only from sorting by
    // creation date.
    snapshot.openPullRequests = {newer, draft, reviewed, older};
    // The temporary workload lives to the end of the whole expression, so ids() reads the list
    // while the workload still exists.
    EXPECT_EQ(ids(Workload(snapshot, std::nullopt, {}).awaitingFirstReview()),
              (QStringList{QStringLiteral("PR1"), QStringLiteral("PR2")}));
}

} // namespace

// Checks the numbers themselves first, then that workloads built on them agree with workloads
// built from the snapshot alone.
TEST(WorkloadTest, TheSnapshotIsNumberedOnceForEveryWorkloadMadeFromIt)
{
    OrgSnapshot snapshot;
    snapshot.members = {person(QStringLiteral("ana")), person(QStringLiteral("bo"))};
    // cy is no member and gets a number only by being asked for a review here.
    PullRequest open = pull(QStringLiteral("PR1"), QStringLiteral("ana"), {person(QStringLiteral("bo"))}, {person(QStringLiteral("cy"))});
    open.linkedIssues = {link(QStringLiteral("I1"))};
    snapshot.openPullRequests = {open};
    snapshot.mergedPullRequests = {merged(pull(QStringLiteral("PR2"), QStringLiteral("bo")))};
    Issue linking = issue(QStringLiteral("I2"), {person(QStringLiteral("ana"))}, QStringLiteral("acme/web"));
    // One open link is enough, even beside a closed one, and the snapshot need not hold the pull
    // request it names.
    linking.linkedPullRequests = {link(QStringLiteral("PR9")), link(QStringLiteral("PR8"), QStringLiteral("CLOSED"))};
    // I1 twice (a duplicate shares its id's number), and I3, which nothing puts in progress.
    snapshot.issues = {issue(QStringLiteral("I1"), {person(QStringLiteral("bo"))}), linking,
                       issue(QStringLiteral("I1"), {}), issue(QStringLiteral("I3"), {})};

    // Held as shared and const: the workloads below are all made from this one object, and none
    // can change it through the pointer.
    const auto numbers = std::make_shared<const SnapshotNumbers>(snapshot);
    // Every login once, as first met: the members, then the pull request's people.
    EXPECT_EQ(numbers->loginTexts(), (QList<QString>{QStringLiteral("ana"), QStringLiteral("bo"), QStringLiteral("cy")}));
    // Repositories are numbered as first met too: acme/api with the pull requests, then acme/web
    // with I2.
    EXPECT_EQ(numbers->repoTexts(), (QList<QString>{QStringLiteral("acme/api"), QStringLiteral("acme/web")}));
    // The people and links of an item lie in lists shared by all items. assignees, reviewers and
    // links say where its own run starts, and the count beside each says how long that run is.
    const SnapshotNumbers::Item &first = numbers->openPullRequests().at(0);
    // Numbers are places in loginTexts(): 0 is ana, and the 1 and 2 expected below are bo and cy.
    EXPECT_EQ(first.author, 0);
    ASSERT_EQ(first.assigneeCount, 1u);
    EXPECT_EQ(numbers->logins().at(first.assignees), 1);
    ASSERT_EQ(first.reviewerCount, 1u);
    EXPECT_EQ(numbers->logins().at(first.reviewers), 2);
    ASSERT_EQ(first.linkCount, 1u);
    const std::vector<SnapshotNumbers::Item> &issues = numbers->issues();
    // The link of PR1 and the issue it names carry the same number, so the two can be matched
    // without comparing texts.
    EXPECT_EQ(issues.at(0).progress, numbers->links().at(first.links));
    EXPECT_EQ(issues.at(2).progress, issues.at(0).progress);
    EXPECT_TRUE(issues.at(1).linksOpenPull);
    // No pull request of the snapshot names I2; its own open link is enough to give it a number.
    EXPECT_GE(issues.at(1).progress, 0);
    EXPECT_NE(issues.at(1).progress, issues.at(0).progress);
    EXPECT_FALSE(issues.at(3).linksOpenPull);
    // -1 stands for an issue that nothing puts in progress, so it must not be used as an index.
    EXPECT_EQ(issues.at(3).progress, -1);
    // Three entries are in progress but only two numbers are given out: I1 and its duplicate share
    // one, and I2 has the other.
    EXPECT_EQ(numbers->progressCount(), 2);

    // Workloads of any team and options read the numbers' own copy of the snapshot, and say what a
    // workload made from the snapshot alone says.
    WorkloadOptions options;
    // Hidden but shown: I2 adds 1 to the hidden count and still takes part in the lists, which
    // ana's figures at the end rely on.
    options.hidden = {QStringLiteral("I2")};
    options.showHidden = true;
    for (const std::optional<Team> &team :
         {std::optional<Team>(), std::optional<Team>(Team{QStringLiteral("T"), QStringLiteral("t"), QStringLiteral("T"), {QStringLiteral("ana")}})}) {
        const Workload shared(numbers, team, options);
        const Workload alone(snapshot, team, options);
        // Compares addresses, not contents, so a deep copy of the issues would fail even with
        // equal values. constData() does not detach the list.
        EXPECT_EQ(shared.source().issues.constData(), numbers->snapshot().issues.constData());
        EXPECT_EQ(shared.hiddenCount(), 1);
        EXPECT_EQ(logins(shared.people()), logins(alone.people()));
        // The order of the logins was compared just above, so one index stands for the same person
        // on both sides.
        for (qsizetype i = 0; i < shared.people().size(); ++i) {
            const PersonWork &a = shared.people().at(i);
            const PersonWork &b = alone.people().at(i);
            EXPECT_EQ(ids(a.pullRequests), ids(b.pullRequests));
            EXPECT_EQ(ids(a.reviewRequests), ids(b.reviewRequests));
            EXPECT_EQ(ids(a.issues), ids(b.issues));
            EXPECT_EQ(ids(a.merged), ids(b.merged));
            EXPECT_EQ(ids(a.inProgressIssues), ids(b.inProgressIssues));
            EXPECT_EQ(a.inFlight, b.inFlight);
            EXPECT_EQ(a.inProgressCount, b.inProgressCount);
        }
        EXPECT_EQ(ids(shared.assignedIssues()), ids(alone.assignedIssues()));
    }
    // ana: PR1 (author) and I2, in progress through its open link, which PR1 does not cover.
    const Workload whole(numbers, std::nullopt, options);
    // person() gives a pointer, so it is asserted before being followed.
    ASSERT_NE(whole.person(QStringLiteral("ana")), nullptr);
    EXPECT_EQ(whole.person(QStringLiteral("ana"))->inFlight, 2);
    // The one is I1, which PR1 puts in progress. Its duplicate has no assignee and adds nothing
    // for bo.
    EXPECT_EQ(whole.person(QStringLiteral("bo"))->inProgressCount, 1);
}
