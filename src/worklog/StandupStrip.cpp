/*
 * Turns stand-up entries into what is drawn of a day: an hour axis, coloured ticks, count texts
 * and shaded working hours. The axis comes first: hourRange() picks its ends from the instants
 * that times() gathers, and its result is then the range that tickHour() and hourLabels() expect.
 * The functions keep no state, so the same entries and day start give the same picture.
 * StandupPeopleModel reuses legend() for one entry at a time, which keeps a person's counts worded
 * like the team's.
 */
#include "worklog/StandupStrip.h"

#include "dates/PeopleDates.h"
#include "worklog/StandupNotes.h"

#include <cmath>

namespace standupstrip {

namespace {

// Gathers the instants hourRange() must make room for, under the same conditions as ticks(). A new
// kind of tick has to be added here too, or the axis will not widen for it and tickHour() will
// push it to an end.
QList<QDateTime> times(const StandupEntry &entry)
{
    QList<QDateTime> out;
    for (const StandupEntry::PullRequestWork &work : entry.pullRequests) {
        for (const WorkLogCommit &commit : work.commits)
            out.append(commit.authoredAt);
        if (work.opened)
            out.append(work.pr.createdAt);
        if (work.merged && work.pr.mergedAt)
            out.append(*work.pr.mergedAt);
        if (work.closedUnmerged && work.pr.closedAt)
            out.append(*work.pr.closedAt);
    }
    for (const StandupEntry::ReviewWork &work : entry.reviews)
        for (const WorkLogReview &review : work.reviews)
            out.append(review.submittedAt);
    for (const StandupEntry::IssueWork &work : entry.issues) {
        if (work.opened)
            out.append(work.record.createdAt);
        for (const IssueStatusChange &move : work.moves)
            out.append(move.at);
        if (work.closed && work.record.closedAt)
            out.append(*work.record.closedAt);
    }
    return out;
}

// Elapsed hours as a fraction, so half past nine on an ordinary day is 9.5. An instant before
// dayStart gives a negative number.
double hoursAfter(const QDateTime &dayStart, const QDateTime &at)
{
    return double(dayStart.secsTo(at)) / 3600.0;
}

} // namespace

std::pair<double, double> hourRange(const QList<StandupEntry> &entries, const QDateTime &dayStart)
{
    // Empty until the first instant is seen, so that a day without any is told apart from one with
    // work at hour 0.
    std::optional<double> lowest;
    std::optional<double> highest;
    for (const StandupEntry &entry : entries)
        for (const QDateTime &at : times(entry)) {
            const double hour = hoursAfter(dayStart, at);
            lowest = lowest ? std::min(*lowest, hour) : hour;
            highest = highest ? std::max(*highest, hour) : hour;
        }
    double lower = lowest ? std::floor(*lowest) : 7;
    // The added 0.01 pushes work on the exact hour into the next one: 20.0 becomes ceil(20.01) =
    // 21, which leaves room to its right. Without any work the axis runs from 7 to 20.
    double upper = highest ? std::ceil(*highest + 0.01) : 20;
    // The lower end lands between 6 and 7 and the upper between 19 and 22, so the axis spans at
    // least twelve hours. Work at 3.2 and 20.0 gives 3 and 21, held to {6, 21}; the tick for 3.2
    // is then drawn at the left end by tickHour().
    lower = std::max(std::min(lower, 7.0), 6.0);
    upper = std::min(std::max(upper, 19.0), 22.0);
    return {lower, upper};
}

// Adds up all kinds in one pass, then writes the rows in the fixed order of the table below,
// whatever the order of the work.
QList<LegendRow> legend(const QList<StandupEntry> &entries, const QLocale &locale)
{
    qint64 commits = 0, opened = 0, merged = 0, closed = 0, reviews = 0, issuesOpened = 0, moved = 0, issuesClosed = 0;
    for (const StandupEntry &entry : entries) {
        for (const StandupEntry::PullRequestWork &work : entry.pullRequests) {
            commits += work.commits.size();
            opened += work.opened ? 1 : 0;
            merged += work.merged ? 1 : 0;
            closed += work.closedUnmerged ? 1 : 0;
        }
        // Counts reviewed pull requests, not single reviews: three reviews on one pull request add
        // 1 here, though ticks() makes three marks for them.
        reviews += entry.reviews.size();
        for (const StandupEntry::IssueWork &work : entry.issues) {
            issuesOpened += work.opened ? 1 : 0;
            // An issue counts once however many times its status changed in the day.
            moved += work.moves.isEmpty() ? 0 : 1;
            issuesClosed += work.closed ? 1 : 0;
        }
    }
    // One line per kind, in display order: count, singular, plural, icon name and tone. A new kind
    // needs its counter above and a line here.
    const std::tuple<qint64, const char *, const char *, const char *, Tone> rows[] = {
        {commits, "commit", "commits", "smallcircle.filled.circle", Tone::Commit},
        {opened, "PR opened", "PRs opened", "arrow.triangle.pull", Tone::Opened},
        {merged, "PR merged", "PRs merged", "arrow.triangle.merge", Tone::Merged},
        {closed, "PR closed", "PRs closed", "xmark.circle", Tone::Fallback},
        {reviews, "review", "reviews", "checkmark.circle.fill", Tone::Review},
        {issuesOpened, "issue opened", "issues opened", "plus.circle.fill", Tone::Issue},
        {moved, "issue moved", "issues moved", "arrow.right.circle.fill", Tone::Issue},
        {issuesClosed, "issue closed", "issues closed", "checkmark.circle", Tone::Issue}};
    QList<LegendRow> out;
    for (const auto &[count, singular, plural, icon, tone] : rows)
        if (count > 0)
            out.append({QString::fromLatin1(icon), tone,
                        locale.toString(count) + u' ' + QString::fromLatin1(count == 1 ? singular : plural)});
    return out;
}

std::optional<std::pair<qint64, qint64>> lineTotals(const QList<StandupEntry> &entries)
{
    std::optional<std::pair<qint64, qint64>> total;
    for (const StandupEntry &entry : entries)
        for (const StandupEntry::PullRequestWork &work : entry.pullRequests)
            for (const WorkLogCommit &commit : work.commits) {
                // The total comes into being with the first commit, so commits that changed no
                // lines give (0, 0) while entries without commits give no value.
                if (!total)
                    total = std::pair<qint64, qint64>(0, 0);
                total->first += commit.additions;
                total->second += commit.deletions;
            }
    return total;
}

// Ticks come out grouped by pull requests, reviews and issues, not sorted by time, so a caller
// that needs them in time order must sort them.
QList<Tick> ticks(const StandupEntry &entry)
{
    QList<Tick> out;
    for (const StandupEntry::PullRequestWork &work : entry.pullRequests) {
        const QString ref = standupnotes::shortReference(work.pr.repo, work.pr.number);
        for (const WorkLogCommit &commit : work.commits)
            out.append({commit.authoredAt, Tone::Commit, QStringLiteral("Commit on ") + ref});
        if (work.opened)
            out.append({work.pr.createdAt, Tone::Opened, QStringLiteral("Opened ") + ref});
        // The flag says the merge belongs to this entry and the optional holds its time; both are
        // needed, since reading an empty optional is undefined.
        if (work.merged && work.pr.mergedAt)
            out.append({*work.pr.mergedAt, Tone::Merged, QStringLiteral("Merged ") + ref});
        if (work.closedUnmerged && work.pr.closedAt)
            out.append({*work.pr.closedAt, Tone::Fallback, QStringLiteral("Closed ") + ref});
    }
    for (const StandupEntry::ReviewWork &work : entry.reviews) {
        const QString ref = standupnotes::shortReference(work.pr.repo, work.pr.number);
        for (const WorkLogReview &review : work.reviews)
            out.append({review.submittedAt, Tone::Review, QStringLiteral("Reviewed ") + ref});
    }
    for (const StandupEntry::IssueWork &work : entry.issues) {
        const QString ref = standupnotes::shortReference(work.record.repo, work.record.number);
        if (work.opened)
            out.append({work.record.createdAt, Tone::Issue, QStringLiteral("Opened ") + ref});
        for (const IssueStatusChange &move : work.moves)
            out.append({move.at, Tone::Issue, ref + QStringLiteral(" to ") + move.status});
        if (work.closed && work.record.closedAt)
            out.append({*work.record.closedAt, Tone::Issue, QStringLiteral("Closed ") + ref});
    }
    return out;
}

double tickHour(const QDateTime &at, const QDateTime &dayStart, std::pair<double, double> range)
{
    // Work outside the axis is kept visible at its edge: with {7, 19}, a commit at 5.0 is drawn at
    // 7.05. std::clamp needs its lower bound no greater than its upper, so the range must be at
    // least 0.1 wide, which hourRange() ensures.
    return std::clamp(hoursAfter(dayStart, at), range.first + 0.05, range.second - 0.05);
}

QList<std::pair<int, QString>> hourLabels(std::pair<double, double> range)
{
    QList<std::pair<int, QString>> out;
    // The steps start at the lower bound, so the upper end gets a label only if it lies a multiple
    // of three away: {6, 21} ends with 21:00, {7, 20} with 19:00.
    for (int hour = int(range.first); hour <= int(range.second); hour += 3)
        out.append({hour, QString::asprintf("%02d:00", hour % 24)});
    return out;
}

std::optional<WorkWeek::Hours> workingHours(const WorkingCalendar *calendar, const QDateTime &dayStart, const QTimeZone &zone)
{
    if (!calendar)
        return std::nullopt;
    // The weekday is read in the given zone, because the same instant can fall on another date
    // elsewhere.
    const int weekday = bankholidays::weekdayNumber(dayStart.toTimeZone(zone).date());
    if (!calendar->week.days.contains(weekday) || calendar->holidays.contains(bankholidays::dayKey(dayStart, zone)))
        return std::nullopt;
    return workweek::hoursOf(calendar->week, weekday);
}

} // namespace standupstrip

// Builds the full list of rows and hands it to setRows() in one go, in the order of the entries.
void StandupPeopleModel::setStandup(const Standup &standup, const QLocale &locale)
{
    QList<Row> rows;
    rows.reserve(standup.entries.size());
    for (const StandupEntry &entry : standup.entries) {
        QStringList counts;
        for (const standupstrip::LegendRow &row : standupstrip::legend({entry}, locale))
            counts.append(row.text);
        rows.append({entry.person, entry.hasWork(), entry.mark, counts});
    }
    setRows(std::move(rows));
}

// Together with nothingRecorded() this splits the people without work by whether they have a mark.
// Someone with both work and a mark is in neither list.
QList<StandupPeopleModel::Row> StandupPeopleModel::off() const
{
    QList<Row> out;
    for (const Row &row : rows())
        if (!row.hasWork && row.mark)
            out.append(row);
    return out;
}

QList<StandupPeopleModel::Row> StandupPeopleModel::nothingRecorded() const
{
    QList<Row> out;
    for (const Row &row : rows())
        if (!row.hasWork && !row.mark)
            out.append(row);
    return out;
}

QVariant StandupPeopleModel::data(const QModelIndex &index, int role) const
{
    const Row *row = rowAt(index);
    if (!row)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return standup::displayName(row->person);
    case LoginRole:
        return row->person.login;
    case MarkRole:
        // No mark gives an empty string rather than an invalid value, so a view can bind the role
        // as text.
        return row->mark ? row->mark->label : QString();
    case CountsRole:
        return row->counts;
    case HasWorkRole:
        return row->hasWork;
    default:
        return {};
    }
}

// The names by which QML delegates read the roles. A role added to data() needs its name here to
// be reachable from them.
QHash<int, QByteArray> StandupPeopleModel::roleNames() const
{
    return {{Qt::DisplayRole, "name"}, {LoginRole, "login"}, {MarkRole, "mark"}, {CountsRole, "counts"}, {HasWorkRole, "hasWork"}};
}
