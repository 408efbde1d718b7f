#pragma once

#include "foundation/Async.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Files.h"
#include "github/PersonalAccounts.h"
#include "storage/OrgHistoryStore.h"
#include "worklog/WorkLogHistory.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class AuthStore;
class SyncActivity;
class SyncRun;
struct GitHubAPI;

namespace worklogsync {

//! One search of a sync: pull requests updated from `from` up to and including `to` (none: the
//! present). Searches that follow one another adjoin: each ends the second before the next begins.
struct Search
{
    QDateTime from;
    std::optional<QDateTime> to;
    friend bool operator==(const Search &, const Search &) = default;
};

struct PlanInput
{
    QDateTime now;
    //! How far back the caller wants the history; the last 28 days are always covered.
    std::optional<QDateTime> since;
    bool force = false;
    bool budgetLow = false;
    QTimeZone zone = QTimeZone::systemTimeZone();
};

struct Plan
{
    //! Where the history is complete from once the plan ran.
    QDateTime from;
    QList<Search> searches;
    //! "Last 28 days, 5 searches", "1 search", "3 searches".
    QString detail;

    bool isEmpty() const { return searches.isEmpty(); }
    //! Whether a search runs to the present (so the history is fresh afterwards).
    bool reachesPresent() const;
};

inline constexpr qint64 defaultDays = 28;
inline constexpr qint64 refreshSeconds = 600;
inline constexpr qint64 refreshOverlapSeconds = 300;
//! A split aims at parts of about this many pull requests.
inline constexpr qint64 splitTarget = 900;
inline constexpr int maxSplitRounds = 6;

//! What a sync of `history` (none when the organisation has none yet) searches.
Plan plan(const WorkLogHistory *history, const PlanInput &input);

//! The parts a search matching `count` pull requests (more than one search returns) is cut into,
//! evenly over its range (an open one's up to `now`, its last part left open); none when it needs
//! no split or its range is under two minutes.
std::optional<QList<Search>> split(const Search &search, qint64 count, const QDateTime &now);

//! The history after a sync's searches: `existing` (or a new one) with every fetched pull request
//! stored under its id, later copies winning; covered from `plan.from` at least; `fetchedAt` moved
//! to `now` only when a search reached the present.
WorkLogHistory merge(std::optional<WorkLogHistory> existing, const QString &org, const Plan &plan,
                     const QList<WorkLogPullRequest> &fetched, const QDateTime &now);

} // namespace worklogsync

//! Each organisation's work log: synced from GitHub's search (windows of seven days, four in
//! flight, split when one matches more than a search returns), kept in "WorkLog/<login>.json" of
//! Dovrin's data folder, written on a worker; and the pull requests fetched by address for the
//! issue timeline. Main thread only.
class WorkLogStore final : public QObject, public OrgHistoryStore<WorkLogHistory>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkLogStore)

public:
    static constexpr int inFlight = 4;

    //! `folder` holds the cache files (Dovrin's "WorkLog" folder when empty).
    WorkLogStore(AuthStore &auth, SyncActivity &activity, QString folder = {},
                 std::function<OwnerKind(const QString &)> ownerKind = {}, QObject *parent = nullptr);
    ~WorkLogStore() override = default;

    static QString defaultFolder() { return files::bundleFolder() + QStringLiteral("/WorkLog"); }

    //! Reads the cache file when the organisation has no history in memory.
    void load(const QString &org);
    //! Brings the history up to date, back to `since` at least (the last 28 days always). Without
    //! `force`, a history synced less than ten minutes ago (or while the budget is low) is only
    //! back-filled. A second sync of an organisation under way returns at once. Never throws.
    QCoro::Task<> sync(QString org, std::optional<QDateTime> since, bool force, CancellationToken token = {});

    //! The pull request at `url`: the organisation's history first, then those fetched by address.
    std::optional<WorkLogPullRequest> cachedPullRequest(const QUrl &url, const QString &org) const;
    //! Fetches, in one request, those of `urls` neither cached nor already being fetched.
    QCoro::Task<> loadPullRequests(QList<QUrl> urls, QString org);

    //! Forgets every history, error and fetched pull request, drops a sync under way (cancelled; it
    //! then writes nothing) and deletes the cache folder.
    void clearCache();
    //! Bumped by every clearCache(): a page that synced before asks again.
    quint64 clearCount() const { return m_clearCount; }
    //! Whether a sync of the organisation was asked for since the store was made (also before a
    //! clear): the manual refresh brings such a work log back.
    bool wasAskedFor(const QString &org) const { return m_askedFor.contains(org); }

    void setZone(QTimeZone zone) { m_zone = std::move(zone); }

Q_SIGNALS:
    void historyChanged(const QString &org);
    void syncingChanged(const QString &org);
    void errorChanged(const QString &org);
    //! Pull requests fetched by address arrived.
    void linkedChanged();

private:
    QCoro::Task<QList<worklogsync::Search>> countAndSplit(GitHubAPI api, QString org, QList<worklogsync::Search> searches,
                                                          QDateTime now, CancellationToken token,
                                                          std::shared_ptr<SyncRun> run);
    QCoro::Task<QList<WorkLogPullRequest>> runSearches(GitHubAPI api, QStringList texts, CancellationToken token,
                                                       std::shared_ptr<SyncRun> run);

    QTimeZone m_zone = QTimeZone::systemTimeZone();
    quint64 m_clearCount = 0;
    QSet<QString> m_askedFor;
    QHash<QUrl, WorkLogPullRequest> m_linked;
    QSet<QUrl> m_fetchingLinked;
    //! Cancelled by a clear (and with the store): the syncs under way end with it.
    CancellationToken m_untilCleared = lifetime().child();
};
