#include "reviews/ReviewedPullRequest.h"

#include "reviews/ReviewReplies.h"

namespace reviews {

ReviewedPullRequest reviewedPullRequest(const replies::Pull &pull)
{
    ReviewedPullRequest result;
    result.title = pull.title;
    result.body = pull.body.value_or(QString());
    if (pull.user)
        result.author = pull.user->login;
    result.headSHA = pull.head.sha;
    result.additions = pull.additions;
    result.deletions = pull.deletions;
    result.state = pull.merged.value_or(false) ? QStringLiteral("merged") : pull.state;
    return result;
}

ReviewedPullRequest::File changedFile(const replies::File &file)
{
    return {file.filename, file.status, file.additions, file.deletions,
            sessionchanges::parseDiff(file.patch.value_or(QString())).rows};
}

QCoro::Task<ReviewedPullRequest> fetchPullRequestForReview(GitHubAPI api, QString repo, qint64 number)
{
    const QString path = QStringLiteral("repos/") + repo + QStringLiteral("/pulls/") + QString::number(number);
    auto pullTask = api.restGet<replies::Pull>(path);
    const replies::Pull pull = co_await std::move(pullTask);
    ReviewedPullRequest result = reviewedPullRequest(pull);
    for (int page = 1; page <= maxFilePages; ++page) {
        auto pageTask = api.restGet<QList<replies::File>>(path + QStringLiteral("/files"),
                                                          {{QStringLiteral("per_page"), QString::number(filesPerPage)},
                                                           {QStringLiteral("page"), QString::number(page)}});
        const QList<replies::File> files = co_await std::move(pageTask);
        for (const replies::File &file : files)
            result.files.append(changedFile(file));
        if (files.size() < filesPerPage)
            break;
    }
    co_return result;
}

} // namespace reviews

const ReviewedPullRequest::File *ReviewedPullRequest::file(const QString &path) const
{
    for (const File &candidate : files)
        if (candidate.path == path)
            return &candidate;
    return nullptr;
}
