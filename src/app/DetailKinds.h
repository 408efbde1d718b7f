#pragma once

// Every kind of detail page the features of this build open, for the code that names them all
// (the windows' built-in pages, the tests of navigation). A feature's own code includes only its
// own selection values.
#include "actions/ActionsSelections.h"
#include "harness/HarnessSelections.h"
#include "issues/ItemSelections.h"
#include "stats/MetricDrill.h"
#include "org/OrgSelections.h"
#include "shell/DetailSelection.h"
