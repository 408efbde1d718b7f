#pragma once

#include "dates/PersonDatesSheet.h"
#include "org/OrgSettingsSections.h"

class OrgStore;

namespace datesviews {

//! The organisation settings' working week and people's dates sections, in the Working Time pane.
void registerSections(OrgSettingsSectionRegistry &sections, DatesEnvironment environment, OrgStore &orgs);

} // namespace datesviews
