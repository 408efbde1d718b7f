#pragma once

#include <QLocale>
#include <QString>

namespace currency {

//! The symbol the world's locales write for an ISO code; the code itself when none does.
QString symbol(const QString &code, const QLocale &locale = QLocale());

//! An amount in the currency with the ISO code, written as the locale writes money, with exactly
//! `digits` fraction digits; the C locale, which has no way of its own, writes it as English does.
QString amount(double value, const QString &code, int digits, const QLocale &locale = QLocale());

} // namespace currency
