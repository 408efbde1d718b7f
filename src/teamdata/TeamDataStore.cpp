/*
 * Serves each organisation's team files as three layers: the texts in the harness index, the last
 * write this store made, and the pending edits on top. Reads fold the layers in that order, parse
 * the result and cache it under a key that contains m_revision, so a change to what a read depends
 * on has to raise that number. The stageChanges() overloads all end in the one taking texts, which
 * updates m_pending and asks m_saves to write it to disk. commit() then merges the edits with the
 * texts at the branch head and records what it wrote, so reads stay right until the index catches
 * up. Both staging and committing need a setup that names the harness, and staging also needs a
 * loaded index.
 */
#include "teamdata/TeamDataStore.h"

#include "foundation/AsyncGuard.h"
#include "foundation/AsyncWork.h"
#include "foundation/Files.h"
#include "harness/HarnessLogging.h"
#include "harness/HarnessStore.h"
#include "storage/StorageSettings.h"
#include "teamdata/TeamChanges.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace {

const QString moveMessage = QStringLiteral(
    "Dovrin: the team's settings and people's dates\n\nMoved from Dovrin into .dovrin/, where Dovrin reads and "
    "commits them from now on.");

// Each file becomes a text to write and none becomes a removal, so files the target already holds
// under other paths are left alone.
QMap<QString, std::optional<QString>> asChanges(const QMap<QString, QString> &files)
{
    QMap<QString, std::optional<QString>> out;
    for (auto it = files.constBegin(); it != files.constEnd(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

// A change with a text adds or replaces the file, one without removes it: {a: "1", b: "2"} under
// {a: none, c: "3"} becomes {b: "2", c: "3"}.
void layOver(QMap<QString, QString> &files, const QMap<QString, std::optional<QString>> &changes)
{
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it) {
        if (*it)
            files.insert(it.key(), **it);
        else
            files.remove(it.key());
    }
}

// Path → text of the index's team files; of a path listed twice, the first.
QMap<QString, QString> dataFileTexts(const HarnessIndex &index)
{
    QMap<QString, QString> files;
    for (const HarnessDataFile &file : index.dataFiles.value_or(QList<HarnessDataFile>())) {
        if (!files.contains(file.path))
            files.insert(file.path, file.text);
    }
    return files;
}

} // namespace

TeamDataStore::TeamDataStore(HarnessStore &harness, QString folder, QObject *parent)
    : QObject(parent)
    , m_harness(harness)
    , m_folder(folder.isEmpty() ? pendingFolder() : std::move(folder))
    , m_saves(files::writeAtomically, [this](const QString &org) { return std::optional(saveJob(org)); }, lcHarness)
{
    // Fills m_pending directly, without a signal and without marking anything for saving: what was
    // just read is already on disk.
    restorePending();
    // The edits stay in memory and are written again by the queue after a while, with the next change or on
    // Retry; meanwhile
    // they are not passed off as kept.
    connect(&m_saves, &CacheWriteQueue::errorChanged, this, &TeamDataStore::saveErrorChanged);
    // A new index may bring team files, or show that the last commit has been read back.
    connect(&m_harness, &HarnessStore::indexChanged, this, [this](const QString &org, const QString &) {
        // Raised before the signal, so that a slot calling teamData() straight away misses the old
        // cache entry.
        ++m_revision;
        Q_EMIT teamDataChanged(org);
    });
}

TeamDataStore::~TeamDataStore() = default;

QString TeamDataStore::pendingFolder()
{
    return QDir(files::bundleFolder()).filePath(QStringLiteral("HarnessPending"));
}

void TeamDataStore::setSetup(Setup setup)
{
    m_setup = std::move(setup);
    ++m_revision;
    Q_EMIT teamDataChanged(QString());
}

// No signal goes out: readers get data in the new zone the next time they ask, since the raised
// revision makes the cached parse miss.
void TeamDataStore::setZone(const QTimeZone &zone)
{
    m_zone = zone;
    ++m_revision;
}

// Null covers three cases alike: no setup function, an organisation without a harness, and a
// harness whose index is not there yet.
std::shared_ptr<const HarnessIndex> TeamDataStore::indexOf(const QString &org) const
{
    const std::optional<HarnessConfig> config = m_setup ? m_setup(org) : std::nullopt;
    if (!config)
        return nullptr;
    return m_harness.index(org, *config);
}

QMap<QString, QString> TeamDataStore::knownFiles(const QString &org, const HarnessIndex &index) const
{
    QMap<QString, QString> files = dataFileTexts(index);
    const auto written = m_written.constFind(org);
    // `before` names the commits an index can still show from before the last write. While the
    // index stands at one of them, the written files are laid over it; at any other commit the
    // index's own texts count, so a teammate's later change is not hidden by our older one.
    if (written != m_written.constEnd() && written->before.contains(index.commit))
        layOver(files, written->files);
    return files;
}

std::optional<QMap<QString, QString>> TeamDataStore::harnessFiles(const QString &org) const
{
    const std::shared_ptr<const HarnessIndex> index = indexOf(org);
    if (!index)
        return std::nullopt;
    QMap<QString, QString> files = knownFiles(org, *index);
    for (auto it = m_pending.value(org).constBegin(); it != m_pending.value(org).constEnd(); ++it) {
        if (it->ours)
            files.insert(it.key(), *it->ours);
        else
            files.remove(it.key());
    }
    // An organisation left without a single file counts as having no team data, so teamData()
    // gives none and hasTeamData() is false, also when pending removals took the last one.
    if (files.isEmpty())
        return std::nullopt;
    return files;
}

void TeamDataStore::setSlices(const OrgConfigSlices *slices)
{
    m_slices = slices;
    ++m_revision;
}

const OrgConfigSlices &TeamDataStore::slices() const
{
    // Static, because the function returns a reference that has to outlive the call.
    static const OrgConfigSlices none;
    return m_slices ? *m_slices : none;
}

QHash<QString, QString> TeamDataStore::fileLabels() const
{
    return teamfiles::fileLabels(slices());
}

std::optional<HarnessTeamData> TeamDataStore::teamData(const QString &org) const
{
    const std::shared_ptr<const HarnessIndex> index = indexOf(org);
    if (!index)
        return std::nullopt;
    // Joined as commit|fetch time|revision|number of edits|number of slice files, for example
    // "abc|1700000000|7|2|5". If one part differs, the files are parsed again.
    const QString key = QStringList{index->commit, QString::number(index->fetchedAt.toSecsSinceEpoch()),
                                    QString::number(m_revision), QString::number(m_pending.value(org).size()),
                                    QString::number(slices().teamFiles().size())}
                            .join(u'|');
    const auto cached = m_cache.constFind(org);
    if (cached != m_cache.constEnd() && cached->key == key)
        return cached->data;
    const std::optional<QMap<QString, QString>> files = harnessFiles(org);
    if (!files) {
        // The absence of data is not cached, so an entry in m_cache always carries a parsed
        // result.
        m_cache.remove(org);
        return std::nullopt;
    }
    ++m_parses;
    // An earlier parse is passed along with the files it came from, but only if it was made in the
    // same zone, because the days in the files are read in that zone. `cached` points into
    // m_cache, so this has to finish before the insert below replaces the entry.
    HarnessTeamData data = cached != m_cache.constEnd() && cached->data && cached->zone == m_zone
        ? HarnessTeamData::parse(slices(), *files, m_zone, cached->files, *cached->data)
        : HarnessTeamData::parse(slices(), *files, m_zone);
    m_cache.insert(org, Cached{key, data, *files, m_zone});
    return data;
}

void TeamDataStore::stageChanges(const QString &org, const QMap<QString, std::optional<QString>> &changes)
{
    if (changes.isEmpty())
        return;
    const std::shared_ptr<const HarnessIndex> index = indexOf(org);
    if (!index)
        return;
    const QMap<QString, QString> files = knownFiles(org, *index);
    // A teammate's file that did not read would be replaced by defaults and one edit: it stays as
    // it is until the user chooses to write over it (allowOverwrite()).
    const QMap<QString, QString> unreadable = unreadableFiles(org);
    PendingTeamFiles edits = m_pending.value(org);
    bool kept = false;
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it) {
        if (unreadable.contains(it.key())) {
            qCInfo(lcHarness).noquote() << "not staging a change over the unreadable" << it.key();
            continue;
        }
        kept = true;
        const auto existing = edits.constFind(it.key());
        // A second edit keeps the base of the first, so the later merge still starts from the text
        // the user began with. If the base is "A", staging "B" stores the pair A and B; staging
        // "C" turns it into A and C, and staging "A" again drops the edit.
        std::optional<QString> base = existing != edits.constEnd() && existing->base
            ? existing->base
            : (files.contains(it.key()) ? std::optional(files.value(it.key())) : std::nullopt);
        // Back to what the harness holds, or the same content laid out anew: nothing to commit.
        if (teamfiles::sameContent(it.key(), base, *it, m_zone))
            edits.remove(it.key());
        else
            edits.insert(it.key(), PendingTeamFile{std::move(base), *it});
    }
    // When every change was skipped as unreadable, the revision, the disk and the listeners are
    // left alone.
    if (!kept)
        return;
    if (edits.isEmpty())
        m_pending.remove(org);
    else
        m_pending.insert(org, edits);
    ++m_revision;
    savePending(org);
    // The settings or people store that staged the change tells its own readers.
    Q_EMIT pendingChanged(org);
}

// The error goes too, as it told of a commit of these edits. A commit already under way works from
// its own snapshot and is not stopped by this.
void TeamDataStore::discardPending(const QString &org)
{
    m_pending.remove(org);
    setError(org, std::nullopt);
    ++m_revision;
    savePending(org);
    changed(org);
}

void TeamDataStore::discardAllPending()
{
    // The keys are copied first, because discardPending() removes entries from m_pending during
    // the loop.
    const QStringList orgs = m_pending.keys();
    for (const QString &org : orgs)
        discardPending(org);
}

void TeamDataStore::registerStorageHooks(StorageHooks &hooks)
{
    hooks.onDiscardPendingTeamEdits(this, [this] { discardAllPending(); });
}

std::optional<QString> TeamDataStore::error(const QString &org) const
{
    const auto it = m_errors.constFind(org);
    return it == m_errors.constEnd() ? std::nullopt : std::optional(*it);
}

void TeamDataStore::savePending(const QString &org)
{
    // Off this thread: the file's sync can wait on the disk for as long as a frame or many.
    m_saves.markChanged(org);
}

// Reads m_pending as it stands when the queue asks, so m_pending has to be changed before
// savePending() is called. An organisation without edits gets a job with no content function.
CacheWriteQueue::Job TeamDataStore::saveJob(const QString &org) const
{
    // The file is named by the login as every cache names it, which is how it is found again at
    // start-up (pendingLogin()).
    const QString path = files::cacheFilePath(m_folder, org);
    const auto it = m_pending.constFind(org);
    if (it == m_pending.constEnd())
        return {path, {}};
    // The job holds its own copy of the edits, so encoding them on the worker does not touch
    // m_pending, which the main thread may be changing.
    return {path, [edits = *it] { return json::encode(edits); }};
}

std::optional<QString> TeamDataStore::saveError(const QString &org) const
{
    return m_saves.error(org);
}

void TeamDataStore::retrySave(const QString &org)
{
    savePending(org);
}

std::optional<QString> TeamDataStore::pendingLogin(const QString &fileName)
{
    if (files::safeFileName(fileName))
        return fileName;
    // A login that is no safe name was percent-encoded; one hashed cannot be named again.
    if (fileName.startsWith(QStringLiteral("%%")))
        return std::nullopt;
    const QString login = QString::fromUtf8(QByteArray::fromPercentEncoding(fileName.toLatin1()));
    // Decoding alone would accept names that were never written for a login. "a%2Fb" decodes to
    // "a/b" and is taken only if cacheFileName("a/b") gives "a%2Fb" back.
    if (files::cacheFileName(login) != fileName)
        return std::nullopt;
    return login;
}

void TeamDataStore::restorePending()
{
    const QFileInfoList entries = QDir(m_folder).entryInfoList({QStringLiteral("*.json")}, QDir::Files);
    for (const QFileInfo &entry : entries) {
        // Name filters ignore case by default, so "X.JSON" gets through the listing; only the
        // exact lower-case ending is taken.
        if (entry.suffix() != u"json")
            continue;
        const std::optional<QByteArray> bytes = files::readIfPresent(entry.filePath());
        if (!bytes)
            continue;
        // Inside the loop, so that one file that does not decode is passed over and the others are
        // still restored.
        try {
            // completeBaseName() cuts at the last dot only: "a.b.json" gives "a.b", where
            // baseName() would give "a" and so another login.
            const std::optional<QString> org = pendingLogin(entry.completeBaseName());
            if (!org) {
                qCWarning(lcHarness).noquote() << "A pending team-data file names no organisation:" << entry.fileName();
                continue;
            }
            PendingTeamFiles edits = json::decode<PendingTeamFiles>(*bytes);
            if (!edits.isEmpty())
                m_pending.insert(*org, std::move(edits));
        } catch (const json::DecodeError &) {
            qCInfo(lcHarness) << "skipping an unreadable pending team-data file";
        }
    }
}

void TeamDataStore::changed(const QString &org)
{
    Q_EMIT pendingChanged(org);
    Q_EMIT teamDataChanged(org);
}

void TeamDataStore::setError(const QString &org, std::optional<QString> sentence)
{
    const std::optional<QString> current = error(org);
    // An unchanged error, including none to none, sends no signal.
    if (current == sentence)
        return;
    if (sentence)
        m_errors.insert(org, *sentence);
    else
        m_errors.remove(org);
    Q_EMIT errorChanged(org);
}

void TeamDataStore::recordWrite(const QString &org, QMap<QString, std::optional<QString>> files, QSet<QString> before)
{
    m_written.insert(org, Written{std::move(files), std::move(before)});
    ++m_revision;
}

// Works on a snapshot of the edits from start to end. The harness store calls `build` with the
// head to build on; the merged files come back through lastHead and lastFiles, are recorded as
// written, and only then do the committed edits leave m_pending. On a failure the edits stay
// pending and the sentence is kept as the organisation's error.
QCoro::Task<> TeamDataStore::commit(QString org)
{
    const std::optional<HarnessConfig> config = m_setup ? m_setup(org) : std::nullopt;
    if (!config)
        co_return;
    const PendingTeamFiles snapshot = m_pending.value(org);
    // One commit per organisation at a time: a second call while the first is waiting ends here
    // and does not commit the same edits twice.
    if (snapshot.isEmpty() || m_committing.contains(org))
        co_return;
    m_committing.insert(org);
    Q_EMIT committingChanged(org);

    const async::Work work(this, lcHarness(), QStringLiteral("committing team data"));
    const async::Guard &self = work.guard();
    // Built once from the snapshot, before any merge, so it also names an edit that the harness
    // turns out to hold already.
    const QString message = teamchanges::commitMessage(teamchanges::describe(snapshot, fileLabels(), m_zone));
    const std::shared_ptr<const HarnessIndex> index = m_harness.index(org, *config);
    const std::optional<QString> indexCommit = index ? std::optional(index->commit) : std::nullopt;
    QString lastHead;
    QMap<QString, std::optional<QString>> lastFiles;
    std::exception_ptr failure;
    try {
        // Can run again when the head has moved, so it starts with an empty `files` and overwrites
        // lastHead and lastFiles instead of adding to them. The locals it refers to live in this
        // coroutine, which waits for the commit to end.
        HarnessStore::ChangeFunction build = [&, repo = config->repo](QString head) -> QCoro::Task<std::optional<HarnessChange>> {
            auto reading = m_harness.fetchTexts(repo, head, snapshot.keys());
            const QMap<QString, std::optional<QString>> theirs = co_await std::move(reading);
            QMap<QString, std::optional<QString>> files;
            for (auto it = snapshot.constBegin(); it != snapshot.constEnd(); ++it) {
                const std::optional<QString> their = theirs.value(it.key());
                // With base "A" and ours "B": if the harness still has "A", the result is "B"; if
                // it has "C", the three texts are merged. A path without a text at the head counts
                // as none, so an edit that creates a file also takes the first branch as long as
                // nobody else created it.
                const std::optional<QString> result = their == it->base ? it->ours
                                                                        : teamfiles::mergeText(it->base, it->ours, their);
                if (!teamfiles::sameContent(it.key(), result, their, m_zone))
                    files.insert(it.key(), result);
            }
            lastHead = head;
            lastFiles = files;
            if (files.isEmpty())
                co_return std::nullopt; // the harness holds every edit already
            co_return HarnessChange{message, files};
        };
        auto committing = m_harness.commit(org, *config, true, std::move(build));
        co_await std::move(committing);
    } catch (const CancelledError &) {
        if (self)
            m_committing.remove(org);
        throw;
    } catch (...) {
        // Kept for later because co_await is not allowed inside a catch handler, and reporting the
        // failure has to wait.
        failure = std::current_exception();
    }
    // The store may have been destroyed while the commit ran; its members are used from here on,
    // so this check comes first.
    if (!self)
        co_return;
    if (failure) {
        m_committing.remove(org);
        auto failing = work.fail(failure, [this, org](const QString &sentence) { setError(org, sentence); });
        co_await std::move(failing);
        if (self)
            Q_EMIT committingChanged(org);
        co_return;
    }

    // If the index stood at A and the commit was built on B to make C, this holds A and B. An
    // index that still shows either one gets our files laid over it; one that shows C does not
    // need them.
    QSet<QString> before{lastHead};
    if (indexCommit)
        before.insert(*indexCommit);
    recordWrite(org, lastFiles, before);
    // Edits made while the commit ran stay pending.
    PendingTeamFiles current = m_pending.value(org);
    for (auto it = snapshot.constBegin(); it != snapshot.constEnd(); ++it) {
        // An edit goes only if it still equals the one in the snapshot. If the pair A and B was
        // committed and the user staged "C" meanwhile, the pending pair is A and C, which differs
        // and stays.
        if (current.value(it.key()) == *it && current.contains(it.key()))
            current.remove(it.key());
    }
    if (current.isEmpty())
        m_pending.remove(org);
    else
        m_pending.insert(org, current);
    setError(org, std::nullopt);
    savePending(org);
    // Cleared before the signal, so that a slot asking isCommitting() is told false.
    m_committing.remove(org);
    Q_EMIT committingChanged(org);
    changed(org);
}

// Writes the given texts as they are, without merging them with what the target holds. The commits
// from before the write are collected as in commit(), so the new files show at once.
QCoro::Task<bool> TeamDataStore::writeFiles(QString org, HarnessConfig harness, QMap<QString, QString> files,
                                             QString message)
{
    QSet<QString> before;
    if (const std::shared_ptr<const HarnessIndex> index = m_harness.index(org, harness))
        before.insert(index->commit);
    // The store can go while the commit is awaited. The pointer turns null then, and the function
    // returns false without touching a member.
    const QPointer<TeamDataStore> self(this);
    QString head;
    auto committing = m_harness.commit(org, harness, true,
                                       [&head, &files, &message](QString at) -> QCoro::Task<std::optional<HarnessChange>> {
                                           head = at;
                                           co_return HarnessChange{message, asChanges(files)};
                                       });
    co_await std::move(committing);
    if (!self)
        co_return false;
    before.insert(head);
    recordWrite(org, asChanges(files), before);
    co_return true;
}

QCoro::Task<> TeamDataStore::moveIntoHarness(QString org, OrgConfig config, QMap<QString, PersonDates> people)
{
    const std::optional<HarnessConfig> harness = m_setup ? m_setup(org) : std::nullopt;
    if (!harness)
        co_return;
    auto writing = writeFiles(org, *harness, HarnessTeamData::files(slices(), config, people, m_zone), moveMessage);
    // False means the store is gone, so there is nothing left to signal from.
    if (co_await std::move(writing))
        changed(org);
}

QCoro::Task<> TeamDataStore::copyTeamData(QString org, HarnessConfig to)
{
    const std::optional<HarnessConfig> current = m_setup ? m_setup(org) : std::nullopt;
    // Copying into the same repository has nothing to do and ends quietly; the cases below throw,
    // since there the caller must not go on.
    if (!current || current->repo == to.repo)
        co_return;
    // A copy that wrote nothing must not pass for one: the caller moves the team's data on success.
    const std::shared_ptr<const HarnessIndex> index = m_harness.index(org, *current);
    if (!index)
        throw AppError(current->repo + QStringLiteral(" hasn't been read yet, so there's nothing to copy. Try again once it has."));
    if (!index->dataFiles || index->dataFiles->isEmpty())
        throw AppError(current->repo + QStringLiteral(" holds no team data under .dovrin/ to copy."));
    // The copy is what the harness holds; edits not yet committed would stay behind in the old one.
    if (const qsizetype waiting = m_pending.value(org).size(); waiting > 0)
        throw AppError(QStringLiteral("Commit or discard the team's %1 first, so they aren't left behind.")
                           .arg(waiting == 1 ? QStringLiteral("pending change") : QStringLiteral("%1 pending changes").arg(waiting)));
    auto writing = writeFiles(org, to, dataFileTexts(*index),
                              QStringLiteral("Dovrin: the team's settings and people's dates\n\nMoved from ") + current->repo
                                  + QStringLiteral(", where they were kept before."));
    co_await std::move(writing);
}

std::optional<QMap<QString, PersonDates>> TeamDataStore::people(const QString &org) const
{
    const std::optional<HarnessTeamData> data = teamData(org);
    if (!data)
        return std::nullopt;
    return data->people;
}

// Built on unreadableFiles(), so a person whose file the user chose to write over is no longer
// listed. Paths that belong to no person are skipped.
QMap<QString, QString> TeamDataStore::unreadablePeople(const QString &org) const
{
    QMap<QString, QString> out;
    const QMap<QString, QString> unreadable = unreadableFiles(org);
    for (auto it = unreadable.cbegin(); it != unreadable.cend(); ++it)
        if (const std::optional<QString> login = teamfiles::personLogin(it.key()))
            out.insert(*login, *it);
    return out;
}

void TeamDataStore::stageChanges(const QString &org, const QMap<QString, std::optional<QByteArray>> &files)
{
    // Texts come in the people store's own layout; keep one form in the harness so that an edit
    // back to the harness's content leaves nothing pending.
    QMap<QString, std::optional<QString>> changes;
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        if (!*it) {
            changes.insert(it.key(), std::nullopt);
            continue;
        }
        const std::optional<PersonDates> dates = teamfiles::readPerson(QString::fromUtf8(**it), m_zone);
        // Dates that read are written out again in the one layout. A text that does not read keeps
        // its content and is only normalised, so nothing in it is replaced by empty dates.
        changes.insert(it.key(), dates ? teamfiles::personText(*dates, m_zone) : teamfiles::normalised(QString::fromUtf8(**it)));
    }
    stageChanges(org, changes);
}

// Looks at the parsed data alone: a file still has its reason here after allowOverwrite(), while
// unreadableFiles() leaves it out.
std::optional<QString> TeamDataStore::unreadableFile(const QString &org, const QString &path) const
{
    const std::optional<HarnessTeamData> data = teamData(org);
    if (!data || !data->unreadable.contains(path))
        return std::nullopt;
    return data->unreadable.value(path);
}

QMap<QString, QString> TeamDataStore::unreadableFiles(const QString &org) const
{
    const std::optional<HarnessTeamData> data = teamData(org);
    if (!data)
        return {};
    QMap<QString, QString> out = data->unreadable;
    for (const QString &path : m_overwriteAllowed.value(org))
        out.remove(path);
    return out;
}

// Covers the files that are unreadable now; one that stops reading later needs a new call. The
// choice is held in memory only, and stageChanges() sees it through unreadableFiles().
void TeamDataStore::allowOverwrite(const QString &org)
{
    const QMap<QString, QString> unreadable = unreadableFiles(org);
    if (unreadable.isEmpty())
        return;
    for (auto it = unreadable.cbegin(); it != unreadable.cend(); ++it)
        m_overwriteAllowed[org].insert(it.key());
    Q_EMIT teamDataChanged(org);
}

// Without team data the given settings come back unchanged.
OrgConfig TeamDataStore::apply(const QString &org, const OrgConfig &base) const
{
    const std::optional<HarnessTeamData> data = teamData(org);
    return data ? data->apply(slices(), base) : base;
}

// The two settings are compared file by file first, so only files that differ between them become
// edits.
void TeamDataStore::stageChanges(const QString &org, const OrgConfig &before, const OrgConfig &after)
{
    stageChanges(org, HarnessTeamData::changedFiles(slices(), before, after, m_zone));
}
