#pragma once

#include "actions/ActionsHistory.h"
#include "github/GitHubAPI.h"
#include "github/PersonalAccounts.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// The three GitHub requests behind the Actions history: the organisation's recently pushed
// repositories (GraphQL), a repository's workflow runs of a creation range and a run's jobs (REST).

namespace actionsrest {

//! A time of a REST reply: an internet date-time with or without a fraction of a second and with
//! "Z" or an offset ("2020-01-20T09:42:40.000-08:00", as GitHub writes step times). Written as
//! whole seconds in UTC.
struct ReplyTime
{
    void decode(const json::Value &v, QDateTime &out) const;
    void encode(json::Writer &w, const QDateTime &instant) const;
};
inline constexpr ReplyTime replyTime{};
//! The same reading of one text; none when it is no such time.
std::optional<QDateTime> parseReplyTime(QStringView text);

struct RawActor
{
    QString login;
    friend bool operator==(const RawActor &, const RawActor &) = default;
    static constexpr auto fields = std::tuple{json::field("login", &RawActor::login)};
};

struct RawRun
{
    qint64 id = 0;
    std::optional<QString> name;
    std::optional<QString> path;
    qint64 workflowId = 0;
    QString event;
    std::optional<QString> headBranch;
    QString headSha;
    qint64 runNumber = 0;
    std::optional<qint64> runAttempt;
    std::optional<QString> status;
    std::optional<QString> conclusion;
    QDateTime createdAt;
    std::optional<QDateTime> runStartedAt;
    QDateTime updatedAt;
    std::optional<RawActor> actor;
    QUrl htmlUrl;

    //! The run of repository `repo` ("owner/name").
    WorkflowRun workflowRun(const QString &repo) const;

    friend bool operator==(const RawRun &, const RawRun &) = default;
    static constexpr auto fields = std::tuple{
        json::field("id", &RawRun::id), json::optional("name", &RawRun::name), json::optional("path", &RawRun::path),
        json::field("workflowId", &RawRun::workflowId), json::field("event", &RawRun::event),
        json::optional("headBranch", &RawRun::headBranch), json::field("headSha", &RawRun::headSha),
        json::field("runNumber", &RawRun::runNumber), json::optional("runAttempt", &RawRun::runAttempt),
        json::optional("status", &RawRun::status), json::optional("conclusion", &RawRun::conclusion),
        json::field("createdAt", &RawRun::createdAt, replyTime),
        json::optional("runStartedAt", &RawRun::runStartedAt, replyTime),
        json::field("updatedAt", &RawRun::updatedAt, replyTime), json::optional("actor", &RawRun::actor),
        json::field("htmlUrl", &RawRun::htmlUrl)};
};

struct RawRunsPage
{
    qint64 totalCount = 0;
    QList<json::Lossy<RawRun>> workflowRuns;
    static constexpr auto fields = std::tuple{json::field("totalCount", &RawRunsPage::totalCount),
                                              json::field("workflowRuns", &RawRunsPage::workflowRuns)};
};

struct RawStep
{
    QString name;
    qint64 number = 0;
    std::optional<QString> conclusion;
    std::optional<QDateTime> startedAt;
    std::optional<QDateTime> completedAt;

    friend bool operator==(const RawStep &, const RawStep &) = default;
    static constexpr auto fields = std::tuple{
        json::field("name", &RawStep::name), json::field("number", &RawStep::number),
        json::optional("conclusion", &RawStep::conclusion), json::optional("startedAt", &RawStep::startedAt, replyTime),
        json::optional("completedAt", &RawStep::completedAt, replyTime)};
};

struct RawJob
{
    qint64 id = 0;
    qint64 runId = 0;
    std::optional<qint64> runAttempt;
    QString name;
    QString status;
    std::optional<QString> conclusion;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> startedAt;
    std::optional<QDateTime> completedAt;
    std::optional<QStringList> labels;
    std::optional<QString> runnerName;
    std::optional<QList<RawStep>> steps;
    std::optional<QUrl> htmlUrl;

    WorkflowJob workflowJob() const;

    friend bool operator==(const RawJob &, const RawJob &) = default;
    static constexpr auto fields = std::tuple{
        json::field("id", &RawJob::id), json::field("runId", &RawJob::runId),
        json::optional("runAttempt", &RawJob::runAttempt), json::field("name", &RawJob::name),
        json::field("status", &RawJob::status), json::optional("conclusion", &RawJob::conclusion),
        json::optional("createdAt", &RawJob::createdAt, replyTime),
        json::optional("startedAt", &RawJob::startedAt, replyTime),
        json::optional("completedAt", &RawJob::completedAt, replyTime), json::optional("labels", &RawJob::labels),
        json::optional("runnerName", &RawJob::runnerName), json::optional("steps", &RawJob::steps),
        json::optional("htmlUrl", &RawJob::htmlUrl)};
};

struct RawJobsPage
{
    qint64 totalCount = 0;
    QList<json::Lossy<RawJob>> jobs;
    static constexpr auto fields = std::tuple{json::field("totalCount", &RawJobsPage::totalCount),
                                              json::field("jobs", &RawJobsPage::jobs)};
};

//! `path` cut at its first "@" (a workflow file followed by a ref), empty pieces dropped.
QString workflowPath(const QString &path);
//! The text after the last "/", trailing "/" ignored.
QString lastPathComponent(const QString &path);
//! The "created" range of runs from `from` (included) to `to` (excluded), as GitHub's search
//! takes it: both ends in whole seconds, the end one second before `to`.
QString createdRange(const QDateTime &from, const QDateTime &to);

} // namespace actionsrest

namespace actionsrequests {

inline constexpr int maxRepositories = 2000;
inline constexpr qint64 searchCap = 1000;
inline constexpr int maxJobPages = 5;

//! The repositories page as sent, one form per kind of owner.
QString repositoriesQuery(OwnerKind owner);

//! The owner's non-archived repositories pushed at or after `pushedSince`, most recently pushed
//! first, at most 2,000, each with coverage still to come (covered from the distant future,
//! synced in the distant past).
QCoro::Task<QList<ActionsRepository>> fetchRepositories(GitHubAPI api, QString org, OwnerKind owner,
                                                        QDateTime pushedSince, RequestContext ctx = {});

//! Hears the runs read so far by one fetchRuns() call after each page it keeps.
using PageCallback = std::function<void(qint64 fetched)>;

//! The runs of `repo` created from `from` (included) to `to` (excluded), newest first per range;
//! a range whose first page counts more than 1,000 runs and spans more than an hour is halved,
//! since GitHub serves only the first 1,000 of a search. `fetched` is raised by each page's runs.
QCoro::Task<QList<WorkflowRun>> fetchRuns(GitHubAPI api, QString repo, QDateTime from, QDateTime to,
                                          std::shared_ptr<qint64> fetched, PageCallback onPage = {},
                                          RequestContext ctx = {});

//! The jobs of every attempt of one run, at most five pages of 100.
QCoro::Task<QList<WorkflowJob>> fetchRunJobs(GitHubAPI api, QString repo, qint64 runID, RequestContext ctx = {});

} // namespace actionsrequests
