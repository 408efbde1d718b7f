#pragma once

// A large organisation's Actions history: runs over 190 days in 80 repositories, four workflows
// each, mostly passing, some failed, cancelled or skipped, one in twenty re-run. The same every run.

#include "actions/ActionsHistory.h"

#include <QDateTime>

namespace largeactions {

constexpr int repoCount = 80;

//! `runs` runs ending at `now`.
ActionsHistory make(const QString &orgLogin, qint64 runs, const QDateTime &now);

//! The floor of work over a history: one pass over every run comparing one string with its
//! repository; returns its own seconds.
double runsFloor(const ActionsHistory &history);

} // namespace largeactions
