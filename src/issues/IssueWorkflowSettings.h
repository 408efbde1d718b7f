#pragma once

#include "issues/IssueWorkflow.h"

#include <QString>

class OrgConfigSlices;
class OrgConfigStore;

namespace issueworkflow {

//! Registers the issue workflow's slice of the organisation settings.
void registerSlices(OrgConfigSlices &slices);

//! Counts the board status as in progress, or not; names compare without letter case.
void setInProgressStatus(OrgConfigStore &configs, const QString &org, const QString &status, bool on);

} // namespace issueworkflow
