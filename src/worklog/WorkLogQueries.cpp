/*
 * Builds the GraphQL texts for pull requests, sends them through the client and turns the raw
 * nodes into work log records. There are two routes, a paged search and a single request for a
 * list of addresses. Both use the same selection and the same conversion, so a change to either
 * affects both. The conversion relies on the time stamp parser to recover each commit's instant
 * and its writer's clock offset.
 */
#include "worklog/WorkLogQueries.h"

#include "foundation/Dates.h"
#include "org/OrgListQuery.h"
#include "org/RawRecords.h"
#include "org/SearchPaging.h"
#include "org/SnapshotQueries.h"

#include <QJsonObject>

// The instant and the offset are read separately: the date parser gives the instant, and the
// offset comes from the text's last six characters, as in "+05:30".
std::optional<GitTimestamp> GitTimestamp::parse(QStringView text)
{
    const std::optional<QDateTime> instant = dates::parseIso8601(text);
    if (!instant)
        return std::nullopt;
    if (text.endsWith(u'Z') || text.endsWith(u'z'))
        return GitTimestamp{*instant, 0};
    // Taking the last six characters requires a text at least that long.
    if (text.size() < 7)
        return std::nullopt;
    const QStringView ending = text.last(6);
    const QChar sign = ending.front();
    if (sign != u'+' && sign != u'-')
        return std::nullopt;
    QList<qint64> numbers;
    // Pieces that are not numbers are dropped here and then caught by the count below, which must
    // be exactly two.
    for (QStringView piece : ending.sliced(1).split(u':', Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 number = piece.toLongLong(&ok);
        if (ok)
            numbers.append(number);
    }
    if (numbers.size() != 2)
        return std::nullopt;
    // The sign covers hours and minutes together: "-03:30" gives -(10800 + 1800) = -12600.
    const qint64 magnitude = numbers[0] * 3600 + numbers[1] * 60;
    return GitTimestamp{*instant, sign == u'-' ? -magnitude : magnitude};
}

namespace worklogqueries {

// The names must match the keys that the raw structs decode. Only the last 100 commits, the last
// 50 reviews and the first five closing issues are asked for, and nothing here pages through the
// rest. The text is built once, so the returned reference stays valid.
const QString &pullRequestSelection()
{
    // The commit's author date keeps the writer's offset, which authoredDate (UTC) does not.
    static const QString text = QStringLiteral(
        "... on PullRequest {\n"
        "  id number title url createdAt mergedAt closedAt isDraft\n"
        "  repository { nameWithOwner }\n"
        "  closingIssuesReferences(first: 5) { nodes { id number title url state repository { nameWithOwner } } }\n"
        "  author { login }\n"
        "  mergedBy { login }\n"
        "  commits(last: 100) { nodes { commit { authoredDate additions deletions messageHeadline url author { date user { login } } } } }\n"
        "  reviews(last: 50) { nodes { submittedAt state author { login } } }\n"
        "}");
    return text;
}

QString searchQuery(const QString &login, OwnerKind owner, const QDateTime &from, const std::optional<QDateTime> &to)
{
    QString range = to ? orgqueries::searchStamp(from) + QStringLiteral("..") + orgqueries::searchStamp(*to)
                       : QStringLiteral(">=") + orgqueries::searchStamp(from);
    return ownerSearchQualifier(login, owner) + QStringLiteral(" archived:false is:pr updated:") + range;
}

QString searchPageQuery()
{
    return orgqueries::searchPageQuery(pageSize, pullRequestSelection());
}

// Each address needs its own alias because GraphQL cannot merge the same field with different
// arguments. A count of 2 declares $u0 and $u1 and asks for p0 and p1. A count of 0 would give
// empty parentheses, which is not valid GraphQL, so the caller returns before that.
QString byUrlQuery(qsizetype count)
{
    QStringList declarations;
    QStringList fields;
    for (qsizetype i = 0; i < count; ++i) {
        const QString n = QString::number(i);
        declarations.append(QStringLiteral("$u") + n + QStringLiteral(": URI!"));
        fields.append(QStringLiteral("p") + n + QStringLiteral(": resource(url: $u") + n + QStringLiteral(") { ")
                      + pullRequestSelection() + QStringLiteral(" }"));
    }
    return QStringLiteral("query(") + declarations.join(QStringLiteral(", ")) + QStringLiteral(") {\n  ")
         + fields.join(QStringLiteral("\n  ")) + QStringLiteral("\n}");
}

WorkLogPullRequest RawPullRequest::workLogPullRequest() const
{
    WorkLogPullRequest pull;
    pull.id = id;
    pull.number = number;
    pull.title = title;
    pull.url = url;
    pull.repo = repository.nameWithOwner;
    if (author)
        pull.author = author->login;
    pull.createdAt = createdAt;
    pull.mergedAt = mergedAt;
    pull.closedAt = closedAt;
    if (mergedBy)
        pull.mergedBy = mergedBy->login;
    pull.isDraft = isDraft;
    pull.commits.reserve(commits.nodes.size());
    for (const RawCommitNode &node : commits.nodes) {
        const RawCommit &commit = node.commit;
        // The instant always comes from this date; a commit whose date does not parse is left out,
        // while the others are kept.
        const std::optional<GitTimestamp> authored = GitTimestamp::parse(commit.authoredDate);
        if (!authored)
            continue;
        const std::optional<GitTimestamp> local
            = commit.author && commit.author->date ? GitTimestamp::parse(*commit.author->date) : std::nullopt;
        WorkLogCommit out;
        out.authoredAt = authored->date;
        // With an author date of "2024-03-01T09:15:00+02:00" and an authoredDate of
        // "2024-03-01T07:15:00Z", the record holds 07:15 UTC and 7200. Without a readable author
        // date the offset falls back to that of authoredDate, here 0.
        out.utcOffset = local ? local->utcOffset : authored->utcOffset;
        // A commit without a linked account keeps no author, and the event builder then credits
        // the pull request's author.
        if (commit.author && commit.author->user)
            out.author = commit.author->user->login;
        out.additions = commit.additions;
        out.deletions = commit.deletions;
        out.message = commit.messageHeadline;
        out.url = commit.url;
        pull.commits.append(std::move(out));
    }
    if (reviews) {
        for (const RawReview &review : reviews->nodes) {
            // The time and the author are dereferenced below, so both must be present first.
            if (!review.submittedAt || !review.author || review.state == QLatin1String("PENDING"))
                continue;
            pull.reviews.append({*review.submittedAt, review.author->login, review.state});
        }
    }
    if (closingIssuesReferences) {
        for (const RawClosingIssue &issue : closingIssuesReferences->nodes)
            pull.closingIssues.append({issue.id, issue.number, issue.title, LazyUrl(issue.url), issue.repository.nameWithOwner,
                                       issue.state});
    }
    return pull;
}

QCoro::Task<QList<WorkLogPullRequest>> searchPullRequests(GitHubAPI api, QString search, Progress progress,
                                                          RequestContext ctx)
{
    // Stays empty when the caller passed no progress function, so an empty function is never
    // called.
    GitHubAPI::ProgressCallback report;
    if (progress)
        report = [progress](qint64 read, std::optional<qint64>) { progress(read); };
    auto searching = searchpaging::search<RawPullRequest, WorkLogPullRequest>(
        std::move(api), std::move(search), pageSize, pullRequestSelection(), std::move(ctx), std::move(report),
        [](const RawPullRequest &raw) { return raw.workLogPullRequest(); });
    SearchResult<WorkLogPullRequest> result = co_await std::move(searching);
    co_return std::move(result.items);
}

namespace {

struct ByUrlAnswer
{
    QMap<QString, std::optional<json::Lossy<RawPullRequest>>> aliases;
};

// The answer's keys depend on how many addresses were asked for, so it is read as a map by alias
// instead of through a fixed list of fields.
void fromJson(const json::Value &value, ByUrlAnswer &out)
{
    out.aliases = value.as<QMap<QString, std::optional<json::Lossy<RawPullRequest>>>>();
}

} // namespace

QCoro::Task<QList<WorkLogPullRequest>> fetchPullRequests(GitHubAPI api, QList<QUrl> urls, RequestContext ctx)
{
    QList<WorkLogPullRequest> result;
    if (urls.isEmpty())
        co_return result;
    QJsonObject variables;
    // The variable names must match those that the query text declares, u0 onwards.
    for (qsizetype i = 0; i < urls.size(); ++i)
        variables.insert(QStringLiteral("u") + QString::number(i), urls[i].toString(QUrl::FullyEncoded));
    auto request = api.graphQLRetrying<ByUrlAnswer>(byUrlQuery(urls.size()), variables, std::move(ctx));
    const ByUrlAnswer answer = co_await std::move(request);
    // Walking the addresses by index keeps their order; the map's own order is by text and would
    // put p10 before p2.
    for (qsizetype i = 0; i < urls.size(); ++i) {
        const auto it = answer.aliases.constFind(QStringLiteral("p") + QString::number(i));
        // An alias may be absent, null or without a decoded record, and each case is skipped. The
        // result can therefore be shorter than the list, and its positions need not match those of
        // the addresses.
        if (it != answer.aliases.cend() && it.value() && it.value()->value)
            result.append(it.value()->value->workLogPullRequest());
    }
    co_return result;
}

} // namespace worklogqueries
