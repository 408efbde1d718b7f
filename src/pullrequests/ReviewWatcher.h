#pragma once

#include "foundation/Async.h"
#include "github/GitHubAPI.h"
#include "issues/ItemSelections.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class Notifications;
class Preferences;

// The watcher that looks at GitHub for the signed-in user every few minutes: the reviews asked of
// them, their own open pull requests and their assigned issues, in one search request; the
// dismissals of review requests kept across launches; what each own pull request needs; and the
// notifications of what is new since the check before.

//! One pull request as the watcher's search gives it.
struct WatchPullRequest
{
    QString id;
    QString repo;
    qint64 number = 0;
    QString title;
    QUrl url;
    std::optional<QString> author;
    bool isDraft = false;
    QDateTime createdAt;
    QDateTime updatedAt;
    //! GitHub's review decision as sent ("APPROVED", "CHANGES_REQUESTED", …).
    std::optional<QString> review;
    //! The last commit's check rollup state as sent ("FAILURE", "ERROR", "PENDING", …).
    std::optional<QString> checks;
    //! GitHub's mergeable state as sent ("CONFLICTING", …).
    std::optional<QString> mergeable;

    //! The first part of `repo`; `repo` itself without one.
    QString org() const;
    PullRequestReference reference() const;
    friend bool operator==(const WatchPullRequest &, const WatchPullRequest &) = default;
};

struct WatchIssue
{
    QString id;
    QString repo;
    qint64 number = 0;
    QString title;
    QUrl url;
    QDateTime updatedAt;
    friend bool operator==(const WatchIssue &, const WatchIssue &) = default;
};

struct WatchItems
{
    QList<WatchPullRequest> reviewRequests;
    QList<WatchPullRequest> myPullRequests;
    QList<WatchIssue> myIssues;
};

namespace reviewwatch {

//! The one search request of a check: three aliased searches, no variables.
extern const QString watchQuery;
//! The answer's data decoded and mapped; a node without id, number, title, url or repository is
//! dropped; `now` stands in for a missing time. Throws json::DecodeError when it does not decode.
WatchItems mapAnswer(const QByteArray &data, const QDateTime &now = QDateTime::currentDateTimeUtc());
//! One request through the client, retrying GitHub's busy answers.
QCoro::Task<WatchItems> fetchWatchItems(GitHubAPI api);

//! "Checks failing", "Changes requested", "Conflicts", "Ready to merge", or none.
std::optional<QString> pullRequestNeed(const WatchPullRequest &pull);

struct Notice
{
    QString category;
    QString identifier;
    QString title;
    QString subtitle;
    QString body;
    QVariantMap userInfo;
    friend bool operator==(const Notice &, const Notice &) = default;
};
Notice reviewNotice(const WatchPullRequest &pull);
Notice mineNotice(const WatchPullRequest &pull, const QString &need);

} // namespace reviewwatch

class ReviewWatcher final : public QObject
{
    Q_OBJECT

public:
    using ApiSource = std::function<std::optional<GitHubAPI>()>;
    using Fetch = std::function<QCoro::Task<WatchItems>(GitHubAPI api)>;
    using StartReview = std::function<void(const PullRequestReference &)>;
    using OpenUrl = std::function<void(const QUrl &)>;

    static inline const QString dismissedKey = QStringLiteral("dismissedReviewRequests");
    static inline const QString minutesKey = QStringLiteral("reviewCheckMinutes");
    static inline const QString notifyKey = QStringLiteral("sessionsNotify");

    ReviewWatcher(Preferences &preferences, ApiSource api, Fetch fetch = &reviewwatch::fetchWatchItems,
                  QObject *parent = nullptr);
    ~ReviewWatcher() override;

    void setNotifications(Notifications *notifications) { m_notifications = notifications; }
    void setStartReview(StartReview start) { m_startReview = std::move(start); }
    void setOpenUrl(OpenUrl open) { m_openUrl = std::move(open); }

    //! Starts the loop once: a check at once, then one each "reviewCheckMinutes" after the last
    //! ended; below 1 it only looks at the setting again each minute.
    void start();
    bool isStarted() const { return m_started; }
    //! One check; a failure ends up in error(). Nothing without an account or while one runs.
    QCoro::Task<> checkNow();

    const QList<WatchPullRequest> &reviewRequests() const { return m_reviewRequests; }
    const QList<WatchPullRequest> &myPullRequests() const { return m_myPullRequests; }
    const QList<WatchIssue> &myIssues() const { return m_myIssues; }
    const std::optional<QDateTime> &checkedAt() const { return m_checkedAt; }
    bool isChecking() const { return m_checking; }
    const std::optional<QString> &error() const { return m_error; }
    const QSet<QString> &dismissed() const { return m_dismissed; }
    const std::optional<QSet<QString>> &known() const { return m_known; }
    const QHash<QString, QString> &lastNeeds() const { return m_lastNeeds; }

    void dismiss(const QString &id);
    QList<WatchPullRequest> visibleReviewRequests() const;
    //! Visible review requests plus own pull requests that need something other than merging.
    int attentionCount() const;
    int checkMinutes() const;

    //! What a new account gets: the lists, the check time, the error and what the notifications
    //! remember are dropped, so nobody sees the last user's work and a new account's first check
    //! announces nothing. Called when the user signs out or another user signs in.
    void forgetAccount();

    //! The user's answer to a notification of the watcher: "review:claude" starts a review, any
    //! other action opens the pull request on the web.
    void handleNotificationResponse(const QString &action, const QVariantMap &userInfo);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> loop(CancellationToken token);
    void notifyChanges(const QList<WatchPullRequest> &requests, const QList<WatchPullRequest> &mine);
    void remember(const QList<WatchPullRequest> &requests, const QList<WatchPullRequest> &mine);
    void registerCategories();
    void saveDismissed();

    Preferences &m_preferences;
    ApiSource m_api;
    Fetch m_fetch;
    StartReview m_startReview;
    OpenUrl m_openUrl;
    Notifications *m_notifications = nullptr;

    QList<WatchPullRequest> m_reviewRequests;
    QList<WatchPullRequest> m_myPullRequests;
    QList<WatchIssue> m_myIssues;
    std::optional<QDateTime> m_checkedAt;
    bool m_checking = false;
    std::optional<QString> m_error;
    QSet<QString> m_dismissed;
    std::optional<QSet<QString>> m_known;
    QHash<QString, QString> m_lastNeeds;
    bool m_registered = false;
    bool m_started = false;
    //! Bumped by forgetAccount(): a check that began for the account before stores nothing.
    quint64 m_generation = 0;
    CancellationToken m_stop;
};
