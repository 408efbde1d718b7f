#pragma once

#include "foundation/IsoCalendar.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

//! The size of a time chart's buckets: a day, an ISO week, a month, a quarter or a year, in the
//! calendar's time zone. The issue, investment and Actions charts share it and its bucket starts.
enum class Granularity : quint8 { Day, Week, Month, Quarter, Year };

namespace granularity {

inline const QList<Granularity> all{Granularity::Day, Granularity::Week, Granularity::Month, Granularity::Quarter,
                                    Granularity::Year};

//! "Day", "Week", "Month", "Quarter", "Year": the stored and shown name.
QString rawValue(Granularity granularity);
//! Only an exact raw value gives a granularity.
std::optional<Granularity> fromRawValue(const QString &text);

//! The start of the bucket that holds `instant`: local midnight of its day, of the Monday of its
//! week, of the first day of its month, quarter (January, April, July, October) or year.
QDateTime bucketStart(Granularity granularity, const QDateTime &instant,
                      const IsoCalendar &calendar = IsoCalendar::shared());
//! The start of the bucket after the one that starts at `start`: one day, week, month, three months
//! or year later on the calendar (the same wall-clock time across a clock change).
QDateTime nextBucket(Granularity granularity, const QDateTime &start, const IsoCalendar &calendar = IsoCalendar::shared());

//! How a bucket start is written under a chart: "3 Mar" for days and weeks, "Mar 25" for months,
//! "Q2 25" for quarters, "2025" for years; in `locale`'s words and order. Qt has no quarter in its
//! date formats, so quarters are written here.
QString axisLabel(Granularity granularity, const QDateTime &start, const QLocale &locale = QLocale(),
                  const QTimeZone &zone = IsoCalendar::shared().zone);
//! The same in a hover read-out, where there is room for the whole year: "3 Mar 2025", "March
//! 2025", "Q2 2025", "2025".
QString readoutLabel(Granularity granularity, const QDateTime &start, const QLocale &locale = QLocale(),
                     const QTimeZone &zone = IsoCalendar::shared().zone);

} // namespace granularity
