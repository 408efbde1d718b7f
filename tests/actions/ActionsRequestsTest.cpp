// The Actions requests' conversions of GitHub's replies, the times they read, the created ranges
// they ask for; the store's rules for what a sync fetches, what it keeps and what it tolerates.
#include "actions/ActionsRequests.h"
#include "actions/ActionsStore.h"

#include "github/GitHubAPI.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace {

// Feeds literal texts, JSON replies and hand-built histories to the Actions conversions and to the
// store's rules, and compares the results with values worked out by hand. Reply bodies go through
// the same path each time: decodeRESTReply makes a raw page, each element that decoded is turned
// into a WorkflowRun or WorkflowJob, and the fields are checked on that. The store rules are
// called as static functions on an ActionsHistory built in the test, with the current time passed
// in where a rule depends on it, so results do not vary with the clock. No state is shared between
// tests; they have in common only this helper, which turns a literal into the UTC time to expect.
QDateTime at(const char *text)
{
    // Literals need a Z or an offset: Qt reads an ISO text without one as local time, and toUTC
    // would then shift it by the machine's zone.
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

// Pins which spellings of a time are accepted and to which millisecond they resolve. Offsets are
// applied, so 09:42:40-08:00 is the same instant as 17:42:40Z. Digits past the third are cut:
// .123456 gives 123 ms, and .5 means 500 ms, not 5. A dot without digits, a space in place of the
// T and a missing zone are all refused instead of guessed at.
TEST(ActionsRequestsTest, ReplyTimesWithFractionsAndOffsetsAreRead)
{
    struct Case
    {
        const char *text;
        // Empty where the text has to be refused.
        std::optional<qint64> msecs;
    };
    const qint64 base = at("2020-01-20T17:42:40Z").toMSecsSinceEpoch();
    const Case cases[] = {
        {"2020-01-20T17:42:40Z", base},
        {"2020-01-20T09:42:40-08:00", base},
        {"2020-01-20T09:42:40.000-08:00", base},
        {"2020-01-20T17:42:40.5Z", base + 500},
        {"2020-01-20T17:42:40.123456Z", base + 123},
        {"2020-01-20T17:42:40.Z", std::nullopt},
        {"2020-01-20 17:42:40Z", std::nullopt},
        {"2020-01-20T17:42:40", std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<QDateTime> read = actionsrest::parseReplyTime(QString::fromLatin1(c.text));
        // Both sides are optionals, so a text wrongly accepted, one wrongly refused and one read
        // as another instant all fail in this one check.
        EXPECT_EQ(read ? std::optional(read->toMSecsSinceEpoch()) : std::nullopt, c.msecs) << c.text;
    }
}

// The caller's end is exclusive while the range text names its last second, so one second is taken
// off. Windows that meet at midnight therefore do not both ask for the run created at 00:00:00.
TEST(ActionsRequestsTest, CreatedRangesEndOneSecondBeforeTheirEnd)
{
    EXPECT_EQ(actionsrest::createdRange(at("2025-03-01T00:00:00Z"), at("2025-03-02T00:00:00Z")),
              QStringLiteral("2025-03-01T00:00:00Z..2025-03-01T23:59:59Z"));
    // Fractions are dropped from both ends: 00:00:00.700 starts at 00:00:00, and 12:00:00.500
    // becomes 12:00:00 and then 11:59:59 once the second is taken off.
    EXPECT_EQ(actionsrest::createdRange(at("2025-03-01T00:00:00.700Z"), at("2025-03-01T12:00:00.500Z")),
              QStringLiteral("2025-03-01T00:00:00Z..2025-03-01T11:59:59Z"));
}

TEST(ActionsRequestsTest, PathsAndNames)
{
    // The result is the first non-empty piece between @ signs. A leading @ therefore yields the
    // ref behind it, and a text with no such piece, such as "@@" or the empty one, comes back
    // unchanged.
    const std::pair<const char *, const char *> paths[] = {
        {".github/workflows/ci.yml@refs/heads/main", ".github/workflows/ci.yml"},
        {"@refs/heads/main", "refs/heads/main"},
        {".github/workflows/ci.yml", ".github/workflows/ci.yml"},
        {"@@", "@@"},
        {"", ""},
    };
    for (const auto &[path, cut] : paths)
        EXPECT_EQ(actionsrest::workflowPath(QString::fromLatin1(path)), QString::fromLatin1(cut)) << path;
    EXPECT_EQ(actionsrest::lastPathComponent(QStringLiteral(".github/workflows/ci.yml")), QStringLiteral("ci.yml"));
    // Trailing slashes do not count as an empty last component.
    EXPECT_EQ(actionsrest::lastPathComponent(QStringLiteral("a/b//")), QStringLiteral("b"));
    EXPECT_EQ(actionsrest::lastPathComponent(QStringLiteral("ci.yml")), QStringLiteral("ci.yml"));
}

TEST(ActionsRequestsTest, ARunsPageSkipsWhatDoesNotDecodeAndFillsWhatGitHubLeftOut)
{
    // Each element lacks something different. The first has a null name and no status, attempt or
    // conclusion; the second has no name, path or actor; the third has an actor object without its
    // login; the last is not an object at all. Only the latter two may be lost, and neither may
    // take the page down with it.
    const QByteArray body = R"json({"total_count": 4, "workflow_runs": [
        {"id": 1, "name": null, "path": ".github/workflows/ci.yml@refs/heads/main", "workflow_id": 7, "event": "push",
         "head_branch": "main", "head_sha": "a", "run_number": 3, "created_at": "2025-03-01T10:00:00Z",
         "run_started_at": "2025-03-01T10:00:05.000+00:00", "updated_at": "2025-03-01T10:04:00Z",
         "actor": {"login": "mara"}, "html_url": "https://github.com/acme/api/actions/runs/1"},
        {"id": 2, "workflow_id": 8, "event": "schedule", "head_sha": "b", "run_number": 1, "status": "in_progress",
         "created_at": "2025-03-01T10:00:00Z", "updated_at": "2025-03-01T10:00:00Z", "html_url": "https://x/2"},
        {"id": 3, "workflow_id": 8, "event": "push", "head_sha": "b", "run_number": 1, "actor": {"id": 5},
         "created_at": "2025-03-01T10:00:00Z", "updated_at": "2025-03-01T10:00:00Z", "html_url": "https://x/3"},
        "not a run"]})json";
    const auto page = GitHubAPI::decodeRESTReply<actionsrest::RawRunsPage>(body);
    EXPECT_EQ(page.totalCount, 4);
    // Elements that fail to decode keep their place with an empty value, so the size is that of
    // GitHub's array and not the number of usable runs.
    ASSERT_EQ(page.workflowRuns.size(), 4) << "counted before decoding";
    // Stops the test here if either is empty, since both are dereferenced below.
    ASSERT_TRUE(page.workflowRuns[0].value && page.workflowRuns[1].value);
    EXPECT_FALSE(page.workflowRuns[2].value) << "an actor without a login spoils its run";
    EXPECT_FALSE(page.workflowRuns[3].value);

    const WorkflowRun first = page.workflowRuns[0].value->workflowRun(QStringLiteral("acme/api"));
    EXPECT_EQ(first.name, QStringLiteral("ci.yml")) << "the file, not the ref behind it";
    EXPECT_EQ(first.path, QStringLiteral(".github/workflows/ci.yml"));
    EXPECT_EQ(first.attempt, 1);
    // The reply gave no status; a run without one is taken as completed, which is also why the
    // missing conclusion below matters.
    EXPECT_EQ(first.status, QStringLiteral("completed"));
    EXPECT_EQ(first.actor, QStringLiteral("mara"));
    EXPECT_EQ(first.duration(), std::nullopt) << "completed without a conclusion: skipped";
    EXPECT_EQ(first.workflowKey(), QStringLiteral("acme/api#7"));
    const WorkflowRun second = page.workflowRuns[1].value->workflowRun(QStringLiteral("acme/api"));
    // With neither a name nor a path to take a file name from, the workflow's id supplies the
    // name.
    EXPECT_EQ(second.name, QStringLiteral("Workflow 8"));
    EXPECT_EQ(second.path, QString());
    EXPECT_EQ(second.outcome(), RunOutcome::Running);
}

TEST(ActionsRequestsTest, AJobsStepsKeepGitHubsTimesAndAJobWithoutListsGetsEmptyOnes)
{
    // The first job gives its steps' times with an offset and its own in UTC; the second leaves
    // out labels, steps, attempt and times, and still has to decode.
    const QByteArray body = R"json({"total_count": 2, "jobs": [
        {"id": 10, "run_id": 1, "run_attempt": 2, "name": "test (ubuntu-latest)", "status": "completed",
         "conclusion": "success", "started_at": "2020-01-20T17:42:40Z", "completed_at": "2020-01-20T17:44:39Z",
         "labels": ["ubuntu-latest"], "runner_name": "r1", "html_url": "https://github.com/acme/api/actions/runs/1/job/10",
         "steps": [{"name": "Set up job", "status": "completed", "conclusion": "success", "number": 1,
                    "started_at": "2020-01-20T09:42:40.000-08:00", "completed_at": "2020-01-20T09:42:41.000-08:00"}]},
        {"id": 11, "run_id": 1, "name": "lint", "status": "queued"}]})json";
    const auto page = GitHubAPI::decodeRESTReply<actionsrest::RawJobsPage>(body);
    ASSERT_EQ(page.jobs.size(), 2);
    ASSERT_TRUE(page.jobs[0].value && page.jobs[1].value);
    const WorkflowJob job = page.jobs[0].value->workflowJob();
    EXPECT_EQ(job.runAttempt, 2);
    ASSERT_EQ(job.steps.size(), 1);
    EXPECT_EQ(job.steps[0].startedAt, at("2020-01-20T17:42:40Z"));
    EXPECT_EQ(job.steps[0].duration(), 1.0);
    // From 17:42:40 to 17:44:39 is 119 seconds.
    EXPECT_EQ(job.duration(), 119.0);
    const WorkflowJob bare = page.jobs[1].value->workflowJob();
    EXPECT_TRUE(bare.labels.isEmpty() && bare.steps.isEmpty());
    EXPECT_EQ(bare.runAttempt, 1);
}

// The conversion has to drop fractions of a second itself. If it kept them, a run just fetched
// would differ from the same run read back from the cache, and the comparison at the end would
// fail.
TEST(ActionsRequestsTest, RunsAndJobsFreshFromGitHubAreHeldAsTheirCacheGivesThemBack)
{
    // GitHub stamps a step's end with milliseconds; the cache keeps whole seconds.
    const QByteArray runs = R"json({"total_count": 1, "workflow_runs": [
        {"id": 1, "workflow_id": 7, "event": "push", "head_sha": "a", "run_number": 3, "created_at": "2025-03-01T10:00:00Z",
         "run_started_at": "2025-03-01T10:00:05.250+00:00", "updated_at": "2025-03-01T10:04:00.999Z",
         "html_url": "https://github.com/acme/api/actions/runs/1"}]})json";
    const QByteArray jobs = R"json({"total_count": 1, "jobs": [
        {"id": 10, "run_id": 1, "name": "deploy", "status": "completed", "conclusion": "success",
         "created_at": "2025-03-01T10:00:05.5Z", "started_at": "2025-03-01T10:00:06Z", "completed_at": "2025-03-01T10:03:59Z",
         "steps": [{"name": "Complete job", "number": 1, "conclusion": "success",
                    "started_at": "2025-03-01T02:03:13.000-08:00", "completed_at": "2025-03-01T02:03:38.598-08:00"}]}]})json";
    ActionsHistory history;
    history.orgLogin = QStringLiteral("acme");
    const WorkflowRun run =
        GitHubAPI::decodeRESTReply<actionsrest::RawRunsPage>(runs).workflowRuns.at(0).value->workflowRun(QStringLiteral("acme/api"));
    history.runs.insert(run.id, run);
    const WorkflowJob job = GitHubAPI::decodeRESTReply<actionsrest::RawJobsPage>(jobs).jobs.at(0).value->workflowJob();
    // Jobs are kept in lists under the id of their run, not under their own.
    history.jobs.insert(job.runID, {job});

    EXPECT_EQ(run.startedAt, at("2025-03-01T10:00:05Z"));
    // Cut, not rounded: 10:04:00.999 stays at 10:04:00.
    EXPECT_EQ(run.updatedAt, at("2025-03-01T10:04:00Z"));
    EXPECT_EQ(job.createdAt, at("2025-03-01T10:00:05Z"));
    // The step runs from 13.000 to 38.598. Its end is cut to 38 before subtracting, so the
    // duration is 25 and not 25.598.
    EXPECT_EQ(job.steps.at(0).duration(), 25.0);
    const std::optional<ActionsHistory> cached = actionscache::decode(actionscache::encode(history));
    ASSERT_TRUE(cached);
    EXPECT_EQ(*cached, history);
}

TEST(ActionsRequestsTest, RepositoryPagesAskInTheOwnersForm)
{
    const QString organisation = actionsrequests::repositoriesQuery(OwnerKind::Organisation);
    EXPECT_TRUE(organisation.contains(u"  organization(login: $login) {\n"));
    EXPECT_TRUE(organisation.contains(u"direction: DESC }) {\n"));
    const QString personal = actionsrequests::repositoriesQuery(OwnerKind::PersonalAccount);
    // The alias makes a personal account's reply arrive under the same "organization" key as an
    // organisation's, so both forms can be read alike.
    EXPECT_TRUE(personal.contains(u"  organization: user(login: $login) {\n"));
    EXPECT_TRUE(personal.contains(u"direction: DESC }, ownerAffiliations: [OWNER]) {\n"));
    EXPECT_FALSE(personal.endsWith(u'\n'));
    // Seven breaks and none at the end make eight lines.
    EXPECT_EQ(personal.count(u'\n'), 7);
}

TEST(ActionsStoreRulesTest, FetchWindowsTakeWhatTheHistoryLacks)
{
    ActionsHistory history;
    const QDateTime since = at("2025-03-03T00:00:00Z");
    const QDateTime now = at("2025-03-25T12:00:00Z");
    // A repository the history has no record of gets the whole span as a single window.
    EXPECT_EQ(ActionsStore::fetchWindows(history, QStringLiteral("acme/api"), since, now),
              (QList<ActionsStore::FetchWindow>{{since, now}}));

    // Covered from 10 March and last synced on 20 March at 12:00, so both the time before the
    // coverage and the time since the sync are wanted.
    history.repositories.insert(QStringLiteral("acme/api"), {QStringLiteral("acme/api"), QStringLiteral("main"),
                                                             at("2025-03-10T00:00:00Z"), at("2025-03-20T12:00:00Z")});
    WorkflowRun unfinished;
    unfinished.id = 5;
    unfinished.repo = QStringLiteral("acme/api");
    unfinished.status = QStringLiteral("in_progress");
    unfinished.createdAt = at("2025-03-19T08:00:00Z");
    history.runs.insert(5, unfinished);
    // The first window fills the gap before the coverage. The second would start a day before the
    // last sync, 19 March 12:00, but the unfinished run was created at 08:00 that day; starting
    // there fetches it again and picks up its outcome.
    EXPECT_EQ(ActionsStore::fetchWindows(history, QStringLiteral("acme/api"), since, now),
              (QList<ActionsStore::FetchWindow>{{since, at("2025-03-10T00:00:00Z")}, {at("2025-03-19T08:00:00Z"), now}}));

    history.runs[5].status = QStringLiteral("completed");
    EXPECT_EQ(ActionsStore::fetchWindows(history, QStringLiteral("acme/api"), since, now).last().from,
              at("2025-03-19T12:00:00Z"))
        << "a day before the last sync";
    // A coverage that starts in the distant future covers nothing, so the two windows give way to
    // one.
    history.repositories[QStringLiteral("acme/api")].coveredFrom = actionsdates::distantFuture();
    EXPECT_EQ(ActionsStore::fetchWindows(history, QStringLiteral("acme/api"), since, now).size(), 1);
}

// A sync plans every repository from one pass over the runs: each repository's oldest unfinished
// run, and from them the same windows as a pass of its own.
TEST(ActionsStoreRulesTest, OnePassOverTheRunsPlansEveryRepositoryAlike)
{
    ActionsHistory history;
    const QDateTime since = at("2025-03-03T00:00:00Z");
    const QDateTime now = at("2025-03-25T12:00:00Z");
    struct Run
    {
        qint64 id;
        const char *repo;
        const char *status;
        const char *created;
    };
    // acme/api has two unfinished runs and an older completed one that must not count, acme/web
    // has only a completed run, and acme/ops has an unfinished run from long before its last sync.
    const QList<Run> runs{{1, "acme/api", "in_progress", "2025-03-19T08:00:00Z"},
                          {2, "acme/api", "queued", "2025-03-18T08:00:00Z"},
                          {3, "acme/api", "completed", "2025-03-11T08:00:00Z"},
                          {4, "acme/web", "completed", "2025-03-12T08:00:00Z"},
                          {5, "acme/ops", "in_progress", "2025-03-05T08:00:00Z"}};
    for (const Run &r : runs) {
        WorkflowRun run;
        run.id = r.id;
        run.repo = QString::fromLatin1(r.repo);
        run.status = QString::fromLatin1(r.status);
        run.createdAt = at(r.created);
        history.runs.insert(run.id, run);
    }
    for (const char *repo : {"acme/api", "acme/web", "acme/ops"})
        history.repositories.insert(QString::fromLatin1(repo), {QString::fromLatin1(repo), QStringLiteral("main"),
                                                                at("2025-03-04T00:00:00Z"), at("2025-03-21T12:00:00Z")});

    // acme/web has no entry: a repository without unfinished runs is left out, not given an
    // invalid time.
    const QHash<QString, QDateTime> oldest = ActionsStore::oldestUnfinishedRuns(history);
    EXPECT_EQ(oldest, (QHash<QString, QDateTime>{{QStringLiteral("acme/api"), at("2025-03-18T08:00:00Z")},
                                                 {QStringLiteral("acme/ops"), at("2025-03-05T08:00:00Z")}}));
    // acme/web falls back to a day before its sync of 21 March 12:00; the other two start at their
    // oldest unfinished run.
    const QList<std::pair<QString, QDateTime>> froms{{QStringLiteral("acme/api"), at("2025-03-18T08:00:00Z")},
                                                     {QStringLiteral("acme/web"), at("2025-03-20T12:00:00Z")},
                                                     {QStringLiteral("acme/ops"), at("2025-03-05T08:00:00Z")}};
    for (const auto &[repo, from] : froms) {
        SCOPED_TRACE(repo.toStdString());
        const QList<ActionsStore::FetchWindow> windows = ActionsStore::fetchWindows(history, repo, since, now, &oldest);
        // The precomputed map is only a shortcut: leaving the argument out must give identical
        // windows.
        EXPECT_EQ(windows, ActionsStore::fetchWindows(history, repo, since, now));
        ASSERT_FALSE(windows.isEmpty());
        EXPECT_EQ(windows.last().from, from);
    }
}

TEST(ActionsStoreRulesTest, PruningDropsRunsOlderThan190DaysWithTheirJobs)
{
    const QDateTime now = at("2025-09-01T12:00:00Z");
    ActionsHistory history;
    // One run on each side of the 190-day limit.
    for (const auto &[id, days] : {std::pair{1, 191}, std::pair{2, 189}}) {
        WorkflowRun r;
        r.id = id;
        r.createdAt = now.addDays(-days);
        history.runs.insert(id, r);
        history.jobs.insert(id, {});
        history.jobsAttempt.insert(id, 1);
    }
    history.repositories.insert(QStringLiteral("a"), {QStringLiteral("a"), {}, now.addDays(-300), now});
    history.repositories.insert(QStringLiteral("b"), {QStringLiteral("b"), {}, now.addDays(-10), now});
    ActionsStore::prune(history, now);
    EXPECT_EQ(history.runs.keys(), QList<qint64>{2});
    EXPECT_EQ(history.jobs.keys(), QList<qint64>{2});
    EXPECT_EQ(history.jobsAttempt.keys(), QList<qint64>{2});
    // Coverage is moved up to the limit along with the runs. Left at 300 days, it would claim a
    // span whose runs have just been dropped, and fetchWindows would not ask for them again.
    EXPECT_EQ(history.repositories.value(QStringLiteral("a")).coveredFrom.secsTo(now), 190 * 86400);
    // Coverage that starts inside the limit is not touched.
    EXPECT_EQ(history.repositories.value(QStringLiteral("b")).coveredFrom, now.addDays(-10));
}

TEST(ActionsStoreRulesTest, TolerableRepositoryFailures)
{
    // The two budgets differ only in their second number, 0 against 10, so that number alone
    // decides between the otherwise equal 403 cases below.
    const RateLimit spent{1, 0, 5000, at("2030-01-01T00:00:00Z")};
    const RateLimit left{1, 10, 5000, at("2030-01-01T00:00:00Z")};
    struct Case
    {
        qint64 status;
        const char *body;
        std::optional<RateLimit> budget;
        bool tolerated;
    };
    // A 404, 410 or 451 concerns the one repository and is tolerated, even with the budget spent.
    // A 403 is ambiguous: it is tolerated unless the budget is spent or the body speaks of a rate
    // limit, since either of those would hit every other repository too. Other statuses, such as
    // 500 and 422, are not tolerated.
    const Case cases[] = {
        {404, "Not Found", spent, true},
        {410, "", std::nullopt, true},
        {451, "", std::nullopt, true},
        {403, "Resource not accessible by integration", std::nullopt, true},
        {403, "Resource not accessible by integration", left, true},
        {403, "Resource not accessible by integration", spent, false},
        {403, "API Rate Limit exceeded for user", left, false},
        {500, "", std::nullopt, false},
        {422, "", std::nullopt, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ActionsStore::isIgnorableRepoError(c.status, QString::fromLatin1(c.body), c.budget), c.tolerated)
            << c.status << ' ' << c.body;
}

TEST(ActionsStoreRulesTest, TheBudgetNoticeSaysWhereTheFetchStopped)
{
    const QString notice = ActionsStore::budgetNotice(0, 25, at("2030-01-01T12:00:00Z"));
    // The time after "resets at" is not compared; only the wording before it and the closing full
    // stop are.
    EXPECT_TRUE(notice.startsWith(u"Stopped at 0 of 25 runs to save the GitHub API budget; the rest are fetched after it resets at "));
    EXPECT_TRUE(notice.endsWith(u'.'));
    // The first 22 characters end inside 2000, which is enough to show that the numbers carry no
    // thousands separators.
    EXPECT_EQ(ActionsStore::budgetNotice(1234, 2000, at("2030-01-01T12:00:00Z")).left(22), QStringLiteral("Stopped at 1234 of 200"));
}

} // namespace
