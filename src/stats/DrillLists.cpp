#include "stats/DrillLists.h"

#include "ui/RelativeDateText.h"

#include "metrics/PullRequestTiming.h"

#include <QLocale>

#include <algorithm>

namespace drills {

PullRequestSection pullRequestSection(const QString &title, QList<MetricPullRequest> pullRequests,
                                      const std::optional<Value> &value)
{
    PullRequestSection section{title, {}, {}};
    QList<std::pair<double, qsizetype>> keys;
    keys.reserve(pullRequests.size());
    for (qsizetype i = 0; i < pullRequests.size(); ++i)
        keys.append({value ? (*value)(pullRequests[i]) : double(pullRequests[i].mergedAt.toMSecsSinceEpoch()), i});
    std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    section.pullRequests.reserve(keys.size());
    for (const auto &[key, index] : keys) {
        section.pullRequests.append(pullRequests[index]);
        section.values.append(value ? std::optional(key) : std::nullopt);
    }
    return section;
}

double cycleTimeValue(const MetricPullRequest &pr)
{
    return cycleTime(pr);
}

double firstReviewValue(const MetricPullRequest &pr)
{
    return timeToFirstReview(pr).value_or(0);
}

Value stageValue(CycleStage stage)
{
    return [stage](const MetricPullRequest &pr) { return stageDuration(pr, stage).value_or(0); };
}

namespace {

const QString kMerged = QStringLiteral("Merged pull requests");

QList<MetricPullRequest> mergedOf(const OrgMetrics *metrics)
{
    return metrics ? metrics->merged : QList<MetricPullRequest>{};
}

template<typename Keep>
QList<MetricPullRequest> filtered(const QList<MetricPullRequest> &list, Keep keep)
{
    QList<MetricPullRequest> kept;
    for (const MetricPullRequest &pr : list) {
        if (keep(pr))
            kept.append(pr);
    }
    return kept;
}

} // namespace

PullRequestSection merged(const OrgMetrics *metrics)
{
    return pullRequestSection(kMerged, mergedOf(metrics), std::nullopt);
}

PullRequestSection byCycleTime(const OrgMetrics *metrics)
{
    return pullRequestSection(kMerged, mergedOf(metrics), Value(cycleTimeValue));
}

PullRequestSection byFirstReview(const OrgMetrics *metrics)
{
    return pullRequestSection(kMerged,
                              filtered(mergedOf(metrics), [](const MetricPullRequest &pr) {
                                  return firstReviewBeforeMerge(pr) != nullptr;
                              }),
                              Value(firstReviewValue));
}

PullRequestSection withoutReview(const OrgMetrics *metrics)
{
    return pullRequestSection(kMerged, metrics ? metrics->mergedWithoutReview : QList<MetricPullRequest>{},
                              std::nullopt);
}

PullRequestSection byStage(const OrgMetrics *metrics, CycleStage stage)
{
    return pullRequestSection(kMerged,
                              filtered(mergedOf(metrics), [stage](const MetricPullRequest &pr) {
                                  return stageDuration(pr, stage).has_value();
                              }),
                              stageValue(stage));
}

PullRequestSection ofRepo(const OrgMetrics *metrics, const QString &repo)
{
    return pullRequestSection(
        kMerged, filtered(mergedOf(metrics), [&repo](const MetricPullRequest &pr) { return pr.repo == repo; }),
        Value(cycleTimeValue));
}

PullRequestSection ofWeek(const OrgMetrics *metrics, const QDateTime &start, const IsoCalendar &calendar)
{
    const QDateTime end = calendar.addDays(start, 7);
    QList<MetricPullRequest> list;
    if (metrics && end > start)
        list = metrics->mergedInRange(start, end);
    return pullRequestSection(kMerged, list, Value(cycleTimeValue));
}

QList<ReviewRequestOutcome> orderedOutcomes(QList<ReviewRequestOutcome> outcomes)
{
    const bool allAnswered = std::all_of(outcomes.begin(), outcomes.end(), [](const ReviewRequestOutcome &outcome) {
        return outcome.respondedAt.has_value();
    });
    if (allAnswered) {
        std::stable_sort(outcomes.begin(), outcomes.end(), [](const ReviewRequestOutcome &a, const ReviewRequestOutcome &b) {
            return responseTime(a).value_or(0) > responseTime(b).value_or(0);
        });
    } else {
        std::stable_sort(outcomes.begin(), outcomes.end(), [](const ReviewRequestOutcome &a, const ReviewRequestOutcome &b) {
            return a.requestedAt < b.requestedAt;
        });
    }
    return outcomes;
}

QList<ReviewRequestOutcome> unanswered(const OrgMetrics *metrics)
{
    QList<ReviewRequestOutcome> list;
    if (metrics) {
        for (const ReviewRequestOutcome &outcome : metrics->reviewOutcomes) {
            if (!outcome.respondedAt)
                list.append(outcome);
        }
    }
    return orderedOutcomes(std::move(list));
}

PersonLists person(const OrgMetrics *metrics, const QString &login)
{
    PersonLists lists;
    QList<MetricPullRequest> theirs;
    if (metrics) {
        for (const PendingReview &pending : metrics->pendingReviews) {
            if (pending.login == login)
                lists.waiting.append(pending);
        }
        for (const ReviewRequestOutcome &outcome : metrics->reviewOutcomes) {
            if (outcome.login != login)
                continue;
            (outcome.respondedAt ? lists.answered : lists.notAnswered).append(outcome);
        }
        theirs = filtered(metrics->merged, [&login](const MetricPullRequest &pr) {
            return pr.author && pr.author->login == login;
        });
    }
    lists.notAnswered = orderedOutcomes(std::move(lists.notAnswered));
    lists.answered = orderedOutcomes(std::move(lists.answered));
    lists.merged = pullRequestSection(QStringLiteral("Their merged PRs"), theirs, Value(cycleTimeValue));
    return lists;
}

QStringList outcomeCaption(const ReviewRequestOutcome &outcome, bool showsReviewer, const QLocale &locale)
{
    QStringList pieces;
    if (showsReviewer)
        pieces.append(outcome.login);
    // The abbreviated date and short time ("Dec 7, 2026 at 5:38 AM"), as dates read on hover.
    pieces.append(QStringLiteral("asked ") + relative::helpText(outcome.requestedAt, IsoCalendar::shared().zone, locale));
    if (!outcome.respondedAt)
        pieces.append(QStringLiteral("\u00b7 merged without their review"));
    return pieces;
}

} // namespace drills
