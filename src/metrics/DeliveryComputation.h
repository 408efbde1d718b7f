#pragma once

#include "metrics/MetricRecords.h"
#include "metrics/MetricStats.h"
#include "metrics/MetricsWindow.h"
#include "metrics/PullRequestTiming.h"
#include "foundation/IsoCalendar.h"
#include "org/OrgConfig.h"
#include "org/OrgRecords.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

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

//! A history's pull requests in the order they merged (equal times in the history's order), made
//! once per history so that the numbers of a window look only at the pull requests merged in its
//! range instead of walking the whole history. Only those are timed, by each computation: timing
//! every record here reads every record's reviews, which costs more than a window's whole numbers.
//! Holds its own copy of the history (which shares the records), so it may outlive the one it was
//! made from and move between threads.
class MergeOrder final
{
public:
    struct Entry
    {
        qint64 mergedMSecs = 0;
        const MetricPullRequest *pr = nullptr;
    };

    MergeOrder(MetricsHistory history, quint64 revision);
    MergeOrder(const MergeOrder &) = delete;
    MergeOrder &operator=(const MergeOrder &) = delete;

    const MetricsHistory &history() const { return m_history; }
    //! The revision of the history it was made from.
    quint64 revision() const { return m_revision; }
    const std::vector<Entry> &entries() const { return m_entries; }

private:
    const MetricsHistory m_history;
    quint64 m_revision = 0;
    std::vector<Entry> m_entries;
};

//! The same numbers from a history in merge order (coverage and review outcomes, whose order is not
//! defined, come in merge order).
OrgMetrics computeOrgMetrics(const MergeOrder &order, const DeliveryInputs &inputs, const QDateTime &now,
                             const IsoCalendar &calendar = IsoCalendar::shared());
