#pragma once

#include "issues/IssueRecords.h"
#include "issues/IssueTiming.h"
#include "issues/IssueWorkflow.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <optional>

// What the issue window shows of an issue's record, worked out without widgets: its state, the
// facts of its history and timing, and which board moves it lists.

namespace issuewindow {

//! The state tag's wording and tone.
struct StatePill
{
    enum class Tone : quint8
    {
        Secondary,
        Green,
        Purple
    };
    QString text;
    Tone tone = Tone::Secondary;

    friend bool operator==(const StatePill &, const StatePill &) = default;
};
//! "Issue" without a record; else "Open", "Not planned" or "Completed".
StatePill statePill(const IssueRecord *record);

//! One fact of the header: a caption over its value.
struct Fact
{
    QString label;
    QString value;

    friend bool operator==(const Fact &, const Fact &) = default;
};

//! How the facts are written: dates in `zone` with `locale`'s month names, durations by
//! `formatDuration` (seconds in, short text out).
struct FactStyle
{
    QLocale locale;
    QTimeZone zone;
    std::function<QString(double seconds)> formatDuration;
};

//! The facts of `record` in their order, each only where it applies. The facts of the timing ("In
//! progress", "Lead time", "Flow efficiency", "Scope creep") are left out without a timing or a
//! way to write durations.
QList<Fact> facts(const IssueRecord &record, const std::optional<IssueTimingFacts> &timing, const FactStyle &style);

//! "Jun 10, 2020": the day of `at` in `zone`, its month abbreviated in `locale`.
QString abbreviatedDate(const QDateTime &at, const QTimeZone &zone, const QLocale &locale);

//! The organisation's workflow, or where it has none: any board, "In Progress", falling back to
//! pull requests.
IssueWorkflow workflowOrDefault(const std::optional<IssueWorkflow> &workflow);

//! The board moves the window lists, in the record's order: all of them without a workflow board,
//! else only those made on that board.
QList<IssueStatusChange> shownStatusChanges(const IssueRecord &record, const IssueWorkflow &workflow);

} // namespace issuewindow
