#include "issues/IssueSync.h"

#include "foundation/Memory.h"

#include "foundation/AsyncWork.h"
#include "foundation/IsoCalendar.h"
#include "github/AuthStore.h"
#include "github/KeptSentences.h"
#include "issues/IssueLogging.h"
#include "issues/IssueStore.h"
#include "org/SnapshotQueries.h"
#include "storage/CacheStep.h"
#include "storage/SyncActivity.h"
#include "storage/SyncRefresh.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

#include <algorithm>
#include <memory>

namespace issuesync {

namespace {

const QString stepId = QStringLiteral("issues");

// Search texts take whole seconds; a boundary with a fraction would be written one way and meant
// another.
QDateTime wholeSeconds(const QDateTime &instant)
{
    return QDateTime::fromSecsSinceEpoch(instant.toSecsSinceEpoch(), Qt::UTC);
}

QString range(const QDateTime &from, const QDateTime &to)
{
    return orgqueries::searchStamp(from) + QStringLiteral("..") + orgqueries::searchStamp(to);
}

} // namespace

QString IssueSearch::text(const QString &base) const
{
    switch (kind) {
    case Kind::Closed:
        return base + QStringLiteral(" closed:") + range(from.value_or(QDateTime()), to.value_or(QDateTime()));
    case Kind::Changed:
        if (to)
            return base + QStringLiteral(" updated:") + range(from.value_or(QDateTime()), *to);
        return base + QStringLiteral(" updated:>=") + orgqueries::searchStamp(from.value_or(QDateTime()));
    case Kind::Open:
        if (from && to)
            return base + QStringLiteral(" is:open created:") + range(*from, *to);
        return base + QStringLiteral(" is:open");
    }
    Q_UNREACHABLE();
    return base;
}

QString baseText(QStringView login, OwnerKind owner)
{
    return ownerSearchQualifier(login, owner) + QStringLiteral(" archived:false is:issue");
}

QList<Window> sevenDayWindows(const QDateTime &from, const QDateTime &to, const QTimeZone &zone)
{
    const IsoCalendar calendar{zone};
    QList<Window> windows;
    QDateTime start = from;
    while (start < to) {
        // Seven days of the local calendar: across a change of the clocks a window is an hour
        // longer or shorter, and every window still starts at local midnight.
        QDateTime boundary = calendar.addDays(start, 7);
        if (boundary <= start)
            boundary = to;
        const QDateTime end = std::min(boundary, to);
        windows.push_back(Window{start, end});
        start = end;
    }
    return windows;
}

IssueSearch closedWindowSearch(const Window &window)
{
    // A range's text takes both of its ends whole, and a window's end is the next one's start:
    // ending one second before it keeps an issue closed on the boundary in one window only.
    return IssueSearch{IssueSearch::Kind::Closed, window.start, wholeSeconds(window.end).addSecs(-1)};
}

QDateTime closedSearchEnd(const IssueSearch &search)
{
    return search.to.value_or(QDateTime()).addSecs(1);
}

QString searchesDetail(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 search") : QStringLiteral("%1 searches").arg(count);
}

bool Plan::hasOpenSearch() const
{
    return std::any_of(searches.cbegin(), searches.cend(),
                       [](const IssueSearch &search) { return search.kind == IssueSearch::Kind::Open; });
}

Plan plan(const IssueHistory *history, const PlanInput &input)
{
    Plan result;
    result.windowStart = IsoCalendar{input.zone}.weekStartDaysBefore(input.days, input.now);
    const auto closedUntil = [&](const QDateTime &end) {
        for (const Window &window : sevenDayWindows(result.windowStart, end, input.zone))
            result.searches.push_back(closedWindowSearch(window));
    };
    const IssueSearch open{IssueSearch::Kind::Open, std::nullopt, std::nullopt};
    if (!history) {
        closedUntil(input.now);
        result.searches.push_back(open);
        return result;
    }
    if (result.windowStart < history->coveredFrom)
        closedUntil(history->coveredFrom);
    if (input.force || (history->syncedAt.secsTo(input.now) >= changedInterval && !input.budgetLow))
        result.searches.push_back(
            IssueSearch{IssueSearch::Kind::Changed, history->syncedAt.addSecs(-changedOverlap), std::nullopt});
    if (input.force || history->openFetchedAt.secsTo(input.now) >= openInterval)
        result.searches.push_back(open);
    return result;
}

void newestClosedFirst(QList<IssueSearch> &searches)
{
    std::stable_sort(searches.begin(), searches.end(), [](const IssueSearch &a, const IssueSearch &b) {
        const bool aClosed = a.kind == IssueSearch::Kind::Closed;
        const bool bClosed = b.kind == IssueSearch::Kind::Closed;
        if (aClosed != bClosed)
            return aClosed;
        return aClosed && a.to.value_or(QDateTime()) > b.to.value_or(QDateTime());
    });
}

std::optional<std::pair<Plan, QList<SearchOutcome>>> keptBackfill(const QDateTime &coveredFrom,
                                                                  const QList<SearchOutcome> &finished)
{
    Plan kept;
    QList<SearchOutcome> outcomes;
    QDateTime reached = coveredFrom;
    // A window counts only when it came back whole and ends where the coverage begins; the next
    // one must end where it begins, and so on: the history never holds a gap.
    for (bool found = true; found;) {
        found = false;
        for (const SearchOutcome &outcome : finished) {
            const IssueSearch &search = outcome.search;
            if (search.kind != IssueSearch::Kind::Closed || !outcome.complete || !search.from || !search.to
                || closedSearchEnd(search) != reached || *search.from >= reached)
                continue;
            kept.searches.push_back(search);
            outcomes.push_back(outcome);
            reached = *search.from;
            found = true;
            break;
        }
    }
    if (outcomes.isEmpty())
        return std::nullopt;
    kept.windowStart = reached;
    return std::pair{std::move(kept), std::move(outcomes)};
}

QDateTime searchEpoch()
{
    // GitHub opened in 2008: no issue is older.
    return QDateTime(QDate(2008, 1, 1), QTime(0, 0), Qt::UTC);
}

std::optional<QList<IssueSearch>> split(const IssueSearch &search, qint64 count, const QDateTime &now,
                                        const QDateTime &earliest)
{
    if (count <= orgqueries::searchLimit)
        return std::nullopt;
    const QDateTime from = wholeSeconds(search.from.value_or(earliest));
    const QDateTime to = wholeSeconds(search.to.value_or(now));
    const qint64 span = from.secsTo(to);
    // Matches are taken as spread evenly over the range; where they are not, the parts that still
    // match too many are counted and split again.
    const qint64 parts = std::min(std::max<qint64>(2, (count + splitTarget - 1) / splitTarget), span / shortestSplitSeconds);
    if (parts < 2)
        return std::nullopt;
    // A range's text takes both of its ends whole: each part but the last ends one second before
    // the next begins, or an issue of that second would be counted, and fetched, by both.
    QList<IssueSearch> result;
    result.reserve(parts);
    for (qint64 part = 0; part < parts; ++part) {
        const QDateTime end = part + 1 < parts ? from.addSecs(span * (part + 1) / parts - 1) : to;
        result.push_back(IssueSearch{search.kind, from.addSecs(span * part / parts), end});
    }
    return result;
}

namespace {

// What the outcomes say about their passes, read once for the records and the times.
struct Passes
{
    bool openComplete = true;
    bool changedComplete = true;
    bool changedRan = false;
    // Closed windows before this end came back cut: what they missed is not covered.
    std::optional<QDateTime> uncoveredUntil;
};

Passes readPasses(const QList<SearchOutcome> &outcomes)
{
    Passes passes;
    for (const SearchOutcome &outcome : outcomes) {
        switch (outcome.search.kind) {
        case IssueSearch::Kind::Open:
            passes.openComplete = passes.openComplete && outcome.complete;
            break;
        case IssueSearch::Kind::Changed:
            passes.changedRan = true;
            passes.changedComplete = passes.changedComplete && outcome.complete;
            break;
        case IssueSearch::Kind::Closed:
            if (!outcome.complete && outcome.search.to) {
                const QDateTime end = closedSearchEnd(outcome.search);
                passes.uncoveredUntil = passes.uncoveredUntil ? std::max(*passes.uncoveredUntil, end) : end;
            }
            break;
        }
    }
    return passes;
}

// Only a complete pass over the open issues tells which of them are gone.
bool prunes(const Plan &plan, const Passes &passes)
{
    return plan.hasOpenSearch() && passes.openComplete;
}

QSet<QString> fetchedIds(const QList<SearchOutcome> &outcomes)
{
    QSet<QString> fetched;
    for (const SearchOutcome &outcome : outcomes)
        for (const IssueRecord &record : outcome.records)
            fetched.insert(record.id);
    return fetched;
}

// The coverage and the sync times after the merge; the records are not touched.
void moveTimes(IssueHistory &merged, bool fresh, const Plan &plan, const Passes &passes, const QDateTime &now)
{
    if (plan.hasOpenSearch()) {
        if (passes.openComplete)
            merged.openFetchedAt = now;
        else if (fresh)
            // Never fetched in full yet: the next sync asks again.
            merged.openFetchedAt = searchEpoch();
    }
    const QDateTime reached = passes.uncoveredUntil.value_or(plan.windowStart);
    merged.coveredFrom = fresh ? reached : std::min(merged.coveredFrom, reached);
    // The next changed search reaches back from the synced time: it moves only past a complete
    // pass over what changed (or the first sync, which fetched everything in its period).
    if (fresh || (passes.changedRan && passes.changedComplete))
        merged.syncedAt = std::max(merged.syncedAt, now);
}

// Whether merging the outcomes into `held` would add, replace or drop a record. Reads only: the
// held records are not copied.
bool changesRecords(const IssueHistory &held, const Plan &plan, const Passes &passes,
                    const QList<SearchOutcome> &outcomes)
{
    for (const SearchOutcome &outcome : outcomes)
        for (const IssueRecord &record : outcome.records) {
            const auto it = held.issues.constFind(record.id);
            if (it == held.issues.cend() || !(*it == record))
                return true;
        }
    if (prunes(plan, passes)) {
        const QSet<QString> fetched = fetchedIds(outcomes);
        for (auto it = held.issues.cbegin(); it != held.issues.cend(); ++it)
            if (it->isOpen() && !fetched.contains(it.key()))
                return true;
    }
    return false;
}

} // namespace

IssueHistory merge(std::optional<IssueHistory> history, const QString &org, const Plan &plan,
                   const QList<SearchOutcome> &outcomes, const QDateTime &now)
{
    const bool fresh = !history;
    IssueHistory merged = fresh ? IssueHistory{org, plan.windowStart, now, now, {}} : std::move(*history);
    const Passes passes = readPasses(outcomes);

    if (prunes(plan, passes)) {
        const QSet<QString> fetched = fetchedIds(outcomes);
        for (auto it = merged.issues.begin(); it != merged.issues.end();) {
            if (it->isOpen() && !fetched.contains(it.key()))
                it = merged.issues.erase(it);
            else
                ++it;
        }
    }
    for (const SearchOutcome &outcome : outcomes)
        for (const IssueRecord &record : outcome.records)
            merged.issues.insert(record.id, record);

    moveTimes(merged, fresh, plan, passes, now);
    return merged;
}

Merged mergeChanges(std::optional<IssueHistory> history, const QString &org, const Plan &plan,
                    const QList<SearchOutcome> &outcomes, const QDateTime &now)
{
    if (!history || changesRecords(*history, plan, readPasses(outcomes), outcomes))
        return {merge(std::move(history), org, plan, outcomes, now), true};
    IssueHistory kept = std::move(*history);
    const QDateTime coveredFrom = kept.coveredFrom;
    moveTimes(kept, false, plan, readPasses(outcomes), now);
    const bool coverageMoved = kept.coveredFrom != coveredFrom;
    return {std::move(kept), coverageMoved};
}

void registerRefresh(ManualRefresh &refresh, IssueStore &store)
{
    QPointer<IssueStore> issues = &store;
    const QPointer<ManualRefresh> refreshes = &refresh;
    refresh.add(QStringLiteral("IssueStore"), [issues, refreshes](ManualRefresh::Request request) -> QCoro::Task<> {
        if (!issues)
            co_return;
        QCoro::Task<> loading = issues->load(request.org);
        co_await std::move(loading);
        // An organisation no page has asked about yet gets its history when one shows it.
        if (!issues || !issues->history(request.org))
            co_return;
        // The window and the period before it, calendar periods included.
        const qint64 days = refreshes ? refreshes->fetchDays(request.windowDays) : std::max(request.windowDays, 0);
        QCoro::Task<> syncing = issues->sync(request.org, int(days), true);
        co_await std::move(syncing);
    });
}

} // namespace issuesync

// --- The sync, as the issue store runs it ------------------------------------------------------------

using issuesync::IssueSearch;

QCoro::Task<> IssueStore::sync(QString org, int days, bool force, CancellationToken token)
{
    auto readying = readyApi(load(org));
    const std::optional<GitHubAPI> api = co_await std::move(readying);
    if (!api)
        co_return;
    if (isSyncing(org)) {
        // The sync under way serves this asker too, unless it ends without finishing.
        Asked &asked = m_asked[org];
        asked.days = std::max(asked.days, days);
        asked.force = asked.force || force;
        asked.token = token;
        co_return;
    }
    m_asked.remove(org);

    const QDateTime now = this->now();
    const issuesync::Plan plan
        = issuesync::plan(history(org), issuesync::PlanInput{now, days, force, auth().isRateLimitLow(), m_zone});
    if (plan.isEmpty())
        co_return;
    setSyncing(org, true);

    const async::Guard guard = this->guard();
    // The work ends with its asker or with the store, whichever goes first.
    const CancellationToken work = lifetime().child();
    const CancellationRegistration following = token.onCancel([work] { work.cancel(); });
    const QString base = issuesync::baseText(org, ownerKind(org));
    const std::shared_ptr<SyncRun> run = activity().begin(SyncRun::Kind::Issues, org);
    run->addStep(issuesync::stepId, QStringLiteral("Issues"), plan.detail());

    std::exception_ptr failure;
    CountedSearches counted{plan.searches, std::nullopt};
    // What the searches brought as each finished, for a sync stopped part way.
    const auto finished = std::make_shared<QList<FetchedSearch>>();
    try {
        try {
            auto counting = run->perform([&](SyncContext::Step step) {
                return countAndSplit(*api, org, plan.searches, now, RequestContext{work, step});
            });
            counted = co_await std::move(counting);
        } catch (const AppError &error) {
            // Counting only sets the step's total and splits what is too large; without it the
            // plan's searches are fetched as they are.
            qCInfo(lcIssues).noquote() << "The issue searches could not be counted:" << error.message();
        }
        if (!guard) {
            // Gone, signed out or cleared while counting: nothing more is asked or written.
            run->finish();
            if (guard.ownerAlive())
                setSyncing(org, false);
            co_return;
        }
        if (counted.total)
            run->setStepTotal(issuesync::stepId, *counted.total);
        // Reaching further back, the weeks next to what is held go first: a sync stopped part way
        // keeps them (below) instead of asking for them again the next time.
        if (history(org))
            issuesync::newestClosedFirst(counted.searches);

        QStringList queries;
        for (const IssueSearch &search : std::as_const(counted.searches))
            queries.push_back(search.text(base));
        auto fetching = run->performStep(
            issuesync::stepId, work,
            [&](SyncContext::Step step, SyncRun::Reporter report) {
                return fetchRecords(*api, queries, RequestContext{work, step}, std::move(report), finished);
            },
            [](const QList<FetchedSearch> &fetched) {
                qint64 records = 0;
                for (const FetchedSearch &search : fetched)
                    records += search.result.items.size();
                return std::optional<qint64>(records);
            });
        QList<FetchedSearch> fetched = co_await std::move(fetching);
        if (!guard) {
            // Signed out or cleared meanwhile: nothing of the old account is written back.
            run->finish();
            if (guard.ownerAlive())
                setSyncing(org, false);
            co_return;
        }

        QList<issuesync::SearchOutcome> outcomes;
        outcomes.reserve(fetched.size());
        for (const FetchedSearch &search : fetched) {
            if (search.result.isCut())
                qCInfo(lcIssues).noquote() << "An issue search came back cut at 1000:" << queries[search.position];
            outcomes.push_back({counted.searches[search.position], search.result.items, !search.result.isCut()});
        }
        // Merged into the history as it is now, so the in-place updates made while the searches
        // ran stay unless a fetched record replaces them. The merge runs on a worker over a copy
        // that shares the records; the window goes on meanwhile.
        const auto held = [this, &org]() -> std::optional<IssueHistory> {
            if (const IssueHistory *h = history(org))
                return *h;
            return std::nullopt;
        };
        const quint64 mergedFrom = revision(org);
        QFuture<issuesync::Merged> merging
            = QtConcurrent::run([current = held(), org, plan, outcomes, now]() mutable {
                  return issuesync::mergeChanges(std::move(current), org, plan, outcomes, now);
              });
        issuesync::Merged merged = co_await std::move(merging);
        if (!guard) {
            run->finish();
            if (guard.ownerAlive())
                setSyncing(org, false);
            co_return;
        }
        // Changed in place while the worker merged (a label set, a status moved): merged again
        // here over what is held now, so that change stays.
        if (revision(org) != mergedFrom)
            merged = issuesync::mergeChanges(held(), org, plan, outcomes, now);
        landMerge(std::move(merged));
        // What the searches brought is in the history now; the records only they still hold (those
        // the merge replaced) are freed on a worker, not when this sync ends on the main thread.
        memory::letGoOnWorker(std::move(fetched), std::move(outcomes), std::exchange(*finished, {}));
        setError(org, std::nullopt);
        setSyncing(org, false);
        Q_EMIT historySynced(org);
        // The run ends once the history is on disk (the pages have it already).
        auto saving = cachestep::written(writes(), {org}, run);
        co_await std::move(saving);
        run->finish();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    run->finish(failure);
    const bool stopped = !SyncStep::failureText(failure).has_value();
    // Stopped (its asker gone): nothing was written, and without a word the page would wait for
    // ever. The step and the store say so, and whoever asked meanwhile gets the sync again.
    if (stopped)
        run->endStep(issuesync::stepId, IssueStore::unfinishedSentence);
    if (!guard.ownerAlive())
        co_return;
    setSyncing(org, false);
    if (!guard)
        co_return;
    if (stopped) {
        keepBackfilled(org, counted.searches, *finished, now);
        setError(org, unfinishedSentence);
        takeUpAsked(org);
        co_return;
    }
    QCoro::Task<> recording = recordSyncFailure(failure, org);
    co_await std::move(recording);
}

void IssueStore::keepBackfilled(const QString &org, const QList<IssueSearch> &searches,
                                const QList<FetchedSearch> &finished, const QDateTime &now)
{
    const IssueHistory *held = history(org);
    if (!held)
        return;
    QList<issuesync::SearchOutcome> outcomes;
    for (const FetchedSearch &search : finished)
        outcomes.push_back({searches[search.position], search.result.items, !search.result.isCut()});
    auto kept = issuesync::keptBackfill(held->coveredFrom, outcomes);
    if (!kept)
        return;
    // Only the closed weeks go in: the sync times stay, so the next sync still asks for what
    // changed and for the open issues.
    landMerge(issuesync::mergeChanges(*held, org, kept->first, kept->second, now));
}

void IssueStore::takeUpAsked(const QString &login)
{
    const auto asked = m_asked.constFind(login);
    if (asked == m_asked.cend())
        return;
    const Asked again = *asked;
    m_asked.erase(asked);
    if (again.token.isCancelled())
        return;
    async::detach(sync(login, again.days, again.force, again.token), lcIssues(),
                  QStringLiteral("the issue sync asked for while another ran"));
}

QCoro::Task<> IssueStore::recordSyncFailure(std::exception_ptr failure, QString org)
{
    auto failing = keepFailure(std::move(failure), org, QStringLiteral("IssueStore (%1)").arg(org), this->guard());
    co_await std::move(failing);
}

QCoro::Task<IssueStore::CountedSearches> IssueStore::countAndSplit(GitHubAPI api, QString org,
                                                                   QList<IssueSearch> searches, QDateTime now,
                                                                   RequestContext ctx)
{
    // Everything of the store is read before the first wait.
    const OwnerKind owner = ownerKind(org);
    const QString base = issuesync::baseText(org, owner);
    const QDateTime earliest = earliestIssueDate(org).value_or(issuesync::searchEpoch());
    const SearchCountFetch fetchCounts = m_dependencies.fetchCounts;

    // Each search's count once asked; the first round asks for all of them in one request, later
    // rounds only for the parts of what was split.
    QList<std::optional<qint64>> counts(searches.size());
    QList<bool> asked(searches.size(), false);
    for (int round = 0; round <= issuesync::maxSplitRounds; ++round) {
        QMap<QString, QString> texts;
        for (qsizetype i = 0; i < searches.size(); ++i)
            if (!asked[i])
                texts.insert(QStringLiteral("s") + QString::number(i), searches[i].text(base));
        if (texts.isEmpty())
            break;
        QCoro::Task<QMap<QString, qint64>> request = fetchCounts(api, texts, owner, ctx);
        const QMap<QString, qint64> answer = co_await std::move(request);

        QList<IssueSearch> nextSearches;
        QList<std::optional<qint64>> nextCounts;
        QList<bool> nextAsked;
        for (qsizetype i = 0; i < searches.size(); ++i) {
            if (!asked[i]) {
                const auto it = answer.constFind(QStringLiteral("s") + QString::number(i));
                counts[i] = it == answer.cend() ? std::nullopt : std::optional<qint64>(*it);
                if (counts[i] && round < issuesync::maxSplitRounds) {
                    if (const auto parts = issuesync::split(searches[i], *counts[i], now, earliest)) {
                        for (const IssueSearch &part : *parts) {
                            nextSearches.push_back(part);
                            nextCounts.push_back(std::nullopt);
                            nextAsked.push_back(false);
                        }
                        continue;
                    }
                }
            }
            nextSearches.push_back(searches[i]);
            nextCounts.push_back(counts[i]);
            nextAsked.push_back(true);
        }
        searches = std::move(nextSearches);
        counts = std::move(nextCounts);
        asked = std::move(nextAsked);
    }

    CountedSearches result{searches, qint64(0)};
    for (const std::optional<qint64> &count : std::as_const(counts))
        if (count)
            *result.total += std::min(*count, orgqueries::searchLimit);
    co_return result;
}

QCoro::Task<QList<IssueStore::FetchedSearch>> IssueStore::fetchRecords(GitHubAPI api, QStringList queries,
                                                                       RequestContext ctx, SyncRun::Reporter report,
                                                                       std::shared_ptr<QList<FetchedSearch>> finished)
{
    // Shared by the lanes below. The tally keeps each search's last progress figure, so the step
    // shows the sum of them all.
    struct Lanes
    {
        QStringList queries;
        qsizetype next = 0;
        QMap<qsizetype, qint64> tally;
        QList<FetchedSearch> finished;
    };
    const auto lanes = std::make_shared<Lanes>();
    lanes->queries = std::move(queries);
    const IssueSearchFetch fetch = m_dependencies.fetchIssues;

    // Each lane takes the next search as soon as its last one ends: never more searches in flight
    // than lanes.
    TaskGroup group(ctx.cancel);
    const qsizetype laneCount = std::min<qsizetype>(issuesync::maxSearchesInFlight, lanes->queries.size());
    for (qsizetype lane = 0; lane < laneCount; ++lane) {
        group.spawn([lanes, fetch, api, step = ctx.step, report, finished](CancellationToken token) -> QCoro::Task<> {
            while (lanes->next < lanes->queries.size()) {
                const qsizetype position = lanes->next++;
                GitHubAPI::ProgressCallback progress = [lanes, report, position](qint64 read, std::optional<qint64>) {
                    lanes->tally.insert(position, read);
                    qint64 sum = 0;
                    for (const qint64 count : std::as_const(lanes->tally))
                        sum += count;
                    if (report)
                        report(sum, std::nullopt);
                };
                QCoro::Task<SearchResult<IssueRecord>> searching
                    = fetch(api, lanes->queries[position], RequestContext{token, step}, std::move(progress));
                SearchResult<IssueRecord> result = co_await std::move(searching);
                if (finished)
                    finished->push_back(FetchedSearch{position, result});
                lanes->finished.push_back(FetchedSearch{position, std::move(result)});
            }
        });
    }
    QCoro::Task<> waiting = group.wait();
    co_await std::move(waiting);
    co_return std::move(lanes->finished);
}
