#pragma once

#include "foundation/Json.h"
#include "org/OrgConfigJson.h"

#include <optional>

//! The organisation's leave year and allowance, as stored: each value absent when the record had
//! none, so a written record reads back the same. Readers use `leave::effective` (LeaveModel.h),
//! which takes a stored policy only when it holds all three.
struct LeavePolicy
{
    std::optional<int> yearStartMonth;
    std::optional<double> allowance;
    std::optional<bool> proRataPartTime;
    ExtraMembers extra;

    friend bool operator==(const LeavePolicy &, const LeavePolicy &) = default;

    static constexpr auto fields = std::tuple{json::optional("yearStartMonth", &LeavePolicy::yearStartMonth),
                                              json::optional("allowance", &LeavePolicy::allowance),
                                              json::optional("proRataPartTime", &LeavePolicy::proRataPartTime),
                                              json::extra(&LeavePolicy::extra)};
};

//! The leave policy; a slice of the organisation's settings (absent: none was set).
struct LeaveSettings
{
    std::optional<LeavePolicy> leave;

    friend bool operator==(const LeaveSettings &, const LeaveSettings &) = default;

    static constexpr auto fields = std::tuple{json::optional("leave", &LeaveSettings::leave)};
};

class OrgConfigSlices;

namespace leave {

//! Registers the leave policy's slice of the organisation settings (".dovrin/leave.json").
void registerSlices(OrgConfigSlices &slices);

} // namespace leave
