#pragma once

#include "leave/LeaveModel.h"
#include "stats/StatsCells.h"

// The organisation's leave table as the stats table's values: its seven columns over report rows.

namespace leave {

//! Person; Allowance, Taken, Booked, Left under "Holiday"; Days and Spells under "Sick".
QList<StatsColumn<ReportRow>> columns(const QDateTime &now, const QTimeZone &zone);
StatsTableContent tableContent(QList<ReportRow> rows, const QDateTime &now, const QTimeZone &zone);

} // namespace leave
