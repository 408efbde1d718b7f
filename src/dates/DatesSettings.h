#pragma once

#include "dates/WorkWeek.h"

#include <QString>

#include <functional>

class OrgConfigSlices;
class OrgConfigStore;

namespace datessettings {

//! Registers the working week's slice of the organisation settings.
void registerSlices(OrgConfigSlices &slices);

//! Applies `change` to the working week (the default one while none is stored); a week back to
//! the default is not stored.
void updateWorkWeek(OrgConfigStore &configs, const QString &org, const std::function<void(WorkWeek &)> &change);
//! Monday to Friday, 9 to 17, keeping the holiday region of `shown` (the week on screen).
void resetWorkWeek(OrgConfigStore &configs, const QString &org, const WorkWeek &shown);

} // namespace datessettings
