#pragma once

#include "foundation/Async.h"
#include "foundation/AsyncGuard.h"
#include "foundation/AsyncWork.h"
#include "foundation/Errors.h"
#include "foundation/Files.h"
#include "foundation/KeyedValues.h"
#include "github/AuthStore.h"
#include "github/GitHubAPI.h"
#include "github/KeptSentences.h"
#include "github/PersonalAccounts.h"
#include "storage/CacheWriteQueue.h"
#include "storage/CacheStep.h"
#include "storage/OrgHistories.h"
#include "sync/SyncRun.h"

#include <QByteArray>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <utility>

class SyncActivity;

//! The base every store of per-organisation cached histories is built from: the histories with
//! their revisions, the cache files and their write queue, the organisations syncing and who
//! claimed them, each organisation's failure sentence and its routing, the generation a clear moves
//! on, and the lifetime that ends the store's work as it goes. What the views read of it is public;
//! what changes it is the store's own. The store derives from QObject first and from this second,
//! keeps its sync and its own figures, and tells every change through its own signals, which
//! tellThrough() names.
//!
//! Main thread only.
template <class T>
class OrgHistoryStore
{
    Q_DISABLE_COPY_MOVE(OrgHistoryStore)

public:
    // --- What the views read --------------------------------------------------------------------

    //! Every history in memory, by login.
    const QHash<QString, T> &histories() const { return m_histories.all(); }
    //! The organisation's history, or null; valid until the store tells a change of it.
    const T *history(const QString &login) const { return m_histories.find(login); }
    //! Goes up with every change of the organisation's history, never back, so what is derived
    //! from it can be kept against it.
    quint64 revision(const QString &login) const { return m_histories.revision(login); }

    //! The folder of the cache files.
    QString folder() const { return m_folder(); }
    //! The organisation's cache file: its login made a file name by files::cacheFileName.
    QString cachePath(QStringView login) const { return files::cacheFilePath(m_folder(), login); }
    //! Ends once the writes queued so far for the organisation's file have ended.
    QCoro::Task<> written(QString login) { return m_writes.written(std::move(login)); }
    //! Whether a write of the organisation's file is waiting or under way.
    bool isWriting(const QString &login) const { return m_writes.isWriting(login); }
    //! Why the organisation's file could not be written the last time; none once a write has
    //! succeeded since.
    std::optional<QString> cacheError(const QString &login) const { return m_writes.error(login); }

    //! Organisations whose sync is under way.
    const QSet<QString> &syncing() const { return m_syncing; }
    bool isSyncing(const QString &login) const { return m_syncing.contains(login); }
    //! Whether the organisation's cache file is being read on a worker (its history is none until then).
    bool isReadingCache(const QString &login) const { return m_reading.contains(login); }
    //! The sentence of each organisation's last failure.
    const QHash<QString, QString> &errors() const { return m_errors; }
    std::optional<QString> error(const QString &login) const { return keyed::valueOf(m_errors, login); }

    //! A clear advances it: work that began before holds an async::Guard over it and writes nothing
    //! once it has moved.
    const async::Generation &generation() const { return m_generation; }

    //! Replaces the clock (tests); none: the current time in UTC.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTimeUtc(); }

protected:
    struct Setup
    {
        //! The store: its guards watch it, and its going ends every sync it started.
        QObject *owner;
        AuthStore &auth;
        SyncActivity &activity;
        CacheWriteQueue::Category category;
        //! The folder of the cache files, asked each time (it may follow the data folder).
        std::function<QString()> folder;
        //! Writes one cache file on a worker; none: files::writeAtomically.
        CacheWriteQueue::Writer writer = {};
        //! Tells a personal account from an organisation; none: every login is an organisation.
        std::function<OwnerKind(const QString &)> ownerKind = {};
    };

    explicit OrgHistoryStore(Setup setup)
        : m_owner(setup.owner)
        , m_auth(setup.auth)
        , m_activity(setup.activity)
        , m_category(setup.category)
        , m_folder(std::move(setup.folder))
        , m_ownerKind(setup.ownerKind ? std::move(setup.ownerKind)
                                      : [](const QString &) { return OwnerKind::Organisation; })
        , m_writes(setup.writer ? std::move(setup.writer) : CacheWriteQueue::Writer(files::writeAtomically),
                   [this](const QString &login) { return m_histories.writeJob(login, cachePath(login)); },
                   setup.category)
    {
        // Each sync's requests are aborted as the store goes, and each sync ends then, finding its
        // guard gone, without reaching the store.
        async::endWithOwner(m_owner, m_lifetime);
    }
    // Its writes end here, after the rest of the store has gone: they read only the histories.
    ~OrgHistoryStore() = default;

    //! A folder the store was given, or `fallback` when none was.
    static std::function<QString()> fixedFolder(QString given, QString fallback)
    {
        return [folder = given.isEmpty() ? std::move(fallback) : std::move(given)] { return folder; };
    }

    //! The store's signals that tell a change of a history, of an error and of the syncing, each
    //! with the login or without (one signal for every organisation); then, when given, those that
    //! tell a write's end and a change of its error.
    template <class S, class H, class E, class Y>
    void tellThrough(S *store, H history, E error, Y syncing)
    {
        m_onHistory = tell(store, history);
        m_onError = tell(store, error);
        m_onSyncing = tell(store, syncing);
    }
    template <class S, class H, class E, class Y>
    void tellThrough(S *store, H history, E error, Y syncing, void (S::*writeEnded)(const QString &),
                     void (S::*cacheError)(const QString &))
    {
        tellThrough(store, history, error, syncing);
        QObject::connect(&m_writes, &CacheWriteQueue::writeEnded, store, writeEnded);
        QObject::connect(&m_writes, &CacheWriteQueue::errorChanged, store, cacheError);
    }

    AuthStore &auth() const { return m_auth; }
    SyncActivity &activity() const { return m_activity; }
    OwnerKind ownerKind(const QString &login) const { return m_ownerKind(login); }

    // --- The histories --------------------------------------------------------------------------

    bool holds(const QString &login) const { return m_histories.contains(login); }
    //! Holds `history` for `login` in place of what was there and tells it; its write is queued
    //! with queueWrite().
    void put(const QString &login, T history)
    {
        m_histories.put(login, std::move(history));
        m_onHistory(login);
    }
    //! put(), told from the event loop: for a cancel, which may come from a page being taken apart.
    void putToldLater(const QString &login, T history)
    {
        m_histories.put(login, std::move(history));
        QMetaObject::invokeMethod(
            m_owner, [notice = m_onHistory, login] { notice(login); }, Qt::QueuedConnection);
    }
    //! For a change in place; changed() tells it once it is done.
    T *historyToChange(const QString &login) { return m_histories.findToChange(login); }
    void changed(const QString &login)
    {
        m_histories.changed(login);
        m_onHistory(login);
    }

    //! Reads the organisation's file on a worker unless a history is held (OrgHistories::load());
    //! true when what it read was put. The caller tells it.
    QCoro::Task<bool> readCache(QString login, typename OrgHistories<T>::Read decode)
    {
        return m_histories.load(login, cachePath(login), std::move(decode), guard());
    }

    //! Reads the organisation's file at once unless a history is held, and tells what it put. A
    //! file that is missing, unreadable or does not `decode` (none for bytes of another version)
    //! counts as none, and the next sync rebuilds it; `name` says whose cache it is in the log.
    void readCacheNow(const QString &login, const std::function<std::optional<T>(const QByteArray &)> &decode,
                      QStringView name)
    {
        if (m_histories.contains(login))
            return;
        std::optional<T> read = readCacheBytes(m_category, cachePath(login), login, decode, name.toString());
        if (read)
            put(login, std::move(*read));
    }

    //! As readCacheNow(), with the file read and decoded on a worker: a large history takes longer
    //! than a frame. A history held meanwhile (a sync landed) or a clear wins over what was read.
    //! True when what it read was put and told. The caller checks that the store is still there.
    QCoro::Task<bool> readCacheSoon(QString login, std::function<std::optional<T>(const QByteArray &)> decode,
                                    QString name)
    {
        if (m_histories.contains(login))
            co_return false;
        const async::Guard alive = guard();
        ++m_reading[login];
        auto reading = m_histories.load(
            login, cachePath(login),
            [category = m_category, login, decode = std::move(decode), name = std::move(name)](const QString &path) {
                return readCacheBytes(category, path, login, decode, name);
            },
            alive);
        const bool read = co_await std::move(reading);
        if (!alive.ownerAlive())
            co_return false;
        if (--m_reading[login] <= 0)
            m_reading.remove(login);
        if (read)
            m_onHistory(login);
        co_return read;
    }

    //! Queues a write of the organisation's file (on a worker, the latest state once).
    void queueWrite(const QString &login) { m_writes.markChanged(login); }
    CacheWriteQueue &writes() { return m_writes; }

    // --- Syncing and failures -------------------------------------------------------------------

    void setSyncing(const QString &login, bool syncing)
    {
        if (keyed::putMember(m_syncing, login, syncing))
            m_onSyncing(login);
    }
    //! Takes the organisation for one sync; the number names the claim.
    quint64 claim(const QString &login)
    {
        m_claims.insert(login, ++m_lastClaim);
        setSyncing(login, true);
        return m_lastClaim;
    }
    //! When the organisation's change of syncing is told: now, or from the event loop (a cancel
    //! may come from a page being taken apart, which must not hear of it meanwhile).
    enum class Announce
    {
        now,
        later
    };
    //! Gives the organisation up, unless a later sync has claimed it since.
    void release(const QString &login, quint64 claim, Announce announce = Announce::now)
    {
        const auto held = m_claims.constFind(login);
        if (held == m_claims.cend() || *held != claim)
            return;
        m_claims.erase(held);
        if (announce == Announce::now)
            setSyncing(login, false);
        else if (m_syncing.remove(login))
            QMetaObject::invokeMethod(
                m_owner, [notice = m_onSyncing, login] { notice(login); }, Qt::QueuedConnection);
    }
    //! Forgets every organisation syncing (a clear cancelled their syncs); the ones it held.
    QSet<QString> dropSyncing()
    {
        m_claims.clear();
        return std::exchange(m_syncing, {});
    }

    //! Keeps (or, with none, removes) the organisation's failure sentence.
    void setError(const QString &login, std::optional<QString> sentence)
    {
        if (keyed::put(m_errors, login, sentence))
            m_onError(login);
    }

    //! Routes the failure of a piece of the organisation's work: logged as "<what> failed: …",
    //! and, once a refused token was asked about again (a confirmed refusal keeps none), its
    //! sentence kept as the organisation's error while `guard` holds. A cancellation keeps nothing.
    //! Called while the store is there.
    QCoro::Task<> keepFailure(std::exception_ptr failure, QString login, QString what, async::Guard guard)
    {
        const async::Work routing(std::move(guard), m_category(), std::move(what), github::keptSentences(m_auth));
        // The sentence arrives only while the guard holds, so while the store is there.
        auto failing = routing.fail(std::move(failure),
                                    [this, login](const QString &sentence) { setError(login, sentence); });
        co_await std::move(failing);
    }

    //! Whether a history that replaces the one held is told to the pages. A sync that found nothing
    //! new moves only its times, which no page reads: telling it would have every page following
    //! the history work out its figures again.
    enum class Told
    {
        yes,
        no
    };
    //! Holds `history` in place of the one held without telling it or moving its revision; put()
    //! when none is held.
    void putUntold(const QString &login, T history)
    {
        if (m_histories.contains(login))
            m_histories.replace(login, std::move(history));
        else
            put(login, std::move(history));
    }

    //! Keeps what a sync of the organisation brought: its history (told unless `told` says no), no
    //! error, and the write of its file queued. `run` ends once the file is written, with the
    //! write's failure as its warning.
    QCoro::Task<> keepSynced(QString login, T history, std::shared_ptr<SyncRun> run, Told told = Told::yes)
    {
        if (told == Told::yes)
            put(login, std::move(history));
        else
            putUntold(login, std::move(history));
        setError(login, std::nullopt);
        queueWrite(login);
        auto saving = cachestep::written(m_writes, {login}, run);
        co_await std::move(saving);
        run->finish();
    }

    //! Ends the run of a sync that failed with the failure, then, while `guard` holds, routes it
    //! (keepFailure()); nothing without a failure. The store may have gone meanwhile: nothing of it
    //! is touched then.
    static QCoro::Task<> endFailed(OrgHistoryStore &store, std::exception_ptr failure, QString login, QString what,
                                   std::shared_ptr<SyncRun> run, async::Guard guard)
    {
        if (!failure)
            co_return;
        run->finish(failure);
        if (!guard)
            co_return;
        auto keeping = store.keepFailure(std::move(failure), std::move(login), std::move(what), std::move(guard));
        co_await std::move(keeping);
    }

    //! The API for a sync once `loading` (the organisation's cache read) has ended and the token
    //! has been read; none without a token, and none once the store has gone meanwhile, when the
    //! caller touches nothing more of it.
    QCoro::Task<std::optional<GitHubAPI>> readyApi(QCoro::Task<> loading)
    {
        const async::Guard alive(m_owner);
        co_await std::move(loading);
        if (!alive)
            co_return std::nullopt;
        auto asking = m_auth.readyApi();
        std::optional<GitHubAPI> api = co_await std::move(asking);
        if (!alive)
            co_return std::nullopt;
        co_return api;
    }

    // --- Lifetime -------------------------------------------------------------------------------

    //! Holds while the store is there and not cleared since.
    async::Guard guard() const { return async::Guard(m_owner, m_generation); }
    //! Ended as the store goes: every sync and request it started ends with it.
    const CancellationToken &lifetime() const { return m_lifetime; }

    //! What a clear forgot, for the store to tell.
    struct Forgotten
    {
        QStringList histories;
        QStringList errors;
    };
    //! Moves the generation on (what began before writes nothing), drops the writes still waiting,
    //! waits for the one under way, and forgets every history (each revision moves on) and error.
    //! The folder and the signals are the store's.
    Forgotten forget()
    {
        m_generation.bump();
        m_writes.dropAll();
        Forgotten forgotten{m_histories.all().keys(), m_errors.keys()};
        m_histories.clear();
        m_errors.clear();
        return forgotten;
    }

private:
    using Notice = std::function<void(const QString &login)>;

    //! The history in the file at `path`, or none (logged) when it is missing, unreadable or does
    //! not decode. On any thread.
    static std::optional<T> readCacheBytes(CacheWriteQueue::Category category, const QString &path, const QString &login,
                                           const std::function<std::optional<T>(const QByteArray &)> &decode,
                                           const QString &name)
    {
        std::optional<QByteArray> bytes;
        try {
            bytes = files::readIfPresent(path);
        } catch (const AppError &error) {
            qCInfo(category()).noquote() << "The" << name << "cache cannot be read:" << error.message();
            return std::nullopt;
        }
        if (!bytes)
            return std::nullopt;
        std::optional<T> read = decode(*bytes);
        if (!read) {
            qCInfo(category()).noquote() << "The" << name << "cache does not decode or is of another version; it is rebuilt";
            return std::nullopt;
        }
        read->orgLogin = login;
        return read;
    }

    template <class S>
    static Notice tell(S *store, void (S::*signal)(const QString &))
    {
        return [store, signal](const QString &login) { (store->*signal)(login); };
    }
    template <class S>
    static Notice tell(S *store, void (S::*signal)())
    {
        return [store, signal](const QString &) { (store->*signal)(); };
    }

    QObject *m_owner;
    AuthStore &m_auth;
    SyncActivity &m_activity;
    CacheWriteQueue::Category m_category;
    std::function<QString()> m_folder;
    std::function<OwnerKind(const QString &)> m_ownerKind;
    std::function<QDateTime()> m_clock;
    Notice m_onHistory = [](const QString &) {};
    Notice m_onError = [](const QString &) {};
    Notice m_onSyncing = [](const QString &) {};
    OrgHistories<T> m_histories;
    QSet<QString> m_syncing;
    // The organisations whose file readCacheSoon() is reading, with how many asked.
    QHash<QString, int> m_reading;
    // Who holds each organisation syncing: a sync cancelled meanwhile must not end the claim of
    // the sync that replaced it.
    QHash<QString, quint64> m_claims;
    quint64 m_lastClaim = 0;
    QHash<QString, QString> m_errors;
    async::Generation m_generation;
    CancellationToken m_lifetime;
    // Last: it goes first, writing what is still waiting while the histories are still there.
    CacheWriteQueue m_writes;
};
