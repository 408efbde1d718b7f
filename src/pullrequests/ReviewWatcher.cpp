/*
 * Polls GitHub for the account's review requests, own pull requests and assigned issues, and keeps
 * the last answer for display. One GraphQL query holds the three searches; its answer is decoded
 * into optional records and mapped to plain items. A loop started once calls checkNow at the
 * preferred interval, and checkNow compares each answer with what the last one left in m_known and
 * m_lastNeeds to decide on notifications. A generation counter separates accounts, so an answer
 * asked for under an earlier one is dropped. Clicks on notifications come back by id and are
 * looked up in the current lists.
 */
#include "pullrequests/ReviewWatcher.h"

#include "github/GitHubHosts.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Errors.h"
#include "foundation/Json.h"
#include "foundation/Logging.h"
#include "platform/Notifications.h"
#include "platform/Preferences.h"

#include <QPointer>

#include <algorithm>

namespace {

// The answer's records, as the search sends them: every field but the search lists may be missing.
struct WatchLogin
{
    QString login;
    static constexpr auto fields = std::tuple{json::field("login", &WatchLogin::login)};
};
struct WatchRepository
{
    QString nameWithOwner;
    static constexpr auto fields = std::tuple{json::field("nameWithOwner", &WatchRepository::nameWithOwner)};
};
struct WatchRollup
{
    std::optional<QString> state;
    static constexpr auto fields = std::tuple{json::optional("state", &WatchRollup::state)};
};
struct WatchCommit
{
    std::optional<WatchRollup> statusCheckRollup;
    static constexpr auto fields = std::tuple{json::optional("statusCheckRollup", &WatchCommit::statusCheckRollup)};
};
struct WatchCommitNode
{
    WatchCommit commit;
    static constexpr auto fields = std::tuple{json::field("commit", &WatchCommitNode::commit)};
};
// The query asks for the last commit alone, so this list holds one entry at most.
struct WatchCommits
{
    QList<WatchCommitNode> nodes;
    static constexpr auto fields = std::tuple{json::field("nodes", &WatchCommits::nodes)};
};
// Serves for pull requests and issues alike. The issue search selects fewer fields, so a draft
// flag or commits are missing there as a matter of course.
struct WatchNode
{
    std::optional<QString> typeName;
    std::optional<QString> id;
    std::optional<qint64> number;
    std::optional<QString> title;
    std::optional<QUrl> url;
    std::optional<bool> isDraft;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
    std::optional<QString> reviewDecision;
    std::optional<QString> mergeable;
    std::optional<WatchLogin> author;
    std::optional<WatchRepository> repository;
    std::optional<WatchCommits> commits;
    static constexpr auto fields = std::tuple{
        json::optional("__typename", &WatchNode::typeName), json::optional("id", &WatchNode::id),
        json::optional("number", &WatchNode::number),       json::optional("title", &WatchNode::title),
        json::optional("url", &WatchNode::url),             json::optional("isDraft", &WatchNode::isDraft),
        json::optional("createdAt", &WatchNode::createdAt), json::optional("updatedAt", &WatchNode::updatedAt),
        json::optional("reviewDecision", &WatchNode::reviewDecision), json::optional("mergeable", &WatchNode::mergeable),
        json::optional("author", &WatchNode::author),       json::optional("repository", &WatchNode::repository),
        json::optional("commits", &WatchNode::commits)};
};
struct WatchSearch
{
    QList<WatchNode> nodes;
    static constexpr auto fields = std::tuple{json::field("nodes", &WatchSearch::nodes)};
};
// The names are the aliases given to the searches in watchQuery and have to change together with
// them.
struct WatchResponse
{
    WatchSearch reviews;
    WatchSearch mine;
    WatchSearch issues;
    static constexpr auto fields = std::tuple{json::field("reviews", &WatchResponse::reviews), json::field("mine", &WatchResponse::mine),
                                              json::field("issues", &WatchResponse::issues)};
};

// These five are what both kinds of item need. A node without one of them is left out of the
// lists, while other gaps get a fallback or stay unset.
bool complete(const WatchNode &node)
{
    return node.id && node.number && node.title && node.url && node.repository;
}

// A missing time becomes the time of the answer, so such an item looks freshly updated.
std::optional<WatchPullRequest> pullRequestItem(const WatchNode &node, const QDateTime &now)
{
    if (!complete(node))
        return std::nullopt;
    WatchPullRequest item;
    item.id = *node.id;
    item.repo = node.repository->nameWithOwner;
    item.number = *node.number;
    item.title = *node.title;
    item.url = *node.url;
    if (node.author)
        item.author = node.author->login;
    item.isDraft = node.isDraft.value_or(false);
    item.createdAt = node.createdAt.value_or(now);
    item.updatedAt = node.updatedAt.value_or(now);
    item.review = node.reviewDecision;
    // The state of the checks is that of the newest commit. Without commits or without a rollup it
    // stays unset, which is different from a failing state.
    if (node.commits && !node.commits->nodes.isEmpty())
        if (const std::optional<WatchRollup> &rollup = node.commits->nodes.last().commit.statusCheckRollup)
            item.checks = rollup->state;
    item.mergeable = node.mergeable;
    return item;
}

std::optional<WatchIssue> issueItem(const WatchNode &node, const QDateTime &now)
{
    if (!complete(node))
        return std::nullopt;
    // Filled by position, so the order here must follow the order of the fields in WatchIssue.
    return WatchIssue{*node.id, node.repository->nameWithOwner, *node.number, *node.title, *node.url, node.updatedAt.value_or(now)};
}

WatchItems mapResponse(const WatchResponse &response, const QDateTime &now)
{
    WatchItems items;
    for (const WatchNode &node : response.issues.nodes)
        if (std::optional<WatchIssue> issue = issueItem(node, now))
            items.myIssues.append(*issue);
    for (const WatchNode &node : response.reviews.nodes)
        if (std::optional<WatchPullRequest> pull = pullRequestItem(node, now))
            items.reviewRequests.append(*pull);
    for (const WatchNode &node : response.mine.nodes)
        if (std::optional<WatchPullRequest> pull = pullRequestItem(node, now))
            items.myPullRequests.append(*pull);
    return items;
}

// The part after the last slash: "octo/app" gives "app", and an empty text gives an empty one.
QString shortRepository(const QString &repo)
{
    const QStringList parts = repo.split(u'/', Qt::SkipEmptyParts);
    return parts.isEmpty() ? QString() : parts.last();
}

const QString reviewCategory = QStringLiteral("reviewRequest");
const QString mineCategory = QStringLiteral("myPullRequest");
// These two texts travel out with the registered actions, and the first is compared again when a
// response comes back.
const QString claudeAction = QStringLiteral("review:claude");
const QString openAction = QStringLiteral("review:open");
// Besides being shown, this text marks the one need that asks for no repair: mineNotice and
// attentionCount compare against it.
const QString readyToMerge = QStringLiteral("Ready to merge");

} // namespace

// The part before the first slash: "octo/app" gives "octo". A text without any part is returned
// unchanged.
QString WatchPullRequest::org() const
{
    const QStringList parts = repo.split(u'/', Qt::SkipEmptyParts);
    return parts.isEmpty() ? repo : parts.first();
}

PullRequestReference WatchPullRequest::reference() const
{
    return PullRequestReference{org(), id, number, title, repo, url};
}

namespace reviewwatch {

namespace {

// The search text is put between quotes as it is, so it must not contain a quote or a backslash.
// Passing the values to one arg call fills the places in a single pass, so a percent sign within a
// value is not taken for a place.
QString searchLine(const char *alias, const char *text, int count, const char *type, const char *selection)
{
    return QStringLiteral("  %1: search(type: ISSUE, query: \"%2\", first: %3) { nodes { __typename ... on %4 { %5 } } }")
        .arg(QLatin1String(alias), QLatin1String(text), QString::number(count), QLatin1String(type), QLatin1String(selection));
}

// The field names must match those that WatchNode and its nested records decode.
constexpr const char *pullSelection = "id number title url isDraft createdAt updatedAt reviewDecision mergeable author { login } "
                                      "repository { nameWithOwner } commits(last: 1) { nodes { commit { statusCheckRollup { state } } } }";

} // namespace

// The search type ISSUE covers pull requests too; is:pr and is:issue tell them apart. @me stands
// for the account whose token sends the query, so the text is the same for everyone. One check
// brings at most 40 + 40 + 25 = 105 nodes.
const QString watchQuery = QStringList{
    QStringLiteral("query {"),
    searchLine("reviews", "is:open is:pr review-requested:@me archived:false sort:updated-desc", 40, "PullRequest", pullSelection),
    searchLine("mine", "is:open is:pr author:@me archived:false sort:updated-desc", 40, "PullRequest", pullSelection),
    searchLine("issues", "is:open is:issue assignee:@me archived:false sort:updated-desc", 25, "Issue",
               "id number title url updatedAt repository { nameWithOwner }"),
    QStringLiteral("}")}.join(u'\n');

WatchItems mapAnswer(const QByteArray &data, const QDateTime &now)
{
    return mapResponse(json::decode<WatchResponse>(data), now);
}

// The API object is taken by value, so that it lives in the coroutine as long as the request does.
QCoro::Task<WatchItems> fetchWatchItems(GitHubAPI api)
{
    auto asking = api.graphQLRetrying<WatchResponse>(watchQuery);
    const WatchResponse response = co_await std::move(asking);
    co_return mapResponse(response, QDateTime::currentDateTimeUtc());
}

// Gives one need, the first that applies: a pull request with failing checks and requested changes
// reads "Checks failing". An approved one that is a draft or has pending checks has no need yet.
// An unset field equals none of the texts compared here.
std::optional<QString> pullRequestNeed(const WatchPullRequest &pull)
{
    if (pull.checks == QStringLiteral("FAILURE") || pull.checks == QStringLiteral("ERROR"))
        return QStringLiteral("Checks failing");
    if (pull.review == QStringLiteral("CHANGES_REQUESTED"))
        return QStringLiteral("Changes requested");
    if (pull.mergeable == QStringLiteral("CONFLICTING"))
        return QStringLiteral("Conflicts");
    if (pull.review == QStringLiteral("APPROVED") && pull.checks != QStringLiteral("PENDING") && !pull.isDraft)
        return readyToMerge;
    return std::nullopt;
}

// The key "review" in the data is what handleNotificationResponse looks for to find the pull
// request again. The second line reads like "app#12 Fix the login".
Notice reviewNotice(const WatchPullRequest &pull)
{
    return Notice{reviewCategory,
                  QStringLiteral("review-") + pull.id,
                  QStringLiteral("Review requested"),
                  shortRepository(pull.repo) + u'#' + QString::number(pull.number) + u' ' + pull.title,
                  pull.author ? QStringLiteral("From ") + *pull.author : QString(),
                  {{QStringLiteral("review"), pull.id}}};
}

// Expects a need from pullRequestNeed, since the body depends on it. The identifier names the pull
// request and not the need, so its successive needs share one.
Notice mineNotice(const WatchPullRequest &pull, const QString &need)
{
    return Notice{mineCategory,
                  QStringLiteral("mine-") + pull.id,
                  need,
                  shortRepository(pull.repo) + u'#' + QString::number(pull.number) + u' ' + pull.title,
                  need == readyToMerge ? QStringLiteral("Approved, and its checks have passed.")
                                       : QStringLiteral("Your pull request needs you."),
                  {{QStringLiteral("mine"), pull.id}}};
}

} // namespace reviewwatch

ReviewWatcher::ReviewWatcher(Preferences &preferences, ApiSource api, Fetch fetch, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_api(std::move(api))
    , m_fetch(std::move(fetch))
    , m_openUrl([](const QUrl &url) { github::openOnWebHost(url); })
{
    const QStringList stored = m_preferences.stringListValue(dismissedKey);
    m_dismissed = QSet<QString>(stored.cbegin(), stored.cend());
    // Until another starter is set, starting a review opens the pull request's page. m_openUrl is
    // read at the time of the call, so a later replacement counts here too.
    m_startReview = [this](const PullRequestReference &reference) {
        if (m_openUrl)
            m_openUrl(reference.url);
    };
}

// The loop was detached and is not owned here; cancelling the token it was given ends its sleep.
ReviewWatcher::~ReviewWatcher()
{
    m_stop.cancel();
}

// The type is checked because toInt also converts others, such as true to 1. A stored 10 or the
// text "10" gives 10; a missing value, a boolean or "abc" gives 5. Zero and negative numbers pass
// through, and the loop takes them as switched off.
int ReviewWatcher::checkMinutes() const
{
    const QVariant value = m_preferences.value(minutesKey);
    bool ok = false;
    const int minutes = value.toInt(&ok);
    return ok && (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::QString)
               ? minutes
               : 5;
}

// Can be called repeatedly: the flag is not reset, so one watcher runs one loop.
void ReviewWatcher::start()
{
    if (m_started)
        return;
    m_started = true;
    async::detach(loop(m_stop), lcApp(), QStringLiteral("the review watcher's loop"));
}

QCoro::Task<> ReviewWatcher::loop(CancellationToken token)
{
    // The watcher may be destroyed during a wait, so members are used only after this pointer has
    // been tested again. The token is a parameter by value and lives in the coroutine itself.
    const QPointer<ReviewWatcher> self(this);
    while (self && !token.isCancelled()) {
        // Read anew on each turn, so a changed interval counts once the current sleep is over.
        const int minutes = checkMinutes();
        try {
            // Switched off: nothing is fetched, but the preference is looked at again every
            // minute, so that switching it on needs no restart.
            if (minutes <= 0) {
                co_await async::sleepFor(std::chrono::seconds(60), token);
                continue;
            }
            co_await checkNow();
            // checkNow returns normally even when the watcher went away during its fetch.
            if (!self)
                co_return;
            co_await async::sleepFor(std::chrono::minutes(minutes), token);
        } catch (const CancelledError &) {
            co_return;
        }
    }
}

// Returns without a signal when there is no API to ask or a check is already running, so two
// checks do not overlap. Otherwise changed is emitted once at the start, for the busy state, and
// once at the end.
QCoro::Task<> ReviewWatcher::checkNow()
{
    const std::optional<GitHubAPI> api = m_api ? m_api() : std::nullopt;
    if (!api || m_checking)
        co_return;
    const QPointer<ReviewWatcher> self(this);
    // forgetAccount raises the counter. If it was 3 at the start of the fetch and is 4 afterwards,
    // the answer is for the earlier account.
    const quint64 generation = m_generation;
    m_checking = true;
    Q_EMIT changed();
    std::optional<WatchItems> items;
    std::optional<QString> failure;
    bool cancelled = false;
    try {
        auto fetching = m_fetch(*api);
        items = co_await std::move(fetching);
    } catch (const CancelledError &) {
        cancelled = true;
    } catch (const AppError &error) {
        failure = error.message();
    }
    if (!self)
        co_return;
    // Cleared before the account is compared; otherwise a dropped answer would leave the flag set
    // and block the checks that follow.
    m_checking = false;
    // The account changed while the answer was on its way: it belongs to the one before.
    if (generation != m_generation) {
        Q_EMIT changed();
        co_return;
    }
    if (items) {
        m_error.reset();
        m_checkedAt = QDateTime::currentDateTimeUtc();
        // Has to come before the lists are moved out of the answer in the lines below.
        notifyChanges(items->reviewRequests, items->myPullRequests);
        m_reviewRequests = std::move(items->reviewRequests);
        m_myPullRequests = std::move(items->myPullRequests);
        m_myIssues = std::move(items->myIssues);
        QSet<QString> current;
        for (const WatchPullRequest &pull : m_reviewRequests)
            current.insert(pull.id);
        // A dismissal lasts as long as its request is in the answer. With A and B dismissed and B
        // and C requested, A is forgotten and would show if it were requested again. Preferences
        // are written only when something was dropped.
        if (!current.contains(m_dismissed)) {
            m_dismissed.intersect(current);
            saveDismissed();
        }
    } else if (!cancelled) {
        // The lists and the time of the last check stay as they were, so the earlier items remain
        // visible beside the error. A cancelled fetch leaves the error untouched too.
        m_error = failure;
    }
    Q_EMIT changed();
}

void ReviewWatcher::dismiss(const QString &id)
{
    m_dismissed.insert(id);
    saveDismissed();
    Q_EMIT changed();
}

void ReviewWatcher::saveDismissed()
{
    m_preferences.setValue(dismissedKey, QStringList(m_dismissed.cbegin(), m_dismissed.cend()));
}

// Filtered on reading, so that m_reviewRequests stays whole and a notification for a dismissed
// request can still be looked up in it.
QList<WatchPullRequest> ReviewWatcher::visibleReviewRequests() const
{
    QList<WatchPullRequest> visible;
    for (const WatchPullRequest &pull : m_reviewRequests)
        if (!m_dismissed.contains(pull.id))
            visible.append(pull);
    return visible;
}

// Adds the visible review requests to the own pull requests that are held up. Three requests with
// one dismissed, and own ones reading "Conflicts", "Ready to merge" and nothing, give 2 + 1 = 3.
int ReviewWatcher::attentionCount() const
{
    const int needing = int(std::count_if(m_myPullRequests.cbegin(), m_myPullRequests.cend(), [](const WatchPullRequest &pull) {
        const std::optional<QString> need = reviewwatch::pullRequestNeed(pull);
        return need && *need != readyToMerge;
    }));
    return int(visibleReviewRequests().size()) + needing;
}

void ReviewWatcher::forgetAccount()
{
    // Makes a check that is still waiting drop its answer, which would otherwise fill the lists
    // cleared here.
    ++m_generation;
    m_reviewRequests.clear();
    m_myPullRequests.clear();
    m_myIssues.clear();
    m_checkedAt.reset();
    m_error.reset();
    // Without known ids the next answer counts as a first one and is remembered silently, so the
    // next account does not start with a burst of notifications.
    m_known.reset();
    m_lastNeeds.clear();
    Q_EMIT changed();
}

// Compares with the previous answer, which is why remember has to run last, after the old state
// has been used.
void ReviewWatcher::notifyChanges(const QList<WatchPullRequest> &requests, const QList<WatchPullRequest> &mine)
{
    // After a restart the file gives the flag back as text: read it through the typed getter.
    const bool notify = m_preferences.boolValue(notifyKey, true);
    if (m_known && notify) {
        registerCategories();
        const auto post = [this](const reviewwatch::Notice &notice) {
            if (!m_notifications)
                return;
            // The subtitle leads the body: the desktop's notifications have no subtitle line.
            const QString body = notice.body.isEmpty() ? notice.subtitle : notice.subtitle + u'\n' + notice.body;
            // The inner coroutine takes the task as a parameter and captures nothing, so its frame
            // owns the task after the lambda object is gone. It also drops the boolean result.
            async::detach([](QCoro::Task<bool> task) -> QCoro::Task<> { co_await std::move(task); }(
                              m_notifications->post(notice.category, notice.title, body, notice.userInfo, notice.identifier)),
                          lcApp(), QStringLiteral("posting a review watcher notification"));
        };
        for (const WatchPullRequest &pull : requests)
            if (!m_known->contains(pull.id) && !m_dismissed.contains(pull.id))
                post(reviewwatch::reviewNotice(pull));
        for (const WatchPullRequest &pull : mine) {
            const QString need = reviewwatch::pullRequestNeed(pull).value_or(QString());
            const auto last = m_lastNeeds.constFind(pull.id);
            // A pull request seen for the first time posts nothing. After that a change to a need
            // that is not empty does: from none to "Checks failing" posts, back to none is silent,
            // and failing once more posts again.
            if (last == m_lastNeeds.cend() || *last == need || need.isEmpty())
                continue;
            post(reviewwatch::mineNotice(pull, need));
        }
    }
    // Runs with notifications switched off as well, so that switching them on does not announce
    // what has long been there.
    remember(requests, mine);
}

// Replaces the earlier ids instead of adding to them: a request that leaves the answer and returns
// later counts as new.
void ReviewWatcher::remember(const QList<WatchPullRequest> &requests, const QList<WatchPullRequest> &mine)
{
    QSet<QString> ids;
    for (const WatchPullRequest &pull : requests)
        ids.insert(pull.id);
    m_known = ids;
    m_lastNeeds.clear();
    // No need is stored as an empty text, which keeps it apart from a pull request that was not in
    // the answer.
    for (const WatchPullRequest &pull : mine)
        m_lastNeeds.insert(pull.id, reviewwatch::pullRequestNeed(pull).value_or(QString()));
}

void ReviewWatcher::registerCategories()
{
    // The flag is set only once there is a notifications object, so registering is tried again
    // with the next answer if it was missing.
    if (m_registered || !m_notifications)
        return;
    m_registered = true;
    m_notifications->registerCategory(reviewCategory, {{claudeAction, QStringLiteral("Review with Claude")},
                                                       {openAction, QStringLiteral("Open on GitHub")}});
    m_notifications->registerCategory(mineCategory, {{openAction, QStringLiteral("Open on GitHub")}});
}

// Works from the id alone, and a pull request that has left both lists since the notification was
// posted is ignored.
void ReviewWatcher::handleNotificationResponse(const QString &action, const QVariantMap &userInfo)
{
    QString id = userInfo.value(QStringLiteral("review")).toString();
    if (id.isEmpty())
        id = userInfo.value(QStringLiteral("mine")).toString();
    if (id.isEmpty())
        return;
    // Points into the member lists, which the next answer replaces, so it is used right here and
    // not kept. Review requests are searched first and the first match stands.
    const WatchPullRequest *found = nullptr;
    for (const QList<WatchPullRequest> *list : {&m_reviewRequests, &m_myPullRequests})
        for (const WatchPullRequest &pull : *list)
            if (!found && pull.id == id)
                found = &pull;
    if (!found)
        return;
    if (action == claudeAction) {
        if (m_startReview)
            m_startReview(found->reference());
        return;
    }
    // Reached by every action but the Claude one, so an unknown action opens the page as well.
    if (m_openUrl)
        m_openUrl(found->url);
}
