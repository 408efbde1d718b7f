#pragma once

#include "foundation/Errors.h"
#include "foundation/Json.h"
#include "github/GitHubAPI.h"
#include "github/PersonalAccounts.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

//! One entry of a git tree listing.
struct HarnessTreeEntry
{
    QString path;
    QString type;
    QString sha;

    friend bool operator==(const HarnessTreeEntry &, const HarnessTreeEntry &) = default;
    static constexpr auto fields = std::tuple{json::field("path", &HarnessTreeEntry::path),
                                              json::field("type", &HarnessTreeEntry::type),
                                              json::field("sha", &HarnessTreeEntry::sha)};
};

//! A harness repository's branches: names in GitHub's alphabetical order (at most 1000) and the
//! default branch.
struct HarnessBranches
{
    QStringList all;
    std::optional<QString> defaultBranch;

    friend bool operator==(const HarnessBranches &, const HarnessBranches &) = default;
};

//! A branch as GitHub names it, and its head commit.
struct HarnessBranchHead
{
    QString name;
    QString oid;
};

//! One commit to make: the message (headline, then the body after the first line break) and the
//! files, each a whole new text or none to delete it.
struct HarnessChange
{
    QString message;
    QMap<QString, std::optional<QString>> files;
};

//! A harness write that could not be made.
class HarnessWriteError final : public AppError
{
public:
    enum class Kind
    {
        headMoved,
        invalidRepo,
    };
    //! "<repo> changed while Dovrin was writing to it, twice. Try again."
    static HarnessWriteError headMoved(const QString &repo);
    //! "<repo> isn't owner/name."
    static HarnessWriteError invalidRepo(const QString &repo);

    Kind kind() const noexcept { return m_kind; }

private:
    HarnessWriteError(Kind kind, QString sentence)
        : AppError(std::move(sentence))
        , m_kind(kind)
    {
    }
    Kind m_kind;
};

//! The reads and the commit of harness repositories.
namespace harnessgithub {

//! GitHub's REST answer to a tree read, as fetchTree() decodes it.
struct TreeReply
{
    QList<HarnessTreeEntry> tree;
    bool truncated = false;
    static constexpr auto fields = std::tuple{json::field("tree", &TreeReply::tree),
                                              json::field("truncated", &TreeReply::truncated)};
};

//! Batches of blob texts: expressions per request.
inline constexpr qsizetype blobBatchSize = 30;

//! The owner and name of "owner/name" (empty pieces dropped; "acme/harness/" passes); none for
//! any other shape.
std::optional<std::pair<QString, QString>> ownerAndName(const QString &repo);

//! The file entries ("blob") of the whole tree of commit `sha`, in the reply's order.
QCoro::Task<QList<HarnessTreeEntry>> fetchTree(GitHubAPI api, QString repo, QString sha, RequestContext ctx = {});

//! The query of fetchBlobTexts() for `count` expressions.
QString blobTextsQuery(qsizetype count);
//! The text of each "<commit>:<path>" expression, in order; none for a missing object, a
//! folder or a binary file. One request for all of them; none for no expressions.
QCoro::Task<QList<std::optional<QString>>> fetchBlobTexts(GitHubAPI api, QString owner, QString name,
                                                          QStringList expressions, RequestContext ctx = {});

//! The names ("owner/name") of the owner's repositories that are not archived, at most 2000,
//! sorted by the locale ignoring case.
QCoro::Task<QStringList> fetchRepositoryNames(GitHubAPI api, QString login, OwnerKind owner, RequestContext ctx = {});

inline const QString branchesQuery = QStringLiteral(
    "query($owner: String!, $name: String!, $cursor: String) {\n"
    "  repository(owner: $owner, name: $name) {\n"
    "    defaultBranchRef { name }\n"
    "    refs(refPrefix: \"refs/heads/\", first: 100, after: $cursor, orderBy: { field: ALPHABETICAL, direction: ASC }) {\n"
    "      pageInfo { hasNextPage endCursor }\n"
    "      nodes { name }\n"
    "    }\n"
    "  }\n"
    "}");
QCoro::Task<HarnessBranches> fetchBranches(GitHubAPI api, QString owner, QString name, RequestContext ctx = {});

//! The query of branchHead(): the named branch's ref, or the default branch's.
QString branchHeadQuery(bool named);
//! Fails with APIError::graphQL "Couldn't find the branch <b> in <owner>/<name>." or, without a
//! branch, "Couldn't find <owner>/<name>, or it has no default branch.".
QCoro::Task<HarnessBranchHead> branchHead(GitHubAPI api, QString owner, QString name, std::optional<QString> branch,
                                          RequestContext ctx = {});

inline const QString createCommitMutation = QStringLiteral(
    "mutation($input: CreateCommitOnBranchInput!) {\n"
    "  createCommitOnBranch(input: $input) { commit { oid } }\n"
    "}");
//! The mutation's input: headline and body split at the first line break, files as base64
//! additions and deletions.
QJsonObject commitInput(const QString &repo, const QString &branch, const QString &expectedHead,
                        const HarnessChange &change);
//! One createCommitOnBranch against `expectedHead`; the new commit's id. Sent once: a mutation is
//! never repeated behind the user's back.
QCoro::Task<QString> createCommit(GitHubAPI api, QString repo, QString branch, QString expectedHead,
                                  HarnessChange change, RequestContext ctx = {});

//! GitHub refused a commit because the branch no longer points at the expected head.
bool isHeadMovedError(const APIError &error);

} // namespace harnessgithub
