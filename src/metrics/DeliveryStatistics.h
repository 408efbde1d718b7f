#pragma once

#include "metrics/MetricRecords.h"
#include "metrics/MetricStats.h"
#include "foundation/IsoCalendar.h"
#include "org/OrgRecords.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

// The statistics behind every median and table of the delivery numbers. Each statistic sorts its
// own copy, so a caller's list keeps its order and may feed several of them. Groupings keep input
// order inside each group, but their keys come in no order: whoever makes a table sorts it.

//! Linear interpolation between the two nearest ranks of ascending values; none when empty.
std::optional<double> percentile(const QList<double> &ascending, double p);
//! Median and 75th percentile of the values in any order, and how many there are.
DurationStat makeDurationStat(QList<double> seconds);
//! The stage over every duration, over those of 60 seconds or more, and their share.
StageSummary makeStageSummary(QList<double> durations);
//! Plain elements of the sorted sizes (the upper middle for an even count, no averaging) and the
//! pull requests of 401 lines or more, largest first.
SizeStat makeSizeStat(const QList<MetricPullRequest> &pullRequests);

template<typename T>
using Grouping = QHash<QString, QList<T>>;

//! Pull requests looked at where they are (in a history or a list that outlives the view), so the
//! tables of a window group and filter without copying records.
using PullRequestRefs = QList<const MetricPullRequest *>;
inline const MetricPullRequest &deref(const MetricPullRequest &pr) { return pr; }
inline const MetricPullRequest &deref(const MetricPullRequest *pr) { return *pr; }
//! Views of every element of the list, in order.
PullRequestRefs refsOf(const QList<MetricPullRequest> &pullRequests);

//! Asks memory early for the record's own fields, without waiting for them. A window's pull
//! requests lie all over the history, so a pass over them in merge order would otherwise wait for
//! memory at each record in turn.
inline void prefetchRecord(const MetricPullRequest &pr)
{
    for (std::size_t offset = 0; offset < sizeof(MetricPullRequest); offset += 64)
        __builtin_prefetch(reinterpret_cast<const char *>(&pr) + offset);
}
//! Asks memory early for what the record shares: the counts before the letters of its texts and
//! the elements of its lists, and the first reviews and review requests themselves. Reads the
//! record, so it should be fetched a little earlier (prefetchRecord).
inline void prefetchShared(const MetricPullRequest &pr)
{
    // A shared text's or list's count lies just before its letters or elements.
    const auto prefetchCount = [](const void *data) {
        __builtin_prefetch(reinterpret_cast<const void *>(reinterpret_cast<quintptr>(data) - 16));
    };
    prefetchCount(pr.id.constData());
    prefetchCount(pr.title.constData());
    prefetchCount(pr.url.encoded().constData());
    if (pr.author)
        prefetchCount(pr.author->login.constData());
    prefetchCount(pr.reviews.constData());
    prefetchCount(pr.reviewRequests.constData());
    __builtin_prefetch(reinterpret_cast<const char *>(pr.reviews.constData()) + 48);
    __builtin_prefetch(reinterpret_cast<const char *>(pr.reviewRequests.constData()) + 48);
}
//! How far ahead a pass over records fetches each record, and what it shares.
inline constexpr qsizetype recordAhead = 8;
inline constexpr qsizetype sharedAhead = 4;

//! Copies the `count` records `at(0)`, `at(1)`… to the end of `out` through `make(out, i)`, asking
//! memory early for what a copy touches. A copy counts up each text and list the record shares,
//! and those counts, made one after another, would otherwise each wait for memory in turn: a
//! window's lists copy thousands of records and would spend most of their time waiting.
//! Calls `visit(i)` for each i below `count` in turn, asking memory early for the records `at(i)`
//! ahead: for a pass over records that lie apart.
template<typename At, typename Visit>
void visitPrefetched(qsizetype count, At at, Visit visit)
{
    for (qsizetype i = 0; i < count; ++i) {
        if (i + recordAhead < count)
            prefetchRecord(at(i + recordAhead));
        if (i + sharedAhead < count)
            prefetchShared(at(i + sharedAhead));
        visit(i);
    }
}
//! Calls `visit` with each record of a list of records or of references to them, as above.
template<typename Range, typename Visit>
void forEachPrefetched(const Range &records, Visit visit)
{
    const auto at = [&records](qsizetype i) -> const MetricPullRequest & { return deref(records[i]); };
    visitPrefetched(qsizetype(records.size()), at, [&](qsizetype i) { visit(at(i)); });
}

template<typename Out, typename At, typename Make>
void appendCopies(QList<Out> &out, qsizetype count, At at, Make make)
{
    out.reserve(out.size() + count);
    visitPrefetched(count, at, [&](qsizetype i) { make(out, i); });
}
//! Copies of the records `at(0)`… `at(count - 1)` appended to `out`, as above.
template<typename At>
void appendCopies(QList<MetricPullRequest> &out, qsizetype count, At at)
{
    appendCopies(out, count, at, [&at](QList<MetricPullRequest> &list, qsizetype i) { list.append(at(i)); });
}
//! The records behind the views, in order.
QList<MetricPullRequest> copiesOf(const PullRequestRefs &refs);
//! The views grouped by a key, each group in input order.
Grouping<const MetricPullRequest *> groupRefsByKey(const PullRequestRefs &refs,
                                                   const std::function<QString(const MetricPullRequest &)> &key);

Grouping<MetricPullRequest> groupPullRequestsByKey(const QList<MetricPullRequest> &pullRequests,
                                                   const std::function<QString(const MetricPullRequest &)> &key);
Grouping<MetricPullRequest> groupPullRequestsByRepo(const QList<MetricPullRequest> &pullRequests);
//! Pull requests without an author go under "".
Grouping<MetricPullRequest> groupPullRequestsByAuthor(const QList<MetricPullRequest> &pullRequests);
//! Keyed by the week start of the merge on the calendar.
QHash<QDateTime, QList<MetricPullRequest>> groupPullRequestsByWeek(const QList<MetricPullRequest> &pullRequests,
                                                                   const IsoCalendar &calendar);
//! The element at ⌊n/2⌋ of the ascending sizes; none when there are none.
std::optional<qint64> upperMedianSize(const PullRequestRefs &pullRequests);


//! The author's login, "" without an author.
QString authorLogin(const MetricPullRequest &pr);
//! The hidden key of a person: "person:" + login.
QString hiddenPersonKey(const QString &login);
//! The logins whose hidden key is not among `hiddenKeys` (exact text).
QSet<QString> excludingHiddenPeople(const QSet<QString> &logins, const QSet<QString> &hiddenKeys);
//! Members by login, the first one winning for a repeated login.
QHash<QString, Person> peopleByLogin(const QList<Person> &members);

//! The order of person and reviewer rows: the larger sum first, equal sums by login in code-point
//! order (a capital letter before a small one). Logins are unique, so the order is total.
inline bool largerSumThenLogin(qint64 sumA, const QString &loginA, qint64 sumB, const QString &loginB)
{
    return sumA != sumB ? sumA > sumB : loginA < loginB;
}

//! Whether a login counts under a team scope: always without a team, else when the team has it.
inline bool passesTeamScope(const QString &login, const std::optional<QSet<QString>> &team)
{
    return !team || team->contains(login);
}
