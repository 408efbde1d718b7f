/*
 * Prepares the activity grid: which time columns a page shows, which pull requests count, and
 * where each event's dot sits in its cell. The usual path is worklog::columns() for the page and
 * visiblePullRequests() for the filter, then WorkLogGrid::make(), which sorts events into a row
 * per person and a bucket per column and packs each bucket with PackedDot::pack(). CellTransform
 * then fits a packed cluster into a cell's size and finds the dot under a point. Much of this
 * passes pointers into the caller's lists, which must outlive them unchanged.
 */
#include "worklog/WorkLogGrid.h"

#include "foundation/IsoCalendar.h"
#include "org/RepoProject.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace worklogscale {

// fromText() compares against these words, so changing one also changes what it accepts.
QString text(WorkLogScale scale)
{
    switch (scale) {
    case WorkLogScale::Day:
        return QStringLiteral("Day");
    case WorkLogScale::Days:
        return QStringLiteral("Days");
    case WorkLogScale::Weeks:
        return QStringLiteral("Weeks");
    }
    return {};
}

// The match is exact, including case; anything else gives no value, and the caller picks its own
// default.
std::optional<WorkLogScale> fromText(QStringView text)
{
    for (WorkLogScale scale : all)
        if (worklogscale::text(scale) == text)
            return scale;
    return std::nullopt;
}

// The number of columns on a page, and also how far one page back moves in columns(), so pages
// follow each other without gap or overlap.
int columnCount(WorkLogScale scale)
{
    switch (scale) {
    case WorkLogScale::Day:
        return 1;
    case WorkLogScale::Days:
        return 14;
    case WorkLogScale::Weeks:
        return 12;
    }
    return 14;
}

} // namespace worklogscale

namespace activityview {

QString text(ActivityView view)
{
    switch (view) {
    case ActivityView::WorkLog:
        return QStringLiteral("Work log");
    case ActivityView::Threads:
        return QStringLiteral("Threads");
    case ActivityView::Punchcards:
        return QStringLiteral("Punchcards");
    }
    return {};
}

std::optional<ActivityView> fromText(QStringView text)
{
    for (ActivityView view : all)
        if (activityview::text(view) == text)
            return view;
    return std::nullopt;
}

// The scales a view offers. Days is in both lists, which lets scaleInEffect() fall back to it for
// any view.
QList<WorkLogScale> scales(ActivityView view)
{
    if (view == ActivityView::Punchcards)
        return {WorkLogScale::Day, WorkLogScale::Days, WorkLogScale::Weeks};
    return {WorkLogScale::Days, WorkLogScale::Weeks};
}

// The choice itself is left alone: Day shows as Days in the threads and is Day again back in the
// punchcards, as long as the caller keeps what was chosen.
WorkLogScale scaleInEffect(ActivityView view, WorkLogScale chosen)
{
    return scales(view).contains(chosen) ? chosen : WorkLogScale::Days;
}

} // namespace activityview

double PackedDot::radiusOf(const WorkLogEvent &event)
{
    switch (event.kind) {
    case WorkLogEvent::Kind::Commit:
        // Logarithmic with a cap: no lines give 3, 99 give 3 + 1.6 * 2 = 6.2, and 9 is reached at
        // roughly 5,600 lines. The cap is part of what makes the neighbour search in pack()
        // complete.
        return std::min(3.0 + 1.6 * std::log10(double(event.lines) + 1.0), 9.0);
    case WorkLogEvent::Kind::Review:
        return 5.0;
    case WorkLogEvent::Kind::Opened:
    case WorkLogEvent::Kind::Merged:
        return 6.5;
    }
    return 5.0;
}

namespace {

QPointF computeSpiralPoint(qint64 k)
{
    if (k == 0)
        return {0, 0};
    // The distance grows with the square root of k, which spreads the points about evenly over the
    // disc: point 100 lies 16 from the centre, point 400 lies 32.
    const double rho = 1.6 * std::sqrt(double(k));
    const double theta = double(k) * 2.399963;
    return {rho * std::cos(theta), rho * std::sin(theta)};
}

//! The spiral's first points, made once: packing asks for the same few hundred again and again.
const std::vector<QPointF> &spiralTable()
{
    // A local static is initialised once even when several threads arrive together, and is only
    // read afterwards.
    static const std::vector<QPointF> table = [] {
        std::vector<QPointF> points(4096);
        for (std::size_t k = 0; k < points.size(); ++k)
            points[k] = computeSpiralPoint(qint64(k));
        return points;
    }();
    return table;
}

} // namespace

// Points past the table are computed by the same formula, so a large cluster sees no break. k must
// not be negative, as its square root would not be a number; pack() starts at 0 or above.
QPointF PackedDot::spiralPoint(qint64 k)
{
    const std::vector<QPointF> &table = spiralTable();
    return k >= 0 && std::size_t(k) < table.size() ? table[std::size_t(k)] : computeSpiralPoint(k);
}

// Places dots from the largest to the smallest, each at the first free spiral point it meets, so
// big ones sit near the centre. The result is in that order, not the order of the events. The
// events are moved out of the argument.
QList<PackedDot> PackedDot::pack(QList<WorkLogEvent> events)
{
    QList<std::pair<double, qsizetype>> order;
    order.reserve(events.size());
    for (qsizetype i = 0; i < events.size(); ++i)
        order.append({radiusOf(events[i]), i});
    // Stable, so events of equal radius keep their order and the same input gives the same
    // picture.
    std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first > b.first; });

    // Must be no less than the largest reach between two centres, 9 + 9 + 1.5 = 19.5. Then a
    // colliding dot lies in the same or an adjacent cell, and the search of three by three cells
    // finds it. Raise this with the radius cap or the gap.
    constexpr double cellSize = 20.0;
    // Two cells may share a key. That just adds candidates to a list, and near() still decides by
    // distance, so the result is unaffected.
    const auto key = [](qint64 cx, qint64 cy) { return (cx * 73856093) ^ (cy * 19349663); };
    QHash<qint64, QList<qsizetype>> grid;
    QList<PackedDot> placed;
    placed.reserve(events.size());
    qint64 last = 0;
    for (const auto &entry : std::as_const(order)) {
        // Named copies rather than a structured binding: clang before 16 lets no lambda capture one.
        const auto radius = entry.first;
        const auto index = entry.second;
        // Resumes 40 points before the last placed dot instead of at the centre, where the points
        // are mostly taken. There is no upper limit: the spiral moves outwards until it is clear
        // of all dots. After a dot of radius 9 at point 0, one of radius 3 needs a distance of
        // 13.5 and lands on point 72; the next search begins at 32.
        for (qint64 k = std::max<qint64>(0, last - 40);; ++k) {
            const QPointF p = spiralPoint(k);
            const auto cx = qint64(std::floor(p.x() / cellSize));
            const auto cy = qint64(std::floor(p.y() / cellSize));
            bool collides = false;
            const auto near = [&](const PackedDot &dot) {
                const double dx2 = p.x() - dot.offset.x();
                const double dy2 = p.y() - dot.offset.y();
                // The two radii and a gap of 1.5. Squares are compared to spare a square root for
                // each test.
                const double reach = dot.radius + radius + 1.5;
                return dx2 * dx2 + dy2 * dy2 < reach * reach;
            };
            // A small cluster is cheaper to test whole than through the hash; both find the same.
            if (placed.size() <= 24)
                collides = std::any_of(placed.cbegin(), placed.cend(), near);
            for (qint64 dx = -1; dx <= 1 && !collides && placed.size() > 24; ++dx) {
                for (qint64 dy = -1; dy <= 1 && !collides; ++dy) {
                    const auto it = grid.constFind(key(cx + dx, cy + dy));
                    if (it == grid.cend())
                        continue;
                    for (qsizetype other : *it) {
                        if (near(placed[other])) {
                            collides = true;
                            break;
                        }
                    }
                }
            }
            if (collides)
                continue;
            // The size before the append is the index the new dot is about to get, so this line
            // must come first. Small clusters are recorded too, because the hash has to be
            // complete once the 25th dot is in.
            grid[key(cx, cy)].append(placed.size());
            placed.append({std::move(events[index]), p, radius});
            last = k;
            break;
        }
    }
    return placed;
}

// Centres the cluster and shrinks it if needed, but does not enlarge it. In a cell of 60 by 40 the
// room is 20 - 6 = 14, so a cluster reaching 28 from its centre gets the scale 0.5.
CellTransform CellTransform::fitting(const QList<PackedDot> &dots, double width, double height)
{
    double extent = 0;
    for (const PackedDot &dot : dots)
        extent = std::max(extent, std::hypot(dot.offset.x(), dot.offset.y()) + dot.radius);
    // Keeps the division below from being by zero.
    if (dots.isEmpty())
        extent = 1;
    const double room = std::max(1.0, std::min(width, height) * 0.5 - 6);
    return {QPointF(width * 0.5, height * 0.5), std::min(1.0, room / extent)};
}

// Returns the first dot in the list that the point hits. Small dots answer within 4 units, so
// areas can overlap, and in a list from pack() the larger dot then wins. The pointer leads into
// dots and is good while that list is unchanged.
const PackedDot *CellTransform::dotAt(const QList<PackedDot> &dots, QPointF point) const
{
    for (const PackedDot &dot : dots) {
        const QPointF c = centerOf(dot);
        if (std::hypot(c.x() - point.x(), c.y() - point.y()) <= std::max(dot.radius * scale, 4.0))
            return &dot;
    }
    return nullptr;
}

namespace worklog {

// The result points into history.pullRequests and keeps its order; use it before the history
// changes or goes away.
QList<const WorkLogPullRequest *> visiblePullRequests(const WorkLogHistory &history, const OrgFilters &filters,
                                                      const QSet<QString> &hidden)
{
    QList<const WorkLogPullRequest *> out;
    out.reserve(history.pullRequests.size());
    // A repository is asked about once, however many of its pull requests there are.
    QHash<QString, bool> excluded;
    // Without repository filters the lookup per pull request is skipped altogether.
    const bool everyRepo = filters.excludedRepos.isEmpty() && !filters.focusRepos;
    for (const WorkLogPullRequest &pull : history.pullRequests) {
        if (!hidden.isEmpty() && hidden.contains(pull.id))
            continue;
        if (everyRepo) {
            out.append(&pull);
            continue;
        }
        auto it = excluded.constFind(pull.repo);
        if (it == excluded.cend())
            it = excluded.insert(pull.repo, isRepoExcluded(pull.repo, filters.excludedRepos, filters.focusRepos));
        if (!*it)
            out.append(&pull);
    }
    return out;
}

QList<WorkLogPullRequest> copies(const QList<const WorkLogPullRequest *> &pulls)
{
    QList<WorkLogPullRequest> out;
    out.reserve(pulls.size());
    for (const WorkLogPullRequest *pull : pulls)
        out.append(*pull);
    return out;
}

// The pointers lead into pulls, so the argument must be a list that lives on, not a temporary.
// copies() is the way to keep the records themselves.
QList<const WorkLogPullRequest *> pointers(const QList<WorkLogPullRequest> &pulls)
{
    QList<const WorkLogPullRequest *> out;
    out.reserve(pulls.size());
    for (const WorkLogPullRequest &pull : pulls)
        out.append(&pull);
    return out;
}

// Columns run from oldest to newest, and with pagesBack 0 the last one holds today. Each is
// half-open, its end being the start of the next day or week. make() and canGoEarlier() rely on
// this order.
QList<WorkLogColumn> columns(WorkLogScale scale, int pagesBack, const QDateTime &now, const QTimeZone &zone)
{
    const int count = worklogscale::columnCount(scale);
    const QDate today = now.toTimeZone(zone).date();
    QList<WorkLogColumn> out;
    if (scale == WorkLogScale::Weeks) {
        // Qt numbers Monday 1 to Sunday 7, so a Wednesday goes back 1 - 3 = -2 days.
        const QDate monday = today.addDays(1 - today.dayOfWeek());
        const QDate anchor = monday.addDays(-7LL * count * pagesBack);
        for (int i = -(count - 1); i <= 0; ++i) {
            const QDate start = anchor.addDays(7LL * i);
            const QDateTime from(start, QTime(0, 0), zone);
            const QDateTime to(start.addDays(7), QTime(0, 0), zone);
            if (from.isValid() && to.isValid())
                out.append({from, to});
        }
        return out;
    }
    const QDate anchor = today.addDays(-qint64(count) * pagesBack);
    // On the Days scale, page 0 covers today - 13 to today and page 1 covers today - 27 to today -
    // 14.
    for (int i = -(count - 1); i <= 0; ++i) {
        const QDate start = anchor.addDays(i);
        const QDateTime from(start, QTime(0, 0), zone);
        // The end is made from the next date rather than by adding 24 hours, which would miss
        // midnight when the clocks change.
        const QDateTime to(start.addDays(1), QTime(0, 0), zone);
        if (from.isValid() && to.isValid())
            out.append({from, to});
    }
    return out;
}

bool canGoEarlier(const QList<WorkLogColumn> &columns, const QDateTime &now, const QTimeZone &zone)
{
    if (columns.isEmpty())
        return false;
    const QDateTime yearBack = now.toTimeZone(zone).addDays(-365);
    // Paging stops once the first column begins a year or more before now.
    return yearBack.isValid() && columns.first().start > yearBack;
}

QString rangeTitle(const QList<WorkLogColumn> &columns, const QTimeZone &zone, const QLocale &locale)
{
    if (columns.isEmpty())
        return {};
    // The end is exclusive, so the last day shown is the one before it.
    const QDate lastDay = columns.last().end.toTimeZone(zone).date().addDays(-1);
    if (!lastDay.isValid())
        return {};
    const QDate first = columns.first().start.toTimeZone(zone).date();
    // The locale's own order of day and month: a short date pattern tells whether the day leads.
    const QString shortPattern = locale.dateFormat(QLocale::ShortFormat);
    const bool dayFirst = shortPattern.indexOf(u'd') < shortPattern.indexOf(u'M');
    const auto dayMonth = [&](QDate date) {
        return dayFirst ? locale.toString(date, QStringLiteral("d MMM")) : locale.toString(date, QStringLiteral("MMM d"));
    };
    if (columns.size() == 1)
        return dayFirst ? locale.toString(first, QStringLiteral("ddd d MMM")) : locale.toString(first, QStringLiteral("ddd, MMM d"));
    // Within one month the month is written once, beside the day that leads or closes: "2 - 15
    // Dec" or "Dec 2 - 15". Across months both ends carry it: "28 Nov - 11 Dec".
    const bool sameMonth = first.year() == lastDay.year() && first.month() == lastDay.month();
    const QString start = sameMonth && dayFirst ? QString::number(first.day()) : dayMonth(first);
    const QString end = sameMonth && !dayFirst ? QString::number(lastDay.day()) : dayMonth(lastDay);
    return start + QStringLiteral(" - ") + end;
}

} // namespace worklog

// Cells are keyed by their start in seconds, so start must be the column's own start. Null means
// no events there, as make() adds no empty cells. The pointer holds until the row's cells change.
const QList<PackedDot> *WorkLogGrid::Row::cell(const QDateTime &start) const
{
    const auto it = cells.constFind(start.toSecsSinceEpoch());
    return it == cells.cend() ? nullptr : &*it;
}

WorkLogGrid WorkLogGrid::make(const QList<const WorkLogPullRequest *> &visible, const QList<WorkLogColumn> &columns,
                              WorkLogScale scale, const QList<Person> &people, const QTimeZone &zone)
{
    // Without columns the window is all of time, and bucketOf() works out the buckets from the
    // zone and scale.
    const qint64 from = columns.isEmpty() ? std::numeric_limits<qint64>::min() : columns.first().start.toMSecsSinceEpoch();
    const qint64 to = columns.isEmpty() ? std::numeric_limits<qint64>::max() : columns.last().end.toMSecsSinceEpoch();
    QHash<QString, qsizetype> rowOf;
    WorkLogGrid grid;
    grid.rows.reserve(people.size());
    for (const Person &person : people) {
        rowOf.insert(person.login, grid.rows.size());
        grid.rows.append({person, {}});
    }
    // The columns are the buckets, in the viewer's zone: an event's is found among their starts
    // (zone conversions cost far more than the search), and only without columns is the zone asked.
    QList<qint64> starts;
    starts.reserve(columns.size());
    for (const WorkLogColumn &column : columns)
        starts.append(column.start.toMSecsSinceEpoch());
    const auto bucketOf = [&](const QDateTime &instant, qint64 ms) -> qint64 {
        if (!starts.isEmpty()) {
            // The first start after ms, less one, is the column that holds it: with starts 0, 100
            // and 200, the time 150 finds 200 and steps back to 100. ms must not precede the first
            // start, or the step back would leave the list; the window test before the call sees
            // to that.
            const auto it = std::upper_bound(starts.cbegin(), starts.cend(), ms);
            // Milliseconds to seconds, to match the key that Row::cell() looks up.
            return *(it - 1) / 1000;
        }
        const QDateTime local = instant.toTimeZone(zone);
        QDate day = local.date();
        if (scale == WorkLogScale::Weeks)
            day = day.addDays(1 - day.dayOfWeek());
        QDateTime start(day, QTime(0, 0), zone);
        if (!start.isValid())
            start = QDateTime(local.date(), QTime(0, 0), zone);
        return start.toSecsSinceEpoch();
    };
    // Events by row, then by bucket, in the order they come.
    QList<QHash<qint64, QList<WorkLogEvent>>> buckets(grid.rows.size());
    const auto inWindow = [&](const QDateTime &at) {
        const qint64 ms = at.toMSecsSinceEpoch();
        return ms >= from && ms < to;
    };
    for (const WorkLogPullRequest *pointer : visible) {
        const WorkLogPullRequest &pull = *pointer;
        // Most pull requests of a long history did nothing in the window: their events are not made.
        const bool active = inWindow(pull.createdAt) || (pull.mergedAt && inWindow(*pull.mergedAt))
                         || std::any_of(pull.commits.cbegin(), pull.commits.cend(), [&](const WorkLogCommit &c) { return inWindow(c.authoredAt); })
                         || std::any_of(pull.reviews.cbegin(), pull.reviews.cend(), [&](const WorkLogReview &r) { return inWindow(r.submittedAt); });
        if (!active)
            continue;
        for (WorkLogEvent &event : worklog::events(pull)) {
            const qint64 at = event.at.toMSecsSinceEpoch();
            if (at < from || at >= to)
                continue;
            // The event's own login decides the row, so a review goes to the reviewer. Events of
            // people without a row are dropped.
            const auto row = rowOf.constFind(event.login);
            if (row == rowOf.cend())
                continue;
            buckets[*row][bucketOf(event.at, at)].append(std::move(event));
        }
    }
    // Packing waits until the buckets are full, because pack() needs a cell's whole set to place
    // the largest dots first.
    for (qsizetype r = 0; r < grid.rows.size(); ++r)
        for (auto it = buckets[r].begin(); it != buckets[r].end(); ++it)
            grid.rows[r].cells.insert(it.key(), PackedDot::pack(std::move(it.value())));
    return grid;
}
