#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

//! How the harness pages start a planning session: the sessions feature provides it to the shell
//! (planning sessions are its own); without it "Plan with Claude" is not offered.
struct PlanWithClaude
{
    //! Opens the new planning sheet over `over` for the organisation, starting from the document
    //! at `documentPath` (with its "owner/name:" prefix when it has one) with `topic` offered.
    std::function<void(const QString &org, const std::optional<QString> &documentPath, const QString &topic, QWidget *over)> start;
};
