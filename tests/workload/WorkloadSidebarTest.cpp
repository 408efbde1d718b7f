// The workload of each organisation kept for the sidebar: worked out once per change of the
// snapshot, settings, hidden keys or preferences, and read by the sidebar as counts in flight.
#include "app/AppSidebarSources.h"
#include "workload/PeopleModel.h"
#include "harness/HarnessStore.h"
#include "workload/WorkloadCache.h"

#include "issues/IssueListFixture.h"
#include "support/QtPrinters.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>

namespace {

PullRequest openPull(const QString &id, const QString &author, const QString &repo, const QDateTime &updated)
{
    PullRequest pull;
    pull.id = id;
    pull.number = 1;
    pull.title = id;
    pull.url = QUrl(QStringLiteral("https://github.com/%1/pull/1").arg(repo));
    pull.repo = repo;
    pull.author = Person{author, std::nullopt, std::nullopt};
    pull.state = QStringLiteral("OPEN");
    pull.createdAt = updated;
    pull.updatedAt = updated;
    return pull;
}

class WorkloadSidebarTest : public IssueListFixture
{
protected:
    WorkloadSidebarTest()
    {
        m_preferences.remove(WorkloadCache::excludeDraftsKey);
    }

    void setSnapshot(const std::function<void(OrgSnapshot &)> &change = {})
    {
        OrgSnapshot snapshot;
        snapshot.orgLogin = acme;
        snapshot.fetchedAt = utc(2025, 5, 1);
        snapshot.members = {Person{QStringLiteral("ana"), std::nullopt, std::nullopt},
                            Person{QStringLiteral("bo"), std::nullopt, std::nullopt}};
        snapshot.teams = {Team{QStringLiteral("T1"), QStringLiteral("core"), QStringLiteral("Core"), {QStringLiteral("ana")}}};
        const QDateTime now = QDateTime::currentDateTimeUtc();
        PullRequest draft = openPull(QStringLiteral("PR3"), QStringLiteral("bo"), QStringLiteral("acme/web"), now);
        draft.isDraft = true;
        snapshot.openPullRequests = {openPull(QStringLiteral("PR1"), QStringLiteral("ana"), QStringLiteral("acme/api"), now.addDays(-30)),
                                     openPull(QStringLiteral("PR2"), QStringLiteral("ana"), QStringLiteral("acme/api"), now), draft};
        Issue issue;
        issue.id = QStringLiteral("I1");
        issue.number = 2;
        issue.title = QStringLiteral("Unassigned");
        issue.url = QUrl(QStringLiteral("https://github.com/acme/web/issues/2"));
        issue.createdAt = utc(2025, 4, 1);
        issue.updatedAt = utc(2025, 4, 2);
        issue.repo = QStringLiteral("acme/web");
        issue.state = QStringLiteral("OPEN");
        snapshot.issues = {issue};
        if (change)
            change(snapshot);
        files::writeAtomically(OrgStore::snapshotPath(acme), json::encode(snapshot));
        async::runToCompletion(m_orgs.loadSnapshot(acme));
    }

    WorkloadCache m_cache{m_orgs, m_configs, m_hidden, m_preferences};
};

TEST_F(WorkloadSidebarTest, WorkedOutOncePerChangeOfItsInputs)
{
    EXPECT_FALSE(m_cache.workload(acme).has_value());
    setSnapshot();
    QSignalSpy changed(&m_cache, &WorkloadCache::changed);
    ASSERT_TRUE(m_cache.workload(acme).has_value());
    EXPECT_EQ(m_cache.workload(acme)->openPullRequests().size(), 3);
    EXPECT_EQ(m_cache.computations(), 1);

    m_preferences.setValue(WorkloadCache::excludeDraftsKey, true);
    EXPECT_FALSE(changed.isEmpty());
    EXPECT_EQ(m_cache.workload(acme)->openPullRequests().size(), 2);
    EXPECT_EQ(m_cache.computations(), 2);

    // A hidden person is left out like an excluded author.
    m_hidden.toggle(QStringLiteral("person:ana"));
    EXPECT_TRUE(m_cache.workload(acme)->openPullRequests().isEmpty());
    EXPECT_EQ(m_cache.computations(), 3);
    EXPECT_EQ(m_cache.workload(acme)->people().size(), 1);
    EXPECT_EQ(m_cache.computations(), 3);
}

TEST_F(WorkloadSidebarTest, APreparedWorkloadIsTheNextOneReadUnlessItsInputsMoved)
{
    m_cache.prepare(acme); // no snapshot: nothing to start
    setSnapshot();
    m_cache.prepare(acme);
    m_cache.prepare(acme); // the one under way is not started twice
    const std::optional<Workload> prepared = m_cache.workload(acme);
    ASSERT_TRUE(prepared.has_value());
    EXPECT_EQ(m_cache.computations(), 1);
    EXPECT_EQ(m_cache.preparedComputations(), 1);
    EXPECT_EQ(m_cache.numberings(), 1);
    WorkloadCache here{m_orgs, m_configs, m_hidden, m_preferences};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    EXPECT_EQ(sidebar::sidebarWorkload(*prepared, now), sidebar::sidebarWorkload(*here.workload(acme), now));
    m_cache.prepare(acme); // kept for these inputs already
    EXPECT_EQ(m_cache.workload(acme)->openPullRequests().size(), 3);
    EXPECT_EQ(m_cache.computations(), 1);

    // Started for drafts left out, then read after they are counted again: it is left unused.
    m_preferences.setValue(WorkloadCache::excludeDraftsKey, true);
    m_cache.prepare(acme);
    m_preferences.setValue(WorkloadCache::excludeDraftsKey, false);
    EXPECT_EQ(m_cache.workload(acme)->openPullRequests().size(), 3);
    EXPECT_EQ(m_cache.computations(), 1);
    EXPECT_EQ(m_cache.preparedComputations(), 1);

    // Read with the inputs it started with: it is the one kept, on the snapshot's numbers.
    m_preferences.setValue(WorkloadCache::excludeDraftsKey, true);
    m_cache.prepare(acme);
    EXPECT_EQ(m_cache.workload(acme)->openPullRequests().size(), 2);
    EXPECT_EQ(m_cache.computations(), 2);
    EXPECT_EQ(m_cache.preparedComputations(), 2);
    EXPECT_EQ(m_cache.numberings(), 1);
}

TEST_F(WorkloadSidebarTest, TheSidebarReadsCountsInFlight)
{
    setSnapshot();
    HarnessStore harnesses(m_auth);
    AppSidebarSources sources(m_issues, harnesses, m_configs, &m_cache);
    QSignalSpy changed(&sources, &SidebarSources::changed);
    const std::optional<SidebarWorkload> shown = sources.workload(acme);
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->openPullRequests, 3);
    EXPECT_EQ(shown->assignedIssues, 0);
    EXPECT_EQ(shown->unassignedIssues, 1);
    ASSERT_EQ(shown->teams.size(), 1);
    ASSERT_EQ(shown->people.size(), 2);
    EXPECT_EQ(shown->people.at(0).person.login, QStringLiteral("ana"));
    EXPECT_EQ(shown->people.at(0).pullRequests, 2);
    EXPECT_EQ(shown->people.at(0).stalePullRequests, 1);
    ASSERT_EQ(shown->repositories.size(), 2);
    EXPECT_EQ(shown->repositories.at(0), (SidebarRepositoryLoad{QStringLiteral("acme/api"), 2, 0, 1}));
    EXPECT_EQ(shown->repositories.at(1), (SidebarRepositoryLoad{QStringLiteral("acme/web"), 1, 1, 0}));

    m_preferences.setValue(WorkloadCache::excludeDraftsKey, true);
    EXPECT_FALSE(changed.isEmpty());
    EXPECT_EQ(sources.workload(acme)->openPullRequests, 2);
    EXPECT_FALSE(sources.workload(QStringLiteral("other")).has_value());
}

TEST_F(WorkloadSidebarTest, TheInboxBadgeCountsReviewsAskedAndOwnPullRequestsWithChangesRequested)
{
    HarnessStore harnesses(m_auth);
    AppSidebarSources sources(m_issues, harnesses, m_configs, &m_cache);
    EXPECT_EQ(sources.inboxAttention(acme, QStringLiteral("bo")), 0) << "no workload yet";
    setSnapshot([](OrgSnapshot &snapshot) {
        snapshot.openPullRequests[0].requestedReviewers = {Person{QStringLiteral("bo"), std::nullopt, std::nullopt}};
        snapshot.openPullRequests[2].reviewDecision = PullRequest::ReviewState::ChangesRequested;
    });
    EXPECT_EQ(sources.inboxAttention(acme, QStringLiteral("ana")), 0);
    EXPECT_EQ(sources.inboxAttention(acme, QStringLiteral("bo")), 2);
    // Logins compare exactly.
    EXPECT_EQ(sources.inboxAttention(acme, QStringLiteral("Bo")), 0);
    EXPECT_EQ(sources.inboxAttention(QStringLiteral("other"), QStringLiteral("bo")), 0);
}

TEST_F(WorkloadSidebarTest, AChosenTeamNarrowsTheWorkloadOncePerChange)
{
    setSnapshot();
    const QString core = QStringLiteral("T1");
    const std::optional<Workload> whole = m_cache.workload(acme);
    const std::optional<Workload> team = m_cache.workload(acme, core);
    ASSERT_TRUE(whole.has_value());
    ASSERT_TRUE(team.has_value());
    EXPECT_EQ(m_cache.computations(), 2);
    ASSERT_TRUE(team->team().has_value());
    EXPECT_EQ(team->team()->name, QStringLiteral("Core"));
    EXPECT_FALSE(whole->team().has_value());
    // Core is ana alone: her two pull requests, not bo's draft; no unassigned issues with a team.
    EXPECT_EQ(whole->openPullRequests().size(), 3);
    EXPECT_EQ(team->openPullRequests().size(), 2);
    EXPECT_EQ(whole->unassignedIssues().size(), 1);
    EXPECT_TRUE(team->unassignedIssues().isEmpty());
    ASSERT_EQ(team->people().size(), 1);
    EXPECT_EQ(team->people().first().person.login, QStringLiteral("ana"));

    // Both stay kept until an input moves; a team the snapshot lacks is the whole organisation.
    EXPECT_EQ(m_cache.workload(acme, core)->people().size(), 1);
    EXPECT_EQ(m_cache.workload(acme)->people().size(), 2);
    const std::optional<Workload> gone = m_cache.workload(acme, QStringLiteral("T9"));
    ASSERT_TRUE(gone.has_value());
    EXPECT_FALSE(gone->team().has_value());
    EXPECT_EQ(gone->people().size(), 2);
    EXPECT_EQ(m_cache.computations(), 2);

    m_preferences.setValue(WorkloadCache::excludeDraftsKey, true);
    EXPECT_EQ(m_cache.workload(acme, core)->openPullRequests().size(), 2);
    EXPECT_EQ(m_cache.workload(acme)->openPullRequests().size(), 2);
    EXPECT_EQ(m_cache.computations(), 4);
    // The snapshot's texts were numbered once for all four.
    EXPECT_EQ(m_cache.numberings(), 1);

    // A new snapshot is numbered again, and its workloads read it.
    m_orgs.clearCache();
    EXPECT_FALSE(m_cache.workload(acme).has_value());
    setSnapshot();
    EXPECT_EQ(m_cache.workload(acme, core)->openPullRequests().size(), 2);
    EXPECT_EQ(m_cache.workload(acme)->people().size(), 2);
    EXPECT_EQ(m_cache.numberings(), 2);
    EXPECT_EQ(m_cache.computations(), 6);
}

//! Lets every worker end and the event loop deliver what they left.
void settleWorkers()
{
    QThreadPool::globalInstance()->waitForDone();
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
}

//! The organisations whose change a spy on WorkloadCache::changed heard, in order.
QStringList heard(const QSignalSpy &spy)
{
    QStringList orgs;
    for (const QList<QVariant> &call : spy)
        orgs.append(call.at(0).toString());
    return orgs;
}

TEST_F(WorkloadSidebarTest, AheadANewSnapshotsWorkloadsAreMadeOnAWorkerAndSignalledOnceReady)
{
    m_cache.setWorksAhead(true);
    const QString core = QStringLiteral("T1");
    setSnapshot();
    ASSERT_EQ(m_cache.workload(acme)->openPullRequests().size(), 3);
    ASSERT_EQ(m_cache.workload(acme, core)->openPullRequests().size(), 2);
    ASSERT_EQ(m_cache.computations(), 2);

    m_orgs.removeSnapshots();
    QSignalSpy changed(&m_cache, &WorkloadCache::changed);
    // What a reader following the snapshot itself meets in the snapshot's turn: no signal yet, and
    // nothing worked out on this thread.
    int heardInTurn = -1;
    int madeHereInTurn = -1;
    bool readInTurn = false;
    QObject::connect(&m_orgs, &OrgStore::snapshotChanged, &m_cache, [&](const QString &org) {
        if (org != acme)
            return;
        heardInTurn = int(changed.size());
        readInTurn = m_cache.workload(acme).has_value() && m_cache.workload(acme, core).has_value();
        madeHereInTurn = m_cache.computations() - m_cache.preparedComputations();
    });
    // ana's older pull request was merged.
    setSnapshot([](OrgSnapshot &snapshot) { snapshot.openPullRequests.removeFirst(); });
    EXPECT_EQ(heardInTurn, 0);
    EXPECT_TRUE(readInTurn);
    EXPECT_EQ(madeHereInTurn, 2);

    settleWorkers();
    EXPECT_EQ(heard(changed), QStringList{acme});
    EXPECT_EQ(m_cache.workload(acme)->openPullRequests().size(), 2);
    EXPECT_EQ(m_cache.workload(acme, core)->openPullRequests().size(), 1);
    // Both on the worker, from one numbering of the new snapshot; none here.
    EXPECT_EQ(m_cache.preparedComputations(), 2);
    EXPECT_EQ(m_cache.computations(), 4);
    EXPECT_EQ(m_cache.numberings(), 2);
}

TEST_F(WorkloadSidebarTest, AheadATeamFirstReadWhileTheWorkerRunsReadsTheSnapshotBeforeUntilItsOwnLands)
{
    m_cache.setWorksAhead(true);
    const QString core = QStringLiteral("T1");
    setSnapshot();
    ASSERT_EQ(m_cache.workload(acme)->openPullRequests().size(), 3);
    ASSERT_EQ(m_cache.computations(), 1);

    m_orgs.removeSnapshots();
    QSignalSpy changed(&m_cache, &WorkloadCache::changed);
    // The team's page is opened in the turn the new snapshot lands, its worker under way.
    qsizetype teamOpenInTurn = -1;
    int madeHereInTurn = -1;
    QObject::connect(&m_orgs, &OrgStore::snapshotChanged, &m_cache, [&](const QString &org) {
        if (org != acme)
            return;
        const std::optional<Workload> team = m_cache.workload(acme, core);
        teamOpenInTurn = team ? team->openPullRequests().size() : -1;
        madeHereInTurn = m_cache.computations() - m_cache.preparedComputations();
    });
    // ana's older pull request was merged.
    setSnapshot([](OrgSnapshot &snapshot) { snapshot.openPullRequests.removeFirst(); });
    // Not waited for: the team as the snapshot before had it, made here from its numbers.
    EXPECT_EQ(teamOpenInTurn, 2);
    EXPECT_EQ(madeHereInTurn, 2);
    EXPECT_TRUE(changed.isEmpty());
    // The worker may end before its landing is heard; the team still waits for its own.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(m_cache.workload(acme, core)->openPullRequests().size(), 2) << "kept until the new one lands";

    // The worker lands, then the team's own, made on a worker from the new snapshot: one signal.
    settleWorkers();
    settleWorkers();
    EXPECT_EQ(heard(changed), QStringList{acme});
    EXPECT_EQ(m_cache.workload(acme, core)->openPullRequests().size(), 1);
    EXPECT_EQ(m_cache.workload(acme)->openPullRequests().size(), 2);
    EXPECT_EQ(m_cache.computations() - m_cache.preparedComputations(), 2) << "nothing more made here";
    EXPECT_EQ(m_cache.preparedComputations(), 2);
    EXPECT_EQ(m_cache.numberings(), 2);
}

TEST_F(WorkloadSidebarTest, AheadAResultOvertakenBeforeItLandsNeverReplacesTheNewerOne)
{
    struct Case
    {
        const char *name;
        //! What moves the inputs while the new snapshot's workloads are under way.
        std::function<void(WorkloadCache &)> overtake;
        qsizetype open;  //!< the whole organisation's open pull requests once all landed
        QStringList told; //!< WorkloadCache::changed from the new snapshot on
    };
    const auto withoutFirst = [](OrgSnapshot &snapshot) { snapshot.openPullRequests.removeFirst(); };
    const QList<Case> cases{
        // The first lands unheard; only the last signals, with its own.
        {"a later snapshot",
         [this, withoutFirst](WorkloadCache &) {
             m_orgs.removeSnapshots();
             setSnapshot([withoutFirst](OrgSnapshot &snapshot) {
                 withoutFirst(snapshot);
                 snapshot.openPullRequests.removeFirst();
             });
         },
         1, {QString(), acme}},
        // Signalled at once and read here, without ana's pull request; the worker's, made with it,
        // is dropped.
        {"a hidden person",
         [this](WorkloadCache &cache) {
             m_hidden.toggle(QStringLiteral("person:ana"));
             EXPECT_EQ(cache.workload(acme)->openPullRequests().size(), 1);
         },
         1, {QString()}},
        {"drafts left out",
         [this](WorkloadCache &cache) {
             m_preferences.setValue(WorkloadCache::excludeDraftsKey, true);
             EXPECT_EQ(cache.workload(acme)->openPullRequests().size(), 1);
         },
         1, {QString()}},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        m_orgs.removeSnapshots();
        m_hidden.setKeys({});
        m_preferences.remove(WorkloadCache::excludeDraftsKey);
        settleWorkers();
        WorkloadCache cache{m_orgs, m_configs, m_hidden, m_preferences};
        cache.setWorksAhead(true);
        setSnapshot();
        ASSERT_EQ(cache.workload(acme)->openPullRequests().size(), 3);
        m_orgs.removeSnapshots();
        QSignalSpy changed(&cache, &WorkloadCache::changed);
        setSnapshot(withoutFirst);
        each.overtake(cache);
        settleWorkers();
        EXPECT_EQ(cache.workload(acme)->openPullRequests().size(), each.open);
        EXPECT_EQ(heard(changed), each.told);
    }
}

TEST_F(WorkloadSidebarTest, ThePeopleListFollowsTheChosenTeam)
{
    setSnapshot();
    const PeopleModel everyone(m_cache, acme);
    const PeopleModel core(m_cache, acme, QStringLiteral("T1"));
    ASSERT_EQ(everyone.rowCount(), 2);
    ASSERT_EQ(core.rowCount(), 1);
    EXPECT_EQ(core.rows().first().login, QStringLiteral("ana"));
    EXPECT_EQ(core.rows().first().detail, QStringLiteral("2 PRs"));

    // Hiding the team's one person empties the team's list and leaves bo in the whole one.
    m_hidden.toggle(QStringLiteral("person:ana"));
    EXPECT_EQ(core.rowCount(), 0);
    ASSERT_EQ(everyone.rowCount(), 1);
    EXPECT_EQ(everyone.rows().first().login, QStringLiteral("bo"));
}

} // namespace
