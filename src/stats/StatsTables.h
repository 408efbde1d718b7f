#pragma once

#include "metrics/MetricStats.h"
#include "overview/PeopleRows.h"
#include "stats/StatsCells.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The people and repository stats tables as values: their rows in the table's own order, their
// columns with sort keys, cells and tooltips, and their column guides.

//! The guide to a table's columns: groups of (column, meaning) lines and a closing remark.
struct ColumnGuide
{
    struct Group
    {
        std::optional<QString> title;
        QList<std::pair<QString, QString>> entries;
        friend bool operator==(const Group &, const Group &) = default;
    };
    QList<Group> groups;
    std::optional<QString> footnote;

    friend bool operator==(const ColumnGuide &, const ColumnGuide &) = default;
};

namespace stats {

//! How many days a window spans up to now, as a real number, at least 1.
double windowDays(const MetricsWindow &window, const QDateTime &now, const IsoCalendar &calendar = IsoCalendar::shared());
//! The days as the help texts write them: whole days plainly, a part of a day to one decimal.
QString daysText(double days);

} // namespace stats

namespace peoplestats {

//! The person's name when it has one, else the login.
QString displayName(const Person &person);
//! Answers fewer than half of at least 3 requests, or takes over a day at the median.
bool isSlowReviewer(const PersonStatsRow &row);
//! The help of a slow reviewer's warning sign.
inline const QString slowReviewerHelp = QStringLiteral("Answers under half their review requests, or takes over a day at the median");
//! The name a screen reader gives that sign.
inline const QString slowReviewerLabel = QStringLiteral("Slow or unresponsive reviewer");
//! The window's people, most active first, equal activity by display name ignoring case.
QList<PersonStatsRow> rows(const OrgMetrics &metrics);
//! The nine columns, their bars scaled against `rows`.
QList<StatsColumn<PersonStatsRow>> columns(const QList<PersonStatsRow> &rows, double windowDays, const QDateTime &now);
StatsTableContent content(const OrgMetrics &metrics, const QDateTime &now,
                          const IsoCalendar &calendar = IsoCalendar::shared());
const ColumnGuide &columnGuide();

} // namespace peoplestats

namespace repostats {

//! The repository's name without its owner; the whole text when nothing else remains.
QString shortName(const QString &repo);
QList<StatsColumn<RepoMetrics>> columns(const QList<RepoMetrics> &rows, double windowDays);
StatsTableContent content(const OrgMetrics &metrics, const QDateTime &now,
                          const IsoCalendar &calendar = IsoCalendar::shared());
const ColumnGuide &columnGuide();

} // namespace repostats
