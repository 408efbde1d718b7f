#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace issuetext {

//! Turns what the user typed into an FTS5 match expression that every typed word must satisfy.
//!
//! Text between a pair of double quotes is a phrase ("time out" matches those words in that order);
//! every other word matches as a prefix ("time" also finds "timeout"). Words keep only letters,
//! digits (in the Unicode sense) and "_", "-", ".", and lose leading and trailing "-" and "."; a
//! word left empty is dropped, and so is a double quote that has no partner. Each term is written
//! as an FTS5 string, so nothing typed can be read as FTS5 syntax (NEAR, AND, *, brackets, column
//! filters): whatever the text, the expression is valid.
//!
//! None when nothing searchable is left (empty text, only spaces or punctuation).
std::optional<QString> matchExpression(QStringView typed);

//! The terms of matchExpression(typed), in order: each a phrase, written as an FTS5 string
//! ("word"* for a prefix, "the words" for a quoted phrase). The expression is them joined by spaces.
std::optional<QStringList> matchPhrases(QStringView typed);

} // namespace issuetext
