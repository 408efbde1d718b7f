#pragma once

#include "metrics/MetricRecords.h"
#include "metrics/MetricStats.h"

#include <QDateTime>

#include <array>
#include <optional>

// How one merged pull request is timed. Every number of a window is built from these rules, and
// pages that show a single pull request call the same ones, so a row always agrees with the median
// it feeds. Durations are seconds; an absent value and 0 differ.

//! None when either end is absent; a negative (or not-a-number) span is 0, never "no value".
std::optional<double> nonNegativeInterval(const std::optional<QDateTime> &start, const std::optional<QDateTime> &end);

//! When it was marked ready for review, else when it was opened.
QDateTime readyTime(const MetricPullRequest &pr);
//! The earlier of its opening and its first commit (the opening when there is no first commit).
QDateTime cycleStart(const MetricPullRequest &pr);
//! Cycle start to merge, not clamped.
double cycleTime(const MetricPullRequest &pr);
//! Changed lines: additions + deletions.
qint64 changedLines(const MetricPullRequest &pr);
//! 401 changed lines or more.
bool isLarge(const MetricPullRequest &pr);
//! The first review submitted at or before the merge, in stored order; null when none.
const MetricReview *firstReviewBeforeMerge(const MetricPullRequest &pr);

//! Every duration of one merged pull request, worked out together: the first review and the final
//! approval are looked for once, and instants compare as milliseconds. The functions below give the
//! same values one at a time.
struct PullRequestTimes
{
    double cycleTime = 0;
    std::optional<double> timeToFirstReview;
    std::array<std::optional<double>, cycleStageCount> stages{};
    //! Whether a review came at or before the merge.
    bool reviewedBeforeMerge = false;

    const std::optional<double> &stage(CycleStage stage) const { return stages[std::size_t(stage)]; }
};
PullRequestTimes pullRequestTimes(const MetricPullRequest &pr);

//! Coding: cycle start → ready; waiting: ready → first review; rework: first review → final
//! approval; merging: final approval → merge. None when an end is missing.
std::optional<double> stageDuration(const MetricPullRequest &pr, CycleStage stage);
//! Ready → first review before the merge, 0 when negative; none without a review before the merge.
std::optional<double> timeToFirstReview(const MetricPullRequest &pr);
//! A large pull request merged without review, or whose first review was an approval less than
//! fifteen minutes after it was ready (a review before that counts as quick).
bool isRushed(const MetricPullRequest &pr);
//! From the later of the request and the pull request's ready time to the answer, 0 when negative;
//! none when unanswered.
std::optional<double> responseTime(const ReviewRequestOutcome &outcome);
