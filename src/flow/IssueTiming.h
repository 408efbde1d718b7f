#pragma once

#include "foundation/IsoCalendar.h"
#include "issues/IssueRecords.h"
#include "issues/IssueWorkflow.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

//! The in-progress clock of one issue: the spans in which it stood in an in-progress board status
//! (or, failing that and when the workflow says so, from its first linked pull request), whether it
//! runs now, and the status it last moved to; with the measures read off it. Computed once and never
//! changed; it looks at its record where it lies, so the record must outlive it.
class IssueTiming
{
public:
    struct Span
    {
        QDateTime start;
        QDateTime end;
        //! Seconds from start to end.
        double seconds() const { return double(start.msecsTo(end)) / 1000.0; }
        //! Ends included.
        bool contains(const QDateTime &instant) const { return start <= instant && instant <= end; }
        friend bool operator==(const Span &, const Span &) = default;
    };

    //! The timing of `record` under `workflow`, a running clock ending at `now`. It reads `record`,
    //! which must outlive it: a temporary would be gone before the first question.
    IssueTiming(const IssueRecord &record, const IssueWorkflow &workflow, const QDateTime &now);
    IssueTiming(IssueRecord &&, const IssueWorkflow &, const QDateTime &) = delete;

    const IssueRecord &record() const { return *m_record; }
    const QString &id() const { return m_record->id; }
    //! In time order; empty when the issue never counted as in progress.
    const QList<Span> &intervals() const { return m_intervals; }
    //! Open, with its clock running.
    bool isInProgress() const { return m_isInProgress; }
    //! The status of the last move on the workflow's board.
    const std::optional<QString> &currentStatus() const { return m_currentStatus; }

    //! The sum of the spans, in seconds; none without spans.
    std::optional<double> timeInProgress() const;
    //! Closing minus creation, in seconds; none while open.
    std::optional<double> leadTime() const;
    //! The share of in-progress days (in the calendar's zone) on which a linked pull request saw a
    //! commit or a review; none without spans or linked pull requests.
    std::optional<double> flowEfficiency(const IsoCalendar &calendar = IsoCalendar::shared()) const;
    //! The share of sub-issues added after work began; none without spans or sub-issues.
    std::optional<double> scopeCreep() const;

private:
    const IssueRecord *m_record;
    QList<Span> m_intervals;
    bool m_isInProgress = false;
    std::optional<QString> m_currentStatus;
};

namespace issuetiming {

//! Whether a status move counts for the workflow: any board's without a board in the workflow, else
//! only a move on that board.
inline bool countsForWorkflow(const IssueStatusChange &change, const IssueWorkflow &workflow)
{
    return !workflow.projectNumber || (change.projectNumber && *change.projectNumber == *workflow.projectNumber);
}

} // namespace issuetiming
