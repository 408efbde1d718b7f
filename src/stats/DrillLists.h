#pragma once

#include "metrics/MetricStats.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The lists behind a drill-down of the delivery numbers: merged pull requests ordered by the
// duration they show, review requests ordered by their answer, and one person's four lists. Worked
// out from the window's OrgMetrics whenever a column is drawn; an absent OrgMetrics gives empty
// lists.
namespace drills {

//! How long a merged pull request took in what a list is about, in seconds.
using Value = std::function<double(const MetricPullRequest &)>;

//! A titled list of merged pull requests with the value each row shows (none: no value shown).
struct PullRequestSection
{
    QString title;
    QList<MetricPullRequest> pullRequests;
    QList<std::optional<double>> values;
};

//! The pull requests ordered by `value`, largest first, or without one by merge, newest first;
//! equal keys keep their given order.
PullRequestSection pullRequestSection(const QString &title, QList<MetricPullRequest> pullRequests,
                                      const std::optional<Value> &value);

//! The values the drill lists show.
double cycleTimeValue(const MetricPullRequest &pr);
double firstReviewValue(const MetricPullRequest &pr);
Value stageValue(CycleStage stage);

//! "Merged pull requests" of the window: all, by cycle time, by time to first review (those
//! reviewed before their merge), without a review, by one stage (those that have it), of one
//! repository (exact name), of the week that starts at `start`.
PullRequestSection merged(const OrgMetrics *metrics);
PullRequestSection byCycleTime(const OrgMetrics *metrics);
PullRequestSection byFirstReview(const OrgMetrics *metrics);
PullRequestSection withoutReview(const OrgMetrics *metrics);
PullRequestSection byStage(const OrgMetrics *metrics, CycleStage stage);
PullRequestSection ofRepo(const OrgMetrics *metrics, const QString &repo);
PullRequestSection ofWeek(const OrgMetrics *metrics, const QDateTime &start,
                          const IsoCalendar &calendar = IsoCalendar::shared());

//! Review requests in the order a section shows them: slowest answer first when every one was
//! answered, else oldest request first; equal keys keep their given order. (Mixing the two keys
//! pair by pair would not be an order at all once answered and unanswered requests meet.)
QList<ReviewRequestOutcome> orderedOutcomes(QList<ReviewRequestOutcome> outcomes);
//! Requests never answered before their merge, oldest first.
QList<ReviewRequestOutcome> unanswered(const OrgMetrics *metrics);

//! What one person's drill lists.
struct PersonLists
{
    QList<PendingReview> waiting;
    QList<ReviewRequestOutcome> notAnswered;
    QList<ReviewRequestOutcome> answered;
    PullRequestSection merged;
};
PersonLists person(const OrgMetrics *metrics, const QString &login);

//! The caption line of a review request: "asked 3 Mar 2025, 10:00", and "· merged without their
//! review" when unanswered; the reviewer first when shown.
QStringList outcomeCaption(const ReviewRequestOutcome &outcome, bool showsReviewer, const QLocale &locale = QLocale());

} // namespace drills
