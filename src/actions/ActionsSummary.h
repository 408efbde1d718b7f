#pragma once

#include "actions/ActionsMetrics.h"
#include "org/OrgConfig.h"
#include "overview/StatTiles.h"
#include "overview/SummaryCards.h"

#include <QList>
#include <QLocale>
#include <QString>

class ActionsStore;

// What the Actions page's summary and the overview's CI card show of a window's numbers.
namespace actionssummary {

//! "the last 30 days", "this month": the window inside running text.
QString windowPhrase(const MetricsWindow &window);
//! "Week of 3 Mar" for a week, else the period's start as a short date.
QString periodLabel(const QDateTime &start, Granularity granularity, const QLocale &locale = QLocale());

//! The seven tiles: run time, runs, failure rate, typical run, default branch, red now, re-run;
//! changes against the period before only when the history reaches back to it.
QList<StatTile> summaryTiles(const ActionsMetrics &metrics, const QDateTime &now, const QLocale &locale = QLocale());

//! What the window's figures cover when the runs held do not reach back to the window's start
//! (a sync skipped or cut short): "These figures cover 68 of the window's 90 days: the runs held
//! begin on 12 Oct 2026."), and the repositories are in no figure because their runs were never
//! fetched ("Missing: acme/docs, whose runs could not be fetched."); none when the history covers
//! the whole window. Repositories that `filters` leave out do not count.
std::optional<QString> coverageNote(const ActionsHistory &history, const ActionsMetrics &metrics, const OrgFilters &filters,
                                    const QLocale &locale = QLocale());
//! The repositories part of coverageNote() alone: what a window without runs still says, since a
//! repository never fetched may be why it has none.
std::optional<QString> missingNote(const ActionsHistory &history, const OrgFilters &filters, const QLocale &locale = QLocale());

//! The overview's CI card of an organisation's history (none: not fetched yet).
ActionsCardContent cardContent(const ActionsHistory *history, bool syncing, const std::optional<QString> &error,
                               const ActionsMetrics *metrics, const QDateTime &now);

//! The days a sync asks for to cover `window` and the period before it at `now`.
qint64 syncDays(const MetricsWindow &window, const QDateTime &now);

} // namespace actionssummary
