/*
 * Reads git trees, file texts, repository names and branches from GitHub over REST and GraphQL,
 * and turns a set of file changes into one commit. A write is meant to run in order: branchHead()
 * gives the commit a branch points at, createCommit() names that id as the expected head, and
 * isHeadMovedError() tells from a failure whether the branch moved in between; trying again is
 * left to the caller. Nothing is kept between calls, and the coroutines take their arguments by
 * value, so these stay alive while a request is pending. A null repository or owner gives the
 * GraphQL listings an empty result, while branchHead() throws.
 */
#include "github/GraphQLAt.h"
#include "harness/HarnessGitHub.h"

#include <QCollator>
#include <QJsonArray>

#include <algorithm>

HarnessWriteError HarnessWriteError::headMoved(const QString &repo)
{
    return {Kind::headMoved, repo + QStringLiteral(" changed while Dovrin was writing to it, twice. Try again.")};
}

HarnessWriteError HarnessWriteError::invalidRepo(const QString &repo)
{
    return {Kind::invalidRepo, repo + QStringLiteral(" isn't owner/name.")};
}

namespace harnessgithub {

namespace {

// Decodes one aliased object of blobTextsQuery(). The query's fragment matches blobs alone, so a
// folder answers with an object that has no "text"; the field must stay optional for that reply to
// decode.
struct RawBlob
{
    std::optional<QString> text;
    static constexpr auto fields = std::tuple{json::optional("text", &RawBlob::text)};
};

struct RawName
{
    QString name;
    static constexpr auto fields = std::tuple{json::field("name", &RawName::name)};
};

struct RawRepositoryName
{
    QString nameWithOwner;
    static constexpr auto fields = std::tuple{json::field("nameWithOwner", &RawRepositoryName::nameWithOwner)};
};

// Mirrors the selection of branchesQuery, so the two must change together. The default branch is
// optional because a repository without commits has none.
struct RawBranchesRepository
{
    PagedConnection<RawName> refs;
    std::optional<RawName> defaultBranchRef;
    static constexpr auto fields = std::tuple{json::field("refs", &RawBranchesRepository::refs),
                                              json::optional("defaultBranchRef", &RawBranchesRepository::defaultBranchRef)};
};

struct RawTarget
{
    QString oid;
    static constexpr auto fields = std::tuple{json::field("oid", &RawTarget::oid)};
};

struct RawRef
{
    QString name;
    RawTarget target;
    static constexpr auto fields = std::tuple{json::field("name", &RawRef::name), json::field("target", &RawRef::target)};
};

// Serves both forms of branchHeadQuery(). A reply carries one of the two refs, so both are
// optional and branchHead() picks the one it asked for.
struct RawHeadRepository
{
    std::optional<RawRef> defaultBranchRef;
    std::optional<RawRef> ref;
    static constexpr auto fields = std::tuple{json::optional("defaultBranchRef", &RawHeadRepository::defaultBranchRef),
                                              json::optional("ref", &RawHeadRepository::ref)};
};

// Both limits are compared with the collected count after a page is added, so they end the paging
// as well as bounding the result.
constexpr qsizetype branchLimit = 1000;
constexpr qsizetype repositoryNameLimit = 2000;

} // namespace

std::optional<std::pair<QString, QString>> ownerAndName(const QString &repo)
{
    // Skipping empty parts means stray slashes don't count: "acme//harness" gives two pieces and
    // passes, while "acme" gives one and "a/b/c" three, and both are refused.
    const QStringList pieces = repo.split(u'/', Qt::SkipEmptyParts);
    if (pieces.size() != 2)
        return std::nullopt;
    return std::pair{pieces[0], pieces[1]};
}

QCoro::Task<QList<HarnessTreeEntry>> fetchTree(GitHubAPI api, QString repo, QString sha, RequestContext ctx)
{
    // Without the recursive parameter GitHub lists just the top level of the tree.
    auto reading = api.restGet<TreeReply>(QStringLiteral("repos/") + repo + QStringLiteral("/git/trees/") + sha,
                                          {{QStringLiteral("recursive"), QStringLiteral("1")}}, std::move(ctx));
    TreeReply reply = co_await std::move(reading);
    QList<HarnessTreeEntry> blobs;
    // Folders ("tree") and submodules ("commit") are dropped here. Entries are moved out of the
    // reply, which is not used afterwards.
    for (HarnessTreeEntry &entry : reply.tree)
        if (entry.type == u"blob")
            blobs.append(std::move(entry));
    co_return blobs;
}

// Builds one query with a variable and an alias per expression. For a count of 2 it declares $e0
// and $e1 and selects f0 and f1. The expressions travel as variables, so a path containing quotes
// needs no escaping. fetchBlobTexts() relies on both the "e" and the "f" numbering.
QString blobTextsQuery(qsizetype count)
{
    QStringList declarations{QStringLiteral("$owner: String!"), QStringLiteral("$name: String!")};
    QStringList fields;
    for (qsizetype i = 0; i < count; ++i) {
        declarations.append(QStringLiteral("$e%1: String!").arg(i));
        fields.append(QStringLiteral("f%1: object(expression: $e%1) { ... on Blob { text } }").arg(i));
    }
    return QStringLiteral("query(") + declarations.join(QStringLiteral(", "))
        + QStringLiteral(") {\n  repository(owner: $owner, name: $name) {\n    ")
        + fields.join(QStringLiteral("\n    ")) + QStringLiteral("\n  }\n}");
}

QCoro::Task<QList<std::optional<QString>>> fetchBlobTexts(GitHubAPI api, QString owner, QString name,
                                                          QStringList expressions, RequestContext ctx)
{
    // A repository selection with no fields is no query GitHub accepts: nothing to ask, nothing sent.
    if (expressions.isEmpty())
        co_return {};
    QJsonObject variables{{QStringLiteral("owner"), owner}, {QStringLiteral("name"), name}};
    for (qsizetype i = 0; i < expressions.size(); ++i)
        variables.insert(QStringLiteral("e%1").arg(i), expressions[i]);
    auto reading = github::graphQLRetryingAt<QMap<QString, std::optional<RawBlob>>, "repository?", NullOnError::IsNone>(api,
        blobTextsQuery(expressions.size()), variables, std::move(ctx));
    const std::optional<QMap<QString, std::optional<RawBlob>>> blobs = co_await std::move(reading);
    QList<std::optional<QString>> texts;
    // Walks the expressions rather than the reply, so the result has one entry per expression and
    // position i answers expression i, even when the repository came back null.
    for (qsizetype i = 0; i < expressions.size(); ++i) {
        std::optional<QString> text;
        if (blobs) {
            const auto it = blobs->constFind(QStringLiteral("f%1").arg(i));
            // Two cases end in no text here: the alias is absent from the map, or it is there with
            // null because the object doesn't exist.
            if (it != blobs->cend() && it.value())
                text = it.value()->text;
        }
        texts.append(std::move(text));
    }
    co_return texts;
}

QCoro::Task<QStringList> fetchRepositoryNames(GitHubAPI api, QString login, OwnerKind owner, RequestContext ctx)
{
    const QString query = QStringLiteral("query($login: String!, $cursor: String) {\n  ") + ownerQueryField(owner)
        + QStringLiteral(" {\n    repositories(first: 100, after: $cursor, isArchived: false, orderBy: { field: NAME, "
                         "direction: ASC }")
        + ownerAffiliationsArgument(owner)
        + QStringLiteral(") {\n      pageInfo { hasNextPage endCursor }\n      nodes { nameWithOwner }\n    }\n  }\n}");
    QStringList names;
    std::optional<QString> cursor;
    while (true) {
        QJsonObject variables{{QStringLiteral("login"), login}};
        // The first request leaves the cursor out, which GitHub reads as starting from the
        // beginning.
        if (cursor)
            variables.insert(QStringLiteral("cursor"), *cursor);
        // The context is copied, not moved, because the next page needs it again.
        auto reading = github::graphQLRetryingAt<PagedConnection<RawRepositoryName>, "organization?.repositories",
                                           NullOnError::IsNone>(api, query, variables, ctx);
        const std::optional<PagedConnection<RawRepositoryName>> page = co_await std::move(reading);
        // A null page ends the loop but keeps the names gathered so far.
        if (!page)
            break;
        for (const RawRepositoryName &node : page->nodes)
            names.append(node.nameWithOwner);
        const PageInfo &info = page->pageInfo;
        // The cursor check matters even when another page is promised: going on without one would
        // ask for the first page again and repeat its names.
        if (!info.hasNextPage || !info.endCursor || names.size() >= repositoryNameLimit)
            break;
        cursor = info.endCursor;
    }
    // Pages are added whole, so the count can pass the limit: 1950 names followed by a page of 100
    // make 2050, cut back to 2000. The cut comes before the sort, so it follows the order GitHub
    // listed the names in.
    if (names.size() > repositoryNameLimit)
        names.resize(repositoryNameLimit);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    co_return names;
}

QCoro::Task<HarnessBranches> fetchBranches(GitHubAPI api, QString owner, QString name, RequestContext ctx)
{
    HarnessBranches branches;
    std::optional<QString> cursor;
    while (true) {
        QJsonObject variables{{QStringLiteral("owner"), owner}, {QStringLiteral("name"), name}};
        if (cursor)
            variables.insert(QStringLiteral("cursor"), *cursor);
        auto reading = github::graphQLRetryingAt<RawBranchesRepository, "repository?", NullOnError::IsNone>(api, branchesQuery,
                                                                                                      variables, ctx);
        const std::optional<RawBranchesRepository> repository = co_await std::move(reading);
        if (!repository)
            break;
        // The query repeats the default branch on every page; the first one seen is kept.
        if (!branches.defaultBranch && repository->defaultBranchRef)
            branches.defaultBranch = repository->defaultBranchRef->name;
        for (const RawName &node : repository->refs.nodes)
            branches.all.append(node.name);
        const PageInfo &info = repository->refs.pageInfo;
        if (!info.hasNextPage || !info.endCursor || branches.all.size() >= branchLimit)
            break;
        cursor = info.endCursor;
    }
    if (branches.all.size() > branchLimit)
        branches.all.resize(branchLimit);
    co_return branches;
}

// The $ref variable is declared just for the named form. Being non-null, it would make GitHub
// reject a request that leaves it out.
QString branchHeadQuery(bool named)
{
    return QStringLiteral("query($owner: String!, $name: String!") + (named ? QStringLiteral(", $ref: String!") : QString())
        + QStringLiteral(") {\n  repository(owner: $owner, name: $name) { ")
        + (named ? QStringLiteral("ref(qualifiedName: $ref) { name target { oid } }")
                 : QStringLiteral("defaultBranchRef { name target { oid } }"))
        + QStringLiteral(" }\n}");
}

QCoro::Task<HarnessBranchHead> branchHead(GitHubAPI api, QString owner, QString name, std::optional<QString> branch,
                                          RequestContext ctx)
{
    QJsonObject variables{{QStringLiteral("owner"), owner}, {QStringLiteral("name"), name}};
    // GitHub looks the ref up by its qualified name, so "main" is sent as "refs/heads/main". This
    // variable and the query's form both depend on `branch` being set and have to agree.
    if (branch)
        variables.insert(QStringLiteral("ref"), QStringLiteral("refs/heads/") + *branch);
    auto reading = github::graphQLRetryingAt<RawHeadRepository, "repository?", NullOnError::IsNone>(api,
        branchHeadQuery(branch.has_value()), variables, std::move(ctx));
    const std::optional<RawHeadRepository> repository = co_await std::move(reading);
    const std::optional<RawRef> picked
        = repository ? (branch ? repository->ref : repository->defaultBranchRef) : std::nullopt;
    // A null repository and a missing ref both end here, so with a branch given the message names
    // the branch even when the repository itself wasn't found.
    if (!picked) {
        throw APIError::graphQL({branch ? QStringLiteral("Couldn't find the branch %1 in %2/%3.").arg(*branch, owner, name)
                                        : QStringLiteral("Couldn't find %1/%2, or it has no default branch.").arg(owner, name)});
    }
    co_return HarnessBranchHead{picked->name, picked->target.oid};
}

QJsonObject commitInput(const QString &repo, const QString &branch, const QString &expectedHead,
                        const HarnessChange &change)
{
    // For "Add skill\n\nWhy" the break is at 9: the headline is "Add skill", and the rest,
    // "\nWhy", is trimmed to the body "Why". A message with nothing but blanks after the break
    // gets no body.
    const qsizetype lineBreak = change.message.indexOf(u'\n');
    const QString headline = lineBreak < 0 ? change.message : change.message.left(lineBreak);
    QJsonObject message{{QStringLiteral("headline"), headline}};
    if (lineBreak >= 0) {
        const QString body = change.message.mid(lineBreak + 1).trimmed();
        if (!body.isEmpty())
            message.insert(QStringLiteral("body"), body);
    }
    QJsonArray additions, deletions;
    for (auto it = change.files.cbegin(); it != change.files.cend(); ++it) {
        // What counts is whether a text is present, not whether it is empty: an empty string
        // writes an empty file, and none deletes the path. Contents go as base64 of the UTF-8
        // bytes, so "hi\n" becomes "aGkK".
        if (it.value())
            additions.append(QJsonObject{{QStringLiteral("path"), it.key()},
                                         {QStringLiteral("contents"), QString::fromLatin1(it.value()->toUtf8().toBase64())}});
        else
            deletions.append(QJsonObject{{QStringLiteral("path"), it.key()}});
    }
    return QJsonObject{
        {QStringLiteral("branch"),
         QJsonObject{{QStringLiteral("repositoryNameWithOwner"), repo}, {QStringLiteral("branchName"), branch}}},
        {QStringLiteral("message"), message},
        {QStringLiteral("expectedHeadOid"), expectedHead},
        {QStringLiteral("fileChanges"),
         QJsonObject{{QStringLiteral("additions"), additions}, {QStringLiteral("deletions"), deletions}}},
    };
}

QCoro::Task<QString> createCommit(GitHubAPI api, QString repo, QString branch, QString expectedHead,
                                  HarnessChange change, RequestContext ctx)
{
    const QJsonObject variables{{QStringLiteral("input"), commitInput(repo, branch, expectedHead, change)}};
    auto sending = github::graphQLAt<QString, "createCommitOnBranch?.commit?.oid">(api, createCommitMutation, variables,
                                                                            std::move(ctx));
    const std::optional<QString> made = co_await std::move(sending);
    // A reply without a commit id becomes an error, so a returned id means GitHub reported the
    // commit. Errors of the request itself pass through uncaught for the caller to test with
    // isHeadMovedError().
    if (!made)
        throw APIError::graphQL({QStringLiteral("GitHub didn't make the commit.")});
    co_return *made;
}

bool isHeadMovedError(const APIError &error)
{
    if (error.kind() != APIError::Kind::GraphQL)
        return false;
    // The refusal is recognised by its wording, and one matching message among several is enough.
    // An error with no messages doesn't match.
    return std::any_of(error.messages().cbegin(), error.messages().cend(), [](const QString &message) {
        return message.contains(u"expected branch", Qt::CaseInsensitive)
            || message.contains(u"expectedHeadOid", Qt::CaseInsensitive);
    });
}

} // namespace harnessgithub
