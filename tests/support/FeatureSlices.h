#pragma once

#include "dates/DatesSettings.h"
#include "fieldviews/FieldViewSettings.h"
#include "harness/HarnessSettings.h"
#include "leave/LeavePolicy.h"
#include "investments/InvestmentSettings.h"
#include "issues/IssueWorkflowSettings.h"
#include "metrics/MetricsSettings.h"
#include "org/OrgConfigSlices.h"

//! Every feature's slice of the organisation settings, registered through the features' own
//! functions as the application registers them (in another order than their places). A test that
//! uses it links the features' core modules.
inline void registerFeatureSlices(OrgConfigSlices &slices)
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

//! The slices registered once that way, for tests that only read through them.
inline const OrgConfigSlices &registeredSlices()
{
    static const OrgConfigSlices registered = [] {
        OrgConfigSlices made;
        registerFeatureSlices(made);
        return made;
    }();
    return registered;
}
