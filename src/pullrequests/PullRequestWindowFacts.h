#pragma once

#include "issues/ItemSelections.h"
#include "org/OrgRecords.h"
#include "issues/WorkLogRecords.h"
#include "platform/Theme.h"
#include "worklog/WorkLogHistory.h"

#include <QString>

#include <functional>
#include <optional>

// What the window of one pull request shows before any widget: where it finds the pull request,
// its pill and its titles.

struct PullRequestPill
{
    QString text;
    ThemeColor color = ThemeColor::TextSecondary;

    friend bool operator==(const PullRequestPill &, const PullRequestPill &) = default;
};

namespace pullrequestwindow {

//! The snapshot's pull request of `id`: an open one, else a merged one (a merged pull request the
//! snapshot holds is shown as merged, not as a bare pull request); null without either.
const PullRequest *find(const OrgSnapshot *snapshot, const QString &id);

//! The snapshot pull request's status when there is one; else "Merged" in purple when the work log
//! knows it merged, else "Pull request" in the secondary colour.
PullRequestPill pill(const PullRequest *pull, bool workLogMerged = false);

//! One line of the summary grid: "Opened", "Merged", "Commits", "Reviews".
struct SummaryRow
{
    QString label;
    QString value;
    friend bool operator==(const SummaryRow &, const SummaryRow &) = default;
};
//! The work log's record as the summary grid shows it; `format` writes a date.
QList<SummaryRow> summary(const WorkLogPullRequest &record, const std::function<QString(const QDateTime &)> &format);
//! The record's events, newest first; events of one time keep the order the work log gives them.
QList<WorkLogEvent> activity(const WorkLogPullRequest &record);

//! "acme/api#42", the window's title; none when shown embedded in a page stack.
std::optional<QString> title(const PullRequestReference &reference, bool isEmbedded);
//! The reference's title, as it was when the reference was made.
QString subtitle(const PullRequestReference &reference);

//! The reference of a snapshot pull request in `org`.
PullRequestReference reference(const QString &org, const PullRequest &pull);

} // namespace pullrequestwindow
