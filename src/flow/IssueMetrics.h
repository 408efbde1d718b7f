#pragma once

#include "flow/Granularity.h"
#include "flow/IssueTiming.h"
#include "metrics/MetricStats.h"
#include "metrics/MetricsWindow.h"
#include "org/OrgConfig.h"
#include "org/OrgRecords.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

//! The issue flow numbers of one organisation in one window: what was completed or dropped, what is
//! in progress now, cycle and lead time, flow efficiency and scope creep, work in progress per day,
//! and the statuses and boards the issues moved through. Computed from scratch from the history,
//! the settings, an optional team and the time now; never stored. It keeps the history's records
//! (shared, not copied), which its timings look at.
class IssueMetrics
{
public:
    using Granularity = ::Granularity;

    //! Issues opened and closed in one chart bucket, and those open at its end.
    struct Bucket
    {
        QDateTime start;
        qint64 opened = 0;
        qint64 closed = 0;
        qint64 openAtEnd = 0;
        const QDateTime &id() const { return start; }
        friend bool operator==(const Bucket &, const Bucket &) = default;
    };

    //! What the breakdown table groups by.
    enum class Grouping : quint8 { Type, Label, Repository };

    //! One row of the breakdown.
    struct Group
    {
        QString name;
        qint64 completed = 0;
        DurationStat cycleTime;
        qint64 inProgress = 0;
        qint64 notPlanned = 0;
        const QString &id() const { return name; }
        friend bool operator==(const Group &, const Group &) = default;
    };

    struct DayCount
    {
        QDateTime day;
        qint64 count = 0;
        friend bool operator==(const DayCount &, const DayCount &) = default;
    };
    struct StatusCount
    {
        QString status;
        qint64 count = 0;
        friend bool operator==(const StatusCount &, const StatusCount &) = default;
    };
    struct Board
    {
        qint64 number = 0;
        QString title;
        friend bool operator==(const Board &, const Board &) = default;
    };

    IssueMetrics(const QMap<QString, IssueRecord> &issues, const MetricsWindow &window, const std::optional<Team> &team,
                 const OrgConfig &config, const QDateTime &now, const IsoCalendar &calendar = IsoCalendar::shared());

    QDateTime windowStart;
    QDateTime windowEnd;
    //! Closed as completed in the window, latest close first.
    QList<IssueTiming> completed;
    //! Closed as not planned (or as a duplicate) in the window.
    QList<const IssueRecord *> notPlanned;
    //! Reopen events in the window.
    qint64 reopened = 0;
    //! Open with a running clock, earliest start first.
    QList<IssueTiming> inProgress;
    DurationStat cycleTime;
    DurationStat leadTime;
    //! The median over the completed issues that have one.
    std::optional<double> flowEfficiency;
    //! The mean over the completed issues that have one.
    std::optional<double> scopeCreep;
    //! Issues in progress at 12 hours after the start of each day of the window.
    QList<DayCount> wip;
    //! Statuses moved into on the workflow's board (exact text), most moves first.
    QList<StatusCount> statusesSeen;
    //! Every board moved on, by title.
    QList<Board> projectsSeen;
    //! A timing for every issue considered, in the order of `records`.
    QList<IssueTiming> all;
    //! Every issue considered, whenever created.
    QList<const IssueRecord *> records;
    //! The workflow in force.
    IssueWorkflow workflow;

    //! Opened, closed and open-at-end counts per bucket from the window's start to `end`.
    QList<Bucket> buckets(Granularity granularity, const QDateTime &end,
                          const IsoCalendar &calendar = IsoCalendar::shared()) const;
    //! The breakdown rows, most completed and in progress first, then by name.
    QList<Group> groups(Grouping grouping) const;

private:
    // The history's records, shared, so the pointers above stay valid for the value's life.
    QMap<QString, IssueRecord> m_issues;
};

namespace issuegrouping {

inline const QList<IssueMetrics::Grouping> all{IssueMetrics::Grouping::Type, IssueMetrics::Grouping::Label,
                                               IssueMetrics::Grouping::Repository};
//! "Type", "Label", "Repository".
QString rawValue(IssueMetrics::Grouping grouping);
//! Only an exact raw value gives a grouping.
std::optional<IssueMetrics::Grouping> fromRawValue(const QString &text);
//! The keys an issue counts under: its type ("No type"), each label ("No label"), or its
//! repository's name without the owner.
QStringList keys(const IssueRecord &record, IssueMetrics::Grouping grouping);

} // namespace issuegrouping

//! The workflow of an organisation's settings, or the default one.
IssueWorkflow effectiveWorkflow(const OrgConfig &config);
