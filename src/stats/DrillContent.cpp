/*
 * Turns a chosen delivery number into what a drill column lists: a title, a help text and sections
 * of rows. The content function picks a case by the drill's kind, takes the matching pull
 * requests, issues or review outcomes from the metrics or the workload, and hands them to a
 * section builder. Issues behind an investment number take an extra step: they are computed first
 * from the issue history, then passed in. After a refresh, hidden rows that dropped out can be
 * carried over from the content on screen, and a chosen row is finally mapped to the selection it
 * opens.
 */
#include "stats/DrillContent.h"

#include "issues/ItemSelections.h"
#include "org/OrgSelections.h"

#include "investments/InvestmentBalance.h"

#include "metrics/PullRequestTiming.h"
#include "details/SnapshotItems.h"
#include "ui/RelativeDateText.h"

#include <algorithm>

namespace drills {

namespace {

// Pairs each pull request with the value at the same index, so the section's values must be at
// least as long as its pull requests and in the same order.
Section mergedSection(const PullRequestSection &section, const QDateTime &now)
{
    Section out{section.title, {}};
    for (qsizetype i = 0; i < section.pullRequests.size(); ++i) {
        const MetricPullRequest &pr = section.pullRequests[i];
        out.rows.append({Row::Leads::PullRequest, pr.id, pr.title, mergedCaption(pr, now), section.values[i], pr.url.toUrl()});
    }
    return out;
}

Section outcomeSection(const QString &title, const QList<ReviewRequestOutcome> &outcomes, bool showsReviewer,
                       const QDateTime &now)
{
    Section out{title, {}};
    for (const ReviewRequestOutcome &outcome : outcomes) {
        Row row{Row::Leads::PullRequest, outcome.pr.id, outcome.pr.title, mergedCaption(outcome.pr, now),
                responseTime(outcome), outcome.pr.url.toUrl()};
        row.below = outcomeCaption(outcome, showsReviewer);
        // The first part of the outcome caption becomes the name and leaves the rest as the line
        // below, so a caption of three parts keeps two. The empty check matters because takeFirst
        // must not be called on an empty list.
        if (showsReviewer && !row.below.isEmpty())
            row.belowName = row.below.takeFirst();
        out.rows.append(row);
    }
    return out;
}

// The pointers are dereferenced unchecked, so none may be null. An empty list still gives a titled
// section with no rows.
Section openSection(const QList<const PullRequest *> &pulls, const QDateTime &now)
{
    Section out{QStringLiteral("Pull requests"), {}};
    for (const PullRequest *pr : pulls)
        out.rows.append({Row::Leads::PullRequest, pr->id, pr->title, {}, std::nullopt, pr->url.toUrl(), {},
                         itemrows::pullRequest(*pr, now)});
    return out;
}

} // namespace

// Returns the caption in parts, not as one string: repo "app", number 42 and author "ana" give
// "app#42", "by ana", the dot, then the merge date. Without an author the second part is left out.
QStringList mergedCaption(const MetricPullRequest &pr, const QDateTime &now)
{
    QStringList caption{pr.repo + u'#' + QString::number(pr.number)};
    if (pr.author)
        caption.append(QStringLiteral("by ") + pr.author->login);
    caption.append(QStringLiteral("\u00b7"));
    caption.append(QStringLiteral("merged ") + relative::dateText(pr.mergedAt, now, IsoCalendar::shared().zone));
    return caption;
}

// Recomputes the balance for the drill's own range and period, then asks it for the issues behind
// the drill. Without a history the list is empty.
QList<IssueRecord> investmentIssues(const InvestmentBalance::Drill &drill, const IssueHistory *history,
                                    const OrgConfig &settings, const Team *team, const QDateTime &now)
{
    if (!history)
        return {};
    return InvestmentBalance::compute(*history, settings, team, drill.range, drill.period, now).drillIssues(drill);
}

Section investmentSection(QList<IssueRecord> issues, const Workload *workload, const QUrl &webRoot)
{
    issues = investmentlists::ordered(std::move(issues));
    // Built once and shared by all rows; without a workload it gets a null source.
    const itemrows::LoginPictures pictures(workload ? &workload->source() : nullptr, webRoot);
    Section out{QStringLiteral("Issues"), {}};
    // The shared row carries the reference, author and state; a caption would be a second line.
    for (const IssueRecord &issue : std::as_const(issues))
        out.rows.append({Row::Leads::IssueReference, issue.id, issue.title, {}, std::nullopt, issue.url.toUrl(),
                         IssueReference{{}, issue.id, issue.number, issue.title, issue.repo, issue.url.toUrl()},
                         itemrows::issueRecord(issue, pictures)});
    return out;
}

// Without a workload, the open, stale, awaiting and unassigned kinds still get their section, just
// with no rows. The investment issues are read only for the investment kind, so the caller must
// have them ready by then.
Content content(const MetricDrill &drill, const OrgMetrics *metrics, const Workload *workload, const QDateTime &now,
                const IsoCalendar &calendar, const QList<IssueRecord> &investmentIssues, const QUrl &webRoot)
{
    Content content{drill.title(), drill.help(), {}};
    using K = MetricDrill::Kind;
    switch (drill.kind()) {
    case K::OpenPullRequests:
        content.sections.append(openSection(workload ? workload->openPullRequests() : QList<const PullRequest *>{}, now));
        break;
    case K::StalePullRequests: {
        QList<const PullRequest *> stale;
        if (workload) {
            for (const PullRequest *pr : workload->openPullRequests()) {
                if (isStale(*pr, now))
                    stale.append(pr);
            }
        }
        content.sections.append(openSection(stale, now));
        break;
    }
    case K::AwaitingFirstReview:
        content.sections.append(openSection(workload ? workload->awaitingFirstReview() : QList<const PullRequest *>{}, now));
        break;
    case K::UnassignedIssues: {
        Section issues{QStringLiteral("Issues"), {}};
        if (workload) {
            for (const Issue *issue : workload->unassignedIssues()) {
                const qsizetype linked = workload->linkedPullRequests(*issue).size();
                issues.rows.append({Row::Leads::Issue, issue->id, issue->title, {}, std::nullopt, issue->url.toUrl(), {},
                                    itemrows::issue(*issue, linked)});
            }
        }
        content.sections.append(issues);
        break;
    }
    case K::Merged:
        content.sections.append(mergedSection(merged(metrics), now));
        break;
    case K::CycleTime:
        content.sections.append(mergedSection(byCycleTime(metrics), now));
        break;
    case K::TimeToFirstReview:
        content.sections.append(mergedSection(byFirstReview(metrics), now));
        break;
    case K::MergedWithoutReview:
        content.sections.append(mergedSection(withoutReview(metrics), now));
        break;
    case K::Stage:
        content.sections.append(mergedSection(byStage(metrics, drill.cycleStage().value_or(CycleStage::Coding)), now));
        break;
    case K::Repo:
        content.sections.append(mergedSection(ofRepo(metrics, drill.text()), now));
        break;
    case K::Week:
        content.sections.append(mergedSection(ofWeek(metrics, drill.weekStart().value_or(QDateTime()), calendar), now));
        break;
    case K::PersonStats: {
        const PersonLists lists = person(metrics, drill.text());
        // This section has no title, and its single row leads to the person named by the drill's
        // text.
        content.sections.append({std::nullopt, {{Row::Leads::Person, drill.text(), QStringLiteral("Current work"), {}, std::nullopt, {}}}});
        Section waiting{QStringLiteral("Waiting on them now"), {}};
        for (const PendingReview &pending : lists.waiting) {
            waiting.rows.append({Row::Leads::PullRequest, pending.pr.id, pending.pr.title,
                                 {QStringLiteral("Asked ") + relative::dateText(pending.since, now, calendar.zone)},
                                 std::nullopt, pending.pr.url.toUrl(), {}, itemrows::pullRequest(pending.pr, now)});
        }
        content.sections.append(waiting);
        // The drill is already about one person, so the reviewer's name is not split out here,
        // unlike in the list of unanswered requests, which is not limited to one person.
        content.sections.append(outcomeSection(QStringLiteral("Review requests not answered"), lists.notAnswered, false, now));
        content.sections.append(outcomeSection(QStringLiteral("Review requests answered"), lists.answered, false, now));
        content.sections.append(mergedSection(lists.merged, now));
        break;
    }
    case K::UnansweredRequests:
        content.sections.append(outcomeSection(QStringLiteral("Not answered"), unanswered(metrics), true, now));
        break;
    case K::Investment:
        content.sections.append(investmentSection(investmentIssues, workload, webRoot));
        break;
    }
    return content;
}

// Works on its own copy of the fresh content and walks only the fresh sections, so a section that
// is gone from it does not come back, even if it held hidden rows.
Content keepingHiddenRows(Content fresh, const Content &shown, const std::function<bool(const QString &)> &isHidden)
{
    for (Section &section : fresh.sections) {
        // Sections are matched by title, and two untitled ones count as equal. With repeated
        // titles the first shown section is used.
        const auto before = std::find_if(shown.sections.cbegin(), shown.sections.cend(),
                                         [&](const Section &old) { return old.title == section.title; });
        if (before == shown.sections.cend())
            continue;
        for (qsizetype at = 0; at < before->rows.size(); ++at) {
            const Row &row = before->rows[at];
            // Rows are compared by target alone. Rows put back earlier in this loop count too, so
            // a target shown twice is restored once.
            const bool listed = std::any_of(section.rows.cbegin(), section.rows.cend(),
                                            [&](const Row &kept) { return kept.target == row.target; });
            if (listed || !isHidden(row.target))
                continue;
            // Going through the old rows in ascending order keeps restored rows near their old
            // places. With A, B, C, D shown, B and D hidden and A, C fresh, B goes in at 1 and D
            // at 3, giving A, B, C, D. The minimum caps the position at the end when the fresh
            // list is shorter. The row put back is the old one, with its old texts.
            section.rows.insert(std::min(at, section.rows.size()), row);
        }
    }
    return fresh;
}

// An issue reference passes on the row's whole reference, while the other kinds need only the
// target. The return after the switch covers a value outside the listed kinds.
DetailSelection destination(const Row &row)
{
    switch (row.leads) {
    case Row::Leads::PullRequest: return PullRequestSelection{row.target};
    case Row::Leads::Issue: return IssueSelection{row.target};
    case Row::Leads::Person: return PersonSelection{row.target};
    case Row::Leads::IssueReference: return IssueReferenceSelection{row.reference};
    }
    return PullRequestSelection{row.target};
}

} // namespace drills
