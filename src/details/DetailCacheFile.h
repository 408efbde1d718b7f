#pragma once

#include "org/OrgRecords.h"

#include <QDateTime>
#include <QMap>
#include <QString>

//! One entry of the detail cache file: an item's detail and when it was fetched.
struct CachedDetail
{
    ItemDetail detail;
    QDateTime fetchedAt;

    friend bool operator==(const CachedDetail &, const CachedDetail &) = default;

    static constexpr auto fields = std::tuple{json::field("detail", &CachedDetail::detail),
                                              json::field("fetchedAt", &CachedDetail::fetchedAt)};
};

//! The detail cache file "Details.json": one object whose members are node ids.
using DetailCacheFile = QMap<QString, CachedDetail>;
