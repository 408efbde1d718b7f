#pragma once

#include "foundation/Json.h"
#include "org/OrgConfigJson.h"

#include <QSet>
#include <QString>

#include <optional>

//! Which board, and which of its statuses, count as work in progress.
struct IssueWorkflow
{
    //! The board whose statuses count; none for any.
    std::optional<int> projectNumber;
    QSet<QString> inProgressStatuses { QStringLiteral("In Progress") };
    bool fallBackToPullRequests = true;
    ExtraMembers extra;

    //! Whether `status` is one of inProgressStatuses, ignoring letter case.
    bool isInProgressStatus(QStringView status) const;

    friend bool operator==(const IssueWorkflow &, const IssueWorkflow &) = default;

    static constexpr auto fields = std::tuple{
        json::optional("projectNumber", &IssueWorkflow::projectNumber),
        // The defaults stand for a workflow never set; a stored one names both.
        json::field("inProgressStatuses", &IssueWorkflow::inProgressStatuses),
        json::field("fallBackToPullRequests", &IssueWorkflow::fallBackToPullRequests),
        json::extra(&IssueWorkflow::extra)};
};

//! Which board statuses count as in progress; a slice of the organisation's settings (absent: the
//! workflow's defaults).
struct IssueWorkflowSettings
{
    std::optional<IssueWorkflow> issueWorkflow;

    friend bool operator==(const IssueWorkflowSettings &, const IssueWorkflowSettings &) = default;

    static constexpr auto fields = std::tuple{json::optional("issueWorkflow", &IssueWorkflowSettings::issueWorkflow)};
};
