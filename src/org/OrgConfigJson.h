#pragma once

#include "foundation/Json.h"
#include "org/OrgConfigNames.h"

// Coding shared by the settings record and the values it holds.

//! A set of names as a JSON array of strings (sorted when written).
void fromJson(const json::Value &v, NameSet &out);
void toJson(json::Writer &w, const NameSet &names);

//! The members of an object that its type does not read yet, kept verbatim so that a record
//! written back keeps them. Empty when there are none.
using ExtraMembers = json::ExtraMembers;
