#pragma once

#include "foundation/Json.h"
#include "github/Connections.h"
#include "github/GitHubAPI.h"
#include "github/PersonalAccounts.h"
#include "metrics/IsoCalendar.h"
#include "metrics/MetricRecords.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// What the delivery history reads from GitHub: merged pull requests with their review timeline,
// found by GitHub's search in windows of at most seven days, and the number of pull requests
// opened each week. The texts are kept apart from the requests so that each can be checked word
// for word.

namespace metricqueries {

//! Merged searches read 25 nodes a page; GitHub's search gives at most 1000 hits.
inline constexpr int pageSize = 25;
inline constexpr qint64 searchLimit = 1000;

//! What one merged pull request's node selects: its sizes, repository, author, first commit, the
//! ready-for-review and review-request events (50) and its reviews (50).
const QString &pullRequestFragment();
//! One page of the merged search; variables "q" and, after the first page, "cursor".
const QString &mergedSearchDocument();
//! The number of hits of one search; variable "q".
const QString &countDocument();

//! "<owner> archived:false is:pr is:merged merged:<from>..<to>", each date the UTC calendar day of
//! its instant (not the local one).
QString mergedSearch(QStringView login, OwnerKind owner, const QDateTime &from, const QDateTime &to);
//! "<owner> archived:false is:pr created:<from>..<to>", dates as above.
QString createdSearch(QStringView login, OwnerKind owner, const QDateTime &from, const QDateTime &to);
//! The merged search of whole UTC days, over an owner ("org:acme") or a repository ("repo:acme/web").
QString mergedSearchOnDays(QStringView scope, QDate first, QDate last);

//! A stretch of time searched at once: its first and last day are the search's dates.
struct SearchWindow
{
    QDateTime start;
    QDateTime end;
    friend bool operator==(const SearchWindow &, const SearchWindow &) = default;
};

//! `from`'s local day through `to`, cut into windows of seven calendar days, the first beginning at
//! the midnight of `from`'s day and the last ending at `to`; none when that midnight is after `to`.
QList<SearchWindow> mergedSearchWindows(const IsoCalendar &calendar, const QDateTime &from, const QDateTime &to);

} // namespace metricqueries

//! One merged pull request as a search node gives it.
struct RawMetricPullRequest
{
    struct Repository
    {
        QString nameWithOwner;
        static constexpr auto fields = std::tuple{json::field("nameWithOwner", &Repository::nameWithOwner, json::sharedText)};
    };
    //! The author of the pull request or of a review.
    struct Author
    {
        //! GitHub's kind of account: "User", "Bot", …
        QString typeName;
        QString login;
        std::optional<QUrl> avatarUrl;
        static constexpr auto fields = std::tuple{json::field("__typename", &Author::typeName, json::sharedText),
                                                  json::field("login", &Author::login, json::sharedText),
                                                  json::optional("avatarUrl", &Author::avatarUrl, json::sharedUrl)};
    };
    struct CommitNode
    {
        struct Commit
        {
            QDateTime authoredDate;
            static constexpr auto fields = std::tuple{json::field("authoredDate", &Commit::authoredDate)};
        };
        Commit commit;
        static constexpr auto fields = std::tuple{json::field("commit", &CommitNode::commit)};
    };
    struct TimelineEvent
    {
        struct Reviewer
        {
            //! Selected only for a user; a team has none.
            std::optional<QString> login;
            static constexpr auto fields = std::tuple{json::optional("login", &Reviewer::login, json::sharedText)};
        };
        QString typeName;
        std::optional<QDateTime> createdAt;
        std::optional<Reviewer> requestedReviewer;
        static constexpr auto fields = std::tuple{json::field("__typename", &TimelineEvent::typeName, json::sharedText),
                                                  json::optional("createdAt", &TimelineEvent::createdAt),
                                                  json::optional("requestedReviewer", &TimelineEvent::requestedReviewer)};
    };
    struct Review
    {
        std::optional<Author> author;
        QString state;
        std::optional<QDateTime> submittedAt;
        static constexpr auto fields = std::tuple{json::optional("author", &Review::author),
                                                  json::field("state", &Review::state, json::sharedText),
                                                  json::optional("submittedAt", &Review::submittedAt)};
    };

    QString id;
    qint64 number = 0;
    QString title;
    QUrl url;
    QDateTime createdAt;
    QDateTime mergedAt;
    qint64 additions = 0;
    qint64 deletions = 0;
    Repository repository;
    std::optional<Author> author;
    Connection<CommitNode> commits;
    //! Each event decoded on its own: one that does not read is dropped alone.
    Connection<json::Lossy<TimelineEvent>> timelineItems;
    std::optional<Connection<Review>> reviews;

    static constexpr auto fields = std::tuple{
        json::field("id", &RawMetricPullRequest::id),
        json::field("number", &RawMetricPullRequest::number),
        json::field("title", &RawMetricPullRequest::title),
        json::field("url", &RawMetricPullRequest::url),
        json::field("createdAt", &RawMetricPullRequest::createdAt),
        json::field("mergedAt", &RawMetricPullRequest::mergedAt),
        json::field("additions", &RawMetricPullRequest::additions),
        json::field("deletions", &RawMetricPullRequest::deletions),
        json::field("repository", &RawMetricPullRequest::repository),
        json::optional("author", &RawMetricPullRequest::author),
        json::field("commits", &RawMetricPullRequest::commits),
        json::field("timelineItems", &RawMetricPullRequest::timelineItems),
        json::optional("reviews", &RawMetricPullRequest::reviews)};
};

//! The record of one node: reviews by others than the author (no bots, none pending or unsent)
//! earliest first, the last ready-for-review time, and the review requests with their
//! withdrawals. Never fails.
MetricPullRequest makeMetricPullRequest(const RawMetricPullRequest &raw);

//! What one merged search gave: its records in node order (nodes that did not read are left out),
//! and how many pull requests GitHub says match, which may exceed what a search returns.
struct MergedSearchResult
{
    QList<MetricPullRequest> pullRequests;
    std::optional<qint64> matched;
};

//! Pages through one merged search, up to 1000 nodes. Progress hears the nodes read (at most 1000).
//! With `stopWhenOverLimit`, a first page that reports more matches than a search can return ends
//! the read there: the caller splits the search instead. Fails with the client's errors.
QCoro::Task<MergedSearchResult> searchMergedPullRequests(GitHubAPI api, QString query, RequestContext ctx,
                                                         GitHubAPI::ProgressCallback progress,
                                                         bool stopWhenOverLimit);

//! How a window's searches are sent: the search string, the request's context, progress of that
//! search, and whether a first page over the limit may end it.
using MergedSearchFunction = std::function<QCoro::Task<MergedSearchResult>(
    QString query, RequestContext ctx, GitHubAPI::ProgressCallback progress, bool stopWhenOverLimit)>;

//! The merged pull requests of one window.
struct MergedWindowResult
{
    QList<MetricPullRequest> pullRequests;
    //! UTC days whose merged pull requests could not all be read, even split by repository.
    QList<QDate> uncoveredDays;
};

//! Every pull request merged in `window` by `owner` ("org:acme"). A window with more matches than
//! one search returns is searched day by day, and a day with too many by each repository seen on
//! that day; a day that still cannot be read whole is named in the result. Progress hears the
//! records read so far over all the searches.
QCoro::Task<MergedWindowResult> fetchMergedWindow(MergedSearchFunction search, QString owner,
                                                  metricqueries::SearchWindow window, RequestContext ctx,
                                                  std::function<void(qint64 read)> progress);

//! The number of pull requests created in each week (week start through six days later), one
//! request at a time in the given order, each retried on GitHub's gateway failures. Progress hears
//! (weeks counted, weeks given). A failure ends the whole count: nothing partial comes back.
QCoro::Task<QMap<QDateTime, qint64>> fetchOpenedPerWeek(GitHubAPI api, QString login, OwnerKind owner,
                                                        QList<QDateTime> weeks, IsoCalendar calendar,
                                                        RequestContext ctx,
                                                        std::function<void(qint64 done, qint64 of)> progress);
