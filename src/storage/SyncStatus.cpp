/*
 * Turns sync runs, snapshot times and rate limit readings into the numbers and English texts that
 * a status display shows. The functions keep no state: the runs, the reading and, where time
 * matters, the current time come in as arguments, so the same input gives the same result. Those
 * that take a run list work on exactly the runs they are given; currentRuns() narrows a list to
 * the refresh under way. The larger texts are put together from the smaller ones, so the badge and
 * its help round percentages and minutes alike.
 */
#include "storage/SyncStatus.h"

#include "foundation/Dates.h"
#include "github/AuthStore.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace syncstatus {

// Works in two passes, since the earliest open start must be known before any run can be judged.
// With open runs started at 10:02 and 10:05, a run that finished at 10:03 stays and one that
// finished at 10:01 is dropped.
RunList currentRuns(const RunList &runs)
{
    std::optional<QDateTime> earliestOpen;
    for (const std::shared_ptr<SyncRun> &run : runs) {
        if (!run->isFinished() && (!earliestOpen || run->startedAt() < *earliestOpen))
            earliestOpen = run->startedAt();
    }
    if (!earliestOpen)
        return {};
    RunList current;
    for (const std::shared_ptr<SyncRun> &run : runs) {
        // The order of the test matters: finishedAt() is dereferenced only once the run is known
        // to be finished.
        if (!run->isFinished() || *run->finishedAt() >= *earliestOpen)
            current.push_back(run);
    }
    return current;
}

double progress(const RunList &runs)
{
    double weights = 0;
    double weighted = 0;
    for (const std::shared_ptr<SyncRun> &run : runs) {
        for (const SyncStep &step : run->steps()) {
            // A step of total 200 that is half done and a finished step without numbers give (100
            // + 1) / 201, about 0.5, so large steps dominate. A total or count of 0 is raised to
            // 1, so the step still takes part.
            const double weight = double(std::max<qint64>(1, step.total.value_or(step.count.value_or(1))));
            weights += weight;
            weighted += step.progress() * weight;
        }
    }
    // Each step weighs at least 1, so this holds only when there are no steps, and it avoids
    // dividing 0 by 0.
    if (weights <= 0)
        return 0;
    return weighted / weights;
}

StepTally tally(const RunList &runs)
{
    StepTally counted;
    for (const std::shared_ptr<SyncRun> &run : runs) {
        for (const SyncStep &step : run->steps()) {
            ++counted.all;
            // Whatever is neither pending nor running counts as ended, so a step that ended with a
            // warning counts too.
            if (step.state.status != SyncStep::Status::Pending && step.state.status != SyncStep::Status::Running)
                ++counted.ended;
        }
    }
    return counted;
}

QString syncingText(const StepTally &tally)
{
    return QStringLiteral("Syncing %1 of %2").arg(tally.ended).arg(tally.all);
}

// The runs' own failures are searched through the whole list before any step is looked at, so a
// failed second run wins over a failed step in the first.
std::optional<QString> firstFailure(const RunList &runs)
{
    for (const std::shared_ptr<SyncRun> &run : runs) {
        if (run->failure())
            return run->failure();
    }
    // A run that kept what it fetched can still have failed to fetch a part (a repository that
    // did not answer).
    for (const std::shared_ptr<SyncRun> &run : runs)
        for (const SyncStep &step : run->steps())
            if (step.state.status == SyncStep::Status::Failed && !step.state.message.isEmpty())
                return step.state.message;
    return std::nullopt;
}

QStringList notSavedLines(const RunList &runs, const QMap<QString, QString> &unsaved)
{
    QStringList lines;
    // The same warning text is listed once, however many steps carry it. The unsaved entries
    // follow in key order, as QMap iterates.
    for (const std::shared_ptr<SyncRun> &run : runs)
        for (const SyncStep &step : run->steps())
            if (step.state.status == SyncStep::Status::Warning && !lines.contains(step.state.message))
                lines.append(step.state.message);
    for (auto it = unsaved.cbegin(); it != unsaved.cend(); ++it)
        lines.append(it.key() + QStringLiteral(": ") + it.value());
    return lines;
}

QString abbreviatedDate(const QDate &date, const QLocale &locale)
{
    return dates::abbreviatedDate(date, locale);
}

QString ageText(const QDateTime &date, const QDateTime &now, const QLocale &locale)
{
    // A date in the future gives a negative number and so falls under the first limit. The
    // divisions drop the remainder: 3599 seconds are "59m ago" and 7199 seconds "1h ago".
    const qint64 elapsed = date.secsTo(now);
    if (elapsed < 60)
        return QStringLiteral("just now");
    if (elapsed < 3600)
        return QStringLiteral("%1m ago").arg(elapsed / 60);
    if (elapsed < 86400)
        return QStringLiteral("%1h ago").arg(elapsed / 3600);
    return abbreviatedDate(date.toLocalTime().date(), locale);
}

QString refreshHelpText(const std::optional<QString> &failure, const std::optional<QDateTime> &snapshotFetchedAt,
                        const QDateTime &now, const QLocale &locale)
{
    QStringList lines;
    if (failure)
        lines.push_back(QStringLiteral("Last sync failed: ") + *failure);
    if (snapshotFetchedAt)
        lines.push_back(QStringLiteral("Updated %1.").arg(ageText(*snapshotFetchedAt, now, locale)));
    else
        lines.push_back(QStringLiteral("Not synced yet."));
    lines.push_back(QStringLiteral("Fetch what's changed on GitHub (Ctrl+R). Alt-click for a full refresh."));
    return lines.join(QLatin1Char('\n'));
}

QString durationText(double seconds, const QLocale &locale)
{
    if (seconds < 60)
        return locale.toString(seconds, 'f', 1) + QLatin1Char('s');
    // Rounding comes before the split into minutes and seconds, so the seconds stay within 0 to
    // 59: 119.6 becomes 120 and reads "2m 0s", not "1m 60s".
    const qint64 whole = std::llround(seconds); // halves away from zero
    return QStringLiteral("%1m %2s").arg(whole / 60).arg(whole % 60);
}

QString stepHelpText(const SyncStep &step, const QLocale &locale)
{
    QStringList lines{step.title};
    if (step.detail)
        lines.push_back(*step.detail);
    switch (step.state.status) {
    case SyncStep::Status::Pending:
        lines.push_back(QStringLiteral("Waiting"));
        break;
    case SyncStep::Status::Running:
        // `done` counts the parts already finished, so the one being worked on is the next: 2 done
        // of 5 reads "Week 3 of 5".
        if (step.parts)
            lines.push_back(QStringLiteral("Week %1 of %2").arg(step.parts->done + 1).arg(step.parts->of));
        if (step.count) {
            if (step.total)
                lines.push_back(QStringLiteral("%1 of %2 so far").arg(*step.count).arg(*step.total));
            else
                lines.push_back(QStringLiteral("%1 so far").arg(*step.count));
        }
        break;
    case SyncStep::Status::Done: {
        QStringList parts;
        if (step.count)
            parts.push_back(QStringLiteral("%1 fetched").arg(*step.count));
        if (const std::optional<double> took = step.duration())
            parts.push_back(QStringLiteral("in ") + durationText(*took, locale));
        // The cost is added whatever else is known, so the line is never empty: "120 fetched, in
        // 4.2s, 3 pts", or just "1 pt".
        parts.push_back(step.cost == 1 ? QStringLiteral("1 pt") : QStringLiteral("%1 pts").arg(step.cost));
        lines.push_back(parts.join(QStringLiteral(", ")));
        break;
    }
    case SyncStep::Status::Skipped:
        lines.push_back(QStringLiteral("Skipped"));
        break;
    case SyncStep::Status::Failed:
    case SyncStep::Status::Warning:
        lines.push_back(step.state.message);
        break;
    }
    return lines.join(QLatin1Char('\n'));
}

bool isBudgetLow(const RateLimit &reading, const QDateTime &now)
{
    return AuthStore::isBudgetLow(reading, now);
}

QString percentText(const RateLimit &reading, const QLocale &locale)
{
    // A limit of 0 is taken as 1 to avoid dividing by zero. 4350 points left of 5000 give 0.87 and
    // so 87.
    const double share = double(reading.remaining) / double(std::max<qint64>(1, reading.limit));
    // std::nearbyint rounds halves to even, as number formatters do by default.
    const auto percent = qint64(std::nearbyint(share * 100.0));
    return locale.toString(percent) + locale.percent();
}

QString resetText(const QDateTime &resetAt, const QDateTime &now)
{
    const qint64 milliseconds = now.msecsTo(resetAt);
    // Rounded up so that the wait is not understated: 90000 ms are 1.5 minutes and read "2m". A
    // reset time already reached gives 0 or less.
    const auto minutes = qint64(std::ceil(double(milliseconds) / 60000.0));
    if (minutes < 1)
        return QStringLiteral("<1m");
    return QStringLiteral("%1m").arg(minutes);
}

QString badgeText(const RateLimit &reading, const QDateTime &now, const QLocale &locale)
{
    return percentText(reading, locale) + QStringLiteral(" · ") + resetText(reading.resetAt, now);
}

QString badgeHelpText(const RateLimit &reading, const QDateTime &now, const QLocale &locale)
{
    // The three values go into one arg() call, which fills all the places at once, so the percent
    // sign inside the first text cannot be mistaken for a place marker.
    QString text = QStringLiteral("%1 of the GitHub API budget left (%2 of %3 points). ")
                       .arg(percentText(reading, locale), locale.toString(reading.remaining),
                            locale.toString(reading.limit));
    text += QStringLiteral("Resets in %1, at %2.")
                .arg(resetText(reading.resetAt, now),
                     dates::shortTime(reading.resetAt.toLocalTime().time(), locale));
    if (isBudgetLow(reading, now))
        text += QStringLiteral(" Automatic refreshes wait until then.");
    return text;
}

} // namespace syncstatus
