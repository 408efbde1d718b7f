#pragma once

#include "claude/OrgContext.h"
#include "foundation/Async.h"
#include "harness/HarnessModels.h"
#include "metrics/MetricStats.h"
#include "metrics/MetricsWindow.h"
#include "storage/UserRecords.h"
#include "workload/Workload.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

class HarnessStore;
class HiddenStore;
class IssueStore;
class MetricsStore;
class OrgConfigStore;
class OrgStore;
class PeopleDatesStore;
class WorkloadCache;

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

//! The stores the context files of a question are read from.
struct Stores
{
    const OrgConfigStore &configs;
    const IssueStore &issues;
    const WorkloadCache &workloads;
    const MetricsStore &metrics;
    const OrgStore &orgs;
    const HiddenStore &hidden;
    const HarnessStore &harnesses;
    const PeopleDatesStore &peopleDates;
};

//! The context files of `org` as the stores hold it at `now`: the workload kept for the team with
//! id `teamID` (none: the whole organisation) and its options, the whole organisation's delivery
//! numbers for `window`, the issue history, the harnesses' combined documents and everyone's time
//! off. What a store lacks is left out.
QMap<QString, QByteArray> contextFiles(const Stores &stores, const QString &org, const MetricsWindow &window,
                                       const std::optional<QString> &teamID, const QDateTime &now);

//! Brings the organisation's issue history into `issues` for a question, whatever the pages have
//! loaded: read from its cache file when it is not in memory, else synced for `window` and the
//! period before it when there is none. A history already there is used as it is; a failed sync
//! leaves the question without one (issues.json is then left out).
QCoro::Task<> gatherIssueHistory(IssueStore &issues, QString org, MetricsWindow window, CancellationToken token);

} // namespace orgcontext
