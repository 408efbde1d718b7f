#include "flow/IssueMetrics.h"

#include "foundation/NaturalOrder.h"
#include "metrics/DeliveryStatistics.h"
#include "org/RepoProject.h"

#include <QHash>
#include <QSet>

#include <algorithm>

IssueWorkflow effectiveWorkflow(const OrgConfig &config)
{
    return config.get<IssueWorkflowSettings>().issueWorkflow.value_or(IssueWorkflow{});
}

namespace {

bool inside(const QDateTime &instant, const QDateTime &start, const QDateTime &end)
{
    return start <= instant && instant < end;
}

// The work-in-progress samples: 12 hours after the start of each day from the window's first day
// through the day of its end.
QList<IssueMetrics::DayCount> wipDays(const QDateTime &start, const QDateTime &end, const IsoCalendar &calendar)
{
    QList<IssueMetrics::DayCount> days;
    QDateTime day = calendar.startOfDay(start);
    while (day <= end) {
        days.append({day, 0});
        const QDateTime next = calendar.startOfDay(calendar.addDays(day, 1));
        if (next <= day)
            break;
        day = next;
    }
    return days;
}

} // namespace

IssueMetrics::IssueMetrics(const QMap<QString, IssueRecord> &issues, const MetricsWindow &window,
                           const std::optional<Team> &team, const OrgConfig &config, const QDateTime &now,
                           const IsoCalendar &calendar)
    : workflow(effectiveWorkflow(config))
    , m_issues(issues)
{
    const MetricsWindow::Interval interval = window.interval(now, calendar);
    windowStart = interval.start;
    windowEnd = interval.end;
    // Instants in a named zone compare through that zone's rules, each time; in UTC they compare
    // as numbers. The thirty thousand timings below compare against these again and again.
    const QDateTime utcNow = now.toUTC();
    const QDateTime utcStart = windowStart.toUTC();
    const QDateTime utcEnd = windowEnd.toUTC();
    std::optional<QSet<QString>> members;
    if (team)
        members = QSet<QString>(team->members.begin(), team->members.end());

    // Repositories are few and repeat across thousands of issues: ask once per name.
    QHash<QString, bool> excluded;
    records.reserve(m_issues.size());
    for (const IssueRecord &record : std::as_const(m_issues)) {
        auto known = excluded.constFind(record.repo);
        if (known == excluded.constEnd())
            known = excluded.insert(record.repo, isRepoExcluded(record.repo, config.excludedRepos, config.focusRepos));
        if (*known)
            continue;
        if (members && std::none_of(record.assignees.begin(), record.assignees.end(),
                                    [&](const QString &login) { return members->contains(login); }))
            continue;
        records.append(&record);
    }

    all.reserve(records.size());
    QList<double> cycleTimes;
    QList<double> leadTimes;
    QList<double> efficiencies;
    double creepSum = 0;
    qsizetype creepCount = 0;
    for (const IssueRecord *record : std::as_const(records)) {
        all.append(IssueTiming(*record, workflow, utcNow));
        const IssueTiming &timing = all.last();
        for (const QDateTime &at : record->reopenedAt)
            reopened += inside(at, utcStart, utcEnd) ? 1 : 0;
        if (timing.isInProgress())
            inProgress.append(timing);
        if (!record->closedAt || !inside(*record->closedAt, utcStart, utcEnd))
            continue;
        if (record->isNotPlanned()) {
            notPlanned.append(record);
        } else if (record->isCompleted()) {
            completed.append(timing);
            if (const auto time = timing.timeInProgress())
                cycleTimes.append(*time);
            leadTimes.append(*timing.leadTime());
            if (const auto efficiency = timing.flowEfficiency(calendar))
                efficiencies.append(*efficiency);
            if (const auto creep = timing.scopeCreep()) {
                creepSum += *creep;
                ++creepCount;
            }
        }
    }
    std::stable_sort(completed.begin(), completed.end(), [](const IssueTiming &a, const IssueTiming &b) {
        return *a.record().closedAt > *b.record().closedAt;
    });
    const auto startOf = [&utcNow](const IssueTiming &timing) {
        return timing.intervals().isEmpty() ? utcNow : timing.intervals().first().start;
    };
    std::stable_sort(inProgress.begin(), inProgress.end(),
                     [&](const IssueTiming &a, const IssueTiming &b) { return startOf(a) < startOf(b); });
    cycleTime = makeDurationStat(std::move(cycleTimes));
    leadTime = makeDurationStat(std::move(leadTimes));
    std::sort(efficiencies.begin(), efficiencies.end());
    flowEfficiency = percentile(efficiencies, 0.5);
    if (creepCount > 0)
        scopeCreep = creepSum / double(creepCount);

    // Each day's sample, 12 hours in; a timing counts once on a day however many of its spans
    // reach the sample. Today's midday may lie ahead: its sample is taken now, so the last point
    // shows what is in progress rather than dropping to the few spans that end in the future.
    wip = wipDays(windowStart, windowEnd, calendar);
    QList<QDateTime> samples;
    samples.reserve(wip.size());
    for (const DayCount &day : std::as_const(wip))
        samples.append(std::min(day.day.addSecs(43200).toUTC(), utcNow));
    for (const IssueTiming &timing : std::as_const(all)) {
        qsizetype counted = -1;
        for (const IssueTiming::Span &span : timing.intervals()) {
            auto first = std::lower_bound(samples.cbegin(), samples.cend(), span.start);
            for (auto it = first; it != samples.cend() && *it <= span.end; ++it) {
                const qsizetype index = it - samples.cbegin();
                if (index > counted) {
                    ++wip[index].count;
                    counted = index;
                }
            }
        }
    }

    QHash<QString, qint64> statusCounts;
    QMap<qint64, QString> boards;
    for (const IssueRecord *record : std::as_const(records)) {
        for (const IssueStatusChange &change : record->statusChanges) {
            if (issuetiming::countsForWorkflow(change, workflow))
                ++statusCounts[change.status];
            if (change.projectNumber) {
                QString &title = boards[*change.projectNumber];
                if (change.projectTitle)
                    title = *change.projectTitle;
                else
                    title = QStringLiteral("Project ") + QString::number(*change.projectNumber);
            }
        }
    }
    for (auto it = statusCounts.cbegin(); it != statusCounts.cend(); ++it)
        statusesSeen.append({it.key(), it.value()});
    std::sort(statusesSeen.begin(), statusesSeen.end(), [](const StatusCount &a, const StatusCount &b) {
        // Equal counts in name order, so the list reads the same on every run.
        return a.count != b.count ? a.count > b.count : a.status < b.status;
    });
    for (auto it = boards.cbegin(); it != boards.cend(); ++it)
        projectsSeen.append({it.key(), it.value()});
    std::stable_sort(projectsSeen.begin(), projectsSeen.end(),
                     [](const Board &a, const Board &b) { return scalarLess(a.title, b.title); });
}

QList<IssueMetrics::Bucket> IssueMetrics::buckets(Granularity granularity, const QDateTime &end,
                                                  const IsoCalendar &calendar) const
{
    QList<Bucket> result;
    QDateTime start = granularity::bucketStart(granularity, windowStart, calendar);
    if (start > end)
        return result;
    // Each bucket is a contiguous stretch of time, so one pass per bucket over sorted times would
    // do; the buckets are few and the records many, so sort the times once instead.
    // As milliseconds: thirty thousand instants sort far faster as numbers.
    QList<qint64> created;
    QList<qint64> closed;
    created.reserve(records.size());
    for (const IssueRecord *record : records) {
        created.append(record->createdAt.toMSecsSinceEpoch());
        if (record->closedAt)
            closed.append(record->closedAt->toMSecsSinceEpoch());
    }
    std::sort(created.begin(), created.end());
    std::sort(closed.begin(), closed.end());
    const auto countBefore = [](const QList<qint64> &sorted, const QDateTime &at) {
        return qint64(std::lower_bound(sorted.cbegin(), sorted.cend(), at.toMSecsSinceEpoch()) - sorted.cbegin());
    };
    const auto countAtOrBefore = [](const QList<qint64> &sorted, const QDateTime &at) {
        return qint64(std::upper_bound(sorted.cbegin(), sorted.cend(), at.toMSecsSinceEpoch()) - sorted.cbegin());
    };
    while (start <= end) {
        const QDateTime next = granularity::nextBucket(granularity, start, calendar);
        const QDateTime point = std::min(next, end);
        Bucket bucket;
        bucket.start = start;
        bucket.opened = countBefore(created, next) - countBefore(created, start);
        bucket.closed = countBefore(closed, next) - countBefore(closed, start);
        // Created at or before the point and not closed by then (a close exactly at the point
        // counts as closed). An issue closed before it was created cannot happen on GitHub; such a
        // record would still count once as closed here.
        bucket.openAtEnd = countAtOrBefore(created, point) - countAtOrBefore(closed, point);
        result.append(bucket);
        start = next;
    }
    return result;
}

namespace issuegrouping {

QString rawValue(IssueMetrics::Grouping grouping)
{
    switch (grouping) {
    case IssueMetrics::Grouping::Type:
        return QStringLiteral("Type");
    case IssueMetrics::Grouping::Label:
        return QStringLiteral("Label");
    case IssueMetrics::Grouping::Repository:
        return QStringLiteral("Repository");
    }
    return {};
}

std::optional<IssueMetrics::Grouping> fromRawValue(const QString &text)
{
    for (IssueMetrics::Grouping grouping : all) {
        if (rawValue(grouping) == text)
            return grouping;
    }
    return std::nullopt;
}

QStringList keys(const IssueRecord &record, IssueMetrics::Grouping grouping)
{
    switch (grouping) {
    case IssueMetrics::Grouping::Type:
        return {record.issueType.value_or(QStringLiteral("No type"))};
    case IssueMetrics::Grouping::Label:
        return record.labels.isEmpty() ? QStringList{QStringLiteral("No label")} : record.labels;
    case IssueMetrics::Grouping::Repository: {
        const QStringList parts = record.repo.split(u'/', Qt::SkipEmptyParts);
        return {parts.isEmpty() ? record.repo : parts.last()};
    }
    }
    return {};
}

} // namespace issuegrouping

QList<IssueMetrics::Group> IssueMetrics::groups(Grouping grouping) const
{
    QHash<QString, QList<double>> times;
    QHash<QString, Group> rows;
    const auto row = [&rows](const QString &key) -> Group & {
        auto it = rows.find(key);
        if (it == rows.end())
            it = rows.insert(key, Group{key, 0, {}, 0, 0});
        return *it;
    };
    for (const IssueTiming &timing : completed) {
        for (const QString &key : issuegrouping::keys(timing.record(), grouping)) {
            ++row(key).completed;
            if (const auto time = timing.timeInProgress())
                times[key].append(*time);
        }
    }
    for (const IssueTiming &timing : inProgress) {
        for (const QString &key : issuegrouping::keys(timing.record(), grouping))
            ++row(key).inProgress;
    }
    for (const IssueRecord *record : notPlanned) {
        for (const QString &key : issuegrouping::keys(*record, grouping))
            ++row(key).notPlanned;
    }
    QList<Group> result;
    result.reserve(rows.size());
    for (Group &group : rows) {
        group.cycleTime = makeDurationStat(times.value(group.name));
        result.append(group);
    }
    std::sort(result.begin(), result.end(), [](const Group &a, const Group &b) {
        const qint64 sumA = a.completed + a.inProgress;
        const qint64 sumB = b.completed + b.inProgress;
        if (sumA != sumB)
            return sumA > sumB;
        return plainTextLess(a.name, b.name);
    });
    return result;
}
