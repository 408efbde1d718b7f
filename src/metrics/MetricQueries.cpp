/*
 * Reads merged pull requests and weekly opened counts from GitHub's search and turns them into the
 * history's records. The functions in metricqueries build the query documents, search strings and
 * windows; searchMergedPullRequests sends the merged search page by page and passes each readable
 * node through makeMetricPullRequest. fetchMergedWindow reaches the search only through the
 * function it is given, and narrows from window to day to repository when GitHub reports more
 * matches than searchLimit. fetchOpenedPerWeek stands apart: it needs only a number per week, so
 * it fetches no records.
 */
#include "metrics/MetricQueries.h"

#include "github/GraphQLAt.h"
#include "org/RawRecords.h"
#include "org/SnapshotQueries.h"

#include <QJsonObject>
#include <QSet>

#include <algorithm>

namespace metricqueries {

const QString &pullRequestFragment()
{
    // makeMetricPullRequest tells bots and timeline events apart by __typename, so that selection
    // must stay wherever it stands here.
    static const QString fragment = QStringLiteral(
        "... on PullRequest {\n"
        "  id number title url createdAt mergedAt additions deletions\n"
        "  repository { nameWithOwner }\n"
        "  author { __typename login avatarUrl }\n"
        "  commits(first: 1) { nodes { commit { authoredDate } } }\n"
        "  timelineItems(itemTypes: [READY_FOR_REVIEW_EVENT, REVIEW_REQUESTED_EVENT, REVIEW_REQUEST_REMOVED_EVENT], first: 50) {\n"
        "    nodes {\n"
        "      __typename\n"
        "      ... on ReadyForReviewEvent { createdAt }\n"
        "      ... on ReviewRequestedEvent { createdAt requestedReviewer { ... on User { login } } }\n"
        "      ... on ReviewRequestRemovedEvent { createdAt requestedReviewer { ... on User { login } } }\n"
        "    }\n"
        "  }\n"
        "  reviews(first: 50) { nodes { state submittedAt author { __typename login avatarUrl } } }\n"
        "}");
    return fragment;
}

const QString &mergedSearchDocument()
{
    // Each arg() fills the lowest marker left: the page size goes into %1, then the fragment into
    // %2. The fragment goes in last, so its own text is not searched for markers.
    static const QString document = QStringLiteral("query($q: String!, $cursor: String) {\n"
                                                   "  search(query: $q, type: ISSUE, first: %1, after: $cursor) {\n"
                                                   "    issueCount\n"
                                                   "    pageInfo { hasNextPage endCursor }\n"
                                                   "    nodes { %2 }\n"
                                                   "  }\n"
                                                   "}")
                                        .arg(pageSize)
                                        .arg(pullRequestFragment());
    return document;
}

const QString &countDocument()
{
    // issueCount covers every match whatever the page size, so asking for one hit is enough.
    static const QString document
        = QStringLiteral("query($q: String!) { search(query: $q, type: ISSUE, first: 1) { issueCount } }");
    return document;
}

QString mergedSearch(QStringView login, OwnerKind owner, const QDateTime &from, const QDateTime &to)
{
    return ownerSearchQualifier(login, owner) + QStringLiteral(" archived:false is:pr is:merged merged:")
         + orgqueries::searchDate(from) + QStringLiteral("..") + orgqueries::searchDate(to);
}

QString createdSearch(QStringView login, OwnerKind owner, const QDateTime &from, const QDateTime &to)
{
    return ownerSearchQualifier(login, owner) + QStringLiteral(" archived:false is:pr created:")
         + orgqueries::searchDate(from) + QStringLiteral("..") + orgqueries::searchDate(to);
}

QString mergedSearchOnDays(QStringView scope, QDate first, QDate last)
{
    // Both ends of the range are included, so the same day twice searches that one day:
    // "repo:acme/web" with 6 May 2024 ends in "merged:2024-05-06..2024-05-06".
    return scope.toString() + QStringLiteral(" archived:false is:pr is:merged merged:") + first.toString(Qt::ISODate)
         + QStringLiteral("..") + last.toString(Qt::ISODate);
}

QList<SearchWindow> mergedSearchWindows(const IsoCalendar &calendar, const QDateTime &from, const QDateTime &to)
{
    QList<SearchWindow> windows;
    QDateTime start = calendar.startOfDay(from);
    while (start <= to) {
        // The end is the start of the seventh day, which suffices because searches take whole
        // dates. From 1 May 15:00 to 10 May 09:00 the windows are 1 May 00:00 to 7 May 00:00, then
        // 8 May 00:00 to 10 May 09:00.
        const QDateTime last = calendar.addDays(start, 6);
        windows.append({start, to < last ? to : last});
        const QDateTime next = calendar.addDays(start, 7);
        // A step that does not move forward would append the same window forever.
        if (next <= start)
            break;
        start = next;
    }
    return windows;
}

} // namespace metricqueries

namespace {

// The answer of the count document.
bool isBot(const RawMetricPullRequest::Author &author)
{
    // Only the account type decides: an automated account that GitHub types as "User" counts as a
    // person.
    return author.typeName == u"Bot";
}

} // namespace

MetricPullRequest makeMetricPullRequest(const RawMetricPullRequest &raw)
{
    MetricPullRequest pr;
    pr.id = raw.id;
    pr.number = raw.number;
    pr.title = raw.title;
    pr.url = raw.url;
    pr.repo = raw.repository.nameWithOwner;
    // Without an author the record keeps no person and authorIsBot stays false, and the check for
    // the author's own reviews below excludes nobody.
    if (raw.author) {
        pr.author = Person{raw.author->login, std::nullopt, raw.author->avatarUrl};
        pr.authorIsBot = isBot(*raw.author);
    }
    pr.createdAt = raw.createdAt;
    pr.mergedAt = raw.mergedAt;
    pr.additions = raw.additions;
    pr.deletions = raw.deletions;
    // The fragment asks for one commit only, so the first node is all there is; an empty list
    // leaves firstCommitAt unset.
    if (!raw.commits.nodes.isEmpty())
        pr.firstCommitAt = raw.commits.nodes.first().commit.authoredDate;

    if (raw.reviews) {
        for (const RawMetricPullRequest::Review &review : raw.reviews->nodes) {
            // The author's own comments, bots, drafts and unsent reviews are no review of the work.
            if (!review.author || isBot(*review.author))
                continue;
            if (raw.author && review.author->login == raw.author->login)
                continue;
            if (review.state == u"PENDING" || !review.submittedAt)
                continue;
            pr.reviews.append(MetricReview{review.author->login, review.state, *review.submittedAt});
        }
        // finalApproval() walks this list from the back and reviewerLogins() from the front, so
        // both depend on this order.
        std::stable_sort(pr.reviews.begin(), pr.reviews.end(),
                         [](const MetricReview &a, const MetricReview &b) { return a.submittedAt < b.submittedAt; });
    }

    // These pointers lead into raw's own nodes, which stay unchanged for the whole call. Events
    // that could not be decoded hold no value and are left out.
    QList<const RawMetricPullRequest::TimelineEvent *> events;
    for (const auto &item : raw.timelineItems.nodes) {
        if (item.value)
            events.append(&*item.value);
    }
    // An event without a time counts as the earliest of all.
    const auto timeOf = [](const RawMetricPullRequest::TimelineEvent *event) {
        return event->createdAt ? *event->createdAt : MetricsHistory::neverSynced();
    };
    std::stable_sort(events.begin(), events.end(),
                     [&timeOf](const auto *a, const auto *b) { return timeOf(a) < timeOf(b); });

    // Searching from the back finds the latest event first. Events without a time sort to the
    // front, so readyAt stays unset only if no ready-for-review event has a time.
    for (auto it = events.crbegin(); it != events.crend(); ++it) {
        if ((*it)->typeName == u"ReadyForReviewEvent") {
            pr.readyAt = (*it)->createdAt;
            break;
        }
    }
    // Requests and withdrawals are replayed in time order, so a withdrawal can only close a
    // request made before it. Team requests carry no login and are skipped.
    for (const RawMetricPullRequest::TimelineEvent *event : std::as_const(events)) {
        if (!event->requestedReviewer || !event->requestedReviewer->login || !event->createdAt)
            continue;
        const QString &login = *event->requestedReviewer->login;
        if (event->typeName == u"ReviewRequestedEvent") {
            pr.reviewRequests.append(MetricReviewRequest{login, *event->createdAt, std::nullopt});
        } else if (event->typeName == u"ReviewRequestRemovedEvent") {
            // A withdrawal closes the latest request of that person still standing.
            for (auto request = pr.reviewRequests.rbegin(); request != pr.reviewRequests.rend(); ++request) {
                // With requests for one person at 09:00 and 11:00, a withdrawal at 12:00 closes
                // the 11:00 one and a further withdrawal closes the 09:00 one. A withdrawal that
                // finds no open request changes nothing.
                if (request->login == login && !request->removedAt) {
                    request->removedAt = *event->createdAt;
                    break;
                }
            }
        }
    }
    return pr;
}

// The parameters are taken by value so that they live in the coroutine across its waits.
QCoro::Task<MergedSearchResult> searchMergedPullRequests(GitHubAPI api, QString query, RequestContext ctx,
                                                         GitHubAPI::ProgressCallback progress,
                                                         bool stopWhenOverLimit)
{
    MergedSearchResult result;
    std::optional<QString> cursor;
    qint64 nodes = 0;
    while (nodes < metricqueries::searchLimit) {
        QJsonObject variables = orgqueries::cursorVariables(cursor);
        variables.insert(QStringLiteral("q"), query);
        auto request = github::graphQLRetryingAt<PagedConnection<json::Lossy<RawMetricPullRequest>>, "search">(api,
            metricqueries::mergedSearchDocument(), std::move(variables), ctx);
        const PagedConnection<json::Lossy<RawMetricPullRequest>> search = co_await std::move(request);
        for (const auto &node : search.nodes) {
            if (nodes == metricqueries::searchLimit)
                break;
            // Unreadable nodes count too, since they use up GitHub's limit like the others: 40
            // pages of 25 reach 1000.
            ++nodes;
            if (node.value)
                result.pullRequests.append(makeMetricPullRequest(*node.value));
        }
        // A page without a count leaves the number from an earlier page in place.
        if (search.issueCount)
            result.matched = search.issueCount;
        // The total is capped at what can be read: 1240 matches are announced as 1000. Without a
        // count the total is unknown.
        if (progress)
            progress(nodes, result.matched ? std::optional(std::min(*result.matched, metricqueries::searchLimit))
                                           : std::nullopt);
        // This page's records are already in the result, so the caller gets a partial list
        // together with a count over the limit.
        if (stopWhenOverLimit && result.matched && *result.matched > metricqueries::searchLimit)
            break;
        // Without an end cursor the next request would start again at the first page.
        if (!search.pageInfo.hasNextPage || !search.pageInfo.endCursor)
            break;
        cursor = std::move(search.pageInfo.endCursor);
    }
    co_return result;
}

namespace {

bool overLimit(const MergedSearchResult &result)
{
    // Exactly 1000 matches still fit in one search. A missing count is taken as within the limit.
    return result.matched && *result.matched > metricqueries::searchLimit;
}

// Runs one search with progress counted on top of what the window has read so far.
QCoro::Task<MergedSearchResult> runSearch(const MergedSearchFunction &search, QString query, const RequestContext &ctx,
                                          qint64 readBefore, const std::function<void(qint64)> &progress,
                                          bool stopWhenOverLimit)
{
    GitHubAPI::ProgressCallback onPage;
    // With 300 records read before, a page that brings this search to 25 is reported as 325. The
    // search's own total is dropped because it covers only this part of the window.
    if (progress)
        onPage = [progress, readBefore](qint64 read, std::optional<qint64>) { progress(readBefore + read); };
    auto task = search(std::move(query), ctx, std::move(onPage), stopWhenOverLimit);
    co_return co_await std::move(task);
}

} // namespace

QCoro::Task<MergedWindowResult> fetchMergedWindow(MergedSearchFunction search, QString owner,
                                                  metricqueries::SearchWindow window, RequestContext ctx,
                                                  std::function<void(qint64 read)> progress)
{
    MergedWindowResult result;
    // Searches go by UTC day, so a window starting 6 May 00:00 at UTC+2 begins with 5 May, and
    // that whole day is searched.
    const QDate first = window.start.toUTC().date();
    const QDate last = window.end.toUTC().date();
    // Stopping early saves up to 39 further pages that the split below would read again.
    auto whole = runSearch(search, metricqueries::mergedSearchOnDays(owner, first, last), ctx, 0, progress, true);
    MergedSearchResult found = co_await std::move(whole);
    if (!overLimit(found)) {
        result.pullRequests = std::move(found.pullRequests);
        co_return result;
    }

    // More than one search returns: day by day, and a day with too many by repository. Records
    // read twice (a split that overlaps nothing still meets the same ids) are kept once.
    QSet<QString> seen;
    const auto keep = [&result, &seen](QList<MetricPullRequest> &records) {
        for (MetricPullRequest &record : records) {
            if (!seen.contains(record.id)) {
                // The id is noted before the record is moved away.
                seen.insert(record.id);
                result.pullRequests.append(std::move(record));
            }
        }
    };
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        // Here the search reads on past the limit, because its records supply the repository names
        // for the next split.
        auto daySearch = runSearch(search, metricqueries::mergedSearchOnDays(owner, day, day), ctx,
                                   qint64(result.pullRequests.size()), progress, false);
        MergedSearchResult onDay = co_await std::move(daySearch);
        if (!overLimit(onDay)) {
            keep(onDay.pullRequests);
            continue;
        }
        // The repositories this day's first thousand name; each is searched on its own.
        QStringList repos;
        // The names must be collected before keep() runs, since it moves records out of this list.
        for (const MetricPullRequest &record : std::as_const(onDay.pullRequests)) {
            if (!repos.contains(record.repo))
                repos.append(record.repo);
        }
        keep(onDay.pullRequests);
        qint64 covered = 0;
        bool complete = true;
        for (const QString &repo : std::as_const(repos)) {
            auto repoSearch = runSearch(search, metricqueries::mergedSearchOnDays(QStringLiteral("repo:") + repo, day, day),
                                        ctx, qint64(result.pullRequests.size()), progress, false);
            MergedSearchResult inRepo = co_await std::move(repoSearch);
            // A repository over the limit still adds the records it returned, but marks the day as
            // incomplete.
            complete = complete && !overLimit(inRepo);
            covered += inRepo.matched.value_or(qint64(inRepo.pullRequests.size()));
            keep(inRepo.pullRequests);
        }
        // If the day matched 1500 and its repositories 900 and 500, the sum of 1400 shows that
        // some repository was not among the names, so the day is listed. Its records found so far
        // stay in the result. The count is set here, as overLimit() was true.
        if (!complete || covered < *onDay.matched)
            result.uncoveredDays.append(day);
    }
    co_return result;
}

QCoro::Task<QMap<QDateTime, qint64>> fetchOpenedPerWeek(GitHubAPI api, QString login, OwnerKind owner,
                                                        QList<QDateTime> weeks, IsoCalendar calendar,
                                                        RequestContext ctx,
                                                        std::function<void(qint64 done, qint64 of)> progress)
{
    QMap<QDateTime, qint64> counts;
    for (const QDateTime &week : std::as_const(weeks)) {
        // The range includes both ends, so six days on makes a full week: Monday 6 May to Sunday
        // 12 May. Seven would count the next Monday in two weeks.
        const QDateTime lastDay = calendar.addDays(week, 6);
        const QJsonObject variables{{QStringLiteral("q"), metricqueries::createdSearch(login, owner, week, lastDay)}};
        auto request = github::graphQLRetryingAt<qint64, "search.issueCount">(api, metricqueries::countDocument(), variables, ctx);
        const qint64 count = co_await std::move(request);
        counts.insert(week, count);
        if (progress)
            progress(counts.size(), weeks.size());
    }
    co_return counts;
}
