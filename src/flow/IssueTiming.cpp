/*
 * Turns an issue's status moves into spans of work and derives its time measures from them. The
 * constructor does the clock work in one pass and, if that gives no span, may fall back to linked
 * pull requests. The measures then read the stored spans and the record behind the pointer, and
 * change nothing. Moves are taken in list order without sorting, so they must come oldest first.
 */
#include "flow/IssueTiming.h"

#include "foundation/Dates.h"

#include <QSet>

#include <algorithm>

IssueTiming::IssueTiming(const IssueRecord &record, const IssueWorkflow &workflow, const QDateTime &now)
    : m_record(&record)
{
    const QDateTime end = record.closedAt.value_or(now);
    // A closed issue's clock stops at its close: a move out of progress days after the close (the
    // board tidied up later) would otherwise count those days as work.
    const auto closeSpan = [&](const QDateTime &start, const QDateTime &at) {
        // A move out stamped before the move in gives a zero-length span, not a negative one. Such
        // a span still counts as a span, so it rules out the pull request fallback.
        QDateTime stop = std::max(start, at);
        if (record.closedAt) {
            if (start >= *record.closedAt)
                return;
            stop = std::min(stop, *record.closedAt);
        }
        m_intervals.append({start, stop});
    };

    std::optional<QDateTime> running;
    for (const IssueStatusChange &change : record.statusChanges) {
        if (!issuetiming::countsForWorkflow(change, workflow))
            continue;
        m_currentStatus = change.status;
        if (workflow.isInProgressStatus(change.status)) {
            // Only the first move in starts the clock: in at 10:00, on to another in-progress
            // status at 12:00 and out at 15:00 is one span of 5 hours.
            if (!running)
                running = change.at;
        } else if (running) {
            closeSpan(*running, change.at);
            running.reset();
        }
    }
    if (running && *running < end)
        m_intervals.append({*running, end});
    // An open issue whose move in is not before now is in progress yet has no span, so callers
    // must not assume a first span.
    m_isInProgress = record.isOpen() && running.has_value();

    if (!m_intervals.isEmpty() || !workflow.fallBackToPullRequests || record.linkedPullRequests.isEmpty())
        return;
    QDateTime earliest = record.linkedPullRequests.first().createdAt;
    bool anyOpen = false;
    for (const IssueLinkedPullRequest &pr : record.linkedPullRequests) {
        earliest = std::min(earliest, pr.createdAt);
        anyOpen = anyOpen || pr.state == QLatin1String("OPEN");
    }
    if (!(earliest < end))
        return;
    if (record.isOpen()) {
        if (anyOpen) {
            // The span starts at the earliest linked pull request, even when only a later one is
            // open.
            m_intervals = {{earliest, end}};
            m_isInProgress = true;
        } else {
            m_isInProgress = false;
        }
    } else {
        m_intervals = {{earliest, end}};
    }
}

std::optional<double> IssueTiming::timeInProgress() const
{
    if (m_intervals.isEmpty())
        return std::nullopt;
    double total = 0;
    for (const Span &span : m_intervals)
        total += span.seconds();
    return total;
}

std::optional<double> IssueTiming::leadTime() const
{
    if (!m_record->closedAt)
        return std::nullopt;
    return double(m_record->createdAt.msecsTo(*m_record->closedAt)) / 1000.0;
}

std::optional<double> IssueTiming::flowEfficiency(const IsoCalendar &calendar) const
{
    if (m_intervals.isEmpty() || m_record->linkedPullRequests.isEmpty())
        return std::nullopt;
    QSet<QDate> days;
    for (const Span &span : m_intervals) {
        QDateTime day = calendar.startOfDay(span.start);
        // The end is included, so a span ending exactly at midnight also counts the day that
        // starts then.
        while (day <= span.end) {
            days.insert(dates::localDate(day, calendar.zone));
            const QDateTime next = calendar.addDays(day, 1);
            if (next <= day)
                break;
            day = calendar.startOfDay(next);
        }
    }
    if (days.isEmpty())
        return std::nullopt;
    // Days count once however much happened on them: spans over 4 days with three activities on
    // one and one on another give 2 / 4 = 0.5.
    qsizetype active = 0;
    QSet<QDate> seen;
    for (const IssueLinkedPullRequest &pr : m_record->linkedPullRequests) {
        for (const QDateTime &at : pr.activityAt) {
            const QDate day = dates::localDate(at, calendar.zone);
            if (days.contains(day) && !seen.contains(day)) {
                seen.insert(day);
                ++active;
            }
        }
    }
    return double(active) / double(days.size());
}

std::optional<double> IssueTiming::scopeCreep() const
{
    if (m_intervals.isEmpty() || m_record->subIssuesAddedAt.isEmpty())
        return std::nullopt;
    const QDateTime &start = m_intervals.first().start;
    // A sub-issue added at the very start of the first span is not creep; 1 of 4 added later gives
    // 0.25.
    const auto after = std::count_if(m_record->subIssuesAddedAt.begin(), m_record->subIssuesAddedAt.end(),
                                     [&](const QDateTime &at) { return at > start; });
    return double(after) / double(m_record->subIssuesAddedAt.size());
}
