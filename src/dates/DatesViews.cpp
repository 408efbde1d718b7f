#include "dates/DatesViews.h"

#include "dates/WorkWeekSection.h"

namespace datesviews {

void registerSections(OrgSettingsSectionRegistry &sections, DatesEnvironment environment, OrgStore &orgs)
{
    sections.add({QStringLiteral("workWeek"), OrgSettingsPane::WorkingTime, [environment](const QString &org) -> QWidget * {
                      return new WorkWeekSection(environment.configs, environment.holidays, org);
                  }});
    sections.add({QStringLiteral("peopleDates"), OrgSettingsPane::WorkingTime,
                  [environment, &orgs](const QString &org) -> QWidget * { return new PeopleDatesSection(environment, orgs, org); }});
}

} // namespace datesviews
