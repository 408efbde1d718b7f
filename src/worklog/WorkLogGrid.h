#pragma once

#include "org/OrgConfig.h"
#include "org/OrgRecords.h"
#include "worklog/WorkLogHistory.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QTimeZone>

#include <array>

//! What each column of the Activity page covers: one day, fourteen days or twelve weeks.
enum class WorkLogScale : quint8 { Day, Days, Weeks };

//! The views of the Activity page.
enum class ActivityView : quint8 { WorkLog, Threads, Punchcards };

namespace worklogscale {

inline constexpr std::array all{WorkLogScale::Day, WorkLogScale::Days, WorkLogScale::Weeks};
//! "Day", "Days", "Weeks": the stored form and the label.
QString text(WorkLogScale scale);
std::optional<WorkLogScale> fromText(QStringView text);
int columnCount(WorkLogScale scale);

} // namespace worklogscale

namespace activityview {

inline constexpr std::array all{ActivityView::WorkLog, ActivityView::Threads, ActivityView::Punchcards};
//! "Work log", "Threads", "Punchcards".
QString text(ActivityView view);
std::optional<ActivityView> fromText(QStringView text);
//! Work log and threads offer days and weeks; punchcards all three.
QList<WorkLogScale> scales(ActivityView view);
//! The chosen scale when the view offers it, else days.
WorkLogScale scaleInEffect(ActivityView view, WorkLogScale chosen);

} // namespace activityview

//! One event placed in a cell, around the cluster's centre, before the cell scales it.
struct PackedDot
{
    WorkLogEvent event;
    QPointF offset;
    double radius = 0;

    friend bool operator==(const PackedDot &, const PackedDot &) = default;

    //! Commits grow with their lines (3 to 9 points), reviews 5, openings and merges 6.5.
    static double radiusOf(const WorkLogEvent &event);
    //! A cell's events as a tight sunflower spiral, largest first, none overlapping.
    static QList<PackedDot> pack(QList<WorkLogEvent> events);
    //! The spiral's point of index `k`.
    static QPointF spiralPoint(qint64 k);
};

//! Where a cell's cluster sits in the cell's size: its centre and a scale never above 1 that
//! keeps the cluster 6 points inside the shorter side.
struct CellTransform
{
    QPointF center;
    double scale = 1;

    static CellTransform fitting(const QList<PackedDot> &dots, double width, double height);
    //! The first dot (largest first) whose scaled centre lies within its scaled radius, or 4
    //! points for a tiny one, of `point`.
    const PackedDot *dotAt(const QList<PackedDot> &dots, QPointF point) const;
    QPointF centerOf(const PackedDot &dot) const { return center + dot.offset * scale; }
};

struct WorkLogColumn
{
    QDateTime start;
    QDateTime end;
    friend bool operator==(const WorkLogColumn &, const WorkLogColumn &) = default;
};

namespace worklog {

//! The pull requests that may be shown: not hidden, in no excluded repository, and in the focused
//! repositories when a focus is set. In id order; they point into `history`, so they serve while
//! it is unchanged, and nothing is copied.
QList<const WorkLogPullRequest *> visiblePullRequests(const WorkLogHistory &history, const OrgFilters &filters,
                                                      const QSet<QString> &hidden);
//! The pull requests themselves.
QList<WorkLogPullRequest> copies(const QList<const WorkLogPullRequest *> &pulls);
//! Pointers to each of `pulls`.
QList<const WorkLogPullRequest *> pointers(const QList<WorkLogPullRequest> &pulls);

//! The page's columns, oldest first, `pagesBack` pages of columns before the present: days in
//! `zone` (weeks from Monday for the weeks scale).
QList<WorkLogColumn> columns(WorkLogScale scale, int pagesBack, const QDateTime &now, const QTimeZone &zone);
//! Whether "Earlier" may step back: the first column starts after a year before now.
bool canGoEarlier(const QList<WorkLogColumn> &columns, const QDateTime &now, const QTimeZone &zone);
//! "17 - 30 Mar", "6 Jan - 30 Mar", "Mon 3 Mar" in the locale's order; empty without columns.
QString rangeTitle(const QList<WorkLogColumn> &columns, const QTimeZone &zone, const QLocale &locale);

} // namespace worklog

//! A row per person and, per column start, the person's packed dots.
struct WorkLogGrid
{
    struct Row
    {
        Person person;
        //! Bucket start (seconds since 1970) to the packed dots; a bucket without events has none.
        QHash<qint64, QList<PackedDot>> cells;

        const QList<PackedDot> *cell(const QDateTime &start) const;
    };

    QList<Row> rows;

    //! One row per person in `people`, in their order; events of anyone else are not shown. Events
    //! are placed by the viewer's clock in `zone`.
    static WorkLogGrid make(const QList<const WorkLogPullRequest *> &visible, const QList<WorkLogColumn> &columns,
                            WorkLogScale scale, const QList<Person> &people, const QTimeZone &zone);
    static WorkLogGrid make(const QList<WorkLogPullRequest> &visible, const QList<WorkLogColumn> &columns,
                            WorkLogScale scale, const QList<Person> &people, const QTimeZone &zone)
    {
        return make(worklog::pointers(visible), columns, scale, people, zone);
    }
};
