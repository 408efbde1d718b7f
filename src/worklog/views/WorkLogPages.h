#pragma once

#include "dates/BankHolidays.h"
#include "dates/TimelineMarks.h"
#include "dates/WorkWeek.h"
#include "org/OrgRecords.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <functional>

class AvatarCache;
class QMenu;
class QWidget;
struct ActivityMenus;
struct PullRequestReferenceSelection;
struct WorkLogPullRequest;
struct PageEnvironment;
class BankHolidayStore;
namespace claude {
class ClaudeRunner;
}
class HarnessStore;
class HiddenStore;
class IssueStore;
class OrgConfigStore;
class PeopleDatesStore;
class Preferences;
class TeamChoice;
class WorkLogStore;
class WorkloadCache;

//! What the Activity and Standup pages read, and what they work out alike from it.
namespace WorkLogPages {

struct Stores
{
    WorkLogStore &workLog;
    OrgConfigStore &configs;
    HiddenStore &hidden;
    WorkloadCache &workloads;
    PeopleDatesStore &peopleDates;
    BankHolidayStore &holidays;
    Preferences &preferences;
    //! The ones the Standup page can do without.
    IssueStore *issues = nullptr;
    HarnessStore *harnesses = nullptr;
    claude::ClaudeRunner *claude = nullptr;
    AvatarCache *avatars = nullptr;
    //! Puts a person's own items ("Dates and Time Off") into a menu of theirs; unset: none.
    std::function<void(QMenu &menu, const QString &org, const Person &person, QWidget *parent,
                       const std::function<void(const QString &)> &showPerson)>
        addPersonMenuItems = {};
};

//! The page of a work-log pull request, named by reference: merged and closed ones are not in the
//! snapshot.
PullRequestReferenceSelection pullRequestPage(const QString &org, const WorkLogPullRequest &pullRequest);
//! Shows a work-log pull request's page in the window's page stack, else on GitHub.
void openPullRequest(const PageEnvironment &environment, const WorkLogPullRequest &pullRequest);

//! The menus of the pages' person cells and pull requests: a person's own items, then the items
//! that open their page (or the pull request) in a new tab or window, as the window offers them.
ActivityMenus menus(const Stores &stores, const PageEnvironment &environment, QWidget *parent);

//! The organisation's working week, else Monday to Friday, 9 to 17.
WorkWeek orgWeek(const Stores &stores, const QString &org);
//! The people of the organisation's workload (narrowed to `team`), by display name.
QList<Person> people(const Stores &stores, const QString &org, const std::optional<QString> &team);
//! Each person's working calendar over the years given.
QHash<QString, WorkingCalendar> calendars(const Stores &stores, const QString &org, const QList<Person> &people,
                                          int firstYear, int lastYear);
//! The regions of the people's holidays: each one's own, else the organisation week's; each once.
QList<BankHolidayRegion> holidayRegions(const Stores &stores, const QString &org, const QList<Person> &people);
//! Loads the holidays of the people's regions for those years.
void loadHolidays(const Stores &stores, const QString &org, const QList<Person> &people, int firstYear, int lastYear);

} // namespace WorkLogPages
