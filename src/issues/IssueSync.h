#pragma once

#include "github/PersonalAccounts.h"
#include "issues/IssueRecords.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>
#include <utility>

class IssueStore;
class ManualRefresh;

// How an issue sync decides what to ask GitHub and how it folds the answers into the history.
// Everything here is a pure function of its arguments; IssueStore::sync() runs it.
//
// A sync plans three kinds of search over one base text:
// - "closed": one per seven-day window of the requested period that the history does not cover
//   yet (coverage only grows towards the past);
// - "changed": what was updated since shortly before the last sync, at most every ten minutes,
//   and not while the GraphQL budget is low;
// - "open": every open issue, at most hourly; a complete open pass drops open issues that no
//   longer show up.
//
// GitHub's search returns at most 1000 issues. A search whose count says it matches more is split
// into shorter date ranges before it is fetched, and a search that still came back cut is
// incomplete: it never prunes, never moves the synced time past what it missed, and never extends
// the coverage over its window.
namespace issuesync {

//! Seconds between changed-issue searches, and how far before the last sync each one reaches back.
inline constexpr qint64 changedInterval = 600;
inline constexpr qint64 changedOverlap = 300;
//! Seconds between open-issue searches.
inline constexpr qint64 openInterval = 3600;
//! Searches of one sync fetched at the same time.
inline constexpr int maxSearchesInFlight = 4;
//! A search is split into parts of about this many issues, and never into ranges shorter than a
//! minute (then it is fetched as it is, and may come back cut).
inline constexpr qint64 splitTarget = 900;
inline constexpr qint64 shortestSplitSeconds = 60;
//! How many rounds of counting the split parts a sync spends at most.
inline constexpr int maxSplitRounds = 8;

//! One search of a sync: its kind and the range of dates it covers (closing dates for "closed",
//! update dates for "changed", creation dates for "open"). Both ends are included.
struct IssueSearch
{
    enum class Kind : quint8
    {
        Closed,
        Changed,
        Open
    };

    Kind kind = Kind::Closed;
    //! None only for the whole open search.
    std::optional<QDateTime> from;
    //! None for the whole changed and open searches, which run to the present.
    std::optional<QDateTime> to;

    //! `base` and this search's qualifiers: " closed:A..B", " updated:>=A" (" updated:A..B" once
    //! split), " is:open" (" is:open created:A..B" once split).
    QString text(const QString &base) const;

    friend bool operator==(const IssueSearch &, const IssueSearch &) = default;
};

//! A closed window's two ends.
struct Window
{
    QDateTime start;
    QDateTime end;

    friend bool operator==(const Window &, const Window &) = default;
};

//! "org:<login> archived:false is:issue" ("user:" for a personal account).
QString baseText(QStringView login, OwnerKind owner);

//! [from, from + 7 days), [from + 7 days, from + 14 days), … in `zone`'s calendar, the last one cut
//! at `to`; none when `from` is not before `to`.
QList<Window> sevenDayWindows(const QDateTime &from, const QDateTime &to, const QTimeZone &zone);

//! The closed search of `window`: from its start to the last whole second before its end.
IssueSearch closedWindowSearch(const Window &window);

//! Where a closed search's coverage ends: the second after the last one it takes.
QDateTime closedSearchEnd(const IssueSearch &search);

//! "1 search", "6 searches".
QString searchesDetail(qsizetype count);

//! What one sync starts from.
struct PlanInput
{
    QDateTime now;
    int days = 30;
    bool force = false;
    bool budgetLow = false;
    QTimeZone zone = QTimeZone::systemTimeZone();
};

struct Plan
{
    QDateTime windowStart;
    QList<IssueSearch> searches;

    bool isEmpty() const { return searches.isEmpty(); }
    bool hasOpenSearch() const;
    //! The step's detail: the number of searches planned.
    QString detail() const { return searchesDetail(searches.size()); }
};

//! The searches a sync of `history` (none when the organisation has none yet) sends.
Plan plan(const IssueHistory *history, const PlanInput &input);


//! The parts `search` is split into when its count says it matches `count` issues, more than one
//! search returns; none when it needs no split or its range is too short. The open search's range
//! starts at `earliest` (the organisation's oldest issue, or GitHub's beginning when unknown); the
//! changed and open searches' end at `now`. The parts cover the range without sharing a second:
//! each begins one second after the one before ends.
std::optional<QList<IssueSearch>> split(const IssueSearch &search, qint64 count, const QDateTime &now,
                                        const QDateTime &earliest);

//! When an open search starts that has no known oldest issue to start from.
QDateTime searchEpoch();

//! What one search brought back.
struct SearchOutcome
{
    IssueSearch search;
    QList<IssueRecord> records;
    //! False when the 1000 cap cut it.
    bool complete = true;
};

//! The order a back-fill's searches are fetched in: the closed windows newest first, then the
//! others as planned. A sync stopped part way has then fetched the weeks next to what is held.
void newestClosedFirst(QList<IssueSearch> &searches);

//! Of what a stopped sync finished, the closed windows that reach back whole and without a gap
//! from `coveredFrom`: a plan of them alone, whose window starts where they reach, with their
//! outcomes, to be merged as a back-fill. None when they do not reach past `coveredFrom`.
std::optional<std::pair<Plan, QList<SearchOutcome>>> keptBackfill(const QDateTime &coveredFrom,
                                                                  const QList<SearchOutcome> &finished);

//! Folds the outcomes (in the order their searches finished) into `history` (none for an
//! organisation's first sync). The record merged last wins; the open issues that no search
//! returned are dropped only when every open search was complete; the synced time moves to `now`
//! only when every changed search was complete; the coverage grows to the window start, or only to
//! the end of the latest closed window that came back incomplete.
IssueHistory merge(std::optional<IssueHistory> history, const QString &org, const Plan &plan,
                   const QList<SearchOutcome> &outcomes, const QDateTime &now);

//! A merge, and whether it changed what the pages read: the records or the coverage.
struct Merged
{
    IssueHistory history;
    //! False when the searches brought back only what was held: `history` is then the held one
    //! (its records shared, not copied) with the sync times moved on.
    bool changed = true;
};

//! merge(), told apart from a merge that only moves the sync times. Checks before it copies: a
//! refresh that finds nothing new copies no record. Pure; runs on a worker.
Merged mergeChanges(std::optional<IssueHistory> history, const QString &org, const Plan &plan,
                    const QList<SearchOutcome> &outcomes, const QDateTime &now);

//! Adds the issue sync to the manual refresh: an organisation with a history gets its changed and
//! open issues fetched again, whatever their age and the budget.
void registerRefresh(ManualRefresh &refresh, IssueStore &store);

} // namespace issuesync
