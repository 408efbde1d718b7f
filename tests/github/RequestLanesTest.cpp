// The lanes GitHub requests go out through: who gets a freed lane, and what a request's priority
// is when its caller gives none.

#include "github/GitHubAPI.h"
#include "github/RequestLanes.h"
#include "sync/SyncRun.h"

#include <QCoreApplication>
#include <QStringList>

#include <map>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The lanes taken so far, in the order they were given, and the ones still held by name.
struct Taken
{
    // The history: a name stays here after its lane is released, and a cancelled wait is entered
    // as "<name> cancelled".
    QStringList order;
    // Holding the Lane object is holding the lane. Erasing an entry destroys it, which is how the
    // steps below release one.
    std::map<QString, RequestLanes::Lane> held;
};

// A coroutine that may wait long after the call has returned, so the name, priority and token are
// taken by value. The lanes and the record are references and must outlive every task.
QCoro::Task<> take(RequestLanes &lanes, RequestPriority priority, QString name, Taken &taken,
                   CancellationToken cancel = {})
{
    try {
        auto entering = lanes.enter(priority, cancel);
        RequestLanes::Lane lane = co_await std::move(entering);
        taken.order.append(name);
        // Moved out of the coroutine, since the lane would otherwise be given back as soon as this
        // function ended.
        taken.held.emplace(name, std::move(lane));
    } catch (const CancelledError &) {
        taken.order.append(name + QStringLiteral(" cancelled"));
    }
}

// Lets the queued hand-overs run.
void settle()
{
    // Several rounds, because handling one event may queue another.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

struct Step
{
    // "enter", "release" or "cancel"
    QString action;
    QString name;
    // Only "enter" steps use it; the other two leave the default.
    RequestPriority priority = RequestPriority::Sync;
};

Step enter(const char *name, RequestPriority priority)
{
    return {QStringLiteral("enter"), QString::fromLatin1(name), priority};
}

Step release(const char *name)
{
    return {QStringLiteral("release"), QString::fromLatin1(name)};
}

Step cancel(const char *name)
{
    return {QStringLiteral("cancel"), QString::fromLatin1(name)};
}

constexpr auto inFront = RequestPriority::Front;
constexpr auto aSync = RequestPriority::Sync;
constexpr auto inBackground = RequestPriority::Background;

} // namespace

TEST(RequestLanes, AFreedLaneGoesToTheMostUrgentWaitingRequestTheEarliestFirstAmongEquals)
{
    struct Case
    {
        const char *what;
        int lanes;
        // The most lanes background work may hold at once, out of the total above. With 4 and 2,
        // "fill 3" waits although two lanes are free, and "page 1" and "sync" take those.
        int backgroundLanes;
        std::vector<Step> steps;
        QStringList order;
    };
    // In the first case fill 1 and fill 2 take both lanes and the rest wait. Releasing fill 1 lets
    // the page in ahead of fill 3 and fill 4, releasing the page lets fill 3 in, and releasing
    // fill 2 lets fill 4 in.
    const std::vector<Case> cases = {
        {"the page's request goes ahead of the back-fill's next pages", 2, 2,
         {enter("fill 1", inBackground), enter("fill 2", inBackground), enter("fill 3", inBackground),
          enter("fill 4", inBackground), enter("page", inFront), release("fill 1"), release("page"),
          release("fill 2")},
         {"fill 1", "fill 2", "page", "fill 3", "fill 4"}},
        {"a sync goes ahead of background work and behind the page in front", 1, 1,
         {enter("text 1", inBackground), enter("text 2", inBackground), enter("sync", aSync), enter("page", inFront),
          release("text 1"), release("page"), release("sync")},
         {"text 1", "page", "sync", "text 2"}},
        {"equals in the order they came", 1, 1,
         {enter("a", aSync), enter("b", aSync), enter("c", aSync), release("a"), release("b")},
         {"a", "b", "c"}},
        {"background work leaves lanes free: a page's request goes out at once", 4, 2,
         {enter("fill 1", inBackground), enter("fill 2", inBackground), enter("fill 3", inBackground),
          enter("page 1", inFront), enter("sync", aSync)},
         {"fill 1", "fill 2", "page 1", "sync"}},
        {"a request cancelled while it waits gives its place to the next", 1, 1,
         {enter("a", aSync), enter("b", aSync), enter("c", inBackground), cancel("b"), release("a")},
         {"a", "b cancelled", "c"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The order of these declarations matters: the tasks refer to the lanes and the record,
        // and held lanes belong to the RequestLanes, so it is declared first and destroyed last.
        RequestLanes lanes(c.lanes, c.backgroundLanes);
        Taken taken;
        std::map<QString, CancellationToken> tokens;
        std::vector<QCoro::Task<>> tasks;
        for (const Step &step : c.steps) {
            if (step.action == QLatin1StringView("enter")) {
                // Indexing the map creates the token on first use. A later "cancel" step finds the
                // same one by name and reaches the waiting request through it.
                tasks.push_back(take(lanes, step.priority, step.name, taken, tokens[step.name]));
            } else if (step.action == QLatin1StringView("release")) {
                // Erasing a name that holds no lane would do nothing, and the mistake in the steps
                // would go unnoticed.
                ASSERT_TRUE(taken.held.contains(step.name)) << step.name.toStdString();
                taken.held.erase(step.name);
            } else {
                tokens[step.name].cancel();
            }
            // Each step is finished before the next begins, so the order recorded depends on the
            // steps alone.
            settle();
        }
        EXPECT_EQ(taken.order, c.order);
        EXPECT_EQ(lanes.inFlight(), qsizetype(taken.held.size()));
        // Those still waiting get their lanes as the others go.
        while (!taken.held.empty()) {
            // Each round frees every held lane and lets waiting requests take them. In the case
            // with 4 lanes, the first round lets fill 3 in and the second leaves nothing.
            taken.held.clear();
            settle();
        }
        EXPECT_EQ(lanes.inFlight(), 0);
        EXPECT_EQ(lanes.waiting(), 0);
    }
}

TEST(RequestLanes, ARunBegunSinceThePageInFrontChangedIsThatPagesOwnAndTheIssueTextIndexWaits)
{
    RequestLanes lanes;
    SyncRun before(SyncRun::Kind::Issues);
    // Begun before any pageChanged(), and kept to be asked about again after it. The step holds a
    // pointer, so the run must outlive the contexts made from it.
    const SyncContext::Step earlier{&before, QStringLiteral("open")};
    // No page shown yet: every sync is just a sync.
    EXPECT_EQ(RequestContext({}, earlier).priorityIn(lanes), aSync);

    lanes.pageChanged();
    // Has to be made after pageChanged(): when a run began, compared with the last page change,
    // decides whether it counts as the page's own.
    SyncRun after(SyncRun::Kind::Projects);
    // Begun after the page change too, so by its time it would be in front; its kind overrides
    // that and keeps it in the background.
    SyncRun texts(SyncRun::Kind::IssueText);
    struct Case
    {
        const char *what;
        RequestContext context;
        RequestPriority priority;
    };
    // The last case uses the older run, which gives a plain sync by itself, so only the explicit
    // priority can put it in front.
    const std::vector<Case> cases = {
        {"a run begun before the page was opened", RequestContext({}, earlier), aSync},
        {"a run the page began", RequestContext({}, SyncContext::Step{&after, QStringLiteral("items")}), inFront},
        {"the text index's run, whenever it began", RequestContext({}, SyncContext::Step{&texts, QStringLiteral("texts")}),
         inBackground},
        {"outside every run", RequestContext(), aSync},
        {"a priority given", RequestContext({}, earlier, inFront), inFront},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.context.priorityIn(lanes), c.priority) << c.what;

    // The next page makes the last one's runs older work.
    lanes.pageChanged();
    EXPECT_EQ(RequestContext({}, SyncContext::Step{&after, QStringLiteral("items")}).priorityIn(lanes), aSync);
}
