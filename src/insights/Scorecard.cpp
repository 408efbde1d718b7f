/*
 * Fills a scorecard: each measurable gets one cell per period, holding either a value typed in by
 * hand or a metric worked out from merged pull requests. periods() lists the periods newest first,
 * and Data's constructor sorts the pull requests into one bucket per period and works out their
 * durations once. Data::cells() then walks the same list, so an index means the same period in the
 * periods, buckets, durations and cells. Typed values skip the buckets and are found by valueKey()
 * of the period's start. The functions around this format and judge cells, store the chosen range
 * as text, edit the list of measurables and group it into sections.
 */
#include "insights/Scorecard.h"

#include "foundation/CurrencyText.h"
#include "insights/DeliveryInsights.h"
#include "metrics/DeliveryStatistics.h"
#include "metrics/DurationFormat.h"
#include "metrics/GoalEvaluation.h"
#include "metrics/PullRequestTiming.h"
#include "org/RepoProject.h"

#include <QCollator>
#include <QMutex>

#include <algorithm>
#include <cmath>

namespace scorecard {

namespace {

QString plainNumber(double value, const QLocale &locale)
{
    return formatOneDecimal(value, locale);
}

QString percentText(double value, const QLocale &locale)
{
    return formatOneDecimal(value, locale) + locale.percent();
}

QCollator titleCollator()
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// Stable, so items whose titles compare equal, such as "Core" and "core", keep the order they came
// in.
template <typename T, typename Title>
void sortByTitle(QList<T> &items, Title title)
{
    const QCollator collator = titleCollator();
    std::stable_sort(items.begin(), items.end(),
                     [&](const T &a, const T &b) { return collator.compare(title(a), title(b)) < 0; });
}

// Turns what timedValue() returns into the scale that targets and texts use: seconds become hours
// (7200 gives 2) and shares become percent (0.25 gives 25). Counts and line sizes stay as they
// are. formatValue() and targetUnit() assume the same scale, so a change here has to be made there
// too.
double factor(ScorecardMetric metric)
{
    switch (metric) {
    case ScorecardMetric::CycleTime:
    case ScorecardMetric::FirstReview: return 1.0 / 3600;
    case ScorecardMetric::Rework:
    case ScorecardMetric::Unreviewed:
    case ScorecardMetric::Answered: return 100;
    default: return 1;
    }
}

// Takes its list by value because it sorts it, so the caller's order is left alone.
std::optional<double> medianOf(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return percentile(values, 0.5);
}

} // namespace

// The key is the local calendar day, so the same instant can give another key in another time
// zone. An invalid date gives "0000-00-00", which valueKeyDate() turns down.
QString valueKey(const QDateTime &start)
{
    const QDate d = start.toLocalTime().date();
    return QString::asprintf("%04d-%02d-%02d", d.isValid() ? d.year() : 0, d.isValid() ? d.month() : 0,
                             d.isValid() ? d.day() : 0);
}

// Pieces that are not numbers are skipped and exactly three must be left, so an unpadded
// "2025-3-3" reads as well. A day that does not exist, such as "2025-02-30", gives none.
std::optional<QDateTime> valueKeyDate(const QString &key)
{
    QList<int> numbers;
    for (const QString &piece : key.split(QLatin1Char('-'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = piece.toInt(&ok);
        if (ok)
            numbers.append(n);
    }
    if (numbers.size() != 3)
        return std::nullopt;
    const QDate date(numbers[0], numbers[1], numbers[2]);
    if (!date.isValid())
        return std::nullopt;
    return date.startOfDay();
}

QString localCurrency(const QLocale &locale)
{
    const QString code = locale.currencySymbol(QLocale::CurrencyIsoCode);
    return code.isEmpty() ? QStringLiteral("GBP") : code;
}

// A metric decides the format by itself and the measurable's unit is then ignored. Durations are
// held in hours here but formatDuration() is given seconds, so 1.5 goes in as 5400.
QString formatValue(const Measurable &m, double value, const QLocale &locale)
{
    if (m.metric) {
        switch (*m.metric) {
        case ScorecardMetric::Throughput:
        case ScorecardMetric::PrSize: return plainNumber(value, locale);
        case ScorecardMetric::CycleTime:
        case ScorecardMetric::FirstReview: return formatDuration(value * 3600, locale);
        default: return percentText(value, locale);
        }
    }
    switch (m.unit) {
    case MeasurableUnit::Number: return plainNumber(value, locale);
    case MeasurableUnit::Currency:
        return currency::amount(value, m.currency.value_or(localCurrency(locale)), 0, locale);
    case MeasurableUnit::Percent: return percentText(value, locale);
    case MeasurableUnit::Hours: return plainNumber(value, locale) + QLatin1Char('h');
    case MeasurableUnit::Days: return plainNumber(value, locale) + QLatin1Char('d');
    }
    return plainNumber(value, locale);
}

std::optional<QString> targetText(const Measurable &m, const QLocale &locale)
{
    if (!m.target)
        return std::nullopt;
    return (m.comparison == MeasurableComparison::AtLeast ? QStringLiteral("\u2265 ") : QStringLiteral("\u2264 "))
           + formatValue(m, *m.target, locale);
}

// None means there is no target to judge by, which callers keep apart from false. `share` is the
// part of the period that has passed, 1 for a finished one.
std::optional<bool> isOnTarget(const Measurable &m, double value, double share)
{
    if (!m.target)
        return std::nullopt;
    if (std::isnan(value))
        return false;
    // Merges add up over a period, so throughput is held to the part of the target due by now,
    // rounded down: a target of 10 with a share of 0.35 asks for 3. The other metrics are medians
    // or proportions that do not grow with time, so they face the whole target from the first day.
    const double limit = m.metric == ScorecardMetric::Throughput ? std::floor(share * *m.target) : *m.target;
    return m.comparison == MeasurableComparison::AtLeast ? value >= limit : value <= limit;
}

QList<int> rangeChoices(ScorecardCadence cadence)
{
    switch (cadence) {
    case ScorecardCadence::Weekly: return {13, 26, 52, 104, 0};
    case ScorecardCadence::Monthly: return {6, 12, 24, 36, 0};
    case ScorecardCadence::Quarterly: return {4, 8, 12, 0};
    case ScorecardCadence::Annual: return {3, 5, 0};
    }
    return {0};
}

// readRange() returns this without testing it against rangeChoices(), so each value needs to stay
// among the choices of its cadence.
int defaultRange(ScorecardCadence cadence)
{
    switch (cadence) {
    case ScorecardCadence::Weekly: return 13;
    case ScorecardCadence::Monthly: return 12;
    case ScorecardCadence::Quarterly: return 8;
    case ScorecardCadence::Annual: return 5;
    }
    return 13;
}

// The plural is a bare "s" with no case for one, which holds while the smallest choice other than
// 0 is 3.
QString rangeLabel(ScorecardCadence cadence, int count)
{
    if (count == 0)
        return QStringLiteral("All time");
    return QStringLiteral("Last ") + QString::number(count) + QLatin1Char(' ') + cadenceNoun(cadence) + QLatin1Char('s');
}

namespace {

//! The two-part pieces of a stored ranges text, the last of a key winning.
QMap<QString, QString> rangeEntries(const QString &stored)
{
    QMap<QString, QString> entries;
    for (const QString &piece : stored.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = piece.split(QLatin1Char('='), Qt::SkipEmptyParts);
        // "x=" splits into one part and "x=1=2" into three, so both are dropped, and writeRange()
        // then leaves them out of the text it returns.
        if (parts.size() == 2)
            entries.insert(parts[0], parts[1]);
    }
    return entries;
}

} // namespace

// The text holds one count per cadence, as "key=count" pieces joined by commas. A missing cadence,
// or a count it does not offer (7 for weekly), gives the default.
int readRange(const QString &stored, ScorecardCadence cadence)
{
    const QMap<QString, QString> entries = rangeEntries(stored);
    const auto it = entries.constFind(rawText(cadence));
    if (it == entries.cend())
        return defaultRange(cadence);
    // A count that is not a whole number reads as 0, All time, which every cadence offers.
    const int count = it->toInt();
    if (!rangeChoices(cadence).contains(count))
        return defaultRange(cadence);
    return count;
}

// Starts from the stored entries so that the choices made for other cadences survive, and replaces
// just this one. The pieces are sorted, so the same choices give the same text whatever order they
// were made in.
QString writeRange(const QString &stored, ScorecardCadence cadence, int count)
{
    QMap<QString, QString> entries = rangeEntries(stored);
    entries.insert(rawText(cadence), QString::number(count));
    QStringList rendered;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        rendered.append(it.key() + QLatin1Char('=') + it.value());
    rendered.sort();
    return rendered.join(QLatin1Char(','));
}

ScorecardCadence cadenceFromText(const QString &text)
{
    return fromRawText<ScorecardCadence>(text).value_or(ScorecardCadence::Weekly);
}

QString groupingText(Grouping grouping)
{
    switch (grouping) {
    case Grouping::Team: return QStringLiteral("Team");
    case Grouping::Owner: return QStringLiteral("Owner");
    case Grouping::None: return QStringLiteral("None");
    }
    return {};
}

// Compares against groupingText() so that reading and writing cannot drift apart. A new grouping
// has to be added to this list as well, or its text reads back as Team.
Grouping groupingFromText(const QString &text)
{
    for (Grouping g : {Grouping::Team, Grouping::Owner, Grouping::None})
        if (groupingText(g) == text)
            return g;
    return Grouping::Team;
}

// Gives local midnight on the first day of the period holding `date`. An invalid date comes back
// unchanged.
QDateTime periodStart(ScorecardCadence cadence, const QDateTime &date)
{
    const QDate day = date.toLocalTime().date();
    if (!day.isValid())
        return date;
    switch (cadence) {
    // Qt numbers the days from Monday as 1, so a Thursday (4) moves back 3 days and a Monday stays
    // put: weeks start on Monday in every locale.
    case ScorecardCadence::Weekly: return day.addDays(1 - day.dayOfWeek()).startOfDay();
    case ScorecardCadence::Monthly: return QDate(day.year(), day.month(), 1).startOfDay();
    // The integer division drops the month to the first of its quarter: August gives (8 - 1) / 3 =
    // 2, then 2 * 3 + 1 = 7, so July.
    case ScorecardCadence::Quarterly: return QDate(day.year(), (day.month() - 1) / 3 * 3 + 1, 1).startOfDay();
    case ScorecardCadence::Annual: return QDate(day.year(), 1, 1).startOfDay();
    }
    return date;
}

// Moves by calendar units and not by a fixed number of seconds, so a week that crosses a clock
// change still starts at midnight although it lasts an hour more or less. Given a period's start,
// month steps have no day to shorten, since the day is the 1st. A negative `n` goes back, and a
// move out of the valid dates returns `date` itself.
QDateTime advance(ScorecardCadence cadence, const QDateTime &date, int n)
{
    QDateTime moved;
    switch (cadence) {
    case ScorecardCadence::Weekly: moved = date.addDays(qint64(7) * n); break;
    case ScorecardCadence::Monthly: moved = date.addMonths(n); break;
    case ScorecardCadence::Quarterly: moved = date.addMonths(3 * n); break;
    case ScorecardCadence::Annual: moved = date.addYears(n); break;
    }
    return moved.isValid() ? moved : date;
}

// The first period holds `now` and each later entry is one period older. A range of 0 goes back to
// the period holding `dataStart`: monthly, with data from 10 January and now on 5 March, it gives
// March, February and January. Without a data start it gives just the current period.
QList<Period> periods(int range, const std::optional<QDateTime> &dataStart, const QDateTime &now,
                      ScorecardCadence cadence)
{
    QList<Period> out;
    QDateTime start = periodStart(cadence, now);
    const std::optional<QDateTime> floor = dataStart ? std::optional(periodStart(cadence, *dataStart)) : std::nullopt;
    // Caps the walk for all time at 1000 periods, about 19 years of weeks, so a very early date
    // cannot make the list run on. It also ends the loop if advance() cannot go back further and
    // returns the same date.
    const int limit = range == 0 ? 1000 : range;
    while (out.size() < limit) {
        out.append({start, advance(cadence, start, 1)});
        if (range == 0 && (!floor || start <= *floor))
            break;
        start = advance(cadence, start, -1);
    }
    return out;
}

QString periodLabel(ScorecardCadence cadence, const Period &period, const QLocale &locale)
{
    const QDate start = period.start.toLocalTime().date();
    switch (cadence) {
    case ScorecardCadence::Weekly: {
        // The end is exclusive, so the last day shown is the one before it: a week from 3 March to
        // 10 March reads 3 to 9 March. The two dates are split by a line feed, which entryTitle()
        // replaces.
        QDate last = period.end.toLocalTime().date().addDays(-1);
        if (!last.isValid())
            last = period.end.toLocalTime().date();
        return insights::abbreviatedDate(start, locale, false) + QLatin1Char('\n')
               + insights::abbreviatedDate(last, locale, false);
    }
    case ScorecardCadence::Monthly: return locale.toString(start, QStringLiteral("MMM yyyy"));
    case ScorecardCadence::Quarterly:
        return QStringLiteral("Q") + QString::number((start.month() - 1) / 3 + 1) + QLatin1Char(' ')
               + QString::number(start.year());
    case ScorecardCadence::Annual: return QString::number(start.year());
    }
    return {};
}

// The earliest date with anything to show, in the form periods() takes for its all-time range.
// Keys that are not dates are passed over.
std::optional<QDateTime> dataStart(const QList<Measurable> &shown, const std::optional<QDateTime> &earliestIssue,
                                   const std::optional<QDateTime> &coveredFrom)
{
    std::optional<QDateTime> earliest;
    const auto consider = [&earliest](const std::optional<QDateTime> &date) {
        if (date && (!earliest || *date < *earliest))
            earliest = date;
    };
    bool computed = false;
    for (const Measurable &m : shown) {
        computed = computed || m.metric.has_value();
        for (auto it = m.values.cbegin(); it != m.values.cend(); ++it)
            consider(valueKeyDate(it.key()));
    }
    // The issue and history dates count just when a metric is shown; with typed values alone they
    // would add empty periods before the first entry.
    if (computed) {
        consider(earliestIssue);
        consider(coveredFrom);
    }
    return earliest;
}

// The division drops the part day, and the 2 more than make up for it, so the window reaches back
// past `from`: 36 hours give 1 + 2 = 3 days.
int syncDays(const QDateTime &from, const QDateTime &now)
{
    return int(from.secsTo(now) / 86400) + 2;
}

namespace {

//! A metric over a bucket whose pull requests' durations were worked out once (`times[i]` of
//! `bucket[i]`).
MetricValue timedValue(ScorecardMetric metric, const std::vector<const MetricPullRequest *> &bucket,
                       const std::vector<PullRequestTimes> &times, const std::optional<QSet<QString>> &members,
                       const OrgFilters &config)
{
    // Without a member set everyone belongs, even a pull request that has no author. With one, a
    // missing author is left out.
    const auto belongs = [&members](const QString *login) {
        return !members || (login && members->contains(*login));
    };
    // Counted per review request and narrowed by the person asked, where the other metrics count
    // pull requests and narrow by author. It is therefore handled before the narrowing below.
    if (metric == ScorecardMetric::Answered) {
        qint64 asked = 0;
        qint64 answered = 0;
        for (const MetricPullRequest *pr : bucket) {
            for (const MetricReviewRequest &request : pr->reviewRequests) {
                if (!belongs(&request.login))
                    continue;
                // A request stays open until it was withdrawn or, failing that, until the merge. A
                // review by the same person counts from the moment of asking up to and including
                // this instant.
                const QDateTime deadline = request.removedAt.value_or(pr->mergedAt);
                const bool answer = std::any_of(pr->reviews.cbegin(), pr->reviews.cend(), [&](const MetricReview &r) {
                    return r.login == request.login && r.submittedAt >= request.requestedAt && r.submittedAt <= deadline;
                });
                // A request withdrawn before an answer counts neither for nor against. With one
                // request answered, one ignored until the merge and one withdrawn unanswered, the
                // result is 1 of 2, so 0.5.
                if (!answer && request.removedAt)
                    continue;
                ++asked;
                answered += answer ? 1 : 0;
            }
        }
        if (bucket.empty() || asked == 0)
            return {std::nullopt, asked};
        return {double(answered) / double(asked), asked};
    }

    // Keeps positions rather than pointers, because the same index has to reach both the pull
    // request and its durations.
    std::vector<std::size_t> narrowed;
    narrowed.reserve(bucket.size());
    for (std::size_t i = 0; i < bucket.size(); ++i)
        if (belongs(bucket[i]->author ? &bucket[i]->author->login : nullptr))
            narrowed.push_back(i);
    const auto n = qint64(narrowed.size());

    switch (metric) {
    // No merges is a real result of 0 here, so the cell can miss its target; the metrics below
    // return no value for an empty bucket.
    case ScorecardMetric::Throughput: return {double(n), n};
    case ScorecardMetric::CycleTime: {
        if (n == 0)
            return {std::nullopt, 0};
        QList<double> cycles;
        cycles.reserve(n);
        for (std::size_t i : narrowed)
            cycles.append(times[i].cycleTime);
        return {medianOf(cycles), n};
    }
    case ScorecardMetric::FirstReview: {
        // A pull request without a first review has no wait to measure, so it is left out of both
        // the median and the count, which can then be lower than the number of pull requests.
        QList<double> waits;
        for (std::size_t i : narrowed)
            if (const std::optional<double> &wait = times[i].timeToFirstReview)
                waits.append(*wait);
        if (waits.isEmpty())
            return {std::nullopt, 0};
        const auto count = qint64(waits.size());
        return {medianOf(std::move(waits)), count};
    }
    case ScorecardMetric::Rework: {
        if (n == 0)
            return {std::nullopt, 0};
        qint64 durations = 0;
        qint64 long_ = 0;
        for (std::size_t i : narrowed) {
            // First review before the merge to the final approval, as the rework stage measures it.
            const std::optional<double> &d = times[i].stage(CycleStage::Rework);
            if (!d)
                continue;
            ++durations;
            // A rework stage shorter than 60 is taken as no rework. The share is taken over the
            // pull requests that have the stage, while the count returned covers all the narrowed
            // ones: 5 pull requests, 4 with the stage and 1 of them long, give 0.25 from 5.
            long_ += *d >= 60 ? 1 : 0;
        }
        return {durations == 0 ? 0.0 : double(long_) / double(durations), n};
    }
    case ScorecardMetric::Unreviewed: {
        if (n == 0)
            return {std::nullopt, 0};
        // Repositories that need no review stay in the total but are not counted as unreviewed: of
        // 4 pull requests, 2 without a review and one of those in such a repository, the result is
        // 1 / 4.
        const auto unreviewed = std::count_if(narrowed.cbegin(), narrowed.cend(), [&](std::size_t i) {
            return !times[i].reviewedBeforeMerge && !config.reposWithoutReview.contains(bucket[i]->repo);
        });
        return {double(unreviewed) / double(n), n};
    }
    case ScorecardMetric::PrSize: {
        if (n == 0)
            return {std::nullopt, 0};
        std::vector<qint64> sizes;
        sizes.reserve(narrowed.size());
        for (std::size_t i : narrowed)
            sizes.push_back(changedLines(*bucket[i]));
        // Just the middle element has to be in place, so a full sort is not needed. For an even
        // number it is the upper of the two middle sizes: 10, 20, 30 and 40 give 30. The check for
        // 0 above keeps the index valid.
        std::nth_element(sizes.begin(), sizes.begin() + qsizetype(sizes.size() / 2), sizes.end());
        return {double(sizes[sizes.size() / 2]), n};
    }
    case ScorecardMetric::Answered: break;
    }
    return {std::nullopt, 0};
}

// The result runs parallel to the bucket, which timedValue() relies on when it uses one index for
// both.
std::vector<PullRequestTimes> timesOf(const std::vector<const MetricPullRequest *> &bucket)
{
    std::vector<PullRequestTimes> times;
    times.reserve(bucket.size());
    for (const MetricPullRequest *pr : bucket)
        times.push_back(pullRequestTimes(*pr));
    return times;
}

} // namespace

// Works out the durations on each call, where Data keeps them for all its measurables. The value
// is unscaled, in seconds or as a share; Data::cells() applies factor() itself.
MetricValue metricValue(ScorecardMetric metric, const std::vector<const MetricPullRequest *> &bucket,
                        const std::optional<QSet<QString>> &members, const OrgFilters &config)
{
    return timedValue(metric, bucket, timesOf(bucket), members, config);
}

// The buckets point into the history's own pull requests, so the history has to outlive this
// object and its list must not change meanwhile. Without a history the covered date stays unset,
// and that keeps cells() from reading the durations, which are then never filled.
Data::Data(const MetricsHistory *history, QList<Period> periods, OrgConfig config, const QSet<QString> &hiddenKeys,
           const QList<Team> &teams)
    : m_periods(std::move(periods))
    , m_config(std::move(config))
{
    // The first team with a slug wins; later ones with the same slug are ignored.
    for (const Team &team : teams)
        if (!m_teams.contains(team.slug))
            m_teams.insert(team.slug, team);
    m_buckets.resize(std::size_t(m_periods.size()));
    if (!history)
        return;
    m_coveredFrom = history->coveredFrom;
    if (m_periods.isEmpty())
        return;
    // The periods run newest first and meet end to start; their starts oldest first find a merge's
    // period by bisection. Each instant is converted from local time once, here, not per pull request.
    const auto count = qsizetype(m_periods.size());
    std::vector<qint64> starts;
    std::vector<qint64> ends;
    starts.reserve(std::size_t(count));
    ends.reserve(std::size_t(count));
    for (auto it = m_periods.crbegin(); it != m_periods.crend(); ++it) {
        starts.push_back(it->start.toMSecsSinceEpoch());
        ends.push_back(it->end.toMSecsSinceEpoch());
    }
    const qint64 cutoff = starts.front();
    const qint64 newestEnd = ends.back();

    // A history names far fewer repositories and people than it has pull requests and reviews:
    // each is judged once.
    QHash<QString, bool> repoOut;
    QHash<QString, bool> loginOut;
    const bool onlyBots = m_config.excludedAuthors.isEmpty() && m_config.includedAuthors.isEmpty();
    const auto excluded = [this, &loginOut, onlyBots](const QString &login) {
        // Without lists of people left out or brought back, only a bot's login is left out.
        if (onlyBots)
            return OrgFilters::isBotLogin(login);
        auto it = loginOut.constFind(login);
        if (it == loginOut.cend())
            it = loginOut.insert(login, m_config.excludesAuthor(login));
        return *it;
    };
    const QString noAuthor;
    for (const MetricPullRequest &pr : history->pullRequests) {
        if (pr.authorIsBot)
            continue;
        const qint64 merged = pr.mergedAt.toMSecsSinceEpoch();
        // Drops what lies outside all the periods before any lookup by name. It also guarantees
        // that the search below finds a start at or before the merge. A merge exactly at the
        // newest end belongs to the next period.
        if (merged < cutoff || merged >= newestEnd)
            continue;
        if (!hiddenKeys.isEmpty() && hiddenKeys.contains(pr.id))
            continue;
        auto repo = repoOut.constFind(pr.repo);
        if (repo == repoOut.cend())
            repo = repoOut.insert(pr.repo, isRepoExcluded(pr.repo, m_config.excludedRepos, m_config.focusRepos));
        if (*repo || excluded(pr.author ? pr.author->login : noAuthor))
            continue;
        // Finds the first start after the merge; the one before it is the period's. With starts
        // 100, 200 and 300, a merge at 250 or exactly at 200 gives position 1.
        const auto upper = std::upper_bound(starts.cbegin(), starts.cend(), merged);
        const qsizetype ascending = qsizetype(upper - starts.cbegin()) - 1;
        if (merged >= ends[std::size_t(ascending)])
            continue;
        // Turns the oldest-first position back into the newest-first order of the periods: with 3
        // periods, position 0 becomes 2.
        const qsizetype index = count - 1 - ascending;
        // Pull requests are copied just when a reviewer has to be taken out; the rest are used
        // where they lie in the history.
        const bool trims = std::any_of(pr.reviews.cbegin(), pr.reviews.cend(),
                                       [&](const MetricReview &r) { return excluded(r.login); })
                           || std::any_of(pr.reviewRequests.cbegin(), pr.reviewRequests.cend(),
                                          [&](const MetricReviewRequest &r) { return excluded(r.login); });
        const MetricPullRequest *kept = &pr;
        if (trims) {
            MetricPullRequest copy = pr;
            copy.reviews.removeIf([&](const MetricReview &r) { return excluded(r.login); });
            copy.reviewRequests.removeIf([&](const MetricReviewRequest &r) { return excluded(r.login); });
            // The bucket keeps the address of this element, so m_trimmed has to be a container
            // whose push_back leaves earlier elements where they are.
            m_trimmed.push_back(std::move(copy));
            kept = &m_trimmed.back();
        }
        m_buckets[std::size_t(index)].push_back(kept);
    }
    // Worked out after the trimming, so reviews by excluded people do not shape the durations. One
    // entry per bucket, in the same order.
    m_times.reserve(m_buckets.size());
    for (const auto &bucket : m_buckets)
        m_times.push_back(timesOf(bucket));
}

// Returns one cell per period in the order of the periods, so newest first. The share is set in
// each cell, including those without a value.
QList<Cell> Data::cells(const Measurable &m, const QDateTime &now) const
{
    QList<Cell> out;
    out.reserve(m_periods.size());
    // Unset means no narrowing, which differs from an empty set: a team without members matches
    // nobody.
    std::optional<QSet<QString>> members;
    if (m.team)
        if (const auto team = m_teams.constFind(*m.team); team != m_teams.cend())
            members = QSet<QString>(team->members.cbegin(), team->members.cend());
    const qint64 nowMs = now.toMSecsSinceEpoch();
    for (qsizetype i = 0; i < m_periods.size(); ++i) {
        const Period &period = m_periods.at(i);
        const qint64 start = period.start.toMSecsSinceEpoch();
        // At least 1, so that the division below cannot be by zero.
        const qint64 length = start < period.end.toMSecsSinceEpoch() ? period.end.toMSecsSinceEpoch() - start : 1;
        Cell cell;
        // The part of the period gone by: 42 hours into a 168-hour week give 0.25. Finished
        // periods clamp to 1 and future ones to 0.
        cell.share = std::clamp(double(nowMs - start) / double(length), 0.0, 1.0);
        if (!m.metric) {
            const QString key = valueKey(period.start);
            if (const auto it = m.values.constFind(key); it != m.values.cend())
                cell.value = *it;
        } else if (m_coveredFrom && *m_coveredFrom <= period.start) {
            // Measured just when the history reaches back to the period's start, since a period
            // covered in part would show too few merges and look like a real drop.
            const MetricValue raw = timedValue(*m.metric, m_buckets[std::size_t(i)], m_times[std::size_t(i)], members, m_config);
            if (raw.value)
                cell.value = *raw.value * factor(*m.metric);
            cell.count = raw.count;
        } else {
            // Lets metricCellText() tell a period the history does not reach ("-") from one with
            // nothing to measure ("N/A").
            cell.covered = false;
        }
        out.append(cell);
    }
    return out;
}

QString hits(const Measurable &m, const QList<Cell> &cells)
{
    if (!m.target)
        return {};
    qint64 judged = 0;
    qint64 met = 0;
    // Skips the first cell, which is the period under way when the list comes from periods().
    // Cells without a value are not judged: after the current one, a hit, an empty cell and a miss
    // give "1/2".
    for (qsizetype i = 1; i < cells.size(); ++i) {
        if (!cells[i].value)
            continue;
        ++judged;
        met += isOnTarget(m, *cells[i].value, 1) == true ? 1 : 0;
    }
    return judged == 0 ? QString() : QString::number(met) + QLatin1Char('/') + QString::number(judged);
}

QString subtitle(const Measurable &m, const std::optional<QString> &teamName)
{
    QString text = m.metric ? metricDetail(*m.metric) : QStringLiteral("Entered by hand");
    if (teamName)
        text += QStringLiteral(" · ") + *teamName;
    return text;
}

QString metricCellText(const Measurable &m, const Cell &cell, const QLocale &locale)
{
    if (cell.value)
        return formatValue(m, *cell.value, locale);
    return cell.covered ? QStringLiteral("N/A") : QStringLiteral("-");
}

QString countText(const Measurable &m, qint64 count)
{
    return QStringLiteral(", from ") + QString::number(count)
           + (m.metric == ScorecardMetric::Answered ? QStringLiteral(" review request") : QStringLiteral(" PR"))
           + (count == 1 ? QString() : QStringLiteral("s"));
}

QString metricCellTooltip(const Measurable &m, const Cell &cell, bool isCurrent)
{
    // Asked first, because an uncovered cell has no value either and would otherwise read as
    // having nothing to measure.
    if (!cell.covered)
        return QStringLiteral("Before the history Dovrin has");
    if (!cell.value)
        return QStringLiteral("Nothing to measure") + (isCurrent ? QStringLiteral(" yet") : QString());
    const std::optional<bool> on = isOnTarget(m, *cell.value, cell.share);
    const QString status = on == true ? QStringLiteral("On target")
                           : on == false ? QStringLiteral("Off target")
                                         : QStringLiteral("No target");
    // Rounds down the same product as isOnTarget(), so the number shown is the one the status was
    // judged by: a target of 10 at a share of 0.35 reads as 3 expected.
    if (m.metric == ScorecardMetric::Throughput && isCurrent && m.target)
        return status + QStringLiteral(" so far: expected ") + QString::number(qint64(std::floor(*m.target * cell.share)))
               + QStringLiteral(" by now");
    return status + (cell.count ? countText(m, *cell.count) : QString())
           + (isCurrent ? QStringLiteral(", so far") : QString());
}

QString manualCellHelp(const Measurable &m, const Cell &cell)
{
    return (cell.value ? QStringLiteral("Change this ") : QStringLiteral("Enter this ")) + cadenceNoun(m.cadence)
           + QStringLiteral("'s value");
}

QString unitLabel(const Measurable &m, const QLocale &locale)
{
    switch (m.unit) {
    case MeasurableUnit::Number: return {};
    case MeasurableUnit::Currency: return m.currency.value_or(localCurrency(locale));
    case MeasurableUnit::Percent: return QStringLiteral("%");
    case MeasurableUnit::Hours: return QStringLiteral("hours");
    case MeasurableUnit::Days: return QStringLiteral("days");
    }
    return {};
}

QString entryTitle(const Measurable &m, const Period &period, const QLocale &locale)
{
    return m.name + QStringLiteral(", ")
           + periodLabel(m.cadence, period, locale).replace(QLatin1Char('\n'), QStringLiteral(" - "));
}

// The copy gets its own id and none of the values, and goes right after its original, or at the
// end when the original is not in the list. It is made before the list changes because `m` may
// refer to one of the list's elements, which the insert can move.
void duplicate(QList<Measurable> &list, const Measurable &m)
{
    Measurable copy = m;
    copy.id = QUuid::createUuid();
    copy.name += QStringLiteral(" copy");
    copy.values.clear();
    const auto it = std::find_if(list.begin(), list.end(), [&m](const Measurable &x) { return x.id == m.id; });
    if (it == list.end())
        list.append(copy);
    else
        list.insert(it + 1, copy);
}

void remove(QList<Measurable> &list, const QUuid &id)
{
    list.removeIf([&id](const Measurable &m) { return m.id == id; });
}

// No value removes the entry, and an unknown id changes nothing. `start` has to fall on the
// period's first local day: cells() looks values up by that day, so one stored under a Wednesday
// would not be found for a week.
void setValue(QList<Measurable> &list, const QUuid &id, const QDateTime &start, std::optional<double> value)
{
    const auto it = std::find_if(list.begin(), list.end(), [&id](const Measurable &x) { return x.id == id; });
    if (it == list.end())
        return;
    const QString key = valueKey(start);
    if (value)
        it->values.insert(key, *value);
    else
        it->values.remove(key);
}

// The fresh id is what makes save() append this draft instead of replacing a measurable.
Measurable blank(ScorecardCadence cadence)
{
    Measurable m;
    m.id = QUuid::createUuid();
    m.cadence = cadence;
    return m;
}

void chooseMetric(Measurable &draft, std::optional<ScorecardMetric> metric)
{
    // The name follows the metric until someone types their own: it is replaced when empty or
    // still equal to the old metric's title. This has to run before the metric is changed below,
    // or there would be no old title to compare with.
    if (draft.name.isEmpty() || (draft.metric && draft.name == metricTitle(*draft.metric)))
        draft.name = metric ? metricTitle(*metric) : QString();
    draft.metric = metric;
    // Picking a metric resets the direction of the target, while clearing it leaves the last
    // direction in place.
    if (metric)
        draft.comparison = metricHigherIsBetter(*metric) ? MeasurableComparison::AtLeast : MeasurableComparison::AtMost;
}

// Trims spaces and tabs at both ends and leaves those inside. A name of nothing but blanks counts
// as empty and falls back to the metric's title; for a measurable typed in by hand it stays empty.
QString savedName(const Measurable &draft)
{
    qsizetype from = 0;
    qsizetype to = draft.name.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (from < to && blank(draft.name.at(from)))
        ++from;
    while (to > from && blank(draft.name.at(to - 1)))
        --to;
    const QString name = draft.name.mid(from, to - from);
    if (!name.isEmpty())
        return name;
    return draft.metric ? metricTitle(*draft.metric) : QString();
}

// A metric's unit comes from the metric and not from the draft's own unit, and has to match the
// scale factor() gives; the default covers the metrics shown in percent.
QString targetUnit(const Measurable &draft, const QLocale &locale)
{
    if (draft.metric) {
        switch (*draft.metric) {
        case ScorecardMetric::Throughput: return QStringLiteral("PRs a ") + cadenceNoun(draft.cadence);
        case ScorecardMetric::CycleTime:
        case ScorecardMetric::FirstReview: return QStringLiteral("hours");
        case ScorecardMetric::PrSize: return QStringLiteral("lines");
        default: return QStringLiteral("%");
        }
    }
    return unitLabel(draft, locale);
}

// Replaces the measurable with the draft's id as a whole, in its old place, so the draft has to
// carry the typed values along or they are lost. An unknown id is appended.
void save(QList<Measurable> &list, Measurable draft)
{
    draft.name = savedName(draft);
    const auto it = std::find_if(list.begin(), list.end(), [&draft](const Measurable &x) { return x.id == draft.id; });
    if (it == list.end())
        list.append(std::move(draft));
    else
        *it = std::move(draft);
}

QString deleteMessage(const Measurable &draft, const QString &org)
{
    QString text = QStringLiteral("It comes off the scorecard for everyone in ") + org;
    if (!draft.values.isEmpty())
        return text + QStringLiteral(", with the ") + QString::number(draft.values.size())
               + QStringLiteral(" values entered for it.");
    return text + QLatin1Char('.');
}

// An empty team or owner is treated like none. A team or person not found in the lists still gets
// a section, titled with the slug or login.
QList<Section> sections(const QList<Measurable> &shown, Grouping grouping, const QString &orgName,
                        const QList<Team> &teams, const QList<Person> &members)
{
    if (grouping == Grouping::None)
        return {{orgName, QStringLiteral("building.2"), shown}};
    QList<Section> keyed;
    // Runs parallel to `keyed`, so an entry's position here is its section's. Sections are matched
    // by slug or login rather than title, so two teams with the same name stay apart.
    QList<QString> keys;
    QList<Measurable> unkeyed;
    for (const Measurable &m : shown) {
        const std::optional<QString> &key = grouping == Grouping::Team ? m.team : m.owner;
        if (!key || key->isEmpty()) {
            unkeyed.append(m);
            continue;
        }
        const qsizetype at = keys.indexOf(*key);
        if (at >= 0) {
            keyed[at].measurables.append(m);
            continue;
        }
        keys.append(*key);
        QString title = *key;
        if (grouping == Grouping::Team) {
            const auto team = std::find_if(teams.cbegin(), teams.cend(), [&](const Team &t) { return t.slug == *key; });
            if (team != teams.cend())
                title = team->name;
        } else {
            const auto person = std::find_if(members.cbegin(), members.cend(), [&](const Person &p) { return p.login == *key; });
            if (person != members.cend() && person->name && !person->name->isEmpty())
                title = *person->name;
        }
        keyed.append({title, grouping == Grouping::Team ? QStringLiteral("person.3") : QStringLiteral("person.crop.circle"),
                      {m}});
    }
    // Sorted after the loop, since moving sections earlier would break the match with `keys`.
    sortByTitle(keyed, [](const Section &s) { return s.title; });
    QList<Section> out;
    // Measurables without a team belong to the whole organisation and lead the list; those without
    // an owner come last, below the named people.
    if (grouping == Grouping::Team && !unkeyed.isEmpty())
        out.append({orgName, QStringLiteral("building.2"), unkeyed});
    out.append(keyed);
    if (grouping == Grouping::Owner && !unkeyed.isEmpty())
        out.append({QStringLiteral("No owner"), QStringLiteral("person.crop.circle.badge.questionmark"), unkeyed});
    return out;
}

// None when grouping by team, because the section's title already names it. A team that is not in
// the list shows its slug.
std::optional<QString> rowTeamName(const Measurable &m, Grouping grouping, const QList<Team> &teams)
{
    if (grouping == Grouping::Team || !m.team)
        return std::nullopt;
    const auto team = std::find_if(teams.cbegin(), teams.cend(), [&](const Team &t) { return t.slug == *m.team; });
    return team != teams.cend() ? team->name : *m.team;
}

std::optional<QString> historyNote(const QList<Period> &periods, const MetricsHistory *history, bool syncing,
                                   const QLocale &locale)
{
    if (periods.isEmpty())
        return std::nullopt;
    if (!history)
        return QStringLiteral("Fetching merged PRs.");
    // Relies on the periods running newest first, so the last one is the oldest. Nothing is said
    // once the history reaches its start.
    const QDateTime oldest = periods.constLast().start;
    if (history->coveredFrom <= oldest)
        return std::nullopt;
    return QStringLiteral("Merged PRs go back to ")
           + insights::abbreviatedDate(history->coveredFrom.toLocalTime().date(), locale, true) + QStringLiteral(" so far")
           + (syncing ? QStringLiteral(", and Dovrin is fetching further back a week at a time") : QString())
           + QStringLiteral(". Earlier periods fill in as they arrive.");
}

QString cadenceSegment(ScorecardCadence cadence, const QList<Measurable> &all)
{
    const auto n = std::count_if(all.cbegin(), all.cend(), [cadence](const Measurable &m) { return m.cadence == cadence; });
    return cadenceTitle(cadence) + (n > 0 ? QLatin1Char(' ') + QString::number(n) : QString());
}

} // namespace scorecard
