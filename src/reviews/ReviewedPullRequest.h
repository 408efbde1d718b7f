#pragma once

#include "github/GitHubAPI.h"
#include "sessions/SessionChangesRecords.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>

#include <optional>

//! A pull request as a review reads it over REST: its own fields, the head commit a review is
//! posted on, and its changed files with their diffs parsed once into rows.
struct ReviewedPullRequest
{
    struct File
    {
        QString path;
        //! As GitHub sends it: "added", "modified", "removed", "renamed", …
        QString status;
        int additions = 0;
        int deletions = 0;
        //! The parsed patch; no rows when GitHub sent no patch (a binary or huge file).
        QList<DiffLine> lines;

        friend bool operator==(const File &, const File &) = default;
    };

    QString title;
    QString body;
    std::optional<QString> author;
    QString headSHA;
    int additions = 0;
    int deletions = 0;
    //! "merged" when merged, else GitHub's "open" or "closed".
    QString state;
    //! In GitHub's order, pages joined.
    QList<File> files;

    //! The first changed file with exactly this path; null when none.
    const File *file(const QString &path) const;

    friend bool operator==(const ReviewedPullRequest &, const ReviewedPullRequest &) = default;
};

namespace reviews {

namespace replies {
struct Pull;
struct File;
} // namespace replies

//! The pull request's own fields as the review keeps them: "merged" for a merged one, else
//! GitHub's state; no files yet.
ReviewedPullRequest reviewedPullRequest(const replies::Pull &pull);
//! One changed file of a files page, its patch parsed into rows (none without a patch).
ReviewedPullRequest::File changedFile(const replies::File &file);

//! Files are read 100 a page, at most 30 pages, so at most 3,000 files (as GitHub lists them).
inline constexpr int filesPerPage = 100;
inline constexpr int maxFilePages = 30;

//! Reads the pull request `number` of `repo` ("owner/name") and its changed files page by page,
//! stopping after a short page or page 30. Any failed request fails the whole load with its
//! APIError; nothing partial is returned.
QCoro::Task<ReviewedPullRequest> fetchPullRequestForReview(GitHubAPI api, QString repo, qint64 number);

} // namespace reviews
