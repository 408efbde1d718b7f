/*
 * Makes the page's texts and the order of its in-progress list out of metrics and issue records,
 * keeping no state of its own. Ordering by a board's field rests on a key of the form
 * "number|field": orderOptions() writes it, boardField() takes it apart, placement() looks it up
 * in one record, and orderedInProgress() sorts by what was found. A key that does not parse leaves
 * the list in its time order.
 */
#include "flow/IssueFlowTexts.h"

#include "foundation/Dates.h"
#include "issues/IssueFilters.h"
#include "metrics/DurationFormat.h"

#include <QMap>

#include <algorithm>
#include <limits>
#include <numeric>
#include <vector>

namespace issueflow {

// The share is a fraction of one, rounded to a whole percent with halves going up: 0.125 becomes
// 12.5 and then 13.
QString percentText(double share, const QLocale &locale)
{
    return locale.toString(qRound64(share * 100)) + locale.percent();
}

QList<Tile> tiles(const IssueMetrics &metrics, const QLocale &locale)
{
    // The three helpers keep the tiles alike: a missing duration or share shows as "-", so it
    // cannot be mistaken for a measured zero.
    const auto count = [](qsizetype n) { return QString::number(n); };
    const auto duration = [&locale](const std::optional<double> &seconds) {
        return seconds ? formatDuration(*seconds, locale) : QStringLiteral("-");
    };
    const auto percent = [&locale](const std::optional<double> &share) {
        return share ? percentText(*share, locale) : QStringLiteral("-");
    };
    const qsizetype completed = metrics.completed.size();
    const qsizetype notPlanned = metrics.notPlanned.size();
    std::optional<double> notPlannedShare;
    // The share is taken of all closed issues, so 9 completed and 3 not planned give 25 percent.
    // With none closed it stays empty, which avoids dividing zero by zero.
    if (completed + notPlanned > 0)
        notPlannedShare = double(notPlanned) / double(completed + notPlanned);
    std::optional<QString> cycleDetail;
    if (metrics.cycleTime.p75)
        cycleDetail = QStringLiteral("Median \u00b7 p75 ") + formatDuration(*metrics.cycleTime.p75, locale);
    return {
        {QStringLiteral("Completed"), count(completed), QStringLiteral("Closed as completed")},
        {QStringLiteral("Cycle time"), duration(metrics.cycleTime.median), cycleDetail},
        {QStringLiteral("Lead time"), duration(metrics.leadTime.median), QStringLiteral("Median, created to done")},
        {QStringLiteral("In progress"), count(metrics.inProgress.size()), QStringLiteral("Right now")},
        {QStringLiteral("Not planned"), percent(notPlannedShare), count(notPlanned) + QStringLiteral(" closed as not planned")},
        {QStringLiteral("Reopened"), QString::number(metrics.reopened), QStringLiteral("Reopen events")},
        {QStringLiteral("Flow efficiency"), percent(metrics.flowEfficiency), QStringLiteral("Median, days with PR activity")},
        {QStringLiteral("Scope creep"), percent(metrics.scopeCreep), QStringLiteral("Sub-issues added after start")},
    };
}

QList<OrderOption> orderOptions(const IssueMetrics &metrics)
{
    QMap<QString, QString> labels;
    for (const IssueTiming &timing : metrics.inProgress) {
        for (const IssueProjectFields &fields : timing.record().projectFields) {
            for (const auto &entry : fields.values) {
                labels[QString::number(fields.projectNumber) + u'|' + entry.key]
                    = fields.projectTitle + QStringLiteral(" \u203a ") + entry.key;
            }
        }
    }
    QList<OrderOption> options;
    for (auto it = labels.cbegin(); it != labels.cend(); ++it)
        options.append({it.key(), it.value()});
    // The map yields its entries in key order. The stable sort keeps that order for equal labels,
    // such as two projects with the same title, so the choices do not swap places between calls.
    std::stable_sort(options.begin(), options.end(),
                     [](const OrderOption &a, const OrderOption &b) { return a.label < b.label; });
    return options;
}

// One text for each state of a placement: for a field "Size" on "Roadmap" these are "Size: M", "No
// Size" and "Not in Roadmap".
QString Placement::chipText() const
{
    if (const auto *value = std::get_if<IssueFieldValue>(&where))
        return field + QStringLiteral(": ") + value->displayText();
    if (std::holds_alternative<Empty>(where))
        return QStringLiteral("No ") + field;
    return QStringLiteral("Not in ") + boardTitle;
}

std::optional<std::pair<qint64, QString>> boardField(const QString &key)
{
    // Splits at the first bar, so a field name may itself contain one: "7|A|B" gives 7 and "A|B".
    const qsizetype bar = key.indexOf(u'|');
    // Turns away a key without a bar, with nothing before it ("|Size") or with nothing after it
    // ("7|").
    if (bar <= 0 || bar + 1 >= key.size())
        return std::nullopt;
    bool ok = false;
    const qint64 number = key.left(bar).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return std::pair{number, key.mid(bar + 1)};
}

// Empty only when the key names no board field. Otherwise the answer tells three cases apart: the
// field has a value, the issue is on the board without one, or it is not on the board.
std::optional<Placement> placement(const IssueRecord &record, const QString &key,
                                   const std::function<QString(qint64)> &boardTitleOf)
{
    const auto parsed = boardField(key);
    if (!parsed)
        return std::nullopt;
    const auto &[number, field] = *parsed;
    if (const IssueProjectFields *fields = record.fieldsInProject(number)) {
        if (const IssueFieldValue *value = fields->values.get(field))
            return Placement{*value, fields->projectTitle, field};
        return Placement{Placement::Empty{}, fields->projectTitle, field};
    }
    // A record that is not on the board cannot tell its title, so the caller's function is asked.
    // It must be callable whenever the key is a board field.
    return Placement{Placement::NotOnBoard{}, boardTitleOf(number), field};
}

// Takes the title from the first record found on that board. When none is on it, every record is
// looked at, so the call costs a walk over all issues.
QString boardTitle(const QMap<QString, IssueRecord> *issues, qint64 number)
{
    if (issues) {
        for (const IssueRecord &record : *issues) {
            if (const IssueProjectFields *fields = record.fieldsInProject(number))
                return fields->projectTitle;
        }
    }
    return QStringLiteral("the board");
}

namespace {

// Values of one kind compare as the board orders them; values of two kinds (a field that changed
// kind, or text typed where a number was) compare by kind first, so the order stays total instead
// of comparing a number with a text by their written forms.
bool valueBefore(const IssueFieldValue &a, const IssueFieldValue &b)
{
    if (a.kind() != b.kind())
        return a.kind() < b.kind();
    return a.sortsBefore(b);
}

} // namespace

QList<IssueTiming> matchingInProgress(const QList<IssueTiming> &inProgress, const QString &search)
{
    // The search is read once, not once a row: the list's own search, with people known by their
    // logins only.
    const IssueSearch words(search);
    // A search without words keeps every row.
    if (words.isEmpty())
        return inProgress;
    QList<IssueTiming> list;
    for (const IssueTiming &timing : inProgress) {
        if (words.matches(timing.record(), {}))
            list.append(timing);
    }
    return list;
}

// Sorts twice: first by when each issue's first interval began, then, for a board field, by its
// placement. The second sort is stable, so the first decides between rows it finds equal.
QList<IssueTiming> orderedInProgress(const QList<IssueTiming> &inProgress, const QString &key, bool descending,
                                     const QDateTime &now, const std::function<QString(qint64)> &boardTitleOf)
{
    // The rows are sorted as positions over keys read once: a comparison then costs two integers,
    // not two dates and a copy of each row, which is what keeps a long list's reorder short.
    const auto instant = [](const QDateTime &at) {
        // An invalid date becomes the smallest integer and so sorts as the earliest start.
        return at.isValid() ? at.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    };
    const qint64 nowKey = instant(now);
    std::vector<qint64> starts;
    starts.reserve(std::size_t(inProgress.size()));
    // An issue without intervals counts as starting now, which puts it after those that began
    // earlier when ascending.
    for (const IssueTiming &timing : inProgress)
        starts.push_back(timing.intervals().isEmpty() ? nowKey : instant(timing.intervals().first().start));
    std::vector<qsizetype> order(std::size_t(inProgress.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(),
                     [&starts](qsizetype a, qsizetype b) { return starts[std::size_t(a)] < starts[std::size_t(b)]; });
    // Reversing also turns ties around: starts 5, 3, 5 give positions 1, 0, 2 ascending and 2, 0,
    // 1 descending.
    if (descending)
        std::reverse(order.begin(), order.end());

    if (boardField(key)) {
        // Looked up once per row, as the comparisons below would otherwise parse the key and
        // search the record many times.
        std::vector<std::optional<Placement>> placements(std::size_t(inProgress.size()));
        for (qsizetype i = 0; i < inProgress.size(); ++i)
            placements[std::size_t(i)] = placement(inProgress[i].record(), key, boardTitleOf);
        const auto rank = [&placements](qsizetype i) {
            const std::optional<Placement> &p = placements[std::size_t(i)];
            return p ? p->rank() : 2;
        };
        // Within a rank and value, the time order above holds.
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            const int rankA = rank(a);
            const int rankB = rank(b);
            // The rank ignores `descending`, so turning the order round does not bring rows
            // without a value to the top.
            if (rankA != rankB)
                return rankA < rankB;
            // Rows of a rank other than 0 hold no value to compare, so they count as equal and
            // keep their time order. Rank 0 has to mean a value is present, since std::get throws
            // otherwise.
            if (rankA != 0)
                return false;
            const auto &va = std::get<IssueFieldValue>(placements[std::size_t(a)]->where);
            const auto &vb = std::get<IssueFieldValue>(placements[std::size_t(b)]->where);
            // Descending swaps the arguments and does not negate the result. Negating would put
            // two equal values each before the other, which std::stable_sort does not allow.
            return descending ? valueBefore(vb, va) : valueBefore(va, vb);
        });
    }
    QList<IssueTiming> sorted;
    sorted.reserve(inProgress.size());
    for (const qsizetype i : order)
        sorted.append(inProgress[i]);
    return sorted;
}

// Filters first, so keys and placements are worked out just for the rows that will show.
QList<IssueTiming> sortedInProgress(const QList<IssueTiming> &inProgress, const QString &search, const QString &key,
                                    bool descending, const QDateTime &now,
                                    const std::function<QString(qint64)> &boardTitleOf)
{
    return orderedInProgress(matchingInProgress(inProgress, search), key, descending, now, boardTitleOf);
}

QStringList rowCaption(const IssueTiming &timing)
{
    const IssueRecord &record = timing.record();
    QStringList pieces{record.repo + u'#' + QString::number(record.number)};
    if (record.author)
        pieces.append(QStringLiteral("by ") + *record.author);
    if (timing.currentStatus())
        pieces.append(QStringLiteral("\u00b7 ") + *timing.currentStatus());
    if (!record.linkedPullRequests.isEmpty()) {
        // Of several linked pull requests, the last in the record's list is the one named.
        const IssueLinkedPullRequest &pr = record.linkedPullRequests.last();
        pieces.append(QStringLiteral("\u00b7 PR #") + QString::number(pr.number) + u' ' + pr.state.toLower());
    }
    return pieces;
}

QString windowPhrase(const MetricsWindow &window)
{
    const QString title = window.title().toLower();
    // A rolling window's title needs an article to read well inside a sentence: "Last 30 days"
    // would become "the last 30 days".
    return window.kind().isRolling() ? QStringLiteral("the ") + title : title;
}

QString bucketReadout(const IssueMetrics::Bucket &bucket, Granularity granularity, const QLocale &locale,
                      const QTimeZone &zone)
{
    QString label;
    // A week is named by its start, with the axis label after "Week of"; the other granularities
    // have a read-out label of their own.
    switch (granularity) {
    case Granularity::Week:
        label = QStringLiteral("Week of ") + granularity::axisLabel(granularity, bucket.start, locale, zone);
        break;
    default:
        label = granularity::readoutLabel(granularity, bucket.start, locale, zone);
    }
    return label + QStringLiteral(": ") + QString::number(bucket.opened) + QStringLiteral(" opened, ")
           + QString::number(bucket.closed) + QStringLiteral(" closed, ") + QString::number(bucket.openAtEnd)
           + QStringLiteral(" open at the end");
}

QString scatterReadout(const IssueTiming &timing)
{
    const IssueRecord &record = timing.record();
    // scatterPoints() makes no dot for an issue without this time, so the "-" is for callers that
    // pass some other timing.
    const auto time = timing.timeInProgress();
    return record.repo + u'#' + QString::number(record.number) + u' ' + record.title + QStringLiteral(" \u00b7 ")
           + (time ? formatDuration(*time) : QStringLiteral("-")) + QStringLiteral(" in progress");
}

} // namespace issueflow
