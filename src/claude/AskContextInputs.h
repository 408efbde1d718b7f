#pragma once

#include "claude/OrgContext.h"
#include "harness/HarnessModels.h"
#include "metrics/MetricStats.h"
#include "storage/UserRecords.h"
#include "workload/Workload.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

//! What the stores hold, turned into the plain inputs of the context files: the workload, the
//! delivery numbers, the people's time off and the harness's documents. Which absences and documents are written is the files' own rule.
namespace orgcontext {

//! Each person of the workload in its order, their lists copied out of its snapshot.
QList<PersonLoad> workloadOf(const Workload &workload);

//! The numbers of the metrics' window and, when they were measured, of the period before it, whose
//! dates are worked out at `now`.
Delivery deliveryOf(const OrgMetrics &metrics, const QDateTime &now);

//! Every absence of every person (login → dates), half days and approval left behind.
QList<Absence> timeOffOf(const QMap<QString, PersonDates> &people);

//! "plan", "requirement", "finding", "skill", "prompt".
QString kindWord(HarnessKind kind);

//! Every document of `index`; a subject reference without a repository takes `primaryRepository`
//! (none: "#" and the number alone).
QList<HarnessDocument> documentsOf(const HarnessIndex &index, const std::optional<QString> &primaryRepository);

} // namespace orgcontext
