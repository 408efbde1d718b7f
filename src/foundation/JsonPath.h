#pragma once

// Values read at a key path ("organization?.projectV2?.items"): for replies whose objects only wrap
// the next, read without a record for each.

#include "foundation/Json.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace json {

//! A key path written in code: member names in turn, separated by "." ("organization.projectV2").
//! A name followed by "?" may be absent or null, which ends the walk with none
//! ("organization?.projectV2?.items": no organisation, or no board, is an answer; no items is not).
template <std::size_t N>
struct KeyPath
{
    char text[N] {};

    consteval KeyPath(const char (&path)[N])
    {
        for (std::size_t i = 0; i < N; ++i)
            text[i] = path[i];
    }

    constexpr std::string_view view() const { return {text, N - 1}; }
    // Plain loops rather than string_view::find: GCC's undefined-behaviour sanitizer checks the
    // pointer find returns against null, which no constant expression may do with this object.
    //! Whether some step may end the walk, so that the value at the path is optional.
    constexpr bool mayEnd() const { return indexOf('?') < N - 1; }
    //! The first step's name, without its "?".
    constexpr std::string_view first() const
    {
        const std::string_view step = view().substr(0, indexOf('.'));
        return step.ends_with('?') ? step.substr(0, step.size() - 1) : step;
    }

    //! Where `c` first is in the path; its length when nowhere.
    constexpr std::size_t indexOf(char c) const
    {
        std::size_t i = 0;
        while (i < N - 1 && text[i] != c)
            ++i;
        return i;
    }
};

//! What reading a T at `path` gives: the T, or none when a "?" step may end the walk.
template <KeyPath path, Decodable T>
using AtPath = std::conditional_t<path.mayEnd(), std::optional<T>, T>;

namespace detail {
//! Walks `path` down from `value` into `out`: false when a "?" step is absent or null. A failure
//! names its whole path.
template <Decodable T>
bool readAt(const Value &value, std::string_view path, T &out)
{
    const std::size_t dot = path.find('.');
    std::string_view step = path.substr(0, dot);
    const bool mayEnd = step.ends_with('?');
    if (mayEnd)
        step.remove_suffix(1);
    if (dot == std::string_view::npos) {
        if (!mayEnd) {
            out = value.required<T>(step);
            return true;
        }
        std::optional<T> found = value.optional<T>(step);
        if (found)
            out = std::move(*found);
        return found.has_value();
    }
    // A member found by name keeps its path, which a failure further down names.
    std::optional<Value> child = value.find(step);
    if (mayEnd && (!child || child->isNull()))
        return false;
    if (!child)
        child = value[step]; // fails as missing
    return readAt(*child, path.substr(dot + 1), out);
}
} // namespace detail

//! The T at `path` inside `value` (see KeyPath); none when a "?" step is absent or null. A failure
//! names the whole path: "organization.projectV2.items.nodes[3].title: missing".
template <KeyPath path, Decodable T>
AtPath<path, T> at(const Value &value)
{
    static_assert(!path.view().empty(), "a key path names at least one member");
    if constexpr (path.mayEnd()) {
        T out{};
        if (!detail::readAt(value, path.view(), out))
            return std::nullopt;
        return std::optional<T>(std::in_place, std::move(out));
    } else {
        T out{};
        detail::readAt(value, path.view(), out);
        return out;
    }
}

} // namespace json
