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

    static constexpr auto fields = std::tuple{json::field("country", &BankHolidayRegion::country),
                                              json::optional("subdivision", &BankHolidayRegion::subdivision)};
};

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

        static constexpr auto fields = std::tuple{json::field("start", &Hours::start), json::field("end", &Hours::end)};
    };

    //! Own hours by weekday, an object keyed by the weekday's number as text.
    struct HoursByDay
    {
        void decode(const json::Value &v, QMap<int, Hours> &out) const;
        void encode(json::Writer &w, const QMap<int, Hours> &hours) const;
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

    static constexpr auto fields = std::tuple{json::field("days", &WorkWeek::days),
                                              json::field("startHour", &WorkWeek::startHour),
                                              json::field("endHour", &WorkWeek::endHour),
                                              json::optional("dayHours", &WorkWeek::dayHours, HoursByDay{}),
                                              json::optional("holidays", &WorkWeek::holidays)};

private:
    static QSet<int> mondayToFriday()
    {
        QSet<int> weekdays;
        for (int day = 2; day <= 6; ++day)
            weekdays.insert(day);
        return weekdays;
    }
};

//! The working week and bank-holiday region; a slice of the organisation's settings (absent: the
//! default week).
struct WorkWeekSettings
{
    std::optional<WorkWeek> workWeek;

    friend bool operator==(const WorkWeekSettings &, const WorkWeekSettings &) = default;

    static constexpr auto fields = std::tuple{json::optional("workWeek", &WorkWeekSettings::workWeek)};
};
