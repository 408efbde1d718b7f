#pragma once

#include "foundation/Json.h"
#include "org/OrgConfigNames.h"

#include <QDateTime>
#include <QUuid>

#include <initializer_list>
#include <optional>
#include <string_view>

// Coding helpers shared by the settings record and the values it holds.

//! A UUID as JSON text: written upper-case without braces, read in either case.
struct UuidText
{
    QUuid value;
    friend bool operator==(const UuidText &, const UuidText &) = default;
};
void fromJson(const json::Value &v, UuidText &out);
void toJson(json::Writer &w, const UuidText &id);

//! A date as the object store keeps it: seconds since 2001-01-01 00:00:00 UTC.
struct ReferenceDate
{
    QDateTime value;
    friend bool operator==(const ReferenceDate &, const ReferenceDate &) = default;
};
void fromJson(const json::Value &v, ReferenceDate &out);
void toJson(json::Writer &w, const ReferenceDate &date);

//! A set of names as a JSON array of strings (sorted when written).
void fromJson(const json::Value &v, NameSet &out);
void toJson(json::Writer &w, const NameSet &names);

//! The members of an object that its type does not read yet, kept verbatim so that a record
//! written back keeps them. Empty when there are none.
struct ExtraMembers
{
    //! A JSON object holding just those members, or empty.
    QByteArray object;
    friend bool operator==(const ExtraMembers &, const ExtraMembers &) = default;
};

namespace orgjson {

//! The members of `v` whose names are not in `known`.
ExtraMembers extraMembers(const json::Value &v, std::initializer_list<std::string_view> known);
//! Writes the kept members into the object being written.
void writeExtraMembers(json::Writer &w, const ExtraMembers &extra);
//! `v` must be an object (a value of another kind fails at its path).
void requireObject(const json::Value &v);
//! The text of member `key`, which must be one of `allowed` exactly (letter case included).
QString requiredOneOf(
    const json::Value &v, std::string_view key, std::initializer_list<std::string_view> allowed);
//! The same for an optional member: none when missing or null.
std::optional<QString> optionalOneOf(
    const json::Value &v, std::string_view key, std::initializer_list<std::string_view> allowed);

} // namespace orgjson
