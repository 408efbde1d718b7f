#pragma once

#include "foundation/Json.h"
#include "foundation/LazyUrl.h"
#include "foundation/RecordsById.h"
#include "org/OrgRecords.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>

// An organisation's delivery history: its merged pull requests with their reviews and review
// requests, and how many pull requests were opened each week.
//
// The stored form (the per-organisation cache file) is the tables below: members named as the
// fields; an absent optional is left out and a null one reads as absent; every other member is
// required; dates are whole-second ISO 8601 in UTC. The opened counts are one flat array of
// alternating week starts and counts, and a history carries the version of its form.

//! One submitted review.
struct MetricReview
{
    QString login;
    //! As GitHub names it; only "APPROVED", exactly, means something of its own here.
    QString state;
    QDateTime submittedAt;

    friend bool operator==(const MetricReview &, const MetricReview &) = default;

    static constexpr auto fields = std::tuple{json::field("login", &MetricReview::login, json::sharedText),
                                              json::field("state", &MetricReview::state, json::sharedText),
                                              json::field("submittedAt", &MetricReview::submittedAt)};
};

//! One request for a review, and when it was withdrawn.
struct MetricReviewRequest
{
    QString login;
    QDateTime requestedAt;
    //! None while the request stands.
    std::optional<QDateTime> removedAt;

    friend bool operator==(const MetricReviewRequest &, const MetricReviewRequest &) = default;

    static constexpr auto fields = std::tuple{json::field("login", &MetricReviewRequest::login, json::sharedText),
                                              json::field("requestedAt", &MetricReviewRequest::requestedAt),
                                              json::optional("removedAt", &MetricReviewRequest::removedAt)};
};

//! One merged pull request with its review timeline. Identified by `id`; equal only when every
//! field is.
struct MetricPullRequest
{
    //! GitHub's node id: the record's identity and its key in the history.
    QString id;
    qint64 number = 0;
    QString title;
    LazyUrl url;
    //! owner/name
    QString repo;
    //! Login and picture only (never a name); none when GitHub names no author.
    std::optional<Person> author;
    bool authorIsBot = false;
    QDateTime createdAt;
    QDateTime mergedAt;
    //! When its first commit was authored.
    std::optional<QDateTime> firstCommitAt;
    //! The last time it was marked ready for review; none when it never was.
    std::optional<QDateTime> readyAt;
    //! Submitted reviews by others than the author, earliest first (ties in GitHub's order).
    QList<MetricReview> reviews;
    //! In the order they were made.
    QList<MetricReviewRequest> reviewRequests;
    qint64 additions = 0;
    qint64 deletions = 0;

    //! The reviews submitted at or before the merge, in stored order.
    QList<MetricReview> reviewsBeforeMerge() const;
    //! When the last approval stored before the merge was submitted; none without one.
    std::optional<QDateTime> finalApproval() const;
    //! Everyone who reviewed, merge or not, once each, in the order of their first review.
    QStringList reviewerLogins() const;
    //! Calls `visit` with each login of reviewerLogins() in turn, without making the list.
    template<typename Visit>
    void forEachReviewerLogin(Visit visit) const
    {
        for (auto it = reviews.cbegin(); it != reviews.cend(); ++it) {
            const QString &login = it->login;
            if (std::none_of(reviews.cbegin(), it, [&login](const MetricReview &r) { return r.login == login; }))
                visit(login);
        }
    }

    friend bool operator==(const MetricPullRequest &, const MetricPullRequest &) = default;

    static constexpr auto fields = std::tuple{
        json::field("id", &MetricPullRequest::id),
        json::field("number", &MetricPullRequest::number),
        json::field("title", &MetricPullRequest::title),
        json::field("url", &MetricPullRequest::url),
        json::field("repo", &MetricPullRequest::repo, json::sharedText),
        json::optional("author", &MetricPullRequest::author),
        json::field("authorIsBot", &MetricPullRequest::authorIsBot),
        json::field("createdAt", &MetricPullRequest::createdAt),
        json::field("mergedAt", &MetricPullRequest::mergedAt),
        json::optional("firstCommitAt", &MetricPullRequest::firstCommitAt),
        json::optional("readyAt", &MetricPullRequest::readyAt),
        json::field("reviews", &MetricPullRequest::reviews),
        json::field("reviewRequests", &MetricPullRequest::reviewRequests),
        json::field("additions", &MetricPullRequest::additions),
        json::field("deletions", &MetricPullRequest::deletions)};
};

//! Weekly counts stored as one array of alternating week starts and counts; a week given twice
//! keeps its later count, and an odd number of elements is no history.
struct WeeklyCountPairs
{
    void decode(const json::Value &v, QMap<QDateTime, qint64> &out) const;
    void encode(json::Writer &w, const QMap<QDateTime, qint64> &counts) const;
};
inline constexpr WeeklyCountPairs weeklyCountPairs{};

//! One organisation's delivery history.
struct MetricsHistory
{
    //! The form this build writes and the only one it uses.
    static constexpr qint64 currentFormatVersion = 4;

    //! A history read without a version, or with another one, is not used.
    std::optional<qint64> formatVersion = currentFormatVersion;
    //! The organisation's (or the personal account's) login.
    QString orgLogin;
    //! Pull requests merged from this moment on are held; only ever moves earlier.
    QDateTime coveredFrom;
    //! When the last finished sync started; neverSynced() before the first.
    QDateTime syncedAt;
    //! Every merged pull request by its id.
    QMap<QString, MetricPullRequest> pullRequests;
    //! Pull requests opened in each week, keyed by the week start.
    QMap<QDateTime, qint64> openedPerWeek;

    //! The syncedAt of a history no sync has finished: the earliest instant the stored date form
    //! holds, so that it reads back as exactly itself.
    static QDateTime neverSynced();
    //! A new history of `org`, covering from `now` on and never synced.
    static MetricsHistory empty(const QString &org, const QDateTime &now);
    bool hasCurrentFormat() const { return formatVersion == currentFormatVersion; }

    static constexpr auto fields = std::tuple{
        json::optional("formatVersion", &MetricsHistory::formatVersion),
        json::field("orgLogin", &MetricsHistory::orgLogin),
        json::field("coveredFrom", &MetricsHistory::coveredFrom),
        json::field("syncedAt", &MetricsHistory::syncedAt),
        json::field("pullRequests", &MetricsHistory::pullRequests, json::byId<MetricPullRequest>),
        json::field("openedPerWeek", &MetricsHistory::openedPerWeek, weeklyCountPairs)};
};
