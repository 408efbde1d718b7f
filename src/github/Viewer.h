#pragma once

#include "foundation/Json.h"

#include <QHashFunctions>
#include <QString>
#include <QUrl>

#include <optional>

//! The signed-in GitHub user.
struct Viewer
{
    QString login;
    std::optional<QString> name;
    std::optional<QUrl> avatarUrl;

    friend bool operator==(const Viewer &, const Viewer &) = default;

    //! "login" is required; an absent or null "name" or "avatarUrl" is none, and left out.
    static constexpr auto fields = std::tuple{json::field("login", &Viewer::login),
                                              json::optional("name", &Viewer::name),
                                              json::optional("avatarUrl", &Viewer::avatarUrl)};
};

//! The reply of the profile query, `query { viewer { login name avatarUrl } }`.
struct ViewerReply
{
    Viewer viewer;

    friend bool operator==(const ViewerReply &, const ViewerReply &) = default;

    static constexpr auto fields = std::tuple{json::field("viewer", &ViewerReply::viewer)};
};

//! The profile query that ViewerReply decodes: the sign-in state, the sign-in screen and the
//! organisation list all send exactly this text.
inline const QString viewerQuery = QStringLiteral("query { viewer { login name avatarUrl } }");

template<> struct std::hash<Viewer>
{
    size_t operator()(const Viewer &viewer) const noexcept { return qHash(viewer); }
};
