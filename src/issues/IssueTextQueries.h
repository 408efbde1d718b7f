#pragma once

#include "github/GitHubAPI.h"
#include "github/PersonalAccounts.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

// The GitHub reads behind the issue text index: which issues changed since a moment (ids only),
// and the descriptions and recent comments of a batch of issues by node id.

namespace issuetextqueries {

//! Ids of changed issues are read 100 a page, up to GitHub's 1000 per search.
inline constexpr int changedIdsPageSize = 100;
inline constexpr qsizetype changedIdsLimit = 1000;
//! How many of an issue's latest comments are read.
inline constexpr int commentsRead = 20;

//! The read of descriptions and last comments; its variable "ids" lists issue node ids.
const QString &issueTextsQuery();
//! The node selection of the changed-ids search.
const QString &changedIdsFragment();
//! A moment as GitHub's search reads it: ISO 8601 in UTC with seconds, the zone written "+00:00".
QString searchMoment(const QDateTime &at);
//! "org:<login> archived:false is:issue updated:>=<from>" ("user:" for a personal account); with
//! `to`, the closed window "updated:<from>..<to>" instead.
QString changedIssuesSearch(QStringView login, OwnerKind owner, const QDateTime &from,
                            const std::optional<QDateTime> &to = std::nullopt);
//! The comments as one text: "@login: body" per comment ("@someone" without an author), in the
//! order given, separated by blank lines.
struct CommentLine
{
    std::optional<QString> author;
    QString body;
};
QString commentsText(const QList<CommentLine> &comments);

} // namespace issuetextqueries

//! One issue's texts as GitHub gives them for the index.
struct FetchedIssueText
{
    QString id;
    QString body;
    //! The last comments, as issuetextqueries::commentsText() writes them.
    QString comments;
    QDateTime updatedAt;

    friend bool operator==(const FetchedIssueText &, const FetchedIssueText &) = default;
};

//! The descriptions and last 20 comments of the issues with these node ids (at most 100), in the
//! order GitHub answers. Ids that resolve to nothing, or to something else than an issue, are left
//! out. Sent once, without retries; fails with APIError.
QCoro::Task<QList<FetchedIssueText>> fetchIssueTexts(GitHubAPI api, QStringList ids, RequestContext ctx = {});

//! The ids one changed-issues search gave, and whether they are all it matched.
struct ChangedIssueIds
{
    //! In page order, at most 1000; nodes that are no issue are left out.
    QStringList ids;
    //! False when the search matched more than it returns: GitHub's count on the first page
    //! says so (then no further page is read), or the 1000th id came with more pages to go.
    bool complete = true;

    friend bool operator==(const ChangedIssueIds &, const ChangedIssueIds &) = default;
};

//! Pages through the search `search` (a complete search text) for issue ids, up to 1000. With
//! `stopWhenOver`, a first page that counts more than 1000 matches ends the read at once, with no
//! ids and `complete` false. Retries GitHub's gateway failures as every read does; fails with
//! APIError, and nothing partial comes back.
QCoro::Task<ChangedIssueIds> fetchChangedIssueIds(GitHubAPI api, QString search, RequestContext ctx = {},
                                                  bool stopWhenOver = false);
