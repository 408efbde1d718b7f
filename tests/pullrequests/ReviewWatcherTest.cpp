// The review watcher: what a check keeps, dismissals and their pruning, what own pull requests
// need, the notifications of what is new (through a notification service of our own on the test's
// private bus), forgetting an account, the loop's waits, and the search against the simulated
// GitHub.
#include "pullrequests/ReviewWatcher.h"
#include "support/RestartedPreferences.h"
#include "pullrequests/TrayPanelContent.h"

#include "GitHubSim.h"
#include "SimTest.h"
#include "foundation/Async.h"
#include "foundation/Errors.h"
#include "foundation/Json.h"
#include "github/APIError.h"
#include "platform/Notifications.h"
#include "platform/Preferences.h"
#include "support/QtPrinters.h"

#include <QDBusConnection>
#include <QJsonArray>
#include <QDBusConnectionInterface>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Registered while globals are initialised, so the simulator's environment is in place before the
// tests run. GoogleTest takes ownership of the object, so nothing here may delete it.
[[maybe_unused]] const auto *const g_environment = testing::AddGlobalTestEnvironment(new GitHubSimEnvironment);

// A fixed moment handed in where a function takes the time as an argument, so expected values do
// not depend on the clock. Tests that go through a watcher's own check time use the real clock
// instead.
const QDateTime now(QDate(2025, 6, 10), QTime(12, 0), QTimeZone::utc());

// Everything but the id and the states is the same for each item, which is why the notices
// expected below all read "name#12 Fix build". A state left out stays nullopt, as when GitHub
// reports none.
WatchPullRequest item(const QString &id, std::optional<QString> review = std::nullopt, std::optional<QString> checks = std::nullopt,
                      std::optional<QString> mergeable = std::nullopt, bool draft = false)
{
    WatchPullRequest made;
    made.id = id;
    made.repo = QStringLiteral("owner/name");
    made.number = 12;
    made.title = QStringLiteral("Fix build");
    made.url = QUrl(QStringLiteral("https://github.com/owner/name/pull/12"));
    made.author = QStringLiteral("ana");
    made.isDraft = draft;
    made.createdAt = now;
    made.updatedAt = now;
    made.review = std::move(review);
    made.checks = std::move(checks);
    made.mergeable = std::move(mergeable);
    return made;
}

// Pins the order in which needs win as well as the needs themselves, since a pull request has at
// most one.
TEST(ReviewWatchTest, WhatAnOwnPullRequestNeeds)
{
    const QString approved = QStringLiteral("APPROVED");
    // Case a has both changes requested and failing checks, and the checks win. Case b is approved
    // but conflicting, and the conflict wins. An approval with no checks at all is ready (c),
    // while pending checks hold it back (d). A draft is not called ready (e), yet its failing
    // checks still count (f). Waiting for a review asks nothing of the author (g).
    const struct
    {
        WatchPullRequest pull;
        std::optional<QString> need;
    } cases[] = {
        {item(u"a"_qs, QStringLiteral("CHANGES_REQUESTED"), QStringLiteral("FAILURE")), QStringLiteral("Checks failing")},
        {item(u"b"_qs, approved, std::nullopt, QStringLiteral("CONFLICTING")), QStringLiteral("Conflicts")},
        {item(u"c"_qs, approved), QStringLiteral("Ready to merge")},
        {item(u"d"_qs, approved, QStringLiteral("PENDING")), std::nullopt},
        {item(u"e"_qs, approved, QStringLiteral("SUCCESS"), std::nullopt, true), std::nullopt},
        {item(u"f"_qs, std::nullopt, QStringLiteral("ERROR"), std::nullopt, true), QStringLiteral("Checks failing")},
        {item(u"g"_qs, QStringLiteral("REVIEW_REQUIRED")), std::nullopt},
        {item(u"h"_qs, QStringLiteral("CHANGES_REQUESTED")), QStringLiteral("Changes requested")},
    };
    for (const auto &each : cases)
        EXPECT_EQ(reviewwatch::pullRequestNeed(each.pull), each.need) << each.pull.id.toStdString();
}

TEST(ReviewWatchTest, OrgIsTheRepositoryOwner)
{
    // A name without a slash is its own owner, and a leading slash is passed over rather than
    // giving an empty owner. An empty name gives an empty string.
    const struct
    {
        QString repo;
        QString org;
    } cases[] = {{u"acme/api"_qs, u"acme"_qs}, {u"solo"_qs, u"solo"_qs}, {u"/name"_qs, u"name"_qs}, {QString(), QString()}};
    for (const auto &each : cases) {
        WatchPullRequest pull = item(u"x"_qs);
        pull.repo = each.repo;
        EXPECT_EQ(pull.org(), each.org) << each.repo.toStdString();
    }
}

TEST(ReviewWatchTest, TheNoticesTexts)
{
    WatchPullRequest pull = item(u"PR_1"_qs);
    const reviewwatch::Notice review = reviewwatch::reviewNotice(pull);
    EXPECT_EQ(review.identifier, u"review-PR_1"_qs);
    EXPECT_EQ(review.title, u"Review requested"_qs);
    EXPECT_EQ(review.subtitle, u"name#12 Fix build"_qs);
    EXPECT_EQ(review.body, u"From ana"_qs);
    // The id travels with the notice under "review". The response handler gets this map back and
    // finds the request by it, so both sides must keep the same key.
    EXPECT_EQ(review.userInfo, (QVariantMap{{u"review"_qs, u"PR_1"_qs}}));
    // Without an author the body is empty, not a "From" with nobody after it.
    pull.author.reset();
    EXPECT_EQ(reviewwatch::reviewNotice(pull).body, QString());
    EXPECT_EQ(reviewwatch::mineNotice(pull, u"Ready to merge"_qs).body, u"Approved, and its checks have passed."_qs);
    // Only readiness is spelled out in the body here; a conflict gets the general sentence. The
    // identifier's "mine-" prefix keeps it apart from a review notice for the same pull request
    // id.
    EXPECT_EQ(reviewwatch::mineNotice(pull, u"Conflicts"_qs).body, u"Your pull request needs you."_qs);
    EXPECT_EQ(reviewwatch::mineNotice(pull, u"Conflicts"_qs).identifier, u"mine-PR_1"_qs);
}

TEST(ReviewWatchTest, TheAnswerMapsNodesAndDropsIncompleteOnes)
{
    // Four review nodes, of which two survive: the bare Issue and the node with a null id are
    // dropped without failing the answer. P1 carries nulls in its optional fields, and P3 has an
    // empty commit list.
    const QByteArray answer = R"({
      "reviews": {"nodes": [
        {"__typename": "PullRequest", "id": "P1", "number": 1, "title": "One", "url": "https://github.com/a/b/pull/1",
         "isDraft": null, "createdAt": null, "updatedAt": "2025-06-01T10:00:00Z", "reviewDecision": "WHATEVER",
         "author": null, "repository": {"nameWithOwner": "a/b"},
         "commits": {"nodes": [{"commit": {"statusCheckRollup": {"state": "PENDING"}}}, {"commit": {"statusCheckRollup": {"state": "FAILURE"}}}]}},
        {"__typename": "Issue"},
        {"__typename": "PullRequest", "id": null, "number": 2, "title": "Two", "url": "https://github.com/a/b/pull/2", "repository": {"nameWithOwner": "a/b"}},
        {"__typename": "PullRequest", "id": "P3", "number": 3, "title": "Three", "url": "https://github.com/a/b/pull/3", "isDraft": true,
         "author": {"login": "ana"}, "repository": {"nameWithOwner": "a/b"}, "commits": {"nodes": []}, "mergeable": "CONFLICTING"}
      ]},
      "mine": {"nodes": []},
      "issues": {"nodes": [{"__typename": "Issue", "id": "I1", "number": 9, "title": "Issue", "url": "https://github.com/a/b/issues/9",
                            "updatedAt": "2025-06-02T10:00:00Z", "repository": {"nameWithOwner": "a/b"}}]}
    })";
    const WatchItems items = reviewwatch::mapAnswer(answer, now);
    ASSERT_EQ(items.reviewRequests.size(), 2);
    const WatchPullRequest &first = items.reviewRequests[0];
    EXPECT_EQ(first.id, u"P1"_qs);
    EXPECT_FALSE(first.isDraft);
    // A null creation time falls back to the moment passed to mapAnswer.
    EXPECT_EQ(first.createdAt, now);
    EXPECT_EQ(first.author, std::nullopt);
    // The state of the last commit node counts: P1 lists PENDING and then FAILURE, and gets
    // FAILURE.
    EXPECT_EQ(first.checks, u"FAILURE"_qs);
    // A review decision the code does not know is kept as text, so a new value from GitHub does
    // not break the mapping.
    EXPECT_EQ(first.review, u"WHATEVER"_qs);
    EXPECT_EQ(items.reviewRequests[1].checks, std::nullopt);
    EXPECT_TRUE(items.reviewRequests[1].isDraft);
    EXPECT_EQ(items.reviewRequests[1].mergeable, u"CONFLICTING"_qs);
    EXPECT_TRUE(items.myPullRequests.isEmpty());
    ASSERT_EQ(items.myIssues.size(), 1);
    EXPECT_EQ(items.myIssues[0].repo, u"a/b"_qs);
    // A missing value costs only its own node, but a value of the wrong type fails the whole
    // answer. Here P1's number becomes the string "1"; the pattern's trailing comma and the number
    // 1 match no other node.
    QByteArray bad = answer;
    bad.replace(R"("number": 1,)", R"("number": "1",)");
    EXPECT_THROW(reviewwatch::mapAnswer(bad, now), json::DecodeError);
}

TEST(ReviewWatchTest, TheQueryIsFiveLines)
{
    // The query is compared as text, line by line, so a change in its spacing or line breaks shows
    // up here too.
    const QStringList lines = reviewwatch::watchQuery.split(u'\n');
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], u"query {"_qs);
    EXPECT_EQ(lines[3], u"  issues: search(type: ISSUE, query: \"is:open is:issue assignee:@me archived:false sort:updated-desc\", "
                        "first: 25) { nodes { __typename ... on Issue { id number title url updatedAt repository { nameWithOwner } } } }"_qs);
    EXPECT_TRUE(lines[1].startsWith(u"  reviews: search(type: ISSUE, query: \"is:open is:pr review-requested:@me archived:false sort:updated-desc\", first: 40)"_qs));
    EXPECT_EQ(lines[4], u"}"_qs);
}

// A notification service of our own on the test's private bus.
class FakeNotificationService final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // Filled in order of arrival, one entry for each Notify call, at the same index as the bodies.
    QStringList summaries;
    QStringList bodies;

public Q_SLOTS:
    // Qt derives the D-Bus signature from these parameter types, so they must stay as the desktop
    // notification interface has them, including the arguments that go unused. Changing one would
    // make the call fail to match.
    uint Notify(const QString &, uint replacesId, const QString &, const QString &summary, const QString &body, const QStringList &,
                const QVariantMap &, int)
    {
        summaries.append(summary);
        bodies.append(body);
        // A call that replaces a notice keeps that notice's id. Otherwise the id is the number of
        // summaries so far, which is at least 1 because the append came first; 0 is what callers
        // send for "replaces nothing".
        return replacesId != 0 ? replacesId : uint(summaries.size());
    }
    void CloseNotification(uint) {}
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }

Q_SIGNALS:
    void ActionInvoked(uint id, const QString &actionKey);
    void NotificationClosed(uint id, uint reason);
};

// Each test sets m_items, m_failure or m_signedIn, runs check(), and then looks at the watcher or
// at what the fake service received. The lambdas given to the watcher read these members at each
// call, so a change between two checks takes effect in the next one.
class ReviewWatcherTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Preferences outlast a single test, and a new watcher takes its dismissals from them. The
        // keys must therefore be cleared before the watcher is made.
        m_preferences.remove(ReviewWatcher::dismissedKey);
        m_preferences.remove(ReviewWatcher::notifyKey);
        m_preferences.remove(ReviewWatcher::minutesKey);
        // The name is claimed only when the bus is there and nobody holds it. Otherwise
        // m_serviceBus stays null, and tests that need notifications skip themselves.
        if (QDBusConnection::sessionBus().isConnected()
            && !QDBusConnection::sessionBus().interface()->isServiceRegistered(Notifications::serviceName).value()) {
            // The service gets a connection of its own, apart from the shared session connection,
            // so it can be closed after each test without touching the other.
            m_serviceBus = std::make_unique<QDBusConnection>(
                QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("watcher-notification-service")));
            // The object is exported before the name is taken, so whoever sees the name can
            // already call Notify.
            const bool registered = m_serviceBus->registerObject(Notifications::objectPath, &m_fake,
                                                                 QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
                                    && m_serviceBus->registerService(Notifications::serviceName);
            EXPECT_TRUE(registered) << m_serviceBus->lastError().message().toStdString();
            // Waits until the test's own connection sees the name. If it does not in time, the
            // pointer is cleared, which again makes the dependent tests skip.
            if (!QTest::qWaitFor([] {
                    return QDBusConnection::sessionBus().interface()->isServiceRegistered(Notifications::serviceName).value();
                }))
                m_serviceBus.reset();
        }
        m_watcher = makeWatcher(m_preferences);
    }

    //! A watcher over `preferences` that fetches m_items and posts through the fake service.
    std::unique_ptr<ReviewWatcher> makeWatcher(Preferences &preferences)
    {
        auto watcher = std::make_unique<ReviewWatcher>(
            preferences, [this] { return m_signedIn ? std::optional(GitHubAPI(u"token"_qs)) : std::nullopt; },
            [this](GitHubAPI) -> QCoro::Task<WatchItems> {
                // Counted before a failure is thrown, so failed fetches count as well. The lambda
                // is a coroutine and reaches `this` through its closure, so the closure has to
                // live until the task has ended.
                ++m_fetches;
                if (m_failure)
                    throw APIError::network(*m_failure);
                // A copy: the task's return moves what it is given.
                co_return WatchItems(m_items);
            });
        // The watcher gets a plain pointer. m_notifications is declared before m_watcher and so is
        // destroyed after it.
        watcher->setNotifications(&m_notifications);
        // Links are recorded in m_opened, so no browser starts during a test.
        watcher->setOpenUrl([this](const QUrl &url) { m_opened.append(url); });
        return watcher;
    }

    void TearDown() override
    {
        // The watcher goes first, while the service and the members it points to still exist.
        m_watcher.reset();
        if (m_serviceBus) {
            m_serviceBus->unregisterService(Notifications::serviceName);
            m_serviceBus->unregisterObject(Notifications::objectPath);
            // The name is copied because it is needed after the handle is gone. Qt closes a
            // connection only once the last QDBusConnection referring to it is dropped, so the
            // reset comes before the disconnect. Giving the service name back lets the next SetUp
            // claim it.
            const QString name = m_serviceBus->name();
            m_serviceBus.reset();
            QDBusConnection::disconnectFromBus(name);
        }
    }

    // Runs the event loop until the check has ended, so the watcher's lists can be read at once.
    // Notices still travel over the bus afterwards, which is why tests read them through shown().
    void check() { async::runToCompletion(m_watcher->checkNow()); }
    //! The summaries the service has shown after `count` arrive (or a short wait).
    QStringList shown(qsizetype count)
    {
        // Fewer may come: the wait then runs out and the list says what came.
        (void)QTest::qWaitFor([this, count] { return m_fake.summaries.size() >= count; }, 2000);
        // Leaves time for notices beyond `count`. Without it, a test expecting exactly three could
        // return before an unwanted fourth arrived.
        QTest::qWait(50);
        return m_fake.summaries;
    }

    Preferences m_preferences;
    FakeNotificationService m_fake;
    std::unique_ptr<QDBusConnection> m_serviceBus;
    Notifications m_notifications;
    std::unique_ptr<ReviewWatcher> m_watcher;
    bool m_signedIn = true;
    // While this holds a message, every fetch throws it as a network error.
    std::optional<QString> m_failure;
    WatchItems m_items;
    int m_fetches = 0;
    QList<QUrl> m_opened;
};

TEST_F(ReviewWatcherTest, TheFirstCheckAnnouncesNothingTheNextWhatIsNew)
{
    if (!m_serviceBus)
        GTEST_SKIP() << "no private bus for a notification service";
    // These are the state of things at the first check: known requests, M1 already failing, M2
    // needing nothing and M3 in conflict.
    m_items.reviewRequests = {item(u"R1"_qs), item(u"R2"_qs), item(u"R3"_qs)};
    m_items.myPullRequests = {item(u"M1"_qs, std::nullopt, QStringLiteral("FAILURE")), item(u"M2"_qs), item(u"M3"_qs, QStringLiteral("APPROVED"), std::nullopt, QStringLiteral("CONFLICTING"))};
    check();
    EXPECT_TRUE(shown(1).isEmpty());
    // Dismissed before it has ever been listed. The next answer contains R5, so the dismissal is
    // not pruned, and only R4 of the two new requests is announced.
    m_watcher->dismiss(u"R5"_qs);
    m_items.reviewRequests.append({item(u"R4"_qs), item(u"R5"_qs)});
    m_items.myPullRequests[1].review = QStringLiteral("APPROVED"); // nothing to ready to merge
    // The conflict is cleared so that M3's need really changes, rather than staying at
    // "Conflicts".
    m_items.myPullRequests[2].mergeable.reset();
    m_items.myPullRequests[2].review = QStringLiteral("CHANGES_REQUESTED"); // conflicts to changes requested
    m_items.myPullRequests.append(item(u"M4"_qs, std::nullopt, QStringLiteral("FAILURE"))); // new: nothing
    check();
    // One notice for R4, then one each for M2 and M3, whose needs changed. M1 still needs the same
    // thing, and M4 is seen for the first time, so neither is announced.
    ASSERT_EQ(shown(3), (QStringList{u"Review requested"_qs, u"Ready to merge"_qs, u"Changes requested"_qs}));
    // The notice's subtitle and body arrive as one text joined by a line break, as the D-Bus call
    // has no field for a subtitle.
    EXPECT_EQ(m_fake.bodies[1], u"name#12 Fix build\nApproved, and its checks have passed."_qs);
    // The same again: nothing new.
    check();
    // Asks for one more than should exist, so the wait runs its full length before the count is
    // trusted to be three.
    EXPECT_EQ(shown(4).size(), 3);
}

TEST_F(ReviewWatcherTest, ANewAccountStartsFromNothingAndAnnouncesNothingFirst)
{
    if (!m_serviceBus)
        GTEST_SKIP() << "no private bus for a notification service";
    m_items.reviewRequests = {item(u"R1"_qs)};
    m_items.myIssues = {WatchIssue{u"I1"_qs, u"a/b"_qs, 1, u"Issue"_qs, QUrl(u"https://github.com/a/b/issues/1"_qs), now}};
    check();
    ASSERT_EQ(m_watcher->reviewRequests().size(), 1);
    m_watcher->forgetAccount();
    EXPECT_TRUE(m_watcher->reviewRequests().isEmpty());
    EXPECT_TRUE(m_watcher->myIssues().isEmpty());
    // Nullopt means "no check yet", which differs from an empty set. With an empty set, the next
    // check would take R1 and R9 for new and announce both.
    EXPECT_EQ(m_watcher->known(), std::nullopt);
    EXPECT_TRUE(m_watcher->lastNeeds().isEmpty());
    EXPECT_EQ(m_watcher->checkedAt(), std::nullopt);
    // The next account's own requests, R1 among them: its first check announces none of them.
    m_items.reviewRequests = {item(u"R1"_qs), item(u"R9"_qs)};
    check();
    EXPECT_TRUE(shown(1).isEmpty());
}

TEST_F(ReviewWatcherTest, NotificationsOffPostNothingYetKeepUp)
{
    if (!m_serviceBus)
        GTEST_SKIP() << "no private bus for a notification service";
    // With notices off, the first check sees an empty list and the second sees R1. R1 is still
    // recorded as known, so turning notices on again does not announce it late.
    m_preferences.setValue(ReviewWatcher::notifyKey, false);
    check();
    m_items.reviewRequests = {item(u"R1"_qs)};
    check();
    m_preferences.setValue(ReviewWatcher::notifyKey, true);
    check();
    EXPECT_TRUE(shown(1).isEmpty());
}

TEST_F(ReviewWatcherTest, NotificationsTurnedOffStayOffAfterARestart)
{
    if (!m_serviceBus)
        GTEST_SKIP() << "no private bus for a notification service";
    // What the settings write, read back by the next launch, where the file gives it as text.
    struct Case
    {
        QVariant stored;
        bool posts;
    };
    // Both false and 0 switch notices off. A value that cannot be read as a flag counts as on, the
    // same as true.
    const Case cases[] = {{false, false}, {0, false}, {true, true}, {QStringLiteral("not a flag"), true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        m_preferences.setValue(ReviewWatcher::notifyKey, c.stored);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        // Declared after the folder, so it is destroyed before the folder and its files are
        // removed.
        const std::unique_ptr<Preferences> restarted = restartedPreferences(m_preferences, folder.path());
        ASSERT_NE(restarted, nullptr);
        m_watcher = makeWatcher(*restarted);
        m_fake.summaries.clear();
        // The first check has to see an empty list; R1 is then new in the second and is announced
        // if notices are on.
        m_items = {};
        check();
        m_items.reviewRequests = {item(u"R1"_qs)};
        check();
        EXPECT_EQ(shown(1).size(), c.posts ? 1 : 0);
        // The watcher was made over `restarted`, which ends with this turn of the loop, so the
        // watcher has to go before it.
        m_watcher.reset();
    }
}

TEST_F(ReviewWatcherTest, DismissalsLastWhileTheRequestStays)
{
    m_items.reviewRequests = {item(u"R1"_qs), item(u"R2"_qs), item(u"R3"_qs)};
    m_items.myPullRequests = {item(u"M1"_qs, std::nullopt, std::nullopt, QStringLiteral("CONFLICTING")), item(u"M2"_qs, QStringLiteral("APPROVED"))};
    check();
    m_watcher->dismiss(u"R2"_qs);
    EXPECT_EQ(m_preferences.stringListValue(ReviewWatcher::dismissedKey), (QStringList{u"R2"_qs}));
    EXPECT_EQ(m_watcher->visibleReviewRequests().size(), 2);
    EXPECT_EQ(m_watcher->reviewRequests().size(), 3);
    // Two visible requests (R1 and R3) and the conflicting M1 make three. M2 is ready to merge and
    // adds nothing.
    EXPECT_EQ(m_watcher->attentionCount(), 3);
    // Kept across launches.
    EXPECT_EQ(ReviewWatcher(m_preferences, {}).dismissed(), (QSet<QString>{u"R2"_qs}));
    // R2 is no longer asked for, so the check drops its dismissal from memory and from the
    // preferences. Otherwise the stored list would keep ids of requests long gone.
    m_items.reviewRequests = {item(u"R1"_qs)};
    check();
    EXPECT_TRUE(m_watcher->dismissed().isEmpty());
    EXPECT_TRUE(m_preferences.stringListValue(ReviewWatcher::dismissedKey).isEmpty());
}

TEST_F(ReviewWatcherTest, FailuresKeepTheListsAndNoAccountChangesNothing)
{
    m_items.reviewRequests = {item(u"R1"_qs)};
    check();
    // Kept to show that a failed check leaves the time of the last good one as it was, so old
    // lists are not passed off as fresh.
    const std::optional<QDateTime> checked = m_watcher->checkedAt();
    ASSERT_TRUE(checked);
    m_failure = u"the network is down"_qs;
    // The failure does not come out of check(): the watcher keeps it as its error, and the next
    // successful check clears it.
    check();
    EXPECT_EQ(m_watcher->reviewRequests().size(), 1);
    EXPECT_EQ(m_watcher->checkedAt(), checked);
    ASSERT_TRUE(m_watcher->error());
    m_failure.reset();
    check();
    EXPECT_EQ(m_watcher->error(), std::nullopt);
    // Without an account the check ends before fetching. It must also not leave the watcher marked
    // as checking.
    m_signedIn = false;
    const int fetches = m_fetches;
    check();
    EXPECT_EQ(m_fetches, fetches);
    EXPECT_FALSE(m_watcher->isChecking());
}

TEST_F(ReviewWatcherTest, AResponseOpensOrStartsAReview)
{
    m_items.reviewRequests = {item(u"R1"_qs)};
    // An owner other than the helper's default shows that the reference's org is taken from the
    // request itself.
    m_items.reviewRequests[0].repo = u"acme/api"_qs;
    check();
    std::optional<PullRequestReference> started;
    m_watcher->setStartReview([&started](const PullRequestReference &reference) { started = reference; });
    m_watcher->handleNotificationResponse(u"review:claude"_qs, {{u"review"_qs, u"R1"_qs}});
    ASSERT_TRUE(started);
    EXPECT_EQ(started->org, u"acme"_qs);
    EXPECT_EQ(started->id, u"R1"_qs);
    m_watcher->handleNotificationResponse(u"review:open"_qs, {{u"review"_qs, u"R1"_qs}});
    EXPECT_EQ(m_opened.size(), 1);
    // An id that is no longer listed, and a response without an id, are both ignored: the number
    // of opened links stays at one.
    m_watcher->handleNotificationResponse(u"review:open"_qs, {{u"review"_qs, u"gone"_qs}});
    m_watcher->handleNotificationResponse(u"review:open"_qs, {});
    EXPECT_EQ(m_opened.size(), 1);
}

TEST_F(ReviewWatcherTest, TheLoopChecksThenWaitsTheSetMinutes)
{
    // Unset or unreadable minutes fall back to five. Zero and negative values turn the fetching
    // off, yet the loop still sleeps 60 seconds at a time, so that it can notice a changed
    // setting.
    const struct
    {
        QVariant minutes;
        std::chrono::milliseconds wait;
        int fetches;
    } cases[] = {{QVariant(), std::chrono::minutes(5), 1},
                 {QVariant(2), std::chrono::minutes(2), 1},
                 {QVariant(0), std::chrono::seconds(60), 0},
                 {QVariant(-3), std::chrono::seconds(60), 0},
                 {QVariant(u"often"_qs), std::chrono::minutes(5), 1}};
    for (const auto &each : cases) {
        if (each.minutes.isValid())
            m_preferences.setValue(ReviewWatcher::minutesKey, each.minutes);
        else
            m_preferences.remove(ReviewWatcher::minutesKey);
        m_fetches = 0;
        // A watcher of its own for each case, made after the preference is written and counting
        // into the same m_fetches, which was just set to zero.
        ReviewWatcher watcher(m_preferences, [] { return std::optional(GitHubAPI(u"token"_qs)); },
                              [this](GitHubAPI) -> QCoro::Task<WatchItems> {
                                  ++m_fetches;
                                  co_return WatchItems{};
                              });
        std::vector<std::chrono::milliseconds> waits;
        {
            // Stands in for the real sleep, so the test sees the length of each wait without
            // spending it. The callback refers to `waits`, which is declared outside this scope
            // and so outlives the override.
            async::ScopedSleepOverride sleeps([&waits](std::chrono::milliseconds wait) { waits.push_back(wait); });
            watcher.start();
            (void)QTest::qWaitFor([&waits] { return !waits.empty(); }, 2000);
        }
        ASSERT_FALSE(waits.empty()) << each.minutes.toString().toStdString();
        EXPECT_EQ(waits.front(), each.wait) << each.minutes.toString().toStdString();
        EXPECT_EQ(m_fetches, each.fetches) << each.minutes.toString().toStdString();
    }
}

TEST(TrayPanelTest, StatusLines)
{
    // A running check wins over everything else. "Checks are off" appears only with zero minutes
    // and no earlier check: with a check time, the zero-minute row still reports its 2 things. One
    // thing takes the singular.
    const struct
    {
        bool checking;
        std::optional<QDateTime> checkedAt;
        int count;
        int minutes;
        QString expected;
    } cases[] = {
        {true, now, 3, 5, u"Checking GitHub"_qs},
        {false, now, 0, 5, u"Nothing waiting · checked now"_qs},
        {false, now, 1, 5, u"1 thing waiting · checked now"_qs},
        {false, now, 2, 0, u"2 things waiting · checked now"_qs},
        {false, std::nullopt, 0, 5, u"Not checked yet"_qs},
        {false, std::nullopt, 0, -1, u"Not checked yet"_qs},
        {false, std::nullopt, 0, 0, u"Checks are off in Settings"_qs},
    };
    for (const auto &each : cases)
        EXPECT_EQ(traypanel::statusLine(each.checking, each.checkedAt, each.count, each.minutes, now), each.expected);
}

TEST_F(ReviewWatcherTest, TheTrayPanelsSections)
{
    // Gives the watcher a check time, with empty lists. That alone is enough for an all-clear
    // panel without sections.
    check();
    TrayPanelContent empty = traypanel::build(*m_watcher, {}, QDateTime::currentDateTimeUtc());
    EXPECT_TRUE(empty.allClear);
    EXPECT_TRUE(empty.sections.isEmpty());

    m_items.reviewRequests = {item(u"R1"_qs)};
    m_items.myPullRequests = {item(u"M1"_qs, QStringLiteral("APPROVED")), item(u"M2"_qs, std::nullopt, QStringLiteral("PENDING")),
                              item(u"M3"_qs, std::nullopt, QStringLiteral("FAILURE"))};
    // Ten issues, so that the row limit shows: the section counts 10 but lists 8.
    for (int i = 0; i < 10; ++i)
        m_items.myIssues.append(WatchIssue{u"I"_qs + QString::number(i), u"a/b"_qs, i, u"Issue"_qs, QUrl(u"https://github.com/a/b/issues/1"_qs), now});
    check();
    TrayPanelContent content = traypanel::build(*m_watcher, {}, QDateTime::currentDateTimeUtc());
    EXPECT_FALSE(content.allClear);
    QStringList titles;
    // Puts the total and the number of listed rows side by side, such as "Assigned to you 10/8",
    // so one comparison covers titles, order, counts and limits.
    for (const TraySection &section : content.sections)
        titles.append(section.title + u' ' + QString::number(section.count) + u'/' + QString::number(section.rows.size()));
    EXPECT_EQ(titles, (QStringList{u"Reviews asked of you 1/1"_qs, u"Your PRs needing you 2/2"_qs, u"Your other PRs 1/1"_qs,
                                   u"Assigned to you 10/8"_qs}));
    // M2 needs nothing while its checks run, so it lands among the other pull requests. M1 and M3
    // make up the section before it.
    EXPECT_EQ(content.sections[2].rows[0].detail, u"name#12 · Checks running"_qs);
    // Ready to merge is listed but not counted.
    EXPECT_EQ(content.attentionCount, 2);
    EXPECT_EQ(content.status, u"2 things waiting · checked now"_qs);
    // No check is run in between, so the panel has to follow the dismissal at once. R1 was the
    // only request, so its section disappears and only the failing M3 is left to count.
    m_watcher->dismiss(u"R1"_qs);
    content = traypanel::build(*m_watcher, {}, QDateTime::currentDateTimeUtc());
    EXPECT_EQ(content.sections.first().title, u"Your PRs needing you"_qs);
    EXPECT_EQ(content.attentionCount, 1);
}

class ReviewWatcherSimTest : public SimFixture<>
{};

// The ids each of the three searches gives, asked of the simulator directly.
QStringList searchIds(GitHubSim &sim, const QString &token, const QString &search, int count)
{
    // Sends the same search text with a query that asks for ids alone, so the expected lists do
    // not depend on the watcher's own query or mapping.
    const QJsonObject reply
        = sim.graphql(QStringLiteral("query($q: String!, $n: Int!) { search(type: ISSUE, query: $q, first: $n) { nodes { "
                                     "... on PullRequest { id } ... on Issue { id } } } }"),
                      {{QStringLiteral("q"), search}, {QStringLiteral("n"), count}}, token)
              .json();
    QStringList ids;
    for (const QJsonValue node : reply[u"data"_qs][u"search"_qs][u"nodes"_qs].toArray())
        ids.append(node[u"id"_qs].toString());
    return ids;
}

template<class Item>
QStringList idsOf(const QList<Item> &items)
{
    QStringList ids;
    for (const Item &item : items)
        ids.append(item.id);
    return ids;
}

TEST_F(ReviewWatcherSimTest, TheSearchIsTakenBySimulatedGitHub)
{
    const WatchItems items = async::runToCompletion(reviewwatch::fetchWatchItems(GitHubAPI(m_token)));
    // Each list holds what its own search finds, in GitHub's order.
    EXPECT_EQ(idsOf(items.reviewRequests),
              searchIds(m_sim, m_token, u"is:open is:pr review-requested:@me archived:false sort:updated-desc"_qs, 40));
    EXPECT_EQ(idsOf(items.myPullRequests), searchIds(m_sim, m_token, u"is:open is:pr author:@me archived:false sort:updated-desc"_qs, 40));
    EXPECT_EQ(idsOf(items.myIssues), searchIds(m_sim, m_token, u"is:open is:issue assignee:@me archived:false sort:updated-desc"_qs, 25));
    // Two empty lists compare equal, so without this the comparisons above could pass with nothing
    // found at all.
    ASSERT_FALSE(items.reviewRequests.isEmpty() && items.myPullRequests.isEmpty() && items.myIssues.isEmpty())
        << "the viewer's world has something to watch";
    for (const WatchPullRequest &pull : items.reviewRequests + items.myPullRequests) {
        EXPECT_TRUE(pull.url.isValid());
        EXPECT_TRUE(pull.repo.contains(u'/'));
    }
}

// One request a check: gateway failures are asked again after 2 and then 4 seconds, the third
// fails the check; a refused token fails it at once.
TEST_F(ReviewWatcherSimTest, GatewayFailuresAreAskedAgainTwiceARefusedTokenNever)
{
    using namespace std::chrono_literals;
    // The answer without faults, against which the retried answer is compared.
    const WatchItems plain = async::runToCompletion(reviewwatch::fetchWatchItems(GitHubAPI(m_token)));
    {
        async::ScopedSleepOverride sleeps;
        // Two requests get a 502 and the third goes through, so the fetch succeeds after waits of
        // 2 and 4 seconds.
        ASSERT_TRUE(m_sim.addFault({{u"status"_qs, 502}, {u"count"_qs, 2}, {u"token"_qs, m_token}}));
        const WatchItems items = async::runToCompletion(reviewwatch::fetchWatchItems(GitHubAPI(m_token)));
        EXPECT_EQ(sleeps.recorded(), (std::vector<std::chrono::milliseconds>{2s, 4s}));
        EXPECT_EQ(idsOf(items.reviewRequests), idsOf(plain.reviewRequests));
        EXPECT_EQ(idsOf(items.myIssues), idsOf(plain.myIssues));
    }
    struct Case
    {
        int status;
        int count;
        APIError::Kind kind;
        std::vector<std::chrono::milliseconds> waits;
    };
    // A third 503 uses up the attempts, so the error comes after the same two waits. The 401 is
    // needed only once, since nothing is asked again and no wait is recorded.
    const std::vector<Case> cases{{503, 3, APIError::Kind::Http, {2s, 4s}}, {401, 1, APIError::Kind::Unauthorized, {}}};
    for (const Case &c : cases) {
        async::ScopedSleepOverride sleeps;
        ASSERT_TRUE(m_sim.addFault({{u"status"_qs, c.status}, {u"count"_qs, c.count}, {u"token"_qs, m_token}}));
        try {
            async::runToCompletion(reviewwatch::fetchWatchItems(GitHubAPI(m_token)));
            // Reached only when the fetch did not throw. Without it, a fetch that wrongly succeeds
            // could go unnoticed in the 401 case, where no waits are expected either.
            ADD_FAILURE() << c.status << " should fail the check";
        } catch (const APIError &error) {
            EXPECT_EQ(error.kind(), c.kind) << c.status;
            if (c.kind == APIError::Kind::Http) {
                EXPECT_EQ(error.status(), c.status);
            }
        }
        EXPECT_EQ(sleeps.recorded(), c.waits) << c.status;
        // Removes what is left of the fault, so it cannot reach the next case.
        ASSERT_TRUE(m_sim.clearFaults());
    }
}

} // namespace

#include "ReviewWatcherTest.moc"
