#include "actions/ActionsRequests.h"

#include "foundation/Dates.h"
#include "github/GraphQLAt.h"

#include <QJsonObject>
#include <QTimeZone>

namespace actionsrest {

std::optional<QDateTime> parseReplyTime(QStringView text)
{
    // GitHub writes most times in whole seconds with "Z", but a job's steps with milliseconds and
    // an offset. The fraction is kept; the rest is the ordinary internet date-time.
    qsizetype fractionStart = -1;
    if (text.size() > 20 && text[19] == u'.')
        fractionStart = 19;
    if (fractionStart < 0)
        return dates::parseIso8601(text);
    qsizetype end = fractionStart + 1;
    while (end < text.size() && text[end].isDigit() && text[end].unicode() < 128)
        ++end;
    if (end == fractionStart + 1)
        return std::nullopt;
    const QString whole = text.first(fractionStart).toString() + text.sliced(end).toString();
    std::optional<QDateTime> instant = dates::parseIso8601(whole);
    if (!instant)
        return std::nullopt;
    const QStringView digits = text.sliced(fractionStart + 1, std::min<qsizetype>(3, end - fractionStart - 1));
    int milliseconds = digits.toInt();
    for (qsizetype i = digits.size(); i < 3; ++i)
        milliseconds *= 10;
    return instant->addMSecs(milliseconds);
}

namespace {

// The history's cache keeps whole seconds: a run or job fresh from GitHub is held as its cache
// will give it back, so that a refetch after a relaunch finds it unchanged.
QDateTime wholeSecond(const QDateTime &instant)
{
    if (!instant.isValid())
        return instant;
    const qint64 ms = instant.toMSecsSinceEpoch();
    return QDateTime::fromMSecsSinceEpoch(ms - ((ms % 1000) + 1000) % 1000, QTimeZone::utc());
}

std::optional<QDateTime> wholeSecond(const std::optional<QDateTime> &instant)
{
    return instant ? std::optional(wholeSecond(*instant)) : std::nullopt;
}

} // namespace

void ReplyTime::decode(const json::Value &v, QDateTime &out) const
{
    std::optional<QDateTime> instant = v.kind() == json::Kind::String ? parseReplyTime(v.toString()) : std::nullopt;
    if (!instant)
        v.fail(QStringLiteral("expected a date"));
    out = *instant;
}

void ReplyTime::encode(json::Writer &w, const QDateTime &instant) const
{
    w.writeDateTime(instant);
}

QString lastPathComponent(const QString &path)
{
    qsizetype end = path.size();
    while (end > 0 && path[end - 1] == u'/')
        --end;
    const qsizetype slash = path.lastIndexOf(u'/', end - 1);
    return path.mid(slash + 1, end - slash - 1);
}

QString workflowPath(const QString &path)
{
    if (path.isEmpty())
        return path;
    const QStringList pieces = path.split(u'@', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? path : pieces.first();
}

QString createdRange(const QDateTime &from, const QDateTime &to)
{
    // Whole seconds: the search reads no fraction, and its end is included.
    const QDateTime start = QDateTime::fromSecsSinceEpoch(from.toSecsSinceEpoch(), Qt::UTC);
    const qint64 endMs = to.toMSecsSinceEpoch() - 1000;
    const QDateTime end = QDateTime::fromSecsSinceEpoch(endMs >= 0 ? endMs / 1000 : (endMs - 999) / 1000, Qt::UTC);
    return dates::toIso8601(start) + QStringLiteral("..") + dates::toIso8601(end);
}

WorkflowRun RawRun::workflowRun(const QString &repo) const
{
    WorkflowRun run;
    run.id = id;
    run.repo = repo;
    run.workflowID = workflowId;
    const QString receivedPath = path.value_or(QString());
    run.path = workflowPath(receivedPath);
    run.name = name.value_or(QString());
    // The file's name, not the last piece of a ref behind an "@" ("main" of "ci.yml@refs/heads/main").
    if (run.name.isEmpty())
        run.name = lastPathComponent(run.path);
    if (run.name.isEmpty())
        run.name = QStringLiteral("Workflow ") + QString::number(workflowId);
    run.event = event;
    run.branch = headBranch;
    run.headSha = headSha;
    run.runNumber = runNumber;
    run.attempt = runAttempt.value_or(1);
    run.status = status.value_or(QStringLiteral("completed"));
    run.conclusion = conclusion;
    run.createdAt = wholeSecond(createdAt);
    run.startedAt = wholeSecond(runStartedAt);
    run.updatedAt = wholeSecond(updatedAt);
    if (actor)
        run.actor = actor->login;
    run.url = htmlUrl;
    return run;
}

WorkflowJob RawJob::workflowJob() const
{
    WorkflowJob job;
    job.id = id;
    job.runID = runId;
    job.runAttempt = runAttempt.value_or(1);
    job.name = name;
    job.status = status;
    job.conclusion = conclusion;
    job.createdAt = wholeSecond(createdAt);
    job.startedAt = wholeSecond(startedAt);
    job.completedAt = wholeSecond(completedAt);
    job.labels = labels.value_or(QStringList());
    job.runnerName = runnerName;
    if (steps) {
        job.steps.reserve(steps->size());
        for (const RawStep &step : *steps)
            job.steps.append({step.name, step.number, step.conclusion, wholeSecond(step.startedAt), wholeSecond(step.completedAt)});
    }
    job.url = htmlUrl;
    return job;
}

} // namespace actionsrest

namespace actionsrequests {

namespace {

struct RawBranch
{
    QString name;
    static constexpr auto fields = std::tuple{json::field("name", &RawBranch::name)};
};

struct RawRepositoryNode
{
    QString nameWithOwner;
    std::optional<QDateTime> pushedAt;
    std::optional<RawBranch> defaultBranchRef;
    static constexpr auto fields = std::tuple{json::field("nameWithOwner", &RawRepositoryNode::nameWithOwner),
                                              json::optional("pushedAt", &RawRepositoryNode::pushedAt),
                                              json::optional("defaultBranchRef", &RawRepositoryNode::defaultBranchRef)};
};

QDateTime pushedOrNever(const RawRepositoryNode &node)
{
    return node.pushedAt.value_or(actionsdates::distantPast());
}

} // namespace

QString repositoriesQuery(OwnerKind owner)
{
    return QStringList{
        QStringLiteral("query($login: String!, $cursor: String) {"),
        QStringLiteral("  ") + ownerQueryField(owner) + QStringLiteral(" {"),
        QStringLiteral("    repositories(first: 100, after: $cursor, isArchived: false, orderBy: { field: PUSHED_AT, direction: DESC }")
            + ownerAffiliationsArgument(owner) + QStringLiteral(") {"),
        QStringLiteral("      pageInfo { hasNextPage endCursor }"),
        QStringLiteral("      nodes { nameWithOwner pushedAt defaultBranchRef { name } }"),
        QStringLiteral("    }"),
        QStringLiteral("  }"),
        QStringLiteral("}"),
    }.join(u'\n');
}

QCoro::Task<QList<ActionsRepository>> fetchRepositories(GitHubAPI api, QString org, OwnerKind owner,
                                                        QDateTime pushedSince, RequestContext ctx)
{
    const QString query = repositoriesQuery(owner);
    QList<RawRepositoryNode> nodes;
    std::optional<QString> cursor;
    while (true) {
        QJsonObject variables{{QStringLiteral("login"), org}};
        if (cursor)
            variables.insert(QStringLiteral("cursor"), *cursor);
        auto request = github::graphQLRetryingAt<PagedConnection<RawRepositoryNode>, "organization?.repositories">(
            api, query, variables, ctx);
        std::optional<PagedConnection<RawRepositoryNode>> page = co_await std::move(request);
        if (!page)
            break;
        bool stop = false;
        if (!page->nodes.isEmpty() && pushedOrNever(page->nodes.last()) < pushedSince)
            stop = true;
        nodes.append(std::move(page->nodes));
        if (stop || !page->pageInfo.hasNextPage || !page->pageInfo.endCursor || nodes.size() >= maxRepositories)
            break;
        cursor = page->pageInfo.endCursor;
    }
    if (nodes.size() > maxRepositories)
        nodes.resize(maxRepositories);
    QList<ActionsRepository> repositories;
    for (const RawRepositoryNode &node : std::as_const(nodes)) {
        if (pushedOrNever(node) < pushedSince)
            continue;
        ActionsRepository repository;
        repository.name = node.nameWithOwner;
        if (node.defaultBranchRef)
            repository.defaultBranch = node.defaultBranchRef->name;
        repositories.append(std::move(repository));
    }
    co_return repositories;
}

QCoro::Task<QList<WorkflowRun>> fetchRuns(GitHubAPI api, QString repo, QDateTime from, QDateTime to,
                                          std::shared_ptr<qint64> fetched, PageCallback onPage, RequestContext ctx)
{
    QList<WorkflowRun> runs;
    const QString path = QStringLiteral("repos/") + repo + QStringLiteral("/actions/runs");
    const QString created = actionsrest::createdRange(from, to);
    for (qint64 pageNumber = 1;; ++pageNumber) {
        const QMap<QString, QString> query{{QStringLiteral("created"), created},
                                           {QStringLiteral("per_page"), QStringLiteral("100")},
                                           {QStringLiteral("page"), QString::number(pageNumber)},
                                           {QStringLiteral("exclude_pull_requests"), QStringLiteral("true")}};
        auto request = api.restGet<actionsrest::RawRunsPage>(path, query, ctx);
        actionsrest::RawRunsPage page = co_await std::move(request);
        if (pageNumber == 1 && page.totalCount > searchCap && from.msecsTo(to) > 3600 * 1000) {
            // GitHub serves only the first 1,000 runs of a search: halve the range instead.
            const QDateTime middle = from.addMSecs(from.msecsTo(to) / 2);
            auto older = fetchRuns(api, repo, from, middle, fetched, onPage, ctx);
            QList<WorkflowRun> first = co_await std::move(older);
            auto newer = fetchRuns(api, repo, middle, to, fetched, onPage, ctx);
            QList<WorkflowRun> second = co_await std::move(newer);
            first.append(std::move(second));
            co_return first;
        }
        qint64 added = 0;
        for (const json::Lossy<actionsrest::RawRun> &element : std::as_const(page.workflowRuns)) {
            if (!element.value)
                continue;
            runs.append(element.value->workflowRun(repo));
            ++added;
        }
        *fetched += added;
        if (onPage)
            onPage(*fetched);
        if (page.workflowRuns.size() != 100)
            break;
        const qint64 wanted = page.totalCount > searchCap ? searchCap : page.totalCount;
        if (runs.size() >= wanted)
            break;
    }
    co_return runs;
}

QCoro::Task<QList<WorkflowJob>> fetchRunJobs(GitHubAPI api, QString repo, qint64 runID, RequestContext ctx)
{
    QList<WorkflowJob> jobs;
    const QString path = QStringLiteral("repos/") + repo + QStringLiteral("/actions/runs/") + QString::number(runID)
        + QStringLiteral("/jobs");
    for (int pageNumber = 1; pageNumber <= maxJobPages; ++pageNumber) {
        const QMap<QString, QString> query{{QStringLiteral("filter"), QStringLiteral("all")},
                                           {QStringLiteral("per_page"), QStringLiteral("100")},
                                           {QStringLiteral("page"), QString::number(pageNumber)}};
        auto request = api.restGet<actionsrest::RawJobsPage>(path, query, ctx);
        actionsrest::RawJobsPage page = co_await std::move(request);
        for (const json::Lossy<actionsrest::RawJob> &element : std::as_const(page.jobs))
            if (element.value)
                jobs.append(element.value->workflowJob());
        if (page.jobs.size() != 100 || jobs.size() >= page.totalCount)
            break;
    }
    co_return jobs;
}

} // namespace actionsrequests
