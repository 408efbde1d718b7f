#pragma once

#include <QLocale>
#include <QString>

//! A duration in seconds as a short text of a number and a one-letter unit, the same in every
//! compact place: "42s", "17m", "1.5h" (one decimal below 10), "12h", "2.0d", "14d". Seconds and
//! minutes are whole numbers rounded half away from zero in plain digits; hours (below 48) and days
//! use `locale`'s separators and round a tie to the even digit. A negative duration is "0s".
QString formatDuration(double seconds, const QLocale &locale = QLocale());
