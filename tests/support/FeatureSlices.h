#pragma once

#include "app/FeatureSlices.h"

//! Every feature's slice of the organisation settings, as the application registers them (in
//! another order than their places). A test that uses it links the features' core modules.
inline void registerFeatureSlices(OrgConfigSlices &slices)
{
    features::registerSlices(slices);
}

//! The slices registered once that way, for tests that only read through them.
inline const OrgConfigSlices &registeredSlices()
{
    static const OrgConfigSlices registered = [] {
        OrgConfigSlices made;
        registerFeatureSlices(made);
        return made;
    }();
    return registered;
}
