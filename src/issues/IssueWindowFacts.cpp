/*
 * Turns an issue's record, timing and workflow into the plain texts and lists a window can draw,
 * without touching any widget. The functions keep no state, so each result follows from the
 * arguments alone. Zone, locale and duration wording come in through the style, and optional
 * inputs decide which facts appear. The workflow from workflowOrDefault is of the kind
 * shownStatusChanges takes to filter board moves.
 */
#include "issues/IssueWindowFacts.h"

#include <cmath>

namespace issuewindow {

namespace {

//! A share as a whole percentage in the locale's way of writing it.
QString percent(double share, const QLocale &locale)
{
    // Rounds to the nearest whole number, halves away from zero: 0.125 becomes 12.5, then 13.
    return locale.toString(std::lround(share * 100.0)) + locale.percent();
}

} // namespace

StatePill statePill(const IssueRecord *record)
{
    // Must come first, as the later checks dereference the record.
    if (!record)
        return {QStringLiteral("Issue"), StatePill::Tone::Secondary};
    if (record->isOpen())
        return {QStringLiteral("Open"), StatePill::Tone::Green};
    if (record->isNotPlanned())
        return {QStringLiteral("Not planned"), StatePill::Tone::Secondary};
    return {QStringLiteral("Completed"), StatePill::Tone::Purple};
}

QString abbreviatedDate(const QDateTime &at, const QTimeZone &zone, const QLocale &locale)
{
    // The zone is applied before the day is taken, since it can change the date: 23:30 UTC on June
    // 10 is June 11 at UTC+2.
    return locale.toString(at.toTimeZone(zone).date(), QStringLiteral("MMM d, yyyy"));
}

QList<Fact> facts(const IssueRecord &record, const std::optional<IssueTimingFacts> &timing, const FactStyle &style)
{
    QList<Fact> out;
    out.append({QStringLiteral("Created"), abbreviatedDate(record.createdAt, style.zone, style.locale)});
    if (record.author)
        out.append({QStringLiteral("Opened by"), *record.author});
    if (record.closedAt)
        out.append({record.isNotPlanned() ? QStringLiteral("Closed, not planned") : QStringLiteral("Closed"),
                    abbreviatedDate(*record.closedAt, style.zone, style.locale)});
    if (!record.assignees.isEmpty())
        out.append({QStringLiteral("Assignees"), record.assignees.join(QStringLiteral(", "))});
    if (record.issueType)
        out.append({QStringLiteral("Type"), *record.issueType});
    // Calling an empty std::function throws, so the formatter is checked along with the timing.
    if (timing && style.formatDuration) {
        const auto &duration = style.formatDuration;
        // Listed even without a time; a time of zero seconds still counts as started.
        out.append({QStringLiteral("In progress"),
                    !timing->timeInProgress ? QStringLiteral("Not started")
                                            : duration(*timing->timeInProgress)
                                                  + (timing->isInProgress ? QStringLiteral(" so far") : QString())});
        if (timing->leadTime)
            out.append({QStringLiteral("Lead time"), duration(*timing->leadTime)});
        if (timing->flowEfficiency)
            out.append({QStringLiteral("Flow efficiency"), percent(*timing->flowEfficiency, style.locale)});
        // A share of 0.25 with 8 recorded additions reads "25% of 8".
        if (timing->scopeCreep)
            out.append({QStringLiteral("Scope creep"), percent(*timing->scopeCreep, style.locale) + QStringLiteral(" of ")
                                                           + QString::number(record.subIssuesAddedAt.size())});
    }
    if (!record.reopenedAt.isEmpty())
        out.append({QStringLiteral("Reopened"), record.reopenedAt.size() == 1
                                                    ? QStringLiteral("Once")
                                                    : QString::number(record.reopenedAt.size()) + QStringLiteral(" times")});
    return out;
}

IssueWorkflow workflowOrDefault(const std::optional<IssueWorkflow> &workflow)
{
    // The value-initialised workflow is the default: no board, "In Progress", pull requests count.
    return workflow.value_or(IssueWorkflow{});
}

QList<IssueStatusChange> shownStatusChanges(const IssueRecord &record, const IssueWorkflow &workflow)
{
    if (!workflow.projectNumber)
        return record.statusChanges;
    QList<IssueStatusChange> kept;
    // With a board set, a move that has no project number is dropped too: for board 7, moves on 7,
    // 3, none and 7 leave the first and last.
    for (const IssueStatusChange &change : record.statusChanges)
        if (change.projectNumber && *change.projectNumber == *workflow.projectNumber)
            kept.append(change);
    return kept;
}

} // namespace issuewindow
