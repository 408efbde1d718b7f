#pragma once

#include "metrics/Measurable.h"
#include "metrics/MetricGoals.h"
#include "metrics/RecapCadence.h"

#include <QList>
#include <QString>

#include <functional>

class OrgConfig;
class OrgConfigSlices;
class OrgConfigStore;

namespace metricssettings {

//! Registers the delivery goals', the recap cadence's and the scorecard's slices of the
//! organisation settings.
void registerSlices(OrgConfigSlices &slices);

//! The goals of the team with that slug, or of the organisation when `team` is empty; goals left
//! with nothing set are not stored.
void updateGoals(OrgConfigStore &configs, const QString &org, const QString &team,
                 const std::function<void(MetricGoals::Targets &)> &change);
//! A cadence back to the default is not stored.
void updateRecapCadence(OrgConfigStore &configs, const QString &org, const std::function<void(RecapCadence &)> &change);
//! The organisation's scorecard: the saved list (an empty one included), else the starter one
//! made from its goals (none without goals).
QList<Measurable> scorecardMeasurables(const OrgConfig &config);
//! Applies `change` to the scorecard (the starter one from the goals while none was saved).
void updateScorecard(OrgConfigStore &configs, const QString &org, const std::function<void(QList<Measurable> &)> &change);

} // namespace metricssettings
