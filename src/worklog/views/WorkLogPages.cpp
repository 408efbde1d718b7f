/*
 * Works out what the two pages share: links and menus for people and pull requests, and the people
 * of an organisation with their calendars and holidays. The functions keep no state of their own
 * and read the stores at each call. The list from people() is what the calendar and holiday
 * functions take; loadHolidays() starts a load for the regions holidayRegions() finds, and
 * calendars() reads the same holiday store without waiting for that load.
 */
#include "worklog/views/WorkLogPages.h"

#include "dates/PeopleDates.h"
#include "dates/PeopleDatesStore.h"
#include "foundation/AsyncGuard.h"
#include "org/OrgConfigStore.h"
#include "issues/ItemSelections.h"
#include "org/OrgSelections.h"
#include "platform/OpenUrl.h"
#include "shell/Registries.h"
#include "worklog/views/ActivityViews.h"
#include "workload/Workload.h"
#include "workload/WorkloadCache.h"
#include "worklog/Standup.h"
#include "worklog/WorkLogLogging.h"

#include <QMenu>
#include <QPointer>

namespace WorkLogPages {

PullRequestReferenceSelection pullRequestPage(const QString &org, const WorkLogPullRequest &pullRequest)
{
    return {PullRequestReference{org, pullRequest.id, pullRequest.number, pullRequest.title, pullRequest.repo, pullRequest.url}};
}

void openPullRequest(const PageEnvironment &environment, const WorkLogPullRequest &pullRequest)
{
    if (environment.navigate)
        environment.navigate(pullRequestPage(environment.org, pullRequest));
    else
        desktop::openUrl(pullRequest.url);
}

// The closures hold copies of the callbacks and the organisation, not references to `stores` or
// `environment`, so they can run after both are gone.
ActivityMenus menus(const Stores &stores, const PageEnvironment &environment, QWidget *parent)
{
    ActivityMenus menus;
    const QString org = environment.org;
    const auto addPersonItems = stores.addPersonMenuItems;
    const auto addOpenElsewhere = environment.addOpenElsewhere;
    // Turns null when the widget is destroyed; the person's own items are then left out, while the
    // open-elsewhere items still appear.
    const QPointer<QWidget> owner(parent);
    // The sheets these items open can show the person's page where the window has one.
    std::function<void(const QString &)> showPerson;
    // Stays empty where the window cannot navigate, so whoever receives it has to test it before
    // calling.
    if (const auto navigate = environment.navigate)
        showPerson = [navigate](const QString &login) { navigate(PersonSelection{login}); };
    menus.person = [addPersonItems, addOpenElsewhere, org, owner, showPerson](QMenu &menu, const Person &person) {
        if (addPersonItems && owner)
            addPersonItems(menu, org, person, owner, showPerson);
        if (addOpenElsewhere) {
            // Separates only from items already there, so a menu without the person's own items
            // does not begin with a line.
            if (!menu.isEmpty())
                menu.addSeparator();
            addOpenElsewhere(menu, PersonSelection{person.login});
        }
    };
    // Left unset when there is nothing to offer, unlike menus.person, which is set in any case and
    // may leave its menu empty.
    if (addOpenElsewhere)
        menus.pullRequest = [addOpenElsewhere, org](QMenu &menu, const WorkLogPullRequest &pullRequest) {
            addOpenElsewhere(menu, pullRequestPage(org, pullRequest));
        };
    return menus;
}

WorkWeek orgWeek(const Stores &stores, const QString &org)
{
    return stores.configs.config(org).get<WorkWeekSettings>().workWeek.value_or(WorkWeek::defaultWeek());
}

QList<Person> people(const Stores &stores, const QString &org, const std::optional<QString> &team)
{
    QList<Person> out;
    // No workload for this organisation and team gives an empty list, the same as a workload
    // without people.
    if (const std::optional<Workload> workload = stores.workloads.workload(org, team))
        for (const PersonWork &work : workload->people())
            out.append(work.person);
    standup::sortByDisplayName(out);
    return out;
}

QHash<QString, WorkingCalendar> calendars(const Stores &stores, const QString &org, const QList<Person> &people,
                                          int firstYear, int lastYear)
{
    // Handed on as an optional instead of through orgWeek(), so an organisation that set no week
    // is not passed off as one that chose the default.
    const std::optional<WorkWeek> week = stores.configs.config(org).get<WorkWeekSettings>().workWeek;
    QHash<QString, WorkingCalendar> out;
    // Keyed by login: if a login came twice, the later calendar would replace the earlier.
    for (const Person &person : people)
        out.insert(person.login, peopledates::personCalendar(stores.holidays, stores.peopleDates.personDates(org, person.login),
                                                             week, firstYear, lastYear));
    return out;
}

QList<BankHolidayRegion> holidayRegions(const Stores &stores, const QString &org, const QList<Person> &people)
{
    const std::optional<WorkWeek> week = stores.configs.config(org).get<WorkWeekSettings>().workWeek;
    QList<BankHolidayRegion> regions;
    // Regions keep the order in which they first appear: people in A, B, none and A give A, B.
    for (const Person &person : people)
        if (const auto region = peopledates::effectiveRegion(stores.peopleDates.personDates(org, person.login), week))
            if (!regions.contains(*region))
                regions.append(*region);
    return regions;
}

void loadHolidays(const Stores &stores, const QString &org, const QList<Person> &people, int firstYear, int lastYear)
{
    const QList<BankHolidayRegion> regions = holidayRegions(stores, org, people);
    // With no region known, no load is started at all.
    if (!regions.isEmpty())
        async::detach(stores.holidays.ensureLoaded(regions, firstYear, lastYear), lcWorkLog(),
                      QStringLiteral("loading the people's bank holidays"));
}

} // namespace WorkLogPages
