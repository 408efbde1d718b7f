#pragma once

// A large organisation's snapshot made in the shape the simulated GitHub's large world gives: 200
// people in eight teams, 80 repositories, 30,000 open issues with assignees and links, 4,000 open
// and 16,000 merged pull requests with assignees, requested reviewers and closing references, a
// few bots among the authors. The same every run.

#include "org/OrgRecords.h"

#include <QString>

namespace largesnapshot {

constexpr int peopleCount = 200;
constexpr int repoCount = 80;
constexpr int issueCount = 30000;
constexpr int openPullCount = 4000;
constexpr int mergedPullCount = 16000;

//! The login of person `i`.
QString login(int i);

//! The snapshot; person `i`'s picture is at `avatarRoot` followed by `i`.
OrgSnapshot make(const QString &avatarRoot = QStringLiteral("https://avatars/"));

} // namespace largesnapshot
