/*
 * Fetches a snapshot as concurrent steps of one run, either whole or as a delta laid over the
 * previous snapshot, and words the notices for lists a search cut short. fetchSnapshot() announces
 * its steps, then spawns one coroutine per part into a task group. Each part writes its answer
 * into an optional owned by fetchSnapshot(), and these are read only once the group has been
 * waited for. The step ids tie everything together: they name the steps, select the search texts
 * and address the totals. A delta ends in applyingChanges(), or starts over as a full fetch when
 * its searches were cut short.
 */
#include "org/SnapshotFetch.h"

#include "foundation/Dates.h"
#include "foundation/Logging.h"

#include "org/OrgListQuery.h"
#include "org/PeopleQueries.h"
#include "org/SearchPaging.h"
#include "org/SnapshotQueries.h"

#include <QHash>
#include <QLocale>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <utility>

namespace {

// The ids of the search steps are also the keys of the map snapshotSearches() returns, where they
// are spelled out again as literals. With a mismatch, searches.value() would hand a part an empty
// query without any error.
const QString membersStep = QStringLiteral("members");
const QString teamsStep = QStringLiteral("teams");
const QString openStep = QStringLiteral("open-prs");
const QString mergedStep = QStringLiteral("merged-prs");
const QString issuesStep = QStringLiteral("issues");
const QString changedPullRequestsStep = QStringLiteral("changed-prs");
const QString changedIssuesStep = QStringLiteral("changed-issues");

// The most a step can count: what its fetch reads at most.
qint64 stepCap(const QString &id)
{
    // Every id other than these two is taken for a search, so a new step that does not search
    // needs its own branch here.
    if (id == membersStep)
        return orgqueries::memberLimit;
    if (id == teamsStep)
        return orgqueries::teamLimit;
    return orgqueries::searchLimit;
}

// The contains() check is what keeps the first of two items with the same id, because
// QHash::insert() replaces an existing value.
template<class Item>
void indexFirst(QHash<QString, Item> &map, const QList<Item> &items)
{
    for (const Item &item : items) {
        if (!map.contains(item.id))
            map.insert(item.id, item);
    }
}

// Items with equal updatedAt keep their incoming order, which is arbitrary for lists read out of a
// QHash.
template<class Item>
QList<Item> newestFirst(QList<Item> items)
{
    std::stable_sort(items.begin(), items.end(),
                     [](const Item &a, const Item &b) { return a.updatedAt > b.updatedAt; });
    return items;
}

// Counts the items actually held, not result.total, which can be far larger than what the search
// returned. The optional return type is the one runPart() expects of its counting function.
template<class Item>
std::optional<qint64> countOf(const SearchResult<Item> &result)
{
    return result.items.size();
}

template<class List>
std::optional<qint64> sizeOf(const List &list)
{
    return list.size();
}

// Runs one part as its step and keeps the result in `slot`.
template<class Result, class Fetch>
QCoro::Task<> runPart(SyncRun &run, QString id, CancellationToken token, Fetch fetch,
                      std::function<std::optional<qint64>(const Result &)> count, std::optional<Result> &slot)
{
    // `run` and `slot` are references kept across the suspension, so the caller has to keep both
    // alive until this task ends; fetchSnapshot() does so by waiting for its group. The id, token
    // and fetch are taken by value and live in the coroutine's own frame.
    auto step = run.performStep(
        std::move(id), token,
        [fetch = std::move(fetch), token](SyncContext::Step handle, SyncRun::Reporter report) {
            return fetch(RequestContext{token, std::move(handle)}, std::move(report));
        },
        std::move(count));
    // The slot is filled only after the step succeeded. If the step throws, the slot stays empty
    // and the exception goes on to the awaiting coroutine.
    slot.emplace(co_await std::move(step));
}

// Failures that are about the whole run rather than one request: GitHub fell silent, or refused
// the token. A part that can otherwise do without its answer passes these on.
bool endsTheRun(const std::exception_ptr &error)
{
    return APIError::timesOut(error) || APIError::refusesToken(error);
}

// Teams are a nicety: their failure becomes a warning instead of failing the fetch, unless it
// ends the run.
template<class Fetch>
QCoro::Task<> runTeamsPart(SyncRun &run, CancellationToken token, Fetch fetch, std::optional<QList<Team>> &slot,
                           std::optional<QString> &failure)
{
    // Only an AppError can be turned into a warning; an exception of another type passes straight
    // through.
    try {
        auto part = runPart<QList<Team>>(run, teamsStep, std::move(token), std::move(fetch), sizeOf<QList<Team>>, slot);
        co_await std::move(part);
    } catch (const AppError &error) {
        if (endsTheRun(std::current_exception()))
            throw;
        // From here the task ends normally, so the group sees no failure. `slot` stays empty, and
        // fetchSnapshot() turns `failure` into the snapshot's warning.
        failure = error.message();
    }
}

// Gives the steps their totals from one counts request. Without its answer the steps only lack
// their totals, and the log says why; a failure that ends the run ends it from here too.
QCoro::Task<> countSteps(GitHubAPI api, QMap<QString, QString> searches, std::optional<QString> organisation,
                         OwnerKind owner, SyncRun &run, CancellationToken token)
{
    try {
        // The lambda may capture by reference because the parameters live in this coroutine's
        // frame, which lasts until the await below has finished.
        auto counting = run.perform([&](SyncContext::Step handle) {
            return fetchCounts(api, searches, organisation, owner, RequestContext{token, std::move(handle)});
        });
        const QMap<QString, qint64> counts = co_await std::move(counting);
        // The total is held to what the step can reach: with a limit of 1,000, a search matching
        // 8,144 items gets a total of 1,000, since its count would otherwise stop far short of the
        // end.
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            run.setStepTotal(it.key(), std::min(stepCap(it.key()), it.value()));
    } catch (const AppError &error) {
        if (endsTheRun(std::current_exception()))
            throw;
        qCWarning(lcOrg).noquote() << "the totals of the snapshot's steps could not be read:" << error.message();
    }
}

// The comparison is strict, so exactly 1,000 matches under a limit of 1,000 make a complete list.
// A missing total counts as not truncated.
bool isTruncated(const std::optional<qint64> &total)
{
    return total && *total > orgqueries::searchLimit;
}

// A search that matched more than it can return: its step says how much the list holds, and the
// snapshot keeps the whole count. None for a complete list.
template<class Item>
std::optional<qint64> matchedBeyondCap(SyncRun &run, const QString &stepId, const SearchResult<Item> &result)
{
    // Reads result.items.size() for the note, so it has to run before the caller moves the items
    // out.
    if (!isTruncated(result.total))
        return std::nullopt;
    const QLocale locale;
    const QString note = showingOf(result.items.size(), *result.total, locale)
                       + QStringLiteral(" (GitHub's search stops at %1)").arg(locale.toString(orgqueries::searchLimit));
    // An existing detail is kept in front. The merged step, with 14 days and an English locale,
    // ends up as "Last 14 days · Showing 1,000 of 8,144 (GitHub's search stops at 1,000)".
    run.updateStep(stepId, [&note](SyncStep &step) {
        step.detail = step.detail ? *step.detail + QStringLiteral(" · ") + note : note;
    });
    return result.total;
}

// A delta cannot recount a list its search could not return whole: the count of the last full
// fetch stands while the list is still shorter.
std::optional<qint64> carriedMatch(const std::optional<qint64> &previous, qsizetype listSize)
{
    // With a previous count of 1,501, a list of 1,003 entries still carries 1,501, while a list
    // grown to 1,501 gives none and counts as complete. A previous snapshot without a count never
    // gains one here.
    return previous && *previous > listSize ? previous : std::nullopt;
}

} // namespace

QString showingOf(qint64 shown, qint64 matched, const QLocale &locale)
{
    return QStringLiteral("Showing %1 of %2").arg(locale.toString(shown), locale.toString(matched));
}

namespace {

// `matched` is set only for a list known to be cut short, so its presence alone decides whether a
// line is added; the two numbers are not compared.
void addShortfall(QStringList &lines, const std::optional<qint64> &matched, qsizetype shown, const QString &what,
                  const QLocale &locale)
{
    if (matched)
        lines.push_back(showingOf(shown, *matched, locale) + u' ' + what);
}

} // namespace

QStringList pullRequestShortfalls(const OrgSnapshot &snapshot, const QLocale &locale)
{
    QStringList lines;
    addShortfall(lines, snapshot.openPullRequestsMatched, snapshot.openPullRequests.size(), QStringLiteral("open pull requests"),
                 locale);
    addShortfall(lines, snapshot.mergedPullRequestsMatched, snapshot.mergedPullRequests.size(),
                 QStringLiteral("pull requests merged in the last %1 days").arg(locale.toString(snapshot.lookbackDays)), locale);
    return lines;
}

QStringList snapshotShortfalls(const OrgSnapshot &snapshot, const QLocale &locale)
{
    // Extends the pull request lines instead of building its own, which keeps the order and
    // wording of both lists the same.
    QStringList lines = pullRequestShortfalls(snapshot, locale);
    addShortfall(lines, snapshot.issuesMatched, snapshot.issues.size(), QStringLiteral("open issues"), locale);
    return lines;
}

QString searchLimitNotice(const QString &shortfall, const QLocale &locale)
{
    // arg() binds to the literal before the two strings are joined, so a percent sign inside
    // `shortfall` is left as it is.
    return shortfall + QStringLiteral(". GitHub's search returns at most %1 at once.").arg(locale.toString(orgqueries::searchLimit));
}

// Works only on its arguments and touches no run or other shared state, which is what lets
// fetchSnapshot() call it on a worker thread.
SnapshotLists applyingChanges(const OrgSnapshot &previous, const SnapshotChanges &changes, const QDateTime &cutoff)
{
    QHash<QString, PullRequest> open;
    QHash<QString, PullRequest> merged;
    QHash<QString, Issue> issues;
    indexFirst(open, previous.openPullRequests);
    indexFirst(merged, previous.mergedPullRequests);
    indexFirst(issues, previous.issues);

    for (const PullRequest &pr : changes.pullRequests) {
        // Both lists are updated for each change, so an entry cannot stay in its old one. A pull
        // request that was open and is now "MERGED" leaves `open` and enters `merged`; one closed
        // without merging fails both tests and leaves both.
        if (pr.state == QLatin1String("OPEN"))
            open.insert(pr.id, pr);
        else
            open.remove(pr.id);
        if (pr.state == QLatin1String("MERGED"))
            merged.insert(pr.id, pr);
        else
            merged.remove(pr.id);
    }
    for (const Issue &issue : changes.issues) {
        if (issue.state == QLatin1String("OPEN"))
            issues.insert(issue.id, issue);
        else
            issues.remove(issue.id);
    }

    SnapshotLists lists;
    lists.openPullRequests = newestFirst(open.values());
    QList<PullRequest> recent;
    // The cutoff is applied to carried entries too, because the window moves on between fetches:
    // when it advances from 1 March to 2 March, a pull request merged on 1 March drops out. It
    // also removes old merges that the delta brought in only because they were updated lately.
    // std::as_const keeps the loop from detaching the hash.
    for (const PullRequest &pr : std::as_const(merged)) {
        if (pr.mergedAt && *pr.mergedAt >= cutoff)
            recent.push_back(pr);
    }
    lists.mergedPullRequests = newestFirst(std::move(recent));
    lists.issues = newestFirst(issues.values());
    return lists;
}

QCoro::Task<OrgSnapshot> fetchSnapshot(GitHubAPI api, QString login, OwnerKind owner, qint64 lookbackDays,
                                       std::optional<OrgSnapshot> previous, SnapshotPlan plan, SyncRun &run,
                                       CancellationToken token, SnapshotClock clock)
{
    // The clock is read once, before any request, so the cutoff and the snapshot's times all rest
    // on the same moment.
    const QDateTime now = clock.now();
    const QDateTime cutoff = orgqueries::snapshotCutoff(now, lookbackDays, clock.zone);
    // Without a previous snapshot there are no people to carry over and no lists to merge into, so
    // both choices of the plan are overridden. The later code relies on this: whenever
    // `changesSince` is set or `people` is false, `previous` holds a value and may be
    // dereferenced.
    const bool people = plan.people || !previous;
    const std::optional<QDateTime> changesSince = previous ? plan.changesSince : std::nullopt;

    // The conditions here and at the next test must stay the same as those around the spawns
    // below, or a part would run under a step that was never added.
    if (people) {
        run.addStep(membersStep, QStringLiteral("Members"));
        run.addStep(teamsStep, QStringLiteral("Teams"));
    }
    if (!changesSince) {
        run.addStep(openStep, QStringLiteral("Open PRs"));
        run.addStep(mergedStep, QStringLiteral("Merged PRs"),
                    QStringLiteral("Last %1 days").arg(lookbackDays));
        run.addStep(issuesStep, QStringLiteral("Open issues"));
    } else {
        const QString detail = QStringLiteral("Changed since ")
                             + dates::shortTime(changesSince->toTimeZone(clock.zone).time());
        run.addStep(changedPullRequestsStep, QStringLiteral("Pull requests"), detail);
        run.addStep(changedIssuesStep, QStringLiteral("Issues"), detail);
    }
    // The delta searches do not use the cutoff; applyingChanges() enforces it on their results
    // instead.
    const QMap<QString, QString> searches = orgqueries::snapshotSearches(login, owner, cutoff, changesSince);

    // These slots are declared outside the group's block so that they outlive the tasks writing to
    // them. Each is written by a single part, and those of the mode not chosen stay empty.
    std::optional<QList<Person>> members;
    std::optional<QList<Team>> teams;
    std::optional<QString> teamsFailure;
    std::optional<SearchResult<PullRequest>> openPullRequests;
    std::optional<SearchResult<PullRequest>> mergedPullRequests;
    std::optional<SearchResult<Issue>> openIssues;
    std::optional<SearchResult<PullRequest>> changedPullRequests;
    std::optional<SearchResult<Issue>> changedIssues;

    // The outer lambda is called only within this function and may refer to `api`. The one it
    // returns is run from inside a part's coroutine, so it holds its own copies of `api` and the
    // query.
    const auto pullRequestSearch = [&api](QString query) {
        return [api, query](RequestContext ctx, SyncRun::Reporter report) {
            return searchPullRequests(api, query, std::move(ctx), std::move(report));
        };
    };
    const auto issueSearch = [&api](QString query) {
        return [api, query](RequestContext ctx, SyncRun::Reporter report) {
            return searchIssues(api, query, std::move(ctx), std::move(report));
        };
    };

    {
        // Parts get the group's token rather than the caller's, so the failure of one can cancel
        // the others.
        TaskGroup group(token);
        // Step totals: one request for all of them, charged to the run itself, sent beside the
        // parts rather than before them. Without them the steps only lack their totals.
        group.spawn(countSteps(api, searches, people ? std::optional<QString>(login) : std::nullopt, owner, run,
                               group.token()));
        // The same flag decided above whether the counts request got a login, so member and team
        // totals are asked for only when these steps exist.
        if (people) {
            group.spawn(runPart<QList<Person>>(
                run, membersStep, group.token(),
                [api, login, owner](RequestContext ctx, SyncRun::Reporter report) {
                    return fetchMembers(api, login, owner, std::move(ctx), std::move(report));
                },
                sizeOf<QList<Person>>, members));
            group.spawn(runTeamsPart(
                run, group.token(),
                [api, login, owner](RequestContext ctx, SyncRun::Reporter report) {
                    return fetchTeams(api, login, owner, std::move(ctx), std::move(report));
                },
                teams, teamsFailure));
        }
        if (!changesSince) {
            group.spawn(runPart<SearchResult<PullRequest>>(run, openStep, group.token(),
                                                           pullRequestSearch(searches.value(openStep)),
                                                           countOf<PullRequest>, openPullRequests));
            group.spawn(runPart<SearchResult<PullRequest>>(run, mergedStep, group.token(),
                                                           pullRequestSearch(searches.value(mergedStep)),
                                                           countOf<PullRequest>, mergedPullRequests));
            group.spawn(runPart<SearchResult<Issue>>(run, issuesStep, group.token(),
                                                     issueSearch(searches.value(issuesStep)), countOf<Issue>,
                                                     openIssues));
        } else {
            group.spawn(runPart<SearchResult<PullRequest>>(run, changedPullRequestsStep, group.token(),
                                                           pullRequestSearch(searches.value(changedPullRequestsStep)),
                                                           countOf<PullRequest>, changedPullRequests));
            group.spawn(runPart<SearchResult<Issue>>(run, changedIssuesStep, group.token(),
                                                     issueSearch(searches.value(changedIssuesStep)), countOf<Issue>,
                                                     changedIssues));
        }
        // A part's failure leaves the function here, before any slot is read. That is why the
        // slots of the chosen mode are dereferenced below without a check, all but `teams`, whose
        // failure does not arrive this way.
        auto waiting = group.wait();
        co_await std::move(waiting);
    }

    OrgSnapshot snapshot;
    snapshot.orgLogin = login;
    snapshot.fetchedAt = now;
    snapshot.lookbackDays = lookbackDays;
    if (people) {
        snapshot.peopleFetchedAt = now;
        snapshot.members = std::move(*members);
        if (teams)
            snapshot.teams = std::move(*teams);
        if (teamsFailure)
            snapshot.warnings.push_back(QStringLiteral("Teams unavailable: ") + *teamsFailure);
    } else if (previous) {
        // The warnings travel with the people: a "Teams unavailable" from the last people fetch
        // stays until members and teams are fetched again.
        snapshot.peopleFetchedAt = previous->peopleFetchedAt;
        snapshot.members = previous->members;
        snapshot.teams = previous->teams;
        snapshot.warnings = previous->warnings;
    }

    if (!changesSince) {
        snapshot.fullFetchedAt = now;
        // The three counts come before the moves below, since matchedBeyondCap() still needs the
        // size of each list.
        snapshot.openPullRequestsMatched = matchedBeyondCap(run, openStep, *openPullRequests);
        snapshot.mergedPullRequestsMatched = matchedBeyondCap(run, mergedStep, *mergedPullRequests);
        snapshot.issuesMatched = matchedBeyondCap(run, issuesStep, *openIssues);
        snapshot.openPullRequests = std::move(openPullRequests->items);
        snapshot.mergedPullRequests = std::move(mergedPullRequests->items);
        snapshot.issues = std::move(openIssues->items);
        co_return snapshot;
    }

    // If 1,200 pull requests changed and only 1,000 came back, merging would leave the other 200
    // stale with nothing to show it.
    if (isTruncated(changedPullRequests->total) || isTruncated(changedIssues->total)) {
        // Too much changed to merge: fetch everything instead, keeping the people of this call.
        OrgSnapshot interim = std::move(snapshot);
        // `interim` serves as the previous snapshot of the nested call, which takes the members,
        // teams, their fetch time and the warnings from it.
        interim.fetchedAt = previous->fetchedAt;
        interim.fullFetchedAt = previous->fullFetchedAt;
        interim.lookbackDays = previous->lookbackDays;
        interim.openPullRequests = previous->openPullRequests;
        interim.mergedPullRequests = previous->mergedPullRequests;
        interim.issues = previous->issues;
        // A plan without changesSince always takes the full path, so this recursion goes one level
        // deep at most. The nested call reads the clock again: fetchedAt and the cutoff are those
        // of the restart, while peopleFetchedAt keeps the time of the first attempt.
        auto full = fetchSnapshot(std::move(api), std::move(login), owner, lookbackDays, std::move(interim),
                                  SnapshotPlan{false, std::nullopt}, run, std::move(token), std::move(clock));
        co_return co_await std::move(full);
    }

    // Merged on a worker over a copy that shares the lists: a large organisation's thousand pull
    // requests and issues, indexed and sorted again, take longer than a frame, and the reply that
    // brought the last page would hold the window for them.
    QFuture<SnapshotLists> applying = QtConcurrent::run(
        [held = *previous, changes = SnapshotChanges{std::move(changedPullRequests->items), std::move(changedIssues->items), false},
         cutoff] { return applyingChanges(held, changes, cutoff); });
    SnapshotLists lists = co_await std::move(applying);
    // A delta does not count as a full fetch, so the time of the last one is carried along
    // unchanged.
    snapshot.fullFetchedAt = previous->fullFetchedAt;
    snapshot.openPullRequests = std::move(lists.openPullRequests);
    snapshot.mergedPullRequests = std::move(lists.mergedPullRequests);
    snapshot.issues = std::move(lists.issues);
    // Compares with the size of the merged list, so it has to follow the assignments above.
    snapshot.openPullRequestsMatched = carriedMatch(previous->openPullRequestsMatched, snapshot.openPullRequests.size());
    snapshot.mergedPullRequestsMatched
        = carriedMatch(previous->mergedPullRequestsMatched, snapshot.mergedPullRequests.size());
    snapshot.issuesMatched = carriedMatch(previous->issuesMatched, snapshot.issues.size());
    co_return snapshot;
}
