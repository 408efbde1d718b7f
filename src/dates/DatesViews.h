#pragma once

#include "dates/PersonDatesSheet.h"
#include "org/OrgSettingsSections.h"

class OrgStore;
class QAction;
class QMenu;

namespace datesviews {

//! The organisation settings' working week and people's dates sections, in the Working Time pane.
void registerSections(OrgSettingsSectionRegistry &sections, DatesEnvironment environment, OrgStore &orgs);

//! Adds "Dates and Time Off" to a person row's context menu; choosing it opens the person's dates
//! sheet over `parent`.
QAction *addDatesMenuItem(QMenu &menu, DatesEnvironment environment, const QString &org, const Person &person,
                          QWidget *parent);

} // namespace datesviews
