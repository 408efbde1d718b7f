// The organisation settings store over the user database: persistence across reopening, records
// that cannot be read, the cached effective settings, the focus and the team-data overlay.
#include "org/OrgConfigStore.h"
#include "support/FeatureSlices.h"
#include "metrics/MetricsSettings.h"
#include "harness/HarnessSettings.h"
#include "platform/Preferences.h"
#include "storage/StorageSettings.h"
#include "storage/UserDatabase.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QString acme = QStringLiteral("acme");

//! The team data of a harness, as the harness team store will lay it over the local records.
class FakeTeam final : public OrgTeamOverlay
{
public:
    bool hasTeamData(const QString &org) const override { return m_data.contains(org); }
    // One counter serves all organisations. A change for one therefore moves the revision of the
    // others too, which is coarse but never hides a change.
    quint64 revision(const QString &) const override { return m_revision; }
    // Starts from the team's data and takes only the harness slice from the local base. Any other
    // local setting is hidden as long as the team has data, and an organisation without an entry
    // starts from the defaults.
    OrgConfig apply(const QString &org, const OrgConfig &base) const override
    {
        OrgConfig out = m_data.value(org);
        out.set(base.get<HarnessSettings>());
        return out;
    }
    // Keeps the edited settings as the new team data, with the harness slice set back to its
    // defaults so that it does not travel. The revision must move as well, or the store could go
    // on serving the effective settings it worked out before the edit.
    void stageChanges(const QString &org, const OrgConfig &, const OrgConfig &after) override
    {
        OrgConfig team = after;
        team.set(HarnessSettings {});
        m_data.insert(org, team);
        ++m_revision;
        ++staged;
    }
    // Moves the revision even when the data is the same as before. One test relies on this to tell
    // a new revision from new content.
    void set(const QString &org, const OrgConfig &team)
    {
        m_data.insert(org, team);
        ++m_revision;
    }

    // Counts the edits that came through the store; data placed with set is not counted.
    int staged = 0;

private:
    QMap<QString, OrgConfig> m_data;
    quint64 m_revision = 1;
};

class OrgConfigStoreTest : public testing::Test
{
protected:
    void SetUp() override { open(); }

    // Stands in for a restart: a new database object and a new store over the same preferences, so
    // what a test sees afterwards has come from storage. The store is built on the database and is
    // therefore released first. The slices are registered again because a new store knows none,
    // and without them the features' members would only be kept unread.
    void open()
    {
        m_store.reset();
        m_database.reset();
        m_database = std::make_unique<UserDatabase>(m_preferences);
        m_store = std::make_unique<OrgConfigStore>(*m_database, m_preferences);
        m_store->addSlices(registerFeatureSlices);
    }

    //! The raw text of the organisation's stored record, as another reader of the file sees it.
    std::optional<QByteArray> storedText(const QString &org)
    {
        // A second database object on the same path shows what was really written, not what the
        // store holds in memory.
        UserDatabase reader(m_database->storePath(), m_preferences);
        // Read as raw JSON, so a record whose shape the store rejects can still be fetched and
        // compared byte for byte.
        const auto raw = reader.loadOrgConfigs<json::RawJson>();
        if (!raw.contains(org))
            return std::nullopt;
        return raw.value(org).text;
    }

    // The preferences of the test's own folder (DOVRIN_CONFIG_DIR), without a process-wide object.
    Preferences m_preferences;
    // Declared after the preferences and before the store. Members are destroyed in reverse order,
    // so the store goes before the database it works on, and the database before the preferences.
    std::unique_ptr<UserDatabase> m_database;
    std::unique_ptr<OrgConfigStore> m_store;
};

} // namespace

TEST_F(OrgConfigStoreTest, AnOrganisationNeverSeenHasTheDefaults)
{
    EXPECT_EQ(m_store->config(acme), OrgConfig {});
    EXPECT_FALSE(m_store->config(acme).focusRepos);
    // Asking for the settings of an unknown organisation must not create an entry for it, which is
    // why this is checked after the two reads above.
    EXPECT_TRUE(m_store->configs().isEmpty());
    EXPECT_FALSE(m_store->isUnreadable(acme));
    EXPECT_TRUE(m_store->readFailure(acme).isEmpty());
}

TEST_F(OrgConfigStoreTest, SettingsSurviveReopeningTheDatabase)
{
    m_store->toggleExcludedRepo(acme, QStringLiteral("acme/api"));
    harnesssettings::addHarness(*m_store, acme, QStringLiteral("acme/harness"));
    metricssettings::updateRecapCadence(*m_store, acme, [](RecapCadence &c) { c.days = 7; });
    const OrgConfig saved = m_store->config(acme);

    open();
    // configs() holds the stored records and config() the effective settings. With no focus and no
    // team data the two agree.
    EXPECT_EQ(m_store->configs().value(acme), saved);
    EXPECT_EQ(m_store->config(acme), saved);
    EXPECT_EQ(m_store->config(acme).get<RecapSettings>().recap->days, 7);
    // The edit touched only the number of days, so the anchor is expected at its default after the
    // reload.
    EXPECT_EQ(m_store->config(acme).get<RecapSettings>().recap->anchor, RecapCadence::defaultAnchor());
}

TEST_F(OrgConfigStoreTest, AChangeThatAltersNothingSavesNothingAndNotifiesNobody)
{
    QSignalSpy changed(m_store.get(), &OrgConfigStore::configChanged);
    const quint64 revision = m_store->revision(acme);
    // Two toggles of the same name cancel out. The function does run and touch the settings, so
    // update has to compare the result with what was there before to know that nothing needs
    // saving.
    EXPECT_FALSE(m_store->update(acme, [](OrgConfig &c) {
        c.excludedRepos.toggle(QStringLiteral("acme/api"));
        c.excludedRepos.toggle(QStringLiteral("acme/api"));
    }));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(m_store->revision(acme), revision);
    EXPECT_FALSE(storedText(acme));
}

TEST_F(OrgConfigStoreTest, EmptyingTheLastSettingDeletesTheRecord)
{
    m_store->toggleExcludedRepo(acme, QStringLiteral("acme/api"));
    ASSERT_TRUE(storedText(acme));
    ASSERT_TRUE(m_store->configs().contains(acme));
    // Names match regardless of case, so this spelling removes "acme/api" instead of adding a
    // second entry. The config is then empty, and the record is deleted rather than stored empty.
    m_store->toggleExcludedRepo(acme, QStringLiteral("ACME/Api"));
    EXPECT_FALSE(m_store->configs().contains(acme));
    EXPECT_FALSE(storedText(acme));
}

TEST_F(OrgConfigStoreTest, AStoredRecordThatCannotBeReadIsKeptUntilAnExplicitReset)
{
    // One key of the wrong shape beside settings that are fine.
    const QByteArray broken
        = R"({"excludedRepos":"acme/api","excludedAuthors":["mallory"],"harness":{"repo":"acme/h"}})";
    // Writes the text past the store, which would not produce such a record itself. The store sees
    // it once the database is reopened.
    m_database->saveOrgConfigJson(acme, broken);
    m_store->toggleExcludedRepo(QStringLiteral("globex"), QStringLiteral("globex/web"));
    open();

    EXPECT_TRUE(m_store->isUnreadable(acme));
    EXPECT_TRUE(m_store->readFailure(acme).contains(QLatin1String("could not be read")));
    EXPECT_TRUE(m_store->readFailure(acme).contains(QLatin1String("excludedRepos")));
    // One bad key fails the whole record: the excluded author and the harness beside it are well
    // formed, but they are not applied either.
    EXPECT_EQ(m_store->config(acme), OrgConfig {});
    // Other organisations are not affected.
    EXPECT_FALSE(m_store->isUnreadable(QStringLiteral("globex")));
    EXPECT_TRUE(
        m_store->config(QStringLiteral("globex")).excludedRepos.contains(QStringLiteral("globex/web")));

    // Edits are refused rather than written over what is stored.
    QSignalSpy changed(m_store.get(), &OrgConfigStore::configChanged);
    // Three ways of editing are tried: the store's own toggle, a feature's helper and a direct
    // update. None may save or notify, since a save from the defaults now in memory would destroy
    // the stored text.
    m_store->toggleExcludedRepo(acme, QStringLiteral("acme/web"));
    harnesssettings::addHarness(*m_store, acme, QStringLiteral("acme/other"));
    EXPECT_FALSE(
        m_store->update(acme, [](OrgConfig &c) { c.excludedAuthors.insert(QStringLiteral("eve")); }));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(storedText(acme), broken);

    // Reloading does not lose it either.
    m_store->reload();
    EXPECT_TRUE(m_store->isUnreadable(acme));
    EXPECT_EQ(storedText(acme), broken);

    m_store->resetStoredSettings(acme);
    // The spy has been counting since before the refused edits, so the single signal also shows
    // that the reload in between was silent.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(m_store->isUnreadable(acme));
    EXPECT_TRUE(m_store->readFailure(acme).isEmpty());
    EXPECT_FALSE(storedText(acme));
    // After the reset the organisation accepts edits again, and this one survives reopening.
    m_store->toggleExcludedRepo(acme, QStringLiteral("acme/web"));
    open();
    EXPECT_EQ(m_store->config(acme).excludedRepos, NameSet { "acme/web" });
}

TEST_F(OrgConfigStoreTest, ARecordRepairedByAnotherProcessIsReadOnReload)
{
    m_database->saveOrgConfigJson(acme, QByteArray(R"({"goals":{"org":{}}})"));
    open();
    ASSERT_TRUE(m_store->isUnreadable(acme));
    {
        // The second database object stands for the other process. Its scope ends before the
        // reload, so its write is complete and the object gone by then.
        UserDatabase other(m_database->storePath(), m_preferences);
        other.saveOrgConfigJson(acme, QByteArray(R"({"excludedRepos":["acme/api"]})"));
    }
    QSignalSpy changed(m_store.get(), &OrgConfigStore::configChanged);
    m_store->reload();
    EXPECT_FALSE(m_store->isUnreadable(acme));
    EXPECT_EQ(m_store->config(acme).excludedRepos, NameSet { "acme/api" });
    ASSERT_EQ(changed.count(), 1);
    // The signal's first argument names the organisation, which tells listeners whose settings to
    // read again.
    EXPECT_EQ(changed.at(0).at(0).toString(), acme);
}

TEST_F(OrgConfigStoreTest, TheEffectiveSettingsAreWorkedOutOncePerChange)
{
    m_store->toggleExcludedRepo(acme, QStringLiteral("acme/api"));
    // config returns a reference to the cached value, so an unchanged address shows that it was
    // not worked out again. The pointer is only compared and never read through, as a later change
    // may replace the value behind it.
    const OrgConfig *first = &m_store->config(acme);
    const quint64 revision = m_store->revision(acme);
    EXPECT_EQ(&m_store->config(acme), first);
    EXPECT_EQ(&m_store->mergedConfig(acme), &m_store->mergedConfig(acme));
    EXPECT_EQ(m_store->revision(acme), revision);

    // A change of another organisation leaves this one's cached value alone.
    m_store->toggleExcludedRepo(QStringLiteral("globex"), QStringLiteral("globex/web"));
    EXPECT_EQ(&m_store->config(acme), first);
    EXPECT_EQ(m_store->revision(acme), revision);

    m_store->toggleExcludedRepo(acme, QStringLiteral("acme/web"));
    // Revisions are compared for being different, not for a particular step, so callers should
    // treat them as a mark of change and nothing more.
    EXPECT_NE(m_store->revision(acme), revision);
    EXPECT_EQ(m_store->config(acme).excludedRepos, (NameSet { "acme/api", "acme/web" }));
}

TEST_F(OrgConfigStoreTest, AChangeByAnotherProcessInvalidatesTheCachedSettings)
{
    m_store->toggleExcludedRepo(acme, QStringLiteral("acme/api"));
    // The revision and the settings are both read before the foreign write, so there is a cached
    // value that has to become stale.
    const quint64 revision = m_store->revision(acme);
    ASSERT_EQ(m_store->config(acme).excludedRepos, NameSet { "acme/api" });
    {
        UserDatabase other(m_database->storePath(), m_preferences);
        other.saveOrgConfigJson(acme, QByteArray(R"({"excludedRepos":["acme/web"]})"));
    }
    // The database notices the other process's write and calls the store's listener.
    m_database->setChangeCheckInterval(20);
    QSignalSpy changed(m_store.get(), &OrgConfigStore::configChanged);
    // Waiting turns the event loop, in which the check that runs every 20 ms can find the write.
    // Up to five seconds are allowed, but the wait ends with the first signal.
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_NE(m_store->revision(acme), revision);
    EXPECT_EQ(m_store->config(acme).excludedRepos, NameSet { "acme/web" });

    // The same records again change nothing.
    const quint64 after = m_store->revision(acme);
    // A reload compares what it reads with what it holds. Identical records leave the revision
    // alone, so values cached against it stay valid.
    m_store->reload();
    EXPECT_EQ(m_store->revision(acme), after);
}

TEST_F(OrgConfigStoreTest, TheFocusNarrowsTheEffectiveSettingsOnly)
{
    const QUuid web = m_store->addRepoProject(acme);
    m_store->addRepoToProject(acme, web, QStringLiteral("acme/web"));
    // A project without repositories, for the edge case below in which the focus is set but covers
    // nothing.
    const QUuid empty = m_store->addRepoProject(acme);

    QSignalSpy focusChanged(m_store.get(), &OrgConfigStore::focusChanged);
    m_store->setFocus(web, acme);
    EXPECT_EQ(focusChanged.count(), 1);
    EXPECT_EQ(m_store->config(acme).focusRepos, NameSet { "acme/web" });
    // mergedConfig is the step before the focus is applied, so it shows the same organisation
    // without the narrowing.
    EXPECT_FALSE(m_store->mergedConfig(acme).focusRepos);
    EXPECT_EQ(m_store->focusedProject(acme)->id, web);
    // The focus is never stored with the record.
    EXPECT_FALSE(storedText(acme)->contains("focusRepos"));

    m_store->setFocus(empty, acme);
    // Two states must be kept apart: no value means that no focus applies, while an empty set
    // means a focus on a project with no repositories. Treating the empty set as "no focus" would
    // widen the view to everything.
    ASSERT_TRUE(m_store->config(acme).focusRepos);
    EXPECT_TRUE(m_store->config(acme).focusRepos->isEmpty());

    // The focus survives a restart through the preference.
    open();
    EXPECT_EQ(m_store->focus().value(acme), empty);
    EXPECT_TRUE(m_store->config(acme).focusRepos);

    // A focus on a project that is gone counts as none, and stays stored.
    m_store->updateSlice<RepoProjectSettings>(
        acme, [&empty](RepoProjectSettings &c) { repoProjects::remove(c.repoProjects, empty); });
    EXPECT_FALSE(m_store->config(acme).focusRepos);
    EXPECT_FALSE(m_store->focusedProject(acme));
    EXPECT_EQ(m_store->focus().value(acme), empty);
}

TEST(OrgConfigFocus, ThePreferenceIsReadLeniently)
{
    // loadFocus needs nothing but the preferences, so this test does without the fixture's
    // database and store.
    Preferences preferences;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    struct Case
    {
        const char *name;
        QVariant stored;
        QMap<QString, QUuid> expected;
    };
    // The last two mixed cases differ in strictness: text that is no id loses only its own entry,
    // and "acme" survives beside "globex". A value that is not text, such as 3, makes the whole
    // dictionary count as unreadable.
    const Case cases[] = {
        { "missing", QVariant(), {} },
        { "not a dictionary", QVariant(QStringLiteral("acme")), {} },
        { "lower-case id accepted", QVariantMap { { "acme", id.toLower() } },
            { { "acme", QUuid::fromString(id) } } },
        { "invalid id drops only that organisation",
            QVariantMap { { "acme", id.toUpper() }, { "globex", QStringLiteral("nope") } },
            { { "acme", QUuid::fromString(id) } } },
        { "a value that is not text drops all", QVariantMap { { "acme", id }, { "globex", 3 } }, {} },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // An invalid QVariant stands for a missing preference. The key has to be removed for it,
        // because the cases share one Preferences object and a value left from before would be
        // read instead.
        if (test.stored.isValid())
            preferences.setValue(OrgConfigStore::focusPreferenceKey, test.stored);
        else
            preferences.remove(OrgConfigStore::focusPreferenceKey);
        EXPECT_EQ(OrgConfigStore::loadFocus(preferences), test.expected);
    }
}

TEST_F(OrgConfigStoreTest, WithTeamDataTeamFieldsAreStagedAndHarnessesStayLocal)
{
    // A local exclusion that the team data will hide. It must appear neither in the effective
    // settings nor in what is staged, yet still be in the local record at the end.
    m_store->toggleExcludedRepo(acme, QStringLiteral("acme/local-only"));
    harnesssettings::addHarness(*m_store, acme, QStringLiteral("acme/harness"));
    const OrgConfig localBefore = m_store->configs().value(acme);

    FakeTeam team;
    OrgConfig teamData;
    teamData.excludedRepos = NameSet { "acme/team" };
    team.set(acme, teamData);
    m_store->setTeam(&team);

    // The team's fields replace the local ones; the harness stays the local one.
    EXPECT_EQ(m_store->config(acme).excludedRepos, NameSet { "acme/team" });
    EXPECT_EQ(m_store->config(acme).get<HarnessSettings>().harness->repo, QStringLiteral("acme/harness"));

    // The toggle works on the effective settings, so the staged result is the team's "acme/team"
    // plus "acme/api", without the hidden "acme/local-only". The edit goes to the overlay, and the
    // local record stays as it was.
    m_store->toggleExcludedRepo(acme, QStringLiteral("acme/api"));
    EXPECT_EQ(team.staged, 1);
    EXPECT_EQ(m_store->configs().value(acme), localBefore);
    EXPECT_EQ(m_store->config(acme).excludedRepos, (NameSet { "acme/team", "acme/api" }));

    // New team data (a pull of the harness) shows at once: its revision is part of the cache key.
    const quint64 revision = m_store->revision(acme);
    teamData.excludedRepos = NameSet{"acme/pulled"};
    team.set(acme, teamData);
    // No teamDataChanged call comes before this. The store asks the overlay for its revision when
    // it is questioned, so the new data is picked up without a notice.
    EXPECT_NE(m_store->revision(acme), revision);
    EXPECT_EQ(m_store->config(acme).excludedRepos, NameSet{"acme/pulled"});

    // The harness slice takes the other path: with team data present it is still saved in the
    // local record. The organisation already has a harness, so the new one joins otherHarnesses.
    harnesssettings::addHarness(*m_store, acme, QStringLiteral("acme/second"));
    OrgConfig expectedLocal = localBefore;
    expectedLocal.change<HarnessSettings>([](HarnessSettings &h) {
        h.otherHarnesses = { HarnessConfig { QStringLiteral("acme/second"), {}, {}, {} } };
    });
    EXPECT_EQ(m_store->configs().value(acme), expectedLocal);
    // The new store has no overlay, so this reads the plain local record, in which
    // "acme/local-only" is still present.
    open();
    EXPECT_EQ(m_store->configs().value(acme), expectedLocal);
}

TEST_F(OrgConfigStoreTest, DeletingTheUsersDataEmptiesMemoryAndRecords)
{
    // An unreadable record belongs to the user's data too, so it has to be counted and deleted
    // with the others.
    m_database->saveOrgConfigJson(QStringLiteral("broken"), QByteArray(R"({"fieldViews":3})"));
    open();
    m_store->toggleExcludedRepo(acme, QStringLiteral("acme/api"));
    m_store->toggleExcludedRepo(QStringLiteral("globex"), QStringLiteral("globex/api"));

    StorageHooks hooks;
    // The store fills in the callbacks, through which the storage settings can count and delete
    // the records without using the store's own interface.
    m_store->provideTo(hooks);
    EXPECT_EQ(hooks.orgConfigCount(), 3);

    QSignalSpy changed(m_store.get(), &OrgConfigStore::configChanged);
    hooks.deleteAllOrgConfigs();
    // One signal for each organisation, the unreadable one included, since its state changes from
    // unreadable to the defaults.
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(hooks.orgConfigCount(), 0);
    EXPECT_TRUE(m_store->configs().isEmpty());
    EXPECT_FALSE(m_store->isUnreadable(QStringLiteral("broken")));
    EXPECT_FALSE(storedText(acme));
    EXPECT_FALSE(storedText(QStringLiteral("broken")));
    EXPECT_TRUE(m_store->config(acme).excludedRepos.isEmpty());
}

TEST_F(OrgConfigStoreTest, MembersNoSliceReadsSurviveEditsAndSaves)
{
    // Of these members only "futureFeature" and "futureFlag" are unknown. The empty lists belong
    // to registered slices and must not be counted among the others.
    const QByteArray stored = R"({"excludedRepos":["acme/api"],"excludedAuthors":[],"includedAuthors":[],)"
                              R"("reposWithoutReview":[],"futureFeature":{"lanes":[{"name":"Doing"}],"on":true},)"
                              R"("otherHarnesses":[],"fieldViews":[],"repoProjects":[],"futureFlag":2})";
    m_database->saveOrgConfigJson(acme, stored);
    open();
    ASSERT_EQ(m_store->config(acme).otherMembers().size(), 2);

    // Two kinds of edit, a filter and a slice, so that both have to carry the unknown members
    // along when the record is saved.
    m_store->toggleExcludedRepo(acme, QStringLiteral("acme/web"));
    metricssettings::updateRecapCadence(*m_store, acme, [](RecapCadence &c) { c.days = 7; });
    const std::optional<QByteArray> written = storedText(acme);
    ASSERT_TRUE(written);
    EXPECT_TRUE(written->contains(R"("futureFeature":{"lanes":[{"name":"Doing"}],"on":true})")) << written->constData();
    // The unknown members are written last and in their stored order, so "futureFlag" closes the
    // record even though the recap was added after it was read.
    EXPECT_TRUE(written->endsWith(R"("futureFlag":2})")) << written->constData();

    // Emptying every setting this build knows keeps the record: it still holds what it does not.
    m_store->toggleExcludedRepo(acme, QStringLiteral("acme/web"));
    m_store->toggleExcludedRepo(acme, QStringLiteral("acme/api"));
    metricssettings::updateRecapCadence(*m_store, acme, [](RecapCadence &c) { c = RecapCadence {}; });
    open();
    // With only known settings, emptying them would have deleted the record. Here the two unknown
    // members keep the config from being empty.
    EXPECT_TRUE(m_store->configs().contains(acme));
    EXPECT_EQ(m_store->config(acme).otherMembers().size(), 2);
    EXPECT_TRUE(m_store->config(acme).excludedRepos.isEmpty());
}

TEST_F(OrgConfigStoreTest, ADamagedSliceKeepsTheWholeRecordAsStoredWithItsUnknownMembers)
{
    // The filter is well formed and the damage sits in one slice, so the test shows that a fault
    // in a slice blocks edits to the rest of the record as well.
    const QByteArray stored
        = R"({"excludedRepos":["acme/api"],"leave":{"allowance":"lots"},"futureFeature":{"kept":[1,2]}})";
    m_database->saveOrgConfigJson(acme, stored);
    open();

    EXPECT_TRUE(m_store->isUnreadable(acme));
    EXPECT_TRUE(m_store->readFailure(acme).contains(QLatin1String("leave.allowance")));
    // Neither the filter nor the undamaged recap slice may be edited. Saving either would write
    // the record without the allowance that could not be read.
    m_store->toggleExcludedRepo(acme, QStringLiteral("acme/web"));
    metricssettings::updateRecapCadence(*m_store, acme, [](RecapCadence &c) { c.days = 7; });
    EXPECT_EQ(storedText(acme), stored) << "nothing is saved over it";
}

TEST_F(OrgConfigStoreTest, SlicesRegisteredBeforeAnythingReadsCostNoSecondRead)
{
    m_database->saveOrgConfigJson(acme, QByteArray(R"({"recap":{"days":7,"anchor":0},"leave":{"allowance":3}})"));
    // Replaces the fixture's store with one that has no slices. The new store is built before the
    // assignment destroys the old one, so for a moment both exist over the same database.
    m_store = std::make_unique<OrgConfigStore>(*m_database, m_preferences);
    EXPECT_EQ(m_store->recordReads(), 0) << "nothing read while nobody asked";
    EXPECT_TRUE(m_store->addSlice<RecapSettings>());
    EXPECT_EQ(m_store->recordReads(), 0);
    // The first question reads them, with every slice registered so far.
    EXPECT_EQ(m_store->config(acme).get<RecapSettings>().recap->days, 7);
    EXPECT_EQ(m_store->recordReads(), 1);
    // Only the recap is registered so far, so "leave" is the one member that remains unread.
    // Asking again does not read the records again.
    EXPECT_EQ(m_store->config(acme).otherMembers().size(), 1);
    EXPECT_EQ(m_store->recordReads(), 1);
    // Once read, a slice registered later reads them again.
    m_store->addSlices(leave::registerSlices);
    // The records had already been read without the leave slice, so its member sat among the
    // unread ones. The second read turns it into a slice and leaves no other members.
    EXPECT_EQ(m_store->recordReads(), 2);
    EXPECT_TRUE(m_store->config(acme).otherMembers().isEmpty());
}

TEST_F(OrgConfigStoreTest, RegisteringASliceReadsTheStoredRecordsAgainWithIt)
{
    m_database->saveOrgConfigJson(acme, QByteArray(R"({"recap":{"days":7,"anchor":0},"leave":{"allowance":3}})"));
    m_store = std::make_unique<OrgConfigStore>(*m_database, m_preferences);
    // Without its slice, a member is only kept.
    EXPECT_EQ(m_store->config(acme).otherMembers().size(), 2);
    EXPECT_FALSE(m_store->config(acme).get<RecapSettings>().recap);
    // A change of a slice nobody registered would not be written: it is refused.
    EXPECT_FALSE(m_store->updateSlice<RecapSettings>(acme, [](RecapSettings &s) { s.recap = RecapCadence {}; }));

    QSignalSpy changed(m_store.get(), &OrgConfigStore::configChanged);
    EXPECT_TRUE(m_store->addSlice<RecapSettings>());
    // The stored recap changes from an unread member to a setting with a value, and listeners are
    // told even though nothing in the database changed.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(m_store->config(acme).get<RecapSettings>().recap->days, 7);
    EXPECT_EQ(m_store->config(acme).otherMembers().size(), 1);
    EXPECT_FALSE(m_store->addSlice<RecapSettings>()) << "registered twice";
    // The refused second registration must not announce anything, so the count stays where the
    // first one left it.
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(OrgConfigStoreTest, TeamDataThatBringsNothingNewIsHeardByNobody)
{
    FakeTeam team;
    OrgConfig teamData;
    teamData.excludedRepos = NameSet { "acme/team" };
    team.set(acme, teamData);
    m_store->setTeam(&team);
    // Takes the team data in as the known state before the spy is created. Without this, the first
    // notice below could count as a real change.
    m_store->teamDataChanged(acme);
    ASSERT_EQ(m_store->config(acme).excludedRepos, NameSet { "acme/team" });

    QSignalSpy changed(m_store.get(), &OrgConfigStore::configChanged);
    // The harness was fetched again and its team files read as before: one organisation, then all.
    team.set(acme, teamData);
    // The overlay's revision has moved, but its content has not. The store therefore has to
    // compare the settings themselves; going by the revision alone would notify here.
    m_store->teamDataChanged(acme);
    m_store->teamDataChanged();
    EXPECT_EQ(changed.count(), 0);

    teamData.excludedRepos = NameSet { "acme/pulled" };
    team.set(acme, teamData);
    m_store->teamDataChanged(acme);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().first().toString(), acme);
    EXPECT_EQ(m_store->config(acme).excludedRepos, NameSet { "acme/pulled" });
}

TEST_F(OrgConfigStoreTest, AListenerHearsTheSlicesItFollowsAndThePartEveryFeatureReads)
{
    // Done before anyone follows, so the counters start from an organisation that already has a
    // record.
    m_store->toggleExcludedRepo(acme, QStringLiteral("acme/api"));
    QObject receiver;
    int recaps = 0;
    int goals = 0;
    QStringList heardOrgs;
    // The context object is the receiver, and the callback gets the organisation concerned. It is
    // not tied to one organisation, which the last case relies on.
    m_store->follow<RecapSettings>(&receiver, [&](const QString &org) {
        heardOrgs.append(org);
        ++recaps;
    });
    m_store->follow<GoalSettings>(&receiver, [&](const QString &) { ++goals; });
    // Filled in by the case that adds a project and used by the one that focuses on it, so the
    // order of the cases matters.
    QUuid project;

    struct Case
    {
        const char *what;
        std::function<void()> change;
        // The number of calls expected from this one step, not a running total.
        int recaps;
        int goals;
    };
    const QList<Case> cases {
        { "a recap cadence",
            [&] {
                m_store->updateSlice<RecapSettings>(
                    acme, [](RecapSettings &s) { s.recap = RecapCadence {}; });
            },
            1, 0 },
        { "the same cadence again",
            [&] {
                // Stores a value equal to the one already there. The follower stays silent because
                // the slice did not change.
                m_store->updateSlice<RecapSettings>(
                    acme, [](RecapSettings &s) { s.recap = RecapCadence {}; });
            },
            0, 0 },
        { "a goal",
            [&] {
                // The recap listener must not hear this: a change inside one slice reaches only
                // those who follow that slice.
                m_store->updateSlice<GoalSettings>(acme, [](GoalSettings &s) {
                    MetricGoals targets;
                    targets.org.cycleTimeHours = 24;
                    s.goals = targets;
                });
            },
            0, 1 },
        { "a repository left out", [&] { m_store->toggleExcludedRepo(acme, QStringLiteral("acme/web")); }, 1,
            1 },
        { "a new repository project", [&] { project = m_store->addRepoProject(acme); }, 0, 0 },
        { "the focus on it", [&] { m_store->setFocus(project, acme); }, 1, 1 },
        { "another organisation's cadence",
            [&] {
                // The same cadence as acme's, but new for this organisation, so it counts as a
                // change here.
                m_store->updateSlice<RecapSettings>(
                    QStringLiteral("globex"), [](RecapSettings &s) { s.recap = RecapCadence {}; });
            },
            1, 0 },
    };
    // The shared part reaches both followers, as the excluded repository shows. Adding a project
    // changes only a slice that neither follows, so nobody is called; focusing on it changes
    // focusRepos, which belongs to the shared part, and both are called.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int recapsBefore = recaps;
        const int goalsBefore = goals;
        c.change();
        EXPECT_EQ(recaps - recapsBefore, c.recaps);
        EXPECT_EQ(goals - goalsBefore, c.goals);
    }
    // Only the recap listener records names. Its calls add up to 1 + 0 + 0 + 1 + 0 + 1 + 1 = 4:
    // the cadence, the excluded repository and the focus for acme, then the cadence for globex.
    EXPECT_EQ(heardOrgs, (QStringList { acme, acme, acme, QStringLiteral("globex") }));
}
