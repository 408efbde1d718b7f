#pragma once

#include "org/OrgConfigSlices.h"

//! The slices of the organisation settings registered as the application registers them.
inline const OrgConfigSlices &registeredSlices()
{
    static const OrgConfigSlices registered = [] {
        OrgConfigSlices made;
        orgsettings::registerSlices(made);
        return made;
    }();
    return registered;
}
