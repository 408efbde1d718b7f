// The team-data store over a harness of the simulated GitHub: team data only once the index is
// read, edits staged against the harness's text and dropped when changed back, kept on disk and
// restored, parsed once per change; a commit that merges a teammate's concurrent change (both
// sides' additions to a list survive), failures kept as the organisation's sentence, the move of
// the data kept on this device, and people's dates read and staged through the store.
#include "teamdata/TeamDataStore.h"

#include "GitHubSim.h"
#include "SimTest.h"
#include "dates/PeopleDatesStore.h"
#include "foundation/Async.h"
#include "foundation/Dates.h"
#include "foundation/Errors.h"
#include "foundation/Files.h"
#include "foundation/FilesTesting.h"
#include "github/AuthStore.h"
#include "harness/HarnessStore.h"
#include "harness/TeammateCommits.h"
#include "platform/Preferences.h"
#include "storage/StorageSettings.h"
#include "storage/UserDatabase.h"
#include "support/FeatureSlices.h"
#include "support/QtPrinters.h"
#include "teamdata/TeamChanges.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/stat.h>

#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <QSignalSpy>

namespace {

const QString acme = QStringLiteral("acme");
const QString harnessRepo = QStringLiteral("acme/harness");
const QTimeZone utc = QTimeZone::utc();

class TeamDataStoreSimTest : public SimTest
{
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        if (HasFatalFailure())
            return;
        m_auth.setToken(m_token);
        m_store = makeStore();
    }

    std::unique_ptr<TeamDataStore> makeStore()
    {
        auto store = std::make_unique<TeamDataStore>(m_harness);
        store->setZone(utc);
        store->setSlices(&m_slices);
        store->setSetup([this](const QString &org) -> std::optional<HarnessConfig> {
            return org == acme ? m_config : std::nullopt;
        });
        return store;
    }

    void load() { async::runToCompletion(m_harness.refresh(acme, *m_config, true)); }

    QString headOid() { return teammate::harnessHead(m_sim, m_token); }

    void commitAsTeammate(const QMap<QString, std::optional<QString>> &files)
    {
        ASSERT_FALSE(teammate::commit(m_sim, m_token, files).isEmpty());
    }

    //! What the harness holds at its head now.
    std::optional<QString> harnessText(const QString &path)
    {
        return async::runToCompletion(m_harness.fetchTexts(harnessRepo, headOid(), {path})).value(path);
    }

    QString pendingFile() const { return QDir(TeamDataStore::pendingFolder()).filePath(u"acme.json"_qs); }
    //! Waits for the writes of the pending edits asked for so far.
    void saved(const QString &org = acme) { async::runToCompletion(m_store->saved(org)); }

    Preferences m_preferences;
    AuthStore m_auth{m_preferences};
    HarnessStore m_harness{m_auth};
    std::optional<HarnessConfig> m_config = HarnessConfig{harnessRepo, std::nullopt, std::nullopt, {}};
    const OrgConfigSlices m_slices = [] {
        OrgConfigSlices made;
        registerFeatureSlices(made);
        return made;
    }();
    std::unique_ptr<TeamDataStore> m_store;
};

OrgConfig excluding(QStringList repos)
{
    OrgConfig config;
    config.excludedRepos = NameSet(repos);
    return config;
}

TEST_F(TeamDataStoreSimTest, NothingWithoutAHarnessOrItsIndex)
{
    EXPECT_FALSE(m_store->teamData(acme)) << "the index is not read yet";
    const quint64 revision = m_store->revision();
    m_store->stageChanges(acme, OrgConfig{}, excluding({u"acme/api"_qs}));
    EXPECT_TRUE(m_store->pending(acme).isEmpty());
    EXPECT_EQ(m_store->revision(), revision);
    saved();
    EXPECT_FALSE(QFile::exists(pendingFile()));

    m_config.reset();
    load();
    EXPECT_FALSE(m_store->teamData(acme)) << "no harness in the settings";
}

TEST_F(TeamDataStoreSimTest, EditsWaitOnDiskUntilChangedBackOrDiscarded)
{
    load();
    const std::optional<HarnessTeamData> read = m_store->teamData(acme);
    ASSERT_TRUE(read) << "the harness holds .dovrin files";
    EXPECT_FALSE(read->exclusions);
    const int parses = m_store->parseCount();
    m_store->teamData(acme);
    EXPECT_EQ(m_store->parseCount(), parses) << "nothing changed: no second parse";

    QSignalSpy pendingChanged(m_store.get(), &TeamDataStore::pendingChanged);
    const OrgConfig applied = m_store->apply(acme, OrgConfig{});
    // Only the exclusions change: the goals the harness holds stay as they are.
    OrgConfig after = applied;
    after.excludedRepos = NameSet{u"acme/api"_qs};
    m_store->stageChanges(acme, applied, after);
    EXPECT_EQ(pendingChanged.size(), 1);
    const PendingTeamFiles edits = m_store->pending(acme);
    ASSERT_EQ(edits.keys(), QStringList{teamfiles::exclusionsPath});
    EXPECT_FALSE(edits.first().base) << "the harness has no exclusions file";
    EXPECT_EQ(m_store->teamData(acme)->exclusions->repos, QStringList{u"acme/api"_qs});
    EXPECT_EQ(m_store->apply(acme, OrgConfig{}).excludedRepos, NameSet{u"acme/api"_qs});
    saved();
    ASSERT_TRUE(QFile::exists(pendingFile()));

    // A second store restores the edits; files of another kind or not JSON are skipped.
    QFile other(QDir(TeamDataStore::pendingFolder()).filePath(u"globex.txt"_qs));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("{}");
    other.close();
    QFile broken(QDir(TeamDataStore::pendingFolder()).filePath(u"initech.json"_qs));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not json");
    broken.close();
    const auto restored = makeStore();
    EXPECT_EQ(restored->pending(acme), edits);
    EXPECT_TRUE(restored->pending(u"initech"_qs).isEmpty());
    EXPECT_TRUE(restored->pending(u"globex"_qs).isEmpty());

    // Changing the setting back leaves nothing to commit, and the file goes.
    m_store->stageChanges(acme, excluding({u"acme/api"_qs}), OrgConfig{});
    EXPECT_TRUE(m_store->pending(acme).isEmpty());
    saved();
    EXPECT_FALSE(QFile::exists(pendingFile()));

    m_store->stageChanges(acme, OrgConfig{}, excluding({u"acme/web"_qs}));
    ASSERT_FALSE(m_store->pending(acme).isEmpty());
    StorageHooks hooks;
    m_store->registerStorageHooks(hooks);
    hooks.discardPendingTeamEdits(); // the user deletes their own data
    EXPECT_TRUE(m_store->pending(acme).isEmpty());
    saved();
    EXPECT_FALSE(QFile::exists(pendingFile()));
    EXPECT_FALSE(m_store->teamData(acme)->exclusions) << "the harness's texts again";
}

// Edits of an organisation whose login is no safe file name are kept under the name every cache
// gives it, found again by a later start and removed when discarded; the file names of other
// stores' forms name nobody.
TEST_F(TeamDataStoreSimTest, EditsOfALoginThatIsNoFileNameAreKeptToo)
{
    PendingTeamFiles edits;
    edits.insert(teamfiles::exclusionsPath, PendingTeamFile{std::nullopt, u"{}"_qs});
    const QString odd = u"acme corp/../x"_qs;
    const QString file = files::cacheFilePath(TeamDataStore::pendingFolder(), odd);
    EXPECT_FALSE(file.contains(u"/../"_qs));
    files::writeAtomically(file, json::encode(edits));
    files::writeAtomically(QDir(TeamDataStore::pendingFolder()).filePath(u"%%0123.json"_qs), json::encode(edits));
    files::writeAtomically(QDir(TeamDataStore::pendingFolder()).filePath(u"a%2Fb%2.json"_qs), json::encode(edits));

    const auto restored = makeStore();
    EXPECT_EQ(restored->pending(odd), edits);
    EXPECT_TRUE(restored->pending(u"a/b%2"_qs).isEmpty());
    restored->discardPending(odd);
    async::runToCompletion(restored->saved(odd));
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(TeamDataStoreSimTest, ACommitMergesATeammatesChangeMadeSinceTheEditBegan)
{
    commitAsTeammate({{teamfiles::exclusionsPath, teamfiles::exclusionsText(excluding({u"acme/old"_qs}))}});
    load();
    const OrgConfig before = m_store->apply(acme, OrgConfig{});
    ASSERT_EQ(before.excludedRepos, NameSet{u"acme/old"_qs});
    OrgConfig after = before;
    after.excludedRepos.insert(u"acme/api"_qs);
    m_store->stageChanges(acme, before, after);

    // Between our read and our commit, a teammate leaves out another repository.
    commitAsTeammate({{teamfiles::exclusionsPath,
                       teamfiles::exclusionsText(excluding({u"acme/old"_qs, u"acme/web"_qs}))}});

    async::runToCompletion(m_store->commit(acme));
    EXPECT_FALSE(m_store->error(acme)) << m_store->error(acme).value_or(QString()).toStdString();
    EXPECT_TRUE(m_store->pending(acme).isEmpty());
    EXPECT_FALSE(m_store->isCommitting(acme));
    const std::optional<QString> merged = harnessText(teamfiles::exclusionsPath);
    EXPECT_EQ(merged, teamfiles::exclusionsText(excluding({u"acme/api"_qs, u"acme/old"_qs, u"acme/web"_qs})))
        << merged.value_or(QString()).toStdString();
    // Until the index is read at the new commit, what was written stands in for it.
    EXPECT_EQ(m_store->apply(acme, OrgConfig{}).excludedRepos,
              NameSet({u"acme/api"_qs, u"acme/old"_qs, u"acme/web"_qs}));
}

TEST_F(TeamDataStoreSimTest, AnEditTheHarnessHoldsAlreadyMakesNoCommit)
{
    load();
    m_store->stageChanges(acme, OrgConfig{}, excluding({u"acme/api"_qs}));
    commitAsTeammate({{teamfiles::exclusionsPath, teamfiles::exclusionsText(excluding({u"acme/api"_qs}))}});
    const QString head = headOid();
    async::runToCompletion(m_store->commit(acme));
    EXPECT_FALSE(m_store->error(acme));
    EXPECT_EQ(headOid(), head) << "nothing was sent";
    EXPECT_TRUE(m_store->pending(acme).isEmpty()) << "cleared as after a commit";
}

// Texts a teammate laid out otherwise (": " where team files write " : "): what reads the same is
// no change.
TEST_F(TeamDataStoreSimTest, AnEditThatOnlyLaysAFileOutAnewIsNoChange)
{
    const auto spaced = [](QString text) { return text.replace(u"\" : "_qs, u"\": "_qs); };
    Absence absence;
    absence.id = QUuid::createUuid();
    absence.start = dates::startOfDay(QDate(2025, 3, 5), utc);
    absence.end = dates::startOfDay(QDate(2025, 3, 8), utc);
    PersonDates mara;
    mara.absences = {absence};
    const QString personFile = *teamfiles::personPath(u"mara"_qs);
    const QString exclusions = *teamfiles::exclusionsText(excluding({u"acme/api"_qs}));
    ASSERT_NE(spaced(exclusions), exclusions);
    commitAsTeammate({{teamfiles::exclusionsPath, spaced(exclusions)},
                      {personFile, spaced(*teamfiles::personText(mara, utc))}});
    load();
    ASSERT_TRUE(m_store->teamData(acme));

    // The setting staged as it already stands.
    m_store->stageChanges(acme, QMap<QString, std::optional<QString>>{{teamfiles::exclusionsPath, exclusions}});
    EXPECT_TRUE(m_store->pending(acme).isEmpty()) << "the same exclusions, laid out otherwise";

    // Remove, then Undo: the person's dates are what the harness holds.
    UserDatabase database{m_preferences};
    PeopleDatesStore people(database);
    people.setZone(utc);
    people.setTeam(m_store.get());
    ASSERT_EQ(people.personDates(acme, u"mara"_qs).absences, QList<Absence>{absence});
    people.removeAbsence(acme, u"mara"_qs, absence.id);
    ASSERT_EQ(m_store->pending(acme).keys(), QStringList{personFile});
    people.saveAbsence(acme, u"mara"_qs, absence);
    EXPECT_TRUE(m_store->pending(acme).isEmpty()) << "nothing to list and nothing to commit";

    // Even an edit kept from before is neither listed nor sent.
    PendingTeamFiles kept;
    kept.insert(personFile, PendingTeamFile{spaced(*teamfiles::personText(mara, utc)), teamfiles::personText(mara, utc)});
    EXPECT_TRUE(teamchanges::describe(kept, m_store->fileLabels(), utc).isEmpty());
    const QString head = headOid();
    m_store->stageChanges(acme, QMap<QString, std::optional<QString>>{{personFile, std::nullopt}});
    m_store->stageChanges(acme, QMap<QString, std::optional<QString>>{{personFile, teamfiles::personText(mara, utc)}});
    async::runToCompletion(m_store->commit(acme));
    EXPECT_FALSE(m_store->error(acme));
    EXPECT_EQ(headOid(), head) << "no commit that changes nothing";
}

TEST_F(TeamDataStoreSimTest, AFailedCommitKeepsTheEditsAndItsSentence)
{
    load();
    m_store->stageChanges(acme, OrgConfig{}, excluding({u"acme/api"_qs}));
    const PendingTeamFiles edits = m_store->pending(acme);
    m_config->repo = u"harness"_qs; // the index stays the one read before
    async::runToCompletion(m_store->commit(acme));
    EXPECT_EQ(m_store->error(acme), u"harness isn't owner/name."_qs);
    EXPECT_EQ(m_store->pending(acme), edits);
    saved();
    EXPECT_TRUE(QFile::exists(pendingFile()));
    EXPECT_FALSE(m_store->isCommitting(acme));

    m_auth.setToken(std::nullopt);
    m_config->repo = harnessRepo;
    async::runToCompletion(m_store->commit(acme));
    EXPECT_EQ(m_store->error(acme), u"Your GitHub session has expired. Sign in again."_qs);
    m_store->discardPending(acme);
    EXPECT_FALSE(m_store->error(acme)) << "discarding drops the sentence too";
}

TEST_F(TeamDataStoreSimTest, MovingWritesTheLocalDataAndShowsItAtOnce)
{
    load();
    PersonDates mara;
    mara.allowance = 20;
    OrgConfig local = excluding({u"acme/api"_qs});
    const std::optional<QString> viewsBefore = harnessText(u".dovrin/views.json"_qs);
    ASSERT_TRUE(viewsBefore);
    async::runToCompletion(m_store->moveIntoHarness(acme, local, {{u"mara"_qs, mara}, {u"nobody"_qs, PersonDates{}}}));
    const std::optional<QString> week = harnessText(u".dovrin/working-week.json"_qs);
    ASSERT_TRUE(week) << "the default week is written";
    EXPECT_EQ(HarnessTeamData::parse(m_slices, {{u".dovrin/working-week.json"_qs, *week}}, utc)
                  .slices.get<WorkWeekSettings>()
                  .workWeek,
              WorkWeek{});
    EXPECT_FALSE(harnessText(teamfiles::exclusionsPath).value_or(QString()).isEmpty());
    EXPECT_TRUE(harnessText(*teamfiles::personPath(u"mara"_qs)));
    EXPECT_FALSE(harnessText(*teamfiles::personPath(u"nobody"_qs)));
    EXPECT_EQ(harnessText(u".dovrin/views.json"_qs), viewsBefore) << "nothing is deleted or replaced";
    const std::optional<HarnessTeamData> data = m_store->teamData(acme);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->slices.get<WorkWeekSettings>().workWeek, WorkWeek{});
    EXPECT_EQ(data->people.value(u"mara"_qs).allowance, 20);
    EXPECT_EQ(m_store->apply(acme, OrgConfig{}).excludedRepos, NameSet{u"acme/api"_qs});
}

// A teammate whose people file is not JSON stays known to the people's dates with the reason,
// and edits of someone else's dates, committed, leave their file as the teammate wrote it; an edit
// of their own dates stages nothing until the user chooses to write over the file.
TEST_F(TeamDataStoreSimTest, APersonWhoseFileDoesNotReadIsKeptAndNotWrittenOver)
{
    const QString mara = *teamfiles::personPath(u"mara"_qs);
    commitAsTeammate({{mara, u"<<<<<<< HEAD"_qs}});
    load();
    UserDatabase database{m_preferences};
    PeopleDatesStore people(database);
    people.setZone(utc);
    people.setTeam(m_store.get());
    ASSERT_TRUE(people.isShared(acme));
    EXPECT_EQ(people.unreadableReason(acme, u"mara"_qs), u"it is not JSON of the form this file takes"_qs);
    EXPECT_FALSE(people.unreadableReason(acme, u"jon"_qs));

    people.setAllowance(acme, u"jon"_qs, 25);
    EXPECT_EQ(m_store->pending(acme).keys(), QStringList{*teamfiles::personPath(u"jon"_qs)}) << "only the edited person";
    people.setAllowance(acme, u"mara"_qs, 25);
    EXPECT_EQ(m_store->pending(acme).keys(), QStringList{*teamfiles::personPath(u"jon"_qs)}) << "nothing over mara's file";
    async::runToCompletion(m_store->commit(acme));
    ASSERT_FALSE(m_store->error(acme));
    load();
    EXPECT_EQ(harnessText(mara), u"<<<<<<< HEAD"_qs) << "the teammate's file as they wrote it";
    EXPECT_EQ(people.personDates(acme, u"jon"_qs).allowance, 25);
    EXPECT_TRUE(people.unreadableReason(acme, u"mara"_qs)) << "still said after the commit";

    // Write Over Them: from then on her dates are edited as anyone's.
    m_store->allowOverwrite(acme);
    EXPECT_FALSE(people.unreadableReason(acme, u"mara"_qs));
    people.setAllowance(acme, u"mara"_qs, 22);
    EXPECT_EQ(m_store->pending(acme).keys(), QStringList{mara});
}

TEST_F(TeamDataStoreSimTest, PeoplesDatesReadAndStageThroughTheTeamData)
{
    UserDatabase database{m_preferences};
    PeopleDatesStore people(database);
    people.setZone(utc);
    people.setTeam(m_store.get());
    EXPECT_FALSE(people.isShared(acme)) << "no index yet";

    load();
    ASSERT_TRUE(people.isShared(acme));
    Absence absence;
    absence.id = QUuid::createUuid();
    absence.start = dates::startOfDay(QDate(2025, 3, 5), utc);
    absence.end = dates::startOfDay(QDate(2025, 3, 8), utc);
    absence.approval = Absence::Approval::Requested;
    people.saveAbsence(acme, u"mara"_qs, absence);

    EXPECT_TRUE(people.localDates().isEmpty()) << "nothing kept on this device";
    EXPECT_EQ(people.personDates(acme, u"mara"_qs).absences, QList<Absence>{absence});
    const PendingTeamFiles edits = m_store->pending(acme);
    ASSERT_EQ(edits.keys(), QStringList{*teamfiles::personPath(u"mara"_qs)});
    EXPECT_EQ(edits.first().ours, teamfiles::personText(people.personDates(acme, u"mara"_qs), utc));
    EXPECT_EQ(teamchanges::describe(edits, m_store->fileLabels(), utc, QLocale(QLocale::English, QLocale::UnitedKingdom)),
              QStringList{u"time off requested for mara, 5 to 8 Mar"_qs});

    async::runToCompletion(m_store->commit(acme));
    ASSERT_FALSE(m_store->error(acme)) << m_store->error(acme)->toStdString();
    EXPECT_EQ(harnessText(*teamfiles::personPath(u"mara"_qs)), edits.first().ours);
    EXPECT_EQ(people.personDates(acme, u"mara"_qs).absences, QList<Absence>{absence}) << "the committed file";

    people.removeAbsence(acme, u"mara"_qs, absence.id);
    ASSERT_EQ(m_store->pending(acme).keys(), QStringList{*teamfiles::personPath(u"mara"_qs)});
    EXPECT_FALSE(m_store->pending(acme).first().ours) << "empty dates remove the file";
    EXPECT_TRUE(people.personDates(acme, u"mara"_qs).isEmpty());
}

// A save of the settings (a view's filter ticked) parses the team data again, but the people's
// files it left as they were are not read again: their dates are those read before, while a file
// that changed, appeared or went is read as it is now.
TEST_F(TeamDataStoreSimTest, ASettingsSaveReadsOnlyThePeopleFilesThatChanged)
{
    const QString maraPath = *teamfiles::personPath(u"mara"_qs);
    const QString jonPath = *teamfiles::personPath(u"jon"_qs);
    PersonDates mara;
    mara.allowance = 20;
    Absence absence;
    absence.id = QUuid::createUuid();
    absence.start = dates::startOfDay(QDate(2025, 3, 5), utc);
    absence.end = dates::startOfDay(QDate(2025, 3, 8), utc);
    mara.absences = {absence};
    commitAsTeammate({{maraPath, teamfiles::personText(mara, utc)}, {jonPath, u"not json"_qs}});
    load();
    const std::optional<HarnessTeamData> before = m_store->teamData(acme);
    ASSERT_TRUE(before);
    ASSERT_EQ(before->people.value(u"mara"_qs), mara);
    ASSERT_TRUE(before->unreadable.contains(jonPath));
    const int parses = m_store->parseCount();

    const OrgConfig applied = m_store->apply(acme, OrgConfig{});
    OrgConfig after = applied;
    after.excludedRepos = NameSet{u"acme/api"_qs};
    m_store->stageChanges(acme, applied, after);
    const std::optional<HarnessTeamData> saved = m_store->teamData(acme);
    ASSERT_TRUE(saved);
    EXPECT_EQ(m_store->parseCount(), parses + 1) << "the settings' files are read again";
    EXPECT_EQ(saved->exclusions->repos, QStringList{u"acme/api"_qs});
    EXPECT_EQ(saved->people.value(u"mara"_qs), mara);
    EXPECT_EQ(saved->people.value(u"mara"_qs).absences.constData(), before->people.value(u"mara"_qs).absences.constData())
        << "her file, unchanged, is not read again";
    EXPECT_EQ(saved->unreadable.value(jonPath), before->unreadable.value(jonPath)) << "nor is his, which did not read";

    // Her dates edited, his file written over, a third person added: each read as it is now.
    m_store->allowOverwrite(acme);
    PersonDates edited = mara;
    edited.allowance = 25;
    PersonDates jon;
    jon.allowance = 22;
    PersonDates ann;
    ann.absences = {absence};
    m_store->stageChanges(acme, QMap<QString, std::optional<QString>>{{maraPath, teamfiles::personText(edited, utc)},
                                                                      {jonPath, teamfiles::personText(jon, utc)},
                                                                      {*teamfiles::personPath(u"ann"_qs), teamfiles::personText(ann, utc)}});
    const std::optional<HarnessTeamData> changed = m_store->teamData(acme);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->people.value(u"mara"_qs), edited);
    EXPECT_EQ(changed->people.value(u"jon"_qs), jon);
    EXPECT_FALSE(changed->unreadable.contains(jonPath));
    EXPECT_EQ(changed->people.value(u"ann"_qs), ann);
    EXPECT_EQ(changed->exclusions->repos, QStringList{u"acme/api"_qs});
}

// Edits made while the disk is full stay in memory and say they are not saved, and are written
// by the next try once the disk takes them; a later start finds them then.
TEST_F(TeamDataStoreSimTest, EditsThatCouldNotBeSavedSaySoAndAreWrittenByTheRetry)
{
    load();
    QSignalSpy saveErrorChanged(m_store.get(), &TeamDataStore::saveErrorChanged);
    {
        const files::testing::ScopedWriteFault full({files::testing::WriteStep::Write, ENOSPC});
        m_store->stageChanges(acme, OrgConfig{}, excluding({u"acme/api"_qs}));
        saved();
    }
    ASSERT_TRUE(m_store->saveError(acme)) << "not passed off as kept";
    EXPECT_TRUE(m_store->saveError(acme)->endsWith(u"The disk is full."_qs)) << m_store->saveError(acme)->toStdString();
    EXPECT_EQ(saveErrorChanged.size(), 1);
    EXPECT_EQ(m_store->pending(acme).keys(), QStringList{teamfiles::exclusionsPath}) << "kept in memory";
    EXPECT_FALSE(QFile::exists(pendingFile()));
    EXPECT_TRUE(makeStore()->pending(acme).isEmpty()) << "nothing on disk yet";

    m_store->retrySave(acme);
    EXPECT_TRUE(m_store->saveError(acme)) << "said until a write has succeeded";
    saved();
    EXPECT_FALSE(m_store->saveError(acme));
    EXPECT_EQ(saveErrorChanged.size(), 2);
    EXPECT_EQ(makeStore()->pending(acme), m_store->pending(acme));
}

// A change is the store's at once and goes to disk after the change's own turn, off the main
// thread: a second change, made in the same turn or while the first is being written, leaves the
// later edits on disk, and a discard after them removes the file.
TEST_F(TeamDataStoreSimTest, EditsAreWrittenAfterTheirTurnTheLatestLast)
{
    load();
    const auto onDisk = [this] { return json::decode<PendingTeamFiles>(files::readFile(pendingFile())); };
    for (const bool firstUnderWay : {false, true}) {
        SCOPED_TRACE(firstUnderWay ? "the first write under way" : "both in one turn");
        m_store->stageChanges(acme, OrgConfig{}, excluding({u"acme/api"_qs}));
        EXPECT_EQ(m_store->pending(acme).keys(), QStringList{teamfiles::exclusionsPath}) << "in memory at once";
        EXPECT_FALSE(QFile::exists(pendingFile())) << "nothing written in the change's own turn";
        if (firstUnderWay)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); // the write starts
        m_store->stageChanges(acme, excluding({u"acme/api"_qs}), excluding({u"acme/web"_qs}));
        saved();
        ASSERT_TRUE(QFile::exists(pendingFile()));
        EXPECT_EQ(onDisk(), m_store->pending(acme));
        EXPECT_EQ(m_store->teamData(acme)->exclusions->repos, QStringList{u"acme/web"_qs});
        EXPECT_EQ(makeStore()->pending(acme), m_store->pending(acme)) << "what a later start finds";

        m_store->stageChanges(acme, excluding({u"acme/web"_qs}), excluding({u"acme/ops"_qs}));
        if (firstUnderWay)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        m_store->discardPending(acme);
        saved();
        EXPECT_FALSE(QFile::exists(pendingFile())) << "the removal comes after the write before it";
        EXPECT_TRUE(makeStore()->pending(acme).isEmpty());
    }
}

// The store that goes (the application quits) first writes what waits: a change not yet started,
// and the later of two changes when the first is being written.
TEST_F(TeamDataStoreSimTest, TheStoreWritesWhatWaitsBeforeItGoes)
{
    load();
    for (const bool firstUnderWay : {false, true}) {
        SCOPED_TRACE(firstUnderWay ? "the first write under way" : "nothing started");
        m_store->stageChanges(acme, OrgConfig{}, excluding({u"acme/api"_qs}));
        if (firstUnderWay) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
            m_store->stageChanges(acme, excluding({u"acme/api"_qs}), excluding({u"acme/web"_qs}));
        }
        const PendingTeamFiles edits = m_store->pending(acme);
        m_store.reset();
        ASSERT_TRUE(QFile::exists(pendingFile()));
        EXPECT_EQ(json::decode<PendingTeamFiles>(files::readFile(pendingFile())), edits);
        m_store = makeStore();
        EXPECT_EQ(m_store->pending(acme), edits);
        m_store->discardPending(acme);
        saved();
    }
}

// The folder of the pending edits is private from its first write, as every folder of Dovrin's.
TEST_F(TeamDataStoreSimTest, ThePendingEditsFolderIsMadePrivate)
{
    load();
    ASSERT_FALSE(QFileInfo::exists(TeamDataStore::pendingFolder()));
    m_store->stageChanges(acme, OrgConfig{}, excluding({u"acme/api"_qs}));
    saved();
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(TeamDataStore::pendingFolder()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode_t(0700));
}

// A teammate's team file that is not JSON is named, and no edit is staged over it (which would
// put the defaults and the edit in its place) until the user chooses to write over it.
TEST_F(TeamDataStoreSimTest, AnUnreadableTeamFileIsNamedAndNotWrittenOverUntilChosen)
{
    const QString week = u".dovrin/working-week.json"_qs;
    const QString mara = *teamfiles::personPath(u"mara"_qs);
    commitAsTeammate({{week, u"{ not json"_qs}, {mara, u"<<<<<<< HEAD"_qs}, {teamfiles::exclusionsPath, u"[1, 2]"_qs}});
    load();
    const QMap<QString, QString> unreadable = m_store->unreadableFiles(acme);
    EXPECT_EQ(unreadable.keys(), (QStringList{teamfiles::exclusionsPath, mara, week}));
    EXPECT_TRUE(m_store->unreadableFile(acme, week));

    const QMap<QString, std::optional<QString>> over{{week, u"{}"_qs}, {mara, u"{}"_qs}, {teamfiles::exclusionsPath, u"{}"_qs}};
    m_store->stageChanges(acme, over);
    EXPECT_TRUE(m_store->pending(acme).isEmpty()) << "nothing written over a file that did not read";

    m_store->allowOverwrite(acme);
    EXPECT_TRUE(m_store->unreadableFiles(acme).isEmpty());
    m_store->stageChanges(acme, over);
    EXPECT_EQ(m_store->pending(acme).keys(), (QStringList{teamfiles::exclusionsPath, mara, week})) << "the user chose";
}

} // namespace

namespace {

TEST_F(TeamDataStoreSimTest, CopyingDoesNothingToTheSameRepository)
{
    load();
    const qsizetype loaded = m_sim.requestLog().size();
    async::runToCompletion(m_store->copyTeamData(acme, HarnessConfig{harnessRepo, u"other"_qs, std::nullopt, {}}));
    EXPECT_EQ(m_sim.requestLog().size(), loaded) << "the same repository, whatever the branch";
}

// The copy writes the current harness's team files, as last read, into the other harness in one
// commit whose message names where they came from.
TEST_F(TeamDataStoreSimTest, CopyingWritesTheTeamFilesIntoTheOtherHarnessNamingTheirSource)
{
    load();
    const std::shared_ptr<const HarnessIndex> index = m_harness.index(acme, *m_config);
    ASSERT_TRUE(index && index->dataFiles && !index->dataFiles->isEmpty());
    const QString name = u"harness-copy-"_qs + QUuid::createUuid().toString(QUuid::Id128).left(8);
    const auto made = m_sim.send("POST", u"orgs/acme/repos"_qs,
                                 QJsonDocument(QJsonObject{{u"name"_qs, name}, {u"private"_qs, true}, {u"auto_init"_qs, true}})
                                     .toJson(QJsonDocument::Compact),
                                 m_token);
    ASSERT_EQ(made.json()[u"full_name"_qs].toString(), u"acme/"_qs + name);
    const HarnessConfig other{u"acme/"_qs + name, std::nullopt, std::nullopt, {}};
    const QString before = headOid();

    async::runToCompletion(m_store->copyTeamData(acme, other));

    const auto head = m_sim.graphql(
        u"query($owner: String!, $name: String!) { repository(owner: $owner, name: $name) { defaultBranchRef { target { oid ... on Commit { message } } } } }"_qs,
        {{u"owner"_qs, u"acme"_qs}, {u"name"_qs, name}}, m_token);
    const QJsonObject target = head.json()[u"data"_qs].toObject()[u"repository"_qs].toObject()[u"defaultBranchRef"_qs]
                                   .toObject()[u"target"_qs].toObject();
    EXPECT_EQ(target[u"message"_qs].toString(),
              u"Dovrin: the team's settings and people's dates\n\nMoved from acme/harness, where they were kept before."_qs);
    QStringList paths;
    for (const HarnessDataFile &file : *index->dataFiles)
        paths.append(file.path);
    const QMap<QString, std::optional<QString>> copied
        = async::runToCompletion(m_harness.fetchTexts(other.repo, target[u"oid"_qs].toString(), paths));
    for (const HarnessDataFile &file : *index->dataFiles)
        EXPECT_EQ(copied.value(file.path), std::optional(file.text)) << file.path.toStdString();
    EXPECT_EQ(headOid(), before) << "the current harness is left as it was";
}

// The settings move the team's data to the target once the copy returns: a copy that cannot
// write everything must fail, with a sentence, and write nothing.
TEST_F(TeamDataStoreSimTest, ACopyThatWouldLeaveDataBehindFailsWithASentence)
{
    const HarnessConfig other{u"acme/harness-next"_qs, std::nullopt, std::nullopt, {}};
    struct Case
    {
        const char *what;
        bool read;
        bool edited;
        QString sentence;
    };
    const QList<Case> cases{
        {"no index of the current harness yet", false, false, u"acme/harness hasn't been read yet"_qs},
        {"an edit not yet committed", true, true, u"Commit or discard the team's pending change first"_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.read)
            load();
        if (c.edited) {
            const OrgConfig applied = m_store->apply(acme, OrgConfig{});
            OrgConfig after = applied;
            after.excludedRepos = NameSet{u"acme/api"_qs};
            m_store->stageChanges(acme, applied, after);
            ASSERT_EQ(m_store->pending(acme).size(), 1);
        }
        const qsizetype before = m_sim.requestLog().size();
        try {
            async::runToCompletion(m_store->copyTeamData(acme, other));
            ADD_FAILURE() << "the copy passed for one";
        } catch (const AppError &error) {
            EXPECT_TRUE(error.message().startsWith(c.sentence)) << error.message().toStdString();
        }
        EXPECT_EQ(m_sim.requestLog().size(), before) << "nothing is written";
    }
}

} // namespace
