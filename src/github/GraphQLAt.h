#pragma once

// GraphQL replies read at a key path, for a reply that needs no record of its own:
//
//     std::optional<RawBoard> board = co_await github::graphQLRetryingAt<RawBoard, "organization?.projectV2?",
//                                                                        NullOnError::IsNone>(api, document, variables);
//
// A decoding failure names the whole path ("data.organization.projectV2.title: missing").

#include "foundation/JsonPath.h"
#include "github/GitHubAPI.h"

#include <QJsonObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <array>
#include <string_view>
#include <utility>

//! What an error that nulls the first member of a reply's data says, when that member is read at a
//! key path whose first step may be null ("organization?"): that the request failed (the error's
//! message is the failure), or that there is none, as a null without an error says.
enum class NullOnError : quint8
{
    Fails,
    IsNone,
};

namespace github {

namespace detail {
//! A reply's data read at a key path: the envelope of a reply without a record of its own.
template<json::KeyPath path, class T, NullOnError onError>
struct DataAt
{
    json::AtPath<path, T> value {};

    static_assert(onError == NullOnError::Fails || path.mayEnd(),
                  "only a first step that may be null can be null on an error");
    static constexpr auto nullableOnError = [] {
        if constexpr (onError == NullOnError::IsNone)
            return std::array{path.first()};
        else
            return std::array<std::string_view, 0>{};
    }();

    friend void fromJson(const json::Value &data, DataAt &out) { out.value = json::at<path, T>(data); }
};

template<class Envelope>
QCoro::Task<decltype(Envelope::value)> unwrapped(QCoro::Task<Envelope> reading)
{
    Envelope envelope = co_await std::move(reading);
    co_return std::move(envelope.value);
}
} // namespace detail

//! GitHubAPI::graphQL() reading the reply's data at `path` as a T.
template<class T, json::KeyPath path, NullOnError onError = NullOnError::Fails>
QCoro::Task<json::AtPath<path, T>> graphQLAt(const GitHubAPI &api, QString query, QJsonObject variables = {},
                                             RequestContext ctx = {})
{
    return detail::unwrapped(
        api.graphQL<detail::DataAt<path, T, onError>>(std::move(query), std::move(variables), std::move(ctx)));
}

//! GitHubAPI::graphQLRetrying() reading the reply's data at `path` as a T.
template<class T, json::KeyPath path, NullOnError onError = NullOnError::Fails>
QCoro::Task<json::AtPath<path, T>> graphQLRetryingAt(const GitHubAPI &api, QString query, QJsonObject variables = {},
                                                     RequestContext ctx = {})
{
    return detail::unwrapped(
        api.graphQLRetrying<detail::DataAt<path, T, onError>>(std::move(query), std::move(variables), std::move(ctx)));
}

} // namespace github
