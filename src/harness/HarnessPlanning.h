#pragma once

#include "harness/HarnessConfig.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

//! How the harness pages start a planning session: the sessions feature provides it to the shell
//! (planning sessions are its own); without it "Plan with Claude" is not offered.
struct PlanWithClaude
{
    //! Opens the new planning sheet over `over` for the organisation with `harnessRepo` picked
    //! (unset: the document's harness, else the first), starting from the document at
    //! `documentPath` (with its "owner/name:" prefix when it has one) with `topic` offered.
    std::function<void(const QString &org, const std::optional<QString> &harnessRepo,
                       const std::optional<QString> &documentPath, const QString &topic, QWidget *over)>
        start;
};

namespace harnessplanning {

//! What the Plans page's "Plan with Claude" does: the sheet opens on the harness the page's
//! menu names.
inline std::function<void(const HarnessConfig &)> planInHarness(const PlanWithClaude &planning, const QString &org,
                                                                 QWidget *over)
{
    return [start = planning.start, org, over](const HarnessConfig &harness) {
        start(org, harness.repo, std::nullopt, QString(), over);
    };
}

} // namespace harnessplanning
