/*
 * Builds the weekly digest as Markdown, along with the file path, commit message and rewrite
 * prompt that go with it. weeklyDigestText collects lines in one list, section by section, and
 * joins them at the end; Delivery is written every time, while the other sections appear only when
 * they have something to list. Each section closes with an empty string, which becomes the blank
 * line before the next heading. The current moment is passed in rather than read from the clock,
 * and the functions keep no changing state between calls.
 */
#include "insights/WeeklyDigest.h"

#include "investments/InvestmentResolution.h"
#include "metrics/DeliveryStatistics.h"
#include "metrics/DurationFormat.h"
#include "metrics/PullRequestTiming.h"
#include "org/RepoProject.h"

#include <QTimeZone>

#include <algorithm>

namespace markdown {

// Makes a title fit on one line of Markdown as literal text. Line breaks become spaces, since a
// break inside a bullet or link text could end it early, and each special character gets a
// backslash in front: "fix a_b" becomes "fix a\_b".
QString escapeInline(const QString &text)
{
    // The backslash is in the set too, so one already in the text is doubled and does not swallow
    // the escape that follows it.
    static const QString special = QStringLiteral("\\`*_[]()<>!|~#");
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            out += QLatin1Char(' ');
            continue;
        }
        if (special.contains(c))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

} // namespace markdown

namespace digest {

namespace {

// The day in UTC, so the path and the commit message name the same date whatever the machine's
// time zone. The digest's heading uses local time and can differ: at 23:30 UTC on 5 January, a
// machine one hour ahead writes 6 January in the heading and 2025-01-05 here.
QString utcDate(const QDateTime &now)
{
    return now.toUTC().date().toString(Qt::ISODate);
}

// Escapes nothing itself: callers pass pull request titles through escapeInline first, because a
// bare "]" could close the link text early.
QString link(const QString &text, const QString &url)
{
    return QStringLiteral("[") + text + QStringLiteral("](") + url + QStringLiteral(")");
}

// A missing median, as when there was nothing to measure, reads "-" rather than a zero duration.
QString medianText(const std::optional<double> &median, const QLocale &locale)
{
    return median ? formatDuration(*median, locale) : QStringLiteral("-");
}

QString absenceDay(const QDateTime &day, const QLocale &locale)
{
    return insights::abbreviatedDate(day.toLocalTime().date(), locale, false, true);
}

} // namespace

QString rewriteInstruction()
{
    return QStringLiteral("Rewrite this weekly engineering digest as a short, readable update for the team and "
                          "leadership, leading with what matters most.");
}

// With the slug "core" on 6 January 2025 this gives "digests/2025-01-06-core.md", and without a
// slug "digests/2025-01-06.md". A second digest for the same UTC day and slug gets the same path.
QString harnessPath(const QDateTime &now, const QString &teamSlug)
{
    return QStringLiteral("digests/") + utcDate(now) + (teamSlug.isEmpty() ? QString() : QLatin1Char('-') + teamSlug)
           + QStringLiteral(".md");
}

QString commitMessage(const QDateTime &now, const QString &teamSlug)
{
    return QStringLiteral("Dovrin: weekly digest, ") + utcDate(now)
           + (teamSlug.isEmpty() ? QString() : QStringLiteral(" (") + teamSlug + QStringLiteral(")"));
}

// Follows directly on the current median, hence the leading comma. A previous period without a
// median reads ", was -".
QString previousCycleTimeText(const DeliverySummary &previous, const QLocale &locale)
{
    return QStringLiteral(", was ") + medianText(previous.cycleTime.median, locale);
}

QString previousFirstReviewText(const DeliverySummary &previous, const QLocale &locale)
{
    return QStringLiteral(", was ") + medianText(previous.timeToFirstReview.median, locale);
}

// Looks the parent up so that the placement can take it into account; an issue whose parent is not
// in the history is placed with a null parent. An issue that gets no placement still counts, under
// "Uncategorised".
QString investmentCategoryName(const IssueRecord &issue, const InvestmentConfig &investments,
                               const IssueHistory &history)
{
    const IssueRecord *parent = nullptr;
    if (issue.parentID && !history.issues.isEmpty()) {
        const auto it = history.issues.constFind(*issue.parentID);
        if (it != history.issues.cend())
            parent = &*it;
    }
    const std::optional<investments::Placement> placement = investments::categoryAndSource(investments, issue, parent);
    return placement ? placement->category->name : QStringLiteral("Uncategorised");
}

QString weeklyDigestText(const DigestInputs &in, const QLocale &locale)
{
    QStringList lines;
    const OrgMetrics &metrics = in.metrics;
    QHash<QString, Person> people;
    QHash<QString, QString> names;
    for (const Person &member : in.members) {
        // The first entry for a login wins, so both maps describe the same person when a login is
        // listed twice.
        if (people.contains(member.login))
            continue;
        people.insert(member.login, member);
        names.insert(member.login, member.name && !member.name->isEmpty() ? *member.name : member.login);
    }

    lines << QStringLiteral("# ") + in.orgName + QStringLiteral(": the week to ")
                 + insights::abbreviatedDate(in.now.toLocalTime().date(), locale, true)
          << QString();

    // Delivery, always.
    lines << QStringLiteral("## Delivery") << QString();
    // Without a previous period the bullets lose their comparisons and the explanation lines
    // further down are left out.
    const std::optional<DeliverySummary> &previous = metrics.previous;
    lines << QStringLiteral("- ") + QString::number(metrics.merged.size()) + QStringLiteral(" PRs merged")
                 + (previous ? insights::previousWeekPhrase(*previous) : QString());
    lines << QStringLiteral("- Cycle time median ") + medianText(metrics.cycleTime.median, locale)
                 + (previous ? previousCycleTimeText(*previous, locale) : QString());
    lines << QStringLiteral("- First review median ") + medianText(metrics.timeToFirstReview.median, locale)
                 + (previous ? previousFirstReviewText(*previous, locale) : QString());
    if (!metrics.mergedWithoutReview.isEmpty())
        lines << QStringLiteral("- ") + QString::number(metrics.mergedWithoutReview.size())
                     + QStringLiteral(" merged without review");
    // The on-track verdict has three states: a goal with none matches neither true nor false and
    // gets no suffix.
    for (const GoalResult &goal : in.goals)
        lines << QStringLiteral("- Goal, ") + goal.name.toLower() + QStringLiteral(": ") + goal.actual
                     + QStringLiteral(" against ") + goal.target
                     + (goal.onTrack == true    ? QStringLiteral(" (on track)")
                        : goal.onTrack == false ? QStringLiteral(" (off track)")
                                                : QString());
    if (previous) {
        const DeliveryExplanation explanation
            = DeliveryExplanation::explain(metrics.summary(), *previous, people, locale);
        // The merged count already opens the section, so an explanation line starting with it,
        // such as "12 PRs", is skipped. The skipped line still uses up one of the four taken,
        // which can leave three.
        const QString mergedLine = QString::number(metrics.merged.size()) + QStringLiteral(" PRs");
        for (const DeliveryExplanation::Line &line : explanation.lines.mid(0, 4))
            if (!line.text.startsWith(mergedLine))
                lines << QStringLiteral("- ") + line.text;
    }
    lines << QString();

    // Shipped.
    if (in.issues) {
        const InvestmentConfig investments = investments::effectiveConfig(in.config.get<InvestmentSettings>().investments);
        const QDateTime start = metrics.interval.start;
        QList<std::pair<QString, QList<IssueRecord>>> groups;
        for (const IssueRecord &issue : in.issues->issues) {
            // Keeps issues closed from the start of the metrics interval up to, but not including,
            // now. The closing date is tested for presence before it is read, so the order of
            // these conditions matters.
            if (!issue.isCompleted() || !issue.closedAt || *issue.closedAt < start || *issue.closedAt >= in.now)
                continue;
            if (isRepoExcluded(issue.repo, in.config.excludedRepos, in.config.focusRepos))
                continue;
            const QString name = investmentCategoryName(issue, investments, *in.issues);
            // A linear search over a list, not a map, keeps the groups in the order their first
            // issue was met.
            auto group = std::find_if(groups.begin(), groups.end(), [&name](const auto &g) { return g.first == name; });
            if (group == groups.end())
                groups.append({name, {issue}});
            else
                group->second.append(issue);
        }
        // Largest group first; being stable, the sort leaves groups of equal size in the order
        // they were met.
        std::stable_sort(groups.begin(), groups.end(),
                         [](const auto &a, const auto &b) { return a.second.size() > b.second.size(); });
        if (!groups.isEmpty()) {
            lines << QStringLiteral("## Shipped") << QString();
            for (const auto &[name, issues] : groups) {
                lines << QStringLiteral("### ") + name + QStringLiteral(" (") + QString::number(issues.size())
                             + QStringLiteral(")");
                for (const IssueRecord &issue : insights::sortedByClosingDate(issues))
                    lines << QStringLiteral("- ")
                                 + link(insights::repoShortName(issue.repo, false) + QLatin1Char('#')
                                            + QString::number(issue.number),
                                        issue.url.toString())
                                 + QLatin1Char(' ') + markdown::escapeInline(issue.title);
                lines << QString();
            }
        }
    }

    // Notable pull requests.
    if (!metrics.merged.isEmpty()) {
        // The two lists are picked independently, so one pull request can appear both as largest
        // and as slowest.
        lines << QStringLiteral("## Notable PRs") << QString();
        for (const MetricPullRequest &pr : insights::sortedByLinesChanged(metrics.merged).mid(0, 3))
            lines << QStringLiteral("- Largest: ") + link(markdown::escapeInline(pr.title), pr.url.toString())
                         + QStringLiteral(", ") + QString::number(changedLines(pr)) + QStringLiteral(" lines")
                         + (isRushed(pr) ? QStringLiteral(", reviewed quickly") : QString());
        // The duration runs from cycleStart to the merge. Milliseconds are divided by 1000.0
        // because formatDuration is given seconds: 5,400,000 ms becomes 5400.
        for (const MetricPullRequest &pr : insights::sortedByCycleTime(metrics.merged).mid(0, 3))
            lines << QStringLiteral("- Slowest: ") + link(markdown::escapeInline(pr.title), pr.url.toString())
                         + QStringLiteral(", ") + formatDuration(cycleStart(pr).msecsTo(pr.mergedAt) / 1000.0, locale)
                         + QStringLiteral(" from first commit to merge");
        lines << QString();
    }

    // CI.
    if (in.ci) {
        // Gathered apart from the main list so that the heading is written only if at least one
        // line results.
        QStringList ci;
        for (const DigestCi::Workflow &w : in.ci->workflows)
            if (w.red)
                ci << QStringLiteral("- ") + insights::repoShortName(w.repo, false) + QLatin1Char(' ') + w.name
                          + QStringLiteral(" is failing on the default branch");
        // Counts workflows, not incidents: one with two passes on retry and a mixed commit adds 1.
        // A failing workflow can be counted here as well.
        const auto flaky = std::count_if(in.ci->workflows.cbegin(), in.ci->workflows.cend(), [](const DigestCi::Workflow &w) {
            return w.passedOnRetry > 0 || w.mixedCommits > 0;
        });
        if (flaky >= 1)
            ci << QStringLiteral("- ") + QString::number(flaky) + QStringLiteral(" workflow")
                      + (flaky == 1 ? QStringLiteral(" looks") : QStringLiteral("s look")) + QStringLiteral(" flaky");
        if (in.ci->runs > 0)
            ci << QStringLiteral("- ") + QString::number(in.ci->runs) + QStringLiteral(" runs, ")
                      + formatDuration(in.ci->runTimeSeconds, locale) + QStringLiteral(" of run time");
        if (!ci.isEmpty())
            lines << QStringLiteral("## CI") << QString() << ci << QString();
    }

    // Off next week.
    const QDateTime weekStart = in.now.toLocalTime().date().startOfDay();
    // The window opens at today's local midnight, not next Monday. On 6 January at 15:00 it runs
    // from 6 January 00:00 up to 13 January 00:00, end excluded.
    const QDateTime weekEnd = weekStart.addSecs(604800);
    QStringList off;
    for (auto it = in.peopleDates.cbegin(); it != in.peopleDates.cend(); ++it) {
        for (const Absence &absence : it->absences) {
            // An absence is kept if it overlaps the window at all, even when it began earlier or
            // ends later. One ending exactly at the window's start still counts, because the end
            // is shown as a day of absence.
            if (absence.end < weekStart || absence.start >= weekEnd)
                continue;
            QString dates = absenceDay(absence.start, locale);
            // A single-day absence has equal start and end and shows one date instead of a range.
            if (absence.start != absence.end)
                dates += QStringLiteral(" to ") + absenceDay(absence.end, locale);
            // Someone with dates who is not among the members is listed under the key itself.
            off << QStringLiteral("- ") + names.value(it.key(), it.key()) + QStringLiteral(": ")
                       + (absence.kind == Absence::Kind::Holiday ? QStringLiteral("holiday") : QStringLiteral("sick"))
                       + QStringLiteral(", ") + dates
                       + (absence.approval == Absence::Approval::Requested ? QStringLiteral(" (requested)") : QString());
        }
    }
    if (!off.isEmpty())
        lines << QStringLiteral("## Off next week") << QString() << off << QString();

    // The last element is an empty string whichever sections were written, so the text ends in a
    // line break.
    return lines.join(QLatin1Char('\n'));
}

} // namespace digest

namespace notessheet {

// The instruction comes first, then the fixed rules, then the text after a blank line. The rules
// begin with a space, so the instruction should be a finished sentence, as rewriteInstruction's
// is.
QString rewritePrompt(const QString &instruction, const QString &text)
{
    return instruction
           + QStringLiteral(" Keep every fact, number and link. Use Markdown headings and bullets. Reply with the text "
                            "only, no preamble.")
           + QStringLiteral("\n\n") + text;
}

QString fileContent(const QString &text)
{
    return text + QLatin1Char('\n');
}

} // namespace notessheet
