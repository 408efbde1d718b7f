// The pull-request watcher: which sessions it refreshes, how long it pauses, and the one
// notification a refresh brings for new failing checks and new review feedback.
#include "sessions/SessionPullRequestWatcher.h"

#include "github/APIError.h"
#include "github/GitHubAPI.h"
#include "platform/Preferences.h"
#include "sessions/SessionPullRequests.h"
#include "sessions/SessionStore.h"
#include "support/QtPrinters.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <functional>
#include <QTemporaryDir>

namespace {

using Check = SessionPullRequest::Check;

SessionPullRequest pullRequest(const QString &id, int number, const QString &state = QStringLiteral("OPEN"))
{
    SessionPullRequest pr;
    pr.id = id;
    pr.number = number;
    pr.repo = QStringLiteral("acme/api");
    pr.state = state;
    return pr;
}

Check check(const QString &name, Check::State state, const QString &url = {})
{
    return {name, state, url.isEmpty() ? std::nullopt : std::optional(QUrl(url)), std::nullopt};
}

// A null body gives an item with no comments; an empty but non-null one would still add a comment.
SessionPullRequest::Feedback review(const QString &id, const QString &author, const QString &body)
{
    SessionPullRequest::Feedback item{id, author, std::nullopt, std::nullopt, {}};
    if (!body.isNull())
        item.comments.append({author, body, QUrl()});
    return item;
}

// Joins a real store, pull-request list and watcher, with the network replaced by a fetch that
// returns answer or throws failure. A test sets these two, calls refresh() for one session or
// refreshWatched() for a whole pass, and then reads what was posted and which branches were asked
// for.
class WatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store.setNotificationSink([this](const SessionNotification &n) { posted.append(n); }, [](const QString &) {});
        store.setApplicationActiveProbe([] { return false; });
        session.id = QUuid::createUuid();
        session.issue.org = QStringLiteral("acme");
        session.issue.number = 12;
        session.issue.title = QStringLiteral("Fix login");
        session.branch = QStringLiteral("12-fix-login");
        session.createdAt = QDateTime::currentDateTimeUtc();
        store.addSession(session);
        pullRequests.setFetch([this](GitHubAPI, QString, QString branch, QList<QUrl>) -> QCoro::Task<QList<SessionPullRequest>> {
            // Noted before the throw, so asked counts failed queries as well as answered ones.
            asked.append(branch);
            if (failure)
                throw APIError::network(*failure);
            // QCoro moves from an lvalue given to co_return. Returning the member would empty it,
            // and tests that change answer[0] between two refreshes would index an empty list.
            const QList<SessionPullRequest> list = answer;
            co_return list;
        });
    }

    void refresh(const QUuid &id) { async::runToCompletion(pullRequests.refreshPullRequests(id)); }

    QTemporaryDir home;
    // Declaration order matters: home must exist before its path is put in HOME, and HOME must be
    // set before Preferences and the store are built below it.
    ScopedEnvironment homeVariable{"HOME", home.path().toUtf8()};
    Preferences preferences;
    SessionStore store{preferences, nullptr};
    SessionPullRequests pullRequests{store, [] { return std::optional<GitHubAPI>(GitHubAPI(QStringLiteral("t"))); },
                                     [](const QString &login) { return QStringLiteral("org:") + login; }};
    SessionPullRequestWatcher watcher{store, pullRequests};
    CodeSession session;
    QList<SessionPullRequest> answer;
    std::optional<QString> failure;
    QStringList asked;
    QList<SessionNotification> posted;
};

} // namespace

// A failure is known by its name together with its link: lint at one address and lint at another
// are two failures. Each refresh is compared with what was seen before, and the body names only
// what is new.
TEST_F(WatcherTest, TheFirstRefreshIsSilentAndOnlyNewFailuresAreAnnounced)
{
    SessionPullRequest pr = pullRequest(QStringLiteral("PR1"), 5);
    pr.checks = {check(QStringLiteral("lint"), Check::State::failed, QStringLiteral("https://ci/1"))};
    answer = {pr};
    refresh(session.id);
    EXPECT_TRUE(posted.isEmpty()) << "what exists at launch is only recorded";
    refresh(session.id);
    EXPECT_TRUE(posted.isEmpty()) << "the same failure again";

    struct Step
    {
        QList<Check> checks;
        QString title;  // empty: nothing posted
        QString body;
        QList<SessionPullRequest::Feedback> feedback = {};
    };
    // The steps build on one another, so their order matters: the new link makes lint new again;
    // then only test is new beside it; then lint has gone and nothing is new; then build joins
    // test.
    const Step steps[] = {
        {{check(QStringLiteral("lint"), Check::State::failed, QStringLiteral("https://ci/2"))},
         QStringLiteral("Checks failed on acme/api#5"), QStringLiteral("lint")},
        {{check(QStringLiteral("lint"), Check::State::failed, QStringLiteral("https://ci/2")),
          check(QStringLiteral("test"), Check::State::failed)},
         QStringLiteral("Checks failed on acme/api#5"), QStringLiteral("test")},
        {{check(QStringLiteral("test"), Check::State::failed)}, QString(), QString()},
        // A review that comes with a new failure is not said in the failure's body...
        {{check(QStringLiteral("test"), Check::State::failed), check(QStringLiteral("build"), Check::State::failed)},
         QStringLiteral("Checks failed on acme/api#5"), QStringLiteral("build"),
         {review(QStringLiteral("R1"), QStringLiteral("ana"), QStringLiteral("Please rename this."))}},
        // ...nor announced later: it was seen with the failure.
        {{check(QStringLiteral("build"), Check::State::failed)}, QString(), QString(),
         {review(QStringLiteral("R1"), QStringLiteral("ana"), QStringLiteral("Please rename this."))}},
    };
    for (const Step &step : steps) {
        // The sink only adds to posted, so it is emptied before each refresh to make the size
        // check count this step alone.
        posted.clear();
        pr.checks = step.checks;
        pr.feedback = step.feedback;
        answer = {pr};
        refresh(session.id);
        if (step.title.isEmpty()) {
            EXPECT_TRUE(posted.isEmpty());
            continue;
        }
        ASSERT_EQ(posted.size(), 1) << step.title.toStdString();
        EXPECT_EQ(posted[0].title, step.title);
        EXPECT_EQ(posted[0].body, step.body);
        EXPECT_EQ(posted[0].category, QStringLiteral("session")) << "no reply buttons";
    }
    EXPECT_TRUE(store.attention().contains(session.id));
}

TEST_F(WatcherTest, NewFailuresOfTwoPullRequestsAreOneNotification)
{
    answer = {pullRequest(QStringLiteral("PR1"), 5), pullRequest(QStringLiteral("PR2"), 6)};
    // This refresh records both pull requests with no checks. Without it the failures would come
    // with the first refresh, which is silent.
    refresh(session.id);
    answer[0].checks = {check(QStringLiteral("build"), Check::State::failed)};
    answer[1].checks = {check(QStringLiteral("e2e"), Check::State::failed)};
    refresh(session.id);
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].title, QStringLiteral("Checks failed on acme/api#5"));
    EXPECT_EQ(posted[0].body, QStringLiteral("build, e2e"));
}

// When several items are new, the title and the body both come from the first one. The body holds
// at most 180 characters as a reader counts them, not code units.
TEST_F(WatcherTest, ReviewsAnnounceTheFirstNewItemWithItsCommentCut)
{
    answer = {pullRequest(QStringLiteral("PR1"), 5)};
    refresh(session.id);
    struct Case
    {
        QList<SessionPullRequest::Feedback> feedback;
        QString title;
        QString body;
    };
    const QString longComment(500, u'y');
    // A thumbs-up with a skin tone is one character of four code units: it is cut whole or not at all.
    const QString thumb = QStringLiteral("\U0001F44D\U0001F3FD");
    const QString thumbs = thumb.repeated(200);
    // In the first case ana's review has no comment, so the body is empty and bo's x is not
    // borrowed. In the second, 500 letters become 180. In the third, 200 thumbs of four code units
    // are 800 units and the 180 kept are 720, where a cut at 180 units would have left only 45
    // thumbs.
    const Case cases[] = {
        {{review(QStringLiteral("R1"), QStringLiteral("ana"), QString()), review(QStringLiteral("R2"), QStringLiteral("bo"), QStringLiteral("x"))},
         QStringLiteral("@ana reviewed acme/api#5"), QString()},
        {{review(QStringLiteral("R3"), QStringLiteral("cy"), longComment)}, QStringLiteral("@cy reviewed acme/api#5"), QString(180, u'y')},
        {{review(QStringLiteral("R4"), QStringLiteral("di"), thumbs)}, QStringLiteral("@di reviewed acme/api#5"), thumb.repeated(180)},
    };
    for (const Case &c : cases) {
        posted.clear();
        // Added to the earlier items, not put in their place: R1 and R2 are still in the list when
        // R3 arrives and must not be announced again.
        answer[0].feedback += c.feedback;
        refresh(session.id);
        ASSERT_EQ(posted.size(), 1);
        EXPECT_EQ(posted[0].title, c.title);
        EXPECT_EQ(posted[0].body, c.body);
    }
}

TEST_F(WatcherTest, ClosedOrMergedPullRequestsAnnounceNothing)
{
    answer = {pullRequest(QStringLiteral("PR1"), 5, QStringLiteral("MERGED"))};
    refresh(session.id);
    answer[0].checks = {check(QStringLiteral("build"), Check::State::failed)};
    answer[0].feedback = {review(QStringLiteral("R1"), QStringLiteral("ana"), QStringLiteral("late"))};
    refresh(session.id);
    EXPECT_TRUE(posted.isEmpty());
    // The merged pull request's failure and review are not even recorded as seen.
    EXPECT_TRUE(watcher.seen().value(session.id).isEmpty());
}

TEST_F(WatcherTest, AFailedQueryKeepsTheListAndSaysWhy)
{
    SessionPullRequest pr = pullRequest(QStringLiteral("PR1"), 5);
    answer = {pr};
    refresh(session.id);
    failure = QStringLiteral("offline");
    answer[0].checks = {check(QStringLiteral("build"), Check::State::failed)};
    refresh(session.id);
    EXPECT_EQ(pullRequests.info(session.id), QList<SessionPullRequest>{pr});
    EXPECT_TRUE(pullRequests.error(session.id).has_value());
    EXPECT_TRUE(posted.isEmpty());
    failure.reset();
    // The failing check was already in answer during the failed query but was not recorded then,
    // so the first query that works still finds it new.
    refresh(session.id);
    EXPECT_FALSE(pullRequests.error(session.id).has_value());
    EXPECT_EQ(posted.size(), 1);
}

// Until a session has been refreshed its reported addresses decide; afterwards the fetched list
// does, and an open pull request in it keeps the session watched.
TEST_F(WatcherTest, WhichSessionsAreWatched)
{
    CodeSession archived = session;
    archived.archivedAt = QDateTime::currentDateTimeUtc();
    EXPECT_FALSE(watcher.shouldWatchPullRequests(archived));
    EXPECT_FALSE(watcher.shouldWatchPullRequests(session)) << "never refreshed, no addresses";
    CodeSession reported = session;
    reported.pullRequests = {QUrl(QStringLiteral("https://github.com/acme/api/pull/5"))};
    EXPECT_TRUE(watcher.shouldWatchPullRequests(reported));

    answer = {pullRequest(QStringLiteral("PR1"), 5)};
    refresh(session.id);
    EXPECT_TRUE(watcher.shouldWatchPullRequests(session)) << "an open pull request";
    answer = {pullRequest(QStringLiteral("PR1"), 5, QStringLiteral("MERGED"))};
    refresh(session.id);
    // reported shares its id with session, so the refresh above counts for it too and its address
    // no longer helps.
    EXPECT_FALSE(watcher.shouldWatchPullRequests(reported)) << "refreshed, nothing open";
}

TEST_F(WatcherTest, APassRefreshesWatchedMainSessionsOneByOneAndPausesByPendingChecks)
{
    // This session's address alone would make it watched, so its parent is what keeps it out of
    // the pass.
    CodeSession helper = session;
    helper.id = QUuid::createUuid();
    helper.parentID = session.id;
    helper.branch = QStringLiteral("helper-branch");
    helper.pullRequests = {QUrl(QStringLiteral("https://github.com/acme/api/pull/9"))};
    store.addSession(helper);
    // Each session has its own branch because asked holds branches; the one from SetUp has no
    // address and no refresh behind it, so it is not asked for either.
    CodeSession reported = session;
    reported.id = QUuid::createUuid();
    reported.branch = QStringLiteral("reported");
    reported.pullRequests = {QUrl(QStringLiteral("https://github.com/acme/api/pull/5"))};
    store.addSession(reported);

    SessionPullRequest pending = pullRequest(QStringLiteral("PR1"), 5);
    pending.checks = {check(QStringLiteral("build"), Check::State::pending)};
    answer = {pending};
    EXPECT_EQ(watcher.pause(), SessionPullRequestWatcher::quietPause);
    async::runToCompletion(watcher.refreshWatched());
    EXPECT_EQ(asked, QStringList{QStringLiteral("reported")}) << "second agents are not refreshed";
    EXPECT_EQ(watcher.pause(), SessionPullRequestWatcher::pendingPause);

    // Merged meanwhile: the pending check no longer holds the watcher awake.
    answer = {pullRequest(QStringLiteral("PR1"), 5, QStringLiteral("MERGED"))};
    // The check is still pending, so only the change to MERGED can explain the return to
    // quietPause.
    answer[0].checks = pending.checks;
    async::runToCompletion(watcher.refreshWatched());
    EXPECT_EQ(watcher.pause(), SessionPullRequestWatcher::quietPause);
}

TEST_F(WatcherTest, StartingTwiceRunsOneLoop)
{
    CodeSession reported = session;
    reported.pullRequests = {QUrl(QStringLiteral("https://github.com/acme/api/pull/5"))};
    store.addSession(reported);
    answer = {pullRequest(QStringLiteral("PR1"), 5)};
    watcher.startWatchingPullRequests();
    watcher.startWatchingPullRequests();
    ASSERT_TRUE(watcher.isWatching());
    // The first pass runs at once; the loop then sleeps 90 s, which the watcher's end cuts short.
    QElapsedTimer clock;
    clock.start();
    // The watcher's loop needs the event loop to run, so events are processed by hand for 300 ms.
    // A second loop would put a second branch in asked within that time.
    while (clock.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(asked, QStringList{session.branch});
}

TEST_F(WatcherTest, APassAsksTheProbeAndFetchesTheWholeListOnlyWhenItsAnswerMoved)
{
    CodeSession reported = session;
    reported.pullRequests = {QUrl(QStringLiteral("https://github.com/acme/api/pull/5"))};
    store.addSession(reported);
    int probes = 0;
    QString probeAnswer = QStringLiteral("{\"nodes\":[1]}");
    bool probeFails = false;
    // Probe and fetch are counted apart, probes here and whole queries in asked. The lambda reads
    // the test's locals by reference, so a step changes the next answer by assigning to them.
    pullRequests.setProbe([&](GitHubAPI, QString, QString, QList<QUrl>) -> QCoro::Task<sessionpullrequests::SessionPRProbe> {
        ++probes;
        if (probeFails)
            throw APIError::network(QStringLiteral("offline"));
        sessionpullrequests::SessionPRProbe probe;
        probe.parts.insert(QStringLiteral("search"), probeAnswer.toUtf8());
        co_return probe;
    });
    answer = {pullRequest(QStringLiteral("PR1"), 5)};
    const auto pass = [&] { async::runToCompletion(watcher.refreshWatched()); };

    struct Step
    {
        const char *what;
        std::function<void()> change;
        qsizetype wholeFetches; // the whole query's count after the pass
    };
    // The steps run in order on one state. The whole query that fails still raises the count to 3,
    // and as it brought no list, the next pass asks again though the probe has not moved. A failed
    // probe ends the pass before the fetch, so the count stays at 4; once it answers again the
    // whole list is fetched even though that answer is the old one.
    const Step steps[] = {
        {"the first pass has nothing to compare with", [] {}, 1},
        {"nothing moved", [] {}, 1},
        {"nothing moved, again", [] {}, 1},
        {"the probe's answer moved", [&] { probeAnswer = QStringLiteral("{\"nodes\":[2]}"); }, 2},
        {"still at the new answer", [] {}, 2},
        {"the whole query fails", [&] { failure = QStringLiteral("offline"); probeAnswer = QStringLiteral("{\"nodes\":[3]}"); }, 3},
        {"it failed last time: asked again", [&] { failure.reset(); }, 4},
        {"and then not", [] {}, 4},
        {"the probe fails: said, and nothing more is sent", [&] { probeFails = true; }, 4},
        {"it fails again", [] {}, 4},
        {"the probe answers again, as before its failure", [&] { probeFails = false; }, 5},
        {"nothing moved since", [] {}, 5},
    };
    for (const Step &step : steps) {
        step.change();
        const int probesBefore = probes;
        pass();
        EXPECT_EQ(probes, probesBefore + 1) << step.what;
        EXPECT_EQ(asked.size(), step.wholeFetches) << step.what;
        EXPECT_EQ(pullRequests.error(reported.id).has_value(), failure.has_value() || probeFails) << step.what;
    }
    EXPECT_EQ(pullRequests.info(reported.id), answer);

    // The sessions window's refresh of a shown tab always asks the whole query.
    refresh(reported.id);
    EXPECT_EQ(asked.size(), 6);
    // New addresses are another question: the probe's answer is not compared.
    ASSERT_TRUE(store.updateSession(reported.id, [](CodeSession &moved) {
        moved.pullRequests.append(QUrl(QStringLiteral("https://github.com/acme/api/pull/6")));
    }));
    // The probe still answers as in the last pass, so the seventh fetch can only come from the
    // added address.
    pass();
    EXPECT_EQ(asked.size(), 7);
}
