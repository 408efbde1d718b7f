/*
 * Creates issues, links sub-issues and closes issues through GitHub's GraphQL API. Each write
 * sends a mutation with its variables and decodes the reply into small records whose `fields` name
 * the JSON members they read. createIssue() first needs a query, because the mutation takes ids
 * where its caller has a repository name and label names; the other two are given ids and make a
 * single request. The coroutines take their parameters by value, since they still use them after a
 * suspension, when a caller's temporaries may be gone.
 */
#include "github/IssueWrites.h"

#include "github/APIError.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

namespace github {

namespace {

// The name is matched against the labels asked for; the id is what the mutation takes.
struct RepositoryLabel
{
    QString id;
    QString name;
    static constexpr auto fields = std::tuple{json::field("id", &RepositoryLabel::id),
                                              json::field("name", &RepositoryLabel::name)};
};

struct RepositoryLabels
{
    QList<RepositoryLabel> nodes;
    static constexpr auto fields = std::tuple{json::field("nodes", &RepositoryLabels::nodes)};
};

struct RepositoryNode
{
    QString id;
    RepositoryLabels labels;
    static constexpr auto fields = std::tuple{json::field("id", &RepositoryNode::id),
                                              json::field("labels", &RepositoryNode::labels)};
};

struct RepositoryReply
{
    std::optional<RepositoryNode> repository;
    static constexpr auto fields = std::tuple{json::optional("repository", &RepositoryReply::repository)};
    // A repository GitHub cannot resolve comes back null beside a NOT_FOUND error: that is an
    // answer ("Couldn't find"), not a failed request.
    static constexpr std::array nullableOnError{std::string_view("repository")};
};

struct CreatedPayload
{
    CreatedIssue issue;
    static constexpr auto fields = std::tuple{json::field("issue", &CreatedPayload::issue)};
};

struct CreatedReply
{
    CreatedPayload createIssue;
    static constexpr auto fields = std::tuple{json::field("createIssue", &CreatedReply::createIssue)};
};

// The payloads of the two writes that return nothing the caller reads: still required, so a reply
// whose payload is null or missing is a failure and not a write that passes for done.
struct IssueId
{
    QString id;
    static constexpr auto fields = std::tuple{json::field("id", &IssueId::id)};
};

// Serves both addSubIssue and closeIssue, whose mutations select the same "issue { id }".
struct IssuePayload
{
    IssueId issue;
    static constexpr auto fields = std::tuple{json::field("issue", &IssuePayload::issue)};
};

struct SubIssueReply
{
    IssuePayload addSubIssue;
    static constexpr auto fields = std::tuple{json::field("addSubIssue", &SubIssueReply::addSubIssue)};
};

struct ClosedReply
{
    IssuePayload closeIssue;
    static constexpr auto fields = std::tuple{json::field("closeIssue", &ClosedReply::closeIssue)};
};

} // namespace

// The selected members must agree with the `fields` of RepositoryNode, RepositoryLabels and
// RepositoryLabel: one dropped here but still required there makes the reply fail to decode.
const QString repositoryLabelsQuery = QStringLiteral(
    "query($owner: String!, $name: String!) {\n  repository(owner: $owner, name: $name) { id labels(first: 100) "
    "{ nodes { id name } } }\n}");
const QString createIssueMutation = QStringLiteral(
    "mutation($input: CreateIssueInput!) {\n  createIssue(input: $input) { issue { id number url } }\n}");
const QString addSubIssueMutation = QStringLiteral(
    "mutation($parent: ID!, $child: ID!) {\n  addSubIssue(input: { issueId: $parent, subIssueId: $child }) "
    "{ issue { id } }\n}");
const QString closeIssueMutation = QStringLiteral(
    "mutation($issue: ID!) {\n  closeIssue(input: { issueId: $issue, stateReason: COMPLETED }) { issue { id } }\n}");

// Empty pieces are skipped, so "/owner/name/" still gives owner and name, while "owner" alone or
// "a/b/c" gives none.
std::optional<std::pair<QString, QString>> ownerAndName(const QString &repository)
{
    const QStringList pieces = repository.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pieces.size() != 2)
        return std::nullopt;
    return std::pair{pieces[0], pieces[1]};
}

QCoro::Task<CreatedIssue> createIssue(GitHubAPI api, QString repository, QString title, QString body,
                                      QStringList labels)
{
    const auto names = ownerAndName(repository);
    // Thrown before anything is sent.
    if (!names)
        throw APIError::graphQL({repository + QStringLiteral(" isn't owner/name")});
    QJsonObject lookup;
    lookup.insert(QStringLiteral("owner"), names->first);
    lookup.insert(QStringLiteral("name"), names->second);
    auto looking = api.graphQL<RepositoryReply>(repositoryLabelsQuery, std::move(lookup));
    const RepositoryReply found = co_await std::move(looking);
    // Stops before the mutation, so nothing has been created when the repository is not found.
    if (!found.repository)
        throw APIError::graphQL({QStringLiteral("Couldn't find ") + repository});

    // Labels are compared in lower case, as GitHub treats their names without regard to case:
    // "Bug" finds "bug".
    QSet<QString> wanted;
    for (const QString &label : std::as_const(labels))
        wanted.insert(label.toLower());
    QJsonArray labelIds;
    QSet<QString> known;
    // Walks the repository's labels and not the ones asked for, so asking for both "bug" and "Bug"
    // adds the id once.
    for (const RepositoryLabel &label : found.repository->labels.nodes) {
        known.insert(label.name.toLower());
        if (wanted.contains(label.name.toLower()))
            labelIds.append(label.id);
    }
    QStringList unknown;
    QSet<QString> said;
    for (const QString &label : std::as_const(labels)) {
        // `said` keeps a repeated unknown label from being listed twice, in its first spelling.
        // With "Bug" in the repository, asking for "bug", "Foo" and "foo" gives one id and the
        // unknown list "Foo".
        if (!known.contains(label.toLower()) && !said.contains(label.toLower())) {
            said.insert(label.toLower());
            unknown.append(label);
        }
    }
    QJsonObject input;
    input.insert(QStringLiteral("repositoryId"), found.repository->id);
    input.insert(QStringLiteral("title"), title);
    input.insert(QStringLiteral("body"), body);
    // When no label matched, the member is left out of the input altogether.
    if (!labelIds.isEmpty())
        input.insert(QStringLiteral("labelIds"), labelIds);
    QJsonObject variables;
    variables.insert(QStringLiteral("input"), input);
    auto creating = api.graphQL<CreatedReply>(createIssueMutation, std::move(variables));
    CreatedReply created = co_await std::move(creating);
    // Unknown labels do not stop the issue from being created; they travel back with it, so the
    // caller can tell which were left off.
    created.createIssue.issue.unknownLabels = unknown;
    co_return created.createIssue.issue;
}

// Both arguments are the issues' GraphQL ids, not their numbers.
QCoro::Task<> addSubIssue(GitHubAPI api, QString parent, QString child)
{
    QJsonObject variables;
    variables.insert(QStringLiteral("parent"), parent);
    variables.insert(QStringLiteral("child"), child);
    auto linking = api.graphQL<SubIssueReply>(addSubIssueMutation, std::move(variables));
    // The decoded reply is dropped, but awaiting it matters: a failed request or a missing payload
    // surfaces here as an exception.
    co_await std::move(linking);
}

QCoro::Task<> closeIssue(GitHubAPI api, QString issueId)
{
    QJsonObject variables;
    variables.insert(QStringLiteral("issue"), issueId);
    // Made apart from its co_await: GCC 12 mishandles temporaries inside one.
    auto sending = api.graphQL<ClosedReply>(closeIssueMutation, std::move(variables));
    co_await std::move(sending);
}

} // namespace github
