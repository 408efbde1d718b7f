/*
 * Fills the index with the texts of the issues in the store's in-memory histories. sync() and
 * resume() both lead to pass(), which sets the index's ids against the history's, adds the changed
 * ids from searchChanged() on a full pass, and fetches and writes the list batch by batch inside a
 * sync run. Three things hold passes in check: the store's deep-syncing mark, the generation that
 * clear() advances, and the lifetime token. The synced time is written last, so an interrupted
 * pass leaves the earlier time as the start of the next search.
 */
#include "issues/IssueTextSync.h"

#include "github/AuthStore.h"
#include "issues/IssueLogging.h"
#include "issues/IssueStore.h"
#include "issuetext/IssueTextIndex.h"
#include "storage/StorageSettings.h"
#include "storage/SyncActivity.h"

#include <QPointer>

#include <algorithm>
#include <memory>

namespace {

//! How one pass's batches ended: the issues asked for, and whether that was all of them.
struct Batches
{
    // Counts ids asked for, not rows written: if GitHub resolves 48 of a batch of 50, this still
    // grows by 50, so the progress can reach the total.
    qint64 processed = 0;
    bool complete = false;
};

QString stepDetail(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 issue") : QStringLiteral("%1 issues").arg(count);
}

// Rethrowing is the way to learn the type behind an exception_ptr. The pointer must not be null,
// as rethrowing a null one is undefined; the callers pass an exception they have caught.
bool isUnavailable(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const IssueTextError &failure) {
        return failure.reason() == IssueTextError::Reason::Unavailable;
    } catch (...) {
        return false;
    }
}

} // namespace

IssueTextSync::Dependencies IssueTextSync::defaultDependencies()
{
    return Dependencies{
        [](GitHubAPI api, QStringList ids, RequestContext ctx) {
            return fetchIssueTexts(std::move(api), std::move(ids), std::move(ctx));
        },
        [](GitHubAPI api, QString search, RequestContext ctx, bool stopWhenOver) {
            return fetchChangedIssueIds(std::move(api), std::move(search), std::move(ctx), stopWhenOver);
        },
    };
}

IssueTextSync::IssueTextSync(IssueStore &store, IssueTextIndex &index, const PersonalAccounts &accounts,
                             QObject *parent)
    : IssueTextSync(store, index, accounts, defaultDependencies(), parent)
{
}

IssueTextSync::IssueTextSync(IssueStore &store, IssueTextIndex &index, const PersonalAccounts &accounts,
                             Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_index(index)
    , m_accounts(accounts)
    , m_dependencies(std::move(dependencies))
{
    // Once the index opens again, a later failure to open it is news again.
    connect(&m_index, &IssueTextIndex::availabilityChanged, this, [this] {
        if (m_index.isAvailable())
            m_saidUnavailable = false;
    });
    // A damaged index begun again holds nothing: what each organisation's history holds is
    // fetched again (a pass under way fetches its own organisation's already).
    connect(&m_index, &IssueTextIndex::rebuilt, this, [this] {
        // Emptied before the loop, because resume() returns at once for an organisation that is
        // still in the set.
        m_resumed.clear();
        for (const QString &org : m_store.histories().keys())
            async::detach(resume(org), lcIssues(), QStringLiteral("rebuilding the issue search index"));
    });
    // The passes under way end as this goes, their requests aborted then.
    async::endWithOwner(this, m_lifetime);
}

IssueTextSync::~IssueTextSync() = default;

void IssueTextSync::setClock(std::function<QDateTime()> now)
{
    m_now = std::move(now);
}

QDateTime IssueTextSync::now() const
{
    return m_now ? m_now() : m_store.now();
}

QCoro::Task<> IssueTextSync::sync(QString org, CancellationToken token)
{
    auto passing = pass(std::move(org), std::move(token), Pass::Full);
    co_await std::move(passing);
}

QCoro::Task<> IssueTextSync::resume(QString org)
{
    if (m_resumed.contains(org))
        co_return;
    // Entered before the first wait, so a second call that arrives while the keychain is still
    // answering returns above. The entry stays even when no API comes back; clear() and a rebuilt
    // index empty the set.
    m_resumed.insert(org);
    // Taken before the wait: if clear() runs meanwhile, the guard no longer holds and no pass
    // starts.
    const async::Guard guard(this, m_generation);
    auto asking = m_store.auth().readyApi();
    const std::optional<GitHubAPI> api = co_await std::move(asking);
    if (!guard || !api)
        co_return;
    auto passing = pass(std::move(org), {}, Pass::MissingOnly);
    co_await std::move(passing);
}

QCoro::Task<> IssueTextSync::pass(QString org, CancellationToken asked, Pass kind)
{
    // The pass ends with its asker or with this sync, whichever goes first.
    const CancellationToken token = m_lifetime.child();
    // Held in a local for the length of the pass. It hands on the manner of ending too: an asker
    // that ends at once ends this token, otherwise the token is only cancelled.
    const CancellationRegistration following = asked.onCancel([asked, token] {
        if (asked.endsAtOnce())
            token.end();
        else
            token.cancel();
    });
    AuthStore &auth = m_store.auth();
    const std::optional<GitHubAPI> api = auth.api();
    const IssueHistory *current = m_store.history(org);
    if (!api || !current || m_store.deepSyncing().contains(org) || AuthStore::isBudgetLow(auth.rateLimit(), now()))
        co_return;

    // Nothing is awaited between the deepSyncing() check above and this line. On the one thread
    // used here, no second pass of the organisation can slip in between; a co_await added there
    // would open that gap.
    m_store.setDeepSyncing(org, true);
    // Whatever way the pass ends, the organisation is free again (while the store still exists).
    const QPointer<IssueStore> store(&m_store);
    // Owns no object and exists for its deleter, which a shared_ptr also runs for a null pointer.
    // It therefore fires at each co_return below and when an exception leaves the coroutine.
    const std::shared_ptr<void> release(nullptr, [store, org](void *) {
        if (store)
            store->setDeepSyncing(org, false);
    });
    const async::Guard guard(this, m_generation);
    // Read before the index and GitHub are asked. An issue edited while the pass runs then has a
    // later update time than this, and the next search, which starts from here, still covers it.
    const QDateTime started = now();
    // A copy, so that whatever the store does to its history during the waits below does not reach
    // this pass. The batches look their issues up in the same copy.
    const IssueHistory history = *current;
    const OwnerKind owner = m_accounts.ownerKind(org);

    QSet<QString> have;
    std::optional<QDateTime> syncedAt;
    try {
        auto reading = m_index.ids(org);
        have = co_await std::move(reading);
        // The index goes with the sync: after any wait, nothing of either is touched once gone.
        if (!guard)
            co_return;
        auto readingTime = m_index.syncedAt(org);
        syncedAt = co_await std::move(readingTime);
    } catch (const IssueTextError &) {
        if (guard)
            sayUnavailable(org, std::current_exception());
        co_return;
    }
    if (!guard)
        co_return;

    // In id order, as the history keeps its issues: a pass's batches are the same however it came
    // by them. A list, not a set: tens of thousands of ids were hashed into a set and sorted again
    // in the turn the index answered.
    QStringList wanted;
    for (auto it = history.issues.keyBegin(); it != history.issues.keyEnd(); ++it) {
        if (!have.contains(*it))
            wanted.append(*it);
    }
    // Never completed before: every issue without a row is fetched, nothing is searched. A pass
    // that only takes up what an earlier one left searches nothing either, and so completes nothing
    // that had been completed before.
    bool searchComplete = kind == Pass::Full || !syncedAt;
    // A resumed pass with nothing missing ends here, without a run and without recording a time,
    // even if none was recorded yet. A full pass in that position goes on and records one.
    if (kind == Pass::MissingOnly && wanted.isEmpty())
        co_return;
    if (syncedAt && kind == Pass::Full) {
        Search changed;
        try {
            // With a last complete pass begun at 12:00:00, the search starts from 11:55:00. Issues
            // found twice through the overlap are merely fetched and written again.
            auto searching = searchChanged(*api, org, owner, syncedAt->addSecs(-overlapSeconds), started, token);
            changed = co_await std::move(searching);
        } catch (const CancelledError &) {
            co_return;
        } catch (...) {
            // The issues still missing are fetched all the same; the next pass searches again.
            const std::optional<QString> sentence = async::failureSentence(std::current_exception(), lcIssues());
            qCInfo(lcIssues).noquote() << "The search for changed issues of" << org << "failed:"
                                       << sentence.value_or(QString());
            changed.ids.clear();
            // The assignment above never happened, so the struct still has its default of true.
            // Left that way, the pass would record its start as synced and the changes of this
            // period would not be searched for again.
            changed.complete = false;
        }
        if (!guard)
            co_return;
        searchComplete = changed.complete;
        QStringList more;
        for (const QString &id : std::as_const(changed.ids)) {
            // Ids outside the history are dropped, since a row takes its repository, number and
            // title from there. The binary search relies on the list being in ascending id order,
            // as the loop over the history built it.
            if (history.issues.contains(id) && !std::binary_search(wanted.cbegin(), wanted.cend(), id))
                more.append(id);
        }
        // The ids come out of a hash set in arbitrary order, while the merge below needs both of
        // its parts sorted.
        std::sort(more.begin(), more.end());
        more.erase(std::unique(more.begin(), more.end()), more.end());
        // Kept as a count, because appending may move the list's storage and invalidate iterators.
        // With B and D missing and A and C changed, the list becomes B, D, A, C, the count is 2,
        // and the merge gives A, B, C, D.
        const qsizetype before = wanted.size();
        wanted.append(more);
        std::inplace_merge(wanted.begin(), wanted.begin() + before, wanted.end());
    }

    // With nothing to fetch no run is shown, and only the time is recorded. Failing to record it
    // is logged and no more: the next pass searches from the earlier time.
    if (wanted.isEmpty()) {
        if (!searchComplete)
            co_return;
        try {
            auto marking = m_index.markSynced(org, started);
            co_await std::move(marking);
        } catch (const IssueTextError &failure) {
            qCWarning(lcIssues).noquote() << "The text sync of" << org
                                          << "could not record its time:" << failure.message();
        }
        co_return;
    }

    const QStringList ids = std::move(wanted);
    const qint64 total = ids.size();
    const std::shared_ptr<SyncRun> run = m_store.activity().begin(SyncRun::Kind::IssueText, org);
    run->addStep(stepId, stepTitle, stepDetail(ids.size()));
    run->setStepTotal(stepId, total);

    const QPointer<IssueTextSync> self(this);
    // The history is borrowed from the frame of pass(), which has to outlive this body; pass()
    // awaits the step that runs it. This object may go during a wait, hence the QPointer that is
    // checked before its members are used.
    auto body = [self, guard, api = *api, org, ids, total, token, &history](SyncContext::Step step,
                                                                            SyncRun::Reporter report)
        -> QCoro::Task<Batches> {
        Batches batches;
        // 120 ids make batches of 50, 50 and 20, as mid() stops at the end of the list.
        for (qsizetype first = 0; first < ids.size(); first += batchSize) {
            token.throwIfCancelled();
            if (!self || !guard)
                throw CancelledError();
            // Returns with complete still false, so the synced time stays put. Rows already
            // written are kept, and the next pass finds them among the index's ids.
            if (AuthStore::isBudgetLow(self->m_store.auth().rateLimit(), self->now()))
                co_return batches;
            const QStringList batch = ids.mid(first, batchSize);
            auto fetching = self->m_dependencies.fetchTexts(api, batch, RequestContext(token, step));
            const QList<FetchedIssueText> fetched = co_await std::move(fetching);
            // clear() may have run while the request was out. Throwing here keeps the fetched rows
            // from being written into the erased index.
            if (!self || !guard)
                throw CancelledError();
            QList<IssueText> rows;
            rows.reserve(fetched.size());
            for (const FetchedIssueText &text : fetched) {
                // Rows are matched by id and not by position, since GitHub may leave ids out of
                // its answer.
                const auto record = history.issues.constFind(text.id);
                if (record == history.issues.cend())
                    continue;
                rows.append(IssueText{text.id, org, record->repo, record->number, record->title, text.body,
                                      text.comments, text.updatedAt});
            }
            auto writing = self->m_index.write(std::move(rows));
            co_await std::move(writing);
            batches.processed += batch.size();
            report(batches.processed, total);
        }
        batches.complete = true;
        co_return batches;
    };

    std::exception_ptr failure;
    try {
        auto stepping = run->performStep(stepId, token, std::move(body), [](const Batches &batches) {
            return std::optional<qint64>(batches.processed);
        });
        const Batches batches = co_await std::move(stepping);
        // The guard counts here as well: after clear(), a recorded time would vouch for rows that
        // are gone. An error while marking falls into the catch below and ends the run as failed.
        if (batches.complete && searchComplete && guard) {
            auto marking = m_index.markSynced(org, started);
            co_await std::move(marking);
        }
    } catch (...) {
        failure = std::current_exception();
        if (const std::optional<QString> sentence = SyncStep::failureText(failure))
            qCInfo(lcIssues).noquote() << "The text sync of" << org << "failed:" << *sentence;
        else
            qCDebug(lcIssues).noquote() << "The text sync of" << org << "was cancelled";
    }
    run->finish(failure);
    // This run has already shown the failure, so sayUnavailable() stays quiet on later passes
    // until the index opens again.
    if (failure && guard && isUnavailable(failure))
        m_saidUnavailable = true;
}

// Works through a list of time windows and gathers the ids in a set. A window that matches too
// much is replaced by its halves, and its own ids are not used, as the halves find them again.
QCoro::Task<IssueTextSync::Search> IssueTextSync::searchChanged(GitHubAPI api, QString org, OwnerKind owner,
                                                                 QDateTime from, QDateTime until,
                                                                 CancellationToken token)
{
    struct Window
    {
        QDateTime from;
        std::optional<QDateTime> to; // none: up to now
    };
    Search found;
    // Earliest window first; a cut window is replaced by its two halves.
    QList<Window> windows{{from, std::nullopt}};
    int searches = 0;
    while (!windows.isEmpty()) {
        const Window window = windows.takeFirst();
        // An open window is measured up to the start of the pass, but its search text stays open,
        // so issues updated after that moment are matched too.
        const QDateTime end = window.to.value_or(until);
        const qint64 span = window.from.secsTo(end);
        // Settled before the search, because it also decides whether a first page counting over
        // 1000 ends the read. A window that cannot be cut reads on and keeps the ids it gets. The
        // shortest span to be cut is 120 seconds, which leaves halves of 60.
        const bool narrowable = span >= 2 * narrowestWindowSeconds && searches + 2 + windows.size() <= maxSearches;
        const QString search = issuetextqueries::changedIssuesSearch(org, owner, window.from, window.to);
        // Only the text index waits for it.
        auto searching = m_dependencies.searchIds(api, search, RequestContext(token, std::nullopt, RequestPriority::Background),
                                                  narrowable);
        ++searches;
        const ChangedIssueIds result = co_await std::move(searching);
        if (!result.complete && narrowable) {
            const QDateTime middle = window.from.addSecs(span / 2);
            // From 12:00 with the pass started at 12:10, the span is 600 seconds and the middle
            // 12:05. Prepending the later half first leaves the earlier one in front. Both halves
            // include 12:05 itself, and the set absorbs an id found in both.
            windows.prepend({middle, window.to});
            windows.prepend({window.from, middle});
            continue;
        }
        for (const QString &id : result.ids)
            found.ids.insert(id);
        // One window that stayed cut makes the whole search incomplete, yet its ids are still
        // used.
        found.complete = found.complete && result.complete;
    }
    co_return found;
}

void IssueTextSync::sayUnavailable(const QString &org, const std::exception_ptr &error)
{
    if (!isUnavailable(error)) {
        // Read failures of an open index: the pass is simply not done; the next one reads again.
        qCWarning(lcIssues).noquote() << "The text sync of" << org << "could not read the index:"
                                      << SyncStep::failureText(error).value_or(QString());
        return;
    }
    if (m_saidUnavailable)
        return;
    m_saidUnavailable = true;
    // The run has no steps: it is begun only to be finished with the error, which makes the
    // failure visible.
    const std::shared_ptr<SyncRun> run = m_store.activity().begin(SyncRun::Kind::IssueText, org);
    run->finish(error);
}

QCoro::Task<> IssueTextSync::clear()
{
    // Advanced before the erase is awaited. The other way round, a pass could resume during that
    // wait with its guard still holding and write a batch.
    m_generation.bump();
    m_resumed.clear();
    auto erasing = m_index.erase();
    co_await std::move(erasing);
}

void IssueTextSync::registerStorageHooks(StorageHooks &hooks)
{
    const QString file = IssueTextIndex::fileName;
    hooks.registerCache(this, CacheEntry{
                                  .id = QStringLiteral("IssueText"),
                                  .title = QStringLiteral("Issue search index"),
                                  .detail = QStringLiteral(
                                      "Issues' descriptions and recent comments, for searching them"),
                                  .location = file,
                                  .companions = {file + QStringLiteral("-wal"), file + QStringLiteral("-shm"),
                                                 file + QStringLiteral(".damaged")},
                                  .erase = [this] { return clear(); },
                              });
}
