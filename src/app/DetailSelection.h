#pragma once

#include "app/ActionsSelections.h"
#include "harness/HarnessSelections.h"
#include "app/ItemSelections.h"
#include "app/MetricSelection.h"
#include "org/OrgSelections.h"

#include <variant>

//! One page opened on top of a window's root page, and the unit of every request to open
//! something: one small value per kind of page, each from the feature that shows it. A feature
//! adds its kind by adding its value here; equality, hashing, describing and where it opens come
//! from the value itself.
using DetailSelection = std::variant<PersonSelection,
                                     PullRequestSelection,
                                     IssueSelection,
                                     RepositorySelection,
                                     MetricDrillSelection,
                                     PullRequestReferenceSelection,
                                     IssueReferenceSelection,
                                     ActionsRepositorySelection,
                                     WorkflowSelection,
                                     WorkflowRunSelection,
                                     WorkflowJobSelection,
                                     HarnessDocumentSelection>;

//! By kind, then by the kind's own fields.
size_t qHash(const DetailSelection &selection, size_t seed = 0);
//! Pull requests, issues, references to either and harness documents open beside the page.
bool opensInDrawer(const DetailSelection &selection);
