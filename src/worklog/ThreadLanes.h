#pragma once

#include "dates/BankHolidays.h"
#include "dates/TimelineMarks.h"
#include "org/OrgRecords.h"
#include "storage/UserRecords.h"
#include "worklog/WorkLogHistory.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QTimeZone>

//! A lane per person: the pull requests they opened as bars packed into as few rows as fit, and
//! the reviews they gave others.
struct ThreadLanes
{
    struct Bar
    {
        WorkLogPullRequest pullRequest;
        QDateTime start;
        QDateTime end;
        bool isOpen = false;
        int row = 0;

        friend bool operator==(const Bar &, const Bar &) = default;

        bool isMerged() const { return pullRequest.mergedAt.has_value(); }
        //! Reviews by anyone but the author.
        QList<WorkLogReview> receivedReviews() const;
        //! "tools#12 Fix".
        QString label() const;
        //! The repository, start and end, and the commit and review counts, on three lines.
        QString helpText(const QTimeZone &zone, const QLocale &locale = QLocale()) const;
        //! A commit dot's radius: 1.8 to 4.5 with its lines.
        static double commitRadius(const WorkLogCommit &commit);
    };
    struct Lane
    {
        Person person;
        QList<Bar> bars;
        int rowCount = 0;
        QList<WorkLogEvent> reviews;
        friend bool operator==(const Lane &, const Lane &) = default;
    };

    QList<Lane> lanes;

    static ThreadLanes make(const QList<WorkLogPullRequest> &pullRequests, const QList<Person> &people,
                            const QDateTime &from, const QDateTime &to, const QDateTime &now);
};

//! A date's place in a lane area `width` points wide spanning [from, to], clamped to it.
struct XScale
{
    QDateTime from;
    QDateTime to;
    double width = 0;
    double position(const QDateTime &at) const;
};

//! The bands of a lane: absences over working days, bank holidays, before the start date, after
//! the end date.
namespace threadbands {

struct Band
{
    QString id;
    QDateTime from;
    QDateTime to;
    TimelineMark mark;
    friend bool operator==(const Band &, const Band &) = default;
};

//! A lane row's height: 32 points a row of bars (one at least) and 30 for the review dots.
inline int laneHeight(int rowCount) { return 32 * std::max(1, rowCount) + 30; }
//! The runs of consecutive working days an absence covers (a half day on a working day whole).
QList<std::pair<QDateTime, QDateTime>> absenceSpans(const Absence &absence, const WorkingCalendar &calendar,
                                                     const QTimeZone &zone);
//! Every band of a person over [from, to), in drawing order, those outside the range left out.
QList<Band> bands(const PersonDates &dates, const WorkingCalendar &calendar, const QDateTime &from, const QDateTime &to,
                  const QTimeZone &zone);

} // namespace threadbands
