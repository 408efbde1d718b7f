#include "worklog/views/WorkLogPages.h"

#include "dates/PeopleDates.h"
#include "dates/PeopleDatesStore.h"
#include "foundation/AsyncGuard.h"
#include "org/OrgConfigStore.h"
#include "workload/Workload.h"
#include "workload/WorkloadCache.h"
#include "worklog/Standup.h"
#include "worklog/WorkLogLogging.h"

namespace WorkLogPages {

WorkWeek orgWeek(const Stores &stores, const QString &org)
{
    return stores.configs.config(org).get<WorkWeekSettings>().workWeek.value_or(WorkWeek::defaultWeek());
}

QList<Person> people(const Stores &stores, const QString &org, const std::optional<QString> &team)
{
    QList<Person> out;
    if (const std::optional<Workload> workload = stores.workloads.workload(org, team))
        for (const PersonWork &work : workload->people())
            out.append(work.person);
    standup::sortByDisplayName(out);
    return out;
}

QHash<QString, WorkingCalendar> calendars(const Stores &stores, const QString &org, const QList<Person> &people,
                                          int firstYear, int lastYear)
{
    const std::optional<WorkWeek> week = stores.configs.config(org).get<WorkWeekSettings>().workWeek;
    QHash<QString, WorkingCalendar> out;
    for (const Person &person : people)
        out.insert(person.login, peopledates::personCalendar(stores.holidays, stores.peopleDates.personDates(org, person.login),
                                                             week, firstYear, lastYear));
    return out;
}

void loadHolidays(const Stores &stores, const QString &org, const QList<Person> &people, int firstYear, int lastYear)
{
    const std::optional<WorkWeek> week = stores.configs.config(org).get<WorkWeekSettings>().workWeek;
    QList<BankHolidayRegion> regions;
    for (const Person &person : people)
        if (const auto region = peopledates::effectiveRegion(stores.peopleDates.personDates(org, person.login), week))
            if (!regions.contains(*region))
                regions.append(*region);
    if (!regions.isEmpty())
        async::detach(stores.holidays.ensureLoaded(regions, firstYear, lastYear), lcWorkLog(),
                      QStringLiteral("loading the people's bank holidays"));
}

} // namespace WorkLogPages
