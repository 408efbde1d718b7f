#pragma once

// A large organisation's issue history made in the shape the simulated GitHub's large world gives:
// 30,000 issues over 80 repositories and 200 people, 8 boards with a Status, selects, a number, a
// date, an iteration and a text field, Status moves, assignments, reopenings, sub-issues and closing
// pull requests with their commits and reviews. The same every run.

#include "issues/IssueRecords.h"

#include <optional>

namespace largehistory {

constexpr int issueCount = 30000;
constexpr int repoCount = 80;
constexpr int peopleCount = 200;
constexpr int boardCount = 8;

IssueHistory make(const QString &orgLogin);

//! Writes make()'s history through the issue store, as a sync would, into the store's cache file;
//! the store's sentence when the write failed.
std::optional<QString> writeCache(const QString &orgLogin);

} // namespace largehistory
