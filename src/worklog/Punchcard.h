#pragma once

#include "dates/BankHolidays.h"
#include "dates/WorkWeek.h"
#include "org/OrgRecords.h"
#include "storage/UserRecords.h"
#include "worklog/WorkLogHistory.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QLocale>
#include <QStringList>
#include <QTimeZone>

#include <optional>
#include <utility>

//! A person's time off beside their punchcard.
struct DaysOffSummary
{
    double holiday = 0;
    double sick = 0;
    qint64 activeWhileOff = 0;
    friend bool operator==(const DaysOffSummary &, const DaysOffSummary &) = default;

    //! Of `dates` over [from, to), counted on `calendar`; the active days on an absence.
    static DaysOffSummary of(const PersonDates &dates, const QDateTime &from, const QDateTime &to,
                             const WorkingCalendar &calendar, const QSet<QDateTime> &activeDays, const QTimeZone &zone);
};

//! When in the week one person works, on their own clock: their commits, reviews and openings by
//! weekday (0 Monday to 6 Sunday) and hour.
struct Punchcard
{
    struct Slot
    {
        int day = 0;
        int hour = 0;
        friend bool operator==(const Slot &, const Slot &) = default;
        friend size_t qHash(const Slot &slot, size_t seed = 0) { return qHashMulti(seed, slot.day, slot.hour); }
    };

    Person person;
    //! The offset most of their commits carry.
    std::optional<qint64> utcOffset;
    std::optional<QTimeZone> timeZone;
    QHash<Slot, QMap<WorkLogEvent::Kind, qint64>> counts;
    qint64 total = 0;
    qint64 outOfHours = 0;
    qint64 daysOffWorked = 0;
    //! Minutes after midnight at which their working days with activity usually begin and end.
    std::optional<std::pair<int, int>> usualSpan;
    //! The start of each active day on the viewer's clock.
    QSet<QDateTime> activeDays;

    friend bool operator==(const Punchcard &, const Punchcard &) = default;

    //! Weekday numbers (1 Sunday) to day indexes (0 Monday) and back.
    static int dayIndex(int weekday);
    static int weekdayNumber(int dayIndex);

    //! One punchcard per person in order, over [from, to): merges never count; each person's
    //! usual offset is read over all their commits.
    static QList<Punchcard> build(const QList<WorkLogPullRequest> &pullRequests, const QList<Person> &people,
                                  const QDateTime &from, const QDateTime &to,
                                  const QHash<QString, WorkingCalendar> &calendars, const WorkWeek &week,
                                  const QTimeZone &viewerZone = QTimeZone::systemTimeZone());
    static Punchcard make(const Person &person, const QList<WorkLogEvent> &events, std::optional<qint64> usualOffset,
                          const WorkingCalendar &calendar, const QTimeZone &viewerZone = QTimeZone::systemTimeZone());

    //! "New York", "UTC+5:30", "UTC", "Your time zone".
    QString zoneLabel() const;
    std::optional<qint64> busiestSlotCount() const;
    //! "12 events · 33% outside hours · 1 day off worked · usually 09:00 - 18:00", or for a hovered
    //! slot "Tue 14:00 - 15:00 · 3 commits, 1 review" (" · nothing" when it is empty).
    QString caption(const std::optional<Slot> &hovered, const QLocale &locale = QLocale()) const;
    //! "1 commit", "3 reviews", "2 PRs opened"; nothing for merges and for none.
    static QString kindText(WorkLogEvent::Kind kind, qint64 count);
    //! "00:00", "06:00", "12:00", "18:00" under the grid.
    static QStringList hourAxis();
    //! The person's days off in the range and how many of their active days fell on an absence:
    //! "2.5 days holiday · 1 day sick · active on 1 of them"; empty without days off.
    static QString timeOffText(const DaysOffSummary &summary, const QLocale &locale = QLocale());
};
