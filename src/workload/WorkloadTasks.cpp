/*
 * Reads a board number out of the investment settings, or none.
 */
#include "workload/WorkloadTasks.h"


namespace workloadtasks {

std::optional<qint64> investmentBoard(const InvestmentSettings &settings)
{
    // Both levels are optional and are tested outer first, because the reference below goes
    // through both.
    if (!settings.investments || !settings.investments->tracking)
        return std::nullopt;
    // Only a board field names a board.
    const InvestmentTracking &tracking = *settings.investments->tracking;
    if (tracking.kind != InvestmentTracking::Kind::ProjectField || tracking.projectNumber == 0)
        return std::nullopt;
    return tracking.projectNumber;
}

} // namespace workloadtasks
