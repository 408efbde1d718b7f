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
};

size_t qHash(const Viewer &viewer, size_t seed = 0) noexcept;

//! "login" is required; an absent or null "name" or "avatarUrl" is none.
void fromJson(const json::Value &v, Viewer &out);
//! A name or avatar URL that is none is left out.
void toJson(json::Writer &w, const Viewer &viewer);

//! The reply of the profile query, `query { viewer { login name avatarUrl } }`.
struct ViewerReply
{
    Viewer viewer;

    friend bool operator==(const ViewerReply &, const ViewerReply &) = default;
};

void fromJson(const json::Value &v, ViewerReply &out);
void toJson(json::Writer &w, const ViewerReply &reply);

//! The profile query that ViewerReply decodes: the sign-in state, the sign-in screen and the
//! organisation list all send exactly this text.
inline const QString viewerQuery = QStringLiteral("query { viewer { login name avatarUrl } }");

template<> struct std::hash<Viewer>
{
    size_t operator()(const Viewer &viewer) const noexcept { return qHash(viewer); }
};
