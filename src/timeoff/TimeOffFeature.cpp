/*
 * Plugs the leave and time-off widgets into the shell: settings sections, a person's dates form
 * and page, and the people page. What gets registered are factories that capture the shell by
 * reference and look up its stores when they run, so the shell must outlive them. The helpers
 * build the environments those widgets take, whose callbacks lead back here to open the dates and
 * absence sheets. The people page wraps the one registered before it and follows both the workload
 * cache and the team choice.
 */
#include "timeoff/TimeOffFeature.h"

#include "dates/AbsenceSheet.h"
#include "dates/DatesLogging.h"
#include "dates/PersonDatesSheet.h"
#include "details/PersonViews.h"
#include "foundation/AsyncGuard.h"
#include "leave/LeaveSections.h"
#include "org/OrgConfigStore.h"
#include "org/OrgSelections.h"
#include "org/OrgSettingsSections.h"
#include "org/OrgStore.h"
#include "platform/Preferences.h"
#include "shell/Registries.h"
#include "shell/Shell.h"
#include "shell/TeamChoice.h"
#include "timeoff/TimeOffPage.h"
#include "ui/AvatarCache.h"
#include "ui/Kit.h"
#include "workload/PeopleItems.h"
#include "workload/WorkloadCache.h"
#include "workload/WorkloadFrame.h"
#include "workload/Workload.h"

#include <QPointer>

namespace timeoffviews {

namespace {

using Navigate = std::function<void(const DetailSelection &)>;

// What comes from find may be absent and is passed on as a null pointer; what comes from get is a
// service the shell has to have.
DatesEnvironment datesEnvironment(Shell &shell)
{
    return DatesEnvironment{shell.get<PeopleDatesStore>(), shell.get<OrgConfigStore>(), shell.get<BankHolidayStore>(),
                            shell.find<AvatarCache>(),     shell.find<Preferences>(),   shell.find<PersonDatesExtras>()};
}

//! Opens someone's dates; where the window can show a person (`navigate`), the sheet offers to.
void openDates(Shell &shell, const Navigate &navigate, const QString &org, const Person &person, QWidget *parent)
{
    std::function<void(const QString &)> showPerson;
    // Without navigate, showPerson stays empty as well. Wrapping it regardless would give the
    // sheet a function that tests as usable and throws std::bad_function_call when called.
    if (navigate)
        showPerson = [navigate](const QString &login) { navigate(PersonSelection{login}); };
    auto *sheet = new PersonDatesSheet(datesEnvironment(shell), org, person, std::move(showPerson), parent);
    // Nothing here keeps the sheet: it is destroyed when closed, or with its parent if that goes
    // first.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

// The returned sheet deletes itself on closing, so a caller that holds on to the pointer has to
// notice when it goes, for instance with a QPointer.
QWidget *openAbsence(Shell &shell, const QString &org, const Absence &absence, const Person &person,
                     const QList<Person> &choosable, QWidget *parent)
{
    auto *sheet = new AbsenceSheet(shell.get<PeopleDatesStore>(), shell.get<OrgConfigStore>(),
                                   shell.get<BankHolidayStore>(), org, absence, person, choosable, parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

// The callbacks hold a copy of navigate, so they stay usable after this returns. The default,
// empty navigate serves the views on a person's own page: dates sheets opened from there get no
// way to show a person.
LeaveEnvironment leaveEnvironment(Shell &shell, const Navigate &navigate = {})
{
    LeaveEnvironment environment{shell.get<PeopleDatesStore>(), shell.get<OrgConfigStore>(), shell.get<BankHolidayStore>()};
    environment.avatars = shell.find<AvatarCache>();
    environment.showDates = [&shell, navigate](const QString &org, const Person &person, QWidget *parent) {
        openDates(shell, navigate, org, person, parent);
    };
    // No choosable people are passed on this path, unlike the calendar's openAbsence, and the
    // sheet's pointer is dropped because it cleans up after itself.
    environment.editAbsence = [&shell](const QString &org, const Person &person, const Absence &absence, QWidget *parent) {
        openAbsence(shell, org, absence, person, {}, parent);
    };
    return environment;
}

// Preferences are required here, while the dates sheet does without them: TimeOffPage reads and
// stores its chosen tab through this environment.
CalendarEnvironment calendarEnvironment(Shell &shell, const Navigate &navigate = {})
{
    CalendarEnvironment environment{shell.get<PeopleDatesStore>(), shell.get<OrgConfigStore>(),
                                    shell.get<BankHolidayStore>(), shell.get<Preferences>()};
    environment.avatars = shell.find<AvatarCache>();
    environment.showDates = [&shell, navigate](const QString &org, const Person &person, QWidget *parent) {
        openDates(shell, navigate, org, person, parent);
    };
    environment.openAbsence = [&shell](const QString &org, const Absence &absence, const Person &person,
                                       const QList<Person> &choosable, QWidget *parent) {
        return openAbsence(shell, org, absence, person, choosable, parent);
    };
    return environment;
}

// A missing workload and one without people both give an empty list. Callers for which the
// difference matters test the optional first, as the handlers that follow changes do.
QList<Person> peopleOf(const std::optional<Workload> &workload)
{
    QList<Person> people;
    if (workload)
        for (const PersonWork &load : workload->people())
            people.append(load.person);
    return people;
}

} // namespace

// What the shell holds at the time of the call decides what is hooked up: the dates extras and
// person views are filled in only if they are found, and only a people page already registered is
// wrapped.
void registerFeature(Shell &shell)
{
    shell.get<OrgConfigStore>().addSlices(leave::registerSlices);
    auto &sections = shell.get<OrgSettingsSectionRegistry>();
    // The section is made without a parent being passed, so whoever calls the factory has to take
    // ownership of it.
    sections.add({QStringLiteral("leave"), OrgSettingsPane::WorkingTime, [&shell](const QString &org) -> QWidget * {
                      return new LeavePolicySection(shell.get<OrgConfigStore>(), org);
                  }});
    // datesEnvironment hands these extras to the dates sheets, which is how a sheet comes by the
    // allowance section.
    if (auto *extras = shell.find<PersonDatesExtras>())
        const_cast<PersonDatesExtras *>(extras)->allowanceSection
            = [&shell](const QString &org, const Person &person, QWidget *parent) -> QWidget * {
            return new PersonAllowanceSection(shell.get<PeopleDatesStore>(), shell.get<OrgConfigStore>(),
                                              shell.get<BankHolidayStore>(), org, person, parent);
        };
    if (auto *views = shell.find<PersonViews>())
        views->makeTimeOff = [&shell](const QString &org, const Person &person, personwork::TimeOffPart part,
                                      QWidget *parent) -> QWidget * {
            if (part == personwork::TimeOffPart::Report)
                return new PersonLeaveReport(leaveEnvironment(shell), org, person, parent);
            // One person and an empty list of people: the reverse of TimeOffPage, which passes its
            // people and no single person.
            if (part == personwork::TimeOffPart::Calendar)
                return new TimeOffCalendarView(calendarEnvironment(shell), org, {}, person, parent);
            // Other parts have no widget here, so the caller has to cope with null.
            return nullptr;
        };

    // The people "Time off" view; the other people views stay with what stood here before.
    const TopLevelPage *before = shell.pages().find(peopleitems::peoplePage);
    // The earlier factory and items are copied because `before` points into the registry that the
    // add below changes.
    const auto earlier = before ? before->make : std::function<QWidget *(const PageEnvironment &, QWidget *)>{};
    QList<SidebarItemKind> items = before ? before->items : QList<SidebarItemKind>{};
    // Must be read before the append: afterwards the list holds viewKind either way, and the
    // factory could not tell whether the earlier page handles people views.
    const bool earlierShowsViews = items.contains(peopleitems::viewKind);
    if (!earlierShowsViews)
        items.append(peopleitems::viewKind);
    const SidebarItem timeOff = peopleitems::view(PeopleView::TimeOff);
    shell.pages().add(
        {peopleitems::peoplePage,
         [&shell, earlier, earlierShowsViews, timeOff](const PageEnvironment &environment, QWidget *parent) -> QWidget * {
             if (environment.item != timeOff) {
                 // The earlier page gets pages, items of other kinds and, if it already listed
                 // viewKind, the other people views. If it did not list it, another people view
                 // fails all three tests and ends at the placeholder, as does every item but time
                 // off when there was no earlier page.
                 if (earlier && (environment.item.isPage() || earlierShowsViews || !environment.item.is(peopleitems::viewKind)))
                     return earlier(environment, parent);
                 // A people view no feature shows yet says so, as the window does for a page.
                 auto *placeholder = kit::label(QStringLiteral("This page is not available yet."), TextStyle::Body,
                                                ThemeColor::TextTertiary, parent);
                 placeholder->setAlignment(Qt::AlignCenter);
                 return placeholder;
             }
             // Copied out because the callbacks below run after the environment reference may have
             // gone.
             const QString org = environment.org;
             const Navigate navigate = environment.navigate;
             const QPointer<const TeamChoice> team = environment.team;
             // Reads the team at each call instead of fixing it now, so every later lookup uses
             // the current choice. With no TeamChoice, or once it is destroyed, the id is nullopt.
             const auto teamID = [team]() -> std::optional<QString> { return team ? team->id() : std::nullopt; };
             auto *frame = new WorkloadFrame(
                 shell.get<WorkloadCache>(), shell.get<OrgStore>(), org, teamID(), peopleitems::peoplePage,
                 [&shell, org, teamID, navigate](QWidget *host) -> QWidget * {
                     WorkloadCache &workloads = shell.get<WorkloadCache>();
                     auto *page = new TimeOffPage(calendarEnvironment(shell, navigate), leaveEnvironment(shell, navigate), org,
                                                  peopleOf(workloads.workload(org, teamID())), host);
                     // A new snapshot or another team changes who is in view, not what the user chose.
                     const auto follow = [page, &workloads, org, teamID] {
                         // While the cache has no workload for this team, the page keeps the
                         // people it has instead of going empty.
                         if (const std::optional<Workload> workload = workloads.workload(org, teamID()))
                             page->setPeople(peopleOf(workload));
                     };
                     // The page is the connection's context, so the connection ends with it and
                     // the raw pointer in follow stays valid. An empty organisation in the signal
                     // counts as a change to all of them.
                     QObject::connect(&workloads, &WorkloadCache::changed, page, [follow, org](const QString &changed) {
                         if (changed.isEmpty() || changed == org)
                             follow();
                     });
                     return page;
                 },
                 [&shell](const QString &login) {
                     async::detach(shell.get<OrgStore>().refresh(login, OrgStore::RefreshMode::Manual), lcDates(),
                                   QStringLiteral("refreshing the organisation from the time-off page"));
                 },
                 parent);
             frame->setUnframed();
             if (team)
                 QObject::connect(team, &TeamChoice::changed, frame, [frame, teamID, &shell, org] {
                     // The page's own handler hears the workload cache alone, so a new team is
                     // passed on here. The cast gives null when the frame has no TimeOffPage at
                     // that moment; one built later reads the current team itself.
                     frame->setTeamID(teamID());
                     if (auto *page = qobject_cast<TimeOffPage *>(frame->page()))
                         if (const std::optional<Workload> workload = shell.get<WorkloadCache>().workload(org, teamID()))
                             page->setPeople(peopleOf(workload));
                 });
             return frame;
         },
         items});
}

} // namespace timeoffviews
