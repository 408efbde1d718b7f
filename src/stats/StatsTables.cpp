/*
 * Builds the contents of two stats tables, one of people and one of repositories, from the same
 * organisation metrics. Each content() turns the metrics window into a number of days, builds its
 * columns, and hands rows, columns and a row identifier to statsTableContent(). A column pairs its
 * shape with two functions, one giving a row's sort key and one giving its cell with help text.
 * Bar scales are worked out from the whole row list before the columns are made, and the functions
 * hold copies of them. The column guides are separate fixed texts.
 */
#include "stats/StatsTables.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace stats {

double windowDays(const MetricsWindow &window, const QDateTime &now, const IsoCalendar &calendar)
{
    const MetricsWindow::Interval interval = window.interval(now, calendar);
    // Milliseconds become days of 86400 seconds, so a 7-day interval gives 7.0. Anything shorter
    // than a day, an empty or reversed interval included, counts as 1.
    return std::max(1.0, double(interval.start.msecsTo(interval.end)) / 1000.0 / 86400.0);
}

QString daysText(double days)
{
    // Rounding comes before the choice of decimals, so that 6.96 becomes "7" and not "7.0", while
    // 6.54 becomes "6.5".
    const double rounded = std::round(days * 10) / 10;
    return QString::number(rounded, 'f', rounded == std::floor(rounded) ? 0 : 1);
}

} // namespace stats

namespace peoplestats {

QString displayName(const Person &person)
{
    // An empty name is treated like a missing one, so the login stands in for both.
    return person.name && !person.name->isEmpty() ? *person.name : person.login;
}

bool isSlowReviewer(const PersonStatsRow &row)
{
    if (!row.reviewer)
        return false;
    const ReviewerMetrics &r = *row.reviewer;
    // The share counts only from three requests on: 1 of 3 is slow, 0 of 2 is not judged by share,
    // and exactly half, such as 2 of 4, passes. The minimum also keeps the division away from
    // zero.
    if (r.requested >= 3 && double(r.answered) / double(r.requested) < 0.5)
        return true;
    // Times are in seconds, and a median of exactly one day is not slow. Without a median this
    // test cannot flag anyone.
    return r.responseTime.median && *r.responseTime.median > 86400;
}

// Gives the people in their order before any column sort: most active first, then by name without
// regard to letter case. Since displayOrder() breaks ties by given position, this order also
// decides between rows with equal column keys.
QList<PersonStatsRow> rows(const OrgMetrics &metrics)
{
    QList<PersonStatsRow> list = PersonStatsRow::makeRows(metrics);
    // Keys made once, not per comparison; names compared as the user's language orders them.
    struct Keyed
    {
        qint64 activity;
        QString name;
        PersonStatsRow row;
    };
    QList<Keyed> keyed;
    keyed.reserve(list.size());
    for (PersonStatsRow &row : list)
        keyed.append({row.activityCount(), displayName(row.person), std::move(row)});
    // The sort is stable, so people with equal activity and equal names stay in the order
    // makeRows() gave them.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        if (a.activity != b.activity)
            return a.activity > b.activity;
        return QString::localeAwareCompare(a.name.toCaseFolded(), b.name.toCaseFolded()) < 0;
    });
    QList<PersonStatsRow> sorted;
    sorted.reserve(keyed.size());
    for (Keyed &k : keyed)
        sorted.append(std::move(k.row));
    return sorted;
}

namespace {

StatsColumnShape shape(const char *id, const char *title, const char *help, std::optional<double> width,
                       double minWidth, std::optional<QString> group)
{
    // The least width is left unset, so columns made here do not narrow, and a people table short
    // of room scrolls instead.
    return {QString::fromUtf8(id), QString::fromUtf8(title), QString::fromUtf8(help), width, minWidth, std::move(group)};
}

NumberCell count(qint64 n, bool missing)
{
    // The flag is set for a real zero as well as for a missing side, so both are presented alike.
    return {QString::number(n), missing || n == 0};
}

} // namespace

// Makes the nine people columns. The rows passed in serve only to work out the bar scales; the key
// and cell functions receive their row when called. What those functions need is captured by
// value, because they are used after this function has returned. The natural widths add up to
// 1152, and the two group boundaries, at Merged and at Reviewed, bring the table to 1192.
QList<StatsColumn<PersonStatsRow>> columns(const QList<PersonStatsRow> &rows, double windowDays, const QDateTime &now)
{
    QList<double> cycles;
    QList<double> firstReviews;
    QList<double> responses;
    // Rows without a median are left out of the scale instead of counting as zero. The three
    // measures are collected separately, since a person may have an author side, a reviewer side
    // or both.
    for (const PersonStatsRow &row : rows) {
        if (row.author && row.author->cycleTime.median)
            cycles.append(*row.author->cycleTime.median);
        if (row.author && row.author->timeToFirstReview.median)
            firstReviews.append(*row.author->timeToFirstReview.median);
        if (row.reviewer && row.reviewer->responseTime.median)
            responses.append(*row.reviewer->responseTime.median);
    }
    const BarScale cycleScale = BarScale::of(cycles);
    const BarScale firstReviewScale = BarScale::of(firstReviews);
    const BarScale responseScale = BarScale::of(responses);
    const QString days = stats::daysText(windowDays);
    const QString authoring = QStringLiteral("Authoring");
    const QString reviewing = QStringLiteral("Reviewing");
    // Reads one duration's median through a pointer to member, so Cycle and TTFR share the
    // handling of a missing author side: no side gives no median.
    const auto median = [](const std::optional<PersonMetrics> &side, DurationStat PersonMetrics::*stat) {
        return side ? (*side.*stat).median : std::nullopt;
    };

    return {
        {shape("person", "Person", "Org members with PRs or review requests in the window", std::nullopt, 180, std::nullopt),
         [](const PersonStatsRow &row) { return StatsSortKey::text(displayName(row.person).toLower()); },
         [](const PersonStatsRow &row) {
             // The flag is worked out from the row each time the cell is made. A slow reviewer's
             // cell also carries the explanation and a text made of the name, a comma and the
             // label, so the mark is available in words.
             const bool slow = isSlowReviewer(row);
             if (!slow)
                 return StatsCell{PersonCell{row.person, false}, QString()};
             return StatsCell{PersonCell{row.person, true}, slowReviewerHelp,
                              displayName(row.person) + QStringLiteral(", ") + slowReviewerLabel};
         }},
        {shape("merged", "Merged", "PRs they authored that merged in the window", 76, 0, authoring),
         [](const PersonStatsRow &row) { return StatsSortKey::number(row.author ? double(row.author->merged) : 0); },
         [days](const PersonStatsRow &row) {
             // A person with no author side counts as 0, which matches the sort key above; the
             // flag in count() is set either way.
             const qint64 n = row.author ? row.author->merged : 0;
             return StatsCell{count(n, !row.author),
                              QString::number(n) + QStringLiteral(" PRs they authored were merged in the last ") + days
                                  + QStringLiteral(" days")};
         }},
        {shape("cycle", "Cycle", "Median first commit to merge on their PRs", 140, 0, authoring),
         [median](const PersonStatsRow &row) { return stats::durationKey(median(row.author, &PersonMetrics::cycleTime)); },
         [median, cycleScale](const PersonStatsRow &row) {
             // The cell and its help get the same missing-value treatment: without an author side
             // the bar has no median and durationHelp() gets no statistic.
             return StatsCell{BarCell{median(row.author, &PersonMetrics::cycleTime), cycleScale},
                              durationHelp(QStringLiteral("Median cycle time (first commit to merge) of their PRs"),
                                           row.author ? std::optional(row.author->cycleTime) : std::nullopt)};
         }},
        {shape("ttfr", "TTFR", "Median time their PRs waited for a first review", 140, 0, authoring),
         [median](const PersonStatsRow &row) {
             return stats::durationKey(median(row.author, &PersonMetrics::timeToFirstReview));
         },
         [median, firstReviewScale](const PersonStatsRow &row) {
             return StatsCell{BarCell{median(row.author, &PersonMetrics::timeToFirstReview), firstReviewScale},
                              durationHelp(QStringLiteral("Median time their PRs waited for a first review"),
                                           row.author ? std::optional(row.author->timeToFirstReview) : std::nullopt)};
         }},
        {shape("reviewed", "Reviewed", "Other people's merged PRs they reviewed", 88, 0, reviewing),
         [](const PersonStatsRow &row) { return StatsSortKey::number(row.author ? double(row.author->reviewsGiven) : 0); },
         [days](const PersonStatsRow &row) {
             // This number comes from the author side even though the column stands under
             // Reviewing, so a person with only a reviewer side shows 0 here.
             const qint64 n = row.author ? row.author->reviewsGiven : 0;
             return StatsCell{count(n, !row.author), QStringLiteral("They reviewed ") + QString::number(n)
                                                         + QStringLiteral(" of other people's PRs merged in the last ")
                                                         + days + QStringLiteral(" days")};
         }},
        {shape("asked", "Asked", "Review requests on PRs merged in the window, withdrawn ones excluded", 72, 0, reviewing),
         [](const PersonStatsRow &row) { return StatsSortKey::number(row.reviewer ? double(row.reviewer->requested) : 0); },
         [days](const PersonStatsRow &row) {
             // Requests come from the reviewer side, so someone with only an author side gets 0.
             const qint64 n = row.reviewer ? row.reviewer->requested : 0;
             return StatsCell{count(n, !row.reviewer), QStringLiteral("Asked to review ") + QString::number(n)
                                                           + QStringLiteral(" times on PRs merged in the last ") + days
                                                           + QStringLiteral(" days (withdrawn requests not counted)")};
         }},
        {shape("answered", "Answered", "Share of their requests reviewed before the PR merged", 90, 0, reviewing),
         [](const PersonStatsRow &row) {
             // Having no requests sorts below having answered none of them: no requests gives -1,
             // while 0 of 4 gives 0. The test also prevents a division by zero.
             if (!row.reviewer || row.reviewer->requested < 1)
                 return StatsSortKey::number(-1);
             return StatsSortKey::number(double(row.reviewer->answered) / double(row.reviewer->requested));
         },
         [](const PersonStatsRow &row) {
             // A missing reviewer side and a side with zero requests both show a dash, but the
             // help differs: the first says the person was not asked, the second gives the counts.
             if (!row.reviewer)
                 return StatsCell{NumberCell{QStringLiteral("-"), true}, QStringLiteral("Not asked to review")};
             const ReviewerMetrics &r = *row.reviewer;
             const QString help = QStringLiteral("Reviewed ") + QString::number(r.answered) + QStringLiteral(" of ")
                                  + QString::number(r.requested) + QStringLiteral(" requests before the PR merged");
             if (r.requested < 1)
                 return StatsCell{NumberCell{QStringLiteral("-"), true}, help};
             const QLocale locale;
             // The shown share is rounded to a whole percent, so 2 of 3 reads as 67, while the
             // sort key keeps the exact ratio. Two rows showing the same percentage can therefore
             // still have a definite order.
             return StatsCell{NumberCell{locale.toString(qRound64(double(r.answered) / double(r.requested) * 100))
                                             + locale.percent(),
                                         false},
                              help};
         }},
        {shape("response", "Response", "Median time from being asked to their review", 140, 0, reviewing),
         [](const PersonStatsRow &row) {
             // A missing side and a side without a median both reach durationKey() as no value, so
             // they sort alike.
             return stats::durationKey(row.reviewer ? row.reviewer->responseTime.median : std::nullopt);
         },
         [responseScale](const PersonStatsRow &row) {
             return StatsCell{BarCell{row.reviewer ? row.reviewer->responseTime.median : std::nullopt, responseScale},
                              durationHelp(QStringLiteral("Median time from being asked to their review"),
                                           row.reviewer ? std::optional(row.reviewer->responseTime) : std::nullopt)};
         }},
        {shape("waiting", "Waiting", "Open PRs waiting on their review now, and the oldest wait", 130, 0, reviewing),
         [now](const PersonStatsRow &row) {
             if (!row.reviewer)
                 return StatsSortKey::number(0);
             // Packs two criteria into one number: the count of waiting PRs first, then the age of
             // the oldest in seconds. Two PRs with the oldest 3 hours old give 2000010800, which
             // beats one PR waiting 10 days at 1000864000. This holds while a wait stays below 1e9
             // seconds, roughly 31 years.
             double key = double(row.reviewer->pending) * 1e9;
             if (row.reviewer->oldestPendingSince)
                 key += double(row.reviewer->oldestPendingSince->msecsTo(now)) / 1000.0;
             return StatsSortKey::number(key);
         },
         [now](const PersonStatsRow &row) {
             // The help is made from the same cell that is shown, and with the same moment that
             // the sort key uses.
             const WaitingCell cell{row.reviewer};
             return StatsCell{cell, stats::waitingHelp(cell, now)};
         }},
    };
}

StatsTableContent content(const OrgMetrics &metrics, const QDateTime &now, const IsoCalendar &calendar)
{
    QList<PersonStatsRow> list = rows(metrics);
    // The columns must be built before the list is moved in the next statement, because their
    // scales are read from it.
    QList<StatsColumn<PersonStatsRow>> cols = columns(list, stats::windowDays(metrics.window, now, calendar), now);
    // Rows are identified by login and not by display name, which two people can share.
    return statsTableContent(std::move(list), std::move(cols), [](const PersonStatsRow &row) { return row.person.login; });
}

const ColumnGuide &columnGuide()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The texts are not derived from columns() or isSlowReviewer(); a changed title or
    // threshold has to be changed here as well.
    static const ColumnGuide guide{
        {{QStringLiteral("Authoring"),
          {{QStringLiteral("Merged"), QStringLiteral("PRs they merged in the window")},
           {QStringLiteral("Cycle"), QStringLiteral("Median first commit \u2192 merge")},
           {QStringLiteral("TTFR"), QStringLiteral("Median wait for a first review")},
           {QStringLiteral("Reviewed"), QStringLiteral("Others' merged PRs they reviewed")}}},
         {QStringLiteral("Reviewing"),
          {{QStringLiteral("Asked"), QStringLiteral("Review requests, withdrawn ones excluded")},
           {QStringLiteral("Answered"), QStringLiteral("Share reviewed before merge")},
           {QStringLiteral("Response"), QStringLiteral("Median time from request to review")},
           {QStringLiteral("Waiting"), QStringLiteral("Open PRs waiting on them \u00b7 oldest wait")}}}},
        QStringLiteral("Bars compare against the team (90th percentile = full). \u26a0\ufe0e answers under half, or over a "
                       "day at the median.")};
    return guide;
}

} // namespace peoplestats

namespace repostats {

QString shortName(const QString &repo)
{
    // Empty parts are skipped, so "org/app" and "org/app/" both give "app". A text with nothing
    // but slashes has no parts and is returned unchanged.
    const QStringList parts = repo.split(u'/', Qt::SkipEmptyParts);
    return parts.isEmpty() ? repo : parts.last();
}

// Makes the three repository columns, none of them grouped, with a natural width of 200 + 102 +
// 232 = 534. Only the first has no fixed width, so it takes all spare room: in a table 634 wide it
// grows to 300.
QList<StatsColumn<RepoMetrics>> columns(const QList<RepoMetrics> &rows, double windowDays)
{
    QList<double> medians;
    // Repositories without a median do not affect the scale that the bars share.
    for (const RepoMetrics &row : rows) {
        if (row.cycleTime.median)
            medians.append(*row.cycleTime.median);
    }
    const BarScale scale = BarScale::of(medians);
    const QString days = stats::daysText(windowDays);
    return {
        {{QStringLiteral("repo"), QStringLiteral("Repository"), QStringLiteral("Repositories with PRs merged in the window"),
          std::nullopt, 200, std::nullopt},
         [](const RepoMetrics &row) { return StatsSortKey::text(shortName(row.repo).toLower()); },
         [](const RepoMetrics &row) { return StatsCell{TextCell{shortName(row.repo)}, row.repo}; }},
        {{QStringLiteral("merged"), QStringLiteral("Merged"), QStringLiteral("PRs merged in the window"), 90, 0, std::nullopt},
         [](const RepoMetrics &row) { return StatsSortKey::number(double(row.merged)); },
         [days](const RepoMetrics &row) {
             // Unlike the people counts, a zero here does not set the flag.
             return StatsCell{NumberCell{QString::number(row.merged), false},
                              QString::number(row.merged) + QStringLiteral(" PRs merged in the last ") + days
                                  + QStringLiteral(" days")};
         }},
        {{QStringLiteral("cycle"), QStringLiteral("Cycle"), QStringLiteral("Median first commit to merge"), 220, 0,
          std::nullopt},
         [](const RepoMetrics &row) { return stats::durationKey(row.cycleTime.median); },
         [scale](const RepoMetrics &row) {
             return StatsCell{BarCell{row.cycleTime.median, scale},
                              durationHelp(QStringLiteral("Median cycle time (first commit to merge)"), row.cycleTime)};
         }},
    };
}

StatsTableContent content(const OrgMetrics &metrics, const QDateTime &now, const IsoCalendar &calendar)
{
    // Rows are identified by the full repository name, since repositories of different owners can
    // have the same short name.
    return statsTableContent(metrics.repos, columns(metrics.repos, stats::windowDays(metrics.window, now, calendar)),
                             [](const RepoMetrics &row) { return row.repo; });
}

const ColumnGuide &columnGuide()
{
    // As in the people table, the guide is built once and its texts are kept by hand. The missing
    // title makes it a single section without a heading of its own.
    static const ColumnGuide guide{{{std::nullopt,
                                     {{QStringLiteral("Merged"), QStringLiteral("PRs merged in the window")},
                                      {QStringLiteral("Cycle"), QStringLiteral("Median first commit \u2192 merge")}}}},
                                   QStringLiteral("Bars compare repos (90th percentile = full).")};
    return guide;
}

} // namespace repostats
