#pragma once

#include "foundation/Json.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// GitHub's REST answers as the review reads them (snake_case keys read as lowerCamelCase): the pull
// request, a page of its changed files, a page of its reviews and the answer to a posted review.
namespace reviews::replies {

struct User
{
    QString login;
    static constexpr auto fields = std::tuple{json::field("login", &User::login)};
};

struct Pull
{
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

//! One review of GET …/reviews, as far as a lost post is recognised by it.
struct ListedReview
{
    std::optional<User> user;
    std::optional<QString> body;
    std::optional<QString> commitId;
    std::optional<QUrl> htmlUrl;

    static constexpr auto fields = std::tuple{json::optional("user", &ListedReview::user), json::optional("body", &ListedReview::body),
                                              json::optional("commitId", &ListedReview::commitId),
                                              json::optional("htmlUrl", &ListedReview::htmlUrl)};
};

//! GitHub's answer to a posted review; only its page is read.
struct Posted
{
    std::optional<QUrl> htmlUrl;
    static constexpr auto fields = std::tuple{json::optional("htmlUrl", &Posted::htmlUrl)};
};

} // namespace reviews::replies
