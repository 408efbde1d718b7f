#pragma once

#include "support/FeatureSlices.h"

//! The slices of the organisation settings registered as the application registers them.
inline const OrgConfigSlices &registeredSlices()
{
    static const OrgConfigSlices registered = [] {
        OrgConfigSlices made;
        registerFeatureSlices(made);
        return made;
    }();
    return registered;
}
