// An organisation's delivery history (merged pull requests with their reviews and the weekly
// opened counts), read as the metrics store reads its cache file, and the numbers of a window
// worked out from it as the delivery report does.
#include "FuzzCheck.h"

#include "metrics/DeliveryComputation.h"
#include "metrics/MetricRecords.h"

#include <QTimeZone>

#include <algorithm>

namespace {

// A "now" after what the history holds, within the years the program runs in: the numbers are
// worked out at the present, whatever the file says.
QDateTime nowAfter(const MetricsHistory &history)
{
    const QDateTime earliest(QDate(2008, 1, 1), QTime(0, 0), QTimeZone::utc());
    const QDateTime latest(QDate(2100, 1, 1), QTime(0, 0), QTimeZone::utc());
    QDateTime now = earliest;
    for (const MetricPullRequest &pr : history.pullRequests) {
        if (pr.mergedAt.isValid() && pr.mergedAt > now)
            now = pr.mergedAt;
    }
    return std::min(now, latest).addDays(1);
}

void checkNumbers(const MetricsHistory &history, const MergeOrder &order, qint64 windowCode, const QDateTime &now)
{
    DeliveryInputs inputs;
    inputs.window.code = windowCode;
    const OrgMetrics numbers = computeOrgMetrics(order, inputs, now);
    fuzz::check(numbers.merged.size() <= history.pullRequests.size(), "more merged than the history holds");
    fuzz::check(numbers.interval.start <= numbers.interval.end, "a window that ends before it starts");
    for (const MetricPullRequest &pr : numbers.merged)
        fuzz::check(pr.mergedAt >= numbers.interval.start && pr.mergedAt <= numbers.interval.end,
                    "a pull request counted outside its window", pr.id.toUtf8());
    fuzz::check(std::is_sorted(numbers.merged.begin(), numbers.merged.end(),
                               [](const MetricPullRequest &a, const MetricPullRequest &b) { return a.mergedAt > b.mergedAt; }),
                "merged pull requests not newest first");
    fuzz::check(numbers.mergedWithoutReview.size() <= numbers.merged.size(), "more merged without review than merged");
    fuzz::check(std::is_sorted(numbers.pendingReviews.begin(), numbers.pendingReviews.end(),
                               [](const PendingReview &a, const PendingReview &b) { return a.since < b.since; }),
                "pending reviews not earliest first");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray input = fuzz::bytes(data, size);
    // The store gives the parser room behind the bytes; that path reads differently.
    json::reserveForParse(input);
    const auto history = fuzz::decodeStored<MetricsHistory>(input);
    // The store uses a history of its own format only.
    if (!history || !history->hasCurrentFormat())
        return 0;
    const MergeOrder order(*history, 1);
    fuzz::check(qsizetype(order.entries().size()) <= history->pullRequests.size(), "the merge order added pull requests");
    fuzz::check(std::is_sorted(order.entries().begin(), order.entries().end(),
                               [](const MergeOrder::Entry &a, const MergeOrder::Entry &b) { return a.mergedMSecs < b.mergedMSecs; }),
                "the merge order is out of order");
    const QDateTime now = nowAfter(*history);
    checkNumbers(*history, order, 30, now);
    checkNumbers(*history, order, MetricsWindow::calendarChoices().back(), now);
    return 0;
}
