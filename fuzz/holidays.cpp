// The public-holidays service's answers (the country list and a country's year) as the holiday
// store decodes them, which are also the cache files it keeps them in; and the working calendar
// made of a year's holidays.
#include "FuzzCheck.h"

#include "dates/BankHolidays.h"

#include <QRegularExpression>

namespace {

void checkCountries(const QList<HolidayCountry> &countries)
{
    // A code reaches a request's path and a cache file's name only when it passes this check.
    static const QRegularExpression twoCapitals(QStringLiteral("^[A-Z]{2}$"));
    for (const HolidayCountry &country : countries) {
        if (bankholidays::isAcceptableCountry(country.countryCode, countries))
            fuzz::check(twoCapitals.match(country.countryCode).hasMatch(), "a country code that could name a path",
                        country.countryCode.toUtf8());
    }
}

// A holiday whose date is written as its own day's key is a day off in the calendar, under its name.
void checkCalendar(const QList<BankHoliday> &holidays)
{
    WorkingCalendar calendar;
    calendar.week.days = {1, 2, 3, 4, 5, 6, 7};
    for (const BankHoliday &holiday : holidays) {
        if (holiday.global)
            calendar.holidays.insert(holiday.date, holiday.name);
        if (holiday.counties) {
            for (const QString &code : *holiday.counties)
                bankholidays::subdivisionName(code);
        }
    }
    const QTimeZone utc = QTimeZone::utc();
    for (auto it = calendar.holidays.cbegin(); it != calendar.holidays.cend(); ++it) {
        const std::optional<QDateTime> day = bankholidays::dateForDayKey(it.key(), utc);
        if (!day)
            continue;
        fuzz::check(day->isValid(), "a day key read as an invalid date", it.key().toUtf8());
        if (bankholidays::dayKey(*day, utc) != it.key())
            continue;
        fuzz::check(calendar.holidayOn(*day, utc) == it.value(), "a holiday missing from its day", it.key().toUtf8());
        fuzz::check(!calendar.isWorkingDay(*day, utc), "a holiday counted as a working day", it.key().toUtf8());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray input = fuzz::bytes(data, size);
    // Cache files are read with room behind the bytes, answers without: both paths are taken.
    if (const auto countries = fuzz::decodeStored<QList<HolidayCountry>>(input))
        checkCountries(*countries);
    if (const auto holidays = fuzz::decodeStored<QList<BankHoliday>>(input))
        checkCalendar(*holidays);
    json::reserveForParse(input);
    fuzz::decodeStored<QList<HolidayCountry>>(input);
    fuzz::decodeStored<QList<BankHoliday>>(input);
    return 0;
}
