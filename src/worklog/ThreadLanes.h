#pragma once

#include "org/OrgRecords.h"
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
