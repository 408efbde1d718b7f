/*
 * Turns ready-made delivery metrics into the texts and rows shown for them: tiles and rows on pull
 * request size and risk, lines explaining how two periods differ, and the boxes of the goal
 * settings. explain compares two summaries section by section, drops moves below a threshold, and
 * hands first the repositories and then the authors to groupLines for their largest cycle time
 * moves. In the goal part, shown and commit are a pair that converts between stored targets and
 * typed numbers, and both find the target through the same two field lookups. No state is kept
 * between calls; commit alone changes an argument.
 */
#include "insights/DeliveryInsights.h"

#include "issues/IssueRecords.h"
#include "metrics/DurationFormat.h"
#include "metrics/GoalEvaluation.h"
#include "metrics/PullRequestTiming.h"
#include "overview/OverviewTexts.h"

#include <QCollator>

#include <algorithm>
#include <cmath>

namespace {

// Shares and ratios are compared against their thresholds with room for the rounding of a double,
// so that a move of exactly ten points (0.3 - 0.2) counts as one.
constexpr double slack = 1e-9;

// Ranks by the size of a move whatever its direction, so -5 comes before 3. Equal sizes keep their
// incoming order, so callers must feed items in a repeatable order (by key, by name, by stage) for
// ties to come out the same way each time.
template <typename T, typename Key>
void stableSortByAbsDescending(QList<T> &items, Key key)
{
    std::stable_sort(items.begin(), items.end(),
                     [&key](const T &a, const T &b) { return std::abs(key(a)) > std::abs(key(b)); });
}

// A negative number brings its own minus and zero stays bare, so the plus is the one sign added: 3
// gives "+3", -2 gives "-2".
QString signedCount(qint64 delta)
{
    return (delta > 0 ? QStringLiteral("+") : QString()) + QString::number(delta);
}

} // namespace

namespace insights {

// Empty pieces are skipped, so "owner/name/" still gives "name", and a text without a slash gives
// itself. The flag matters just for a text with no piece at all, such as "/": it comes back whole,
// or as "" when the flag is false.
QString repoShortName(const QString &repo, bool wholeWhenNone)
{
    const QStringList pieces = repo.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return wholeWhenNone ? repo : QString();
    return pieces.constLast();
}

// A text without a slash is its own first and last piece, so "api" is its own owner as well as its
// own short name.
QString repoOwner(const QString &repo)
{
    const QStringList pieces = repo.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : pieces.constFirst();
}

QString abbreviatedDate(const QDate &date, const QLocale &locale, bool withYear, bool withWeekday)
{
    // Qt has no medium date style: the locale's short format says whether the day comes first.
    const QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
    // Case matters here: in a Qt date pattern d is the day and M the month. "M/d/yy" has M at 0
    // and d at 2, so the month leads; "dd.MM.yy" has d at 0, so the day does.
    const bool dayFirst = shortFormat.indexOf(QLatin1Char('d')) < shortFormat.indexOf(QLatin1Char('M'));
    QString pattern = dayFirst ? QStringLiteral("d MMM") : QStringLiteral("MMM d");
    if (withYear)
        pattern += dayFirst ? QStringLiteral(" yyyy") : QStringLiteral(", yyyy");
    // The weekday is put in front after the year has been appended, so the full pattern reads
    // "ddd, MMM d, yyyy" with the month first and "ddd d MMM yyyy" with the day first.
    if (withWeekday)
        pattern = (dayFirst ? QStringLiteral("ddd ") : QStringLiteral("ddd, ")) + pattern;
    return locale.toString(date, pattern);
}

QString previousWeekPhrase(const DeliverySummary &previous)
{
    return QStringLiteral(", ") + QString::number(previous.merged) + QStringLiteral(" the week before");
}

QString goalsHeaderCount(const QList<GoalResult> &results)
{
    // Just a true onTrack is counted, while the total below takes in every result, so a goal that
    // can't be judged still shows in the "of" number.
    const auto onTrack = std::count_if(results.cbegin(), results.cend(),
                                       [](const GoalResult &r) { return r.onTrack == true; });
    return QString::number(onTrack) + QStringLiteral(" of ") + QString::number(results.size())
           + QStringLiteral(" on track");
}

QList<StatTile> sizeTiles(const OrgMetrics &metrics, const QLocale &locale)
{
    const SizeStat &size = metrics.prSize;
    StatTile median{QStringLiteral("Median PR size"), size.median ? QString::number(*size.median) : QStringLiteral("-")};
    if (size.p75)
        median.detail = QStringLiteral("Lines changed · p75 ") + QString::number(*size.p75);
    // The change needs a median in both periods; without a previous period, or with no median in
    // it, the tile shows its value with no comparison.
    if (size.median && metrics.previous && metrics.previous->prSizeMedian)
        median.change = StatChange::percent(true, double(*size.median), double(*metrics.previous->prSizeMedian));
    median.opens = false;

    StatTile large{QStringLiteral("Large PRs"), QString::number(size.large.size())};
    // The 400 is display text. size.large arrives already filtered, so changing the number here
    // doesn't change which pull requests the tile counts.
    QString detail = QStringLiteral("Over ") + QString::number(400) + QStringLiteral(" lines");
    // The share is left out when nothing was merged, which also avoids dividing by zero. With 3
    // large among 12 merged the detail ends in a quarter of merged.
    if (!metrics.merged.isEmpty())
        detail += QStringLiteral(", ") + formatPercent(double(size.large.size()) / double(metrics.merged.size()), locale)
                  + QStringLiteral(" of merged");
    large.detail = detail;
    large.opens = false;

    // Counted among the large pull requests alone; a small one that went through quickly doesn't
    // add to this tile. The rule itself sits in isRushed, and the 15 minutes in the texts of this
    // file have to agree with it.
    const auto rushed = std::count_if(size.large.cbegin(), size.large.cend(), [](const MetricPullRequest &pr) {
        return isRushed(pr);
    });
    StatTile rushedTile{QStringLiteral("Rushed large PRs"), QString::number(rushed),
                        QStringLiteral("Approved within 15 minutes, or unreviewed")};
    rushedTile.opens = false;
    return {median, large, rushedTile};
}

QList<RiskRow> riskRows(const OrgMetrics &metrics)
{
    QList<RiskRow> rows;
    // mid copes with a list shorter than five. The rows keep the order of repoRisks, so its
    // ranking decides which repositories are seen.
    for (const RepoRisk &risk : metrics.repoRisks.mid(0, 5)) {
        RiskRow row{repoShortName(risk.repo), QString::number(risk.large) + QStringLiteral(" large"), std::nullopt,
                    QStringLiteral("median ") + QString::number(risk.medianSize) + QStringLiteral(" lines")};
        // Left unset, not "0 rushed", so that the view can tell that there is nothing to mark.
        if (!risk.rushed.isEmpty())
            row.rushed = QString::number(risk.rushed.size()) + QStringLiteral(" rushed");
        rows.append(row);
    }
    return rows;
}

QList<LargestRow> largestRows(const OrgMetrics &metrics)
{
    QList<LargestRow> rows;
    // Takes the first five without sorting: they are the five largest because the list is expected
    // to come largest first.
    for (const MetricPullRequest &pr : metrics.prSize.large.mid(0, 5)) {
        // With false, a repository text that has no usable piece gives "", and the reference is
        // then just "#12" instead of repeating the odd text.
        LargestRow row{QString::number(changedLines(pr)), pr.title,
                       repoShortName(pr.repo, false) + QStringLiteral("#") + QString::number(pr.number), std::nullopt,
                       pr};
        // isRushed covers two cases, and the reviews tell them apart: none before the merge means
        // it went in unreviewed, otherwise the approval came too soon.
        if (isRushed(pr))
            row.rushedHelp = pr.reviewsBeforeMerge().isEmpty() ? QStringLiteral("Merged without review")
                                                               : QStringLiteral("Approved within 15 minutes of being ready");
        rows.append(row);
    }
    return rows;
}

QList<MetricPullRequest> sortedByLinesChanged(const QList<MetricPullRequest> &pullRequests)
{
    QList<MetricPullRequest> out = pullRequests;
    // Strictly greater, never greater or equal: std::stable_sort needs a comparison that is false
    // for equal items, and that is also what leaves equal sizes in their given order.
    std::stable_sort(out.begin(), out.end(), [](const MetricPullRequest &a, const MetricPullRequest &b) {
        return changedLines(a) > changedLines(b);
    });
    return out;
}

QList<MetricPullRequest> sortedByCycleTime(const QList<MetricPullRequest> &pullRequests)
{
    QList<MetricPullRequest> out = pullRequests;
    std::stable_sort(out.begin(), out.end(), [](const MetricPullRequest &a, const MetricPullRequest &b) {
        // The span from cycleStart to the merge is worked out anew in each comparison, and the
        // longest comes first.
        return cycleStart(a).msecsTo(a.mergedAt) > cycleStart(b).msecsTo(b.mergedAt);
    });
    return out;
}

// The order of the two tests matters. Checking b first makes two open issues compare false both
// ways, that is as equal, which a sort needs from its comparison; with a checked first, both would
// claim to come before the other.
bool closesBefore(const IssueRecord &a, const IssueRecord &b)
{
    if (!b.closedAt)
        return false;
    if (!a.closedAt)
        return true;
    return *a.closedAt < *b.closedAt;
}

QList<IssueRecord> sortedByClosingDate(const QList<IssueRecord> &issues)
{
    QList<IssueRecord> out = issues;
    std::stable_sort(out.begin(), out.end(), closesBefore);
    return out;
}

// A QSet has no fixed order, so the result's order can differ between runs; sort it before showing
// it. explain works out the same differences from a sorted list for that reason.
QList<std::pair<QString, qint64>> repositoryMergeChanges(const QSet<QString> &names, const DeliverySummary &current,
                                                         const DeliverySummary &previous)
{
    QList<std::pair<QString, qint64>> out;
    for (const QString &name : names)
        out.append({name, current.repos.value(name).count - previous.repos.value(name).count});
    return out;
}

} // namespace insights

// Compares keys found in both periods, since a key new to one of them has nothing to be measured
// against. Candidates are collected in key order, small moves are dropped, the rest are ranked by
// size, and two become lines. A median going from 17 to 10 hours is a change of -7 hours: it is
// kept, and marked as better.
QList<DeliveryExplanation::Line> DeliveryExplanation::groupLines(const QMap<QString, MergedCount> &current,
                                                                const QMap<QString, MergedCount> &previous,
                                                                const std::function<QString(const QString &)> &label,
                                                                const QLocale &locale)
{
    struct Entry
    {
        QString key;
        double change;
        double now;
        double before;
        qint64 count;
    };
    QList<Entry> entries;
    for (auto it = current.cbegin(); it != current.cend(); ++it) {
        // An empty key has no name to show, and a median over one or two pull requests would swing
        // too much to report.
        if (it.key().isEmpty() || it->count < 3)
            continue;
        const auto earlier = previous.constFind(it.key());
        // The count alone is not enough: the medians are optional and are dereferenced below, so
        // both must be present.
        if (earlier == previous.cend() || earlier->count < 3 || !it->cycleTime || !earlier->cycleTime)
            continue;
        entries.append({it.key(), *it->cycleTime - *earlier->cycleTime, *it->cycleTime, *earlier->cycleTime, it->count});
    }
    // 21600 seconds are six hours. A move of exactly six hours stays, because just smaller ones
    // are removed.
    entries.removeIf([](const Entry &e) { return std::abs(e.change) < 21600; });
    stableSortByAbsDescending(entries, [](const Entry &e) { return e.change; });
    QList<Line> lines;
    // The count in the text is this period's, not the earlier one's.
    for (const Entry &e : entries.mid(0, 2))
        lines.append({QUuid::createUuid(),
                      label(e.key) + QStringLiteral(": cycle time ") + formatDuration(e.now, locale)
                          + QStringLiteral(", was ") + formatDuration(e.before, locale) + QStringLiteral(" (")
                          + QString::number(e.count) + QStringLiteral(" PRs)"),
                      e.change > 0});
    return lines;
}

// Each section stands alone and adds nothing when its data is missing or its move too small, so
// two similar periods can give no lines at all. Lines get a random id, so two calls on the same
// input give equal texts but lines that don't compare equal.
DeliveryExplanation DeliveryExplanation::explain(const DeliverySummary &current, const DeliverySummary &previous,
                                                 const QHash<QString, Person> &people, const QLocale &locale)
{
    DeliveryExplanation out;
    // Collects one line; isWorse is passed on untouched, with none for a change that is neither
    // good nor bad.
    const auto add = [&out](QString text, std::optional<bool> isWorse) {
        out.lines.append({QUuid::createUuid(), std::move(text), isWorse});
    };
    const auto duration = [&locale](double seconds) { return formatDuration(seconds, locale); };

    // An unchanged total gives no line, even when repositories moved against each other beneath
    // it.
    if (current.merged != previous.merged) {
        const bool up = current.merged > previous.merged;
        QString percent;
        // With no merges before there is no base to divide by, so the percentage is dropped. From
        // 8 to 10 it is 10 / 8 - 1 = 0.25, with the plus added here.
        if (previous.merged > 0)
            percent = QStringLiteral(" (") + (up ? QStringLiteral("+") : QString())
                      + formatPercent(double(current.merged) / double(previous.merged) - 1, locale) + QStringLiteral(")");
        // The union of both periods, so that a repository which stopped merging shows its loss and
        // a new one its gain.
        QSet<QString> names;
        for (auto it = current.repos.cbegin(); it != current.repos.cend(); ++it)
            names.insert(it.key());
        for (auto it = previous.repos.cbegin(); it != previous.repos.cend(); ++it)
            names.insert(it.key());
        // Sorting by full name gives ties a fixed order, as the set has none and the ranking below
        // is stable.
        QStringList sorted(names.cbegin(), names.cend());
        sorted.sort();
        QList<std::pair<QString, qint64>> changes;
        for (const QString &name : sorted)
            changes.append({name, current.repos.value(name).count - previous.repos.value(name).count});
        changes.removeIf([](const auto &c) { return c.second == 0; });
        stableSortByAbsDescending(changes, [](const auto &c) { return double(c.second); });
        QStringList parts;
        // At most three repositories are named, so the parts need not add up to the total change.
        // A full line reads "10 PRs merged, up from 8 (+25%): api +3, web -1".
        for (const auto &[name, delta] : changes.mid(0, 3))
            parts.append(insights::repoShortName(name) + QLatin1Char(' ') + signedCount(delta));
        add(QString::number(current.merged) + QStringLiteral(" PRs merged, ") + (up ? QStringLiteral("up") : QStringLiteral("down"))
                + QStringLiteral(" from ") + QString::number(previous.merged) + percent
                + (parts.isEmpty() ? QString() : QStringLiteral(": ") + parts.join(QStringLiteral(", "))),
            std::nullopt);
    }

    // The threshold is one hour. The stage lines sit inside this block, so they explain a move of
    // the whole and never appear without it.
    if (current.cycleTime.median && previous.cycleTime.median
        && std::abs(*current.cycleTime.median - *previous.cycleTime.median) >= 3600) {
        add(QStringLiteral("Cycle time median ") + duration(*current.cycleTime.median) + QStringLiteral(", was ")
                + duration(*previous.cycleTime.median),
            *current.cycleTime.median > *previous.cycleTime.median);
        struct Move
        {
            CycleStage stage;
            double delta;
            double now;
            double before;
        };
        QList<Move> moves;
        for (CycleStage stage : allCycleStages) {
            const std::optional<double> &now = current.stages[stage].overall.median;
            const std::optional<double> &before = previous.stages[stage].overall.median;
            // Half an hour is enough for a stage. A stage may move against the overall median,
            // which is why each line carries its own worse or better mark.
            if (now && before && std::abs(*now - *before) >= 1800)
                moves.append({stage, *now - *before, *now, *before});
        }
        stableSortByAbsDescending(moves, [](const Move &m) { return m.delta; });
        for (const Move &m : moves.mid(0, 2))
            add(cycleStageTitle(m.stage) + QLatin1Char(' ') + (m.delta > 0 ? QStringLiteral("longer") : QStringLiteral("shorter"))
                    + QStringLiteral(" by ") + duration(std::abs(m.delta)) + QStringLiteral(": median ") + duration(m.now)
                    + QStringLiteral(", was ") + duration(m.before),
                m.delta > 0);
    }

    // With fewer than five pull requests a single one shifts the share by more than 20 points, so
    // both periods need at least five.
    if (current.merged >= 5 && previous.merged >= 5) {
        const double now = current.stages[CycleStage::Rework].share;
        const double before = previous.stages[CycleStage::Rework].share;
        if (std::abs(now - before) >= 0.1 - slack)
            add(QStringLiteral("Rework on ") + formatPercent(now, locale) + QStringLiteral(" of PRs, was ")
                    + formatPercent(before, locale),
                now > before);
    }

    if (current.timeToFirstReview.median && previous.timeToFirstReview.median
        && std::abs(*current.timeToFirstReview.median - *previous.timeToFirstReview.median) >= 1800)
        add(QStringLiteral("First review median ") + duration(*current.timeToFirstReview.median) + QStringLiteral(", was ")
                + duration(*previous.timeToFirstReview.median),
            *current.timeToFirstReview.median > *previous.timeToFirstReview.median);

    // Compared as a ratio, so the earlier median must be above zero. From 80 to 100 lines is 1.25
    // - 1 = 0.25 and gives a line; from 80 to 99 doesn't. Bigger counts as worse.
    if (current.prSizeMedian && previous.prSizeMedian && *previous.prSizeMedian > 0
        && std::abs(double(*current.prSizeMedian) / double(*previous.prSizeMedian) - 1) >= 0.25 - slack) {
        const bool bigger = *current.prSizeMedian > *previous.prSizeMedian;
        add(QStringLiteral("PRs are ") + (bigger ? QStringLiteral("bigger") : QStringLiteral("smaller"))
                + QStringLiteral(": median ") + QString::number(*current.prSizeMedian) + QStringLiteral(" lines, was ")
                + QString::number(*previous.prSizeMedian),
            bigger);
    }

    out.lines.append(groupLines(current.repos, previous.repos,
                                     [](const QString &key) { return insights::repoShortName(key); }, locale));
    // Authors are keyed by login. The label falls back from a non-empty name to the login, so
    // someone missing from people still gets a readable line.
    out.lines.append(groupLines(
        current.authors, previous.authors,
        [&people](const QString &login) {
            const auto it = people.constFind(login);
            if (it == people.cend())
                return login;
            return it->name && !it->name->isEmpty() ? *it->name : it->login;
        },
        locale));
    return out;
}

namespace goalrows {

// The unit must agree with the lookups below: a field shown in "%" belongs in shareField, which
// converts between percent and share, or its box would show the raw fraction.
QList<Row> rows()
{
    return {
        {QStringLiteral("Velocity"), QStringLiteral("PRs merged"),
         QStringLiteral("A week; a longer window is held to as many weeks' worth"), QStringLiteral("at least"),
         QStringLiteral("a week"), Field::MergedPerWeek},
        {QStringLiteral("Velocity"), QStringLiteral("Cycle time"), QStringLiteral("Median, first commit to merge"),
         QStringLiteral("at most"), QStringLiteral("hours"), Field::CycleTimeHours},
        {QStringLiteral("Velocity"), QStringLiteral("First review"), QStringLiteral("Median wait for the first review once ready"),
         QStringLiteral("at most"), QStringLiteral("hours"), Field::FirstReviewHours},
        {QStringLiteral("Quality"), QStringLiteral("PRs with rework"), QStringLiteral("Changes asked for after the first review"),
         QStringLiteral("at most"), QStringLiteral("%"), Field::ReworkShare},
        {QStringLiteral("Quality"), QStringLiteral("Merged without review"), QStringLiteral("In repos that need one"),
         QStringLiteral("at most"), QStringLiteral("%"), Field::UnreviewedShare},
        {QStringLiteral("Quality"), QStringLiteral("PR size"), QStringLiteral("Median lines changed"), QStringLiteral("at most"),
         QStringLiteral("lines"), Field::PrSizeLines},
        {QStringLiteral("Reviewing"), QStringLiteral("Review requests answered"),
         QStringLiteral("Before the PR merged, or the request was withdrawn"), QStringLiteral("at least"),
         QStringLiteral("%"), Field::AnsweredShare},
    };
}

namespace {

// Points into the targets passed in, so the pointer lasts no longer than they do. Null means the
// field is not stored as a share from 0 to 1.
std::optional<double> *shareField(MetricGoals::Targets &t, Field field)
{
    switch (field) {
    case Field::ReworkShare: return &t.reworkShare;
    case Field::UnreviewedShare: return &t.unreviewedShare;
    case Field::AnsweredShare: return &t.answeredShare;
    default: return nullptr;
    }
}

// The targets stored in the unit they are typed in. PrSizeLines is in neither lookup because it is
// a whole number of another type, so callers handle it as what is left when both return null.
std::optional<double> *plainField(MetricGoals::Targets &t, Field field)
{
    switch (field) {
    case Field::MergedPerWeek: return &t.mergedPerWeek;
    case Field::CycleTimeHours: return &t.cycleTimeHours;
    case Field::FirstReviewHours: return &t.firstReviewHours;
    default: return nullptr;
    }
}

} // namespace

std::optional<double> shown(const MetricGoals::Targets &targets, Field field)
{
    // The lookups hand out writable pointers and need a non-const object. The copy lets them be
    // reused here while the caller's targets stay untouched.
    MetricGoals::Targets copy = targets;
    if (std::optional<double> *share = shareField(copy, field))
        return *share ? std::optional(**share * 100) : std::nullopt;
    if (std::optional<double> *plain = plainField(copy, field))
        return *plain;
    return targets.prSizeLines ? std::optional(double(*targets.prSizeLines)) : std::nullopt;
}

void commit(MetricGoals::Targets &targets, Field field, std::optional<double> typed)
{
    // Written as "not above zero" so that NaN counts as no goal too, since any comparison with it
    // is false.
    const bool none = !typed || !(*typed > 0);
    // 25 is stored as 0.25, and 150 is first cut to 100 and stored as 1.
    if (std::optional<double> *share = shareField(targets, field)) {
        *share = none ? std::nullopt : std::optional(std::min(*typed, 100.0) / 100);
        return;
    }
    if (std::optional<double> *plain = plainField(targets, field)) {
        *plain = none ? std::nullopt : typed;
        return;
    }
    // Just under the largest qint64, about 9.22e18, so the conversion below can't overflow.
    if (none || *typed >= 9.2e18) {
        targets.prSizeLines.reset();
        return;
    }
    const auto lines = qint64(std::round(*typed));
    // The check comes after rounding: 0.4 is above zero but rounds to 0 and clears the goal, while
    // 0.5 becomes 1.
    targets.prSizeLines = lines > 0 ? std::optional(lines) : std::nullopt;
}

QString boxText(std::optional<double> value, const QLocale &locale)
{
    return value ? formatOneDecimal(*value, locale) : QString();
}

// Takes the list by value and sorts that copy. QCollator compares by the language's rules, so
// accented names fall where a reader expects them and not by character code.
QList<Team> sortedTeams(QList<Team> teams)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(teams.begin(), teams.end(),
                     [&collator](const Team &a, const Team &b) { return collator.compare(a.name, b.name) < 0; });
    return teams;
}

} // namespace goalrows
