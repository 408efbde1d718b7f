#pragma once

#include "issues/IssueRecords.h"
#include "issues/IssueWorkflow.h"

#include <QDateTime>

#include <functional>
#include <optional>

//! What the issue window shows of one issue's in-progress clock, as the flow metrics work it out
//! (the flow module's IssueTiming); until a feature provides the source, the window leaves out the
//! facts that need one.
struct IssueTimingFacts
{
    //! In an in-progress status now.
    bool isInProgress = false;
    //! Seconds in progress in total; none when never in progress.
    std::optional<double> timeInProgress;
    //! Seconds from opening to closing; none while open.
    std::optional<double> leadTime;
    //! Share (0 to 1) of the in-progress days with pull-request activity.
    std::optional<double> flowEfficiency;
    //! Share (0 to 1) of the sub-issues added after work started.
    std::optional<double> scopeCreep;
};

//! Works out an issue's timing from its record, the workflow and the current time.
using IssueTimingSource = std::function<IssueTimingFacts(const IssueRecord &, const IssueWorkflow &, const QDateTime &now)>;
