/*
 * Lays out pull requests over a time window as one lane per person, and works out the shaded bands
 * behind each lane. ThreadLanes::make() turns pull requests into bars, sorts each person's bars by
 * start and packs them into rows, and collects the reviews that person gave. XScale maps an
 * instant to a horizontal place in the same window. threadbands::bands() goes its own way from a
 * person's dates and working calendar, and drops what does not touch the window.
 */
#include "worklog/ThreadLanes.h"

#include "dates/PeopleDates.h"
#include "foundation/Dates.h"

#include <QHash>

#include <algorithm>
#include <cmath>

QList<WorkLogReview> ThreadLanes::Bar::receivedReviews() const
{
    QList<WorkLogReview> out;
    // With no known author there is nobody to leave out, so all reviews count.
    for (const WorkLogReview &review : pullRequest.reviews)
        if (!pullRequest.author || review.author != *pullRequest.author)
            out.append(review);
    return out;
}

QString ThreadLanes::Bar::label() const
{
    const QStringList parts = pullRequest.repo.split(u'/', Qt::SkipEmptyParts);
    // An empty name, or one of slashes alone, leaves no parts; last() would then fail, so the name
    // is used as it is.
    return (parts.isEmpty() ? pullRequest.repo : parts.last()) + u'#' + QString::number(pullRequest.number) + u' '
         + pullRequest.title;
}

QString ThreadLanes::Bar::helpText(const QTimeZone &zone, const QLocale &locale) const
{
    const auto date = [&](const QDateTime &at) { return dates::abbreviatedDate(at.toTimeZone(zone).date(), locale); };
    QString second = QStringLiteral("Started ") + date(start);
    // The merge is tested first, as in make(), so a pull request with both times reads as merged.
    if (pullRequest.mergedAt)
        second += QStringLiteral(", merged ") + date(*pullRequest.mergedAt);
    else if (pullRequest.closedAt)
        second += QStringLiteral(", closed unmerged ") + date(*pullRequest.closedAt);
    else
        second += QStringLiteral(", still open");
    // Counts full days: the difference of the dates, less one when the end's time of day is before
    // the start's. Monday 15:00 to Wednesday 10:00 is 2 - 1 = 1 day.
    const qint64 days = start.toTimeZone(zone).date().daysTo(end.toTimeZone(zone).date())
                      - (end.toTimeZone(zone).time() < start.toTimeZone(zone).time() ? 1 : 0);
    // The floor at 0 covers an end with the same date but an earlier clock time, as when the
    // clocks go back between the two.
    second += days == 1 ? QStringLiteral(" (1 day)") : QStringLiteral(" (%1 days)").arg(std::max<qint64>(0, days));
    const qsizetype commits = pullRequest.commits.size();
    const qsizetype reviews = receivedReviews().size();
    const QString third = (commits == 1 ? QStringLiteral("1 commit") : QStringLiteral("%1 commits").arg(commits))
                        + QStringLiteral(" \u00B7 ")
                        + (reviews == 1 ? QStringLiteral("1 review") : QStringLiteral("%1 reviews").arg(reviews));
    return pullRequest.repo + u'#' + QString::number(pullRequest.number) + u' ' + pullRequest.title + u'\n' + second + u'\n'
         + third;
}

double ThreadLanes::Bar::commitRadius(const WorkLogCommit &commit)
{
    // Grows with the logarithm so that huge commits do not swamp the rest: no lines give 1.8, 99
    // give 3.6, and 999 reach the cap of 4.5. The + 1 keeps the logarithm defined at zero lines.
    return std::min(4.5, 1.8 + 0.9 * std::log10(double(commit.additions + commit.deletions) + 1));
}

ThreadLanes ThreadLanes::make(const QList<WorkLogPullRequest> &pullRequests, const QList<Person> &people,
                              const QDateTime &from, const QDateTime &to, const QDateTime &now)
{
    QHash<QString, QList<Bar>> bars;
    QHash<QString, QList<WorkLogEvent>> reviews;
    for (const WorkLogPullRequest &pull : pullRequests) {
        // A bar begins at the earliest commit if that precedes the opening, since work often
        // starts before the pull request exists.
        QDateTime start = pull.createdAt;
        for (const WorkLogCommit &commit : pull.commits)
            start = std::min(start, commit.authoredAt);
        const QDateTime end = pull.mergedAt ? *pull.mergedAt : pull.closedAt ? *pull.closedAt : now;
        // Keeps bars that overlap the window, even if they began before it or end after it. The
        // max() stops a bar from ending before it starts, for example when a commit's time is
        // later than now.
        if (start < to && end >= from && pull.author)
            bars[*pull.author].append({pull, start, std::max(start, end), !pull.mergedAt && !pull.closedAt, 0});
        // Reviews are gathered whether or not the pull request got a bar, and go under the login
        // of the event, not the author.
        for (WorkLogEvent &event : worklog::events(pull))
            if (event.kind == WorkLogEvent::Kind::Review && event.at >= from && event.at < to)
                reviews[event.login].append(std::move(event));
    }
    // One percent of the window is the least gap between bars in a row; for 14 days that is 3.36
    // hours.
    const qint64 gapMs = qint64(double(from.msecsTo(to)) * 0.01);
    ThreadLanes result;
    // Everyone in the list gets a lane, in the given order, even with no bars; rowCount is then 0.
    // Bars and reviews of logins not in the list are dropped.
    for (const Person &person : people) {
        QList<Bar> mine = bars.value(person.login);
        std::stable_sort(mine.begin(), mine.end(), [](const Bar &a, const Bar &b) { return a.start < b.start; });
        QList<QDateTime> rowEnds;
        for (Bar &bar : mine) {
            // A bar that began before the window is drawn from its left edge, so that edge is
            // where it needs free space.
            const QDateTime packStart = std::max(bar.start, from);
            int row = 0;
            // Takes the first row whose last bar ended at least the gap earlier, or opens a new
            // one. This relies on the bars being sorted by start, because rowEnds remembers just
            // the latest bar of each row.
            while (row < rowEnds.size() && rowEnds[row].addMSecs(gapMs) > packStart)
                ++row;
            if (row == rowEnds.size())
                rowEnds.append(bar.end);
            else
                rowEnds[row] = bar.end;
            bar.row = row;
        }
        result.lanes.append({person, mine, int(rowEnds.size()), reviews.value(person.login)});
    }
    return result;
}

double XScale::position(const QDateTime &at) const
{
    const QDateTime clamped = std::clamp(at, from, to);
    const qint64 span = from.msecsTo(to);
    // An empty window gives 0 instead of a division by zero.
    return span <= 0 ? 0 : double(from.msecsTo(clamped)) / double(span) * width;
}

namespace threadbands {

namespace {

bool isWorkingDay(const QDateTime &day, const WorkingCalendar &calendar, const QTimeZone &zone)
{
    const QDate date = day.toTimeZone(zone).date();
    return calendar.week.days.contains(bankholidays::weekdayNumber(date))
        && !calendar.holidays.contains(bankholidays::dayKey(day, zone));
}

} // namespace

QList<std::pair<QDateTime, QDateTime>> absenceSpans(const Absence &absence, const WorkingCalendar &calendar,
                                                     const QTimeZone &zone)
{
    const auto [s, e] = peopledates::interval(absence, zone);
    // A half day within one date keeps its exact hours; all other absences are walked day by day
    // below.
    if (absence.half && absence.start.toTimeZone(zone).date() == absence.end.toTimeZone(zone).date()) {
        if (!isWorkingDay(s, calendar, zone))
            return {};
        return {{s, e}};
    }
    QList<std::pair<QDateTime, QDateTime>> spans;
    std::optional<QDateTime> run;
    // Steps from midnight to midnight in the zone, so days of 23 or 25 hours count as one. With a
    // Monday to Friday week, Thursday 00:00 to Wednesday 00:00 gives two runs: Thursday to
    // Saturday 00:00, and Monday to Wednesday 00:00.
    for (QDateTime day = s; day < e;) {
        QDateTime next = QDateTime(day.toTimeZone(zone).date().addDays(1), QTime(0, 0), zone);
        if (!next.isValid())
            next = e;
        if (isWorkingDay(day, calendar, zone)) {
            if (!run)
                run = day;
        } else if (run) {
            spans.append({*run, day});
            run.reset();
        }
        day = next;
    }
    // A run still open when the absence ends has met no day off to close it.
    if (run)
        spans.append({*run, e});
    return spans;
}

QList<Band> bands(const PersonDates &dates, const WorkingCalendar &calendar, const QDateTime &from, const QDateTime &to,
                  const QTimeZone &zone)
{
    QList<Band> out;
    for (const Absence &absence : dates.absences) {
        const auto spans = absenceSpans(absence, calendar, zone);
        // The absence's id with the run's number keeps the ids of its bands distinct.
        for (qsizetype k = 0; k < spans.size(); ++k)
            out.append({absence.id.toString(QUuid::WithoutBraces) + u' ' + QString::number(k), spans[k].first, spans[k].second,
                        TimelineMark{peopledates::label(absence, zone), peopledates::tintOf(absence.kind), std::nullopt}});
    }
    for (QDate day = from.toTimeZone(zone).date(); QDateTime(day, QTime(0, 0), zone) < to; day = day.addDays(1)) {
        const QDateTime start(day, QTime(0, 0), zone);
        // A holiday on a day the person does not work anyway gets no band.
        if (!calendar.week.days.contains(bankholidays::weekdayNumber(day)))
            continue;
        const auto holiday = calendar.holidays.constFind(bankholidays::dayKey(start, zone));
        if (holiday == calendar.holidays.cend())
            continue;
        out.append({QStringLiteral("bank ") + QString::number(start.toSecsSinceEpoch()), start,
                    QDateTime(day.addDays(1), QTime(0, 0), zone), TimelineMark{*holiday, TimelineMark::Tint::BankHoliday, std::nullopt}});
    }
    // The start and end bands are added without looking at the window: a start date before it
    // gives a band that ends before it begins, which the filter below removes.
    if (dates.startDate)
        out.append({QStringLiteral("start"), from, QDateTime(dates.startDate->toTimeZone(zone).date(), QTime(0, 0), zone),
                    TimelineMark{QStringLiteral("Not started"), std::nullopt, std::nullopt}});
    if (dates.endDate)
        out.append({QStringLiteral("end"), QDateTime(dates.endDate->toTimeZone(zone).date().addDays(1), QTime(0, 0), zone), to,
                    TimelineMark{QStringLiteral("Left"), std::nullopt, std::nullopt}});
    // Bands that merely touch an end of the window go too. Those kept are not cut to it and may
    // reach past either end, so drawing has to clamp them, as XScale::position() does.
    out.erase(std::remove_if(out.begin(), out.end(), [&](const Band &band) { return !(band.from < to && band.to > from); }),
              out.end());
    return out;
}

} // namespace threadbands
