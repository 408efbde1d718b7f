#pragma once

#include "dates/PersonDatesSheet.h"
#include "org/OrgSettingsSections.h"

#include <functional>

class OrgStore;
class Shell;
class QAction;
class QMenu;

namespace datesviews {

//! The organisation settings' working week and people's dates sections, in the Working Time pane.
void registerSections(OrgSettingsSectionRegistry &sections, DatesEnvironment environment, OrgStore &orgs);
//! The sections above and what a person's page shows of their dates (`PersonViews`), over the
//! stores the shell provides.
void registerFeature(Shell &shell);

//! Adds "Dates and Time Off" to a person row's context menu; choosing it opens the person's dates
//! sheet over `parent`, which offers to show the person's page through `showPerson` when set.
QAction *addDatesMenuItem(QMenu &menu, DatesEnvironment environment, const QString &org, const Person &person,
                          QWidget *parent, std::function<void(const QString &)> showPerson = {});

//! The person page's dates sections of a person of an organisation, over `environment`'s stores.
std::function<QWidget *(const QString &org, const Person &person, QWidget *parent)>
personSections(DatesEnvironment environment);
//! What a person's menu gets from the dates: "Dates and Time Off", opening their dates sheet.
std::function<void(QMenu &menu, const QString &org, const Person &person, QWidget *parent,
                   const std::function<void(const QString &)> &showPerson)>
personMenuItems(DatesEnvironment environment);

} // namespace datesviews
