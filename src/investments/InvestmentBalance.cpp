/*
 * Sorts an organisation's issues into investment categories and answers the lists drawn from them.
 * compute() filters and places each issue once, then uses that placement to fill the period
 * buckets with completed work and the in-progress and backlog shares as they stood at the range's
 * end, or now if that is earlier. shares(), completedShares() and drillIssues() only read the
 * result, by matching category keys or positions in the category order. The helpers around it turn
 * presets into intervals and labels back into values, and order and tally issue lists.
 */
#include "investments/InvestmentBalance.h"

#include "flow/IssueTiming.h"
#include "foundation/Dates.h"
#include "investments/InvestmentSettings.h"
#include "issues/IssueWorkflow.h"
#include "org/OrgConfig.h"
#include "org/OrgRecords.h"
#include "org/RepoProject.h"

#include <QSet>

#include <algorithm>

namespace investmentscope {

QString text(InvestmentBalance::Scope scope)
{
    switch (scope) {
    case InvestmentBalance::Scope::Completed:
        return QStringLiteral("Completed");
    case InvestmentBalance::Scope::InProgress:
        return QStringLiteral("In progress");
    case InvestmentBalance::Scope::Backlog:
        return QStringLiteral("Backlog");
    case InvestmentBalance::Scope::All:
        return QStringLiteral("All");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

std::optional<InvestmentBalance::Scope> fromText(const QString &text)
{
    for (const InvestmentBalance::Scope scope : all) {
        // Qualified because the parameter hides the function's name. Comparing against text()
        // itself keeps the two directions in step: a changed label also changes which stored texts
        // are recognised.
        if (investmentscope::text(scope) == text)
            return scope;
    }
    return std::nullopt;
}

bool includesCompleted(InvestmentBalance::Scope scope)
{
    return scope == InvestmentBalance::Scope::Completed || scope == InvestmentBalance::Scope::All;
}

} // namespace investmentscope

// Whether there is a category is mixed in first, so an uncategorised key does not simply hash to
// the bare seed.
size_t qHash(const InvestmentBalance::Key &key, size_t seed) noexcept
{
    const QtPrivate::QHashCombine combine;
    seed = combine(seed, key.category.has_value());
    return key.category ? qHash(*key.category, seed) : seed;
}

// Covers the same fields as the defaulted equality, so equal drills hash alike. A field added to
// Drill belongs here too, or drills differing only in it will collide.
size_t qHash(const InvestmentBalance::Drill &drill, size_t seed) noexcept
{
    const QtPrivate::QHashCombine combine;
    seed = qHash(drill.key, seed);
    seed = combine(seed, int(drill.scope));
    seed = combine(seed, drill.range.start);
    seed = combine(seed, drill.range.end);
    seed = combine(seed, int(drill.period));
    seed = combine(seed, drill.bucket.has_value());
    if (drill.bucket)
        seed = combine(seed, *drill.bucket);
    return combine(seed, drill.title);
}

namespace {

InvestmentBalance::Share emptyShare(const InvestmentBalance::Category &category)
{
    return InvestmentBalance::Share{category.key, category.name, category.slot, {}};
}

bool containsIssue(const QList<IssueRecord> &issues, const QString &id)
{
    return std::any_of(issues.cbegin(), issues.cend(), [&id](const IssueRecord &issue) { return issue.id == id; });
}

} // namespace

// Works in passes over one filtered list, so completed, in-progress and backlog work all share the
// same filters and placements. The categories must be listed before the shares are made, and the
// buckets and categories filled before completedShares() gathers from them at the end.
InvestmentBalance InvestmentBalance::compute(const IssueHistory &history, const OrgConfig &settings, const Team *team,
                                             const Range &range, Granularity period, const QDateTime &now)
{
    InvestmentBalance balance;
    balance.range = range;
    const InvestmentConfig config = investments::effectiveConfig(settings.get<InvestmentSettings>().investments);

    QSet<QString> members;
    if (team)
        members = QSet<QString>(team->members.cbegin(), team->members.cend());

    // The records that count, in the history's order, each with its key.
    struct Kept
    {
        // Points into the caller's history, which is constant during the call; the pointers do not
        // outlive it, as the shares and buckets store records of their own.
        const IssueRecord *record;
        Key key;
    };
    QList<Kept> kept;
    kept.reserve(history.issues.size());
    balance.placements.reserve(history.issues.size());
    for (const IssueRecord &record : history.issues) {
        if (isRepoExcluded(record.repo, settings.excludedRepos, settings.focusRepos))
            continue;
        // One assignee from the team is enough. An unassigned issue never counts for a team, and a
        // team without members gets no issues.
        if (team && std::none_of(record.assignees.cbegin(), record.assignees.cend(),
                                 [&members](const QString &login) { return members.contains(login); }))
            continue;
        const IssueRecord *parent = nullptr;
        // The parent is looked up in the whole history, so it can inform the placement even when
        // the filters leave it out itself.
        if (record.parentID)
            if (const auto found = history.issues.constFind(*record.parentID); found != history.issues.cend())
                parent = &*found;
        // Stays uncategorised and without a source when the configuration claims the issue for no
        // category.
        Placement placement;
        if (const std::optional<investments::Placement> placed = investments::categoryAndSource(config, record, parent)) {
            placement = Placement{Key::of(placed->category->id), placed->source};
        }
        balance.placements.insert(record.id, placement);
        kept.append(Kept{&record, placement.key});
    }

    for (const InvestmentCategory &category : config.categories)
        balance.categories.append(Category{Key::of(category.id), category.name, category.slot});
    // Must stay last: the in-progress and backlog pass falls back to the last share for a key it
    // does not find.
    balance.categories.append(Category{Key::uncategorised(), QStringLiteral("Uncategorised"), std::nullopt});

    // Starts at the period's own beginning, which may lie before the range. For weeks from Monday
    // and a range from Wednesday 5 March to 12 March, the buckets start on 3 and 10 March, and the
    // second ends on 17 March, after the range.
    for (QDateTime s = granularity::bucketStart(period, range.start); s < range.end;) {
        const QDateTime n = granularity::nextBucket(period, s);
        balance.buckets.append(Bucket{s, n, {}});
        s = n;
    }

    for (const Kept &k : kept) {
        const IssueRecord &record = *k.record;
        // The first and last buckets can reach outside the range, so the range is checked here and
        // not left to them. Both ends count. Reading closedAt relies on isCompleted() holding only
        // for records with a closing date.
        if (!record.isCompleted() || *record.closedAt < range.start || *record.closedAt > range.end)
            continue;
        // Searches from the newest bucket for the first that starts at or before the closing. With
        // starts on 3, 10 and 17 March, a closing on 12 March passes the third and lands in the
        // second. As ends are not tested, a closing exactly at the range's end still finds the
        // last bucket.
        for (auto bucket = balance.buckets.rbegin(); bucket != balance.buckets.rend(); ++bucket) {
            if (bucket->start <= *record.closedAt) {
                bucket->completed[k.key].append(record);
                break;
            }
        }
    }

    // A range that ends in the past is judged as of its end, one that reaches the present as of
    // now.
    const QDateTime asOf = std::min(now, range.end);
    QHash<Key, qsizetype> positions;
    for (const Category &category : std::as_const(balance.categories)) {
        // With two categories sharing an id, the first one's share takes their issues.
        positions.insert(category.key, positions.value(category.key, balance.inProgress.size()));
        balance.inProgress.append(emptyShare(category));
        balance.backlog.append(emptyShare(category));
    }
    const IssueWorkflow workflow = settings.get<IssueWorkflowSettings>().issueWorkflow.value_or(IssueWorkflow{});
    for (const Kept &k : kept) {
        const IssueRecord &record = *k.record;
        const IssueTiming timing(record, workflow, now);
        // The timing's current state answers for now; for a past moment its recorded intervals are
        // searched instead.
        const bool inProgress = asOf >= now ? timing.isInProgress()
                                            : std::any_of(timing.intervals().cbegin(), timing.intervals().cend(),
                                                          [&asOf](const IssueTiming::Span &span) { return span.contains(asOf); });
        const qsizetype position = positions.value(k.key, balance.inProgress.size() - 1);
        if (inProgress)
            balance.inProgress[position].issues.append(record);
        else if (record.createdAt <= asOf && (!record.closedAt || *record.closedAt > asOf))
            balance.backlog[position].issues.append(record);
    }
    balance.completedInRange = balance.completedShares();
    return balance;
}

QList<InvestmentBalance::Share> InvestmentBalance::completedShares(const std::optional<QDateTime> &bucket) const
{
    // The stored shares serve once they match the categories in number. While compute() is filling
    // them they are empty and there is at least the uncategorised category, so that first call
    // gathers from the buckets. The last test keeps a default-made balance, with 0 of each, off
    // this path.
    if (!bucket && completedInRange.size() == categories.size() && !categories.isEmpty())
        return completedInRange;
    QList<Share> shares;
    shares.reserve(categories.size());
    for (const Category &category : categories) {
        Share share = emptyShare(category);
        for (const Bucket &b : buckets) {
            // Only an exact start matches. Any other instant leaves every share present but empty,
            // so callers can still count on one share per category.
            if (bucket && b.start != *bucket)
                continue;
            if (const auto found = b.completed.constFind(category.key); found != b.completed.cend())
                share.issues.append(*found);
        }
        shares.append(std::move(share));
    }
    return shares;
}

QList<InvestmentBalance::Share> InvestmentBalance::shares(Scope scope, const std::optional<QDateTime> &bucket) const
{
    switch (scope) {
    case Scope::Completed:
        return completedShares(bucket);
    case Scope::InProgress:
        return inProgress;
    case Scope::Backlog:
        return backlog;
    case Scope::All:
        break;
    }
    if (bucket)
        return completedShares(bucket);
    QList<Share> merged = completedShares();
    // The three lists are joined by position, so only the positions that all of them have are
    // used.
    const qsizetype count = std::min({merged.size(), inProgress.size(), backlog.size()});
    merged.resize(count);
    for (qsizetype i = 0; i < count; ++i) {
        for (const QList<IssueRecord> *more : {&inProgress.at(i).issues, &backlog.at(i).issues})
            for (const IssueRecord &issue : *more)
                if (!containsIssue(merged[i].issues, issue.id))
                    merged[i].issues.append(issue);
    }
    return merged;
}

QList<IssueRecord> InvestmentBalance::drillIssues(const Drill &drill) const
{
    // Only the drill's scope, bucket and key choose the list; its range, period and title play no
    // part, so it must be asked of the balance it was opened from.
    const QList<Share> list = shares(drill.scope, drill.bucket);
    for (const Share &share : list)
        if (share.key == drill.key)
            return share.issues;
    return {};
}

namespace investmentrange {

QString text(InvestmentRange range)
{
    switch (range) {
    case InvestmentRange::Last30:
        return QStringLiteral("Last 30 days");
    case InvestmentRange::Last90:
        return QStringLiteral("Last 90 days");
    case InvestmentRange::ThisQuarter:
        return QStringLiteral("This quarter");
    case InvestmentRange::LastQuarter:
        return QStringLiteral("Last quarter");
    case InvestmentRange::ThisYear:
        return QStringLiteral("This year");
    case InvestmentRange::AllTime:
        return QStringLiteral("All time");
    case InvestmentRange::Custom:
        return QStringLiteral("Custom");
    }
    return {};
}

std::optional<InvestmentRange> fromText(const QString &text)
{
    for (const InvestmentRange range : all)
        if (investmentrange::text(range) == text)
            return range;
    return std::nullopt;
}

namespace {

// The same wall-clock time `months` months or `years` years away in the calendar's zone; none when
// the calendar has no such date.
std::optional<QDateTime> addMonths(const QDateTime &instant, int months, const IsoCalendar &calendar)
{
    // Qt shortens to the month's last day where needed: 31 May less 3 months gives 28 February, or
    // 29 in a leap year.
    const QDateTime moved = instant.toTimeZone(calendar.zone).addMonths(months);
    return moved.isValid() ? std::optional(moved.toUTC()) : std::nullopt;
}

std::optional<QDateTime> addCalendarDays(const QDateTime &instant, int days, const IsoCalendar &calendar)
{
    // Counts calendar days, not spans of 24 hours: 30 days across a clock change may be 719 or 721
    // hours, with the time of day kept.
    const QDateTime moved = instant.toTimeZone(calendar.zone).addDays(days);
    return moved.isValid() ? std::optional(moved.toUTC()) : std::nullopt;
}

QDateTime startOfDay(const QDate &date, const IsoCalendar &calendar)
{
    // Where a clock change skips midnight, Qt gives the first moment that day does have.
    return date.startOfDay(calendar.zone).toUTC();
}

} // namespace

InvestmentBalance::Range interval(InvestmentRange range, const QDate &customStart, const QDate &customEnd,
                                  const std::optional<QDateTime> &oldestIssue, const QDateTime &now,
                                  const IsoCalendar &calendar)
{
    // Whole minutes, so that one preset gives one interval throughout a minute.
    const QDateTime minute = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch() / 60 * 60, QTimeZone::utc());
    const QDateTime quarter = dates::startOfQuarter(minute, calendar.zone);
    switch (range) {
    case InvestmentRange::Last30:
        // If the date cannot be worked out, the range is empty at the current minute.
        return {addCalendarDays(minute, -30, calendar).value_or(minute), minute};
    case InvestmentRange::Last90:
        return {addCalendarDays(minute, -90, calendar).value_or(minute), minute};
    case InvestmentRange::ThisQuarter:
        return {quarter, minute};
    case InvestmentRange::LastQuarter:
        // Ends where the current quarter begins: in May 2025 with calendar quarters, 1 January to
        // 1 April.
        return {addMonths(quarter, -3, calendar).value_or(quarter), quarter};
    case InvestmentRange::ThisYear:
        return {dates::startOfYear(minute, calendar.zone), minute};
    case InvestmentRange::AllTime: {
        const QDateTime from = oldestIssue ? *oldestIssue : addMonths(minute, -12, calendar).value_or(minute);
        // Opens at the start of the oldest issue's day. The minimum keeps the start from passing
        // the end when that date lies ahead of now.
        return {std::min(calendar.startOfDay(from), minute), minute};
    }
    case InvestmentRange::Custom: {
        const QDate first = std::min(customStart, customEnd);
        const QDate last = std::max(customStart, customEnd);
        const QDateTime start = startOfDay(first, calendar);
        const QDate after = last.addDays(1);
        // The end is the start of the day after the later date, so that day counts whole: 3 March
        // and 1 March give 1 March to 4 March, both at the day's start.
        const QDateTime end = after.isValid() ? startOfDay(after, calendar) : minute;
        // Cut off at the current minute, then never before the start: dates wholly in the future
        // give an empty interval at their start, not a reversed one.
        return {start, std::max(start, std::min(end, minute))};
    }
    }
    return {minute, minute};
}

} // namespace investmentrange

namespace investmentlists {

QString periodLabel(const InvestmentBalance::Bucket &bucket, Granularity period, const QDateTime &now, const QLocale &locale,
                    const QTimeZone &zone)
{
    QString text;
    if (period == Granularity::Week)
        text = QStringLiteral("the week of ") + locale.toString(bucket.start.toTimeZone(zone).date(), QStringLiteral("d MMM"));
    else
        text = granularity::readoutLabel(period, bucket.start, locale, zone);
    // A period that ends exactly at now is over and gets no suffix.
    if (bucket.end > now)
        text += QStringLiteral(" so far");
    return text;
}

QList<IssueRecord> ordered(QList<IssueRecord> issues)
{
    // Two open issues compare as equal, as do two closed at the same instant, and the stable sort
    // keeps their given order. Open A, B closed 3 March, open C, D closed 9 March become A, C, D,
    // B.
    std::stable_sort(issues.begin(), issues.end(), [](const IssueRecord &a, const IssueRecord &b) {
        if (a.closedAt.has_value() != b.closedAt.has_value())
            return !a.closedAt.has_value();
        return a.closedAt && *a.closedAt > *b.closedAt;
    });
    return issues;
}

namespace {

// Counts each name at the place where it was first seen, then sorts by count alone, so ties keep
// first-seen order: b, a, a, c gives a 2, b 1, c 1.
QList<Tally> sortedTallies(const QList<QString> &names)
{
    QList<Tally> tallies;
    QHash<QString, qsizetype> positions;
    for (const QString &name : names) {
        const auto found = positions.constFind(name);
        if (found != positions.cend()) {
            ++tallies[*found].count;
        } else {
            positions.insert(name, tallies.size());
            tallies.append(Tally{name, 1});
        }
    }
    std::stable_sort(tallies.begin(), tallies.end(), [](const Tally &a, const Tally &b) { return a.count > b.count; });
    return tallies;
}

} // namespace

QList<Tally> byRepository(const QList<IssueRecord> &issues)
{
    QStringList names;
    for (const IssueRecord &issue : issues) {
        const QStringList pieces = issue.repo.split(u'/', Qt::SkipEmptyParts);
        // The last piece is the name: "owner/tool" counts as "tool", together with any other
        // owner's "tool". A text with no pieces at all is counted as it stands.
        names.append(pieces.isEmpty() ? issue.repo : pieces.last());
    }
    return sortedTallies(names);
}

QList<Tally> byLabel(const QList<IssueRecord> &issues)
{
    QStringList names;
    for (const IssueRecord &issue : issues)
        names.append(issue.labels);
    return sortedTallies(names);
}

} // namespace investmentlists
