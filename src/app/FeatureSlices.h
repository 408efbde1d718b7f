#pragma once

#include "dates/DatesSettings.h"
#include "fieldviews/FieldViewSettings.h"
#include "harness/HarnessSettings.h"
#include "investments/InvestmentSettings.h"
#include "issues/IssueWorkflowSettings.h"
#include "leave/LeavePolicy.h"
#include "metrics/MetricsSettings.h"
#include "org/OrgConfigSlices.h"

namespace features {

//! Every feature's slice of the organisation settings, through the features' own functions: what
//! the features register in the application, for programs that read and write the stored
//! records without the application (the demo's set-up, the tests). Header-only, so a user links
//! only the features' core modules. When a feature gains a slice, its line goes here too; the
//! application's test compares the two.
inline void registerSlices(OrgConfigSlices &slices)
{
    orgsettings::registerSlices(slices);
    datessettings::registerSlices(slices);
    leave::registerSlices(slices);
    issueworkflow::registerSlices(slices);
    harnesssettings::registerSlices(slices);
    metricssettings::registerSlices(slices);
    investments::registerSlices(slices);
    fieldviews::registerSlices(slices);
}

} // namespace features
