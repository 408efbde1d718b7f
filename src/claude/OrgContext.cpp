/*
 * Turns the data held in Inputs into a map of file names to finished bytes; saving them is left to
 * the caller. files() drives it all: each optional input that is set becomes one JSON file, with a
 * helper such as person(), issueRow() or span() building each record and pretty() printing the
 * result. Optional members become keys only when they hold a value, so a missing key means "not
 * known" rather than zero or empty. No state is kept between calls.
 */
#include "claude/OrgContext.h"

#include "investments/InvestmentResolution.h"
#include "org/RepoProject.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace orgcontext {

namespace {

// Every time in the files goes through here, so all are in UTC: 14:30 at +02:00 is written as
// 12:30 with a trailing Z. An invalid moment gives an empty string.
QString date(const QDateTime &moment)
{
    return moment.toUTC().toString(Qt::ISODate);
}

// Indented, one member a line; QJsonObject keeps its keys sorted and never escapes slashes.
QByteArray pretty(const QJsonValue &value)
{
    // QJsonDocument takes either an array or an object, hence the two branches. A value that is
    // neither would be printed as an empty object, because toObject() falls back to one.
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Indented)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented);
}

// Used for a person's own pull requests and for those waiting on their review, so both lists have
// the same shape. "author" and "review" appear only when set, while "reviewers" is always there,
// if need be as an empty array.
QJsonObject pullRequest(const PullRequest &pr)
{
    QJsonObject object{{"repo", pr.repo},
                       {"number", pr.number},
                       {"title", pr.title},
                       {"url", pr.url.toString()},
                       {"draft", pr.isDraft},
                       {"created", date(pr.createdAt)},
                       {"updated", date(pr.updatedAt)},
                       {"additions", pr.additions},
                       {"deletions", pr.deletions}};
    if (pr.author)
        object.insert(QLatin1String("author"), pr.author->login);
    if (pr.reviewDecision)
        object.insert(QLatin1String("review"), reviewStateText(*pr.reviewDecision));
    QJsonArray reviewers;
    for (const Person &reviewer : pr.requestedReviewers)
        reviewers.append(reviewer.login);
    object.insert(QLatin1String("reviewers"), reviewers);
    return object;
}

// Pull requests are written as full objects, but assigned issues only as one string each, such as
// "owner/name#12 Fix login"; the details of an issue belong to issues.json.
QJsonObject person(const PersonLoad &load)
{
    QJsonArray open, waiting, assigned;
    for (const PullRequest &pr : load.pullRequests)
        open.append(pullRequest(pr));
    for (const PullRequest &pr : load.reviewRequests)
        waiting.append(pullRequest(pr));
    for (const Issue &issue : load.issues)
        assigned.append(issue.repo + u'#' + QString::number(issue.number) + u' ' + issue.title);
    QJsonObject object{{"login", load.person.login},
                       {"openPRs", open},
                       {"reviewsWaiting", waiting},
                       {"assignedIssues", assigned},
                       {"mergedRecently", load.merged}};
    if (load.person.name)
        object.insert(QLatin1String("name"), *load.person.name);
    return object;
}

// The issue's category as the investments page places it: a choice by hand, the rules, GitHub's
// value under label or board-field tracking, then the parent's.
std::optional<QString> investment(const IssueRecord &record, const IssueRecord *parent, const InvestmentConfig &config)
{
    // A placement may come back without a category, so both levels are tested. Either way the
    // result is none and issueRow() leaves out "investment".
    const std::optional<investments::Placement> placed = investments::categoryAndSource(config, record, parent);
    if (!placed || !placed->category)
        return std::nullopt;
    return placed->category->name;
}

// `all` is the whole history keyed by issue id, not just the issues that get a row, so a parent in
// an excluded repository is still found for its number and for the category.
QJsonObject issueRow(const IssueRecord &record, const QMap<QString, IssueRecord> &all, const InvestmentConfig &config)
{
    QJsonArray linked;
    // Each linked pull request becomes its address, a space and its state in lower case.
    for (const IssueLinkedPullRequest &pr : record.linkedPullRequests)
        linked.append(pr.url.toString() + u' ' + pr.state.toLower());
    QJsonObject row{{"repo", record.repo},
                    {"number", record.number},
                    {"title", record.title},
                    {"url", record.url.toString()},
                    {"open", record.isOpen()},
                    {"assignees", QJsonArray::fromStringList(record.assignees)},
                    {"labels", QJsonArray::fromStringList(record.labels)},
                    {"created", date(record.createdAt)},
                    {"pullRequests", linked}};
    if (record.closedAt)
        row.insert(QLatin1String("closed"), date(*record.closedAt));
    if (record.stateReason)
        row.insert(QLatin1String("reason"), *record.stateReason);
    if (record.author)
        row.insert(QLatin1String("author"), *record.author);
    if (record.issueType)
        row.insert(QLatin1String("type"), *record.issueType);
    // The last entry counts as the current status, so statusChanges has to run from oldest to
    // newest. An issue without any change gets neither key.
    if (!record.statusChanges.isEmpty()) {
        row.insert(QLatin1String("status"), record.statusChanges.last().status);
        row.insert(QLatin1String("statusSince"), date(record.statusChanges.last().at));
    }
    // Stays null when there is no parent or the history does not hold it; the category is then
    // worked out from the issue alone.
    const IssueRecord *parent = nullptr;
    if (record.parentID) {
        const auto found = all.constFind(*record.parentID);
        if (found != all.cend()) {
            // Points into `all`, which is const and outlives this call, so no record is copied.
            parent = &*found;
            row.insert(QLatin1String("parent"), parent->number);
        }
    }
    if (const std::optional<QString> category = investment(record, parent, config))
        row.insert(QLatin1String("investment"), *category);
    return row;
}

// Serves both the current window and the previous one, which keeps their keys alike for
// comparison. Durations come in as seconds and leave as hours; the division is on doubles, so 5400
// becomes 1.5.
QJsonObject span(const DeliverySpan &period)
{
    QJsonObject stages;
    for (auto stage = period.stageMedianSeconds.cbegin(); stage != period.stageMedianSeconds.cend(); ++stage)
        stages.insert(stage.key(), stage.value() / 3600);
    QJsonObject repos, authors;
    for (auto repo = period.byRepo.cbegin(); repo != period.byRepo.cend(); ++repo)
        repos.insert(repo.key(), repo.value());
    for (auto author = period.byAuthor.cbegin(); author != period.byAuthor.cend(); ++author)
        authors.insert(author.key(), author.value());
    QJsonObject object{{"from", date(period.from)},
                       {"to", date(period.to)},
                       {"merged", period.merged},
                       {"stageMedianHours", stages},
                       {"byRepo", repos},
                       {"byAuthor", authors}};
    // Left out when there is no figure, so that a missing cycle time cannot be read as zero hours.
    if (period.cycleTimeSeconds)
        object.insert(QLatin1String("cycleTimeHours"), *period.cycleTimeSeconds / 3600);
    if (period.firstReviewSeconds)
        object.insert(QLatin1String("firstReviewHours"), *period.firstReviewSeconds / 3600);
    return object;
}

// The short form shared by "mergedWithoutReview" and largestPRs(), for example "owner/name#12 Fix
// login".
QString pullRequestLine(const MetricPullRequest &pr)
{
    return pr.repo + u'#' + QString::number(pr.number) + u' ' + pr.title;
}

// "issues" is written even when empty, whereas "domains" is left out then. The summary is tested
// here again, so this function does not depend on the filter in files().
QJsonObject document(const HarnessDocument &doc)
{
    QJsonObject object{{"path", doc.path},
                       {"kind", doc.kind},
                       {"title", doc.title},
                       {"issues", QJsonArray::fromStringList(doc.issues)},
                       {"tasks", doc.tasks},
                       {"tasksDone", doc.tasksDone}};
    if (doc.status)
        object.insert(QLatin1String("status"), *doc.status);
    if (doc.summary)
        object.insert(QLatin1String("summary"), *doc.summary);
    if (doc.owner)
        object.insert(QLatin1String("owner"), *doc.owner);
    if (!doc.domains.isEmpty())
        object.insert(QLatin1String("domains"), QJsonArray::fromStringList(doc.domains));
    return object;
}

} // namespace

// The list is fixed text and does not look at which files were written. A file name, or the week
// of time off, changed in files() has to be changed here as well.
QString readme(const QString &org, const QDateTime &now)
{
    return QStringLiteral("# ") + org + QStringLiteral(", as Dovrin sees it\n\n")
           + QStringLiteral("- workload.json: each person's open PRs, the reviews waiting on them, their assigned issues\n"
                            "- issues.json: the issue history (every open issue, and those closed recently), with board "
                            "status, parent, linked PRs and investment category\n"
                            "- delivery.json: merged-PR metrics for the stats window and the period before\n"
                            "- harness.json: plans, requirements and findings in the team's harness, with the issues "
                            "they're about\n"
                            "- time-off.json: booked time off from a week ago on\n\n")
           + QStringLiteral("Written ") + date(now) + u'.';
}

QStringList largestPRs(const QList<MetricPullRequest> &large)
{
    QStringList lines;
    // Takes the first ten as they come and does no sorting, so `large` must already be ordered
    // largest first. A shorter list is used whole. Size is additions plus deletions: 300 and 150
    // give "450 lines".
    for (const MetricPullRequest &pr : large.mid(0, 10))
        lines.append(pullRequestLine(pr) + QStringLiteral(", ") + QString::number(pr.additions + pr.deletions)
                     + QStringLiteral(" lines"));
    return lines;
}

QMap<QString, QByteArray> files(const Inputs &inputs)
{
    QMap<QString, QByteArray> files;
    // Tests whether a list was handed in, not whether it has entries: an empty one still writes
    // the file, holding an empty array. The same goes for issues and harness below.
    if (inputs.workload) {
        QJsonArray people;
        for (const PersonLoad &load : *inputs.workload)
            people.append(person(load));
        files.insert(QStringLiteral("workload.json"), pretty(people));
    }
    if (inputs.issues) {
        // Pointers keep the sort from moving whole records. They point into `inputs`, which is not
        // changed while they are in use.
        QList<const IssueRecord *> kept;
        for (const IssueRecord &record : inputs.issues->issues)
            if (!isRepoExcluded(record.repo, inputs.filters.excludedRepos, inputs.filters.focusRepos))
                kept.append(&record);
        // The map runs in order of issue id, which means little to a reader. Sorting by repository
        // and then by number as a number puts #9 before #10.
        std::sort(kept.begin(), kept.end(), [](const IssueRecord *a, const IssueRecord *b) {
            return a->repo != b->repo ? a->repo < b->repo : a->number < b->number;
        });
        QJsonArray rows;
        for (const IssueRecord *record : kept)
            rows.append(issueRow(*record, inputs.issues->issues, inputs.investments));
        files.insert(QStringLiteral("issues.json"), pretty(rows));
    }
    if (inputs.delivery) {
        QJsonArray unreviewed;
        for (const MetricPullRequest &pr : inputs.delivery->mergedWithoutReview)
            unreviewed.append(pullRequestLine(pr));
        QJsonObject delivery{{"window", span(inputs.delivery->window)},
                             {"mergedWithoutReview", unreviewed},
                             {"largestPRs", QJsonArray::fromStringList(largestPRs(inputs.delivery->large))}};
        // Only there when a previous period was given, so a reader can tell "no comparison" from a
        // period in which nothing was merged.
        if (inputs.delivery->previous)
            delivery.insert(QLatin1String("previous"), span(*inputs.delivery->previous));
        files.insert(QStringLiteral("delivery.json"), pretty(delivery));
    }
    if (inputs.harness) {
        QJsonArray documents;
        // The file is written even if no document passes this test; it then holds an empty array.
        for (const HarnessDocument &doc : *inputs.harness)
            if (doc.hasFrontMatter && doc.summary)
                documents.append(document(doc));
        files.insert(QStringLiteral("harness.json"), pretty(documents));
    }
    // Seven days in seconds (7 × 86400). Only the end of an absence is compared, so one still
    // running or yet to start is kept, as is one that ended exactly at the cut-off.
    const QDateTime cutOff = inputs.now.addSecs(-604800);
    QList<const Absence *> absences;
    for (const Absence &absence : inputs.timeOff)
        if (absence.end >= cutOff)
            absences.append(&absence);
    // Stable, so absences that start at the same moment keep the order in which they were handed
    // in.
    std::stable_sort(absences.begin(), absences.end(),
                     [](const Absence *a, const Absence *b) { return a->start < b->start; });
    QJsonArray timeOff;
    for (const Absence *absence : absences)
        timeOff.append(QJsonObject{{"login", absence->login},
                                   {"kind", absence->sick ? QStringLiteral("Sick") : QStringLiteral("Holiday")},
                                   {"from", date(absence->start)},
                                   {"to", date(absence->end)},
                                   {"note", absence->note}});
    // Outside any condition, unlike the files above: with nothing booked it holds an empty array.
    files.insert(QStringLiteral("time-off.json"), pretty(timeOff));
    files.insert(QStringLiteral("README.md"), readme(inputs.org, inputs.now).toUtf8());
    return files;
}

} // namespace orgcontext
