#pragma once

#include "github/GitHubAPI.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <utility>

// Writes to issues on GitHub that the pages ask for after the user confirmed them. Each is one
// attempt: a write is never repeated behind the user's back.
namespace github {

//! The lookup of a repository's node id and its first 100 labels.
extern const QString repositoryLabelsQuery;
//! The mutation that creates one issue from an input object.
extern const QString createIssueMutation;
//! The mutation that links one issue under another.
extern const QString addSubIssueMutation;
//! The mutation that closes one issue, by node id, as completed.
extern const QString closeIssueMutation;

//! An issue GitHub created.
struct CreatedIssue
{
    QString id;
    qint64 number = 0;
    QUrl url;
    //! The names asked for that the repository has no label of, as asked, each once: the issue
    //! was made without them, and the caller says so.
    QStringList unknownLabels;

    static constexpr auto fields = std::tuple{json::field("id", &CreatedIssue::id),
                                              json::field("number", &CreatedIssue::number),
                                              json::field("url", &CreatedIssue::url)};
    friend bool operator==(const CreatedIssue &, const CreatedIssue &) = default;
};

//! "acme/widgets" as its two pieces, empty pieces dropped ("acme//widgets/" too); none unless
//! exactly two remain.
std::optional<std::pair<QString, QString>> ownerAndName(const QString &repository);

//! Creates an issue in `repository` ("owner/name"): looks up the repository and its labels, keeps
//! the labels whose names match `labels` ignoring case, and creates the issue with them; the names
//! that match none come back in `unknownLabels`. Fails with "… isn't owner/name" before sending anything, and with
//! "Couldn't find …" for a repository GitHub does not resolve.
QCoro::Task<CreatedIssue> createIssue(GitHubAPI api, QString repository, QString title, QString body,
                                      QStringList labels);

//! Links `child` under `parent` (both node ids) as its sub-issue. Fails unless GitHub's reply
//! carries the payload, so a refusal beside data never passes for done.
QCoro::Task<> addSubIssue(GitHubAPI api, QString parent, QString child);

//! Closes the issue as completed. Fails, with GitHub's sentence when it gave one, unless the reply
//! carries the closed issue.
QCoro::Task<> closeIssue(GitHubAPI api, QString issueId);

} // namespace github
