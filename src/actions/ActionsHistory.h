#pragma once

#include "foundation/Json.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <array>
#include <optional>

// One organisation's GitHub Actions history: the repositories it covers, their workflow runs, and
// the jobs and steps of the runs whose jobs were fetched. Plain values; the cache file is the
// history's JSON form.

//! How a run or a job ended, in the order every list of outcomes takes.
enum class RunOutcome : quint8 { Success, Failure, Cancelled, Skipped, Running };

namespace runoutcome {

inline constexpr std::array all{RunOutcome::Success, RunOutcome::Failure, RunOutcome::Cancelled, RunOutcome::Skipped,
                                RunOutcome::Running};
//! "Succeeded", "Failed", "Cancelled", "Skipped", "Running": stored form and label alike.
QString text(RunOutcome outcome);
//! Only an exact text gives an outcome.
std::optional<RunOutcome> fromText(QStringView text);
//! The outcome of a status and a conclusion as GitHub writes them: not "completed" is running; no
//! conclusion, or one of GitHub's neutral, skipped, stale or action_required, is skipped.
RunOutcome of(const QString &status, const std::optional<QString> &conclusion);

} // namespace runoutcome

namespace actionsdates {

//! 1 January of the year 1, 00:00 UTC: "never".
QDateTime distantPast();
//! 31 December 9999, 23:59:59 UTC: "not yet" (the latest instant the cache can write).
QDateTime distantFuture();
//! Seconds from `from` to `to`, or none when either is missing or the difference is negative.
std::optional<double> secondsBetween(const std::optional<QDateTime> &from, const std::optional<QDateTime> &to);

} // namespace actionsdates

struct WorkflowStep
{
    QString name;
    qint64 number = 0;
    std::optional<QString> conclusion;
    std::optional<QDateTime> startedAt;
    std::optional<QDateTime> completedAt;

    //! How long the step ran, whatever its conclusion.
    std::optional<double> duration() const { return actionsdates::secondsBetween(startedAt, completedAt); }

    friend bool operator==(const WorkflowStep &, const WorkflowStep &) = default;
    static constexpr auto fields = std::tuple{
        json::field("name", &WorkflowStep::name), json::field("number", &WorkflowStep::number),
        json::optional("conclusion", &WorkflowStep::conclusion), json::optional("startedAt", &WorkflowStep::startedAt),
        json::optional("completedAt", &WorkflowStep::completedAt)};
};

struct WorkflowJob
{
    qint64 id = 0;
    qint64 runID = 0;
    qint64 runAttempt = 1;
    QString name;
    QString status;
    std::optional<QString> conclusion;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> startedAt;
    std::optional<QDateTime> completedAt;
    QStringList labels;
    std::optional<QString> runnerName;
    QList<WorkflowStep> steps;
    std::optional<QUrl> url;

    RunOutcome outcome() const { return runoutcome::of(status, conclusion); }
    //! How long it ran: none for a skipped job.
    std::optional<double> duration() const;
    //! How long it waited for a runner: none for a skipped job.
    std::optional<double> queueTime() const;

    friend bool operator==(const WorkflowJob &, const WorkflowJob &) = default;
    static constexpr auto fields = std::tuple{
        json::field("id", &WorkflowJob::id), json::field("runID", &WorkflowJob::runID),
        json::field("runAttempt", &WorkflowJob::runAttempt), json::field("name", &WorkflowJob::name),
        json::field("status", &WorkflowJob::status), json::optional("conclusion", &WorkflowJob::conclusion),
        json::optional("createdAt", &WorkflowJob::createdAt), json::optional("startedAt", &WorkflowJob::startedAt),
        json::optional("completedAt", &WorkflowJob::completedAt), json::field("labels", &WorkflowJob::labels),
        json::optional("runnerName", &WorkflowJob::runnerName), json::field("steps", &WorkflowJob::steps),
        json::optional("url", &WorkflowJob::url)};
};

struct WorkflowRun
{
    qint64 id = 0;
    QString repo;
    qint64 workflowID = 0;
    QString name;
    QString path;
    QString event;
    std::optional<QString> branch;
    QString headSha;
    qint64 runNumber = 0;
    qint64 attempt = 1;
    QString status;
    std::optional<QString> conclusion;
    QDateTime createdAt;
    std::optional<QDateTime> startedAt;
    QDateTime updatedAt;
    std::optional<QString> actor;
    QUrl url;

    RunOutcome outcome() const { return runoutcome::of(status, conclusion); }
    //! From its start to its last update, for a completed run that was not skipped.
    std::optional<double> duration() const;
    bool isCompleted() const { return status == QLatin1String("completed"); }
    //! "owner/repo#123": the workflow the run belongs to.
    QString workflowKey() const { return repo + u'#' + QString::number(workflowID); }

    friend bool operator==(const WorkflowRun &, const WorkflowRun &) = default;
    static constexpr auto fields = std::tuple{
        json::field("id", &WorkflowRun::id), json::field("repo", &WorkflowRun::repo),
        json::field("workflowID", &WorkflowRun::workflowID), json::field("name", &WorkflowRun::name),
        json::field("path", &WorkflowRun::path), json::field("event", &WorkflowRun::event),
        json::optional("branch", &WorkflowRun::branch), json::field("headSha", &WorkflowRun::headSha),
        json::field("runNumber", &WorkflowRun::runNumber), json::field("attempt", &WorkflowRun::attempt),
        json::field("status", &WorkflowRun::status), json::optional("conclusion", &WorkflowRun::conclusion),
        json::field("createdAt", &WorkflowRun::createdAt), json::optional("startedAt", &WorkflowRun::startedAt),
        json::field("updatedAt", &WorkflowRun::updatedAt), json::optional("actor", &WorkflowRun::actor),
        json::field("url", &WorkflowRun::url)};
};

struct ActionsRepository
{
    QString name;
    std::optional<QString> defaultBranch;
    QDateTime coveredFrom = actionsdates::distantFuture();
    QDateTime syncedAt = actionsdates::distantPast();

    friend bool operator==(const ActionsRepository &, const ActionsRepository &) = default;
    static constexpr auto fields = std::tuple{
        json::field("name", &ActionsRepository::name), json::optional("defaultBranch", &ActionsRepository::defaultBranch),
        json::field("coveredFrom", &ActionsRepository::coveredFrom), json::field("syncedAt", &ActionsRepository::syncedAt)};
};

namespace actionsjson {

//! A JSON object whose member names are decimal run ids: any other name fails the whole value.
struct IdKeyed
{
    template <typename T>
    void decode(const json::Value &v, QHash<qint64, T> &out) const
    {
        const auto byText = v.as<QMap<QString, T>>();
        out.reserve(byText.size());
        for (auto it = byText.cbegin(); it != byText.cend(); ++it)
            out.insert(idOf(v, it.key()), it.value());
    }
    template <typename T>
    void encode(json::Writer &w, const QHash<qint64, T> &map) const
    {
        QList<qint64> ids = map.keys();
        std::sort(ids.begin(), ids.end());
        w.beginObject();
        for (qint64 id : ids) {
            w.key(QString::number(id));
            w.value(map.value(id));
        }
        w.endObject();
    }
    static qint64 idOf(const json::Value &v, const QString &key);
};
inline constexpr IdKeyed idKeyed{};

} // namespace actionsjson

struct ActionsHistory
{
    static constexpr qint64 currentVersion = 1;

    qint64 version = currentVersion;
    QString orgLogin;
    QDateTime syncedAt = actionsdates::distantPast();
    QMap<QString, ActionsRepository> repositories;
    QHash<qint64, WorkflowRun> runs;
    //! By run id: the run's jobs of every attempt, as last fetched.
    QHash<qint64, QList<WorkflowJob>> jobs;
    //! By run id: the attempt whose jobs were fetched once the run had completed.
    QHash<qint64, qint64> jobsAttempt;

    //! Whether the run's jobs can no longer change: completed, fetched for its current attempt.
    bool hasFinalJobs(const WorkflowRun &run) const
    {
        return run.isCompleted() && jobsAttempt.value(run.id, -1) == run.attempt;
    }

    friend bool operator==(const ActionsHistory &, const ActionsHistory &) = default;
    static constexpr auto fields = std::tuple{
        json::field("version", &ActionsHistory::version), json::field("orgLogin", &ActionsHistory::orgLogin),
        json::field("syncedAt", &ActionsHistory::syncedAt), json::field("repositories", &ActionsHistory::repositories),
        json::field("runs", &ActionsHistory::runs, actionsjson::idKeyed),
        json::field("jobs", &ActionsHistory::jobs, actionsjson::idKeyed),
        json::field("jobsAttempt", &ActionsHistory::jobsAttempt, actionsjson::idKeyed)};
};

namespace actionscache {

//! The history as the cache file holds it: compact JSON, times in whole seconds.
QByteArray encode(const ActionsHistory &history);
//! The history of a cache file, or none when it does not decode or has another version.
std::optional<ActionsHistory> decode(const QByteArray &bytes);

} // namespace actionscache
