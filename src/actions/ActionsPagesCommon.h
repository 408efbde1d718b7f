#pragma once

#include <QString>

#include <optional>

class QDateTime;
class QLocale;

//! What the actions pages' values, tiles and charts write alike.
namespace actionspagescommon {

QString durationOrDash(const std::optional<double> &seconds, const QLocale &locale);
std::optional<double> rateOf(qint64 part, qint64 whole);
QString dateTimeText(const QDateTime &instant, const QLocale &locale);

} // namespace actionspagescommon
