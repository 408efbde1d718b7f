#include "reviews/ReviewedPullRequest.h"

#include "foundation/Json.h"

namespace reviews {

namespace {

// GitHub's REST answers as the review reads them; each is turned at once into ReviewedPullRequest.
struct Pull
{
    struct User
    {
        QString login;
        static constexpr auto fields = std::tuple{json::field("login", &User::login)};
    };
    struct Ref
    {
        QString sha;
        static constexpr auto fields = std::tuple{json::field("sha", &Ref::sha)};
    };

    QString title;
    std::optional<QString> body;
    std::optional<User> user;
    Ref head;
    int additions = 0;
    int deletions = 0;
    QString state;
    std::optional<bool> merged;

    static constexpr auto fields = std::tuple{
        json::field("title", &Pull::title),         json::optional("body", &Pull::body),
        json::optional("user", &Pull::user),        json::field("head", &Pull::head),
        json::field("additions", &Pull::additions), json::field("deletions", &Pull::deletions),
        json::field("state", &Pull::state),         json::optional("merged", &Pull::merged)};
};

struct File
{
    QString filename;
    QString status;
    int additions = 0;
    int deletions = 0;
    std::optional<QString> patch;

    static constexpr auto fields = std::tuple{json::field("filename", &File::filename), json::field("status", &File::status),
                                              json::field("additions", &File::additions),
                                              json::field("deletions", &File::deletions), json::optional("patch", &File::patch)};
};

} // namespace

QCoro::Task<ReviewedPullRequest> fetchPullRequestForReview(GitHubAPI api, QString repo, qint64 number)
{
    const QString path = QStringLiteral("repos/") + repo + QStringLiteral("/pulls/") + QString::number(number);
    auto pullTask = api.restGet<Pull>(path);
    const Pull pull = co_await std::move(pullTask);
    ReviewedPullRequest result;
    result.title = pull.title;
    result.body = pull.body.value_or(QString());
    if (pull.user)
        result.author = pull.user->login;
    result.headSHA = pull.head.sha;
    result.additions = pull.additions;
    result.deletions = pull.deletions;
    result.state = pull.merged.value_or(false) ? QStringLiteral("merged") : pull.state;
    for (int page = 1; page <= maxFilePages; ++page) {
        auto pageTask = api.restGet<QList<File>>(path + QStringLiteral("/files"),
                                                 {{QStringLiteral("per_page"), QString::number(filesPerPage)},
                                                  {QStringLiteral("page"), QString::number(page)}});
        const QList<File> files = co_await std::move(pageTask);
        for (const File &file : files)
            result.files.append({file.filename, file.status, file.additions, file.deletions,
                                 sessionchanges::parseDiff(file.patch.value_or(QString())).rows});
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
