// The Actions history's records: outcomes and durations of runs, jobs and steps, and the cache
// file's form, read back and written again, with the files it refuses.
#include "actions/ActionsHistory.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace {

// The Z at the end of each text passed here makes the time UTC. Without it Qt would read the text
// as local time, and the results would depend on the machine's zone.
QDateTime at(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

// The defaults lie 300 seconds apart, while createdAt is a minute before the start. A duration
// wrongly measured from creation would therefore come out as 360 and be noticed.
WorkflowRun run(QString status, std::optional<QString> conclusion, std::optional<QDateTime> startedAt = at("2025-03-01T10:00:00Z"),
                QDateTime updatedAt = at("2025-03-01T10:05:00Z"))
{
    WorkflowRun r;
    r.id = 1;
    r.repo = QStringLiteral("acme/api");
    r.status = std::move(status);
    r.conclusion = std::move(conclusion);
    r.createdAt = at("2025-03-01T09:59:00Z");
    r.startedAt = startedAt;
    r.updatedAt = updatedAt;
    return r;
}

// Runs and jobs must read the same pair of texts alike, so each row is checked on both. The times
// are valid in every row, which leaves status and conclusion alone to decide whether there is a
// duration.
TEST(ActionsHistoryTest, OutcomesOfStatusAndConclusion)
{
    struct Case
    {
        const char *status;
        std::optional<const char *> conclusion;
        RunOutcome outcome;
        bool hasDuration;
    };
    // The status is judged first: a run in progress is Running even with a conclusion of success.
    // Once completed, a conclusion that is absent, unlisted or in another case, such as "Success",
    // falls to Skipped, which has no duration.
    const Case cases[] = {
        {"in_progress", "success", RunOutcome::Running, false},
        {"queued", std::nullopt, RunOutcome::Running, false},
        {"completed", std::nullopt, RunOutcome::Skipped, false},
        {"completed", "success", RunOutcome::Success, true},
        {"completed", "Success", RunOutcome::Skipped, false},
        {"completed", "failure", RunOutcome::Failure, true},
        {"completed", "timed_out", RunOutcome::Failure, true},
        {"completed", "startup_failure", RunOutcome::Failure, true},
        {"completed", "cancelled", RunOutcome::Cancelled, true},
        {"completed", "neutral", RunOutcome::Skipped, false},
        {"completed", "stale", RunOutcome::Skipped, false},
        {"completed", "action_required", RunOutcome::Skipped, false},
        {"completed", "skipped", RunOutcome::Skipped, false},
    };
    for (const Case &c : cases) {
        const std::optional<QString> conclusion = c.conclusion ? std::optional(QString::fromLatin1(*c.conclusion)) : std::nullopt;
        const WorkflowRun r = run(QString::fromLatin1(c.status), conclusion);
        EXPECT_EQ(r.outcome(), c.outcome) << c.status << ' ' << c.conclusion.value_or("none");
        EXPECT_EQ(r.duration().has_value(), c.hasDuration) << c.status << ' ' << c.conclusion.value_or("none");
        // The job is given no times, so only its outcome can be compared here.
        WorkflowJob job;
        job.status = r.status;
        job.conclusion = r.conclusion;
        EXPECT_EQ(job.outcome(), c.outcome);
    }
    // A cancelled run did take up time: from 10:00 to 10:05 is 300 seconds.
    EXPECT_EQ(run(QStringLiteral("completed"), QStringLiteral("cancelled")).duration(), 300.0);
}

// An absent duration and one of zero mean different things: zero is a real measurement and enters
// statistics, an absent one does not.
TEST(ActionsHistoryTest, DurationsAreAbsentWhenMissingOrNegativeAndZeroIsOne)
{
    EXPECT_EQ(run(QStringLiteral("completed"), QStringLiteral("success"), std::nullopt).duration(), std::nullopt);
    // The start at 10:06 is after the update at 10:05. The difference of -60 seconds is dropped
    // rather than clamped to zero.
    EXPECT_EQ(run(QStringLiteral("completed"), QStringLiteral("success"), at("2025-03-01T10:06:00Z")).duration(), std::nullopt);
    EXPECT_EQ(run(QStringLiteral("completed"), QStringLiteral("success"), at("2025-03-01T10:05:00Z")).duration(), 0.0);

    // One job is changed step by step from here on, so the order of the assignments matters to
    // each expectation.
    WorkflowJob job;
    job.status = QStringLiteral("in_progress");
    job.createdAt = at("2025-03-01T10:00:00Z");
    job.startedAt = at("2025-03-01T10:00:30Z");
    EXPECT_EQ(job.outcome(), RunOutcome::Running);
    // The wait runs from createdAt to startedAt and is known as soon as the job starts, so it is
    // there while the duration is still absent.
    EXPECT_EQ(job.queueTime(), 30.0);
    EXPECT_EQ(job.duration(), std::nullopt);
    job.status = QStringLiteral("completed");
    job.conclusion = QStringLiteral("skipped");
    // All three times are now present and would give 30 seconds of each kind. It is the skipped
    // conclusion alone that withholds both.
    job.completedAt = at("2025-03-01T10:01:00Z");
    EXPECT_EQ(job.queueTime(), std::nullopt) << "a skipped job neither waits nor runs";
    EXPECT_EQ(job.duration(), std::nullopt);
    job.conclusion = QStringLiteral("failure");
    // With a conclusion that counts, the same times are measured: 10:00:30 to 10:01:00.
    EXPECT_EQ(job.duration(), 30.0);

    const WorkflowStep step{QStringLiteral("Build"), 2, QStringLiteral("skipped"), at("2025-03-01T10:00:00Z"),
                            at("2025-03-01T10:00:09Z")};
    EXPECT_EQ(step.duration(), 9.0) << "a step's duration asks nothing of its conclusion";
}

// The order of runoutcome::all is part of the contract, as is the exact spelling: reading a text
// back is sensitive to case.
TEST(ActionsHistoryTest, OutcomeTextsInTheirOrder)
{
    QStringList texts;
    for (RunOutcome outcome : runoutcome::all)
        texts.append(runoutcome::text(outcome));
    EXPECT_EQ(texts, (QStringList{"Succeeded", "Failed", "Cancelled", "Skipped", "Running"}));
    EXPECT_EQ(runoutcome::fromText(u"Failed"), RunOutcome::Failure);
    EXPECT_EQ(runoutcome::fromText(u"failed"), std::nullopt);
}

// Holds at least one absent value of several kinds (branch, conclusion, default branch, a step's
// end), so that the round trip and the refusals below have something to work on.
ActionsHistory sampleHistory()
{
    ActionsHistory history;
    history.orgLogin = QStringLiteral("acme");
    history.syncedAt = at("2025-03-02T08:00:00Z");
    history.repositories.insert(QStringLiteral("acme/api"), {QStringLiteral("acme/api"), QStringLiteral("main"),
                                                             at("2025-01-06T00:00:00Z"), at("2025-03-02T08:00:00Z")});
    // The two times are the extremes with the later one first, a span that covers nothing. Both
    // must survive being written and read.
    history.repositories.insert(QStringLiteral("acme/empty"), {QStringLiteral("acme/empty"), std::nullopt,
                                                               actionsdates::distantFuture(), actionsdates::distantPast()});
    WorkflowRun a = run(QStringLiteral("completed"), QStringLiteral("success"));
    a.id = 123;
    a.workflowID = 7;
    a.name = QStringLiteral("CI");
    a.path = QStringLiteral(".github/workflows/ci.yml");
    a.event = QStringLiteral("push");
    a.branch = QStringLiteral("main");
    a.headSha = QStringLiteral("abc");
    a.url = QUrl(QStringLiteral("https://github.com/acme/api/actions/runs/123"));
    // Being a copy, b keeps the address of run 123, so replacing that address in the encoded bytes
    // changes both runs.
    WorkflowRun b = a;
    b.id = 456;
    b.branch.reset();
    b.conclusion.reset();
    b.status = QStringLiteral("in_progress");
    // The quarter second is there to be lost: the cache writes whole seconds.
    b.startedAt = at("2025-03-01T10:00:00.250Z");
    history.runs.insert(a.id, a);
    history.runs.insert(b.id, b);
    WorkflowJob job;
    job.id = 9;
    job.runID = 123;
    job.name = QStringLiteral("test (ubuntu-latest)");
    job.status = QStringLiteral("completed");
    job.conclusion = QStringLiteral("success");
    job.labels = {QStringLiteral("ubuntu-latest")};
    job.steps = {{QStringLiteral("Checkout"), 1, QStringLiteral("success"), at("2025-03-01T10:00:01Z"), std::nullopt}};
    // Jobs are filed under their run's id, and the attempt they belong to is kept beside them
    // under the same id. Run 456 gets neither.
    history.jobs.insert(123, {job});
    history.jobsAttempt.insert(123, 1);
    return history;
}

// The round trip is compared as a value and then as bytes, since equal values could still be
// written in a different order of keys.
TEST(ActionsHistoryTest, ACacheReadsBackWithEveryTimeInWholeSeconds)
{
    const ActionsHistory history = sampleHistory();
    const QByteArray bytes = actionscache::encode(history);
    EXPECT_FALSE(bytes.contains("null")) << "an absent value is left out";
    EXPECT_TRUE(bytes.contains("\"123\":{") && bytes.contains("\"456\":{"));
    EXPECT_TRUE(bytes.contains("\"startedAt\":\"2025-03-01T10:00:00Z\""));
    std::optional<ActionsHistory> back = actionscache::decode(bytes);
    ASSERT_TRUE(back.has_value());
    ActionsHistory expected = history;
    // This is the one difference allowed: 10:00:00.250 comes back as 10:00:00.
    expected.runs[456].startedAt = at("2025-03-01T10:00:00Z");
    EXPECT_EQ(*back, expected);
    EXPECT_EQ(actionscache::encode(*back), bytes) << "written again byte for byte";
    EXPECT_TRUE(back->hasFinalJobs(back->runs.value(123)));
    // Run 456 is still in progress and has no jobs stored, so its jobs cannot be final.
    EXPECT_FALSE(back->hasFinalJobs(back->runs.value(456)));
}

// Decoding is all or nothing: one bad entry refuses the whole file instead of yielding a history
// with gaps.
TEST(ActionsHistoryTest, AFileThatDoesNotHoldAWholeHistoryOfThisVersionIsNone)
{
    const QByteArray good = actionscache::encode(sampleHistory());
    struct Case
    {
        const char *what;
        QByteArray bytes;
    };
    // Each row damages a copy, because replace changes the array in place. A pattern that no
    // longer matched would leave good bytes, which decode, so a changed key in the format shows up
    // as a failing row.
    const Case cases[] = {
        {"version 2", QByteArray(good).replace("\"version\":1", "\"version\":2")},
        {"no jobsAttempt", QByteArray(good).replace("\"jobsAttempt\"", "\"jobsAttempts\"")},
        {"a run id that is no number", QByteArray(good).replace("\"456\":{", "\"abc\":{")},
        {"a signed run id", QByteArray(good).replace("\"456\":{", "\"+456\":{")},
        {"a job without labels", QByteArray(good).replace("\"labels\"", "\"label\"")},
        {"a time in another form", QByteArray(good).replace("2025-03-02T08:00:00Z", "2025-03-02 08:00")},
        {"a run address that does not parse", QByteArray(good).replace("https://github.com/acme/api/actions/runs/123", "http://[acme")},
        {"a run without its address", QByteArray(good).replace("\"url\":", "\"address\":")},
        {"not JSON", QByteArray("{\"version\":")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(actionscache::decode(c.bytes), std::nullopt) << c.what;
    // Encoding leaves absent values out, but decoding accepts both forms. Only run 123 has a
    // branch, so a single value is changed.
    EXPECT_TRUE(actionscache::decode(QByteArray(good).replace("\"branch\":\"main\"", "\"branch\":null")).has_value())
        << "null reads as absent";
}

} // namespace
