#pragma once

#include "flow/Granularity.h"
#include "investments/InvestmentResolution.h"
#include "issues/IssueRecords.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QTimeZone>
#include <QHashFunctions>
#include <QString>
#include <QUuid>

#include <optional>

class OrgConfig;
struct Team;

//! How an organisation's issue work divides between its investment categories: the issues completed
//! in each period of a range, and those in progress and in the backlog at its end, by category.
//! Counted in issues, computed on demand and dropped; it keeps no reference to what it was made of.
struct InvestmentBalance
{
    //! Which category a share or an issue belongs to: one of the configuration's, or none.
    struct Key
    {
        //! The category's id; none for the issues no category claims.
        std::optional<QUuid> category;

        static Key of(const QUuid &id) { return Key{id}; }
        static Key uncategorised() { return Key{}; }
        bool isUncategorised() const { return !category.has_value(); }

        friend bool operator==(const Key &, const Key &) = default;
    };

    //! Which part of the balance a list shows. Its text is its label and its stored form.
    enum class Scope : quint8 { Completed, InProgress, Backlog, All };

    //! A date interval: its start and end instants.
    struct Range
    {
        QDateTime start;
        QDateTime end;

        friend bool operator==(const Range &, const Range &) = default;
    };

    //! The identity of one drill-down list of the balance. `title` is composed by whoever opens it,
    //! and counts like every other field: two drills that differ only in their titles differ.
    struct Drill
    {
        Key key;
        Scope scope = Scope::Completed;
        //! The range of the balance.
        Range range;
        Granularity period = Granularity::Week;
        //! The start of the chosen period; none for the whole range.
        std::optional<QDateTime> bucket;
        QString title;

        friend bool operator==(const Drill &, const Drill &) = default;
    };

    //! One category's issues within one scope.
    struct Share
    {
        Key key;
        //! "Uncategorised" for the uncategorised key.
        QString name;
        //! Its chart colour; none for the uncategorised key.
        std::optional<int> slot;
        QList<IssueRecord> issues;
    };

    //! One period of the range, from its first instant to the next period's.
    struct Bucket
    {
        QDateTime start;
        QDateTime end;
        //! The issues completed in it, under the keys that have any.
        QHash<Key, QList<IssueRecord>> completed;
    };

    //! A category in display order.
    struct Category
    {
        Key key;
        QString name;
        std::optional<int> slot;
    };

    //! Where a counted issue was placed; no source for the uncategorised key.
    struct Placement
    {
        Key key;
        std::optional<InvestmentSource> source;
    };

    Range range;
    //! The configuration's categories in order, then "Uncategorised".
    QList<Category> categories;
    //! Oldest first, contiguous; the first starts at the start of the period holding the range's
    //! start, the last may end after the range.
    QList<Bucket> buckets;
    //! One share per category, in the categories' order.
    QList<Share> inProgress;
    QList<Share> backlog;
    //! Issue id → its placement, for every issue that passed the filters and no other.
    QHash<QString, Placement> placements;
    //! completedShares() of every bucket, made with the balance (on its worker): the page reads it
    //! at each landing, and gathering thousands of records is not for the main thread.
    QList<Share> completedInRange;

    //! The balance of `history` under `settings` (its investments, repository filters and issue
    //! workflow), for the members of `team` when one is given, over `range` in periods of `period`,
    //! as of `now`.
    static InvestmentBalance compute(const IssueHistory &history, const OrgConfig &settings, const Team *team,
                                     const Range &range, Granularity period, const QDateTime &now);

    //! One share per category: the completed issues of the bucket starting at `bucket` exactly, or
    //! of every bucket.
    QList<Share> completedShares(const std::optional<QDateTime> &bucket = std::nullopt) const;
    //! The shares of a scope. A bucket narrows completed work only (and `all` to that period's
    //! completed work); in progress and backlog ignore it. `all` without a bucket lists each issue
    //! once, completed first, then in progress, then backlog.
    QList<Share> shares(Scope scope, const std::optional<QDateTime> &bucket = std::nullopt) const;
    //! The issues of the drill's category and scope, in list order; empty when no share has its key.
    QList<IssueRecord> drillIssues(const Drill &drill) const;
};

//! The date-range presets of the investments page. Their texts are their labels and stored form.
enum class InvestmentRange : quint8 { Last30, Last90, ThisQuarter, LastQuarter, ThisYear, AllTime, Custom };

namespace investmentrange {

inline const QList<InvestmentRange> all{InvestmentRange::Last30,      InvestmentRange::Last90,
                                        InvestmentRange::ThisQuarter, InvestmentRange::LastQuarter,
                                        InvestmentRange::ThisYear,    InvestmentRange::AllTime,
                                        InvestmentRange::Custom};

//! "Last 30 days", "Last 90 days", "This quarter", "Last quarter", "This year", "All time", "Custom".
QString text(InvestmentRange range);
//! Only an exact text gives a preset.
std::optional<InvestmentRange> fromText(const QString &text);

//! The interval a preset stands for, ending at or before `now` rounded down to its minute. The
//! custom dates (in either order) serve only `Custom`, whole days from the earlier to the end of
//! the later; the oldest issue's date only `AllTime` (a year back without it). In `calendar`'s zone.
InvestmentBalance::Range interval(InvestmentRange range, const QDate &customStart, const QDate &customEnd,
                                  const std::optional<QDateTime> &oldestIssue, const QDateTime &now,
                                  const IsoCalendar &calendar = IsoCalendar::shared());

} // namespace investmentrange

namespace investmentscope {

inline const QList<InvestmentBalance::Scope> all{InvestmentBalance::Scope::Completed,
                                                 InvestmentBalance::Scope::InProgress,
                                                 InvestmentBalance::Scope::Backlog, InvestmentBalance::Scope::All};

//! "Completed", "In progress", "Backlog", "All".
QString text(InvestmentBalance::Scope scope);
//! Only an exact text gives a scope.
std::optional<InvestmentBalance::Scope> fromText(const QString &text);
//! The two scopes that show the period buckets: completed and all.
bool includesCompleted(InvestmentBalance::Scope scope);

} // namespace investmentscope

//! By value: the category's id, or a mark of its own for the uncategorised key.
size_t qHash(const InvestmentBalance::Key &key, size_t seed = 0) noexcept;
//! The six fields in order: key, scope, range, period, bucket, title.
size_t qHash(const InvestmentBalance::Drill &drill, size_t seed = 0) noexcept;

//! The rules the investment lists share: a period's name, the order of issue lists and the tallies
//! of uncategorised issues.
namespace investmentlists {

//! "the week of 3 Mar", "March 2025", "Q2 2025", "2025", or the day; " so far" while the period
//! runs at `now`.
QString periodLabel(const InvestmentBalance::Bucket &bucket, Granularity period, const QDateTime &now,
                    const QLocale &locale = QLocale(), const QTimeZone &zone = IsoCalendar::shared().zone);
//! Open issues first (in the order given), then closed ones from the latest closing.
QList<IssueRecord> ordered(QList<IssueRecord> issues);

struct Tally
{
    QString name;
    qsizetype count = 0;
    friend bool operator==(const Tally &, const Tally &) = default;
};
//! By repository name (after the owner; owners do not count), largest first.
QList<Tally> byRepository(const QList<IssueRecord> &issues);
//! By label, exact text; each label of each issue counts once; largest first.
QList<Tally> byLabel(const QList<IssueRecord> &issues);

} // namespace investmentlists
