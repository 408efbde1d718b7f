#pragma once

// A large organisation's delivery history made in the shape the simulated GitHub's large world
// gives: 20,000 merged pull requests over 80 repositories and 200 people, a year and a half of
// weeks, each with its first commit, ready time, reviews and review requests. The same every run.

#include "metrics/MetricRecords.h"

#include <QDateTime>
#include <QStringList>

namespace largemetrics {

constexpr int pullRequestCount = 20000;
constexpr int repoCount = 80;
constexpr int peopleCount = 200;

//! The instant the history was last synced: the "now" of its numbers.
QDateTime syncedAt();
MetricsHistory make(const QString &orgLogin);
//! The logins the history's authors and reviewers are drawn from.
QStringList people();
//! The floor the delivery benchmarks are measured against: one pass over every pull request of
//! `history`, reading its merge time; its seconds.
double mergeTimesFloor(const MetricsHistory &history);

} // namespace largemetrics
