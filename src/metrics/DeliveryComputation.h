#pragma once

#include "metrics/MetricRecords.h"
#include "metrics/MetricStats.h"
#include "metrics/MetricsWindow.h"
#include "foundation/IsoCalendar.h"
#include "org/OrgConfig.h"
#include "org/OrgRecords.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

//! Everything one computation of a window's numbers reads.
struct DeliveryInputs
{
    MetricsWindow window;
    //! The team whose numbers are wanted; none for the whole organisation.
    std::optional<Team> team;
    //! The snapshot's members (names and pictures by login); empty without a snapshot.
    QList<Person> members;
    //! Hidden pull requests by node id, hidden people as "person:" + login.
    QSet<QString> hiddenKeys;
    //! What the organisation's settings leave out.
    OrgFilters filters;
    //! The open pull requests to look for waiting reviews in.
    QList<PullRequest> openPullRequests;

    friend bool operator==(const DeliveryInputs &, const DeliveryInputs &) = default;
};

//! The numbers of `inputs.window` at `now` from one organisation's history, and of the comparison
//! period before it when the history reaches back that far. Left out everywhere: bot authors, hidden
//! pull requests, excluded or unfocused repositories and left-out authors; reviews and requests by
//! left-out logins are dropped before any review number is made. A pure function: it reads only its
//! arguments, so it may run on any thread.
OrgMetrics computeOrgMetrics(const MetricsHistory &history, const DeliveryInputs &inputs, const QDateTime &now,
                             const IsoCalendar &calendar = IsoCalendar::shared());
