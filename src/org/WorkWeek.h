#pragma once

#include "foundation/Json.h"

#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

//! Where public holidays come from.
struct BankHolidayRegion
{
    QString country;
    std::optional<QString> subdivision;

    friend bool operator==(const BankHolidayRegion &, const BankHolidayRegion &) = default;
};
void fromJson(const json::Value &v, BankHolidayRegion &out);
void toJson(json::Writer &w, const BankHolidayRegion &region);

//! An organisation's (or a person's) working pattern. Weekdays are the calendar's numbers, 1 being
//! Sunday.
struct WorkWeek
{
    //! Own hours for one weekday.
    struct Hours
    {
        int start = 9;
        int end = 17;
        friend bool operator==(const Hours &, const Hours &) = default;
    };

    // Built by a function rather than a brace list: GCC 12 at -O2 warns of a dangling pointer in
    // QSet's initializer-list constructor here.
    QSet<int> days = mondayToFriday();
    int startHour = 9;
    int endHour = 17;
    std::optional<QMap<int, Hours>> dayHours;
    std::optional<BankHolidayRegion> holidays;

    //! Monday to Friday, 9 to 17, no own hours, no holiday region.
    static WorkWeek defaultWeek() { return {}; }

    friend bool operator==(const WorkWeek &, const WorkWeek &) = default;

private:
    static QSet<int> mondayToFriday()
    {
        QSet<int> weekdays;
        for (int day = 2; day <= 6; ++day)
            weekdays.insert(day);
        return weekdays;
    }
};
void fromJson(const json::Value &v, WorkWeek::Hours &out);
void toJson(json::Writer &w, const WorkWeek::Hours &hours);
void fromJson(const json::Value &v, WorkWeek &out);
void toJson(json::Writer &w, const WorkWeek &week);
