/*
 * Tells how an issue was closed and finds its values on one board by scanning projectFields in
 * order.
 */
#include "issues/IssueRecords.h"

bool IssueRecord::isCompleted() const
{
    return closedAt && stateReason == u"COMPLETED";
}

bool IssueRecord::isNotPlanned() const
{
    return closedAt && (stateReason == u"NOT_PLANNED" || stateReason == u"DUPLICATE");
}

const IssueProjectFields *IssueRecord::fieldsInProject(qint64 projectNumber) const
{
    for (const IssueProjectFields &fields : projectFields) {
        if (fields.projectNumber == projectNumber)
            return &fields;
    }
    return nullptr;
}

IssueProjectFields *IssueRecord::fieldsInProject(qint64 projectNumber)
{
    // Walking the non-const list detaches it if shared, so edits through the pointer leave other
    // copies alone.
    for (IssueProjectFields &fields : projectFields) {
        if (fields.projectNumber == projectNumber)
            return &fields;
    }
    return nullptr;
}
