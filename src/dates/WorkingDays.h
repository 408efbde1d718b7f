#pragma once

#include "dates/WorkWeek.h"

#include <QDateTime>
#include <QTimeZone>

namespace dates {

//! The working day before `date` in `zone`: one calendar day back, then a day at a time while the
//! weekday is not one of `week.days`, at most seven further steps (a week without working days
//! gives eight days back). The time of day is kept; holidays and absences play no part.
QDateTime previousWorkingDay(const QDateTime &date, const WorkWeek &week, const QTimeZone &zone);

//! The calendar's number of a weekday, 1 being Sunday, as `WorkWeek::days` holds them.
int calendarWeekday(QDate day);

} // namespace dates
