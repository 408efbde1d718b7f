#pragma once

#include "metrics/MetricStats.h"
#include "metrics/MetricGoals.h"

#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

// The delivery goals held in the organisation's settings (metrics/MetricGoals.h, a slice the settings
// read and write) judged against a window's numbers.

//! The thresholds in force: the organisation's, each replaced by the team's entry where that sets
//! it. An empty slug, or a team without an entry, gives the organisation's.
MetricGoals::Targets composeGoalTargets(const std::optional<MetricGoals> &goals, const QString &teamSlug);

//! One row per goal that is set, in a fixed order: PRs merged, cycle time, first review, rework,
//! merged without review, PR size, review requests answered. A value the numbers do not have shows
//! "-" and is not judged; equality counts as on track.
QList<GoalResult> evaluateGoals(const MetricGoals::Targets &targets, const OrgMetrics &metrics,
                                const QLocale &locale = QLocale());

//! A fraction as a whole percent in the locale: 0.25 → "25%".
QString formatPercent(double fraction, const QLocale &locale = QLocale());
//! At most one fraction digit, none for a whole number (a tie goes to the even digit): 5 → "5",
//! 2.5 → "2.5".
QString formatOneDecimal(double value, const QLocale &locale = QLocale());
