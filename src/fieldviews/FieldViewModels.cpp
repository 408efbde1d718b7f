/*
 * Turns an issue history into what a view shows: the issues it keeps, their order, and a tree of
 * groups over its dimensions. selectedIssues() filters, sortIssues() puts the result in the order
 * sortedOrder() works out, and buildFieldGroups() splits a list level by level, calling itself for
 * the remaining dimensions. The sort rules answer with an optional bool, where no answer means a
 * tie, which sortedOrder() settles by creation time. An issue may carry several values for one
 * key, so it can stand in several groups, while sorting looks at its least value alone. The
 * FieldContext is passed along to wherever values and times are read.
 */
#include "fieldviews/FieldViewModels.h"

#include "foundation/NaturalOrder.h"
#include "metrics/DurationFormat.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

QString FieldGroup::id() const
{
    return fieldviewmodels::groupPathKey(path);
}

namespace fieldviewmodels {

namespace {

// A list's values with repeats dropped, first occurrence kept.
QList<FieldValue> distinct(const QList<FieldValue> &values)
{
    if (values.size() < 2)
        return values;
    QList<FieldValue> out;
    for (const FieldValue &value : values) {
        // A linear search, so the cost grows with the square of the list's length; it is meant for
        // the few values one issue has for one key.
        if (!out.contains(value))
            out.append(value);
    }
    return out;
}

// The least of an issue's values for a key; none when it has no value.
std::optional<FieldValue> smallestValue(const IssueRecord &issue, FieldContext &context, const FieldKey &key)
{
    const QList<FieldValue> values = fieldvalues::fieldValues(issue, context, key);
    const FieldValue *least = nullptr;
    for (const FieldValue &value : values) {
        if (!least || value < *least)
            least = &value;
    }
    // A missing value sorts after the real ones, so it can be the least only where the issue has
    // nothing else. An empty list leaves the pointer null and gives the same answer.
    if (!least || least->isNoValue())
        return std::nullopt;
    return *least;
}

// The shared rule for optional measures: smaller first, equal ones undecided, missing ones last in
// either direction (the caller inverts the answer for descending sorts).
template <typename T, typename Less>
std::optional<bool> compareOptional(const std::optional<T> &a, const std::optional<T> &b, bool descending, Less less)
{
    if (!a && !b)
        return std::nullopt;
    // A missing first value must end up last. Ascending, the answer is false, so it does not go
    // before; descending, the answer is true and sortedOrder() inverts it to false. Returning a
    // fixed answer here would move the missing ones to the front in one direction.
    if (!a)
        return descending;
    if (!b)
        return !descending;
    if (less(*a, *b))
        return true;
    // Both ways round are asked, so that equal values come out as a tie and not as "not before",
    // which the inversion for a descending sort would turn into "before" for both.
    if (less(*b, *a))
        return false;
    return std::nullopt;
}

// The key sort's rule for two issues' least values: by order, then by name as the collation has
// it, then, for names it finds the same ("bug", "Bug"), by their exact text, so that the sort is
// given a strict weak ordering; the same value both ways is undecided.
std::optional<bool> compareSmallest(const std::optional<FieldValue> &first, const std::optional<FieldValue> &second,
                                    bool descending)
{
    if (!first && !second)
        return std::nullopt;
    if (!first)
        return descending;
    if (!second)
        return !descending;
    const bool firstNaN = std::isnan(first->order);
    const bool secondNaN = std::isnan(second->order);
    // Exactly one order is NaN here, and the number goes before it. Since "less than" is false
    // both ways with a NaN, leaving this to the next test would make NaN look equal to all
    // numbers, though those differ among themselves, and the sort needs a consistent ordering.
    if (firstNaN != secondNaN)
        return secondNaN;
    // Two NaN orders skip this test and are told apart by name, as equal orders are.
    if (!firstNaN && first->order != second->order)
        return first->order < second->order;
    const QString a = first->name.value_or(QString());
    const QString b = second->name.value_or(QString());
    if (const int collated = naturalCompare(a, b); collated != 0)
        return collated < 0;
    if (const int exact = a.compare(b, Qt::CaseSensitive); exact != 0)
        return exact < 0;
    return std::nullopt;
}

bool passes(const IssueRecord &issue, const FieldFilter &filter, FieldContext &context)
{
    // A filter with no values chosen restricts nothing, so it lets issues through instead of
    // rejecting them all.
    if (filter.values.isEmpty())
        return true;
    const QList<FieldValue> values = fieldvalues::fieldValues(issue, context, filter.key);
    // One matching value is enough: an issue labelled "bug" and "ui" passes a filter on "ui". Only
    // the name is compared, and a missing name is looked up as the filter's "no value" choice.
    return std::any_of(values.cbegin(), values.cend(),
                       [&filter](const FieldValue &value) { return filter.values.contains(value.name); });
}

} // namespace

QList<IssueRecord> viewIssues(const FieldView &view, const IssueHistory *history, FieldContext &context)
{
    QList<IssueRecord> kept = selectedIssues(view, history, context);
    sortIssues(kept, view.sort, context);
    return kept;
}

QList<IssueRecord> selectedIssues(const FieldView &view, const IssueHistory *history, FieldContext &context)
{
    QList<IssueRecord> kept;
    if (!history)
        return kept;
    for (const IssueRecord &issue : history->issues) {
        // Having a closing time is what makes an issue closed here. A state other than open and
        // closed matches neither test and keeps both sorts of issue.
        if (view.state == FieldViewState::open && issue.closedAt)
            continue;
        if (view.state == FieldViewState::closed && !issue.closedAt)
            continue;
        // With a board chosen, an issue that has no fields record for it is not on it and is
        // dropped before the filters are asked.
        if (view.projectNumber && !issue.fieldsInProject(*view.projectNumber))
            continue;
        // Filters combine with "and", while the values inside one filter combine with "or". A view
        // without filters keeps the issue, since all_of is true for an empty range.
        if (!std::all_of(view.filters.cbegin(), view.filters.cend(),
                         [&](const FieldFilter &filter) { return passes(issue, filter, context); }))
            continue;
        kept.append(issue);
    }
    return kept;
}

// Gives the answer for a single pair and works out values and times on each call; sortedOrder()
// prepares them beforehand for whole lists. The direction is used only to place missing values, so
// the caller still has to invert a decided answer for a descending sort.
std::optional<bool> compareIssues(const IssueRecord &a, const IssueRecord &b, const FieldSortBy &by, bool descending,
                                  FieldContext &context)
{
    using Case = FieldSortBy::Case;
    switch (by.kind) {
    case Case::created:
        if (a.createdAt == b.createdAt)
            return std::nullopt;
        return a.createdAt < b.createdAt;
    case Case::title: {
        const int order = naturalCompare(a.title, b.title);
        if (order == 0)
            return std::nullopt;
        return order < 0;
    }
    case Case::number:
        if (a.number == b.number)
            return std::nullopt;
        return a.number < b.number;
    case Case::timeInStatus:
        return compareOptional(context.signals(a).timeInStatus, context.signals(b).timeInStatus, descending,
                               std::less<double>());
    case Case::inProgress:
        return compareOptional(context.signals(a).inProgress, context.signals(b).inProgress, descending,
                               std::less<double>());
    case Case::key:
        return compareSmallest(smallestValue(a, context, by.key), smallestValue(b, context, by.key), descending);
    }
    return std::nullopt;
}

std::vector<qsizetype> sortedOrder(const QList<IssueRecord> &issues, const FieldSort &sort, FieldContext &context)
{
    // What an issue is sorted by is worked out once per issue rather than at every comparison, and
    // positions are sorted, so that each record moves once, into its place.
    using Case = FieldSortBy::Case;
    const qsizetype count = issues.size();
    // At most one of these two lists is filled, depending on the sort, and both are indexed by an
    // issue's position in the input. For the other sorts they stay empty and must not be read.
    std::vector<std::optional<FieldValue>> values;
    std::vector<std::optional<double>> times;
    if (sort.by.kind == Case::key) {
        values.reserve(size_t(count));
        for (const IssueRecord &issue : issues)
            values.push_back(smallestValue(issue, context, sort.by.key));
    } else if (sort.by.kind == Case::timeInStatus || sort.by.kind == Case::inProgress) {
        times.reserve(size_t(count));
        for (const IssueRecord &issue : issues) {
            const IssueSignals &signals = context.signals(issue);
            times.push_back(sort.by.kind == Case::timeInStatus ? signals.timeInStatus : signals.inProgress);
        }
    }
    // Compares two positions, not records. Its cases must match the filling above: a kind that
    // reads one of the lists needs that list filled for the same kind.
    const auto answer = [&](qsizetype a, qsizetype b) -> std::optional<bool> {
        switch (sort.by.kind) {
        case Case::key:
            return compareSmallest(values[size_t(a)], values[size_t(b)], sort.descending);
        case Case::timeInStatus:
        case Case::inProgress:
            return compareOptional(times[size_t(a)], times[size_t(b)], sort.descending, std::less<double>());
        // Creation time, title and number are read straight from the record, so nothing was
        // prepared for them.
        default:
            return compareIssues(issues.at(a), issues.at(b), sort.by, sort.descending, context);
        }
    };
    std::vector<qsizetype> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const std::optional<bool> decided = answer(a, b);
        // Ties are settled before the inversion, which is why newer issues come first in both
        // directions. Issues created at the same moment keep their input order, as the sort is
        // stable.
        if (!decided)
            return issues.at(a).createdAt > issues.at(b).createdAt;
        // Swapping the answer is sound only because ties never get here: a decided pair answers
        // true one way round and false the other, and still does once inverted.
        return sort.descending ? !*decided : *decided;
    });
    return order;
}

void sortIssues(QList<IssueRecord> &issues, const FieldSort &sort, FieldContext &context)
{
    const std::vector<qsizetype> order = sortedOrder(issues, sort, context);
    QList<IssueRecord> sorted;
    sorted.reserve(issues.size());
    // The order names each position exactly once, so no record is moved from twice. The input list
    // holds moved-from records until it is replaced below.
    for (const qsizetype at : order)
        sorted.append(std::move(issues[at]));
    issues = std::move(sorted);
}

// Builds one level and calls itself on each group's issues for the levels below, with the path
// grown by that group's value. The recursion ends when the dimensions run out, so the depth of the
// tree is their number.
QList<FieldGroup> buildFieldGroups(const QList<IssueRecord> &issues, const QList<FieldKey> &dimensions,
                                   FieldContext &context, FieldGroupOrder order, FieldMeasure measure,
                                   const QList<FieldValue> &path)
{
    if (dimensions.isEmpty())
        return {};
    const FieldKey &key = dimensions.first();

    QList<FieldValue> values;
    QHash<FieldValue, QList<IssueRecord>> buckets;
    for (const IssueRecord &issue : issues) {
        // Without dropping repeats, an issue that names a value twice would be put into that group
        // twice and inflate its count.
        for (const FieldValue &value : distinct(fieldvalues::fieldValues(issue, context, key))) {
            auto it = buckets.find(value);
            if (it == buckets.end()) {
                // The hash has no usable order, so the list remembers the values as they were
                // first met, and the hash only holds their issues.
                values.append(value);
                it = buckets.insert(value, {});
            }
            it->append(issue);
        }
    }

    if (order == FieldGroupOrder::value) {
        std::stable_sort(values.begin(), values.end());
    } else {
        QHash<FieldValue, double> numbers;
        for (const FieldValue &value : std::as_const(values)) {
            const QList<IssueRecord> &members = buckets[value];
            // A group where no issue has a time gets -1, which puts it below groups with a median
            // of zero or more, since larger numbers go first.
            numbers.insert(value, order == FieldGroupOrder::count ? double(members.size())
                                                                  : measureValue(measure, members, context).value_or(-1));
        }
        std::stable_sort(values.begin(), values.end(), [&numbers](const FieldValue &a, const FieldValue &b) {
            // The group of issues without a value stays last however large it is. With counts 9
            // for no value, 4 for "ui" and 7 for "bug", the order is "bug", "ui", no value.
            if (a.isNoValue() != b.isNoValue())
                return b.isNoValue();
            const double x = numbers.value(a), y = numbers.value(b);
            if (x != y)
                return x > y;
            return a < b;
        });
    }

    const QList<FieldKey> rest = dimensions.mid(1);
    QList<FieldGroup> groups;
    groups.reserve(values.size());
    for (const FieldValue &value : std::as_const(values)) {
        FieldGroup group;
        group.path = path;
        group.path.append(value);
        group.issues = buckets.value(value);
        // The same order and measure apply at each level, but the numbers are taken afresh from
        // this group's own issues, so siblings may be ordered differently from one parent to the
        // next.
        group.children = buildFieldGroups(group.issues, rest, context, order, measure, group.path);
        groups.append(std::move(group));
    }
    return groups;
}

std::optional<double> measureValue(FieldMeasure measure, const QList<IssueRecord> &issues, FieldContext &context)
{
    if (measure == FieldMeasure::count)
        return double(issues.size());
    QList<double> times;
    for (const IssueRecord &issue : issues) {
        const IssueSignals &signals = context.signals(issue);
        const std::optional<double> &time =
            measure == FieldMeasure::ageInStatus ? signals.timeInStatus : signals.inProgress;
        // Issues without a time are left out and not counted as zero, which would pull the median
        // down.
        if (time)
            times.append(*time);
    }
    if (times.isEmpty())
        return std::nullopt;
    std::sort(times.begin(), times.end());
    // For an even number of times this is the upper of the two middle ones: 1, 3, 5, 9 gives index
    // 2 and so 5, not an average. The empty list has been turned away above, so the index is
    // valid.
    return times.at(times.size() / 2);
}

QString measureText(const std::optional<double> &value, FieldMeasure measure)
{
    if (!value)
        return {};
    if (measure == FieldMeasure::count)
        return QString::number(qint64(std::trunc(*value)));
    return formatDuration(*value);
}

QString groupPathKey(const QList<FieldValue> &path)
{
    QString key;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (i > 0)
            key += QChar(0x0001);
        // Writing a missing name as its own character keeps it apart from a name that is present
        // but empty. The separator keeps the path "a", "b" apart from the single name "ab".
        key += path.at(i).name ? *path.at(i).name : QString(QChar(0x0000));
    }
    return key;
}

QList<FieldValue> orderedFieldValues(const FieldKey &key, const QList<IssueRecord> &issues, FieldContext &context)
{
    return issueValues(key, issues, context).ordered;
}

// Works in two passes: places are first given out in the order the values are met, then renumbered
// once the sorted order is known. Say one issue has "bug" and "ui" and the next "api" and "bug":
// the places start as 0, 1, 2, 0 with starts 0, 2, 4, and end as 1, 2, 0, 1 for the order "api",
// "bug", "ui".
IssueValues issueValues(const FieldKey &key, const QList<IssueRecord> &issues, FieldContext &context)
{
    IssueValues out;
    QList<FieldValue> seen;
    QHash<FieldValue, qsizetype> places;
    // One more than the issues, because the closing entry added after the loop marks where the
    // last issue's places end; of() reads the entry after the issue's own.
    out.starts.reserve(size_t(issues.size()) + 1);
    out.places.reserve(size_t(issues.size()));
    for (const IssueRecord &issue : issues) {
        const qsizetype first = qsizetype(out.places.size());
        out.starts.push_back(first);
        for (const FieldValue &value : fieldvalues::fieldValues(issue, context, key)) {
            auto place = places.constFind(value);
            if (place == places.cend()) {
                place = places.insert(value, seen.size());
                seen.append(value);
            }
            // An issue counts once per value, however often its list repeats it.
            if (std::find(out.places.begin() + first, out.places.end(), *place) == out.places.end())
                out.places.push_back(*place);
        }
    }
    out.starts.push_back(qsizetype(out.places.size()));
    // Ascending, ties in the order first met; the places follow the values to theirs.
    std::vector<qsizetype> order(size_t(seen.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&seen](qsizetype a, qsizetype b) { return seen.at(a) < seen.at(b); });
    // The inverse of the order: it leads from the place a value was first given to its place among
    // the sorted ones. In the example the order is 2, 0, 1 and the rank 1, 2, 0.
    std::vector<qsizetype> rank(order.size());
    out.ordered.reserve(seen.size());
    for (size_t at = 0; at < order.size(); ++at) {
        rank[size_t(order[at])] = qsizetype(at);
        out.ordered.append(seen.at(order[at]));
    }
    for (qsizetype &place : out.places)
        place = rank[size_t(place)];
    return out;
}

QStringList boardFieldNames(const IssueHistory *history, qint64 board)
{
    if (!history)
        return {};
    QSet<QString> names;
    for (const IssueRecord &issue : history->issues) {
        if (const IssueProjectFields *fields = issue.fieldsInProject(board)) {
            for (const auto &entry : fields->values)
                names.insert(entry.key);
        }
    }
    QStringList sorted(names.cbegin(), names.cend());
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
        const int order = naturalCompare(a, b);
        // Names the collation finds equal are still different strings in the set, so exact text
        // decides between them; otherwise their order would follow the hash.
        return order != 0 ? order < 0 : a < b;
    });
    return sorted;
}

} // namespace fieldviewmodels
