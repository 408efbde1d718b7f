#pragma once

#include "foundation/Json.h"

#include <QList>
#include <QString>

#include <optional>

//! The "pageInfo" of a connection read page by page.
struct PageInfo
{
    bool hasNextPage = false;
    std::optional<QString> endCursor;

    friend bool operator==(const PageInfo &, const PageInfo &) = default;

    static constexpr auto fields = std::tuple{json::field("hasNextPage", &PageInfo::hasNextPage),
                                              json::optional("endCursor", &PageInfo::endCursor)};
};

//! A connection read page by page: pass `pageInfo.endCursor` back as the next page's cursor while
//! `pageInfo.hasNextPage` is true. `totalCount` (a connection's own total) and `issueCount` (a
//! search's number of matches) are there when the query selects them.
template<class Node>
struct PagedConnection
{
    PageInfo pageInfo;
    QList<Node> nodes;
    std::optional<qint64> totalCount;
    std::optional<qint64> issueCount;

    friend bool operator==(const PagedConnection &, const PagedConnection &) = default;

    static constexpr auto fields = std::tuple{json::field("pageInfo", &PagedConnection::pageInfo),
                                              json::field("nodes", &PagedConnection::nodes),
                                              json::optional("totalCount", &PagedConnection::totalCount),
                                              json::optional("issueCount", &PagedConnection::issueCount)};
};

//! A connection read in one piece, such as the assignees of an issue.
template<class Node>
struct Connection
{
    QList<Node> nodes;

    friend bool operator==(const Connection &, const Connection &) = default;

    static constexpr auto fields = std::tuple{json::field("nodes", &Connection::nodes)};
};
