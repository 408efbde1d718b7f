// Fetching an organisation's snapshot as the steps of a sync run, against the simulated GitHub:
// full and delta fetches, the merge, the fall-back to a full fetch, and failing parts.
#include "CapturedLog.h"
#include "foundation/Dates.h"
#include "FetchTestSupport.h"

#include "org/SnapshotFetch.h"
#include "org/SnapshotQueries.h"
#include "platform/Network.h"

#include <QJsonArray>
#include <QLocale>
#include <QScopeGuard>

#include <memory>

namespace {

// Registers the simulator's environment during static initialisation, before the tests run.
// GoogleTest takes ownership of the object and deletes it, so the pointer must not be freed here;
// it exists only to give the call a place.
[[maybe_unused]] const auto *const g_environment = testing::AddGlobalTestEnvironment(new GitHubSimEnvironment);

const QString acme = QStringLiteral("acme");
using Status = SyncStep::Status;

// Keeps the order of the run, so comparing the result also checks the order in which the steps
// were announced.
QStringList stepIds(const SyncRun &run)
{
    QStringList ids;
    for (const SyncStep &step : run.steps())
        ids.push_back(step.id);
    return ids;
}

// A step that the run does not have yet reads as Pending, which lets a signal handler ask before
// the steps are announced. A Pending result therefore does not prove that the step exists.
Status statusOf(const SyncRun &run, const QString &id)
{
    const std::optional<SyncStep> step = run.step(id);
    return step ? step->state.status : Status::Pending;
}

// Drops order and duplicates, so a test that cares about the order has to check it separately.
template<class Item>
QSet<QString> idsOf(const QList<Item> &items)
{
    QSet<QString> ids;
    for (const Item &item : items)
        ids.insert(item.id);
    return ids;
}

class SnapshotFetch : public SimFetchTest
{
protected:
    void SetUp() override
    {
        SimFetchTest::SetUp();
        m_now = QDateTime::currentDateTimeUtc();
        // Cuts off the milliseconds: GitHub's time stamps have whole seconds, and a fraction would
        // get in the way of comparing them with this time.
        m_now.setTime(QTime(m_now.time().hour(), m_now.time().minute(), m_now.time().second()));
    }

    //! Fixed in time, in UTC.
    SnapshotClock clock() const
    {
        // The lambda holds a copy of m_now. Moving m_now later does not change a clock already
        // handed out, so a test that moves the time has to call clock() again.
        SnapshotClock c;
        c.now = [now = m_now] { return now; };
        c.zone = QTimeZone::utc();
        return c;
    }

    // Runs the fetch to its end, waiting at most 120 seconds, for the organisation "acme" with a
    // look-back of 14 days. An error of the fetch is thrown from here, which the failure tests
    // rely on. The run is taken by reference, so its steps can be examined afterwards, even when
    // the fetch threw.
    OrgSnapshot fetch(SyncRun &run, std::optional<OrgSnapshot> previous, SnapshotPlan plan, SnapshotClock c)
    {
        return async::runToCompletion(fetchSnapshot(api(), acme, OwnerKind::Organisation, 14, std::move(previous), plan, run, {}, std::move(c)),
                                      std::chrono::seconds(120));
    }

    //! The search strings of the logged search pages.
    QSet<QString> searchesSent() const
    {
        // A set, because every page of a search logs the same string again. It covers the whole
        // log, so a test with two fetches has to separate their entries itself.
        QSet<QString> out;
        for (const QJsonObject &entry : requestsWith(QStringLiteral("search(query: $q, type: ISSUE")))
            out.insert(entry.value(QStringLiteral("variables")).toObject().value(QStringLiteral("q")).toString());
        return out;
    }

    // The time that clock() hands out; tests also reckon their expected cut-offs and stamps from
    // it.
    QDateTime m_now;
};

TEST_F(SnapshotFetch, WithoutAPreviousSnapshotEverythingIsFetched)
{
    SyncRun run(SyncRun::Kind::Workload);
    // People off and a time given, but nothing to merge into: a full fetch with people.
    const OrgSnapshot snapshot = fetch(run, std::nullopt, SnapshotPlan{false, m_now.addSecs(-3600)}, clock());

    EXPECT_EQ(stepIds(run), (QStringList{QStringLiteral("members"), QStringLiteral("teams"), QStringLiteral("open-prs"),
                                         QStringLiteral("merged-prs"), QStringLiteral("issues")}));
    EXPECT_EQ(run.step(QStringLiteral("open-prs"))->title, QStringLiteral("Open PRs"));
    EXPECT_EQ(run.step(QStringLiteral("merged-prs"))->title, QStringLiteral("Merged PRs"));
    EXPECT_EQ(run.step(QStringLiteral("merged-prs"))->detail, QStringLiteral("Last 14 days"));
    EXPECT_EQ(run.step(QStringLiteral("issues"))->title, QStringLiteral("Open issues"));
    EXPECT_EQ(run.step(QStringLiteral("members"))->detail, std::nullopt);

    // The expected counts come from the snapshot itself, so the simulator's data can change
    // without breaking the test.
    const QMap<QString, qint64> expected{{QStringLiteral("members"), snapshot.members.size()},
                                         {QStringLiteral("teams"), snapshot.teams.size()},
                                         {QStringLiteral("open-prs"), snapshot.openPullRequests.size()},
                                         {QStringLiteral("merged-prs"), snapshot.mergedPullRequests.size()},
                                         {QStringLiteral("issues"), snapshot.issues.size()}};
    for (const SyncStep &step : run.steps()) {
        EXPECT_EQ(step.state.status, Status::Done) << step.id.toStdString();
        EXPECT_EQ(step.count, expected.value(step.id)) << step.id.toStdString();
        EXPECT_EQ(step.total, expected.value(step.id)) << step.id.toStdString();
        EXPECT_GT(step.cost, 0) << step.id.toStdString();
        // With empty lists the comparisons above would hold as 0 == 0 and prove little.
        EXPECT_GT(expected.value(step.id), 0) << step.id.toStdString();
    }
    // One counts request, charged to the run itself.
    EXPECT_EQ(requestsWith(QStringLiteral("org: organization(login: $login)")).size(), 1);
    EXPECT_GT(run.overheadCost(), 0);
    // The fetch leaves the run open, so ending it is up to the code that started it.
    EXPECT_FALSE(run.isFinished());

    // Worked out from the same time, look-back and zone as the fetch used, since the search
    // strings are compared exactly.
    const QDateTime cutoff = orgqueries::snapshotCutoff(m_now, 14, QTimeZone::utc());
    const QMap<QString, QString> searches = orgqueries::snapshotSearches(acme, OwnerKind::Organisation, cutoff, std::nullopt);
    EXPECT_EQ(searchesSent(), QSet<QString>(searches.cbegin(), searches.cend()));
    EXPECT_TRUE(searches.value(QStringLiteral("merged-prs")).contains(QStringLiteral("merged:>=") + orgqueries::searchDate(cutoff)));

    EXPECT_EQ(snapshot.orgLogin, acme);
    EXPECT_EQ(snapshot.fetchedAt, m_now);
    EXPECT_EQ(snapshot.peopleFetchedAt, m_now);
    EXPECT_EQ(snapshot.fullFetchedAt, m_now);
    EXPECT_EQ(snapshot.lookbackDays, 14);
    EXPECT_TRUE(snapshot.warnings.isEmpty());
    for (const PullRequest &pr : snapshot.mergedPullRequests) {
        ASSERT_TRUE(pr.mergedAt);
        // The cut-off itself is still inside the window, as in the search's "merged:>=".
        EXPECT_GE(*pr.mergedAt, cutoff);
    }
    for (const PullRequest &pr : snapshot.openPullRequests)
        EXPECT_EQ(pr.state, QStringLiteral("OPEN"));
}

TEST_F(SnapshotFetch, ADeltaIsMergedIntoThePreviousSnapshot)
{
    SyncRun first(SyncRun::Kind::Workload);
    // A real full fetch gives a consistent starting point, which is then altered so that each rule
    // of the merge leaves a visible trace.
    OrgSnapshot previous = fetch(first, std::nullopt, SnapshotPlan{}, clock());
    // Two pull requests are taken off below, and at least one untouched one should remain.
    ASSERT_GE(previous.openPullRequests.size(), 3);
    const QSet<QString> fullOpen = idsOf(previous.openPullRequests);
    const QSet<QString> fullIssues = idsOf(previous.issues);

    // Forget the two most recently changed open pull requests, and remember one GitHub never had.
    const PullRequest newest = previous.openPullRequests.takeFirst();
    // The list runs from the latest change to the oldest, so this one changed no later than the
    // one taken before it.
    const PullRequest second = previous.openPullRequests.takeFirst();
    PullRequest ghost = second;
    ghost.id = QStringLiteral("PR_ghost");
    // Far older than the start of the delta, so the merged list has to sort it behind the others.
    ghost.updatedAt = second.updatedAt.addDays(-400);
    previous.openPullRequests.push_back(ghost);
    PullRequest oldMerge = second;
    oldMerge.id = QStringLiteral("PR_oldMerge");
    // 60 days is well outside the look-back of 14 days, so the merge has to drop it although no
    // search mentions it.
    oldMerge.mergedAt = m_now.addDays(-60);
    previous.mergedPullRequests.push_back(oldMerge);
    // A single made-up member: fetching people again would replace it, so finding it in the result
    // proves that the list was carried over.
    previous.members = {Person{QStringLiteral("kept"), std::nullopt, std::nullopt}};
    previous.warnings = {QStringLiteral("Teams unavailable: earlier")};
    // The three times are 10, 20 and 30 minutes back, so a value carried into the wrong field
    // would be noticed.
    previous.fetchedAt = m_now.addSecs(-600);
    previous.peopleFetchedAt = m_now.addSecs(-1200);
    previous.fullFetchedAt = m_now.addSecs(-1800);

    // The older of the two forgotten changes: with "updated:>=" the search then finds both of
    // them.
    const QDateTime since = second.updatedAt;
    // Moves the time on, so the new fetch time cannot be mistaken for that of the first fetch. The
    // clock() call below picks it up.
    m_now = m_now.addSecs(5);
    // The log still holds the requests of the first fetch, so only entries from this index on
    // belong to the delta.
    const qsizetype logBefore = graphQLRequests().size();
    SyncRun run(SyncRun::Kind::Workload);
    const OrgSnapshot snapshot = fetch(run, previous, SnapshotPlan{false, since}, clock());

    EXPECT_EQ(stepIds(run), (QStringList{QStringLiteral("changed-prs"), QStringLiteral("changed-issues")}));
    const QString detail = QStringLiteral("Changed since ") + dates::shortTime(since.time());
    EXPECT_EQ(run.step(QStringLiteral("changed-prs"))->title, QStringLiteral("Pull requests"));
    EXPECT_EQ(run.step(QStringLiteral("changed-prs"))->detail, detail);
    EXPECT_EQ(run.step(QStringLiteral("changed-issues"))->title, QStringLiteral("Issues"));
    EXPECT_EQ(run.step(QStringLiteral("changed-issues"))->detail, detail);

    const QString stamp = orgqueries::searchStamp(since);
    QSet<QString> delta;
    for (qsizetype i = logBefore; i < graphQLRequests().size(); ++i) {
        const QJsonObject entry = graphQLRequests()[i];
        if (entry.value(QStringLiteral("document")).toString().contains(QStringLiteral("search(query: $q, type: ISSUE")))
            delta.insert(entry.value(QStringLiteral("variables")).toObject().value(QStringLiteral("q")).toString());
    }
    // The delta does not ask for "is:open": an item closed or merged since then has to come back
    // too, or it would stay in the open list. That is why two searches replace the three of a full
    // fetch.
    EXPECT_EQ(delta, (QSet<QString>{QStringLiteral("org:acme archived:false is:pr updated:>=") + stamp,
                                    QStringLiteral("org:acme archived:false is:issue updated:>=") + stamp}));

    // The two forgotten ones came back with the changes; the ghost was not among them and stays;
    // the old merge falls behind the cut-off.
    EXPECT_EQ(idsOf(snapshot.openPullRequests), fullOpen + QSet<QString>{ghost.id});
    EXPECT_TRUE(idsOf(snapshot.openPullRequests).contains(newest.id));
    EXPECT_FALSE(idsOf(snapshot.mergedPullRequests).contains(oldMerge.id));
    EXPECT_EQ(idsOf(snapshot.issues), fullIssues);
    // Changed and kept items come from two sources, so the order from the latest change to the
    // oldest has to hold across both.
    for (qsizetype i = 1; i < snapshot.openPullRequests.size(); ++i)
        EXPECT_GE(snapshot.openPullRequests[i - 1].updatedAt, snapshot.openPullRequests[i].updatedAt);

    // People and the full-fetch time are carried over; the fetch time is new.
    EXPECT_EQ(snapshot.members, previous.members);
    EXPECT_EQ(snapshot.teams, previous.teams);
    // The teams were not asked for again, so the earlier warning about them still stands.
    EXPECT_EQ(snapshot.warnings, previous.warnings);
    EXPECT_EQ(snapshot.peopleFetchedAt, previous.peopleFetchedAt);
    EXPECT_EQ(snapshot.fullFetchedAt, previous.fullFetchedAt);
    EXPECT_EQ(snapshot.fetchedAt, m_now);
}

TEST_F(SnapshotFetch, PeopleAreFetchedAgainWhenThePlanSays)
{
    SyncRun first(SyncRun::Kind::Workload);
    OrgSnapshot previous = fetch(first, std::nullopt, SnapshotPlan{}, clock());
    // Emptied so that any member in the result must come from the new fetch.
    previous.members.clear();
    previous.peopleFetchedAt = m_now.addDays(-2);
    SyncRun run(SyncRun::Kind::Workload);
    const OrgSnapshot snapshot = fetch(run, previous, SnapshotPlan{true, m_now.addSecs(-60)}, clock());
    // The people steps come before those of the delta, and the three searches of a full fetch are
    // absent.
    EXPECT_EQ(stepIds(run), (QStringList{QStringLiteral("members"), QStringLiteral("teams"), QStringLiteral("changed-prs"),
                                         QStringLiteral("changed-issues")}));
    EXPECT_FALSE(snapshot.members.isEmpty());
    EXPECT_EQ(snapshot.peopleFetchedAt, m_now);
    // Fetching people beside a delta does not make it a full fetch, so that time must not move.
    EXPECT_EQ(snapshot.fullFetchedAt, previous.fullFetchedAt);
}

TEST_F(SnapshotFetch, AFailingSearchCancelsTheOtherParts)
{
    // The open pull-request search fails while the issue search is still held back by the
    // simulator: the issue search must end as skipped, not wait for its answer.
    addFault({{QStringLiteral("delayMs"), 1500},
              {QStringLiteral("count"), 1},
              {QStringLiteral("match"), QJsonArray{QStringLiteral("search(query: $q,"), QStringLiteral("is:issue is:open")}}});
    // (The step totals ask for every search string in one request beside them, as $q0, $q1...;
    // only a search's own page request has the single $q.)
    addFault({{QStringLiteral("status"), 500},
              {QStringLiteral("count"), 1},
              {QStringLiteral("match"), QJsonArray{QStringLiteral("search(query: $q,"), QStringLiteral("is:pr is:open")}}});
    SyncRun run(SyncRun::Kind::Workload);
    // A catch block instead of EXPECT_THROW, because the error is needed afterwards to compare it
    // with the state of the step.
    try {
        fetch(run, std::nullopt, SnapshotPlan{}, clock());
        // Reached only when nothing was thrown; without it a fetch that wrongly succeeds would get
        // past this block.
        ADD_FAILURE() << "the fetch should fail";
    } catch (const APIError &error) {
        EXPECT_EQ(error.status(), 500);
        EXPECT_EQ(run.step(QStringLiteral("open-prs"))->state, SyncStep::State::failed(error.message()));
    }
    // The delay of 1500 ms leaves time for the other search to fail first, so this one cannot have
    // finished.
    EXPECT_EQ(statusOf(run, QStringLiteral("issues")), Status::Skipped);
    // The others may have finished before the failure, or been stopped by it.
    for (const QString &id : {QStringLiteral("members"), QStringLiteral("teams"), QStringLiteral("merged-prs")}) {
        const Status status = statusOf(run, id);
        EXPECT_TRUE(status == Status::Skipped || status == Status::Done) << id.toStdString() << int(status);
    }
    // Skipped steps need an end time as well as those that finished or failed.
    for (const SyncStep &step : run.steps())
        EXPECT_NE(step.finishedAt, std::nullopt) << step.id.toStdString();
}

// The three searches of a personal account use up the three delays, which leaves the user look-up
// as the request that answers first, with its error.
TEST_F(SnapshotFetch, AFailingMemberFetchFailsTheWholeFetch)
{
    // A personal account's teams send nothing, so the one document that looks the user up is the
    // member look-up: fail exactly that one, whatever else is in flight.
    SyncRun run(SyncRun::Kind::Workload);
    // The searches are held back so that they are still in flight when the look-up fails.
    addFault({{QStringLiteral("delayMs"), 1500},
              {QStringLiteral("count"), 3},
              {QStringLiteral("match"), QStringLiteral("search(query: $q,")}});
    addFault({{QStringLiteral("status"), 500},
              {QStringLiteral("count"), 1},
              {QStringLiteral("match"), QStringLiteral("user(login: $login)")}});
    try {
        // Calls fetchSnapshot directly, since the fixture's fetch() is tied to the organisation
        // "acme".
        async::runToCompletion(
            fetchSnapshot(api(), QStringLiteral("mara"), OwnerKind::PersonalAccount, 14, std::nullopt, SnapshotPlan{}, run, {}, clock()));
        ADD_FAILURE() << "the fetch should fail";
    } catch (const APIError &error) {
        EXPECT_EQ(error.status(), 500);
    }
    EXPECT_EQ(statusOf(run, QStringLiteral("members")), Status::Failed);
    // Stricter than the test above, which also accepts Done: here all three searches are held
    // back, so none can finish before the failure.
    for (const QString &id : {QStringLiteral("open-prs"), QStringLiteral("merged-prs"), QStringLiteral("issues")})
        EXPECT_EQ(statusOf(run, id), Status::Skipped) << id.toStdString();
    // Exactly one look-up with status 500 shows that the fault hit the intended request and that
    // the fetch did not try it again.
    const QList<QJsonObject> lookups = requestsWith(QStringLiteral("user(login: $login)"));
    ASSERT_EQ(lookups.size(), 1);
    EXPECT_EQ(lookups[0].value(QStringLiteral("status")).toInt(), 500);
}

TEST_F(SnapshotFetch, ATeamsFailureIsOnlyAWarning)
{
    SyncRun run(SyncRun::Kind::Workload);
    bool injected = false;
    bool waited = false;
    // The signal comes many times during a run. The flag lets the handler act once, at the moment
    // the teams step starts, and it is set before the wait so that a signal arriving meanwhile
    // returns at once.
    QObject::connect(&run, &SyncRun::stepsChanged, [&] {
        if (injected || statusOf(run, QStringLiteral("teams")) != Status::Running)
            return;
        injected = true;
        // The members request is out already: let it be answered, then fail the next one (teams).
        waited = waitFor([&] { return !requestsWith(QStringLiteral("membersWithRole(first: 100")).isEmpty(); });
        addFault({{QStringLiteral("status"), 500}, {QStringLiteral("count"), 1}});
    });
    const OrgSnapshot snapshot = fetch(run, std::nullopt, SnapshotPlan{}, clock());
    // Checked out here because an ASSERT inside the lambda would leave only the lambda. If the
    // wait ran out, the fault may have struck another request and the checks below would mean
    // nothing.
    ASSERT_TRUE(waited);
    const std::optional<SyncStep> teams = run.step(QStringLiteral("teams"));
    ASSERT_TRUE(teams);
    EXPECT_EQ(teams->state.status, Status::Failed);
    EXPECT_TRUE(snapshot.teams.isEmpty());
    // The whole list is compared: one warning, made of a fixed beginning and the message of the
    // failed step.
    EXPECT_EQ(snapshot.warnings, QStringList{QStringLiteral("Teams unavailable: ") + teams->state.message});
    EXPECT_TRUE(teams->state.message.contains(QStringLiteral("500")));
    EXPECT_FALSE(snapshot.members.isEmpty());
    EXPECT_FALSE(snapshot.openPullRequests.isEmpty());
    EXPECT_FALSE(snapshot.issues.isEmpty());
    for (const QString &id : {QStringLiteral("members"), QStringLiteral("open-prs"), QStringLiteral("merged-prs"), QStringLiteral("issues")})
        EXPECT_EQ(statusOf(run, id), Status::Done) << id.toStdString();
}

TEST_F(SnapshotFetch, AFailedCountsRequestOnlyCostsTheTotals)
{
    // The alias "s0" and the variable $q0 mark the counts request, as a search's page request uses
    // $q. The fault has to be in place, or the test would pass without testing anything.
    ASSERT_TRUE(addFault({{QStringLiteral("status"), 500},
                          {QStringLiteral("count"), 1},
                          {QStringLiteral("match"), QStringLiteral("s0: search(query: $q0")}}));
    SyncRun run(SyncRun::Kind::Workload);
    // Has to exist before the fetch starts to catch its warnings.
    const CapturedLog log;
    const OrgSnapshot snapshot = fetch(run, std::nullopt, SnapshotPlan{}, clock());
    const QList<QJsonObject> counts = requestsWith(QStringLiteral("s0: search(query: $q0"));
    // One entry with status 500 shows that the request failed and was not repeated.
    ASSERT_EQ(counts.size(), 1);
    EXPECT_EQ(counts[0].value(QStringLiteral("status")).toInt(), 500);
    // The totals are an extra: losing them must not mark any step as failed.
    for (const SyncStep &step : run.steps())
        EXPECT_EQ(step.state.status, Status::Done) << step.id.toStdString();
    EXPECT_FALSE(snapshot.members.isEmpty());
    const QStringList warnings = log.texts(QStringLiteral("dovrin.org"), QtWarningMsg);
    ASSERT_EQ(warnings.size(), 1) << "the failure is not dropped without a word";
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("GitHub returned HTTP 500"))) << warnings[0].toStdString();
}

TEST_F(SnapshotFetch, ATimeOutEndsTheFetchEvenWhereAFailureIsOtherwiseForgiven)
{
    // Shortens the wait to 200 ms until the end of the test, so that the delay of 3000 ms below
    // runs into it.
    const network::ScopedTransferTimeout shortWait(std::chrono::milliseconds(200));
    // The tests above forgive an error 500 for the counts and for the teams, but a time-out in
    // either must end the fetch. The third case, a search, is one where any failure ends it.
    const struct
    {
        const char *part;
        QString document;
    } cases[] = {
        {"the counts", QStringLiteral("s0: search(query: $q0")},
        {"teams", QStringLiteral("teams(first: 100")},
        {"a search", QStringLiteral("is:issue is:open")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.part);
        ASSERT_TRUE(addFault({{QStringLiteral("delayMs"), 3000},
                              {QStringLiteral("count"), 1},
                              {QStringLiteral("match"), c.document}}));
        SyncRun run(SyncRun::Kind::Workload);
        // Holds the error beyond the catch block, so that a fetch that does not throw is reported
        // by the ASSERT below.
        std::optional<APIError> failure;
        try {
            fetch(run, std::nullopt, SnapshotPlan{}, clock());
        } catch (const APIError &error) {
            failure = error;
        }
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->kind(), APIError::Kind::TimedOut);
        // The text is the same although the wait was shortened to 200 ms.
        EXPECT_EQ(failure->message(), QStringLiteral("GitHub did not answer within 60 seconds."));
        // A fault left over would carry into the next case and could strike there instead of the
        // one being tested.
        ASSERT_TRUE(m_sim->clearFaults());
    }
}

TEST_F(SnapshotFetch, TheCountsRequestGoesBesideThePartsNotBeforeThem)
{
    // The counts request is held back by the simulator: the parts are asked for and answered
    // meanwhile, and its totals still reach the steps when it answers.
    ASSERT_TRUE(addFault({{QStringLiteral("delayMs"), 1500},
                          {QStringLiteral("count"), 1},
                          {QStringLiteral("match"), QStringLiteral("s0: search(query: $q0")}}));
    SyncRun run(SyncRun::Kind::Workload);
    const OrgSnapshot snapshot = fetch(run, std::nullopt, SnapshotPlan{}, clock());

    // The log holds each request when it was answered: every part had answers before the counts.
    QSet<QString> answeredBeforeCounts;
    bool countsAnswered = false;
    // Stops at the counts entry, so the set holds only what was answered before it. Repeated pages
    // of one search add the same string again and change nothing.
    for (const QJsonObject &entry : graphQLRequests()) {
        const QString document = entry.value(QStringLiteral("document")).toString();
        if (document.contains(QStringLiteral("s0: search(query: $q0"))) {
            countsAnswered = true;
            break;
        }
        if (document.contains(QStringLiteral("search(query: $q, type: ISSUE")))
            answeredBeforeCounts.insert(entry.value(QStringLiteral("variables")).toObject().value(QStringLiteral("q")).toString());
        else if (document.contains(QStringLiteral("membersWithRole(first: 100")))
            answeredBeforeCounts.insert(QStringLiteral("members"));
    }
    // Without a counts request the loop would run through the whole log, and the comparison below
    // could hold for the wrong reason.
    EXPECT_TRUE(countsAnswered);
    // The same time and look-back as in the fetch, so the strings match those in the log.
    const QMap<QString, QString> searches
        = orgqueries::snapshotSearches(acme, OwnerKind::Organisation, orgqueries::snapshotCutoff(m_now, 14, QTimeZone::utc()), std::nullopt);
    // Four parts are expected: the three searches and the members. The teams are not looked for in
    // the log.
    QSet<QString> parts(searches.cbegin(), searches.cend());
    parts.insert(QStringLiteral("members"));
    EXPECT_EQ(answeredBeforeCounts, parts) << "a part was not asked for until the counts had answered";
    for (const SyncStep &step : run.steps()) {
        EXPECT_EQ(step.state.status, Status::Done) << step.id.toStdString();
        // The counts answer came late, yet each total agrees with the count, so it was still
        // applied to steps already under way.
        EXPECT_EQ(step.total, step.count) << step.id.toStdString();
    }
    EXPECT_FALSE(snapshot.members.isEmpty());
}

TEST_F(SnapshotFetch, APersonalAccountSearchesAsAUserWithoutTeams)
{
    SyncRun run(SyncRun::Kind::Workload);
    const OrgSnapshot snapshot = async::runToCompletion(
        fetchSnapshot(api(), QStringLiteral("mara"), OwnerKind::PersonalAccount, 14, std::nullopt, SnapshotPlan{}, run, {}, clock()));
    // The account itself is the only member.
    ASSERT_EQ(snapshot.members.size(), 1);
    EXPECT_EQ(snapshot.members[0].login, QStringLiteral("mara"));
    EXPECT_TRUE(snapshot.teams.isEmpty());
    // The step is still announced and ends as Done although there are no teams to ask for, so a
    // personal account shows the same steps as an organisation.
    EXPECT_EQ(statusOf(run, QStringLiteral("teams")), Status::Done);
    for (const QString &search : searchesSent())
        EXPECT_TRUE(search.startsWith(QStringLiteral("user:mara archived:false "))) << search.toStdString();
    EXPECT_TRUE(requestsWith(QStringLiteral("org: organization")).isEmpty());
    // Needed beside the loop above, which would also pass if no search had been sent at all.
    EXPECT_EQ(searchesSent().size(), 3);
}

// The large world, where searches match more than GitHub's 1000 results.
class LargeSnapshotFetch : public SnapshotFetch
{
protected:
    // One simulator serves the whole suite, so the large world is started once and not for every
    // test.
    static void SetUpTestSuite() { s_large = GitHubSim::startWithPreset(QStringLiteral("large")); }
    static void TearDownTestSuite() { s_large.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(s_large);
        // Only borrowed: s_large keeps ownership and outlives each test. The pointer is set before
        // the base class's set-up runs.
        m_sim = s_large.get();
        SnapshotFetch::SetUp();
    }
    void TearDown() override
    {
        SnapshotFetch::TearDown();
        // Points the application back at the shared simulator, so tests of other suites do not go
        // on talking to the large world.
        GitHubSim::shared().useForApplication();
    }

    // Empty until the suite's set-up has run; SetUp() checks it, so a simulator that did not start
    // fails the test instead of being dereferenced.
    static inline std::unique_ptr<GitHubSim> s_large;
};

TEST_F(LargeSnapshotFetch, ADeltaOfMoreThanAThousandBecomesAFullFetch)
{
    OrgSnapshot previous;
    previous.orgLogin = acme;
    // All three times lie 30 days back, so a time renewed by the fetch is easy to tell from one
    // carried over.
    previous.fetchedAt = m_now.addDays(-30);
    previous.peopleFetchedAt = m_now.addDays(-30);
    previous.fullFetchedAt = m_now.addDays(-30);
    previous.lookbackDays = 14;
    // Made-up people, as a sign that the switch to a full fetch does not fetch them again when the
    // plan says no.
    previous.members = {Person{QStringLiteral("kept"), std::nullopt, std::nullopt}};
    previous.teams = {Team{QStringLiteral("T_kept"), QStringLiteral("kept"), QStringLiteral("Kept"), {}}};
    // Merging a delta would keep this one, like the ghost in the merge test, while a full fetch
    // leaves it out because GitHub does not know it. Its absence from the result shows which way
    // was taken.
    PullRequest stale;
    stale.id = QStringLiteral("PR_stale");
    stale.state = QStringLiteral("OPEN");
    stale.updatedAt = m_now.addDays(-31);
    previous.openPullRequests = {stale};

    // Each fetch takes its own start time: the inner full fetch starts a second later.
    auto calls = std::make_shared<int>(0);
    // The counter is shared through a pointer because copying a std::function copies its lambda:
    // with a plain captured number each copy of the clock would count on its own.
    SnapshotClock c = clock();
    c.now = [calls, now = m_now] { return now.addSecs((*calls)++); };

    SyncRun run(SyncRun::Kind::Workload);
    // Starting ten years back makes the delta match more than a search returns.
    const OrgSnapshot snapshot = fetch(run, previous, SnapshotPlan{false, m_now.addDays(-3650)}, c);

    // The two delta steps stay in the run, and those of the full fetch follow them. Members and
    // teams are absent, since the plan leaves people out and there is a previous snapshot to take
    // them from.
    EXPECT_EQ(stepIds(run), (QStringList{QStringLiteral("changed-prs"), QStringLiteral("changed-issues"),
                                         QStringLiteral("open-prs"), QStringLiteral("merged-prs"), QStringLiteral("issues")}));
    // The delta search stops at 1000 results (20 pages of 50) and reports the full match count.
    const std::optional<SyncStep> changed = run.step(QStringLiteral("changed-prs"));
    EXPECT_EQ(changed->count, 1000);
    // The total equals the count, so the step ends complete although the search matched more.
    EXPECT_EQ(changed->total, 1000);
    const QString deltaSearch = QStringLiteral("org:acme archived:false is:pr updated:>=")
                              + orgqueries::searchStamp(m_now.addDays(-3650));
    // The issue delta and the full searches use the same page query, so pages are told apart by
    // their exact search string.
    int deltaPages = 0;
    for (const QJsonObject &entry : requestsWith(QStringLiteral("first: 50, after: $cursor"))) {
        if (entry.value(QStringLiteral("variables")).toObject().value(QStringLiteral("q")).toString() == deltaSearch)
            ++deltaPages;
    }
    EXPECT_EQ(deltaPages, 20);
    for (const SyncStep &step : run.steps())
        EXPECT_EQ(step.state.status, Status::Done) << step.id.toStdString();

    // One reading for the delta and one for the full fetch. The first gives m_now and the second
    // m_now plus 1 second, so the times expected below can only come from the inner fetch.
    EXPECT_EQ(*calls, 2);
    EXPECT_EQ(snapshot.fetchedAt, m_now.addSecs(1));
    EXPECT_EQ(snapshot.fullFetchedAt, m_now.addSecs(1));
    EXPECT_EQ(snapshot.peopleFetchedAt, previous.peopleFetchedAt);
    EXPECT_EQ(snapshot.members, previous.members);
    EXPECT_EQ(snapshot.teams, previous.teams);
    EXPECT_FALSE(idsOf(snapshot.openPullRequests).contains(stale.id));
    EXPECT_FALSE(snapshot.openPullRequests.isEmpty());
    EXPECT_LE(snapshot.openPullRequests.size(), 1000);
}

TEST_F(LargeSnapshotFetch, ListsCutAtTheSearchCapSayHowMuchTheyShow)
{
    // The expected texts group digits as "1,000", which depends on the default locale. The guard
    // puts the earlier one back even when an ASSERT leaves the test early.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    // What each search matches, asked of the simulator directly.
    const QMap<QString, QString> searches
        = orgqueries::snapshotSearches(acme, OwnerKind::Organisation, orgqueries::snapshotCutoff(m_now, 14, QTimeZone::utc()), std::nullopt);
    // Asks for a single result, because only issueCount matters: it gives the number of matches
    // even where the search returns fewer items.
    const auto matches = [&](const QString &step) {
        const GitHubSim::Reply reply = m_sim->graphql(
            QStringLiteral("query($q: String!) { search(query: $q, type: ISSUE, first: 1) { issueCount } }"),
            {{QStringLiteral("q"), searches.value(step)}}, m_token);
        return qint64(reply.json()[QStringLiteral("data")][QStringLiteral("search")][QStringLiteral("issueCount")].toInteger());
    };
    const qint64 openIssues = matches(QStringLiteral("issues"));
    // The test needs a list that is really cut; with fewer issues there would be no shortfall to
    // report.
    ASSERT_GT(openIssues, 1000) << "the large world has more open issues than a search returns";
    const qint64 merged = matches(QStringLiteral("merged-prs"));

    SyncRun run(SyncRun::Kind::Workload);
    const OrgSnapshot snapshot = fetch(run, std::nullopt, SnapshotPlan{}, clock());
    ASSERT_EQ(snapshot.issues.size(), 1000);
    EXPECT_EQ(snapshot.issuesMatched, openIssues);
    // Formatted with the same default locale as set above, so the grouping agrees with the
    // expected text.
    const QString openIssuesText = QLocale().toString(openIssues);
    EXPECT_EQ(run.step(QStringLiteral("issues"))->detail,
              QStringLiteral("Showing 1,000 of ") + openIssuesText + QStringLiteral(" (GitHub's search stops at 1,000)"));
    EXPECT_TRUE(snapshotShortfalls(snapshot).contains(QStringLiteral("Showing 1,000 of ") + openIssuesText
                                                      + QStringLiteral(" open issues")));
    // A list the search returned whole says nothing more.
    if (merged <= 1000) {
        // No value means that the list is complete; the number of matches is kept only for a list
        // that was cut. The step's detail then stays as it was announced.
        EXPECT_EQ(snapshot.mergedPullRequestsMatched, std::nullopt);
        EXPECT_EQ(run.step(QStringLiteral("merged-prs"))->detail, QStringLiteral("Last 14 days"));
    } else {
        EXPECT_EQ(snapshot.mergedPullRequestsMatched, merged);
    }

    // A delta cannot recount the list: the full fetch's count stands.
    SyncRun delta(SyncRun::Kind::Workload);
    const OrgSnapshot updated = fetch(delta, snapshot, SnapshotPlan{false, m_now.addSecs(-3600)}, clock());
    ASSERT_EQ(stepIds(delta), (QStringList{QStringLiteral("changed-prs"), QStringLiteral("changed-issues")}));
    // The delta sees only changed items, so its own number of matches says nothing about the whole
    // list. Taking it over would make a cut list look complete.
    EXPECT_EQ(updated.issuesMatched, openIssues);
    EXPECT_EQ(updated.openPullRequestsMatched, snapshot.openPullRequestsMatched);
}

TEST_F(LargeSnapshotFetch, MembersArePagedAHundredAtATime)
{
    struct Report
    {
        qint64 read;
        std::optional<qint64> total;
    };
    std::vector<Report> reports;
    SyncRun run(SyncRun::Kind::Workload);
    const OrgSnapshot snapshot = fetch(run, std::nullopt, SnapshotPlan{}, clock());
    const qsizetype members = snapshot.members.size();
    // With 100 members or fewer one page would do, and the paging would go untested.
    ASSERT_GT(members, 100) << "the large world should need more than one page of members";
    // Rounds up to whole pages: 101 members give (101 + 99) / 100 = 2 requests, and 200 give 299 /
    // 100 = 2.
    EXPECT_EQ(requestsWith(QStringLiteral("membersWithRole(first: 100, after: $cursor)")).size(), (members + 99) / 100);
    EXPECT_EQ(run.step(QStringLiteral("members"))->total, members);
    EXPECT_EQ(run.step(QStringLiteral("members"))->count, members);
    QSet<QString> logins;
    for (const Person &person : snapshot.members)
        logins.insert(person.login);
    // As many different logins as members, so no page was read twice and nobody was repeated where
    // two pages meet.
    EXPECT_EQ(logins.size(), members);
}

} // namespace
