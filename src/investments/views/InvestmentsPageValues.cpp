/*
 * Works out what the investments page shows: the periods on offer, the chart and its caption, the
 * share bar's segments, and the sentences about targets and totals. The functions keep no state,
 * and the current time comes in as an argument. A selected period travels as its bucket's start:
 * periodAt derives it from a chart position, afterClick decides whether it stays selected, and
 * completedChart, chartCaption and summaryText match it against the buckets again. Share lists are
 * first reduced to numbers by offTarget and categorisedFraction, which offTargetText and
 * categorisedText then put into words.
 */
#include "investments/views/InvestmentsPage.h"

#include "investments/InvestmentConfig.h"
#include "ui/ChartScale.h"

#include "issues/IssueWindowFacts.h"
#include "overview/OverviewTexts.h"
#include "stats/MetricDrill.h"
#include "ui/ChartPalette.h"

#include <algorithm>
#include <cmath>

namespace investmentspage {

QString text(ChartValues values)
{
    return values == ChartValues::Share ? QStringLiteral("Share") : QStringLiteral("Count");
}

QList<Granularity> allowedPeriods(InvestmentRange range)
{
    QList<Granularity> periods{Granularity::Week, Granularity::Month, Granularity::Quarter};
    if (range == InvestmentRange::AllTime)
        periods.append(Granularity::Year);
    return periods;
}

// Keeps a period the range still allows. Otherwise it falls back to one that allowedPeriods lists
// for that range: with Year selected, leaving AllTime for another range gives Week.
Granularity fitPeriod(InvestmentRange range, Granularity period)
{
    if (allowedPeriods(range).contains(period))
        return period;
    return range == InvestmentRange::AllTime ? Granularity::Quarter : Granularity::Week;
}

int syncDays(const InvestmentBalance::Range &range, const QDateTime &now)
{
    // The division counts whole days and the added one covers the day under way: a start 36 hours
    // ago gives 129600 / 86400 + 1 = 2. A start in the future could give zero or less, so the
    // result is held at 1 or more.
    return std::max<qint64>(1, range.start.secsTo(now) / 86400 + 1);
}

// While the range's start stands still, the key stays the same for up to 24 hours and then changes
// as syncDays goes up by one.
QString syncKey(const QString &org, const InvestmentBalance::Range &range, const QDateTime &now)
{
    return org + u' ' + QString::number(syncDays(range, now));
}

QString scopePhrase(InvestmentBalance::Scope scope)
{
    switch (scope) {
    case InvestmentBalance::Scope::Completed:
        return QStringLiteral("completed");
    case InvestmentBalance::Scope::InProgress:
        return QStringLiteral("in progress");
    case InvestmentBalance::Scope::Backlog:
        return QStringLiteral("in the backlog");
    case InvestmentBalance::Scope::All:
        return QStringLiteral("everything");
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler that
    // checks switches can point out a scope added later.
    return {};
}

// Turns each period into a stack of bars, one for each category with completed issues, in the
// order of balance.categories. The x axis runs in seconds since the epoch, the same unit periodAt
// compares with.
chart::Chart completedChart(const InvestmentBalance &balance, Granularity period, bool asShare,
                            const std::optional<QDateTime> &selected, const QLocale &locale, const IsoCalendar &calendar)
{
    chart::Chart c;
    c.legendSpacing = 14;
    // The uncategorised series only once some period has such work: an empty grey entry in the
    // legend would read as a category.
    const bool anyUncategorised = std::any_of(balance.buckets.cbegin(), balance.buckets.cend(), [](const InvestmentBalance::Bucket &b) {
        // value() gives an empty list for a period without this key, so a missing entry counts as
        // no work.
        return !b.completed.value(InvestmentBalance::Key::uncategorised()).isEmpty();
    });
    for (const InvestmentBalance::Category &category : balance.categories)
        if (!category.key.isUncategorised() || anyUncategorised)
            c.legend.append({category.name, category.slot ? chart::paletteColor(*category.slot) : chart::neutralColor()});
    double highest = 0;
    // first() and last() need a non-empty list; without periods the x range keeps its default.
    if (!balance.buckets.isEmpty())
        c.x = {double(balance.buckets.first().start.toSecsSinceEpoch()), double(balance.buckets.last().end.toSecsSinceEpoch())};
    // At most about ten labels, however many periods: 53 weeks' labels would run together.
    const qsizetype stride = chart::labelStride(balance.buckets.size(), 10);
    for (qsizetype index = 0; index < balance.buckets.size(); ++index) {
        const InvestmentBalance::Bucket &bucket = balance.buckets.at(index);
        const double start = double(bucket.start.toSecsSinceEpoch());
        const double end = double(bucket.end.toSecsSinceEpoch());
        qsizetype total = 0;
        for (const auto &issues : bucket.completed)
            total += issues.size();
        // With nothing selected every period is drawn at full strength; otherwise all but the
        // selected one are dimmed.
        const double opacity = !selected || *selected == bucket.start ? 1.0 : chart::kDimmedOpacity;
        double base = 0;
        for (const InvestmentBalance::Category &category : balance.categories) {
            const qsizetype count = bucket.completed.value(category.key).size();
            if (count == 0)
                continue;
            // A zero count was skipped above and count is part of total, so total is at least 1
            // here. With 3 of 12 issues in a category, the bar is 0.25 high as a share and 3 as a
            // count.
            const double value = asShare ? double(count) / double(total) : double(count);
            const QColor color = category.slot ? chart::paletteColor(*category.slot) : chart::neutralColor();
            // The bar reaches from base to base + value, and the next one starts where it ends:
            // counts of 3 and 2 cover 0 to 3 and 3 to 5.
            c.bars.append({start, end, base + value, 0, 1, color, opacity, 2, base});
            base += value;
        }
        // After the inner loop base is the height of the whole stack. If every period is empty,
        // highest stays 0 and the axis below still gets a height of 1.
        highest = std::max(highest, base);
        // With a stride of 6, periods 0, 6 and 12 are labelled, each at the middle of its span.
        if (index % stride == 0)
            c.timeLabels.append({(start + end) / 2, granularity::axisLabel(period, bucket.start, locale, calendar.zone)});
    }
    // Counts reach the busiest period and no further, so its bar touches the top.
    c.y = {0, asShare ? 1.0 : std::max(highest, 1.0)};
    for (const double value : chart::ticks(c.y, 4, asShare ? 0.25 : 1))
        c.valueTicks.append({value, asShare ? overviewtext::percentText(value, locale) : locale.toString(qint64(value))});
    return c;
}

// Walks back from the last period to the first one that starts at or before the position, so the
// buckets must be in order of start. With starts at 100, 200 and 300, position 250 gives 200. A
// position before the first start gives nothing, and one past the last end still gives the last
// period.
std::optional<QDateTime> periodAt(const QList<InvestmentBalance::Bucket> &buckets, const std::optional<double> &at)
{
    if (!at)
        return std::nullopt;
    for (auto bucket = buckets.crbegin(); bucket != buckets.crend(); ++bucket)
        if (double(bucket->start.toSecsSinceEpoch()) <= *at)
            return bucket->start;
    return std::nullopt;
}

// Clicking the selected period again clears the selection. A click that hit no period clears it
// too, as `clicked` is then empty and is what gets returned.
std::optional<QDateTime> afterClick(const std::optional<QDateTime> &selected, const std::optional<QDateTime> &clicked)
{
    if (clicked == selected)
        return std::nullopt;
    return clicked;
}

QString chartCaption(const InvestmentBalance &balance, Granularity period, bool asShare, const std::optional<QDateTime> &active,
                     const QDateTime &now, const QLocale &locale, const QTimeZone &zone)
{
    const InvestmentBalance::Bucket *bucket = nullptr;
    // Matched by exact start. A start that is not among the balance's periods leaves the pointer
    // null, and the caption falls back to the hint below.
    if (active)
        for (const InvestmentBalance::Bucket &b : balance.buckets)
            if (b.start == *active)
                bucket = &b;
    if (!bucket)
        return QStringLiteral("Hover a period for values, click it to see its breakdown above.");
    // The percentages are taken of the sum over the listed categories, so counts of 3 and 1 read
    // as 75 and 25 percent.
    qsizetype total = 0;
    for (const InvestmentBalance::Category &category : balance.categories)
        total += bucket->completed.value(category.key).size();
    QStringList parts;
    for (const InvestmentBalance::Category &category : balance.categories) {
        const qsizetype count = bucket->completed.value(category.key).size();
        if (count == 0)
            continue;
        parts.append(category.name + u' '
                     + (asShare ? overviewtext::percentText(double(count) / double(std::max<qsizetype>(total, 1)), locale)
                                : locale.toString(qint64(count))));
    }
    // The label opens the caption, so its first letter is made a capital; an empty label has no
    // first letter to change.
    QString label = investmentlists::periodLabel(*bucket, period, now, locale, zone);
    if (!label.isEmpty())
        label[0] = label.at(0).toUpper();
    return label + QStringLiteral(": ") + (parts.isEmpty() ? QStringLiteral("nothing completed") : parts.join(QStringLiteral(", ")));
}

// Lays the shares side by side with gaps of 2 between them. Shares without issues are left out
// first, so they take up no gap. The rects wait for a second pass because each width depends on
// the total and on how many segments remain.
QList<ShareSegment> shareSegments(const QList<InvestmentBalance::Share> &shares, double width, double height)
{
    QList<ShareSegment> segments;
    qsizetype total = 0;
    for (const InvestmentBalance::Share &share : shares) {
        if (share.issues.isEmpty())
            continue;
        segments.append({QRectF(), share.name, share.issues.size(), share.slot});
        total += share.issues.size();
    }
    const double gaps = segments.isEmpty() ? 0 : 2.0 * double(segments.size() - 1);
    double x = 0;
    for (ShareSegment &segment : segments) {
        // Counts of 3 and 1 in a width of 202 share the 200 left after one gap: 150 and 50, the
        // second starting at 152. The floor of 2 keeps a tiny share visible, such as 1 issue in
        // 1000, and keeps widths positive when the gaps alone exceed the width.
        const double w = std::max(2.0, double(segment.count) * (width - gaps) / double(std::max<qsizetype>(total, 1)));
        segment.rect = QRectF(x, 0, w, height);
        x += w + 2;
    }
    return segments;
}

QString segmentHelp(const ShareSegment &segment)
{
    return segment.name + QStringLiteral(": ") + QString::number(segment.count);
}

QString targetLabel(double target, const QLocale &locale)
{
    return QStringLiteral("target ") + overviewtext::percentText(target, locale);
}


// `diff` is a share minus its target, both as fractions of one; its sign makes no difference here.
bool isOffTarget(double diff)
{
    // Fractions such as 0.4 − 0.3 come out a hair above 0.1; ten points off is still within.
    return std::abs(diff) > 0.1 + 1e-9;
}

QString signedPoints(double diff)
{
    // std::round takes halves away from zero: 12.5 points is 13, -12.5 is -13.
    const qint64 points = qint64(std::round(diff * 100));
    // A minus sign comes from the number itself, so only the plus has to be added. A difference
    // that rounds to zero, such as 0.004, shows as a bare 0.
    return (points > 0 ? QStringLiteral("+") : QString()) + QString::number(points);
}

// Asks isOffTarget, as offTarget does, so a row's help and the list of categories off target
// follow the same limit.
QString targetHelp(double diff)
{
    if (!isOffTarget(diff))
        return QStringLiteral("Within 10 points of its target");
    return signedPoints(diff) + QStringLiteral(" points from its target");
}

// Takes the last share to be the uncategorised one, so the list must keep it at the end even when
// it holds no issues; otherwise a real category would be subtracted. Counts of 6, 2 and 2 give (10
// - 2) / 10 = 0.8. No shares or no issues give 0.
double categorisedFraction(const QList<InvestmentBalance::Share> &shares)
{
    qsizetype total = 0;
    for (const InvestmentBalance::Share &share : shares)
        total += share.issues.size();
    if (shares.isEmpty() || total == 0)
        return 0;
    return double(total - shares.last().issues.size()) / double(total);
}

QString categorisedText(double fraction, const QLocale &locale)
{
    return QStringLiteral("\u00b7 ") + overviewtext::percentText(fraction, locale) + QStringLiteral(" categorised");
}

bool asksForMore(qsizetype total, double fraction)
{
    // Exactly 0.8 is enough. The check on total is needed because categorisedFraction gives 0 for
    // an empty list, which would otherwise count as too little.
    return total > 0 && fraction < 0.8;
}

// Builds the sentence for the chosen scope. A period found in the balance narrows the Completed
// and All sentences to that period; the InProgress and Backlog sentences don't look at it.
QString summaryText(qsizetype total, const InvestmentBalance &balance, InvestmentBalance::Scope scope,
                    const std::optional<QDateTime> &bucket, Granularity period, const QDateTime &now, const QLocale &locale,
                    const QTimeZone &zone)
{
    const QString count = total == 1 ? QStringLiteral("1 issue") : QString::number(total) + QStringLiteral(" issues");
    const QString start = issuewindow::abbreviatedDate(balance.range.start, zone, locale);
    // The range runs up to its end: one that ends at midnight ends on the day before.
    const QDateTime lastInstant = balance.range.end > balance.range.start ? balance.range.end.addSecs(-1) : balance.range.end;
    const QString end = issuewindow::abbreviatedDate(lastInstant, zone, locale);
    // Allows a minute, so a range that ended at the current moment when it was loaded still reads
    // as "now" 45 seconds later, while one that ended two minutes ago gets the other wording.
    const bool current = balance.range.end >= now.addSecs(-60);
    const InvestmentBalance::Bucket *found = nullptr;
    if (bucket)
        for (const InvestmentBalance::Bucket &b : balance.buckets)
            if (b.start == *bucket)
                found = &b;
    // Dereferences `found`, so it may be called only after checking that a period was found.
    const auto inBucket = [&] {
        return count + QStringLiteral(" completed in ") + investmentlists::periodLabel(*found, period, now, locale, zone);
    };
    switch (scope) {
    case InvestmentBalance::Scope::Completed:
        if (found)
            return inBucket();
        return count + QStringLiteral(" completed, ") + start + QStringLiteral(" to ") + end;
    case InvestmentBalance::Scope::InProgress:
        return count + QStringLiteral(" in progress ") + (current ? QStringLiteral("now") : QStringLiteral("on ") + end);
    case InvestmentBalance::Scope::Backlog:
        return count + QStringLiteral(" in the backlog ") + (current ? QStringLiteral("now") : QStringLiteral("on ") + end);
    case InvestmentBalance::Scope::All: {
        if (found)
            return inBucket();
        qsizetype completed = 0;
        for (const InvestmentBalance::Share &share : balance.completedShares())
            completed += share.issues.size();
        qsizetype inProgress = 0;
        for (const InvestmentBalance::Share &share : balance.inProgress)
            inProgress += share.issues.size();
        // The backlog is the remainder, so the three parts add up to the count that opens the
        // sentence: 20 in total with 8 completed and 5 in progress leaves 7. `total` must
        // therefore cover all three.
        const qsizetype backlog = total - completed - inProgress;
        return count + QStringLiteral(": ") + QString::number(completed) + QStringLiteral(" completed ") + start
               + QStringLiteral(" to ") + end + QStringLiteral(", ") + QString::number(inProgress)
               + QStringLiteral(" in progress and ") + QString::number(backlog) + QStringLiteral(" in the backlog ")
               + (current ? QStringLiteral("now") : QStringLiteral("then"));
    }
    }
    return count;
}

QList<OffTarget> offTarget(const QList<InvestmentBalance::Share> &shares, qsizetype total, const InvestmentConfig &config)
{
    QList<OffTarget> off;
    // Keeps the division below from dividing by zero.
    if (total == 0)
        return off;
    for (const InvestmentBalance::Share &share : shares) {
        // The uncategorised share has no category id, so there is no target to look up.
        if (!share.key.category)
            continue;
        const InvestmentCategory *category = config.category(*share.key.category);
        // Passes over an id the configuration doesn't know and a category for which no target is
        // set.
        if (!category || !category->target)
            continue;
        // 5 of 20 issues against a target of 0.4 gives 0.25 - 0.4 = -0.15, which is off target and
        // is listed as -15 points.
        const double diff = double(share.issues.size()) / double(total) - *category->target;
        if (isOffTarget(diff))
            off.append({share.name, qint64(std::round(diff * 100))});
    }
    return off;
}

// Reads like "Off target: Bugs -15 points". An empty list gives just the opening words, so a
// caller should check for entries first.
QString offTargetText(const QList<OffTarget> &entries)
{
    QStringList parts;
    for (const OffTarget &entry : entries)
        parts.append(entry.name + u' ' + (entry.points > 0 ? QStringLiteral("+") : QString()) + QString::number(entry.points)
                     + QStringLiteral(" points"));
    return QStringLiteral("Off target: ") + parts.join(QStringLiteral(", "));
}

// Counts the issues with no label, no type and no board field, which gives the rules' message in
// uncategorisedReason its second number.
qsizetype bareCount(const QList<IssueRecord> &issues)
{
    return std::count_if(issues.cbegin(), issues.cend(), [](const IssueRecord &issue) {
        return issue.labels.isEmpty() && !issue.issueType && issue.projectFields.isEmpty();
    });
}

QString uncategorisedReason(qsizetype count, qsizetype bare, const InvestmentConfig &config)
{
    const QString n = QString::number(count);
    const InvestmentTracking tracking = config.trackingOrDefault();
    switch (tracking.kind) {
    case InvestmentTracking::Kind::Labels:
        return n + QStringLiteral(" issues have none of the categories' labels, and nor does their parent. "
                                  "Assigning them adds the label on GitHub.");
    case InvestmentTracking::Kind::ProjectField:
        return n + QStringLiteral(" issues have no category in ") + tracking.field + QStringLiteral(" on ")
               + tracking.projectTitle + QStringLiteral(", and nor does their parent. Assigning them sets it on GitHub.");
    case InvestmentTracking::Kind::Dovrin:
        // This kind takes the wording after the switch, the only one that uses `bare`.
        break;
    }
    return n + QStringLiteral(" issues didn't match a rule. ") + QString::number(bare)
           + QStringLiteral(" have no labels, type or board fields. Add rules in Settings, or assign them here.");
}

} // namespace investmentspage
