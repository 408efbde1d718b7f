#include "dates/DatesViews.h"

#include "dates/DatesSettings.h"
#include "org/OrgConfigStore.h"
#include "dates/WorkWeekSection.h"
#include "details/PersonViews.h"
#include "org/OrgStore.h"
#include "platform/Preferences.h"
#include "shell/Shell.h"
#include "ui/AvatarCache.h"

#include <QMenu>
#include <QPointer>

namespace datesviews {

void registerSections(OrgSettingsSectionRegistry &sections, DatesEnvironment environment, OrgStore &orgs)
{
    environment.configs.addSlices(datessettings::registerSlices);
    sections.add({QStringLiteral("workWeek"), OrgSettingsPane::WorkingTime, [environment](const QString &org) -> QWidget * {
                      return new WorkWeekSection(environment.configs, environment.holidays, org);
                  }});
    sections.add({QStringLiteral("peopleDates"), OrgSettingsPane::WorkingTime,
                  [environment, &orgs](const QString &org) -> QWidget * { return new PeopleDatesSection(environment, orgs, org); }});
}

QAction *addDatesMenuItem(QMenu &menu, DatesEnvironment environment, const QString &org, const Person &person,
                          QWidget *parent, std::function<void(const QString &)> showPerson)
{
    return menu.addAction(QStringLiteral("Dates and Time Off"), parent,
                          [environment, org, person, owner = QPointer<QWidget>(parent), showPerson] {
                              if (!owner)
                                  return;
                              auto *sheet = new PersonDatesSheet(environment, org, person, showPerson, owner);
                              sheet->setAttribute(Qt::WA_DeleteOnClose);
                              sheet->open();
                          });
}

std::function<QWidget *(const QString &org, const Person &person, QWidget *parent)>
personSections(DatesEnvironment environment)
{
    return [environment](const QString &org, const Person &person, QWidget *parent) -> QWidget * {
        return new PersonDatesSections(environment, org, person, parent);
    };
}

std::function<void(QMenu &menu, const QString &org, const Person &person, QWidget *parent,
                   const std::function<void(const QString &)> &showPerson)>
personMenuItems(DatesEnvironment environment)
{
    return [environment](QMenu &menu, const QString &org, const Person &person, QWidget *parent,
                         const std::function<void(const QString &)> &showPerson) {
        addDatesMenuItem(menu, environment, org, person, parent, showPerson);
    };
}

void registerFeature(Shell &shell)
{
    const PersonDatesExtras &extras = shell.adopt(std::make_unique<PersonDatesExtras>());
    const DatesEnvironment environment{shell.get<PeopleDatesStore>(), shell.get<OrgConfigStore>(),
                                       shell.get<BankHolidayStore>(), shell.find<AvatarCache>(),
                                       shell.find<Preferences>(), &extras};
    registerSections(shell.get<OrgSettingsSectionRegistry>(), environment, shell.get<OrgStore>());
    shell.adopt(std::make_unique<PersonViews>(PersonViews{personSections(environment), personMenuItems(environment), {}}));
}

} // namespace datesviews
