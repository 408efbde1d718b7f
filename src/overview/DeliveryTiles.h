#pragma once

#include "metrics/MetricStats.h"
#include "overview/StatTiles.h"

#include <QLocale>

// The tiles and the stage block of the delivery numbers of a window, as texts. Everything is
// worked out from one OrgMetrics and the instant it is shown at.
namespace deliverytiles {

//! The delivery section of the overview: merged, cycle time, time to first review and merged
//! without review.
QList<StatTile> summaryTiles(const OrgMetrics &metrics, const QDateTime &now,
                                 const IsoCalendar &calendar = IsoCalendar::shared(), const QLocale &locale = QLocale());
//! The six flow tiles of the delivery page: opened, merged, cycle time, time to first review,
//! review requests answered and merged without review.
QList<StatTile> flowTiles(const OrgMetrics &metrics, const QDateTime &now,
                              const IsoCalendar &calendar = IsoCalendar::shared(), const QLocale &locale = QLocale());

//! The answered share of the window's review requests, worked out from the requests themselves;
//! "-" without any.
QString answeredShareText(const OrgMetrics &metrics, const QLocale &locale = QLocale());

//! One stage of "Where cycle time goes": its title, what it measures, its overall median (0 when
//! none), the bar segment's tooltip and the legend's number.
struct StageEntry
{
    CycleStage stage = CycleStage::Coding;
    QString title;
    QString explanation;
    double median = 0;
    QString barHelp;
    QString value;
    MetricDrill drill;

    friend bool operator==(const StageEntry &, const StageEntry &) = default;
};
//! The legend's number: a stage most pull requests skip shows how often it happens and its median
//! when it does ("12% of PRs · 3.0h"); any other its overall median.
QString stageValueText(const StageSummary &summary, const QLocale &locale = QLocale());
QList<StageEntry> stageEntries(const StageSummaries &stages, const QLocale &locale = QLocale());

//! The drill of a goal's row.
MetricDrill goalDrill(GoalDrill drill);

} // namespace deliverytiles
